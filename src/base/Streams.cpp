/*
 * Implements the streams. TStream's exact-count and copy helpers sit on the virtual Read, Write
 * and Seek, and THandleStream uses a POSIX descriptor. TFileStream opens the mapped path and
 * enforces Windows-style share modes with locks on bytes of a far region. The memory and string
 * streams share buffer helpers over their own position. ReadBuffer and WriteBuffer turn short
 * transfers into exceptions, and CopyFrom and LoadFromStream rely on that. TFileStream closes the
 * descriptors it opened, through closeHandles, on a refused open and in its destructor.
 */
#include "base/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>

#include "base/Exceptions.h"
#include "os/FileLock.h"
#include "os/Paths.h"

// ---------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A count of 0 never calls Read. A short read raises, and the bytes already read stay
    // consumed.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* source, int64_t count) {
    if (count == 0) {
        // A count of 0 means the whole source, so its position is reset before its size is taken.
        source->SetPosition(0);
        count = source->Size();
    }
    // A negative count or an empty source copies nothing and returns 0.
    if (count <= 0)
        return 0;
    const int64_t total = count;
    // The chunk holds at most 61440 bytes. Example: 100000 bytes move as 61440, then 38560.
    std::vector<char> chunk(static_cast<size_t>(std::min<int64_t>(count, 61440)));
    while (count > 0) {
        int64_t n = std::min<int64_t>(count, static_cast<int64_t>(chunk.size()));
        source->ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        count -= n;
    }
    return total;
}

