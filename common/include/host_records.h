// Byte layout of every record the host simulator and its plugins exchange.
// 32-bit process, little-endian, text is UTF-16. Offsets are part of the
// binary interface with separately built modules: each one is asserted below.
#pragma once

#include "basic_elements.h" // the kind code of the basic elements

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(sizeof(void*) == 4, "the host interface is 32-bit");
static_assert(sizeof(wchar_t) == 2, "host text is UTF-16");
static_assert(sizeof(long double) == 12, "80-bit floats travel in 12-byte slots");

// An 80-bit extended float as it lies in a host array (10 bytes, no padding).
// Read and written with one x87 load or store: a copy of ten bytes followed by
// an 80-bit load stalls the processor longer than an evaluation's arithmetic.
struct Extended {
    std::uint8_t bytes[10];

    long double load() const {
        long double value;
        asm("fldt %1" : "=t"(value) : "m"(*this));
        return value;
    }
    void store(long double value) { asm("fstpt %0" : "=m"(*this) : "t"(value) : "st"); }
    static Extended of(long double value) {
        Extended e{};
        e.store(value);
        return e;
    }
};
static_assert(sizeof(Extended) == 10);

// A 16-bit or Boolean argument arrives in a 32-bit slot: its low bits.
inline std::uint16_t low16(std::uint32_t slot) {
    return static_cast<std::uint16_t>(slot & 0xFFFFu);
}

