// The first five pages of the patient record form and its button bar.
#include "app/DataModule.h"
#include "controls/ControlKit.h"
#include "controls/DBKing.h"
#include "patients/PatientInfo.h"
#include "patients/PatientPageRows.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/FormKit.h"
#include "ui/Menus.h"
#include "xbase/Qmtable.h"

using namespace FormLayout;
using PatientPageRows::captionedEdit;
using PatientPageRows::cityStateZip;

namespace {

// Each bar button is this wide; the bar puts their left edges 90 pixels apart (150, 240, … 510),
// which leaves a 10-pixel gap between neighbours.
constexpr int ButtonWidth = 80;
// This height is shared by the bar buttons and the "Select Carrier" button, and it also sets the
// bar's top, 10 pixels above the client bottom.
constexpr int ButtonHeight = 27;

}  // namespace

// Builds the person page over PatientSource. The constructor runs it after KingPopup1 exists,
// because the date edits placed here bind to the form's first pop-up. Handlers elsewhere reach
// these controls through the kept members.
void TPatientInfoDlg::buildPatientPage() {
    TDataSource* p = DataModule1->PatientSource;
    TWinControl* page = PatientTabSheet;

    // "Indexed as" edits RECNAME. Entering it saves the text in indexedAs_, and leaving it empty
    // writes that saved text back. While it is empty or "<new>", PageControl1Changing refuses
    // every page change, and showPatient focuses this edit for a "<new>" record.
    RecordNameDBEdit = captionedEdit(page, 10, "Indexed as", 210, p, "RECNAME", 0, 96);
    hint(RecordNameDBEdit, "Lastname, Firstname");
    // The account box is read-only and skipped by Tab. Its exit handler cancels the patient's
    // pending changes when ID reads 0.
    AccountDBEdit = captionedEdit(page, 38, "Account", 90, p, "ID", 0, 96);
    AccountDBEdit->SetReadOnly(true);
    AccountDBEdit->SetTabStop(false);
    FirstVisitDBKingDlg = placeDateEdit(page, 96, 66, p, "FIRSTVISIT");
    caption(page, 10, 66, "First Visit", FirstVisitDBKingDlg);
    SexDBComboBox = list(page, 96, 94, 96, p, "SEX", {"Male", "Female"});
    caption(page, 10, 94, "Sex", SexDBComboBox);
    BirthDateDBKingDlg = placeDateEdit(page, 96, 122, p, "BIRTHDATE");
    caption(page, 10, 122, "Birthdate", BirthDateDBKingDlg);
    // AgeLabel stays blank until DisplayAge succeeds. openPatient clears it first, so a patient
    // followed onto keeps no age from the one before.
    AgeLabel = place<TLabel>(page, 200, 125, 80, 15);
    captionedEdit(page, 150, "SSN", 110, p, "SSN", 0, 96);
    captionedEdit(page, 178, "Occupation", 150, p, "EMPLOYER", 0, 96);
    // The balance is shown only: read-only and out of the tab order, like the account.
    TDBEdit* balance = captionedEdit(page, 206, "Balance", 90, p, "BALANCE", 0, 96);
    balance->SetReadOnly(true);
    balance->SetTabStop(false);
    captionedEdit(page, 206, "Terms", 36, p, "TERMS", 0, 246, 204);
    caption(page, 288, 206, "Days");

    captionedEdit(page, 10, "Home", 150, p, "PHONE1", 0, 424, 350);
    captionedEdit(page, 38, "Business", 150, p, "PHONE2", 0, 424, 350);
    edit(page, 350, 66, 70, p, "PHONE3DESC");
    edit(page, 424, 66, 150, p, "PHONE3");
    edit(page, 350, 94, 70, p, "PHONE4DESC");
    edit(page, 424, 94, 150, p, "PHONE4");
    // Opens the notes dialog modally; it is freed when the handler returns.
    NoteBtn = place<TButton>(page, 424, 130, 75, 25, "Notes");
    bindEvent(NoteBtn->OnClick, this, &TPatientInfoDlg::NoteBtnClick);

    // The two address groups sit side by side: 8 + 306 ends at 314, and the billing group starts
    // at 322.
    auto* address = place<TGroupBox>(page, 8, 238, 306, 128, "Patient Address");
    NameDBEdit = captionedEdit(address, 22, "Name", 210, p, "NAME");
    hint(NameDBEdit, "For Correspondence ex.  Mr. John Smith");
    captionedEdit(address, 50, "Address", 210, p, "ADDR");
    StateDBEdit = cityStateZip(address, 78, p, "CITY", "STATE", "ZIP");
    auto* billing = place<TGroupBox>(page, 322, 238, 306, 128, "Billing Address");
    BillNameDBEdit = captionedEdit(billing, 22, "Name", 210, p, "BILLNAME");
    captionedEdit(billing, 50, "Address", 210, p, "BILLADDR");
    BillStateDBEdit = cityStateZip(billing, 78, p, "BILLCITY", "BILLSTATE", "BILLZIP");

    // Handlers are bound only after every control on the page exists.
    bindEvent(RecordNameDBEdit->OnEnter, this, &TPatientInfoDlg::RecordNameDBEditEnter);
    bindEvent(RecordNameDBEdit->OnExit, this, &TPatientInfoDlg::RecordNameDBEditExit);
    bindEvent(AccountDBEdit->OnExit, this, &TPatientInfoDlg::AccountDBEditExit);
    bindEvent(BirthDateDBKingDlg->OnExit, this, &TPatientInfoDlg::BirthDateDBKingDlgExit);
    // The birthdate's OnChange runs the same handler as its exit, so the age follows each change
    // and not only the leaving.
    bindEvent(BirthDateDBKingDlg->OnChange, this, &TPatientInfoDlg::BirthDateDBKingDlgExit);
    // Both name edits, and the claim form's name on the next page, refresh the caption. The
    // caption is read from RECNAME, not from the edited field. It is left alone while another
    // window's command has moved the cursor.
    bindEvent(NameDBEdit->OnChange, this, &TPatientInfoDlg::NameDBEditChange);
    bindEvent(BillNameDBEdit->OnChange, this, &TPatientInfoDlg::NameDBEditChange);
}

