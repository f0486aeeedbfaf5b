// Recall labels, postcards and listing over the recalls of a range, and the
// postcard settings kept in Company.ini: which recalls print (the Thru date
// included, cleared recalls and the sentinel never), no label or card for
// a recall without a patient's name, the postcard's message by reason, four
// cards to a landscape sheet with the address 2.7 in from each card's left,
// the listing's rows and heading from the committed dates, and the shared
// tables put back.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "MailingRun.h"
#include "app/MultiLineSetting.h"
#include "support/CompanyFixture.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "app/Settings.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "controls/KingDlg.h"
#include "controls/KingPop.h"
#include "data/DbTables.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "reporting/RSDevice.h"
#include "reporting/RSPreFrm.h"
#include "reporting/RSSetFrm.h"
#include "reporting/RSSystem.h"
#include "reports/PostcardSettings.h"
#include "reports/PrintRecallLabels.h"
#include "reports/TransactionByDate.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/OffscreenRender.h"
#include "ui/PrintOutput.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace {

using Lines = std::vector<std::string>;

// Collects the text of every request the script recorded as shown, in the order shown, so a test
// can compare the messages a print put up against an exact list.
Lines Texts(const TDialogScript& Script) {
    Lines shown;
    for (const TDialogRequest& request : Script.Shown())
        shown.push_back(request.Text);
    return shown;
}

// Column stops for the listing's cells: six stops, one per field of an expected listing row (id,
// name, date, reason and two phones); only the first sets the third flag, the others leave it at
// its default.
const std::vector<ReportStop> ListingColumns = {{0.4, 0.5, true}, {1.0, 1.4}, {2.5, 0.9},
                                                {3.5, 1.9},       {5.5, 1.3}, {6.9, 1.3}};

// The three postcard messages, one per reason, that the postcard tests type into the settings
// dialog; the card checks find them again by their text, so each must differ from every other
// string on a card.
constexpr const char* SpectaclesText = "Time for new glasses?";
constexpr const char* ContactText = "Your lenses are due.";
constexpr const char* OtherText = "Please call us for your exam.";

// Holds the recall print dialog under test. open() creates it and TearDown closes whatever is
// still held, so a test that closes the dialog itself must set dialog to null, as several tests
// below do, to avoid a second close.
class RecallOutputTest : public MailingTest {
protected:
    void TearDown() override {
        // Closes only a dialog still held; a null pointer means the test already closed it.
        if (dialog) dialog->Close();
        MailingTest::TearDown();
    }
    // Creates a fresh dialog, picks the output by radio index and types both dates as plain text;
    // nothing is committed here, so the dates are parsed only when Enter or Print commits them.
    TPrintRecallLabelsDlg* open(int Output, const std::string& From = MailingFixture::RangeFrom,
                                const std::string& Thru = MailingFixture::RangeThru) {
        // Each call overwrites dialog without closing the previous one, so the looping tests close
        // and clear it before they open the next.
        dialog = CreateForm<TPrintRecallLabelsDlg>(nullptr);
        dialog->PrintRadioGroup->SetItemIndex(Output);
        dialog->FromKingDateDialog->SetText(From);
        dialog->ThruKingDateDialog->SetText(Thru);
        return dialog;
    }
    // Splits the listing's pages into rows of cell text, using the column stops above.
    Rows listing(const ReportPages& Pages) { return Cells(Pages, ListingColumns, 1.7, 11); }
    // Postcards through the settings dialog (Settings acts on it), the setup
    // window and the preview.
    ReportPages postcards(const std::function<void(TPostcardSettingsForm&)>& Settings) {
        // Holds one stream per preview shown; anything other than exactly one yields empty pages,
        // so the caller's page-count check fails instead of reading a stray stream.
        std::vector<std::string> captured;
        TDialogScript script;
        // Answers are used in the order the windows appear: the postcard settings first, then the
        // printer setup, then the preview.
        script.Answer([&](TForm& f) {
            auto& settings = dynamic_cast<TPostcardSettingsForm&>(f);
            settings.SpectaclesNote->SetText(SpectaclesText);
            settings.ContactLensNote->SetText(ContactText);
            settings.OtherNote->SetText(OtherText);
            // The caller's changes run after the three messages are typed, so a test can override
            // a message or uncheck an option before OK is clicked.
            Settings(settings);
            settings.OKBtn->Click();
        });
        script.Answer([](TForm& f) {
            auto& setup = dynamic_cast<TRSSetupForm&>(f);
            // Choosing preview keeps the run away from the printer, and the next answer reads the
            // report stream the preview holds.
            setup.PreviewRB->SetChecked(true);
            setup.OKBB->Click();
        });
        script.Answer([&](TForm& f) {
            auto& preview = dynamic_cast<TRSPreviewForm&>(f);
            // The stream is copied while the preview is still open, before Done is clicked.
            captured.push_back(PreviewStreamBytes(preview));
            preview.SBDone->Click();
        });
        dialog->PrintBtn->Click();
        // Zero unanswered means all three windows appeared; a print that stops early leaves
        // answers queued and fails here.
        EXPECT_EQ(script.Unanswered(), 0u);
        return captured.size() == 1 ? DecodeReportStream(captured.front()) : ReportPages{};
    }
    // Set by open() and closed in TearDown; it is null once a test has closed the dialog itself.
    TPrintRecallLabelsDlg* dialog = nullptr;
};

