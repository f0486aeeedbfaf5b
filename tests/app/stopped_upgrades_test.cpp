// An upgrade at open stopped at any point, and the next open after it:
//   StoppedUpgradeTest.EveryPatientOfTheBackupIsInPatientDbfAfterTheNextOpen
//   StoppedUpgradeTest.APowerCutAnywhereInAnUpgradeLosesNothing
//   StoppedUpgradeTest.AWorkstationKilledAnywhereInAnUpgradeLosesNothing
// make stress runs the last two by name, with more kills and every cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "UpgradeFixture.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/PowerCut.h"
#include "support/Sweep.h"
#include "support/TempDir.h"

namespace {

// A few hundred patients of an older layout, some with a note in the memo
// file, stopped at each point of their carry-over into the current layout
// where a kill or a power cut could leave them, with the record the
// carry-over leaves of itself. However it was left, the next open, by a
// workstation of the older build or of this one, ends with every patient
// the backup holds in Patient.dbf, the backup still there and the record
// gone.
class StoppedUpgradeTest : public UpgradeTest {
protected:
    static constexpr int Patients = 300;

    static std::vector<FieldSpec> olderPatients() { return AlteredLayout("Patient.dbf", {"HCFAPZIP"}, {}, {}); }
    static std::vector<FieldSpec> currentPatients() { return AlteredLayout("Patient.dbf", {}, {}, {}); }
    static std::vector<Row> patients(int From, int To) {
        std::vector<Row> rows;
        for (int i = From; i <= To; ++i) {
            rows.push_back({{"ID", std::to_string(i)}, {"RECNAME", "PATIENT " + std::to_string(i)}});
            if (i % 10 == 0)
                rows.back().push_back({"NOTE", "Note of patient " + std::to_string(i)});
        }
        return rows;
    }
    // The company's files other than its tables, backups and index files:
    // what an upgrade stopped half way left lying about.
    std::vector<std::string> leftOver() const {
        std::vector<std::string> left;
        for (const std::string& name : os::ListFiles(company.DataDirectory(), "*"))
            if (name.find(".upgrading") != std::string::npos || name.find(".carryover") != std::string::npos ||
                name.find(".copying") != std::string::npos)
                left.push_back(name);
        return left;
    }
};

TEST_F(StoppedUpgradeTest, EveryPatientOfTheBackupIsInPatientDbfAfterTheNextOpen) {
    const std::vector<Row> all = patients(1, Patients), half = patients(1, Patients / 2);
    // The carry-over's record, made before it first changes the table: the
    // states without a table built aside are recorded only by it.
    auto recordCarry = [&] { std::ofstream(company.File("Patient.dbf") + ".carryover"); };
    struct Stop {
        const char* what;
        std::function<void()> make;
    } stops[] = {
        {"recorded, the table gone, the backup whole",
         [&] {
             renameTable("Patient.dbf", "oldPatient.dbf");
             recordCarry();
         }},
        {"recorded, the table's file made, its head not yet written",
         [&] {
             renameTable("Patient.dbf", "oldPatient.dbf");
             recordCarry();
             std::ofstream(company.File("Patient.dbf"));
         }},
        {"recorded, the table empty in its new layout",
         [&] {
             renameTable("Patient.dbf", "oldPatient.dbf");
             recordCarry();
             makeTable("Patient.dbf", currentPatients(), {});
         }},
        {"recorded, the table half filled in its new layout",
         [&] {
             renameTable("Patient.dbf", "oldPatient.dbf");
             recordCarry();
             makeTable("Patient.dbf", currentPatients(), half);
         }},
        {"recorded under the name earlier builds gave the record, the table half filled",
         [&] {
             renameTable("Patient.dbf", "oldPatient.dbf");
             std::ofstream(company.File("Patient.dbf") + ".upgrading");
             makeTable("Patient.dbf", currentPatients(), half);
         }},
        {"the backup made, the table built aside half filled",
         [&] {
             copyTable("Patient.dbf", "oldPatient.dbf");
             makeTable("Patient.upgrading.dbf", currentPatients(), half);
         }},
        {"the table built aside whole, the old one gone",
         [&] {
             copyTable("Patient.dbf", "oldPatient.dbf");
             makeTable("Patient.upgrading.dbf", currentPatients(), all);
             ASSERT_TRUE(os::DeleteFile(company.File("Patient.dbf")));
         }},
        {"recorded, the table whole in its new layout, the name of its memo file lost",
         [&] {
             renameTable("Patient.dbf", "oldPatient.dbf");
             recordCarry();
             makeTable("Patient.dbf", currentPatients(), all);
             ASSERT_TRUE(os::DeleteFile(company.File("Patient.smt")));
         }},
        {"the table built aside whole, its memo file given the table's name",
         [&] {
             copyTable("Patient.dbf", "oldPatient.dbf");
             makeTable("Patient.upgrading.dbf", currentPatients(), all);
             ASSERT_TRUE(os::DeleteFile(company.File("Patient.dbf")));
             ASSERT_TRUE(os::DeleteFile(company.File("Patient.smt")));
             ASSERT_TRUE(os::RenameFile(company.File("Patient.upgrading.smt"), company.File("Patient.smt")));
         }},
    };
    makeTable("Patient.dbf", olderPatients(), all);
    const std::vector<std::string> before = records("Patient.dbf");
    ASSERT_EQ(before.size(), static_cast<size_t>(Patients));
    const std::string older = fileBytes(company.File("Patient.dbf")), olderMemo = fileBytes(company.File("Patient.smt"));
    for (const Stop& stop : stops)
        for (int openedAt : {1050, 1084}) {
            SCOPED_TRACE(std::string(stop.what) + ", opened at build " + std::to_string(openedAt));
            removeTable("Patient.dbf");
            removeTable("oldPatient.dbf");
            removeTable("Patient.upgrading.dbf");
            std::ofstream(company.File("Patient.dbf"), std::ios::binary) << older;
            std::ofstream(company.File("Patient.smt"), std::ios::binary) << olderMemo;
            stop.make();
            setBuild(openedAt);
            CompanyIni::File(company.DataDirectory()).Write(CompanyIni::UpgradedBuild, 0);

            TDialogScript script;
            script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
            open();
            EXPECT_EQ(texts(script), std::vector<std::string>{UpgradeQuestion});
            EXPECT_TRUE(module->PatientTable->Active());
            module->CloseFiles();
            EXPECT_EQ(records("Patient.dbf"), before);
            EXPECT_EQ(fileState("Patient.dbf", "HCFAPZIP"), std::make_pair(Patients, true));
            EXPECT_EQ(records("oldPatient.dbf"), before);
            EXPECT_EQ(leftOver(), std::vector<std::string>{});
            EXPECT_EQ(build(), 1084);
            EXPECT_EQ(CompanyIni::File(company.DataDirectory()).Read(CompanyIni::UpgradedBuild), 1084);
        }
}

// A power cut at any moment of one whole upgrade of the patients (with
// their memo file) and the items from an older layout: the company folder
// as the disk could hold it after a cut before each call the upgrade made
// (tests/support/PowerCut.h), the unflushed pages torn or kept in any
// order. The build is never stamped over a table short of its records, and
// the next open, at the older build or at this one, ends with every record,
// asking nothing about a backup. A run cuts a spread sample (Sweep.h).
TEST_F(StoppedUpgradeTest, APowerCutAnywhereInAnUpgradeLosesNothing) {
    std::vector<Row> items;
    for (int i = 1; i <= 40; ++i)
        items.push_back({{"ID", "I" + std::to_string(i)}, {"DESC", "Item " + std::to_string(i)}});
    makeTable("Patient.dbf", olderPatients(), patients(1, Patients));
    makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}), items);
    setBuild(1050);
    const std::string folder = company.DataDirectory();
    CompanyIni::File(folder).Write(CompanyIni::UpgradedBuild, 0);
    const std::vector<const char*> itemFields{"ID", "DESC"};
    const std::vector<std::string> patientsBefore = records("Patient.dbf"), itemsBefore = records("Item.dbf", itemFields);
    auto lost = [&](std::vector<std::string>& Wrong) {
        const std::vector<std::string> patientsNow = records("Patient.dbf"), itemsNow = records("Item.dbf", itemFields);
        if (patientsNow != patientsBefore)
            Wrong.push_back("Patient.dbf holds " + std::to_string(patientsNow.size()) + " records unlike the " +
                            std::to_string(patientsBefore.size()) + " before");
        if (itemsNow != itemsBefore)
            Wrong.push_back("Item.dbf holds " + std::to_string(itemsNow.size()) + " records unlike the " +
                            std::to_string(itemsBefore.size()) + " before");
    };

    const PowerCut::Snapshot start(folder);
    TempDir traces;
    ASSERT_TRUE(os::StartFileTrace(traces.file("trace")));
    {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        module->CloseFiles();
    }
    os::StopFileTrace();
    ASSERT_EQ(CompanyIni::File(folder).Read(CompanyIni::UpgradedBuild), 1084);
    const std::vector<PowerCut::Call> calls = PowerCut::ReadTrace(traces.file("trace"));

    const Sweep sweep = Sweep::spread(calls.size() + 1, 16);
    SCOPED_TRACE(sweep.named());
    std::mt19937 rng(static_cast<uint32_t>(calls.size()));
    const PowerCut::CutsChecked checked = PowerCut::CheckEachCut(
        start, calls, sweep.points(calls.size() + 1), 0, rng, folder,
        [&](size_t Cut, std::vector<std::string>& Shown) {
            std::vector<std::string> wrong;
            if (CompanyIni::File(folder).Read(CompanyIni::UpgradedBuild) >= 1084) {
                lost(wrong);
                if (!wrong.empty())
                    wrong.insert(wrong.begin(), "the build was stamped before the tables were whole");
            }
            // Each cut opened by one of the two builds, in turn.
            const int openedAt = Cut % 2 ? 1084 : 1050;
            setBuild(openedAt);
            TDialogScript script;
            script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
            open();
            Shown = texts(script);
            const bool opened = module->PatientTable->Active();
            module->CloseFiles();
            if (!opened)
                wrong.push_back("the company did not open at build " + std::to_string(openedAt));
            lost(wrong);
            for (const std::string& text : Shown)
                if (text.find("A backup copy") != std::string::npos || text.find("in use") != std::string::npos)
                    wrong.push_back("asked or told: " + text);
            return wrong;
        });
    for (const std::string& failure : checked.failures)
        ADD_FAILURE() << failure;
    EXPECT_GT(checked.tried, 0);
    std::cout << "cuts of an upgrade " << checked.tried << " of " << calls.size() << " calls, wrong "
              << checked.failures.size() << "\n";
}

