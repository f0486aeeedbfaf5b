/*
 * Serves a dataset's columns and rows to a report connection. DoGetCols lists each field with the
 * report type from dataTypeOfField, and DoGetRow writes one value per field in the same order, so
 * row values line up with the columns. DoOpen records the dataset's active state, current record,
 * filter and filter options, and opens the dataset if it was closed. DoSetFilter may then install
 * the report's filter, and DoRestore puts back what DoOpen recorded. The saved_ flag links the
 * two: DoRestore does nothing unless a DoOpen completed, and nothing on a second call.
 */
#include "reporting/project/RSConDS.h"

#include <cmath>

#include "data/Fields.h"
#include "reporting/project/DesignerUtils.h"

namespace {

// A graphic stream may begin with 16-bit 1, 16-bit 256 and its own length.
constexpr std::size_t kGraphicHeaderSize = 8;

// Reads the whole blob from position 0 into a string. An empty blob gives an empty string without
// any read.
std::string blobBytes(TDataSet* DataSet, TField* Field) {
    std::unique_ptr<TStream> stream = DataSet->CreateBlobStream(Field, bmRead);
    std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
    stream->SetPosition(0);
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Example: a 108-byte graphic blob that starts 01 00 00 01 and holds 100 in bytes 4 to 7
    // (little-endian) loses its 8 header bytes and yields 100 bytes. A blob whose length field
    // does not match exactly is returned unchanged.
    if (Field->DataType() == ftGraphic && bytes.size() >= kGraphicHeaderSize) {
        auto u8 = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])); };
        std::uint32_t length = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
        bool header = u8(0) == 1 && u8(1) == 0 && u8(2) == 0 && u8(3) == 1 && length == bytes.size() - kGraphicHeaderSize;
        if (header) bytes.erase(0, kGraphicHeaderSize);
    }
    return bytes;
}

Currency currencyOf(double Value) { return Currency::FromRaw(std::llround(Value * 10000.0)); }

}  // namespace

// Any type not listed here maps to dtString. ftMemo maps to dtMemo, although DoGetRow sends its
// value as blob bytes.
TRSDataType dataTypeOfField(TFieldType Type) {
    switch (Type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc: return dtInteger;
        case ftBoolean: return dtBoolean;
        case ftFloat: return dtFloat;
        case ftCurrency: return dtCurrency;
        case ftBCD: return dtBCD;
        case ftDate: return dtDate;
        case ftTime: return dtTime;
        case ftDateTime: return dtDateTime;
        case ftBlob:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary: return dtBlob;
        case ftMemo: return dtMemo;
        case ftGraphic: return dtGraphic;
        default: return dtString;
    }
}

// Every operation of this connection fetches the dataset through this method. A missing dataset
// therefore raises the report error, with its message passed through throughMessageHook.
TDataSet* TRSCustomDataSetConnection::dataSet() {
    TDataSet* result = GetDataSet();
    if (result == nullptr) RaiseReportError(throughMessageHook(Format("%s: no dataset to serve.", {Name()})));
    return result;
}

void TRSCustomDataSetConnection::DoGetCols() {
    TDataSet* data = dataSet();
    for (int i = 0; i < data->FieldCount(); ++i) {
        TField* field = data->Fields()[i];
        // The long name is left empty when the display name equals the field name.
        std::string longName = field->DisplayName() != field->FieldName() ? field->DisplayName() : std::string();
        WriteField(field->FieldName(), dataTypeOfField(field->DataType()), field->DisplayWidth(), longName, "");
    }
}

