// The ngspice equivalent of a netlist (to come with the device relations).
#include "circuit.h"
#include "commands.h"

namespace host {

std::wstring spiceEquivalent(Session&, const Netlist&, const Circuit&) {
    return L"* not yet";
}

} // namespace host
