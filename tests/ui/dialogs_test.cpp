// Message boxes and the common dialogs through the scripted responder: what
// they show, what the answers do, and failures of handlers reported to the
// user.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "os/Paths.h"
#include "support/PageImages.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/Devices.h"
#include "ui/DialogResponder.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/MessageBoxOnScreen.h"
#include "ui/Printers.h"
#include "ui/StdCtrls.h"

namespace {

// Each test gets the application title, which is the caption for mtCustom boxes, ShowMessage, and
// MessageBox calls with an empty caption.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->SetTitle("Quenmark 2003");
    }
};

TEST_F(DialogsTest, MessageDlgShowsCaptionTextAndButtons) {
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const char* caption;
        std::vector<std::string> shown;
        int answer;
    };
    // Each answer is one of the case's buttons. The mtCustom case passes Retry before Cancel and
    // expects them shown as Cancel, Retry, so the shown order does not follow the order in the
    // argument.
    const Case cases[] = {
        {mtConfirmation, {mbYes, mbNo}, "Confirm", {"Yes", "No"}, mrNo},
        {mtInformation, {mbOK}, "Information", {"OK"}, mrOk},
        {mtWarning, {mbOK, mbAbort}, "Warning", {"OK", "Abort"}, mrAbort},
        {mtError, mbOKCancel, "Error", {"OK", "Cancel"}, mrCancel},
        {mtCustom, {mbRetry, mbCancel}, "Quenmark 2003", {"Cancel", "Retry"}, mrRetry},
    };
    for (const Case& c : cases) {
        TDialogScript script;
        script.Answer(c.answer);
        EXPECT_EQ(MessageDlg("Close Quenmark ?", c.type, c.buttons, 0), c.answer);
        ASSERT_EQ(script.Shown().size(), 1u);
        const TDialogRequest& shown = script.Shown()[0];
        EXPECT_EQ(shown.Kind, TDialogKind::MessageDlg);
        EXPECT_EQ(shown.Caption, c.caption);
        EXPECT_EQ(shown.Text, "Close Quenmark ?");
        EXPECT_EQ(shown.Buttons, c.shown);
    }
}

// The question before typing the disk refused is dropped: No is the button
// Enter presses, so Enter, like Escape, keeps the typing; the script is
// told so, and the box the screen shows has No as its default.
TEST_F(DialogsTest, TheQuestionBeforeDroppingRefusedTypingDefaultsToNo) {
    // askToDropRefused returns true only for a Yes answer. The script records No as the default
    // button.
    const std::string question = "Patient.dbf could not be written.\r\rClose the window without saving it?";
    {
        TDialogScript script;
        script.Answer(mrNo);
        EXPECT_FALSE(askToDropRefused(question));
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
        EXPECT_EQ(script.Shown()[0].DefaultButton, "No");
        script.Answer(mrYes);
        EXPECT_TRUE(askToDropRefused(question));
    }
    // The same question is built as a real message box. Return, Enter and Escape must each end on
    // No, since No is the default button.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QMessageBox box;
        buildMessageBox(box, "Confirm", question, mtConfirmation, {mbYes, mbNo}, mbNo);
        box.show();
        QCoreApplication::processEvents();
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), "No");
        if (key == Qt::Key_Return)
            KeepPicture(box.grab().toImage(), "question-no-default");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // The key goes to the widget that has the focus when there is one, as a typed key would.
        QCoreApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &press);
        QCoreApplication::processEvents();
        EXPECT_EQ(messageBoxResult(box, {mbYes, mbNo}), mrNo);
    }
}

// A box with nothing queued throws, and so does an answer that is not one of the box's buttons.
// Both still count as shown.
TEST_F(DialogsTest, UnscriptedOrImpossibleAnswersFail) {
    TDialogScript script;
    EXPECT_THROW(ShowMessage("nobody answers"), EUnscriptedDialog);
    script.Answer(mrYes);
    EXPECT_THROW(MessageDlg("OK only", mtInformation, {mbOK}, 0), EUnscriptedDialog)
        << "Yes is not a button of this box";
    EXPECT_EQ(script.Shown().size(), 2u) << "both were shown";
    // The first script is still alive here, so constructing a second one throws.
    EXPECT_THROW(TDialogScript(), Exception) << "one script at a time";
}

