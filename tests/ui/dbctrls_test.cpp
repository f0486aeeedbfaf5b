// Data-aware controls on a real table: what they show of the current record,
// how typing and leaving write back, how read-only sources refuse edits,
// how the grid follows the dataset, and the picture of a form using them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DbTables.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/FormKit.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/Text1252.h"
#include "xbase/EngineGlue.h"
#include "xbengine/XbEngine.h"

namespace {

// One column to create in the test table: its name, its type letter as passed to xb_CreateField,
// and its width, always with zero decimals.
struct Column {
    const char* name;
    const char* type;
    int width;
};

// The order here is the field order, so kPatients rows fill these columns left to right. NOTES is
// the sixth field and no row gives it a value, so every record starts with an empty memo.
const std::vector<Column> kPatientColumns = {
    {"ID", "N", 6}, {"NAME", "C", 20}, {"SEX", "C", 6}, {"ACPTASSIGN", "C", 5}, {"OTHER_INS", "C", 5}, {"NOTES", "M", 10},
};

// ID, NAME, SEX, ACPTASSIGN, OTHER_INS
const std::vector<std::vector<std::string>> kPatients = {
    {"1", "SMITH, JOHN", "Male", "True", "False"},  {"2", "JONES, MARY", "Female", "False", "True"},
    {"3", "BROWN, ANN", "female", "TRUE", "Maybe"}, {"4", "GREEN, TOM", "Other", "Maybe", "False"},
    {"5", "WHITE, EVE", "Female", "True", "True"},  {"6", "BLACK, JIM", "Male", "False", "False"},
};

// Each test gets a fresh temporary folder holding patient.dbf, and a form that owns a TTable and a
// TDataSource. The table is left closed, so a test can set flags before Open.
class DBCtrlsTest : public ::testing::Test {
protected:
    // The engine glue is registered before any xb_ call, and leftover work areas are closed before
    // the file is built. The TTable is only pointed at patient.dbf after makePatients has written
    // it.
    void SetUp() override {
        Application->Initialize();
        registerEngineGlue();
        xb_CloseAll();
        // With deleted records hidden, a record deleted through the grid no longer shows among its
        // rows, as the Ctrl+Delete test expects.
        xb_SetDeleted(XB_ON);
        xb_SetLockTimeout(50);
        makePatients();
        // The table and the source are created with the form as owner, and the fixture never
        // deletes them itself.
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 480, 320);
        table = new TTable(form.get());
        table->SetDatabaseName(dir.path());
        table->SetTableName("patient.dbf");
        table->SetTableType(ttSXNSX);
        source = new TDataSource(form.get());
        source->SetDataSet(table);
    }
    // The form goes first, so its controls and dataset are gone before the session closes. The
    // deleted flag set in SetUp is then put back.
    void TearDown() override {
        form.reset();
        Session()->Close();
        xb_SetDeleted(XB_OFF);
    }

