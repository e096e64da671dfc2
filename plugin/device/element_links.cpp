/*
 * Forwards a bad link to reportBadCall, which words and numbers the report.
 */
#include "device/element_links.h"

#include "device/device_reports.h"

namespace tarvex::device {

void reportBadLink(const wchar_t* exportName, const wchar_t* what, long long index) {
    reportBadCall(exportName, what, index);
}

} // namespace tarvex::device
