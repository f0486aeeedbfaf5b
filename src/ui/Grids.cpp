/*
 * Implements a scrollable grid control with leading fixed rows and columns, a current cell, and an
 * in-place masked editor. TCustomGrid keeps one width and tab stop per column and one height per
 * row in vectors, plus current_ (the focused cell) and topLeft_ (the first scrollable cell shown).
 * The geometry helpers sum cell sizes and trailing lines, first over the fixed cells and then from
 * topLeft_, to map between cells and pixels for painting, hit testing and scrolling. Layout
 * changes go through layoutChanged, which clamps topLeft_, refreshes the scroll bars and repaints.
 * UpdateEdit creates the TInplaceEdit lazily, loads it from the cell recorded in
 * inplaceCol_/inplaceRow_, and the editor writes its text back and hands navigation keys to the
 * grid. Mouse drags run through gridState_ for selecting, column sizing and column moving, with a
 * timer that scrolls while a selecting drag is held outside the scrollable area.
 */
#include "ui/Grids.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

#include "base/FlagScope.h"
#include "base/PropertySetter.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/MessageBeep.h"
#include "ui/RepaintingSetter.h"
#include "ui/Text1252.h"

namespace {
// Interval of the drag-selection timer; each tick moves the view by at most one cell per
// direction.
constexpr unsigned kSelectTimerMs = 60;
// How near a column border the mouse must be to drag it.
constexpr int kSizingMargin = 3;
// Thrown by setFixed when the requested fixed count would leave no scrollable column or row.
inline const std::string SFixedColTooBig = "Fixed column count must be less than column count";
inline const std::string SFixedRowTooBig = "Fixed row count must be less than row count";
}  // namespace

// ---------------------------------------------------------------- TInplaceEdit

TInplaceEdit::TInplaceEdit(TCustomGrid* Grid) : TMaskEdit(Grid), grid_(Grid) {
    // The editor starts hidden, without a border and out of the tab order; it is a child of the
    // grid, so the rects UpdateEdit passes to Move are in the grid's client coordinates.
    SetBorderStyle(bsNone);
    SetTabStop(false);
    SetVisible(false);
    SetParent(Grid);
}

// loading_ stays set for the whole reload, so Change calls fired by these setters never write text
// back into a cell; Modified is reset last so that only the user's edits count for UpdateText.
void TInplaceEdit::UpdateContents() {
    TFlagScope busy(loading_);
    SetText("");
    SetEditMask(grid_->GetEditMask(grid_->Col(), grid_->Row()));
    SetText(grid_->GetEditText(grid_->Col(), grid_->Row()));
    SetMaxLength(grid_->GetEditLimit());
    SetModified(false);
}

// The grid's focus is read before Show and BringToFront, and the editor takes the focus only if
// the grid had it, so an editor shown over an unfocused grid (with goAlwaysShowEditor, say) leaves
// the focus where it is.
void TInplaceEdit::Move(const TRect& Rect) {
    SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    bool gridFocused = grid_->Focused();
    Show();
    BringToFront();
    if (gridFocused && CanFocus()) SetFocus();
}

// Writes back on every change, so the cell follows the editor as the user types; once HideEdit or
// InvalidateEditor sets inplaceCol_ to -1 nothing is written back.
void TInplaceEdit::Change() {
    TMaskEdit::Change();
    // The text is the cell's the editor was loaded for, wherever the
    // current cell has moved meanwhile.
    if (!loading_ && grid_->inplaceCol_ >= 0 && grid_->inplaceRow_ >= 0)
        grid_->SetEditText(grid_->inplaceCol_, grid_->inplaceRow_, Text());
}

// The grid is told first, so its Enter logic (guarded by focusInside_) runs before the editor's
// own.
void TInplaceEdit::DoEnter() {
    grid_->EditorEntered();
    TMaskEdit::DoEnter();
}

// The editor's own exit runs first; the grid then decides whether the focus has left both the grid
// and its editor.
void TInplaceEdit::DoExit() {
    TMaskEdit::DoExit();
    grid_->EditorExited();
}

// Key is cleared after the grid has handled it, so neither the form's OnKeyDown nor the editor's
// base KeyDown in KeyDown sees it again.
void TInplaceEdit::sendToGrid(Word& Key, TShiftState Shift) {
    grid_->KeyDown(Key, Shift);
    Key = 0;
}

// Decides which keys move between cells and which edit text. Vertical moves, paging, Escape and F2
// always go to the grid and return at once. Left goes to the grid only with Ctrl or with the caret
// at 0 and nothing selected, so pressing Left in the middle of the text moves the caret; Right is
// the same at the end of the text. Home and End go to the grid only with Ctrl. Plain Delete is
// dropped when CanEditModify refuses changes. Tab goes to the grid unless Alt is held.
void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
    auto atStart = [this] { return SelStart() == 0 && SelLength() == 0; };
    auto atEnd = [this] { return SelStart() >= static_cast<int>(Text().size()) && SelLength() == 0; };
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
    case VK_F2: sendToGrid(Key, Shift); return;
    case VK_INSERT:
        if (Shift.Empty()) sendToGrid(Key, Shift);
        break;
    case VK_LEFT:
        if (Shift.Contains(ssCtrl) || atStart()) sendToGrid(Key, Shift);
        break;
    case VK_RIGHT:
        if (Shift.Contains(ssCtrl) || atEnd()) sendToGrid(Key, Shift);
        break;
    case VK_HOME:
    case VK_END:
        if (Shift.Contains(ssCtrl)) sendToGrid(Key, Shift);
        break;
    case VK_DELETE:
        if (Shift.Contains(ssCtrl))
            sendToGrid(Key, Shift);
        else if (!grid_->CanEditModify())
            Key = 0;
        break;
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) sendToGrid(Key, Shift);
        break;
    default: break;
    }
    // A key the editor keeps is still the grid's key for the form: its
    // OnKeyDown hears it (Enter in a cell, say) before the editor acts.
    if (Key != 0 && grid_->OnKeyDown) grid_->OnKeyDown(grid_, Key, Shift);
    if (Key != 0) TMaskEdit::KeyDown(Key, Shift);
}

