/*
 * TQmTable lays two engine filters over a TTable: an expression built from the qmFilter lines, and
 * a per-record callback that runs OnFilter. Both are installed in PrepareCursor, once the base
 * class has opened the cursor, and dropped in InternalClose before it closes. Their setters
 * reinstall them at once on an active table. exprFilter_ and recordFilter_ hold the engine's
 * filter handles, 0 when none. A key search that first accepts the current record, index choice by
 * leading fields, and a read-only memo stream fed in chunks complete the file.
 */
#include "xbase/Qmtable.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/SysUtils.h"
#include "os/Paths.h"
#include "ui/Dialogs.h"
#include "xbase/Qmutils.h"

namespace {

// Memo reads go in chunks of this size.
constexpr int64_t MemoChunk = 32768;
// An engine status that ends a memo read without an error.
constexpr DBIResult QuietBlobStop = 9998;

void warn(const std::string& Message) { MessageDlg(Message, mtWarning, TMsgDlgButtons{mbOK}); }

// Filter text goes to these three table types as written; other types go through the parser and
// FilterTranslator.
bool isXbaseType(TTableType Type) { return Type == ttSXNTX || Type == ttSXFOX || Type == ttSXNSX; }

// The xBase spelling of a parsed filter tree. Text fields are compared
// without their trailing blanks, and "=" is an exact compare, so "NAME =
// 'Ann'" does not take "Anne".
class FilterTranslator {
public:
    explicit FilterTranslator(const TDataSet& Table) : table_(Table) {}

    // Operands are spelled before their operator, recursively. "NAME = 'Ann'" on a text field
    // gives "(rtrim(NAME) == "Ann")", and operators not named below pass through, as "(AGE > 30)".
    std::string text(const TNode& Node) const {
        switch (Node.Kind) {
            case nkField: {
                TField* field = table_.FindField(Node.Text);
                return field && field->DataType() == ftString ? "rtrim(" + Node.Text + ")" : Node.Text;
            }
            case nkConstant:
                // Constants other than text are copied as parsed.
                return Node.OperandType == otString ? quoted(Node.Text) : Node.Text;
            case nkOperator:
                break;
        }
        std::string left = text(*Node.Left);
        std::string right = text(*Node.Right);
        if (Node.Text == "AND") return "(" + left + ") .and. (" + right + ")";
        if (Node.Text == "OR") return "(" + left + ") .or. (" + right + ")";
        if (Node.Text == "=") return "(" + left + " == " + right + ")";
        if (Node.Text == "<>") return "(.not. (" + left + " == " + right + "))";
        return "(" + left + " " + Node.Text + " " + right + ")";
    }

private:
    // A text constant in the quote it does not hold.
    static std::string quoted(const std::string& Value) {
        if (Value.find('"') == std::string::npos) return "\"" + Value + "\"";
        if (Value.find('\'') == std::string::npos) return "'" + Value + "'";
        // A value holding both quote marks has no spelling; installFilterText shows this message
        // and installs no expression.
        throw EDatabaseError("Invalid filter text");
    }

    const TDataSet& table_;
};

}  // namespace

// ---------------------------------------------------------------------------
// TQmTable

TQmTable::TQmTable(TComponent* AOwner) : TQmLookupDataSet(AOwner) {}

TQmTable::~TQmTable() {
    // Set first, so filterAccepts takes every record while the table closes.
    destroying_ = true;
    Destroying();
    closeQuietly(*this);
    // The cache is cleared only after this table has closed.
    lookupCache_.Clear();
}

void TQmTable::PrepareCursor() {
    // The base class runs first, so Handle() is valid for the filters.
    TTable::PrepareCursor();
    // A failed expression only warns; the table still opens, without the expression filter.
    if (!installFilterText()) warn(SFailToSetFilter);
    if (onFilter_) installRecordCallback();
}

void TQmTable::InternalClose() {
    // Both filters are dropped while the handle is still open.
    dropRecordCallback();
    dropFilterText();
    TTable::InternalClose();
}

// ---- qmFilter ----

void TQmTable::SetqmFilter(const TStrings* Value) {
    qmFilter_.Assign(Value);
    if (!Active()) return;
    // Any pending edit is settled before the filter changes, and First moves to the first record
    // passing the new one.
    CheckBrowseMode();
    bool installed = installFilterText();
    First();
    if (!installed) warn(SFailToSetFilter);
}

