/*
 * Shared routines behind the Qm datasets: lookup fields, shown-field selection, near-text search,
 * index switches and query cursors. Lookup settings are two parallel string lists. A field line is
 * "field;database;table;result field;index", and the link line at the same position alternates
 * master and lookup field names. CalcLookupFields matches each line to a TLookupCache entry by
 * database, table and links, opens a read-only TQmTable only for a line with no match, and
 * searches it with the master record's values. LocateLookupRecord positions a caller's table the
 * same way, and TQmQBE gets its cursor from OpenQueryCursor.
 */
#include "xbase/Qmqbe.h"

#include <algorithm>

#include "base/SysUtils.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/HourGlass.h"
#include "xbase/Qmquery.h"
#include "xbase/Qmtable.h"
#include "xbase/Qmutils.h"

// ---------------------------------------------------------------------------
// TLookupCache

TLookupCache::TLookupCache() = default;
// Each entry owns its table through a unique_ptr, so destroying the cache or calling Clear
// destroys every lookup table it opened.
TLookupCache::~TLookupCache() = default;

// The returned reference stays valid while more entries are added, because the vector holds
// pointers and never moves the Entry itself; CalcLookupFields keeps such a pointer.
TLookupCache::Entry& TLookupCache::Add(std::unique_ptr<TQmTable> Table, const std::string& Links) {
    auto entry = std::make_unique<Entry>();
    entry->Table = std::move(Table);
    entry->Links = Links;
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

void TLookupCache::Clear() { entries_.clear(); }

namespace {

// A link list holds at most six pairs (the key searches take six values).
constexpr int MaxLinkPairs = 6;

// The hourglass, and the dataset's controls held back, for one call.
class BusyDataSet {
public:
    // Controls are held back for the object's whole life and re-enabled in the destructor, so an
    // exception in between still re-enables them.
    explicit BusyDataSet(TDataSet* DataSet) : dataSet_(DataSet) { dataSet_->DisableControls(); }
    ~BusyDataSet() { dataSet_->EnableControls(); }
    BusyDataSet(const BusyDataSet&) = delete;
    BusyDataSet& operator=(const BusyDataSet&) = delete;

private:
    // Declared first, so the hourglass is built before DisableControls and outlives
    // EnableControls.
    THourGlass hourGlass_;
    TDataSet* dataSet_;
};

// A line with too few items reads as "" at the missing positions rather than failing.
std::string itemAt(const std::vector<std::string>& Items, size_t Index) {
    return Index < Items.size() ? Items[Index] : std::string();
}

// The field name that leads a lookup-field or control-type line.
std::string firstItem(const std::string& Line) {
    int position = 1;
    return NextToken(Line, ';', position);
}

// A link item may name its table too ("PATIENT.ID").
std::string linkFieldName(const std::string& Item) {
    // rfind keeps only the last part, so "DATA.PATIENT.ID" gives "ID".
    size_t dot = Item.rfind('.');
    return dot == std::string::npos ? Item : Item.substr(dot + 1);
}

// The text before the first ".", upper-cased: "patient.dbf" and "PATIENT" agree.
std::string tableStem(const std::string& Name) { return UpperCase(Name.substr(0, Name.find('.'))); }

void hideField(TDataSet* DataSet, const std::string& FieldName) {
    if (TField* field = DataSet->FindField(FieldName)) field->SetVisible(false);
}

// The master fields' texts of a link line; false when one of them is no
// field of the dataset. Only complete pairs count.
bool masterValues(TDataSet* DataSet, const std::vector<std::string>& LinkItems, std::vector<Variant>& Values) {
    // Master names sit at items 0, 2, 4 and so on. An odd last item is ignored, so "PID;ID;X"
    // gives one value, and a line with no pair gives false.
    Values.clear();
    for (size_t i = 0; i + 1 < LinkItems.size(); i += 2) {
        TField* master = DataSet->FindField(linkFieldName(LinkItems[i]));
        if (!master) return false;
        Values.emplace_back(master->AsString());
    }
    return !Values.empty();
}

bool textContains(const std::string& Text, const std::string& Part) {
    // The test ignores case, and an empty Part is always contained.
    return LowerCase(Text).find(LowerCase(Part)) != std::string::npos;
}

}  // namespace

namespace Qmqbe {

bool IsPaintCopyState(TControlState ControlState) { return ControlState.Contains(csPaintCopy); }

bool IsQmDataSet(const TObject* Obj) {
    return dynamic_cast<const TQmTable*>(Obj) || dynamic_cast<const TQmQuery*>(Obj) ||
           dynamic_cast<const TQmQBE*>(Obj);
}

// Only the three Qm dataset classes carry these lists; any other dataset gives nullptr, which
// every caller checks.
TStringList* GetDataSetControlType(TDataSet* DataSet) {
    if (auto* table = dynamic_cast<TQmTable*>(DataSet)) return table->ControlType();
    if (auto* query = dynamic_cast<TQmQuery*>(DataSet)) return query->ControlType();
    if (auto* qbe = dynamic_cast<TQmQBE*>(DataSet)) return qbe->ControlType();
    return nullptr;
}

TStringList* GetDataSetLookupFields(TDataSet* DataSet) {
    if (auto* table = dynamic_cast<TQmTable*>(DataSet)) return table->LookupFields();
    if (auto* query = dynamic_cast<TQmQuery*>(DataSet)) return query->LookupFields();
    if (auto* qbe = dynamic_cast<TQmQBE*>(DataSet)) return qbe->LookupFields();
    return nullptr;
}

TStringList* GetDataSetLookupLinks(TDataSet* DataSet) {
    if (auto* table = dynamic_cast<TQmTable*>(DataSet)) return table->LookupLinks();
    if (auto* query = dynamic_cast<TQmQuery*>(DataSet)) return query->LookupLinks();
    if (auto* qbe = dynamic_cast<TQmQBE*>(DataSet)) return qbe->LookupLinks();
    return nullptr;
}

// The field name must match exactly, and only the first matching line counts. A field line with no
// link line at its position leaves Result empty.
void GetFieldLookupLinks(TDataSet* DataSet, const std::string& FieldName, std::string& Result) {
    Result.clear();
    TStringList* fields = GetDataSetLookupFields(DataSet);
    TStringList* links = GetDataSetLookupLinks(DataSet);
    if (!fields || !links) return;
    for (int i = 0; i < fields->Count(); ++i)
        if (firstItem(fields->Strings(i)) == FieldName) {
            if (i < links->Count()) Result = links->Strings(i);
            return;
        }
}

// Item 3 is the field CalcLookupFields reads from the lookup table; a short line gives "".
void GetFieldLookupItem4(TDataSet* DataSet, const std::string& FieldName, std::string& Result) {
    Result.clear();
    TStringList* fields = GetDataSetLookupFields(DataSet);
    if (!fields) return;
    for (int i = 0; i < fields->Count(); ++i) {
        std::vector<std::string> items = splitToItems(fields->Strings(i), ';');
        if (items[0] == FieldName) {
            Result = itemAt(items, 3);
            return;
        }
    }
}

// The names are compared in upper case, so "name" finds NAME.
bool DataSetHasField(TDataSet* DataSet, const std::string& Name) {
    for (int i = 0; i < DataSet->FieldCount(); ++i)
        if (UpperCase(DataSet->Fields()[i]->FieldName()) == UpperCase(Name)) return true;
    return false;
}

// Each Selected line is "name\twidth\ttitle". Every field is hidden first, so only listed fields
// show, and each takes its line's position as its field index.
void ApplySelectedFields(TDataSet* DataSet, const TStrings& Selected) {
    DataSet->DisableControls();
    try {
        for (int i = 0; i < DataSet->FieldCount(); ++i) DataSet->Fields()[i]->SetVisible(false);
        for (int i = 0; i < Selected.Count(); ++i) {
            TStringList items;
            SplitToStrings(Selected.Strings(i), '\t', items);
            std::string name = items.Strings(0);
            std::string width = items.Strings(1);
            std::string title = items.Strings(2);
            TField* field = DataSet->FindField(name);
            if (!field) continue;
            field->SetDisplayWidth(StrToInt(width));
            field->SetDisplayLabel(title);
            field->SetIndex(i);
            field->SetVisible(true);
        }
    } catch (...) {
        DataSet->EnableControls();
        throw;
    }
    DataSet->EnableControls();
}

// Both lists are walked backwards, so a Delete never shifts an entry still to be checked. The link
// at the same position goes with its field line, which keeps the two lists paired.
void PurgeMissingFieldEntries(TDataSet* DataSet, TStrings* LookupFields, TStrings* LookupLinks,
                              TStrings* ControlType) {
    // Without fields (a closed table with default fields) nothing can be
    // judged, and the lists are kept whole.
    if (DataSet->FieldCount() == 0) return;
    if (LookupFields)
        for (int i = LookupFields->Count() - 1; i >= 0; --i) {
            if (DataSetHasField(DataSet, firstItem(LookupFields->Strings(i)))) continue;
            LookupFields->Delete(i);
            if (LookupLinks && i < LookupLinks->Count()) LookupLinks->Delete(i);
        }
    if (ControlType)
        for (int i = ControlType->Count() - 1; i >= 0; --i)
            if (!DataSetHasField(DataSet, firstItem(ControlType->Strings(i)))) ControlType->Delete(i);
}

// This runs only while the owner is being designed. Combo and LookupCombo lines whose control
// (item 2) is not among the owner's components are dropped, with names compared in lower case.
void RemoveMissingComboControls(TDataSet* DataSet) {
    TComponent* owner = DataSet->Owner();
    TStringList* controlType = GetDataSetControlType(DataSet);
    if (!owner || !controlType || !owner->ComponentState().Contains(csDesigning)) return;
    for (int i = controlType->Count() - 1; i >= 0; --i) {
        std::vector<std::string> items = splitToItems(controlType->Strings(i), ';');
        if (items.size() < 3 || (items[1] != "Combo" && items[1] != "LookupCombo")) continue;
        // An empty name names no component, unnamed ones included.
        std::string control = LowerCase(items[2]);
        bool present = false;
        for (int c = 0; c < owner->ComponentCount() && !present && !control.empty(); ++c)
            present = LowerCase(owner->Components(c)->Name()) == control;
        if (!present) controlType->Delete(i);
    }
}

// The LookedUp flags are cleared for this call, so each cache entry is searched at most once
// however many field lines share it.
void CalcLookupFields(TDataSet* DataSet, const TStrings& LookupFields, const TStrings& LookupLinks,
                      TLookupCache& Cache) {
    for (int c = 0; c < Cache.Count(); ++c) Cache.Items(c).LookedUp = false;
    for (int i = 0; i < LookupFields.Count(); ++i) {
        std::vector<std::string> items = splitToItems(LookupFields.Strings(i), ';');
        // A field line with no link line gets "", which masterValues rejects below.
        std::string links = i < LookupLinks.Count() ? LookupLinks.Strings(i) : std::string();

        TLookupCache::Entry* entry = nullptr;
        for (int c = 0; c < Cache.Count() && !entry; ++c) {
            TLookupCache::Entry& candidate = Cache.Items(c);
            // Database and table names must match exactly, links only in lower case.
            if (candidate.Table->DatabaseName() == itemAt(items, 1) && candidate.Table->TableName() == itemAt(items, 2) &&
                LowerCase(candidate.Links) == LowerCase(links))
                entry = &candidate;
        }
        if (!entry) {
            auto table = std::make_unique<TQmTable>(nullptr);
            table->SetDatabaseName(itemAt(items, 1));
            table->SetTableName(itemAt(items, 2));
            // The lookup table is of the dataset's own family of files.
            auto* own = dynamic_cast<TTable*>(DataSet);
            // When the dataset is no TTable, the lookup table is opened as ttSXNSX.
            table->SetTableType(own ? own->TableType() : ttSXNSX);
            table->SetIndexName(itemAt(items, 4));
            table->SetReadOnly(true);
            table->Open();
            entry = &Cache.Add(std::move(table), links);
        } else if (!entry->Table->Active()) {
            entry->Table->Open();
        }

        std::vector<std::string> linkItems = splitToItems(links, ';');
        std::vector<Variant> values;
        if (!masterValues(DataSet, linkItems, values)) {
            // A line whose master fields are missing hides its own field and ends the whole call,
            // and later lines are not calculated.
            hideField(DataSet, items[0]);
            return;
        }
        if (!entry->LookedUp)
            entry->Found = values.size() <= MaxLinkPairs && entry->Table->FindKey(values);
        if (TField* field = DataSet->FindField(items[0])) {
            // If no record was found, or the result field does not exist, the lookup field is set
            // to "".
            TField* result = entry->Found ? entry->Table->FindField(itemAt(items, 3)) : nullptr;
            field->SetAsString(result ? result->AsString() : std::string());
        }
        entry->LookedUp = true;
    }
}

// The lists are purged first, so field and link lines still pair by position. The line must name
// FieldName in any case, and its table must have the same stem as LookupTable.
bool LocateLookupRecord(TDataSet* DataSet, const std::string& FieldName, TQmTable* LookupTable) {
    TStringList* fields = GetDataSetLookupFields(DataSet);
    TStringList* links = GetDataSetLookupLinks(DataSet);
    if (!fields || !links || !LookupTable) return false;
    PurgeMissingFieldEntries(DataSet, fields, links, GetDataSetControlType(DataSet));
    for (int i = 0; i < fields->Count(); ++i) {
        std::vector<std::string> items = splitToItems(fields->Strings(i), ';');
        if (UpperCase(items[0]) != UpperCase(FieldName) ||
            tableStem(LookupTable->TableName()) != tableStem(itemAt(items, 2)))
            continue;
        std::vector<std::string> linkItems = splitToItems(i < links->Count() ? links->Strings(i) : std::string(), ';');
        if (!itemAt(items, 4).empty()) {
            LookupTable->SetIndexName(itemAt(items, 4));
        } else {
            // No index named: one whose fields are the lookup side of the links.
            std::string lookupFields;
            // Lookup-side names sit at odd positions: "PID;ID;PDATE;DATE" gives "ID;DATE".
            for (size_t k = 1; k < linkItems.size(); k += 2)
                lookupFields += (lookupFields.empty() ? "" : ";") + linkFieldName(linkItems[k]);
            Qmtable::SelectIndexForFields(LookupTable, lookupFields);
        }
        std::vector<Variant> values;
        if (!masterValues(DataSet, linkItems, values)) {
            hideField(DataSet, items[0]);
            return false;
        }
        // Over six values the table is not searched and stays where it is.
        if (values.size() > MaxLinkPairs) return false;
        return LookupTable->FindKey(values);
    }
    return false;
}

// Only integer, float, money, date and time types are checked; any other type accepts every text.
bool IsValidFieldText(const TField* Field, const std::string& Text) {
    switch (Field->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord: return IsValidIntegerText(Text);
        case ftFloat:
        case ftCurrency:
        case ftBCD: return IsValidFloatText(Text);
        case ftDate: return IsValidDateText(Text);
        case ftTime:
        case ftDateTime: return IsValidDateTimeText(Text) || IsValidDateText(Text);
        default: return true;
    }
}

// Position picks which index field receives Text, and only positions 0 to 3 below the index's
// field count are taken. The result says whether the record reached contains Text, not whether one
// matched exactly.
bool FindNearestText(TDataSet* Table, const std::string& Text, int Position) {
    auto* table = dynamic_cast<TTable*>(Table);
    if (!table) return false;
    auto* qmTable = dynamic_cast<TQmTable*>(table);
    bool narrowSearch = qmTable ? qmTable->NarrowSearch() : false;
    if (table->IndexFieldCount() == 0) {
        MessageDlg("Table " + table->TableName() + ": Table index not found", mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    // With a two-field index, only positions 0 and 1 pass.
    if (Position < 0 || Position > 3 || Position >= table->IndexFieldCount()) return false;
    TField* searched = table->IndexFields(Position);
    if (!IsValidFieldText(searched, Text)) return false;

    std::vector<Variant> values;
    // Earlier index fields take the current record's values, so the search stays under the current
    // leading keys.
    for (int i = 0; i < Position; ++i) values.emplace_back(table->IndexFields(i)->AsString());
    if (narrowSearch && searched->DataType() == ftString) {
        // The table shrinks to the keys that begin with the text.
        BusyDataSet busy(table);
        if (Text.empty()) {
            table->CancelRange();
        } else {
            std::vector<Variant> low = values, high = values;
            low.emplace_back(Text);
            // The upper bound pads Text with 0xFF bytes to the field size: Size 10 and "AB" give
            // "AB" and eight 0xFF bytes. A Text longer than Size is left unpadded.
            high.emplace_back(Text + std::string(searched->Size() - std::min<int>(searched->Size(), Text.size()),
                                                 '\xFF'));
            table->SetRange(low, high);
        }
    } else {
        values.emplace_back(Text);
        table->FindNearest(values);
    }
    // The compare ignores case, so after FindNearest lands on "SMITH" a Text of "smi" still counts
    // as found.
    return textContains(searched->AsString(), Text);
}

void SwitchIndexKeepRecord(TTable* Table, const TIndexDef& IndexDef) {
    // For the same index or a closed table, only the name is set; no range is there to cancel.
    if (SameText(Table->IndexName(), IndexDef.Name()) || !Table->Active()) {
        Table->SetIndexName(IndexDef.Name());
        return;
    }
    // A range belongs to the old index's keys; the engine keeps the record
    // across the switch.
    BusyDataSet busy(Table);
    Table->CancelRange();
    Table->SetIndexName(IndexDef.Name());
}

}  // namespace Qmqbe

// ---------------------------------------------------------------------------
// Query cursors

namespace Qmqbe {

// A statement handle of 0 means the driver has no queries. Exec runs only if Prepare succeeded,
// and the statement is freed before Check, so an error status does not leave it allocated. The
// caller owns the returned cursor.
hDBICur OpenQueryCursor(TDBDataSet* DataSet, const std::string& QueryText) {
    const std::string notSupported = "Queries are not supported by the xBase driver";
    TDbiEngine& engine = Session()->Engine();
    hDBIStmt statement = 0;
    Check(engine.DbiQAlloc(DataSet->DBHandle(), 0, statement));
    if (statement == 0) DatabaseError(notSupported, DataSet);
    hDBICur cursor = 0;
    DBIResult status = engine.DbiQPrepare(statement, QueryText.c_str());
    if (status == DBIERR_NONE) status = engine.DbiQExec(statement, cursor);
    engine.DbiQFree(statement);
    Check(status);
    if (cursor == 0) DatabaseError(notSupported, DataSet);
    return cursor;
}

}  // namespace Qmqbe

// ---------------------------------------------------------------------------
// TQmQBE

TQmQBE::TQmQBE(TComponent* AOwner) : TQmLookupDataSet(AOwner) {}

TQmQBE::~TQmQBE() {
    closeQuietly(*this);
}

void TQmQBE::SetQBE(const TStrings* Value) { qbe_.Assign(Value); }

// The hourglass shows while the query is prepared and run.
hDBICur TQmQBE::CreateHandle() {
    THourGlass hourGlass;
    return Qmqbe::OpenQueryCursor(this, qbe_.Text());
}

// The query runs only for its effect, and its cursor is closed at once.
void TQmQBE::ExecQBE() {
    hDBICur cursor = CreateHandle();
    Session()->Engine().CloseCursor(cursor);
}
