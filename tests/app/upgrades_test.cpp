// The upgrade of a company at open, by build and by its tables' layouts:
//   BuildBands.EachBuildRunsTheStepsItsTablesNeed
//   UpgradeTest.ABuild1050CompanyCarriesItsRecordsAndMemosIntoTheCurrentLayouts
//   UpgradeTest.AFieldSinceDroppedOrRetypedIsCarriedOverOnlyWhereTheCompanysRecordSaysAnUpgradeIsDue
//   UpgradeTest.ABuild1001CompanyKeepsEveryRecordOfItsTables
//   UpgradeTest.ABuildRead1001IsReadAgainBesideTheLastCompanyUsed
//   UpgradeTest.AFailedStepLeavesItsTableAsItWasAndTheCompanyClosedUntilTheNextOpen
//   UpgradeTest.AnExistingBackupIsAskedAboutBeforeItsTableChangesAndAbortChangesNothing
//   UpgradeTest.ATableOpenAtAnotherWorkstationStopsTheUpgradeBeforeAnythingChanges
//   UpgradeTest.AWorkstationStartingWhileAnotherHoldsTheCompanyIsToldWhatItDoes
//   UpgradeTest.WorkstationsOpeningAnOlderCompanyTogetherUpgradeItOnceAndKeepEveryRecord
//   UpgradeTest.AFullDiskDuringACarryOverIsSaidAndLeavesTheTableAsItWas
//   UpgradeTest.ACarryOversRecordThatCannotBeRemovedIsNamedAsItself
//   UpgradeTest.AnOlderCompanyRestoredAtAWorkstationOfThisBuildIsUpgradedByItsTables
//   UpgradeTest.ARebuildSaysATableWithoutItsMemoFileCannotBeOpenedNotThatItIsInUse
//   UpgradeTest.ClearedTablesBesideOldBackupsKeepEveryLiveRecord
//   UpgradeTest.ADamagedOrUnknownTableBesideItsBackupIsNamedAndNothingIsOverwritten
// The stops of an upgrade (kills, power cuts, stopped carry-overs) are in
// stopped_upgrades_test.cpp.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "UpgradeFixture.h"
#include "app/ClearUtilities.h"
#include "app/CompanyHold.h"
#include "app/InstallLayout.h"
#include "app/Rebuild.h"
#include "app/Upgrades.h"
#include "os/FileIo.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/Workstations.h"

namespace {

TEST(BuildBands, EachBuildRunsTheStepsItsTablesNeed) {
    const std::vector<std::string> fromItem{"Item", "LabRx", "Patient", "InsDtl"};
    auto from = [&](std::vector<std::string> first) {
        first.insert(first.end(), fromItem.begin(), fromItem.end());
        return first;
    };
    struct Case {
        int build;
        bool asks;
        std::vector<std::string> steps;
    } cases[] = {
        {0, true, from({"1002", "1008", "1009", "1010", "1015", "1021", "1024"})},
        {1001, true, from({"1002", "1008", "1009", "1010", "1015", "1021", "1024"})},
        {1002, true, from({"1008", "1009", "1010", "1015", "1021", "1024"})},
        {1005, true, from({"1008", "1009", "1010", "1015", "1021", "1024"})},
        {1007, true, from({"1008", "1009", "1010", "1015", "1021", "1024"})},
        {1008, true, from({"1009", "1010", "1015", "1021", "1024"})},
        {1009, true, from({"1010", "1015", "1021", "1024"})},
        {1010, true, from({"1015", "1021", "1024"})},
        {1014, true, from({"1015", "1021", "1024"})},
        {1015, true, from({"1021", "1024"})},
        {1021, true, from({"1024"})},
        {1024, true, fromItem},
        {1034, true, fromItem},
        {1071, true, fromItem},
        {1072, false, {}},
        {1083, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        const TBuildBand* band = Upgrades::bandOf(c.build);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->Asks, c.asks);
        std::vector<std::string> steps;
        for (const TUpgradeStep& step : band->Steps) {
            steps.push_back(step.Name);
            // The company's hold stays on one file while the upgrade runs.
            for (const TCarriedTable& table : step.Tables)
                EXPECT_FALSE(table.FileName && strcasecmp(table.FileName, TCompanyHold::HeldTable) == 0) << step.Name;
        }
        EXPECT_EQ(steps, c.steps);
    }
    EXPECT_EQ(Upgrades::bandOf(1084), nullptr);
    EXPECT_EQ(Upgrades::bandOf(2000), nullptr);
}

TEST_F(UpgradeTest, ABuild1050CompanyCarriesItsRecordsAndMemosIntoTheCurrentLayouts) {
    makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}),
                   {{{"ID", "F1"}, {"DESC", "Frame one"}, {"SELL", "12.50"}},
                    {{"ID", "C2"}, {"DESC", "Case"}}});
    makeOlderTable("LabRx.dbf", AlteredLayout("LabRx.dbf", {"LensMatl"}, {}, {}),
                   {{{"RECEIPT", "101"}, {"ITEM", "1"}, {"Notes", "Rush order"}}});
    makeOlderTable("Patient.dbf", AlteredLayout("Patient.dbf", {"HCFAPZIP"}, {}, {}),
                   {{{"ID", "7"}, {"RECNAME", "DOE, JANE"}, {"NOTE", "Prefers mornings"}},
                    {{"ID", "3"}, {"RECNAME", "ROE, RICH"}}});
    // Units were once kept as text.
    makeOlderTable("InsDtl.dbf", AlteredLayout("InsDtl.dbf", {"LOCAL"}, {{"UNITS", "C", 3, 0}}, {}),
                   {{{"ID", "5"}, {"CPTCODE", "92004"}, {"UNITS", "2"}}});
    setBuild(1050);

    TDialogScript script;
    script.Answer(mrOk);
    open();
    Application->ProcessMessages();

    EXPECT_EQ(texts(script), std::vector<std::string>{UpgradeQuestion});
    EXPECT_EQ(build(), 1084);
    EXPECT_FALSE(module->OpeningAbandoned);
    EXPECT_TRUE(module->PatientTable->Active());

    // In the rebuilt "ID" orders, with new fields blank.
    EXPECT_EQ(module->ItemTable->RecordCount(), 2);
    EXPECT_EQ(field(module->ItemTable, "ID"), "C2");
    EXPECT_EQ(field(module->ItemTable, "StockLoc"), "");
    module->ItemTable->Next();
    EXPECT_EQ(field(module->ItemTable, "DESC"), "Frame one");
    EXPECT_EQ(module->ItemTable->FieldByName("SELL")->AsFloat(), 12.5);
    EXPECT_EQ(field(module->PatientTable, "RECNAME"), "ROE, RICH");
    module->PatientTable->Next();
    EXPECT_EQ(field(module->PatientTable, "NOTE"), "Prefers mornings");
    EXPECT_EQ(field(module->PatientTable, "HCFAPZIP"), "");
    EXPECT_EQ(field(module->LabRxTable, "Notes"), "Rush order");
    EXPECT_EQ(module->InsDetailTable->FieldByName("UNITS")->AsInteger(), 2);
    EXPECT_EQ(fileState("Item.dbf", "StockLoc"), std::make_pair(2, true));

    for (const char* backup : {"OldItem.dbf", "OldLabRx.dbf", "OldLabRx.smt", "oldPatient.dbf", "oldPatient.smt",
                               "OldInsDtl.dbf"})
        EXPECT_TRUE(hasFile(backup)) << backup;
    EXPECT_FALSE(os::FileExists(company.File("OldSales.dbf")));
}

