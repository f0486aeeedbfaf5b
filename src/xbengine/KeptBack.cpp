#include "xbengine/KeptBack.h"

#include "xbengine/DbfFile.h"
#include "xbengine/Journal.h"

namespace xb::keptback {

void beforeWholeFileRead(DbfFile& table, int timeoutMs) {
    // Another open of the table in this process may keep records back that
    // this open cannot read; written out, they are no longer taken for
    // another workstation's by the wait.
    JournalWriteKeptBack();
    table.waitForAppendsKeptBackElsewhere(timeoutMs);
}

void atClose(DbfFile& file) {
    JournalForget(file);
    file.writeKeptBack();
}

bool lockHeldForScope(const DbfFile& file, uint32_t recNo) { return JournalHeldByScope(file, recNo); }

}  // namespace xb::keptback
