// A host matrix (TA): a dynamic array of row references, each row a dynamic
// array of 80-bit floats. Row and column counts are read from the arrays.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cstdint>

namespace zerbin {

class MatrixView {
  public:
    explicit MatrixView(TARef matrix) : rows_(HostArray<Extended* const>::fromRef(matrix)) {}

    std::int32_t rows() const { return rows_.count(); }
    // The row, or an empty view outside the matrix.
    HostArray<Extended> row(std::int32_t k) const {
        Extended* const* r = rows_.at(k);
        return HostArray<Extended>(r != nullptr ? *r : nullptr);
    }
    // True when there are exactly `rowCount` rows of exactly `columnCount` entries.
    bool hasShape(std::int32_t rowCount, std::int32_t columnCount) const {
        if (rows() != rowCount) {
            return false;
        }
        for (std::int32_t k = 0; k < rowCount; ++k) {
            if (row(k).count() != columnCount) {
                return false;
            }
        }
        return true;
    }

  private:
    HostArray<Extended* const> rows_;
};

} // namespace zerbin
