/*
 * Refuses a call that lacks its block or room, then clears the element entry at the cursor, sets
 * up the block and writes the network from that entry on. The check changes neither cursor nor
 * counter, so a refused call leaves both as they were. The channel is read again after the setup,
 * so the network follows the block as the setup left it.
 */
#include "device/expansion.h"

#include "device/device_reports.h"
#include "device/network.h"
#include "device/parameter_block.h"
#include "device/parameter_setup.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"

#include <string>

namespace tarvex::device {

namespace {

constexpr const wchar_t* kExport = L"InitParCompo";
constexpr long kLargestNumber = 65535; // cursor and counter are 16-bit

// The end position is inclusive: cursor 95 with nine elements is reported as 95 to 103.
void reportNoRoom(long cursor, int needed, std::int32_t count) {
    std::wstring what(kExport);
    what += L": positions " + std::to_wstring(cursor) + L" to " +
            std::to_wstring(cursor + needed - 1) + L" lie outside an element array of " +
            std::to_wstring(count);
    reportError(what, errors::kNoElementRoom);
}

void reportCounterFull(long counter, int needed) {
    std::wstring what(kExport);
    what += L": element counter " + std::to_wstring(counter) + L" + " + std::to_wstring(needed) +
            L" would pass 65535";
    reportError(what, errors::kCounterFull);
}

// Everything the call writes exists: the block, the entries of R from the
// cursor and the numbers from the counter.
double* checkedBlock(const ExpansionCall& c) {
    // Tested first because both are dereferenced below.
    if (c.j == nullptr || c.Rang == nullptr) {
        reportError(std::wstring(kExport) + L": no element cursor or counter", errors::kBadIndex);
        return nullptr;
    }
    const AComposant* component = c.A.at(c.i);
    if (component == nullptr) {
        reportBadCall(kExport, L"component", c.i);
        return nullptr;
    }
    double* dp = parameterBlock(*component);
    if (dp == nullptr) {
        reportNoBlock(kExport, c.i);
        return nullptr;
    }
    // Without a network only the entry at the cursor is touched.
    int needed = networkOf(dp[slot::Channel]) == Network::None ? 1 : kNetworkElements;
    long cursor = *c.j;
    // Positions count from 0: with 100 entries, nine elements fit from 91 (the last at 99) but not
    // from 92.
    if (cursor + needed > c.R.count() || cursor + needed - 1 > kLargestNumber) {
        reportNoRoom(cursor, needed, c.R.count());
        return nullptr;
    }
    // The sum is formed as an int, so 65530 + 9 gives 65539 and is refused instead of wrapping to
    // 3.
    if (*c.Rang + needed > kLargestNumber) {
        reportCounterFull(*c.Rang, needed);
        return nullptr;
    }
    return dp;
}

} // namespace

bool InitParCompo(const ExpansionCall& c) {
    double* dp = checkedBlock(c);
    if (dp == nullptr) {
        return false;
    }
    const AComposant& component = *c.A.at(c.i);
    std::uint16_t cursor = *c.j;
    RComposant* first = c.R.at(cursor);
    for (double& d : first->RDonne) {
        d = 0;
    }
    // Kept from before the increment, as the network's numbering and the final counter both start
    // from it: 20 becomes 21 here and 29 after nine elements, not 30.
    std::uint16_t counter = *c.Rang;
    *c.Rang = static_cast<std::uint16_t>(counter + 1);

    ScatterSource random = ScatterSource::fromClock();
    // On failure the cursor is unchanged, but the entry stays cleared and the counter one higher.
    if (!setUpParameterBlock(dp, component, c.UseParMos, random)) {
        return false;
    }
    Network network = networkOf(dp[slot::Channel]);
    if (network == Network::None) {
        return true; // cursor unchanged, counter one higher
    }
    NetworkPlace place{component.RComposant, component.RNumCompo, c.i, counter,
                       dp[slot::BulkTied] != 0};
    writeNetwork(network, first, place, dp);
    *c.j = static_cast<std::uint16_t>(cursor + kNetworkElements - 1);
    *c.Rang = static_cast<std::uint16_t>(counter + kNetworkElements);
    return true;
}

} // namespace tarvex::device
