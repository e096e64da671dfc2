// Where a solve starts. The block's Vm is the start; when it is exactly the
// solution this library gave back last time for the circuit, the call
// continues a sweep. When moreover the elements' data changed by the same
// steps as between the two calls before (a source stepping evenly), the
// start is extrapolated from the last solutions (a cubic through four, a
// parabola through three, a line through two), which leaves the Newton
// iteration only higher-order errors to remove: with a parabola, the
// third-order error of a node that follows the swept source nonlinearly
// already exceeds a nanovolt tolerance at a few hundred steps.
#pragma once

#include "host_records.h"
#include "x87_masks.h"

#include <cstdint>
#include <vector>

namespace zerbin {

class Continuation {
  public:
    // The elements whose data are compared from call to call (by their
    // positions in the element array): those whose data a solve's start or
    // kept currents depend on. Set before the first begin().
    void watch(std::vector<std::int32_t> elements) {
        watched_ = std::move(elements);
        lastData_.clear();
    }
    // Before a solve: records the elements' data and decides the start.
    // True when the call continues a sweep: `u` then holds the start (the
    // ground's 0 and `nodes` potentials); otherwise it is left alone and the
    // start comes from Vm. The masks go on unless the data that moved and
    // the solutions the start is worked out from pass their bit tests: then
    // the start's potentials lie below 2^68.
    bool begin(const TBlockPar& block, std::size_t nodes, std::vector<long double>& u,
               DeferredX87Masks& masks);
    // After a successful solve with solution u, written into Vm.
    void succeeded(const TBlockPar& block, const std::vector<long double>& u);
    void failed() { haveLast_ = false; }
    // After begin(): whether the block's Vm as it was then, `count`
    // entries, is kept (the voltages given back last time, which it
    // continued from); giveBackStart writes them back.
    bool keepsStart(std::size_t count) const { return continues_ && lastVm_.size() == count; }
    void giveBackStart(Extended* vm) const;
    // After begin(): calls moved(e) for every element e whose data differ
    // from the last solve's and gives true; false when that is not known
    // (the call continues no sweep).
    template <typename Moved> bool forEachMovedElement(Moved&& moved) const {
        if (!dataCompared_) {
            return false;
        }
        for (const Move& m : step_) {
            moved(static_cast<std::size_t>(watched_[m.at / kElementDataCount]));
        }
        return true;
    }

  private:
    // Where the elements' data moved from the last call's (compared in
    // place: a sweep changes one or two values of a few hundred).
    void readData(const TBlockPar& block, bool compare, DeferredX87Masks& masks);
    // The last call's data brought up to the block's.
    void keepData(const TBlockPar& block);
    bool sameStep(DeferredX87Masks& masks) const;

    struct Move {
        std::size_t at; // watched element k's datum d at k * kElementDataCount + d
        double by;
        double to;
    };
    std::vector<std::int32_t> watched_;
    std::vector<double> lastData_; // the watched elements' data
    bool dataCompared_ = false;    // step_ holds every difference to lastData_
    std::vector<Move> step_, lastStep_;
    std::vector<long double> last_, previous_, third_, fourth_;
    std::vector<Extended> lastVm_;
    bool haveLast_ = false, continues_ = false;
    bool sameStep_ = false; // begin() found the same step as the last call's
    int even_ = 0;          // solutions before the last one reached by the same step
    // Bit k: every potential of the k-th last solution (last_, previous_,
    // third_, fourth_) is below 2^64.
    unsigned boundedSolutions_ = 0;
};

} // namespace zerbin
