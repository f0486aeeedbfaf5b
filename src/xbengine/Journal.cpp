#include "xbengine/Journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/ProcessId.h"
#include "xbengine/DbfFile.h"
#include "xbengine/Engine.h"
#include "xbengine/NsxFile.h"

namespace xb {

namespace {

enum EntryKind : uint32_t {
    EntryMessage = 1,  // what recovery says about the document
    EntryImage = 2,    // a record as it stood before the scope overwrote it
    EntryAppend = 3,   // a record the scope appended, with the fingerprint of its bytes
    EntryLength = 4,   // a plain file's length before the scope appended to it
    EntryFile = 5,     // a whole table before the scope emptied it
    EntryAppended = 6, // the append of the entry before it is in the file
};
constexpr uint64_t AppendWritten = 1;  // an append entry's length: its record is in the file

// The head: these bytes, then the salt of the journal's generation.
constexpr char Magic[8] = {'Q', 'M', 'J', 'O', 'U', 'R', '3', '\n'};
constexpr size_t HeadSize = sizeof Magic + 8;
// Journals of earlier programs, without a salt: one left hot is still taken
// back. The first kept an appended record whole.
constexpr char UnsaltedMagic[8] = {'Q', 'M', 'J', 'O', 'U', 'R', '2', '\n'};
constexpr char WholeAppendsMagic[8] = {'Q', 'M', 'J', 'O', 'U', 'R', '1', '\n'};
constexpr const char* JournalSuffix = ".qmj";
// A committed scope's journal up to this size is emptied and kept for the
// next scope; a larger one is removed, so no big file stays behind.
constexpr uint64_t SpareLimit = 64 * 1024;
// Past this many bytes of entries waiting, or of records kept back, a scope
// spills: its journal goes to the disk, then what it kept back to its files.
// So a long scope (the balance rebuild) holds no more than this in memory.
constexpr size_t SpillBytes = 4 * 1024 * 1024;
constexpr uint32_t PlainFileKey = UINT32_MAX;  // the touched-set key of a plain file
constexpr const char* UnnamedMessage =
    "A document was not saved completely when the program stopped; it has been removed.";

struct Entry {
    uint32_t kind = 0;
    std::string path;
    uint32_t recNo = 0;
    uint64_t length = 0;
    std::string bytes;
    bool inFile = true;  // false: a scratch table's, kept in memory only
    // An emptied table's copy stays in the journal file, from this offset
    // on, rather than in memory (0: the bytes above are the copy).
    uint64_t journalAt = 0;
};

constexpr uint32_t UnsaltedSeed = 2166136261u;  // FNV-1a's own start

uint32_t checksum(const char* p, size_t n, uint32_t h) {  // FNV-1a
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

// Where the sums of a generation's entries start: from its salt, so an entry
// a reused journal still holds from an earlier document never passes for one
// of the document now written, wherever the disk tore the writes.
uint32_t seedOf(uint64_t salt) { return checksum(reinterpret_cast<const char*>(&salt), sizeof salt, UnsaltedSeed); }

// The bytes a whole-table copy is streamed in, to the journal and back.
constexpr size_t CopyChunk = 1024 * 1024;

// Copies n bytes from offset from of one file to offset to of another, a
// chunk at a time.
bool copyBetween(int fromFd, uint64_t from, int toFd, uint64_t to, uint64_t n, uint32_t* sum = nullptr) {
    std::string chunk(static_cast<size_t>(std::min<uint64_t>(n, CopyChunk)), '\0');
    for (uint64_t done = 0; done < n;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(n - done, CopyChunk));
        if (!os::ReadAt(fromFd, chunk.data(), size, from + done) || !os::WriteAt(toFd, chunk.data(), size, to + done))
            return false;
        if (sum)
            *sum = checksum(chunk.data(), size, *sum);
        done += size;
    }
    return true;
}

void put64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }

// What tells an appended record from another one in its slot: an append is
// undone by its record number alone, and this, rather than the record, is
// kept to make sure the slot still holds it.
std::string fingerprint(const char* p, size_t n) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    std::string out;
    put64(out, h);
    return out;
}

// Appends an entry to out, its file named by path, its sum started from seed.
void encodeInto(std::string& out, const Entry& e, std::string_view path, uint32_t seed) {
    const size_t start = out.size();
    out.resize(start + 4 + 4 + path.size() + 4 + 8 + 4 + e.bytes.size() + 4);  // one growth, not one per field
    char* at = out.data() + start;
    auto put = [&at](const void* bytes, size_t n) {
        std::memcpy(at, bytes, n);
        at += n;
    };
    const uint32_t pathSize = static_cast<uint32_t>(path.size());
    const uint32_t bytesSize = static_cast<uint32_t>(e.bytes.size());
    put(&e.kind, 4);
    put(&pathSize, 4);
    put(path.data(), path.size());
    put(&e.recNo, 4);
    put(&e.length, 8);
    put(&bytesSize, 4);
    put(e.bytes.data(), e.bytes.size());
    const uint32_t sum = checksum(out.data() + start, static_cast<size_t>(at - (out.data() + start)), seed);
    put(&sum, 4);
}

// Whether Head (sizeof Magic bytes) opens a journal of any kind; an
// emptied one has no head.
bool isJournalHead(const char* Head) {
    return std::memcmp(Head, Magic, sizeof Magic) == 0 || std::memcmp(Head, UnsaltedMagic, sizeof Magic) == 0 ||
           std::memcmp(Head, WholeAppendsMagic, sizeof Magic) == 0;
}

