// Layout half of TRtRTFTextPaint: resolution, fonts and measuring, line
// breaking, geometry queries and the paragraph commands.
#include "richtext/RtRtfPA.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "richtext/RtChars.h"
#include "richtext/RtProgress.h"

namespace {

// Stands in for the resolution when the canvas, its handle or the device reports none, and when
// SetResolution gets a value below 1.
constexpr int fallbackDpi = 96;
// The width that wrapping and AvailableWidth use when the indents leave less than one pixel, so a
// line never works with zero or negative room.
constexpr int narrowLineWidth = 16;
// Pixels held back from the room that a justified line spreads over its spaces, subtracted in
// WrapParagraph before the split.
constexpr int justifySlack = 6;
// SetIndents leaves an indent as it is when given exactly this value or anything from
// unchangedIndentFrom up.
constexpr int unchangedIndent = -1000;
constexpr int unchangedIndentFrom = 65000;

// Lets LineTextWidth hold spaces and tabs back until a visible character follows them.
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Passes over more paragraphs than this report progress.
constexpr int progressParagraphs = 100;

// Paragraphs with any of the Dirty bits asked for.
int dirtyCount(const TParagraph* p, uint8_t bits) {
    // Walks the whole chain from p; a null p counts 0.
    int n = 0;
    for (; p; p = p->Next)
        if (p->Dirty & bits) ++n;
    return n;
}

// A progress level for a measuring or wrapping pass over many paragraphs,
// one step per paragraph done.
class TLongPassProgress {
public:
    // Counts once at construction. Progress opens only when more than progressParagraphs
    // paragraphs carry the bits, so short passes report nothing.
    TLongPassProgress(const TParagraph* first, uint8_t bits) : count_(dirtyCount(first, bits)) {
        if (long_()) BeginProgress(count_);
    }
    // Ends the progress when the object leaves scope, which also covers an early return or an
    // exception in the pass.
    ~TLongPassProgress() {
        if (long_()) EndProgress();
    }
    // Callers pass a zero-based index taken with done++, so n + 1 is the number of paragraphs
    // finished, e.g. 1 after the first.
    void step(int n) {
        if (long_()) ProgressStep(n + 1);
    }

private:
    // Strictly greater than, so exactly 100 dirty paragraphs show no progress.
    bool long_() const { return count_ > progressParagraphs; }
    int count_;
};

// A whole formatting pass over a long document counts 100: measuring the
// first half, wrapping the second.
class TFormatPassProgress {
public:
    // ReformatAll sets dfAll on every paragraph first, so there this is the paragraph count.
    explicit TFormatPassProgress(const TParagraph* first) : long_(dirtyCount(first, dfAll) > progressParagraphs) {
        if (!long_) return;
        // Measuring reports under a share of 50; measured() steps to 50 and widens the share to
        // 100 for the wrapping pass.
        BeginProgress(100);
        SetProgressShare(50);
    }
    ~TFormatPassProgress() {
        if (long_) EndProgress();
    }
    void measured() {
        if (!long_) return;
        ProgressStep(50);
        SetProgressShare(100);
    }

private:
    bool long_;
};

// The Style bits that amNormal and amReplaceStyle clear in SetCharAttr; other bits, such as
// stBlockMarked, survive.
constexpr uint8_t fontStyleBits = stBold | stItalic | stUnderline | stStrikeOut | stSuperscript | stSubscript;

}  // namespace

// Raised and lowered script have no font style; ApplyAttr shrinks the size for them instead.
TFontStyles fontStylesOf(uint8_t Style) {
    TFontStyles styles;
    if (Style & stBold) styles.Include(fsBold);
    if (Style & stItalic) styles.Include(fsItalic);
    if (Style & stUnderline) styles.Include(fsUnderline);
    if (Style & stStrikeOut) styles.Include(fsStrikeOut);
    return styles;
}

TRtRTFTextPaint::TRtRTFTextPaint() {
    // Any change reported through OnChange runs FormatChanged, which returns at once while a pass
    // is running, so a change made during formatting does not start another pass.
    OnChange = [this](TObject*) { FormatChanged(); };
}

TRtRTFTextPaint::~TRtRTFTextPaint() = default;

// ---------------------------------------------------------------- resolution

int TRtRTFTextPaint::deviceDpi(int index) const {
    // A missing canvas or handle and a reported value of 0 or less all fall back to fallbackDpi.
    TDeviceContext* dc = Canvas ? Canvas->Handle() : nullptr;
    int dpi = dc ? dc->GetDeviceCaps(index) : 0;
    return dpi > 0 ? dpi : fallbackDpi;
}

void TRtRTFTextPaint::SetCanvas(TCanvas* C) {
    Canvas = C;
    // A detached document keeps its stored resolution until it is attached again.
    if (!detached()) UpdateResolution();
}

void TRtRTFTextPaint::UpdateResolution() {
    if (!Canvas) return;
    // The canvas font is reset to a fixed face and size only to take DefaultHeight from the height
    // of "A"; the next SelectAttr sets it again.
    SetResolution(deviceDpi(LOGPIXELSX), deviceDpi(LOGPIXELSY));
    Canvas->Font()->SetName("Arial");
    Canvas->Font()->SetSize(10);
    DefaultHeight = Canvas->TextExtent("A").cy;
    // Line positions are recomputed because DefaultHeight may have changed.
    UpdateLinePositions();
}

void TRtRTFTextPaint::SetResolution(int XDpi, int YDpi) {
    if (XDpi < 1) XDpi = fallbackDpi;
    if (YDpi < 1) YDpi = fallbackDpi;
    // With the zoom: 96 dpi at Zoom 150 gives 144; with poIgnoreZoom it stays 96.
    int x = XDpi, y = YDpi;
    if (!(PaintOptions & poIgnoreZoom)) {
        x = RtMulDiv(XDpi, Zoom, 100);
        y = RtMulDiv(YDpi, Zoom, 100);
    }
    // At least 1, so the twip conversions that divide by the resolution never divide by zero when
    // a tiny zoom rounds down.
    x = std::max(1, x);
    y = std::max(1, y);
    TTextHeader& h = *Header;
    // Taken before storing, so only a real change of resolution reformats below.
    bool changed = x != h.ResX || y != h.ResY;
    h.ResX = x;
    h.ResY = y;
    // The font follows the vertical resolution even while detached; the rest below needs an
    // attached document.
    if (Canvas) Canvas->Font()->SetPixelsPerInch(y);
    if (detached()) return;
    // Integer division: at 96 dpi this is 1440 / 96 = 15 twips per pixel.
    h.TwipsPerPixel = rtTwipsPerInch / x;
    h.RecalcTabPixels();
    h.DefaultTabPx = h.Inches ? RtMulDiv(x, 100, 300) : RtMulDiv(x, 100, 254);
    // Net effect of the two calls: the window width when wrapping without poKeepTextWidth,
    // otherwise the page's TextAreaPx.
    h.SetTextWidthPx(WordWrap && !(PaintOptions & poKeepTextWidth) ? WindowWidth : 0);
    if (!WordWrap || (PaintOptions & poKeepTextWidth)) h.SetTextWidthPx(h.TextAreaPx);
    // The window width in twips, e.g. 960 pixels at 96 dpi give 14400.
    WindowWidthTw = RtMulDiv(WindowWidth, rtTwipsPerInch, x);
    // Reformats only on a real change and never from inside a pass, where it would start a pass
    // within a pass.
    if (changed && !formatting_ && !measuring_ && !wrapping_) {
        ReformatAll();
        Paint();
    }
}

