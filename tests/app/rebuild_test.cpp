#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/CompanyHold.h"
#include "app/DataModule.h"
#include "app/IndexCatalog.h"
#include "app/Rebuild.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/FileLock.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/CompanyFixture.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "xbase/FTS32.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/XbEngine.h"

namespace {

using CompanyFixture::Row;

// The company side of the rebuild, as the data module provides it: here it
// only records what the rebuild asked of it.
class RecordingCompany : public TComponent, public TCompanyFiles {
public:
    RecordingCompany() : TComponent(nullptr) {}
    std::string DataFolder() const override { return company.DataDirectory(); }
    void CloseFiles() override {
        calls.push_back("CloseFiles");
        if (whileClosing)
            whileClosing();
    }
    void OpenFiles() override {
        calls.push_back("OpenFiles");
        openCountWhenOpened = CompanyIni::File(company.DataDirectory()).Read(CompanyIni::OpenCount);
    }

    TestCompany company;
    std::vector<std::string> calls;
    // Runs inside the rebuild, as a user acting on the dialog meanwhile.
    std::function<void()> whileClosing;
    int openCountWhenOpened = -1;
};

class RebuildTest : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        oldDeleted_ = xb_SetDeleted(XB_ON);  // as the program runs
    }
    void TearDown() override {
        Session()->Close();
        xb_CloseAll();
        xb_SetDeleted(oldDeleted_);
    }

    // A dialog that reports when it is gone.
    TRebuildDlg* NewDialog() {
        auto* dialog = new TRebuildDlg(nullptr, &owner);
        dialog->OnDestroy = [this](TObject*) { dialogGone = true; };
        return dialog;
    }

    void RemoveIndexFiles() {
        for (const std::string& name : os::ListFiles(owner.DataFolder(), "*.nsx"))
            ASSERT_TRUE(os::DeleteFile(owner.company.File(name)));
    }

    // Every tag of the catalogue is in its table's index file.
    void ExpectAllTags() {
        for (const TIndexedTable& table : IndexCatalog::Tables()) {
            SCOPED_TRACE(table.FileName);
            ASSERT_NE(xb_Use(owner.company.File(table.FileName).c_str(), "CHECKED", XB_READONLY, XB_DRIVER_NSX), 0);
            EXPECT_EQ(static_cast<size_t>(xb_SysProp(XB_SP_TAG_COUNT, 0)), table.Tags.size());
            for (const TIndexTagDef& tag : table.Tags)
                EXPECT_NE(xb_TagArea(tag.TagName), 0) << tag.TagName;
            xb_Close();
        }
    }

    // The receipt numbers of Sales.dbf in record order.
    std::vector<long long> ReceiptNumbers() {
        std::vector<long long> numbers;
        EXPECT_NE(xb_Use(owner.company.File("Sales.dbf").c_str(), "RECEIPTS", XB_READONLY, XB_DRIVER_NSX), 0);
        for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
            numbers.push_back(std::atoll(xb_GetTrimString("RECEIPT")));
        xb_Close();
        return numbers;
    }

    // A file made anew has another inode, even with the same bytes.
    static ino_t Inode(const std::string& Path) {
        struct stat info {};
        EXPECT_EQ(stat(Path.c_str(), &info), 0) << Path;
        return info.st_ino;
    }

    // Every index file of the company and what makes it that file: its
    // inode and its bytes.
    std::map<std::string, std::pair<ino_t, std::string>> IndexFiles() {
        std::map<std::string, std::pair<ino_t, std::string>> files;
        for (const std::string& name : os::ListFiles(owner.DataFolder(), "*.nsx")) {
            std::string path = owner.company.File(name);
            std::ifstream in(path, std::ios::binary);
            files[name] = {Inode(path), std::string(std::istreambuf_iterator<char>(in), {})};
        }
        EXPECT_TRUE(os::ListFiles(owner.DataFolder(), "*.old").empty()) << "no file left aside";
        return files;
    }

    static std::string BusyText(const std::string& Named) {
        return "The indexes were not rebuilt: " + Named +
               " in use by another user.\r\rClose the company on the other workstations, then rebuild the indexes.";
    }

    RecordingCompany owner;
    bool dialogGone = false;

