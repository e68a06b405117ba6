#pragma once
// What the automation objects of one application share: the user's script, the prompts shown,
// and the open drawings with the selection sets made for them.

#include <memory>
#include <string>
#include <vector>

#include "simcad/command_line/command_interpreter.h"
#include "simcad/document.h"
#include "simcad/user_input.h"

namespace zelm::simcad {

class SelectionSetObject;

// A drawing with the selection sets the automation clients made for it.
struct OpenDocument {
  std::shared_ptr<SimDocument> doc = NewDocument();
  std::vector<std::shared_ptr<SelectionSetObject>> selectionSets;
  std::shared_ptr<SelectionSetObject> activeSelectionSet;
};

// What all objects of one application share.
struct Session {
  UserScript script;
  std::vector<std::string> prompts;
  std::vector<std::shared_ptr<OpenDocument>> documents;
  std::size_t active = 0;

  OpenDocument& Active() { return *documents.at(active); }
};

}  // namespace zelm::simcad
