#include "fts/Words.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/SysUtils.h"

namespace fts {

namespace {

// Letters and digits of Windows-1252; everything else separates words.
constexpr bool isWordByte(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
        case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
        case 0xAA: case 0xB5: case 0xBA:
            return true;
        default:
            return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

constexpr std::array<bool, 256> wordBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = isWordByte(static_cast<unsigned char>(c));
    return table;
}();

// One upper-casing table taken from the class library, so the index and its
// callers agree on every byte.
const std::array<char, 256>& upperTable() {
    static const std::array<char, 256> table = [] {
        std::string all(256, '\0');
        for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
        const std::string upper = AnsiUpperCase(all);
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = upper[c];
        return t;
    }();
    return table;
}

}  // namespace

std::string UpperText(std::string_view text) {
    const auto& table = upperTable();
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = table[static_cast<unsigned char>(text[i])];
    return out;
}

namespace {

// Steps through the words of a text, each cut to MaxWordLength. Upper-casing
// keeps every byte a word byte or not, so a text has the same words in any case.
class WordWalk {
public:
    explicit WordWalk(std::string_view text) : text_(text) {}

    bool next(std::string_view& word) {
        const size_t n = text_.size();
        while (at_ < n && !wordBytes[static_cast<unsigned char>(text_[at_])]) ++at_;
        const size_t start = at_;
        while (at_ < n && wordBytes[static_cast<unsigned char>(text_[at_])]) ++at_;
        if (at_ == start) return false;
        word = text_.substr(start, std::min(at_ - start, MaxWordLength));
        return true;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

std::vector<std::string_view> SplitWords(std::string_view upperText) {
    std::vector<std::string_view> words;
    words.reserve(16);  // a patient key has about as many; one allocation, not five
    WordWalk walk(upperText);
    for (std::string_view word; walk.next(word);) words.push_back(word);
    return words;
}

bool HasWords(std::string_view text) {
    std::string_view word;
    return WordWalk(text).next(word);
}

std::vector<std::string_view> DistinctWords(std::string_view upperText) {
    std::vector<std::string_view> words = SplitWords(upperText);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

namespace {

// For each upper-case byte, the bytes that upper-case to it (itself among them).
const std::array<std::string, 256>& bytesUpperCasingTo() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int c = 0; c < 256; ++c) t[static_cast<unsigned char>(upperTable()[c])] += static_cast<char>(c);
        return t;
    }();
    return table;
}

// Whether some word of key, upper-cased, begins with the upper-cased word.
// Upper-casing keeps every byte a word byte or not, so a run of key bytes
// that upper-cases to the word is word bytes, and begins a word where the
// byte before it is none; words are cut no shorter than the wanted one.
bool beginsSomeWord(std::string_view key, std::string_view upperWord, const std::array<char, 256>& upper) {
    if (key.size() < upperWord.size()) return false;
    const char* const begin = key.data();
    const char* const lastStart = begin + (key.size() - upperWord.size());
    // Only where a byte upper-cases to the word's first can the word begin:
    // memchr finds those far faster than a look at every byte.
    for (const char first : bytesUpperCasingTo()[static_cast<unsigned char>(upperWord[0])]) {
        for (const char* at = begin; at <= lastStart; ++at) {
            at = static_cast<const char*>(std::memchr(at, first, static_cast<size_t>(lastStart - at) + 1));
            if (!at) break;
            if (at > begin && wordBytes[static_cast<unsigned char>(at[-1])]) continue;
            size_t i = 1;
            while (i < upperWord.size() && upper[static_cast<unsigned char>(at[i])] == upperWord[i]) ++i;
            if (i == upperWord.size()) return true;
        }
    }
    return false;
}

}  // namespace

bool KeySatisfies(std::string_view key, std::string_view text) {
    const auto& upper = upperTable();  // looked up once: a key is verified for every match shown
    bool anyWord = false;
    WordWalk wanted(text);
    for (std::string_view word; wanted.next(word);) {
        anyWord = true;
        // Words are cut short, so each is upper-cased here, not the text in a new string.
        char upperWord[MaxWordLength];
        for (size_t i = 0; i < word.size(); ++i) upperWord[i] = upper[static_cast<unsigned char>(word[i])];
        // Keys are short, so a scan beats splitting and sorting them.
        if (!beginsSomeWord(key, std::string_view(upperWord, word.size()), upper)) return false;
    }
    return anyWord;
}

}  // namespace fts
