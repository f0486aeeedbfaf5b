/*
 * Wraps the xb_ engine for data-aware components. TXbaseEnv is the single holder of the engine's
 * process-wide settings and mirrors the date layout into ShortDateFormat and DateSeparator. TXbase
 * acts on the table reached through its data link. Each engine call runs inside an AreaSelection
 * that selects the table's work area and restores the previous one. Calls that move the engine's
 * record go through engineMove and afterMove, so the dataset is first brought to browse mode and
 * then resynced to the engine's position. Key building caches where each field sits in the raw
 * record, keyed by table and TFieldList number.
 */
#include "xbase/Xbase.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <typeinfo>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "os/Locale.h"
#include "os/Paths.h"
#include "xbase/EngineGlue.h"
#include "xbase/KeyBytes.h"
#include "xbengine/ExprCalls.h"
#include "xbengine/XbEngine.h"

// ---------------------------------------------------------------------------
// TXbaseEnv

namespace {

// The settings are process-wide, so one component holds them.
TXbaseEnv* theXbaseEnv = nullptr;

struct DateLayout {
    char separator;
    const char* shortDateFormat;
};

DateLayout layoutOf(TXbaseDateFrmt format) {
    switch (format) {
        // Each fixed format gives a separator and a two-digit-year pattern; applyCentury widens
        // the year afterwards when the century is on.
        case dfAmerican: return {'/', "mm/dd/yy"};
        case dfAnsi: return {'.', "yy.mm.dd"};
        case dfBritish:
        case dfFrench: return {'/', "dd/mm/yy"};
        case dfGerman: return {'.', "dd.mm.yy"};
        case dfItalian:
        case dfSpanish: return {'-', "dd-mm-yy"};
        case dfWinDefault: break;
    }
    // Also the layout used when the system supplies no short date format.
    return {'/', "m/d/yy"};
}

// Hands a setting to the engine, then keeps it for the property; a switch
// goes to the engine as on or off.
void keepSetting(int& Member, int Value, int (*Set)(int)) {
    // The engine is told first, so a call that throws leaves the member at its old value. The
    // engine's return value is ignored.
    Set(Value);
    Member = Value;
}

void keepSetting(bool& Member, bool Value, int (*Set)(int)) {
    Set(Value ? XB_ON : XB_OFF);
    Member = Value;
}

}  // namespace

TXbaseEnv::TXbaseEnv(TComponent* AOwner) : TComponent(AOwner) {
    // A second component would silently override the first one's settings.
    if (theXbaseEnv) throw Exception(SExtraXbaseEnv);
    // Registered only after the check passes, so a rejected second component never becomes the
    // holder.
    theXbaseEnv = this;
}

TXbaseEnv::~TXbaseEnv() {
    // Only the registered component clears the registration.
    if (theXbaseEnv == this) theXbaseEnv = nullptr;
}

void TXbaseEnv::SetExact(bool Value) { keepSetting(exact_, Value, xb_SetExact); }

void TXbaseEnv::SetCentury(bool Value) {
    keepSetting(century_, Value, xb_SetCentury);
    applyCentury();
}

void TXbaseEnv::applyCentury() {
    // Only the first occurrence is changed. With the century on, "dd/mm/yy" becomes "dd/mm/yyyy",
    // and a pattern that already has "yyyy" is left alone, so repeated calls do not grow it.
    std::string::size_type four = ShortDateFormat.find("yyyy");
    if (century_) {
        std::string::size_type two = ShortDateFormat.find("yy");
        if (two != std::string::npos && four == std::string::npos) ShortDateFormat.replace(two, 2, "yyyy");
    } else if (four != std::string::npos) {
        ShortDateFormat.replace(four, 4, "yy");
    }
}

void TXbaseEnv::SetEpoch(int Value) {
    // 0 means 1900, and other values are clamped to 100..2999: 50 becomes 100 and 3500 becomes
    // 2999. The clamped value is what the property keeps.
    if (Value == 0)
        Value = 1900;
    else if (Value < 100)
        Value = 100;
    else if (Value > 2999)
        Value = 2999;
    epoch_ = Value;
    xb_SetEpoch(Value);
}

