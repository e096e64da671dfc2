// What a careless or hostile host could pass: the campaign's random source
// and its menus of awkward values. Each call draws from a generator seeded
// by the campaign's seed and the call's index, so any call replays alone.
#pragma once

#include "host_records.h"

#include <cstdint>
#include <string>

namespace campaign {

class Rng {
  public:
    Rng(std::uint64_t seed, std::uint64_t stream);
    std::uint64_t next();
    std::uint32_t bits32() { return static_cast<std::uint32_t>(next() >> 32); }
    // Uniform in [0, n); n > 0.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) % n); }
    bool chance(int percent) { return below(100) < static_cast<std::uint32_t>(percent); }
    template <typename T, std::size_t N> const T& pick(const T (&menu)[N]) {
        return menu[below(static_cast<std::uint32_t>(N))];
    }

  private:
    std::uint64_t state_;
};

// A 16-bit or Boolean argument in its 32-bit slot, the unused bytes garbage.
std::uint32_t narrow(Rng& rng, std::uint16_t value);
std::uint32_t boolean(Rng& rng, bool value);

// A language code: the thirteen known ones, unknown ones, extremes.
std::uint16_t languageCode(Rng& rng);

// An index into an array of `count` elements: inside, at and past the end,
// the largest values of its type.
std::int32_t index32(Rng& rng, std::int32_t count);
std::uint16_t index16(Rng& rng, std::int32_t count);

// A text capacity for a text of about `whole` characters: 0, 1, negative,
// exact, one short, large.
std::int32_t capacity(Rng& rng, std::int32_t whole);

// 0, signed zeros, NaNs, infinities, the largest and smallest numbers,
// denormals, and the magnitudes of a transistor model.
double hostileDouble(Rng& rng);
// The same, and the 80-bit encodings a 64-bit double cannot hold
// (unnormals, pseudo-denormals, pseudo-NaNs and pseudo-infinities).
Extended hostileExtended(Rng& rng);
// A voltage or temperature: ordinary, extreme or hostile.
long double hostileVoltage(Rng& rng);

// A text of odd characters: surrogates alone or paired, noncharacters,
// controls, direction marks, separators; `length` characters, no terminator.
std::wstring oddText(Rng& rng, std::size_t length);
// A data text for the value check: well formed, nearly so, or garbage.
std::wstring valueText(Rng& rng);

} // namespace campaign
