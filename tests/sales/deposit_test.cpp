// The bank deposit on the fixture company: the payments offered, the running
// totals of ticks, coins and types, saving, opening and deleting a deposit
// with the books checked after every step, and the saves that must write
// nothing.
#include <functional>

#include "DepositFixture.h"

#include "ui/DialogResponder.h"
#include "xbase/Xbase.h"

namespace {

// A fixed date for every NewDeposit and DeleteDeposit call, so the tests do not depend on the day
// they run.
const TDateTime Today = EncodeDate(2026, 3, 9);

TEST_F(DepositTest, OnlyPaymentsWithMoneyReceivedAreOfferedWithThatMoney) {
    const std::string cash = paidReceipt("7", "40.00", "Cash");
    // Case A: 120 on one receipt and the -20 of a credit receipt; 100 received.
    receiptOf("8", "150.00");
    receiptOf("8", "-20.00");
    // Applies 120 to the 150 receipt and -20 to the credit receipt, 100 in all, which is the
    // amount offered for this check.
    const std::string caseA = pay("8", {"120", "-20"}, "Check", "100", "1001");
    // A refund of a credit receipt (T = 0) receives no money.
    receiptOf("8", "-30.00");
    // Its number is not kept: a refund paid against a credit receipt receives no money and must
    // not be offered.
    pay("8", {"0", "-30"}, "Cash", "-30");
    // The books are checked before the deposit, so any difference in the offered items comes from
    // the deposit and not from the setup.
    ASSERT_EQ(broken(), std::vector<std::string>{});

    ASSERT_TRUE(deposit->NewDeposit(Today));
    EXPECT_EQ(items(), (std::vector<std::string>{cash + ":40", caseA + ":100"}));
}

TEST_F(DepositTest, TicksMoveTheTotalsOfTheirTypesAndCoinsNeverExceedTheCash) {
    const std::string cash = paidReceipt("7", "3.00", "Cash");
    const std::string check = paidReceipt("7", "40.00", "Check", "2002");
    const std::string card = paidReceipt("8", "25.00", "Charge", "AP77");
    ASSERT_TRUE(deposit->NewDeposit(Today));
    // A new deposit starts as currency and checks, so the charge is left out of the offered items.
    EXPECT_EQ(items(), (std::vector<std::string>{cash + ":3", check + ":40"})) << "charges are filtered out";

    tick(cash);
    tick(check);
    EXPECT_EQ(deposit->Cash(), Currency(3));
    EXPECT_EQ(deposit->Checks(), Currency(40));
    EXPECT_EQ(deposit->DepositTotal(), Currency(43));
    // With no coins typed, the currency total is the whole cash of 3.
    EXPECT_EQ(deposit->CurrencyTotal(), Currency(3));

    // Coins above the cash are cut to it, with a word; so they are when the
    // cash goes below them.
    auto cutSaying = [](const char* Cash, const std::function<void()>& Act) {
        TDialogScript script;
        script.Answer(mrOk);
        Act();
        EXPECT_EQ(script.Shown().size() == 1 ? script.Shown()[0].Text : "",
                  "Coins cannot be more than the cash, " + std::string(Cash) + "; " + Cash + " is used.");
    };
    // Coins of 5 against a cash of 3 are cut to 3, which leaves a currency total of 3 - 3 = 0.
    cutSaying("3.00", [&] { typeCoins("5"); });
    EXPECT_EQ(deposit->Coins(), Currency(3));
    EXPECT_EQ(deposit->CurrencyTotal(), Currency());
    // The cut value is written back to the CoinTotal field as well, not only to the figure.
    EXPECT_EQ(Cents::read(module->Temp5Table->FieldByName("CoinTotal")), Currency(3));
    typeCoins("1.25");
    // Coins of 1.25 from the cash of 3 leave 3 - 1.25 = 1.75 as currency.
    EXPECT_EQ(deposit->CurrencyTotal(), StrToCurr("1.75"));

    // Unticking takes back exactly what ticking added.
    cutSaying("0.00", [&] { tick(cash); });
    tick(check);
    // After both unticks all six totals are back to zero: each untick took away what its tick
    // added.
    for (Currency total : {deposit->Cash(), deposit->Checks(), deposit->ChargesTotal(), deposit->DepositTotal(),
                           deposit->Coins(), deposit->CurrencyTotal()})
        EXPECT_EQ(total, Currency());

    deposit->SelectType(TDepositDocument::Charges);
    EXPECT_EQ(items(), std::vector<std::string>{card + ":25"});
    tick(card);
    EXPECT_EQ(deposit->ChargesTotal(), Currency(25));
    EXPECT_EQ(deposit->DepositTotal(), Currency(25));
    // Going back to currency and checks drops the ticked charge from the total and offers the cash
    // and check again.
    deposit->SelectType(TDepositDocument::CurrencyAndChecks);
    EXPECT_EQ(deposit->DepositTotal(), Currency());
    EXPECT_EQ(items(), (std::vector<std::string>{cash + ":3", check + ":40"}));
}

TEST_F(DepositTest, ASavedDepositPostsItsTotalMarksItsPaymentsAndIsUndoneByItsDelete) {
    const std::string forty = paidReceipt("7", "40.00", "Check", "501");
    const std::string sixty = paidReceipt("8", "60.00", "Cash");
    const std::string left = paidReceipt("8", "15.00", "Cash");
    ASSERT_EQ(broken(), std::vector<std::string>{});
    const BooksChecker::TSnapshot before = snapshot();
    // The ledger row count before the save marks where this deposit's postings begin.
    const size_t start = ledgerSize();

    ASSERT_TRUE(deposit->NewDeposit(Today));
    tick(forty);
    tick(sixty);
    ASSERT_TRUE(deposit->SaveDeposit());
    const std::string id = deposit->SelectedDepositID();
    ASSERT_FALSE(id.empty());
    // The deposit's 100 is credited to Acct 3 and debited to Acct 5, one row each.
    EXPECT_EQ(postingsSince(start), (std::vector<std::string>{"Cr3 100", "Dr5 100"}));
    EXPECT_EQ(depositedMark(forty), "T " + id);
    EXPECT_EQ(depositedMark(sixty), "T " + id);
    // The 15 payment that was not ticked keeps an unset mark with no deposit number.
    EXPECT_EQ(depositedMark(left), "F ");
    EXPECT_EQ(figure("Acct 3"), Currency(15));
    EXPECT_EQ(figure("Acct 5"), Currency(100));
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "DeposDtl.dbf", "DEPOSITID", id), 2);
    EXPECT_EQ(broken(), std::vector<std::string>{});

    // The save leaves the stored deposit open: its items ticked, its figures.
    EXPECT_EQ(items(), (std::vector<std::string>{forty + ":40", sixty + ":60"}));
    EXPECT_EQ(deposit->DepositTotal(), Currency(100));
    EXPECT_EQ(deposit->Checks(), Currency(40));
    EXPECT_EQ(deposit->CurrencyTotal(), Currency(60));

    // Opened afresh by another document, as the lookup list opens it.
    TDepositDocument reopened(*module);
    ASSERT_TRUE(reopened.OpenDeposit(id));
    EXPECT_EQ(reopened.DepositTotal(), Currency(100));
    EXPECT_FALSE(reopened.OpenDeposit("999"));
    EXPECT_EQ(items(), (std::vector<std::string>{forty + ":40", sixty + ":60"})) << "left as it was";

    ASSERT_TRUE(deposit->OpenDeposit(id));
    const size_t beforeDelete = ledgerSize();
    {
        TDialogScript script;
        script.Answer(mrNo);
        // Answered No, the delete returns false and writes no ledger rows.
        EXPECT_FALSE(deposit->DeleteDeposit(Today));
        EXPECT_EQ(script.Shown().at(0).Text, "Delete this Deposit?");
    }
    EXPECT_EQ(ledgerSize(), beforeDelete);
    {
        TDialogScript script;
        script.Answer(mrYes);
        ASSERT_TRUE(deposit->DeleteDeposit(Today));
    }
    // The delete posts the reverse of the save, -100 on each account, and does not remove the
    // original rows.
    EXPECT_EQ(postingsSince(beforeDelete), (std::vector<std::string>{"Cr3 -100", "Dr5 -100"}));
    const auto ledger = BooksChecker::Ledger(company.DataDirectory());
    EXPECT_EQ(ledger.back().Desc, "Deposit");
    EXPECT_EQ(ledger.back().PostRef, id);
    EXPECT_EQ(depositedMark(forty), "F ");
    EXPECT_EQ(depositedMark(sixty), "F ");
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "DeposDtl.dbf", "DEPOSITID", id), 0);
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Deposit.dbf", "ID", id), 0);
    const BooksChecker::TSnapshot after = snapshot();
    EXPECT_EQ(after.Figures, before.Figures);
    // The figures are back where they began while the ledger has grown by four rows: two from the
    // save and two from the delete.
    EXPECT_EQ(after.LedgerRows, before.LedgerRows + 4);
    EXPECT_EQ(broken(), std::vector<std::string>{});
    // A new deposit offers the payments again.
    EXPECT_EQ(deposit->SelectedDepositID(), "");
    // After the delete the document is a new deposit, and all three payments, the 15 one included,
    // are offered again.
    EXPECT_EQ(items(), (std::vector<std::string>{forty + ":40", sixty + ":60", left + ":15"}));
}

