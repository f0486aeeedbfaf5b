// The typed stream of projects: compact integers, strings, blocks, the
// extended format, and the designer utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/SysUtils.h"
#include "reporting/project/Extended80.h"
#include "reporting/project/StreamHelper.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes values through TStreamHelper into memory and string streams, checks the exact bytes, and
// reads them back. The cases cover compact indexes of one to four bytes, length-prefixed strings,
// nested blocks behind a method byte and a length, and reads that must throw on short or malformed
// input. Further cases cover the 80-bit extended float codec and designer helpers: tolerant float
// comparison, identifier markup, tokenizing, quoted text, conversions with defaults and a pointer
// stack. The write tests rewind with SetPosition(0) and read back through the same helper object.
Bytes bytesOf(TMemoryStream& stream) {
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

TEST(StreamHelper, CompactIndexTakesOneToFourBytes) {
    struct Case {
        std::uint32_t value;
        Bytes bytes;
    };
    // Each pair sits on a length boundary: 127/128, 16383/16384 and 2097151/2097152 move from one
    // byte to two, three and four, and 536870911 (2^29 - 1) is the largest value taken. Traced:
    // 16384 is 0x004000 in three big-endian bytes, and its first byte gains the top bits 0xC0,
    // giving C0 40 00.
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x80}},
        {16383, {0xBF, 0xFF}},
        {16384, {0xC0, 0x40, 0x00}},
        {2097151, {0xDF, 0xFF, 0xFF}},
        {2097152, {0xE0, 0x20, 0x00, 0x00}},
        {536870911, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        TStreamHelper helper(&stream);
        helper.WriteIndex(c.value);
        EXPECT_EQ(bytesOf(stream), c.bytes) << c.value;
        stream.SetPosition(0);
        EXPECT_EQ(helper.ReadIndex(), c.value);
        // Eof after the read shows the reader took exactly the bytes the writer produced, no more
        // and no fewer.
        EXPECT_TRUE(helper.Eof());
    }
    TMemoryStream stream;
    TStreamHelper helper(&stream);
    // One past the four-byte limit, 2^29, has no encoding and must throw.
    EXPECT_THROW(helper.WriteIndex(536870912), EDuzuException);
}

TEST(StreamHelper, StringsAreACompactLengthAndTheirBytes) {
    TMemoryStream stream;
    TStreamHelper helper(&stream);
    // The empty string is a lone zero length, and 0xE9 is stored as one raw byte, so the length 5
    // counts bytes, not characters.
    helper.WriteString("");
    helper.WriteString("Page\xE9");
    EXPECT_EQ(bytesOf(stream), (Bytes{0, 5, 'P', 'a', 'g', 'e', 0xE9}));
    stream.SetPosition(0);
    EXPECT_EQ(helper.ReadString(), "");
    EXPECT_EQ(helper.ReadString(), "Page\xE9");
}

TEST(StreamHelper, ReadsCheckWhatIsLeftBeforeTakingIt) {
    // Each input promises more than it holds, such as 0xC0 0x01, a three-byte compact header with
    // only two bytes present. ReadString must raise EReadError for every one.
    const Bytes cases[] = {
        {},                        // nothing at all
        {0x05, 'a', 'b'},          // a string longer than the stream
        {0xFF, 0xFF, 0xFF, 0x7F},  // a huge length
        {0xC0, 0x01},              // a compact cut short
    };
    for (const Bytes& input : cases) {
        TStringStream stream(std::string(input.begin(), input.end()));
        TStreamHelper helper(&stream);
        EXPECT_THROW(helper.ReadString(), EReadError) << input.size();
    }
}