// A workstation killed (SIGKILL) at a random moment of its upgrade of the
// patients (with their memo file) and the items from an older layout. An
// unkilled upgrade is timed first and the kills are spread over that time,
// one in each slice of it. After each kill the build is stamped only over
// whole tables, and the next workstation to open the company, at the older
// build or at this one, opens it with every record, asking nothing about a
// backup and told of no other user. A dozen kills run with the other tests;
// QM_CRASH_TRIALS sets more (make stress).
TEST_F(StoppedUpgradeTest, AWorkstationKilledAnywhereInAnUpgradeLosesNothing) {
    RUN_OFFSCREEN_TO_FORK();
    const char* more = std::getenv("QM_CRASH_TRIALS");
    const int trials = more && std::atoi(more) > 0 ? std::atoi(more) : 12;
    std::vector<Row> items;
    for (int i = 1; i <= 40; ++i)
        items.push_back({{"ID", "I" + std::to_string(i)}, {"DESC", "Item " + std::to_string(i)}});
    makeTable("Patient.dbf", olderPatients(), patients(1, Patients));
    makeOlderTable("Item.dbf", AlteredLayout("Item.dbf", {"StockLoc"}, {}, {}), items);
    const std::string folder = company.DataDirectory();
    CompanyIni::File(folder).Write(CompanyIni::UpgradedBuild, 0);
    const std::vector<const char*> itemFields{"ID", "DESC"};
    const std::vector<std::string> patientsBefore = records("Patient.dbf"), itemsBefore = records("Item.dbf", itemFields);
    auto whole = [&] { return records("Patient.dbf") == patientsBefore && records("Item.dbf", itemFields) == itemsBefore; };
    TempDir saved;
    const std::string older = saved.file("Data");
    std::filesystem::copy(folder, older, std::filesystem::copy_options::recursive);
    auto restore = [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::copy(older, folder, std::filesystem::copy_options::recursive);
        setBuild(1050);
    };
    // A workstation of the older build opening the company in a process of
    // its own; the time from its start to its end.
    auto upgrading = [&] {
        return std::make_unique<ChildProcess>([&](ChildProcess& self) {
            self.Send();
            TDialogScript script;
            script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
            open();
            module->CloseFiles();
        });
    };

    // Timed three times, the middle one kept: one run alone varies by half.
    std::vector<std::chrono::steady_clock::duration> times;
    std::unique_ptr<ChildProcess> child;
    for (int run = 0; run < 3; ++run) {
        restore();
        child = upgrading();
        ASSERT_TRUE(child->Receive());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(child->Wait(), 0);
        times.push_back(std::chrono::steady_clock::now() - started);
        ASSERT_TRUE(whole());
        ASSERT_EQ(CompanyIni::File(folder).Read(CompanyIni::UpgradedBuild), 1084);
    }
    std::sort(times.begin(), times.end());
    const auto took = times[1];

    std::mt19937 rng(20261214);
    int stamped = 0, finished = 0, carrying = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
            took * (trial + std::uniform_real_distribution<double>(0, 1)(rng)) / trials);
        const int openedAt = trial % 2 ? 1084 : 1050;
        SCOPED_TRACE("killed " + std::to_string(delay.count()) + " us into an upgrade of " +
                     std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()) +
                     " us, opened next at build " + std::to_string(openedAt));
        restore();
        child = upgrading();
        ASSERT_TRUE(child->Receive());
        std::this_thread::sleep_for(delay);
        child->KillHard();
        finished += child->Wait() == 0;
        carrying += !leftOver().empty();

        if (CompanyIni::File(folder).Read(CompanyIni::UpgradedBuild) >= 1084 || build() >= 1084) {
            EXPECT_TRUE(whole()) << "the build was stamped before the tables were whole";
            ++stamped;
        }
        setBuild(openedAt);
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        EXPECT_TRUE(module->PatientTable->Active());
        module->CloseFiles();
        // Told at most of the upgrade, or of the open the kill cut short.
        for (const std::string& text : texts(script)) {
            EXPECT_EQ(text.find("A backup copy"), std::string::npos) << text;
            EXPECT_EQ(text.find("in use"), std::string::npos) << text;
        }
        EXPECT_EQ(records("Patient.dbf"), patientsBefore);
        EXPECT_EQ(records("Item.dbf", itemFields), itemsBefore);
        EXPECT_EQ(fileState("Patient.dbf", "HCFAPZIP"), std::make_pair(Patients, true));
        EXPECT_EQ(leftOver(), std::vector<std::string>{});
        EXPECT_EQ(build(), 1084);
        EXPECT_EQ(CompanyIni::File(folder).Read(CompanyIni::UpgradedBuild), 1084);
        if (HasFailure())
            break;
    }
    std::cout << "kills of an upgrade " << trials << " over " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms, in a carry-over " << carrying << ", stamped when killed " << stamped
              << ", ended before the kill " << finished << "\n";
}

}  // namespace