TEST_F(DepositTest, RefusedSavesWriteNothingAndKeepTheTicks) {
    const std::string cash = paidReceipt("7", "30.00", "Cash");
    const std::string odd = paidReceipt("8", "20.00", "Wire");
    const BooksChecker::TSnapshot before = snapshot();
    ASSERT_TRUE(deposit->NewDeposit(Today));
    {
        TDialogScript script;
        script.Answer(mrOk);
        EXPECT_FALSE(deposit->SaveDeposit());
        // A deposit with nothing ticked is refused before anything is written.
        EXPECT_EQ(script.Shown().at(0).Text, "Cannot save a deposit with a zero total!");
    }
    // An item of none of the three types is in the total but in no category.
    tick(cash);
    // The Wire payment counts in the 50 total but in no category, so the categories add up to only
    // 30 and the save is refused.
    tick(odd);
    {
        TDialogScript script;
        script.Answer(mrOk);
        EXPECT_FALSE(deposit->SaveDeposit());
        EXPECT_EQ(script.Shown().at(0).Text, "Cannot save. Category totals do not equal the deposit total.");
    }
    EXPECT_EQ(deposit->SelectedDepositID(), "");
    EXPECT_EQ(deposit->DepositTotal(), Currency(50));
    int ticked = 0;
    TTable* temp6 = module->Temp6Table;
    for (temp6->First(); !temp6->Eof(); temp6->Next())
        ticked += temp6->FieldByName("Tag")->AsBoolean();
    // Both refused saves left the two ticks in place, so the user can correct the deposit and save
    // again.
    EXPECT_EQ(ticked, 2);
    // The snapshot taken before is unchanged and no Deposit row has TYPE 0, so neither refused
    // save wrote anything.
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Deposit.dbf", "TYPE", "0"), 0);
}

