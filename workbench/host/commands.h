// The workbench host's commands.
#pragma once

#include "session.h"

#include <string>
#include <vector>

namespace host {

using Arguments = std::vector<std::wstring>;

// Each returns the process exit code.
int listModels(Session& session, const Arguments& args);

} // namespace host