// An older company's items with a field the current layout no longer has
// (OLDCODE), or has of another type (SELL once kept as text). Where the
// company's own record says an upgrade is due (Company.ini records an older
// build, or none and the registry an older one), the upgrade question, then
// the carry-over: the records kept by name, the field lost from Item.dbf and
// kept in OldItem.dbf, a copy of the table as it was. In a company recorded
// at this build (older tables restored into it), the table is named and
// nothing changes; so is any table that cannot be read, one no step carries
// too, before any table is carried over.
TEST_F(UpgradeTest, AFieldSinceDroppedOrRetypedIsCarriedOverOnlyWhereTheCompanysRecordSaysAnUpgradeIsDue) {
    const std::vector<FieldSpec> dropped = AlteredLayout("Item.dbf", {}, {}, {{"OLDCODE", "C", 8, 0}});
    const std::vector<FieldSpec> retyped = AlteredLayout("Item.dbf", {}, {{"SELL", "C", 10, 0}}, {});
    const std::vector<Row> items{{{"ID", "F1"}, {"DESC", "Frame one"}, {"SELL", "12.50"}, {"OLDCODE", "A-17"}},
                                 {{"ID", "C2"}, {"DESC", "Case"}, {"SELL", "3.00"}, {"OLDCODE", "B-4"}}};
    auto rowsOf = [](const std::vector<Row>& Rows, const std::vector<FieldSpec>& Fields) {
        std::vector<Row> kept;
        for (const Row& row : Rows) {
            kept.emplace_back();
            for (const auto& [field, value] : row)
                if (std::any_of(Fields.begin(), Fields.end(), [&](const FieldSpec& f) { return field == f.name; }))
                    kept.back().push_back({field, value});
        }
        return kept;
    };
    const std::string folder = "Data/" + company.Name();
    auto named = [&](const std::string& Words) {
        return std::vector<std::string>{Words + " The company was not opened."};
    };
    auto unknown = [&](const char* Field) {
        return named("Item.dbf could not be read in " + folder + ": its field " + Field +
                     " is not one this version of the program knows.");
    };
    const std::vector<std::string> carried{UpgradeQuestion};
    const std::string pymt = fileBytes(company.File("Pymt.dbf"));
    struct Case {
        const char* what;
        int registry, recorded;  // the workstation's build and Company.ini's (0: none)
        const std::vector<FieldSpec>& layout;
        bool pymtDamaged;
        std::vector<std::string> shown;
    } cases[] = {
        {"build 1050 in the registry, none in Company.ini", 1050, 0, dropped, false, carried},
        {"build 1050 in Company.ini, this build in the registry", 1084, 1050, dropped, false, carried},
        {"a field of another type, build 1050", 1050, 0, retyped, false, carried},
        {"recorded at this build", 1084, 1084, dropped, false, unknown("OLDCODE")},
        {"recorded at this build, the registry behind", 1050, 1084, dropped, false, unknown("OLDCODE")},
        {"this build in the registry, none in Company.ini", 1084, 0, dropped, false, unknown("OLDCODE")},
        {"a field of another type, recorded at this build", 1084, 1084, retyped, false, unknown("SELL")},
        {"build 1050, the payments damaged", 1050, 0, dropped, true,
         named("Pymt.dbf could not be read in " + folder + ": it is not a table.")},
    };
    // The items by code, name and price, a price read alike as text or as a
    // number (a number field pads it on the left).
    auto itemsHeld = [&] {
        std::vector<std::string> held = records("Item.dbf", {"ID", "DESC", "SELL"});
        for (std::string& item : held)
            for (size_t at = item.find("| "); at != std::string::npos; at = item.find("| "))
                item.erase(at + 1, 1);
        return held;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeTable("OldItem.dbf");
        makeOlderTable("Item.dbf", c.layout, rowsOf(items, c.layout));
        std::ofstream(company.File("Pymt.dbf"), std::ios::binary | std::ios::trunc) << pymt;
        if (c.pymtDamaged) {
            std::fstream file(company.File("Pymt.dbf"), std::ios::in | std::ios::out | std::ios::binary);
            file.put('\x7f');
        }
        setBuild(c.registry);
        CompanyIni::File(company.DataDirectory()).Write(CompanyIni::UpgradedBuild, c.recorded);
        const std::vector<std::string> before = itemsHeld();
        const std::string item = fileBytes(company.File("Item.dbf"));
        const auto files = folderBytes(company.DataDirectory());

        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        EXPECT_EQ(texts(script), c.shown);
        const bool opens = c.shown == carried;
        EXPECT_EQ(module->ItemTable->Active(), opens);
        module->CloseFiles();
        if (!opens) {
            EXPECT_EQ(folderBytes(company.DataDirectory()), files) << "nothing changed";
            continue;
        }
        EXPECT_EQ(itemsHeld(), before);
        EXPECT_EQ(fileState("Item.dbf", "OLDCODE"), std::make_pair(2, false));
        EXPECT_EQ(fileBytes(company.File("OldItem.dbf")), item);
        if (&c.layout == &dropped) {
            EXPECT_EQ(records("OldItem.dbf", {"ID", "OLDCODE"}), (std::vector<std::string>{"F1|A-17|", "C2|B-4|"}));
        }
        EXPECT_EQ(build(), 1084);
        EXPECT_EQ(CompanyIni::File(company.DataDirectory()).Read(CompanyIni::UpgradedBuild), 1084);
    }
}