TEST(StreamHelper, BlocksNestAndStoreTheirLength) {
    for (std::uint8_t method : {kCompressStored, kCompressLzw}) {
        TMemoryStream stream;
        TStreamHelper helper(&stream);
        helper.SetCompressMethod(method);
        helper.BeginWriteBlock();
        helper.WriteString("outer");
        helper.BeginWriteBlock();
        helper.WriteString(std::string(3000, 'z'));
        helper.EndWriteBlock();
        helper.WriteIndex(77);
        helper.EndWriteBlock();
        helper.WriteByte(0xAB);

        // The nested block, header and all, lies inside the outer content. So the stored outer
        // length leaves out only the outer method byte, its four little-endian length bytes and
        // the trailing 0xAB.
        Bytes raw = bytesOf(stream);
        ASSERT_GT(raw.size(), 6u);
        EXPECT_EQ(raw[0], method);
        std::int32_t length = raw[1] | raw[2] << 8 | raw[3] << 16 | raw[4] << 24;
        EXPECT_EQ(static_cast<std::size_t>(length), raw.size() - 6);  // method, length and the final byte
        if (method == kCompressStored) {
            // Stored content begins with the compact length of "outer", 5, as written; compressed
            // content is not checked byte by byte.
            EXPECT_EQ(raw[5], 5);
        }           // the content as it stands

        stream.SetPosition(0);
        helper.BeginReadBlock();
        EXPECT_EQ(helper.ReadString(), "outer");
        helper.BeginReadBlock();
        EXPECT_EQ(helper.ReadString(), std::string(3000, 'z'));
        // Eof is true inside the inner block although 77 and 0xAB still follow, so reads are
        // bounded by the current block's length.
        EXPECT_TRUE(helper.Eof());
        helper.EndReadBlock();
        EXPECT_EQ(helper.ReadIndex(), 77u);
        helper.EndReadBlock();
        // Reading 0xAB after both EndReadBlock calls shows the reader resumes right after the
        // outer block.
        EXPECT_EQ(helper.ReadByte(), 0xAB);
    }
}

