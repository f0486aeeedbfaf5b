#include "xbase/KeyBytes.h"

#include <cstdint>
#include <cstring>

namespace {

// Sixteen bytes taken together; a comparison gives -1 in each byte where it
// holds and 0 elsewhere. Signed, so bytes of 128 and above are below 0.
using Bytes16 = signed char __attribute__((vector_size(16)));

Bytes16 load16(const char* text) {
    Bytes16 bytes;
    std::memcpy(&bytes, text, sizeof bytes);
    return bytes;
}

Bytes16 belowBlank16(const char* text) {
    const Bytes16 bytes = load16(text);
    return (bytes >= 0) & (bytes < ' ');
}

void upper16(char* text) {
    Bytes16 bytes = load16(text);
    bytes -= (bytes >= 'a') & (bytes <= 'z') & ('a' - 'A');
    std::memcpy(text, &bytes, sizeof bytes);
}

bool anySet(const Bytes16& bytes) {
    uint64_t halves[2];
    std::memcpy(halves, &bytes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

}  // namespace

// Texts of sixteen bytes and more are taken in blocks; the last block, which
// overlaps the one before, takes the rest.
bool hasByteBelowBlank(const char* text, size_t n) {
    if (n < sizeof(Bytes16)) {
        for (size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(text[i]) < ' ') return true;
        return false;
    }
    Bytes16 found{};
    for (size_t i = 0; i + sizeof(Bytes16) <= n; i += sizeof(Bytes16)) found |= belowBlank16(text + i);
    if (n % sizeof(Bytes16) != 0) found |= belowBlank16(text + n - sizeof(Bytes16));
    return anySet(found);
}

// Upper-casing twice changes nothing, so the overlap is safe.
void upperAsciiInPlace(char* text, size_t n) {
    if (n < sizeof(Bytes16)) {
        for (size_t i = 0; i < n; ++i)
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - ('a' - 'A'));
        return;
    }
    for (size_t i = 0; i + sizeof(Bytes16) <= n; i += sizeof(Bytes16)) upper16(text + i);
    if (n % sizeof(Bytes16) != 0) upper16(text + n - sizeof(Bytes16));
}
