#include "circuit.h"

#include "basic_element_current.h"
#include "calcompo_call.h"
#include "jacobian.h"

#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <map>
#include <queue>

namespace zerbin {

namespace {

// The basic-element library's own evaluator, when the library is loaded.
TCalCompo basicLibraryEvaluator() {
    HMODULE library = ::GetModuleHandleW(L"qx41.dll");
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<TCalCompo>(
        reinterpret_cast<void*>(::GetProcAddress(library, "CalCompo")));
}

bool countsFit(const TBlockPar& block) {
    const std::int32_t elements = static_cast<std::int32_t>(block.JNbrComposant) + 1;
    const std::int32_t branches = block.j + 1;
    return block.j >= -1 && block.l >= 0 && block.PR != nullptr &&
           HostArray<RComposant>::fromRef(block.PR).count() >= elements &&
           HostArray<TGest>(block.Gest).count() >= elements &&
           HostArray<TCalCompo>(block.TAdr).count() >= branches &&
           HostArray<Extended>(block.Vm).count() >= branches;
}

std::uint32_t wordOf(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The signature: the block's counts and array addresses (kHeaderWords);
// then, when the counts fit the arrays, R's address and Vm's count, four
// words for each element (elementWords) and one for each branch; otherwise
// one word more.
constexpr std::size_t kHeaderWords = 7;
constexpr std::size_t kWordsPerElement = 4;

std::size_t signatureLength(const TBlockPar& block, bool fits) {
    if (!fits) {
        return kHeaderWords + 1;
    }
    return kHeaderWords + 2 + kWordsPerElement * (std::size_t{block.JNbrComposant} + 1) +
           static_cast<std::size_t>(block.j + 1);
}

// An element's fields that the branches are read from, whether it is a
// branch or not (one path for all, which every solve of a sweep takes): its
// kind, its type (a basic branch's current is kept between solves while its
// data stay the same), its branch number, its nodes and whether it is none.
// hasSignature gathers the same four words in one SSE register.
std::array<std::uint32_t, kWordsPerElement> elementWords(const TGest& g, const RComposant& r) {
    return {r.RComposant,
            r.RNumCompo | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.Indice)) << 16),
            g.Sommet[0] | (static_cast<std::uint32_t>(g.Sommet[1]) << 16), g.ZeroPot};
}

// The words before the elements' (`fits` being countsFit(block)); false
// when the counts do not fit the arrays, and nothing follows.
template <typename Word> bool visitHead(const TBlockPar& block, bool fits, Word&& word) {
    word(static_cast<std::uint32_t>(block.j));
    word(static_cast<std::uint32_t>(block.l));
    word(block.JNbrComposant);
    word(wordOf(block.PR));
    word(wordOf(block.Gest));
    word(wordOf(block.TAdr));
    word(wordOf(block.Vm));
    if (!fits) {
        word(0xFFFFFFFFu);
        return false;
    }
    word(wordOf(*block.PR));
    word(static_cast<std::uint32_t>(HostArray<Extended>(block.Vm).count()));
    return true;
}

// The words after the elements': each branch's evaluator.
template <typename Word> void visitEvaluators(const TBlockPar& block, Word&& word) {
    for (std::int32_t k = 0; k <= block.j; ++k) {
        word(wordOf(reinterpret_cast<const void*>(block.TAdr[k])));
    }
}

