#include "math_lock.h"

#include "win_handles.h"

namespace zerbin {

HANDLE mathLock() {
    // A function-local static is created once even when threads race for it,
    // and closed by the library's static destructors at unload.
    static const UniqueHandleKernel mutex(CreateMutexW(nullptr, FALSE, nullptr));
    return mutex.get();
}

} // namespace zerbin
