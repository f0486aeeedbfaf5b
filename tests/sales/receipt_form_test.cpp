// The receipt window on the money fixture company: a new receipt, line
// amounts and the totals panel, the item code rule, the patient and exam,
// the rate dialog, the grid's keys, opening a stored receipt, the settings
// that do not read as numbers, the hand-offs, and a save the disk refuses
// part-way. The books are checked after every save made from the window.
#include <cerrno>
#include <functional>
#include <map>

#include "ReceiptFormFixture.h"

#include "app/DataModule.h"
#include "app/ListSelection.h"
#include "app/ReceiptOpener.h"
#include "app/ScratchTables.h"
#include "app/Settings.h"
#include "controls/DBKing.h"
#include "controls/qmdblook.h"
#include "os/FileIo.h"
#include "sales/PaymentForm.h"
#include "sales/ReceiptSettings.h"
#include "sales/TaxRateDlg.h"
#include "support/Keyboard.h"
#include "ui/DBCtrls.h"
#include "ui/Menus.h"
#include "ui/UserCommand.h"

namespace {

// Builds a scripted answer for the sales tax rate dialog that types Text into its rate box and
// closes with OK. For example, rateTyped("8.25") makes the rate 8.25 %.
TDialogAnswer rateTyped(const std::string& Text) {
    TDialogAnswer answer;
    answer.Result = mrOk;
    answer.Act = [Text](TForm& Form) { dynamic_cast<TSalesTaxRateDlg&>(Form).TaxRateComboBox->SetText(Text); };
    return answer;
}

}  // namespace

// A fresh window has one empty line in Temp2Table, today's date and the 5 % rate. Everything but
// the patient button stays disabled until a patient is chosen.
TEST_F(ReceiptFormTest, OpensOnANewEmptyReceiptWithNothingOfTheLinesOpenBeforeAPatient) {
    EXPECT_EQ(form->Caption(), "Receipt");
    EXPECT_TRUE(form->NewReceiptFlag());
    EXPECT_EQ(Trim(form->ReceiptDBEdit->Text()), "");
    EXPECT_EQ(module->Temp1Table->FieldByName("Date")->AsDateTime(), Date());
    EXPECT_EQ(module->Temp2Table->RecordCount(), 1);
    EXPECT_EQ(shown(form->SubTotalLabel), "$0.00");
    EXPECT_EQ(shown(form->TaxLabel2), "Tax 5%");
    EXPECT_EQ(shown(form->TaxLabel), "$0.00");
    EXPECT_EQ(shown(form->TotalLabel), "$0.00");
    EXPECT_FALSE(form->LineItemDBGrid->Enabled());
    EXPECT_FALSE(form->EmployeeLookupCombo->Enabled());
    EXPECT_FALSE(form->IncidentDBLookupCombo->Enabled());
    EXPECT_TRUE(form->AccountBitBtn->Enabled());
    EXPECT_FALSE(form->InsClaimBitBtn->Enabled());
    EXPECT_FALSE(form->DeleteItemBtn->Visible());
    EXPECT_FALSE(module->ReceiptChanged);
    keepPicture("receipt-new");
}

TEST_F(ReceiptFormTest, ChoosingAPatientFillsTheHeaderWithTheLastExamAndOpensTheLines) {
    // Choosing patient 7 copies the patient's number, name and terms into the scratch header and
    // picks the patient's last exam, 7.
    choosePatient("7");
    EXPECT_EQ(Trim(module->Temp1Table->FieldByName("PatID")->AsString()), "7");
    EXPECT_EQ(Trim(module->Temp1Table->FieldByName("Name")->AsString()), "Pat Seven");
    EXPECT_EQ(module->Temp1Table->FieldByName("Incident")->AsInteger(), 7);
    EXPECT_EQ(module->Temp1Table->FieldByName("Terms")->AsInteger(), 30);
    EXPECT_TRUE(form->LineItemDBGrid->Enabled());
    EXPECT_TRUE(form->IncidentDBLookupCombo->Enabled());
    EXPECT_TRUE(form->BillInsuranceCheckBox->Enabled());

    // The exam drop-down reaches this patient's exams only.
    form->IncidentDBLookupComboEnter(form);
    std::vector<int> exams;
    // The table is read while the Enter handler has it narrowed to this patient's exams; the Exit
    // handler is called afterwards, in the order the form runs them.
    for (module->IncidentXbase->GoTop(); !module->IncidentTable->Eof(); module->IncidentTable->Next())
        exams.push_back(module->IncidentTable->FieldByName("ID")->AsInteger());
    EXPECT_EQ(exams, (std::vector<int>{1, 2, 7}));
    form->IncidentDBLookupComboExit(form);
}

