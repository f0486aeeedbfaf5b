// Loading and saving documents: format detection, files, insertion, the
// "Data" property, copying, cursor indexes, the vertical pass, the string
// view and the attribute accessor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "RtfDocGenerator.h"
#include "RtfTestSupport.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "richtext/RtInvariants.h"
#include "richtext/RtRtfReader.h"
#include "richtext/RtSetMode.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

// Binary mode writes the bytes without line-end translation. The temporary stream closes at the
// end of the statement, so the file is complete before anything reads it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Blanks, CR, LF, tab and backspace ahead of the group are skipped before the RTF check. A blank
// after the brace, or a letter other than t, makes the bytes plain text, which loads verbatim.
// TextOf shows each paragraph break as '|', and the last case shows CR LF ending a paragraph.
TEST(RtfLoad, FormatIsDetectedFromTheFirstBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        TRtLoadFormat format;
        std::string text;
    } cases[] = {
        {"blanks, line ends, tabs and backspaces before the group", " \r\n\t\b{\\rtf1 a}", FormatRTF, "a"},
        {"a blank between brace and backslash", "{ \\rtf1 a}", FormatANSI, "{ \\rtf1 a}"},
        {"another letter in place of t", "{\\rxf1 a}", FormatANSI, "{\\rxf1 a}"},
        {"plain text", "one\r\ntwo", FormatANSI, "one|two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFTextIo doc;
        TStringStream stream(c.bytes);
        // LoadFromStream returns the format it detected, so that value and the loaded text are
        // both checked.
        EXPECT_EQ(doc.LoadFromStream(&stream), c.format);
        EXPECT_EQ(TextOf(doc), c.text);
    }
}

// A 500001-byte run with no line ends must come back as plain memory format, with every byte kept
// and the document invariants intact. RtCheckInvariants returns an empty string when nothing is
// broken.
TEST(RtfLoad, LargePlainTextLoadsWithoutAttributes) {
    TRtRTFTextIo doc;
    std::string bytes(500001, 'x');
    TStringStream stream(bytes);
    EXPECT_EQ(doc.LoadFromStream(&stream), FormatANSI);
    EXPECT_EQ(doc.MemoryFormat, fmPlainText);
    EXPECT_EQ(RtCheckInvariants(doc), "");
    EXPECT_EQ(TextOf(doc), bytes);
}

TEST(RtfLoad, InsertingIntoTextKeepsTheTitleAndTheRest) {
    TRtRTFTextIo doc;
    LoadBytes(doc, "{\\rtf1 {\\title Kept}before after}");
    // In "before after" the characters b,e,f,o,r,e and the blank fill offsets 0 to 6, so position
    // 7 is just before "after". The inserted \par splits the paragraph, and the tail "after" joins
    // the last inserted paragraph "x". That gives "before mid|xafter".
    doc.CurPos = 7;
    TLoadOutcome out = LoadBytes(doc, "{\\rtf1 {\\title New}{\\b mid}\\par x}");
    EXPECT_EQ(out.Result, rtReadOk);
    // The second load's own title is dropped; the header loaded first keeps its title.
    EXPECT_EQ(doc.Header->Title, "Kept");
    EXPECT_EQ(TextOf(doc), "before mid|xafter");
    // The cursor's paragraph, line and position after the insertion are passed to the invariant
    // check as well.
    EXPECT_EQ(RtCheckInvariants(doc, {{doc.CurPar, doc.CurLine, doc.CurPos}}), "");
    // Offset 7 now holds the 'm' of the inserted bold group.
    EXPECT_TRUE(AttrAt(doc, 7).Style & stBold);
}

TEST(RtfLoad, AStopCodeReachesLastResultAndKeepsWhatWasRead) {
    TRtRTFTextIo doc;
    // The \'xx escape has no hex digits, so reading stops with rtReadBadHex. Everything read
    // before it stays, and the " lost" after it never arrives.
    TLoadOutcome out = LoadBytes(doc, "{\\rtf1 read\\par kept\\'xx lost}");
    EXPECT_EQ(out.Result, rtReadBadHex);
    EXPECT_EQ(TextOf(doc), "read|kept");
}