void TXbaseEnv::SetDateFormat(TXbaseDateFrmt Value) {
    xb_SetDateFormat(Value == dfWinDefault ? XB_DATE_SYSTEM : static_cast<int>(Value));
    dateFormat_ = Value;
    if (Value == dfWinDefault) {
        std::string system = os::ShortDateFormat();
        // An empty system format falls back to the default layout's "m/d/yy".
        ShortDateFormat = system.empty() ? layoutOf(dfWinDefault).shortDateFormat : system;
        DateSeparator = os::DateSeparator();
    } else {
        DateLayout layout = layoutOf(Value);
        ShortDateFormat = layout.shortDateFormat;
        DateSeparator = layout.separator;
    }
    // Every new format starts with a two-digit year, so the century setting is applied again.
    if (century_) applyCentury();
}

void TXbaseEnv::SetLockTimeout(int Value) { keepSetting(lockTimeout_, Value, xb_SetLockTimeout); }

void TXbaseEnv::SetMemoBlockSize(int Value) { keepSetting(memoBlockSize_, Value, xb_SetMemoBlockSize); }

void TXbaseEnv::SetSoftSeek(bool Value) { keepSetting(softSeek_, Value, xb_SetSoftSeek); }

void TXbaseEnv::SetDeleted(bool Value) { keepSetting(deleted_, Value, xb_SetDeleted); }

// The engine's result is read as a signed 16-bit value, so 0xFFFF comes back as -1.
int TXbaseEnv::ErrorLevel(int Level) { return static_cast<int16_t>(xb_ErrorLevel(Level)); }

// ---------------------------------------------------------------------------
// TXbaseDataLink

void TXbaseDataLink::ActiveChanged() { owner_->activeChanged(); }

// ---------------------------------------------------------------------------
// TFieldList

namespace {
// Pre-increment starts the numbers at 1. Each list built gets a fresh number, which lets
// fieldPlaces tell lists apart without comparing names.
std::atomic<uint64_t> lastFieldList{0};
}  // namespace

TFieldList::TFieldList(std::initializer_list<std::string> Names) : names_(Names), number_(++lastFieldList) {}

// ---------------------------------------------------------------------------
// TXbase

namespace {

// Selects the table's work area for the time of one call and puts the
// previous selection back: callers never rely on which area is current.
class AreaSelection {
public:
    explicit AreaSelection(const TTable* table)
        : saved_(table && table->Handle() != 0 ? xb_Select(static_cast<int>(table->Handle()))
                                               : xb_WorkArea(nullptr)) {}
    // Selects another area (the table being defined) within the call.
    explicit AreaSelection(int area) : saved_(xb_Select(area)) {}
    // Also when the call itself selected another area (a table being created).
    ~AreaSelection() {
        // Restores the saved area unless it is 0, which is also the value when no area was
        // recorded.
        if (saved_ != 0) xb_Select(saved_);
    }
    // A copy would restore the same area twice.
    AreaSelection(const AreaSelection&) = delete;
    AreaSelection& operator=(const AreaSelection&) = delete;

private:
    int saved_;
};

// The index extension added to extra index files given without one; other table types add nothing.
const char* extensionFor(TTableType type) {
    switch (type) {
        case ttSXNTX: return ".NTX";
        case ttSXFOX: return ".IDX";
        case ttSXNSX: return ".NSX";
        default: return "";
    }
}

}  // namespace

template <class T, class Call>
T TXbase::inOpenArea(T Closed, Call call) const {
    TTable* table = openTable();
    // Without an open table the engine is not called and Closed is the result.
    if (!table) return Closed;
    AreaSelection area(table);
    return call();
}

template <class Call>
void TXbase::inOpenArea(Call call) const {
    TTable* table = openTable();
    if (!table) return;
    AreaSelection area(table);
    call();
}

TXbase::TXbase(TComponent* AOwner) : TComponent(AOwner), dataLink_(this) {
    xb_SetStringType(XB_STRING_ZERO_TERMINATED);
}

TXbase::~TXbase() = default;

TTable* TXbase::linkedTable() const {
    // Most calls are record moves and field reads on the same dataset, so the
    // cast is kept for as long as the object there is of the same class.
    TDataSet* dataSet = dataLink_.DataSet();
    // Comparing the dynamic type as well catches a different dataset class built at the old
    // address. castType_ is only read when castFrom_ is non-null, and it is always set together
    // with castFrom_.
    if (dataSet != castFrom_ || (dataSet && typeid(*dataSet) != *castType_)) {
        castFrom_ = dataSet;
        castType_ = dataSet ? &typeid(*dataSet) : nullptr;
        castTable_ = dynamic_cast<TTable*>(dataSet);
    }
    return castTable_;
}

