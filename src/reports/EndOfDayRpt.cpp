/*
 * Shows one day's cash reconciliation and prints the same grid. It holds the day's sales, the
 * payments received and deposits made split into cash, check and charge columns, the opening and
 * closing drawer counts the user types, and the discrepancy between them. A date change resets the
 * counts and reloads the figures through UpdateTotals. UpdateTotals reads the account, sales,
 * payment and deposit files one at a time through the single Table1. TotalDrawers then works the
 * grid out from the boxes; leaving any box recomputes it, and Print commits the date and prints
 * the shown box texts.
 */
#include "reports/EndOfDayRpt.h"

#include "base/SysUtils.h"
#include "reporting/RSBase.h"
#include "reporting/RunFinally.h"
#include "reports/AccountSide.h"
#include "reports/DateRange.h"
#include "reports/MoneyTab.h"
#include "reports/ReportTables.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/NumberBox.h"
#include "ui/StdCtrls.h"

namespace {

constexpr int LabelLeft = 16;
constexpr int FirstColumn = 208;
constexpr int ColumnStep = 100;
constexpr int BoxWidth = 92;
constexpr int BoxHeight = 24;
constexpr int FirstRowTop = 112;
constexpr int RowStep = 34;
constexpr const char* ColumnTitles[4] = {"Cash", "Check", "Charge", "Total"};
// A drawer count is held to the deposit's N(10,2) amounts.
constexpr TNumberShape DrawerCount{.Money = true, .Decimals = 2, .Width = 10};

}  // namespace

