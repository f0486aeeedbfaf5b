/*
 * Builds the report setup dialog in code and passes its choices to the report system or the file
 * printer. The constructor lays out the printer label, the destination and range groups, the
 * options and the buttons, and wires the clicks. FormCreate hides both groups and disables the
 * dependent edits. FormShow shows the range group when PreviewSetup is set and the destination
 * group otherwise, enabling each choice only as printers and the system's setups allow. OKBBClick
 * reads copies and, for a preview, the page range, keeping the dialog open on any refusal, then
 * stores the destination, range and printer options.
 */
#include "reporting/RSSetFrm.h"

#include <initializer_list>
#include <utility>

#include "base/SysUtils.h"
#include "data/Db.h"
#include "os/Paths.h"
#include "reporting/RSDevice.h"
#include "reporting/RSFPrint.h"
#include "reporting/RSSystem.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/NumberBox.h"
#include "ui/StdCtrls.h"

namespace {

const char* const NoPrintersInstalled = "No printers installed!";
// The placeholders take the printer's device name, then its port.
const char* const PrinterOnPort = "%s on %s";
const char* const BadSelection = "The selection must name pages by number, as in 1-3,5.";
const char* const BadOutputFile = "The report cannot be written to the file \"%s\".";

// Whole numbers with a least value of 1, for page numbers and copies.
constexpr TNumberShape PageShape{.Decimals = 0, .Width = 4, .Least = 1};
constexpr TNumberShape CopiesShape{.Decimals = 0, .Width = 3, .Least = 1};

// The number typed into Box by the rule for typed numbers (Name names the
// box when its label does not); false after the refusal is shown.
bool readWhole(TEdit* Box, const TNumberShape& Shape, int& Value, const std::string& Name = {}) {
    try {
        // On refusal Value is left as it was and the refusal's own message is shown.
        Value = StrToInt(readNumberBox(Box, Shape, Name).Plain());
        return true;
    } catch (const ETypedNumberError& refused) {
        MessageDlg(refused.Message(), mtError, {mbOK});
        return false;
    }
}

// A file name whose folder exists and is not itself a folder.
bool writableFileName(const std::string& Name) {
    // A blank name, or one naming an existing folder, is refused; a bare name with no folder is
    // accepted.
    if (Trim(Name).empty() || os::DirectoryExists(Name)) return false;
    const std::string folder = os::ExtractFilePath(os::MapPath(Name));
    return folder.empty() || os::DirectoryExists(folder);
}

// Duplex from the check box: a ticked box asks for two-sided printing and
// keeps the printer's own two-sided kind; a cleared one asks for one side.
int duplexFor(bool Ticked, int Current) {
    // Example: ticked with Current 0 gives 1, ticked with 2 keeps 2, cleared gives 0.
    if (!Ticked) return 0;
    return Current == 0 ? 1 : Current;
}

// A selection is made of page numbers, ranges "a-b", commas and the "R"
// that reverses the order; without any number it means every page.
bool selectionReadable(const std::string& Text) {
    // Only the characters are checked, not their order, so an empty text passes.
    for (char c : Text)
        if (!(c >= '0' && c <= '9') && c != '-' && c != ',' && c != ' ' && c != 'R' && c != 'r') return false;
    return true;
}

// The destination and the range share one place under the printer's box,
// each a column of three choices 20 pixels apart.
TGroupBox* placeChoices(TWinControl* Parent, const char* Caption,
                        std::initializer_list<std::pair<TRadioButton**, const char*>> Choices) {
    // Buttons fall at tops 18, 38 and 58 in a 152×114 box.
    TGroupBox* box = place<TGroupBox>(Parent, 8, 54, 152, 114, Caption);
    int top = 18;
    for (auto [button, caption] : Choices) {
        *button = place<TRadioButton>(box, 10, top, 120, 18, caption);
        top += 20;
    }
    return box;
}

}  // namespace

