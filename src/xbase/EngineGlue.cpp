// The engine frame of the glue: start and exit, database handles, sessions,
// configuration, errors, language drivers, properties and the calls the
// xBase driver does not carry.
#include "xbase/EngineGlue.h"

#include <cstring>

#include "base/SysUtils.h"
#include "data/Db.h"
#include "os/Paths.h"
#include "xbase/GlueMessages.h"
#include "xbase/TableFiles.h"
#include "xbengine/XbEngine.h"

void ReportUnsupported(const std::string& CallName) {
    showGlueMessage("This DBI function not supported in xBase driver: " + CallName);
}

TEngineGlue::TEngineGlue() = default;
TEngineGlue::~TEngineGlue() = default;

// The first call creates the glue and every later call returns that same object. Because it is
// never deleted, no exit-time destructor order can leave a dataset closing its table through a
// freed glue.
TEngineGlue& EngineGlue() {
    // Never destroyed: datasets and sessions freed at program exit still
    // close their tables through it.
    static TEngineGlue* glue = new TEngineGlue();
    return *glue;
}

// Creates the glue if no call has yet, and hands it to the dataset classes, so their DBI calls
// land in this object from then on.
void registerEngineGlue() { SetDbiEngine(&EngineGlue()); }

// ---------------------------------------------------------------- engine

DBIResult TEngineGlue::EngineInit(const void*) { return StartWithVersion(xb_Version()); }

DBIResult TEngineGlue::StartWithVersion(const char* Version) {
    const std::string tooOld = "xBase Engine Components Require XBENG32.DLL Version 2.40.00 or later.";
    // The string type is set before the check, so it holds even when the check then refuses the
    // start.
    xb_SetStringType(XB_STRING_ZERO_TERMINATED);
    std::string text = std::string(Version ? Version : "").substr(0, 8);
    int number = 0;
    // A version text that holds no number is as unusable as an old engine.
    if (text.empty() || !TryStrToInt(text.size() > 6 ? text.substr(6) : std::string(), number) || number < 0) {
        showGlueMessage(tooOld);
        return DBIERR_ENGINESTART;
    }
    return DBIERR_NONE;
}

