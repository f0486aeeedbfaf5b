/*
 * Holds the document-wide tables of a rich-text document: font names, a 16-entry palette, tab
 * slots shared by all paragraphs, and the page layout in twips, with pixel values derived from
 * them through ResX and ResY. Reset puts back the defaults and recomputes the pixel sizes, and
 * Assign starts from Reset before copying another header. Tabs are found by exact position first
 * and then by the position snapped to the unit grid. A slot whose twips position is 0 counts as
 * free. Pixel positions follow ResX at the time they are computed, so RecalcTabPixels must run
 * after the resolution changes.
 */
#include "richtext/RtHeader.h"

#include "richtext/RtChars.h"
#include "ui/Graphics.h"

namespace {

// The colour table of a new document, in index order.
const TColor defaultColors[rtColorCount] = {
    clBlack, clRed,  clGreen, clBlue, clYellow, clFuchsia, clPurple, clMaroon,
    clLime,  clAqua, clTeal,  clNavy, clWhite,  clSilver,  clGray,   clBlack,
};

constexpr int inchGridTw = 144;       // a tenth of an inch
// One centimetre is 1440 / 2.54 ≈ 567 twips, so a quarter is 141.75, kept as 141.
constexpr int centimetreGridTw = 141;  // about a quarter centimetre

// A paragraph's tab mask holds one bit per slot, so slot 3 gives 8. Only slots 0..30 are used, so
// the bit always fits in 32 bits.
uint32_t slotBit(int slot) { return uint32_t(1) << slot; }

}  // namespace

// Every new header starts from the same defaults that Reset restores.
TTextHeader::TTextHeader() { Reset(); }

TTextHeader::~TTextHeader() { ClearTabs(); }

// The name is cut to 31 characters before the search, so a longer name still matches the truncated
// copy stored earlier. The search stops at the first empty entry, which is where a new name goes.
// The table is therefore filled without gaps, and entries after an empty one are never looked at.
int TTextHeader::AddFont(const std::string& Name) {
    std::string name = Name.substr(0, rtFontNameMax);
    int i = 0;
    for (; i < rtFontsUsable && !FontName[i].empty(); ++i)
        if (RtSameTextIgnoringCase(FontName[i], name)) return i;
    // Only reached when all 99 entries hold names and none matched.
    if (i >= rtFontsUsable) return 0;
    FontName[i] = name;
    return i;
}

// Default page: 12240 − 1880 − 1880 = 8480 twips wide, which is about 565 px at ResX 96. The
// height is 15840 − 2880 = 12960 twips, which is 864 px at ResY 96.
void TTextHeader::computeAreas() {
    TextAreaPx = RtMulDiv(PageWidth - MarginLeft - MarginRight, ResX, rtTwipsPerInch);
    TextAreaHeightPx = RtMulDiv(PageHeight - MarginTop - MarginBottom, ResY, rtTwipsPerInch);
}

// Converts back to twips only when ResX is positive, which avoids a division by zero. For example,
// 600 px at 96 px per inch gives 600 × 1440 / 96 = 9000 twips. Integer division truncates the
// result.
void TTextHeader::SetTextWidthPx(int Px) {
    computeAreas();
    TextWidthPx = Px;
    if (ResX > 0) TextWidthTw = Px * rtTwipsPerInch / ResX;
}

// Integer arithmetic truncates: 8480 twips at ResX 96 gives 565 px (565.33). A ResX of 0 gives 0
// px.
void TTextHeader::SetTextWidthTw(int Tw) {
    TextWidthTw = Tw;
    TextWidthPx = Tw * ResX / rtTwipsPerInch;
}

void TTextHeader::Reset() {
    // Starts at 1, so font entry 0, the default font, survives every Reset.
    for (int i = 1; i < rtFontsUsable; ++i) {
        FontName[i].clear();
        FontFamily[i] = 0;
        FontCharset[i] = 0;
    }
    // Assigns only the TRtPageLayout base part, so the page size, option and margins return to
    // their defaults while the other fields keep their values.
    static_cast<TRtPageLayout&>(*this) = TRtPageLayout();
    for (int i = 0; i < rtColorCount; ++i) {
        TColor c = ColorToRGB(defaultColors[i]);
        Palette[i] = {static_cast<uint8_t>(GetRValue(c)), static_cast<uint8_t>(GetGValue(c)),
                      static_cast<uint8_t>(GetBValue(c)), 0};
    }
    // In inch mode this is ResX / 3 px, for example 32 px at 96 px per inch. In centimetre mode it
    // is ResX × 100 / 254, which is one centimetre and about 38 px at 96.
    DefaultTabPx = Inches ? RtMulDiv(ResX, 100, 300) : RtMulDiv(ResX, 100, 254);
    computeAreas();
    // Runs after the layout reset, so the text width is the default page width minus the margins,
    // 8480 twips.
    SetTextWidthTw(PageWidth - MarginRight - MarginLeft);
    DefaultTabKind = tkLeft;
    DecimalChar = '.';
}

