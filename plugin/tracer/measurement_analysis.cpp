// Steps 2 to 10 of the measurement: source values, node numbering,
// branches, the incidence and loop matrices, the vectors and the lock.
#include "tracer/measurement.h"

#include "export_signatures.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/library_lookup.h"
#include "host/plugin_state.h"
#include "host/strings.h"
#include "tracer/measurement_detail.h"
#include "tracer/test_circuit.h"
#include "tracer/topology.h"
#include "tracer/tracer_state.h"

#include <new>

namespace tarvex::tracer {

using namespace measurement;

namespace {

// The handle is kept in 32 bits; widening it as an unsigned integer first avoids sign extension in
// the pointer.
HMODULE moduleOf(std::uint32_t handle) {
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(handle));
}

// A matrix in the host's format: rows of 80-bit floats, all zero.
bool allocateMatrix(OwnedHostArray<Extended*>& matrix, std::vector<OwnedHostArray<Extended>>& rows,
                    std::int32_t rowCount, std::int32_t columns) {
    try {
        // The rows own the numbers and the matrix only points to them. Both must live equally
        // long, and a row must not be resized afterwards, or its pointer in the matrix goes stale.
        rows.assign(static_cast<std::size_t>(rowCount), {});
        matrix.resize(rowCount);
        for (std::int32_t k = 0; k < rowCount; ++k) {
            rows[k].resize(columns);
            matrix[k] = rows[k].data();
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// Prepares what the sweep reads. The order matters: numbering fills Gest and gives the branch and
// node counts, these size the matrices, and the loop matrix is computed from the finished
// incidence matrix. Each failing step reports before returning false.
bool TCalMesure::analyseCircuit() {
    TracerState& s = tracerState();
    lastElement_ = s.JNbrTest;
    // lastElement_ is an index, so the array needs at least one entry more than its value.
    if (s.TestRc.size() <= lastElement_ || s.TestAc.size() < kTestComponents) {
        sendDated(text::NoComputeComponent, false);
        return false;
    }
    RComposant* r = s.TestRc.data();
    r[1].RDonne[0] = 1;
    // The first curve's gate voltage: sweep() only adds to this value and does not set it again.
    r[kGateSource].RDonne[0] = static_cast<double>(inputs_.vt0);
    HostSettings settings = hostSettings(hostParm_);
    if (!settings.present) {
        reportFailure(L"HostParm without entries 3 and 5", errors::kNoHostSettings);
        return false;
    }
    NbIter = passesOf(settings.passes);
    vPci_ = settings.tolerance;
    // One record for each element from 0 to lastElement_ inclusive, sized before numberCircuit
    // fills it.
    Gest.resize(lastElement_ + 1);

    Topology t = numberCircuit(r, Gest.data(), lastElement_);
    s.NbSommet = t.nodes;
    switch (t.failure) {
    case TopologyFailure::None:
        break;
    case TopologyFailure::LinkRefused:
        send([] { return std::wstring(L"Error LienCompo"); });
        return false;
    case TopologyFailure::MissingConnection:
        sendDated(text::MissingConnection, false);
        return false;
    case TopologyFailure::Unnumbered:
        sendDated(text::SummitNotAssigned, false);
        return false;
    case TopologyFailure::NoBranch:
        sendDated(text::NoComputeComponent, false);
        return false;
    }
    lastBranch_ = t.lastBranch;
    nodes_ = t.nodes;
    const std::int32_t branches = lastBranch_ + 1;

    // Incidence matrix and the evaluator of each branch.
    bool allocated = allocateMatrix(TA, taRows, branches, nodes_ + 1);
    try {
        TAdr.resize(branches);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        reportFailure(L"Except TA", errors::kExceptTA);
        return false;
    }
    auto table = HostArray<TabLibDll>::fromRef(hostDlls_);
    // e counts elements and k branches; elements with a nonzero ZeroPot take no branch. With
    // elements 0 to 3 and element 1 left out, branches 0, 1 and 2 are elements 0, 2 and 3.
    // commitPoint repeats this walk and must skip the same elements.
    for (std::int32_t e = 0, k = 0; e <= lastElement_; ++e) {
        if (Gest[e].ZeroPot != 0) {
            continue;
        }
        const TabLibDll* owner = nullptr;
        // The first table entry with the element's component number wins.
        for (std::int32_t n = 0; n < table.count() && owner == nullptr; ++n) {
            if (table.at(n)->Composant == r[e].RComposant) {
                owner = table.at(n);
            }
        }
        if (owner == nullptr) {
            reportFailure(L"Handle=0", errors::kNoLibraryEntry);
            return false;
        }
        TAdr[k] = findOperation<TCalCompo>(moduleOf(owner->Handle), "CalCompo");
        if (TAdr[k] == nullptr) {
            reportMissing("CalCompo", errors::kNoEvaluator);
            return false;
        }
        Extended* row = TA[k];
        // The row is indexed by node: -1 at the first end, +1 at the second. A branch from node 2
        // to node 0 gives +1, 0, -1. Adding instead of assigning makes a branch with both ends on
        // one node cancel to 0.
        row[Gest[e].Sommet[0]].store(row[Gest[e].Sommet[0]].load() - 1);
        row[Gest[e].Sommet[1]].store(row[Gest[e].Sommet[1]].load() + 1);
        ++k;
    }

    // Loop matrix.
    const std::int32_t lastLoop = lastBranch_ - nodes_;
    // lastLoop is an index, so the number of loops is branches minus nodes_: 6 branches and nodes_
    // 4 give lastLoop 1, two columns. No loop at all is accepted; a negative count is refused
    // before allocation.
    if (lastLoop + 1 < 0 || !allocateMatrix(TC, tcRows, branches, lastLoop + 1)) {
        send([] { return localDate() + L" ! Error SetLength TC"; });
        return false;
    }
    auto cycMat = findOperation<CycMatFn>(state().mathLib, "CycMat");
    if (cycMat == nullptr) {
        reportMissing("CycMat", errors::kNoCycMat);
        return false;
    }
    // CycMat takes highest indices rather than counts, and a nonzero result means failure.
    Err = cycMat(TA.ref(), lastBranch_, nodes_ - 1, TC.ref(), lastLoop) != 0;
    if (Err) {
        sendDated(text::CyclomaticError, false);
        return false;
    }

    // Vectors.
    try {
        TV.resize(branches);
        TX.resize(branches);
        Ai.resize(branches);
    } catch (const std::bad_alloc&) {
        send([] { return localDate() + L" ! Error SetLength TV or Ti"; });
        return false;
    }
    try {
        // Sized by the circuit's component count, unlike the other vectors, which have one entry
        // per branch. It starts at the trace's temperature, and sweep() restores that after each
        // curve.
        TP2.resize(s.NbrCompoTest + 1);
        fill(TP2, inputs_.tempera);
    } catch (const std::bad_alloc&) {
        send([] { return localDate() + L" ! Error SetLength TP2"; });
        return false;
    }
    try {
        TP.resize(branches);
    } catch (const std::bad_alloc&) {
        send([] { return localDate() + L" ! Error SetLength TP"; });
        return false;
    }

    auto mathLock = findOperation<MathLockFn>(state().mathLib, "MathLock");
    if (mathLock == nullptr) {
        reportMissing("MathLock", errors::kNoMathLock);
        return false;
    }
    // Only fetches the mutex. The sweep acquires it around each library call, so it is not held
    // between them.
    hMutex = mathLock();
    return true;
}

} // namespace tarvex::tracer
