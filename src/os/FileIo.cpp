/*
 * Every file operation the program makes goes through here, on descriptors and paths, for use by
 * callers and tests. Each call is counted per operation kind, and a test can make the nth call of
 * a kind fail, refuse writes to files whose names end a certain way, or put a barrier in front of
 * writes. The first failure is kept with its path and error until cleared, and DescribeFileFailure
 * turns it into a sentence for the user. Descriptor names are remembered at open so failures and
 * trace records can name the file. While tracing, every change, flush, create, remove and rename
 * is appended as a record to a trace file.
 */
#include "os/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "os/Paths.h"

namespace os {

namespace {

// The size of the per-operation arrays; each FileOp value is used as an index into them.
constexpr size_t OpKinds = 6;

struct Fault {
    // Compared against the kind's call count after it is incremented, and reset to 0 once it
    // fires, so one arming fails exactly one call.
    std::atomic<uint64_t> at{0};  // the call number that fails; 0 none
    std::atomic<int> error{0};
};

// A file that keeps refusing writes (FailWritesTo).
struct RefusingFile {
    std::string nameEnd;  // lower case; empty: none
    uint64_t from = 0;    // the write to such a file that fails first
    uint64_t count = 0;   // how many in a row fail from there
    uint64_t writes = 0;  // writes to such files since armed
    int error = 0;
};

// Counters, the trace descriptor and the armed flags are atomics, read without the lock; the mutex
// guards names, refusing and failure.
struct State {
    std::array<std::atomic<uint64_t>, OpKinds> calls{};
    std::array<Fault, OpKinds> faults;
    // A fast path: while false, no call looks at faults or the refusing file.
    std::atomic<bool> anyFault{false};
    std::mutex mutex;
    RefusingFile refusing;
    std::unordered_map<int, std::string> names;
    std::optional<FileFailure> failure;
    std::atomic<WriteBarrier> barrier{nullptr};
    std::atomic<bool> barrierArmed{false};
    std::atomic<int> trace{-1};  // the trace file's descriptor while tracing
};

State& state() {
    static State s;
    return s;
}

size_t slot(FileOp op) { return static_cast<size_t>(op); }

// Counts the call; true when the test seam makes it fail (errno set).
bool injected(FileOp op) {
    State& s = state();
    // Counted before the check, so FileCalls sees calls that were made to fail as well.
    const uint64_t n = ++s.calls[slot(op)];
    if (!s.anyFault.load(std::memory_order_relaxed))
        return false;
    Fault& f = s.faults[slot(op)];
    if (f.at.load() != n)
        return false;
    errno = f.error.load();
    // Disarmed after firing: the next call of the same kind with a matching number passes.
    f.at = 0;
    return true;
}

std::string nameOf(int fd) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto found = s.names.find(fd);
    return found == s.names.end() ? std::string() : found->second;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Counts a write or truncation of fd; true when the test seam's refusing
// file makes it fail (errno set).
bool refused(int fd) {
    State& s = state();
    if (!s.anyFault.load(std::memory_order_relaxed))
        return false;
    // Done before taking the lock, because nameOf takes the same mutex.
    const std::string name = lowerCase(ExtractFileName(nameOf(fd)));
    std::lock_guard lock(s.mutex);
    RefusingFile& r = s.refusing;
    if (r.nameEnd.empty() || name.size() < r.nameEnd.size() ||
        name.compare(name.size() - r.nameEnd.size(), r.nameEnd.size(), r.nameEnd) != 0)
        return false;
    // Writes are numbered from 1. With from 3 and count 2, writes 3 and 4 fail and write 5 passes;
    // a write to a non-matching name is not counted.
    if (++r.writes < r.from || r.writes - r.from >= r.count)
        return false;
    errno = r.error;
    return true;
}

bool failed(FileOp op, const std::string& path) {
    // Saved first, since locking and building the FileFailure may change errno; it is put back so
    // callers can still read it.
    const int error = errno;
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Only the first failure is kept until ClearFileFailure; later ones are dropped.
    if (!s.failure)
        s.failure = FileFailure{op, path, error};
    errno = error;
    // Always false, so a caller can return failed(...) directly.
    return false;
}

bool failedOn(FileOp op, int fd) { return failed(op, nameOf(fd)); }

// False when the barrier refuses the write of fd.
bool passBarrier(int fd) {
    State& s = state();
    if (!s.barrierArmed.load(std::memory_order_relaxed))
        return true;
    const WriteBarrier barrier = s.barrier.load();
    // An unset barrier lets every write through even while armed.
    return !barrier || barrier(fd, nameOf(fd));
}

void remember(int fd, const std::string& path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.names[fd] = path;
}

bool tracing() { return state().trace.load(std::memory_order_relaxed) >= 0; }

// Appends one record; a record is one write to a file opened for appending,
// which the system makes whole before any other process's.
void traceRecord(TraceHead head, const std::string& name, const void* data = nullptr) {
    const int fd = state().trace.load(std::memory_order_relaxed);
    if (fd < 0)
        return;
    // head.length doubles as the data length, but only counts when data is given; size covers the
    // whole record: head, name and data.
    const size_t dataLength = data ? static_cast<size_t>(head.length) : 0;
    head.pid = static_cast<int32_t>(getpid());
    head.nameLength = static_cast<uint32_t>(name.size());
    head.size = static_cast<uint32_t>(sizeof head + name.size() + dataLength);
    iovec parts[3] = {{&head, sizeof head},
                      {const_cast<char*>(name.data()), name.size()},
                      {const_cast<void*>(data), dataLength}};
    (void)!writev(fd, parts, 3);
}

TraceHead headOf(TraceKind kind, const struct stat& file) {
    TraceHead head{};
    head.kind = kind;
    head.device = file.st_dev;
    head.inode = file.st_ino;
    return head;
}

// A change or flush of the open file fd.
void traceFile(TraceKind kind, int fd, uint64_t offset, uint64_t length, const void* data = nullptr) {
    struct stat file {};
    if (fstat(fd, &file) != 0)
        return;
    TraceHead head = headOf(kind, file);
    head.offset = offset;
    head.length = length;
    traceRecord(head, nameOf(fd), data);
}

// The folder holding the name path; false when it cannot be found.
bool holderOf(const std::string& path, struct stat& holder) {
    // "a/b" gives "a", "/x" gives "/", and a bare "x" gives ".".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return stat(folder.c_str(), &holder) == 0;
}

// A name made or removed in its folder: file is what it names.
void traceName(TraceKind kind, const std::string& path, const struct stat& file) {
    TraceHead head = headOf(kind, file);
    struct stat holder {};
    if (holderOf(path, holder)) {
        head.folderDevice = holder.st_dev;
        head.folderInode = holder.st_ino;
    }
    traceRecord(head, path);
}

// The file now named to, named from before.
void traceRename(const std::string& from, const std::string& to, const struct stat& file) {
    struct stat was {}, is {};
    // When the two names lie in different folders, or a folder cannot be found, the rename is
    // written as a removal followed by a creation.
    if (!holderOf(from, was) || !holderOf(to, is) || was.st_dev != is.st_dev || was.st_ino != is.st_ino) {
        traceName(TraceKind::Remove, from, file);
        traceName(TraceKind::Create, to, file);
        return;
    }
    TraceHead head = headOf(TraceKind::Rename, file);
    head.folderDevice = is.st_dev;
    head.folderInode = is.st_ino;
    // The new name travels as the record's data, with the old name as the record's name.
    head.length = to.size();
    traceRecord(head, from, to.data());
}

// A path made absolute and plain, without a trailing "/" (but "/" itself).
std::string wholePath(const std::string& path) {
    // An empty path means the current folder; a relative one stays relative if the current folder
    // cannot be read. "/a/b/../c/" becomes "/a/c".
    std::filesystem::path whole(path.empty() ? "." : path);
    if (whole.is_relative()) {
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (!error)
            whole = here / whole;
    }
    std::string text = whole.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The folder holding path as the user knows it; none for no path.
std::string shownFolder(const std::string& path) { return path.empty() ? "" : ShownPath(ExtractFilePath(path)); }

bool writeAt(int fd, const void* buf, size_t n, uint64_t offset) {
    // Checked once per call, before any bytes go out, so a refused write leaves the file
    // untouched.
    if (refused(fd))
        return failedOn(FileOp::Write, fd);
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t put = pwrite(fd, p, n, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that makes no progress would loop forever, so it is reported as a full disk.
            if (put == 0)
                errno = ENOSPC;
            return failedOn(FileOp::Write, fd);
        }
        if (tracing())
            traceFile(TraceKind::Write, fd, offset, static_cast<uint64_t>(put), p);
        p += put;
        n -= static_cast<size_t>(put);
        offset += static_cast<uint64_t>(put);
    }
    return true;
}

}  // namespace

int OpenFile(const std::string& path, int flags, int mode) {
    const FileOp op = (flags & O_CREAT) ? FileOp::Create : FileOp::Open;
    int fd = -1;
    if (!injected(op)) {
        // O_CLOEXEC keeps the descriptor from leaking into child processes; EINTR retries the
        // open.
        do
            fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        // A missing file asked for without create is an answer, not a failure.
        if (!(op == FileOp::Open && errno == ENOENT))
            failed(op, path);
        return -1;
    }
    remember(fd, path);
    if (tracing()) {
        struct stat file {};
        // Traced as a creation whenever O_CREAT is given, whether or not the file already existed.
        if ((flags & O_CREAT) && fstat(fd, &file) == 0)
            traceName(TraceKind::Create, path, file);
        if (flags & O_TRUNC)
            traceFile(TraceKind::Truncate, fd, 0, 0);
    }
    return fd;
}

int DuplicateFile(int fd) {
    // The copy gets the original's name, so failures on it are reported the same way.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0)
        remember(copy, nameOf(fd));
    return copy;
}

void CloseFile(int fd) {
    if (fd < 0)
        return;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // The name is forgotten before the close: afterwards the number may be reused by another
        // open, whose name this erase must not remove.
        s.names.erase(fd);
    }
    ::close(fd);
}

