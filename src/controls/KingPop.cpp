/*
 * A date-picking popup form and the component that shows it. TKingPopup::Execute builds a TkcPopup
 * and seeds it with popupDate_ through startAt. It places the form under alignSource_ when one is
 * set, then runs it modally. The form records a date in selected_ only on a double-click in the
 * calendar or a press of the tick, and any other way of closing ends with mrPopupCancelled. The
 * caption follows the calendar's date on activation and on every change.
 */
#include "controls/KingPop.h"

#include <algorithm>
#include <memory>

#include "ui/Application.h"
#include "ui/FormKit.h"

namespace {

constexpr const char* kCaptionFormat = "mmmm d, yyyy";
// The glyphs' corner colour, which the button leaves transparent.
constexpr TColor kGlyphBackground = clOlive;

void blankGlyph(TBitmap& Glyph) { blankPicture(Glyph, 15, 15, kGlyphBackground)->Pen()->SetWidth(2); }

// A green tick: take the date.
void drawSelectGlyph(TBitmap& Glyph) {
    blankGlyph(Glyph);
    TCanvas* canvas = Glyph.Canvas();
    canvas->Pen()->SetColor(clGreen);
    canvas->Polyline({{2, 7}, {6, 11}, {12, 3}});
}

// A red cross: leave without a date.
void drawCancelGlyph(TBitmap& Glyph) {
    blankGlyph(Glyph);
    TCanvas* canvas = Glyph.Canvas();
    canvas->Pen()->SetColor(clRed);
    canvas->MoveTo(3, 3);
    canvas->LineTo(12, 12);
    canvas->MoveTo(11, 3);
    canvas->LineTo(2, 12);
}

}  // namespace

// ---------------------------------------------------------------- TkcPopup

TkcPopup::TkcPopup(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsSingle);
    SetBorderIcons({biSystemMenu});
    Font()->SetName("System");
    Font()->SetHeight(-13);
    SetClientWidth(202);
    SetClientHeight(136);

    // The calendar fills the client area above one row of controls: tick, navigator, cross.
    KingCalendar1 = place<TKingCalendar>(this, 2, 1, 198, 110);
    KingCalendar1->Font()->SetName("Small Fonts");
    KingCalendar1->Font()->SetHeight(-9);
    KingCalendar1->TitleFont()->SetName("Small Fonts");
    KingCalendar1->TitleFont()->SetHeight(-9);
    KingCalendar1->TitleFont()->SetColor(clBlack);
    KingCalendar1->TextFont()->SetName("System");
    KingCalendar1->TextFont()->SetHeight(-13);
    TStringList names;
    for (const char* name : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}) names.Add(name);
    KingCalendar1->SetDowNames(names);
    const TColor sets[] = {clRed, clLime, clBlue, clTeal, clGreen, clFuchsia, clMaroon, clAqua, clYellow};
    // Colour sets are numbered from 1, so sets[0] goes to set 1 and sets[8] to set 9.
    for (int i = 0; i < 9; ++i) KingCalendar1->ColorSets()->SetColorSet(i + 1, sets[i]);
    bindEvent(KingCalendar1->OnChange, this, &TkcPopup::KingCalendar1Change);
    bindEvent(KingCalendar1->OnDblClick, this, &TkcPopup::KingCalendar1DblClick);

    SpeedButton1 = place<TSpeedButton>(this, 2, 113, 23, 21);
    SpeedButton1->SetHint("Select Date");
    SpeedButton1->SetShowHint(true);
    TBitmap glyph;
    drawSelectGlyph(glyph);
    SpeedButton1->SetGlyph(glyph);
    bindEvent(SpeedButton1->OnClick, this, &TkcPopup::SpeedButton1Click);

    SpeedButton2 = place<TSpeedButton>(this, 177, 112, 23, 22);
    SpeedButton2->SetHint("Cancel Selection");
    SpeedButton2->SetShowHint(true);
    drawCancelGlyph(glyph);
    SpeedButton2->SetGlyph(glyph);
    bindEvent(SpeedButton2->OnClick, this, &TkcPopup::SpeedButton2Click);

    // The buttons are chosen before the bounds, so that four of them share the width.
    KingNavigator1 = place<TKingNavigator>(this, 29, 113);
    KingNavigator1->SetVisibleButtons({nbPrevYear, nbPrevMonth, nbNextMonth, nbNextYear});
    KingNavigator1->SetBounds(29, 113, 145, 21);
    KingNavigator1->SetCalendarSource(KingCalendar1);
    KingNavigator1->SetHighlight(clBlue);
    KingNavigator1->SetTodayText("Today");

    SetActiveControl(KingCalendar1);
    bindEvent(OnActivate, this, &TkcPopup::FormActivate);
    bindEvent(OnClose, this, &TkcPopup::FormClose);
}

