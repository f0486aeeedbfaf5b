// Commands of other windows beside a record window that holds typing: the
// window stays on its record with its typing, and a command that would move
// or store it is refused in words before it writes anything.
// - ThePatientWindowStaysOnItsPatientWhateverOtherCommandsDo: the patient
//   window, idle or typed, beside every command of the menu and toolbar.
// - ACommandRefusedForAnotherWindowsTypingWritesNothingFirst: receipt and
//   payment saves, the SDF export and the balance rebuild refused for the
//   patient window's typing take no number, leave no deleted record and
//   keep the old export; after the window's OK each works.
// - ACommandThatAsksIsRefusedBeforeItAsks: the lists' Delete, the
//   receipt's and the payment's Delete, Rebuild Indexes, New Company, Open
//   Company and Exit beside a window holding typing say the refusal first
//   and ask nothing; New and Open Company beside a receipt being typed or
//   payments ticked for a deposit too, and that work, after Rebuild
//   Indexes, is saved in the company it was typed for.
// - TheReceiptsLinesStayInViewBehindARefusal: a receipt's save refused
//   for the patient window's typing leaves its lines on the screen, greyed
//   with its grid, while the message is up.
// - ARefusalInAModalWindowNamesTheWayOut: Payments' Account "..." beside
//   the typed patient window says to close the payment window first.
#include "WindowsKeepPlace.h"

#include "app/InstallLayout.h"
#include "app/NewCompany.h"
#include "sales/DepositDocument.h"
#include "sales/DepositForm.h"
#include "support/BooksChecker.h"

#include <QImage>

namespace {

class RefusedCommandTest : public WindowsKeepPlaceTest {
protected:
    // Receipt > New, the patient the lookup picks, a frame on the first line.
    TReceiptForm* newReceiptWithAFrame() {
        main->ReceiptSpeedButton->Click();
        auto* receipt = window<TReceiptForm>();
        receipt->NewBitBtn->Click();
        receipt->AccountBitBtn->Click();
        receipt->ItemQmDBLookupCombo->SetText("FR1");
        receipt->ItemQmDBLookupComboExit(receipt);
        receipt->CalcCost();
        return receipt;
    }
};

// What the patient window holds while other commands run.
enum class Held { Nothing, Occupation, ExamComplaint };

// Every item of the main window's menu that runs something, found by
// walking the menu as it is built.
void menuCommands(TMenuItem* Item, std::vector<TMenuItem*>& Commands) {
    if (!Item->Visible() || !Item->Enabled()) return;
    if (Item->Count() == 0 && Item->OnClick) Commands.push_back(Item);
    for (int i = 0; i < Item->Count(); ++i) menuCommands(Item->Items(i), Commands);
}

// What the screen shows of a grid's cells: its part of its window's
// picture, less its scroll bars.
QImage cellsOnScreen(TCustomGrid* Grid) {
    const QImage grid = ShownOnScreen(Grid->Handle());
    if (grid.isNull()) ADD_FAILURE() << "the window keeps no picture of its own";
    return grid.copy(0, 0, Grid->ClientWidth(), Grid->ClientHeight());
}

}  // namespace

