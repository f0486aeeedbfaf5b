/*
 * Turns tag names, key texts and search texts into fixed-length byte keys that order correctly
 * under memcmp, and turns stored keys back into text. NsxKeyCodec checks the key type and length
 * once and fixes keyBytes_. encodeKey, isKeyOf and encodeSearch all build or compare that same
 * stored form, and on descending tags every byte is complemented so memcmp order reverses. Numeric
 * texts go through readNumber and then an 8-byte sortable double. NsxKeyList appends encoded
 * entries, each followed by its big-endian record number, to one flat vector, and sortedEntries
 * orders them for a one-pass build.
 */
#include "xbengine/NsxKey.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "xbengine/DigitRun.h"

namespace xb {

std::string nsxTagName(std::string_view name) {
    std::string result(name.substr(0, nsxMaxNameLength));
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return result;
}

NsxKeyCodec::NsxKeyCodec(char keyType, int keyLength, bool descending)
    : keyType_(keyType), keyBytes_(0), descending_(descending) {
    switch (keyType) {
    case 'C':
        // A character key needs at least one byte.
        if (keyLength < 1 || keyLength > nsxMaxKeyLength)
            throw NsxError("Index key length " + std::to_string(keyLength) + " is out of range");
        keyBytes_ = keyLength;
        break;
    case 'D':
    case 'N':
        // For dates and numbers the stated length is only range-checked; the stored key is 8 bytes
        // whatever it is.
        if (keyLength < 0 || keyLength > nsxMaxKeyLength)
            throw NsxError("Index key length " + std::to_string(keyLength) + " is out of range");
        keyBytes_ = 8;  // "yyyymmdd", or a double in sortable form
        break;
    default:
        throw NsxError(std::string("Unknown index key type '") + keyType + "'");
    }
}

namespace {

// Each of 1e0 to 1e22 is an exact double, and readNumber indexes at most 1e15.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// The usual key or seek text is a plain decimal ("-123.45", "  12") with at
// most 15 digits and nothing but blanks after it, read without from_chars:
// digits and power of ten are exact doubles, so their one quotient is the
// correctly rounded value from_chars gives too.
NumberText NsxKeyCodec::readNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ') ++p;
    // A table writes neither tabs nor a plus sign.
    const bool asWritten = p == end || (*p != '\t' && *p != '+');
    // A tab or plus sign is still passed over, but the text then never counts as plain.
    if (!asWritten) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (p < end && *p == '+') ++p;
    }
    const char* const numberAt = p;
    const bool negative = p < end && *p == '-';
    p += negative;
    // Digits past nineteen wrap the sum, but more than fifteen are refused anyway.
    uint64_t digits = 0;
    const char* const wholeAt = p;
    p = readDigits(p, end, &digits);
    const size_t whole = size_t(p - wholeAt);
    const bool point = p < end && *p == '.';
    size_t scale = 0;
    if (point) {
        const char* const fractionAt = ++p;
        p = readDigits(p, end, &digits);
        scale = size_t(p - fractionAt);
    }
    const char* const numberEnd = p;
    while (p < end && *p == ' ') ++p;
    NumberText number;
    // from_chars takes over when there are no digits, more than 15 digits, or anything but blanks
    // after the number. For "12abc" it reads 12 and stops at 'a'. For "-" it fails and leaves 0,
    // and NaN is refused the same way.
    if (whole + scale == 0 || whole + scale > 15 || p != end) {
        double value = 0;
        const auto [stop, ec] = std::from_chars(numberAt, end, value);
        (void)stop;
        if (ec == std::errc() && !std::isnan(value)) number.value = value;
        return number;
    }
    // For "-123.45", digits is 12345 and scale is 2, so the value is 12345 / 1e2 = 123.45,
    // negated.
    const double magnitude = scale == 0 ? double(digits) : double(digits) / exactPowersOfTen[scale];
    number.value = negative ? -magnitude : magnitude;
    // "12." (a point with no digits after it) and ".5" (no whole digits) still get a value but no
    // plain text.
    if (asWritten && whole > 0 && (!point || scale > 0)) {
        number.plain = std::string_view(numberAt, size_t(numberEnd - numberAt));
        number.decimals = int(scale);
    }
    return number;
}

namespace {

static_assert(std::endian::native == std::endian::little, "numbers are stored as swapped words");

// Byte order of the result is numeric order: positive numbers get the sign
// bit set, negative ones are inverted whole.
void encodeNumber(double value, uint8_t* out) {
    // Minus zero equals zero, so both zeros and NaN all encode as +0.
    if (value == 0 || std::isnan(value)) value = 0;  // one zero, no NaN
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // For example, 1.0 (0x3FF0...) becomes 0xBFF0..., while -1.0 (0xBFF0...) is inverted to
    // 0x400F..., so -1 sorts below 1.
    bits = (bits >> 63) ? ~bits : (bits | (uint64_t(1) << 63));
    bits = __builtin_bswap64(bits);  // stored most significant byte first
    std::memcpy(out, &bits, 8);
}

double decodeNumber(const uint8_t* in) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | in[i];
    // A set top bit marks a value that was positive, so only that bit is cleared; otherwise the
    // whole word is inverted back.
    bits = (bits >> 63) ? (bits & ~(uint64_t(1) << 63)) : ~bits;
    return std::bit_cast<double>(bits);
}

