// LU factorisation with partial pivoting of a small dense matrix (64-bit).
#pragma once

#include "real.h"
#include <vector>

namespace zerbin {

class DenseLu {
  public:
    // Factors the n x n matrix (row-major). False when it is singular: a
    // pivot that is zero, not finite, or negligible against its column.
    bool factor(const std::vector<Real>& matrix, int n);
    // Solves A x = b in place after a successful factor().
    void solve(std::vector<Real>& b) const;

  private:
    int n_ = 0;
    std::vector<Real> lu_;
    std::vector<int> pivot_;
};

} // namespace zerbin
