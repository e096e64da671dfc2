/*
 * Compares a committed point with the limits in the parameter block, stores the temperature it
 * leads to and collects a message for each limit exceeded. checkDestruction decides,
 * destructionMessage words the text and appendCut adds it behind the earlier ones until the
 * caller's buffer is full.
 */
#include "device/destruction.h"

#include "device/parameter_block.h"
#include "editor/number_pattern.h"
#include "host/strings.h"
#include "text_buffer.h"

#include <cmath>

namespace tarvex::device {

namespace {

constexpr std::size_t kNameTypeChars = 10;

// "MOS " + type letters and number + what + value in "0.00e-0" + ";".
std::wstring destructionMessage(const AComposant& component, std::uint16_t what,
                                long double value) {
    std::wstring message = LoadLangStr(text::MosPrefix);
    message += readField(component.RTypCompo, kNameTypeChars);
    message += std::to_wstring(component.RangCompo);
    message += LoadLangStr(what);
    message += formatScientific(value, systemDecimalSeparator(), ExponentStyle::MinusOneDigit);
    message += L";";
    return message;
}

} // namespace

void appendCut(wchar_t* ano, std::int32_t n, const std::wstring& message) {
    if (ano == nullptr || n <= 0) {
        return;
    }
    std::int32_t length = 0;
    while (length < n && ano[length] != L'\0') {
        ++length;
    }
    if (length >= n) {
        return;
    }
    // With n = 10 and 7 characters present, a message of 5 is cut to 3 and the terminator goes to
    // ano[10], so the buffer needs n + 1 elements.
    auto room = static_cast<std::size_t>(n - length);
    std::size_t count = message.size() < room ? message.size() : room;
    message.copy(ano + length, count);
    ano[length + static_cast<std::int32_t>(count)] = L'\0';
}

void checkDestruction(const double* p, const AComposant& component, const CommittedPoint& point,
                      Extended& temperature, wchar_t* ano, std::int32_t n) {
    auto exceeded = [&](int limitSlot, long double magnitude) {
        double limit = p[limitSlot];
        // A magnitude equal to the limit passes, and so does a NaN.
        return limit != 0 && magnitude > limit;
    };
    auto note = [&](std::uint16_t what, long double value) {
        appendCut(ano, n, destructionMessage(component, what, value));
    };
    long double power = std::fabs(point.voltage * point.current);
    if (exceeded(slot::PowerLimit, power)) {
        note(text::DestroyedP, power);
    }
    if (exceeded(slot::CurrentLimit, std::fabs(point.current))) {
        // The magnitude is compared but the signed current is reported: -3 against a limit of 2
        // appears as a negative value.
        note(text::DestroyedI, point.current);
    }
    if (exceeded(slot::VoltageLimit, std::fabs(point.voltage))) {
        note(text::DestroyedV, point.voltage);
    }
    if (exceeded(slot::GateLimit, std::fabs(point.gate))) {
        note(text::DestroyedV, point.gate);
    }
    // A power of 2, a resistance of 50 and an ambient of 25 give 125. The result is stored whether
    // or not it exceeds the limit.
    long double heated = power * p[slot::ThermalResistance] + point.ambient;
    temperature.store(heated);
    if (exceeded(slot::TemperatureLimit, heated)) {
        note(text::DestroyedTp, heated);
    }
}

} // namespace tarvex::device
