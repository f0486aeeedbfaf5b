/*
 * Connects a dataset to a grid that shows one screenful of its records. TQmGridDataLink turns
 * dataset notifications into calls on TQmCustomDBGrid, and it carries typed text back into fields.
 * The grid builds its columns from the dataset's visible fields through the link's field map. It
 * keeps the link's record buffer equal to the rows that fit, and it turns keys, clicks and the
 * vertical bar into dataset moves. Layout work is guarded by updateLock_, layoutInProgress_ and
 * rowCountLock_, so nested notifications do not rebuild the grid halfway through. Every grid alive
 * at once shares one set of indicator pictures.
 */
#include "controls/Qmdbigrd.h"

#include <algorithm>

#include "base/FlagScope.h"
#include "data/Dbi.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/RepaintingSetter.h"
#include "xbase/Qmtable.h"

namespace {
// Pixel width of column 0 when dgIndicator is on. LayoutChanged applies it.
constexpr int kIndicatorWidth = 11;
// Three-position bar: top, middle, bottom; thumb drops on 1 and 3 page.
constexpr int kBarTop = 0;
// updateScrollBar only ever sets 0, 2 or 4. Scroll treats a thumb dropped at 2 as no move.
constexpr int kBarPageUp = 1;
constexpr int kBarMiddle = 2;
constexpr int kBarPageDown = 3;
constexpr int kBarBottom = 4;
// Record-number bar.
constexpr int kBarRecordRange = 200;
// Asked by deleteCurrent only when dgConfirmDelete is set. Cancel leaves the record.
inline const std::string SDeleteRecordQuestion = "Delete record?";

// 'X' is the picture's black, '.' its white.
const std::vector<std::string> kArrowPicture = {
    "X.....", "XX....", "XXX...", "XXXX..", "XXXXX.", "XXXX..", "XXX...", "XX....", "X.....",
};
// Five pixels wide and nine high, like the arrow's nine rows.
const std::vector<std::string> kEditPicture = {
    "XX.XX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X..", "..X..", "XX.XX",
};
const std::vector<std::string> kInsertPicture = {"X.X.X", ".XXX.", "XXXXX", ".XXX.", "X.X.X"};

// Width comes from the first row's length and height from the row count. So rows must not be
// empty, and every row must be at least as long as the first.
std::unique_ptr<TBitmap> pictureOf(const std::vector<std::string>& rows) {
    auto bitmap = std::make_unique<TBitmap>(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x)
            bitmap->Canvas()->SetPixels(x, y, rows[y][x] == 'X' ? clBlack : clWhite);
    return bitmap;
}
}  // namespace

// The indicator's pictures: made once by the first grid, freed with the last.
struct TIndicatorPictures {
    // Built only when acquire makes a new set, so the three bitmaps exist once for all grids that
    // share them.
    std::unique_ptr<TBitmap> arrow = pictureOf(kArrowPicture);
    std::unique_ptr<TBitmap> edit = pictureOf(kEditPicture);
    std::unique_ptr<TBitmap> insert = pictureOf(kInsertPicture);

    // The static weak_ptr owns nothing. It only finds a set some grid still holds. For example,
    // grid A creates the set and grid B shares it. Once both are destroyed the set is freed, and a
    // later grid C builds a new one.
    static std::shared_ptr<TIndicatorPictures> acquire() {
        static std::weak_ptr<TIndicatorPictures> shared;
        std::shared_ptr<TIndicatorPictures> pictures = shared.lock();
        if (!pictures) {
            pictures = std::make_shared<TIndicatorPictures>();
            shared = pictures;
        }
        return pictures;
    }
};

// ---------------------------------------------------------------- TQmGridDataLink

void TQmGridDataLink::AddMapping(const std::string& FieldName) {
    // Checked before anything is added, so the map never holds more than MaxGridColumns entries. A
    // name with no field is left to FieldByName.
    if (FieldCount() >= MaxGridColumns) throw EInvalidGridOperation(SGridTooManyColumns);
    TField* field = DataSet()->FieldByName(FieldName);
    // Grows as the class library's map does: 8 entries, then doubling.
    if (fieldMap_.size() == fieldMap_.capacity())
        fieldMap_.reserve(fieldMap_.empty() ? 8 : std::min<size_t>(fieldMap_.capacity() * 2, MaxGridColumns));
    // The map keeps the field's position in the dataset's field list, and Fields(i) resolves
    // column i through it.
    fieldMap_.push_back(field->Index());
}

// A grid that is only a list to pick from reports no window.
TComponent* TQmGridDataLink::OpenWindow() const { return grid_->picksOnly() ? nullptr : openWindowOf(grid_); }

// Remembers which field the text was typed for, so UpdateData writes into that field even after
// the current cell has moved.
void TQmGridDataLink::Modified(TField* Field) {
    modified_ = true;
    editField_ = Field;
}

// Escape: if text is typed but not yet written, RecordChanged refreshes the editor from the field
// and drops the typing. Otherwise the dataset's changes to the record are cancelled.
void TQmGridDataLink::Reset() {
    if (modified_)
        RecordChanged(nullptr);
    else
        DataSet()->Cancel();
}

// With no dataset the fields count as default.
bool TQmGridDataLink::DefaultFields() const { return !DataSet() || DataSet()->DefaultFields(); }

void TQmGridDataLink::ActiveChanged() { grid_->LinkActive(Active()); }