TEST_F(DepositTest, AnItemThatLostItsPaymentIsNamedBeforeTheDeleteGoesOn) {
    const std::string first = paidReceipt("7", "10.00", "Cash");
    const std::string second = paidReceipt("7", "20.00", "Cash");
    ASSERT_TRUE(deposit->NewDeposit(Today));
    tick(first);
    tick(second);
    ASSERT_TRUE(deposit->SaveDeposit());
    const std::string id = deposit->SelectedDepositID();
    // The second item's payment number is lost from the stored deposit.
    TTable* details = module->DepositDtlTable;
    // The index is set before the Seek so it looks up the detail row by payment number; the change
    // is committed so the reopen reads it from the table.
    details->SetIndexName("PaymentID");
    ASSERT_TRUE(module->DepositDtlXbase->Seek(second));
    details->Edit();
    details->FieldByName("PAYMENTID")->SetAsString("0");
    details->Post();
    module->DepositDtlXbase->Commit();

    ASSERT_TRUE(deposit->OpenDeposit(id));
    TDialogScript script;
    // The first answer closes the message naming the item, the second confirms the delete that
    // follows.
    script.Answer(mrOk).Answer(mrYes);
    ASSERT_TRUE(deposit->DeleteDeposit(Today));
    // Without its payment the item has no payment date: the window lists it first.
    EXPECT_EQ(script.Shown().at(0).Text,
              "Item 1 does not have an associated payment number.  With your right mouse button click on item 1 "
              "to add the payment number.");
    EXPECT_EQ(script.Shown().at(1).Text, "Delete this Deposit?");
    EXPECT_EQ(depositedMark(first), "F ");
    // The detail row no longer names this payment, so the delete cannot reach it and the payment
    // keeps its deposit number.
    EXPECT_EQ(depositedMark(second), "T " + id) << "the payment the item lost stays marked";
}

}  // namespace
