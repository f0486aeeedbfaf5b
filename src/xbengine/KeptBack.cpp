#include "xbengine/KeptBack.h"

#include "xbengine/DbfFile.h"
#include "xbengine/Journal.h"

namespace xb::keptback {

void beforeWholeFileRead(DbfFile& table, int timeoutMs) {
    table.waitForAppendsKeptBackElsewhere(timeoutMs);
    // Another open of the table in this process may keep records back that
    // this open cannot read.
    JournalWriteKeptBack();
}

void atClose(DbfFile& file) {
    JournalForget(file);
    file.writeKeptBack();
}

bool lockHeldForScope(const DbfFile& file, uint32_t recNo) { return JournalHeldByScope(file, recNo); }

}  // namespace xb::keptback