bool ReadAt(int fd, void* buf, size_t n, uint64_t offset) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t got = pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before n bytes counts as failure; read failures are not recorded as the
        // first failure.
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool WriteAt(int fd, const void* buf, size_t n, uint64_t offset) {
    // Counted writes go past the barrier and the call counter; WriteUncountedAt skips both, but a
    // refusing file still stops it.
    if (!passBarrier(fd) || injected(FileOp::Write))
        return failedOn(FileOp::Write, fd);
    return writeAt(fd, buf, n, offset);
}

bool WriteUncountedAt(int fd, const void* buf, size_t n, uint64_t offset) { return writeAt(fd, buf, n, offset); }

bool onLocalFileSystem(int fd) {
    struct statfs info;
    if (fstatfs(fd, &info) != 0)
        return false;
    switch (static_cast<uint32_t>(info.f_type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x65735546u:  // FUSE (sshfs and the like)
    case 0x00C36400u:  // Ceph
    case 0x5346414Fu:  // AFS
    case 0x01021997u:  // 9P
    case 0x73757245u:  // Coda
        return false;
    default:
        return true;
    }
}

bool SyncFile(int fd) {
    if (injected(FileOp::Flush))
        return failedOn(FileOp::Flush, fd);
    // The flush record is written before fdatasync, so it appears even when the sync fails.
    if (tracing())
        traceFile(TraceKind::Flush, fd, 0, 0);
    if (fdatasync(fd) != 0)
        return failedOn(FileOp::Flush, fd);
    return true;
}

bool TruncateFile(int fd, uint64_t length) {
    // A truncation is checked like a write: barrier, injected write fault, then the refusing file,
    // and fails as a write.
    if (!passBarrier(fd) || injected(FileOp::Write) || refused(fd))
        return failedOn(FileOp::Write, fd);
    int rc;
    do
        rc = ftruncate(fd, static_cast<off_t>(length));
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return failedOn(FileOp::Write, fd);
    if (tracing())
        traceFile(TraceKind::Truncate, fd, 0, length);
    return true;
}

bool RemoveFile(const std::string& path) {
    struct stat file {};
    // The file is looked up before unlink, since afterwards its device and inode can no longer be
    // read for the trace.
    const bool known = tracing() && lstat(path.c_str(), &file) == 0;
    if (injected(FileOp::Remove))
        return failed(FileOp::Remove, path);
    if (unlink(path.c_str()) != 0) {
        // A file already gone is an answer, not a failure.
        if (errno != ENOENT)
            failed(FileOp::Remove, path);
        return false;
    }
    if (known)
        traceName(TraceKind::Remove, path, file);
    return true;
}

bool RenameOver(const std::string& from, const std::string& to) {
    struct stat file {};
    // The source is looked up before the rename for the same reason; a failure is recorded under
    // the target path.
    const bool known = tracing() && lstat(from.c_str(), &file) == 0;
    if (injected(FileOp::Rename))
        return failed(FileOp::Rename, to);
    int rc;
    do
        rc = ::rename(from.c_str(), to.c_str());
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return failed(FileOp::Rename, to);
    if (known)
        traceRename(from, to, file);
    return true;
}

bool SyncFolder(const std::string& folder) {
    // Opened by a name ending in "/", so a failure is told as the folder's own.
    const int fd = OpenFile(folder.empty() || folder.back() == '/' ? folder : folder + '/', O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool refused = injected(FileOp::Flush);
    if (!refused && tracing())
        traceFile(TraceKind::FlushFolder, fd, 0, 0);
    const bool synced = !refused && fsync(fd) == 0;
    if (!synced)
        failedOn(FileOp::Flush, fd);
    CloseFile(fd);
    return synced;
}

void SetWriteBarrier(WriteBarrier barrier) { state().barrier = barrier; }

void ArmWriteBarrier(bool armed) { state().barrierArmed.store(armed, std::memory_order_relaxed); }

void NoteFileFailure(FileOp op, const std::string& path, int error) {
    errno = error;
    failed(op, path);
}

std::optional<FileFailure> FirstFileFailure() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.failure;
}

void ClearFileFailure() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.failure.reset();
}