// What a perturbation of each node calls for again: the basic branches on
// the node, and foreign evaluators, which may read other branches' voltages.
// In a small circuit every foreign evaluator. In a large one, where that
// would grow with the square of the circuit, a foreign evaluator is taken to
// read its own component's branches (as a transistor's elements read each
// other's): it is called again when a branch of its component lies on the
// node. Components are told apart by AffiCompo.
void listTouched(const RComposant* elements, const std::vector<std::int32_t>& foreign,
                 Topology& t) {
    const std::size_t nodes = t.incident.size();
    t.touched.assign(nodes, {});
    for (std::size_t n = 0; n < nodes; ++n) {
        for (std::int32_t k : t.incident[n]) {
            if (!t.branches[k].foreign) {
                t.touched[n].push_back(k);
            }
        }
    }
    if (static_cast<int>(nodes) < Jacobian::kSparseFrom) {
        for (std::size_t n = 0; n < nodes; ++n) {
            t.touched[n].insert(t.touched[n].end(), foreign.begin(), foreign.end());
        }
        return;
    }
    std::map<std::int32_t, std::vector<std::int32_t>> foreignOf; // component -> its branches
    for (std::int32_t k : foreign) {
        foreignOf[elements[t.branches[k].element].AffiCompo].push_back(k);
    }
    std::vector<std::int32_t> components, reached;
    for (std::size_t n = 0; n < nodes; ++n) {
        components.clear();
        for (std::int32_t k : t.incident[n]) {
            components.push_back(elements[t.branches[k].element].AffiCompo);
        }
        std::sort(components.begin(), components.end());
        components.erase(std::unique(components.begin(), components.end()), components.end());
        reached.clear();
        for (std::int32_t c : components) {
            auto it = foreignOf.find(c);
            if (it != foreignOf.end()) {
                reached.insert(reached.end(), it->second.begin(), it->second.end());
            }
        }
        std::sort(reached.begin(), reached.end()); // in branch order
        t.touched[n].insert(t.touched[n].end(), reached.begin(), reached.end());
    }
}

} // namespace

void signatureOf(const TBlockPar& block, std::vector<std::uint32_t>& s) {
    s.clear();
    auto word = [&](std::uint32_t w) { s.push_back(w); };
    if (!visitHead(block, countsFit(block), word)) {
        return;
    }
    const RComposant* elements = *block.PR;
    for (std::int32_t e = 0; e <= block.JNbrComposant; ++e) {
        for (std::uint32_t w : elementWords(block.Gest[e], elements[e])) {
            s.push_back(w);
        }
    }
    visitEvaluators(block, word);
}

namespace {

// The differences of the elements' words from the `kept` ones, elementWords
// gathered in an SSE register per element: the record's first eight bytes
// (kind, type and the two bytes after it) beside the first four nodes, then
// the branch number over those two bytes and ZeroPot over the third node,
// the fourth masked off. Word by word, the values and their differences
// left the loop no register, and the differences went through memory at
// every element. Not inlined, so that the loop has the registers to itself.
[[gnu::noinline]] __m128i elementDifferences(const RComposant* r, const TGest* g, const TGest* end,
                                             const std::uint32_t* kept) {
    const __m128i inWords = _mm_setr_epi32(-1, -1, -1, 0xFFFF);
    __m128i differences = _mm_setzero_si128();
    for (; g != end; ++g, ++r) {
        __m128i words =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g->Sommet)));
        words = _mm_insert_epi16(words, static_cast<std::uint16_t>(r->Indice), 3);
        words = _mm_insert_epi16(words, g->ZeroPot, 6);
        const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept));
        differences = _mm_or_si128(differences, _mm_xor_si128(_mm_and_si128(words, inWords), was));
        kept += kWordsPerElement;
    }
    return differences;
}

} // namespace

bool hasSignature(const TBlockPar& block, const std::vector<std::uint32_t>& signature) {
    // Of the block's length, so that the words are compared without a bound;
    // every word, its differences gathered: one branch instead of one a word.
    const bool fits = countsFit(block);
    if (signature.size() != signatureLength(block, fits)) {
        return false;
    }
    const std::uint32_t* next = signature.data();
    std::uint32_t difference = 0;
    auto word = [&](std::uint32_t w) { difference |= *next++ ^ w; };
    if (!visitHead(block, fits, word)) {
        return difference == 0;
    }
    const __m128i elements =
        elementDifferences(*block.PR, block.Gest, block.Gest + block.JNbrComposant + 1, next);
    next += kWordsPerElement * (std::size_t{block.JNbrComposant} + 1);
    visitEvaluators(block, word);
    return difference == 0 &&
           _mm_movemask_epi8(_mm_cmpeq_epi8(elements, _mm_setzero_si128())) == 0xFFFF;
}