private:
    int oldDeleted_ = 0;
};

TEST_F(RebuildTest, OpenSequenceRebuildsEveryDeletedIndexQuietly) {
    CompanyFixture::AppendRows(owner.DataFolder(), "Item.dbf",
                               {{{"ID", "B"}, {"CATEGORY", "Frames"}}, {{"ID", "A"}, {"CATEGORY", "Frames"}}});
    RemoveIndexFiles();
    CompanyIni::File(owner.DataFolder()).Write(CompanyIni::OpenCount, 2);

    TDialogScript script;  // no message expected
    NewDialog()->RebuildFiles(&owner, false);
    Application->ProcessMessages();

    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(owner.calls, std::vector<std::string>{"CloseFiles"});
    EXPECT_EQ(CompanyIni::File(owner.DataFolder()).Read(CompanyIni::OpenCount), 0);
    EXPECT_TRUE(dialogGone);
    ExpectAllTags();

    // The rebuilt tags hold the records that were there.
    ASSERT_NE(xb_Use(owner.company.File("Item.dbf").c_str(), "ITEMS", XB_READONLY, XB_DRIVER_NSX), 0);
    xb_SetOrder(xb_TagArea("UCategory"));
    EXPECT_EQ(xb_Count(), 1);
    xb_SetOrder(xb_TagArea("ID"));
    xb_GoTop();
    EXPECT_STREQ(xb_GetTrimString("ID"), "A");
    xb_Close();
}

TEST_F(RebuildTest, MenuRebuildReopensTheCompanyAndSaysSo) {
    CompanyIni::File(owner.DataFolder()).Write(CompanyIni::OpenCount, 3);
    TDialogScript script;
    script.Answer(mrOk);
    TRebuildDlg* dialog = NewDialog();
    dialog->OKBtnClick(dialog->OKBtn);
    Application->ProcessMessages();

    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Rebuild Complete!");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"CloseFiles", "OpenFiles"}));
    EXPECT_EQ(owner.openCountWhenOpened, 0);
    EXPECT_TRUE(dialogGone);
}

TEST_F(RebuildTest, FullTextKeyNIsRecordNOverDeletedRecords) {
    CompanyFixture::AppendRows(owner.DataFolder(), "Patient.dbf",
                               {{{"RECNAME", "Adams, Amy"}, {"ADDR", "1 Elm St"}},
                                {{"RECNAME", "Baker, Bo"}, {"PHONE1", "(555)111-2222"}},
                                {{"RECNAME", "Cole, Cy"}, {"SSN", "123-45-6789"}},
                                {{"RECNAME", "Drake, Di"}},
                                {{"RECNAME", "Evans, Eve"}, {"PHONE2", "(555)999-0000"}}});
    CompanyFixture::DeleteRecords(owner.DataFolder(), "Patient.dbf", {2, 4});

    TDialogScript script;
    NewDialog()->RebuildFiles(&owner, false);
    Application->ProcessMessages();
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(xb_SetDeleted(XB_ON), 1) << "deleted records are hidden again";

    TFts fts(nullptr);
    ASSERT_EQ(fts.Open(owner.company.File("Patient.ia"), 20, 0), 0);
    EXPECT_EQ(fts.NumRecs(), 3);
    struct Search {
        const char* Text;
        int RecNo;  // 0: no match
    };
    const Search searches[] = {
        {"ADAMS", 1}, {"ELM", 1}, {"BAKER", 0}, {"555", 5}, {"COLE", 3}, {"123-45", 3}, {"DRAKE", 0}, {"EVANS", 5},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.Text);
        ASSERT_EQ(fts.Set(s.Text), 1);
        EXPECT_EQ(std::max(fts.NextRec(), 0), s.RecNo);
    }
    fts.Close();
}

