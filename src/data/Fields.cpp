/*
 * Implements the field objects that stand for a dataset's columns. Each field turns the native
 * value that its dataset reads and writes for the current record (GetData/SetData) into text,
 * numbers, dates, Booleans or variants, and back. The base TField raises an access error for every
 * conversion, so each subclass overrides only the conversions it supports. Setters that change
 * structure call CheckInactive on the dataset first, while setters that change only display raise
 * a deLayoutChange event. Typed number text is checked against a shape built from the table's
 * stored definition before it is written, and TFields is the plain, non-owning list the dataset
 * keeps of its fields.
 */
#include "data/Fields.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/NumberText.h"
#include "data/DataSet.h"
#include "data/Dbi.h"

namespace {

// All the decimals a Currency holds.
constexpr int CurrencyDecimalsHeld = 4;
// The decimals of a number no table stores: as many as a double shows.
constexpr int DoubleDecimalsHeld = 15;

// The width and decimals Field has in its table's records; nullptr when
// the field is not bound to a stored number.
const TFieldDef* storedNumber(const TField* Field) {
    TDataSet* data = Field->DataSet();
    // An unbound field gets -1, the same as a name its dataset has no definition for, so both give
    // nullptr.
    const int def = data ? data->FieldDefs().IndexOf(Field->FieldName()) : -1;
    if (def < 0) return nullptr;
    const TFieldDef& stored = data->FieldDefs().Items(def);
    const TFieldType type = stored.DataType();
    // Only stored float, currency and smallint columns give a definition; for every other type
    // typedValue falls back to its held decimals and a width of 0.
    return type == ftFloat || type == ftCurrency || type == ftSmallint ? &stored : nullptr;
}

// The box a field is typed into, as its label reads: a grid's title on
// one line, without the blanks that place it.
std::string boxName(const TField* Field) {
    std::string label = Field->DisplayLabel();
    // Each '~' becomes a blank and Trim then drops the outer ones, so a label "Unit~Price" names
    // the box "Unit Price".
    for (char& c : label)
        if (c == '~') c = ' ';
    return Trim(label);
}

// Text typed into a number field, read by the number rule and held to
// what the field stores: a finer or wider value would be stored as another
// number than the one typed, and none below Least (when given) means
// anything. Raises the refusal naming the field's box.
double typedValue(const TField* Field, const std::string& Text, bool Money, int HeldDecimals,
                  std::optional<int> Least = std::nullopt) {
    const TFieldDef* stored = storedNumber(Field);
    // Decimals and width come from the stored column when there is one; otherwise the caller's
    // HeldDecimals apply and the width is 0. A negative stored size is clamped to 0.
    const TNumberShape shape{.Money = Money,
                             .Decimals = stored ? stored->Precision() : HeldDecimals,
                             .Width = stored ? std::max(stored->Size(), 0) : 0,
                             .Least = Least};
    TTypedNumber number;
    double value = 0;
    // Both a refusal by the number rule and a plain form that still fails to parse raise the same
    // error, naming the box and describing what this same shape takes.
    if (!readTypedNumber(Text, shape, number) || !TryStrToFloat(number.Plain(), value))
        throw ETypedNumberError(boxName(Field), numberTakes(shape));
    return value;
}

// What may be typed into a number field: digits, a sign and the separators
// the number rule knows.
bool numberChar(char Ch) {
    // No letters are allowed, so an exponent is not typable here; TFloatField adds it.
    return (Ch >= '0' && Ch <= '9') || Ch == '+' || Ch == '-' || Ch == DecimalSeparator || Ch == ThousandSeparator;
}

}  // namespace

// ---------------------------------------------------------------------------
// TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
    // Leaving the list on destruction keeps the dataset from holding a pointer to a deleted field.
    if (dataSet_) dataSet_->Fields().Remove(this);
}

