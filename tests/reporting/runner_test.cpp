// The report runner with its setup, status and preview windows, answered
// from a script: the road from setup to preview or printer, the stream's
// temporary file, copies the PDF printer cannot make, Cancel, the default
// destination, the file destination, page ranges typed when printing from
// the preview, and the owner form kept from closing during a run.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include "base/SysUtils.h"
#include "os/Paths.h"
#include "reporting/RSDevice.h"
#include "reporting/RSFPrint.h"
#include "reporting/RSFiler.h"
#include "reporting/RSPreFrm.h"
#include "reporting/RSPreview.h"
#include "reporting/RSSetFrm.h"
#include "reporting/RSStaFrm.h"
#include "reporting/RSSystem.h"
#include "support/PageImages.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"

namespace {

std::vector<std::string> streamFiles() { return os::ListFiles(os::TempFolder(), "RS*"); }

// Draws the two-page report most tests expect: text, NewPage, text. The preview then reads "of 2"
// and a PDF counts 2 pages, or 6 when replayed three times. ASSERT_NE only returns from this
// helper, so a wrong Sender fails the test without drawing.
void twoPages(TObject* Sender) {
    auto* r = dynamic_cast<TBaseReport*>(Sender);
    ASSERT_NE(r, nullptr);
    r->SetFont("Arial", 14);
    r->PrintXY(1, 1, "Page one");
    r->NewPage();
    r->PrintXY(1, 1, "Page two");
}

// Both casts are to references, so a scripted answer that meets a window of another type throws
// std::bad_cast instead of acting on the wrong form.
TRSSetupForm& setupOf(TForm& f) { return dynamic_cast<TRSSetupForm&>(f); }
TRSPreviewForm& previewOf(TForm& f) { return dynamic_cast<TRSPreviewForm&>(f); }

// Walks every open form and returns the first status window. Tests expect nullptr after Execute,
// however the run ended, to show the runner closed its status window.
TRSStatusForm* statusWindow() {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* status = dynamic_cast<TRSStatusForm*>(Screen->Forms(i))) return status;
    return nullptr;
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every fixture test writes through the PDF printer. If it cannot be selected, the test
        // stops here rather than failing later with confusing page counts.
        ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
        // Baseline of RS* files in the temp folder. TearDown compares against it, so a stream file
        // left anywhere in the test is caught even where a test makes no check of its own.
        streamsBefore_ = streamFiles().size();
    }
    void TearDown() override { EXPECT_EQ(streamFiles().size(), streamsBefore_) << "a stream file was left behind"; }
    // Holds every output PDF and the stored stream, so files written by a test never meet the RS*
    // count taken in the temp folder.
    TempDir dir_;

private:
    std::size_t streamsBefore_ = 0;
};

}  // namespace

TEST_F(RunnerTest, TheDefaultRunPreviewsFromMemoryAndTheHandlerDrawsOnTheRunningReport) {
    TReportSystem runner(nullptr);
    std::vector<TObject*> senders;
    TBaseReport* running = nullptr;
    // Records the report the runner is driving at this moment. Comparing it with Sender after the
    // run shows that the handler draws on that running report, not on the runner itself.
    runner.OnPrint = [&](TObject* Sender) {
        senders.push_back(Sender);
        running = runner.BaseReport();
        twoPages(Sender);
    };
    std::string firstLabel, nextLabel, statusText;
    TDialogScript script;
    // The first scripted answer goes to the first window shown: the setup window with default
    // choices (preview, one copy, no collate, no duplex). OK moves on to the preview.
    script.Answer([](TForm& f) {
        TRSSetupForm& setup = setupOf(f);
        EXPECT_TRUE(setup.PreviewRB->Checked());
        EXPECT_FALSE(setup.CollateCK->Checked());
        EXPECT_FALSE(setup.DuplexCK->Checked());
        EXPECT_EQ(setup.CopiesED->Text(), "1");
        EXPECT_EQ(setup.PrinterLabel->Caption(), "Quenmark PDF on FILE:");
        setup.OKBB->Click();
    });
    // The second answer meets the preview. The label is read before and after Next to trace "Page
    // 1 of 2" to "Page 2 of 2".
    script.Answer([&](TForm& f) {
        TRSPreviewForm& preview = previewOf(f);
        firstLabel = preview.PageLabel->Caption();
        preview.SBNextPage->Click();
        nextLabel = preview.PageLabel->Caption();
        preview.SBDone->Click();
    });
    runner.Execute();
    EXPECT_FALSE(runner.Aborted());
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], running);
    EXPECT_NE(senders[0], &runner);
    // BaseReport is set only while the run lasts. The filer's stream is released afterwards, since
    // the default stream mode keeps it in memory.
    EXPECT_EQ(runner.BaseReport(), nullptr);
    EXPECT_EQ(firstLabel, "Page 1 of 2");
    EXPECT_EQ(nextLabel, "Page 2 of 2");
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].Caption, "Report Setup");
    EXPECT_EQ(script.Shown()[1].Caption, "Report Preview");
    EXPECT_EQ(statusWindow(), nullptr);
    EXPECT_EQ(runner.SystemFiler()->Stream(), nullptr);
}