TTable* TXbase::openTable() const {
    TTable* table = linkedTable();
    // A table counts as open only when it is active and has an engine handle.
    return table && table->Active() && table->Handle() != 0 ? table : nullptr;
}

template <class Step>
auto TXbase::engineMove(TTable* Table, Step step) {
    // The dataset leaves edit state and writes its cursor position down before the engine moves,
    // so the step starts from the record the user sees.
    Table->CheckBrowseMode();
    Table->UpdateCursorPos();
    AreaSelection area(Table);
    return step();
}

void TXbase::afterMove(TTable* Table) {
    // Re-read around the engine's position; the dataset's old record is
    // forgotten, so seeks and scopes show in every control.
    Table->Resync({});
}

template <class Step>
void TXbase::moved(TTable* Table, Step step) {
    // The dataset reads the record while the table's area is still selected,
    // so its read need not select it again.
    engineMove(Table, [&] {
        step();
        afterMove(Table);
    });
}

void TXbase::indexChanged(TTable* Table, int Order) {
    // The index definitions are refreshed first, so the tag name set below can be found among
    // them.
    Table->UpdateIndexDefs();
    std::string tag;
    {
        AreaSelection area(Table);
        tag = xb_TagName(Order);
    }
    // The index name is set after the area is restored.
    Table->SetIndexName(tag);
}

template <class Step>
int TXbase::indexMove(TTable* Table, Step step) {
    const int order = engineMove(Table, step);
    // Only a positive order means an index became current; afterMove runs either way.
    if (order > 0) indexChanged(Table, order);
    afterMove(Table);
    return order;
}

// ---- Seeking and limiting ----

bool TXbase::Seek(const std::string& Key) {
    TTable* table = openTable();
    if (!table) return false;
    const bool found = engineMove(table, [&] { return xb_Seek(Key.c_str()) != 0; });
    if (found) {
        afterMove(table);
    } else {
        // At end of file also when soft seek left the engine on a greater key.
        table->Last();
        table->Next();
    }
    return found;
}

bool TXbase::Found() {
    return inOpenArea(false, [] { return xb_Found() != 0; });
}

bool TXbase::SetScope(const std::string& Low, const std::string& High) {
    TTable* table = openTable();
    if (!table) return false;
    const bool taken = engineMove(table, [&] { return xb_SetScope(Low.c_str(), High.c_str()) != 0; });
    // The dataset is moved to the first record inside the new scope.
    table->First();
    return taken;
}

void TXbase::GetScope(int Which, std::string& Value) {
    Value = inOpenArea(std::string(), [&] { return std::string(xb_GetScope(Which)); });
}

int TXbase::Query(const std::string& Expression) {
    // The expression is kept even while closed, so activeChanged applies it through Query once the
    // table opens.
    filter_ = Expression;
    TTable* table = openTable();
    if (!table) return 0;
    const int result = engineMove(table, [&] { return xb_Query(Expression.c_str()); });
    afterMove(table);
    return result;
}

void TXbase::SetFilter(const std::string& Expression) {
    // Kept like Query's expression, and also reapplied through Query on reopen.
    filter_ = Expression;
    TTable* table = openTable();
    if (!table) return;
    moved(table, [&] { xb_SetFilter(Expression.c_str()); });
}

// ---- Counts and positions ----

int TXbase::Count() {
    return inOpenArea(0, [] { return xb_Count(); });
}

int TXbase::RecCount() {
    return inOpenArea(0, [] { return xb_RecCount(); });
}

int TXbase::RecSize() {
    return inOpenArea(0, [] { return xb_RecSize(); });
}

int TXbase::RecNo() {
    TTable* table = openTable();
    // Read from the dataset; -1 when no table is open.
    return table ? table->RecNo() : -1;
}

bool TXbase::Locked(int RecNo) {
    return inOpenArea(false, [&] { return xb_Locked(RecNo) != 0; });
}

void TXbase::Go(int RecNo) { GoAndPrefetch(RecNo, 0); }

