// Painting half of TRtRTFTextPaint: the window, a rectangle, one line.
// Text goes out in runs of equal attributes with the advances layout used,
// and x is tracked explicitly from run to run.
#include <algorithm>

#include "richtext/RtRtfPA.h"
#include "ui/Controls.h"
#include "ui/FontLines.h"

namespace {

// PaintLine ends a run after this many characters even when the attributes stay the same, so one
// text-out call never draws more than 100 characters.
constexpr int maxRunLength = 100;
// PaintRect widens the clip by this margin above the requested band and by clipMarginBottom below
// it, and by 1 and 2 pixels at the sides.
constexpr int clipMarginTop = 16;
constexpr int clipMarginBottom = 32;

// Only these five fields split runs. Characters that differ only in other attribute fields, such
// as Tag, Height or Ascent, share a run and are painted with the first character's attribute.
bool sameRun(const TCharAttr& a, const TCharAttr& b) {
    return a.Font == b.Font && a.Colors == b.Colors && a.Style == b.Style && a.Special == b.Special &&
           a.Size == b.Size;
}

}  // namespace

// Unlike Paint, this does not clear ObjectRectCount or SelectedObject. Rectangles from the
// previous pass stay, and this pass appends to them until rtMaxObjectRects is reached.
void TRtRTFTextPaint::Repaint() {
    if (!Canvas || PaintLocked || detached() || (PaintOptions & poInert)) return;
    PaintRect(0, 0, WindowWidth, WindowHeight);
}

void TRtRTFTextPaint::Paint() {
    if (!Canvas || PaintLocked || LayoutLocked || detached() || (PaintOptions & poInert) || !Visible) return;
    // Nothing is drawn while any of the formatting, measuring or wrapping flags is set.
    if (formatting_ || measuring_ || wrapping_) return;
    // PaintObject appends one rectangle per painted object, so resetting here makes the table
    // describe this pass only.
    ObjectRectCount = 0;
    // Cleared so paintRun can record again the first block-marked object it meets.
    SelectedObject = TRtSelectedObject{};
    if (!(PaintOptions & poNoClip)) Canvas->ResetClip();
    if (!FirstPar) {
        // With no paragraphs, only a placeholder is drawn at the window centre. No background fill
        // and no paint hooks run.
        Canvas->TextOut(WindowWidth / 2, WindowHeight / 2, "<empty>");
        return;
    }
    PaintRect(0, 0, WindowWidth, WindowHeight);
}

// X, Y, Width and Height are window coordinates without PaintLeft or PaintTop. Lines are compared
// with them through TopOffset.
void TRtRTFTextPaint::PaintRect(int X, int Y, int Width, int Height) {
    // painting_ blocks re-entry, so a paint hook that calls PaintRect again returns at once.
    if (!Canvas || painting_) return;
    painting_ = true;
    if (OnBeforePaint) OnBeforePaint(this);
    if (!(PaintOptions & poNoClip))
        Canvas->SetClipRect(TRect{X - 1, Y - clipMarginTop, X + Width + 2, Y + Height + clipMarginBottom});
    int bottom = -1, firstTop = 0;
    bool painted = false;
    for (TParagraph* p = FirstPar; p; p = p->Next)
        for (TLine* l = p->FirstLine; l; l = l->Next) {
            int top = l->Y - TopOffset;
            // A line is skipped only when it lies wholly more than one pixel outside the band.
            // Example: Y=100, a line with top 40 and Height 59 gives 40+59+1=100, which is not
            // below 100, so it is painted.
            if (top + l->Height + 1 < Y || top > Y + Height + 1) continue;
            PaintLine(p, l);
            // firstTop holds the top of the first painted line and bottom the lowest line edge.
            // Both decide the margin fills below.
            if (!painted) firstTop = top;
            painted = true;
            bottom = std::max(bottom, top + l->Height);
        }
    bool fill = !(PaintOptions & (poTransparent | poNoBackground));
    if (fill) {
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(BackColor);
    }
    // Above the first line (a top margin) and below the last one.
    if (fill && painted && firstTop + PaintTop > Y) Canvas->FillRect(TRect{X, Y, X + Width, firstTop + PaintTop});
    // When no line was painted, bottom stays -1, so the fill starts at the larger of Y and
    // PaintTop-1.
    if (fill && bottom < Y + Height) Canvas->FillRect(TRect{X, std::max(Y, bottom + PaintTop), X + Width, WindowHeight});
    if (OnAfterPaint) OnAfterPaint(this);
    painting_ = false;
}