// Each ending uses a fresh runner but keeps the stream in a temporary file, then checks that the
// count of RS* files is back to where it started.
TEST_F(RunnerTest, ATemporaryStreamFileIsErasedHoweverTheRunEnds) {
    enum Ending { Previewed, Printed, CancelledInStatus, Failed };
    for (Ending ending : {Previewed, Printed, CancelledInStatus, Failed}) {
        const std::size_t streamsBefore = streamFiles().size();
        TReportSystem runner(nullptr);
        runner.SystemFiler()->SetStreamMode(smTempFile);
        runner.SetSystemSetups({});
        // Only the Printed ending sends output to a file. soUseFiler makes the runner generate
        // into the stream file first and then print it. The other endings preview, but with no
        // setup window because the setups are empty.
        runner.SetDefaultDest(ending == Printed ? rdFile : rdPreview);
        runner.SetOutputFileName(ending == Printed ? dir_.file("printed.pdf") : "");
        if (ending == Printed) runner.SetSystemOptions({soUseFiler, soShowStatus});
        bool fileDuringPreview = false;
        runner.OnPrint = [&](TObject* Sender) {
            auto* r = dynamic_cast<TBaseReport*>(Sender);
            r->PrintXY(1, 1, "Page one");
            // The exception leaves the handler and then Execute, which EXPECT_THROW checks. The
            // cleanup checks below still hold afterwards.
            if (ending == Failed) throw Exception("The handler failed");
            if (ending == CancelledInStatus) {
                // The default options include soShowStatus, so a status window is open while the
                // handler runs. Its Cancel aborts the run before page two.
                ASSERT_NE(statusWindow(), nullptr);
                statusWindow()->CancelButton->Click();
            }
            r->NewPage();
            r->PrintXY(1, 1, "Page two");
        };
        TDialogScript script;
        if (ending == Previewed)
            script.Answer([&](TForm& f) {
                // Seen while the preview is open: the temporary stream file exists on disk then.
                // The count check afterwards proves it was erased once the preview closed.
                fileDuringPreview = os::FileExists(runner.SystemFiler()->FileName());
                previewOf(f).SBDone->Click();
            });
        if (ending == Failed) {
            EXPECT_THROW(runner.Execute(), Exception);
        } else {
            runner.Execute();
        }
        EXPECT_EQ(runner.BaseReport(), nullptr) << ending;
        EXPECT_EQ(statusWindow(), nullptr) << ending;
        EXPECT_EQ(runner.Aborted(), ending == CancelledInStatus || ending == Failed) << ending;
        // Cancelled and failed runs show no preview. No answers were scripted for them, and an
        // answer left over would show that an expected window never appeared.
        EXPECT_EQ(script.Unanswered(), 0u) << ending;
        if (ending == Previewed) {
            EXPECT_TRUE(fileDuringPreview);
        }
        if (ending == Printed) {
            EXPECT_EQ(PdfPageCount(dir_.file("printed.pdf")), 2);
        }
        EXPECT_EQ(streamFiles().size(), streamsBefore) << ending;
    }
}

// The PDF printer cannot make copies, so the runner replays the stream for each copy. The handler
// runs once, and 2 pages times 3 copies gives 6 pages.
TEST_F(RunnerTest, ThreeCopiesOnThePdfPrinterPlayTheStreamThreeTimes) {
    TReportSystem runner(nullptr);
    runner.SetSystemSetups({});
    runner.SetDefaultDest(rdFile);
    runner.SetOutputFileName(dir_.file("copies.pdf"));
    runner.SystemPrinter()->SetCopies(3);
    int runs = 0;
    runner.OnPrint = [&](TObject* Sender) {
        ++runs;
        twoPages(Sender);
    };
    runner.Execute();
    EXPECT_TRUE(runner.RepeatCopies());
    EXPECT_FALSE(runner.Aborted());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(PdfPageCount(dir_.file("copies.pdf")), 6);
}