TEST_F(UpgradeTest, ABuild1001CompanyKeepsEveryRecordOfItsTables) {
    appendRows("Calendar.dbf", {{{"DATE", "20030115"}, {"NOTE", "Inventory day"}}});
    appendRows("Schedule.dbf", {{{"DATE", "20030116"}, {"TIME", "09:00"}, {"CLIENT", "DOE, JANE"}}});
    appendRows("Pattern.dbf", {{{"ID", "P1"}, {"MANF", "Acme"}}, {{"ID", "P2"}}});
    // Recalls without the patient's name, the ledger without credits: the layouts of build 1001.
    makeOlderTable("Recall.dbf", AlteredLayout("Recall.dbf", {"NAME"}, {}, {}), {{{"PATIENTID", "7"}, {"REASON", "Annual"}}});
    makeOlderTable("Ledger.dbf", AlteredLayout("Ledger.dbf", {"CREDIT"}, {}, {}), {{{"ID", "1"}, {"DEBIT", "10.00"}}});
    // A registry file without a build.
    ASSERT_TRUE(os::DeleteFile(InstallLayout::companyRegistryFileName(company.Name())));
    CompanyRegistry::File(company.Name()).Write(CompanyRegistry::CompanyFileName, company.Name());

    TDialogScript script;
    script.Answer(mrOk);
    open();
    Application->ProcessMessages();

    EXPECT_EQ(texts(script), std::vector<std::string>{UpgradeQuestion});
    EXPECT_EQ(build(), 1084);
    EXPECT_EQ(fileState("Calendar.dbf", "NOTE"), std::make_pair(1, true));
    EXPECT_EQ(fileState("Schedule.dbf", "CLIENT"), std::make_pair(1, true));
    EXPECT_EQ(fileState("Recall.dbf", "REASON"), std::make_pair(1, true));
    EXPECT_EQ(fileState("Ledger.dbf", "DEBIT"), std::make_pair(1, true));
    EXPECT_EQ(fileState("Ledger.dbf", "CREDIT"), std::make_pair(1, true));
    EXPECT_EQ(module->PatternTable->RecordCount(), 2);
    module->CalendarTable->Open();
    EXPECT_EQ(field(module->CalendarTable, "NOTE"), "Inventory day");
}

TEST_F(UpgradeTest, ABuildRead1001IsReadAgainBesideTheLastCompanyUsed) {
    // The installation's registry file has no build; the one beside the
    // folder VO97.ini names has the current build.
    ASSERT_TRUE(os::DeleteFile(InstallLayout::companyRegistryFileName(company.Name())));
    const std::string elsewhere = os::InstallRoot() + "/moved";
    ASSERT_TRUE(os::ForceDirectories(elsewhere + "/Company"));
    TSettingsFile(elsewhere + "/Company/" + company.Name() + ".ini").Write(CompanyRegistry::Build, 1084);
    Vo97Ini::File().Write(Vo97Ini::DataDirectory, elsewhere + "/Data/" + company.Name());

    TDialogScript script;  // no upgrade question
    open();
    EXPECT_TRUE(module->PatientTable->Active());
    std::filesystem::remove_all(elsewhere);
}

TEST_F(UpgradeTest, AFailedStepLeavesItsTableAsItWasAndTheCompanyClosedUntilTheNextOpen) {
    // Item of an older build, whose step comes first; LabRx of an older
    // build without its memo, and something in the way of the memo file the
    // current layout needs.
    makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}), {{{"ID", "F1"}}});
    makeOlderTable("LabRx.dbf", AlteredLayout("LabRx.dbf", {"Notes"}, {}, {}),
                   {{{"RECEIPT", "101"}}, {{"RECEIPT", "102"}}, {{"RECEIPT", "103"}}});
    ASSERT_TRUE(os::ForceDirectories(company.DataDirectory() + "/LabRx.smt"));
    setBuild(1050);

    {
        TDialogScript script;
        script.Answer(mrOk).Answer(mrOk);
        open();
        EXPECT_EQ(texts(script),
                  (std::vector<std::string>{UpgradeQuestion, "LabRx.smt could not be replaced in Data/" + company.Name() +
                                                                 ": Is a directory. The company was not updated."}));
    }
    EXPECT_TRUE(module->OpeningAbandoned);
    EXPECT_EQ(fileState("LabRx.dbf", "Notes"), std::make_pair(3, false));
    EXPECT_FALSE(os::FileExists(company.File("OldLabRx.dbf")));
    EXPECT_FALSE(os::FileExists(company.File("oldPatient.dbf")));
    EXPECT_EQ(build(), 1050);
    EXPECT_FALSE(module->PatientTable->Active());
    EXPECT_EQ(CompanyIni::File(company.DataDirectory()).Read(CompanyIni::OpenCount), 0);
    EXPECT_EQ(std::vector<std::string>(mainForm.calls.end() - 3, mainForm.calls.end()),
              (std::vector<std::string>{"DisableMainMenu", "EnableFilesOnlyMenu", "Caption Quenmark 97"}));

    // Once the way is clear the next open offers the upgrade again, and
    // does only what is left: Item.dbf, laid out already, keeps its backup.
    std::filesystem::remove(company.DataDirectory() + "/LabRx.smt");
    ASSERT_TRUE(os::FileExists(company.File("OldItem.dbf")));
    const std::string itemBackup = fileBytes(company.File("OldItem.dbf"));
    TDialogScript script;
    script.Answer(mrOk);
    open();
    Application->ProcessMessages();
    EXPECT_EQ(texts(script), std::vector<std::string>{UpgradeQuestion});
    EXPECT_EQ(fileBytes(company.File("OldItem.dbf")), itemBackup);
    EXPECT_EQ(build(), 1084);
    EXPECT_EQ(fileState("LabRx.dbf", "Notes"), std::make_pair(3, true));
    EXPECT_TRUE(module->PatientTable->Active());
}

