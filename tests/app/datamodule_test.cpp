#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CompanyModuleFixture.h"
#include "app/DataModule.h"
#include "app/DocumentScope.h"
#include "app/ScratchTables.h"
#include "app/Settings.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/CompanyFixture.h"
#include "support/FileBytes.h"
#include "support/PermissionsBind.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/Forms.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/Journal.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace {

using CompanyFixture::Row;

class DataModuleTest : public CompanyModuleTest {
protected:
    // The tables an open company keeps open, in opening order.
    std::vector<TTable*> keptOpen() const {
        TDataModule1& m = *module;
        return {m.PatientTable,    m.SalesTable,     m.SalesDetailTable, m.InsTable,       m.InsDetailTable,
                m.CPTCodeTable,    m.DiagCodeTable,  m.IncidentTable,    m.PersonnelTable, m.AccountTable,
                m.LedgerTable,     m.ItemTable,      m.PaymentTable,     m.PaymentDtlTable, m.DepositTable,
                m.DepositDtlTable, m.InsCompTable,   m.LabRxTable,       m.PatternTable};
    }
    std::vector<std::string> openTableNames() const {
        std::vector<std::string> names;
        for (TTable* table : keptOpen())
            if (table->Active())
                names.push_back(table->Name());
        return names;
    }
    int openCount() const { return CompanyIni::File(company.DataDirectory()).Read(CompanyIni::OpenCount); }
    void expectTakeBackNamedAsJustSaved(bool FoundAtStart);

};

TEST_F(DataModuleTest, OpeningACurrentCompanyOpensItsTablesOnTheirFirstRecords) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Item.dbf", {{{"ID", "B2"}}, {{"ID", "A1"}}});
    CompanyFixture::AppendRows(company.DataDirectory(), "DeposDtl.dbf", {{{"RECDFROM", "Second"}}});
    std::filesystem::current_path("/");

    TDialogScript script;  // nothing to ask
    open();

    EXPECT_EQ(openTableNames().size(), keptOpen().size());
    EXPECT_FALSE(module->RecallTable->Active());
    EXPECT_FALSE(module->RecallTable->Exclusive());
    EXPECT_FALSE(module->CalendarTable->Active());
    EXPECT_EQ(module->ItemTable->FieldByName("ID")->AsString(), "A1");
    // Its design index names no tag: record order.
    EXPECT_EQ(module->DepositDtlTable->FieldByName("RECDFROM")->AsString(), "Second");
    EXPECT_EQ(module->AccountTable->RecordCount(), 8);

    EXPECT_EQ(module->DataDirectory, company.DataDirectory());
    EXPECT_EQ(openCount(), 1);
    EXPECT_EQ(Vo97Ini::File().Read(Vo97Ini::DataDirectory), company.DataDirectory());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(os::InstallRoot()));
    EXPECT_EQ(mainForm.calls, (std::vector<std::string>{"Caption Quenmark - Opening files ... Please wait.",
                                                        "Caption " + company.DataDirectory()}));
    EXPECT_TRUE(os::DirectoryExists(os::MapPath(ScratchTables::Folder)));

    // A folder that does not exist leaves the company open.
    module->ChangeDataDirectory(company.DataDirectory() + "-gone");
    EXPECT_EQ(openTableNames().size(), keptOpen().size());

    module->CloseFiles();
    EXPECT_TRUE(openTableNames().empty());
    EXPECT_EQ(openCount(), 0);
    // With no company open, closing writes nothing.
    os::DeleteFile(company.File("Company.ini"));
    module->CloseFiles();
    EXPECT_FALSE(os::FileExists(company.File("Company.ini")));
}