TRSSetupForm::TRSSetupForm(TComponent* AOwner) : TForm(AOwner), PrinterDevice(defaultReportDevice()) {
    SetName("RSSetupForm");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(287);
    SetClientHeight(218);
    Font()->SetName("Arial");
    Font()->SetHeight(-11);

    GroupBox1 = place<TGroupBox>(this, 8, 4, 271, 44, "Selected Printer");
    PrinterLabel = place<TLabel>(GroupBox1, 10, 20, 253, 16, "(none)");

    DestGB = placeChoices(this, "Report Destination",
                          {{&PrinterRB, "&Printer"}, {&PreviewRB, "Pre&view"}, {&FileRB, "&File"}});
    // The file name edit and its browse button sit under the third choice.
    FileNameED = place<TEdit>(DestGB, 10, 82, 108, 21);
    FileNameSB = place<TSpeedButton>(DestGB, 122, 82, 22, 21, "...");

    RangeGB = placeChoices(this, "Print Range", {{&AllRB, "All"}, {&SelectionRB, "Selection"}, {&PagesRB, "Pages"}});
    // From/To and Selection share the same spot in the range group; SelectionRBClick and
    // PagesRBClick show one pair and hide the other.
    FromLabel = place<TLabel>(RangeGB, 10, 86, 30, 16, "From");
    FromED = place<TEdit>(RangeGB, 40, 82, 40, 21);
    FromLabel->SetFocusControl(FromED);
    ToLabel = place<TLabel>(RangeGB, 86, 86, 16, 16, "to");
    ToED = place<TEdit>(RangeGB, 102, 82, 40, 21);
    ToLabel->SetFocusControl(ToED);
    SelectionLabel = place<TLabel>(RangeGB, 10, 86, 50, 16, "Selection");
    SelectionED = place<TEdit>(RangeGB, 62, 82, 80, 21);
    // All starts checked.
    AllRB->SetChecked(true);

    GroupBox2 = place<TGroupBox>(this, 168, 54, 111, 114, "Options");
    CopiesLabel = place<TLabel>(GroupBox2, 10, 24, 44, 16, "&Copies");
    CopiesED = place<TEdit>(GroupBox2, 56, 20, 45, 21);
    CopiesLabel->SetFocusControl(CopiesED);
    CollateCK = place<TCheckBox>(GroupBox2, 10, 52, 90, 18, "C&ollate");
    DuplexCK = place<TCheckBox>(GroupBox2, 10, 78, 90, 18, "&Duplex");

    OKBB = place<TBitBtn>(this, 8, 178, 84, 30);
    OKBB->SetKind(bkOK);
    OKBB->SetCaption("   OK   ");
    CancelBB = place<TBitBtn>(this, 100, 178, 84, 30);
    CancelBB->SetKind(bkCancel);
    SetupBB = place<TBitBtn>(this, 192, 178, 87, 30, "&Setup");

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetFilter("All Files|*.*");
    SaveDialog1->SetOptions({ofOverwritePrompt, ofPathMustExist, ofNoReadOnlyReturn});

    // Printer and Preview share a handler: both disable the file name.
    bindEvent(PrinterRB->OnClick, this, &TRSSetupForm::PrinterRBClick);
    bindEvent(PreviewRB->OnClick, this, &TRSSetupForm::PrinterRBClick);
    bindEvent(FileRB->OnClick, this, &TRSSetupForm::FileRBClick);
    bindEvent(AllRB->OnClick, this, &TRSSetupForm::AllRBClick);
    bindEvent(SelectionRB->OnClick, this, &TRSSetupForm::SelectionRBClick);
    bindEvent(PagesRB->OnClick, this, &TRSSetupForm::PagesRBClick);
    bindEvent(FileNameSB->OnClick, this, &TRSSetupForm::FileNameSBClick);
    bindEvent(SetupBB->OnClick, this, &TRSSetupForm::SetupBBClick);
    bindEvent(OKBB->OnClick, this, &TRSSetupForm::OKBBClick);
    bindFormHandlers(this);
}

void TRSSetupForm::FormCreate(TObject*) {
    // Both groups start hidden so FormShow can reveal only the one that applies.
    for (TControl* control : {static_cast<TControl*>(FromLabel), static_cast<TControl*>(FromED),
                              static_cast<TControl*>(ToLabel), static_cast<TControl*>(ToED),
                              static_cast<TControl*>(RangeGB), static_cast<TControl*>(DestGB)})
        control->SetVisible(false);
    for (TControl* control : {static_cast<TControl*>(SelectionLabel), static_cast<TControl*>(SelectionED),
                              static_cast<TControl*>(FileNameED), static_cast<TControl*>(FileNameSB)})
        control->SetEnabled(false);
}

void TRSSetupForm::showPrinterLabel() {
    TReportDevice* device = PrinterDevice;
    if (!device->HasPrinters()) {
        PrinterLabel->SetCaption(throughMessageHook(NoPrintersInstalled));
        return;
    }
    device->Handle();  // resolves the default printer
    // Example: the caption reads the device name, "on", then the port.
    PrinterLabel->SetCaption(Format(throughMessageHook(PrinterOnPort), {device->Device(), device->Port()}));
}