void TRtRTFTextPaint::SetZoom(int Percent) {
    // A zoom below 1 or the current zoom does nothing.
    if (Percent < 1 || Percent == Zoom) return;
    Zoom = Percent;
    SetResolution(deviceDpi(LOGPIXELSX), deviceDpi(LOGPIXELSY));
    ReformatAll();
    Paint();
}

void TRtRTFTextPaint::SetFontScale(int Percent) {
    // A scale below 1 or the current scale does nothing.
    if (Percent < 1 || Percent == FontScale) return;
    FontScale = Percent;
    ReformatAll();
    Paint();
}

void TRtRTFTextPaint::SetPaintOptions(uint32_t Options) {
    uint32_t old = PaintOptions;
    PaintOptions = Options;
    // Leaving detached mode zeroes the stored resolution, so SetResolution sees a change and
    // reformats.
    if ((old & poDetached) && !(Options & poDetached)) {
        Header->ResX = Header->ResY = 0;
        UpdateResolution();
    } else if (!(old & poIgnoreZoom) && (Options & poIgnoreZoom) && Zoom != 100) {
        ReformatAll();
    }
    if (!detached()) Paint();
}

void TRtRTFTextPaint::SetWindowWidth(int Pixels) {
    // An unchanged width does nothing.
    if (Pixels == WindowWidth) return;
    WindowWidth = Pixels;
    WindowWidthTw = RtMulDiv(Pixels, rtTwipsPerInch, resX());
    // Wrapping at the window makes a new width rewrap everything; with a fixed text width only
    // positions and scroll ranges are computed again.
    if (WordWrap && !(PaintOptions & poKeepTextWidth)) {
        Header->SetTextWidthPx(Pixels);
        ReformatAll();
    } else {
        UpdateLinePositions();
    }
    // A negative LeftOffset is brought back to 0 once the text is no wider than the window.
    if (Header->TextWidthPx <= WindowWidth && LeftOffset < 0) LeftOffset = 0;
}

void TRtRTFTextPaint::SetWordWrap(bool Value) {
    // Returns early only when the flag is unchanged and, when wrapping, the text width already
    // equals the window width; SetWordWrap(true) therefore also brings the text width back in line
    // with the window.
    if (Value == WordWrap && !(Value && Header->TextWidthPx != WindowWidth)) return;
    WordWrap = Value;
    if (Value && !(PaintOptions & poKeepTextWidth)) {
        LeftOffset = 0;
        Header->SetTextWidthPx(WindowWidth);
    } else {
        Header->SetTextWidthPx(Header->TextAreaPx);
    }
    ReformatAll();
}

// ---------------------------------------------------------------- fonts

TColor TRtRTFTextPaint::ColorOf(int Index) const {
    // An index outside the palette gives colour value 0.
    if (Index < 0 || Index >= rtColorCount) return 0;
    const TRtPaletteEntry& e = Header->Palette[Index];
    return RGB(e.Red, e.Green, e.Blue);
}

void TRtRTFTextPaint::ApplyAttr(const TCharAttr* Attr) {
    if (!Canvas) return;
    // A null Attr means the current attribute.
    const TCharAttr& a = Attr ? *Attr : CurAttr;
    TFont* font = Canvas->Font();
    // Characters with stBlockMarked keep the colours already set on the canvas.
    if (!(a.Style & stBlockMarked)) {
        // The low nibble of Colors is the text colour index and the high nibble the background;
        // Colors 0x31 gives text colour 1 on background 3. Background 0 means white under
        // poWhiteBackground, else BackColor.
        font->SetColor(ColorOf(a.Colors & 0x0F));
        int back = a.Colors >> 4;
        Canvas->Brush()->SetColor(back ? ColorOf(back) : (PaintOptions & poWhiteBackground) ? clWhite : BackColor);
    }
    // The font index is checked before it indexes FontName.
    if (a.Font >= rtFontsUsable) throw std::runtime_error("System error: illegal attr pointer");
    const std::string& name = Header->FontName[a.Font];
    // An empty name keeps the current face; a case-insensitive match avoids setting the same face
    // again.
    if (!name.empty() && !RtSameTextIgnoringCase(name, font->Name())) font->SetName(name);
    // Size 0 is read as 10.
    int size = a.Size ? a.Size : 10;
    // Raised, lowered and footnote text is drawn at two thirds: size 12 becomes 8. Size 1 stays.
    if (((a.Style & (stSuperscript | stSubscript)) || (a.Special & spFootnote)) && size > 1)
        size = RtMulDiv(size, 2, 3);
    // Then the font scale applies: 8 at FontScale 150 becomes 12.
    if (FontScale != 100) size = RtMulDiv(size, FontScale, 100);
    // The pixels per inch follow resY, so point sizes turn into pixels at the current zoom.
    if (font->PixelsPerInch() != resY()) font->SetPixelsPerInch(resY());
    if (size != font->Size()) font->SetSize(size);
    // Insert points show red unless they are hidden.
    if ((a.Special & spInsertPoint) && !HideInsertpoints) font->SetColor(RGB(255, 0, 0));
    // Underlines are drawn with the line, not by the font.
    const TFontStyles style = fontStylesOf(a.Style & ~stUnderline);
    if (!(font->Style() == style)) font->SetStyle(style);
}

