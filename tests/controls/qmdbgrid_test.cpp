// The published data grid: a list grid with its column lines, an entry grid
// over receipt lines with check boxes, a combo over its cell, a two-line
// title and memo cells, the discard question, the memo dialog run through
// the dialog script, the pictures of both grids, and the window showing what
// the grid draws after moves that change its scroll bar and after ones that
// do not, and a disabled grid showing the rows it holds, greyed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <functional>

#include "GridFixture.h"
#include "controls/Qmdbcomb.h"
#include "controls/Qmdbgrid.h"
#include "support/PageImages.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/Dialogs.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"

namespace {

// Builds grids on the fixture's form. openLines sets up the entry grid that most tests share and
// keeps its table, combo and grid in fields.
class QmDBGridTest : public GridFixture {
protected:
    // The form owns and parents the grid, so no test deletes it.
    TQmDBGrid* placeGrid(const std::string& name, int left, int top, int width, int height) {
        auto* grid = new TQmDBGrid(form.get());
        grid->SetName(name);
        grid->SetParent(form.get());
        grid->SetBounds(left, top, width, height);
        return grid;
    }

    // The receipt form's entry grid.
    void openLines() {
        makeLines();
        lines = openTable("lines.dbf");
        // Each entry is a field, a control kind, then that kind's values. For TAXABLE, Y draws as
        // ticked and N as unticked, as the picture test checks.
        lines->ControlType()->Add("TAXABLE;CheckBox;Y;N");
        // KIND is shown through the control named KindCombo, which is created below.
        lines->ControlType()->Add("KIND;Combo;KindCombo");
        lines->ControlType()->Add("AMOUNT;Combo");       // no control named: ignored
        lines->ControlType()->Add("DESC;LookupCombo;");  // kept, no such control
        // The name must match the ControlType entry. The combo starts on the form and is moved
        // into the grid while it shows.
        combo = new TQmDBComboBox(form.get());
        combo->SetName("KindCombo");
        combo->SetParent(form.get());
        combo->Items()->Add("Goods");
        combo->Items()->Add("Service");
        grid = placeGrid("LinesGrid", 8, 8, 540, 160);
        // The title row is two text lines high, as the first test checks.
        grid->SetTitleLines(2);
        // Each line is a field, a tab, a display width in characters, a tab and a title. The
        // lines' order is the column order, and grid columns are shifted one to the right by the
        // indicator.
        for (const char* line : {"DESC\t14\tItem~Description", "TAXABLE\t3\tTax", "KIND\t9\tKind",
                                 "AMOUNT\t9\tAmount", "NOTES\t14\tNotes"})
            grid->Selected()->Add(line);
        // The data source is set before Open, so the columns are built as the table opens. The
        // test of bad column lines shows that a bad line makes Open throw.
        grid->SetDataSource(sourceOf(lines));
        lines->Open();
        show();
        // The keys sent by the tests go to the grid.
        grid->SetFocus();
    }

    std::string text(const char* field) { return lines->FieldByName(field)->AsString(); }

    // Sends the event straight to the grid's widget at 3 pixels inside the cell's top-left corner.
    // On a release no button is still held, so the buttons state is NoButton.
    void mouseAt(QEvent::Type type, TGridCoord cell) {
        TRect r = grid->CellRect(cell.X, cell.Y);
        QPointF p(r.Left + 3, r.Top + 3);
        QMouseEvent e(type, p, grid->Handle()->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->Handle(), &e);
    }
    // A click as the mouse makes it; a double click is a click, then the
    // double-click press and its release.
    void clickAt(TGridCoord cell, bool twice = false) {
        mouseAt(QEvent::MouseButtonPress, cell);
        mouseAt(QEvent::MouseButtonRelease, cell);
        if (!twice)
            return;
        mouseAt(QEvent::MouseButtonDblClick, cell);
        mouseAt(QEvent::MouseButtonRelease, cell);
    }