// The grid is refreshed first. Then any typed text not yet written is dropped.
void TQmGridDataLink::DataSetChanged() {
    grid_->dataChanged();
    modified_ = false;
}

void TQmGridDataLink::DataSetScrolled(int Distance) { grid_->Scroll(Distance); }

void TQmGridDataLink::EditingChanged() { grid_->editingChanged(); }

// The layout is rebuilt before the data refresh, so rows are recounted against the new columns and
// heights.
void TQmGridDataLink::LayoutChanged() {
    grid_->LayoutChanged();
    DataSetChanged();
}

void TQmGridDataLink::RecordChanged(TField* Field) {
    // Set while UpdateData writes a field. The record change that the write raises must not reset
    // the editor or clear modified_ in the middle of the write.
    if (inUpdateData_) return;
    grid_->recordChanged(Field);
    modified_ = false;
}

void TQmGridDataLink::UpdateData() {
    // Nothing is written unless text was typed and its field is known. The flag is cleared in
    // every case.
    if (modified_ && editField_) {
        TFlagScope busy(inUpdateData_);
        // Into the field of the cell the text was typed in, whichever cell
        // is current now.
        editField_->SetEditText(grid_->editText_);
        TypingWritten();
        grid_->editorTextTaken();
    }
    modified_ = false;
}

// ---------------------------------------------------------------- TQmCustomDBGrid

TQmCustomDBGrid::TQmCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner), pictures_(TIndicatorPictures::acquire()) {
    // Any change to the title font, made by code or by the user, goes through titleFontChanged.
    titleFont_.OnChange = [this](TGraphicsObject*) { titleFontChanged(); };
    SetScrollBars(ssHorizontal);
    // Base drawing is off because DrawCell paints every cell itself.
    TCustomGrid::SetDefaultDrawing(false);
    // SetOptions returns early when the value equals options_. Clearing options_ first forces the
    // base grid's options to be worked out from the start set.
    TQmDBGridOptions start = options_;
    options_ = {};
    SetOptions(start);
    SetRowCount(2);
    SetColCount(2);
    SetColor(clWindow);
    SetParentColor(false);
    // Starts with the three-position bar until a dataset says otherwise.
    SetScrollRange(sbVertical, kBarTop, kBarBottom);
    SetScrollPage(sbVertical, 1);
    ShowScrollBar(sbVertical, true);
}

TQmCustomDBGrid::~TQmCustomDBGrid() {
    // The font callback and the data link are detached first, so no notification reaches a grid
    // being destroyed.
    titleFont_.OnChange = nullptr;
    dataLink_.SetDataSource(nullptr);
}

void TQmCustomDBGrid::SetDataSource(TDataSource* Value) {
    // LinkActive rebuilds the layout for the new source's state right after the switch.
    dataLink_.SetDataSource(Value);
    LinkActive(dataLink_.Active());
}

// Index counts data columns without the indicator. It returns nullptr when the link is inactive or
// the index is outside 0..FieldCount()-1.
TField* TQmCustomDBGrid::Fields(int Index) const {
    if (!dataLink_.Active() || Index < 0 || Index >= FieldCount()) return nullptr;
    return dataLink_.DataSet()->Fields()[dataLink_.FieldIndex(Index)];
}

void TQmCustomDBGrid::SetOptions(TQmDBGridOptions Value) {
    // Row selection excludes an always-shown editor, and this is checked before the compare, so
    // the stored set never holds both.
    if (Value.Contains(dgRowSelect)) Value.Exclude(dgAlwaysShowEditor);
    if (Value == options_) return;
    TQmDBGridOptions old = options_;
    options_ = Value;
    TGridOptions grid;
    if (Value.Contains(dgColLines)) {
        grid.Include(goFixedVertLine);
        grid.Include(goVertLine);
    }
    if (Value.Contains(dgRowLines)) {
        grid.Include(goFixedHorzLine);
        grid.Include(goHorzLine);
    }
    if (Value.Contains(dgColumnResize)) {
        grid.Include(goColSizing);
        grid.Include(goColMoving);
    }
    if (Value.Contains(dgTabs)) grid.Include(goTabs);
    if (Value.Contains(dgRowSelect)) grid.Include(goRowSelect);
    // Row selection also turns off cell editing in the base grid, even with dgEditing set.
    if (Value.Contains(dgEditing) && !Value.Contains(dgRowSelect)) grid.Include(goEditing);
    if (Value.Contains(dgAlwaysShowEditor)) grid.Include(goAlwaysShowEditor);
    TCustomGrid::SetOptions(grid);
    // Only these options change rows, columns or drawing enough to need a new layout. A change to
    // any other option, such as dgTabs, is applied without one.
    for (TQmDBGridOption o : {dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColLines, dgRowLines,
                              dgRowSelect, dgAlwaysShowSelection})
        if (old.Contains(o) != Value.Contains(o)) {
            LayoutChanged();
            break;
        }
}

void TQmCustomDBGrid::SetTitleColor(TColor Value) { repaintWith(this, titleColor_, Value); }

void TQmCustomDBGrid::SetIndicatorColor(TIndicatorColorType Value) { repaintWith(this, indicatorColor_, Value); }

void TQmCustomDBGrid::SetShowVertScrollBar(bool Value) {
    showVertScrollBar_ = Value;
    ShowScrollBar(sbVertical, Value);
    // With the bar hidden, updateScrollBar collapses the range to 0..0.
    updateScrollBar();
    Invalidate();
}

