/*
 * Implements a data-aware lookup list and a lookup combo built on it. The list is a grid over a
 * lookup table that marks the record matching a bound field's value. It resolves its key, display
 * and up to two linked fields, either from a semicolon-separated lookup field string or, for
 * calculated lookup-link fields, from the dataset's lookup definition. It then finds the matching
 * record with FindKey on value_, secondValue_ and thirdValue_. The combo owns a TQmPopupGrid whose
 * owningCombo_ points back at it, so the list takes its data field and source from the combo,
 * while a button, a search timer and mouse hand-off feed user input into the list. Choosing a row
 * reads its values into the list; CloseUp writes them to the combo's field and its same-named
 * linked fields, then raises OnCloseUp.
 */
#include "controls/qmdblook.h"

#include <algorithm>

#include "base/FlagScope.h"
#include "base/SysUtils.h"
#include "controls/Qmdbgrid.h"
#include "data/Fields.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/EditFace.h"
#include "ui/FloatingWindow.h"
#include "ui/Forms.h"
#include "ui/MessageBeep.h"
#include "ui/SystemMetrics.h"
#include "ui/UserCommand.h"
#include "xbase/Qmqbe.h"
#include "xbase/Qmutils.h"

namespace {

// Returns the text before the first Separator, or the whole line when there is none, because npos
// as the length runs to the end. Example: "Name\t20\tTitle" with '\t' gives "Name".
std::string firstItem(const std::string& Line, char Separator) { return Line.substr(0, Line.find(Separator)); }

// The cast to unsigned char keeps bytes above 127 from turning negative, so they count as
// printable along with every code from 32 up.
bool isPrintable(char Key) { return static_cast<unsigned char>(Key) >= 32; }

// Keys that change the text and so start a search: Backspace, Space,
// Delete, the digits, letters and numeric pad, and the keys above 145.
bool isSearchKey(Word Key) {
    return Key == VK_BACK || Key == VK_SPACE || Key == VK_DELETE || (Key >= 48 && Key <= 111) || Key > 145;
}

// True only for an existing dataset in edit or insert state; a null dataset gives false.
bool editingState(TDataSet* DataSet) {
    return DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert);
}

// ---- the data grid's "LookupCombo" cells

class LookupComboKind : public TQmBoundCellEditorKind<TQmDBCustomLookupCombo> {
public:
    // The name under which registerLookupComboKind makes this kind known to the grid's cell
    // editors.
    std::string Kind() const override { return "LookupCombo"; }
    // The combo shows the looked-up display text of the field's value.
    void ShowText(TWinControl* Control, const std::string&) const override {
        bound(Control)->showFieldValue();
    }
    // Focuses the combo when it can take focus, hands it the grid's key through keyFromGrid, then
    // zeroes Key so the grid does not act on it a second time.
    void DropDown(TWinControl* Control, Word& Key, TShiftState Shift) const override {
        TQmDBCustomLookupCombo* combo = bound(Control);
        if (combo->CanFocus()) combo->SetFocus();
        combo->keyFromGrid(Key, Shift);
        Key = 0;
    }
    int RowHeightExtra() const override { return 6; }
    int TextTop() const override { return 4; }
};

// The static flag makes registration happen once per process, although every combo constructor
// calls this.
void registerLookupComboKind() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerCellEditorKind(std::make_unique<LookupComboKind>());
}

}  // namespace

// ---------------------------------------------------------------- TQmDBLookupList

TQmDBLookupList::TQmDBLookupList(TComponent* AOwner)
    : TQmCustomDBGrid(AOwner), lookupSource_(std::make_unique<TDataSource>(nullptr)) {
    // The list's own field link points at the data being edited. A data change pushes the field's
    // string into SetValue, and a record update writes value_ back. Both handlers do nothing when
    // the link has no field.
    fieldLink_.SetControl(this);
    fieldLink_.OnDataChange = [this](TObject*) {
        if (TField* field = fieldLink_.Field()) SetValue(field->AsString());
    };
    fieldLink_.OnUpdateData = [this](TObject*) {
        if (TField* field = fieldLink_.Field()) field->SetAsString(value_);
    };
    // Row selection is the only starting option; SetOptions later rebuilds the grid options on top
    // of dgRowSelect.
    TQmCustomDBGrid::SetOptions({dgRowSelect});
    SetBounds(0, 0, 121, 97);
    // The grid's own data link browses the lookup table through lookupSource_, which this list
    // owns. This is separate from fieldLink_, which watches the edited data.
    TQmCustomDBGrid::SetDataSource(lookupSource_.get());
}

TQmDBLookupList::~TQmDBLookupList() {
    // The handlers are cleared before the links are detached, so detaching cannot call back into a
    // list that is being destroyed.
    fieldLink_.OnDataChange = nullptr;
    fieldLink_.OnUpdateData = nullptr;
    fieldLink_.SetDataSource(nullptr);
    DataLink()->SetDataSource(nullptr);
}

void TQmDBLookupList::SetSelected(const TStrings& Value) {
    // The fields are resolved again because the first selected column can name the display field.
    selected_.Assign(&Value);
    resolveFields();
}

// Null when the lookup source has no dataset or when its dataset is not a TQmTable.
TQmTable* TQmDBLookupList::LookupTable() const { return dynamic_cast<TQmTable*>(lookupSource_->DataSet()); }

// Needs both an active grid link and a TQmTable; most lookup work returns early when this is
// false.
bool TQmDBLookupList::LookupActive() { return DataLink()->Active() && LookupTable(); }

void TQmDBLookupList::checkDuplicate(TDataSource* Data, TDataSet* Lookup) const {
    // One dataset cannot serve both as the edited data and as the lookup table. A null on either
    // side passes.
    if (Data && Lookup && Data->DataSet() == Lookup) throw EInvalidOperation(SDuplicateDataSourceLookupSource);
}

void TQmDBLookupList::SetLookupTable(TQmTable* Value) {
    // A missing lookup source only produces a warning; the table is not set.
    if (!lookupSource_) {
        MessageDlg(SLookupSourceNotCreated, mtWarning, {mbOK});
        return;
    }
    // Both the list's own data source and, for a popup, the combo's data source are checked before
    // the table is accepted. The fields are then resolved for the new table.
    checkDuplicate(fieldLink_.DataSource(), Value);
    if (owningCombo_) checkDuplicate(owningCombo_->DataSource(), Value);
    lookupSource_->SetDataSet(Value);
    resolveFields();
}

void TQmDBLookupList::SetDataSource(TDataSource* Value) {
    // Checks the new data source against the current lookup dataset before linking it.
    checkDuplicate(Value, lookupSource_->DataSet());
    fieldLink_.SetDataSource(Value);
}

void TQmDBLookupList::SetLookupField(const std::string& Value) {
    // Setting the same string does nothing; any other string resolves the fields again from it.
    if (Value == lookupFieldNames_) return;
    lookupFieldNames_ = Value;
    resolveFields();
}

void TQmDBLookupList::SetOptions(TQmDBLookupListOptions Value) {
    listOptions_ = Value;
    // With loTitles, titleRows_ becomes 1, and HeightForRows counts it as one more row.
    titleRows_ = Value.Contains(loTitles) ? 1 : 0;
    TQmDBGridOptions grid{dgRowSelect};
    if (Value.Contains(loColLines)) grid.Include(dgColLines);
    if (Value.Contains(loRowLines)) grid.Include(dgRowLines);
    if (Value.Contains(loTitles)) grid.Include(dgTitles);
    TQmCustomDBGrid::SetOptions(grid);
}

// A popup list reads its data field from the owning combo; a stand-alone list reads it from
// fieldLink_.
TField* TQmDBLookupList::dataField() const { return owningCombo_ ? owningCombo_->Field() : fieldLink_.Field(); }

TDataSet* TQmDBLookupList::dataRecordSet() const {
    TDataSource* source = owningCombo_ ? owningCombo_->DataSource() : fieldLink_.DataSource();
    // Null when there is no data source.
    return source ? source->DataSet() : nullptr;
}

bool TQmDBLookupList::isLookupLinkField() const {
    TField* field = dataField();
    // A field counts as a lookup link only when it is calculated and the engine reports nonempty
    // lookup links for it.
    if (!field || !field->Calculated()) return false;
    std::string links;
    Qmqbe::GetFieldLookupLinks(field->DataSet(), field->FieldName(), links);
    return !links.empty();
}

