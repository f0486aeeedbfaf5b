#pragma once
// Taking a document back (Journal.h): a rollback in the process that wrote
// it, and the recovery of a hot journal, whose writer stopped in the middle.
//
// Both undo the entries newest first, each record through a work area of its
// table, so the table's tags follow, and flush what they wrote. A recovery
// holds the company-wide recovery lock exclusively, first locks every record
// the journal names (all of them or it writes nothing and leaves the journal
// for a later try), and builds anew the tags of every table it names that
// nobody has open. A journal taken back whole loses its head on the disk
// before it is removed, so a name brought back by a power cut undoes
// nothing again.
#include <set>
#include <string>
#include <vector>

#include "xbengine/JournalFormat.h"

namespace xb::journal {

// The company-wide recovery lock: a lock on the folder itself, shared while a
// journal is made, exclusive while hot journals are taken back.
class RecoveryLock {
public:
    // operation: LOCK_SH or LOCK_EX; waits for it.
    RecoveryLock(const std::string& folder, int operation);
    ~RecoveryLock();  // lets the lock go
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;

private:
    int fd_ = -1;
};

// Undoes entries newest first; false (with the file) when one could not be
// undone. checkLocks: a stopped writer's journal, whose records are locked
// first. journalFd: the journal the entries come from, for a copy kept
// there. rebuild: tables whose tags may not follow them (their changes could
// not all be written), built anew after the undo.
bool undoEntries(const std::vector<Entry>& entries, bool checkLocks, std::string* failedFile, int journalFd = -1,
                 const std::set<std::string>& rebuild = {});

}  // namespace xb::journal
