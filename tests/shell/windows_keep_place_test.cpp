// The windows stay on their records when the shared tables are closed and
// reopened or readied under them: through the real main window, a list on
// a record in its middle (in its own order) and the record window its Edit
// opens, then Rebuild Indexes or the toolbar's Receipt. Afterwards the list
// and the window stand on the record they showed, in the list's order, and
// what is typed there is stored on it. Typing not yet saved is never lost
// and never stored before the window's OK: the rebuild names the window
// and waits; the receipt's making leaves it pending.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "OwnedWindows.h"
#include "UserInput.h"

#include "app/DataModule.h"
#include "app/LookupList.h"
#include "app/Rebuild.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/Paths.h"
#include "patients/PatientInfo.h"
#include "sales/ItemInfoDlg.h"
#include "sales/ReceiptForm.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "support/PageImages.h"
#include "support/ShopFixture.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"
#include "xbase/FTS32.h"
#include "xbase/Xbtable.h"
#include "xbengine/XbEngine.h"

#include <QAction>

namespace {

// A list of the main menu, the record a user picks in it (neither the first
// in its order nor the first in the file), the record window its Edit opens
// and the edit typed into there.
struct ListWindow {
    const char* MenuItem;
    const char* Search;
    const char* File;
    const char* Key;
    const char* EditedField;
    std::function<TButton*(TForm& Window)> OK;
};

const ListWindow Patients{"PatientsMenuItem", "BAKER", "Patient.dbf", "2", "EMPLOYER",
                          [](TForm& w) { return dynamic_cast<TPatientInfoDlg&>(w).OKbtn; }};
const ListWindow Items{"Items1", "FR1", "Item.dbf", "FR1", "DESC",
                       [](TForm& w) { return dynamic_cast<TItemInfoDlg&>(w).BitBtn1; }};

// Every dialog left answered with Result.
std::function<TDialogAnswer(const TDialogRequest&)> always(int Result) {
    return [Result](const TDialogRequest&) {
        TDialogAnswer answer;
        answer.Result = Result;
        return answer;
    };
}

class WindowsKeepPlaceTest : public testing::Test {
public:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        registerProgramForms();
        os::DeleteFile(CompanyFixture::WorkstationIniPath());
        setFixedNow(ShopFixture::FixtureNow());
        ShopFixture::AddDocuments(company.DataDirectory());
        // By name AARON, ADAMS, BAKER, CARTER; BAKER is the second record.
        CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf",
                                   {{{"ID", "3"}, {"RECNAME", "CARTER"}, {"NAME", "Carter"}, {"TERMS", "30"}},
                                    {{"ID", "4"}, {"RECNAME", "AARON"}, {"NAME", "Aaron"}, {"TERMS", "30"}}});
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
            records.emplace_back(Trim(table.FieldByName("ID")->AsString()),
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
        ASSERT_EQ(Trim(table->FieldByName("ID")->AsString()), list.Key);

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

        EXPECT_EQ(Trim(table->FieldByName("ID")->AsString()), list.Key) << "the shared table stands on the record";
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