// Reads entries until the end or the first one cut short, torn, or left
// from an earlier generation.
std::vector<Entry> decode(const std::string& data) {
    std::vector<Entry> entries;
    if (data.size() < sizeof Magic || !isJournalHead(data.data()))
        return entries;
    const bool wholeAppends = std::memcmp(data.data(), WholeAppendsMagic, sizeof Magic) == 0;
    const bool salted = std::memcmp(data.data(), Magic, sizeof Magic) == 0;
    uint32_t seed = UnsaltedSeed;
    size_t at = sizeof Magic;
    if (salted) {
        uint64_t salt = 0;
        if (data.size() < HeadSize)
            return entries;
        std::memcpy(&salt, data.data() + at, sizeof salt);
        seed = seedOf(salt);
        at = HeadSize;
    }
    auto take = [&](void* into, size_t n) {
        if (data.size() - at < n)
            return false;
        std::memcpy(into, data.data() + at, n);
        at += n;
        return true;
    };
    for (;;) {
        const size_t start = at;
        Entry e;
        uint32_t pathSize = 0, bytesSize = 0, sum = 0;
        if (!take(&e.kind, 4) || !take(&pathSize, 4) || data.size() - at < pathSize)
            break;
        e.path.assign(data, at, pathSize);
        at += pathSize;
        if (!take(&e.recNo, 4) || !take(&e.length, 8) || !take(&bytesSize, 4) || data.size() - at < bytesSize)
            break;
        e.bytes.assign(data, at, bytesSize);
        at += bytesSize;
        const uint32_t expected = checksum(data.data() + start, at - start, seed);
        if (!take(&sum, 4) || sum != expected)
            break;
        if (wholeAppends && e.kind == EntryAppend)
            e.bytes = fingerprint(e.bytes.data(), e.bytes.size());
        entries.push_back(std::move(e));
    }
    return entries;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The company-wide recovery lock: a lock on the folder itself, shared while a
// journal is made, exclusive while hot journals are taken back.
class RecoveryLock {
public:
    RecoveryLock(const std::string& folder, int operation) {
        fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (flock(fd_, operation) != 0 && errno == EINTR) {
            }
    }
    ~RecoveryLock() {
        if (fd_ >= 0)
            close(fd_);  // lets the lock go
    }
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;

private:
    int fd_ = -1;
};

// Finds, or opens for the time being, the work area of each table an undo
// writes, so every record written back reaches the table's tags.
class Restorer {
public:
    // A stopped writer's journal (recovery): its records are locked before
    // anything is written back, and the tags of every table it names that
    // nobody has open are built anew afterwards, since a power cut may have
    // let only some of the writer's index pages reach the disk.
    // journalFd: the journal the entries come from, for a copy kept there.
    // rebuild: tables whose tags may not follow them (their changes could
    // not all be written), built anew after the undo.
    Restorer(bool stoppedWriter, int journalFd, const std::set<std::string>& rebuild)
        : checkLocks_(stoppedWriter), rebuildTags_(stoppedWriter), journalFd_(journalFd), rebuild_(rebuild),
          selected_(Engine::Instance().Selected()) {}
    ~Restorer() {
        Engine& engine = Engine::Instance();
        for (const auto& [area, recNo] : taken_)
            if (WorkArea* table = engine.Area(area))
                table->Unlock(recNo);
        for (int area : opened_)
            engine.Close(area);
        engine.Select(selected_);
    }

    // Hands what was written back to the disk.
    void flush() {
        Engine& engine = Engine::Instance();
        for (const std::string& path : rebuild_)
            areaOf(path);
        for (const auto& [path, area] : areas_) {
            if (WorkArea* table = engine.Area(area)) {
                if (AreaIndexes* tags = engine.Indexes(area)) {
                    if (unopened_.count(path) || rebuild_.count(path))
                        tags->Recover(engine.GaugeHook());
                    else
                        tags->Commit();
                }
                if (!table->Commit())
                    ok_ = false;
            }
        }
    }
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    bool ok() const { return ok_; }
    const std::string& failedFile() const { return failedFile_; }

    void undo(const Entry& e) {
        bool done = true;
        switch (e.kind) {
        case EntryImage: done = undoImage(e); break;
        case EntryAppend: done = undoAppend(e); break;
        case EntryLength: done = undoLength(e); break;
        case EntryFile: done = undoFile(e); break;
        default: break;
        }
        if (!done) {
            ok_ = false;
            if (failedFile_.empty())
                failedFile_ = e.path;
        }
    }

private:
    int areaOf(const std::string& path) {
        auto known = areas_.find(path);
        if (known != areas_.end())
            return known->second;
        Engine& engine = Engine::Instance();
        for (int i = 1; i <= Engine::MaxAreas; ++i) {
            WorkArea* table = engine.Area(i);
            if (table && table->mode() != OpenMode::ReadOnly && sameFile(table->path(), path))
                return areas_[path] = i;
        }
        if (rebuildTags_ && openedByNobody(path))
            unopened_.insert(path);
        const int area = engine.Use(path, "", OpenMode::Shared, DriverNsx);
        if (area == 0)
            return 0;
        opened_.push_back(area);
        return areas_[path] = area;
    }

    // Whether no open of the table is left anywhere, this process's
    // included: so after a power cut. Only then are its tags built anew
    // from the file; a workstation still at work may keep records of its
    // own document back from the file, and their keys would be lost.
    static bool openedByNobody(const std::string& path) {
        const int fd = os::OpenFile(path, O_RDWR);
        if (fd < 0)
            return false;
        const os::FileLock lock(fd);
        const bool nobody = lock.Lock(OpenLockOffset, 1, os::LockKind::Exclusive, 0);
        if (nobody)
            lock.Unlock(OpenLockOffset, 1);
        os::CloseFile(fd);
        return nobody;
    }

    WorkArea* tableOf(const std::string& path) { return Engine::Instance().Area(areaOf(path)); }

    // Whether some open of the table in this process holds the record's lock.
    static bool heldHere(const std::string& path, uint32_t recNo) {
        Engine& engine = Engine::Instance();
        for (int i = 1; i <= Engine::MaxAreas; ++i) {
            WorkArea* table = engine.Area(i);
            if (table && table->table().holdsLock(recNo) && sameFile(table->path(), path))
                return true;
        }
        return false;
    }

public:
    // Recovery writes back only once it holds every record of the journal,
    // taken in one order; a journal whose records cannot all be had is left
    // whole for a later try, nothing written. Another workstation that
    // locked one of them after the writer stopped lets it go unread on
    // finding the journal hot or being taken back (JournalSettled).
    bool lockAll(const std::vector<Entry>& entries) {
        if (!checkLocks_)
            return true;
        std::vector<std::pair<std::string, uint32_t>> records;
        for (const Entry& e : entries)
            if (e.kind == EntryImage || e.kind == EntryAppend)
                records.emplace_back(e.path, e.recNo);
        std::sort(records.begin(), records.end());
        records.erase(std::unique(records.begin(), records.end()), records.end());
        for (const auto& [path, recNo] : records) {
            const int area = areaOf(path);
            WorkArea* table = Engine::Instance().Area(area);
            if (!table) {
                failedFile_ = path;
                return false;
            }
            if (recNo > table->RecCount() || heldHere(path, recNo))
                continue;
            if (!table->Rlock(recNo)) {
                failedFile_ = path;
                return false;
            }
            taken_.emplace_back(area, recNo);
        }
        return true;
    }


    bool undoImage(const Entry& e) {
        WorkArea* table = tableOf(e.path);
        return table && static_cast<size_t>(table->recordSize()) == e.bytes.size() &&
               table->RestoreRecord(e.recNo, e.bytes.data());
    }

    bool undoAppend(const Entry& e) {
        WorkArea* table = tableOf(e.path);
        if (!table)
            return false;
        if (e.recNo > table->RecCount())
            return true;  // never written
        std::string now(static_cast<size_t>(table->recordSize()), ' ');
        if (!table->table().readRecord(e.recNo, now.data()))
            return true;
        // Not known to be written: the slot may since hold another
        // workstation's record, unless it holds what was appended. A slot
        // that holds no whole record is nobody's: the count reached the disk
        // before the record's bytes did, or only some of them.
        const bool whole = table->table().holdsWholeRecord(now.data());
        if (whole && e.length != AppendWritten && fingerprint(now.data(), now.size()) != e.bytes)
            return true;
        if (!whole)
            now.assign(now.size(), ' ');
        now[0] = '*';
        return table->RestoreRecord(e.recNo, now.data());
    }

    static bool undoLength(const Entry& e) {
        const int fd = os::OpenFile(e.path, O_RDWR);
        if (fd < 0)
            return errno == ENOENT && e.length == 0;
        struct stat st {};
        bool ok = fstat(fd, &st) == 0;
        if (ok && static_cast<uint64_t>(st.st_size) > e.length)
            ok = os::TruncateFile(fd, e.length) && os::SyncFile(fd);
        os::CloseFile(fd);
        return ok;
    }

    bool undoFile(const Entry& e) {
        const int fd = os::OpenFile(e.path, O_RDWR);
        if (fd < 0)
            return false;
        const bool copied = e.journalAt ? copyBetween(journalFd_, e.journalAt, fd, 0, e.length)
                                        : os::WriteAt(fd, e.bytes.data(), e.bytes.size(), 0);
        const bool written = copied && os::TruncateFile(fd, e.length) && os::SyncFile(fd);
        os::CloseFile(fd);
        if (!written)
            return false;
        // Opens on the table read it again, and its tags are built anew.
        Engine& engine = Engine::Instance();
        bool any = false;
        for (int i = 1; i <= Engine::MaxAreas; ++i) {
            WorkArea* table = engine.Area(i);
            if (!table || !sameFile(table->path(), e.path))
                continue;
            any = true;
            if (!table->table().reload())
                return false;
            if (AreaIndexes* tags = engine.Indexes(i))
                tags->Recover(engine.GaugeHook());
        }
        if (!any) {
            const int area = areaOf(e.path);
            if (area == 0)
                return false;
            if (AreaIndexes* tags = engine.Indexes(area))
                tags->Recover(engine.GaugeHook());
        }
        return true;
    }

    bool checkLocks_;
    bool rebuildTags_;
    std::set<std::string> unopened_;  // tables nobody had open, their tags built anew
    int journalFd_;
    const std::set<std::string>& rebuild_;
    int selected_;
    bool ok_ = true;
    std::string failedFile_;
    std::map<std::string, int> areas_;
    std::vector<int> opened_;
    std::vector<std::pair<int, uint32_t>> taken_;  // record locks recovery took
};

// Undoes entries newest first; false (with the file) when one could not be undone.
bool undoEntries(const std::vector<Entry>& entries, bool checkLocks, std::string* failedFile, int journalFd = -1,
          const std::set<std::string>& rebuild = {}) {
    Restorer restorer(checkLocks, journalFd, rebuild);
    if (!restorer.lockAll(entries)) {
        *failedFile = restorer.failedFile();
        return false;
    }
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        restorer.undo(*e);
    restorer.flush();
    bool ok = restorer.ok();
    *failedFile = restorer.failedFile();
    return ok;
}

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
    // Tables some of whose kept-back records could not be written: their
    // tags hold changes the table lost, and are built anew by the rollback.
    std::set<std::string> unwritten;
    // Tables the scope emptied, their whole copy in the journal: what is
    // appended to them needs no entry of its own.
    std::unordered_set<std::string> emptied;
    // Records kept locked for the scope by opens closed inside it, by path.
    std::unordered_map<std::string, std::unordered_set<uint32_t>> closedHolds;
    std::string message;
    std::vector<Entry> entries;
    // The records whose undo is written, by their file's path.
    std::unordered_map<std::string, std::unordered_set<uint32_t>> touched;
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
    // Other workstations' journals, open to see at once when a writer stops;
    // the list is read again when the folder changed.
    std::map<std::string, int> watched;
    struct timespec folderTime {};
    // On a local folder, change notices tell when a journal may have come,
    // so the folder is read again only then, whatever its time says.
    int notices = -1;
    // A child process makes its own: reading inherited ones takes the parent's.
    pid_t noticesOf = 0;
    std::string noticeFolder;
    // What each path's entries need, worked out once for the folders as
    // set: whether it is a scratch table's, and its name in the scope's
    // folder (see facts).
    struct PathFacts {
        bool scratch;
        std::string name;
    };
    std::unordered_map<std::string, PathFacts> facts;
    PathFacts relativeFacts;  // those of the relative path asked last
    ~JournalState();  // the spare journal goes with the process
};