TEST_F(RunnerTest, CancelInTheSetupWindowRunsNothing) {
    TReportSystem runner(nullptr);
    int calls = 0;
    runner.OnPrint = [&](TObject*) { ++calls; };
    runner.OnBeforePrint = [&](TObject*) { ++calls; };
    TDialogScript script;
    // Cancel on the setup window aborts before OnBeforePrint or OnPrint. The single shown window
    // shows nothing opened after it.
    script.Answer(mrCancel);
    runner.Execute();
    EXPECT_TRUE(runner.Aborted());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(script.Shown().size(), 1u);
}

TEST_F(RunnerTest, WithoutTheSetupWindowTheDefaultDestinationDecides) {
    for (TReportDest dest : {rdFile, rdPreview, rdPrinter}) {
        TReportSystem runner(nullptr);
        // Leaving ssAllowSetup out of the set skips the setup window, so DefaultDest alone picks
        // where the report goes. Only rdPreview shows a window.
        runner.SetSystemSetups({ssAllowCopies});
        runner.SetDefaultDest(dest);
        // to_string of the enum value gives each destination its own output name, so one
        // iteration's PDF cannot satisfy another's page count.
        const std::string out = dir_.file("default-" + std::to_string(dest) + ".pdf");
        if (dest != rdPreview) runner.SetOutputFileName(out);
        runner.OnPrint = twoPages;
        TDialogScript script;
        if (dest == rdPreview) script.Answer([](TForm& f) { previewOf(f).SBDone->Click(); });
        runner.Execute();
        EXPECT_EQ(runner.ReportDest(), dest);
        EXPECT_EQ(script.Unanswered(), 0u);
        EXPECT_EQ(script.Shown().size(), dest == rdPreview ? 1u : 0u);
        if (dest != rdPreview) {
            EXPECT_EQ(PdfPageCount(out), 2) << dest;
        }
    }
}

TEST_F(RunnerTest, TheSetupWindowChoosesAFileDestination) {
    {
        TReportSystem runner(nullptr);
        runner.OnPrint = twoPages;
        const std::string out = dir_.file("chosen.pdf");
        TDialogScript script;
        script.Answer([&](TForm& f) {
            TRSSetupForm& setup = setupOf(f);
            // Before File is chosen, the name box is disabled. The range group is hidden because
            // it belongs only to printing from the preview.
            EXPECT_FALSE(setup.FileNameED->Enabled());
            EXPECT_FALSE(setup.RangeGB->Visible());
            setup.FileRB->SetChecked(true);
            EXPECT_TRUE(setup.FileNameED->Enabled());
            EXPECT_TRUE(setup.FileNameSB->Enabled());
            // A folder that does not exist is refused; the window stays open.
            setup.FileNameED->SetText(dir_.file("missing/chosen.pdf"));
            setup.OKBB->Click();
            // A refused name leaves ModalResult at mrNone, so the setup window stays open for the
            // second OK. The message box it raised takes the next scripted answer.
            EXPECT_EQ(setup.ModalResult(), mrNone);
            setup.FileNameED->SetText(out);
            setup.OKBB->Click();
            EXPECT_EQ(setup.ModalResult(), mrOk);
            TempDir pictures;
            renderToPng(&setup, pictures.file("setup.png"));
            // Keeps a picture of the setup window under the name runner-setup.
            KeepPicture(QImage(QString::fromStdString(pictures.file("setup.png"))), "runner-setup");
        });
        script.Answer(mrOk);  // the refused file's message
        runner.Execute();
        EXPECT_EQ(runner.ReportDest(), rdFile);
        EXPECT_EQ(runner.OutputFileName(), out);
        EXPECT_EQ(PdfPageCount(out), 2);
        ASSERT_EQ(script.Shown().size(), 2u);
        // The second window shown is the refusal message, and it quotes the refused path in full.
        EXPECT_EQ(script.Shown()[1].Text, "The report cannot be written to the file \"" + dir_.file("missing/chosen.pdf") + "\".");
    }

    // The default destination rdFile selects the file button, which enables the name.
    TReportSystem second(nullptr);
    // No OnPrint is set here; Cancel aborts the run before any handler would be needed.
    second.SetDefaultDest(rdFile);
    TDialogScript again;
    again.Answer([](TForm& f) {
        TRSSetupForm& setup = setupOf(f);
        EXPECT_TRUE(setup.FileRB->Checked());
        EXPECT_TRUE(setup.FileNameED->Enabled());
        setup.CancelBB->Click();
    });
    second.Execute();
    EXPECT_TRUE(second.Aborted());
}