// ---------------------------------------------------------------- labels

// The recall whose patient is missing (04/20) has no name to print: it
// takes no label, and Dixon's follows Evans's.
TEST_F(RecallOutputTest, LabelsOfTheRangeWithoutTheRecallOfAMissingPatient) {
    open(TPrintRecallLabelsDlg::LabelsIndex);
    const ReportPages pages = CaptureReport([this] { dialog->PrintBtn->Click(); });
    ASSERT_EQ(pages.PageCount, 1);
    // Three labels for the four April recalls: the 04/20 recall has no patient and takes no label,
    // so Dixon's takes the place after Evans's. Dixon's address has no street, so his label holds
    // only two lines.
    const std::map<LabelPlace, Lines> expected = {
        {{1, 1, 1}, {"Carter", "12 Elm St", "Springfield, IL  62701"}},
        {{1, 1, 2}, {"Evans", "9 Oak Ave", "Dover  19901"}},
        {{1, 1, 3}, {"Dixon", "Salem, OR  97301"}}};
    EXPECT_EQ(LabelTexts(pages), expected);
}

TEST_F(RecallOutputTest, SharedTablesArePutBack) {
    // The recall table closed before the run stays closed.
    module->RecallTable->Close();
    // The patient table gets its own index, scope and current record; the run must leave all three
    // as they were.
    TTable& patients = *module->PatientTable;
    patients.SetIndexName("RecName");
    // A scope of D to E on the RecName index limits the patients to that key range, and Last moves
    // to the final record inside it, whose name is kept for the check after the run.
    module->Xbase1->SetScope("D", "E");
    patients.Last();
    const std::string shown = patients.FieldByName("NAME")->AsString();
    open(TPrintRecallLabelsDlg::LabelsIndex);
    CaptureReport([this] { dialog->PrintBtn->Click(); });
    // The recall table was closed before the run and must be closed again afterwards.
    EXPECT_FALSE(module->RecallTable->Active());
    EXPECT_EQ(patients.IndexName(), "RecName");
    EXPECT_EQ(patients.FieldByName("NAME")->AsString(), shown);
    std::string low, high;
    module->Xbase1->GetScope(XB_SCOPE_LOW, low);
    module->Xbase1->GetScope(XB_SCOPE_HIGH, high);
    // Joining the low and high bounds checks both in a single comparison.
    EXPECT_EQ(low + "-" + high, "D-E");

    // An open recall table keeps its order and scope.
    TTable& recalls = *module->RecallTable;
    recalls.Open();
    // CheckBrowseMode ends any pending edit, so the index and scope are set while the table is in
    // browse state.
    recalls.CheckBrowseMode();
    recalls.SetIndexName("PatientID");
    // Low and high are the same key, so the scope holds only patient 11's recalls; First lands on
    // one of them, and the check after the run expects DIXON, the listing's patient 11.
    module->RecallXbase->SetScope("        11", "        11");
    recalls.First();
    // The second run reuses the same dialog, this time with the listing output and against the
    // open recall table.
    dialog->PrintRadioGroup->SetItemIndex(TPrintRecallLabelsDlg::ListingIndex);
    CaptureReport([this] { dialog->PrintBtn->Click(); });
    EXPECT_TRUE(recalls.Active());
    EXPECT_EQ(recalls.IndexName(), "PatientID");
    EXPECT_EQ(recalls.FieldByName("NAME")->AsString(), "DIXON");
    module->RecallXbase->GetScope(XB_SCOPE_LOW, low);
    EXPECT_EQ(low, "        11");
    // An empty filter shows the run took off any filter it set on the recall table.
    EXPECT_EQ(module->RecallXbase->Filter(), "");
}

// ---------------------------------------------------------------- listing

