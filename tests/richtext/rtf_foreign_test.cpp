// RTF written by another program: the committed LibreOffice fixtures
// (made again by fixtures/make-fixtures.sh), and our generated documents
// sent through LibreOffice Writer and read back.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "RtfDocGenerator.h"
#include "RtfTestSupport.h"
#include "richtext/RtInvariants.h"
#include "richtext/RtTestDoc.h"
#include "richtext/RtTextReader.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "ui/Metafile.h"

namespace {

std::vector<TParagraph*> paragraphs(TRtRTFText& doc) {
    std::vector<TParagraph*> v;
    for (TParagraph* p = doc.FirstPar; p; p = p->Next) v.push_back(p);
    return v;
}

std::string textOf(const TParagraph* p) {
    std::string s;
    for (const TLine* l = p->FirstLine; l; l = l->Next) s.append(l->Text.get(), l->Length);
    return s;
}

// The attribute of the first character of the first occurrence of the text.
TCharAttr attrOf(TRtRTFText& doc, const std::string& text) {
    for (TParagraph* p : paragraphs(doc)) {
        std::string s = textOf(p);
        size_t at = s.find(text);
        if (at == std::string::npos) continue;
        for (TLine* l = p->FirstLine; l; l = l->Next) {
            if (at < l->Length) return l->Attr[at];
            at -= l->Length;
        }
    }
    ADD_FAILURE() << "\"" << text << "\" not found";
    return TCharAttr{};
}

// Cells of each row, in order.
std::vector<int> cellsPerRow(TRtRTFText& doc) {
    std::vector<int> rows;
    int cells = 0;
    for (TParagraph* p : paragraphs(doc)) {
        if (!(p->ParFlags & pfTableCell)) continue;
        ++cells;
        if (!(p->ParFlags & pfCellFollows)) {
            rows.push_back(cells);
            cells = 0;
        }
    }
    return rows;
}

std::set<std::pair<int, int>> tabsOf(TRtRTFText& doc, const TParagraph* p) {
    std::set<std::pair<int, int>> tabs;
    for (int i = 0; i < rtTabsUsable; ++i)
        if (p->TabSet & (1u << i)) tabs.insert({doc.Header->TabPosTw[i], doc.Header->TabKind[i]});
    return tabs;
}

void loadFixture(TRtRTFTextIo& doc, const std::string& name) {
    std::string bytes = fileBytes(std::string(RT_FIXTURE_DIR) + "/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    TLoadOutcome out = LoadBytes(doc, bytes);
    ASSERT_EQ(out.Result, rtReadOk);
    ASSERT_EQ(RtCheckInvariants(doc), "");
}

}  // namespace

TEST(RtfForeign, LetterFromHtml) {
    TRtRTFTextIo doc;
    loadFixture(doc, "letter.rtf");
    std::vector<TParagraph*> ps = paragraphs(doc);
    struct Text {
        int par;
        std::string text;
    } texts[] = {
        {0, "Plain start bold words and italic end."},
        {1, "Caf\xE9 \x96 it\x92s 5 \x80"},
        {2, "\x95\tFirst point"},
        {3, "\x95\tSecond point"},
        {4, "Visit our pagehttps://example.org/eyes today."},
    };
    for (const Text& t : texts) {
        ASSERT_LT(t.par, static_cast<int>(ps.size()));
        EXPECT_EQ(textOf(ps[t.par]), t.text);
    }
    struct Run {
        std::string text;
        uint8_t style, special;
    } runs[] = {
        {"bold words", stBold, 0},
        {"italic", stItalic, 0},
        {"Plain", 0, 0},
        {"our page", stHyperlink | stUnderline, 0},
        {"https://", 0, spHidden},
    };
    for (const Run& r : runs) {
        TCharAttr a = attrOf(doc, r.text);
        EXPECT_EQ(a.Style & ~stBlockMarked, r.style) << r.text;
        EXPECT_EQ(a.Special, r.special) << r.text;
    }
    EXPECT_EQ(ps[2]->IndentLeft, 709) << "bullet paragraphs are indented";
    EXPECT_EQ(cellsPerRow(doc), (std::vector<int>{3, 3}));
    std::vector<std::string> cells;
    for (TParagraph* p : ps)
        if (p->ParFlags & pfTableCell) cells.push_back(textOf(p));
    EXPECT_EQ(cells, (std::vector<std::string>{"A1", "B1", "", "A2", "B2", "C2"}));
    TCharAttr picture = attrOf(doc, std::string(1, rtObjectByNumber));
    ASSERT_TRUE(picture.Special & spObject);
    auto* metafile = dynamic_cast<TMetafile*>(doc.FindObject(0, picture.Tag)->Obj);
    ASSERT_NE(metafile, nullptr) << "the metafile of the other program's picture";
    ASSERT_NE(metafile->recordBitmap(), nullptr);
    QImage image = metafile->recordBitmap()->toImage();
    EXPECT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(textOf(ps.back()), "Last line.") << "no empty paragraph after the last mark";
}

TEST(RtfForeign, TabsAlignmentAndHiddenTextFromOpenDocument) {
    TRtRTFTextIo doc;
    loadFixture(doc, "tabs.rtf");
    std::vector<TParagraph*> ps = paragraphs(doc);
    ASSERT_GE(ps.size(), 3u);
    EXPECT_EQ(textOf(ps[0]), "Name\tRight\tMid\t12.50");
    EXPECT_EQ(tabsOf(doc, ps[0]), (std::set<std::pair<int, int>>{
                                      {1440, tkLeft}, {3600, tkRight}, {5040, tkCenter}, {7200, tkDecimal}}));
    EXPECT_EQ(textOf(ps[1]), "Centred strong line");
    EXPECT_EQ(ps[1]->Align, 2);
    EXPECT_EQ(ps[1]->IndentLeft, 720);
    EXPECT_TRUE(attrOf(doc, "strong").Style & stBold);
    EXPECT_EQ(textOf(ps[2]), "Seen secrettext");
    EXPECT_TRUE(attrOf(doc, "secret").Special & spHidden);
    EXPECT_FALSE(attrOf(doc, "text").Special & spHidden);
    EXPECT_EQ(doc.Header->PageWidth, 11906);
    EXPECT_EQ(doc.Header->MarginLeft, 1134);
}

TEST(RtfForeign, GeneratedDocumentsThroughLibreOffice) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice Writer is not installed";
    TempDir dir;
    const int documents = 12;
    std::vector<std::unique_ptr<TRtRTFTextIo>> originals;
    std::string files;
    for (int i = 0; i < documents; ++i) {
        auto doc = std::make_unique<TRtRTFTextIo>();
        if (i == 0)
            LoadBytes(*doc, "{\\rtf1 \\tx720\\tqr\\tx2880\\tqc\\tx4320\\li360\\fi-180\\qr first\\tab x\\par\\trowd\\cellx2000\\cellx5000\\cellx7000\\intbl A1\\cell\\qc B1\\cell "
                            "C1\\cell\\row\\trowd\\cellx3000\\cellx6000\\intbl A2\\cell B2\\cell\\row\\pard after}");
        else
            GenerateDocument(*doc, 500 + i, {false, false, false, false, false, false, false});
        std::string name = "doc" + std::to_string(i) + ".rtf";
        std::ofstream(dir.file(name), std::ios::binary) << SaveRtf(*doc);
        files += " '" + dir.file(name) + "'";
        originals.push_back(std::move(doc));
    }
    std::string command = "cd '" + dir.path() + "' && HOME='" + dir.path() +
                          "' soffice --headless --convert-to rtf --outdir out" + files + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // What LibreOffice writes differently, and why it is not compared:
    // - page size and margins: kept in hundredths of a millimetre and drawn to a nearby paper
    //   size, so equal within a millimetre (57 twips);
    // - the last paragraph: our RTF gives its properties inside the groups that close before the
    //   end of the text, and LibreOffice takes a paragraph's properties where it ends;
    // - an empty paragraph: written without its indents and tab stops;
    // - paragraph properties after a nested group: our RTF scopes tab stops and borders in
    //   groups and writes only what changed; LibreOffice (7.x) does not give all of them back
    //   at the group's end, so generated documents have no tab stops or borders, and tab stops
    //   and indents are compared on the first document, where no group is involved;
    // - generated tables: in some generated documents LibreOffice loses paragraphs around the
    //   rows, so cell texts are compared on the first document, a plain table of two rows;
    // - line spacing: written as a multiple of the font's line ("\slmult1"), not in twips;
    // - spacing after a table cell: the set keeps the row's equalising space there;
    // - background colour: written as shading or highlighting, which the set does not read;
    // - protected text ("\shad") is shadowed text to LibreOffice and may be dropped with it;
    // - underline beside double underline (the hyperlink style): one underline kind, the double one;
    // - blanks in a row: written as six-per-em spaces with a blank fallback, which read as
    //   twice as many blanks, so the documents have no two blanks in a row;
    // - a page break before a paragraph: written as "\\pagebb", which the set does not read;
    // - superscript together with subscript: one position only, so such characters are not compared;
    // - colours: LibreOffice writes its 16 standard colours first and other colours after them,
    //   where the set's 15-entry limit drops them, so the documents use the first eight standard
    //   colours as text colours and no background;
    // - colour indexes: the colour table is rebuilt, so colours compare by their red, green and blue.
    for (int i = 0; i < documents; ++i) {
        SCOPED_TRACE("document " + std::to_string(i));
        TRtRTFTextIo& original = *originals[i];
        TRtRTFTextIo back;
        std::string bytes = fileBytes(dir.file("out/doc" + std::to_string(i) + ".rtf"));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(LoadBytes(back, bytes).Result, rtReadOk);
        // LibreOffice keeps page sizes in hundredths of a millimetre and moves a page within a
        // millimetre of a known paper size onto it.
        const int pageUnit = 57;
        const TTextHeader& he = *original.Header;
        const TTextHeader& hb = *back.Header;
        EXPECT_NEAR(hb.PageWidth, he.PageWidth, pageUnit);
        EXPECT_NEAR(hb.PageHeight, he.PageHeight, pageUnit);
        EXPECT_NEAR(hb.MarginLeft, he.MarginLeft, pageUnit);
        EXPECT_NEAR(hb.MarginRight, he.MarginRight, pageUnit);
        EXPECT_NEAR(hb.MarginTop, he.MarginTop, pageUnit);
        EXPECT_NEAR(hb.MarginBottom, he.MarginBottom, pageUnit);
        std::vector<TParagraph*> pe = paragraphs(original), pb = paragraphs(back);
        ASSERT_GE(pb.size(), pe.size());
        for (size_t n = 0; n < pe.size(); ++n) {
            SCOPED_TRACE("paragraph " + std::to_string(n));
            TParagraph* a = pe[n];
            TParagraph* b = pb[n];
            ASSERT_EQ(textOf(b), textOf(a));
            bool last = n + 1 == pe.size();
            if (!last) {
                EXPECT_EQ(b->Align, a->Align);
            }
            bool cell = (a->ParFlags & pfTableCell) != 0;
            EXPECT_EQ((b->ParFlags & pfTableCell) != 0, cell);
            if (!cell && !last && !textOf(a).empty()) {
                EXPECT_EQ(b->IndentLeft, a->IndentLeft);
                EXPECT_EQ(b->IndentFirst, a->IndentFirst);
                EXPECT_EQ(b->IndentRight, a->IndentRight);
                EXPECT_EQ(tabsOf(back, b), tabsOf(original, a));
            }
            for (int i = 0; i < static_cast<int>(textOf(a).size()); ++i) {
                int at = i;
                const TLine* la = a->FirstLine;
                while (at >= la->Length) at -= la->Length, la = la->Next;
                int bt = i;
                const TLine* lb = b->FirstLine;
                while (bt >= lb->Length) bt -= lb->Length, lb = lb->Next;
                const TCharAttr& x = la->Attr[at];
                const TCharAttr& y = lb->Attr[bt];
                SCOPED_TRACE("character " + std::to_string(i));
                auto style = [](uint8_t st) {
                    if (st & stHyperlink) st &= static_cast<uint8_t>(~stUnderline);
                    if ((st & stSuperscript) && (st & stSubscript))
                        st &= static_cast<uint8_t>(~(stSuperscript | stSubscript));
                    return st;
                };
                if ((x.Style & stSuperscript) && (x.Style & stSubscript)) continue;
                EXPECT_EQ(style(y.Style), style(x.Style));
                EXPECT_EQ(y.Special & spHidden, x.Special & spHidden);
                EXPECT_EQ(y.Size, x.Size);
                EXPECT_EQ(hb.FontName[y.Font], he.FontName[x.Font]);
                const TRtPaletteEntry& cx = he.Palette[x.Colors & 0x0F];
                const TRtPaletteEntry& cy = hb.Palette[y.Colors & 0x0F];
                EXPECT_EQ(std::tie(cy.Red, cy.Green, cy.Blue), std::tie(cx.Red, cx.Green, cx.Blue));
            }
        }
    }
}

