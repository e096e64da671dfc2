/*
 * Looks up records by number and moves their fields between the sparse map and a caller's dense
 * array, where the array index is the field number. Reading fills gaps with zero, and writing
 * leaves untouched gaps out of the map again.
 */
#include "database.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace kolvar {

// find() checks against this count, so a record beyond the 32-bit limit is neither counted nor
// reachable.
std::int32_t Database::recordCount() const {
    constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(records.size(), kMax));
}

std::int32_t Database::fieldCount() const {
    std::int32_t count = kMinFieldCount;
    for (const ModelRecord& r : records) {
        if (!r.fields.empty()) {
            // The map is sorted, so its last key is the highest: fields 3 and 40 give a count of
            // 41.
            count = std::max(count, r.fields.rbegin()->first + 1);
        }
    }
    return count;
}

const ModelRecord* Database::find(std::int32_t record) const {
    if (record < 1 || record > recordCount()) {
        return nullptr;
    }
    return &records[static_cast<std::size_t>(record - 1)];
}

ModelRecord* Database::find(std::int32_t record) {
    return const_cast<ModelRecord*>(std::as_const(*this).find(record));
}

void readNumbers(const ModelRecord* record, double* values, std::int32_t highest) {
    if (values == nullptr || highest < 0) {
        return;
    }
    std::fill(values, values + static_cast<std::size_t>(highest) + 1, 0.0);
    if (record == nullptr) {
        return;
    }
    for (const auto& [index, value] : record->fields) {
        // Keys ascend, so nothing after this one can fit the array.
        if (index > highest) {
            break;
        }
        values[index] = value;
    }
}

bool writeNumbers(ModelRecord& record, const double* values, std::int32_t highest) {
    if (values == nullptr || highest < 0) {
        return true;
    }
    bool allKept = true;
    // A 64-bit counter, because a 32-bit one would overflow on the step past the largest possible
    // `highest`.
    for (std::int64_t index = 0; index <= highest; ++index) {
        const double value = values[index];
        // Compares bits because -0.0 == 0.0 is true: a negative zero counts as a value and is
        // stored.
        const bool plusZero = std::bit_cast<std::uint64_t>(value) == 0;
        if (index > kMaxFieldIndex) {
            allKept = allKept && plusZero;
            continue;
        }
        const auto field = static_cast<std::int32_t>(index);
        auto found = record.fields.find(field);
        // A field already present is overwritten even by zero, not erased, so fieldCount() does
        // not shrink.
        if (found != record.fields.end()) {
            found->second = value;
        } else if (!plusZero) {
            record.fields.emplace(field, value);
        }
    }
    return allKept;
}

const std::wstring* textField(const ModelRecord& record, std::int32_t field) {
    switch (field) {
    case kNameField:
        return &record.name;
    case kDescriptionField:
        return &record.description;
    default:
        return nullptr;
    }
}

void copyText(const std::wstring& text, wchar_t* buffer) {
    if (buffer == nullptr) {
        return;
    }
    std::size_t n = std::min(text.size(), kMaxTextChars);
    // If the 126th character is a high surrogate, only 125 are copied.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
        --n; // a high surrogate whose partner was cut off
    }
    // Byte copies: a caller's buffer need not be aligned for wchar_t.
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    std::memcpy(bytes, text.data(), n * sizeof(wchar_t));
    const wchar_t zero = L'\0';
    std::memcpy(bytes + n * sizeof(wchar_t), &zero, sizeof zero);
}

} // namespace kolvar