TEST_F(RebuildTest, FullTextKeysStayOnTheirRecordsWhenTheFirstPatientIsDeleted) {
    CompanyFixture::AppendRows(owner.DataFolder(), "Patient.dbf",
                               {{{"RECNAME", "Adams, Amy"}, {"ADDR", "1 Elm St"}},
                                {{"RECNAME", "Baker, Bo"}, {"PHONE1", "(555)111-2222"}},
                                {{"RECNAME", "Cole, Cy"}, {"SSN", "123-45-6789"}},
                                {{"RECNAME", "Drake, Di"}, {"ADDR", "4 Oak Ave"}},
                                {{"RECNAME", "Evans, Eve"}, {"PHONE2", "(555)999-0000"}}});
    CompanyFixture::DeleteRecords(owner.DataFolder(), "Patient.dbf", {1, 3});

    TDialogScript script;
    NewDialog()->RebuildFiles(&owner, false);
    Application->ProcessMessages();
    EXPECT_TRUE(script.Shown().empty());

    TFts fts(nullptr);
    ASSERT_EQ(fts.Open(owner.company.File("Patient.ia"), 20, 0), 0);
    EXPECT_EQ(fts.NumRecs(), 3);
    struct Search {
        const char* Text;
        int RecNo;  // 0: no match
    };
    const Search searches[] = {
        {"ADAMS", 0}, {"ELM", 0}, {"BAKER", 2}, {"111-2222", 2}, {"COLE", 0}, {"DRAKE", 4}, {"OAK", 4}, {"EVANS", 5},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.Text);
        ASSERT_EQ(fts.Set(s.Text), 1);
        EXPECT_EQ(std::max(fts.NextRec(), 0), s.RecNo);
    }
    fts.Close();
}

TEST_F(RebuildTest, NoIndexSurvivesUnderAnotherCase) {
    // An old index under another spelling would be found by the case-blind open.
    namespace fs = std::filesystem;
    fs::copy_file(owner.company.File("Item.nsx"), fs::path(owner.DataFolder()) / "ITEM.NSX");
    CompanyFixture::AppendRows(owner.DataFolder(), "Item.dbf", {{{"ID", "NEW"}}});

    TDialogScript script;
    NewDialog()->RebuildFiles(&owner, false);
    Application->ProcessMessages();

    EXPECT_EQ(os::ListFiles(owner.DataFolder(), "item.nsx"), std::vector<std::string>{"Item.nsx"});
    EXPECT_TRUE(os::ListFiles(owner.DataFolder(), "*.old").empty());
    ASSERT_NE(xb_Use(owner.company.File("Item.dbf").c_str(), "ITEMS", XB_READONLY, XB_DRIVER_NSX), 0);
    xb_SetOrder(xb_TagArea("ID"));
    EXPECT_EQ(xb_Count(), 1);
    xb_Close();
}

TEST_F(RebuildTest, ProgressCodesMoveTheGaugeAndRealKeysPass) {
    TRebuildDlg* dialog = NewDialog();
    struct KeyCase {
        Word Key;
        bool Swallowed;
        int Gauge;
    };
    const KeyCase cases[] = {{65436, true, 100}, {65486, true, 50}, {0xFFFF, true, 1}, {VK_RETURN, false, 1},
                             {VK_SPACE, false, 1}, {'A', false, 1}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Key);
        Word key = c.Key;
        dialog->OKBtnKeyDown(dialog->OKBtn, key, {});
        EXPECT_EQ(key, c.Swallowed ? 0 : c.Key);
        EXPECT_EQ(dialog->IndexGauge->Progress(), c.Gauge);
    }

    // Enter on the OK button still starts the rebuild.
    TDialogScript script;
    script.Answer(mrOk);
    dialog->OKBtn->SendKey(VK_RETURN);
    Application->ProcessMessages();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Rebuild Complete!");
    EXPECT_TRUE(dialogGone);
}