// Missing or damaged, a table is named at the open, also one that only its
// window opens (the recalls, the calendar, the schedule): a damaged one at
// once, in words; and the company is not opened, whatever the answer to
// closing the program, so no window meets a table that is not there.
TEST_F(DataModuleTest, ATableThatCannotBeOpenedIsNamedAndTheCompanyIsNotOpened) {
    const std::string folder = "Data/" + company.Name();
    auto notATable = [](std::string& Bytes) { Bytes[0] = '\x7f'; };
    auto endsInHeader = [](std::string& Bytes) { Bytes.resize(20); };
    // Pymt's ID (10 wide) fits in 15 bytes after the deletion flag, its DATE no more.
    auto recordTooShort = [](std::string& Bytes) { Bytes[10] = 15; Bytes[11] = 0; };
    struct Case {
        const char* table;
        std::function<void(std::string&)> damage;  // else missing
        const char* words;  // what is wrong with a damaged one
    } cases[] = {
        {"Sales.dbf", nullptr, nullptr},
        {"Recall.dbf", nullptr, nullptr},
        {"Calendar.dbf", notATable, "it is not a table."},
        {"Schedule.dbf", nullptr, nullptr},
        {"Schedule.dbf", notATable, "it is not a table."},
        {"Patient.dbf", endsInHeader, "its file ends inside its header."},
        {"Pymt.dbf", recordTooShort, "its field DATE is wider than its record allows."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.damage ? " damaged" : " missing"));
        const std::string whole = fileBytes(company.File(c.table));
        if (c.damage) {
            std::string bytes = whole;
            c.damage(bytes);
            std::ofstream(company.File(c.table), std::ios::binary | std::ios::trunc) << bytes;
        } else {
            ASSERT_TRUE(os::DeleteFile(company.File(c.table)));
        }
        mainForm.calls.clear();
        TDialogScript script;
        script.Answer(mrOk);
        open();

        EXPECT_EQ(texts(script),
                  std::vector<std::string>{c.damage ? std::string(c.table) + " could not be read in " + folder + ": " +
                                                          c.words + " The company was not opened."
                                                    : std::string("Could not open ") + c.table});
        EXPECT_TRUE(module->OpeningAbandoned);
        EXPECT_TRUE(openTableNames().empty());
        EXPECT_EQ(openCount(), 0);
        EXPECT_NE(std::find(mainForm.calls.begin(), mainForm.calls.end(), "DisableMainMenu"), mainForm.calls.end());
        EXPECT_EQ(std::count(mainForm.calls.begin(), mainForm.calls.end(), "Close"), c.damage ? 0 : 1);
        module->CloseFiles();
        std::ofstream(company.File(c.table), std::ios::binary | std::ios::trunc) << whole;
    }
}

