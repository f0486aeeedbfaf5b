// The main window on real company folders: first start, menu states, the
// menu's windows, closing, caller ID and its picture.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "app/InstallLayout.h"
#include "app/NewCompany.h"
#include "app/RebuildAccountBalances.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "reporting/RSDevice.h"
#include "reporting/project/RSDuzu.h"
#include "reporting/RSPreFrm.h"
#include "reporting/RSPrinter.h"
#include "reporting/RSSetFrm.h"
#include "patients/Schedule.h"
#include "reports/EndOfDayRpt.h"
#include "sales/ReceiptForm.h"
#include "serial/SerPort.h"
#include "shell/AboutBox.h"
#include "shell/CallerIDHookup.h"
#include "shell/LogoMain.h"
#include "shell/MainMenuItems.h"
#include "support/CompanyFixture.h"
#include "support/PageImages.h"
#include "support/ScopedEnv.h"
#include "support/ScopedRoot.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/PrinterDrivers.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbEngine.h"

namespace fs = std::filesystem;

namespace {

TDialogAnswer Chosen(int Result, std::string File = "") {
    TDialogAnswer answer;
    answer.Result = Result;
    answer.Text = std::move(File);
    return answer;
}

std::vector<std::string> Texts(const TDialogScript& Script) {
    std::vector<std::string> shown;
    for (const TDialogRequest& request : Script.Shown())
        shown.push_back(request.Text);
    return shown;
}

// Each test starts with a freshly initialized application and every table closed, and no menu
// target class stays registered. The workstation settings file is removed and no caller ID hook is
// set; TearDown undoes what a test leaves behind.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        // The menu's windows are stand-ins here, whatever another test of
        // this program registered before.
        for (const TMenuEntry& entry : MainMenuItems::Entries())
            if (entry.TargetClass)
                UnRegisterClass(entry.TargetClass);
        // Removing the workstation settings file means no last company or caller ID port carries
        // over from an earlier test, so each test writes only the keys it needs.
        os::DeleteFile(CompanyFixture::WorkstationIniPath());
        // An empty function clears the caller ID hook, so a capture from an earlier test that
        // points into its stack is never called.
        setCallerIDStart({});
    }
    // The form is deleted before the session and the tables are closed, so its windows go while
    // their data is still open.
    void TearDown() override {
        if (form) {
            delete form;
            form = nullptr;
        }
        // Pending messages run here, such as a window freed later by its own close, before the
        // data module's session is closed under them.
        Application->ProcessMessages();
        Session()->Close();
        xb_CloseAll();
        setCallerIDStart({});
    }
    // The OnDestroy hook sets the pointer to null when the form destroys itself after a confirmed
    // close, so TearDown never deletes it a second time. Tests that replace OnDestroy must do the
    // same.
    TLogoAppForm* make() {
        form = CreateForm<TLogoAppForm>(nullptr);
        form->OnDestroy = [this](TObject*) { form = nullptr; };
        return form;
    }
    // The main form's first activation with the company of Folder last used.
    TLogoAppForm* startWith(const std::string& Folder) {
        // The last company is written before the form exists, so the first activation reads it as
        // the last company used.
        Vo97Ini::File().Write(Vo97Ini::DataDirectory, Folder);
        make();
        // A script of its own is installed only when the test has none, and it lasts only until
        // startWith returns, so a test can install its own script afterwards for what follows.
        std::optional<TDialogScript> quiet;
        if (!dialogScriptInstalled())
            quiet.emplace();
        form->FormActivate(form);
        return form;
    }
    // MenuItem looks the item up by its name; an unknown name would give a null pointer here, so
    // names are checked with ASSERT_NE where they vary.
    void click(const char* Item) { form->MenuItem(Item)->Click(); }
    // The owned forms come back in component order; the tests take the last entry as the window
    // just opened.
    std::vector<TForm*> ownedForms() const {
        std::vector<TForm*> forms;
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* f = dynamic_cast<TForm*>(form->Components(i)))
                forms.push_back(f);
        return forms;
    }

    TLogoAppForm* form = nullptr;
};