TEndOfDayReportDlg::TEndOfDayReportDlg(TComponent* AOwner) : TForm(AOwner) {
    frameDialog(this, "End of Day Report");
    Font()->SetName("Arial");
    Font()->SetHeight(-12);
    // With the constants above the client area is 208 + 4 × 100 + 8 = 616 wide and 112 + 5 × 34 +
    // 56 = 338 high.
    SetClientWidth(FirstColumn + 4 * ColumnStep + 8);
    SetClientHeight(FirstRowTop + 5 * RowStep + 56);

    KingPopup1 = new TKingPopup(this);
    KingPopup1->SetName("KingPopup1");
    Label1 = place<TLabel>(this, LabelLeft, 18, 90, 15, "Today's Date");
    EndOfDayDateDialog = place<TKingDateDialog>(this, 112, 14, 113, 22);
    EndOfDayDateDialog->SetKingPopup(KingPopup1);
    // The trial balance status sits above the third column, at 208 + 200 = 408.
    TrialBalanceLabel = place<TLabel>(this, FirstColumn + 2 * ColumnStep, 18, 190, 15, "TrialBalance");
    TrialBalanceLabel->SetHint("If there is a problem run the trial balance report and check.");
    TrialBalanceLabel->SetShowHint(true);

    Label2 = place<TLabel>(this, LabelLeft, 52, 90, 15, "Today's Sales");
    TodaysSalesEdit = makeBox(112, 48, false);
    TodaysSalesEdit->SetColor(clBtnFace);

    for (int column = 0; column < 4; ++column) {
        TLabel* title = place<TLabel>(this, FirstColumn + column * ColumnStep, FirstRowTop - 22, BoxWidth, 15,
                                      ColumnTitles[column]);
        // Auto size is off so each title keeps a width of 88 and right-justifies over its
        // right-justified box.
        title->SetAutoSize(false);
        title->SetWidth(BoxWidth - 4);
        title->SetAlignment(taRightJustify);
    }
    struct TRowBoxes {
        const char* Caption;
        TMemo** Boxes[4];
        bool Editable;
    };
    const TRowBoxes grid[] = {
        {"Opening Cash Drawer Amounts",
         {&OpenDrawerCashEdit, &OpenDrawerCheckEdit, &OpenDrawerChargeEdit, &OpenDrawerTotalEdit}, true},
        {"Payments Received",
         {&PaymentsReceivedCashEdit, &PaymentsReceivedCheckEdit, &PaymentsReceivedChargeEdit,
          &PaymentsReceivedTotalEdit},
         false},
        {"Deposits", {&DepositsCashEdit, &DepositsCheckEdit, &DepositsChargeEdit, &DepositsTotalEdit}, false},
        {"Closing Cash Drawer Amounts",
         {&CloseDrawerCashEdit, &CloseDrawerCheckEdit, &CloseDrawerChargeEdit, &CloseDrawerTotalEdit}, true},
        {"Discrepancy",
         {&DiscrepancyCashEdit, &DiscrepancyCheckEdit, &DiscrepancyChargeEdit, &DiscrepancyTotalEdit}, false},
    };
    for (int row = 0; row < 5; ++row) {
        const int top = FirstRowTop + row * RowStep;
        place<TLabel>(this, LabelLeft, top + 4, FirstColumn - LabelLeft - 8, 15, grid[row].Caption);
        for (int column = 0; column < 4; ++column) {
            // Only the cash, check and charge boxes of the opening and closing rows take input;
            // every total, and the payments, deposits and discrepancy rows, are read-only and out
            // of the tab order.
            const bool editable = grid[row].Editable && column < 3;
            TMemo* box = makeBox(FirstColumn + column * ColumnStep, top, editable);
            // Totals and discrepancies are figures of the dialog's own.
            if (column == 3 || row == 4) box->SetColor(clBtnFace);
            *grid[row].Boxes[column] = box;
        }
    }

    const int buttonsTop = FirstRowTop + 5 * RowStep + 16;
    PrintBtn = place<TBitBtn>(this, FirstColumn + ColumnStep, buttonsTop, 75, 25, "&Print");
    BitBtn1 = place<TBitBtn>(this, FirstColumn + 2 * ColumnStep, buttonsTop, 75, 25);
    BitBtn1->SetKind(bkOK);
    // With no modal result the OK button closes only through its click handler; the cancel button
    // is hidden.
    BitBtn1->SetModalResult(mrNone);
    BitBtn2 = place<TBitBtn>(this, FirstColumn + 3 * ColumnStep, buttonsTop, 75, 25);
    BitBtn2->SetKind(bkCancel);
    BitBtn2->SetModalResult(mrNone);
    BitBtn2->SetVisible(false);

    // The table starts with no file or index; overTable sets both before each read.
    makeCompanyTable(this, Table1, DataSource1, Xbase1, "", "");
    DazedeVedodev1 = new TDazedeVedodev(this);
    DazedeVedodev1->SetName("DazedeVedodev1");
    DazedeVedodev1->SetStatusFormat("Printing page %p");
    DazedeVedodev1->SetUnits(unInch);
    DazedeVedodev1->SetUnitsFactor(1);
    DazedeVedodev1->SetTitle("DazedeVedodev Report");
    DazedeVedodev1->SetOrientation(TOrientation::poPortrait);
    DazedeVedodev1->SetScaleX(100);
    DazedeVedodev1->SetScaleY(100);

    using F = TEndOfDayReportDlg;
    bindEvent(EndOfDayDateDialog->OnChange, this, &F::EndOfDayDateDialogChange);
    bindEvent(EndOfDayDateDialog->OnKeyPress, this, &F::EndOfDayDateDialogKeyPress);
    bindEvent(EndOfDayDateDialog->OnExit, this, &F::EndOfDayDateDialogExit);
    bindEvent(PrintBtn->OnClick, this, &F::PrintBtnClick);
    bindEvent(BitBtn1->OnClick, this, &F::BitBtn1Click);
    bindEvent(BitBtn2->OnClick, this, &F::BitBtn2Click);
    bindEvent(DazedeVedodev1->OnPrint, this, &F::DazedeVedodev1Print);
    SetActiveControl(EndOfDayDateDialog);
    bindFormHandlers(this);
}

TMemo* TEndOfDayReportDlg::makeBox(int Left, int Top, bool Editable) {
    TMemo* box = place<TMemo>(this, Left, Top, BoxWidth, BoxHeight);
    box->SetAlignment(taRightJustify);
    box->SetMaxLength(15);
    box->SetWantReturns(false);
    box->SetWordWrap(false);
    box->SetText("0.00");
    box->SetReadOnly(!Editable);
    box->SetTabStop(Editable);
    // Every box shares these two handlers: entering selects its text, leaving recomputes the
    // drawers.
    bindEvent(box->OnEnter, this, &TEndOfDayReportDlg::OpenDrawerCashEditEnter);
    bindEvent(box->OnExit, this, &TEndOfDayReportDlg::OpenDrawerCashEditExit);
    return box;
}