void TField::SetDataSet(TDataSet* Value) {
    // Rebinding to the same dataset is a no-op, so the field is never added to one list twice.
    if (Value == dataSet_) return;
    if (dataSet_) {
        dataSet_->CheckInactive();
        dataSet_->Fields().Remove(this);
    }
    if (Value) {
        Value->CheckInactive();
        // Only a named field is checked against the names already in the new dataset; an empty
        // name is never a duplicate.
        if (Value->FindField(fieldName_) && !fieldName_.empty()) DatabaseErrorFmt(SDuplicateFieldName, {fieldName_}, Value);
        Value->Fields().Add(this);
    }
    // The pointer is set only after the field has joined the new list.
    dataSet_ = Value;
}

void TField::SetFieldName(const std::string& Value) {
    if (dataSet_) dataSet_->CheckInactive();
    fieldName_ = Value;
}

void TField::SetFieldKind(TFieldKind Value) {
    if (dataSet_) dataSet_->CheckInactive();
    fieldKind_ = Value;
}

void TField::SetSize(int Value) {
    if (dataSet_) dataSet_->CheckInactive();
    size_ = Value;
}

void TField::SetDisplayLabel(const std::string& Value) {
    // A label equal to the name is stored as empty, so DisplayLabel goes on following the name if
    // the name later changes.
    displayLabel_ = Value == fieldName_ ? std::string() : Value;
    if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetDisplayWidth(int Value) {
    displayWidth_ = Value;
    if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetVisible(bool Value) {
    // Unlike the label and width setters, this one sends no layout event when the value does not
    // change.
    if (visible_ == Value) return;
    visible_ = Value;
    if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

void TField::SetIndex(int Value) {
    if (!dataSet_) return;
    TFields& fields = dataSet_->Fields();
    int count = fields.Count();
    // A bound field is always in its list, so count is at least 1 and the clamp range is valid;
    // with 5 fields, 9 becomes 4 and -2 becomes 0.
    Value = std::clamp(Value, 0, count - 1);
    int current = fields.IndexOf(this);
    if (current == Value) return;
    fields.Move(current, Value);
    dataSet_->DataEvent(deLayoutChange, 0);
}

bool TField::CanModify() const {
    return !readOnly_ && dataSet_ && dataSet_->CanModify() && fieldKind_ == fkData;
}

bool TField::IsNull() const { return isNullValue(); }

bool TField::isNullValue() const {
    // The buffer has at least one byte, so a real pointer is passed even where DataSize is 0, as
    // in the base class. A false from GetData means null.
    std::vector<uint8_t> scratch(std::max(DataSize(), 1));
    return !GetData(scratch.data());
}

bool TField::GetData(void* Buffer) const {
    if (!dataSet_) DatabaseErrorFmt(SFieldNoDataSet, {DisplayName()});
    // GetFieldData takes a non-const field, hence the cast; the read does not change the field.
    return dataSet_->GetFieldData(const_cast<TField*>(this), Buffer);
}

void TField::SetData(const void* Buffer) {
    if (!dataSet_) DatabaseErrorFmt(SFieldNoDataSet, {DisplayName()});
    dataSet_->SetFieldData(this, Buffer);
}

void TField::changed() {
    if (OnChange) OnChange(this);
}

std::string TField::Text() const {
    std::string text;
    // An assigned OnGetText replaces GetText entirely, here asked for edit text (false);
    // DisplayText asks with true.
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, false);
    else
        GetText(text, false);
    return text;
}

void TField::SetText(const std::string& Value) {
    if (OnSetText)
        OnSetText(this, Value);
    else
        SetTextValue(Value);
}

std::string TField::DisplayText() const {
    std::string text;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, true);
    else
        GetText(text, true);
    return text;
}

// The base class ignores the display flag, so display and edit text are the same.
void TField::GetText(std::string& Text, bool) const { Text = GetAsString(); }

Variant TField::GetAsVariant() const { AccessError("Variant"); }

void TField::SetValue(const Variant& Value) {
    // A null variant clears the field; every other listed type is routed to the matching typed
    // setter, so the subclass's conversion and range checks apply.
    switch (Value.VarType()) {
        case Variant::varNull: Clear(); break;
        case Variant::varBoolean: SetAsBoolean(Value.AsBoolean()); break;
        case Variant::varInteger: SetAsInteger(Value.AsInteger()); break;
        case Variant::varDouble: SetAsFloat(Value.AsFloat()); break;
        case Variant::varCurrency: SetAsCurrency(Value.AsCurrency()); break;
        case Variant::varDate: SetAsDateTime(Value.AsDateTime()); break;
        case Variant::varString:
        case Variant::varArray: SetAsString(Value.AsString()); break;  // an array raises
    }
}

bool TField::IsValidChar(char Ch) const { return Ch != 0; }

void TField::AccessError(const std::string& TypeName) const {
    DatabaseErrorFmt(SFieldAccessError, {DisplayName(), TypeName});
}

void TField::RangeError(double Value, double Min, double Max) const {
    DatabaseErrorFmt(SFieldRangeError, {FloatToStr(Value), DisplayName(), FloatToStr(Min), FloatToStr(Max)});
}

// Each base accessor raises a type-named access error and, being noreturn, needs no return value.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
int TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(int) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }

