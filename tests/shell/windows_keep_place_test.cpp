// The windows stay on their records whatever moves the shared tables under
// them, and what is typed there is stored by the window's own OK alone.
// - EachWindowStaysOnItsRecordAndItsTypingIsTheUsers: a list on a record in
//   its middle (in its own order) and the record window its Edit opens, then
//   Rebuild Indexes or the toolbar's Receipt: both stay on the record, in
//   the list's order; typing is never lost nor stored before the OK (the
//   rebuild names the window and waits; the receipt's making leaves it).
// - ThePatientWindowStaysOnItsPatientWhateverOtherCommandsDo: the patient
//   window, idle or typed, beside every command of the menu and toolbar.
// - ARecordWindowFollowsOnlyItsOwnList: every list beside its record window,
//   moved by its scroll bar (arrow, page, thumb, wheel) or its search: an
//   idle window follows; a typed one keeps its record and its typing, the
//   list says where the change waits and nothing is stored.
// - AnotherWindowsLookupLeavesAnIdleRecordWindowWhereItIs: the receipt's
//   lookups on the table an idle record window shows leave it on its
//   record, and its OK stores there.
// - ADroppedDownListBesideAnIdleRecordWindowMovesAsTheUserMovesIt: a
//   dropped-down list moved key by key, by its scroll bar or wheel, or
//   searched letter by letter, goes where the user moves it and picks the
//   row it shows; the record window is on its record after the close-up.
// - ACommandRefusedForAnotherWindowsTypingWritesNothingFirst: receipt and
//   payment saves, the SDF export and the balance rebuild refused for the
//   patient window's typing take no number, leave no deleted record and
//   keep the old export; after the window's OK each works.
// - AnExamTypedLeavesAPickWholeAndIsNamedWhereItWaits: the list's moves say
//   where the exam waits; the receipt's patient pick is refused whole.
// - LookingFromPatientToPatientWritesNothing: moving an idle patient window
//   through its list writes no file of the company.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ListWindows.h"
#include "OwnedWindows.h"
#include "UserInput.h"

#include "app/DataModule.h"
#include "app/LookupList.h"
#include "app/RecordInfoDialogs.h"
#include "app/Rebuild.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "controls/Qmdbgrid.h"
#include "controls/qmdblook.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/Paths.h"
#include "patients/ClaimDialog.h"
#include "patients/PatientInfo.h"
#include "reporting/RSDevice.h"
#include "reporting/RSSetFrm.h"
#include "sales/ItemInfoDlg.h"
#include "sales/PaymentForm.h"
#include "sales/ReceiptForm.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "support/FileBytes.h"
#include "support/PageImages.h"
#include "support/ScopedEnv.h"
#include "support/ShopFixture.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"
#include "xbase/FTS32.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbtable.h"
#include "xbengine/XbEngine.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The record a user picks in each list is neither the first in its order
// nor the first in the file.
const ListWindow Patients{"PatientsMenuItem", "BAKER", "Patient.dbf", "ID", "2", "EMPLOYER",
                          [](TForm& w) { return dynamic_cast<TPatientInfoDlg&>(w).OKbtn; }};
const ListWindow Items{"Items1", "FR1", "Item.dbf", "ID", "FR1", "DESC",
                       [](TForm& w) { return dynamic_cast<TItemInfoDlg&>(w).BitBtn1; }};

// Every dialog left answered with Result.
std::function<TDialogAnswer(const TDialogRequest&)> always(int Result) {
    return [Result](const TDialogRequest&) {
        TDialogAnswer answer;
        answer.Result = Result;
        return answer;
    };
}

struct Lookup;