// The patient window open on BAKER (second in the file, third by name), with
// nothing typed, its Occupation typed, or its exam's Complaint typed; then
// every command of the main menu and toolbar, the patient lookups with a
// pick, a receipt of ADAMS's Payment button, the Claims and Carry-Out lists
// with a row clicked, Monthly Statements cancelled and previewed; every
// report and label run prints on the PDF printer. After
// each the window is on BAKER with its typing, the patient and exam files
// are as they were, and the window's OK stores on BAKER.
TEST_F(RefusedCommandTest, ThePatientWindowStaysOnItsPatientWhateverOtherCommandsDo) {
    // Under the test root, kept with it for a person to look at.
    ScopedEnv prints{"QUENMARK_PRINT_DIR", os::InstallRoot() + "/prints/windows-keep-place"};
    ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
    struct Command {
        std::string Name;
        std::function<void()> Run;
        TryAnswers Answers{};
    };
    std::vector<Command> commands;
    std::vector<TMenuItem*> items;
    TMainMenu* bar = main->Menu();
    for (int i = 0; i < bar->Items()->Count(); ++i) menuCommands(bar->Items()->Items(i), items);
    for (TMenuItem* item : items) commands.push_back({item->Name(), [item] { item->Click(); }});
    for (int i = 0; i < main->ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TSpeedButton*>(main->Components(i)))
            commands.push_back({button->Name(), [button] { button->Click(); }});
    // Payments' Account "..." is walked above: the payment window's answer picks its patient.
    auto lastList = [this] { return window<TLookupListForm>(); };
    commands.push_back({"Monthly Statements cancelled", [this] { main->MenuItem("MonthlyStatements1")->Click(); },
                        {TryAnswers::Cancel}});
    commands.push_back({"Monthly Statements previewed", [this] { main->MenuItem("MonthlyStatements1")->Click(); },
                        {TryAnswers::Preview}});
    commands.push_back({"Receipt > New > Account ... picked", [this] {
                            main->ReceiptSpeedButton->Click();
                            if (auto* receipt = window<TReceiptForm>()) {
                                receipt->NewBitBtn->Click();
                                receipt->AccountBitBtn->Click();
                            }
                        }});
    commands.push_back({"Receipt > Open > ADAMS's receipt > Payment", [this] {
                            main->ReceiptSpeedButton->Click();
                            if (auto* receipt = window<TReceiptForm>()) {
                                receipt->OpenBitBtn->Click();
                                receipt->PaymentBitBtn->Click();
                            }
                        }});
    commands.push_back({"Claims list, row clicked, claim's Lookup picked", [this, lastList] {
                            main->ClaimSpeedButton->Click();
                            if (TLookupListForm* claims = lastList()) {
                                claims->qmDBGrid1->Click();
                                claims->EditButton->Click();
                                if (auto* claim = window<TInsuranceClaimDlg>()) claim->BitBtn2->Click();
                            }
                        }});
    commands.push_back({"Carry-Out list, row clicked", [this, lastList] {
                            main->MenuItem("CarryOutStatement1")->Click();
                            if (TLookupListForm* carryOut = lastList()) {
                                type(carryOut->Edit1, "CARTER");
                                carryOut->BitBtn1->Click();
                            }
                        }});

    const ListWindow patients = Patients;
    for (Held held : {Held::Nothing, Held::Occupation, Held::ExamComplaint}) {
        const std::string state = held == Held::Nothing      ? "nothing typed"
                                  : held == Held::Occupation ? "Occupation typed"
                                                             : "exam typed";
        SCOPED_TRACE(state);
        TPatientInfoDlg* patient = openBaker(main);
        ASSERT_NE(patient, nullptr);
        TDBEdit* occupation = editOf(patient, "EMPLOYER");
        TDBEdit* complaint = editOf(patient, "COMPLAINT");
        ASSERT_TRUE(occupation && complaint);
        if (held == Held::Occupation) {
            type(occupation, "Optician");
            occupation->SendKey(VK_TAB);
        } else if (held == Held::ExamComplaint) {
            patient->PageControl1->SetActivePage(patient->IncidentTabSheet);
            type(complaint, "Halos");
        }
        const std::string notice = "Save or cancel the change in the BAKER window first.";

        for (const Command& command : commands) {
            SCOPED_TRACE(command.Name);
            const std::string patientsBefore = fileBytes(company.File("Patient.dbf"));
            const std::string examsBefore = fileBytes(company.File("Incident.dbf"));
            std::vector<std::string> messages;
            {
                TDialogScript script;
                script.AnswerRest(command.Answers);
                // What a command raises is shown, as the event loop shows it.
                try {
                    command.Run();
                } catch (...) {
                    Application->HandleException(main);
                }
                Application->ProcessMessages();
                messages = messagesShown(script);
                for (int i = main->ComponentCount() - 1; i >= 0; --i)
                    if (auto* other = dynamic_cast<TForm*>(main->Components(i)); other && other != patient)
                        other->Close();
                Application->ProcessMessages();
            }
            ASSERT_EQ(window<TPatientInfoDlg>(), patient) << "the window stays open";
            EXPECT_EQ(patient->Caption(), "BAKER");
            EXPECT_EQ(Trim(DataModule1->PatientTable->FieldByName("ID")->AsString()), "2") << "on its patient";
            for (const std::string& message : messages) {
                if (message.rfind("Save or cancel", 0) == 0) {
                    EXPECT_EQ(message, notice) << "the window named as it stands";
                }
            }
            if (held == Held::Nothing)
                EXPECT_EQ(std::count(messages.begin(), messages.end(), notice), 0);
            else
                EXPECT_EQ(held == Held::Occupation ? occupation->Text() : complaint->Text(),
                          held == Held::Occupation ? "Optician" : "Halos")
                    << "the typing stays in the window";
            EXPECT_TRUE(fileBytes(company.File("Patient.dbf")) == patientsBefore) << "no patient written";
            EXPECT_TRUE(fileBytes(company.File("Incident.dbf")) == examsBefore) << "no exam written";
        }
        KeepPicture(renderControl(patient), "patient window after every command, " + state);

        TDialogScript script;
        script.AnswerRest(TryAnswers{});
        const std::string stored = "Stored " + std::to_string(static_cast<int>(held));
        patient->PageControl1->SetActivePage(patient->PatientTabSheet);
        type(occupation, stored);
        patient->OKbtn->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        EXPECT_EQ(storedColumn(patients), (std::vector<std::string>{"", stored, "", ""})) << "stored on BAKER alone";
        if (held == Held::ExamComplaint) {
            EXPECT_NE(fileBytes(company.File("Incident.dbf")).find("Halos"), std::string::npos) << "and the exam";
        }
        if (window<TPatientInfoDlg>()) window<TPatientInfoDlg>()->Close();
        Application->ProcessMessages();
    }
}

