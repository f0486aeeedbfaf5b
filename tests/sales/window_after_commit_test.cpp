// What follows a stored document in its window needs the window's scratch
// tables made anew: the deposit shown again, the payment or receipt window
// cleared for the next one. With the scratch folder refusing changes (its
// old files in it, as a shop finds them), each window says in one message
// that the document was saved or deleted and why the window could not
// follow, naming the first failure in words, and is left offering only New
// and Open, unable to store or delete the same document again; once the
// folder takes changes, the window goes on. A window that cannot make its
// scratch tables for a new document says "Create Failed", the file, its
// folder and why, and nothing after.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "DepositFixture.h"
#include "ScratchReadOnly.h"

#include "app/ListSelection.h"
#include "controls/Qmdbgrid.h"
#include "os/FileIo.h"
#include "sales/DepositForm.h"
#include "sales/PaymentForm.h"
#include "sales/ReceiptForm.h"
#include "support/PageImages.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"

namespace {

// A window's buttons: those that must not act, and those left to act.
struct Buttons {
    std::vector<TBitBtn*> off, on;
};

Buttons buttonsOf(TDepositForm* Window) {
    return {{Window->SaveBtn, Window->PrintBtn, Window->DeleteBtn}, {Window->OpenBtn, Window->NewBtn}};
}
Buttons buttonsOf(TPaymentForm* Window) {
    return {{Window->SaveBtn, Window->DeleteBtn, Window->AccountBitBtn, Window->StatementBtn},
            {Window->OpenBitBtn, Window->NewBtn}};
}
Buttons buttonsOf(TReceiptForm* Window) {
    return {{Window->SaveBitBtn, Window->DeleteBtn, Window->PrintBitBtn, Window->LabRxBitBtn, Window->AccountBitBtn,
             Window->PaymentBitBtn},
            {Window->NewBitBtn, Window->OpenBitBtn}};
}

void expectButtons(const Buttons& Expected) {
    for (TBitBtn* off : Expected.off)
        EXPECT_FALSE(off->Enabled()) << off->Caption();
    for (TBitBtn* on : Expected.on)
        EXPECT_TRUE(on->Enabled()) << on->Caption();
}

class WindowAfterCommitTest : public DepositTest {
protected:
    void SetUp() override {
        DepositTest::SetUp();
        registerDepositForm();
        registerPaymentForm();
    }
    void TearDown() override {
        window.reset();
        os::ClearFileFaults();
        DepositTest::TearDown();
    }

    // The window before goes first: a payment window holds the patient
    // list's hand-off from its creation to its end.
    template <class Form>
    Form* open() {
        window.reset();
        auto* opened = CreateForm<Form>(nullptr);
        window.reset(opened);
        opened->Show();
        Application->ProcessMessages();
        return opened;
    }