// The grid's KeyPress runs first; it clears Enter to toggle editor mode unless goAlwaysShowEditor
// is set, so Enter reaches the switch below only in that mode. Printable characters that
// CanEditAcceptKey rejects beep and are dropped.
void TInplaceEdit::KeyPress(char& Key) {
    grid_->KeyPress(Key);
    auto uch = static_cast<unsigned char>(Key);
    if (uch >= 32 && !grid_->CanEditAcceptKey(Key)) {
        Key = 0;
        MessageBeep(0);
    }
    switch (Key) {
    case '\t':
    // Tab and Escape are handled as KeyDown keys, so their characters must not reach the edit
    // control.
    case '\x1b': Key = 0; break;
    case '\r':
        // Enter switches between everything selected and no selection.
        if (SelStart() == 0 && SelLength() == static_cast<int>(Text().size()))
            SetSelLength(0);
        else
            SelectAll();
        Key = 0;
        break;
    // Backspace, Ctrl+V and Ctrl+X change the text, so they are dropped when the cell refuses
    // changes.
    case '\b':
    case '\x16':
    case '\x18':
        if (!grid_->CanEditModify()) Key = 0;
        break;
    default:
        if (static_cast<unsigned char>(Key) >= 32 && !grid_->CanEditModify()) Key = 0;
        break;
    }
    if (Key != 0) TMaskEdit::KeyPress(Key);
}

// Claiming Tab under goTabs keeps the form's focus navigation from taking it; KeyDown then hands
// it to the grid, which moves to the next tab-stop cell.
bool TInplaceEdit::wantsKey(Word Key, TShiftState Shift) const {
    if (Key == VK_TAB && grid_->Options().Contains(goTabs)) return true;
    return TMaskEdit::wantsKey(Key, Shift);
}

// ---------------------------------------------------------------- TCustomGrid

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    // colWidths_ and tabStops_ hold one entry per column and rowHeights_ one per row; the grid
    // starts with five of each at the default sizes.
    colWidths_.assign(5, defaultColWidth_);
    tabStops_.assign(5, true);
    rowHeights_.assign(5, defaultRowHeight_);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
    updateScrollBars();
}

TCustomGrid::~TCustomGrid() = default;

// Throws for an index outside 0..ColCount()-1 and otherwise returns it, so it can sit inside a
// subscript.
int TCustomGrid::checkedColumn(int Index) const {
    if (Index < 0 || Index >= ColCount()) throw EInvalidGridOperation(SGridIndexOutOfRange);
    return Index;
}

int TCustomGrid::checkedRow(int Index) const {
    if (Index < 0 || Index >= RowCount()) throw EInvalidGridOperation(SGridIndexOutOfRange);
    return Index;
}

// Counts above MaxGridColumns throw and counts below 1 become 1. The fixed count is lowered to
// keep one scrollable column: with 2 fixed columns and Value 2, fixedCols_ becomes 1. New columns
// get the default width and a tab stop, and current_.X is clamped into the new scrollable range.
void TCustomGrid::SetColCount(int Value) {
    if (Value > MaxGridColumns) throw EInvalidGridOperation(SGridTooManyColumns);
    Value = std::max(Value, 1);
    if (Value == ColCount()) return;
    if (Value <= fixedCols_) fixedCols_ = Value - 1;
    colWidths_.resize(Value, defaultColWidth_);
    tabStops_.resize(Value, true);
    current_.X = std::clamp(current_.X, fixedCols_, Value - 1);
    layoutChanged();
}

// Rows follow the same rules as SetColCount, with no upper limit on the count.
void TCustomGrid::SetRowCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == RowCount()) return;
    if (Value <= fixedRows_) fixedRows_ = Value - 1;
    rowHeights_.resize(Value, defaultRowHeight_);
    current_.Y = std::clamp(current_.Y, fixedRows_, Value - 1);
    layoutChanged();
}

void TCustomGrid::SetFixedCols(int Value) {
    setFixed(fixedCols_, Value, ColCount(), SFixedColTooBig, topLeft_.X, current_.X);
}

void TCustomGrid::SetFixedRows(int Value) {
    setFixed(fixedRows_, Value, RowCount(), SFixedRowTooBig, topLeft_.Y, current_.Y);
}

// Shared by the column and row setters. Value must lie in 0..Count-1 so at least one scrollable
// cell remains. The current cell and topLeft_ are pushed out of the new fixed part.
void TCustomGrid::setFixed(int& Fixed, int Value, int Count, const std::string& TooBig, int& TopLeft, int& Current) {
    if (Value == Fixed) return;
    if (Value < 0) throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (Value >= Count) throw EInvalidGridOperation(TooBig);
    // A grid scrolled to its start stays at its start.
    if (TopLeft == Fixed) TopLeft = Value;
    Fixed = Value;
    Current = std::max(Current, Fixed);
    TopLeft = std::max(TopLeft, Fixed);
    layoutChanged();
}

void TCustomGrid::SetDefaultColWidth(int Value) {
    setDefaultSize(defaultColWidth_, colWidths_, Value, &TCustomGrid::ColWidthsChanged);
}

void TCustomGrid::SetDefaultRowHeight(int Value) {
    setDefaultSize(defaultRowHeight_, rowHeights_, Value, &TCustomGrid::RowHeightsChanged);
}

// Overwrites every existing size with the new default, not just sizes added later, and always
// relayouts, even if the value is unchanged.
void TCustomGrid::setDefaultSize(int& Default, std::vector<int>& Sizes, int Value, void (TCustomGrid::*Told)()) {
    Default = Value;
    std::fill(Sizes.begin(), Sizes.end(), Value);
    layoutChanged(Told);
}

// topLeft_ is clamped before the scroll bars are updated, so their ranges and positions are
// computed from a valid first cell; the Told hook runs before the repaint.
void TCustomGrid::layoutChanged(void (TCustomGrid::*Told)()) {
    clampTopLeft();
    updateScrollBars();
    if (Told) (this->*Told)();
    Invalidate();
}

// Equal values do nothing, so repeated setting causes no relayout or hook call.
void TCustomGrid::setSize(int& Size, int Value, void (TCustomGrid::*Told)()) {
    if (Size == Value) return;
    Size = Value;
    layoutChanged(Told);
}

// The size accessors throw EInvalidGridOperation for indexes out of range, through checkedColumn
// and checkedRow.
int TCustomGrid::ColWidths(int Index) const { return colWidths_[checkedColumn(Index)]; }

void TCustomGrid::SetColWidths(int Index, int Value) {
    setSize(colWidths_[checkedColumn(Index)], Value, &TCustomGrid::ColWidthsChanged);
}

int TCustomGrid::RowHeights(int Index) const { return rowHeights_[checkedRow(Index)]; }

void TCustomGrid::SetRowHeights(int Index, int Value) {
    setSize(rowHeights_[checkedRow(Index)], Value, &TCustomGrid::RowHeightsChanged);
}

bool TCustomGrid::TabStops(int Index) const { return tabStops_[checkedColumn(Index)]; }

void TCustomGrid::SetTabStops(int Index, bool Value) { tabStops_[checkedColumn(Index)] = Value; }

void TCustomGrid::SetGridLineWidth(int Value) {
    // Negative widths are stored as 0; the line width enters every cell extent, so the layout is
    // redone.
    setThen(gridLineWidth_, std::max(Value, 0), [this] { layoutChanged(); });
}

