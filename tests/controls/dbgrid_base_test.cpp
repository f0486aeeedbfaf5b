// The data grid base over a real table: the key table with the dataset's
// state and position after each key, the fresh-insert rules, Tab stepping,
// the delete question, the three-position scroll bar, widths and moves
// written back to the fields, and the record window restored after drawing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "GridFixture.h"
#include "controls/Qmdbigrd.h"
#include "ui/Dialogs.h"
#include "ui/StdCtrls.h"

namespace {

// Reaches the grid's drawing and scroll-bar hooks as the window would.
class ProbeGrid : public TQmCustomDBGrid {
public:
    using TQmCustomDBGrid::DrawCell;
    using TQmCustomDBGrid::TQmCustomDBGrid;
    // Forwards to the protected Scroll for the vertical bar, as the window does when the bar is
    // used.
    void scrollBar(TScrollCode Code, int Pos) { Scroll(sbVertical, Code, Pos); }
};

// The grid shows 30 people, N01 to N30, with AMOUNT i*10. It is opened and shown with the focus in
// the grid, on record 1. other is only there to take the focus away.
class DBGridBaseTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        makePeople(30);
        table = openTable("people.dbf");
        grid = new ProbeGrid(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(8, 8, 420, 200);
        grid->SetDataSource(sourceOf(table));
        other = new TEdit(form.get());
        other->SetParent(form.get());
        other->SetBounds(440, 8, 100, 21);
        table->Open();
        show();
        grid->SetFocus();
    }

    // "<new>" marks an append past the last record. A mid-table insert reads the NAME field as it
    // is.
    std::string name() { return table->Eof() && table->State() == dsInsert ? "<new>" : table->FieldByName("NAME")->AsString(); }

    TQmTable* table = nullptr;
    ProbeGrid* grid = nullptr;
    TEdit* other = nullptr;
};

// One record buffer per row that fits. One more grid row for the titles, and one more column for
// the indicator ahead of the 3 fields.
TEST_F(DBGridBaseTest, TheRecordWindowIsAsLongAsTheRowsThatFit) {
    int visible = grid->VisibleRowCount();
    EXPECT_GT(visible, 5);
    EXPECT_EQ(grid->DataLink()->BufferCount(), visible);
    EXPECT_EQ(grid->RowCount(), visible + 1);
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->ColWidths(0), 11) << "the indicator column";
    EXPECT_EQ(grid->Col(), 1) << "column 0 is never current";
    grid->SetHeight(120);
    EXPECT_EQ(grid->DataLink()->BufferCount(), grid->VisibleRowCount());
    // Making the grid shorter shrinks the record window with the rows that fit.
    EXPECT_LT(grid->VisibleRowCount(), visible);
}