// The same five rows as the constructor's grid, in the order TotalDrawers and the printout rely
// on: opening, payments, deposits, closing, discrepancy.
std::array<TEndOfDayReportDlg::TGridRow, 5> TEndOfDayReportDlg::gridRows() const {
    return {{{"Opening Cash Drawer Amounts",
              {OpenDrawerCashEdit, OpenDrawerCheckEdit, OpenDrawerChargeEdit, OpenDrawerTotalEdit}},
             {"Payments Received",
              {PaymentsReceivedCashEdit, PaymentsReceivedCheckEdit, PaymentsReceivedChargeEdit,
               PaymentsReceivedTotalEdit}},
             {"Deposits", {DepositsCashEdit, DepositsCheckEdit, DepositsChargeEdit, DepositsTotalEdit}},
             {"Closing Cash Drawer Amounts",
              {CloseDrawerCashEdit, CloseDrawerCheckEdit, CloseDrawerChargeEdit, CloseDrawerTotalEdit}},
             {"Discrepancy",
              {DiscrepancyCashEdit, DiscrepancyCheckEdit, DiscrepancyChargeEdit, DiscrepancyTotalEdit}}}};
}

void TEndOfDayReportDlg::FormCreate(TObject*) {
    const TDateTime today = Date();
    // The popup and the edit both start on today; the edit text uses the short date format that
    // EndOfDayDateDialogChange expects.
    KingPopup1->SetDate(today);
    EndOfDayDateDialog->SetText(DateToStr(today));
}

void TEndOfDayReportDlg::FormClose(TObject*, TCloseAction& Action) {
    Table1->Close();
    Action = caFree;
}

// Only a whole date in the short date format is taken while the text
// changes: the calendar's pick, or a typed date once committed. A text
// half typed changes nothing, and the same day again keeps the counts.
void TEndOfDayReportDlg::EndOfDayDateDialogChange(TObject*) {
    const std::string text = Trim(EndOfDayDateDialog->Text());
    TDateTime day = 0;
    if (!TryStrToDate(text, day) || DateToStr(day) != text) return;
    if (day == shownDate_) return;
    showDay(day);
}

void TEndOfDayReportDlg::EndOfDayDateDialogKeyPress(TObject*, char& Key) {
    if (Key != VK_RETURN) return;
    Key = 0;
    commitDate();
}

void TEndOfDayReportDlg::EndOfDayDateDialogExit(TObject*) { commitDate(); }

void TEndOfDayReportDlg::commitDate() {
    // StrToDate raises on text that is no date, leaving the popup, edit and figures as they were.
    const TDateTime day = StrToDate(Trim(EndOfDayDateDialog->Text()));
    KingPopup1->SetDate(day);
    EndOfDayDateDialog->SetText(DateToStr(day));
    // Setting the text may already have shown the day through the change handler; comparing with
    // shownDate_ keeps it from being loaded twice.
    if (day != shownDate_) showDay(day);
}

void TEndOfDayReportDlg::showDay(TDateTime Day) {
    shownDate_ = Day;
    for (TMemo* box : {OpenDrawerCashEdit, OpenDrawerCheckEdit, OpenDrawerChargeEdit, CloseDrawerCashEdit,
                       CloseDrawerCheckEdit, CloseDrawerChargeEdit})
        box->SetText("0.00");
    // A new day starts with zero drawer counts; the totals load before TotalDrawers because it
    // reads the payment and deposit boxes they fill.
    UpdateTotals();
    TotalDrawers();
}

void TEndOfDayReportDlg::UpdateTotals() {
    // The trial balance is checked on every day change and can show a message box each time.
    CheckTrialBalance();
    TotalSales();
    TotalPayments();
    TotalDeposits();
}

Currency TEndOfDayReportDlg::boxValue(const TMemo* Box) { return StrToCurr(Trim(Box->Text())); }

Currency TEndOfDayReportDlg::drawerCount(const TGridRow& Row, int Column) {
    // The grid's boxes have no label of their own: the column and the row name one.
    const std::string name = std::string(ColumnTitles[Column]) + " (" + Row.Caption + ")";
    // For the opening cash box the name reads "Cash (Opening Cash Drawer Amounts)"; the box is
    // read against the N(10,2) shape and its plain text converted to money.
    return StrToCurr(readNumberBox(Row.Boxes[Column], DrawerCount, name).Plain());
}