void TRtRTFTextPaint::SelectAttr(const TCharAttr* Attr) {
    ApplyAttr(Attr);
    if (!Canvas) return;
    TFont* font = Canvas->Font();
    // The cache key holds face, height and the bold, italic and strike-out flags, e.g. a suffix
    // "100" for bold only; underline is left out since the font never draws it.
    std::string key = font->Name() + '/' + std::to_string(font->Height()) + '/' +
                      std::to_string(font->Style().Contains(fsBold)) + std::to_string(font->Style().Contains(fsItalic)) +
                      std::to_string(font->Style().Contains(fsStrikeOut));
    auto found = fontCache_.find(key);
    if (found == fontCache_.end()) {
        FontMeasures m{};
        // Widths and metrics are read only after the font is in the device.
        Canvas->TextExtent("");  // puts the font into the device
        if (TDeviceContext* dc = Canvas->Handle()) {
            // Widths of codes 0 to 255; only as many as the device returns are copied.
            std::vector<int> widths = dc->GetCharWidth(0, 255);
            for (int c = 0; c < 256 && c < static_cast<int>(widths.size()); ++c) m.Widths[c] = widths[c];
            m.Metrics = dc->GetTextMetrics();
        } else {
            // Without a device handle the measures come from a font built from the same face,
            // height, weight and italic flag; strike-out is not passed.
            TLogFont lf;
            lf.FaceName = font->Name();
            lf.Height = font->Height();
            lf.Weight = font->Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
            lf.Italic = font->Style().Contains(fsItalic);
            HFONT f = CreateFontIndirect(lf);
            for (int c = 0; c < 256; ++c) m.Widths[c] = f->CharWidth(static_cast<unsigned char>(c));
            m.Metrics = f->Metrics();
        }
        found = fontCache_.emplace(key, m).first;
    }
    const FontMeasures& m = found->second;
    // CharWidth, CharMetrics and the heights below are shared state for the font selected last;
    // measuring reads them right after each SelectAttr.
    std::copy(m.Widths, m.Widths + 256, CharWidth);
    CharMetrics = m.Metrics;
    // FontHeight includes the external leading; LineHeight and LineBase start from this font's
    // values.
    FontHeight = CharMetrics.Height + CharMetrics.ExternalLeading;
    FontAscent = CharMetrics.Ascent;
    LineHeight = FontHeight;
    LineBase = FontAscent;
}

// ---------------------------------------------------------------- measuring

bool TRtRTFTextPaint::zeroWidth(const TCharAttr& a) const {
    // A character takes no room when it is a hidden insert point, hidden automatic text, or hidden
    // text without poShowHidden.
    return ((a.Special & spInsertPoint) && HideInsertpoints) || ((a.Special & spAutomatic) && HideAutomatic) ||
           ((a.Special & spHidden) && !(PaintOptions & poShowHidden));
}

void TRtRTFTextPaint::MeasureParagraph(TParagraph* Par) {
    // Skips while detached, while a measure is already running, and for a null paragraph.
    if (detached() || measuring_ || !Par) return;
    measuring_ = true;
    // Clears measuring_ on every exit, including an exception thrown from SelectAttr during
    // remeasureLine.
    struct Guard {
        bool& f;
        ~Guard() { f = false; }
    } guard{measuring_};
    for (TLine* l = Par->FirstLine; l; l = l->Next) {
        // Lines without attributes are not measured; their widths come from CharWidth when needed.
        if (!l->Attr) continue;
        remeasureLine(Par, l);
    }
    // Clears dfMeasure and sets dfRewrap, since new widths can move the line breaks.
    Par->Dirty = static_cast<uint8_t>((Par->Dirty & ~dfMeasure) | dfRewrap);
}

void TRtRTFTextPaint::remeasureLine(TParagraph* Par, TLine* l) {
    // The line's height and base become the largest of its characters.
    int height = 0, base = 0;
    const TCharAttr* runAttr = nullptr;
    for (int i = 0; i < l->Length; ++i) {
        TCharAttr& a = l->Attr[i];
        // The font is selected again only when font, size, style or special marks differ from the
        // previous character; colour changes alone never reselect.
        if (!runAttr || a.Font != runAttr->Font || a.Size != runAttr->Size || a.Style != runAttr->Style ||
            a.Special != runAttr->Special) {
            SelectAttr(&a);
            runAttr = &a;
        }
        char c = l->Text[i];
        // Zero-width characters add nothing to the line's height or base.
        if (zeroWidth(a)) {
            a.Width = a.Height = a.Ascent = 0;
        } else if ((a.Special & spObject) && (c == rtObjectByTag || c == rtObjectByNumber)) {
            // rtObjectByTag looks the object up by tag (first key), rtObjectByNumber by number
            // (second key); both read a.Tag.
            TObjectEntry* e = c == rtObjectByTag ? FindObject(a.Tag, 0) : FindObject(0, a.Tag);
            if (e) {
                // Marked as used, so the FreeUnmarkedObjects that follows MeasureAll in
                // ReformatAll keeps it.
                e->Used = 1;
                // Object sizes are twips: 1440 twips wide at 96 dpi give 96 pixels.
                int w = RtMulDiv(e->WidthTw, resX(), rtTwipsPerInch);
                int asc = RtMulDiv(e->HeightTw, resY(), rtTwipsPerInch);
                a.Width = static_cast<uint16_t>(std::max(0, w));
                a.Ascent = static_cast<uint16_t>(std::max(0, asc));
                // The object stands on the baseline: its height is its ascent plus the font's
                // descent.
                a.Height = static_cast<uint16_t>(std::max(0, FontHeight - FontAscent + asc));
            } else {
                // An object that is not found takes no width but the text's height.
                a.Width = 0;
                a.Height = static_cast<uint16_t>(FontHeight);
                a.Ascent = static_cast<uint16_t>(FontAscent);
            }
        } else {
            // A tab is measured as a space here; its real advance is computed in LineAdvances.
            unsigned char uc = c == '\t' ? ' ' : static_cast<unsigned char>(c);
            a.Width = static_cast<uint16_t>(std::max(0, CharWidth[uc]));
            a.Height = static_cast<uint16_t>(FontHeight);
            a.Ascent = static_cast<uint16_t>(FontAscent);
        }
        height = std::max<int>(height, a.Height);
        base = std::max<int>(base, a.Ascent);
    }
    // A line is never lower than the font selected last, even when empty or all its characters
    // take no room.
    l->Height = static_cast<uint16_t>(std::max(height, FontHeight));
    l->Base = static_cast<uint16_t>(std::max(base, FontAscent));
    CalcLineMetrics(Par, l);
}

void TRtRTFTextPaint::MeasureAll() {
    if (detached() || !Canvas) return;
    // Selecting the current attribute even for plain text leaves its widths in CharWidth, which
    // plain lines use.
    SelectAttr(&CurAttr);
    // Plain-text documents carry no per-character measures.
    if (MemoryFormat != fmRichText) return;
    TLongPassProgress progress(FirstPar, dfMeasure);
    int done = 0;
    for (TParagraph* p = FirstPar; p; p = p->Next)
        if (p->Dirty & dfMeasure) {
            MeasureParagraph(p);
            progress.step(done++);
        }
}

// ---------------------------------------------------------------- geometry

int TRtRTFTextPaint::borderSpacingTw(TParagraph* Par) const {
    // Only bordered table paragraphs get the spacing, and a spacing of 0 adds nothing.
    if (!(Par->TableFlags & tfBorder)) return 0;
    int mm = TableSpacing(Par->TableFlags);
    return mm ? RtMulDiv(mm, 567, 10) : 0;
}

