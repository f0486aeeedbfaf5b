// The date edits over a real table: picking through the pop-up into a date
// field and posting it, cancelled and refused picks, typed text the field
// can't convert, the plain edit's text, sizes and pictures.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "CalendarFixture.h"
#include "base/SysUtils.h"
#include "controls/CalendarButton.h"
#include "controls/DBKing.h"
#include "controls/KingDlg.h"
#include "data/DbTables.h"
#include "support/EngineTables.h"
#include "support/Keyboard.h"
#include "support/TempDir.h"
#include "ui/DialogResponder.h"
#include "ui/FormKit.h"
#include "ui/MessageBeep.h"
#include "xbase/EngineGlue.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbEngine.h"

namespace {

// Builds exam.dbf with two records: record 1 (EMPTY) has a blank SEEN, and record 2 (DATED) holds
// 1996-03-05 in the D field's YYYYMMDD form. The tests count on that order, and they reach record
// 2 with table->Next(). The table, the data source and the popup are all owned by the form.
class DateEditTest : public CalendarFixture {
protected:
    void SetUp() override {
        // The base setup runs first, since everything created below is given form.get() as its
        // owner.
        CalendarFixture::SetUp();
        registerEngineGlue();
        // Closes any engine areas left open by an earlier test before the table file is created
        // again in the new folder.
        xb_CloseAll();
        ASSERT_EQ(CreateTable(dir.file("exam.dbf"), {{"NAME", "C", 20, 0}, {"SEEN", "D", 8, 0}}), "");
        ASSERT_EQ(FillTable(dir.file("exam.dbf"), {{"EMPTY", ""}, {"DATED", "19960305"}}), "");
        table = new TQmTable(form.get());
        table->SetDatabaseName(dir.path());
        table->SetTableName("exam.dbf");
        table->SetTableType(ttSXNSX);
        source = new TQmDataSource(form.get());
        source->SetDataSet(table);
        // Created before any edit is placed. The tests expect each edit to find this one popup by
        // itself: KingPopup() returns it, and the first edit placed becomes its AlignSource.
        // WithoutAPopup deletes it to see the buttons do nothing.
        popup = new TKingPopup(form.get());
        clearMessageBeeps();
    }
    void TearDown() override {
        CalendarFixture::TearDown();
        // The session is closed only after the base teardown has run.
        Session()->Close();
    }

    // What the file holds, read through an area of its own.
    std::string stored(int recNo) {
        // A second, shared area with the alias CHECK reads the file itself rather than the table's
        // record buffer, so a value counts only once it has been posted. A zero return means the
        // open failed.
        EXPECT_NE(xb_Use(dir.file("exam.dbf").c_str(), "CHECK", XB_SHARED, XB_DRIVER_NSX), 0);
        // recNo counts from 1. The trimmed SEEN comes back as stored, e.g. "19960305"; a blank
        // date gives an empty string.
        xb_Go(recNo);
        std::string text = xb_GetTrimString("SEEN");
        xb_Close();
        return text;
    }

    // Presses the edit's calendar button with the pop-up answered by act;
    // opened tells on which date the pop-up showed.
    void pressButton(TSpeedButton* button, std::function<void(TkcPopup&)> act) {
        // The script answers whatever form the button shows while it lives. The reference
        // dynamic_cast throws std::bad_cast if that form is not the calendar pop-up.
        TDialogScript script;
        script.Answer([&](TForm& f) {
            auto& window = dynamic_cast<TkcPopup&>(f);
            // Read before act runs, so it is the date the pop-up opened on and not the one picked.
            opened = window.KingCalendar1->CalendarDate();
            act(window);
        });
        button->Click();
        // Zero unanswered means the pop-up really came up and took the answer, even in the
        // read-only cases.
        EXPECT_EQ(script.Unanswered(), 0u);
    }

    // Only the day changes; the year and month come from the shown date. Opened on Now(), day 20
    // gives 2024-03-20 in the first test. SpeedButton1 accepts the pick, while the tests use
    // SpeedButton2 to close without one.
    static void pickDay(TkcPopup& w, int day) {
        w.KingCalendar1->SetDay(day);
        w.SpeedButton1->Click();
    }

    TField* seen() { return table->FieldByName("SEEN"); }

    TempDir dir;
    TQmTable* table = nullptr;
    TQmDataSource* source = nullptr;
    TKingPopup* popup = nullptr;
    TDateTime opened = 0;
};

}  // namespace

