// The end-of-day dialog on the shop fixture: the figures of the day it
// opens on, another day taken from the date box (and a half-typed or
// impossible date), the drawers' discrepancies with the tender rules as one
// table, drawer boxes that are no numbers, the trial-balance check, the
// dialog's picture and its page printed to the PDF printer.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <sstream>

#include "ReportRun.h"
#include "reporting/RSDevice.h"
#include "data/Db.h"
#include "reports/EndOfDayRpt.h"
#include "reports/TransactionByDate.h"
#include "support/PageImages.h"
#include "ui/DialogResponder.h"
#include "ui/OffscreenRender.h"
#include "ui/PrinterDrivers.h"

namespace {

// Drives TEndOfDayReportDlg over the shop fixture's data. EndOfDayTest opens the dialog, reads its
// five-by-four grid of boxes as text, and types drawer counts through one shared exit handler. The
// rows are opening drawer, payments received, deposits, closing drawer and discrepancy. On every
// expected grid, the discrepancy equals opening plus payments minus deposits minus closing, per
// tender and in total. Subclasses override addRows to append Pymt, Deposit or Acct records,
// TDialogScript answers and records message boxes, and the printing test closes the dialog itself
// and clears form.
class EndOfDayTest : public ShopTest {
protected:
    // Closing first and pumping messages lets the dialog's close handling run before ShopTest
    // tears down the data it reads.
    void TearDown() override {
        if (form) form->Close();
        Application->ProcessMessages();
        ShopTest::TearDown();
    }
    TEndOfDayReportDlg* open() {
        // Show followed by ProcessMessages lets the dialog run its show-time handling, so figures
        // and focus are in place before any check.
        form = CreateForm<TEndOfDayReportDlg>(nullptr);
        form->Show();
        Application->ProcessMessages();
        return form;
    }
    // The grid as text, row by row: cash, check, charge, total.
    std::vector<std::vector<std::string>> grid() const {
        // Boxes are compared as text, so the two-decimal formatting is checked along with the
        // amounts.
        std::vector<std::vector<std::string>> rows;
        const TEndOfDayReportDlg& f = *form;
        for (auto boxes : {std::array{f.OpenDrawerCashEdit, f.OpenDrawerCheckEdit, f.OpenDrawerChargeEdit,
                                      f.OpenDrawerTotalEdit},
                           std::array{f.PaymentsReceivedCashEdit, f.PaymentsReceivedCheckEdit,
                                      f.PaymentsReceivedChargeEdit, f.PaymentsReceivedTotalEdit},
                           std::array{f.DepositsCashEdit, f.DepositsCheckEdit, f.DepositsChargeEdit,
                                      f.DepositsTotalEdit},
                           std::array{f.CloseDrawerCashEdit, f.CloseDrawerCheckEdit, f.CloseDrawerChargeEdit,
                                      f.CloseDrawerTotalEdit},
                           std::array{f.DiscrepancyCashEdit, f.DiscrepancyCheckEdit, f.DiscrepancyChargeEdit,
                                      f.DiscrepancyTotalEdit}}) {
            std::vector<std::string> row;
            for (TMemo* box : boxes)
                row.push_back(box->Text());
            rows.push_back(row);
        }
        return rows;
    }
    // A drawer count typed and the box left.
    void type(TMemo* Box, const std::string& Text) {
        Box->SetText(Text);
        // Every drawer box is left through OpenDrawerCashEditExit with itself as sender, so that
        // one handler must tell the six boxes apart by sender.
        form->OpenDrawerCashEditExit(Box);
    }
    // Null until open(); TearDown closes it only when it is set.
    TEndOfDayReportDlg* form = nullptr;
};

using Grid = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(EndOfDayTest, OpensOnTodaysFiguresAndBalancesWithEqualDrawerCounts) {
    open();
    EXPECT_EQ(form->EndOfDayDateDialog->Text(), DateToStr(EncodeDate(2024, 3, 15)));
    EXPECT_EQ(form->KingPopup1->PopupDate(), EncodeDate(2024, 3, 15));
    // The dialog opens on 3/15/2024 in the short date format, with focus in the date box.
    EXPECT_EQ(form->ActiveControl(), form->EndOfDayDateDialog);
    EXPECT_EQ(form->TrialBalanceLabel->Caption(), "Trial Balance: OK");
    EXPECT_EQ(form->TodaysSalesEdit->Text(), "55.00") << "the subtotal, before tax";
    EXPECT_TRUE(form->TodaysSalesEdit->ReadOnly());
    // Payments of 100 cash, 74 check and 20 charge sum to 194. Deposits equal them, so with zero
    // drawer counts every discrepancy is 0.
    EXPECT_EQ(grid(), (Grid{{"0.00", "0.00", "0.00", "0.00"},
                            {"100.00", "74.00", "20.00", "194.00"},
                            {"100.00", "74.00", "20.00", "194.00"},
                            {"0.00", "0.00", "0.00", "0.00"},
                            {"0.00", "0.00", "0.00", "0.00"}}));
    // Counts are rewritten with two decimals, and " 50.00 " with blanks is accepted. Equal opening
    // and closing counts keep the discrepancy at 0, since payments and deposits cancel as well.
    type(form->OpenDrawerCashEdit, "50");
    type(form->CloseDrawerCashEdit, " 50.00 ");
    type(form->OpenDrawerCheckEdit, "12.5");
    type(form->CloseDrawerCheckEdit, "12.50");
    EXPECT_EQ(grid()[0], (std::vector<std::string>{"50.00", "12.50", "0.00", "62.50"}));
    EXPECT_EQ(grid()[3], (std::vector<std::string>{"50.00", "12.50", "0.00", "62.50"}));
    EXPECT_EQ(grid()[4], (std::vector<std::string>{"0.00", "0.00", "0.00", "0.00"}));
    // Only the six drawer counts can be typed in, and only they take the Tab key.
    for (TMemo* box : {form->PaymentsReceivedCashEdit, form->DepositsTotalEdit, form->DiscrepancyCashEdit,
                       form->OpenDrawerTotalEdit, form->TodaysSalesEdit}) {
        EXPECT_TRUE(box->ReadOnly());
        EXPECT_FALSE(box->TabStop());
    }
    EXPECT_FALSE(form->CloseDrawerChargeEdit->ReadOnly());
    EXPECT_TRUE(form->CloseDrawerChargeEdit->TabStop());
    EXPECT_FALSE(form->BitBtn2->Visible());
}

TEST_F(EndOfDayTest, AnotherDayResetsTheDrawersAndOnlyAWholeDateIsTaken) {
    open();
    type(form->OpenDrawerCashEdit, "80");
    // Half typed: nothing changes yet.
    form->EndOfDayDateDialog->SetText("3/14/20");
    EXPECT_EQ(form->TodaysSalesEdit->Text(), "55.00");
    EXPECT_EQ(form->OpenDrawerCashEdit->Text(), "80.00");
    // Enter takes the typed date and writes it in the short date format.
    form->EndOfDayDateDialog->SetText("3/14/2024");
    char enter = VK_RETURN;
    // Enter on a whole date switches the day. 3/14 has 220.00 of sales and no payments or
    // deposits, and the 80 typed before is reset to zero.
    form->EndOfDayDateDialogKeyPress(form->EndOfDayDateDialog, enter);
    EXPECT_EQ(form->EndOfDayDateDialog->Text(), DateToStr(EncodeDate(2024, 3, 14)));
    EXPECT_EQ(form->KingPopup1->PopupDate(), EncodeDate(2024, 3, 14));
    EXPECT_EQ(form->TodaysSalesEdit->Text(), "220.00");
    EXPECT_EQ(grid(), (Grid(5, {"0.00", "0.00", "0.00", "0.00"})));
    // The calendar's pick is a whole date: taken at once.
    type(form->CloseDrawerCashEdit, "3");
    form->EndOfDayDateDialog->SetText(DateToStr(EncodeDate(2024, 3, 16)));
    EXPECT_EQ(form->TodaysSalesEdit->Text(), "0.00");
    EXPECT_EQ(form->CloseDrawerCashEdit->Text(), "0.00");
    // The same day again keeps the counts.
    type(form->CloseDrawerCashEdit, "3");
    form->EndOfDayDateDialogExit(form->EndOfDayDateDialog);
    EXPECT_EQ(form->CloseDrawerCashEdit->Text(), "3.00");
    // No such day: the conversion error, and the figures stay.
    form->EndOfDayDateDialog->SetText("2/30/2024");
    // enter is set to VK_RETURN again, since the earlier call received it by reference.
    // "2/30/2024" is no real day, so EConvertError leaves ShownDate and the counts on 3/16.
    EXPECT_THROW(form->EndOfDayDateDialogKeyPress(form->EndOfDayDateDialog, enter = VK_RETURN), EConvertError);
    EXPECT_EQ(form->ShownDate(), EncodeDate(2024, 3, 16));
    EXPECT_EQ(form->CloseDrawerCashEdit->Text(), "3.00");
}

namespace {

// A day of its own, 3/20/2024: payments under every kind of tender and a
// deposit with coins.
class TenderTest : public EndOfDayTest {
protected:
    struct TPayment {
        const char* PaidWith;
        const char* Amount;
        const char* CreditApplied;
    };
    // Received is AMOUNT less TOTALPAID. CASH 130.00 with 30.00 applied counts 100.00, so cash is
    // 150 + 100 = 250. The check is 40, and Charge 25.00 with the -5.00 refund nets to 20, so
    // payments total 310.
    static constexpr TPayment Payments[] = {
        {"Cash", "150.00", "0"},    // any letter case
        {"CASH", "130.00", "30.00"},  // 100.00 received, 30.00 of credit applied
        {"CREDIT", "33.00", "0"},   // no tender of the drawer: counted nowhere
        {"check", "40.00", "0"},    {"Charge", "25.00", "0"}, {"CHARGE", "-5.00", "0"},  // a refund
    };
    // Each row gets its own ID counting up from 10 and the date 20240320, so these payments add
    // nothing to the 3/15 figures the other tests check.
    void addRows(const std::string& Dir) override {
        std::vector<CompanyFixture::Row> rows;
        int id = 10;
        for (const TPayment& p : Payments)
            rows.push_back({{"ID", std::to_string(id++)}, {"DATE", "20240320"}, {"PATID", "1"}, {"NAME", "Adams"},
                            {"PAIDWITH", p.PaidWith}, {"AMOUNT", p.Amount}, {"TOTALPAID", p.CreditApplied}});
        CompanyFixture::AppendRows(Dir, "Pymt.dbf", rows);
        // Deposit cash is CURRENCY plus COINS, 180 + 20 = 200, which the deposits row of the
        // expected grid shows.
        CompanyFixture::AppendRows(Dir, "Deposit.dbf",
                                   {{{"ID", "10"}, {"TYPE", "1"}, {"DATE", "20240320"}, {"CURRENCY", "180.00"},
                                     {"COINS", "20.00"}, {"CHECKS", "40.00"}, {"CHARGES", "20.00"},
                                     {"TOTAL", "260.00"}}});
    }
};

}  // namespace

TEST_F(TenderTest, PaymentsByTenderDepositsWithCoinsAndTheDrawersDiscrepancy) {
    open();
    form->EndOfDayDateDialog->SetText(DateToStr(EncodeDate(2024, 3, 20)));
    type(form->OpenDrawerCashEdit, "100");
    type(form->CloseDrawerCashEdit, "149");
    // Cash discrepancy is 100 + 250 - 200 - 149 = 1.00. Check and charge cancel (40 - 40, 20 -
    // 20), and the total is 100 + 310 - 260 - 149 = 1.00.
    EXPECT_EQ(grid(), (Grid{{"100.00", "0.00", "0.00", "100.00"},
                            {"250.00", "40.00", "20.00", "310.00"},
                            {"200.00", "40.00", "20.00", "260.00"},
                            {"149.00", "0.00", "0.00", "149.00"},
                            {"1.00", "0.00", "0.00", "1.00"}}));
}

TEST_F(EndOfDayTest, ADrawerCountThatIsNoAmountKeepsItsTextAndTheTotals) {
    open();
    type(form->OpenDrawerCashEdit, "10");
    const Grid before = grid();
    // The rejected texts are letters, two dots, a comma as decimal mark, European grouping, an
    // exponent, three decimals, and 99999999.99, which is above the 9,999,999.99 limit.
    for (const char* text : {"abc", "1.2.3", "12,34", "1.234,56", "1e3", "12.345", "99999999.99"}) {
        form->OpenDrawerCashEdit->SetText(text);
        // Each rejection throws ETypedNumberError naming the box and its row. The text stays as
        // typed, and the total and discrepancy keep their last good values.
        try {
            form->OpenDrawerCashEditExit(form->OpenDrawerCashEdit);
            ADD_FAILURE() << text << " was taken";
        } catch (const ETypedNumberError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cash (Opening Cash Drawer Amounts) takes an amount like 1234.56, at most 9,999,999.99.");
        }
        EXPECT_EQ(form->OpenDrawerCashEdit->Text(), text);
        EXPECT_EQ(form->OpenDrawerTotalEdit->Text(), before[0][3]) << text;
        EXPECT_EQ(form->DiscrepancyCashEdit->Text(), before[4][0]) << text;
    }
    // A minus sign is taken and flows into the total and the discrepancy. A comma as thousands
    // separator is taken too and dropped when the count is rewritten.
    type(form->OpenDrawerCashEdit, "-5");
    EXPECT_EQ(grid()[0], (std::vector<std::string>{"-5.00", "0.00", "0.00", "-5.00"}));
    EXPECT_EQ(grid()[4][0], "-5.00");
    type(form->CloseDrawerCheckEdit, "1,000.5");
    EXPECT_EQ(grid()[3], (std::vector<std::string>{"0.00", "1000.50", "0.00", "1000.50"}));
}

TEST_F(EndOfDayTest, EnteringABoxSelectsItsTextAndLeavingItShowsTheConversionMessage) {
    open();
    // ProcessMessages lets the focus change run the enter handling, which selects the box's text.
    form->OpenDrawerCashEdit->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(form->OpenDrawerCashEdit->SelText(), "0.00") << "entering a box selects its text";
    form->OpenDrawerCashEdit->SetText("abc");
    TDialogScript script;
    // Moving focus away runs the exit handler from the message loop. The conversion error
    // therefore shows as one message box, answered OK, and does not reach the test.
    script.Answer(mrOk);
    form->CloseDrawerCashEdit->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text,
              "Cash (Opening Cash Drawer Amounts) takes an amount like 1234.56, at most 9,999,999.99.");
    EXPECT_EQ(form->OpenDrawerCashEdit->Text(), "abc");
}