// The keys run in order, each from where the one before left off, and column is SelectedIndex
// counting fields from 0. Page Down moves by the rows that fit, e.g. with 8 rows from N01 to N09.
// End and Home move across columns, while Ctrl+End and Ctrl+Home move across records.
TEST_F(DBGridBaseTest, KeysMoveTheDatasetAsTheKeyTableSays) {
    int page = grid->VisibleRowCount();
    const std::string paged = PersonName(1 + page);
    struct Case {
        Word key;
        TShiftState shift;
        std::string name;
        TDataSetState state;
        int column;
    };
    const std::vector<Case> cases = {
        {VK_DOWN, {}, "N02", dsBrowse, 0},
        {VK_UP, {}, "N01", dsBrowse, 0},
        {VK_NEXT, {}, paged, dsBrowse, 0},
        {VK_PRIOR, {}, "N01", dsBrowse, 0},
        {VK_RIGHT, {}, "N01", dsBrowse, 1},
        {VK_END, {}, "N01", dsBrowse, 2},
        {VK_HOME, {}, "N01", dsBrowse, 0},
        {VK_END, {ssCtrl}, "N30", dsBrowse, 0},
        {VK_DOWN, {}, "<new>", dsInsert, 0},  // appends at the end
        {VK_DOWN, {}, "<new>", dsInsert, 0},  // an untouched append stays
        {VK_UP, {}, "N30", dsBrowse, 0},      // and Up cancels it
        {VK_HOME, {ssCtrl}, "N01", dsBrowse, 0},
        {VK_INSERT, {}, "", dsInsert, 0},
        {VK_ESCAPE, {}, "N01", dsBrowse, 0},  // Reset of an unchanged insert cancels
        {VK_TAB, {}, "N01", dsBrowse, 1},
        {VK_TAB, {ssShift}, "N01", dsBrowse, 0},
    };
    for (const Case& c : cases) {
        grid->SendKey(c.key, c.shift);
        EXPECT_EQ(table->State(), c.state) << "key " << c.key;
        // Skips the name check for the Insert key, which expects "" in dsInsert.
        if (c.state != dsInsert || c.name != "") {
            EXPECT_EQ(name(), c.name) << "key " << c.key;
        }
        EXPECT_EQ(grid->SelectedIndex(), c.column) << "key " << c.key;
        // The grid row is one ahead of the record window's active record because row 0 holds the
        // titles.
        EXPECT_EQ(grid->Row(), grid->DataLink()->ActiveRecord() + 1) << "the current row follows the record";
    }
    // Still 30 records, so no insert or append was ever posted.
    EXPECT_EQ(table->RecordCount(), 30) << "nothing appended for good";
}

// Tab from the last column goes to column 0 of the next record, and from the last record it
// appends one. Shift+Tab from an untouched append cancels it and lands on the last column of N30.
// LayoutChanged makes the grid see the read-only flag on CITY, so Tab from NAME goes straight to
// AMOUNT.
TEST_F(DBGridBaseTest, TabPastTheLastColumnGoesToTheNextRowAndAppendsAtTheEnd) {
    grid->SetSelectedIndex(2);
    grid->SendKey(VK_TAB);
    EXPECT_EQ(name(), "N02");
    EXPECT_EQ(grid->SelectedIndex(), 0);
    table->Last();
    grid->SetSelectedIndex(2);
    grid->SendKey(VK_TAB);
    EXPECT_EQ(table->State(), dsInsert);
    grid->SendKey(VK_TAB, {ssShift});
    EXPECT_EQ(table->State(), dsBrowse) << "back from a fresh append cancels it";
    EXPECT_EQ(name(), "N30");
    EXPECT_EQ(grid->SelectedIndex(), 2);
    table->FieldByName("CITY")->SetReadOnly(true);
    grid->LayoutChanged();
    grid->SetSelectedIndex(0);
    grid->SendKey(VK_TAB);
    EXPECT_EQ(grid->SelectedIndex(), 2) << "a read-only column is no tab stop";
}

TEST_F(DBGridBaseTest, CtrlDeleteAsksAndCancelKeepsTheRecord) {
    TDialogScript script;
    // The answers are used in order: Cancel for the first question, OK for the second.
    script.Answer(mrCancel).Answer(mrOk);
    grid->SendKey(VK_DELETE, {ssCtrl});
    EXPECT_EQ(name(), "N01");
    grid->SendKey(VK_DELETE, {ssCtrl});
    // After N01 is deleted, the current record becomes the next one, N02.
    EXPECT_EQ(name(), "N02");
    table->First();
    EXPECT_EQ(name(), "N02") << "N01 is gone";
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].Text, "Delete record?");
    EXPECT_EQ(script.Shown()[0].Buttons, (std::vector<std::string>{"OK", "Cancel"}));
    grid->SetReadOnly(true);
    grid->SendKey(VK_DELETE, {ssCtrl});  // no question: an unanswered one would raise
    EXPECT_EQ(name(), "N02");
}

