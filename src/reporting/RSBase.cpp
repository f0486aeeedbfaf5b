// TBaseReport: construction, units and conversions, page geometry, margins,
// sections, the print position with lines and columns, printer settings and
// the print-run guards.
#include "reporting/RSBase.h"

#include "reporting/ReportRounding.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace {

const char* const NotPrintingMessage = "Invalid method call.  DazedeVedodev is not printing.";
const char* const AlreadyPrintingMessage = "Invalid method call.  DazedeVedodev already printing.";
const char* const CanvasNotActiveMessage = "Error!  Canvas not yet active.";

}  // namespace

// The constructor leaves the report idle, so the idleGuard inside marginRefresh cannot raise here.
// Registering FlushLines on the page-end list makes every page draw its merged lines when it ends.
TBaseReport::TBaseReport(TComponent* AOwner)
    : TRSBaseComponent(AOwner),
      statusFormat_(throughMessageHook("Printing page %p")),
      statusText_(std::make_unique<TStringList>()),
      macroData_(std::make_unique<TStringList>()) {
    // Each of the ten saved slots starts as the default font state, so a slot that was never saved
    // still holds a complete state.
    for (TFontState& saved : savedFonts_) saved = TFontState();
    // With all margins at 0 this puts the left and top edges at 0 and the right and bottom edges
    // at the page size. Without printers that is the stored 8.5 x 11 inches, so the section starts
    // as the whole page.
    marginRefresh();
    // Object and Name identify this entry, so RemoveReportEvent can find it again with an equal
    // pair.
    AddReportEvent(ReportEventPageEnd, {this, "FlushLines", [](TBaseReport* report) { report->FlushLines(); }});
}

TBaseReport::~TBaseReport() {
    // A destructor must not throw, so a failure to give the canvas font its handler back is
    // swallowed.
    if (fontHooked_) {
        // The canvas outlives the report: its font must not call back here.
        try { UnhookFont(); } catch (const Exception&) {}
    }
    // An open device job is aborted only when printers exist and the device reports it is
    // printing; otherwise nothing is sent to the device.
    if (TReportDevice* device = Device(); device->HasPrinters() && device->Printing()) device->Abort();
    FreeFontCache();
}

// Any target that is not a report falls back to the base copy. Settings go through the target's
// setters, so SetCopies raises if the target is printing.
void TBaseReport::AssignTo(TPersistent* Dest) const {
    auto* dest = dynamic_cast<TBaseReport*>(Dest);
    if (!dest) {
        TRSBaseComponent::AssignTo(Dest);
        return;
    }
    dest->SetFirstPage(firstPage_);
    dest->SetLastPage(lastPage_);
    dest->SetPageSelection(pageSelection_);
    dest->SetStatusLabel(statusLabel_);
    dest->SetStatusFormat(statusFormat_);
    dest->SetStatusText(statusText_.get());
    dest->SetLineHeightMethod(lineHeightMethod_);
    // There is no setter for the line height, so the stored value is copied as is and not
    // recomputed.
    dest->lineHeight_ = lineHeight_;
    dest->SetLinesPerInch(linesPerInch_);
    // Units and factor are copied before the margins because setMargin converts each margin with
    // the target's factor. In the other order, a margin of 2 would be placed as 2 of the old unit.
    dest->SetUnits(units_);
    dest->SetUnitsFactor(unitsFactor_);
    dest->SetMarginLeft(marginLeft_);
    dest->SetMarginRight(marginRight_);
    dest->SetMarginTop(marginTop_);
    dest->SetMarginBottom(marginBottom_);
    dest->SetTabShade(tabShade_);
    dest->SetTitle(title_);
    dest->SetTextBKMode(textBKMode_);
    dest->SetCopies(copies_);
    dest->SetOrientation(orientation_);
    dest->SetScaleX(scaleX_);
    dest->SetScaleY(scaleY_);
    dest->SetMacroData(macroData_.get());
    dest->OnPrint = OnPrint;
    dest->OnPrintPage = OnPrintPage;
    dest->OnBeforePrint = OnBeforePrint;
    dest->OnAfterPrint = OnAfterPrint;
    dest->OnNewPage = OnNewPage;
    dest->OnNewColumn = OnNewColumn;
    dest->OnPrintHeader = OnPrintHeader;
    dest->OnPrintFooter = OnPrintFooter;
}

// The font cache is dropped before the switch, so fonts realised for the old device are not
// reused. marginRefresh then reads the new device's geometry and places the edges again.
void TBaseReport::SetDevice(TReportDevice* Value) {
    idleGuard();
    FreeFontCache();
    device_ = Value;
    marginRefresh();
}

