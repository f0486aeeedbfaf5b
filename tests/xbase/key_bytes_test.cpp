// The sixteen-byte key work against the byte-by-byte rule: every byte value
// at every place of texts shorter than a block, a block, and longer ones
// with a part block at the end.
#include <gtest/gtest.h>

#include <string>

#include "xbase/KeyBytes.h"

namespace {

// The byte-by-byte rules: "below blank" means under 0x20, so bytes 128 to 255 are never below
// blank, and only a to z change case.
bool isBelowBlank(unsigned char c) { return c < ' '; }
char upperAscii(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c); }

}  // namespace

TEST(KeyBytes, EveryByteAtEveryPlaceIsFoundAndUpperCasedAsAlone) {
    // The lengths fall around 16-byte blocks: under one block, exactly one or two, one byte past,
    // and 111, which is six blocks plus 15 bytes.
    for (size_t length : {1u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 111u}) {
        for (size_t at = 0; at < length; ++at) {
            for (int value = 0; value < 256; ++value) {
                const unsigned char c = static_cast<unsigned char>(value);
                std::string text(length, 'q');
                text[at] = static_cast<char>(c);
                ASSERT_EQ(hasByteBelowBlank(text.data(), text.size()), isBelowBlank(c))
                    << "byte " << value << " at " << at << " of " << length;
                std::string expected(length, 'Q');
                expected[at] = upperAscii(c);
                // upperAsciiFindingBelowBlank must give the same answer as hasByteBelowBlank and
                // upper-case like upperAsciiInPlace, all in one call. It works on a copy, so text
                // is still unchanged for the in-place check.
                std::string both = text;
                ASSERT_EQ(upperAsciiFindingBelowBlank(both.data(), both.size()), isBelowBlank(c))
                    << "byte " << value << " at " << at << " of " << length;
                ASSERT_EQ(both, expected) << "byte " << value << " at " << at << " of " << length;
                upperAsciiInPlace(text.data(), text.size());
                ASSERT_EQ(text, expected) << "byte " << value << " at " << at << " of " << length;
            }
        }
    }
}

TEST(KeyBytes, AnEmptyTextHasNothingBelowABlank) {
    // With length zero nothing is found and the text stays empty. data() of an empty std::string
    // still points at its terminator.
    std::string text;
    EXPECT_FALSE(hasByteBelowBlank(text.data(), 0));
    upperAsciiInPlace(text.data(), 0);
    EXPECT_FALSE(upperAsciiFindingBelowBlank(text.data(), 0));
    EXPECT_EQ(text, "");
}