// Builds the claim form's patient data, all bound to PatientSource like the person page.
void TPatientInfoDlg::buildInsurancePage() {
    TDataSource* p = DataModule1->PatientSource;
    TWinControl* page = InsuranceTabSheet;

    auto* address = place<TGroupBox>(page, 8, 8, 340, 128, "Patient's Address");
    HcfaNameDBEdit = captionedEdit(address, 22, "Name", 230, p, "HCFAPNAME");
    hint(HcfaNameDBEdit, "HCFA Form requires the name to be in LastName, FirstName MiddleInitial order");
    captionedEdit(address, 50, "Address", 230, p, "HCFAPADDR");
    cityStateZip(address, 78, p, "HCFAPCITY", "HCFAPSTATE", "HCFAPZIP");
    bindEvent(HcfaNameDBEdit->OnChange, this, &TPatientInfoDlg::NameDBEditChange);

    // Only this box names its stored values, "Y" and "N"; the other boxes keep checkBox's own.
    BillInsurDBCheckBox = checkBox(page, 372, 16, 200, "Bill Insurance?", p, "BILLINSUR", "Y", "N");
    AcptAssignDBCheckBox = checkBox(page, 372, 44, 200, "Accept Assignment?", p, "ACPTASSIGN");
    PatSigOnFiDBCheckBox = checkBox(page, 372, 72, 200, "Signature on File", p, "PATSIGONFI");
    PatEmplydDBCheckBox = checkBox(page, 372, 100, 200, "Employed", p, "PAT_EMPLYD");

    TDBComboBox* relation = list(page, 130, 156, 110, p, "REL_TO_INS", {"Self", "Spouse", "Child", "Other"});
    caption(page, 16, 156, "Relation to Insured", relation);
    TDBComboBox* status = list(page, 130, 184, 110, p, "PAT_STATUS", {"Single", "Married", "Other"});
    caption(page, 16, 184, "Marital Status", status);
    // The empty first entry lets the student status be left blank.
    TDBComboBox* student = list(page, 130, 212, 110, p, "PAT_STUDNT", {"", "Full-Time", "Part-Time"});
    caption(page, 16, 212, "Student", student);
}