    TQmTable* lines = nullptr;
    TQmDBComboBox* combo = nullptr;
    TQmDBGrid* grid = nullptr;
};

TEST_F(QmDBGridTest, TheColumnLinesPickOrderWidthsAndTitles) {
    openLines();
    // The grid's fields are the five selected lines, in the order they were added.
    ASSERT_EQ(grid->FieldCount(), 5);
    EXPECT_EQ(grid->Fields(0)->FieldName(), "DESC");
    EXPECT_EQ(grid->Fields(1)->DisplayLabel(), "Tax");
    auto height = [](TFont* font) {
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*font);
        return measure.Canvas()->TextHeight("W");
    };
    // The title row holds two lines of the title font plus 4 pixels.
    EXPECT_EQ(grid->RowHeights(0), 2 * height(grid->TitleFont()) + 4) << "two title lines";
    // A data row holds one line of the grid's font plus 5 pixels, plus 1 for the row line.
    EXPECT_EQ(grid->DefaultRowHeight(), height(grid->Font()) + 5 + 1) << "room for the combo, and the row line";
    EXPECT_EQ(lines->FieldByName("KIND")->DisplayWidth(), 9);
    // Opening the table does not leave its controls held off.
    EXPECT_FALSE(lines->ControlsDisabled());
}

TEST_F(QmDBGridTest, SpaceAClickAndADoubleClickEachTickACheckBoxOnce) {
    openLines();
    std::vector<std::string> order;
    // Each handler logs the TAXABLE value at the moment it runs, so the log shows whether the
    // toggle came before it or after it.
    grid->OnKeyUp = [&](TObject*, Word&, TShiftState) { order.push_back("keyup " + text("TAXABLE")); };
    grid->OnDblClick = [&](TObject*) { order.push_back("dblclick " + text("TAXABLE")); };
    // Selected index 1 is TAXABLE, which is grid column 2 because of the indicator.
    grid->SetSelectedIndex(1);
    // Space turns Y into N and puts the table in edit.
    grid->SendKey(VK_SPACE);
    EXPECT_EQ(text("TAXABLE"), "N");
    EXPECT_EQ(lines->State(), dsEdit);
    EXPECT_EQ(grid->InplaceEditor(), nullptr) << "no in-place editor over a check box";
    // A click on the box turns N back into Y.
    clickAt({2, 1});
    EXPECT_EQ(text("TAXABLE"), "Y");
    // Of the double click, only its first click toggles, so Y becomes N once.
    clickAt({2, 1}, true);
    EXPECT_EQ(text("TAXABLE"), "N") << "a double click ticks once";
    // Each click on the box fires OnDblClick before the toggle. The single click logs N, and the
    // double click's first click logs Y. The double-click press fires nothing more.
    EXPECT_EQ(order, (std::vector<std::string>{"keyup N", "dblclick N", "dblclick Y"}))
        << "Space toggles before OnKeyUp; the form hears a click as a double click, before the toggle";
    // Column 1 is DESC, beside the box.
    clickAt({1, 1}, true);
    EXPECT_EQ(text("TAXABLE"), "N") << "a click beside the box leaves it";
    EXPECT_EQ(order.size(), 4u) << "the double click beside the box is the form's";
    lines->Post();
    // Posted first, so the value that is checked is the stored N.
    grid->SetReadOnly(true);
    grid->SendKey(VK_SPACE);
    clickAt({2, 1});
    EXPECT_EQ(text("TAXABLE"), "N") << "a read-only grid never toggles";
}

// A grid that does not edit (the deposit's) leaves the tick to its form,
// which takes it on OnDblClick: one click or one double click, one tick.
TEST_F(QmDBGridTest, AClickOnACheckBoxOfAGridThatDoesNotEditIsTheFormsTick) {
    openLines();
    // Without dgEditing the grid does not toggle. Each click or double click on the box still
    // reaches OnDblClick once, so the form can make the tick.
    grid->SetOptions({dgTitles, dgIndicator, dgColLines, dgRowLines, dgTabs});
    int ticks = 0;
    grid->OnDblClick = [&](TObject*) { ++ticks; };
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "double click" : "click");
        ticks = 0;
        clickAt({2, 1}, twice);
        EXPECT_EQ(ticks, 1);
        EXPECT_EQ(text("TAXABLE"), "Y") << "the grid itself changes nothing";
    }
}