void TQmDBLookupList::resolveFields() {
    // All field pointers and the count are cleared first, so an inactive list or an empty lookup
    // string leaves them null and lookupFieldCount_ at 0. Example: "Code;Region" makes Code the
    // key and Region the second field; with no selected columns the display field falls back to
    // Code, and the count is 2.
    displayField_ = keyField_ = secondField_ = thirdField_ = nullptr;
    lookupFieldCount_ = 0;
    if (!LookupActive() || lookupFieldNames_.empty()) return;
    TQmTable* table = LookupTable();
    std::vector<std::string> names = splitToItems(lookupFieldNames_, ';');
    keyField_ = table->FindField(names[0]);
    // The key field must exist; an unknown name throws instead of leaving the list half resolved.
    if (!keyField_) throw EInvalidOperation("Field '" + names[0] + "' not found");
    // The second and third names are optional; an empty item or an unknown name leaves that field
    // null.
    if (names.size() > 1 && !names[1].empty()) secondField_ = table->FindField(names[1]);
    if (names.size() > 2 && !names[2].empty()) thirdField_ = table->FindField(names[2]);
    if (isLookupLinkField()) {
        // The dataset's lookup definition names the display field and, on
        // the lookup side of its link pairs, the key and linked fields.
        TField* field = dataField();
        std::string item4, links;
        Qmqbe::GetFieldLookupItem4(field->DataSet(), field->FieldName(), item4);
        Qmqbe::GetFieldLookupLinks(field->DataSet(), field->FieldName(), links);
        std::vector<std::string> pairs = splitToItems(links, ';');
        std::vector<TField*> lookupSide;
        // Walks the links two items at a time as own/lookup pairs and keeps the lookup side. The
        // loop stops at the first empty item or at an unpaired last item. Example:
        // "CustNo;Id;Branch;BranchId" yields Id and BranchId.
        for (size_t i = 0; i + 1 < pairs.size() && !pairs[i].empty() && !pairs[i + 1].empty(); i += 2)
            lookupSide.push_back(table->FindField(pairs[i + 1]));
        // Only a found first lookup field replaces the key taken from lookupFieldNames_. The
        // second and third fields are replaced even when the links give null.
        if (!lookupSide.empty() && lookupSide[0]) keyField_ = lookupSide[0];
        secondField_ = lookupSide.size() > 1 ? lookupSide[1] : nullptr;
        thirdField_ = lookupSide.size() > 2 ? lookupSide[2] : nullptr;
        displayField_ = table->FindField(item4);
    } else {
        // Outside the lookup-link case, the display field is the first tab-separated item of the
        // first selected column.
        std::string shown = selected_.Count() > 0 ? firstItem(selected_.Strings(0), '\t') : std::string();
        if (!shown.empty()) displayField_ = table->FindField(shown);
    }
    // With no display field the key is shown. This makes keyField_ == displayField_, which lets
    // SetValue and SetDisplayValue copy values across directly.
    if (!displayField_) displayField_ = keyField_;
    // The count follows the deepest field present: a third field gives 3 even when the second is
    // null.
    lookupFieldCount_ = thirdField_ ? 3 : secondField_ ? 2 : 1;
}

void TQmDBLookupList::LinkActive(bool Value) {
    // Fields are resolved before the grid reacts to activation, so drawing and locating use the
    // new table's fields.
    if (Value) resolveFields();
    TQmCustomDBGrid::LinkActive(Value);
}

void TQmDBLookupList::DefineFieldMap() {
    // Each selected item reads "field\twidth\ttitle"; a missing width or title falls back to the
    // field's own. Without selected columns, the base mapping applies and columns_ stays empty.
    // Example: "Name\t30" maps Name with width 30 and the field's display label.
    resolveFields();
    columns_.clear();
    if (selected_.Count() == 0) {
        TQmCustomDBGrid::DefineFieldMap();
        return;
    }
    TDataSet* table = DataLink()->DataSet();
    for (int i = 0; i < selected_.Count(); ++i) {
        const std::vector<std::string> items = splitToItems(selected_.Strings(i), '\t');
        TField* field = table->FindField(items[0]);
        // Unknown names are skipped, so each entry in columns_ lines up with a mapped column.
        if (!field) continue;
        DataLink()->AddMapping(field->FieldName());
        columns_.push_back({items.size() > 2 ? items[2] : field->DisplayLabel(),
                            items.size() > 1 ? StrToInt(items[1]) : field->DisplayWidth()});
    }
}

std::string TQmDBLookupList::columnTitle(int Index) const {
    // at() throws for an index past the selected columns.
    return columns_.empty() ? TQmCustomDBGrid::columnTitle(Index) : columns_.at(Index).Title;
}

int TQmDBLookupList::columnWidth(int Index) const {
    return columns_.empty() ? TQmCustomDBGrid::columnWidth(Index) : columns_.at(Index).Width;
}

// Column and row line widths count only while their option is set; these feed the width and height
// sums below.
int TQmDBLookupList::columnLine() const { return listOptions_.Contains(loColLines) ? GridLineWidth() : 0; }

int TQmDBLookupList::rowLine() const { return listOptions_.Contains(loRowLines) ? GridLineWidth() : 0; }

void TQmDBLookupList::SetColumnAttributes() {
    // naturalWidth_ keeps the summed widths from before the last column is widened.
    // FieldColumnsWidth uses it to size the drop-down.
    TQmCustomDBGrid::SetColumnAttributes();
    int count = FieldCount();
    naturalWidth_ = 0;
    for (int i = 0; i < count; ++i) naturalWidth_ += ColWidths(i);
    if (count == 0) return;
    int used = 0;
    for (int i = 0; i < count - 1; ++i) used += ColWidths(i) + columnLine();
    // fill is the room left for the last column after the other columns and their lines. Example:
    // client width 200, columns of 60 and 50, no lines: used 60, fill 140. Since 140 > 50 and 60 <
    // 185, the last column becomes 140.
    int fill = ClientWidth() - used - columnLine();
    int last = count - 1;
    // One column fills the list; several leave no gap at the right.
    if (count == 1) {
        if (fill > 0) SetColWidths(last, fill);
    } else if (used < ClientWidth() - 15 && fill > ColWidths(last)) {
        // With several columns, the last widens only when the others leave more than 15 pixels and
        // the room exceeds its current width, so it never shrinks here.
        SetColWidths(last, fill);
    }
}

int TQmDBLookupList::ColumnsFullWidth() const {
    // Uses current widths, including a widened last column, plus one column line each.
    // positionDropDown compares the list's width against this sum.
    int width = 0;
    for (int i = 0; i < FieldCount(); ++i) width += ColWidths(i) + columnLine();
    return width;
}

// The columns as wide as their fields' display widths made them (before the
// last one was widened to fill), each with a grid line, and a line more each.
int TQmDBLookupList::FieldColumnsWidth() const { return naturalWidth_ + 2 * GridLineWidth() * FieldCount(); }

int TQmDBLookupList::HeightForRows(int Rows, bool WithScrollBar) const {
    // Title and data rows each take a row height plus a row line, and the fixed 5 and -2
    // adjustments are added as given. Example: row height 16, no lines, titles, 8 rows: 16*9+5 =
    // 149, plus the system scroll-bar height when asked.
    int adjust = listOptions_.Contains(loRowLines) ? -2 : 0;
    int height = (DefaultRowHeight() + rowLine()) * (titleRows_ + Rows) + 5 + adjust;
    return WithScrollBar ? height + GetSystemMetrics(SM_CYHSCROLL) : height;
}

// ---- finding the lookup record

void TQmDBLookupList::SetValue(const std::string& Value) {
    // The duplicate check runs again whenever both links are active.
    if (fieldLink_.Active() && LookupActive()) checkDuplicate(fieldLink_.DataSource(), LookupTable());
    bool hasRows = DataLink()->Active() && DataLink()->RecordCount() > 0;
    // The same value is skipped only while the list already shows rows; with no rows it is looked
    // up again.
    if (Value == value_ && hasRows) return;
    // Without an active lookup or a key field, the value is not even stored.
    if (!LookupActive() || !keyField_) return;
    value_ = Value;
    // A new value drops any row chosen earlier, so updateData and CloseUp write nothing until a
    // new choice.
    chosenRow_ = -1;
    locateCurrent(false);
    // When key and display are one field, the value is its own display text. Otherwise the display
    // text comes from the found record and is empty on a miss.
    if (keyField_ == displayField_)
        displayValue_ = value_;
    else
        displayValue_ = found_ && displayField_ ? displayField_->AsString() : std::string();
}

void TQmDBLookupList::locateCurrent(bool ForDropDown) {
    found_ = false;
    // A hidden combo's list does not search, and found_ stays false.
    if (owningCombo_ && !owningCombo_->Visible()) return;
    TQmTable* table = LookupTable();
    if (!table || !table->Active() || !keyField_) return;
    TField* field = dataField();
    if (isLookupLinkField()) {
        // For lookup-link fields the engine positions the table from the data record's links. A
        // hit reads the record's values; a miss moves to the first record and clears all values.
        found_ = Qmqbe::LocateLookupRecord(field->DataSet(), field->FieldName(), table);
        Qmtable::SelectIndexForFirstField(table, selected_);
        if (found_) {
            readValuesFromRecord();
        } else {
            table->First();
            clearValues();
            Invalidate();
        }
        return;
    }
    // Otherwise an index on the lookup fields is selected, so FindKey can match the key plus the
    // linked values.
    if (!lookupFieldNames_.empty()) Qmtable::SelectIndexForFields(table, lookupFieldNames_);
    // A table in set-key state is not searched, so found_ stays false.
    if (table->State() != dsSetKey) {
        // The bound field's current string comes first; value_ is used only when there is no data
        // field.
        std::string key = field ? field->AsString() : value_;
        // The linked values are the data record's fields of the same names.
        TDataSet* data = dataRecordSet();
        // Linked values come from the data record's fields named like the lookup fields. A missing
        // field leaves the stored value unchanged.
        auto linked = [&](TField* lookupField, std::string& value) {
            if (!lookupField || !data) return;
            if (TField* own = data->FindField(lookupField->FieldName())) value = own->AsString();
        };
        linked(secondField_, secondValue_);
        linked(thirdField_, thirdValue_);
        // The key grows with each linked field present. Without an index, nothing moves: the test
        // only compares the current record's key.
        if (thirdField_)
            found_ = table->FindKey({Variant(key), Variant(secondValue_), Variant(thirdValue_)});
        else if (secondField_)
            found_ = table->FindKey({Variant(key), Variant(secondValue_)});
        else if (table->IndexFieldCount() > 0)
            found_ = table->FindKey({Variant(key)});
        else
            found_ = !table->IsEmpty() && keyField_->AsString() == key;
    }
    // For a drop-down, the index is switched to the first shown column so the list is ordered by
    // what it displays, and a miss starts it at the first record.
    if (ForDropDown) {
        Qmtable::SelectIndexForFirstField(table, selected_);
        if (!found_) table->First();
    }
}

