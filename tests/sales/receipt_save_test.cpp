// Saving and deleting a receipt where it is easy to get wrong: lab orders
// found again after a reopening, amounts too wide, payments still applied,
// a failure part-way, a claim that fails after the save, and the checker
// naming what it finds broken.
#include "MoneyFixture.h"

#include "app/AppUtils.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace {

// Collects the text of each dialog the script answered, in the order shown.
std::vector<std::string> shownTexts(const TDialogScript& Script) {
    std::vector<std::string> shown;
    for (const TDialogRequest& r : Script.Shown())
        shown.push_back(r.Text);
    return shown;
}

// Matches any part of any text; an empty list gives false.
bool mentions(const std::vector<std::string>& Texts, const std::string& Part) {
    for (const std::string& t : Texts)
        if (t.find(Part) != std::string::npos)
            return true;
    return false;
}

// A control over the receipt's lines: the receipt number of the line it
// shows, each time it is told something.
class TLinesWatch : public TDataLink {
public:
    // The trimmed Receipt value of the current lines record, appended on each record change the
    // link is told of.
    std::vector<std::string> Heard;

protected:
    void RecordChanged(TField*) override { Heard.push_back(Trim(DataSet()->FieldByName("Receipt")->AsString())); }
};

}  // namespace

TEST_F(MoneyTest, ControlsOverTheLinesAreToldOfASaveWhenItEndsWhetherOrNotItWasWritten) {
    newReceipt("7", {{"FRAME1", "1", "100.00", true}, {"LENS1", "2", "40.00", true}});
    TLinesWatch watch;
    // The watch is attached to the lines' data source, so it hears what controls over the lines
    // hear.
    watch.SetDataSource(module->Temp2Source);
    ASSERT_TRUE(receipt->SaveReceipt());
    ASSERT_FALSE(watch.Heard.empty());
    // After a good save, the last notice shows the saved receipt's number.
    EXPECT_EQ(watch.Heard.back(), receipt->ReceiptNumber());

    // The detail rows refuse their writes part-way through the next save.
    module->SalesDetailTable->BeforePost = [](TDataSet*) {
        throw std::runtime_error("SalesDtl.dbf cannot be written");
    };
    // The receipt is marked as changed so that the save actually tries to write.
    module->ReceiptChanged = true;
    TDialogScript script;
    script.Answer(mrOk);
    watch.Heard.clear();
    EXPECT_FALSE(receipt->SaveReceipt());
    // A failed save still tells the controls when it ends.
    EXPECT_FALSE(watch.Heard.empty());
    // None of the four tables is left with its controls disabled after the failure.
    for (TTable* table : {module->Temp2Table, module->SalesTable, module->SalesDetailTable, module->LedgerTable})
        EXPECT_FALSE(table->ControlsDisabled()) << table->TableName();
}