// A title font of the grid's own is no longer overwritten by the parent's.
void TQmCustomDBGrid::titleFontChanged() {
    // selfChangingTitleFont_ is set while afterFontChange copies the parent's font. That copy
    // keeps ParentFont on.
    if (!selfChangingTitleFont_) SetParentFont(false);
    if (options_.Contains(dgTitles)) LayoutChanged();
}

void TQmCustomDBGrid::afterFontChange(bool FromParent) {
    TCustomGrid::afterFontChange(FromParent);
    // The title font follows the data font only when the change came from the parent and the grid
    // still takes the parent's font.
    if (FromParent && ParentFont()) {
        TFlagScope busy(selfChangingTitleFont_);
        titleFont_.Assign(*Font());
    }
    LayoutChanged();
}

// ---- text measuring and writing

int TQmCustomDBGrid::textHeight(const TFont& Font, const std::string& Text) {
    // Measured on a throwaway bitmap, so the grid's own canvas font is left unchanged.
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(Font);
    return measure.Canvas()->TextHeight(Text);
}

int TQmCustomDBGrid::textWidth(const TFont& Font, const std::string& Text) {
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(Font);
    return measure.Canvas()->TextWidth(Text);
}

TAlignment TQmCustomDBGrid::fieldAlignment(const TField* Field) {
    return dynamic_cast<const TNumericField*>(Field) ? taRightJustify : taLeftJustify;
}

// DX applies only to left alignment. Right alignment uses a fixed 3-pixel margin, and centring
// ignores DX. Example with Rect 0..100 and text 40 wide: right gives x=57, centre gives x=30. DY
// is added to the top in every case.
void TQmCustomDBGrid::writeText(const TRect& Rect, int DX, int DY, const std::string& Text, TAlignment Alignment) {
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    int x = Rect.Left + DX;
    if (Alignment == taRightJustify)
        x = Rect.Right - canvas->TextWidth(Text) - 3;
    else if (Alignment == taCenter)
        x = Rect.Left + (Rect.Width() - canvas->TextWidth(Text)) / 2;
    canvas->TextRect(Rect, x, Rect.Top + DY, Text);
}

// The picture follows the dataset state: edit, insert, otherwise the arrow. Its black pixels take
// the mark colour and its white pixels take the cell's brush colour. Example: an 11-pixel
// indicator starting at 0 with the 6-wide arrow gives left = 11-2-6 = 3.
void TQmCustomDBGrid::drawIndicator(const TRect& Rect) {
    TDataSet* ds = dataLink_.DataSet();
    TBitmap* picture = pictures_->arrow.get();
    if (ds && ds->State() == dsEdit) picture = pictures_->edit.get();
    if (ds && ds->State() == dsInsert) picture = pictures_->insert.get();
    TCanvas* canvas = Canvas();
    TColor back = canvas->Brush()->Color();
    TColor mark = indicatorColor_ == icYellow ? clYellow : clBlack;
    int left = Rect.Right - 2 - picture->Width();
    int top = (Rect.Top + Rect.Bottom - picture->Height()) / 2;
    TBitmap recoloured(picture->Width(), picture->Height());
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            recoloured.Canvas()->SetPixels(x, y, picture->Canvas()->Pixels(x, y) == clBlack ? mark : back);
    canvas->Draw(left, top, &recoloured);
}

// Points the link's active record at the row's buffer, so field reads give that row's values. The
// old record is restored on a normal return and on an exception.
void TQmCustomDBGrid::withRecordOfRow(int ARow, const std::function<void()>& Draw) {
    int old = dataLink_.ActiveRecord();
    dataLink_.SetActiveRecord(recordOfRow(ARow));
    try {
        Draw();
    } catch (...) {
        dataLink_.SetActiveRecord(old);
        throw;
    }
    dataLink_.SetActiveRecord(old);
}

// ---- layout

void TQmCustomDBGrid::DefineFieldMap() {
    // Needs an active dataset. Hidden fields get no column, and columns follow the dataset's field
    // order.
    TDataSet* ds = dataLink_.DataSet();
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields()[i]->Visible()) dataLink_.AddMapping(ds->Fields()[i]->FieldName());
}

// Fields(Index) must exist, so callers pass indexes below FieldCount().
std::string TQmCustomDBGrid::columnTitle(int Index) const { return Fields(Index)->DisplayLabel(); }

int TQmCustomDBGrid::columnWidth(int Index) const { return Fields(Index)->DisplayWidth(); }

// Column width is the digit width times DisplayWidth plus 4. It is widened to the widest
// '~'-separated title part plus 4. Example: digit 7 and DisplayWidth 10 give 74. "Customer~Number"
// is measured as two parts, not one long line.
void TQmCustomDBGrid::SetColumnAttributes() {
    int digit = textWidth(*Font(), "0");
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        int width = digit * columnWidth(i) + 4;
        if (options_.Contains(dgTitles)) {
            std::string label = columnTitle(i);
            size_t start = 0;
            while (true) {
                size_t tilde = label.find('~', start);
                std::string part = label.substr(start, tilde == std::string::npos ? std::string::npos : tilde - start);
                width = std::max(width, textWidth(titleFont_, part) + 4);
                if (tilde == std::string::npos) break;
                start = tilde + 1;
            }
        }
        SetColWidths(i + indicatorOffset_, width);
        // Read-only and calculated fields get no tab stop, so tab skips them.
        SetTabStops(i + indicatorOffset_, !(field->ReadOnly() || field->Calculated()));
    }
}

