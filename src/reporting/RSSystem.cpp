/*
 * Runs a report from start to end. Execute shows the setup window, then, for a preview, when
 * soUseFiler is set, or when the device cannot make the copies itself, generates the report to a
 * filer first. After that it either shows the preview or prints, directly or by playing the
 * generated output. TSystemPrinter, TSystemPreview and TSystemFiler hold the options that
 * InitPrinter, InitPreview and InitFiler copy onto each report they create. Every window goes
 * through the Create, Show, Wait and Free steps, and an Override event can replace the built-in
 * window. baseReport_ and statusForm_ are shared across the steps, and a removal notification
 * clears them.
 */
#include "reporting/RSSystem.h"

#include <chrono>
#include <thread>

#include "base/Streams.h"
#include "os/Paths.h"
#include "reporting/RSDevice.h"
#include "reporting/RSFPrint.h"
#include "reporting/RSFiler.h"
#include "reporting/RSPreFrm.h"
#include "reporting/RSPreview.h"
#include "reporting/RSPrinter.h"
#include "reporting/RSSetFrm.h"
#include "reporting/RSStaFrm.h"
#include "reporting/ReportRunPlace.h"
#include "reporting/RunFinally.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/StdCtrls.h"

namespace {

const char* const DefaultTitle = "DazedeVedodev Report";
const char* const PrintingFormat = "Printing page %p";
const char* const GeneratingFormat = "Generating page %p";
// Monochrome and shadows exclude each other; SetMonochrome and SetShadowDepth keep them apart.
const char* const MonochromeRefused = "Monochrome not allowed while shadows are in effect.\rChange ShadowDepth to 0 first";
const char* const ShadowRefused = "Shadows not allowed while monochrome in effect.\rChange Monochrome to false first";

// Waits for a window's done flag, running the program's events meanwhile.
void waitFor(const bool& Done) {
    // Also stops when the application is ending, so a closed program never hangs here. Done is
    // checked again after the events have run, so the loop skips the 10 ms sleep when it is
    // already finished.
    while (!Done && !Application->Terminated()) {
        Application->ProcessMessages();
        if (!Done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A built-in window of the runner, with its title.
template <class TWindow>
TWindow* createWindow(TReportSystem* System, const std::string& Title) {
    auto* window = CreateForm<TWindow>(System);
    window->SetCaption(Title);
    window->ReportSystem = System;
    return window;
}

// The last step of every built-in window.
void freeWindow(TForm*& Form) {
    // Nulling the caller's pointer makes a second Free harmless. Execute's clean-up frees the
    // status window again after generate or print have already done so.
    delete Form;
    Form = nullptr;
}

}  // namespace

TReportSystemHook ReportSystemHook;

// With no hook set the answer is true.
bool reportSystemHookAnswer() { return ReportSystemHook ? ReportSystemHook() : true; }

// ---------------------------------------------------------------- TSystemPrinter

TSystemPrinter::TSystemPrinter() : statusText_(std::make_unique<TStringList>()) {
    SetStatusFormat(PrintingFormat);
    SetTitle(DefaultTitle);
}

TSystemPrinter::~TSystemPrinter() = default;

void TSystemPrinter::SetStatusText(const TStrings* Value) { statusText_->Assign(Value); }

// Clamped to 0..100; for example 150 becomes 100 and -5 becomes 0.
void TSystemPrinter::SetTabShade(int Value) { tabShade_ = Value >= 100 ? 100 : Value <= 0 ? 0 : Value; }

void TSystemPrinter::SetUnits(TPrintUnits Value) {
    units_ = Value;
    unitsFactor_ = unitsFactorOf(Value, unitsFactor_);
}

void TSystemPrinter::SetUnitsFactor(double Value) {
    // A zero or negative factor is ignored; the units are then derived from the factor.
    if (Value <= 0) return;
    unitsFactor_ = Value;
    units_ = unitsOfFactor(Value);
}

int TSystemPrinter::Duplex() const {
    // Reading the device's setting builds its printer list; a form that only
    // makes its runner does not pay for that.
    if (duplex_ < 0) duplex_ = defaultReportDevice()->Duplex();
    // A negative duplex_ means the setting has not been read yet; it is read once and then kept.
    return duplex_;
}

void TSystemPrinter::InitPrinter(TBaseReport* Report) {
    Report->SetCopies(copies_);
    Report->SetFirstPage(firstPage_);
    Report->SetLastPage(lastPage_);
    Report->SetLineHeightMethod(lineHeightMethod_);
    Report->SetLinesPerInch(linesPerInch_);
    Report->SetMarginBottom(marginBottom_);
    Report->SetMarginLeft(marginLeft_);
    Report->SetMarginRight(marginRight_);
    Report->SetMarginTop(marginTop_);
    Report->SetOrientation(orientation_);
    Report->SetScaleX(scaleX_);
    Report->SetScaleY(scaleY_);
    Report->SetStatusFormat(statusFormat_);
    Report->SetStatusText(statusText_.get());
    Report->SetTabShade(tabShade_);
    Report->SetTextBKMode(textBKMode_);
    Report->SetTitle(title_);
    Report->SetUnits(units_);
    // The factor is handed on only for user units.
    if (units_ == unUser) Report->SetUnitsFactor(unitsFactor_);
    // Collate and duplex are set only when the report has printers, so a report without any never
    // reads the device's duplex setting.
    if (!Report->NoPrinters()) {
        Report->SetCollate(collate_);
        Report->SetDuplex(Duplex());
    }
}

// ---------------------------------------------------------------- TSystemPreview

TSystemPreview::TSystemPreview() = default;

TSystemPreview::~TSystemPreview() = default;

void TSystemPreview::SetMonochrome(bool Value) {
    if (Value && shadowDepth_ > 0) {
        ShowMessage(throughMessageHook(MonochromeRefused));
        return;
    }
    monochrome_ = Value;
}

void TSystemPreview::SetShadowDepth(int Value) {
    if (Value > 0 && monochrome_) {
        ShowMessage(throughMessageHook(ShadowRefused));
        return;
    }
    shadowDepth_ = Value;
}

void TSystemPreview::SetZoomFactor(double Value) {
    zoomFactor_ = keptZoom(Value);
}

void TSystemPreview::InitPreview(TFilePreview* Preview) {
    if (!Preview) return;
    // Ordering example: with monochrome on and the preview's own shadow at 2, the shadow goes to 0
    // first, so the monochrome setting is accepted.
    Preview->takeOptions(*this);
    // The preview refuses a monochrome page while it has a shadow; these two
    // already exclude each other here, so the order avoids a false refusal.
    if (monochrome_) Preview->SetShadowDepth(0);
    Preview->SetMonochrome(monochrome_);
    Preview->SetShadowDepth(shadowDepth_);
    Preview->SetZoomFactor(zoomFactor_);
}

// ---------------------------------------------------------------- TSystemFiler

TSystemFiler::TSystemFiler() : statusText_(std::make_unique<TStringList>()) { SetStatusFormat(GeneratingFormat); }

TSystemFiler::~TSystemFiler() = default;

void TSystemFiler::SetStatusText(const TStrings* Value) { statusText_->Assign(Value); }

void TSystemFiler::InitFiler(TBaseReport* Report) {
    Report->SetNoFormatCodes(noFormatCodes_);
    if (auto* stream = dynamic_cast<TReportStreamOptions*>(Report)) {
        stream->SetFileName(fileName_);
        // A memory mode reaches the report as smUser, with the stream that Execute attached to
        // userStream_ for the run.
        stream->SetStreamMode(streamMode_ == smMemory ? smUser : streamMode_);
        stream->SetStream(userStream_);
    }
    if (auto* filer = dynamic_cast<TReportFiler*>(Report)) {
        filer->SetAccuracyMethod(accuracyMethod_);
        filer->SetStatusFormat(statusFormat_);
        filer->SetStatusText(statusText_.get());
    }
}

// ---------------------------------------------------------------- TReportSystem

TReportSystem::TReportSystem(TComponent* AOwner)
    : TRSBaseComponent(AOwner),
      systemSetups_{ssAllowSetup,       ssAllowCopies,      ssAllowCollate,   ssAllowDuplex,       ssAllowDestPreview,
                    ssAllowDestPrinter, ssAllowDestFile,    ssAllowPrinterSetup, ssAllowPreviewSetup},
      systemOptions_{soShowStatus, soAllowPrintFromPreview, soPreviewModal},
      systemFiler_(std::make_unique<TSystemFiler>()),
      systemPreview_(std::make_unique<TSystemPreview>()),
      systemPrinter_(std::make_unique<TSystemPrinter>()),
      macroData_(std::make_unique<TStringList>()) {
    SetTitleSetup("Report Setup");
    SetTitleStatus("Report Status");
    SetTitlePreview("Report Preview");
}

TReportSystem::~TReportSystem() = default;

void TReportSystem::Notification(TComponent* AComponent, TOperation Operation) {
    TRSBaseComponent::Notification(AComponent, Operation);
    // Only removals matter: a status window or report destroyed elsewhere must not be used again.
    if (Operation != opRemove) return;
    if (AComponent == statusForm_) statusForm_ = nullptr;
    if (AComponent == baseReport_) baseReport_ = nullptr;
}

void TReportSystem::InitEvents(TBaseReport* Report) {
    // Copies the whole event set of the system onto the report in one assignment.
    static_cast<TReportEvents&>(*Report) = static_cast<const TReportEvents&>(*this);
    if (auto* canvasReport = dynamic_cast<TCanvasReport*>(Report)) canvasReport->OnDecodeImage = OnDecodeImage;
}

// Worked case: a device with MaxCopies 1 and three copies asked for gives repeatCopies_ true, so
// filerPath is true. The report is generated once, and print then plays it three times. A preview
// always takes the filer path and then shows the preview instead of printing.
void TReportSystem::Execute() {
    // A handler that starts its own runner again is not run twice over.
    if (running_) return;
    running_ = true;
    TTaskWindowsDisabled otherWindows;
    const TReportRunPlace tablesPlace;
    std::unique_ptr<TMemoryStream> memory;
    bool filerPath = false;
    // Runs on every way out. The status window is freed with its errors swallowed so the steps
    // after it still happen, the memory stream is detached from the filer before it is destroyed,
    // a temporary file is erased, and running_ is cleared so the next Execute can run.
    auto cleanUp = [&] {
        if (statusForm_) {
            try {
                callStatus(OverrideFree);
            } catch (const Exception&) {
            }
        }
        if (memory) {
            systemFiler_->SetStream(nullptr);
            memory.reset();
        }
        if (filerPath && systemFiler_->StreamMode() == smTempFile) eraseTempFile();
        running_ = false;
    };
    withFinally(
        [&] {
            reportDest_ = defaultDest_;
            aborted_ = false;
            runStatusLabel_ = nullptr;
            if (systemSetups_.Contains(ssAllowSetup)) {
                showWindow(OverrideSetup, &TReportSystem::setupWindow);
            }
            // Cancel in the setup window ends the run before anything is generated.
            if (aborted_) return;
            repeatCopies_ = defaultReportDevice()->MaxCopies() <= 1 && systemPrinter_->Copies() > 1;
            filerPath = reportDest_ == rdPreview || systemOptions_.Contains(soUseFiler) || repeatCopies_;
            if (filerPath && systemFiler_->StreamMode() == smMemory) {
                memory = std::make_unique<TMemoryStream>();
                systemFiler_->SetStream(memory.get());
            }
            if (filerPath) generate();
            // An aborted generation skips both preview and printing.
            if (!aborted_) {
                if (reportDest_ == rdPreview) preview();
                else print(filerPath);
            }
        },
        cleanUp);
}

std::string TReportSystem::jobCaption() const {
    // An empty print caption falls back to the caption of the owning form.
    return printCaption_.empty() ? captionOfOwningForm(this) : printCaption_;
}

// A failed delete is ignored, and the name is cleared so the same file is not erased again later.
void TReportSystem::eraseTempFile() {
    const std::string name = systemFiler_->FileName();
    if (name.empty()) return;
    try {
        os::DeleteFile(name);
    } catch (...) {
    }
    systemFiler_->SetFileName("");
}

void TReportSystem::callStatus(TOverrideMode Mode) {
    // The built-in status window is installed on first use and stays as the handler.
    if (!OverrideStatus)
        OverrideStatus = [this](TReportSystem* System, TOverrideMode M, TForm*& Form) { statusWindow(System, M, Form); };
    OverrideStatus(this, Mode, statusForm_);
}

// aborted_ starts true, so a run that fails before the filer reports counts as aborted. With
// soNoGenerate nothing happens here and print opens the status window itself. The filer's status
// label and file name are kept before it is deleted. The status window is freed here only for a
// preview, because printing reuses it. A failure is re-thrown only after this clean-up.
void TReportSystem::generate() {
    if (systemOptions_.Contains(soNoGenerate)) return;
    aborted_ = true;
    callStatus(OverrideCreate);
    baseReport_ = nullptr;
    auto* filer = new TReportFiler(Owner());
    baseReport_ = filer;
    filer->FreeNotification(this);
    std::exception_ptr failure;
    try {
        systemPrinter_->InitPrinter(filer);
        systemFiler_->InitFiler(filer);
        InitEvents(filer);
        filer->SetOutputFileName(outputFileName_);
        callStatus(OverrideShow);
        try {
            filer->Execute();
        } catch (const EAbort&) {
            // Cancel in the status window: the run ends quietly.
        }
        macroData_->Assign(filer->MacroData());
        aborted_ = filer->Aborted();
    } catch (...) {
        failure = std::current_exception();
    }
    runStatusLabel_ = filer->StatusLabel();
    systemFiler_->SetFileName(filer->FileName());
    baseReport_ = nullptr;
    delete filer;
    if (reportDest_ == rdPreview) callStatus(OverrideFree);
    if (failure) std::rethrow_exception(failure);
}

// On the filer path a TFilePrinter plays the generated output with the kept macro data. Otherwise
// the report prints directly with the system's events. When repeatCopies_ is set, the report gets
// one copy per run and a total of the copies asked for; for example 3 copies become three runs
// through ExecuteCopies(3).
void TReportSystem::print(bool FilerPath) {
    aborted_ = true;
    baseReport_ = nullptr;
    const bool noGenerate = systemOptions_.Contains(soNoGenerate);
    TBaseReport* report = nullptr;
    TFilePrinter* player = nullptr;
    std::exception_ptr failure;
    try {
        if (FilerPath) {
            if (noGenerate) callStatus(OverrideCreate);
            player = new TFilePrinter(Owner());
            report = player;
            baseReport_ = report;
            report->FreeNotification(this);
            player->SetMacroData(macroData_.get());
            player->OnDecodeImage = OnDecodeImage;
            if (noGenerate) player->SetKeepPrinterSettings(true);
            systemPrinter_->InitPrinter(player);
            player->setPrintCaption(jobCaption());
            player->SetUnits(unInch);
            systemFiler_->InitFiler(player);
            // Generation gave the device the output file already; a stream
            // that was not generated now would otherwise go to the printer.
            player->SetOutputFileName(outputFileName_);
            // The label lives in the status window, which is still open.
            player->SetStatusLabel(statusForm_ ? runStatusLabel_ : nullptr);
            if (noGenerate) callStatus(OverrideShow);
        } else {
            callStatus(OverrideCreate);
            report = new TDazedeVedodev(Owner());
            baseReport_ = report;
            report->FreeNotification(this);
            systemPrinter_->InitPrinter(report);
            report->setPrintCaption(jobCaption());
            InitEvents(report);
            report->SetOutputFileName(outputFileName_);
            callStatus(OverrideShow);
        }
        int copies = 1;
        if (repeatCopies_) {
            copies = report->Copies();
            report->SetCopies(1);
        }
        report->SetTotalCopies(copies);
        try {
            if (player && copies > 1) {
                player->ExecuteCopies(copies);
            } else {
                report->SetCurrentCopy(1);
                report->Execute();
            }
        } catch (const EAbort&) {
            // Cancel in the status window: the run ends quietly.
        }
        aborted_ = report->Aborted();
        // The wait step, for an OK click under soWaitForOK, comes only after a run that was not
        // aborted.
        if (!aborted_) callStatus(OverrideWait);
    } catch (...) {
        failure = std::current_exception();
    }
    baseReport_ = nullptr;
    delete report;
    // The status window is freed even after a failure; the first failure is the one re-thrown.
    try {
        callStatus(OverrideFree);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void TReportSystem::preview() { showWindow(OverridePreview, &TReportSystem::previewWindow); }

// Runs a window through all four steps, the built-in one when the event is
// empty; the window is freed on every way out.
void TReportSystem::showWindow(TReportSystemEvent& Override, BuiltInWindow BuiltIn) {
    // The built-in window is installed on first use and stays as the event's handler.
    if (!Override)
        Override = [this, BuiltIn](TReportSystem* System, TOverrideMode Mode, TForm*& Form) {
            (this->*BuiltIn)(System, Mode, Form);
        };
    TForm* form = nullptr;
    withFinally(
        [&] {
            Override(this, OverrideCreate, form);
            Override(this, OverrideShow, form);
            Override(this, OverrideWait, form);
        },
        [&] { Override(this, OverrideFree, form); });
}

// ---------------------------------------------------------------- built-in windows

void TReportSystem::setupWindow(TReportSystem* /*ReportSystem*/, TOverrideMode Mode, TForm*& Form) {
    switch (Mode) {
        case OverrideCreate: {
            Form = createWindow<TRSSetupForm>(this, titleSetup_);
            break;
        }
        case OverrideShow: {
            auto* setup = static_cast<TRSSetupForm*>(Form);
            setup->PreviewSetup = false;
            // Cancel here sets aborted_, which stops Execute before generating.
            aborted_ = setup->ShowModal() == mrCancel;
            break;
        }
        case OverrideFree: freeWindow(Form); break;
        default: break;
    }
}

void TReportSystem::statusWindow(TReportSystem* /*ReportSystem*/, TOverrideMode Mode, TForm*& Form) {
    // Without soShowStatus every step does nothing and statusForm_ stays null.
    if (!systemOptions_.Contains(soShowStatus)) return;
    switch (Mode) {
        case OverrideCreate: {
            // Both generate and print call Create, so an open window is reused and one window
            // spans the whole run.
            if (Form) break;
            Form = createWindow<TRSStatusForm>(this, titleStatus_);
            Form->FreeNotification(this);
            break;
        }
        case OverrideShow: {
            auto* status = static_cast<TRSStatusForm*>(Form);
            if (!status) break;
            // The running report writes its progress into the window's label.
            if (baseReport_) baseReport_->SetStatusLabel(status->StatusLabel);
            status->MakeCancelButton();
            status->Show();
            break;
        }
        case OverrideWait: {
            auto* status = static_cast<TRSStatusForm*>(Form);
            if (!status || !systemOptions_.Contains(soWaitForOK)) break;
            status->MakeOKButton();
            // Cleared before waiting; the OK click sets it again.
            status->Done = false;
            waitFor(status->Done);
            break;
        }
        case OverrideFree: freeWindow(Form); break;
        default: break;
    }
}

void TReportSystem::previewWindow(TReportSystem* /*ReportSystem*/, TOverrideMode Mode, TForm*& Form) {
    switch (Mode) {
        case OverrideCreate: {
            auto* window = createWindow<TRSPreviewForm>(this, titlePreview_);
            window->SetWidth(systemPreview_->FormWidth());
            window->SetHeight(systemPreview_->FormHeight());
            window->SetWindowState(systemPreview_->FormState());
            Form = window;
            break;
        }
        case OverrideShow: {
            auto* window = static_cast<TRSPreviewForm*>(Form);
            // Both the window's player and its preview read the generated output through the same
            // filer options.
            systemFiler_->InitFiler(window->FilePrinter1);
            systemFiler_->InitFiler(window->FilePreview1);
            systemPreview_->InitPreview(window->FilePreview1);
            window->FilePrinter1->setPrintCaption(jobCaption());
            window->FilePrinter1->SetMacroData(macroData_.get());
            window->FilePreview1->SetMacroData(macroData_.get());
            window->FilePrinter1->OnDecodeImage = OnDecodeImage;
            window->FilePreview1->OnDecodeImage = OnDecodeImage;
            if (OnPreviewSetup) OnPreviewSetup(window->FilePreview1);
            // Before the show: on a real display the window can be closed
            // while Show waits for it to become active.
            window->Done = false;
            if (systemOptions_.Contains(soPreviewModal)) window->ShowModal();
            else window->Show();
            break;
        }
        case OverrideWait: {
            // A modal preview has already closed when ShowModal returns, so there is nothing to
            // wait for.
            if (systemOptions_.Contains(soPreviewModal)) break;
            waitFor(static_cast<TRSPreviewForm*>(Form)->Done);
            break;
        }
        case OverrideFree: freeWindow(Form); break;
        default: break;
    }
}
