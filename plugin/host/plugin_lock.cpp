#include "host/plugin_lock.h"

namespace tarvex {
namespace {
CRITICAL_SECTION lock;
bool lockExists = false;
} // namespace

void createPluginLock() {
    if (!lockExists) {
        InitializeCriticalSection(&lock);
        lockExists = true;
    }
}

void destroyPluginLock() {
    if (lockExists) {
        DeleteCriticalSection(&lock);
        lockExists = false;
    }
}

// Code linked into a test program directly has no attach notification.
void enterPluginLock() {
    createPluginLock();
    EnterCriticalSection(&lock);
}

void leavePluginLock() {
    LeaveCriticalSection(&lock);
}

} // namespace tarvex