class WindowsKeepPlaceTest : public testing::Test {
public:
    // Each lookup used by a new receipt beside its record window, open idle.
    void checkLookups(const std::vector<Lookup>& Lookups);

    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        registerProgramForms();
        os::DeleteFile(CompanyFixture::WorkstationIniPath());
        setFixedNow(ShopFixture::FixtureNow());
        ShopFixture::AddDocuments(company.DataDirectory());
        // By name AARON, ADAMS, BAKER, CARTER; BAKER is the second record.
        CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf",
                                   {{{"ID", "3"}, {"RECNAME", "CARTER"}, {"NAME", "Carter"}, {"BALANCE", "0"}, {"TERMS", "30"}},
                                    {{"ID", "4"}, {"RECNAME", "AARON"}, {"NAME", "Aaron"}, {"BALANCE", "0"}, {"TERMS", "30"}}});
        // BAKER's exam, and a claim of ADAMS's for the Claims list.
        CompanyFixture::AppendRows(company.DataDirectory(), "Incident.dbf",
                                   {{{"ACCOUNT", "2"}, {"ID", "1"}, {"FIRSTEXAM", "20240301"},
                                     {"COMPLAINT", "Glare"}, {"COND_EMPL", "F"}, {"COND_AUTO", "F"},
                                     {"COND_ACCID", "F"}}});
        CompanyFixture::AppendRows(company.DataDirectory(), "Ins.dbf",
                                   {{{"ID", "1"}, {"DATE", "20240314"}, {"PAT_ID", "1"}, {"PAT_NAME", "Adams"}},
                                    {{"ID", "3"}, {"DATE", "20240316"}, {"PAT_ID", "3"}, {"PAT_NAME", "Carter"}},
                                    {{"ID", "2"}, {"DATE", "20240315"}, {"PAT_ID", "2"}, {"PAT_NAME", "Baker"}}});
        // For each list the record picked is neither first in the file nor
        // last in its order: each code table's third record comes first.
        const std::pair<const char*, std::vector<const char*>> codes[] = {
            {"CptCode.dbf", {"92015", "92012", "92004"}},
            {"DiagCode.dbf", {"367.4", "367.1", "367.0"}},
            {"Pattern.dbf", {"P3", "P2", "P1"}}};
        for (const auto& [file, ids] : codes)
            for (const char* id : ids)
                CompanyFixture::AppendRows(company.DataDirectory(), file, {{{"ID", id}, {"DESC", id}}});
        CompanyFixture::AppendRows(company.DataDirectory(), "InsComp.dbf",
                                   {{{"ID", "1"}, {"NAME", "CIGNA"}}, {{"ID", "2"}, {"NAME", "BLUE"}},
                                    {{"ID", "3"}, {"NAME", "AETNA"}}});
        CompanyFixture::AppendRows(company.DataDirectory(), "Personne.dbf",
                                   {{{"ID", "3"}, {"RECNAME", "Abe"}, {"NAME", "Abe"}}});
        // More people than a drop-down shows, so its scroll bar moves it.
        for (const char* id : {"4", "5", "6", "7", "8", "9", "10", "11"})
            CompanyFixture::AppendRows(company.DataDirectory(), "Personne.dbf",
                                       {{{"ID", id}, {"RECNAME", std::string("Staff ") + id},
                                         {"NAME", std::string("Staff ") + id}}});
        // The patient window keeps each patient's full-text key at its record.
        TFts fts(nullptr);
        ASSERT_EQ(fts.CreateIndex(company.File("Patient.ia"), 20, 3, 1, 1), 0);
        for (const char* patient : {"ADAMS", "BAKER", "CARTER", "AARON"})
            fts.Add(patient);
        fts.Close();
        Vo97Ini::File().Write(Vo97Ini::DataDirectory, company.DataDirectory());
        main = CreateForm<TLogoAppForm>(nullptr);
        TDialogScript quiet;
        main->FormActivate(main);
        ASSERT_EQ(DataModule1->DataDirectory, company.DataDirectory());
        ShopFixture::PostDocuments(*DataModule1);
    }
    void TearDown() override {
        closeOwnedWindows(main, always(mrNo));
        delete main;
        Application->ProcessMessages();
        Session()->Close();
        xb_CloseAll();
        clearFixedNow();
    }

    template <class T>
    T* window() {
        return lastOwned<T>(main);
    }

    // Each record's ID and edited field, read from the list's file in record order.
    std::vector<std::pair<std::string, std::string>> storedRecords(const ListWindow& List) const {
        TXbTable table(nullptr);
        table.SetDatabaseName(company.DataDirectory());
        table.SetTableName(List.File);
        table.SetTableType(ttSXNSX);
        table.SetReadOnly(true);
        table.Open();
        std::vector<std::pair<std::string, std::string>> records;
        for (table.First(); !table.Eof(); table.Next())
            records.emplace_back(Trim(table.FieldByName(List.KeyField)->AsString()),
                                 Trim(table.FieldByName(List.EditedField)->AsString()));
        table.Close();
        return records;
    }
    // The edited field of the record whose ID is Key.
    std::string stored(const ListWindow& List, const std::string& Key) const {
        std::string value = "(no record " + Key + ")";
        for (const auto& [id, field] : storedRecords(List))
            if (id == Key)
                value = field;
        return value;
    }
    // What every record of the list's file holds in the edited field.
    std::vector<std::string> storedColumn(const ListWindow& List) const {
        std::vector<std::string> values;
        for (const auto& record : storedRecords(List))
            values.push_back(record.second);
        return values;
    }

    TestCompany company;
    TLogoAppForm* main = nullptr;
};

// What the record window holds when the tables move: nothing typed, a
// change written into its field (Tab pressed), or text still in its edit.
enum class Typing { None, Written, InEdit };
enum class Act { Rebuild, Receipt };

struct Row {
    const char* Name;
    const ListWindow& List;
    Act Action;
    Typing Pending;
};

}  // namespace