TEST_F(DataModuleTest, IndexesAreRebuiltWhenAnIndexIsMissingOrTheBuildIsOlder) {
    struct Case {
        const char* what;
        int build;
        bool deletePatternIndex;
        bool rebuilt;
        std::vector<std::string> messages;
    } cases[] = {
        {"current build, indexes present", 1084, false, false, {}},
        {"current build, Pattern.nsx deleted", 1084, true, true,
         {"The index of Pattern.dbf is missing or damaged. The indexes will be rebuilt now."}},
        {"build 1080", 1080, false, true, {}},
        {"newer build", 1090, false, false, {}},
    };
    // Only a rebuild drops a tag the catalogue does not list.
    const std::string accounts = company.File("Acct.dbf");
    auto hasExtraTag = [&] {
        EXPECT_NE(xb_Use(accounts.c_str(), "EXTRA", XB_READONLY, XB_DRIVER_NSX), 0);
        const bool has = xb_TagArea("EXTRA") != 0;
        xb_Close();
        return has;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBuild(c.build);
        ASSERT_NE(xb_Use(accounts.c_str(), "EXTRA", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
        ASSERT_NE(xb_IndexTag("", "EXTRA", "name", XB_INDEX_PLAIN, XB_ASCENDING, ""), 0);
        xb_Close();
        if (c.deletePatternIndex) {
            ASSERT_TRUE(os::DeleteFile(company.File("Pattern.nsx")));
        }
        TDialogScript script;
        for (size_t i = 0; i < c.messages.size(); ++i)
            script.Answer(mrOk);
        open();
        Application->ProcessMessages();
        EXPECT_EQ(texts(script), c.messages);
        EXPECT_EQ(hasExtraTag(), !c.rebuilt);
        EXPECT_EQ(build(), std::max(c.build, 1084));
        EXPECT_EQ(openTableNames().size(), keptOpen().size());
        EXPECT_EQ(openCount(), 1);
        module->CloseFiles();
        EXPECT_EQ(openCount(), 0);
    }
}

// A folder no one may write in, or a table without its memo file, is said in
// words at the open; the company stays closed, its windows out of reach, so
// that no save can fail on it later.
TEST_F(DataModuleTest, ACompanyThatCannotBeWorkedInIsNamedAndNotOpened) {
    const std::string folder = "Data/" + company.Name();
    const std::string memo = company.File("Patient.smt");
    struct Case {
        const char* what;
        std::function<void()> arrange, restore;
        std::string message;
    };
    const Case cases[] = {
        {"a read-only folder", [&] { chmod(company.DataDirectory().c_str(), 0555); },
         [&] { chmod(company.DataDirectory().c_str(), 0755); },
         "The company folder " + folder + " is read-only: nothing can be saved in it."},
        {"a read-only table", [&] { chmod(company.File("Pymt.dbf").c_str(), 0444); },
         [&] { chmod(company.File("Pymt.dbf").c_str(), 0644); },
         "Permission was refused in " + folder + ": Pymt.dbf could not be opened."},
        {"Patient.smt missing", [&] { std::filesystem::rename(memo, memo + ".away"); },
         [&] { std::filesystem::rename(memo + ".away", memo); },
         "Patient.smt, the memo file of Patient.dbf, is missing from " + folder + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        mainForm.calls.clear();
        {
            PermissionsBind asAUser;
            TDialogScript script;
            script.Answer(mrOk);
            open();
            EXPECT_EQ(texts(script), std::vector<std::string>{c.message + " The company was not opened."});
        }
        c.restore();
        EXPECT_TRUE(module->OpeningAbandoned);
        EXPECT_TRUE(openTableNames().empty());
        EXPECT_EQ(mainForm.calls, (std::vector<std::string>{"Caption Quenmark - Opening files ... Please wait.",
                                                            "DisableMainMenu", "EnableFilesOnlyMenu",
                                                            "Caption Quenmark 97"}));
        EXPECT_EQ(openCount(), 0) << "nothing written";
    }
    TDialogScript script;
    open();
    EXPECT_EQ(openTableNames().size(), keptOpen().size());
}

// A table whose file ends before the records its header counts (a copy or a
// restore cut short: its last record half there, or gone) is named at the
// open, which stops there, whatever the build recorded: nothing is written,
// so no new record takes the slot or the number of the one cut.
TEST_F(DataModuleTest, ATableCutShortIsNamedAndNothingIsWrittenToTheCompany) {
    const std::string folder = "Data/" + company.Name();
    struct Case {
        const char* table;
        const char* numberField;
        bool halfThere;  // else gone, the header counting it
        int build;
    } cases[] = {
        {"Patient.dbf", "ID", true, 1084},   {"Sales.dbf", "RECEIPT", false, 1084},
        {"Pymt.dbf", "ID", true, 1084},      {"SalesDtl.dbf", "RECEIPT", false, 1084},
        {"Patient.dbf", "ID", false, 1080},  {"SalesDtl.dbf", "RECEIPT", true, 1080},
    };
    std::set<std::string> filled;
    for (const Case& c : cases) {
        std::vector<Row> rows;
        for (int i = 1; i <= 12; ++i)
            rows.push_back({{c.numberField, std::to_string(i)}});
        if (filled.insert(c.table).second)
            CompanyFixture::AppendRows(company.DataDirectory(), c.table, rows);
    }
    {
        TDialogScript script;  // the indexes of the rows built
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        ASSERT_EQ(openTableNames().size(), keptOpen().size());
        module->CloseFiles();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.halfThere ? ", its last record half there" : ", its last record gone") +
                     ", build " + std::to_string(c.build));
        setBuild(c.build);
        const std::string path = company.File(c.table);
        const std::string whole = fileBytes(path);
        const size_t recordSize = static_cast<unsigned char>(whole[10]) | static_cast<unsigned char>(whole[11]) << 8;
        // The end-of-file byte, then all or half of the last record.
        const size_t cut = 1 + (c.halfThere ? recordSize / 2 : recordSize);
        std::filesystem::resize_file(path, whole.size() - cut);
        const auto before = folderBytes(company.DataDirectory());

        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        EXPECT_EQ(texts(script), std::vector<std::string>{std::string(c.table) + " could not be read in " + folder +
                                                          ": its last record is cut short. The company was not opened."});
        EXPECT_TRUE(module->OpeningAbandoned);
        EXPECT_TRUE(openTableNames().empty());
        EXPECT_EQ(folderBytes(company.DataDirectory()), before) << "nothing written";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
    }
    // Whole again, the company opens.
    TDialogScript script;
    script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
    open();
    EXPECT_EQ(openTableNames().size(), keptOpen().size());
}

// A receipt's save stopped once its record and count were written, then
// the folder copied with Sales.dbf cut three records back: the take-back
// would write through the cut, so the open names the table and writes
// nothing, the journal kept for when the table is whole again.
TEST_F(DataModuleTest, AStoppedReceiptsJournalIsNotTakenBackThroughASalesTableCutShort) {
    RUN_OFFSCREEN_TO_FORK();
    const std::string folder = "Data/" + company.Name();
    std::vector<Row> rows;
    for (int i = 1; i <= 12; ++i)
        rows.push_back({{"RECEIPT", std::to_string(i)}});
    CompanyFixture::AppendRows(company.DataDirectory(), "Sales.dbf", rows);
    {
        TDialogScript script;  // the indexes of the rows built
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        ASSERT_EQ(openTableNames().size(), keptOpen().size());
        module->CloseFiles();
    }
    ChildProcess stopped([&](ChildProcess& self) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        TDocumentScope scope("receipt");
        scope.Saving("Receipt 13");
        module->SalesTable->Append();
        module->SalesTable->Post();
        if (!xb::JournalWriteKeptBack())
            _exit(3);
        self.ReadyToBeKilled();
    });
    ASSERT_TRUE(stopped.KillWhenReady());
    const std::string path = company.File("Sales.dbf");
    const std::string whole = fileBytes(path);
    const size_t headerSize = static_cast<unsigned char>(whole[8]) | static_cast<unsigned char>(whole[9]) << 8;
    const size_t recordSize = static_cast<unsigned char>(whole[10]) | static_cast<unsigned char>(whole[11]) << 8;
    ASSERT_EQ(whole[4], 13) << "the count on the disk";
    std::filesystem::resize_file(path, headerSize + 10 * recordSize);
    const auto before = folderBytes(company.DataDirectory());

    TDialogScript script;
    script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
    open();
    const std::vector<std::string> shown = texts(script);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Sales.dbf could not be read in " + folder +
                                ": its header counts 13 records and its file holds 10. The company was not opened.");
    EXPECT_TRUE(module->OpeningAbandoned);
    EXPECT_TRUE(openTableNames().empty());
    EXPECT_EQ(folderBytes(company.DataDirectory()), before) << "nothing written";
}

