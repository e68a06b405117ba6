# The release's version: one line "MAJOR.MINOR.PATCH" in the VERSION file at the root. It becomes
# the project's version, `zelm3-cli --version` and the Windows executables' version resources.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../VERSION" ZELM_VERSION LIMIT_COUNT 1 REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+$")
if(NOT ZELM_VERSION)
  message(FATAL_ERROR "VERSION must hold one line MAJOR.MINOR.PATCH")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../VERSION")

# Gives a Windows executable its version resource (product name, file and product version,
# descriptions in Japanese and English) and its application icon, drawn at build time from a
# vector description (cmake/make_icon.py). The icon is resource 1, the one Explorer shows.
#   zelm_version_resource(TARGET ICON description.json DESCRIPTION_JA text DESCRIPTION_EN text)
function(zelm_version_resource target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ICON;DESCRIPTION_JA;DESCRIPTION_EN" "")
  get_filename_component(icon_source "${ARG_ICON}" ABSOLUTE)
  set(icon "${CMAKE_CURRENT_BINARY_DIR}/${target}.ico")
  add_custom_command(
    OUTPUT "${icon}"
    COMMAND /usr/bin/python3 "${PROJECT_SOURCE_DIR}/cmake/make_icon.py" "${icon_source}" "${icon}"
    DEPENDS "${icon_source}" "${PROJECT_SOURCE_DIR}/cmake/make_icon.py"
    COMMENT "Drawing ${target}.ico")

  set(ZELM_RC_ICON "${icon}")
  set(ZELM_RC_NAME "${target}")
  set(ZELM_RC_DESCRIPTION_JA "${ARG_DESCRIPTION_JA}")
  set(ZELM_RC_DESCRIPTION_EN "${ARG_DESCRIPTION_EN}")
  set(ZELM_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in" "${rc}" @ONLY)
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${icon}")
  target_sources(${target} PRIVATE "${rc}" "${icon}")
endfunction()
