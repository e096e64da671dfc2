// LU factorisation of a large sparse matrix (64-bit), by Eigen's SparseLU
// with a column approximate-minimum-degree ordering: a circuit's node
// equations have a few entries per row, so the factors stay sparse and
// factoring and solving grow about linearly with the circuit.
#pragma once

#include "real.h"

#include <memory>
#include <vector>

namespace zerbin {

class SparseLu {
  public:
    struct Entry {
        int row, column;
        Real value;
    };

    SparseLu();
    ~SparseLu();
    SparseLu(const SparseLu&) = delete;
    SparseLu& operator=(const SparseLu&) = delete;

    // Factors the n x n matrix whose entries are given (repeated positions
    // summed); `rowSums` gets the sum of the magnitudes of each row. False
    // when the matrix is singular or holds values that are not finite.
    bool factor(int n, const std::vector<Entry>& entries, std::vector<Real>& rowSums);
    // x := A^-1 b after a successful factor(); false when x is not finite.
    bool solve(const std::vector<Real>& b, std::vector<Real>& x) const;

  private:
    struct Factors;
    std::unique_ptr<Factors> factors_;
};

} // namespace zerbin