void TQmDBLookupList::SetDisplayValue(const std::string& Value) {
    // Searches by display text through the active index and sets value_ from the found record.
    if (!LookupActive() || !displayField_) return;
    chosenRow_ = -1;
    TQmTable* table = LookupTable();
    if (!secondField_) {
        // Without an index, no search is made; only the current record's display field is
        // compared.
        if (table->IndexFieldCount() > 0)
            found_ = table->FindKey({Variant(Value)});
        else
            found_ = !table->IsEmpty() && displayField_->AsString() == Value;
    } else {
        // With linked fields, the stored second and third values complete the key, so a display
        // text matches only within the current link.
        std::vector<Variant> key{Variant(Value), Variant(secondValue_)};
        if (thirdField_) key.emplace_back(thirdValue_);
        found_ = table->FindKey(key);
    }
    displayValue_ = Value;
    // When key and display fields differ and nothing is found, both value and text are cleared.
    // Example: a Name display over an Id key: "Smith" found gives value_ that record's Id; not
    // found gives empty text.
    if (keyField_ == displayField_) {
        value_ = Value;
    } else if (found_) {
        value_ = keyField_->AsString();
    } else {
        value_.clear();
        displayValue_.clear();
    }
}

void TQmDBLookupList::readValuesFromRecord() {
    // Copies the current lookup record into all four values; without a key field nothing changes.
    if (!keyField_) return;
    if (displayField_) displayValue_ = displayField_->AsString();
    // When key and display are one field, displayField_ is non-null here, so displayValue_ already
    // holds the key.
    value_ = keyField_ == displayField_ ? displayValue_ : keyField_->AsString();
    secondValue_ = secondField_ ? secondField_->AsString() : std::string();
    thirdValue_ = thirdField_ ? thirdField_->AsString() : std::string();
}

void TQmDBLookupList::clearValues() {
    value_.clear();
    secondValue_.clear();
    thirdValue_.clear();
    displayValue_.clear();
}

// ---- choosing

bool TQmDBLookupList::CanChoose() { return !fieldLink_.DataSource() || fieldLink_.Editing(); }

void TQmDBLookupList::choose() {
    // Does nothing unless choosing is allowed and the lookup has records.
    if (!CanChoose() || !displayField_ || !LookupActive() || LookupTable()->IsEmpty()) return;
    // Marking the link modified makes the later record update write value_ through OnUpdateData.
    if (fieldLink_.Editing()) fieldLink_.Modified();
    readValuesFromRecord();
    // chosenRow_ is what updateData and CloseUp test before they write anything back.
    chosenRow_ = Row();
    // For a popup, OnClick is the combo's chooseFromList, which shows the chosen display text.
    if (OnClick) OnClick(this);
}

void TQmDBLookupList::moveToRow(int ARow) {
    // Title rows and an inactive link are ignored.
    if (!DataLink()->Active() || ARow < TitleOffset()) return;
    // The record is clamped to the last buffered one. The dataset moves by the difference from the
    // active record. Example: active record 2, a click on record 5's row moves by 3.
    int record = std::min(recordOfRow(ARow), DataLink()->RecordCount() - 1);
    int distance = record - DataLink()->ActiveRecord();
    if (distance != 0) DataLink()->DataSet()->MoveBy(distance);
}

// ---- drawing

bool TQmDBLookupList::HighlightCell(int ACol, int ARow, const std::string& Value, TGridDrawState AState) {
    if (!LookupActive() || !keyField_) return TQmCustomDBGrid::HighlightCell(ACol, ARow, Value, AState);
    // Rows past the buffered records are never highlighted.
    if (recordOfRow(ARow) >= DataLink()->RecordCount()) return false;
    bool chosen = false;
    // While the mouse is selecting or a key is being handled, the grid's current row is
    // highlighted, so the mark follows the cursor before a choice is made.
    if ((selecting_ || inKeyDown_) && CanChoose()) {
        chosen = ARow == Row();
    } else {
        // Otherwise a row is highlighted when its record's key and any linked values equal the
        // stored values.
        withRecordOfRow(ARow, [&] {
            chosen = keyField_->AsString() == value_ && (!secondField_ || secondField_->AsString() == secondValue_) &&
                     (!thirdField_ || thirdField_->AsString() == thirdValue_);
        });
    }
    if (chosen) {
        // Records the highlighted row for choosing and for the focus rectangle that Paint draws.
        chosenRow_ = ARow;
        paintedChosenRow_ = ARow;
    }
    return chosen;
}

void TQmDBLookupList::Paint() {
    // Reset before the base paint, so only a row highlighted in this pass gets the focus
    // rectangle.
    paintedChosenRow_ = -1;
    TQmCustomDBGrid::Paint();
    // The drop-down is always drawn as focused.
    bool focused = owningCombo_ || Focused();
    if (!focused || paintedChosenRow_ < TitleOffset() || FieldCount() == 0) return;
    TRect first = CellRect(0, paintedChosenRow_);
    TRect last = CellRect(FieldCount() - 1, paintedChosenRow_);
    if (first.IsEmpty()) return;
    Canvas()->Brush()->SetColor(clHighlight);
    Canvas()->Font()->SetColor(clHighlightText);
    // The rectangle spans from the first to the last column; when the last column's cell is not
    // visible, it runs to the client width.
    Canvas()->DrawFocusRect(Rect(first.Left, first.Top, last.IsEmpty() ? ClientWidth() : last.Right, first.Bottom));
}

// ---- keys and mouse

void TQmDBLookupList::KeyDown(Word& Key, TShiftState Shift) {
    // inKeyDown_ makes HighlightCell follow the cursor row while the key is handled. It is cleared
    // on both normal and exceptional exit.
    inKeyDown_ = true;
    TQmTable* table = LookupTable();
    try {
        // The base grid moves the cursor with the lookup table's controls disabled; afterwards the
        // new row is chosen.
        withControlsDisabled(table, [&] { TQmCustomDBGrid::KeyDown(Key, Shift); });
        if (CanChoose()) {
            Invalidate();
            choose();
        }
    } catch (...) {
        inKeyDown_ = false;
        throw;
    }
    inKeyDown_ = false;
}

void TQmDBLookupList::KeyPress(char& Key) {
    TQmCustomDBGrid::KeyPress(Key);
    // Escape, once the base grid has seen it, resets the field link to the field's stored value
    // and is consumed.
    if (Key == VK_ESCAPE) {
        fieldLink_.Reset();
        Key = 0;
    }
}

void TQmDBLookupList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A press that cannot give the list focus drops the mouse capture and goes no further.
    if (TabStop() && CanFocus() && !Focused()) {
        SetFocus();
        if (!Focused()) {
            SetMouseCapture(false);
            return;
        }
    }
    TGridCoord cell = MouseCoord(X, Y);
    // A single left click on a data row, with an active lookup and a display field, starts
    // selecting. It puts the field link in edit, repaints the old and new rows and moves to the
    // clicked record.
    if (Button == mbLeft && !Shift.Contains(ssDouble) && cell.Y >= TitleOffset() && LookupActive() &&
        displayField_) {
        fieldLink_.Edit();
        selecting_ = true;
        beginSelecting();
        InvalidateRow(Row());
        moveToRow(cell.Y);
        InvalidateRow(cell.Y);
    }
    // The event goes to TControl's handler; row moves here come only from moveToRow.
    TControl::MouseDown(Button, Shift, X, Y);
}

void TQmDBLookupList::MouseMove(TShiftState Shift, int X, int Y) {
    // While selecting, the drag follows the row under the mouse; title rows are ignored.
    if (selecting_) {
        TGridCoord cell = MouseCoord(X, Y);
        if (cell.Y >= TitleOffset()) moveToRow(cell.Y);
    }
    TControl::MouseMove(Shift, X, Y);
}

void TQmDBLookupList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Only a left release that ends a selection moves, chooses and clears selecting_. Any other
    // release goes straight to TCustomGrid.
    if (!selecting_ || Button != mbLeft) {
        TCustomGrid::MouseUp(Button, Shift, X, Y);
        return;
    }
    TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y >= TitleOffset()) moveToRow(cell.Y);
    // selecting_ is cleared before choose, so later painting marks rows by value again.
    selecting_ = false;
    TCustomGrid::MouseUp(Button, Shift, X, Y);
    choose();
}

