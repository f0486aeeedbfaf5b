#pragma once
// The process's journal: one state under one lock, the scope's entries
// taken into it, and their write-out, in the order Journal.h states.
//
// An entry waits in memory (pending) with the change it undoes, which its
// table keeps back; flushJournal writes what waits and brings the journal to
// the disk, and only then does writeKeptBack let the tables write what they
// keep back. Meanwhile every other write of a file through the file layer
// meets the write barrier (orderBeforeWrite), which flushes the journal
// first. A journal is made at the scope's first change, or a spare left by
// the last scope in the folder is taken again; at the commit emptyOnDisk
// zeroes its head on the disk (forgetHead), the one write that commits, and
// keeps a small one as the spare.
//
// writeKeptBack and the rollback let the state's lock go while the tables
// write: those writes meet the barrier, which takes it.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xbengine/JournalFormat.h"
#include "xbengine/JournalWatch.h"

namespace xb {

class DbfFile;

namespace journal {

// A journal's locks. Its writer holds the whole file locked while the scope
// lasts; recovery and the watch look at the scope's part, below this
// offset. A writer whose rollback left its journal lets that part go and
// keeps the rest, the owner's part, for as long as it lives: the take-back
// elsewhere then knows the save failed at a workstation still at work, not
// with a program that stopped, whether or not the journal took the entry
// saying so.
constexpr uint64_t OwnerLockOffset = uint64_t(1) << 62;

// Past this many bytes of entries waiting, or of records kept back, a scope
// spills: its journal goes to the disk, then what it kept back to its files.
// So a long scope (the balance rebuild) holds no more than this in memory.
constexpr size_t SpillBytes = 4 * 1024 * 1024;

struct JournalState {
    // Recursive: a write made while an entry is being taken (a read that
    // writes a table's held-back appends first) meets the write barrier.
    std::recursive_mutex mutex;
    std::string folder;
    std::string folderReal;   // as the system names it, symbolic links followed
    std::string scratch;      // the scratch folder, as given and as the system names it
    std::string scratchReal;
    std::string scopeFolder;  // the folder as the scope began
    bool active = false;   // inside an outermost scope, with a folder
    pid_t scopeOwner = 0;  // the process that began it (a forked child is in none)
    bool undoing = false;  // a rollback is writing: nothing is journaled
    int fd = -1;
    std::string path;
    uint64_t size = 0;
    // The generation now written: every journal this process begins, or
    // begins again from a spare, has a salt of its own.
    uint64_t salt = 0;
    uint32_t seed = UnsaltedSeed;
    // Entries not yet in the journal file. Nothing a scope changes reaches a
    // company file before them: its tables keep their changes back until the
    // scope's end (DbfFile::keepBack), and every other write of a file waits
    // at the write barrier (os::ArmWriteBarrier) until they are on the disk.
    std::string pending;
    size_t keptBack = 0;  // bytes of records the scope's tables keep back
    // Some of what the scope kept back went to its tables before its end
    // (a spill, a close, a whole table read).
    bool keptBackWritten = false;
    // Tables some of whose kept-back records could not be written: their
    // tags hold changes the table lost, and are built anew by the rollback.
    std::set<std::string> unwritten;
    // Tables the scope emptied, their whole copy in the journal: what is
    // appended to them needs no entry of its own.
    std::unordered_set<std::string> emptied;
    // Records kept locked for the scope by opens closed inside it, by path.
    std::unordered_map<std::string, std::unordered_set<uint32_t>> closedHolds;
    std::string message;
    std::string failedMessage;  // what this process says should it leave the journal
    std::string elsewhereMessage;  // what another workstation says should this one leave it
    std::vector<Entry> entries;
    // The records whose undo is written, by their file's path.
    std::unordered_map<std::string, std::unordered_set<uint32_t>> touched;
    // The records the scope appended that recovery still tells by their
    // bytes (not yet known to be in the file), by their file's path.
    std::unordered_map<std::string, std::unordered_set<uint32_t>> appendsByBytes;
    // Entries are in the journal file but not yet on the disk.
    bool unflushed = false;
    std::set<DbfFile*> holders;    // files holding records locked for the scope
    uint64_t bytes = 0;
    uint64_t flushes = 0;
    std::string token;             // makes this process's journal name its own
    // The journal of the last committed scope, emptied, still open and locked:
    // the next scope in its folder writes it again instead of making a file
    // (making one and removing it cost more than a document's own writes).
    int spare = -1;
    std::string sparePath, spareFolder;
    pid_t spareOwner = 0;  // a forked child leaves its parent's alone
    std::vector<std::string> recovered;  // messages of journals taken back inside a scope
    // Journals this process's rollbacks left, by path, with what their
    // take-back says: their documents were reported not saved.
    std::map<std::string, std::string> left;
    // The journals this process's rollbacks left, by path, open with their
    // owner's part locked while this process lives or until taken back.
    std::map<std::string, int> ownerLocks;
    std::string notTakenBack;  // JournalNotTakenBack
    PeerWatch peers;  // the other workstations' journals (JournalWatch.h)
    // What each path's entries need, worked out once for the folders as
    // set: whether it is a scratch table's, and its name in the scope's
    // folder (see factsOf).
    struct PathFacts {
        bool scratch;
        std::string name;
    };
    std::unordered_map<std::string, PathFacts> facts;
    PathFacts relativeFacts;  // those of the relative path asked last
    ~JournalState();  // the spare journal goes with the process
};

// The process's one state. The functions below that are handed it REQUIRE
// its lock.
JournalState& state();

// Whether some closed open keeps records locked for the scope: a record
// lock looks no further while none does. Read without the state's lock.
extern std::atomic<bool> anyClosedHolds;

// folder as a whole path without a trailing '/'.
std::string wholeFolderPath(std::string folder);
// folder as the system names it, symbolic links followed.
std::string realFolder(const std::string& folder);
// A company table is never taken for a scratch one, wherever the folders lie.
bool isScratch(const JournalState& s, const std::string& path);
// Every undo entry and record lock asks both of its file's path: asked of
// the folders' strings each time, that cost more than the entry's own write.
// A relative path follows the working folder, so only a whole one is kept.
// REQUIRES: the answer is used before the next call (it may be the one
// kept for a relative path).
const JournalState::PathFacts& factsOf(JournalState& s, const std::string& path);

// This process's journal, in use or spare; empty when there is none.
std::string ownJournal(const JournalState& s);
// Lets go of the spare journal; removed when this process made it.
void dropSpare(JournalState& s);
// Makes the scope's journal, or takes the spare, and writes its head.
// REQUIRES: s.active.
bool ensureOpen(JournalState& s);
// Zeroes the journal's head on the disk: recovery reads nothing from a
// journal without one. The head lies inside the first page, which a disk
// writes whole or not at all, so no power cut during the flush can leave a
// shorter journal: the whole of it stays readable, or none. Not the counted
// write of the file layer: it changes no data. False when it could not be
// flushed: the head is then written back, and the journal reads whole.
bool forgetHead(int fd);
// Empties the committed scope's journal on the disk, so that no power cut
// can bring its entries back to undo the document. A small one is kept as
// the spare; a larger one is cut to nothing, then removed (its head gone,
// what becomes of the rest does not matter). False when it could not be
// emptied: the scope is then not committed.
bool emptyOnDisk(JournalState& s);
// The scope's rollback could not finish and leaves its journal: the entry
// saying so, with elsewhereMessage, goes after the entries in the file
// (none still waiting: their changes are in no file) and is flushed.
// REQUIRES: s.fd >= 0.
void recordFailedSave(JournalState& s);
// The messages of the scope's take-back as entries, appended to out (a
// journal's head, or what waits to be written).
void encodeMessages(JournalState& s, std::string& out);
// The scope's journal is left for a take-back: its scope's part is let go,
// its owner's part kept (ownerLocks). REQUIRES: s.fd >= 0.
void keepOwnerLock(JournalState& s);
// Lets go of the owner's part of a journal this process left, once it is
// taken back (here, or elsewhere: its file gone).
void releaseOwnerLock(JournalState& s, const std::string& path);
void releaseOwnerLocksTakenBack(JournalState& s);
// Ends the scope's journal: closed (and removed with remove), the locks
// held for the scope let go, everything it kept forgotten.
void discard(JournalState& s, bool remove);

// Writes the entries waiting and brings the journal to the disk; the write
// barrier is then lifted until the next entry.
bool flushJournal(JournalState& s);
// Takes an undo entry, before the change it undoes. It waits in memory with
// the change (kept back in its table), and both go out at the scope's end,
// the entry first and on the disk before the change is written; any other
// write of a file meanwhile brings the entries to the disk first (the write
// barrier). An emptied table's copy goes to the disk at once.
bool record(JournalState& s, Entry e, bool flushNow = false);
// The write barrier: a write of a company file waits for the journal's
// entries to reach the disk. The journal itself and scratch tables pass.
// Takes the state's lock itself.
bool orderBeforeWrite(int fd, const std::string& path);
// Keeps the record file's open has locked locked until the scope ends.
void hold(JournalState& s, DbfFile& file, uint32_t recNo);
// Writes what the scope's tables keep back, its undo on the disk first;
// false when some of it could not be written. lock, on s.mutex, is let go
// while the tables write.
bool writeKeptBack(JournalState& s, std::unique_lock<std::recursive_mutex>& lock);

}  // namespace journal

}  // namespace xb