TEST_F(RebuildTest, CancelWaitsForTheRunningRebuild) {
    TRebuildDlg* dialog = NewDialog();
    owner.whileClosing = [&] {
        dialog->CancelBtnClick(dialog->CancelBtn);
        Application->ProcessMessages();
        EXPECT_FALSE(dialogGone);
    };
    TDialogScript script;
    dialog->RebuildFiles(&owner, false);
    Application->ProcessMessages();
    EXPECT_TRUE(dialogGone);
    ExpectAllTags();
}

TEST_F(RebuildTest, TagProgressReachesTheIndexGauge) {
    CompanyFixture::AppendRows(owner.DataFolder(), "Item.dbf", {{{"ID", "b"}}, {{"ID", "a"}}, {{"ID", "c"}}});
    TRebuildDlg* dialog = NewDialog();
    TTable items(nullptr);
    items.SetDatabaseName(owner.DataFolder());
    items.SetTableName("Item.dbf");
    items.SetTableType(ttSXNSX);
    items.SetExclusive(true);
    TDataSource source(nullptr);
    source.SetDataSet(&items);
    TXbase engine(nullptr);
    engine.SetDataSource(&source);
    items.Open();

    dialog->IndexGauge->SetProgress(42);
    EXPECT_NE(dialog->RebuildConditionalTag(&engine, "Upper", "!empty(id)", "upper(id)"), 0);
    EXPECT_EQ(dialog->IndexGauge->Progress(), 100);
    EXPECT_EQ(dialog->TagLabel->Caption(), "Upper");
    EXPECT_EQ(UpperCase(items.IndexName()), "UPPER");
    items.First();
    EXPECT_EQ(items.FieldByName("ID")->AsString(), "a");

    // A refused tag is reported, never taken for built.
    TDialogScript script;
    script.Answer(mrOk);
    EXPECT_EQ(dialog->RebuildTag(&engine, "Broken", "nosuchfield"), 0);
    ASSERT_EQ(script.Shown().size(), 1u);
    items.Close();
    delete dialog;
}

TEST_F(RebuildTest, TablesHeldByAnotherUserStopTheRebuildBeforeAnythingChanges) {
    struct Case {
        std::vector<std::string> held;
        std::string named;
    } cases[] = {
        {{"Sales.dbf"}, "Sales.dbf is"},
        {{"Patient.dbf", "Pattern.dbf"}, "Patient.dbf, Pattern.dbf are"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        owner.calls.clear();
        dialogGone = false;
        CompanyIni::File(owner.DataFolder()).Write(CompanyIni::OpenCount, 2);
        const auto before = IndexFiles();
        for (const std::string& table : c.held)
            ASSERT_NE(xb_Use(owner.company.File(table).c_str(), ("OTHER" + table).c_str(), XB_SHARED, XB_DRIVER_NSX), 0);

        TDialogScript script;
        script.Answer(mrOk);
        NewDialog()->RebuildFiles(&owner, true);
        Application->ProcessMessages();
        xb_CloseAll();

        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].Text, BusyText(c.named));
        EXPECT_EQ(IndexFiles(), before);
        EXPECT_EQ(owner.calls, (std::vector<std::string>{"CloseFiles", "OpenFiles"}));
        EXPECT_EQ(CompanyIni::File(owner.DataFolder()).Read(CompanyIni::OpenCount), 2);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_TRUE(dialogGone);
    }
}

// A workstation in the middle of opening the company holds it: the rebuild
// waits a moment for it, then says so and changes nothing.
TEST_F(RebuildTest, AWorkstationStillOpeningTheCompanyStopsTheRebuildBeforeAnythingChanges) {
    const auto before = IndexFiles();
    ChildProcess opening([&](ChildProcess& self) {
        TCompanyHold hold(owner.DataFolder(), os::LockKind::Shared);
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(opening.Receive());
    const int waitLimit = TCompanyHold::SetWaitLimit(100);
    TDialogScript script;
    script.Answer(mrOk);
    NewDialog()->RebuildFiles(&owner, true);
    Application->ProcessMessages();
    TCompanyHold::SetWaitLimit(waitLimit);
    opening.Send();
    EXPECT_EQ(opening.Wait(), 0);

    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text,
              "The indexes were not rebuilt: another workstation is opening the company.\r\rRebuild the indexes "
              "again in a moment.");
    EXPECT_EQ(IndexFiles(), before);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"CloseFiles", "OpenFiles"}));
    EXPECT_TRUE(dialogGone);
}

