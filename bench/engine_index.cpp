// Index benchmarks beside SQLite: both sides do the same work on the same
// data in one run, and each case prints
//   RATIO <case> <our seconds> <sqlite seconds> <speedup>
// Cases: seek_char and seek_numeric (100,000 random exact seeks through
// xb_Seek on a table of 100,000 records opened shared, along a tag on a C 10
// and an N 10 field; SQLite looks up the same rows through an index on the
// column); append_indexed (100,000 patient records appended to a
// table opened exclusively with 5 tags, until the table is closed; SQLite
// inserts them in one transaction with the same 5 indexes); scan_scope (the
// records of one patient in a 1,000,000-row ledger, through a scope on the
// patient tag, for 2,000 patients); reindex (the 6 patient tags built over
// 100,000 records). Neither side forces the disk: closing hands the
// engine's writes to the system as SQLite's commit does with
// synchronous=NORMAL. With arguments, only the cases named run.
#include <sqlite3.h>

#include "BenchSupport.h"
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "xbengine/XbEngine.h"

namespace {

// Sets both the number of records in the seek table and how many distinct names and numbers
// makeSeekData draws for it.
constexpr int entryCount = 100000;
// Seeks are drawn with replacement, so the same record can be sought more than once in a run.
constexpr int seekCount = 100000;

// The best of three runs, so that a busy machine disturbs the figures less.
double secondsOf(const auto& work) {
    // Run 0 always replaces the starting zero, so the result is the least of three wall-clock
    // times; the work therefore runs three times and must give the same outcome each time.
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best) best = seconds;
    }
    return best;
}

// Step calls pass SQLITE_DONE as the expected code; anything else throws with the connection's own
// error message.
void check(int rc, sqlite3* db, int expected = SQLITE_OK) {
    if (rc != expected) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

// With WAL and synchronous=NORMAL a commit hands its writes to the system without forcing the
// disk, which matches the engine side that only closes its tables.
sqlite3* openSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open sqlite");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    return db;
}

// ---- Tables through the engine's call set -------------------------------------

void fail(const std::string& what) { throw std::runtime_error(what); }

// One field for xb_CreateField: its name, a one-letter type code, its width and its decimal
// places.
struct FieldSpec {
    const char* name;
    const char* type;
    int width;
    int decimals;
};

// Runs the engine's create sequence: xb_CreateNew is told the field count, each field is added,
// and xb_CreateExec builds the table; the table is closed afterwards, so callers must open it
// again with xb_Use.
void createTable(const std::string& path, const std::vector<FieldSpec>& fields) {
    if (!xb_CreateNew(path.c_str(), "", XB_DRIVER_NSX, int(fields.size()))) fail("cannot start " + path);
    for (const FieldSpec& f : fields) xb_CreateField(f.name, f.type, f.width, f.decimals);
    if (!xb_CreateExec()) fail("cannot create " + path);
    xb_Close();
}

// Puts text into a field of a record buffer as the table stores it.
void putField(std::vector<char>& record, const char* field, const std::string& text) {
    // Looks the field up in the selected table, so a table must be open; the offset is taken as
    // 1-based, hence the minus one.
    const int at = xb_FieldOffset(xb_FieldNum(field)) - 1;
    const int width = xb_FieldWidth(xb_FieldNum(field));
    const bool right = xb_FieldType(xb_FieldNum(field))[0] == 'N';
    // Text longer than the field is cut to its width; N fields are right-aligned, others
    // left-aligned, e.g. "123" in an N 10 field is stored as seven spaces then "123".
    std::string value = text.substr(0, size_t(width));
    std::string pad(size_t(width) - value.size(), ' ');
    std::string stored = right ? pad + value : value + pad;
    std::memcpy(record.data() + at, stored.data(), size_t(width));
}

// ---- Seeks ---------------------------------------------------------------------

// A table of names (C 10) and numbers (N 10), each unique, and the records
// the seeks look for. Most names are shorter than the field, so an exact
// seek pads them as the program's own seeks do.
struct SeekData {
    // Every name is unique, so an exact seek on one finds exactly one record.
    std::vector<std::string> names;
    // Digit strings below 1,000,000,000, so at most nine digits and they fit the N 10 field.
    std::vector<std::string> numbers;
    std::vector<int> seeks;  // record index (0-based) of each seek
};

