// Saving receipts beside SQLite: 1,000 new receipts in a row, each of 20
// lines (taxed, untaxed and controlled items, two with a lab order), saved
// by the receipt document on a company opened shared with all its tags:
// sales record, detail rows, lab orders, stock, ledger rows, account and
// patient balances. Each receipt is on disk before its save returns: ours
// through the document scope's one flush of each file it touched; SQLite
// (synchronous FULL, prepared statements, the same tables and indexes)
// through one transaction per receipt, run twice: with its write-ahead log,
// and with its rollback journal (kept between transactions, as a busy
// database keeps it), where a change reaches the database file only after
// its undo is on the disk. The balances and stock of every side are compared
// at the end. Prints
//   RATIO receipt_save <our seconds> <sqlite WAL seconds> <speedup>
//   RATIO receipt_save_rollback <our seconds> <sqlite rollback seconds> <speedup>
// and, per receipt on our side, the files flushed at the scope's end, the
// document journal's bytes and flushes, and the time spent waiting for the
// disk at the scope's end.
#include <sqlite3.h>
#include <stdlib.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/Cents.h"
#include "app/DataModule.h"
#include "app/DocumentScope.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "sales/ReceiptDocument.h"
#include "support/BooksChecker.h"
#include "support/CompanyFixture.h"
#include "ui/Application.h"
#include "xbase/Qmtable.h"
#include "xbengine/DurableScope.h"
#include "xbengine/Journal.h"
#include "xbengine/XbEngine.h"

