#pragma once
// The object the COM tests call through the bridge: it echoes values, tells what arrived,
// writes by-reference outputs, holds properties and fails on request.

#include <map>
#include <memory>
#include <span>
#include <string>

#include "cadlink/variant.h"

namespace zelm::test {

class Probe : public Dispatch, public std::enable_shared_from_this<Probe> {
 public:
  // A typed probe tells its interface, as the objects of a CAD with a type library do; the
  // probes it hands out are typed too.
  explicit Probe(std::string name = "probe", bool typed = false) : name_(std::move(name)), typed_(typed) {}

  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;
  const InterfaceMembers* Members() const override;
  bool quitRequested() const { return quit_; }

 private:
  friend struct ProbeMembers;

  Variant Echo(std::span<Variant> args);       // the first argument
  Variant TypeOf(std::span<Variant> args);     // the kind of the first argument as it arrived
  Variant Store(std::span<Variant> args);      // writes the second argument into the first
  Variant GetPoint(std::span<Variant> args);   // writes the point (1, 2, 3) into the first
  Variant GetEntity(std::span<Variant> args);  // a new Probe named by the prompt, and a point
  Variant IsSelf(std::span<Variant> args);     // whether the argument is this very object
  Variant Same(std::span<Variant> args);       // whether both arguments are one object
  Variant Fail(std::span<Variant> args);       // raises (code, text)
  Variant Cancel(std::span<Variant> args);
  Variant Crash(std::span<Variant> args);     // throws something other than AutomationError
  Variant CallBack(std::span<Variant> args);  // calls (object, member, args...) in turn
  Variant ProcessId(std::span<Variant> args);
  Variant Quit(std::span<Variant> args);
  Variant GetItem(std::span<Variant> args);
  void PutItem(std::span<Variant> args, const Variant& value);
  Variant GetName(std::span<Variant> args);
  void PutName(std::span<Variant> args, const Variant& value);

  std::string name_;
  bool typed_;
  std::map<std::string, Variant> items_;
  bool quit_ = false;
};

}  // namespace zelm::test
