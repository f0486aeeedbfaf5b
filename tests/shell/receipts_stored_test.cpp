// Only the receipts a user saves are stored: the receipt window's Save,
// after whatever went before it (a refused Save, a rebuild refused for a
// cell typed and not left, an incoming call's Edit) and whatever follows it
// (another Save, the close box), leaves in Sales.dbf and SalesDtl.dbf the
// company's receipts and the one the user saved, never the blank receipt
// the window makes for the next sale.
#include "WindowsKeepPlace.h"

#include "app/IncomingCall.h"
#include "support/BooksChecker.h"
#include "support/Keyboard.h"

namespace {

using Record = std::map<std::string, std::string>;

// A press and release of the left button in the middle of Button, as the
// window system delivers them.
void clickButton(TWinControl* Button) {
    const QPointF at(Button->Width() / 2.0, Button->Height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, Button->Handle()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Button->Handle(), &e);
    }
    Application->ProcessMessages();
}

// The window's close box.
void closeBox(TForm* Window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(Window->Handle(), &close);
    Application->ProcessMessages();
}

// The fields a receipt and its lines are told apart by.
Record receiptOf(const Record& Stored) {
    return {{"RECEIPT", Stored.at("RECEIPT")}, {"PATID", Stored.at("PATID")}, {"TOTAL", Stored.at("TOTAL")}};
}
Record lineOf(const Record& Stored) {
    return {{"RECEIPT", Stored.at("RECEIPT")}, {"ITEM", Stored.at("ITEM")}, {"QTY", Stored.at("QTY")},
            {"DESC", Stored.at("DESC")}, {"AMOUNT", Stored.at("AMOUNT")}};
}

class ReceiptsStoredTest : public WindowsKeepPlaceTest {
public:
    void SetUp() override {
        WindowsKeepPlaceTest::SetUp();
        // BAKER's phone, for the incoming call.
        TTable* patients = DataModule1->PatientTable;
        ASSERT_TRUE(patients->Locate("ID", Variant(2), {}));
        patients->Edit();
        patients->FieldByName("PHONE1")->SetAsString(BakerPhone);
        patients->Post();
    }

    std::vector<Record> stored(const char* File, Record (*Fields)(const Record&)) const {
        std::vector<Record> records;
        for (const Record& record : BooksChecker::Records(company.DataDirectory(), File))
            records.push_back(Fields(record));
        return records;
    }

    // Edit Receipt, CARTER picked by the Account button, and a line typed
    // in the grid as a user types it: a Qty of 2, "Blue frame", 40.
    TReceiptForm* receiptForCarter() {
        TDialogScript script;
        script.AnswerRest(TryAnswers{});
        main->ReceiptSpeedButton->Click();
        auto* receipt = window<TReceiptForm>();
        if (!receipt) return nullptr;
        receipt->AccountBitBtn->Click();
        Application->ProcessMessages();
        TQmDBGrid* grid = receipt->LineItemDBGrid;
        grid->SetFocus();
        grid->SetSelectedIndex(0);
        renderControl(receipt);
        typeKeys("2");
        pressTab();
        pressTab();
        typeKeys("Blue frame");
        pressTab();
        typeKeys("40");
        pressTab();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        return receipt;
    }

    static constexpr const char* BakerPhone = "(555)123-4567";
};

// What the user does around the receipt's Save; Before runs once the
// receipt holds CARTER and the line, After once it was saved.
struct Sequence {
    const char* Name;
    std::function<void(ReceiptsStoredTest&, TReceiptForm&)> Before;
    std::function<void(ReceiptsStoredTest&, TReceiptForm&)> After;
    // The Qty the saved line has.
    const char* Qty = "2.00";
};

}  // namespace