void TQmCustomDBGrid::LayoutChanged() {
    // A call nested inside a layout returns at once. CanEditShow also refuses while the lock is
    // held, so the editor cannot open mid-layout.
    if (updateLock_ != 0) return;
    ++updateLock_;
    // Makes ColWidthsChanged ignore the widths this layout sets.
    layoutInProgress_ = true;
    try {
        titleOffset_ = options_.Contains(dgTitles) ? 1 : 0;
        SetDefaultRowHeight(dataRowHeight());
        // Title height is set after the default row height, which would otherwise cover row 0 as
        // well.
        if (titleOffset_ > 0) SetRowHeights(0, titleRowHeight());
        indicatorOffset_ = options_.Contains(dgIndicator) ? 1 : 0;
        // The map is rebuilt from scratch, so fields shown, hidden or reordered since the last
        // layout are picked up.
        dataLink_.ClearMapping();
        if (dataLink_.Active()) DefineFieldMap();
        // At least one data column stays, even with no fields.
        SetColCount(indicatorOffset_ + std::max(FieldCount(), 1));
        SetFixedCols(indicatorOffset_);
        if (indicatorOffset_ > 0) {
            SetColWidths(0, kIndicatorWidth);
            // The current cell may not stay on the indicator column.
            if (Col() == 0) MoveColRow(1, Row(), false, false);
        }
        // Column widths can change how many rows fit, so the count is redone when it changes.
        int visible = VisibleRowCount();
        updateRowCount();
        SetColumnAttributes();
        if (VisibleRowCount() != visible) updateRowCount();
    } catch (...) {
        layoutInProgress_ = false;
        --updateLock_;
        throw;
    }
    layoutInProgress_ = false;
    // Runs while the lock is still held, so moving the row cannot open the editor.
    updateActive();
    Invalidate();
    --updateLock_;
}

int TQmCustomDBGrid::dataRowHeight() {
    // Example: text height 13 with row lines gives 13+2+1 = 16 pixels.
    return textHeight(*Font(), "W") + 2 + (options_.Contains(dgRowLines) ? 1 : 0);
}

int TQmCustomDBGrid::titleRowHeight() { return textHeight(titleFont_, "W") + 4; }

void TQmCustomDBGrid::ColExit() {
    if (OnColExit) OnColExit(this);
}

void TQmCustomDBGrid::updateRowCount() {
    // Resize and updateActive can both come back here while a count is running. The lock keeps
    // that to one pass.
    if (rowCountLock_) return;
    TFlagScope busy(rowCountLock_);
    if (RowCount() <= titleOffset_) SetRowCount(titleOffset_ + 1);
    SetFixedRows(titleOffset_);
    if (dataLink_.Active() && dataLink_.RecordCount() > 0) {
        int visible = VisibleRowCount();
        // The link buffers exactly as many records as rows fit, and the row count is then the
        // records held plus the title rows.
        if (dataLink_.BufferCount() != visible) dataLink_.SetBufferCount(visible);
        SetRowCount(dataLink_.RecordCount() + titleOffset_);
        updateActive();
    } else {
        // With no records, one empty data row stays below the titles.
        SetRowCount(titleOffset_ + 1);
    }
}

void TQmCustomDBGrid::updateActive() {
    if (!dataLink_.Active()) return;
    // Example: with a title row and ActiveRecord 3, the grid's row becomes 4. It is clamped to the
    // last row below.
    int row = dataLink_.ActiveRecord() + titleOffset_;
    if (row != Row()) {
        if (!options_.Contains(dgAlwaysShowEditor)) HideEditor();
        if (row > VisibleRowCount()) {
            updateRowCount();
            row = VisibleRowCount();
        }
        row = std::min(row, RowCount() - 1);
        MoveColRow(Col(), row, false, false);
    }
    TField* field = SelectedField();
    // The editor is refreshed only when the field's text differs from what the editor last took.
    if (field && field->EditText() != editText_) InvalidateEditor();
}

void TQmCustomDBGrid::dataChanged() {
    updateRowCount();
    updateScrollBar();
    updateActive();
    InvalidateEditor();
    Invalidate();
}

void TQmCustomDBGrid::recordChanged(TField* Field) {
    InvalidateRow(Row());
    TField* selected = SelectedField();
    // A null Field means the whole record changed. Otherwise the editor is refreshed only for its
    // own field.
    if ((!Field || Field == selected) && selected && selected->EditText() != editText_) {
        InvalidateEditor();
        if (InplaceEditor()) InplaceEditor()->SetSelLength(0);
    }
}

void TQmCustomDBGrid::editingChanged() {
    // The indicator's picture depends on the dataset state, so only that cell is redrawn.
    if (indicatorOffset_ > 0) InvalidateCell(0, Row());
}

void TQmCustomDBGrid::LinkActive(bool Value) {
    if (!Value) HideEditor();
    LayoutChanged();
    updateScrollBar();
}

// No cell is custom here. TQmDBGrid overrides this for cells with their own control.
bool TQmCustomDBGrid::IsCustomEditCell(int, int) { return false; }