std::vector<std::string> journalNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        const size_t suffix = std::strlen(JournalSuffix);
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > suffix && name.compare(name.size() - suffix, suffix, JournalSuffix) == 0)
                names.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    return names;
}

// A journal removed since it was opened: its writer committed, and a new
// journal of that writer has the same name.
bool removed(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_nlink == 0;
}

void unwatch(JournalState& s) {
    for (const auto& [path, fd] : s.watched)
        os::CloseFile(fd);
    s.watched.clear();
    s.folderTime = {};
}

void stopNotices(JournalState& s) {
    if (s.notices >= 0)
        os::CloseFile(s.notices);
    s.notices = -1;
    s.noticeFolder.clear();
}

// Whether a journal may have come into folder since the notices were last
// taken (true also when they were lost or stopped); *known false when the
// folder has no notices, and its time must tell.
bool journalMayHaveCome(JournalState& s, const std::string& folder, bool* known) {
    *known = true;
    if (s.notices < 0 || s.noticesOf != os::processId() || s.noticeFolder != folder) {
        stopNotices(s);
        const int dir = os::OpenFile(folder, O_RDONLY | O_DIRECTORY);
        const bool local = dir >= 0 && os::onLocalFileSystem(dir);
        if (dir >= 0)
            os::CloseFile(dir);
        const int fd = local ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
        if (fd >= 0 && inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0) {
            s.notices = fd;
            s.noticesOf = os::processId();
            s.noticeFolder = folder;
            return true;  // what came before the notices began is read now
        }
        if (fd >= 0)
            os::CloseFile(fd);
        *known = false;
        return true;
    }
    const size_t slash = s.path.rfind('/');
    const std::string own = slash == std::string::npos ? s.path : s.path.substr(slash + 1);
    const size_t suffix = std::strlen(JournalSuffix);
    bool come = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(s.notices, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // none left
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            const std::string name = e->len ? std::string(e->name) : std::string();
            if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED))
                come = true;
            else if (name != own && name.size() > suffix &&
                     name.compare(name.size() - suffix, suffix, JournalSuffix) == 0)
                come = true;
            if (e->mask & IN_IGNORED) {
                stopNotices(s);  // the folder went: made anew at the next look
                return true;
            }
        }
    }
    return come;
}

