// The account-balance rebuild on the fixture company: the ledger and every
// balance built again from the stored documents, the year boundary, and the
// runs that must change nothing (lines that do not add up, receipts sharing
// a number, a failure after the books were cleared), and a receipt whose
// corrected date takes its rows where the rebuild would post them.
#include <QImage>

#include <set>

#include "DepositFixture.h"

#include "app/RebuildAccountBalances.h"
#include "os/Paths.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"
#include "ui/DialogResponder.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace {

class BalanceRebuildTest : public DepositTest {
protected:
    void TearDown() override {
        // The fixed date set by rebuild() and by the redating test would outlive this test, so it
        // is cleared before the base teardown runs.
        clearFixedNow();
        DepositTest::TearDown();
    }

    // The whole run with today fixed; the messages it showed.
    std::vector<std::string> rebuild(TDateTime Today, std::function<void(const std::string&)> OnStep = nullptr,
                                     int Answers = 1, const std::string& Picture = "") {
        // Today is fixed before the form exists because the year boundary is judged against it:
        // with the first of the next year, the receipt's 100 moves from account 1 to account 7.
        setFixedNow(Today);
        TDialogScript script;
        // One OK is queued for each message the run is expected to show: a completed run shows
        // one, a refused run three.
        for (int i = 0; i < Answers; ++i)
            script.Answer(mrOk);
        {
            // The form lives only inside this block, so it is destroyed before the shown messages
            // are collected.
            TRebuildAccountBalances form(nullptr);
            form.OnStepStarted = std::move(OnStep);
            form.Rebuild();
            // With a picture asked for, the labels must still show the last step, "Update
            // Deposits", and a time under a minute, and the PNG written under the install root
            // must load as an image.
            if (!Picture.empty()) {
                EXPECT_EQ(form.ProcessLabel->Caption(), "Update Deposits");
                EXPECT_EQ(form.ProcessTime->Caption().rfind("0:00:", 0), 0u);
                const std::string file = os::InstallRoot() + "/" + Picture;
                renderToPng(&form, file);
                EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
            }
        }
        std::vector<std::string> shown;
        // The texts come back in the order they were shown, which the refused run's checks rely
        // on.
        for (const TDialogRequest& r : script.Shown())
            shown.push_back(r.Text);
        return shown;
    }

    // The ledger as "Cr1 100 Receipt 1", in record order.
    std::vector<std::string> ledgerLines() {
        std::vector<std::string> out;
        for (const BooksChecker::TLedgerLine& l : BooksChecker::Ledger(company.DataDirectory())) {
            // A row counts as a credit only when its credit is nonzero, so a row with both sides
            // zero prints as "Dr" with a debit of 0.
            const bool credit = l.Credit != Currency();
            out.push_back((credit ? "Cr" : "Dr") + std::to_string(l.Account) + " " +
                          CurrToStr(credit ? l.Credit : l.Debit) + " " + l.Desc + " " + l.PostRef);
        }
        return out;
    }

    // Receipt 100 taxed at 8 % (100/8/108), paid whole and deposited.
    void depositedReceipt() {
        // A fresh receipt document at 8 %, so the 100.00 line gives a subtotal of 100, tax of 8
        // and a total of 108.
        receipt = std::make_unique<TReceiptDocument>(*module, *Cents::TaxRate::fromPercentText("8"));
        newReceipt("7", {{"FRAME1", "1", "100.00", true}});
        ASSERT_TRUE(receipt->SaveReceipt());
        const std::string paid = pay("7", {"108"}, "Check", "", "77");
        // The deposit is dated the ninth of March of the fixture year and takes the payment ticked
        // in it before it is saved.
        ASSERT_TRUE(deposit->NewDeposit(EncodeDate(Year, 3, 9)));
        tick(paid);
        ASSERT_TRUE(deposit->SaveDeposit());
    }
};

