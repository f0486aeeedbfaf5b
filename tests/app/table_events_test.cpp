// The data module's table events besides numbering: a new patient's
// defaults, full-text key and first exam; the lock test before editing;
// cleaning and sentinels on opening; a save on a full disk said in words; defaults of new records; the claim's
// service-line cap and charge; the scratch tables' row limits, totals and
// unsaved-changes flag; the calculated fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "app/PatientSearchIndex.h"
#include "app/ScratchTables.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "data/DataSource.h"
#include "data/Fields.h"
#include "support/ChildProcess.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

using CompanyFixture::Row;

// Tests built on ModuleTest; its helpers read the patient full-text index directly, rebuild a
// scratch table, and collect the dialogs a script captured.
class TableEventsTest : public ModuleTest {
protected:
    // The record numbers the full-text index finds for Text.
    std::vector<int> ftsMatches(const std::string& Text) {
        // The number passed to Open stays as given. If the index cannot be opened, {-1} is
        // returned instead of an empty list, so a check for no matches fails rather than passing.
        TFts fts(nullptr);
        std::vector<int> found;
        if (fts.Open(company.File("Patient.ia"), 20, 0) != 0)
            return {-1};
        // Records are gathered only when Set reports 1, reading NextRec until it returns a number
        // below 1.
        if (fts.Set(Text) == 1)
            for (int n = fts.NextRec(); n >= 1; n = fts.NextRec())
                found.push_back(n);
        fts.Close();
        return found;
    }
    // The scratch table made anew and opened, as its form does.
    void openScratch(TTable* Table, TXbase* Engine, const TTableSchema& Layout) {
        // The table is closed before its file is recreated and reopened afterwards.
        Table->Close();
        ASSERT_TRUE(ScratchTables::Recreate(Engine, Layout));
        Table->Open();
    }
    static std::vector<std::string> texts(const TDialogScript& Script) {
        // The dialog texts are kept in the order the script saw them.
        std::vector<std::string> shown;
        for (const TDialogRequest& request : Script.Shown())
            shown.push_back(request.Text);
        return shown;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// A save on a full disk

// A save that cannot be written says what happened to which file, of any
// table, not only the money documents', and that the record was not saved.
TEST_F(TableEventsTest, ASaveOnAFullDiskSaysSoInWordsForEveryKindOfRecord) {
    makeFullTextIndex();
    TDialogScript script;
    open();
    // Each expected message starts with this folder part and continues with the file name, that
    // the record was not saved, and the engine's error number.
    const std::string fullDisk = "The disk holding Data/" + company.Name() + " is full: ";
    struct Case {
        TTable* table;
        const char* field;
        const char* value;
        const char* file;
    } cases[] = {
        {module->PatientTable, "RECNAME", "SMITH, JOHN", "Patient.dbf"},
        {module->ScheduleTable, "NOTE", "Contact lens fitting", "Schedule.dbf"},
        {module->RecallTable, "REASON", "Eye Exam", "Recall.dbf"},
        {module->InsTable, "PAT_NAME", "John Smith", "Ins.dbf"},
        {module->ItemTable, "ID", "FR200", "Item.dbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Tables that open() leaves closed are opened here so that every kind of record can be
        // appended.
        if (!c.table->Active())
            c.table->Open();
        c.table->Append();
        c.table->FieldByName(c.field)->SetAsString(c.value);
        // The first write after this call fails with ENOSPC, so the Post below is the call
        // refused.
        os::FailFileCall(os::FileOp::Write, 1, ENOSPC);
        try {
            c.table->Post();
            ADD_FAILURE() << "saved on a full disk";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.Message(),
                      fullDisk + c.file + " could not be written. The record was not saved. (DBI Error : 9218)");
        }
        // Faults are cleared before Cancel, so the cancel's own file work is not refused too and
        // the next case starts clean.
        os::ClearFileFaults();
        c.table->Cancel();
    }
}

// ---------------------------------------------------------------------------
// A new patient

TEST_F(TableEventsTest, APatientAppendedToAnEmptyTableGetsNumberOneItsDefaultsFirstExamAndKey) {
    makeFullTextIndex();
    TDialogScript script;
    open();
    TTable* patients = module->PatientTable;
    patients->Append();

    // The state is dsEdit rather than an insert state straight after Append, because the record is
    // already written; the checks on the file below rely on this.
    EXPECT_EQ(patients->State(), dsEdit);
    EXPECT_EQ(patients->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(patients->FieldByName("RECNAME")->AsString(), "<new>");
    EXPECT_EQ(patients->FieldByName("INCIDENT")->AsInteger(), 1);
    for (const char* flag : {"BILLINSUR", "ACPTASSIGN", "PATSIGONFI", "PAT_EMPLYD", "INSSIGONFI"}) {
        EXPECT_FALSE(patients->FieldByName(flag)->IsNull()) << flag;
        EXPECT_FALSE(patients->FieldByName(flag)->AsBoolean()) << flag;
    }
    const std::pair<const char*, const char*> phones[] = {
        {"PHONE1DESC", "Home"}, {"PHONE2DESC", "Work"}, {"PHONE3DESC", "Phone3"}, {"PHONE4DESC", "Phone4"}};
    for (const auto& [field, text] : phones)
        EXPECT_EQ(patients->FieldByName(field)->AsString(), text);

    // All of it is in the file already, before any post.
    withTable("Patient.dbf", [&] {
        xb_Go(1);
        EXPECT_STREQ(xb_GetTrimString("PHONE4DESC"), "Phone4");
        EXPECT_EQ(std::atoi(xb_GetString("INCIDENT")), 1);
    });
    withTable("Incident.dbf", [&] {
        xb_SetOrder(xb_TagArea("ID"));
        // The first exam of the new patient must exist in Incident.dbf, found by its padded key
        // through the ID tag.
        EXPECT_NE(xb_Seek("         1   1"), 0);
    });
    // The "<new>" name is keyed at record 1.
    EXPECT_EQ(ftsMatches("NEW"), std::vector<int>{1});
    EXPECT_TRUE(script.Shown().empty());
}

// A full-text index the open finds missing, damaged or cut short by a copy
// is built again there, quietly, as a missing index file is: the next new
// patient gets its key at its record, and every patient before it keeps its.
TEST_F(TableEventsTest, AFullTextIndexMissingDamagedOrCutShortIsBuiltAgainAtTheOpen) {
    makeFullTextIndex();
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        bool cutShort;
    } cases[] = {{"missing", nullptr, false}, {"damaged", "not an index at all", false}, {"cut short", nullptr, true}};
    // Each case damages Patient.ia in one way, then opens and appends a patient. The new ID must
    // be last in both Patient.dbf and Incident.dbf, and every record from 1 to N must match NEW;
    // for example, the second case expects {1, 2}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string index = company.File("Patient.ia");
        if (c.cutShort) {
            // Cutting 1000 bytes off the end leaves a file that exists but is too short.
            std::filesystem::resize_file(index, std::filesystem::file_size(index) - 1000);
        } else {
            os::DeleteFile(index);
            if (c.content)
                std::ofstream(index) << c.content;
        }
        TDialogScript script;
        open();
        module->PatientTable->Append();
        EXPECT_EQ(module->PatientTable->State(), dsEdit);
        module->PatientTable->Post();
        const auto number = static_cast<long long>(module->LastPatientID);
        EXPECT_EQ(numbersOf("Patient.dbf", "ID").back(), number);
        EXPECT_EQ(numbersOf("Incident.dbf", "ACCOUNT").back(), number);
        std::vector<int> records(numbersOf("Patient.dbf", "ID").size());
        std::iota(records.begin(), records.end(), 1);
        EXPECT_EQ(ftsMatches("NEW"), records);
        EXPECT_FALSE(PatientSearchIndex::marked(company.DataDirectory()));
        EXPECT_TRUE(script.Shown().empty());
        // Files are closed at the end of each case, so the next case damages the index while
        // nothing holds it open.
        module->CloseFiles();
    }
}

// A new patient refused by the disk after its record slot was taken (the
// slot kept, deleted) leaves that slot without a key: the index is marked,
// and the patients taken later still have their keys on their own records.
TEST_F(TableEventsTest, APatientRefusedAfterItsSlotWasTakenLeavesEveryLaterKeyOnItsRecord) {
    makeFullTextIndex();
    TDialogScript script;
    open();
    // The index file refuses from its second write on: the record is in its slot by then.
    os::FailWritesTo("Patient.nsx", 2, ENOSPC);
    EXPECT_THROW(module->PatientTable->Append(), EDBEngineError);
    os::ClearFileFaults();
    module->PatientTable->Cancel();
    ASSERT_EQ(numbersOf("Patient.dbf", "ID").size(), 1u);
    EXPECT_TRUE(PatientSearchIndex::marked(company.DataDirectory()));

    // The next two patients land in records 2 and 3. Posting them clears the mark, and only they
    // match NEW; record 1 stays without a key.
    for (int n = 0; n < 2; ++n) {
        module->PatientTable->Append();
        module->PatientTable->Post();
    }
    EXPECT_FALSE(PatientSearchIndex::marked(company.DataDirectory()));
    EXPECT_EQ(ftsMatches("NEW"), (std::vector<int>{2, 3}));
    EXPECT_TRUE(script.Shown().empty());
}

TEST_F(TableEventsTest, DeletingAPatientDeletesItsFullTextKey) {
    makeFullTextIndex();
    TDialogScript script;
    open();
    // The names set before Post do not replace the keys seen here, because both records still
    // match NEW afterwards.
    for (const char* name : {"SMITH", "JONES"}) {
        module->PatientTable->Append();
        module->PatientTable->FieldByName("RECNAME")->SetAsString(name);
        module->PatientTable->Post();
    }
    ASSERT_EQ(ftsMatches("NEW"), (std::vector<int>{1, 2}));
    // Seek positions on patient 1, so only record 1's key must go.
    ASSERT_TRUE(module->Xbase1->Seek("1"));
    module->PatientTable->Delete();
    EXPECT_EQ(ftsMatches("NEW"), std::vector<int>{2});
    EXPECT_TRUE(script.Shown().empty());
}

// ---------------------------------------------------------------------------
// Record locks

TEST_F(TableEventsTest, ARecordAnotherWorkstationHoldsIsNotEdited) {
    RUN_OFFSCREEN_TO_FORK();
    CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf", {{{"ID", "1"}, {"RECNAME", "HELD"}}});
    CompanyFixture::AppendRows(company.DataDirectory(), "Incident.dbf", {{{"ACCOUNT", "1"}, {"ID", "1"}}});
    const std::string folder = company.DataDirectory();
    // The child opens both files shared and locks record 1 of each, then signals with Send and
    // holds the locks until the parent's Send. If it cannot take a lock it throws, so the parent's
    // Receive fails.
    ChildProcess other([&](ChildProcess& self) {
        for (const char* file : {"/Patient.dbf", "/Incident.dbf"}) {
            if (xb_Use((folder + file).c_str(), "", XB_SHARED, XB_DRIVER_NSX) == 0 || !xb_Rlock(1))
                throw std::runtime_error("cannot hold the record");
        }
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(other.Receive());
    {
        TDialogScript script;
        open();
    }
    struct Case {
        TTable* table;
        TXbase* engine;
    } cases[] = {{module->PatientTable, module->Xbase1}, {module->IncidentTable, module->IncidentXbase}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->Name());
        c.engine->Go(1);
        TDialogScript script;
        script.Answer(mrOk);
        // Edit must show one dialog answered with OK, throw EAbort, and leave the table in
        // dsBrowse.
        EXPECT_THROW(c.table->Edit(), EAbort);
        EXPECT_EQ(texts(script), std::vector<std::string>{"This record currently locked by another user!"});
        EXPECT_EQ(c.table->State(), dsBrowse);
    }
    // The child is released and must exit with 0, after which the same record can be edited.
    other.Send();
    EXPECT_EQ(other.Wait(), 0);
    module->PatientTable->Edit();  // free again
    EXPECT_EQ(module->PatientTable->State(), dsEdit);
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(TableEventsTest, OpeningDeletesLeadingPatientsWithoutANumberAndTakesTheLastNumber) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf",
                               {{{"ID", "0"}}, {{"ID", "5"}}, {{"ID", "0"}}, {{"ID", "2"}}});
    makeFullTextIndex(4);
    TDialogScript script;
    open();
    EXPECT_EQ(module->LastPatientID, 5);
    // Browsing is in ID order, so the first record shown is ID 2 even though it is record 4.
    EXPECT_EQ(module->PatientTable->FieldByName("ID")->AsInteger(), 2);  // on the first record
    std::vector<long long> shown;
    for (module->PatientTable->First(); !module->PatientTable->Eof(); module->PatientTable->Next())
        shown.push_back(module->PatientTable->FieldByName("ID")->AsInteger());
    EXPECT_EQ(shown, (std::vector<long long>{2, 5}));
    EXPECT_EQ(numbersOf("Patient.dbf", "ID").size(), 4u);  // deleted, not removed
    // Their full-text keys went with them.
    EXPECT_TRUE(ftsMatches("PATIENT1").empty());
    EXPECT_TRUE(ftsMatches("PATIENT3").empty());
    EXPECT_EQ(ftsMatches("PATIENT2"), std::vector<int>{2});
}

// A patient without a number may be one another workstation is appending:
// while that one holds the append lock, the opening deletes nothing.
TEST_F(TableEventsTest, OpeningLeavesAPatientAnotherWorkstationIsAppending) {
    RUN_OFFSCREEN_TO_FORK();
    CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf", {{{"ID", "0"}}});
    const std::string patients = company.File("Patient.dbf");
    // The child holds the append lock on Patient.dbf until the parent's Send, so the open sees a
    // numberless patient that is still being appended.
    ChildProcess other([&](ChildProcess& self) {
        if (xb_Use(patients.c_str(), "", XB_SHARED, XB_DRIVER_NSX) == 0 || !xb_AppendLock())
            throw std::runtime_error("cannot hold the append lock");
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(other.Receive());
    TDialogScript script;
    open();
    // RecordCount of 1 shows the numberless row was kept.
    EXPECT_EQ(module->PatientTable->RecordCount(), 1);
    other.Send();
    EXPECT_EQ(other.Wait(), 0);
}

TEST_F(TableEventsTest, OpeningAddsTheExamAndRecallSentinelsOnce) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Incident.dbf",
                               {{{"ACCOUNT", "0"}, {"ID", "0"}}, {{"ACCOUNT", "3"}, {"ID", "1"}}});
    // Each opening is checked after CloseFiles, so the files on disk are read. The second pass
    // shows the sentinels are not added again.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        TDialogScript script;
        open();
        // The recall table is opened and closed because its sentinel is added when that table
        // opens.
        module->RecallTable->Open();
        module->RecallTable->Close();
        module->CloseFiles();
        EXPECT_EQ(numbersOf("Incident.dbf", "ACCOUNT"), (std::vector<long long>{0, 3, 9999999999LL}));
        EXPECT_EQ(numbersOf("Incident.dbf", "ID"), (std::vector<long long>{0, 1, 9999}));
        EXPECT_EQ(numbersOf("Recall.dbf", "PATIENTID"), std::vector<long long>{9999999999LL});
    }
    withTable("Incident.dbf", [&] {
        xb_Go(1);
        // The leading exam with ACCOUNT 0 remains counted in the file, but it is marked deleted.
        EXPECT_NE(xb_Deleted(), 0);  // the leading exam without a number
    });
    withTable("Recall.dbf", [&] {
        xb_Go(1);
        EXPECT_STREQ(xb_GetString("DATE"), "29990101");
    });
}

