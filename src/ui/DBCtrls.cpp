/*
 * Binds data-aware controls to a field or dataset through a data link. dataChange shows the
 * record's value in the widget, updateData writes the widget's value back to the field, and
 * editingChange sets read-only from the link's editing state. User actions go to the link first
 * (Edit, Modified, Reset), so the dataset is in edit mode before the control keeps a change, and
 * each DoExit hands the link to updateRecordOnExit. TDBEdit can hold back the field's text until
 * something reads it, and TDBMemo loads a blob only when asked. TDBGrid reads each buffered record
 * by switching the link's active record for a moment, and turns keys, clicks and a three-position
 * scroll bar into dataset moves.
 */
#include "ui/DBCtrls.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

#include "base/PropertySetter.h"
#include "base/SysUtils.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Text1252.h"

namespace {

// Reading another buffered record through a link, put back afterwards.
class ActiveRecordSwitch {
public:
    // The current active record is saved before the switch, so the destructor can put it back.
    ActiveRecordSwitch(TDataLink& Link, int Row) : link_(Link), saved_(Link.ActiveRecord()) {
        link_.SetActiveRecord(Row);
    }
    // Runs however the scope ends, including when DisplayText throws, so the caller always gets
    // the link back on its own record.
    ~ActiveRecordSwitch() { link_.SetActiveRecord(saved_); }
    // Not copyable, so a saved row is restored exactly once.
    ActiveRecordSwitch(const ActiveRecordSwitch&) = delete;
    ActiveRecordSwitch& operator=(const ActiveRecordSwitch&) = delete;

private:
    TDataLink& link_;
    int saved_;
};

}  // namespace

// ---------------------------------------------------------------- TDBEdit

TDBEdit::TDBEdit(TComponent* AOwner) : TFieldBinding(AOwner) { editingChange(); }

// Shows the field's text now when there is no field, the edit has focus, an OnChange handler must
// see the change, or the text cannot wait (an already pending text skips the textWaits check).
// Otherwise only the mask and length limit are applied, and fieldPending_ lets RealGetText and
// textWanted produce the text later.
void TDBEdit::dataChange() {
    TField* field = dataLink_.Field();
    // A text still waiting means nothing reached the widget since it was
    // found able to wait (any use or event takes the text first), so it
    // still can.
    if (!field || focused_ || OnChange || !(fieldPending_ || textWaits(true))) {
        // Cleared before showing, so reads made while showField runs see the widget's own text.
        fieldPending_ = false;
        showField();
        return;
    }
    // The field's input rules hold at once; only its text waits.
    fitToField(*field);
    fieldPending_ = true;
}

// The mask is set only when it differs. A string field's size becomes the length limit only when
// no limit is set: a field of size 30 gives 30 when MaxLength is 0, but a MaxLength of 10 stays
// 10.
void TDBEdit::fitToField(const TField& Field) {
    if (EditMask() != Field.EditMask()) SetEditMask(Field.EditMask());
    if (Field.DataType() == ftString && MaxLength() == 0) SetMaxLength(Field.Size());
}

// Inline: every text read of an edit that shows records goes through it.
inline bool TDBEdit::fieldText(std::string& Text) const {
    // Returning false makes RealGetText fall back to the widget's own text.
    TField* field = dataLink_.Field();
    if (!field)
        return false;
    // displayTextInPlace is tried first, so the field's text can be taken without building a new
    // string; DisplayText is the fallback.
    if (std::string_view shown; field->displayTextInPlace(shown))
        return textOnceSet(shown, Text);
    return textOnceSet(field->DisplayText(), Text);
}

// While a text is pending, reports the field's display text without putting it into the widget;
// otherwise reports the mask edit's text.
std::string TDBEdit::RealGetText() const {
    // One named result on every path, so the field's text is made where the
    // caller receives it instead of being moved there.
    std::string text;
    if (!fieldPending_ || !fieldText(text))
        text = TMaskEdit::RealGetText();
    return text;
}

// Turns a pending text into widget text. The method is const, yet it changes state through
// fieldPending_ and a const_cast.
void TDBEdit::textWanted() const {
    if (!fieldPending_)
        return;
    // Cleared before showing, so reads made by showText's own SetText do not come back here.
    fieldPending_ = false;
    TField* field = dataLink_.Field();
    if (!field)
        return;
    // Its mask and length limit were taken when the record changed; the
    // value comes from the record, so the link is not told of a change.
    auto* self = const_cast<TDBEdit*>(this);
    // showingPending_ keeps Change, which SetText triggers, from marking the record modified. It
    // is reset before rethrowing, so a failed show does not leave later edits silenced.
    self->showingPending_ = true;
    try {
        self->showText(*field);
    } catch (...) {
        self->showingPending_ = false;
        throw;
    }
    self->showingPending_ = false;
}