TEST_F(WindowsKeepPlaceTest, EachWindowStaysOnItsRecordAndItsTypingIsTheUsers) {
    const Row rows[] = {
        {"patient, rebuild", Patients, Act::Rebuild, Typing::None},
        {"item, rebuild", Items, Act::Rebuild, Typing::None},
        {"patient typed, rebuild", Patients, Act::Rebuild, Typing::Written},
        {"item typed in its edit, rebuild", Items, Act::Rebuild, Typing::InEdit},
        {"patient, receipt", Patients, Act::Receipt, Typing::None},
        {"patient typed, receipt", Patients, Act::Receipt, Typing::Written},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Short enough for every edited field.
        const std::string typed = "Typed " + std::to_string(++number);
        const ListWindow& list = row.List;
        main->MenuItem(list.MenuItem)->Action()->trigger();
        auto* listWindow = window<TLookupListForm>();
        ASSERT_NE(listWindow, nullptr);
        type(listWindow->Edit1, list.Search);
        Application->ProcessMessages();
        TTable* table = listWindow->Table();
        const std::string order = table->IndexName();
        const std::string sortShown = listWindow->SortComboBox->Text();
        ASSERT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key);

        listWindow->EditButton->Click();
        Application->ProcessMessages();
        TForm* record = window<TForm>();
        ASSERT_TRUE(record && record != listWindow);
        const std::string caption = record->Caption();
        TDBEdit* edit = editOf(record, list.EditedField);
        ASSERT_NE(edit, nullptr);
        const std::vector<std::string> before = storedColumn(list);
        if (row.Pending != Typing::None) {
            type(edit, typed);
            if (row.Pending == Typing::Written) edit->SendKey(VK_TAB);
        }

        {
            TDialogScript script;
            script.AnswerRest(always(mrOk));
            if (row.Action == Act::Rebuild) {
                main->MenuItem("RebuildIndexes1")->Action()->trigger();
                auto* rebuild = window<TRebuildDlg>();
                ASSERT_NE(rebuild, nullptr);
                rebuild->OKBtn->Click();
            } else {
                main->ReceiptSpeedButton->Click();
            }
            Application->ProcessMessages();
            const std::vector<std::string> messages = messagesShown(script);
            if (row.Action == Act::Receipt)
                EXPECT_EQ(messages, std::vector<std::string>{});
            else if (row.Pending == Typing::None)
                EXPECT_EQ(messages, std::vector<std::string>{"Rebuild Complete!"});
            else
                EXPECT_EQ(messages, std::vector<std::string>{"The indexes were not rebuilt.\r\rSave or cancel the "
                                                             "change in the " +
                                                             caption +
                                                             " window first, then rebuild the indexes."});
        }
        if (auto* receipt = window<TReceiptForm>()) {
            TDialogScript script;
            script.AnswerRest(always(mrNo));
            receipt->Close();
            Application->ProcessMessages();
        }

        EXPECT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key) << "the shared table stands on the record";
        EXPECT_EQ(table->IndexName(), order) << "in the list's order";
        EXPECT_EQ(listWindow->SortComboBox->Text(), sortShown);
        EXPECT_EQ(record->Caption(), caption);
        EXPECT_EQ(storedColumn(list), before) << "nothing stored before the window's OK";
        if (row.Pending != Typing::None) {
            EXPECT_EQ(edit->Text(), typed) << "the typing stays on screen";
        }
        KeepPicture(renderControl(record), std::string("record window after ") + row.Name);

        if (row.Pending == Typing::None) type(edit, typed);
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        list.OK(*record)->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        EXPECT_EQ(stored(list, list.Key), typed) << "stored on the record the window showed";
        std::vector<std::string> after = storedColumn(list);
        int changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            changed += before[i] != after[i];
        EXPECT_EQ(changed, 1) << "and on no other";
        listWindow->Close();
        Application->ProcessMessages();
    }
}

namespace {

// What the patient window holds while other commands run.
enum class Held { Nothing, Occupation, ExamComplaint };

// What a user answers while trying a command beside the patient window:
// Yes to closing a window, No to every other question, Cancel on windows
// and file dialogs, OK on a
// message; a report's setup prints (or previews) on the PDF printer; the
// payment window asks for its patient, and a patient lookup picks CARTER; a
// receipt lookup picks ADAMS's receipt.
struct TryAnswers {
    enum TSetup { Print, Preview, Cancel } Setup = Print;

    TDialogAnswer operator()(const TDialogRequest& Request) const {
        auto offers = [&](const char* Button) {
            for (const std::string& shown : Request.Buttons)
                if (shown == Button) return true;
            return false;
        };
        TDialogAnswer answer;
        const bool closesWindow = Request.Text.rfind("Close the ", 0) == 0;
        answer.Result = closesWindow && offers("Yes") ? mrYes : offers("No") ? mrNo : offers("Cancel") ? mrCancel : mrOk;
        if (Request.Kind != TDialogKind::MessageBox && Request.Kind != TDialogKind::MessageDlg &&
            Request.Kind != TDialogKind::ShowMessage)
            answer.Result = mrCancel;
        if (auto* setup = dynamic_cast<TRSSetupForm*>(Request.Form); setup && Setup != Cancel)
            answer.Act = [setup, preview = Setup == Preview](TForm&) {
                (preview ? setup->PreviewRB : setup->PrinterRB)->SetChecked(true);
                setup->OKBB->Click();
            };
        // The payment window's patient lookup, from Payments and from a receipt's Payment.
        if (auto* payment = dynamic_cast<TPaymentForm*>(Request.Form))
            answer.Act = [payment](TForm&) { payment->AccountBitBtn->Click(); };
        if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form)) {
            const std::string caption = list->Descriptor().Caption;
            const char* pick = caption == "Patient Lookup" ? "CARTER" : caption == "Receipt Lookup" ? "1001" : nullptr;
            if (pick)
                answer.Act = [list, pick](TForm&) {
                    type(list->Edit1, pick);
                    list->SelectButton->Click();
                };
        }
        return answer;
    }
};