void TEndOfDayReportDlg::setBoxValue(TMemo* Box, Currency Value) { Box->SetText(CurrToStrF(Value, ffFixed, 2)); }

void TEndOfDayReportDlg::writeColumns(TMemo* Cash, TMemo* Check, TMemo* Charge, TMemo* Total, Currency CashValue,
                                      Currency CheckValue, Currency ChargeValue) {
    setBoxValue(Cash, CashValue);
    setBoxValue(Check, CheckValue);
    setBoxValue(Charge, ChargeValue);
    // The total is summed from the boxes after they are written with two decimals, so it equals
    // the sum of the figures shown rather than of the unrounded values.
    setBoxValue(Total, boxValue(Cash) + boxValue(Check) + boxValue(Charge));
}

template <class Body>
void TEndOfDayReportDlg::overTable(const char* FileName, const char* IndexName, Body body) {
    // Table1 serves every file in turn, so it is closed before being pointed at another file and
    // index; withFinally closes it again after the body.
    Table1->Close();
    Table1->SetTableName(FileName);
    Table1->SetIndexName(IndexName);
    Table1->Open();
    withFinally(body, [this] { Table1->Close(); });
}

template <class Each>
void TEndOfDayReportDlg::forEachOfDay(const char* FileName, Each each) {
    const std::string key = DateRange::key(shownDate_);
    overTable(FileName, "DATE", [&] {
        // No record on the day leaves the totals at zero.
        if (!Xbase1->Seek(key) || !Xbase1->Found()) return;
        // The DATE index keeps one day's records together, so the walk stops at the first record
        // whose yyyymmdd key differs.
        while (!Table1->Eof() && DateRange::key(Table1->FieldByName("DATE")->AsDateTime()) == key) {
            each();
            Table1->Next();
        }
    });
}

void TEndOfDayReportDlg::CheckTrialBalance() {
    TSideTotals totals;
    overTable("ACCT.DBF", "ACCOUNT", [&] {
        for (Table1->First(); !Table1->Eof(); Table1->Next())
            totals.Add(accountSide(Table1->FieldByName("DC")->AsString(),
                                   Table1->FieldByName("BALANCE")->AsCurrency()));
    });
    if (totals.Balanced()) {
        TrialBalanceLabel->SetCaption("Trial Balance: OK");
    } else {
        TrialBalanceLabel->SetCaption("Trial Balance: Problem!");
        ShowMessage("Trial Balance problem. Run Trial Balance report and check.");
    }
}

void TEndOfDayReportDlg::TotalSales() {
    Currency sales;
    // Only SUBTOTAL is summed; a day with no sales shows 0.00.
    forEachOfDay("SALES.DBF", [&] { sales += Table1->FieldByName("SUBTOTAL")->AsCurrency(); });
    setBoxValue(TodaysSalesEdit, sales);
}

// Each payment counts the money it brought in, its amount less the credit
// it applied (negative for a refund): what the deposits gather.
void TEndOfDayReportDlg::TotalPayments() {
    Currency cash, check, charge;
    forEachOfDay("PYMT.DBF", [&] {
        // For example, an amount of 100.00 that applied 25.00 of credit adds 75.00 to its column.
        const Currency received =
            Table1->FieldByName("AMOUNT")->AsCurrency() - Table1->FieldByName("TOTALPAID")->AsCurrency();
        // The tender is compared trimmed and upper-cased, so " cash" counts as CASH; any other
        // tender is left out of every column.
        const std::string tender = UpperCase(Trim(Table1->FieldByName("PAIDWITH")->AsString()));
        if (tender == "CASH") cash += received;
        else if (tender == "CHECK") check += received;
        else if (tender == "CHARGE") charge += received;
    });
    writeColumns(PaymentsReceivedCashEdit, PaymentsReceivedCheckEdit, PaymentsReceivedChargeEdit,
                 PaymentsReceivedTotalEdit, cash, check, charge);
}

void TEndOfDayReportDlg::TotalDeposits() {
    Currency cash, check, charge;
    forEachOfDay("DEPOSIT.DBF", [&] {
        // Paper currency and coins both go to the cash column.
        cash += Table1->FieldByName("CURRENCY")->AsCurrency() + Table1->FieldByName("COINS")->AsCurrency();
        check += Table1->FieldByName("CHECKS")->AsCurrency();
        charge += Table1->FieldByName("CHARGES")->AsCurrency();
    });
    writeColumns(DepositsCashEdit, DepositsCheckEdit, DepositsChargeEdit, DepositsTotalEdit, cash, check, charge);
}