std::string ShownPath(const std::string& path) {
    const std::string whole = wholePath(path);
    // With root "/opt/x", "/opt/x/data/f" is shown as "data/f"; "/opt/xy/f" and "/opt/x" itself
    // stay whole because the byte after the root must be a slash with something after it.
    const std::string root = wholePath(InstallRoot());
    if (whole.size() > root.size() + 1 && whole.compare(0, root.size(), root) == 0 && whole[root.size()] == '/')
        return whole.substr(root.size() + 1);
    return whole;
}

std::string DescribeFileFailure(const FileFailure& failure, const std::string& shown, const std::string& folder) {
    const std::string where = shownFolder(failure.path);
    // A path ending in "/" names a folder, as SyncFolder opens it, and then its file name is
    // empty.
    const bool ofFolder = !failure.path.empty() && failure.path.back() == '/';
    std::string file = shown.empty() ? ExtractFileName(failure.path) : shown;
    if (file.empty())
        file = !ofFolder ? "a file" : failure.op == FileOp::Open ? "the folder" : "the folder's list of files";
    const char* done = "written";
    switch (failure.op) {
    case FileOp::Open: done = "opened"; break;
    case FileOp::Create: done = "created"; break;
    case FileOp::Write: done = "written"; break;
    case FileOp::Flush: done = "saved to the disk"; break;
    case FileOp::Rename: done = "replaced"; break;
    case FileOp::Remove: done = "removed"; break;
    }
    const std::string what = file + " could not be " + done;
    // A folder given by the caller wins over the folder taken from the failure's path.
    const std::string disk = !folder.empty() ? folder : where.empty() ? "The disk" : "The disk holding " + where;
    switch (failure.error) {
    case CutShortError:
        return what + (where.empty() ? "" : " in " + where) + ": its last record is cut short.";
    case CountBehindError:
        return what + (where.empty() ? "" : " in " + where) + ": its header counts fewer records than its file holds.";
    case ENOSPC:
    case EDQUOT:
        return disk + " is full: " + what + ".";
    case EIO:
        return disk + " reported a read or write error: " + what + ".";
    case EROFS:
        return disk + " is read-only: " + what + ".";
    case EACCES:
    case EPERM:
        return (where.empty() ? "Permission was refused: " : "Permission was refused in " + where + ": ") + what + ".";
    default: {
        std::string sentence = what + (where.empty() ? "" : " in " + where) + ": " + std::strerror(failure.error) + ".";
        // The file name may begin in lower case, and this sentence starts with it.
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        return sentence;
    }
    }
}

