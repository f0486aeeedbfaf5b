/*
 * Draws and runs simple controls: a panel, bevel, shape, image, paint box, radio group, gauge and
 * timer. Frame3D draws raised or lowered rings and shrinks the rectangle it is given, so the panel
 * can stack its borders, bevels and fill inward in one pass. Most setters hand the field and its
 * new value to repaintWith, or to setThen with a follow-up step such as rearranging. The radio
 * group keeps one Qt radio button per item, rebuilt whenever the items change. Its updating_ flag
 * keeps programmatic checks quiet, so Click comes only from a toggle or from SetItemIndex. The
 * timer wraps a QTimer whose timeouts reach OnTimer through guardedCall.
 */
#include "ui/ExtCtrls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "base/PropertySetter.h"
#include "ui/Application.h"
#include "ui/GuardedCall.h"
#include "ui/RepaintingSetter.h"
#include "ui/Text1252.h"

namespace {

// A lowered cut puts the shadow at top-left and the highlight at bottom-right; any other cut gets
// the reverse.
void bevelColors(TBevelCut cut, TColor& top, TColor& bottom) {
    top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
}
}  // namespace

// Draws Width rings inward and leaves Rect as the area inside them. For Rect (0,0,10,10) and Width
// 2, the rings run along 0..9 and 1..8, and Rect ends as (2,2,8,8); Width 0 leaves Rect unchanged.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    Canvas->Pen()->SetWidth(1);
    // Moves Right and Bottom onto the last pixel inside Rect, since the polylines run through
    // those coordinates; the increments after the loop restore the exclusive form.
    --Rect.Bottom;
    --Rect.Right;
    while (Width-- > 0) {
        Canvas->Pen()->SetColor(TopColor);
        Canvas->Polyline({{Rect.Left, Rect.Bottom}, {Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}});
        Canvas->Pen()->SetColor(BottomColor);
        // A polyline leaves out its last pixel. This line therefore ends at Left - 1, so the
        // corner at Left is drawn, and it starts at (Right, Top), which the first polyline left
        // out.
        Canvas->Polyline({{Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom}, {Rect.Left - 1, Rect.Bottom}});
        Rect = InflateRect(Rect, -1, -1);
    }
    ++Rect.Bottom;
    ++Rect.Right;
}

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // A panel takes no keyboard focus itself.
    Handle()->setFocusPolicy(Qt::NoFocus);
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

// The caption is drawn in Paint, so a text change must invalidate.
void TPanel::RealSetText(const std::string& Value) {
    TCustomControl::RealSetText(Value);
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut Value) { repaintWith(this, bevelInner_, Value); }

void TPanel::SetBevelOuter(TBevelCut Value) { repaintWith(this, bevelOuter_, Value); }

// Kept at 1 or more.
void TPanel::SetBevelWidth(int Value) { repaintWith(this, bevelWidth_, std::max(Value, 1)); }

// Kept at 0 or more.
void TPanel::SetBorderWidth(int Value) { repaintWith(this, borderWidth_, std::max(Value, 0)); }

void TPanel::SetBorderStyle(TBorderStyle Value) { repaintWith(this, borderStyle_, Value); }

void TPanel::SetAlignment(TAlignment Value) { repaintWith(this, alignment_, Value); }

// Each Frame3D call shrinks r, so the order sets the layers from outside in: single border, outer
// bevel, a border in the panel colour, inner bevel; what is left gets filled.
void TPanel::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = ClientRect();
    TColor top, bottom;
    if (borderStyle_ == bsSingle) Frame3D(canvas, r, clWindowFrame, clWindowFrame, 1);
    if (bevelOuter_ != bvNone) {
        bevelColors(bevelOuter_, top, bottom);
        Frame3D(canvas, r, top, bottom, bevelWidth_);
    }
    Frame3D(canvas, r, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) {
        bevelColors(bevelInner_, top, bottom);
        Frame3D(canvas, r, top, bottom, bevelWidth_);
    }
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(r);
    std::string caption = Caption();
    if (caption.empty()) return;
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->Assign(*Font());
    // The height of "W" stands for the line height; r (2,2,183,39) with height 13 gives y =
    // (2+39-13)/2 = 14.
    int height = canvas->TextHeight("W");
    int width = canvas->TextWidth(caption);
    int y = (r.Top + r.Bottom - height) / 2;
    // Left and right justification put the text against r's edges and anything else centres it;
    // TextRect clips it to r, so a long caption stays off the bevels.
    int x = alignment_ == taLeftJustify ? r.Left : alignment_ == taRightJustify ? r.Right - width
                                                                                 : (r.Left + r.Right - width) / 2;
    canvas->TextRect(r, x, y, caption);
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape Value) { repaintWith(this, shape_, Value); }