// The first line stays unbracketed: lines "A=1" and "B=2" give "A=1 AND (B=2)", while the
// installed xBase text is "(A=1) .and. (B=2)".
std::string TQmTable::qmFilterText() const { return joinedFilterLines("AND", false); }

std::string TQmTable::installedFilterText() const {
    return joinedFilterLines(isXbaseType(TableType()) ? ".and." : "AND", true);
}

std::vector<std::string> TQmTable::filterLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < qmFilter_.Count(); ++i) {
        std::string line = qmFilter_.Strings(i);
        // Trailing blanks and tabs are cut, and lines left empty are dropped.
        TrimTrailingSet(line, " \t");
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string TQmTable::joinedFilterLines(const std::string& AndWord, bool GroupFirst) const {
    std::vector<std::string> lines = filterLines();
    // A single line is used unbracketed, and no lines give "".
    if (lines.size() == 1) return lines[0];
    std::string text;
    for (const std::string& line : lines)
        text += text.empty() ? (GroupFirst ? "(" + line + ")" : line) : " " + AndWord + " (" + line + ")";
    return text;
}

bool TQmTable::installFilterText() {
    // The old filter goes first, so a failed install leaves no expression filter at all.
    dropFilterText();
    std::string text = installedFilterText();
    // No text means no filter, and that counts as success.
    if (text.empty()) return true;
    std::string condition;
    try {
        condition = isXbaseType(TableType()) ? text : translatedFilter(text);
    } catch (const EDatabaseError& e) {
        // The parser's reason ("Field not found in Table. ") comes first.
        warn(e.Message());
        return false;
    }
    hDBIFilter filter = 0;
    // Client data 0 and a condition text, with no callback; a non-positive handle counts as
    // failure.
    if (engine().AddFilter(Handle(), 0, 1, false, condition.c_str(), nullptr, filter) != DBIERR_NONE || filter <= 0)
        return false;
    if (engine().ActivateFilter(Handle(), filter) != DBIERR_NONE) {
        // A filter that cannot be activated is dropped again, so none is left half installed.
        engine().DropFilter(Handle(), filter);
        return false;
    }
    exprFilter_ = filter;
    return true;
}

void TQmTable::dropFilterText() {
    if (exprFilter_ <= 0) return;
    // With no engine, the handle is only forgotten.
    if (TDbiEngine* e = DbiEngine()) e->DropFilter(Handle(), exprFilter_);
    exprFilter_ = 0;
}

std::string TQmTable::translatedFilter(const std::string& Text) {
    std::vector<std::string> names;
    // The parser checks names against the field definitions, not against the fields that exist.
    for (int i = 0; i < FieldDefs().Count(); ++i) names.push_back(FieldDefs().Items(i).Name());
    TFilterBuffer parsed = ParseFilterText(Text, names);
    return FilterTranslator(*this).text(*parsed.Root);
}

// ---- OnFilter ----

void TQmTable::SetOnFilter(TQmTableFilterEvent Value) {
    onFilter_ = std::move(Value);
    if (!Active()) return;
    if (onFilter_)
        installRecordCallback();
    else
        dropRecordCallback();
}

void TQmTable::installRecordCallback() {
    // At most one record callback is installed.
    if (recordFilter_ > 0) return;
    hDBIFilter filter = 0;
    // The table itself goes as client data, and filterCallback casts it back; Check throws on an
    // engine error.
    Check(engine().AddFilter(Handle(), reinterpret_cast<uintptr_t>(this), 1, false, nullptr, &filterCallback,
                             filter));
    if (filter <= 0) return;
    recordFilter_ = filter;
    Check(engine().ActivateFilter(Handle(), recordFilter_));
}

void TQmTable::dropRecordCallback() {
    if (recordFilter_ <= 0) return;
    if (TDbiEngine* e = DbiEngine()) e->DropFilter(Handle(), recordFilter_);
    recordFilter_ = 0;
}

int16_t TQmTable::filterCallback(uintptr_t ClientData, uint8_t* RecBuf, uint32_t) {
    auto* self = reinterpret_cast<TQmTable*>(ClientData);
    // The engine calls this static function with no object, so the table comes back from
    // ClientData.
    return filterAnswer([&] { return self->filterAccepts(RecBuf); });
}

bool TQmTable::filterAccepts(uint8_t* RecBuf) {
    // With the table being destroyed or no handler set, every record passes.
    if (destroying_ || !onFilter_) return true;
    // The engine hands the bare record; the handler reads it through the
    // fields, which may reach the calculated area too.
    filterRecord_.assign(RecordBufferSize(), 0);
    std::memcpy(filterRecord_.data(), RecBuf, std::min<size_t>(RecordDataSize(), filterRecord_.size()));
    // The class library puts a record into the filter state only for its own
    // record event: lend it ours for this one call.
    TFilterRecordEvent own = std::exchange(OnFilterRecord, [this](TDataSet*, bool& Accept) { onFilter_(this, Accept); });
    bool accepted;
    try {
        accepted = RecordFilterAccepts(filterRecord_.data());
    } catch (...) {
        OnFilterRecord = std::move(own);
        throw;
    }
    OnFilterRecord = std::move(own);
    return accepted;
}

// ---- Key search ----

bool TQmTable::CurrentRecordMatches(const std::vector<Variant>& KeyValues) const {
    // Leading index fields are compared as text in lower case; an empty table or more values than
    // index fields gives false.
    if (IsEmpty() || KeyValues.size() > static_cast<size_t>(IndexFieldCount())) return false;
    for (size_t i = 0; i < KeyValues.size(); ++i)
        if (LowerCase(KeyValues[i].AsString()) != LowerCase(IndexFields(static_cast<int>(i))->AsString()))
            return false;
    return true;
}

bool TQmTable::FindKey(const std::vector<Variant>& KeyValues) {
    if (IndexFieldCount() == 0) return false;
    if (KeyValues.size() > static_cast<size_t>(IndexFieldCount())) {
        // More values than index fields are refused with a warning and no search.
        warn("Table " + TableName() + ": FindKey has too many lookup values for index " + IndexName());
        return false;
    }
    // No database of this engine is SQL-based: the key search is the table's own.
    if (narrowSearch_) CancelRange();
    // A current record that already matches is kept, and the table does not move.
    if (CurrentRecordMatches(KeyValues)) return true;
    return TTable::FindKey(KeyValues);
}

// ---- Table kinds ----

bool TQmTable::IsDBaseTable() const {
    // Either the type says dBase or the name ends in ".dbf" in any case.
    return TableType() == ttDBase || SameText(os::ExtractFileExt(TableName()), ".DBF");
}

bool TQmTable::IsParadoxTable() const {
    if (TableType() == ttParadox) return true;
    std::string name = LowerCase(TableName());
    // With the default type, "orders.db" counts, and "orders.dbf" does not since it ends in "f".
    return TableType() == ttDefault && name.find(".db") != std::string::npos && !name.empty() && name.back() == 'b';
}

// ---------------------------------------------------------------------------
// Free routines

namespace {

std::vector<std::string> fieldItems(const std::string& List) {
    TStringList items;
    SplitToStrings(List, ';', items);
    std::vector<std::string> result;
    // Items are upper-cased, so they compare with wanted names in upper case.
    for (int i = 0; i < items.Count(); ++i) result.push_back(UpperCase(items.Strings(i)));
    return result;
}

// The first index (case-insensitive ones first) whose fields begin with Wanted.
const TIndexDef* indexStartingWith(TTable* Table, const std::vector<std::string>& Wanted) {
    TIndexDefs& defs = Table->IndexDefs();
    // The first pass takes only case-insensitive indexes, the second any index.
    for (bool caseInsensitiveOnly : {true, false})
        for (int i = 0; i < defs.Count(); ++i) {
            const TIndexDef& def = defs.Items(i);
            if (caseInsensitiveOnly && !def.Options().Contains(ixCaseInsensitive)) continue;
            std::vector<std::string> fields = fieldItems(def.Fields());
            // A prefix match: wanted {"ID"} takes an index on "ID;DATE".
            if (fields.size() >= Wanted.size() && std::equal(Wanted.begin(), Wanted.end(), fields.begin()))
                return &def;
        }
    return nullptr;
}

bool selectIndex(TTable* Table, const std::vector<std::string>& Wanted) {
    const TIndexDef* def = indexStartingWith(Table, Wanted);
    if (!def) return false;
    // Already on the index, nothing changes; otherwise the switch keeps the current record.
    if (!SameText(def->Name(), Table->IndexName())) Qmqbe::SwitchIndexKeepRecord(Table, *def);
    return true;
}

}  // namespace

namespace Qmtable {

bool FindNearest(TDataSet* Table, const std::string& Text, int Position) {
    // Only a TQmTable is searched; any other dataset gives false.
    if (!dynamic_cast<TQmTable*>(Table)) return false;
    return Qmqbe::FindNearestText(Table, Text, Position);
}

bool SelectIndexForFirstField(TTable* Table, const TStrings& Selected) {
    if (Selected.Count() == 0) return false;
    std::string line = Selected.Strings(0);
    // Only the first selected line counts, up to its tab, so "NAME\t20\tName" asks for an index
    // led by NAME.
    std::string first = UpperCase(line.substr(0, line.find('\t')));
    return selectIndex(Table, {first});
}

bool SelectIndexForFields(TTable* Table, const std::string& FieldList) {
    return selectIndex(Table, fieldItems(FieldList));
}

bool CompareFieldText(TDataSet* Table, const std::string& FieldName, const std::string& Value, bool Exact) {
    TField* field = Table->FindField(FieldName);
    if (!field) return false;
    std::string text = field->AsString();
    // An exact compare also heeds case; otherwise case is ignored.
    return Exact ? text == Value : LowerCase(text) == LowerCase(Value);
}

}  // namespace Qmtable

// ---------------------------------------------------------------------------
// TQmMemoStream

TQmMemoStream::TQmMemoStream(TField* Field)
    : field_(Field),
      dataSet_(dynamic_cast<TDBDataSet*>(Field->DataSet())),
      fieldNo_(static_cast<uint16_t>(Field->FieldNo())) {
    // Only a TDBDataSet's field can be read; any other raises an error.
    if (!dataSet_) DatabaseErrorFmt(SFieldNoDataSet, {Field->DisplayName()});
    TDataSetState state = dataSet_->State();
    // In browse, edit and insert state the engine cursor is moved to the active record before
    // reading.
    if (state == dsBrowse || state == dsEdit || state == dsInsert) dataSet_->UpdateCursorPos();
    const uint8_t* active = dataSet_->GetActiveRecBuf();
    if (!active || dataSet_->Handle() == 0 || fieldNo_ == 0) return;
    // The record is copied, so the blob reads from that copy and not from the dataset's buffer.
    record_.assign(active, active + dataSet_->CursorProps().iRecSize);
    // If the blob cannot be opened, opened_ stays false and Read returns 0.
    opened_ = Session()->Engine().OpenBlob(dataSet_->Handle(), record_.data(), fieldNo_, dbiBLOBREADONLY) ==
              DBIERR_NONE;
}

TQmMemoStream::~TQmMemoStream() {
    if (!opened_) return;
    // The blob is freed only if it was opened and an engine is still there.
    if (TDbiEngine* e = DbiEngine()) e->FreeBlob(dataSet_->Handle(), record_.data(), fieldNo_);
}

int64_t TQmMemoStream::Read(void* Buffer, int64_t Count) {
    if (!opened_) return 0;
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t total = 0;
    while (total < Count) {
        // Each read asks for at most 32768 bytes: 70000 bytes go as 32768, 32768 and 4464.
        uint32_t wanted = static_cast<uint32_t>(std::min(Count - total, MemoChunk));
        uint32_t read = 0;
        DBIResult status = Session()->Engine().GetBlob(dataSet_->Handle(), record_.data(), fieldNo_,
                                                       static_cast<uint32_t>(position_), wanted, out + total, read);
        position_ += read;
        total += read;
        // Both stops end the read with what came so far, and no error is raised.
        if (status == DBIERR_ENDOFBLOB || status == QuietBlobStop) break;
        Check(status);
        // A short read means the memo has ended.
        if (read < wanted) break;
    }
    return total;
}

int64_t TQmMemoStream::Write(const void*, int64_t) { throw EStreamError("Memo stream is read-only"); }

int64_t TQmMemoStream::Seek(int64_t Offset, uint16_t Origin) {
    // Only Seek(0, soFromCurrent) is served, giving the position; every other seek throws.
    if (Offset == 0 && Origin == soFromCurrent) return position_;
    throw EStreamError("Memo stream cannot seek");
}
