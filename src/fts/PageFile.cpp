/*
 * Stores the index as fixed-size pages in one file, with page 0 as a checksummed header, and
 * caches pages in memory slabs. Two lock bytes past the data coordinate processes. The writer
 * lock, held from BeginWrite or Create until Commit or Abandon, lets one handle change the file.
 * The commit lock is taken shared by each ReadScope and exclusive while Commit writes, so no
 * reader sees a commit half-done. Readers compare the header's change count to keep or drop their
 * cache, and Create builds a new file beside the path and renames it over.
 */
#include "fts/PageFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "fts/Results.h"
#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/Paths.h"

namespace fts {

namespace {

constexpr char Magic[8] = {'Q', 'M', 'F', 'T', 'S', 'I', 'A', '1'};
constexpr uint32_t Version = 1;
constexpr uint32_t StateClean = 0;
// readHeader refuses a header left in this state as damaged.
constexpr uint32_t StateUpdating = 1;

// Lock bytes far beyond any real file size.
constexpr uint64_t WriterLockAt = uint64_t(1) << 40;
constexpr uint64_t CommitLockAt = WriterLockAt + 1;

// Bytes 4 to 7 seed the hash and the loop covers the rest of the page from byte 8, so the stored
// sum in bytes 0 to 3 never feeds into itself.
uint32_t checksum(const uint8_t* page) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ Load32(page + 4);
    for (uint32_t i = 8; i < PageSize; i += 8) {
        h ^= Load64(page + i);
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Sealing stores the sum at offset 0, so it must be the last change made to a page before it is
// written.
void seal(uint8_t* page) { Store32(page, checksum(page)); }

void serialize(const Header& h, uint32_t state, uint8_t* page) {
    // The page is zeroed first so that unused bytes are the same on every write and the checksum
    // is repeatable.
    std::memset(page, 0, PageSize);
    page[4] = static_cast<uint8_t>(PageType::Header);
    std::memcpy(page + 8, Magic, 8);
    Store32(page + 16, Version);
    Store32(page + 20, PageSize);
    Store32(page + 24, h.pageCount);
    Store32(page + 28, state);
    Store64(page + 32, h.changeCount);
    Store32(page + 40, h.positionCount);
    Store32(page + 44, h.liveCount);
    Store32(page + 48, h.dirRoot);
    Store32(page + 52, h.dirHeight);
    Store32(page + 56, h.wordCount);
    Store32(page + 60, h.freeBlocks[0]);
    Store32(page + 64, h.freeBlocks[1]);
    Store32(page + 68, h.keyPage);
    Store32(page + 72, h.keyUsed);
    Store32(page + 76, h.mapPageCount);
    for (uint32_t i = 0; i < h.mapPageCount; ++i) Store32(page + HeaderMapOffset + 4 * i, h.mapPages[i]);
    seal(page);
}

// Reads and checks the header; the file's size must match its page count.
Header readHeader(int fd) {
    alignas(8) uint8_t page[PageSize];
    struct stat st {};
    if (fstat(fd, &st) != 0) throw Failure(FtsErrIo);
    // A file shorter than one page, or a short read, counts as damaged rather than missing.
    if (static_cast<uint64_t>(st.st_size) < PageSize || !os::ReadAt(fd, page, PageSize, 0))
        throw Failure(FtsErrDamaged);
    if (Load32(page) != checksum(page) || page[4] != static_cast<uint8_t>(PageType::Header) ||
        std::memcmp(page + 8, Magic, 8) != 0 || Load32(page + 16) != Version ||
        Load32(page + 20) != PageSize || Load32(page + 28) != StateClean)
        throw Failure(FtsErrDamaged);
    Header h;
    h.pageCount = Load32(page + 24);
    h.changeCount = Load64(page + 32);
    h.positionCount = Load32(page + 40);
    h.liveCount = Load32(page + 44);
    h.dirRoot = Load32(page + 48);
    h.dirHeight = Load32(page + 52);
    h.wordCount = Load32(page + 56);
    h.freeBlocks[0] = Load32(page + 60);
    h.freeBlocks[1] = Load32(page + 64);
    h.keyPage = Load32(page + 68);
    h.keyUsed = Load32(page + 72);
    h.mapPageCount = Load32(page + 76);
    // These checks bound the later page reads. The size must be exactly pageCount pages, so a
    // truncated or extended file fails. dirRoot and dirHeight must be zero together or non-zero
    // together.
    if (h.pageCount == 0 || h.pageCount > MaxPages ||
        static_cast<uint64_t>(st.st_size) != uint64_t(h.pageCount) * PageSize ||
        h.mapPageCount > MaxMapPages || h.liveCount > h.positionCount || h.keyUsed > PageSize ||
        (h.dirRoot == 0) != (h.dirHeight == 0) || h.dirHeight > 32 ||
        // every position has its eight bytes in some table page of the file
        uint64_t(h.positionCount) * 8 > uint64_t(h.pageCount) * PageSize)
        throw Failure(FtsErrDamaged);
    for (uint32_t i = 0; i < h.mapPageCount; ++i) h.mapPages[i] = Load32(page + HeaderMapOffset + 4 * i);
    return h;
}

// Through the file layer, as every write and flush of the index is, so that
// a refused one is kept with the system's words for the message that says so.
void syncData(int fd) {
    if (!os::SyncFile(fd)) throw Failure(FtsErrIo);
}

// For writing where the file may be written, else for reading only; -1 when
// it cannot be opened.
int openExisting(const std::string& path) {
    // Falls back to a read-only descriptor, on which BeginWrite later fails with FtsErrIo.
    if (::access(path.c_str(), W_OK) == 0) {
        const int fd = os::OpenFile(path, O_RDWR);
        if (fd >= 0) return fd;
    }
    return os::OpenFile(path, O_RDONLY);
}

}  // namespace

std::unique_ptr<PageFile> PageFile::Open(const std::string& path) {
    const std::string mapped = os::MapPath(path);
    int fd = openExisting(mapped);
    if (fd < 0) throw Failure(FtsErrNoFile);
    std::unique_ptr<PageFile> file(new PageFile(fd, mapped));
    // Reading the header through a ReadScope checks it, so a damaged or mid-commit file already
    // fails Open.
    ReadScope check(*file);
    return file;
}

std::unique_ptr<PageFile> PageFile::Create(const std::string& path) {
    // Together with the process id, the serial keeps temporary names distinct across threads and
    // processes.
    static std::atomic<unsigned> serial{0};
    const std::string mapped = os::MapPath(path);
    // Built beside the old file and renamed over it, so nobody ever opens a
    // half-made index. Its name ends as the file's does: a disk that refuses
    // the file refuses its new copy too.
    const std::string temp = os::ExtractFilePath(mapped) + "~new" + std::to_string(getpid()) + "-" +
                             std::to_string(serial.fetch_add(1)) + "-" + os::ExtractFileName(mapped);
    // O_EXCL means an existing file is never reused as the new copy.
    int fd = os::OpenFile(temp, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) throw Failure(FtsErrNoFile);
    std::unique_ptr<PageFile> file(new PageFile(fd, mapped));
    try {
        // The writer lock is taken at once on the still-private file, so after the rename this
        // handle already holds it and no other writer gets in before its Commit.
        if (!os::FileLock(fd).Lock(WriterLockAt, 1, os::LockKind::Exclusive, 0)) throw Failure(FtsErrIo);
        file->writeHeader(false);
        syncData(fd);
        // On any failure the temporary file is removed and the old index at the path stays as it
        // was.
        if (!os::RenameOver(temp, mapped)) throw Failure(FtsErrNoFile);
    } catch (...) {
        os::RemoveFile(temp);
        throw;
    }
    // The handle starts as the writer, so its first change skips BeginWrite and Close commits its
    // pages.
    file->writing_ = true;
    file->haveHeader_ = true;
    return file;
}

PageFile::~PageFile() { os::CloseFile(fd_); }

PageFile::ReadScope::ReadScope(PageFile& file) : file_(file) {
    // A writer already holds the current file and its own changes, so it takes no lock and reads
    // nothing.
    if (file_.writing_) return;
    file_.followReplacement();
    if (!os::FileLock(file_.fd_).Lock(CommitLockAt, 1, os::LockKind::Shared, LockTimeoutMs))
        throw Failure(FtsErrLocked);
    locked_ = true;
    try {
        // If refresh throws, the destructor never runs for an object whose constructor threw, so
        // the lock is released here.
        file_.refresh();
    } catch (...) {
        os::FileLock(file_.fd_).Unlock(CommitLockAt, 1);
        throw;
    }
}

PageFile::ReadScope::~ReadScope() {
    if (locked_) os::FileLock(file_.fd_).Unlock(CommitLockAt, 1);
}

void PageFile::followReplacement() {
    struct stat atPath {}, open {};
    if (::stat(path_.c_str(), &atPath) != 0) throw Failure(FtsErrNoFile);
    if (fstat(fd_, &open) != 0) throw Failure(FtsErrIo);
    // The same device and inode mean the path still names the open file; otherwise the new file is
    // opened and every cached page is dropped.
    if (atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino) return;
    int fd = openExisting(path_);
    if (fd < 0) throw Failure(FtsErrNoFile);
    os::CloseFile(fd_);
    fd_ = fd;
    haveHeader_ = false;
    dropCache();
    ++cacheGeneration_;
}

void PageFile::refresh() {
    Header fresh = readHeader(fd_);
    // Cached pages are kept while changeCount and pageCount match those they were read under; any
    // commit raises changeCount and drops them.
    if (!haveHeader_ || fresh.changeCount != header_.changeCount || fresh.pageCount != header_.pageCount)
        dropCache();
    header_ = fresh;
    haveHeader_ = true;
}

void PageFile::BeginWrite() {
    if (writing_) return;
    followReplacement();
    os::FileLock lock(fd_);
    if (!lock.Lock(WriterLockAt, 1, os::LockKind::Exclusive, LockTimeoutMs)) {
        // A descriptor opened read-only cannot take the lock at all.
        throw Failure((fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDONLY ? FtsErrIo : FtsErrLocked);
    }
    try {
        // Refreshing after the lock is taken makes changes start from the latest committed header.
        refresh();
    } catch (...) {
        lock.Unlock(WriterLockAt, 1);
        throw;
    }
    writing_ = true;
}

void PageFile::Commit() {
    if (!writing_) return;
    // A write that changed nothing only releases the writer lock and leaves the file untouched.
    if (dirty_.empty()) {
        releaseWriter();
        return;
    }
    os::FileLock lock(fd_);
    if (!lock.Lock(CommitLockAt, 1, os::LockKind::Exclusive, LockTimeoutMs)) {
        Abandon();
        throw Failure(FtsErrLocked);
    }
    try {
        // The header is marked updating and synced before any page is written, so a write cut
        // short leaves a file that every open refuses. Only after the pages are synced does a
        // clean header with the raised change count go out, and that count is what tells other
        // handles to drop their caches.
        writeHeader(true);
        syncData(fd_);
        writeDirtyPages();
        syncData(fd_);
        ++header_.changeCount;
        writeHeader(false);
    } catch (...) {
        // What reached the file is marked "updating" and fails every open
        // until the index is made anew.
        lock.Unlock(CommitLockAt, 1);
        Abandon();
        throw;
    }
    lock.Unlock(CommitLockAt, 1);
    releaseWriter();
}

void PageFile::Abandon() {
    dropCache();
    ++cacheGeneration_;
    dirty_.clear();
    haveHeader_ = false;
    // Abandoning also releases the writer lock, so another handle can write next.
    if (writing_) releaseWriter();
}

void PageFile::releaseWriter() {
    os::FileLock(fd_).Unlock(WriterLockAt, 1);
    writing_ = false;
}

void PageFile::writePage(uint32_t page, const uint8_t* bytes) {
    if (!os::WriteAt(fd_, bytes, PageSize, uint64_t(page) * PageSize)) throw Failure(FtsErrIo);
}

// Seals and writes the changed pages, each run of neighbouring pages (up to
// a mebibyte) in one call: a new index is a few long runs.
void PageFile::writeDirtyPages() {
    constexpr size_t RunPages = 256;
    // Sorting puts neighbouring pages side by side. A page enters dirty_ only once, because Modify
    // checks the flag and Allocate always takes a new page.
    std::sort(dirty_.begin(), dirty_.end());
    std::vector<uint8_t> run;
    for (size_t at = 0; at < dirty_.size();) {
        const uint32_t first = dirty_[at];
        run.clear();
        do {
            CachedPage& cached = cache_[dirty_[at]];
            seal(cached.bytes);
            cached.dirty = false;
            run.insert(run.end(), cached.bytes, cached.bytes + PageSize);
            ++at;
        } while (at < dirty_.size() && dirty_[at] == first + run.size() / PageSize && run.size() < RunPages * PageSize);
        if (!os::WriteAt(fd_, run.data(), run.size(), uint64_t(first) * PageSize)) throw Failure(FtsErrIo);
    }
    dirty_.clear();
}

void PageFile::writeHeader(bool updating) {
    alignas(8) uint8_t page[PageSize];
    serialize(header_, updating ? StateUpdating : StateClean, page);
    writePage(0, page);
}

namespace {
constexpr size_t FirstSlabPages = 16;
constexpr size_t HugePageSize = size_t(2) << 20;
constexpr size_t LargestSlabPages = HugePageSize / PageSize;
}  // namespace

uint8_t* PageFile::newPage() {
    if (slabs_.empty() || slabUsed_ == slabPages_) {
        // Each slab twice the last, up to one huge page.
        slabPages_ = slabs_.empty() ? FirstSlabPages : std::min(slabPages_ * 2, LargestSlabPages);
        const size_t bytes = slabPages_ * PageSize;
        // Only a slab of exactly one huge page is aligned to it and given the huge-page hint.
        void* memory = std::aligned_alloc(bytes == HugePageSize ? HugePageSize : PageSize, bytes);
        if (!memory) throw std::bad_alloc();
        if (bytes == HugePageSize) madvise(memory, bytes, MADV_HUGEPAGE);
        slabs_.emplace_back(static_cast<uint8_t*>(memory));
        slabUsed_ = 0;
    }
    // Pages never move until dropCache, so the pointers Read, Modify and Allocate hand out hold
    // until the cache is dropped or abandoned.
    return slabs_.back().get() + PageSize * slabUsed_++;
}

void PageFile::dropCache() {
    cache_.clear();
    slabs_.clear();
    slabPages_ = slabUsed_ = 0;
}

PageFile::CachedPage& PageFile::load(uint32_t page) {
    // Page 0, the header, never goes through the cache, and a page at or past the count is
    // damaged.
    if (page == 0 || page >= header_.pageCount) throw Failure(FtsErrDamaged);
    if (cache_.size() < header_.pageCount) cache_.resize(header_.pageCount);
    CachedPage& slot = cache_[page];
    if (!slot.bytes) {
        uint8_t* fresh = newPage();
        // A page that reads short or fails its checksum is damaged, and its slot stays empty.
        if (!os::ReadAt(fd_, fresh, PageSize, uint64_t(page) * PageSize) || Load32(fresh) != checksum(fresh)) {
            --slabUsed_;  // the page is the slab's last: give it back
            throw Failure(FtsErrDamaged);
        }
        slot = {fresh, false};
    }
    return slot;
}

const uint8_t* PageFile::Read(uint32_t page, PageType type) {
    CachedPage& cached = load(page);
    if (cached.bytes[4] != static_cast<uint8_t>(type)) throw Failure(FtsErrDamaged);
    return cached.bytes;
}

uint8_t* PageFile::Modify(uint32_t page, PageType type) {
    // Reading first loads the page and checks its type. A page is recorded in dirty_ only on its
    // first change.
    Read(page, type);
    CachedPage& cached = cache_[page];
    if (!cached.dirty) {
        cached.dirty = true;
        dirty_.push_back(page);
    }
    return cached.bytes;
}

uint8_t* PageFile::Allocate(PageType type, uint32_t& page) {
    // At MaxPages the index is full, and nothing is allocated.
    if (header_.pageCount >= MaxPages) throw Failure(FtsErrFull);
    // The new page goes at the end of the file. The raised pageCount reaches the file only when
    // Commit writes the header.
    page = header_.pageCount++;
    // The cache at least doubles, so allocating many pages does not resize it each time.
    if (cache_.size() < header_.pageCount) cache_.resize(std::max<size_t>(header_.pageCount, cache_.size() * 2));
    uint8_t* fresh = newPage();
    std::memset(fresh, 0, PageSize);
    fresh[4] = static_cast<uint8_t>(type);
    dirty_.push_back(page);
    cache_[page] = {fresh, true};
    return fresh;
}

}  // namespace fts
