/*
 * Lists the current patient's recalls and enters one, both through DataModule1's shared
 * RecallTable and its RecallXbase engine. The list dialog opens the table on the "PatientID" tag
 * and scopes the engine to the current patient's padded ID. The date dialog's OK saves that scope,
 * widens the table to find a cleared record to reuse, writes and posts the recall, then puts the
 * patient's scope back. The tag must be set before any scope, since the scope bounds are keys of
 * that tag.
 */
#include "patients/PatientRecall.h"

#include <cmath>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "controls/KingTool.h"
#include "controls/Qmdbgrid.h"
#include "controls/TheKing.h"
#include "data/DataSet.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "patients/CalendarColumn.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace {

// Scope bounds join the padded patient ID with these two eight-character strings, so one patient's
// keys fall between them.
constexpr const char* RecallTag = "PatientID";
constexpr const char* FirstRecallDay = "19000101";
constexpr const char* LastRecallDay = "21000101";
constexpr int ReasonLength = 20;
constexpr int PatientIDWidth = 10;
constexpr const char* DayCaptionFormat = "dddd, mmmm d, yyyy";

// The current patient's ID as the recall keys hold it: right-aligned in 10.
std::string patientKey() {
    // ID is read as a number and rounded before padding: 42.0 becomes "42", then is padded on the
    // left to ten characters.
    const double id = DataModule1->PatientTable->FieldByName("ID")->AsFloat();
    return AppUtils::PadLeft(IntToStr(std::llround(id)), PatientIDWidth);
}

std::string patientRecName() { return DataModule1->PatientTable->FieldByName("RECNAME")->AsString(); }

void scopeRecalls(const std::string& Key) {
    // Patient 42 gives a low bound of the padded "42" followed by 19000101 and a high bound of the
    // padded "42" followed by 21000101.
    DataModule1->RecallXbase->SetScope(Key + FirstRecallDay, Key + LastRecallDay);
}

}  // namespace

// ---------------------------------------------------------------- TPatientRecallDlg

TPatientRecallDlg::TPatientRecallDlg(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(456);
    SetClientHeight(252);

    RecallGrid = place<TQmDBGrid>(this, 8, 8, 440, 200);
    RecallGrid->SetReadOnly(true);
    RecallGrid->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
                            dgAlwaysShowSelection});
    for (const char* column :
         {"PATIENTID\t10\tPatient ID", "NAME\t24\tName", "DATE\t10\tRecall", "REASON\t20\tReason"})
        RecallGrid->Selected()->Add(column);

    NewBtn = place<TButton>(this, 124, 218, 64, 25, "&New");
    DeleteBtn = place<TButton>(this, 196, 218, 64, 25, "&Delete");
    EditBtn = place<TButton>(this, 268, 218, 64, 25, "&Edit");
    bindEvent(NewBtn->OnClick, this, &TPatientRecallDlg::NewBtnClick);
    bindEvent(DeleteBtn->OnClick, this, &TPatientRecallDlg::DeleteBtnClick);
    // Deleting a row from the grid runs the same clearing as the Delete button, so a recall is
    // never removed from the table here.
    bindEvent(RecallGrid->OnDeleteRecord, this, &TPatientRecallDlg::DeleteBtnClick);
    bindEvent(EditBtn->OnClick, this, &TPatientRecallDlg::EditBtnClick);
    bindEvent(OnClose, this, &TPatientRecallDlg::FormClose);

    // FormCreate is called directly rather than bound to an event; it needs the grid and buttons
    // made above.
    FormCreate(this);
}

void TPatientRecallDlg::FormCreate(TObject*) {
    SetCaption("Patient Recall - " + patientRecName());
    TTable* recalls = DataModule1->RecallTable;
    recalls->Open();
    // Index first, then scope: the scope bounds are keys of this tag.
    recalls->SetIndexName(RecallTag);
    scopeRecalls(patientKey());
    // The grid is bound only after the scope is set, so it lists only this patient's recalls.
    RecallGrid->SetDataSource(DataModule1->RecallDataSource);
    enableRecallButtons();
}

void TPatientRecallDlg::enableRecallButtons() {
    // Count reads the engine's current scope, so it must run after the scope is set.
    const bool any = DataModule1->RecallXbase->Count() > 0;
    EditBtn->SetEnabled(any);
    DeleteBtn->SetEnabled(any);
}

void TPatientRecallDlg::NewBtnClick(TObject*) {
    // Freed when the method returns. In "New" mode, OK looks for a cleared record to reuse before
    // appending.
    std::unique_ptr<TRecallDateDlg> dialog(CreateForm<TRecallDateDlg>(this));
    dialog->SetMode("New");
    dialog->ShowModal();
    // OK may have added this patient's first recall, so the buttons are enabled again from the new
    // count.
    enableRecallButtons();
}

void TPatientRecallDlg::EditBtnClick(TObject*) {
    TTable* recalls = DataModule1->RecallTable;
    const TDateTime date = recalls->FieldByName("DATE")->AsDateTime();
    std::unique_ptr<TRecallDateDlg> dialog(CreateForm<TRecallDateDlg>(this));
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // Day, year and month are set one by one, then the whole date; layOut redraws the calendar
    // with it.
    dialog->KingCalendar1->SetDay(day);
    dialog->KingCalendar1->SetYear(year);
    dialog->KingCalendar1->SetMonth(month);
    dialog->KingCalendar1->SetCalendarDate(date);
    dialog->KingCalendar1->layOut();
    dialog->ReasonComboBox->SetText(recalls->FieldByName("REASON")->AsString());
    // In "Edit" mode, OK skips the reuse search and overwrites the record the grid stands on.
    dialog->SetMode("Edit");
    dialog->ShowModal();
    enableRecallButtons();
}