// Editor visibility follows the new options: without goEditing editor mode is switched off and the
// editor hidden; goAlwaysShowEditor switches editor mode on; otherwise an editor not in editor
// mode is hidden (HideEdit leaves editorMode_ as it is). The line options change cell extents,
// hence the relayout.
void TCustomGrid::SetOptions(TGridOptions Value) {
    if (Value == options_) return;
    options_ = Value;
    if (!options_.Contains(goEditing)) HideEditor();
    else if (options_.Contains(goAlwaysShowEditor)) ShowEditor();
    else if (!editorMode_) HideEdit();
    layoutChanged();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
    if (Value == scrollBars_) return;
    scrollBars_ = Value;
    // Bars that are no longer allowed are hidden here, because updateScrollBars only touches the
    // bars the style allows.
    if (Value != ssHorizontal && Value != ssBoth) ShowScrollBar(sbHorizontal, false);
    if (Value != ssVertical && Value != ssBoth) ShowScrollBar(sbVertical, false);
    updateScrollBars();
}

// These colours and Ctl3D affect painting only, not the layout.
void TCustomGrid::SetFixedColor(TColor Value) { repaintWith(this, fixedColor_, Value); }

void TCustomGrid::SetFixedLineColor(TColor Value) { repaintWith(this, fixedLineColor_, Value); }

void TCustomGrid::SetLineColor(TColor Value) { repaintWith(this, lineColor_, Value); }

void TCustomGrid::SetCtl3D(bool Value) { repaintWith(this, ctl3D_, Value); }

// ---- geometry

int TCustomGrid::colLineWidth(int ACol) const {
    bool line = options_.Contains(ACol < fixedCols_ ? goFixedVertLine : goVertLine);
    return line ? gridLineWidth_ : 0;
}

int TCustomGrid::rowLineWidth(int ARow) const {
    bool line = options_.Contains(ARow < fixedRows_ ? goFixedHorzLine : goHorzLine);
    return line ? gridLineWidth_ : 0;
}

// A cell's extent is its size plus its trailing line, e.g. width 64 with a line of 1 gives 65.
// Index is not range-checked.
int TCustomGrid::cellExtent(bool Columns, int Index) const {
    return Columns ? colWidths_[Index] + colLineWidth(Index) : rowHeights_[Index] + rowLineWidth(Index);
}

// Sums extents over [From, To). Once the sum reaches Limit the loop stops, so the result is exact
// only while it stays below Limit.
int TCustomGrid::extent(bool Columns, int From, int To, int Limit) const {
    int sum = 0;
    for (int i = From; i < To && sum < Limit; ++i) sum += cellExtent(Columns, i);
    return sum;
}

int TCustomGrid::fixedWidth() const { return extent(true, 0, fixedCols_); }

int TCustomGrid::fixedHeight() const { return extent(false, 0, fixedRows_); }

// Fixed columns are measured from 0, and scrollable ones from the end of the fixed part through
// the columns from topLeft_.X; columns scrolled off to the left give -1. With one fixed column and
// all extents 65, and topLeft_.X 3, column 5 starts at 65 + 65 + 65 = 195.
int TCustomGrid::columnLeft(int ACol) const {
    if (ACol < fixedCols_) return extent(true, 0, ACol);
    if (ACol < topLeft_.X) return -1;
    return fixedWidth() + extent(true, topLeft_.X, ACol);
}

// When the limit cuts the sum short the result is at or below ClientHeight, which CellRect treats
// as invisible.
int TCustomGrid::rowTop(int ARow) const {
    if (ARow < fixedRows_) return extent(false, 0, ARow);
    if (ARow < topLeft_.Y) return -1;
    // Rows below the client area are not summed.
    return fixedHeight() + extent(false, topLeft_.Y, ARow, ClientHeight() - fixedHeight());
}

// Returns an empty rect for cells out of range, scrolled off to the left or top, or starting
// beyond the client area; a visible cell is clipped at the right and bottom edges and does not
// include its grid lines.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return {};
    int left = columnLeft(ACol);
    int top = rowTop(ARow);
    if (left < 0 || top < 0 || left >= ClientWidth() || top >= ClientHeight()) return {};
    int right = std::min(left + colWidths_[ACol], ClientWidth());
    int bottom = std::min(top + rowHeights_[ARow], ClientHeight());
    return Rect(left, top, right, bottom);
}

// Walks the fixed cells and then the scrollable cells from topLeft_, counting each line as part of
// the cell before it. With one fixed column of extent 65, topLeft_.X 3 and extents 65, X = 70
// passes the fixed column at 65 and lands in column 3, which ends at 130. A point outside the
// client area or past the last cell gives (-1, -1).
TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
    TGridCoord none{-1, -1};
    if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return none;
    auto find = [](int P, int fixed, int first, int count, auto extent) {
        int pos = 0;
        for (int i = 0; i < fixed; ++i) {
            pos += extent(i);
            if (P < pos) return i;
        }
        for (int i = first; i < count; ++i) {
            pos += extent(i);
            if (P < pos) return i;
        }
        return -1;
    };
    int col = find(X, fixedCols_, topLeft_.X, ColCount(), [this](int c) { return cellExtent(true, c); });
    int row = find(Y, fixedRows_, topLeft_.Y, RowCount(), [this](int r) { return cellExtent(false, r); });
    if (col < 0 || row < 0) return none;
    return {col, row};
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    TGridCoord c = MouseCoord(X, Y);
    ACol = c.X;
    ARow = c.Y;
}

// Counts only the columns that fit wholly (their line may be clipped) and reports at least 1,
// since the result is used as a page size for Ctrl+Left/Right and scrolling.
int TCustomGrid::VisibleColCount() const {
    int room = ClientWidth() - fixedWidth();
    int used = 0, count = 0;
    for (int c = topLeft_.X; c < ColCount(); ++c) {
        if (used + colWidths_[c] > room) break;
        used += cellExtent(true, c);
        ++count;
    }
    return std::max(count, 1);
}

// Past the last row it goes on measuring rows of the default height, so the count is a page of
// rows even at the end of the grid; every row uses the goHorzLine width. A height of 0 or less
// ends the loop, which otherwise would never stop.
int TCustomGrid::VisibleRowCount() const {
    int room = ClientHeight() - fixedHeight();
    int line = options_.Contains(goHorzLine) ? gridLineWidth_ : 0;
    int used = 0, count = 0;
    for (int r = topLeft_.Y;; ++r) {
        int h = r < RowCount() ? rowHeights_[r] : defaultRowHeight_;
        if (h <= 0 || used + h > room) break;
        used += h + line;
        ++count;
    }
    return std::max(count, 1);
}