TEST_F(BalanceRebuildTest, TheStoredDocumentsGiveBackTheLedgerAndTheBalances) {
    depositedReceipt();
    ASSERT_EQ(broken(), std::vector<std::string>{});
    // The balances the saves posted, against which each rebuild is compared.
    const BooksChecker::TSnapshot before = snapshot();

    const auto shown = rebuild(EncodeDate(Year, 6, 1), nullptr, 1, "balance-rebuild.png");
    // A clean run shows exactly one message, the completion with its elapsed time.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Rebuild Account Balances Completed. Time: 0:00:", 0), 0u) << shown[0];

    EXPECT_EQ(ledgerLines().size(), 7u);
    // Patient 7 paid the whole 108, so the patient's balance is zero, and the accounts not named
    // here hold nothing.
    const std::map<std::string, Currency> expected{{"Acct 1", Currency(100)}, {"Acct 2", Currency(8)},
                                                   {"Acct 3", Currency()},    {"Acct 4", Currency()},
                                                   {"Acct 5", Currency(108)}, {"Acct 7", Currency()},
                                                   {"Acct 8", Currency()},    {"Patient 7", Currency()}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(figure(name), value) << name;
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
    EXPECT_EQ(broken(), std::vector<std::string>{});

    // A second run changes nothing.
    const auto lines = ledgerLines();
    // The second run must give the same rows in the same order and the same balances as the first.
    rebuild(EncodeDate(Year, 6, 1));
    EXPECT_EQ(ledgerLines(), lines);
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(BalanceRebuildTest, ReceiptsOfAnEarlierYearGoToRetainedEarnings) {
    depositedReceipt();
    // Today in the next year puts the March receipt in an earlier year, so its income goes to
    // account 7 while the tax (8) and account 5 (108) keep their figures.
    rebuild(EncodeDate(Year + 1, 1, 1));
    EXPECT_EQ(figure("Acct 1"), Currency());
    EXPECT_EQ(figure("Acct 7"), Currency(100));
    EXPECT_EQ(figure("Acct 2"), Currency(8));
    EXPECT_EQ(figure("Acct 5"), Currency(108));
    EXPECT_EQ(ledgerLines().front(), "Cr7 100 Receipt 1");
}

TEST_F(BalanceRebuildTest, RunsThatMustChangeNothing) {
    depositedReceipt();
    // A second receipt of 40.00 for patient 8, whose detail line is later changed so that it no
    // longer adds up.
    const std::string second = receiptOf("8", "40.00");
    const BooksChecker::TSnapshot before = snapshot();
    const auto lines = ledgerLines();

    // A failure after the books were cleared puts them back.
    const auto failed = rebuild(EncodeDate(Year, 6, 1), [](const std::string& Step) {
        if (Step == "Update Retained Earnings")
            throw std::runtime_error("disk full");
    });
    EXPECT_EQ(failed, std::vector<std::string>{"disk full"});
    EXPECT_EQ(ledgerLines(), lines);
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
    EXPECT_EQ(broken(), std::vector<std::string>{});

    // A receipt line that no longer adds up to its receipt's subtotal.
    TTable* lines2 = module->SalesDetailTable;
    lines2->SetIndexName("Receipt");
    // The detail table is searched by its "Receipt" index for the second receipt's number, so the
    // edit lands on that receipt's line.
    ASSERT_TRUE(module->SalesDetailXbase->Seek(second));
    lines2->Edit();
    lines2->FieldByName("AMOUNT")->SetAsString("39.00");
    lines2->Post();
    // The edit is committed through the engine so the rebuild reads the changed amount from the
    // file.
    module->SalesDetailXbase->Commit();
    const auto refused = rebuild(EncodeDate(Year, 6, 1), nullptr, 3);
    ASSERT_EQ(refused.size(), 3u);
    // The receipt's subtotal (40) and its lines' sum (39), separated by five spaces.
    EXPECT_EQ(refused[0], CurrToStrF(Currency(40), ffCurrency, 2) + "     " + CurrToStrF(Currency(39), ffCurrency, 2));
    EXPECT_EQ(refused[1].rfind("There appears to be a problem with Receipt#  " + second +
                                   "  You should delete this receipt and remake it.",
                               0),
              0u);
    EXPECT_EQ(refused[2],
              "There are discrepancies that must be corrected before the trial balance can be completed.");
    EXPECT_EQ(ledgerLines(), lines);
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(BalanceRebuildTest, ALedgerHeldByAnotherWorkstationStopsTheRunBeforeAnythingIsCleared) {
    depositedReceipt();
    const BooksChecker::TSnapshot before = snapshot();
    const auto lines = ledgerLines();
    // A second shared use of the ledger under another alias stands in for another workstation; a
    // zero result means the open failed.
    const int held = xb_Use(company.File("Ledger.dbf").c_str(), "OTHERLEDGER", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_NE(held, 0);
    const auto shown = rebuild(EncodeDate(Year, 6, 1));
    // The held area is closed before any assert, so a failed ASSERT cannot leave the ledger open;
    // xb_Select returns the area that was current, which is selected again.
    const int previous = xb_Select(held);
    xb_Close();
    xb_Select(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("The indexes were not rebuilt: Ledger.dbf is in use by another user.", 0), 0u)
        << shown[0];
    EXPECT_EQ(ledgerLines(), lines);
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

TEST_F(BalanceRebuildTest, ReceiptsSharingANumberAreNamedAndNothingIsDeleted) {
    depositedReceipt();
    // The row is appended while the module is closed; it repeats receipt number 1, the number the
    // deposited receipt already uses.
    withModuleClosed([&] {
        CompanyFixture::AppendRows(company.DataDirectory(), "Sales.dbf",
                                   {{{"RECEIPT", "1"},
                                     {"DATE", "20260302"},
                                     {"PATID", "7"},
                                     {"SUBTOTAL", "100.00"},
                                     {"SALESTAX", "8.00"},
                                     {"TOTAL", "108.00"},
                                     {"BALANCE", "0.00"}}});
    });
    makeDocuments();
    const BooksChecker::TSnapshot before = snapshot();
    const auto lines = ledgerLines();
    const auto shown = rebuild(EncodeDate(Year, 6, 1));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("used by more than one receipt: 1."), std::string::npos) << shown[0];
    // Both rows numbered 1 are still in Sales.dbf after the run.
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Sales.dbf", "RECEIPT", "1"), 2);
    EXPECT_EQ(ledgerLines(), lines);
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
}

}  // namespace

namespace {

class RedatedReceiptTest : public BalanceRebuildTest {
protected:
    // The stored receipt reopened with another date and, when given, another
    // price on its line, then saved.
    void redate(const std::string& Number, TDateTime On, const std::string& Price = "") {
        ASSERT_TRUE(receipt->OpenReceipt(Number));
        TTable* temp1 = module->Temp1Table;
        // The date is written straight into the receipt's working row.
        temp1->Edit();
        temp1->FieldByName("Date")->SetAsDateTime(On);
        temp1->Post();
        if (!Price.empty()) {
            goLine(1);
            setLine({"FRAME1", "1", Price, true});
        }
        // The edits bypass the window, so the receipt is marked as changed by hand before it is
        // saved.
        module->ReceiptChanged = true;
        ASSERT_TRUE(receipt->SaveReceipt());
    }
    // The dates the receipt's ledger rows carry, each once.
    std::set<std::string> rowDates(const std::string& Number) {
        // A set keeps each date once, so a receipt whose rows all carry one date gives a single
        // entry, and any row left on an old date shows up as a second entry.
        std::set<std::string> dates;
        for (const BooksChecker::TLedgerLine& l : BooksChecker::Ledger(company.DataDirectory()))
            if (l.Desc == "Receipt" && l.PostRef == Number)
                dates.insert(l.Date);
        return dates;
    }
};

}  // namespace

TEST_F(RedatedReceiptTest, ACorrectedDateTakesTheReceiptsRowsAsTheRebuildWouldPostThem) {
    const TDateTime today = EncodeDate(Year, 12, 11);
    setFixedNow(today);
    // Typed with the wrong year and no terms, then corrected again and again.
    newReceipt("7", {{"FRAME1", "1", "100.00", true}});
    TTable* temp1 = module->Temp1Table;
    temp1->Edit();
    // The year 9999 with no terms is the wrong entry that the steps below correct.
    temp1->FieldByName("Date")->SetAsDateTime(EncodeDate(9999, 12, 31));
    temp1->FieldByName("Terms")->SetAsString("0");
    temp1->Post();
    ASSERT_TRUE(receipt->SaveReceipt());
    const std::string number = receipt->ReceiptNumber();

    struct Step {
        const char* what;
        TDateTime on;
        const char* price;
        Currency sales, retained;  // accounts 1 and 7
    };
    // Trace: moved to this year, the 100 sits in account 1; moved into last year at 120.00, it
    // goes to account 7; within last year nothing moves; back to this year, the 120 returns to
    // account 1.
    const Step steps[] = {
        {"to this year", EncodeDate(Year, 12, 12), "", Currency(100), Currency()},
        {"into last year, price raised", EncodeDate(Year - 1, 12, 30), "120.00", Currency(), Currency(120)},
        {"within last year", EncodeDate(Year - 1, 6, 1), "", Currency(), Currency(120)},
        {"back to this year", EncodeDate(Year, 1, 5), "", Currency(120), Currency()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        redate(number, step.on, step.price);
        // Only the new date may remain on the receipt's rows, so none of them are left on the date
        // before.
        EXPECT_EQ(rowDates(number), std::set<std::string>{FormatDateTime("yyyymmdd", step.on)});
        EXPECT_EQ(figure("Acct 1"), step.sales);
        EXPECT_EQ(figure("Acct 7"), step.retained);
        EXPECT_EQ(broken(), std::vector<std::string>{});
        // The rebuild posts the receipt on its date to the same balances.
        const BooksChecker::TSnapshot before = snapshot();
        rebuild(today);
        BooksChecker::TSnapshot after = snapshot();
        after.LedgerRows = before.LedgerRows;  // whole figures where the saves posted differences
        EXPECT_EQ(BooksChecker::Differences(before, after), std::vector<std::string>{});
    }

    // Deleted with another date typed but not saved: the reversal stands
    // beside the rows it undoes.
    ASSERT_TRUE(receipt->OpenReceipt(number));
    // The second of February is typed but never saved, so the stored date stays the fifth of
    // January.
    temp1->Edit();
    temp1->FieldByName("Date")->SetAsDateTime(EncodeDate(Year, 2, 2));
    temp1->Post();
    ASSERT_TRUE(receipt->DeleteReceipt(today));
    // The reversal carries the last saved date, not the typed one, so all the receipt's rows share
    // a single date.
    EXPECT_EQ(rowDates(number), std::set<std::string>{FormatDateTime("yyyymmdd", EncodeDate(Year, 1, 5))});
    EXPECT_EQ(broken(), std::vector<std::string>{});
}