TEST_F(RunnerTest, PrintingFromThePreviewTakesAPageRangeAndRepeatsCopies) {
    TReportSystem runner(nullptr);
    runner.OnPrint = twoPages;
    const std::string out = dir_.file("from-preview.pdf");
    bool keptOpen = false;
    std::string shownRange;
    TDialogScript script;
    // Answers are used in the order the windows open: setup, preview, the setup window opened by
    // the preview's Print, and then the message raised by the refused From.
    script.Answer([](TForm& f) { setupOf(f).OKBB->Click(); });
    script.Answer([&](TForm& f) {
        TRSPreviewForm& preview = previewOf(f);
        // Printing from the preview goes through the preview's own file printer, so the output
        // name is set on it rather than on the runner.
        preview.FilePrinter1->SetOutputFileName(out);
        preview.SBPrint->Click();
        preview.SBDone->Click();
    });
    script.Answer([&](TForm& f) {
        TRSSetupForm& setup = setupOf(f);
        // In preview mode the window shows the page range and hides the destination. From and To
        // start at 1 and 2, the report's page count, and the selection starts at "1-2".
        EXPECT_TRUE(setup.RangeGB->Visible());
        EXPECT_FALSE(setup.DestGB->Visible());
        shownRange = setup.FromED->Text() + ".." + setup.ToED->Text() + " " + setup.SelectionED->Text();
        setup.PagesRB->SetChecked(true);
        setup.FromED->SetText("two");
        setup.OKBB->Click();
        // "two" is not a whole number, so OK keeps the window open. Shown()[3] holds the message
        // it raised.
        keptOpen = setup.ModalResult() == mrNone;
        setup.FromED->SetText("2");
        setup.ToED->SetText("2");
        setup.CopiesED->SetText("2");
        setup.OKBB->Click();
    });
    script.Answer(mrOk);  // the refused range's message
    runner.Execute();
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(shownRange, "1..2 1-2");
    EXPECT_EQ(script.Unanswered(), 0u);
    EXPECT_EQ(script.Shown()[3].Text, "From takes a whole number from 1 to 9,999.");
    // Page 2 twice: the PDF printer makes no copies itself.
    ASSERT_EQ(PdfPageCount(out), 2);
    // Page 2 printed twice must itself carry ink, not only exist as a page.
    EXPECT_FALSE(InkBounds(RenderPdfPage(out, 2, 72)).IsEmpty());
}

TEST_F(RunnerTest, TheOwnerFormTakesNoInputWhileItsReportRuns) {
    TForm* owner = CreateForm<TForm>(nullptr);
    owner->SetCaption("Sales by Date");
    owner->Show();
    // The runner is given the owner form, which the run disables. Its close event is sent while
    // the handler runs.
    auto* runner = new TReportSystem(owner);
    runner->SetSystemSetups({});
    runner->SetDefaultDest(rdFile);
    runner->SetOutputFileName(dir_.file("owner.pdf"));
    bool enabledDuringRun = true, visibleAfterClose = false;
    runner->OnPrint = [&](TObject* Sender) {
        enabledDuringRun = owner->Enabled();
        QCloseEvent close;
        QCoreApplication::sendEvent(owner->Handle(), &close);
        // The close event during the run is refused, so the owner stays visible. The form is
        // enabled again once Execute returns.
        visibleAfterClose = owner->Visible();
        twoPages(Sender);
    };
    runner->Execute();
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(owner->Enabled());
    delete owner;
}

