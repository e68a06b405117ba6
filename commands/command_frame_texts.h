#pragma once
// Every text of the command frame and the main window's caption, exactly as shown.

namespace zelm::frame_text {

// The title of the program's error boxes and the first part of its caption once a target is named.
inline constexpr const char* kApplicationTitle = "ZELM-3K";
// The caption before a target list names the target.
inline constexpr const char* kStartCaption = "LWP-Z_ELMAR";
// Around the target's name after the title: "ZELM-3K [ NAME ]".
inline constexpr const char* kTargetNameOpen = " [ ";
inline constexpr const char* kTargetNameClose = " ]";
// The error kept for the runner when a command ends on something that is not an exception.
inline constexpr const char* kUnknownError = "unknown error";

}  // namespace zelm::frame_text
