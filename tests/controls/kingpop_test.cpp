// The date pop-up driven through the dialog script: picks, cancels, the
// close box, the caption following the calendar, placement under its
// control, and its picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CalendarFixture.h"
#include "base/SysUtils.h"
#include "controls/KingPop.h"
#include "ui/DialogResponder.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"

namespace {

// Opens a TKingPopup through a dialog script and records the window it showed, so a test can check
// the window after Execute has returned.
class KingPopTest : public CalendarFixture {
protected:
    // Runs Execute with the window answered by act.
    bool execute(TKingPopup& popup, std::function<void(TkcPopup&)> act) {
        // The script answers the modal form that Execute shows. The handler takes the window's
        // caption and bounds before act runs, so captionOnOpen shows the opening state and not
        // what act changed.
        TDialogScript script;
        script.Answer([&](TForm& f) {
            // The reference dynamic_cast throws std::bad_cast if the form shown is not a TkcPopup.
            auto& window = dynamic_cast<TkcPopup&>(f);
            seen = &window;
            captionOnOpen = window.Caption();
            bounds = window.BoundsRect();
            act(window);
        });
        bool picked = popup.Execute();
        // The script's answer was used, so Execute did show a form.
        EXPECT_EQ(script.Unanswered(), 0u);
        return picked;
    }