// The same ten bytes: +0 and -0, or two NaNs, differ; no x87 load.
inline bool sameBits(const Extended& a, const Extended& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

#pragma pack(push, 1)

// Pin of a placed component (element of AComposant::RBorne).
struct PinRecord {
    std::uint16_t x;
    std::uint16_t y;
    std::uint8_t host[7];
    std::uint8_t packageNumber;
};
static_assert(sizeof(PinRecord) == 12);
static_assert(offsetof(PinRecord, packageNumber) == 11);

constexpr int kPinCount = 61;
constexpr int kDataFieldCount = 20;
constexpr int kDataFieldWidth = 16;
constexpr int kTypeTextWidth = 11;

// One placed component of the circuit.
struct AComposant {
    std::uint32_t RComposant;
    std::uint16_t RNumCompo;
    wchar_t RTypCompo[kTypeTextWidth];
    std::int32_t RX;
    std::int32_t RY;
    std::uint16_t BX;
    std::uint16_t BY;
    std::uint16_t PageCompo;
    std::int16_t Rien3;
    std::uint16_t RangCompo;
    std::int16_t RotationA;
    std::uint8_t RInterdit[2];
    std::uint16_t RNbBorn;
    PinRecord RBorne[kPinCount];
    std::uint8_t RBornS[kPinCount][80];
    std::int16_t Rien2;
    wchar_t ADonne[kDataFieldCount][kDataFieldWidth];
    std::uint8_t gap6306[6];
    std::uint8_t ADonDll[320];
    std::int16_t RInvers;
    std::uint8_t PosText;
    std::uint8_t TempTag;
    std::uint8_t gap6636[4];
    std::uint64_t RPtrCompo;
    double TypeEnvCtrl;
    double TypeRecCtrl;
    std::uint16_t LgPtr;
    std::uint16_t RLgPtr;
    std::uint8_t gap6668[4];
    std::uint64_t RPtr;
};
static_assert(sizeof(AComposant) == 6680);
static_assert(offsetof(AComposant, RComposant) == 0);
static_assert(offsetof(AComposant, RNumCompo) == 4);
static_assert(offsetof(AComposant, RTypCompo) == 6);
static_assert(offsetof(AComposant, RX) == 28);
static_assert(offsetof(AComposant, BX) == 36);
static_assert(offsetof(AComposant, BY) == 38);
static_assert(offsetof(AComposant, RangCompo) == 44);
static_assert(offsetof(AComposant, RNbBorn) == 50);
static_assert(offsetof(AComposant, RBorne) == 52);
static_assert(offsetof(AComposant, RBornS) == 784);
static_assert(offsetof(AComposant, Rien2) == 5664);
static_assert(offsetof(AComposant, ADonne) == 5666);
static_assert(offsetof(AComposant, ADonDll) == 6312);
static_assert(offsetof(AComposant, RInvers) == 6632);
static_assert(offsetof(AComposant, RPtrCompo) == 6640);
static_assert(offsetof(AComposant, LgPtr) == 6664);
static_assert(offsetof(AComposant, RLgPtr) == 6666);
static_assert(offsetof(AComposant, RPtr) == 6672);

// Link of an element terminal to the next terminal of the same node.
struct TerminalRecord {
    std::uint8_t unused0[4];
    std::uint32_t kind;
    std::uint16_t number;
    std::uint8_t terminal;
    std::uint8_t unused11;
};
static_assert(sizeof(TerminalRecord) == 12);
static_assert(offsetof(TerminalRecord, kind) == 4);
static_assert(offsetof(TerminalRecord, number) == 8);
static_assert(offsetof(TerminalRecord, terminal) == 10);

constexpr int kElementDataCount = 10;

// One elementary calculation element of the solver.
struct RComposant {
    std::uint32_t RComposant;
    std::uint16_t RNumCompo;
    std::uint8_t gap6[2];
    std::int32_t AffiCompo;
    std::int32_t LienCompo;
    std::uint16_t RangCompo;
    std::uint16_t RNbBorn;
    TerminalRecord RBorne[2];
    std::int16_t RABorn[2];
    std::int8_t Sens;
    std::uint8_t Rien1[3];
    std::int32_t Rien2;
    std::int16_t Indice;
    std::uint8_t Rien3[14];
    double RDonne[kElementDataCount];
};
static_assert(sizeof(RComposant) == 152);
static_assert(offsetof(RComposant, RNumCompo) == 4);
static_assert(offsetof(RComposant, AffiCompo) == 8);
static_assert(offsetof(RComposant, LienCompo) == 12);
static_assert(offsetof(RComposant, RangCompo) == 16);
static_assert(offsetof(RComposant, RNbBorn) == 18);
static_assert(offsetof(RComposant, RBorne) == 20);
static_assert(offsetof(RComposant, RABorn) == 44);
static_assert(offsetof(RComposant, Sens) == 48);
static_assert(offsetof(RComposant, Rien2) == 52);
static_assert(offsetof(RComposant, Indice) == 56);
static_assert(offsetof(RComposant, RDonne) == 72);

constexpr int kLibraryNameWidth = 17;

// One library loaded by the host.
struct TabLibDll {
    wchar_t Name[kLibraryNameWidth];
    std::uint8_t gap34[2];
    std::uint32_t Handle;
    std::uint32_t Composant;
    std::uint16_t Operat;
    std::uint16_t RangCp;
    std::uint8_t Divers;
    std::uint8_t Activate;
    std::uint16_t NbrMaxCompo;
    std::uint16_t NbrCompo;
    std::uint8_t gap54[2];
};
static_assert(sizeof(TabLibDll) == 56);
static_assert(offsetof(TabLibDll, Handle) == 36);
static_assert(offsetof(TabLibDll, Composant) == 40);
static_assert(offsetof(TabLibDll, Operat) == 44);
static_assert(offsetof(TabLibDll, NbrMaxCompo) == 50);
static_assert(offsetof(TabLibDll, NbrCompo) == 52);

// Node bookkeeping of one element in the calculation block.
struct TGest {
    std::int32_t Circuit;
    std::uint16_t Sommet[kPinCount];
    std::uint8_t ZeroPot;
    std::uint8_t gap127;
};
static_assert(sizeof(TGest) == 128);
static_assert(offsetof(TGest, Sommet) == 4);
static_assert(offsetof(TGest, ZeroPot) == 126);

struct TBlockPar;

// Element-evaluation entry point (the type of CalCompo and of TAdr entries).
// Arrays passed by reference arrive as the address of the caller's variable.
using TCalCompo = std::uint8_t(__stdcall*)(
    std::uint32_t Op, AComposant* const* A, RComposant* const* R, std::uint32_t NumLg,
    TabLibDll* const* TBDll, std::int32_t i, Extended* const* Ai, Extended* const* Vi, Extended* iq,
    Extended* const* Vm, std::int32_t i1, Extended* const* Par, Extended* const* Par2,
    long double Dxt, long double Ta, long double T, std::uint32_t Def, wchar_t* Ano, std::int32_t N,
    Extended* const* const* TY, std::int16_t* Ok, double* const* Parm, std::int32_t iB);

// An 80-bit float argument: its ten bytes in a 12-byte stack slot.
struct ExtendedArgument {
    Extended value;
    std::uint8_t unused[2];
};
static_assert(sizeof(ExtendedArgument) == 12);

// The arguments of a TCalCompo call as the caller leaves them on the stack
// (stdcall pushes the last first, so the first lies lowest): an entry that
// takes this record by value reads them in place.
struct CalCompoArguments {
    std::uint32_t Op;
    AComposant* const* A;
    RComposant* const* R;
    std::uint32_t NumLg;
    TabLibDll* const* TBDll;
    std::int32_t i;
    Extended* const* Ai;
    Extended* const* Vi;
    Extended* iq;
    Extended* const* Vm;
    std::int32_t i1;
    Extended* const* Par;
    Extended* const* Par2;
    ExtendedArgument Dxt;
    ExtendedArgument Ta;
    ExtendedArgument T;
    std::uint32_t Def;
    wchar_t* Ano;
    std::int32_t N;
    Extended* const* const* TY;
    std::int16_t* Ok;
    double* const* Parm;
    std::int32_t iB;

    std::uint16_t operation() const { return low16(Op); }
};
static_assert(sizeof(CalCompoArguments) == 116);
static_assert(offsetof(CalCompoArguments, NumLg) == 12);
static_assert(offsetof(CalCompoArguments, i) == 20);
static_assert(offsetof(CalCompoArguments, iq) == 32);
static_assert(offsetof(CalCompoArguments, i1) == 40);
static_assert(offsetof(CalCompoArguments, Par2) == 48);
static_assert(offsetof(CalCompoArguments, Dxt) == 52);
static_assert(offsetof(CalCompoArguments, Ta) == 64);
static_assert(offsetof(CalCompoArguments, T) == 76);
static_assert(offsetof(CalCompoArguments, Def) == 88);
static_assert(offsetof(CalCompoArguments, Ano) == 92);
static_assert(offsetof(CalCompoArguments, N) == 96);
static_assert(offsetof(CalCompoArguments, Ok) == 104);
static_assert(offsetof(CalCompoArguments, iB) == 112);

// The calculation block handed to the solver. Array fields hold the address
// of element 0 (dynamic arrays) or of the caller's array variable (P... types).
struct TBlockPar {
    std::int32_t Ni;
    std::int32_t j;
    std::int32_t l;
    std::uint16_t JNbrComposant;
    std::uint8_t gap14[2];
    std::int32_t iB;
    std::uint8_t gap20[4];
    Extended T;
    std::uint8_t auto_;
    std::uint8_t Preci;
    std::uint8_t Err;
    std::uint8_t gap37[3];
    Extended VPci;
    std::uint8_t gap50[6];
    Extended Dxt;
    std::uint8_t gap66[6];
    Extended VTa;
    std::uint16_t NumLg;
    AComposant* const* Pa;
    RComposant* const* PR;
    Extended* const* const* A;
    Extended* const* const* C;
    Extended* Par;
    Extended* Par2;
    Extended* Vm;
    Extended* Vj;
    Extended* Am;
    Extended* Aj;
    TabLibDll* const* PD;
    double* const* Parms;
    TCalCompo* TAdr;
    TGest* Gest;
    std::uint8_t Termine[4];
};
static_assert(sizeof(TBlockPar) == 144);
static_assert(offsetof(TBlockPar, JNbrComposant) == 12);
static_assert(offsetof(TBlockPar, iB) == 16);
static_assert(offsetof(TBlockPar, T) == 24);
static_assert(offsetof(TBlockPar, auto_) == 34);
static_assert(offsetof(TBlockPar, Preci) == 35);
static_assert(offsetof(TBlockPar, Err) == 36);
static_assert(offsetof(TBlockPar, VPci) == 40);
static_assert(offsetof(TBlockPar, Dxt) == 56);
static_assert(offsetof(TBlockPar, VTa) == 72);
static_assert(offsetof(TBlockPar, NumLg) == 82);
static_assert(offsetof(TBlockPar, Pa) == 84);
static_assert(offsetof(TBlockPar, PR) == 88);
static_assert(offsetof(TBlockPar, A) == 92);
static_assert(offsetof(TBlockPar, C) == 96);
static_assert(offsetof(TBlockPar, Par) == 100);
static_assert(offsetof(TBlockPar, Par2) == 104);
static_assert(offsetof(TBlockPar, Vm) == 108);
static_assert(offsetof(TBlockPar, Vj) == 112);
static_assert(offsetof(TBlockPar, Am) == 116);
static_assert(offsetof(TBlockPar, Aj) == 120);
static_assert(offsetof(TBlockPar, PD) == 124);
static_assert(offsetof(TBlockPar, Parms) == 128);
static_assert(offsetof(TBlockPar, TAdr) == 132);
static_assert(offsetof(TBlockPar, Gest) == 136);
static_assert(offsetof(TBlockPar, Termine) == 140);

#pragma pack(pop)

// References to the host's array variables, as the exports receive them.
using PTAcRef = AComposant* const*;
using PTRcRef = RComposant* const*;
using TabDllRef = TabLibDll* const*;
using PTPaRef = double* const*;
using TIRef = Extended* const*;
using TARef = Extended* const* const*;