TEST_F(MainFormTest, CreationSetsTheOpeningCaptionAtTheTopAndLeavesTheButtonsOff) {
    make();
    EXPECT_EQ(form->Caption(), "Opening files ...  Please wait.");
    EXPECT_EQ(form->Top(), 1);
    EXPECT_EQ(form->BorderStyle(), bsSingle);
    EXPECT_FALSE(form->SpeedPanel->Enabled());
    EXPECT_FALSE(form->Gauge1->Visible());
    EXPECT_FALSE(form->ProgressBar1->Visible());
    // The caller ID port is set to COM2 at 4800 baud and is not opened automatically, so creating
    // the form opens no device.
    EXPECT_EQ(form->SerComPort1->ComNumber(), 2);
    EXPECT_EQ(form->SerComPort1->Baud(), 4800);
    EXPECT_FALSE(form->SerComPort1->AutoOpen());

    // A hint set on the application appears at once as the status bar's simple text.
    Application->SetHint("Open a file");
    EXPECT_EQ(form->StatusBar1->SimpleText(), "Open a file");
}

TEST_F(MainFormTest, TheMenuTreeKeepsItsCaptionsHiddenItemsAndShortcut) {
    make();
    std::vector<std::string> bar;
    TMenuItem* items = form->MainMenu1->Items();
    for (int i = 0; i < items->Count(); ++i) {
        bar.push_back(items->Items(i)->Caption());
        // Each top-level menu stays disabled until a company has been opened or an activation
        // enables it.
        EXPECT_FALSE(items->Items(i)->Enabled()) << "every menu starts disabled";
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&Activities", "&Lists", "&Reports", "&Utilities", "&Help"}));

    TMenuItem* exit = form->MenuItem("FileExitItem");
    EXPECT_EQ(exit->Caption(), "E&xit");
    EXPECT_EQ(exit->Hint(), "Exit application");
    EXPECT_EQ(exit->ShortCut(), TextToShortCut("Alt+X"));
    EXPECT_EQ(form->MenuItem("FileOpenItem")->Hint(), "Open a file");

    // Each case names an item and gives its captions from the bar down, joined by '/', together
    // with the visibility and enabled state expected for it.
    struct Item {
        const char* name;
        const char* path;  // captions from the bar down
        bool visible;
        bool enabled;
    } cases[] = {
        {"AccountCodes1", "&Lists/Chart of &Accounts", false, false},
        {"Clear1", "&Utilities/&Clear", false, true},
        {"Receipts1", "&Utilities/&Clear/&Receipt Records", true, false},
        {"Payments1", "&Utilities/&Clear/P&ayments", true, true},
        {"ClearAll1", "&Utilities/&Clear/Clear &All", true, false},
        {"byPatientSummary1", "&Reports/&Sales/by &Patient Summary", false, true},
        {"PatientAddressesSDF",
         "&Activities/Print &Labels/Postcards/&Patient Labels/&Output to SDF File (patient.sdf)", true, true},
        {"AgingDetail1", "&Reports/Accounts &Receivables/Aging &Detail", true, true},
        {"About1", "&Help/&About Quenmark", true, true},
    };
    for (const Item& c : cases) {
        SCOPED_TRACE(c.name);
        TMenuItem* item = form->MenuItem(c.name);
        ASSERT_NE(item, nullptr);
        std::string path = item->Caption();
        // The loop climbs from the item to the bar's root, putting each parent caption in front.
        // For Payments1, "P&ayments" becomes "&Clear/P&ayments" and then
        // "&Utilities/&Clear/P&ayments", and the loop stops at the root item.
        for (TMenuItem* up = item->Parent(); up && up != items; up = up->Parent())
            path = up->Caption() + "/" + path;
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(item->Visible(), c.visible);
        EXPECT_EQ(item->Enabled(), c.enabled);
    }
}

TEST_F(MainFormTest, TheThreeMenuStatesFollowTheirTable) {
    make();
    // Keep means the item ends in the state it was set to before the call.
    enum { Off, On, Keep };
    struct Case {
        const char* operation;
        bool startOn;
        // Each column holds the Off/On/Keep value for one item or group; work covers the four
        // menus in workMenus.
        int file, printer, rebuild, preferences, work, help, buttons;
    } cases[] = {
        {"EnableMainMenu", false, On, On, On, On, On, On, On},
        {"DisableMainMenu", true, Off, Keep, Keep, Keep, Off, Off, Off},
        {"DisableMainMenu", false, Off, Keep, Keep, Keep, Off, Off, Off},
        {"EnableFilesOnlyMenu", true, On, Off, Off, Off, Keep, On, Keep},
        {"EnableFilesOnlyMenu", false, On, Off, Off, Off, Keep, On, Keep},
    };
    const char* workMenus[] = {"ActivitiesMenu", "ListsMenu", "ReportsMenu", "UtilitiesMenu"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.startOn ? " from on" : " from off"));
        // Every item and the button panel are set to startOn first, so each Keep entry is checked
        // from both sides.
        for (const char* name :
             {"FileMenu", "PrinterSetupItem", "RebuildIndexes1", "Preferences1", "HelpMenu", "ActivitiesMenu",
              "ListsMenu", "ReportsMenu", "UtilitiesMenu"})
            form->MenuItem(name)->SetEnabled(c.startOn);
        form->SpeedPanel->SetEnabled(c.startOn);

        const std::string op = c.operation;
        if (op == "EnableMainMenu")
            form->EnableMainMenu();
        else if (op == "DisableMainMenu")
            form->DisableMainMenu();
        else
            form->EnableFilesOnlyMenu();

        // A Keep entry resolves to the start state. For DisableMainMenu from on, the printer item
        // is expected enabled; from off, it is expected disabled.
        auto expected = [&](int State) { return State == Keep ? c.startOn : State == On; };
        EXPECT_EQ(form->MenuItem("FileMenu")->Enabled(), expected(c.file));
        EXPECT_EQ(form->MenuItem("PrinterSetupItem")->Enabled(), expected(c.printer));
        EXPECT_EQ(form->MenuItem("RebuildIndexes1")->Enabled(), expected(c.rebuild));
        EXPECT_EQ(form->MenuItem("Preferences1")->Enabled(), expected(c.preferences));
        for (const char* menu : workMenus)
            EXPECT_EQ(form->MenuItem(menu)->Enabled(), expected(c.work)) << menu;
        EXPECT_EQ(form->MenuItem("HelpMenu")->Enabled(), expected(c.help));
        EXPECT_EQ(form->SpeedPanel->Enabled(), expected(c.buttons));
    }
}

