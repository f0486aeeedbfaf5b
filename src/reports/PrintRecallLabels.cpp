/*
 * Prints the patients whose recall falls in a chosen date range, as address labels, as postcards
 * or as a listing, all from one dialog. "&Print" commits both typed dates and checks that the
 * chosen kind has something to print. It then runs ReportSystem1, whose print event hands the
 * report to the Labels, Postcards or Listing shell according to the radio group's index. Each
 * shell starts with startRecalls, which scopes the shared recall table to the range and orders the
 * patient table by ID; it then walks the recalls in its before and after events and ends with
 * endRecalls. Labels and postcards share every event except the one that prints a card, and both
 * skip recalls whose patient is missing or nameless through skipToNamedPatient, while the listing
 * prints every recall in scope.
 */
#include "reports/PrintRecallLabels.h"

#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "app/Settings.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "controls/KingDlg.h"
#include "controls/KingPop.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "reporting/MemoBuf.h"
#include "reporting/ReportRunPlace.h"
#include "reporting/RSBase.h"
#include "reporting/RSLabel.h"
#include "reporting/RSShell.h"
#include "reporting/RSSystem.h"
#include "reports/DateRange.h"
#include "reports/DateRows.h"
#include "reports/MailingLabels.h"
#include "reports/PostcardSettings.h"
#include "reports/ShellReport.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

// Recalls with a patient: never a cleared recall (0) nor the sentinel.
constexpr const char* RecallFilter = "PatientId > 0 .and. PatientId < 9999999999";
// Page position past which ListingDetailAfter starts a new page of the listing.
constexpr double ListingPageEnd = 10.5;

// The listing's six columns: underlined, left-aligned cells for the
// headings; for the rows the same stops without lines, the patient number
// right-aligned.
void setListingTabs(TBaseReport& Report, bool Headings) {
    // Heading cells get a bottom rule and row cells get no lines.
    const std::uint8_t lines = Headings ? BOXLINEBOTTOM : BOXLINENONE;
    Report.ClearTabs();
    // Only the first column changes alignment: a left-aligned heading sits over right-aligned
    // patient numbers. Each stop ends before the next begins, e.g. 0.4 + 0.5 = 0.9, which is short
    // of 1.0.
    Report.SetTab(0.4, Headings ? pjLeft : pjRight, 0.5, 0, lines, 0);
    Report.SetTab(1.0, pjLeft, 1.4, 0, lines, 0);
    Report.SetTab(2.5, pjLeft, 0.9, 0, lines, 0);
    Report.SetTab(3.5, pjLeft, 1.9, 0, lines, 0);
    Report.SetTab(5.5, pjLeft, 1.3, 0, lines, 0);
    Report.SetTab(6.9, pjLeft, 1.3, 0, lines, 0);
}

// Trimmed, so IDs used as seek keys and names in cells carry no padding.
std::string field(TDataSet& Table, const char* Name) { return Trim(Table.FieldByName(Name)->AsString()); }

}  // namespace