void TRSCustomDataSetConnection::DoGetRow() {
    TDataSet* data = dataSet();
    for (int i = 0; i < data->FieldCount(); ++i) {
        TField* field = data->Fields()[i];
        const std::vector<TDataConnectFieldDef>& defs = FieldDefs();
        // Field definitions are matched to fields by position. A field past the end of FieldDefs,
        // or one that is not Listed, is sent as null. Every field writes exactly one value, which
        // keeps the row aligned with the columns.
        bool listed = i < static_cast<int>(defs.size()) && defs[static_cast<std::size_t>(i)].Listed;
        if (!listed || field->IsNull()) {
            WriteNullData();
            continue;
        }
        // Each typed write receives the field's display text along with its value.
        std::string text = field->DisplayText();
        switch (field->DataType()) {
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc: WriteIntData(text, field->AsInteger()); break;
            case ftBoolean: WriteBoolData(text, field->AsBoolean()); break;
            case ftFloat: WriteFloatData(text, field->AsFloat()); break;
            case ftCurrency: WriteCurrData(text, currencyOf(field->AsFloat())); break;
            // BCD values pass through a double and currencyOf, so they keep at most four decimals.
            case ftBCD: WriteBCDData(text, currencyOf(field->AsFloat())); break;
            case ftDate:
            case ftTime:
            case ftDateTime: WriteDateTimeData(text, field->AsDateTime()); break;
            case ftBlob:
            case ftMemo:
            case ftGraphic:
            case ftFmtMemo:
            case ftParadoxOle:
            case ftDBaseOle:
            case ftTypedBinary: {
                std::string bytes = blobBytes(data, field);
                WriteBlobData(bytes.data(), static_cast<std::int32_t>(bytes.size()));
                break;
            }
            default: WriteStrData(text, field->AsString()); break;
        }
    }
}

// Example: the items (City, =, Paris) and (Qty, >, 5) give "[City] = 'Paris' and [Qty] > '5'".
// Every value is quoted, whatever its type.
void TRSCustomDataSetConnection::DoSetFilter() {
    std::string filter;
    while (ReadFilterItem()) {
        if (!filter.empty()) filter += " and ";
        filter += "[" + FilterName() + "] " + FilterOperator() + " '" + FilterValue() + "'";
    }
    TDataSet* data = dataSet();
    data->SetFilter(filter);
    // The filter options are replaced before Filtered is set, so the whole-text comparison is
    // already in place when filtering starts. With no items, filtering is switched off.
    data->SetFilterOptions({foNoPartialCompare});
    data->SetFiltered(!filter.empty());
}

void TRSCustomDataSetConnection::DoOpen() {
    TDataSet* data = dataSet();
    wasActive_ = data->Active();
    // A pending edit is stored now, with what its edits still hold: with the
    // controls disabled the report's first move would store it without
    // that, or drop it. A refusal ends the report before it reads a row.
    if (wasActive_) data->CheckBrowseMode();
    // A bookmark is taken only when the dataset was already active. A dataset opened here starts
    // at its first record and needs no bookmark.
    bookmark_ = wasActive_ ? data->GetBookmark() : TBookmark();
    data->DisableControls();
    // The filter, Filtered and the options are recorded before DoSetFilter can change them.
    savedFilter_ = data->Filter();
    savedFiltered_ = data->Filtered();
    savedFilterOptions_ = data->FilterOptions();
    if (!wasActive_) {
        data->Open();
        data->First();
    }
    // This is set last, so if any step above raises, DoRestore finds nothing to undo.
    saved_ = true;
}

void TRSCustomDataSetConnection::DoRestore() {
    if (!saved_) return;
    TDataSet* data = dataSet();
    // This closes a dataset that DoOpen opened; one that was already active stays active.
    data->SetActive(wasActive_);
    // This pairs with the DisableControls call in DoOpen.
    data->EnableControls();
    data->SetFilter(savedFilter_);
    data->SetFilterOptions(savedFilterOptions_);
    data->SetFiltered(savedFiltered_);
    // Moves back to the recorded record and frees the bookmark, so each bookmark DoOpen takes is
    // freed once.
    if (wasActive_ && !bookmark_.empty()) {
        data->GotoBookmark(bookmark_);
        data->FreeBookmark(bookmark_);
    }
    saved_ = false;
}

// Clearing the link on destruction goes through SetDataSet, like any other change.
TRSDataSetConnection::~TRSDataSetConnection() { SetDataSet(nullptr); }

void TRSDataSetConnection::SetDataSet(TDataSet* Value) {
    // Setting the same dataset again does nothing.
    if (Value == dataSet_) return;
    dataSet_.set(Value);
}
