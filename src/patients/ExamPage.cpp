// The exam page of the patient record form: a scroll box of the exam's
// groups over the exam table, the exam selector and the new-exam button,
// and their handlers (exam numbering, diagnosis captions, accident state,
// exam notes).
#include <string>
#include <vector>

#include "app/DataModule.h"
#include "base/SysUtils.h"
#include "controls/ControlKit.h"
#include "controls/DBKing.h"
#include "controls/qmdblook.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "patients/ExamDlg.h"
#include "patients/PatientInfo.h"
#include "patients/PatientNotes.h"
#include "patients/PatientPageRows.h"
#include "patients/PatientRules.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormKit.h"
#include "ui/UserCommand.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

using namespace FormLayout;
using PatientPageRows::captionedEdit;

namespace {

// Shown by NewIncidentBitBtnClick when the patient's ID reads 0.
const char* const NoAccountForExam =
    "You must assign a Patient Account Number before you can create a new incident.";
// Shown when the last exam number has reached LastExamNumber.
const char* const NoExamNumberLeft =
    "This patient has reached exam number 9999, the highest an exam can have; no new exam was created.";

// The first diagnosis list shows the category before the description.
const std::vector<const char*> FirstDiagnosisColumns{"ID\t12\tCode", "CATEGORY\t20\tCategory",
                                                     "DESC\t30\tDescription"};
// These are the entries for the second to fourth diagnosis lists. They have the same three fields
// as the first list, with the description before the category and its number lowered from 30 to
// 27.
const std::vector<const char*> DiagnosisColumns{"ID\t12\tCode", "DESC\t27\tDescription", "CATEGORY\t20\tCategory"};

// The pupillary distances take three characters ("62", "31.5" is too long).
constexpr int DistanceLength = 3;

// A pair of captioned OD/OS edits on one row of a two-eye group.
void eyePair(TWinControl* Group, int Top, const char* Caption, TDataSource* Source, const char* Right,
             const char* Left, int Width = 60) {
    // The caption sits at x 10, the OD edit at x 100, and the OS edit 4 pixels past its end. With
    // Width 90, OS starts at 194.
    caption(Group, 10, Top, Caption);
    edit(Group, 100, Top, Width, Source, Right);
    edit(Group, 104 + Width, Top, Width, Source, Left);
}

// "OD" / "OS" row with an edit and a "20/" acuity.
void acuityRow(TWinControl* Group, int Top, const char* Eye, TDataSource* Source, const char* Finding,
               const char* Acuity) {
    // The layout is the eye caption at 10, a 130-wide finding edit at 40, "20/" at 180, and a
    // 60-wide acuity edit at 204.
    caption(Group, 10, Top, Eye);
    edit(Group, 40, Top, 130, Source, Finding);
    caption(Group, 180, Top, "20/");
    edit(Group, 204, Top, 60, Source, Acuity);
}

// "OD" / "OS" row with one edit.
void eyeRow(TWinControl* Group, int Top, const char* Eye, TDataSource* Source, const char* Column) {
    caption(Group, 10, Top, Eye);
    edit(Group, 40, Top, 160, Source, Column);
}

// Both date edits sit on row 20 of the group: From at x 40 and To at x 166.
void dateRange(TWinControl* Group, TDataSource* Source, const char* From, const char* To) {
    caption(Group, 8, 20, "From");
    placeDateEdit(Group, 40, 20, Source, From);
    caption(Group, 146, 20, "To");
    placeDateEdit(Group, 166, 20, Source, To);
}

// Column headings over a row of edits.
void headings(TWinControl* Group, int Top, int Left, int Step, std::initializer_list<const char*> Titles) {
    // Each title sits Step pixels right of the one before. With Left 100 and Step 64, the titles
    // go at 100, 164 and 228.
    int x = Left;
    for (const char* title : Titles) {
        caption(Group, x, Top, title);
        x += Step;
    }
}

void rxRow(TWinControl* Group, int Top, const char* Eye, TDataSource* Source,
           std::initializer_list<const char*> Columns, int Left, int Step) {
    caption(Group, 10, Top, Eye);
    int x = Left;
    for (const char* column : Columns) {
        // Each edit is Step - 6 wide, leaving a 6-pixel gap. Given the same Left and Step, the
        // edits line up under the titles placed by headings.
        edit(Group, x, Top, Step - 6, Source, column);
        x += Step;
    }
}

}  // namespace

