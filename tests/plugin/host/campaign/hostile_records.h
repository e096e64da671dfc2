// Host records as a careless host could lay them out, each array and block
// ending at a guard page: components with garbage in every byte the plugin
// does not own, parameter blocks with hostile slots, element arrays (from
// the plugin's own expansion, then disturbed), solver vectors, tables.
#pragma once

#include "hostile_values.h"
#include "support/guarded_memory.h"

#include <memory>
#include <vector>

namespace campaign {

using testing_support::GuardedBlock;
using testing_support::GuardedHostArray;

constexpr int kBlockSlots = 67;

// A parameter block of 67 doubles: a sound model, some slots hostile
// unless `sound`.
class ParameterBlock {
  public:
    explicit ParameterBlock(Rng& rng, bool sound = false);
    double* data() const { return reinterpret_cast<double*>(memory_.data()); }
    std::uint32_t address() const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(memory_.data()));
    }

  private:
    GuardedBlock memory_{kBlockSlots * sizeof(double)};
};

// Fills every byte of `c` with garbage, then gives it a kind code, a model
// number, type text, data fields and RPtr (to `block`) a host could give.
void fillComponent(Rng& rng, AComposant& c, const ParameterBlock& block, int models);

// The component array: 0 to 4 components (an empty array is a variable
// holding 0), each with its own block; 1 to 3 with sound blocks when `sound`.
class Components {
  public:
    Components(Rng& rng, int models, bool sound = false);
    PTAcRef ref() const { return array_->ref(); }
    int count() const { return array_->count(); }
    AComposant& operator[](int k) const { return (*array_)[k]; }
    const ParameterBlock& block(int k) const { return *blocks_[static_cast<std::size_t>(k)]; }

  private:
    std::unique_ptr<GuardedHostArray<AComposant>> array_;
    std::vector<std::unique_ptr<ParameterBlock>> blocks_;
};

// A TI vector of `count` hostile or ordinary 80-bit values.
std::unique_ptr<GuardedHostArray<Extended>> hostileVector(Rng& rng, int count);
// A count near `n`: n itself, fewer, none, more.
int countNear(Rng& rng, int n);

// The host's library table: the plugin and the two support libraries, or
// odd entries (full-width names, capitals, handle 0, other modules).
class HostTable {
  public:
    HostTable(Rng& rng, std::uint32_t plugin, std::uint32_t kolvar, std::uint32_t zerbin,
              std::uint32_t other);
    TabDllRef ref() const { return array_->ref(); }
    int count() const { return array_->count(); }

  private:
    std::unique_ptr<GuardedHostArray<TabLibDll>> array_;
};

// Fills `bytes` bytes at `p` with garbage.
void garbage(Rng& rng, void* p, std::size_t bytes);

} // namespace campaign