// ---------------------------------------------------------------------------
// TStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    // A size of 20 gives a native value of 21 bytes, with room for the terminator.
    SetSize(20);
}

std::string TStringField::GetAsString() const {
    // Text kept as it is stored is copied once, straight from the record.
    if (std::string_view text; DataSet() && DataSet()->storedTextOf(this, text)) return std::string(text);
    // Most values are read into the stack and copied once at their own
    // length, which for short values needs no allocation at all.
    const size_t size = static_cast<size_t>(DataSize()) + 1;
    // With the default size 20, size is 22, so the value is read into the stack buffer.
    char local[256];
    if (size <= sizeof local) {
        if (!GetData(local)) return {};
        // strnlen is bounded by the buffer size, so a value without a terminator is never read
        // past its end.
        return std::string(local, strnlen(local, size));
    }
    // Longer fields read into a zeroed heap string, which is then cut to the text's length; a null
    // value gives an empty string either way.
    std::string buffer(size, '\0');
    if (!GetData(buffer.data())) return {};
    buffer.resize(strnlen(buffer.data(), buffer.size()));
    return buffer;
}

bool TStringField::displayTextInPlace(std::string_view& Text) const {
    // Text is viewed in place only when no OnGetText handler is assigned, since a handler could
    // show something other than the stored text.
    return !OnGetText && DataSet() && DataSet()->storedTextOf(this, Text);
}

void TStringField::SetAsStringValue(const std::string& Value) {
    // Most fields are short: their value is staged on the stack, not the heap.
    constexpr size_t onStack = 256;
    char local[onStack];
    std::vector<char> large;
    const size_t size = static_cast<size_t>(DataSize());
    char* buffer = local;
    if (size > onStack) {
        large.resize(size);
        buffer = large.data();
    }
    // Zeroing the whole buffer and copying at most Size() bytes leaves byte Size() as the
    // terminator. With Size 20, a 25-character value keeps its first 20 characters.
    std::memset(buffer, 0, size);
    std::memcpy(buffer, Value.data(), std::min<size_t>(Value.size(), Size()));
    SetData(buffer);
}

int TStringField::GetAsInteger() const {
    std::string text = GetAsString();
    int value = 0;
    // Text that is not an integer raises an error naming the text and the field.
    if (!TryStrToInt(text, value)) DatabaseErrorFmt(SInvalidIntegerValue, {text, DisplayName()});
    return value;
}

double TStringField::GetAsFloat() const {
    std::string text = GetAsString();
    double value = 0;
    if (!TryStrToFloat(text, value)) DatabaseErrorFmt(SInvalidFloatValue, {text, DisplayName()});
    return value;
}

Variant TStringField::GetAsVariant() const {
    if (IsNull()) return {};
    return GetAsString();
}

