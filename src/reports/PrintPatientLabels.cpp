/*
 * Prints an address label for each patient with a name. OK first checks, with the shared tables
 * put back afterwards, that a named patient exists; only then does it run ReportSystem1, whose
 * print event starts the Labels shell. The shell's events then select the patients again, skip
 * nameless ones before and after each label, and print one address block per label from the
 * current patient record. The patient table is therefore moved by these methods in the order OK,
 * ReportBefore, then LabelBefore, LabelPrint and LabelAfter per label.
 */
#include "reports/PrintPatientLabels.h"

#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "reporting/RSBase.h"
#include "reporting/RSLabel.h"
#include "reporting/ReportRunPlace.h"
#include "reporting/RSSystem.h"
#include "reports/MailingLabels.h"
#include "reports/ShellReport.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

TPrintPatientLabelsDlg::TPrintPatientLabelsDlg(TComponent* AOwner) : TForm(AOwner) {
    frameDialog(this, "Patient Labels");
    SetClientWidth(281);
    SetClientHeight(97);

    Label1 = place<TLabel>(this, 24, 20, 240, 13, "Press OK to Print labels for all patients.");
    OKBtn = place<TButton>(this, 54, 56, 75, 25, "OK");
    OKBtn->SetDefault(true);
    CancelBtn = place<TButton>(this, 150, 56, 75, 25, "Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    ReportSystem1 = makeMailingReportSystem(this);
    Labels = makeAddressLabels(this, ReportSystem1, "Labels");

    bindEvent(OKBtn->OnClick, this, &TPrintPatientLabelsDlg::OKBtnClick);
    bindRunnerHandlers(ReportSystem1, this);
    QM_BIND_SHELL_HANDLERS(QM_LABEL_SHELL_EVENTS, Labels);
    bindFormHandlers(this);
}

void TPrintPatientLabelsDlg::OKBtnClick(TObject*) {
    if (!DataModule1) return;
    // Zoom and portrait orientation are set again on every OK, before the run.
    ReportSystem1->SystemPreview()->SetZoomFactor(70);
    ReportSystem1->SystemPrinter()->SetOrientation(TOrientation::poPortrait);
    // Held on the patient table until the click returns, across the check and the run.
    const TControlsQuiet quiet(DataModule1->PatientTable);
    // An empty run would still put out a sheet, blank, and call it printed.
    if (!namedPatientFound()) {
        ShowMessage(NoPatientLabels);
        SetModalResult(mrCancel);
        return;
    }
    ReportSystem1->Execute();
    SetModalResult(mrOk);
}

bool TPrintPatientLabelsDlg::namedPatientFound() {
    // The shared tables are put back before the run takes them.
    const TReportRunPlace tablesPlace;
    // tablesPlace is released when this returns, so the table is back on its order, scope and
    // record before Execute.
    selectPatients();
    return skipToNamedPatient();
}

void TPrintPatientLabelsDlg::selectPatients() {
    TTable& patients = *DataModule1->PatientTable;
    DataModule1->Xbase1->SetScope("", "");
    DataModule1->Xbase1->SetFilter("");
    patients.SetIndexName("recname");
    patients.First();
}

void TPrintPatientLabelsDlg::ReportSystem1Print(TObject* Sender) {
    // Sender is the report the runner prints on; the shell is run on it.
    Labels->Execute(dynamic_cast<TBaseReport*>(Sender));
}

void TPrintPatientLabelsDlg::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TPrintPatientLabelsDlg::LabelsReportBefore(TBaseReport* Report, TLabelShell*) {
    // The selection is made again because namedPatientFound put the table back.
    selectPatients();
    Report->SetFont("Arial", 10);
}

bool TPrintPatientLabelsDlg::skipToNamedPatient() {
    TTable& patients = *DataModule1->PatientTable;
    // Stops on the first patient whose trimmed name is not empty.
    while (!patients.Eof() && !hasNameToPrint(patients))
        patients.Next();
    return !patients.Eof();
}

void TPrintPatientLabelsDlg::LabelsLabelBefore(TBaseReport*, TLabelShell*, bool& Valid) {
    Valid = skipToNamedPatient();
}

void TPrintPatientLabelsDlg::LabelsLabelPrint(TBaseReport* Report, TLabelShell*, bool&) {
    printAddressBlock(*Report, patientAddress(*DataModule1->PatientTable));
}

void TPrintPatientLabelsDlg::LabelsLabelAfter(TBaseReport*, TLabelShell*, bool& Valid) {
    // The printed patient is passed first, so it does not take a second label.
    DataModule1->PatientTable->Next();
    // Nameless patients after the last named one start no further sheet.
    Valid = skipToNamedPatient();
}