JournalState& state() {
    static JournalState s;
    return s;
}

// The journal's own descriptor, which the write barrier lets pass without
// taking the state's lock.
std::atomic<int> journalFd{-1};
// Whether some closed open keeps records locked for the scope: a record
// lock looks no further while none does.
std::atomic<bool> anyClosedHolds{false};

void setJournalFd(JournalState& s, int fd) {
    s.fd = fd;
    journalFd.store(fd, std::memory_order_relaxed);
}

std::string hostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return "host";
    std::string name(host);
    for (char& c : name)
        if (c == '/' || c == '.')
            c = '_';
    return name;
}

// The file's name inside the scope's folder, or its whole path when it lies elsewhere.
std::string relative(const std::string& folder, const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            full = std::string(cwd) + "/" + full;
    }
    const std::string prefix = folder + "/";
    return full.compare(0, prefix.size(), prefix) == 0 ? full.substr(prefix.size()) : full;
}

std::string relative(const JournalState& s, const std::string& path) { return relative(s.scopeFolder, path); }

std::string absolute(const std::string& folder, const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : folder + "/" + path;
}

std::string wholeFolderPath(std::string folder) {
    if (!folder.empty() && folder[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            folder = std::string(cwd) + "/" + folder;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string realFolder(const std::string& folder) {
    if (folder.empty())
        return folder;
    char* real = realpath(folder.c_str(), nullptr);
    if (!real)
        return wholeFolderPath(folder);
    std::string out = wholeFolderPath(real);
    free(real);
    return out;
}

bool under(const std::string& folder, const std::string& path) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// A company table is never taken for a scratch one, wherever the folders lie.
bool isScratch(const JournalState& s, const std::string& path) {
    if (s.scratch.empty())
        return false;
    const std::string full = wholeFolderPath(path);
    if (under(s.folder, full) || under(s.folderReal, full))
        return false;
    return under(s.scratch, full) || under(s.scratchReal, full);
}

// Every undo entry and record lock asks both of its file's path: asked of
// the folders' strings each time, that cost more than the entry's own write.
// A relative path follows the working folder, so only a whole one is kept.
// REQUIRES: the answer is used before the next call (it may be the one
// kept for a relative path).
const JournalState::PathFacts& factsOf(JournalState& s, const std::string& path) {
    if (auto known = s.facts.find(path); known != s.facts.end())
        return known->second;
    JournalState::PathFacts facts{isScratch(s, path), relative(s, path)};
    if (!path.empty() && path[0] == '/')
        return s.facts.emplace(path, std::move(facts)).first->second;
    s.relativeFacts = std::move(facts);
    return s.relativeFacts;
}

// Writes what waits in s.pending, the entries added to it last among them;
// should the write fail, those are dropped again (from byte kept on) and
// what waited before them waits on. The buffer keeps its room for the next.
bool writePendingFrom(JournalState& s, size_t kept) {
    if (s.pending.empty())
        return true;
    if (!os::WriteAt(s.fd, s.pending.data(), s.pending.size(), s.size)) {
        s.pending.resize(kept);
        return false;
    }
    s.unflushed = true;
    s.size += s.pending.size();
    s.bytes += s.pending.size();
    s.pending.clear();
    if (s.pending.capacity() > SpillBytes)
        std::string().swap(s.pending);  // a rebuild's entries leave no buffer of their size behind
    return true;
}

bool writeRaw(JournalState& s, const std::string& bytes) {
    const size_t kept = s.pending.size();
    s.pending += bytes;
    return writePendingFrom(s, kept);
}

// What waits goes out before a data file changes again.
bool writePending(JournalState& s) { return writePendingFrom(s, s.pending.size()); }

// Lets go of the spare journal; removed when this process made it.
void dropSpare(JournalState& s) {
    if (s.spare < 0)
        return;
    if (s.spareOwner == os::processId())
        os::RemoveFile(s.sparePath);  // before the lock goes with the descriptor
    os::CloseFile(s.spare);
    s.spare = -1;
}

JournalState::~JournalState() { dropSpare(*this); }

// Zeroes the journal's head on the disk: recovery reads nothing from a
// journal without one. The head lies inside the first page, which a disk
// writes whole or not at all, so no power cut during the flush can leave a
// shorter journal: the whole of it stays readable, or none. Not the counted
// write of the file layer: it changes no data.
bool forgetHead(int fd) {
    const char zeros[sizeof Magic] = {};
    return os::WriteUncountedAt(fd, zeros, sizeof zeros, 0) && os::SyncFile(fd);
}

// Empties the committed scope's journal on the disk, so that no power cut
// can bring its entries back to undo the document. A small one is kept as
// the spare; a larger one is cut to nothing, then removed (its head gone,
// what becomes of the rest does not matter). False when it could not be
// emptied: the scope is then not committed.
bool emptyOnDisk(JournalState& s) {
    if (s.fd < 0)
        return true;
    if (!forgetHead(s.fd))
        return false;
    ++s.flushes;
    if (s.size > SpareLimit) {
        os::TruncateFile(s.fd, 0);
        return true;
    }
    s.spare = s.fd;
    s.sparePath = s.path;
    s.spareFolder = s.scopeFolder;
    s.spareOwner = os::processId();
    setJournalFd(s, -1);
    return true;
}

// Takes the spare journal as this scope's, when it is this process's and
// lies in the scope's folder.
bool reuseSpare(JournalState& s) {
    if (s.spare >= 0 && (s.spareOwner != os::processId() || s.spareFolder != s.scopeFolder))
        dropSpare(s);
    if (s.spare < 0)
        return false;
    setJournalFd(s, s.spare);
    s.path = s.sparePath;
    s.spare = -1;
    return true;
}

// This process's journal, in use or spare; empty when there is none.
std::string ownJournal(const JournalState& s) {
    return s.fd >= 0 ? s.path : s.spare >= 0 ? s.sparePath : std::string();
}

// Begins a generation of the journal at its start: entries a spare still
// holds after the head are of another salt, so they end what is read.
bool writeHead(JournalState& s) {
    s.salt = s.salt ? s.salt + 1 : (uint64_t(std::random_device{}()) << 32 | std::random_device{}());
    s.seed = seedOf(s.salt);
    std::string head(Magic, sizeof Magic);
    put64(head, s.salt);
    if (!s.message.empty())
        encodeInto(head, Entry{EntryMessage, "", 0, 0, s.message}, "", s.seed);
    return writeRaw(s, head);
}

// REQUIRES: s.active.
bool ensureOpen(JournalState& s) {
    if (s.fd >= 0)
        return true;
    if (reuseSpare(s)) {
        s.size = 0;
        return writeHead(s);
    }
    if (s.token.empty())
        s.token = std::to_string(std::random_device{}());
    s.path = s.scopeFolder + "/Journal-" + hostName() + "-" + std::to_string(os::processId()) + "-" + s.token + JournalSuffix;
    RecoveryLock shared(s.scopeFolder, LOCK_SH);
    const int fd = os::OpenFile(s.path, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    // Locked before the recovery lock goes: recovery never sees it unlocked.
    if (!os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, 0)) {
        os::CloseFile(fd);
        os::RemoveFile(s.path);
        return false;
    }
    setJournalFd(s, fd);
    s.size = 0;
    // The journal's name must outlast a power cut as its entries do; it is
    // kept and reused, so the folder is flushed once for it.
    return os::SyncFolder(s.scopeFolder) && writeHead(s);
}

void discard(JournalState& s, bool remove) {
    if (s.fd >= 0) {
        if (remove)
            os::RemoveFile(s.path);  // before the lock goes with the descriptor
        os::CloseFile(s.fd);
        setJournalFd(s, -1);
    }
    for (DbfFile* file : s.holders) {
        file->dropKeptBack();  // nothing is left there by a commit or a rollback
        file->releaseScopeHolds();
    }
    s.holders.clear();
    s.entries.clear();
    s.touched.clear();
    s.pending.clear();
    s.keptBack = 0;
    s.unwritten.clear();
    s.closedHolds.clear();
    s.emptied.clear();
    anyClosedHolds = false;
    s.unflushed = false;
    os::ArmWriteBarrier(false);
    s.message.clear();
    s.size = 0;
    s.active = false;
}

// Writes the entries waiting and brings the journal to the disk; the write
// barrier is then lifted until the next entry.
bool flushJournal(JournalState& s) {
    if (s.fd >= 0 && !writePending(s))
        return false;
    if (s.fd >= 0 && s.unflushed) {
        if (!os::SyncFile(s.fd))
            return false;
        ++s.flushes;
        s.unflushed = false;
    }
    os::ArmWriteBarrier(false);
    return true;
}

// Takes an undo entry, before the change it undoes. It waits in memory with
// the change (kept back in its table), and both go out at the scope's end,
// the entry first and on the disk before the change is written; any other
// write of a file meanwhile brings the entries to the disk first (the write
// barrier). An emptied table's copy goes to the disk at once.
bool record(JournalState& s, Entry e, bool flushNow = false) {
    // Scratch tables only: a plain file there (the label queue) outlives documents.
    const JournalState::PathFacts& facts = factsOf(s, e.path);
    if (e.kind != EntryLength && facts.scratch) {
        e.inFile = false;
        s.entries.push_back(std::move(e));
        return true;
    }
    if (!ensureOpen(s))
        return false;
    // The barrier lets a write in the scratch folder pass, the label queue's
    // too: the entry that cuts it back goes to the disk before it.
    flushNow = flushNow || facts.scratch;
    const size_t kept = s.pending.size();
    encodeInto(s.pending, e, facts.name, s.seed);
    os::ArmWriteBarrier(true);
    if (flushNow && !flushJournal(s)) {
        s.pending.resize(kept);
        return false;
    }
    s.entries.push_back(std::move(e));
    return true;
}

// The write barrier: a write of a company file waits for the journal's
// entries to reach the disk. The journal itself and scratch tables pass.
bool orderBeforeWrite(int fd, const std::string& path) {
    if (fd == journalFd.load(std::memory_order_relaxed))
        return true;
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    // A rollback writes back what is on the disk already, or what its own
    // undo entries restore.
    if (s.undoing || (s.pending.empty() && !s.unflushed))
        return true;
    if (!path.empty() && factsOf(s, path).scratch)
        return true;
    return flushJournal(s);
}

// Takes back every hot journal in folder, adding the message of each
// document to said; false when one could not be taken back. With always,
// the recovery lock is waited for even when no other journal is seen, so a
// recovery under way at another workstation ends first.
bool recover(const std::string& folder, std::vector<std::string>* said, bool always = false);

void hold(JournalState& s, DbfFile& file, uint32_t recNo) {
    file.holdForScope(recNo);
    s.holders.insert(&file);
}

}  // namespace

void SetJournalFolder(const std::string& folder) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.folder = folder.empty() ? folder : wholeFolderPath(folder);
    s.folderReal = realFolder(s.folder);
    s.facts.clear();
    if (!s.active)
        dropSpare(s);
    unwatch(s);
    stopNotices(s);
}

void SetScratchFolder(const std::string& folder) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.scratch = folder.empty() ? folder : wholeFolderPath(folder);
    s.scratchReal = realFolder(s.scratch);
    s.facts.clear();
}

