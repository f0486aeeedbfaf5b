/*
 * Gives report projects access to data through named connections and evaluates data expressions
 * against them. A data view opens its connection through DuzuDataSystem, reads the column list
 * from the shared link buffer and binds each child field to a column slot. First and Next fetch
 * rows as raw byte blocks, and each field subclass decodes its own slot according to its data
 * type. While SaveState is active, fetched rows are also recorded in a chain. This lets Peek and
 * Skip read ahead and later replay those rows instead of fetching them again. dataTextExpression
 * joins quoted literals, field values and REPORT, PARAM and PIVAR variables into one string.
 */
#include "reporting/project/DZData.h"

#include <algorithm>
#include <cstring>

#include "base/SysUtils.h"
#include "reporting/project/DZFiler.h"
#include "reporting/project/DZProj.h"
#include "reporting/project/DesignerUtils.h"
#include "reporting/project/DuzuDataSystem.h"
#include "reporting/project/DuzuProperties.h"
#include "reporting/project/Extended80.h"
#include "reporting/RSBase.h"
#include "reporting/project/RSCon.h"
#include "reporting/project/StreamHelper.h"
#include "ui/Dialogs.h"

// Returned wherever a field, view or variable named in an expression cannot be resolved.
const char* const kInvalidText = "(invalid)";