namespace {

// Records marked deleted in a table's file; -1 when it cannot be read.
int deletedRecords(const std::string& File) {
    const std::string bytes = fileBytes(File);
    if (bytes.size() < 32) return -1;
    auto at = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(bytes[i])); };
    const size_t count = at(4) | at(5) << 8 | at(6) << 16 | at(7) << 24;
    const size_t header = at(8) | at(9) << 8, length = at(10) | at(11) << 8;
    int deleted = 0;
    for (size_t record = 0; record < count && header + (record + 1) * length <= bytes.size(); ++record)
        deleted += bytes[header + record * length] == '*';
    return deleted;
}

// A command that another window's typing refuses: what it says was not
// done, its window opened and filled before the typing (Open, which gives
// back the press that is refused), and what shows it worked.
struct RefusedCommand {
    const char* Name;
    const char* NotDone;
    std::function<std::function<void()>()> Open;
    std::function<void(const std::vector<std::string>& Messages)> Worked;
};

}  // namespace

// A receipt and a payment filled in, then the patient window on BAKER given
// an Occupation: the receipt's Save, its Payment button answered Yes (or,
// the receipt unchanged, at once), the payment's Save, the SDF export and
// Rebuild Account Balances each say what
// was not done and which window holds the change, and write nothing: the
// sales, ledger and payment files byte for byte (no number taken, no record
// left deleted), the last export file too. After the window's OK the same
// press works.
TEST_F(RefusedCommandTest, ACommandRefusedForAnotherWindowsTypingWritesNothingFirst) {
    const std::vector<std::string> files = {"Sales.dbf", "SalesDtl.dbf", "Ledger.dbf", "Pymt.dbf",
                                            "PymtDtl.dbf", "Patient.dbf", "patient.sdf"};
    // A front desk's answers: a patient list picks Pick, the receipt's
    // question and a window's close are answered Yes, a payment window
    // opened by the receipt is cancelled.
    std::string pick;
    auto answers = [&pick](const TDialogRequest& Request) {
        TDialogAnswer answer;
        const bool offersNo = std::find(Request.Buttons.begin(), Request.Buttons.end(), "No") != Request.Buttons.end();
        const bool yes = Request.Text.rfind("Close the ", 0) == 0 ||
                         Request.Text.find("Save this receipt now?") != std::string::npos;
        answer.Result = yes ? mrYes : offersNo ? mrNo : mrOk;
        if (dynamic_cast<TPaymentForm*>(Request.Form)) answer.Result = mrCancel;
        if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form))
            answer.Act = [list, pick](TForm&) {
                type(list->Edit1, pick);
                list->SelectButton->Click();
            };
        return answer;
    };
    // Receipt > New, CARTER, a frame; Press then presses one of its buttons.
    auto receiptWith = [&](TBitBtn* TReceiptForm::*Press) {
        return [&, Press]() -> std::function<void()> {
            pick = "CARTER";
            TReceiptForm* receipt = newReceiptWithAFrame();
            return [button = receipt->*Press] { button->Click(); };
        };
    };
    auto storedReceipts = [this] {
        return storedRecords({nullptr, nullptr, "Sales.dbf", "RECEIPT", nullptr, "PATID", {}});
    };
    std::vector<std::pair<std::string, std::string>> receiptsBefore;
    auto receiptSaved = [&](const std::vector<std::string>&) {
        std::vector<std::pair<std::string, std::string>> expected = receiptsBefore;
        expected.emplace_back(std::to_string(1001 + receiptsBefore.size()), "3");
        EXPECT_EQ(storedReceipts(), expected) << "the next number, CARTER's";
        for (const char* file : {"Sales.dbf", "SalesDtl.dbf", "Ledger.dbf"})
            EXPECT_EQ(deletedRecords(company.File(file)), 0) << file;
    };
    auto menuItem = [this](const char* Name) {
        return [this, Name]() -> std::function<void()> { return [this, Name] { main->MenuItem(Name)->Click(); }; };
    };

    const RefusedCommand commands[] = {
        {"receipt Save", "The receipt was not saved.", receiptWith(&TReceiptForm::SaveBitBtn), receiptSaved},
        {"the receipt's Payment button, Yes", "The receipt was not saved.", receiptWith(&TReceiptForm::PaymentBitBtn),
         receiptSaved},
        // ADAMS's stored receipt, unchanged: the button goes to the payment window at once.
        {"the Payment button of a stored receipt", "The payment window was not opened.",
         [&]() -> std::function<void()> {
             pick = "1001";
             main->ReceiptSpeedButton->Click();
             auto* receipt = window<TReceiptForm>();
             receipt->OpenBitBtn->Click();
             return [receipt] { receipt->PaymentBitBtn->Click(); };
         },
         [&](const std::vector<std::string>& Messages) {
             EXPECT_EQ(Messages, std::vector<std::string>{"Close the payment window?"})
                 << "the payment window opened, and was cancelled";
         }},
        // The payment window beside the patient window, ADAMS's 10.00 in cash on his first receipt.
        {"payment Save", "The payment was not saved.",
         [&]() -> std::function<void()> {
             pick = "ADAMS";
             auto* payment = CreateForm<TPaymentForm>(main);
             payment->Show();
             payment->AccountBitBtn->Click();
             payment->PaidWithDBCombo->SetFocus();
             payment->PaidWithDBCombo->SendKey(VK_DOWN);  // Cash
             type(payment->TenderedDBEdit, "10.00");
             payment->TenderedDBEdit->SendKey(VK_TAB);
             payment->PaymentDBGrid->SetFocus();
             type(payment->PaymentDBGrid, "10");
             payment->PaymentDBGrid->SendKey(VK_RETURN);
             return [payment] { payment->SaveBtn->Click(); };
         },
         [&](const std::vector<std::string>&) {
             EXPECT_EQ(storedRecords({nullptr, nullptr, "Pymt.dbf", "ID", nullptr, "PATID", {}}).back(),
                       (std::pair<std::string, std::string>{"4", "1"}));
             for (const char* file : {"Pymt.dbf", "PymtDtl.dbf", "Ledger.dbf"})
                 EXPECT_EQ(deletedRecords(company.File(file)), 0) << file;
         }},
        {"SDF export", "The patient addresses were not exported.", menuItem("PatientAddressesSDF"),
         [&](const std::vector<std::string>& Messages) {
             const std::string exported = fileBytes(company.File("patient.sdf"));
             EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 4) << "a line a patient";
             EXPECT_NE(exported.find("BAKER"), std::string::npos);
             EXPECT_FALSE(os::FileExists(company.File("patient.sdf.new"))) << "nothing left aside";
             ASSERT_EQ(Messages.size(), 1u);
             EXPECT_EQ(Messages[0].rfind("Patient addresses saved to ", 0), 0u);
         }},
        {"Rebuild Account Balances", "The account balances were not rebuilt.", menuItem("RebuildAccountBalances"),
         [&](const std::vector<std::string>& Messages) {
             ASSERT_EQ(Messages.size(), 1u);
             EXPECT_EQ(Messages[0].rfind("Rebuild Account Balances Completed.", 0), 0u) << Messages[0];
         }},
    };

    for (const RefusedCommand& command : commands) {
        SCOPED_TRACE(command.Name);
        receiptsBefore = storedReceipts();
        // The last good export, which a refused export leaves as it was.
        {
            std::ofstream old(company.File("patient.sdf"), std::ios::binary | std::ios::trunc);
            old << "the last good export\r\n";
        }
        TPatientInfoDlg* patient = openBaker(main);
        ASSERT_NE(patient, nullptr);
        {
            TDialogScript script;
            script.AnswerRest(answers);
            const std::function<void()> press = command.Open();
            const std::string typed = std::string("Optician ") + command.Name[0];
            TDBEdit* occupation = editOf(patient, "EMPLOYER");
            type(occupation, typed);
            occupation->SendKey(VK_TAB);
            std::vector<std::string> before;
            for (const std::string& file : files) before.push_back(fileBytes(company.File(file)));
            // What was said since Mark, but the receipt's question, answered Yes.
            auto saidSince = [&script](size_t Mark) {
                std::vector<std::string> said;
                const std::vector<std::string> all = messagesShown(script);
                for (size_t i = Mark; i < all.size(); ++i)
                    if (all[i].find("Save this receipt now?") == std::string::npos) said.push_back(all[i]);
                return said;
            };

            size_t mark = messagesShown(script).size();
            press();
            Application->ProcessMessages();
            EXPECT_EQ(saidSince(mark), std::vector<std::string>{std::string(command.NotDone) +
                                                                " Save or cancel the change in the BAKER window first."});
            for (size_t i = 0; i < files.size(); ++i)
                EXPECT_TRUE(fileBytes(company.File(files[i])) == before[i]) << files[i] << " as it was";
            EXPECT_EQ(occupation->Text(), typed) << "the typing stays";

            patient->OKbtn->Click();
            Application->ProcessMessages();
            EXPECT_EQ(stored(Patients, "2"), typed) << "stored by the window's OK";
            mark = messagesShown(script).size();
            press();
            Application->ProcessMessages();
            command.Worked(saidSince(mark));
        }
        closeOwnedWindows(main, always(mrNo));
        Application->ProcessMessages();
    }
}

