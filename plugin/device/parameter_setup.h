// The set-up of a parameter block before a simulation: the editor's values
// (on request), the four checks, the oxide capacitance and the tolerance
// scatter that the user entered for the component.
#pragma once

#include "host_records.h"

#include <cstdint>
#include <random>

namespace tarvex::device {

// A tolerance field (data fields 1 to 5) as a whole percentage. A text that
// is not a whole number from 0 to 100 (which the entry check never lets
// through) counts as 0, as the entry check would have made it.
int tolerancePercent(const wchar_t* field);

// Uniform random numbers in [0, 1), freshly seeded at every set-up.
class ScatterSource {
  public:
    explicit ScatterSource(std::uint64_t seed) : engine_(seed) {}
    // Seeded from the high-resolution clock.
    static ScatterSource fromClock();
    // Seeded from a clock reading and a count of the seedings so far, so that
    // set-ups within one tick of the clock (two transistors set up one right
    // after the other) draw numbers of their own all the same.
    static ScatterSource fromClockReading(std::uint64_t ticks);
    double next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  private:
    std::mt19937_64 engine_;
};

// Steps 2 to 5 of the set-up on block dp of component c. False when a check
// failed (its text was sent); the editor's values are then already in dp.
bool setUpParameterBlock(double* dp, const AComposant& c, bool useParMos, ScatterSource& random);

} // namespace tarvex::device
