// Numbering new records through the data module's tables: the next number
// of the number tag, taken and written under the table's append lock, never a
// deleted record's number, never one number for two workstations; the receipt
// log line of every new receipt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "app/ReceiptLog.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "os/Paths.h"
#include "data/DataSource.h"
#include "data/Fields.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

using CompanyFixture::Row;

struct NumberedTable {
    const char* file;
    const char* numberField;
    TQmTable* TDataModule1::*table;
    TXbase* TDataModule1::*engine;
    // The new record is written at once (by the commit of the new-record
    // event); the others are written, and the lock let go, when posted.
    bool writtenAtOnce;
    // A field the new record gets and its text ("" for none).
    const char* defaultField;
    const char* defaultText;
};

const NumberedTable NumberedTables[] = {
    {"Patient.dbf", "ID", &TDataModule1::PatientTable, &TDataModule1::Xbase1, true, "RECNAME", "<new>"},
    {"Sales.dbf", "RECEIPT", &TDataModule1::SalesTable, &TDataModule1::SalesXbase, true, "", ""},
    {"Pymt.dbf", "ID", &TDataModule1::PaymentTable, &TDataModule1::PaymentXbase, true, "", ""},
    {"Deposit.dbf", "ID", &TDataModule1::DepositTable, &TDataModule1::DepositXbase, true, "", ""},
    // The claim posts itself after the insert, to keep its defaults.
    {"Ins.dbf", "ID", &TDataModule1::InsTable, &TDataModule1::InsXbase, true, "PAT_NAME", "<new>"},
    {"Acct.dbf", "ID", &TDataModule1::AccountTable, &TDataModule1::AccountXbase, false, "NAME", "<new>"},
    {"Ledger.dbf", "ID", &TDataModule1::LedgerTable, &TDataModule1::LedgerXbase, false, "", ""},
    {"Personne.dbf", "ID", &TDataModule1::PersonnelTable, &TDataModule1::PersonnelXbase, false, "RECNAME", "<new>"},
    {"InsComp.dbf", "ID", &TDataModule1::InsCompTable, &TDataModule1::InsCompXbase, false, "NAME", "<new>"},
};

class NumberingTest : public ModuleTest {};

}  // namespace

// Each numbered table: numbers follow the last of the number tag, also past
// a deleted last record and another workstation's append; the append lock is
// held exactly until the new record is in the file with its number.
TEST_F(NumberingTest, NewRecordsTakeTheNextNumberUnderTheAppendLock) {
    for (const NumberedTable& c : NumberedTables) {
        if (std::string(c.file) == "Acct.dbf")
            continue;  // holds the default chart; filled below
        CompanyFixture::AppendRows(company.DataDirectory(), c.file,
                                   {{{c.numberField, "7"}}, {{c.numberField, "3"}}, {{c.numberField, "9"}}});
        CompanyFixture::DeleteRecords(company.DataDirectory(), c.file, {3});
    }
    CompanyFixture::AppendRows(company.DataDirectory(), "Acct.dbf", {{{"ID", "9"}}});
    CompanyFixture::DeleteRecords(company.DataDirectory(), "Acct.dbf", {9});
    makeFullTextIndex();
    TDialogScript script;
    open();

    for (const NumberedTable& c : NumberedTables) {
        SCOPED_TRACE(c.file);
        TTable* table = module.get()->*c.table;
        const size_t before = numbersOf(c.file, c.numberField).size();

        table->Append();
        EXPECT_EQ(table->FieldByName(c.numberField)->AsInteger(), 10);  // not the deleted 9 again
        if (*c.defaultField) {
            EXPECT_EQ(table->FieldByName(c.defaultField)->AsString(), c.defaultText);
        }
        EXPECT_EQ(appendLockFree(c.file), c.writtenAtOnce);
        table->Post();
        EXPECT_TRUE(appendLockFree(c.file));

        // Another workstation appends 11 meanwhile.
        withTable(c.file, [&] {
            ASSERT_EQ(xb_AppendEx(), XB_APPEND_DONE);
            ASSERT_NE(xb_Replace(c.numberField, XB_REPLACE_TEXT, "11"), 0);
            xb_Commit();
        });
        table->Append();
        table->Post();
        std::vector<long long> numbers = numbersOf(c.file, c.numberField);
        ASSERT_EQ(numbers.size(), before + 3);
        EXPECT_EQ(numbers[before], 10);
        EXPECT_EQ(numbers.back(), 12);
        EXPECT_TRUE(appendLockFree(c.file));
    }
    EXPECT_TRUE(script.Shown().empty());
}