TEST_F(UpgradeTest, AnExistingBackupIsAskedAboutBeforeItsTableChangesAndAbortChangesNothing) {
    // A ledger of an older layout, with a backup left by an upgrade long ago
    // (the ledger has had a record since).
    makeOlderTable("Ledger.dbf", AlteredLayout("Ledger.dbf", {"CREDIT"}, {}, {}), {{{"ID", "1"}, {"DEBIT", "10.00"}}});
    std::filesystem::copy_file(company.File("Ledger.dbf"), company.DataDirectory() + "/OldLedger.dbf");
    appendRows("Ledger.dbf", {{{"ID", "2"}, {"DEBIT", "4.00"}}});
    ASSERT_NE(xb_Use(company.File("Ledger.dbf").c_str(), "LEDGER", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
    ASSERT_NE(xb_IndexTag("", "ID", "id", XB_INDEX_PLAIN, XB_ASCENDING, ""), 0);
    xb_Close();
    setBuild(1005);
    const std::string ledger = fileBytes(company.File("Ledger.dbf"));
    const std::string backup = fileBytes(company.File("OldLedger.dbf"));
    const std::string backupQuestion = "A backup copy of " + company.DataDirectory() + "/Ledger.dbf exists called " +
                                       company.DataDirectory() +
                                       "/OldLedger.dbf\r\rPress OK if you want to overwrite this file otherwise "
                                       "press Abort to cancel the update.";
    const std::string backupKept = "The company was not opened: its update was cancelled to keep the backup copy "
                                   "OldLedger.dbf. Keep that copy elsewhere, then open the company again and press OK.";
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<std::string> shown;
    } cases[] = {
        {"abort at the upgrade question", {mrAbort, mrOk}, {UpgradeQuestion, UpdateCancelled}},
        {"abort at the backup question", {mrOk, mrAbort, mrOk}, {UpgradeQuestion, backupQuestion, backupKept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDialogScript script;
        for (int answer : c.answers)
            script.Answer(answer);
        open();
        EXPECT_EQ(texts(script), c.shown);
        EXPECT_TRUE(module->OpeningAbandoned);
        EXPECT_EQ(fileBytes(company.File("Ledger.dbf")), ledger);
        EXPECT_TRUE(os::FileExists(company.File("Ledger.nsx")));
        EXPECT_EQ(fileBytes(company.File("OldLedger.dbf")), backup);
        EXPECT_EQ(build(), 1005);
        EXPECT_FALSE(module->PatientTable->Active());
    }
}

// A table the upgrade would lay out anew that another workstation has open
// (one still on the older program) stops it before anything changes: that
// workstation's later writes would go to the backup copy. So does any
// carried table another workstation holds alone: its layout cannot be read,
// so whether it needs its step is not known.
TEST_F(UpgradeTest, ATableOpenAtAnotherWorkstationStopsTheUpgradeBeforeAnythingChanges) {
    struct Case {
        const char* table;
        int mode;
    } cases[] = {{"Item.dbf", XB_SHARED}, {"Patient.dbf", XB_EXCLUSIVE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}), {{{"ID", "F1"}}});
        setBuild(1050);
        const std::string item = fileBytes(company.File("Item.dbf"));
        ASSERT_NE(xb_Use(company.File(c.table).c_str(), "ELSEWHERE", c.mode, XB_DRIVER_NSX), 0);

        TDialogScript script;
        script.Answer(mrOk);
        open();
        xb_CloseAll();

        EXPECT_EQ(texts(script), std::vector<std::string>{"The company was not updated: " + std::string(c.table) +
                                                          " is open at another workstation.\r\rClose the company "
                                                          "there, then open it again here."});
        EXPECT_TRUE(module->OpeningAbandoned);
        EXPECT_FALSE(module->PatientTable->Active());
        EXPECT_EQ(fileBytes(company.File("Item.dbf")), item);
        EXPECT_FALSE(os::FileExists(company.File("OldItem.dbf")));
        EXPECT_EQ(build(), 1050);
    }
}

// A workstation starting while another holds the company alone past the
// wait is told in words what the other is doing, and opens, changes and
// stamps nothing: an upgrade when its own registry is of an older build,
// or when the company's tables are older or their upgrade not yet recorded
// (a workstation of this build, its registry stamped); else a rebuild.
TEST_F(UpgradeTest, AWorkstationStartingWhileAnotherHoldsTheCompanyIsToldWhatItDoes) {
    RUN_OFFSCREEN_TO_FORK();
    const std::string updating =
        "This company is being updated at another workstation. Open it again when that is done.";
    const std::string rebuilding =
        "The indexes of this company are being rebuilt at another workstation. Open it again when that is done.";
    struct Case {
        const char* what;
        int build;
        std::function<void()> company;
        std::string told;
    } cases[] = {
        {"an older registry", 1050, [] {}, updating},
        {"a company of this build", 1084, [] {}, rebuilding},
        {"every table laid out, the backups there, the upgrade not recorded", 1084,
         [&] { std::filesystem::copy_file(company.File("Item.dbf"), company.DataDirectory() + "/OldItem.dbf"); },
         updating},
        {"the patients in an older layout", 1084,
         [&] { makeOlderTable("Patient.dbf", AlteredLayout("Patient.dbf", {"HCFAPZIP"}, {}, {}), {{{"ID", "1"}}}); },
         updating},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.company();
        setBuild(c.build);
        ChildProcess holding([&](ChildProcess& self) {
            TCompanyHold alone(company.DataDirectory(), os::LockKind::Exclusive);
            self.Send();
            self.Receive();
        });
        ASSERT_TRUE(holding.Receive());
        const int waitLimit = TCompanyHold::SetWaitLimit(100);
        TDialogScript script;
        script.Answer(mrOk);
        open();
        TCompanyHold::SetWaitLimit(waitLimit);
        holding.Send();
        EXPECT_EQ(holding.Wait(), 0);

        EXPECT_EQ(texts(script), std::vector<std::string>{c.told});
        EXPECT_TRUE(module->OpeningAbandoned);
        EXPECT_FALSE(module->PatientTable->Active());
        EXPECT_EQ(CompanyIni::File(company.DataDirectory()).Read(CompanyIni::OpenCount), 0);
        EXPECT_EQ(build(), c.build);
        os::DeleteFile(company.DataDirectory() + "/OldItem.dbf");
    }
}

// The shop's first morning with the new program: two or three workstations,
// each with its own registry still at the older build, open the company at
// once or a few tens of milliseconds apart. One upgrades it; the others
// wait for it, find nothing left to do and open it. Every record of every
// table is still there, nobody is asked about another workstation's backup
// copy, and every registry has the program's build.
TEST_F(UpgradeTest, WorkstationsOpeningAnOlderCompanyTogetherUpgradeItOnceAndKeepEveryRecord) {
    RUN_OFFSCREEN_TO_FORK();
    std::vector<Row> patients, items, receipts;
    for (int i = 1; i <= 150; ++i) {
        patients.push_back({{"ID", std::to_string(i)}, {"RECNAME", "PATIENT " + std::to_string(i)}});
        receipts.push_back({{"RECEIPT", std::to_string(i)}, {"PATID", std::to_string(i)}});
    }
    for (int i = 1; i <= 60; ++i)
        items.push_back({{"ID", "I" + std::to_string(i)}, {"DESC", "Item " + std::to_string(i)}});
    const std::string sharedRoot = os::InstallRoot();
    const std::string folder = company.DataDirectory();
    struct Case {
        int build;
        bool asks;
        int workstations;
        int gapMs;
    } cases[] = {{1050, true, 2, 0}, {1050, true, 3, 30}, {1080, false, 2, 30}, {1080, false, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("build " + std::to_string(c.build) + ", " + std::to_string(c.workstations) +
                     " workstations, " + std::to_string(c.gapMs) + " ms apart");
        if (c.build == 1050) {
            makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}), items);
            makeOlderTable("Patient.dbf", AlteredLayout("Patient.dbf", {"HCFAPZIP"}, {}, {}), patients);
            for (const char* backup : {"OldItem.dbf", "oldPatient.dbf", "oldPatient.smt", "OldLabRx.dbf",
                                       "OldLabRx.smt", "OldInsDtl.dbf"})
                os::DeleteFile(company.File(backup));
        }
        if (c.build == 1050)
            appendRows("Sales.dbf", receipts);
        // What every table holds, by the fields both layouts have.
        std::map<std::string, std::vector<std::string>> fieldsOf;
        for (const TTableSchema& table : Schemas::CompanyTables()) {
            ASSERT_NE(xb_Use(company.File(table.FileName).c_str(), "FIELDS", XB_READONLY, XB_DRIVER_NSX), 0);
            for (const TFieldSchema& f : table.Fields)
                if (*f.FieldType != 'M' && xb_FieldNum(f.Name) != 0)
                    fieldsOf[table.FileName].push_back(f.Name);
            xb_Close();
        }
        auto records = [&] {
            std::map<std::string, std::vector<std::string>> held;
            for (const auto& [table, fields] : fieldsOf) {
                EXPECT_NE(xb_Use(company.File(table).c_str(), "HELD", XB_READONLY, XB_DRIVER_NSX), 0) << table;
                for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) {
                    std::string record;
                    for (const std::string& field : fields)
                        record += field + "=" + xb_GetTrimString(field.c_str()) + ";";
                    held[table].push_back(record);
                }
                xb_Close();
            }
            return held;
        };
        const auto before = records();
        setBuild(c.build);
        // As an older program left it: no upgrade of this build recorded.
        CompanyIni::File(folder).Write(CompanyIni::UpgradedBuild, 0);

        Workstations shop;
        for (int n = 0; n < c.workstations; ++n)
            shop.Add(
                [&] {
                    // Each workstation's registry is its own. The folder is
                    // found as the program finds it, whatever case an earlier
                    // test gave it.
                    namespace fs = std::filesystem;
                    const fs::path own = os::MapPath(os::InstallRoot() + "/Company");
                    fs::remove(own);
                    fs::copy(os::MapPath(sharedRoot + "/Company"), own, fs::copy_options::recursive);
                },
                [&, n] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs * n));
                    int built = 0;
                    SetTableBuiltHook([&](const std::string&) { ++built; });
                    TDialogScript script;
                    script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
                    open();
                    std::string result = module->OpeningAbandoned          ? "abandoned"
                                         : built > 0                       ? "upgraded"
                                         : module->PatientTable->Active() ? "opened"
                                                                           : "closed";
                    for (const std::string& text : texts(script))
                        result += " | " + text;
                    module->CloseFiles();
                    return result + " | build " + std::to_string(build());
                });
        std::vector<std::string> outcomes = shop.Run();
        std::sort(outcomes.begin(), outcomes.end());
        std::vector<std::string> expected(c.workstations - 1, "opened | build 1084");
        expected.push_back(std::string("upgraded") + (c.asks ? " | " + UpgradeQuestion : "") + " | build 1084");
        EXPECT_EQ(outcomes, expected);
        const auto after = records();
        for (const auto& [table, held] : before) {
            const std::vector<std::string>& now = after.at(table);
            const auto differ = std::mismatch(held.begin(), held.end(), now.begin(), now.end());
            EXPECT_TRUE(differ.first == held.end() && differ.second == now.end())
                << table << " held " << held.size() << " records and holds " << now.size() << "; first unlike: "
                << (differ.first == held.end() ? "(none)" : *differ.first);
        }
        EXPECT_EQ(fileState("Item.dbf", "StockLoc"), std::make_pair(static_cast<int>(items.size()), true));
        EXPECT_EQ(fileState("Patient.dbf", "HCFAPZIP"), std::make_pair(static_cast<int>(patients.size()), true));
        EXPECT_EQ(CompanyFixture::TagsUnlikeFreshBuild(folder), std::vector<std::string>{});
        EXPECT_TRUE(os::ListFiles(folder, "*.old").empty());
    }
}

