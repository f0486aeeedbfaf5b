/*
 * Implements the two calendar button bars. Each bar makes its buttons in its constructor and binds
 * to its owner's first calendar. A button passes mouse presses and clicks to its bar by index, and
 * the bar's buttonClick steers the calendar. The calendar's change listener calls calendarChanged,
 * which updates the bar's marks. Layout runs in arrange, reached through the overridden SetBounds
 * and Resize but never while loading, so Loaded lays the buttons out once loading ends.
 */
#include "controls/KingTool.h"

#include <algorithm>

#include "base/PropertySetter.h"
#include "base/SysUtils.h"

namespace {

// The first calendar among the owner's components: a bar binds itself to it.
TKingCalendar* firstCalendarOf(TComponent* Owner) {
    if (!Owner) return nullptr;
    for (int i = 0; i < Owner->ComponentCount(); ++i)
        if (auto* calendar = dynamic_cast<TKingCalendar*>(Owner->Components(i))) return calendar;
    return nullptr;
}

// Dates are compared as text in this format, so two times on the same day count as equal.
constexpr const char* kTodayFormat = "mm/dd/yy";

}  // namespace

// ---------------------------------------------------------------- TKingBarButton

TKingBarButton::TKingBarButton(TKingBasePanel* Bar, int Index) : TGraphicControl(Bar), bar_(Bar), index_(Index) {
    SetParentFont(false);
    SetParentColor(false);
    SetColor(clBtnFace);
    SetCursor(crArrow);
    SetParent(Bar);
}

void TKingBarButton::SetCaption(const std::string& Value) {
    TGraphicControl::SetCaption(Value);
    Invalidate();
}

// The bar acts before OnClick fires, so an OnClick handler already sees the calendar moved.
void TKingBarButton::Click() {
    bar_->buttonClick(index_);
    TGraphicControl::Click();
}

void TKingBarButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        // A left press arms the button and marks it as under the pointer; the bar then moves its
        // focus mark here.
        pressed_ = true;
        inside_ = true;
        Invalidate();
        bar_->buttonMouseDown(index_);
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TKingBarButton::MouseMove(TShiftState Shift, int X, int Y) {
    if (pressed_) {
        // While the button is held, leaving it pops it up and coming back pushes it down again; it
        // repaints only when that changes.
        bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
        if (inside != inside_) {
            inside_ = inside;
            Invalidate();
        }
    }
    TGraphicControl::MouseMove(Shift, X, Y);
}

void TKingBarButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && pressed_) {
        pressed_ = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TKingBarButton::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = Rect(0, 0, Width(), Height());
    bool down = Pressed();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(r);
    // The outer frame is the border pixel a button shares with its neighbours.
    canvas->Brush()->SetColor(clBlack);
    canvas->FrameRect(r);
    TRect inner = InflateRect(r, -1, -1);
    canvas->Pen()->SetWidth(1);
    // A held button gets only a shadow along its top and left; a raised one gets a highlight there
    // and a shadow along its right and bottom.
    if (down) {
        canvas->Pen()->SetColor(clBtnShadow);
        canvas->Polyline({{inner.Left, inner.Bottom - 1}, {inner.Left, inner.Top}, {inner.Right, inner.Top}});
    } else {
        canvas->Pen()->SetColor(clBtnHighlight);
        canvas->Polyline({{inner.Left, inner.Bottom - 2}, {inner.Left, inner.Top}, {inner.Right - 1, inner.Top}});
        canvas->Pen()->SetColor(clBtnShadow);
        canvas->Polyline(
            {{inner.Right - 1, inner.Top}, {inner.Right - 1, inner.Bottom - 1}, {inner.Left - 1, inner.Bottom - 1}});
    }
    // The face moves one pixel right and down while the button is held.
    TRect face = down ? OffsetRect(inner, 1, 1) : inner;
    paintFace(canvas, face);
    // The mark shows only while the bar itself has focus, and only on the button it names.
    if (bar_->Focused() && bar_->focusedButton() == index_) {
        TRect focus = InflateRect(r, -3, -3);
        if (down) focus = OffsetRect(focus, 1, 1);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clBtnFace);
        canvas->Font()->SetColor(clBtnText);
        canvas->DrawFocusRect(focus);
    }
}

// ---------------------------------------------------------------- TKingBasePanel

TKingBasePanel::TKingBasePanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(clBtnFace);
    SetTabStop(true);
}

TKingBasePanel::~TKingBasePanel() { stopListening(); }

