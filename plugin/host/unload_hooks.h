// What subsystems release when the library is detached.
#pragma once

namespace tarvex {
using UnloadHook = void (*)();
void addUnloadHook(UnloadHook hook);
void releasePluginResources();
} // namespace tarvex
