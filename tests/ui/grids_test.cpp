// The custom grid on a shown form: geometry, the current cell with its
// SelectCell veto and Click, the in-place editor and its hooks, the Delete
// key between grid and editor, column sizing and moving by dragging in the
// title row, timed scrolling, and the colours a render shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/Keyboard.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/MessageBeep.h"
#include "ui/OffscreenRender.h"

namespace {

// A grid of texts "c,r" that records what the base asks of it.
class TextGrid : public TCustomGrid {
public:
    // Passes the owner straight to the base; every recording field below starts empty or at zero,
    // so each test gets a grid with no history.
    explicit TextGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

    // Texts stored by SetEditText, keyed by (column, row). An entry here replaces the generated
    // text in both drawing and editing, because DrawCell and GetEditText both read through text().
    std::map<std::pair<int, int>, std::string> cells;
    std::vector<std::pair<int, int>> refused;  // cells SelectCell refuses
    std::vector<std::pair<int, int>> asked;    // every SelectCell call
    // Raised by every Click, so tests can compare it with the number of attempted moves.
    int clicks = 0;
    int topLeftChanges = 0;
    int widthChanges = 0;
    // (from, to) pairs handed to ColumnMoved, in call order.
    std::vector<std::pair<int, int>> moves;
    // Each direction set TimedScroll received, whether or not the base then scrolled.
    std::vector<TGridScrollDirections> timedScrolls;
    std::string acceptOnly;  // CanEditAcceptKey: only these characters ("" = all)
    // Returned by CanEditModify; false makes the editor drop further typed changes.
    bool modifiable = true;
    // Returned by GetEditLimit, which the editor shows as its MaxLength.
    int limit = 0;

    using TCustomGrid::HideEditor;
    using TCustomGrid::ShowEditor;
    // Public way to drive the protected TimedScroll without a mouse drag and timer; it goes
    // through the override, so the call is recorded as well.
    void scrollOnTimer(TGridScrollDirections Direction) { TimedScroll(Direction); }

    // Counts before passing on, so a click counts even when SelectCell refused the move.
    void Click() override {
        ++clicks;
        TCustomGrid::Click();
    }

protected:
    // Records every request first, then vetoes the cells listed in refused; any other cell is left
    // to the base's own decision, so its checks stay in force.
    bool SelectCell(int ACol, int ARow) override {
        asked.emplace_back(ACol, ARow);
        for (auto& r : refused)
            if (r == std::make_pair(ACol, ARow)) return false;
        return TCustomGrid::SelectCell(ACol, ARow);
    }
    // Writes the cell text 2 pixels in from the top-left, then lets the base add its own drawing.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override {
        Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, text(ACol, ARow));
        TCustomGrid::DrawCell(ACol, ARow, ARect, AState);
    }
    void TopLeftChanged() override {
        ++topLeftChanges;
        TCustomGrid::TopLeftChanged();
    }
    // Counts width changes, including any the grid makes during setup or showing, which is why the
    // sizing test resets it first.
    void ColWidthsChanged() override { ++widthChanges; }
    void ColumnMoved(int FromIndex, int ToIndex) override { moves.emplace_back(FromIndex, ToIndex); }
    // Records the direction set before the base steps, so a test sees what was asked even where
    // nothing can scroll.
    void TimedScroll(TGridScrollDirections Direction) override {
        timedScrolls.push_back(Direction);
        TCustomGrid::TimedScroll(Direction);
    }
    // The editor opens with the same text the cell draws.
    std::string GetEditText(int ACol, int ARow) override { return text(ACol, ARow); }
    // Stores every edit, so the map follows each keystroke the editor accepts, not only the final
    // text.
    void SetEditText(int ACol, int ARow, const std::string& Value) override { cells[{ACol, ARow}] = Value; }
    int GetEditLimit() override { return limit; }
    // An empty acceptOnly lets every key through; otherwise a key outside the string is refused.
    bool CanEditAcceptKey(char Key) override {
        return acceptOnly.empty() || acceptOnly.find(Key) != std::string::npos;
    }
    bool CanEditModify() override { return modifiable; }