bool TBaseReport::NoPrinters() const { return !Device()->HasPrinters(); }

void TBaseReport::SetStatusLabel(TLabel* Value) {
    statusLabel_.set(Value);
}

void TBaseReport::SetStatusText(const TStrings* Value) { statusText_->Assign(Value); }

void TBaseReport::SetMacroData(const TStrings* Value) { macroData_->Assign(Value); }

void TBaseReport::SetLinesPerInch(int Value) {
    if (Value <= 0) return;
    linesPerInch_ = Value;
    UpdateLineHeight();
}

void TBaseReport::SetUnits(TPrintUnits Value) {
    units_ = Value;
    unitsFactor_ = unitsFactorOf(Value, unitsFactor_);
}

// Writing the test as !(Value > 0) also rejects NaN, which a plain Value <= 0 test would let
// through.
void TBaseReport::SetUnitsFactor(double Value) {
    if (!(Value > 0)) return;
    unitsFactor_ = Value;
    units_ = unitsOfFactor(Value);
}

// For example 150 becomes 100, 0 and -5 become 0, and 50 stays 50.
void TBaseReport::SetTabShade(int Value) { tabShade_ = Value > 100 ? 100 : Value < 1 ? 0 : Value; }

// copies_ keeps the value even when it is not passed on, that is, without printers or for a count
// of 0 or less.
void TBaseReport::SetCopies(int Value) {
    idleGuard();
    if (!NoPrinters() && Value > 0) Device()->SetCopies(Value);
    copies_ = Value;
}

void TBaseReport::SetOrientation(TOrientation Value) {
    // poDefault leaves the device alone. Any other value is handed to the device, and the DPI and
    // waste are read again from it afterwards.
    if (!NoPrinters() && Value != TOrientation::poDefault) {
        Device()->SetOrientation(Value);
        pageGeometryRefresh();
    }
    orientation_ = Value;
}

void TBaseReport::SetScaleX(double Value) {
    if (Value > 0) scaleX_ = Value;
}

void TBaseReport::SetScaleY(double Value) {
    if (Value > 0) scaleY_ = Value;
}

void TBaseReport::SetZoomFactor(double Value) {
    if (Value > 0) zoomFactor_ = Value;
}

// ---------------------------------------------------------------- guards

void TBaseReport::outputGuard() const {
    // Not printing is checked first, so a report that is not running raises the message even if
    // aborted_ is set.
    if (!printing_) RaiseReportError(throughMessageHook(NotPrintingMessage));
    if (aborted_) ::Abort();
}

void TBaseReport::idleGuard() const {
    if (printing_) RaiseReportError(throughMessageHook(AlreadyPrintingMessage));
}

// The method never returns null: without a device canvas it raises instead.
TCanvas* TBaseReport::GetCanvas() {
    TCanvas* canvas = Device()->Canvas();
    if (!canvas) RaiseReportError(throughMessageHook(CanvasNotActiveMessage));
    return canvas;
}

// ---------------------------------------------------------------- conversions

int TBaseReport::xInchToDevice(double X) const {
    // Scale and zoom are percentages, so at 100 and 100 the factor 0.0001 makes them 1. For
    // example, X = 1 in with origin 0, a left waste of 0.25 and 300 dpi gives (1 - 0.25) x 300 =
    // 225, plus the device offset.
    return roundToInt(((X + originX_) * scaleX_ * zoomFactor_ * 0.0001 - leftWaste_) * xdpi_) + deviceOffsetX_;
}

int TBaseReport::yInchToDevice(double Y) const {
    return roundToInt(((Y + originY_) * scaleY_ * zoomFactor_ * 0.0001 - topWaste_) * ydpi_) + deviceOffsetY_;
}

// This is the inverse of xInchToDevice: 225 px at 300 dpi gives 0.75 + 0.25 = 1.0 in, as long as
// scale and zoom are unchanged.
double TBaseReport::xDeviceToInch(int X) const {
    return ((X - deviceOffsetX_) / static_cast<double>(xdpi_) + leftWaste_) * 10000.0 / (scaleX_ * zoomFactor_) -
           originX_;
}

double TBaseReport::yDeviceToInch(int Y) const {
    return ((Y - deviceOffsetY_) / static_cast<double>(ydpi_) + topWaste_) * 10000.0 / (scaleY_ * zoomFactor_) -
           originY_;
}

