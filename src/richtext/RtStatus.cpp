/*
 * Draws a status bar from a list of text lines, parsing each line into one item with flags, a
 * kind, a requested width and its text. Any change to the lines or the font reparses them in
 * rebuildItems, which may add a gauge item last, then lays the items out across the width and
 * repaints. Resize lays the items out again. Paint fills the bar, draws three rule lines along the
 * top, then each item, the gauge and the size grip into the text row that placeTextRow sets. A
 * click inside an item's box in that row is reported through OnItemClick with the item's line,
 * kind and text.
 */
#include "richtext/RtStatus.h"

#include <algorithm>
#include <cmath>

#include "base/PropertySetter.h"
#include "base/SysUtils.h"
#include "richtext/RtWinCtr.h"
#include "ui/RepaintingSetter.h"

namespace {

// Kind names as they may appear before '=' in a line; kindOf gives an item the position of its
// name in this table.
const char* const kindNames[] = {"stGauge", "stHelp",   "stIndex", "stOutline", "stStatus",  "stInsert",
                                 "stCaps",  "stNum",    "stXPos",  "stYPos",    "stDate",    "stTime",
                                 "stPage",  "stLine",   "stChanged", "stFont",  "stStyle",   "stUnit",
                                 "stTxtFmt", "stName",  "stFileName", "stPathName"};

// Compares case-insensitively through SameText, so "sttime" gives 11. A name that matches no
// entry, an empty one included, gives stString.
uint8_t kindOf(const std::string& name) {
    for (uint8_t k = 0; k < sizeof(kindNames) / sizeof(*kindNames); ++k)
        if (SameText(name, kindNames[k])) return k;
    return stString;
}

// Pixel spacing: itemGap between items, barMargin at both ends of the bar, and gaugeBlock between
// the face-coloured dividers drawn over the gauge's fill.
constexpr int itemGap = 2;
constexpr int barMargin = 2;
// A width below smallestWidth, whether given or measured, is replaced by defaultWidth.
constexpr int smallestWidth = 10;
constexpr int defaultWidth = 30;
constexpr int gaugeBlock = 4;

}  // namespace

TRtStatusBarBasic::TRtStatusBarBasic(TComponent* AOwner)
    : TCustomControl(AOwner), lines_(std::make_unique<TStringList>()) {
    SetBounds(0, 40, 200, 20);
    SetAlign(alBottom);
    // Each change notification from lines_ reparses all lines.
    lines_->OnChange = [this](TObject*) { rebuildItems(); };
}

TRtStatusBarBasic::~TRtStatusBarBasic() {
    detachEvents();
    // Cleared before lines_ is destroyed after this body, so no change notification during its
    // destruction reaches rebuildItems.
    lines_->OnChange = nullptr;
}

int TRtStatusBarBasic::textHeight() {
    // The canvas font is copied from the control's font first, so the height matches what Paint
    // draws.
    Canvas()->Font()->Assign(*Font());
    return Canvas()->TextHeight("A");
}

void TRtStatusBarBasic::afterFontChange(bool FromParent) {
    TCustomControl::afterFontChange(FromParent);
    // Widths measured from text depend on the font, so the items are reparsed.
    rebuildItems();
}

void TRtStatusBarBasic::rebuildItems() {
    items_.clear();
    // The measured widths below use the current control font.
    Canvas()->Font()->Assign(*Font());
    bool any = false;
    for (int line = 0; line < lines_->Count(); ++line) {
        const std::string& s = lines_->Strings(line);
        // Empty lines give no item, but item.Line keeps the line's own number, so positions in
        // lines_ and items_ can differ.
        if (s.empty()) continue;
        // Items stop at rtStatusMaxItems; the gauge added below is not counted against that limit.
        if (static_cast<int>(items_.size()) >= rtStatusMaxItems) break;
        TRtStatusItem item;
        item.Line = line;
        size_t i = 0;
        // Prefixes are read only in the order '@', '$', '%', each at most once. For
        // "@$120stTime=12:00" the item is framed and sunken, width is 120, the kind comes from
        // "stTime" and the text is "12:00".
        if (i < s.size() && s[i] == '@') item.Flags |= siFramed, ++i;
        if (i < s.size() && s[i] == '$') item.Flags |= siSunken, ++i;
        if (i < s.size() && s[i] == '%') item.Flags |= siDisabled, ++i;
        int width = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') width = width * 10 + (s[i++] - '0');
        size_t eq = s.find('=', i);
        item.Kind = kindOf(s.substr(i, eq == std::string::npos ? std::string::npos : eq - i));
        // Without '=' the whole line, prefixes and digits included, becomes the text, and the kind
        // is looked up from everything after the width.
        item.Text = eq == std::string::npos ? s : s.substr(eq + 1);
        // A width of 0 (no digits) means the text's own width; text measured at 6 pixels then
        // becomes 30 through the next line.
        if (width == 0) width = Canvas()->TextWidth(item.Text);
        if (width < smallestWidth) width = defaultWidth;
        item.RequestedWidth = width;
        items_.push_back(item);
        any = true;
    }
    // The gauge is marked by Line == rtStatusGaugeLine; LayoutItems and DrawGauge treat it as the
    // gauge only when it is the last item.
    if (showGauge_) {
        TRtStatusItem gauge;
        gauge.Text = "Gauge";
        gauge.Line = rtStatusGaugeLine;
        gauge.Kind = stGauge;
        gauge.RequestedWidth = gaugeWidth_;
        items_.push_back(gauge);
    }
    // OnChange and the editor are told only when at least one text line produced an item.
    if (any) UpdateBar();
    LayoutItems();
    Invalidate();
}