bool ScratchFile(int fd) {
    {
        JournalState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.scratch.empty())
            return false;
    }
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof name - 1)
        return false;  // not known: taken for a company file
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return isScratch(s, std::string(name, static_cast<size_t>(n)));
}

std::string JournalFolder() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.folder;
}

void SetJournalMessage(const std::string& message) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || message == s.message)
        return;
    s.message = message;
    // Goes out with the entries; the head of a journal made later holds it.
    if (s.fd >= 0)
        encodeInto(s.pending, Entry{EntryMessage, "", 0, 0, message}, "", s.seed);
}

bool JournalBeforeOverwrite(DbfFile& file, uint32_t recNo) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    std::unordered_set<uint32_t>& touched = s.touched[file.path()];
    if (!touched.count(recNo)) {
        std::string before(static_cast<size_t>(file.recordSize()), ' ');
        if (!file.readRecord(recNo, before.data()))
            return true;  // not in the file: the write is refused on its own
        if (!record(s, Entry{EntryImage, file.path(), recNo, 0, std::move(before)}))
            return false;
        touched.insert(recNo);
    }
    hold(s, file, recNo);
    return true;
}

bool JournalBeforeAppend(DbfFile& file, uint32_t recNo, const char* image) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    // A table the scope emptied is put back whole from its copy.
    if (!s.emptied.count(file.path()) &&
        !record(s, Entry{EntryAppend, file.path(), recNo, 0, fingerprint(image, file.recordSize())}))
        return false;
    s.touched[file.path()].insert(recNo);
    hold(s, file, recNo);
    return true;
}