int TRtRTFTextPaint::LeftEdge(TParagraph* Par, TLine* Line) const {
    int left;
    if (Par->ParFlags & pfTableCell) {
        int layoutTw = Header->TextWidthTw;
        // Cells split the room between the indents by CellStart out of 255; with a layout of 9000
        // twips, no indents and CellStart 128, the cell starts at 4517 twips.
        left = Par->IndentLeft + (layoutTw - Par->IndentRight - Par->IndentLeft) * CellStart(Par) / 255;
    } else {
        // The first line takes the first-line indent, every other line the left indent.
        left = Line == Par->FirstLine ? Par->IndentFirst : Par->IndentLeft;
    }
    left += borderSpacingTw(Par);
    // Twips to pixels plus one: 1440 twips at 96 dpi give 97.
    return RtMulDiv(left, resX(), rtTwipsPerInch) + 1;
}

int TRtRTFTextPaint::RightIndentPixels(TParagraph* Par) const {
    int right;
    bool cell = (Par->ParFlags & pfTableCell) != 0;
    if (cell) {
        int layoutTw = Header->TextWidthTw;
        // For a cell the right indent is the room between the cell's right end and the layout
        // width.
        right = layoutTw - (Par->IndentLeft + (layoutTw - Par->IndentRight - Par->IndentLeft) *
                                                  (CellStart(Par) + CellWidth(Par)) / 255);
    } else {
        right = Par->IndentRight;
    }
    right += borderSpacingTw(Par);
    int px = RtMulDiv(right, resX(), rtTwipsPerInch);
    // The right indent counts from the page's text width even when wrapping at the window.
    if (!cell && Header->TextAreaPx != Header->TextWidthPx) {
        // E.g. TextAreaPx 800, TextWidthPx 600 and a right indent of 250 pixels leave 50.
        px -= Header->TextAreaPx - Header->TextWidthPx;
        if (px <= 0) px = 0;
    }
    return px;
}

int TRtRTFTextPaint::AvailableWidth(TParagraph* Par, TLine* Line) const {
    int w = Header->TextWidthPx - RightIndentPixels(Par) - LeftEdge(Par, Line);
    // Falls back to narrowLineWidth when the indents leave less than one pixel.
    return w < 1 ? narrowLineWidth : w;
}

int TRtRTFTextPaint::charWidthOf(TLine* Line, int i) const {
    // Lines with attributes use their stored widths, plain lines the current font's table.
    if (Line->Attr) return Line->Attr[i].Width;
    unsigned char c = Line->Text[i] == '\t' ? ' ' : static_cast<unsigned char>(Line->Text[i]);
    return CharWidth[c];
}

int TRtRTFTextPaint::LineTextWidth(TLine* Line) const {
    // Spaces and tabs count only once a visible character follows them and a newline drops them,
    // so "ab  " measures only a and b.
    int sum = 0, pending = 0;
    for (int i = 0; i < Line->Length; ++i) {
        char c = Line->Text[i];
        int w = std::max(0, charWidthOf(Line, i));
        if (isSpaceOrTab(c)) {
            pending += w;
        } else if (c == '\n') {
            pending = 0;
        } else {
            sum += pending + w;
            pending = 0;
        }
    }
    return sum;
}

int TRtRTFTextPaint::LineStartX(TParagraph* Par, TLine* Line) const {
    int x = LeftEdge(Par, Line);
    // Align 1 moves the line right by all the room left, Align 2 by half of it and only when more
    // than 1 pixel is left; other alignments start at the left edge.
    if (Par->Align == 1 || Par->Align == 2) {
        int room = Header->TextWidthPx - LineTextWidth(Line) - RightIndentPixels(Par) - x;
        if (Par->Align == 1) x += room;
        else if (room > 1) x += room / 2;
    }
    // An x of 0 is reported as 1.
    return x == 0 ? 1 : x;
}

// Width of the text after Index up to the next tab, a zero, the stop
// character or the paragraph's end (or the line's end), at most Limit.
int TRtRTFTextPaint::measureFollowing(TParagraph* Par, TLine* Line, int Index, int Limit, bool ThisLineOnly,
                                      char Stop) {
    (void)Par;
    int w = 0;
    // Each following line is read from its start; ThisLineOnly stops after the first line.
    for (TLine* l = Line; l; l = ThisLineOnly ? nullptr : l->Next, Index = 0) {
        for (int i = Index; i < l->Length; ++i) {
            char c = l->Text[i];
            if (c == '\t' || c == 0 || (Stop && c == Stop)) return w;
            w += std::max(0, charWidthOf(l, i));
            // With a positive Limit the walk stops as soon as it is reached, so the result can
            // pass Limit by one character.
            if (Limit > 0 && w >= Limit) return w;
        }
    }
    return w;
}

int TRtRTFTextPaint::TabPosition(TParagraph* Par, TLine* Line, int X, int Index) {
    const TTextHeader& h = *Header;
    int best = -1;
    // Picks the nearest set tab stop to the right of X.
    for (int i = 0; i < rtTabsUsable; ++i) {
        if (!(Par->TabSet & (1u << i))) continue;
        int p = h.TabPosPx[i];
        if (p > X && (best < 0 || p < h.TabPosPx[best])) best = i;
    }
    // Table cells ignore stops and use the default grid below.
    if (best >= 0 && !(Par->ParFlags & pfTableCell)) {
        int p = h.TabPosPx[best];
        TTabKind kind = h.TabKind[best];
        // Left and all-purpose stops: the text starts at the stop.
        if (kind == tkLeft || kind == tkAll) return p;
        // A stop beyond the right indent gives the tab no width.
        if (p > h.TextWidthPx - RightIndentPixels(Par)) return X;
        if (kind == tkCenter) {
            // Centre stop: the text after the tab, measured up to twice the distance, is centred
            // on it; X 100, stop 200 and 60 pixels of text give 170.
            int w = measureFollowing(Par, Line, Index + 1, 2 * (p - X), true, 0);
            return p - w / 2;
        }
        // Right and decimal stops: the text up to the next tab, or up to DecimalChar, ends at the
        // stop, read across the following lines; if it does not fit before the stop the tab takes
        // no width.
        int w = measureFollowing(Par, Line, Index + 1, 0, false, kind == tkDecimal ? h.DecimalChar : 0);
        return w > p - X ? X : p - w;
    }
    // The default grid takes the next multiple above X: with d 48, X 100 and X 96 both give 144.
    int d = h.DefaultTabPx > 0 ? h.DefaultTabPx : RtMulDiv(resX(), 100, 254);
    return X + d - (X + d) % d;
}

std::vector<int> TRtRTFTextPaint::LineAdvances(TParagraph* Par, TLine* Line) {
    std::vector<int> adv(Line->Length);
    int start = LineStartX(Par, Line);
    int x = start;
    // Only lines that WrapParagraph gave a SpaceWidth are stretched.
    bool stretched = Par->Align == 3 && Line->SpaceWidth > 0;
    int extra = Line->ExtraPixels;
    bool aligned = Par->Align == 1 || Par->Align == 2;
    for (int i = 0; i < Line->Length; ++i) {
        char c = Line->Text[i];
        int w = std::max(0, charWidthOf(Line, i));
        // Tabs advance to a tab position only outside right-aligned, centred and cell paragraphs;
        // there they stay as wide as a space.
        if (c == '\t' && !aligned && !(Par->ParFlags & pfTableCell)) {
            w = TabPosition(Par, Line, x, i) - x;
        } else if (c == ' ' && stretched && i >= Line->JustStart) {
            w = Line->SpaceWidth + (extra > 0 ? 1 : 0);
            if (extra > 0) --extra;
        }
        adv[i] = std::max(0, w);
        x += adv[i];
    }
    return adv;
}

