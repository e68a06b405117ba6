#pragma once
// The stand-in CAD with a connection to it, on a headless desktop, all in one process: what
// the runner and the tests put the commands in front of.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadlink/cad_connection.h"
#include "cadlink/headless_desktop.h"
#include "cadlink/object_registry.h"
#include "simcad/application.h"

namespace zelm::simcad {

struct StandInCad {
  HeadlessDesktop desktop;
  InProcessRegistry registry;
  std::shared_ptr<SimCadApplication> cad = SimCadApplication::Create(&desktop);
  CadConnection connection{registry, desktop};

  StandInCad() {
    cad->RegisterIn(registry);
    connection.TargetProgId = SimCadApplication::kProgId;
  }
  // The connection and the desktop refer to members: the host stays where it was made.
  StandInCad(const StandInCad&) = delete;
  StandInCad& operator=(const StandInCad&) = delete;

  SimDocument& doc() { return cad->ActiveDocument(); }
  // The application object as the commands see it.
  Variant app() { return Variant(DispatchPtr(cad)); }
  Variant modelSpace() { return app().Get("ActiveDocument").Get("ModelSpace"); }

  std::uint64_t Add(Shape shape) { return doc().Add(std::move(shape)); }
  void AddBlock(Block block) { doc().DefineBlock(std::move(block)); }
  void Answer(const std::string& text) { cad->Script().Push(text); }

  std::set<std::uint64_t> Handles() {
    std::set<std::uint64_t> out;
    for (std::size_t i = 0; i < doc().Count(); ++i) out.insert(doc().At(i).handle);
    return out;
  }
  // Entities that are in the drawing now and were not in `before`, in drawing order.
  std::vector<Entity> CreatedSince(const std::set<std::uint64_t>& before) {
    std::vector<Entity> out;
    for (std::size_t i = 0; i < doc().Count(); ++i)
      if (!before.count(doc().At(i).handle)) out.push_back(doc().At(i));
    return out;
  }
};

}  // namespace zelm::simcad
