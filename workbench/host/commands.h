// The workbench host's commands.
#pragma once

#include "session.h"

#include <string>
#include <vector>

namespace host {

using Arguments = std::vector<std::wstring>;

// Each returns the process exit code.
int listModels(Session& session, const Arguments& args);
int runNetlist(Session& session, const Arguments& args);
int placeTransistor(Session& session, const Arguments& args);
int infoText(Session& session, const Arguments& args);
int printTexts(Session& session, const Arguments& args);
int traceModel(Session& session, const Arguments& args);
int monteCarlo(Session& session, const Arguments& args);
int openEditor(Session& session, const Arguments& args);

class Circuit;
struct Netlist;
// The ngspice equivalent of a netlist: level-1 models for its transistors.
std::wstring spiceEquivalent(Session& session, const Netlist& netlist, const Circuit& circuit);

} // namespace host