namespace {

// One account is off by a cent.
class OffByACentTest : public EndOfDayTest {
protected:
    // A single debit balance of 0.01 in Acct.dbf is enough to unbalance the trial balance.
    void addRows(const std::string& Dir) override {
        CompanyFixture::AppendRows(Dir, "Acct.dbf",
                                   {{{"ID", "9"}, {"NAME", "Off"}, {"DC", "D"}, {"BALANCE", "0.01"}}});
    }
};

}  // namespace

TEST_F(OffByACentTest, TheTrialBalanceProblemIsShownAtEveryDateChange) {
    TDialogScript script;
    // Two answers are queued: one for the problem message at open and one for the date change.
    script.Answer(mrOk).Answer(mrOk);
    open();
    EXPECT_EQ(form->TrialBalanceLabel->Caption(), "Trial Balance: Problem!");
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Trial Balance problem. Run Trial Balance report and check.");
    // A whole date changes the day and repeats the check, so the message shows a second time.
    form->EndOfDayDateDialog->SetText(DateToStr(EncodeDate(2024, 3, 14)));
    EXPECT_EQ(script.Shown().size(), 2u);
}

TEST_F(EndOfDayTest, TheDialogsPictureAndItsPrintedPageShowTheBoxes) {
    open();
    type(form->OpenDrawerCashEdit, "50");
    type(form->CloseDrawerCashEdit, "49");
    type(form->OpenDrawerChargeEdit, "1234567.89");
    renderToPng(form, ReportOutputFile("end_of_day.png"));

    // The PDF device's output file is the path set on DazedeVedodev1, and PrintBtn sends the page
    // there.
    TRSDevice device{{pdfPrinter()}, "PDF"};
    const std::string pdf = ReportOutputFile("end_of_day.pdf");
    form->DazedeVedodev1->SetDevice(&device);
    form->DazedeVedodev1->SetOutputFileName(pdf);
    form->PrintBtn->Click();
    // The dialog goes before the device it prints on.
    form->Close();
    Application->ProcessMessages();
    // Clearing form keeps TearDown from closing the dialog a second time.
    form = nullptr;
    ASSERT_EQ(PdfPageCount(pdf), 1);
    RenderPdfPage(pdf, 1, 100).save(QString::fromStdString(ReportOutputFile("end_of_day_pdf.png")));

    // Each printed row is its label and its four boxes, in order.
    std::map<std::string, std::string> printed;
    // Each text line is split into words: a word ending in a digit goes to the figures, any other
    // to the label. Traced: "For March 15, 2024" gives the label "For March 15, ", since "15,"
    // ends in a comma, and the figures "2024 ". A later line with the same label would overwrite
    // the earlier one.
    std::istringstream lines(PdfText(pdf));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, label, figures;
        while (words >> word)
            (std::isdigit(static_cast<unsigned char>(word.back())) ? figures : label) += word + " ";
        printed[label] = figures;
    }
    EXPECT_EQ(printed["For March 15, "], "2024 ");
    EXPECT_EQ(printed["Today's Sales "], "55.00 ");
    EXPECT_EQ(printed["Cash Check Charge Total "], "");
    // Opening charge 1234567.89 plus cash 50.00 gives 1234617.89. Discrepancy charge is 1234567.89
    // + 20 - 20 - 0, and cash is 50 + 100 - 100 - 49 = 1.00.
    EXPECT_EQ(printed["Opening Cash Drawer Amounts "], "50.00 0.00 1234567.89 1234617.89 ");
    EXPECT_EQ(printed["Payments Received "], "100.00 74.00 20.00 194.00 ");
    EXPECT_EQ(printed["Deposits "], "100.00 74.00 20.00 194.00 ");
    EXPECT_EQ(printed["Closing Cash Drawer Amounts "], "49.00 0.00 0.00 49.00 ");
    EXPECT_EQ(printed["Discrepancy "], "1.00 0.00 1234567.89 1234568.89 ");
}

