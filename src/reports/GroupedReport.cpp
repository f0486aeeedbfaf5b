/*
 * Prints a grouped listing through the report shell's events, over any base form it is
 * instantiated with. The run zeroes both totals at the body's start, resets the group state before
 * the first group, then for each record prints a heading when groupKey() changes, prints the
 * record by printRecord() and adds its amount to the group and grand totals. After each row the
 * table is advanced and, on a group's last row, its subtotal ends that line; endGroup() closes the
 * group and printGrandTotal() ends the body. GroupSubtotal, GroupGrandTotal, LastGroupKey and
 * grouped_ are the state these handlers share.
 */
#include "reports/GroupedReport.h"

#include "reporting/RSBase.h"
#include "reports/DateRange.h"
#include "reports/DateRangeForm.h"

namespace {

constexpr const char* TotalPicture = "###,###,##0.00";

}  // namespace

// Ends the current line, puts a caption stop and an amount stop with a line on its top, then
// prints Title and the formatted total on the next line, so the total stands under a rule.
void printRuledTotal(TBaseReport& Report, const TReportColumn& Caption, const TReportColumn& Amount, Currency Total) {
    Report.NextLine();
    Report.ClearTabs();
    Report.SetTab(Caption.Pos, Caption.Justify, Caption.Width, 0, 0, 0);
    Report.SetTab(Amount.Pos, Amount.Justify, Amount.Width, 0, BOXLINETOP, 0);
    Report.NextLine();
    Report.PrintTab(Caption.Title);
    Report.PrintTab(DateRange::money(TotalPicture, Total));
}

template <class Base>
void TGroupedReport<Base>::ReportShell1ReportBefore(TBaseReport* Report, TDetailShell*) {
    this->startTableRun(*Report);
}

template <class Base>
void TGroupedReport<Base>::ReportShell1BodyBefore(TBaseReport*, TDetailShell*) {
    GroupSubtotal = GroupGrandTotal = Currency(0);
}

template <class Base>
void TGroupedReport<Base>::ReportShell1GroupBeforeFirst(TBaseReport*, TDetailShell*) {
    // grouped_ false means no group has been headed yet; GroupHeader and GroupAfter both test it.
    LastGroupKey = blankLabel_;
    grouped_ = false;
}

template <class Base>
void TGroupedReport<Base>::ReportShell1GroupHeader(TBaseReport* Report, TDetailShell*) {
    // An empty list prints no line made from an empty record.
    if (this->Table1->Eof()) return;
    const std::string key = groupKey();
    // The first group is always headed, also when its key is blank.
    if (grouped_ && key == LastGroupKey) {
        Report->PrintTab("");
        return;
    }
    grouped_ = true;
    GroupSubtotal = Currency(0);
    LastGroupKey = key;
    Report->NextLine();
    printGroupHeading(*Report, key.empty() ? blankLabel_ : key, !key.empty());
}

template <class Base>
void TGroupedReport<Base>::ReportShell1RowPrint(TBaseReport* Report, TDetailShell*, bool&) {
    if (this->Table1->Eof()) return;
    Report->PrintTab("");  // the row starts again at the first stop, under the key
    const Currency amount = printRecord(*Report);
    GroupSubtotal += amount;
    GroupGrandTotal += amount;
}

template <class Base>
void TGroupedReport<Base>::ReportShell1RowAfter(TBaseReport* Report, TDetailShell*, bool& Valid) {
    TTable& table = *this->Table1;
    if (table.Eof()) {
        Valid = false;
        return;
    }
    // The key is read before Next(), which moves to the following record. With keys A, A, B the
    // first A row is followed by a new line, the second A row by its subtotal on the same line.
    const std::string key = groupKey();
    table.Next();
    if (!table.Eof() && groupKey() == key)
        Report->NextLine();
    else
        Report->PrintTab(DateRange::money(TotalPicture, GroupSubtotal));
    // False at the end of the table stops the rows.
    Valid = !table.Eof();
}

template <class Base>
void TGroupedReport<Base>::ReportShell1GroupAfter(TBaseReport* Report, TDetailShell*, bool& Valid) {
    const bool last = this->Table1->Eof();
    Valid = !last;
    // Nothing was headed, as with an empty table, so there is no group to close.
    if (!grouped_) return;
    if (last || groupKey() != LastGroupKey) endGroup(*Report, last);
}

template <class Base>
void TGroupedReport<Base>::ReportShell1BodyFooter(TBaseReport* Report, TDetailShell*) {
    printGrandTotal(*Report, GroupGrandTotal);
}

// The stock reports are plain forms, the sales groups date-range forms.
template class TGroupedReport<TForm>;
template class TGroupedReport<TDateRangeForm>;
