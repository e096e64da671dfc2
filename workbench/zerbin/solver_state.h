// What the solver keeps between calls for one circuit: its topology, the
// scratch arrays handed to the evaluators and the Jacobian with its factors.
#pragma once

#include "circuit.h"
#include "continuation.h"
#include "jacobian.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zerbin {

struct SolverState {
    std::vector<std::uint32_t> signature;
    bool read = false;                   // topology read from the block
    Failure readFailure = Failure::None; // ... and why it cannot be solved
    Topology topology;
    OwnedHostArray<Extended> currents, voltages; // Ai and Vi for the evaluators
    Jacobian jacobian;                           // row and column m - 1 for node m
    Continuation continuation;
    // Room for one solve, kept so that a sweep does not allocate.
    struct Work {
        // Node potentials in 80 bits, currents and residuals in 64 (real.h).
        std::vector<long double> u, trial, firstTrial, moved;
        std::vector<long double> offset; // per node: its potential above its group's
        std::vector<Real> residual, currents, correction, trialResidual, trialCurrents,
            firstResidual, firstCurrents, step, change;
        // Basic branches evaluated during this solve: voltage and current.
        std::vector<char> known;
        std::vector<Extended> knownVoltage; // as the evaluator read it
        std::vector<Real> knownCurrent;
        std::vector<Extended> saved;
    } work;
};

// A lock only ever tried (a solve never waits for it): an atomic flag, no
// call into the system on either side.
class TryLock {
  public:
    bool try_lock() { return !held_.exchange(true, std::memory_order_acquire); }
    void unlock() { held_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> held_{false};
};

// The states of the last few circuits solved, most recent first. Holding
// the cache serialises solves; a solve that finds it held (another thread
// solving) works with a state of its own instead of waiting.
class StateCache {
  public:
    // The state for the signature, created empty when new; the lock must be held.
    SolverState& find(const std::vector<std::uint32_t>& signature);
    TryLock& lock() { return lock_; }
    // The state of the circuit solved last, or nullptr; the lock must be held.
    SolverState* mostRecent() { return states_.empty() ? nullptr : states_.front().get(); }
    // Room for the signature of the block being solved; the lock must be held.
    std::vector<std::uint32_t>& signature() { return signature_; }

  private:
    static constexpr std::size_t kKept = 4;
    TryLock lock_;
    std::vector<std::unique_ptr<SolverState>> states_;
    std::vector<std::uint32_t> signature_;
};

StateCache& stateCache();

} // namespace zerbin