TEST_F(ReceiptFormTest, TheExamShownAndStoredIsOneOfThePatientsExamsOrNone) {
    // examShown reads the header's Incident as the window holds it; examStored seeks the saved
    // receipt by number and reads what Sales stored.
    auto examShown = [&] { return Trim(module->Temp1Table->FieldByName("Incident")->AsString()); };
    auto examStored = [&](const std::string& Number) {
        TTable* sales = module->SalesTable;
        sales->SetIndexName("Receipt");
        EXPECT_TRUE(module->SalesXbase->Seek(Number)) << Number;
        return Trim(sales->FieldByName("INCIDENT")->AsString());
    };
    const std::string refused =
        "Exam 3 is not one of this patient's exams: choose one from the Exam list, or leave the Exam box empty.";
    struct Case {
        const char* what;
        std::vector<std::string> patients;  // chosen in turn
        bool recordOrder;                   // the exam table left in record order
        const char* typed;                  // into the Exam box, then Tab
        const char* exam;
        std::vector<std::string> messages;
    };
    // Each case starts a new receipt. The refused case shows one message and leaves the exam
    // empty, which is then what gets stored.
    const Case cases[] = {
        {"the last exam of the patient", {"7"}, false, "", "7", {}},
        {"a patient without exams after one with exams", {"7", "9"}, false, "", "", {}},
        {"a patient without exams, the exam table in record order", {"9"}, true, "", "", {}},
        {"one of the patient's exams typed", {"7"}, false, "2", "2", {}},
        {"another patient's exam typed", {"7"}, false, "3", "", {refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->NewBitBtnClick(form);
        // An empty index name leaves IncidentTable in record order, so a patient without exams is
        // checked to get no exam whatever the table's order.
        if (c.recordOrder)
            module->IncidentTable->SetIndexName("");
        for (const std::string& patient : c.patients)
            choosePatient(patient);
        TDialogScript script;
        script.Answer(mrOk);
        // Home then Shift+End selects the box's whole text so the typed characters replace it; Tab
        // leaves the box and runs its check.
        if (*c.typed) {
            TQmDBLookupCombo* box = form->IncidentDBLookupCombo;
            box->SetFocus();
            box->SendKey(VK_HOME);
            box->SendKey(VK_END, {ssShift});
            for (const char* k = c.typed; *k; ++k)
                box->SendChar(*k);
            box->SendKey(VK_TAB);
        }
        std::vector<std::string> shown;
        for (const TDialogRequest& r : script.Shown())
            shown.push_back(r.Text);
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(examShown(), c.exam);
        // A line is added so the receipt has something to save.
        fillLine("EXAM");
        {
            TUserCommand save(form);
            ASSERT_TRUE(form->SaveReceipt());
        }
        // The exam stored in Sales must match the one shown, in every case.
        EXPECT_EQ(examStored(Trim(form->ReceiptDBEdit->Text())), c.exam);
    }

    // A receipt that holds another patient's exam (stored so before) is not saved.
    form->NewBitBtnClick(form);
    choosePatient("7");
    fillLine("EXAM");
    // Writing Incident "3" straight into the header bypasses the box's check, so only SaveReceipt
    // can refuse it.
    module->Temp1Table->Edit();
    module->Temp1Table->FieldByName("Incident")->SetAsString("3");
    module->Temp1Table->Post();
    const BooksChecker::TSnapshot before = snapshot();
    TDialogScript script;
    script.Answer(mrOk);
    EXPECT_FALSE(form->SaveReceipt());
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, refused + " Nothing was saved.");
    // The snapshots from before and after the refused save show no differences, so nothing reached
    // the books.
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(ReceiptFormTest, LineAmountsAndTheTotalsPanelFollowTheCentsRule) {
    choosePatient("7");
    struct Case {
        const char* qty;
        const char* price;
        const char* cost;
    };
    // Quantity 0 is costed as one, 1×12.50 = 12.5; 2.5×10 = 25; and 1.5×0.99 = 1.485 rounds to
    // 1.49. The same line is edited each time, so the subtotal equals that one cost.
    for (const Case& c : {Case{"0", "12.50", "12.5"}, Case{"2.5", "10", "25"}, Case{"1.5", "0.99", "1.49"}}) {
        TTable* temp2 = module->Temp2Table;
        temp2->Edit();
        temp2->FieldByName("Qty")->SetAsString(c.qty);
        temp2->FieldByName("Price")->SetAsString(c.price);
        form->CalcCost();
        EXPECT_EQ(CurrToStr(Cents::read(temp2->FieldByName("Cost"))), c.cost) << c.qty << " x " << c.price;
        EXPECT_EQ(form->Totals().SubTotal(), Cents::read(temp2->FieldByName("Cost")));
    }

    // 10.00 taxed at 8.25 %: the tax 0.825 is one cent-rounding, away from zero.
    module->Temp2Table->Edit();
    module->Temp2Table->FieldByName("Tax")->SetAsBoolean(true);
    module->Temp2Table->FieldByName("Qty")->SetAsString("1");
    module->Temp2Table->FieldByName("Price")->SetAsString("10");
    // The line is costed at 10.00 before the rate dialog, so the new rate re-taxes it: 10.00 +
    // 0.83 = 10.83.
    form->CalcCost();
    {
        TDialogScript script;
        script.Answer(rateTyped("8.25"));
        form->SalesTaxRateBitBtnClick(form);
    }
    EXPECT_EQ(shown(form->SubTotalLabel), "$10.00");
    EXPECT_EQ(shown(form->TaxLabel2), "Tax 8.25%");
    EXPECT_EQ(shown(form->TaxLabel), "$0.83");
    EXPECT_EQ(shown(form->TotalLabel), "$10.83");

    // A line without cost or price changes nothing.
    newLine();
    // A blank new line leaves the total unchanged; Cancel then drops the inserted line.
    form->CalcCost();
    EXPECT_EQ(shown(form->TotalLabel), "$10.83");
    module->Temp2Table->Cancel();
}

TEST_F(ReceiptFormTest, AnItemCodeFillsTheLineOnlyWhenItNamesTheWholeItem) {
    choosePatient("7");
    // The lowercase code still fills in FRAME1's description, 100.00 price and tax flag; at 5 %
    // the total is 105.00.
    fillLine("frame1");
    TTable* temp2 = module->Temp2Table;
    EXPECT_EQ(Trim(temp2->FieldByName("Desc")->AsString()), "Frame");
    EXPECT_EQ(Cents::read(temp2->FieldByName("Price")), Currency(100));
    EXPECT_TRUE(temp2->FieldByName("Tax")->AsBoolean());
    EXPECT_EQ(shown(form->TotalLabel), "$105.00");

    // "FRAME" is only the start of "FRAME1": the line is emptied and untaxed.
    fillLine("FRAME");
    EXPECT_EQ(Trim(temp2->FieldByName("Desc")->AsString()), "");
    EXPECT_EQ(Cents::read(temp2->FieldByName("Price")), Currency());
    EXPECT_FALSE(temp2->FieldByName("Tax")->AsBoolean());
    EXPECT_EQ(shown(form->TotalLabel), "$0.00");

    // The right button on the code cell chooses from the item list.
    TDialogScript script;
    script.Answer([](TForm& Form) {
        auto& list = dynamic_cast<TLookupListForm&>(Form);
        TTable* items = list.Table();
        for (items->First(); !items->Eof() && Trim(items->FieldByName("ID")->AsString()) != "LENS1";)
            items->Next();
        list.SelectButton->Click();
    });
    // The right-button handler opens the item list, which is scripted to walk to LENS1 and click
    // Select. The line takes LENS1, and its taxed 40.00 gives a total of 40 + 2 = 42.00.
    form->ItemQmDBLookupComboMouseDown(form, mbRight, {}, 0, 0);
    EXPECT_EQ(Trim(temp2->FieldByName("Code")->AsString()), "LENS1");
    EXPECT_EQ(Trim(temp2->FieldByName("Desc")->AsString()), "Lens");
    EXPECT_EQ(shown(form->TotalLabel), "$42.00");
}

TEST_F(ReceiptFormTest, TheRateDialogKeepsATextThatIsNoNumberAndReTaxesOnlyTaxedLines) {
    choosePatient("7");
    fillLine("FRAME1");
    newLine();
    fillLine("EXAM");
    // FRAME1 at 100.00 is taxed and EXAM at 50.00 is not, so the tax is 5 % of 100 = 5.00.
    EXPECT_EQ(shown(form->TaxLabel), "$5.00");

    {
    TDialogScript script;
    TDialogAnswer answer;
    answer.Result = mrOk;
    // The first answer checks the dialog's starting text "5" and its two rates, then tries "abc".
    // CloseQuery refuses that with a message, answered by the second scripted OK, and the answer
    // then sets "10".
    answer.Act = [](TForm& Form) {
        auto& dialog = dynamic_cast<TSalesTaxRateDlg&>(Form);
        EXPECT_EQ(dialog.Caption(), "Sales Tax Rate");
        EXPECT_EQ(dialog.TaxRateComboBox->Text(), "5");
        EXPECT_EQ(dialog.TaxRateComboBox->Items()->Count(), 2);
        dialog.TaxRateComboBox->SetText("abc");
        EXPECT_FALSE(dialog.CloseQuery()) << "the dialog stays open";
        dialog.TaxRateComboBox->SetText("10");
    };
    script.Answer(answer).Answer(mrOk);
    form->SalesTaxRateBitBtnClick(form);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].Text, "Sales Tax Rate takes a number like 1.5, at most 999.9999.");
    // 10 % of the taxed 100.00 only; the exam stays untaxed.
    EXPECT_EQ(shown(form->TaxLabel2), "Tax 10%");
    EXPECT_EQ(shown(form->TaxLabel), "$10.00");
    // 100 + 50 + 10 = 160.00.
    EXPECT_EQ(shown(form->TotalLabel), "$160.00");
    }

    // Choosing the patient again resets the rate and re-taxes at it.
    choosePatient("7");
    // Back at 5 %: the tax is 5.00 and the total 100 + 50 + 5 = 155.00.
    EXPECT_EQ(shown(form->TaxLabel2), "Tax 5%");
    EXPECT_EQ(shown(form->TaxLabel), "$5.00");
    EXPECT_EQ(shown(form->TotalLabel), "$155.00");
}

