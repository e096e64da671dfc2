/*
 * Holds the single PluginState, built on the first state() call.
 */
#include "host/plugin_state.h"

namespace tarvex {

PluginState& state() {
    static PluginState instance;
    return instance;
}

} // namespace tarvex