int TCustomGrid::maxFirstCell(bool Columns) const {
    const std::vector<int>& sizes = Columns ? colWidths_ : rowHeights_;
    int fixed = Columns ? fixedCols_ : fixedRows_;
    int room = Columns ? ClientWidth() - fixedWidth() : ClientHeight() - fixedHeight();
    int first = static_cast<int>(sizes.size()) - 1;
    int used = cellExtent(Columns, first);
    while (first - 1 >= fixed && used + sizes[first - 1] <= room) {
        --first;
        used += cellExtent(Columns, first);
    }
    return std::max(first, fixed);
}

int TCustomGrid::maxLeftCol() const { return maxFirstCell(true); }

int TCustomGrid::maxTopRow() const { return maxFirstCell(false); }

// Only clamps and reports a change; callers update the scroll bars and repaint.
void TCustomGrid::clampTopLeft() {
    TGridCoord old = topLeft_;
    topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, maxLeftCol()));
    topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, maxTopRow()));
    if (!(old == topLeft_)) TopLeftChanged();
}

// One cell, or under goRowSelect the whole scrollable part of the current row.
TGridRect TCustomGrid::Selection() const {
    if (options_.Contains(goRowSelect)) return {fixedCols_, current_.Y, ColCount() - 1, current_.Y};
    return {current_.X, current_.Y, current_.X, current_.Y};
}

// ---- current cell and scrolling

void TCustomGrid::SetCol(int Value) {
    // Goes through FocusCell, so OnSelectCell can refuse the move, the cell is scrolled into view,
    // the editor follows and Click fires; indexes out of range throw in MoveColRow.
    if (Value != current_.X) FocusCell(Value, current_.Y, true);
}

void TCustomGrid::SetRow(int Value) {
    if (Value != current_.Y) FocusCell(current_.X, Value, true);
}

void TCustomGrid::SetLeftCol(int Value) {
    if (Value != topLeft_.X) MoveTopLeft(Value, topLeft_.Y);
}

void TCustomGrid::SetTopRow(int Value) {
    if (Value != topLeft_.Y) MoveTopLeft(topLeft_.X, Value);
}

// Under goRowSelect the whole row is drawn as selected, so the whole row must be repainted.
void TCustomGrid::invalidateCurrent() {
    if (options_.Contains(goRowSelect))
        InvalidateRow(current_.Y);
    else
        InvalidateCell(current_.X, current_.Y);
}

// Indexes are checked before OnSelectCell is asked; a refused move leaves both the current cell
// and the scroll position alone. The old and new cells are both repainted to move the highlight.
void TCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show) {
    (void)MoveAnchor;  // one cell is the whole selection
    checkedColumn(ACol);
    checkedRow(ARow);
    if (!SelectCell(ACol, ARow)) return;
    if (ACol != current_.X || ARow != current_.Y) {
        invalidateCurrent();
        current_ = {ACol, ARow};
        invalidateCurrent();
    }
    if (Show) scrollIntoView(ACol, ARow);
}

// UpdateEdit and Click run even when SelectCell refused the move.
void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
    MoveColRow(ACol, ARow, MoveAnchor, true);
    UpdateEdit();
    Click();
}

// Under goRowSelect only rows scroll. Moving forward advances the first column one at a time until
// the target's right edge fits: with client width 300, fixed width 65 and columns of width 64 and
// extent 65, target 5 from left 1 needs 389, from 2 needs 324, and from 3 needs 259, so left stops
// at 3.
void TCustomGrid::scrollIntoView(int ACol, int ARow) {
    int left = topLeft_.X, top = topLeft_.Y;
    if (ACol >= fixedCols_ && !options_.Contains(goRowSelect)) {
        if (ACol < left) left = ACol;
        else
            while (left < ACol) {
                if (fixedWidth() + extent(true, left, ACol) + colWidths_[ACol] <= ClientWidth()) break;
                ++left;
            }
    }
    if (ARow >= fixedRows_) {
        if (ARow < top) top = ARow;
        else
            while (top < ARow) {
                if (fixedHeight() + extent(false, top, ARow) + rowHeights_[ARow] <= ClientHeight()) break;
                ++top;
            }
    }
    if (left != topLeft_.X || top != topLeft_.Y) MoveTopLeft(left, top);
}

// The target is clamped to the valid range; an unchanged result does nothing. Otherwise the bars,
// a full repaint, the event and then UpdateEdit follow, the last moving or hiding the editor for
// the current cell's new rect.
void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
    TGridCoord old = topLeft_;
    topLeft_.X = std::clamp(ALeft, fixedCols_, std::max(fixedCols_, maxLeftCol()));
    topLeft_.Y = std::clamp(ATop, fixedRows_, std::max(fixedRows_, maxTopRow()));
    if (old == topLeft_) return;
    updateScrollBars();
    Invalidate();
    TopLeftChanged();
    UpdateEdit();
}

// Overridable hook; by default it only fires OnTopLeftChanged.
void TCustomGrid::TopLeftChanged() {
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// Empty hooks a derived grid overrides; ColumnMoved is where a subclass would move its own cell
// data, since MoveColumn only moves sizes and tab stops.
void TCustomGrid::ColWidthsChanged() {}

void TCustomGrid::RowHeightsChanged() {}

void TCustomGrid::ColumnMoved(int, int) {}

// Allows the move unless an OnSelectCell handler sets the flag to false.
bool TCustomGrid::SelectCell(int ACol, int ARow) {
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
    return can;
}

// The width and tab stop travel together, and current_.X is shifted so it stays on the same
// column: with current 3, moving column 1 to 4 shifts columns 2 to 4 left by one, so current
// becomes 2. Both indexes are checked before anything changes.
void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
    checkedColumn(FromIndex);
    checkedColumn(ToIndex);
    if (FromIndex == ToIndex) return;
    int width = colWidths_[FromIndex];
    bool stop = tabStops_[FromIndex];
    colWidths_.erase(colWidths_.begin() + FromIndex);
    tabStops_.erase(tabStops_.begin() + FromIndex);
    colWidths_.insert(colWidths_.begin() + ToIndex, width);
    tabStops_.insert(tabStops_.begin() + ToIndex, stop);
    if (current_.X == FromIndex)
        current_.X = ToIndex;
    else if (FromIndex < current_.X && ToIndex >= current_.X)
        --current_.X;
    else if (FromIndex > current_.X && ToIndex <= current_.X)
        ++current_.X;
    ColumnMoved(FromIndex, ToIndex);
    Invalidate();
}