TEST_F(QmDBGridTest, TheComboIsPlacedOverTheCurrentCell) {
    openLines();
    // Index 2 is KIND, grid column 3.
    grid->SetSelectedIndex(2);
    // The combo is placed when the form paints.
    renderControl(form.get());
    ASSERT_EQ(grid->EmbeddedControl(), combo);
    EXPECT_TRUE(combo->Visible());
    EXPECT_EQ(combo->Parent(), grid);
    TRect cell = grid->CellRect(3, 1);
    // The combo's left is the cell's left + 2. It is centred in the default row height 1 pixel
    // below the cell's top. For example, a row height of 22 and a combo height of 20 give a top of
    // cell.Top + 2.
    EXPECT_EQ(combo->BoundsRect(), Bounds(cell.Left + 2, cell.Top + 1 + (grid->DefaultRowHeight() - combo->Height()) / 2,
                                          cell.Width(), cell.Height()));
    // The first row's KIND is Goods.
    EXPECT_EQ(combo->Text(), "Goods");
    grid->SetSelectedIndex(3);
    // AMOUNT's Combo entry names no control, so nothing shows there.
    EXPECT_FALSE(combo->Visible()) << "leaving the column hides it";
}

TEST_F(QmDBGridTest, CharactersTypedOnAComboCellGoToTheCombo) {
    openLines();
    // In a drop-down list, a typed letter picks the item that starts with it.
    combo->SetStyle(csDropDownList);
    grid->SetSelectedIndex(2);
    renderControl(form.get());  // places the combo
    ASSERT_EQ(grid->EmbeddedControl(), combo);
    grid->SendChar('S');
    Application->ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), combo);
    EXPECT_EQ(combo->Text(), "Service");
    EXPECT_EQ(grid->InplaceEditor(), nullptr) << "never the in-place editor";

    grid->SetFocus();
    grid->SetSelectedIndex(1);
    // Index 1 is the TAXABLE check box. A character typed there opens neither the combo nor the
    // editor.
    grid->SendChar('N');
    Application->ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), grid) << "a check box cell drops it";
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
}

TEST_F(QmDBGridTest, ABottomOrRightAlignmentIsSetAsideWhileTheComboShows) {
    struct Case {
        TAlign grid, panel;
    } cases[] = {{alBottom, alNone}, {alRight, alBottom}, {alClient, alRight}, {alTop, alTop}};
    openLines();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 560, 200);
    // The panel becomes the grid's parent, so the panel's alignment is tested too.
    grid->SetParent(panel);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << ", panel " << c.panel);
        grid->SetAlign(c.grid);
        panel->SetAlign(c.panel);
        grid->SetFocus();
        grid->SetSelectedIndex(2);
        renderControl(form.get());
        ASSERT_EQ(grid->EmbeddedControl(), combo);
        // While the combo shows, alBottom and alRight are set to alNone, on the grid and on its
        // panel alike. Other alignments stay. Both come back when the combo goes.
        auto whileShown = [](TAlign a) { return a == alBottom || a == alRight ? alNone : a; };
        EXPECT_EQ(grid->Align(), whileShown(c.grid));
        EXPECT_EQ(panel->Align(), whileShown(c.panel));
        grid->SetSelectedIndex(3);
        EXPECT_EQ(grid->EmbeddedControl(), nullptr);
        EXPECT_EQ(grid->Align(), c.grid) << "restored";
        EXPECT_EQ(panel->Align(), c.panel) << "restored";
    }
}