// With no field, the mask and text are cleared, each only when not already empty.
void TDBEdit::showField() {
    TField* field = dataLink_.Field();
    if (!field) {
        if (!EditMask().empty()) SetEditMask("");
        if (!Text().empty()) SetEditText("");
        return;
    }
    fitToField(*field);
    showText(*field);
}

// The focused edit of a modifiable record shows the field's editing form (Text); in every other
// case it shows DisplayText.
void TDBEdit::showText(const TField& Field) {
    // Set only when different, so a refresh while typing keeps the caret and selection.
    const std::string text = focused_ && dataLink_.CanModify() ? Field.Text() : Field.DisplayText();
    if (!hasText(text)) SetText(text);
}

// The edit is read-only unless the link is editing.
void TDBEdit::editingChange() { TCustomEdit::SetReadOnly(!dataLink_.Editing()); }

// ValidateEdit runs first, so a text that breaks the mask throws before it reaches the field. This
// relies on the link having a field.
void TDBEdit::updateData() {
    ValidateEdit();
    dataLink_.Field()->SetText(Text());
}

// Reset re-reads the record, and showText then picks Text or DisplayText by the new focus. A
// repeated value does nothing.
void TDBEdit::setFocused(bool Value) {
    if (focused_ == Value) return;
    focused_ = Value;
    dataLink_.Reset();
}

// Text filled in by textWanted comes from the record, so it is not reported to the link as a
// change.
void TDBEdit::Change() {
    if (!showingPending_)
        dataLink_.Modified();
    TMaskEdit::Change();
}

// The focus flag is set before the base handler, so the reset shows the editing form at once.
void TDBEdit::DoEnter() {
    setFocused(true);
    TMaskEdit::DoEnter();
}

// The record is updated before setFocused resets the link, so the typed text is written before the
// record is shown again. The callback selects all the text.
void TDBEdit::DoExit() {
    updateRecordOnExit(this, dataLink_, [this] { SelectAll(); });
    setFocused(false);
    // The mask was checked by the update; the text shown now is the field's.
    TCustomEdit::DoExit();
}

// Keys that delete or paste change the text without a character, so they put the dataset into edit
// mode here instead of in KeyPress.
void TDBEdit::KeyDown(Word& Key, TShiftState Shift) {
    TMaskEdit::KeyDown(Key, Shift);
    if (deletesOrPastes(Key, Shift)) dataLink_.Edit();
}

// refuseInvalidChar may zero Key. When editFieldOnKey reports the key as handled, all the text is
// selected and the key is swallowed.
void TDBEdit::KeyPress(char& Key) {
    TMaskEdit::KeyPress(Key);
    refuseInvalidChar(dataLink_, Key);
    // A number box showing its stored figure takes a typed character as the
    // start of a new figure, wherever a click left the caret, as a grid's
    // cell does: the amount typed replaces the one shown.
    if (static_cast<unsigned char>(Key) >= ' ' && !dataLink_.IsModified() &&
        dynamic_cast<TNumericField*>(dataLink_.Field()))
        SelectAll();
    if (editFieldOnKey(dataLink_, Key)) {
        SelectAll();
        Key = 0;
    }
}

// ---------------------------------------------------------------- TDBText

TDBText::TDBText(TComponent* AOwner) : TFieldBinding(AOwner) { SetAutoSize(false); }

// With no field the caption is emptied.
void TDBText::dataChange() { SetCaption(dataLink_.Field() ? dataLink_.Field()->DisplayText() : std::string()); }

// ---------------------------------------------------------------- TDBMemo

TDBMemo::TDBMemo(TComponent* AOwner) : TFieldBinding(AOwner) { editingChange(); }

// Switching auto display on loads the memo at once; switching it off leaves the shown text as it
// is.
void TDBMemo::SetAutoDisplay(bool Value) {
    if (autoDisplay_ == Value) return;
    autoDisplay_ = Value;
    if (Value) LoadMemo();
}

// Loads at most once until memoLoaded_ is cleared, and only for blob fields. Setting memoLoaded_
// then lets editingChange make the memo editable.
void TDBMemo::LoadMemo() {
    TField* field = dataLink_.Field();
    if (memoLoaded_ || !field || !field->IsBlob()) return;
    // Set only when different, so a reload while typing keeps the caret.
    std::string text = field->AsString();
    if (Text() != text) SetText(text);
    memoLoaded_ = true;
    editingChange();
}

// memoFieldView decides between loading the blob again and showing its text with its loaded flag.
void TDBMemo::dataChange() {
    TMemoFieldView view = memoFieldView(dataLink_, autoDisplay_, memoLoaded_, focused_);
    if (view.Load) {
        memoLoaded_ = false;
        LoadMemo();
    } else {
        // The field's value is set only when different, so a refresh while
        // typing keeps the caret.
        if (!view.Loaded || Text() != view.Text) SetText(view.Text);
        memoLoaded_ = view.Loaded;
    }
    editingChange();
}