// Every item of the main window's menu that runs something, found by
// walking the menu as it is built.
void menuCommands(TMenuItem* Item, std::vector<TMenuItem*>& Commands) {
    if (!Item->Visible() || !Item->Enabled()) return;
    if (Item->Count() == 0 && Item->OnClick) Commands.push_back(Item);
    for (int i = 0; i < Item->Count(); ++i) menuCommands(Item->Items(i), Commands);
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
TEST_F(WindowsKeepPlaceTest, ThePatientWindowStaysOnItsPatientWhateverOtherCommandsDo) {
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
        main->MenuItem(patients.MenuItem)->Click();
        TLookupListForm* list = window<TLookupListForm>();
        ASSERT_NE(list, nullptr);
        type(list->Edit1, patients.Search);
        list->EditButton->Click();
        list->Close();
        Application->ProcessMessages();
        auto* patient = window<TPatientInfoDlg>();
        ASSERT_NE(patient, nullptr);
        ASSERT_EQ(patient->Caption(), "BAKER");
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

// The patient window opened on BAKER through the Patients list, the list closed.
TPatientInfoDlg* openBaker(TLogoAppForm* Main) {
    Main->MenuItem(Patients.MenuItem)->Click();
    auto* list = lastOwned<TLookupListForm>(Main);
    if (!list) return nullptr;
    type(list->Edit1, Patients.Search);
    list->EditButton->Click();
    list->Close();
    Application->ProcessMessages();
    auto* patient = lastOwned<TPatientInfoDlg>(Main);
    return patient && patient->Caption() == "BAKER" ? patient : nullptr;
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
TEST_F(WindowsKeepPlaceTest, ACommandRefusedForAnotherWindowsTypingWritesNothingFirst) {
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
            main->ReceiptSpeedButton->Click();
            auto* receipt = window<TReceiptForm>();
            receipt->NewBitBtn->Click();
            receipt->AccountBitBtn->Click();
            receipt->ItemQmDBLookupCombo->SetText("FR1");
            receipt->ItemQmDBLookupComboExit(receipt);
            receipt->CalcCost();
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

// BAKER's exam Complaint typed in the patient window: the receipt's patient
// pick moves the exams to find the picked patient's last one, so it is
// refused whole (no patient, no exam on the receipt) and, after the window's
// OK, made whole (BAKER with exam 1, stored so). The Patients list's Edit on
// CARTER leaves the window on BAKER and says where the change waits.
TEST_F(WindowsKeepPlaceTest, AnExamTypedLeavesAPickWholeAndIsNamedWhereItWaits) {
    TPatientInfoDlg* patient = openBaker(main);
    ASSERT_NE(patient, nullptr);
    TDBEdit* complaint = editOf(patient, "COMPLAINT");
    const std::string notice = "Save or cancel the change in the BAKER window first.";
    patient->PageControl1->SetActivePage(patient->IncidentTabSheet);
    type(complaint, "Halos");
    {
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        main->MenuItem(Patients.MenuItem)->Click();
        auto* list = window<TLookupListForm>();
        ASSERT_NE(list, nullptr);
        // The search, then a row down: each move says where the change waits.
        type(list->Edit1, "CARTER");
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{notice});
        list->qmDBGrid1->SetFocus();
        list->qmDBGrid1->SendKey(VK_DOWN);
        Application->ProcessMessages();
        list->EditButton->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), (std::vector<std::string>{notice, notice}));
        EXPECT_EQ(window<TPatientInfoDlg>(), patient) << "one patient window";
        EXPECT_EQ(patient->Caption(), "BAKER");
        EXPECT_EQ(complaint->Text(), "Halos") << "the typing stays";
        EXPECT_EQ(fileBytes(company.File("Incident.dbf")).find("Halos"), std::string::npos) << "not stored yet";
        list->Close();
        Application->ProcessMessages();
    }

    std::string pick = "BAKER";
    auto answers = [&pick](const TDialogRequest& Request) {
        TDialogAnswer answer;
        answer.Result = mrOk;
        if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form))
            answer.Act = [list, pick](TForm&) {
                type(list->Edit1, pick);
                list->SelectButton->Click();
            };
        return answer;
    };
    TDialogScript script;
    script.AnswerRest(answers);
    main->ReceiptSpeedButton->Click();
    auto* receipt = window<TReceiptForm>();
    ASSERT_NE(receipt, nullptr);
    receipt->NewBitBtn->Click();
    receipt->AccountBitBtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(messagesShown(script), std::vector<std::string>{"The receipt's patient was not changed. " + notice});
    TTable* header = DataModule1->Temp1Table;
    EXPECT_EQ(Trim(header->FieldByName("PatID")->AsString()), "") << "no patient taken";
    EXPECT_EQ(Trim(header->FieldByName("Incident")->AsString()), "") << "and no exam";
    EXPECT_EQ(Trim(receipt->AccountDBEdit->Text()), "");
    EXPECT_EQ(complaint->Text(), "Halos");

    patient->OKbtn->Click();
    Application->ProcessMessages();
    receipt->AccountBitBtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(messagesShown(script).size(), 1u) << "nothing more said";
    EXPECT_EQ(Trim(header->FieldByName("PatID")->AsString()), "2");
    EXPECT_EQ(Trim(header->FieldByName("Incident")->AsString()), "1") << "BAKER's last exam";
    KeepPicture(renderControl(receipt), "receipt after BAKER picked with his exam");
    receipt->ItemQmDBLookupCombo->SetText("FR1");
    receipt->ItemQmDBLookupComboExit(receipt);
    receipt->CalcCost();
    receipt->SaveBitBtn->Click();
    Application->ProcessMessages();
    const auto exams = storedRecords({nullptr, nullptr, "Sales.dbf", "PATID", nullptr, "INCIDENT", {}});
    EXPECT_EQ(exams.back(), (std::pair<std::string, std::string>{"2", "1"})) << "stored with BAKER and his exam";
    EXPECT_NE(fileBytes(company.File("Incident.dbf")).find("Halos"), std::string::npos) << "the exam stored by its OK";
}

