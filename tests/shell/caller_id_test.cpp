// Caller ID over a real pseudo-terminal standing for the modem's serial
// line: the main window's start, the lines the modem sends, the incoming-call
// windows they open on a real company's patients, and a port that cannot be
// used.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OwnedWindows.h"
#include "UserInput.h"
#include "WindowsKeepPlace.h"

#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "app/IncomingCall.h"
#include "app/LookupList.h"
#include "app/Preference.h"
#include "app/Settings.h"
#include "data/DbTables.h"
#include "os/Paths.h"
#include "patients/PatientInfo.h"
#include "serial/SerPort.h"
#include "shell/CallerIDHookup.h"
#include "shell/CallerIDStart.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "shell/Startup.h"
#include "support/CompanyFixture.h"
#include "support/FileBytes.h"
#include "support/PageImages.h"
#include "support/PtyPair.h"
#include "ui/Application.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbEngine.h"

namespace {

// The number the pseudo-terminal is exported as, so a caller-ID port setting of "5" opens it.
constexpr int ModemPort = 5;

// Runs the program's events until Done holds or the time is up.
bool runEventsUntil(const std::function<bool()>& Done, int TimeoutMs = 3000) {
    // Done is checked before each round of events, so a condition that already holds returns true
    // at once. Otherwise the loop processes messages and sleeps 1 ms until Done holds, or returns
    // false once the deadline has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Done never holds here, so this always runs events for the full Ms and ignores the false result.
void runEventsFor(int Ms) {
    runEventsUntil([] { return false; }, Ms);
}

class CallerIDTest : public testing::Test {
protected:
    // The workstation ini is deleted so settings from an earlier test don't carry over. Two
    // patients are added for calls to match: SMITH by PHONE1, and DOE by PHONE2, which carries an
    // extension after the number.
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        os::DeleteFile(CompanyFixture::WorkstationIniPath());
        registerShellParts();
        ASSERT_TRUE(pty.valid());
        pty.exportAs(ModemPort);
        CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf",
                                   {
                                       {{"ID", "1"},
                                        {"RECNAME", "SMITH, JOHN"},
                                        {"NAME", "SMITH, JOHN"},
                                        {"PHONE1", "(555)123-4567"}},
                                       {{"ID", "2"},
                                        {"RECNAME", "DOE, JANE"},
                                        {"NAME", "DOE, JANE"},
                                        {"PHONE1", "(555)000-1111"},
                                        {"PHONE2", "(555)123-9876 12"}},
                                   });
    }
    // form may already be null through OnDestroy, and deleting null does nothing.
    // setCallerIDStart({}) clears the start state, which otherwise keeps the modem query and a
    // failed start to once per run, so each test starts as a new run.
    void TearDown() override {
        delete form;
        Application->ProcessMessages();
        Session()->Close();
        xb_CloseAll();
        setCallerIDStart({});
    }

    // The main window's first activation with the company open and the
    // caller-ID port set to PortText.
    void start(const std::string& PortText) {
        // Both settings are written before the main window is made, so its first activation finds
        // the company and the port.
        Vo97Ini::File().Write(Vo97Ini::DataDirectory, company.DataDirectory());
        Vo97Ini::File().Write(Vo97Ini::CallerIDComPort, PortText);
        form = CreateForm<TLogoAppForm>(nullptr);
        // Nulls form when the window is freed, so TearDown never deletes it a second time.
        form->OnDestroy = [this](TObject*) { form = nullptr; };
        // A quiet script is installed only when the test has none, so a test's own script still
        // sees the messages the start shows.
        std::optional<TDialogScript> quiet;
        if (!dialogScriptInstalled())
            quiet.emplace();
        form->FormActivate(form);
    }
    // The call windows owned by the main window, in the order they were made, so index 0 is the
    // earliest call.
    std::vector<TIncomingCallForm*> callWindows() const {
        std::vector<TIncomingCallForm*> windows;
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* call = dynamic_cast<TIncomingCallForm*>(form->Components(i)))
                windows.push_back(call);
        return windows;
    }
    // Sends the modem's text and waits for the call windows to number Count.
    bool ring(const std::string& Text, size_t Count, size_t ChunkSize = 0) {
        // With ChunkSize 0 the text goes out in one write; otherwise it goes in pieces of that
        // size with a pause between them. The wait then lasts up to the default 3000 ms.
        pty.write(Text, ChunkSize, ChunkSize ? 30 : 0);
        return runEventsUntil([&] { return callWindows().size() == Count; });
    }

    PtyPair pty;
    TestCompany company;
    TLogoAppForm* form = nullptr;
};