TEST_F(MainFormTest, FirstStartCreatesACompanyThenOpensIt) {
    // The installation root is a folder of this test alone, so no Company or Data folder exists
    // yet and the last company cannot be found.
    ScopedRoot root;
    make();
    TDialogScript script;
    // The answers are used in the order the dialogs appear. Yes creates a company, the New Company
    // dialog is filled in and confirmed, and the open dialog returns the new company's ini.
    script.Answer(mrYes)
        .Answer([](TForm& Dialog) {
            auto& newCompany = dynamic_cast<TNewCompanyDlg&>(Dialog);
            newCompany.CompanyFilenameEdit->SetText("Smith2");
            newCompany.OKBtn->Click();
        })
        .Answer(mrOk, root.path() + "/Company/Smith2.ini");
    form->FormActivate(form);

    // Exactly three dialogs are shown: building the indexes at the first opening asks nothing.
    ASSERT_EQ(script.Shown().size(), 3u) << "no question about the indexes";
    EXPECT_EQ(script.Shown()[0].Text,
              "Quenmark could not detect the last company used. If you are a new user and need to create a new "
              "company you can do so now by clicking the YES button below.  Otherwise click NO to select an "
              "existing company.\r\rCreate new company?");
    EXPECT_EQ(script.Shown()[0].Caption, "Information");
    EXPECT_EQ(script.Shown()[1].Caption, "New Company");
    EXPECT_EQ(script.Shown()[2].Kind, TDialogKind::OpenDialog);
    EXPECT_EQ(script.Shown()[2].Caption, "Select Company");
    EXPECT_EQ(script.Shown()[2].Filter, "Company Files|*.ini");
    EXPECT_EQ(script.Shown()[2].InitialDir, root.path() + "/Company");

    // The data folder comes from the chosen ini's name: Company/Smith2.ini opens Data/Smith2.
    const std::string data = root.path() + "/Data/Smith2";
    EXPECT_EQ(form->Caption(), data);
    EXPECT_EQ(DataModule1->DataDirectory, data);
    EXPECT_TRUE(DataModule1->PatientTable->Active());
    EXPECT_EQ(DataModule1->AccountTable->RecordCount(), 8);
    EXPECT_TRUE(os::FileExists(data + "/Patient.nsx")) << "indexes built at the first opening";
    EXPECT_TRUE(form->MenuItem("ActivitiesMenu")->Enabled());
    EXPECT_TRUE(form->SpeedPanel->Enabled());
    EXPECT_EQ(Vo97Ini::File().Read(Vo97Ini::DataDirectory), data);
}

