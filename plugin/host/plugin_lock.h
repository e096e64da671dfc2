// The one re-entrant plugin-wide lock, created at attach, destroyed at detach.
#pragma once

#include <windows.h>

namespace tarvex {

void createPluginLock();
void destroyPluginLock();
void enterPluginLock();
void leavePluginLock();

class PluginLockGuard {
  public:
    PluginLockGuard() { enterPluginLock(); }
    ~PluginLockGuard() { leavePluginLock(); }
    PluginLockGuard(const PluginLockGuard&) = delete;
    PluginLockGuard& operator=(const PluginLockGuard&) = delete;
};

} // namespace tarvex