int TRtRTFTextPaint::CharToX(TParagraph* Par, TLine* Line, int Index) {
    int x = LineStartX(Par, Line);
    // Index Length gives the position after the last character.
    Index = std::clamp<int>(Index, 0, Line->Length);
    std::vector<int> adv = LineAdvances(Par, Line);
    for (int i = 0; i < Index; ++i) x += adv[i];
    return x;
}

int TRtRTFTextPaint::XToChar(TParagraph* Par, TLine* Line, int X) {
    int x = LineStartX(Par, Line);
    std::vector<int> adv = LineAdvances(Par, Line);
    int i = 0;
    for (; i < Line->Length; ++i) {
        bool object = Line->Attr && (Line->Attr[i].Special & spObject) &&
                      (Line->Text[i] == rtObjectByTag || Line->Text[i] == rtObjectByNumber);
        // A point on the left half of a character lands before it; an object must be passed
        // completely. A character at 10 and 8 wide: X 14 gives before, X 15 after.
        int passAt = object ? x + adv[i] : x + adv[i] / 2;
        if (passAt >= X) break;
        x += adv[i];
    }
    // A point right of all characters gives Length.
    return i;
}

void TRtRTFTextPaint::FindLineAt(int X, int Y, TParagraph*& Par, TLine*& Line) const {
    // Both stay null for an empty document.
    Par = nullptr;
    Line = nullptr;
    for (TParagraph* p = FirstPar; p; p = p->Next)
        for (TLine* l = p->FirstLine; l; l = l->Next) {
            // With a negative X only Y counts: the search stops at the first line below Y, so a Y
            // in a gap gives the line before it and a Y below the text gives the last line.
            if (X < 0 && l->Y > Y) return;
            Par = p;
            Line = l;
            if (l->Y <= Y && Y <= l->Y + l->Height) {
                // Cells of one row share their Y range, so X must also fall between the cell's
                // edges; otherwise the search goes on.
                if (X < 0 || !(p->ParFlags & pfTableCell)) return;
                if (X >= LeftEdge(p, l) && X <= Header->TextWidthPx - RightIndentPixels(p)) return;
            }
        }
}

void TRtRTFTextPaint::UpdateCaretMetrics() {
    if (!CurLine || !CurPar) return;
    // On a character the caret takes its ascent, and its width in overwrite mode; in insert mode
    // it is 1 wide.
    if (CurLine->Attr && CurPos < CurLine->Length) {
        const TCharAttr& a = CurLine->Attr[CurPos];
        CaretHeight = a.Ascent;
        CaretWidth = InsertMode ? 1 : a.Width;
    } else {
        CaretHeight = LineBase;
        // At the line's end the caret is the font's base high, but no taller than the line's base.
        if (CurLine->Base && CurLine->Base < CaretHeight) CaretHeight = CurLine->Base;
        CaretWidth = 1;
    }
    // The caret's foot sits on the baseline, and its top never rises above the line's top.
    CaretY = std::max<int>(CurLine->Y, CurLine->Y + CurLine->Base - CaretHeight);
    CaretX = CharToX(CurPar, CurLine, CurPos);
}

// ---------------------------------------------------------------- line breaking