// A table whose header, file and index disagree is named at the open in
// words, nothing written, or mended from what the disk holds when that
// loses nothing; either way the next new record takes a number no record
// has, and no record is written over.
TEST_F(NumberingTest, ATableWhoseHeaderFileAndIndexDisagreeIsNamedOrMendedAndNoNumberIsGivenTwice) {
    const std::string folder = "Data/" + company.Name();
    auto le = [](const std::string& Bytes, size_t At, int Width) {
        uint32_t v = 0;
        for (int i = Width - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(Bytes[At + i]);
        return v;
    };
    auto putLe = [](std::string& Bytes, size_t At, int Width, uint32_t Value) {
        for (int i = 0; i < Width; ++i)
            Bytes[At + i] = static_cast<char>(Value >> (8 * i));
    };
    // A power cut while a record is added may keep the page of the count and
    // not the record's: the file ends before it (CountOneAheadUnindexed), or
    // grew and holds zeros there (LastRecordZeros).
    // A copy that took the table before its last record was added and the
    // index after leaves the index naming a record past the count
    // (IndexPastCount). An append stopped between its record and its count
    // leaves one record past the count that no index names (AppendStopped):
    // the table is as it was, and the next record takes that slot.
    enum Damage {
        CountOneFewer,
        HeaderLengthOneShort,
        CountOneAheadIndexed,
        CountOneAheadUnindexed,
        LastRecordZeros,
        IndexPastCount,
        AppendStopped
    };
    struct Case {
        const char* table;
        Damage damage;
        const char* named;  // the words of the table's damage, or nullptr: mended and opened
    } cases[] = {
        {"Patient.dbf", CountOneFewer, nullptr},
        {"Sales.dbf", CountOneFewer, nullptr},
        {"Pymt.dbf", CountOneFewer, nullptr},
        {"Patient.dbf", HeaderLengthOneShort, "its header does not match its fields."},
        {"Sales.dbf", HeaderLengthOneShort, "its header does not match its fields."},
        {"Pymt.dbf", CountOneAheadIndexed, "its last record is cut short."},
        {"Patient.dbf", CountOneAheadUnindexed, nullptr},
        {"Sales.dbf", CountOneAheadUnindexed, nullptr},
        {"Pymt.dbf", CountOneAheadUnindexed, nullptr},
        {"Patient.dbf", LastRecordZeros, nullptr},
        {"Patient.dbf", IndexPastCount, nullptr},
        {"Sales.dbf", IndexPastCount, nullptr},
        {"Patient.dbf", AppendStopped, nullptr},
        {"Sales.dbf", AppendStopped, nullptr},
    };
    for (const NumberedTable& t : NumberedTables)
        if (std::string(t.file) == "Patient.dbf" || std::string(t.file) == "Sales.dbf" ||
            std::string(t.file) == "Pymt.dbf") {
            std::vector<Row> rows;
            for (int n = 1; n <= 6; ++n)
                rows.push_back({{t.numberField, std::to_string(n)}});
            CompanyFixture::AppendRows(company.DataDirectory(), t.file, rows);
        }
    makeFullTextIndex(6);
    {
        TDialogScript script;  // the indexes of the rows built
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        ASSERT_TRUE(module->PatientTable->Active());
        module->CloseFiles();
    }
    const auto whole = folderBytes(company.DataDirectory());
    for (const Case& c : cases) {
        const NumberedTable& t =
            *std::find_if(std::begin(NumberedTables), std::end(NumberedTables),
                          [&](const NumberedTable& n) { return std::string(n.file) == c.table; });
        SCOPED_TRACE(std::string(c.table) + " damage " + std::to_string(c.damage));
        const std::string path = company.File(c.table);
        std::string bytes = fileBytes(path);
        const uint32_t headerSize = le(bytes, 8, 2), recordSize = le(bytes, 10, 2), count = le(bytes, 4, 4);
        const std::string records = bytes.substr(headerSize, static_cast<size_t>(count) * recordSize);
        switch (c.damage) {
        case CountOneFewer: putLe(bytes, 4, 4, count - 1); break;
        case HeaderLengthOneShort: putLe(bytes, 8, 2, headerSize - 1); break;
        case CountOneAheadIndexed: bytes.resize(bytes.size() - 1 - recordSize); break;
        case CountOneAheadUnindexed: putLe(bytes, 4, 4, count + 1); break;
        case LastRecordZeros:
            putLe(bytes, 4, 4, count + 1);
            bytes.insert(headerSize + records.size(), std::string(recordSize, '\0'));
            break;
        case IndexPastCount:
            putLe(bytes, 4, 4, count - 1);
            bytes.resize(headerSize + static_cast<size_t>(count - 1) * recordSize);
            bytes += '\x1a';
            break;
        case AppendStopped:  // the stopped record a copy of the last, its number too
            bytes.insert(headerSize + records.size(), records.substr(records.size() - recordSize));
            break;
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const auto before = folderBytes(company.DataDirectory());

        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
        open();
        const std::vector<std::string> shown = texts(script);
        if (c.named) {
            EXPECT_EQ(shown, std::vector<std::string>{std::string(c.table) + " could not be read in " + folder + ": " +
                                                      c.named + " The company was not opened."});
            EXPECT_TRUE(module->OpeningAbandoned);
            EXPECT_FALSE(module->PatientTable->Active());
            EXPECT_EQ(folderBytes(company.DataDirectory()), before) << "nothing written";
        } else {
            ASSERT_TRUE((module.get()->*t.table)->Active()) << testing::PrintToString(shown);
            ASSERT_FALSE(module->OpeningAbandoned);
            EXPECT_EQ(shown.empty(), c.damage == AppendStopped) << "what was mended is said";
            const std::vector<long long> old = numbersOf(c.table, t.numberField);
            TTable* table = module.get()->*t.table;
            table->Append();
            table->Post();
            const std::vector<long long> now = numbersOf(c.table, t.numberField);
            ASSERT_EQ(now.size(), old.size() + 1);
            // The copy without its last record holds numbers 1 to 5.
            const bool lastLost = c.damage == IndexPastCount;
            const long long next = lastLost ? 6 : 7;
            EXPECT_EQ(now.back(), next) << "past every number the file holds";
            EXPECT_EQ(std::count(now.begin(), now.end(), next), 1);
            const std::string kept = lastLost ? records.substr(0, records.size() - recordSize) : records;
            EXPECT_EQ(fileBytes(path).substr(headerSize, kept.size()), kept) << "no record written over";
        }
        module->CloseFiles();
        for (const auto& [name, content] : whole)
            std::ofstream(company.File(name), std::ios::binary | std::ios::trunc) << content;
        for (const auto& [name, content] : folderBytes(company.DataDirectory()))
            if (!whole.count(name))
                std::filesystem::remove(company.File(name));
    }
}

TEST_F(NumberingTest, AnEmptyTableStartsAtOne) {
    makeFullTextIndex();
    TDialogScript script;
    open();
    for (const NumberedTable& c : NumberedTables) {
        if (std::string(c.file) == "Acct.dbf")
            continue;
        SCOPED_TRACE(c.file);
        TTable* table = module.get()->*c.table;
        table->Append();
        table->Post();
        EXPECT_EQ(numbersOf(c.file, c.numberField), std::vector<long long>{1});
    }
    // A claim is dated the day it is made.
    EXPECT_EQ(module->InsTable->FieldByName("DATE")->AsDateTime(), Date());
}

TEST_F(NumberingTest, CancellingClosingOrFailingLetsTheAppendLockGo) {
    TDialogScript script;
    open();
    TTable* accounts = module->AccountTable;
    accounts->Append();
    ASSERT_FALSE(appendLockFree("Acct.dbf"));
    accounts->Cancel();
    EXPECT_TRUE(appendLockFree("Acct.dbf"));

    accounts->Append();
    accounts->Close();
    EXPECT_TRUE(appendLockFree("Acct.dbf"));
    EXPECT_EQ(numbersOf("Acct.dbf", "ID").size(), 8u);

    // A new patient whose first exam cannot be made: the failure reaches
    // the caller, the lock does not stay behind.
    makeFullTextIndex();
    module->IncidentTable->Close();
    EXPECT_THROW(module->PatientTable->Append(), Exception);
    EXPECT_EQ(module->PatientTable->State(), dsBrowse);
    EXPECT_TRUE(appendLockFree("Patient.dbf"));
}

// A workstation that keeps the claims table's append lock: the other's new
// claim is abandoned after the lock time-out with the message, and nothing
// is written; once the holder's process is gone, the next insert proceeds.
TEST_F(NumberingTest, AnotherHolderOfTheAppendLockAbandonsTheInsert) {
    RUN_OFFSCREEN_TO_FORK();
    const std::string folder = company.DataDirectory();
    ChildProcess holder([&](ChildProcess& self) {
        TComponent owner(nullptr);
        auto* table = new TTable(&owner);
        table->SetDatabaseName(folder);
        table->SetTableType(ttSXNSX);
        table->SetTableName("INS.DBF");
        auto* source = new TDataSource(&owner);
        source->SetDataSet(table);
        auto* engine = new TXbase(&owner);
        engine->SetDataSource(source);
        table->Open();
        if (!engine->lockAppend())
            throw std::runtime_error("cannot take the append lock");
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(holder.Receive());
    TDialogScript script;
    open();

    try {
        module->InsTable->Append();
        ADD_FAILURE() << "the claim was made";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Record locked by another user.");
    }
    EXPECT_EQ(module->InsTable->State(), dsBrowse);
    EXPECT_TRUE(numbersOf("Ins.dbf", "ID").empty());

    holder.KillHard();
    holder.Wait();
    module->InsTable->Append();
    EXPECT_EQ(module->InsTable->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(numbersOf("Ins.dbf", "ID"), std::vector<long long>{1});
}

// ---------------------------------------------------------------------------
// The receipt log

TEST_F(NumberingTest, LogLinesGiveTheTimeOnTheTwelveHourClock) {
    const std::string savedFormat = ShortDateFormat;
    ShortDateFormat = "mm/dd/yyyy";
    struct Case {
        int hour, minute, second;
        const char* line;
    } cases[] = {
        {0, 0, 0, "S  03/15/2006 12:00:00 AM  1  41   41\r\n"},
        {9, 7, 3, "S  03/15/2006 9:07:03 AM  1  41   41\r\n"},
        {12, 30, 5, "S  03/15/2006 12:30:05 PM  1  41   41\r\n"},
        {23, 59, 59, "S  03/15/2006 11:59:59 PM  1  41   41\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceiptLog::Line(EncodeDate(2006, 3, 15) + EncodeTime(c.hour, c.minute, c.second, 0), 41, 41),
                  c.line);
    ShortDateFormat = savedFormat;
}

TEST_F(NumberingTest, EachNewReceiptAppendsItsLineToTheLog) {
    std::vector<Row> receipts;
    for (int n = 1; n <= 41; ++n)
        receipts.push_back({{"RECEIPT", std::to_string(n)}});
    CompanyFixture::AppendRows(company.DataDirectory(), "Sales.dbf", receipts);
    TDialogScript script;
    open();

    for (int i = 0; i < 2; ++i) {
        module->SalesTable->Append();
        module->SalesTable->Post();
    }
    const std::string log = fileBytes(company.File("log.txt"));
    EXPECT_TRUE(std::regex_match(log, std::regex("S  \\S+ \\S+ [AP]M  1  41   41\r\nS  \\S+ \\S+ [AP]M  1  42   42\r\n")))
        << log;
}

TEST_F(NumberingTest, ALogThatCannotBeWrittenIsReportedAndTheReceiptKeepsItsNumber) {
    ASSERT_TRUE(os::ForceDirectories(company.File("log.txt")));
    TDialogScript script;
    script.Answer(mrOk);
    open();
    module->SalesTable->Append();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Unable to write to " + company.File("log.txt"));
    EXPECT_EQ(module->SalesTable->State(), dsEdit);
    module->SalesTable->Post();
    EXPECT_EQ(numbersOf("Sales.dbf", "RECEIPT"), std::vector<long long>{1});
}

// ---------------------------------------------------------------------------
// Two workstations at once

namespace {

constexpr int PerWorkstation = 300;

// The name of a workstation's n-th patient: a word no other name begins with.
std::string PatientName(char Who, int N) {
    char name[16];
    std::snprintf(name, sizeof name, "W%c%03dX", Who, N);
    return name;
}

// Appends to Table; an insert refused because the other workstation kept
// the append lock past the time-out (a slow disk) is tried again, as the
// user would.
void AppendRetrying(TTable* Table) {
    for (;;) {
        try {
            Table->Append();
            return;
        } catch (const EDatabaseError& e) {
            if (e.Message() != "Record locked by another user.")
                throw;
        }
    }
}

// One workstation: its own data module on the company, adding patients and
// receipts in turn. A patient is named and stored as the patient form does,
// its full-text key replaced by record number.
void AddPatientsAndReceipts(ChildProcess& Self, const std::string& Folder, char Who) {
    TDataModule1 module(nullptr, nullptr);
    DataModule1 = &module;
    module.ChangeDataDirectory(Folder);
    Self.Send();
    Self.Receive();
    const std::string index = Folder + "/Patient.ia";
    for (int i = 0; i < PerWorkstation; ++i) {
        AppendRetrying(module.PatientTable);
        module.PatientTable->FieldByName("RECNAME")->SetAsString(PatientName(Who, i));
        module.PatientTable->Post();
        if (module.Fts1->Open(index, 20, 0) != 0 ||
            module.Fts1->Replace(patientFtsKey(module.Xbase1), module.Xbase1->RecNo()) < 0)
            throw std::runtime_error("full-text key not replaced");
        module.Fts1->Close();
        AppendRetrying(module.SalesTable);
        module.SalesTable->Post();
    }
    module.CloseFiles();
}

}  // namespace

TEST_F(NumberingTest, TwoWorkstationsAddingAtOnceNeverShareANumber) {
    RUN_OFFSCREEN_TO_FORK();
    makeFullTextIndex();
    const std::string folder = company.DataDirectory();
    // Both open the company one after the other, then add at the same time.
    // Each workstation has its data module alone, as a program has.
    module.reset();
    ChildProcess first([&](ChildProcess& self) { AddPatientsAndReceipts(self, folder, 'A'); });
    ASSERT_TRUE(first.Receive());
    ChildProcess second([&](ChildProcess& self) { AddPatientsAndReceipts(self, folder, 'B'); });
    ASSERT_TRUE(second.Receive());
    first.Send();
    second.Send();
    ASSERT_EQ(first.Wait(), 0);
    ASSERT_EQ(second.Wait(), 0);

    std::vector<long long> expected;
    for (int n = 1; n <= 2 * PerWorkstation; ++n)
        expected.push_back(n);
    EXPECT_EQ(numbersOf("Patient.dbf", "ID"), expected);  // record n holds patient n
    std::vector<long long> receipts = numbersOf("Sales.dbf", "RECEIPT");
    std::sort(receipts.begin(), receipts.end());
    EXPECT_EQ(receipts, expected);

    // One first exam per patient, beside the exam sentinel.
    std::vector<long long> accounts = numbersOf("Incident.dbf", "ACCOUNT");
    std::sort(accounts.begin(), accounts.end());
    expected.push_back(9999999999LL);
    EXPECT_EQ(accounts, expected);

    // Key n of the full-text index is patient record n.
    std::vector<std::string> names;
    withTable("Patient.dbf", [&] {
        for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
            names.push_back(xb_GetTrimString("RECNAME"));
    });
    TFts fts(nullptr);
    ASSERT_EQ(fts.Open(company.File("Patient.ia"), 20, 0), 0);
    EXPECT_EQ(fts.NumRecs(), 2 * PerWorkstation);
    for (size_t n = 1; n <= names.size(); ++n) {
        ASSERT_EQ(fts.Set(names[n - 1]), 1) << n;
        EXPECT_EQ(fts.NextRec(), static_cast<int>(n)) << names[n - 1];
    }
    fts.Close();

    std::istringstream log(fileBytes(company.File("log.txt")));
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines)
        EXPECT_TRUE(std::regex_match(line, std::regex("S  \\S+ \\S+ [AP]M  1  \\d+   \\d+\r"))) << line;
    EXPECT_EQ(lines, 2 * PerWorkstation);
}
