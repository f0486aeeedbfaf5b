// The recall list of a patient and the recall date dialog over the fixture
// company's recall table: the patient's scope, the buttons that follow it,
// deleted recalls kept and reused, and Cancel storing nothing.
#include <functional>

#include "PatientFormSupport.h"
#include "controls/KingTool.h"
#include "controls/TheKing.h"
#include "patients/PatientRecall.h"
#include "ui/DialogResponder.h"
#include "ui/StdCtrls.h"

namespace {

// Builds on PatientFormTest with helpers that open the recall list for one patient, script the
// date dialog, and read the recall file back row by row.
class PatientRecallTest : public PatientFormTest {
protected:
    // The list is created only after moveTo, so it opens on that patient; the captions checked
    // below name the patient moved to.
    TPatientRecallDlg* openRecalls(int PatientID) {
        open();
        moveTo(PatientID);
        auto* list = CreateForm<TPatientRecallDlg>(holder.get());
        list->Show();
        return list;
    }
    // Answers the next date dialog with this date and reason, or with Cancel.
    void answerDate(TDialogScript& Script, TDateTime Date, const std::string& Reason, bool Cancel = false,
                    const std::string& Picture = "") {
        // The lambda captures by value because it runs later, when New or Edit opens the dialog;
        // by then the parameters of answerDate would have gone out of scope.
        Script.Answer([=, this](TForm& dialog) {
            auto& date = dynamic_cast<TRecallDateDlg&>(dialog);
            date.KingCalendar1->SetCalendarDate(Date);
            date.KingCalendar1->layOut();
            date.ReasonComboBox->SetText(Reason);
            // The picture is taken before the button click closes the dialog, and only when a name
            // is given.
            if (!Picture.empty())
                picture(&date, Picture);
            (Cancel ? date.CancelBtn : date.OKbtn)->Click();
        });
    }
    // One row of the recall file as its column strings; the defaulted == lets EXPECT_EQ compare
    // whole rows.
    struct Recall {
        std::string PatientID, Name, Date, Reason;
        bool operator==(const Recall&) const = default;
    };
    // Reads the four columns separately and pairs them by index, so row i of each column is the
    // same record in file order; that is why all[2] below is the third record in the file.
    std::vector<Recall> recallFile() {
        const auto ids = column("Recall.dbf", "PATIENTID");
        const auto names = column("Recall.dbf", "NAME");
        const auto dates = column("Recall.dbf", "DATE");
        const auto reasons = column("Recall.dbf", "REASON");
        std::vector<Recall> all;
        // Opening the table adds the recall sentinel; it is not a recall.
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] != "9999999999")
                all.push_back({ids[i], names[i], dates[i], reasons[i]});
        return all;
    }
};

TEST_F(PatientRecallTest, ListShowsThePatientsRecallsOnly) {
    TPatientRecallDlg* list = openRecalls(1);
    EXPECT_EQ(list->Caption(), "Patient Recall - DOE, JANE");
    // Count is the number of recalls in the list's scope; patient 1 has two in the fixture, so
    // Edit and Delete start enabled.
    EXPECT_EQ(module->RecallXbase->Count(), 2);
    EXPECT_TRUE(list->EditBtn->Enabled());
    EXPECT_TRUE(list->DeleteBtn->Enabled());
    EXPECT_EQ(module->RecallTable->FieldByName("REASON")->AsString(), "Eye Exam");
    picture(list, "recall_list");
    list->Close();
    // Closing the list also closes the recall table it opened.
    EXPECT_FALSE(module->RecallTable->Active());
}

TEST_F(PatientRecallTest, NewRecallEnablesEditAndDeleteAndStoresTheIndexedName) {
    TPatientRecallDlg* list = openRecalls(2);
    EXPECT_EQ(list->Caption(), "Patient Recall - ROE, RICHARD");
    // Patient 2 has no recalls, so the buttons start disabled and become enabled once New stores
    // one.
    EXPECT_EQ(module->RecallXbase->Count(), 0);
    EXPECT_FALSE(list->EditBtn->Enabled());
    EXPECT_FALSE(list->DeleteBtn->Enabled());

    TDialogScript script;
    answerDate(script, EncodeDate(2027, 6, 1), "Spectacles Exam", false, "recall_date");
    list->NewBtn->Click();
    // No unanswered script entry means the date dialog really appeared and was answered.
    EXPECT_EQ(script.Unanswered(), 0u);
    EXPECT_TRUE(list->EditBtn->Enabled());
    EXPECT_TRUE(list->DeleteBtn->Enabled());
    // The list keeps the patient's scope after storing.
    EXPECT_EQ(module->RecallXbase->Count(), 1);
    list->Close();

    const auto all = recallFile();
    ASSERT_EQ(all.size(), 3u);
    // The date is stored as yyyymmdd, so EncodeDate(2027, 6, 1) gives "20270601". The name is
    // stored as "LAST, FIRST", the same form as the caption.
    EXPECT_EQ(all[2], (Recall{"2", "ROE, RICHARD", "20270601", "Spectacles Exam"}));
}

