// The editor value set shared by the parameter editor, the model picker, the
// device set-up, the curve tracer and the info texts. Zero at load; lives as
// long as the plugin. Used on the host's user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

struct EditorParameter {
    long double current = 0; // what the computations use
    long double base = 0;    // the centre of the slider
};

struct EditorValueSet {
    EditorParameter d;          // oxide thickness (record field 4)
    EditorParameter L;          // channel length (5)
    EditorParameter l;          // channel width (3)
    EditorParameter Eox;        // oxide permittivity (17); Cox = Eox / d
    EditorParameter Ni;         // intrinsic concentration (22)
    EditorParameter Wi;         // semiconductor work-function term (2)
    EditorParameter Wm;         // gate work function (19)
    EditorParameter Na;         // substrate doping (1)
    EditorParameter Nox;        // oxide charge density (21)
    EditorParameter Xs;         // electron affinity (20)
    long double EpsR = 0;       // relative permittivity (6), no editor control
    std::int32_t TypeCanal = 0; // 1 = N channel, anything else P channel (0)
    long double Ut = 0;         // result: bulk potential
    long double Vt0 = 0;        // result: zero-bias threshold, before any sign change
    long double Go = 0;         // result: current factor
};

EditorValueSet& ParMos();

// Companions of the value set.
struct EditorCompanions {
    std::wstring NomCompo;     // name of the model last imported or exported
    std::int32_t NumEnreg = 0; // 1-based record selected in the picker
    bool ModeExport = false;   // the picker writes the editor's values into the record
    bool ChoixAnnule = false;  // the picker was left without confirming
};

EditorCompanions& editorCompanions();

} // namespace tarvex