    // A fatal ASSERT here returns only from this helper, not from SetUp, so a failed build still
    // lets SetUp go on and the test then fails on its own checks.
    void makePatients() {
        std::string path = dir.file("patient.dbf");
        ASSERT_NE(xb_CreateNew(path.c_str(), "", XB_DRIVER_NSX, static_cast<int>(kPatientColumns.size())), 0);
        for (const Column& c : kPatientColumns) ASSERT_NE(xb_CreateField(c.name, c.type, c.width, 0), 0);
        ASSERT_NE(xb_CreateExec(), 0);
        xb_Close();
        // The file is reopened exclusively under the alias FILLING, so rows can be appended and
        // fields replaced in the one area.
        ASSERT_NE(xb_Use(path.c_str(), "FILLING", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
        for (const auto& row : kPatients) {
            ASSERT_EQ(xb_AppendEx(), XB_APPEND_DONE);
            // Field numbers start at 1, so row[0] goes to ID and row[4] to OTHER_INS.
            for (size_t i = 0; i < row.size(); ++i)
                ASSERT_NE(xb_Replace(xb_FieldName(static_cast<int>(i + 1)), XB_REPLACE_TEXT, row[i].c_str()), 0);
        }
        xb_Close();
    }

    // What the file holds, read through an area of its own.
    std::string stored(int recNo, const char* field) {
        std::string path = dir.file("patient.dbf");
        EXPECT_NE(xb_Use(path.c_str(), "CHECK", XB_SHARED, XB_DRIVER_NSX), 0);
        xb_Go(recNo);
        std::string text = xb_GetTrimString(field);
        xb_Close();
        return text;
    }

    // Sends the text one character at a time as key presses, so each character goes through the
    // control's own key handling.
    void type(TWinControl* control, const std::string& text) {
        for (char c : text) control->SendChar(c);
    }

    // The current record's ID, used to trace positions and to name records in failure messages.
    int id() { return table->FieldByName("ID")->AsInteger(); }

    TempDir dir;
    std::unique_ptr<TForm> form;
    TTable* table = nullptr;
    TDataSource* source = nullptr;
};

// ---------------------------------------------------------------- writing back

// A hidden edit takes a new record's text only when the text or the widget
// is wanted; what it gives, writes back and shows once visible is the
// current record's all the same.
TEST_F(DBCtrlsTest, AHiddenEditFollowsTheRecordWhenItsTextIsWanted) {
    // The form is not shown yet, so the edit's widget is hidden throughout this loop.
    auto* name = placeBound<TDBEdit>(form.get(), 10, 10, 150, 21, source, "NAME");
    auto* widget = static_cast<QLineEdit*>(name->Handle());
    table->Open();
    for (const auto& patient : kPatients) {
        EXPECT_EQ(name->Text(), patient[1]);
        table->Next();
    }

    // Records passed over leave nothing to write back.
    table->First();
    table->Next();
    table->Edit();
    table->FieldByName("SEX")->SetAsString("Other");
    table->Post();
    EXPECT_EQ(stored(2, "NAME"), "JONES, MARY");
    EXPECT_EQ(stored(2, "SEX"), "Other");

    // A text put into the hidden edit is written back.
    table->Edit();
    // Text set on the hidden edit while the table is in edit state is written by Post, giving
    // "JONES, MARIE" in the file.
    name->SetText("JONES, MARIE");
    table->Post();
    EXPECT_EQ(stored(2, "NAME"), "JONES, MARIE");

    // The widget holds the current record once it is used or shown.
    table->Next();
    // Asking for the selection uses the widget, so the widget must already hold record 3's name.
    EXPECT_EQ(name->SelLength(), 0);
    EXPECT_EQ(fromQString(widget->text()), "BROWN, ANN");
    table->Next();
    // Showing the form refreshes the widget to record 4. After that, Prior is seen at once without
    // any other call.
    form->Show();
    EXPECT_EQ(fromQString(widget->text()), "GREEN, TOM");
    // Shown, it takes each record at once.
    table->Prior();
    EXPECT_EQ(fromQString(widget->text()), "BROWN, ANN");
}

// A hidden edit whose widget checks what is typed (an upper-case edit) takes
// each record at once, also when its text was waiting before the check came.
TEST_F(DBCtrlsTest, AHiddenEditThatChecksItsTextTakesEachRecordAtOnce) {
    // The upper-case check is set after one move, while the next record's text may still be
    // waiting. Every name in kPatients is already upper case, so the widget must match the field
    // exactly.
    auto* name = placeBound<TDBEdit>(form.get(), 10, 10, 150, 21, source, "NAME");
    auto* widget = static_cast<QLineEdit*>(name->Handle());
    table->Open();
    table->Next();
    name->SetCharCase(ecUpperCase);
    for (int moves = 0; moves < 2; ++moves) {
        table->Next();
        EXPECT_EQ(fromQString(widget->text()), table->FieldByName("NAME")->AsString());
    }
}

TEST_F(DBCtrlsTest, AKitEditOnAnOpenTableIsLimitedFromTheStart) {
    table->Open();
    // Without a limit argument the kit takes the column width, 20 for NAME; SEX gets the 3 given
    // even though its column is 6 wide.
    TDBEdit* name = FormLayout::edit(form.get(), 10, 10, 150, source, "NAME");
    TDBEdit* sex = FormLayout::edit(form.get(), 10, 40, 150, source, "SEX", 3);
    EXPECT_EQ(name->MaxLength(), 20) << "the column's width";
    EXPECT_EQ(sex->MaxLength(), 3) << "the limit given";
}

TEST_F(DBCtrlsTest, AKitListOnAnOpenTableShowsTheFieldsValue) {
    table->Open();
    table->Next();
    // Built on record 2, whose SEX is "Female", so the list comes up on item 1 at once.
    TDBComboBox* sex = FormLayout::list(form.get(), 10, 10, 150, source, "SEX", {"Male", "Female"});
    EXPECT_EQ(sex->ItemIndex(), 1);
    EXPECT_EQ(sex->Text(), "Female");
}

TEST_F(DBCtrlsTest, TypedTextIsWrittenOnLeavingAndPostedToTheTable) {
    auto* name = placeBound<TDBEdit>(form.get(), 10, 10, 150, 21, source, "NAME");
    auto* other = place<TEdit>(form.get(), 10, 40, 150, 21);
    form->Show();
    table->Open();
    EXPECT_EQ(name->Text(), "SMITH, JOHN");
    EXPECT_EQ(name->MaxLength(), 20) << "the column's width limits the input";

    // Select-all followed by 'K' replaces the whole text; the rest then gives "KING, LEAR".
    name->SetFocus();
    name->SelectAll();
    name->SendChar('K');
    EXPECT_EQ(table->State(), dsEdit) << "typing starts the edit";
    type(name, "ING, LEAR");
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "SMITH, JOHN") << "nothing written while typing";

    other->SetFocus();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "KING, LEAR") << "leaving writes the field";
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(stored(1, "NAME"), "SMITH, JOHN") << "the record is not posted yet";
    // Moving to the next record posts the pending edit, and only then does the file change.
    table->Next();
    EXPECT_EQ(stored(1, "NAME"), "KING, LEAR") << "moving on posts";
    EXPECT_EQ(name->Text(), "JONES, MARY") << "the edit follows the record";