void TPatientInfoDlg::buildExamPage() {
    TDataModule1* m = DataModule1;
    TDataSource* e = m->IncidentSource;
    TWinControl* page = IncidentTabSheet;

    // The groups reach down to y 1010 inside this 370-high box, so it scrolls. The button bar sits
    // on the page below it.
    ExamScrollBox = place<TScrollBox>(page, 0, 0, 636, 370);
    TWinControl* box = ExamScrollBox;
    // Every group created through this lambda goes on the scroll box, not the page.
    auto group = [box](int Left, int Top, int Width, int Height, const char* Caption) {
        return place<TGroupBox>(box, Left, Top, Width, Height, Caption);
    };

    TGroupBox* visit = group(4, 4, 600, 108, "");
    TDBEdit* complaint = edit(visit, 140, 14, 220, e, "COMPLAINT");
    caption(visit, 10, 8, "Complaint or Reason", complaint);
    caption(visit, 10, 22, "for Visit");
    DoctorDBLookupCombo = placeLookupCombo(visit, 140, 44, 220, m->PersonnelTable, "RECNAME", {"RECNAME\t30\tName"}, e,
                                      "DOCTOR");
    caption(visit, 10, 44, "Doctor", DoctorDBLookupCombo);
    captionedEdit(visit, 74, "Taking Medication for", 220, e, "MEDICATION", 0, 140);
    TDBKingDlg* illness = placeDateEdit(visit, 480, 14, e, "ILLDATE");
    caption(visit, 390, 14, "Illness/Injury", illness);
    TDBKingDlg* examDate = placeDateEdit(visit, 480, 44, e, "FIRSTEXAM");
    caption(visit, 390, 44, "Exam Date", examDate);

    // Each group binds one From/To pair of date fields of the current exam.
    dateRange(group(4, 116, 296, 50, "Similar Illness or Injury"), e, "SIMSYMFROM", "SIMSYMTO");
    dateRange(group(308, 116, 296, 50, "Unable to Work"), e, "TOTDISFROM", "TOTDISTO");
    // Kept as it always was, never shown: the claim's hospital dates.
    HospitalizationGroupBox = group(308, 116, 296, 50, "Hospitilization");
    dateRange(HospitalizationGroupBox, e, "HOSPFROM", "HOSPTO");
    HospitalizationGroupBox->SetVisible(false);

    TGroupBox* vision = group(4, 170, 296, 80, "Vision");
    // Headings and both rows use Left 100 and Step 64, so each title sits over its OD, OS or OU
    // column.
    headings(vision, 14, 100, 64, {"OD 20/", "OS 20/", "OU 20/"});
    rxRow(vision, 30, "Unaided", e, {"VU_R", "VU_L", "VU_B"}, 100, 64);
    rxRow(vision, 54, "Previous Rx", e, {"VP_R", "VP_L", "VP_B"}, 100, 64);

    TGroupBox* internal = group(308, 170, 296, 132, "Internal Exam");
    headings(internal, 14, 100, 94, {"OD", "OS"});
    eyePair(internal, 30, "Cup/Disc", e, "IE_CD_R", "IE_CD_L", 90);
    eyePair(internal, 54, "A/V", e, "IE_AV_R", "IE_AV_L", 90);
    eyePair(internal, 78, "ALR", e, "IE_ALR_R", "IE_ALR_L", 90);
    eyePair(internal, 102, "Background", e, "IE_BACKG_R", "IE_BACKG_L", 90);

    TGroupBox* nearExam = group(4, 254, 296, 72, "Near Subjective Exam");
    acuityRow(nearExam, 18, "OD", e, "NSE_R", "NSE_VA_R");
    acuityRow(nearExam, 44, "OS", e, "NSE_L", "NSE_VA_L");
    TGroupBox* distantExam = group(4, 330, 296, 72, "Distant Subjective Exam");
    acuityRow(distantExam, 18, "OD", e, "DSE_R", "DSE_VA_R");
    acuityRow(distantExam, 44, "OS", e, "DSE_L", "DSE_VA_L");

    TGroupBox* tests = group(308, 306, 296, 62, "");
    TDBEdit* slitLamp = captionedEdit(tests, 8, "Biomicroscope", 150, e, "SLIT_LAMP", 0, 130);
    hint(slitLamp, "Slit Lamp Exam");
    captionedEdit(tests, 34, "Intraocular Pressure", 150, e, "IOP", 0, 130);

    TGroupBox* distance = group(308, 372, 296, 72, "Pupillary Distance");
    headings(distance, 14, 70, 60, {"Total", "OD", "OS"});
    caption(distance, 10, 29, "Distant");
    caption(distance, 10, 51, "Near");
    int x = 70;
    // There are three columns 60 pixels apart from x 70: total, OD and OS. Each has a distant edit
    // on row 29 and a near edit on row 51, limited to DistanceLength characters.
    for (auto [far, near] : {std::pair{"DPD_TOT", "NPD_TOT"}, {"DPD_R", "NPD_R"}, {"DPD_L", "NPD_L"}}) {
        edit(distance, x, 29, 48, e, far, DistanceLength);
        edit(distance, x, 51, 48, e, near, DistanceLength);
        x += 60;
    }

    TGroupBox* diagnosis = group(4, 448, 600, 126, "Diagnosis or Nature of Illness or Injury");
    // The four rows are 26 apart, at tops 20, 46, 72 and 98, bound to DIAG1 to DIAG4.
    for (int i = 0; i < 4; ++i) {
        const int top = 20 + i * 26;
        const std::string column = "DIAG" + std::to_string(i + 1);
        DiagnosisDBLookupCombos[i] = placeLookupCombo(diagnosis, 36, top, 96, m->DiagCodeTable, "ID",
                                                 i == 0 ? FirstDiagnosisColumns : DiagnosisColumns, e, column);
        // The drop-down list style allows only codes from the lookup list, with no free typing.
        DiagnosisDBLookupCombos[i]->SetStyle(csDropDownList);
        caption(diagnosis, 12, top, std::to_string(i + 1) + ".", DiagnosisDBLookupCombos[i]);
        DiagnosisLabels[i] = place<TLabel>(diagnosis, 140, top + 3, 440, 15);
        // The row index is captured by value, so each combo updates its own description label.
        DiagnosisDBLookupCombos[i]->OnChange = [this, i](TObject*) { DiagnosisChange(i); };
    }

    TGroupBox* spectacles = group(4, 578, 600, 80, "Spectacles Rx");
    headings(spectacles, 14, 50, 70, {"Sphere", "Cylinder", "Axis", "Prism", "BC", "Add"});
    rxRow(spectacles, 30, "OD", e, {"SR_SPHERE", "SR_CYL", "SR_AXIS", "SR_PRISM", "SR_BC", "SR_ADD"}, 50, 70);
    rxRow(spectacles, 54, "OS", e, {"SL_SPHERE", "SL_CYL", "SL_AXIS", "SL_PRISM", "SL_BC", "SL_ADD"}, 50, 70);

    TGroupBox* contacts = group(4, 662, 600, 106, "Contact Lens Rx");
    headings(contacts, 14, 50, 70, {"Sphere", "Cylinder", "Axis", "BC", "Dia", "Add"});
    rxRow(contacts, 30, "OD", e, {"CR_SPHERE", "CR_CYL", "CR_AXIS", "CR_BC", "CR_DIA", "CR_ADD"}, 50, 70);
    rxRow(contacts, 54, "OS", e, {"CL_SPHERE", "CL_CYL", "CL_AXIS", "CL_BC", "CL_DIA", "CL_ADD"}, 50, 70);
    captionedEdit(contacts, 80, "Type", 220, e, "CL_TYPE", 0, 50);

    TGroupBox* condition = group(4, 772, 296, 104, "Condition related to:");
    checkBox(condition, 12, 20, 160, "Employment", e, "COND_EMPL");
    CondAutoAccidentDBCheckBox = checkBox(condition, 12, 44, 130, "Auto Accident", e, "COND_AUTO");
    checkBox(condition, 12, 68, 160, "Other Accident", e, "COND_ACCID");
    CondStateDBEdit = upperEdit(condition, 190, 42, 32, e, "COND_STATE");
    CondStateLabel = caption(condition, 150, 42, "State", CondStateDBEdit);
    // The mouse and key handlers both go to ChangeCondStateActive, but they pass different states
    // because the box toggles at a different moment for each.
    CondAutoAccidentDBCheckBox->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                                   int Y) {
        CondAutoAccidentDBCheckBoxMouseUp(Sender, Button, Shift, X, Y);
    };
    bindEvent(CondAutoAccidentDBCheckBox->OnKeyPress, this, &TPatientInfoDlg::CondAutoAccidentDBCheckBoxKeyPress);

    TGroupBox* other = group(308, 772, 296, 104, "");
    captionedEdit(other, 12, "Fields", 150, e, "FIELDS", 0, 110);
    captionedEdit(other, 40, "Cover Test", 90, e, "CT", 0, 110);
    TDBEdit* npc = captionedEdit(other, 68, "NPC", 90, e, "NPC", 0, 110);
    hint(npc, "Near Point of Convergence");

    TGroupBox* cornea = group(4, 880, 296, 76, "Corneal Curve");
    eyeRow(cornea, 18, "OD", e, "CC_R");
    eyeRow(cornea, 44, "OS", e, "CC_L");
    TGroupBox* retinoscopy = group(308, 880, 296, 76, "Retinoscopy");
    eyeRow(retinoscopy, 18, "OD", e, "SR_R");
    eyeRow(retinoscopy, 44, "OS", e, "SR_L");

    TGroupBox* external = group(4, 960, 600, 50, "External Exam");
    edit(external, 10, 20, 300, e, "EXT_EXAM");

    // barTop 378 puts the button bar just under the 370-high scroll box.
    const int barTop = 378;
    NewIncidentBitBtn = place<TBitBtn>(page, 6, barTop, 130, 27, "Create &New Exam");
    hint(NewIncidentBitBtn, "Press this button to create a new exam form.");
    // The exam selector writes the patient's INCIDENT field and lists exams from IncidentTable by
    // ID.
    IncidentDBLookupCombo = placeLookupCombo(page, 236, barTop + 3, 70, m->IncidentTable, "ID",
                                        {"ID\t4\tID", "FIRSTEXAM\t10\tFIRSTEXAM", "COMPLAINT\t30\tCOMPLAINT"},
                                        m->PatientSource, "INCIDENT");
    IncidentDBLookupCombo->SetStyle(csDropDownList);
    hint(IncidentDBLookupCombo, "Press button to select previous exam.");
    caption(page, 152, barTop + 3, "Exam Number", IncidentDBLookupCombo);
    BitBtn1 = place<TBitBtn>(page, 320, barTop, 75, 27, "Notes");
    NewClaimBitBtn = place<TBitBtn>(page, 410, barTop, 90, 27, "New &Claim");
    HistoryBitBtn = place<TBitBtn>(page, 510, barTop, 90, 27, "&History");
    // New Claim and History are built and wired like the other buttons, but they stay hidden and
    // disabled.
    for (TBitBtn* hidden : {NewClaimBitBtn, HistoryBitBtn}) {
        hidden->SetVisible(false);
        hidden->SetEnabled(false);
    }

    bindEvent(NewIncidentBitBtn->OnClick, this, &TPatientInfoDlg::NewIncidentBitBtnClick);
    bindEvent(IncidentDBLookupCombo->OnChange, this, &TPatientInfoDlg::IncidentDBLookupComboChange);
    bindEvent(IncidentDBLookupCombo->OnDropDown, this, &TPatientInfoDlg::IncidentDBLookupComboDropDown);
    bindEvent(BitBtn1->OnClick, this, &TPatientInfoDlg::BitBtn1Click);
    bindEvent(NewClaimBitBtn->OnClick, this, &TPatientInfoDlg::NewClaimBitBtnClick);
    bindEvent(HistoryBitBtn->OnClick, this, &TPatientInfoDlg::HistoryBitBtnClick);
}

