#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CompanyHold.h"
#include "app/DataModule.h"
#include "app/IndexCatalog.h"
#include "app/IndexCheck.h"
#include "app/Rebuild.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/CompanyFixture.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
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

    // What Act shows, every message answered OK: the one message, "" (and
    // a failure) when it showed none or more.
    static std::string OneMessageOf(const std::function<void()>& Act) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        Act();
        Application->ProcessMessages();
        EXPECT_EQ(script.Shown().size(), 1u);
        return script.Shown().size() == 1 ? script.Shown()[0].Text : "";
    }
    // The company of Folder opened in Module, as the program opens it: the one message it shows.
    static std::string OpenedSaying(TDataModule1& Module, const std::string& Folder) {
        DataModule1 = &Module;
        return OneMessageOf([&] { Module.ChangeDataDirectory(Folder); });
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

    // Every index file of the company, the patients' search index with
    // them, and what makes it that file: its inode and its bytes.
    std::map<std::string, std::pair<ino_t, std::string>> IndexFiles() {
        std::map<std::string, std::pair<ino_t, std::string>> files;
        std::vector<std::string> names = os::ListFiles(owner.DataFolder(), "*.nsx");
        for (const std::string& name : os::ListFiles(owner.DataFolder(), "Patient.ia"))
            names.push_back(name);
        for (const std::string& name : names) {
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
    TRebuildDlg* dialog = NewDialog();
    EXPECT_EQ(OneMessageOf([&] { dialog->OKBtnClick(dialog->OKBtn); }), "Rebuild Complete!");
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
    EXPECT_EQ(OneMessageOf([&] { dialog->OKBtn->SendKey(VK_RETURN); }), "Rebuild Complete!");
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

// As each table is done, the tag gauge shows its last tag built whole.
TEST_F(RebuildTest, TagProgressReachesTheIndexGauge) {
    CompanyFixture::AppendRows(owner.DataFolder(), "Item.dbf", {{{"ID", "b"}}, {{"ID", "a"}}, {{"ID", "c"}}});
    TRebuildDlg* dialog = NewDialog();
    std::map<std::string, std::pair<int, std::string>> shownWhenBuilt;
    SetTableBuiltHook([&](const std::string& Table) {
        shownWhenBuilt[Table] = {dialog->IndexGauge->Progress(), dialog->TagLabel->Caption()};
    });
    TDialogScript script;
    dialog->RebuildFiles(&owner, false);
    SetTableBuiltHook({});
    Application->ProcessMessages();
    EXPECT_TRUE(script.Shown().empty());
    for (const char* table : {"Item.dbf", "Pattern.dbf"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(shownWhenBuilt[table],
                  std::make_pair(100, std::string(IndexCatalog::findTable(table)->Tags.back().TagName)));
    }
    // The patients' last is their search index.
    EXPECT_EQ(shownWhenBuilt["Patient.dbf"], std::make_pair(100, std::string("IA")));
}

TEST_F(RebuildTest, TablesHeldByAnotherUserStopTheRebuildBeforeAnythingChanges) {
    struct Case {
        std::vector<std::string> held;
        std::vector<std::string> missing;
        std::string told;
    } cases[] = {
        {{"Sales.dbf"}, {}, BusyText("Sales.dbf is")},
        {{"Patient.dbf", "Pattern.dbf"}, {}, BusyText("Patient.dbf and Pattern.dbf are")},
        // Left by a New Company cut short; the tables stay gone, so it comes last.
        {{"Sales.dbf"},
         {"Acct.dbf", "Ledger.dbf"},
         "The indexes were not rebuilt: Acct.dbf and Ledger.dbf are missing from Data/" + owner.company.Name() + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        for (const std::string& table : c.missing)
            ASSERT_TRUE(os::DeleteFile(owner.company.File(table)));
        owner.calls.clear();
        dialogGone = false;
        CompanyIni::File(owner.DataFolder()).Write(CompanyIni::OpenCount, 2);
        const auto before = IndexFiles();
        for (const std::string& table : c.held)
            ASSERT_NE(xb_Use(owner.company.File(table).c_str(), ("OTHER" + table).c_str(), XB_SHARED, XB_DRIVER_NSX), 0);

        EXPECT_EQ(OneMessageOf([&] { NewDialog()->RebuildFiles(&owner, true); }), c.told);
        xb_CloseAll();
        EXPECT_EQ(IndexFiles(), before);
        EXPECT_EQ(owner.calls, (std::vector<std::string>{"CloseFiles", "OpenFiles"}));
        EXPECT_EQ(CompanyIni::File(owner.DataFolder()).Read(CompanyIni::OpenCount), 2);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_TRUE(dialogGone);
    }
}

// A disk that refuses the index files' writes from some write on (full, or
// failing), the renames that set the old files aside, or the making of the
// patients' search index: the first refusal ends the rebuild in one message
// in the disk's words. The tables built before it have their new files; the
// one it stopped at and those after it keep the files they had, byte for
// byte. The reopen finds every index whole and rebuilds nothing, and the
// next open is told nothing.
TEST_F(RebuildTest, ARebuildTheDiskRefusesKeepsTheIndexFilesItHadFromTheTableItStoppedAt) {
    const std::string folder = owner.DataFolder();
    const std::string shown = "Data/" + owner.company.Name();
    auto disk = [&](int Error) {
        return "The disk holding " + shown + (Error == ENOSPC ? " is full: " : " reported a read or write error: ");
    };
    auto stoppedAt = [](const std::string& Table) {
        return " The rebuild stopped at " + Table + ": it and the tables after it keep the index files they had.";
    };
    enum Refused { Writes, Rename };
    struct Case {
        Refused refused;
        std::string file;  // whose writes are refused
        uint64_t nth;
        int error;
        std::string stopTable;
        std::string told;
    };
    std::vector<Case> cases;
    for (int error : {ENOSPC, EIO}) {
        // The first tag of the first table, a table in the middle, the last table.
        for (const char* table : {"Patient", "Item", "Pattern"}) {
            const std::string tag = std::string(table) == "Patient" ? "RecName" : "ID";
            cases.push_back({Writes, std::string(table) + ".nsx", 1, error, std::string(table) + ".dbf",
                             "Index tag " + tag + " of " + table + ".dbf could not be built. " + disk(error) + table +
                                 ".nsx could not be written." + stoppedAt(std::string(table) + ".dbf")});
        }
        // The patients' search index, made after their tags.
        cases.push_back({Writes, "Patient.ia", 1, error, "Patient.dbf",
                         "The patients' search index Patient.ia could not be built. " + disk(error) +
                             "Patient.ia could not be written." + stoppedAt("Patient.dbf")});
        // The rebuild's close of the company renames Company.ini once; then
        // the patients' index file and search index are set aside, and the
        // new search index takes its name.
        for (const auto& [nth, file] : {std::pair<uint64_t, const char*>{2, "Patient.nsx"}, {3, "Patient.ia"}})
            cases.push_back({Rename, "", nth, error, "Patient.dbf",
                             std::string("The old index file ") + file + " could not be set aside in " + shown +
                                 ": " + std::strerror(error) + "." + stoppedAt("Patient.dbf")});
        cases.push_back({Rename, "", 4, error, "Patient.dbf",
                         "The patients' search index Patient.ia could not be built. " + disk(error) +
                             "Patient.ia could not be replaced." + stoppedAt("Patient.dbf")});
    }
    // The catalogue's place of the table an index file belongs to.
    auto place = [](const std::string& File) {
        const std::string table = File == "Patient.ia" ? "Patient.dbf" : os::ChangeFileExt(File, ".dbf");
        const auto tables = IndexCatalog::Tables();
        for (size_t i = 0; i < tables.size(); ++i)
            if (strcasecmp(tables[i].FileName, table.c_str()) == 0)
                return i;
        ADD_FAILURE() << File;
        return tables.size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        auto module = std::make_unique<TDataModule1>(nullptr, nullptr);
        DataModule1 = module.get();
        {
            TDialogScript none;
            module->ChangeDataDirectory(folder);
            ASSERT_TRUE(none.Shown().empty());
        }
        const auto before = IndexFiles();
        if (c.refused == Rename)
            os::FailFileCall(os::FileOp::Rename, c.nth, c.error);
        else
            os::FailWritesTo(c.file, c.nth, c.error);
        EXPECT_EQ(OneMessageOf([&] {
                      TRebuildDlg* dialog = new TRebuildDlg(nullptr, module.get());
                      dialog->OKBtnClick(dialog->OKBtn);
                      Application->ProcessMessages();
                      os::ClearFileFaults();
                  }),
                  c.told);
        EXPECT_TRUE(module->PatientTable->Active() && module->PatternTable->Active()) << "the company is open again";
        for (const auto& [file, made] : IndexFiles()) {
            SCOPED_TRACE(file);
            const auto old = before.find(file);
            if (place(file) < place(c.stopTable))
                EXPECT_TRUE(old == before.end() || old->second.first != made.first) << "built anew";
            else
                EXPECT_TRUE(old != before.end() && old->second == made) << "kept";
        }
        module->CloseFiles();
        module.reset();

        TDialogScript none;
        TDataModule1 next(nullptr, nullptr);
        DataModule1 = &next;
        next.ChangeDataDirectory(folder);
        EXPECT_TRUE(none.Shown().empty()) << none.Shown().front().Text;
        next.CloseFiles();
        DataModule1 = nullptr;
    }
}

// The old index file the disk will not give its name back after a refused
// build: the message says the table has no index, and so it is, until the
// next open builds it; no file set aside is left then.
TEST_F(RebuildTest, AnOldIndexFileThatCannotBePutBackIsSaidMissingAndTheNextOpenBuildsIt) {
    const std::string folder = owner.DataFolder();
    CompanyFixture::AppendRows(folder, "Item.dbf", {{{"ID", "B"}}, {{"ID", "A"}}});
    // From the table before Item.dbf on: Item.nsx is set aside, refuses its
    // first tag, and its old file is refused its name back.
    SetTableBuiltHook([&](const std::string& Table) {
        if (Table != "Incident.dbf")
            return;
        os::FailWritesTo("Item.nsx", 1, EIO);
        os::FailFileCall(os::FileOp::Rename, 2, EIO);
    });
    EXPECT_EQ(OneMessageOf([&] {
                  NewDialog()->RebuildFiles(&owner, false);
                  Application->ProcessMessages();
                  SetTableBuiltHook({});
                  os::ClearFileFaults();
              }),
              "Index tag ID of Item.dbf could not be built. The disk holding Data/" + owner.company.Name() +
                  " reported a read or write error: Item.nsx could not be written. The rebuild stopped at "
                  "Item.dbf, and its old index file Item.nsx could not be put back (Input/output error): Item.dbf "
                  "has no index until the company is opened again, which builds it. The tables after it keep the "
                  "index files they had.");
    EXPECT_TRUE(os::ListFiles(folder, "Item.nsx").empty());
    EXPECT_FALSE(os::ListFiles(folder, "Item.nsx.old").empty());

    TDataModule1 module(nullptr, nullptr);
    EXPECT_EQ(OpenedSaying(module, folder),
              "The index of Item.dbf is missing or damaged. The indexes will be rebuilt now.");
    module.ItemTable->First();
    EXPECT_EQ(module.ItemTable->FieldByName("ID")->AsString(), "A");
    module.CloseFiles();
    DataModule1 = nullptr;
    ExpectAllTags();
    IndexFiles();
}

// A disk with room for the largest table's index file and a half, far less
// than all the index files take: a start-up rebuild of a company missing
// Sales.nsx fits, one table at a time, and a receipt saved after it takes
// the next number.
TEST_F(RebuildTest, AStartUpRebuildFitsOnADiskWithRoomForOneTablesIndex) {
    namespace fs = std::filesystem;
    const std::string folder = owner.DataFolder();
    std::vector<Row> patients, receipts, lines;
    for (int i = 1; i <= 3000; ++i) {
        receipts.push_back({{"RECEIPT", std::to_string(i)}, {"PATID", std::to_string(i % 300 + 1)}});
        lines.push_back({{"RECEIPT", std::to_string(i)}, {"ITEMNO", "FRAME" + std::to_string(i % 40)}});
    }
    for (int i = 1; i <= 300; ++i)
        patients.push_back({{"ID", std::to_string(i)}, {"RECNAME", "PATIENT " + std::to_string(i)}});
    CompanyFixture::AppendRows(folder, "Patient.dbf", patients);
    CompanyFixture::AppendRows(folder, "Sales.dbf", receipts);
    CompanyFixture::AppendRows(folder, "SalesDtl.dbf", lines);
    {
        TDialogScript none;
        NewDialog()->RebuildFiles(&owner, false);
        Application->ProcessMessages();
    }
    uintmax_t total = 0, largest = 0;
    for (const auto& [name, made] : IndexFiles()) {
        total += made.second.size();
        largest = std::max<uintmax_t>(largest, made.second.size());
    }

    const fs::path aside = folder + ".aside";
    fs::rename(folder, aside);
    SmallDisk disk(folder, 64 * 1024 * 1024);
    if (!disk.Mounted()) {
        fs::remove(folder);
        fs::rename(aside, folder);
        GTEST_SKIP() << "no small file system can be mounted here: " << disk.Why();
    }
    for (const fs::directory_entry& file : fs::directory_iterator(aside))
        fs::copy(file.path(), fs::path(folder) / file.path().filename());
    fs::remove_all(aside);
    ASSERT_TRUE(os::DeleteFile(owner.company.File("Sales.nsx")));
    const uintmax_t room = largest * 3 / 2 + 64 * 1024;
    ASSERT_LT(room, total) << "the old files and a whole new set would not fit";
    {
        const uintmax_t ballast = fs::space(folder).available - room;
        std::ofstream out(fs::path(folder) / "ballast", std::ios::binary);
        const std::string block(4096, 'x');
        for (uintmax_t written = 0; written + block.size() <= ballast; written += block.size())
            out << block;
    }

    TDataModule1 module(nullptr, nullptr);
    EXPECT_EQ(OpenedSaying(module, folder),
              "The index of Sales.dbf is missing or damaged. The indexes will be rebuilt now.");
    module.SalesTable->Append();
    module.SalesTable->Post();
    module.CloseFiles();
    DataModule1 = nullptr;
    ExpectAllTags();
    IndexFiles();
    const std::vector<long long> numbers = ReceiptNumbers();
    ASSERT_EQ(numbers.size(), receipts.size() + 1);
    EXPECT_EQ(numbers.back(), static_cast<long long>(receipts.size()) + 1);
}

// A workstation in the middle of opening the company holds it: the rebuild
// waits a moment for it, then says so and changes nothing.
TEST_F(RebuildTest, AWorkstationStillOpeningTheCompanyStopsTheRebuildBeforeAnythingChanges) {
    RUN_OFFSCREEN_TO_FORK();
    const auto before = IndexFiles();
    ChildProcess opening([&](ChildProcess& self) {
        TCompanyHold hold(owner.DataFolder(), os::LockKind::Shared);
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(opening.Receive());
    const int waitLimit = TCompanyHold::SetWaitLimit(100);
    EXPECT_EQ(OneMessageOf([&] { NewDialog()->RebuildFiles(&owner, true); }),
              "The indexes were not rebuilt: another workstation is opening the company.\r\rRebuild the indexes "
              "again in a moment.");
    TCompanyHold::SetWaitLimit(waitLimit);
    opening.Send();
    EXPECT_EQ(opening.Wait(), 0);
    EXPECT_EQ(IndexFiles(), before);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"CloseFiles", "OpenFiles"}));
    EXPECT_TRUE(dialogGone);
}

// Another workstation starting at this moment looks at a table for a moment
// (its open's exclusive probe, a look at the table's layout): the rebuild
// waits for it and is done, rather than told the table is in use.
TEST_F(RebuildTest, ATableLookedAtForAMomentElsewhereIsWaitedFor) {
    RUN_OFFSCREEN_TO_FORK();
    const auto before = IndexFiles();
    const std::string items = owner.company.File("Item.dbf");
    ChildProcess looking([&](ChildProcess& self) {
        if (xb_Use(items.c_str(), "LOOK", XB_READONLY, XB_DRIVER_NSX) == 0)
            throw std::runtime_error("cannot look at the items");
        self.Send();
        usleep(300 * 1000);
        xb_Close();
    });
    ASSERT_TRUE(looking.Receive());
    TRebuildDlg* dialog = NewDialog();
    EXPECT_EQ(OneMessageOf([&] { dialog->OKBtnClick(dialog->OKBtn); }), "Rebuild Complete!");
    EXPECT_EQ(looking.Wait(), 0);
    EXPECT_NE(IndexFiles(), before) << "the indexes were built again";
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"CloseFiles", "OpenFiles"}));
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

    EXPECT_EQ(OneMessageOf([&] { NewDialog()->RebuildFiles(&owner, true); }),
              "The indexes were not rebuilt. Save or cancel the change in the Item List window first.");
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
    RUN_OFFSCREEN_TO_FORK();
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
            EXPECT_EQ(os::ListFiles(folder, "*.nsx").size(), IndexCatalog::Tables().size())
                << "the tables built so far keep their new index files, the others their old ones";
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

// One workstation of a test below, a process of its own: it says it is
// ready on the pipe QM_OPENER_READY, waits for its go on QM_OPENER_GO, opens the company QM_OPENER_COMPANY of the
// installation QM_OPENER_ROOT, saves a receipt, and writes to the file
// QM_OPENER_RESULT whether it rebuilt the indexes.
TEST(RebuildOpener, OpensTheCompanyAndSavesAReceipt) {
    const char* company = std::getenv("QM_OPENER_COMPANY");
    if (!company)
        GTEST_SKIP() << "runs inside RebuildTest.OfWorkstationsOpeningTogetherOneRebuildsAndTheOthersWaitForIt";
    setenv("QUENMARK_ROOT", std::getenv("QM_OPENER_ROOT"), 1);
    Application->Initialize();
    xb_SetDeleted(XB_ON);
    int built = 0;
    SetTableBuiltHook([&](const std::string&) { ++built; });
    TDialogScript script;
    script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
    char go = 'x';
    ASSERT_EQ(write(std::atoi(std::getenv("QM_OPENER_READY")), &go, 1), 1);
    ASSERT_EQ(read(std::atoi(std::getenv("QM_OPENER_GO")), &go, 1), 1);

    TDataModule1 module(nullptr, nullptr);
    DataModule1 = &module;
    module.ChangeDataDirectory(company);
    ASSERT_FALSE(module.OpeningAbandoned);
    for (TTable* table : std::initializer_list<TTable*>{module.PatientTable, module.SalesTable, module.PaymentTable,
                                                         module.PatternTable})
        EXPECT_TRUE(IndexCheck::TagsInUse(table)) << table->TableName();
    module.SalesTable->Append();
    module.SalesTable->Post();
    module.CloseFiles();
    for (const TDialogRequest& request : script.Shown())
        EXPECT_EQ(request.Text, "The index of Sales.dbf is missing or damaged. The indexes will be rebuilt now.");
    std::ofstream(std::getenv("QM_OPENER_RESULT")) << (built > 0 ? "rebuilt" : "opened");
    SetTableBuiltHook({});
    DataModule1 = nullptr;
}

// Two workstations that start together, each finding an index missing (a
// rebuild that was stopped left it so), or the second a little later: one
// rebuilds, the other waits for it and opens with every index in use, and
// both save a receipt. Each is a fresh process of this program.
TEST_F(RebuildTest, OfWorkstationsOpeningTogetherOneRebuildsAndTheOthersWaitForIt) {
    const std::string folder = owner.DataFolder();
    CompanyFixture::AppendRows(folder, "Sales.dbf", {{{"RECEIPT", "1"}}, {{"RECEIPT", "2"}}});
    for (int gapMs : {0, 25, 150}) {
        SCOPED_TRACE(gapMs);
        ASSERT_TRUE(os::DeleteFile(owner.company.File("Sales.nsx")));
        const size_t receipts = ReceiptNumbers().size();
        TempDir results;
        int go[2], ready[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(ready), 0);
        std::vector<pid_t> openers;
        for (int n = 0; n < 2; ++n) {
            const std::string result = results.file("opener" + std::to_string(n));
            const pid_t child = fork();
            if (child == 0) {
                // Nothing of this process's display goes with it: the opener is a program of its own.
                close(go[1]);
                close(ready[0]);
                setenv("QT_QPA_PLATFORM", "offscreen", 1);
                setenv("QM_OPENER_ROOT", std::getenv("QUENMARK_ROOT"), 1);
                setenv("QM_OPENER_COMPANY", folder.c_str(), 1);
                setenv("QM_OPENER_GO", std::to_string(go[0]).c_str(), 1);
                setenv("QM_OPENER_READY", std::to_string(ready[1]).c_str(), 1);
                setenv("QM_OPENER_RESULT", result.c_str(), 1);
                if (chdir("/") != 0)
                    _exit(126);
                execl("/proc/self/exe", "test_app", "--gtest_filter=RebuildOpener.OpensTheCompanyAndSavesAReceipt",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            openers.push_back(child);
        }
        close(go[0]);
        close(ready[1]);
        char started[2];
        EXPECT_EQ(read(ready[0], started, 1) + read(ready[0], started + 1, 1), 2) << "both openers wait for their go";
        close(ready[0]);
        EXPECT_EQ(write(go[1], "x", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        EXPECT_EQ(write(go[1], "x", 1), 1);
        close(go[1]);
        std::vector<std::string> outcomes;
        for (size_t n = 0; n < openers.size(); ++n) {
            int status = -1;
            ASSERT_EQ(waitpid(openers[n], &status, 0), openers[n]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "opener " << n << " failed";
            std::ifstream in(results.file("opener" + std::to_string(n)));
            outcomes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::sort(outcomes.begin(), outcomes.end());
        EXPECT_EQ(outcomes, (std::vector<std::string>{"opened", "rebuilt"}));
        ExpectAllTags();
        IndexFiles();
        EXPECT_EQ(ReceiptNumbers().size(), receipts + 2);
        EXPECT_EQ(CompanyFixture::NumbersHeldTwice(folder, "Sales.dbf", "RECEIPT"), std::vector<std::string>{});
    }
}

}  // namespace