TEST_F(QmDBGridTest, AMemoCellShowsMemoOrTheMemosFirstLine) {
    openLines();
    // The cell shows the text up to the first CR or LF, cut to 255 characters. In the last case,
    // 254 y's and a z make exactly 255, and the CRLF is dropped.
    struct Case {
        std::string memo, shown;
    } cases[] = {
        {"Metal frame\r\nblack", "Metal frame"},
        {"one\ntwo\rthree", "one"},
        {"one\rtwo\nthree", "one"},
        {"", ""},
        {std::string(300, 'x'), std::string(255, 'x')},
        {std::string(254, 'y') + "z\r\n", std::string(254, 'y') + "z"},
    };
    for (const Case& c : cases) {
        lines->Edit();
        lines->FieldByName("NOTES")->SetAsString(c.memo);
        lines->Post();
        // With mGridShow the cell shows the memo text; without it, the cell shows "(Memo)".
        grid->SetMemoAttributes({mGridShow});
        // Grid column 5 is NOTES, and row 1 is the current record.
        EXPECT_EQ(grid->cellText(5, 1), c.shown) << c.memo;
        grid->SetMemoAttributes({});
        EXPECT_EQ(grid->cellText(5, 1), "(Memo)") << c.memo;
    }
    grid->SetMemoAttributes({mGridShow});
    lines->Append();
    // A record being inserted shows an empty memo cell.
    EXPECT_EQ(grid->cellText(5, grid->Row()), "") << "the record being inserted";
    lines->Cancel();
    while (!lines->IsEmpty()) lines->Delete();
    // Row 1 of a table with no records shows nothing.
    EXPECT_EQ(grid->cellText(5, 1), "") << "an empty table";
}

TEST_F(QmDBGridTest, AnAlwaysShownEditorComesBackWhenTheGridPaints) {
    openLines();
    TQmDBGridOptions options = grid->Options();
    options.Include(dgAlwaysShowEditor);
    grid->SetOptions(options);
    grid->SetSelectedIndex(1);
    // Selected index 1 is the check box, where no editor is shown even with dgAlwaysShowEditor.
    EXPECT_FALSE(grid->EditorMode()) << "none over a check box";
    // A click on another row and column within the window.
    mouseAt(QEvent::MouseButtonPress, {1, 2});
    mouseAt(QEvent::MouseButtonRelease, {1, 2});
    // The click moved the table to the second record, and its DESC is read.
    EXPECT_EQ(text("DESC"), "Eye exam");
    // Right after the click no editor shows. The paint that follows brings it back on the clicked
    // cell, holding its text.
    EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
    renderControl(form.get());
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(grid->InplaceEditor()->Visible());
    EXPECT_EQ(grid->InplaceEditor()->Text(), "Eye exam");
    EXPECT_EQ(grid->InplaceEditor()->BoundsRect(), grid->CellRect(1, 2));
}

// A post from the grid's own key handler redraws the rows and hides the
// editor that has the focus: the focus goes back to the grid, not to the
// next control, and the grid hears neither Exit nor Enter.
TEST_F(QmDBGridTest, AnEditorHiddenByAPostLeavesTheFocusInTheGrid) {
    // A control that the focus could move to if the grid gave it up.
    auto* next = new TEdit(form.get());
    next->SetParent(form.get());
    next->SetBounds(8, 180, 120, 21);
    openLines();
    grid->SetSelectedIndex(3);  // Amount
    int enters = 0, exits = 0;
    grid->OnEnter = [&](TObject*) { ++enters; };
    grid->OnExit = [&](TObject*) { ++exits; };
    grid->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        if (Key == VK_RETURN) lines->Post();
    };
    // Typing a digit on AMOUNT opens the in-place editor, which takes the focus.
    grid->SendChar('9');
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Focused());
    // Return reaches OnKeyDown, which posts while the editor has the focus.
    grid->SendKey(VK_RETURN);
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(next->Focused());
    EXPECT_EQ(form->ActiveControl(), grid);
}