namespace {

// Each receipt is saved once on each of the three sides, and every per-receipt figure printed at
// the end divides by this count.
constexpr int receiptCount = 1000;
constexpr int linesPerReceipt = 20;
// Receipts cycle through the patients by r % patientCount, so patients 101 to 200 each get exactly
// 10 receipts, and each patient balance collects 10 totals.
constexpr int patientCount = 100;
constexpr int firstPatient = 101;
constexpr int itemsPerKind = 5;
// Starting stock of each controlled item on both sides. At most 1,000 receipts × 20 lines ×
// quantity 3 = 60,000 units leave all controlled items together, so no count can fall below zero.
constexpr long startingStock = 100000;

void fail(const std::string& what) { throw std::runtime_error(what); }

// One catalogue entry. taxed decides whether a line adds to the taxable base, and controlled
// decides whether the line draws down stock.
struct Item {
    std::string code;
    bool taxed, controlled;
};

// BFRAMEn taxed, BSERVn untaxed, BLENSn controlled and taxed.
std::vector<Item> catalogue() {
    // Entries come out interleaved by number: index 0 is BFRAME1, 1 is BSERV1, 2 is BLENS1 and 3
    // is BFRAME2. The modulo in makeReceipts therefore mixes all three kinds within each receipt.
    std::vector<Item> items;
    for (int i = 1; i <= itemsPerKind; ++i) {
        items.push_back({"BFRAME" + std::to_string(i), true, false});
        items.push_back({"BSERV" + std::to_string(i), false, false});
        items.push_back({"BLENS" + std::to_string(i), true, true});
    }
    return items;
}

// One line as both sides save it. priceCents is the unit price, so the line's amount is qty ×
// priceCents.
struct Line {
    const Item* item;
    long qty;
    long priceCents;
    std::string labType;  // "" for a line without a lab order
};

struct Receipt {
    int patient;
    std::vector<Line> lines;
};

// The same receipts for both sides, varied in items, quantities and prices.
std::vector<Receipt> makeReceipts(const std::vector<Item>& items) {
    std::vector<Receipt> receipts;
    for (int r = 0; r < receiptCount; ++r) {
        Receipt receipt{firstPatient + r % patientCount, {}};
        for (int l = 0; l < linesPerReceipt; ++l) {
            // The item index is (r*7 + l) % 15. For r = 1 and l = 2 it is 9, which is BFRAME4.
            // Lines step through the catalogue one entry at a time, and successive receipts start
            // 7 entries apart.
            const Item& item = items[(r * 7 + l) % items.size()];
            const long qty = 1 + (r + l) % 3;
            // Unit prices run from 995 to 995 + 399*25 = 10,970 cents in steps of 25. For r = 1
            // and l = 2: (31 + 34) % 400 = 65, giving 995 + 1,625 = 2,620 cents.
            const long price = 995 + ((r * 31 + l * 17) % 400) * 25;
            // Only the first two lines carry a lab order, typed "S" and "C", so every receipt
            // writes exactly two lab rows.
            receipt.lines.push_back({&item, qty, price, l == 0 ? "S" : l == 1 ? "C" : ""});
        }
        receipts.push_back(std::move(receipt));
    }
    return receipts;
}

// Renders cents as text with two decimals. The sign is taken apart so that magnitudes below one
// unit keep their minus: -5 gives "-0.05" and 123456 gives "1234.56".
std::string cents(long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%02ld", value < 0 ? "-" : "", labs(value) / 100, labs(value) % 100);
    return text;
}

// Appends the bench's items and patients to the company's fixture tables. They get the same stock
// and zero balances the SQLite side starts from, and only controlled items start with stock.
void addBenchCatalogue(const std::string& folder, const std::vector<Item>& items) {
    std::vector<CompanyFixture::Row> rows;
    for (const Item& item : items)
        rows.push_back({{"ID", item.code},
                        {"DESC", item.code},
                        {"SELL", "10.00"},
                        {"TAXED", item.taxed ? "T" : "F"},
                        {"CTRLITEM", item.controlled ? "T" : "F"},
                        {"QTYONHAND", item.controlled ? std::to_string(startingStock) : "0"}});
    CompanyFixture::AppendRows(folder, "Item.dbf", rows);
    std::vector<CompanyFixture::Row> patients;
    for (int p = firstPatient; p < firstPatient + patientCount; ++p)
        patients.push_back({{"ID", std::to_string(p)},
                            {"RECNAME", "PATIENT " + std::to_string(p)},
                            {"NAME", "Patient " + std::to_string(p)},
                            {"BALANCE", "0"},
                            {"TERMS", "30"}});
    CompanyFixture::AppendRows(folder, "Patient.dbf", patients);
}

// Balances and stock by the books checker's names ("Acct 4", "Patient 7",
// "Item LENS1"), in cents.
using Figures = std::map<std::string, long>;

// ---- Our side -------------------------------------------------------------

struct OurResult {
    // Sums only the time inside SaveReceipt calls. The counters below are deltas taken over the
    // save loop.
    double seconds = 0;
    uint64_t flushes = 0;
    uint64_t journalBytes = 0;
    uint64_t journalFlushes = 0;
    double flushSeconds = 0;
    Figures figures;
};

// Starts a new receipt and fills the document's two scratch tables: Temp1 takes the header and
// Temp2 takes one row per line. It must run before each SaveReceipt, which saves what these tables
// hold.
void fillReceipt(TDataModule1& module, TReceiptDocument& doc, const Receipt& receipt) {
    if (!doc.CreateNewReceipt(EncodeDate(2026, 3, 2))) fail("cannot start a receipt");
    TTable* temp1 = module.Temp1Table;
    temp1->Edit();
    temp1->FieldByName("PatID")->SetAsString(std::to_string(receipt.patient));
    temp1->FieldByName("Name")->SetAsString("Patient " + std::to_string(receipt.patient));
    temp1->FieldByName("Terms")->SetAsString("30");
    temp1->Post();
    TTable* temp2 = module.Temp2Table;
    bool first = true;
    for (const Line& line : receipt.lines) {
        // The first line goes into the row already current in Temp2 after CreateNewReceipt. Each
        // later line appends a row of its own first.
        if (!first) temp2->Append();
        first = false;
        temp2->Edit();
        temp2->FieldByName("Code")->SetAsString(line.item->code);
        temp2->FieldByName("Qty")->SetAsString(std::to_string(line.qty));
        // The price is handed over as text, so 2620 becomes "26.20".
        temp2->FieldByName("Price")->SetAsString(cents(line.priceCents));
        temp2->FieldByName("Tax")->SetAsBoolean(line.item->taxed);
        temp2->FieldByName("TYPE")->SetAsString(line.labType);
        temp2->Post();
    }
}

// Converts a currency value to the cents the SQLite side stores by dividing its raw value by 100.
// Integer division drops any remainder toward zero.
long inCents(Currency value) { return static_cast<long>(value.Raw() / 100); }

OurResult runOurs(const std::vector<Receipt>& receipts) {
    TestCompany company;
    // Fixture rows are written to the company's folder before any module opens it, so the module
    // sees them on opening.
    CompanyFixture::AddMoneyFixture(company.DataDirectory());
    addBenchCatalogue(company.DataDirectory(), catalogue());
    OurResult result;
    {
        // The module and the document live in this block so they are destroyed before the session
        // and files are closed and the books are read back from disk.
        TDataModule1 module(nullptr, nullptr);
        // The global DataModule1 points at this module while it is open and is cleared before the
        // module goes away.
        DataModule1 = &module;
        module.ChangeDataDirectory(company.DataDirectory());
        // The 5 percent rate matches the SQLite side, which computes tax as (taxed*5 + 50)/100.
        TReceiptDocument doc(module, *Cents::TaxRate::fromPercentText("5"));
        // The counters are read before the loop so the printed results count only these saves, not
        // the company setup.
        const uint64_t flushesBefore = TDocumentScope::flushes();
        const uint64_t journalBytesBefore = xb::JournalBytes();
        const uint64_t journalFlushesBefore = xb::JournalFlushes();
        const double flushSecondsBefore = xb::durableScopeFlushSeconds();
        for (const Receipt& receipt : receipts) {
            fillReceipt(module, doc, receipt);
            // Only SaveReceipt is on the clock; filling the scratch tables is not. The SQLite
            // clock, by contrast, spans its whole loop.
            const auto start = std::chrono::steady_clock::now();
            if (!doc.SaveReceipt()) fail("a receipt was not saved");
            result.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        result.flushes = TDocumentScope::flushes() - flushesBefore;
        result.journalBytes = xb::JournalBytes() - journalBytesBefore;
        result.journalFlushes = xb::JournalFlushes() - journalFlushesBefore;
        result.flushSeconds = xb::durableScopeFlushSeconds() - flushSecondsBefore;
        module.CloseFiles();
        DataModule1 = nullptr;
    }
    // Pending messages are handled and every table is closed before the snapshot, so the books
    // checker reads what the saves left on disk.
    Application->ProcessMessages();
    Session()->Close();
    xb_CloseAll();
    for (const auto& [name, value] : BooksChecker::Snapshot(company.DataDirectory()).Figures)
        if (name.rfind("Sales ", 0) != 0) result.figures[name] = inCents(value);
    return result;
}

// ---- SQLite ---------------------------------------------------------------

void exec(sqlite3* db, const char* sql) {
    // Runs one or more SQL statements. On failure it copies SQLite's message before freeing it,
    // then throws.
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "sqlite error";
        sqlite3_free(message);
        fail(text);
    }
}

// The company tables a receipt writes, with the tags of each as indexes.
const char* const schema = R"(
CREATE TABLE Patient(ID INTEGER, RECNAME TEXT, NAME TEXT, BIRTHDATE TEXT, PHONE1 TEXT, PHONE2 TEXT, BALANCE INTEGER);
CREATE INDEX Patient_RecName ON Patient(upper(RECNAME));
CREATE INDEX Patient_ID ON Patient(ID);
CREATE INDEX Patient_Birthday ON Patient(substr(BIRTHDATE,5,4));
CREATE INDEX Patient_OpenBalance ON Patient(upper(RECNAME)) WHERE BALANCE <> 0;
CREATE INDEX Patient_Phone1 ON Patient(PHONE1);
CREATE INDEX Patient_Phone2 ON Patient(PHONE2);
CREATE TABLE Sales(RECEIPT INTEGER, PATID INTEGER, INCIDENT INTEGER, NAME TEXT, DATE TEXT, DUEDATE TEXT, EMPLY TEXT,
  SUBTOTAL INTEGER, SALESTAX INTEGER, TOTAL INTEGER, BALANCE INTEGER, TAXRATE TEXT, TERMS INTEGER);
CREATE INDEX Sales_Receipt ON Sales(RECEIPT);
CREATE INDEX Sales_PatID ON Sales(PATID);
CREATE INDEX Sales_Incident ON Sales(PATID, INCIDENT);
CREATE INDEX Sales_OpenBalance ON Sales(DATE) WHERE BALANCE <> 0;
CREATE INDEX Sales_DateDue ON Sales(DUEDATE DESC) WHERE BALANCE <> 0;
CREATE INDEX Sales_Date ON Sales(DATE);
CREATE INDEX Sales_Personnel ON Sales(EMPLY, DATE);
CREATE TABLE SalesDtl(RECEIPT INTEGER, ITEM INTEGER, ITEMNO TEXT, DESCR TEXT, QTY INTEGER, PRICE INTEGER, TAX INTEGER);
CREATE INDEX SalesDtl_Receipt ON SalesDtl(RECEIPT);
CREATE INDEX SalesDtl_ItemNo ON SalesDtl(ITEMNO);
CREATE TABLE Item(ID TEXT, CATEGORY TEXT, DESCR TEXT, VENDOR TEXT, MANF TEXT, CTRLITEM INTEGER, QTYONHAND INTEGER);
CREATE INDEX Item_ID ON Item(upper(ID));
CREATE INDEX Item_Category ON Item(CATEGORY, upper(ID));
CREATE INDEX Item_Desc ON Item(DESCR);
CREATE INDEX Item_UCategory ON Item(CATEGORY);
CREATE INDEX Item_Reorder ON Item(upper(VENDOR), upper(CATEGORY), upper(MANF), upper(ID));
CREATE INDEX Item_CtrlItem ON Item(upper(VENDOR), upper(CATEGORY), upper(MANF), upper(ID)) WHERE CTRLITEM;
CREATE TABLE Acct(ID INTEGER, NAME TEXT, TYPE TEXT, BALANCE INTEGER, NORMALDEBIT INTEGER);
CREATE INDEX Acct_Name ON Acct(NAME);
CREATE INDEX Acct_ID ON Acct(ID);
CREATE TABLE Ledger(ID INTEGER, ACCOUNT INTEGER, TYPE TEXT, ACCTNO TEXT, POSTREF TEXT, DESCR TEXT, DATE TEXT,
  DEBIT INTEGER, CREDIT INTEGER);
CREATE INDEX Ledger_ID ON Ledger(ID);
CREATE INDEX Ledger_Account ON Ledger(ACCOUNT);
CREATE INDEX Ledger_Date ON Ledger(DATE);
CREATE INDEX Ledger_AcctNo ON Ledger(ACCTNO, ACCOUNT, DATE);
CREATE TABLE LabRx(RECEIPT TEXT, ITEM INTEGER, TYPE TEXT, NOTE TEXT);
CREATE INDEX LabRx_ID ON LabRx(RECEIPT, ITEM);
)";