// A New Company the disk refuses halfway leaves nothing for Select Company
// to offer, and the company that was open stays open.
TEST_F(MainFormTest, ARefusedNewCompanyLeavesTheOpenCompanyOpen) {
    TestCompany harbor("Harbor");
    startWith(harbor.DataDirectory());
    // The list of company files is taken before the failed create, so the test can show that no
    // new ini was left behind.
    const std::vector<std::string> companies = os::ListFiles(InstallLayout::companyFolder(), "*.ini");
    TDialogScript script;
    // The answers go, in order, to the New Company dialog, the failure message and Select Company,
    // which is cancelled.
    script
        .Answer([](TForm& Dialog) {
            auto& newCompany = dynamic_cast<TNewCompanyDlg&>(Dialog);
            newCompany.CompanyFilenameEdit->SetText("Second");
            newCompany.OKBtn->Click();
        })
        .Answer(mrOk)
        .Answer(mrCancel);
    // Writes to Ledger.dbf are made to fail with ENOSPC, and the fault is cleared right after the
    // click so later file checks in the test are unaffected.
    os::FailWritesTo("Ledger.dbf", 1, ENOSPC);
    click("FileNewItem");
    os::ClearFileFaults();

    ASSERT_EQ(script.Shown().size(), 3u) << "one message";
    EXPECT_EQ(script.Shown()[1].Text,
              "Create Failed. The disk holding Data/Second is full: Ledger.dbf could not be written.");
    EXPECT_EQ(script.Shown()[2].Caption, "Select Company");
    // Neither a company ini nor a data folder for the refused company remains.
    EXPECT_EQ(os::ListFiles(InstallLayout::companyFolder(), "*.ini"), companies);
    EXPECT_FALSE(fs::exists(os::MapPath(InstallLayout::companyDataFolder("Second"))));
    EXPECT_EQ(DataModule1->DataDirectory, harbor.DataDirectory());
    EXPECT_EQ(form->Caption(), harbor.DataDirectory());
    EXPECT_TRUE(DataModule1->PatientTable->Active());
    EXPECT_TRUE(form->MenuItem("ActivitiesMenu")->Enabled());
}

TEST_F(MainFormTest, FirstStartAnsweredNoGoesStraightToOpenCompanyAndACancelLeavesTheTablesClosed) {
    make();
    TDialogScript script;
    // No skips company creation and goes to the open dialog, which is then cancelled.
    script.Answer(mrNo).Answer(mrCancel);
    form->FormActivate(form);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].Kind, TDialogKind::OpenDialog);
    EXPECT_FALSE(DataModule1->PatientTable->Active());
    EXPECT_TRUE(form->MenuItem("FileMenu")->Enabled()) << "the menu is enabled all the same";
    EXPECT_TRUE(form->MenuItem("ActivitiesMenu")->Enabled());
}

TEST_F(MainFormTest, ALastCompanyThatNoLongerExistsIsIgnoredWithoutAQuestion) {
    // The script is installed before startWith so that startWith adds none of its own; the empty
    // list then proves activation asked nothing.
    TDialogScript script;  // nothing asked
    startWith(os::InstallRoot() + "/Data/Gone");
    EXPECT_TRUE(DataModule1->DataDirectory.empty());
    EXPECT_FALSE(DataModule1->PatientTable->Active());
    EXPECT_TRUE(form->MenuItem("ReportsMenu")->Enabled());
    EXPECT_TRUE(script.Shown().empty());
}

TEST_F(MainFormTest, OpenCompanyTakesTheDataFolderBesideTheChosenFilesFolder) {
    TestCompany smith("Smith");
    TestCompany jones("Jones");
    startWith(jones.DataDirectory());
    ASSERT_EQ(DataModule1->DataDirectory, jones.DataDirectory());

    // A Company folder outside the installation root lets the test show that a same-named file
    // there is refused.
    TempDir elsewhere;
    fs::create_directories(elsewhere.file("Company"));
    struct Case {
        const char* what;
        TDialogAnswer answer;
        std::string opened;
    } cases[] = {
        {"cancelled", Chosen(mrCancel), jones.DataDirectory()},
        {"a file outside the Company folder", Chosen(mrOk, elsewhere.file("Company/Smith.ini")), jones.DataDirectory()},
        {"a file that names no company", Chosen(mrOk, os::InstallRoot() + "/Company/.ini"), jones.DataDirectory()},
        {"Smith.ini", Chosen(mrOk, os::InstallRoot() + "/Company/Smith.ini"), os::InstallRoot() + "/Data/Smith"},
        {"the name runs up to the first dot", Chosen(mrOk, os::InstallRoot() + "/Company/Jones.old.ini"),
         os::InstallRoot() + "/Data/Jones"},
    };
    // The cases run in order on one form, so each refused choice is checked against the company
    // open before it. After Smith.ini is opened, Jones.old.ini opens Data/Jones again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDialogScript script;
        script.Answer(c.answer);
        click("FileOpenItem");
        EXPECT_EQ(DataModule1->DataDirectory, c.opened);
        // The patient table is active after every case: a refused choice leaves the open company
        // open.
        EXPECT_TRUE(DataModule1->PatientTable->Active());
    }
}