// ---------------------------------------------------------------- handlers

void TPatientInfoDlg::NewIncidentBitBtnClick(TObject*) {
    TDataModule1* m = DataModule1;
    TTable* patient = m->PatientTable;
    TTable* exams = m->IncidentTable;
    // The account is the patient's ID, and 0 means no account number has been assigned yet.
    const double account = patient->FieldByName("ID")->AsFloat();
    if (account == 0) {
        ShowMessage(NoAccountForExam);
        return;
    }
    // The exam ID read after GoBottom is taken as the last number in use. An empty table counts as
    // 0, so the first exam gets 1.
    m->IncidentXbase->GoBottom();
    const int last = exams->IsEmpty() ? 0 : exams->FieldByName("ID")->AsInteger();
    // For example, a last number equal to LastExamNumber refuses the new exam before anything is
    // appended.
    if (last >= LastExamNumber) {
        ShowMessage(NoExamNumberLeft);
        return;
    }
    // The new exam is posted first with its number and account. The patient's INCIDENT then points
    // at it, which makes the selector show the new exam.
    exams->Append();
    exams->FieldByName("ID")->SetAsInteger(last + 1);
    exams->FieldByName("ACCOUNT")->SetAsFloat(account);
    exams->Post();
    patient->Edit();
    patient->FieldByName("INCIDENT")->SetAsInteger(last + 1);
    patient->Post();
    exams->Refresh();
}