void TRtRTFTextPaint::WrapParagraph(TParagraph* Par, bool Compare, int& Change) {
    // Stays wcSame unless Compare is set.
    Change = wcSame;
    if (!Par || detached()) return;
    bool rich = MemoryFormat == fmRichText;
    // The paragraph's characters in order, with the mark of the line each came from.
    std::string text;
    std::vector<TCharAttr> attrs;
    bool marked = false;
    int oldHeight = 0;
    for (TLine* l = Par->FirstLine; l; l = l->Next) {
        // The paragraph's text is joined into one string, with attributes running in step only for
        // rich text.
        text.append(l->Text.get(), l->Length);
        if (rich && l->Attr) attrs.insert(attrs.end(), l->Attr.get(), l->Attr.get() + l->Length);
        else if (rich) attrs.insert(attrs.end(), l->Length, attrWithMetrics(CurAttr, ' '));
        // If any old line is marked, every new line is marked partly.
        if (l->Mark == lmInside || l->Mark == lmPartly) marked = true;
        oldHeight += l->Height;
    }
    // Cursor and block ends become flat offsets, since the lines they point into are replaced.
    auto offsetOf = [&](TLine* line, int pos) {
        int off = 0;
        for (TLine* l = Par->FirstLine; l; l = l->Next) {
            if (l == line) return off + std::clamp<int>(pos, 0, l->Length);
            off += l->Length;
        }
        return -1;
    };
    // -1 when the position lies in another paragraph; place then leaves it alone.
    int curOff = CurPar == Par ? offsetOf(CurLine, CurPos) : -1;
    int startOff = BlockStartPar == Par ? offsetOf(BlockStartLine, BlockStartPos) : -1;
    int endOff = BlockEndPar == Par ? offsetOf(BlockEndLine, BlockEndPos) : -1;

    const int n = static_cast<int>(text.size());
    auto widthAt = [&](int i) {
        if (rich) return std::max<int>(0, attrs[i].Width);
        unsigned char c = text[i] == '\t' ? ' ' : static_cast<unsigned char>(text[i]);
        return std::max(0, CharWidth[c]);
    };
    bool aligned = Par->Align == 1 || Par->Align == 2;

    std::vector<std::unique_ptr<TLine>> built;
    std::vector<int> starts;
    int s = 0;
    // The loop runs at least once, so an empty paragraph still gets one line.
    do {
        bool first = built.empty();
        // Tabs read ahead through the rest of the paragraph: a scratch line holds it.
        std::unique_ptr<TLine> rest;
        // Only the first new line uses the first-line indent; nullptr makes LeftEdge use the left
        // indent.
        int left = LeftEdge(Par, first ? Par->FirstLine : nullptr);
        int avail = Header->TextWidthPx - RightIndentPixels(Par) - left;
        if (avail < 1) avail = narrowLineWidth;
        int x = 0, count = 0, spaces = 0, spaceSum = 0, lastBreak = 0, widthAtBreak = 0, tabIndex = 0;
        // Runs while x is within the room, so the character that overflows is taken and backed off
        // below.
        while (x <= avail && s + count < n) {
            char c = text[s + count];
            // A zero character ends the line; at a line's start it takes one line alone.
            if (c == 0) {
                if (count == 0) count = 1;
                break;
            }
            // A tab in a paragraph that is neither right-aligned nor centred jumps to its tab
            // position and forgets earlier break chances, so the line is not broken before the
            // tab; justification starts at tabIndex.
            if (c == '\t' && !aligned) {
                if (!rest) {
                    // Built once per output line, from s to the paragraph's end, so TabPosition
                    // can measure the text following the tab.
                    rest = makeLine(n - s + 4);
                    appendToLine(rest.get(), text.data() + s, rich ? attrs.data() + s : nullptr, n - s);
                }
                // count is the index into the scratch line, since it starts at s.
                x = TabPosition(Par, rest.get(), left + x, count) - left;
                spaces = spaceSum = lastBreak = 0;
                tabIndex = count;
            } else if (c == ' ' || c == '\t') {
                ++spaces;
                widthAtBreak = x;
                int w = widthAt(s + count);
                x += w;
                spaceSum += w;
                lastBreak = count;
            } else {
                x += widthAt(s + count);
            }
            ++count;
            // A newline stays at the end of its line and forces the break.
            if (c == '\n') {
                spaces = spaceSum = lastBreak = 0;
                break;
            }
        }
        bool more = s + count < n;
        // A last word that overflows moves to a line of its own as well.
        if (lastBreak > 1 && (more || x > avail)) {
            count = lastBreak + 1;
            x = widthAtBreak;
            more = s + count < n;
        }
        auto line = makeLine(count + 4);
        TLine* probe = line.get();
        // Only lines with more lines after them and at least two spaces are justified: the room
        // left, less justifySlack, joins the spaces' width and is split over spaces - 1 gaps. Room
        // 500, x 440, four spaces of 4 give 70, so SpaceWidth 23 and ExtraPixels 1.
        if (Par->Align == 3 && more && spaces > 1) {
            spaceSum = spaceSum + avail - x - justifySlack;
            probe->JustStart = static_cast<uint16_t>(tabIndex);
            probe->SpaceWidth = static_cast<uint16_t>(std::max(0, spaceSum / (spaces - 1)));
            probe->ExtraPixels = static_cast<uint16_t>(std::max(0, spaceSum % (spaces - 1)));
        } else {
            // Otherwise JustStart holds the line's width.
            probe->JustStart = static_cast<uint16_t>(std::max(0, x));
        }
        if (count > 0) {
            appendToLine(probe, text.data() + s, rich ? attrs.data() + s : nullptr, count);
        }
        if (marked) probe->Mark = lmPartly;
        starts.push_back(s);
        built.push_back(std::move(line));
        s += count;
    } while (s < n);

    // Link the new chain; nothing of the old one has been touched so far.
    for (size_t i = 0; i < built.size(); ++i) {
        // The new chain is linked in build order.
        built[i]->Prev = i ? built[i - 1].get() : nullptr;
        built[i]->Next = i + 1 < built.size() ? built[i + 1].get() : nullptr;
    }
    auto place = [&](int off, TLine*& line, int& pos) {
        if (off < 0) return;
        size_t k = 0;
        while (k + 1 < built.size() && off > starts[k] + built[k]->Length) ++k;
        line = built[k].get();
        pos = std::clamp<int>(off - starts[k], 0, line->Length);
    };
    place(curOff, CurLine, CurPos);
    place(startOff, BlockStartLine, BlockStartPos);
    place(endOff, BlockEndLine, BlockEndPos);

    TLine* oldFirst = Par->FirstLine;
    // The new lines start where the old first line stood.
    int y = oldFirst->Y;
    std::vector<TLine*> oldLines;
    for (TLine* l = oldFirst; l; l = l->Next) oldLines.push_back(l);
    // The paragraph takes the new chain before CalcLineMetrics is called on its lines.
    Par->FirstLine = built.front().get();
    int newHeight = 0;
    for (size_t i = 0; i < built.size(); ++i) {
        TLine* l = built[i].get();
        l->Y = y;
        CalcLineMetrics(Par, l);
        y += l->Height;
        newHeight += l->Height;
    }
    if (Compare) {
        // A different line count already counts as changed lines; each line then compares text,
        // and attributes only when both sides have them.
        int code = built.size() != oldLines.size() ? wcLinesDiffer : wcSame;
        for (size_t i = 0; i < built.size(); ++i) {
            TLine* nl = built[i].get();
            TLine* ol = i < oldLines.size() ? oldLines[i] : nullptr;
            bool same = ol && ol->Length == nl->Length &&
                        std::equal(nl->Text.get(), nl->Text.get() + nl->Length, ol->Text.get()) &&
                        (!nl->Attr || !ol->Attr ||
                         std::equal(nl->Attr.get(), nl->Attr.get() + nl->Length, ol->Attr.get()));
            if (!same) {
                // Changed lines are flagged for repainting.
                nl->LineFlags |= lfChanged;
                code = std::max(code, wcLinesDiffer);
            }
            if (ol && ol->Height != nl->Height) code = std::max(code, wcLineHeight);
        }
        // A changed total height makes the result wcParagraphHeight.
        if (newHeight != oldHeight) code = wcParagraphHeight;
        Change = code;
    }
    // The paragraph's chain now owns the new lines, so the unique_ptrs give them up.
    for (auto& l : built) l.release();
    for (TLine* l : oldLines) {
        // Each old line is unlinked first, so it is freed alone.
        l->Next = l->Prev = nullptr;
        FreeLine(l);
    }
    // A cell moves its row's neighbours; a pass over many paragraphs does
    // this once at its end instead.
    if ((Par->ParFlags & pfTableCell) && !wrapping_) UpdateLinePositions();
}

// ---------------------------------------------------------------- passes

void TRtRTFTextPaint::WrapDirty() {
    // Skips while detached and while a wrapping pass is already running.
    if (detached() || wrapping_) return;
    wrapping_ = true;
    {
        TLongPassProgress progress(FirstPar, dfRewrap);
        int change = 0, done = 0;
        for (TParagraph* p = FirstPar; p; p = p->Next)
            if (p->Dirty & dfRewrap) {
                WrapParagraph(p, false, change);
                // The rewrap mark is cleared after each paragraph.
                p->Dirty &= static_cast<uint8_t>(~dfRewrap);
                progress.step(done++);
            }
    }
    wrapping_ = false;
    // Positions are computed once after all paragraphs, unless painting is locked.
    if (!PaintLocked) UpdateLinePositions();
    if (OnCaretMoved) OnCaretMoved();
}

void TRtRTFTextPaint::ReformatAll() {
    if (detached() || formatting_ || !Canvas) return;
    formatting_ = true;
    // Every paragraph is marked for measuring and rewrapping.
    for (TParagraph* p = FirstPar; p; p = p->Next) p->Dirty |= dfAll;
    Header->RecalcTabPixels();
    // Objects are unmarked first; measuring marks the ones in use and FreeUnmarkedObjects drops
    // the rest, so it must come after MeasureAll.
    UnmarkObjects();
    {
        TFormatPassProgress progress(FirstPar);
        MeasureAll();
        progress.measured();
        FreeUnmarkedObjects();
        WrapDirty();
    }
    formatting_ = false;
    // Caret metrics come after the pass, since the lines were rebuilt.
    UpdateCaretMetrics();
    if (OnCaretMoved) OnCaretMoved();
    notifyAttributesChanged();
}

