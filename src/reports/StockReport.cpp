/*
 * Lists stock items from ITEM.DBF on the order the caller names, grouped by vendor, under the
 * given title and the eight column headings below. groupKey, printGroupHeading, printRecord and
 * endGroup are the grouping steps, printRecord returns each item's cost, and printGrandTotal puts
 * the total under the Cost and Total columns.
 */
#include "reports/StockReport.h"

#include "base/SysUtils.h"
#include "reporting/RSBase.h"
#include "reports/DateRange.h"
#include "reports/ReportColumns.h"
#include "ui/FormKit.h"

namespace {

// The empty negative section uses the positive format, and the third section prints a zero count
// as 0.
constexpr const char* CountPicture = "###,###,##0;;0";
constexpr const char* CostPicture = "###,###,##0.00;;0";

constexpr TReportColumn Columns[] = {{0.5, pjLeft, 0.9, "Vendor"},      {1.5, pjLeft, 0.9, "Manufacturer"},
                                     {2.5, pjLeft, 0.9, "ID"},          {3.5, pjLeft, 0.9, "Description"},
                                     {4.5, pjRight, 0.9, "On Hand"},    {5.5, pjRight, 0.6, "ReorderPt"},
                                     {6.2, pjRight, 0.8, "Cost"},       {7.1, pjRight, 0.9, "Total"}};

}  // namespace

TStockReportForm::TStockReportForm(TComponent* AOwner, const std::string& Caption, const char* IndexName,
                                   const std::string& Title)
    : TGroupedReport(AOwner, {"ITEM.DBF", IndexName}, "<no vendor>"), title_(Title) {
    SetCaption(Caption);
    SetPosition(poScreenCenter);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);

    bindReportHandlers(this);
    // The form hides both when the preview is set up and when printing starts, in
    // ReportSystem1Print.
    ReportSystem1->OnPreviewSetup = [this](TObject*) { Hide(); };
}

void TStockReportForm::ReportSystem1Print(TObject* Sender) {
    Hide();
    TShellReport::ReportSystem1Print(Sender);
}

// Upper-casing puts vendor names that differ only in letter case into one group.
std::string TStockReportForm::groupKey() const { return UpperCase(Table1->FieldByName("VENDOR")->AsString()); }

void TStockReportForm::ReportShell1PageHeader(TBaseReport* Report, TDetailShell*) {
    DateRange::printTitle(*Report, title_, PageNumber);
    Report->SetBold(false);
    Report->NextLine();
    Report->SetFont("Arial", 10);
    printColumnHeadings(*Report, Columns);
    Report->SetFont("Arial", 9);
}

void TStockReportForm::printGroupHeading(TBaseReport& Report, const std::string& Shown, bool) {
    // The group heading fills the first stop, Vendor, so each record's fields start at
    // Manufacturer.
    Report.PrintTab(Shown);
}

Currency TStockReportForm::printRecord(TBaseReport& Report) {
    const Currency cost = Table1->FieldByName("COST")->AsCurrency();
    Report.PrintTab(Table1->FieldByName("MANF")->AsString());
    Report.PrintTab(Table1->FieldByName("ID")->AsString());
    Report.PrintTab(Table1->FieldByName("DESC")->AsString());
    Report.PrintTab(FormatFloat(CountPicture, Table1->FieldByName("QTYONHAND")->AsFloat()));
    Report.PrintTab(FormatFloat(CountPicture, Table1->FieldByName("REORDERPT")->AsFloat()));
    Report.PrintTab(DateRange::money(CostPicture, cost));
    // Only the unit cost is returned, not cost times quantity on hand.
    return cost;
}

void TStockReportForm::endGroup(TBaseReport& Report, bool) { Report.NextLine(); }

void TStockReportForm::printGrandTotal(TBaseReport& Report, Currency Total) {
    printRuledTotal(Report, {6.2, pjRight, 0.8, "Total"}, {7.1, pjRight, 0.9}, Total);
}
