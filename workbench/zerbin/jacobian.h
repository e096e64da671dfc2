// The Jacobian of the node equations as the solver keeps it. A small one
// (the curve tracer's few nodes) is held dense: the matrix itself (for the
// residual weights) and its explicit inverse, so that a Newton correction is
// one product and Broyden's rank-one update of both costs O(n^2) instead of
// a new factorisation. A large one is held as sparse LU factors, which an
// update would fill in: it is kept as formed (a chord step) until it is
// formed anew. Held in 64 bits, as all of the solver's own arithmetic (real.h).
#pragma once

#include "dense_lu.h"
#include "sparse_lu.h"

#include <vector>

namespace zerbin {

class Jacobian {
  public:
    // From this many nodes on, sparse factors are faster than a dense inverse.
    static constexpr int kSparseFrom = 64;

    // An n x n matrix of zeros to fill with add().
    void reset(int n);
    void add(int row, int column, Real value) {
        if (sparse_) {
            entries_.push_back({row, column, value});
        } else {
            formed_[static_cast<std::size_t>(row) * n_ + column] += value;
        }
    }
    // Factors what add() filled in; false when it is singular.
    bool invert();
    bool usable() const { return usable_; }
    void discard() { usable_ = false; }
    // Broyden updates since the last invert().
    int age() const { return age_; }
    // Whether a dense inverse and its row weights are all finite and below
    // 2^400: a correction of residuals below 2^531 then stays below 2^940,
    // and the residual test below 2^470 (x87_masks.h). Never sparse factors.
    bool bounded() const { return bounded_; }

    // correction := J^-1 residual
    void correction(const std::vector<Real>& residual, std::vector<Real>& correction) const;
    // The matrix takes the change of the residual along the step (Broyden);
    // sparse factors stay as they are.
    void update(const std::vector<Real>& step, const std::vector<Real>& change);
    // Largest |residual| of a row over the row's sum of |entries|: a voltage.
    Real weightedNorm(const std::vector<Real>& residual) const;
    // Whether weightedNorm(residual) <= bound, by multiplying instead of
    // dividing (the convergence test of every solve).
    bool weightedNormWithin(const std::vector<Real>& residual, Real bound) const;

  private:
    void weigh(); // and screen
    Real weight(int row) const;
    int n_ = 0;
    std::vector<Real> formed_, scratch_; // as formed, before inverting
    std::vector<double> matrix_, inverse_, weights_, u_, left_, right_;
    DenseLu lu_;
    bool sparse_ = false;
    std::vector<SparseLu::Entry> entries_;
    SparseLu sparseLu_;
    std::vector<Real> sparseWeights_;
    bool usable_ = false;
    bool bounded_ = false;
    int age_ = 0;
};

} // namespace zerbin
