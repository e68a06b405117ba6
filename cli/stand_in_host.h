#pragma once
// The main window wired to the stand-in CAD on a headless desktop, all in one process: what
// the runner and the command tests drive the commands with.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/zelm_form.h"
#include "cadlink/headless_desktop.h"
#include "cadlink/object_registry.h"
#include "simcad/application.h"

namespace zelm::cli {

struct StandInHost {
  HeadlessDesktop desktop;
  InProcessRegistry registry;
  std::shared_ptr<simcad::SimCadApplication> cad = simcad::SimCadApplication::Create(&desktop);
  CadConnection connection{registry, desktop};
  TZELM_Form form{connection, desktop};

  StandInHost() {
    cad->RegisterIn(registry);
    connection.TargetProgId = simcad::SimCadApplication::kProgId;
  }

  simcad::SimDocument& doc() { return cad->ActiveDocument(); }
  // The application object as the commands see it.
  Variant app() { return Variant(DispatchPtr(cad)); }
  Variant modelSpace() { return app().Get("ActiveDocument").Get("ModelSpace"); }

  std::uint64_t Add(simcad::Shape shape) { return doc().Add(std::move(shape)); }
  void AddBlock(simcad::Block block) { doc().DefineBlock(std::move(block)); }
  void Answer(const std::string& text) { cad->Script().Push(text); }

  std::set<std::uint64_t> Handles() {
    std::set<std::uint64_t> out;
    for (std::size_t i = 0; i < doc().Count(); ++i) out.insert(doc().At(i).handle);
    return out;
  }
  // Entities that are in the drawing now and were not in `before`, in drawing order.
  std::vector<simcad::Entity> CreatedSince(const std::set<std::uint64_t>& before) {
    std::vector<simcad::Entity> out;
    for (std::size_t i = 0; i < doc().Count(); ++i)
      if (!before.count(doc().At(i).handle)) out.push_back(doc().At(i));
    return out;
  }
};

}  // namespace zelm::cli
