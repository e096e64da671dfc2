// Newton: the DC (quasi-static) solve of a circuit described by a
// calculation block. What a caller must put into the block:
//
//   l              number of non-ground nodes; the unknowns are the
//                  potentials of nodes 1..l, node 0 is the ground (0 V).
//                  Ideal voltage sources (basic elements of type 8) hold
//                  their terminal 0 at RDonne[0] volts against terminal 1:
//                  the nodes they join move as one (circuit.h), their own
//                  voltages in Vm are their values, and their currents are
//                  not computed (the caller has them from Kirchhoff's law).
//                  Sources in a loop, or one whose terminals share a node,
//                  are refused.
//   j              last branch index; branches are 0..j, each used by
//                  exactly one element.
//   JNbrComposant  last element index N of the element array.
//   PR             reference to the element array (at least N + 1 entries).
//   Gest           one TGest per element (at least N + 1 entries). Element e
//                  with ZeroPot False is a branch: its index is the
//                  element's Indice (0..j), its terminal 0 lies on node
//                  Sommet[0] and terminal 1 on node Sommet[1] (each 0..l).
//                  Elements with ZeroPot True are not looked at.
//   TAdr           one evaluator (TCalCompo) per branch (at least j + 1
//                  entries, none 0).
//   Vm             branch voltages (at least j + 1 entries). On entry the
//                  start: the potentials are taken from it along a spanning
//                  tree grown from the ground (the previous point of a sweep
//                  is the natural start; all zeros is a cold start). On
//                  success it holds the solution: Vm[k] = u(Sommet[0]) -
//                  u(Sommet[1]) of branch k. On failure it is given back as
//                  it was on entry.
//   VPci           convergence tolerance in volts; 0 or less means 1e-9.
//   T, Dxt, VTa, NumLg, iB, Pa, PD, Parms, A, Par, Par2
//                  handed to the evaluators unchanged (VTa as Ta).
//
// Each branch k is evaluated by TAdr[k] with Op = 2, i = its element,
// i1 = k, Vm = the block's Vm (holding the branch voltages of the present
// iterate for ALL branches, so that an evaluator may read the voltages of
// the elements it is linked to; in a circuit of 64 nodes or more, those of
// its own component only, the elements with its AffiCompo), Par/Par2 the
// block's, Def False, an empty
// text with N = 0, and two scratch arrays of j + 1 entries as Ai and Vi
// (the caller's arrays are not written). iq is the current through the
// element from terminal 0 to terminal 1. The equations are Kirchhoff's
// current law at nodes 1..l. An evaluation must depend only on the
// voltages in Vm and the data it reads, not on how often it is called.
//
// Method: Newton's method on the node potentials.
//  - Jacobian by finite differences, from each element's own terminals:
//    perturbing node n changes the voltages of the branches incident to n,
//    so those are evaluated again, and so is every branch whose element is
//    not of the basic kind 0x2E808424; from 64 nodes on, only those whose
//    component has a branch on n (such an evaluator reads its component's
//    branch voltages there), so that the cost grows with the branches, not
//    with the nodes squared. A basic element depends on its own voltage,
//    type and data only: a resistor or leakage whose evaluator is the
//    basic-element library's own CalCompo is worked out with that
//    library's relation (basic_element_current.h, the same bits) instead of
//    being called, and any other basic branch is not evaluated again at a
//    voltage it was already evaluated at, within one call or in a later
//    call of a sweep while its element's data stay the same (only those
//    elements' and the sources' data are compared from call to call).
//  - Below 64 nodes the Jacobian is kept dense, with its inverse, between
//    iterations and between calls for the same circuit (same arrays, nodes,
//    branches, kinds, types and evaluators; the last four circuits are
//    remembered) and corrected by Broyden's update after every step. From
//    64 nodes on it is kept as sparse LU factors (Eigen's SparseLU), which
//    grow about linearly with the circuit, and reused as they are (chord
//    steps). Either is formed anew when a correction is more than half the
//    one before, when a kept Jacobian's step does not lower the residual,
//    after 64 updates, and after a failure.
//  - Start: the potentials from Vm. When Vm is exactly the solution given
//    back last time for this circuit and the elements' data moved by the
//    same steps as in the calls before (an even sweep), the start is
//    extrapolated from the last two to four solutions.
//  - Damping: no voltage of a non-basic element moves by more than a limit
//    in one iteration, 1 V at first (a MOS circuit from a zero start),
//    doubled after each step it shortened that was taken whole (up to
//    1024 V) and 1 V again after a step that had to be halved; and a step
//    is halved while it does not lower the residual (each node's current
//    over the sum of its Jacobian row, a voltage).
//
// Converged when the last Newton correction is at most the tolerance at
// every node (the tolerance is raised to what the 80-bit potentials can
// resolve at the values reached; currents, residuals and the Jacobian are
// held in 64 bits) and the residual, weighted by the Jacobian, is as small.
// Failure (Err := True, result true; lastNewtonFailure() says which): a
// contract violation of the block, a node with no path of branches to the
// ground, a loop of sources, a singular Jacobian (no unique solution), an
// evaluator returning True, values that are not finite, or no convergence
// within 100 iterations. Vm is then given back as it was at the call.
#pragma once

#include "circuit.h"
#include "host_records.h"
#include "x87_masks.h"

namespace zerbin {

// True on failure (and block.Err set to True).
bool newton(TBlockPar& block, DeferredX87Masks& masks);

// Why the calling thread's last newton() failed (Failure::None after a success).
Failure lastNewtonFailure();

} // namespace zerbin