TEST(RunnerOptions, DefaultsAndClamps) {
    TReportSystem runner(nullptr);
    EXPECT_EQ(runner.TitleSetup(), "Report Setup");
    EXPECT_EQ(runner.TitleStatus(), "Report Status");
    EXPECT_EQ(runner.TitlePreview(), "Report Preview");
    EXPECT_EQ(runner.DefaultDest(), rdPreview);
    EXPECT_EQ(runner.SystemOptions(), (TSystemOptions{soShowStatus, soAllowPrintFromPreview, soPreviewModal}));
    EXPECT_TRUE(runner.SystemSetups().Contains(ssAllowPreviewSetup));
    EXPECT_EQ(runner.SystemPrinter()->Title(), "DazedeVedodev Report");
    EXPECT_EQ(runner.SystemPrinter()->StatusFormat(), "Printing page %p");
    EXPECT_EQ(runner.SystemFiler()->StatusFormat(), "Generating page %p");
    EXPECT_EQ(runner.SystemFiler()->StreamMode(), smMemory);
    EXPECT_EQ(runner.SystemPreview()->FormWidth(), 615);
    EXPECT_EQ(runner.SystemPreview()->FormHeight(), 450);

    TSystemPreview* preview = runner.SystemPreview();
    // The zoom is clamped to the range 10 to 200: 5 becomes 10, 500 becomes 200, and 75 is kept.
    for (auto [given, kept] : {std::pair{5.0, 10.0}, {500.0, 200.0}, {75.0, 75.0}}) {
        preview->SetZoomFactor(given);
        EXPECT_DOUBLE_EQ(preview->ZoomFactor(), kept) << given;
    }
    TSystemPrinter* printer = runner.SystemPrinter();
    // A factor of 25.4 is taken as millimetres. A factor of 0 is ignored and the previous 25.4 is
    // kept. Choosing points sets the factor to 72.
    printer->SetUnitsFactor(25.4);
    EXPECT_EQ(printer->Units(), unMM);
    printer->SetUnitsFactor(0);
    EXPECT_DOUBLE_EQ(printer->UnitsFactor(), 25.4);
    printer->SetUnits(unPoint);
    EXPECT_DOUBLE_EQ(printer->UnitsFactor(), 72);
    // The tab shade is clamped to the range 0 to 100: 150 becomes 100, -3 becomes 0, and 40 is
    // kept.
    for (auto [given, kept] : {std::pair{150, 100}, {-3, 0}, {40, 40}}) {
        printer->SetTabShade(given);
        EXPECT_EQ(printer->TabShade(), kept) << given;
    }
}

TEST_F(RunnerTest, AFileThatCannotBeWrittenFailsClearlyAndLeavesNoStreamFile) {
    // The run is tried both printing straight to the file and through a temporary stream file.
    // Each way must throw a message naming the path and leave no status window, stream file or
    // device still printing.
    for (bool throughStream : {false, true}) {
        const std::size_t streamsBefore = streamFiles().size();
        TReportSystem runner(nullptr);
        runner.SetSystemSetups({});
        runner.SetDefaultDest(rdFile);
        runner.SetOutputFileName(dir_.file("missing/out.pdf"));
        if (throughStream) {
            runner.SystemFiler()->SetStreamMode(smTempFile);
            runner.SetSystemOptions({soUseFiler, soShowStatus});
        }
        runner.OnPrint = twoPages;
        try {
            runner.Execute();
            ADD_FAILURE() << "the run went on without its file";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("missing/out.pdf"), std::string::npos) << e.what();
        }
        EXPECT_EQ(runner.BaseReport(), nullptr);
        EXPECT_EQ(statusWindow(), nullptr);
        EXPECT_EQ(streamFiles().size(), streamsBefore) << throughStream;
        EXPECT_FALSE(GlobalReportDevice()->Printing());
    }
}

namespace {

// Answers the status window's OK as soon as the runner waits for it.
class AcknowledgingRunner : public TReportSystem {
public:
    using TReportSystem::TReportSystem;
    std::string Caption, Button, Label;

protected:
    // When the runner is about to wait on a status window, the captions are recorded and its
    // button is clicked through the main-thread queue. The click then lands after the base call
    // has begun waiting, not before.
    void statusWindow(TReportSystem* System, TOverrideMode Mode, TForm*& Form) override {
        if (Mode == OverrideWait && Form) {
            // Assumes the form passed at OverrideWait is the runner's status window.
            auto* status = static_cast<TRSStatusForm*>(Form);
            queueOnMainThread([this, status] {
                Caption = status->Caption();
                Button = status->CancelButton->Caption();
                Label = status->StatusLabel->Caption();
                TempDir pictures;
                renderToPng(status, pictures.file("status.png"));
                KeepPicture(QImage(QString::fromStdString(pictures.file("status.png"))), "runner-status");
                status->CancelButton->Click();
            });
        }
        TReportSystem::statusWindow(System, Mode, Form);
    }
};

}  // namespace