// Record 1 has no date, so the pop-up opens on Now(). The pick alone puts the dataset into dsEdit
// and fills the field and the text, and only Post writes it to disk.
TEST_F(DateEditTest, AnEmptyFieldOpensOnNowAndAPickIsWrittenAndPosted) {
    auto* edit = placeBound<TDBKingDlg>(form.get(), 10, 10, 113, 21, source, "SEEN");
    EXPECT_EQ(edit->KingPopup(), popup);
    show();
    table->Open();
    pressButton(edit->calendarButton(), [](TkcPopup& w) { pickDay(w, 20); });
    EXPECT_EQ(opened, Now());
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(seen()->AsDateTime(), EncodeDate(2024, 3, 20));
    EXPECT_EQ(edit->Text(), DateToStr(EncodeDate(2024, 3, 20)));
    table->Post();
    EXPECT_EQ(stored(1), "20240320");
}

// Both edits show the same field and share the one popup. Each press moves AlignSource to the
// pressing edit. On record 2 the popup opens on the field's 1996-03-05, not on Now().
TEST_F(DateEditTest, EachEditOpensTheSharedPopupUnderItselfOnItsFieldsDate) {
    auto* first = placeBound<TDBKingDlg>(form.get(), 10, 10, 113, 21, source, "SEEN");
    auto* second = placeBound<TDBKingDlg>(form.get(), 10, 60, 113, 21, source, "SEEN");
    EXPECT_EQ(popup->AlignSource(), first);
    show();
    table->Open();
    table->Next();
    pressButton(second->calendarButton(), [](TkcPopup& w) { w.SpeedButton2->Click(); });
    EXPECT_EQ(popup->AlignSource(), second);
    EXPECT_EQ(opened, EncodeDate(1996, 3, 5));
    pressButton(first->calendarButton(), [](TkcPopup& w) { w.SpeedButton2->Click(); });
    EXPECT_EQ(popup->AlignSource(), first);
}

// The three presses are a cancel, a pick while read-only (the popup still shows, but the day is
// dropped), and a pick the field's OnValidate refuses. The refused pick's exception does not leave
// Click, and the edit the pick had started is undone.
TEST_F(DateEditTest, CancelledReadOnlyAndUnwritablePicksChangeNothing) {
    auto* edit = placeBound<TDBKingDlg>(form.get(), 10, 10, 113, 21, source, "SEEN");
    show();
    table->Open();
    table->Next();
    const std::string shown = edit->Text();

    pressButton(edit->calendarButton(), [](TkcPopup& w) { w.SpeedButton2->Click(); });

    edit->SetReadOnly(true);
    pressButton(edit->calendarButton(), [](TkcPopup& w) { pickDay(w, 9); });
    edit->SetReadOnly(false);

    // The dataset goes into edit, then the field refuses the value.
    seen()->OnValidate = [](TField*) { throw EDatabaseError("Not on that day"); };
    pressButton(edit->calendarButton(), [](TkcPopup& w) { pickDay(w, 10); });

    // After all three, the state, the field, the shown text and the file are as they were before.
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(seen()->AsDateTime(), EncodeDate(1996, 3, 5));
    EXPECT_EQ(edit->Text(), shown);
    EXPECT_EQ(stored(2), "19960305");
}

TEST_F(DateEditTest, TextThatIsNoDateRaisesKeepsTheFocusAndReachesNoField) {
    auto* edit = placeBound<TDBKingDlg>(form.get(), 10, 10, 113, 21, source, "SEEN");
    auto* other = place<TEdit>(form.get(), 10, 60, 113, 21);
    show();
    table->Open();
    table->Next();
    edit->SetFocus();
    edit->SetSelStart(static_cast<int>(edit->Text().size()));
    // Enough backspaces to empty the shown date before the new text is typed.
    for (int i = 0; i < 12; ++i) edit->SendChar('\b');
    for (char c : std::string("31/31/99")) edit->SendChar(c);
    EXPECT_EQ(edit->Text(), "31/31/99");
    {
        TDialogScript script;
        script.Answer(IDOK);
        // Moving the focus away is what checks the text. The one OK answer is used up by the error
        // box inside this block.
        other->SetFocus();
        Application->ProcessMessages();
        ASSERT_EQ(script.Shown().size(), 1u);
        // The example date in the message is today's Date(), in the same DateToStr form.
        EXPECT_EQ(script.Shown()[0].Text, "'31/31/99' is not a valid date. Type a date like " + DateToStr(Date()) + ".");
    }
    // The bad text keeps the focus on the edit and is selected whole, so typing replaces it.
    EXPECT_EQ(form->ActiveControl(), edit);
    EXPECT_EQ(edit->SelLength(), static_cast<int>(edit->Text().size()));
    EXPECT_EQ(seen()->AsDateTime(), EncodeDate(1996, 3, 5));

    edit->SendChar(27);  // Escape brings the field's value back
    EXPECT_EQ(edit->Text(), seen()->Text());
    other->SetFocus();
    EXPECT_EQ(form->ActiveControl(), other);
}

