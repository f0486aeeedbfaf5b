/*
 * Builds and runs the program's main window, made entirely in code: the menu from the
 * MainMenuItems entry table, a row of speed buttons that open the same windows as their menu
 * items, a drawn logo, a gauge and a progress bar, and a status bar. At each activation it creates
 * the shared DataModule1 if there is none yet, sets the menu state from how the company opening
 * went, starts caller ID once, and reads the company's last numbers. Closing passes through
 * FormCloseQuery, which holds the close back while owned windows remain, and then FormClose.
 * FormClose asks the user, closes every owned window, and writes the last numbers back.
 */
#include "shell/LogoMain.h"

#include <vector>

#include "app/BalanceRebuild.h"
#include "app/ClearUtilities.h"
#include "app/DataModule.h"
#include "app/ProgramReportProject.h"
#include "app/FormOpener.h"
#include "app/HelpFile.h"
#include "app/InstallLayout.h"
#include "app/NewCompany.h"
#include "app/PatientExport.h"
#include "app/Rebuild.h"
#include "app/Settings.h"
#include "app/StoredProject.h"
#include "app/TypingRefusal.h"
#include "base/Exceptions.h"
#include "os/Paths.h"
#include "reporting/RunFinally.h"
#include "reporting/project/RSDuzu.h"
#include "serial/SerPort.h"
#include "shell/AboutBox.h"
#include "shell/CallerIDHookup.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/Menus.h"
#include "ui/PrintOutput.h"
#include "ui/StdCtrls.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace {

const char* const DesignCaption = "Quenmark 2006";
const char* const OpeningCaption = "Opening files ...  Please wait.";
const char* const FirstStartQuestion =
    "Quenmark could not detect the last company used. If you are a new user and need to create a new company you "
    "can do so now by clicking the YES button below.  Otherwise click NO to select an existing company.\r\r"
    "Create new company?";
const char* const FormsStillOpen = "You must close all open forms before closing Quenmark. (";
const char* const CloseQuestion = "Close Quenmark ?";
// After the refusal of a window's save, closing the program lets it go unsaved.
const char* const UnsavedAtClose =
    "\r\rClose Quenmark without saving it? No keeps its window open to save it again.";
// Refusals to close while windows are open, counted from 1: from the third
// attempt on the close goes ahead.
constexpr int CloseRefusalLimit = 3;

// The window, in pixels.
constexpr int FormClientWidth = 520;
// The window's client height is the sum of these three parts: 38 + 210 + 20 = 268.
constexpr int SpeedPanelHeight = 38;
constexpr int LogoHeight = 210;
constexpr int StatusBarHeight = 20;
constexpr int SpeedButtonWidth = 80;
constexpr int SpeedButtonHeight = 30;

// isUnchanged leaves the control as it is; any other state sets enabled to whether it is
// isEnabled.
void apply(TControl* Control, TItemState State) {
    if (State != isUnchanged)
        Control->SetEnabled(State == isEnabled);
}

void apply(TMenuItem* Item, TItemState State) {
    if (State != isUnchanged)
        Item->SetEnabled(State == isEnabled);
}

// Draws the logo: a pair of spectacles over the program's name.
void drawLogo(TBitmap* Logo, int Width, int Height) {
    // The whole bitmap is sized and painted white first, so every shape below is drawn on a blank
    // ground.
    Logo->SetSize(Width, Height);
    TCanvas* canvas = Logo->Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, Width, Height));

    // With the window's width of 520 the centre is 260, the left lens spans x 164 to 248 and the
    // right lens 272 to 356, both from y 26 to 84.
    const int centre = Width / 2;
    const int lensWidth = 84;
    const int lensHeight = 58;
    const int lensTop = 26;
    const int gap = 24;
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetColor(clNavy);
    canvas->Pen()->SetWidth(5);
    canvas->Ellipse(centre - gap / 2 - lensWidth, lensTop, centre - gap / 2, lensTop + lensHeight);
    canvas->Ellipse(centre + gap / 2, lensTop, centre + gap / 2 + lensWidth, lensTop + lensHeight);
    // The bridge: an arc across the 24-pixel gap between the lenses, running from the right lens's
    // inner edge to the left lens's inner edge.
    canvas->Arc(centre - gap / 2 - 2, lensTop + 12, centre + gap / 2 + 2, lensTop + 40, centre + gap / 2 + 2,
                lensTop + 24, centre - gap / 2 - 2, lensTop + 24);
    // The temples: each runs 40 pixels outward from a lens's outer edge and rises 10 pixels.
    canvas->MoveTo(centre - gap / 2 - lensWidth, lensTop + 18);
    canvas->LineTo(centre - gap / 2 - lensWidth - 40, lensTop + 8);
    canvas->MoveTo(centre + gap / 2 + lensWidth, lensTop + 18);
    canvas->LineTo(centre + gap / 2 + lensWidth + 40, lensTop + 8);

    canvas->Font()->SetName("Times New Roman");
    canvas->Font()->SetSize(34);
    canvas->Font()->SetStyle({fsBold, fsItalic});
    canvas->Font()->SetColor(clNavy);
    const std::string name = "Quenmark";
    // The name is centred on the same centre line, its top 24 pixels below the lenses (y 108).
    canvas->TextOut(centre - canvas->TextWidth(name) / 2, lensTop + lensHeight + 24, name);
}

