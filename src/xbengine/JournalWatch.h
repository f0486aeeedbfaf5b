#pragma once
// The watch on other workstations' journals in the company folder: what
// lets a record lock tell, at little cost, whether a writer that stopped
// has left changes not yet taken back (JournalSettled, Journal.h), and lets
// recovery pass over a folder that holds no journal but this process's own.
//
// The journals found are kept open, so a writer's stop shows at once as a
// free lock on its journal, and one removed since (its writer committed) as
// a file without a link. The folder is listed again only when a journal may
// have come: on a local folder the system's change notices say so; else the
// folder's time does, which moves in coarse steps, so a time too recent to
// tell spares no look.
#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>

namespace xb::journal {

// What the watch keeps, held by the process's journal state under its lock.
struct PeerWatch {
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
};

// Lets go of every journal watched and of the notices: the folder changed.
// REQUIRES: the journal state's lock.
void stopWatching(PeerWatch& w);

// Whether folder, the one this process's journal lies in, is known to hold
// no other workstation's journal: nothing there to take back. Takes the
// journal state's lock.
bool noPeerJournals(const std::string& folder);

}  // namespace xb::journal