// The patient window follows its list from patient to patient (a row down,
// a row up, a search) and, nothing being changed, writes no file of the
// company: no table, no index, not the patients' full-text keys (Patient.ia).
TEST_F(WindowsKeepPlaceTest, LookingFromPatientToPatientWritesNothing) {
    main->MenuItem(Patients.MenuItem)->Click();
    auto* list = window<TLookupListForm>();
    ASSERT_NE(list, nullptr);
    type(list->Edit1, Patients.Search);
    list->EditButton->Click();
    Application->ProcessMessages();
    auto* patient = window<TPatientInfoDlg>();
    ASSERT_TRUE(patient && patient->Caption() == "BAKER");

    TDialogScript script;
    // Every file of the company with the time it was last written.
    auto written = [this] {
        std::map<std::string, std::filesystem::file_time_type> files;
        for (const auto& entry : std::filesystem::directory_iterator(company.DataDirectory()))
            files[entry.path().filename().string()] = entry.last_write_time();
        return files;
    };
    const auto before = written();
    struct Move {
        std::function<void()> Make;
        const char* Shown;
    };
    const Move moves[] = {
        {[list] { list->qmDBGrid1->SendKey(VK_DOWN); }, "CARTER"},
        {[list] { list->qmDBGrid1->SendKey(VK_UP); }, "BAKER"},
        {[list] { type(list->Edit1, "AARON"); }, "AARON"},
    };
    list->qmDBGrid1->SetFocus();
    for (const Move& move : moves) {
        SCOPED_TRACE(move.Shown);
        move.Make();
        Application->ProcessMessages();
        EXPECT_EQ(patient->Caption(), move.Shown) << "the window follows its list";
        for (const auto& [file, time] : written())
            EXPECT_TRUE(before.count(file) && before.at(file) == time) << file << " written";
    }
    EXPECT_TRUE(script.Shown().empty());
}

