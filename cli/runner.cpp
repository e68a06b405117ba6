#include "cli/runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>
#include <system_error>

#include "cadlink/executable_path.h"
#include "cli/stand_in_host.h"
#include "devpanel/panel.h"
#include "simcad/command_line/command_interpreter.h"
#include "simcad/dxf/dxf.h"
#include "simcad/dxf/text_codec.h"
#include "simcad/json_writer.h"
#include "simcad/shapes/svg.h"

namespace zelm::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: zelm3-cli run COMMAND --drawing IN.dxf [--input TEXT]... [--dist TEXT] [--deg TEXT] "
    "[--check1|--check3|--check4|--check5 on|off] [--target PROGID] [--register-as PROGID]... "
    "[--out OUT.dxf] [--svg OUT.svg] [--json]";

// name is the command's user-facing name and handler the name of its click member; either one
// selects click.
struct CommandEntry {
  const char* name;
  const char* handler;
  void (TZELM_Form::*click)();
};

const CommandEntry kCommands[] = {
    {"Z_ELMAR", "Button23Click", &TZELM_Form::Button23Click},
    {"OUTLINE", "Button28Click", &TZELM_Form::Button28Click},
    {"OUTLINE-2", "Button32Click", &TZELM_Form::Button32Click},
    {"E_RECT", "Button30Click", &TZELM_Form::Button30Click},
};

// Registered as installed before every run, so the command sees these CADs without any of them
// answering.
constexpr const char* kInstalledProgIds[] = {"AutoCAD.Application", "BricscadApp.AcadApplication", "ZWCAD.Application"};

// Exact, case-sensitive match on either name; null when nothing matches.
const CommandEntry* FindCommand(const std::string& name) {
  for (const CommandEntry& c : kCommands)
    if (name == c.name || name == c.handler) return &c;
  return nullptr;
}

// Usage errors travel as std::invalid_argument so that Main can turn them into kExitUsage.
[[noreturn]] void Usage(const std::string& why) { throw std::invalid_argument(why); }

// Ends a run early: the exit code and the line that says why.
struct RunError : std::runtime_error {
  RunError(ExitCode exitCode, const std::string& why) : std::runtime_error(why), code(exitCode) {}
  ExitCode code;
};

// One line for the terminal: paths and file contents in it cannot act on it.
void ErrorLine(std::ostream& err, const std::string& text) {
  err << "zelm3-cli: " << simcad::dxf::PrintableText(text) << "\n";
}

// Whether two paths name one file: through links, or by the same path when neither exists yet.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // When either path does not exist, equivalent fails and gives false, and the normalised path
  // comparison below decides.
  if (fs::equivalent(a, b, error)) return true;
  // absolute followed by weakly_canonical resolves the parts of the path that exist and normalises
  // the rest. For example, "out/../a.dxf" and "a.dxf" compare equal even before either file is
  // written.
  const auto full = [](const fs::path& p) {
    std::error_code ignored;
    return fs::weakly_canonical(fs::absolute(p, ignored), ignored);
  };
  return full(a) == full(b);
}

// Outputs never overwrite the drawing they were made from, nor each other: a usage error.
void CheckOutputs(const RunOptions& o) {
  // Each output path is paired with its option name so the message can say which option clashes.
  const std::pair<const char*, const std::optional<std::string>*> outputs[] = {{"--out", &o.out}, {"--svg", &o.svg}};
  for (const auto& [option, path] : outputs) {
    if (*path && SameFile(**path, o.drawing)) {
      throw RunError(kExitUsage, std::string(option) + " " + **path + " names the drawing " + o.drawing +
                                     " itself; write the result to another file");
    }
  }
  if (o.out && o.svg && SameFile(*o.out, *o.svg))
    throw RunError(kExitUsage, "--out and --svg name the same file " + *o.svg);
}

// Only the exact strings "on" and "off" are accepted; "ON" or "1" is a usage error.
bool OnOff(const std::string& option, const std::string& value) {
  if (value == "on") return true;
  if (value == "off") return false;
  Usage(option + " takes on or off, not \"" + value + "\"");
}

// The int stored in a DesktopEvent is cast to MessageIcon; values outside the enum are reported as
// "none".
std::string MessageIconName(int icon) {
  switch (static_cast<MessageIcon>(icon)) {
    case MessageIcon::Information: return "information";
    case MessageIcon::Warning: return "warning";
    case MessageIcon::Error: return "error";
    case MessageIcon::Question: return "question";
    case MessageIcon::None: break;
  }
  return "none";
}

