// TUtilMos: the plugin's entry in the host's tool menu, a reference-counted
// object behind the tool-menu interface. Its action opens the parameter
// editor as a modal window, with the host's permission.
#pragma once

#include "tool_menu_interface.h"

namespace tarvex {

// A new object with the caption "Mos" and the "PLUGIN" bitmap, count 1.
ToolMenuEntry* CreateToolMenuObject();

// DoClick's work: records the owner, the host's library table and numeric
// settings, asks the host (WM_USER 4/0) and, when it answers 1, shows the
// editor modally and tells the host it has closed (WM_USER 4/1). Otherwise
// reports "r1<>1, error = 1".
void runToolMenuAction(HWND owner, TabDllRef libraries, PTPaRef settings);

} // namespace tarvex