namespace {

// A list beside its record window, and the search that picks another record.
struct Beside {
    ListWindow List;
    const char* OtherSearch;
};

// What moves the list.
enum class Move { Line, Page, Thumb, Wheel, Search };

// The grid's own vertical scroll bar.
QScrollBar* verticalBar(TControl* Grid) {
    for (QScrollBar* bar : Grid->Handle()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical) return bar;
    return nullptr;
}

// Moves the list as a user does: the scroll bar's down arrow, a click below
// its thumb, the thumb dragged to the bottom, a wheel turn down over the bar,
// or the search edit typed into.
void moveList(TLookupListForm& List, Move How, const char* Search) {
    if (How == Move::Search) {
        type(List.Edit1, Search);
        return;
    }
    // The user's click brings the list's window forward first; a window
    // system makes it the active window in its own time (a busy X server
    // later than at once), and a grid scrolls only once it has the focus.
    TWinControl* grid = List.qmDBGrid1 ? static_cast<TWinControl*>(List.qmDBGrid1) : List.DBGrid1;
    ASSERT_NE(grid, nullptr);
    grid->SetFocus();
    for (int i = 0; i < 200 && !grid->Focused(); ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(grid->Focused()) << "the list's window became the active one";
    Application->ProcessMessages();
    QScrollBar* bar = verticalBar(grid);
    ASSERT_NE(bar, nullptr);
    switch (How) {
    case Move::Line: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Move::Page: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Move::Thumb:
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        break;
    case Move::Wheel: {
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
        break;
    }
    case Move::Search: break;
    }
}

}  // namespace

// Every list beside the record window its Edit opened on a record in its
// middle, moved by its scroll bar or its search. Idle, the window follows
// the list. Typed, the move is refused in words, the list and the window
// stay on the record with the typing, nothing is stored, and the window's
// OK stores on its record alone.
TEST_F(WindowsKeepPlaceTest, ARecordWindowFollowsOnlyItsOwnList) {
    auto ok = [](TForm& w) { return static_cast<TButton*>(dynamic_cast<TRecordInfoDlg&>(w).BitBtn1); };
    const Beside lists[] = {
        {Patients, "ADAMS"},
        {Items, "ADJ"},
        {{"Personnel1", "ANN", "Personne.dbf", "ID", "1", "NAME", ok}, "ABE"},
        {{"CPTCodes1", "92012", "CptCode.dbf", "ID", "92012", "DESC", ok}, "92004"},
        {{"DiagnosisCodes1", "367.1", "DiagCode.dbf", "ID", "367.1", "DESC", ok}, "367.0"},
        {{"Patterns1", "P2", "Pattern.dbf", "ID", "P2", "DESC", ok}, "P1"},
        {{"InsuraceCompanies1", "BLUE", "InsComp.dbf", "ID", "2", "CONTACT", ok}, "AETNA"},
        {{"InsuranceClaimsMenuItem", "2", "Ins.dbf", "ID", "2", "PAT_NAME",
          [](TForm& w) { return static_cast<TButton*>(dynamic_cast<TInsuranceClaimDlg&>(w).OKBitBtn); }},
         "1"},
    };
    const std::pair<Move, const char*> moves[] = {{Move::Line, "arrow"}, {Move::Page, "page"},
                                                  {Move::Thumb, "thumb"}, {Move::Wheel, "wheel"},
                                                  {Move::Search, "search"}};
    int number = 0;
    for (const Beside& beside : lists) {
        const ListWindow& list = beside.List;
        for (const auto& [how, moveName] : moves)
            for (bool typed : {false, true}) {
                SCOPED_TRACE(std::string(list.MenuItem) + ", " + moveName + (typed ? ", typed" : ", idle"));
                main->MenuItem(list.MenuItem)->Click();
                auto* listWindow = window<TLookupListForm>();
                ASSERT_NE(listWindow, nullptr);
                type(listWindow->Edit1, list.Search);
                TTable* table = listWindow->Table();
                ASSERT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key);
                listWindow->EditButton->Click();
                Application->ProcessMessages();
                TForm* record = window<TForm>();
                ASSERT_TRUE(record && record != listWindow);
                TDBEdit* edit = editOf(record, list.EditedField);
                ASSERT_NE(edit, nullptr);
                const std::vector<std::string> before = storedColumn(list);
                const std::string text = "Typed " + std::to_string(++number);
                if (typed) {
                    type(edit, text);
                    edit->SendKey(VK_TAB);
                }

                std::vector<std::string> messages;
                {
                    TDialogScript script;
                    script.AnswerRest(always(mrOk));
                    moveList(*listWindow, how, beside.OtherSearch);
                    Application->ProcessMessages();
                    messages = messagesShown(script);
                }
                EXPECT_EQ(storedColumn(list), before) << "nothing stored by the list";
                const std::string shownKey = Trim(table->FieldByName(list.KeyField)->AsString());
                if (typed) {
                    EXPECT_NE(std::find(messages.begin(), messages.end(),
                                        "Save or cancel the change in the " + record->Caption() + " window first."),
                              messages.end())
                        << "the move refused in words";
                    EXPECT_EQ(shownKey, list.Key) << "the window stays on its record";
                    EXPECT_EQ(edit->Text(), text) << "with its typing";
                } else {
                    EXPECT_EQ(messages, std::vector<std::string>{});
                    EXPECT_NE(shownKey, list.Key) << "the window follows its list";
                    EXPECT_EQ(edit->Text(), Trim(table->FieldByName(list.EditedField)->AsString()));
                }
                KeepPicture(renderControl(listWindow), std::string(list.MenuItem) + " list after its " + moveName +
                                                           (typed ? ", its record window typed" : ""));

                TDialogScript script;
                script.AnswerRest(always(mrOk));
                if (!typed) type(edit, text);
                list.OK(*record)->Click();
                Application->ProcessMessages();
                EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
                EXPECT_EQ(stored(list, shownKey), text) << "stored on the record the window showed";
                listWindow->Close();
                Application->ProcessMessages();
                if (window<TForm>() == record) record->Close();
                Application->ProcessMessages();
            }
    }
}