// Builds the whole dialog in code (date rows, print choice, the report system and its three
// shells) and then wires every event.
TPrintRecallLabelsDlg::TPrintRecallLabelsDlg(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Print Recalls");
    SetPosition(poScreenCenter);
    SetClientWidth(333);
    SetClientHeight(150);

    // The range combo starts on "This Month"; FormCreate turns that choice into dates.
    DateRangeComboBox = placeRangeComboBox(this, 8, "This Month");
    std::tie(Label1, Label2, FromKingDateDialog, ThruKingDateDialog, FromKingPopup, ThruKingPopup) =
        placeDateRows(this, {20, 52, 145, 40}, "FromKingPopup", "ThruKingPopup");
    // Each calendar opens under its own box.
    FromKingPopup->SetAlignSource(FromKingDateDialog);
    ThruKingPopup->SetAlignSource(ThruKingDateDialog);

    PrintRadioGroup = place<TRadioGroup>(this, 216, 4, 105, 95, "Print");
    // Items are added in the order of LabelsIndex, PostcardsIndex and ListingIndex, which
    // PrintBtnClick and ReportSystem1Print compare ItemIndex against.
    for (const char* item : {"Labels", "Postcards", "Listing"})
        PrintRadioGroup->Items()->Add(item);
    PrintRadioGroup->SetItemIndex(LabelsIndex);
    PrintBtn = place<TButton>(this, 129, 114, 75, 25, "&Print");

    ReportSystem1 = makeMailingReportSystem(this);
    Labels = makeAddressLabels(this, ReportSystem1, "Labels");
    // Two across and two down at 5.5 by 4.25 fill an 11 by 8.5 sheet, and spacing equal to the
    // card size leaves no gap; this matches the landscape orientation PrintBtnClick sets for
    // postcards.
    Postcards = new TLabelShell(this);
    Postcards->SetName("Postcards");
    Postcards->SetEngine(ReportSystem1);
    Postcards->SetNumAcross(2);
    Postcards->SetNumDown(2);
    Postcards->SetLabelWidth(5.5);
    Postcards->SetLabelHeight(4.25);
    Postcards->SetSpacingWidth(5.5);
    Postcards->SetSpacingHeight(4.25);
    Postcards->SetSpacingLeft(0);
    Postcards->SetSpacingTop(0);
    Postcards->SetLabelShape(lsRect);
    Postcards->SetDrawExtents(true);
    Listing = new TReportShell(this);

    bindEvent(DateRangeComboBox->OnChange, this, &TPrintRecallLabelsDlg::DateRangeComboBoxChange);
    bindEvent(FromKingDateDialog->OnKeyPress, this, &TPrintRecallLabelsDlg::FromKingDateDialogKeyPress);
    bindEvent(ThruKingDateDialog->OnKeyPress, this, &TPrintRecallLabelsDlg::ThruKingDateDialogKeyPress);
    bindEvent(FromKingDateDialog->OnExit, this, &TPrintRecallLabelsDlg::FromKingDateDialogExit);
    bindEvent(ThruKingDateDialog->OnExit, this, &TPrintRecallLabelsDlg::ThruKingDateDialogExit);
    bindEvent(PrintBtn->OnClick, this, &TPrintRecallLabelsDlg::PrintBtnClick);
    bindRunnerHandlers(ReportSystem1, this);

    // Labels and postcards walk the recalls the same way, so they share the report and label
    // before/after handlers; only the printing of one card differs.
    for (TLabelShell* shell : {Labels, Postcards}) {
        bindEvent(shell->OnReportBefore, this, &TPrintRecallLabelsDlg::LabelsReportBefore);
        bindEvent(shell->OnLabelBefore, this, &TPrintRecallLabelsDlg::LabelsLabelBefore);
        bindEvent(shell->OnLabelAfter, this, &TPrintRecallLabelsDlg::LabelsLabelAfter);
        bindEvent(shell->OnReportAfter, this, &TPrintRecallLabelsDlg::LabelsReportAfter);
    }
    bindEvent(Labels->OnLabelPrint, this, &TPrintRecallLabelsDlg::LabelsLabelPrint);
    bindEvent(Postcards->OnLabelPrint, this, &TPrintRecallLabelsDlg::PostcardsLabelPrint);
    QM_BIND_SHELL_HANDLERS(QM_REPORT_SHELL_EVENTS, Listing);
    bindFormHandlers(this);
}

// ---------------------------------------------------------------- the dialog

void TPrintRecallLabelsDlg::FormCreate(TObject*) {
    // Fills both date boxes from the range combo before anything reads them.
    DateRangeComboBoxChange(this);
    readReturnAddress();
    // Created here, so PostcardSettings stays null until FormCreate runs, which is why FormClose
    // checks it.
    PostcardSettings = CreateForm<TPostcardSettingsForm>(this);
}

void TPrintRecallLabelsDlg::FormClose(TObject*, TCloseAction& Action) {
    // The settings form, owned by this dialog, is closed before caFree frees the dialog.
    if (PostcardSettings) PostcardSettings->Close();
    Action = caFree;
}