void FailFileCall(FileOp op, uint64_t nth, int error) {
    State& s = state();
    Fault& f = s.faults[slot(op)];
    f.error = error;
    // The count is taken at arming: nth 1 fails the next call of the kind; with 10 calls made and
    // nth 2, call 12 fails.
    f.at = s.calls[slot(op)].load() + nth;
    s.anyFault = true;
}

void FailWritesTo(const std::string& nameEnd, uint64_t nth, int error, uint64_t count) {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        // Arming replaces any earlier refusing file and restarts its write count.
        s.refusing = RefusingFile{lowerCase(nameEnd), nth, count, 0, error};
    }
    s.anyFault = true;
}

uint64_t WritesToRefusingFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.refusing.writes;
}

void ClearFileFaults() {
    State& s = state();
    for (Fault& f : s.faults)
        f.at = 0;
    {
        std::lock_guard lock(s.mutex);
        s.refusing = RefusingFile{};
    }
    // Cleared last, after the individual faults, so the fast path is not switched off while a
    // fault is still armed.
    s.anyFault = false;
}

uint64_t FileCalls(FileOp op) { return state().calls[slot(op)].load(); }

bool StartFileTrace(const std::string& path) {
    // Opened directly, not through OpenFile, so the trace file is neither counted, named nor
    // traced itself; O_APPEND keeps each record whole.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Swapped in atomically; a trace already running is closed and replaced.
    const int before = state().trace.exchange(fd);
    if (before >= 0)
        ::close(before);
    return true;
}

void StopFileTrace() {
    const int fd = state().trace.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void TraceNote(const std::string& text) {
    TraceHead head{};
    head.kind = TraceKind::Note;
    traceRecord(head, text);
}

}  // namespace os
