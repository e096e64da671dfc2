#include "dense_lu.h"

#include <cmath>
#include <utility>

namespace zerbin {

namespace {
// A pivot below this fraction of its column's largest entry is cancellation
// noise: conductances of one circuit span up to ~18 decades (micro-ohm
// sources beside tera-ohm leakage) in a 64-bit mantissa.
constexpr Real kNegligiblePivot = 1e-17L;
} // namespace

bool DenseLu::factor(const std::vector<Real>& matrix, int n) {
    n_ = n;
    lu_ = matrix;
    pivot_.assign(static_cast<std::size_t>(n), 0);
    auto at = [&](int r, int c) -> Real& { return lu_[static_cast<std::size_t>(r) * n + c]; };
    for (int col = 0; col < n; ++col) {
        Real columnScale = 0;
        for (int r = 0; r < n; ++r) {
            Real a = std::fabs(matrix[static_cast<std::size_t>(r) * n + col]);
            columnScale = a > columnScale ? a : columnScale;
        }
        int best = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::fabs(at(r, col)) > std::fabs(at(best, col))) {
                best = r;
            }
        }
        Real p = at(best, col);
        if (p == 0 || !std::isfinite(p) || std::fabs(p) <= kNegligiblePivot * columnScale) {
            return false;
        }
        pivot_[col] = best;
        if (best != col) {
            for (int c = 0; c < n; ++c) {
                std::swap(at(best, c), at(col, c));
            }
        }
        for (int r = col + 1; r < n; ++r) {
            Real f = at(r, col) / p;
            at(r, col) = f;
            if (f != 0) {
                for (int c = col + 1; c < n; ++c) {
                    at(r, c) -= f * at(col, c);
                }
            }
        }
    }
    return true;
}

void DenseLu::solve(std::vector<Real>& b) const {
    const int n = n_;
    auto at = [&](int r, int c) { return lu_[static_cast<std::size_t>(r) * n + c]; };
    // Whole rows were exchanged while factoring: permute b first, then
    // forward substitution with the unit lower factor.
    for (int col = 0; col < n; ++col) {
        if (pivot_[col] != col) {
            std::swap(b[col], b[pivot_[col]]);
        }
    }
    for (int col = 0; col < n; ++col) {
        for (int r = col + 1; r < n; ++r) {
            b[r] -= at(r, col) * b[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        Real s = b[r];
        for (int c = r + 1; c < n; ++c) {
            s -= at(r, c) * b[c];
        }
        b[r] = s / at(r, r);
    }
}

} // namespace zerbin
