#include "func_compo.h"

#include "host_array.h"

namespace zerbin {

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
    TCalCompo evaluate = *evaluators.at(branch);
    std::uint8_t failed =
        evaluate(op, block.Pa, block.PR, block.NumLg, block.PD, element, ai, &block.Vm,
                 iq != nullptr ? iq : &spareCurrent, &block.Vm, branch, &block.Par, &block.Par2,
                 block.Dxt.load(), block.VTa.load(), block.T.load(), flag, ano, capacity, block.A,
                 ok != nullptr ? ok : &spareStatus, block.Parms, block.iB);
    return failed != 0;
}

} // namespace zerbin