void TQmCustomDBGrid::Scroll(int Distance) {
    // The indicator leaves the old row and is drawn on whichever row is now current.
    if (indicatorOffset_ > 0) InvalidateCol(0);
    updateScrollBar();
    updateActive();
    // No rows moved, so the editor and its text stay.
    if (Distance == 0) return;
    HideEditor();
    Invalidate();
    // The editor comes back on the new row unless the cell has its own control.
    if (options_.Contains(dgAlwaysShowEditor) && !IsCustomEditCell(Col(), Row())) ShowEditor();
}

void TQmCustomDBGrid::Resize() {
    TCustomGrid::Resize();
    // Skipped when the resize came from updateRowCount itself.
    if (!rowCountLock_) updateRowCount();
}

// ---- scroll bar

void TQmCustomDBGrid::updateScrollBar() {
    if (!showVertScrollBar_) {
        SetScrollRange(sbVertical, 0, 0);
        return;
    }
    // A disabled grid's bar follows too: it shows where the rows held now stand.
    if (!dataLink_.Active()) return;
    TDataSet* ds = dataLink_.DataSet();
    auto* table = dynamic_cast<TQmTable*>(ds);
    // Tables that report IsParadoxTable use a 0..200 bar driven by sequence numbers. The thumb
    // position scales seqNo, where 1 is the first record, so the first record sits at 0 and the
    // last at 200.
    if (table && table->IsParadoxTable()) {
        uint32_t seqNo = 0, count = 0;
        ds->UpdateCursorPos();
        bool known = DbiEngine()->GetSeqNo(table->Handle(), seqNo) == DBIERR_NONE &&
                     DbiEngine()->GetRecordCount(table->Handle(), count) == DBIERR_NONE;
        if (known) {
            // Clamped to 2, so a table of 0 or 1 records does not divide by zero below. Example:
            // 101 records with seqNo 51 give 50*200/100 = 100, the middle.
            int records = std::max<int>(static_cast<int>(count), 2);
            int pos = ds->Bof() ? 0
                      : ds->Eof() ? kBarRecordRange
                                  : (static_cast<int>(seqNo) - 1) * kBarRecordRange / (records - 1);
            SetScrollRange(sbVertical, 0, kBarRecordRange);
            if (ScrollPos(sbVertical) != pos) SetScrollPos(sbVertical, pos);
            return;
        }
    }
    // Any other dataset, or a failed engine call, falls back to top, middle or bottom.
    SetScrollRange(sbVertical, kBarTop, kBarBottom);
    int pos = ds->Bof() ? kBarTop : ds->Eof() ? kBarBottom : kBarMiddle;
    if (ScrollPos(sbVertical) != pos) SetScrollPos(sbVertical, pos);
}

void TQmCustomDBGrid::Scroll(TScrollBarKind Kind, TScrollCode Code, int Pos) {
    if (Kind != sbVertical) {
        TCustomGrid::Scroll(Kind, Code, Pos);
        return;
    }
    // Nothing moves when the click could not take the focus.
    if (!dataLink_.Active() || !acquireFocus()) return;
    TDataSet* ds = dataLink_.DataSet();
    auto* table = dynamic_cast<TQmTable*>(ds);
    bool recordNumbers = table && table->IsParadoxTable();
    try {
        switch (Code) {
        case scLineUp: priorRow(); break;
        case scLineDown: nextRow(false); break;
        case scPageUp: ds->MoveBy(-VisibleRowCount()); break;
        case scPageDown: ds->MoveBy(VisibleRowCount()); break;
        case scTop: ds->First(); break;
        case scBottom: ds->Last(); break;
        case scPosition:
            if (recordNumbers) {
                if (Pos <= 0) {
                    ds->First();
                } else if (Pos >= kBarRecordRange) {
                    ds->Last();
                } else {
                    uint32_t count = 0;
                    if (DbiEngine()->GetRecordCount(table->Handle(), count) != DBIERR_NONE) break;
                    // Example: Pos 100 with 101 records gives target 50, and sequence number 51 is
                    // chosen because numbers start at 1.
                    int target = Pos * static_cast<int>(count) / kBarRecordRange;
                    // A pending edit is posted or cancelled before the cursor moves under the
                    // dataset.
                    ds->CheckBrowseMode();
                    if (DbiEngine()->SetToSeqNo(table->Handle(), static_cast<uint32_t>(target + 1)) == DBIERR_NONE)
                        ds->Resync({});
                }
            } else {
                // Pos 2, the middle, falls to the default case and moves nothing.
                switch (Pos) {
                case kBarTop: ds->First(); break;
                case kBarPageUp: ds->MoveBy(-VisibleRowCount()); break;
                case kBarPageDown: ds->MoveBy(VisibleRowCount()); break;
                case kBarBottom: ds->Last(); break;
                default: break;
                }
            }
            break;
        default: break;
        }
    } catch (...) {
        // A refused move leaves the thumb where the table stands.
        updateScrollBar();
        throw;
    }
    // The thumb stays where the user drags it until he lets it go.
    if (Code != scTrack) updateScrollBar();
}

// ---- movement

bool TQmCustomDBGrid::freshInsert() const {
    // An inserted record that nothing has been typed into, neither in the dataset nor in the
    // editor.
    TDataSet* ds = dataLink_.DataSet();
    return ds->State() == dsInsert && !ds->Modified() && !dataLink_.IsModified();
}

void TQmCustomDBGrid::priorRow() {
    TDataSet* ds = dataLink_.DataSet();
    // Leaving an untouched record inserted at the end drops it instead of keeping an empty row.
    if (freshInsert() && ds->Eof())
        ds->Cancel();
    else
        ds->Prior();
}

