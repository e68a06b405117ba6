#pragma once
// What a command's body works with: the controls of the main window that it reads and
// writes, the connection to the CAD application, and the objects the command frame took
// from it before the body started.

#include <string>
#include <vector>

#include "cadlink/cad_connection.h"
#include "cadlink/desktop.h"
#include "cadlink/variant.h"
#include "commands/command_frame_texts.h"

namespace zelm {

struct TEdit {
  std::string Text;
};
struct TCheckBox {
  bool Checked = false;
};
struct TMemo {
  std::vector<std::string> Lines;
};

// The main window's controls as the commands see them, with their design values.
struct FormControls {
  std::string Caption = frame_text::kStartCaption;
  TEdit Edit1{"10"};           // offset distance of Z_ELMAR
  TEdit Edit2{"1"};            // division angle of OUTLINE-2, degrees
  TCheckBox CheckBox1{false};  // development: draw the offset segments
  TCheckBox CheckBox3{true};   // OUTLINE deletes the selected shapes
  TCheckBox CheckBox4{true};   // Z_ELMAR deletes its construction entities
  TCheckBox CheckBox5{true};   // OUTLINE-2 deletes the selected shapes
  TMemo Memo1;                 // the development log
};

struct CommandContext {
  CadConnection& cad;
  Desktop& desktop;
  FormControls& form;
  Variant application;
  Variant document;
  WindowHandle cadWindow = 0;
};

}  // namespace zelm
