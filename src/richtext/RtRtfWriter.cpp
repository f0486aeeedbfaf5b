/*
 * Writes a rich text document to a stream as RTF, one piece at a time. WriteHeader must run first:
 * it emits the opening brace, the font and colour tables, page size and info groups. Then, for
 * each paragraph, WriteParStart runs, followed by any WriteAttr, WriteChars, WriteObject and
 * WriteFootnote calls, and then WriteParEnd. WriteTrailer closes every group and the document.
 * Output builds up in pending_ and goes to the stream through put() when flushed. The States stack
 * mirrors the open RTF groups (document, table row, border, tab stops) and holds the paragraph
 * properties in force, so only properties that change are written. InRtfCode, ShiftOpen and
 * HiddenOpen carry character state from the attribute calls to the paragraph end.
 */
#include "richtext/RtRtfWriter.h"

#include <new>

#include "base/Streams.h"
#include "richtext/RtHeader.h"
#include "richtext/RtRtfTxt.h"
#include "ui/BitmapBits.h"
#include "ui/Graphics.h"
#include "ui/Metafile.h"

namespace {

// Pending bytes above which text and row headers go to the stream.
constexpr size_t textFlushSize = 90;
constexpr size_t rowFlushSize = 512;
// Used when an attribute has no size; RTF sizes are half points, so this is written as \fs20.
constexpr int defaultSize = 10;

// Windows font families (high nibble of the pitch-and-family byte).
std::string familyWord(int pitchAndFamily) {
    // Only the high nibble counts: 0x22 masks to 0x20 and gives \fswiss, and any nibble outside 1
    // to 5 gives \fnil.
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return "\\froman";
    case 0x20: return "\\fswiss";
    case 0x30: return "\\fmodern";
    case 0x40: return "\\fscript";
    case 0x50: return "\\fdecor";
    default: return "\\fnil";
    }
}

std::string num(long long v) { return std::to_string(v); }

// Whole-string form of AppendEscaped, used for font names, info texts and footnote text.
std::string escaped(const std::string& s) {
    std::string out;
    TRtRTFWriter::AppendEscaped(out, s.data(), static_cast<int>(s.size()));
    return out;
}

// Cell gap and border spacing: millimetres in the high nibble of byte 3.
int spacingTwips(uint32_t tableFlags) { return RtMulDiv(16 * TableSpacing(tableFlags), 567, 160); }

// The border words of one side: style, width, colour, line kind.
std::string borderSide(const std::string& side, uint32_t f, bool spacing = false) {
    // Double lines give \brdrdb and all others \brdrs. The width in points is turned into twips.
    // The colour word, and the spacing word when asked for, appear only when the top byte of the
    // flags is non-zero.
    std::string s = side + ((f & tfDouble) ? "\\brdrdb" : "\\brdrs");
    s += "\\brdrw" + num(TableLineWidth(f) * rtTwipsPerPoint);
    if (f & 0xFF000000u) s += "\\brdrcf" + num(TableLineColor(f));
    if (f & tfDotted) s += "\\brdrdot";
    if (f & tfHairline) s += "\\brdrhair";
    if (spacing && (f & 0xFF000000u)) s += "\\brsp" + num(spacingTwips(f));
    return s;
}

// Picture data: two lower-case hex digits a byte.
std::string hexBytes(const std::string& bytes) {
    static const char hex[] = "0123456789abcdef";
    // Sized to two characters per byte up front and filled in place; empty input gives an empty
    // string.
    std::string out(bytes.size() * 2, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = hex[c >> 4];
        out[2 * i + 1] = hex[c & 15];
    }
    return out;
}

}  // namespace

