/*
 * Base form for the sales-by-day reports: it opens the sales and receipt-line tables, scopes the
 * sales table to the chosen dates and groups the run by date. GroupHeader calls the subclass's
 * startDate when the date changes, and GroupAfter calls endDate when the next record has another
 * date or the table ends. countReceipt adds each receipt to run totals that BodyBefore sets to
 * zero.
 */
#include "reports/SalesByDayForm.h"

#include "reporting/RSBase.h"
#include "ui/FormKit.h"

TSalesByDayForm::TSalesByDayForm(TComponent* AOwner, const std::string& Caption)
    : TReceiptTablesForm(AOwner, "Sales.dbf", Caption) {
    bindEvent(BitBtn1->OnClick, this, &TSalesByDayForm::BitBtn1Click);
    bindReportHandlers(this);
}

void TSalesByDayForm::FormCreate(TObject*) {
    Table1->Open();
    Table2->Open();
    Table3->Open();
    DateRangeComboBoxChange(this);
}

void TSalesByDayForm::FormClose(TObject*, TCloseAction& Action) {
    Table1->Close();
    Table2->Close();
    Action = caFree;
}

void TSalesByDayForm::BitBtn1Click(TObject*) { runScopedOnRange(Xbase1, Table1, ReportSystem1); }

void TSalesByDayForm::ReportShell1ReportBefore(TBaseReport* Report, TDetailShell*) {
    startTableRun(*Report);
}

void TSalesByDayForm::ReportShell1BodyBefore(TBaseReport*, TDetailShell*) {
    SalesTotal = AdjustmentTotal = DiscountTotal = Currency(0);
}

// 0 stands for "no date printed yet", which lets GroupAfter recognise an empty range.
void TSalesByDayForm::ReportShell1GroupBeforeFirst(TBaseReport*, TDetailShell*) { LastDate = 0; }

void TSalesByDayForm::ReportShell1GroupHeader(TBaseReport* Report, TDetailShell*) {
    if (Table1->Eof()) return;  // an empty range prints no row
    const TDateTime date = Table1->FieldByName("DATE")->AsDateTime();
    // Later receipts of the same date print an empty date cell.
    if (date == LastDate) {
        Report->PrintTab("");
        return;
    }
    LastDate = date;
    startDate(*Report);
    Report->NextLine();
    Report->PrintTab(FormatDateTime("ddd m/d/yy", date));
}

void TSalesByDayForm::ReportShell1GroupAfter(TBaseReport* Report, TDetailShell*, bool& Valid) {
    Valid = !Table1->Eof();
    if (LastDate == 0) return;  // nothing printed: an empty range
    // The next record still has this date, so the group is not over.
    if (!Table1->Eof() && Table1->FieldByName("DATE")->AsDateTime() == LastDate) return;
    endDate(*Report);
}

TLineFigures TSalesByDayForm::countReceipt(const std::string& Receipt, Currency Subtotal) {
    SalesTotal += Subtotal;
    // Returns the receipt's own adjustments and discounts so that a subclass can keep per-date
    // figures as well.
    const TLineFigures lines = scanReceiptLines({Table2, Xbase2, Table3, Xbase3}, Receipt);
    AdjustmentTotal += lines.Adjustments;
    DiscountTotal += lines.Discounts;
    return lines;
}
