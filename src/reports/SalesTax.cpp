/*
 * Prints a one-page summary of sales tax over a date range. BeforePrint walks the receipts in
 * Table1, reads each one's detail lines from Table2 and sorts the amounts into per-rate slots, an
 * other-rates bucket or non-taxable sales. Print then lays out each rate's sales with the computed
 * tax, the totals and the tax charged on the receipts. The totals are members that BeforePrint
 * fills and Print reads, so each run depends on that order.
 */
#include "reports/SalesTax.h"

#include <cmath>

#include "app/AppUtils.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "reporting/RSBase.h"
#include "reports/DateRange.h"
#include "reports/ReceiptLineScan.h"
#include "reports/ReportTables.h"
#include "reports/ShellReport.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"

namespace {

constexpr const char* AmountPicture = "###,###,##0.00;;0";

// The tax on Amount at a rate in millionths, to the nearest ten-thousandth
// of a unit, halves away from zero.
Currency taxAt(std::int64_t MicroRate, Currency Amount) {
    // The raw product can pass 64 bits, hence __int128. Adding half with the product's sign before
    // the truncating division rounds halves away from zero. Example: 10.00 (raw 100000) at 6.5%
    // (65000) gives 6500000000; plus 500000, divided by 1000000, that is 6500, which is 0.65.
    const __int128 product = static_cast<__int128>(Amount.Raw()) * MicroRate;
    const __int128 half = product < 0 ? -500000 : 500000;
    return Currency::FromRaw(static_cast<std::int64_t>((product + half) / 1000000));
}

}  // namespace

TSalesTaxReport::TSalesTaxReport(TComponent* AOwner) : TDateRangeForm(AOwner, "Sales Tax Report") {
    makeCompanyTable(this, Table1, DataSource1, Xbase1, "SALES.DBF", "DATE");
    // Table2 is indexed by receipt, so each receipt's lines lie together for the walk in
    // BeforePrint.
    makeCompanyTable(this, Table2, DataSource2, Xbase2, "SALESDTL.DBF", "RECEIPT");
    ReportSystem1 = new TReportSystem(this);
    ReportSystem1->SetName("ReportSystem1");
    DateRange::presetReportSystem(*ReportSystem1);
    ReportSystem1->SystemFiler()->SetStatusFormat("Compiling Report... Please Wait");
    TStringList compiling;
    compiling.Add("Compiling");
    ReportSystem1->SystemPrinter()->SetStatusText(&compiling);

    bindEvent(BitBtn1->OnClick, this, &TSalesTaxReport::BitBtn1Click);
    bindRunnerHandlers(ReportSystem1, this);
    bindFormHandlers(this);
}

void TSalesTaxReport::FormCreate(TObject*) {
    Table1->Open();
    Table2->Open();
    DateRangeComboBoxChange(this);
    // This month, while the combo still says "Today".
    const TDateTime today = Date();
    // Comes after DateRangeComboBoxChange, so the month replaces the range that handler just set.
    showRange(AppUtils::FirstDayOfMonth(today), AppUtils::LastDayOfMonth(today));
}

void TSalesTaxReport::FormClose(TObject*, TCloseAction& Action) {
    Table1->Close();
    Table2->Close();
    Action = caFree;
}

void TSalesTaxReport::BitBtn1Click(TObject*) { runScopedOnRange(Xbase1, Table1, ReportSystem1); }

// Every taxed amount counts in TaxableSales. It joins the slot that already holds its rate, or
// else the first unused slot. Once every slot is taken, a new rate goes to the other-rates bucket,
// whose tax is rounded line by line here instead of once on a slot's total.
void TSalesTaxReport::addTaxedLine(std::int64_t MicroRate, Currency Amount) {
    TaxableSales += Amount;
    for (TRateSlot& slot : RateSlots)
        if (slot.Used && slot.MicroRate == MicroRate) {
            slot.Amount += Amount;
            return;
        }
    for (TRateSlot& slot : RateSlots)
        if (!slot.Used) {
            slot = {true, MicroRate, Amount};
            return;
        }
    otherRatesUsed_ = true;
    OtherRatesAmount += Amount;
    OtherRateTax += taxAt(MicroRate, Amount);
}