void TXbase::GoAndPrefetch(int RecNo, int NextRecNo) {
    TTable* table = openTable();
    if (!table) return;
    TEngineGlue& glue = EngineGlue();
    moved(table, [&] {
        // Record numbers below 1 mean no prefetch.
        if (NextRecNo >= 1) xb_Prefetch(NextRecNo);
        xb_Go(RecNo);
        // The move read the record from the file this instant: the dataset
        // takes it as read instead of asking whether the table changed since.
        glue.SetRecordJustRead(table->Handle(), true);
    });
    // Left unread only when the dataset's read failed; a later read asks again.
    glue.SetRecordJustRead(table->Handle(), false);
}

void TXbase::GoTop() {
    TTable* table = openTable();
    if (!table) return;
    moved(table, [&] { xb_GoTop(); });
}

void TXbase::GoBottom() {
    TTable* table = openTable();
    if (!table) return;
    moved(table, [&] { xb_GoBottom(); });
}

void TXbase::Skip(int Count) {
    // Moves through the dataset, which keeps the dataset's own buffers in step.
    if (TTable* table = openTable()) table->MoveBy(Count);
}

bool TXbase::Eof() {
    TTable* table = openTable();
    // A closed table reports end of file.
    return table ? table->Eof() : true;
}

bool TXbase::RecordDeleted() {
    TTable* table = openTable();
    // An empty dataset has no record, so nothing is deleted.
    if (!table || table->IsEmpty()) return false;
    const uint8_t* buffer = table->ActiveBuffer();
    // The first byte of the record buffer is read as the deletion mark, and only a blank or 'E'
    // there counts as not deleted.
    return buffer && buffer[0] != ' ' && buffer[0] != 'E';
}

void TXbase::PaddedFieldValue(const std::string& FieldName, std::string& Value) {
    // Uses the linked table even when it is not open.
    TTable* table = linkedTable();
    if (!table) {
        Value.clear();
        return;
    }
    TField* field = table->FieldByName(FieldName);
    Value = field->AsString();
    if (field->DataType() == ftString) {
        // DataSize counts the terminating byte, so a string field of DataSize 11 pads "abc" with 7
        // blanks to 10 characters. Longer values are left as they are.
        size_t width = static_cast<size_t>(field->DataSize() - 1);
        if (Value.size() < width) Value.append(width - Value.size(), ' ');
    }
}

const std::vector<TXbase::FieldPlace>& TXbase::fieldPlaces(TTable* Table, const TFieldList& Fields) {
    // A repeated call with the same table and list reuses the cached places. activeChanged clears
    // placesTable_ so the cache is rebuilt after a reopen.
    if (placesTable_ == Table && placesList_ == Fields.Number()) return places_;
    places_.clear();
    placesTable_ = Table;
    placesList_ = Fields.Number();
    placesWidth_ = 0;
    bool allStraight = true;
    // The engine field queries below need the table's area selected.
    AreaSelection area(Table);
    for (const std::string& name : Fields.Names()) {
        FieldPlace place{name};
        // Read straight only where the field reads the stored text as it is.
        const int number = xb_FieldNum(name.c_str());
        TField* field = Table->FindField(name);
        if (number > 0 && std::string_view(xb_FieldType(number)) == "C" && field && field->FieldKind() == fkData &&
            field->DataType() == ftString && field->DataSize() == xb_FieldWidth(number) + 1) {
            // The engine's field offset is 1-based and the record buffer is 0-based.
            place.Offset = xb_FieldOffset(number) - 1;
            place.Width = xb_FieldWidth(number);
        }
        placesWidth_ += static_cast<size_t>(place.Width);
        allStraight = allStraight && place.Width > 0;
        places_.push_back(std::move(place));
    }
    // The raw copy path needs every field straight, so a single field read another way turns it
    // off.
    if (!allStraight) placesWidth_ = 0;
    return places_;
}

void TXbase::appendReadValue(const FieldPlace& Place, const uint8_t* Record, std::string& Key) {
    // A width of 0 marks a field that is read through the dataset.
    if (Place.Width == 0) {
        std::string value;
        PaddedFieldValue(Place.Name, value);
        Key += value;
        return;
    }
    // As the field reads it: up to its last character above a blank and its
    // first zero byte, then blanks to its width.
    const char* text = reinterpret_cast<const char*>(Record) + Place.Offset;
    size_t n = static_cast<size_t>(Place.Width);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
    // Trailing bytes at or below a blank go first, then the text is cut at the first zero byte.
    // Width 6 "ab\0cd " keeps "ab" and adds 4 blanks.
    n = strnlen(text, n);
    Key.append(text, n);
    Key.append(static_cast<size_t>(Place.Width) - n, ' ');
}