// Runs a clear of the Utilities > Clear menu when a company is open.
void clearOpenCompany(void (*Clear)(TDataModule1& Module)) {
    // With no data module the clear does nothing at all and gives no message.
    if (DataModule1)
        Clear(*DataModule1);
}

}  // namespace

TLogoAppForm::TLogoAppForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("LogoAppForm");
    TForm::SetCaption(DesignCaption);
    SetBorderStyle(bsSingle);
    SetBorderIcons({biSystemMenu, biMinimize});
    SetClientWidth(FormClientWidth);
    // The client area is exactly the speed panel, the logo and the status bar stacked.
    SetClientHeight(SpeedPanelHeight + LogoHeight + StatusBarHeight);

    // The menu must be built before bindFormHandlers, which runs last, and before the speed
    // buttons, which look up the menu's entries.
    buildMenu();
    buildSpeedButtons();
    buildLogo();

    // Shown by the long operations that use them.
    Gauge1 = place<TGauge>(this, 16, SpeedPanelHeight + LogoHeight - 28, FormClientWidth - 32, 20);
    Gauge1->SetName("Gauge1");
    Gauge1->Hide();
    ProgressBar1 = place<TProgressBar>(this, 16, SpeedPanelHeight + LogoHeight - 28, FormClientWidth - 32, 20);
    ProgressBar1->SetName("ProgressBar1");
    ProgressBar1->Hide();

    StatusBar1 = place<TStatusBar>(this, 0, 0, FormClientWidth, StatusBarHeight);
    StatusBar1->SetName("StatusBar1");
    StatusBar1->SetAlign(alBottom);
    StatusBar1->SetSimplePanel(true);
    // Where each print went, when the window that printed has no status bar.
    setPrintedHook([this](const std::string& Message) { SetStatusText(Message); });

    DuzuProject1 = new TDuzuProject(this);
    DuzuProject1->SetName("DuzuProject1");
    loadStoredProject(*DuzuProject1);
    // No engine: a report of the project previews on a runner of its own.
    setProgramReportProject(DuzuProject1);

    SerComPort1 = new TSerComPort(this);
    SerComPort1->SetName("SerComPort1");
    // Set up with port 2 at 4800 baud, but not opened automatically; the caller ID start decides
    // what to do with it.
    SerComPort1->SetComNumber(2);
    SerComPort1->SetBaud(4800);
    SerComPort1->SetAutoOpen(false);

    Xbase1 = new TXbase(this);
    Xbase1->SetName("Xbase1");
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    PrinterSetupDialog1 = new TPrinterSetupDialog(this);
    PrinterSetupDialog1->SetName("PrinterSetupDialog1");

    bindFormHandlers(this);
}

TLogoAppForm::~TLogoAppForm() {
    // The project is handed back only while it is still the one registered, so a project someone
    // else set later stays.
    if (programReportProject() == DuzuProject1) setProgramReportProject(nullptr);
    // The application outlives this window: its events must not reach it.
    Application->OnHint = nullptr;
    Application->OnActivate = nullptr;
    Application->OnDeactivate = nullptr;
    setPrintedHook(nullptr);
}