TEST_F(QmDBGridTest, EscapeOnAChangedRecordAsksAndNoEndsTheKey) {
    openLines();
    int keyDowns = 0;
    grid->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keyDowns; };
    lines->Edit();
    lines->FieldByName("DESC")->SetAsString("Case");
    TDialogScript script;
    // The answers are used in order: No for the first Escape, then Yes for the second.
    script.Answer(mrNo).Answer(mrYes);
    grid->SendKey(VK_ESCAPE);
    // No keeps the edit, and the key goes no further.
    EXPECT_EQ(lines->State(), dsEdit);
    EXPECT_EQ(keyDowns, 0) << "No ends the key handling, OnKeyDown included";
    grid->SendKey(VK_ESCAPE);
    EXPECT_EQ(lines->State(), dsBrowse);
    // Yes cancels the edit, and DESC reads back the stored "Frames".
    EXPECT_EQ(text("DESC"), "Frames");
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].Text, "Discard changes to this record?");
}

TEST_F(QmDBGridTest, F2OnAMemoCellEditsTheMemoInTheDialog) {
    openLines();
    // Index 4 is NOTES, the memo column.
    grid->SetSelectedIndex(4);
    TDialogScript script;
    script.Answer([](TForm& form) {
        auto& dialog = dynamic_cast<TMemoDialog&>(form);
        // The dialog's caption is the column's title.
        EXPECT_EQ(dialog.Caption(), "Notes");
        EXPECT_EQ(dialog.DBMemo->Text(), "Metal frame\r\nblack");
        EXPECT_TRUE(dialog.CancelBtn->Visible());
        dialog.DBMemo->SetFocus();
        dialog.DBMemo->SelectAll();
        for (char c : std::string("Titanium")) dialog.DBMemo->SendChar(c);
        dialog.DBMemo->SendKey(VK_TAB);  // stays in the text
        // Ctrl+Return accepts the dialog, and the text is posted.
        dialog.DBMemo->SendKey(VK_RETURN, {ssCtrl});
    });
    bool closed = false, cancelled = true;
    grid->OnMemoClose = [&](TQmDBGrid*, bool Cancel) {
        closed = true;
        cancelled = Cancel;
    };
    grid->SendKey(VK_F2);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(lines->State(), dsBrowse);
    // SelectAll made the typing replace the old text, and the Tab went into the memo as a
    // character.
    EXPECT_EQ(text("NOTES"), "Titanium\t");
}

TEST_F(QmDBGridTest, LeavingAChangedMemoAsksAndNoKeepsTheText) {
    openLines();
    grid->SetSelectedIndex(4);
    TDialogScript script;
    // The handler types into the memo, then asks the dialog whether it may close. The question it
    // asks gets the script's second answer, No, so canClose is false. Cancelling then asks the
    // third question, answered Yes.
    script.Answer([&](TForm& form) {
              auto& dialog = dynamic_cast<TMemoDialog&>(form);
              dialog.DBMemo->SetFocus();
              dialog.DBMemo->SelectAll();
              dialog.DBMemo->SendChar('!');
              bool canClose = true;
              dialog.FormCloseQuery(&dialog, canClose);
              EXPECT_FALSE(canClose);
              EXPECT_EQ(dialog.DBMemo->Text(), "!");
              dialog.SetModalResult(mrCancel);
          })
        .Answer(mrNo)    // the question inside the action
        .Answer(mrYes);  // the question of the close
    grid->SendKey(VK_F2);
    ASSERT_EQ(script.Shown().size(), 3u);
    // Shown[1] is the question from FormCloseQuery.
    EXPECT_EQ(script.Shown()[1].Text, "Changes have been made!  Are you sure you wish to cancel?");
    EXPECT_EQ(lines->State(), dsBrowse) << "Yes cancelled the record's edit";
    // The record's edit was cancelled, so the stored memo comes back.
    EXPECT_EQ(text("NOTES"), "Metal frame\r\nblack");
}