// Builds the insured's page. The left column is the person and the right column is the plan.
void TPatientInfoDlg::buildInsuredPage() {
    TDataSource* p = DataModule1->PatientSource;
    TWinControl* page = InsuredTabSheet;
    captionedEdit(page, 10, "Name", 210, p, "INS_NAME", 27, 100);
    captionedEdit(page, 38, "Address", 210, p, "INS_ADDRS", 27, 100);
    cityStateZip(page, 66, p, "INS_CITY", "INS_STATE", "INS_ZIP", 24, 100);
    captionedEdit(page, 94, "Phone", 120, p, "INS_PHONE", 13, 100);
    TDBKingDlg* birth = placeDateEdit(page, 100, 122, p, "INS_BIRTH");
    caption(page, 10, 122, "Birthdate", birth);
    // Unlike the patient's own sex list, this one offers an empty value.
    TDBComboBox* sex = list(page, 100, 150, 96, p, "INS_SEX", {"Male", "Female", ""});
    caption(page, 10, 150, "Sex", sex);

    captionedEdit(page, 10, "Insured's ID", 140, p, "INS_ID", 15, 450, 350);
    captionedEdit(page, 38, "Group Number", 140, p, "INS_GROUP", 14, 450, 350);
    captionedEdit(page, 66, "Plan Name", 160, p, "INS_PLAN", 18, 450, 350);
    captionedEdit(page, 94, "Employer", 160, p, "INS_EMPLR", 18, 450, 350);
    TDBComboBox* plan = list(page, 450, 122, 140, p, "PLAN_TYPE",
                             {"Medicare", "Medicaid", "Champus", "ChampVA", "Group Plan", "Feca", "Other"});
    caption(page, 350, 122, "Type of Plan", plan);
    InsSigOnFiDBCheckBox = checkBox(page, 450, 152, 160, "Signature on File", p, "INSSIGONFI");
}

// Builds the carrier's address group. Its state edit is upper-case and two characters long.
void TPatientInfoDlg::buildCarrierPage() {
    TDataSource* p = DataModule1->PatientSource;
    auto* carrier = place<TGroupBox>(CarrierTabSheet, 8, 8, 420, 230, "Insurance Carrier");
    captionedEdit(carrier, 24, "Name", 260, p, "CAR_NAME", 32);
    captionedEdit(carrier, 52, "Address", 260, p, "CAR_ADDR1", 32);
    edit(carrier, 88, 80, 260, p, "CAR_ADDR2", 32);
    captionedEdit(carrier, 108, "City", 200, p, "CAR_CITY", 32);
    TDBEdit* state = upperEdit(carrier, 88, 136, 30, p, "CAR_STATE", 2);
    caption(carrier, 10, 136, "State/Zip", state);
    edit(carrier, 122, 136, 82, p, "CAR_ZIP", 10);
    captionedEdit(carrier, 164, "Phone", 120, p, "CAR_PHONE", 13);
    // Opens the insurance companies list modelessly (osShow), so this form stays usable meanwhile.
    BitBtn3 = place<TBitBtn>(CarrierTabSheet, 444, 16, 120, ButtonHeight, "Select &Carrier");
    hint(BitBtn3, "Select the carrier from the list of insurance companies.");
    bindEvent(BitBtn3->OnClick, this, &TPatientInfoDlg::BitBtn3Click);
}

