#include "continuation.h"

#include <cmath>
#include <cstring>

namespace zerbin {

namespace {
// Steps count as the same within this fraction (a sum of equal steps
// carries rounding).
constexpr double kSameStep = 1e-6;
} // namespace

void Continuation::readData(const TBlockPar& block) {
    const RComposant* elements = *block.PR;
    const std::size_t count = static_cast<std::size_t>(block.JNbrComposant) + 1;
    data_.resize(count * kElementDataCount);
    for (std::size_t e = 0; e < count; ++e) {
        std::memcpy(&data_[e * kElementDataCount], elements[e].RDonne, sizeof elements[e].RDonne);
    }
}

bool Continuation::sameStep() const {
    if (step_.size() != lastStep_.size()) {
        return false;
    }
    bool moved = false;
    for (std::size_t k = 0; k < step_.size(); ++k) {
        double now = step_[k], before = lastStep_[k];
        if ((now == 0) != (before == 0) ||
            std::fabs(now - before) > kSameStep * std::fabs(before)) {
            return false;
        }
        moved = moved || now != 0;
    }
    return moved;
}

void Continuation::begin(const TBlockPar& block, std::vector<long double>& u) {
    readData(block);
    continues_ = haveLast_ && lastVm_.size() <= static_cast<std::size_t>(block.j) + 1 &&
                 std::memcmp(lastVm_.data(), block.Vm, lastVm_.size() * sizeof(Extended)) == 0 &&
                 last_.size() == u.size() && lastData_.size() == data_.size();
    if (!continues_) {
        return;
    }
    u = last_; // exactly what was given back, not re-derived from Vm
    step_.resize(data_.size());
    for (std::size_t k = 0; k < data_.size(); ++k) {
        step_[k] = data_[k] - lastData_[k];
    }
    if (havePrevious_ && sameStep()) {
        for (std::size_t k = 1; k < u.size(); ++k) {
            u[k] = 2 * last_[k] - previous_[k];
        }
    }
}

void Continuation::succeeded(const TBlockPar& block, const std::vector<long double>& u) {
    havePrevious_ = continues_;
    if (continues_) {
        previous_.swap(last_);
        lastStep_.swap(step_);
    }
    last_ = u;
    lastData_.swap(data_);
    lastVm_.assign(block.Vm, block.Vm + block.j + 1);
    haveLast_ = true;
}

} // namespace zerbin