TEST_F(DialogsTest, ShowMessageAndMessageBox) {
    TDialogScript script;
    // MessageBox calls are answered with ID values, and MessageDlg-style calls with modal results.
    script.Answer(mrOk).Answer(IDNO).Answer(IDRETRY);
    ShowMessage("Patient addresses saved to /DATA/SMITH/PATIENT.SDF");
    EXPECT_EQ(Application->MessageBox("Save changes?", "Receipt", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(Application->MessageBox("Drawer?", "", MB_RETRYCANCEL), IDRETRY);
    ASSERT_EQ(script.Shown().size(), 3u);
    EXPECT_EQ(script.Shown()[0].Kind, TDialogKind::ShowMessage);
    EXPECT_EQ(script.Shown()[0].Caption, "Quenmark 2003");
    EXPECT_EQ(script.Shown()[0].Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(script.Shown()[1].Kind, TDialogKind::MessageBox);
    EXPECT_EQ(script.Shown()[1].Caption, "Receipt");
    EXPECT_EQ(script.Shown()[1].Buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(script.Shown()[2].Caption, "Quenmark 2003") << "no caption: the title";
    EXPECT_EQ(script.Unanswered(), 0u);
}

TEST_F(DialogsTest, InputQuerySetsTheValueOnlyOnOk) {
    TDialogScript script;
    // Each answer carries the text the user typed. Cancel's "9" must not reach the variable.
    script.Answer(mrOk, "2").Answer(mrCancel, "9");
    std::string row = "1";
    EXPECT_TRUE(InputQuery("Labels", "Row", row));
    EXPECT_EQ(row, "2");
    EXPECT_FALSE(InputQuery("Labels", "Row", row));
    EXPECT_EQ(row, "2");
    // Shown records the value offered when the box opened, which was "1" before the first answer
    // changed it.
    EXPECT_EQ(script.Shown()[0].Value, "1") << "the value offered";
    EXPECT_EQ(script.Shown()[1].Text, "Row");
}

TEST_F(DialogsTest, OpenDialogReturnsTheChoiceAndKeepsTheFolderWhenAsked) {
    TempDir dir;
    std::string company = dir.file("Company");
    ASSERT_TRUE(os::ForceDirectories(company));
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);

    TOpenDialog dialog(nullptr);
    dialog.SetTitle("Select Company");
    dialog.SetFilter("Company Files|*.ini");
    dialog.SetInitialDir(company);
    dialog.SetOptions({ofFileMustExist, ofNoChangeDir});
    dialog.SetDefaultExt("ini");
    TDialogScript script;
    // Three answers for three Execute calls: a name without an extension, a cancel, then a full
    // name.
    script.Answer(mrOk, company + "/Smith").Answer(mrCancel).Answer(mrOk, company + "/Jones.ini");

    EXPECT_TRUE(dialog.Execute());
    // "Smith" has no extension, so the default "ini" is appended.
    EXPECT_EQ(dialog.FileName(), company + "/Smith.ini") << "default extension added";
    EXPECT_EQ(dialog.Files()->Count(), 1);
    EXPECT_EQ(script.Shown()[0].Kind, TDialogKind::OpenDialog);
    EXPECT_EQ(script.Shown()[0].Caption, "Select Company");
    EXPECT_EQ(script.Shown()[0].Filter, "Company Files|*.ini");
    EXPECT_EQ(script.Shown()[0].InitialDir, company);
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, before) << "ofNoChangeDir";

    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), company + "/Smith.ini") << "cancel keeps the last choice";

    // Without ofNoChangeDir the working directory moves to the chosen file's folder, and chdir
    // puts it back for the tests that follow.
    dialog.SetOptions({ofFileMustExist});
    EXPECT_TRUE(dialog.Execute());
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), company) << "without ofNoChangeDir the folder follows the file";
    ASSERT_EQ(chdir(before), 0);

    // A save dialog without a title is shown with the caption "Save As".
    TSaveDialog save(nullptr);
    script.Answer(mrOk, company + "/out.txt");
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(script.Shown().back().Kind, TDialogKind::SaveDialog);
    EXPECT_EQ(script.Shown().back().Caption, "Save As");
}