bool TStringField::GetAsBoolean() const {
    std::string text = GetAsString();
    // Only the first character decides: "Yes", "true" and "T" read as true, while "1", "No" and an
    // empty value read as false.
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

// ---------------------------------------------------------------------------
// TNumericField

void TNumericField::SetDisplayFormat(const std::string& Value) {
    displayFormat_ = Value;
    if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

void TNumericField::SetEditFormat(const std::string& Value) {
    editFormat_ = Value;
    if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

// ---------------------------------------------------------------------------
// TIntegerField, TSmallintField

TIntegerField::TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, INT_MIN, INT_MAX) {
    // The protected constructor sets no data type, so each public constructor sets its own after
    // delegating.
    SetDataType(ftInteger);
}

TIntegerField::TIntegerField(TComponent* AOwner, int Min, int Max)
    : TNumericField(AOwner), naturalMin_(Min), naturalMax_(Max) {}

bool TIntegerField::getValue(int& Value) const {
    int32_t v = 0;
    if (!GetData(&v)) return false;
    Value = v;
    return true;
}

void TIntegerField::putValue(int Value) {
    int32_t v = Value;
    SetData(&v);
}

int TIntegerField::GetAsInteger() const {
    int v = 0;
    // A null value reads as 0 here, as an empty string in GetAsString and as a null variant in
    // GetAsVariant.
    return getValue(v) ? v : 0;
}

std::string TIntegerField::GetAsString() const {
    int v = 0;
    return getValue(v) ? IntToStr(v) : std::string();
}

Variant TIntegerField::GetAsVariant() const {
    int v = 0;
    if (!getValue(v)) return {};
    return v;
}

void TIntegerField::GetText(std::string& Text, bool DisplayText) const {
    int v = 0;
    if (!getValue(v)) {
        Text.clear();
        return;
    }
    // Display text, or edit text when no edit format is set, uses DisplayFormat. With both formats
    // empty the plain integer is shown.
    const std::string& format = DisplayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    Text = format.empty() ? IntToStr(v) : FormatFloat(format, v);
}

void TIntegerField::SetAsStringValue(const std::string& Value) {
    std::string text = Trim(Value);
    if (text.empty()) {
        Clear();
        return;
    }
    // The typed text is read as a double with no decimals allowed unless a stored column gives
    // them.
    const double v = typedValue(this, text, false, 0);
    // The natural range is checked on the double before the cast, so "99999" in a smallint field
    // raises here instead of being narrowed.
    if (v < naturalMin_ || v > naturalMax_) RangeError(v, naturalMin_, naturalMax_);
    SetAsIntegerValue(static_cast<int>(v));
}

void TIntegerField::SetAsIntegerValue(int Value) {
    int min = naturalMin_, max = naturalMax_;
    // Two zero bounds mean no range of the user's own; otherwise the range is intersected with the
    // natural one, so MinValue 1 and MaxValue 100 on a smallint allow 1..100.
    if (minValue_ != 0 || maxValue_ != 0) {
        min = std::max(min, minValue_);
        max = std::min(max, maxValue_);
    }
    if (Value < min || Value > max) RangeError(Value, min, max);
    putValue(Value);
}

void TIntegerField::SetAsFloatValue(double Value) {
    // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The error
    // reports the unrounded value.
    double rounded = std::round(Value);
    if (rounded < naturalMin_ || rounded > naturalMax_) RangeError(Value, naturalMin_, naturalMax_);
    SetAsIntegerValue(static_cast<int>(rounded));
}

// The separators too: a text with them is then refused in words, never
// taken without them as another number.
bool TIntegerField::IsValidChar(char Ch) const { return numberChar(Ch); }

// The natural range is that of a 16-bit value.
TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, -32768, 32767) {
    SetDataType(ftSmallint);
}

bool TSmallintField::getValue(int& Value) const {
    int16_t v = 0;
    if (!GetData(&v)) return false;
    Value = v;
    return true;
}

void TSmallintField::putValue(int Value) {
    // SetAsIntegerValue has already held the value to -32768..32767, so the 16-bit cast keeps it.
    int16_t v = static_cast<int16_t>(Value);
    SetData(&v);
}

// ---------------------------------------------------------------------------
// TFloatField, TCurrencyField

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

void TFloatField::SetCurrency(bool Value) {
    currency_ = Value;
    if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

// The precision is held to 2..15, so 20 becomes 15 and 0 becomes 2.
void TFloatField::SetPrecision(int Value) { precision_ = std::clamp(Value, 2, 15); }

bool TFloatField::readValue(double& Value) const {
    // What a table stores is read from its text in the record, without the
    // trip through the engine's field reader.
    if (std::string_view text; DataSet() && DataSet()->storedNumberOf(this, text)) {
        if (TryStoredDecimalToFloat(text, Value)) return true;
        // Stored text that is all blanks, or empty, reads as null. Non-blank text that does not
        // parse falls through to the engine's reader.
        if (text.find_first_not_of(' ') == std::string_view::npos) return false;
    }
    return GetData(&Value);
}

double TFloatField::GetAsFloat() const {
    double v = 0;
    return readValue(v) ? v : 0;
}

// lround takes halves away from zero, so 2.5 reads as 3.
int TFloatField::GetAsInteger() const { return static_cast<int>(std::lround(GetAsFloat())); }

std::string TFloatField::GetAsString() const {
    double v = 0;
    return readValue(v) ? FloatToStr(v) : std::string();
}

Variant TFloatField::GetAsVariant() const {
    double v = 0;
    if (!readValue(v)) return {};
    if (currency_) return Currency(v);
    return v;
}

void TFloatField::GetText(std::string& Text, bool DisplayText) const {
    double v = 0;
    if (!readValue(v)) {
        Text.clear();
        return;
    }
    // The format is chosen as in TIntegerField::GetText. Without a format, money shows in currency
    // form for display and in fixed form for editing, with CurrencyDecimals decimals, and any
    // other number in general form at precision_ digits.
    const std::string& format = DisplayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    if (!format.empty())
        Text = FormatFloat(format, v);
    else if (currency_)
        Text = FloatToStrF(v, DisplayText ? ffCurrency : ffFixed, precision_, CurrencyDecimals);
    else
        Text = FloatToStrF(v, ffGeneral, precision_, 0);
}

void TFloatField::SetAsStringValue(const std::string& Value) {
    std::string text = Trim(Value);
    if (text.empty()) {
        Clear();
        return;
    }
    // A range's least is refused as typed, in words naming the box; its
    // most is the field's width.
    std::optional<int> least;
    // The least typable value is the minimum rounded up: MinValue 2.5 gives 3 and -2.5 gives -2.
    // SetAsFloatValue still checks the exact range afterwards.
    if (minValue_ != 0 || maxValue_ != 0) least = static_cast<int>(std::ceil(minValue_));
    SetAsFloatValue(
        typedValue(this, text, currency_, currency_ ? CurrencyDecimalsHeld : DoubleDecimalsHeld, least));
}

void TFloatField::SetAsFloatValue(double Value) {
    // The range applies only when either bound is nonzero, as for integers.
    if ((minValue_ != 0 || maxValue_ != 0) && (Value < minValue_ || Value > maxValue_))
        RangeError(Value, minValue_, maxValue_);
    SetData(&Value);
}

// An exponent's letter too, so that "1e3" is refused in words.
bool TFloatField::IsValidChar(char Ch) const { return numberChar(Ch) || Ch == 'E' || Ch == 'e'; }

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftCurrency);
    // No dataset is bound in the constructor, so this sends no layout event.
    SetCurrency(true);
}