void TQmDBLookupList::DoExit() {
    // Pending changes on the field link are written before the base exit runs.
    updateRecordOnExit(this, fieldLink_);
    TQmCustomDBGrid::DoExit();
}

// ---------------------------------------------------------------- TQmPopupGrid

TQmPopupGrid::TQmPopupGrid(TQmDBCustomLookupCombo* Combo) : TQmDBLookupList(Combo) {
    owningCombo_ = Combo;
    // The popup never takes Tab focus; the combo keeps the keyboard and hands keys over through
    // keyFromCombo.
    SetTabStop(false);
}

bool TQmPopupGrid::CanChoose() {
    TQmDBCustomLookupCombo* combo = owningCombo_;
    // A list without a combo behaves like a stand-alone list.
    if (!combo) return TQmDBLookupList::CanChoose();
    // An unbound combo or an editing combo link may choose. A lookup-link field may choose while
    // its dataset is in edit or insert, or when the source will auto-edit. Anything else may not.
    if (!combo->DataSource() || combo->dataLink_.Editing()) return true;
    if (isLookupLinkField()) {
        TDataSource* source = combo->DataSource();
        return editingState(source->DataSet()) || source->AutoEdit();
    }
    return false;
}

void TQmPopupGrid::LinkActive(bool Value) {
    // Activation rejects a duplicate source. After it, an active lookup with a key field makes the
    // combo reload the field's value into the list and its text.
    if (owningCombo_ && Value) checkDuplicate(owningCombo_->DataSource(), LookupTable());
    TQmDBLookupList::LinkActive(Value);
    if (Value && owningCombo_ && LookupActive() && KeyField()) owningCombo_->dataChange();
}

// The floating window's border.
void TQmPopupGrid::Paint() {
    TQmDBLookupList::Paint();
    Canvas()->Brush()->SetColor(clWindowFrame);
    // The frame is drawn after the base paint, so it lies over the cells' edges.
    Canvas()->FrameRect(Rect(0, 0, Width(), Height()));
}

void TQmPopupGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The combo's link enters edit before the list handles the press, so the list's CanChoose sees
    // an editing link.
    if (owningCombo_) owningCombo_->dataLink_.Edit();
    TQmDBLookupList::MouseDown(Button, Shift, X, Y);
}

void TQmPopupGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TQmDBLookupList::MouseUp(Button, Shift, X, Y);
    // After the list has chosen on a left release, the combo closes and writes the choice.
    if (Button == mbLeft && owningCombo_) owningCombo_->CloseUp(true);
}

void TQmPopupGrid::takeOverMouse(TPoint ScreenPoint) {
    // Converts a press that began on the combo into a left press in this list's client
    // coordinates, which starts a selection here.
    TPoint p = ScreenToClient(ScreenPoint);
    MouseDown(mbLeft, {ssLeft}, p.X, p.Y);
}

void TQmPopupGrid::mouseMovedAt(TPoint ScreenPoint) {
    // Forwards a drag from the combo as a left-button move over the list.
    TPoint p = ScreenToClient(ScreenPoint);
    MouseMove({ssLeft}, p.X, p.Y);
}

void TQmPopupGrid::mouseReleasedAt(TPoint ScreenPoint) {
    // Forwards the combo's release as a left release, which chooses and closes.
    TPoint p = ScreenToClient(ScreenPoint);
    MouseUp(mbLeft, {}, p.X, p.Y);
}

bool TQmPopupGrid::containsScreenPoint(TPoint ScreenPoint) const {
    // A hidden list contains no point; otherwise the point must fall inside the client area.
    if (!Visible()) return false;
    TPoint p = ScreenToClient(ScreenPoint);
    return p.X >= 0 && p.Y >= 0 && p.X < ClientWidth() && p.Y < ClientHeight();
}

// ---------------------------------------------------------------- TQmComboButton

TQmComboButton::TQmComboButton(TComponent* AOwner, TQmDBCustomLookupCombo* Combo)
    : TGraphicControl(AOwner), combo_(Combo) {}

void TQmComboButton::SetDown(bool Value) {
    // Repaints only when the state changes.
    if (down_ == Value) return;
    down_ = Value;
    Invalidate();
}

void TQmComboButton::SetGlyph(const TBitmap& Value) {
    glyph_.Assign(Value);
    Invalidate();
}

void TQmComboButton::Paint() {
    TRect r = ClientRect();
    bool defaultPaint = true;
    // The combo gets first say through DrawButton. TQmDBCustomLookupCombo's version clears
    // defaultPaint, so the plain face below is drawn only when a DrawButton leaves it set.
    combo_->DrawButton(Canvas(), r, defaultPaint, combo_->ControlState(), down_);
    if (!defaultPaint) return;
    // A plain speed button: the face, a raised edge and the glyph centred.
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(r);
    Frame3D(canvas, r, down_ ? clBtnShadow : clBtnHighlight, down_ ? clBtnHighlight : clBtnShadow, 1);
    // A pressed glyph shifts one pixel right and down.
    if (!glyph_.Empty())
        canvas->Draw((Width() - glyph_.Width()) / 2 + (down_ ? 1 : 0), (Height() - glyph_.Height()) / 2 + (down_ ? 1 : 0),
                     &glyph_);
}

void TQmComboButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Only left presses act; others go straight to the base.
    if (Button != mbLeft) {
        TGraphicControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    // A closed combo without focus is focused first; if focus fails, the press does nothing.
    if (!combo_->DroppedDown() && !combo_->Focused()) {
        if (combo_->CanFocus()) combo_->SetFocus();
        if (!combo_->Focused()) return;
    }
    SetDown(true);
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // A press on an open list accepts its current row and closes it; otherwise the list opens.
    if (combo_->DroppedDown()) {
        combo_->chooseFromList();
        combo_->CloseUp(true);
    } else {
        combo_->DropDown();
    }
}

void TQmComboButton::MouseMove(TShiftState Shift, int X, int Y) {
    // Dragging from the button with the left button held lets the list take over the press once
    // the mouse reaches it.
    if (Shift.Contains(ssLeft)) combo_->dragOverList(ClientToScreen({X, Y}));
    TGraphicControl::MouseMove(Shift, X, Y);
}

void TQmComboButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Any release lifts the button; a left release finishes a drag the list took over.
    SetDown(false);
    if (Button == mbLeft) combo_->releaseOverList(ClientToScreen({X, Y}));
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------- TQmDBCustomLookupCombo

TQmDBCustomLookupCombo::TQmDBCustomLookupCombo(TComponent* AOwner) : TFieldBinding(AOwner) {
    // Button width follows the system scroll-bar width. The panel holds the button at the right,
    // and placeButton later fits both to the combo's height.
    registerLookupComboKind();
    int buttonWidth = GetSystemMetrics(SM_CXVSCROLL);
    panel_ = new TPanel(this);
    panel_->SetBevelOuter(bvNone);
    panel_->SetBounds(0, 0, buttonWidth, 17);
    panel_->SetParent(this);
    button_ = new TQmComboButton(this, this);
    button_->SetBounds(0, 0, buttonWidth, 17);
    button_->SetGlyph(*GetGlyph());
    button_->SetParent(panel_);
    // The list is a hidden child of the combo until DropDown floats it over the form.
    grid_ = new TQmPopupGrid(this);
    grid_->SetVisible(false);
    grid_->SetParent(this);
    // A click or key choice in the list shows its display text in the edit; each timer tick runs
    // one search step.
    grid_->OnClick = [this](TObject*) { chooseFromList(); };
    grid_->SetCtl3D(true);
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(searchDelay_);
    timer_->OnTimer = [this](TObject*) { searchStep(); };
    SetHeight(25);
    placeButton();
    // editingChange does nothing while grid_ is null, so the read-only state is set only once the
    // list exists.
    editingChange();
}

TQmDBCustomLookupCombo::~TQmDBCustomLookupCombo() {
    // Nothing of the combo may outlive it: no timer, no capture, no
    // floating list.
    timer_->SetEnabled(false);
    timer_->OnTimer = nullptr;
    if (MouseCapture()) SetMouseCapture(false);
    dataLink_.OnDataChange = nullptr;
    dataLink_.OnEditingChange = nullptr;
    dataLink_.OnUpdateData = nullptr;
    dataLink_.SetDataSource(nullptr);
    grid_->OnClick = nullptr;
    // The list's click handler, held command and owner pointer are removed before it is hidden and
    // deleted, so nothing on its way out reaches back into the combo.
    endHeldUserCommand(grid_);
    grid_->owningCombo_ = nullptr;
    grid_->Hide();
    if (grid_->MouseCapture()) grid_->SetMouseCapture(false);
    delete grid_;
    grid_ = nullptr;
    delete button_;
    button_ = nullptr;
    delete timer_;
    timer_ = nullptr;
}

