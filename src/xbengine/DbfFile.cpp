#include "xbengine/DbfFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <thread>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <string_view>

#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/MappedCopy.h"
#include "os/Paths.h"
#include "os/ProcessId.h"
#include "xbengine/DurableScope.h"
#include "xbengine/FieldValue.h"
#include "xbengine/Journal.h"
#include "xbengine/KeptBack.h"
#include "xbengine/NsxCursor.h"

namespace xb {

namespace {

constexpr int HeaderBytes = 32;
constexpr int DescriptorBytes = 32;
constexpr char Terminator = 0x0D;
constexpr char EndOfFile = 0x1A;
constexpr uint32_t MaxRecords = 0xFFFFFFFEu;
constexpr size_t MaxFields = 1023;
constexpr uint64_t ChangeStampOffset = 16;
constexpr size_t HeaderPage = 4096;
// The change stamp's top 16 bits count the writers at work on a record; the
// rest changes with every write.
constexpr uint64_t WriterInStamp = uint64_t(1) << 48;
bool writerAt(uint64_t stamp) { return stamp >= WriterInStamp; }
// Copies of a record taken while a writer is counted before two equal ones
// settle it (the count of a writer that died stays).
constexpr int SettleTries = 8;
// The first pause of a poll for a lock; the wait hook runs before it.
constexpr std::chrono::microseconds FirstPause(50);
// How long a record's lock held by another keeps a reader from settling.
constexpr std::chrono::milliseconds SettleWait(250);
// A header that counts records past the file's end is looked at this many
// times, this far apart, before the table is taken for cut short: an
// append's count read in part is whole again long before.
constexpr int CutLooks = 5;
constexpr std::chrono::milliseconds CutLookPause(10);

static_assert(std::endian::native == std::endian::little, "the count is stored in place");

uint32_t readLe32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t readLe16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void writeLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void writeLe16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Date of last update and record count, bytes 1..7 of the header.
void fillUpdateStamp(unsigned char* p, uint32_t count) {
    // The local date, worked out again only when the second changes.
    static std::time_t stampTime = -1;
    static unsigned char stampDate[3];
    std::time_t now = std::time(nullptr);
    if (now != stampTime) {
        std::tm local{};
        localtime_r(&now, &local);
        stampDate[0] = static_cast<unsigned char>(local.tm_year);
        stampDate[1] = static_cast<unsigned char>(local.tm_mon + 1);
        stampDate[2] = static_cast<unsigned char>(local.tm_mday);
        stampTime = now;
    }
    std::memcpy(p, stampDate, 3);
    writeLe32(p + 3, count);
}

bool knownVersion(uint8_t v) {
    static const uint8_t known[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83,
                                    0x86, 0x8B, 0x8E, 0xCB, 0xE5, 0xE6, 0xF5, 0xF6, 0xFB};
    return std::find(std::begin(known), std::end(known), v) != std::end(known);
}

bool validFieldName(const std::string& name) {
    if (name.empty() || name.size() > 10)
        return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_')
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A mapping reaches this far past the file's end, so a table growing by a
// record at a time is not mapped again for each one.
constexpr uint64_t MapGrowth = 1 << 20;

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

DbfFile::~DbfFile() {
    keptback::atClose(*this);
    writeAppended();
    unmapFile();
    if (stampMap_)
        munmap(stampMap_, HeaderPage);
    closeDeferred(fd_);  // releases every lock of this open (after the scope it wrote in)
}

std::unique_ptr<DbfFile> DbfFile::Open(const std::string& path, OpenMode mode, DbfStatus* status) {
    std::unique_ptr<DbfFile> file(new DbfFile);
    file->path_ = path;
    file->mode_ = mode;
    int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    file->fd_ = os::OpenFile(path, flags);
    if (file->fd_ < 0) {
        *status = DbfStatus::NotFound;
        return nullptr;
    }
    struct stat info;
    if (fstat(file->fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        *status = DbfStatus::NotFound;
        return nullptr;
    }
    // Shared opens hold a shared lock on the open region, exclusive opens an
    // exclusive one, so each kind keeps the other out (also within this process).
    os::LockKind kind = mode == OpenMode::Exclusive ? os::LockKind::Exclusive : os::LockKind::Shared;
    if (!os::FileLock(file->fd_).Lock(OpenLockOffset, 1, kind, 0)) {
        *status = DbfStatus::InUse;
        return nullptr;
    }
    if (!file->readHeader(status))
        return nullptr;
    const bool coherent = os::onLocalFileSystem(file->fd_);
    file->mappable_ = coherent;
    file->mapFile();
    // Alone with the table: a writer counted in its stamp died at work.
    uint64_t stamp = 0;
    if (!file->shared() && !file->readOnly() && file->readBytes(ChangeStampOffset, sizeof stamp, &stamp) &&
        writerAt(stamp)) {
        stamp %= WriterInStamp;
        WriteAt(file->fd_, &stamp, sizeof stamp, ChangeStampOffset);
    }
    if (file->shared() && !file->readOnly() && coherent) {
        void* map = mmap(nullptr, HeaderPage, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd_, 0);
        if (map != MAP_FAILED)
            file->stampMap_ = static_cast<char*>(map);
    }
    *status = DbfStatus::Ok;
    return file;
}

void DbfFile::mapFile() {
    if (!mappable_ || knownFileSize_ <= mapSize_)
        return;
    // With room to grow: the pages past the end become readable as the file
    // grows into them, so the records appended since are read in place.
    const uint64_t size = knownFileSize_ + MapGrowth;
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED)
        return;  // reads go to the file
    unmapFile();
    map_ = static_cast<const char*>(map);
    mapSize_ = size;
}

void DbfFile::unmapFile() {
    if (map_)
        munmap(const_cast<char*>(map_), mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
}

const char* DbfFile::mapped(uint64_t offset, size_t n) {
    // Only bytes the file is known to hold: the room past its end is no file's yet.
    if (offset + n > knownFileSize_)
        return nullptr;
    if (offset + n > mapSize_) {
        mapFile();  // grown past the room: mapped again
        if (offset + n > mapSize_)
            return nullptr;
    }
    return map_ + offset;
}

bool DbfFile::readBytes(uint64_t offset, size_t n, void* into) {
    if (const char* at = mapped(offset, n)) {
        if (os::CopyFromMapping(into, at, n))
            return true;
        fileShrank();
    }
    return ReadAt(fd_, into, n, offset);
}

void DbfFile::fileShrank() {
    unmapFile();
    if (!lengthNow(&knownFileSize_))
        knownFileSize_ = 0;
    mapFile();
}

bool DbfFile::readHeader(DbfStatus* status) {
    *status = DbfStatus::Damaged;
    fault_ = DbfFault::EndsInHeader;
    if (!lengthNow(&knownFileSize_))
        return false;
    unsigned char head[HeaderBytes];
    if (knownFileSize_ < HeaderBytes + 1 || !ReadAt(fd_, head, HeaderBytes, 0))
        return false;
    version_ = head[0];
    headerSize_ = readLe16(head + 8);
    recordSize_ = readLe16(head + 10);
    fault_ = DbfFault::NotATable;
    if (!knownVersion(version_))
        return false;
    fault_ = DbfFault::HeaderNotFields;
    if (headerSize_ < HeaderBytes + DescriptorBytes + 1 || recordSize_ < 2)
        return false;
    fault_ = DbfFault::EndsInHeader;
    if (static_cast<uint64_t>(headerSize_) > knownFileSize_)
        return false;

    std::vector<unsigned char> descriptors(headerSize_ - HeaderBytes);
    if (!ReadAt(fd_, descriptors.data(), descriptors.size(), HeaderBytes))
        return false;
    // The descriptors, then the terminator; the header's length says where
    // the records begin, so one that misses the terminator would have every
    // record read and written a byte or more off.
    fault_ = DbfFault::HeaderNotFields;
    int offset = 1;  // after the deletion flag
    size_t at = 0;
    for (; at < descriptors.size() && descriptors[at] != static_cast<unsigned char>(Terminator);
         at += DescriptorBytes) {
        if (at + DescriptorBytes > descriptors.size())
            return false;
        const unsigned char* d = descriptors.data() + at;
        FieldInfo field;
        field.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        field.type = static_cast<char>(std::toupper(d[11]));
        field.width = d[16];
        field.decimals = d[17];
        if (field.type == 'C' && field.decimals > 0) {  // long character fields keep the high byte here
            field.width += field.decimals * 256;
            field.decimals = 0;
        }
        field.offset = offset;
        if (field.name.empty() || field.width <= 0 || fields_.size() >= MaxFields)
            return false;
        offset += field.width;
        if (offset > recordSize_ && faultField_.empty())
            faultField_ = field.name;
        fields_.push_back(field);
    }
    if (at >= descriptors.size() || fields_.empty())
        return false;
    // After the terminator only padding of zeros, but for Visual FoxPro's
    // link to its database.
    const bool linked = version_ >= 0x30 && version_ <= 0x32;
    if (!linked && std::any_of(descriptors.begin() + at + 1, descriptors.end(), [](unsigned char c) { return c != 0; }))
        return false;
    fault_ = offset > recordSize_ ? DbfFault::FieldPastRecord
             : offset < recordSize_ ? DbfFault::RecordNotFields
                                    : DbfFault::None;
    if (fault_ != DbfFault::None)
        return false;
    faultField_.clear();
    count_ = countFromHeader();
    *status = DbfStatus::Ok;
    return true;
}

DbfFault DbfFile::HeaderFault(const std::string& path, std::string* field) {
    std::unique_ptr<DbfFile> file(new DbfFile);
    file->path_ = path;
    file->mode_ = OpenMode::ReadOnly;
    file->fd_ = os::OpenFile(path, O_RDONLY | O_CLOEXEC);
    if (file->fd_ < 0)
        return DbfFault::None;
    DbfStatus status;
    const bool read = file->readHeader(&status);
    if (field)
        *field = file->faultField_;
    return read ? DbfFault::None : file->fault_;
}

bool DbfFile::hasMemoFields() const {
    return std::any_of(fields_.begin(), fields_.end(), IsMemoField);
}

uint64_t DbfFile::recordOffset(uint32_t recNo) const {
    return static_cast<uint64_t>(headerSize_) + static_cast<uint64_t>(recNo - 1) * recordSize_;
}

bool DbfFile::lengthNow(uint64_t* size) const {
    struct stat info;
    if (fstat(fd_, &info) != 0)
        return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

uint32_t DbfFile::wholeRecordsIn(uint64_t size) const {
    const uint64_t room = size > static_cast<uint64_t>(headerSize_) ? size - headerSize_ : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(room / recordSize_, MaxRecords));
}

bool DbfFile::countOnDisk(uint32_t* count) const {
    unsigned char raw[4];
    if (!ReadAt(fd_, raw, sizeof raw, 4))
        return false;
    *count = readLe32(raw);
    return true;
}

bool DbfFile::slotHoldsWholeRecord(uint32_t slot) const {
    std::string image(static_cast<size_t>(recordSize_), '\0');
    return ReadAt(fd_, image.data(), image.size(), recordOffset(slot)) && holdsWholeRecord(image.data());
}

uint32_t DbfFile::countFromHeader() {
    unsigned char raw[4];
    // A header that is no longer there counts nothing the file holds.
    countCut_ = !readBytes(4, 4, raw);
    if (countCut_)
        return 0;
    uint32_t count = readLe32(raw);
    // A count the file cannot hold (a damaged header, a file cut short, or
    // the count read in part while an append writes it) is cut to the
    // records that are really there.
    if (recordOffset(count) + recordSize_ > knownFileSize_ && count > 0) {
        lengthNow(&knownFileSize_);
        if (recordOffset(count) + recordSize_ > knownFileSize_) {
            count = wholeRecordsIn(knownFileSize_);
            countCut_ = true;
        }
    }
    return count;
}

bool DbfFile::countsPastEnd() {
    uint64_t size = 0;
    if (!lengthNow(&size))
        return false;
    uint32_t count = 0;
    if (size < static_cast<uint64_t>(headerSize_) || !countOnDisk(&count))
        return true;  // not even the header is whole
    return count > 0 && recordOffset(count) + recordSize_ > size;
}

bool DbfFile::fillCountedSlot(uint32_t recNo) {
    uint32_t counted = 0;
    if (readOnly() || recNo == 0 || !countOnDisk(&counted))
        return false;
    if (recNo > counted)
        return true;  // not counted
    uint64_t size = 0;
    if (!lengthNow(&size))
        return false;
    std::string blank(static_cast<size_t>(recordSize_), ' ');
    blank[0] = '*';
    if (recordOffset(recNo) + recordSize_ <= size) {
        // In the file: the file grew, its page may never have been written.
        std::string image(static_cast<size_t>(recordSize_), '\0');
        return ReadAt(fd_, image.data(), image.size(), recordOffset(recNo)) &&
               (holdsWholeRecord(image.data()) || writeInPlace(recNo, 0, recordSize_, blank.data()));
    }
    // From the first slot the file does not hold whole: a record half there
    // holds nothing whole either.
    for (uint32_t slot = wholeRecordsIn(size) + 1; slot <= recNo; ++slot)
        if (!writeInPlace(slot, 0, recordSize_, blank.data()))
            return false;
    const char eof = EndOfFile;
    if (recNo == counted && !WriteAt(fd_, &eof, 1, recordOffset(recNo) + recordSize_))
        return false;
    knownFileSize_ = std::max(knownFileSize_, recordOffset(recNo) + recordSize_);
    count_ = std::max(count_, countFromHeader());
    return true;
}

bool DbfFile::spoilPastCount(uint32_t recNo) {
    uint32_t counted = 0;
    uint64_t size = 0;
    if (readOnly() || recNo == 0 || !countOnDisk(&counted) || !lengthNow(&size))
        return false;
    const char eof = EndOfFile;
    unflushed_ = true;  // a take-back's flush carries it to the disk
    for (uint32_t slot = counted + 1; slot <= recNo && recordOffset(slot) < size; ++slot)
        if (!WriteAt(fd_, &eof, 1, recordOffset(slot)))
            return false;
    return true;
}

bool DbfFile::holdsRecordPastCount(uint32_t count) {
    uint64_t size = 0;
    if (!lengthNow(&size) || count >= MaxRecords || recordOffset(count + 1) + recordSize_ > size)
        return false;
    return slotHoldsWholeRecord(count + 1) || slotHoldsWholeRecord(wholeRecordsIn(size));
}

bool DbfFile::slotFree(uint32_t count) {
    // One past the file's end is the file's own (cut short); one whole past
    // the count is a record the new one would be written over.
    if (countCut_ && cutShort()) {
        os::NoteFileFailure(os::FileOp::Write, path_, os::CutShortError);
        return false;
    }
    // What this open's own failed append left past the count is its own
    // to spoil, now that the file may take writes again.
    if (unspoiltFrom_ == count + 1) {
        if (!spoilPastCount(unspoiltTo_))
            return false;
        unspoiltFrom_ = unspoiltTo_ = 0;
    }
    if (holdsRecordPastCount(count) && !leftByStoppedAppend(count)) {
        os::NoteFileFailure(os::FileOp::Write, path_, os::CountBehindError);
        return false;
    }
    return true;
}

bool DbfFile::leftByStoppedAppend(uint32_t count) {
    // An append writes its record, then the count, then the record's keys:
    // one stopped between the first two leaves one whole record past the
    // count, the file's end after it, that no index names: the table as it
    // was before it.
    uint64_t size = 0;
    return lengthNow(&size) && size <= recordOffset(count + 2) + 1 &&
           !IndexNamesRecord(os::ChangeFileExt(path_, ".nsx"), count + 1);
}

bool DbfFile::lockSlotAfterCount(int lockTimeoutMs, uint32_t* count) {
    // Alone with the table, or only reading it: nobody appends through
    // this open, and a read-only one cannot take the lock.
    if (!shared() || readOnly()) {
        *count = countFromHeader();
        return true;
    }
    os::FileLock lock(fd_);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(lockTimeoutMs, 0));
    for (;;) {
        const uint32_t before = countFromHeader();
        if (before < MaxRecords && lock.Lock(RecordLockBase + before + 1, 1, os::LockKind::Exclusive, 0)) {
            if (countFromHeader() == before) {
                *count = before;
                return true;
            }
            lock.Unlock(RecordLockBase + before + 1, 1);
            continue;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DbfFile::unlockSlotAfterCount(uint32_t count) {
    // A slot this open holds for its own appends stays held.
    if (shared() && !readOnly() && !holdsLock(count + 1))
        os::FileLock(fd_).Unlock(RecordLockBase + count + 1, 1);
}

bool DbfFile::judgeExtent(DbfExtent* extent, int lockTimeoutMs,
                          const std::function<void(const DbfExtent&)>& alsoLook) {
    uint32_t count = 0;
    if (!lockSlotAfterCount(lockTimeoutMs, &count))
        return false;
    uint64_t size = 0;
    const bool read = countOnDisk(&extent->counted) && lengthNow(&size);
    if (read) {
        extent->held = wholeRecordsIn(size);
        extent->recordsPastCount = extent->counted < extent->held && holdsRecordPastCount(extent->counted) &&
                                   !leftByStoppedAppend(extent->counted);
        if (alsoLook)
            alsoLook(*extent);
    }
    unlockSlotAfterCount(count);
    return read;
}

bool DbfFile::countRecordsPastCount(int lockTimeoutMs) {
    uint32_t count = 0;
    if (readOnly() || !lockSlotAfterCount(lockTimeoutMs, &count))
        return false;
    bool raised = false;
    uint64_t size = 0;
    if (!holdsLock(count + 1) && holdsRecordPastCount(count) && lengthNow(&size)) {
        // The whole records in a row after the count; bytes after them that
        // hold no whole record (a copy taken inside one) are left to the
        // next append, behind the end-of-file byte.
        uint32_t last = count;
        while (last < MaxRecords && recordOffset(last + 1) + recordSize_ <= size && slotHoldsWholeRecord(last + 1))
            ++last;
        const char eof = EndOfFile;
        const bool ended = recordOffset(last + 1) >= size || WriteAt(fd_, &eof, 1, recordOffset(last + 1));
        raised = last > count && ended && writeStamp(last);
        if (raised) {
            knownFileSize_ = size;
            count_ = countFromHeader();
        }
    }
    unlockSlotAfterCount(count);
    return raised;
}

bool DbfFile::cutShort() {
    for (int look = 1; countsPastEnd(); ++look) {
        if (look == CutLooks)
            return true;
        std::this_thread::sleep_for(CutLookPause);
    }
    return false;
}

uint32_t DbfFile::recordCount() {
    // Appends kept back for a document scope hold the slot after the file's
    // last record: the file's count cannot move meanwhile.
    if (shared() && !(keepingBack_ && appendPending_)) {
        // The count is written as any write of the file, which a reader at
        // that moment may see part of: a count read higher than the file
        // holds is cut to its records, and one lower than seen before (a
        // table the engine lets only grow) is read again.
        const uint32_t count = countFromHeader();
        count_ = count < count_ ? countFromHeader() : count;
    }
    return count_;
}

bool DbfFile::readRecordAs(uint32_t recNo, char* buf, bool alone) {
    lastReadStamped_ = false;
    if (recNo == 0)
        return false;
    if (appendPending_) {
        if (heldBack(recNo)) {
            std::memcpy(buf, heldRecord(recNo), recordSize_);
            return true;
        }
        if (!keepingBack_ && !writeAppended())
            return false;
    }
    if (!keptBack_.empty()) {
        if (auto kept = keptBack_.find(recNo); kept != keptBack_.end()) {
            std::memcpy(buf, kept->second.data(), recordSize_);
            return true;
        }
    }
    if (recNo > count_ && (!shared() || recNo > recordCount()))
        return false;
    // Reading the same record again (in shared use each copy of it is read
    // anew) neither breaks nor extends a walk.
    if (recNo != lastRead_)
        inRow_ = recNo == lastRead_ + 1 && !alone ? inRow_ + 1 : 1;
    lastRead_ = recNo;
    // A walk through the records reads on ahead. Two neighbours alone are
    // common in scattered reads and would not pay for the block, nor does
    // the last record (a walk behind appends), which is a block of one.
    const bool walking = inRow_ >= AheadAfterInRow && recNo < count_;
    if (!shared())
        return fetchRecord(recNo, buf, walking, true, 0);
    // Another workstation may be writing the record while it is copied.
    // Writers are counted in the stamp from before their write until after
    // it, and the stamp changes then: a copy is whole when no writer was
    // counted and the stamp was the same on both sides. The count of a
    // writer that died is settled by two equal copies (see nobodyWriting).
    if (!walking && copyStamped(recNo, buf))
        return true;
    return readSettled(recNo, buf, walking);
}

bool DbfFile::readSettled(uint32_t recNo, char* buf, bool walking) {
    std::chrono::steady_clock::time_point settling{};
    for (int tries = 0;; ++tries) {
        uint64_t before = 0, after = 0;
        if (!readStamp(&before))
            return fetchRecord(recNo, buf, false, false, 0);  // a network share: read from the file
        if (!fetchRecord(recNo, buf, walking, !writerAt(before), before))
            return false;
        std::atomic_thread_fence(std::memory_order_acquire);  // the copy is read before the second stamp
        if (readStamp(&after) && after == before &&
            (!writerAt(before) ||
             (tries >= SettleTries && nobodyWriting(recNo, &settling) && sameAgain(recNo, buf)))) {
            lastReadStamp_ = before;
            lastReadStamped_ = !writerAt(before);
            return true;
        }
        if (tries >= SettleTries)
            std::this_thread::yield();
    }
}

// A writer counted all through a few copies may have died at work, or be a
// live one the system stopped in the middle of its write, for milliseconds
// on a busy machine, with the record half written: two equal copies are then
// one torn record. A live writer writes a record only under its lock, so the
// copies settle it while nobody else holds that lock; a lock held on beside
// a dead writer's count (a user at work on the record) is waited out for a
// while at most.
bool DbfFile::nobodyWriting(uint32_t recNo, std::chrono::steady_clock::time_point* since) const {
    const auto now = std::chrono::steady_clock::now();
    if (*since == std::chrono::steady_clock::time_point{})
        *since = now;
    return !recordLockedByOther(recNo) || now - *since >= SettleWait;
}

bool DbfFile::copyStamped(uint32_t recNo, char* buf) {
    if (!map_)
        return false;
    const uint64_t offset = recordOffset(recNo);
    const char* at = mapped(offset, recordSize_);
    uint64_t before = 0, after = 0;
    if (!at || !os::CopyBetweenLoads(buf, at, recordSize_, reinterpret_cast<const uint64_t*>(map_ + ChangeStampOffset),
                                     &before, &after))
        return false;
    // A zero byte at either end may be the page past the end of a file cut
    // short: the general read checks it.
    if (after != before || writerAt(before) || buf[0] == 0 || buf[recordSize_ - 1] == 0)
        return false;
    lastReadStamp_ = before;
    lastReadStamped_ = true;
    return true;
}

bool DbfFile::sameAgain(uint32_t recNo, const char* buf) {
    std::string again(static_cast<size_t>(recordSize_), '\0');
    return readBytes(recordOffset(recNo), recordSize_, again.data()) &&
           std::memcmp(again.data(), buf, recordSize_) == 0;
}

bool DbfFile::fetchRecord(uint32_t recNo, char* buf, bool walking, bool blockAllowed, uint64_t stamp) {
    // In shared use a block is served only while the stamp is the one read
    // before it: someone wrote a record since, and it is read again.
    bool inBlock = blockAllowed && recNo >= aheadFirst_ && recNo - aheadFirst_ < aheadCount_ &&
                   (!shared() || stamp == aheadStamp_);
    if (blockAllowed && !inBlock && walking) {
        const uint32_t perBlock = std::max<uint32_t>(1, 64 * 1024 / static_cast<uint32_t>(recordSize_));
        const uint32_t n = std::min(perBlock, count_ - recNo + 1);
        ahead_.resize(static_cast<size_t>(n) * recordSize_);
        aheadCount_ = 0;
        if (ReadAt(fd_, ahead_.data(), ahead_.size(), recordOffset(recNo))) {
            aheadFirst_ = recNo;
            aheadCount_ = n;
            aheadStamp_ = stamp;  // read before the block: a write during the read shows
            inBlock = true;
        }
    }
    if (inBlock) {
        std::memcpy(buf, ahead_.data() + static_cast<size_t>(recNo - aheadFirst_) * recordSize_, recordSize_);
        return true;
    }
    if (!readBytes(recordOffset(recNo), recordSize_, buf))
        return false;
    // Past the end of a file cut short, the rest of its last page reads as
    // zeros through the mapping. A record that starts or ends with a zero
    // byte is rare enough to be checked against the file's size.
    if (map_ && (buf[0] == 0 || buf[recordSize_ - 1] == 0)) {
        uint64_t size = 0;
        if (!lengthNow(&size) || recordOffset(recNo) + recordSize_ > size) {
            fileShrank();
            return false;
        }
    }
    return true;
}

void DbfFile::prefetchRecord(uint32_t recNo) const {
    if (!map_ || recNo == 0)
        return;
    const uint64_t at = recordOffset(recNo);
    if (at + recordSize_ > knownFileSize_ || at + recordSize_ > mapSize_)
        return;
    // A prefetch never faults, also on a page a shrinking file no longer backs.
    // The first and the last byte's lines, then those between: whether a
    // short record crosses a line varies from record to record, a loop
    // over its lines would take a branch that goes either way.
    constexpr uint64_t line = 64;
    const char* const first = map_ + at;
    const char* const last = first + recordSize_ - 1;
    __builtin_prefetch(first);
    __builtin_prefetch(last);
    for (const char* between = first + line; between < last; between += line)
        __builtin_prefetch(between);
}

uint32_t DbfFile::readRecords(uint32_t first, uint32_t n, char* buf) {
    if (keepingBack_) {
        // What the scope keeps back is this open's to serve, record by record.
        uint32_t read = 0;
        while (read < n && readRecord(first + read, buf + static_cast<size_t>(read) * recordSize_))
            ++read;
        return read;
    }
    if (!writeAppended())
        return 0;
    uint32_t count = shared() ? recordCount() : count_;
    if (first == 0 || first > count)
        return 0;
    n = std::min(n, count - first + 1);
    return ReadAt(fd_, buf, static_cast<size_t>(n) * recordSize_, recordOffset(first)) ? n : 0;
}

bool DbfFile::writeRecord(uint32_t recNo, const char* buf) {
    return writeRecordPart(recNo, 0, recordSize_, buf);
}

bool DbfFile::holdsWholeRecord(const char* image) const {
    if (image[0] != ' ' && image[0] != '*')
        return false;
    for (const FieldInfo& f : fields_) {
        // Binary fields of other programs' tables may hold any byte.
        if (std::string_view("CNDLM").find(f.type) == std::string_view::npos)
            continue;
        if (std::memchr(image + f.offset, '\0', static_cast<size_t>(f.width)))
            return false;
    }
    return true;
}

bool DbfFile::writeRecordPart(uint32_t recNo, int offset, int length, const char* bytes) {
    if (readOnly() || recNo == 0 || offset < 0 || length < 0 || offset + length > recordSize_)
        return false;
    if (recNo > count_ && (!shared() || recNo > recordCount()))
        return false;
    if (!JournalMakeRoom() || !JournalBeforeOverwrite(*this, recNo, !heldBack(recNo)))
        return false;
    if (heldBack(recNo)) {
        std::memcpy(heldRecord(recNo) + offset, bytes, length);
        if (keepingBack_)
            return JournalAppendChanged(*this, recNo, heldRecord(recNo));
        return shared() ? writeAppended() : true;
    }
    if (shared() && JournalKeepsBack(*this))
        return keepBack(recNo, offset, length, bytes);
    if (!keepingBack_ && !writeAppended())
        return false;
    return writeInPlace(recNo, offset, length, bytes);
}

bool DbfFile::keepBack(uint32_t recNo, int offset, int length, const char* bytes) {
    auto kept = keptBack_.find(recNo);
    if (kept == keptBack_.end()) {
        std::string image(static_cast<size_t>(recordSize_), ' ');
        if (!readRecord(recNo, image.data()))
            return false;
        kept = keptBack_.emplace(recNo, std::move(image)).first;
        JournalKeptBack(static_cast<size_t>(recordSize_));
    }
    std::memcpy(kept->second.data() + offset, bytes, length);
    keepingBack_ = true;
    keptBy_ = os::processId();
    return true;
}

namespace {
// Whoever holds the append lock now only reads a number and appends after
// this scope's slots; should it not come free, the records go out anyway.
constexpr int WriteOutLockMs = 10000;
}  // namespace

bool DbfFile::writeKeptBack() {
    if (!keepingBack_)
        return true;
    // A child forked inside the scope closes the tables it inherited: what
    // they keep back is its parent's to write.
    if (keptBy_ != os::processId()) {
        dropKeptBack();
        return true;
    }
    const std::map<uint32_t, std::string> kept = std::move(keptBack_);
    keptBack_.clear();
    keepingBack_ = false;
    bool written = true;
    for (const auto& [recNo, image] : kept)
        written = writeInPlace(recNo, 0, recordSize_, image.data()) && written;
    // Nobody reads the table's last number from its tags until the scope's
    // index changes are written too: the table's append lock is held from
    // the moment the new records are counted until the scope ends.
    if (appendPending_ && !(appendLockHeld_ && appendLockTaken_) && !writeOutLocked_)
        writeOutLocked_ = os::FileLock(fd_).Lock(AppendLockOffset, 1, os::LockKind::Exclusive, WriteOutLockMs);
    // The appended records, then the count that shows them (writeAppended);
    // the records after the first are locked first, in one call, as they
    // become visible.
    if (appendPending_ > 1) {
        const uint32_t second = count_ - appendPending_ + 2;
        written = os::FileLock(fd_).Lock(RecordLockBase + second, appendPending_ - 1, os::LockKind::Exclusive, 0) &&
                  written;
    }
    written = writeAppended() && written;
    return flush() && written;
}

void DbfFile::dropKeptBack() {
    keptBack_.clear();
    if (keepingBack_ && appendPending_) {
        count_ -= appendPending_;
        appendPending_ = 0;
        appendImage_.clear();
    }
    keepingBack_ = false;
}

bool DbfFile::writeInPlace(uint32_t recNo, int offset, int length, const char* bytes) {
    unflushed_ = true;
    const uint64_t at = recordOffset(recNo) + offset;
    // Bytes written as they stand change nothing a reader holds, and the
    // file stays as it was.
    const bool same = shared() && storedAs(at, bytes, length);
    // A block read ahead that nobody wrote since stays this open's to serve
    // when this write is the only one made meanwhile (it goes into the
    // block too): a write adds 2 to the stamp in all.
    uint64_t before = 0;
    const bool blockCurrent = shared() && !same && aheadCount_ > 0 && readStamp(&before) && before == aheadStamp_;
    // This writer is counted in the stamp while the bytes go in, so no
    // reader takes a copy made meanwhile for whole.
    if (!same && !raiseStamp(true))
        return false;
    const bool written = WriteAt(fd_, bytes, length, at);
    // Also after a failed write: part of it may be in the file. A stamp not
    // raised fails the write: readers would go on serving what it changed.
    const bool told = same || raiseStamp(false);
    if (!written)
        return false;
    if (recNo >= aheadFirst_ && recNo - aheadFirst_ < aheadCount_)
        std::memcpy(ahead_.data() + static_cast<size_t>(recNo - aheadFirst_) * recordSize_ + offset, bytes, length);
    uint64_t after = 0;
    if (blockCurrent && told && readStamp(&after) && after == before + 2)
        aheadStamp_ = after;
    return told;
}

// In shared use the append lock is the lock of the record slot after the
// last record: whoever holds it may write that record and the header count,
// and keeps it as the new record's lock. Another appender that finds the slot
// taken waits until the count moves on, then takes the next slot. One that
// yields lets the slot go again while another open holds the table's append
// lock, and waits for that too.
bool DbfFile::reserveSlot(int lockTimeoutMs, bool yield, uint32_t* slot, int* refusal) {
    os::FileLock lock(fd_);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(lockTimeoutMs, 0));
    // A writer dying lets go of its journal a moment after its record locks.
    const auto settleBy = Clock::now() + std::chrono::seconds(5);
    auto pause = FirstPause;
    refusedForJournal_ = false;
    for (;;) {
        uint32_t count = countFromHeader();
        if (count >= MaxRecords) {
            *refusal = AppendTableFull;
            return false;
        }
        uint32_t next = count + 1;
        bool holderFirst = false;
        if (lock.Lock(RecordLockBase + next, 1, os::LockKind::Exclusive, 0)) {
            if (countFromHeader() != count) {
                lock.Unlock(RecordLockBase + next, 1);  // someone appended meanwhile
                continue;
            }
            holderFirst = yield && lock.LockedByOther(AppendLockOffset, 1, os::LockKind::Exclusive);
            // A writer that stopped while writing out its document may have
            // left the slot named in its journal: taken back first, so its
            // recovery never takes this record for that writer's.
            if (!holderFirst && JournalSettled(*this, next)) {
                // The slot's lock is had and what a stopped writer left is
                // taken back, so no append is under way: what the header
                // and the file say now is the table's own.
                if (!slotFree(count)) {
                    lock.Unlock(RecordLockBase + next, 1);
                    *refusal = AppendTableCut;
                    return false;
                }
                *slot = next;
                return true;
            }
            lock.Unlock(RecordLockBase + next, 1);
            if (!holderFirst) {
                refusedForJournal_ = !JournalTakeBack();
                if (refusedForJournal_ || Clock::now() > settleBy) {
                    *refusal = refusedForJournal_ ? AppendJournalLeft : AppendRecordLock;
                    return false;
                }
                continue;
            }
        } else if (countFromHeader() != count) {
            continue;
        }
        if (pause == FirstPause)
            os::LockWaitBegins();
        auto now = Clock::now();
        if (now >= deadline) {
            // Nobody holding the slot means the system refused the lock itself.
            bool held = holderFirst || lock.LockedByOther(RecordLockBase + next, 1, os::LockKind::Exclusive);
            *refusal = held ? AppendLockTimeout : AppendRecordLock;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

bool DbfFile::holdAppendLock(int timeoutMs) {
    if (readOnly())
        return false;
    if (!shared() || appendLockHeld_)
        return true;
    // Appends kept back for the scope hold the slot every other appender
    // waits for: no lock of its own is needed until they are written.
    if (keepingBack_ && appendPending_) {
        appendLockHeld_ = true;
        appendLockTaken_ = false;
        return true;
    }
    // Holders keep it for one new record at a time and then take it again:
    // short polls let a waiting user in between.
    os::FileLock lock(fd_);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto pause = FirstPause;
    while (!lock.Lock(AppendLockOffset, 1, os::LockKind::Exclusive, 0)) {
        if (pause == FirstPause)
            os::LockWaitBegins();
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    // The holder reads the table's last number next. Records another
    // workstation keeps back for its document lie past the file's end,
    // unseen, their first slot held until that document commits: the number
    // is read after them, or a second document would take it too.
    // The lock is let go meanwhile: that document takes it to write its
    // records out.
    while (appendsKeptBackElsewhere()) {
        lock.Unlock(AppendLockOffset, 1);
        if (pause == FirstPause)
            os::LockWaitBegins();
        for (;;) {
            const auto now = Clock::now();
            if (now >= deadline)
                return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::microseconds(1000));
            if (lock.Lock(AppendLockOffset, 1, os::LockKind::Exclusive, 0))
                break;
        }
    }
    appendLockHeld_ = true;
    appendLockTaken_ = true;
    return true;
}

bool DbfFile::appendsKeptBackElsewhere() {
    return os::FileLock(fd_).LockedByOther(RecordLockBase + countFromHeader() + 1, 1, os::LockKind::Exclusive);
}

void DbfFile::waitForAppendsKeptBackElsewhere(int timeoutMs) {
    if (!shared())
        return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto pause = FirstPause;
    while (appendsKeptBackElsewhere() && Clock::now() < deadline) {
        if (pause == FirstPause)
            os::LockWaitBegins();
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
}

void DbfFile::releaseAppendLock() {
    if (!appendLockHeld_)
        return;
    if (appendLockTaken_)
        os::FileLock(fd_).Unlock(AppendLockOffset, 1);
    appendLockHeld_ = false;
    appendLockTaken_ = false;
}

int DbfFile::appendRecord(const char* buf, int lockTimeoutMs, uint32_t* recNo) {
    if (readOnly())
        return AppendReadOnly;
    // Not held by this open: a holder's appends go first, and the lock is
    // only looked at once the slot is had (a call less than taking it).
    return appendUnderLock(buf, lockTimeoutMs, shared() && !appendLockHeld_, recNo);
}

int DbfFile::appendUnderLock(const char* buf, int lockTimeoutMs, bool yield, uint32_t* recNo) {
    uint32_t newRecNo = 0;
    if (!JournalMakeRoom())
        return AppendWriteFailed;
    const bool keepBack = shared() && JournalKeepsBack(*this);
    if (keepBack && keepingBack_ && appendPending_) {
        // The slot after the appends kept back: nobody else reaches it, nor
        // sees it, while this open holds the first of them (the file's count
        // cannot move), so it needs no lock of its own; it is noted as held,
        // and its record is locked once it is in the file.
        if (count_ >= MaxRecords)
            return AppendTableFull;
        newRecNo = count_ + 1;
    } else if (shared()) {
        int refusal = AppendDone;
        if (!reserveSlot(lockTimeoutMs, yield, &newRecNo, &refusal))
            return refusal;
    } else {
        constexpr size_t RunBytes = 64 * 1024;
        if (appendImage_.size() + recordSize_ > RunBytes && !writeAppended())
            return AppendWriteFailed;
        // Alone with the table: what its header and file said at the first
        // append stays so.
        if (!appendsJudged_) {
            if (!slotFree(count_))
                return AppendTableCut;
            appendsJudged_ = true;
        }
        if (count_ >= MaxRecords)
            return AppendTableFull;
        newRecNo = count_ + 1;
    }
    // In shared use the slot is the new record's lock.
    if (shared())
        locks_.emplace(newRecNo, 0);
    if (!JournalBeforeAppend(*this, newRecNo, buf)) {
        if (shared())
            unlockRecord(newRecNo);
        return AppendWriteFailed;
    }
    // The new record goes in place of the end-of-file byte, which follows it.
    const size_t at = static_cast<size_t>(appendPending_) * recordSize_;
    appendImage_.resize(at + recordSize_ + 1);
    std::memcpy(appendImage_.data() + at, buf, recordSize_);
    appendImage_[at + recordSize_] = EndOfFile;
    count_ = newRecNo;
    ++appendPending_;
    if (keepBack) {
        // Held back with the scope's other changes, its slot kept locked.
        keepingBack_ = true;
        keptBy_ = os::processId();
        JournalKeptBack(static_cast<size_t>(recordSize_));
        *recNo = newRecNo;
        return AppendDone;
    }
    if (shared() && !writeAppended()) {
        unlockRecord(newRecNo);
        return AppendWriteFailed;
    }
    // Exclusive use: nobody else appends, so the slot is this record's.
    JournalAfterAppend(*this, newRecNo);
    *recNo = newRecNo;
    return AppendDone;
}

bool DbfFile::writeAppended() {
    if (!appendPending_)
        return true;
    const uint32_t first = count_ - appendPending_ + 1;
    appendPending_ = 0;
    // The records first, then the count that makes them visible: a crash
    // between the two leaves the table as it was.
    const uint64_t at = recordOffset(first);
    unflushed_ = true;
    const bool written = WriteAt(fd_, appendImage_.data(), appendImage_.size(), at) && writeStamp(count_);
    appendImage_.clear();
    if (!written) {
        // Records in the file whose count did not go in are spoilt, so that
        // no later append takes them for whole ones past the count.
        const char eof = EndOfFile;
        bool spoilt = true;
        for (uint32_t slot = first; slot <= count_; ++slot)
            spoilt = WriteAt(fd_, &eof, 1, recordOffset(slot)) && spoilt;
        if (!spoilt) {
            unspoiltFrom_ = first;
            unspoiltTo_ = count_;
        }
        count_ = first - 1;
        return false;
    }
    knownFileSize_ = std::max(knownFileSize_, recordOffset(count_) + recordSize_ + 1);
    return true;
}

bool DbfFile::settledStamp(uint64_t* stamp) const {
    return shared() && appendPending_ == 0 && !keepingBack_ && readStamp(stamp) && !writerAt(*stamp);
}

bool DbfFile::readStamp(uint64_t* stamp) const {
    return map_ && os::LoadFromMapping(reinterpret_cast<const uint64_t*>(map_ + ChangeStampOffset), stamp);
}

bool DbfFile::storedAs(uint64_t offset, const char* bytes, size_t n) {
    const char* at = mapped(offset, n);
    std::vector<char> stored(n);
    return at && os::CopyFromMapping(stored.data(), at, n) && std::memcmp(stored.data(), bytes, n) == 0;
}

bool DbfFile::raiseStamp(bool writing) {
    if (!shared())
        return true;  // nobody else has the table open
    if (stampMap_)
        return os::AddToMapping(reinterpret_cast<uint64_t*>(stampMap_ + ChangeStampOffset),
                                writing ? WriterInStamp + 1 : 1 - WriterInStamp);
    if (writing)
        return true;  // without a mapping (a network share) readers go to the file every time
    // A value of this process's own that no reader can hold already, with no
    // writer counted (an addition would be a read and a write that another
    // workstation's could undo).
    static std::atomic<uint64_t> sequence{std::random_device{}() * 0x9E3779B97F4A7C15ull};
    const uint64_t stamp = (sequence.fetch_add(0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(getpid())) % WriterInStamp;
    return WriteAt(fd_, &stamp, sizeof stamp, ChangeStampOffset);
}

bool DbfFile::writeStamp(uint32_t count) {
    unsigned char stamp[7];
    fillUpdateStamp(stamp, count);
    unflushed_ = true;
    // A write of the file like any other, never a store through the mapping:
    // the order of writes a document scope keeps (its undo on the disk
    // first) sees only writes. A reader that sees part of it is settled by
    // recordCount.
    return WriteAt(fd_, stamp, sizeof stamp, 1);
}

bool DbfFile::zap() {
    if (mode_ != OpenMode::Exclusive || !writeAppended() || !JournalBeforeZap(*this))
        return false;
    char eof = EndOfFile;
    if (!writeStamp(0) || !WriteAt(fd_, &eof, 1, headerSize_))
        return false;
    if (!os::TruncateFile(fd_, headerSize_ + 1))
        return false;
    count_ = 0;
    countCut_ = false;
    knownFileSize_ = headerSize_ + 1;
    aheadCount_ = 0;
    lastRead_ = 0;
    inRow_ = 0;
    return true;
}

bool DbfFile::flush() {
    // What a document scope keeps back is written, and flushed, at its end;
    // a recovery's writes in place meanwhile go now (OutsideScope).
    if (readOnly() || (keepingBack_ && !outsideScope()))
        return true;
    if (!keepingBack_ && !writeAppended())
        return false;
    if (!unflushed_)
        return true;
    if (!syncOrDefer(fd_, &deferredIn_))
        return false;
    unflushed_ = false;
    return true;
}

bool DbfFile::lockRecord(uint32_t recNo, int timeoutMs) {
    refusedForJournal_ = false;
    if (readOnly() || recNo == 0)
        return false;
    if (!shared())
        return recNo <= count_;
    if (holdsLock(recNo))
        return true;
    if (recNo > recordCount())
        return false;
    // An open of this table closed inside the scope keeps the records the
    // scope changed locked until it ends: they are this process's to write.
    if (keptback::lockHeldForScope(*this, recNo)) {
        locks_.emplace(recNo, 0);
        return true;
    }
    os::FileLock lock(fd_);
    // A writer dying lets go of its journal a moment after its record locks.
    const auto settleBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (!lock.Lock(RecordLockBase + recNo, 1, os::LockKind::Exclusive, timeoutMs))
            return false;
        // The holder may have been a writer that stopped: what it left goes
        // before this open reads the record. The lock is let go meanwhile,
        // as the recovery writes back only records it holds.
        if (JournalSettled(*this, recNo))
            break;
        lock.Unlock(RecordLockBase + recNo, 1);
        refusedForJournal_ = !JournalTakeBack();
        if (refusedForJournal_ || std::chrono::steady_clock::now() > settleBy)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    locks_.emplace(recNo, 0);
    return true;
}

void DbfFile::unlockRecord(uint32_t recNo) {
    os::FileLock lock(fd_);
    if (recNo == 0) {
        for (auto held = locks_.begin(); held != locks_.end();) {
            if (held->second & KeptByScope) {
                ++held;
                continue;
            }
            lock.Unlock(RecordLockBase + held->first, 1);
            held = locks_.erase(held);
        }
        return;
    }
    auto held = locks_.find(recNo);
    if (held != locks_.end() && held->second == 0) {
        lock.Unlock(RecordLockBase + recNo, 1);
        locks_.erase(held);
    }
}

void DbfFile::letGo(uint32_t recNo, uint8_t keeper) {
    auto held = locks_.find(recNo);
    if (held == locks_.end() || !(held->second & keeper))
        return;
    held->second &= ~keeper;
    unlockRecord(recNo);
}

void DbfFile::holdForScope(uint32_t recNo) {
    auto held = locks_.find(recNo);
    if (held != locks_.end())
        held->second |= KeptByScope;
}

std::vector<uint32_t> DbfFile::scopeHeldRecords() const {
    std::vector<uint32_t> held;
    for (const auto& [recNo, keepers] : locks_)
        if (keepers & KeptByScope)
            held.push_back(recNo);
    return held;
}

void DbfFile::releaseScopeHolds() {
    os::FileLock lock(fd_);
    if (writeOutLocked_) {
        lock.Unlock(AppendLockOffset, 1);
        writeOutLocked_ = false;
    }
    // Each run of locks held for the scope alone goes in one call, over the
    // records from its first to its last: locks_ holds every record lock of
    // this open, so none other lies in between (the records in the gaps are
    // not this open's to unlock, and an unlock leaves other opens' alone).
    for (auto held = locks_.begin(); held != locks_.end();) {
        if (held->second != KeptByScope) {
            held->second &= ~KeptByScope;  // a caller's keeps it
            ++held;
            continue;
        }
        auto end = std::next(held);
        uint32_t last = held->first;
        while (end != locks_.end() && end->second == KeptByScope) {
            last = end->first;
            ++end;
        }
        lock.Unlock(RecordLockBase + held->first, last - held->first + 1);
        held = locks_.erase(held, end);
    }
}

bool DbfFile::reload() {
    keptBack_.clear();
    keepingBack_ = false;
    appendPending_ = 0;
    appendImage_.clear();
    aheadCount_ = 0;
    lastRead_ = 0;
    inRow_ = 0;
    const std::vector<FieldInfo> layout = std::move(fields_);
    fields_.clear();
    DbfStatus status;
    const int size = recordSize_;
    if (!readHeader(&status) || fields_.size() != layout.size() || recordSize_ != size) {
        fields_ = layout;
        return false;
    }
    unmapFile();
    mapFile();
    return true;
}

bool DbfFile::keepRecordLock(uint32_t recNo, int timeoutMs) {
    if (!lockRecord(recNo, timeoutMs))
        return false;
    auto held = locks_.find(recNo);
    if (held != locks_.end())
        held->second |= KeptByCaller;
    return true;
}

void DbfFile::releaseKeptLock(uint32_t recNo) { letGo(recNo, KeptByCaller); }

bool DbfFile::holdsLock(uint32_t recNo) const { return locks_.count(recNo) > 0; }

bool DbfFile::recordLockedByOther(uint32_t recNo) const {
    if (!shared() || recNo == 0)
        return false;
    return os::FileLock(fd_).LockedByOther(RecordLockBase + recNo, 1, os::LockKind::Exclusive);
}

bool DbfFile::PrepareLayout(std::vector<FieldInfo>& fields) {
    if (fields.empty() || fields.size() > MaxFields)
        return false;
    std::set<std::string> names;
    int offset = 1;
    for (FieldInfo& f : fields) {
        f.name = upper(f.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        if (!validFieldName(f.name) || !names.insert(f.name).second)
            return false;
        switch (f.type) {
        case 'C':
            if (f.width < 1 || f.width > 254)
                return false;
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
                return false;
            break;
        case 'D': f.width = 8; f.decimals = 0; break;
        case 'L': f.width = 1; f.decimals = 0; break;
        case 'M': f.width = 10; f.decimals = 0; break;
        default: return false;
        }
        f.offset = offset;
        offset += f.width;
    }
    return offset <= 0xFFFF;
}

bool DbfFile::Create(const std::string& path, const std::vector<FieldInfo>& given, int driver) {
    std::vector<FieldInfo> fields = given;
    if (!PrepareLayout(fields))
        return false;
    bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldInfo& f) { return f.type == 'M'; });
    int headerSize = HeaderBytes + DescriptorBytes * static_cast<int>(fields.size()) + 1;
    int recordSize = fields.back().offset + fields.back().width;

    std::vector<unsigned char> image(headerSize + 1, 0);
    image[0] = !memo ? 0x03 : driver == 1 ? 0x83 : driver == 2 ? 0xF5 : 0xE5;
    fillUpdateStamp(&image[1], 0);
    writeLe16(&image[8], static_cast<uint16_t>(headerSize));
    writeLe16(&image[10], static_cast<uint16_t>(recordSize));
    for (size_t i = 0; i < fields.size(); ++i) {
        unsigned char* d = &image[HeaderBytes + DescriptorBytes * i];
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = static_cast<unsigned char>(fields[i].type);
        d[16] = static_cast<unsigned char>(fields[i].width);
        d[17] = static_cast<unsigned char>(fields[i].decimals);
    }
    image[headerSize - 1] = Terminator;
    image[headerSize] = EndOfFile;

    // O_EXCL: an existing table is never overwritten.
    int fd = os::OpenFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        return false;
    bool written = WriteAt(fd, image.data(), image.size(), 0);
    os::CloseFile(fd);
    if (!written)
        os::RemoveFile(path);
    return written;
}

}  // namespace xb