// Fixed seeds make the data the same on every run and for both sides.
SeekData makeSeekData() {
    std::mt19937 random(12);
    SeekData data;
    std::unordered_set<std::string> names, numbers;
    while (data.names.size() < size_t(entryCount)) {
        char name[16];
        // Two capital letters and up to seven digits, at most nine characters; a name such as
        // "QX42" leaves the rest of the C 10 field to padding.
        std::snprintf(name, sizeof name, "%c%c%u", 'A' + int(random() % 26), 'A' + int(random() % 26),
                      unsigned(random() % 10000000));
        // A name already drawn is skipped, so the loop keeps drawing until it has entryCount
        // distinct ones.
        if (names.insert(name).second) data.names.push_back(name);
    }
    while (data.numbers.size() < size_t(entryCount)) {
        std::string number = std::to_string(random() % 1000000000);
        if (numbers.insert(number).second) data.numbers.push_back(number);
    }
    for (int i = 0; i < seekCount; ++i) data.seeks.push_back(int(random() % entryCount));
    return data;
}

// Both sides' tables, built once for the two seek cases.
class SeekTables {
public:
    // folder_ is declared first, so it exists before table_ takes a path in it, and it is
    // destroyed after the destructor has closed db_.
    SeekTables() : data_(makeSeekData()), table_(folder_.file("names.dbf")) {
        buildOurs();
        buildSqlite();
    }
    ~SeekTables() { sqlite3_close(db_); }

    const std::vector<std::string>& keys(bool numeric) const { return numeric ? data_.numbers : data_.names; }

    // The keys in the order they are sought, laid out before the clock
    // starts: picking each from the whole key list as the seek goes would
    // add a cache miss of the harness's own to every seek on both sides.
    std::vector<std::string> soughtKeys(bool numeric) const {
        const std::vector<std::string>& keys = this->keys(numeric);
        std::vector<std::string> sought;
        sought.reserve(data_.seeks.size());
        for (int index : data_.seeks) sought.push_back(keys[size_t(index)]);
        return sought;
    }

    // Exact seeks through the engine on the table opened shared, as the
    // program opens its tables.
    double ours(bool numeric) const {
        const std::vector<std::string> sought = soughtKeys(numeric);
        if (!xb_Use(table_.c_str(), "", XB_SHARED, XB_DRIVER_NSX)) fail("cannot open the seek table");
        // A return of 0 means no tag of that name; the names are the ones buildOurs gives the two
        // tags.
        const int tag = xb_TagArea(numeric ? "NUM" : "NAME");
        if (tag == 0) fail("the seek table has lost its tag");
        xb_SetOrder(tag);
        // xb_SetExact returns the previous setting, which is put back after the timed seeks.
        const int exact = xb_SetExact(XB_ON);
        double seconds = secondsOf([&] {
            for (size_t i = 0; i < sought.size(); ++i) {
                if (!xb_Seek(sought[i].c_str())) fail("our seek missed " + sought[i]);
                // Record numbers start at 1, so the record appended from index i is record i + 1.
                if (xb_RecNo() != data_.seeks[i] + 1) fail("our seek found another record for " + sought[i]);
            }
        });
        xb_SetExact(exact);
        // Closing here lets ours be called again for the other seek case, which opens the table
        // afresh.
        xb_CloseAll();
        return seconds;
    }