void TKingBasePanel::addButton(TKingBarButton* Button) { buttons_.push_back(Button); }

void TKingBasePanel::listen() {
    if (!calendar_ || listener_) return;
    listener_ = calendar_->AddChangeListener([this](TObject*) { calendarChanged(); });
}

void TKingBasePanel::stopListening() {
    if (calendar_ && listener_) calendar_->RemoveChangeListener(listener_);
    // Reset even without a calendar, so listen can register again after a re-bind.
    listener_ = 0;
}

void TKingBasePanel::SetCalendarSource(TKingCalendar* Value) {
    if (Value == calendar_) return;
    // The old calendar's listener is removed before the reference changes, since removal goes
    // through the old calendar.
    stopListening();
    calendar_.set(Value);
    if (!calendar_) return;
    listen();
    // The bar is refreshed at once so its marks match the new calendar's date.
    calendarChanged();
}

void TKingBasePanel::Loaded() {
    TCustomControl::Loaded();
    // Layout was skipped while loading; listen adds nothing when a listener is already registered.
    layOutButtons();
    if (calendar_) {
        listen();
        calendarChanged();
    }
}

void TKingBasePanel::SetShowHint(bool Value) {
    TCustomControl::SetShowHint(Value);
    for (TKingBarButton* b : buttons_) b->SetShowHint(Value);
}

void TKingBasePanel::showButtons(const std::vector<bool>& Visible) {
    for (size_t i = 0; i < buttons_.size() && i < Visible.size(); ++i) buttons_[i]->SetVisible(Visible[i]);
    // When the focused button is hidden the mark moves to the first visible button; with none
    // visible it stays put.
    if (!buttons_[focused_]->Visible())
        for (int i = 0; i < buttonCount(); ++i)
            if (buttons_[i]->Visible()) {
                focused_ = i;
                break;
            }
    layOutButtons();
    Invalidate();
}

void TKingBasePanel::arrange(int& W, int& H) {
    int n = static_cast<int>(std::count_if(buttons_.begin(), buttons_.end(), [](auto* b) { return b->Visible(); }));
    n = std::max(n, 1);
    // Neighbours overlap by one pixel, so n buttons of MinButtonWidth need n * 19 + 1 pixels; n is
    // at least 1, so the division below never divides by zero.
    W = std::max(W, n * (MinButtonWidth - 1) + 1);
    H = std::max(H, MinButtonHeight);
    // w is the narrowest width that fills W. Example: 5 buttons and W 317 give w = 316 / 5 + 1 =
    // 64 and T = 5 * 63 + 1 = 316. An unaligned bar shrinks to 316, and an aligned one keeps 317
    // with one spare pixel.
    int w = (W - 1) / n + 1;
    int T = n * (w - 1) + 1;
    if (Align() == alNone) W = T;
    int spare = W - T;
    // Spread the spare pixels evenly: exactly `spare` buttons are one wider.
    int counter = n / 2;
    int x = 0;
    for (TKingBarButton* b : buttons_) {
        if (!b->Visible()) {
            // Hidden buttons are moved just past the right edge rather than resized.
            b->SetBounds(W + 1, 0, w, H);
            continue;
        }
        int extra = 0;
        // Example with spare 1 and n 5: counter runs 2, 1, 0, -1 (raised to 4), 3, 2, so only the
        // third visible button is one wider.
        if (spare != 0) {
            counter -= spare;
            if (counter < 0) {
                counter += n;
                extra = 1;
            }
        }
        b->SetBounds(x, 0, w + extra, H);
        // Each step is one less than the width, so the next button starts on this one's right
        // border pixel.
        x += w + extra - 1;
    }
}

void TKingBasePanel::layOutButtons() {
    if (buttons_.empty() || loading()) return;
    // Re-applying the current bounds sends them through the overridden SetBounds, which runs
    // arrange.
    SetBounds(Left(), Top(), Width(), Height());
}

void TKingBasePanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!buttons_.empty() && !loading() && !arranging_) {
        arranging_ = true;
        arrange(AWidth, AHeight);
        arranging_ = false;
    }
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TKingBasePanel::Resize() {
    if (!buttons_.empty() && !loading() && !arranging_) {
        int w = Width(), h = Height();
        arranging_ = true;
        arrange(w, h);
        arranging_ = false;
        // The base SetBounds is used so the arranged size is applied without laying out again.
        if (w != Width() || h != Height()) TCustomControl::SetBounds(Left(), Top(), w, h);
    }
    TCustomControl::Resize();
}

