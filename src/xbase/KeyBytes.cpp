#include "xbase/KeyBytes.h"

#include <cstdint>
#include <cstring>

namespace {

// Sixteen bytes taken together; a comparison gives all ones in each byte
// where it holds and 0 elsewhere. Unsigned, so that a range check is one
// subtraction and one comparison.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 load16(const char* text) {
    Bytes16 bytes;
    std::memcpy(&bytes, text, sizeof bytes);
    return bytes;
}

Bytes16 belowBlank16(const Bytes16& bytes) { return (Bytes16)(bytes < ' '); }

Bytes16 upper16(const Bytes16& bytes) {
    const Bytes16 lower = (Bytes16)((Bytes16)(bytes - 'a') < 'z' - 'a' + 1);
    return bytes - (lower & ('a' - 'A'));
}

void store16(char* text, const Bytes16& bytes) { std::memcpy(text, &bytes, sizeof bytes); }

bool anySet(const Bytes16& bytes) {
    uint64_t halves[2];
    std::memcpy(halves, &bytes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Runs block on each sixteen bytes of a text of sixteen bytes and more; the
// last block, which overlaps the one before, takes the rest.
template <class Char, class Block>
void eachBlock16(Char* text, size_t n, Block block) {
    for (size_t i = 0; i + sizeof(Bytes16) <= n; i += sizeof(Bytes16)) block(text + i);
    if (n % sizeof(Bytes16) != 0) block(text + n - sizeof(Bytes16));
}

}  // namespace

bool hasByteBelowBlank(const char* text, size_t n) {
    if (n < sizeof(Bytes16)) {
        for (size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(text[i]) < ' ') return true;
        return false;
    }
    Bytes16 found{};
    eachBlock16(text, n, [&](const char* block) { found |= belowBlank16(load16(block)); });
    return anySet(found);
}

// Upper-casing twice changes nothing, so the overlap is safe.
bool upperAsciiFindingBelowBlank(char* text, size_t n) {
    if (n < sizeof(Bytes16)) {
        const bool found = hasByteBelowBlank(text, n);
        upperAsciiInPlace(text, n);
        return found;
    }
    Bytes16 found{};
    eachBlock16(text, n, [&](char* block) {
        const Bytes16 bytes = load16(block);
        found |= belowBlank16(bytes);
        store16(block, upper16(bytes));
    });
    return anySet(found);
}

// Upper-casing twice changes nothing, so the overlap is safe.
void upperAsciiInPlace(char* text, size_t n) {
    if (n < sizeof(Bytes16)) {
        for (size_t i = 0; i < n; ++i)
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - ('a' - 'A'));
        return;
    }
    eachBlock16(text, n, [](char* block) { store16(block, upper16(load16(block))); });
}