// A window of this workstation with a change not yet posted keeps its table:
// the rebuild names the window, changes nothing, and the change stays.
TEST_F(RebuildTest, AWindowWithAChangeNotYetSavedIsNamedAndKeepsIt) {
    CompanyFixture::AppendRows(owner.DataFolder(), "Item.dbf", {{{"ID", "A"}}});
    const auto before = IndexFiles();
    TForm window(nullptr);
    window.SetCaption("Item List");
    auto* items = new TTable(&window);
    items->SetDatabaseName(owner.DataFolder());
    items->SetTableName("Item.dbf");
    items->SetTableType(ttSXNSX);
    items->Open();
    items->Edit();
    items->FieldByName("DESC")->SetAsString("typed");

    TDialogScript script;
    script.Answer(mrOk);
    NewDialog()->RebuildFiles(&owner, true);
    Application->ProcessMessages();

    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text,
              "The indexes were not rebuilt.\r\rSave or cancel the change in the Item List window first, then "
              "rebuild the indexes.");
    EXPECT_EQ(IndexFiles(), before);
    EXPECT_EQ(items->State(), dsEdit);
    EXPECT_EQ(items->FieldByName("DESC")->AsString(), "typed");
    items->Cancel();
}

// Each table is held from the check that it is free until its turn comes:
// another program that tries to open one not yet rebuilt is refused.
TEST_F(RebuildTest, ATableNotYetRebuiltCannotBeOpenedElsewhere) {
    owner.whileClosing = [this] {
        queueOnMainThread([this] {
            EXPECT_EQ(xb_Use(owner.company.File("Sales.dbf").c_str(), "LATECOMER", XB_SHARED, XB_DRIVER_NSX), 0);
        });
    };
    TDialogScript script;
    NewDialog()->RebuildFiles(&owner, false);
    Application->ProcessMessages();

    EXPECT_TRUE(script.Shown().empty());
    EXPECT_TRUE(dialogGone);
    ExpectAllTags();
    IndexFiles();
}

// An opener's link to the test, which hears once when the opener first waits for a lock.
ChildProcess* waitingOpener = nullptr;

const char* const RebuildingElsewhere =
    "The indexes of this company are being rebuilt at another workstation. Open it again when that is done.";