TEST_F(MainFormTest, ClosingIsRefusedTwiceWhileAWindowIsOpenAndNoStillKeepsTheLastNumbers) {
    TestCompany company;
    startWith(company.DataDirectory());
    // An open receipt window is what makes closing refuse.
    click("CreateReceipt1");
    // These numbers are set so the test can see whether closing writes them to the company
    // settings.
    DataModule1->LastPatientID = 125;
    DataModule1->LastSalesID = 7;
    // The refusal text is compared exactly as it is shown.
    const std::string refusal = "You must close all open forms before closing Quenmark. (ReceiptForm}";
    bool destroyed = false;
    // This replacement hook still sets form to null, for the same reason as the hook set in
    // make().
    form->OnDestroy = [&](TObject*) {
        destroyed = true;
        form = nullptr;
    };

    // Each of the two attempts shows only the refusal, which is answered OK.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        TDialogScript script;
        script.Answer(mrOk);
        form->Close();
        EXPECT_EQ(Texts(script), std::vector<std::string>{refusal}) << "attempt " << attempt;
    }
    {
        TDialogScript script;
        script.Answer(mrOk).Answer(mrNo);
        form->Close();
        EXPECT_EQ(Texts(script), (std::vector<std::string>{refusal, "Close Quenmark ?"}));
        EXPECT_EQ(script.Shown()[1].Caption, "Confirm");
    }
    Application->ProcessMessages();
    ASSERT_FALSE(destroyed);
    // Even after No, the last numbers were written and the company still counts as open once.
    const TSettingsFile ini = CompanyIni::File(company.DataDirectory());
    EXPECT_EQ(ini.Read(CompanyIni::LastPatientID), "125");
    EXPECT_EQ(ini.Read(CompanyIni::LastSalesID), "7");
    EXPECT_EQ(DataModule1->IniLastPatientID, 125);
    EXPECT_EQ(ini.Read(CompanyIni::OpenCount), 1);

    // After Yes the new patient number is written, the open count drops to zero, and the form is
    // destroyed once messages are processed.
    DataModule1->LastPatientID = 126;
    TDialogScript script;
    script.Answer(mrOk).Answer(mrYes);
    form->Close();
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ini.Read(CompanyIni::LastPatientID), "126");
    EXPECT_EQ(ini.Read(CompanyIni::OpenCount), 0) << "the company was closed";
}

TEST_F(MainFormTest, WithNoCompanyOpenClosingWritesNoCompanySettings) {
    TDialogScript script;
    startWith(os::InstallRoot() + "/Data/Gone");
    script.Answer(mrNo);
    form->Close();
    EXPECT_EQ(Texts(script), std::vector<std::string>{"Close Quenmark ?"});
    // No company settings file appears, either under the installation root or at the filesystem
    // root.
    EXPECT_TRUE(os::ListFiles(os::InstallRoot(), "Company.ini").empty());
    EXPECT_FALSE(fs::exists("/Company.ini"));
}

TEST_F(MainFormTest, WindowsAreReusedWhereTheMenuSaysSo) {
    TestCompany company;
    startWith(company.DataDirectory());

    // Two menu clicks and one button click for receipts give a single TReceiptForm. The schedule
    // menu item and its button share one TScheduleDlg. Two patient button clicks give one
    // TLookupList, and the patient menu item adds a second TLookupList.
    click("CreateReceipt1");
    click("CreateReceipt1");
    form->ReceiptSpeedButton->Click();
    click("Schedules1");
    form->ScheduleSpeedButton->Click();
    form->PatientSpeedButton->Click();
    form->PatientSpeedButton->Click();
    click("PatientsMenuItem");
    std::vector<std::string> classes;
    for (TForm* f : ownedForms())
        classes.push_back(formClassName(f));
    EXPECT_EQ(classes, (std::vector<std::string>{"TReceiptForm", "TScheduleDlg", "TLookupList", "TLookupList"}));
    EXPECT_EQ(ownedForms()[0]->Caption(), "Edit Receipt");

    // A window the user closed is made anew.
    ownedForms()[0]->Close();
    Application->ProcessMessages();
    click("CreateReceipt1");
    EXPECT_EQ(formClassName(ownedForms().back()), "TReceiptForm");
}

