/*
 * Carries out the flat call set over the single Engine: each call looks up the selected work area
 * and its index set again through Engine::Instance, checks its arguments, and passes the work to
 * WorkArea, AreaIndexes or the table. Results come back as 1 or 0, an area number, an XB_APPEND_
 * code or text. Returned texts are kept in the shared ring returned, so a caller must copy one
 * before many more text calls. File names pass through tablePath and fields through fieldIndex or
 * fieldByNumber. The settings calls change the engine's shared Settings, which seeks, dates and
 * locks then read.
 */
#include "xbengine/XbEngine.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/Paths.h"
#include "xbengine/CallText.h"
#include "xbengine/DateText.h"
#include "xbengine/DurableScope.h"
#include "xbengine/Engine.h"
#include "xbengine/FieldValue.h"
#include "xbengine/Journal.h"

using xb::Engine;
using xb::WorkArea;
using xb::textArg;

namespace {

int stringType = XB_STRING_ZERO_TERMINATED;
// Swapped by xb_ErrorLevel, which hands back the level it replaces.
int errorLevel = 1;
// Starts at 1; XB_SP_BLOB_WRITE stores any value given, not only XB_ON or XB_OFF, and returns the
// one it replaced.
intptr_t blobWriteFlag = 1;

Engine& engine() { return Engine::Instance(); }
// Null when no table is selected, so every call below checks it before use.
WorkArea* current() { return engine().Current(); }
xb::AreaIndexes* indexes() { return engine().CurrentIndexes(); }

// The texts this set of calls returns.
xb::TextRing<16> returned;

// An empty or missing name stays empty, with no ".DBF" added, so xb_Use can refuse it. "orders"
// becomes "orders.DBF" before MapPath, while "orders.ntx" keeps its extension.
std::string tablePath(const char* file) {
    std::string path = textArg(file);
    if (path.empty())
        return path;
    if (os::ExtractFileExt(path).empty())
        path += ".DBF";
    return os::MapPath(path);
}

// Numbers are 1-based: with three fields, 3 gives fields()[2], and 0 or 4 give null, which the
// callers turn into empty text or 0.
const xb::FieldInfo* fieldByNumber(int field) {
    WorkArea* area = current();
    if (!area || field < 1 || field > static_cast<int>(area->fields().size()))
        return nullptr;
    return &area->fields()[field - 1];
}

// Zero-based index, or -1 without an area or a name; xb_FieldNum adds 1, so an unknown name
// answers 0.
int fieldIndex(const char* name) {
    WorkArea* area = current();
    return area && name ? area->FieldIndex(name) : -1;
}

// Returns the field's raw width bytes from the current record buffer, untrimmed; an unknown field
// gives empty text.
std::string fieldBytes(const char* name) {
    int i = fieldIndex(name);
    if (i < 0)
        return std::string();
    const xb::FieldInfo& f = current()->fields()[i];
    const char* bytes = current()->buffer() + f.offset;
    // Binary numbers of other programs' tables read as decimal text.
    if ((f.type == 'I' && f.width == 4) || (f.type == 'B' && f.width == 8))
        return xb::FieldValueText(f, bytes);
    return std::string(bytes, f.width);
}

// Any non-zero on counts as on: with the setting true and on = 5, it stays true and 1 is returned.
int previous(bool& setting, int on) {
    bool old = setting;
    setting = on != 0;
    return old ? 1 : 0;
}

}  // namespace

// Areas.

const char* xb_Version() { return "2.40.001"; }

void xb_SetStringType(int type) { stringType = type; }

int xb_Select(int area) { return engine().Select(area); }

// An empty area answers -1 and leaves the selection unchanged.
int xb_SelectInUse(int area) {
    Engine& e = engine();
    return e.InUse(area) ? e.Select(area) : -1;
}

int xb_WorkArea(const char* alias) {
    if (!alias)
        return engine().Selected();
    return engine().AreaOfAlias(alias);
}

// Area 0 stands for the selected area.
const char* xb_Alias(int area) { return returned.keep(engine().Alias(area == 0 ? engine().Selected() : area)); }

const char* xb_BaseName() { return returned.keep(engine().BaseName(engine().Selected())); }

void xb_Close() { engine().Close(engine().Selected()); }

void xb_CloseAll() { engine().CloseAll(); }

int xb_ErrorLevel(int level) {
    int old = errorLevel;
    errorLevel = level;
    return old;
}