TEST_F(QmDBGridTest, AFailingPostKeepsTheMemoDialogOpenWithItsText) {
    openLines();
    grid->SetSelectedIndex(4);
    // Every post throws until the handler clears this.
    lines->BeforePost = [](TDataSet*) { throw Exception("Record locked by another user."); };
    TDialogScript script;
    script.Answer([&](TForm& form) {
        auto& dialog = dynamic_cast<TMemoDialog&>(form);
        dialog.DBMemo->SetFocus();
        dialog.DBMemo->SelectAll();
        dialog.DBMemo->SendChar('!');
        // The exception from OK passes out of the click, and the dialog keeps its result none and
        // its text.
        EXPECT_THROW(dialog.OKBtn->Click(), Exception);
        EXPECT_EQ(dialog.ModalResult(), mrNone) << "the dialog stays open";
        EXPECT_EQ(dialog.DBMemo->Text(), "!");
        lines->BeforePost = nullptr;
        // With the guard gone, the second OK posts the text.
        dialog.OKBtn->Click();
    });
    grid->SendKey(VK_F2);
    // Only the memo dialog was shown.
    EXPECT_EQ(script.Shown().size(), 1u) << "no question about throwing the text away";
    EXPECT_EQ(text("NOTES"), "!");
}

TEST_F(QmDBGridTest, AViewOnlyMemoShowsOnlyTheCentredOKButton) {
    openLines();
    grid->SetReadOnly(true);
    grid->SetSelectedIndex(4);
    TDialogScript script;
    script.Answer([](TForm& form) {
        auto& dialog = dynamic_cast<TMemoDialog&>(form);
        EXPECT_FALSE(dialog.CancelBtn->Visible());
        EXPECT_TRUE(dialog.DBMemo->ReadOnly());
        // The OK button's middle is under the memo's middle.
        int centre = dialog.DBMemo->Left() + dialog.DBMemo->Width() / 2;
        EXPECT_EQ(dialog.OKBtn->Left() + dialog.OKBtn->Width() / 2, centre);
        EXPECT_EQ(dialog.Width(), 561);
        EXPECT_EQ(dialog.Height(), 396);
        dialog.OKBtn->Click();
    });
    // A double click on the NOTES cell opens the dialog in its view-only form.
    mouseAt(QEvent::MouseButtonDblClick, {5, 1});  // F2 opens nothing on a read-only grid
    EXPECT_EQ(script.Unanswered(), 0u);
}

TEST_F(QmDBGridTest, BadColumnLinesAndFixedColsAreRefused) {
    makePeople(3);
    TQmTable* table = openTable("people.dbf");
    TQmDBGrid* list = placeGrid("PeopleGrid", 8, 8, 300, 120);
    // The width "wide" is not a number, so Open throws EConvertError.
    list->Selected()->Add("NAME\twide\tName");
    list->SetDataSource(sourceOf(table));
    EXPECT_THROW(table->Open(), EConvertError);
    // The failed Open does not leave the table's controls held off.
    EXPECT_FALSE(table->ControlsDisabled());
    TDialogScript script;
    script.Answer(mrOk);
    // A negative FixedCols is refused with a message box, and the value becomes 0.
    list->SetFixedCols(-1);
    EXPECT_EQ(list->FixedCols(), 0);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Invalid value for FixedCols");
}