bool JournalBeforeZap(DbfFile& file) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    const int fd = os::OpenFile(file.path(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool copied = fstat(fd, &st) == 0;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const JournalState::PathFacts& facts = factsOf(s, file.path());
    if (copied && facts.scratch) {
        std::string image(static_cast<size_t>(size), '\0');
        copied = os::ReadAt(fd, image.data(), image.size(), 0) &&
                 record(s, Entry{EntryFile, file.path(), 0, size, std::move(image)});
    } else if (copied) {
        // Streamed from the table into the journal and flushed, never held
        // whole in memory: the balance rebuild empties the whole ledger.
        copied = ensureOpen(s) && flushJournal(s);
        Entry e{EntryFile, file.path(), 0, size, ""};
        std::string head;
        encodeInto(head, e, facts.name, s.seed);
        head.resize(head.size() - 4);  // the sum goes after the bytes
        const uint32_t bytesSize = static_cast<uint32_t>(size);
        std::memcpy(head.data() + head.size() - 4, &bytesSize, 4);
        uint32_t sum = checksum(head.data(), head.size(), s.seed);
        e.journalAt = s.size + head.size();
        copied = copied && bytesSize == size && os::WriteAt(s.fd, head.data(), head.size(), s.size) &&
                 copyBetween(fd, 0, s.fd, e.journalAt, size, &sum) &&
                 os::WriteAt(s.fd, &sum, sizeof sum, e.journalAt + size) && os::SyncFile(s.fd);
        if (copied) {
            s.size = e.journalAt + size + sizeof sum;
            s.bytes += head.size() + size + sizeof sum;
            ++s.flushes;
            s.entries.push_back(std::move(e));
            s.emptied.insert(file.path());
        }
    }
    os::CloseFile(fd);
    return copied;
}

bool JournalBeforePlainAppend(const std::string& path, uint64_t length) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    std::unordered_set<uint32_t>& touched = s.touched[path];
    if (touched.count(PlainFileKey))
        return true;
    if (!record(s, Entry{EntryLength, path, 0, length, ""}))
        return false;
    touched.insert(PlainFileKey);
    return true;
}

void JournalHold(DbfFile& file, uint32_t recNo) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    hold(s, file, recNo);
}