void TQmDBCustomLookupCombo::SetDataSource(TDataSource* Value) {
    // The lookup table cannot also be the data source. A new source clears lookupLinkCache_, so
    // the link test is made again.
    if (Value && LookupTable() && Value->DataSet() == LookupTable())
        throw EInvalidOperation(SDuplicateDataSourceLookupSource);
    TFieldBinding::SetDataSource(Value);
    lookupLinkCache_ = 0;
}

void TQmDBCustomLookupCombo::SetStyle(TQmDBLookupComboStyle Value) {
    // Any style other than csDropDownList becomes csDropDown; read-only state and face follow the
    // change.
    style_ = Value == csDropDownList ? csDropDownList : csDropDown;
    editingChange();
    Invalidate();
}

bool TQmDBCustomLookupCombo::ShowButton() const { return panel_->Visible(); }

void TQmDBCustomLookupCombo::SetShowButton(bool Value) {
    // Showing or hiding the button moves the panel and resets the edit's right margin.
    if (Value == panel_->Visible()) return;
    panel_->SetVisible(Value);
    placeButton();
    Invalidate();
}

void TQmDBCustomLookupCombo::SetReadOnly(bool Value) {
    dataLink_.SetReadOnly(Value);
    editingChange();
}

void TQmDBCustomLookupCombo::SetDisplayValue(const std::string& Value) {
    // Ignored for the current text or an inactive lookup. Otherwise the list searches by display
    // text, and the edit shows what the list kept, which can be empty on a miss.
    if (Value == grid_->DisplayValue() || !grid_->LookupActive()) return;
    grid_->SetDisplayValue(Value);
    SetText(grid_->DisplayValue());
}

// grid_ is null once the destructor has run, and a null list counts as closed.
bool TQmDBCustomLookupCombo::DroppedDown() const { return grid_ && grid_->Visible(); }

bool TQmDBCustomLookupCombo::SearchPending() const { return timer_ && timer_->Enabled(); }

// Non-null when the combo sits inside a data grid; keys and focus then route through that grid.
TQmCustomDBGrid* TQmDBCustomLookupCombo::hostGrid() const { return dynamic_cast<TQmCustomDBGrid*>(Parent()); }

bool TQmDBCustomLookupCombo::isLookupLinkField() {
    // lookupLinkCache_ is 0 for unknown, 1 for a field with links and 2 for one without. Without a
    // field, the answer is false and the cache stays 0, so a later call checks again.
    if (lookupLinkCache_ == 0) {
        std::string links;
        if (TField* field = Field(); field && DataSource())
            Qmqbe::GetFieldLookupLinks(DataSource()->DataSet(), field->FieldName(), links);
        // Known only once the field is there.
        if (!Field()) return false;
        lookupLinkCache_ = links.empty() ? 2 : 1;
    }
    // Even with cached links, the field must still be calculated.
    return lookupLinkCache_ == 1 && Field() && Field()->Calculated();
}

// ---- the two editing tests

bool TQmDBCustomLookupCombo::editable() const { return DroppedDown() || style_ == csDropDown || autoDropDown_; }

bool TQmDBCustomLookupCombo::CanEdit() {
    // A list-style combo accepts typing only while dropped down.
    if (listStyle() && !DroppedDown()) return false;
    // An unbound combo, or one without a data field name, is freely editable.
    if (!DataSource() || DataField().empty()) return true;
    if (dataLink_.Editing() && editable()) return true;
    // A lookup-link field is editable while its dataset is in edit or insert, or when the source
    // will auto-edit.
    if (isLookupLinkField()) return editingState(DataSource()->DataSet()) || DataSource()->AutoEdit();
    return false;
}

// ---- value and text

void TQmDBCustomLookupCombo::setLookupValue(const std::string& Value) {
    // Rejects a data source that reads the lookup table while both links are active.
    if (grid_->LookupActive() && dataLink_.Active() && DataSource()->DataSet() == LookupTable())
        throw EInvalidOperation(SDuplicateDataSourceLookupSource);
    // Nothing to do when the list's value and the text already equal the new value.
    if (grid_->Value() == Value && Text() == Value) return;
    if (grid_->LookupActive()) {
        // While writingValue_ is set, the list keeps its own value and only the text refreshes.
        // This happens when CloseUp or copyLinkValues wrote the field.
        if (!writingValue_) grid_->SetValue(Value);
        SetText(grid_->DisplayValue());
    } else if (LookupField().empty() && !LookupTable()) {
        SetText(Value);
    }
}

void TQmDBCustomLookupCombo::dataChange() {
    // recreating_ is set while DropDown puts the link into edit, so the change that edit raises
    // does not reload the text.
    if (recreating_ || !grid_) return;
    TField* field = Field();
    if (!field) {
        SetText("");
        return;
    }
    setLookupValue(field->AsString());
    TDataSet* data = field->DataSet();
    auto linked = [&](TField* lookupField, std::string& value) {
        if (!lookupField) return;
        if (TField* own = data->FindField(lookupField->FieldName())) value = own->AsString();
    };
    // Linked values come from the data record's same-named fields, as in locateCurrent, so a later
    // FindKey uses the current link.
    linked(grid_->SecondField(), grid_->secondValue_);
    linked(grid_->ThirdField(), grid_->thirdValue_);
}

void TQmDBCustomLookupCombo::editingChange() {
    // Read-only follows CanEdit; before grid_ exists this does nothing.
    if (grid_) TCustomEdit::SetReadOnly(!CanEdit());
}

void TQmDBCustomLookupCombo::updateData() {
    TField* field = Field();
    if (!field) return;
    // For a lookup-link field only a chosen row is written, through copyLinkValues.
    if (isLookupLinkField()) {
        if (grid_->ChosenRow() >= 0) copyLinkValues();
        return;
    }
    // With separate key and display fields, the list's key value is written; with one shared
    // field, the typed text is written. Each is written only when it differs.
    if (grid_->KeyField() != grid_->DisplayField()) {
        if (field->AsString() != grid_->Value()) field->SetAsString(grid_->Value());
    } else if (field->AsString() != Text()) {
        field->SetAsString(Text());
    }
    // Linked fields are copied only from a chosen row, into the data record's fields of the same
    // names.
    if (grid_->ChosenRow() < 0) return;
    TDataSet* data = field->DataSet();
    for (TField* lookupField : {grid_->SecondField(), grid_->ThirdField()})
        if (lookupField)
            if (TField* own = data->FindField(lookupField->FieldName())) own->SetAsString(lookupField->AsString());
}

bool TQmDBCustomLookupCombo::copyLinkValues() {
    // writingValue_ blocks re-entry from the data changes these writes raise, and the catch clears
    // it when a write throws.
    if (writingValue_ || !Field() || !LookupTable()) return false;
    writingValue_ = true;
    try {
        TDataSet* data = DataSource()->DataSet();
        std::string links;
        Qmqbe::GetFieldLookupLinks(data, Field()->FieldName(), links);
        std::vector<std::string> pairs = splitToItems(links, ';');
        std::vector<std::pair<TField*, TField*>> fields;
        // Pairs read own;lookup, and both fields must exist to be copied. Example: "CustNo;Id"
        // with own "7" and lookup "9" is modified, and CustNo becomes "9".
        for (size_t i = 0; i + 1 < pairs.size() && !pairs[i].empty() && !pairs[i + 1].empty(); i += 2) {
            TField* own = data->FindField(pairs[i]);
            TField* lookup = LookupTable()->FindField(pairs[i + 1]);
            if (own && lookup) fields.emplace_back(own, lookup);
        }
        bool modified = false;
        for (auto& [own, lookup] : fields) modified = modified || own->EditText() != lookup->EditText();
        auto* table = dynamic_cast<TTable*>(data);
        // The return value reports a difference even when a read-only TTable prevents the write.
        // Fields are written only when Edit leaves the dataset in edit or insert.
        if (modified && !(table && table->ReadOnly())) {
            DataSource()->Edit();
            if (editingState(data))
                for (auto& [own, lookup] : fields) own->SetEditText(lookup->EditText());
            Invalidate();
        }
        writingValue_ = false;
        return modified;
    } catch (...) {
        writingValue_ = false;
        throw;
    }
}

void TQmDBCustomLookupCombo::chooseFromList() {
    // Edit is tried first. A bound non-link combo whose link refused it returns without showing
    // the choice.
    dataLink_.Edit();
    if (DataSource() && !dataLink_.Editing() && !isLookupLinkField()) return;
    // For a lookup-link field on a read-only TTable, nothing is shown either.
    if (isLookupLinkField())
        if (auto* table = dynamic_cast<TTable*>(DataSource()->DataSet()); table && table->ReadOnly()) return;
    dataLink_.Modified();
    SetText(grid_->DisplayValue());
    SelectAll();
    // lastSearched_ matches the new text, so the next key-up does not search again for it.
    lastSearched_ = Text();
}

// ---- the search step

unsigned TQmDBCustomLookupCombo::searchInterval() const {
    // The engine's databases are all local files, none SQL-based: the
    // search waits half the delay.
    return searchDelay_ / 2;
}