TEST_F(MoneyTest, ReceiptOpenedThroughThePaddedNumberKeepsOneLabOrderPerLine) {
    // Receipt 123 for patient 8 is stored first, so the next receipt gets number 124.
    withModuleClosed([&] {
        CompanyFixture::AppendRows(company.DataDirectory(), "Sales.dbf",
                                   {{{"RECEIPT", "123"}, {"PATID", "8"}, {"DATE", "20260301"}}});
    });
    newReceipt("7", {{"FRAME1", "1", "100.00", true, "S"}, {"LENS1", "1", "40.00", true, "C"}});
    ASSERT_TRUE(receipt->SaveReceipt());
    ASSERT_EQ(receipt->ReceiptNumber(), "124");

    for (int save = 0; save < 2; ++save) {
        // The number is opened padded with spaces. It must find the same receipt and the same lab
        // orders as the bare "124".
        ASSERT_TRUE(receipt->OpenReceipt("       124"));
        goLine(2);
        EXPECT_EQ(module->Temp2Table->FieldByName("TYPE")->AsString(), "C");  // the lab order came back
        setLine({"LENS1", "1", "45.00", true, "C"});
        ASSERT_TRUE(receipt->SaveReceipt());
        // Two rounds of two saves each make four saves, yet there is still one lab order per line:
        // two lines, typed S and C, give 2 rows.
        ASSERT_TRUE(receipt->SaveReceipt());  // saved again while still on screen
    }
    const std::string folder = company.DataDirectory();
    EXPECT_EQ(BooksChecker::CountWhere(folder, "LabRx.dbf", "RECEIPT", "124"), 2);
    // Each ledger row refers to the unpadded number.
    for (const BooksChecker::TLedgerLine& l : BooksChecker::Ledger(folder))
        EXPECT_EQ(l.PostRef, "124");
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

TEST_F(MoneyTest, ALabOrderKeepsEachKindOfFieldAndLosesWhatItsLineClears) {
    newReceipt("7", {{"LENS1", "1", "40.00", true, "S"}});
    TTable* temp2 = module->Temp2Table;
    const TDateTime promised = EncodeDate(2026, 3, 20);
    // A string, a date, a number and a boolean are set on the lab order, one field of each kind.
    temp2->Edit();
    temp2->FieldByName("SPHERE_R")->SetAsString("-2.00");
    temp2->FieldByName("PROMISED")->SetAsDateTime(promised);
    temp2->FieldByName("DPD_TOT")->SetAsString("31.5");
    temp2->FieldByName("PROGRESSIV")->SetAsBoolean(true);
    temp2->Post();
    ASSERT_TRUE(receipt->SaveReceipt());
    const std::string number = receipt->ReceiptNumber();

    ASSERT_TRUE(receipt->OpenReceipt(number));
    goLine(1);
    EXPECT_EQ(Trim(temp2->FieldByName("SPHERE_R")->AsString()), "-2.00");
    EXPECT_EQ(temp2->FieldByName("PROMISED")->AsDateTime(), promised);
    EXPECT_EQ(temp2->FieldByName("DPD_TOT")->AsString(), "31.5");
    EXPECT_TRUE(temp2->FieldByName("PROGRESSIV")->AsBoolean());

    // Saved again with those cleared, the stored order loses them too.
    temp2->Edit();
    // Only three of the four fields are cleared; DPD_TOT is left at 31.5 and must survive the
    // save.
    temp2->FieldByName("SPHERE_R")->SetAsString("");
    temp2->FieldByName("PROMISED")->Clear();
    temp2->FieldByName("PROGRESSIV")->SetAsBoolean(false);
    temp2->Post();
    module->ReceiptChanged = true;
    ASSERT_TRUE(receipt->SaveReceipt());
    ASSERT_TRUE(receipt->OpenReceipt(number));
    goLine(1);
    EXPECT_EQ(Trim(temp2->FieldByName("SPHERE_R")->AsString()), "");
    EXPECT_TRUE(temp2->FieldByName("PROMISED")->IsNull());
    EXPECT_FALSE(temp2->FieldByName("PROGRESSIV")->AsBoolean());
    EXPECT_EQ(temp2->FieldByName("DPD_TOT")->AsString(), "31.5");
    // Saving again updates the one stored order and does not add a second.
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "LabRx.dbf", "RECEIPT", number), 1);
}

TEST_F(MoneyTest, LinesAddedToAStoredReceiptAreAllKeptWhetherOrNotItIsTheNewest) {
    // The newest receipt's rows are the last of the detail table: a line
    // appended there must not be taken for a stored row and overwritten.
    for (bool newest : {true, false}) {
        SCOPED_TRACE(newest ? "the newest receipt" : "an older receipt");
        newReceipt("7", {{"FRAME1", "1", "100.00", true}});
        ASSERT_TRUE(receipt->SaveReceipt());
        const std::string number = receipt->ReceiptNumber();
        // When the receipt is not the newest, another receipt is saved after it, so its rows are
        // no longer the last in the detail table.
        if (!newest) {
            newReceipt("8", {{"EXAM", "1", "60.00", false}});
            ASSERT_TRUE(receipt->SaveReceipt());
        }
        ASSERT_TRUE(receipt->OpenReceipt(number));
        for (const char* code : {"LENS1", "EXAM", "FRAME1"}) {
            // Each new line is appended after the last row.
            module->Temp2Table->Last();
            module->Temp2Table->Append();
            setLine({code, "1", "10.00", false});
        }
        ASSERT_TRUE(receipt->SaveReceipt());
        // The one stored line and the three added lines make 4 rows for this receipt.
        EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "SalesDtl.dbf", "RECEIPT", number), 4);
        EXPECT_EQ(broken(), std::vector<std::string>{});
    }
}

