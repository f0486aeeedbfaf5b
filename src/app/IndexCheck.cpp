#include "app/IndexCheck.h"

#include <strings.h>

#include "app/IndexCatalog.h"
#include "app/Schemas.h"
#include "app/TableWait.h"
#include "data/DbTables.h"
#include "os/Paths.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace {

// Selects a work area for its lifetime and puts the previous selection back.
class TAreaSelected {
public:
    explicit TAreaSelected(int Area) : previous_(xb_Select(Area)) {}
    ~TAreaSelected() {
        if (previous_ > 0 && *xb_Alias(previous_) != '\0')
            xb_Select(previous_);
    }
    TAreaSelected(const TAreaSelected&) = delete;
    TAreaSelected& operator=(const TAreaSelected&) = delete;

private:
    int previous_;
};

// The selected area holds every tag of the table in use.
bool selectedAreaHasTags(const TIndexedTable& Table) {
    if (xb_IndexError() == XB_INDEX_UNUSABLE)
        return false;
    for (const TIndexTagDef& tag : Table.Tags)
        if (xb_TagArea(tag.TagName) == 0)
            return false;
    return true;
}

enum class TIndexState { Usable, Rebuilt, Unusable };

// Opens the table shared as the program does, so that the engine builds a
// damaged index file again on the way; whether its tags are then all there.
// Usable also when the table cannot be opened: that is reported elsewhere.
TIndexState openedIndexState(const std::string& TablePath, const TIndexedTable& Table) {
    const int previous = xb_WorkArea(nullptr);
    int area = 0;
    if (!TableWait::within([&] {
            area = xb_Use(TablePath.c_str(), "INDEXCHECK", XB_SHARED, XB_DRIVER_NSX);
            return area != 0;
        }))
        return TIndexState::Usable;
    const bool rebuilt = xb_IndexError() == XB_INDEX_REBUILT;
    const bool usable = selectedAreaHasTags(Table);
    xb_Close();
    if (previous > 0 && *xb_Alias(previous) != '\0')
        xb_Select(previous);
    return !usable ? TIndexState::Unusable : rebuilt ? TIndexState::Rebuilt : TIndexState::Usable;
}

}  // namespace

namespace IndexCheck {

TIndexStates CheckIndexes(const std::string& DataDirectory) {
    const std::string folder = os::MapPath(DataDirectory);
    TIndexStates states;
    for (const TIndexedTable& table : IndexCatalog::Tables()) {
        const std::string tablePath = os::MapPath(Schemas::tableFileName(folder, table.FileName));
        if (!os::FileExists(tablePath))
            continue;
        const std::string indexPath = os::MapPath(os::ChangeFileExt(tablePath, ".nsx"));
        // The patients' search index is built with their index file: one a
        // rebuild set aside and could not put back is to be built again.
        auto exists = [&](const char* File) { return os::FileExists(os::MapPath(Schemas::tableFileName(folder, File))); };
        const bool searchIndexMissing =
            strcasecmp(table.FileName, "Patient.dbf") == 0 && !exists("Patient.ia") && exists("Patient.ia.old");
        const TIndexState state = os::FileExists(indexPath) && !searchIndexMissing
                                      ? openedIndexState(tablePath, table)
                                      : TIndexState::Unusable;
        if (state == TIndexState::Unusable)
            states.Unusable.push_back(table.FileName);
        else if (state == TIndexState::Rebuilt)
            states.Rebuilt.push_back(table.FileName);
    }
    return states;
}

bool TagsInUse(TTable* Table) {
    const TIndexedTable* table = IndexCatalog::findTable(os::ExtractFileName(Table->TableName()));
    if (!table)
        return true;
    if (!Table->Active() || Table->Handle() == 0)
        return false;
    TAreaSelected selected(static_cast<int>(Table->Handle()));
    return selectedAreaHasTags(*table);
}

bool ReopenIndex(TTable* Table) {
    if (!Table->Active() || Table->Handle() == 0)
        return false;
    TAreaSelected selected(static_cast<int>(Table->Handle()));
    // The structural index, named after the table and beside it; the
    // table's order is put back, which its file going had left.
    const std::string order = Table->IndexName();
    xb_IndexOpen(os::ChangeFileExt(os::ExtractFileName(Table->TableName()), ".nsx").c_str());
    xb_SetOrder(order.empty() ? XB_RECORD_ORDER : xb_TagArea(order.c_str()));
    return TagsInUse(Table);
}

std::string RebuiltAtOpen(TTable* Table) {
    const TIndexedTable* table = IndexCatalog::findTable(os::ExtractFileName(Table->TableName()));
    if (!table || !Table->Active() || Table->Handle() == 0)
        return "";
    TAreaSelected selected(static_cast<int>(Table->Handle()));
    return xb_IndexError() == XB_INDEX_REBUILT ? table->FileName : "";
}

}  // namespace IndexCheck
