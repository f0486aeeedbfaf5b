// The patient address export and the clear utilities, on a company opened by
// the data module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CompanyModuleFixture.h"
#include "app/ClearUtilities.h"
#include "app/DataModule.h"
#include "app/PatientExport.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/CompanyFixture.h"
#include "support/FileBytes.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DialogResponder.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace {

using CompanyFixture::Row;

// Collects the Text of every request the script recorded, in the order they were shown, so a test
// can compare the whole run of messages at once.
std::vector<std::string> Texts(const TDialogScript& Script) {
    std::vector<std::string> shown;
    for (const TDialogRequest& request : Script.Shown())
        shown.push_back(request.Text);
    return shown;
}

// Each test adds rows with append() before it calls open(), so the module finds them when it opens
// the company.
class CompanyUtilitiesTest : public CompanyModuleTest {
protected:
    // Quiet: the module's own messages at the open are not these tests' concern.
    void open() {
        // This script lives only through the open, so whatever the open shows is not recorded by
        // the script a test declares afterwards.
        TDialogScript quiet;
        module->ChangeDataDirectory(company.DataDirectory());
    }
    // Writes the rows straight to the table's file through CompanyFixture, apart from the module.
    void append(const char* Table, const std::vector<Row>& Rows) {
        CompanyFixture::AppendRows(company.DataDirectory(), Table, Rows);
    }

};

// Smith (ID 125) is appended before Adams (ID 7), yet Adams comes first in the file, because the
// export walks the patients by name.
TEST_F(CompanyUtilitiesTest, ExportWritesOneFixedLinePerPatientInNameOrder) {
    const std::string longName(34, 'W');
    append("Patient.dbf", {
                              // A tab and a line break pasted into fields are written as blanks.
                              {{"ID", "125"}, {"RECNAME", "SMITH, JOHN"}, {"NAME", "John\r\nSmith"},
                               {"ADDR", "12 Main\tSt"}, {"CITY", "Springfield"}, {"STATE", "IL"}, {"ZIP", "62701"}},
                              {{"ID", "7"}, {"RECNAME", "ADAMS, ANN"}, {"NAME", "Ann Adams"}},
                          });
    open();
    TProgressBar bar(nullptr);
    bar.Hide();

    TDialogScript script;
    script.Answer(mrOk);
    ASSERT_TRUE(PatientExport::patientAddressesSDF(*module, &bar));

    // The expected message and the file read back both use this mapped path.
    const std::string file = os::MapPath(company.File("patient.sdf"));
    // The path as it stands on disk: the file read below is the one named.
    EXPECT_EQ(Texts(script), std::vector<std::string>{"Patient addresses saved to " + file});
    // Each line is fixed width: name 30, ID 10, NAME 30, ADDR 30, CITY 20, STATE 2, ZIP 10, which
    // is 132 in all. For example, "SMITH, JOHN" is 11 characters plus 19 blanks, and
    // "John\r\nSmith" becomes "John  Smith", 11 plus 19.
    const std::string smith = std::string("SMITH, JOHN") + std::string(19, ' ') + "125       " + "John  Smith" +
                              std::string(19, ' ') + "12 Main St" + std::string(20, ' ') + "Springfield" +
                              std::string(9, ' ') + "IL" + "62701     ";
    // Adams has no address, so the ADDR, CITY, STATE and ZIP columns are 30 + 20 + 2 + 10 blanks.
    const std::string adams = std::string("ADAMS, ANN") + std::string(20, ' ') + "7         " + "Ann Adams" +
                              std::string(21, ' ') + std::string(30 + 20 + 2 + 10, ' ');
    ASSERT_EQ(smith.size(), 132u);
    // Every line, the last one included, ends in CR LF.
    EXPECT_EQ(fileBytes(file), adams + "\r\n" + smith + "\r\n");
    // The bar moves one step per patient exported and is hidden at the end. The patient table is
    // left in its RecName order.
    EXPECT_EQ(bar.Position(), 2);
    EXPECT_FALSE(bar.Visible());
    EXPECT_EQ(module->PatientTable->IndexName(), "RecName");
}

// A directory where the file should be makes the write fail. The call returns false and shows a
// single Error dialog that names the file and does not say "saved".
TEST_F(CompanyUtilitiesTest, AnExportThatCannotBeWrittenShowsTheErrorAndNeverClaimsItWasSaved) {
    open();
    // A folder where the file would go.
    std::filesystem::create_directory(company.File("patient.sdf"));
    TDialogScript script;
    script.Answer(mrOk);
    EXPECT_FALSE(PatientExport::patientAddressesSDF(*module, nullptr));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Caption, "Error");
    EXPECT_NE(script.Shown()[0].Text.find("patient.sdf"), std::string::npos);
    EXPECT_EQ(script.Shown()[0].Text.find("saved"), std::string::npos);
}

