// The one mutex that every user of the math library shares (MathLock).
#pragma once

#include <windows.h>

namespace zerbin {

// Created on first use and kept until the library is unloaded; never 0
// unless the system refused to create it.
HANDLE mathLock();

} // namespace zerbin