// The first activation opens the port and sends the modem "ATSN\r". Two more activations send
// nothing within 300 ms.
TEST_F(CallerIDTest, TheModemIsAskedOnceForCallerIDWhateverTheActivations) {
    start(std::to_string(ModemPort));
    EXPECT_TRUE(form->SerComPort1->Open());
    EXPECT_EQ(form->SerComPort1->ComNumber(), ModemPort);
    EXPECT_EQ(pty.read(5), "ATSN\r");
    form->FormActivate(form);
    form->FormActivate(form);
    EXPECT_EQ(pty.read(1, 300), "") << "sent once per run";
    EXPECT_TRUE(callWindows().empty());
}

// The ten digits 5551234567 are shown as (555)123-4567, which matches SMITH's PHONE1; 001 is the
// line.
TEST_F(CallerIDTest, ACallOpensAWindowNamingItsPatient) {
    start(std::to_string(ModemPort));
    ASSERT_TRUE(ring("+1 5551234567 001\r", 1));
    TIncomingCallForm* call = callWindows()[0];
    EXPECT_EQ(call->Caption(), "Incoming Call");
    EXPECT_EQ(call->FormStyle(), fsStayOnTop);
    EXPECT_TRUE(call->Visible());
    EXPECT_EQ(call->PhoneNumberLabel->Caption(), "(555)123-4567");
    EXPECT_EQ(call->LineLabel->Caption(), "001");
    EXPECT_EQ(call->NameLabel->Caption(), "SMITH, JOHN");
    EXPECT_EQ(call->FoundPatientID(), 1);

    // Kept under the installation root, so QUENMARK_KEEP_ROOT keeps it for a look.
    const std::string file = os::InstallRoot() + "/incoming-call.png";
    renderToPng(call, file);
    QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(call->Width(), call->Height()));

    // Other lines open nothing and spoil no later line.
    pty.write("RING\r+1 555\rNAME=DOE JANE\r\x80\xFF\r");
    runEventsFor(300);
    EXPECT_EQ(callWindows().size(), 1u);

    // The second phone, with an extension after the number; a line in pieces.
    ASSERT_TRUE(ring("  +1 5551239876 002\r", 2, 4));
    EXPECT_EQ(callWindows()[1]->NameLabel->Caption(), "DOE, JANE");
    EXPECT_EQ(callWindows()[1]->LineLabel->Caption(), "002");

    // Two lines in one read; a number no patient has.
    ASSERT_TRUE(ring("DATE=0412\r+1 5559990000 003\r", 3));
    TIncomingCallForm* unknown = callWindows()[2];
    EXPECT_EQ(unknown->PhoneNumberLabel->Caption(), "(555)999-0000");
    EXPECT_EQ(unknown->NameLabel->Caption(), "");
    EXPECT_EQ(unknown->FoundPatientID(), 0);
}

// The unknown caller comes first and the known one second, in the order they were sent.
TEST_F(CallerIDTest, EditOpensThePatientsRecordOverTheCallWindow) {
    start(std::to_string(ModemPort));
    ASSERT_TRUE(ring("+1 5559990000 001\r+1 5551239876 002\r", 2));
    TIncomingCallForm* unknown = callWindows()[0];
    TIncomingCallForm* known = callWindows()[1];

    // Both call windows hold the same components before this click, so equal counts afterwards
    // mean nothing was opened for the unknown caller.
    unknown->BitBtn1->Click();
    EXPECT_EQ(unknown->ComponentCount(), known->ComponentCount()) << "an unknown caller: nothing opens";

    known->BitBtn1->Click();
    Application->ProcessMessages();
    // The record window is owned by the call window, so the last form among its components is the
    // one Edit opened.
    TForm* record = nullptr;
    for (int i = 0; i < known->ComponentCount(); ++i)
        if (auto* opened = dynamic_cast<TForm*>(known->Components(i)))
            record = opened;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(formClassName(record), "TPatientInfoDlg");
    EXPECT_EQ(DataModule1->PatientTable->FieldByName("NAME")->AsString(), "DOE, JANE");

    known->BitBtn2->Click();
    Application->ProcessMessages();
    EXPECT_EQ(callWindows().size(), 1u) << "a closed call window is freed";
}