void TRtRTFTextPaint::FormatChanged() {
    if (detached() || formatting_ || measuring_ || wrapping_ || !Canvas) return;
    formatting_ = true;
    // The text width is chosen again before measuring, as in SetWordWrap.
    if (WordWrap && !(PaintOptions & poKeepTextWidth)) {
        Header->SetTextWidthPx(WindowWidth);
        LeftOffset = 0;
    } else {
        Header->SetTextWidthPx(Header->TextAreaPx);
    }
    {
        TFormatPassProgress progress(FirstPar);
        MeasureAll();
        progress.measured();
        WrapDirty();
    }
    formatting_ = false;
    Paint();
}

int TRtRTFTextPaint::ReplaceText(TParagraph* Par, TLine* Line, const std::string& S, int Pos, int Count) {
    // Refused during formatting, returning 0.
    if (formatting_) return 0;
    int delta = TRtRTFTextIo::ReplaceText(Par, Line, S, Pos, Count);
    if (!Par || detached()) return delta;
    // Measured and rewrapped at once; during a wrapping pass the dfRewrap mark set by
    // MeasureParagraph is left for that pass.
    MeasureParagraph(Par);
    if (!wrapping_) {
        int change = 0;
        WrapParagraph(Par, false, change);
        Par->Dirty &= static_cast<uint8_t>(~dfRewrap);
        UpdateLinePositions();
    }
    return delta;
}

void TRtRTFTextPaint::UpdateLinePositions() {
    TRtRTFTextIo::UpdateLinePositions();
    int h = 0;
    for (TParagraph* p = FirstPar; p; p = p->Next) {
        // DocHeight is the lowest bottom of any paragraph's last line, which need not be the last
        // paragraph's.
        TLine* last = Get_LastLine(p);
        if (last) h = std::max(h, last->Y + last->Height);
    }
    DocHeight = h;
    // Scroll callbacks are skipped under poNoScroll.
    if (!(PaintOptions & poNoScroll)) {
        if (OnVScrolled) OnVScrolled();
        if (OnHScrolled) OnHScrolled();
    }
}

// ---------------------------------------------------------------- notifications

void TRtRTFTextPaint::notifyCursorMoved() {
    // Under poInert ModeControl hears nothing.
    if (!ModeControl || (PaintOptions & poInert)) return;
    ModeControl->ParagraphChanged();
    ModeControl->PositionChanged();
}

void TRtRTFTextPaint::notifyAttributesChanged() {
    if (ModeControl && !(PaintOptions & poInert)) ModeControl->AttributesChanged();
}

void TRtRTFTextPaint::notifyOffsetChanged() {
    if (ModeControl && !(PaintOptions & poInert)) ModeControl->PositionChanged();
}

// ---------------------------------------------------------------- attribute commands

bool TRtRTFTextPaint::orderedBlock(TParagraph*& FromPar, TLine*& FromLine, int& FromPos, TParagraph*& ToPar,
                                   TLine*& ToLine, int& ToPos) const {
    // False without both block ends.
    if (!BlockStartPar || !BlockEndPar || !BlockStartLine || !BlockEndLine) return false;
    FromPar = BlockStartPar, FromLine = BlockStartLine, FromPos = BlockStartPos;
    ToPar = BlockEndPar, ToLine = BlockEndLine, ToPos = BlockEndPos;
    // Whichever end the walk meets first starts the block.
    for (TParagraph* p = FirstPar; p; p = p->Next)
        for (TLine* l = p->FirstLine; l; l = l->Next) {
            bool start = l == BlockStartLine, end = l == BlockEndLine;
            if (!start && !end) continue;
            // Swaps when the end line is met first, or when both ends share a line and the end
            // position comes first: positions 8 and 3 on one line give 3 to 8.
            if (end && (!start || BlockEndPos < BlockStartPos)) {
                std::swap(FromPar, ToPar);
                std::swap(FromLine, ToLine);
                std::swap(FromPos, ToPos);
            }
            // Both positions are clamped to their lines.
            FromPos = std::clamp<int>(FromPos, 0, FromLine->Length);
            ToPos = std::clamp<int>(ToPos, 0, ToLine->Length);
            return true;
        }
    return false;
}

void TRtRTFTextPaint::SetCharAttr(TLine* Line, int Index, int Mask, const TCharAttr& Attr) {
    // A null line or a line without attributes changes the current attribute instead.
    bool current = !Line || !Line->Attr;
    // An index outside the line is ignored.
    if (!current && (Index < 0 || Index >= Line->Length)) return;
    TCharAttr& a = current ? CurAttr : Line->Attr[Index];
    if (Mask & amFont) a.Font = Attr.Font;
    if (Mask & amSize) a.Size = Attr.Size;
    // Text colour replaces only the low nibble, background only the high one.
    if (Mask & amTextColor) a.Colors = static_cast<uint8_t>((a.Colors & 0xF0) | (Attr.Colors & 0x0F));
    if (Mask & amBackColor) a.Colors = static_cast<uint8_t>((a.Colors & 0x0F) | (Attr.Colors & 0xF0));
    // amNormal and amReplaceStyle clear the font style bits before Attr's bits are added; amNormal
    // also clears the hidden and RTF-code marks.
    if (Mask & (amNormal | amReplaceStyle)) {
        a.Style &= static_cast<uint8_t>(~fontStyleBits);
        if (Mask & amNormal) a.Special &= static_cast<uint8_t>(~(spHidden | spRtfCode));
    }
    if (Mask & (amAddStyle | amNormal | amReplaceStyle)) {
        a.Style |= Attr.Style;
        a.Special |= Attr.Special;
    }
    if (Mask & amRemoveStyle) {
        a.Style &= static_cast<uint8_t>(~Attr.Style);
        a.Special &= static_cast<uint8_t>(~Attr.Special);
    }
    // Raised and lowered script exclude each other; raised wins.
    if ((a.Style & stSuperscript) || (a.Special & spFootnote)) a.Style &= static_cast<uint8_t>(~stSubscript);
    // The current attribute and detached documents are not measured.
    if (current || detached()) return;

    char c = Line->Text[Index];
    bool object = (a.Special & spObject) && (c == rtObjectByTag || c == rtObjectByNumber);
    // With ObjectInsert the character takes the current attribute's tag; an object also takes its
    // size, with width 0 when the current attribute is hidden.
    if (ObjectInsert) {
        a.Tag = CurAttr.Tag;
        if (object) {
            a.Width = (CurAttr.Special & spHidden) ? 0 : CurAttr.Width;
            a.Height = CurAttr.Height;
        }
    }
    // Objects keep their size, and without a canvas nothing is measured.
    if (object || !Canvas) return;
    SelectAttr(&a);
    a.Height = static_cast<uint16_t>(FontHeight);
    a.Ascent = static_cast<uint16_t>(FontAscent);
    unsigned char uc = c == '\t' ? ' ' : static_cast<unsigned char>(c);
    a.Width = zeroWidth(a) ? 0 : static_cast<uint16_t>(std::max(0, CharWidth[uc]));
    // The line grows here but never shrinks; a lower line waits for the next full measure.
    if (Line->Height < FontHeight) Line->Height = static_cast<uint16_t>(FontHeight);
    if (Line->Base < FontAscent) Line->Base = static_cast<uint16_t>(FontAscent);
}