private:
    // Falls back to column and row joined by a comma: (2,3) with no entry gives "2,3".
    std::string text(int ACol, int ARow) {
        auto it = cells.find({ACol, ARow});
        return it != cells.end() ? it->second : std::to_string(ACol) + "," + std::to_string(ARow);
    }
};

// Builds a 5x5 grid of 50x20 cells in a 400x300 form before each test and destroys the form after
// it.
class GridTest : public ::testing::Test {
protected:
    // Clearing the beep log lets each test count only its own beeps. Scroll bars are off, so the
    // whole 300x200 client area holds cells, as every coordinate below assumes; with 1-pixel grid
    // lines each column repeats every 51 pixels and each row every 21.
    void SetUp() override {
        Application->Initialize();
        clearMessageBeeps();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        // The form is owner and parent; the test keeps only this raw pointer and does not delete
        // the grid itself.
        grid = new TextGrid(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(0, 0, 300, 200);
        grid->SetScrollBars(ssNone);
        grid->SetColCount(5);
        grid->SetRowCount(5);
        grid->SetDefaultColWidth(50);
        grid->SetDefaultRowHeight(20);
    }
    // The raw grid pointer is not used after the form is released.
    void TearDown() override { form.reset(); }

    // Key and mouse tests need the grid focused and the pending show processed first; pure
    // geometry tests skip this.
    void show() {
        form->Show();
        grid->SetFocus();
        Application->ProcessMessages();
    }

    // Sends a synthetic mouse event straight to the grid's widget, with its local position and the
    // global point mapped from it. The changing button is always the left one, while buttons gives
    // the held state, so a release passes Qt::NoButton.
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) {
        QPointF p(x, y);
        QMouseEvent e(type, p, grid->Handle()->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->Handle(), &e);
    }
    // The grid sees one jump from start to end, with no positions in between.
    void drag(int x0, int y0, int x1, int y1) {
        mouse(QEvent::MouseButtonPress, x0, y0);
        mouse(QEvent::MouseMove, x1, y1);
        mouse(QEvent::MouseButtonRelease, x1, y1, Qt::NoButton);
    }

    std::unique_ptr<TForm> form;
    TextGrid* grid = nullptr;
};

// Column 0 is 30 wide and row 0 25 high; each cell starts one pixel past the previous cell's edge,
// so (1,1) starts at 31,26 and spans 50x20 to 81,46, and (2,3), after rows 26..46 and 47..67,
// starts at 82,68.
TEST_F(GridTest, CellsLieSideBySideWithTheirGridLinesAndTheFixedOnesStayPut) {
    grid->SetColWidths(0, 30);
    grid->SetRowHeights(0, 25);
    EXPECT_EQ(grid->CellRect(0, 0), Rect(0, 0, 30, 25));
    EXPECT_EQ(grid->CellRect(1, 1), Rect(31, 26, 81, 46));
    EXPECT_EQ(grid->CellRect(2, 3), Rect(82, 68, 132, 88));
    struct Case {
        int x, y;
        TGridCoord cell;
    };
    for (const Case& c : std::vector<Case>{{0, 0, {0, 0}},
                                           {30, 25, {0, 0}},  // the lines belong to the cell before
                                           {31, 26, {1, 1}},
                                           {100, 50, {2, 2}},
                                           {250, 10, {-1, -1}},  // right of the last column
                                           {-1, 5, {-1, -1}}})
        EXPECT_EQ(grid->MouseCoord(c.x, c.y), c.cell) << c.x << "," << c.y;

    // With ten columns there is room to scroll: left column 2 takes the place right after the
    // fixed column, at x 31, and column 1 gets an empty rectangle.
    grid->SetColCount(10);
    grid->SetLeftCol(2);
    EXPECT_EQ(grid->CellRect(1, 1), TRect{}) << "scrolled off";
    EXPECT_EQ(grid->CellRect(2, 1), Rect(31, 26, 81, 46));
    EXPECT_EQ(grid->CellRect(0, 1), Rect(0, 26, 30, 46)) << "fixed columns stay";
    EXPECT_EQ(grid->MouseCoord(40, 30), (TGridCoord{2, 1}));
}