void TPatientInfoDlg::IncidentDBLookupComboChange(TObject*) {
    // Another window's command moved the patient for a while, or this window
    // is putting its patient back: the exam stays, with what is typed there
    // (a refresh would post it).
    if (busy_ || runningForAnotherWindow(this))
        return;
    // A refresh is attempted only on an open table.
    if (DataModule1->IncidentTable->Active())
        DataModule1->IncidentTable->Refresh();
}

void TPatientInfoDlg::IncidentDBLookupComboDropDown(TObject*) {
    TTable* exams = DataModule1->IncidentTable;
    // Pending typed changes to the current exam are posted before the list opens, so they are
    // saved before another exam can be chosen.
    if ((exams->State() == dsEdit || exams->State() == dsInsert) && exams->Modified())
        exams->Post();
}

void TPatientInfoDlg::DiagnosisChange(int Index) {
    TLabel* description = DiagnosisLabels[Index];
    // An empty code blanks the label. Otherwise the description comes from DiagCodeTable's current
    // record.
    if (DiagnosisDBLookupCombos[Index]->Text().empty())
        description->SetCaption("");
    else
        description->SetCaption(DataModule1->DiagCodeTable->FieldByName("Desc")->AsString());
}

void TPatientInfoDlg::ChangeCondStateActive(TCheckBoxState State) {
    // The State edit and its caption are enabled only when the box's state equals State. The edit
    // is greyed with clBtnFace when disabled.
    const bool active = CondAutoAccidentDBCheckBox->State() == State;
    CondStateLabel->SetEnabled(active);
    CondStateDBEdit->SetEnabled(active);
    CondStateDBEdit->SetColor(active ? clWindow : clBtnFace);
}

// Because the box has already toggled, being checked now is what enables State.
void TPatientInfoDlg::CondAutoAccidentDBCheckBoxMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    // The box has toggled already.
    ChangeCondStateActive(cbChecked);
}

// Because the box is about to toggle, being unchecked now means it will be checked.
void TPatientInfoDlg::CondAutoAccidentDBCheckBoxKeyPress(TObject*, char&) {
    // The box is about to toggle.
    ChangeCondStateActive(cbUnchecked);
}

void TPatientInfoDlg::BitBtn1Click(TObject*) {
    // The unique_ptr frees the notes dialog once ShowModal returns.
    std::unique_ptr<TExamNotesDlg> notes(CreateForm<TExamNotesDlg>(this));
    notes->ShowModal();
}

// This is reachable only through NewClaimBitBtn, which buildExamPage hides and disables.
void TPatientInfoDlg::NewClaimBitBtnClick(TObject*) { showExamDialog(); }
