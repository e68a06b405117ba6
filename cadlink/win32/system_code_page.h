#pragma once
// The code page of the system's "ANSI" text functions (Shift-JIS on a Japanese Windows).

#include "cadlink/target_list.h"

namespace zelm {

const CodePage& SystemCodePage();

}  // namespace zelm