    // A double click on the item of Payment, and the mouse let go.
    void clickItem(TDepositForm* Window, const std::string& Payment) {
        TTable* temp6 = module->Temp6Table;
        for (temp6->First(); !temp6->Eof(); temp6->Next())
            if (Trim(temp6->FieldByName("PaymentID")->AsString()) == Payment) {
                Window->DepositDBGridDblClick(Window->DepositDBGrid);
                Window->DepositDBGridMouseUp(Window->DepositDBGrid, mbLeft, {}, 0, 0);
                return;
            }
        ADD_FAILURE() << "no item for payment " << Payment;
    }
    // The window filled for Patient as the patient list fills it, Amount
    // applied to the first receipt and paid by check.
    void fillPayment(TPaymentForm* Window, const std::string& Patient, const std::string& Amount) {
        module->PatientTable->SetIndexName("ID");
        ASSERT_TRUE(module->Xbase1->Seek(Patient));
        listSelection().AddBalancesDue();
        TTable* temp4 = module->Temp4Table;
        temp4->First();
        temp4->Edit();
        temp4->FieldByName("PAYMENT")->SetAsString(Amount);
        temp4->Post();
        Window->CalcPayment();
        module->Temp3Table->Edit();
        module->Temp3Table->FieldByName("PAIDWITH")->SetAsString("Check");
        module->Temp3Table->FieldByName("TENDERED")->SetAsString(Amount);
        module->Temp3Table->Post();
        Window->TotalAmountPaid(Window);
    }
    // The receipt numbers stored, and the one stored since Before.
    std::map<std::string, int> receipts() {
        return BooksChecker::CountsOf(company.DataDirectory(), "Sales.dbf", "RECEIPT");
    }
    std::string receiptSince(const std::map<std::string, int>& Before) {
        for (const auto& [number, count] : receipts())
            if (!Before.count(number))
                return number;
        ADD_FAILURE() << "no receipt stored";
        return "";
    }
    int stored(const char* File, const char* Field, const std::string& Number) {
        return BooksChecker::CountWhere(company.DataDirectory(), File, Field, Number);
    }
    // The old files of the windows' scratch tables, as a shop finds them.
    void leaveScratchFiles() {
        TDataModule1& m = *module;
        for (auto [table, engine, layout] : {std::tuple{m.Temp3Table, m.Temp3Xbase, &ScratchTables::Temp3()},
                                             std::tuple{m.Temp4Table, m.Temp4Xbase, &ScratchTables::Temp4()},
                                             std::tuple{m.Temp5Table, m.Temp5Xbase, &ScratchTables::Temp5()},
                                             std::tuple{m.Temp6Table, m.Temp6Xbase, &ScratchTables::Temp6()}})
            ASSERT_TRUE(ScratchTables::Reopen(table, engine, *layout));
    }