// ---------------------------------------------------------------------------
// TBooleanField

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

void TBooleanField::SetDisplayValues(const std::string& Value) {
    displayValues_ = Value;
    // The text is split at the first ';': "Yes;No" gives Yes and No, "A;B;C" gives A and "B;C",
    // and text without ';' leaves the false text empty.
    size_t semi = Value.find(';');
    if (semi == std::string::npos) {
        trueText_ = Value;
        falseText_.clear();
    } else {
        trueText_ = Value.substr(0, semi);
        falseText_ = Value.substr(semi + 1);
    }
    if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

int TBooleanField::defaultWidth() const {
    // The default width is the longer of the two texts: "True;False" gives 5.
    return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

bool TBooleanField::GetAsBoolean() const {
    int16_t v = 0;
    // A null value reads as false.
    return GetData(&v) && v != 0;
}

void TBooleanField::SetAsBooleanValue(bool Value) {
    int16_t v = Value ? 1 : 0;
    SetData(&v);
}

Variant TBooleanField::GetAsVariant() const {
    int16_t v = 0;
    if (!GetData(&v)) return {};
    return v != 0;
}

std::string TBooleanField::GetAsString() const {
    int16_t v = 0;
    if (!GetData(&v)) return {};
    return v ? trueText_ : falseText_;
}

void TBooleanField::SetAsStringValue(const std::string& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    // A prefix of either text will do, as typed into a grid cell.
    auto matches = [&](const std::string& text) {
        // A value longer than a text never matches it, so an empty false text matches nothing.
        return Value.size() <= text.size() && SameText(text.substr(0, Value.size()), Value);
    };
    // False is tried first, so with "On;Off" a typed "O" sets false.
    if (matches(falseText_))
        SetAsBooleanValue(false);
    else if (matches(trueText_))
        SetAsBooleanValue(true);
    else
        DatabaseErrorFmt(SInvalidBoolValue, {Value, DisplayName()});
}

// ---------------------------------------------------------------------------
// TDateField

TDateField::TDateField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDate); }