// Editable only while the link edits and the memo's value has been loaded.
void TDBMemo::editingChange() { TMemo::SetReadOnly(!(dataLink_.Editing() && memoLoaded_)); }

void TDBMemo::updateData() { dataLink_.Field()->SetAsString(Text()); }

// A blob field is not re-read when the focus changes; other fields are reset.
void TDBMemo::setFocused(bool Value) {
    if (focused_ == Value) return;
    focused_ = Value;
    if (!dataLink_.Field() || !dataLink_.Field()->IsBlob()) dataLink_.Reset();
}

// Texts set before loading do not mark the record modified.
void TDBMemo::Change() {
    if (memoLoaded_) dataLink_.Modified();
    TMemo::Change();
}

// The first double click loads the memo; later ones get the memo's normal behaviour.
void TDBMemo::DblClick() {
    if (!memoLoaded_)
        LoadMemo();
    else
        TMemo::DblClick();
}

void TDBMemo::DoEnter() {
    setFocused(true);
    TMemo::DoEnter();
}

void TDBMemo::DoExit() {
    updateRecordOnExit(this, dataLink_);
    setFocused(false);
    TMemo::DoExit();
}

void TDBMemo::KeyDown(Word& Key, TShiftState Shift) {
    TMemo::KeyDown(Key, Shift);
    if (memoLoaded_ && deletesOrPastes(Key, Shift)) dataLink_.Edit();
}

// Before loading, every key is swallowed and Enter loads the memo. Afterwards, text-changing keys,
// Tab and line breaks need Edit and are swallowed when it fails; Escape resets the record.
void TDBMemo::KeyPress(char& Key) {
    TMemo::KeyPress(Key);
    if (!memoLoaded_) {
        // Until the memo is shown the keys only load it.
        if (Key == '\r') LoadMemo();
        Key = 0;
        return;
    }
    refuseInvalidChar(dataLink_, Key);
    if (changesText(Key) || Key == '\t' || Key == '\n' || Key == '\r') {
        if (!dataLink_.Edit()) Key = 0;
    } else if (Key == VK_ESCAPE) {
        dataLink_.Reset();
        Key = 0;
    }
}

// ---------------------------------------------------------------- TDBCheckBox

namespace {
// Whether Text is one of the ";"-separated values, without regard to case.
bool valueMatch(const std::string& Values, const std::string& Text) {
    // Runs while start <= size, so the piece after the last ";" is also compared. Example: "True;
    // yes" with "YES" gives the pieces "True" and " yes", and the trimmed "yes" matches.
    size_t start = 0;
    while (start <= Values.size()) {
        size_t end = Values.find(';', start);
        if (end == std::string::npos) end = Values.size();
        if (SameText(Trim(Values.substr(start, end - start)), Text)) return true;
        start = end + 1;
    }
    return false;
}

// The trimmed first piece, or the whole trimmed string when there is no ";". "Y;Yes" gives "Y".
std::string firstValue(const std::string& Values) { return Trim(Values.substr(0, Values.find(';'))); }
}  // namespace

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TFieldBinding(AOwner) { showState(cbUnchecked); }

// A new checked or unchecked list re-reads the field, since the state may now match differently.
void TDBCheckBox::SetValueChecked(const std::string& Value) { setThen(valueChecked_, Value, [this] { dataChange(); }); }

void TDBCheckBox::SetValueUnchecked(const std::string& Value) {
    setThen(valueUnchecked_, Value, [this] { dataChange(); });
}

// No field gives unchecked, a null value gives grayed, and a boolean field follows its value.
// Other text is matched against the checked list first, then the unchecked list, so a text in both
// lists counts as checked; no match gives grayed.
TCheckBoxState TDBCheckBox::fieldState() const {
    TField* field = dataLink_.Field();
    if (!field) return cbUnchecked;
    if (field->IsNull()) return cbGrayed;
    if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
    std::string text = field->Text();
    if (valueMatch(valueChecked_, text)) return cbChecked;
    if (valueMatch(valueUnchecked_, text)) return cbUnchecked;
    return cbGrayed;
}

// Shows a state without taking it as the user's toggle; a grayed state
// shown for the record does not let the user gray the box.
void TDBCheckBox::showState(TCheckBoxState Value) {
    // The old flag is restored rather than false, so nested showState calls leave showing_ as they
    // found it.
    bool was = showing_;
    showing_ = true;
    SetState(Value);
    if (Value != cbGrayed) SetAllowGrayed(AllowGrayed());
    showing_ = was;
}

void TDBCheckBox::dataChange() { showState(fieldState()); }