TEST_F(RecallOutputTest, ListingRowsWithPhonesUnderTheRangeHeading) {
    open(TPrintRecallLabelsDlg::ListingIndex);
    const ReportPages pages = CaptureReport([this] { dialog->PrintBtn->Click(); });
    ASSERT_EQ(pages.PageCount, 1);
    EXPECT_NE(pages.Find("Patient Recall"), nullptr);
    EXPECT_NE(pages.Find("Page 1"), nullptr);
    // The heading spells out the From and Thru dates. Dixon's recall on 04/30, the Thru date, is
    // listed, so the range includes its last day.
    EXPECT_NE(pages.Find("April 1, 2024 thru April 30, 2024"), nullptr);
    // Rows come in date order. GHOST (99) is listed even though it takes no label, because the
    // listing lists recalls whose patient is missing. Evans has no phones, so both phone cells are
    // empty, and Dixon has only the first.
    const Rows expected = {{"10", "CARTER", "04/01/2024", "Spectacles Exam", "555-0101", "555-0102"},
                           {"12", "EVANS", "04/10/2024", "Eye Exam", "", ""},
                           {"99", "GHOST", "04/20/2024", "Eye Exam", "", ""},
                           {"11", "DIXON", "04/30/2024", "Contact Lens Exam", "555-0111", ""}};
    EXPECT_EQ(listing(pages), expected);
}

TEST_F(RecallOutputTest, ThroughTheSentinelsYearOnlyRecallsWithAPatientPrint) {
    // The range reaches into the sentinel's year, yet only the five ids below print, in date
    // order; no recall outside them takes a row.
    open(TPrintRecallLabelsDlg::ListingIndex, "01/01/2024", "12/31/2999");
    const Rows rows = listing(CaptureReport([this] { dialog->PrintBtn->Click(); }));
    Lines ids;
    for (const auto& row : rows) ids.push_back(row[0]);
    EXPECT_EQ(ids, (Lines{"10", "12", "99", "11", "13"}));
}

