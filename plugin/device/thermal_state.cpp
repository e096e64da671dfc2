#include "thermal_state.h"

#include "parameter_block.h"

#include <cstdint>
#include <cstring>

namespace tarvex::device {

namespace {

// The slots the state is computed from, and the temperature.
constexpr int kKeySlots[] = {slot::Channel, slot::Na, slot::Wi,  slot::EpsR, slot::Cox,
                             slot::Wm,      slot::Xs, slot::Nox, slot::Ni};
constexpr int kKeySlotCount = sizeof kKeySlots / sizeof kKeySlots[0];

// The exact bits of the inputs, compared byte for byte: -0 and +0, or two
// NaNs, are different keys. No padding, so nothing unset takes part.
constexpr std::size_t kCelsiusBytes = 10;
struct Key {
    std::uint8_t bytes[kKeySlotCount * sizeof(double) + kCelsiusBytes];
    bool operator==(const Key& other) const {
        return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
    }
};

Key keyOf(const double* p, long double celsius) {
    Key k;
    for (int n = 0; n < kKeySlotCount; ++n) {
        std::memcpy(k.bytes + n * sizeof(double), p + kKeySlots[n], sizeof(double));
    }
    std::memcpy(k.bytes + kKeySlotCount * sizeof(double), &celsius, kCelsiusBytes);
    return k;
}

struct Entry {
    bool valid = false;
    Key key{};
    ThermalState state;
};

// A few entries, chosen by block address, so that the transistors of one
// circuit do not evict each other at every call.
constexpr unsigned kEntries = 8;
struct Cache {
    Entry entries[kEntries];
};
constinit thread_local Cache cache{}; // every entry invalid

unsigned entryFor(const double* p) {
    auto a = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    return ((a >> 3) ^ (a >> 9) ^ (a >> 15)) % kEntries;
}

} // namespace

ThermalState computeThermalState(const double* p, long double celsius) {
    ThermalState s;
    s.tk = absoluteTemperature(celsius);
    DeviceModel m;
    m.Na = p[slot::Na];
    m.Wi = p[slot::Wi];
    m.EpsR = p[slot::EpsR];
    m.Cox = p[slot::Cox];
    m.Wm = p[slot::Wm];
    m.Xs = p[slot::Xs];
    m.Nox = p[slot::Nox];
    m.Ni = p[slot::Ni];
    s.relations = biasFreeRelations(Profile::Solver, m, s.tk);
    s.mobility = mobility(Profile::Solver, p[slot::Channel] == kNChannel, s.tk);
    return s;
}

const ThermalState& thermalState(const double* p, long double celsius) {
    Key key = keyOf(p, celsius);
    Entry& e = cache.entries[entryFor(p)];
    if (!e.valid || !(e.key == key)) {
        e.state = computeThermalState(p, celsius);
        e.key = key;
        e.valid = true;
    }
    return e.state;
}

} // namespace tarvex::device