TRect TBaseReport::CreateRect(double X1, double Y1, double X2, double Y2) const {
    // Each corner is converted and rounded on its own.
    return {xUnitsToDevice(X1), yUnitsToDevice(Y1), xUnitsToDevice(X2), yUnitsToDevice(Y2)};
}

// ---------------------------------------------------------------- page geometry

void TBaseReport::pageGeometryRefresh() {
    // The waste is cleared first, so the no-printer, no-handle and preview paths all leave zero
    // waste. The last two also keep the earlier DPI.
    leftWaste_ = rightWaste_ = topWaste_ = bottomWaste_ = 0;
    if (NoPrinters()) {
        xdpi_ = ydpi_ = 96;
        return;
    }
    TDeviceContext* dc = Device()->Handle();
    std::uint8_t destination = Destination();
    if (!dc || destination == DestPreview) return;
    Device()->UpdateDevMode(false);
    xdpi_ = dc->GetDeviceCaps(LOGPIXELSX);
    ydpi_ = dc->GetDeviceCaps(LOGPIXELSY);
    // A device that reports no resolution gets 96 dpi, which keeps the waste divisions below
    // finite.
    if (xdpi_ <= 0) xdpi_ = 96;
    if (ydpi_ <= 0) ydpi_ = 96;
    const int offsetX = dc->GetDeviceCaps(PHYSICALOFFSETX);
    const int offsetY = dc->GetDeviceCaps(PHYSICALOFFSETY);
    // The waste is the unprintable strip in inches. For example, a physical width of 2550, HORZRES
    // of 2400 and offset of 75 at 300 dpi give a left waste of 0.25 and a right waste of (2550 -
    // 2475) / 300 = 0.25.
    leftWaste_ = static_cast<double>(offsetX) / xdpi_;
    rightWaste_ = static_cast<double>(dc->GetDeviceCaps(PHYSICALWIDTH) - (dc->GetDeviceCaps(HORZRES) + offsetX)) / xdpi_;
    topWaste_ = static_cast<double>(offsetY) / ydpi_;
    bottomWaste_ =
        static_cast<double>(dc->GetDeviceCaps(PHYSICALHEIGHT) - (dc->GetDeviceCaps(VERTRES) + offsetY)) / ydpi_;
}

// Geometry comes first because the right and bottom edges are measured back from the page size,
// which includes the waste. The stored unit margins are then placed again.
void TBaseReport::marginRefresh() {
    idleGuard();
    pageGeometryRefresh();
    SetMarginLeft(marginLeft_);
    SetMarginRight(marginRight_);
    SetMarginTop(marginTop_);
    SetMarginBottom(marginBottom_);
    ResetSection();
}

double TBaseReport::pageWidthInches() {
    TDeviceContext* dc = NoPrinters() ? nullptr : Device()->Handle();
    if (!dc) return storedPageWidth_;
    // The printable width plus both wastes gives the physical width: 2400 / 300 + 0.25 + 0.25 =
    // 8.5 in. Without a handle, the size stored by SetPaperSize is used instead.
    return static_cast<double>(dc->GetDeviceCaps(HORZRES)) / xdpi_ + leftWaste_ + rightWaste_;
}

double TBaseReport::pageHeightInches() {
    TDeviceContext* dc = NoPrinters() ? nullptr : Device()->Handle();
    if (!dc) return storedPageHeight_;
    return static_cast<double>(dc->GetDeviceCaps(VERTRES)) / ydpi_ + topWaste_ + bottomWaste_;
}

double TBaseReport::PageWidth() { return inchToUnits(pageWidthInches()); }

double TBaseReport::PageHeight() { return inchToUnits(pageHeightInches()); }

void TBaseReport::setMargin(double& Margin, double& Edge, double Value, double EdgeInch,
                            void (TBaseReport::*SetSection)(double)) {
    // The margin stays in units and the edge is kept in inches. The section edge is set from the
    // edge converted back to units, which setSectionEdge converts to inches again.
    Margin = Value;
    Edge = EdgeInch;
    (this->*SetSection)(inchToUnits(Edge));
}

void TBaseReport::SetMarginLeft(double Value) {
    setMargin(marginLeft_, leftEdge_, Value, unitsToInch(Value), &TBaseReport::SetSectionLeft);
}

void TBaseReport::SetMarginRight(double Value) {
    // The right edge is measured from the page's left side. For example, an 8.5 in page with a 0.5
    // in margin gives an edge at 8.0.
    setMargin(marginRight_, rightEdge_, Value, pageWidthInches() - unitsToInch(Value), &TBaseReport::SetSectionRight);
}