void TRtStatusBarBasic::UpdateBar() {
    if (OnChange) OnChange(this);
    if (editor_) editor_->StatusBarUpdate(this);
    Update();
}

bool TRtStatusBarBasic::SetItemText(uint8_t Kind, const std::string& Text) {
    // Only the first item of the given kind changes. Returns false when no item has that kind, and
    // repaints only while the bar is visible.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Kind == Kind) {
            items_[i].Text = Text;
            if (Visible()) Invalidate();
            return true;
        }
    return false;
}

void TRtStatusBarBasic::SetShowGauge(bool Value) { setThen(showGauge_, Value, [this] { rebuildItems(); }); }

// Kept within 0..100, the range DrawItem passes to DrawGauge.
void TRtStatusBarBasic::SetGaugeValue(int Value) { repaintWith(this, gaugeValue_, std::clamp(Value, 0, 100)); }

void TRtStatusBarBasic::SetGaugeWidth(int Value) { setThen(gaugeWidth_, Value, [this] { rebuildItems(); }); }

void TRtStatusBarBasic::SetSizeGrip(bool Value) { repaintWith(this, sizeGrip_, Value); }

void TRtStatusBarBasic::SetVertPlacement(int Value) { repaintWith(this, vertPlacement_, Value); }

void TRtStatusBarBasic::Resize() {
    TCustomControl::Resize();
    LayoutItems();
}

void TRtStatusBarBasic::LayoutItems() {
    int total = 0;
    // Each item asks for its width plus itemGap.
    for (const TRtStatusItem& item : items_) total += item.RequestedWidth + itemGap;
    if (total <= 0 || items_.empty()) return;
    int width = Width();
    bool gaugeLast = items_.back().Line == rtStatusGaugeLine;
    int x = barMargin;
    // If everything fits inside the margins, items keep their requested widths. For width 200 and
    // items of 50 and 30, total is 84 < 196, X is 2 and 54, and the last item stretches to 200 - 2
    // - 54 = 144.
    if (width - 2 * barMargin > total) {
        for (TRtStatusItem& item : items_) {
            item.X = x;
            item.Width = item.RequestedWidth;
            x += item.Width + itemGap;
        }
        // With a gauge last, the gauge is pinned to the right margin at its requested width and
        // the item before it stretches to meet it.
        if (gaugeLast && items_.size() > 1) {
            TRtStatusItem& gauge = items_.back();
            gauge.X = width - gauge.Width - barMargin;
            TRtStatusItem& before = items_[items_.size() - 2];
            before.Width = gauge.X - barMargin - before.X;
        } else {
            items_.back().Width = width - barMargin - items_.back().X;
        }
    } else {
        // Otherwise every width is scaled by usable width over total; usable 96 and total 192
        // halve each width. The last item is then made to end at the right margin, which absorbs
        // rounding.
        double scale = static_cast<double>(width - 2 * barMargin) / total;
        for (TRtStatusItem& item : items_) {
            item.X = x;
            item.Width = static_cast<int>(std::lround(item.RequestedWidth * scale));
            x += item.Width + itemGap;
        }
        items_.back().Width = width - barMargin - items_.back().X;
    }
}

void TRtStatusBarBasic::AdjustHeight() {
    // Grows the bar to the text height plus 4 pixels but never shrinks it.
    int wanted = textHeight() + 4;
    if (Height() < wanted) SetHeight(wanted);
}

void TRtStatusBarBasic::placeTextRow() {
    int h = textHeight();
    int top = 3;
    // vertPlacement_ 2 puts the row 2 pixels above the bottom, 1 centres it, and other values keep
    // it at the top. Height 20 and text height 13 give 5 for bottom and 3 for centre. The top
    // never goes above 3, below the three rule lines Paint draws.
    if (vertPlacement_ == 2) top = Height() - h - 2;
    if (vertPlacement_ == 1) top = (Height() - h) / 2;
    textTop_ = std::max(top, 3);
    textBottom_ = textTop_ + h;
}

void TRtStatusBarBasic::Paint() {
    TCanvas* c = Canvas();
    c->Font()->Assign(*Font());
    placeTextRow();
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(ClientRect());
    // Rows 0 to 2 get one line each in these colours.
    const TColor lines[] = {clBlack, clWhite, clBtnShadow};
    for (int i = 0; i < 3; ++i) {
        c->Pen()->SetColor(lines[i]);
        c->MoveTo(0, i);
        c->LineTo(Width(), i);
    }
    PaintItems();
    DrawSizeGrip();
}