void TQmDBCustomLookupCombo::searchStep() {
    // The timer works as a one-shot: each step turns it off, and KeyUp starts it again.
    timer_->SetEnabled(false);
    std::string text = Text();
    // The same text as the last search does nothing.
    if (text == lastSearched_) return;
    TQmTable* table = LookupTable();
    if (table && table->Active() && grid_->KeyField()) {
        // With an index, the table moves to the nearest record on the first index field, and the
        // text takes that field's value. Without an index, the current record stays.
        if (table->IndexFieldCount() > 0) {
            // A text that does not suit the index field's type moves nothing.
            Qmtable::FindNearest(table, text, 0);
            grid_->displayValue_ = table->IndexFields(0)->AsString();
        } else {
            grid_->displayValue_ = grid_->KeyField()->AsString();
        }
        // The list's values follow whatever record is current, so the highlight and a later choice
        // use it.
        grid_->value_ = grid_->KeyField()->AsString();
        grid_->secondValue_ = grid_->SecondField() ? grid_->SecondField()->AsString() : std::string();
        grid_->thirdValue_ = grid_->ThirdField() ? grid_->ThirdField()->AsString() : std::string();
        // A chosen row is recorded only when the table has records.
        if (!table->IsEmpty()) grid_->chosenRow_ = grid_->Row();
        grid_->Invalidate();
    }
    // Recorded even without an active table, so the same text is not searched again.
    lastSearched_ = text;
}

// ---- dropping down and closing

void TQmDBCustomLookupCombo::releaseButton() {
    // Lifts the button after a refused drop-down, toggles it disabled and enabled, and repaints it
    // at once.
    button_->SetDown(false);
    button_->SetEnabled(false);
    button_->SetEnabled(true);
    button_->Repaint();
}

void TQmDBCustomLookupCombo::addLookupColumn() {
    TQmTable* table = LookupTable();
    // Only a combo without chosen columns gets one added, and only with a lookup table.
    if (Selected()->Count() > 0 || !table) return;
    TField* shown = nullptr;
    // A lookup-link field shows its resolved display field; otherwise the first lookup field name
    // found in the table is shown.
    if (isLookupLinkField()) {
        shown = grid_->DisplayField();
    } else {
        for (const std::string& name : splitToItems(LookupField(), ';'))
            if ((shown = table->FindField(name))) break;
    }
    // Adds the column in the "name\twidth\tlabel" form that DefineFieldMap reads, then resolves
    // again so the display field follows it.
    if (shown) Selected()->Add(shown->FieldName() + "\t" + IntToStr(shown->DisplayWidth()) + "\t" + shown->DisplayLabel());
    grid_->resolveFields();
}

void TQmDBCustomLookupCombo::DropDown() {
    TQmTable* table = LookupTable();
    if (!table) {
        MessageDlg(SNoLookupTable, mtWarning, {mbOK});
        releaseButton();
        return;
    }
    if (!table->Active()) {
        MessageDlg(SLookupTableNotActive, mtWarning, {mbOK});
        releaseButton();
        return;
    }
    // An open list, or a combo 20 pixels wide or narrower, is left as is.
    if (DroppedDown() || Width() <= 20) return;
    addLookupColumn();
    // When typing opened the list, it is not relocated on the old value, so it stays where
    // searchStep put it.
    if (!typingDropDown_) grid_->locateCurrent(true);
    if (OnDropDown) OnDropDown(this);
    // At least one row is shown.
    rowsToShow_ = std::max(dropDownCount_, 1);
    floatOverForm(grid_, this);
    grid_->LayoutChanged();
    positionDropDown();
    grid_->updateRowCount();
    int buffered = grid_->DataLink()->RecordCount();
    // With fewer buffered records than rows, the list shrinks to them, unless the table narrows
    // its search. The text is saved and put back with the caret at its end. Example:
    // dropDownCount_ 8 with 3 buffered gives 3 rows; 0 records gives 1.
    if (buffered < rowsToShow_ && !table->NarrowSearch()) {
        rowsToShow_ = std::max(buffered, 1);
        std::string text = Text();
        positionDropDown();
        grid_->updateRowCount();
        SetText(text);
        SetSelStart(static_cast<int>(text.size()));
    }
    // Without lookup field names, the list's display value is the typed text.
    if (LookupField().empty()) grid_->displayValue_ = Text();
    grid_->LayoutChanged();
    grid_->updateRowCount();
    grid_->Show();
    // The list's rows are the lookup table's own records, which another
    // window may show too: from here to its close-up the list is one command
    // of its window, so the keeper gives that window's record back once, when
    // the list closes, not after each key, click or search step in it (that
    // window's fields show the list's row meanwhile). An act in another
    // window closes it first, choosing nothing.
    holdUserCommand(grid_, this, [this] { CloseUp(false); });
    // The floating list stays on top when its form is a stay-on-top form.
    setFloatingTopmost(grid_, GetParentForm(this) && GetParentForm(this)->FormStyle() == fsStayOnTop);
    Invalidate();
    // The current display text counts as searched, so opening starts no search.
    lastSearched_ = grid_->DisplayValue();
    if (CanFocus() && !Focused()) SetFocus();
    TCustomEdit::SetReadOnly(!CanEdit());
    // When typing opened the list, the typed text is not selected over.
    if (!typingDropDown_) SelectAll();
    {
        // recreating_ is raised during Edit, so dataChange ignores the change it causes.
        TFlagScope busy(recreating_);
        dataLink_.Edit();
    }
    editingChange();
}

void TQmDBCustomLookupCombo::positionDropDown() {
    // Combos 20 pixels wide or narrower are not positioned.
    if (Width() <= 20) return;
    TPoint origin = ClientToScreen({0, 0});
    int width = dropDownWidth_;
    // A zero dropDownWidth_ means the columns' natural widths plus a vertical scroll bar.
    if (width == 0) width = grid_->FieldColumnsWidth() + GetSystemMetrics(SM_CXVSCROLL);
    int screenWidth = Screen->Width();
    int left = origin.X;
    if (dropDownAlignment_ == taRightJustify) {
        // Right-aligned lists end near the combo's right edge. Example: combo at x 100, width 150,
        // wanted 300: min(300, 248) = 248, max(146, 248) = 248, left 101+150-248 = 3.
        width = std::max(Width() - 4, std::min(width, Width() + origin.X - 2));
        left = origin.X + 1 + Width() - width;
    } else {
        // Left-aligned lists are at least the combo's width minus 4 and stop 2 pixels short of the
        // screen's right edge.
        width = std::max(Width() - 4, std::min(width, screenWidth - origin.X - 2));
    }
    // A list narrower than its columns gets room for the horizontal bar.
    bool scrollBar = width <= grid_->ColumnsFullWidth() + 1 && rowsToShow_ > 0;
    int height = grid_->HeightForRows(rowsToShow_, scrollBar);
    // The list opens below the combo. If it would pass the screen's bottom it opens above, and if
    // that passes the top it goes back below.
    int top = origin.Y + Height() - 1;
    if (top + height > Screen->Height()) {
        top = origin.Y - height + 1;
        if (top < 0) top = origin.Y + Height() - 1;
    }
    grid_->SetBounds(left, top, width, height);
}

void TQmDBCustomLookupCombo::fireCloseUp(TDataSet* DataSet, bool Modified) {
    // OnCloseUp runs with the data set's controls disabled and receives the lookup table, the data
    // set and the Modified flag.
    if (OnCloseUp) withControlsDisabled(DataSet, [&] { OnCloseUp(this, LookupTable(), DataSet, Modified); });
}

void TQmDBCustomLookupCombo::CloseUp(bool Modified) {
    if (!DroppedDown()) {
        // A closed combo only ends any command still held for its list.
        endHeldUserCommand(grid_);
        return;
    }
    // Once the list is hidden, whatever the close-up raised.
    struct TEndHold {
        // The guard ends the held command only if the list really ended up hidden.
        TQmPopupGrid* List;
        ~TEndHold() {
            if (!List->Visible()) endHeldUserCommand(List);
        }
    } endHold{grid_};
    listTookMouse_ = false;
    // Writes only when Modified is asked for and a row was chosen. Otherwise, or when a non-link
    // combo is not editing, Modified reaches OnCloseUp as given.
    if (Modified && grid_->ChosenRow() >= 0) {
        if (!dataLink_.Editing() && !isLookupLinkField()) {
            // Nothing may be written.
        } else if (isLookupLinkField()) {
            // A lookup-link field updates the record, hides the list, then copies the linked
            // values. Modified becomes whether they differed.
            dataLink_.UpdateRecord();
            grid_->Hide();
            Modified = copyLinkValues();
        } else {
            // Modified now reports only actual writes.
            Modified = false;
            if (TField* field = Field()) {
                {
                    // writingValue_ covers the key write, so setLookupValue, called by the change
                    // it raises, keeps the list's value.
                    TFlagScope busy(writingValue_);
                    if (field->AsString() != grid_->Value()) {
                        field->SetAsString(grid_->Value());
                        Modified = true;
                    }
                }
                if (TDataSet* data = DataSource()->DataSet())
                    for (TField* lookupField : {grid_->SecondField(), grid_->ThirdField()}) {
                        if (!lookupField) continue;
                        TField* own = data->FindField(lookupField->FieldName());
                        if (own && own->AsString() != lookupField->AsString()) {
                            own->SetAsString(lookupField->AsString());
                            Modified = true;
                        }
                    }
            }
            Invalidate();
        }
    }
    grid_->Hide();
    Invalidate();
    editingChange();
    fireCloseUp(DataSource() ? DataSource()->DataSet() : nullptr, Modified);
}