void TRSSetupForm::FormShow(TObject*) {
    showPrinterLabel();
    const bool printers = PrinterDevice->HasPrinters();
    // Without a report system the setups are empty, so every allowance check below fails.
    const TSystemSetups setups = ReportSystem ? ReportSystem->SystemSetups() : TSystemSetups{};
    if (PreviewSetup) {
        RangeGB->SetEnabled(true);
        RangeGB->SetVisible(true);
        // Without a file printer the page count is taken as 1; with 12 pages the edits read 1, 12
        // and "1-12".
        const int pages = FilePrinter ? FilePrinter->PageCount() : 1;
        FromED->SetText("1");
        ToED->SetText(IntToStr(pages));
        SelectionED->SetText("1-" + IntToStr(pages));
    } else {
        DestGB->SetEnabled(true);
        DestGB->SetVisible(true);
        // Without printers only Preview can remain, and it is checked when it is allowed.
        if (!printers) {
            PrinterRB->SetEnabled(false);
            FileRB->SetEnabled(false);
            if (!setups.Contains(ssAllowDestPreview)) PreviewRB->SetEnabled(false);
            else PreviewRB->SetChecked(true);
        } else {
            if (!setups.Contains(ssAllowDestPrinter)) PrinterRB->SetEnabled(false);
            if (!setups.Contains(ssAllowDestPreview)) PreviewRB->SetEnabled(false);
            if (!setups.Contains(ssAllowDestFile)) FileRB->SetEnabled(false);
            // Without a report system the default destination is Preview.
            switch (ReportSystem ? ReportSystem->DefaultDest() : rdPreview) {
                case rdPrinter: PrinterRB->SetChecked(true); break;
                case rdPreview: PreviewRB->SetChecked(true); break;
                case rdFile: FileRB->SetChecked(true); break;
            }
        }
    }
    if (!printers) {
        for (TControl* control : {static_cast<TControl*>(CollateCK), static_cast<TControl*>(CopiesED),
                                  static_cast<TControl*>(CopiesLabel), static_cast<TControl*>(DuplexCK),
                                  static_cast<TControl*>(SetupBB)})
            control->SetEnabled(false);
    } else {
        if (!setups.Contains(ssAllowCollate)) CollateCK->SetEnabled(false);
        if (!setups.Contains(ssAllowCopies)) {
            CopiesED->SetEnabled(false);
            CopiesLabel->SetEnabled(false);
        }
        if (!setups.Contains(ssAllowDuplex)) DuplexCK->SetEnabled(false);
        if (!setups.Contains(ssAllowPrinterSetup)) SetupBB->SetEnabled(false);
    }
    // Copies come from the system printer; Collate and Duplex always start cleared.
    if (ReportSystem) CopiesED->SetText(IntToStr(ReportSystem->SystemPrinter()->Copies()));
    CollateCK->SetChecked(false);
    DuplexCK->SetChecked(false);
}

void TRSSetupForm::PrinterRBClick(TObject*) {
    FileNameED->SetEnabled(false);
    FileNameSB->SetEnabled(false);
}

void TRSSetupForm::FileRBClick(TObject*) {
    FileNameED->SetEnabled(true);
    FileNameSB->SetEnabled(true);
}

void TRSSetupForm::AllRBClick(TObject*) {
    for (TControl* control : {static_cast<TControl*>(SelectionLabel), static_cast<TControl*>(SelectionED),
                              static_cast<TControl*>(FromLabel), static_cast<TControl*>(FromED),
                              static_cast<TControl*>(ToLabel), static_cast<TControl*>(ToED)})
        control->SetEnabled(false);
}

void TRSSetupForm::SelectionRBClick(TObject*) {
    // Radio clicks can fire on a button that is not checked; only a checked one switches the
    // edits.
    if (!SelectionRB->Checked()) return;
    for (TControl* control : {static_cast<TControl*>(FromLabel), static_cast<TControl*>(FromED),
                              static_cast<TControl*>(ToLabel), static_cast<TControl*>(ToED)})
        control->SetVisible(false);
    for (TControl* control : {static_cast<TControl*>(SelectionLabel), static_cast<TControl*>(SelectionED)}) {
        control->SetEnabled(true);
        control->SetVisible(true);
    }
}

void TRSSetupForm::PagesRBClick(TObject*) {
    if (!PagesRB->Checked()) return;
    SelectionLabel->SetVisible(false);
    SelectionED->SetVisible(false);
    for (TControl* control : {static_cast<TControl*>(FromLabel), static_cast<TControl*>(FromED),
                              static_cast<TControl*>(ToLabel), static_cast<TControl*>(ToED)}) {
        control->SetEnabled(true);
        control->SetVisible(true);
    }
}