void TXbase::AppendUpperPaddedFieldValues(const TFieldList& Fields, std::string& Key) {
    const size_t start = Key.size();
    TTable* table = openTable();
    // Without a record buffer, every field is read through PaddedFieldValue.
    const uint8_t* record = table ? table->GetActiveRecBuf() : nullptr;
    if (!record) {
        std::string value;
        for (const std::string& name : Fields.Names()) {
            PaddedFieldValue(name, value);
            Key += value;
        }
    } else {
        const std::vector<FieldPlace>& places = fieldPlaces(table, Fields);
        if (placesWidth_ > 0) {
            // Stored text without a byte below a blank is what its field reads,
            // so the usual key is the stored texts as they stand, checked and
            // upper-cased in one pass.
            Key.resize(start + placesWidth_);
            char* out = Key.data() + start;
            for (const FieldPlace& place : places) {
                std::memcpy(out, record + place.Offset, static_cast<size_t>(place.Width));
                out += place.Width;
            }
            // The copy stands when the combined pass finds no byte below a blank. Otherwise it is
            // dropped and each field is read as its field reads it.
            if (!upperAsciiFindingBelowBlank(Key.data() + start, placesWidth_)) return;
            Key.resize(start);
        }
        for (const FieldPlace& place : places) appendReadValue(place, record, Key);
    }
    // Upper-cases only the part appended here; text already in Key is left untouched.
    upperAsciiInPlace(Key.data() + start, Key.size() - start);
}

// ---- Writing ----

void TXbase::Commit() {
    TTable* table = openTable();
    if (!table) return;
    // A pending edit or insert is posted first, so the engine commits it too.
    if (table->State() == dsEdit || table->State() == dsInsert) table->Post();
    AreaSelection area(table);
    xb_Commit();
}

bool TXbase::lockRecord(int RecNo) {
    // Record numbers of 0 or less are refused without calling the engine.
    if (RecNo <= 0) return false;
    return inOpenArea(false, [&] { return xb_HoldRecord(RecNo) != 0; });
}

void TXbase::unlockRecord(int RecNo) {
    if (RecNo <= 0) return;
    inOpenArea([&] { xb_ReleaseRecord(RecNo); });
}

bool TXbase::lockAppend() {
    return inOpenArea(false, [] { return xb_AppendLock() != 0; });
}

std::string TXbase::busyIndex() {
    std::string name;
    inOpenArea([&] { name = xb_BusyIndex(); });
    return name;
}

std::string TXbase::journalLeft() {
    std::string why;
    inOpenArea([&] { why = xb_JournalLeft(); });
    return why;
}

void TXbase::unlockAppend() {
    inOpenArea([] { xb_AppendUnlock(); });
}

void TXbase::Zap() {
    TTable* table = openTable();
    if (!table) return;
    moved(table, [&] { xb_Zap(); });
}

void TXbase::AppendFrom(const std::string& FileName, int Driver, const std::string& Condition) {
    TTable* table = openTable();
    if (!table) return;
    moved(table, [&] { xb_AppendFrom(FileName.c_str(), Driver, Condition.c_str()); });
}

// ---- Creating tables ----

int TXbase::CreateNew(const std::string& FileName, const std::string& Alias, int Driver, int NumFields) {
    // Any area the engine selects for the new table is undone on return; the new area number is
    // kept for CreateField and CreateExec.
    AreaSelection area(openTable());
    newWorkArea_ = xb_CreateNew(FileName.c_str(), Alias.c_str(), Driver, NumFields);
    return newWorkArea_;
}

int TXbase::CreateNew(const std::string& FileName, int Driver, int NumFields) {
    return CreateNew(FileName, std::string(), Driver, NumFields);
}

void TXbase::CreateField(const std::string& Name, const std::string& FieldType, int Width, int Decimals) {
    // Without a table being defined the field would land in whatever area is current.
    if (newWorkArea_ == 0) return;
    // Each field goes to the area being defined, whatever area is current.
    AreaSelection area(newWorkArea_);
    xb_CreateField(Name.c_str(), FieldType.c_str(), Width, Decimals);
}

bool TXbase::CreateExec() {
    if (newWorkArea_ == 0) return false;
    AreaSelection area(newWorkArea_);
    bool written = xb_CreateExec() != 0;
    // The new area is closed and forgotten whether or not the write succeeded, so a failed
    // CreateExec needs a new CreateNew.
    xb_Close();
    newWorkArea_ = 0;
    return written;
}