void complement(uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(~bytes[i]);
}

}  // namespace

inline void NsxKeyCodec::encodeNumberKey(double value, uint8_t* out) const {
    encodeNumber(value, out);
    if (descending_) complement(out, keyBytes_);
}

void NsxKeyCodec::encodeKey(std::string_view keyText, uint8_t* out) const {
    if (keyType_ == 'N') {
        encodeNumberKey(parseNumber(keyText), out);
        return;
    }
    // Character and date keys take this path: the text is cut to keyBytes_ or padded with blanks.
    size_t n = std::min(keyText.size(), size_t(keyBytes_));
    std::memcpy(out, keyText.data(), n);
    std::memset(out + n, ' ', keyBytes_ - n);
    if (descending_) complement(out, keyBytes_);
}

bool NsxKeyCodec::isKeyOf(const uint8_t* stored, std::string_view keyText) const {
    // When the stored form would be the text's first keyBytes_ bytes unchanged, those bytes are
    // compared directly.
    if (keyType_ != 'N' && !descending_ && keyText.size() >= size_t(keyBytes_))
        return std::memcmp(stored, keyText.data(), keyBytes_) == 0;
    uint8_t key[nsxMaxKeyLength];
    encodeKey(keyText, key);
    return std::memcmp(stored, key, keyBytes_) == 0;
}

size_t NsxKeyCodec::encodeSearch(std::string_view text, bool exact, uint8_t* out, NumberText* number) const {
    if (keyType_ == 'N') {
        const NumberText read = readNumber(text);
        encodeNumberKey(read.value, out);
        if (number) *number = read;
        return keyBytes_;
    }
    if (exact) {
        encodeKey(text, out);
        return keyBytes_;
    }
    // A prefix search copies no padding. Complementing just n bytes gives the prefix of the
    // complemented key.
    const size_t n = std::min(text.size(), size_t(keyBytes_));
    std::memcpy(out, text.data(), n);
    if (descending_) complement(out, n);
    return n;
}

std::string NsxKeyCodec::decodeKey(const uint8_t* stored) const {
    uint8_t plain[nsxMaxKeyLength];
    std::memcpy(plain, stored, keyBytes_);
    if (descending_) complement(plain, keyBytes_);
    if (keyType_ != 'N') return std::string(reinterpret_cast<const char*>(plain), keyBytes_);
    char text[32];
    // to_chars with no format gives the shortest text that reads back as the same double; "0" is
    // the fallback on error.
    auto [end, ec] = std::to_chars(text, text + sizeof text, decodeNumber(plain));
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

NsxKeyList::NsxKeyList(const NsxTagInfo& info)
    : info_(info), codec_(info.keyType, info.keyLength, info.descending) {
    info_.name = nsxTagName(info.name);
    // A date's stored info length is forced to 8 to match the codec.
    if (info.keyType == 'D') info_.keyLength = 8;
}

void NsxKeyList::add(std::string_view keyText, uint32_t recNo) {
    size_t at = bytes_.size();
    // The record number sits after the key, so entries with equal keys order by record number.
    bytes_.resize(at + codec_.entryBytes());
    codec_.encodeKey(keyText, bytes_.data() + at);
    nsxPutRecNo(bytes_.data() + at + codec_.keyBytes(), recNo);
}

std::vector<uint8_t> NsxKeyList::sortedEntries() const {
    const size_t size = codec_.entryBytes();
    const size_t n = count();
    // Sorting (first 8 bytes, position) pairs keeps most comparisons off the
    // entry bytes themselves.
    struct Item {
        uint64_t head;
        uint32_t index;
    };
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = bytes_.data() + i * size;
        uint64_t head = 0;
        // Entries shorter than 8 bytes are zero-padded. All entries have the same size, so the
        // padding never changes the order.
        for (size_t b = 0; b < 8; ++b) head = (head << 8) | (b < size ? e[b] : 0);
        items[i] = {head, uint32_t(i)};
    }
    const uint8_t* base = bytes_.data();
    auto tail = size > 8 ? size - 8 : 0;
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head) return a.head < b.head;
        // When heads tie and the size is 8 or less, the entries are equal, so neither sorts before
        // the other.
        return tail && std::memcmp(base + a.index * size + 8, base + b.index * size + 8, tail) < 0;
    });
    std::vector<uint8_t> sorted;
    sorted.reserve(n * size);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = base + items[i].index * size;
        // After sorting, identical entries are adjacent. Only byte-identical entries (same key and
        // same record) are dropped.
        if (!sorted.empty() && std::memcmp(sorted.data() + sorted.size() - size, e, size) == 0)
            continue;
        sorted.insert(sorted.end(), e, e + size);
    }
    return sorted;
}

}  // namespace xb
