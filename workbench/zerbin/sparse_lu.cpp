/*
 * Sums the entries into a compressed column matrix, factors it and solves with the factors. The
 * ordering depends only on where the entries lie, so it is kept with its pattern and worked out
 * again only when the pattern differs or the last factorisation failed. solve() relies on the
 * factors left by the latest factor().
 */
#include "sparse_lu.h"

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>

#include <cmath>

namespace zerbin {

struct SparseLu::Factors {
    using Matrix = Eigen::SparseMatrix<Real, Eigen::ColMajor, int>;
    Matrix matrix;
    Eigen::SparseLU<Matrix, Eigen::COLAMDOrdering<int>> lu;
    // The pattern the ordering was worked out for: a circuit's Jacobians
    // share it from one solve to the next.
    std::vector<int> outer, inner;
    bool analysed = false;
    std::vector<Eigen::Triplet<Real, int>> triplets;
};

SparseLu::SparseLu() : factors_(std::make_unique<Factors>()) {}
SparseLu::~SparseLu() = default;

bool SparseLu::factor(int n, const std::vector<Entry>& entries, std::vector<Real>& rowSums) {
    Factors& f = *factors_;
    f.triplets.clear();
    f.triplets.reserve(entries.size());
    for (const Entry& e : entries) {
        if (!std::isfinite(e.value)) {
            return false;
        }
        f.triplets.emplace_back(e.row, e.column, e.value);
    }
    f.matrix.resize(n, n);
    f.matrix.setFromTriplets(f.triplets.begin(), f.triplets.end());
    f.matrix.makeCompressed();
    // Taken from the assembled matrix, so repeated positions add up before the magnitude: 2 and
    // -0.5 at one position count 1.5, not 2.5.
    rowSums.assign(static_cast<std::size_t>(n), 0);
    for (int c = 0; c < f.matrix.outerSize(); ++c) {
        for (Factors::Matrix::InnerIterator it(f.matrix, c); it; ++it) {
            rowSums[static_cast<std::size_t>(it.row())] += std::fabs(it.value());
        }
    }
    const int* outer = f.matrix.outerIndexPtr();
    const int* inner = f.matrix.innerIndexPtr();
    const std::size_t nonZeros = static_cast<std::size_t>(f.matrix.nonZeros());
    // The sizes come first: std::equal reads as many items from the matrix's arrays as the kept
    // ones hold.
    bool samePattern = f.analysed && f.outer.size() == static_cast<std::size_t>(n) + 1 &&
                       f.inner.size() == nonZeros &&
                       std::equal(f.outer.begin(), f.outer.end(), outer) &&
                       std::equal(f.inner.begin(), f.inner.end(), inner);
    if (!samePattern) {
        f.lu.analyzePattern(f.matrix);
        f.outer.assign(outer, outer + n + 1);
        f.inner.assign(inner, inner + nonZeros);
        f.analysed = true;
    }
    f.lu.factorize(f.matrix);
    if (f.lu.info() != Eigen::Success) {
        // Makes the next call work out the ordering anew, even for the same pattern.
        f.analysed = false;
        return false;
    }
    return true;
}

bool SparseLu::solve(const std::vector<Real>& b, std::vector<Real>& x) const {
    const int n = static_cast<int>(b.size());
    Eigen::Map<const Eigen::Matrix<Real, Eigen::Dynamic, 1>> right(b.data(), n);
    Eigen::Matrix<Real, Eigen::Dynamic, 1> solution = factors_->lu.solve(right);
    // The solution is complete before x is written, so b and x may be one vector; x is overwritten
    // even when the result is false.
    x.assign(solution.data(), solution.data() + n);
    for (Real v : x) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

} // namespace zerbin
