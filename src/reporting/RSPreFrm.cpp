/*
 * Builds the preview window in code: a tool bar with buttons, zoom and page entries and a "Page n
 * of m" label, above a scroll box that fills the rest. The window creates its own TFilePreview,
 * drawing into that scroll box, and TFilePrinter. Button clicks call the preview; the preview's
 * page and zoom change events rewrite the entries and the label; an entry is read back on Enter or
 * on leaving it. Showing starts the preview and closing finishes it and sets Done. Key presses on
 * the form and in both entries scroll the scroll box.
 */
#include "reporting/RSPreFrm.h"

#include <algorithm>

#include "base/SysUtils.h"
#include "reporting/RSPreview.h"
#include "reporting/RSSetFrm.h"
#include "reporting/RSSystem.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/NumberBox.h"
#include "ui/StdCtrls.h"

namespace {

constexpr int ToolButtonSize = 25;
// Longest zoom text shown; FormatFloat's result is cut to this many characters.
constexpr int ZoomTextLength = 10;
// The zoom is shown with one decimal; the preview keeps it in its own bounds.
constexpr TNumberShape ZoomShape{.Decimals = 1, .Width = 5};
// Shape passed to readNumberBox for the page entry: whole numbers, least value 1.
constexpr TNumberShape PageShape{.Decimals = 0, .Width = 4, .Least = 1};

TSpeedButton* toolButton(TPanel* Panel, int Left, const std::string& Caption, const std::string& Hint) {
    // Buttons sit 8 pixels from the panel's top; the constructor's left edges step by the button
    // size within a group, with wider gaps between groups.
    auto* button = place<TSpeedButton>(Panel, Left, 8, ToolButtonSize, ToolButtonSize, Caption);
    button->SetFlat(true);
    button->SetHint(Hint);
    button->SetShowHint(true);
    return button;
}

}  // namespace

TRSPreviewForm::TRSPreviewForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("RSPreviewForm");
    SetPosition(poScreenCenter);
    // The scroll box's 409 pixels are the window's 450 less the 41 of the tool bar; both are
    // aligned, so resizing keeps this split.
    SetBounds(0, 0, 615, 450);
    Font()->SetName("Arial");
    Font()->SetHeight(-13);

    Panel2 = place<TPanel>(this, 0, 0, 615, 41);
    Panel2->SetAlign(alTop);
    Panel2->SetShowHint(true);
    SBZoomIn = toolButton(Panel2, 4, "+", "Zoom In");
    SBZoomOut = toolButton(Panel2, 29, "-", "Zoom Out");
    SBZoomPageWidth = toolButton(Panel2, 54, "<>", "Zoom Page Width");
    SBZoomPage = toolButton(Panel2, 79, "[]", "Zoom Whole Page");
    SBPrevPage = toolButton(Panel2, 112, "<", "Prev Page");
    SBNextPage = toolButton(Panel2, 137, ">", "Next Page");
    SBPrint = toolButton(Panel2, 170, "P", "Print");
    SBDone = toolButton(Panel2, 195, "X", "Done");
    ZoomLabel = place<TLabel>(Panel2, 230, 13, 48, 16, "Zoom %");
    ZoomEdit = place<TEdit>(Panel2, 280, 9, 50, 22);
    ZoomLabel->SetFocusControl(ZoomEdit);
    PageNumLabel = place<TLabel>(Panel2, 340, 13, 44, 16, "Page #");
    PageEdit = place<TEdit>(Panel2, 386, 9, 40, 22);
    PageNumLabel->SetFocusControl(PageEdit);
    PageLabel = place<TLabel>(Panel2, 436, 13, 160, 16, "Page 1 of 1");

    ScrollBox1 = place<TScrollBox>(this, 0, 41, 615, 409);
    ScrollBox1->SetAlign(alClient);

    FilePrinter1 = new TFilePrinter(this);
    FilePreview1 = new TFilePreview(this);
    // The preview draws into ScrollBox1, the same box FormKeyDown scrolls.
    FilePreview1->SetScrollBox(ScrollBox1);

    bindEvent(SBZoomIn->OnClick, this, &TRSPreviewForm::SBZoomInClick);
    bindEvent(SBZoomOut->OnClick, this, &TRSPreviewForm::SBZoomOutClick);
    bindEvent(SBZoomPageWidth->OnClick, this, &TRSPreviewForm::SBZoomPageWidthClick);
    bindEvent(SBZoomPage->OnClick, this, &TRSPreviewForm::SBZoomPageClick);
    bindEvent(SBPrevPage->OnClick, this, &TRSPreviewForm::SBPrevPageClick);
    bindEvent(SBNextPage->OnClick, this, &TRSPreviewForm::SBNextPageClick);
    bindEvent(SBPrint->OnClick, this, &TRSPreviewForm::SBPrintClick);
    bindEvent(SBDone->OnClick, this, &TRSPreviewForm::SBDoneClick);
    bindEvent(FilePreview1->OnPageChange, this, &TRSPreviewForm::FilePreview1PageChange);
    bindEvent(FilePreview1->OnZoomChange, this, &TRSPreviewForm::FilePreview1ZoomChange);
    bindEvent(ZoomEdit->OnExit, this, &TRSPreviewForm::ZoomEditExit);
    bindEvent(ZoomEdit->OnKeyPress, this, &TRSPreviewForm::ZoomEditKeyPress);
    // Both entries send key-down to FormKeyDown, so scroll keys work while an entry has focus;
    // plain Left and Right are not handled there and still move the caret.
    bindEvent(ZoomEdit->OnKeyDown, this, &TRSPreviewForm::FormKeyDown);
    bindEvent(PageEdit->OnExit, this, &TRSPreviewForm::PageEditExit);
    bindEvent(PageEdit->OnKeyPress, this, &TRSPreviewForm::PageEditKeyPress);
    bindEvent(PageEdit->OnKeyDown, this, &TRSPreviewForm::FormKeyDown);
    bindFormHandlers(this);
}