void TCustomGrid::updateScrollBars() {
    auto update = [this](TScrollBarKind kind, int first, int last, int pos) {
        bool needed = last > first;
        if (needed != ScrollBarVisible(kind)) ShowScrollBar(kind, needed);
        if (!needed) return;
        SetScrollRange(kind, 0, last - first);
        SetScrollPos(kind, pos - first);
    };
    // A bar that appears takes room from the other direction: two passes settle it.
    for (int pass = 0; pass < 2; ++pass) {
        if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
            update(sbHorizontal, fixedCols_, maxLeftCol(), topLeft_.X);
        if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
            update(sbVertical, fixedRows_, maxTopRow(), topLeft_.Y);
    }
}

// Bar positions are mapped back by adding the fixed count; dragging the thumb scrolls only under
// goThumbTracking, and MoveTopLeft clamps overshoots such as a page down past the end. The base
// Scroll runs for every kind.
void TCustomGrid::Scroll(TScrollBarKind Kind, TScrollCode Code, int Pos) {
    bool horizontal = Kind == sbHorizontal && (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth);
    bool vertical = Kind == sbVertical && (scrollBars_ == ssVertical || scrollBars_ == ssBoth);
    if (horizontal || vertical) {
        int first = horizontal ? fixedCols_ : fixedRows_;
        int at = horizontal ? topLeft_.X : topLeft_.Y;
        int page = horizontal ? VisibleColCount() : VisibleRowCount();
        int last = horizontal ? maxLeftCol() : maxTopRow();
        int to = at;
        switch (Code) {
        case scLineUp: to = at - 1; break;
        case scLineDown: to = at + 1; break;
        case scPageUp: to = at - page; break;
        case scPageDown: to = at + page; break;
        case scPosition: to = first + Pos; break;
        case scTrack:
            if (options_.Contains(goThumbTracking)) to = first + Pos;
            break;
        case scTop: to = first; break;
        case scBottom: to = last; break;
        default: break;
        }
        if (horizontal)
            MoveTopLeft(to, topLeft_.Y);
        else
            MoveTopLeft(topLeft_.X, to);
    }
    TCustomControl::Scroll(Kind, Code, Pos);
}

// ---- invalidation

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
    // Off-screen cells need no repaint.
    TRect r = CellRect(ACol, ARow);
    if (r.IsEmpty()) return;
    // With the grid lines, which belong to the cell.
    Handle()->update(r.Left, r.Top, r.Width() + gridLineWidth_, r.Height() + gridLineWidth_);
}

void TCustomGrid::InvalidateRow(int ARow) {
    // The row's top and height come from its cell in column 0, and the repaint spans the full
    // client width.
    TRect r = CellRect(0, ARow);
    if (r.IsEmpty()) return;
    Handle()->update(0, r.Top, ClientWidth(), r.Height() + gridLineWidth_);
}

void TCustomGrid::InvalidateCol(int ACol) {
    TRect r = CellRect(ACol, 0);
    if (r.IsEmpty()) return;
    Handle()->update(r.Left, 0, r.Width() + gridLineWidth_, ClientHeight());
}

// ---- painting

void TCustomGrid::Paint() {
    bool focusedGrid = IsActiveControl();
    int width = ClientWidth(), height = ClientHeight();
    auto rows = [&](auto each) {
        int y = 0;
        for (int r = 0; r < fixedRows_ && y < height; ++r) {
            each(r, y);
            y += cellExtent(false, r);
        }
        for (int r = topLeft_.Y; r < RowCount() && y < height; ++r) {
            each(r, y);
            y += cellExtent(false, r);
        }
    };
    rows([&](int r, int y) {
        int x = 0;
        auto cell = [&](int c) {
            TRect R = Bounds(x, y, colWidths_[c], rowHeights_[r]);
            paintCell(c, r, R, focusedGrid);
            paintLines(c, r, R);
            x += cellExtent(true, c);
        };
        for (int c = 0; c < fixedCols_ && x < width; ++c) cell(c);
        for (int c = topLeft_.X; c < ColCount() && x < width; ++c) cell(c);
    });
}

// Fixed cells get only gdFixed and the fixed colour. A selected cell is highlighted unless it is
// also the focused cell, which is highlighted only with goDrawFocusSelected or goRowSelect. With
// defaultDrawing_ off nothing is filled and no focus rect is drawn, so DrawCell paints the whole
// cell.
void TCustomGrid::paintCell(int ACol, int ARow, const TRect& R, bool focusedGrid) {
    TGridDrawState state;
    bool fixed = ACol < fixedCols_ || ARow < fixedRows_;
    if (fixed) {
        state.Include(gdFixed);
    } else {
        TGridRect sel = Selection();
        if (ACol >= sel.Left && ACol <= sel.Right && ARow >= sel.Top && ARow <= sel.Bottom)
            state.Include(gdSelected);
        if (focusedGrid && ACol == current_.X && ARow == current_.Y) state.Include(gdFocused);
    }
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(*Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(fixed ? fixedColor_ : Color());
    if (defaultDrawing_) {
        bool drawSelected = state.Contains(gdSelected) &&
                            (!state.Contains(gdFocused) || options_.Contains(goDrawFocusSelected) ||
                             options_.Contains(goRowSelect));
        if (drawSelected) {
            canvas->Brush()->SetColor(clHighlight);
            canvas->Font()->SetColor(clHighlightText);
        }
        canvas->FillRect(R);
    }
    DrawCell(ACol, ARow, R, state);
    // An editor that is always shown covers the focused cell, so its focus rect is skipped.
    bool editorOverCell = options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor);
    if (defaultDrawing_ && state.Contains(gdFocused) && !editorOverCell && !options_.Contains(goRowSelect)) {
        canvas->Brush()->SetColor(Color());
        canvas->Font()->SetColor(Font()->Color());
        canvas->DrawFocusRect(R);
    }
}

// The vertical line runs down through the horizontal line's height, so the corner between them is
// filled; fixed cells use fixedLineColor_.
void TCustomGrid::paintLines(int ACol, int ARow, const TRect& R) {
    int vertical = colLineWidth(ACol);
    int horizontal = rowLineWidth(ARow);
    if (vertical == 0 && horizontal == 0) return;
    TCanvas* canvas = Canvas();
    bool fixed = ACol < fixedCols_ || ARow < fixedRows_;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(fixed ? fixedLineColor_ : lineColor_);
    if (vertical > 0) canvas->FillRect(Rect(R.Right, R.Top, R.Right + vertical, R.Bottom + horizontal));
    if (horizontal > 0) canvas->FillRect(Rect(R.Left, R.Bottom, R.Right, R.Bottom + horizontal));
}

// Overridable; by default it leaves the cell's content to OnDrawCell.
void TCustomGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// ---- in-place editor