// ---- Indexes ----

int TXbase::Index(const std::string& FileName, const std::string& Expression, int Option, bool Descending,
                  const std::string& Condition) {
    TTable* table = openTable();
    if (!table) return 0;
    return indexMove(table, [&] {
        return xb_Index(FileName.c_str(), Expression.c_str(), Option, Descending ? XB_DESCENDING : XB_ASCENDING,
                        Condition.c_str());
    });
}

int TXbase::IndexTag(const std::string& FileName, const std::string& TagName, const std::string& Expression,
                     int Option, bool Descending, const std::string& Condition) {
    TTable* table = openTable();
    if (!table) return 0;
    return indexMove(table, [&] {
        return xb_IndexTag(FileName.c_str(), TagName.c_str(), Expression.c_str(), Option,
                           Descending ? XB_DESCENDING : XB_ASCENDING, Condition.c_str());
    });
}

int TXbase::IndexOpen(const std::string& FileName) {
    TTable* table = openTable();
    if (!table) return 0;
    return indexMove(table, [&] { return xb_IndexOpen(FileName.c_str()); });
}

int TXbase::IndexOrd() {
    return inOpenArea(0, [] { return xb_IndexOrd(); });
}

int TXbase::SetOrder(int Order) {
    TTable* table = openTable();
    if (!table) return 0;
    // Unlike engineMove, this keeps the current record across the order change.
    table->CheckBrowseModeKeepingRecord();
    int previous;
    std::string tag;
    {
        AreaSelection area(table);
        previous = xb_SetOrder(Order);
        tag = xb_TagName(Order);
    }
    // The table switches to the same order and keeps its record.
    table->SetIndexName(tag);
    return previous;
}

std::string TXbase::TagName(int Order) {
    return inOpenArea(std::string(), [&] { return std::string(xb_TagName(Order)); });
}

void TXbase::SetGaugeHook(std::function<void(int Percent)> Hook) { xb_SetGaugeHook(std::move(Hook)); }

// ---- Engine properties ----

intptr_t TXbase::SysProp(int Code, intptr_t Value) {
    AreaSelection area(openTable());
    return xb_SysProp(Code, Value);
}

// True unless the engine answers XB_OFF. The setting goes to the engine directly, without
// selecting an area.
bool TXbase::hideDeleted(bool Hide) { return xb_SetDeleted(Hide ? XB_ON : XB_OFF) != XB_OFF; }

void TXbase::SetTurboRead(bool Value) {
    // The value is kept even while closed, but the engine receives it only when a table is open.
    turboRead_ = Value;
    inOpenArea([&] { xb_SetTurboRead(Value ? XB_ON : XB_OFF); });
}

// ---- Binding ----

void TXbase::SetDataSource(TDataSource* Value) { dataLink_.SetDataSource(Value); }

void TXbase::SetExtraIndexes(const TStrings* Value) {
    extraIndexes_.Assign(Value);
    // While the table is closed the indexes are opened later by activeChanged.
    if (openTable()) openExtraIndexes();
}

void TXbase::openExtraIndexes() {
    TTable* table = openTable();
    if (!table) return;
    int remembered = IndexOrd();
    // Order 0 is set before the indexes are opened.
    SetOrder(0);
    int firstOpened = 0;
    for (int i = 0; i < extraIndexes_.Count(); ++i) {
        std::string file = extraIndexes_.Strings(i);
        // Blank entries are skipped, and a file without an extension gets the table type's default
        // index extension.
        if (file.empty()) continue;
        if (os::ExtractFileExt(file).empty()) file += extensionFor(table->TableType());
        int order = IndexOpen(file);
        // Keeps the first nonzero order that an IndexOpen returned.
        if (firstOpened == 0) firstOpened = order;
    }
    // The earlier order comes back; without one, the first opened index becomes current.
    SetOrder(remembered != 0 ? remembered : firstOpened);
}

void TXbase::activeChanged() {
    // Another table, or the same one opened again, may place its fields elsewhere.
    placesTable_ = nullptr;
    if (!openTable()) return;
    // The kept filter is reapplied through Query after the table opens.
    if (!filter_.empty()) Query(filter_);
    if (extraIndexes_.Count() > 0) openExtraIndexes();
}
