#include "number_text.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace kolvar {

namespace {

// The conversion's short cut multiplies in the x87 unit. With the 64-bit
// mantissa the exports run with, that product would be rounded twice (to
// 64 bits, then to 53) and could miss the nearest double; in double
// precision it is rounded once.
class DoublePrecisionScope {
  public:
    DoublePrecisionScope() {
        asm volatile("fnstcw %0" : "=m"(saved_));
        std::uint16_t control = static_cast<std::uint16_t>((saved_ & ~kPrecisionMask) | kDouble);
        asm volatile("fldcw %0" : : "m"(control));
    }
    ~DoublePrecisionScope() { asm volatile("fldcw %0" : : "m"(saved_)); }
    DoublePrecisionScope(const DoublePrecisionScope&) = delete;
    DoublePrecisionScope& operator=(const DoublePrecisionScope&) = delete;

  private:
    static constexpr std::uint16_t kPrecisionMask = 0x0300;
    static constexpr std::uint16_t kDouble = 0x0200;
    std::uint16_t saved_ = 0;
};

bool isXmlSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::wstring formatNumber(double value) {
    char digits[64];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    if (ec != std::errc{}) {
        return L"nan"; // cannot happen: 64 characters hold every double
    }
    return std::wstring(digits, end);
}

std::optional<double> parseNumber(std::wstring_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == L'+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
            return std::nullopt;
        }
    }
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) {
        if (c <= 0 || c > 0x7F) {
            return std::nullopt;
        }
        narrow.push_back(static_cast<char>(c));
    }
    if (narrow.empty()) {
        return std::nullopt;
    }
    DoublePrecisionScope precision;
    double value = 0.0;
    const char* first = narrow.data();
    const char* last = first + narrow.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end != last) {
        return std::nullopt;
    }
    return value;
}

} // namespace kolvar
