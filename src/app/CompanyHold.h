#pragma once
// The hold on a whole company that keeps a rebuild of its indexes, or the
// upgrade of an older company, apart from workstations opening it. A
// workstation holds the company shared while it opens it, until its tables
// are open; Rebuild Indexes holds it exclusively from its check that every
// table is free to its last table's end, and the upgrade at open from its
// look at what is still to do to its build's stamp. So no workstation reads
// or writes a table, counts itself alone, or takes the index files a
// rebuild set aside for a stopped rebuild's while another workstation
// rebuilds the indexes or upgrades the tables; and neither starts while one
// opens.
//
// The hold is a lock on a region of the company's accounts table beyond any
// data (xb::CompanyHoldOffset), so it holds between processes, on one
// machine or over a share, and goes with the process that held it. No
// upgrade lays that table out anew: a lock on a file the upgrade replaces
// would not keep out a workstation that opens the new one. Holds
// nest within a process: one taken under a stronger one is had at once, and
// as the stronger one ends the hold goes back to the weaker with no moment
// between (exclusive to shared); an exclusive hold asked for under a shared
// one is refused, never waited for. An open that finds an index to rebuild lets
// its shared hold go before it waits for the exclusive one (two opens each
// holding the company shared would wait for each other), and takes the
// shared hold back under the exclusive one. The reopen of a rebuild started
// from the menu runs after its exclusive hold is gone, and takes the
// shared hold as any open does.
#include <string>

#include "os/FileLock.h"

class TCompanyHold {
public:
    // How long a hold is waited for, the hourglass showing, unless set.
    static constexpr int WaitMs = 10000;

    // The table whose file carries the hold.
    static constexpr const char* HeldTable = "Acct.dbf";

    // Takes the hold of the company in DataDirectory, waiting for it when
    // another workstation's hold keeps it out. A company without its
    // accounts table has nothing to hold, and counts as held.
    TCompanyHold(const std::string& DataDirectory, os::LockKind Kind);
    // The process's hold as it was before.
    ~TCompanyHold();
    TCompanyHold(const TCompanyHold&) = delete;
    TCompanyHold& operator=(const TCompanyHold&) = delete;

    // False when the wait ended without the hold.
    bool Held() const { return held_; }

    // Test seam: sets how long a hold is waited for; the time before.
    static int SetWaitLimit(int Milliseconds);

private:
    std::string path_;  // the table locked; empty when nothing is held
    os::LockKind kind_;
    bool held_ = false;
};
