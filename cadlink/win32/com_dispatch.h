#pragma once
// An object of the layer over a COM IDispatch: members are called late-bound by name, the
// way Basic does, so the CAD application's object model needs no type library here. Where
// the application gives type information, it is used for one thing only: objects that hand
// out the same type information share their member ids, so a name is looked up once per
// interface instead of once per object.

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cadlink/variant.h"

namespace zelm {

// Round trips made through every ComDispatch of the process, for measuring what a command
// costs across processes: member-name lookups, requests for type information, and calls by
// lower-case member name (a call answered "retry later" counts once per attempt).
struct ComCallTally {
  std::uint64_t nameLookups = 0;
  std::uint64_t typeInfoRequests = 0;
  std::map<std::string, std::uint64_t> calls;
  std::uint64_t TotalCalls() const;
};
ComCallTally& ComCalls();

// The member ids known to the objects reached from one object (defined in com_dispatch.cpp).
class MemberIdCache;
using MemberIdCachePtr = std::shared_ptr<MemberIdCache>;

class ComDispatch final : public Dispatch {
 public:
  // Keeps its own reference to `object`. The objects that its calls hand back share `ids`,
  // a new cache when none is given.
  explicit ComDispatch(IDispatch* object, MemberIdCachePtr ids = nullptr);
  ~ComDispatch() override;
  ComDispatch(const ComDispatch&) = delete;
  ComDispatch& operator=(const ComDispatch&) = delete;

  // Methods and property reads go out as DISPATCH_METHOD | DISPATCH_PROPERTYGET, puts as
  // DISPATCH_PROPERTYPUT with the value last. Every argument except a Missing one travels
  // as VT_BYREF | VT_VARIANT, and whatever the callee leaves there comes back into args.
  // A call the server answers with "retry later" is made again a second later, until the
  // server takes it.
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<Variant> args) override;

  // The wrapped interface, without a new reference.
  IDispatch* get() const { return object_; }

 private:
  DISPID IdOf(std::string_view member);
  // One attempt; none when the server asked to retry later.
  std::optional<Variant> TryInvoke(std::string_view member, DISPID id, InvokeKind kind, std::span<Variant> args);

  IDispatch* object_;
  MemberIdCachePtr cache_;
  bool typeInfoAsked_ = false;
  // By lower-case member name: the ids of the object's interface, shared through cache_ with
  // the other objects of it, or else the object's own.
  std::unordered_map<std::string, DISPID>* interfaceIds_ = nullptr;
  std::unordered_map<std::string, DISPID> ownIds_;
};

}  // namespace zelm