// A command of the strip or a handler of the development panel.
struct ChosenCommand {
  const CommandEntry* command = nullptr;
  const PanelHandler* panel = nullptr;
  // Relies on exactly one of the two pointers being set, which ChooseCommand ensures.
  const char* Name() const { return command ? command->name : panel->name; }
};

ChosenCommand ChooseCommand(const std::string& name) {
  // A strip command wins over a panel handler with the same name.
  ChosenCommand chosen{FindCommand(name), nullptr};
  if (!chosen.command) chosen.panel = FindPanelHandler(name);
  if (!chosen.command && !chosen.panel)
    throw RunError(kExitUsage,
                   "unknown command " + name + " (Z_ELMAR, OUTLINE, OUTLINE-2, E_RECT or a click handler's name)");
  return chosen;
}

// The machine as the command meets it: the CADs installed, the user's answers, the drawing.
void PrepareHost(StandInHost& host, const RunOptions& options) {
  // CAD applications installed but not started, as on a user's machine; the stand-in answers
  // for one of them only when told to.
  for (const char* progId : kInstalledProgIds) host.registry.RegisterProgId(progId, std::string("installed:") + progId);
  for (const std::string& progId : options.registerAs) host.cad->RegisterIn(host.registry, progId);
  // What lies beside the program is looked for beside the runner, not in the working folder.
  host.desktop.SetExecutableFolder(ExecutablePath().parent_path());
  // The answers are checked before the drawing is loaded, which may take long.
  try {
    for (const std::string& input : options.inputs) host.Answer(input);
  } catch (const std::invalid_argument& e) {
    // An answer that Host.Answer rejects becomes kExitUsage.
    throw RunError(kExitUsage, e.what());
  }
  try {
    host.doc().Open(options.drawing);
  } catch (const std::exception& e) {
    // Any failure while opening becomes kExitBadDrawing, with the path and the reason.
    throw RunError(kExitBadDrawing, "cannot read " + options.drawing + ": " + e.what());
  }
}

// The target and the main window's controls as the options set them.
void ApplyControls(StandInHost& host, const RunOptions& options) {
  // Options left unset keep whatever the form already holds.
  if (options.target) host.connection.TargetProgId = *options.target;
  TZELM_Form& form = host.form;
  if (options.dist) form.Edit1.Text = *options.dist;
  if (options.deg) form.Edit2.Text = *options.deg;
  if (options.check1) form.CheckBox1.Checked = *options.check1;
  if (options.check3) form.CheckBox3.Checked = *options.check3;
  if (options.check4) form.CheckBox4.Checked = *options.check4;
  if (options.check5) form.CheckBox5.Checked = *options.check5;
}

void RunChosen(TZELM_Form& form, const ChosenCommand& chosen) {
  // A strip command is called through its member pointer on the form; otherwise the panel handler
  // is clicked by name.
  if (chosen.command) (form.*(chosen.command->click))();
  else form.PanelClick(chosen.panel->name);
}

struct DrawingChange {
  std::vector<simcad::Entity> created;  // in drawing order
  std::vector<std::uint64_t> deleted;   // handles, ascending
};

DrawingChange DiffDrawing(StandInHost& host, const std::set<std::uint64_t>& before) {
  DrawingChange change;
  // Created entities come from the host in drawing order. Deleted ones are the handles present
  // before but gone after, ascending because both sets are ordered, as set_difference requires.
  // For example, before {1,2,3} and after {2,3,4} give deleted {1}.
  change.created = host.CreatedSince(before);
  const std::set<std::uint64_t> after = host.Handles();
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(change.deleted));
  return change;
}

void WriteOutputs(simcad::SimDocument& doc, const RunOptions& options, const DrawingChange& change) {
  try {
    // The DXF is saved before the SVG is drawn, and a failure in either write becomes
    // kExitFailure.
    if (options.out) doc.SaveAs(*options.out);
    if (options.svg) {
      std::set<std::uint64_t> highlighted;
      // Every entity the command created is highlighted in the SVG.
      for (const simcad::Entity& e : change.created) highlighted.insert(e.handle);
      simcad::ReplaceFileContents(*options.svg, simcad::DrawSvg(doc.drawing(), highlighted));
    }
  } catch (const std::exception& e) {
    throw RunError(kExitFailure, e.what());
  }
}

void ReportLine(std::ostream& out, const TZELM_Form& form, const ChosenCommand& chosen, const DrawingChange& change) {
  // For example "OUTLINE: 3 created, 1 deleted".
  out << chosen.Name() << ": " << change.created.size() << " created, " << change.deleted.size() << " deleted";
  // An error the form discarded is appended in printable form.
  if (form.LastDiscardedError())
    out << " (the command ended early: " << simcad::dxf::PrintableText(*form.LastDiscardedError()) << ")";
  out << "\n";
}

