#pragma once
// Whether a company folder can be worked in: the folder takes new files (the
// documents' journals, the company's settings) and every company table there
// can be written, its memo file beside it. Asked as a company opens, so that
// a folder no one may write in, or a table without its memo file, is said in
// words once there and never met as a save that fails. So is a table whose
// header and file disagree, whose next new record would take a slot and a
// number a record had; what an ordinary stop leaves is put right instead.
#include <string>
#include <vector>

namespace CompanyAccess {

// What keeps the company in DataDirectory from being worked in, in words
// ("Patient.smt, the memo file of Patient.dbf, is missing from Data/Shop."),
// or "" when nothing does. A missing table is left to the open of the
// tables, which names it.
// REQUIRES: the company's tables are in the program's layout (upgraded).
std::string Problem(const std::string& DataDirectory);

// What the open does to tables left in a state an ordinary stop leaves,
// once no table is named as damaged: the paths of each kind.
struct TTableMends {
    // A count on the disk before its record (a power cut while a record was
    // added): the slot is filled as a deleted blank record, and the table's
    // index files built again.
    std::vector<std::string> CountedSlots;
    // Whole records past the header's count (a record on the disk before
    // its count, a copy taken while records were added): they are counted,
    // and the table's index files built again.
    std::vector<std::string> RecordsPastCount;
    // An index whose tags begin or end at a record past the count (a copy
    // of the table taken before records were added, of its index after):
    // the index files are built again from the table.
    std::vector<std::string> IndexesPastCount;
};

// The first company table in DataDirectory that its header, its file and
// its index show damaged, in words ("Patient.dbf could not be read in
// Data/Shop: its header does not match its fields."), or "" when none is:
// a header that does not match its fields or record, a file that ends inside
// its header or before the records its header counts (but for the one slot a
// power cut leaves, which no index names). Mends hears what MendTables is to
// put right. Only headers, lengths and the last record are read, and each
// index's tags at their two ends (the whole index only for a table counting a
// record its file lacks); nothing is written. A
// table missing or held by another workstation is left to the open of the
// tables, one whose carry-over is recorded as under way to the upgrade. Any
// layout, older ones too.
std::string DamagedTable(const std::string& DataDirectory, TTableMends* Mends);

// Puts right what DamagedTable found to mend; what it did, in words, one
// sentence a table.
std::vector<std::string> MendTables(const TTableMends& Mends);

}  // namespace CompanyAccess
