#pragma once
// The layouts of the six scratch tables in "C:\TEMP" that the receipt,
// payment and deposit forms edit before anything reaches the company tables,
// and the one way to make such a table: delete its old files and create it
// anew, empty. The forms recreate them every time they start a document.
#include <span>
#include <string>

#include "app/Schemas.h"

class TTable;
class TXbase;

namespace ScratchTables {

// The folder of the scratch tables, as the program names it, and as a
// message names it to the user.
inline constexpr const char* Folder = "C:\\TEMP";
inline constexpr const char* FolderInWords = "The program's temporary folder";

// temp1 and temp2: the receipt header and its lines (temp2 has a memo).
const TTableSchema& Temp1();
const TTableSchema& Temp2();
// temp3 and temp4: the payment header and its distribution over receipts.
const TTableSchema& Temp3();
const TTableSchema& Temp4();
// temp5 and temp6: the deposit header and the payments it may take.
const TTableSchema& Temp5();
const TTableSchema& Temp6();
std::span<const TTableSchema> Tables();

// The table's file in the scratch folder ("C:\TEMP\TEMP1.DBF").
std::string FileName(const TTableSchema& Layout);
// Whether Path (as the system names it) is a file in the scratch folder.
bool InFolder(const std::string& Path);
// How a table that cannot be made is said: "Create Failed" followed by why,
// or an EInOutError saying why, for a caller that says in its own words
// what did not follow.
enum class TRefused { SayCreateFailed, Raise };
// Deletes the table's .dbf, .nsx and .smt and creates it empty through
// Engine, making the scratch folder when missing. When the table cannot be
// made, why is said as Refused names and the result is false: the first
// failure's cause in words (an old file that could not be removed, not the
// create's later "File exists"), each file named as the program names it
// ("Temp3.dbf", "TEMP2.SMT") whatever the case of its name on the disk.
// REQUIRES: no dataset has the table open and no document scope is open
// (its first failure is its message's).
bool Recreate(TXbase* Engine, const TTableSchema& Layout, TRefused Refused = TRefused::SayCreateFailed);
// Closes Table, recreates its files through Engine and opens it again,
// empty and in record order. False, leaving it closed, when the engine
// refuses the table.
bool Reopen(TTable* Table, TXbase* Engine, const TTableSchema& Layout,
            TRefused Refused = TRefused::SayCreateFailed);
// Writes the rows Engine's table holds back to its file, as TXbase::Commit
// does, which does not say whether they were written. Raises EInOutError
// with the file failure in words when a write failed, so that no list is
// shown short in silence.
// REQUIRES: no document scope is open (its first failure is its message's).
void Commit(TXbase* Engine);

}  // namespace ScratchTables
