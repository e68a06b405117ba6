#pragma once
// Settings files and the values the platform's profile reader gives for them. The native
// tests check the reader against the expected values; under Wine the same table is read
// with the platform's own functions as well.

#include <optional>
#include <string>
#include <vector>

namespace zelm::test {

struct ProfileReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;  // none: the default applies
};

inline std::vector<ProfileReadCase> ProfileReadCases() {
  const std::string sample =
      "; settings\r\n"
      "[Form]\r\n"
      "Left=10\r\n"
      "  top  =  20  \r\n"
      "[zelm]\r\n"
      "dist=\"  5 \"\r\n"
      "deg='7'\r\n"
      "Check3\r\n"
      "Check4=\r\n"
      "odd=\"unbalanced\r\n"
      "dup=first\r\n"
      "dup=second\r\n"
      "eq=a=b\r\n"
      "\r\n"
      "[Other]\r\n"
      "Left=99\r\n";
  return {
      {"plain", sample, "Form", "Left", "10"},
      {"names ignore case and blanks", sample, "FORM", "Top", "20"},
      {"enclosing double quotes go", sample, "ZELM", "dist", "  5 "},
      {"enclosing single quotes go", sample, "ZELM", "deg", "7"},
      {"line without equals sign", sample, "ZELM", "Check3", std::nullopt},
      {"empty value", sample, "ZELM", "Check4", ""},
      {"one quote stays", sample, "ZELM", "odd", "\"unbalanced"},
      {"first of two keys", sample, "ZELM", "dup", "first"},
      {"value holds an equals sign", sample, "ZELM", "eq", "a=b"},
      {"missing key", sample, "Form", "Width", std::nullopt},
      {"missing section", sample, "TargetCad", "ProgId", std::nullopt},
      {"key of another section", sample, "Other", "Left", "99"},
      {"LF line ends", "[A]\nk=v\n", "A", "k", "v"},
      {"no final line end", "[A]\r\nk=v", "A", "k", "v"},
      {"2047 characters are read", "[A]\r\nk=" + std::string(2047, 'x') + "\r\n", "A", "k", std::string(2047, 'x')},
      {"a longer value is cut", "[A]\r\nk=" + std::string(3000, 'y') + "\r\n", "A", "k", std::string(2047, 'y')},
  };
}

}  // namespace zelm::test