namespace {

// Reads the bytes as a little-endian unsigned number, so "\x01\x02" gives 0x0201 = 513; inputs
// shorter than 8 bytes are zero-extended, so four 0xFF bytes give 4294967295 rather than -1.
std::int64_t int64Of(const std::string& Raw) {
    std::uint64_t u = 0;
    for (int i = static_cast<int>(Raw.size()) - 1; i >= 0; --i)
        u = (u << 8) | static_cast<std::uint8_t>(Raw[static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(u);
}

// The inverse of int64Of for the low Count bytes: bytesOf(513, 2) yields the bytes 01 02.
std::string bytesOf(std::uint64_t Value, int Count) {
    std::string bytes(static_cast<std::size_t>(Count), '\0');
    for (int i = 0; i < Count; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(Value >> (8 * i));
    return bytes;
}

// The eight bytes are reinterpreted bit for bit as a double, not converted numerically.
double doubleOf(const std::string& Raw) {
    std::uint64_t u = static_cast<std::uint64_t>(int64Of(Raw));
    double value;
    std::memcpy(&value, &u, sizeof value);
    return value;
}

std::string doubleBytes(double Value) {
    std::uint64_t u;
    std::memcpy(&u, &Value, sizeof u);
    return bytesOf(u, 8);
}

// The value of a text as the link carries a value of Type.
std::string nativeFromText(TRSDataType Type, const std::string& Text) {
    // Integers are trimmed and default to 0; booleans become one byte, 1 only for "True" in any
    // case; floats use the 10-byte extended form; currency and BCD send the raw scaled 64-bit
    // value; all date types send a double; any other type sends no bytes.
    switch (Type) {
        case dtInteger: return bytesOf(static_cast<std::uint32_t>(StrToIntDef(Trim(Text), 0)), 4);
        case dtBoolean: return std::string(1, SameText(Trim(Text), "True") ? '\1' : '\0');
        case dtFloat: {
            TExtended80 bytes = encodeExtended(StrToFloatDef(Text, 0));
            return std::string(bytes.begin(), bytes.end());
        }
        case dtCurrency:
        case dtBCD: return bytesOf(static_cast<std::uint64_t>(StrToCurrDef(Text, Currency(0)).Raw()), 8);
        case dtDate:
        case dtTime:
        case dtDateTime: return doubleBytes(StrToDateTimeDef(Text, 0));
        default: return "";
    }
}

TRSDataType dataTypeByName(const std::string& Name) {
    // Type names are compared case-insensitively over every type from dtString to dtGraphic; an
    // unmatched name raises a designer error.
    for (int t = dtString; t <= dtGraphic; ++t)
        if (SameText(dataTypeName(static_cast<TRSDataType>(t)), Name)) return static_cast<TRSDataType>(t);
    RaiseDesignerError(Format("Unknown data type \"%s\".", {Name}));
}

// Ends the report without a message; also when no report is printing.
[[noreturn]] void abortSilently() {
    AbortPrinting();
    Abort();
}

[[noreturn]] void abortWithMessage(const std::string& Message) {
    // The dialog is shown before the report is aborted, so the user learns why the output stopped.
    MessageDlg(Message, mtError, TMsgDlgButtons{mbOK});
    abortSilently();
}

// The key's field names, normalized.
std::vector<std::string> splitKeys(const std::string& Text) {
    std::vector<std::string> parts = keyTokens(Text);
    for (std::string& part : parts) part = normalizeFieldName(part);
    return parts;
}

}  // namespace

// Names are trimmed both before and after StripMarkup, so spaces left around removed markup are
// dropped too.
std::string normalizeFieldName(const std::string& Name) { return Trim(StripMarkup(Trim(Name))); }

// Splits on '+' with GetToken, dropping empty tokens; tokens are not trimmed here, and the loop
// ends when nothing but blanks is left or no delimiter is reported.
std::vector<std::string> keyTokens(const std::string& Keys) {
    std::vector<std::string> tokens;
    std::string rest = Keys;
    while (!Trim(rest).empty()) {
        char delimiter = 0;
        std::string token;
        GetToken(rest, "+", delimiter, token);
        if (!token.empty()) tokens.push_back(token);
        if (delimiter == 0) break;
    }
    return tokens;
}

// ---------------------------------------------------------------------------

std::int32_t TDuzuDataRow::int32At(std::int64_t Offset) const {
    // Reads a little-endian int32 at Offset; any read that would pass the end of the row gives -1.
    if (Offset < 0 || Offset + 4 > static_cast<std::int64_t>(bytes_.size())) return -1;
    return static_cast<std::int32_t>(int64Of(bytes_.substr(static_cast<std::size_t>(Offset), 4)));
}

// The row starts with 8 bytes per slot holding two int32 offsets, the value offset at Which 0 and
// the text offset at Which 1; slot 3, Which 1 reads bytes 28 to 31.
std::int32_t TDuzuDataRow::offset(int Slot, int Which) const {
    if (Slot < 0) return -1;
    return int32At(static_cast<std::int64_t>(Slot) * 8 + Which * 4);
}

// A counted block is a 4-byte length followed by that many bytes; a zero, negative or overrunning
// length yields an empty string.
std::string TDuzuDataRow::counted(std::int32_t Offset) const {
    std::int32_t count = int32At(Offset);
    if (count <= 0 || static_cast<std::int64_t>(Offset) + 4 + count > static_cast<std::int64_t>(bytes_.size()))
        return "";
    return bytes_.substr(static_cast<std::size_t>(Offset) + 4, static_cast<std::size_t>(count));
}

// A negative value offset marks null; this includes unbound fields with slot -1 and headers too
// short to read.
bool TDuzuDataRow::IsNull(int Slot) const { return offset(Slot, 0) < 0; }

// A text offset of 0 means the connection sent no display text for this slot.
bool TDuzuDataRow::HasText(int Slot) const { return offset(Slot, 1) > 0; }

std::string TDuzuDataRow::Text(int Slot) const { return HasText(Slot) ? counted(offset(Slot, 1)) : ""; }

// Width 0 means a variable-length counted value; any other width is read as that many raw bytes,
// and an overrun gives an empty string.
std::string TDuzuDataRow::Value(int Slot, int Width) const {
    std::int32_t at = offset(Slot, 0);
    if (at < 0) return "";
    if (Width == 0) return counted(at);
    if (static_cast<std::int64_t>(at) + Width > static_cast<std::int64_t>(bytes_.size())) return "";
    return bytes_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(Width));
}

// ---------------------------------------------------------------------------

TDuzuDataField::TDuzuDataField(TComponent* AOwner) : TDuzuComponent(AOwner) {}

void TDuzuDataField::SetFieldName(const std::string& Value) {
    std::string name = normalizeFieldName(Value);
    // FullName follows FieldName only while the two are equal: with both "Name", setting " City "
    // makes both "City", but a FullName set separately is kept.
    if (fullName_ == fieldName_) fullName_ = name;
    fieldName_ = name;
}

TDuzuDataView* TDuzuDataField::DataView() const { return dynamic_cast<TDuzuDataView*>(Parent()); }

bool TDuzuDataField::AcceptParent(const TDuzuComponent* NewParent) const {
    return dynamic_cast<const TDuzuDataView*>(NewParent) != nullptr;
}

bool TDuzuDataField::IsNull() const {
    TDuzuDataView* view = DataView();
    // A missing view, end of data or no fetched row all read as null, as does a field the column
    // list did not bind.
    if (view == nullptr || view->Eof() || view->CurrentRow() == nullptr) return true;
    return view->CurrentRow()->IsNull(slot_);
}

std::string TDuzuDataField::NativeValue() const {
    if (IsNull()) return "";
    // Null gives no bytes; otherwise the width for the field's data type selects a fixed or
    // counted read.
    return DataView()->CurrentRow()->Value(slot_, dataTypeWidth(DataType()));
}

// Succeeds only when the current row carries connection-supplied text for this slot.
bool TDuzuDataField::connectionText(std::string& Text) const {
    if (IsNull() || !DataView()->CurrentRow()->HasText(slot_)) return false;
    Text = DataView()->CurrentRow()->Text(slot_);
    return true;
}

std::string TDuzuDataField::AsString() const { return IsNull() ? nullText_ : valueText(); }

// The base field has no type-specific decoding; its value text is the raw slot bytes, and
// subclasses override valueText or numberValue.
std::string TDuzuDataField::valueText() const { return NativeValue(); }

double TDuzuDataField::numberValue() const { return StrToFloatDef(valueText(), 0); }

TDateTime TDuzuDataField::dateTimeValue() const { return StrToDateTimeDef(valueText(), 0); }

int TDuzuDataField::AsInteger() const { return IsNull() ? 0 : static_cast<int>(numberValue()); }
double TDuzuDataField::AsFloat() const { return IsNull() ? 0 : numberValue(); }
Currency TDuzuDataField::AsCurrency() const { return IsNull() ? Currency(0) : Currency(numberValue()); }
TDateTime TDuzuDataField::AsDateTime() const { return IsNull() ? 0 : dateTimeValue(); }
TDateTime TDuzuDataField::AsDate() const { return static_cast<double>(static_cast<long long>(AsDateTime())); }
TDateTime TDuzuDataField::AsTime() const { return AsDateTime() - AsDate(); }
bool TDuzuDataField::AsBoolean() const {
    if (IsNull()) return false;
    // Boolean fields decide by their decoded number; every other type counts as true only for the
    // text "True" in any case.
    if (DataType() == dtBoolean) return numberValue() != 0;
    return SameText(Trim(valueText()), "True");
}

// Custom TextTrue or TextFalse win, then connection text, then the literal "True" or "False".
std::string TDuzuBooleanField::valueText() const {
    bool value = numberValue() != 0;
    if (value && !textTrue_.empty()) return textTrue_;
    if (!value && !textFalse_.empty()) return textFalse_;
    std::string text;
    if (connectionText(text)) return text;
    return value ? "True" : "False";
}

double TDuzuBooleanField::numberValue() const {
    std::string raw = NativeValue();
    // True when the first raw byte is nonzero; empty bytes read as false.
    return !raw.empty() && raw[0] != 0 ? 1 : 0;
}

std::string TDuzuFormattedField::valueText() const {
    // A display format takes precedence over connection text, and the type's default rendering is
    // the last resort.
    if (!displayFormat_.empty()) return formatted();
    std::string text;
    if (connectionText(text)) return text;
    return defaultText();
}

double TDuzuIntegerField::numberValue() const {
    // Narrowing to int32 restores the sign, so four 0xFF bytes read as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(int64Of(NativeValue())));
}
std::string TDuzuIntegerField::formatted() const { return FormatFloat(DisplayFormat(), numberValue()); }
std::string TDuzuIntegerField::defaultText() const { return IntToStr(static_cast<int>(numberValue())); }

double TDuzuFloatField::numberValue() const {
    std::string raw = NativeValue();
    // The value is an 80-bit extended float taking 10 bytes; anything shorter reads as 0.
    if (raw.size() < 10) return 0;
    TExtended80 bytes;
    std::memcpy(bytes.data(), raw.data(), bytes.size());
    return decodeExtended(bytes);
}
std::string TDuzuFloatField::formatted() const { return FormatFloat(DisplayFormat(), numberValue()); }
std::string TDuzuFloatField::defaultText() const { return FloatToStr(numberValue()); }

// The bytes hold the currency's raw scaled 64-bit integer, which FromRaw turns back into a
// Currency.
double TDuzuCurrencyField::numberValue() const { return Currency::FromRaw(int64Of(NativeValue())).ToDouble(); }
std::string TDuzuCurrencyField::formatted() const {
    return FormatCurr(DisplayFormat(), Currency::FromRaw(int64Of(NativeValue())));
}
std::string TDuzuCurrencyField::defaultText() const { return CurrToStr(Currency::FromRaw(int64Of(NativeValue()))); }

TDateTime TDuzuDateTimeField::dateTimeValue() const {
    std::string raw = NativeValue();
    // Only an exactly 8-byte value is read as a double; any other length gives 0.
    return raw.size() == 8 ? doubleOf(raw) : 0;
}
std::string TDuzuDateTimeField::formatted() const { return FormatDateTime(DisplayFormat(), dateTimeValue()); }
std::string TDuzuDateTimeField::defaultText() const { return DateTimeToStr(dateTimeValue()); }
std::string TDuzuDateField::defaultText() const { return DateToStr(dateTimeValue()); }
std::string TDuzuTimeField::defaultText() const { return TimeToStr(dateTimeValue()); }

// Blob-based fields return their raw bytes unchanged, ignoring connection text.
std::string TDuzuBlobField::valueText() const { return NativeValue(); }

// ---------------------------------------------------------------------------

TDuzuDataView::TDuzuDataView(TComponent* AOwner) : TDuzuProjectItem(AOwner) { enableChildren(); }

TDuzuDataView::~TDuzuDataView() = default;

bool TDuzuDataView::AcceptChild(const TDuzuComponent* NewChild) const {
    return dynamic_cast<const TDuzuDataField*>(NewChild) != nullptr;
}

// Fields whose names begin with the old view name get the new prefix, so renaming view "Cust" to
// "Client" renames "CustName" to "ClientName"; a field named exactly "Cust" is left alone.
void TDuzuDataView::SetName(const std::string& NewName) {
    std::string oldName = Name();
    TDuzuProjectItem::SetName(NewName);
    if (oldName.empty() || SameText(oldName, NewName)) return;
    for (int i = 0; i < GetChildCount(); ++i) {
        TDuzuComponent* field = GetChild(i);
        const std::string& fieldName = field->Name();
        if (fieldName.size() > oldName.size() && SameText(fieldName.substr(0, oldName.size()), oldName))
            field->SetName(NewName + fieldName.substr(oldName.size()));
    }
}

void TDuzuDataView::abortReport() {
    // End of data is marked before aborting, so code that catches the abort reads the view as
    // exhausted.
    eof_ = true;
    abortSilently();
}

void TDuzuDataView::request(std::int32_t Kind) {
    DuzuDataSystem().BeginRequest(Kind);
    // A failed request aborts the report silently through abortReport.
    if (!DuzuDataSystem().ExecuteRequest(connection_)) abortReport();
}

// Calling Open on an active view does nothing, so every reading method calls it first to open the
// view on demand.
void TDuzuDataView::Open() {
    if (active_) return;
    TDuzuDataSystem& system = DuzuDataSystem();
    if (system.DuplicateConnection(connectionName_))
        abortWithMessage(throughMessageHook(Format(
            "Error!  Duplicate data connections found with name \"%s\".  Aborting report.", {connectionName_})));
    if (connection_ == nullptr) connection_ = system.OpenConnection(connectionName_);
    if (connection_ == nullptr)
        abortWithMessage(throughMessageHook(
            Format("Error!  Could not open data connection \"%s\".  Aborting report.", {connectionName_})));
    request(kReqOpen);
    // active_ is set before the column request so that, if that request aborts, Close still sends
    // the restore request to the already-opened connection.
    active_ = true;
    request(kReqGetCols);
    currentRow_.reset();
    eof_ = true;
    // Every field is unbound before the new column list is read, so fields the connection no
    // longer reports read as null.
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* field = dynamic_cast<TDuzuDataField*>(GetChild(i))) field->SetSlot(-1);
    readColumns();
}

// The reply is an int32 column count, then for each column tag/value string pairs ending at an
// empty tag; "N" gives the name, "T" the type name and other tags are ignored.
void TDuzuDataView::readColumns() {
    columns_.clear();
    TDuzuLinkBuffer& buffer = DuzuLinkBuffer();
    std::int32_t count = buffer.ReadInt32();
    for (std::int32_t slot = 0; slot < count; ++slot) {
        std::string name;
        TRSDataType type = dtString;
        for (std::string tag = buffer.ReadString(); !tag.empty(); tag = buffer.ReadString()) {
            std::string value = buffer.ReadString();
            if (tag == "N")
                name = normalizeFieldName(value);
            else if (tag == "T")
                type = dataTypeByName(value);
        }
        TDuzuDataField* match = nullptr;
        for (int i = 0; i < GetChildCount() && match == nullptr; ++i) {
            auto* field = dynamic_cast<TDuzuDataField*>(GetChild(i));
            // The first child whose name matches case-insensitively is bound; columns without a
            // matching field keep a null field pointer.
            if (field != nullptr && SameText(field->FieldName(), name)) match = field;
        }
        if (match != nullptr) {
            if (match->DataType() != type)
                RaiseDesignerError(throughMessageHook(
                    Format("Field %0:s:%1:s.  Datatype expected: %2:s  Datatype found: %3:s",
                           {Name(), match->FieldName(), dataTypeName(match->DataType()), dataTypeName(type)})));
            match->SetSlot(slot);
        }
        columns_.emplace_back(name, match);
    }
}

// All state is cleared before the restore request, so the view is closed even if that request
// throws; the restore request is sent only when the view was active.
void TDuzuDataView::Close() {
    TRSCustomConnection* opened = active_ ? connection_ : nullptr;
    active_ = false;
    connection_ = nullptr;
    columns_.clear();
    currentRow_.reset();
    chain_.clear();
    replayAt_ = 0;
    saving_ = false;
    eof_ = true;
    if (opened == nullptr) return;
    // The conversation ends as it began: the connection gives its data back
    // as the application had it, its controls live again.
    try {
        DuzuDataSystem().BeginRequest(kReqRestore);
        DuzuDataSystem().ExecuteRequest(opened);
    } catch (...) {
        // The run's place keeper puts the table back after the views; the
        // run's own outcome is what the user is told.
    }
}

void TDuzuDataView::DoAfterPrint() {
    TDuzuProjectItem::DoAfterPrint();
    Close();
}

std::vector<std::string> TDuzuDataView::ColumnNames() const {
    std::vector<std::string> names;
    for (const auto& column : columns_) names.push_back(column.first);
    return names;
}

// Takes the next recorded entry; an end entry sets eof and keeps the current row, and when not
// saving the consumed entries are erased so the chain holds only unread rows.
bool TDuzuDataView::replay() {
    if (replayAt_ >= chain_.size()) return false;
    const Entry& entry = chain_[replayAt_++];
    eof_ = entry.State == Entry::kEnd;
    if (!eof_) currentRow_ = entry.Row;
    if (!saving_) {
        chain_.erase(chain_.begin(), chain_.begin() + static_cast<std::ptrdiff_t>(replayAt_));
        replayAt_ = 0;
    }
    return true;
}

// kReqFirst always goes to the connection, and outside saving it discards any recorded rows; the
// reply is an end flag byte, then for a row an int32 length and the row bytes.
void TDuzuDataView::fetch(std::int32_t Kind) {
    if (Kind != kReqFirst && replay()) return;
    if (Kind == kReqFirst && !saving_) {
        chain_.clear();
        replayAt_ = 0;
    }
    request(Kind);
    TDuzuLinkBuffer& buffer = DuzuLinkBuffer();
    eof_ = buffer.ReadByte() != 0;
    Entry entry{eof_ ? Entry::kEnd : (Kind == kReqFirst ? Entry::kFirst : Entry::kRow), nullptr};
    if (!eof_) {
        std::int32_t length = buffer.ReadInt32();
        if (length < 0) RaiseDesignerError("Data link message ended early.");
        std::string bytes(static_cast<std::size_t>(length), '\0');
        buffer.ReadBytes(bytes.data(), length);
        entry.Row = std::make_shared<TDuzuDataRow>(std::move(bytes));
        currentRow_ = entry.Row;
    }
    // While saving, replayAt_ moves past the new entry so it is not replayed again right away but
    // stays recorded for RestoreState.
    if (saving_) {
        chain_.push_back(entry);
        replayAt_ = chain_.size();
    }
}

void TDuzuDataView::First() {
    Open();
    eof_ = false;
    fetch(kReqFirst);
}

void TDuzuDataView::Next() {
    Open();
    // At end of data Next does nothing unless recorded rows are still waiting to be replayed.
    if (eof_ && replayAt_ >= chain_.size()) return;
    fetch(kReqNext);
}

// Accepts both "Field" and "View.Field", stripping this view's own name case-insensitively, and
// returns null for an unknown column or a column with no bound field.
TDuzuDataField* TDuzuDataView::FindField(const std::string& Name) {
    Open();
    std::string name = Trim(Name);
    std::string prefix = this->Name() + ".";
    if (name.size() > prefix.size() && SameText(name.substr(0, prefix.size()), prefix))
        name = name.substr(prefix.size());
    name = normalizeFieldName(name);
    for (const auto& column : columns_)
        if (SameText(column.first, name)) return column.second;
    return nullptr;
}

// For each item the message carries column, operator and value, then either the int32 data type
// and native value bytes, or int32 0 when the column is unknown; an empty string ends the list.
void TDuzuDataView::SetFilter(const std::vector<TDuzuFilterItem>& Items) {
    Open();
    TDuzuDataSystem& system = DuzuDataSystem();
    system.BeginRequest(kReqSetFilter);
    TDuzuLinkBuffer& buffer = DuzuLinkBuffer();
    for (const TDuzuFilterItem& item : Items) {
        buffer.WriteString(item.Column);
        buffer.WriteString(item.Operator);
        buffer.WriteString(item.Value);
        TDuzuDataField* field = nullptr;
        for (const auto& column : columns_)
            if (SameText(column.first, normalizeFieldName(item.Column))) field = column.second;
        if (field == nullptr) {
            buffer.WriteInt32(0);
            continue;
        }
        std::string native = nativeFromText(field->DataType(), item.Value);
        buffer.WriteInt32(static_cast<std::int32_t>(field->DataType()));
        buffer.WriteBytes(native.data(), static_cast<std::int32_t>(native.size()));
    }
    buffer.WriteString("");
    if (!system.ExecuteRequest(connection_)) abortReport();
}

void TDuzuDataView::SetSort(const std::vector<std::string>& Columns) {
    Open();
    TDuzuDataSystem& system = DuzuDataSystem();
    system.BeginRequest(kReqSetSort);
    for (const std::string& column : Columns) DuzuLinkBuffer().WriteString(column);
    DuzuLinkBuffer().WriteString("");
    if (!system.ExecuteRequest(connection_)) abortReport();
}

// Sorts, then filters each detail key to equal the matching master field's current text and moves
// to the first linked row.
void TDuzuDataView::LinkTo(TDuzuDataView* Master, const std::string& SortText, const std::string& DetailKeys,
                           const std::string& MasterKeys) {
    SetSort(splitKeys(SortText));
    std::vector<std::string> details = splitKeys(DetailKeys);
    std::vector<std::string> masters = splitKeys(MasterKeys);
    std::vector<TDuzuFilterItem> filter;
    for (std::size_t i = 0; i < details.size(); ++i) {
        std::string column = details[i];
        std::size_t dot = column.find('.');
        // "Orders.CustId" becomes "CustId"; the view prefix is kept only when a '<' comes before
        // the dot.
        if (dot != std::string::npos && column.find('<') > dot) column = column.substr(dot + 1);
        // A missing master, key or field gives the invalid text as the filter value.
        std::string value = kInvalidText;
        if (Master != nullptr && i < masters.size()) {
            TDuzuDataField* field = Master->FindField(masters[i]);
            if (field != nullptr) value = field->AsString();
        }
        filter.push_back({column, "=", value});
    }
    SetFilter(filter);
    First();
}

// Returns Fallback when no row matches and the invalid text when Field is unknown; the filter is
// cleared with an empty list before returning.
std::string TDuzuDataView::LookupText(const std::string& Column, const std::string& Value, const std::string& Field,
                                      const std::string& Fallback) {
    SetFilter({{Column, "=", Value}});
    First();
    std::string text = Fallback;
    if (!eof_) {
        TDuzuDataField* field = FindField(Field);
        text = field != nullptr ? field->AsString() : std::string(kInvalidText);
    }
    SetFilter({});
    return text;
}

// The new chain starts with an entry for the current position, an end entry if at end, followed by
// entries not yet replayed; replayAt_ 1 continues after it, and a nested call raises an error.
void TDuzuDataView::SaveState() {
    if (saving_) RaiseDesignerError(throughMessageHook("DataView.SaveState called while Saving."));
    std::vector<Entry> chain;
    chain.push_back(eof_ || currentRow_ == nullptr ? Entry{Entry::kEnd, nullptr} : Entry{Entry::kRow, currentRow_});
    chain.insert(chain.end(), chain_.begin() + static_cast<std::ptrdiff_t>(replayAt_), chain_.end());
    chain_ = std::move(chain);
    replayAt_ = 1;
    saving_ = true;
    savedEof_ = eof_;
}

// Replaying entry 0 restores the saved row; since saving_ is cleared first, that entry is erased,
// while rows read during the look-ahead stay for later Next calls to replay.
void TDuzuDataView::RestoreState() {
    if (!saving_) RaiseDesignerError(throughMessageHook("DataView.RestoreState called when not saving."));
    if (chain_.empty()) RaiseDesignerError(throughMessageHook("ValueList mismatch."));
    saving_ = false;
    replayAt_ = 0;
    replay();
    // eof_ is restored separately because the replayed entry can only store a row or the end, not
    // the eof flag saved with it.
    eof_ = savedEof_;
}

// The outermost mark starts saving; an inner mark records the replay position, eof flag and row so
// that a nested look-ahead can rewind within the same chain.
TDuzuDataView::TLookAheadMark TDuzuDataView::BeginLookAhead() {
    if (!saving_) {
        SaveState();
        return {true, 0, eof_, nullptr};
    }
    return {false, replayAt_, eof_, currentRow_};
}

void TDuzuDataView::EndLookAhead(const TLookAheadMark& Mark) {
    if (Mark.Outer) {
        RestoreState();
        return;
    }
    // Rows read since the mark stay in the chain and are replayed from here.
    if (!saving_ || Mark.ReplayAt > chain_.size()) RaiseDesignerError(throughMessageHook("ValueList mismatch."));
    replayAt_ = Mark.ReplayAt;
    eof_ = Mark.Eof;
    currentRow_ = Mark.Row;
}

// Returns true when the next row would be the end; the position is restored afterward, also when
// Next throws.
bool TDuzuDataView::Peek() {
    TLookAheadMark mark = BeginLookAhead();
    bool atEnd = true;
    try {
        Next();
        atEnd = eof_;
    } catch (...) {
        EndLookAhead(mark);
        throw;
    }
    EndLookAhead(mark);
    return atEnd;
}

// Advances up to Count rows and reports whether a row remains there; Count 0 reports whether the
// current position has a row. The position is always restored.
bool TDuzuDataView::Skip(int Count) {
    TLookAheadMark mark = BeginLookAhead();
    bool remains = false;
    try {
        for (int i = 0; i < Count && !eof_; ++i) Next();
        remains = !eof_;
    } catch (...) {
        EndLookAhead(mark);
        throw;
    }
    EndLookAhead(mark);
    return remains;
}

void TDuzuDataView::SaveToStreamHelper(TStreamHelper* Helper) { TDuzuWriter(Helper).WriteComponent(this, true); }

void TDuzuDataView::LoadFromStreamHelper(TStreamHelper* Helper) { TDuzuReader(Helper).ReadIntoComponent(this); }

// ---------------------------------------------------------------------------

TDuzuDataView* findDataView(const std::string& Name) {
    if (ProjectManager == nullptr) return nullptr;
    // Names are matched case-insensitively after trimming; an item of that name that is not a data
    // view yields null.
    for (TDuzuProjectItem* item : ProjectManager->DataObjectList())
        if (SameText(item->Name(), Trim(Name))) return dynamic_cast<TDuzuDataView*>(item);
    return nullptr;
}

const std::vector<std::string>& reportVariableNames() {
    // The order matters: a name's index is the macro number passed to PrintEngine, so "DateShort"
    // is 0 and "PortName" is 15.
    static const std::vector<std::string> names = {
        "DateShort", "DateLong",   "DateUS",      "DateInter",   "TimeShort",    "TimeLong",
        "TimeAMPM",  "Time24",     "FirstPage",   "LastPage",    "TotalPages",   "CurrentPage",
        "RelativePage", "PrinterName", "DriverName", "PortName"};
    return names;
}

namespace {

// Scans "Name=Value" lines; a line with no '=' matches on the whole trimmed line and yields an
// empty value.
bool namedValue(const TStrings* List, const std::string& Name, std::string& Value) {
    if (List == nullptr) return false;
    for (int i = 0; i < List->Count(); ++i) {
        std::string line = List->Strings(i);
        std::size_t eq = line.find('=');
        if (!SameText(Trim(line.substr(0, eq)), Name)) continue;
        Value = eq == std::string::npos ? "" : line.substr(eq + 1);
        return true;
    }
    return false;
}

// The item is split at its first dot: with no dot it names a field of the default view, and
// otherwise the head selects REPORT, PARAM, PIVAR or a data view by name.
std::string nameText(const std::string& Item, TDuzuDataView* DefaultView) {
    std::size_t dot = Item.find('.');
    if (dot == std::string::npos) {
        TDuzuDataField* field = DefaultView != nullptr ? DefaultView->FindField(Item) : nullptr;
        return field != nullptr ? field->AsString() : kInvalidText;
    }
    std::string head = Trim(Item.substr(0, dot));
    std::string name = Trim(Item.substr(dot + 1));
    if (SameText(head, "REPORT")) {
        const std::vector<std::string>& names = reportVariableNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (SameText(names[i], name)) return PrintEngine != nullptr ? PrintEngine->Macro(static_cast<int>(i)) : "";
        return kInvalidText;
    }
    if (SameText(head, "PARAM")) {
        if (ProjectManager == nullptr) return kInvalidText;
        // A parameter listed in ParamValues takes its current value; otherwise the declared value
        // from Parameters is used.
        const TStrings* values = ProjectManager->ParamValues();
        for (int i = 0; i < values->Count(); ++i)
            if (SameText(values->Strings(i), name)) return ProjectManager->GetParamValue(name);
        std::string declared;
        return namedValue(ProjectManager->Parameters(), name, declared) ? declared : kInvalidText;
    }
    if (SameText(head, "PIVAR")) {
        TDuzuReport* report = ProjectManager != nullptr ? ProjectManager->ActiveReport() : nullptr;
        std::string value;
        return report != nullptr && namedValue(report->PIVars(), name, value) ? value : kInvalidText;
    }
    TDuzuDataView* view = findDataView(head);
    if (view == nullptr) return kInvalidText;
    TDuzuDataField* field = view->FindField(name);
    return field != nullptr ? field->AsString() : kInvalidText;
}

}  // namespace

// Parts are joined by '+' to concatenate or '&' to concatenate with a space when both sides are
// non-empty, so "Dear" & Cust.Name with the name Ann gives "Dear Ann".
std::string dataTextExpression(const std::string& Expression, TDuzuDataView* DefaultView) {
    std::string result;
    char joiner = '+';
    std::size_t at = 0;
    const std::string& text = Expression;
    // The loop runs while at equals the length, so a trailing operator such as "A+" adds a final
    // empty part.
    while (at <= text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::string part;
        std::size_t end = at;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            char quote = text[at];
            std::size_t close = text.find(quote, at + 1);
            // An unclosed quote runs to the end of the text; anything between a closing quote and
            // the next operator is skipped.
            if (close == std::string::npos) close = text.size();
            part = text.substr(at + 1, close - at - 1);
            end = std::min(close + 1, text.size());
            while (end < text.size() && text[end] != '+' && text[end] != '&') ++end;
        } else {
            while (end < text.size() && text[end] != '+' && text[end] != '&') ++end;
            std::string item = Trim(text.substr(at, end - at));
            if (!item.empty()) part = nameText(item, DefaultView);
        }
        if (joiner == '&' && !result.empty() && !part.empty()) result += ' ';
        result += part;
        if (end >= text.size()) break;
        joiner = text[end];
        at = end + 1;
    }
    return result;
}