intptr_t xb_SysProp(int code, intptr_t value) {
    // The glue asks this around nearly every call it makes: answered first.
    if (code == XB_SP_AREA_IN_USE)
        return engine().InUse(static_cast<int>(value)) ? 1 : 0;
    // Fetched only after the in-use question, which needs no settings.
    xb::Settings& s = engine().settings();
    switch (code) {
    // The buffer's address returned as an integer; 0 when no table is selected.
    case XB_SP_RECORD_BUFFER: return current() ? reinterpret_cast<intptr_t>(current()->buffer()) : 0;
    case XB_SP_SOFTSEEK: return s.softSeek ? 1 : 0;
    // Any non-zero value turns soft seek on; the answer is the setting before the change.
    case XB_SP_SET_SOFTSEEK: return previous(s.softSeek, static_cast<int>(value));
    case XB_SP_EXACT: return s.exact ? 1 : 0;
    case XB_SP_SET_EXACT: return previous(s.exact, static_cast<int>(value));
    case XB_SP_INDEX_KIND: return current() ? current()->driver() : 0;
    case XB_SP_TAG_COUNT: return indexes() ? indexes()->TagCount() : 0;
    case XB_SP_DESCENDING: return indexes() && indexes()->Descending(static_cast<int>(value)) ? 1 : 0;
    case XB_SP_SCOPE_ACTIVE: return indexes() && indexes()->ScopeActive() ? 1 : 0;
    case XB_SP_BLOB_WRITE: {
        intptr_t old = blobWriteFlag;
        blobWriteFlag = value;
        return old;
    }
    default: return 0;  // XB_SP_AT_EXIT, XB_SP_VARIABLE_FIELD (no variable-length fields) and unknown codes
    }
}

// Tables.

int xb_Use(const char* file, const char* alias, int mode, int driver) {
    // Only modes 0 to 2 reach the cast to xb::OpenMode; an empty path or another mode returns 0,
    // meaning no area.
    std::string path = tablePath(file);
    if (path.empty() || mode < XB_SHARED || mode > XB_EXCLUSIVE)
        return 0;
    return engine().Use(path, textArg(alias), static_cast<xb::OpenMode>(mode), driver);
}

int xb_CreateNew(const char* file, const char* alias, int driver, int fieldCount) {
    return engine().CreateNew(tablePath(file), textArg(alias), driver, fieldCount);
}

// Only the first letter of type is used, so "Numeric" passes 'N'; a null name, or a null or empty
// type, is refused.
int xb_CreateField(const char* name, const char* type, int width, int decimals) {
    if (!name || !type || !*type)
        return 0;
    return engine().CreateField(name, *type, width, decimals) ? 1 : 0;
}

int xb_CreateExec() { return engine().CreateExec() ? 1 : 0; }

int xb_AppendFrom(const char* file, int driver, const char* condition) {
    WorkArea* area = current();
    if (!area)
        return 0;
    // The bulk bracket closes even when the append fails, so the indexes never stay in bulk mode.
    indexes()->BeginBulk();
    bool done = area->AppendFrom(tablePath(file), driver, textArg(condition));
    indexes()->EndBulk();
    return done ? 1 : 0;
}

int xb_Zap() { return current() && current()->Zap() ? 1 : 0; }

int xb_Commit() {
    if (!current())
        return 0;
    // Both, even when the first fails.
    bool table = current()->Commit();
    bool index = indexes()->Commit();
    // 1 only when both the table and its indexes were committed.
    return table && index ? 1 : 0;
}

void xb_BeginScope() { xb::beginDurableScope(); }

int xb_EndScope() { return xb::endDurableScope() ? 1 : 0; }

int xb_ScopeLock(int recNo) {
    WorkArea* area = current();
    // The lock is taken first; the journal hears of the record only once it is held.
    if (!area || recNo <= 0 || !area->Rlock(static_cast<uint32_t>(recNo)))
        return 0;
    xb::JournalHold(area->table(), static_cast<uint32_t>(recNo));
    return 1;
}

// Fields.

int xb_FieldCount() { return current() ? static_cast<int>(current()->fields().size()) : 0; }

const char* xb_FieldName(int field) {
    const xb::FieldInfo* f = fieldByNumber(field);
    return returned.keep(f ? f->name : std::string());
}

const char* xb_FieldType(int field) {
    const xb::FieldInfo* f = fieldByNumber(field);
    return returned.keep(f ? std::string(1, f->type) : std::string());
}