    double sqlite(bool numeric) const {
        const std::vector<std::string> sought = soughtKeys(numeric);
        sqlite3_stmt* seek = nullptr;
        // ORDER BY with LIMIT 1 takes the first match in index order, as a seek lands on the first
        // key.
        check(sqlite3_prepare_v2(db_,
                                 numeric ? "SELECT rowid FROM t WHERE num = ? ORDER BY num LIMIT 1"
                                         : "SELECT rowid FROM t WHERE name = ? ORDER BY name LIMIT 1",
                                 -1, &seek, nullptr),
              db_);
        double seconds = secondsOf([&] {
            // One transaction around all the seeks, so each step does not begin and end a read of
            // its own.
            exec(db_, "BEGIN");
            for (size_t i = 0; i < sought.size(); ++i) {
                const std::string& key = sought[i];
                if (numeric)
                    sqlite3_bind_double(seek, 1, std::stod(key));
                else
                    sqlite3_bind_text(seek, 1, key.c_str(), -1, SQLITE_STATIC);
                if (sqlite3_step(seek) != SQLITE_ROW) fail("sqlite seek missed " + key);
                if (sqlite3_column_int(seek, 0) != data_.seeks[i] + 1) fail("sqlite found another row for " + key);
                // Reset lets the statement run again; the next key is bound over the old one.
                sqlite3_reset(seek);
            }
            exec(db_, "COMMIT");
        });
        sqlite3_finalize(seek);
        return seconds;
    }

private:
    void buildOurs() {
        createTable(table_, {{"NAME", "C", 10, 0}, {"NUM", "N", 10, 0}});
        if (!xb_Use(table_.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX)) fail("cannot open the seek table");
        // The buffer is reused for every record; each append writes every field again, so nothing
        // of the previous record carries over.
        std::vector<char> record(size_t(xb_RecSize()), ' ');
        for (int i = 0; i < entryCount; ++i) {
            // xb_AppendEx adds the record and xb_PutRecord fills it from the buffer; either
            // failing stops the benchmark.
            if (xb_AppendEx() != XB_APPEND_DONE) fail("append refused");
            putField(record, "NAME", data_.names[size_t(i)]);
            putField(record, "NUM", data_.numbers[size_t(i)]);
            if (!xb_PutRecord(record.data())) fail("record not written");
        }
        // The tags are built after all records are in, and their names are the ones ours looks up.
        if (!xb_IndexTag("", "NAME", "name", XB_INDEX_PLAIN, XB_ASCENDING, "") ||
            !xb_IndexTag("", "NUM", "num", XB_INDEX_PLAIN, XB_ASCENDING, ""))
            fail("tag refused");
        xb_CloseAll();
    }

