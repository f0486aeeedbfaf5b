#include "app/DocumentTables.h"

#include "app/IndexCatalog.h"
#include "app/IndexCheck.h"
#include "app/TypingRefusal.h"
#include "data/DbTables.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "ui/Dialogs.h"

namespace {

// The table's file as the catalogue spells it ("Ledger.dbf", not "LEDGER.DBF").
std::string shownName(const TTable* Table) {
    const std::string name = os::ExtractFileName(Table->TableName());
    const TIndexedTable* catalogued = IndexCatalog::findTable(name);
    return catalogued ? catalogued->FileName : name;
}

}  // namespace

namespace DocumentTables {

bool Ready(const std::vector<TTable*>& Tables, const std::string& Outcome) {
    // Refused before the first write, so no number is taken and no record
    // left deleted by the post another window's typing would refuse.
    if (refusedForOthersTyping(Tables, Outcome))
        return false;
    for (TTable* table : Tables) {
        if (!table->Active()) {
            MessageDlg(shownName(table) + " is not open. " + Outcome +
                           "\r\rOpen the company again, then try once more.",
                       mtError, {mbOK});
            return false;
        }
        if (IndexCheck::TagsInUse(table))
            continue;
        // A write that failed put the index out of use: it is built again
        // once there is room. While the disk stays full, that is what the
        // user is told; a rebuild would need the room that is missing.
        os::ClearFileFailure();
        if (IndexCheck::ReopenIndex(table))
            continue;
        if (const auto failure = os::FirstFileFailure()) {
            MessageDlg(os::DescribeFileFailure(*failure) + " " + Outcome, mtError, {mbOK});
            return false;
        }
        MessageDlg("The index of " + shownName(table) + " cannot be used. " + Outcome +
                       "\r\rRebuild the indexes (File / Rebuild Indexes), then try once more.",
                   mtError, {mbOK});
        return false;
    }
    return true;
}

}  // namespace DocumentTables
