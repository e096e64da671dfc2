// InitParCompo: before a simulation a transistor's parameter block is set up
// (editor values on request, checks, oxide capacitance, tolerance scatter)
// and the transistor is expanded into its nine calculation elements. The
// export takes PluginLock around it; the curve tracer calls it directly.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

struct ExpansionCall {
    std::uint16_t i = 0;        // the transistor's component in A
    std::uint16_t* j = nullptr; // element cursor: in, first position; out, last written
    HostArray<AComposant> A;
    HostArray<RComposant> R;
    std::uint16_t* Rang = nullptr; // element counter: in, last number given; out, last written
    bool UseParMos = false;        // take the editor's values into the block first
};

// True when the checks passed (also when the channel selects no network).
// A call that would write outside R, pass the counter beyond 65535 or find no
// parameter block is refused with a report before anything is written.
bool InitParCompo(const ExpansionCall& call);

} // namespace tarvex::device