TEST_F(RunnerTest, WithWaitForOKTheStatusWindowWaitsForItsOKButton) {
    AcknowledgingRunner runner(nullptr);
    runner.SetSystemSetups({});
    runner.SetDefaultDest(rdFile);
    runner.SetOutputFileName(dir_.file("waited.pdf"));
    runner.SetSystemOptions({soShowStatus, soWaitForOK});
    runner.OnPrint = twoPages;
    runner.Execute();
    EXPECT_FALSE(runner.Aborted());
    EXPECT_EQ(runner.Caption, "Report Status");
    // With soWaitForOK the button reads OK, and the label keeps the last page printed: %p in
    // "Printing page %p" became 2.
    EXPECT_EQ(runner.Button, "OK");
    EXPECT_EQ(runner.Label, "Printing page 2");
    EXPECT_EQ(statusWindow(), nullptr);
    EXPECT_EQ(PdfPageCount(dir_.file("waited.pdf")), 2);
}

TEST_F(RunnerTest, AModelessPreviewIsWaitedForUntilItCloses) {
    TReportSystem runner(nullptr);
    runner.SetSystemSetups({});
    runner.SetSystemOptions({soShowStatus});
    runner.OnPrint = twoPages;
    TObject* setupSender = nullptr;
    TObject* showSender = nullptr;
    bool modal = true, senderIsPreview = false;
    // OnPreviewSetup and OnPreviewShow get the same sender, a TFilePreview. Its Owner is the
    // preview window.
    runner.OnPreviewSetup = [&](TObject* Sender) {
        setupSender = Sender;
        senderIsPreview = dynamic_cast<TFilePreview*>(Sender) != nullptr;
    };
    runner.OnPreviewShow = [&](TObject* Sender) {
        showSender = Sender;
        auto* window = dynamic_cast<TRSPreviewForm*>(dynamic_cast<TComponent*>(Sender)->Owner());
        ASSERT_NE(window, nullptr);
        modal = window->Modal();
        // Done is queued rather than clicked inside OnPreviewShow. Execute still returns only
        // after the modeless window closes.
        queueOnMainThread([window] { window->SBDone->Click(); });
    };
    runner.Execute();
    EXPECT_FALSE(runner.Aborted());
    EXPECT_FALSE(modal);
    EXPECT_TRUE(senderIsPreview);
    EXPECT_EQ(showSender, setupSender);
}