// Grayed writes null. A boolean field gets Checked. Any other field gets the first value of the
// matching list: with ValueChecked "Y;Yes", a checked box stores "Y".
void TDBCheckBox::updateData() {
    TField* field = dataLink_.Field();
    if (State() == cbGrayed)
        field->Clear();
    else if (field->DataType() == ftBoolean)
        field->SetAsBoolean(Checked());
    else
        field->SetText(firstValue(Checked() ? valueChecked_ : valueUnchecked_));
}

// A state being shown for the record clicks without editing. A user toggle first asks the link to
// edit; if it refuses, the undo callback shows the stored state and nothing else happens.
void TDBCheckBox::Click() {
    if (showing_) {
        TCheckBox::Click();
        return;
    }
    TCheckBoxState wanted = State();
    // The platform's box steps through grayed once it showed a null field.
    if (wanted == cbGrayed && !AllowGrayed()) wanted = cbChecked;
    // Edit re-reads the record, which shows the stored state again.
    if (!editOrUndo(dataLink_, [this] { showState(fieldState()); })) return;
    // Edit may have re-shown the stored state, so the wanted state is set again under showing_,
    // which keeps the Click it triggers from starting a second edit.
    if (State() != wanted) {
        showing_ = true;
        SetState(wanted);
        showing_ = false;
    }
    dataLink_.Modified();
    TCheckBox::Click();
}

void TDBCheckBox::DoExit() {
    updateRecordOnExit(this, dataLink_);
    TCheckBox::DoExit();
}

// ---------------------------------------------------------------- TDBComboBox

TDBComboBox::TDBComboBox(TComponent* AOwner) : TFieldBinding(AOwner) { editingChange(); }

// The read-only setting and the text are applied again after a style change.
void TDBComboBox::SetStyle(TComboBoxStyle Value) {
    TComboBox::SetStyle(Value);
    editingChange();
    dataChange();
}

// An open list is closed before the record's text replaces the choice.
void TDBComboBox::dataChange() {
    if (DroppedDown()) SetDroppedDown(false);
    SetText(dataLink_.Field() ? dataLink_.Field()->Text() : std::string());
}

void TDBComboBox::editingChange() {
    // Styles without a line edit get no read-only setting here.
    if (QLineEdit* edit = combo()->lineEdit()) edit->setReadOnly(!dataLink_.Editing());
}

void TDBComboBox::updateData() { dataLink_.Field()->SetText(Text()); }

// When the link refuses the edit, refused_ makes the next Change, fired by the undo, count as no
// change.
void TDBComboBox::Click() {
    std::string wanted = Text();
    refused_ = !editOrUndo(dataLink_, [this] { dataChange(); });
    if (refused_) return;
    // Edit re-reads the record, which shows the stored text again.
    if (Text() != wanted) SetText(wanted);
    TComboBox::Click();
}

void TDBComboBox::Change() {
    // A choice the link refused was undone: nothing changed.
    if (std::exchange(refused_, false)) return;
    dataLink_.Modified();
    TComboBox::Change();
}

void TDBComboBox::DoExit() {
    updateRecordOnExit(this, dataLink_, [this] { SelectAll(); });
    TComboBox::DoExit();
}

void TDBComboBox::KeyPress(char& Key) {
    TComboBox::KeyPress(Key);
    refuseInvalidChar(dataLink_, Key);
    // Unlike TDBEdit, the key is not swallowed here.
    if (editFieldOnKey(dataLink_, Key)) SelectAll();
}

// ---------------------------------------------------------------- TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(TComponent* AOwner) : TFieldBinding(AOwner) {
    // New items or values may match the record's text.
    // (The group keeps its items in a string list.)
    auto* items = static_cast<TStringList*>(Items());
    // The list's previous OnChange, captured by value, still runs before the value is matched
    // again.
    items->OnChange = [this, rebuild = items->OnChange](TObject* Sender) {
        if (rebuild) rebuild(Sender);
        dataChange();
    };
    values_.OnChange = [this](TObject*) { dataChange(); };
}

// Cleared so values_ can no longer call dataChange once the group is being destroyed.
TDBRadioGroup::~TDBRadioGroup() { values_.OnChange = nullptr; }

// The Values entry when present and non-empty, else the item's caption, else "". With Items {Red,
// Green} and Values {"R", ""}, button 0 gives "R" and button 1 gives "Green".
std::string TDBRadioGroup::buttonValue(int Index) {
    if (Index < values_.Count() && !values_.Strings(Index).empty()) return values_.Strings(Index);
    if (Index < Items()->Count()) return Items()->Strings(Index);
    return "";
}

// The first button whose value matches, or -1, which selects no button.
int TDBRadioGroup::indexOfValue(const std::string& Value) {
    for (int i = 0; i < Items()->Count(); ++i)
        if (buttonValue(i) == Value) return i;
    return -1;
}

