#include "func_compo.h"

#include "host_array.h"
#include "source_current.h"

namespace zerbin {

namespace {

// An ideal source answers the evaluating operations as every basic element
// does (qx41's CalCompo), with the current that Kirchhoff's law gives it:
// 1 and 2 write Ai := i at the branch (Vi is the block's Vm itself) and
// iq := Vm (1) or i (2); 5 writes Ai := i, iq := i and Ok := 4.
bool answerSource(TBlockPar& block, std::uint32_t op, TIRef ai, Extended* iq, std::int32_t branch,
                  std::int16_t* ok) {
    Extended* current = HostArray<Extended>::fromRef(ai).at(branch);
    Extended* voltage = HostArray<Extended>(block.Vm).at(branch);
    long double i = 0;
    if (current == nullptr || voltage == nullptr || !sourceCurrent(block, branch, i)) {
        return false;
    }
    current->store(i);
    if (op == 5) {
        iq->store(i);
        *ok = 4;
    } else if (op == 1) {
        *iq = *voltage;
    } else {
        iq->store(i);
    }
    return true;
}

} // namespace

bool funcCompo(TBlockPar& block, std::uint32_t op, std::int32_t element, TIRef ai, Extended* iq,
               std::int32_t branch, std::uint32_t flag, wchar_t* ano, std::int32_t capacity,
               std::int16_t* ok) {
    HostArray<TCalCompo> evaluators(block.TAdr);
    if (!evaluators.contains(branch) || *evaluators.at(branch) == nullptr ||
        !HostArray<RComposant>::fromRef(block.PR).contains(element)) {
        return true;
    }
    // The out arguments must be writable whatever the caller passed.
    Extended spareCurrent = Extended::of(0);
    std::int16_t spareStatus = 0;
    const RComposant& r = *HostArray<RComposant>::fromRef(block.PR).at(element);
    if (isSourceElement(r) && (op == 1 || op == 2 || op == 5)) {
        return !answerSource(block, op, ai, iq != nullptr ? iq : &spareCurrent, branch,
                             ok != nullptr ? ok : &spareStatus);
    }
    TCalCompo evaluate = *evaluators.at(branch);
    std::uint8_t failed =
        evaluate(op, block.Pa, block.PR, block.NumLg, block.PD, element, ai, &block.Vm,
                 iq != nullptr ? iq : &spareCurrent, &block.Vm, branch, &block.Par, &block.Par2,
                 block.Dxt.load(), block.VTa.load(), block.T.load(), flag, ano, capacity, block.A,
                 ok != nullptr ? ok : &spareStatus, block.Parms, block.iB);
    return failed != 0;
}

} // namespace zerbin
