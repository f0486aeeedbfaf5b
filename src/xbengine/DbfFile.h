#pragma once
// One open .DBF file: its header and field layout, record reads and writes,
// appends, and the locks that let several processes share it.
//
// Layout (dBASE III): a 32-byte header (version byte, date of last update,
// record count, header size, record size), one 32-byte descriptor per field,
// a 0x0D terminator, then the records (deletion flag and the fields as text)
// and a closing 0x1A.
//
// Bytes 16-23 of the header, reserved in dBASE III for multi-user use, hold
// a change stamp. Its top 16 bits count the shared writers at work on a
// record: each adds one before its bytes go in and takes it off after,
// changing the low bits, with one atomic addition through a mapping of the
// header's page. A reader takes a copy of a record, or holds records read
// ahead, only while no writer is counted and the stamp stays as it was, so
// it never serves a record half written or one written since, without a
// system call. (On a network share, without the mapping, the stamp is a
// value of the writer's own, and reads go to the file every time.)
//
// The stamp is the only store through a mapping. The header's count and
// every record are written to the file, so that the order of writes a
// document scope keeps (its undo on the disk before any of its changes, see
// Journal.h) sees every change; a reader that sees part of the count's
// write is settled by recordCount. Inside a journaled scope a shared open
// keeps its writes back to the scope's end (writeKeptBack); what every other
// reader of the table's bytes does meanwhile is in KeptBack.h.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/FileIo.h"
#include "xbengine/Types.h"
#include "xbengine/XbCodes.h"

namespace xb {

enum class OpenMode { Shared = XB_SHARED, ReadOnly = XB_READONLY, Exclusive = XB_EXCLUSIVE };

enum class DbfStatus {
    Ok,
    NotFound,    // the file does not exist or cannot be opened
    InUse,       // another open excludes this one (exclusive against shared)
    Damaged,     // not a table this engine can read
};

// What is wrong with a table file that does not open as Damaged.
enum class DbfFault {
    None,
    EndsInHeader,     // the file ends before its header does
    NotATable,        // its first byte is no table's
    HeaderNotFields,  // the header's length does not match its list of fields
    FieldPastRecord,  // a field reaches past the record's length
    RecordNotFields,  // the record's length is more than its fields take
};

// What a table's header and its file's length say together about its
// records.
struct DbfExtent {
    uint32_t counted = 0;  // the records the header counts
    uint32_t held = 0;     // the records the file's length holds whole
    // A whole record lies past the count: a copy taken while a record was
    // added, a header lowered, or a power cut that kept several records'
    // pages and not their count's. Not the one record an append stopped
    // before its count leaves: its slot is the next append's, as it was
    // before it (counted, it would hold a number the index does not know
    // at every workstation already open).
    bool recordsPastCount = false;
};

// Why an append did not happen; the values are the refusal codes of xb_AppendEx.
enum AppendRefusal {
    AppendDone = XB_APPEND_DONE,
    AppendLockTimeout = XB_APPEND_LOCK_TIMEOUT,  // another user held the append lock past the time-out
    AppendRecordLock = XB_APPEND_RECORD_LOCK,    // the new record could not be locked (the system refused)
    AppendWriteFailed = XB_APPEND_WRITE_FAILED,  // the file could not be written (disk full, I/O error)
    AppendTableFull = XB_APPEND_TABLE_FULL,      // the table has reached its largest record count
    AppendReadOnly = XB_APPEND_READ_ONLY,        // the table is open read-only
    AppendNoTable = XB_APPEND_NO_TABLE,          // no table is open in the work area
    AppendIndexLocked = XB_APPEND_INDEX_LOCKED,  // the indexes refused the change (see XbCodes.h)
    AppendJournalLeft = XB_APPEND_JOURNAL_LEFT,  // a journal left could not be taken back yet
    AppendTableCut = XB_APPEND_TABLE_CUT,        // the header and the file disagree about the records
};

class DbfFile {
public:
    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    static std::unique_ptr<DbfFile> Open(const std::string& path, OpenMode mode, DbfStatus* status);
    // Why the table at path does not open as Damaged (None when it opens,
    // or is missing); field, when given, hears the field a FieldPastRecord
    // names. Reads the header only, takes no lock.
    static DbfFault HeaderFault(const std::string& path, std::string* field = nullptr);
    // Writes a new empty table; false when the file exists or cannot be written.
    static bool Create(const std::string& path, const std::vector<FieldInfo>& fields, int driver);
    // Checks names, types, widths and sizes of a new table's fields and fills
    // in their offsets; false when the layout cannot be written.
    static bool PrepareLayout(std::vector<FieldInfo>& fields);