TEST(StreamHelper, RefusesUnknownMethodsAndBadBlockLengths) {
    struct Case {
        Bytes input;
        std::string message;  // empty: a read error
    };
    // The cases are 7, not a known method; a length of 10 with two bytes left; 0xFFFFFFFF read as
    // a signed length, which is -1; and three bytes that do not decompress under method 2.
    const Case cases[] = {
        {{7, 0, 0, 0, 0}, "Unknown compression method 7"},
        {{0, 10, 0, 0, 0, 1, 2}, ""},              // longer than the stream
        {{0, 0xFF, 0xFF, 0xFF, 0xFF}, ""},         // negative
        {{2, 3, 0, 0, 0, 0x12, 0x34, 0x56}, "Invalid compressed data."},
    };
    for (const Case& c : cases) {
        TStringStream stream(std::string(c.input.begin(), c.input.end()));
        TStreamHelper helper(&stream);
        // If BeginReadBlock returns normally the case fails. A read error is allowed only where
        // the expected message is empty, and any other EDuzuException must carry exactly the
        // expected message.
        try {
            helper.BeginReadBlock();
            ADD_FAILURE() << "read";
        } catch (const EReadError&) {
            EXPECT_EQ(c.message, "");
        } catch (const EDuzuException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(Extended80, CodesDoublesExactly) {
    struct Case {
        double value;
        TExtended80 bytes;
    };
    // The ten bytes are little-endian: a 64-bit mantissa with an explicit leading 1 bit, then a
    // 15-bit exponent biased by 16383 with the sign in the top bit. Traced: 8.5 is 1.0001b x 2^3,
    // giving the mantissa top byte 0x88 and the exponent 16383 + 3 = 0x4002. Likewise -2.5 is
    // 1.01b x 2^1, giving 0xA0 and 0x4000 with the sign set, 0xC000. Zero, NaN and infinity are
    // all expected as the zero-filled value.
    const Case cases[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {8.5, {0, 0, 0, 0, 0, 0, 0, 0x88, 0x02, 0x40}},
        {0.0, {}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
        {std::numeric_limits<double>::infinity(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(encodeExtended(c.value), c.bytes) << c.value;
    // Round trips must be exact, including 0.1 and 1/3, which have no short binary form, -1e300
    // near the top of double's range, and 1e-310, a subnormal.
    for (double v : {0.1, -1e300, 1e-310, 25.4, 1.0 / 3.0, 0.1 / 25.4})
        EXPECT_EQ(decodeExtended(encodeExtended(v)), v) << v;
    TExtended80 beyond = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};  // 2^16384
    // A value out of double's range is expected to decode to 0.0.
    EXPECT_EQ(decodeExtended(beyond), 0.0);
}

TEST(DesignerUtils, FloatsCompareWithATolerance) {
    // The tolerance lies between 0.0001 and 0.0002: 1.0 equals 1.0001, is not less than 1.00005,
    // but is less than 1.0002.
    EXPECT_TRUE(FloatEqual(1.0, 1.0001));
    EXPECT_FALSE(FloatLess(1.0, 1.00005));
    EXPECT_TRUE(FloatLess(1.0, 1.0002));
    EXPECT_TRUE(FloatGreater(1.0002, 1.0));
    EXPECT_TRUE(FloatNotLess(1.0, 1.00005));
    EXPECT_EQ(FloatMin(2, -1), -1);
    EXPECT_EQ(FloatMax(2, -1), 2);
}

TEST(DesignerUtils, MarkupTexts) {
    // "Net Sales", which holds a blank, is wrapped in angle brackets. An identifier of letters,
    // digits and underscores, or a name already wrapped, comes back unchanged.
    EXPECT_EQ(MarkupIdent("Net Sales"), "<Net Sales>");
    EXPECT_EQ(MarkupIdent("Net_Sales2"), "Net_Sales2");
    EXPECT_EQ(MarkupIdent("<x y>"), "<x y>");
    EXPECT_EQ(StripMarkup("<Net Sales>.Total"), "Net Sales.Total");
    // FilterNumber keeps the minus, the digits and only the first dot, so "x-5.5.1" loses the x
    // and the second dot, giving "-5.51".
    EXPECT_EQ(FilterNumber("x-5.5.1"), "-5.51");

    std::string text = " <a|b> | rest | more ";
    char delimiter = 0;
    std::string token;
    // GetToken passes over the delimiter inside angle brackets and trims blanks from the token and
    // from what remains. It also reports the delimiter it stopped at.
    GetToken(text, "|", delimiter, token);
    EXPECT_EQ(token, "<a|b>");
    EXPECT_EQ(delimiter, '|');
    EXPECT_EQ(text, "rest | more");
    // With no delimiter found, the delimiter comes back as 0, the whole remaining text becomes the
    // token, and the text is left empty.
    GetToken(text, ",", delimiter, token);
    EXPECT_EQ(delimiter, 0);
    EXPECT_EQ(token, "rest | more");
    EXPECT_EQ(text, "");

    text = "'it''s' + x";
    std::string value;
    // A doubled quote inside the quotes stands for one quote; the rest after the closing quote
    // loses its leading blank.
    GetQuoted(text, '\'', value);
    EXPECT_EQ(value, "it's");
    EXPECT_EQ(text, "+ x");
}

TEST(DesignerUtils, ConversionsFallBackToTheirDefault) {
    EXPECT_EQ(StrToFloatDef("2.5", 7), 2.5);
    EXPECT_EQ(StrToFloatDef("two", 7), 7);
    // Currency keeps four decimals in its raw value, so 1.23456 rounds to 1.2346, raw 12346.
    EXPECT_EQ(StrToCurrDef("1.23456", Currency(0)).Raw(), 12346);
    EXPECT_EQ(StrToCurrDef("?", Currency(3)), Currency(3));
    EXPECT_EQ(StrToDateTimeDef("no date", 5.0), 5.0);
}

TEST(DesignerUtils, StackListGivesNothingWhenEmpty) {
    TDuzuStackList stack;
    int a = 1, b = 2;
    EXPECT_TRUE(stack.IsEmpty());
    // Pop on an empty stack yields nullptr, and Peek does the same once both pushes have been
    // popped.
    EXPECT_EQ(stack.Pop(), nullptr);
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_EQ(stack.Peek(), &b);
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_EQ(stack.Peek(), nullptr);
}

}  // namespace