std::string TCustomGrid::GetEditText(int, int) { return {}; }
// Default storage hooks keep no data; a subclass overrides them to give the editor text and a mask
// and to store its edits. The limit is passed to SetMaxLength as is.
void TCustomGrid::SetEditText(int, int, const std::string&) {}
std::string TCustomGrid::GetEditMask(int, int) { return {}; }
int TCustomGrid::GetEditLimit() { return 0; }
bool TCustomGrid::CanEditAcceptKey(char) { return true; }
bool TCustomGrid::CanEditModify() { return true; }
bool TCustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

// Needs goEditing without goRowSelect and editor mode on, and then either goAlwaysShowEditor or
// the grid or its editor holding the focus.
bool TCustomGrid::CanEditShow() {
    bool editing = options_.Contains(goEditing) && !options_.Contains(goRowSelect);
    return editing && editorMode_ && (options_.Contains(goAlwaysShowEditor) || IsActiveControl() ||
                                      GridOrEditorFocused());
}

// The editor is created with the grid as owner and parent, once, on its first showing in
// UpdateEdit.
TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::SetEditorMode(bool Value) {
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

// Editor mode is set even when CanEditShow refuses; the editor then appears on a later UpdateEdit,
// from DoEnter, Resize or MoveTopLeft.
void TCustomGrid::ShowEditor() {
    editorMode_ = true;
    UpdateEdit();
}

// HideEditor ends editor mode; HideEdit only commits the text and hides the widget.
void TCustomGrid::HideEditor() {
    editorMode_ = false;
    HideEdit();
}

// Forgetting the loaded cell makes the next UpdateEdit reload the editor even though the current
// cell has not moved, and HideEdit then writes nothing back.
void TCustomGrid::InvalidateEditor() {
    inplaceCol_ = -1;
    inplaceRow_ = -1;
    UpdateEdit();
}

// The editor is made lazily and reloaded when the current cell moved. HideEdit runs before load so
// the old text is committed to the old cell while inplaceCol_ still names it. CanEditShow is
// checked again because hiding and loading run overridable code and may move the focus it depends
// on; a current cell scrolled off screen hides the editor.
void TCustomGrid::UpdateEdit() {
    if (!CanEditShow()) return;
    auto load = [this] {
        inplaceCol_ = current_.X;
        inplaceRow_ = current_.Y;
        inplaceEdit_->UpdateContents();
        inplaceEdit_->SelectAll();
    };
    if (!inplaceEdit_) {
        inplaceEdit_ = CreateEditor();
        load();
    } else if (current_.X != inplaceCol_ || current_.Y != inplaceRow_) {
        HideEdit();
        load();
    }
    if (CanEditShow()) {
        TRect r = CellRect(current_.X, current_.Y);
        if (r.IsEmpty())
            inplaceEdit_->Hide();
        else
            inplaceEdit_->Move(r);
    }
}

// Only modified text is committed, and only while a cell is loaded; clearing Modified afterwards
// keeps the same text from being written twice.
void TCustomGrid::UpdateText() {
    if (inplaceEdit_ && inplaceCol_ >= 0 && inplaceRow_ >= 0 && inplaceEdit_->Modified()) {
        SetEditText(inplaceCol_, inplaceRow_, inplaceEdit_->Text());
        editorTextTaken();
    }
}

void TCustomGrid::editorTextTaken() {
    if (inplaceEdit_) inplaceEdit_->SetModified(false);
}

// If SetEditText throws, the editor is detached from its cell and hidden before the exception goes
// on.
void TCustomGrid::HideEdit() {
    if (!inplaceEdit_) return;
    bool hadFocus = inplaceEdit_->Focused();
    try {
        UpdateText();
    } catch (...) {
        inplaceCol_ = inplaceRow_ = -1;
        inplaceEdit_->Hide();
        throw;
    }
    inplaceCol_ = inplaceRow_ = -1;
    // The grid takes the focus before its editor goes: hiding a focused
    // editor would hand the focus to the next control, and the grid would
    // hear Exit and Enter again. The editor is not shown again meanwhile.
    if (hadFocus && CanFocus()) {
        TFlagScope busy(hidingEditor_);
        SetFocus();
    }
    inplaceEdit_->Hide();
}

// ---- focus

bool TCustomGrid::isInside(const TWinControl* Control) const {
    for (const TControl* c = Control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

bool TCustomGrid::IsActiveControl() const {
    TForm* form = GetParentForm(this);
    return form && form->ActiveControl() == this;
}

bool TCustomGrid::GridOrEditorFocused() const {
    return Focused() || (inplaceEdit_ && inplaceEdit_->Focused());
}

// focusInside_ lets the base Enter run once while the focus moves between the grid and its editor.
// While HideEdit moves the focus here, hidingEditor_ keeps UpdateEdit from showing the editor
// again.
void TCustomGrid::DoEnter() {
    invalidateCurrent();
    if (!focusInside_) {
        focusInside_ = true;
        TCustomControl::DoEnter();
    }
    if (!hidingEditor_) UpdateEdit();
}

// When the focus goes to the editor or another child of the grid no Exit is reported; otherwise
// the editor is hidden, focusInside_ cleared and the exit reported.
void TCustomGrid::DoExit() {
    invalidateCurrent();
    KillFocus();
    TForm* form = GetParentForm(this);
    if (form && form->ActiveControl() != this && isInside(form->ActiveControl())) return;
    if (inplaceEdit_ && inplaceEdit_->Visible()) inplaceEdit_->Hide();
    focusInside_ = false;
    ExitGrid();
    TCustomControl::DoExit();
}

// The editor taking the focus from outside counts as entering the grid; from the grid itself
// focusInside_ is already set.
void TCustomGrid::EditorEntered() {
    if (focusInside_) return;
    focusInside_ = true;
    TCustomControl::DoEnter();
}

// Exit is reported only when the form's active control is outside the grid and the grid had
// reported an Enter.
void TCustomGrid::EditorExited() {
    TForm* form = GetParentForm(this);
    if (form && isInside(form->ActiveControl())) return;
    if (!focusInside_) return;
    focusInside_ = false;
    ExitGrid();
    TCustomControl::DoExit();
}

// ---- keyboard

bool TCustomGrid::wantsKey(Word Key, TShiftState Shift) const {
    if (Key == VK_TAB) return options_.Contains(goTabs) && !options_.Contains(goRowSelect) && !Shift.Contains(ssCtrl);
    return TCustomControl::wantsKey(Key, Shift);
}

// The base KeyDown runs first, so an OnKeyDown handler can clear the key, and CanGridAcceptKey can
// refuse it. Moves are worked out on copies: the view is scrolled first, then the target is
// clamped to the scrollable cells and focused. Ctrl+Up scrolls without moving the current cell,
// and Ctrl+PgUp/PgDn go to the first and last visible row.
void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    if (!CanGridAcceptKey(Key, Shift)) {
        Key = 0;
        return;
    }
    bool rowSelect = options_.Contains(goRowSelect);
    TGridCoord cur = current_;
    TGridCoord topLeft = topLeft_;
    int pageHeight = VisibleRowCount();
    int pageWidth = VisibleColCount();
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        case VK_UP: --topLeft.Y; break;
        case VK_DOWN: ++topLeft.Y; break;
        case VK_LEFT:
            if (!rowSelect) {
                cur.X -= pageWidth;
                topLeft.X -= pageWidth;
            }
            break;
        case VK_RIGHT:
            if (!rowSelect) {
                cur.X += pageWidth;
                topLeft.X += pageWidth;
            }
            break;
        case VK_PRIOR: cur.Y = topLeft_.Y; break;
        case VK_NEXT: cur.Y = topLeft_.Y + pageHeight - 1; break;
        case VK_HOME:
            cur.X = fixedCols_;
            cur.Y = fixedRows_;
            break;
        case VK_END:
            cur.X = ColCount() - 1;
            cur.Y = RowCount() - 1;
            break;
        default: break;
        }
    } else {
        switch (Key) {
        case VK_UP: --cur.Y; break;
        case VK_DOWN: ++cur.Y; break;
        case VK_LEFT:
            if (rowSelect) --topLeft.X;
            else --cur.X;
            break;
        case VK_RIGHT:
            if (rowSelect) ++topLeft.X;
            else ++cur.X;
            break;
        case VK_NEXT:
            cur.Y += pageHeight;
            topLeft.Y += pageHeight;
            break;
        case VK_PRIOR:
            cur.Y -= pageHeight;
            topLeft.Y -= pageHeight;
            break;
        case VK_HOME:
            if (rowSelect) cur.Y = fixedRows_;
            else cur.X = fixedCols_;
            break;
        case VK_END:
            if (rowSelect) cur.Y = RowCount() - 1;
            else cur.X = ColCount() - 1;
            break;
        // Tab steps across the row and wraps to the next row (Shift+Tab backwards), skipping
        // columns without a tab stop and ending on the starting column if none has one. With stops
        // at columns 1 and 3 only, from column 1 Tab lands on 3, and from 3 on column 1 of the
        // next row.
        case VK_TAB:
            if (!Shift.Contains(ssAlt)) {
                bool back = Shift.Contains(ssShift);
                do {
                    if (back) {
                        if (--cur.X < fixedCols_) {
                            cur.X = ColCount() - 1;
                            if (--cur.Y < fixedRows_) cur.Y = RowCount() - 1;
                        }
                    } else if (++cur.X >= ColCount()) {
                        cur.X = fixedCols_;
                        if (++cur.Y >= RowCount()) cur.Y = fixedRows_;
                    }
                } while (!tabStops_[cur.X] && cur.X != current_.X);
            }
            break;
        case VK_F2: SetEditorMode(true); break;
        default: break;
        }
    }
    if (!(topLeft == topLeft_)) MoveTopLeft(topLeft.X, topLeft.Y);
    // Clamping keeps arrows at an edge on the first or last scrollable cell, e.g. Up from the
    // first scrollable row does nothing.
    cur.X = std::clamp(cur.X, fixedCols_, ColCount() - 1);
    cur.Y = std::clamp(cur.Y, fixedRows_, RowCount() - 1);
    if (!(cur == current_)) FocusCell(cur.X, cur.Y, !Shift.Contains(ssShift));
}