int xb_FieldWidth(int field) {
    const xb::FieldInfo* f = fieldByNumber(field);
    return f ? f->width : 0;
}

int xb_FieldDecimals(int field) {
    const xb::FieldInfo* f = fieldByNumber(field);
    return f ? f->decimals : 0;
}

int xb_FieldOffset(int field) {
    const xb::FieldInfo* f = fieldByNumber(field);
    return f ? f->offset + 1 : 0;
}

int xb_FieldNum(const char* name) { return fieldIndex(name) + 1; }

int xb_RecSize() { return current() ? current()->recordSize() : 0; }

// Movement.

void xb_GoTop() {
    if (current())
        xb::GuardedMove([] { current()->GoTop(); });
}

void xb_GoBottom() {
    if (current())
        xb::GuardedMove([] { current()->GoBottom(); });
}

void xb_Go(int recNo) {
    // Zero and negative numbers are passed as 0 rather than cast to a huge unsigned number.
    if (WorkArea* area = current())
        area->Go(recNo > 0 ? static_cast<uint32_t>(recNo) : 0);
}

void xb_Prefetch(int recNo) {
    WorkArea* area = current();
    if (area && recNo > 0)
        area->table().prefetchRecord(static_cast<uint32_t>(recNo));
}

void xb_Skip(int count) {
    // count is captured by value for the guarded move.
    if (current())
        xb::GuardedMove([count] { current()->Skip(count); });
}

// The position after a move, read once per move or more: the area is looked up once.
int xb_Bof() {
    const WorkArea* area = current();
    return area && area->Bof() ? 1 : 0;
}

int xb_Eof() {
    const WorkArea* area = current();
    // Without a table this answers 1, matching xb_Place's empty answer, while xb_Bof answers 0.
    return !area || area->Eof() ? 1 : 0;
}

int xb_RecNo() {
    const WorkArea* area = current();
    return area ? static_cast<int>(area->RecNo()) : 0;
}

int xb_RecCount() { return current() ? static_cast<int>(current()->RecCount()) : 0; }

int xb_OrderRecNo() {
    return current() ? static_cast<int>(xb::GuardedMove([] { return current()->OrderRecNo(); })) : 0;
}

int xb_Count() { return current() ? static_cast<int>(xb::GuardedMove([] { return current()->Count(); })) : 0; }

int xb_Deleted() {
    const WorkArea* area = current();
    return area && area->Deleted() ? 1 : 0;
}

XbPlace xb_Place() {
    WorkArea* area = current();
    if (!area)
        return {0, false, true, false, false};
    const xb::AreaIndexes* tags = indexes();
    // limited is true when a filter is set or the current order has a scope; with neither, a
    // record can still be deleted and yet not limited.
    return {static_cast<int>(area->RecNo()), area->Bof(), area->Eof(), area->Deleted(),
            area->Filtered() || (tags && tags->ScopeActive())};
}

// Records.

int xb_GetHeldRecord(char* buffer) {
    const WorkArea* area = current();
    if (!area || !buffer)
        return 0;
    area->CopyHeldRecord(buffer);
    return 1;
}

int xb_GetRecord(char* buffer) {
    if (!current() || !buffer)
        return 0;
    current()->CopyRecord(buffer);
    return 1;
}

int xb_PutRecord(const char* buffer) { return current() && buffer && current()->PutRecord(buffer) ? 1 : 0; }

int xb_AppendEx() { return current() ? current()->Append() : xb::AppendNoTable; }

int xb_AppendRecord(const char* buffer) {
    if (!current())
        return xb::AppendNoTable;
    // A null buffer falls back to a plain append of an empty record.
    return buffer ? current()->AppendFilled(buffer) : current()->Append();
}

int xb_Delete() { return current() && current()->Delete() ? 1 : 0; }

int xb_Rlock(int recNo) { return current() && recNo > 0 && current()->Rlock(recNo) ? 1 : 0; }

int xb_HoldRecord(int recNo) { return current() && recNo > 0 && current()->Hold(recNo) ? 1 : 0; }

int xb_ReleaseRecord(int recNo) {
    if (!current() || recNo <= 0)
        return 0;
    current()->Release(static_cast<uint32_t>(recNo));
    return 1;
}

int xb_Locked(int recNo) { return current() && recNo > 0 && current()->Locked(recNo) ? 1 : 0; }