TEST_F(ReceiptFormTest, TheGridSwallowsTypingInAmountAndFlipsTaxWithTheTotals) {
    choosePatient("7");
    fillLine("FRAME1");
    TQmDBGrid* grid = form->LineItemDBGrid;
    grid->SetFocus();
    Application->ProcessMessages();

    grid->SetSelectedIndex(5);  // Tax
    // Each Space flips Tax on the current line and the tax label follows at once: 0.00 when off,
    // 5.00 when on again.
    grid->SendKey(VK_SPACE);
    EXPECT_FALSE(module->Temp2Table->FieldByName("Tax")->AsBoolean());
    EXPECT_EQ(shown(form->TaxLabel), "$0.00");
    grid->SendKey(VK_SPACE);
    EXPECT_TRUE(module->Temp2Table->FieldByName("Tax")->AsBoolean());
    EXPECT_EQ(shown(form->TaxLabel), "$5.00");

    grid->SetSelectedIndex(4);  // Amount
    grid->SendChar('7');
    grid->SendChar('\r');
    // Typing into the Amount cell changes nothing: the cost stays 100 and the total 105.00.
    EXPECT_EQ(Cents::read(module->Temp2Table->FieldByName("Cost")), Currency(100));
    EXPECT_EQ(shown(form->TotalLabel), "$105.00");

    // The grid's own delete asks the line question and takes the line out.
    newLine();
    fillLine("EXAM");
    EXPECT_EQ(shown(form->TotalLabel), "$155.00");
    TDialogScript script;
    script.Answer(mrYes);
    // Ctrl+Delete asks once; answering Yes removes the EXAM line, taking the total from 155.00
    // back to 105.00.
    grid->SendKey(VK_DELETE, {ssCtrl});
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Are you sure you want to delete this item?");
    EXPECT_EQ(shown(form->TotalLabel), "$105.00");
}