TEST_F(QmDBGridTest, PicturesOfAListGridAndAnEntryGrid) {
    openLines();
    grid->SetSelectedIndex(2);
    renderControl(form.get());  // places the combo
    QImage entry = renderControl(grid);
    auto colour = [](const QImage& image, int x, int y) { return qColorToTColor(image.pixelColor(x, y)); };
    TRect title = grid->CellRect(1, 0);
    // Tested 3 pixels inside the bottom-right corner of the title cell.
    EXPECT_EQ(colour(entry, title.Right - 3, title.Bottom - 3), ColorToRGB(clBtnFace)) << "title colour";
    // Counts the pure-black pixels in the indicator cell of a row. Only the current row's cell has
    // any.
    auto indicatorInk = [&](int row) {
        TRect r = grid->CellRect(0, row);
        int ink = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) ink += colour(entry, x, y) == clBlack;
        return ink;
    };
    EXPECT_GT(indicatorInk(1), 0) << "the indicator on the current row";
    EXPECT_EQ(indicatorInk(2), 0);
    EXPECT_EQ(indicatorInk(3), 0);
    auto boxInk = [&](int row) {
        TRect r = grid->CellRect(2, row);
        // The box is taken as a 10 by 10 square centred in the cell. The black pixels of its 8 by
        // 8 inside are counted.
        int x0 = (r.Left + r.Right - 10) / 2, y0 = (r.Top + r.Bottom - 10) / 2;
        int ink = 0;
        for (int y = y0 + 1; y < y0 + 9; ++y)
            for (int x = x0 + 1; x < x0 + 9; ++x) ink += colour(entry, x, y) == clBlack;
        return ink;
    };
    // Row 1 holds Y, so its box is ticked. Row 2 holds N, so its box is empty.
    EXPECT_GT(boxInk(1), 4) << "Y: checked";
    EXPECT_EQ(boxInk(2), 0) << "N: unchecked";

    makePeople(12);
    TQmTable* people = openTable("people.dbf");
    // The list grid sits below the entry grid on the same form.
    TQmDBGrid* list = placeGrid("PeopleGrid", 8, 180, 540, 120);
    list->SetOptions({dgEditing, dgTitles, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
                      dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit});
    list->SetTitleAlignment(taCenter);
    for (const char* line : {"NAME\t20\tNAME", "CITY\t12\tCity", "AMOUNT\t10\tAmount"}) list->Selected()->Add(line);
    list->SetDataSource(sourceOf(people));
    people->Open();
    // Moves to the third record. With dgRowSelect, its whole row, grid row 3, is highlighted.
    people->MoveBy(2);
    renderToPng(form.get(), dir.file("grids.png"));
    QImage listImage = renderControl(list);
    TRect third = list->CellRect(1, 3);
    EXPECT_EQ(colour(listImage, third.Right - 3, third.Top + 3), ColorToRGB(clHighlight)) << "the selected row";
    // When QM_KEEP_PICTURES names a directory, the picture is also written there.
    if (const char* keep = std::getenv("QM_KEEP_PICTURES")) renderToPng(form.get(), std::string(keep) + "/grids.png");
}

TEST_F(QmDBGridTest, TheWindowShowsWhatTheGridDrawsAfterEveryMove) {
    makePeople(40);
    TQmTable* people = openTable("people.dbf");
    TQmDBGrid* list = placeGrid("PeopleGrid", 8, 8, 360, 140);
    list->SetDataSource(sourceOf(people));
    people->Open();
    show();
    QWidget* widget = list->Handle();
    struct Move {
        const char* name;
        std::function<void()> go;
        bool repaint;  // the grid repaints itself at once, or on the event loop
    };
    // Each move is followed by a repaint where the flag says so, then by the event loop. The moves
    // include ones that scroll far and ones that move one row.
    const Move moves[] = {
        {"page down", [&] { people->MoveBy(list->VisibleRowCount()); }, true},
        {"last", [&] { people->Last(); }, true},
        {"prior", [&] { people->Prior(); }, false},
        {"first", [&] { people->First(); }, false},
        {"into the middle", [&] { people->MoveBy(20); }, true},
        {"one down", [&] { people->Next(); }, false},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        move.go();
        if (move.repaint) list->Repaint();
        Application->ProcessMessages();
        // What the window holds is compared pixel by pixel with what the grid draws now.
        QImage shown = ShownOnScreen(widget);
        ASSERT_FALSE(shown.isNull()) << "the window keeps its picture in an image";
        QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), drawn.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) differing += shown.pixel(x, y) != drawn.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// A disabled grid (an entry grid before its form may take input, or while
