#pragma once
// Every kind of reader of a table's bytes, and what each does to see, or
// wait for, the records a document keeps back.
//
// Inside a journaled document scope an open of a company table keeps the
// records it overwrites or appends in memory until the scope's journal is
// on the disk (DbfFile::keepBack, Journal.h): the file holds them as they
// were, its count leaves the appends out, and the records stay locked for
// the scope. A reader that is none of the kinds below reads the table as it
// stood before the document, and what it makes of that (a tag built, an
// export) loses the document's changes. A new reader takes its kind's line.
//
// - The open that keeps them reads them from memory (DbfFile::readRecord,
//   readRecords). Nothing to call.
// - Another workstation: nothing to call either. A record the scope changed
//   stays locked until the scope ends, so its lock waits for the commit
//   (DbfFile::lockRecord); the appends hold the slot after the file's last
//   record, so another append waits (DbfFile::reserveSlot), and so does
//   the reading of the last number under the append lock (holdAppendLock).
//   The commit writes every record before the locks go.
// - Another open of the table in this process: locks are an open's own
//   (os::FileLock), so while the keeping open is open, a lock of a record it
//   changed waits for the scope's end as another workstation's does. Once
//   it has closed (atClose), the record is in the file and its lock is the
//   scope's, which every open here may take: lockHeldForScope, asked by
//   DbfFile::lockRecord.
// - The close of the keeping open: atClose.
// - A read of the whole table from its file, past the record locks:
//   beforeWholeFileRead. Every build of tags calls it (AreaIndexes::buildTags,
//   for an index file built again and for a new tag alike); any other such
//   read (an export) must too.
// The scope's end writes everything out (endDurableScope), and so does a
// rollback first, so its undo finds the records in the files.
#include <cstdint>

namespace xb {

class DbfFile;

namespace keptback {

// Before table's whole file is read through this open: what this process
// keeps back, in any open, is written out, its undo on the disk first; then
// another workstation's document that keeps appended records back is
// waited for up to timeoutMs (it holds the slot after the file's last
// record until it commits; one that waits for this process gives up after
// its own lock time-out first). In that order, this process's own appends
// no longer hold the slot the wait looks at.
void beforeWholeFileRead(DbfFile& table, int timeoutMs);

// The open is closing: the records it keeps locked for the scope stay
// locked for it (its descriptor closes with the scope), then what it keeps
// back is written, its undo on the disk first.
void atClose(DbfFile& file);

// Whether an open of the file's table closed inside the scope keeps record
// recNo locked for it: another open here then holds the lock already, and
// reads the record from the file.
bool lockHeldForScope(const DbfFile& file, uint32_t recNo);

}  // namespace keptback

}  // namespace xb