// inSetValue_ makes Click ignore selections made by code, so showing a record never starts an
// edit.
void TDBRadioGroup::showButton(int Index) {
    if (ItemIndex() == Index) return;
    bool was = inSetValue_;
    inSetValue_ = true;
    SetItemIndex(Index);
    inSetValue_ = was;
}

// The button is set even when the value is unchanged. A value with no button is still kept, and
// Change fires only when the value differs.
void TDBRadioGroup::SetValue(const std::string& Value) {
    bool changed = value_ != Value;
    showButton(indexOfValue(Value));
    value_ = Value;
    if (changed) Change();
}

void TDBRadioGroup::Change() {
    if (OnChange) OnChange(this);
}

void TDBRadioGroup::dataChange() {
    SetValue(dataLink_.Field() ? dataLink_.Field()->Text() : std::string());
}

// Stores value_, which may come from Values rather than the caption.
void TDBRadioGroup::updateData() { dataLink_.Field()->SetText(value_); }

// The wanted index is saved because Edit re-reads the record and moves the button back. On
// refusal, the undo shows value_'s button.
void TDBRadioGroup::Click() {
    if (inSetValue_) return;
    int wanted = ItemIndex();
    // Edit re-reads the record, which shows the stored value again.
    if (!editOrUndo(dataLink_, [this] { showButton(indexOfValue(value_)); })) return;
    showButton(wanted);
    TRadioGroup::Click();
    // Clicks that leave no button selected keep the old value.
    if (ItemIndex() >= 0) SetValue(buttonValue(ItemIndex()));
    dataLink_.Modified();
}

void TDBRadioGroup::DoExit() {
    updateRecordOnExit(this, dataLink_);
    TRadioGroup::DoExit();
}

// ---------------------------------------------------------------- TDBGrid

namespace {
// The indicator column's whole width, line included.
constexpr int kIndicatorWidth = 11;
// The vertical bar's range is 0..4 with a page of 1, so it has only top, middle and bottom
// positions.
constexpr int kScrollTop = 0;
constexpr int kScrollMiddle = 2;
constexpr int kScrollBottom = 4;
}  // namespace

// The dataset opened or closed, so the columns are rebuilt, then the rows.
void TDBGrid::TGridDataLink::ActiveChanged() {
    grid_->layoutChanged();
    grid_->dataChanged();
}

void TDBGrid::TGridDataLink::DataSetChanged() { grid_->dataChanged(); }

void TDBGrid::TGridDataLink::DataSetScrolled(int) { grid_->dataChanged(); }

void TDBGrid::TGridDataLink::EditingChanged() {
    // Only the current row's indicator cell, which shows the edit or insert mark, is repainted.
    if (grid_->indicatorOffset_ > 0) grid_->InvalidateCell(0, grid_->Row());
}

void TDBGrid::TGridDataLink::FocusControl(TField* Field) {
    // Fields that are not shown as a column are ignored.
    auto it = std::find(grid_->columns_.begin(), grid_->columns_.end(), Field);
    if (!Field || it == grid_->columns_.end()) return;
    grid_->SetSelectedIndex(static_cast<int>(it - grid_->columns_.begin()));
    if (grid_->CanFocus()) grid_->SetFocus();
}

void TDBGrid::TGridDataLink::LayoutChanged() {
    grid_->layoutChanged();
    grid_->dataChanged();
}

// Only the current row is repainted.
void TDBGrid::TGridDataLink::RecordChanged(TField*) { grid_->InvalidateRow(grid_->Row()); }

TDBGrid::TDBGrid(TComponent* AOwner) : TCustomGrid(AOwner) {
    // Every cell is drawn here, background included.
    TCustomGrid::SetDefaultDrawing(false);
    // Fixed lines are drawn in the button shadow colour.
    SetFixedLineColor(clBtnShadow);
    // The vertical bar follows the dataset, not the rows.
    SetScrollBars(ssNone);
    SetScrollRange(sbVertical, kScrollTop, kScrollBottom);
    SetScrollPage(sbVertical, 1);
    ShowScrollBar(sbVertical, true);
    // Options are cleared and applied again, so the grid options and layout are built from the
    // starting options.
    TDBGridOptions start = options_;
    options_ = {};
    SetOptions(start);
}

// The grid leaves its data source before its members are destroyed.
TDBGrid::~TDBGrid() { dataLink_.SetDataSource(nullptr); }

void TDBGrid::SetDataSource(TDataSource* Value) {
    dataLink_.SetDataSource(Value);
    layoutChanged();
    dataChanged();
}