namespace {

// The key of the row a dropped-down list shows highlighted, as painted.
std::string highlightedKey(TQmDBCustomLookupCombo* Combo) {
    TQmPopupGrid* list = Combo->PopupGrid();
    renderControl(list);
    const int record = list->ChosenRow() - list->TitleOffset();
    if (!list->Visible() || record < 0 || record >= list->DataLink()->RecordCount()) return "(none)";
    const int active = list->DataLink()->ActiveRecord();
    list->DataLink()->SetActiveRecord(record);
    std::string key = Trim(list->KeyField()->AsString());
    list->DataLink()->SetActiveRecord(active);
    return key;
}

// The key of the top row a dropped-down list shows.
std::string topKey(TQmDBCustomLookupCombo* Combo) {
    TQmPopupGrid* list = Combo->PopupGrid();
    renderControl(list);
    const int active = list->DataLink()->ActiveRecord();
    list->DataLink()->SetActiveRecord(0);
    std::string key = Trim(list->KeyField()->AsString());
    list->DataLink()->SetActiveRecord(active);
    return key;
}

// The search step runs on the combo's timer.
void waitForSearch(TQmDBCustomLookupCombo* Combo) {
    for (int i = 0; i < 40 && Combo->SearchPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Application->ProcessMessages();
    }
    Application->ProcessMessages();
}

// Each key a command of its own, the list painted between them as the
// user sees it; the list shows Shown highlighted after the last.
void pressDownThreeTimes(TQmDBCustomLookupCombo* Combo, const std::string& Shown) {
    for (int i = 0; i < 3; ++i) {
        Combo->SendKey(VK_DOWN);
        Application->ProcessMessages();
        renderControl(Combo->PopupGrid());
    }
    EXPECT_EQ(highlightedKey(Combo), Shown) << "the list moved three rows down";
}

// The receipt's Employee combo dropped down.
TQmDBLookupCombo* employeeDropped(TReceiptForm& Receipt) {
    TQmDBLookupCombo* combo = Receipt.EmployeeLookupCombo;
    combo->SetFocus();
    combo->SendKey(VK_DOWN, {ssAlt});
    Application->ProcessMessages();
    EXPECT_TRUE(combo->DroppedDown());
    return combo;
}

// The receipt's Item# cell dropped down.
TQmDBLookupCombo* itemCellDropped(TReceiptForm& Receipt) {
    TQmDBGrid* grid = Receipt.LineItemDBGrid;
    grid->SetFocus();
    grid->SetSelectedIndex(1);
    renderControl(&Receipt);  // the cell's combo is placed as the grid paints
    grid->SendKey(VK_DOWN, {ssAlt});
    Application->ProcessMessages();
    TQmDBLookupCombo* combo = Receipt.ItemQmDBLookupCombo;
    EXPECT_TRUE(combo->DroppedDown());
    return combo;
}

// A left click on a row of the dropped-down list.
void clickRow(TQmDBCustomLookupCombo* Combo, int Row) {
    TQmPopupGrid* list = Combo->PopupGrid();
    const TRect cell = list->CellRect(0, Row);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF at(cell.Left + 3, cell.Top + 3);
        QMouseEvent e(type, at, list->Handle()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->Handle(), &e);
    }
    Application->ProcessMessages();
}

std::string receiptEmployee(TReceiptForm& Receipt) {
    return Trim(Receipt.EmployeeLookupCombo->Field()->AsString());
}

// The Employee list dropped down and scrolled by Scroll on its bar away from
// its first rows; a click on its top row then picks the row shown there.
void scrollEmployeesAndClickTop(TReceiptForm& Receipt, const std::function<void(QScrollBar& Bar)>& Scroll) {
    TQmDBLookupCombo* combo = employeeDropped(Receipt);
    QScrollBar* bar = verticalBar(combo->PopupGrid());
    ASSERT_NE(bar, nullptr);
    Scroll(*bar);
    Application->ProcessMessages();
    const std::string top = topKey(combo);
    EXPECT_NE(top, "1") << "the list scrolled";
    clickRow(combo, 0);
    EXPECT_EQ(receiptEmployee(Receipt), top) << "the row clicked is the one shown";
}

std::string lineItem(TReceiptForm&) { return Trim(DataModule1->Temp2Table->FieldByName("Code")->AsString()); }

struct Lookup {
    const char* Name;
    ListWindow List;
    // What the receipt does; the record window is checked after it.
    std::function<void(TReceiptForm&)> Use;
    // What the receipt took, and what it must be ("" when nothing is picked).
    std::function<std::string(TReceiptForm&)> Picked;
    const char* Pick;
    // The list is left dropped down for the receipt's close.
    bool LeftOpen = false;
};

const ListWindow Personnel{"Personnel1", "ANN", "Personne.dbf", "ID", "1", "NAME",
                           [](TForm& w) { return static_cast<TButton*>(dynamic_cast<TRecordInfoDlg&>(w).BitBtn1); }};

}  // namespace

