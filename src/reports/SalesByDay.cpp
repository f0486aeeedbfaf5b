/*
 * Prints each receipt in a date range under its date, with its amount, a subtotal per date and a
 * closing block of totals. TSalesByDayForm runs the table and the grouping by date, calling
 * startDate when a date begins and endDate when it ends. This report prints the rows and, through
 * countReceipt, adds every receipt into the form's sales, adjustment and discount totals.
 */
#include "reports/SalesByDay.h"

#include "reporting/RSBase.h"
#include "reports/DateRange.h"
#include "reports/ReceiptLineScan.h"
#include "reports/ReportColumns.h"
#include "ui/FormKit.h"

namespace {

constexpr const char* LinePicture = "###,###,##0.00;;0";
constexpr const char* TotalPicture = "###,###,##0.00";

constexpr TReportColumn Columns[] = {{0.5, pjLeft, 1.4, "Date"},
                                     {2.0, pjLeft, 0.9, "Receipt"},
                                     {3.0, pjLeft, 2.4, "Patient"},
                                     {5.5, pjRight, 0.9, "Amount"},
                                     {6.5, pjRight, 1.0, "Total"}};

}  // namespace

TSalesByDayReport::TSalesByDayReport(TComponent* AOwner) : TSalesByDayForm(AOwner, "Sales by Day/Receipt") {
    bindReportHandlers(this);
}

void TSalesByDayReport::ReportShell1PageHeader(TBaseReport* Report, TDetailShell*) {
    DateRange::printPageHeader(*Report, "Sales by Date", FromKingDateDialog->Text(), ThruKingDateDialog->Text(),
                               PageNumber);
    printColumnHeadings(*Report, Columns);
}

// Each date's subtotal starts at zero.
void TSalesByDayReport::startDate(TBaseReport&) { DaySubtotal = Currency(0); }

void TSalesByDayReport::ReportShell1RowPrint(TBaseReport* Report, TDetailShell*, bool&) {
    if (Table1->Eof()) return;
    const std::string receipt = receiptText(Table1->FieldByName("RECEIPT")->AsFloat());
    const Currency subtotal = Table1->FieldByName("SUBTOTAL")->AsCurrency();
    Report->PrintTab("");
    Report->PrintTab(receipt);
    Report->PrintTab(Table1->FieldByName("NAME")->AsString());
    // Line amounts use LinePicture; subtotals and totals use TotalPicture.
    Report->PrintTab(DateRange::money(LinePicture, subtotal));
    DaySubtotal += subtotal;
    // Also scans the receipt's lines for the run's adjustment and discount totals; the figures it
    // returns are not needed here.
    countReceipt(receipt, subtotal);
    Report->NextLine();
}

void TSalesByDayReport::endDate(TBaseReport& Report) {
    // Puts "Subtotal" in the third cell and the figure in the fifth, the Total column, then leaves
    // a blank line.
    for (const char* cell : {"", "", "     Subtotal", ""})
        Report.PrintTab(cell);
    Report.PrintTab(DateRange::money(TotalPicture, DaySubtotal));
    Report.NextLine();
    Report.NextLine();
}

void TSalesByDayReport::ReportShell1BodyFooter(TBaseReport* Report, TDetailShell*) {
    // For example, sales of 1000 with 50 in adjustments and 30 in discounts give 920 on the "Gross
    // Sales" line, while "Total" and "Net Sales" both show 1000.
    const Currency gross = SalesTotal - AdjustmentTotal - DiscountTotal;
    auto stops = [Report](std::uint8_t BoxLines) {
        Report->ClearTabs();
        Report->SetTab(4.5, pjLeft, 1.9, 0, 0, 0);
        Report->SetTab(6.5, pjRight, 1.0, 0, BoxLines, 0);
    };
    auto line = [Report](const std::string& Caption, Currency Value) {
        Report->PrintTab(Caption);
        Report->PrintTab(DateRange::money(TotalPicture, Value));
    };
    // The rule over the total; the date's subtotal is already printed.
    stops(BOXLINETOP);
    Report->NextLine();
    Report->PrintTab("");
    Report->PrintTab("");
    Report->NextLine();
    Report->NextLine();
    stops(BOXLINETOP);
    Report->NextLine();
    line("Total", SalesTotal);
    breakPageBelowEnd(*Report);
    stops(0);
    // Five blank lines separate the total from the breakdown.
    for (int i = 0; i < 5; ++i)
        Report->NextLine();
    line("Gross Sales", gross);
    Report->NextLine();
    line("Adjustments", AdjustmentTotal);
    Report->NextLine();
    line("Discounts & Returns", DiscountTotal);
    // A rule goes above "Net Sales".
    stops(BOXLINETOP);
    Report->NextLine();
    line("Net Sales", SalesTotal);
}