void TLogoAppForm::buildMenu() {
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    // parents holds, for each depth, the item that new entries of the next depth go under; index 0
    // is the menu bar itself.
    std::vector<TMenuItem*> parents{MainMenu1->Items()};
    for (const TMenuEntry& entry : MainMenuItems::Entries()) {
        auto* item = new TMenuItem(this);
        item->SetName(entry.Name);
        item->SetCaption(entry.Caption);
        item->SetHint(entry.Hint);
        item->SetShortCut(TextToShortCut(entry.ShortCut));
        item->SetVisible(entry.Visible);
        item->SetEnabled(entry.Enabled);
        // A named handler takes precedence over a target window; an entry that has neither gets no
        // click action at all.
        if (entry.Handler) {
            bindEvent(item->OnClick, this, entry.Handler);
        } else if (entry.TargetClass) {
            // The entry is captured by reference, so the entry table must stay alive as long as
            // the menu item does.
            item->OnClick = [this, &entry](TObject*) { openTarget(entry, false); };
        }
        // Trimming to Depth + 1 drops the parents of deeper entries that came before. Example:
        // File (0), New (1), Open (1), Edit (0). New goes under File; Open trims back to [bar,
        // File] and goes under File; Edit trims back to [bar] and goes on the bar. An entry may
        // therefore be at most one level deeper than the entry before it.
        parents.resize(entry.Depth + 1);
        parents[entry.Depth]->Add(item);
        parents.push_back(item);
    }
}

void TLogoAppForm::buildSpeedButtons() {
    SpeedPanel = place<TPanel>(this, 0, 0, FormClientWidth, SpeedPanelHeight);
    SpeedPanel->SetName("SpeedPanel");
    SpeedPanel->SetAlign(alTop);
    // Starts disabled, and so do all its buttons; a menu state enables it once a company is open.
    SpeedPanel->SetEnabled(false);

    // Speed button entries are matched to these six fields in order, so SpeedButtons() must yield
    // no more than six entries.
    TSpeedButton** fields[] = {&ReceiptSpeedButton, &PatientSpeedButton, &PaymentSpeedButton,
                               &ClaimSpeedButton,   &ItemSpeedButton,    &ScheduleSpeedButton};
    int left = 4;
    int index = 0;
    for (const TSpeedButtonEntry& entry : MainMenuItems::SpeedButtons()) {
        auto* button = place<TSpeedButton>(SpeedPanel, left, 4, SpeedButtonWidth, SpeedButtonHeight, entry.Caption);
        button->SetName(entry.Name);
        button->SetHint(entry.Hint);
        button->SetShowHint(true);
        const TMenuEntry* item = MainMenuItems::Find(entry.MenuItem);
        // A button opens the window of its menu entry, and it may also ask for a visible copy of
        // that window to be reused.
        button->OnClick = [this, item, &entry](TObject*) { openTarget(*item, entry.ReuseVisible); };
        *fields[index++] = button;
        // Buttons are 80 wide with a 4-pixel gap, at x = 4, 88, 172, and so on; six buttons end at
        // x 500, inside the 520-pixel panel.
        left += SpeedButtonWidth + 4;
    }
}

void TLogoAppForm::buildLogo() {
    LogoImage = place<TImage>(this, 0, SpeedPanelHeight, FormClientWidth, LogoHeight);
    LogoImage->SetName("LogoImage");
    drawLogo(LogoImage->Picture()->Bitmap(), FormClientWidth, LogoHeight);
}

TMenuItem* TLogoAppForm::MenuItem(const std::string& Name) const {
    // Null when no owned component has that name, or when the component found is not a menu item.
    return dynamic_cast<TMenuItem*>(FindComponent(Name));
}

// ---------------------------------------------------------------------------
// Life of the window

void TLogoAppForm::FormCreate(TObject*) {
    Xbase1->SysProp(XB_SP_SET_1009, XB_OFF);
    Application->OnHint = [this](TObject* Sender) { ShowHint(Sender); };
    Application->OnActivate = [](TObject*) {};
    Application->OnDeactivate = [](TObject*) {};
    // The caption says the files are opening until the data module sets the company's caption.
    SetTop(1);
    TForm::SetCaption(OpeningCaption);
    // Each new window starts its count of refused closes again from 1.
    closeRefusals_ = 1;
}

void TLogoAppForm::ShowHint(TObject*) { StatusBar1->SetSimpleText(Application->Hint()); }