// ---------------------------------------------------------------------------

namespace {

using namespace duzu_props;

// Every field class gets these properties; Size defaults to 10.
std::vector<TDuzuPropInfo> fieldProps() {
    return {string<TDuzuDataField>("FieldName", &TDuzuDataField::FieldName, &TDuzuDataField::SetFieldName),
            string<TDuzuDataField>("FullName", &TDuzuDataField::FullName, &TDuzuDataField::SetFullName),
            string<TDuzuDataField>("Description", &TDuzuDataField::Description, &TDuzuDataField::SetDescription),
            string<TDuzuDataField>("NullText", &TDuzuDataField::NullText, &TDuzuDataField::SetNullText),
            integer<TDuzuDataField>("Size", &TDuzuDataField::Size, &TDuzuDataField::SetSize, 10)};
}

void registerDataClasses() {
    RegisterDuzuClassInfo(
        {"TDuzuDataView", "TDuzuProjectItem",
         {string<TDuzuDataView>("ConnectionName", &TDuzuDataView::ConnectionName, &TDuzuDataView::SetConnectionName)},
         {}});
    RegisterDuzuClassInfo({"TDuzuDataField", "TDuzuComponent", fieldProps(), {}});
    RegisterDuzuClassInfo({"TDuzuStringField", "TDuzuDataField", {}, {}});
    RegisterDuzuClassInfo(
        {"TDuzuBooleanField", "TDuzuDataField",
         {string<TDuzuBooleanField>("TextTrue", &TDuzuBooleanField::TextTrue, &TDuzuBooleanField::SetTextTrue),
          string<TDuzuBooleanField>("TextFalse", &TDuzuBooleanField::TextFalse, &TDuzuBooleanField::SetTextFalse)},
         {}});
    RegisterDuzuClassInfo({"TDuzuFormattedField", "TDuzuDataField",
                           {string<TDuzuFormattedField>("DisplayFormat", &TDuzuFormattedField::DisplayFormat,
                                                        &TDuzuFormattedField::SetDisplayFormat)},
                           {}});
    RegisterDuzuClassInfo({"TDuzuIntegerField", "TDuzuFormattedField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuFloatField", "TDuzuFormattedField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuCurrencyField", "TDuzuFormattedField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuBCDField", "TDuzuCurrencyField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuDateTimeField", "TDuzuFormattedField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuDateField", "TDuzuDateTimeField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuTimeField", "TDuzuDateTimeField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuBlobField", "TDuzuDataField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuMemoField", "TDuzuBlobField", {}, {}});
    RegisterDuzuClassInfo({"TDuzuGraphicField", "TDuzuBlobField", {}, {}});
    RegisterClasses<TDuzuDataView, TDuzuStringField, TDuzuBooleanField, TDuzuIntegerField, TDuzuFloatField,
                    TDuzuCurrencyField, TDuzuBCDField, TDuzuDateTimeField, TDuzuDateField, TDuzuTimeField,
                    TDuzuBlobField, TDuzuMemoField, TDuzuGraphicField>();
    // The factory is set here so that code which only has the hook can create data views.
    CreateDuzuDataView = [](TComponent* AOwner) -> TDuzuProjectItem* { return new TDuzuDataView(AOwner); };
}

}  // namespace

// DuzuRegisterClasses is passed to registerOnce along with the data class registration.
void DuzuRegisterDataClasses() { registerOnce<DuzuRegisterClasses, registerDataClasses>(); }