// y is the line top on the canvas: the document Y minus the scroll offset, plus PaintTop.
void TRtRTFTextPaint::PaintLine(TParagraph* Par, TLine* Line) {
    if (!Canvas || !Par || !Line) return;
    int y = Line->Y - TopOffset + PaintTop;
    if ((PaintOptions & poSkipBelowWindow) && y + Line->Height > WindowHeight) return;
    if (!(PaintOptions & poPaintOutside) && (y + Line->Height < 0 || y > WindowHeight)) return;
    // A LinePainter takes the whole line. Block marks, side strips, borders and page-break rules
    // are skipped, and lfChanged stays set.
    if (LinePainter) {
        LinePainter->PaintLine(Canvas, Par, Line, LineStartX(Par, Line) + PaintLeft, y);
        return;
    }
    // The hooks let the window show a line painted outside its paint event.
    bool hooks = !(PaintOptions & poInert);
    if (hooks && OnBeforePaint) OnBeforePaint(this);
    // The block's characters on this line, as a range.
    int markFrom = 0, markTo = 0;
    bool block = !(PaintOptions & poNoBlockMarks) && BlockStartPar && BlockEndPar;
    if (block) {
        // Gives a line's index in document order by walking from FirstPar, or -1 when it is not
        // found. It is called three times for each painted line, and each call walks the document.
        auto order = [&](TParagraph* p, TLine* l) {
            long long n = 0;
            for (TParagraph* q = FirstPar; q; q = q->Next)
                for (TLine* m = q->FirstLine; m; m = m->Next, ++n)
                    if (q == p && m == l) return n;
            return -1LL;
        };
        long long a = order(BlockStartPar, BlockStartLine), b = order(BlockEndPar, BlockEndLine);
        int ap = BlockStartPos, bp = BlockEndPos;
        // The block ends may be stored in either order. They are swapped so that a ≤ b and, on a
        // single line, ap ≤ bp.
        if (a > b || (a == b && ap > bp)) {
            std::swap(a, b);
            std::swap(ap, bp);
        }
        long long me = order(Par, Line);
        if (me >= a && me <= b && a >= 0) {
            markFrom = me == a ? ap : 0;
            markTo = me == b ? bp : Line->Length;
            if (me != b && Line->Length == 0) markTo = 1;  // an empty line inside the block shows
        }
        // Line->Mark is updated only when block marks are shown. It records lmInside for a fully
        // covered line.
        Line->Mark = markTo > markFrom ? (markFrom == 0 && markTo >= Line->Length ? lmInside : lmPartly) : lmNone;
    }
    // These are the per-character advances that layout measured. paintRun sums them per run, and x
    // moves by those sums instead of by the drawn text's width.
    std::vector<int> adv = LineAdvances(Par, Line);
    int x = LineStartX(Par, Line) + PaintLeft + ((PaintOptions & poIgnoreLeftOffset) ? 0 : LeftOffset);
    Canvas->Brush()->SetStyle(bsSolid);
    // A cell fills only its own column, so its neighbours stay.
    int offsetX = PaintLeft + ((PaintOptions & poIgnoreLeftOffset) ? 0 : LeftOffset);
    // Outside tables the strips span the whole window width.
    int stripLeft = PaintLeft, stripRight = WindowWidth + PaintLeft;
    if (Par->ParFlags & pfTableCell) {
        stripLeft = LeftEdge(Par, Line) - 1 + offsetX;
        stripRight = Header->TextWidthPx - RightIndentPixels(Par) + offsetX;
    }
    if (!(PaintOptions & (poNoSideStrips | poNoBackground))) {
        Canvas->Brush()->SetColor(BackColor);
        // The left strip runs from stripLeft to where the text starts.
        Canvas->FillRect(TRect{stripLeft, y, x, y + Line->Height});
    }
    if (Line->Length == 0 && markTo > markFrom) {
        Canvas->Brush()->SetColor(clHighlight);
        // An empty line inside the block gets a 4-pixel highlight bar, so the selection is visible
        // on it.
        Canvas->FillRect(TRect{x, y, x + 4, y + Line->Height});
    }
    int i = 0;
    while (i < Line->Length) {
        TCharAttr a = Line->Attr ? Line->Attr[i] : CurAttr;
        bool marked = i >= markFrom && i < markTo;
        int j = i + 1;
        // A character at or below 32 (space or control) and an object character are each painted
        // as a run of one. Longer runs form only from printable characters.
        bool blank = static_cast<unsigned char>(Line->Text[i]) <= 32;
        bool object = (a.Special & spObject) && (Line->Text[i] == rtObjectByTag || Line->Text[i] == rtObjectByNumber);
        // The run stops where the attributes or the marked state change, so highlight edges always
        // fall between runs.
        if (!blank && !object)
            while (j < Line->Length && j - i < maxRunLength && static_cast<unsigned char>(Line->Text[j]) > 32 &&
                   (!Line->Attr || sameRun(Line->Attr[j], a)) && ((j >= markFrom && j < markTo) == marked))
                ++j;
        // Only the local copy gets the mark; Line->Attr is unchanged.
        if (marked) a.Style |= stBlockMarked;
        paintRun(Line, a, i, j, x, y, adv);
        i = j;
    }
    if (!(PaintOptions & (poNoSideStrips | poNoBackground))) {
        Canvas->Brush()->SetColor(BackColor);
        // The right strip starts where the text ended. std::max keeps the rectangle from inverting
        // when text runs past stripRight.
        Canvas->FillRect(TRect{x, y, std::max(x, stripRight), y + Line->Height});
    }
    if (Par->TableFlags & tfBorder) paintBorders(Par, Line, y);
    // poHidePageBreaks hides only the line flag. A paragraph's page break still draws on its last
    // line.
    bool pageBreak = (!Line->Next && (Par->ParFlags & pfPageBreak)) ||
                     ((Line->LineFlags & lfPageBreakAfter) && !(PaintOptions & poHidePageBreaks));
    if (pageBreak && !(PaintOptions & poInert)) {
        Canvas->Pen()->SetStyle(psDot);
        Canvas->Pen()->SetColor(clBlack);
        Canvas->Pen()->SetWidth(1);
        Canvas->MoveTo(PaintLeft, y + Line->Height - 1);
        Canvas->LineTo(PaintLeft + WindowWidth, y + Line->Height - 1);
        Canvas->Pen()->SetStyle(psSolid);
    }
    // The changed flag is cleared only after a built-in paint, never on the LinePainter path.
    Line->LineFlags &= static_cast<uint8_t>(~lfChanged);
    if (hooks && OnAfterPaint) OnAfterPaint(this);
}

