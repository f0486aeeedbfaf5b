// Opening, describing, listing and deleting tables.
#include <cstring>

#include "base/SysUtils.h"
#include "os/Paths.h"
#include "xbase/EngineGlue.h"
#include "xbase/GlueCursor.h"
#include "xbase/GlueMessages.h"
#include "xbase/TableFiles.h"
#include "xbengine/XbEngine.h"

namespace {

// The engine's Deleted setting off: deleted records are part of every read.
// The engine answers a setting only by changing it, so it is put back at once.
bool deletedRecordsShown() {
    int hidden = xb_SetDeleted(XB_OFF);
    xb_SetDeleted(hidden);
    return hidden == XB_OFF;
}

}  // namespace

// A handle is a work-area number. It resolves only when it lies in 1..MaxWorkArea and the engine
// reports that area in use, so an area the engine no longer uses yields null even if areas_ still
// holds its record.
TDbiWorkArea* TEngineGlue::OpenWorkArea(hDBICur hCursor) const {
    if (hCursor < 1 || hCursor > MaxWorkArea || xb_SysProp(XB_SP_AREA_IN_USE, static_cast<intptr_t>(hCursor)) == 0)
        return nullptr;
    return areas_[hCursor].get();
}

// Empty slots are skipped, and the first area whose full path or opening name matches Path under
// SameText, or whose mapped path equals Path's, is returned.
TDbiWorkArea* TEngineGlue::areaOfTable(const std::string& Path) const {
    for (const auto& area : areas_)
        if (area && (SameText(area->FullPath, Path) || SameText(area->TableName, Path) ||
             os::MapPath(area->FullPath) == os::MapPath(Path)))
            return area.get();
    return nullptr;
}

// Rebuilds both description arrays in step with Fields, numbering fields from 1. With
// ShowProblems, each field whose letter maps to fldINVALID raises a message naming the letter, and
// its description is kept anyway.
void TEngineGlue::describeFields(TDbiWorkArea& Area, bool ShowProblems) {
    size_t count = Area.Fields.size();
    Area.LogicalDescs.resize(count);
    Area.PhysicalDescs.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const TGlueField& field = Area.Fields[i];
        describeField(field, static_cast<uint16_t>(i + 1), Area.LogicalDescs[i], Area.PhysicalDescs[i]);
        if (ShowProblems && Area.LogicalDescs[i].iFldType == fldINVALID)
            showGlueMessage(std::string("Invalid Field Type ") + field.Letter);
    }
}