void TkcPopup::startAt(TDateTime Value) {
    KingCalendar1->SetCalendarDate(Value);
    KingCalendar1->layOut();
    // Clearing the selection is what lets FormClose tell a pick from a plain close; FormActivate
    // is called directly so the caption is right before the form appears.
    selected_.reset();
    FormActivate(this);
}

void TkcPopup::FormActivate(TObject*) { SetCaption(FormatDateTime(kCaptionFormat, KingCalendar1->CalendarDate())); }

void TkcPopup::KingCalendar1Change(TObject*) {
    SetCaption(FormatDateTime(kCaptionFormat, KingCalendar1->CalendarDate()));
}

void TkcPopup::pick() {
    // The date is stored before Close, so FormClose sees a selection and leaves the modal result
    // alone.
    selected_ = KingCalendar1->CalendarDate();
    Close();
}

void TkcPopup::KingCalendar1DblClick(TObject*) { pick(); }

void TkcPopup::SpeedButton1Click(TObject*) { pick(); }

void TkcPopup::SpeedButton2Click(TObject*) { SetModalResult(mrPopupCancelled); }

void TkcPopup::FormClose(TObject*, TCloseAction&) {
    // A close without a pick, such as through the system menu, is reported as a cancel.
    if (!selected_) SetModalResult(mrPopupCancelled);
}

// ---------------------------------------------------------------- TKingPopup

TKingPopup::TKingPopup(TComponent* AOwner) : TComponent(AOwner), popupDate_(Date()) {}

void TKingPopup::SetAlignSource(TWinControl* Value) {
    if (Value != alignSource_) alignSource_.set(Value);
}

void TKingPopup::placeUnder(TkcPopup* Form) const {
    // The source's position is relative to its parent, so the parent's client origin on screen is
    // added; a source without a parent is used as it stands.
    TPoint origin = alignSource_->Parent() ? alignSource_->Parent()->ClientToScreen(Point(0, 0)) : Point(0, 0);
    int top = alignSource_->Top() + alignSource_->Height() + origin.Y;
    // Below the source by default; when that would run past the screen's bottom the form goes
    // above it, with a 2 pixel gap.
    if (top + Form->Height() > Screen->Height()) top = alignSource_->Top() - (Form->Height() + 2) + origin.Y;
    int left = alignSource_->Left() + origin.X;
    // Kept on the screen sideways too.
    left = std::max(0, std::min(left, Screen->Width() - Form->Width()));
    Form->SetBounds(left, top, Form->Width(), Form->Height());
}

bool TKingPopup::Execute() {
    std::unique_ptr<TkcPopup> form = std::make_unique<TkcPopup>(Application);
    form->startAt(popupDate_);
    form->SetBorderStyle(bsSingle);
    form->KingNavigator1->SetShowHint(showHint_);
    if (alignSource_) placeUnder(form.get());
    // A cancel leaves popupDate_ untouched; otherwise the picked date replaces it, or the old date
    // stays when the form reports none.
    if (form->ShowModal() == mrPopupCancelled) return false;
    popupDate_ = form->selectedDate().value_or(popupDate_);
    return true;
}