void TRtRTFTextPaint::SetCurrentAttr(const TCharAttr& Attr, int Mask) {
    TParagraph *fromPar, *toPar;
    TLine *fromLine, *toLine;
    int fromPos, toPos;
    // With a block every character in it changes and each touched paragraph is marked for
    // measuring and rewrapping.
    if (orderedBlock(fromPar, fromLine, fromPos, toPar, toLine, toPos)) {
        bool done = false;
        for (TParagraph* p = fromPar; p && !done; p = p->Next) {
            for (TLine* l = p == fromPar ? fromLine : p->FirstLine; l; l = l->Next) {
                // Only the first and last lines are partial; the lines between change whole.
                int from = l == fromLine ? fromPos : 0;
                int to = l == toLine ? toPos : l->Length;
                if (l->Attr)
                    for (int i = from; i < to; ++i) SetCharAttr(l, i, Mask, Attr);
                if (l == toLine) {
                    done = true;
                    break;
                }
            }
            // Measured again as a whole: a changed size moves the line's base.
            p->Dirty |= dfAll;
        }
        MeasureAll();
        WrapDirty();
        Paint();
        UpdateCaret();
        ShowCursor();
    }
    // The current attribute changes too, with or without a block, so typing continues in it.
    SetCharAttr(nullptr, 0, Mask, Attr);
    if (detached()) return;
    SelectAttr(&CurAttr);
    // Plain text has one attribute for everything, so the whole document is reformatted.
    if (MemoryFormat != fmRichText) ReformatAll();
    notifyAttributesChanged();
    notifyCursorMoved();
}

void TRtRTFTextPaint::SetBlockStyle(int Style, bool On) {
    TCharAttr attr;
    // The low byte carries style bits, the next byte special marks; Style 0 resets to normal,
    // otherwise On adds and off removes.
    attr.Style = static_cast<uint8_t>(Style & 0xFF);
    attr.Special = static_cast<uint8_t>((Style >> 8) & 0xFF);
    SetCurrentAttr(attr, Style == 0 ? amNormal : On ? amAddStyle : amRemoveStyle);
    UpdateLinePositions();
    UpdateCaretMetrics();
    Paint();
}

// ---------------------------------------------------------------- paragraph commands

std::vector<TParagraph*> TRtRTFTextPaint::commandParagraphs() const {
    std::vector<TParagraph*> out;
    TParagraph *fromPar, *toPar;
    TLine *fromLine, *toLine;
    int fromPos, toPos;
    // Without a block only the cursor paragraph, or none when there is no cursor.
    if (!orderedBlock(fromPar, fromLine, fromPos, toPar, toLine, toPos)) {
        if (CurPar) out.push_back(CurPar);
        return out;
    }
    // From the block's first paragraph through its last, both included.
    for (TParagraph* p = fromPar; p; p = p->Next) {
        out.push_back(p);
        if (p == toPar) break;
    }
    return out;
}

void TRtRTFTextPaint::SetIndents(int First, int Left, int Right, bool Reformat) {
    if (ReadOnly || !CurPar) return;
    (void)Reformat;  // every changed paragraph is re-wrapped before the paint below
    // -1000 and anything from 65000 up leave that indent unchanged.
    auto keep = [](int v) { return v == unchangedIndent || v >= unchangedIndentFrom; };
    auto mark = [](TParagraph* p) { p->Dirty |= dfRewrap; };
    for (TParagraph* p : commandParagraphs()) {
        if (!(p->ParFlags & pfTableCell)) {
            if (!keep(First)) p->IndentFirst = First;
            if (!keep(Left)) p->IndentLeft = Left;
            if (!keep(Right)) p->IndentRight = Right;
            mark(p);
            continue;
        }
        // A row is indented as a whole; its cells have no first-line indent of their own.
        TParagraph* cell = p;
        // Walks back to the row's first cell: a cell marked pfNotFirstCell preceded by a cell.
        while ((cell->ParFlags & pfNotFirstCell) && cell->Prev && (cell->Prev->ParFlags & pfTableCell))
            cell = cell->Prev;
        // A row takes Left, or First when Left is kept, as both the first and left indent of every
        // cell; SetIndents(720, -1000, ...) indents the row by 720.
        int left = !keep(Left) ? Left : First;
        for (; cell && (cell->ParFlags & pfTableCell); cell = cell->Next) {
            if (!keep(left)) cell->IndentFirst = cell->IndentLeft = left;
            if (!keep(Right)) cell->IndentRight = Right;
            mark(cell);
            // Stops at the row's last cell, the one without pfCellFollows.
            if (!(cell->ParFlags & pfCellFollows)) break;
        }
    }
    // One pass rewraps every marked paragraph.
    WrapDirty();
    Paint();
}

void TRtRTFTextPaint::SetAlignment(int Value) {
    if (ReadOnly || !CurPar) return;
    for (TParagraph* p : commandParagraphs())
        if (p->Align != Value) {
            // Only paragraphs whose alignment changes are marked.
            p->Align = static_cast<uint8_t>(Value);
            p->Dirty |= dfRewrap;
        }
    // The cursor paragraph at once, so the caret can be shown; the rest after.
    int change = 0;
    // The cursor paragraph is rewrapped even when its alignment did not change.
    WrapParagraph(CurPar, false, change);
    CurPar->Dirty &= static_cast<uint8_t>(~dfRewrap);
    ShowCursor();
    WrapDirty();
    Paint();
}

void TRtRTFTextPaint::SetTabs(uint32_t Bits, bool Clear) {
    if (ReadOnly || !CurPar) return;
    for (TParagraph* p : commandParagraphs()) {
        // Table cells keep no tab stops.
        if (p->ParFlags & pfTableCell) continue;
        // Clear removes Bits, otherwise they are added: TabSet 0101 with Bits 0011 becomes 0111,
        // or 0100 when clearing.
        p->TabSet = Clear ? (p->TabSet & ~Bits) : (p->TabSet | Bits);
        p->Dirty |= dfRewrap;
    }
    WrapDirty();
    Paint();
    // The header's current tab set follows the cursor paragraph, 0 inside a cell.
    Header->Current.TabSet = (CurPar->ParFlags & pfTableCell) ? 0 : CurPar->TabSet;
}