int64_t TStream::Size() {
    // Works for any stream whose Seek returns the new position: the size is the end's position,
    // and the old position is restored afterwards.
    int64_t position = Seek(0, soFromCurrent);
    int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

// The base stream keeps its size as it is; the handle, memory and string streams override this.
void TStream::SetSize(int64_t) {}

// ---------------------------------------------------------------------------
// THandleStream

namespace {

// Repeats a transfer that may move fewer bytes than asked (Step gets the
// bytes done so far) until all count have moved, the handle has no more or
// it fails; an interrupted call is tried again. The bytes moved.
template <class Step>
int64_t transferAll(int64_t count, Step step) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = step(done);
        // errno is looked at only when the call failed, and an interrupted call is repeated from
        // the same point.
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means end of file or nothing written, and a negative result is an error. Either stops
        // the loop, and the bytes already moved are reported.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace

int64_t THandleStream::Read(void* buffer, int64_t count) {
    char* bytes = static_cast<char*>(buffer);
    return transferAll(count, [&](int64_t done) {
        // Each repeat carries on after the bytes already read, asking only for the rest.
        return ::read(handle_, bytes + done, static_cast<size_t>(count - done));
    });
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    const char* bytes = static_cast<const char*>(buffer);
    return transferAll(count, [&](int64_t done) {
        return ::write(handle_, bytes + done, static_cast<size_t>(count - done));
    });
}

int64_t THandleStream::Seek(int64_t offset, uint16_t origin) {
    // Any origin other than current or end counts as the beginning. A failed lseek returns -1 as
    // the position.
    int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
    return ::lseek(handle_, static_cast<off_t>(offset), whence);
}

void THandleStream::SetSize(int64_t newSize) {
    // ftruncate does not move the file offset, so the position is set first to leave it at the new
    // size.
    Seek(newSize, soFromBeginning);
    if (newSize < 0 || ::ftruncate(handle_, static_cast<off_t>(newSize)) != 0)
        throw EWriteError("Stream write error");
}

// ---------------------------------------------------------------------------
// TFileStream

namespace {

// Bytes of the share region: each open holds a shared lock on the bytes that
// describe its access and what it denies to others.
enum ShareByte : uint64_t { kReading = 0, kWriting = 1, kDenyingRead = 2, kDenyingWrite = 3, kShareBytes = 4 };

struct OpenRequest {
    bool create = false;
    bool read = false;
    bool write = false;
    bool denyRead = false;
    bool denyWrite = false;
};

bool parseMode(uint16_t mode, OpenRequest& request) {
    // The share mode is the 0x00F0 nibble; anything above fmShareDenyNone is refused.
    uint16_t share = mode & 0x00F0;
    if (share > fmShareDenyNone)
        return false;
    // fmCreate needs all eight of its bits set, and it always opens for reading and writing.
    if ((mode & fmCreate) == fmCreate) {
        request.create = true;
        request.read = request.write = true;
    } else {
        uint16_t access = mode & 0x0003;
        // An access value of 3 is refused. So is any bit outside the access and share bits, which
        // also catches a mode with only some of fmCreate's bits.
        if (access > fmOpenReadWrite || (mode & 0xFF0C) != 0)
            return false;
        // fmOpenRead (0) reads only, fmOpenWrite (1) writes only, and fmOpenReadWrite (2) does
        // both.
        request.read = access != fmOpenWrite;
        request.write = access != fmOpenRead;
    }
    // fmShareCompat and fmShareExclusive deny both; fmShareDenyWrite denies writes and
    // fmShareDenyRead denies reads. Plain fmCreate has share 0, so it opens exclusively.
    request.denyRead = share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyRead;
    request.denyWrite = share != fmShareDenyNone && share != fmShareDenyRead;
    return true;
}

// Declares this open's access and share mode on lockFd (a descriptor open for
// reading), unless it clashes with another open of the same file. Each opener
// declares first and checks second, so of two clashing opens racing each
// other at most one succeeds; a clash is tried again briefly in case it was
// only such a race.
bool claimShareMode(int lockFd, const OpenRequest& request) {
    os::FileLock lock(lockFd);
    const uint64_t base = TFileStream::kShareLockRegion;
    auto heldByOther = [&](ShareByte b) { return lock.LockedByOther(base + b, 1, os::LockKind::Exclusive); };
    auto declare = [&](bool wanted, ShareByte b) {
        // A flag that is not wanted needs no lock. A wanted one takes a shared lock on its single
        // byte, so any number of opens can hold it at once.
        return !wanted || lock.Lock(base + b, 1, os::LockKind::Shared, 0);
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!declare(request.read, kReading) || !declare(request.write, kWriting) ||
            !declare(request.denyRead, kDenyingRead) || !declare(request.denyWrite, kDenyingWrite)) {
            // A refused declaration releases all four bytes, since some may already be held by
            // this call.
            lock.Unlock(base, kShareBytes);
            return false;
        }
        // Each wish is checked against the other side's matching byte. Reading meets others'
        // deny-read, writing meets deny-write, denying read meets others' reading, and denying
        // write meets others' writing.
        bool clash = (request.read && heldByOther(kDenyingRead)) ||
                     (request.write && heldByOther(kDenyingWrite)) ||
                     (request.denyRead && heldByOther(kReading)) || (request.denyWrite && heldByOther(kWriting));
        if (!clash)
            return true;
        // The declarations are withdrawn before waiting, so a racing opener checking meanwhile
        // does not see them.
        lock.Unlock(base, kShareBytes);
        // The wait grows with each attempt and differs by process id, so two racers retry at
        // different times. Example: pid % 7 == 3 gives 600, 1200 and 1800 microseconds.
        std::this_thread::sleep_for(std::chrono::microseconds((attempt + 1) * (300 + getpid() % 7 * 100)));
    }
    return false;
}

bool sameFile(int a, int b) {
    struct stat first, second;
    // Device and inode together identify the file, so the second descriptor is known to be the
    // same file even if the path changed between the two opens.
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

[[noreturn]] void raiseOpenFailure(bool create, const std::string& fileName) {
    // The exception type follows the mode's fmCreate bits, even when the mode was refused as
    // malformed.
    if (create)
        throw EFCreateError("Cannot create file " + fileName);
    throw EFOpenError("Cannot open file " + fileName);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(-1) {
    OpenRequest request;
    bool create = (mode & fmCreate) == fmCreate;
    // An empty name or a malformed mode raises before anything touches the file system.
    if (fileName.empty() || !parseMode(mode, request))
        raiseOpenFailure(create, fileName);

    const std::string path = os::MapPath(fileName);
    // O_CLOEXEC keeps the descriptor out of child processes.
    int flags = O_CLOEXEC | (request.read && request.write ? O_RDWR : request.write ? O_WRONLY : O_RDONLY);
    if (request.create)
        flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        raiseOpenFailure(create, fileName);
    // Stored at once so closeHandles can close it if a later step fails.
    handle_ = fd;
    // Share locks need a descriptor open for reading; a write-only open keeps
    // a second, read-only descriptor of the same file for them.
    lockHandle_ = request.read ? fd : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);

    struct stat st;
    // lockHandle_ is -1 when the second open failed. A directory is refused here because a
    // read-only open of one can succeed.
    bool ok = lockHandle_ >= 0 && sameFile(fd, lockHandle_) && ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) &&
              claimShareMode(lockHandle_, request);
    if (ok && request.create)
        ok = ::ftruncate(fd, 0) == 0;
    if (!ok) {
        // The descriptors must be closed here: a constructor that throws never reaches the
        // destructor.
        closeHandles();
        raiseOpenFailure(create, fileName);
    }
}

TFileStream::~TFileStream() { closeHandles(); }

void TFileStream::closeHandles() {
    // With read access both fields hold the same descriptor, which must be closed only once.
    if (lockHandle_ >= 0 && lockHandle_ != handle_)
        ::close(lockHandle_);
    if (handle_ >= 0)
        ::close(handle_);
    // Resetting both fields makes a second call do nothing.
    lockHandle_ = handle_ = -1;
}

// ---------------------------------------------------------------------------
// The memory and string streams keep their bytes in a growable buffer (a
// vector or a string) and a position of their own; these move bytes there.

namespace {

template <class Buffer>
int64_t readAt(const Buffer& data, int64_t& position, void* buffer, int64_t count) {
    if (position < 0 || count <= 0)
        return 0;
    // n is what remains after the position, so a position at or past the end reads nothing.
    int64_t n = std::min(count, static_cast<int64_t>(data.size()) - position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
}

// Writing past the end grows the buffer.
template <class Buffer>
int64_t writeAt(Buffer& data, int64_t& position, const void* buffer, int64_t count) {
    if (position < 0 || count <= 0)
        return 0;
    int64_t end = position + count;
    // Growing by resize fills any gap between the old end and the position with zero bytes before
    // the copy.
    if (end > static_cast<int64_t>(data.size()))
        data.resize(static_cast<size_t>(end));
    std::memcpy(data.data() + position, buffer, static_cast<size_t>(count));
    position = end;
    return count;
}

template <class Buffer>
void resizeTo(Buffer& data, int64_t& position, int64_t newSize) {
    // A negative size empties the buffer, and the position is pulled back to the new end if it lay
    // beyond it.
    data.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
    position = std::min(position, static_cast<int64_t>(data.size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// TMemoryStream

void TMemoryStream::Clear() {
    // Swapping with an empty vector also frees the memory, which clear() would keep.
    std::vector<char>().swap(data_);
    position_ = 0;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) { return readAt(data_, position_, buffer, count); }

int64_t TMemoryStream::Write(const void* buffer, int64_t count) { return writeAt(data_, position_, buffer, count); }

int64_t TMemoryStream::Seek(int64_t offset, uint16_t origin) {
    // The position is not kept within the data: past the end, reads return 0 and writes grow the
    // buffer with zeros; below zero, both move nothing.
    if (origin == soFromCurrent)
        position_ += offset;
    else if (origin == soFromEnd)
        position_ = Size() + offset;
    else
        position_ = offset;
    return position_;
}

void TMemoryStream::SetSize(int64_t newSize) { resizeTo(data_, position_, newSize); }

void TMemoryStream::LoadFromStream(TStream* stream) {
    stream->SetPosition(0);
    int64_t count = std::max<int64_t>(stream->Size(), 0);
    // The bytes go to a separate vector first, so if ReadBuffer raises on a short source, data_
    // stays as it was.
    std::vector<char> loaded(static_cast<size_t>(count));
    stream->ReadBuffer(loaded.data(), count);
    data_.swap(loaded);
    // The old position is kept but cut back to the new size.
    position_ = std::min(position_, Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // Opened with fmOpenRead | fmShareDenyWrite, so others may read the file but not write it
    // while it loads.
    loadFromFileStream(fileName, [this](TStream* Stream) { LoadFromStream(Stream); });
}

// An empty stream writes nothing, since WriteBuffer skips a count of 0.
void TMemoryStream::SaveToStream(TStream* stream) { stream->WriteBuffer(data_.data(), Size()); }

void TMemoryStream::SaveToFile(const std::string& fileName) {
    // fmCreate opens exclusively and empties an existing file before the content is written.
    saveToFileStream(fileName, [this](TStream* Stream) { SaveToStream(Stream); });
}

// ---------------------------------------------------------------------------
// TStringStream

int64_t TStringStream::Read(void* buffer, int64_t count) { return readAt(data_, position_, buffer, count); }

int64_t TStringStream::Write(const void* buffer, int64_t count) { return writeAt(data_, position_, buffer, count); }

int64_t TStringStream::Seek(int64_t offset, uint16_t origin) {
    int64_t target = origin == soFromCurrent ? position_ + offset : origin == soFromEnd ? Size() + offset : offset;
    // Unlike TMemoryStream, the target is clamped to 0 through Size(). Example: with 10 bytes,
    // Seek(-3, soFromEnd) gives 7, and Seek(5, soFromEnd) gives 10.
    position_ = std::clamp<int64_t>(target, 0, Size());
    return position_;
}

void TStringStream::SetSize(int64_t newSize) { resizeTo(data_, position_, newSize); }

std::string TStringStream::ReadString(int64_t count) {
    int64_t n = std::min(count, Size() - position_);
    // A count of 0 or less, or a position at the end, gives an empty string.
    if (n <= 0)
        return {};
    std::string text = data_.substr(static_cast<size_t>(position_), static_cast<size_t>(n));
    position_ += n;
    return text;
}

// Goes through Write, so the text overwrites from the position and grows the string only past its
// end.
void TStringStream::WriteString(const std::string& text) { Write(text.data(), static_cast<int64_t>(text.size())); }