// Owns one prepared statement and finalizes it on destruction. The binders return *this so calls
// chain. Bindings persist across run(), and each call site rebinds every parameter it uses.
struct Statement {
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement& text(int i, const std::string& v) {
        // SQLITE_TRANSIENT has SQLite copy the bytes before the call returns, so v may be a
        // temporary string.
        sqlite3_bind_text(stmt, i, v.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    Statement& number(int i, long v) {
        sqlite3_bind_int64(stmt, i, v);
        return *this;
    }
    // Runs it; the first column of a row it returns, else 0.
    long run() {
        // Keeps the first column of the last row. The max()+1 queries return one row, so they
        // yield that number; a statement that returns no row yields 0.
        long value = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
        if (rc != SQLITE_DONE) fail("sqlite step failed");
        // The reset lets the same statement run again with new bindings.
        sqlite3_reset(stmt);
        return value;
    }
    sqlite3_stmt* stmt = nullptr;
};

struct PeerResult {
    double seconds = 0;
    Figures figures;
};

// JournalMode is "WAL" or "PERSIST" (the rollback journal).
PeerResult runSqlite(const std::vector<Receipt>& receipts, const std::vector<Item>& items, const char* journalMode) {
    // The database sits in a fresh scratch folder, so each run starts from an empty file.
    ScratchFolder folder;
    sqlite3* db = nullptr;
    if (sqlite3_open(folder.file("company.db").c_str(), &db) != SQLITE_OK) fail("cannot open sqlite");
    PeerResult result;
    {
        {
            // SQLite answers with the mode it took, which is not always the one asked for.
            Statement mode(db, (std::string("PRAGMA journal_mode=") + journalMode).c_str());
            // The mode statement sits in its own block and is finalized there. The reply is
            // compared without case to the request; a refused mode throws rather than timing the
            // wrong journal.
            if (sqlite3_step(mode.stmt) != SQLITE_ROW ||
                strcasecmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.stmt, 0)), journalMode) != 0)
                fail(std::string("sqlite refused journal_mode=") + journalMode);
        }
        // With FULL, each COMMIT waits for the disk, matching our side, where each receipt is on
        // disk when its save returns.
        exec(db, "PRAGMA synchronous=FULL");
        exec(db, schema);
        // Fixture rows go in as one transaction, outside the timing.
        exec(db, "BEGIN");
        {
            Statement acct(db, "INSERT INTO Acct(ID, NAME, TYPE, BALANCE, NORMALDEBIT) VALUES(?,?,?,0,?)");
            for (int id = 1; id <= 5; ++id)
                acct.number(1, id).text(2, "Account " + std::to_string(id)).text(3, "").number(4, id >= 4).run();
            Statement item(db, "INSERT INTO Item(ID, DESCR, CTRLITEM, QTYONHAND) VALUES(?,?,?,?)");
            for (const Item& i : items)
                item.text(1, i.code).text(2, i.code).number(3, i.controlled).number(4, i.controlled ? startingStock : 0).run();
            Statement patient(db, "INSERT INTO Patient(ID, RECNAME, NAME, BALANCE) VALUES(?,?,?,0)");
            for (int p = firstPatient; p < firstPatient + patientCount; ++p)
                patient.number(1, p).text(2, "PATIENT " + std::to_string(p)).text(3, "Patient " + std::to_string(p)).run();
        }
        exec(db, "COMMIT");

