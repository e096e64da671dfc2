#include "jacobian.h"

#include <cmath>

namespace zerbin {

namespace {
// Below this the rank-one update would divide by (almost) nothing.
constexpr long double kSmallestDenominator = 1e-12L;
} // namespace

void Jacobian::reset(int n) {
    n_ = n;
    matrix_.assign(static_cast<std::size_t>(n) * n, 0);
    usable_ = false;
}

bool Jacobian::invert() {
    usable_ = false;
    age_ = 0;
    for (long double a : matrix_) {
        if (!std::isfinite(a)) {
            return false;
        }
    }
    if (!lu_.factor(matrix_, n_)) {
        return false;
    }
    inverse_.assign(matrix_.size(), 0);
    for (int c = 0; c < n_; ++c) {
        scratch_.assign(static_cast<std::size_t>(n_), 0);
        scratch_[c] = 1;
        lu_.solve(scratch_);
        for (int r = 0; r < n_; ++r) {
            inverse(r, c) = scratch_[r];
        }
    }
    weigh();
    usable_ = true;
    return true;
}

void Jacobian::weigh() {
    weights_.assign(static_cast<std::size_t>(n_), 0);
    for (int r = 0; r < n_; ++r) {
        for (int c = 0; c < n_; ++c) {
            weights_[r] += std::fabs(entry(r, c));
        }
    }
}

void Jacobian::correction(const std::vector<long double>& residual,
                          std::vector<long double>& correction) const {
    correction.assign(static_cast<std::size_t>(n_), 0);
    for (int r = 0; r < n_; ++r) {
        const long double* row = &inverse_[static_cast<std::size_t>(r) * n_];
        long double sum = 0;
        for (int c = 0; c < n_; ++c) {
            sum += row[c] * residual[c];
        }
        correction[r] = sum;
    }
}

// J += u s^T with u = (change - J step) / |step|^2; the inverse follows by
// Sherman and Morrison: B -= (B u)(s^T B) / (1 + s^T B u).
void Jacobian::update(const std::vector<long double>& step,
                      const std::vector<long double>& change) {
    long double norm2 = 0;
    for (long double s : step) {
        norm2 += s * s;
    }
    if (norm2 == 0 || !usable_) {
        return;
    }
    scratch_.assign(static_cast<std::size_t>(n_), 0); // u
    for (int r = 0; r < n_; ++r) {
        long double predicted = 0;
        for (int c = 0; c < n_; ++c) {
            predicted += entry(r, c) * step[c];
        }
        scratch_[r] = (change[r] - predicted) / norm2;
    }
    left_.assign(static_cast<std::size_t>(n_), 0);  // B u
    right_.assign(static_cast<std::size_t>(n_), 0); // s^T B
    long double denominator = 1;
    for (int r = 0; r < n_; ++r) {
        for (int c = 0; c < n_; ++c) {
            left_[r] += inverse(r, c) * scratch_[c];
            right_[c] += step[r] * inverse(r, c);
        }
    }
    for (int r = 0; r < n_; ++r) {
        denominator += step[r] * left_[r];
    }
    if (!(std::fabs(denominator) > kSmallestDenominator) || !std::isfinite(denominator)) {
        usable_ = false; // to be formed anew
        return;
    }
    for (int r = 0; r < n_; ++r) {
        const long double u = scratch_[r], bu = left_[r] / denominator;
        long double* m = &matrix_[static_cast<std::size_t>(r) * n_];
        long double* b = &inverse_[static_cast<std::size_t>(r) * n_];
        for (int c = 0; c < n_; ++c) {
            m[c] += u * step[c];
            b[c] -= bu * right_[c];
        }
    }
    weigh();
    ++age_;
}

long double Jacobian::weightedNorm(const std::vector<long double>& residual) const {
    long double m = 0;
    for (int r = 0; r < n_; ++r) {
        long double w = weights_[r] > 0 ? weights_[r] : 1;
        long double x = std::fabs(residual[r]) / w;
        m = x > m ? x : m;
    }
    return m;
}

} // namespace zerbin