// Every command that asks before it acts, beside a window holding typing
// that the act would store, move or drop: a list's record window typed
// beside its list (the claim, BAKER, an item, a person), the patient window
// on BAKER with an Occupation, a receipt typed and not saved, or payments
// ticked for a deposit. Each says the refusal first, once, asks nothing
// (every question would be answered Yes, the Select Company window would
// pick another company), and leaves every file as it was. The receipt and
// the deposit are then saved, after a switch asked of the data module itself
// was refused and Rebuild Indexes ran beside them, in the company they were
// typed for; the other company is as it was.
TEST_F(RefusedCommandTest, ACommandThatAsksIsRefusedBeforeItAsks) {
    struct AskingCommand {
        const char* Name;
        // Opens what the command needs, leaves a window holding typing, and
        // gives back the press.
        std::function<std::function<void()>()> Open;
        std::string Refusal;
        // The window's own Save (or close) afterwards, for the work no table holds in edit.
        std::function<void()> Save = {};
    };
    TestCompany other;
    // Deposit 1 taken back, so that Make Deposits lists its payments to tick.
    {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest& Request) {
            TDialogAnswer answer;
            answer.Result = mrYes;
            if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form))
                answer.Act = [list](TForm&) { list->SelectButton->Click(); };
            return answer;
        });
        main->MenuItem("MakeDeposits1")->Click();
        auto* deposit = window<TDepositForm>();
        ASSERT_NE(deposit, nullptr);
        deposit->OpenBtn->Click();
        deposit->DeleteBtn->Click();
        deposit->Close();
        Application->ProcessMessages();
        ASSERT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Deposit.dbf", "ID", "1"), 0);
    }
    const std::string bakerNotice = "Save or cancel the change in the BAKER window first.";
    auto typedBaker = [this] {
        TPatientInfoDlg* patient = openBaker(main);
        ASSERT_NE(patient, nullptr);
        TDBEdit* occupation = editOf(patient, "EMPLOYER");
        type(occupation, "Optician");
        occupation->SendKey(VK_TAB);
    };
    auto menuItem = [this, typedBaker](const char* Name) {
        return [this, typedBaker, Name]() -> std::function<void()> {
            typedBaker();
            return [this, Name] { main->MenuItem(Name)->Click(); };
        };
    };
    // List's record window opened from its list, its edited field typed; the list's Delete.
    auto listDelete = [this](const ListWindow& List) {
        return [this, &List]() -> std::function<void()> {
            TForm* record = openRecordWindow(main, List);
            type(editOf(record, List.EditedField), "Typed");
            TLookupListForm* list = window<TLookupListForm>();
            return [list] { list->DeleteButton->Click(); };
        };
    };
    // Receipt > New, the patient lookup's first patient, a frame on the first line.
    auto receiptTyped = [this](const char* Name) {
        return [this, Name]() -> std::function<void()> {
            newReceiptWithAFrame();
            return [this, Name] { main->MenuItem(Name)->Click(); };
        };
    };
    // Make Deposits, "Charges", with every listed payment ticked (the
    // fixture's cash and check are typed "CASH" and "CHECK", which no
    // category of the deposit counts).
    auto paymentsTicked = [this](const char* Name) {
        return [this, Name]() -> std::function<void()> {
            main->MenuItem("MakeDeposits1")->Click();
            auto* deposit = window<TDepositForm>();
            deposit->TypeDepositRadioGroup->SetItemIndex(TDepositDocument::Charges);
            deposit->TypeDepositRadioGroupClick(deposit->TypeDepositRadioGroup);
            TTable* items = DataModule1->Temp6Table;
            for (items->First(); !items->Eof(); items->Next())
                deposit->DepositDBGridDblClick(deposit->DepositDBGrid);
            EXPECT_NE(deposit->TotalLabel->Caption(), "0.00") << "payments to tick";
            return [this, Name] { main->MenuItem(Name)->Click(); };
        };
    };
    const std::string receiptNotice = "Save or cancel the change in the Receipt window first.";
    const std::string depositNotice = "Save or cancel the change in the New Deposit window first.";
    // The switch itself refused, asked straight; Rebuild Indexes beside the
    // window; then its Save: stored in the company it was typed for.
    auto savedWhereTyped = [this, &other](const std::function<void()>& Save) {
        EXPECT_THROW(DataModule1->ChangeDataDirectory(other.DataDirectory()), Exception);
        EXPECT_EQ(DataModule1->DataDirectory, company.DataDirectory());
        TDialogScript script;
        script.AnswerRest(TryAnswers{});
        main->MenuItem("RebuildIndexes1")->Click();
        if (auto* rebuild = window<TRebuildDlg>()) rebuild->OKBtn->Click();
        Application->ProcessMessages();
        Save();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{"Rebuild Complete!"});
    };
    auto saveReceipt = [&, this] {
        const int receipts = BooksChecker::CountWhere(company.DataDirectory(), "Sales.dbf", "DATE", "20240315");
        savedWhereTyped([this] { window<TReceiptForm>()->SaveBitBtn->Click(); });
        EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Sales.dbf", "DATE", "20240315"), receipts + 1)
            << "stored here";
        EXPECT_EQ(BooksChecker::Check(company.DataDirectory()), std::vector<std::string>{});
    };
    auto saveDeposit = [&, this] {
        savedWhereTyped([this] { window<TDepositForm>()->SaveBtn->Click(); });
        EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Deposit.dbf", "TOTAL", "20.00"), 1)
            << "stored here";
        EXPECT_EQ(BooksChecker::Check(company.DataDirectory()), std::vector<std::string>{});
    };
    // Closed without saving: the payment is left to tick again.
    auto dropDeposit = [this] {
        TDialogScript script;
        script.AnswerRest(always(mrYes));
        window<TDepositForm>()->Close();
        Application->ProcessMessages();
    };
    const AskingCommand commands[] = {
        {"the Claims list's Delete, its claim's window typed",
         [this]() -> std::function<void()> {
             main->MenuItem("InsuranceClaimsMenuItem")->Click();
             TLookupListForm* list = window<TLookupListForm>();
             TForm* claim = openRecordWindow(list);
             type(editOf(claim, "PAT_NAME"), "Adams Typed");
             return [list] { list->DeleteButton->Click(); };
         },
         "Save or cancel the change in the Health Insurance Claim Form window first."},
        {"the Patients list's Delete", listDelete(Patients), bakerNotice},
        // Asking nothing, they are refused the same way, before they delete.
        {"the Items list's Delete", listDelete(Items), "Save or cancel the change in the Item Information window first."},
        {"the Personnel list's Delete", listDelete(Personnel), "Save or cancel the change in the Personnel Info window first."},
        {"the receipt's Delete",
         [this, typedBaker]() -> std::function<void()> {
             main->ReceiptSpeedButton->Click();
             auto* receipt = window<TReceiptForm>();
             receipt->OpenBitBtn->Click();
             typedBaker();
             return [receipt] { receipt->DeleteBtn->Click(); };
         },
         "The receipt was not deleted. " + bakerNotice},
        {"the payment's Delete",
         [this, typedBaker]() -> std::function<void()> {
             auto* payment = CreateForm<TPaymentForm>(main);
             payment->Show();
             payment->OpenBitBtn->Click();
             typedBaker();
             return [payment] { payment->DeleteBtn->Click(); };
         },
         "The payment was not deleted. " + bakerNotice},
        {"Rebuild Indexes", menuItem("RebuildIndexes1"),
         "The indexes were not rebuilt. " + bakerNotice},
        {"New Company", menuItem("FileNewItem"), "The new company was not made. " + bakerNotice},
        {"Open Company", menuItem("FileOpenItem"), "No other company was opened. " + bakerNotice},
        {"New Company beside a receipt being typed", receiptTyped("FileNewItem"),
         "The new company was not made. " + receiptNotice, saveReceipt},
        {"Open Company beside a receipt being typed", receiptTyped("FileOpenItem"),
         "No other company was opened. " + receiptNotice, saveReceipt},
        {"New Company beside payments ticked for a deposit", paymentsTicked("FileNewItem"),
         "The new company was not made. " + depositNotice, dropDeposit},
        {"Open Company beside payments ticked for a deposit", paymentsTicked("FileOpenItem"),
         "No other company was opened. " + depositNotice, saveDeposit},
        // The main window closes only once every other window has.
        {"Exit", menuItem("FileExitItem"), "You must close all open forms before closing Quenmark. (PatientInfoDlg}"},
    };
    const std::vector<std::string> files = {"Ins.dbf",  "InsDtl.dbf",  "Patient.dbf", "Incident.dbf",
                                            "Sales.dbf", "SalesDtl.dbf", "Ledger.dbf",  "Pymt.dbf",
                                            "PymtDtl.dbf", "Item.dbf", "Personne.dbf", "Deposit.dbf", "Sales.nsx",
                                            "Patient.nsx"};
    // A question answered Yes, a name typed, a file chosen: whatever is asked is let go on.
    auto letGoOn = [&other](const TDialogRequest& Request) {
        TDialogAnswer answer;
        const bool offersYes = std::find(Request.Buttons.begin(), Request.Buttons.end(), "Yes") != Request.Buttons.end();
        answer.Result = offersYes ? mrYes : mrOk;
        answer.Text = Request.Kind == TDialogKind::OpenDialog ? InstallLayout::companyRegistryFileName(other.Name())
                                                             : "ASKED";
        if (auto* named = dynamic_cast<TNewCompanyDlg*>(Request.Form))
            answer.Act = [named](TForm&) {
                named->CompanyFilenameEdit->SetText("ASKED");
                named->OKBtn->Click();
            };
        return answer;
    };
    for (const AskingCommand& command : commands) {
        SCOPED_TRACE(command.Name);
        const std::vector<std::string> companies = os::ListFiles(InstallLayout::companyFolder(), "*.ini");
        std::vector<std::string> before;
        std::function<void()> press;
        {
            // Lookups pick their first row.
            TDialogScript script;
            script.AnswerRest([](const TDialogRequest& Request) {
                TDialogAnswer answer = TryAnswers{}(Request);
                if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form))
                    answer.Act = [list](TForm&) { list->SelectButton->Click(); };
                return answer;
            });
            press = command.Open();
            Application->ProcessMessages();
            ASSERT_EQ(messagesShown(script), std::vector<std::string>{}) << "opened without a word";
        }
        for (const std::string& file : files) before.push_back(fileBytes(company.File(file)));
        const std::map<std::string, std::string> otherBefore = folderBytes(os::MapPath(other.DataDirectory()));
        std::vector<std::string> shown;
        {
            TDialogScript script;
            script.AnswerRest(letGoOn);
            guardedCall(main, press);
            Application->ProcessMessages();
            for (const TDialogRequest& request : script.Shown())
                shown.push_back(request.Text.empty() ? request.Caption : request.Text);
        }
        EXPECT_EQ(shown, std::vector<std::string>{command.Refusal}) << "the refusal alone, no question before it";
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(fileBytes(company.File(files[i])) == before[i]) << files[i] << " as it was";
        EXPECT_EQ(os::ListFiles(InstallLayout::companyFolder(), "*.ini"), companies) << "no company made";
        EXPECT_EQ(DataModule1 ? DataModule1->DataDirectory : "", company.DataDirectory()) << "the company stays open";
        if (command.Save) command.Save();
        EXPECT_TRUE(folderBytes(os::MapPath(other.DataDirectory())) == otherBefore) << "the other company as it was";
        closeOwnedWindows(main, always(mrNo));
        Application->ProcessMessages();
    }
}