TEST_F(ReceiptFormTest, ATextInQuantityThatIsNoNumberIsRefusedInItsCellAndKeepsTheLine) {
    choosePatient("7");
    fillLine("FRAME1");
    TQmDBGrid* grid = form->LineItemDBGrid;
    grid->SetFocus();
    grid->SetSelectedIndex(0);  // Qty
    TDialogScript script;
    script.Answer(mrOk);
    // A letter is refused at the key; a text that is no number, when the
    // cell is left, and the cell keeps the user.
    grid->SendChar('x');
    // Digits and dots pass the key check, so "1.2.3" is refused only when the cell is left.
    for (char c : std::string("1.2.3"))
        grid->SendChar(c);
    pressTab();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Qty takes a number like 1.5, at most 999.99.");
    // The failed check keeps the focus in Qty and leaves the line's cost and the totals as they
    // were before the bad text.
    EXPECT_EQ(grid->SelectedField()->FieldName(), "Qty");
    EXPECT_EQ(Cents::read(module->Temp2Table->FieldByName("Cost")), Currency(100));
    EXPECT_EQ(shown(form->TotalLabel), "$105.00");
    // Reset drops the rejected cell text from the grid before the table is edited directly.
    grid->DataLink()->Reset();

    // An amount too wide for its field is refused with a message.
    script.Answer(mrOk);
    TTable* temp2 = module->Temp2Table;
    temp2->Edit();
    temp2->FieldByName("Qty")->SetAsString("999");
    // 999 × 9999999 is too wide for the Cost field, so CalcCost shows a second message and keeps
    // the old cost of 100.
    temp2->FieldByName("Price")->SetAsString("9999999");
    form->CalcCost();
    EXPECT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(Cents::read(temp2->FieldByName("Cost")), Currency(100));
    EXPECT_EQ(shown(form->TotalLabel), "$105.00");
}

TEST_F(ReceiptFormTest, AStoredReceiptOpensWithItsLinesLabOrderAndStoredTotals) {
    choosePatient("7");
    fillLine("FRAME1");
    newLine();
    fillLine("LENS1", "2");
    module->Temp2Table->Edit();
    module->Temp2Table->FieldByName("TYPE")->SetAsString("S");
    module->Temp2Table->FieldByName("SPHERE_R")->SetAsString("-1.25");
    module->Temp2Table->Post();
    newLine();
    fillLine("EXAM");
    // The saved lines are FRAME1 at 100 taxed, LENS1 at 2×40 = 80 taxed with lab fields, and EXAM
    // at 50 untaxed.
    ASSERT_TRUE(form->SaveReceipt());
    const std::string number = form->Document().ReceiptNumber();
    EXPECT_EQ(broken(), std::vector<std::string>{});

    form->NewBitBtnClick(form);
    ASSERT_TRUE(form->OpenReceipt(number));
    EXPECT_FALSE(module->ReceiptChanged);
    TTable* temp2 = module->Temp2Table;
    std::vector<int> items;
    for (temp2->First(); !temp2->Eof(); temp2->Next())
        items.push_back(temp2->FieldByName("Item")->AsInteger());
    // The lines reopen in their stored Item order, 1, 2, 3.
    EXPECT_EQ(items, (std::vector<int>{1, 2, 3}));
    goLine(2);
    EXPECT_EQ(Trim(temp2->FieldByName("TYPE")->AsString()), "S");
    EXPECT_EQ(Trim(temp2->FieldByName("SPHERE_R")->AsString()), "-1.25");
    // The subtotal is 100 + 80 + 50 = 230, the tax is 5 % of the taxed 180 = 9, and the total is
    // 239, the same as the stored Posted total.
    EXPECT_EQ(shown(form->SubTotalLabel), "$230.00");
    EXPECT_EQ(shown(form->TaxLabel), "$9.00");
    EXPECT_EQ(shown(form->TotalLabel), "$239.00");
    EXPECT_EQ(form->Posted().Total, Currency(239));
    // An opened receipt keeps its patient, so the account button and field are disabled.
    EXPECT_FALSE(form->AccountBitBtn->Enabled());
    EXPECT_FALSE(form->AccountDBEdit->Enabled());
    EXPECT_FALSE(form->NewReceiptFlag());
    keepPicture("receipt-open");

    // A number not stored opens an empty receipt with the patient open.
    ASSERT_TRUE(form->OpenReceipt("999"));
    EXPECT_TRUE(form->AccountBitBtn->Enabled());
    EXPECT_EQ(shown(form->TotalLabel), "$0.00");
    // A text that is no number is refused.
    TDialogScript script;
    script.Answer(mrOk);
    // "12a" is refused with a message answered by OK, and OpenReceipt reports failure.
    EXPECT_FALSE(form->OpenReceipt("12a"));
}

TEST_F(ReceiptFormTest, ABlankOrZeroQuantityIsShownStoredAndCountedAsOne) {
    choosePatient("7");
    TTable* temp2 = module->Temp2Table;
    // The item cell's rule leaves the quantity as typed: blank, 0, or 2.
    struct Case {
        const char* code;
        const char* qty;
        const char* shown;
    };
    // Blank and 0 quantities show as 1, so the subtotal is 40 + 50 + 2×40 = 170.
    const Case cases[] = {{"LENS1", "", "1"}, {"EXAM", "0", "1"}, {"LENS1", "2", "2"}};
    for (const Case& c : cases) {
        if (&c != cases)
            newLine();
        fillLine(c.code, c.qty);
        EXPECT_EQ(Trim(temp2->FieldByName("Qty")->DisplayText()), c.shown) << c.code << " qty '" << c.qty << "'";
    }
    EXPECT_EQ(shown(form->SubTotalLabel), "$170.00");
    form->SaveBitBtnClick(form);
    EXPECT_EQ(broken(), std::vector<std::string>{});

    // What the window showed is what was stored, and the stock agrees.
    std::vector<std::string> stored;
    TTable* detail = module->SalesDetailTable;
    for (detail->First(); !detail->Eof(); detail->Next())
        stored.push_back(Trim(detail->FieldByName("ITEMNO")->AsString()) + " " +
                         Trim(detail->FieldByName("QTY")->AsString()));
    // Detail rows store the quantity as shown, not as typed, in line order.
    EXPECT_EQ(stored, (std::vector<std::string>{"LENS1 1", "EXAM 1", "LENS1 2"}));
    TTable* items = module->ItemTable;
    items->SetIndexName("ID");
    ASSERT_TRUE(module->ItemXbase->Seek("LENS1"));
    // The stock count reflects the three lenses from the two LENS1 lines.
    EXPECT_EQ(Trim(items->FieldByName("QTYONHAND")->AsString()), "7");
}