TEST_F(RunnerTest, TheSetupWindowFromThePreviewRefusesPagesAndCopiesItCannotRead) {
    TReportSystem runner(nullptr);
    // A separate filer renders the two pages into memory. The player reads that stream in smUser
    // mode, so the setup window can be tested alone, as if opened from a preview.
    TReportFiler filer(nullptr);
    filer.OnPrint = twoPages;
    filer.Execute();
    TFilePrinter player(nullptr);
    player.SetStreamMode(smUser);
    player.SetStream(filer.MemoryStream());
    const std::string page = " takes a whole number from 1 to 9,999.";
    const std::string copies = "Copies takes a whole number from 1 to 999.";
    const std::string selection = "The selection must name pages by number, as in 1-3,5.";
    // Each case names the range button to pick, the box to type in, the text typed and any
    // refusal. When accepted, held gives the player's first..last page, selection and copies. An
    // empty selection leaves two spaces before x.
    struct Case {
        TRadioButton* TRSSetupForm::*range;
        TEdit* TRSSetupForm::*box;
        std::string typed;
        std::string refusal;  // none: taken
        std::string held = {};  // the player's pages, selection and copies when taken
    } cases[] = {
        {&TRSSetupForm::SelectionRB, &TRSSetupForm::SelectionED, "1-2,5", "", "1..9999 1-2,5 x1"},
        {&TRSSetupForm::SelectionRB, &TRSSetupForm::SelectionED, "R", "", "1..9999 R x1"},
        {&TRSSetupForm::SelectionRB, &TRSSetupForm::SelectionED, "2-x", selection},
        {&TRSSetupForm::SelectionRB, &TRSSetupForm::SelectionED, "first", selection},
        {&TRSSetupForm::PagesRB, &TRSSetupForm::FromED, "2", "", "2..2  x1"},
        {&TRSSetupForm::PagesRB, &TRSSetupForm::FromED, "1e3", "From" + page},
        {&TRSSetupForm::PagesRB, &TRSSetupForm::FromED, "0", "From" + page},
        {&TRSSetupForm::PagesRB, &TRSSetupForm::ToED, "1,5", "To" + page},
        {&TRSSetupForm::PagesRB, &TRSSetupForm::ToED, "2.0", "", "1..2  x1"},
        {&TRSSetupForm::AllRB, &TRSSetupForm::CopiesED, "3", "", "1..9999  x3"},
        {&TRSSetupForm::AllRB, &TRSSetupForm::CopiesED, "1e3", copies},
        {&TRSSetupForm::AllRB, &TRSSetupForm::CopiesED, "12,34", copies},
        {&TRSSetupForm::AllRB, &TRSSetupForm::CopiesED, "0", copies},
        {&TRSSetupForm::AllRB, &TRSSetupForm::CopiesED, "-2", copies},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        std::unique_ptr<TRSSetupForm> setup(CreateForm<TRSSetupForm>(nullptr));
        setup->ReportSystem = &runner;
        setup->FilePrinter = &player;
        setup->PreviewSetup = true;
        // Each case starts the player at pages 5..5, selection "unchanged" and one copy. A refusal
        // must leave exactly these values, since only a taken OK writes back.
        player.SetFirstPage(5);
        player.SetLastPage(5);
        player.SetPageSelection("unchanged");
        player.SetCopies(1);
        const auto held = [&] {
            return IntToStr(player.FirstPage()) + ".." + IntToStr(player.LastPage()) + " " + player.PageSelection() +
                   " x" + IntToStr(player.Copies());
        };
        const std::string before = held();
        TDialogScript script;
        script.Answer([&](TForm& f) {
            TRSSetupForm& s = setupOf(f);
            (s.*c.range)->SetChecked(true);
            EXPECT_TRUE((s.*c.box)->Enabled());
            (s.*c.box)->SetText(c.typed);
            if (c.typed == "R") {
                TempDir pictures;
                renderToPng(&s, pictures.file("range.png"));
                KeepPicture(QImage(QString::fromStdString(pictures.file("range.png"))), "runner-setup-range");
            }
            s.OKBB->Click();
            // After a refused OK the window is still open, so Cancel closes it and ShowModal
            // returns mrCancel.
            if (s.ModalResult() == mrNone) s.CancelBB->Click();
        });
        // The refusal's message box takes this second answer. Accepted cases script only one
        // answer.
        if (!c.refusal.empty()) script.Answer(mrOk);
        const int result = setup->ShowModal();
        EXPECT_EQ(result, c.refusal.empty() ? mrOk : mrCancel);
        EXPECT_EQ(held(), c.refusal.empty() ? c.held : before);
        if (!c.refusal.empty()) {
            ASSERT_EQ(script.Shown().size(), 2u);
            EXPECT_EQ(script.Shown()[1].Text, c.refusal);
        }
        EXPECT_EQ(script.Unanswered(), 0u);
    }
}

TEST_F(RunnerTest, WithoutPrintersTheSetupWindowOffersOnlyThePreview) {
    for (bool previewAllowed : {true, false}) {
        TReportSystem runner(nullptr);
        if (!previewAllowed) runner.SetSystemSetups({ssAllowSetup, ssAllowDestFile, ssAllowCopies});
        std::unique_ptr<TRSSetupForm> setup(CreateForm<TRSSetupForm>(nullptr));
        setup->ReportSystem = &runner;
        // With no printers, Printer and File are disabled. Preview is enabled and checked only
        // when the default setups, which include ssAllowPreviewSetup, are kept.
        setup->PrinterDevice = noPrinterDevice();
        const std::string out = dir_.file("typed.pdf");
        TDialogScript script;
        script.Answer([&](TForm& f) {
            TRSSetupForm& s = setupOf(f);
            EXPECT_EQ(s.PrinterLabel->Caption(), "No printers installed!");
            EXPECT_FALSE(s.PrinterRB->Enabled());
            EXPECT_FALSE(s.FileRB->Enabled());
            EXPECT_EQ(s.PreviewRB->Enabled(), previewAllowed);
            EXPECT_EQ(s.PreviewRB->Checked(), previewAllowed);
            EXPECT_FALSE(s.FileRB->Checked());
            EXPECT_FALSE(s.PrinterRB->Checked());
            for (TControl* c : {static_cast<TControl*>(s.CollateCK), static_cast<TControl*>(s.CopiesED),
                                static_cast<TControl*>(s.CopiesLabel), static_cast<TControl*>(s.DuplexCK),
                                static_cast<TControl*>(s.SetupBB)})
                EXPECT_FALSE(c->Enabled()) << c->Name();
            s.FileNameED->SetText(out);
            TempDir pictures;
            renderToPng(&s, pictures.file("none.png"));
            KeepPicture(QImage(QString::fromStdString(pictures.file("none.png"))), "runner-setup-no-printers");
            s.OKBB->Click();
        });
        EXPECT_EQ(setup->ShowModal(), mrOk);
        EXPECT_EQ(runner.ReportDest(), previewAllowed ? rdPreview : rdFile);
        // With preview refused, the result is rdFile with the typed name, even though the File
        // button was disabled and unchecked.
        EXPECT_EQ(runner.OutputFileName(), previewAllowed ? "" : out);
    }
}