void TRSSetupForm::FileNameSBClick(TObject*) {
    // The dialog opens at the typed name; Cancel leaves the edit unchanged.
    SaveDialog1->SetFileName(FileNameED->Text());
    if (SaveDialog1->Execute()) FileNameED->SetText(SaveDialog1->FileName());
}

void TRSSetupForm::SetupBBClick(TObject*) {
    // Only a TRSDevice offers a setup dialog; the label is refreshed either way.
    if (auto* device = dynamic_cast<TRSDevice*>(PrinterDevice)) device->PrinterSetupDialog();
    showPrinterLabel();
}

bool TRSSetupForm::takePageRange() {
    if (!FilePrinter) return true;
    // All keeps 1..9999 and an empty selection; Selection keeps those bounds and passes its text.
    int first = 1, last = 9999;
    std::string selection;
    if (SelectionRB->Checked()) {
        selection = Trim(SelectionED->Text());
        if (!selection.empty() && !selectionReadable(selection)) {
            MessageDlg(throughMessageHook(BadSelection), mtError, {mbOK});
            return false;
        }
    } else if (PagesRB->Checked()) {
        // The label reads "to" after From; the message starts with the box.
        if (!readWhole(FromED, PageShape, first) || !readWhole(ToED, PageShape, last, "To"))
            return false;
    }
    // All three are set for every range choice, so an earlier selection does not linger.
    FilePrinter->SetFirstPage(first);
    FilePrinter->SetLastPage(last);
    FilePrinter->SetPageSelection(selection);
    return true;
}

bool TRSSetupForm::readCopies() {
    // Reset so a blank or disallowed box leaves the copies alone; takeOptions uses only a positive
    // value.
    typedCopies_ = 0;
    if (!ReportSystem || !ReportSystem->SystemSetups().Contains(ssAllowCopies) || Trim(CopiesED->Text()).empty())
        return true;
    return readWhole(CopiesED, CopiesShape, typedCopies_);
}

void TRSSetupForm::takeOptions(int& Copies, bool& Collate, int& Duplex) const {
    if (!ReportSystem) return;
    const TSystemSetups setups = ReportSystem->SystemSetups();
    // Each option is overwritten only when the setups allow it.
    if (setups.Contains(ssAllowCopies) && typedCopies_ > 0) Copies = typedCopies_;
    if (setups.Contains(ssAllowCollate)) Collate = CollateCK->Checked();
    if (setups.Contains(ssAllowDuplex)) Duplex = duplexFor(DuplexCK->Checked(), Duplex);
}

void TRSSetupForm::OKBBClick(TObject*) {
    // mrNone keeps the modal dialog open after a refusal.
    if (!readCopies() || (PreviewSetup && !takePageRange())) {
        SetModalResult(mrNone);
        return;
    }
    if (PreviewSetup) {
        if (FilePrinter) {
            // Starts from the file printer's own values and writes back only the allowed ones.
            int copies = FilePrinter->Copies();
            bool collate = FilePrinter->Collate();
            int duplex = FilePrinter->Duplex();
            takeOptions(copies, collate, duplex);
            const TSystemSetups setups = ReportSystem ? ReportSystem->SystemSetups() : TSystemSetups{};
            if (setups.Contains(ssAllowCopies)) FilePrinter->SetCopies(copies);
            if (setups.Contains(ssAllowCollate)) FilePrinter->SetCollate(collate);
            if (setups.Contains(ssAllowDuplex)) FilePrinter->SetDuplex(duplex);
        }
    } else if (ReportSystem) {
        if (PrinterRB->Checked()) {
            ReportSystem->SetReportDest(rdPrinter);
            ReportSystem->SetOutputFileName("");
        } else if (PreviewRB->Checked()) {
            ReportSystem->SetReportDest(rdPreview);
            ReportSystem->SetOutputFileName("");
        } else {
            // A bad file name keeps the dialog open with the name still typed.
            if (!writableFileName(FileNameED->Text())) {
                MessageDlg(Format(throughMessageHook(BadOutputFile), {FileNameED->Text()}), mtError, {mbOK});
                SetModalResult(mrNone);
                return;
            }
            ReportSystem->SetReportDest(rdFile);
            ReportSystem->SetOutputFileName(FileNameED->Text());
        }
    }
    // With a report system, the system printer takes the options too, preview setup included.
    if (!ReportSystem) return;
    TSystemPrinter* printer = ReportSystem->SystemPrinter();
    int copies = printer->Copies();
    bool collate = printer->Collate();
    int duplex = printer->Duplex();
    takeOptions(copies, collate, duplex);
    printer->SetCopies(copies);
    printer->SetCollate(collate);
    printer->SetDuplex(duplex);
}
