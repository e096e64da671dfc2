// Attach creates the plugin lock and keeps the module handle; nothing else
// happens at load.
#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "host/unload_hooks.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        tarvex::state().module = instance;
        tarvex::createPluginLock();
        DisableThreadLibraryCalls(instance);
        break;
    case DLL_PROCESS_DETACH:
        // At process exit (reserved != 0) other threads are gone: leave the
        // lock alone, the system reclaims everything.
        if (reserved == nullptr) {
            tarvex::releasePluginResources();
            tarvex::destroyPluginLock();
        }
        break;
    default:
        break;
    }
    return TRUE;
}
