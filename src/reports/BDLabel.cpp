/*
 * Prints address labels for the patients whose birthday falls on the day picked in the calendar,
 * with a heading label first. Print, or a double click on a day, runs the report system. Its print
 * event hands the report to the label shell, whose handlers scope the BIRTHDAY index to that month
 * and day and then step through the matching patients one label at a time. The table is opened for
 * printing and closed after it, when the run returns and when the form closes.
 */
#include "reports/BDLabel.h"

#include "base/SysUtils.h"
#include "controls/KingTool.h"
#include "controls/TheKing.h"
#include "data/DbTables.h"
#include "reporting/RSBase.h"
#include "reporting/RSLabel.h"
#include "reporting/RSSystem.h"
#include "reporting/RunFinally.h"
#include "reports/MailingLabels.h"
#include "reports/ReportTables.h"
#include "reports/ShellReport.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Xbase.h"

TBirthDayLabelsForm::TBirthDayLabelsForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Birthday Labels");
    SetBorderStyle(bsSingle);
    SetPosition(poScreenCenter);
    SetShowHint(true);
    SetClientWidth(330);
    SetClientHeight(284);

    Label1 = place<TLabel>(this, 8, 8, 200, 13, "Select Month and Day");
    MonthBar1 = place<TMonthBar>(this, 8, 28, 314, 40);
    KingCalendar1 = place<TKingCalendar>(this, 8, 72, 314, 160);
    KingCalendar1->SetHint("DoubleClick on Day to print labels");
    KingCalendar1->SetStartingDay(0);
    TStringList names;
    for (const char* name : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}) names.Add(name);
    KingCalendar1->SetDowNames(names);
    KingCalendar1->SetCalendarDate(Date());
    KingCalendar1->layOut();
    MonthBar1->SetCalendarSource(KingCalendar1);
    OKBitBtn1 = place<TBitBtn>(this, 127, 246, 75, 25, "&Print");

    makeCompanyTable(this, Table1, DataSource1, Xbase1, "Patient.dbf", "BIRTHDAY");
    ReportSystem1 = makeMailingReportSystem(this);
    LabelShell1 = makeAddressLabels(this, ReportSystem1, "LabelShell1");

    bindEvent(OKBitBtn1->OnClick, this, &TBirthDayLabelsForm::OKBitBtn1Click);
    bindEvent(KingCalendar1->OnDblClick, this, &TBirthDayLabelsForm::KingCalendar1DblClick);
    bindRunnerHandlers(ReportSystem1, this);
    QM_BIND_SHELL_HANDLERS(QM_LABEL_SHELL_EVENTS, LabelShell1);
    bindFormHandlers(this);
}

void TBirthDayLabelsForm::OKBitBtn1Click(TObject*) { run(); }

void TBirthDayLabelsForm::KingCalendar1DblClick(TObject*) { run(); }

void TBirthDayLabelsForm::run() {
    // Both buttons share this; the table is closed once the run returns, through withFinally's
    // second action.
    withFinally([this] { ReportSystem1->Execute(); }, [this] { Table1->Close(); });
}

void TBirthDayLabelsForm::ReportSystem1BeforePrint(TObject*) { Table1->Open(); }

void TBirthDayLabelsForm::ReportSystem1AfterPrint(TObject*) { Table1->Close(); }

void TBirthDayLabelsForm::ReportSystem1Print(TObject* Sender) {
    LabelShell1->Execute(dynamic_cast<TBaseReport*>(Sender));
}

void TBirthDayLabelsForm::FormClose(TObject*, TCloseAction& Action) {
    Table1->Close();
    Action = caFree;
}

bool TBirthDayLabelsForm::isTitleLabel(const TLabelShell* Shell) { return Shell->LabelRow == 1 && Shell->LabelCol == 1; }

void TBirthDayLabelsForm::LabelShell1ReportBefore(TBaseReport* Report, TLabelShell*) {
    // Opens the table unless BeforePrint already did, since the scope and First below need it
    // open.
    if (!Table1->Active()) Table1->Open();
    // The key holds only month and day, two digits each, so patients born in any year match; the
    // same value at both ends scopes to that one day.
    const std::string key = FormatDateTime("mm/dd", KingCalendar1->CalendarDate());
    Xbase1->SetScope(key, key);
    Table1->First();
    Report->SetFont("Arial", 10);
}

void TBirthDayLabelsForm::LabelShell1LabelPrint(TBaseReport* Report, TLabelShell* Shell, bool&) {
    // Row 1, column 1 is the heading label; every other label takes the next patient, and a label
    // reached at the end of the table prints blank.
    if (isTitleLabel(Shell)) {
        Report->Print("Birthday(s)  on  " + FormatDateTime("mmmm d", KingCalendar1->CalendarDate()));
        Report->NewLine();
    } else if (!Table1->Eof()) {
        printAddressBlock(*Report, patientAddress(*Table1));
    }
}

void TBirthDayLabelsForm::LabelShell1LabelAfter(TBaseReport*, TLabelShell* Shell, bool& Valid) {
    // The title takes no patient; without a match it is the only label.
    if (!isTitleLabel(Shell)) Table1->Next();
    Valid = !Table1->Eof();
}

// Empty ends lift the scope once the labels are done.
void TBirthDayLabelsForm::LabelShell1ReportAfter(TBaseReport*, TLabelShell*) { Xbase1->SetScope("", ""); }
