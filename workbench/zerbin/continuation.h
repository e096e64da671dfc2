// Where a solve starts. The block's Vm is the start; when it is exactly the
// solution this library gave back last time for the circuit, the call
// continues a sweep. When moreover the elements' data changed by the same
// steps as between the two calls before (a source stepping evenly), the
// start is extrapolated from the last two solutions, which leaves the
// Newton iteration only second-order errors to remove.
#pragma once

#include "host_records.h"

#include <vector>

namespace zerbin {

class Continuation {
  public:
    // Before a solve: records the elements' data, decides the start.
    // `u` holds the potentials taken from Vm and may be replaced.
    void begin(const TBlockPar& block, std::vector<long double>& u);
    // After a successful solve with solution u, written into Vm.
    void succeeded(const TBlockPar& block, const std::vector<long double>& u);
    void failed() { haveLast_ = false; }

  private:
    void readData(const TBlockPar& block);
    bool sameStep() const;

    std::vector<double> data_, lastData_, step_, lastStep_;
    std::vector<long double> last_, previous_;
    std::vector<Extended> lastVm_;
    bool haveLast_ = false, havePrevious_ = false, continues_ = false;
};

} // namespace zerbin