    // Gives the integer middle of the cell that holds the day. For example, a cell from Left 10 to
    // Right 39 gives X 24.
    static TPoint centreOfDay(TKingCalendar* calendar, int day) {
        TGridCoord cell = calendar->cellOfDay(day);
        TRect r = calendar->CellRect(cell.X, cell.Y);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    TkcPopup* seen = nullptr;
    std::string captionOnOpen;
    TRect bounds;
};

// Carries a time of day, so a test can tell an exact pick, which keeps 15:45, from a picked day,
// which comes back at midnight.
const TDateTime kOpening = EncodeDate(1996, 3, 5) + EncodeTime(15, 45, 0, 0);

}  // namespace

TEST_F(KingPopTest, SelectDateAtOnceReturnsPopupDateExactly) {
    TKingPopup popup(form.get());
    // Before SetDate, the popup holds today's date.
    EXPECT_EQ(popup.PopupDate(), Date());
    popup.SetDate(kOpening);
    EXPECT_TRUE(execute(popup, [](TkcPopup& w) {
        EXPECT_EQ(w.KingCalendar1->Day(), 5);
        // The selected cell of the calendar is the one that holds day 5.
        EXPECT_EQ(w.KingCalendar1->cellOfDay(5), (TGridCoord{w.KingCalendar1->Col(), w.KingCalendar1->Row()}));
        // SpeedButton1 is the Select Date button. Pressed at once, it returns the date that was
        // set, time included.
        w.SpeedButton1->Click();
    }));
    EXPECT_EQ(popup.PopupDate(), kOpening);
    EXPECT_EQ(captionOnOpen, "March 5, 1996");
}

TEST_F(KingPopTest, ADayClickedOrDoubleClickedIsPickedAsAWholeDay) {
    TKingPopup popup(form.get());
    popup.SetDate(kOpening);
    EXPECT_TRUE(execute(popup, [](TkcPopup& w) {
        TPoint p = centreOfDay(w.KingCalendar1, 20);
        click(w.KingCalendar1, p.X, p.Y);
        w.SpeedButton1->Click();
    }));
    // A day clicked in the grid comes back as a whole day, so the 15:45 of kOpening is gone.
    EXPECT_EQ(popup.PopupDate(), EncodeDate(1996, 3, 20));

    // The same popup is run again, now opening on the 20th.
    EXPECT_TRUE(execute(popup, [](TkcPopup& w) {
        TPoint p = centreOfDay(w.KingCalendar1, 11);
        // The double click alone picks the day and closes the window, with no button pressed.
        doubleClick(w.KingCalendar1, p.X, p.Y);
    }));
    EXPECT_EQ(popup.PopupDate(), EncodeDate(1996, 3, 11));

    // A double click on the header picks the day that is selected.
    EXPECT_TRUE(execute(popup, [](TkcPopup& w) {
        // Row 0 is the header row, and the point is taken 3 pixels inside the corner of one of its
        // cells.
        TRect header = w.KingCalendar1->CellRect(2, 0);
        doubleClick(w.KingCalendar1, header.Left + 3, header.Top + 3);
    }));
    // The day is still the 11th, the one selected when the window opened.
    EXPECT_EQ(popup.PopupDate(), EncodeDate(1996, 3, 11));
}

TEST_F(KingPopTest, CancelAndTheCloseBoxLeavePopupDateAlone) {
    TKingPopup popup(form.get());
    popup.SetDate(kOpening);
    // There are three ways to close without picking. The last one moves the calendar a year first,
    // which must still leave PopupDate unchanged.
    const std::function<void(TkcPopup&)> ways[] = {
        [](TkcPopup& w) { w.SpeedButton2->Click(); },
        [](TkcPopup& w) { w.Close(); },
        [](TkcPopup& w) {
            w.KingNavigator1->Buttons(nbNextYear)->Click();
            w.Close();
        },
    };
    for (const auto& way : ways) {
        EXPECT_FALSE(execute(popup, way));
        EXPECT_EQ(popup.PopupDate(), kOpening);
    }
}

TEST_F(KingPopTest, TheCaptionFollowsTheCalendar) {
    TKingPopup popup(form.get());
    // Opens on November 30. The next month is December, so day 31 exists there to be clicked.
    popup.SetDate(EncodeDate(1999, 11, 30));
    std::string caption;
    execute(popup, [&](TkcPopup& w) {
        w.KingNavigator1->Buttons(nbNextMonth)->Click();
        TPoint p = centreOfDay(w.KingCalendar1, 31);
        click(w.KingCalendar1, p.X, p.Y);
        // Read while the window is open. The later Cancel does not change what was caught.
        caption = w.Caption();
        w.SpeedButton2->Click();
    });
    EXPECT_EQ(caption, "December 31, 1999");
}

TEST_F(KingPopTest, TheWindowOpensUnderItsControlOrAboveItNearTheBottom) {
    // The edit sits at 30,40 in the form's client area and is 113 by 21.
    auto* edit = place<TEdit>(form.get(), 30, 40, 113, 21);
    show();
    TKingPopup popup(form.get());
    popup.SetAlignSource(edit);
    auto cancel = [](TkcPopup& w) { w.SpeedButton2->Click(); };
    TPoint origin = form->ClientToScreen(Point(0, 0));

    execute(popup, cancel);
    // The window opens on the edit's left edge.
    EXPECT_EQ(bounds.Left, origin.X + 30);
    // The window's top is at the edit's bottom, which is 40 + 21 = 61 below the top of the client
    // area.
    EXPECT_EQ(bounds.Top, origin.Y + 40 + 21);
    EXPECT_EQ(bounds.Width(), 202);
    EXPECT_EQ(bounds.Height(), 136);

    // Pushes the form near the screen's bottom-right corner, so there is no room below the edit.
    form->SetBounds(Screen->Width() - 60, Screen->Height() - 80, 420, 260);
    Application->ProcessMessages();
    origin = form->ClientToScreen(Point(0, 0));
    execute(popup, cancel);
    // The window opens above the edit instead: its top is 136 + 2 = 138 above the edit's top.
    EXPECT_EQ(bounds.Top, origin.Y + 40 - (136 + 2));
    EXPECT_EQ(bounds.Right, Screen->Width());  // kept on the screen sideways

    // Deleting the align source clears the popup's reference to it.
    delete edit;
    EXPECT_EQ(popup.AlignSource(), nullptr);
}

TEST_F(KingPopTest, ThePictureOfTheWindow) {
    TKingPopup popup(form.get());
    popup.SetDate(EncodeDate(2024, 3, 14));
    execute(popup, [&](TkcPopup& w) {
        EXPECT_EQ(w.ClientWidth(), 202);
        EXPECT_EQ(w.ClientHeight(), 136);
        // The navigator is 145 wide, and each button that shows is 37 wide.
        EXPECT_EQ(w.KingNavigator1->Width(), 145);
        for (int i = 0; i < w.KingNavigator1->buttonCount(); ++i)
            if (w.KingNavigator1->button(i)->Visible()) {
                EXPECT_EQ(w.KingNavigator1->button(i)->Width(), 37);
            }
        EXPECT_EQ(w.SpeedButton1->Hint(), "Select Date");
        EXPECT_EQ(w.SpeedButton2->Hint(), "Cancel Selection");
        // Passes the window to the fixture's picture check under the name "popup".
        picture(&w, "popup");
        w.SpeedButton2->Click();
    });
}