void TLogoAppForm::FormActivate(TObject*) {
    // Read again at every activation, but used only when no data module exists yet.
    const std::string dataDirectory = Vo97Ini::File().Read(Vo97Ini::DataDirectory);
    if (!DataModule1) {
        DataModule1 = new TDataModule1(this, this);
        // An empty data directory means no last company is known. The user either creates a new
        // one, which goes on to the open dialog, or picks an existing one.
        if (!dataDirectory.empty()) {
            DataModule1->ChangeDataDirectory(dataDirectory);
        } else {
            if (MessageDlg(FirstStartQuestion, mtInformation, {mbYes, mbNo}) == mrYes)
                FileNewItemClick(this);
            else
                FileOpenItemClick(this);
        }
    }
    // DataModule1 is never null here, since the branch above created it when it was missing.
    followOpening();
    startCallerID();
    readLastNumbers();
}

void TLogoAppForm::startCallerID() {
    // Once started, caller ID is never tried again in this run.
    if (callerIDStarted_)
        return;
    const std::string port = Vo97Ini::File().Read(Vo97Ini::CallerIDComPort);
    // The flag stays unset in this case, so each later activation reads the setting again.
    if (port == Vo97Ini::NotInstalled)
        return;
    // Once per run, whatever the start makes of the port.
    callerIDStarted_ = true;
    // With no start hook registered, the flag is still set and nothing runs.
    if (const TCallerIDStart& start = callerIDStart())
        start(this, SerComPort1, port);
}

bool TLogoAppForm::companyOpen() const {
    // A company counts as open only when there is a data module, it has a data directory, and its
    // opening was not abandoned.
    return DataModule1 && !DataModule1->DataDirectory.empty() && !DataModule1->OpeningAbandoned;
}

void TLogoAppForm::readLastNumbers() {
    if (!companyOpen())
        return;
    const TSettingsFile ini = CompanyIni::File(DataModule1->DataDirectory);
    // Fills the data module's Ini copies, which hold what the settings file last said. Only a
    // conversion error is caught; any other failure of the read propagates.
    auto read = [&](const TTextKey& Key, double& Copy) {
        try {
            Copy = ini.ReadFloat(Key);
        } catch (const EConvertError&) {
            // Not a number: the copy stays; it numbers nothing.
        }
    };
    read(CompanyIni::LastPatientID, DataModule1->IniLastPatientID);
    read(CompanyIni::LastSalesID, DataModule1->IniLastSalesID);
    read(CompanyIni::LastPaymentID, DataModule1->IniLastPaymentID);
    read(CompanyIni::LastDepositID, DataModule1->IniLastDepositID);
}

void TLogoAppForm::writeLastNumbers() {
    // Dereferences DataModule1 without a check, so callers must make sure a company is open
    // (FormClose checks companyOpen first).
    TDataModule1& module = *DataModule1;
    TSettingsChanges numbers;
    numbers.WriteFloat(CompanyIni::LastPatientID, module.LastPatientID);
    numbers.WriteFloat(CompanyIni::LastSalesID, module.LastSalesID);
    numbers.WriteFloat(CompanyIni::LastPaymentID, module.LastPaymentID);
    numbers.WriteFloat(CompanyIni::LastDepositID, module.LastDepositID);
    // All four numbers go to the company's settings in one write. On failure WriteSettings shows
    // the given message and returns false.
    const bool saved = WriteSettings([&] { CompanyIni::File(module.DataDirectory).Write(numbers); },
                                     "The last patient, receipt, payment and deposit numbers were not saved.");
    if (!saved)
        return;
    // The Ini copies are brought up to date only after a successful write, so they always match
    // what the file holds.
    module.IniLastPatientID = module.LastPatientID;
    module.IniLastSalesID = module.LastSalesID;
    module.IniLastPaymentID = module.LastPaymentID;
    module.IniLastDepositID = module.LastDepositID;
}

std::string TLogoAppForm::FormOpen() {
    // Returns the first match in component order; a window that is closing (Going) is skipped.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(Components(i)); form && !form->Going())
            return form->Name();
    return "";
}

