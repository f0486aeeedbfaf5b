#include "reports/PaymentsByDay.h"

#include "app/DataModule.h"
#include "app/ProgramReportProject.h"
#include "reporting/ReportRunPlace.h"
#include "reporting/RunFinally.h"
#include "reporting/project/RSDuzu.h"
#include "reports/DateRange.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

// Lists the payments of a chosen date range through the program's report project.
TPaymentsByDayReport::TPaymentsByDayReport(TComponent* AOwner) : TDateRangeForm(AOwner, "Payments By Day") {
    bindEvent(BitBtn1->OnClick, this, &TPaymentsByDayReport::BitBtn1Click);
    bindFormHandlers(this);
}

// Runs the range combo's change handling once, so the form opens in the state a choice in the
// combo gives.
void TPaymentsByDayReport::FormCreate(TObject*) { DateRangeComboBoxChange(this); }

void TPaymentsByDayReport::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TPaymentsByDayReport::BitBtn1Click(TObject*) {
    runOnRange([this](TDateTime From, TDateTime Thru) {
        // The boxes' texts are passed to the report as typed, not the parsed dates.
        const std::string begText = FromKingDateDialog->Text(), endText = ThruKingDateDialog->Text();
        TDuzuProject* project = programReportProject();
        // Without the report project or the data module the button does nothing.
        if (!project || !DataModule1) return;
        TTable& payments = *DataModule1->PaymentTable;
        TXbase& xbase = *DataModule1->PaymentXbase;
        // The run's place is held from before the payments are narrowed.
        const TReportRunPlace tablesPlace;
        payments.SetIndexName("Date");
        // Scope is on the "Date" index set just above, from From's key through Thru's; the filter
        // then drops payments with an empty paidwith.
        xbase.SetScope(DateRange::key(From), DateRange::key(Thru));
        xbase.SetFilter(".not. empty(paidwith)");
        payments.First();
        project->Open();
        // The project is closed even when setting a parameter or running "Pmt_Report" raises.
        withFinally(
            [&] {
                project->SetParam("BegDate", begText);
                project->SetParam("EndDate", endText);
                project->ExecuteReport("Pmt_Report");
            },
            [&] { project->Close(); });
    });
}