TEST_F(MainFormTest, ReceivePaymentsOpensThePaymentWindowModally) {
    TestCompany company;
    startWith(company.DataDirectory());
    TDialogScript script;
    script.Answer(mrOk);
    click("ReceivePayments1");
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Kind, TDialogKind::ModalForm);
    EXPECT_EQ(script.Shown()[0].Caption, "Payments/Refunds");
}

TEST_F(MainFormTest, AllItemsRunsTheStoredProjectsItemsReportOnARunnerOfItsOwn) {
    TestCompany company;
    // One item row is added so the report has a line to print.
    CompanyFixture::AppendRows(company.DataDirectory(), "Item.dbf",
                               {{{"ID", "FR200"}, {"DESC", "Round metal"}, {"SELL", "2469"}}});
    startWith(company.DataDirectory());
    ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
    // Before the run the form's project has no engine; the report runs on a runner created for the
    // run.
    EXPECT_EQ(form->DuzuProject1->Engine(), nullptr);
    TempDir dir;
    const std::string out = dir.file("items.pdf");
    std::string pageLabel;
    TDialogScript script;
    // The runner's setup window offers the preview first; Done closes it.
    script.Answer([](TForm& f) {
        auto& setup = dynamic_cast<TRSSetupForm&>(f);
        EXPECT_TRUE(setup.PreviewRB->Checked());
        setup.OKBB->Click();
    });
    // The preview answer records the page label. When QM_TEST_PICTURES names a folder, it also
    // saves a picture of the preview there.
    script.Answer([&](TForm& f) {
        auto& preview = dynamic_cast<TRSPreviewForm&>(f);
        pageLabel = preview.PageLabel->Caption();
        if (const char* folder = std::getenv("QM_TEST_PICTURES"); folder && *folder)
            renderToPng(&preview, std::string(folder) + "/all-items-preview.png");
        preview.SBDone->Click();
    });
    click("AllItems");
    EXPECT_EQ(pageLabel, "Page 1 of 1");
    EXPECT_FALSE(form->DuzuProject1->IsOpen());
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].Caption, "Report Preview");

    // The same run chosen to a file prints the items.
    script.Answer([&](TForm& f) {
        auto& setup = dynamic_cast<TRSSetupForm&>(f);
        setup.FileRB->SetChecked(true);
        setup.FileNameED->SetText(out);
        setup.OKBB->Click();
    });
    click("AllItems");
    EXPECT_FALSE(form->DuzuProject1->IsOpen());
    std::string text;
    // pdftotext writes the PDF's text to standard output, and all of it is read. If the pipe
    // cannot be opened, the text stays empty and the checks below fail.
    if (FILE* pipe = ::popen(("pdftotext '" + out + "' -").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
    }
    // The SELL value 2469 is expected to print as "2,469.00".
    for (const char* expected : {"All Items", "FR200", "Round metal", "2,469.00", "Items: 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(MainFormTest, AGoodOpenCompanyEnablesTheMenuAtOnceWithoutAnotherActivation) {
    TestCompany company("Smith");
    startWith(os::InstallRoot() + "/Data/Gone");
    form->EnableFilesOnlyMenu();  // as an upgrade refused at the last opening leaves it
    ASSERT_FALSE(form->MenuItem("Preferences1")->Enabled());

    TDialogScript script;
    // The open dialog returns Smith's ini, so that company is opened without another activation.
    script.Answer(mrOk, os::InstallRoot() + "/Company/Smith.ini");
    click("FileOpenItem");
    ASSERT_EQ(DataModule1->DataDirectory, company.DataDirectory());
    EXPECT_TRUE(form->MenuItem("Preferences1")->Enabled());
    EXPECT_TRUE(form->MenuItem("RebuildIndexes1")->Enabled());
    EXPECT_TRUE(form->SpeedPanel->Enabled());
}

TEST_F(MainFormTest, CallerIDStartsOnceAtTheFirstActivationThatFindsAPort) {
    TestCompany company;
    std::vector<std::string> starts;
    // The hook records each start and checks that it gets the main form and the form's own serial
    // port.
    setCallerIDStart([&](TForm* MainForm, TSerComPort* Port, const std::string& PortText) {
        EXPECT_EQ(MainForm, form);
        EXPECT_EQ(Port, form->SerComPort1);
        starts.push_back(PortText);
    });
    startWith(company.DataDirectory());
    EXPECT_TRUE(starts.empty()) << "no port configured";
    // With port 3 configured, two more activations give a single start with the port text "3".
    Vo97Ini::File().Write(Vo97Ini::CallerIDComPort, "3");
    form->FormActivate(form);
    form->FormActivate(form);
    EXPECT_EQ(starts, std::vector<std::string>{"3"});
}

TEST_F(MainFormTest, EveryActivationReadsTheLastNumbers) {
    TestCompany company;
    startWith(company.DataDirectory());
    TSettingsFile ini = CompanyIni::File(company.DataDirectory());
    ini.Write(CompanyIni::LastPatientID, "125");
    ini.Write(CompanyIni::LastDepositID, "9");
    form->FormActivate(form);
    EXPECT_EQ(DataModule1->IniLastPatientID, 125);
    EXPECT_EQ(DataModule1->IniLastDepositID, 9);
    // A last number that was never written reads as zero.
    EXPECT_EQ(DataModule1->IniLastSalesID, 0);
}

TEST_F(MainFormTest, ThePatientExportRunsFromTheMenu) {
    TestCompany company;
    CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf", {{{"ID", "125"}, {"RECNAME", "SMITH, JOHN"}}});
    startWith(company.DataDirectory());
    TDialogScript script;
    script.Answer(mrOk);
    click("PatientAddressesSDF");
    EXPECT_EQ(Texts(script),
              std::vector<std::string>{"Patient addresses saved to " + os::MapPath(company.File("patient.sdf"))});
    EXPECT_FALSE(form->ProgressBar1->Visible());
}

TEST_F(MainFormTest, EndOfDayPrintsANewFileInThePrintFolderAndTheStatusBarNamesIt) {
    TempDir prints;
    // The print folder's name contains a space, so the saved path must keep it intact.
    ScopedEnv folder("QUENMARK_PRINT_DIR", prints.file("Quenmark prints"));
    TestCompany company;
    startWith(company.DataDirectory());
    ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
    // Registering the dialog's class makes the menu open the dialog itself, with its PrintBtn.
    RegisterClass<TEndOfDayReportDlg>();
    click("DailyReconciliation1");
    auto* endOfDay = dynamic_cast<TEndOfDayReportDlg*>(ownedForms().back());
    ASSERT_NE(endOfDay, nullptr);
    // A fixed clock makes the file name predictable. Both prints happen at the same instant, so
    // the second print's name gets " (2)" instead of replacing the first file.
    setFixedNow(EncodeDate(2026, 12, 11) + EncodeTime(17, 45, 0, 0));
    endOfDay->PrintBtn->Click();
    endOfDay->PrintBtn->Click();
    clearFixedNow();
    const std::string file = prints.file("Quenmark prints/End of Day Report 2026-12-11 17-45-00");
    EXPECT_TRUE(fs::exists(file + ".pdf"));
    EXPECT_TRUE(fs::exists(file + " (2).pdf")) << "the second print keeps the first";
    EXPECT_EQ(form->StatusBar1->SimpleText(), "Printed to " + file + " (2).pdf");
    endOfDay->Close();
    Application->ProcessMessages();
}

// Run by the next test in a process of its own, on a laptop's screen.
TEST_F(MainFormTest, OnALaptopScreenTheMenusWindowsOpenBesideTheMainWindow) {
    // The test runs only when the parent process sets QM_LAPTOP_SCREEN; otherwise it is skipped.
    if (!std::getenv("QM_LAPTOP_SCREEN"))
        GTEST_SKIP() << "runs inside MainFormOnALaptop.TheMainWindowsMenuAndStatusBarStayInSight";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.size(), QSize(1366, 768));
    TestCompany company;
    // The real window classes are registered so the menu opens the program's own windows, with
    // their own sizes and positions.
    RegisterClass<TReceiptForm>();
    RegisterClass<TEndOfDayReportDlg>();
    RegisterClass<TScheduleDlg>();
    Vo97Ini::File().Write(Vo97Ini::DataDirectory, company.DataDirectory());
    // The form is created as the application's main window, then shown with every dialog answered
    // OK so that opening the company asks nothing.
    Application->CreateForm(form);  // the program's main window, as at start-up
    TDialogScript quiet;
    quiet.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{mrOk}; });
    form->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(form->SpeedPanel->Enabled()) << "the company is open";

    // What the screen shows, for a look: each window drawn where it opened.
    QImage shown(screen.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    auto draw = [&](TForm* Window) { painter.drawImage(Window->Handle()->pos(), renderControl(Window)); };
    draw(form);
    // Each window's frame must lie fully on the screen and must not overlap the main window's
    // frame.
    const QRect mainFrame = form->Handle()->frameGeometry();
    for (const char* item : {"CreateReceipt1", "DailyReconciliation1", "Schedules1"}) {
        click(item);
        Application->ProcessMessages();
        TForm* window = ownedForms().back();
        SCOPED_TRACE(window->Caption());
        const QRect frame = window->Handle()->frameGeometry();
        EXPECT_FALSE(frame.intersects(mainFrame)) << "over the main window's menu or status bar";
        EXPECT_TRUE(screen.contains(frame));
        draw(window);
    }
    painter.end();
    KeepPicture(shown, "main-window-and-its-windows-1366x768");
}