namespace {

class EndOfDayAgainstLedgerTest : public ReportFormTest {};

}  // namespace

TEST_F(EndOfDayAgainstLedgerTest, DepositsAreTheDaysCheckingDebitsAndCashInIsCashDeposited) {
    const ReportPages transactions = run<TTransactionByDateReport>("03/15/2024", "03/15/2024");
    // Cells cuts the transactions report into columns by position and width in inches. Column 4
    // holds the account, and column 5 holds the amount summed for Checking.
    const Rows ledger = Cells(transactions, {{0.5, 0.8, true}, {1.5, 0.6, true}, {2.2, 0.9}, {3.2, 0.7},
                                             {4.0, 1.4}, {5.5, 0.9, true}, {6.5, 0.9, true}},
                              1.6, 11);
    ASSERT_FALSE(ledger.empty());
    Currency checkingDebits;
    // The last row is left out of the sum.
    for (std::size_t i = 0; i + 1 < ledger.size(); ++i)
        if (ledger[i][4] == "Checking") checkingDebits += StrToCurr(ledger[i][5]);

    // The dialog is created without Show. Its deposit total must still equal the day's Checking
    // debits, 194.00, and cash received must match cash deposited.
    auto* dialog = CreateForm<TEndOfDayReportDlg>(nullptr);
    EXPECT_EQ(StrToCurr(dialog->DepositsTotalEdit->Text()), checkingDebits);
    EXPECT_EQ(dialog->DepositsTotalEdit->Text(), "194.00");
    EXPECT_EQ(dialog->PaymentsReceivedCashEdit->Text(), dialog->DepositsCashEdit->Text());
    dialog->Close();
    Application->ProcessMessages();
}
