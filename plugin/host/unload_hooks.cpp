/*
 * Keeps release functions in registration order, runs them newest first at detach, then empties
 * the list so none runs twice.
 */
#include "host/unload_hooks.h"

#include <vector>

namespace tarvex {
namespace {
std::vector<UnloadHook>& hooks() {
    static std::vector<UnloadHook> list;
    return list;
}
} // namespace

void addUnloadHook(UnloadHook hook) {
    hooks().push_back(hook);
}

void releasePluginResources() {
    for (auto it = hooks().rbegin(); it != hooks().rend(); ++it) {
        (*it)();
    }
    hooks().clear();
}
} // namespace tarvex