// Delete keeps the row, so the file still has three rows. Patient 3's New then fills that same
// third row instead of appending one, so the size stays 3.
TEST_F(PatientRecallTest, DeletedRecallIsKeptThenReusedByAnotherPatientsNew) {
    TPatientRecallDlg* list = openRecalls(2);
    TDialogScript script;
    answerDate(script, EncodeDate(2027, 6, 1), "Eye Exam");
    list->NewBtn->Click();
    list->DeleteBtn->Click();
    EXPECT_FALSE(list->EditBtn->Enabled());
    EXPECT_FALSE(list->DeleteBtn->Enabled());
    list->Close();
    auto all = recallFile();
    ASSERT_EQ(all.size(), 3u);
    // Cleared, the date kept, the patient an explicit 0.
    EXPECT_EQ(all[2], (Recall{"0", "", "20270601", ""}));

    // The same script is reused; its first answer was used up by the earlier New.
    list = openRecalls(3);
    answerDate(script, EncodeDate(2028, 2, 3), "Contact Lens Exam");
    list->NewBtn->Click();
    EXPECT_EQ(script.Unanswered(), 0u);
    list->Close();
    all = recallFile();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], (Recall{"3", "POE, EDGAR", "20280203", "Contact Lens Exam"}));
}

TEST_F(PatientRecallTest, CancelStoresNothing) {
    // The snapshot is read before the list opens. It is compared whole at the end, so a blank row
    // left by a cancelled New would also fail.
    const auto before = [&] {
        open();
        return recallFile();
    }();
    TPatientRecallDlg* list = openRecalls(1);
    TDialogScript script;
    // One cancelled answer for New and one for Edit, in the order the buttons are clicked.
    answerDate(script, EncodeDate(2030, 1, 1), "Spectacles Exam", true);
    list->NewBtn->Click();
    answerDate(script, EncodeDate(2030, 1, 1), "Spectacles Exam", true);
    list->EditBtn->Click();
    EXPECT_EQ(script.Unanswered(), 0u);
    list->Close();
    EXPECT_EQ(recallFile(), before);
}

// Only the date changes, from 20260315 to 20260420. The reason and patient stay, and the file
// stays at two rows, so the edit does not append.
TEST_F(PatientRecallTest, EditChangesTheCurrentRecallInPlace) {
    TPatientRecallDlg* list = openRecalls(1);
    TDialogScript script;
    script.Answer([&](TForm& dialog) {
        auto& date = dynamic_cast<TRecallDateDlg&>(dialog);
        // The dialog opens on the recall's own date and reason.
        EXPECT_EQ(date.Mode(), "Edit");
        EXPECT_EQ(FormatDateTime("yyyymmdd", date.KingCalendar1->CalendarDate()), "20260315");
        EXPECT_EQ(date.ReasonComboBox->Text(), "Eye Exam");
        date.KingCalendar1->SetCalendarDate(EncodeDate(2026, 4, 20));
        date.OKbtn->Click();
    });
    list->EditBtn->Click();
    list->Close();
    const auto all = recallFile();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (Recall{"1", "DOE, JANE", "20260420", "Eye Exam"}));
}

TEST_F(PatientRecallTest, TheCalendarMarksTheRecallsDayAndNothingShowsAnotherDay) {
    TPatientRecallDlg* list = openRecalls(1);
    TDialogScript script;
    script.Answer([&](TForm& dialog) {
        auto& date = dynamic_cast<TRecallDateDlg&>(dialog);
        TKingCalendar* calendar = date.KingCalendar1;
        struct Case {
            const char* step;
            std::function<void()> act;
            const char* shown;
            const char* named;  // above the month bar, which shows no year
        };
        // The steps run in order, each starting where the previous one left the calendar:
        // 2026-03-15, then next year gives 2027-03-15, then previous month gives 2027-02-15.
        const Case cases[] = {
            {"opened", [] {}, "20260315", "Sunday, March 15, 2026"},
            {"a year ahead", [&] { date.KingNavigator1->Buttons(nbNextYear)->Click(); }, "20270315",
             "Monday, March 15, 2027"},
            {"a month back", [&] { date.KingNavigator1->Buttons(nbPrevMonth)->Click(); }, "20270215",
             "Monday, February 15, 2027"},
        };
        for (const Case& c : cases) {
            c.act();
            EXPECT_EQ(FormatDateTime("yyyymmdd", calendar->CalendarDate()), c.shown) << c.step;
            EXPECT_EQ(date.DayLabel->Caption(), c.named) << c.step;
            // dayAt on the selected cell gives 15 at every step, showing that the selection
            // follows the day across year and month moves.
            EXPECT_EQ(calendar->dayAt(calendar->Col(), calendar->Row()), 15) << c.step << ": the day marked";
            EXPECT_EQ(date.KingNavigator1->Buttons(nbToday)->Caption(), "Today") << c.step;
        }
        picture(&date, "recall_date_a_year_ahead");
        // Cancel, so the walk through the dates stores nothing.
        date.CancelBtn->Click();
    });
    list->EditBtn->Click();
    list->Close();
}

}  // namespace