void TKingBasePanel::Paint() {
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// ---- keyboard and focus

bool TKingBasePanel::wantsKey(Word Key, TShiftState Shift) const {
    if (Key == VK_LEFT || Key == VK_RIGHT) return true;
    return TCustomControl::wantsKey(Key, Shift);
}

void TKingBasePanel::setFocusedButton(int Index) {
    if (Index == focused_) return;
    buttons_[focused_]->Invalidate();
    focused_ = Index;
    buttons_[focused_]->Invalidate();
}

void TKingBasePanel::stepFocusedButton(int Step) {
    for (int i = focused_ + Step; i >= 0 && i < buttonCount(); i += Step)
        if (buttons_[i]->Visible()) {
            setFocusedButton(i);
            return;
        }
}

void TKingBasePanel::KeyDown(Word& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    switch (Key) {
    case VK_LEFT:
        stepFocusedButton(-1);
        break;
    case VK_RIGHT:
        stepFocusedButton(1);
        break;
    case VK_SPACE:
        // Space goes through the same Click as the mouse, but only while the focused button is
        // enabled.
        if (buttons_[focused_]->Enabled()) buttons_[focused_]->Click();
        break;
    default: break;
    }
}

void TKingBasePanel::DoEnter() {
    // Entering or leaving focus repaints the focused button so its focus rectangle appears or
    // goes.
    buttons_[focused_]->Invalidate();
    TCustomControl::DoEnter();
}

void TKingBasePanel::DoExit() {
    buttons_[focused_]->Invalidate();
    TCustomControl::DoExit();
}

void TKingBasePanel::buttonMouseDown(int Index) {
    int old = focused_;
    // The index is set before SetFocus so DoEnter repaints the pressed button, not the old one;
    // when the bar already has focus, both buttons repaint here.
    focused_ = Index;
    if (TabStop() && !Focused() && CanFocus()) {
        SetFocus();
    } else if (Focused() && old != Index) {
        buttons_[old]->Invalidate();
        buttons_[Index]->Invalidate();
    }
}

// ---------------------------------------------------------------- TKingNavigator

namespace {

// A filled triangle pointing left or right, its tip at x.
void arrow(TCanvas* Canvas, int x, int MidY, bool Left) {
    constexpr int kHalf = 4;
    // Example: a left arrow with its tip at 10 has its back at 14, spanning 4 pixels above and
    // below the middle.
    int back = Left ? x + kHalf : x - kHalf;
    Canvas->Polygon({{x, MidY}, {back, MidY - kHalf}, {back, MidY + kHalf}});
}

}  // namespace

TKingButton::TKingButton(TKingBasePanel* Bar, TCalcBtn Kind) : TKingBarButton(Bar, Kind) {
    static const char* const kHints[] = {"Previous Year", "Previous Month", "Return to Todays Date", "Next Month",
                                         "Next Year"};
    SetHint(kHints[Kind]);
    if (Kind == nbToday) {
        Font()->SetName("Times New Roman");
        Font()->SetSize(9);
    }
}

void TKingButton::paintFace(TCanvas* Canvas, const TRect& R) {
    int midX = R.Left + R.Width() / 2;
    int midY = R.Top + R.Height() / 2;
    if (Kind() == nbToday) {
        Canvas->Font()->Assign(*Font());
        std::string text = Caption();
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->TextRect(R, midX - Canvas->TextWidth(text) / 2, midY - Canvas->TextHeight(text) / 2, text);
        return;
    }
    TColor ink = Enabled() ? clBtnText : clGrayText;
    Canvas->Pen()->SetColor(ink);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(ink);
    switch (Kind()) {
    case nbPrevYear:
        // Year buttons draw two arrows 5 pixels apart and month buttons draw one, each offset from
        // the middle of the face.
        arrow(Canvas, midX - 4, midY, true);
        arrow(Canvas, midX + 1, midY, true);
        break;
    case nbPrevMonth: arrow(Canvas, midX - 2, midY, true); break;
    case nbNextMonth: arrow(Canvas, midX + 2, midY, false); break;
    case nbNextYear:
        arrow(Canvas, midX - 1, midY, false);
        arrow(Canvas, midX + 4, midY, false);
        break;
    default: break;
    }
}

TKingNavigator::TKingNavigator(TComponent* AOwner) : TKingBasePanel(AOwner) {
    for (int b = nbPrevYear; b <= nbNextYear; ++b) addButton(new TKingButton(this, static_cast<TCalcBtn>(b)));
    // focused_ starts at 0, so this repaints the first button and makes next month the button
    // Space works on.
    setFocusedButton(nbNextMonth);
    SetShowHint(true);
    // With all five buttons shown, an unaligned bar asked for 317 comes out 316 wide.
    SetBounds(Left(), Top(), 317, 21);
    updateToday();
    SetCalendarSource(firstCalendarOf(AOwner));
}

void TKingNavigator::SetVisibleButtons(TCalcBtnSet Value) {
    setThen(visibleButtons_, Value, [this] { showButtons(visibleButtons_); });
}

void TKingNavigator::SetHighlight(TColor Value) { setThen(highlight_, Value, [this] { updateToday(); }); }

void TKingNavigator::SetCaptionInToday(bool Value) { setThen(captionInToday_, Value, [this] { updateToday(); }); }

void TKingNavigator::SetTodayText(const std::string& Value) { setThen(todayText_, Value, [this] { updateToday(); }); }

void TKingNavigator::updateToday() {
    TKingButton* today = Buttons(nbToday);
    // Shows either the fixed text or today's date, in the highlight colour while the calendar's
    // date is today.
    today->SetCaption(captionInToday_ ? todayText_ : FormatDateTime(kTodayFormat, Date()));
    bool showsToday =
        CalendarSource() && FormatDateTime(kTodayFormat, CalendarSource()->CalendarDate()) == FormatDateTime(kTodayFormat, Date());
    today->Font()->SetColor(showsToday ? highlight_ : clWindowText);
    today->Invalidate();
}

void TKingNavigator::calendarChanged() { updateToday(); }

void TKingNavigator::buttonClick(int Index) {
    if (TKingCalendar* calendar = CalendarSource()) {
        switch (Index) {
        case nbPrevYear: calendar->PrevYear(); break;
        case nbPrevMonth: calendar->PrevMonth(); break;
        case nbToday: calendar->GoToday(); break;
        case nbNextMonth: calendar->NextMonth(); break;
        case nbNextYear: calendar->NextYear(); break;
        default: break;
        }
    }
    if (OnClick) OnClick(this, static_cast<TCalcBtn>(Index));
}

// ---------------------------------------------------------------- TMonthBar

TMonthButton::TMonthButton(TKingBasePanel* Bar, int Index) : TKingBarButton(Bar, Index) {
    static const char* const kCaptions[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kHints[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    SetCaption(kCaptions[Index]);
    SetHint(kHints[Index]);
    Font()->SetName("Small Fonts");
    Font()->SetSize(7);
}

void TMonthButton::paintFace(TCanvas* Canvas, const TRect& R) {
    Canvas->Font()->Assign(*Font());
    std::string text = Caption();
    Canvas->Brush()->SetStyle(bsClear);
    int x = R.Left + (R.Width() - Canvas->TextWidth(text)) / 2;
    int y = R.Top + (R.Height() - Canvas->TextHeight(text)) / 2;
    Canvas->TextRect(R, x, y, text);
}

TMonthBar::TMonthBar(TComponent* AOwner) : TKingBasePanel(AOwner) {
    for (int m = nbJan; m <= nbDec; ++m) {
        addButton(new TMonthButton(this, m));
        visibleButtons_.Include(static_cast<TMonthBtn>(m));
    }
    // Twelve buttons give w = 320 / 12 + 1 = 27, filling 12 * 26 + 1 = 313 pixels, so an unaligned
    // bar asked for 321 ends at 313.
    SetBounds(Left(), Top(), 321, 18);
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(), y, m, d);
    mark(m - 1);
    SetCalendarSource(firstCalendarOf(AOwner));
}

void TMonthBar::SetVisibleButtons(TMonthBtnSet Value) {
    setThen(visibleButtons_, Value, [this] { showButtons(visibleButtons_); });
}

void TMonthBar::SetHighlight(TColor Value) {
    highlight_ = Value;
    mark(markedMonth());
}

void TMonthBar::mark(int Index) {
    // The marked month is also the focused button, so marking moves the keyboard focus mark too.
    setFocusedButton(Index);
    for (int i = 0; i < buttonCount(); ++i) {
        button(i)->Font()->SetColor(i == Index ? highlight_ : clWindowText);
        button(i)->Invalidate();
    }
}

void TMonthBar::calendarChanged() {
    if (CalendarSource()) mark(CalendarSource()->Month() - 1);
}

void TMonthBar::buttonClick(int Index) {
    if (!CalendarSource()) return;
    // Without a calendar a click does nothing, not even marking the month.
    CalendarSource()->SetMonth(Index + 1);
    mark(Index);
}