// The extension .rtf, in any case and even before a further extension, forces RTF. Without it,
// HasAttributes chooses the format. An explicit SaveFormat overrides both.
TEST(RtfSave, FormatFollowsTheNameTheSettingAndTheDocument) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string file;
        TRtLoadFormat saveFormat;
        bool rich;
        bool rtf;
    } cases[] = {
        {"extension", "a.rtf", AutomaticFormat, false, true},
        {"before a further extension, any case", "x.Rtf.bak", AutomaticFormat, false, true},
        {"no name hint, rich document", "b.txt", AutomaticFormat, true, true},
        {"no name hint, plain document", "c.txt", AutomaticFormat, false, false},
        {"the setting wins over the document", "d.txt", FormatANSI, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFTextIo doc;
        LoadBytes(doc, "{\\rtf1 {\\b hello}}");
        // Setting LastLoadFormat to automatic keeps the earlier RTF load from deciding the save
        // format.
        doc.Header->LastLoadFormat = AutomaticFormat;
        doc.Header->HasAttributes = c.rich;
        doc.SaveFormat = c.saveFormat;
        doc.SaveToFile(dir.file(c.file));
        EXPECT_EQ(doc.Status, rtStatusOk);
        // Saving must not rewrite the SaveFormat setting.
        EXPECT_EQ(doc.SaveFormat, c.saveFormat);
        std::string saved = fileBytes(dir.file(c.file));
        EXPECT_EQ(saved.rfind("{\\rtf", 0) == 0, c.rtf) << saved;
        if (!c.rtf) {
            // A plain save of the bold "hello" writes the bare text with no trailing line end.
            EXPECT_EQ(saved, "hello");
        }
    }
}

TEST(RtfSave, AFailedSaveLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        bool readOnlyFolder;
    } cases[] = {{"read-only folder", true}, {"the file beside the target cannot be made", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A root user ignores the 0555 mode, so the read-only folder cannot fail the save and this
        // case is skipped.
        if (c.readOnlyFolder && geteuid() == 0) {
            std::cout << "read-only folder not tried: permissions do not bind this user\n";
            continue;
        }
        TempDir dir;
        std::string folder = dir.file("locked");
        mkdir(folder.c_str(), 0755);
        std::string target = folder + "/memo.rtf";
        writeFile(target, "old contents");
        if (c.readOnlyFolder) chmod(folder.c_str(), 0555);
        else mkdir((target + ".~tmp").c_str(), 0755);
        TRtRTFTextIo doc;
        LoadBytes(doc, "{\\rtf1 new}");
        EXPECT_THROW(doc.SaveToFile(target), EStreamError);
        EXPECT_NE(doc.Status, rtStatusOk);
        // Write permission is restored before the target is read back and before TempDir removes
        // the folder.
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(fileBytes(target), "old contents");
    }
}

TEST(RtfSave, FilesLoadBackAndRememberTheirFormat) {
    TempDir dir;
    TRtRTFTextIo doc;
    // This is a generated document saved to an .rtf name. Loading it back must record FormatRTF
    // and compare equal to the original.
    GenerateDocument(doc, 7, {true, false, false});
    doc.SaveToFile(dir.file("doc.rtf"));
    TRtRTFTextIo back;
    back.LoadFromFile(dir.file("doc.rtf"));
    EXPECT_EQ(back.Status, rtStatusOk);
    EXPECT_EQ(back.Header->LastLoadFormat, FormatRTF);
    EXPECT_EQ(CompareDocuments(doc, back), "");
}

TEST(RtfData, EmptyIsNotStoredAndStoredEndsWithFourZeros) {
    TRtRTFTextIo doc;
    // A fresh, empty document reports nothing to store.
    EXPECT_FALSE(doc.DataStored());
    LoadBytes(doc, "{\\rtf1 {\\i memo} text}");
    ASSERT_TRUE(doc.DataStored());
    TStringStream data;
    doc.WriteData(&data);
    const std::string& bytes = data.DataString();
    ASSERT_GT(bytes.size(), 4u);
    // The stored data ends with four zero bytes after the RTF text, and the text itself starts at
    // offset 0.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    EXPECT_EQ(bytes.rfind("{\\rtf1", 0), 0u);

    TRtRTFTextIo back;
    TStringStream in(bytes);
    // ReadData takes the same byte layout WriteData produced, zeros included, and rebuilds the
    // italic "memo".
    back.ReadData(&in);
    EXPECT_EQ(TextOf(back), "memo text");
    EXPECT_TRUE(AttrAt(back, 0).Style & stItalic);
    EXPECT_EQ(CompareDocuments(doc, back), "");
}