void TQmCustomDBGrid::nextRow(bool MayAppend) {
    TDataSet* ds = dataLink_.DataSet();
    // On an untouched record at the end nothing happens, so repeated Down presses do not stack
    // empty records. Inside the table the insert is cancelled.
    if (freshInsert()) {
        if (ds->Eof()) return;
        ds->Cancel();
    } else {
        ds->Next();
    }
    // Down and Tab past the last column pass MayAppend. They append only when the dataset, the
    // grid and the options allow editing.
    if (MayAppend && ds->Eof() && ds->CanModify() && !readOnly_ && options_.Contains(dgEditing)) ds->Append();
}

void TQmCustomDBGrid::MoveCol(int To) {
    if (FieldCount() == 0) return;
    // To is a field index. Example: with 5 fields and To 7, it becomes 4, which is raw column 5
    // with the indicator.
    To = std::clamp(To, 0, FieldCount() - 1);
    int raw = To + indicatorOffset_;
    // On the same column it only scrolls it into view when it lies left of the shown columns.
    if (To == SelectedIndex()) {
        if (raw < LeftCol()) SetLeftCol(raw);
        return;
    }
    // What is typed in the cell goes into its own field before the cell is
    // left: a refused text keeps the user in the cell, selected to retype.
    try {
        dataLink_.UpdateRecord();
    } catch (...) {
        if (InplaceEditor() && InplaceEditor()->Visible()) InplaceEditor()->SelectAll();
        throw;
    }
    // Keeps a ColExit handler that calls MoveCol itself from running ColExit a second time.
    if (!inColExit_) {
        int before = Col();
        {
            TFlagScope busy(inColExit_);
            ColExit();
        }
        // The handler moved the column itself.
        if (Col() != before) return;
    }
    HideEditor();
    MoveColRow(raw, Row(), true, true);
    // userChange_ is set by a click that also changes the row. The editor then waits until the
    // record has moved.
    if (options_.Contains(dgAlwaysShowEditor) && !userChange_ && !IsCustomEditCell(Col(), Row())) ShowEditor();
    if (OnColEnter) OnColEnter(this);
}

// Walks the columns, wrapping to the next or prior record, and skips columns without a tab stop.
// Example: 3 fields, going forward from 2: at reaches 3, nextRow runs, at becomes 0. It stops if
// it comes back to the start, and the record may have moved by then.
void TQmCustomDBGrid::tab(bool GoForward) {
    int count = FieldCount();
    if (count == 0) return;
    int start = SelectedIndex();
    int at = start;
    while (true) {
        if (GoForward) {
            if (++at >= count) {
                nextRow(true);
                at = 0;
            }
        } else if (--at < 0) {
            priorRow();
            at = count - 1;
        }
        if (at == start) return;
        if (TabStops(at + indicatorOffset_)) {
            MoveCol(at);
            return;
        }
    }
}

void TQmCustomDBGrid::deleteCurrent() {
    // A list to pick from deletes nothing it shows.
    if (picksOnly()) return;
    // A handler takes the delete over entirely. No checks or question are made.
    if (OnDeleteRecord) {
        OnDeleteRecord(this);
        return;
    }
    TDataSet* ds = dataLink_.DataSet();
    if (readOnly_ || !ds->CanModify() || ds->IsEmpty()) return;
    if (options_.Contains(dgConfirmDelete) &&
        MessageDlg(SDeleteRecordQuestion, mtConfirmation, mbOKCancel) == mrCancel)
        return;
    ds->Delete();
}

// ---- keyboard

void TQmCustomDBGrid::KeyDown(Word& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // The base handler may set Key to 0 to mark the key as used.
    if (Key == 0 || !dataLink_.Active() || !CanGridAcceptKey(Key, Shift)) return;
    TDataSet* ds = dataLink_.DataSet();
    bool rowSelect = options_.Contains(dgRowSelect);
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        case VK_UP:
        // Goes to the first or last buffered row. Example: ActiveRecord 3 of 10 gives MoveBy(-3)
        // for Up and MoveBy(6) for Down.
        case VK_PRIOR: ds->MoveBy(-dataLink_.ActiveRecord()); break;
        case VK_DOWN:
        case VK_NEXT: ds->MoveBy(dataLink_.RecordCount() - dataLink_.ActiveRecord() - 1); break;
        case VK_LEFT: MoveCol(0); break;
        case VK_RIGHT: MoveCol(FieldCount() - 1); break;
        case VK_HOME: ds->First(); break;
        case VK_END: ds->Last(); break;
        case VK_DELETE: deleteCurrent(); break;
        default: break;
        }
        return;
    }
    // With one field or row selection there are no columns to move across, so Home and End move
    // through records.
    bool wholeRows = rowSelect || ds->FieldCount() == 1;
    switch (Key) {
    case VK_UP: priorRow(); break;
    case VK_DOWN: nextRow(true); break;
    case VK_LEFT:
        if (rowSelect) priorRow();
        else MoveCol(SelectedIndex() - 1);
        break;
    case VK_RIGHT:
        if (rowSelect) nextRow(false);
        else MoveCol(SelectedIndex() + 1);
        break;
    case VK_HOME:
        if (wholeRows) ds->First();
        else MoveCol(0);
        break;
    case VK_END:
        if (wholeRows) ds->Last();
        else MoveCol(FieldCount() - 1);
        break;
    case VK_NEXT: ds->MoveBy(VisibleRowCount()); break;
    case VK_PRIOR: ds->MoveBy(-VisibleRowCount()); break;
    case VK_TAB:
        // Alt+Tab is ignored.
        if (!Shift.Contains(ssAlt)) tab(!Shift.Contains(ssShift));
        break;
    case VK_ESCAPE:
        dataLink_.Reset();
        if (!options_.Contains(dgAlwaysShowEditor)) HideEditor();
        break;
    case VK_INSERT:
        if (!readOnly_) ds->Insert();
        break;
    // F2 opens the editor on the current cell.
    case VK_F2: SetEditorMode(true); break;
    default: break;
    }
}