void TPrintRecallLabelsDlg::readReturnAddress() {
    // The lines are cleared first, so with no data module or no data directory all five stay empty
    // and the return address prints as blank lines.
    for (std::string& line : returnAddress_) line.clear();
    if (!DataModule1 || DataModule1->DataDirectory.empty()) return;
    const TSettingsFile file = CompanyIni::File(DataModule1->DataDirectory);
    returnAddress_[0] = file.Read(CompanyIni::ReceiptName);
    returnAddress_[1] = file.Read(CompanyIni::ReceiptAddress1);
    returnAddress_[2] = file.Read(CompanyIni::ReceiptAddress2);
    // For example, a city, state and zip of Springfield, IL and 62701 give "Springfield, IL
    // 62701".
    returnAddress_[3] = file.Read(CompanyIni::ReceiptCity) + ", " + file.Read(CompanyIni::ReceiptState) + " " +
                        file.Read(CompanyIni::ReceiptZip);
    returnAddress_[4] = file.Read(CompanyIni::ReceiptPhone);
}

void TPrintRecallLabelsDlg::DateRangeComboBoxChange(TObject*) {
    // forChoice turns the combo's text into a from/thru pair relative to today's Date().
    const auto [from, thru] = DateRange::forChoice(DateRangeComboBox->Text(), Date());
    showDateRange(*FromKingDateDialog, *ThruKingDateDialog, from, thru);
}

void TPrintRecallLabelsDlg::commitDateOnExit(TKingDateDialog* Edit, TKingPopup* Popup) {
    try {
        Edit->commitTypedDate(Popup);
    } catch (const EConvertError& e) {
        // The text stays for the user to mend; "&Print" refuses it again.
        Application->ShowException(e);
    }
}

void TPrintRecallLabelsDlg::FromKingDateDialogKeyPress(TObject*, char& Key) {
    FromKingDateDialog->commitTypedDateOnKey(Key, FromKingPopup);
}

void TPrintRecallLabelsDlg::ThruKingDateDialogKeyPress(TObject*, char& Key) {
    ThruKingDateDialog->commitTypedDateOnKey(Key, ThruKingPopup);
}

void TPrintRecallLabelsDlg::FromKingDateDialogExit(TObject*) { commitDateOnExit(FromKingDateDialog, FromKingPopup); }

void TPrintRecallLabelsDlg::ThruKingDateDialogExit(TObject*) { commitDateOnExit(ThruKingDateDialog, ThruKingPopup); }

void TPrintRecallLabelsDlg::PrintBtnClick(TObject*) {
    // Unlike leaving a box, an EConvertError from a bad date is not caught here: it leaves the
    // click before anything prints.
    FromKingDateDialog->commitTypedDate(FromKingPopup);
    ThruKingDateDialog->commitTypedDate(ThruKingPopup);
    // Kept for the listing's heading, which parses these texts again with StrToDate.
    fromText_ = FromKingDateDialog->Text();
    thruText_ = ThruKingDateDialog->Text();
    // With no data module there are no tables to print from, and the click does nothing more.
    if (!DataModule1) return;
    // Held until the click returns, over both the check and the run.
    const TControlsQuiet quiet(DataModule1->PatientTable);
    // An empty run would still put out a sheet, blank, and call it printed.
    if (const std::string nothing = nothingToPrint(); !nothing.empty()) {
        ShowMessage(nothing);
        return;
    }
    const bool postcards = PrintRadioGroup->ItemIndex() == PostcardsIndex;
    // Postcards preview at 40% zoom on a landscape page; labels and the listing preview at 70% in
    // portrait.
    ReportSystem1->SystemPreview()->SetZoomFactor(postcards ? 40 : 70);
    ReportSystem1->SystemPrinter()->SetOrientation(postcards ? TOrientation::poLandScape
                                                             : TOrientation::poPortrait);
    // The settings are chosen modally before the run, so PostcardMessage reads them as set.
    if (postcards) PostcardSettings->ShowModal();

    ReportSystem1->Execute();
}