    void buildSqlite() {
        db_ = openSqlite(folder_.file("names.db"));
        exec(db_, "CREATE TABLE t(name TEXT, num REAL)");
        exec(db_, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        // The rowid is set to i + 1 so it matches the engine's record number in the check after
        // each seek.
        check(sqlite3_prepare_v2(db_, "INSERT INTO t(rowid, name, num) VALUES(?, ?, ?)", -1, &insert, nullptr), db_);
        for (int i = 0; i < entryCount; ++i) {
            sqlite3_bind_int(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, data_.names[size_t(i)].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, std::stod(data_.numbers[size_t(i)]));
            check(sqlite3_step(insert), db_, SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The indexes are created after the inserts, inside the same transaction, as the engine's
        // tags are.
        exec(db_, "CREATE INDEX t_name ON t(name)");
        exec(db_, "CREATE INDEX t_num ON t(num)");
        exec(db_, "COMMIT");
    }

    ScratchFolder folder_;
    SeekData data_;
    std::string table_;
    sqlite3* db_ = nullptr;
};

// The engine side runs first, then SQLite; PrintRatio prints nothing if either time is not
// positive.
void seekCase(const SeekTables& tables, const char* name, bool numeric) {
    PrintRatio(name, tables.ours(numeric), tables.sqlite(numeric));
}

// ---- Patients ------------------------------------------------------------------

constexpr int patientCount = 100000;

// Six fields, the last holding money with two decimals.
const std::vector<FieldSpec> patientFields = {{"ID", "N", 10, 0},       {"RECNAME", "C", 30, 0},
                                              {"PHONE1", "C", 20, 0},   {"PHONE2", "C", 20, 0},
                                              {"BIRTHDATE", "D", 8, 0}, {"BALANCE", "N", 10, 2}};

struct Patient {
    int id;
    std::string name, phone1, phone2, birthdate;
    double balance;
};

// Names look like "Patient012345, q"; about a third of patients get a nonzero balance, which is
// what the OpenBalance tag's condition keeps, and about half have no second phone.
std::vector<Patient> makePatients() {
    std::mt19937 random(5);
    std::vector<Patient> patients;
    for (int i = 1; i <= patientCount; ++i) {
        char name[40], phone[24], phone2[24], born[12];
        std::snprintf(name, sizeof name, "Patient%06u, %c", unsigned(random() % 1000000), 'a' + int(random() % 26));
        std::snprintf(phone, sizeof phone, "(%03u)%03u-%04u", unsigned(random() % 1000), unsigned(random() % 1000),
                      unsigned(random() % 10000));
        std::snprintf(phone2, sizeof phone2, "(%03u)%03u-%04u", unsigned(random() % 1000),
                      unsigned(random() % 1000), unsigned(random() % 10000));
        // Days run only to 28, so every month and year gives a real date.
        std::snprintf(born, sizeof born, "%04u%02u%02u", 1930 + unsigned(random() % 80), 1 + unsigned(random() % 12),
                      1 + unsigned(random() % 28));
        double balance = random() % 3 == 0 ? double(random() % 100000) / 100.0 : 0.0;
        patients.push_back({i, name, phone, random() % 2 ? phone2 : "", born, balance});
    }
    return patients;
}

// An empty condition means the tag holds every record.
struct TagSpec {
    const char* name;
    const char* key;
    const char* condition;
};

// The patient tags of the company's index catalogue.
const std::vector<TagSpec> patientTags = {{"RecName", "upper(RecName)", ""},
                                          {"ID", "id", ""},
                                          {"Birthday", "substr(dtoc(birthdate),1,5)", ""},
                                          {"OpenBalance", "upper(RecName)", "(Balance <> 0.0)"},
                                          {"Phone1", "phone1", ""},
                                          {"Phone2", "phone2", ""}};

const char* const sqlitePatientTable =
    "CREATE TABLE patient(id INTEGER, recname TEXT, phone1 TEXT, phone2 TEXT, birthdate TEXT, balance REAL)";
// SQLite's counterparts of the tags; birthdate is stored as "mm/dd/yy".
const char* const sqlitePatientIndexes[] = {
    "CREATE INDEX p_recname ON patient(upper(recname))",
    "CREATE INDEX p_id ON patient(id)",
    "CREATE INDEX p_birthday ON patient(substr(birthdate,1,5))",
    "CREATE INDEX p_open ON patient(upper(recname)) WHERE balance <> 0.0",
    "CREATE INDEX p_phone1 ON patient(phone1)",
    "CREATE INDEX p_phone2 ON patient(phone2)",
};

// Turns "19850314" into "03/14/85", so substr(birthdate,1,5) indexes month and day, here "03/14".
std::string americanDate(const std::string& yyyymmdd) {
    return yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(2, 2);
}

// Two decimals, matching the N 10 2 BALANCE field.
std::string moneyText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Writes into the selected open table; an empty second phone is stored as spaces only.
void appendPatients(const std::vector<Patient>& patients) {
    std::vector<char> record(size_t(xb_RecSize()), ' ');
    for (const Patient& p : patients) {
        if (xb_AppendEx() != XB_APPEND_DONE) fail("append refused");
        putField(record, "ID", std::to_string(p.id));
        putField(record, "RECNAME", p.name);
        putField(record, "PHONE1", p.phone1);
        putField(record, "PHONE2", p.phone2);
        putField(record, "BIRTHDATE", p.birthdate);
        putField(record, "BALANCE", moneyText(p.balance));
        if (!xb_PutRecord(record.data())) fail("record not written");
    }
}

void insertPatients(sqlite3* db, const std::vector<Patient>& patients) {
    sqlite3_stmt* insert = nullptr;
    // Name and phones belong to p and stay alive through the step, so SQLITE_STATIC; born is a
    // local string, so SQLite copies it.
    check(sqlite3_prepare_v2(db, "INSERT INTO patient VALUES(?,?,?,?,?,?)", -1, &insert, nullptr), db);
    for (const Patient& p : patients) {
        const std::string born = americanDate(p.birthdate);
        sqlite3_bind_int(insert, 1, p.id);
        sqlite3_bind_text(insert, 2, p.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, p.phone1.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, p.phone2.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, born.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 6, p.balance);
        check(sqlite3_step(insert), db, SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// Times `work` after `prepare`, best of three fresh runs.
double timedRuns(const std::function<void(int run)>& prepare, const std::function<void()>& work) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        prepare(run);
        auto start = std::chrono::steady_clock::now();
        work();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best) best = seconds;
    }
    return best;
}

void appendIndexedCase() {
    ScratchFolder folder;
    const std::vector<Patient> patients = makePatients();
    // Phone2 is the tag left out, so both sides maintain the same five indexes.
    const std::vector<TagSpec> five(patientTags.begin(), patientTags.begin() + 5);
    double ours = timedRuns(
        [&](int run) {
            xb_CloseAll();
            const std::string path = folder.file("patient" + std::to_string(run) + ".dbf");
            // A new table per run, with its five tags made while it is still empty, so the timed
            // appends keep all five tags up to date and the close inside the timing counts its
            // writes.
            createTable(path, patientFields);
            if (!xb_Use(path.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX)) fail("cannot open the patients");
            for (const TagSpec& t : five) xb_IndexTag("", t.name, t.key, XB_INDEX_PLAIN, XB_ASCENDING, t.condition);
        },
        [&] {
            appendPatients(patients);
            xb_CloseAll();
        });
    // Checks the last run's table: counting under order 1 must reach every appended record.
    if (!xb_Use(folder.file("patient2.dbf").c_str(), "", XB_SHARED, XB_DRIVER_NSX)) fail("cannot open the patients");
    xb_SetOrder(1);
    if (xb_Count() != patientCount) fail("our tag misses records");
    xb_CloseAll();

    sqlite3* db = nullptr;
    double peer = timedRuns(
        [&](int run) {
            // Each run gets a new database file; the previous run's connection is closed first.
            if (db) sqlite3_close(db);
            db = openSqlite(folder.file("patient" + std::to_string(run) + ".db"));
            exec(db, sqlitePatientTable);
            // The first five index statements mirror the five tags made on the engine side.
            for (int i = 0; i < 5; ++i) exec(db, sqlitePatientIndexes[i]);
        },
        [&] {
            exec(db, "BEGIN");
            insertPatients(db, patients);
            exec(db, "COMMIT");
        });
    sqlite3_close(db);
    PrintRatio("append_indexed", ours, peer);
}

void reindexCase() {
    ScratchFolder folder;
    const std::vector<Patient> patients = makePatients();
    const std::string path = folder.file("patient.dbf");
    // The table is filled once, outside the timing; each timed run builds all six tags over the
    // same records.
    createTable(path, patientFields);
    if (!xb_Use(path.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX)) fail("cannot open the patients");
    appendPatients(patients);
    double ours = timedRuns([](int) {},
                            [&] {
                                for (const TagSpec& t : patientTags)
                                    if (!xb_IndexTag("", t.name, t.key, XB_INDEX_PLAIN, XB_ASCENDING, t.condition))
                                        fail("tag refused");
                            });
    xb_CloseAll();

    sqlite3* db = openSqlite(folder.file("patient.db"));
    exec(db, sqlitePatientTable);
    exec(db, "BEGIN");
    insertPatients(db, patients);
    exec(db, "COMMIT");
    double peer = timedRuns(
        [&](int) {
            // IF EXISTS lets the first run, before any index exists, use the same drop list.
            exec(db, "BEGIN");
            for (const char* name : {"p_recname", "p_id", "p_birthday", "p_open", "p_phone1", "p_phone2"})
                exec(db, ("DROP INDEX IF EXISTS " + std::string(name)).c_str());
            exec(db, "COMMIT");
        },
        [&] {
            exec(db, "BEGIN");
            // All six indexes in one transaction, the counterpart of the six tags.
            for (const char* sql : sqlitePatientIndexes) exec(db, sql);
            exec(db, "COMMIT");
        });
    sqlite3_close(db);
    PrintRatio("reindex", ours, peer);
}

// ---- Ledger --------------------------------------------------------------------

constexpr int ledgerRows = 1000000;
// A million rows over 50,000 patients gives each patient about twenty rows, scattered through the
// file.
constexpr int ledgerPatients = 50000;
constexpr int scopedScans = 2000;

void scanScopeCase() {
    ScratchFolder folder;
    std::mt19937 random(9);
    std::vector<int> owners(ledgerRows);
    // Owners are random, so one patient's rows are spread across the whole table and only the tag
    // brings them together.
    for (int& owner : owners) owner = 1 + int(random() % ledgerPatients);
    std::vector<int> wanted(scopedScans);
    // Drawn with replacement; a wanted patient may own no rows, and its scan then finds none.
    for (int& patient : wanted) patient = 1 + int(random() % ledgerPatients);

    const std::string path = folder.file("ledger.dbf");
    createTable(path, {{"ID", "N", 10, 0},
                       {"ACCOUNT", "N", 4, 0},
                       {"ACCTNO", "C", 10, 0},
                       {"DATE", "D", 8, 0},
                       {"AMOUNT", "N", 10, 2},
                       {"DESC", "C", 20, 0}});
    if (!xb_Use(path.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX)) fail("cannot open the ledger");
    std::vector<char> record(size_t(xb_RecSize()), ' ');
    for (int i = 0; i < ledgerRows; ++i) {
        if (xb_AppendEx() != XB_APPEND_DONE) fail("append refused");
        putField(record, "ID", std::to_string(owners[i]));
        putField(record, "ACCOUNT", std::to_string(i % 40));
        putField(record, "ACCTNO", "A-" + std::to_string(i % 997));
        putField(record, "DATE", "20030704");
        putField(record, "AMOUNT", moneyText(double(i % 5000) / 10.0));
        putField(record, "DESC", "ledger line");
        if (!xb_PutRecord(record.data())) fail("record not written");
    }
    // The table stays open exclusively from the load through the timed scans.
    if (!xb_IndexTag("", "ID", "id", XB_INDEX_PLAIN, XB_ASCENDING, "")) fail("tag refused");

    long ourRows = 0;
    double ours = secondsOf([&] {
        // Reset on each of the three runs, so the total compared later is one run's count.
        ourRows = 0;
        for (int patient : wanted) {
            const std::string key = std::to_string(patient);
            // Equal low and high keys limit the tag to the records of this one patient.
            xb_SetScope(key.c_str(), key.c_str());
            // Every row was given an amount, so the test counts each row in scope, as the SQLite
            // side counts non-null amounts.
            for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) ourRows += xb_GetString("AMOUNT")[0] != 0;
        }
        // Empty bounds clear the scope after the last scan.
        xb_SetScope("", "");
    });
    xb_CloseAll();

    sqlite3* db = openSqlite(folder.file("ledger.db"));
    exec(db, "CREATE TABLE ledger(id INTEGER, account INTEGER, acctno TEXT, date TEXT, amount REAL, desc TEXT)");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    // Date and description are the same literals the engine rows were given.
    check(sqlite3_prepare_v2(db, "INSERT INTO ledger VALUES(?,?,?,'20030704',?,'ledger line')", -1, &insert, nullptr),
          db);
    for (int i = 0; i < ledgerRows; ++i) {
        const std::string acctNo = "A-" + std::to_string(i % 997);
        sqlite3_bind_int(insert, 1, owners[i]);
        sqlite3_bind_int(insert, 2, i % 40);
        // acctNo is local to the loop body, so SQLite copies it.
        sqlite3_bind_text(insert, 3, acctNo.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, double(i % 5000) / 10.0);
        check(sqlite3_step(insert), db, SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "CREATE INDEX l_id ON ledger(id)");
    exec(db, "COMMIT");
    sqlite3_stmt* scan = nullptr;
    // ORDER BY id mirrors walking the ID tag in key order.
    check(sqlite3_prepare_v2(db, "SELECT * FROM ledger WHERE id = ? ORDER BY id", -1, &scan, nullptr), db);
    long peerRows = 0;
    double peer = secondsOf([&] {
        peerRows = 0;
        exec(db, "BEGIN");
        for (int patient : wanted) {
            sqlite3_bind_int(scan, 1, patient);
            while (sqlite3_step(scan) == SQLITE_ROW) peerRows += sqlite3_column_text(scan, 4) != nullptr;
            sqlite3_reset(scan);
        }
        exec(db, "COMMIT");
    });
    sqlite3_finalize(scan);
    sqlite3_close(db);
    // Both sides must visit the same number of rows before their times are compared.
    if (ourRows != peerRows) fail("the scoped scans differ");
    PrintRatio("scan_scope", ours, peer);
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments every case runs; otherwise only cases named on the command line.
    auto wanted = [&](const char* name) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], name) == 0) return true;
        return false;
    };
    try {
        // The seek tables are built once and shared, and only if a seek case was asked for.
        if (wanted("seek_char") || wanted("seek_numeric")) {
            const SeekTables tables;
            if (wanted("seek_char")) seekCase(tables, "seek_char", false);
            if (wanted("seek_numeric")) seekCase(tables, "seek_numeric", true);
        }
        // Each remaining case makes and removes its own scratch folder.
        if (wanted("append_indexed")) appendIndexedCase();
        if (wanted("scan_scope")) scanScopeCase();
        if (wanted("reindex")) reindexCase();
    } catch (const std::exception& e) {
        // Any failure ends the program with status 1 after its message.
        std::fprintf(stderr, "engine_index: %s\n", e.what());
        return 1;
    }
    return 0;
}
