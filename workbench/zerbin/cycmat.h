// The fundamental loop (cyclomatic) matrix of a circuit graph.
//
// The incidence matrix has one row per branch (0 to b) and one column per
// node (0 to n, node 0 the ground included); the row of a branch holds -1 at
// the node of its terminal 0 and +1 at the node of its terminal 1, zeros
// elsewhere. The loop matrix has one row per branch and one column per loop
// (0 to b - n). A spanning tree is grown from the ground in branch order;
// every branch outside it (a chord) closes one loop with the tree path
// between its ends. Column q describes the loop of the q-th chord: +1 for a
// branch run through from its terminal 0 to its terminal 1, -1 against, 0 for
// a branch outside the loop. So every loop closes: at each node the loop's
// entries weighted by the incidence rows add up to zero.
//
// Fails (true) without writing when the sizes do not match the arrays
// exactly (b + 1 rows of n + 1 columns, b + 1 rows of b - n + 1 columns, with
// n = nodesMinusOne + 1 >= 1), when a row is not an incidence row, or when
// the graph does not connect every node to the ground.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace zerbin {

bool cycMat(TARef incidence, std::int32_t lastBranch, std::int32_t nodesMinusOne, TARef loops,
            std::int32_t lastLoop);

} // namespace zerbin
