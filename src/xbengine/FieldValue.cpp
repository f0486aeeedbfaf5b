/*
 * Converts between a record field's fixed-width bytes and its text, choosing the layout by the
 * field's type letter and, for several letters, by its width. FieldValueText reads the bytes into
 * text, and FieldBytesFromText builds the bytes from text using ParseNumber, FormatNumber and
 * PadField. The local trim treats NUL bytes like spaces, so NUL-padded fields read as blank.
 * MemoBlock reads a memo block number, stored either as 4 binary bytes or as decimal digits.
 */
#include "xbengine/FieldValue.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xbengine/DateText.h"

namespace xb {

namespace {

// Spaces and NULs are stripped from both ends alike, so a field of only padding trims to an empty
// view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

bool isBlank(std::string_view s) { return trim(s).empty(); }

}  // namespace

// B counts as a memo reference only at width 10; at width 8 FieldValueText reads it as a binary
// double instead.
bool IsMemoField(const FieldInfo& field) {
    char t = field.type;
    return t == 'M' || t == 'G' || t == 'P' || (t == 'B' && field.width == 10);
}

// bytes must hold field.width bytes.
uint32_t MemoBlock(const FieldInfo& field, const char* bytes) {
    if (field.width == 4) {  // other programs keep the block number in binary
        uint32_t block;
        std::memcpy(&block, bytes, 4);
        return block;
    }
    // Otherwise the block is decimal text. Leading blanks are skipped, the first blank after a
    // digit ends the number, and any other non-digit or a value past 32 bits gives 0. For example,
    // "  12" gives 12, "1 2" gives 1, "12a" gives 0, and all blanks give 0.
    uint64_t block = 0;
    bool digits = false;
    for (int i = 0; i < field.width; ++i) {
        if (bytes[i] == ' ' || bytes[i] == '\0') {
            if (digits)
                break;
            continue;
        }
        if (bytes[i] < '0' || bytes[i] > '9')
            return 0;
        digits = true;
        block = block * 10 + static_cast<uint64_t>(bytes[i] - '0');
        if (block > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<uint32_t>(block);
}

bool IsTrueLetter(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// Text is cut or right-padded with spaces to width, so "abc" at width 5 gives "abc  " and "abcdef"
// at width 3 gives "abc".
std::string PadField(std::string_view text, int width) {
    std::string out(text.substr(0, static_cast<size_t>(width)));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
}

// The requested decimals are tried first, then one fewer each time, until the right-aligned text
// fits width. For 123.456 at width 6 with 3 decimals, "123.456" is 7 characters, so 2 decimals
// gives "123.46". When even 0 decimals is too long, or decimals is negative, the result is false
// and out is left untouched.
bool FormatNumber(double value, int width, int decimals, std::string* out) {
    if (!std::isfinite(value) || width < 1)
        return false;
    char text[400];
    for (int d = decimals; d >= 0; --d) {
        int n = std::snprintf(text, sizeof text, "%*.*f", width, d, value);
        if (n > 0 && n <= width) {
            *out = text;
            return true;
        }
    }
    return false;
}

bool ParseNumber(std::string_view text, double* value) {
    // The text is copied so strtod sees a terminating NUL. Text after the number is ignored, so
    // "12abc" gives 12; only blank or non-numeric text fails.
    std::string s(trim(text));
    if (s.empty())
        return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str())
        return false;
    *value = v;
    return true;
}

std::string FieldValueText(const FieldInfo& field, const char* bytes) {
    std::string_view raw(bytes, static_cast<size_t>(field.width));
    switch (field.type) {
    case 'C': {
        // Only trailing spaces go; leading spaces and any NULs stay.
        std::string_view s = raw;
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return std::string(s);
    }
    case 'N':
    case 'F':
    case 'M':
    case 'G':
    case 'P':
        // A memo reference of width 4 is a binary block number, and block 0 reads as empty text. N
        // and F are always read as trimmed text.
        if (field.width == 4 && field.type != 'N' && field.type != 'F') {
            uint32_t v;
            std::memcpy(&v, bytes, 4);
            return v ? std::to_string(v) : std::string();
        }
        return std::string(trim(raw));
    case 'D': return isBlank(raw) ? std::string() : std::string(raw);
    // T, t, Y or y read as "T"; blank or '?' read as empty; any other first byte reads as "F".
    case 'L': return IsTrueLetter(raw[0]) ? "T" : isBlank(raw) || raw[0] == '?' ? "" : "F";
    case 'I':
        if (field.width == 4) {
            int32_t v;
            std::memcpy(&v, bytes, 4);
            return std::to_string(v);
        }
        break;
    case 'B':
        // A width-8 B is a binary double printed with the field's decimals; any other width is
        // read as trimmed text.
        if (field.width == 8) {
            double v;
            std::memcpy(&v, bytes, 8);
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", field.decimals, v);
            return text;
        }
        return std::string(trim(raw));
    }
    return std::string(raw);
}

bool FieldBytesFromText(const FieldInfo& field, std::string_view text, std::string* bytes) {
    switch (field.type) {
    case 'C': *bytes = PadField(text, field.width); return true;
    case 'N':
    case 'F': {
        if (isBlank(text)) {
            *bytes = std::string(field.width, ' ');
            return true;
        }
        double v;
        // For example, "3.14159" at width 5 with 2 decimals becomes " 3.14".
        return ParseNumber(text, &v) && FormatNumber(v, field.width, field.decimals, bytes);
    }
    case 'D': {
        std::string_view t = trim(text);
        if (t.empty()) {
            *bytes = std::string(BlankDate);
            return true;
        }
        // Only an 8-character date that DateToJulian accepts is stored; any other length fails.
        if (t.size() != 8 || DateToJulian(t) == 0)
            return false;
        *bytes = std::string(t);
        return true;
    }
    case 'L': {
        std::string_view t = trim(text);
        // A leading dot is dropped, so ".T." reads by its T. Empty text stores a single space.
        if (!t.empty() && t.front() == '.')
            t.remove_prefix(1);
        *bytes = t.empty() ? " " : IsTrueLetter(t[0]) ? "T" : "F";
        return true;
    }
    case 'I':
        if (field.width == 4) {
            double v;
            // The range is checked before rounding, and llround rounds halves away from zero, so
            // "2.5" stores 3.
            if (!ParseNumber(text, &v) || v < INT32_MIN || v > INT32_MAX)
                return false;
            int32_t i = static_cast<int32_t>(std::llround(v));
            bytes->assign(reinterpret_cast<const char*>(&i), 4);
            return true;
        }
        return false;
    case 'B':
        if (field.width == 8) {
            // Blank text stores 0.0.
            double v = 0;
            if (!isBlank(text) && !ParseNumber(text, &v))
                return false;
            bytes->assign(reinterpret_cast<const char*>(&v), 8);
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace xb