void WindowsKeepPlaceTest::checkLookups(const std::vector<Lookup>& lookups) {
    int number = 0;
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.Name);
        const ListWindow& list = lookup.List;
        main->MenuItem(list.MenuItem)->Click();
        auto* listWindow = window<TLookupListForm>();
        ASSERT_NE(listWindow, nullptr);
        type(listWindow->Edit1, list.Search);
        TTable* table = listWindow->Table();
        listWindow->EditButton->Click();
        listWindow->Close();
        Application->ProcessMessages();
        TForm* record = window<TForm>();
        ASSERT_NE(record, nullptr);
        TDBEdit* edit = editOf(record, list.EditedField);
        ASSERT_NE(edit, nullptr);
        const std::string shown = edit->Text();

        {
            TDialogScript script;
            script.AnswerRest(TryAnswers{});
            main->ReceiptSpeedButton->Click();
            auto* receipt = window<TReceiptForm>();
            ASSERT_NE(receipt, nullptr);
            receipt->NewBitBtn->Click();
            receipt->AccountBitBtn->Click();
            auto stays = [&] {
                EXPECT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key) << "the window stays";
                EXPECT_EQ(edit->Text(), shown);
            };
            lookup.Use(*receipt);
            Application->ProcessMessages();
            EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
            if (!lookup.LeftOpen) stays();
            if (lookup.Picked) {
                EXPECT_EQ(lookup.Picked(*receipt), lookup.Pick) << "the pick is the row shown";
            }
            KeepPicture(renderControl(record), std::string("record window beside ") + lookup.Name);
            receipt->Close();
            Application->ProcessMessages();
            stays();
        }

        const std::string text = "Looked " + std::to_string(++number);
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        type(edit, text);
        list.OK(*record)->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        EXPECT_EQ(stored(list, list.Key), text) << "its OK stores on its record";
        if (window<TForm>() == record) record->Close();
        Application->ProcessMessages();
    }
}

// A record window open idle beside a receipt whose lookups show the same
// table: the receipt's Item# cell opened (the Item Information window), its
// Employee list dropped down, searched and closed (the Personnel window).
// The record window stays on its record, and its next OK stores there.
TEST_F(WindowsKeepPlaceTest, AnotherWindowsLookupLeavesAnIdleRecordWindowWhereItIs) {
    const Lookup lookups[] = {
        {"the Item# cell opened", Items,
         [](TReceiptForm& r) { r.ItemQmDBLookupCombo->Click(); }, nullptr, ""},
        {"the Employee list dropped down, searched and closed", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             combo->SendKey(VK_DOWN);
             combo->SendChar('B');
             waitForSearch(combo);
             combo->SendKey(VK_ESCAPE);
         },
         nullptr, ""},
    };
    checkLookups({std::begin(lookups), std::end(lookups)});
}

// The same with the list moved between commands, key by key, letter by
// letter, by its scroll bar or the wheel: it goes where the user moves it
// and picks the row it shows; the record window is on its record again
// once the list has closed up (while it is open, the window's fields may
// show the list's row: they share the table's records).
TEST_F(WindowsKeepPlaceTest, ADroppedDownListBesideAnIdleRecordWindowMovesAsTheUserMovesIt) {
    const Lookup lookups[] = {
        {"the Employee list dropped down, Down three times and Enter", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             pressDownThreeTimes(combo, "4");
             combo->SendKey(VK_RETURN);
         },
         receiptEmployee, "4"},
        {"the Employee list searched letter by letter and Enter", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             combo->SendChar('1');
             waitForSearch(combo);
             EXPECT_EQ(highlightedKey(combo), "1") << "the search at its first letter";
             combo->SendChar('1');
             waitForSearch(combo);
             EXPECT_EQ(highlightedKey(combo), "11") << "the search narrowed";
             combo->SendKey(VK_RETURN);
         },
         receiptEmployee, "11"},
        {"the Employee list paged down by its scroll bar and a row clicked", Personnel,
         [](TReceiptForm& r) {
             scrollEmployeesAndClickTop(r, [](QScrollBar& bar) { bar.triggerAction(QAbstractSlider::SliderPageStepAdd); });
         },
         nullptr, ""},
        {"the Employee list turned by the wheel and a row clicked", Personnel,
         [](TReceiptForm& r) {
             scrollEmployeesAndClickTop(r, [&r](QScrollBar& bar) {
                 // A notch moves the list a row: enough of them to pass its last row.
                 for (int i = 0; i <= r.EmployeeLookupCombo->PopupGrid()->DataLink()->BufferCount(); ++i) {
                     const QPointF at(bar.width() / 2.0, bar.height() / 2.0);
                     QWheelEvent wheel(at, bar.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                       Qt::NoModifier, Qt::NoScrollPhase, false);
                     QCoreApplication::sendEvent(&bar, &wheel);
                     Application->ProcessMessages();
                 }
             });
         },
         nullptr, ""},
        {"the Item# cell dropped down, Down three times and Enter", Items,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = itemCellDropped(r);
             EXPECT_EQ(topKey(combo), "ADJ") << "an empty cell's list opens at the first item";
             pressDownThreeTimes(combo, "LN1");
             combo->SendKey(VK_RETURN);
         },
         lineItem, "LN1"},
        {"the Employee list moved, then a key in the record window", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             pressDownThreeTimes(combo, "4");
             editOf(lastOwned<TRecordInfoDlg>(r.Owner()), "NAME")->SendKey(VK_END);
             EXPECT_FALSE(combo->DroppedDown()) << "an act in another window closes the list";
         },
         receiptEmployee, ""},
        {"the Employee list moved, and the receipt closed with it open", Personnel,
         [](TReceiptForm& r) { pressDownThreeTimes(employeeDropped(r), "4"); }, nullptr, "", true},
    };
    checkLookups({std::begin(lookups), std::end(lookups)});
}