void TRSPreviewForm::FormShow(TObject*) {
    // A preview already running is not started again; OnPreviewShow gets the preview each time the
    // window is shown.
    if (!FilePreview1->Running()) FilePreview1->Start();
    if (ReportSystem && ReportSystem->OnPreviewShow) ReportSystem->OnPreviewShow(FilePreview1);
}

void TRSPreviewForm::FormClose(TObject*, TCloseAction&) {
    // Done is set even when the preview was not running.
    if (FilePreview1->Running()) FilePreview1->Finish();
    Done = true;
}

// ---------------------------------------------------------------- tool bar

void TRSPreviewForm::SBZoomInClick(TObject*) { FilePreview1->ZoomIn(); }

void TRSPreviewForm::SBZoomOutClick(TObject*) { FilePreview1->ZoomOut(); }

void TRSPreviewForm::SBZoomPageWidthClick(TObject*) {
    FilePreview1->SetZoomFactor(FilePreview1->ZoomPageWidthFactor());
}

void TRSPreviewForm::SBZoomPageClick(TObject*) { FilePreview1->SetZoomFactor(FilePreview1->ZoomPageFactor()); }

void TRSPreviewForm::SBPrevPageClick(TObject*) { FilePreview1->PrevPage(); }

void TRSPreviewForm::SBNextPageClick(TObject*) { FilePreview1->NextPage(); }

void TRSPreviewForm::SBDoneClick(TObject*) { Close(); }

void TRSPreviewForm::SBPrintClick(TObject*) {
    // Without a report system, or without soAllowPrintFromPreview, the button does nothing.
    if (!ReportSystem || !ReportSystem->SystemOptions().Contains(soAllowPrintFromPreview)) return;
    if (ReportSystem->SystemSetups().Contains(ssAllowPreviewSetup)) {
        std::unique_ptr<TRSSetupForm> setup(CreateForm<TRSSetupForm>(this));
        setup->SetCaption(ReportSystem->TitleSetup());
        setup->PreviewSetup = true;
        setup->ReportSystem = ReportSystem;
        setup->FilePrinter = FilePrinter1;
        const bool confirmed = setup->ShowModal() == mrOk;
        // Printer settings are kept whether or not the setup was confirmed; a cancel returns
        // without printing.
        FilePrinter1->SetKeepPrinterSettings(true);
        if (!confirmed) return;
    }
    FilePrinter1->SetKeepPrinterSettings(true);
    int copies = 1;
    // A printer that makes at most one copy gets the copies one at a time: Copies 3 with MaxCopies
    // 1 sets Copies to 1 and runs ExecuteCopies(3). With MaxCopies 5 and Copies 3 the count stays
    // on the printer and Execute runs once with TotalCopies 1.
    if (FilePrinter1->MaxCopies() <= 1 && FilePrinter1->Copies() > 1) {
        copies = FilePrinter1->Copies();
        FilePrinter1->SetCopies(1);
    }
    FilePrinter1->SetTotalCopies(copies);
    if (copies > 1) {
        FilePrinter1->ExecuteCopies(copies);
    } else {
        FilePrinter1->SetCurrentCopy(1);
        FilePrinter1->Execute();
    }
}

// ---------------------------------------------------------------- the preview's events

void TRSPreviewForm::FilePreview1PageChange(TObject*) {
    const int page = FilePreview1->CurrentPage();
    PageEdit->SetText(IntToStr(page));
    // "Page" and "of" pass through the message hook, giving for example "Page 2 of 7".
    PageLabel->SetCaption(throughMessageHook("Page") + " " + IntToStr(page) + " " + throughMessageHook("of") + " " +
                          IntToStr(FilePreview1->PageCount()));
}