// ---- keyboard

bool TQmDBCustomLookupCombo::wantsKey(Word Key, TShiftState Shift) const {
    // Tab, Enter and Escape stay with the combo inside a host grid or while the list is open, so
    // they reach KeyDown and KeyPress.
    bool dialogKey = Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE;
    if (dialogKey && (hostGrid() || DroppedDown())) return true;
    return TFieldBinding::wantsKey(Key, Shift);
}

void TQmDBCustomLookupCombo::KeyDown(Word& Key, TShiftState Shift) {
    // Alt counts even when the shift state missed it, if the menu key is held.
    if (keyIsDown(VK_MENU)) Shift.Include(ssAlt);
    bool alt = Shift.Contains(ssAlt);
    bool dropped = DroppedDown();
    // Inside a host grid with the list closed, navigation keys leave the editor for the grid.
    if (TQmCustomDBGrid* grid = hostGrid(); grid && !dropped) {
        auto toGrid = [&] {
            grid->SetFocus();
            grid->keyFromEditor(Key, Shift);
            Key = 0;
        };
        int length = static_cast<int>(Text().size());
        int start = SelStart(), end = SelStart() + SelLength();
        bool alwaysEditor = grid->Options().Contains(dgAlwaysShowEditor);
        switch (Key) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
            // Up, Down, Page Up and Page Down go to the grid unless Alt is held, which opens the
            // list further down.
            if (!alt) return toGrid();
            break;
        case VK_LEFT:
        case VK_HOME:
            // Left and Home leave only with dgAlwaysShowEditor, and then only with Ctrl or with
            // the caret at 0 and nothing or everything selected.
            if (alwaysEditor && (Shift.Contains(ssCtrl) || (start == 0 && (end == 0 || end == length)))) return toGrid();
            break;
        case VK_RIGHT:
        case VK_END:
            // Example: text "abc" with the caret at 3 and no selection: Right goes to the grid.
            // With the caret at 1 it stays in the edit.
            if (alwaysEditor && (Shift.Contains(ssCtrl) || ((start == 0 || start == end) && end == length)))
                return toGrid();
            break;
        case VK_TAB:
        case VK_RETURN:
            // The grid takes the key back: Tab moves to its next column.
            if (grid->CanFocus()) grid->SetFocus();
            if (Key == VK_TAB && grid->Focused()) grid->keyFromEditor(Key, Shift);
            Key = 0;
            return;
        case VK_F2:
            if (grid->OnKeyDown) grid->OnKeyDown(grid, Key, Shift);
            // When the grid's handler leaves F2 unhandled, the text from the second character on
            // is selected: for "abc", "bc".
            if (Key == VK_F2) {
                SetSelStart(1);
                SetSelLength(std::max(length - 1, 0));
                Key = 0;
            }
            return;
        default: break;
        }
        // Other keys are offered to the grid's OnKeyDown first; a key it zeroes counts as handled.
        if (Key != 0 && Key != VK_ESCAPE && grid->OnKeyDown) grid->OnKeyDown(grid, Key, Shift);
        if (Key == 0) return;
    }
    TFieldBinding::KeyDown(Key, Shift);
    switch (Key) {
    case VK_BACK:
    case VK_INSERT:
    case VK_DELETE:
        // Editing keys try to start editing and are dropped when the combo still cannot edit.
        if (editable()) dataLink_.Edit();
        if (!CanEdit()) Key = 0;
        break;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        // Cursor keys are dropped in a combo that is neither editable nor a lookup-link field.
        if (!editable() && !isLookupLinkField()) Key = 0;
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // With the list closed, Alt with an arrow opens it. With it open, the key moves the list's
        // row unless a bound non-link link refused to edit. Either way the key is consumed.
        if (!dropped) {
            if (alt) DropDown();
        } else {
            dataLink_.Edit();
            bool refused = DataSource() && !dataLink_.Editing() && !isLookupLinkField();
            if (!refused) grid_->keyFromCombo(Key, Shift);
        }
        Key = 0;
        break;
    case VK_TAB:
        // Tab on an open list accepts its row, then moves focus as the form would; inside a host
        // grid focus stays put.
        if (dropped) {
            acceptListChoice();
            Key = 0;
            // Tab goes on to the next control, as the form moves it.
            if (TForm* form = GetParentForm(this))
                if (!hostGrid()) form->SelectNext(this, !Shift.Contains(ssShift), true);
        }
        break;
    default: break;
    }
}

void TQmDBCustomLookupCombo::acceptListChoice() {
    // A pending search runs first, so typed text positions the list before its row is taken.
    searchStep();
    chooseFromList();
    CloseUp(true);
    SelectAll();
}

void TQmDBCustomLookupCombo::KeyPress(char& Key) {
    TFieldBinding::KeyPress(Key);
    if (Key == 0) return;
    // Enter on an open list accepts its row.
    if (Key == '\r' && DroppedDown()) {
        acceptListChoice();
        Key = 0;
        return;
    }
    if (Key == VK_ESCAPE) {
        bool wasDropped = DroppedDown();
        // Escape closes without choosing. A bound combo clears its text and resets the link to the
        // stored field value.
        if (wasDropped) CloseUp(false);
        if (Field()) {
            setLookupValue("");
            dataLink_.Reset();
            SelectAll();
        } else {
            // An unbound combo returns to the text and value saved on entering.
            SetText(savedText_);
            grid_->value_ = savedValue_;
            grid_->displayValue_ = savedText_;
        }
        Key = 0;
        // Escape on a closed list inside a grid gives focus back to the grid.
        if (!wasDropped)
            if (TQmCustomDBGrid* grid = hostGrid(); grid && grid->CanFocus()) grid->SetFocus();
        return;
    }
    // A printable character the field would reject beeps and is dropped. This check is skipped
    // while the list is open or auto drop-down is on.
    if (!DroppedDown() && isPrintable(Key) && !autoDropDown_ && editable() && Field() && !Field()->IsValidChar(Key)) {
        MessageBeep(0);
        Key = 0;
        return;
    }
    // Codes 22 and 24 are handled like typing: they start editing where allowed and are dropped
    // when editing is refused.
    if (isPrintable(Key) || Key == VK_BACK || Key == 22 || Key == 24) {
        if (editable()) dataLink_.Edit();
        if (!CanEdit()) Key = 0;
    } else if (Key == '\t' || Key == '\r') {
        // Tab and Enter never reach the edit as characters.
        Key = 0;
    }
}

void TQmDBCustomLookupCombo::KeyUp(Word& Key, TShiftState Shift) {
    TFieldBinding::KeyUp(Key, Shift);
    // Only keys that change the text schedule a search.
    if (!isSearchKey(Key)) return;
    bool dropped = DroppedDown();
    if (Text() != lastSearched_) {
        // With the list open, the timer restarts at searchInterval, so the search runs once typing
        // pauses.
        if (dropped) {
            timer_->SetEnabled(false);
            timer_->SetInterval(searchInterval());
            timer_->SetEnabled(true);
        } else if (autoDropDown_ && !Text().empty() && LookupTable() && LookupTable()->Active()) {
            // With auto drop-down on, text typed into a closed combo orders the table by its first
            // column, searches at once and opens the list. typingDropDown_ keeps DropDown from
            // relocating on the old value.
            Qmtable::SelectIndexForFirstField(LookupTable(), *Selected());
            searchStep();
            TFlagScope busy(typingDropDown_);
            DropDown();
        }
    }
    // Only a record being edited may take the text on leaving.
    if (!dropped && dataLink_.Editing()) dataLink_.Modified();
}

void TQmDBCustomLookupCombo::Change() {
    // Text changes count as modifications only while the link is editing.
    if (dataLink_.Editing()) dataLink_.Modified();
    TFieldBinding::Change();
}

// ---- mouse

void TQmDBCustomLookupCombo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // In a list-style combo a left press on the text toggles the list. pressedOnText_ lets the
    // drag that follows hand over to the list.
    if (Button == mbLeft && listStyle()) {
        if (CanFocus() && !Focused()) SetFocus();
        pressedOnText_ = true;
        listTookMouse_ = false;
        if (DroppedDown())
            CloseUp(true);
        else
            DropDown();
    }
    TFieldBinding::MouseDown(Button, Shift, X, Y);
}

void TQmDBCustomLookupCombo::dragOverList(TPoint ScreenPoint) {
    // Once the list has taken the press, moves are forwarded to it.
    if (!DroppedDown()) return;
    if (listTookMouse_) {
        grid_->mouseMovedAt(ScreenPoint);
    } else if (grid_->containsScreenPoint(ScreenPoint)) {
        // The list takes over the press: the drag picks a row there.
        listTookMouse_ = true;
        // The first point inside the list releases the combo's capture and starts a press there.
        // The rest of the drag then picks a row in the list.
        if (MouseCapture()) SetMouseCapture(false);
        grid_->takeOverMouse(ScreenPoint);
    }
}

