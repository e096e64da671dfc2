/*
 * Registers window classes for this library and remembers their names, so that one unload hook can
 * unregister them all.
 */
#include "tracer/window_class.h"

#include "host/plugin_state.h"
#include "host/unload_hooks.h"

#include <string>
#include <vector>

namespace tarvex::tracer {

namespace {

std::vector<std::wstring>& registered() {
    static std::vector<std::wstring> names;
    return names;
}

void unregisterAll() {
    for (const std::wstring& name : registered()) {
        UnregisterClassW(name.c_str(), ownInstance());
    }
    registered().clear();
}

} // namespace

HINSTANCE ownInstance() {
    return state().module;
}

// Returns the caller's own pointer, not the stored copy, so the name must outlive its use; a
// literal or a static array does.
const wchar_t* registeredClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    for (const std::wstring& n : registered()) {
        if (n == name) {
            return name;
        }
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = ownInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    // The list is empty just before its first entry, so the hook is added once for all classes
    // registered until it runs.
    if (registered().empty()) {
        addUnloadHook(&unregisterAll);
    }
    registered().push_back(name);
    return name;
}

} // namespace tarvex::tracer
