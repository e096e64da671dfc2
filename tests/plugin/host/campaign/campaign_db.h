// The database the campaign's plugin reads through the real kolvar.dll: the
// bundled models, then models whose fields hold what the checks and the
// relations must survive (zeros where the plugin divides, NaNs,
// infinities, channel types other than 1 and 2, the longest names).
#pragma once

#include <string>

namespace campaign {

// Writes DBMos.xml into `folder` from the bundled file beside the program;
// returns the number of models, or 0 when the bundled file is missing.
int writeCampaignDatabase(const std::wstring& folder);

} // namespace campaign