// Rounds to the nearest grid line by adding about half a step and dropping the remainder. In
// inches, 1000 becomes 1073 − (1073 % 144) = 1073 − 65 = 1008. In centimetres, 1000 becomes 1071 −
// (1071 % 141) = 987. Without a resolution the position is returned unchanged.
int TTextHeader::SnapToGrid(int Tw) const {
    if (ResX < 1) return Tw;
    if (Inches) return (Tw + 73) - (Tw + 73) % inchGridTw;
    return (Tw + 71) - (Tw + 71) % centimetreGridTw;
}

void TTextHeader::Assign(const TTextHeader* Source) {
    // Reset comes first, so anything Source does not supply keeps the defaults, and a null Source
    // leaves a freshly reset header. The resolution, units and summary strings are not taken from
    // Source.
    Reset();
    Current = {};
    if (!Source) return;
    // Only named source entries are copied. Entry 0 therefore keeps this header's font when Source
    // has none there.
    for (int i = 0; i < rtFontsUsable; ++i)
        if (!Source->FontName[i].empty()) {
            FontName[i] = Source->FontName[i];
            FontFamily[i] = Source->FontFamily[i];
            FontCharset[i] = Source->FontCharset[i];
        }
    for (int i = 0; i < rtColorCount; ++i) Palette[i] = Source->Palette[i];
    // All 32 slots are copied, including the unused last one. The pixel positions come as computed
    // for Source's resolution.
    for (int i = 0; i < rtTabSlots; ++i) {
        TabPosTw[i] = Source->TabPosTw[i];
        TabPosPx[i] = Source->TabPosPx[i];
        TabKind[i] = Source->TabKind[i];
    }
    PageWidth = Source->PageWidth;
    PageHeight = Source->PageHeight;
    PageOption = Source->PageOption;
    MarginLeft = Source->MarginLeft;
    MarginRight = Source->MarginRight;
    MarginTop = Source->MarginTop;
    MarginBottom = Source->MarginBottom;
    FacingPages = Source->FacingPages;
    Landscape = Source->Landscape;
}

// The exact position is tried first. For example, with inch units, Pos 1000 misses a tab stored at
// 1008 on the first search and finds it on the snapped retry. Only slots whose bit is set in Mask
// count.
int TTextHeader::FindTab(int Pos, TTabKind Kind, uint32_t Mask) const {
    auto search = [&](int pos) {
        for (int i = 0; i < rtTabsUsable; ++i)
            if (TabPosTw[i] == pos && (Kind == tkAll || TabKind[i] == Kind) && (Mask & slotBit(i))) return i;
        return -1;
    };
    int slot = search(Pos);
    if (slot < 0) slot = search(SnapToGrid(Pos));
    return slot;
}

// Pos is changed only when the snapped search is the one that succeeds, so the caller can reuse
// the grid position. On a miss, Pos keeps the caller's value.
int TTextHeader::FindTabSlot(int& Pos, TTabKind Kind) const {
    auto search = [&](int pos) {
        for (int i = 0; i < rtTabsUsable; ++i)
            if (TabPosTw[i] == pos && (Kind == tkAll || TabKind[i] == Kind)) return i;
        return -1;
    };
    int slot = search(Pos);
    if (slot >= 0) return slot;
    int snapped = SnapToGrid(Pos);
    slot = search(snapped);
    if (slot >= 0) Pos = snapped;
    return slot;
}

uint32_t TTextHeader::AddTab(int Pos, TTabKind Kind) {
    // Positions below 1 are refused because 0 marks a free slot.
    if (Pos < 1) return 0;
    int slot = FindTabSlot(Pos, Kind);
    if (slot >= 0) return slotBit(slot);
    // A slot is free when its twips position is 0.
    auto freeSlot = [&] {
        for (int i = 0; i < rtTabsUsable; ++i)
            if (TabPosTw[i] == 0) return i;
        return -1;
    };
    slot = freeSlot();
    // OnTabsFull gets one chance to free slots before the scan is repeated; after that the call
    // answers 0.
    if (slot < 0 && OnTabsFull) {
        OnTabsFull(this);
        slot = freeSlot();
    }
    if (slot < 0) return 0;
    TabPosTw[slot] = Pos;
    // For example, 1440 twips at ResX 96 gives 96 px.
    TabPosPx[slot] = RtMulDiv(Pos, ResX, rtTwipsPerInch);
    // tkAll is a search wildcard, so a new tab takes DefaultTabKind instead.
    TabKind[slot] = Kind == tkAll ? DefaultTabKind : Kind;
    return slotBit(slot);
}

// Run after ResX changes, because the pixel positions are not kept in step with it otherwise.
void TTextHeader::RecalcTabPixels() {
    for (int i = 0; i < rtTabsUsable; ++i) TabPosPx[i] = RtMulDiv(TabPosTw[i], ResX, rtTwipsPerInch);
}

// Clears slots 0..30 only and sets every kind back to left alignment.
void TTextHeader::ClearTabs() {
    for (int i = 0; i < rtTabsUsable; ++i) {
        TabPosTw[i] = 0;
        TabPosPx[i] = 0;
        TabKind[i] = tkLeft;
    }
}