// a is the run's attribute as painted: PaintLine adds the block mark to its copy.
void TRtRTFTextPaint::paintRun(TLine* Line, TCharAttr a, int from, int to, int& x, int y,
                               const std::vector<int>& adv) {
    // The run width is the sum of its layout advances. A zero width or an attribute for which
    // zeroWidth holds only moves x on.
    int width = 0;
    for (int k = from; k < to; ++k) width += adv[k];
    if (width == 0 || zeroWidth(a)) {
        x += width;
        return;
    }
    ApplyAttr(&a);
    TDeviceContext* dc = Canvas->Handle();
    if (!dc) return;
    Canvas->TextExtent("");  // puts the run's font into the device
    TColor brush = Canvas->Brush()->Color();
    TColor textColor = Canvas->Font()->Color();
    bool fill = !(PaintOptions & poNoBackground);
    // In transparent mode, a run whose background nibble is 0 gets no fill when the brush matches
    // BackColor or white, or when poNeverFillText is off. With poNeverFillText on and another
    // brush colour, the fill stays.
    if ((PaintOptions & poTransparent) && (a.Colors >> 4) == 0 &&
        (brush == BackColor || ColorToRGB(brush) == ColorToRGB(clWhite) || !(PaintOptions & poNeverFillText)))
        fill = (a.Colors >> 4) != 0 && !(PaintOptions & poNeverFillText);
    TRect cell{x, y, x + width, y + Line->Height};
    std::string text(Line->Text.get() + from, to - from);
    // Control characters such as tabs become spaces, so they draw blank over their layout advance.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    // Passing each character's advance makes the glyphs land exactly where layout placed them.
    std::vector<int> dx(adv.begin() + from, adv.begin() + to);
    bool object = (a.Special & spObject) && (text.size() == 1) &&
                  (Line->Text[from] == rtObjectByTag || Line->Text[from] == rtObjectByNumber);
    if (object) {
        if (fill) {
            Canvas->Brush()->SetColor(BackColor);
            Canvas->FillRect(cell);
        }
        char code = Line->Text[from];
        // rtObjectByTag looks the entry up by tag, and rtObjectByNumber by number. Both use the
        // character's Tag field.
        TObjectEntry* entry = code == rtObjectByTag ? FindObject(a.Tag, 0) : FindObject(0, a.Tag);
        if (entry) {
            // The object box rises a.Ascent pixels from the line's base line.
            TRect box{x, y + Line->Base - a.Ascent, x + width, y + Line->Base};
            PaintObject(box, width, a.Ascent, entry->Obj);
            if (a.Style & stBlockMarked) {
                Canvas->Pen()->SetColor(clHighlight);
                Canvas->Pen()->SetWidth(1);
                Canvas->Pen()->SetStyle(psSolid);
                Canvas->Brush()->SetStyle(bsClear);
                Canvas->Rectangle(box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1);
                Canvas->Brush()->SetStyle(bsSolid);
                // Only the first block-marked object of a pass is recorded, because Paint clears
                // SelectedObject beforehand.
                if (!SelectedObject.Tag && !SelectedObject.Number) {
                    SelectedObject.Rect = box;
                    SelectedObject.Tag = entry->Tag;
                    SelectedObject.Number = entry->Number;
                }
            }
        }
        x += width;
        return;
    }
    // The block mark overrides both colours and forces a fill, even in transparent mode.
    if (a.Style & stBlockMarked) {
        brush = clHighlight;
        textColor = clHighlightText;
        fill = true;
    }
    dc->SetTextColor(ColorToRGB(textColor));
    dc->SetBkColor(ColorToRGB(brush));
    dc->SetTextAlign(TA_LEFT | TA_BASELINE);
    int baseline = y + Line->Base;
    // Example with Base 18: superscript draws 6 pixels higher, subscript 3 pixels lower.
    if (a.Style & stSuperscript) baseline -= Line->Base / 3;
    if (a.Style & stSubscript) baseline += Line->Base / 6;
    // A lone space is not sent to ExtTextOut; the fill alone paints it.
    bool blankOnly = text.size() == 1 && text[0] == ' ';
    if (fill) {
        dc->SelectBrush(bsSolid, ColorToRGB(brush));
        dc->FillRect(cell);
    }
    if (!blankOnly) {
        // The cell has been filled or deliberately left, so the text is drawn without its own
        // background.
        dc->SetBkMode(TRANSPARENT);
        dc->ExtTextOut(x, baseline, 0, nullptr, text, dx);
    }
    if (a.Style & (stUnderline | stHyperlink)) {
        // The pen width comes from the tallest non-object character on the whole line, so every
        // underlined run on a line gets the same thickness. Example: tallest 45 gives 45/20+1 = 3.
        int tallest = 0;
        for (int k = 0; k < Line->Length; ++k)
            if (!Line->Attr || !(Line->Attr[k].Special & spObject))
                tallest = std::max<int>(tallest, Line->Attr ? Line->Attr[k].Height : LineHeight);
        int penWidth = tallest / 20 + 1;
        dc->SelectPen(psSolid, penWidth, (a.Style & stHyperlink) ? RGB(0, 0, 255) : ColorToRGB(textColor));
        // Under the base line where the font puts it, not at the bottom of a
        // line that spacing may have made taller.
        int offset = dc->Font() ? underlineOffset(*dc->Font()) : penWidth;
        // The underline is clamped so the pen stays inside the line's bottom edge.
        int uy = std::min(baseline + offset, y + Line->Height - penWidth);
        dc->Polyline({TPoint{x, uy}, TPoint{x + width, uy}});
    }
    Canvas->Refresh();
    x += width;
}