TEST_F(GridTest, VisibleRowCountComesFromTheClientSizeNotFromTheRows) {
    grid->SetRowCount(2);
    // 200 high: a fixed row of 21, then rows of 21 pixels: 8 fit.
    EXPECT_EQ(grid->VisibleRowCount(), 8);
    grid->SetRowCount(100);
    EXPECT_EQ(grid->VisibleRowCount(), 8);
    // At 105 high: (105 - 21) / 21 leaves 4 whole rows.
    grid->SetHeight(105);
    EXPECT_EQ(grid->VisibleRowCount(), 4);
    EXPECT_EQ(grid->VisibleColCount(), 4);  // 300 wide: 51 fixed, then 4 of 51
}

TEST_F(GridTest, KeysMoveTheCurrentCellAndClickAfterEveryAttemptRefusedOrNot) {
    grid->SetRowCount(30);
    show();
    grid->refused = {{2, 2}};
    struct Case {
        Word key;
        TShiftState shift;
        TGridCoord after;
        int clicks;
    };
    // Each key acts from where the last case left off, starting at (1,1). Clicks rise on every
    // attempt, including the refused move into (2,2), but not on Left at column 1, where no move
    // is tried. Page Down from row 1 goes to 9, one page of 8 visible rows; Ctrl+End reaches
    // column 4, row 29.
    const std::vector<Case> cases = {
        {VK_RIGHT, {}, {2, 1}, 1},
        {VK_DOWN, {}, {2, 1}, 2},  // (2,2) refused: stays, still clicks
        {VK_LEFT, {}, {1, 1}, 3},
        {VK_LEFT, {}, {1, 1}, 3},  // at the fixed column: no attempt
        {VK_END, {}, {4, 1}, 4},
        {VK_HOME, {}, {1, 1}, 5},
        {VK_NEXT, {}, {1, 9}, 6},
        {VK_HOME, {ssCtrl}, {1, 1}, 7},
        {VK_END, {ssCtrl}, {4, 29}, 8},
    };
    for (const Case& c : cases) {
        grid->SendKey(c.key, c.shift);
        EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), c.after) << "key " << c.key;
        EXPECT_EQ(grid->clicks, c.clicks) << "key " << c.key;
    }
    // Row 29 lies far below the 8 visible rows, so reaching it must have moved the top row.
    EXPECT_GT(grid->TopRow(), 1) << "the last row was scrolled into view";
}

TEST_F(GridTest, TabStepsOverColumnsWithoutTabStopAndWraps) {
    // Tab moves the current cell only with goTabs among the options.
    grid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goTabs});
    show();
    grid->SetTabStops(2, false);
    // From (1,1), Tab skips column 2 and lands on 3.
    grid->SendKey(VK_TAB);
    EXPECT_EQ(grid->Col(), 3);
    grid->SendKey(VK_TAB);
    // Column 4, then past the last column it wraps to the first non-fixed column of the next row.
    grid->SendKey(VK_TAB);
    EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), (TGridCoord{1, 2}));
    // Shift+Tab from (1,2) wraps back to the last column of the row above.
    grid->SendKey(VK_TAB, {ssShift});
    EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), (TGridCoord{4, 1}));
}

