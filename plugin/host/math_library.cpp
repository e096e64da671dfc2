#include "host/math_library.h"

#include "host/library_lookup.h"
#include "host/plugin_state.h"

#include <vector>

namespace tarvex::math {

std::optional<std::wstring> formatNumber(long double value) {
    auto format = findOperation<FloatToStrQorvFn>(state().mathLib, "FloatToStrQorv");
    if (format == nullptr) {
        return std::nullopt;
    }
    // 10000 bytes, as the library is promised; taken up to the first zero
    // and at most 5000 characters.
    std::vector<wchar_t> buffer(kNumberTextCapacity, L'\0');
    format(value, buffer.data(), kNumberTextCapacity);
    std::size_t n = 0;
    while (n < buffer.size() && buffer[n] != L'\0') {
        ++n;
    }
    return std::wstring(buffer.data(), n);
}

} // namespace tarvex::math