void TBaseReport::SetMarginTop(double Value) {
    setMargin(marginTop_, topEdge_, Value, unitsToInch(Value), &TBaseReport::SetSectionTop);
}

void TBaseReport::SetMarginBottom(double Value) {
    setMargin(marginBottom_, bottomEdge_, Value, pageHeightInches() - unitsToInch(Value),
              &TBaseReport::SetSectionBottom);
}

// ---------------------------------------------------------------- section

void TBaseReport::setSectionEdge(double& Edge, double Value, double& Pos, bool FarEdge) {
    Edge = unitsToInch(Value);
    // Near edges (left, top) pull a position that lies before them up to the edge. Far edges
    // (right, bottom) pull one that lies beyond them back. For example, xPos 0.2 with
    // SetSectionLeft(0.5 in) moves xPos to 0.5.
    if (FarEdge ? Pos > Edge : Pos < Edge) Pos = Edge;
}

void TBaseReport::SetSectionLeft(double Value) { setSectionEdge(sectionLeft_, Value, xPos_, false); }

void TBaseReport::SetSectionRight(double Value) { setSectionEdge(sectionRight_, Value, xPos_, true); }

void TBaseReport::SetSectionTop(double Value) { setSectionEdge(sectionTop_, Value, yPos_, false); }

void TBaseReport::SetSectionBottom(double Value) { setSectionEdge(sectionBottom_, Value, yPos_, true); }

// Unlike the section setters, this does not move the print position into the restored section.
void TBaseReport::ResetSection() {
    sectionLeft_ = leftEdge_;
    sectionRight_ = rightEdge_;
    sectionTop_ = topEdge_;
    sectionBottom_ = bottomEdge_;
}

// ---------------------------------------------------------------- print position

void TBaseReport::SetYPos(double Value) {
    UpdateLineHeight();
    yPos_ = unitsToInch(Value);
}

void TBaseReport::GotoXY(double X, double Y) {
    SetXPos(X);
    SetYPos(Y);
}

void TBaseReport::SetLineNum(int Value) {
    UpdateLineHeight();
    lineNum_ = Value;
    resetTabState();
    xPos_ = columnLeft();
    yPos_ = Value * lineHeight_ + sectionTop_ - descent_;
}

void TBaseReport::SetColumnNum(int Value) {
    columnNum_ = Value;
    // The column's left edge is sectionLeft + (column - 1) x columnWidth. For example, 0.5 + 1 x 4
    // = 4.5 for column 2.
    xPos_ = columnLeft();
    resetTabState();
}

void TBaseReport::Home() {
    // The column is set first. SetLineNum takes its x from the column, so the reverse order would
    // also end in the right place only because SetLineNum resets x again.
    SetColumnNum(1);
    SetLineNum(1);
}

void TBaseReport::CarriageReturn() { xPos_ = columnLeft(); }

void TBaseReport::lineFeedStep() {
    // The height is refreshed before the step, so a font change made on this line sets the
    // distance to the next one.
    UpdateLineHeight();
    ++lineNum_;
    yPos_ += lineHeight_;
}

void TBaseReport::NewLine() {
    // A new column starts only when another column exists and this is the last line that fits. In
    // the last column the position moves down, and the section-end event fires once the new line's
    // bottom reaches sectionBottom.
    if (columnNum_ < columns_ && LinesLeft() - 1 <= 0) {
        SetLineNum(1);
        SetColumnNum(columnNum_ + 1);
        DoNewColumn();
    } else {
        CarriageReturn();
        lineFeedStep();
    }
    resetTabState();
    if (sectionBottom_ <= yPos_ + descent_) DoEndOfSection();
    LineFeed();
}

int TBaseReport::LinesLeft() const {
    const double lineBottom = yPos_ + descent_;
    if (lineBottom > sectionBottom_) return 0;
    // Without a line height every line fits; the limit keeps the count finite.
    if (!(lineHeight_ > 0)) return static_cast<int>(ReportIntLimit);
    // The count includes the current line. For example, a bottom of 10, a line bottom of 9.5 and a
    // line height of 1/6 give trunc(3) + 1 = 4.
    return truncToInt((sectionBottom_ - lineBottom) / lineHeight_) + 1;
}

void TBaseReport::SetFontTop(double Value) {
    UpdateLineHeight();
    // The baseline is placed one ascent below the given font top.
    yPos_ = unitsToInch(Value) + ascent_;
}