    const std::string& path() const { return path_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    int recordSize() const { return recordSize_; }
    uint8_t version() const { return version_; }
    bool hasMemoFields() const;
    OpenMode mode() const { return mode_; }
    bool readOnly() const { return mode_ == OpenMode::ReadOnly; }
    bool shared() const { return mode_ != OpenMode::Exclusive; }

    // The record count. In shared use it is read from the header every time,
    // so appends of other users show at once.
    uint32_t recordCount();
    // The count last read; records up to it always exist (a shared table only grows).
    uint32_t knownCount() const { return count_; }
    // Whether the file ends before the records its header counts: its last
    // record half there or gone (a copy or a restore cut short). Such a
    // table takes no new record, whose slot and number a record had. A count
    // another open's append is writing at that moment, read in part, is not
    // taken for that: it is looked at again for a moment first.
    bool cutShort();
    // A slot the header counts past the file's end, or in it holding no
    // whole record, where a power cut kept the page of the count and not the
    // record's: written as a deleted blank record, so that the table is
    // whole again and the slot is never handed out again. False when it
    // could not be written (true when the header does not count it, or the
    // file holds a whole record there).
    // Slots between the file's end and recNo are filled so too, so no hole
    // of zeros is ever left past the file's end.
    bool fillCountedSlot(uint32_t recNo);
    // Slots past the header's count up to recNo that the file holds (an
    // append's records on the disk before their count) are spoilt where
    // they begin, with the end-of-file byte: never counted, they hold no
    // whole record for a later append to be refused over, and the next
    // append takes their place. False when one could not be written.
    bool spoilPastCount(uint32_t recNo);

    // The header's count beside the records the file holds, looked at while
    // no append can be under way: in shared use the slot after the count is
    // held for the look (waited for up to lockTimeoutMs). False when it
    // could not be had. alsoLook, when given, runs with the slot still held
    // and the extent read: what else must agree with the count (the table's
    // index) is looked at with no append under way too.
    bool judgeExtent(DbfExtent* extent, int lockTimeoutMs,
                     const std::function<void(const DbfExtent&)>& alsoLook = nullptr);
    // Raises the header's count over the whole records the file holds past
    // it, under the slot after the count: what the file holds is kept and no
    // slot is handed out twice. The table's index files are then behind it
    // and must be built again. False when nothing was past the count, or it
    // could not be written.
    bool countRecordsPastCount(int lockTimeoutMs);

    // Reads record recNo (1-based) into buf (recordSize bytes). False when it
    // is not in the file. In exclusive use records read one after another
    // are read ahead in blocks: nobody else writes the file then, and this
    // open's own writes go through the block too.
    bool readRecord(uint32_t recNo, char* buf) { return readRecordAs(recNo, buf, false); }
    // Reads record recNo as readRecord does, for a move straight to it (by
    // its number): only a walk's next step extends a walk, so moves to
    // records that happen to lie side by side read no block ahead.
    bool readRecordAlone(uint32_t recNo, char* buf) { return readRecordAs(recNo, buf, true); }
    // In shared use: the change stamp the last record read was whole at,
    // with no writer counted in it; false when there is none (a network
    // share, a held-back append, a copy settled past a writer's count).
    bool lastReadStamp(uint64_t* stamp) const {
        *stamp = lastReadStamp_;
        return lastReadStamped_;
    }
    // The change stamp as it stands, when no writer is counted in it: a
    // record this open has just written and holds locked is the file's for
    // as long as the stamp stays so. False when there is none (a network
    // share, a writer at work, a held-back append).
    bool settledStamp(uint64_t* stamp) const;
    // Nobody has written the table since the stamp was read: a record read
    // then is still the file's.
    bool unchangedSince(uint64_t stamp) const {
        uint64_t now = 0;
        return appendPending_ == 0 && readStamp(&now) && now == stamp;
    }
    // A hint that record recNo is read soon: its bytes are brought towards
    // the processor from the mapped file. Reads nothing and changes nothing,
    // so what the read then sees is the file's as ever.
    void prefetchRecord(uint32_t recNo) const;
    // Whether image (recordSize bytes) is a record as it is written whole:
    // its flag ' ' or '*', and no NUL byte in a text field, as a record
    // part of whose bytes never reached the disk has (a file grows with
    // zeros).
    bool holdsWholeRecord(const char* image) const;
    // Reads up to n records from first on into buf; the number read.
    uint32_t readRecords(uint32_t first, uint32_t n, char* buf);
    // Writes a whole record, or the bytes [offset, offset+length) of it.
    bool writeRecord(uint32_t recNo, const char* buf);
    bool writeRecordPart(uint32_t recNo, int offset, int length, const char* bytes);

    // Appends buf as a new record under the append lock (in shared use the
    // table's append lock, then the lock of the slot after the last record):
    // the record is written before the header count that makes it visible
    // (inside a journaled document scope both wait for its end, see
    // writeKeptBack). In shared use the new record is left locked. Returns
    // an AppendRefusal.
    //
    // In exclusive use new records are held back and reach the file, with
    // their count, in runs of up to 64 KiB (so a record appended and then
    // filled in is written once, and a run in one system call), or before
    // anything else touches the file, and at the latest at writeHeldBack,
    // flush or close.
    int appendRecord(const char* buf, int lockTimeoutMs, uint32_t* recNo);
    // Writes the records held back (exclusive use); false when the file
    // could not be written, and the held-back records are then gone. Those
    // a document scope keeps back wait for its end (writeKeptBack).
    bool writeHeldBack() { return keepingBack_ || writeAppended(); }

    // The table's append lock, held by a caller across several calls (to
    // read the last number and append the next one, say). While this open
    // holds it, its own appends go ahead and every other open's appends wait
    // for it. Waits up to timeoutMs; true when held (an exclusive open holds
    // it always). It goes with the open, also when its process dies.
    bool holdAppendLock(int timeoutMs);
    void releaseAppendLock();
    bool holdsAppendLock() const { return appendLockHeld_; }
    // Waits up to timeoutMs while another open keeps appended records back
    // for its document (it holds the slot after the file's last record until
    // the document commits): a build of the tags from the file meanwhile
    // would leave their keys out.
    void waitForAppendsKeptBackElsewhere(int timeoutMs);

    // Removes every record (exclusive use only).
    bool zap();
    // Forces written data to the disk.
    bool flush();

    // Record locks (only meaningful in shared use; an exclusive open holds every record).
    bool lockRecord(uint32_t recNo, int timeoutMs);
    // 0 releases every lock, kept ones too, but for those a document scope holds.
    void unlockRecord(uint32_t recNo);
    // A lock kept through the unlocks of single records that writes make,
    // until releaseKeptLock or an unlock of every lock.
    bool keepRecordLock(uint32_t recNo, int timeoutMs);
    void releaseKeptLock(uint32_t recNo);
    bool holdsLock(uint32_t recNo) const;
    bool recordLockedByOther(uint32_t recNo) const;
    // Whether the last record lock or append slot this open asked for was
    // refused because what a stopped writer or a failed save left could not
    // be taken back yet (JournalNotTakenBack says why).
    bool refusedForJournal() const { return refusedForJournal_; }

    // A record the document scope changed: its lock, when this open holds
    // it, is kept through unlocks until releaseScopeHolds.
    void holdForScope(uint32_t recNo);
    void releaseScopeHolds();
    // The records whose locks this open keeps for the scope.
    std::vector<uint32_t> scopeHeldRecords() const;

    // Reads the header again and drops what was read ahead, after the file
    // was written behind this open's back (a table written back whole).
    bool reload();

    // Inside a journaled document scope, a shared open keeps the records it
    // overwrites or appends in memory (this open reads them from there) and
    // writes them, with the count, only once the scope's journal is on the
    // disk: no change reaches the file before its undo, whoever flushes the
    // file meanwhile (Journal.h). Appends kept back hold the slots after the
    // file's last record locked. writeKeptBack writes what is kept (false
    // when some could not be written: it is gone); dropKeptBack forgets it.
    bool writeKeptBack();
    void dropKeptBack();
    bool keepsBack() const { return keepingBack_; }

private:
    DbfFile() = default;
    bool readHeader(DbfStatus* status);
    // The file's length now, whatever another workstation made it.
    bool lengthNow(uint64_t* size) const;
    // The records a file of size bytes holds whole, whatever its header says.
    uint32_t wholeRecordsIn(uint64_t size) const;
    // The count as the header holds it on the disk, not cut to the file.
    bool countOnDisk(uint32_t* count) const;
    // Whether the slot holds a whole record in the file (false when unread).
    bool slotHoldsWholeRecord(uint32_t slot) const;
    // Whether the file holds a whole record past count (its first slot past
    // the count, or its last whole slot), as the file is now.
    bool holdsRecordPastCount(uint32_t count);
    // Whether an append's slot after count may be written: the file does not
    // end before the records counted, nor hold any past them but what a
    // stopped append left. Notes the failure in words when not.
    bool slotFree(uint32_t count);
    // Whether the whole record past count ends the file and no index of the
    // table names it: what an append stopped before its count leaves.
    bool leftByStoppedAppend(uint32_t count);
    // The slot after the count's lock, taken (in shared use, not read-only),
    // with the count it was taken at; unlockSlotAfterCount lets it go.
    bool lockSlotAfterCount(int lockTimeoutMs, uint32_t* count);
    void unlockSlotAfterCount(uint32_t count);
    bool readRecordAs(uint32_t recNo, char* buf, bool alone);
    // One copy of the record, from the read-ahead block where allowed;
    // stamp is the change stamp read before it (shared use).
    bool fetchRecord(uint32_t recNo, char* buf, bool walking, bool blockAllowed, uint64_t stamp);
    // In shared use, a copy of the record straight from the mapping between
    // two equal change stamps with no writer counted: true when it is whole.
    // False asks for the general read, which settles every other case.
    bool copyStamped(uint32_t recNo, char* buf);
    // The general read in shared use: copies of the record, from the block
    // read ahead when walking, until one is whole. Apart from the copy
    // above, so that its frame and loop cost that copy nothing.
    bool readSettled(uint32_t recNo, char* buf, bool walking);
    // Whether copies taken while a writer is counted in the stamp may be
    // settled by comparing them: nobody else holds the record's lock, or
    // has held it since *since (set on the first call) for long.
    bool nobodyWriting(uint32_t recNo, std::chrono::steady_clock::time_point* since) const;
    // Whether the record, read again, is still these bytes.
    bool sameAgain(uint32_t recNo, const char* buf);
    // yield: the append lock is not this open's, and another open holding
    // it goes first (its appends only, until it lets go).
    bool reserveSlot(int lockTimeoutMs, bool yield, uint32_t* slot, int* refusal);
    // REQUIRES: exclusive use, this open holds the append lock, or yield.
    int appendUnderLock(const char* buf, int lockTimeoutMs, bool yield, uint32_t* recNo);
    uint32_t countFromHeader();
    // The header's count names records past the file's end, as read now.
    bool countsPastEnd();
    bool appendsKeptBackElsewhere();
    bool keepBack(uint32_t recNo, int offset, int length, const char* bytes);
    // Writes the bytes into the file now, telling shared readers.
    bool writeInPlace(uint32_t recNo, int offset, int length, const char* bytes);
    // Writes the record appended last and its count; false (and the record
    // gone) when the file could not be written.
    bool writeAppended();
    // Writes the date of last update and the record count into the header.
    bool writeStamp(uint32_t count);
    uint64_t recordOffset(uint32_t recNo) const;
    // Drops keeper from the keepers of a held lock, and the lock once none is left.
    void letGo(uint32_t recNo, uint8_t keeper);
    // The file's bytes [offset, offset + n) in the shared mapping, or null
    // when they lie beyond it (the caller then reads the file).
    const char* mapped(uint64_t offset, size_t n);
    // Copies the file's bytes [offset, offset + n) through the mapping when
    // they lie in it, else reads them from the file. False when they are not
    // in the file: beyond its end, also when another program cut it short
    // while it was mapped.
    bool readBytes(uint64_t offset, size_t n, void* into);
    // After a read found the file shorter than mapped: the mapping is made
    // anew for its present size.
    void fileShrank();
    void mapFile();
    void unmapFile();

    std::string path_;
    int fd_ = -1;
    // Written since the last flush: a flush of an unchanged file is skipped.
    bool unflushed_ = false;
    uint64_t deferredIn_ = 0;  // the document scope that flushes it at its end
    OpenMode mode_ = OpenMode::Shared;
    uint8_t version_ = 0;
    int headerSize_ = 0;
    int recordSize_ = 0;
    uint32_t count_ = 0;
    // The last count read from the header was cut to the records the file holds.
    bool countCut_ = false;
    uint64_t knownFileSize_ = 0;
    // Records this open appended past the count whose count did not go in,
    // and which could not be spoilt then (the file refusing writes).
    uint32_t unspoiltFrom_ = 0;
    uint32_t unspoiltTo_ = 0;
    // Alone with the table: whether its appends were found free to go on.
    bool appendsJudged_ = false;
    DbfFault fault_ = DbfFault::None;
    std::string faultField_;
    std::vector<FieldInfo> fields_;
    // The record locks this open holds, each with what keeps it through the
    // unlocks of that one record: a caller (keepRecordLock), the document
    // scope (holdForScope), both, or nothing.
    enum LockKeeper : uint8_t { KeptByCaller = 1, KeptByScope = 2 };
    std::map<uint32_t, uint8_t> locks_;
    bool appendLockHeld_ = false;
    bool appendLockTaken_ = false;  // held through the system's lock, not the scope's slot
    bool refusedForJournal_ = false;
    bool writeOutLocked_ = false;   // the append lock, held from a scope's write-out to its end
    // Records appended and not yet in the file, then the end-of-file byte,
    // written in one go: the last appendPending_ records, up to count_.
    std::vector<char> appendImage_;
    uint32_t appendPending_ = 0;
    // What a document scope keeps back: whole records overwritten, by
    // number; keepingBack_ also when appends are held back for it.
    std::map<uint32_t, std::string> keptBack_;
    bool keepingBack_ = false;
    int keptBy_ = 0;  // the process that keeps it back
    bool heldBack(uint32_t recNo) const { return recNo <= count_ && count_ - recNo < appendPending_; }
    char* heldRecord(uint32_t recNo) {
        return appendImage_.data() + static_cast<size_t>(appendPending_ - 1 - (count_ - recNo)) * recordSize_;
    }
    // Read ahead: records [aheadFirst_, aheadFirst_ + aheadCount_). In
    // shared use they are served only while the change stamp is the one
    // read before them (see readStamp).
    std::vector<char> ahead_;
    uint64_t aheadStamp_ = 0;
    uint64_t lastReadStamp_ = 0;
    bool lastReadStamped_ = false;
    // The change stamp through the mapping; false when it cannot be read so
    // (a network share), and reads then go to the file every time.
    bool readStamp(uint64_t* stamp) const;
    // Tells shared readers that a record is being written (writing) or was
    // written; false when the stamp could not be written.
    bool raiseStamp(bool writing);
    // Writable shared opens on a local file system map the header's page
    // for writing the stamp: a writer at work is counted in it with one
    // atomic addition, which no other writer's can undo.
    char* stampMap_ = nullptr;
    // Whether the file's bytes [offset, offset + n), read through the
    // mapping, are these; false when they cannot be read so.
    bool storedAs(uint64_t offset, const char* bytes, size_t n);
    uint32_t aheadFirst_ = 0;
    uint32_t aheadCount_ = 0;
    uint32_t lastRead_ = 0;
    // Records read one after the other, ending at lastRead_.
    uint32_t inRow_ = 0;
    static constexpr uint32_t AheadAfterInRow = 3;
    // Records read out of order come through a shared mapping of the file:
    // it shows every process's writes as a read would, without a system call
    // per record, and a record read again costs no more than a copy. (A walk
    // through the records reads blocks instead: mapping a page on its first
    // touch costs more than its share of a block read.) The engine
    // only lets the file shrink in exclusive use (emptying it), and reads no
    // record beyond the count; another program may cut it short: reads
    // through the mapping then fail as reads past the end do.
    bool mappable_ = false;
    const char* map_ = nullptr;
    uint64_t mapSize_ = 0;
};

// Lock regions lie far beyond any real file size, so they never cover data.
inline constexpr uint64_t LockRegionBase = 1ull << 62;
inline constexpr uint64_t OpenLockOffset = LockRegionBase;
inline constexpr uint64_t MemoLockOffset = LockRegionBase + 1;
inline constexpr uint64_t AppendLockOffset = LockRegionBase + 2;
// Not the engine's: the program holds a whole company through this region
// of one of its tables (shared while a workstation opens it, exclusively
// while its indexes are rebuilt).
inline constexpr uint64_t CompanyHoldOffset = LockRegionBase + 3;
inline constexpr uint64_t RecordLockBase = LockRegionBase + 16;

// Reads or writes exactly n bytes at offset; false on a short transfer.
using os::ReadAt;
using os::WriteAt;

}  // namespace xb