// Every table gets at least one record first, so a count of zero afterwards shows the clear did
// its work.
TEST_F(CompanyUtilitiesTest, ClearingEmptiesTheTablesAndLeavesThemOpenForSharedUse) {
    append("Sales.dbf", {{{"RECEIPT", "1"}}, {{"RECEIPT", "2"}}});
    append("SalesDtl.dbf", {{{"RECEIPT", "1"}}});
    append("Pymt.dbf", {{{"ID", "1"}}});
    append("Deposit.dbf", {{{"ID", "1"}}});
    append("DeposDtl.dbf", {{{"DEPOSITID", "1"}}});
    append("Ledger.dbf", {{{"ID", "1"}}});
    open();

    // Each case pairs a label with a clear utility and the tables it must empty.
    struct Case {
        const char* what;
        void (*clear)(TDataModule1&);
        std::vector<TTable*> cleared;
    } cases[] = {
        {"receipts", ClearUtilities::ClearReceipts, {module->SalesTable, module->SalesDetailTable}},
        {"payments", ClearUtilities::ClearPayments, {module->PaymentTable}},
        {"deposits", ClearUtilities::ClearDeposits, {module->DepositTable, module->DepositDtlTable}},
        {"ledger", ClearUtilities::ClearLedger, {module->LedgerTable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDialogScript script;  // nothing to say
        c.clear(*module);
        for (TTable* table : c.cleared) {
            EXPECT_TRUE(table->Active());
            EXPECT_FALSE(table->Exclusive());
            EXPECT_EQ(table->RecordCount(), 0);
        }
    }
    // Usable again at once.
    module->SalesTable->Append();
    module->SalesTable->FieldByName("RECEIPT")->SetAsString("9");
    module->SalesTable->Post();
    EXPECT_EQ(module->SalesTable->RecordCount(), 1);
}

// A child process holds Sales.dbf shared. ClearReceipts then cannot take it exclusively, so Sales
// keeps its record and stays open, while SalesDtl is still emptied.
TEST_F(CompanyUtilitiesTest, ATableAnotherWorkstationHoldsIsReportedAndTheNextIsStillCleared) {
    RUN_OFFSCREEN_TO_FORK();
    append("Sales.dbf", {{{"RECEIPT", "1"}}});
    append("SalesDtl.dbf", {{{"RECEIPT", "1"}}});
    const std::string sales = company.File("Sales.dbf");
    // The child signals with Send once it holds the table. It then waits on Receive, keeping its
    // hold until the test lets it go.
    ChildProcess other([&](ChildProcess& self) {
        if (xb_Use(sales.c_str(), "HOLDING", XB_SHARED, XB_DRIVER_NSX) == 0)
            throw std::runtime_error("cannot hold the table");
        self.Send();
        self.Receive();
    });
    // The test opens the company only after the child reports that it holds the table.
    ASSERT_TRUE(other.Receive());
    // Opened after the other workstation started, which must not share its files.
    open();

    TDialogScript script;
    script.Answer(mrOk);
    ClearUtilities::ClearReceipts(*module);
    EXPECT_EQ(Texts(script), std::vector<std::string>{"Could not open Table(s) exclusively!"});
    EXPECT_EQ(module->SalesTable->RecordCount(), 1);
    EXPECT_TRUE(module->SalesTable->Active());
    EXPECT_EQ(module->SalesDetailTable->RecordCount(), 0);
    // Releases the child. Its exit code of 0 shows it held the table without error throughout.
    other.Send();
    EXPECT_EQ(other.Wait(), 0);
}

// clearAll zeroes BALANCE in both the patient and account tables and empties the money tables, but
// keeps their records: 2 patients and 8 accounts.
TEST_F(CompanyUtilitiesTest, ClearAllZeroesEveryBalanceAndEmptiesTheMoneyTables) {
    append("Patient.dbf", {{{"ID", "1"}, {"RECNAME", "A"}, {"BALANCE", "12.50"}},
                           {{"ID", "2"}, {"RECNAME", "B"}, {"BALANCE", "-3"}}});
    append("Sales.dbf", {{{"RECEIPT", "1"}}});
    append("Ledger.dbf", {{{"ID", "1"}}});
    append("Pymt.dbf", {{{"ID", "1"}}});
    append("Deposit.dbf", {{{"ID", "1"}}});
    open();
    TQmTable* accounts = module->AccountTable;
    // Every account balance is set to 100 first, so a zero afterwards can only come from clearAll.
    for (accounts->First(); !accounts->Eof(); accounts->Next()) {
        accounts->Edit();
        accounts->FieldByName("BALANCE")->SetAsFloat(100);
        accounts->Post();
    }

    // A tag over the balance must not cut the walk short.
    module->PatientTable->SetIndexName("OpenBalance");

    TDialogScript script;
    ClearUtilities::clearAll(*module);
    // clearAll puts back the index that was chosen before it ran.
    EXPECT_EQ(module->PatientTable->IndexName(), "OpenBalance");
    // Record order, so every row is read.
    module->PatientTable->SetIndexName("");
    for (TQmTable* table : {module->PatientTable, module->AccountTable})
        for (table->First(); !table->Eof(); table->Next())
            EXPECT_EQ(table->FieldByName("BALANCE")->AsFloat(), 0.0) << table->Name();
    EXPECT_EQ(module->PatientTable->RecordCount(), 2);
    EXPECT_EQ(module->AccountTable->RecordCount(), 8);
    for (TTable* table : {static_cast<TTable*>(module->SalesTable), static_cast<TTable*>(module->LedgerTable),
                          static_cast<TTable*>(module->PaymentTable), static_cast<TTable*>(module->DepositTable)})
        EXPECT_EQ(table->RecordCount(), 0) << table->Name();
}

// With no company open, both utilities throw EDatabaseError before writing anything.
TEST_F(CompanyUtilitiesTest, WithNoCompanyOpenNothingIsClearedOrWritten) {
    // A file of the name in the current folder must not be touched.
    TDialogScript script;
    EXPECT_THROW(ClearUtilities::ClearReceipts(*module), EDatabaseError);
    EXPECT_THROW(PatientExport::patientAddressesSDF(*module, nullptr), EDatabaseError);
    EXPECT_FALSE(os::FileExists("patient.sdf"));
}

}  // namespace