// The patient window on BAKER given an Occupation, then ADAMS's receipt
// opened and saved: the save is refused in words, and while its message is
// up (its loop repainting the windows behind it) the receipt's grid, which
// the save holds disabled, still shows its lines where they were, greyed.
TEST_F(RefusedCommandTest, TheReceiptsLinesStayInViewBehindARefusal) {
    TPatientInfoDlg* patient = openBaker(main);
    ASSERT_NE(patient, nullptr);
    TDBEdit* occupation = editOf(patient, "EMPLOYER");
    type(occupation, "Optician");
    occupation->SendKey(VK_TAB);
    TReceiptForm* receipt = nullptr;
    {
        TDialogScript script;
        script.AnswerRest(TryAnswers{});
        main->ReceiptSpeedButton->Click();
        receipt = window<TReceiptForm>();
        ASSERT_NE(receipt, nullptr);
        receipt->OpenBitBtn->Click();
        Application->ProcessMessages();
    }
    TQmDBGrid* grid = receipt->LineItemDBGrid;
    ASSERT_GT(DataModule1->Temp2Table->RecordCount(), 0) << "ADAMS's receipt has lines";
    const QImage shown = cellsOnScreen(grid);
    QImage behind;
    TDialogScript script;
    script.AnswerRest([&](const TDialogRequest& Request) {
        Application->ProcessMessages();
        behind = cellsOnScreen(grid);
        return TryAnswers{}(Request);
    });
    guardedCall(receipt, [&] { receipt->SaveBitBtn->Click(); });
    Application->ProcessMessages();
    EXPECT_EQ(messagesShown(script), std::vector<std::string>{"The receipt was not saved. Save or cancel the change "
                                                              "in the BAKER window first."});
    // Text of any shade is ink here: the greyed lines are the same glyphs.
    // The indicator is left out: the save posted the line typed in.
    const int cells = grid->CellRect(grid->IndicatorOffset(), 0).Left;
    const auto columns = [&](const QImage& Image) { return Image.copy(cells, 0, Image.width() - cells, Image.height()); };
    std::string why;
    EXPECT_TRUE(SameInk(columns(shown), columns(behind), 1, &why, 230))
        << "the lines stay on the screen behind the message: " << why;
    KeepPicture(shown, "receipt lines before a refusal");
    KeepPicture(behind, "receipt lines behind a refusal");
}

