/*
 * Puts a test buffer directly in front of an inaccessible page, so that an access just past its
 * end faults at once instead of passing unnoticed.
 */
#include "support/guarded_memory.h"

#include <stdexcept>
#include <string>

namespace testing_support {

GuardedBlock::GuardedBlock(std::size_t bytes) : bytes_(bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::size_t page = info.dwPageSize;
    std::size_t dataPages = (bytes + page - 1) / page;
    if (dataPages == 0) {
        dataPages = 1;
    }
    region_ =
        VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (region_ == nullptr) {
        throw std::runtime_error("VirtualAlloc failed");
    }
    auto* base = static_cast<std::uint8_t*>(region_);
    DWORD old = 0;
    VirtualProtect(base + dataPages * page, page, PAGE_NOACCESS, &old);
    // The block ends exactly at the guard page: with 4096-byte pages, 100 bytes start at offset
    // 3996. Accesses before the start may still land in the data page.
    start_ = base + dataPages * page - bytes;
}

GuardedBlock::~GuardedBlock() {
    if (region_ != nullptr) {
        VirtualFree(region_, 0, MEM_RELEASE);
    }
}

std::wstring GuardedText::text() const {
    const wchar_t* p = data();
    int n = 0;
    // Stops at the capacity, so unterminated text does not run into the guard page.
    while (n < capacity_ && p[n] != L'\0') {
        ++n;
    }
    return std::wstring(p, static_cast<std::size_t>(n));
}

} // namespace testing_support