        // Receipt numbers are max + 1, so the first receipt on the empty table is 1. The number is
        // read inside the receipt's own transaction.
        Statement nextReceipt(db, "SELECT coalesce(max(RECEIPT), 0) + 1 FROM Sales");
        Statement sale(db,
                       "INSERT INTO Sales(RECEIPT, PATID, NAME, DATE, DUEDATE, SUBTOTAL, SALESTAX, TOTAL, BALANCE, "
                       "TAXRATE, TERMS) VALUES(?,?,?,'20260302','20260401',?,?,?,?,'5.000000',30)");
        Statement detail(db, "INSERT INTO SalesDtl(RECEIPT, ITEM, ITEMNO, DESCR, QTY, PRICE, TAX) VALUES(?,?,?,?,?,?,?)");
        // Only controlled items are touched. Codes match case-insensitively through upper(), the
        // same expression the Item_ID index is built on.
        Statement stock(db, "UPDATE Item SET QTYONHAND = QTYONHAND - ? WHERE upper(ID) = upper(?) AND CTRLITEM");
        Statement labRx(db, "INSERT INTO LabRx(RECEIPT, ITEM, TYPE) VALUES(?,?,?)");
        Statement nextLedger(db, "SELECT coalesce(max(ID), 0) + 1 FROM Ledger");
        Statement ledger(db,
                         "INSERT INTO Ledger(ID, ACCOUNT, TYPE, ACCTNO, POSTREF, DESCR, DATE, DEBIT, CREDIT) "
                         "VALUES(?,?,?,?,?,?,'20260302',?,?)");
        // Normal-debit accounts add debit − credit, and the others add credit − debit. Parameters
        // 1 to 4 are therefore bound as debit, credit, credit, debit.
        Statement account(db,
                          "UPDATE Acct SET BALANCE = BALANCE + CASE WHEN NORMALDEBIT THEN ? - ? ELSE ? - ? END "
                          "WHERE ID = ?");
        Statement patientBalance(db, "UPDATE Patient SET BALANCE = BALANCE + ? WHERE ID = ?");
        // Each receipt takes the write lock at its start rather than at its first write.
        Statement begin(db, "BEGIN IMMEDIATE");
        Statement commit(db, "COMMIT");

