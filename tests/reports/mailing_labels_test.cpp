// Birthday and patient labels on the 30-up address sheet: who gets a label,
// in which place, with which lines; the birthday title on every sheet;
// the ink of the printed page inside each label; the shared patient table
// found as it was left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "MailingRun.h"
#include "base/Classes.h"
#include "base/DateTime.h"
#include "controls/TheKing.h"
#include "data/DbTables.h"
#include "reporting/RSDevice.h"
#include "reporting/RSLabel.h"
#include "reporting/RSSystem.h"
#include "reports/BDLabel.h"
#include "reports/PrintPatientLabels.h"
#include "reports/ReportForms.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/DialogResponder.h"
#include "ui/OffscreenRender.h"
#include "ui/PrintOutput.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

using Lines = std::vector<std::string>;

// Prints birthday and patient labels through their forms on the MailingTest fixture, captures the
// pages, and checks each label by its (page, row, column) place and its lines. These address
// blocks are the expected lines for three fixture patients. CheckInkInsideLabels maps ink boxes on
// a rendered PDF page to labels from the sheet geometry. extraBirthdays, set before the base
// SetUp, adds patients to the fixture. Printing must leave the shared patient table's index and
// record as they were, and with no named patient nothing is written or announced.
const Lines CarterLines = {"Carter", "12 Elm St", "Springfield, IL  62701"};
const Lines DixonLines = {"Dixon", "Salem, OR  97301"};    // no street: two lines
const Lines EvansLines = {"Evans", "9 Oak Ave", "Dover  19901"};  // no state

// Ink boxes of a printed page, each inside the inset rectangle of one label;
// the labels (row, column) that carry ink.
std::vector<std::pair<int, int>> CheckInkInsideLabels(const QImage& Page, int Dpi) {
    // Ink positions become inches and then 1-based places: columns start 0.188 in from the left
    // and repeat every 2.75 in, and rows start 0.5 in down and repeat every 1 in. Traced at 100
    // dpi: a box at (300, 160) px is at 3.0 in, 1.6 in. That gives column (3.0 - 0.188) / 2.75 =
    // 1.02, truncated to 1, plus 1 = 2, and row 1.1, truncated to 1, plus 1 = 2.
    std::vector<std::pair<int, int>> inked;
    for (const TRect& box : InkBoxes(Page)) {
        const double x = static_cast<double>(box.Left) / Dpi, y = static_cast<double>(box.Top) / Dpi;
        const int column = static_cast<int>((x - 0.188) / 2.75) + 1, row = static_cast<int>((y - 0.5) / 1.0) + 1;
        const TRect area = LabelArea(row, column, Dpi);
        // A box is placed by its top-left corner, so its right and bottom are also checked, which
        // catches text running into the next label.
        EXPECT_TRUE(area.Contains(box.TopLeft()) && box.Right <= area.Right && box.Bottom <= area.Bottom)
            << RectText(box) << " outside label " << row << "," << column << " " << RectText(area);
        // Adjacent boxes of the same label are skipped as they come; sorting and unique then drop
        // labels revisited later.
        if (inked.empty() || inked.back() != std::pair{row, column}) inked.emplace_back(row, column);
    }
    std::sort(inked.begin(), inked.end());
    inked.erase(std::unique(inked.begin(), inked.end()), inked.end());
    return inked;
}

class BirthdayLabelsTest : public MailingTest {
protected:
    // The calendar date set here is the day the print actions read.
    TBirthDayLabelsForm* open(TDateTime Day) {
        form = CreateForm<TBirthDayLabelsForm>(nullptr);
        form->KingCalendar1->SetCalendarDate(Day);
        return form;
    }
    // The form is closed before the fixture's own teardown.
    void TearDown() override {
        if (form) form->Close();
        MailingTest::TearDown();
    }
    TBirthDayLabelsForm* form = nullptr;
};

TEST_F(BirthdayLabelsTest, TheTitleAndEveryPatientBornOnTheDayInAnyYear) {
    open(EncodeDate(2024, 5, 8));
    const ReportPages pages = CaptureReport([this] { form->OKBitBtn1->Click(); });
    ASSERT_EQ(pages.PageCount, 1);
    const auto labels = LabelTexts(pages);
    // Places are (page, row, column). The title takes the first place, and the patients born on
    // May 8 follow across the row of three, then wrap to row 2.
    const std::map<LabelPlace, Lines> expected = {{{1, 1, 1}, {"Birthday(s)  on  May 8"}},
                                                  {{1, 1, 2}, CarterLines},
                                                  {{1, 1, 3}, DixonLines},
                                                  {{1, 2, 1}, EvansLines}};
    EXPECT_EQ(labels, expected);
    EXPECT_FALSE(form->Table1->Active()) << "the form's table is open only during a run";
}

