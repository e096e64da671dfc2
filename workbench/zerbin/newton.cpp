#include "newton.h"

#include "circuit.h"
#include "short_vectors.h"
#include "solver_state.h"
#include "x87_bit_tests.h"
#include "x87_masks.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace zerbin {

namespace {

constexpr int kMaxIterations = 100;
constexpr int kMaxHalvings = 10;
constexpr Real kDefaultTolerance = 1e-9L;
// Largest change of a non-basic element's voltage in the first iteration
// of a solve. The limit doubles after each step it shortened that was taken
// whole, up to kMaxForeignStepLimit, and falls back to the first one when a
// step had to be halved: a source that jumped far (a sweep starting its
// next curve) is followed in a few iterations, not one volt at a time.
constexpr Real kForeignStepLimit = 1.0L;
constexpr Real kMaxForeignStepLimit = 1024.0L;
// A Jacobian kept from earlier is formed anew when a correction is more
// than this fraction of the one before, or after this many updates.
constexpr Real kSlowRatio = 0.5L;
constexpr int kMaxAge = 64;
// Finite-difference step, relative to the potential (at least 1 V scale).
constexpr Real kPerturbation = 1e-7L;
constexpr Real kInfinity = std::numeric_limits<Real>::infinity();

// Currents, residuals and corrections in the solver's 64 bits (real.h);
// the node potentials in 80, as the host's Vm: a stiff source's current is
// the difference of two potentials over a micro-ohm.
using Vector = std::vector<Real>;
using Potential = long double;
using Potentials = std::vector<Potential>;

// (std::fmax is a slow library call here.)
template <typename T> T larger(T a, T b) {
    return a > b ? a : b;
}

template <typename T> T maxAbs(const std::vector<T>& v) {
    T m = 0;
    for (T x : v) {
        m = larger(m, std::fabs(x));
    }
    return m;
}

template <typename T> bool allFinite(const std::vector<T>& v) {
    for (T x : v) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

// Bounds of the bit tests that let a solve run under the caller's control
// word (x87_masks.h), as powers of two. Source values and the potentials a
// solve starts from leave every branch voltage below 2^100 (the offsets sum
// fewer than 2^31 values); the data of a linear element then leave its
// current below 2^500, as the test bounds the currents of the others, so
// that a node's sum stays below 2^531; the Jacobian's inverse and row
// weights (jacobian.h) leave a correction below 2^940.
constexpr std::uint32_t kSourceLog2Bound = 64;
constexpr std::uint32_t kLinearDataLog2Bound = 400;
constexpr std::uint32_t kCurrentLog2Bound = 500;

// A resistance or conductance whose current is bounded: 0 (refused or no
// current), or of a magnitude from 2^-400 to 2^400.
bool isBoundedLinearDatum(const double& value) {
    return !x87_bits::isNonzero(value) ||
           x87_bits::exponentOf(value) - (x87_bits::kDoubleBias - kLinearDataLog2Bound) <
               2 * kLinearDataLog2Bound;
}

class Solve {
  public:
    Solve(TBlockPar& block, SolverState& state, DeferredX87Masks& masks)
        : block_(block), s_(state), w_(state.work), t_(state.topology), n_(state.topology.nodes),
          masks_(masks), evaluator_(block, state.currents, state.voltages) {}

    // Solves from the start in work.u; the solution is left in work.u and Vm.
    bool run();
    // The node offsets from the sources' values; false when one is not finite.
    bool readSources();
    void startFromVoltages(Potentials& u) const;
    Failure failure() const { return failure_; }

  private:
    enum class Outcome { ok, failed, notFinite };
    // A damped step along the correction, as taken.
    struct Step {
        Real lambda = 1;       // the fraction of the correction taken
        bool limited = false;  // first shortened by the foreign step limit
        bool halved = false;   // then halved
        bool accepted = false; // the residual went down (else the full step was taken)
        bool retry = false;    // an old Jacobian led nowhere: form it anew
        Failure failure = Failure::None;
    };

    bool fail(Failure why) {
        failure_ = why;
        return false;
    }
    // The voltage of a branch that no source holds.
    Potential branchVoltage(const Branch& b, const Potentials& u) const {
        return (u[b.from] + w_.offset[b.fromNode]) - (u[b.to] + w_.offset[b.toNode]);
    }
    // Every branch's voltage into Vm; with `movedOnly`, those of the branches
    // that an unknown reaches, the others written already in this solve.
    void writeVoltages(const Potentials& u, bool movedOnly = false) const;
    Outcome evaluate(const Potentials& u, Vector& residual, Vector& currents);
    Failure formJacobian(const Potentials& u, const Vector& currents);
    void broyden(const Potentials& from, const Potentials& to, const Vector& residualFrom,
                 const Vector& residualTo);
    Real weightedNorm(const Vector& residual) const { return s_.jacobian.weightedNorm(residual); }
    Real foreignChange(const Vector& correction) const;
    Real tolerance() const;
    bool evaluateStart();
    bool potentialsResolvedWithin(Real tolerance) const;
    bool converged(Real size, Real tolerance, bool trusted) const;
    Step dampedStep(const Vector& correction, Real stepLimit);
    void advance(bool slow);

    TBlockPar& block_;
    SolverState& s_;
    SolverState::Work& w_;
    const Topology& t_;
    const std::int32_t n_;
    DeferredX87Masks& masks_;
    Evaluator evaluator_;
    Failure failure_ = Failure::None;
};

bool Solve::readSources() {
    // A group's first node keeps the offset +0; every other node's is
    // written below at every solve.
    Potentials& offset = w_.offset;
    if (offset.size() != static_cast<std::size_t>(t_.circuitNodes) + 1) {
        fillWith(offset, static_cast<std::size_t>(t_.circuitNodes) + 1, Potential{0});
    }
    for (auto [k, node] : t_.sourceTree) {
        const Branch& b = t_.branches[k];
        masks_.maskUnless(
            [&] { return x87_bits::isBelow<kSourceLog2Bound>((*block_.PR)[b.element].RDonne[0]); });
        const Potential value = sourceValue(block_, b);
        if (!std::isfinite(value)) {
            return fail(Failure::NotFinite);
        }
        // u(terminal 0) - u(terminal 1) = value
        if (node == b.toNode) {
            offset[b.toNode] = offset[b.fromNode] - value;
        } else {
            offset[b.fromNode] = offset[b.toNode] + value;
        }
    }
    return true;
}

// u has one entry per node, the ground's (always +0) first; residuals and
// corrections have one per non-ground node.
void Solve::startFromVoltages(Potentials& u) const {
    // The nodes' potentials along the tree, then each group's from one of its nodes.
    Potentials& p = w_.moved;
    fillWith(p, static_cast<std::size_t>(t_.circuitNodes) + 1, Potential{0});
    for (auto [k, node] : t_.tree) {
        const Branch& b = t_.branches[k];
        Potential v = block_.Vm[k].load();
        if (node == b.toNode) {
            p[b.toNode] = p[b.fromNode] - v;
        } else {
            p[b.fromNode] = p[b.toNode] + v;
        }
    }
    fillWith(u, static_cast<std::size_t>(n_) + 1, Potential{0});
    if (!t_.hasSources) {
        copyInto(u, p);
    } else {
        for (std::size_t node = static_cast<std::size_t>(t_.circuitNodes); node > 0; --node) {
            const std::int32_t group = t_.groupOfNode[node];
            if (group > 0) {
                u[static_cast<std::size_t>(group)] = p[node] - w_.offset[node];
            }
        }
    }
    if (!allFinite(u)) {
        u.assign(u.size(), 0);
    }
}

// Through locals: every 80-bit store may alias anything (its bytes are
// characters), so members would be read again at every branch. A branch to
// the ground takes its node's potential by its bytes: less the ground's +0,
// it is the same bits, without the x87 unit's slow 80-bit load and store.
void Solve::writeVoltages(const Potentials& u, bool movedOnly) const {
    const Branch* branches = t_.branches.data();
    const std::size_t count = t_.branches.size();
    const Potential* potential = u.data();
    Extended* vm = block_.Vm;
    if (t_.hasSources) {
        // Each branch's voltage as the difference of its nodes' potentials,
        // each its group's unknown plus its offset, formed in the registers
        // from what it holds: an offset or an unknown that is +0 is added as
        // the constant, the ground's +0 plus +0 is the constant itself.
        const Potential* offset = w_.offset.data();
        // From the form, the group and the node of a branch end, all three
        // in the branch.
        auto potentialOf = [&](PotentialForm form, std::int32_t group,
                               std::int32_t node) -> Potential {
            switch (form) {
            case PotentialForm::ground:
                return 0;
            case PotentialForm::offset:
                return Potential{0} + offset[node];
            case PotentialForm::unknown:
                return potential[group] + Potential{0};
            case PotentialForm::sum:
                break;
            }
            return potential[group] + offset[node];
        };
        if (t_.circuitNodes <= kNodesInRegisters) {
            // Each node's potential formed once and kept in the registers:
            // the same operations as forming both ends of every branch, which
            // loads them from memory again and again in the x87 unit's slow
            // 80-bit loads.
            const std::int32_t nodes = t_.circuitNodes;
            const PotentialForm* form = t_.formOfNode.data();
            const std::int32_t* group = t_.groupOfNode.data();
            auto potentialAt = [&](std::int32_t node) -> Potential {
                return node <= nodes ? potentialOf(form[node], group[node], node) : 0;
            };
            const Potential p1 = potentialAt(1), p2 = potentialAt(2), p3 = potentialAt(3),
                            p4 = potentialAt(4);
            // The difference of the two ends' potentials (the ground's +0
            // as the unit's own constant), by one jump on the pair: the same
            // operations as choosing each end on its own, without the
            // comparisons that took.
            static_assert(kNodesInRegisters == 4, "p1 to p4 and the cases below");
            auto voltage = [&](std::uint8_t ends) -> Potential {
                switch (ends) {
                case endsOf(0, 0):
                    return Potential{0} - Potential{0};
                case endsOf(0, 1):
                    return Potential{0} - p1;
                case endsOf(0, 2):
                    return Potential{0} - p2;
                case endsOf(0, 3):
                    return Potential{0} - p3;
                case endsOf(0, 4):
                    return Potential{0} - p4;
                case endsOf(1, 0):
                    return p1 - Potential{0};
                case endsOf(1, 1):
                    return p1 - p1;
                case endsOf(1, 2):
                    return p1 - p2;
                case endsOf(1, 3):
                    return p1 - p3;
                case endsOf(1, 4):
                    return p1 - p4;
                case endsOf(2, 0):
                    return p2 - Potential{0};
                case endsOf(2, 1):
                    return p2 - p1;
                case endsOf(2, 2):
                    return p2 - p2;
                case endsOf(2, 3):
                    return p2 - p3;
                case endsOf(2, 4):
                    return p2 - p4;
                case endsOf(3, 0):
                    return p3 - Potential{0};
                case endsOf(3, 1):
                    return p3 - p1;
                case endsOf(3, 2):
                    return p3 - p2;
                case endsOf(3, 3):
                    return p3 - p3;
                case endsOf(3, 4):
                    return p3 - p4;
                case endsOf(4, 0):
                    return p4 - Potential{0};
                case endsOf(4, 1):
                    return p4 - p1;
                case endsOf(4, 2):
                    return p4 - p2;
                case endsOf(4, 3):
                    return p4 - p3;
                default: // endsOf(4, 4): every node of this path is at most 4
                    return p4 - p4;
                }
            };
            // The same loop as below, written out: shared through a generic
            // lambda, the solve of a sweep took 6 % longer.
            for (std::size_t k = 0; k < count; ++k) {
                const Branch& b = branches[k];
                if (movedOnly && b.heldBySources) {
                    continue;
                }
                vm[k].store(b.source ? sourceValue(block_, b) : voltage(b.ends));
            }
            return;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Branch& b = branches[k];
            if (movedOnly && b.heldBySources) {
                continue;
            }
            vm[k].store(b.source ? sourceValue(block_, b)
                                 : potentialOf(b.fromForm, b.from, b.fromNode) -
                                       potentialOf(b.toForm, b.to, b.toNode));
        }
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const Branch& b = branches[k];
        if (b.to == 0) {
            std::memcpy(vm[k].bytes, &potential[b.from], sizeof vm[k].bytes);
        } else if (b.from == 0) {
            vm[k].store(Potential{0} - potential[b.to]); // +0 as the x87 unit's own constant
        } else {
            vm[k].store(potential[b.from] - potential[b.to]);
        }
    }
}

// A basic element depends on its own voltage only: at a voltage it was
// already evaluated at, its current is known.
Solve::Outcome Solve::evaluate(const Potentials& u, Vector& residual, Vector& currents) {
    writeVoltages(u);
    fillWith(residual, static_cast<std::size_t>(n_), Real{0});
    currents.resize(t_.branches.size());
    const Branch* branches = t_.branches.data();
    const std::size_t count = t_.branches.size();
    const Extended* vm = block_.Vm;
    char* known = w_.known.data();
    Extended* knownVoltage = w_.knownVoltage.data();
    Real* knownCurrent = w_.knownCurrent.data();
    Real* nodeSum = residual.data(); // node m at m - 1; the ground has none
    Real* current = currents.data();
    for (std::size_t k = 0; k < count; ++k) {
        const Branch& b = branches[k];
        // The voltage as the evaluator reads it, compared by its bits.
        const Extended& v = vm[k];
        Real i = 0;
        if (b.internal || b.source) {
            current[k] = 0; // in no equation: the caller works a source's current out
            continue;
        }
        if (b.linear) {
            masks_.maskUnless(
                [&] { return isBoundedLinearDatum((*block_.PR)[b.element].RDonne[0]); });
            if (!linearCurrent(block_, b, static_cast<std::int32_t>(k), i)) {
                return Outcome::failed;
            }
        } else if (b.keepsCurrent() && known[k] && sameBits(knownVoltage[k], v)) {
            masks_.maskUnless(
                [&] { return x87_bits::isBelow<kCurrentLog2Bound>(knownCurrent[k]); });
            i = knownCurrent[k];
        } else {
            Real called = 0; // in memory for the call; i stays in a register
            if (!evaluator_.current<kCurrentLog2Bound>(b, static_cast<std::int32_t>(k), called,
                                                       masks_)) {
                return Outcome::failed;
            }
            i = called;
            if (b.keepsCurrent()) {
                known[k] = 1;
                knownVoltage[k] = v;
                knownCurrent[k] = i;
            }
        }
        current[k] = i;
        if (b.from > 0) {
            nodeSum[b.from - 1] += i;
        }
        if (b.to > 0) {
            nodeSum[b.to - 1] -= i;
        }
    }
    // A current that is not finite leaves the sum of a node it lies on not
    // finite either (a branch in no equation was not evaluated).
    return allFinite(residual) ? Outcome::ok : Outcome::notFinite;
}

// Column m - 1: perturb group m, evaluate what that can change.
Failure Solve::formJacobian(const Potentials& u, const Vector& currents) {
    Jacobian& jacobian = s_.jacobian;
    jacobian.reset(n_);
    writeVoltages(u);
    Potentials& moved = w_.moved;
    moved = u;
    for (std::int32_t m = 1; m <= n_; ++m) {
        const Potential h0 = kPerturbation * larger<Potential>(1.0L, std::fabs(u[m]));
        moved[m] = u[m] + h0;
        const Real h = moved[m] - u[m]; // the step actually taken
        for (std::int32_t k : t_.incident[m - 1]) {
            const Branch& b = t_.branches[k];
            block_.Vm[k].store(branchVoltage(b, moved));
        }
        for (std::int32_t k : t_.touched[m - 1]) {
            const Branch& b = t_.branches[k];
            Real i = 0;
            if (!evaluator_.current(b, k, i)) {
                return Failure::Evaluator;
            }
            if (!std::isfinite(i)) {
                return Failure::NotFinite;
            }
            Real di = (i - currents[k]) / h;
            if (b.from > 0) {
                jacobian.add(b.from - 1, m - 1, di);
            }
            if (b.to > 0) {
                jacobian.add(b.to - 1, m - 1, -di);
            }
        }
        moved[m] = u[m];
        for (std::int32_t k : t_.incident[m - 1]) {
            const Branch& b = t_.branches[k];
            block_.Vm[k].store(branchVoltage(b, u));
        }
    }
    return jacobian.invert() ? Failure::None : Failure::Singular;
}

// Broyden's update: the Jacobian takes the change of the residual along the step.
void Solve::broyden(const Potentials& from, const Potentials& to, const Vector& residualFrom,
                    const Vector& residualTo) {
    Vector &step = w_.step, &change = w_.change;
    step.resize(static_cast<std::size_t>(n_));
    change.resize(static_cast<std::size_t>(n_));
    for (std::int32_t c = 0; c < n_; ++c) {
        step[c] = to[c + 1] - from[c + 1];
        change[c] = residualTo[c] - residualFrom[c];
    }
    s_.jacobian.update(step, change);
}

Real Solve::foreignChange(const Vector& correction) const {
    Real m = 0;
    for (const Branch& b : t_.branches) {
        if (b.foreign) {
            Real from = b.from > 0 ? correction[b.from - 1] : 0;
            Real to = b.to > 0 ? correction[b.to - 1] : 0;
            m = larger(m, std::fabs(from - to));
        }
    }
    return m;
}

// The block's tolerance, or the default when it holds none that is usable.
Real Solve::tolerance() const {
    masks_.maskUnless(
        [&] { return x87_bits::isOrdinaryBelow<kSourceLog2Bound>(block_.VPci.bytes); });
    const Real tolerance = block_.VPci.load();
    return tolerance > 0 && std::isfinite(tolerance) ? tolerance : kDefaultTolerance;
}

// The residual and currents at the start in work.u; an unusable start that
// is not zero is retried cold.
bool Solve::evaluateStart() {
    Potentials& u = w_.u;
    Outcome outcome = evaluate(u, w_.residual, w_.currents);
    if (outcome != Outcome::ok) {
        masks_.mask();
    }
    if (outcome == Outcome::notFinite && maxAbs(u) != 0) {
        u.assign(u.size(), 0); // the start itself is unusable: a cold start
        outcome = evaluate(u, w_.residual, w_.currents);
    }
    if (outcome != Outcome::ok) {
        return fail(outcome == Outcome::failed ? Failure::Evaluator : Failure::NotFinite);
    }
    return true;
}

// Whether the resolution of the potentials, 16 LDBL_EPSILON (1 + max |u|),
// is below the tolerance, told from the exponents' bits alone (the usual
// case: then the tolerance is the reach, and no potential is loaded). With
// every |u| below 2^k, k >= 0, the resolution is at most 2^(k - 58), as each
// rounding step keeps an exact bound; it is below a tolerance of at least
// 2^t when k - 58 < t. False when that does not show it (an infinity or a
// NaN among the potentials, a tolerance below 2^-57).
bool Solve::potentialsResolvedWithin(Real tolerance) const {
    using x87_bits::kDoubleBias;
    using x87_bits::kExtendedBias;
    std::uint32_t largest = kExtendedBias - 1; // k = 0 at least
    for (const Potential& x : w_.u) {
        largest = larger(largest, x87_bits::extendedExponentOf(&x));
    }
    // |u| < 2^k for every finite u; k - 58 < t with both sides raised by
    // kDoubleBias + 58, so that the sums are unsigned.
    static_assert(16 * LDBL_EPSILON == 0x1p-59L); // 2^(k + 1) 2^-59: the 58 below
    constexpr std::uint32_t kResolutionLog2 = 58;
    const std::uint32_t k = largest - (kExtendedBias - 1);
    const std::uint32_t tBiased = x87_bits::exponentOf(tolerance); // t + kDoubleBias
    return largest != 0x7FFFu && k + kDoubleBias < tBiased + kResolutionLog2;
}

// Converged when the correction is within the tolerance (or the resolution
// of the potentials), the residual too, and the Jacobian that gave it is
// trusted.
bool Solve::converged(Real size, Real tolerance, bool trusted) const {
    const Real reach =
        potentialsResolvedWithin(tolerance)
            ? tolerance
            : larger(tolerance, static_cast<Real>(16 * LDBL_EPSILON * (1 + maxAbs(w_.u))));
    return size <= reach && s_.jacobian.weightedNormWithin(w_.residual, 2 * reach) && trusted;
}

// Damping: limit the non-basic voltages, then halve while the residual does
// not go down. The trial point is left in work.trial with its residual and
// currents; when no shorter step helps, the full one is taken.
Solve::Step Solve::dampedStep(const Vector& correction, Real stepLimit) {
    Potentials &u = w_.u, &trial = w_.trial;
    Vector &trialResidual = w_.trialResidual, &trialCurrents = w_.trialCurrents;
    Step step;
    Real lambda = 1;
    const Real change = foreignChange(correction);
    step.limited = change > stepLimit;
    if (step.limited) {
        lambda = stepLimit / change;
    }
    const Real before = weightedNorm(w_.residual);
    bool haveFirst = false;
    Real firstLambda = 0;
    for (int halving = 0; halving <= kMaxHalvings && !step.accepted;
         ++halving, lambda /= 2, step.halved = true) {
        copyInto(trial, u);
        for (std::int32_t m = 1; m <= n_; ++m) {
            trial[m] -= lambda * correction[m - 1];
        }
        const Outcome outcome = evaluate(trial, trialResidual, trialCurrents);
        if (outcome == Outcome::failed) {
            step.failure = Failure::Evaluator;
            return step;
        }
        if (outcome != Outcome::ok) {
            continue;
        }
        if (weightedNorm(trialResidual) < before) {
            step.accepted = true;
            break;
        }
        if (!haveFirst) {
            haveFirst = true;
            firstLambda = lambda;
            copyInto(w_.firstTrial, trial);
            copyInto(w_.firstResidual, trialResidual);
            copyInto(w_.firstCurrents, trialCurrents);
        }
        if (s_.jacobian.age() > 0) {
            break; // an old Jacobian that leads nowhere: form it anew first
        }
    }
    step.lambda = lambda;
    if (!step.accepted) {
        if (s_.jacobian.age() > 0) {
            step.retry = true;
            return step;
        }
        if (!haveFirst) {
            step.failure = Failure::NotFinite;
            return step;
        }
        // No shorter step helps either: take the full one and go on.
        step.lambda = firstLambda;
        trial.swap(w_.firstTrial);
        trialResidual.swap(w_.firstResidual);
        trialCurrents.swap(w_.firstCurrents);
    }
    return step;
}

// The trial point becomes the present one; the Jacobian learns the step,
// or is given up when it converges slowly or has grown old.
void Solve::advance(bool slow) {
    broyden(w_.u, w_.trial, w_.residual, w_.trialResidual);
    if (slow || s_.jacobian.age() >= kMaxAge) {
        s_.jacobian.discard();
    }
    w_.u.swap(w_.trial);
    w_.residual.swap(w_.trialResidual);
    w_.currents.swap(w_.trialCurrents);
}

bool Solve::run() {
    Potentials& u = w_.u;
    Vector &residual = w_.residual, &correction = w_.correction;
    const Real reach = tolerance();
    if (!evaluateStart()) {
        return false;
    }
    Real previousCorrection = kInfinity;
    Real stepLimit = kForeignStepLimit;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        if (!s_.jacobian.usable()) {
            masks_.mask();
            if (const Failure f = formJacobian(u, w_.currents); f != Failure::None) {
                return fail(f);
            }
        }
        masks_.maskUnless([&] { return s_.jacobian.bounded(); });
        s_.jacobian.correction(residual, correction);
        if (!allFinite(correction)) {
            masks_.mask();
            if (s_.jacobian.age() == 0) {
                return fail(Failure::Singular);
            }
            s_.jacobian.discard();
            continue;
        }
        const Real size = maxAbs(correction);
        const bool trusted =
            s_.jacobian.age() == 0 || iteration == 0 || size <= kSlowRatio * previousCorrection;
        if (converged(size, reach, trusted)) {
            for (std::int32_t m = 1; m <= n_; ++m) {
                u[m] -= correction[m - 1];
            }
            writeVoltages(u, true);
            return true;
        }
        // Damping and Broyden's update: not screened.
        masks_.mask();
        const Step step = dampedStep(correction, stepLimit);
        if (step.failure != Failure::None) {
            return fail(step.failure);
        }
        if (step.retry) {
            s_.jacobian.discard();
            continue;
        }
        if (step.halved || !step.accepted) {
            stepLimit = kForeignStepLimit;
        } else if (step.limited) {
            stepLimit = std::min(2 * stepLimit, kMaxForeignStepLimit);
        }
        advance(s_.jacobian.age() > 0 && size > kSlowRatio * previousCorrection);
        previousCorrection = step.lambda == 1 ? size : kInfinity;
    }
    return fail(Failure::NoConvergence);
}

// A basic branch keeps the current it was evaluated at from one solve to
// the next while its element's data stay the same; all are forgotten when
// that is not known.
void forgetMovedBranches(SolverState& state) {
    SolverState::Work& w = state.work;
    const Topology& t = state.topology;
    const std::size_t branches = t.branches.size();
    w.knownVoltage.resize(branches);
    w.knownCurrent.resize(branches);
    bool compared =
        w.known.size() == branches && state.continuation.forEachMovedElement([&](std::size_t e) {
            std::int32_t k = e < t.branchOfElement.size() ? t.branchOfElement[e] : -1;
            if (k >= 0) {
                w.known[static_cast<std::size_t>(k)] = 0;
            }
        });
    if (!compared) {
        fillWith(w.known, branches, char{0});
    }
}

// The elements whose data a solve compares with the last one's: the
// sources, whose steps give the start, and the basic elements whose
// currents are kept from solve to solve. The others' data show in nothing
// kept: their branches are evaluated (or worked out) at every solve.
std::vector<std::int32_t> watchedElements(const Topology& t) {
    std::vector<std::int32_t> elements;
    for (const Branch& b : t.branches) {
        if (b.source || b.keepsCurrent()) {
            elements.push_back(b.element);
        }
    }
    std::sort(elements.begin(), elements.end());
    return elements;
}

Failure solveWith(TBlockPar& block, SolverState& state, DeferredX87Masks& masks) {
    if (!state.read) {
        masks.mask();
        state.read = true;
        state.readFailure = readTopology(block, state.topology);
        state.continuation.watch(watchedElements(state.topology));
        std::int32_t branches = static_cast<std::int32_t>(state.topology.branches.size());
        state.currents.resize(branches);
        state.voltages.resize(branches);
    }
    if (state.readFailure != Failure::None) {
        return state.readFailure;
    }
    const std::size_t branches = state.topology.branches.size();
    if (branches == 0) {
        return state.topology.nodes == 0 ? Failure::None : Failure::Floating;
    }
    SolverState::Work& w = state.work;
    Solve solve(block, state, masks);
    if (!solve.readSources()) {
        return solve.failure();
    }
    // A call that continues a sweep starts from the voltages the continuation
    // kept; only another start is saved, to be given back on a failure.
    const bool continues =
        state.continuation.begin(block, static_cast<std::size_t>(state.topology.nodes), w.u, masks);
    const bool startKept = continues && state.continuation.keepsStart(branches);
    if (!startKept) {
        copyInto(w.saved, block.Vm, branches);
    }
    if (!continues) {
        masks.mask(); // the host's voltages, not screened
        solve.startFromVoltages(w.u);
    }
    forgetMovedBranches(state);
    if (solve.run()) {
        state.continuation.succeeded(block, w.u);
        return Failure::None;
    }
    masks.mask();
    fillWith(w.known, branches, char{0});
    if (startKept) {
        state.continuation.giveBackStart(block.Vm);
    } else {
        std::copy(w.saved.begin(), w.saved.end(), block.Vm);
    }
    state.jacobian.discard();
    state.continuation.failed();
    return solve.failure();
}

// Why each thread's last solve failed, in a slot of the system's
// thread-local storage taken as the library loads (the compiler's own
// makes its objects at a thread's first use, in the middle of a host's run,
// and costs a library call at every access). A sweep of solves that succeed
// does not touch it: it is read and written only while some thread's last
// solve failed (a count of them, kept with it).
class LastFailure {
  public:
    LastFailure() : slot_(TlsAlloc()) {}
    ~LastFailure() {
        if (slot_ != TLS_OUT_OF_INDEXES) {
            TlsFree(slot_);
        }
    }
    LastFailure(const LastFailure&) = delete;
    LastFailure& operator=(const LastFailure&) = delete;