// A disk that fills up while the patients are carried into their new
// layout, or while their backup is copied: the open is given up in the
// disk's words, and Patient.dbf is as it was, with no backup, part of one
// or half-built table left and the build not stamped. The next open, with
// room, upgrades it.
TEST_F(UpgradeTest, AFullDiskDuringACarryOverIsSaidAndLeavesTheTableAsItWas) {
    std::vector<Row> rows;
    for (int i = 1; i <= 200; ++i)
        rows.push_back({{"ID", std::to_string(i)}, {"RECNAME", "PATIENT " + std::to_string(i)},
                        {"NOTE", i % 10 ? "" : "Note " + std::to_string(i)}});
    const std::string full = "The disk holding Data/" + company.Name() + " is full: ";
    struct Case {
        const char* refusing;  // the file whose writes the disk refuses
        uint64_t from;         // from its nth write on
        std::string shown;
    } cases[] = {
        {"Patient.upgrading.dbf", 5, full + "Patient.dbf could not be written. The company was not updated."},
        {"oldPatient.dbf.copying", 1, full + "oldPatient.dbf could not be written. The company was not updated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusing);
        removeTable("oldPatient.dbf");
        makeOlderTable("Patient.dbf", AlteredLayout("Patient.dbf", {"HCFAPZIP"}, {}, {}), rows);
        setBuild(1050);
        const std::string patients = fileBytes(company.File("Patient.dbf"));
        os::FailWritesTo(c.refusing, c.from, ENOSPC);
        {
            TDialogScript script;
            script.Answer(mrOk).Answer(mrOk);
            open();
            os::ClearFileFaults();
            EXPECT_EQ(texts(script), (std::vector<std::string>{UpgradeQuestion, c.shown}));
        }
        EXPECT_TRUE(module->OpeningAbandoned);
        EXPECT_EQ(fileBytes(company.File("Patient.dbf")), patients);
        for (const std::string& name : os::ListFiles(company.DataDirectory(), "*"))
            EXPECT_TRUE(name.find("oldPatient") == std::string::npos && name.find(".upgrading") == std::string::npos &&
                        name.find(".carryover") == std::string::npos && name.find(".copying") == std::string::npos)
                << name << " left";
        EXPECT_EQ(build(), 1050);

        TDialogScript script;
        script.Answer(mrOk);
        open();
        EXPECT_EQ(texts(script), std::vector<std::string>{UpgradeQuestion});
        EXPECT_EQ(fileState("Patient.dbf", "HCFAPZIP"), std::make_pair(200, true));
        EXPECT_EQ(build(), 1084);
        module->CloseFiles();
    }
}

// The record of a carry-over that cannot be removed once its table is in
// place gives the open up in words naming that file as it stands in the
// folder (the one the shop must see to), and the table is put back as it
// was. Each removal the open makes is refused in turn, up to the record's.
TEST_F(UpgradeTest, ACarryOversRecordThatCannotBeRemovedIsNamedAsItself) {
    const std::vector<Row> rows{{{"ID", "1"}, {"RECNAME", "DOE, JANE"}}, {{"ID", "2"}, {"RECNAME", "ROE, RICH"}}};
    const std::string refused = "Permission was refused in Data/" + company.Name() +
                                ": Patient.dbf.carryover could not be removed. The company was not updated.";
    setBuild(1084);
    bool named = false;
    for (uint64_t nth = 1; nth <= 100 && !named; ++nth) {
        SCOPED_TRACE("removal " + std::to_string(nth) + " refused");
        removeTable("oldPatient.dbf");
        removeTable("Patient.upgrading.dbf");
        os::DeleteFile(company.File("Patient.dbf") + ".carryover");
        makeOlderTable("Patient.dbf", AlteredLayout("Patient.dbf", {"HCFAPZIP"}, {}, {}), rows);
        CompanyIni::File(company.DataDirectory()).Write(CompanyIni::UpgradedBuild, 0);
        const std::string patients = fileBytes(company.File("Patient.dbf"));
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        os::FailFileCall(os::FileOp::Remove, nth, EACCES);
        open();
        os::ClearFileFaults();
        module->CloseFiles();
        const auto failure = os::FirstFileFailure();
        if (!failure || !failure->path.ends_with(".carryover"))
            continue;
        named = true;
        EXPECT_EQ(texts(script), (std::vector<std::string>{UpgradeQuestion, refused}));
        EXPECT_EQ(fileBytes(company.File("Patient.dbf")), patients);
        EXPECT_FALSE(hasFile("Patient.dbf.carryover"));
    }
    EXPECT_TRUE(named);
}

// A backup of an older company restored at a workstation of this build: its
// registry says this build and Company.ini has none, but the tables are in
// an older layout, each field one the current layout has. They are upgraded
// as any older company's, not reported as tables that cannot be opened.
TEST_F(UpgradeTest, AnOlderCompanyRestoredAtAWorkstationOfThisBuildIsUpgradedByItsTables) {
    makeOlderTable("InsDtl.dbf", AlteredLayout("InsDtl.dbf", {"LOCAL"}, {}, {}),
                   {{{"ID", "5"}, {"CPTCODE", "92004"}, {"UNITS", "2"}}});
    makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}), {{{"ID", "F1"}}});
    setBuild(1084);

    TDialogScript script;
    script.Answer(mrOk);
    open();
    EXPECT_EQ(texts(script), std::vector<std::string>{UpgradeQuestion});
    EXPECT_TRUE(module->InsDetailTable->Active());
    EXPECT_EQ(module->InsDetailTable->FieldByName("UNITS")->AsInteger(), 2);
    EXPECT_EQ(fileState("Item.dbf", "StockLoc"), std::make_pair(1, true));
    EXPECT_EQ(CompanyIni::File(company.DataDirectory()).Read(CompanyIni::UpgradedBuild), 1084);
}