    // Posting while the edit still has the focus takes its text along.
    name->SetFocus();
    name->SelectAll();
    type(name, "DOE, JANE");
    table->Post();
    EXPECT_EQ(stored(2, "NAME"), "DOE, JANE");
    EXPECT_EQ(table->State(), dsBrowse);

    // Escape drops what was typed.
    name->SendChar('X');
    name->SendKey(VK_ESCAPE);
    EXPECT_EQ(name->Text(), "DOE, JANE");
    other->SetFocus();
    table->Post();
    EXPECT_EQ(stored(2, "NAME"), "DOE, JANE");
}

TEST_F(DBCtrlsTest, ChoiceControlsShowAndWriteTheirValues) {
    auto* check = placeBound<TDBCheckBox>(form.get(), 10, 10, 150, 21, source, "ACPTASSIGN");
    auto* sex = placeBound<TDBComboBox>(form.get(), 10, 40, 150, 21, source, "SEX");
    sex->SetStyle(csDropDownList);
    for (const char* item : {"Male", "Female"}) sex->Items()->Add(item);
    // The group's Items are what is shown and its Values what is stored: "Yes" stores "True" and
    // "No" stores "False".
    auto* radio = place<TDBRadioGroup>(form.get(), 200, 10, 200, 80);
    radio->Items()->Add("Yes");
    radio->Items()->Add("No");
    radio->Values()->Add("True");
    radio->Values()->Add("False");
    radio->SetDataSource(source);
    radio->SetDataField("OTHER_INS");
    std::vector<std::string> changes;
    // Records each value the group reports through OnChange, so the test can check one change per
    // user choice.
    radio->OnChange = [&](TObject*) { changes.push_back(radio->Value()); };
    auto* text = placeBound<TDBText>(form.get(), 10, 70, 150, 21, source, "NAME");
    form->Show();
    table->Open();

    // The value pair is read without regard to case; other texts gray the box
    // and leave the list and the group without a choice.
    struct Shown {
        TCheckBoxState check;
        int sex;
        int radio;
    } expected[] = {
        {cbChecked, 0, 1}, {cbUnchecked, 1, 0}, {cbChecked, 1, -1}, {cbGrayed, -1, 1}, {cbChecked, 1, 0},
    };
    // Traced over the first five records: record 3's "TRUE" ticks the box and its "female" picks
    // item 1, both matched regardless of case. Record 3's OTHER_INS "Maybe" leaves the group at
    // -1. Record 4's ACPTASSIGN "Maybe" grays the box and its SEX "Other" leaves the list at -1.
    for (const Shown& e : expected) {
        SCOPED_TRACE("record " + std::to_string(id()));
        EXPECT_EQ(check->State(), e.check);
        EXPECT_EQ(sex->ItemIndex(), e.sex);
        EXPECT_EQ(radio->ItemIndex(), e.radio);
        EXPECT_EQ(text->Caption(), table->FieldByName("NAME")->AsString());
        table->Next();
    }

    // Record 2: the user ticks the box, picks "Male" and answers "No".
    table->First();
    table->Next();
    changes.clear();
    static_cast<QCheckBox*>(check->Handle())->click();
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_TRUE(check->Checked()) << "the toggle survives the edit's re-read";
    auto* combo = static_cast<QComboBox*>(sex->Handle());
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to stand for
    // the user's choice.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(sex->Text(), "Male");
    auto buttons = radio->Handle()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The second button is "No", which maps to "False". OnChange must fire exactly once, for this
    // click.
    buttons[1]->click();
    EXPECT_EQ(radio->Value(), "False");
    EXPECT_EQ(changes, (std::vector<std::string>{"False"}));
    table->Post();
    EXPECT_EQ(stored(2, "ACPTASSIGN"), "True");
    EXPECT_EQ(stored(2, "SEX"), "Male");
    EXPECT_EQ(stored(2, "OTHER_INS"), "False");

    // Unticking writes the other half of the pair.
    static_cast<QCheckBox*>(check->Handle())->click();
    table->Post();
    EXPECT_EQ(stored(2, "ACPTASSIGN"), "False");
}