TEST_F(GridTest, AClickOnACellSelectsItAndClicksOnRelease) {
    show();
    // x 130 lies in column 2 (102 to 152) and y 50 in row 2 (42 to 62); the cell is taken on
    // press, while Click waits for the release.
    mouse(QEvent::MouseButtonPress, 130, 50);
    EXPECT_EQ(grid->clicks, 0);
    mouse(QEvent::MouseButtonRelease, 130, 50, Qt::NoButton);
    EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), (TGridCoord{2, 2}));
    EXPECT_EQ(grid->clicks, 1);
    // 170,70 falls in (3,3), now refused: the current cell stays, yet the release still clicks.
    grid->refused = {{3, 3}};
    mouse(QEvent::MouseButtonPress, 170, 70);
    mouse(QEvent::MouseButtonRelease, 170, 70, Qt::NoButton);
    EXPECT_EQ((TGridCoord{grid->Col(), grid->Row()}), (TGridCoord{2, 2})) << "refused";
    EXPECT_EQ(grid->clicks, 2);
}

TEST_F(GridTest, TheEditorOpensOverTheCurrentCellAndHandsItsTextBack) {
    grid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing});
    // Six becomes the editor's MaxLength below.
    grid->limit = 6;
    show();
    grid->SendKey(VK_F2);
    ASSERT_TRUE(grid->EditorMode());
    TInplaceEdit* editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Visible());
    // The editor covers exactly the current cell, (1,1) just after showing.
    EXPECT_EQ(editor->BoundsRect(), grid->CellRect(1, 1));
    EXPECT_EQ(editor->Text(), "1,1");
    EXPECT_EQ(editor->MaxLength(), 6);

    grid->acceptOnly = "0123456789";
    // With everything selected the first accepted key replaces the whole text: '4' replaces "1,1",
    // 'x' is refused with one beep, and '2' appends, giving "42".
    editor->SelectAll();
    for (char c : std::string("4x2")) editor->SendChar(c);
    EXPECT_EQ(grid->cells[std::make_pair(1, 1)], "42") << "typing reaches SetEditText";
    EXPECT_EQ(messageBeepsHeard().size(), 1u) << "the refused key beeps";

    editor->SendKey(VK_DOWN);  // the editor hands moving keys to the grid
    // Moving to row 2 reloads the editor from GetEditText for the new cell.
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(editor->Text(), "1,2");
    // With CanEditModify false the next character changes nothing.
    grid->modifiable = false;
    editor->SendChar('9');
    EXPECT_EQ(editor->Text(), "1,2") << "CanEditModify refused the change";

    // Hides the editor while the grid stays, and EditorMode turns off with it.
    grid->HideEditor();
    EXPECT_FALSE(editor->Visible());
    EXPECT_FALSE(grid->EditorMode());
}

TEST_F(GridTest, ATypedCharacterOpensTheEditorWithIt) {
    grid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing});
    show();
    // With goEditing, a printable key on the grid opens the editor, and the character reaches
    // SetEditText as typed text does.
    grid->SendChar('7');
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->cells[std::make_pair(1, 1)], "7");
}

// Delete as the keyboard gives it (with DEL's text) types nothing: on the
// grid it opens no editor; Ctrl+Delete in the editor is the grid's key and
// leaves the text, and nothing the editor leaves unused comes back to it.
TEST_F(GridTest, TheDeleteKeyGoesBetweenTheGridAndItsEditorOnce) {
    grid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing});
    show();
    // pressKey comes from the test keyboard support and gives the key with its text; the grid must
    // not take that text as a typed character.
    pressKey(Qt::Key_Delete, "\x7f");
    EXPECT_FALSE(grid->EditorMode()) << "no character opened the editor";
    grid->SendKey(VK_F2);
    ASSERT_TRUE(grid->EditorMode());
    // With nothing selected, the unchanged "1,1" and the still-open editor afterwards show
    // Ctrl+Delete neither edited the text nor closed the editor.
    grid->InplaceEditor()->SetSelLength(0);
    pressKey(Qt::Key_Delete, "\x7f", Qt::ControlModifier);
    EXPECT_EQ(grid->InplaceEditor()->Text(), "1,1");
    EXPECT_TRUE(grid->EditorMode());
}

