#include "device/network.h"

#include "basic_elements.h"

#include "device/parameter_block.h"

namespace tarvex::device {

namespace {

enum class Owner : std::uint8_t { Basic, Own };

// A terminal link: element number n + element, terminal index. Element 0
// means the link is not written.
struct Link {
    Owner owner;
    std::uint8_t element;
    std::uint8_t terminal;
};
constexpr Link kNotWritten{Owner::Basic, 0, 0};

constexpr std::uint16_t kResistor = basic_elements::code(basic_elements::Type::resistor);
constexpr std::uint16_t kLeakage = basic_elements::code(basic_elements::Type::leakage);
constexpr int kNoSlot = -1;

struct ElementRow {
    Owner owner;
    std::uint16_t type; // basic-element type; own elements take the model
    std::int16_t pins[2];
    Link links[2];
    int valueSlot;  // slot copied into RDonne[0] of a basic element
    double data[5]; // RDonne[0..4] of an own element: kind, then link offsets
};

constexpr Owner B = Owner::Basic;
constexpr Owner O = Owner::Own;

// e | element | from -> to
constexpr ElementRow kNChannelNetwork[kNetworkElements] = {
    // 1 drain resistance, pin 0 -> D'
    {B, kResistor, {0, -1}, {{B, 1, 1}, {O, 2, 0}}, slot::Rd, {0, 0, 0, 0, 0}},
    // 2 drain current, D' -> S'
    {O, 0, {-1, -1}, {{B, 1, 1}, {B, 3, 0}}, kNoSlot, {0, 0, 4, 5, 6}},
    // 3 source resistance, S' -> pin 2
    {B, kResistor, {-1, 2}, {{O, 2, 1}, {B, 3, 0}}, slot::Rs, {0, 0, 0, 0, 0}},
    // 4 drain-source, D' -> S'
    {B, kLeakage, {-1, -1}, {{B, 1, 1}, {B, 3, 0}}, slot::DrainSource, {0, 0, 0, 0, 0}},
    // 5 gate-drain capacitance, D' -> pin 1
    {O, 0, {-1, 1}, {{B, 1, 1}, {O, 6, 0}}, kNoSlot, {1, -3, 1, 2, 3}},
    // 6 gate-source capacitance, G -> S'
    {O, 0, {-1, -1}, {{O, 5, 1}, {B, 3, 0}}, kNoSlot, {2, -4, 0, 1, 2}},
    // 7 source-bulk, S' -> pin 3
    {B, kLeakage, {-1, 3}, {{B, 3, 0}, {B, 3, 0}}, slot::SourceBulk, {0, 0, 0, 0, 0}},
    // 8 drain-bulk, D' -> B
    {B, kLeakage, {-1, -1}, {{O, 5, 0}, {B, 7, 1}}, slot::DrainBulk, {0, 0, 0, 0, 0}},
    // 9 gate-bulk capacitance, G -> B
    {O, 0, {-1, -1}, {{O, 6, 0}, {B, 7, 1}}, kNoSlot, {3, -7, -3, -2, -1}},
};

constexpr ElementRow kPChannelNetwork[kNetworkElements] = {
    // 1 source resistance, pin 0 -> S'
    {B, kResistor, {0, -1}, {{B, 1, 1}, {O, 2, 0}}, slot::Rs, {0, 0, 0, 0, 0}},
    // 2 drain current, S' -> D'
    {O, 0, {-1, -1}, {{B, 1, 1}, {B, 3, 0}}, kNoSlot, {0, 0, 3, 5, 6}},
    // 3 drain resistance, D' -> pin 2
    {B, kResistor, {-1, 2}, {{O, 2, 1}, {B, 3, 0}}, slot::Rd, {0, 0, 0, 0, 0}},
    // 4 drain-source, S' -> D'
    {B, kLeakage, {-1, -1}, {{B, 1, 1}, {B, 3, 0}}, slot::DrainSource, {0, 0, 0, 0, 0}},
    // 5 gate-source capacitance, S' -> pin 1
    {O, 0, {-1, 1}, {{B, 1, 1}, {O, 6, 0}}, kNoSlot, {2, -3, 0, 2, 3}},
    // 6 gate-drain capacitance, G -> D'
    {O, 0, {-1, -1}, {{O, 5, 1}, {B, 3, 0}}, kNoSlot, {1, -4, -1, 1, 2}},
    // 7 source-bulk, pin 3 -> S' (the pin terminal keeps its link)
    {B, kLeakage, {3, -1}, {kNotWritten, {B, 1, 1}}, slot::SourceBulk, {0, 0, 0, 0, 0}},
    // 8 drain-bulk, B -> D'
    {B, kLeakage, {-1, -1}, {{B, 7, 0}, {O, 6, 1}}, slot::DrainBulk, {0, 0, 0, 0, 0}},
    // 9 gate-bulk capacitance, B -> G
    {O, 0, {-1, -1}, {{B, 7, 0}, {O, 6, 0}}, kNoSlot, {3, -7, -4, -2, -1}},
};

// Element 7 without a bulk pin: both terminals on the inner source node.
constexpr int kSourceBulk = 6;
constexpr ElementRow bulkTiedSourceBulk(const ElementRow& row, Network network) {
    ElementRow tied = row;
    tied.pins[0] = -1;
    tied.pins[1] = -1;
    if (network == Network::PChannel) {
        tied.links[0] = {B, 1, 1};
    }
    return tied;
}

void writeElement(RComposant& r, const ElementRow& row, const NetworkPlace& place,
                  std::uint16_t number, const double* dp) {
    bool own = row.owner == Owner::Own;
    r.RComposant = own ? place.ownKind : kBasicElementKind;
    r.RNumCompo = own ? place.model : row.type;
    r.AffiCompo = place.component;
    r.LienCompo = 0;
    r.RangCompo = number;
    r.RNbBorn = 2;
    for (int t = 0; t < 2; ++t) {
        r.RABorn[t] = row.pins[t];
        const Link& link = row.links[t];
        if (link.element == 0) {
            continue;
        }
        r.RBorne[t].kind = link.owner == Owner::Own ? place.ownKind : kBasicElementKind;
        r.RBorne[t].number = static_cast<std::uint16_t>(place.number + link.element);
        r.RBorne[t].terminal = link.terminal;
    }
    for (double& d : r.RDonne) {
        d = 0;
    }
    for (int k = 0; k < 5; ++k) {
        r.RDonne[k] = row.data[k];
    }
    if (row.valueSlot != kNoSlot) {
        r.RDonne[0] = dp[row.valueSlot];
    }
}

} // namespace

Network networkOf(double channel) {
    if (channel == kNChannel) {
        return Network::NChannel;
    }
    if (channel == kPChannel) {
        return Network::PChannel;
    }
    return Network::None;
}

void writeNetwork(Network network, RComposant* r, const NetworkPlace& place, const double* dp) {
    if (network == Network::None) {
        return;
    }
    const ElementRow* rows = network == Network::NChannel ? kNChannelNetwork : kPChannelNetwork;
    for (int e = 0; e < kNetworkElements; ++e) {
        ElementRow row = rows[e];
        if (e == kSourceBulk && place.bulkTied) {
            row = bulkTiedSourceBulk(row, network);
        }
        writeElement(r[e], row, place, static_cast<std::uint16_t>(place.number + e + 1), dp);
    }
}

} // namespace tarvex::device