namespace {

// Converts the files in the folder with LibreOffice Writer into its "out"
// folder. Writer keeps its profile in the folder, so runs in parallel do not
// meet. Filter: the import filter, or "" to let Writer choose.
bool convertWithWriter(const TempDir& dir, const std::vector<std::string>& names, const std::string& target,
                       const std::string& filter = "") {
    std::string command = "cd '" + dir.path() + "' && HOME='" + dir.path() + "' soffice -env:UserInstallation=file://" +
                          dir.path() + "/profile --headless";
    if (!filter.empty()) command += " '--infilter=" + filter + "'";
    command += " --convert-to " + target + " --outdir out";
    for (const std::string& name : names) command += " '" + name + "'";
    command += " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool writerInstalled() { return std::system("command -v soffice > /dev/null 2>&1") == 0; }

std::string fontOf(TRtRTFText& doc, const TCharAttr& a) { return doc.Header->FontName[a.Font]; }

}  // namespace

// Documents as a word processor writes them (Writer's own RTF, from HTML),
// loaded: the text as Writer shows it, paragraph for paragraph with no extra
// one, and what each document is about.
TEST(RtfForeign, WriterDocumentsLoadAsWriterShowsThem) {
    if (!writerInstalled()) GTEST_SKIP() << "LibreOffice Writer is not installed";
    struct Case {
        std::string name, html;
        std::vector<std::string> paragraphs;
        std::function<void(TRtRTFTextIo&, const std::vector<TParagraph*>&)> check;
    };
    const std::vector<Case> cases = {
        {"superscript", "<p>x<sup>2</sup></p><p align=\"center\">b c</p>", {"x2", "b c"},
         [](TRtRTFTextIo& doc, const std::vector<TParagraph*>& ps) {
             EXPECT_TRUE(attrOf(doc, "2").Style & stSuperscript);
             EXPECT_FALSE(attrOf(doc, "b c").Style & (stSuperscript | stSubscript));
             EXPECT_EQ(ps[0]->Align, 0);
             EXPECT_EQ(ps[1]->Align, 2);
         }},
        {"table-after-list",
         "<ul><li>one</li><li>two</li></ul><table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" width=\"600\">"
         "<tr><td width=\"180\">A1</td><td width=\"240\">B1</td><td width=\"180\">C1</td></tr></table><p>after</p>",
         {"\x95\tone", "\x95\ttwo", "A1", "B1", "C1", "after"},
         [](TRtRTFTextIo&, const std::vector<TParagraph*>& ps) {
             // 180, 240 and 180 of 600, in 255ths of the row.
             const int widths[] = {76, 102, 76};
             for (int i = 0; i < 3; ++i) {
                 const TParagraph* cell = ps[2 + i];
                 ASSERT_TRUE(cell->ParFlags & pfTableCell);
                 EXPECT_NEAR(static_cast<int>((cell->TabSet >> 8) & 0xFF), widths[i], 3) << "cell " << i;
             }
             EXPECT_EQ(ps[0]->IndentLeft, 709) << "the list stays indented";
         }},
        {"spacing-and-underline", "<p style=\"line-height: 115%\"><u>under</u> line</p><p>next</p>",
         {"under line", "next"},
         [](TRtRTFTextIo& doc, const std::vector<TParagraph*>& ps) {
             // 0.15 of a 12-point line, about 40 twips: nothing like a second line.
             EXPECT_GT(ps[0]->LineSpacing, 20);
             EXPECT_LT(ps[0]->LineSpacing, 60);
             EXPECT_TRUE(attrOf(doc, "under").Style & stUnderline);
             EXPECT_FALSE(attrOf(doc, "line").Style & stUnderline);
         }},
        {"highlight", "<p>a <span style=\"background: #ffff00\">marked</span> word</p>", {"a marked word"},
         [](TRtRTFTextIo& doc, const std::vector<TParagraph*>&) {
             const TRtPaletteEntry& back = doc.Header->Palette[attrOf(doc, "marked").Colors >> 4];
             EXPECT_EQ(std::tie(back.Red, back.Green, back.Blue), std::make_tuple(255, 255, 0));
             EXPECT_EQ(attrOf(doc, "word").Colors >> 4, 0);
         }},
        {"page-break", "<p>one</p><p style=\"page-break-before: always\">new page</p>", {"one", "new page"},
         [](TRtRTFTextIo&, const std::vector<TParagraph*>& ps) {
             EXPECT_FALSE(ps[0]->ParFlags & pfPageBreak);
             EXPECT_TRUE(ps[1]->ParFlags & pfPageBreak);
         }},
        {"bullets", "<ul><li>first</li><li>second</li></ul>", {"\x95\tfirst", "\x95\tsecond"},
         [](TRtRTFTextIo&, const std::vector<TParagraph*>& ps) {
             EXPECT_EQ(ps[0]->IndentLeft, 709);
             EXPECT_EQ(ps[0]->IndentFirst, 709 - 283);
         }},
    };
    TempDir dir;
    std::vector<std::string> names;
    for (const Case& c : cases) {
        std::ofstream(dir.file(c.name + ".html")) << "<html><body>" << c.html << "</body></html>";
        names.push_back(c.name + ".html");
    }
    ASSERT_TRUE(convertWithWriter(dir, names, "rtf", "HTML (StarWriter)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFTextIo doc;
        std::string rtf = fileBytes(dir.file("out/" + c.name + ".rtf"));
        ASSERT_FALSE(rtf.empty());
        ASSERT_EQ(LoadBytes(doc, rtf).Result, rtReadOk);
        ASSERT_EQ(RtCheckInvariants(doc), "");
        std::vector<TParagraph*> ps = paragraphs(doc);
        std::vector<std::string> texts;
        for (TParagraph* p : ps) texts.push_back(textOf(p));
        ASSERT_EQ(texts, c.paragraphs);
        // Writer's default: style 0's font and size, where no run names its own.
        TCharAttr last = attrOf(doc, c.paragraphs.back().substr(c.paragraphs.back().size() - 2));
        EXPECT_EQ(fontOf(doc, last), "Liberation Serif");
        EXPECT_EQ(last.Size, 12);
        c.check(doc, ps);
    }
}

// Documents of this editor as Writer reads them: its RTF converted by
// Writer to plain text gives the editor's paragraphs, character for character.
TEST(RtfForeign, EditorDocumentsReadInWriterAsTheEditorShowsThem) {
    if (!writerInstalled()) GTEST_SKIP() << "LibreOffice Writer is not installed";
    struct Case {
        std::string name, shape;
        std::function<void(TRtRTFText&)> format;
        std::string text;  // as Writer gives it, in UTF-8
    };
    const std::vector<Case> cases = {
        {"superscript-at-end", "a2|b c|d",
         [](TRtRTFText& d) {
             d.FirstPar->FirstLine->Attr[1].Style = stSuperscript;
             d.FirstPar->Next->Align = 2;
         },
         "a2\nb c\nd\n"},
        {"bullets", "\x95\tone|\x95\ttwo", nullptr, "\xE2\x80\xA2\tone\n\xE2\x80\xA2\ttwo\n"},
    };
    TempDir dir;
    std::vector<std::string> names;
    for (const Case& c : cases) {
        TRtRTFTextIo doc;
        BuildShape(doc, c.shape);
        if (c.format) c.format(doc);
        std::ofstream(dir.file(c.name + ".rtf"), std::ios::binary) << SaveRtf(doc);
        names.push_back(c.name + ".rtf");
    }
    ASSERT_TRUE(convertWithWriter(dir, names, "txt:Text"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = fileBytes(dir.file("out/" + c.name + ".txt"));
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        EXPECT_EQ(text, c.text);
    }
}