void TPrintRecallLabelsDlg::ReportSystem1Print(TObject* Sender) {
    // An ItemIndex matching neither case, -1 included, falls to the default and prints labels.
    auto* report = dynamic_cast<TBaseReport*>(Sender);
    switch (PrintRadioGroup->ItemIndex()) {
    case PostcardsIndex: Postcards->Execute(report); break;
    case ListingIndex: Listing->Execute(report); break;
    default: Labels->Execute(report); break;
    }
}

// ---------------------------------------------------------------- the recalls

std::string TPrintRecallLabelsDlg::nothingToPrint() {
    // The shared tables are put back before the run takes them.
    const TReportRunPlace tablesPlace;
    // Selects exactly as startRecalls will, so the answer matches what the run would find.
    selectRecalls();
    // An empty scope gives NoRecallsInRange whatever the print kind.
    if (DataModule1->RecallTable->Eof()) return NoRecallsInRange;
    // The listing prints recalls without a named patient (with empty phones), so only labels and
    // postcards need one, and they get NoRecallNames when no patient in scope has a name.
    if (PrintRadioGroup->ItemIndex() != ListingIndex && !skipToNamedPatient()) return NoRecallNames;
    return {};
}

void TPrintRecallLabelsDlg::startRecalls(TBaseReport* Report) {
    selectRecalls();
    // Every shell starts in 10-point Arial; postcards and the listing change fonts for some of
    // their parts.
    Report->SetFont("Arial", 10);
}

void TPrintRecallLabelsDlg::selectRecalls() {
    TTable& recalls = *DataModule1->RecallTable;
    TXbase& recallEngine = *DataModule1->RecallXbase;
    if (!recalls.Active()) recalls.Open();
    // Opening leaves the table editing its sentinel; a pending edit is posted.
    recalls.CheckBrowseMode();
    // On the "date" index the scope keys below are dates, made by DateRange::key from each popup's
    // date.
    recalls.SetIndexName("date");
    // The scope is dropped before the filter is set and set again after it, so the new range is
    // the only one in force.
    recallEngine.SetScope("", "");
    recallEngine.SetFilter(RecallFilter);
    recallEngine.SetScope(DateRange::key(FromKingPopup->PopupDate()), DateRange::key(ThruKingPopup->PopupDate()));
    // The run starts at the first recall of the range that passes RecallFilter.
    recalls.First();
    // Xbase1's scope and filter are cleared and the patient table is ordered by "id", so
    // findPatient can reach any patient.
    DataModule1->Xbase1->SetScope("", "");
    DataModule1->Xbase1->SetFilter("");
    DataModule1->PatientTable->SetIndexName("id");
}

void TPrintRecallLabelsDlg::endRecalls() {
    TTable& recalls = *DataModule1->RecallTable;
    // Scope and filter are cleared before closing, so the next user of the recall table does not
    // inherit this run's limits.
    DataModule1->RecallXbase->SetScope("", "");
    DataModule1->RecallXbase->SetFilter("");
    recalls.Close();
}

bool TPrintRecallLabelsDlg::findPatient() {
    const std::string id = field(*DataModule1->RecallTable, "PATIENTID");
    // A seek alone is not taken as a hit; Found must also report the patient, otherwise the
    // patient table's record is not this recall's patient.
    return DataModule1->Xbase1->Seek(id) && DataModule1->Xbase1->Found();
}

// Stops on the first recall whose patient is found and has a name, leaving the patient table on
// that patient. For recalls A (no patient), B (nameless) and C (named), it stops on C and returns
// true; if it runs past the last recall, it returns false.
bool TPrintRecallLabelsDlg::skipToNamedPatient() {
    TTable& recalls = *DataModule1->RecallTable;
    while (!recalls.Eof() && !(findPatient() && hasNameToPrint(*DataModule1->PatientTable))) recalls.Next();
    return !recalls.Eof();
}

// ---------------------------------------------------------------- labels and postcards

void TPrintRecallLabelsDlg::LabelsReportBefore(TBaseReport* Report, TLabelShell*) { startRecalls(Report); }

