#pragma once
// What the user reads when a call into the CAD fails for a reason a user can meet: the CAD
// gone (closed or crashed), not registered, not running, or refusing the call, or the user
// tired of waiting for it. A short Japanese text says what happened and what to do; the
// technical text stays below it, for whoever looks into it.

#include <windows.h>

#include <string>
#include <string_view>

namespace zelm {

// The message of an error with that code: the user's text, a line feed and `technical`; or
// `technical` alone where the code is none of those. `progId` names the target where the
// text speaks of it.
std::string CallFailureText(HRESULT hr, std::string_view technical, std::string_view progId = {});

// Whether the code says that the CAD process is gone or its objects are cut off.
bool IsConnectionLost(HRESULT hr);

}  // namespace zelm