// Enter toggles the editor unless it is always shown.
void TCustomGrid::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    if (Key == '\r' && !options_.Contains(goAlwaysShowEditor)) {
        SetEditorMode(!editorMode_);
        Key = 0;
    }
}

// Backspace and printable bytes (32 and up, except DEL) open the editor; bytes of 128 and up count
// as printable.
bool TCustomGrid::typesIntoCell(char Key) {
    auto uch = static_cast<unsigned char>(Key);
    return Key == '\b' || (uch >= 32 && Key != '\x7f');
}

// A character typed on the grid opens the editor and is passed on to it, so typing starts editing
// the current cell.
void TCustomGrid::charInput(char Key) {
    if (!options_.Contains(goEditing) || !typesIntoCell(Key)) return;
    ShowEditor();
    if (inplaceEdit_ && inplaceEdit_->Visible()) inplaceEdit_->SendChar(Key);
}

bool TCustomGrid::handleEvent(QWidget* source, QEvent* event) {
    // Only key presses on the grid's own widget take the character path below.
    if (event->type() != QEvent::KeyPress || source != Handle()) return TCustomControl::handleEvent(source, event);
    // The class library's key path handles the raw key and hands what is
    // left back as a copy, which the control does not take: that copy is
    // the character reaching the grid itself.
    if (TCustomControl::handleEvent(source, event)) return true;
    // A key its editor left unused comes up to the grid too: it is not
    // handed back to the editor (a key goes between them once).
    if (!isKeyCopyFor(source)) return true;
    // Text that converts to anything but a single character is dropped.
    std::string text = fromQString(static_cast<QKeyEvent*>(event)->text());
    if (text.size() == 1) charInput(text[0]);
    return true;
}

// ---- mouse

