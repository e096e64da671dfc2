// The ngspice equivalent of a netlist. Each transistor becomes a level-1
// model whose VTO, KP, GAMMA, PHI, RD and RS reproduce the plugin's square
// law at the netlist's temperature (TNOM equal to it, so ngspice adjusts
// nothing), with junction currents and capacitances off.
#include "circuit.h"
#include "commands.h"
#include "lower_case.h"
#include "mos/device_relations.h"
#include "mos/model_slots.h"

#include <cstdio>

namespace host {

namespace {

namespace slot = tarvex::device::slot;

// Above this modulation voltage the plugin's factor 1 + (Vds - Vov)/Vx stays
// within 1e-7 of 1 for any bias of a few volts: LAMBDA is then 0.
constexpr double kNoModulationVx = 1e8;

std::wstring num(long double v) {
    wchar_t text[48];
    swprintf(text, 48, L"%.17g", static_cast<double>(v));
    return text;
}

std::wstring transistorCards(const Device& d, const PlacedDevice& p, const double* P,
                             double temperature) {
    tarvex::device::DeviceModel m = tarvex::device::modelOfSlots(P);
    using tarvex::device::Profile;
    long double tk = tarvex::device::absoluteTemperature(temperature);
    auto r = tarvex::device::biasFreeRelations(Profile::Solver, m, tk);
    bool nChannel = p.channel == 1;
    long double mu = tarvex::device::mobility(Profile::Solver, nChannel, tk);
    long double scatter = P[slot::Scatter];
    std::wstring model = d.name + L"_" + d.model;
    std::wstring bulk = d.nodes.size() == 4 ? d.nodes[3] : d.nodes[2];
    std::wstring out;
    if (r.failure != tarvex::device::RelationFailure::None) {
        out += L"* " + d.name + L": the model's relations fail (no threshold); card left out\n";
        return out;
    }
    out += L"* " + d.name + L": " + d.model + L", square law of the plugin at " + num(temperature) +
           L" C\n";
    double vx = P[slot::Vx];
    std::wstring lambda = L"0";
    if (!(vx > kNoModulationVx)) {
        lambda = num(1.0 / vx);
        out += L"* approximate: the plugin scales only the saturation current, by "
               L"1+(Vds-Vov)/Vx with Vx=" +
               num(vx) + L"; LAMBDA=1/Vx scales both regions by 1+LAMBDA*Vds\n";
    }
    out += d.name + L" " + d.nodes[0] + L" " + d.nodes[1] + L" " + d.nodes[2] + L" " + bulk + L" " +
           model + L" W=" + num(P[slot::Width]) + L" L=" + num(P[slot::Length]) + L"\n";
    out += L".model " + model + (nChannel ? L" NMOS" : L" PMOS") + L" (LEVEL=1 VTO=" +
           num((nChannel ? 1 : -1) * r.Vt0 * scatter) + L" KP=" + num(mu * m.Cox) + L" GAMMA=" +
           num(r.gamma * scatter) + L" PHI=" + num(2 * r.Ut) + L" LAMBDA=" + lambda + L" RD=" +
           num(P[slot::Rd]) + L" RS=" + num(P[slot::Rs]) +
           L" IS=0 JS=0 CBD=0 CBS=0 CGSO=0 CGDO=0 CGBO=0 TNOM=" + num(temperature) + L")\n";
    // The leakage elements sit between the inner nodes in the plugin; here
    // they can only stand at the outer terminals.
    const std::pair<int, std::pair<std::wstring, std::wstring>> leaks[] = {
        {slot::DrainBulk, {d.nodes[nChannel ? 0 : 2], bulk}},
        {slot::SourceBulk, {d.nodes[nChannel ? 2 : 0], bulk}},
        {slot::DrainSource, {d.nodes[0], d.nodes[2]}}};
    int n = 0;
    for (const auto& [s, nodes] : leaks) {
        if (P[s] > 0 && nodes.first != nodes.second) {
            out += L"* approximate: leakage " + num(P[s]) + L" S at the outer terminals\n";
            out += L"R" + d.name + L"_leak" + std::to_wstring(++n) + L" " + nodes.first + L" " +
                   nodes.second + L" " + num(1.0 / P[s]) + L"\n";
        }
    }
    return out;
}

} // namespace

std::wstring spiceEquivalent(Session&, const Netlist& net, const Circuit& circuit) {
    std::wstring out = (net.title.empty() ? L"tarvex netlist" : net.title) + L"\n";
    out += L".options temp=" + num(net.temperature) + L" tnom=" + num(net.temperature) +
           L" gmin=1e-30 reltol=1e-9 abstol=1e-18 vntol=1e-12\n";
    for (const PlacedDevice& p : circuit.devices()) {
        const Device* d = p.device;
        if (d == nullptr) {
            continue;
        }
        if (d->kind == L'R') {
            out += d->name + L" " + d->nodes[0] + L" " + d->nodes[1] + L" " + num(d->value) + L"\n";
        } else if (d->kind == L'V') {
            // The host's sources are ideal, as SPICE's.
            out +=
                d->name + L" " + d->nodes[0] + L" " + d->nodes[1] + L" DC " + num(d->value) + L"\n";
        } else {
            out += transistorCards(*d, p, circuit.parameterBlock(p), net.temperature);
        }
    }
    if (net.operatingPoint) {
        out += L".op\n";
    }
    if (!net.sweeps.empty()) {
        out += L".dc";
        for (const Sweep& s : net.sweeps) {
            out += L" " + s.source + L" " + num(s.start) + L" " + num(s.stop) + L" " + num(s.step);
        }
        out += L"\n";
    }
    out += L".end";
    return out;
}

} // namespace host