const std::string NotClosedProperly =
    "The files for this company were not previously closed properly.  You must rebuild the indexes now to "
    "insure data integrity!\r\rTo rebuild the indexes Click on the 'File' menu item and select 'Rebuild "
    "Indexes' then click on the 'OK' button to start the rebuild.";

TEST_F(DataModuleTest, ASoleOpenerIsWarnedAboutAnUncleanCloseButNotWhileAnotherWorkstationHoldsTheCompany) {
    RUN_OFFSCREEN_TO_FORK();
    CompanyIni::File(company.DataDirectory()).Write(CompanyIni::OpenCount, 2);
    {
        TDialogScript script;
        script.Answer(mrOk);
        open();
        EXPECT_EQ(texts(script), std::vector<std::string>{NotClosedProperly});
        EXPECT_EQ(openCount(), 3);
        module->CloseFiles();
    }

    const std::string patient = company.File("Patient.dbf");
    ChildProcess other([&](ChildProcess& self) {
        if (xb_Use(patient.c_str(), "HOLDING", XB_SHARED, XB_DRIVER_NSX) == 0)
            throw std::runtime_error("cannot hold the company");
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(other.Receive());
    CompanyIni::File(company.DataDirectory()).Write(CompanyIni::OpenCount, 2);
    TDialogScript script;  // no warning
    open();
    EXPECT_EQ(openCount(), 3);
    EXPECT_EQ(openTableNames().size(), keptOpen().size());
    other.Send();
    EXPECT_EQ(other.Wait(), 0);
}

// An opener's link to the test, which hears once when the opener first waits for a lock.
ChildProcess* waitingOpener = nullptr;

// Two workstations switched on together: each is held up at Company.ini,
// which another workstation is saving, until both are under way, so they
// probe and count at the same moment. Neither is told the company was left
// open; when a workstation that stopped without closing left its count, the
// one that is alone first is told, and only that one.
TEST_F(DataModuleTest, TwoWorkstationsOpeningTogetherAreWarnedOnlyOfAWorkstationThatStopped) {
    RUN_OFFSCREEN_TO_FORK();
    enum { Silent = 0, Warned = 1 };
    const struct Case {
        int leftOpen;
        std::vector<int> openers;  // Silent or Warned, in that order
    } cases[] = {{0, {Silent, Silent}}, {1, {Silent, Warned}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftOpen);
        CompanyIni::File(company.DataDirectory()).Write(CompanyIni::OpenCount, c.leftOpen);
        ChildProcess saving([&](ChildProcess& self) {
            CompanyIni::File(company.DataDirectory()).Update(CompanyIni::OpenCount, [&](int Old) {
                self.Send();
                self.Receive();
                return Old;
            });
        });
        ASSERT_TRUE(saving.Receive());
        std::vector<std::unique_ptr<ChildProcess>> openers;
        for (int n = 0; n < 2; ++n) {
            openers.push_back(std::make_unique<ChildProcess>([&](ChildProcess& self) {
                waitingOpener = &self;
                os::SetLockWaitHook([] {
                    if (waitingOpener)
                        std::exchange(waitingOpener, nullptr)->Send();
                });
                TDialogScript script;
                script.Answer(mrOk);
                open();
                const std::vector<std::string> shown = texts(script);
                _exit(std::count(shown.begin(), shown.end(), NotClosedProperly) == 0 ? Silent : Warned);
            }));
            ASSERT_TRUE(openers.back()->Receive()) << "opener " << n << " waits for Company.ini";
        }
        saving.Send();
        EXPECT_EQ(saving.Wait(), 0);
        std::vector<int> outcomes;
        for (auto& opener : openers)
            outcomes.push_back(opener->Wait());
        std::sort(outcomes.begin(), outcomes.end());
        EXPECT_EQ(outcomes, c.openers);
        EXPECT_EQ(openCount(), c.leftOpen + 2);
    }
}

// Its count stays behind, and the next workstation to open, alone, is told.
TEST_F(DataModuleTest, AWorkstationKilledWhileSavingLeavesTheWarningToTheNextLoneOpen) {
    RUN_OFFSCREEN_TO_FORK();
    ChildProcess stopped([&](ChildProcess& self) {
        TDialogScript script;
        open();
        TDocumentScope scope("receipt");
        module->ItemTable->Append();
        module->ItemTable->FieldByName("ID")->SetAsString("K9");
        module->ItemTable->Post();
        self.ReadyToBeKilled();
    });
    ASSERT_TRUE(stopped.KillWhenReady());

    TDialogScript script;
    script.Answer(mrOk).Answer(mrOk);
    open();
    const std::vector<std::string> shown = texts(script);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), NotClosedProperly), 1);
    EXPECT_EQ(openCount(), 2);
}