DBIResult TEngineGlue::EngineExit() {
    // The engine closes its tables before the glue drops its records. Afterwards every cursor
    // handle, and the field-list cursor, points at nothing. The database directories in databases_
    // are kept.
    xb_CloseAll();
    xb_SysProp(XB_SP_AT_EXIT, 0);
    for (auto& area : areas_)
        area.reset();
    fieldList_.reset();
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DllExit() { return DBIERR_NONE; }

// ---------------------------------------------------------------- databases

DBIResult TEngineGlue::OpenDatabase(const char*, const char*, DBIOpenMode, DBIShareMode, const char*, uint16_t,
                                    const FLDDesc*, const char* pOptParams, hDBIDb& hDb) {
    // The directory is chosen in order: the optional parameters, then the default a PATH record
    // gave CfgAddRecord, then the current directory.
    std::string dir = pOptParams ? pOptParams : (!defaultDirectory_.empty() ? defaultDirectory_ : ".\\");
    dir = normalizeDirectory(dir);
    if (databases_.empty())
        databases_.resize(1);  // handle 0 is never given out
    // The first free slot from 1 on is reused before the vector grows. With handles 1 and 3 open
    // and 2 closed, the next open gets 2, so a closed handle's number can come back for another
    // database.
    size_t slot = 1;
    while (slot < databases_.size() && databases_[slot])
        ++slot;
    if (slot == databases_.size())
        databases_.emplace_back();
    databases_[slot] = dir;
    hDb = static_cast<hDBIDb>(slot);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::CloseDatabase(hDBIDb& hDb) {
    // Only the slot is emptied: the vector never shrinks and the caller's hDb keeps its number.
    // Handle 0 and numbers past the end are ignored.
    if (hDb > 0 && hDb < databases_.size())
        databases_[hDb].reset();
    return DBIERR_NONE;
}

// A closed slot holds an empty optional, so the return is nothing for it too, just as for 0 and
// out-of-range handles.
std::optional<std::string> TEngineGlue::DatabaseDirectory(hDBIDb hDb) const {
    if (hDb == 0 || hDb >= databases_.size())
        return std::nullopt;
    return databases_[hDb];
}

DBIResult TEngineGlue::DbiSetDirectory(hDBIDb hDb, const char* pszDir) {
    // Handle 0 shows the message but still reports success. A closed or unknown handle and a null
    // directory are passed over without a word.
    if (hDb == 0) {
        showGlueMessage("DbiSetDirectory : hDb = 0");
        return DBIERR_NONE;
    }
    if (pszDir && hDb < databases_.size() && databases_[hDb])
        databases_[hDb] = normalizeDirectory(pszDir);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiSetPrivateDir(const char*) {
    ReportUnsupported("DbiSetPrivateDir");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetDatabaseDesc(const char*, DBDesc*) { return DBIERR_OBJNOTFOUND; }

std::optional<std::string> TEngineGlue::filePath(hDBIDb hDb, const std::string& FileName) const {
    // No separator is added, so the database's stored directory text is put straight before the
    // name.
    if (hasDirectory(FileName))
        return FileName;
    std::optional<std::string> dir = DatabaseDirectory(hDb);
    if (!dir) {
        showGlueMessage("Could not find directory associated with this database");
        return std::nullopt;
    }
    return *dir + FileName;
}

std::optional<std::string> TEngineGlue::tablePath(hDBIDb hDb, const std::string& TableName) const {
    // "CUST" becomes "CUST.DBF"; a name that already has an extension, such as "CUST.TXT", is kept
    // as it is.
    return filePath(hDb, os::ExtractFileExt(TableName).empty() ? TableName + ".DBF" : TableName);
}

// ---------------------------------------------------------------- sessions

DBIResult TEngineGlue::StartSession(const char*, hDBISes&, const char*) { return DBIERR_NONE; }
DBIResult TEngineGlue::SetCurrSession(hDBISes) { return DBIERR_NONE; }
DBIResult TEngineGlue::CloseSession(hDBISes) { return DBIERR_NONE; }
DBIResult TEngineGlue::GetSesInfo(SESInfo*) { return DBIERR_NONE; }

DBIResult TEngineGlue::GetCurrSession(hDBISes& hSes) {
    // There is a single session, whose handle is always 1.
    hSes = 1;
    return DBIERR_NONE;
}

// ---------------------------------------------------------------- configuration

DBIResult TEngineGlue::OpenCfgInfoList(hDBICfg, DBIOpenMode, uint16_t, const char*, hDBICur&) { return DBIERR_NONE; }
DBIResult TEngineGlue::CfgPosition(hDBICur, const char*) { return DBIERR_NONE; }
DBIResult TEngineGlue::CfgDropRecord(hDBICfg, const char*) { return DBIERR_NONE; }

DBIResult TEngineGlue::CfgAddRecord(hDBICfg, const char*, uint16_t iFields, const FLDDesc* pFldDescs,
                                    const uint8_t* pRec) {
    // The PATH field is matched without regard to case. Its text is read at its offset, up to its
    // width (255 when the width is 0) or its first zero byte. A later PATH field in the same
    // record overwrites an earlier one. The new default applies only to later OpenDatabase calls
    // without parameters.
    if (!pFldDescs || !pRec)
        return DBIERR_NONE;
    for (uint16_t i = 0; i < iFields; ++i) {
        const FLDDesc& desc = pFldDescs[i];
        if (!SameText(desc.szName, "PATH"))
            continue;
        const char* value = reinterpret_cast<const char*>(pRec) + desc.iOffset;
        defaultDirectory_.assign(value, strnlen(value, desc.iLen ? desc.iLen : 255));
    }
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetObjFromName(DBIOBJType, const char*, hDBIObj&) { return DBIERR_NONE; }

// ---------------------------------------------------------------- errors and callbacks

DBIResult TEngineGlue::GetErrorString(DBIResult rslt, std::string& Text) {
    // The lock and journal texts come from what the last refusal stored (busyIndex_,
    // journalLeft_), not from anything carried in rslt. Any other code gets a fixed text with its
    // number.
    if (rslt == DBIERR_FILELOCKED)
        Text = indexLockedText(busyIndex_);
    else if (rslt == DBIERR_JOURNALLEFT)
        Text = journalLeft_;
    else
        Text = rslt == DBIERR_FILEOPEN ? "File Open Error" : "DBI Error : " + std::to_string(rslt);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetErrorEntry(uint16_t, uint32_t&, std::string&) { return DBIERR_NONE; }

DBIResult TEngineGlue::RegisterCallBack(hDBICur, int, uintptr_t, uint16_t, void*, pfDBICallBack) {
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetCallBack(hDBICur, int, uintptr_t*, uint16_t*, void**, pfDBICallBack*) {
    return DBIERR_NONE;
}

// ---------------------------------------------------------------- language drivers

DBIResult TEngineGlue::GetLdObj(hDBICur, hDBILdObj& pLdObj) {
    // There is one language object; its handle is always 1.
    pLdObj = 1;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::LoadLanguageDriver(const char*, hDBILd&) { return DBIERR_NONE; }
DBIResult TEngineGlue::UnloadLanguageDriver(hDBILd&) { return DBIERR_NONE; }

namespace {

// Text passes unchanged: the tables hold the program's own code page.
void copyText(char* dest, const char* src, int32_t len) {
    // With no length, the copy runs up to and including the zero terminator. With a length,
    // exactly len bytes are copied and no terminator is added.
    if (!dest || !src)
        return;
    if (len <= 0)
        std::strcpy(dest, src);
    else
        std::memcpy(dest, src, static_cast<size_t>(len));
}

}  // namespace

DBIResult TEngineGlue::EngineNativeToAnsi(hDBILdObj, char* pAnsiStr, const char* pNativeStr, int32_t iLen,
                                          bool& bDataLoss) {
    copyText(pAnsiStr, pNativeStr, iLen);
    // Nothing is converted, so nothing can be lost.
    bDataLoss = false;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::EngineAnsiToNative(hDBILdObj, char* pNativeStr, const char* pAnsiStr, int32_t iLen,
                                          bool& bDataLoss) {
    copyText(pNativeStr, pAnsiStr, iLen);
    bDataLoss = false;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetTableLdName(hDBIDb, const char*, std::string& LdName) {
    // The name is emptied and DBIERR_NA returned, so the caller sees that no driver name exists
    // rather than an empty success.
    LdName.clear();
    return DBIERR_NA;
}

DBIResult TEngineGlue::GetDbiLdNameFromDb(hDBIDb, const char*, std::string&) {
    ReportUnsupported("GetDbiLdNameFromDb");
    return DBIERR_NONE;
}

// ---------------------------------------------------------------- properties

DBIResult TEngineGlue::DbiGetProp(hDBIObj hObj, uint32_t iProp, void* pPropValue, uint16_t iMaxLen, uint16_t& iLen) {
    switch (iProp) {
    case curXLTMODE: {
        // An unknown cursor answers xltFIELD. The mode is written only when the buffer holds two
        // bytes, but iLen always reports the size needed.
        TDbiWorkArea* area = OpenWorkArea(hObj);
        uint16_t mode = area ? area->TranslateMode : xltFIELD;
        if (pPropValue && iMaxLen >= sizeof mode)
            std::memcpy(pPropValue, &mode, sizeof mode);
        iLen = sizeof mode;
        return DBIERR_NONE;
    }
    case dbDATABASETYPE: {
        static const char standard[] = "STANDARD";
        // At most iMaxLen-1 characters are copied, plus a terminator. With iMaxLen 5 the caller
        // gets "STAN" and a zero byte, while iLen still says 8.
        if (pPropValue && iMaxLen > 0) {
            size_t n = std::min<size_t>(iMaxLen - 1, 8);
            std::memcpy(pPropValue, standard, n);
            static_cast<char*>(pPropValue)[n] = '\0';
        }
        iLen = 8;
        return DBIERR_NONE;
    }
    // These two properties are answered with success and nothing written.
    case 0x20003:
    case 0x4040009: return DBIERR_NONE;
    default:
        // Any other property shows its number in hex and still reports success, leaving the buffer
        // and iLen untouched.
        showGlueMessage("DbiGetProp: iProp = " + IntToHex(iProp, 8));
        return DBIERR_NONE;
    }
}

DBIResult TEngineGlue::SetProp(hDBIObj hObj, uint32_t iProp, uint32_t iPropValue) {
    // Only the translate mode of an open cursor is stored. Every other property, and any unknown
    // handle, is silently accepted.
    if (iProp == curXLTMODE)
        if (TDbiWorkArea* area = OpenWorkArea(hObj))
            area->TranslateMode = static_cast<XLTMode>(iPropValue);
    return DBIERR_NONE;
}

// ---------------------------------------------------------------- not carried by the xBase driver

DBIResult TEngineGlue::DbiGetVchkDesc(hDBICur, uint16_t, void*) {
    // This call and the others below report the missing call and then claim success, so callers go
    // on as if it had worked.
    ReportUnsupported("DbiGetVchkDesc");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiMakePermanent(hDBICur, const char*) {
    ReportUnsupported("DbiMakePermanent");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiCloseIndex(hDBICur, const char*, uint16_t) {
    ReportUnsupported("DbiCloseIndex");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiQAlloc(hDBIDb, uint16_t, hDBIStmt&) {
    ReportUnsupported("DbiQAlloc");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiQPrepare(hDBIStmt, const char*) {
    ReportUnsupported("DbiQPrepare");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiQExec(hDBIStmt, hDBICur&) {
    ReportUnsupported("DbiQExec");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiQFree(hDBIStmt&) {
    ReportUnsupported("DbiQFree");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiQSetParams(hDBIStmt, uint16_t, const FLDDesc*, uint8_t*) {
    ReportUnsupported("DbiQSetParams");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::BatchMove(const void*, hDBICur, const void*, hDBICur, uint16_t, uint16_t, const uint16_t*,
                                 const char*, const char*, uint16_t, const char*, const char*, const char*, uint32_t*,
                                 uint32_t*, uint32_t*, bool, bool, uint32_t*, bool) {
    // Unlike its neighbours, it shows no message, writes none of the counts and claims success.
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiAddPassword(const char*) {
    ReportUnsupported("DbiAddPassword");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiDropPassword(const char*) {
    ReportUnsupported("DbiDropPassword");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiBeginDelayedUpdates(hDBICur&) {
    ReportUnsupported("DbiBeginDelayedUpdates");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiEndDelayedUpdates(hDBICur&) {
    ReportUnsupported("DbiEndDelayedUpdates");
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DbiBcdFromFloat(const double*, uint16_t, void*) {
    ReportUnsupported("DbiBcdFromFloat");
    return DBIERR_NONE;
}