TEST_F(ReceiptsStoredTest, OnlyTheReceiptTheUserSavedIsStored) {
    auto save = [](ReceiptsStoredTest&, TReceiptForm& Receipt) { clickButton(Receipt.SaveBitBtn); };
    const Sequence sequences[] = {
        {"Save", {}, {}},
        {"Save twice", {}, save},
        {"Save, then the close box", {}, [](ReceiptsStoredTest&, TReceiptForm& Receipt) { closeBox(&Receipt); }},
        {"a Save refused for the patient window's typing, then Save",
         [](ReceiptsStoredTest& Test, TReceiptForm& Receipt) {
             TPatientInfoDlg* patient = openBaker(Test.main);
             ASSERT_NE(patient, nullptr);
             type(editOf(patient, "EMPLOYER"), "Optician");
             editOf(patient, "EMPLOYER")->SendKey(VK_TAB);
             Receipt.SetFocus();
             clickButton(Receipt.SaveBitBtn);
             patient->OKbtn->Click();
             Application->ProcessMessages();
         },
         {}},
        {"Rebuild Indexes with a Qty typed and not left, then Save",
         [](ReceiptsStoredTest& Test, TReceiptForm& Receipt) {
             TQmDBGrid* grid = Receipt.LineItemDBGrid;
             grid->SetFocus();
             grid->SetSelectedIndex(0);
             renderControl(&Receipt);
             typeKeys("3");
             Test.main->MenuItem("RebuildIndexes1")->Action()->trigger();
             if (auto* rebuild = Test.window<TRebuildDlg>()) {
                 rebuild->OKBtn->Click();
                 Application->ProcessMessages();
                 if (Test.window<TRebuildDlg>() == rebuild) rebuild->Close();
             }
             Application->ProcessMessages();
         },
         {}, "3.00"},
        {"an incoming call's Edit, then Save",
         [](ReceiptsStoredTest& Test, TReceiptForm&) {
             auto* call = CreateForm<TIncomingCallForm>(Test.main);
             call->PhoneNumberLabel->SetCaption(BakerPhone);
             call->Show();
             Application->ProcessMessages();
             ASSERT_EQ(call->FoundPatientID(), 2);
             call->BitBtn1->Click();
             Application->ProcessMessages();
             EXPECT_NE(lastOwned<TPatientInfoDlg>(call), nullptr) << "the caller's record window";
         },
         {}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.Name);
        std::vector<Record> receipts = stored("Sales.dbf", receiptOf);
        std::vector<Record> lines = stored("SalesDtl.dbf", lineOf);
        TReceiptForm* receipt = receiptForCarter();
        ASSERT_NE(receipt, nullptr);
        {
            TDialogScript script;
            script.AnswerRest(TryAnswers{});
            if (sequence.Before) sequence.Before(*this, *receipt);
            clickButton(receipt->SaveBitBtn);
            if (sequence.After) sequence.After(*this, *receipt);
            Application->ProcessMessages();
            for (const std::string& message : messagesShown(script))
                EXPECT_EQ(message.find("was saved, but"), std::string::npos) << message;
        }
        KeepPicture(renderControl(window<TForm>()), std::string("after ") + sequence.Name);
        {
            // Whatever is open closes; no question may store anything.
            TDialogScript script;
            script.AnswerRest(always(mrNo));
            for (int i = main->ComponentCount() - 1; i >= 0; --i)
                if (auto* other = i < main->ComponentCount() ? dynamic_cast<TForm*>(main->Components(i)) : nullptr;
                    other && other->Visible())
                    closeBox(other);
            Application->ProcessMessages();
        }

        const std::string number = std::to_string(std::stoi(receipts.back().at("RECEIPT")) + 1);
        receipts.push_back({{"RECEIPT", number}, {"PATID", "3"}, {"TOTAL", sequence.Qty == std::string("3.00") ? "120.00" : "80.00"}});
        lines.push_back({{"RECEIPT", number}, {"ITEM", "1"}, {"QTY", sequence.Qty}, {"DESC", "Blue frame"},
                         {"AMOUNT", receipts.back().at("TOTAL")}});
        EXPECT_EQ(stored("Sales.dbf", receiptOf), receipts) << "the company's receipts and CARTER's";
        EXPECT_EQ(stored("SalesDtl.dbf", lineOf), lines) << "their lines";
    }
}