void TBaseReport::SetFontBottom(double Value) {
    UpdateLineHeight();
    yPos_ = unitsToInch(Value) - descent_;
}

void TBaseReport::SetLineTop(double Value) {
    UpdateLineHeight();
    // This is the inverse of LineTop: the baseline is the top plus the line height minus the
    // descent.
    yPos_ = unitsToInch(Value) + lineHeight_ - descent_;
}

void TBaseReport::AdjustLine() {
    // LineTop is read with the old line height, and SetLineTop then applies the refreshed one. The
    // top stays put while the baseline follows the new font. Outside a run nothing happens.
    if (printing_) SetLineTop(LineTop());
}

bool TBaseReport::PushPos() {
    positions_.emplace_back(xPos_, yPos_);
    return true;
}

bool TBaseReport::PopPos() {
    // Popping an empty stack leaves the position unchanged and returns false.
    if (positions_.empty()) return false;
    xPos_ = positions_.back().first;
    yPos_ = positions_.back().second;
    positions_.pop_back();
    return true;
}

// ---------------------------------------------------------------- printer settings

// A stream recorded on a machine without printers is meant for the preview.
bool TBaseReport::recordingWithoutPrinters() { return Destination() == DestStream && NoPrinters(); }

std::string TBaseReport::DeviceName() {
    if (Destination() == DestPreview) return throughMessageHook("Preview");
    if (recordingWithoutPrinters()) return throughMessageHook("Preview Only");
    return Device()->Device();
}

std::string TBaseReport::DriverName() {
    if (Destination() == DestPreview) return throughMessageHook("Preview");
    if (recordingWithoutPrinters()) return throughMessageHook("Preview Only");
    return Device()->Driver();
}

std::string TBaseReport::Port() {
    if (Destination() == DestPreview) return throughMessageHook("Screen");
    if (recordingWithoutPrinters()) return throughMessageHook("Preview");
    return Device()->Port();
}

bool TBaseReport::SetPaperSize(int Size, double Width, double Height) {
    idleGuard();
    if (NoPrinters()) {
        // Without printers, Size is not used and a zero side is refused. Otherwise the size is
        // sent in tenths of a millimetre: 8.5 in x 254 = 2159.
        if (Width == 0 || Height == 0) return false;
        storedPageWidth_ = unitsToInch(Width);
        storedPageHeight_ = unitsToInch(Height);
        return true;
    }
    bool result = Device()->SetPaperSize(Size, roundToInt(unitsToInch(Width) * 254), roundToInt(unitsToInch(Height) * 254));
    // The device may change the printable area along with the paper, so the waste and DPI are read
    // again.
    pageGeometryRefresh();
    return result;
}

int TBaseReport::MaxCopies() { return Device()->MaxCopies(); }

int TBaseReport::Duplex() { return Device()->Duplex(); }

void TBaseReport::SetDuplex(int Value) { Device()->SetDuplex(Value); }

bool TBaseReport::Collate() { return Device()->Collate(); }

void TBaseReport::SetCollate(bool Value) { Device()->SetCollate(Value); }

int TBaseReport::PrintQuality() { return Device()->PrintQuality(); }

void TBaseReport::SetPrintQuality(int Value) { Device()->SetPrintQuality(Value); }

bool TBaseReport::SelectBin(const std::string& Name) { return Device()->SelectBin(Name, false); }

bool TBaseReport::SelectPrinter(const std::string& Name) {
    idleGuard();
    // The name is tried first with the flag set, then without it.
    return Device()->SelectPrinter(Name, true) || Device()->SelectPrinter(Name, false);
}

void TBaseReport::SetOutputFileName(const std::string& Value) {
    // Without printers the name is dropped quietly, before the printing check.
    if (NoPrinters()) return;
    idleGuard();
    outputFileName_ = Value;
}

TForm* owningForm(const TComponent* Component) {
    // The search starts at the component itself and then follows Owner links until a form or the
    // end of the chain.
    for (TComponent* c = const_cast<TComponent*>(Component); c; c = c->Owner())
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

std::string captionOfOwningForm(const TComponent* Component) {
    const TForm* form = owningForm(Component);
    return form ? form->Caption() : std::string();
}

std::string TBaseReport::jobCaption() const {
    // An empty printCaption_ means the caption of the owning form, or "" when there is no such
    // form.
    return printCaption_.empty() ? captionOfOwningForm(this) : printCaption_;
}

const TDevMode* TBaseReport::DevMode() { return Device()->DevMode(); }