TEST_F(GridTest, DraggingInTheTitleRowSizesAndMovesColumns) {
    grid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving});
    show();
    // Showing may already report width changes, so counting starts from zero here.
    grid->widthChanges = 0;
    // Column 1's right border is at x 101.
    drag(101, 10, 121, 10);
    // Dragging the border 20 pixels right makes column 1 50 + 20 = 70 wide, with a single change
    // reported.
    EXPECT_EQ(grid->ColWidths(1), 70);
    EXPECT_EQ(grid->widthChanges, 1);
    // Column 2 (x 122..172) dropped on column 3.
    drag(140, 10, 190, 10);
    ASSERT_EQ(grid->moves.size(), 1u);
    EXPECT_EQ(grid->moves[0], std::make_pair(2, 3));
    EXPECT_EQ(grid->ColWidths(1), 70) << "sizing stays with its column";
}

TEST_F(GridTest, SelectingWithTheMouseBelowTheRowsScrollsOnATimer) {
    grid->SetRowCount(40);
    show();
    // The press at 60,30 selects (1,1); the move to y 260, below the 200-pixel client height,
    // starts the scroll timer.
    mouse(QEvent::MouseButtonPress, 60, 30);
    mouse(QEvent::MouseMove, 60, 260);  // below the client area
    QElapsedTimer clock;
    // Messages are pumped until two timed steps arrive or two seconds pass, so a slow run fails
    // instead of hanging.
    clock.start();
    while (grid->timedScrolls.size() < 2 && clock.elapsed() < 2000) Application->ProcessMessages();
    mouse(QEvent::MouseButtonRelease, 60, 260, Qt::NoButton);
    ASSERT_GE(grid->timedScrolls.size(), 2u);
    EXPECT_TRUE(grid->timedScrolls[0].Contains(sdDown));
    // The steps moved the top row and carried the current row past the 8 rows first visible.
    EXPECT_GT(grid->TopRow(), 1);
    EXPECT_GT(grid->Row(), 9);
    // After the release, more message pumping must add no steps.
    size_t after = grid->timedScrolls.size();
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
    EXPECT_EQ(grid->timedScrolls.size(), after) << "the release stops the timer";
}