void TPatientRecallDlg::DeleteBtnClick(TObject*) {
    TTable* recalls = DataModule1->RecallTable;
    if (recalls->IsEmpty())
        return;
    // The record is only cleared: DATE keeps its value and the row stays for a later new recall.
    recalls->Edit();
    // An explicit 0: a cleared number reads as "" and the record would never be reused.
    recalls->FieldByName("PATIENTID")->SetAsInteger(0);
    recalls->FieldByName("NAME")->Clear();
    recalls->FieldByName("REASON")->Clear();
    recalls->Post();
    enableRecallButtons();
}

void TPatientRecallDlg::FormClose(TObject*, TCloseAction&) {
    TTable* recalls = DataModule1->RecallTable;
    // OK leaves the table in edit, so a pending edit is posted here before the table closes.
    if (recalls->State() == dsEdit || recalls->State() == dsInsert)
        recalls->Post();
    // The scope is cleared before closing so the shared engine is not left limited to this
    // patient.
    DataModule1->RecallXbase->SetScope("", "");
    recalls->Close();
}

// ---------------------------------------------------------------- TRecallDateDlg

TRecallDateDlg::TRecallDateDlg(TComponent* AOwner) : TForm(AOwner) {
    frameDialog(this, "Recall Date");
    SetClientWidth(330);
    SetClientHeight(346);

    // The month bar marks no year: the day chosen is named above it.
    DayLabel = place<TLabel>(this, 8, 6, 314, 20);
    DayLabel->Font()->SetSize(12);
    DayLabel->Font()->SetStyle({fsBold});
    auto [bar, calendar, navigator] = placeCalendarColumn(this, 8, 34, 78, 314, 160);
    MonthBar1 = bar;
    KingCalendar1 = calendar;
    KingNavigator1 = navigator;
    bindEvent(KingCalendar1->OnChange, this, &TRecallDateDlg::KingCalendar1Change);
    // Called once the calendar exists, so the label names a day before any change event.
    showDay();

    ReasonLabel = place<TLabel>(this, 8, 280, 120, 16, "Reason for Recall");
    ReasonComboBox = place<TComboBox>(this, 130, 276, 192, 21);
    // Drop-down style lets a reason be typed that is not in the list, up to ReasonLength
    // characters.
    ReasonComboBox->SetStyle(csDropDown);
    ReasonComboBox->SetMaxLength(ReasonLength);
    // The empty first entry lets a recall be stored with no reason.
    for (const char* reason : {"", "Spectacles Exam", "Contact Lens Exam", "Eye Exam"})
        ReasonComboBox->Items()->Add(reason);

    OKbtn = place<TBitBtn>(this, 86, 312, 75, 25);
    OKbtn->SetKind(bkOK);
    CancelBtn = place<TBitBtn>(this, 170, 312, 75, 25);
    CancelBtn->SetKind(bkCancel);
    bindEvent(OKbtn->OnClick, this, &TRecallDateDlg::OKbtnClick);
    bindEvent(CancelBtn->OnClick, this, &TRecallDateDlg::CancelBtnClick);
    bindFormHandlers(this);
}

void TRecallDateDlg::showDay() {
    DayLabel->SetCaption(FormatDateTime(DayCaptionFormat, KingCalendar1->CalendarDate()));
}

// The opener may have stored a date without the calendar's events.
void TRecallDateDlg::FormShow(TObject*) { showDay(); }

void TRecallDateDlg::KingCalendar1Change(TObject*) { showDay(); }

void TRecallDateDlg::OKbtnClick(TObject*) {
    TTable* recalls = DataModule1->RecallTable;
    TXbase* engine = DataModule1->RecallXbase;
    std::string low, high;
    // The list's patient scope is kept here and restored after the post.
    engine->GetScope(XB_SCOPE_LOW, low);
    engine->GetScope(XB_SCOPE_HIGH, high);

    if (mode_ == "New") {
        recalls->SetIndexName(RecallTag);
        scopeRecalls(AppUtils::PadLeft("0", PatientIDWidth));
        engine->SetScope("", "");
        // Patient 0 sorts first: the table stands on a cleared recall whenever one exists.
        if (recalls->IsEmpty() || recalls->FieldByName("PATIENTID")->AsString() != "0")
            recalls->Append();
    }
    // After Append the table is already inserting; otherwise the reused or edited record is put
    // into edit.
    if (recalls->State() != dsInsert)
        recalls->Edit();
    // Stored trimmed: the padded "        42" becomes "42".
    recalls->FieldByName("PATIENTID")->SetAsString(Trim(patientKey()));
    recalls->FieldByName("NAME")->SetAsString(patientRecName());
    recalls->FieldByName("DATE")->SetAsDateTime(KingCalendar1->CalendarDate());
    recalls->FieldByName("REASON")->SetAsString(ReasonComboBox->Text());
    recalls->Post();

    // With the patient's scope back, the list shows this patient's recalls again, the new one
    // among them.
    engine->SetScope(low, high);
    // The table is left in edit; the list's FormClose posts it.
    recalls->Edit();
    SetModalResult(mrOk);
}

// Cancel only closes; the table is not touched, so no recall is stored.
void TRecallDateDlg::CancelBtnClick(TObject*) { Close(); }