TEST_F(RecallOutputTest, TypedDatesAreTakenWhenCommitted) {
    // Both dates are typed in short forms, one with a two-digit year, to check that committing
    // writes them out in full.
    open(TPrintRecallLabelsDlg::ListingIndex, "4/10/24", "4/30/2024");
    // Enter commits a box: rewritten, and its calendar follows.
    char enter = VK_RETURN;
    // The key is passed by reference; the 0 expected next means the box handled Enter and
    // swallowed it.
    dialog->FromKingDateDialog->OnKeyPress(dialog->FromKingDateDialog, enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(dialog->FromKingDateDialog->Text(), "04/10/2024");
    // The calendar is compared as an encoded date, so it must hold 2024-04-10 and not merely show
    // the text.
    EXPECT_EQ(dialog->FromKingPopup->PopupDate(), EncodeDate(2024, 4, 10));
    // Thru is committed by Print; heading and selection agree.
    const ReportPages pages = CaptureReport([this] { dialog->PrintBtn->Click(); });
    EXPECT_EQ(dialog->ThruKingDateDialog->Text(), "04/30/2024");
    EXPECT_NE(pages.Find("April 10, 2024 thru April 30, 2024"), nullptr);
    const Rows rows = listing(pages);
    // With From at 04/10, the rows are Evans (04/10), Ghost (04/20) and Dixon (04/30), which is
    // three rows with Evans first; Carter's 04/01 recall drops out.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.front()[1], "EVANS");
}

TEST_F(RecallOutputTest, ADateThatIsNoDateStopsThePrint) {
    // 2/30/2024 is made of valid numbers but names no day, since February never has 30 days.
    open(TPrintRecallLabelsDlg::LabelsIndex, "2/30/2024", "4/30/2024");
    // The script is created before the click, so any window the failed print showed would be
    // recorded.
    TDialogScript script;
    // The conversion error leaves Print as an exception. Shown stays empty, so neither a message
    // nor the setup window appeared.
    EXPECT_THROW(dialog->PrintBtn->Click(), EConvertError);
    EXPECT_TRUE(script.Shown().empty()) << "no report window";
    // The bad text is left as it was typed and not rewritten.
    EXPECT_EQ(dialog->FromKingDateDialog->Text(), "2/30/2024");
    // Leaving the box shows the message and keeps the text.
    script.Answer(mrOk);
    // OnExit is called directly, as leaving the box would call it; the mrOk answered above closes
    // the one message it shows.
    dialog->FromKingDateDialog->OnExit(dialog->FromKingDateDialog);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(dialog->FromKingDateDialog->Text(), "2/30/2024");
}

TEST_F(RecallOutputTest, OpensOnThisMonth) {
    // The second dialog shows what a new dialog starts with. Its March 2024 dates follow the
    // fixture's current date, not the range open() typed into the first dialog.
    open(TPrintRecallLabelsDlg::LabelsIndex);
    auto* fresh = CreateForm<TPrintRecallLabelsDlg>(nullptr);
    EXPECT_EQ(fresh->DateRangeComboBox->Text(), "This Month");
    EXPECT_EQ(fresh->FromKingDateDialog->Text(), "03/01/2024");
    EXPECT_EQ(fresh->ThruKingDateDialog->Text(), "03/31/2024");
    // The Thru calendar follows the Thru box to the last day of the month.
    EXPECT_EQ(fresh->ThruKingPopup->PopupDate(), EncodeDate(2024, 3, 31));
    EXPECT_EQ(fresh->PrintRadioGroup->ItemIndex(), 0);
    fresh->DateRangeComboBox->SetText("Last Year");
    // Calling the change handler applies the new choice; with a current date in 2024, Last Year
    // gives all of 2023.
    fresh->DateRangeComboBoxChange(fresh->DateRangeComboBox);
    EXPECT_EQ(fresh->FromKingDateDialog->Text(), "01/01/2023");
    EXPECT_EQ(fresh->ThruKingDateDialog->Text(), "12/31/2023");
    // Renders the dialog and its postcard settings form to images in the report output folder.
    renderToPng(fresh, ReportOutputFile("print_recalls_dialog.png"));
    renderToPng(fresh->PostcardSettings, ReportOutputFile("postcard_settings_dialog.png"));
    // fresh is not held in dialog, so the test closes it here; TearDown closes only the dialog
    // open() made.
    fresh->Close();
}

// Adds 56 recalls to the base rows: days 2 through 29 (28 days) for each of patients 10 and 11,
// all in April 2024 and so inside the default range.
class LongRecallListingTest : public RecallOutputTest {
protected:
    void addRows(const std::string& Dir) override {
        RecallOutputTest::addRows(Dir);
        std::vector<CompanyFixture::Row> rows;
        // Days below 10 get a leading zero, so DATE always has eight digits, as in 20240402.
        for (int day = 2; day <= 29; ++day)
            for (const char* id : {"10", "11"})
                rows.push_back({{"PATIENTID", id}, {"NAME", "MORE"}, {"DATE", "202404" + std::string(day < 10 ? "0" : "") +
                                                                         std::to_string(day)},
                                {"REASON", "Eye Exam"}});
        CompanyFixture::AppendRows(Dir, "Recall.dbf", rows);
    }
};

TEST_F(LongRecallListingTest, PagesBreakBelowTenAndAHalfInchesAndEachRunCountsFromOne) {
    open(TPrintRecallLabelsDlg::ListingIndex);
    // Two runs on the same dialog must each give two pages, so a page counter carried over from
    // the first run would show on the second.
    for (int run = 0; run < 2; ++run) {
        const ReportPages pages = CaptureReport([this] { dialog->PrintBtn->Click(); });
        ASSERT_EQ(pages.PageCount, 2) << run;
        EXPECT_NE(pages.Find("Page 2"), nullptr);
        // The last item reading Page 1 must sit on page 1.
        const ReportTextItem* first = pages.FindLast("Page 1");
        ASSERT_NE(first, nullptr) << "the page number starts again with each run";
        EXPECT_EQ(first->Page, 1);
        // The 56 added rows plus the four April recalls of the base table.
        EXPECT_EQ(listing(pages).size(), 56u + 4u);
        for (const ReportTextItem& item : pages.Items)
            EXPECT_LT(item.Baseline, 10.5 + 0.3) << item.Text;
        // Page 2 repeats the Patient Recall heading.
        const auto second = pages.On(2);
        EXPECT_TRUE(std::any_of(second.begin(), second.end(),
                                [](const ReportTextItem& item) { return item.Text == "Patient Recall"; }));
    }
}

// ---------------------------------------------------------------- postcards

TEST_F(RecallOutputTest, PostcardMessagesByReason) {
    open(TPrintRecallLabelsDlg::PostcardsIndex);
    // The settings lambda changes nothing, so only the three messages typed by postcards() apply.
    const ReportPages pages = postcards([](TPostcardSettingsForm&) {});
    ASSERT_EQ(pages.PageCount, 1);
    // The preview opens at a zoom of 40.
    EXPECT_EQ(dialog->ReportSystem1->SystemPreview()->ZoomFactor(), 40);
    // Cards in recall order: Carter, Evans, Dixon; the missing patient's
    // recall has no name to print and takes no card.
    auto card = [&pages](int Index) {
        // Cards go in sheet order: the column is Index%2 and each card is 5.5 in wide, the row is
        // Index/2 and each card is 4.25 in tall. Card 1 is therefore the top-right card, from 5.5
        // to 11 in across and from 0 to 4.25 in down.
        const double left = (Index % 2) * 5.5, top = (Index / 2) * 4.25;
        Lines texts;
        for (const ReportTextItem& item : pages.Items)
            if (item.Left >= left && item.Left < left + 5.5 && item.Baseline > top && item.Baseline < top + 4.25)
                texts.push_back(item.Text);
        return texts;
    };
    // The company's return address, which every card starts with in these checks.
    const Lines returnAddress = {"Clear View Optical", "100 Main St", "Suite 2", "Lakeside, MI 49116",
                                 "(269) 555-0100"};
    auto with = [&returnAddress](Lines Rest) {
        Lines all = returnAddress;
        all.insert(all.end(), Rest.begin(), Rest.end());
        return all;
    };
    // Each card's message follows its reason: Spectacles Exam takes the spectacles message and
    // Contact Lens Exam takes the contact message. Eye Exam takes the other message and adds a
    // reason line, and only that card shows one.
    EXPECT_EQ(card(0), with({SpectaclesText, "Carter", "12 Elm St", "Springfield, IL  62701"}));
    EXPECT_EQ(card(1), with({OtherText, "Reason for recall: Eye Exam", "Evans", "9 Oak Ave", "Dover  19901"}));
    EXPECT_EQ(card(2), with({ContactText, "Dixon", "Salem, OR  97301"}));
    // The fourth place stays empty: of the four April recalls, one has no patient.
    EXPECT_TRUE(card(3).empty());

    // "Eye Exam": the other message, a blank line, the reason.
    const ReportTextItem* note = pages.Find(OtherText);
    const ReportTextItem* reason = pages.Find("Reason for recall: Eye Exam");
    ASSERT_TRUE(note && reason);
    // Two 10-point lines at 1.15 spacing give 2 × 10/72 × 1.15 ≈ 0.32 in, which is the message
    // line plus the blank line, within 0.08 in.
    EXPECT_NEAR(reason->Baseline - note->Baseline, 2 * 10.0 / 72 * 1.15, 0.08);
    // The message between 0.4 and 2.4 in on its card, from 1.6 in down.
    EXPECT_GE(note->Left, 5.5 + 0.4 - 0.01);
    EXPECT_LE(reason->Right, 5.5 + 2.4 + 0.01);
    EXPECT_GT(note->Baseline, 1.6);
    // The address in Arial 12 at 2.7 in from the card's left.
    const ReportTextItem* name = pages.Find("Evans");
    ASSERT_TRUE(name);
    // Evans is on card 1, so the name starts at 5.5 + 2.7 = 8.2 in from the sheet's left.
    EXPECT_NEAR(name->Left, 5.5 + 2.7, 0.01);
    EXPECT_EQ(name->Size, 12);
    EXPECT_TRUE(pages.Find("Clear View Optical")->Bold);
}

TEST_F(RecallOutputTest, WithoutMessagesTheCardsKeepTheirAddresses) {
    open(TPrintRecallLabelsDlg::PostcardsIndex);
    const ReportPages pages = postcards([](TPostcardSettingsForm& Settings) {
        // Unchecking Print message disables the other note, which is checked inside the dialog
        // before OK is clicked.
        Settings.PrintMessageCheckBox->SetChecked(false);
        EXPECT_FALSE(Settings.OtherNote->Enabled());
    });
    // No message and no reason line print, while the return address and the patient's address
    // still do.
    for (const char* message : {SpectaclesText, ContactText, OtherText, "Reason for recall: Eye Exam"})
        EXPECT_EQ(pages.Find(message), nullptr) << message;
    EXPECT_NE(pages.Find("Clear View Optical"), nullptr);
    EXPECT_NE(pages.Find("Evans"), nullptr);
}

TEST_F(RecallOutputTest, PostcardsPrintFourToALandscapeSheet) {
    // The whole of 2024 covers five recalls, four of them with a patient to address.
    open(TPrintRecallLabelsDlg::PostcardsIndex, "01/01/2024", "12/31/2024");
    const std::string pdf = ReportOutputFile("recall_postcards.pdf");
    EXPECT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
    {
        TDialogScript script;
        // There is no preview answer here: the setup window sends the output to the PDF file named
        // pdf.
        script.Answer([](TForm& f) {
            auto& settings = dynamic_cast<TPostcardSettingsForm&>(f);
            settings.SpectaclesNote->SetText(SpectaclesText);
            settings.ContactLensNote->SetText(ContactText);
            // The other message gets an extra sentence, so it runs longer than on the preview
            // cards.
            settings.OtherNote->SetText(std::string(OtherText) + " We are open six days a week.");
            settings.OKBtn->Click();
        });
        script.Answer([&](TForm& f) {
            auto& setup = dynamic_cast<TRSSetupForm&>(f);
            setup.FileRB->SetChecked(true);
            setup.FileNameED->SetText(pdf);
            setup.OKBB->Click();
        });
        dialog->PrintBtn->Click();
        ASSERT_EQ(script.Unanswered(), 0u);
    }
    // Five recalls, four with a patient to address: one sheet of four cards,
    // none blank.
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const TSize size = PdfPageSize(pdf, 1);
    // 792 by 612 points is 11 by 8.5 in at 72 points to the inch, which is a landscape sheet.
    EXPECT_EQ(size.cx, 792);
    EXPECT_EQ(size.cy, 612);
    // Rendered at 100 dots per inch, the page is 1100 by 850 pixels and each card's quadrant is
    // 550 by 425.
    const QImage page = RenderPdfPage(pdf, 1, 100);
    KeepPicture(page, "recall_postcards");
    for (int index = 0; index < 4; ++index) {
        const int left = (index % 2) * 550, top = (index / 2) * 425;
        const TRect quadrant{left, top, left + 550, top + 425};
        // Each quadrant must hold ink that starts more than 2 px inside its top and left edges, so
        // no card is blank or runs against its edge.
        const TRect ink = InkBounds(page, quadrant);
        ASSERT_FALSE(ink.IsEmpty()) << index;
        EXPECT_GT(ink.Left, left + 2) << index;
        EXPECT_GT(ink.Top, top + 2) << index;
        // The address: below 2.75 in on the card, from 2.7 in.
        const TRect address = InkBounds(page, {left + 260, top + 260, left + 550, top + 425});
        EXPECT_NEAR(address.Left, left + 270, 3) << index;
    }

    // A report printed after the postcards comes out portrait.
    auto* transactions = CreateForm<TTransactionByDateReport>(nullptr);
    const std::string after = ReportOutputFile("after_postcards.pdf");
    PrintReportToPdf([transactions] { transactions->OKBtn->Click(); }, after);
    transactions->Close();
    EXPECT_EQ(PdfPageSize(after, 1).cx, 612);
    EXPECT_EQ(PdfPageSize(after, 1).cy, 792);
}

TEST_F(RecallOutputTest, LabelsAndListingPrinted) {
    // Each output goes to the PDF printer, must be 792 points (11 in) tall, and must contain text
    // that only that output prints: Dixon's city on the labels, his phone in the listing.
    for (int output : {TPrintRecallLabelsDlg::LabelsIndex, TPrintRecallLabelsDlg::ListingIndex}) {
        open(output);
        const std::string pdf =
            ReportOutputFile(output == TPrintRecallLabelsDlg::LabelsIndex ? "recall_labels.pdf" : "recall_listing.pdf");
        PrintReportToPdf([this] { dialog->PrintBtn->Click(); }, pdf);
        EXPECT_EQ(PdfPageSize(pdf, 1).cy, 792);
        const bool labels = output == TPrintRecallLabelsDlg::LabelsIndex;
        EXPECT_NE(PdfText(pdf).find(labels ? "Salem, OR" : "555-0111"), std::string::npos);
        // Closed and cleared so that neither the next open() nor TearDown closes it a second time.
        dialog->Close();
        dialog = nullptr;
    }
}

// The recalls with a recall of the nameless patient (15, "ZULU") on
// 06/10/2024, alone in June.
class NamelessRecallTest : public RecallOutputTest {
protected:
    // Appends patient 15's recall, the only one in June 2024.
    void addRows(const std::string& Dir) override {
        RecallOutputTest::addRows(Dir);
        CompanyFixture::AppendRows(
            Dir, "Recall.dbf", {{{"PATIENTID", "15"}, {"NAME", "ZULU"}, {"DATE", "20240610"}, {"REASON", "Eye Exam"}}});
    }
};

// A print with nothing to print prints nothing of any kind: the user is
// told, before the postcard settings or the setup window, and no blank
// sheet is written or reported as printed. A range without a recall says
// so for every output; one whose recalls have no patient with a name to
// print says so for labels and postcards (the listing lists them).
TEST_F(NamelessRecallTest, APrintWithNothingToPrintSaysSoAndPrintsNothing) {
    // Prints go to a fresh temporary folder through QUENMARK_PRINT_DIR, so any file a print writes
    // shows up there.
    TempDir prints;
    ScopedEnv folder("QUENMARK_PRINT_DIR", prints.file("prints"));
    ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
    std::vector<std::string> announced;
    // The hook records every printed announcement, and the list must stay empty.
    setPrintedHook([&announced](const std::string& Message) { announced.push_back(Message); });
    // Kept so each case can check that the recall table is left open or closed as it was found.
    const bool recallsOpen = module->RecallTable->Active();
    const int labels = TPrintRecallLabelsDlg::LabelsIndex, postcards = TPrintRecallLabelsDlg::PostcardsIndex;
    // Each case gives a range, the outputs to try and the one message expected.
    const struct {
        const char* what;
        const char* from;
        const char* thru;
        std::vector<int> outputs;
        std::string says;
    } cases[] = {
        {"only the cleared recall", "04/11/2024", "04/19/2024",
         {labels, postcards, TPrintRecallLabelsDlg::ListingIndex}, NoRecallsInRange},
        {"only the missing patient's recall", "04/20/2024", "04/20/2024", {labels, postcards}, NoRecallNames},
        {"only the nameless patient's recall", "06/01/2024", "06/30/2024", {labels, postcards}, NoRecallNames},
    };
    // Each output gets a fresh dialog, and the only answer queued is for the message; a settings
    // or setup window would take that answer instead, and the shown texts would differ.
    for (const auto& c : cases)
        for (int output : c.outputs) {
            SCOPED_TRACE(std::string(c.what) + ", output " + std::to_string(output));
            open(output, c.from, c.thru);
            TDialogScript script;
            script.Answer(mrOk);
            dialog->PrintBtn->Click();
            EXPECT_EQ(Texts(script), Lines{c.says});
            // Passes when the folder was never made or is still empty.
            EXPECT_FALSE(std::filesystem::exists(prints.file("prints")) &&
                         !std::filesystem::is_empty(prints.file("prints")))
                << "no file written";
            // The streamed front() is only evaluated when the expectation fails, which is when the
            // list is not empty.
            EXPECT_TRUE(announced.empty()) << announced.front();
            EXPECT_EQ(module->RecallTable->Active(), recallsOpen);
            EXPECT_EQ(module->RecallXbase->Filter(), "");
            dialog->Close();
            dialog = nullptr;
            // Processing messages lets the close finish before the next case opens another dialog.
            Application->ProcessMessages();
        }
    // Removes the hook so later tests do not write into announced, a local that ends with this
    // test.
    setPrintedHook(nullptr);
}

// ---------------------------------------------------------------- settings

TEST_F(RecallOutputTest, SettingsAreReadAndEveryCloseWritesThemAll) {
    const TSettingsFile file = CompanyIni::File(module->DataDirectory);
    {
        auto* settings = CreateForm<TPostcardSettingsForm>(nullptr);
        // A fresh company starts with all three options checked and the notes enabled.
        EXPECT_TRUE(settings->PrintReturnAddressCheckBox->Checked());
        EXPECT_TRUE(settings->PrintMessageCheckBox->Checked());
        EXPECT_TRUE(settings->PrintOtherReasonCheckBox->Checked());
        EXPECT_TRUE(settings->SpectaclesNote->Enabled());
        // Notes hold up to 250 characters; the run of x typed below fills one exactly.
        EXPECT_EQ(settings->OtherNote->MaxLength(), 250);
        // Unchecking Print message disables the spectacles and contact notes.
        settings->PrintMessageCheckBox->SetChecked(false);
        EXPECT_FALSE(settings->SpectaclesNote->Enabled());
        EXPECT_FALSE(settings->ContactLensNote->Enabled());
        settings->PrintOtherReasonCheckBox->SetChecked(false);
        EXPECT_FALSE(settings->OtherNote->Enabled());
        settings->PrintMessageCheckBox->SetChecked(true);
        EXPECT_TRUE(settings->OtherNote->Enabled());
        settings->PrintReturnAddressCheckBox->SetChecked(false);
        settings->SpectaclesNote->SetText(std::string(250, 'x'));
        settings->ContactLensNote->SetText("Line one\r\nLine two with a \\ backslash\r\n\r\nLast");
        // Closing writes the settings; the form is then deleted, and the file is read afterwards.
        settings->Close();
        delete settings;
    }
    EXPECT_FALSE(file.Read(CompanyIni::PrintReturnAddress));
    EXPECT_TRUE(file.Read(CompanyIni::PrintMessage));
    EXPECT_FALSE(file.Read(CompanyIni::PrintOtherReason));
    // Line breaks are stored as a backslash and n, and a backslash is doubled, so the note stays
    // on one line of the ini; "Line one" CRLF "Line two" is stored as Line one\nLine two.
    EXPECT_EQ(file.Read(CompanyIni::ContactLensNote), "Line one\\nLine two with a \\\\ backslash\\n\\nLast");
    // The other note was never given text, so it reads as empty.
    EXPECT_TRUE(file.Read(CompanyIni::OtherNote).empty());

    // A new form reads the values back and turns the stored escapes into CRLF line breaks again.
    auto* again = CreateForm<TPostcardSettingsForm>(nullptr);
    EXPECT_FALSE(again->PrintReturnAddressCheckBox->Checked());
    EXPECT_FALSE(again->PrintOtherReasonCheckBox->Checked());
    EXPECT_EQ(again->SpectaclesNote->Text(), std::string(250, 'x'));
    EXPECT_EQ(again->ContactLensNote->Text(), "Line one\r\nLine two with a \\ backslash\r\n\r\nLast");
    delete again;
}

TEST_F(RecallOutputTest, ClosingTheRecallDialogClosesItsSettingsWhichWriteThemselves) {
    open(TPrintRecallLabelsDlg::LabelsIndex);
    dialog->PostcardSettings->PrintReturnAddressCheckBox->SetChecked(false);
    dialog->PostcardSettings->OtherNote->SetText("Call us.\r\nWe miss you.");
    // Closing the recall dialog closes its settings form, and processing messages lets that close
    // run and write the file.
    dialog->Close();
    dialog = nullptr;
    Application->ProcessMessages();
    const TSettingsFile file = CompanyIni::File(module->DataDirectory);
    EXPECT_FALSE(file.Read(CompanyIni::PrintReturnAddress));
    // MultiLineSetting::Read decodes the escaped line breaks.
    EXPECT_EQ(MultiLineSetting::Read(file, CompanyIni::OtherNote), "Call us.\r\nWe miss you.");
}

// A file that cannot be written shows its message once and the dialog still
// closes; the file holds every new setting or none.
TEST_F(RecallOutputTest, ASettingsFileThatCannotBeWrittenKeepsAllTheNewSettingsOrNone) {
    // kept is where the first case moves the real file aside; before holds the file's bytes, so
    // each case can compare against them and restore them.
    const std::string ini = CompanyIni::File(module->DataDirectory).FileName(), kept = ini + ".kept";
    // The folder as the messages name it: Data/ followed by the company's name.
    const std::string before = fileBytes(ini), shown = "Data/" + company.Name();
    const std::string notSaved = " The postcard settings were not saved.";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;  // none: every setting saved
    } cases[] = {
        // Nothing can replace it.
        {"a folder where the file should be",
         [&] {
             // The real file is moved aside and a directory is made at its path, so the file
             // cannot be opened for writing.
             ASSERT_EQ(std::rename(ini.c_str(), kept.c_str()), 0);
             os::ForceDirectories(ini);
         },
         "Unable to write to " + shown + "/Company.ini. Company.ini could not be opened in " + shown +
             ": Is a directory." + notSaved},
        {"a full disk", [] { os::FailFileCall(os::FileOp::Write, 1, ENOSPC); },
         "Unable to write to " + shown + "/Company.ini. The disk holding " + shown +
             " is full: Company.ini could not be written." + notSaved},
        {"a full disk at the second write", [] { os::FailFileCall(os::FileOp::Write, 2, ENOSPC); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(TPrintRecallLabelsDlg::LabelsIndex);
        TPostcardSettingsForm* settings = dialog->PostcardSettings;
        // The form is shown so the check below proves that OK hides it even when the write fails.
        settings->Show();
        settings->PrintReturnAddressCheckBox->SetChecked(false);
        settings->OtherNote->SetText("Call us.\r\nWe miss you.");
        c.arrange();
        TDialogScript script;
        script.Answer(mrOk);
        // OK writes the settings, and any message the write shows is answered with OK.
        settings->OKBtn->Click();
        // Faults are cleared and the directory case undone before the file is read, so the checks
        // read the real file.
        os::ClearFileFaults();
        if (os::DirectoryExists(ini)) {
            std::filesystem::remove(ini);
            std::rename(kept.c_str(), ini.c_str());
        }
        EXPECT_FALSE(settings->Visible());
        const TSettingsFile file = CompanyIni::File(module->DataDirectory);
        if (c.message.empty()) {
            EXPECT_EQ(script.Shown().size(), 0u);
            EXPECT_FALSE(file.Read(CompanyIni::PrintReturnAddress));
            EXPECT_EQ(MultiLineSetting::Read(file, CompanyIni::OtherNote), "Call us.\r\nWe miss you.");
        } else {
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Shown()[0].Text, c.message);
            // After a failure the file must match its old bytes exactly: none of the new settings
            // got in.
            EXPECT_EQ(fileBytes(ini), before);
        }
        dialog->Close();
        dialog = nullptr;
        Application->ProcessMessages();
        // Restores the original bytes so that each case starts from the same file, since closing
        // the dialog writes the settings too.
        std::ofstream(ini, std::ios::binary) << before;
    }
}

}  // namespace