void TRtStatusBarBasic::PaintItems() {
    for (int i = 0; i < ItemCount(); ++i) DrawItem(i);
}

void TRtStatusBarBasic::DrawItem(int Index) {
    const TRtStatusItem& item = items_.at(Index);
    TCanvas* c = Canvas();
    // Every item shares the text row's vertical extent; only X and Width differ.
    TRect r{item.X, textTop_, item.X + item.Width, textBottom_};
    bool gauge = item.Kind == stGauge && item.Line == rtStatusGaugeLine;
    if (gauge) {
        gaugeRect_ = r;
        DrawGauge(0, 100, r);
    } else {
        bool disabled = item.Flags & siDisabled;
        // Disabled wins over siColorIsText and siColorIsBackground, which take item.Color.
        TColor text = disabled ? clBtnShadow : (item.Flags & siColorIsText) ? item.Color : clBlack;
        TColor back = disabled ? clBtnFace : (item.Flags & siColorIsBackground) ? item.Color : clBtnFace;
        c->Brush()->SetColor(back);
        c->Brush()->SetStyle(bsSolid);
        c->Font()->SetColor(text);
        // Sunken text is drawn one pixel lower.
        c->TextRect(r, r.Left + 1, r.Top + ((item.Flags & siSunken) ? 1 : 0), item.Text);
    }
    // Top and left edges are shadow and bottom and right white, a sunken look; a framed item that
    // is not sunken swaps them to look raised. Items neither framed nor sunken get only the
    // top-left edge.
    bool sunken = (item.Flags & siSunken) || gauge;
    TColor topLeft = clBtnShadow, bottomRight = clWhite;
    if ((item.Flags & siFramed) && !sunken) std::swap(topLeft, bottomRight);
    c->Pen()->SetColor(topLeft);
    c->MoveTo(r.Left - 1, r.Bottom);
    c->LineTo(r.Left - 1, r.Top - 1);
    c->LineTo(r.Right + 1, r.Top - 1);
    if ((item.Flags & siFramed) || sunken) {
        c->Pen()->SetColor(bottomRight);
        c->MoveTo(r.Right, r.Top - 1);
        c->LineTo(r.Right, r.Bottom);
        c->LineTo(r.Left - 2, r.Bottom);
    }
}

void TRtStatusBarBasic::DrawGauge(int Min, int Max, const TRect& Rect) {
    // Draws nothing unless the last item is the gauge line.
    if (items_.empty() || items_.back().Line != rtStatusGaugeLine) return;
    TCanvas* c = Canvas();
    int span = std::max(Max - Min, 1);
    // For Min 0, Max 100, a 100-pixel rect at Left 10 and value 40, the fill ends at 50. span is
    // at least 1, so equal bounds cannot divide by zero.
    int filled = Rect.Left + (Rect.Right - Rect.Left) * (gaugeValue_ - Min) / span;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect);
    c->Brush()->SetColor(clNavy);
    c->FillRect(TRect{Rect.Left, Rect.Top, filled, Rect.Bottom});
    c->Pen()->SetColor(clBtnFace);
    for (int x = Rect.Left + gaugeBlock; x < filled; x += gaugeBlock) {
        c->MoveTo(x, Rect.Top);
        c->LineTo(x, Rect.Bottom);
    }
    // Redrawn after the gauge, so the grip stays on top where the two overlap.
    DrawSizeGrip();
}

void TRtStatusBarBasic::DrawSizeGrip() {
    if (!sizeGrip_) return;
    TCanvas* c = Canvas();
    // The grip is at most 12 pixels; for size 12, diagonal pairs are drawn at d = 3, 7 and 11.
    int w = Width(), h = Height(), size = std::min(h - 3, 12);
    c->Brush()->SetColor(clBtnFace);
    c->Pen()->SetColor(clBtnFace);
    // Clears the corner triangle in the face colour before the white and shadow diagonals are
    // drawn.
    c->Polygon({TPoint{w, h - size}, TPoint{w, h}, TPoint{w - size, h}});
    for (int d = 3; d < size; d += 4) {
        c->Pen()->SetColor(clWhite);
        c->MoveTo(w - d - 1, h);
        c->LineTo(w, h - d - 1);
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(w - d, h);
        c->LineTo(w, h - d);
    }
}

void TRtStatusBarBasic::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The text row is recomputed because the height may have changed since the last Paint.
    placeTextRow();
    for (const TRtStatusItem& item : items_)
        if (X >= item.X && X < item.X + item.Width && Y >= textTop_ && Y < textBottom_) {
            // Only the first item under the point is reported; the y passed is the row's top in
            // the parent's coordinates.
            if (OnItemClick)
                OnItemClick(this, item.Line, item.Kind, item.Text, item.X, Top() + textTop_, item.Width, Button, Shift);
            return;
        }
}