// Braces and backslash get a backslash. Tab and newline become control words that carry their own
// ending space. Printable ASCII is copied as is. Other bytes from 4 upward become \'hh, so 0xE9
// gives \'e9. Bytes 0 to 3 are dropped. A count of zero or less appends nothing.
void TRtRTFWriter::AppendEscaped(std::string& out, const char* text, int count) {
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '{' || c == '}' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c >= 32 && c <= 126) {
            out += static_cast<char>(c);
        } else if (c > 3) {
            out += "\\'";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// pending_ is cleared even when put fails, so failed text is never sent again.
bool TRtRTFWriter::flush() {
    bool ok = put(pending_);
    pending_.clear();
    return ok;
}

// With nothing pending, returns true without calling put.
bool TRtRTFWriter::flushWithSpace() {
    if (pending_.empty()) return true;
    // Only a control word needs the space that ends it; after a brace it would be text.
    char last = pending_.back();
    // For example, "\ql" ends in a letter and becomes "\ql ", while "{" or "}" is sent unchanged.
    if ((last >= 'a' && last <= 'z') || (last >= '0' && last <= '9')) pending_ += ' ';
    return flush();
}

// The new group starts with a copy of the enclosing group's properties, as an RTF group inherits
// them; only the kind is new.
void TRtRTFWriter::pushState(TGroupKind kind) {
    TGroupState s = States.empty() ? TGroupState{} : States.back();
    s.Kind = kind;
    States.push_back(s);
    pending_ += '{';
}

// Dropping the top entry brings back the outer group's properties, matching what the reader does
// at the closing brace.
void TRtRTFWriter::popState() {
    States.pop_back();
    pending_ += '}';
}

// Starts at index 1, so the document group at the bottom never counts.
bool TRtRTFWriter::groupOpen(TGroupKind kind) const {
    for (size_t i = 1; i < States.size(); ++i)
        if (States[i].Kind == kind) return true;
    return false;
}

// Closes groups from the innermost outward, up to and including the innermost group of this kind.
// For example, with [document, border, tabs], popTo(gkBorder) writes two closing braces. The
// document group is never popped here.
void TRtRTFWriter::popTo(TGroupKind kind) {
    if (!groupOpen(kind)) return;
    while (States.size() > 1) {
        bool last = States.back().Kind == kind;
        popState();
        if (last) break;
    }
}

// The "{\rtf1" brace stays open until WriteTrailer. The header is built in one string and written
// with a single put, bypassing pending_.
uint8_t TRtRTFWriter::WriteHeader(TStream* AStream) {
    Stream = AStream;
    Result = rtWriteOk;
    const TTextHeader& h = *Text->Header;
    std::string s = "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl";
    // Font numbers equal header slots, so the \f numbers that WriteAttr writes point to the
    // matching entries.
    auto fontEntry = [&](int number, int index) {
        s += "{\\f" + num(number) + familyWord(h.FontFamily[index]) + "\\fcharset" + num(h.FontCharset[index]) +
             " " + escaped(h.FontName[index]) + ";}";
    };
    if (!h.HasAttributes) {
        // Without attributes, only the current font is listed, as \f0; an out-of-range font index
        // falls back to slot 0.
        int index = Text->CurAttr.Font < rtFontsUsable ? Text->CurAttr.Font : 0;
        fontEntry(0, index);
    } else {
        // Stops at the first empty name, so slots after a gap are not listed.
        for (int i = 0; i < rtFontsUsable && !h.FontName[i].empty(); ++i) fontEntry(i, i);
    }
    s += "}{\\colortbl";
    // Entries follow palette order, so \cf n and \cb n in WriteAttr index this table.
    for (const TRtPaletteEntry& c : h.Palette)
        s += "\\red" + num(c.Red) + "\\green" + num(c.Green) + "\\blue" + num(c.Blue) + ";";
    s += "}";
    s += "\\paperw" + num(h.PageWidth) + "\\paperh" + num(h.PageHeight) + "\\margl" + num(h.MarginLeft) +
         "\\margr" + num(h.MarginRight) + "\\margt" + num(h.MarginTop) + "\\margb" + num(h.MarginBottom);
    if (!h.Title.empty()) s += "{\\title " + escaped(h.Title) + "}";
    if (!h.Subject.empty()) s += "{\\subject " + escaped(h.Subject) + "}";
    if (!h.Comment.empty()) s += "{\\comment " + escaped(h.Comment) + "}";
    return put(s) ? rtWriteOk : rtWriteFailed;
}

uint8_t TRtRTFWriter::WriteTrailer(TStream* AStream) {
    Stream = AStream;
    Result = rtWriteOk;
    // Raw code that runs to the end of the text is closed, or the reader would take the last braces as code.
    if (InRtfCode) {
        pending_ += "\\rtrtf0 ";
        InRtfCode = false;
    }
    // The empty last paragraph of a whole document gets a mark of its own: a
    // reader takes a mark at the end of a document as the end of the
    // paragraph before. A selection keeps the marks it holds.
    const TParagraph* last = CurPar;
    // Applies only to a whole document, to a last paragraph that is not where the selection
    // starts, is not a table cell, and has one empty line.
    if (!ToPar && last && !last->Next && last != FromPar && !(last->ParFlags & pfTableCell) &&
        !last->FirstLine->Length && !last->FirstLine->Next)
        pending_ += "\\par";
    // Closes every open group, including the document group; the final brace then closes "{\rtf1".
    while (!States.empty()) {
        States.pop_back();
        pending_ += '}';
    }
    pending_ += "\r\n}";
    return flush() ? rtWriteOk : rtWriteFailed;
}

// Compares the paragraphs starting at p with the cells recorded by writeRowHeader. Each must be a
// cell with the same flags, width, space before and line spacing, and the row must end exactly at
// the last recorded cell. With no recorded cells this returns false, so a new row header follows.
bool TRtRTFWriter::rowCellsMatch(const TParagraph* p) const {
    if (CellCount == 0) return false;
    for (int i = 0; i < CellCount; ++i, p = p->Next) {
        if (!p || !(p->ParFlags & pfTableCell)) return false;
        const TCellInfo& c = Cells[i];
        if (c.TableFlags != p->TableFlags || c.Width != CellWidth(p) || c.SpaceBefore != p->SpaceBefore ||
            c.LineSpacing != p->LineSpacing)
            return false;
        bool rowEnds = !(p->ParFlags & pfCellFollows);
        if (rowEnds != (i == CellCount - 1)) return false;
    }
    return true;
}

// Opens a row group and writes \trowd with the gap and left indent of the first cell. It then
// writes one \cellx per cell until a cell without pfCellFollows or MaxCells is reached. Each cell
// is recorded for rowCellsMatch.
void TRtRTFWriter::writeRowHeader() {
    const TParagraph* first = CurPar;
    const TTextHeader& h = *Text->Header;
    pushState(gkRow);
    pending_ += "\\pard\\trowd\\trgaph" + num(spacingTwips(first->TableFlags)) + "\\trleft" + num(first->IndentLeft);
    // \pard put the paragraph properties back to their defaults.
    TGroupState& row = States.back();
    row.IndentFirst = row.IndentLeft = row.IndentRight = 0;
    row.SpaceBefore = row.SpaceAfter = row.LineSpacing = 0;
    row.Align = 0;
    row.TableFlags = 0;
    // Usable text width: the page width less both margins.
    RowWidth = h.PageWidth - h.MarginLeft - h.MarginRight;
    CellCount = 0;
    for (const TParagraph* p = first; p && (p->ParFlags & pfTableCell) && CellCount < MaxCells; p = p->Next) {
        uint32_t f = p->TableFlags;
        if (f & tfBorder) {
            bool all = (f & tfAllSides) != 0;
            if (all || (f & tfTop)) pending_ += borderSide("\\clbrdrt", f);
            if (all || (f & tfBottom)) pending_ += borderSide("\\clbrdrb", f);
            if (all || (f & tfLeft)) pending_ += borderSide("\\clbrdrl", f);
            if (all || (f & tfRight)) pending_ += borderSide("\\clbrdrr", f);
        }
        // CellStart and CellWidth are in 255ths of the row width less the right indent. For
        // example, RowWidth 9000, zero indents, start 0 and width 128 give 9000 * 128 / 255 =
        // 4517.
        long long right = first->IndentLeft +
                          static_cast<long long>(RowWidth - first->IndentRight) * (CellStart(p) + CellWidth(p)) / 255;
        pending_ += "\\cellx" + num(right);
        Cells[CellCount++] = {p->TableFlags, static_cast<uint8_t>(CellWidth(p)), p->SpaceBefore, p->LineSpacing};
        // A failed flush stops the header here; WriteParStart returns Result right after this
        // call.
        if (pending_.size() > rowFlushSize && !flush()) return;
        if (!(p->ParFlags & pfCellFollows)) break;
    }
    pending_ += "\\intbl";
    // \pard also cleared the tab stops.
    row.TabSet = 0;
}

// A run of bordered paragraphs shares one border group while the previous paragraph was bordered,
// did not end the box, and the group is still open. Otherwise a new group is opened with \box for
// all sides or one word per side. The flags are stored in the group.
void TRtRTFWriter::writeParagraphBorder() {
    uint32_t f = CurPar->TableFlags;
    bool continues = PrevPar && (PrevPar->TableFlags & tfBorder) && !(PrevPar->TableFlags & tfBoxEnds) &&
                     groupOpen(gkBorder);
    if (continues) return;
    pushState(gkBorder);
    if (f & tfAllSides) {
        pending_ += borderSide("\\box", f, true);
    } else {
        if (f & tfTop) pending_ += borderSide("\\brdrt", f, true);
        if (f & tfBottom) pending_ += borderSide("\\brdrb", f, true);
        if (f & tfLeft) pending_ += borderSide("\\brdrl", f, true);
        if (f & tfRight) pending_ += borderSide("\\brdrr", f, true);
    }
    if (f & tfBar) pending_ += "\\brdrbar";
    if (f & tfTableLines) pending_ += "\\brdrtablin";
    States.back().TableFlags = f;
}

// Groups that no longer apply are closed first. Then come the page break and any new row, border
// or tab group. After a flush, only the paragraph properties that differ from the current group's
// are written and then stored. A std::bad_alloc while building text becomes rtWriteNoMemory.
uint8_t TRtRTFWriter::WriteParStart() {
    Result = rtWriteOk;
    try {
        const TParagraph* p = CurPar;
        bool cell = (p->ParFlags & pfTableCell) != 0;
        bool border = (p->TableFlags & tfBorder) != 0;
        if (States.empty()) pushState(gkDocument);
        // Groups that no longer apply end here.
        if (groupOpen(gkBorder) &&
            (!border || (PrevPar && (PrevPar->TableFlags & tfBoxEnds)) || (cell && !groupOpen(gkRow))))
            popTo(gkBorder);
        // A first cell whose row matches the recorded cells keeps the open row group and reuses
        // its \trowd definition.
        if (groupOpen(gkRow) && (!cell || (!(p->ParFlags & pfNotFirstCell) && !rowCellsMatch(p)))) {
            popTo(gkRow);
            CellCount = 0;
        }
        // A TabSet of zero in the state means no tab group is open, so there is nothing to close.
        if (States.back().TabSet != 0 && States.back().TabSet != p->TabSet && !cell) popTo(gkTabs);
        if (p->ParFlags & pfPageBreak) pending_ += "\\page";
        if (cell) {
            if (groupOpen(gkRow)) pending_ += "\\intbl";
            else writeRowHeader();
            if (Result) return Result;
        } else {
            if (border) writeParagraphBorder();
            // Each set bit is a tab slot. Right, centre and decimal stops get a kind word before
            // \tx; left stops get \tx only.
            if (p->TabSet != States.back().TabSet) {
                pushState(gkTabs);
                const TTextHeader& h = *Text->Header;
                for (int i = 0; i < rtTabsUsable; ++i) {
                    if (!(p->TabSet & (uint32_t(1) << i))) continue;
                    switch (h.TabKind[i]) {
                    case tkRight: pending_ += "\\tqr"; break;
                    case tkCenter: pending_ += "\\tqc"; break;
                    case tkDecimal: pending_ += "\\tqdec"; break;
                    default: break;
                    }
                    pending_ += "\\tx" + num(h.TabPosTw[i]);
                }
                States.back().TabSet = p->TabSet;
            }
        }
        // Ends the group words with a space where needed before the property words follow.
        if (!flushWithSpace()) return Result;
        TGroupState& s = States.back();
        if (p->Align != s.Align) {
            static const char* const alignWords[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
            // Only the low two bits choose the word.
            pending_ += alignWords[p->Align & 3];
        }
        // Cells never get indent words. \fi is relative to the left indent: left 720 and first 360
        // give \li720\fi-360\ri0.
        if (!cell && (p->IndentLeft != s.IndentLeft || p->IndentFirst != s.IndentFirst ||
                      p->IndentRight != s.IndentRight))
            pending_ += "\\li" + num(p->IndentLeft) + "\\fi" + num(p->IndentFirst - p->IndentLeft) + "\\ri" +
                        num(p->IndentRight);
        // Cells always write their spacing and use SpaceBefore for \sa as well. A line spacing of
        // zero leaves a bare \sl.
        if (cell || p->SpaceBefore != s.SpaceBefore || p->SpaceAfter != s.SpaceAfter ||
            p->LineSpacing != s.LineSpacing) {
            pending_ += "\\sb" + num(p->SpaceBefore) + "\\sl";
            if (p->LineSpacing) pending_ += num(p->LineSpacing);
            pending_ += "\\sa" + num(cell ? p->SpaceBefore : p->SpaceAfter);
        }
        // Stored so the next paragraph in the same group is compared against these values.
        s.IndentFirst = p->IndentFirst;
        s.IndentLeft = p->IndentLeft;
        s.IndentRight = p->IndentRight;
        s.SpaceBefore = p->SpaceBefore;
        s.SpaceAfter = p->SpaceAfter;
        s.LineSpacing = p->LineSpacing;
        s.Align = p->Align;
        flushWithSpace();
        return Result;
    } catch (const std::bad_alloc&) {
        return Result = rtWriteNoMemory;
    }
}

// While raw RTF code is open, a further code attribute adds nothing; any other attribute ends code
// mode. After \plain, the full set is written again. Font falls back to 0 if it is out of range or
// unnamed. A size of 12 gives \fs24. The low nibble of Colors is the foreground index and the high
// nibble the background, written only when non-zero.
uint8_t TRtRTFWriter::WriteAttr() {
    const TCharAttr& a = *AttrPtr;
    if (InRtfCode) {
        if (a.Special & spRtfCode) return rtWriteOk;
        pending_ += "\\rtrtf0";
        InRtfCode = false;
    }
    const TTextHeader& h = *Text->Header;
    int font = a.Font < rtFontsUsable && !h.FontName[a.Font].empty() ? a.Font : 0;
    int size = a.Size ? a.Size : defaultSize;
    pending_ += "\\plain\\f" + num(font) + "\\fs" + num(size * 2) + "\\cf" + num(a.Colors & 0x0F);
    if (a.Colors & 0xF0) pending_ += "\\cb" + num(a.Colors >> 4);
    if (a.Style & stBold) pending_ += "\\b";
    if (a.Style & stUnderline) pending_ += "\\ul";
    if (a.Style & stHyperlink) pending_ += "\\uldb";
    if (a.Style & stSuperscript) pending_ += "\\super";
    if (a.Style & stSubscript) pending_ += "\\sub";
    // Remembered so that WriteParEnd can write \nosupersub.
    ShiftOpen = (a.Style & (stSuperscript | stSubscript)) != 0;
    if (a.Style & stItalic) pending_ += "\\i";
    if (a.Style & stStrikeOut) pending_ += "\\strike";
    if (a.Special & spProtected) pending_ += "\\shad";
    // Remembered so that WriteParEnd puts \plain before \par, keeping the paragraph mark visible.
    HiddenOpen = (a.Special & spHidden) != 0;
    if (HiddenOpen) pending_ += "\\v";
    if (a.Special & spRtfCode) {
        pending_ += "\\rtrtf1";
        InRtfCode = true;
    }
    if ((a.Special & spInsertPoint) && !SkipInsertPoints) pending_ += "\\inspnt" + num(a.Tag);
    if ((a.Special & spAutomatic) && !SkipAutomatic) pending_ += "\\inaut";
    // Ends the last control word so the text that follows is not read as part of it.
    pending_ += ' ';
    return flush() ? rtWriteOk : Result;
}

// Raw code characters are copied unescaped, and all others are escaped one at a time. pending_ is
// flushed whenever it grows past textFlushSize, and again at the end.
uint8_t TRtRTFWriter::WriteChars(int Count) {
    if (!CharPtr || Count <= 0) return rtWriteOk;
    for (int i = 0; i < Count; ++i) {
        if (InRtfCode) pending_ += CharPtr[i];
        else AppendEscaped(pending_, CharPtr + i, 1);
        if (pending_.size() > textFlushSize && !flush()) return Result;
    }
    return flush() ? rtWriteOk : Result;
}

// Code mode and any super- or subscript are closed first. A cell ends with \cell, and the last
// cell of a row adds \row. Another paragraph gets \par; the last paragraph gets none here and is
// left to WriteTrailer.
uint8_t TRtRTFWriter::WriteParEnd() {
    const TParagraph* p = CurPar;
    if (InRtfCode) {
        pending_ += "\\rtrtf0 ";
        InRtfCode = false;
    }
    if (ShiftOpen) {
        pending_ += "\\nosupersub ";
        ShiftOpen = false;
    }
    if (p->ParFlags & pfTableCell) {
        pending_ += "\\cell";
        if (!(p->ParFlags & pfCellFollows)) pending_ += "\\row";
        pending_ += "\n\r";
    } else if (p->Next) {
        pending_ += HiddenOpen ? "\\plain\\par\n\r" : "\\par\n\r";
        HiddenOpen = false;
    }
    return flush() ? rtWriteOk : Result;
}

// Missing objects write nothing. A by-reference object with a tag becomes placeholder words and a
// \'01 byte. Pictures are unwrapped to their graphic. Metafiles are written as \wmetafile8, and
// bitmaps as a DIB or device bitmap depending on WriteBitmapAsDib. Empty bitmaps and other object
// types write nothing. The goal sizes are in twips.
uint8_t TRtRTFWriter::WriteObject(uint16_t Tag, uint16_t Number) {
    TObjectEntry* e = Text->FindObject(Tag, Number);
    if (!e) return rtWriteOk;
    if (e->ByReference && e->Tag) {
        pending_ += "\\rtobjtag" + num(e->Tag) + "\\rtobjw" + num(e->WidthTw) + "\\rtobjh" + num(e->HeightTw) +
                    " \\'01";
        return flush() ? rtWriteOk : Result;
    }
    TObject* obj = e->Obj;
    if (auto* picture = dynamic_cast<TPicture*>(obj)) obj = picture->Graphic();
    std::string goal = "\\picwgoal" + num(e->WidthTw) + "\\pichgoal" + num(e->HeightTw) + "\r\n";
    try {
        if (auto* metafile = dynamic_cast<TMetafile*>(obj)) {
            pending_ += "{\\pict\\wmetafile8\\picw" + num(metafile->Width()) + "\\pich" + num(metafile->Height()) + goal +
                        hexBytes(metafile->windowsMetafileBytes()) + "}";
        } else if (auto* bitmap = dynamic_cast<TBitmap*>(obj)) {
            if (bitmap->Empty()) return rtWriteOk;
            TDeviceBits bits = deviceBitsOf(*bitmap);
            std::string sizes = "\\wbmbitspixel" + num(bits.BitsPixel) + "\\wbmplanes" + num(bits.Planes) +
                                "\\wbmwidthbytes" + num(bits.WidthBytes) + "\\picw" + num(bits.Width) + "\\pich" +
                                num(bits.Height) + goal;
            if (WriteBitmapAsDib)
                pending_ += "{\\pict\\dibitmap0" + sizes + hexBytes(packedDibOf(*bitmap)) + "}";
            else
                pending_ += "{\\pict\\wbitmap0" + sizes + hexBytes(bits.Bits) + "}";
        } else {
            return rtWriteOk;
        }
    } catch (const std::bad_alloc&) {
        // Clears all unflushed output, including any written by earlier calls.
        pending_.clear();
        return Result = rtWriteNoMemory;
    }
    return flush() ? rtWriteOk : Result;
}

uint8_t TRtRTFWriter::WriteFootnote(uint16_t Tag) {
    TStampEntry* s = Text->FindStamp(Tag);
    if (!s) return rtWriteOk;
    // The stamp kind byte is the footnote mark, escaped like text.
    char markChar = static_cast<char>(s->Kind);
    std::string mark;
    AppendEscaped(mark, &markChar, 1);
    std::string out = "{\\cs16\\super " + mark + "{\\*\\footnote ";
    // A non-zero Value adds \rtfnnr with that value before the footnote body.
    if (s->Value) out += "\\rtfnnr" + num(s->Value) + " ";
    out += "\\pard\\plain \\s15\\widctlpar \\f0\\fs20\\lang1031 {\\cs16\\super " + mark + "} " + escaped(s->Text) +
           "}}";
    pending_ += out;
    return flush() ? rtWriteOk : Result;
}