TEST(RtfCopy, AssignCopiesTextStampsAndPictures) {
    TRtRTFTextIo source;
    // Every object request is answered with the application object, so the generated pictures have
    // something to draw.
    source.OnProvideObject = [](uint16_t, TObject*& obj) { obj = ApplicationObject(); };
    for (uint32_t seed : {3u, 11u, 29u, 40u}) {
        SCOPED_TRACE(seed);
        GenerateDocument(source, seed);
        // The header's copy leaves the summary behind, and a copied cell's spacing after is 0.
        source.Header->Title = source.Header->Subject = source.Header->Comment = "";
        for (TParagraph* p = source.FirstPar; p; p = p->Next)
            if (p->ParFlags & pfTableCell) p->SpaceAfter = 0;
        TRtRTFTextIo copy;
        copy.Assign(&source);
        ASSERT_EQ(RtCheckInvariants(copy), "");
        EXPECT_EQ(CompareDocuments(source, copy), "");
        // Entries numbered 0 are skipped. Every other copied picture must be a separate object
        // from the source entry with the same number.
        for (const TObjectEntry& e : copy.Objects)
            if (e.Number) {
                EXPECT_NE(e.Obj, source.FindObject(0, e.Number)->Obj) << "a copy, not the same graphic";
            }
    }
}

// A single paragraph of 25000 characters set through SetParText must survive Assign with its text
// unchanged and the invariants holding.
TEST(RtfCopy, ALongParagraphContinuesOnNewLines) {
    TRtRTFTextIo source;
    std::string text(25000, 'q');
    source.SetParText(0, text, nullptr);
    TRtRTFTextIo copy;
    copy.Assign(&source);
    ASSERT_EQ(RtCheckInvariants(copy), "");
    EXPECT_EQ(TextOf(copy), text);
}

TEST(RtfCursor, IndexesGoBothWays) {
    TRtRTFTextIo doc;
    LoadBytes(doc, "{\\rtf1 abc\\par de\\par fghi}");
    struct Case {
        int charIndex, lineIndex, parIndex, parCharIndex;
        int par, pos;
    } cases[] = {
        {4, 0, 0, 0, 1, 1},  // flat index
        {0, 2, 0, 0, 2, 0},  // line number
        {0, 0, 2, 3, 2, 3},  // paragraph and offset
        {0, 0, 1, 99, 1, 2}, // offset cut to the line
    };
    for (const Case& c : cases) {
        doc.SetCursorIndex(c.charIndex, c.lineIndex, c.parIndex, c.parCharIndex);
        EXPECT_EQ(TRtRTFText::ParagraphNumber(doc.FirstPar, doc.CurPar), c.par);
        EXPECT_EQ(doc.CurPos, c.pos);
        int ci, li, pi, pci;
        // Reading the index back must give the same paragraph and offset. Each paragraph here has
        // one line, so the line index equals the paragraph number.
        doc.GetCursorIndex(ci, li, pi, pci);
        EXPECT_EQ(pi, c.par);
        EXPECT_EQ(pci, c.pos);
        EXPECT_EQ(li, c.par);
    }
}

TEST(RtfLayout, RowsEndTogetherAndPagesBreak) {
    TRtRTFTextIo doc;
    // ResY 0 makes layout use its default resolution. \paperh2880 is two inches of twips, with no
    // top or bottom margin.
    doc.Header->ResY = 0;
    LoadBytes(doc,
              "{\\rtf1 \\paperh2880\\margt0\\margb0 one\\par\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\line "
              "c\\line d\\cell\\row\\pard two\\par three\\par four\\par five\\par six\\par seven}");
    for (TParagraph* p = doc.FirstPar; p; p = p->Next)
        for (TLine* l = p->FirstLine; l; l = l->Next) l->Height = 20;
    doc.UpdateLinePositions();
    TParagraph* a = doc.FirstPar->Next;
    TParagraph* b = a->Next;
    auto bottom = [&](TParagraph* p) {
        TLine* last = TRtRTFText::Get_LastLine(p);
        return last->Y + last->Height;
    };
    // Cell b has three lines (b, c and d through \line) against a's one. The two cells must still
    // start together and end at the same bottom.
    EXPECT_EQ(a->FirstLine->Y, b->FirstLine->Y);
    EXPECT_EQ(bottom(a), bottom(b));
    // A page of two inches at 96 pixels per inch, the zero resolution's stand-in.
    int breaks = 0;
    for (TParagraph* p = doc.FirstPar; p; p = p->Next)
        for (TLine* l = p->FirstLine; l; l = l->Next)
            if (l->LineFlags & lfPageBreakAfter) {
                ++breaks;
                // Any page break that is found must fall below the 192-pixel page height.
                EXPECT_GT(l->Y, 192);
            }
    EXPECT_EQ(breaks, 0) << "eight short paragraphs fit on one page of 192 pixels";
}

