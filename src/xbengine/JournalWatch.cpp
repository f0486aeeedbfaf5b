#include "xbengine/JournalWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/ProcessId.h"
#include "xbengine/DbfFile.h"
#include "xbengine/Journal.h"
#include "xbengine/JournalFormat.h"
#include "xbengine/JournalState.h"

namespace xb {

namespace journal {

namespace {

// A journal removed since it was opened: its writer committed, and a new
// journal of that writer has the same name.
bool removed(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_nlink == 0;
}

void unwatch(PeerWatch& w) {
    for (const auto& [path, fd] : w.watched)
        os::CloseFile(fd);
    w.watched.clear();
    w.folderTime = {};
}

void stopNotices(PeerWatch& w) {
    if (w.notices >= 0)
        os::CloseFile(w.notices);
    w.notices = -1;
    w.noticeFolder.clear();
}

// Whether a journal may have come into folder since the notices were last
// taken (true also when they were lost or stopped); *known false when the
// folder has no notices, and its time must tell. ownPath: this process's
// journal, whose coming tells nothing.
bool journalMayHaveCome(PeerWatch& w, const std::string& folder, const std::string& ownPath, bool* known) {
    *known = true;
    if (w.notices < 0 || w.noticesOf != os::processId() || w.noticeFolder != folder) {
        stopNotices(w);
        const int dir = os::OpenFile(folder, O_RDONLY | O_DIRECTORY);
        const bool local = dir >= 0 && os::onLocalFileSystem(dir);
        if (dir >= 0)
            os::CloseFile(dir);
        const int fd = local ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
        if (fd >= 0 && inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0) {
            w.notices = fd;
            w.noticesOf = os::processId();
            w.noticeFolder = folder;
            return true;  // what came before the notices began is read now
        }
        if (fd >= 0)
            os::CloseFile(fd);
        *known = false;
        return true;
    }
    const size_t slash = ownPath.rfind('/');
    const std::string own = slash == std::string::npos ? ownPath : ownPath.substr(slash + 1);
    bool come = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(w.notices, buffer, sizeof buffer);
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
            else if (name != own && IsJournalFile(name))
                come = true;
            if (e->mask & IN_IGNORED) {
                stopNotices(w);  // the folder went: made anew at the next look
                return true;
            }
        }
    }
    return come;
}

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

// Brings s.peers.watched up to date with the other workstations' journals in
// folder, looking at the folder again only when one may have come since
// the last look. False when the folder cannot be looked at.
bool watchPeers(JournalState& s, const std::string& folder) {
    PeerWatch& w = s.peers;
    bool noticed = true;
    const bool come = journalMayHaveCome(w, folder, s.path, &noticed);
    struct stat st {};
    if (!noticed && stat(folder.c_str(), &st) != 0)
        return false;
    if (noticed ? come
                : st.st_mtim.tv_sec != w.folderTime.tv_sec || st.st_mtim.tv_nsec != w.folderTime.tv_nsec) {
        std::map<std::string, int> now;
        for (const std::string& path : journalNames(folder)) {
            if (path == ownJournal(s))
                continue;
            auto known = w.watched.find(path);
            if (known != w.watched.end() && !removed(known->second)) {
                now.insert(*known);
                w.watched.erase(known);
            } else if (const int fd = os::OpenFile(path, O_RDONLY); fd >= 0) {
                now.emplace(path, fd);
            }
        }
        unwatch(w);
        w.watched = std::move(now);
        // The folder's time moves in coarse steps: a journal made within
        // the step just read leaves it as it is, so a time that recent
        // does not spare the next look.
        struct timespec clock {};
        clock_gettime(CLOCK_REALTIME, &clock);
        if (!noticed && clock.tv_sec - st.st_mtim.tv_sec > 1)
            w.folderTime = st.st_mtim;
    }
    return true;
}

}  // namespace

void stopWatching(PeerWatch& w) {
    unwatch(w);
    stopNotices(w);
}

bool noPeerJournals(const std::string& folder) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (folder.empty() || folder != (s.active ? s.scopeFolder : s.folder) || !watchPeers(s, folder))
        return false;
    const auto& watched = s.peers.watched;
    return std::all_of(watched.begin(), watched.end(), [](const auto& peer) { return removed(peer.second); });
}

}  // namespace journal

using namespace journal;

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
    for (const auto& [path, fd] : s.peers.watched) {
        if (removed(fd))
            continue;
        if (name.empty())
            name = folder == s.scopeFolder ? factsOf(s, file.path()).name : relative(folder, file.path());
        // A writer removes its journal before its lock goes: one removed by
        // the time its lock is seen free committed meanwhile.
        const bool held = os::FileLock(fd).LockedByOther(0, OwnerLockOffset, os::LockKind::Shared);
        if (!held && removed(fd))
            continue;
        if (!held || names(fd, name, recNo))
            return false;
    }
    return true;
}

}  // namespace xb