void TBevel::SetStyle(TBevelStyle Value) { repaintWith(this, style_, Value); }

void TBevel::Paint() {
    TCanvas* c = Canvas();
    c->Pen()->SetWidth(1);
    TColor color1 = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor color2 = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    int w = Width(), h = Height();
    auto bevelRect = [&](TRect r, TColor first, TColor second) {
        c->Pen()->SetColor(first);
        c->Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
        c->Pen()->SetColor(second);
        c->Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
    };
    auto bevelLine = [&](TColor color, int x1, int y1, int x2, int y2) {
        c->Pen()->SetColor(color);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    switch (shape_) {
    // Corners are w-1 and h-1 because polylines run through pixel positions, so the frame's
    // bottom-right sits on the last column and row.
    case bsBox: bevelRect(Rect(0, 0, w - 1, h - 1), color1, color2); break;
    case bsFrame:
        // A second-colour rectangle offset by one is drawn first, then a first-colour one over it,
        // giving an etched double line.
        bevelRect(Rect(1, 1, w - 1, h - 1), color2, color2);
        bevelRect(Rect(0, 0, w - 2, h - 2), color1, color1);
        break;
    // Lines end at w or h because LineTo leaves out its last pixel; the bottom and right pairs use
    // the last two rows or columns.
    case bsTopLine: bevelLine(color1, 0, 0, w, 0); bevelLine(color2, 0, 1, w, 1); break;
    case bsBottomLine: bevelLine(color1, 0, h - 2, w, h - 2); bevelLine(color2, 0, h - 1, w, h - 1); break;
    case bsLeftLine: bevelLine(color1, 0, 0, 0, h); bevelLine(color2, 1, 0, 1, h); break;
    case bsRightLine: bevelLine(color1, w - 2, 0, w - 2, h); bevelLine(color2, w - 1, 0, w - 1, h); break;
    case bsSpacer: break;
    }
}

// ---------------------------------------------------------------- TShape

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 65, 65);
    // Any change to the shape's pen or brush repaints it.
    pen_.OnChange = [this](TGraphicsObject*) { Invalidate(); };
    brush_.OnChange = [this](TGraphicsObject*) { Invalidate(); };
}

void TShape::SetShape(TShapeType Value) { repaintWith(this, shape_, Value); }

void TShape::Paint() {
    TCanvas* c = Canvas();
    c->SetPen(pen_);
    c->SetBrush(brush_);
    // The pen is centred on the outline, so the shape is inset by half the pen width and narrowed
    // to keep it inside. A size of 65 with pen 3 gives Rectangle(1,1,64,64): the pen at 1 covers
    // 0..2, and the last drawn edge, 63, covers 62..64.
    int x = pen_.Width() / 2, y = x;
    int w = Width() - pen_.Width() + 1, h = Height() - pen_.Width() + 1;
    // This cancels the +1 above, so a 65-pixel control draws Rectangle(0,0,65,65) with pen width
    // 0, as with width 1.
    if (pen_.Width() == 0) {
        --w;
        --h;
    }
    int s = std::min(w, h);
    // The square kinds use the shorter side, centred along the longer one: 100x60 with pen 1 gives
    // s 60 and x 20.
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    switch (shape_) {
    case stRectangle: case stSquare: c->Rectangle(x, y, x + w, y + h); break;
    // The corner ellipse is a quarter of the shorter side both ways, even when the rounded
    // rectangle is not square.
    case stRoundRect: case stRoundSquare: c->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case stEllipse: case stCircle: c->Ellipse(x, y, x + w, y + h); break;
    }
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
    // Any picture change resizes (with AutoSize) and repaints.
    picture_.OnChange = [this](TPicture*) { pictureChanged(); };
}

void TImage::pictureChanged() {
    // A picture with zero width or height leaves the bounds alone.
    if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0)
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    Invalidate();
}

void TImage::SetStretch(bool Value) { repaintWith(this, stretch_, Value); }

void TImage::SetCenter(bool Value) { repaintWith(this, center_, Value); }

// The follow-up is pictureChanged, so with AutoSize on the control takes the picture's size.
void TImage::SetAutoSize(bool Value) { setThen(autoSize_, Value, [this] { pictureChanged(); }); }

// Stretch wins over Center. Centring a graphic larger than the control gives negative offsets, so
// its middle shows.
void TImage::Paint() {
    TGraphic* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty()) return;
    if (stretch_) {
        Canvas()->StretchDraw(ClientRect(), graphic);
    } else if (center_) {
        Canvas()->Draw((Width() - graphic->Width()) / 2, (Height() - graphic->Height()) / 2, graphic);
    } else {
        Canvas()->Draw(0, 0, graphic);
    }
}