// Builds the other-insured page. Its details group is usable only while OTHER_INS holds "True".
void TPatientInfoDlg::buildOtherInsuredPage() {
    TDataSource* p = DataModule1->PatientSource;
    TWinControl* page = OtherInsuredTabSheet;
    // Items and Values are added in the same order, so "Yes" stores "True" and "No" stores
    // "False". OtherPlanGroupBoxActive compares the field with "True" exactly.
    OtherPlanDBRadioGroup = placeBound<TDBRadioGroup>(page, 8, 8, 300, 44, p, "OTHER_INS");
    OtherPlanDBRadioGroup->SetCaption("Is there another health benefit plan?");
    OtherPlanDBRadioGroup->SetColumns(2);
    OtherPlanDBRadioGroup->Items()->Add("Yes");
    OtherPlanDBRadioGroup->Items()->Add("No");
    OtherPlanDBRadioGroup->Values()->Add("True");
    OtherPlanDBRadioGroup->Values()->Add("False");
    // Each choice re-runs OtherPlanGroupBoxActive, which enables the group and greys its font to
    // match.
    bindEvent(OtherPlanDBRadioGroup->OnChange, this, &TPatientInfoDlg::OtherPlanDBRadioGroupChange);

    OtherInsuredGroupBox = place<TGroupBox>(page, 8, 62, 620, 200, "Other Insured's Information");
    TWinControl* group = OtherInsuredGroupBox;
    captionedEdit(group, 22, "Name", 210, p, "OTH_NAME", 27);
    captionedEdit(group, 50, "Address", 210, p, "OTH_ADDRS", 27);
    cityStateZip(group, 78, p, "OTH_CITY", "OTH_STATE", "OTH_ZIP", 24);
    captionedEdit(group, 106, "Phone", 120, p, "OTH_PHONE", 13);
    TDBKingDlg* birth = placeDateEdit(group, 88, 134, p, "OTH_BIRTH");
    caption(group, 10, 134, "Birthdate", birth);
    TDBComboBox* sex = list(group, 88, 162, 96, p, "OTH_SEX", {"Male", "Female"});
    caption(group, 10, 162, "Sex", sex);
    captionedEdit(group, 22, "Policy Number", 140, p, "OTH_POLICY", 15, 430, 340);
    captionedEdit(group, 50, "Group Number", 140, p, "OTH_GROUP", 14, 430, 340);
    captionedEdit(group, 78, "Plan Name", 160, p, "OTH_PLAN", 18, 430, 340);
    captionedEdit(group, 106, "Employer", 160, p, "OTH_EMPLR", 18, 430, 340);
    // The group starts disabled. openPatient calls OtherPlanGroupBoxActive, which sets the state
    // from the record.
    OtherInsuredGroupBox->SetEnabled(false);
}

// Builds the bottom row of buttons and the print menu.
void TPatientInfoDlg::buildButtonBar() {
    const int top = ClientHeight() - ButtonHeight - 10;
    auto button = [&](int Left, const char* Caption, const char* Hint) {
        auto* b = place<TBitBtn>(this, Left, top, ButtonWidth, ButtonHeight, Caption);
        if (Hint)
            hint(b, Hint);
        return b;
    };
    OKbtn = button(150, "&OK", "Applies Changes to data and closes window.");
    // In a modal form this result ends the form after OKbtnClick has stored. A modeless form
    // closes itself in OKbtnClick.
    OKbtn->SetModalResult(mrOk);
    OKbtn->SetDefault(true);
    PrintBtn = button(240, "&Print", "Print patient info.");
    ApplyBtn = button(330, "&Apply", "Applies changes to data.");
    // Apply waits for a key released while the patient is in edit (FormKeyUp). ApplyBtnClick
    // disables it again after committing.
    ApplyBtn->SetEnabled(false);
    RecallBtn = button(420, "&Recall", "Edit recall dates for this patient.");
    // Recall carries mrOk like OK, so in a modal form the form ends once the recall dialog
    // returns, and FormClose stores.
    RecallBtn->SetModalResult(mrOk);
    CancelBtn = button(510, "&Cancel", nullptr);
    // Cancel is neither visible nor enabled, although its click handler is bound below.
    CancelBtn->SetVisible(false);
    CancelBtn->SetEnabled(false);

    // PrintBtnClick pops this menu just below the Print button's lower-left corner.
    PrintPopupMenu = new TPopupMenu(this);
    PatientInformation1 = new TMenuItem(this);
    PatientInformation1->SetCaption("Patient &Exam");
    ChartLabel1 = new TMenuItem(this);
    ChartLabel1->SetCaption("Chart &Label");
    PrintPopupMenu->Items()->Add(PatientInformation1);
    PrintPopupMenu->Items()->Add(ChartLabel1);

    bindEvent(OKbtn->OnClick, this, &TPatientInfoDlg::OKbtnClick);
    bindEvent(PrintBtn->OnClick, this, &TPatientInfoDlg::PrintBtnClick);
    bindEvent(ApplyBtn->OnClick, this, &TPatientInfoDlg::ApplyBtnClick);
    bindEvent(RecallBtn->OnClick, this, &TPatientInfoDlg::RecallBtnClick);
    bindEvent(CancelBtn->OnClick, this, &TPatientInfoDlg::CancelBtnClick);
    bindEvent(ChartLabel1->OnClick, this, &TPatientInfoDlg::ChartLabel1Click);
}
