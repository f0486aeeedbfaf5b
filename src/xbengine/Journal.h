#pragma once
// The document journal: a write-ahead undo log that makes everything a
// document scope writes land whole or not at all.
//
// What is journaled. Before a scope changes a record of a table for the
// first time, the record as it stood (its before-image); before it appends a
// record, the record number and a fingerprint of the bytes appended (enough
// to tell them from another workstation's record in the slot); before it
// empties a table, the whole file, streamed in and flushed at once (and for
// that table nothing more: the copy written back undoes what followed);
// before it appends to a plain file (EBill.dat), the file's length. The
// undo of a scratch table (see SetScratchFolder) is kept in memory only.
// Index files are not journaled: they follow the table, and an index a
// writer left half changed is built again from the table by the next open
// or read of it, or by the recovery of its journal.
//
// Order of writes and flushes.
//
// The journal is a file of the company folder, one per workstation process,
// made at the scope's first change and locked by its maker while the scope
// lasts; the folder is flushed once when it is made, so its name outlasts a
// power cut as its entries do.
//
// Keeping back. No byte of a scope's change reaches a company file before
// its undo is on the disk, whoever flushes the file (another workstation's
// commit, a file server, the system's write-back): the scope's entries wait
// in memory, and so do its changes, which its tables keep back
// (DbfFile::keepBack: records overwritten and appended, with the count; the
// appends hold the slots after the file's last record, so other
// workstations' appends wait for the commit) while the index files gather
// theirs (NsxFile::beginGather). Any other write of a file through the file
// layer while entries wait (a memo block, a plain file's append, a spill)
// first brings them to the disk: the write barrier (os::ArmWriteBarrier).
// Writes in the scratch folder pass it, so the entry of a plain file there
// (the label queue) goes to the disk as it is taken. A scope that holds
// more than a few MiB spills the same way, so its memory stays bounded; an
// emptied table's copy is flushed before the table is emptied. (The index
// marks of NsxFile::beginIntent go in at once: a mark on the disk early
// only has the tags built again.) Every record the scope overwrites or
// appends stays locked by the scope until it ends, so other workstations
// see its changes when it commits and nothing of them before.
//
// Commit. At the scope's end the entries are written and flushed once, then
// the records kept back are written, then the index pages; then every file
// the scope wrote is flushed (an index built anew inside the scope too: its
// flush waits for the scope's end with the rest), then the mark at the
// journal's head is zeroed and flushed, and only then do the locks go. That
// one write is the commit. A power cut may fall at any moment, during a
// flush too, and a disk writes the pages of one flush in any order; but the
// mark lies inside the first page, which is written whole or not at all, so
// after any cut the journal reads whole, with its head, or as nothing.
// (Zeroing the whole journal instead could leave its head and lose later
// pages: a shorter journal, whose recovery would take back part of a saved
// document.)
//
// The spare. A small emptied journal is kept, still locked, and written
// again by the next scope in the folder: a file made and removed for each
// document costs more than the document's own writes. A large one is cut to
// nothing and removed. The spare is removed when the company closes or the
// program ends; one left empty by a stopped program is removed by recovery.
//
// Rollback and recovery's end. A rollback writes what was kept back first
// (its undo on the disk before it) and the gathered index pages, and
// flushes every file the scope wrote, index files included. Should the
// undo not reach the disk (the journal refusing writes), what was kept back
// is dropped unwritten, and so is what the index files gathered and did not
// write: no key of a record the tables never took reaches the disk. Such a
// file keeps its mark while the undo runs, cleared after it over its tags
// as they stood before the scope; one that holds some of the scope's keys
// already (a pause wrote them), or any the scope marked when some of its
// records had reached their tables before (a spill, a close), is left
// marked instead, for every opener to build again from its table. Then the
// entries are undone newest first (before-images written back, appended
// records marked deleted, never cut off, so their numbers are never handed
// out again, plain files cut back, emptied tables written back), each
// record through its work area so its tags follow. Every table and index
// file the undo wrote or built anew is flushed (at once, even from inside a
// scope of ours: OutsideScope), then the mark at the journal's head is
// zeroed and flushed, as at a commit, and only when that succeeded is the
// journal removed. Recovery ends a journal it took back the same way: a
// removal alone may not outlast a power cut, and an undo made again would
// undo what others wrote since. An index built anew from its table outside
// a scope (the rebuild an open makes, Rebuild Indexes) is flushed before
// the build returns, so before any old file is removed.
//
// A failed flush. Should any of these flushes fail, the journal stays,
// whole (its head's mark written back), hot once its lock goes: it is taken
// back again before anybody writes a record it names, so no later write
// can be undone by it. A rollback that leaves its journal so adds, after
// the entries in the file (never after ones still waiting: no change of
// theirs reached a file), an entry saying that its save failed, and
// flushes it: the workstation that takes the journal back says so. Torn by
// a power cut, or never written (the journal refusing it), that entry ends
// what is read; the lock tells then: the writer lets go of its journal's
// scope part but keeps the owner's part locked while it lives
// (JournalState.h), so the take-back says the save failed at a workstation
// at work, and a journal whose owner is gone reads as a stopped writer's.
//
// Format. The head is a mark and a salt of the generation's own: each
// scope that writes a journal, a spare again included, draws a new one, and
// every entry's sum starts from it. Entries are read from the head on, up
// to the first that is cut short or whose sum fails, so one torn by a power
// cut, or one a spare still holds from an earlier document, ends what is
// read: both lie past what the scope flushed before its first change.
//
// Recovery. A journal whose lock (its scope part) is free while the file is
// still there belongs to a writer that stopped in the middle, or whose
// rollback failed and left it (a hot journal). The next
// workstation that opens the company, begins a scope or locks a record takes
// it back first, under the company-wide recovery lock, and says which
// document it removed; a record lock is not had while a hot journal is
// there or another workstation is taking one back, so nobody reads a change
// that is still to be undone (the lock is let go meanwhile: the recovery
// needs it).
// An entry cut short by the stop is ignored: its change was never made.
// An appended slot whose bytes are not the ones appended is taken back
// only when it holds no whole record (DbfFile::holdsWholeRecord): the
// header's count may reach the disk before the record's pages, and such a
// slot is nobody's; a whole record there is another workstation's, which
// appended after the writer stopped.
//
// Why it is safe beside other workstations. The records a rollback writes
// back were held locked by the scope, so no other workstation wrote them in
// between, nor read them before a recovery had written them back; appended records are only marked deleted, so records other
// workstations appended after them stay, and their numbers are never handed
// out again. A new journal is made, and hot journals are looked for, under
// the recovery lock (shared to make, exclusive to recover), so recovery never
// takes a journal that is being made; a journal is removed before its lock
// goes, so a free lock on a journal still present always means its writer
// is gone. An appended record is taken back only when it still holds the
// bytes the scope appended (by their fingerprint) and nobody holds its lock:
// a slot the writer reserved but never filled may since hold another
// workstation's record.
//
// Where it is carried out. A journal's bytes: JournalFormat.h. The
// process's journal, the entries taken into it and their write-out, the
// write barrier: JournalState.h. Rollback's undo, recovery and the recovery
// lock: JournalRecovery.h. The look at other workstations' journals behind
// a record lock: JournalWatch.h. The readers that must see or wait for what
// a scope keeps back, and what each calls: KeptBack.h.
#include <cstdint>
#include <string>
#include <vector>

