// Every error number the plugin reports ("..., error = n"), by export, each
// unique in the plugin (asserted below). A database or math-library step
// has the number of its export and operation.
#pragma once

namespace tarvex::errors {

// ImagCompo and DonneCompo: the symbol's zero checks of d, Eox and Ni.
constexpr int kImagThickness = 3;
constexpr int kImagPermittivity = 4;
constexpr int kImagDensity = 5;
constexpr int kDonneThickness = 6;
constexpr int kDonnePermittivity = 7;
constexpr int kDonneDensity = 8;

// CalOpera: the zero checks of a capacitance and of a resistance value.
constexpr int kOperaCapacitanceNi = 9;
constexpr int kOperaCapacitanceLength = 12;
constexpr int kOperaCapacitanceCox = 13;
constexpr int kOperaResistanceNi = 14;
constexpr int kOperaResistanceLength = 15;
constexpr int kOperaResistanceCox = 16;

// InfoCompo and the editor: no FloatToStrQorv in the math library.
constexpr int kInfoNoFormatter = 17;
constexpr int kEditorNoFormatter = 19;

// CalCompo: the zero checks of a capacitance element and of the
// drain-current element, and a failure of the drain-current region step.
constexpr int kCapacitanceNi = 21;
constexpr int kCapacitanceLength = 22;
constexpr int kCapacitanceCox = 23;
constexpr int kDrainCurrentCox = 27;
constexpr int kDrainCurrentNi = 28;
constexpr int kDrainCurrentLength = 29;
constexpr int kDrainCurrentVx = 30;
constexpr int kDrainCurrentFailed = 35;

// Database steps: LoadDB, then reading, then CloseDB.
constexpr int kGetCompoLoad = 50;
constexpr int kGetCompoRead = 51;
constexpr int kGetCompoClose = 52;
constexpr int kImagLoad = 53;
constexpr int kImagRead = 54;
constexpr int kImagClose = 55;
constexpr int kDonneLoad = 56;
constexpr int kDonneRead = 57;
constexpr int kDonneClose = 58;
constexpr int kChangeLoad = 59;
constexpr int kChangeRead = 60;
constexpr int kChangeClose = 61;
constexpr int kNumChgLoad = 62;
constexpr int kNumChgRead = 63;
constexpr int kNumChgClose = 64;
constexpr int kInfoLoad = 65;
constexpr int kInfoReadText = 66;
constexpr int kInfoReadNumbers = 67;
constexpr int kInfoClose = 68;
constexpr int kPointLoad = 80;
constexpr int kPointRead = 81;
constexpr int kPointClose = 82;
constexpr int kMakeLoad = 83;
constexpr int kMakeRead = 84;
constexpr int kMakeClose = 85;

// The plugin's own boundary reports.
constexpr int kException = 100;          // an exception reached an export
constexpr int kBadIndex = 101;           // an index beyond its array, or an empty array
constexpr int kBadCapacity = 102;        // a text buffer of capacity 0 or less, or none
constexpr int kNoParameterBlock = 103;   // a component whose RPtr is 0
constexpr int kNoElementRoom = 104;      // fewer than nine elements from the cursor
constexpr int kCounterFull = 105;        // the element-number counter would pass 65535
constexpr int kBadModelNumber = 106;     // a model number outside the database
constexpr int kBadDopingRatio = 107;     // Na/Ni not positive: no bulk potential
constexpr int kNegativeRoot = 108;       // a square root of a negative number in the relations
constexpr int kZeroTimeStep = 109;       // a capacitance current with a time step of 0
constexpr int kNonFinite = 110;          // a relation gave no finite number
constexpr int kNoSymbolForChannel = 111; // a channel type other than 1 or 2 has no symbol

// The tool-menu object, the editor window and the help request.
constexpr int kToolMenuRefused = 1;    // the host refused the modal window ("r1<>1")
constexpr int kHelpNoOwnEntry = 120;   // the table holds no tarvex.dll from entry 1 on
constexpr int kEditorNotCreated = 121; // the editor window could not be created

// The curve tracer: its test circuit, its measurement thread and its window.
constexpr int kExceptTA = 36;       // no room for the incidence matrix
constexpr int kNoLibraryEntry = 37; // an element whose library is not in the table
constexpr int kNoCycMat = 40;
constexpr int kNoMathLock = 41;
constexpr int kNoNewton = 42;
constexpr int kNoFuncCompo = 46;
constexpr int kSourceHandleZero = 47;
constexpr int kNoMakeCompo = 48;
constexpr int kNoInitParCompo = 49;
constexpr int kNoStrQorvToFloat = 20;
// These texts have always carried numbers that the database steps above
// carry too (the host's users know them by their texts): they are kept, and
// left out of the check that every other number is unique.
constexpr int kOwnHandleZero = 50;
constexpr int kGroundHandleZero = 51;
constexpr int kNoFloatToStrActivation = 52;
constexpr int kNoFloatToStrReadout = 53;
constexpr int kNoMathLockReadout = 30;
constexpr int kNoOwnEntry = 130;        // tarvex.dll missing from the host's library table
constexpr int kNoTracedModel = 131;     // NumEnreg names no record
constexpr int kBadCurrentScale = 132;   // Id Max not a positive finite number
constexpr int kBadVoltageScale = 133;   // Vds Max not a positive finite number
constexpr int kBadGateStep = 134;       // the gate step is no number
constexpr int kIncompleteCircuit = 135; // a trace asked for without a complete test circuit
constexpr int kThreadNotStarted = 136;  // the measurement thread could not be created
constexpr int kNoEvaluator = 137;       // a branch's library has no CalCompo
constexpr int kNoHostSettings = 138;    // the host's numeric settings lack entries 3 and 5

namespace detail {
constexpr int kAll[] = {kImagThickness,
                        kImagPermittivity,
                        kImagDensity,
                        kDonneThickness,
                        kDonnePermittivity,
                        kDonneDensity,
                        kOperaCapacitanceNi,
                        kOperaCapacitanceLength,
                        kOperaCapacitanceCox,
                        kOperaResistanceNi,
                        kOperaResistanceLength,
                        kOperaResistanceCox,
                        kInfoNoFormatter,
                        kEditorNoFormatter,
                        kCapacitanceNi,
                        kCapacitanceLength,
                        kCapacitanceCox,
                        kDrainCurrentCox,
                        kDrainCurrentNi,
                        kDrainCurrentLength,
                        kDrainCurrentVx,
                        kDrainCurrentFailed,
                        kGetCompoLoad,
                        kGetCompoRead,
                        kGetCompoClose,
                        kImagLoad,
                        kImagRead,
                        kImagClose,
                        kDonneLoad,
                        kDonneRead,
                        kDonneClose,
                        kChangeLoad,
                        kChangeRead,
                        kChangeClose,
                        kNumChgLoad,
                        kNumChgRead,
                        kNumChgClose,
                        kInfoLoad,
                        kInfoReadText,
                        kInfoReadNumbers,
                        kInfoClose,
                        kPointLoad,
                        kPointRead,
                        kPointClose,
                        kMakeLoad,
                        kMakeRead,
                        kMakeClose,
                        kException,
                        kBadIndex,
                        kBadCapacity,
                        kNoParameterBlock,
                        kNoElementRoom,
                        kCounterFull,
                        kBadModelNumber,
                        kBadDopingRatio,
                        kNegativeRoot,
                        kZeroTimeStep,
                        kNonFinite,
                        kNoSymbolForChannel,
                        kNoOwnEntry,
                        kNoTracedModel,
                        kBadCurrentScale,
                        kBadVoltageScale,
                        kBadGateStep,
                        kIncompleteCircuit,
                        kThreadNotStarted,
                        kNoEvaluator,
                        kNoHostSettings,
                        kToolMenuRefused,
                        kHelpNoOwnEntry,
                        kEditorNotCreated,
                        kExceptTA,
                        kNoLibraryEntry,
                        kNoCycMat,
                        kNoMathLock,
                        kNoNewton,
                        kNoFuncCompo,
                        kSourceHandleZero,
                        kNoMakeCompo,
                        kNoInitParCompo,
                        kNoStrQorvToFloat};
constexpr bool allDistinct() {
    for (int a : kAll) {
        int seen = 0;
        for (int b : kAll) {
            seen += a == b ? 1 : 0;
        }
        if (seen != 1) {
            return false;
        }
    }
    return true;
}
static_assert(allDistinct(), "an error number is used for two reports");
} // namespace detail

} // namespace tarvex::errors