// a save walks its rows) shows on the screen what it holds now: its rows'
// text greyed on its own background and titles, never black, and once its
// rows are gone, none of them.
TEST_F(QmDBGridTest, ADisabledGridShowsTheRowsItHoldsNowGreyed) {
    makeLines();
    lines = openTable("lines.dbf");
    grid = placeGrid("LinesGrid", 8, 8, 540, 160);
    for (const char* line : {"DESC\t14\tItem", "AMOUNT\t9\tAmount"})
        grid->Selected()->Add(line);
    grid->SetDataSource(sourceOf(lines));
    lines->Open();
    // Disabled before it is first shown, in the colour a form gives a
    // control it holds off.
    grid->SetEnabled(false);
    // Gives the grid the colour a form gives a control it holds off, so the text must show against
    // that background.
    grid->SetColor(clBtnFace);
    show();
    const QRgb background = tColorToQColor(clBtnFace).rgb();
    // The pixels inside a cell's edges other than its background, and how
    // many of them are black.
    auto inside = [](const TRect& r) { return Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2); };
    // Counts the pixels of a rectangle that are pure black: its area minus the pixels that are not
    // black.
    auto black = [](const QImage& image, const TRect& r) {
        return r.Width() * r.Height() - PixelsOtherThan(image, qRgb(0, 0, 0), r);
    };
    // desc is the grid column of the first data field, and title is the row of the first data
    // record.
    const int desc = grid->IndicatorOffset();
    const int title = grid->TitleOffset();
    // Where the title and the three rows are drawn (a grid holding fewer
    // rows has no cells below them).
    std::vector<TRect> cells;
    // The cell rectangles of the title and the three rows are taken once, before any moment
    // changes the grid.
    for (int row = 0; row < title + 3; ++row) cells.push_back(grid->CellRect(desc, row));
    struct Moment {
        const char* name;
        std::function<void()> act;
        int rows;  // the rows it holds then
        int bar;   // its scroll bar's position: 0 on the first row, 4 past the last
    };
    const Moment moments[] = {
        {"shown disabled", [] {}, 3, 0},
        {"enabled, then disabled again on its last row", [&] {
             // The event loop runs while the grid is enabled, so it is shown enabled once before
             // it is disabled again on its last record.
             grid->SetEnabled(true);
             Application->ProcessMessages();
             grid->SetEnabled(false);
             lines->Last();
         }, 3, 4},
        {"its rows deleted while disabled", [&] {
             // Delete leaves the table on the next record, so the loop ends when the table is at
             // Eof.
             for (lines->First(); !lines->Eof();) lines->Delete();
         }, 0, 0},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        moment.act();
        Application->ProcessMessages();
        const QImage shown = ShownOnScreen(grid->Handle());
        ASSERT_FALSE(shown.isNull());
        // Keeps the picture under the moment's name.
        KeepPicture(shown, std::string("disabled grid, ") + moment.name);
        EXPECT_EQ(grid->ScrollPos(sbVertical), moment.bar);
        const TRect head = inside(cells[0]);
        // The bottom-right pixel inside the title cell is the title colour.
        EXPECT_EQ(shown.pixel(head.Right - 1, head.Bottom - 1), tColorToQColor(grid->TitleColor()).rgb()) << "the title cell";
        EXPECT_GT(PixelsOtherThan(shown, background, head), 0) << "the title's text";
        for (int row = title; row < title + 3; ++row) {
            const TRect cell = inside(cells[row]);
            // Every row's cell keeps the background colour, whether or not it holds a record.
            EXPECT_EQ(shown.pixel(cell.Right - 1, cell.Bottom - 1), background) << "row " << row << "'s background";
            // Rows that hold a record show some text and no pure black. Rows past the last record
            // show nothing but background.
            if (row - title < moment.rows) {
                EXPECT_GT(PixelsOtherThan(shown, background, cell), 0) << "row " << row << " shows its text";
                EXPECT_EQ(black(shown, cell), 0) << "row " << row << "'s text is greyed";
            } else {
                EXPECT_EQ(PixelsOtherThan(shown, background, cell), 0) << "row " << row << " shows no text";
            }
        }
    }
}

}  // namespace
