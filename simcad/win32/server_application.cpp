#include "simcad/win32/server_application.h"

#include <algorithm>
#include <iterator>

#include "cadlink/member_table.h"
#include "simcad/json_writer.h"

namespace zelm::simcad {
namespace {

// A sorted set, as the set_difference in WriteReport requires.
std::set<std::uint64_t> Handles(const SimDocument& doc) {
  std::set<std::uint64_t> out;
  for (std::size_t i = 0; i < doc.Count(); ++i) out.insert(doc.At(i).handle);
  return out;
}

}  // namespace

std::vector<std::string> CommandLineLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  // Each CR or LF ends a line, so "a\r\nb" gives "a", "" and "b", and "_LINE\r1,1\r" gives "_LINE"
  // and "1,1". Empty text gives no lines.
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // Resets the moved-from string to a known empty state.
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

ServerApplication::ServerApplication(std::shared_ptr<SimCadApplication> cad, std::function<void()> quit)
    : cad_(std::move(cad)), quit_(std::move(quit)) {}

void ServerApplication::MarkStart() { start_ = Handles(cad_->ActiveDocument()); }

Variant ServerApplication::Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) {
  // Quit is caught only for calls other than a property put; a put named Quit goes on to the CAD.
  if (kind != InvokeKind::PropertyPut && LowerAscii(member) == "quit") {
    ExpectArgCount(args, 0, 0, "Quit");
    quit_();
    return {};
  }
  return cad_->Invoke(member, kind, args);
}

const InterfaceMembers* ServerApplication::Members() const {
  // A function-local static: it is built from the first call's CAD and shared by every later
  // instance. Member names are copied in id order from 1 to Count, then Quit is added.
  static const InterfaceMembers members = [](const InterfaceMembers& cad) {
    InterfaceMembers m(cad.Name());
    for (std::int32_t id = 1; id <= cad.Count(); ++id) m.Add(cad.NameOf(id));
    m.Add("Quit");
    return m;
  }(*cad_->Members());
  return &members;
}

void ServerApplication::WriteReport(std::ostream& out, const std::optional<std::string>& error) const {
  SimDocument& doc = cad_->ActiveDocument();
  const std::set<std::uint64_t> now = Handles(doc);
  std::vector<std::uint64_t> deleted;
  // Handles in the snapshot that are gone now. Without MarkStart, start_ is empty, nothing counts
  // as deleted and every entity counts as created.
  std::set_difference(start_.begin(), start_.end(), now.begin(), now.end(), std::back_inserter(deleted));

  JsonWriter json(out);
  json.BeginObject();
  json.Key("created").BeginArray();
  // Created entities are listed in drawing order, skipping any handle present at start.
  for (std::size_t i = 0; i < doc.Count(); ++i) {
    const Entity& e = doc.At(i);
    if (start_.count(e.handle)) continue;
    json.BeginObject();
    json.Key("handle").String(HandleText(e.handle));
    json.Key("type").String(e.dxfType);
    json.EndObject();
  }
  json.EndArray();
  json.Key("deleted").BeginArray();
  for (std::uint64_t h : deleted) json.String(HandleText(h));
  json.EndArray();
  json.Key("prompts").Strings(cad_->Prompts());
  json.Key("commands").Strings(doc.SentCommands());
  json.Key("command_line").Strings(CommandLineLines(doc.CommandLine()));
  json.Key("error");
  // The key is always written: a string when saving failed, otherwise null.
  if (error) json.String(*error);
  else json.Null();
  json.EndObject();
  out << "\n";
}

}  // namespace zelm::simcad