    std::unique_ptr<TForm> window;
};

TEST_F(WindowAfterCommitTest, EachWindowSaysTheDocumentIsStoredAndWhyItCouldNotFollowAndCannotStoreItAgain) {
    const std::string refused = " Permission was refused in temp: ";
    TDepositForm* depositWindow = nullptr;
    TPaymentForm* paymentWindow = nullptr;
    TReceiptForm* receiptWindow = nullptr;
    std::string number, cash, check, applied;
    std::map<std::string, int> before;
    // The deposit window lists nothing: nothing to tick, total or choose.
    auto depositListsNothing = [&](const std::string& Caption) {
        EXPECT_EQ(depositWindow->Caption(), Caption);
        EXPECT_FALSE(module->Temp6Table->Active());
        EXPECT_EQ(depositWindow->TotalLabel->Caption(), "");
        TQmDBGrid* grid = depositWindow->DepositDBGrid;
        grid->OnDblClick(grid);
        grid->OnMouseUp(grid, mbLeft, {}, 0, 0);
        EXPECT_FALSE(depositWindow->TypeDepositRadioGroup->Enabled());
    };

    struct Case {
        const char* what;
        // The window on screen with the document to store or delete.
        std::function<void()> start;
        // The tables whose old files are gone before the folder refuses changes.
        std::vector<const TTableSchema*> gone = {};
        bool asks = false;  // the delete asks first, answered Yes
        // The user's act; a save notes the number it stored under.
        std::function<void()> act;
        // The message's beginning, then the first failure's cause.
        std::function<std::string()> says;
        std::string cause;
        // How many stand stored under the document's number: 1 saved, 0 deleted.
        std::function<int()> storedNow;
        int expected = 0;
        std::function<Buttons()> buttons;
        // What else the window shows, then what it does once the folder takes changes again.
        std::function<void()> shows = [] {}, goesOn = [] {};
    };
    const Case cases[] = {
        {.what = "deposit save",
         .start =
             [&] {
                 cash = paidReceipt("7", "60.00", "Cash");
                 check = paidReceipt("8", "40.00", "Check", "1042");
                 depositWindow = open<TDepositForm>();
                 clickItem(depositWindow, cash);
                 clickItem(depositWindow, check);
             },
         .act =
             [&] {
                 depositWindow->SaveBtn->Click();
                 number = depositWindow->Document().SelectedDepositID();
             },
         .says = [&] { return "Deposit " + number + " was saved, but its list could not be shown again."; },
         .cause = refused + "TEMP5.DBF could not be removed.",
         .storedNow = [&] { return stored("Deposit.dbf", "ID", number); },
         .expected = 1,
         .buttons = [&] { return buttonsOf(depositWindow); },
         .shows =
             [&] {
                 EXPECT_EQ(depositedMark(cash), "T " + number);
                 EXPECT_TRUE(depositWindow->Saved()) << "closing asks nothing";
                 depositListsNothing("Deposit " + number);
                 const QImage picture = renderControl(depositWindow);
                 EXPECT_EQ(picture.size(), QSize(depositWindow->Width(), depositWindow->Height()));
                 KeepPicture(picture, "deposit-form-saved-not-listed");
             },
         .goesOn =
             [&] {
                 // Opened, the stored deposit is listed whole.
                 TDialogScript script;
                 script.Answer([&](TForm& list) {
                     listSelection().SelectedDepositID = number;
                     list.SetModalResult(mrOk);
                 });
                 depositWindow->OpenBtn->Click();
                 EXPECT_EQ(depositWindow->Caption(), "Deposit " + number);
                 EXPECT_EQ(items(), (std::vector<std::string>{cash + ":60", check + ":40"}));
                 EXPECT_TRUE(depositWindow->DeleteBtn->Enabled());
             }},
        {.what = "deposit delete, the old scratch files gone",
         .start =
             [&] {
                 cash = paidReceipt("7", "25.00", "Cash");
                 depositWindow = open<TDepositForm>();
                 clickItem(depositWindow, cash);
                 depositWindow->SaveBtn->Click();
                 number = depositWindow->Document().SelectedDepositID();
             },
         .gone = {&ScratchTables::Temp5(), &ScratchTables::Temp6()},
         .asks = true,
         .act = [&] { depositWindow->DeleteBtn->Click(); },
         .says =
             [&] {
                 return "Deposit " + number +
                        " was deleted, but the payments waiting for a deposit could not be listed.";
             },
         .cause = refused + "TEMP5.DBF could not be created.",
         .storedNow = [&] { return stored("Deposit.dbf", "ID", number); },
         .buttons = [&] { return buttonsOf(depositWindow); },
         .shows =
             [&] {
                 EXPECT_EQ(depositedMark(cash), "F ");
                 depositListsNothing("New Deposit");
             },
         .goesOn =
             [&] {
                 // New lists the payment given back.
                 depositWindow->NewBtn->Click();
                 EXPECT_EQ(items(), std::vector<std::string>{cash + ":25"});
                 EXPECT_TRUE(depositWindow->SaveBtn->Enabled());
             }},
        {.what = "payment save, the old scratch file named otherwise on the disk",
         .start =
             [&] {
                 receiptOf("7", "60.00");
                 paymentWindow = open<TPaymentForm>();
                 fillPayment(paymentWindow, "7", "60");
                 // As an older program left it: the message names it as this one does.
                 const std::string file = os::MapPath(ScratchTables::FileName(ScratchTables::Temp3()));
                 std::filesystem::rename(file, os::ExtractFilePath(file) + "temp3.dbf");
             },
         .act =
             [&] {
                 paymentWindow->SaveBtn->Click();
                 const std::string shown = "Payment/Refund ";
                 EXPECT_EQ(paymentWindow->Caption().rfind(shown, 0), 0u);
                 number = paymentWindow->Caption().substr(shown.size());
             },
         .says =
             [&] {
                 return "Payment " + number + " was saved, but the window could not be cleared for the next payment.";
             },
         .cause = refused + "Temp3.dbf could not be removed.",
         .storedNow = [&] { return stored("Pymt.dbf", "ID", number); },
         .expected = 1,
         .buttons = [&] { return buttonsOf(paymentWindow); },
         .shows = [&] { EXPECT_TRUE(paymentWindow->StoredPayment()) << "closing asks nothing"; },
         .goesOn =
             [&] {
                 // New clears the window for the next payment.
                 TDialogScript script;
                 script.Answer(mrCancel);  // the patient list
                 paymentWindow->NewBtn->Click();
                 EXPECT_TRUE(paymentWindow->Document().Made());
                 EXPECT_FALSE(paymentWindow->SaveBtn->Enabled()) << "until a patient is chosen";
                 EXPECT_TRUE(paymentWindow->AccountBitBtn->Enabled());
             }},
        {.what = "payment delete",
         .start =
             [&] {
                 applied = receiptOf("7", "45.00");
                 number = pay("7", {"45.00"}, "Cash");
                 paymentWindow = open<TPaymentForm>();
                 TDialogScript script;
                 script.Answer([&](TForm& list) {
                     listSelection().SelectedPaymentID = number;
                     list.SetModalResult(mrOk);
                 });
                 paymentWindow->OpenBitBtn->Click();
             },
         .asks = true,
         .act = [&] { paymentWindow->DeleteBtn->Click(); },
         .says =
             [&] {
                 return "Payment " + number +
                        " was deleted, but the window could not be cleared for the next payment.";
             },
         .cause = refused + "Temp3.dbf could not be removed.",
         .storedNow = [&] { return stored("Pymt.dbf", "ID", number); },
         .buttons = [&] { return buttonsOf(paymentWindow); },
         .shows =
             [&] {
                 EXPECT_EQ(paymentWindow->Caption(), "New Payment/Refund");
                 EXPECT_EQ(figure("Sales " + applied), Currency(45)) << "the receipt is open again";
             }},
        {.what = "receipt save",
         .start =
             [&] {
                 receiptWindow = open<TReceiptForm>();
                 fillReceipt("8", {{"EXAM", "1", "50.00", false}});
                 before = receipts();
             },
         .act =
             [&] {
                 receiptWindow->SaveBitBtn->Click();
                 number = receiptSince(before);
             },
         .says =
             [&] {
                 return "Receipt " + number + " was saved, but the window could not be cleared for the next receipt.";
             },
         .cause = refused + "TEMP1.DBF could not be removed.",
         .storedNow = [&] { return stored("Sales.dbf", "RECEIPT", number); },
         .expected = 1,
         .buttons = [&] { return buttonsOf(receiptWindow); },
         .shows =
             [&] {
                 EXPECT_FALSE(module->ReceiptChanged) << "closing asks nothing";
                 // Enter in the receipt box stores nothing and says nothing.
                 TDialogScript script;
                 char enter = '\r';
                 receiptWindow->ReceiptDBEdit->OnKeyPress(receiptWindow->ReceiptDBEdit, enter);
                 EXPECT_EQ(script.Shown().size(), 0u);
                 KeepPicture(renderControl(receiptWindow), "receipt-form-saved-not-cleared");
             },
         .goesOn =
             [&] {
                 receiptWindow->NewBitBtn->Click();
                 EXPECT_TRUE(receiptWindow->SaveBitBtn->Enabled());
                 EXPECT_TRUE(receiptWindow->AccountBitBtn->Enabled());
                 EXPECT_TRUE(receiptWindow->PaymentBitBtn->Enabled());
             }},
        {.what = "receipt delete",
         .start =
             [&] {
                 receiptWindow = open<TReceiptForm>();
                 fillReceipt("8", {{"EXAM", "1", "30.00", false}});
                 before = receipts();
                 receiptWindow->SaveBitBtn->Click();
                 number = receiptSince(before);
                 ASSERT_TRUE(receiptWindow->OpenReceipt(number));
             },
         .act = [&] { receiptWindow->DeleteBtn->Click(); },
         .says =
             [&] {
                 return "Receipt " + number +
                        " was deleted, but the window could not be cleared for the next receipt.";
             },
         .cause = refused + "TEMP1.DBF could not be removed.",
         .storedNow = [&] { return stored("Sales.dbf", "RECEIPT", number); },
         .buttons = [&] { return buttonsOf(receiptWindow); },
         .shows = [&] { EXPECT_FALSE(module->ReceiptChanged) << "closing asks nothing"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.start();
        std::vector<std::string> shown;
        {
            ScratchReadOnly readOnly(c.gone);
            TDialogScript script;
            if (c.asks)
                script.Answer(mrYes);
            script.Answer(mrOk);
            c.act();
            for (size_t i = c.asks ? 1 : 0; i < script.Shown().size(); ++i)
                shown.push_back(script.Shown()[i].Text);
        }
        EXPECT_EQ(shown, std::vector<std::string>{c.says() + c.cause});
        EXPECT_EQ(c.storedNow(), c.expected);
        expectButtons(c.buttons());
        c.shows();
        EXPECT_EQ(broken(), std::vector<std::string>{});
        c.goesOn();
        if (HasFailure())
            return;
    }
}

TEST_F(WindowAfterCommitTest, AWindowThatCannotMakeItsScratchTablesSaysWhyOnceAndOffersNothingToSave) {
    TDepositForm* depositWindow = nullptr;
    TPaymentForm* paymentWindow = nullptr;
    TReceiptForm* receiptWindow = nullptr;
    struct Case {
        const char* what;
        std::function<void()> act;  // makes the window's scratch tables anew, and fails
        std::string said;
        std::function<Buttons()> buttons;
        // What the user does next: nothing is said.
        std::function<void()> next;
    };
    const Case cases[] = {
        {.what = "the deposit window opened with the scratch folder refusing changes",
         .act =
             [&] {
                 ScratchReadOnly readOnly;
                 depositWindow = open<TDepositForm>();
             },
         .said = "Create Failed. Permission was refused in temp: TEMP5.DBF could not be removed.",
         .buttons = [&] { return buttonsOf(depositWindow); },
         .next =
             [&] {
                 depositWindow->DepositDBGrid->OnDblClick(depositWindow->DepositDBGrid);
                 depositWindow->CoinsDBEdit->OnExit(depositWindow->CoinsDBEdit);
             }},
        {.what = "the payment window opened with the scratch folder refusing changes",
         .act =
             [&] {
                 ScratchReadOnly readOnly;
                 paymentWindow = open<TPaymentForm>();
             },
         .said = "Create Failed. Permission was refused in temp: Temp3.dbf could not be removed.",
         .buttons = [&] { return buttonsOf(paymentWindow); },
         .next =
             [&] {
                 // A click on the patient's name opens no list.
                 paymentWindow->PatientDBEdit->Click();
                 EXPECT_TRUE(paymentWindow->StoredPayment()) << "closing asks nothing";
             }},
        {.what = "receipt New, its memo file not creatable",
         .act =
             [&] {
                 receiptWindow = open<TReceiptForm>();
                 // The last file a New creates is temp2's memo.
                 const uint64_t creates = os::FileCalls(os::FileOp::Create);
                 receiptWindow->NewBitBtn->Click();
                 os::FailFileCall(os::FileOp::Create, os::FileCalls(os::FileOp::Create) - creates, ENOSPC);
                 receiptWindow->NewBitBtn->Click();
                 os::ClearFileFaults();
             },
         .said = "Create Failed. The disk holding temp is full: TEMP2.SMT could not be created.",
         .buttons = [&] { return buttonsOf(receiptWindow); },
         .next =
             [&] {
                 // Enter in the receipt box and closing: no word of a date.
                 char enter = '\r';
                 receiptWindow->ReceiptDBEdit->OnKeyPress(receiptWindow->ReceiptDBEdit, enter);
                 EXPECT_TRUE(receiptWindow->askToSave());
             }},
        {.what = "receipt New, its old header file not removable",
         .act =
             [&] {
                 receiptWindow = open<TReceiptForm>();
                 // The first file a New removes is temp1's table.
                 os::FailFileCall(os::FileOp::Remove, 1, EIO);
                 receiptWindow->NewBitBtn->Click();
                 os::ClearFileFaults();
             },
         .said = "Create Failed. The disk holding temp reported a read or write error: TEMP1.DBF could not be "
                 "removed.",
         .buttons = [&] { return buttonsOf(receiptWindow); },
         // Payment, though not offered, opens no payment window.
         .next = [&] { receiptWindow->PaymentBitBtn->Click(); }},
    };
    leaveScratchFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TDialogScript script;
            script.Answer(mrOk);
            c.act();
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Shown()[0].Text, c.said);
        }
        expectButtons(c.buttons());
        TDialogScript script;
        c.next();
        EXPECT_EQ(script.Shown().size(), 0u) << script.Shown()[0].Text;
    }
}

}  // namespace
