/*
 * Looks up a circuit's kept state by its signature in a short list ordered by last use; a new
 * circuit pushes out the one unused longest.
 */
#include "solver_state.h"

#include <algorithm>

namespace zerbin {

SolverState& StateCache::find(const std::vector<std::uint32_t>& signature) {
    auto it = std::find_if(states_.begin(), states_.end(),
                           [&](const auto& s) { return s->signature == signature; });
    if (it == states_.end()) {
        auto state = std::make_unique<SolverState>();
        state->signature = signature;
        states_.insert(states_.begin(), std::move(state));
        if (states_.size() > kKept) {
            states_.pop_back();
        }
        return *states_.front();
    }
    // With A B C kept and C found, the order becomes C A B.
    std::rotate(states_.begin(), it, it + 1);
    return *states_.front();
}

StateCache& stateCache() {
    static StateCache cache;
    return cache;
}

} // namespace zerbin
