// A host matrix (TA) for tests: rows of 80-bit floats, each a dynamic array
// ending at a guard page, and the array of row references.
#pragma once

#include "host_records.h"
#include "support/guarded_memory.h"

#include <memory>
#include <vector>

namespace zerbin_tests {

class HostMatrix {
  public:
    // `rows` rows of `columns` entries, all 0.
    HostMatrix(int rows, int columns)
        : rows_(std::make_unique<testing_support::GuardedHostArray<Extended*>>(rows)) {
        for (int k = 0; k < rows; ++k) {
            storage_.push_back(
                std::make_unique<testing_support::GuardedHostArray<Extended>>(columns));
            (*rows_)[k] = columns > 0 ? storage_.back()->first() : nullptr;
            for (int c = 0; c < columns; ++c) {
                (*storage_.back())[c].store(0);
            }
        }
    }
    TARef ref() const { return rows_->ref(); }
    long double at(int row, int column) const { return (*storage_[row])[column].load(); }
    void set(int row, int column, long double v) { (*storage_[row])[column].store(v); }

  private:
    std::unique_ptr<testing_support::GuardedHostArray<Extended*>> rows_;
    std::vector<std::unique_ptr<testing_support::GuardedHostArray<Extended>>> storage_;
};

} // namespace zerbin_tests