        // Writes one ledger row numbered max(ID) + 1 and then moves the account's balance. For
        // example, post(1, ..., 0, 5000) raises account 1, which is not normal-debit, by 5000.
        auto post = [&](int acct, const std::string& type, const std::string& acctNo, const std::string& ref,
                        long debit, long credit) {
            ledger.number(1, nextLedger.run()).number(2, acct).text(3, type).text(4, acctNo).text(5, ref);
            ledger.text(6, "Receipt").number(7, debit).number(8, credit).run();
            account.number(1, debit).number(2, credit).number(3, credit).number(4, debit).number(5, acct).run();
        };

        const auto start = std::chrono::steady_clock::now();
        for (const Receipt& receipt : receipts) {
            begin.run();
            const long number = nextReceipt.run();
            // subTotal covers every line, and taxed covers only the taxed lines.
            long subTotal = 0, taxed = 0;
            for (const Line& line : receipt.lines) {
                subTotal += line.qty * line.priceCents;
                if (line.item->taxed) taxed += line.qty * line.priceCents;
            }
            // Five percent, rounded half up: taxed 1990 gives (9950 + 50)/100 = 100, and taxed
            // 1989 gives 9995/100 = 99.
            const long tax = (taxed * 5 + 50) / 100;
            const long total = subTotal + tax;
            sale.number(1, number).number(2, receipt.patient).text(3, "Patient " + std::to_string(receipt.patient));
            // The sale's open balance starts equal to its total.
            sale.number(4, subTotal).number(5, tax).number(6, total).number(7, total).run();
            // Detail rows are numbered from 1 within each receipt. A lab row carries the same
            // number as its line.
            int item = 0;
            for (const Line& line : receipt.lines) {
                ++item;
                detail.number(1, number).number(2, item).text(3, line.item->code).text(4, line.item->code);
                detail.number(5, line.qty).number(6, line.priceCents).number(7, line.item->taxed).run();
                if (line.item->controlled) stock.number(1, line.qty).text(2, line.item->code).run();
                // Lab rows store the receipt number as text, matching the TEXT column.
                if (!line.labType.empty()) labRx.text(1, std::to_string(number)).number(2, item).text(3, line.labType).run();
            }
            const std::string ref = std::to_string(number), patient = std::to_string(receipt.patient);
            // Revenue is credited the subtotal, tax is credited to the liability, and the
            // patient's receivable is debited the total. Because total = subTotal + tax, debits
            // equal credits.
            post(1, "Revenue", "", ref, 0, subTotal);
            // A receipt with no taxed line writes no liability row.
            if (tax != 0) post(2, "Liability", "", ref, 0, tax);
            post(4, "Asset", patient, ref, total, 0);
            patientBalance.number(1, total).number(2, receipt.patient).run();
            // The commit puts the whole receipt on disk before the next receipt begins.
            commit.run();
        }
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // Names follow the books checker's form. Stock is multiplied by 100 so a count sits on the
        // same scale as the figure inCents gives for ours.
        Statement read(db,
                       "SELECT 'Acct ' || ID, BALANCE FROM Acct UNION ALL SELECT 'Patient ' || ID, BALANCE FROM "
                       "Patient UNION ALL SELECT 'Item ' || ID, QTYONHAND * 100 FROM Item WHERE CTRLITEM");
        while (sqlite3_step(read.stmt) == SQLITE_ROW)
            result.figures[reinterpret_cast<const char*>(sqlite3_column_text(read.stmt, 0))] =
                sqlite3_column_int64(read.stmt, 1);
    }
    // Every Statement was finalized when the block above closed, so the connection has no live
    // statements when it closes.
    sqlite3_close(db);
    return result;
}

