// InitParCompo for the basic components: the elements of types.h written
// into the element array from the cursor, numbered from the counter.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <windows.h>

#include <cstdint>

namespace qx41 {

// Component i of `components` into `elements` from position *cursor on.
// On success *cursor is the position of the last element written and
// *counter its number. Every check (component, type, values, room in the
// array, numbers left) is made before anything is written; a failure is
// reported to `window` and leaves everything as it was.
bool expandComponent(HWND window, std::int32_t i, const HostArray<AComposant>& components,
                     const HostArray<RComposant>& elements, std::uint16_t* cursor,
                     std::uint16_t* counter);

} // namespace qx41