// ---------------------------------------------------------------- TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

// The paint box draws nothing itself; all drawing comes from OnPaint.
void TPaintBox::Paint() {
    if (OnPaint) OnPaint(this);
}

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner) {
    SetTabStop(true);
    // Any change of the item list rebuilds every radio button.
    items_.OnChange = [this](TObject*) { rebuildButtons(); };
}

// The handler is cleared and signals are blocked, so tearing down items_ and the buttons can
// neither rebuild buttons nor fire Click on a group being destroyed.
TRadioGroup::~TRadioGroup() {
    items_.OnChange = nullptr;
    for (QRadioButton* b : buttons_) b->blockSignals(true);
}

void TRadioGroup::rebuildButtons() {
    // updating_ keeps the toggled handlers from firing Click while buttons are recreated and the
    // current index is checked again.
    updating_ = true;
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* button = new QRadioButton(ToQString(items_.Strings(i)), Handle());
        button->setFocusPolicy(Qt::StrongFocus);
        addEventSource(button);
        // A handler reacts only to its button becoming checked outside updating_; it records its
        // index and calls Click inside guardedCall.
        QObject::connect(button, &QRadioButton::toggled, button, [this, i](bool checked) {
            if (!checked || updating_) return;
            itemIndex_ = i;
            guardedCall(this, [this] { Click(); });
        });
        button->show();
        buttons_.push_back(button);
    }
    // An index past the new list becomes -1, meaning no choice.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    if (itemIndex_ >= 0) buttons_[itemIndex_]->setChecked(true);
    // Focus given to the group goes to the checked button, or to the first one when none is
    // checked; with no items there is no proxy.
    Handle()->setFocusProxy(buttons_.empty() ? nullptr : buttons_[std::max(itemIndex_, 0)]);
    updating_ = false;
    arrangeButtons();
}

// Buttons fill each column top to bottom, then move right, and perColumn is the count rounded up.
// Five items in 2 columns at 185x105 with text height 15 give perColumn 3, buttonWidth 87,
// buttonHeight 28 and topMargin 16, so item 3 sits at (95, 16).
void TRadioGroup::arrangeButtons() {
    if (buttons_.empty()) return;
    int count = static_cast<int>(buttons_.size());
    int perColumn = (count + columns_ - 1) / columns_;
    int textHeight = QFontMetrics(Handle()->font()).height();
    int buttonWidth = (Width() - 10) / columns_;
    int space = Height() - textHeight - 5;
    int buttonHeight = std::max(space / perColumn, 1);
    // Half of the height left over from the integer division goes above the buttons; buttonHeight
    // is kept at 1 or more.
    int topMargin = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        buttons_[i]->setGeometry((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                                 buttonWidth, buttonHeight);
}

// The value is clamped to -1..Count-1, so with no items any value becomes -1.
void TRadioGroup::SetItemIndex(int Value) {
    Value = std::clamp(Value, -1, items_.Count() - 1);
    if (Value == itemIndex_) return;
    updating_ = true;
    // Qt does not uncheck the checked button of an auto-exclusive group directly, so exclusivity
    // is switched off around the uncheck.
    if (itemIndex_ >= 0) {
        QRadioButton* old = buttons_[itemIndex_];
        old->setAutoExclusive(false);
        old->setChecked(false);
        old->setAutoExclusive(true);
    }
    itemIndex_ = Value;
    if (Value >= 0) buttons_[Value]->setChecked(true);
    Handle()->setFocusProxy(buttons_.empty() ? nullptr : buttons_[std::max(itemIndex_, 0)]);
    updating_ = false;
    // As in the class library, choosing by code clicks too.
    if (Value >= 0) Click();
}

// Kept within 1..16, which also keeps the division in arrangeButtons off zero.
void TRadioGroup::SetColumns(int Value) { setThen(columns_, std::clamp(Value, 1, 16), [this] { arrangeButtons(); }); }

bool TRadioGroup::handleEvent(QWidget* source, QEvent* event) {
    // Only resizes of the group's own widget rearrange the buttons; every event still passes on.
    if (event->type() == QEvent::Resize && source == Handle()) arrangeButtons();
    return TGroupBox::handleEvent(source, event);
}

// ---------------------------------------------------------------- TGauge

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 100, 100); }

void TGauge::SetKind(TGaugeKind Value) { repaintWith(this, kind_, Value); }

