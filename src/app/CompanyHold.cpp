#include "app/CompanyHold.h"

#include <fcntl.h>

#include <map>
#include <optional>
#include <utility>

#include "app/Schemas.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "os/ProcessId.h"
#include "ui/HourGlass.h"
#include "xbengine/DbfFile.h"

namespace {

int waitLimitMs = TCompanyHold::WaitMs;

// The process's holds of one company: one open of its table, locked as the
// strongest hold asks.
struct THolds {
    int fd = -1;
    pid_t owner = 0;  // a forked child holds nothing of its parent's
    int shared = 0;
    int exclusive = 0;

    std::optional<os::LockKind> kind() const {
        if (exclusive > 0)
            return os::LockKind::Exclusive;
        if (shared > 0)
            return os::LockKind::Shared;
        return std::nullopt;
    }
    int& count(os::LockKind Kind) { return Kind == os::LockKind::Exclusive ? exclusive : shared; }
};

std::map<std::string, THolds>& holdsByTable() {
    static std::map<std::string, THolds> holds;
    return holds;
}

THolds& holdsOf(const std::string& Path) {
    THolds& holds = holdsByTable()[Path];
    if (holds.owner != os::processId())
        holds = THolds{-1, os::processId(), 0, 0};
    return holds;
}

void letGo(const std::string& Path, THolds& Holds) {
    if (Holds.fd >= 0)
        os::CloseFile(Holds.fd);  // its locks go with it
    holdsByTable().erase(Path);
}

bool lock(int Fd, os::LockKind Kind) {
    const os::FileLock lock(Fd);
    if (lock.Lock(xb::CompanyHoldOffset, 1, Kind, 0))
        return true;
    THourGlass hourGlass;
    return lock.Lock(xb::CompanyHoldOffset, 1, Kind, waitLimitMs);
}

}  // namespace

TCompanyHold::TCompanyHold(const std::string& DataDirectory, os::LockKind Kind) : kind_(Kind) {
    const std::string path = os::MapPath(Schemas::tableFileName(DataDirectory, HeldTable));
    if (!os::FileExists(path)) {
        held_ = true;
        return;
    }
    THolds& holds = holdsOf(path);
    if (holds.fd < 0)
        holds.fd = os::OpenFile(path, O_RDWR | O_CLOEXEC);
    if (holds.fd < 0)
        holds.fd = os::OpenFile(path, O_RDONLY | O_CLOEXEC);  // a shared hold needs no more
    const std::optional<os::LockKind> before = holds.kind();
    // A shared hold is never made exclusive: two workstations each doing so
    // would wait for each other. Every caller lets its shared hold go first.
    const bool converting = before == os::LockKind::Shared && Kind == os::LockKind::Exclusive;
    ++holds.count(Kind);
    held_ = holds.fd >= 0 && !converting && (holds.kind() == before || lock(holds.fd, Kind));
    if (!held_) {
        --holds.count(Kind);
        if (!holds.kind())
            letGo(path, holds);
        return;
    }
    path_ = path;
}

TCompanyHold::~TCompanyHold() {
    auto found = holdsByTable().find(path_);
    if (found == holdsByTable().end() || found->second.owner != os::processId())
        return;
    THolds& holds = found->second;
    --holds.count(kind_);
    if (const std::optional<os::LockKind> kind = holds.kind())
        lock(holds.fd, *kind);  // back to shared: never has to wait
    else
        letGo(path_, holds);
}

int TCompanyHold::SetWaitLimit(int Milliseconds) { return std::exchange(waitLimitMs, Milliseconds); }