bool TLogoAppForm::CloseOpenForms() {
    // Collected before any window is closed, since a close may change this form's component list
    // partway through a walk over it.
    std::vector<TForm*> forms;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(Components(i)); form && !form->Going())
            forms.push_back(form);
    std::vector<TForm*> refused;
    std::string why;
    bool stayed = false;
    for (TForm* form : forms) {
        try {
            form->Close();
        } catch (const Exception& e) {
            // Only the first refusal's message is kept, and it stands for all of the refused
            // windows in the single question.
            if (why.empty())
                why = e.Message();
            refused.push_back(form);
            continue;
        }
        // One that kept itself open (a receipt whose save failed) has said why.
        stayed = stayed || (!form->Going() && form->Visible());
    }
    if (!refused.empty()) {
        // Declining keeps every refused window and brings the first one forward; no other window
        // is reopened.
        if (!askToDropRefused(why + UnsavedAtClose)) {
            refused.front()->BringToFront();
            return false;
        }
        // Accepting discards the unsaved changes of every refused window and releases it. The
        // result can still be false when another window stayed open.
        for (TForm* form : refused) {
            form->dropUnsavedChanges();
            form->Release();
        }
    }
    return !stayed;
}

void TLogoAppForm::FormCloseQuery(TObject*, bool& CanClose) {
    const std::string open = FormOpen();
    // With no owned window open the close goes ahead without any count.
    if (open.empty())
        return;
    ShowMessage(FormsStillOpen + open + "}");
    // Each attempt shows the message, but only the first two are refused: the count goes from 1 to
    // 2 and then from 2 to 3. On the third attempt the count is 3 and closing proceeds to
    // FormClose.
    if (closeRefusals_ < CloseRefusalLimit) {
        ++closeRefusals_;
        CanClose = false;
    }
}

void TLogoAppForm::FormClose(TObject*, TCloseAction& Action) {
    // Decided before the company's files are closed.
    const bool keepNumbers = companyOpen();
    // CloseOpenForms runs only after a Yes; a No leaves every window as it was.
    if (MessageDlg(CloseQuestion, mtConfirmation, {mbYes, mbNo}) == mrYes && CloseOpenForms()) {
        if (DataModule1)
            DataModule1->CloseFiles();
        // Lets pending messages run before the window is freed.
        Application->ProcessMessages();
        Action = caFree;
    } else {
        Action = caNone;
    }
    // No company open: there is no Company.ini to keep them in.
    if (keepNumbers)
        writeLastNumbers();
}

// ---------------------------------------------------------------------------
// Menu states

void TLogoAppForm::applyMenuState(const TMenuState& State) {
    apply(MenuItem(MainMenuItems::FileMenu), State.FileMenu);
    apply(MenuItem(MainMenuItems::PrinterSetupItem), State.PrinterSetup);
    apply(MenuItem(MainMenuItems::RebuildIndexesItem), State.RebuildIndexes);
    apply(MenuItem(MainMenuItems::PreferencesItem), State.Preferences);
    // Every work menu gets the same state.
    for (const char* menu : MainMenuItems::WorkMenus)
        apply(MenuItem(menu), State.WorkMenus);
    apply(MenuItem(MainMenuItems::HelpMenu), State.HelpMenu);
    // The speed buttons follow their panel's enabled state all together.
    apply(SpeedPanel, State.SpeedButtons);
}

void TLogoAppForm::EnableMainMenu() { applyMenuState(MainMenuItems::EnableMainMenu); }

void TLogoAppForm::DisableMainMenu() { applyMenuState(MainMenuItems::DisableMainMenu); }

void TLogoAppForm::ShowProgress(bool Visible, int Percent) {
    Gauge1->SetProgress(Percent);
    Gauge1->SetVisible(Visible);
}

void TLogoAppForm::SetStatusText(const std::string& Value) { StatusBar1->SetSimpleText(Value); }

void TLogoAppForm::EnableMainWindow(bool Value) { SetEnabled(Value); }

void TLogoAppForm::EnableFilesOnlyMenu() { applyMenuState(MainMenuItems::EnableFilesOnlyMenu); }

void TLogoAppForm::SetCaption(const std::string& Value) { TForm::SetCaption(Value); }

void TLogoAppForm::Close() { TForm::Close(); }

// ---------------------------------------------------------------------------
// Menu handlers

TForm* TLogoAppForm::openTarget(const TMenuEntry& Entry, bool ReuseVisible) {
    TFormTarget target;
    target.ClassName = Entry.TargetClass;
    target.Caption = Entry.Caption;
    target.Style = Entry.Style;
    // Either the entry or the caller (a speed button) can ask for a visible copy of the window to
    // be reused.
    target.ReuseVisible = Entry.ReuseVisible || ReuseVisible;
    return OpenForm(this, target);
}