void TDBGrid::SetOptions(TDBGridOptions Value) {
    options_ = Value;
    // Titles and the indicator column are always set off by a line.
    TGridOptions grid{goFixedVertLine, goFixedHorzLine};
    if (Value.Contains(dgColLines)) grid.Include(goVertLine);
    if (Value.Contains(dgRowLines)) grid.Include(goHorzLine);
    if (Value.Contains(dgColumnResize)) grid.Include(goColSizing);
    if (Value.Contains(dgRowSelect)) grid.Include(goRowSelect);
    TCustomGrid::SetOptions(grid);
    layoutChanged();
    dataChanged();
}

// columns_ holds only visible fields, so Index counts shown columns, not the dataset's fields; out
// of range gives nullptr.
TField* TDBGrid::Fields(int Index) const {
    if (Index < 0 || Index >= FieldCount()) return nullptr;
    return columns_[Index];
}

void TDBGrid::SetSelectedIndex(int Value) {
    // Clamped to the shown columns: with 3 columns, 5 becomes 2 and -1 becomes 0. With no columns
    // it is 0. OnColExit and OnColEnter fire only on a real move.
    Value = std::clamp(Value, 0, std::max(FieldCount() - 1, 0));
    if (Value == SelectedIndex()) return;
    if (OnColExit) OnColExit(this);
    MoveColRow(Value + indicatorOffset_, Row(), true, true);
    if (OnColEnter) OnColEnter(this);
}

TField* TDBGrid::SelectedField() const { return Fields(SelectedIndex()); }

// One data row's pitch: the default height plus the row line.
int TDBGrid::rowHeight() const { return DefaultRowHeight() + rowLineWidth(RowCount() - 1); }

int TDBGrid::titleHeight() const { return titleOffset_ > 0 ? RowHeights(0) + rowLineWidth(0) : 0; }

int TDBGrid::indicatorWidth() const { return indicatorOffset_ > 0 ? ColWidths(0) + colLineWidth(0) : 0; }

// 0 for an index without a field, otherwise the grid column's width plus its line.
int TDBGrid::columnWidth(int Column) const {
    if (!Fields(Column)) return 0;
    int col = Column + indicatorOffset_;
    return ColWidths(col) + colLineWidth(col);
}

// Row is a record buffer index; out of range, or with no field, the text is "".
std::string TDBGrid::cellText(int Row, int Column) {
    TField* field = Fields(Column);
    if (!field || Row < 0 || Row >= dataLink_.RecordCount()) return "";
    ActiveRecordSwitch at(dataLink_, Row);
    return field->DisplayText();
}

// Rebuilds the visible columns, fixed rows and sizes from the font and options, keeping the
// selected column where it still exists.
void TDBGrid::layoutChanged() {
    int selected = SelectedIndex();
    columns_.clear();
    if (dataLink_.Active()) {
        TDataSet* ds = dataLink_.DataSet();
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields()[i]->Visible()) columns_.push_back(ds->Fields()[i]);
    }
    titleOffset_ = options_.Contains(dgTitles) ? 1 : 0;
    indicatorOffset_ = options_.Contains(dgIndicator) ? 1 : 0;

    // A line, when drawn, takes the last pixel of a row's or column's pitch.
    QFontMetrics metrics(Handle()->font());
    // With a font height of 13 the pitch is 17; with row lines of width 1, the row height is 16.
    int pitch = metrics.height() + 4;
    SetDefaultRowHeight(pitch - (options_.Contains(dgRowLines) ? GridLineWidth() : 0));
    // At least one data column is kept, even with no fields.
    SetColCount(indicatorOffset_ + std::max(FieldCount(), 1));
    SetFixedCols(indicatorOffset_);
    if (indicatorOffset_ > 0) SetColWidths(0, kIndicatorWidth - GridLineWidth());
    int lineWidth = options_.Contains(dgColLines) ? GridLineWidth() : 0;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = columns_[i];
        int data = metrics.horizontalAdvance(QLatin1Char('0')) * field->DisplayWidth();
        int title = titleOffset_ > 0 ? metrics.horizontalAdvance(ToQString(field->DisplayLabel())) : 0;
        // The wider of the data (the width of "0" times DisplayWidth) and the title, plus 4, minus
        // the line. With "0" 7 px wide, DisplayWidth 10, a 50 px title and a 1 px line: 70 + 4 - 1
        // = 73.
        SetColWidths(i + indicatorOffset_, std::max(data, title) + 4 - lineWidth);
    }
    // The rows are built before the title row's height is set, so row 0 exists.
    updateRows();
    if (titleOffset_ > 0) SetRowHeights(0, pitch - GridLineWidth());
    selected = std::clamp(selected, 0, std::max(FieldCount() - 1, 0));
    MoveColRow(selected + indicatorOffset_, Row(), true, true);
}

