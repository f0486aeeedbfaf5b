#pragma once
// The run of decimal digits at the start of a text, the inner loop of every
// number text the engine reads or checks (N fields, numeric keys, seeks):
// eight digits at a time where the text holds eight, one at a time after.
#include <bit>
#include <cstdint>
#include <cstring>

namespace xb {

static_assert(std::endian::native == std::endian::little, "eight digits are loaded first digit lowest");

// Where the run of digits that starts at p ends (p when there is none). Each
// digit read makes *value ten times larger and is added to it; past nineteen
// digits the sum wraps.
inline const char* readDigits(const char* p, const char* end, uint64_t* value) {
    constexpr uint64_t zeros = 0x3030303030303030;  // '0' in every byte
    uint64_t sum = *value;
    while (end - p >= 8) {
        uint64_t eight;
        std::memcpy(&eight, p, 8);
        // A byte below '0' sets its top bit when '0' is taken off, one above
        // '9' when 0x46 is added (or, past 0xB9, when '0' is taken off); the
        // lowest such byte does so whatever lies above it.
        if (((eight - zeros) | (eight + 0x4646464646464646)) & 0x8080808080808080)
            break;
        eight -= zeros;
        eight = (eight * 10 + (eight >> 8)) & 0x00FF00FF00FF00FF;  // pairs of digits
        eight = (eight * 100 + (eight >> 16)) & 0x0000FFFF0000FFFF;  // fours
        eight = (eight * 10000 + (eight >> 32)) & 0xFFFFFFFF;
        sum = sum * 100000000 + eight;
        p += 8;
    }
    for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p)
        sum = sum * 10 + static_cast<uint64_t>(*p - '0');
    *value = sum;
    return p;
}

}  // namespace xb