// A save that failed at another workstation, taken back while this one
// saves (found at its lock, or as it begins): when its message names the
// number this save then gives its own document, it says whose the number is
// now, so nobody enters the saved document again.
void DataModuleTest::expectTakeBackNamedAsJustSaved(bool FoundAtStart) {
    ChildProcess elsewhere([&](ChildProcess& self) {
        TDialogScript script;
        open();
        auto save = [&] {
            TDocumentScope scope("payment");
            scope.Saving("Payment 8");
            module->ItemTable->Append();
            module->ItemTable->FieldByName("ID")->SetAsString("K8");
            module->ItemTable->Post();
        };  // and rolled back
        const uint64_t before = os::FileCalls(os::FileOp::Flush);
        save();
        const uint64_t flushes = os::FileCalls(os::FileOp::Flush) - before;
        self.Send();
        self.Receive();
        // Its rollback's last flush, the journal's head's, fails: the journal stays.
        os::FailFileCall(os::FileOp::Flush, flushes, EIO);
        save();
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(elsewhere.Receive());
    TDialogScript script;
    script.Answer(mrOk);
    open();
    auto failElsewhere = [&] {
        elsewhere.Send();
        EXPECT_TRUE(elsewhere.Receive()) << "its save failed";
    };
    {
        if (FoundAtStart)
            failElsewhere();
        TDocumentScope scope("payment");
        scope.Saving("Payment 8");
        if (!FoundAtStart)
            failElsewhere();
        // Else the lock finds the journal it left and takes it back first.
        scope.LockFirst({{module->AccountTable, 1}});
        scope.end();
    }
    EXPECT_EQ(texts(script), std::vector<std::string>{"Payment 8 could not be saved at another workstation; what "
                                                      "it had written has now been taken back. Payment 8 is the "
                                                      "payment just saved here."});
    elsewhere.Send();
    EXPECT_EQ(elsewhere.Wait(), 0);
}

TEST_F(DataModuleTest, ATakeBackFoundAtTheLockNamingTheNumberJustGivenHereSaysWhoseItIsNow) {
    RUN_OFFSCREEN_TO_FORK();
    expectTakeBackNamedAsJustSaved(false);
}

TEST_F(DataModuleTest, ATakeBackFoundAsTheSaveBeginsNamingTheNumberItThenTakesSaysWhoseItIsNow) {
    RUN_OFFSCREEN_TO_FORK();
    expectTakeBackNamedAsJustSaved(true);
}

TEST_F(DataModuleTest, ACompanyIniThatCannotBeWrittenIsReportedAndTheOpenGoesOn) {
    os::DeleteFile(company.File("Company.ini"));
    ASSERT_TRUE(os::ForceDirectories(company.File("Company.ini")));
    TDialogScript script;
    script.Answer(mrOk);
    open();
    const std::string shown = "Data/" + company.Name();
    EXPECT_EQ(texts(script), std::vector<std::string>{"Unable to write to " + shown + "/Company.ini. Company.ini could "
                                                      "not be opened in " + shown + ": Is a directory. The company's "
                                                      "count of open workstations was not updated."});
    EXPECT_EQ(openTableNames().size(), keptOpen().size());
    std::filesystem::remove(company.File("Company.ini"));
}

// Display properties every grid and form inherits from the module's fields.
TEST_F(DataModuleTest, PersistentFieldsCarryTheirLabelsFormatsAndMasks) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Pymt.dbf",
                               {{{"ID", "1"}, {"AMOUNT", "1234.5"}}, {{"ID", "2"}, {"AMOUNT", "0"}}});
    TDialogScript script;
    open();

    struct Case {
        TTable* table;
        const char* field;
        const char* label;
        bool visible;
        const char* editMask;
    } cases[] = {
        {module->PatientTable, "RECNAME", "NAME", true, ""},
        {module->PatientTable, "ID", "Account", true, ""},
        {module->PatientTable, "CITY", "CITY", false, ""},
        {module->PatientTable, "PHONE1", "PHONE1", false, "!\\(999\\)000-0000 9999;1; "},
        {module->PatientTable, "SSN", "SSN", false, "000\\-00\\-0000;1;_"},
        {module->InsTable, "PAT_NAME", "Name", true, ""},
        {module->InsTable, "PAT_PHONE", "PAT_PHONE", false, "!\\(999\\)999-9999;1; "},
        {module->InsTable, "Pat_BirthYear", "Pat_BirthYear", true, ""},
        {module->PersonnelTable, "NAME", "Name", false, ""},
        {module->InsDetailTable, "CHARGE", "Charges", true, ""},
        {module->AccountTable, "CalcBalance", "Balance", true, ""},
        {module->PaymentTable, "CHECKNO", "Number", true, ""},
        {module->InsCompTable, "ID", "Acct#", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->Name() + "." + c.field);
        TField* field = c.table->FieldByName(c.field);
        EXPECT_EQ(field->DisplayLabel(), c.label);
        EXPECT_EQ(field->Visible(), c.visible);
        EXPECT_EQ(field->EditMask(), c.editMask);
    }
    EXPECT_EQ(module->PatientTable->FieldCount(), 77);
    EXPECT_EQ(module->PatientTable->FieldByName("RECNAME")->DisplayWidth(), 33);
    EXPECT_TRUE(module->InsTable->FieldByName("PAT_NAME")->Required());
    EXPECT_TRUE(module->InsTable->FieldByName("PAT_SexMale")->Calculated());
    EXPECT_TRUE(module->PatientTable->FieldByName("INCIDENT")->DataType() == ftSmallint);

    // Money with a blank zero.
    module->PaymentTable->First();
    EXPECT_EQ(module->PaymentTable->FieldByName("AMOUNT")->DisplayText(), "$1,234.50");
    module->PaymentTable->Next();
    EXPECT_EQ(module->PaymentTable->FieldByName("AMOUNT")->DisplayText(), " ");

    EXPECT_EQ(module->Temp2Table->ControlType()->Count(), 2);
    EXPECT_EQ(module->IncidentTable->ControlType()->Strings(1), "FIRSTEXAM;LookupCombo;IncidentDBLookupCombo");
}