void TRSPreviewForm::FilePreview1ZoomChange(TObject*) {
    // A zoom of 100 shows as "100.0"; the page is redrawn after every zoom change.
    ZoomEdit->SetText(FormatFloat("0.0", FilePreview1->ZoomFactor()).substr(0, ZoomTextLength));
    FilePreview1->RedrawPage();
}

// ---------------------------------------------------------------- the entries

// A blank entry, or the value in effect, shows the value in effect again; a
// text the number rule refuses is refused in words and stays to be typed over.
void TRSPreviewForm::takeZoomEntry() {
    if (!Trim(ZoomEdit->Text()).empty()) {
        const double zoom = StrToFloat(readNumberBox(ZoomEdit, ZoomShape).Plain());
        // A zoom equal to the current one falls through and the current value is written back; a
        // different one is set and the entry is left as typed.
        if (zoom != FilePreview1->ZoomFactor()) {
            FilePreview1->SetZoomFactor(zoom);
            return;
        }
    }
    ZoomEdit->SetText(FormatFloat("0.0", FilePreview1->ZoomFactor()).substr(0, ZoomTextLength));
}

void TRSPreviewForm::takePageEntry() {
    if (!Trim(PageEdit->Text()).empty()) {
        const int page = StrToInt(readNumberBox(PageEdit, PageShape).Plain());
        if (page != FilePreview1->CurrentPage()) {
            // A different page is played; the same page rewrites the entry with the current page.
            FilePreview1->PlayPage(page);
            return;
        }
    }
    PageEdit->SetText(IntToStr(FilePreview1->CurrentPage()));
}

void TRSPreviewForm::ZoomEditExit(TObject*) { takeZoomEntry(); }

void TRSPreviewForm::ZoomEditKeyPress(TObject*, char& Key) {
    if (Key != '\r') return;
    takeZoomEntry();
    // Enter is cleared once taken, so it goes no further.
    Key = 0;
}

void TRSPreviewForm::PageEditExit(TObject*) { takePageEntry(); }

void TRSPreviewForm::PageEditKeyPress(TObject*, char& Key) {
    if (Key != '\r') return;
    takePageEntry();
    Key = 0;
}

// ---------------------------------------------------------------- keys

void TRSPreviewForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
    // Up, Down, Page Up, Page Down, Home and End scroll with no modifier or with Ctrl alone; Left
    // and Right scroll only with Ctrl, by one increment, or with Shift and Ctrl, by the box's
    // width.
    const bool plainOrCtrl = Shift == TShiftState{} || Shift == TShiftState{ssCtrl};
    TControlScrollBar* vertical = ScrollBox1->VertScrollBar();
    TControlScrollBar* horizontal = ScrollBox1->HorzScrollBar();
    auto move = [](TControlScrollBar* Bar, int Position) {
        // Positions are held to 0..Range-1: with Range 500, position 480 plus an increment of 30
        // gives 499; a Range of 0 gives 0.
        Bar->SetPosition(std::clamp(Position, 0, std::max(Bar->Range() - 1, 0)));
    };
    bool handled = true;
    // Page Up and Page Down move by the scroll box's visible height, Home and End to the ends.
    if (plainOrCtrl && Key == VK_UP) move(vertical, vertical->Position() - vertical->Increment());
    else if (plainOrCtrl && Key == VK_DOWN) move(vertical, vertical->Position() + vertical->Increment());
    else if (plainOrCtrl && Key == VK_PRIOR) move(vertical, vertical->Position() - ScrollBox1->Height());
    else if (plainOrCtrl && Key == VK_NEXT) move(vertical, vertical->Position() + ScrollBox1->Height());
    else if (plainOrCtrl && Key == VK_HOME) move(vertical, 0);
    else if (plainOrCtrl && Key == VK_END) move(vertical, vertical->Range() - 1);
    else if (Shift == TShiftState{ssCtrl} && Key == VK_LEFT) move(horizontal, horizontal->Position() - horizontal->Increment());
    else if (Shift == TShiftState{ssCtrl} && Key == VK_RIGHT) move(horizontal, horizontal->Position() + horizontal->Increment());
    else if (Shift == TShiftState{ssShift, ssCtrl} && Key == VK_LEFT) move(horizontal, horizontal->Position() - ScrollBox1->Width());
    else if (Shift == TShiftState{ssShift, ssCtrl} && Key == VK_RIGHT) move(horizontal, horizontal->Position() + ScrollBox1->Width());
    else handled = false;
    // Only handled keys are cleared; any other key passes on.
    if (handled) Key = 0;
}