// The parent writes a one-screen offscreen configuration and starts itself again in a child
// process. The child runs only the laptop test on that screen and sets the environment, working
// folder and filter that test needs.
TEST(MainFormOnALaptop, TheMainWindowsMenuAndStatusBarStayInSight) {
    TempDir dir;
    const std::string screen = dir.file("screen.json");
    std::ofstream(screen) << R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    // After fork, the child uses only _exit, so it never returns into the parent's test run. Exit
    // codes 126 and 127 mark a failed chdir and a failed exec.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).c_str(), 1);
        ::setenv("QM_LAPTOP_SCREEN", "1", 1);
        // The folder a test before may have left and removed is no place to start in.
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(126);
        ::execl("/proc/self/exe", "test_shell",
                "--gtest_filter=MainFormTest.OnALaptopScreenTheMenusWindowsOpenBesideTheMainWindow",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    // The parent waits for its own child and counts only a normal exit with status 0 as a pass.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the process on the laptop's screen failed";
}

TEST_F(MainFormTest, TheMainWindowWithACompanyOpenIsPainted) {
    TestCompany company;
    startWith(company.DataDirectory());
    EXPECT_EQ(form->Caption(), company.DataDirectory());
    EXPECT_TRUE(form->SpeedPanel->Enabled());

    // Kept under the installation root, so QUENMARK_KEEP_ROOT keeps it for a look.
    const std::string file = os::InstallRoot() + "/main-window.png";
    renderToPng(form, file);
    QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(form->Width(), form->Height()));
    // The rendered image includes the menu bar, so the logo's rows are offset by the outer height
    // minus the client height.
    const int menuHeight = form->Height() - form->ClientHeight();
    ASSERT_GT(menuHeight, 0) << "a menu bar above the client area";
    // The logo's navy strokes in the white logo area.
    bool navy = false;
    // The first 150 rows of the logo area are searched for one pixel that is exactly (0, 0, 128).
    for (int y = menuHeight + form->LogoImage->Top(); y < menuHeight + form->LogoImage->Top() + 150 && !navy; ++y)
        for (int x = 0; x < image.width() && !navy; ++x)
            navy = image.pixelColor(x, y) == QColor(0, 0, 128);
    EXPECT_TRUE(navy);
}

TEST_F(MainFormTest, TheSmallWindowsArePainted) {
    TNewCompanyDlg newCompany(nullptr);
    newCompany.CompanyFilenameEdit->SetText("Smith2");
    TAboutBox about(nullptr);
    // The placeholder window gets a class name and a caption, like the windows the menu opens when
    // no real class is registered.
    TPlaceholderForm placeholder(nullptr, "TReceiptForm", "Edit &Receipt");
    const std::pair<TForm*, const char*> windows[] = {
        {&newCompany, "new-company.png"}, {&about, "about.png"}, {&placeholder, "placeholder.png"}};
    for (const auto& [window, name] : windows) {
        SCOPED_TRACE(name);
        const std::string file = os::InstallRoot() + "/" + name;
        renderToPng(window, file);
        QImage image(QString::fromStdString(file));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(window->Width(), window->Height()));
    }
    EXPECT_EQ(about.BuildLabel->Caption(), "1084");
}

}  // namespace