// Each scratch table made anew opens through the module's table object.
TEST_F(DataModuleTest, ScratchTablesAreMadeAnewEmpty) {
    TTable* tables[] = {module->Temp1Table, module->Temp2Table, module->Temp3Table,
                        module->Temp4Table, module->Temp5Table, module->Temp6Table};
    TXbase* engines[] = {module->Temp1Xbase, module->Temp2Xbase, module->Temp3Xbase,
                         module->Temp4Xbase, module->Temp5Xbase, module->Temp6Xbase};
    const int fieldCounts[] = {15, 86, 13, 5, 3, 8};
    for (int i = 0; i < 6; ++i) {
        const TTableSchema& layout = ScratchTables::Tables()[i];
        SCOPED_TRACE(layout.FileName);
        ASSERT_TRUE(ScratchTables::Recreate(engines[i], layout));
        tables[i]->Open();
        tables[i]->Append();
        tables[i]->Post();
        tables[i]->Close();
        // A stale index beside the old table goes too.
        std::string index = os::MapPath(os::ChangeFileExt(ScratchTables::FileName(layout), ".nsx"));
        std::ofstream(index) << "stale";

        ASSERT_TRUE(ScratchTables::Recreate(engines[i], layout));
        EXPECT_FALSE(os::FileExists(index));
        tables[i]->Open();
        EXPECT_EQ(tables[i]->RecordCount(), 0);
        EXPECT_EQ(engines[i]->RecCount(), 0);
        int dataFields = 0;
        for (int f = 0; f < tables[i]->FieldCount(); ++f)
            dataFields += tables[i]->Fields()[f]->FieldKind() == fkData;
        EXPECT_EQ(dataFields, fieldCounts[i]);
        tables[i]->Close();
    }
    EXPECT_TRUE(os::FileExists(os::MapPath("C:\\TEMP\\TEMP2.smt")));
}

}  // namespace
