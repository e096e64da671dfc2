// FuncCompo: one element evaluated through the evaluator of its branch, with
// the arrays of a calculation block.
//
// TAdr[branch] is called with Op = op, A = Pa, R = PR, NumLg, TBDll = PD,
// i = element, Ai, Vi = Vm = the block's branch voltages, iq, i1 = branch,
// Par, Par2, Dxt, Ta = VTa, T, Def = flag, Ano, N = capacity, TY = A (the
// incidence matrix), Ok, Parm = Parms, iB. The block's array fields hold the
// arrays' element-0 addresses; the evaluator receives the addresses of the
// fields of the block copy, as references to those arrays.
//
// An ideal voltage source (a basic element of type 8) has no current of its
// own voltage: for operations 1, 2 and 5 FuncCompo works its current out by
// Kirchhoff's law from the other branches (source_current.h) and answers
// the operation as the basic elements do, without calling its evaluator.
//
// Fails (true) without calling when the branch is outside TAdr, its entry is
// 0, or the element is outside the element array; otherwise the
// evaluator's own result.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace zerbin {

bool funcCompo(TBlockPar& block, std::uint32_t op, std::int32_t element, TIRef ai, Extended* iq,
               std::int32_t branch, std::uint32_t flag, wchar_t* ano, std::int32_t capacity,
               std::int16_t* ok);

} // namespace zerbin