// Every figure SQLite holds must match ours (ours holds the fixture's own
// patients and items besides).
void compare(const Figures& ours, const Figures& peer) {
    // Only SQLite's names are checked, so our extra fixture figures are ignored. A missing name or
    // any differing value throws, with both values shown through cents().
    for (const auto& [name, value] : peer) {
        auto found = ours.find(name);
        if (found == ours.end()) fail("our books miss " + name);
        if (found->second != value)
            fail(name + ": ours " + cents(found->second) + ", sqlite " + cents(value));
    }
}

}  // namespace

int main() {
    try {
        // The scratch root holds every scratch folder and company for the whole run.
        ScratchRoot root;
        Application->Initialize();
        xb_CloseAll();

        const std::vector<Item> items = catalogue();
        const std::vector<Receipt> receipts = makeReceipts(items);
        // Ours runs first, then SQLite with WAL, then a comparison, then the rollback journal and
        // a second comparison. Ratios print only after all three sides agree.
        const OurResult ours = runOurs(receipts);
        const PeerResult peer = runSqlite(receipts, items, "WAL");
        compare(ours.figures, peer.figures);
        const PeerResult rollback = runSqlite(receipts, items, "PERSIST");
        compare(ours.figures, rollback.figures);
        PrintRatio("receipt_save", ours.seconds, peer.seconds);
        PrintRatio("receipt_save_rollback", ours.seconds, rollback.seconds);
        std::printf("receipt_save flushes per receipt: %.2f\n", double(ours.flushes) / receiptCount);
        std::printf("receipt_save journal per receipt: %.0f bytes, %.2f flushes\n",
                    double(ours.journalBytes) / receiptCount, double(ours.journalFlushes) / receiptCount);
        // How much of ours is the wait for the disk, beside SQLite's whole save.
        std::printf("receipt_save wait for the disk per receipt: %.3f ms of %.3f ms (SQLite's whole save %.3f ms "
                    "with WAL, %.3f ms with the rollback journal)\n",
                    1000 * ours.flushSeconds / receiptCount, 1000 * ours.seconds / receiptCount,
                    1000 * peer.seconds / receiptCount, 1000 * rollback.seconds / receiptCount);
    } catch (const std::exception& e) {
        // Any failure prints its message and exits with 1, before any ratio is printed.
        std::fprintf(stderr, "receipt_save: %s\n", e.what());
        return 1;
    }
    return 0;
}