    Failure get() const {
        if (slot_ == TLS_OUT_OF_INDEXES || threads_.load(std::memory_order_relaxed) == 0) {
            return Failure::None;
        }
        return static_cast<Failure>(reinterpret_cast<std::uintptr_t>(TlsGetValue(slot_)));
    }
    void set(Failure failure) {
        if (slot_ == TLS_OUT_OF_INDEXES ||
            (failure == Failure::None && threads_.load(std::memory_order_relaxed) == 0)) {
            return; // nothing recorded anywhere: nothing to clear
        }
        const bool had = get() != Failure::None;
        TlsSetValue(slot_, reinterpret_cast<void*>(static_cast<std::uintptr_t>(failure)));
        const bool has = failure != Failure::None;
        if (has != had) {
            threads_.fetch_add(has ? 1 : -1, std::memory_order_relaxed);
        }
    }

  private:
    const DWORD slot_;
    std::atomic<int> threads_{0}; // threads whose last solve failed
};

LastFailure lastFailure;

} // namespace

bool newton(TBlockPar& block, DeferredX87Masks& masks) {
    StateCache& cache = stateCache();
    std::unique_lock<TryLock> lock(cache.lock(), std::try_to_lock);
    Failure failure = Failure::None;
    if (lock.owns_lock()) {
        // A sweep solves the same circuit again and again: its signature is
        // checked in place, and built only for another circuit.
        SolverState* state = cache.mostRecent();
        if (state == nullptr || !hasSignature(block, state->signature)) {
            signatureOf(block, cache.signature());
            state = &cache.find(cache.signature());
        }
        failure = solveWith(block, *state, masks);
    } else {
        masks.mask();
        SolverState own;
        signatureOf(block, own.signature);
        failure = solveWith(block, own, masks);
    }
    lastFailure.set(failure);
    if (failure != Failure::None) {
        block.Err = 1;
    }
    return failure != Failure::None;
}

Failure lastNewtonFailure() {
    return lastFailure.get();
}

} // namespace zerbin
