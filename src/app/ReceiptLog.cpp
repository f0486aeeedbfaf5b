#include "app/ReceiptLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/DocumentScope.h"
#include "app/Schemas.h"
#include "os/FileLock.h"
#include "os/Paths.h"

namespace ReceiptLog {

namespace {

// Writers take this lock (far past any line) before they append; a receipt
// being saved keeps it until the receipt is whole, so undoing the receipt
// cuts off its own line and nobody else's.
constexpr uint64_t appendLockOffset = 1ull << 62;
constexpr int appendLockTimeoutMs = 10000;

// Inside a receipt's save the line lands with the receipt: the scope's undo
// cuts the log back, and its end flushes it. False when the log's length
// cannot be read; raises when the scope's journal cannot be written.
bool joinScope(int fd, const std::string& path) {
    TDocumentScope* scope = TDocumentScope::Current();
    if (!scope || !scope->Journaled())
        return true;
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return false;
    scope->BeforeFileAppend(path, static_cast<uint64_t>(before.st_size));
    scope->KeepLocked(fd);
    scope->FlushAtEnd(fd);
    return true;
}

// The log's file as the path mapping found it last, for the folder it was
// found in (a full path, which no change of root or current folder moves):
// while that file is there it is the log, and finding it again would look
// at every component of its path.
struct Found {
    std::string folder, path;
};

Found& found() {
    static Found last;
    return last;
}

}  // namespace

std::string Line(TDateTime When, int RecNo, int RecCount) {
    int hour = 0, minute = 0, second = 0, milli = 0;
    DecodeTime(When, hour, minute, second, milli);
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    char time[16];
    std::snprintf(time, sizeof time, "%d:%02d:%02d %s", clockHour, minute, second, hour < 12 ? "AM" : "PM");
    return "S  " + DateToStr(When) + " " + time + "  1  " + std::to_string(RecNo) + "   " +
           std::to_string(RecCount) + "\r\n";
}

bool Append(const std::string& DataFolder, const std::string& Line) {
    Found& last = found();
    // O_APPEND puts the whole line at the end of the file in one write,
    // whoever else is appending.
    int fd = !DataFolder.empty() && DataFolder[0] == '/' && last.folder == DataFolder && !last.path.empty()
                 ? ::open(last.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
                 : -1;
    std::string path = last.path;
    if (fd < 0) {
        path = os::MapPath(Schemas::tableFileName(DataFolder, FileName));
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        last = {DataFolder, path};
    }
    bool written = false;
    try {
        written = os::FileLock(fd).Lock(appendLockOffset, 1, os::LockKind::Exclusive, appendLockTimeoutMs) &&
                  joinScope(fd, path) &&
                  ::write(fd, Line.data(), Line.size()) == static_cast<ssize_t>(Line.size());
    } catch (...) {
        ::close(fd);
        throw;
    }
    return ::close(fd) == 0 && written;
}

}  // namespace ReceiptLog