// A table that cannot be read, its memo file lost (a power cut), stops a
// rebuild of the indexes in those words, not as a table another workstation
// has open: no other workstation is there.
TEST_F(UpgradeTest, ARebuildSaysATableWithoutItsMemoFileCannotBeOpenedNotThatItIsInUse) {
    open();
    ASSERT_TRUE(module->PatientTable->Active());
    module->CloseFiles();
    ASSERT_TRUE(os::DeleteFile(company.File("Patient.smt")));

    TDialogScript script;
    script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
    auto* dialog = new TRebuildDlg(nullptr, module.get());
    dialog->RebuildFiles(module.get(), false);
    Application->ProcessMessages();

    const std::vector<std::string> shown = texts(script);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("The indexes were not rebuilt: Patient.dbf could not be opened in Data/" + company.Name() +
                             ".", 0),
              0u)
        << shown[0];
}

// A shop that cleared its receipts and its ledger (Utilities > Clear) years
// after an upgrade left their backups beside them, and has taken a few
// receipts since, opened at this build with or without Company.ini's record
// of the upgrade (a build before this one never wrote it). The tables are
// taken as they are, whatever their backups hold: no backup comes back over
// them. Only a table really in an older layout is asked about and carried
// over; Abort says why the company was not opened and changes nothing.
TEST_F(UpgradeTest, ClearedTablesBesideOldBackupsKeepEveryLiveRecord) {
    std::vector<Row> receipts, lines, ledger;
    for (int i = 1; i <= 30; ++i) {
        receipts.push_back({{"RECEIPT", std::to_string(i)}, {"PATID", "7"}});
        lines.push_back({{"RECEIPT", std::to_string(i)}, {"ITEM", "1"}, {"DESC", "Frame"}});
        ledger.push_back({{"ID", std::to_string(i)}, {"DEBIT", "10.00"}});
    }
    const std::vector<Row> newReceipts{{{"RECEIPT", "31"}, {"PATID", "8"}}, {{"RECEIPT", "32"}, {"PATID", "9"}}};
    const std::vector<Row> newLines{{{"RECEIPT", "31"}, {"ITEM", "1"}, {"DESC", "Lens"}}};
    const std::vector<Row> newLedger{{{"ID", "31"}, {"DEBIT", "4.00"}}, {{"ID", "32"}, {"DEBIT", "5.00"}}};
    struct Carried {
        const char* table;
        const char* backup;
        const std::vector<Row>& before;
        const std::vector<Row>& since;
        std::vector<const char*> fields;
        std::string notYet;  // a field an older layout lacked
    } tables[] = {
        {"Sales.dbf", "OldSales.dbf", receipts, newReceipts, {"RECEIPT", "PATID"}, "ZIP"},
        {"SalesDtl.dbf", "OldSalesDtl.dbf", lines, newLines, {"RECEIPT", "ITEM", "DESC"}, "TAXED"},
        {"Ledger.dbf", "OldLedger.dbf", ledger, newLedger, {"ID", "DEBIT"}, "TRANSTIME"},
    };
    struct Case {
        const char* what;
        bool olderBackups;
        bool upgradeRecorded;
        bool olderItems;
        int answer;
        std::vector<std::string> shown;
    } cases[] = {
        {"backups of an older layout, no upgrade recorded", true, false, false, mrOk, {}},
        {"backups of an older layout, the upgrade recorded", true, true, false, mrOk, {}},
        {"backups of the current layout, no upgrade recorded", false, false, false, mrOk, {}},
        {"backups of the current layout, the upgrade recorded", false, true, false, mrOk, {}},
        {"the items in an older layout too, OK", true, false, true, mrOk, {UpgradeQuestion}},
        {"the items in an older layout too, Abort", true, false, true, mrAbort, {UpgradeQuestion, UpdateCancelled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As an upgrade left it: each table beside its backup.
        for (const Carried& t : tables) {
            makeTable(t.table, AlteredLayout(t.table, {}, {}, {}), t.before);
            removeTable(t.backup);
            if (c.olderBackups)
                makeTable(t.backup, AlteredLayout(t.table, {t.notYet}, {}, {}), t.before);
            else
                std::filesystem::copy_file(company.File(t.table), company.DataDirectory() + "/" + t.backup);
        }
        setBuild(1084);
        {
            TDialogScript script;
            script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
            open();
            ASSERT_TRUE(module->SalesTable->Active());
            // Cleared since, and a few receipts taken.
            ClearUtilities::ClearReceipts(*module);
            ClearUtilities::ClearLedger(*module);
            module->CloseFiles();
        }
        for (const Carried& t : tables)
            appendRows(t.table, t.since);
        if (c.olderItems)
            makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}), {{{"ID", "F1"}}});
        CompanyIni::File(company.DataDirectory()).Write(CompanyIni::UpgradedBuild, c.upgradeRecorded ? 1084 : 0);
        std::map<std::string, std::vector<std::string>> before;
        for (const Carried& t : tables)
            before[t.table] = records(t.table, t.fields);

        TDialogScript script;
        script.Answer(c.answer);
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        EXPECT_EQ(texts(script), c.shown);
        const bool opens = c.answer == mrOk;
        EXPECT_EQ(module->SalesTable->Active(), opens);
        module->CloseFiles();
        for (const Carried& t : tables) {
            EXPECT_EQ(records(t.table, t.fields), before[t.table]) << t.table;
            EXPECT_EQ(records(t.table, t.fields).size(), t.since.size()) << t.table;
        }
        if (c.olderItems) {
            EXPECT_EQ(fileState("Item.dbf", "StockLoc"), std::make_pair(1, opens));
        }
        EXPECT_EQ(CompanyIni::File(company.DataDirectory()).Read(CompanyIni::UpgradedBuild),
                  opens ? 1084 : (c.upgradeRecorded ? 1084 : 0));
    }
}