// A workstation that starts while this one rebuilds the indexes (from the
// menu, or as its open found an index missing), paused between two tables:
// it waits for the rebuild's end, or is told and opens nothing; it never
// counts itself alone, says the indexes being built are damaged, or removes
// the index files the rebuild set aside. The rebuild completes, and a
// receipt saved after it takes the next number.
TEST_F(RebuildTest, AWorkstationStartingDuringTheRebuildWaitsOrIsToldAndTakesNothing) {
    const std::string folder = owner.DataFolder();
    CompanyFixture::AppendRows(folder, "Sales.dbf", {{{"RECEIPT", "1"}}, {{"RECEIPT", "2"}}, {{"RECEIPT", "3"}}});
    enum Outcome { Told = 10, Waited = 11 };
    const struct Case {
        const char* pauseAfter;
        Outcome outcome;
        bool atOpen;
    } cases[] = {{"Patient.dbf", Told, false},
                 {"Ledger.dbf", Waited, false},
                 {"Schedule.dbf", Told, false},
                 {"Ledger.dbf", Told, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pauseAfter) + (c.atOpen ? ", at the open" : ""));
        owner.calls.clear();
        dialogGone = false;
        if (c.atOpen) {
            ASSERT_TRUE(os::DeleteFile(owner.company.File("Sales.nsx")));
        }
        const size_t indexFiles = os::ListFiles(folder, "*.nsx").size();
        auto openCount = [&] { return CompanyIni::File(folder).Read(CompanyIni::OpenCount); };
        ASSERT_EQ(openCount(), 0);

        ChildProcess opener([&](ChildProcess& self) {
            self.Receive();
            waitingOpener = &self;
            os::SetLockWaitHook([] {
                if (waitingOpener)
                    std::exchange(waitingOpener, nullptr)->Send();
            });
            if (c.outcome == Told)
                TCompanyHold::SetWaitLimit(200);
            TDialogScript script;
            script.AnswerRest([](const TDialogRequest&) {
                TDialogAnswer ok;
                ok.Result = mrOk;
                return ok;
            });
            TDataModule1 module(nullptr, nullptr);
            DataModule1 = &module;
            module.ChangeDataDirectory(folder);
            int open = 0;
            for (int i = 0; i < module.ComponentCount(); ++i)
                if (auto* table = dynamic_cast<TTable*>(module.Components(i)))
                    open += table->Active() ? 1 : 0;
            std::vector<std::string> shown;
            for (const TDialogRequest& request : script.Shown())
                shown.push_back(request.Text);
            if (shown == std::vector<std::string>{RebuildingElsewhere} && open == 0 && module.OpeningAbandoned)
                _exit(Told);
            if (shown.empty() && open > 0 && module.PatientTable->Active() && module.PatternTable->Active()) {
                module.CloseFiles();
                _exit(Waited);
            }
            for (const std::string& text : shown)
                fprintf(stderr, "the opener was told: %s\n", text.c_str());
            fprintf(stderr, "%d tables open\n", open);
            _exit(1);
        });
        SetTableBuiltHook([&](const std::string& Table) {
            if (Table != c.pauseAfter)
                return;
            opener.Send();
            if (c.outcome == Waited) {
                EXPECT_TRUE(opener.Receive()) << "the opener waits for the rebuild";
                return;
            }
            EXPECT_EQ(opener.Wait(), Told);
            EXPECT_EQ(openCount(), 0) << "the opener counted itself";
            EXPECT_EQ(os::ListFiles(folder, "*.nsx.old").size(), indexFiles) << "what was set aside stays";
        });
        {
            TDialogScript script;
            script.Answer(mrOk);
            if (c.atOpen) {
                TDataModule1 module(nullptr, nullptr);
                DataModule1 = &module;
                module.ChangeDataDirectory(folder);
                module.CloseFiles();
            } else {
                TRebuildDlg* dialog = NewDialog();
                dialog->OKBtnClick(dialog->OKBtn);
                Application->ProcessMessages();
                EXPECT_TRUE(dialogGone);
            }
            SetTableBuiltHook({});
            if (c.outcome == Waited) {
                EXPECT_EQ(opener.Wait(), Waited);
            }
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Shown()[0].Text,
                      c.atOpen ? "The index of Sales.dbf is missing or damaged. The indexes will be rebuilt now."
                               : "Rebuild Complete!");
        }
        ExpectAllTags();
        IndexFiles();

        // The next clerk's receipt.
        const std::vector<long long> before = ReceiptNumbers();
        ChildProcess clerk([&](ChildProcess&) {
            TDialogScript none;
            TDataModule1 module(nullptr, nullptr);
            DataModule1 = &module;
            module.ChangeDataDirectory(folder);
            module.SalesTable->Append();
            module.SalesTable->Post();
            module.CloseFiles();
            _exit(none.Shown().empty() ? 0 : 1);
        });
        EXPECT_EQ(clerk.Wait(), 0);
        const std::vector<long long> after = ReceiptNumbers();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back(), *std::max_element(before.begin(), before.end()) + 1);
        EXPECT_EQ(CompanyFixture::NumbersHeldTwice(folder, "Sales.dbf", "RECEIPT"), std::vector<std::string>{});
    }
}

}  // namespace
