/*
 * Reads RTF from a stream byte by byte into the paragraphs and lines of a TRtRTFText, and fills
 * the text header with fonts, palette, page measures and document strings. ReadDocument drives the
 * loop: braces push and pop a saved state, and backslash sequences go through parseControlWord and
 * translate, which look the word up in a static table and dispatch to handleChar, changeDest,
 * applyProperty or special. The current destination decides where a character goes: document text,
 * the font or colour table, picture bytes, header strings, a footnote or a field. Paragraph
 * settings collect in ParProps and are copied to each paragraph by takeParProps; table cells are
 * single paragraphs with their position packed into TabSet and their borders into TableFlags.
 * Reading stops on an error, at MaxInput, or when the outermost group closes, and finishAfterLoop
 * then tidies what was read.
 */
#include "richtext/RtRtfReader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "richtext/RtChars.h"
#include "richtext/RtHeader.h"
#include "richtext/RtProgress.h"
#include "richtext/RtRtfTxt.h"
#include "ui/BitmapBits.h"
#include "ui/Metafile.h"
#include "ui/Text1252.h"

namespace {

constexpr int firstLineCapacity = 60;
// This is the capacity of the next line in a paragraph once a line reaches rtMaxLineLength.
constexpr int followingLineCapacity = 200;
// storeChar grows a line when fewer than 4 slots remain free.
constexpr int lineReserve = 4;
// Picture bytes are buffered and written in chunks of this size. The MaxPicture check happens at
// each flush.
constexpr int hexFlushSize = 1024;
constexpr int maxFontName = 255;
constexpr int maxFieldInstruction = 2048;
constexpr int maxUnicodeSkip = 255;
// In raw mode this marker ends the pass-through. It is matched one byte at a time in the read
// loop.
constexpr char rawEndMarker[] = "\\rtrtf0";
constexpr int rawEndLength = 7;
// A line feed inside a paragraph, as the word "line" hands it over.
constexpr int lineBreakCode = 1010;
// Colour-table entries kept for "\highlight"; a longer table is cut.
constexpr size_t maxColorTable = 4096;
// "\slN\slmult1": N in 240ths of a single line, which is about 1.15 times the font size.
constexpr int32_t singleLineSpacing = 240;
constexpr int32_t lineHeightPercent = 115;
constexpr int32_t fallbackPointSize = 10;
// "\up" and "\dn" without a number move by half points; only the direction is kept.
constexpr int32_t shiftDefault = 6;

// Property numbers of the table.
enum Prop {
    pBold = 1, pItalic = 2, pUnderline = 3, pIndentLeft = 4, pIndentRight = 5, pIndentFirst = 6,
    pCols = 7, pPgnX = 8, pPgnY = 9, pPaperW = 10, pPaperH = 11, pMargL = 12, pMargR = 13, pMargT = 14,
    pMargB = 15, pPgnStart = 16, pSectionBreak = 17, pPageNumbers = 18, pFacing = 19, pLandscape = 20,
    pAlign = 21, pPard = 22, pPlain = 23, pPar = 25, pFont = 26, pFontSize = 27, pTextColor = 28,
    pBackColor = 29, pDoubleUnderline = 30, pShadow = 31, pTab = 32, pPage = 33, pBorder = 34,
    pBorderWidth = 35, pBorderSpace = 36, pBorderColor = 37, pRed = 38, pGreen = 39, pBlue = 40,
    pSpaceBefore = 41, pLineSpacing = 42, pSpaceAfter = 43, pStrike = 44, pRowDefaults = 45, pCellX = 46,
    pRow = 47, pCell = 48, pInTable = 49, pInsertPoint = 50, pAutomatic = 51, pHidden = 52,
    pNoSuperSub = 53, pSuper = 54, pSub = 55, pWBitmap = 56, pDIBitmap = 57, pWMetafile = 58,
    pPicW = 59, pPicH = 60, pPicWGoal = 61, pPicHGoal = 62, pBitsPixel = 63, pPlanes = 64,
    pWidthBytes = 65, pObjTag = 66, pObjWidth = 67, pObjHeight = 68, pRtfCode = 69, pFootnoteNumber = 70,
    pTabKind = 71, pRowGap = 72, pRowLeft = 73, pPicScaleX = 74, pPicScaleY = 75,
    // Interchange with other programs.
    pUnicode = 80, pUnicodeSkip = 81, pFontFamily = 82, pFontCharset = 83, pLineMultiple = 84, pUp = 85,
    pDown = 86, pHighlight = 87, pPageBreakBefore = 88, pDefaultFont = 89, pStyle = 90, pOtherStyle = 91,
};

// The header's page measures pPaperW..pMargB set, in their order.
constexpr int TTextHeader::*pageMeasures[] = {&TTextHeader::PageWidth, &TTextHeader::PageHeight,
                                              &TTextHeader::MarginLeft, &TTextHeader::MarginRight,
                                              &TTextHeader::MarginTop, &TTextHeader::MarginBottom};
// Keeps pageMeasures in step with the six enum values, so index - pPaperW in applyProperty stays
// in range.
static_assert(pMargB - pPaperW + 1 == std::size(pageMeasures));

enum Dest {
    dSkip = 2, dFontTable = 3, dColorTable = 4, dPicture = 5, dTitle = 6, dComment = 7, dSubject = 8,
    dFootnote = 9, dField = 10, dFieldInst = 11, dFieldResult = 12, dStyleSheet = 13,
};

enum Special { sBin = 1, sHex = 2, sSkipIfUnknown = 3 };

using Row = TRtRtfReader::TControlWord;
constexpr int32_t C = TRtRtfReader::actChar;
constexpr int32_t D = TRtRtfReader::actDest;
constexpr int32_t P = TRtRtfReader::actProp;
constexpr int32_t S = TRtRtfReader::actSpecial;

// Each row holds the word, a default value, whether the default always replaces the parameter, the
// action kind and its index. Example: "\b0" gives 0 and turns bold off, "\b" gives 1, and "\qr5"
// still gives 1.
std::vector<Row> makeTable() {
    // translate scans the rows in order and the first match wins. Several words share an index,
    // such as "highlight" and "chcbpat". The one-character rows "'" and "*" are the control
    // symbols that parseControlWord passes on.
    return {
        {"b", 1, false, P, pBold},
        {"i", 1, false, P, pItalic},
        {"ul", 1, false, P, pUnderline},
        {"uldb", 1, false, P, pDoubleUnderline},
        {"strike", 1, false, P, pStrike},
        {"super", 1, false, P, pSuper},
        {"sub", 1, false, P, pSub},
        {"nosupersub", 1, false, P, pNoSuperSub},
        {"v", 1, false, P, pHidden},
        {"shad", 1, false, P, pShadow},
        {"rtrtf", 1, false, P, pRtfCode},
        {"inspnt", 0, false, P, pInsertPoint},
        {"inaut", 1, false, P, pAutomatic},
        {"plain", 0, false, P, pPlain},
        {"f", 0, false, P, pFont},
        {"fs", 100, false, P, pFontSize},
        {"cf", 0, false, P, pTextColor},
        {"cb", 0, false, P, pBackColor},
        {"red", 0, false, P, pRed},
        {"green", 0, false, P, pGreen},
        {"blue", 0, false, P, pBlue},
        {"li", 0, false, P, pIndentLeft},
        {"ri", 0, false, P, pIndentRight},
        {"fi", 0, false, P, pIndentFirst},
        {"sb", 0, false, P, pSpaceBefore},
        {"sa", 0, false, P, pSpaceAfter},
        {"sl", 0, false, P, pLineSpacing},
        {"ql", 0, true, P, pAlign},
        {"qr", 1, true, P, pAlign},
        {"qc", 2, true, P, pAlign},
        {"qj", 3, true, P, pAlign},
        {"pard", 0, true, P, pPard},
        {"par", 0, false, P, pPar},
        {"page", 0, false, P, pPage},
        {"tx", 0, false, P, pTab},
        {"tqr", 1, false, P, pTabKind},
        {"tqc", 2, false, P, pTabKind},
        {"tqdec", 3, false, P, pTabKind},
        {"paperw", 12240, false, P, pPaperW},
        {"paperh", 15480, false, P, pPaperH},
        {"margl", 1800, false, P, pMargL},
        {"margr", 1800, false, P, pMargR},
        {"margt", 1440, false, P, pMargT},
        {"margb", 1440, false, P, pMargB},
        {"facingp", 1, true, P, pFacing},
        {"landscape", 1, true, P, pLandscape},
        {"trowd", 0, false, P, pRowDefaults},
        {"intbl", 0, false, P, pInTable},
        {"cellx", 0, false, P, pCellX},
        {"cell", 0, false, P, pCell},
        {"row", 0, false, P, pRow},
        {"trleft", 0, false, P, pRowLeft},
        {"trgaph", 0, false, P, pRowGap},
        {"box", 0, true, P, pBorder},
        {"brdrt", 1, true, P, pBorder},
        {"clbrdrt", 1, true, P, pBorder},
        {"brdrl", 2, true, P, pBorder},
        {"clbrdrl", 2, true, P, pBorder},
        {"brdrb", 3, true, P, pBorder},
        {"clbrdrb", 3, true, P, pBorder},
        {"brdrr", 4, true, P, pBorder},
        {"clbrdrr", 4, true, P, pBorder},
        {"brdrdb", 5, true, P, pBorder},
        {"brdrdot", 6, true, P, pBorder},
        {"brdrtablin", 9, true, P, pBorder},
        {"brdrw", 0, false, P, pBorderWidth},
        {"brsp", 0, false, P, pBorderSpace},
        {"brdrcf", 0, false, P, pBorderColor},
        {"wbitmap", 0, false, P, pWBitmap},
        {"dibitmap", 0, false, P, pDIBitmap},
        {"wmetafile", 0, false, P, pWMetafile},
        {"picw", 0, false, P, pPicW},
        {"pich", 0, false, P, pPicH},
        {"picwgoal", 0, false, P, pPicWGoal},
        {"pichgoal", 0, false, P, pPicHGoal},
        {"picscalex", 100, false, P, pPicScaleX},
        {"picscaley", 100, false, P, pPicScaleY},
        {"wbmbitspixel", 0, false, P, pBitsPixel},
        {"wbmplanes", 1, true, P, pPlanes},
        {"wbmwidthbytes", 0, false, P, pWidthBytes},
        {"rtobjtag", 0, false, P, pObjTag},
        {"rtobjw", 0, false, P, pObjWidth},
        {"rtobjh", 0, false, P, pObjHeight},
        {"rtfnnr", 0, false, P, pFootnoteNumber},
        {"cols", 1, false, P, pCols},
        {"pgnx", 0, false, P, pPgnX},
        {"pgny", 0, false, P, pPgnY},
        {"pgnstart", 1, true, P, pPgnStart},
        {"sbknone", 0, true, P, pSectionBreak},
        {"sbkcol", 1, true, P, pSectionBreak},
        {"sbkeven", 2, true, P, pSectionBreak},
        {"sbkodd", 3, true, P, pSectionBreak},
        {"sbkpage", 4, true, P, pSectionBreak},
        {"pgndec", 1, true, P, pPageNumbers},
        {"pgnucrm", 2, true, P, pPageNumbers},
        {"pgnlcrm", 3, true, P, pPageNumbers},
        {"pgnucltr", 4, true, P, pPageNumbers},
        {"pgnlcltr", 5, true, P, pPageNumbers},
        {"u", 0, false, P, pUnicode},
        {"uc", 1, false, P, pUnicodeSkip},
        {"fnil", 0x00, true, P, pFontFamily},
        {"froman", 0x10, true, P, pFontFamily},
        {"fswiss", 0x20, true, P, pFontFamily},
        {"fmodern", 0x30, true, P, pFontFamily},
        {"fscript", 0x40, true, P, pFontFamily},
        {"fdecor", 0x50, true, P, pFontFamily},
        {"fcharset", 0, false, P, pFontCharset},
        {"slmult", 0, false, P, pLineMultiple},
        {"up", shiftDefault, false, P, pUp},
        {"dn", shiftDefault, false, P, pDown},
        {"highlight", 0, false, P, pHighlight},
        {"chcbpat", 0, false, P, pHighlight},
        {"pagebb", 1, false, P, pPageBreakBefore},
        {"deff", 0, false, P, pDefaultFont},
        {"s", 0, false, P, pStyle},
        {"cs", 0, false, P, pOtherStyle},
        {"ds", 0, false, P, pOtherStyle},
        {"ts", 0, false, P, pOtherStyle},
        {"line", 0, false, C, lineBreakCode},
        {"tab", 0, false, C, '\t'},
        {"ldblquote", 0, false, C, '"'},
        {"rdblquote", 0, false, C, '"'},
        {"author", 0, false, D, dSkip},
        {"buptim", 0, false, D, dSkip},
        {"creatim", 0, false, D, dSkip},
        {"doccomm", 0, false, D, dSkip},
        {"footer", 0, false, D, dSkip},
        {"footerf", 0, false, D, dSkip},
        {"footerl", 0, false, D, dSkip},
        {"footerr", 0, false, D, dSkip},
        {"ftncn", 0, false, D, dSkip},
        {"ftnsep", 0, false, D, dSkip},
        {"ftnsepc", 0, false, D, dSkip},
        {"header", 0, false, D, dSkip},
        {"headerf", 0, false, D, dSkip},
        {"headerl", 0, false, D, dSkip},
        {"headerr", 0, false, D, dSkip},
        {"info", 0, false, D, dSkip},
        {"keywords", 0, false, D, dSkip},
        {"operator", 0, false, D, dSkip},
        {"printim", 0, false, D, dSkip},
        {"private1", 0, false, D, dSkip},
        {"revtim", 0, false, D, dSkip},
        {"rxe", 0, false, D, dSkip},
        {"stylesheet", 0, false, D, dStyleSheet},
        {"tc", 0, false, D, dSkip},
        {"fonttbl", 0, false, D, dFontTable},
        {"colortbl", 0, false, D, dColorTable},
        {"pict", 0, false, D, dPicture},
        {"title", 0, false, D, dTitle},
        {"comment", 0, false, D, dComment},
        {"subject", 0, false, D, dSubject},
        {"footnote", 0, false, D, dFootnote},
        {"field", 0, false, D, dField},
        {"fldinst", 0, false, D, dFieldInst},
        {"fldrslt", 0, false, D, dFieldResult},
        {"bin", 0, false, S, sBin},
        {"'", 0, false, S, sHex},
        {"*", 0, false, S, sSkipIfUnknown},
    };
}

// Returns -1 for a non-hex character. The loop treats that as rtReadBadHex after "\'" and as the
// filter for picture data.
int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns the new state, so callers can act when a bit was switched on.
bool setBit(uint8_t& bits, uint8_t bit, bool on) {
    bits = on ? static_cast<uint8_t>(bits | bit) : static_cast<uint8_t>(bits & ~bit);
    return on;
}

// The address of a HYPERLINK field instruction: its first quoted text, or its first word.
std::string hyperlinkAddress(const std::string& instruction) {
    // The keyword is matched case-sensitively. Example: ` HYPERLINK "a b" \o x` gives "a b",
    // `HYPERLINK target \l` gives "target", and an unterminated quote takes the rest of the
    // string.
    size_t at = instruction.find_first_not_of(" \t");
    if (at == std::string::npos || instruction.compare(at, 9, "HYPERLINK") != 0) return std::string();
    at = instruction.find_first_not_of(" \t", at + 9);
    if (at == std::string::npos) return std::string();
    if (instruction[at] == '"') {
        size_t end = instruction.find('"', at + 1);
        return instruction.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    size_t end = instruction.find_first_of(" \t", at);
    return instruction.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

const std::vector<TRtRtfReader::TControlWord>& TRtRtfReader::ControlWords() {
    // The table is built on the first call and shared afterwards.
    static const std::vector<TControlWord> table = makeTable();
    return table;
}

TRtRtfReader::TRtRtfReader() = default;
TRtRtfReader::~TRtRtfReader() = default;

// Used to limit a "\bin" count to the bytes that actually remain.
int64_t TRtRtfReader::bytesLeft() {
    if (!Stream) return 0;
    return std::max<int64_t>(0, Stream->Size() - consumedPosition());
}

// ---------------------------------------------------------------- the byte loop

uint8_t TRtRtfReader::ReadDocument(TStream* AStream, TParagraph*& Par) {
    Result = rtReadOk;
    // An already set stream is kept, and AStream is then ignored.
    if (!Stream) SetStream(AStream);
    if (!Header || !Text) throw Exception("Wrong Arguments in\tTRtRTFReader");
    // startPos_ is the base for the MaxInput limit and for progress reports.
    startPos_ = Stream ? consumedPosition() : 0;
    bool progressOpen = false;
    uint8_t r = rtReadOk;
    try {
        int64_t size = Stream ? std::max<int64_t>(0, Stream->Size() - startPos_) : 0;
        int step = BeginProgress(static_cast<int>(std::min<int64_t>(size, INT32_MAX)));
        progressOpen = true;
        // Without a current paragraph a new one is made. Otherwise the text is appended after the
        // last line of CurPar, and tabsSet_ is true so a "\tx" does not clear its tabs.
        if (!CurPar) {
            Text->NewParagraph(CurPar, firstLineCapacity);
            tabsSet_ = false;
            CurLine = CurPar->FirstLine;
            LinePos = 0;
        } else {
            tabsSet_ = true;
            CurLine = TRtRTFText::Get_LastLine(CurPar);
            LinePos = CurLine->Length;
        }
        ParChars = 0;
        // firstHandled_ is where finishAfterLoop starts. currentParagraphEmpty never reports it as
        // empty.
        firstHandled_ = CurPar;
        Par = CurPar;
        if (MarkAutomatic) CharProps.Special |= spAutomatic;
        depth_ = 0;
        tabKind_ = 0;
        groupOpened_ = false;
        haveNibble_ = false;
        int64_t reported = consumedPosition();
        for (;;) {
            int c = ReadChar();
            if (c < 0) {
                // The data ended inside a group: the document is cut short.
                if (depth_ > 0) r = rtReadTruncated;
                break;
            }
            if (consumedPosition() - startPos_ > MaxInput) {
                r = rtReadLimit;
                break;
            }
            // Progress is reported only after more than step bytes since the last report.
            if (consumedPosition() - reported > step) {
                reported = consumedPosition();
                ProgressStep(static_cast<int>(std::min<int64_t>(reported - startPos_, INT32_MAX)));
            }
            // Bytes counted by "\bin" bypass every other state and go straight to handleChar.
            if (inState_ == risBin) {
                r = handleChar(c);
            } else if (rawMode_) {
                if (c == rawEndMarker[rawMatch_]) {
                    if (++rawMatch_ == rawEndLength) {
                        rawMode_ = false;
                        rawMatch_ = 0;
                        CharProps.Special &= static_cast<uint8_t>(~spRtfCode);
                        // A single space after the marker is dropped.
                        eatSpace_ = true;
                    }
                } else {
                    for (int i = 0; i < rawMatch_ && !r; ++i) r = handleChar(static_cast<unsigned char>(rawEndMarker[i]));
                    rawMatch_ = 0;
                    if (c == rawEndMarker[0]) rawMatch_ = 1;
                    else if (!r) r = handleChar(c);
                }
            } else if (inState_ == risHex) {
                int v = hexValue(c);
                if (v < 0) {
                    r = rtReadBadHex;
                } else if (++hexDigits_ == 1) {
                    hexValue_ = v;
                } else {
                    inState_ = risNorm;
                    hexDigits_ = 0;
                    r = handleChar(hexValue_ * 16 + v);
                }
            } else if (dest_ == rdsPicture && hexValue(c) >= 0) {
                pictureDigit(c);
            } else if (eatSpace_ && c == ' ') {
                eatSpace_ = false;
            } else {
                eatSpace_ = false;
                // Each ";" closes a colour entry. colorIndex_ starts at 0, so the first ";" closes
                // the automatic entry 0 and moves on to 1.
                if (dest_ == rdsColorTable && c == ';') {
                    ++colorIndex_;
                    if (colorTable_.size() < maxColorTable) colorTable_.emplace_back();
                    if (colorIndex_ >= 0 && colorIndex_ < rtColorCount - 1 && !KeepHeader)
                        Header->Palette[colorIndex_] = TRtPaletteEntry{};
                }
                switch (c) {
                case 0: break;
                case '\t':
                case '\n':
                case '\r': break;
                case '{':
                    groupOpened_ = true;
                    r = pushState();
                    break;
                case '}':
                    // The picture is finished before popState restores the outer destination.
                    if (dest_ == rdsPicture) finishPicture();
                    r = popState();
                    break;
                case '\\': r = parseControlWord(); break;
                default: r = handleChar(c); break;
                }
                // A NUL byte ends the whole read.
                if (c == 0) break;
            }
            if (r != rtReadOk) break;
            // Reading stops once the group that opened the document closes, so bytes after it stay
            // unread.
            if (depth_ == 0 && groupOpened_) break;
        }
        Result = r;
        finishAfterLoop();
        EndProgress();
        SyncStream();
    } catch (...) {
        // Any exception gives rtReadTruncated. The picture is dropped, the paragraphs are still
        // tidied with further exceptions swallowed, and the exception is rethrown.
        Result = rtReadTruncated;
        resetPicture();
        try {
            finishAfterLoop();
        } catch (...) {
        }
        if (progressOpen) EndProgress();
        SyncStream();
        throw;
    }
    return Result;
}

void TRtRtfReader::finishAfterLoop() {
    // This runs once per read, because firstHandled_ is cleared at the end.
    for (TParagraph* p = firstHandled_; p; p = p->Next) {
        p->Dirty |= dfAll;
        // RTF gives the first-line indent relative to the left indent; here it becomes absolute.
        // Example: "\li720\fi-360" stores 360.
        p->IndentFirst += p->IndentLeft;
    }
    if (CurPar) TrimLines();
    // "\par" closes a paragraph; in a whole document it opens no empty one after the last.
    if (WholeDocument && parEndedLast_ && CurPar && CurPar->Prev && currentParagraphEmpty() &&
        !CurPar->FirstLine->Next) {
        TParagraph* last = CurPar;
        CurPar = last->Prev;
        CurLine = TRtRTFText::Get_LastLine(CurPar);
        Text->RemoveLine(last, last->FirstLine);
    }
    firstHandled_ = nullptr;
}

// ---------------------------------------------------------------- control words

uint8_t TRtRtfReader::parseControlWord() {
    int c = ReadChar();
    if (c < 0) return rtReadTruncated;
    // A non-letter after the backslash is a one-character control symbol, such as "\'", "\{" or
    // "\*".
    if (c < 'a' || c > 'z') return translate(std::string(1, static_cast<char>(c)), false, 0);
    std::string word;
    while (c >= 'a' && c <= 'z') {
        // Letters beyond MaxWordLetters are read but not kept.
        if (static_cast<int>(word.size()) < MaxWordLetters) word += static_cast<char>(c);
        c = ReadChar();
    }
    bool negative = false;
    if (c == '-') {
        negative = true;
        c = ReadChar();
        if (c < 0) return rtReadTruncated;
    }
    std::string digits;
    while (c >= '0' && c <= '9') {
        // Digits beyond MaxDigits are read but not kept, so the number is built from the first
        // MaxDigits digits.
        if (static_cast<int>(digits.size()) < MaxDigits) digits += static_cast<char>(c);
        c = ReadChar();
    }
    bool hasParam = !digits.empty();
    int32_t param = 0;
    if (hasParam) {
        long long v = std::stoll(digits);
        if (negative) v = -v;
        // A number beyond 32 bits cannot be a parameter.
        if (v > INT32_MAX || v < INT32_MIN) return rtReadTruncated;
        param = static_cast<int32_t>(v);
        lastParam_ = param;
    }
    // One space after a word is its delimiter and is consumed; any other character is read again.
    if (c >= 0 && c != ' ') UnreadChar();
    return translate(word, hasParam, param);
}

uint8_t TRtRtfReader::translate(const std::string& word, bool hasParam, int32_t param) {
    if (word == "'") {
        inState_ = risHex;
        hexDigits_ = 0;
        return rtReadOk;
    }
    // Escaped braces and backslashes become literal characters.
    if (word == "{" || word == "}" || word == "\\") return handleChar(static_cast<unsigned char>(word[0]));
    // A backslash before a line end ends the paragraph.
    if (word == "\n" || word == "\r") {
        skipIfUnknown_ = false;
        return dest_ == rdsSkip ? rtReadOk : applyProperty(pPar, 0);
    }
    const TControlWord* row = nullptr;
    for (const TControlWord& w : ControlWords())
        if (word == w.Word) {
            row = &w;
            break;
        }
    // An unknown word right after "\*" skips its whole group; any other unknown word is ignored.
    if (!row) {
        if (skipIfUnknown_) dest_ = rdsSkip;
        skipIfUnknown_ = false;
        return rtReadOk;
    }
    skipIfUnknown_ = false;
    // The parameter is used only when one was given and the row does not force its default.
    int32_t value = (row->UseDefault || !hasParam) ? row->Default : param;
    switch (row->Kind) {
    case actChar: return handleChar(row->Index);
    case actDest: return changeDest(row->Index);
    // Properties inside a skipped destination change nothing.
    case actProp: return dest_ == rdsSkip ? rtReadOk : applyProperty(row->Index, value);
    case actSpecial: return special(row->Index, hasParam ? param : 0);
    default: return rtReadBadKind;
    }
}

uint8_t TRtRtfReader::special(int index, int32_t param) {
    if (index == sBin) {
        // The count never reaches beyond the data; the bytes are taken unparsed in every destination.
        binCount_ = static_cast<int32_t>(std::clamp<int64_t>(param, 0, bytesLeft()));
        inState_ = binCount_ > 0 ? risBin : risNorm;
        return rtReadOk;
    }
    if (dest_ == rdsSkip) return rtReadOk;
    switch (index) {
    case sHex:
        inState_ = risHex;
        hexDigits_ = 0;
        return rtReadOk;
    case sSkipIfUnknown: skipIfUnknown_ = true; return rtReadOk;
    default: return rtReadBadKind;
    }
}

// ---------------------------------------------------------------- groups

uint8_t TRtRtfReader::pushState() {
    // Going deeper than MaxDepth returns rtReadLimit, which ends the read.
    if (depth_ >= MaxDepth) return rtReadLimit;
    saveStack_.push_back({CharProps, ParProps, dest_, inState_, tabsSet_, inRow_, unicodeSkip_});
    // A group starts in the normal input state, whatever state it was opened from.
    inState_ = risNorm;
    // A style without "\s" is style 0.
    if (dest_ == rdsStyleSheet) styleNumber_ = 0;
    ++depth_;
    return rtReadOk;
}

uint8_t TRtRtfReader::popState() {
    if (saveStack_.empty()) return rtReadUnbalanced;
    const TSavedState& s = saveStack_.back();
    // Measured before the restore, so it describes the paragraph as this group leaves it.
    bool empty = currentParagraphEmpty();
    // The text after the font table and the style sheet starts in the document's default font.
    bool defaultsRead = (dest_ == rdsFontTable || dest_ == rdsStyleSheet) && s.Dest == rdsNorm;
    // A box that was opened inside this group ends with its last paragraph.
    if (!(s.ParProps.TableFlags & tfBorder)) {
        // When the current paragraph is still empty, the box ends on the paragraph before it.
        TParagraph* last = empty ? CurPar->Prev : CurPar;
        if (last && (last->TableFlags & tfBorder)) last->TableFlags |= tfBoxEnds;
    }
    CharProps = s.CharProps;
    ParProps = s.ParProps;
    dest_ = s.Dest;
    inState_ = s.InState;
    tabsSet_ = s.TabsSet;
    inRow_ = s.InRow;
    unicodeSkip_ = s.UnicodeSkip;
    saveStack_.pop_back();
    // Applied after the restore, so the font and size from the tables win over the saved state.
    if (defaultsRead) {
        CharProps.Font = defaultFont_;
        if (defaultSize_) CharProps.Size = defaultSize_;
    }
    // After cell borders were set, the current paragraph's table flags are cleared.
    if (cellBordersSet_) CurPar->TableFlags = 0;
    // A paragraph without text or formatting of its own yet takes the formatting in force again.
    if (empty && !parTouched_ && !inRow_ && !(CurPar->ParFlags & pfTableCell)) takeParProps(CurPar, false);
    // Unicode fallback characters are not skipped past the end of a group.
    skipFallback_ = 0;
    --depth_;
    // hyperlinkDepth_ is the depth at "\fldrslt". Once the reader pops below it, the address is
    // appended.
    if (inHyperlinkResult_ && depth_ < hyperlinkDepth_) finishHyperlink();
    return depth_ < 0 ? rtReadUnbalanced : rtReadOk;
}

bool TRtRtfReader::currentParagraphEmpty() const {
    // The first paragraph of the read is never empty, so text continued into it is not treated as
    // new.
    return CurPar && CurLine == CurPar->FirstLine && LinePos == 0 && CurPar != firstHandled_;
}

// ---------------------------------------------------------------- destinations

uint8_t TRtRtfReader::changeDest(int index) {
    // Every destination word resets fieldCount_, so fieldDigit starts over on its next character.
    fieldCount_ = 0;
    if (dest_ == rdsSkip) return rtReadOk;
    switch (index) {
    case dFontTable: dest_ = rdsFontTable; break;
    case dColorTable:
        dest_ = rdsColorTable;
        // Entry 0 is reserved for the automatic colour before the first ";".
        colorIndex_ = 0;
        colorTable_.assign(1, TRtPaletteEntry{});
        break;
    case dPicture:
        resetPicture();
        picData_ = std::make_unique<TMemoryStream>();
        dest_ = rdsPicture;
        break;
    // A header string is read only while it is empty; a second one is skipped.
    case dTitle: dest_ = Header->Title.empty() ? rdsTitle : rdsSkip; break;
    case dComment: dest_ = Header->Comment.empty() ? rdsComment : rdsSkip; break;
    case dSubject: dest_ = Header->Subject.empty() ? rdsSubject : rdsSkip; break;
    case dFootnote:
        if (CurLine) {
            // The footnote anchors to the character before it, which becomes the stamp's kind, or
            // "?" when the line is empty.
            char mark = LinePos > 0 ? CurLine->Text[LinePos - 1] : '?';
            curStamp_ = Text->AddStamp(static_cast<uint8_t>(mark), 1, std::string());
            dest_ = rdsFootnote;
            if (LinePos > 0 && CurLine->Attr) {
                TCharAttr& a = CurLine->Attr[LinePos - 1];
                // The anchor character gets the stamp number in its Tag and loses superscript.
                a.Tag = curStamp_->Number;
                a.Special |= spFootnote;
                a.Style &= static_cast<uint8_t>(~stSuperscript);
            }
        } else {
            dest_ = rdsSkip;
        }
        break;
    case dField:
        // Without a current line the destination stays as it was.
        if (CurLine) {
            dest_ = rdsField;
            fieldStandard_ = false;
            fieldLine_ = nullptr;
        }
        break;
    case dStyleSheet: dest_ = rdsStyleSheet; break;
    case dFieldInst:
        fieldStandard_ = true;
        fieldInst_.clear();
        dest_ = rdsFieldInst;
        break;
    case dFieldResult:
        dest_ = rdsNorm;
        hyperlink_ = hyperlinkAddress(fieldInst_);
        fieldInst_.clear();
        // Until the group closes, stored characters get stHyperlink. A nested link keeps the outer
        // depth.
        if (!hyperlink_.empty() && !inHyperlinkResult_) {
            inHyperlinkResult_ = true;
            hyperlinkDepth_ = depth_;
        }
        break;
    default: dest_ = rdsSkip; break;
    }
    return rtReadOk;
}

void TRtRtfReader::finishHyperlink() {
    // The address follows the visible result as hidden characters without the link style.
    // CharProps is restored afterwards.
    inHyperlinkResult_ = false;
    hyperlinkDepth_ = -1;
    TCharAttr keep = CharProps;
    CharProps.Special |= spHidden;
    CharProps.Style &= static_cast<uint8_t>(~stHyperlink);
    for (char c : hyperlink_) storeChar(static_cast<unsigned char>(c));
    CharProps = keep;
    hyperlink_.clear();
}

// ---------------------------------------------------------------- characters

uint8_t TRtRtfReader::handleChar(int c) {
    if (inState_ == risBin) {
        // Each "\bin" byte counts down. Picture bytes are kept raw; in other destinations they go
        // on as characters.
        if (--binCount_ <= 0) inState_ = risNorm;
        if (dest_ == rdsPicture) {
            pictureByte(static_cast<uint8_t>(c));
            return rtReadOk;
        }
    }
    if (skipFallback_ > 0) {
        --skipFallback_;
        return rtReadOk;
    }
    switch (dest_) {
    case rdsNorm: storeChar(c); break;
    case rdsSkip:
    case rdsStyleSheet:
    case rdsColorTable: break;
    case rdsFontTable:
        if (c == ';') {
            // A font number out of range is dropped, but the entry state is still reset at ";".
            if (fontNumber_ >= 0 && fontNumber_ < rtFontsUsable) {
                int index = Header->AddFont(fontName_);
                fontMap_[fontNumber_] = index;
                // Family and charset are set only when the header entry's name matches the one
                // read, compared case-insensitively over rtFontNameMax characters.
                if (RtSameTextIgnoringCase(Header->FontName[index].substr(0, rtFontNameMax),
                                           fontName_.substr(0, rtFontNameMax))) {
                    Header->FontFamily[index] = fontFamily_;
                    Header->FontCharset[index] = fontCharset_;
                }
                // The "\deff" font is resolved when its own entry closes.
                if (fontNumber_ == defaultFontNumber_) defaultFont_ = static_cast<uint8_t>(fontMap_[fontNumber_]);
            }
            fontNumber_ = 0;
            fontName_.clear();
            fontFamily_ = 0;
            fontCharset_ = 0;
        } else if (static_cast<int>(fontName_.size()) < maxFontName && c > 0 && c < 256) {
            fontName_ += static_cast<char>(c);
        }
        break;
    case rdsPicture:
        if (hexValue(c) >= 0) pictureDigit(c);
        break;
    case rdsTitle:
    case rdsComment:
    case rdsSubject: {
        // A line break code becomes "\n" in header strings; other codes above 255 are dropped.
        std::string& s = dest_ == rdsTitle ? Header->Title : dest_ == rdsComment ? Header->Comment : Header->Subject;
        if (c > 0 && c < 256) s += static_cast<char>(c);
        else if (c == lineBreakCode) s += '\n';
        break;
    }
    case rdsFootnote:
        if (curStamp_ && c > 0 && c < 256) {
            // Leading copies of the mark character and leading spaces are not part of the footnote
            // text.
            if (curStamp_->Text.empty() && (c == curStamp_->Kind || c == ' ')) break;
            curStamp_->Text += static_cast<char>(c);
        }
        break;
    case rdsField:
        // In a field before "\fldinst", the characters go to fieldDigit.
        if (!fieldStandard_) fieldDigit(c);
        break;
    case rdsFieldInst:
        if (static_cast<int>(fieldInst_.size()) < maxFieldInstruction && c > 0 && c < 256)
            fieldInst_ += static_cast<char>(c);
        break;
    }
    return rtReadOk;
}

void TRtRtfReader::fieldDigit(int c) {
    // The field's first character is stored as an insert point. The digits after it accumulate in
    // its Tag. Example: "A12" stores "A" with Tag 12, and a non-digit ends the number.
    if (fieldCount_++ == 0) {
        TCharAttr keep = CharProps;
        CharProps.Special |= spInsertPoint;
        storeChar(c);
        CharProps = keep;
        if (LinePos > 0 && CurLine->Attr) {
            fieldLine_ = CurLine;
            fieldPos_ = LinePos - 1;
            CurLine->Attr[fieldPos_].Tag = 0;
        }
        return;
    }
    if (!fieldLine_ || fieldPos_ >= fieldLine_->Length || !fieldLine_->Attr) return;
    if (c >= '0' && c <= '9') {
        uint16_t& tag = fieldLine_->Attr[fieldPos_].Tag;
        tag = static_cast<uint16_t>(tag * 10 + (c - '0'));
    } else {
        fieldLine_ = nullptr;
    }
}

void TRtRtfReader::storeChar(int c) {
    // Line ends, NUL and negative codes are never stored.
    if (c == '\n' || c == '\r' || c <= 0) return;
    parEndedLast_ = false;
    if (c == lineBreakCode) c = '\n';
    // parEndedLast_ is already cleared even when a code above 255 is dropped.
    if (c > 255) return;
    // Capacity doubles up to rtMaxLineLength. Example: a 60-slot line grows to 120 when LinePos
    // reaches 56.
    if (LinePos >= CurLine->Capacity - lineReserve) {
        if (CurLine->Capacity < rtMaxLineLength) {
            Text->GrowLine(CurLine, std::min(CurLine->Capacity * 2, rtMaxLineLength));
        } else {
            // A line never exceeds its cap: the paragraph goes on in a new line.
            Text->NewLine(CurLine, followingLineCapacity);
            LinePos = 0;
        }
    }
    TCharAttr attr = CharProps;
    if (MarkAutomatic) attr.Special |= spAutomatic;
    if (inHyperlinkResult_) attr.Style |= stHyperlink;
    // An object character registers an entry with the tag and size from "\rtobjtag", "\rtobjw" and
    // "\rtobjh". It is by reference when the tag is nonzero.
    if (c == rtObjectByTag) {
        attr.Special |= spObject;
        if (TObjectEntry* e = Text->AddObject(nullptr, objTag_)) {
            attr.Tag = e->Tag;
            e->WidthTw = objWidth_;
            e->HeightTw = objHeight_;
            e->ByReference = e->Tag != 0;
            e->Used = 1;
        }
    }
    appendToLine(static_cast<char>(c), attr);
}

void TRtRtfReader::unicodeChar(int32_t value) {
    if (value < -32768 || value > 65535) return;
    uint32_t codePoint = static_cast<uint32_t>(value < 0 ? value + 65536 : value);
    int byte = codePointTo1252(codePoint);
    // Without a Windows-1252 byte the fallback that follows is kept.
    if (byte <= 0) return;
    handleChar(byte);
    // After a mapped character, the next unicodeSkip_ characters (the fallback) are skipped.
    skipFallback_ = unicodeSkip_;
}

// ---------------------------------------------------------------- paragraphs

void TRtRtfReader::takeParProps(TParagraph* par, bool cell) {
    par->IndentLeft = ParProps.IndentLeft;
    par->IndentFirst = ParProps.IndentFirst;
    // In a row the right indent set by endParagraph stays. A cell keeps its packed position in
    // TabSet, and, when cell is true, its TableFlags.
    if (!inRow_) par->IndentRight = ParProps.IndentRight;
    par->SpaceBefore = ParProps.SpaceBefore;
    par->SpaceAfter = ParProps.SpaceAfter;
    par->LineSpacing = ParProps.LineSpacing;
    par->Align = ParProps.Align;
    if (!(par->ParFlags & pfTableCell)) par->TabSet = ParProps.TabSet;
    if (!cell) par->TableFlags = ParProps.TableFlags;
}

void TRtRtfReader::endParagraph(bool cell) {
    TParagraph* p = CurPar;
    bool closesCell = cell && inRow_;
    if (closesCell) {
        // Cells are placed on a scale of 0 to 255 across the row width. Example: row width 6000
        // with right edges 2000 and 6000 gives cell 0 start 0 width 85, and cell 1 start 85 width
        // 170.
        int width = 10;
        if (cellIndex_ < cellCount_ && cellRight_[cellIndex_] > 0 && rowWidth_ > 0)
            width = std::max(1, RtMulDiv(255, cellRight_[cellIndex_], rowWidth_) - cellStart_);
        int start = std::clamp(cellStart_, 0, 255);
        width = std::clamp(width, 1, 255);
        // Each cell is its own box, because tfBoxEnds is always set.
        p->TableFlags = cellBorder_[std::min(cellIndex_, MaxCells)] | tfBoxEnds;
        // TabSet packs the start in the low byte and the width in the next byte.
        p->TabSet = static_cast<uint32_t>(start) | (static_cast<uint32_t>(width) << 8);
        cellStart_ += width;
        // The right indent narrows the text width to the row width.
        p->IndentRight = std::max(0, Header->PageWidth - Header->MarginLeft - Header->MarginRight - rowWidth_);
        p->ParFlags |= pfTableCell | pfCellFollows;
        if (cellIndex_ > 0) p->ParFlags |= pfNotFirstCell;
        // cellIndex_ stops at MaxCells+1. Readers clamp it to MaxCells.
        if (cellIndex_ <= MaxCells) ++cellIndex_;
    } else if (inRow_) {
        // A cell holds one paragraph: a paragraph end inside it is a space.
        storeChar(' ');
    }
    // The closed paragraph takes the settings in force, then a fresh paragraph takes them too.
    takeParProps(p, closesCell || (p->ParFlags & pfTableCell));
    TrimLines();
    Text->NewParagraph(CurPar, firstLineCapacity);
    CurPar->ParFlags = 0;
    CurLine = CurPar->FirstLine;
    LinePos = 0;
    ParChars = 0;
    takeParProps(CurPar, false);
    // In a row the new paragraph starts with the next cell's borders.
    if (inRow_) CurPar->TableFlags = cellBorder_[std::min(cellIndex_, MaxCells)];
    tabsSet_ = false;
    parTouched_ = false;
    // Only a plain "\par" outside rows counts for removing the trailing empty paragraph.
    parEndedLast_ = !cell && !inRow_;
}

void TRtRtfReader::setMeasure(int32_t TParProps::*field, int32_t TParagraph::*target, int32_t value) {
    ParProps.*field = value;
    // ParProps always changes. The current paragraph follows only while inText() holds, and
    // parTouched_ then keeps popState from overwriting it.
    if (inText()) {
        CurPar->*target = value;
        parTouched_ = true;
    }
}

void TRtRtfReader::setTableFlags(uint32_t flags) {
    ParProps.TableFlags = flags;
    if (inText()) {
        CurPar->TableFlags = flags;
        parTouched_ = true;
    }
}

uint32_t& TRtRtfReader::borderTarget() {
    // borderCell_ equals the count of "\cellx" read so far, so border words apply to the cell
    // whose "\cellx" comes next.
    return inRow_ ? cellBorder_[std::clamp(borderCell_, 0, MaxCells)] : ParProps.TableFlags;
}

void TRtRtfReader::applyBorder(int which) {
    uint32_t add;
    switch (which) {
    case 0: add = tfAllSides | tfBorder; break;
    case 1: add = tfTop | tfBorder; break;
    case 2: add = tfLeft | tfBorder; break;
    case 3: add = tfBottom | tfBorder; break;
    case 4: add = tfRight | tfBorder; break;
    case 5: add = tfDouble | tfBorder; break;
    case 6: add = tfDotted | tfBorder; break;
    case 9: add = tfTableLines | tfBorder; break;
    default: add = tfBorder; break;
    }
    // Outside a row the border words add to the paragraph's flags.
    if (!inRow_) {
        setTableFlags(ParProps.TableFlags | add);
        return;
    }
    cellBordersSet_ = true;
    uint32_t& w = borderTarget();
    w |= add;
    constexpr uint32_t sides = tfTop | tfBottom | tfLeft | tfRight;
    // All four sides together count as a full box.
    if ((w & sides) == sides) w |= tfAllSides;
    w |= tfBoxEnds;
}

// ---------------------------------------------------------------- properties

uint8_t TRtRtfReader::applyProperty(int index, int32_t value) {
    // In the style sheet only a few properties are kept, through styleProperty.
    if (dest_ == rdsStyleSheet) return styleProperty(index, value);
    TTextHeader& h = *Header;
    bool on = value != 0;
    switch (index) {
    case pBold: setBit(CharProps.Style, stBold, on); break;
    case pItalic: setBit(CharProps.Style, stItalic, on); break;
    case pUnderline: setBit(CharProps.Style, stUnderline, on); break;
    case pDoubleUnderline: setBit(CharProps.Style, stHyperlink, on); break;
    case pStrike: setBit(CharProps.Style, stStrikeOut, on); break;
    case pSuper:
        if (dest_ == rdsNorm) setBit(CharProps.Style, stSuperscript, on);
        break;
    case pSub: setBit(CharProps.Style, stSubscript, on); break;
    case pNoSuperSub: CharProps.Style &= static_cast<uint8_t>(~(stSuperscript | stSubscript)); break;
    case pUp:
    case pDown:
        // Raised or lowered text is superscript or subscript; 0 ends either.
        if (dest_ != rdsNorm) break;
        CharProps.Style &= static_cast<uint8_t>(~(stSuperscript | stSubscript));
        if (value > 0) CharProps.Style |= index == pUp ? stSuperscript : stSubscript;
        break;
    case pHighlight:
        // The file's colour index maps to the nearest palette entry and fills the background
        // nibble.
        CharProps.Colors = static_cast<uint8_t>((CharProps.Colors & 0x0F) | (nearestPaletteColor(value) << 4));
        break;
    case pHidden: setBit(CharProps.Special, spHidden, on); break;
    case pShadow: setBit(CharProps.Special, spProtected, on); break;
    case pRtfCode:
        setBit(CharProps.Special, spRtfCode, on);
        rawMode_ = on;
        rawMatch_ = 0;
        break;
    case pInsertPoint:
        // An insert point and automatic text are exclusive. The point's number goes to Tag.
        if (setBit(CharProps.Special, spInsertPoint, on)) {
            CharProps.Special &= static_cast<uint8_t>(~spAutomatic);
            CharProps.Tag = static_cast<uint16_t>(value);
        } else {
            CharProps.Tag = 0;
        }
        break;
    case pAutomatic:
        if (setBit(CharProps.Special, spAutomatic, on)) CharProps.Special &= static_cast<uint8_t>(~spInsertPoint);
        break;
    case pPlain: CharProps = plainAttr(); break;
    case pFont:
        // Inside the font table "\fN" starts entry N. Elsewhere N maps through fontMap_ to the
        // header's font index.
        if (dest_ == rdsFontTable) fontNumber_ = value;
        else if (value >= 0 && value < rtFontsUsable) CharProps.Font = static_cast<uint8_t>(fontMap_[value]);
        break;
    // Half points become points. Example: "\fs24" gives 12; "\fs" alone gives 50.
    case pFontSize: CharProps.Size = static_cast<uint8_t>(std::clamp(value / 2, 1, 255)); break;
    case pTextColor:
        // Text colour uses the low nibble and background the high one. Indexes at or beyond
        // rtColorCount are ignored.
        if (value >= 0 && value < rtColorCount)
            CharProps.Colors = static_cast<uint8_t>((CharProps.Colors & 0xF0) | value);
        break;
    case pBackColor:
        if (value >= 0 && value < rtColorCount)
            CharProps.Colors = static_cast<uint8_t>((CharProps.Colors & 0x0F) | (value << 4));
        break;
    case pRed:
    case pGreen:
    case pBlue: {
        // Components go to the file's colour table and, unless KeepHeader, to the palette. The
        // palette's last slot is never written.
        if (dest_ != rdsColorTable) break;
        uint8_t v = static_cast<uint8_t>(value & 0xFF);
        auto set = [&](TRtPaletteEntry& e) { (index == pRed ? e.Red : index == pGreen ? e.Green : e.Blue) = v; };
        if (colorIndex_ >= 0 && colorIndex_ < static_cast<int32_t>(colorTable_.size())) set(colorTable_[colorIndex_]);
        if (colorIndex_ >= 0 && colorIndex_ < rtColorCount - 1 && !KeepHeader) set(h.Palette[colorIndex_]);
        break;
    }
    case pIndentLeft:
        // Indents are ignored inside rows. The left indent is never negative.
        if (!inRow_) setMeasure(&TParProps::IndentLeft, &TParagraph::IndentLeft, std::max(0, value));
        break;
    case pIndentRight:
        if (!inRow_) setMeasure(&TParProps::IndentRight, &TParagraph::IndentRight, value);
        break;
    case pIndentFirst:
        if (!inRow_) setMeasure(&TParProps::IndentFirst, &TParagraph::IndentFirst, value);
        break;
    case pSpaceBefore: setMeasure(&TParProps::SpaceBefore, &TParagraph::SpaceBefore, std::max(0, value)); break;
    case pSpaceAfter: setMeasure(&TParProps::SpaceAfter, &TParagraph::SpaceAfter, std::max(0, value)); break;
    case pLineSpacing:
        // Kept for "\slmult", which reads it, so "\sl" must come first.
        lineSpacingWord_ = value;
        setMeasure(&TParProps::LineSpacing, &TParagraph::LineSpacing, std::max(0, value));
        break;
    case pLineMultiple: {
        if (value != 1) break;
        // The model adds to the single line what the multiple asks beyond it.
        int32_t points = CharProps.Size ? CharProps.Size : defaultSize_ ? defaultSize_ : fallbackPointSize;
        // Example: size 12 gives line = 12 × rtTwipsPerPoint × 1.15. With "\sl360" the extra 120
        // is scaled by line/240, giving half a line.
        int32_t line = points * rtTwipsPerPoint * lineHeightPercent / 100;
        int32_t extra = std::max(0, lineSpacingWord_ - singleLineSpacing);
        setMeasure(&TParProps::LineSpacing, &TParagraph::LineSpacing, RtMulDiv(extra, line, singleLineSpacing));
        break;
    }
    case pAlign:
        ParProps.Align = static_cast<uint8_t>(value);
        if (inText()) {
            CurPar->Align = ParProps.Align;
            parTouched_ = true;
        }
        break;
    case pPard: {
        // "\pard" after a bordered paragraph ends that box.
        if (inText() && CurPar->Prev && (CurPar->Prev->TableFlags & tfBorder) && CurPar != firstHandled_)
            CurPar->Prev->TableFlags |= tfBoxEnds;
        ParProps.TableFlags = 0;
        ParProps.Align = 0;
        ParProps.TabSet = 0;
        // Standard RTF: the paragraph defaults include indents and spacing.
        ParProps.IndentFirst = ParProps.IndentLeft = ParProps.IndentRight = 0;
        ParProps.SpaceBefore = ParProps.SpaceAfter = ParProps.LineSpacing = 0;
        lineSpacingWord_ = 0;
        // "\pard" also leaves any table row.
        inRow_ = false;
        cellBordersSet_ = false;
        if (inText()) takeParProps(CurPar, false);
        break;
    }
    case pPar:
        if (inText()) endParagraph(false);
        break;
    case pCell:
        if (inText()) endParagraph(true);
        break;
    case pPage:
    case pPageBreakBefore:
        if (inText()) CurPar->ParFlags |= pfPageBreak;
        break;
    case pTab:
        if (inRow_) break;
        // The first "\tx" after a paragraph start clears the inherited tabs. AddTab returns 0 when
        // no tab was added, and the tab kind is used only once.
        if (!tabsSet_) {
            ParProps.TabSet = 0;
            if (inText()) CurPar->TabSet = 0;
            tabsSet_ = true;
        }
        if (uint32_t bit = h.AddTab(value, static_cast<TTabKind>(tabKind_))) {
            ParProps.TabSet |= bit;
            if (inText()) CurPar->TabSet |= bit;
        }
        if (inText()) parTouched_ = true;
        tabKind_ = 0;
        break;
    case pTabKind: tabKind_ = static_cast<uint8_t>(value >= 1 && value <= 3 ? value : 0); break;
    case pPaperW:
    case pPaperH:
    case pMargL:
    case pMargR:
    case pMargT:
    case pMargB:
        // Page measures go through the pointer table by offset from pPaperW.
        if (!KeepHeader) h.*pageMeasures[index - pPaperW] = value;
        break;
    case pFacing:
    case pLandscape:
        if (!KeepHeader) (index == pFacing ? h.FacingPages : h.Landscape) = on;
        break;
    case pRowDefaults:
        // "\trowd" resets the row state, but only in document text.
        if (!inText()) break;
        std::fill(std::begin(cellBorder_), std::end(cellBorder_), 0u);
        inRow_ = true;
        cellBordersSet_ = false;
        cellCount_ = cellIndex_ = borderCell_ = 0;
        cellStart_ = rowWidth_ = 0;
        rowLeft_ = 0;
        break;
    case pInTable:
        if (!inText()) break;
        setTableFlags(cellBorder_[std::min(cellIndex_, MaxCells)]);
        inRow_ = true;
        break;
    case pCellX:
        if (inText() && inRow_ && cellCount_ < MaxCells) {
            // Cell edges are measured from "\trleft". The row width is the widest edge.
            int32_t right = std::max(0, value - rowLeft_);
            cellRight_[cellCount_] = right;
            rowWidth_ = std::max(rowWidth_, right);
            ++cellCount_;
            borderCell_ = cellCount_;
        }
        break;
    case pRow:
        if (inText() && inRow_) {
            cellIndex_ = 0;
            cellStart_ = 0;
            // The last cell of the row loses pfCellFollows.
            if (CurPar->Prev && CurPar != firstHandled_)
                CurPar->Prev->ParFlags &= static_cast<uint8_t>(~pfCellFollows);
            // Only the upper 16 bits of the table flags stay.
            CurPar->TableFlags &= 0xFFFF0000u;
            cellBordersSet_ = false;
        }
        break;
    case pRowLeft:
        if (!inRow_) break;
        rowLeft_ = value;
        setMeasure(&TParProps::IndentLeft, &TParagraph::IndentLeft, std::max(0, value));
        break;
    case pRowGap:
        if (inRow_) {
            // The gap value divided by 56 and capped at 15 goes into bits 28-31 of every cell's
            // word.
            uint32_t gap = static_cast<uint32_t>(std::clamp(value / 56, 0, 15)) << 28;
            for (uint32_t& w : cellBorder_) w = (w & 0x00FFFFFFu) | gap;
        }
        break;
    case pBorder: applyBorder(value); break;
    case pBorderWidth: {
        // The width in points goes into bits 16-23, capped at 255.
        uint32_t width = static_cast<uint32_t>(std::clamp(value / rtTwipsPerPoint, 0, 255)) << 16;
        if (inRow_) borderTarget() = (borderTarget() & 0xFF00FFFFu) | width;
        else setTableFlags((ParProps.TableFlags & 0xFF00FFFFu) | width);
        break;
    }
    case pBorderSpace: {
        uint32_t space = static_cast<uint32_t>(std::clamp(value / 56, 0, 15)) << 28;
        if (inRow_) borderTarget() = (borderTarget() & 0x0FFFFFFFu) | space;
        else setTableFlags((ParProps.TableFlags & 0x0FFFFFFFu) | space);
        break;
    }
    case pBorderColor: {
        // The border colour goes into bits 24-27.
        uint32_t color = static_cast<uint32_t>(value & 0x0F) << 24;
        if (inRow_) borderTarget() = (borderTarget() & 0xF0FFFFFFu) | color;
        else setTableFlags((ParProps.TableFlags & 0xF0FFFFFFu) | color);
        break;
    }
    case pWBitmap:
    case pDIBitmap:
    case pWMetafile:
        // picKind_ is 2 for a device bitmap, 1 for a DIB and 0 for a metafile. A picture without
        // one of these words is dropped.
        picKind_ = index == pWBitmap ? 2 : index == pDIBitmap ? 1 : 0;
        picKindGiven_ = true;
        if (index == pWMetafile) {
            if (!picData_) picData_ = std::make_unique<TMemoryStream>();
            // The header room is reserved only before any picture data has arrived.
            if (picData_->Size() == 0 && hexBuf_.empty()) {
                // Room for the placeable header, written when the picture ends.
                static const char room[TMetafile::PlaceableHeaderSize] = {};
                picData_->WriteBuffer(room, sizeof room);
            }
        }
        break;
    case pPicW: picW_ = value; break;
    case pPicH: picH_ = value; break;
    case pPicWGoal: picWGoal_ = value; break;
    case pPicHGoal: picHGoal_ = value; break;
    case pPicScaleX: picScaleX_ = value; break;
    case pPicScaleY: picScaleY_ = value; break;
    case pBitsPixel: bitsPixel_ = value; break;
    case pPlanes: planes_ = value; break;
    case pWidthBytes: widthBytes_ = value; break;
    case pObjTag: objTag_ = static_cast<uint16_t>(value); break;
    case pObjWidth: objWidth_ = value; break;
    case pObjHeight: objHeight_ = value; break;
    case pFootnoteNumber:
        if (curStamp_) curStamp_->Value = static_cast<uint32_t>(value);
        break;
    case pCols:
    // Section and page-number words are accepted and ignored.
    case pPgnX:
    case pPgnY:
    case pPgnStart:
    case pSectionBreak:
    case pPageNumbers: break;
    case pUnicode: unicodeChar(value); break;
    case pUnicodeSkip: unicodeSkip_ = std::clamp(value, 0, maxUnicodeSkip); break;
    case pFontFamily:
        if (dest_ == rdsFontTable) fontFamily_ = value;
        break;
    case pFontCharset:
        if (dest_ == rdsFontTable) fontCharset_ = std::clamp(value, 0, 255);
        break;
    case pDefaultFont:
        if (value >= 0 && value < rtFontsUsable) defaultFontNumber_ = value;
        break;
    case pStyle:
    case pOtherStyle: break;
    default: return rtReadBadProperty;
    }
    return rtReadOk;
}

uint8_t TRtRtfReader::styleProperty(int index, int32_t value) {
    switch (index) {
    // Only style 0's font and size are kept, as document defaults. "\cs", "\ds" and "\ts" set -1,
    // so those styles change nothing.
    case pStyle: styleNumber_ = value; break;
    case pOtherStyle: styleNumber_ = -1; break;
    case pFont:
        if (styleNumber_ == 0 && value >= 0 && value < rtFontsUsable) defaultFont_ = static_cast<uint8_t>(fontMap_[value]);
        break;
    case pFontSize:
        if (styleNumber_ == 0) defaultSize_ = static_cast<uint8_t>(std::clamp(value / 2, 1, 255));
        break;
    default: break;  // the rest of a style is not kept
    }
    return rtReadOk;
}

TCharAttr TRtRtfReader::plainAttr() const {
    // Default font and size; every other field keeps its default value.
    TCharAttr a;
    a.Font = defaultFont_;
    a.Size = defaultSize_;
    return a;
}

uint8_t TRtRtfReader::nearestPaletteColor(int32_t index) const {
    // Index 0 or an unknown index gives 0. Otherwise the palette entry from 1 on with the smallest
    // squared RGB distance wins, the first one on a tie.
    if (index <= 0 || index >= static_cast<int32_t>(colorTable_.size())) return 0;
    const TRtPaletteEntry& want = colorTable_[index];
    uint8_t best = 0;
    long bestDistance = -1;
    for (int i = 1; i < rtColorCount; ++i) {
        const TRtPaletteEntry& e = Header->Palette[i];
        long dr = e.Red - want.Red, dg = e.Green - want.Green, db = e.Blue - want.Blue;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<uint8_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// ---------------------------------------------------------------- pictures

void TRtRtfReader::resetPicture() {
    picData_.reset();
    hexBuf_.clear();
    picWGoal_ = picHGoal_ = picW_ = picH_ = picScaleX_ = picScaleY_ = 0;
    picKind_ = 0;
    picKindGiven_ = false;
    picTooLarge_ = false;
    haveNibble_ = false;
    bitsPixel_ = planes_ = widthBytes_ = 0;
}

void TRtRtfReader::pictureDigit(int c) {
    // Two hex digits make one byte. A leftover odd digit is dropped by resetPicture.
    if (!haveNibble_) {
        nibble1_ = static_cast<char>(c);
        haveNibble_ = true;
        return;
    }
    haveNibble_ = false;
    pictureByte(static_cast<uint8_t>(hexValue(nibble1_) * 16 + hexValue(c)));
}

void TRtRtfReader::pictureByte(uint8_t b) {
    // Once a picture is too large, every further byte is ignored until the next picture.
    if (picTooLarge_ || !picData_) return;
    hexBuf_ += static_cast<char>(b);
    if (static_cast<int>(hexBuf_.size()) < hexFlushSize) return;
    // The limit is checked at each flush, so a picture can exceed MaxPicture by less than one
    // chunk before it is dropped.
    if (picData_->Size() + static_cast<int64_t>(hexBuf_.size()) > MaxPicture) {
        // Too large to keep: dropped, and the reading goes on.
        picTooLarge_ = true;
        picData_->SetSize(0);
        hexBuf_.clear();
        return;
    }
    picData_->WriteBuffer(hexBuf_.data(), static_cast<int64_t>(hexBuf_.size()));
    hexBuf_.clear();
}

void TRtRtfReader::finishPicture() {
    if (!picData_ || picTooLarge_ || !picKindGiven_) {
        resetPicture();
        return;
    }
    // The partly filled last chunk is written before the bytes are copied out.
    if (!hexBuf_.empty()) picData_->WriteBuffer(hexBuf_.data(), static_cast<int64_t>(hexBuf_.size()));
    hexBuf_.clear();
    std::string data(static_cast<size_t>(picData_->Size()), '\0');
    if (!data.empty()) std::memcpy(data.data(), picData_->Memory(), data.size());
    TObjectEntry* entry = nullptr;
    if (picKind_ == 2 || picKind_ == 1) {
        auto bitmap = std::make_unique<TBitmap>();
        bool ok = picKind_ == 2 ? loadDeviceBits(*bitmap, {picW_, picH_, planes_, bitsPixel_, widthBytes_, data})
                                : loadPackedDib(*bitmap, data);
        if (ok) entry = Text->AddObject(bitmap.release(), 0);
    } else if (data.size() >= static_cast<size_t>(TMetafile::PlaceableHeaderSize)) {
        TMetafile::writePlaceableHeader(data, picW_, picH_);
        auto metafile = std::make_unique<TMetafile>();
        metafile->loadFromBytes(data);
        metafile->SetWidth(picW_);
        metafile->SetHeight(picH_);
        entry = Text->AddObject(metafile.release(), 0);
    }
    if (entry) {
        // The goal size is scaled by a percentage. Example: "\picwgoal1440\picscalex50" gives 720
        // twips.
        entry->WidthTw = picScaleX_ ? RtMulDiv(picWGoal_, picScaleX_, 100) : picWGoal_;
        entry->HeightTw = picScaleY_ ? RtMulDiv(picHGoal_, picScaleY_, 100) : picHGoal_;
        entry->Used = 1;
        TCharAttr keep = CharProps;
        CharProps.Special |= spObject;
        CharProps.Tag = entry->Number;
        // The picture is stored as one object character that refers to the entry by number.
        storeChar(rtObjectByNumber);
        CharProps.Special = keep.Special;
        CharProps.Tag = keep.Tag;
    }
    resetPicture();
}