TEST_F(DBCtrlsTest, MemoTextIsPostedAndReadBack) {
    auto* memo = place<TDBMemo>(form.get(), 10, 10, 200, 80);
    memo->SetDataSource(source);
    memo->SetDataField("NOTES");
    auto* other = place<TEdit>(form.get(), 10, 100, 150, 21);
    form->Show();
    table->Open();
    EXPECT_EQ(memo->Text(), "");
    memo->SetFocus();
    // The memo is typed with a bare carriage return. After the close and reopen, the field read
    // back from the file holds CR LF.
    type(memo, "Allergic to\rpenicillin");
    other->SetFocus();
    table->Post();
    table->Close();
    table->Open();
    EXPECT_EQ(table->FieldByName("NOTES")->AsString(), "Allergic to\r\npenicillin");
    EXPECT_EQ(memo->Text(), "Allergic to\r\npenicillin");

    // Without AutoDisplay the memo shows the field's name until asked.
    memo->SetAutoDisplay(false);
    table->Next();
    table->Prior();
    EXPECT_EQ(memo->Text(), "(NOTES)");
    memo->SetFocus();
    memo->SendChar('x');
    EXPECT_EQ(table->State(), dsBrowse) << "keys only load the memo";
    memo->SendKey(VK_RETURN);
    EXPECT_EQ(memo->Text(), "Allergic to\r\npenicillin");
}