void TDateField::SetDisplayFormat(const std::string& Value) {
    displayFormat_ = Value;
    if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

TDateTime TDateField::GetAsDateTime() const {
    int32_t days = 0;
    if (!GetData(&days)) return 0;
    // A null value reads as day 0.
    return static_cast<TDateTime>(days - DateDelta);
}

void TDateField::SetAsDateTimeValue(TDateTime Value) {
    // floor drops the time of day, going down for negatives: 3.75 stores day 3 + DateDelta and
    // -1.5 stores day -2 + DateDelta.
    int32_t days = static_cast<int32_t>(std::floor(Value)) + DateDelta;
    SetData(&days);
}

Variant TDateField::GetAsVariant() const {
    int32_t days = 0;
    if (!GetData(&days)) return {};
    return Variant::FromDate(days - DateDelta);
}

std::string TDateField::GetAsString() const {
    std::string text;
    // This is the edit text, so it always uses "ddddd" and never the display format.
    GetText(text, false);
    return text;
}

void TDateField::GetText(std::string& Text, bool DisplayText) const {
    int32_t days = 0;
    if (!GetData(&days)) {
        Text.clear();
        return;
    }
    TDateTime value = days - DateDelta;
    Text = FormatDateTime(DisplayText && !displayFormat_.empty() ? displayFormat_ : std::string("ddddd"), value);
}

void TDateField::SetAsStringValue(const std::string& Value) {
    // Blank or all-space text clears the field; otherwise the untrimmed text goes to StrToDate.
    if (Trim(Value).empty()) {
        Clear();
        return;
    }
    SetAsDateTimeValue(StrToDate(Value));
}

// ---------------------------------------------------------------------------
// TBlobField, TMemoField

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

std::string TBlobField::GetAsString() const {
    if (!DataSet()) DatabaseErrorFmt(SFieldNoDataSet, {DisplayName()});
    std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
    std::string text(static_cast<size_t>(stream->Size()), '\0');
    // The text is cut to the bytes actually read; an empty blob is not read at all.
    if (!text.empty()) text.resize(static_cast<size_t>(stream->Read(text.data(), static_cast<int64_t>(text.size()))));
    return text;
}

void TBlobField::SetAsStringValue(const std::string& Value) {
    if (!DataSet()) DatabaseErrorFmt(SFieldNoDataSet, {DisplayName()});
    std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, bmWrite);
    // An empty value still opens the write stream but writes no bytes to it.
    if (!Value.empty()) stream->WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
}

bool TBlobField::isNullValue() const {
    if (!DataSet()) DatabaseErrorFmt(SFieldNoDataSet, {DisplayName()});
    // With no active record buffer the blob counts as null; otherwise a zero-length blob is null,
    // so empty and null are not told apart.
    if (!DataSet()->GetActiveRecBuf()) return true;
    return DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead)->Size() == 0;
}

Variant TBlobField::GetAsVariant() const {
    if (IsNull()) return {};
    return GetAsString();
}

