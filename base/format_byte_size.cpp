/*
 * Turns a byte count into short text by dividing by 1024 until it fits a unit, then prints it into
 * a buffer taken from GetWorkStringBufferA. The signed and unsigned entry points both end in
 * FormatByteSize, which takes sign and magnitude apart.
 */
#include <cstdio>

#include "base/work_buffer.h"

namespace {

constexpr const char* kByteUnits[] = {"byte", "KB", "MB", "GB", "TB", "PB", "EB"};
constexpr std::size_t kUnitCount = sizeof(kByteUnits) / sizeof(kByteUnits[0]);
constexpr std::size_t kByteSizeTextBytes = 256;

}  // namespace

const char* FormatByteSize(bool negative, std::uint64_t value) {
    const WorkByteBuffer out = GetWorkStringBufferA(kByteSizeTextBytes);
    std::size_t unit = 0;
    unsigned long long remainder = 0;
    while (value >= 1024 && unit + 1 < kUnitCount) {
        // Keeps only the last division's remainder: 1572864 gives 1536 rest 0, then 1 rest 512, so
        // 512 * 25 / 256 = 50 and "1.50MB".
        remainder = value & 1023;
        value >>= 10;
        ++unit;
    }
    const char* sign = negative ? "-" : "";
    const auto whole = static_cast<unsigned long long>(value);
    // Bytes and KB print no fraction: 1536 gives "1KB".
    if (unit < 2) {
        std::snprintf(out.buffer, out.size, "%s%llu%s", sign, whole, kByteUnits[unit]);
    } else {
        // Hundredths of the last remainder (0..1023 -> 0..99), truncated.
        const unsigned long long hundredths = (remainder * 25) / 256;
        std::snprintf(out.buffer, out.size, "%s%llu.%02llu%s", sign, whole, hundredths,
                      kByteUnits[unit]);
    }
    return out.buffer;
}

const char* FormatByteSizeUnsigned(std::uint64_t value) {
    return FormatByteSize(false, value);
}

const char* FormatByteSizeSigned(std::int64_t value) {
    // The magnitude in unsigned arithmetic, so that INT64_MIN has one too.
    const auto bits = static_cast<std::uint64_t>(value);
    return value < 0 ? FormatByteSize(true, 0 - bits) : FormatByteSize(false, bits);
}