// ---------------------------------------------------------------- refusing edits

TEST_F(DBCtrlsTest, ReadOnlySourcesRefuseEdits) {
    auto* name = placeBound<TDBEdit>(form.get(), 10, 10, 150, 21, source, "NAME");
    auto* check = placeBound<TDBCheckBox>(form.get(), 10, 40, 150, 21, source, "ACPTASSIGN");
    auto* sex = placeBound<TDBComboBox>(form.get(), 10, 70, 150, 21, source, "SEX");
    sex->SetStyle(csDropDownList);
    for (const char* item : {"Male", "Female"}) sex->Items()->Add(item);
    auto* other = place<TEdit>(form.get(), 10, 100, 150, 21);
    form->Show();

    // Some flags are set on the closed table, the fields' only while it is open.
    struct Case {
        // Each case turns a way of refusing on or off. whileOpen tells whether the setter needs an
        // open table.
        const char* what;
        bool whileOpen;
        std::function<void(bool)> set;
    } cases[] = {
        {"read-only table", false, [&](bool on) { table->SetReadOnly(on); }},
        {"read-only controls", false,
         [&](bool on) {
             name->SetReadOnly(on);
             check->SetReadOnly(on);
             sex->SetReadOnly(on);
         }},
        {"data source without AutoEdit", false, [&](bool on) { source->SetAutoEdit(!on); }},
        {"read-only fields", true, [&](bool on) {
             for (const char* f : {"NAME", "ACPTASSIGN", "SEX"}) table->FieldByName(f)->SetReadOnly(on);
         }},
    };
    // Record 1 starts as "SMITH, JOHN", ticked and "Male". Each attempt below must be undone on
    // screen and leave the table unmodified in browse state. The flag is cleared in the mirror
    // order of setting it, so the next case starts from an editable table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.whileOpen) c.set(true);
        table->Open();
        if (c.whileOpen) c.set(true);
        name->SetFocus();
        name->SelectAll();
        type(name, "XY");
        EXPECT_EQ(name->Text(), "SMITH, JOHN");
        static_cast<QCheckBox*>(check->Handle())->click();
        EXPECT_TRUE(check->Checked()) << "the toggle is undone";
        auto* combo = static_cast<QComboBox*>(sex->Handle());
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        EXPECT_EQ(sex->Text(), "Male") << "the choice is undone";
        other->SetFocus();
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_FALSE(table->Modified());
        if (c.whileOpen) c.set(false);
        table->Close();
        if (!c.whileOpen) c.set(false);
        EXPECT_EQ(stored(1, "NAME"), "SMITH, JOHN");
        EXPECT_EQ(stored(1, "ACPTASSIGN"), "True");
    }
}

TEST_F(DBCtrlsTest, AFailedWriteKeepsTheFocusOnTheEdit) {
    auto* name = placeBound<TDBEdit>(form.get(), 10, 10, 150, 21, source, "NAME");
    auto* other = place<TEdit>(form.get(), 10, 40, 150, 21);
    form->Show();
    table->Open();
    // Every write of NAME now throws from validation, so leaving the edit fails.
    table->FieldByName("NAME")->OnValidate = [](TField*) { throw EDatabaseError("Name refused"); };
    name->SetFocus();
    // No select-all first, so the text becomes "SMITH, JOHNZ".
    type(name, "Z");  // at the caret, after the text
    {
        // The script lives only for this block, so no scripted responder is left active for the
        // rest of the test.
        TDialogScript script;
        script.Answer(mrOk);
        other->SetFocus();
        ASSERT_EQ(script.Shown().size(), 1u);
        // The error's message is shown with a full stop appended.
        EXPECT_EQ(script.Shown()[0].Text, "Name refused.");
    }
    EXPECT_EQ(form->ActiveControl(), name);
    // With validation gone, leaving succeeds and the kept "Z" is what is posted.
    table->FieldByName("NAME")->OnValidate = nullptr;
    other->SetFocus();
    EXPECT_EQ(form->ActiveControl(), other);
    table->Post();
    EXPECT_EQ(stored(1, "NAME"), "SMITH, JOHNZ");
}