void JournalAfterAppend(DbfFile& file, uint32_t recNo) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return;
    for (auto e = s.entries.rbegin(); e != s.entries.rend(); ++e) {
        if (e->kind == EntryAppend && e->recNo == recNo && e->path == file.path()) {
            if (!e->inFile) {
                e->length = AppendWritten;
                return;
            }
            if (s.fd < 0)
                return;
            // It goes out with the next entry, or before the record is
            // written again, whichever comes first; until it is in the file
            // recovery tells the record by its bytes, which are as appended.
            encodeInto(s.pending, Entry{EntryAppended, "", recNo, 0, ""}, factsOf(s, file.path()).name, s.seed);
            e->length = AppendWritten;
            return;
        }
    }
}

bool JournalKeepsBack(const DbfFile& file) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.active && s.scopeOwner == os::processId() && !s.undoing && !factsOf(s, file.path()).scratch;
}

bool JournalAppendChanged(DbfFile& file, uint32_t recNo, const char* image) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing || s.emptied.count(file.path()))
        return true;
    // The newest fingerprint is the one the slot will hold; recovery takes
    // back the record when it holds any of them.
    return record(s, Entry{EntryAppend, file.path(), recNo, 0, fingerprint(image, file.recordSize())});
}

void JournalKeptBack(size_t bytes) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.keptBack += bytes;
}

namespace {

// Writes what the scope's tables keep back, its undo on the disk first;
// false when some of it could not be written.
bool writeKeptBack(JournalState& s, std::unique_lock<std::recursive_mutex>& lock) {
    if (!flushJournal(s))
        return false;
    const std::set<DbfFile*> files = s.holders;
    s.keptBack = 0;
    lock.unlock();  // the writes meet the barrier, which asks here
    bool written = true;
    std::vector<std::string> failed;
    for (DbfFile* file : files)
        if (!file->writeKeptBack()) {
            written = false;
            failed.push_back(file->path());
        }
    lock.lock();
    s.unwritten.insert(failed.begin(), failed.end());
    return written;
}

}  // namespace

bool JournalMakeRoom() {
    JournalState& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.active || s.undoing || (s.keptBack < SpillBytes && s.pending.size() < SpillBytes))
        return true;
    return writeKeptBack(s, lock);
}

bool JournalWriteKeptBack() {
    JournalState& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.active)
        return true;
    return writeKeptBack(s, lock);
}

void JournalForget(DbfFile& file) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.holders.erase(&file) == 0 || !s.active || s.scopeOwner != os::processId())
        return;
    const std::vector<uint32_t> held = file.scopeHeldRecords();
    if (held.empty())
        return;
    s.closedHolds[file.path()].insert(held.begin(), held.end());
    anyClosedHolds = true;
}

bool JournalHeldByScope(const DbfFile& file, uint32_t recNo) {
    if (!anyClosedHolds.load(std::memory_order_relaxed))
        return false;
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.scopeOwner != os::processId())
        return false;
    auto held = s.closedHolds.find(file.path());
    return held != s.closedHolds.end() && held->second.count(recNo) > 0;
}

void JournalBegin() {
    os::SetWriteBarrier(&orderBeforeWrite);
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    discard(s, true);
    if (s.scopeFolder != s.folder)
        s.facts.clear();
    s.scopeFolder = s.folder;
    s.active = !s.folder.empty();
    s.scopeOwner = os::processId();
}

bool JournalPrepare(const std::string& path) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing || s.fd >= 0 || factsOf(s, path).scratch)
        return true;
    return ensureOpen(s);
}

bool JournalCommit() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    // Emptied on the disk before the scope's locks go: past this point no
    // recovery can take the document back, nor undo a later writer's work.
    if (!emptyOnDisk(s))
        return false;
    discard(s, true);
    return true;
}

bool JournalRollback() {
    JournalState& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.active)
        return true;
    std::vector<Entry> entries = std::move(s.entries);
    const std::set<std::string> unwritten = std::move(s.unwritten);
    const int journal = s.fd;
    s.undoing = true;
    lock.unlock();  // the undo writes through the file layer, which asks here
    std::string failedFile;
    const bool undone = undoEntries(entries, false, &failedFile, journal, unwritten);
    lock.lock();
    s.undoing = false;
    // Undone whole: its head goes from the disk before the locks go, as at
    // a commit, then the file (a removal alone may not outlast a power cut,
    // and the undo must not be made again over what others write next).
    // Not undone whole: the journal stays for recovery to try again.
    if (undone && s.fd >= 0)
        forgetHead(s.fd);
    discard(s, undone);
    return undone;
}

namespace {

// Whether the journal open as fd holds an undo entry for the record (its
// file named as journals name it).
bool names(int fd, const std::string& file, uint32_t recNo) {
    // A peer's journal between its documents is emptied: its head alone
    // says it names nothing, without reading the rest at every record lock.
    char head[sizeof Magic];
    if (!os::ReadAt(fd, head, sizeof head, 0) || !isJournalHead(head))
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    std::string data(static_cast<size_t>(st.st_size), '\0');
    if (!os::ReadAt(fd, data.data(), data.size(), 0))
        return false;
    for (const Entry& e : decode(data))
        if ((e.kind == EntryImage || e.kind == EntryAppend) && e.recNo == recNo && e.path == file)
            return true;
    return false;
}

// Brings s.watched up to date with the other workstations' journals in
// folder, looking at the folder again only when one may have come since
// the last look. False when the folder cannot be looked at.
bool watchPeers(JournalState& s, const std::string& folder) {
    bool noticed = true;
    const bool come = journalMayHaveCome(s, folder, &noticed);
    struct stat st {};
    if (!noticed && stat(folder.c_str(), &st) != 0)
        return false;
    if (noticed ? come
                : st.st_mtim.tv_sec != s.folderTime.tv_sec || st.st_mtim.tv_nsec != s.folderTime.tv_nsec) {
        std::map<std::string, int> now;
        for (const std::string& path : journalNames(folder)) {
            if (path == ownJournal(s))
                continue;
            auto known = s.watched.find(path);
            if (known != s.watched.end() && !removed(known->second)) {
                now.insert(*known);
                s.watched.erase(known);
            } else if (const int fd = os::OpenFile(path, O_RDONLY); fd >= 0) {
                now.emplace(path, fd);
            }
        }
        unwatch(s);
        s.watched = std::move(now);
        // The folder's time moves in coarse steps: a journal made within
        // the step just read leaves it as it is, so a time that recent
        // does not spare the next look.
        struct timespec clock {};
        clock_gettime(CLOCK_REALTIME, &clock);
        if (!noticed && clock.tv_sec - st.st_mtim.tv_sec > 1)
            s.folderTime = st.st_mtim;
    }
    return true;
}

// Whether folder, the one this process's journal lies in, is known to hold
// no other workstation's journal: nothing there to take back.
bool noPeerJournals(const std::string& folder) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (folder.empty() || folder != (s.active ? s.scopeFolder : s.folder) || !watchPeers(s, folder))
        return false;
    return std::all_of(s.watched.begin(), s.watched.end(), [](const auto& peer) { return removed(peer.second); });
}

}  // namespace