TEST_F(RunnerTest, DuplexTickedKeepsTheTwoSidedKindAndClearedMeansOneSide) {
    struct Case {
        int before;
        bool ticked;
        int after;
    } cases[] = {{0, true, 1}, {2, true, 2}, {1, true, 1}, {2, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        TReportSystem runner(nullptr);
        runner.SystemPrinter()->SetDuplex(c.before);
        TDialogScript script;
        script.Answer([&](TForm& f) {
            TRSSetupForm& s = setupOf(f);
            // The box starts cleared whatever the printer's duplex is, including the cases where
            // it is 1 or 2.
            EXPECT_FALSE(s.DuplexCK->Checked());
            s.DuplexCK->SetChecked(c.ticked);
            s.CopiesED->SetText("two");
            s.CancelBB->Click();
        });
        std::unique_ptr<TRSSetupForm> setup(CreateForm<TRSSetupForm>(nullptr));
        setup->ReportSystem = &runner;
        script.Answer([&](TForm& f) {
            TRSSetupForm& s = setupOf(f);
            s.DuplexCK->SetChecked(c.ticked);
            s.CopiesED->SetText("");
            s.OKBB->Click();
        });
        // Created after setup but shown first, so it takes the first scripted answer, the one
        // ending in Cancel. setup takes the second.
        std::unique_ptr<TRSSetupForm> cancelled(CreateForm<TRSSetupForm>(nullptr));
        cancelled->ReportSystem = &runner;
        cancelled->ShowModal();
        // Cancel leaves duplex alone even with "two" typed in Copies.
        EXPECT_EQ(runner.SystemPrinter()->Duplex(), c.before) << "Cancel changes nothing";
        setup->ShowModal();
        EXPECT_EQ(runner.SystemPrinter()->Duplex(), c.after) << c.before << " " << c.ticked;
        // A blank Copies box is not read as zero; the printer's one copy is kept.
        EXPECT_EQ(runner.SystemPrinter()->Copies(), 1) << "blank copies keep the copies";
    }
}

TEST_F(RunnerTest, WithNoGenerateAStoredStreamIsPrintedOrPreviewedWithoutTheHandler) {
    const std::string stream = dir_.file("stored.rs");
    {
        // Writes the two pages once into a stream file. Each runner below only plays it back.
        TReportFiler filer(nullptr);
        filer.SetStreamMode(smFile);
        filer.SetFileName(stream);
        filer.OnPrint = twoPages;
        filer.Execute();
    }
    for (TReportDest dest : {rdFile, rdPreview}) {
        TReportSystem runner(nullptr);
        runner.SetSystemSetups({});
        // soNoGenerate makes the runner play the stored stream instead of calling OnPrint, whether
        // it prints to file or previews.
        runner.SetSystemOptions({soNoGenerate, soUseFiler, soShowStatus, soPreviewModal});
        runner.SetDefaultDest(dest);
        runner.SystemFiler()->SetStreamMode(smFile);
        runner.SystemFiler()->SetFileName(stream);
        const std::string out = dir_.file("stored.pdf");
        runner.SetOutputFileName(out);
        int calls = 0;
        runner.OnPrint = [&](TObject*) { ++calls; };
        std::string label;
        TDialogScript script;
        if (dest == rdPreview)
            script.Answer([&](TForm& f) {
                label = previewOf(f).PageLabel->Caption();
                previewOf(f).SBDone->Click();
            });
        runner.Execute();
        EXPECT_EQ(calls, 0) << dest;
        EXPECT_FALSE(runner.Aborted()) << dest;
        if (dest == rdFile) {
            EXPECT_EQ(PdfPageCount(out), 2);
        } else {
            EXPECT_EQ(label, "Page 1 of 2");
        }
        // The runner did not make this stream file, so it does not erase it.
        EXPECT_TRUE(os::FileExists(stream)) << "a stream the run did not make is kept";
    }
}
