/*
 * Holds the matrix of a linearised node system and applies its inverse to residuals, densely for
 * small systems and through sparse LU factors for large ones. `reset` picks the form, `add` fills
 * it, and `invert` must succeed before `correction` has a current inverse or factors to work with.
 * `update` then either adjusts matrix and inverse together or, for sparse factors, only counts the
 * step. Row weights taken from the matrix scale residuals for the two norm functions.
 */
#include "jacobian.h"

#include "x87_bit_tests.h"

#include <cmath>

namespace zerbin {

namespace {
// Below this the rank-one update would divide by (almost) nothing.
constexpr double kSmallestDenominator = 1e-12;
constexpr std::uint32_t kBoundLog2 = 400; // bounded()

bool allBelowBound(const std::vector<double>& values) {
    bool below = true;
    for (const double& x : values) {
        below &= x87_bits::isBelow<kBoundLog2>(x);
    }
    return below;
}
} // namespace

void Jacobian::reset(int n) {
    n_ = n;
    sparse_ = n >= kSparseFrom;
    if (sparse_) {
        entries_.clear();
        formed_.clear();
    } else {
        formed_.assign(static_cast<std::size_t>(n) * n, 0);
    }
    usable_ = false;
    bounded_ = false;
}

bool Jacobian::invert() {
    // Cleared first, so every failing return below leaves the Jacobian unusable.
    usable_ = false;
    bounded_ = false;
    age_ = 0;
    if (sparse_) {
        if (!sparseLu_.factor(n_, entries_, sparseWeights_)) {
            return false;
        }
        weights_.assign(sparseWeights_.begin(), sparseWeights_.end());
        usable_ = true;
        return true;
    }
    // The LU tests only its pivots, and a NaN loses every comparison in the pivot search, so
    // entries are screened here.
    for (Real a : formed_) {
        if (!std::isfinite(a)) {
            return false;
        }
    }
    if (!lu_.factor(formed_, n_)) {
        return false;
    }
    matrix_.assign(formed_.begin(), formed_.end());
    inverse_.assign(formed_.size(), 0);
    // Solving for the c-th unit vector gives column c of the inverse, stored row-major.
    for (int c = 0; c < n_; ++c) {
        scratch_.assign(static_cast<std::size_t>(n_), 0);
        scratch_[c] = 1;
        lu_.solve(scratch_);
        for (int r = 0; r < n_; ++r) {
            inverse_[static_cast<std::size_t>(r) * n_ + c] = static_cast<double>(scratch_[r]);
        }
    }
    weigh();
    usable_ = true;
    return true;
}

// Must run after each change to the dense matrix or inverse, since `bounded_` covers both. With n_
// = 3, entry k = 7 counts towards row 2.
void Jacobian::weigh() {
    weights_.assign(static_cast<std::size_t>(n_), 0);
    for (std::size_t k = 0; k < matrix_.size(); ++k) {
        weights_[k / static_cast<std::size_t>(n_)] += std::fabs(matrix_[k]);
    }
    bounded_ = allBelowBound(inverse_) && allBelowBound(weights_);
}

void Jacobian::correction(const std::vector<Real>& residual, std::vector<Real>& correction) const {
    if (sparse_) {
        // A correction that is not finite is refused by the caller.
        sparseLu_.solve(residual, correction);
        return;
    }
    correction.resize(static_cast<std::size_t>(n_)); // every entry written below
    for (int r = 0; r < n_; ++r) {
        const double* row = &inverse_[static_cast<std::size_t>(r) * n_];
        Real sum = 0;
        for (int c = 0; c < n_; ++c) {
            sum += row[c] * residual[c];
        }
        correction[r] = sum;
    }
}

// J += u s^T with u = (change - J step) / |step|^2; the inverse follows by
// Sherman and Morrison: B -= (B u)(s^T B) / (1 + s^T B u).
void Jacobian::update(const std::vector<Real>& step, const std::vector<Real>& change) {
    Real norm2 = 0;
    for (Real s : step) {
        norm2 += s * s;
    }
    // A zero step gives no direction to learn from and would divide by zero below.
    if (norm2 == 0 || !usable_) {
        return;
    }
    if (sparse_) {
        ++age_; // a chord step: the factors stay
        return;
    }
    // Worked for n = 1: J = 2, B = 0.5, step 1, change 3 give u = 1, B u = 0.5 and denominator
    // 1.5; J becomes 3 and B becomes 0.5 - 0.5 / 1.5 * 0.5 = 1/3.
    u_.assign(static_cast<std::size_t>(n_), 0);
    for (int r = 0; r < n_; ++r) {
        const double* m = &matrix_[static_cast<std::size_t>(r) * n_];
        Real predicted = 0;
        for (int c = 0; c < n_; ++c) {
            predicted += m[c] * step[c];
        }
        u_[r] = static_cast<double>((change[r] - predicted) / norm2);
    }
    left_.assign(static_cast<std::size_t>(n_), 0);  // B u
    right_.assign(static_cast<std::size_t>(n_), 0); // s^T B
    double denominator = 1;
    for (int r = 0; r < n_; ++r) {
        const double* b = &inverse_[static_cast<std::size_t>(r) * n_];
        const double s = static_cast<double>(step[r]);
        double bu = 0;
        for (int c = 0; c < n_; ++c) {
            bu += b[c] * u_[c];
            right_[c] += s * b[c];
        }
        left_[r] = bu;
        denominator += s * bu;
    }
    // The negated comparison also catches NaN. Matrix, inverse and weights are still untouched
    // here, so they stay consistent with each other.
    if (!(std::fabs(denominator) > kSmallestDenominator) || !std::isfinite(denominator)) {
        usable_ = false; // to be formed anew
        return;
    }
    for (int r = 0; r < n_; ++r) {
        const double u = u_[r], bu = left_[r] / denominator;
        double* m = &matrix_[static_cast<std::size_t>(r) * n_];
        double* b = &inverse_[static_cast<std::size_t>(r) * n_];
        for (int c = 0; c < n_; ++c) {
            m[c] += u * static_cast<double>(step[c]);
            b[c] -= bu * right_[c];
        }
    }
    weigh();
    ++age_;
}

// A row's weight: the sum of its magnitudes, or 1 for a row of zeros.
Real Jacobian::weight(int r) const {
    // The 1 keeps `weightedNorm` from dividing by zero; such a row's residual then counts
    // unscaled.
    return weights_[r] > 0 ? weights_[r] : 1;
}

Real Jacobian::weightedNorm(const std::vector<Real>& residual) const {
    Real m = 0;
    for (int r = 0; r < n_; ++r) {
        Real x = std::fabs(residual[r]) / weight(r);
        m = x > m ? x : m;
    }
    return m;
}

bool Jacobian::weightedNormWithin(const std::vector<Real>& residual, Real bound) const {
    bool within = true;
    for (int r = 0; r < n_; ++r) {
        // A NaN residual compares false, so it can't pass as converged.
        within = within && std::fabs(residual[r]) <= bound * weight(r);
    }
    return within;
}

} // namespace zerbin