namespace xb {

class DbfFile;

// The folder journals are kept in (the open company's); empty: scopes are
// not journaled.
void SetJournalFolder(const std::string& folder);
std::string JournalFolder();

// The workstation's scratch folder ("C:\TEMP"; empty: none). The tables
// there are this workstation's own, and every document that uses one makes
// it anew, empty, before it reads it: a copy left by a stopped program is
// never read, and another workstation has no business with it. So what a
// scope writes to them is undone in this process only: their undo entries
// stay in memory, never in the journal file, and the scope's end does not
// flush them. A file of the journal folder is never taken for one, nor is
// a plain file there (the label queue outlives documents).
void SetScratchFolder(const std::string& folder);
// Whether the open file fd lies in the scratch folder and not in the
// journal folder (by the name the system gives it). REQUIRES: fd is a
// table's, its memo's or its index's.
bool ScratchFile(int fd);

// Whether the file named (a bare name or a path) is a journal: a file of
// the program's own, which a message names by the document it serves.
bool IsJournalFile(const std::string& name);

// What the recovery of this scope's journal should say, should the process
// stop before the scope ends ("Receipt 53 was not saved completely...");
// and failed, should its rollback fail and leave the journal for a later
// take-back here, where the user was told the document was not saved
// ("Receipt 53 was not saved; what it had written has now been taken
// back."); and elsewhere, what another workstation says on taking such a
// journal back ("Receipt 53 could not be saved at another workstation; what
// it had written has now been taken back."). A journal a failed save left
// is said to be a stopped one's only when the workstation that left it is
// gone, as its lock tells.
void SetJournalMessage(const std::string& message, const std::string& failed = "",
                       const std::string& elsewhere = "");

// Hooks of the file layer. Each writes the undo of the change that follows;
// false when it could not be written, and then the change must not be made.
// inFile: the record's bytes are in the file, not held back as appended;
// one the scope appended is then known to be its own, and recovery takes it
// back whatever it holds once it is changed.
bool JournalBeforeOverwrite(DbfFile& file, uint32_t recNo, bool inFile);
bool JournalBeforeAppend(DbfFile& file, uint32_t recNo, const char* image);
bool JournalBeforeZap(DbfFile& file);
// The record of the append before is in the file.
void JournalAfterAppend(DbfFile& file, uint32_t recNo);
// Before appending to a plain file now length bytes long.
bool JournalBeforePlainAppend(const std::string& path, uint64_t length);
// Keeps a record this open has locked locked until the scope ends.
void JournalHold(DbfFile& file, uint32_t recNo);
// Whether the file's writes are kept back until the scope's journal is on
// the disk: inside a journaled scope, for a company table.
bool JournalKeepsBack(const DbfFile& file);
// A record appended and kept back was changed before it reached the file:
// the fingerprint recovery knows it by follows it.
bool JournalAppendChanged(DbfFile& file, uint32_t recNo, const char* image);
// The file now keeps bytes more back for the scope.
void JournalKeptBack(size_t bytes);
// Before a table keeps more back: past a bound, the journal goes to the
// disk and everything kept back to its files, so a long scope's memory
// stays bounded. False when that could not be written.
bool JournalMakeRoom();
// At the scope's end, commit or rollback, and before a table's whole file
// is read (KeptBack.h): the journal to the disk, then what the tables keep
// back to their files. False when some could not be written (the journal's
// failure: nothing was).
bool JournalWriteKeptBack();
// What the tables keep back is forgotten, unwritten: at a rollback whose
// journal could not be written, so that no open reads the scope's changes
// from memory while the undo puts the files back as they were. Whether some
// of what the scope kept back had gone to its tables before (a spill, a
// close, a whole table read): false, the tables hold none of its records.
bool JournalDropKeptBack();
// The file is being closed (KeptBack.h): the locks it keeps for the scope
// stay (its descriptor closes with the scope), and other opens of the table
// in this process may use those records (JournalHeldByScope).
void JournalForget(DbfFile& file);
// Whether an open of the file's table closed inside the scope keeps the
// record's lock for it.
bool JournalHeldByScope(const DbfFile& file, uint32_t recNo);

// Before a scope's first change of a company table: the journal is made
// now, when it is not yet (this may wait for a recovery under way at another
// workstation). False when it could not be made.
bool JournalPrepare(const std::string& path);

// Scope ends, called by the durable scope. REQUIRES: the outermost scope.
void JournalBegin();
// The data files are on disk: the journal is emptied on the disk, then the
// scope's locks go.
bool JournalCommit();
// Undoes the scope's changes; false when some could not be undone (the
// journal then stays, for recovery to try again). written: every file the
// scope wrote before is on the disk; when not, the journal stays too.
bool JournalRollback(bool written);
// Journal bytes written and journal flushes since the process started.
uint64_t JournalBytes();
uint64_t JournalFlushes();

// Takes back every hot journal in folder; the message of each document taken
// back. Why some could not be taken back yet: JournalNotTakenBack.
std::vector<std::string> RecoverJournals(const std::string& folder);
// Record recNo of file was just locked, inside a scope or before one. False
// while a writer that stopped in the middle of a document has left changes
// not yet taken back (a journal hot, or one naming the record still held by
// the dying writer or by a recovery at another workstation): the record may
// hold one of them, so it must not be read yet. Costs a look at the folder's
// change notices (elsewhere its time), and a lock test and a read per other
// workstation's journal.
bool JournalSettled(const DbfFile& file, uint32_t recNo);
// Takes back what stopped writers left, once a recovery under way at another
// workstation has ended; false when some of it could not be taken back yet
// (JournalNotTakenBack says why: the words of the lock it refuses).
// Called holding no lock taken since JournalSettled said false: the
// recovery must be able to lock every record it writes back.
bool JournalTakeBack();
// The messages of documents taken back that way, once.
std::vector<std::string> TakeRecoveryMessages();
// Why the last take-back of this process (RecoverJournals, JournalTakeBack)
// left journals, in the user's words: "A document left unfinished when the
// program stopped could not be taken back yet: Sales.dbf could not be
// written. It will be tried again before anything else is saved."; empty
// when it left none.
std::string JournalNotTakenBack();

}  // namespace xb
