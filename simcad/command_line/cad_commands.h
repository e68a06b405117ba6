#pragma once
// The commands the stand-in's command line knows: ERASE, OOPS, ZOOM, ID, RECTANG, CIRCLE, ARC, LINE,
// OPEN, JOIN and BOUNDARY (the command-line form), with their usual short names.

#include <memory>
#include <optional>
#include <string>

#include "simcad/command_line/command_interpreter.h"

namespace zelm::simcad {

// The command of that name (upper case, without its "_", "-" or "." prefix), started; nullptr
// for a name the command line does not know.
std::unique_ptr<CadCommand> MakeCommand(const std::string& name, CommandEnvironment env);

// A point given as a point or typed as "X,Y" or "X,Y,Z".
std::optional<Vec3> InputPoint(const CommandInput& input);

// Whether a typed input is the keyword (upper case) or one of its abbreviations, with or
// without the international "_" prefix.
bool IsKeyword(const CommandInput& input, std::initializer_list<const char*> forms);

}  // namespace zelm::simcad
