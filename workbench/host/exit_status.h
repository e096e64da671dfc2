// The host's exit status, written to the file that TARVEX_STATUS_FILE names
// (if any) as its very last act. Under Wine a program whose server is
// stopped under it ends with status 0, so a caller that must tell a finished
// run from a killed one reads this file instead.
#pragma once

namespace host {

int recordExitStatus(int status);

} // namespace host