// Every box is read before any is written, so a count that is no amount
// leaves all figures as they were.
void TEndOfDayReportDlg::TotalDrawers() {
    const auto grid = gridRows();
    Currency value[4][3];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            value[row][column] = row == 0 || row == 3 ? drawerCount(grid[row], column)
                                                      : boxValue(grid[row].Boxes[column]);
    const auto& [opening, payments, deposits, closing] = value;
    for (int column = 0; column < 3; ++column) {
        // Counts are written back with two decimals, so a typed 5 shows as 5.00.
        setBoxValue(grid[0].Boxes[column], opening[column]);
        setBoxValue(grid[3].Boxes[column], closing[column]);
    }
    setBoxValue(OpenDrawerTotalEdit, opening[0] + opening[1] + opening[2]);
    setBoxValue(CloseDrawerTotalEdit, closing[0] + closing[1] + closing[2]);
    Currency discrepancyTotal;
    for (int column = 0; column < 3; ++column) {
        // For example, opening 100.00, payments 50.00, deposits 120.00 and closing 25.00 leave
        // 5.00 in that column's discrepancy.
        const Currency discrepancy = opening[column] + payments[column] - deposits[column] - closing[column];
        setBoxValue(grid[4].Boxes[column], discrepancy);
        discrepancyTotal += discrepancy;
    }
    setBoxValue(DiscrepancyTotalEdit, discrepancyTotal);
}

void TEndOfDayReportDlg::OpenDrawerCashEditEnter(TObject* Sender) {
    if (auto* box = dynamic_cast<TMemo*>(Sender)) box->SelectAll();
}

void TEndOfDayReportDlg::OpenDrawerCashEditExit(TObject*) { TotalDrawers(); }

void TEndOfDayReportDlg::PrintBtnClick(TObject*) {
    // A typed date not yet committed is applied, and the figures reloaded, before printing.
    commitDate();
    DazedeVedodev1->Execute();
}

void TEndOfDayReportDlg::DazedeVedodev1Print(TObject*) {
    TDazedeVedodev& r = *DazedeVedodev1;
    // A page number of 0 leaves the page number off the title block.
    DateRange::printTitle(r, "End of Day Report", 0);
    r.NextLine();
    r.NextLine();
    r.SetFont("Arial", 12);
    r.PrintCenter("For " + FormatDateTime("mmmm d, yyyy", shownDate_), 4.25);
    for (int i = 0; i < 4; ++i) r.NextLine();
    r.PrintCenter("Today's Sales     " + TodaysSalesEdit->Text(), 4.25);
    r.NextLine();

    // Row tabs are a 2.9-wide caption column at 0.5, then four right-justified money columns 1
    // apart; the heading row draws a line under each money column.
    auto setColumns = [&r](std::uint8_t BoxLines) {
        r.ClearTabs();
        r.SetTab(0.5, pjLeft, 2.9, 0, 0, 0);
        for (double pos : {3.5, 4.5, 5.5, 6.5})
            r.SetTab(pos, pjRight, 0.9, 0, BoxLines, 0);
    };
    setColumns(BOXLINEBOTTOM);
    r.GotoXY(0, 2.5);
    // The empty first cell leaves the caption column blank over the headings.
    r.PrintTab("");
    for (const char* title : ColumnTitles)
        r.PrintTab(title);
    setColumns(0);
    r.GotoXY(0, 3.0);
    for (const TGridRow& row : gridRows()) {
        r.PrintTab(row.Caption);
        for (TMemo* box : row.Boxes)
            printMoneyTab(r, Trim(box->Text()));
        // An extra blank line follows the closing row, setting the discrepancy row apart.
        const int newLines = row.Boxes[0] == CloseDrawerCashEdit ? 3 : 2;
        for (int i = 0; i < newLines; ++i) r.NextLine();
    }
}

// Both buttons only close; FormClose then closes the table and frees the form with caFree.
void TEndOfDayReportDlg::BitBtn1Click(TObject*) { Close(); }

void TEndOfDayReportDlg::BitBtn2Click(TObject*) { Close(); }