// A text that does not convert to an integer is reported with the conversion message. "7" converts
// but has no device behind it, so the serial layer's own non-empty text is shown. Each case uses a
// fresh form and a port with AutoOpen off, shows exactly one message, leaves the port closed and
// writes nothing to the pseudo-terminal.
TEST_F(CallerIDTest, APortThatCannotBeUsedIsReportedAndLeftClosed) {
    struct Case {
        const char* PortText;
        const char* Message;  // nullptr: the serial layer's message
    };
    const Case cases[] = {
        {"abc", "'abc' is not a valid integer value."},
        {"2.5", "'2.5' is not a valid integer value."},
        {"99999", "'99999' is not a valid integer value."},
        {"7", nullptr},  // no device behind COM7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PortText);
        TForm mainForm(nullptr);
        auto* port = new TSerComPort(&mainForm);
        port->SetAutoOpen(false);
        TDialogScript script;
        script.Answer(mrOk);
        StartCallerID(&mainForm, port, c.PortText);
        ASSERT_EQ(script.Shown().size(), 1u);
        if (c.Message)
            EXPECT_EQ(script.Shown()[0].Text, c.Message);
        else
            EXPECT_FALSE(script.Shown()[0].Text.empty());
        EXPECT_FALSE(port->Open());
        EXPECT_EQ(pty.read(1, 100), "");
    }
}

// The script is installed before start, so start adds no quiet one and this script sees the
// failure. Three activations still show just one message.
TEST_F(CallerIDTest, AFailedStartIsReportedOnceInARun) {
    TDialogScript script;
    script.Answer(mrOk);
    start("COM5");
    form->FormActivate(form);
    form->FormActivate(form);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "'COM5' is not a valid integer value.");
    EXPECT_FALSE(form->SerComPort1->Open());
    pty.write("+1 5551234567 001\r");
    runEventsFor(200);
    EXPECT_TRUE(callWindows().empty());
}

// Even with no port, the start registers the Preferences dialog, and the File menu's item opens it
// modelessly.
TEST_F(CallerIDTest, TheStartRegistersThePreferencesDialogForTheFileMenu) {
    start("Not Installed");
    form->MenuItem("Preferences1")->Click();
    TPreferencesDlg* preferences = nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* dlg = dynamic_cast<TPreferencesDlg*>(form->Components(i)))
            preferences = dlg;
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(preferences->Visible());
    EXPECT_FALSE(preferences->Modal());
    preferences->CancelBtn->Click();
}

// "Not Installed" neither opens the port nor reports anything, and a call sent afterwards opens no
// window.
TEST_F(CallerIDTest, NotInstalledLeavesThePortClosed) {
    start("Not Installed");
    EXPECT_FALSE(form->SerComPort1->Open());
    pty.write("+1 5551234567 001\r");
    runEventsFor(200);
    EXPECT_TRUE(callWindows().empty());
}