TEST_F(TableEventsTest, WithoutTheirIndexFilesNoSentinelIsAdded) {
    TDialogScript script;
    open();
    // Gone after the open, which would have rebuilt it.
    os::DeleteFile(company.File("Recall.nsx"));
    module->RecallTable->Open();
    EXPECT_TRUE(numbersOf("Recall.dbf", "PATIENTID").empty());
}

// ---------------------------------------------------------------------------
// Defaults of new records

TEST_F(TableEventsTest, NewRecordsTakeTheirTablesDefaults) {
    TDialogScript script;
    open();
    // The scratch tables are recreated empty so that their appends start from a fresh file.
    openScratch(module->Temp1Table, module->Temp1Xbase, ScratchTables::Temp1());
    openScratch(module->Temp2Table, module->Temp2Xbase, ScratchTables::Temp2());
    struct Case {
        TTable* table;
        std::vector<const char*> falseFlags;
        std::vector<const char*> untouched;
    } cases[] = {
        {module->IncidentTable, {"COND_EMPL", "COND_AUTO", "COND_ACCID"}, {}},
        {module->InsTable, {"COND_EMPL", "COND_AUTO", "COND_ACCID", "PAT_EMPLYD", "PATSIGONFI", "INSSIGONFI"}, {}},
        {module->ItemTable, {"CTRLITEM", "TAXED", "CONSIGN"}, {}},
        {module->Temp1Table, {"BillInsur"}, {}},
        {module->Temp2Table,
         {"STRAIT_TOP", "ROUND_SEG", "TRIFOCAL", "BLENDED", "PROGRESSIV", "EXECUTIVE", "UV_PROTECT", "SCRATCH_CT",
          "HIGH_INDEX", "ANTI_REFLC", "PGX", "TRANSITION", "CL_DW", "CL_EW", "CL_GP", "CL_DISP", "CL_TORIC", "CL_INS",
          "CL_TRAIN", "CL_WRNTY"},
         {"GLASS", "PLASTIC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->Name());
        // After Append, each listed flag must read false rather than null; for Temp2, GLASS and
        // PLASTIC must stay null.
        c.table->Append();
        for (const char* flag : c.falseFlags) {
            EXPECT_FALSE(c.table->FieldByName(flag)->IsNull()) << flag;
            EXPECT_FALSE(c.table->FieldByName(flag)->AsBoolean()) << flag;
        }
        for (const char* field : c.untouched)
            EXPECT_TRUE(c.table->FieldByName(field)->IsNull()) << field;
        c.table->Post();
    }
    // The claim and the item are written with their defaults at once.
    EXPECT_EQ(numbersOf("Ins.dbf", "ID").size(), 1u);
    withTable("Item.dbf", [&] {
        xb_GoTop();
        // The stored character is read directly from the file.
        EXPECT_STREQ(xb_GetString("CTRLITEM"), "F");
    });
}

TEST_F(TableEventsTest, AClaimTakesSixServiceLinesAtMost) {
    // A row of claim 2 is already present, so the limit must count only claim 1's rows within the
    // scope.
    CompanyFixture::AppendRows(company.DataDirectory(), "InsDtl.dbf", {{{"ID", "2"}}});  // another claim's
    TDialogScript script;
    open();
    module->InsDetailXbase->SetScope("1", "1");
    for (int line = 1; line <= 6; ++line) {
        module->InsDetailTable->Append();
        module->InsDetailTable->FieldByName("ID")->SetAsInteger(1);
        module->InsDetailTable->Post();
    }
    // The seventh append is refused without an exception: the table stays in dsBrowse and nothing
    // is written.
    module->InsDetailTable->Append();  // the seventh
    EXPECT_EQ(module->InsDetailTable->State(), dsBrowse);
    EXPECT_EQ(module->InsDetailXbase->Count(), 6);
    EXPECT_EQ(numbersOf("InsDtl.dbf", "ID"), (std::vector<long long>{2, 1, 1, 1, 1, 1, 1}));
}

// ---------------------------------------------------------------------------
// Scratch tables

TEST_F(TableEventsTest, GridRowLimitsRefuseTheRowBeyondThem) {
    TDialogScript script;
    open();
    // One Temp3 row is posted first; the next test shows Temp4 posts writing totals into that row.
    openScratch(module->Temp3Table, module->Temp3Xbase, ScratchTables::Temp3());
    module->Temp3Table->Append();
    module->Temp3Table->Post();
    openScratch(module->Temp4Table, module->Temp4Xbase, ScratchTables::Temp4());
    openScratch(module->Temp6Table, module->Temp6Xbase, ScratchTables::Temp6());

    module->Temp4RowLimit = 2;
    module->Temp6RowLimit = 2;
    for (int row = 1; row <= 2; ++row) {
        module->Temp4Table->Append();
        module->Temp4Table->Post();
        module->Temp6Table->Append();
        module->Temp6Table->Post();
    }
    // Past the limit, Temp4 refuses by throwing EAbort, while Temp6 refuses without one and stays
    // in dsBrowse.
    EXPECT_THROW(module->Temp4Table->Append(), EAbort);
    module->Temp6Table->Append();
    EXPECT_EQ(module->Temp6Table->State(), dsBrowse);
    EXPECT_EQ(module->Temp4Xbase->RecCount(), 2);
    EXPECT_EQ(module->Temp6Xbase->RecCount(), 2);

    // 0: no limit.
    module->Temp4RowLimit = 0;
    module->Temp6RowLimit = 0;
    module->Temp4Table->Append();
    module->Temp4Table->Post();
    module->Temp6Table->Append();
    module->Temp6Table->Post();
    EXPECT_EQ(module->Temp4Xbase->RecCount(), 3);
    EXPECT_EQ(module->Temp6Xbase->RecCount(), 3);
}

// Payments applied in the distribution grid add up in the header: receipts
// with a balance into the total paid, credits into the credit applied.
TEST_F(TableEventsTest, AppliedPaymentsAddUpInThePaymentHeader) {
    TDialogScript script;
    open();
    openScratch(module->Temp3Table, module->Temp3Xbase, ScratchTables::Temp3());
    module->Temp3Table->Append();
    module->Temp3Table->FieldByName("BALANCE")->SetAsFloat(100);
    module->Temp3Table->FieldByName("CREDIT")->SetAsFloat(20);
    module->Temp3Table->Post();
    // The net balance due is BALANCE minus CREDIT: 100 - 20 = 80.
    EXPECT_EQ(module->Temp3Table->FieldByName("NetBalDue")->AsCurrency(), Currency(80));

    openScratch(module->Temp4Table, module->Temp4Xbase, ScratchTables::Temp4());
    // Three distribution rows are made, with balances of 100, -20 and 0; the steps below address
    // them by record number.
    for (double balance : {100.0, -20.0, 0.0}) {
        module->Temp4Table->Append();
        module->Temp4Table->FieldByName("BALANCE")->SetAsFloat(balance);
        module->Temp4Table->Post();
    }
    module->TotalDistribution = 0;

    struct Step {
        int row;
        double payment;
        double totalPaid, creditApplied;
    } steps[] = {
        {1, 30, 30, 0},        // a receipt with a balance
        {1, 50.25, 50.25, 0},  // the same row again: only the difference counts
        {2, -5, 50.25, 5},     // a credit row: its credit is applied
        {3, 7, 50.25, 5},      // a row with nothing due changes neither
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.payment);
        module->Temp4Xbase->Go(s.row);
        module->Temp4Table->Edit();
        module->Temp4Table->FieldByName("PAYMENT")->SetAsFloat(s.payment);
        module->Temp4Table->Post();
        EXPECT_DOUBLE_EQ(module->Temp3Table->FieldByName("TOTALPAID")->AsFloat(), s.totalPaid);
        EXPECT_DOUBLE_EQ(module->Temp3Table->FieldByName("CREDITAPP")->AsFloat(), s.creditApplied);
    }
    // TotalDistribution is set to 0 before the steps and must end at 502500.
    EXPECT_EQ(module->TotalDistribution, 502500);
}

TEST_F(TableEventsTest, EveryChangeOfTheReceiptsScratchTablesMarksTheReceiptChanged) {
    TDialogScript script;
    open();
    openScratch(module->Temp1Table, module->Temp1Xbase, ScratchTables::Temp1());
    openScratch(module->Temp2Table, module->Temp2Xbase, ScratchTables::Temp2());
    // ReceiptChanged is reset after the Post, so only the field change that follows can set it,
    // and it must be set before any Post.
    for (TTable* table : {module->Temp1Table, module->Temp2Table}) {
        SCOPED_TRACE(table->Name());
        table->Append();
        table->Post();
        module->ReceiptChanged = false;
        table->Edit();
        table->FieldByName(table == module->Temp1Table ? "Name" : "Desc")->SetAsString("changed");
        EXPECT_TRUE(module->ReceiptChanged);
        table->Post();
    }
}

// The claim dialog hears every change of a service row's charge, with the
// charge as it was before the typed one.
TEST_F(TableEventsTest, TypingAChargeKeepsThePreviousOneAndAsksForTheClaimsCharges) {
    CompanyFixture::AppendRows(company.DataDirectory(), "InsDtl.dbf", {{{"ID", "1"}, {"CHARGE", "10.00"}}});
    TDialogScript script;
    open();
    std::vector<Currency> seen;
    TField* charge = module->InsDetailTable->FieldByName("CHARGE");
    // The callback records PreviousCharge at the moment it is called. Typing 25.50 over 10.00 must
    // show 10 to it, and SetText alone must put the table into dsEdit.
    module->CalcCharges = [&] { seen.push_back(module->PreviousCharge); };

    charge->SetText("25.50");
    EXPECT_EQ(module->InsDetailTable->State(), dsEdit);
    EXPECT_EQ(charge->AsCurrency(), Currency(25.5));
    EXPECT_EQ(seen, std::vector<Currency>{Currency(10)});
    module->InsDetailTable->Post();

    // Without a callback, PreviousCharge is still updated: after typing 30, it holds the prior
    // 25.5.
    module->CalcCharges = nullptr;  // no claim dialog: nothing to ask
    charge->SetText("30");
    EXPECT_EQ(module->PreviousCharge, Currency(25.5));
    EXPECT_EQ(charge->AsCurrency(), Currency(30));
}

// ---------------------------------------------------------------------------
// Calculated fields

TEST_F(TableEventsTest, CalculatedFieldsOfAccountsAndClaims) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Ins.dbf",
                               {{{"ID", "1"}, {"PAT_SEX", "Male"}, {"PAT_BIRTH", "19750506"}},
                                {{"ID", "2"}, {"PAT_SEX", "Female"}},
                                {{"ID", "3"}}});
    // Each account's BALANCE is set to ten times its record number, for example 30 for record 3.
    // This makes every balance distinct, so CalcBalance can be compared row by row.
    withTable("Acct.dbf", [&] {
        for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
            xb_Replace("BALANCE", XB_REPLACE_TEXT, std::to_string(xb_RecNo() * 10).c_str());
        xb_Commit();
    });
    TDialogScript script;
    open();

    TTable* accounts = module->AccountTable;
    for (accounts->First(); !accounts->Eof(); accounts->Next()) {
        const std::string name = Trim(accounts->FieldByName("NAME")->AsString());
        SCOPED_TRACE(name);
        TField* balance = accounts->FieldByName("CalcBalance");
        // The account named Sales must have a null CalcBalance; every other account mirrors its
        // BALANCE.
        if (name == "Sales") {
            EXPECT_TRUE(balance->IsNull());
        } else {
            EXPECT_EQ(balance->AsFloat(), accounts->FieldByName("BALANCE")->AsFloat());
        }
    }

    struct Case {
        int id;
        const char* male;
        const char* female;
        const char* birthYear;
    } cases[] = {{1, "X", "", "75"}, {2, "", "X", ""}, {3, "", "", ""}};
    TTable* claims = module->InsTable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        module->InsXbase->Go(c.id);
        EXPECT_EQ(claims->FieldByName("PAT_SexMale")->AsString(), c.male);
        EXPECT_EQ(claims->FieldByName("PAT_SexFemale")->AsString(), c.female);
        EXPECT_EQ(claims->FieldByName("Pat_BirthYear")->AsString(), c.birthYear);
    }
}
