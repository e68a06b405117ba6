#pragma once
// Type information for an interface of the layer's objects, as a type library gives it for a
// dispatch interface: the interface's name and GUID, and its members' names and fixed ids.
// Every object of the interface hands out the same ITypeInfo, so that a client can tell
// from it that two objects share their member ids.

#include <windows.h>
#include <oleauto.h>

#include "cadlink/member_table.h"

namespace zelm {

// The one type information object of `members` in this process, with a new reference the
// caller owns. `members` must live as long as the process (a class's member table does).
ITypeInfo* TypeInfoOf(const InterfaceMembers& members);

// The GUID of an interface, made from its name: the same in every process and every run.
GUID InterfaceGuid(const InterfaceMembers& members);

}  // namespace zelm