void TQmCustomDBGrid::KeyPress(char& Key) {
    // Enter writes the typed text into the record before the base grid handles the key, unless the
    // editor is always shown.
    if (Key == '\r' && !options_.Contains(dgAlwaysShowEditor)) dataLink_.UpdateRecord();
    TCustomGrid::KeyPress(Key);
}

// ---- mouse

bool TQmCustomDBGrid::acquireFocus() {
    // The check is skipped when acquireFocus_ is off or the grid cannot take focus, and the action
    // goes ahead.
    if (!acquireFocus_ || !CanFocus()) return true;
    if (!Focused()) SetFocus();
    if (GridOrEditorFocused()) return true;
    // A window clicked while not active (no window manager activates it at
    // the click) gives the keyboard to its active control once it is
    // activated: the grid, if the focus came to it.
    TForm* form = GetParentForm(this);
    return form && !form->Active() && IsActiveControl();
}

void TQmCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!acquireFocus()) return;
    // The double click was already handled by DblClick, so its second press does nothing here.
    if (Shift.Contains(ssDouble) && Button == mbLeft) return;  // DblClick has run
    // A press on a sizing line writes the typed text before the base grid starts resizing.
    if (Sizing(X, Y)) {
        dataLink_.UpdateRecord();
        TCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    TGridCoord cell = MouseCoord(X, Y);
    // With column resizing on, a title press starts a drag that moves a column.
    if (options_.Contains(dgColumnResize) && cell.Y >= 0 && cell.Y < titleOffset_) {
        dataLink_.UpdateRecord();
        TCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (dataLink_.Active() && cell.X >= 0 && cell.Y >= 0) {
        // A click on the current cell opens its editor, unless the cell has its own control.
        if (cell.X == Col() && cell.Y == Row()) {
            if (!IsCustomEditCell(cell.X, cell.Y)) ShowEditor();
        } else {
            // The column moves first, then the record. Example: on row 2, a click on row 5 gives
            // MoveBy(3).
            bool otherRow = cell.Y >= titleOffset_ && cell.Y != Row();
            userChange_ = otherRow;
            try {
                // A click on the indicator column moves no column.
                if (cell.X >= FixedCols()) MoveCol(cell.X - indicatorOffset_);
            } catch (...) {
                userChange_ = false;
                throw;
            }
            userChange_ = false;
            if (otherRow) dataLink_.DataSet()->MoveBy(cell.Y - Row());
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TQmCustomDBGrid::TimedScroll(TGridScrollDirections Direction) {
    if (dataLink_.Active()) {
        TDataSet* ds = dataLink_.DataSet();
        // Dragging past an edge moves one record beyond the buffer. Example: ActiveRecord 0 gives
        // MoveBy(-1), and RecordCount 10 with ActiveRecord 9 gives MoveBy(1).
        if (Direction.Contains(sdUp)) ds->MoveBy(-1 - dataLink_.ActiveRecord());
        if (Direction.Contains(sdDown)) ds->MoveBy(dataLink_.RecordCount() - dataLink_.ActiveRecord());
    }
    // Vertical moves were made through the dataset, so the base grid only gets sideways scrolls.
    Direction.Exclude(sdUp);
    Direction.Exclude(sdDown);
    if (!Direction.Empty()) TCustomGrid::TimedScroll(Direction);
}

// ---- column sizing and moving

void TQmCustomDBGrid::ColWidthsChanged() {
    // Widths the layout sets itself, or widths made when updateFieldWidths_ is off, leave
    // DisplayWidth unchanged.
    if (layoutInProgress_ || !updateFieldWidths_ || !dataLink_.Active()) return;
    int digit = textWidth(*Font(), "0");
    if (digit <= 0) return;
    ++updateLock_;
    try {
        // The inverse of SetColumnAttributes, rounded. Example: digit 7 and width 74 give
        // (74+3-3)/7 = 10. The lock keeps each DisplayWidth change from rebuilding the layout
        // mid-loop, and one rebuild follows.
        for (int i = 0; i < FieldCount(); ++i)
            Fields(i)->SetDisplayWidth((ColWidths(i + indicatorOffset_) + digit / 2 - 3) / digit);
    } catch (...) {
        --updateLock_;
        throw;
    }
    --updateLock_;
    LayoutChanged();
}

// Receives raw grid column indexes. The dataset's field order is changed to match, and the layout
// is rebuilt from it.
void TQmCustomDBGrid::ColumnMoved(int FromIndex, int ToIndex) {
    TField* from = Fields(FromIndex - indicatorOffset_);
    TField* to = Fields(ToIndex - indicatorOffset_);
    if (from && to) from->SetIndex(to->Index());
    LayoutChanged();
}

// ---- in-place editor

std::string TQmCustomDBGrid::GetEditText(int, int) {
    TField* field = SelectedField();
    // Caches the text the editor takes, which recordChanged and updateActive compare against.
    editText_ = field ? field->EditText() : std::string();
    return editText_;
}

void TQmCustomDBGrid::SetEditText(int ACol, int, const std::string& Value) {
    // The text only goes into the field when the link's UpdateData runs.
    editText_ = Value;
    dataLink_.Modified(Fields(ACol - indicatorOffset_));
}

std::string TQmCustomDBGrid::GetEditMask(int, int) {
    TField* field = SelectedField();
    return field ? field->EditMask() : std::string();
}

int TQmCustomDBGrid::GetEditLimit() {
    auto* field = dynamic_cast<TStringField*>(SelectedField());
    // Only string fields limit the length. 0 means no limit.
    return field ? field->Size() : 0;
}

bool TQmCustomDBGrid::CanEditAcceptKey(char Key) {
    TField* field = SelectedField();
    return dataLink_.Active() && FieldCount() > 0 && field && field->IsValidChar(Key);
}

bool TQmCustomDBGrid::CanEditModify() {
    TField* field = SelectedField();
    if (readOnly_ || !dataLink_.Active() || dataLink_.ReadOnly() || !field || !field->CanModify()) return false;
    // Puts the dataset into edit mode. A refusal keeps the editor read-only.
    if (!dataLink_.Edit()) return false;
    dataLink_.Modified(field);
    return true;
}

bool TQmCustomDBGrid::CanEditShow() { return updateLock_ == 0 && TCustomGrid::CanEditShow(); }

void TQmCustomDBGrid::ExitGrid() {
    if (!dataLink_.Active()) return;
    TDataSet* ds = dataLink_.DataSet();
    try {
        // An untouched insert is dropped on exit when dgCancelOnExit is set, unless a subclass
        // forbids it. Otherwise the typed text is written.
        if (options_.Contains(dgCancelOnExit) && freshInsert() && mayCancelOnExit())
            ds->Cancel();
        else
            dataLink_.UpdateRecord();
    } catch (...) {
        // A failed write sends the focus back to the grid before the error goes on.
        if (CanFocus()) SetFocus();
        throw;
    }
}

// ---- drawing

bool TQmCustomDBGrid::HighlightCell(int, int, const std::string&, TGridDrawState AState) {
    // Unfocused grids show their selection only with dgAlwaysShowSelection.
    return AState.Contains(gdSelected) && (options_.Contains(dgAlwaysShowSelection) || Focused());
}

bool TQmCustomDBGrid::paintHighlight(int ACol, int ARow, const std::string& Value, TGridDrawState AState) {
    const bool highlight = HighlightCell(ACol, ARow, Value, AState);
    // Highlight colours are set even when only OnDrawDataCell paints the cell.
    if (highlight) {
        Canvas()->Brush()->SetColor(clHighlight);
        Canvas()->Font()->SetColor(clHighlightText);
    }
    return highlight;
}

void TQmCustomDBGrid::useDataFont() {
    Canvas()->Font()->Assign(*Font());
    if (!Enabled()) Canvas()->Font()->SetColor(clGrayText);
}

void TQmCustomDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TCanvas* canvas = Canvas();
    bool fixed = AState.Contains(gdFixed);
    if (fixed)
        canvas->Font()->Assign(titleFont_);
    else
        useDataFont();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(fixed ? titleColor_ : Color());
    int column = ACol - indicatorOffset_;
    // Rows above titleOffset_ are titles, and a title column with no field gets empty text.
    if (ARow < titleOffset_) {
        const bool titled = column >= 0 && Fields(column);
        writeText(ARect, 2, 2, titled ? columnTitle(column) : std::string(), taLeftJustify);
    } else if (!dataLink_.Active()) {
        canvas->FillRect(ARect);
    } else if (ACol < indicatorOffset_) {
        canvas->FillRect(ARect);
        if (recordOfRow(ARow) == dataLink_.ActiveRecord()) {
            drawIndicator(ARect);
            // Records the row that shows the indicator.
            selectedRow_ = ARow;
        }
    } else {
        withRecordOfRow(ARow, [&] {
            TField* field = Fields(column);
            std::string value = field ? field->DisplayText() : std::string();
            bool highlight = paintHighlight(ACol, ARow, value, AState);
            // With defaultDrawing_ off, only OnDrawDataCell puts content in the cell.
            if (defaultDrawing_) writeText(ARect, 2, 2, value, fieldAlignment(field));
            if (OnDrawDataCell) OnDrawDataCell(this, ARect, field, AState);
            // The focus frame appears on the current cell only when a single cell is selected and
            // the grid is the active control.
            if (defaultDrawing_ && highlight && !options_.Contains(dgRowSelect) && IsActiveControl())
                canvas->DrawFocusRect(ARect);
        });
    }
    // A 1-pixel highlight on the top and left edges of fixed cells gives them a raised look, and
    // it is drawn only where grid lines are on.
    if (fixed && Ctl3D()) {
        canvas->Brush()->SetColor(clBtnHighlight);
        if (options_.Contains(dgRowLines)) canvas->FillRect(Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + 1));
        if (options_.Contains(dgColLines)) canvas->FillRect(Rect(ARect.Left, ARect.Top, ARect.Left + 1, ARect.Bottom));
    }
}