TEST_F(ReceiptFormTest, SaveStartsANewReceiptAndDeleteReversesTheStoredOne) {
    choosePatient("8");
    fillLine("FRAME1");
    const BooksChecker::TSnapshot before = snapshot();
    form->SaveBitBtnClick(form);
    EXPECT_TRUE(form->NewReceiptFlag()) << "the saved receipt leaves the screen";
    EXPECT_EQ(figure("Patient 8"), Currency(105));
    EXPECT_EQ(broken(), std::vector<std::string>{});

    listSelection().SelectedReceipt.clear();
    openLastReceipt();
    // A stored receipt enables the claim button; after Delete the window returns to a new receipt
    // and the button is disabled again.
    EXPECT_TRUE(form->InsClaimBitBtn->Enabled());
    EXPECT_EQ(shown(form->TotalLabel), "$105.00");
    form->DeleteBtnClick(form);
    EXPECT_TRUE(form->NewReceiptFlag());
    EXPECT_FALSE(form->InsClaimBitBtn->Enabled());
    BooksChecker::TSnapshot after = snapshot();
    // Delete adds reversing ledger rows rather than removing the original ones, so the ledger rows
    // are set equal before comparing. Every other part of the books must match its state before
    // the save.
    after.LedgerRows = before.LedgerRows;
    EXPECT_EQ(BooksChecker::Differences(before, after), std::vector<std::string>{});
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

// Save with one write refused by the disk (an I/O error), the kth of the
// save, and the window's scratch header refusing every write after the
// save's first to it. Where the shop's files refuse first, the save is taken
// back and what the take-back writes into the scratch header is refused
// too: one message, about the shop's disk in the receipt's own words,
// nothing about the scratch table; where only the scratch table refused,
// its folder is named as the user knows it. Either way the line stays in
// the grid and the totals as they were; with room again, Save stores the
// receipt with its line, once, saying at most that the refused save was
// taken back.
TEST_F(ReceiptFormTest, ASaveRefusedByTheShopsDiskAndThenByTheScratchTableKeepsTheLine) {
    // shopDisk names the company's data folder and scratchFolder names the scratch tables' folder
    // in words; each message is expected to start with one of them.
    const std::string error = " reported a read or write error: ";
    const std::string shopDisk = "The disk holding Data/" + company.Name() + error;
    const std::string scratchFolder = ScratchTables::FolderInWords + error;
    // Answers every dialog with OK, clicks Save and returns the texts shown, in order.
    const auto saved = [&] {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        form->SaveBitBtn->Click();
        std::vector<std::string> said;
        for (const TDialogRequest& request : script.Shown())
            said.push_back(request.Text);
        return said;
    };
    // Sums the rows of File across all RECEIPT values, so a stored receipt or line raises the
    // count by one.
    const auto stored = [&](const char* File) {
        int rows = 0;
        for (const auto& [number, times] : BooksChecker::CountsOf(company.DataDirectory(), File, "RECEIPT"))
            rows += times;
        return rows;
    };
    bool pictured = false;
    // k counts up until the refused write comes after the save's last write. The save then
    // succeeds under the fault, Sales grows and the loop ends; the ASSERT bounds the search below
    // 200.
    for (uint64_t k = 1;; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " refused");
        ASSERT_LT(k, 200u) << "the refusal never came after the save's last write";
        choosePatient("8");
        // Each round fills one FRAME1 line at 40.00 and posts it; the totals and row counts are
        // taken before the faults are set.
        fillLine("FRAME1", "1", "40.00");
        module->Temp2Table->Post();
        const std::string subtotal = shown(form->SubTotalLabel), total = shown(form->TotalLabel);
        const int receipts = stored("Sales.dbf"), lines = stored("SalesDtl.dbf");
        // Both faults are set just before Save and cleared right after, so the second, retried
        // Save runs with a working disk.
        os::FailWritesTo("TEMP1.DBF", 2, EIO);
        os::FailFileCall(os::FileOp::Write, k, EIO);
        const std::vector<std::string> said = saved();
        os::ClearFileFaults();
        // A grown Sales table means the fault missed the save, which ends the search.
        if (stored("Sales.dbf") != receipts)
            break;
        ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
        // rfind(prefix, 0) == 0 tests whether the message starts with the prefix.
        const bool scratchOnly = said[0].rfind(scratchFolder, 0) == 0;
        if (!scratchOnly) {
            EXPECT_EQ(said[0].rfind(shopDisk, 0), 0u) << said[0];
            EXPECT_EQ(said[0].find("TEMP"), std::string::npos) << said[0];
        }
        EXPECT_NE(said[0].find(" could not be written. The receipt was not saved."), std::string::npos) << said[0];
        EXPECT_TRUE(form->LineItemDBGrid->Enabled());
        EXPECT_EQ(Trim(module->Temp2Table->FieldByName("Code")->AsString()), "FRAME1");
        EXPECT_EQ(shown(form->SubTotalLabel), subtotal);
        EXPECT_EQ(shown(form->TotalLabel), total);
        // Only the first shop-disk refusal is pictured.
        if (!scratchOnly && !pictured) {
            keepPicture("receipt_save_refused");
            pictured = true;
        }

        // A refused write may leave the save's journal, taken back first.
        for (const std::string& text : saved())
            EXPECT_NE(text.find(" was not saved; what it had written has now been taken back."), std::string::npos)
                << text;
        // Whatever the retry said, it must store exactly one receipt and one line.
        EXPECT_EQ(stored("Sales.dbf"), receipts + 1);
        EXPECT_EQ(stored("SalesDtl.dbf"), lines + 1);
        EXPECT_EQ(broken(), std::vector<std::string>{});
    }
}