void TLogoAppForm::FileNewItemClick(TObject* Sender) {
    // Refused while others are typing anywhere in the company; the refusal shows the given message
    // and nothing else happens.
    if (refusedForOthersTyping(TTypingReach::wholeCompany(), "The new company was not made."))
        return;
    auto* dialog = new TNewCompanyDlg(this);
    dialog->ShowModal();
    // The open dialog follows whatever the new company dialog returned, so the user can pick the
    // company that was just made.
    FileOpenItemClick(Sender);
}

void TLogoAppForm::FileOpenItemClick(TObject*) {
    if (refusedForOthersTyping(TTypingReach::wholeCompany(), "No other company was opened."))
        return;
    OpenDialog1->SetTitle("Select Company");
    OpenDialog1->SetFilter("Company Files|*.ini");
    OpenDialog1->SetOptions({ofHideReadOnly, ofFileMustExist, ofNoChangeDir});
    OpenDialog1->SetInitialDir(InstallLayout::companyFolder());
    if (!OpenDialog1->Execute())
        return;
    const std::string file = OpenDialog1->FileName();
    const std::string fileName = os::ExtractFileName(file);
    // The company is the file name up to its first dot. Example: "Acme.2006.ini" gives "Acme".
    const std::string company = fileName.substr(0, fileName.find('.'));
    // A file named ".ini" names no company; its folder would be Data itself.
    if (company.empty() || !DataModule1)
        return;
    // The data directory is the folder above the picked file's folder, followed by "/Data/" and
    // the company. Example: a file at C:/Q/Companies/Acme.ini gives C:/Q/Data/Acme when
    // parentFolder returns C:/Q.
    DataModule1->ChangeDataDirectory(InstallLayout::parentFolder(os::ExtractFilePath(file)) + "/Data/" + company);
    // At once: the window may not be activated again after the dialog.
    followOpening();
}

void TLogoAppForm::followOpening() {
    // Dereferences DataModule1, so it must exist; both callers only reach this point when it does.
    if (DataModule1->OpeningAbandoned)
        EnableFilesOnlyMenu();
    else
        EnableMainMenu();
}

void TLogoAppForm::PrinterSetupItemClick(TObject*) { PrinterSetupDialog1->Execute(); }

void TLogoAppForm::RebuildIndexes1Click(TObject*) {
    if (!DataModule1)
        return;
    // A refusal because someone is typing ends the action before any dialog is made.
    if (refusedRebuildForTyping(DataModule1->DataDirectory))
        return;
    new TRebuildDlg(this, DataModule1);  // shows itself, frees itself when closed
}

void TLogoAppForm::FileExit(TObject*) { Close(); }

void TLogoAppForm::PatientAddressesSDFClick(TObject*) {
    if (DataModule1)
        PatientExport::patientAddressesSDF(*DataModule1, ProgressBar1);
}

void TLogoAppForm::AllItemsClick(TObject*) {
    // The project is closed after the report even when the report throws.
    DuzuProject1->Open();
    withFinally([this] { DuzuProject1->ExecuteReport("Items_All_Report"); }, [this] { DuzuProject1->Close(); });
}

void TLogoAppForm::Receipts1Click(TObject*) { clearOpenCompany(ClearUtilities::ClearReceipts); }

void TLogoAppForm::Payments1Click(TObject*) { clearOpenCompany(ClearUtilities::ClearPayments); }

void TLogoAppForm::Deposits1Click(TObject*) { clearOpenCompany(ClearUtilities::ClearDeposits); }

void TLogoAppForm::ClearAll1Click(TObject*) { clearOpenCompany(ClearUtilities::clearAll); }

void TLogoAppForm::RebuildAccountBalancesClick(TObject*) {
    TFormTarget target;
    target.ClassName = "TRebuildAccountBalances";
    target.Caption = "Rebuild Account Balances";
    // Nothing is rebuilt when the opened window is not a TBalanceRebuild, or when no window was
    // opened.
    if (auto* rebuild = dynamic_cast<TBalanceRebuild*>(OpenForm(this, target)))
        rebuild->Rebuild();
}

void TLogoAppForm::Contents1Click(TObject*) { HelpFile::showContents(); }

void TLogoAppForm::About(TObject*) {
    // AboutBox is the copy created at start-up. Without it, a temporary box is shown and destroyed
    // when this method returns.
    if (AboutBox) {
        AboutBox->ShowModal();
        return;
    }
    TAboutBox box(nullptr);
    box.ShowModal();
}