TEST_F(MoneyTest, RefusedSavesWriteNothing) {
    struct Case {
        const char* what;
        Line line;
        const char* message;
    };
    // N8.2 holds at most 99999.99, so 2 × 60000.00 = 120000.00 is too wide. N7.2 holds at most
    // 9999.99, and a quantity of 0.01 keeps the line amount at 1234.56, so only the price is too
    // wide. LENS1 is sold in a fraction of a unit.
    const Case cases[] = {
        {"subtotal wider than N8.2", {"EXAM", "2", "60000.00", false},
         "This receipt's Subtotal would be 120,000.00, more than a receipt can hold. Nothing was saved."},
        {"price wider than N7.2", {"EXAM", "0.01", "123456.00", false},
         "Line 1's Price is 123,456.00, more than a receipt line can hold. Nothing was saved."},
        {"fraction of a controlled item", {"LENS1", "1.5", "40.00", true}, "whole units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot is taken before each case. No differences after it means the refused save
        // changed nothing in the books.
        const BooksChecker::TSnapshot before = snapshot();
        newReceipt("7", {c.line});
        TDialogScript script;
        script.Answer(mrOk);
        EXPECT_FALSE(receipt->SaveReceipt());
        EXPECT_TRUE(mentions(shownTexts(script), c.message));
        EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
        EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Sales.dbf", "PATID", "7"), 0);
    }
}

TEST_F(MoneyTest, ReceiptNumbersThatAreNotNumbersAreRefused) {
    // Letters, an empty string and a negative number are each refused, with a dialog that the
    // script answers.
    for (const char* typed : {"12A", "", "-5"}) {
        SCOPED_TRACE(typed);
        TDialogScript script;
        script.Answer(mrOk);
        EXPECT_FALSE(receipt->OpenReceipt(typed));
    }
}

TEST_F(MoneyTest, DeleteRemovesLeftOverPaymentRowsButStopsAtALivePayment) {
    newReceipt("7", {{"EXAM", "1", "50.00", false}});
    ASSERT_TRUE(receipt->SaveReceipt());
    const std::string number = receipt->ReceiptNumber();
    const std::string folder = company.DataDirectory();
    // Payment 5 was deleted but left its row; payment 6 still applies 10.00.
    withModuleClosed([&] {
        // Payment 6 exists in Pymt.dbf and applies 10.00; payment 5 has only its detail row, which
        // is left over.
        CompanyFixture::AppendRows(folder, "Pymt.dbf",
                                   {{{"ID", "6"}, {"PATID", "7"}, {"AMOUNT", "10"}, {"TOTALPAID", "0"}}});
        CompanyFixture::AppendRows(folder, "PymtDtl.dbf",
                                   {{{"PAYMENTID", "5"}, {"RECEIPT", number}, {"PAYMENT", "0"}},
                                    {{"PAYMENTID", "6"}, {"RECEIPT", number}, {"PAYMENT", "10"}}});
    });

    ASSERT_TRUE(receipt->OpenReceipt(number));
    {
        TDialogScript script;
        script.Answer(mrOk);
        // The delete is refused and names payment 6, yet payment 5's leftover row is removed and
        // the receipt stays.
        EXPECT_FALSE(receipt->DeleteReceipt(EncodeDate(2026, 3, 3)));
        EXPECT_EQ(shownTexts(script), std::vector<std::string>{"There are payments against this receipt. The "
                                                               "payments must be deleted first.  Payment: 6"});
    }
    EXPECT_EQ(BooksChecker::CountWhere(folder, "PymtDtl.dbf", "PAYMENTID", "5"), 0);
    EXPECT_EQ(BooksChecker::CountWhere(folder, "Sales.dbf", "RECEIPT", number), 1);

    // A save now counts the payment: BALANCE = TOTAL - 10.
    ASSERT_TRUE(receipt->OpenReceipt(number));
    module->ReceiptChanged = true;
    ASSERT_TRUE(receipt->SaveReceipt());
    // The 50.00 exam less the 10.00 payment leaves 40.00.
    EXPECT_EQ(figure("Sales " + number), Currency(40));
}

TEST_F(MoneyTest, FailurePartWayTakesTheReceiptBackAndSaysItWasNotSaved) {
    newReceipt("7", {{"FRAME1", "1", "100.00", true}});
    const BooksChecker::TSnapshot before = snapshot();
    // The ledger refuses its rows after the sales tables are written.
    module->LedgerTable->BeforePost = [](TDataSet*) { throw std::runtime_error("Ledger.dbf cannot be written"); };
    TDialogScript script;
    script.Answer(mrOk);
    EXPECT_FALSE(receipt->SaveReceipt());
    // Exactly one message is shown, and it says the receipt was not saved.
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_NE(script.Shown()[0].Text.find("The receipt was not saved."), std::string::npos) << script.Shown()[0].Text;
    EXPECT_EQ(broken(), std::vector<std::string>{});
    // An unchanged snapshot shows that the rows written before the ledger failed were taken back.
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Sales.dbf", "PATID", "7"), 0);
}

TEST_F(MoneyTest, AClaimThatCannotBeMadeLeavesTheReceiptSavedOnceAndSaysSo) {
    newReceipt("7", {{"FRAME1", "1", "100.00", true}});
    module->Temp1Table->Edit();
    // BillInsur makes the save try to create a claim, and CreateClaim is set to throw.
    module->Temp1Table->FieldByName("BillInsur")->SetAsBoolean(true);
    module->Temp1Table->Post();
    receipt->CreateClaim = [](const std::string&) { throw std::runtime_error("Ins.dbf cannot be written"); };
    TDialogScript script;
    script.Answer(mrOk);
    // The save still succeeds, because the claim fails only after the receipt is stored.
    EXPECT_TRUE(receipt->SaveReceipt());
    const std::string number = receipt->ReceiptNumber();
    EXPECT_EQ(shownTexts(script), std::vector<std::string>{"Receipt " + number +
                                                           " was saved, but its insurance claim could not be "
                                                           "created. Ins.dbf cannot be written."});
    // Saved again, it is the same receipt, not a second one.
    receipt->CreateClaim = nullptr;
    // The second save keeps the same number and adds no second Sales.dbf row.
    EXPECT_TRUE(receipt->SaveReceipt());
    EXPECT_EQ(receipt->ReceiptNumber(), number);
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Sales.dbf", "PATID", "7"), 1);
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

TEST_F(MoneyTest, DeleteFailingAtTheLabOrdersKeepsTheExactSetting) {
    newReceipt("7", {{"FRAME1", "1", "100.00", true, "S"}});
    ASSERT_TRUE(receipt->SaveReceipt());
    // Exact is set before the delete and must still be set after the lab order delete throws.
    module->XbaseEnv1->SetExact(true);
    module->LabRxTable->BeforeDelete = [](TDataSet*) { throw std::runtime_error("Lab order is locked"); };
    TDialogScript script;
    script.Answer(mrOk);
    EXPECT_FALSE(receipt->DeleteReceipt(EncodeDate(2026, 3, 3)));
    EXPECT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(module->XbaseEnv1->Exact());
}

TEST_F(MoneyTest, CheckerNamesAnAccountBalanceOffByOneCent) {
    // The exam has quantity "0", next to the frame.
    newReceipt("7", {{"FRAME1", "1", "100.00", true}, {"EXAM", "0", "50.00", false}});
    ASSERT_TRUE(receipt->SaveReceipt());
    ASSERT_EQ(broken(), std::vector<std::string>{});
    withModuleClosed([&] {
        const std::string path = company.File("Acct.dbf");
        // Acct.dbf is opened exclusively with the NSX driver; the assertions treat a nonzero
        // result as success.
        ASSERT_NE(xb_Use(path.c_str(), "ACCT", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
        // Record order makes xb_Go(4) move to physical record 4.
        xb_SetOrder(XB_RECORD_ORDER);
        xb_Go(4);
        // 155.01 against ledger rows that sum to 155 puts the balance one cent off.
        ASSERT_NE(xb_Replace("BALANCE", XB_REPLACE_TEXT, "155.01"), 0);
        xb_Commit();
        xb_Close();
    });
    const std::vector<std::string> found = broken();
    // The checker's message gives the code I2, the file, the account, the stored balance and its
    // ledger sum.
    EXPECT_TRUE(mentions(found, "I2 Acct.dbf account 4: BALANCE 155.01, its ledger rows 155"))
        << testing::PrintToString(found);
}