// Rows, thumb and paint follow the dataset after any data change.
void TDBGrid::dataChanged() {
    updateRows();
    updateScrollBar();
    Invalidate();
}

void TDBGrid::updateRows() {
    // RowCount is raised first, so it exceeds the fixed rows set next.
    if (RowCount() <= titleOffset_) SetRowCount(titleOffset_ + 1);
    SetFixedRows(titleOffset_);
    int records = 1;
    if (dataLink_.Active()) {
        int visible = VisibleRowCount();
        // One record is buffered for each visible row, so every shown row has a record to read.
        if (dataLink_.BufferCount() != visible) dataLink_.SetBufferCount(visible);
        records = std::max(dataLink_.RecordCount(), 1);
    }
    // Titles plus records, with at least one data row even when the dataset is empty or inactive.
    SetRowCount(titleOffset_ + records);
    int active = dataLink_.Active() ? dataLink_.ActiveRecord() : 0;
    // The current row follows the active record: with a title row and active record 3, this is row
    // 4, clamped to the last row.
    MoveColRow(Col(), std::min(titleOffset_ + active, RowCount() - 1), false, true);
}

// Without record numbers in order, the thumb tells only top, middle or bottom.
void TDBGrid::updateScrollBar() {
    int pos = kScrollTop;
    if (dataLink_.Active()) {
        TDataSet* ds = dataLink_.DataSet();
        pos = ds->Bof() ? kScrollTop : ds->Eof() ? kScrollBottom : kScrollMiddle;
    }
    SetScrollPos(sbVertical, pos);
}

void TDBGrid::moveBy(int Distance) {
    // A zero move, or an inactive link, does nothing.
    if (Distance != 0 && dataLink_.Active()) dataLink_.DataSet()->MoveBy(Distance);
}

// An OnDeleteRecord handler replaces the built-in delete. A read-only grid, an empty dataset or
// one that cannot be modified deletes nothing, and Cancel in the confirmation stops it.
void TDBGrid::deleteRecord() {
    if (OnDeleteRecord) {
        OnDeleteRecord(this);
        return;
    }
    TDataSet* ds = dataLink_.DataSet();
    if (readOnly_ || ds->IsEmpty() || !ds->CanModify()) return;
    if (options_.Contains(dgConfirmDelete) && MessageDlg("Delete record?", mtConfirmation, mbOKCancel) == mrCancel)
        return;
    ds->Delete();
}

// ---- cells

void TDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState) {
    // The title row comes first, so the corner cell above the indicator is drawn as a title with
    // column -1, which has no field and an empty label.
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    if (ARow < titleOffset_)
        drawTitle(ACol - indicatorOffset_, ARect);
    else if (ACol < indicatorOffset_)
        drawIndicator(ARow - titleOffset_, ARect);
    else
        drawData(ACol - indicatorOffset_, ARow - titleOffset_, ARect);
}

void TDBGrid::drawTitle(int Column, const TRect& Rect) {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FixedColor());
    c->Font()->SetColor(clBtnText);
    TField* field = Fields(Column);
    c->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, field ? field->DisplayLabel() : std::string());
}

// The indicator column: an arrow at the current record, or the mark of an
// edit ("I") or insert ("*") in progress.
void TDBGrid::drawIndicator(int Record, const TRect& Rect) {
    // Nothing but the background is drawn unless the row is the active record of an open dataset.
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FixedColor());
    c->FillRect(Rect);
    if (!dataLink_.Active() || Record != dataLink_.ActiveRecord() || Record >= dataLink_.RecordCount()) return;
    TDataSetState state = dataLink_.DataSet()->State();
    c->Pen()->SetColor(clBlack);
    c->Font()->SetColor(clBlack);
    if (state == dsEdit || state == dsInsert) {
        c->Brush()->SetStyle(bsClear);
        c->TextOut(Rect.Left + 2, Rect.Top + 2, state == dsEdit ? "I" : "*");
    } else {
        // The vertical centre, rounded down: a top of 20 and a height of 16 give a middle of 28,
        // and the arrow spans 24..32.
        int mid = Rect.Top + (Rect.Height() + 1) / 2;
        c->Brush()->SetColor(clBlack);
        c->Polygon({Point(Rect.Left + 3, mid - 4), Point(Rect.Left + 7, mid), Point(Rect.Left + 3, mid + 4)});
    }
}