void TPrintRecallLabelsDlg::LabelsLabelBefore(TBaseReport*, TLabelShell*, bool& Valid) {
    // Before each card it moves to the next printable recall; false, when none remain, ends the
    // run.
    Valid = skipToNamedPatient();
}

void TPrintRecallLabelsDlg::LabelsLabelPrint(TBaseReport* Report, TLabelShell*, bool&) {
    // Prints the address of the patient record on which skipToNamedPatient left the patient table.
    printAddressBlock(*Report, patientAddress(*DataModule1->PatientTable));
}

void TPrintRecallLabelsDlg::LabelsLabelAfter(TBaseReport*, TLabelShell*, bool& Valid) {
    // Steps past the printed recall before looking for the next named one.
    DataModule1->RecallTable->Next();
    // Nameless recalls after the last named one start no further sheet.
    Valid = skipToNamedPatient();
}

void TPrintRecallLabelsDlg::LabelsReportAfter(TBaseReport*, TLabelShell*) { endRecalls(); }

std::string TPrintRecallLabelsDlg::PostcardMessage(const std::string& Reason) const {
    // With the message box unchecked the text is empty, so PostcardsLabelPrint prints no memo.
    if (!PostcardSettings->PrintMessageCheckBox->Checked()) return {};
    // Compared trimmed and upper-cased: " spectacles exam " matches "SPECTACLES EXAM" and gets
    // SpectaclesNote.
    const std::string kind = UpperCase(Trim(Reason));
    if (kind == "SPECTACLES EXAM") return PostcardSettings->SpectaclesNote->Text();
    if (kind == "CONTACT LENS EXAM") return PostcardSettings->ContactLensNote->Text();
    // Any other reason gets OtherNote, followed, when that check box is on, by the stored reason,
    // trimmed.
    std::string message = PostcardSettings->OtherNote->Text();
    if (PostcardSettings->PrintOtherReasonCheckBox->Checked()) message += "\r\rReason for recall: " + Trim(Reason);
    return message;
}

void TPrintRecallLabelsDlg::printReturnAddress(TBaseReport& Report) {
    Report.SetFont("Arial", 10);
    Report.SetBold(true);
    // Starts one line below 0.4 from the card's top, with the name in bold and the four lines
    // after it in plain text, each centred on 1.5.
    Report.GotoXY(0, 0.4);
    Report.NewLine();
    Report.PrintCenter(returnAddress_[0], 1.5);
    Report.NewLine();
    Report.SetBold(false);
    for (int line = 1; line < 5; ++line) {
        Report.PrintCenter(returnAddress_[line], 1.5);
        Report.NewLine();
    }
}

void TPrintRecallLabelsDlg::PostcardsLabelPrint(TBaseReport* Report, TLabelShell*, bool&) {
    TBaseReport& r = *Report;
    if (PostcardSettings->PrintReturnAddressCheckBox->Checked()) printReturnAddress(r);

    // Message lines wrap between 0.4 and 2.4 across the card and start 1.6 down, below the return
    // address.
    TMemoBuf memo;
    memo.BaseReport = Report;
    memo.PrintStart = 0.4;
    memo.PrintEnd = 2.4;
    memo.SetText(PostcardMessage(field(*DataModule1->RecallTable, "REASON")));
    r.SetFont("Arial", 10);
    r.GotoXY(0, 1.6);
    // An empty message prints nothing at all.
    if (!memo.Empty()) r.PrintMemo(&memo, 0, false);

    r.ClearTabs();
    // A single stop at 2.7, 2.3 wide, places the patient's address from 2.75 down, in 12 point.
    r.SetTab(2.7, pjLeft, 2.3, 0, BOXLINENONE, 0);
    r.GotoXY(0, 2.75);
    r.SetFont("Arial", 12);
    printAddressBlock(r, patientAddress(*DataModule1->PatientTable), true);
    // Tabs are cleared again so no stop from this card carries into the next.
    r.ClearTabs();
}

// ---------------------------------------------------------------- listing

