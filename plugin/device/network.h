// The nine calculation elements of a transistor, written as tables row for
// row: the series resistances, the channel, three auxiliary elements and the
// three gate capacitances, linked through the inner drain and source nodes.
// An N-channel and a P-channel transistor are mirror images of one network.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

constexpr int kNetworkElements = 9;

// Which network a block's channel slot selects.
enum class Network { None, NChannel, PChannel };
Network networkOf(double channel);

struct NetworkPlace {
    std::uint32_t ownKind;  // the transistor's kind code
    std::uint16_t model;    // the transistor's RNumCompo
    std::int32_t component; // its index in A
    std::uint16_t number;   // the counter on entry: element e gets number + e
    bool bulkTied;          // slot 24 not 0: no bulk pin, the bulk on the inner source
};

// Writes the nine elements to r[0] to r[8] from the block's element values
// (slots 7 to 11). Fields the tables do not name are left as they were.
void writeNetwork(Network network, RComposant* r, const NetworkPlace& place, const double* dp);

} // namespace tarvex::device