TEST_F(BirthdayLabelsTest, ADoubleClickOnADayWithoutBirthdaysPrintsTheTitleOnly) {
    open(EncodeDate(2024, 6, 1));
    // The calendar's double-click handler is called with the calendar as sender, the second way to
    // start a run.
    const ReportPages pages = CaptureReport([this] { form->KingCalendar1->OnDblClick(form->KingCalendar1); });
    ASSERT_EQ(pages.PageCount, 1);
    EXPECT_EQ(pages.Texts(), (Lines{"Birthday(s)  on  June 1"}));
}

TEST_F(BirthdayLabelsTest, PrintedLabelsStayInsideTheirRectangles) {
    open(EncodeDate(2024, 5, 8));
    const std::string pdf = ReportOutputFile("birthday_labels.pdf");
    PrintReportToPdf([this] { form->OKBitBtn1->Click(); }, pdf);
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const QImage page = RenderPdfPage(pdf, 1, 100);
    KeepPicture(page, "birthday_labels");
    // Four labels carry ink, the title and three patients, matching the captured run.
    EXPECT_EQ(CheckInkInsideLabels(page, 100), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}}));
    // The title starts at the label's inset, on its first line.
    const TRect title = InkBounds(page, LabelArea(1, 1, 100));
    // The title's left edge is expected at 0.188 in plus a 0.2 in inset, 38.8 px at 100 dpi,
    // within 3 px. Its top must lie above 0.95 in.
    EXPECT_NEAR(title.Left, (0.188 + 0.2) * 100, 3);
    EXPECT_LT(title.Top, (0.5 + 0.2 + 0.25) * 100);
}

class ThirtyBirthdaysTest : public BirthdayLabelsTest {
protected:
    void SetUp() override {
        // Set before the base SetUp so the fixture creates 27 more May 8 patients, 30 with the
        // three above.
        extraBirthdays = 27;
        BirthdayLabelsTest::SetUp();
    }
};

TEST_F(ThirtyBirthdaysTest, EverySheetOpensWithTheTitleAndHolds29Patients) {
    open(EncodeDate(2024, 5, 8));
    const ReportPages pages = CaptureReport([this] { form->OKBitBtn1->Click(); });
    // A sheet has 30 places and the title takes one. So 29 patients fill page 1, and the thirtieth
    // goes to page 2, which again opens with the title.
    ASSERT_EQ(pages.PageCount, 2);
    const auto labels = LabelTexts(pages);
    int onFirst = 0, onSecond = 0;
    for (const auto& [place, lines] : labels) {
        const auto [page, row, column] = place;
        const bool title = row == 1 && column == 1;
        EXPECT_EQ(title, lines.front().rfind("Birthday(s)  on  May 8", 0) == 0) << page << row << column;
        if (!title) ++(page == 1 ? onFirst : onSecond);
    }
    EXPECT_EQ(onFirst, 29);
    EXPECT_EQ(onSecond, 1);
    EXPECT_EQ(labels.at({2, 1, 2}).front(), "Mayfield 27");
}

class PatientLabelsTest : public MailingTest {
protected:
    void SetUp() override {
        extraBirthdays = 23;  // 30 patients with a name, then one without
        MailingTest::SetUp();
    }
};