void TRtRTFTextPaint::PaintObject(const TRect& Rect, int Width, int Height, TObject* Object) {
    if (!Canvas) return;
    // Objects beyond rtMaxObjectRects are still drawn but get no hit-test rectangle.
    if (ObjectRectCount < rtMaxObjectRects) {
        // Kept in document pixels, so hit tests survive scrolling.
        TRtObjectRect& r = ObjectRects[ObjectRectCount++];
        r.X = Rect.Left - LeftOffset - PaintLeft;
        r.Y = Rect.Top + TopOffset - PaintTop;
        r.Width = Width;
        r.Height = Height;
        r.Object = Object;
    }
    if (LinePainter) {
        LinePainter->PaintObject(Canvas, Rect, Object);
        return;
    }
    // The drawing box keeps Rect's left and bottom edges and takes Width and Height from the
    // arguments.
    TRect box{Rect.Left, Rect.Bottom - Height, Rect.Left + Width, Rect.Bottom};
    TGraphic* graphic = dynamic_cast<TGraphic*>(Object);
    // A picture is drawn through the graphic it holds.
    if (auto* picture = dynamic_cast<TPicture*>(Object)) graphic = picture->Graphic();
    if (graphic && !graphic->Empty()) {
        Canvas->StretchDraw(box, graphic);
        return;
    }
    // No graphic: a frame with both diagonals.
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Brush()->SetStyle(bsClear);
    drawCrossedFrame(Canvas, box);
    Canvas->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------- scrolling

void TRtRTFTextPaint::scrollBy(int dx, int dy) {
    // Positive dy moves content down (ScrollUp passes +Dy); negative dx comes from
    // ScrollViewRight.
    if (OnBeforePaint) OnBeforePaint(this);
    TDeviceContext* dc = Canvas ? Canvas->Handle() : nullptr;
    // A shift of a whole window or more cannot reuse any pixels, so everything is repainted.
    bool whole = std::abs(dy) >= WindowHeight || std::abs(dx) >= WindowWidth;
    TRect window{PaintLeft, PaintTop, PaintLeft + WindowWidth, PaintTop + WindowHeight};
    // ScrollDC moves the pixels and returns the uncovered band. Only that band is repainted, after
    // converting back to window coordinates.
    TRect band = dc && !whole ? dc->ScrollDC(dx, dy, window) : TRect{};
    if (band.Right > band.Left && band.Bottom > band.Top) {
        PaintRect(band.Left - PaintLeft, band.Top - PaintTop, band.Width(), band.Height());
        if (!(PaintOptions & poNoClip)) Canvas->ResetClip();
    } else {
        Paint();
    }
    if (dy != 0 && OnVScrolled) OnVScrolled();
    if (dx != 0 && OnHScrolled) OnHScrolled();
    if (OnAfterPaint) OnAfterPaint(this);
    // Only horizontal moves report an offset change. The caret is placed again after every scroll.
    if (dx != 0) notifyOffsetChanged();
    UpdateCaret();
}

void TRtRTFTextPaint::ScrollDown(int Dy) {
    if ((PaintOptions & poNoScroll) || Dy <= 0) return;
    int old = TopOffset;
    TopOffset += Dy;
    // A jump larger than the window snaps to the start of the line at the new offset. On the last
    // line the offset is instead set to Y - 2*(WindowHeight/3), at least 0. Example: height 300
    // and last line Y 1000 gives 800.
    if (Dy > WindowHeight) {
        // A long jump lands on the start of a line.
        TParagraph* par = nullptr;
        TLine* line = nullptr;
        FindLineAt(-1, TopOffset, par, line);
        if (line) TopOffset = line->Next ? line->Y : std::max(0, line->Y - 2 * (WindowHeight / 3));
    }
    // When snapping lands back on the old offset, nothing scrolls.
    if (TopOffset == old) return;
    scrollBy(0, old - TopOffset);
}

void TRtRTFTextPaint::ScrollUp(int Dy) {
    if ((PaintOptions & poNoScroll) || Dy <= 0) return;
    // Clamped so TopOffset never goes below 0. Example: TopOffset 10 and Dy 16 scroll by 10.
    Dy = std::min(Dy, TopOffset);
    if (Dy <= 0) return;
    TopOffset -= Dy;
    scrollBy(0, Dy);
}

void TRtRTFTextPaint::ScrollViewRight(int Dx) {
    if (PaintOptions & poNoScroll) return;
    // LeftOffset is 0 or negative. The limit stops the text's right edge at the window's right
    // edge. Example: TextWidthPx 1000, LeftOffset 0 and WindowWidth 800 allow at most 200.
    Dx = std::min(Dx, Header->TextWidthPx + LeftOffset - WindowWidth);
    if (Dx <= 0) return;
    LeftOffset -= Dx;
    scrollBy(-Dx, 0);
}

void TRtRTFTextPaint::ScrollViewLeft(int Dx) {
    if (PaintOptions & poNoScroll) return;
    // Clamped so LeftOffset never becomes positive.
    Dx = std::min(Dx, -LeftOffset);
    if (Dx <= 0) return;
    LeftOffset += Dx;
    scrollBy(Dx, 0);
}

void TRtRTFTextPaint::VScroll(int Code, int Pos) {
    if (PaintOptions & poInert) return;
    constexpr int lineStep = 16;
    // Steps 1 and 3 move down only while the document extends below the window.
    bool more = TopOffset + WindowHeight < DocHeight;
    // Codes 0 and 1 step 16 pixels, 2 and 3 a window height, 4 and 5 go to Pos, 6 to the top, and
    // 7 to the last window.
    switch (Code) {
        case 0: ScrollUp(lineStep); break;
        case 1: if (more) ScrollDown(lineStep); break;
        case 2: ScrollUp(WindowHeight); break;
        case 3: if (more) ScrollDown(WindowHeight); break;
        case 4:
        case 5:
            if (Pos > TopOffset) ScrollDown(Pos - TopOffset);
            else ScrollUp(TopOffset - Pos);
            break;
        case 6: ScrollUp(TopOffset); break;
        case 7: ScrollDown(std::max(0, DocHeight - WindowHeight - TopOffset)); break;
        default: break;
    }
}

void TRtRTFTextPaint::HScroll(int Code, int Pos) {
    if (PaintOptions & poInert) return;
    constexpr int columnStep = 16;
    // A horizontal page is three quarters of the window width.
    int page = WindowWidth - WindowWidth / 4;
    switch (Code) {
        case 0: ScrollViewLeft(columnStep); break;
        case 1: ScrollViewRight(columnStep); break;
        case 2: ScrollViewLeft(page); break;
        case 3: ScrollViewRight(page); break;
        case 4:
        case 5:
            // Pos is an absolute horizontal position, and -LeftOffset is the current one.
            if (Pos > -LeftOffset) ScrollViewRight(Pos + LeftOffset);
            else ScrollViewLeft(-LeftOffset - Pos);
            break;
        case 6: ScrollViewLeft(-LeftOffset); break;
        // ScrollViewRight clamps this to the furthest right position.
        case 7: ScrollViewRight(16777215); break;
        default: break;
    }
}

void TRtRTFTextPaint::UpdateCaret() {
    UpdateCaretMetrics();
    if (OnCaretMoved) OnCaretMoved();
}

void TRtRTFTextPaint::ShowCursor() {
    if (!CurLine || !CurPar) return;
    int viewWidth = ViewObject ? ViewObject->ClientWidth() : WindowWidth;
    int viewHeight = ViewObject ? ViewObject->ClientHeight() : WindowHeight;
    // The vertical adjustment comes first, so UpdateCaretMetrics then measures CaretX for the
    // final view.
    if (CurLine->Y < TopOffset) ScrollUp(TopOffset - CurLine->Y);
    int bottom = CurLine->Y + CurLine->Height;
    // A 4-pixel gap is left below the cursor line.
    if (bottom > TopOffset + viewHeight) ScrollDown(bottom - TopOffset - viewHeight + 4);
    UpdateCaretMetrics();
    // The caret is brought to a third of the view from the left, or to two thirds from the right.
    // Example: a caret at 700 in a 600-pixel view scrolls right by 300 and lands at 400.
    if (CaretX + LeftOffset < 0) ScrollViewLeft(-(CaretX + LeftOffset) + viewWidth / 3);
    else if (CaretX + LeftOffset > viewWidth - 4) ScrollViewRight(CaretX + LeftOffset - 2 * viewWidth / 3);
    if (OnCaretMoved) OnCaretMoved();
    if (OnHScrolled && !(PaintOptions & poNoScroll)) OnHScrolled();
}

void TRtRTFTextPaint::ClickAt(int X, int Y, bool Show, bool Extend) {
    (void)Show;
    (void)Extend;
    if (PaintOptions & (poInert | poCursorFixed)) return;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    // The window point becomes document coordinates.
    int x = X - LeftOffset - PaintLeft, y = Y + TopOffset - PaintTop;
    FindLineAt(x, y, par, line);
    // A click outside the found line's vertical span leaves the cursor where it was; ShowCursor
    // still runs.
    if (line && line->Y <= y && y <= line->Y + line->Height) {
        CurPar = par;
        CurLine = line;
        CurPos = XToChar(par, line, x);
    }
    ShowCursor();
}

// ---------------------------------------------------------------- borders

namespace {

// The paragraphs of a bordered group: from the one after a paragraph that
// ends a box (or the first bordered one) to the next that ends one.
bool sameBox(TParagraph* before, TParagraph* after) {
    // A page break on the later paragraph starts a new box even without tfBoxEnds.
    return before && after && (before->TableFlags & tfBorder) && (after->TableFlags & tfBorder) &&
           !(before->TableFlags & tfBoxEnds) && !(after->ParFlags & pfPageBreak);
}

}  // namespace

int TRtRTFTextPaint::BoxLeft(TParagraph* Par) const {
    // A table cell's box is its own column.
    if (Par->ParFlags & pfTableCell) return LeftEdge(Par, Par->FirstLine) - 1;
    TParagraph* first = Par;
    while (sameBox(first->Prev, first)) first = first->Prev;
    int left = 32000;
    for (TParagraph* p = first;; p = p->Next) {
        left = std::min({left, p->IndentFirst, p->IndentLeft});
        if (!sameBox(p, p->Next)) break;
    }
    // Indents are in twips. Example: 1440 twips at resX 96 gives 96 pixels.
    return RtMulDiv(left, resX(), rtTwipsPerInch);
}

int TRtRTFTextPaint::BoxRight(TParagraph* Par) const {
    if (Par->ParFlags & pfTableCell) return RightIndentPixels(Par);
    TParagraph* first = Par;
    while (sameBox(first->Prev, first)) first = first->Prev;
    int right = 32000;
    // The narrowest right indent of the group sets the box's right side.
    for (TParagraph* p = first;; p = p->Next) {
        right = std::min(right, p->IndentRight);
        if (!sameBox(p, p->Next)) break;
    }
    return RtMulDiv(right, resX(), rtTwipsPerInch);
}

void TRtRTFTextPaint::paintBorders(TParagraph* Par, TLine* Line, int y) {
    uint32_t f = Par->TableFlags;
    int offset = PaintLeft + LeftOffset;
    int left = BoxLeft(Par) + offset, right = Header->TextWidthPx - BoxRight(Par) + offset - 1;
    int top = y, bottom = y + Line->Height - 1;
    int points = TableLineWidth(f);
    // The width is in points, converted at 72 per inch. Example: 2 points at resX 96 gives 2
    // pixels. A zero width or the hairline flag gives 1 pixel.
    int width = (points == 0 || (f & tfHairline)) ? 1 : std::max(1, RtMulDiv(points, resX(), 72));
    int colour = TableLineColor(f);
    Canvas->Pen()->SetColor(colour ? ColorOf(colour) : clBlack);
    Canvas->Pen()->SetStyle((f & tfDotted) ? psDot : psSolid);
    Canvas->Pen()->SetWidth(width);
    bool all = (f & tfAllSides) != 0;
    auto line = [&](int x1, int y1, int x2, int y2) {
        Canvas->MoveTo(x1, y1);
        Canvas->LineTo(x2, y2);
    };
    auto sides = [&](int inset) {
        // The top edge is drawn only on the first line of the box's first paragraph, and the
        // bottom only on the last line of its last paragraph. The sides are drawn on every line.
        if ((all || (f & tfTop)) && Line == Par->FirstLine && !sameBox(Par->Prev, Par))
            line(left + inset, top + inset, right - inset + 1, top + inset);
        if ((all || (f & tfBottom)) && !Line->Next && !sameBox(Par, Par->Next))
            line(left + inset, bottom - inset, right - inset + 1, bottom - inset);
        if (all || (f & tfLeft)) line(left + inset, top, left + inset, bottom + 1);
        if (all || (f & tfRight)) line(right - inset, top, right - inset, bottom + 1);
    };
    sides(0);
    // A double border repeats the outline inset by twice the pen width.
    if (f & tfDouble) sides(2 * width);
    // Each tab set in the paragraph gets a vertical rule, but only strictly inside the box.
    if (f & tfTableLines)
        for (int i = 0; i < rtTabsUsable; ++i)
            if (Par->TabSet & (1u << i)) {
                int x = Header->TabPosPx[i] + offset;
                if (x > left && x < right) line(x, top, x, bottom + 1);
            }
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
}