void TPrintRecallLabelsDlg::ListingReportBefore(TBaseReport* Report, TDetailShell*) {
    // The recalls and the page count start afresh on every run; with origins at 0, 0 the header's
    // positions count from the page corner.
    startRecalls(Report);
    pageNumber_ = 0;
    Report->SetOriginX(0);
    Report->SetOriginY(0);
}

void TPrintRecallLabelsDlg::ListingPageBefore(TBaseReport* Report, TDetailShell*) {
    Report->SetFont("Arial", 10);
    // Counted here, before the page header prints it.
    ++pageNumber_;
}

void TPrintRecallLabelsDlg::ListingPageHeader(TBaseReport* Report, TDetailShell*) {
    TBaseReport& r = *Report;
    r.SetFont("Arial", 10);
    r.SetLineTop(0.25);
    r.ClearTabs();
    r.SetTab(0.5, pjLeft, 1.5, 0, BOXLINENONE, 0);
    r.SetTab(6.5, pjRight, 1.5, 0, BOXLINENONE, 0);
    // The print time goes at the left stop and the page number, right-aligned, at the right stop.
    r.PrintTab(FormatDateTime("m/d/yyyy h:nna/p", Now()));
    r.PrintTab("Page " + std::to_string(pageNumber_));
    r.SetFont("Arial", 20);
    r.SetLineTop(0.25);
    r.PrintCenter("Patient Recall", 4.25);
    r.NewLine();
    r.SetFont("Arial", 12);
    // The stored texts are parsed again and printed with the month's name written out.
    r.PrintCenter(FormatDateTime("mmmm d, yyyy", StrToDate(fromText_)) + " thru " +
                      FormatDateTime("mmmm d, yyyy", StrToDate(thruText_)),
                  4.25);
    r.SetFont("Arial", 10);
    // The headings print at 1.5 down in underlined cells; the stops are then reset for rows, which
    // start at 1.75.
    r.SetLineTop(1.5);
    setListingTabs(r, true);
    for (const char* heading : {"Patient ID", "Name", "Recall", "Reason", "Phone Home", "Phone Work"})
        r.PrintTab(heading);
    setListingTabs(r, false);
    r.SetLineTop(1.75);
}

void TPrintRecallLabelsDlg::ListingRowBefore(TBaseReport*, TDetailShell*, bool& Valid) {
    // The first row prints only if the scope holds a recall.
    Valid = !DataModule1->RecallTable->Eof();
}

void TPrintRecallLabelsDlg::ListingRowPrint(TBaseReport* Report, TDetailShell*, bool&) {
    TTable& recalls = *DataModule1->RecallTable;
    Report->PrintTab(field(recalls, "PATIENTID"));
    Report->PrintTab(field(recalls, "NAME"));
    Report->PrintTab(recalls.FieldByName("DATE")->AsString());
    Report->PrintTab(field(recalls, "REASON"));
    // A missing patient leaves both phone cells empty, but the row still prints.
    const bool found = findPatient();
    Report->PrintTab(found ? field(*DataModule1->PatientTable, "PHONE1") : std::string());
    Report->PrintTab(found ? field(*DataModule1->PatientTable, "PHONE2") : std::string());
    Report->NewLine();
}

void TPrintRecallLabelsDlg::ListingRowAfter(TBaseReport*, TDetailShell*, bool& Valid) {
    DataModule1->RecallTable->Next();
    Valid = !DataModule1->RecallTable->Eof();
}

void TPrintRecallLabelsDlg::ListingDetailAfter(TBaseReport* Report, TDetailShell*) {
    // Past ListingPageEnd the next row begins on a new page.
    if (Report->YPos() > ListingPageEnd) Report->NewPage();
}

void TPrintRecallLabelsDlg::ListingGroupAfter(TBaseReport*, TDetailShell*, bool& Valid) {
    Valid = !DataModule1->RecallTable->Eof();
}

void TPrintRecallLabelsDlg::ListingReportAfter(TBaseReport*, TDetailShell*) { endRecalls(); }