// The bar has only three positions: 0 on the first record, 2 anywhere in the middle, and 4 on the
// last. On the thumb, 3 moves one page forward, 2 leaves the record alone, 1 goes back to N01, and
// 4 and 0 jump to the ends. With 8 rows, 3 goes from N01 to N09.
TEST_F(DBGridBaseTest, TheScrollBarHasThreePositionsAndItsThumbPages) {
    EXPECT_EQ(grid->ScrollPos(sbVertical), 0);
    grid->SendKey(VK_DOWN);
    EXPECT_EQ(grid->ScrollPos(sbVertical), 2);
    table->Last();
    EXPECT_EQ(grid->ScrollPos(sbVertical), 4);
    table->First();
    struct Case {
        TScrollCode code;
        int pos;
        int moved;  // records from N01 after the action
    };
    int page = grid->VisibleRowCount();
    for (const Case& c : std::vector<Case>{{scPosition, 3, page},
                                           {scPosition, 2, page},
                                           {scPosition, 1, 0},
                                           {scLineDown, 0, 1},
                                           {scPageDown, 0, 1 + page},
                                           {scLineUp, 0, page},
                                           {scPosition, 4, 29},
                                           {scPosition, 0, 0},
                                           {scBottom, 0, 29},
                                           {scTop, 0, 0}}) {
        grid->scrollBar(c.code, c.pos);
        EXPECT_EQ(name(), PersonName(1 + c.moved)) << "code " << c.code << " at " << c.pos;
    }
    // Unlike the Down key, a line down on the last record does not append.
    grid->scrollBar(scBottom, 0);
    grid->scrollBar(scLineDown, 0);
    EXPECT_EQ(table->State(), dsBrowse) << "the bar's line down never appends";
}

// CITY's column is its DisplayWidth times one digit's width plus 4, so the digit's width is
// derived from the column's width. A dragged width is written back rounded to whole digits. With a
// 7-pixel digit, a 74-pixel column gives (74 + 3 - 3) / 7 = 10.
TEST_F(DBGridBaseTest, DraggedWidthsAndMovedColumnsGoBackToTheFields) {
    TField* city = table->FieldByName("CITY");
    int digit = grid->ColWidths(2) - 4;  // "0" width x 15 for CITY
    digit /= city->DisplayWidth();
    grid->SetColWidths(2, 10 * digit + 4);
    EXPECT_EQ(city->DisplayWidth(), (10 * digit + 4 + digit / 2 - 3) / digit);

    // Drag the title of AMOUNT onto NAME.
    int y = grid->CellRect(1, 0).Top + 3;
    // Builds a left-button event at the title row's height and sends it straight to the grid's
    // widget, as a drag by hand would.
    auto mouse = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        QPointF p(x, y);
        QMouseEvent e(type, p, grid->Handle()->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->Handle(), &e);
    };
    // Pressing on AMOUNT's title (grid column 3) and releasing on NAME's (column 1) moves the
    // column. The move is written back to the field order, so AMOUNT becomes field 0.
    mouse(QEvent::MouseButtonPress, grid->CellRect(3, 0).Left + 5, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grid->CellRect(1, 0).Left + 5, Qt::NoButton);
    EXPECT_EQ(table->FieldByName("AMOUNT")->Index(), 0);
    EXPECT_EQ(grid->Fields(0)->FieldName(), "AMOUNT");
    EXPECT_EQ(grid->Fields(1)->FieldName(), "NAME");
}

// With the default options, leaving the grid cancels an untouched insert. The option list set here
// lacks the option that does this, so a second insert survives the exit and is cancelled by hand.
TEST_F(DBGridBaseTest, LeavingTheGridCancelsAFreshInsertOnlyWithCancelOnExit) {
    table->Insert();
    other->SetFocus();
    EXPECT_EQ(table->State(), dsBrowse);
    grid->SetFocus();
    grid->SetOptions({dgEditing, dgTitles, dgIndicator, dgColLines, dgRowLines, dgTabs});
    table->Insert();
    other->SetFocus();
    EXPECT_EQ(table->State(), dsInsert);
    table->Cancel();
}