// ---------------------------------------------------------------- the grid

class DBGridTest : public DBCtrlsTest {
protected:
    // The form is shown and the height set before the table opens. With titles plus three row
    // heights, VisibleRowCount is 3.
    void SetUp() override {
        DBCtrlsTest::SetUp();
        grid = place<TDBGrid>(form.get(), 10, 10, 400, 100);
        grid->SetOptions({dgTitles, dgIndicator, dgColLines, dgRowLines, dgRowSelect, dgAlwaysShowSelection,
                          dgConfirmDelete, dgCancelOnExit});
        grid->SetDataSource(source);
        // Room for three data rows.
        grid->SetHeight(grid->titleHeight() + 3 * grid->rowHeight());
        form->Show();
        table->Open();
    }

    // The IDs in the grid's rows, as drawn.
    std::vector<std::string> rows() {
        std::vector<std::string> ids;
        for (int r = 0; r < grid->rowCount(); ++r) ids.push_back(grid->cellText(r, 0));
        return ids;
    }

    // Gives the first vertical scroll bar among the grid's child widgets, or nullptr when there is
    // none.
    QScrollBar* scrollBar() {
        for (QScrollBar* bar : grid->Handle()->findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical) return bar;
        return nullptr;
    }

    TDBGrid* grid = nullptr;
};

TEST_F(DBGridTest, ColumnsComeFromTheVisibleFields) {
    ASSERT_EQ(grid->FieldCount(), static_cast<int>(kPatientColumns.size()));
    for (int i = 0; i < grid->FieldCount(); ++i) EXPECT_EQ(grid->Fields(i)->FieldName(), kPatientColumns[i].name);
    EXPECT_GT(grid->columnWidth(1), grid->columnWidth(0)) << "NAME is wider than ID";
    // Hiding SEX removes its column, so ACPTASSIGN moves from index 3 to 2. A new display label
    // leaves the cell text unchanged.
    table->FieldByName("SEX")->SetVisible(false);
    table->FieldByName("NAME")->SetDisplayLabel("Patient");
    ASSERT_EQ(grid->FieldCount(), static_cast<int>(kPatientColumns.size()) - 1);
    EXPECT_EQ(grid->Fields(2)->FieldName(), "ACPTASSIGN");
    EXPECT_EQ(grid->cellText(0, 1), "SMITH, JOHN");
}

TEST_F(DBGridTest, RowsFollowTheDatasetsScrolling) {
    EXPECT_EQ(grid->VisibleRowCount(), 3);
    struct Case {
        const char* what;
        std::function<void()> move;
        std::vector<std::string> rows;
        int activeRow;
    } cases[] = {
        {"open", [] {}, {"1", "2", "3"}, 0},
        {"within the window", [&] { table->MoveBy(2); }, {"1", "2", "3"}, 2},
        {"past it", [&] { table->Next(); }, {"2", "3", "4"}, 2},
        {"last", [&] { table->Last(); }, {"4", "5", "6"}, 2},
        {"back inside", [&] { table->MoveBy(-2); }, {"4", "5", "6"}, 0},
        {"key up", [&] { grid->SendKey(VK_UP); }, {"3", "4", "5"}, 0},
        {"page down", [&] { grid->SendKey(VK_NEXT); }, {"4", "5", "6"}, 2},
        {"home with rows selected", [&] { grid->SendKey(VK_HOME); }, {"1", "2", "3"}, 0},
        {"key down", [&] { grid->SendKey(VK_DOWN); }, {"1", "2", "3"}, 1},
        {"scroll bar to the bottom", [&] { scrollBar()->triggerAction(QAbstractSlider::SliderToMaximum); },
         {"4", "5", "6"}, 2},
        {"scroll bar line up", [&] { scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); },
         {"4", "5", "6"}, 1},
    };
    // The cases run in sequence, each from where the last one left the dataset. MoveBy(2) from
    // record 1 stays in the window 1–3. Next to record 4 scrolls the window by one row. Up from
    // record 4 at the top row scrolls back to 3–5. Page down from record 3 lands on record 6. A
    // line up on the scroll bar moves from record 6 to 5 without scrolling.
    for (const Case& c : cases) {
        c.move();
        EXPECT_EQ(rows(), c.rows) << c.what;
        EXPECT_EQ(grid->activeRow(), c.activeRow) << c.what;
        EXPECT_EQ(rows()[static_cast<size_t>(grid->activeRow())], std::to_string(id())) << c.what;
    }

    // A click on a row makes its record current.
    QPoint third(grid->indicatorWidth() + 5, grid->titleHeight() + 2 * grid->rowHeight() + 3);
    QMouseEvent press(QEvent::MouseButtonPress, third, grid->Handle()->mapToGlobal(third), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    table->First();
    QCoreApplication::sendEvent(grid->Handle(), &press);
    EXPECT_EQ(id(), 3);
}