// Display and edit text alike show the class description, never the contents.
void TBlobField::GetText(std::string& Text, bool) const { Text = classDesc(IsNull()); }

void TBlobField::LoadFromStream(TStream* Stream) {
    std::unique_ptr<TStream> blob = DataSet()->CreateBlobStream(this, bmWrite);
    // The source is rewound so that it is copied from its start.
    Stream->SetPosition(0);
    blob->CopyFrom(Stream, 0);
}

void TBlobField::SaveToStream(TStream* Stream) const {
    std::unique_ptr<TStream> blob = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
    // Nothing is copied from an empty blob.
    if (blob->Size() > 0) Stream->CopyFrom(blob.get(), 0);
}

void TBlobField::LoadFromFile(const std::string& FileName) {
    // loadFromFileStream opens the file and passes its stream to LoadFromStream.
    loadFromFileStream(FileName, [this](TStream* Stream) { LoadFromStream(Stream); });
}

void TBlobField::SaveToFile(const std::string& FileName) const {
    saveToFileStream(FileName, [this](TStream* Stream) { SaveToStream(Stream); });
}

// A memo differs from a blob only in its data type and its description text.
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

// ---------------------------------------------------------------------------
// TFields

TField* TFields::Fields(int Index) const {
    // The index check raises instead of returning nullptr.
    if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError);
    return list_[Index];
}

TField* TFields::FindField(const std::string& FieldName) const {
    // Names of one length are many; their first letter tells most apart
    // before the whole names are compared.
    auto firstUpper = [](const std::string& Name) {
        const char c = Name.empty() ? '\0' : Name[0];
        // Only ASCII lowercase is raised (for example 'p' to 'P'), so "price" and "PRICE" pass to
        // SameText; an empty name gives '\0'.
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    };
    const char first = firstUpper(FieldName);
    for (TField* f : list_) {
        const std::string& name = f->FieldName();
        // The scan is linear, and the first field that matches is returned.
        if (name.size() == FieldName.size() && firstUpper(name) == first && SameText(name, FieldName)) return f;
    }
    return nullptr;
}

TField* TFields::FieldByNumber(int FieldNo) const {
    for (TField* f : list_)
        if (f->FieldNo() == FieldNo) return f;
    return nullptr;
}

int TFields::IndexOf(const TField* Field) const {
    // Fields are matched by pointer identity, not by name.
    auto it = std::find(list_.begin(), list_.end(), Field);
    return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

// Add appends without checks; the name check is done in SetDataSet.
void TFields::Add(TField* Field) { list_.push_back(Field); }

void TFields::Remove(TField* Field) {
    auto it = std::find(list_.begin(), list_.end(), Field);
    // Only the first occurrence is removed; a field not in the list is ignored.
    if (it != list_.end()) list_.erase(it);
}

void TFields::Move(int CurIndex, int NewIndex) {
    // Indices are not checked here; SetIndex passes a clamped index. Moving 1 to 3 in [A,B,C,D,E]
    // gives [A,C,D,B,E], so NewIndex is the final position.
    TField* f = list_[CurIndex];
    list_.erase(list_.begin() + CurIndex);
    list_.insert(list_.begin() + NewIndex, f);
}

TField* createFieldOfType(TFieldType Type, TComponent* AOwner) {
    switch (Type) {
        case ftString: return new TStringField(AOwner);
        case ftSmallint: return new TSmallintField(AOwner);
        case ftInteger: return new TIntegerField(AOwner);
        case ftFloat: return new TFloatField(AOwner);
        case ftCurrency: return new TCurrencyField(AOwner);
        case ftBoolean: return new TBooleanField(AOwner);
        case ftDate: return new TDateField(AOwner);
        case ftMemo: return new TMemoField(AOwner);
        case ftBlob:
        case ftGraphic:
        case ftDBaseOle:
        // All four binary types become a TBlobField whose blob type is set to the type asked for.
        case ftTypedBinary: {
            auto* field = new TBlobField(AOwner);
            field->SetBlobType(Type);
            return field;
        }
        // Any type not listed gives nullptr.
        default: return nullptr;
    }
}
