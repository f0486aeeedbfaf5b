/*
 * Handles one incoming call. The constructor lays out the window and gives it a cursor of its own
 * on the company's patient file. FormShow looks up the shown number, and Edit passes the found
 * patient to the shared patient tables. The number is read from PhoneNumberLabel's caption, so
 * that caption must be set before the window is shown. Edit's work runs after the click through
 * showCaller, which moves the shared patients only when they are not already on the caller.
 */
#include "app/IncomingCall.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "app/FormOpener.h"
#include "app/TypingRefusal.h"
#include "data/DbTables.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/HourGlass.h"
#include "ui/StdCtrls.h"
#include "ui/UserCommand.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbase/Xbtable.h"

namespace {

const char* const CompanyDatabase = "DODurodor";
const char* const PatientFile = "PATIENT.DBF";
const char* const PatientFormClass = "TPatientInfoDlg";

}  // namespace

TIncomingCallForm::TIncomingCallForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Incoming Call");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetClientWidth(264);
    SetClientHeight(116);

    PhoneNumberLabel = place<TLabel>(this, 16, 12, 150, 20);
    PhoneNumberLabel->Font()->SetSize(12);
    PhoneNumberLabel->Font()->SetStyle({fsBold});
    LineLabel = place<TLabel>(this, 200, 14, 48, 16);
    LineLabel->SetAlignment(taRightJustify);
    NameLabel = place<TLabel>(this, 16, 44, 232, 16);

    BitBtn1 = place<TBitBtn>(this, 40, 78, 80, 27, "Edit");
    bindEvent(BitBtn1->OnClick, this, &TIncomingCallForm::BitBtn1Click);
    BitBtn2 = place<TBitBtn>(this, 144, 78, 80, 27);
    BitBtn2->SetKind(bkCancel);
    BitBtn2->OnClick = [this](TObject*) { Close(); };

    XbTable1 = new TXbTable(this);
    XbTable1->SetDatabaseName(CompanyDatabase);
    XbTable1->SetTableName(PatientFile);
    XbTable1->SetTableType(ttSXNSX);

    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
    bindFormHandlers(this);
}

bool TIncomingCallForm::seekPhone(const char* Tag, const std::string& Number) {
    XbTable1->SetIndexName(Tag);
    if (!XbTable1->Seek(Number))
        return false;
    NameLabel->SetCaption(XbTable1->FieldByName("NAME")->AsString());
    // The ID is read as a float and rounded, so a stored 1234.0 gives 1234.
    foundPatientID_ = std::llround(XbTable1->FieldByName("ID")->AsFloat());
    return true;
}

void TIncomingCallForm::FormShow(TObject*) {
    // Reset first, so a number that no patient has leaves Edit doing nothing, even when the window
    // is shown again.
    foundPatientID_ = 0;
    XbTable1->Open();
    const std::string number = PhoneNumberLabel->Caption();
    // The second phone is sought only when no first phone matched.
    if (!seekPhone("Phone1", number))
        seekPhone("Phone2", number);
}

void TIncomingCallForm::BitBtn1Click(TObject*) {
    if (foundPatientID_ == 0 || !DataModule1)
        return;
    // Once this click has given the shared tables back: the caller is then
    // what the patient window opens on or changes to, as that window's own
    // command, and no window's keeper takes it back.
    afterUserCommandsWhileAlive([this] { showCaller(); });
}

namespace {

// The shown patient window, if any.
TForm* openPatientWindow() {
    TForm* form = openInstance(PatientFormClass);
    return form && form->Visible() ? form : nullptr;
}

}  // namespace

void TIncomingCallForm::showCaller() {
    TDataModule1& module = *DataModule1;
    TTable* patients = module.PatientTable;
    // With the shared patients closed there is nothing to move to or show.
    if (!patients->Active())
        return;
    TForm* patientWindow = openPatientWindow();
    // Sought in the patients' order of the moment, which the list shows.
    auto seekCaller = [&] {
        TIndexOrder order(patients, "ID");
        return module.Xbase1->Seek(std::to_string(foundPatientID_)) && !patients->Eof();
    };
    // When the shown patient window already stands on the caller, nothing is moved and no typing
    // can be lost, so the refusal check is skipped.
    const bool onCaller = patientWindow && !patients->IsEmpty() &&
                          std::llround(patients->FieldByName("ID")->AsFloat()) == foundPatientID_;
    if (!onCaller) {
        // Moving the patients would store or drop what is typed there.
        if (refusedForOthersTyping({module.PatientTable, module.IncidentTable}, "The caller's record was not opened."))
            return;
        if (patientWindow) {
            // The command lives only across the seek; it has ended before the window is shown.
            TUserCommand command(patientWindow);
            if (!seekCaller())
                return;
        } else if (!seekCaller()) {
            // A caller the seek does not find, or that lands past the end, opens nothing.
            return;
        }
    }
    if (patientWindow) {
        patientWindow->Show();
        patientWindow->BringToFront();
        return;
    }
    THourGlass hourGlass;
    OpenForm(this, {.ClassName = PatientFormClass, .Caption = BitBtn1->Caption(), .Style = osShow});
}
