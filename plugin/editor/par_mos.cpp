/*
 * Holds the two shared value sets as function-local statics, built on first use.
 */
#include "editor/par_mos.h"

namespace tarvex {

EditorValueSet& ParMos() {
    static EditorValueSet values;
    return values;
}

EditorCompanions& editorCompanions() {
    static EditorCompanions companions;
    return companions;
}

} // namespace tarvex