TEST_F(ReceiptFormTest, ADateTypedOverTheSelectedDateAfterOpenReplacesIt) {
    choosePatient("8");
    fillLine("FRAME1");
    form->SaveBitBtnClick(form);
    openLastReceipt();
    Application->ProcessMessages();
    // Opening a receipt leaves the date box focused with its whole text selected, so typing
    // replaces it.
    ASSERT_TRUE(form->DateDBKingDlg->Focused());
    EXPECT_EQ(form->DateDBKingDlg->SelText(), form->DateDBKingDlg->Text());
    keepPicture("receipt-opened-date-selected");
    typeKeys("11/20/2026");
    EXPECT_EQ(form->DateDBKingDlg->Text(), "11/20/2026");
    pressTab();
    keepPicture("receipt-opened-date-typed-over");
    // Tab posts the typed date into the header's Date field.
    EXPECT_EQ(module->Temp1Table->FieldByName("Date")->AsDateTime(), EncodeDate(2026, 11, 20));
}

TEST_F(ReceiptFormTest, ClosingWithChangesAsksAndSaves) {
    choosePatient("7");
    fillLine("EXAM");
    ASSERT_TRUE(module->ReceiptChanged);
    TDialogScript script;
    script.Answer(mrYes);
    form->Close();
    Application->ProcessMessages();
    form = nullptr;  // freed by its close
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Changes have been made to this receipt.\r\rSave this receipt now?");
    // Yes saves the untaxed 50.00 EXAM line onto patient 7.
    EXPECT_EQ(figure("Patient 7"), Currency(50));
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

// However a receipt ends, the window then shows the blank next receipt with
// no line, and the tables hold what was saved and nothing more: a line
// nobody put anything into is never stored, a receipt with only a patient
// is stored without a line, and the books agree.
TEST_F(ReceiptFormTest, EveryEndingStoresWhatWasSavedAndNoBlankLine) {
    using Record = std::map<std::string, std::string>;
    const std::string folder = company.DataDirectory();
    // receipts and lines list the Sales and SalesDtl records, in file order, as texts that can be
    // compared.
    auto receipts = [&] {
        std::vector<std::string> found;
        for (const Record& r : BooksChecker::Records(folder, "Sales.dbf"))
            found.push_back(r.at("RECEIPT") + " patient " + r.at("PATID") + " " + r.at("TOTAL"));
        return found;
    };
    auto lines = [&] {
        std::vector<std::string> found;
        for (const Record& r : BooksChecker::Records(folder, "SalesDtl.dbf"))
            found.push_back(r.at("RECEIPT") + " line " + r.at("ITEM") + " " + r.at("ITEMNO") + " " + r.at("AMOUNT"));
        return found;
    };
    // closeBox sets form to nullptr, so the next ending reopens the window.
    auto saveButton = [this] { form->SaveBitBtn->Click(); };
    auto closeBox = [this] {
        form->Close();
        Application->ProcessMessages();
        form = nullptr;  // freed by its close
    };
    struct Ending {
        const char* name;
        // Typed after patient 8 is chosen: item codes, "" a line left blank
        // (the first line is the one the receipt opens with).
        std::vector<std::string> typed;
        std::function<void()> act;
        // What is stored afterwards ("#" stands for the receipt's number).
        std::vector<std::string> receipt, storedLines;
        // ledgerRows counts ledger rows added: 3 for a save with lines, 0 when nothing or only a
        // 0.00 receipt is stored, and 6 for a save followed by Delete.
        int ledgerRows;
        std::vector<std::string> asked = {};
    };
    const char* const question = "Changes have been made to this receipt.\r\rSave this receipt now?";
    // In "Save again" the second click meets the blank next receipt and stores nothing more. In
    // "New" the unsaved receipt is dropped without any question, since asked is empty.
    const Ending endings[] = {
        {"Save", {"FRAME1"}, saveButton, {"# patient 8 105.00"}, {"# line 1 FRAME1 100.00"}, 3},
        {"Save, a blank first line and a blank line between",
         {"", "FRAME1", "", "EXAM"},
         saveButton,
         {"# patient 8 155.00"},
         {"# line 1 FRAME1 100.00", "# line 2 EXAM 50.00"},
         3},
        {"New", {"FRAME1"}, [this] { form->NewBitBtn->Click(); }, {}, {}, 0},
        {"Delete",
         {"FRAME1"},
         [&] {
             saveButton();
             form->OpenBitBtn->Click();
             form->DeleteBtn->Click();
         },
         {},
         {},
         6},
        {"Save again",
         {"FRAME1"},
         [&] {
             saveButton();
             saveButton();
         },
         {"# patient 8 105.00"},
         {"# line 1 FRAME1 100.00"},
         3},
        {"patient only and Save", {}, saveButton, {"# patient 8 0.00"}, {}, 0},
        {"the close box answered Yes with a patient only", {}, closeBox, {"# patient 8 0.00"}, {}, 0, {question}},
        {"the close box answered Yes with a blank line between two lines",
         {"EXAM", "", "LENS1"},
         closeBox,
         {"# patient 8 92.00"},
         {"# line 1 EXAM 50.00", "# line 2 LENS1 40.00"},
         3,
         {question}},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        if (!form)
            openForm();
        const std::vector<std::string> receiptsBefore = receipts(), linesBefore = lines();
        const size_t ledgerBefore = BooksChecker::Ledger(folder).size();
        choosePatient("8");
        for (size_t i = 0; i < ending.typed.size(); ++i) {
            // Each later line is posted while still blank, so a "" entry leaves an empty line
            // between filled ones.
            if (i > 0) {
                newLine();
                module->Temp2Table->Post();
            }
            if (!ending.typed[i].empty())
                fillLine(ending.typed[i]);
        }
        // Yes to every question; the receipt list answered with its last receipt.
        TDialogScript script;
        // Messages get Yes. The modal form, the receipt list opened by Open in the Delete ending,
        // takes its last receipt.
        script.AnswerRest([](const TDialogRequest& Request) {
            if (Request.Kind != TDialogKind::ModalForm)
                return TDialogAnswer{.Result = mrYes};
            return TDialogAnswer{.Act = [](TForm& Form) {
                auto& list = dynamic_cast<TLookupListForm&>(Form);
                list.Table()->Last();
                list.SelectButton->Click();
            }};
        });
        ending.act();
        std::vector<std::string> asked;
        for (const TDialogRequest& r : script.Shown())
            if (r.Kind != TDialogKind::ModalForm)
                asked.push_back(r.Text);
        EXPECT_EQ(asked, ending.asked);

        // After closeBox form is null, so the next-receipt checks are skipped.
        if (form) {
            // The blank next receipt: no number, and no line with anything in it.
            EXPECT_TRUE(form->NewReceiptFlag());
            EXPECT_EQ(Trim(form->ReceiptDBEdit->Text()), "");
            TDataSet* shownLines = form->LineItemDBGrid->DataLink()->DataSet();
            ASSERT_EQ(shownLines, module->Temp2Table);
            std::vector<std::string> held;
            // Any non-blank text or non-zero amount on a line of the next receipt is listed, so
            // the expected list is empty.
            for (shownLines->First(); !shownLines->Eof(); shownLines->Next()) {
                for (const char* text : {"Code", "Desc", "TYPE"})
                    if (!Trim(shownLines->FieldByName(text)->AsString()).empty())
                        held.push_back(std::string(text) + " " + shownLines->FieldByName(text)->AsString());
                for (const char* amount : {"Qty", "Price", "Cost"})
                    if (Cents::read(shownLines->FieldByName(amount)) != Currency())
                        held.push_back(std::string(amount) + " " + shownLines->FieldByName(amount)->AsString());
            }
            EXPECT_EQ(held, std::vector<std::string>{}) << "the lines of the next receipt";
        }

        std::vector<std::string> receiptsAfter = receipts(), linesAfter = lines();
        ASSERT_GE(receiptsAfter.size(), receiptsBefore.size());
        // A new receipt's number is the first word of the last Sales row. With no new row the
        // number stays empty, and those endings expect no rows to number.
        const std::string number = receiptsAfter.size() > receiptsBefore.size()
                                       ? receiptsAfter.back().substr(0, receiptsAfter.back().find(' '))
                                       : "";
        auto numbered = [&](std::vector<std::string> Texts) {
            for (std::string& text : Texts)
                text.replace(0, 1, number);
            return Texts;
        };
        std::vector<std::string> expectedReceipts = receiptsBefore, expectedLines = linesBefore;
        for (const std::string& r : numbered(ending.receipt))
            expectedReceipts.push_back(r);
        for (const std::string& l : numbered(ending.storedLines))
            expectedLines.push_back(l);
        EXPECT_EQ(receiptsAfter, expectedReceipts);
        EXPECT_EQ(linesAfter, expectedLines);
        for (const Record& line : BooksChecker::Records(folder, "SalesDtl.dbf"))
            EXPECT_NE(line.at("ITEMNO"), "") << "a stored line without an item, receipt " << line.at("RECEIPT");
        // The ledger grows by exactly the ending's count.
        EXPECT_EQ(BooksChecker::Ledger(folder).size(), ledgerBefore + size_t(ending.ledgerRows));
        EXPECT_EQ(broken(), std::vector<std::string>{});
    }
}

TEST_F(ReceiptFormTest, PaymentOpensThePaymentWindowOnThePatientsBalancesDue) {
    choosePatient("7");
    fillLine("FRAME1");
    const std::string number = [&] {
        TDialogScript script;
        TDialogAnswer payment;
        payment.Result = mrCancel;
        // The payment window opens editable on the patient's due balances; the first due row is
        // this receipt with its 105.00 balance.
        payment.Act = [&](TForm& Form) {
            auto& window = dynamic_cast<TPaymentForm&>(Form);
            EXPECT_FALSE(window.PaidWithDBCombo->ReadOnly());
            EXPECT_FALSE(window.PaymentAppliedDBEdit->ReadOnly());
            TTable* due = module->Temp4Table;
            due->First();
            ASSERT_FALSE(due->Eof());
            EXPECT_EQ(Trim(due->FieldByName("RECEIPT")->AsString()), form->Document().ReceiptNumber());
            EXPECT_EQ(Cents::read(due->FieldByName("BALANCE")), Currency(105));
        };
        // Saved first, then the payment window, closed without a payment.
        script.Answer(mrYes).Answer(payment).Answer(mrYes);
        form->PaymentBitBtn->Click();
        EXPECT_EQ(script.Shown()[0].Text, "Changes have been made to this receipt.\r\rSave this receipt now?");
        return form->Document().ReceiptNumber();
    }();
    EXPECT_FALSE(number.empty());
    EXPECT_FALSE(form->NewReceiptFlag()) << "the receipt stays on screen";
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

// A receipt stored by Print (its setup cancelled) or by Payment (the
// payment window closed without a payment) and kept on screen is an opened
// receipt: its "..." and account closed, the patient list not opened even
// when the button's handler runs, and its next Save leaves the receipt, its
// balance and its ledger rows on patient 8.
TEST_F(ReceiptFormTest, AReceiptStoredByPrintOrPaymentKeepsItsPatient) {
    struct Storing {
        const char* name;
        // A pointer to a member lets each storing click its own button on whichever form is
        // current.
        TBitBtn* TReceiptForm::*button;
        std::vector<TDialogAnswer> answers;
    };
    const Storing storings[] = {
        {"Print", &TReceiptForm::PrintBitBtn, {{.Result = mrCancel}}},
        {"Payment", &TReceiptForm::PaymentBitBtn, {{.Result = mrYes}, {.Result = mrCancel}, {.Result = mrYes}}},
    };
    for (const Storing& storing : storings) {
        SCOPED_TRACE(storing.name);
        form->NewBitBtnClick(form);
        choosePatient("8");
        fillLine("EXAM");
        {
            TDialogScript script;
            for (const TDialogAnswer& answer : storing.answers)
                script.Answer(answer);
            (form->*storing.button)->Click();
        }
        const std::string number = form->Document().ReceiptNumber();
        ASSERT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Sales.dbf", "RECEIPT", number), 1) << "stored";
        EXPECT_FALSE(form->NewReceiptFlag()) << "kept on screen";
        EXPECT_FALSE(form->AccountBitBtn->Enabled());
        EXPECT_FALSE(form->AccountDBEdit->Enabled());
        keepPicture(std::string("receipt-kept-after-") + storing.name);
        {
            TDialogScript script;
            // A patient pick is queued but stays unanswered, because the handler opens no list.
            script.Answer(pickPatient("7"));
            form->AccountBitBtnClick(form);
            EXPECT_EQ(script.Unanswered(), 1u) << "no patient list";
        }
        form->SaveBitBtn->Click();
        // Every Sales row with this number still names patient 8 after Save.
        for (const auto& receipt : BooksChecker::Records(company.DataDirectory(), "Sales.dbf")) {
            if (receipt.at("RECEIPT") == number) {
                EXPECT_EQ(receipt.at("PATID"), "8");
            }
        }
        EXPECT_EQ(broken(), std::vector<std::string>{});
    }
}

TEST_F(ReceiptFormTest, RatesAndCopiesThatAreNoNumbersCountAsZeroWithOneMessage) {
    // The form is deleted so that opening it again reads the changed Company.ini.
    delete form;
    form = nullptr;
    CompanyIni::File(company.DataDirectory()).Write(CompanyIni::SalesTaxRate, "abc");
    {
        TDialogScript script;
        script.Answer(mrOk);
        openForm();
        ASSERT_EQ(script.Shown().size(), 1u);
        // The one message names SalesTaxRate, and the rate counts as 0.
        EXPECT_NE(script.Shown()[0].Text.find("SalesTaxRate"), std::string::npos);
        EXPECT_EQ(shown(form->TaxLabel2), "Tax 0%");
    }

    TSettingsFile ini = CompanyIni::File(company.DataDirectory());
    ini.Write(CompanyIni::ReceiptCopies, "two");
    ini.Write(CompanyIni::AltTaxRate, "x");
    TDialogScript more;
    more.Answer(mrOk).Answer(mrOk);
    // Each read shows one message in turn, answered by the two queued OKs: ReceiptCopies falls
    // back to 1 and AltTaxRate to "0".
    EXPECT_EQ(ReceiptSettings::ReceiptCopies(company.DataDirectory()), 1);
    EXPECT_EQ(ReceiptSettings::altTaxRateText(company.DataDirectory()), "0");
    ASSERT_EQ(more.Shown().size(), 2u);
    EXPECT_NE(more.Shown()[0].Text.find("ReceiptCopies"), std::string::npos);
    EXPECT_NE(more.Shown()[1].Text.find("AltTaxRate"), std::string::npos);
}

TEST_F(ReceiptFormTest, OtherWindowsReachTheOneReceiptWindowToOpenAStoredReceipt) {
    choosePatient("8");
    fillLine("EXAM");
    ASSERT_TRUE(form->SaveReceipt());
    const std::string number = form->Document().ReceiptNumber();
    // The window is deleted so openStoredReceipt must create one through the registered form.
    delete form;
    form = nullptr;

    registerReceiptForm();
    openStoredReceipt(Application, number);  // the way the patient history asks
    TReceiptForm* shown = nullptr;
    // Finds the receipt window among the screen's forms.
    for (int i = 0; i < Screen->FormCount() && !shown; ++i)
        shown = dynamic_cast<TReceiptForm*>(Screen->Forms(i));
    ASSERT_NE(shown, nullptr);
    form = shown;
    EXPECT_TRUE(shown->Visible());
    EXPECT_EQ(shown->Document().ReceiptNumber(), number);
    // The stored total is EXAM's untaxed 50.00.
    EXPECT_EQ(Trim(shown->TotalLabel->Caption()), "$50.00");
    EXPECT_TRUE(shown->InsClaimBitBtn->Enabled());
    // showReceipt returns that same window rather than a second one.
    EXPECT_EQ(showReceipt(Application, number), shown) << "one receipt window";
}