TEST_F(DialogsTest, PrintDialogsChooseThePrinter) {
    TDialogScript script;
    std::string pdf = pdfPrinter()->Device();
    // Setup picks the PDF printer, and that choice becomes the current printer. The print dialog
    // is then cancelled, and asked for a printer that does not exist, which throws EPrinter.
    script.Answer(mrOk, pdf).Answer(mrCancel).Answer(mrOk, "No Such Printer");
    TPrinterSetupDialog setup(nullptr);
    EXPECT_TRUE(setup.Execute());
    EXPECT_EQ(setup.PrinterName(), pdf);
    EXPECT_EQ(installedPrinters()[Printer()->PrinterIndex()], pdfPrinter());
    TPrintDialog print(nullptr);
    EXPECT_FALSE(print.Execute());
    EXPECT_THROW(print.Execute(), EPrinter);
    EXPECT_EQ(script.Shown()[0].Kind, TDialogKind::PrinterSetupDialog);
    EXPECT_EQ(script.Shown()[1].Kind, TDialogKind::PrintDialog);
}

TEST_F(DialogsTest, FindAndReplaceDialogsFireTheirEvents) {
    TReplaceDialog dialog(nullptr);
    dialog.SetFindText("Smith");
    std::vector<std::string> events;
    dialog.OnFind = [&](TObject*) {
        events.push_back("find " + dialog.FindText() + (dialog.Options().Contains(frMatchCase) ? " case" : ""));
    };
    dialog.OnReplace = [&](TObject*) {
        events.push_back(std::string(dialog.Options().Contains(frReplaceAll) ? "replace all " : "replace ") +
                         dialog.FindText() + ">" + dialog.ReplaceText());
    };
    TDialogScript script;
    TDialogAnswer findNext;
    findNext.Result = mrOk;
    findNext.Text = "Jones";
    // The options are a bit set built with findOptionBit. Find-next with match-case fires OnFind,
    // which then sees "Jones" and the match-case flag.
    findNext.Options = findOptionBit(frFindNext) | findOptionBit(frMatchCase) | findOptionBit(frDown);
    TDialogAnswer replaceAll;
    replaceAll.Result = mrOk;
    replaceAll.Text = "Jones";
    replaceAll.ReplaceText = "JONES";
    replaceAll.Options = findOptionBit(frReplaceAll);
    // Each Execute takes one answer; the final Cancel fires neither event.
    script.Answer(findNext).Answer(replaceAll).Answer(mrCancel);
    dialog.Execute();
    dialog.Execute();
    dialog.Execute();
    EXPECT_EQ(events, (std::vector<std::string>{"find Jones case", "replace all Jones>JONES"}));
    EXPECT_EQ(script.Shown()[0].Kind, TDialogKind::ReplaceDialog);
    // The find text set before Execute is what the dialog offered.
    EXPECT_EQ(script.Shown()[0].Value, "Smith");
}

TEST_F(DialogsTest, HandlerFailuresAreShownToTheUser) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    int step = 0;
    // The handler fails a different way on each click: a database error, then a silent Abort, then
    // a dialog nobody answers.
    button->OnClick = [&](TObject*) {
        ++step;
        if (step == 1) throw EDatabaseError("Record locked by another user");
        if (step == 2) Abort();
        MessageDlg("unanswered", mtWarning, {mbOK}, 0);
    };
    auto* qtButton = static_cast<QPushButton*>(button->Handle());
    TDialogScript script;
    script.Answer(mrOk);
    // A failure is shown with a full stop appended and with the application title as caption.
    qtButton->click();  // as the user: the failure is reported, not thrown through Qt
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Record locked by another user.");
    EXPECT_EQ(script.Shown()[0].Caption, "Quenmark 2003");
    qtButton->click();  // Abort is silent
    EXPECT_EQ(script.Shown().size(), 1u);
    qtButton->click();  // an unscripted dialog inside a handler fails the test at the next message pass
    // The unscripted dialog's failure is held until the next message pass, which throws it. The
    // pass after that runs once more with nothing thrown through it.
    EXPECT_THROW(Application->ProcessMessages(), EUnscriptedDialog);
    Application->ProcessMessages();
}

TEST_F(DialogsTest, OnExceptionReplacesTheMessage) {
    std::vector<std::string> seen;
    // While set, the handler gets the exception's message in place of the default report. It is
    // cleared afterwards so later tests get the default again.
    Application->OnException = [&](TObject*, const Exception& e) { seen.push_back(e.Message()); };
    try {
        throw EConvertError("'x' is not a valid integer value");
    } catch (...) {
        // Called inside the catch block, so the exception in flight is what gets handled.
        Application->HandleException(nullptr);
    }
    Application->OnException = nullptr;
    EXPECT_EQ(seen, std::vector<std::string>{"'x' is not a valid integer value"});
}

}  // namespace