TEST_F(GridTest, ATimedScrollStepsEachAxisItIsToldAndStopsAtTheEnds) {
    grid->SetColCount(20);
    grid->SetRowCount(20);
    // At the default 300x200 these are 4 columns and 8 rows, so lastLeft is 16 and lastTop 12.
    const int cols = grid->VisibleColCount(), rows = grid->VisibleRowCount();
    const int lastLeft = 20 - cols, lastTop = 20 - rows;
    struct Case {
        const char* what;
        int left, top;  // top-left cell before the step
        TGridScrollDirections direction;
        int wantLeft, wantTop, wantCol, wantRow;
    };
    // With left 5 and 4 visible columns, columns 5 to 8 show; a step right shows 6 to 9 and the
    // current column jumps to the newly shown 9, that is 5 + cols, while a step left makes column
    // 4 current. At the fixed column or row, or at the last left or top, nothing moves and the
    // cell stays at (7,7).
    const Case cases[] = {
        {"left", 5, 5, {sdLeft}, 4, 5, 4, 7},
        {"right", 5, 5, {sdRight}, 6, 5, 5 + cols, 7},
        {"up", 5, 5, {sdUp}, 5, 4, 7, 4},
        {"down", 5, 5, {sdDown}, 5, 6, 7, 5 + rows},
        {"up and left together", 5, 5, {sdLeft, sdUp}, 4, 4, 4, 4},
        {"left at the fixed column", 1, 5, {sdLeft}, 1, 5, 7, 7},
        {"up at the fixed row", 5, 1, {sdUp}, 5, 1, 7, 7},
        {"right at the last left column", lastLeft, 5, {sdRight}, lastLeft, 5, 7, 7},
        {"down at the last top row", 5, lastTop, {sdDown}, 5, lastTop, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The top-left is set before and again after the current cell: making (7,7) current may
        // scroll it into view, and the second pair restores the start each case expects.
        grid->SetLeftCol(c.left);
        grid->SetTopRow(c.top);
        grid->SetCol(7);
        grid->SetRow(7);
        grid->SetLeftCol(c.left);
        grid->SetTopRow(c.top);
        grid->scrollOnTimer(c.direction);
        EXPECT_EQ(grid->LeftCol(), c.wantLeft);
        EXPECT_EQ(grid->TopRow(), c.wantTop);
        EXPECT_EQ(grid->Col(), c.wantCol);
        EXPECT_EQ(grid->Row(), c.wantRow);
    }
}

TEST_F(GridTest, ScrollingMovesTheTopLeftAndTellsIt) {
    grid->SetRowCount(40);
    grid->SetScrollBars(ssVertical);
    EXPECT_TRUE(grid->ScrollBarVisible(sbVertical));
    EXPECT_FALSE(grid->ScrollBarVisible(sbHorizontal));
    grid->SetTopRow(5);
    EXPECT_EQ(grid->topLeftChanges, 1);
    // The position counts from the first non-fixed row: top row 5 gives 5 - 1 = 4.
    EXPECT_EQ(grid->ScrollPos(sbVertical), 4);
    // An out-of-range top row is clamped so the last page of rows fills the view.
    grid->SetTopRow(1000);
    EXPECT_EQ(grid->TopRow(), 40 - grid->VisibleRowCount());
}

TEST_F(GridTest, FewerFixedColumnsKeepAGridAtItsStartAtItsStart) {
    grid->SetColCount(20);
    // With no fixed columns, column 0 must be the left column.
    grid->SetFixedCols(0);
    EXPECT_EQ(grid->LeftCol(), 0) << "the first column shows";
    grid->SetFixedCols(2);
    grid->SetLeftCol(6);
    // Going from two fixed columns to one keeps a left column still past the fixed ones.
    grid->SetFixedCols(1);
    EXPECT_EQ(grid->LeftCol(), 6) << "a scrolled grid stays where it was";
}

TEST_F(GridTest, BadSizesRaiseTheGridError) {
    EXPECT_THROW(grid->SetColCount(MaxGridColumns + 1), EInvalidGridOperation);
    EXPECT_NO_THROW(grid->SetColCount(MaxGridColumns));
    EXPECT_THROW(grid->SetFixedCols(-1), EInvalidGridOperation);
    // As many fixed rows as rows would leave none to scroll, and is refused.
    EXPECT_THROW(grid->SetFixedRows(grid->RowCount()), EInvalidGridOperation);
    // Reading a width one index past the maximum raises too, not only setting one.
    EXPECT_THROW(grid->ColWidths(MaxGridColumns), EInvalidGridOperation);
}

TEST_F(GridTest, ARenderShowsFixedCellsSelectionAndLineColoursPerArea) {
    grid->SetFixedLineColor(clRed);
    grid->SetLineColor(clBlue);
    grid->SetFixedColor(clYellow);
    grid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goDrawFocusSelected});
    show();
    QImage image = renderControl(grid);
    // Turns each pixel into a TColor; system colours are compared through ColorToRGB.
    auto colour = [&](int x, int y) { return qColorToTColor(image.pixelColor(x, y)); };
    EXPECT_EQ(colour(45, 3), clYellow) << "fixed cell";
    // x 50 is the line right of fixed column 0, y 20 the line under row 0, x 101 the line right of
    // data column 1, and (90,30) lies inside (1,1), the current cell.
    EXPECT_EQ(colour(50, 10), clRed) << "line in the fixed column";
    EXPECT_EQ(colour(80, 20), clRed) << "line under the fixed row";
    EXPECT_EQ(colour(101, 35), clBlue) << "line between data cells";
    EXPECT_EQ(colour(150, 35), ColorToRGB(clWindow)) << "plain data cell";
    EXPECT_EQ(colour(90, 30), ColorToRGB(clHighlight)) << "the current cell, focused and drawn selected";
}

}  // namespace