TEST_F(DBGridBaseTest, TypingInTheEditorPutsTheTextIntoTheField) {
    // F2 opens the editor on the current cell, NAME of N01, with MaxLength taken from the field's
    // size of 20.
    grid->SendKey(VK_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->Text(), "N01");
    EXPECT_EQ(grid->InplaceEditor()->MaxLength(), 20);
    grid->InplaceEditor()->SelectAll();
    for (char c : std::string("ZED")) grid->InplaceEditor()->SendChar(c);
    EXPECT_EQ(table->State(), dsEdit);
    // Moving to the next row posts the edit, so the record is back in browse and N01 now reads
    // ZED.
    grid->SendKey(VK_DOWN);
    EXPECT_EQ(table->State(), dsBrowse);
    table->First();
    EXPECT_EQ(name(), "ZED");
}

// A throwing OnDrawDataCell must not leave the record window moved to the drawn row or the
// dataset's controls disabled. The current record stays N04.
TEST_F(DBGridBaseTest, ARaisingCellDrawingLeavesTheRecordWindowAsItWas) {
    table->MoveBy(3);
    int active = grid->DataLink()->ActiveRecord();
    grid->OnDrawDataCell = [](TObject*, const TRect&, TField*, TGridDrawState) { throw Exception("drawing failed"); };
    TBitmap canvasOwner(10, 10);
    EXPECT_THROW(grid->DrawCell(1, 1, Rect(0, 0, 10, 10), {}), Exception);
    EXPECT_EQ(grid->DataLink()->ActiveRecord(), active);
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(name(), "N04");
}

// Growing the form's font makes the grid, which follows its parent's font, re-lay itself out. The
// title row becomes the text height + 4, the data rows the text height + 3, the columns widen, and
// the record window is sized again.
TEST_F(DBGridBaseTest, AFontChangeRelaysTheGridOutAndTheParentsFontBecomesTheTitleFont) {
    auto height = [](const TFont& font) {
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(font);
        return measure.Canvas()->TextHeight("W");
    };
    int rowHeight = grid->DefaultRowHeight();
    int nameWidth = grid->ColWidths(1);
    form->Font()->SetSize(16);
    EXPECT_EQ(grid->Font()->Size(), 16);
    EXPECT_EQ(grid->TitleFont()->Size(), 16) << "the parent's font is the title font too";
    EXPECT_TRUE(grid->ParentFont());
    EXPECT_EQ(grid->RowHeights(0), height(*grid->TitleFont()) + 4);
    EXPECT_EQ(grid->DefaultRowHeight(), height(*grid->Font()) + 2 + 1);
    EXPECT_GT(grid->DefaultRowHeight(), rowHeight);
    EXPECT_GT(grid->ColWidths(1), nameWidth);
    EXPECT_EQ(grid->DataLink()->BufferCount(), grid->VisibleRowCount());

    // Setting a title font of the grid's own stops parent font changes reaching the titles. From
    // then on the row height follows only the grid's own font.
    grid->TitleFont()->SetStyle({fsBold});
    EXPECT_FALSE(grid->ParentFont()) << "a title font of the grid's own";
    form->Font()->SetSize(8);
    EXPECT_EQ(grid->TitleFont()->Size(), 16);
    grid->Font()->SetSize(8);
    EXPECT_EQ(grid->DefaultRowHeight(), height(*grid->Font()) + 2 + 1) << "the grid's own font";
    EXPECT_EQ(grid->TitleFont()->Size(), 16);
}

// Mapping the most columns works, one more raises EInvalidGridOperation, and a name that is no
// field raises as well.
TEST_F(DBGridBaseTest, MoreThanTheMostColumnsRaisesTheGridError) {
    TQmGridDataLink* link = grid->DataLink();
    link->ClearMapping();
    for (int i = 0; i < MaxGridColumns; ++i) link->AddMapping("NAME");
    EXPECT_THROW(link->AddMapping("NAME"), EInvalidGridOperation);
    link->ClearMapping();
    EXPECT_THROW(link->AddMapping("NOSUCH"), Exception);
}

}  // namespace
