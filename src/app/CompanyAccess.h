#pragma once
// Whether a company folder can be worked in: the folder takes new files (the
// documents' journals, the company's settings) and every company table there
// can be written, its memo file beside it. Asked as a company opens, so that
// a folder no one may write in, or a table without its memo file, is said in
// words once there and never met as a save that fails. So is a table cut
// short, whose next new record would take a slot and a number a record had.
#include <string>

namespace CompanyAccess {

// What keeps the company in DataDirectory from being worked in, in words
// ("Patient.smt, the memo file of Patient.dbf, is missing from Data/Shop."),
// or "" when nothing does. A missing table is left to the open of the
// tables, which names it.
// REQUIRES: the company's tables are in the program's layout (upgraded).
std::string Problem(const std::string& DataDirectory);

// The first company table in DataDirectory whose file ends before the
// records its header counts (a copy or a restore cut short), in words
// ("Patient.dbf could not be read in Data/Shop: its last record is cut
// short."), or "" when none does. Only each header and file length is
// looked at; a table missing or unreadable is left to the open of the
// tables. Any layout, older ones too.
std::string CutShortTable(const std::string& DataDirectory);

}  // namespace CompanyAccess