TEST_F(DBGridTest, EditsElsewhereShowInTheRow) {
    table->Next();
    table->Edit();
    table->FieldByName("NAME")->SetAsString("CHANGED");
    // Row 1 shows record 2's unposted buffer, and Cancel brings back the stored name.
    EXPECT_EQ(grid->cellText(1, 1), "CHANGED");
    table->Cancel();
    EXPECT_EQ(grid->cellText(1, 1), "JONES, MARY");
}

TEST_F(DBGridTest, CtrlDeleteAsksFirstAndReadOnlyGridsKeepTheRecord) {
    // Record 2 is current. The first question is answered Cancel, the second OK.
    table->Next();
    {
        TDialogScript script;
        script.Answer(mrCancel).Answer(mrOk);
        grid->SendKey(VK_DELETE, {ssCtrl});
        EXPECT_EQ(id(), 2) << "cancelled";
        grid->SendKey(VK_DELETE, {ssCtrl});
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_EQ(script.Shown()[0].Text, "Delete record?");
    }
    // After the delete, the record following it becomes current. The hidden deleted record drops
    // out of the rows.
    EXPECT_EQ(id(), 3);
    EXPECT_EQ(rows(), (std::vector<std::string>{"1", "3", "4"}));

    // A read-only grid deletes nothing and asks no question; the script named none has no answers
    // queued.
    grid->SetReadOnly(true);
    TDialogScript none;
    grid->SendKey(VK_DELETE, {ssCtrl});
    EXPECT_TRUE(none.Shown().empty());
    EXPECT_EQ(id(), 3);
}

TEST_F(DBGridTest, LeavingCancelsAnUntouchedInsert) {
    auto* other = place<TEdit>(form.get(), 10, 200, 150, 21);
    grid->SetFocus();
    // With dgCancelOnExit set, leaving the grid cancels an insert that nothing was written to. An
    // insert with ID set to 7 stays when the focus leaves.
    table->Insert();
    other->SetFocus();
    EXPECT_EQ(table->State(), dsBrowse);
    grid->SetFocus();
    table->Insert();
    table->FieldByName("ID")->SetAsInteger(7);
    other->SetFocus();
    EXPECT_EQ(table->State(), dsInsert) << "a filled-in record stays";
    // Drops the filled-in record, so nothing remains in insert state.
    table->Cancel();
}