int xb_Unlock(int recNo) {
    // Record 0 is allowed here (XB_UNLOCK_ALL), unlike xb_Rlock and xb_Locked, which refuse it.
    if (!current() || recNo < 0)
        return 0;
    current()->Unlock(static_cast<uint32_t>(recNo));
    return 1;
}

int xb_AppendLock() {
    // Read once, so both waits below use the same time-out.
    const int timeoutMs = engine().settings().lockTimeoutMs;
    if (xb::AreaIndexes* tags = indexes())
        tags->ForgetBusyFile();
    if (!current() || !current()->table().holdAppendLock(timeoutMs))
        return 0;
    // The holder reads the last number from a tag: a document at another
    // workstation that appended under the lock before writes out the tag
    // changes it gathers first.
    if (xb::AreaIndexes* tags = indexes(); tags && !tags->WaitForWriters(timeoutMs)) {
        // Lets go of the append lock just taken, so a refused call holds no lock.
        current()->table().releaseAppendLock();
        return 0;
    }
    return 1;
}

const char* xb_BusyIndex() {
    xb::AreaIndexes* tags = indexes();
    // The empty literal is returned when there is no index set, without using the ring.
    return tags ? returned.keep(os::ExtractFileName(tags->BusyFile())) : "";
}

const char* xb_JournalLeft() {
    WorkArea* area = current();
    return area && area->table().refusedForJournal() ? returned.keep(xb::JournalNotTakenBack()) : "";
}

int xb_AppendUnlock() {
    if (!current() || !current()->table().holdsAppendLock())
        return 0;
    current()->table().releaseAppendLock();
    return 1;
}

// Values.

const char* xb_GetString(const char* field) { return returned.keep(fieldBytes(field)); }

const char* xb_GetTrimString(const char* field) {
    std::string text = fieldBytes(field);
    // Only trailing blanks go: "  AB  " becomes "  AB".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return returned.keep(text);
}

const char* xb_GetDateString(const char* field) {
    return returned.keep(xb::DateToText(fieldBytes(field), engine().settings()));
}

int xb_GetLogical(const char* field) {
    std::string bytes = fieldBytes(field);
    // Only the first byte is tested; an unknown field reads as false.
    return !bytes.empty() && xb::IsTrueLetter(bytes[0]) ? 1 : 0;
}

int xb_Empty(const char* field) {
    int i = fieldIndex(field);
    // An unknown field or a missing area counts as empty.
    if (i < 0)
        return 1;
    const xb::FieldInfo& f = current()->fields()[i];
    if (xb::IsMemoField(f)) {
        std::string memo;
        current()->ReadMemo(i, &memo);
        return memo.empty() ? 1 : 0;
    }
    std::string text = xb::FieldValueText(f, current()->buffer() + f.offset);
    // A logical is empty unless it reads "T", so "F" and blank both answer 1.
    if (f.type == 'L')
        return text == "T" ? 0 : 1;
    if (f.type == 'N' || f.type == 'F' || f.type == 'I' || f.type == 'B') {
        double v = 0;
        // A zero value or unreadable text is empty: "   0.00" answers 1.
        return !xb::ParseNumber(text, &v) || v == 0 ? 1 : 0;
    }
    // Any other field is empty when it holds only blanks.
    return text.find_first_not_of(' ') == std::string::npos ? 1 : 0;
}

int xb_Replace(const char* field, int type, const void* value) {
    int i = fieldIndex(field);
    if (i < 0 || !value)
        return 0;
    WorkArea* area = current();
    const xb::FieldInfo& f = area->fields()[i];
    if (xb::IsMemoField(f)) {
        // Memo fields take only memo or plain text values; a number or a date is refused.
        if (type != XB_REPLACE_MEMO && type != XB_REPLACE_TEXT)
            return 0;
        return area->WriteMemo(i, static_cast<const char*>(value), xb::MemoText) ? 1 : 0;
    }
    std::string text;
    switch (type) {
    case XB_REPLACE_TEXT:
    case XB_REPLACE_MEMO: text = static_cast<const char*>(value); break;
    case XB_REPLACE_DATE_TEXT: {
        std::string given = static_cast<const char*>(value);
        text = xb::TextToDate(given, engine().settings());
        // Text that is not a date is refused rather than stored as a blank date.
        bool onlySeparators = given.find_first_not_of(" /.-") == std::string::npos;
        if (text.find_first_not_of(' ') == std::string::npos && !onlySeparators)
            return 0;
        break;
    }
    case XB_REPLACE_LOGICAL: text = *static_cast<const int*>(value) ? "T" : "F"; break;
    case XB_REPLACE_INT: text = std::to_string(*static_cast<const int*>(value)); break;
    case XB_REPLACE_DOUBLE: {
        std::string formatted;
        double v = *static_cast<const double*>(value);
        // Numeric and float fields are written from FormatNumber's text at the field's width and
        // decimals; the value is refused when FormatNumber fails.
        if (f.type == 'N' || f.type == 'F') {
            if (!xb::FormatNumber(v, f.width, f.decimals, &formatted))
                return 0;
            return area->WriteField(i, formatted) ? 1 : 0;
        }
        // Other field types get the value printed with the field's decimals: 3.14159 with 2
        // decimals gives "3.14", which FieldBytesFromText then converts.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v);
        text = buf;
        break;
    }
    default: return 0;
    }
    std::string bytes;
    // Refused when the text does not fit the field's type or width.
    if (!xb::FieldBytesFromText(f, text, &bytes))
        return 0;
    return area->WriteField(i, bytes) ? 1 : 0;
}