void TDBGrid::drawData(int Column, int Record, const TRect& Rect) {
    TCanvas* c = Canvas();
    TField* field = Fields(Column);
    // Cells with no field or no record are filled with the control's colour.
    if (!field || !dataLink_.Active() || Record >= dataLink_.RecordCount()) {
        c->Brush()->SetColor(Color());
        c->FillRect(Rect);
        return;
    }
    // The selection shows only when the grid has focus or dgAlwaysShowSelection is set; with row
    // select it covers the whole row.
    bool showSelection = Focused() || options_.Contains(dgAlwaysShowSelection);
    bool selected = showSelection && Record == dataLink_.ActiveRecord() &&
                    (options_.Contains(dgRowSelect) || Column == SelectedIndex());
    c->Brush()->SetColor(selected ? clHighlight : Color());
    c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    ActiveRecordSwitch at(dataLink_, Record);
    std::string text = field->DisplayText();
    // Numbers are right-aligned with a 2 px margin; the read runs on the switched record.
    int textX = dynamic_cast<TNumericField*>(field) ? Rect.Right - 2 - c->TextWidth(text) : Rect.Left + 2;
    c->TextRect(Rect, textX, Rect.Top + 2, text);
}

// ---- keys, mouse, scroll bar, focus

void TDBGrid::KeyDown(Word& Key, TShiftState Shift) {
    // The base handler runs first; a key it swallowed, or an inactive link, stops here.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || !dataLink_.Active()) return;
    TDataSet* ds = dataLink_.DataSet();
    // Ctrl or row select make Home and End go to the first or last record instead of the first or
    // last column.
    bool wholeRows = Shift.Contains(ssCtrl) || options_.Contains(dgRowSelect);
    switch (Key) {
    case VK_UP: ds->Prior(); break;
    case VK_DOWN: ds->Next(); break;
    case VK_PRIOR: ds->MoveBy(-VisibleRowCount()); break;
    case VK_NEXT: ds->MoveBy(VisibleRowCount()); break;
    case VK_HOME:
        if (wholeRows)
            ds->First();
        else
            SetSelectedIndex(0);
        break;
    case VK_END:
        if (wholeRows)
            ds->Last();
        else
            SetSelectedIndex(FieldCount() - 1);
        break;
    case VK_LEFT:
        if (!options_.Contains(dgRowSelect)) SetSelectedIndex(SelectedIndex() - 1);
        break;
    case VK_RIGHT:
        if (!options_.Contains(dgRowSelect)) SetSelectedIndex(SelectedIndex() + 1);
        break;
    case VK_DELETE:
        if (Shift.Contains(ssCtrl)) deleteRecord();
        break;
    default: break;
    }
}

// A left press on a sizing line is left to the grid alone.
void TDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Sizing(X, Y)) {
        TCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (CanFocus() && !Focused()) SetFocus();
    TGridCoord cell = MouseCoord(X, Y);
    if (Button == mbLeft && dataLink_.Active() && cell.X >= 0) {
        // The clicked buffer row becomes the active record by moving the difference. A title click
        // gives a negative record and moves nothing, and an indicator click leaves the column.
        int record = cell.Y - titleOffset_;
        if (record >= 0 && record < dataLink_.RecordCount()) moveBy(record - dataLink_.ActiveRecord());
        if (cell.X >= indicatorOffset_) SetSelectedIndex(cell.X - indicatorOffset_);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

// scPosition moves only at the ends (0 or 4); a middle position leaves the dataset where it is.
// The base grid is always called afterwards.
void TDBGrid::Scroll(TScrollBarKind Kind, TScrollCode Code, int Pos) {
    if (Kind == sbVertical && dataLink_.Active()) {
        TDataSet* ds = dataLink_.DataSet();
        switch (Code) {
        case scLineUp: ds->Prior(); break;
        case scLineDown: ds->Next(); break;
        case scPageUp: ds->MoveBy(-VisibleRowCount()); break;
        case scPageDown: ds->MoveBy(VisibleRowCount()); break;
        case scTop: ds->First(); break;
        case scBottom: ds->Last(); break;
        case scPosition:
            if (Pos <= kScrollTop)
                ds->First();
            else if (Pos >= kScrollBottom)
                ds->Last();
            break;
        default: break;
        }
        // The thumb stays where the user drags it until he lets it go.
        if (Code != scTrack) updateScrollBar();
    }
    TCustomGrid::Scroll(Kind, Code, Pos);
}

// With dgCancelOnExit, an insert that was never changed is cancelled when leaving the grid.
void TDBGrid::ExitGrid() {
    if (options_.Contains(dgCancelOnExit) && dataLink_.Active()) {
        TDataSet* ds = dataLink_.DataSet();
        if (ds->State() == dsInsert && !ds->Modified()) ds->Cancel();
    }
}

// A new size changes the visible row count and so the record buffer count.
void TDBGrid::Resize() {
    TCustomGrid::Resize();
    updateRows();
    Invalidate();
}

// Rows and columns are measured in the font.
void TDBGrid::afterFontChange(bool FromParent) {
    // Row and column sizes are measured in the font, so the layout is built again.
    TCustomGrid::afterFontChange(FromParent);
    layoutChanged();
    dataChanged();
}
