#include "element_links.h"

#include "device_reports.h"

namespace tarvex::device {

void reportBadLink(const wchar_t* exportName, const wchar_t* what, long long index) {
    reportBadCall(exportName, what, index);
}

} // namespace tarvex::device