// An upgraded company whose patients' files were lost or damaged since,
// beside the backup its upgrade left: no backup is taken for them. The open
// names what is wrong as it does in a company without a backup, and every
// file stays as it was; so does the upgrade of a company whose Company.ini
// holds no record of it, before it changes anything. A table in a layout
// this build does not know (a field's name damaged, a field a newer build
// added) is named too, without the upgrade question, never carried over;
// a company a newer build upgraded opens as it is.
TEST_F(UpgradeTest, ADamagedOrUnknownTableBesideItsBackupIsNamedAndNothingIsOverwritten) {
    std::vector<Row> patients;
    for (int i = 1; i <= 24; ++i)
        patients.push_back({{"ID", std::to_string(i)}, {"RECNAME", "PATIENT " + std::to_string(i)},
                            {"NOTE", "Note " + std::to_string(i)}});
    const std::string folder = "Data/" + company.Name();
    auto damageHead = [&] {
        std::fstream file(company.File("Patient.dbf"), std::ios::in | std::ios::out | std::ios::binary);
        file.put('\x7f');
    };
    // CITY's descriptor renamed CITX in the table's header, as a bad sector could leave it.
    auto damageFieldName = [&] {
        std::fstream file(company.File("Patient.dbf"), std::ios::in | std::ios::out | std::ios::binary);
        for (std::streamoff at = 32;; at += 32) {
            char name[11] = {};
            ASSERT_TRUE(file.seekg(at).read(name, sizeof name)) << "no field CITY";
            if (std::string(name) == "CITY") {
                file.seekp(at + 3).put('X');
                return;
            }
        }
    };
    auto addNewerField = [&] {
        makeTable("Patient.dbf", AlteredLayout("Patient.dbf", {}, {}, {{"EMAILOK", "L", 1, 0}}), patients);
        CompanyFixture::BuildIndex(company.DataDirectory(), "Patient.dbf");
    };
    auto unknown = [&](const std::string& Field) {
        return "Patient.dbf could not be read in " + folder + ": its field " + Field +
               " is not one this version of the program knows. The company was not opened.";
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        int upgradeRecorded;
        std::vector<std::string> shown;
        bool opens = false;
    } cases[] = {
        {"the memo file missing", [&] { ASSERT_TRUE(os::DeleteFile(company.File("Patient.smt"))); }, 1084,
         {"Patient.smt, the memo file of Patient.dbf, is missing from " + folder + ". The company was not opened."}},
        {"the table's first byte damaged", damageHead, 1084,
         {"Patient.dbf could not be read in " + folder + ": it is not a table. The company was not opened."}},
        {"the table gone", [&] { removeTable("Patient.dbf"); }, 1084, {"Could not open Patient.dbf"}},
        {"the table gone, no upgrade recorded", [&] { removeTable("Patient.dbf"); }, 0,
         {"Patient.dbf is missing from " + folder + ". The company was not opened."}},
        {"the table's first byte damaged, no upgrade recorded", damageHead, 0,
         {"Patient.dbf could not be read in " + folder + ": it is not a table. The company was not opened."}},
        {"a field's name damaged", damageFieldName, 1084, {unknown("CITX")}},
        {"a field a newer build added", addNewerField, 1084, {unknown("EMAILOK")}},
        {"a field a newer build added, the company upgraded by it", addNewerField, 1090, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Upgraded long ago: the backup of 20 patients beside the 24 of today.
        makeTable("Patient.dbf", AlteredLayout("Patient.dbf", {}, {}, {}), patients);
        makeTable("oldPatient.dbf", AlteredLayout("Patient.dbf", {"HCFAPZIP"}, {}, {}),
                  std::vector<Row>(patients.begin(), patients.begin() + 20));
        setBuild(1084);
        CompanyIni::File(company.DataDirectory()).Write(CompanyIni::UpgradedBuild, 1084);
        {
            TDialogScript script;  // its index built as it opens whole
            script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
            open();
            ASSERT_TRUE(module->PatientTable->Active());
            module->CloseFiles();
        }
        c.damage();
        CompanyIni::File(company.DataDirectory()).Write(CompanyIni::UpgradedBuild, c.upgradeRecorded);
        std::map<std::string, std::string> files;
        for (const char* name : {"Patient.dbf", "Patient.smt", "oldPatient.dbf", "oldPatient.smt"})
            files[name] = hasFile(name) ? fileBytes(company.File(name)) : "(none)";

        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        EXPECT_EQ(texts(script), c.shown);
        EXPECT_EQ(module->PatientTable->Active(), c.opens);
        module->CloseFiles();
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(hasFile(name) ? fileBytes(company.File(name)) : "(none)", bytes) << name;
    }
}

}  // namespace