namespace {

// The basic element type of an ideal voltage source.
constexpr std::uint16_t kSourceType = 8;

// Groups of nodes joined by sources, and the order that gives each node its
// offset; SourceLoop when a source joins two nodes already joined.
Failure groupNodes(Topology& t) {
    const std::size_t count = static_cast<std::size_t>(t.circuitNodes) + 1;
    std::vector<std::vector<std::int32_t>> around(count);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.branches.size()); ++k) {
        const Branch& b = t.branches[k];
        if (b.source) {
            if (b.fromNode == b.toNode) {
                return Failure::SourceLoop;
            }
            around[b.fromNode].push_back(k);
            around[b.toNode].push_back(k);
            t.hasSources = true;
        }
    }
    t.groupOfNode.assign(count, -1);
    std::int32_t groups = 0;
    std::vector<bool> usedSource(t.branches.size(), false);
    for (std::int32_t root = 0; root < static_cast<std::int32_t>(count); ++root) {
        if (t.groupOfNode[root] >= 0) {
            continue;
        }
        const std::int32_t group = groups++;
        t.groupOfNode[root] = group;
        std::queue<std::int32_t> pending;
        pending.push(root);
        while (!pending.empty()) {
            const std::int32_t node = pending.front();
            pending.pop();
            for (std::int32_t k : around[node]) {
                if (usedSource[k]) {
                    continue;
                }
                usedSource[k] = true;
                const Branch& b = t.branches[k];
                const std::int32_t other = b.fromNode == node ? b.toNode : b.fromNode;
                if (t.groupOfNode[other] >= 0) {
                    return Failure::SourceLoop;
                }
                t.groupOfNode[other] = group;
                t.sourceTree.push_back({k, other});
                pending.push(other);
            }
        }
    }
    t.nodes = groups - 1; // the ground's group (0) is no unknown
    std::vector<PotentialForm>& form = t.formOfNode;
    form.assign(count, PotentialForm::unknown);
    for (auto [k, node] : t.sourceTree) {
        form[node] = PotentialForm::sum; // it has an offset
    }
    for (std::size_t node = 0; node < count; ++node) {
        if (t.groupOfNode[node] == 0) {
            const bool root = form[node] == PotentialForm::unknown;
            form[node] = root ? PotentialForm::ground : PotentialForm::offset;
        }
    }
    for (Branch& b : t.branches) {
        b.from = t.groupOfNode[b.fromNode];
        b.to = t.groupOfNode[b.toNode];
        b.internal = b.from == b.to;
        b.heldBySources = b.source || (b.from == 0 && b.to == 0);
        b.fromForm = form[b.fromNode];
        b.toForm = form[b.toNode];
        if (b.fromNode <= kNodesInRegisters && b.toNode <= kNodesInRegisters) {
            b.ends = endsOf(b.fromNode, b.toNode);
        }
    }
    return Failure::None;
}

// Each branch from its element: the nodes it joins, its evaluator, its kind;
// Contract unless every branch number is given by exactly one element.
Failure readBranches(const TBlockPar& block, Topology& t) {
    const RComposant* elements = *block.PR;
    const std::int32_t nodes = block.l;
    t.branches.assign(static_cast<std::size_t>(block.j + 1), Branch{});
    std::vector<bool> used(t.branches.size(), false);
    const TCalCompo basicEvaluator = basicLibraryEvaluator();
    for (std::int32_t e = 0; e <= block.JNbrComposant; ++e) {
        const TGest& g = block.Gest[e];
        if (g.ZeroPot != 0) {
            continue;
        }
        std::int32_t k = elements[e].Indice;
        if (k < 0 || k > block.j || used[k] || g.Sommet[0] > nodes || g.Sommet[1] > nodes ||
            block.TAdr[k] == nullptr) {
            return Failure::Contract;
        }
        used[k] = true;
        const bool basic = elements[e].RComposant == kBasicElementKind;
        Branch& b = t.branches[k];
        b.element = e;
        b.from = b.fromNode = g.Sommet[0];
        b.to = b.toNode = g.Sommet[1];
        b.evaluate = block.TAdr[k];
        b.foreign = !basic;
        b.source = basic && elements[e].RNumCompo == kSourceType;
        b.internal = b.from == b.to;
        b.linear = basic && basicEvaluator != nullptr && b.evaluate == basicEvaluator &&
                   basic_elements::isLinear(elements[e].RNumCompo);
    }
    for (bool u : used) {
        if (!u) {
            return Failure::Contract;
        }
    }
    t.branchOfElement.assign(static_cast<std::size_t>(block.JNbrComposant) + 1, -1);
    for (std::int32_t k = 0; k <= block.j; ++k) {
        t.branchOfElement[static_cast<std::size_t>(t.branches[k].element)] = k;
    }
    return Failure::None;
}