void TQmDBCustomLookupCombo::releaseOverList(TPoint ScreenPoint) {
    // A release with no taken-over drag does nothing.
    if (!listTookMouse_) return;
    listTookMouse_ = false;
    grid_->mouseReleasedAt(ScreenPoint);
}

void TQmDBCustomLookupCombo::MouseMove(TShiftState Shift, int X, int Y) {
    // Only a drag that began on the text, with the left button held, is passed to the list.
    if (pressedOnText_ && Shift.Contains(ssLeft)) dragOverList(ClientToScreen({X, Y}));
    TFieldBinding::MouseMove(Shift, X, Y);
}

void TQmDBCustomLookupCombo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The drag from the text ends here, and the combo drops any capture it still holds.
    if (Button == mbLeft && pressedOnText_) {
        pressedOnText_ = false;
        releaseOverList(ClientToScreen({X, Y}));
        if (MouseCapture()) SetMouseCapture(false);
    }
    TFieldBinding::MouseUp(Button, Shift, X, Y);
}

// ---- focus

void TQmDBCustomLookupCombo::DoEnter() {
    // The host grid is told first.
    if (TQmCustomDBGrid* grid = hostGrid()) grid->EditorEntered();
    if (!DroppedDown()) {
        // Saved only when the list is closed; Escape on an unbound combo restores these.
        savedText_ = Text();
        savedValue_ = grid_->Value();
    }
    // Text is selected on entry only when no left mouse press is entering the combo.
    if (AutoSelect() && !keyIsDown(VK_LBUTTON) && editable()) SelectAll();
    TWinControl::DoEnter();
    if (!editable()) Invalidate();
    // The current text counts as searched, so entering starts no search.
    lastSearched_ = Text();
}

void TQmDBCustomLookupCombo::DoExit() {
    // Leaving with the list open accepts its row; any pending search is dropped.
    if (DroppedDown()) CloseUp(true);
    timer_->SetEnabled(false);
    // Pending changes are written on exit, and the text is selected again.
    updateRecordOnExit(this, dataLink_, [this] { SelectAll(); });
    TWinControl::DoExit();
    Invalidate();
    // The host grid is told last, after the combo's own exit work.
    if (TQmCustomDBGrid* grid = hostGrid()) grid->EditorExited();
}

// ---- size, button and face

int TQmDBCustomLookupCombo::MinimumHeight() {
    // Heights are measured with the letter "W" on a 1x1 bitmap.
    auto textHeight = [](const TFont& font) {
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(font);
        return measure.Canvas()->TextHeight("W");
    };
    int own = textHeight(*Font());
    TFont systemFont;
    int system = textHeight(systemFont);
    // Example: own font 16, system font 13: extra 13/4+1 = 4. With edge 2 and a single border:
    // 4+16+4-2+2 = 24.
    minHeightExtra_ = std::min(own, system) / 4 + 1;
    int border = GetSystemMetrics(SM_CYEDGE);
    return 2 * border + own + minHeightExtra_ - 2 + (BorderStyle() == bsSingle ? 2 : 0);
}

void TQmDBCustomLookupCombo::Resize() {
    TFieldBinding::Resize();
    int minimum = MinimumHeight();
    // A height below the minimum is raised, and this pass skips placeButton.
    if (Height() < minimum) {
        SetHeight(minimum);
        return;
    }
    placeButton();
}

void TQmDBCustomLookupCombo::placeButton() {
    if (!panel_ || !button_) return;
    int width = GetSystemMetrics(SM_CXVSCROLL);
    // The button sits inside the border at the right and takes the full inner height. Example:
    // width 120, bar width 17, edge 2: the panel starts at 101.
    int edge = BorderStyle() == bsSingle ? GetSystemMetrics(SM_CXEDGE) : 0;
    int height = std::max(Height() - 2 * edge, 0);
    panel_->SetBounds(Width() - width - edge, edge, width, height);
    button_->SetBounds(0, 0, width, height);
    // A visible button reserves its width plus 2 pixels as the edit's right margin, so text does
    // not run under it.
    setEditMargins(this, 0, 0, panel_->Visible() ? width + 2 : 0, 0);
}

void TQmDBCustomLookupCombo::SetEnabled(bool Value) {
    TFieldBinding::SetEnabled(Value);
    // The button follows the combo's enabled state; it may not exist yet during construction.
    if (button_) button_->SetEnabled(Value);
}

void TQmDBCustomLookupCombo::DrawButton(TCanvas* Canvas, const TRect& Rect, bool& DefaultPaint, TControlState State,
                                        bool Pressed) {
    // The face comes from paintButtonFace. The arrow shifts a pixel when pushed, and clearing
    // DefaultPaint tells the button to draw no face of its own.
    const bool pushed = paintButtonFace(Canvas, Rect, State, Pressed);
    // The arrow: a small triangle pointing down, grey when disabled.
    int cx = (Rect.Left + Rect.Right) / 2 + (pushed ? 1 : 0);
    int cy = (Rect.Top + Rect.Bottom) / 2 + (pushed ? 1 : 0);
    TColor ink = Enabled() ? clBtnText : clGrayText;
    Canvas->Pen()->SetColor(ink);
    Canvas->Brush()->SetColor(ink);
    Canvas->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
    DefaultPaint = false;
}

bool TQmDBCustomLookupCombo::paintButtonFace(TCanvas* Canvas, const TRect& Rect, TControlState State, bool Pressed) {
    // In paint-copy state the button is never drawn pushed.
    const bool pushed = Pressed && !Qmqbe::IsPaintCopyState(State);
    TRect r = Rect;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->FillRect(r);
    if (pushed) {
        Canvas->Brush()->SetColor(clBtnShadow);
        Canvas->FrameRect(r);
    } else {
        // The raised look uses two nested 3D frames; a pushed button gets a flat shadow frame.
        Frame3D(Canvas, r, cl3DLight, cl3DDkShadow, 1);
        Frame3D(Canvas, r, clBtnHighlight, clBtnShadow, 1);
    }
    return pushed;
}

TBitmap* TQmDBCustomLookupCombo::GetGlyph() {
    // Built once and shared by every combo. Row y paints columns y through 6-y black: row 0 has
    // seven pixels and row 3 has one, a downward triangle.
    static TBitmap* arrow = [] {
        auto* bitmap = new TBitmap(7, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) bitmap->Canvas()->SetPixels(x, y, x >= y && x < 7 - y ? clBlack : clBtnFace);
        return bitmap;
    }();
    return arrow;
}

bool TQmDBCustomLookupCombo::paintsItself() const {
    if (!grid_) return false;
    // The combo draws its own face in paint-copy state, when it is not editable, or inside a
    // focused TQmDBGrid.
    if (Qmqbe::IsPaintCopyState(ControlState()) || !editable()) return true;
    auto* grid = dynamic_cast<TQmDBGrid*>(Parent());
    return grid && grid->Focused();
}

void TQmDBCustomLookupCombo::paintWidget(QWidget* target) {
    // The paint canvas is created on first use and kept for later paints.
    if (!paintCanvas_) paintCanvas_ = std::make_unique<TCanvas>();
    PaintThroughCanvas(target, paintCanvas_.get(), [this] { paintFace(); });
}

void TQmDBCustomLookupCombo::paintFace() {
    TCanvas* canvas = paintCanvas_.get();
    bool copy = Qmqbe::IsPaintCopyState(ControlState());
    auto* grid = dynamic_cast<TQmDBGrid*>(Parent());
    // The text band is highlighted for a focused list-style combo, or for any combo inside a
    // focused TQmDBGrid, but never in paint-copy state.
    bool selected = !copy && ((style_ == csDropDownList && Focused()) || (grid && grid->Focused()));
    TRect r = Rect(0, 0, Width(), Height());
    canvas->Brush()->SetStyle(bsSolid);
    if (BorderStyle() == bsSingle) {
        Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
        Frame3D(canvas, r, cl3DDkShadow, cl3DLight, 1);
    }
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    TRect textArea = r;
    // The text stops one pixel left of a visible button panel.
    if (panel_->Visible()) textArea.Right = std::max(textArea.Left, panel_->Left() - 1);
    std::string text = Text();
    // In paint-copy state, a combo with separate key and display fields shows the display text
    // found by key; a miss shows nothing.
    if (copy && Field()) {
        text = Field()->DisplayText();
        TQmTable* table = LookupTable();
        if (grid_->KeyField() != grid_->DisplayField() && table && table->Active() && grid_->DisplayField()) {
            Qmtable::SelectIndexForFields(table, LookupField());
            text = table->FindKey({Variant(Field()->AsString())}) ? grid_->DisplayField()->AsString() : std::string();
        }
    }
    canvas->Font()->Assign(*Font());
    if (selected) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
    }
    TRect band = Rect(textArea.Left + 1, textArea.Top + 1, textArea.Right - 1, textArea.Bottom - 1);
    // The text is centred vertically in the band using the height of "W".
    int top = (band.Top + band.Bottom - canvas->TextHeight("W")) / 2;
    canvas->TextRect(band, band.Left + 2, top, text);
    // Only a focused list-style combo gets a focus rectangle.
    if (selected && style_ == csDropDownList && Focused()) canvas->DrawFocusRect(band);
}