// The patient window on BAKER holding an Occupation, and Payments/Refunds
// (a modal window) whose Account "..." picks CARTER: the pick is refused,
// and the words name what the user can do from there, the patient window
// being out of reach until the payment window closes. Closed, the patient
// window's OK stores.
TEST_F(RefusedCommandTest, ARefusalInAModalWindowNamesTheWayOut) {
    TPatientInfoDlg* patient = openBaker(main);
    ASSERT_NE(patient, nullptr);
    TDBEdit* occupation = editOf(patient, "EMPLOYER");
    type(occupation, "Optician");
    occupation->SendKey(VK_TAB);
    {
        // Clicked as a user clicks: the payment window's "...", then the
        // patient list's Select on CARTER; the windows are closed after.
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest& Request) {
            TDialogAnswer answer = TryAnswers{}(Request);
            if (auto* payment = dynamic_cast<TPaymentForm*>(Request.Form))
                answer.Act = [payment](TForm&) { click(payment->AccountBitBtn); };
            if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form))
                answer.Act = [list](TForm&) {
                    type(list->Edit1, "CARTER");
                    click(list->SelectButton);
                };
            return answer;
        });
        main->MenuItem("ReceivePayments1")->Click();
        Application->ProcessMessages();
        const std::vector<std::string> messages = messagesShown(script);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), "Close this window, then save or cancel the change in the BAKER window.");
        for (const std::string& message : messages)
            EXPECT_EQ(message.find("Save or cancel"), std::string::npos) << message;
    }
    EXPECT_EQ(patient->Caption(), "BAKER");
    EXPECT_EQ(occupation->Text(), "Optician") << "the typing stays";
    EXPECT_EQ(window<TPaymentForm>(), nullptr) << "the payment window closed";

    TDialogScript script;
    script.AnswerRest(always(mrOk));
    patient->OKbtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
    EXPECT_EQ(stored(Patients, "2"), "Optician") << "stored on BAKER by the window's OK";
}