TEST_F(PatientLabelsTest, EveryNamedPatientInNameOrderAndTheTableAsItWas) {
    // The table is left on the ID index at record 2 before printing, so the checks at the end show
    // the dialog put both back.
    TTable& patients = *module->PatientTable;
    patients.SetIndexName("ID");
    ASSERT_TRUE(module->Xbase1->Seek("2"));
    auto* dialog = CreateForm<TPrintPatientLabelsDlg>(nullptr);
    const ReportPages pages = CaptureReport([dialog] { dialog->OKBtn->Click(); });
    dialog->Close();

    ASSERT_EQ(pages.PageCount, 1) << "no sheet after the last patient with a name";
    const auto labels = LabelTexts(pages);
    ASSERT_EQ(labels.size(), 30u);
    // Reads the label at a row and column of page 1.
    const auto at = [&labels](int Row, int Column) { return labels.at({1, Row, Column}); };
    EXPECT_EQ(at(1, 1), (Lines{"Adams"}));  // nothing but a name
    EXPECT_EQ(at(1, 2), (Lines{"Baker"}));
    EXPECT_EQ(at(1, 3), CarterLines);
    EXPECT_EQ(at(2, 1), DixonLines);
    EXPECT_EQ(at(2, 2), EvansLines);
    // Ten rows of three give the 30 places, and Mayfield 23 fills the last one, row 10, column 3.
    EXPECT_EQ(at(3, 2).front(), "Mayfield 01");
    EXPECT_EQ(at(10, 3).front(), "Mayfield 23");

    EXPECT_EQ(patients.IndexName(), "ID");
    EXPECT_EQ(patients.FieldByName("NAME")->AsString(), "Baker");
}

TEST_F(PatientLabelsTest, PrintedLabelsFillTheSheetInsideTheirRectangles) {
    auto* dialog = CreateForm<TPrintPatientLabelsDlg>(nullptr);
    const std::string pdf = ReportOutputFile("patient_labels.pdf");
    PrintReportToPdf([dialog] { dialog->OKBtn->Click(); }, pdf);
    dialog->Close();
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const QImage page = RenderPdfPage(pdf, 1, 100);
    KeepPicture(page, "patient_labels");
    EXPECT_EQ(CheckInkInsideLabels(page, 100).size(), 30u);
}

// Without a patient who has a name no label prints: the user is told, and
// no blank sheet is written or reported as printed.
TEST_F(PatientLabelsTest, WithoutAPatientWithANameNothingIsPrinted) {
    TTable& patients = *module->PatientTable;
    patients.SetIndexName("ID");
    // Every name is blanked, so no patient qualifies for a label.
    for (patients.First(); !patients.Eof(); patients.Next()) {
        patients.Edit();
        patients.FieldByName("NAME")->SetAsString("");
        patients.Post();
    }
    TempDir prints;
    // The print folder points at a temporary directory for this test only, so any file written
    // would show up there.
    ScopedEnv folder("QUENMARK_PRINT_DIR", prints.file("prints"));
    ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
    std::vector<std::string> announced;
    // The hook holds announced by reference and is reset to nullptr before the vector goes out of
    // scope.
    setPrintedHook([&announced](const std::string& Message) { announced.push_back(Message); });
    auto* dialog = CreateForm<TPrintPatientLabelsDlg>(nullptr);
    TDialogScript script;
    script.Answer(mrOk);
    dialog->OKBtn->Click();
    dialog->Close();
    setPrintedHook(nullptr);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, NoPatientLabels);
    // The print folder may be absent or empty, but must hold no file.
    EXPECT_FALSE(std::filesystem::exists(prints.file("prints")) && !std::filesystem::is_empty(prints.file("prints")));
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(patients.IndexName(), "ID");
}

TEST_F(PatientLabelsTest, TheDialogsArePictured) {
    auto* dialog = CreateForm<TPrintPatientLabelsDlg>(nullptr);
    EXPECT_EQ(dialog->Caption(), "Patient Labels");
    // The dialog is expected to use the AV5260 label brand and a preview shadow depth of 2.
    EXPECT_EQ(dialog->Labels->LabelBrand(), lbAV5260);
    EXPECT_EQ(dialog->ReportSystem1->SystemPreview()->ShadowDepth(), 2);
    renderToPng(dialog, ReportOutputFile("patient_labels_dialog.png"));
    dialog->Close();
    auto* birthdays = CreateForm<TBirthDayLabelsForm>(nullptr);
    EXPECT_EQ(birthdays->KingCalendar1->Hint(), "DoubleClick on Day to print labels");
    renderToPng(birthdays, ReportOutputFile("birthday_labels_form.png"));
    birthdays->Close();
}

TEST(MailingFormRegistry, TheMenusLabelFormsAreRegistered) {
    // Registration runs first, so each menu form can be found by its class name.
    registerReportForms();
    for (const char* name : {"TBirthDayLabelsForm", "TPrintRecallLabelsDlg", "TPrintPatientLabelsDlg"})
        EXPECT_NE(GetClass(name), nullptr) << name;
}

}  // namespace
