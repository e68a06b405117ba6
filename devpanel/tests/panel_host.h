/*
 * Wraps a testing::CommandHost so that a test can queue answers to prompts, run one panel handler
 * by its name, and then read what that handler did: the entities it created, the handles it
 * deleted, the messages it showed, the memo lines, the commands it typed and the main window's
 * state. Click takes a snapshot of the document's handles before the run and compares it with the
 * handles after, so created and deleted describe only the latest click. Answers must be queued
 * with Answer before the Click that consumes them. Polyline builds an LwPolyline from coordinate
 * triples.
 */
#pragma once
// The panel's handlers on the stand-in CAD: what they show, log, type and draw.

#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/testing/command_host.h"
#include "devpanel/panel.h"

namespace zelm::panel_test {

struct PanelRun {
  testing::CommandHost host;
  std::vector<simcad::Entity> created;
  std::vector<std::uint64_t> deleted;

  PanelRun& Answer(const std::string& text) {
    host.Answer(text);
    return *this;
  }
  // Throws std::invalid_argument when RunPanelHandler reports that it has no handler of that name,
  // so an unknown name fails the test instead of running nothing.
  PanelRun& Click(const std::string& handler) {
    const std::set<std::uint64_t> before = host.Handles();
    // Events are cleared here, so Messages and events() report only this click and not earlier
    // ones on the same run.
    host.desktop.ClearEvents();
    if (!RunPanelHandler(host.connection, host.desktop, host.form, handler, host.lastError))
      throw std::invalid_argument("no panel handler " + handler);
    created = host.CreatedSince(before);
    const std::set<std::uint64_t> after = host.Handles();
    // A handle counts as deleted when it was present before the click and is missing after it. A
    // handle that is created and then deleted within the same click appears in neither list.
    deleted.clear();
    for (std::uint64_t h : before)
      if (!after.count(h)) deleted.push_back(h);
    return *this;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const DesktopEvent& e : host.desktop.events())
      if (e.kind == DesktopEvent::Kind::Message) out.push_back(e.text);
    return out;
  }
  const std::vector<std::string>& Log() const { return host.form.Memo1.Lines; }
  // What the handler typed into the CAD command line, in order.
  std::vector<std::string> Typed() { return host.doc().SentCommands(); }
  WindowState MainState() const { return host.desktop.MainWindowState(); }
};

inline simcad::LwPolyline Polyline(const std::vector<std::array<double, 3>>& vertices, bool closed) {
  simcad::LwPolyline p;
  for (const auto& v : vertices) p.vertices.push_back(simcad::LwVertex{v[0], v[1], v[2], 0, 0});
  p.closed = closed;
  return p;
}

}  // namespace zelm::panel_test