void ReportJson(std::ostream& out, StandInHost& host, const DrawingChange& change) {
  const TZELM_Form& form = host.form;
  simcad::SimDocument& doc = host.doc();
  JsonWriter json(out);
  json.BeginObject();
  json.Key("created").BeginArray();
  for (const simcad::Entity& e : change.created) {
    json.BeginObject();
    json.Key("handle").String(simcad::HandleText(e.handle));
    json.Key("type").String(e.dxfType);
    json.EndObject();
  }
  json.EndArray();
  json.Key("deleted").BeginArray();
  for (std::uint64_t h : change.deleted) json.String(simcad::HandleText(h));
  json.EndArray();
  json.Key("log").Strings(form.Memo1.Lines);
  json.Key("prompts").Strings(host.cad->Prompts());
  json.Key("messages").BeginArray();
  for (const DesktopEvent& e : host.desktop.events()) {
    // Only message-box events are reported; any other desktop event is skipped.
    if (e.kind != DesktopEvent::Kind::Message) continue;
    json.BeginObject();
    json.Key("text").String(e.text);
    json.Key("caption").String(e.caption);
    json.Key("icon").String(MessageIconName(e.value));
    json.EndObject();
  }
  json.EndArray();
  json.Key("commands").Strings(doc.SentCommands());
  json.Key("command_line").Strings(doc.Commands().Output());
  json.Key("caption").String(form.Caption);
  json.Key("error");
  // error is JSON null when the form discarded no error.
  if (form.LastDiscardedError()) json.String(*form.LastDiscardedError());
  else json.Null();
  json.EndObject();
  out << "\n";
}

}  // namespace

RunOptions ParseArguments(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "run") Usage(kUsage);
  // A second argument that begins with "--" is taken as an option, so the command is reported
  // missing.
  if (args.size() < 2 || args[1].rfind("--", 0) == 0) Usage("missing COMMAND; " + std::string(kUsage));
  RunOptions o;
  o.command = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json = true;
      continue;
    }
    // Every option except --json takes the next argument as its value, even one that begins with
    // "--".
    if (i + 1 >= args.size()) Usage(a + " needs a value");
    const std::string& v = args[++i];
    // A repeated single-value option keeps its last value; --input and --register-as collect every
    // value in order.
    if (a == "--drawing") o.drawing = v;
    else if (a == "--input") o.inputs.push_back(v);
    else if (a == "--dist") o.dist = v;
    else if (a == "--deg") o.deg = v;
    else if (a == "--check1") o.check1 = OnOff(a, v);
    else if (a == "--check3") o.check3 = OnOff(a, v);
    else if (a == "--check4") o.check4 = OnOff(a, v);
    else if (a == "--check5") o.check5 = OnOff(a, v);
    else if (a == "--target") o.target = v;
    else if (a == "--register-as") o.registerAs.push_back(v);
    else if (a == "--out") o.out = v;
    else if (a == "--svg") o.svg = v;
    else Usage("unknown option " + a);
  }
  if (o.drawing.empty()) Usage("--drawing IN.dxf is required");
  return o;
}

int Run(const RunOptions& options, std::ostream& out, std::ostream& err) {
  try {
    // The command name and the output paths are checked before the host is built, so those
    // mistakes fail without loading the drawing.
    const ChosenCommand command = ChooseCommand(options.command);
    CheckOutputs(options);
    StandInHost host;
    PrepareHost(host, options);
    ApplyControls(host, options);
    // Handles are recorded after setup, so only the command's own additions and removals count.
    const std::set<std::uint64_t> before = host.Handles();
    RunChosen(host.form, command);
    const DrawingChange change = DiffDrawing(host, before);
    WriteOutputs(host.doc(), options, change);
    if (options.json) ReportJson(out, host, change);
    else ReportLine(out, host.form, command, change);
    return kExitOk;
  } catch (const RunError& e) {
    ErrorLine(err, e.what());
    // Each RunError ends the run with its own exit code after one line on err.
    return e.code;
  }
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RunOptions options;
  // Only parsing's invalid_argument is caught here; Run reports its own RunErrors.
  try {
    options = ParseArguments(args);
  } catch (const std::invalid_argument& e) {
    ErrorLine(err, e.what());
    return kExitUsage;
  }
  return Run(options, out, err);
}

}  // namespace zelm::cli