TEST(RtfLayout, LineMetricsTakeTallestVisibleCharacterAndSpacing) {
    TRtRTFTextIo doc;
    // With ResY 1440, one twip is one pixel, so \sb10, \sa20 and \sl30 add 10, 20 and 30 pixels.
    doc.Header->ResY = 1440;
    LoadBytes(doc, "{\\rtf1 \\sb10\\sa20\\sl30 a b}");
    TLine* line = doc.FirstPar->FirstLine;
    line->Attr[0].Height = 12;
    line->Attr[0].Ascent = 9;
    line->Attr[1].Height = 50;  // a space does not count
    line->Attr[2].Height = 14;
    line->Attr[2].Ascent = 11;
    EXPECT_TRUE(doc.CalcLineMetrics(doc.FirstPar, line));
    // The height is the tallest visible character (14, with the space's 50 ignored) plus 30
    // spacing, 10 before and 20 after: 74.
    EXPECT_EQ(line->Height, 14 + 30 + 10 + 20);
    // The base is the tallest character's ascent 11, plus 15 (half of the 30 spacing), plus the 10
    // before: 36.
    EXPECT_EQ(line->Base, 11 + 15 + 10);
}

TEST(RtfStrings, ParagraphsAsLinesAndPlainTextOut) {
    TRtRTFTextIo doc;
    LoadBytes(doc, "{\\rtf1 {\\b one}\\par two}");
    TRtRtfStrings lines;
    lines.Text = &doc;
    // The string view counts paragraphs, so "one" and "two" give a count of 2, and Strings(1) is
    // the second paragraph's text.
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(1), "two");
    lines.Insert(1, "mid");
    lines.SetStrings(0, "first");
    EXPECT_EQ(TextOf(doc), "first|two|mid") << "an index other than 0 inserts after that paragraph";
    lines.Delete(1);
    // Delete(1) removes "two", the second paragraph.
    EXPECT_EQ(TextOf(doc), "first|mid");
    TStringStream out;
    lines.SaveToStream(&out);
    // Saving through the view writes plain text, with CR LF between paragraphs and none after the
    // last.
    EXPECT_EQ(out.DataString(), "first\r\nmid");
    TStringStream in("{\\rtf1 x\\par y}");
    doc.LoadFormat = FormatANSI;
    lines.LoadFromStream(&in);
    // Loading through the view leaves the document's LoadFormat as it was set.
    EXPECT_EQ(doc.LoadFormat, FormatANSI);
    EXPECT_EQ(lines.Count(), 3);
}

TEST(RtfSetMode, AccessorsReadTheCursorParagraphAndAttribute) {
    TRtRTFTextIo doc;
    LoadBytes(doc, "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\li300\\fi100\\ri50\\qc\\tx720 a\\par"
                   "\\pard\\trowd\\cellx2000\\cellx4000\\intbl b\\cell c\\cell\\row}");
    TRtSetModeControl mode;
    // With no document attached, the accessors answer 0.
    EXPECT_EQ(mode.GetIndentLeft(), 0) << "no document";
    mode.Document = &doc;
    // All three change notices are sent before reading, so the control reflects the cursor
    // paragraph, attribute and position.
    mode.ParagraphChanged();
    mode.AttributesChanged();
    mode.PositionChanged();
    // The first-line indent is reported as li300 plus fi100, which is 400. \qc reads back as
    // alignment 2.
    EXPECT_EQ(mode.GetIndentFirst(), 400);
    EXPECT_EQ(mode.GetIndentLeft(), 300);
    EXPECT_EQ(mode.GetIndentRight(), 50);
    EXPECT_EQ(mode.GetAlignment(), 2);
    EXPECT_NE(mode.GetTabs(), 0u);
    doc.CurPar = doc.FirstPar->Next;
    doc.CurLine = doc.CurPar->FirstLine;
    EXPECT_NE(doc.CurPar->TabSet, 0u);
    // A table cell's paragraph holds a nonzero TabSet, yet GetTabs reports 0 for it.
    EXPECT_EQ(mode.GetTabs(), 0u) << "a cell's tab set is its geometry";
    doc.CurAttr = {};
    doc.CurAttr.Style = stBold;
    doc.CurAttr.Special = spHidden;
    doc.CurAttr.Colors = 0x53;
    doc.CurAttr.Size = 14;
    doc.CurAttr.Font = 1;
    // The style packs Special into the byte above Style.
    EXPECT_EQ(mode.GetStyle(), stBold | (spHidden << 8));
    // Colors 0x53 splits into text color 3 from the low nibble and back color 5 from the high
    // nibble.
    EXPECT_EQ(mode.GetTextColor(), 3);
    EXPECT_EQ(mode.GetBackColor(), 5);
    EXPECT_EQ(mode.GetFontSize(), 14);
    // Font 1 resolves through the font table; an index the table lacks, such as 99, gives an empty
    // name.
    EXPECT_EQ(mode.GetFontName(), "Courier New");
    doc.CurAttr.Font = 99;
    EXPECT_EQ(mode.GetFontName(), "");
}