// A call from DOE, JANE (second in the file, first by name) while the
// Patients list stands in name order: Edit opens her record window, or
// turns the open patient window (on SMITH) to her, or, while that window
// holds what was typed on SMITH, says where it waits and moves nothing;
// a window already on her is brought forward with its typing. The list
// stays in the order its box names.
TEST_F(CallerIDTest, EditShowsTheCallerOrSaysWhyNotAndKeepsTheListsOrder) {
    // SetUp registers only the shell parts; the Patients list and the patient window also need the
    // program's forms.
    registerProgramForms();
    struct Row {
        const char* Name;
        const char* PatientWindowOn;  // nullptr: none open
        bool Typed;
        const char* Message;  // nullptr: none
        const char* Shown;    // the patient window's caption afterwards
    };
    const Row rows[] = {
        {"no patient window", nullptr, false, nullptr, "DOE, JANE"},
        {"a patient window on another patient", "SMITH", false, nullptr, "DOE, JANE"},
        {"typing on another patient", "SMITH", true,
         "The caller's record was not opened. Save or cancel the change in the SMITH, JOHN window first.",
         "SMITH, JOHN"},
        {"typing on the caller", "DOE", true, nullptr, "DOE, JANE"},
    };
    start(std::to_string(ModemPort));
    // Searches every form on the screen, not just the main window's, because a patient window
    // opened from a call is owned by the call window.
    auto patientWindows = [] {
        std::vector<TPatientInfoDlg*> windows;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* patient = dynamic_cast<TPatientInfoDlg*>(Screen->Forms(i)); patient && patient->Visible())
                windows.push_back(patient);
        return windows;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TDialogScript script;
        // Every dialog is answered OK. messagesShown then keeps only the message boxes, so the
        // row's Message is the only text expected.
        script.AnswerRest([](const TDialogRequest&) {
            TDialogAnswer answer;
            answer.Result = mrOk;
            return answer;
        });
        form->MenuItem("PatientsMenuItem")->Click();
        // The list is normally the active form; otherwise it is taken from the main window's
        // components.
        auto* list = dynamic_cast<TLookupListForm*>(Screen->ActiveForm());
        for (int i = 0; !list && i < form->ComponentCount(); ++i)
            list = dynamic_cast<TLookupListForm*>(form->Components(i));
        ASSERT_NE(list, nullptr);
        TPatientInfoDlg* patient = nullptr;
        if (row.PatientWindowOn) {
            openRecordWindow(list, row.PatientWindowOn);
            ASSERT_EQ(patientWindows().size(), 1u);
            patient = patientWindows()[0];
            // Typed text is followed by a Tab, which leaves the change held in the window but not
            // saved.
            if (row.Typed) {
                type(editOf(patient, "EMPLOYER"), "Typed");
                editOf(patient, "EMPLOYER")->SendKey(VK_TAB);
            }
        }
        // The index, the sort box and the file bytes are captured before the call, to prove that
        // Edit changes none of them.
        const std::string order = DataModule1->PatientTable->IndexName();
        ASSERT_EQ(list->SortComboBox->Text(), "Name");
        const std::string patientsBefore = fileBytes(company.File("Patient.dbf"));

        // The count is 1 each time, because the previous row closed its call window.
        ASSERT_TRUE(ring("+1 5551239876 002\r", 1));
        TIncomingCallForm* call = callWindows()[0];
        call->BitBtn1->Click();
        Application->ProcessMessages();

        const std::vector<std::string> expected =
            row.Message ? std::vector<std::string>{row.Message} : std::vector<std::string>{};
        EXPECT_EQ(messagesShown(script), expected);
        const std::vector<TPatientInfoDlg*> shown = patientWindows();
        ASSERT_EQ(shown.size(), 1u) << "one patient window";
        if (patient) {
            EXPECT_EQ(shown[0], patient) << "the open one";
        }
        EXPECT_EQ(shown[0]->Caption(), row.Shown);
        if (row.Typed) {
            EXPECT_EQ(editOf(shown[0], "EMPLOYER")->Text(), "Typed") << "the typing stays";
            EXPECT_TRUE(fileBytes(company.File("Patient.dbf")) == patientsBefore) << "nothing stored";
        }
        EXPECT_EQ(DataModule1->PatientTable->IndexName(), order) << "the patients in the list's order";
        EXPECT_EQ(list->SortComboBox->Text(), "Name");
        KeepPicture(renderControl(shown[0]), std::string("patient window after the call's Edit, ") + row.Name);

        // Cancels the patient window, closes the call and the list, and checks that no patient
        // window is left, so each row starts from the same state.
        shown[0]->CancelBtn->Click();
        call->BitBtn2->Click();
        list->Close();
        Application->ProcessMessages();
        ASSERT_TRUE(patientWindows().empty());
    }
}

}  // namespace