TEST_F(DBGridTest, APictureShowsTitlesTheIndicatorAndTheSelectedRow) {
    // Record 2 is current, so data row 1 carries the indicator and the selection colour.
    table->Next();
    QImage image = renderControl(grid);
    auto colour = [&](int x, int y) { return qColorToTColor(image.pixelColor(x, y)); };
    int left = grid->indicatorWidth();
    auto rowTop = [&](int row) { return grid->titleHeight() + row * grid->rowHeight(); };
    // Sampled 4 pixels inside the bottom-right corner of the ID title cell, where only the title
    // background is expected.
    EXPECT_EQ(colour(left + grid->columnWidth(0) - 4, grid->titleHeight() - 4), ColorToRGB(clBtnFace)) << "titles";
    // Counts black pixels inside one row's indicator cell, skipping a one-pixel border on every
    // side.
    auto indicatorInk = [&](int row) {
        int ink = 0;
        for (int y = rowTop(row) + 1; y < rowTop(row + 1) - 1; ++y)
            for (int x = 1; x < grid->indicatorWidth() - 1; ++x) ink += colour(x, y) == clBlack;
        return ink;
    };
    EXPECT_EQ(indicatorInk(0), 0);
    EXPECT_GT(indicatorInk(1), 0) << "the indicator on the current record's row";
    EXPECT_EQ(indicatorInk(2), 0);
    // Sampled 5 pixels left of NAME's right edge. Row-select with always-show-selection fills the
    // whole current row with the highlight colour.
    for (int row : {0, 1, 2}) {
        TColor wanted = ColorToRGB(row == 1 ? clHighlight : clWindow);
        EXPECT_EQ(colour(left + grid->columnWidth(0) + grid->columnWidth(1) - 5, rowTop(row) + 3), wanted) << "row " << row;
    }
    // When the variable is set, its value is taken as a folder, and the whole form is also saved
    // there as dbgrid.png.
    if (const char* keep = std::getenv("QM_KEEP_PICTURES")) renderToPng(form.get(), std::string(keep) + "/dbgrid.png");
}

// ---------------------------------------------------------------- picture

TEST_F(DBCtrlsTest, OffscreenPictureShowsTheFieldInADataAwareEdit) {
    form->SetCaption("Patient");
    form->SetBounds(0, 0, 360, 240);
    auto* menu = new TMainMenu(form.get());
    for (const char* caption : {"&File", "&Lists", "&Help"}) {
        auto* item = new TMenuItem(form.get());
        item->SetCaption(caption);
        menu->Items()->Add(item);
    }
    auto* pages = place<TPageControl>(form.get(), 10, 10, 330, 150);
    auto* sheet = new TTabSheet(form.get());
    sheet->SetCaption("Patient Information");
    sheet->SetPageControl(pages);
    auto* insured = new TTabSheet(form.get());
    insured->SetCaption("Insured");
    insured->SetPageControl(pages);
    // The data-aware edit is parented to the first tab sheet, so the picture shows it inside the
    // page control.
    auto* name = new TDBEdit(form.get());
    name->SetParent(sheet);
    name->SetBounds(10, 10, 200, 21);
    name->SetDataSource(source);
    name->SetDataField("NAME");
    auto* plain = place<TEdit>(form.get(), 10, 175, 150, 21);
    plain->SetText("plain edit");
    table->Open();

    std::string file = dir.file("form.png");
    // The picture is written to a file and read back, so the check covers the saved image.
    renderToPng(form.get(), file);
    QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    // Both rectangles below are placed from the edit's top-left corner, as mapped into the form.
    QPoint origin = name->Handle()->mapTo(form->Handle(), QPoint(0, 0));
    // The text sits at the left of the edit; its right end stays blank.
    auto darkPixels = [&](QRect r) {
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y).lightness() < 128) ++dark;
        return dark;
    };
    // A pixel counts as dark when its lightness is under 128. More than 20 dark pixels near the
    // left show that "SMITH, JOHN" is drawn; the 40-pixel strip starting 150 pixels in must have
    // none.
    EXPECT_GT(darkPixels(QRect(origin + QPoint(4, 5), QSize(90, 12))), 20) << "the field's text is drawn";
    EXPECT_EQ(darkPixels(QRect(origin + QPoint(150, 5), QSize(40, 12))), 0) << "past the text the edit is blank";
}

}  // namespace