void TSalesTaxReport::ReportSystem1BeforePrint(TObject* Sender) {
    auto* report = dynamic_cast<TBaseReport*>(Sender);
    // Cleared each run, so a second print from the same form starts from zero.
    RateSlots = {};
    otherRatesUsed_ = false;
    OtherRatesAmount = OtherRateTax = TaxableSales = NonTaxableSales = TaxCharged = TotalSales = Currency(0);
    for (Table1->First(); !Table1->Eof(); Table1->Next()) {
        if (report) report->FormatStatusText();
        const std::string receipt = receiptText(Table1->FieldByName("RECEIPT")->AsFloat());
        // The key is padded to 10 characters to match the index. A receipt with no detail line
        // found is skipped entirely, its SALESTAX included.
        if (!Xbase2->Seek(AppUtils::PadLeft(receipt, 10)) || !Xbase2->Found()) continue;
        TaxCharged += Table1->FieldByName("SALESTAX")->AsCurrency();
        // The field holds six decimals; compared as whole millionths, equal
        // rates always meet in one slot.
        const auto microRate = static_cast<std::int64_t>(std::llround(Table1->FieldByName("TAXRATE")->AsFloat() * 1e6));
        // Stops at the end of Table2 or at another receipt's first line. The receipt's single rate
        // applies to all its taxed lines.
        for (; !Table2->Eof() && receiptText(Table2->FieldByName("RECEIPT")->AsFloat()) == receipt; Table2->Next()) {
            const Currency amount = Table2->FieldByName("AMOUNT")->AsCurrency();
            if (Table2->FieldByName("TAXED")->AsBoolean())
                addTaxedLine(microRate, amount);
            else
                NonTaxableSales += amount;
        }
    }
}

void TSalesTaxReport::ReportSystem1NewPage(TObject* Sender) {
    if (auto* report = dynamic_cast<TBaseReport*>(Sender)) report->SetFont("Arial", 10);
}

// BoxLines applies only to the two amount columns, so BOXLINETOP rules just those above the totals
// row.
void TSalesTaxReport::setColumns(TBaseReport& Report, std::uint8_t BoxLines) const {
    Report.ClearTabs();
    Report.SetTab(1.7, pjLeft, 2.4, 0, 0, 0);
    Report.SetTab(3.7, pjRight, 1.5, 0, BoxLines, 0);
    Report.SetTab(5.3, pjRight, 1.5, 0, BoxLines, 0);
}

void TSalesTaxReport::ReportSystem1PrintHeader(TObject* Sender) {
    auto* report = dynamic_cast<TBaseReport*>(Sender);
    if (!report) return;
    DateRange::printPageHeader(*report, "Sales Tax Report", FromKingDateDialog->Text(), ThruKingDateDialog->Text(),
                               0);
    setColumns(*report, 0);
    report->SetBold(true);
    report->GotoXY(0, 2.0);
    report->PrintTab("");
    report->PrintTab("Sales");
    report->PrintTab("Tax");
    report->SetBold(false);
    report->GotoXY(0, 2.35);
}

void TSalesTaxReport::ReportSystem1Print(TObject* Sender) {
    auto* report = dynamic_cast<TBaseReport*>(Sender);
    if (!report) return;
    auto money = [](Currency Value) { return DateRange::money(AmountPicture, Value); };
    auto line = [&](const std::string& Caption, Currency Sales, Currency Tax) {
        report->PrintTab(Caption);
        report->PrintTab(money(Sales));
        report->PrintTab(money(Tax));
        report->NextLine();
    };
    report->SetOriginX(0);
    report->SetOriginY(0);
    int count = 0;
    Currency taxTotal;
    report->NextLine();
    for (const TRateSlot& slot : RateSlots) {
        if (!slot.Used) continue;
        ++count;
        // Example: MicroRate 72500 is captioned as 72500 / 10000 = 7.25%.
        const Currency tax = taxAt(slot.MicroRate, slot.Amount);
        taxTotal += tax;
        line(FormatFloat("Sales Taxed at ##0.####%", static_cast<double>(slot.MicroRate) / 10000.0), slot.Amount,
             tax);
    }
    if (otherRatesUsed_) {
        ++count;
        taxTotal += OtherRateTax;
        line("Sales at Other Tax Rates", OtherRatesAmount, OtherRateTax);
    }
    report->NextLine();
    setColumns(*report, BOXLINETOP);
    // TaxableSales includes the other-rates amounts. The caption says Total only when more than
    // one rate line was printed.
    report->PrintTab(count > 1 ? "Total Taxable Sales" : "Taxable Sales");
    report->PrintTab(money(TaxableSales));
    report->PrintTab(money(taxTotal));
    setColumns(*report, 0);
    report->NextLine();
    report->NextLine();
    report->PrintTab("Non-Taxable Sales");
    report->PrintTab(money(NonTaxableSales));
    report->NextLine();
    report->NextLine();
    TotalSales = TaxableSales + NonTaxableSales;
    report->PrintTab("Total Sales");
    report->PrintTab(money(TotalSales));
    report->NextLine();
    report->GotoXY(0, 5.1);
    report->PrintTab("Sales Tax Charged on Receipts");
    // The empty tab skips the sales column, so the charged tax lines up under the computed tax.
    report->PrintTab("");
    report->PrintTab(money(TaxCharged));
    report->NextLine();
}
