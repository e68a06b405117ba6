#pragma once
// The main window wired to the stand-in CAD on a headless desktop, all in one process: what
// the runner drives the commands with.

#include "app/zelm_form.h"
#include "simcad/host/stand_in_cad.h"

namespace zelm::cli {

struct StandInHost : simcad::StandInCad {
  TZELM_Form form{connection, desktop};
};

}  // namespace zelm::cli