// The bound edit and the plain edit each get the same keys over their current, selected date.
TEST_F(DateEditTest, ADateTypedOverTheSelectedDateReplacesIt) {
    auto* other = place<TEdit>(form.get(), 10, 70, 113, 21);
    auto* bound = placeBound<TDBKingDlg>(form.get(), 10, 10, 113, 21, source, "SEEN");
    auto* plain = place<TKingDateDialog>(form.get(), 10, 40, 113, 21);
    table->Open();
    table->Next();
    plain->SetText("03/05/1996");
    show();
    // The bound edit's record is not in edit yet: the first key starts it.
    for (TCustomEdit* box : std::initializer_list<TCustomEdit*>{bound, plain}) {
        box->SetFocus();
        typeKeys("04/01/1997");
        EXPECT_EQ(box->Text(), "04/01/1997");
        other->SetFocus();
    }
    // Only the bound edit reaches SEEN; the plain edit's result is checked in the loop.
    EXPECT_EQ(seen()->AsDateTime(), EncodeDate(1997, 4, 1));
}

// No show is needed: setting the field from code refreshes the edit's text and fires OnChange.
// Cancel leaves record 1 blank on disk.
TEST_F(DateEditTest, ChangeIsHeardWhenTheProgramSetsTheField) {
    auto* edit = placeBound<TDBKingDlg>(form.get(), 10, 10, 113, 21, source, "SEEN");
    table->Open();
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    table->Edit();
    seen()->SetAsDateTime(EncodeDate(2001, 2, 3));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(edit->Text(), DateToStr(EncodeDate(2001, 2, 3)));
    table->Cancel();
}

// Placed with no size, the plain edit takes a width of 113. It opens the popup on the date given
// to popup->SetDate, not on its own text, and both SetText and the pick fire one OnChange each.
TEST_F(DateEditTest, ThePlainEditOpensOnTheCallersDateAndTakesThePickAsText) {
    auto* edit = place<TKingDateDialog>(form.get(), 10, 10);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(edit->Width(), 113);
    std::vector<std::string> texts;
    edit->OnChange = [&](TObject*) { texts.push_back(edit->Text()); };
    show();
    edit->SetText("12/25/2010");
    popup->SetDate(EncodeDate(2005, 6, 1));
    pressButton(edit->calendarButton(), [](TkcPopup& w) { pickDay(w, 17); });
    EXPECT_EQ(opened, EncodeDate(2005, 6, 1));
    EXPECT_EQ(edit->Text(), DateToStr(EncodeDate(2005, 6, 17)));
    EXPECT_EQ(texts, (std::vector<std::string>{"12/25/2010", DateToStr(EncodeDate(2005, 6, 17))}));

    edit->SetReadOnly(true);
    pressButton(edit->calendarButton(), [](TkcPopup& w) { pickDay(w, 3); });
    // Read-only drops the pick, so the text stays on 2005-06-17.
    EXPECT_EQ(edit->Text(), DateToStr(EncodeDate(2005, 6, 17)));
}

// Once the popup is deleted, neither kind of edit shows any window from its button.
TEST_F(DateEditTest, WithoutAPopupTheButtonDoesNothing) {
    delete popup;
    auto* edit = place<TKingDateDialog>(form.get(), 10, 10);
    auto* dbEdit = placeBound<TDBKingDlg>(form.get(), 10, 40, 113, 21, source, "SEEN");
    table->Open();
    TDialogScript script;  // any window shown would find it empty and raise
    edit->calendarButton()->Click();
    dbEdit->calendarButton()->Click();
    EXPECT_TRUE(script.Shown().empty());
}

TEST_F(DateEditTest, EditsKeepTheirMinimumHeightAndTheButtonInsideTheRightEdge) {
    auto* plain = place<TKingDateDialog>(form.get(), 10, 10, 113, 21);
    auto* bound = placeBound<TDBKingDlg>(form.get(), 10, 60, 140, 30, source, "SEEN");
    for (TCustomEdit* edit : {static_cast<TCustomEdit*>(plain), static_cast<TCustomEdit*>(bound)}) {
        // A height of 4 is raised to the least height the edit's font allows.
        edit->SetHeight(4);
        EXPECT_EQ(edit->Height(), minimumEditHeight(*edit->Font()));
        EXPECT_GT(edit->Height(), 16);
    }
    // A height above that least height is kept as given.
    bound->SetHeight(30);
    EXPECT_EQ(bound->Height(), 30);
    TSpeedButton* button = bound->calendarButton();
    EXPECT_EQ(button->Width(), 21);
    // Left is measured within the edit, so the 21-wide button fills the rightmost 21 pixels of the
    // 140-wide edit, at 119, for its full height.
    EXPECT_EQ(button->Left(), 140 - 21);
    EXPECT_EQ(button->Height(), 30);
    table->Open();
    table->Next();
    show();
    picture(form.get(), "dateedits");
}