DBIResult TEngineGlue::OpenTable(hDBIDb hDb, const char* pszTableName, const char* pszDriverType, const char*,
                                 const char* pszIndexTagName, uint16_t, DBIOpenMode eOpenMode,
                                 DBIShareMode eShareMode, XLTMode, bool, const void*, hDBICur& hCursor) {
    // Cleared first, so every failure path leaves the caller holding 0.
    hCursor = 0;
    std::string tableName = pszTableName ? pszTableName : "";
    std::optional<std::string> path = tablePath(hDb, tableName);
    if (!path)
        return DBIERR_CANTOPENTABLE;

    // With no driver type the file is probed; a named type that DriverFromName maps to 0 falls
    // back to the Fox driver.
    int driver = XB_DRIVER_FOX;
    if (!pszDriverType)
        driver = probeDriver(*path, false);
    else if (int named = DriverFromName(pszDriverType))
        driver = named;

    xb_SetStringType(XB_STRING_ZERO_TERMINATED);
    int mode = XB_EXCLUSIVE;
    if (eShareMode == dbiOPENSHARED)
        mode = XB_SHARED;
    // Read-only overrides the share mode, so a shared read-only open still passes XB_READONLY.
    if (eOpenMode == dbiREADONLY)
        mode = XB_READONLY;
    // tableAlias is given a test that reports whether an alias is already held by a work area.
    std::string alias = tableAlias(*path, [](const std::string& a) { return xb_WorkArea(a.c_str()) != 0; });

    // The caller's current work area is remembered so it can be reselected on both the failure and
    // the success path.
    int previous = xb_WorkArea(nullptr);
    startFileCall();
    int area = xb_Use(path->c_str(), alias.c_str(), mode, driver);
    if (area == 0) {
        // It is reselected only when it is a valid area number that still has an alias.
        if (previous > 0 && previous <= MaxWorkArea && *xb_Alias(previous) != '\0')
            xb_Select(previous);
        return DBIERR_CANTOPENTABLE;
    }

    auto record = std::make_unique<TDbiWorkArea>();
    record->WorkArea = area;
    record->Alias = alias;
    record->FullPath = *path;
    record->TableName = tableName;
    record->Driver = driver;
    record->RecordSize = xb_RecSize();
    record->TranslateMode = xltFIELD;
    record->OpenMode = eOpenMode;
    record->ShareMode = eShareMode;
    // Engine field numbers run from 1; the fields are read from the area xb_Use has just opened.
    int fieldCount = xb_FieldCount();
    for (int i = 1; i <= fieldCount; ++i) {
        TGlueField field;
        field.Name = xb_FieldName(i);
        field.Letter = *xb_FieldType(i);
        // A character field the engine flags as variable is stored as 'V', which mapType describes
        // as a 255-byte zero-terminated string.
        if (field.Letter == 'C' && xb_SysProp(XB_SP_VARIABLE_FIELD, i) != 0)
            field.Letter = 'V';
        field.Width = xb_FieldWidth(i);
        field.Decimals = xb_FieldDecimals(i);
        // xb_FieldOffset counts from 1, while Offset indexes the record buffer from 0, as
        // fieldText and putText use it.
        field.Offset = xb_FieldOffset(i) - 1;
        record->Fields.push_back(field);
    }
    describeFields(*record, false);
    // areas_ is indexed by the work-area number, which is also returned as the cursor handle.
    areas_[area] = std::move(record);

    // The structural index opens with the table; a named tag becomes the order.
    std::string tag = pszIndexTagName ? pszIndexTagName : "";
    if (!tag.empty()) {
        // For NTX the tag names an index file, opened only if that file exists. For other drivers
        // it names a tag, and that tag's number becomes the order.
        if (driver == XB_DRIVER_NTX) {
            std::optional<std::string> indexPath = filePath(hDb, tag);
            if (indexPath && os::FileExists(os::MapPath(*indexPath)))
                xb_IndexOpen(indexPath->c_str());
        } else {
            xb_SetOrder(xb_TagArea(tag.c_str()));
        }
    }

    // Unlike the failure path, this skips reselection when the previous area is the one just
    // opened.
    if (previous > 0 && previous <= MaxWorkArea && previous != area && *xb_Alias(previous) != '\0')
        xb_Select(previous);
    hCursor = static_cast<hDBICur>(area);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::CloseCursor(hDBICur& hCursor) {
    // The field-list handle owns no work area; closing it only drops the stored list.
    if (hCursor == FieldListCursor) {
        fieldList_.reset();
        return DBIERR_NONE;
    }
    // Any other handle above MaxWorkArea closes as a no-op.
    if (hCursor > MaxWorkArea)
        return DBIERR_NONE;
    {
        // xb_Close runs within the TCursor's scope; the record in areas_ is released only after
        // that scope ends.
        TCursor cursor(*this, hCursor);
        if (!cursor)
            return DBIERR_INVALIDHNDL;
        xb_Close();
    }
    areas_[hCursor].reset();
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetCursorProps(hDBICur hCursor, CURProps* pCurProps) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (!pCurProps)
        return DBIERR_NONE;
    CURProps& props = *pCurProps;
    // Reset first, so members not set below keep their default values.
    props = CURProps{};
    props.szTableType = DriverName(cursor->Driver);
    props.iFields = static_cast<uint16_t>(xb_FieldCount());
    props.iRecSize = static_cast<uint16_t>(cursor->RecordSize);
    props.iIndexes = static_cast<uint16_t>(xb_SysProp(XB_SP_TAG_COUNT, 0));
    props.bIndexed = xb_IndexOrd() > 0;
    props.iFilters = static_cast<uint16_t>(cursor->ExpressionFilterCount());
    std::string base = xb_BaseName();
    props.szName = base.substr(0, base.size() - os::ExtractFileExt(base).size());
    props.exltMode = cursor->TranslateMode;
    props.eOpenMode = cursor->OpenMode;
    props.eShareMode = cursor->ShareMode;
    int bufferSize = 0;
    // Sums physical lengths when nothing is translated and logical lengths otherwise, adding one
    // byte to a non-zero untranslated sum. Example: C10 and N5.2 under xltFIELD give 11 + 8 = 19,
    // and a RecordSize of 17 leaves 19.
    for (size_t i = 0; i < cursor->Fields.size(); ++i)
        bufferSize += cursor->TranslateMode == xltNONE ? cursor->PhysicalDescs[i].iLen : cursor->LogicalDescs[i].iLen;
    if (cursor->TranslateMode == xltNONE && bufferSize >= 1)
        ++bufferSize;
    // Record buffers hold the whole xBase record, whatever the field sizes add up to.
    props.iRecBufSize = static_cast<uint16_t>(std::max(bufferSize, cursor->RecordSize));
    props.iValChecks = 0;
    props.iTblLevel = 4;
    props.bDeletedOn = deletedRecordsShown();
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiGetFieldDescs(hDBICur hCursor, std::vector<FLDDesc>& Descs) {
    TCursor cursor(*this, hCursor);
    // An invalid handle is shown to the user as well as returned.
    if (!cursor) {
        showGlueMessage("Error in DbiGetFieldDescs");
        return DBIERR_INVALIDHNDL;
    }
    // Descriptions are rebuilt on every call, reporting invalid field types, before they are
    // copied out.
    describeFields(*cursor, true);
    Descs = cursor->LogicalDescs;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::OpenFieldList(hDBIDb hDb, const char* pszTableName, const char* pszDriverType, bool,
                                     hDBICur& hCursor) {
    std::string tableName = pszTableName ? pszTableName : "";
    std::optional<std::string> path = tablePath(hDb, tableName);
    if (!path)
        return DBIERR_CANTOPENTABLE;
    auto list = std::make_unique<TFieldList>();
    // A table already open lends its descriptions. Otherwise the table is opened read-only and
    // shared just long enough to read them, so the field list never keeps a work area.
    if (TDbiWorkArea* open = areaOfTable(*path)) {
        list->Descs = open->LogicalDescs;
    } else {
        hDBICur table = 0;
        DBIResult status = OpenTable(hDb, pszTableName, pszDriverType, nullptr, nullptr, 0, dbiREADONLY,
                                     dbiOPENSHARED, xltFIELD, false, nullptr, table);
        if (status != DBIERR_NONE)
            return status;
        DbiGetFieldDescs(table, list->Descs);
        CloseCursor(table);
    }
    // Only one field list exists at a time: a new list replaces the old one under the fixed
    // FieldListCursor handle.
    fieldList_ = std::move(list);
    hCursor = FieldListCursor;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::OpenVchkList(hDBIDb, const char*, const char*, hDBICur& hCursor) {
    // No list is kept; whatever the arguments, the caller gets EmptyCursor and success.
    hCursor = EmptyCursor;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::CloneCursor(hDBICur, bool, bool, hDBICur& hNewCur) {
    hNewCur = EmptyCursor;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DeleteTable(hDBIDb hDb, const char* pszTableName, const char* pszDriverType) {
    std::optional<std::string> path = tablePath(hDb, pszTableName ? pszTableName : "");
    if (!path)
        return DBIERR_CANTDELETE;
    // The driver decides which companion files tableFiles lists; here probeDriver is called with
    // its flag set, unlike in OpenTable.
    int driver = pszDriverType ? DriverFromName(pszDriverType) : probeDriver(*path, true);
    // A table open in this glue, or one whose file is absent, is reported as deleted without
    // touching any file.
    if (areaOfTable(*path) || !os::FileExists(os::MapPath(*path)))
        return DBIERR_NONE;
    // Files are deleted in tableFiles' order, and absent ones are skipped. The first failed delete
    // stops the loop, leaving any earlier files already gone.
    for (const std::string& file : tableFiles(*path, driver)) {
        std::string mapped = os::MapPath(file);
        if (os::FileExists(mapped) && !os::DeleteFile(mapped))
            return DBIERR_CANTDELETE;
    }
    return DBIERR_NONE;
}
