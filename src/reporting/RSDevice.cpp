/*
 * Wraps one printer of the device layer for the report engine: the list of printers to choose
 * from, the chosen printer's settings record, its contexts and the print job. The list is built
 * lazily from the installed printers or from a fixed list, and loading a printer takes its default
 * settings (unless they are kept) and drops the cached contexts and bin and paper lists. Contexts
 * follow a state: 0 none, 1 an information context for metrics, 2 a device context for printing;
 * the canvas is detached from the old context and attached to the new one at each change. Setters
 * mark their fields and the settings as changed, and the change reaches the context at the next
 * metric read in state 1 or at the next page of a job. A job runs BeginDoc, then NewPage for each
 * page, then EndDoc or Abort.
 */
#include "reporting/RSDevice.h"

#include <utility>

#include "base/SysUtils.h"
#include "ui/Dialogs.h"

namespace {

// Every message here goes through the message hook before it is raised; the numbered codes of the
// printer message take the device, port and driver in that order.
const char* const DeviceNotPrintingMessage = "Invalid method call.  Device is not printing.";
const char* const DeviceAlreadyPrintingMessage = "Invalid method call.  Device already printing.";
const char* const InvalidPrinterMessage = "Invalid Printer - %0:s on %1:s (%2:s)";
const char* const CannotWriteFileMessage = "Cannot print to the file \"%s\": it cannot be written.";
const char* const CannotStartJobMessage = "Cannot start the print job on %s.";

// An extent answer of -1 means the driver sets no limit.
constexpr int NoExtent = -1;
// Paper limits fall back to 1 and this value when the driver gives none.
constexpr int LargestExtent = 32767;

// Names of printers and of the former PDF printer are compared without regard to case.
bool sameText(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

// The number a bin or paper list holds at Index, and the index of Number (-1
// when the list lacks it).
int numberAt(const TStringList& List, int Index) { return static_cast<TRSDeviceNumber*>(List.Objects(Index))->Number; }

// The first entry wins when a number occurs twice.
int indexOfNumber(const TStringList& List, int Number) {
    for (int i = 0; i < List.Count(); ++i)
        if (numberAt(List, i) == Number) return i;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- canvas

TRSCanvas::TRSCanvas(TRSDevice* Device) : Device(Device) {
    // The font is measured at the device's vertical resolution; without a handle it keeps its own.
    if (TDeviceContext* dc = Device->Handle()) Font()->SetPixelsPerInch(dc->GetDeviceCaps(LOGPIXELSY));
}

// Handle() raises the device to at least an information context, so drawing on the canvas never
// runs without a context when a printer exists.
void TRSCanvas::CreateHandle() { SetHandle(Device->Handle()); }

// ---------------------------------------------------------------- construction

TRSDevice::TRSDevice() : installed_(true) {}

// A fixed list is used as given: buildPrinters never asks the system for installed printers.
TRSDevice::TRSDevice(std::vector<const TPrinterDriver*> PrinterList, std::string DefaultDevice)
    : installed_(false), drivers_(std::move(PrinterList)), defaultDevice_(std::move(DefaultDevice)) {}

TRSDevice::~TRSDevice() {
    // The canvas is detached first so it never keeps a context that the steps below free.
    if (canvas_) canvas_->SetHandle(nullptr);
    if (printing_ && dc_) dc_->AbortDoc();
    SetDeviceState(0);
    resetPrinter();
}

void TRSDevice::raiseNotPrinting() const { RaiseReportError(throughMessageHook(DeviceNotPrintingMessage)); }

void TRSDevice::raiseAlreadyPrinting() const { RaiseReportError(throughMessageHook(DeviceAlreadyPrintingMessage)); }

void TRSDevice::checkIdle() const {
    if (printing_) raiseAlreadyPrinting();
}

// ---------------------------------------------------------------- printer list

void TRSDevice::buildPrinters() {
    if (installed_) {
        // The installed printers are read only once; later rebuilds reuse the stored driver list.
        drivers_ = installedPrinters();
        defaultDevice_ = defaultPrinter()->Device();
        installed_ = false;
    }
    printers_ = std::make_unique<TStringList>();
    items_.clear();
    for (const TPrinterDriver* driver : drivers_) {
        items_.push_back(std::make_unique<TRSDeviceItem>(driver->Device(), driver->Driver(), driver->Port(), driver));
        // Each entry shows as "Device on Port" and carries its item as the object; SelectPrinter
        // matches against this same form.
        printers_->AddObject(driver->Device() + " on " + driver->Port(), items_.back().get());
    }
}

TStringList* TRSDevice::Printers() {
    if (!printers_) buildPrinters();
    return printers_.get();
}

bool TRSDevice::HasPrinters() { return Printers()->Count() > 0; }

TRSDeviceItem* TRSDevice::item(int Index) { return static_cast<TRSDeviceItem*>(Printers()->Objects(Index)); }

int TRSDevice::defaultIndex() {
    const int count = Printers()->Count();
    if (!defaultDevice_.empty())
        for (int i = 0; i < count; ++i)
            if (sameText(item(i)->Device, defaultDevice_)) return i;
    // Without a name match the former PDF printer name is tried, then the last printer; with no
    // printers this gives -1.
    const int former = formerNameIndex(defaultDevice_);
    return former >= 0 ? former : count - 1;
}

int TRSDevice::PrinterIndex() {
    // A negative index means no printer is loaded yet, so the first read loads the default one.
    if (printerIndex_ < 0) SetPrinterIndex(-1);
    return printerIndex_;
}

void TRSDevice::SetPrinterIndex(int Value) {
    checkIdle();
    // An index past the end is ignored silently, and any negative one selects the default printer.
    if (Value == printerIndex_ || Value >= Printers()->Count()) return;
    if (Value < 0) Value = defaultIndex();
    if (Value >= 0) loadPrinter(Value);
}

bool TRSDevice::SelectPrinter(const std::string& Name, bool Exact) {
    checkIdle();
    const bool withPort = Name.find(" on ") != std::string::npos;
    const std::string wanted = UpperCase(Name);
    for (int i = 0; i < Printers()->Count(); ++i) {
        const TRSDeviceItem* entry = item(i);
        const std::string full = entry->Device + " on " + entry->Port;
        // Exact matching is case-sensitive, against "Device on Port" when Name contains " on " and
        // against the device name alone otherwise; loose matching is a case-insensitive search for
        // Name in the full form, so "laser" matches "Office Laser on LPT1".
        const bool match = Exact ? (withPort ? Name == full : Name == entry->Device)
                                 : UpperCase(full).find(wanted) != std::string::npos;
        if (match) {
            SetPrinterIndex(i);
            return true;
        }
    }
    // The former PDF printer name only counts for an exact search, after no entry matched.
    if (const int former = formerNameIndex(Name); Exact && former >= 0) {
        SetPrinterIndex(former);
        return true;
    }
    return false;
}

int TRSDevice::formerNameIndex(const std::string& Name) {
    if (!sameText(Name, PdfPrinterFormerName)) return -1;
    for (int i = 0; i < Printers()->Count(); ++i)
        if (item(i)->Printer == pdfPrinter()) return i;
    return -1;
}

void TRSDevice::loadPrinter(int Index) {
    // Reloading the loaded printer is a no-op, so its changed settings survive.
    if (Index == printerIndex_) return;
    // Dropping the old printer's contexts and lists first keeps the device from mixing two
    // printers.
    resetPrinter();
    printerIndex_ = Index;
    const TRSDeviceItem* entry = item(Index);
    device_ = entry->Device;
    driver_ = entry->Driver;
    port_ = entry->Port;
    printer_ = entry->Printer;
    if (!keepDevMode_) {
        // A printer's default settings replace the current ones unless keepDevMode_ asks to keep
        // them; the flag serves one load only.
        devMode_ = printer_->DefaultDevMode();
        devModeChanged_ = false;
    }
    keepDevMode_ = false;
}

void TRSDevice::resetPrinter() {
    SetDeviceState(0);
    if (devMode_ && !keepDevMode_) {
        devMode_.reset();
        devModeChanged_ = false;
    }
    // -2 marks that no printer is loaded; PrinterIndex loads the default one on its next read.
    printerIndex_ = -2;
    printer_ = nullptr;
    bins_.reset();
    papers_.reset();
    binNumbers_.clear();
    paperNumbers_.clear();
    device_.clear();
    driver_.clear();
    port_.clear();
}

bool TRSDevice::PrinterSetupDialog() {
    // An information context is made first, so a printer and its settings are loaded before the
    // dialog opens.
    SetDeviceState(1);
    TPrinterSetupDialog dialog(nullptr);
    const bool chosen = dialog.Execute();
    // The settings count as changed even on cancel, so the next UpdateDevMode applies them again.
    devModeChanged_ = true;
    if (!chosen) return false;
    const std::string name = dialog.PrinterName();
    const int current = PrinterIndex();
    int found = -1;
    for (int i = 0; i < Printers()->Count() && found < 0; ++i)
        if (sameText(item(i)->Device, name)) found = i;
    // The current printer is preferred over an earlier entry of the same name.
    if (current >= 0 && sameText(item(current)->Device, name)) found = current;
    if (found < 0) found = formerNameIndex(name);
    if (found < 0) {
        // The error names the port and driver of the installed printer when the system knows it,
        // and leaves them empty otherwise.
        const TPrinterDriver* installed = findPrinter(name);
        RaiseReportError(Format(throughMessageHook(InvalidPrinterMessage),
                                {name, installed ? installed->Port() : std::string(),
                                 installed ? installed->Driver() : std::string()}));
    }
    // The settings the dialog started with stay when the printer stays.
    keepDevMode_ = found == current;
    SelectPrinter(Printers()->Strings(found), true);
    keepDevMode_ = false;
    return true;
}

// ---------------------------------------------------------------- contexts

TDeviceContext* TRSDevice::context() {
    // While a device context exists it serves for metrics as well, ahead of the information
    // context.
    if (dc_) return dc_.get();
    return ic_.get();
}

void TRSDevice::saveCanvas() {
    // The flag records whether a canvas exists to reattach; restoreCanvas does nothing without
    // one.
    canvasSaved_ = canvas_ != nullptr;
    if (canvas_) canvas_->SetHandle(nullptr);
}

// The canvas keeps its font, pen and brush across the change; the new
// context takes them on the next drawing.
void TRSDevice::restoreCanvas() {
    if (!canvasSaved_) return;
    canvasSaved_ = false;
    canvas_->SetHandle(context());
}

void TRSDevice::SetDeviceState(int Value) {
    // A device context already answers what an information context would, so the request to drop
    // from state 2 to 1 is ignored.
    if (Value == deviceState_ || (deviceState_ == 2 && Value == 1)) return;
    // Reading the index loads the default printer before a context is made for it.
    if (Value != 0 && Printers()->Count() > 0) PrinterIndex();
    if (context()) {
        saveCanvas();
        dc_.reset();
        ic_.reset();
    }
    if (Value != 0 && Printers()->Count() > 0 && printer_) {
        // A printer without settings gets its context made with no settings record.
        const TDevMode* settings = devMode_ ? &*devMode_ : nullptr;
        if (Value == 1) ic_ = printer_->CreateIC(settings);
        else dc_ = printer_->CreateDC(settings);
        if (!context())
            RaiseReportError(Format(throughMessageHook(InvalidPrinterMessage), {device_, port_, driver_}));
        // A device context is made from the current settings, so none are left pending.
        if (Value == 2) devModeChanged_ = false;
        if (canvas_) {
            // Forcing the flag makes the canvas attach to the new context even when it had no
            // context before.
            canvasSaved_ = true;
            restoreCanvas();
        }
    }
    // The state is recorded even when no printer exists and no context was made.
    deviceState_ = Value;
}

TDeviceContext* TRSDevice::Handle() {
    SetDeviceState(1);
    return context();
}

TRSCanvas* TRSDevice::Canvas() {
    // Without printers there is no canvas at all; callers must test for nullptr.
    if (Printers()->Count() == 0) return nullptr;
    if (!canvas_) canvas_ = std::make_unique<TRSCanvas>(this);
    return canvas_.get();
}

int TRSDevice::PageWidth() {
    SetDeviceState(1);
    UpdateDevMode(false);
    // Device pixels of the current settings, 0 without a context; pending changes were applied
    // just above so a new orientation or paper shows at once.
    return context() ? context()->GetDeviceCaps(HORZRES) : 0;
}

int TRSDevice::PageHeight() {
    SetDeviceState(1);
    UpdateDevMode(false);
    return context() ? context()->GetDeviceCaps(VERTRES) : 0;
}

void TRSDevice::UpdateDevMode(bool Force) {
    // Unforced, changes are applied only in state 1; while printing they wait for NewPage, which
    // forces them between pages.
    if (!Force && !(deviceState_ == 1 && devModeChanged_)) return;
    devModeChanged_ = false;
    saveCanvas();
    if (devMode_ && printer_) {
        // A device context is reset with the settings; an information context only takes the
        // capabilities the printer gives for them.
        if (dc_) dc_->ResetDC(*devMode_);
        else if (ic_) ic_->setCaps(printer_->CapsFor(&*devMode_));
    }
    restoreCanvas();
}

// ---------------------------------------------------------------- settings

TDevMode* TRSDevice::devMode() {
    if (Printers()->Count() == 0) return nullptr;
    // Settings are read only after a printer is loaded; nullptr means no printer or no settings.
    PrinterIndex();
    return devMode_ ? &*devMode_ : nullptr;
}

const TDevMode* TRSDevice::DevMode() { return devMode(); }

void TRSDevice::settingChanged(unsigned Field) {
    // Precondition: a settings record exists; every caller obtains one from devMode() first.
    devMode_->Fields |= Field;
    devModeChanged_ = true;
}

void TRSDevice::changeSetting(int& Setting, int Value, unsigned Field) {
    // An unchanged value marks nothing, so no context is reset for it.
    if (Setting == Value) return;
    Setting = Value;
    settingChanged(Field);
}

int TRSDevice::setting(int TDevMode::*Setting, int Missing) {
    const TDevMode* dm = devMode();
    return dm ? dm->*Setting : Missing;
}

bool TRSDevice::devModeHas(unsigned Field) {
    const TDevMode* dm = devMode();
    return dm && (dm->Fields & Field) != 0;
}

TOrientation TRSDevice::Orientation() {
    SetDeviceState(1);
    const TDevMode* dm = devMode();
    // Any stored value other than landscape reads as portrait.
    return dm && dm->Orientation == DMORIENT_LANDSCAPE ? TOrientation::poLandScape : TOrientation::poPortrait;
}

void TRSDevice::SetOrientation(TOrientation Value) {
    // poDefault keeps the printer's own orientation; no idle check is made, so a change during a
    // job reaches the next page through NewPage.
    if (Value == TOrientation::poDefault) return;
    TDevMode* dm = devMode();
    if (!dm) return;
    changeSetting(dm->Orientation, Value == TOrientation::poLandScape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT,
                  DM_ORIENTATION);
}

int TRSDevice::MaxCopies() {
    if (Printers()->Count() == 0) return 1;
    SetDeviceState(1);
    return printer_ ? printer_->MaxCopies() : 1;
}

int TRSDevice::Copies() { return setting(&TDevMode::Copies, 1); }

void TRSDevice::SetCopies(int Value) {
    checkIdle();
    TDevMode* dm = devMode();
    // Counts outside 1 to MaxCopies, or with no settings, are ignored silently.
    if (!dm || Value < 1 || Value > MaxCopies()) return;
    changeSetting(dm->Copies, Value, DM_COPIES);
}

int TRSDevice::Duplex() {
    const TDevMode* dm = devMode();
    // The stored duplex code less one, so the first accepted code reads 0 and the last 2; a code
    // outside that range or no settings reads 0.
    if (!dm || dm->Duplex < DMDUP_SIMPLEX || dm->Duplex > DMDUP_HORIZONTAL) return 0;
    return dm->Duplex - 1;
}

void TRSDevice::SetDuplex(int Value) {
    checkIdle();
    if (!CanDuplex() || Value < 0 || Value > 2) return;
    // Value plus one is stored, the inverse of Duplex.
    changeSetting(devMode()->Duplex, Value + 1, DM_DUPLEX);
}

bool TRSDevice::CanDuplex() { return devModeHas(DM_DUPLEX); }

bool TRSDevice::Collate() {
    const TDevMode* dm = devMode();
    // Only a stored 1 counts as collated.
    return dm && dm->Collate == 1;
}

void TRSDevice::SetCollate(bool Value) {
    checkIdle();
    if (!CanCollate() || Value == Collate()) return;
    devMode()->Collate = Value ? 1 : 0;
    settingChanged(DM_COLLATE);
}

bool TRSDevice::CanCollate() { return devModeHas(DM_COLLATE); }

int TRSDevice::PrintQuality() { return setting(&TDevMode::PrintQuality, 0); }

void TRSDevice::SetPrintQuality(int Value) {
    checkIdle();
    TDevMode* dm = devMode();
    // 0 and values below DMRES_HIGH are ignored silently.
    if (!dm || Value == 0 || Value < DMRES_HIGH) return;
    changeSetting(dm->PrintQuality, Value, DM_PRINTQUALITY);
}

void TRSDevice::buildNumberList(std::unique_ptr<TStringList>& List,
                                std::vector<std::unique_ptr<TRSDeviceNumber>>& Numbers, bool BinList) {
    // Each list is built once per printer and kept until resetPrinter drops it.
    if (List) return;
    SetDeviceState(1);
    auto list = std::make_unique<TStringList>();
    Numbers.clear();
    auto add = [&](const std::string& name, int number) {
        // The list holds only pointers to these numbers, so Numbers owns them and is cleared
        // together with the list.
        Numbers.push_back(std::make_unique<TRSDeviceNumber>(number));
        list->AddObject(name, Numbers.back().get());
    };
    // Without a loaded printer the list stays empty rather than missing.
    if (Printers()->Count() > 0 && PrinterIndex() >= 0 && printer_) {
        if (BinList) {
            for (const TBinInfo& bin : printer_->Bins()) add(bin.Name, bin.Number);
        } else {
            for (const TPaperInfo& paper : printer_->Papers()) add(paper.Name, paper.Number);
        }
    }
    List = std::move(list);
}

TStringList* TRSDevice::Bins() {
    buildNumberList(bins_, binNumbers_, true);
    return bins_.get();
}

TStringList* TRSDevice::Papers() {
    buildNumberList(papers_, paperNumbers_, false);
    return papers_.get();
}

bool TRSDevice::SelectBin(const std::string& Name, bool Exact) {
    TStringList* bins = Bins();
    const std::string wanted = UpperCase(Name);
    for (int i = 0; i < bins->Count(); ++i) {
        const std::string bin = bins->Strings(i);
        // Exact matching compares the whole name case-sensitively; loose matching searches for
        // Name without regard to case. The first bin that matches wins.
        if (Exact ? bin != Name : UpperCase(bin).find(wanted) == std::string::npos) continue;
        TDevMode* dm = devMode();
        if (!dm) return false;
        // The bin is chosen through its number, not its name.
        changeSetting(dm->DefaultSource, numberAt(*bins, i), DM_DEFAULTSOURCE);
        return true;
    }
    return false;
}

std::string TRSDevice::BinName(int Number) {
    TStringList* bins = Bins();
    const int i = indexOfNumber(*bins, Number);
    // An unknown number gives an empty name.
    return i < 0 ? "" : bins->Strings(i);
}

bool TRSDevice::SupportsPaper(int PaperSize) {
    // The driver must report the paper-size field, and the paper lists must hold the number.
    return devModeHas(DM_PAPERSIZE) && indexOfNumber(*Papers(), PaperSize) >= 0;
}

void TRSDevice::GetPaperLimits(TPoint& Minimum, TPoint& Maximum) {
    Minimum = {1, 1};
    Maximum = {LargestExtent, LargestExtent};
    if (Printers()->Count() == 0 || PrinterIndex() < 0 || !printer_) return;
    SetDeviceState(1);
    auto limit = [](TSize extent, TPoint fallback) {
        // An extent of NoExtent keeps the fallback, and a zero height takes the width, so {100, 0}
        // gives {100, 100}.
        if (extent.cx == NoExtent) return fallback;
        return TPoint{extent.cx, extent.cy == 0 ? extent.cx : extent.cy};
    };
    Minimum = limit(printer_->MinExtent(), Minimum);
    Maximum = limit(printer_->MaxExtent(), Maximum);
}

bool TRSDevice::SetPaperSize(int PaperSize, int Width, int Length) {
    checkIdle();
    TDevMode* dm = devMode();
    if (!dm) return false;
    // A custom size needs both Width and Length; if either is 0 the named size PaperSize is used
    // and the custom dimensions are cleared.
    if (Width != 0 && Length != 0) {
        if (!SupportsPaper(DMPAPER_USER)) return false;
        // A size equal to the current one changes nothing and returns false.
        if (dm->PaperSize == DMPAPER_USER && dm->PaperWidth == Width && dm->PaperLength == Length) return false;
        TPoint minimum, maximum;
        GetPaperLimits(minimum, maximum);
        if (Width < minimum.X || Width > maximum.X || Length < minimum.Y || Length > maximum.Y) return false;
        dm->PaperSize = DMPAPER_USER;
        dm->PaperWidth = Width;
        dm->PaperLength = Length;
    } else {
        if (!SupportsPaper(PaperSize)) return false;
        if (dm->PaperSize == PaperSize && dm->PaperWidth == 0 && dm->PaperLength == 0) return false;
        dm->PaperSize = PaperSize;
        dm->PaperWidth = 0;
        dm->PaperLength = 0;
    }
    // All three fields are marked in either case, because both branches write all three values.
    settingChanged(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
    return true;
}

// ---------------------------------------------------------------- the print job

void TRSDevice::SetOutputFile(const std::string& Value) {
    checkIdle();
    outputFile_ = Value;
}

void TRSDevice::BeginDoc() {
    checkIdle();
    // Pending settings reach the information context before it is replaced by the device context.
    UpdateDevMode(false);
    SetDeviceState(2);
    if (!dc_) return;  // no printer: callers test the printer count themselves
    printing_ = true;
    aborted_ = false;
    pageStarted_ = false;
    if (canvas_) canvas_->Refresh();
    // StartDoc answers with a positive number on success.
    if (dc_->StartDoc({title_, outputFile_, jobCaption_, jobWindow_, jobPrinted_}) <= 0) {
        printing_ = false;
        // On failure the device context is freed before raising, so the device is idle again; the
        // file message takes precedence when an output file is set.
        SetDeviceState(0);
        if (!outputFile_.empty()) RaiseReportError(Format(throughMessageHook(CannotWriteFileMessage), {outputFile_}));
        RaiseReportError(Format(throughMessageHook(CannotStartJobMessage), {device_ + " on " + port_}));
    }
}

void TRSDevice::NewPage(bool StartNext) {
    if (!printing_) raiseNotPrinting();
    // Only a started page is ended, so the first call after BeginDoc starts page one without
    // ending anything.
    if (pageStarted_) dc_->EndPage();
    // Settings changed during the job reset the device context here, between pages, which also
    // reattaches the canvas.
    if (devModeChanged_) UpdateDevMode(true);
    else if (canvas_) canvas_->Refresh();
    // NewPage(false) ends the last page without starting another.
    if (StartNext) dc_->StartPage();
    pageStarted_ = StartNext;
    if (StartNext && canvas_) canvas_->Refresh();
}

void TRSDevice::EndDoc() {
    if (!printing_) raiseNotPrinting();
    if (pageStarted_) dc_->EndPage();
    pageStarted_ = false;
    // An aborted job was already cancelled by AbortDoc and must not be ended as well.
    if (!aborted_) dc_->EndDoc();
    // The name of the file written is kept only for a finished job.
    lastOutputFile_ = aborted_ ? std::string() : dc_->OutputFile();
    // Dropping to state 0 frees the device context; the next metric read makes an information
    // context again.
    SetDeviceState(0);
    printing_ = false;
    aborted_ = false;
}

void TRSDevice::Abort() {
    if (!printing_) raiseNotPrinting();
    dc_->AbortDoc();
    aborted_ = true;
    // EndDoc skips its own end of document because aborted_ is set, and returns the device to
    // idle.
    EndDoc();
}

// Raw data needs a printer that takes it; the printers of the device layer
// (the PDF printer and the system's printers through Qt) take none, so the
// device keeps the interface's answer for PassThrough: nothing is sent.
bool TRSDevice::CanPassThrough() {
    // Handle() makes at least an information context, so the escape can be asked before a job.
    TDeviceContext* dc = Handle();
    return dc && dc->Escape(QUERYESCSUPPORT, PASSTHROUGH) != 0;
}

// ---------------------------------------------------------------- process-wide devices

TRSDevice* GlobalReportDevice() {
    // Lives to the end of the process: reports freed at exit may still ask it.
    static TRSDevice* const device = new TRSDevice();
    return device;
}

TReportDevice* defaultReportDevice() { return GlobalReportDevice(); }

TReportDevice* noPrinterDevice() {
    // An empty printer list: Canvas gives nullptr, HasPrinters false, and every setting reads its
    // fallback.
    static TRSDevice* const device = new TRSDevice({}, "");
    return device;
}