bool JournalSettled(const DbfFile& file, uint32_t recNo) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    // No other workstation's journal names a scratch table.
    if (s.undoing || factsOf(s, file.path()).scratch)
        return true;
    // Outside a scope too: a document re-reads what it depends on under
    // locks it takes before its scope begins.
    const std::string folder = s.active ? s.scopeFolder : s.folder;
    if (folder.empty() || !watchPeers(s, folder))
        return true;
    // A journal nobody holds locked is a writer that stopped. One held
    // locked is a writer at work, which never lets go of a record it changed
    // before its journal is gone. So one that names this record is held by a
    // writer whose locks are going as it dies (the system may let the
    // record's go first), or by a recovery taking it back: either must end
    // before the record is read.
    std::string name;
    for (const auto& [path, fd] : s.watched) {
        if (removed(fd))
            continue;
        if (name.empty())
            name = folder == s.scopeFolder ? factsOf(s, file.path()).name : relative(folder, file.path());
        if (!os::FileLock(fd).LockedByOther(0, 0, os::LockKind::Shared) || names(fd, name, recNo))
            return false;
    }
    return true;
}

bool JournalTakeBack() {
    // The recovery may need to write an index this process gathers changes
    // to: they go out, and its lock is let go, before the wait for it.
    NsxFile::PauseGathers();
    std::string folder;
    {
        JournalState& s = state();
        std::lock_guard lock(s.mutex);
        folder = s.active ? s.scopeFolder : s.folder;
    }
    if (folder.empty())
        return true;
    // Waits for a recovery under way at another workstation to end.
    std::vector<std::string> messages;
    const bool whole = recover(folder, &messages, true);
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.recovered.insert(s.recovered.end(), messages.begin(), messages.end());
    return whole;
}

std::vector<std::string> TakeRecoveryMessages() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.recovered, {});
}

uint64_t JournalBytes() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.bytes;
}

uint64_t JournalFlushes() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.flushes;
}

std::vector<std::string> RecoverJournals(const std::string& folder) {
    std::vector<std::string> messages;
    recover(folder, &messages);
    return messages;
}

namespace {

bool recover(const std::string& folderPath, std::vector<std::string>* said, bool always) {
    const std::string folder = wholeFolderPath(folderPath);
    std::vector<std::string>& messages = *said;
    bool whole = true;
    auto journals = [&folder] { return journalNames(folder); };
    const std::string own = [] {
        JournalState& s = state();
        std::lock_guard lock(s.mutex);
        return ownJournal(s);
    }();
    // The common case costs a look at the folder's change notices, or at
    // the folder itself.
    if (!always && noPeerJournals(folder))
        return true;
    auto candidates = journals();
    candidates.erase(std::remove(candidates.begin(), candidates.end(), own), candidates.end());
    if (candidates.empty() && !always)
        return true;
    RecoveryLock exclusive(folder, LOCK_EX);
    for (const std::string& path : journals()) {
        if (path == own)
            continue;
        const int fd = os::OpenFile(path, O_RDWR);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        // Locked: its writer is at work. Removed: committed meanwhile; the
        // name may by now be that writer's next journal, even on the same
        // inode number, so the file opened must itself be still linked.
        if (!os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, 0) || fstat(fd, &held) != 0 ||
            held.st_nlink == 0 || stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            os::CloseFile(fd);
            continue;
        }
        std::string data(static_cast<size_t>(held.st_size), '\0');
        const bool read = os::ReadAt(fd, data.data(), data.size(), 0);
        std::vector<Entry> entries = read ? decode(data) : std::vector<Entry>{};
        std::string message;
        std::vector<Entry> undo;
        for (Entry& e : entries) {
            if (e.kind == EntryMessage) {
                message = e.bytes;
                continue;
            }
            e.path = absolute(folder, e.path);
            if (e.kind == EntryAppended) {
                for (auto a = undo.rbegin(); a != undo.rend(); ++a)
                    if (a->kind == EntryAppend && a->recNo == e.recNo && a->path == e.path) {
                        a->length = AppendWritten;
                        break;
                    }
                continue;
            }
            undo.push_back(std::move(e));
        }
        std::string failedFile;
        // What recovery writes back is no change of a scope open here.
        {
            std::lock_guard lock(state().mutex);
            state().undoing = true;
        }
        const bool undone = read && undoEntries(undo, true, &failedFile);
        {
            std::lock_guard lock(state().mutex);
            state().undoing = false;
        }
        if (undone) {
            // Its head gone first: a name removed may come back after a power
            // cut, and the undo must not be made again over later work.
            forgetHead(fd);
            os::RemoveFile(path);
            if (!undo.empty())
                messages.push_back(message.empty() ? UnnamedMessage : message);
        } else {
            whole = false;
            messages.push_back("A document left unfinished when the program stopped could not be taken back yet: " +
                               (failedFile.empty() ? path : failedFile) +
                               " could not be written. It will be tried again at the next start.");
        }
        os::CloseFile(fd);
    }
    return whole;
}

}  // namespace

}  // namespace xb
