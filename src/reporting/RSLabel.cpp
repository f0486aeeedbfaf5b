/*
 * Lays out a grid of labels on a report engine and prints one label per position. The geometry
 * setters and SetLabelBrand fill the counts, sizes and spacings; Execute picks the engine, keeps
 * it for the run through setDazedeVedodev and calls printLabels. Each sheet may first draw the
 * label outlines, then walks the positions by row or by column. Every printed position moves the
 * report's origin to that label's corner and fires the label events. SkipCount, StartRow and
 * StartCol hold back positions on the first sheet only.
 */
#include "reporting/RSLabel.h"

#include <algorithm>

#include "reporting/RSBase.h"
#include "reporting/RunFinally.h"
#include "ui/Graphics.h"

namespace {

// A spacing of exactly 0 is stored as this.
constexpr double ZeroSpacing = 0.0001;

// The corner ellipse of a rounded outline, inches.
constexpr double OutlineCorner = 0.2;

// An exact 0 becomes 0.0001, so SetSpacingLeft(0) stores 0.0001 while SetSpacingLeft(0.25) stores
// 0.25; unlike the count and size setters, no validity test is passed on, so a negative spacing
// goes through unchanged.
double spacingValue(double Value) { return Value == 0 ? ZeroSpacing : Value; }

}  // namespace

TLabelShell::TLabelShell(TComponent* AOwner) : TBaseShell(AOwner), drawPen_(std::make_unique<TPen>()) {
    SetLabelBrand(lbAV5160);
}

TLabelShell::~TLabelShell() = default;

// ---------------------------------------------------------------- geometry

void TLabelShell::SetNumAcross(int Value) { setGeometry(numAcross_, Value, Value >= 1); }

void TLabelShell::SetNumDown(int Value) { setGeometry(numDown_, Value, Value >= 1); }

void TLabelShell::SetLabelWidth(double Value) { setGeometry(labelWidth_, Value, Value > 0); }

void TLabelShell::SetLabelHeight(double Value) { setGeometry(labelHeight_, Value, Value > 0); }

void TLabelShell::SetSpacingLeft(double Value) { setGeometry(spacingLeft_, spacingValue(Value)); }

void TLabelShell::SetSpacingTop(double Value) { setGeometry(spacingTop_, spacingValue(Value)); }

void TLabelShell::SetSpacingWidth(double Value) { setGeometry(spacingWidth_, spacingValue(Value)); }

void TLabelShell::SetSpacingHeight(double Value) { setGeometry(spacingHeight_, spacingValue(Value)); }

void TLabelShell::SetDrawPen(const TPen* Value) {
    // A null pen leaves the draw pen as it was; the given pen is only read through Assign and
    // never kept, so the caller keeps it.
    if (Value) drawPen_->Assign(*Value);
}

void TLabelShell::SetLabelBrand(TLabelBrand Value) {
    // When labelStock has no entry for the brand, the geometry keeps its previous values while the
    // shape and brand still change.
    if (const TLabelStock* stock = labelStock(Value)) {
        SetNumAcross(stock->Across);
        SetNumDown(stock->Down);
        SetLabelWidth(stock->Width);
        SetLabelHeight(stock->Height);
        SetSpacingWidth(stock->SpacingWidth);
        SetSpacingHeight(stock->SpacingHeight);
        SetSpacingLeft(stock->SpacingLeft);
        SetSpacingTop(stock->SpacingTop);
    }
    labelShape_ = labelStockShape(Value);
    labelBrand_ = Value;
}

// ---------------------------------------------------------------- the run

void TLabelShell::Execute(TBaseReport* Given) {
    // With no engine nothing runs and the kept report is not touched.
    TBaseReport* report = engineToRunOn(Given);
    if (!report) return;
    setDazedeVedodev(report);
    // Clearing the kept report is withFinally's clean-up step after printLabels.
    withFinally([this] { printLabels(); }, [this] { setDazedeVedodev(nullptr); });
}

void TLabelShell::printLabels() {
    // The start position is pulled into the grid: StartRow 12 on a sheet 10 labels down becomes
    // 10.
    StartRow = std::min(StartRow, numDown_);
    StartCol = std::min(StartCol, numAcross_);
    runReport({.ReportBefore = [this] { DoReportBefore(); },
               .Body =
                   [this] {
                       DoPageBefore();
                       for (;;) {
                           // Outlines are drawn before the sheet's labels, so label output lies
                           // over them.
                           drawExtents();
                           const bool more = printSheet();
                           // After the first sheet, skipping and the start position no longer
                           // apply, so later sheets begin at position (1,1).
                           SkipCount = StartRow = StartCol = 0;
                           if (!more) break;
                           // A new page is asked for only when the sheet ended with more labels to
                           // print, so a run that stops mid-sheet ends without an empty page.
                           DazedeVedodev()->NewPage();
                       }
                       DoPageAfter();
                   },
               .ReportAfter = [this] { DoReportAfter(); },
               .PageBegin = [this] { DoPageBefore(); },
               .PageEnd = [this] { DoPageAfter(); }});
}