// Raising the minimum pulls progress up to it.
void TGauge::SetMinValue(int Value) {
    minValue_ = Value;
    progress_ = std::max(progress_, Value);
    Invalidate();
}

// Lowering the maximum pulls progress down to it.
void TGauge::SetMaxValue(int Value) {
    maxValue_ = Value;
    progress_ = std::min(progress_, Value);
    Invalidate();
}

void TGauge::SetProgress(int Value) {
    // The upper bound is max(min, max), so a maximum below the minimum pins progress at the
    // minimum and clamp always gets lo <= hi.
    repaintWith(this, progress_, std::clamp(Value, minValue_, std::max(minValue_, maxValue_)));
}

// The product is widened to long long so large ranges do not overflow, and the result rounds down.
// Min 0, max 200 and progress 50 give 25; an empty or inverted range gives 0.
int TGauge::PercentDone() const {
    int range = maxValue_ - minValue_;
    if (range <= 0) return 0;
    return static_cast<int>((static_cast<long long>(progress_ - minValue_) * 100) / range);
}

void TGauge::SetForeColor(TColor Value) { repaintWith(this, foreColor_, Value); }

void TGauge::SetBackColor(TColor Value) { repaintWith(this, backColor_, Value); }

void TGauge::SetShowText(bool Value) { repaintWith(this, showText_, Value); }

void TGauge::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(backColor_);
    // A black frame filled with the back colour; the bar is drawn inside a one-pixel inset.
    c->Rectangle(r);
    r = InflateRect(r, -1, -1);
    int percent = PercentDone();
    c->Brush()->SetColor(foreColor_);
    TRect filled;  // the bar's filled part, where the text is drawn in the back colour
    switch (kind_) {
    case gkHorizontalBar:
        // An inner width of 98 at 25% fills 24 pixels.
        filled = Rect(r.Left, r.Top, r.Left + r.Width() * percent / 100, r.Bottom);
        c->FillRect(filled);
        break;
    case gkVerticalBar:
        // The vertical bar grows up from the bottom.
        filled = Rect(r.Left, r.Bottom - r.Height() * percent / 100, r.Right, r.Bottom);
        c->FillRect(filled);
        break;
    case gkPie:
    case gkNeedle:
        // Pie and needle draw the same slice here. Nothing is drawn at 0%, where both radial
        // points would fall at the top.
        if (percent > 0) {
            double angle = 3.14159265358979 * 2 * percent / 100.0;
            int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
            // The radial points give only directions, so the point at the angle lies a full width
            // and height from the centre, outside the ellipse, and the other sits straight up at
            // the top. Since y grows downward, 25% points right.
            c->Pie(r.Left, r.Top, r.Right, r.Bottom, cx + static_cast<int>(std::sin(angle) * r.Width()),
                   cy - static_cast<int>(std::cos(angle) * r.Height()), cx, r.Top);
        }
        break;
    case gkText: break;
    }
    // With ShowText off, only the bar is drawn.
    if (!showText_) return;
    std::string text = std::to_string(percent) + "%";
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(*Font());
    // The text is centred in the inner rectangle and drawn in the font's colour, clipped to it.
    int x = (r.Left + r.Right - c->TextWidth(text)) / 2, y = (r.Top + r.Bottom - c->TextHeight(text)) / 2;
    c->TextRect(r, x, y, text);
    // Over the filled part the text is drawn again in the back colour, so it
    // stays readable whatever the fore colour.
    if (filled.Right > filled.Left && filled.Bottom > filled.Top) {
        // Only the bar kinds fill filled; an empty bar, as at 0%, skips this second drawing.
        c->Font()->SetColor(backColor_);
        c->TextRect(filled, x, y, text);
    }
}

// ---------------------------------------------------------------- TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    Application->Initialize();
    timer_ = std::make_unique<QTimer>();
    // Each timeout runs Timer inside guardedCall; update then starts or stops the timer from the
    // current settings.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { guardedCall(this, [this] { Timer(); }); });
    update();
}

// Stopped first, so no timeout is delivered while the component is destroyed.
TTimer::~TTimer() { timer_->stop(); }

void TTimer::SetEnabled(bool Value) { setThen(enabled_, Value, [this] { update(); }); }

void TTimer::SetInterval(unsigned Value) { setThen(interval_, Value, [this] { update(); }); }

// The timer runs only when enabled with a nonzero interval. Starting a running QTimer restarts it,
// so a new interval counts from now.
void TTimer::update() {
    if (enabled_ && interval_ > 0)
        timer_->start(static_cast<int>(interval_));
    else
        timer_->stop();
}

// Timer forwards to OnTimer only when one is set.
void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}
