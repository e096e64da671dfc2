#include "element_links.h"

#include "device_reports.h"

#include <cmath>

namespace tarvex::device {

namespace {
// An offset beyond this cannot name an element of any host array.
constexpr double kLargestOffset = 1073741824.0;
} // namespace

bool linkedVoltage(const wchar_t* exportName, HostArray<RComposant> r, HostArray<Extended> vm,
                   std::int32_t i, int j, long double& v) {
    const RComposant* self = r.at(i);
    double offset = self != nullptr ? self->RDonne[j] : 0;
    if (self == nullptr || !(std::fabs(offset) < kLargestOffset)) {
        reportBadCall(exportName, L"linked element of", i);
        return false;
    }
    long long position = static_cast<long long>(i) + std::lrint(offset);
    const RComposant* linked = r.at(position);
    if (linked == nullptr) {
        reportBadCall(exportName, L"linked element", position);
        return false;
    }
    if (linked->Indice < 0) {
        v = 0;
        return true;
    }
    const Extended* entry = vm.at(linked->Indice);
    if (entry == nullptr) {
        reportBadCall(exportName, L"Vm", linked->Indice);
        return false;
    }
    v = entry->load();
    return true;
}

} // namespace tarvex::device