// Spanning tree from the ground over the nodes themselves; Floating when it
// misses a node, which then has no path to ground.
Failure growTree(Topology& t) {
    std::vector<std::vector<std::int32_t>> around(static_cast<std::size_t>(t.circuitNodes) + 1);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.branches.size()); ++k) {
        const Branch& b = t.branches[k];
        if (b.fromNode != b.toNode) {
            around[b.fromNode].push_back(k);
            around[b.toNode].push_back(k);
        }
    }
    std::vector<bool> reached(around.size(), false);
    reached[0] = true;
    std::queue<std::int32_t> pending;
    pending.push(0);
    while (!pending.empty()) {
        std::int32_t node = pending.front();
        pending.pop();
        for (std::int32_t k : around[node]) {
            const Branch& b = t.branches[k];
            std::int32_t other = b.fromNode == node ? b.toNode : b.fromNode;
            if (!reached[other]) {
                reached[other] = true;
                t.tree.push_back({k, other});
                pending.push(other);
            }
        }
    }
    return static_cast<std::int32_t>(t.tree.size()) == t.circuitNodes ? Failure::None
                                                                      : Failure::Floating;
}

// Per group: the branches between it and another group; a source or a
// branch inside a group is in no equation. Gives the foreign branches among
// them.
std::vector<std::int32_t> listIncident(Topology& t) {
    t.incident.assign(static_cast<std::size_t>(t.nodes), {});
    std::vector<std::int32_t> foreign;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(t.branches.size()); ++k) {
        const Branch& b = t.branches[k];
        if (b.internal || b.source) {
            continue;
        }
        if (b.foreign) {
            foreign.push_back(k);
        }
        for (std::int32_t group : {b.from, b.to}) {
            if (group > 0) {
                t.incident[group - 1].push_back(k);
            }
        }
    }
    return foreign;
}

} // namespace

Failure readTopology(const TBlockPar& block, Topology& t) {
    if (!countsFit(block)) {
        return Failure::Contract;
    }
    t = Topology{};
    t.nodes = block.l;
    t.circuitNodes = block.l;
    if (const Failure f = readBranches(block, t); f != Failure::None) {
        return f;
    }
    if (const Failure f = growTree(t); f != Failure::None) {
        return f;
    }
    if (const Failure f = groupNodes(t); f != Failure::None) {
        return f;
    }
    listTouched(*block.PR, listIncident(t), t);
    t.sourceSumOf.assign(t.branches.size(), -1); // each worked out at its first current
    return Failure::None;
}

Evaluator::Evaluator(TBlockPar& block, const OwnedHostArray<Extended>& currents,
                     const OwnedHostArray<Extended>& voltages)
    : block_(block) {
    // Field by field, each one set: a zeroed record first would cost a
    // string store at every solve.
    CalCompoArguments& a = arguments_;
    a.Op = 2;
    a.A = block.Pa;
    a.R = block.PR;
    a.NumLg = block.NumLg;
    a.TBDll = block.PD;
    a.i = 0;
    a.Ai = currents.ref();
    a.Vi = voltages.ref();
    a.iq = nullptr;
    a.Vm = &block.Vm;
    a.i1 = 0;
    a.Par = &block.Par;
    a.Par2 = &block.Par2;
    a.Dxt = {block.Dxt, {}};
    a.Ta = {block.VTa, {}};
    a.T = {block.T, {}};
    a.Def = 0;
    a.Ano = text_;
    a.N = 0;
    a.TY = block.A;
    a.Ok = &ok_;
    a.Parm = block.Parms;
    a.iB = block.iB;
}

bool Evaluator::current(const Branch& b, std::int32_t k, Real& current) {
    if (b.linear) {
        return linearCurrent(block_, b, k, current);
    }
    Extended iq{}; // +0 by its bytes: no 80-bit store
    const bool failed = call(b, k, iq);
    current = iq.load();
    return !failed;
}

bool Evaluator::call(const Branch& b, std::int32_t k, Extended& iq) {
    text_[0] = L'\0';
    return callCalCompo(b.evaluate, arguments_, {b.element, &iq, k}) != 0;
}

} // namespace zerbin