bool TCustomGrid::Sizing(int X, int Y) const {
    if (!options_.Contains(goColSizing) || Y < 0 || Y >= fixedHeight()) return false;
    int x = fixedWidth();
    auto border = [&](int c) {
        x += colWidths_[c];
        bool hit = X >= x - kSizingMargin && X <= x + colLineWidth(c) + kSizingMargin;
        x += colLineWidth(c);
        return hit;
    };
    for (int c = topLeft_.X; c < ColCount() && x < ClientWidth(); ++c)
        if (border(c)) return true;
    return false;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Taking the focus first may run DoEnter and UpdateEdit before the press is handled.
    if (CanFocus() && !Focused()) SetFocus();
    lastMouseX_ = X;
    lastMouseY_ = Y;
    // Double clicks start no drag.
    if (Button == mbLeft && !Shift.Contains(ssDouble)) {
        if (Sizing(X, Y)) {
            // The column whose right border is nearest the press.
            int x = fixedWidth();
            sizingIndex_ = -1;
            for (int c = topLeft_.X; c < ColCount(); ++c) {
                x += colWidths_[c];
                if (X >= x - kSizingMargin && X <= x + colLineWidth(c) + kSizingMargin) {
                    sizingIndex_ = c;
                    sizingOrigin_ = colWidths_[c];
                    break;
                }
                x += colLineWidth(c);
            }
            if (sizingIndex_ >= 0) {
                gridState_ = gsColSizing;
                sizingStart_ = X;
            }
        } else {
            TGridCoord hit = MouseCoord(X, Y);
            if (hit.X >= fixedCols_ && hit.Y >= fixedRows_) {
                // In editing mode a press on the current cell opens the editor and elsewhere moves
                // to the cell without starting a drag selection.
                if (options_.Contains(goEditing) && !options_.Contains(goRowSelect)) {
                    if (hit == current_) {
                        ShowEditor();
                    } else {
                        MoveColRow(hit.X, hit.Y, true, true);
                        UpdateEdit();
                    }
                    Click();
                } else {
                    // Outside editing mode the drag starts before the move, so the timer can
                    // scroll while the button is held.
                    beginSelecting();
                    MoveColRow(hit.X, hit.Y, true, true);
                }
            } else if (options_.Contains(goColMoving) && hit.Y >= 0 && hit.Y < fixedRows_ && hit.X >= fixedCols_) {
                gridState_ = gsColMoving;
                moveIndex_ = hit.X;
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
    lastMouseX_ = X;
    lastMouseY_ = Y;
    // During a drag the current cell follows the pointer without scrolling; the timer does the
    // scrolling.
    if (gridState_ == gsSelecting) {
        TGridCoord hit = MouseCoord(X, Y);
        if (hit.X >= fixedCols_ && hit.Y >= fixedRows_ && !(hit == current_)) MoveColRow(hit.X, hit.Y, false, false);
    } else if (gridState_ == gsNormal && options_.Contains(goColSizing)) {
        SetCursor(Sizing(X, Y) ? crHSplit : crDefault);
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The state is reset first, so the drag is over whatever the handler does.
    TGridState state = gridState_;
    gridState_ = gsNormal;
    switch (state) {
    case gsSelecting:
        stopTimer();
        {
            TGridCoord hit = MouseCoord(X, Y);
            if (hit.X >= fixedCols_ && hit.Y >= fixedRows_ && !(hit == current_)) MoveColRow(hit.X, hit.Y, false, false);
        }
        UpdateEdit();
        Click();
        break;
    case gsColSizing: endSizing(X, Y); break;
    case gsColMoving: endMoving(X); break;
    default: break;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Abandons a drag without applying a size or a move.
void TCustomGrid::CancelMode() {
    stopTimer();
    gridState_ = gsNormal;
    sizingIndex_ = -1;
    moveIndex_ = -1;
    TCustomControl::CancelMode();
}

// The new width is the starting width plus the drag distance, not below 0: starting at 64 from X
// 129 and released at 150 gives 85.
void TCustomGrid::endSizing(int X, int) {
    if (sizingIndex_ < 0 || sizingIndex_ >= ColCount()) return;
    SetColWidths(sizingIndex_, std::max(0, sizingOrigin_ + X - sizingStart_));
    sizingIndex_ = -1;
}

void TCustomGrid::endMoving(int X) {
    // The release X is clamped into the client area, so a release outside picks the edge column;
    // only the column under X matters, read on the top row.
    int y = fixedRows_ > 0 ? 0 : fixedHeight();
    TGridCoord hit = MouseCoord(std::clamp(X, 0, std::max(0, ClientWidth() - 1)), y);
    if (hit.X >= fixedCols_ && moveIndex_ >= fixedCols_ && hit.X != moveIndex_) MoveColumn(moveIndex_, hit.X);
    moveIndex_ = -1;
}

// The timer runs only while selecting by drag; MouseUp and CancelMode stop it.
void TCustomGrid::beginSelecting() {
    gridState_ = gsSelecting;
    startTimer();
}

void TCustomGrid::startTimer() {
    // The timer is created once with the grid as owner and reused for later drags.
    if (!timer_) {
        timer_ = new TTimer(this);
        timer_->SetInterval(kSelectTimerMs);
        timer_->OnTimer = [this](TObject*) { timerFired(); };
    }
    timer_->SetEnabled(true);
}

void TCustomGrid::stopTimer() {
    if (timer_) timer_->SetEnabled(false);
}

void TCustomGrid::timerFired() {
    if (gridState_ != gsSelecting) {
        stopTimer();
        return;
    }
    // The direction comes from the last pointer position: over the fixed part or past the left
    // edge scrolls left, beyond the right edge right, and the same for rows, so a pointer held
    // below the grid scrolls down every tick.
    TGridScrollDirections direction;
    if (lastMouseX_ < fixedWidth()) direction.Include(sdLeft);
    if (lastMouseX_ >= ClientWidth()) direction.Include(sdRight);
    if (lastMouseY_ < fixedHeight()) direction.Include(sdUp);
    if (lastMouseY_ >= ClientHeight()) direction.Include(sdDown);
    if (!direction.Empty()) TimedScroll(direction);
}

namespace {

// One axis of a timed scroll. A step back moves the first scrollable cell back
// (not into the fixed part) and the current cell onto it; a step on moves the
// current cell just past the visible ones and the first cell on (not past the
// last first cell that still fills the window).
void timedScrollStep(bool Back, bool On, int Fixed, int MaxFirst, int Visible, int& First, int& Current) {
    // For example, with First 4, Visible 5 and MaxFirst 10, a step on sets Current to 9, the cell
    // just past the visible 4..8, and First to 5.
    if (Back && First > Fixed) {
        --First;
        Current = First;
    }
    if (On && First < MaxFirst) {
        Current = First + Visible;
        ++First;
    }
}

}  // namespace

// Both axes are worked out on copies and clamped; the view is scrolled before the current cell
// moves without its own scrolling. OnSelectCell can refuse the cell move while the scroll stays.
void TCustomGrid::TimedScroll(TGridScrollDirections Direction) {
    TGridCoord cur = current_;
    TGridCoord topLeft = topLeft_;
    timedScrollStep(Direction.Contains(sdLeft), Direction.Contains(sdRight), fixedCols_, maxLeftCol(),
                    VisibleColCount(), topLeft.X, cur.X);
    timedScrollStep(Direction.Contains(sdUp), Direction.Contains(sdDown), fixedRows_, maxTopRow(), VisibleRowCount(),
                    topLeft.Y, cur.Y);
    cur.X = std::clamp(cur.X, fixedCols_, ColCount() - 1);
    cur.Y = std::clamp(cur.Y, fixedRows_, RowCount() - 1);
    MoveTopLeft(topLeft.X, topLeft.Y);
    if (!(cur == current_)) MoveColRow(cur.X, cur.Y, false, false);
}

// A new client size changes the last first cell, so topLeft_ is clamped and the bars refreshed,
// and the editor is moved to the current cell's new rect.
void TCustomGrid::Resize() {
    clampTopLeft();
    updateScrollBars();
    TCustomControl::Resize();
    UpdateEdit();
}