// Output is limited to preview while outlines are drawn when drawPreviewOnly_ is set; the canvas
// pen and brush are saved and put back, so the labels start with the pen and brush in effect
// before.
void TLabelShell::drawExtents() {
    if (!drawExtents_) return;
    TBaseReport* report = DazedeVedodev();
    const bool previewOnly = drawPreviewOnly_;
    if (previewOnly) report->AllowPreviewOnly();
    TCanvas* canvas = report->GetCanvas();
    TPen savedPen;
    TBrush savedBrush;
    savedPen.Assign(*canvas->Pen());
    savedBrush.Assign(*canvas->Brush());
    withFinally(
        [&] {
            canvas->Pen()->Assign(*drawPen_);
            report->SetBrush(clWhite, bsClear, nullptr);
            // Every position gets an outline, skipped ones included.
            for (int row = 1; row <= numDown_; ++row) {
                for (int col = 1; col <= numAcross_; ++col) {
                    moveToLabel(row, col);
                    drawOutline();
                }
            }
        },
        [&] {
            if (previewOnly) report->AllowAll();
            canvas->Pen()->Assign(savedPen);
            canvas->Brush()->Assign(savedBrush);
        });
}

void TLabelShell::drawOutline() {
    TBaseReport* report = DazedeVedodev();
    // Sizes are relative to the origin set by moveToLabel, so each outline spans (0,0) to the
    // label's width and height; a shape other than the three cases draws nothing.
    const double width = report->inchToUnits(labelWidth_), height = report->inchToUnits(labelHeight_);
    switch (labelShape_) {
    case lsRoundRect: {
        const double corner = report->inchToUnits(OutlineCorner);
        report->RoundRect(0, 0, width, height, corner, corner);
        break;
    }
    case lsRect: report->Rectangle(0, 0, width, height); break;
    case lsRound: report->Ellipse(0, 0, width, height); break;
    }
}

bool TLabelShell::printSheet() {
    // By row the order is (1,1),(1,2),(1,3),(2,1)...; by column, for 3 across and 2 down, it is
    // (1,1),(2,1),(1,2),(2,2),(1,3),(2,3). The first position that reports no more ends the sheet
    // with false.
    const int outer = printByRow_ ? numDown_ : numAcross_;
    const int inner = printByRow_ ? numAcross_ : numDown_;
    for (int i = 1; i <= outer; ++i) {
        for (int j = 1; j <= inner; ++j) {
            const bool more = printByRow_ ? printLabel(i, j) : printLabel(j, i);
            if (!more) return false;
        }
    }
    return true;
}

bool TLabelShell::printLabel(int Row, int Col) {
    LabelRow = Row;
    LabelCol = Col;
    // SkipCount is consumed before this start test, so positions before the start position also
    // count against it. With StartRow 2 and StartCol 3 by row, positions before (2,3) print
    // nothing; at (2,3) both clear and printing begins.
    if (StartRow == Row && StartCol == Col) StartRow = StartCol = 0;
    if (SkipCount > 0) {
        --SkipCount;
        return true;
    }
    // Only both values above 0 hold a position back.
    if (StartRow > 0 && StartCol > 0) return true;  // still before the start position
    bool valid = true;
    bool taken = false;
    // OnLabelBefore may refuse a record, and OnLabelAfter offer the next
    // one for the same position.
    do {
        DoLabelBefore(valid);
        withFinally(
            [&] {
                if (!valid) return;
                taken = true;
                moveToLabel(Row, Col);
                TBaseReport* report = DazedeVedodev();
                // The sections are the label inset by border_ on each side: a width of 2.625 and a
                // border of 0.1 give left 0.1 and right 2.525 inches from the label's origin.
                report->SetSectionLeft(report->inchToUnits(border_));
                report->SetSectionRight(report->inchToUnits(labelWidth_ - border_));
                report->SetSectionTop(report->inchToUnits(border_));
                report->SetSectionBottom(report->inchToUnits(labelHeight_ - border_));
                report->Home();
                DoLabelPrint(valid);
            },
            [&] { DoLabelAfter(valid); });
    } while (!taken && valid);
    return valid;
}

void TLabelShell::moveToLabel(int Row, int Col) {
    TBaseReport* report = DazedeVedodev();
    // Column 3 with spacingWidth_ 2.75 and spacingLeft_ 0.1875 puts the origin at 2 * 2.75 +
    // 0.1875 = 5.6875 inches.
    report->SetOriginX(report->inchToUnits((Col - 1) * spacingWidth_ + spacingLeft_));
    report->SetOriginY(report->inchToUnits((Row - 1) * spacingHeight_ + spacingTop_));
}

// ---------------------------------------------------------------- events

void TLabelShell::DoReportBefore() { fireEvent(OnReportBefore, DazedeVedodev(), this); }

void TLabelShell::DoPageBefore() { fireEvent(OnPageBefore, DazedeVedodev(), this); }

void TLabelShell::DoLabelBefore(bool& Valid) { fireEvent(OnLabelBefore, DazedeVedodev(), this, Valid); }

void TLabelShell::DoLabelPrint(bool& Valid) { fireEvent(OnLabelPrint, DazedeVedodev(), this, Valid); }

void TLabelShell::DoLabelAfter(bool& Valid) {
    if (OnLabelAfter) OnLabelAfter(DazedeVedodev(), this, Valid);
    else if (!OnLabelBefore && !OnLabelPrint) Valid = false;  // no handler could ever end the run
}

void TLabelShell::DoPageAfter() { fireEvent(OnPageAfter, DazedeVedodev(), this); }

void TLabelShell::DoReportAfter() { fireEvent(OnReportAfter, DazedeVedodev(), this); }