// Memos.

char* xb_GetMemo(const char* field, int /*lineWidth*/) {
    // lineWidth is ignored. An unknown field still gives an allocated empty string; null comes
    // back only when malloc fails.
    std::string memo;
    int i = fieldIndex(field);
    if (i >= 0)
        current()->ReadMemo(i, &memo);
    char* copy = static_cast<char*>(std::malloc(memo.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, memo.data(), memo.size());
    copy[memo.size()] = '\0';
    return copy;
}

void xb_MemDealloc(void* memo) { std::free(memo); }

int xb_GetBlobLength(const char* field) {
    std::string memo;
    int i = fieldIndex(field);
    // Answers 0 alike for an unknown field, a failed read and an empty blob.
    if (i < 0 || !current()->ReadMemo(i, &memo))
        return 0;
    return static_cast<int>(memo.size());
}

int xb_GetBlob(const char* field, void* dest) {
    std::string memo;
    int i = fieldIndex(field);
    // dest must hold xb_GetBlobLength bytes; the memo is read again here.
    if (i < 0 || !dest || !current()->ReadMemo(i, &memo))
        return 0;
    std::memcpy(dest, memo.data(), memo.size());
    return static_cast<int>(memo.size());
}

int xb_PutBlob(const char* field, const void* data, int length) {
    int i = fieldIndex(field);
    // A length of 0 with null data is accepted and stages an empty blob; fields that are not memos
    // are refused.
    if (i < 0 || length < 0 || (length > 0 && !data) || !xb::IsMemoField(current()->fields()[i]))
        return 0;
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(length));
    // Only staged: the bytes reach the file with the area's next record write.
    current()->StageMemo(i, std::move(bytes), xb::MemoBinary);
    return 1;
}

int xb_IsEncrypted(int) { return 0; }

// Settings.

int xb_SetExact(int on) { return previous(engine().settings().exact, on); }

int xb_SetSoftSeek(int on) { return previous(engine().settings().softSeek, on); }

int xb_SetDeleted(int on) { return previous(engine().settings().deleted, on); }

int xb_SetCentury(int on) { return previous(engine().settings().century, on); }

int xb_SetEpoch(int year) {
    int old = engine().settings().epoch;
    engine().settings().epoch = year;
    return old;
}

int xb_SetDateFormat(int format) {
    int old = engine().settings().dateFormat;
    // Any other number leaves the format unchanged; 7 is ignored and the old format is still
    // returned.
    if ((format >= XB_DATE_AMERICAN && format <= XB_DATE_SPANISH) || format == XB_DATE_SYSTEM)
        engine().settings().dateFormat = format;
    return old;
}

int xb_SetLockTimeout(int milliseconds) {
    int old = engine().settings().lockTimeoutMs;
    // Negative time-outs are stored as 0.
    engine().settings().lockTimeoutMs = milliseconds < 0 ? 0 : milliseconds;
    return old;
}

int xb_SetMemoBlockSize(int bytes) {
    int old = engine().settings().memoBlockSize;
    // Only 1 to 65535 are stored; 0 or 70000 leave the size unchanged.
    if (bytes >= 1 && bytes <= 0xFFFF)
        engine().settings().memoBlockSize = bytes;
    return old;
}

int xb_SetTurboRead(int on) { return previous(engine().settings().turboRead, on); }
