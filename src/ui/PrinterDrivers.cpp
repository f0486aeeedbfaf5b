/*
 * Implements the printer driver base and keeps the process-wide list of installed printers. A
 * registry built on first use owns the system drivers and the PDF driver and exposes them as one
 * list, with system printers first and the PDF printer last. Name lookups and the default printer
 * are resolved against that list.
 */
#include "ui/PrinterDrivers.h"

#include <QCoreApplication>

#include <utility>

#include "base/SysUtils.h"
#include "ui/PagedPrinter.h"

TPrinterDriver::TPrinterDriver(std::string device, std::string driver, std::string port)
    : device_(std::move(device)), driver_(std::move(driver)), port_(std::move(port)) {}

std::unique_ptr<TDeviceContext> TPrinterDriver::CreateIC(const TDevMode* devMode) const {
    return std::make_unique<TDeviceContext>(CapsFor(devMode));
}

TSize TPrinterDriver::paperSizeFor(const TDevMode& dm) const {
    // Letter applies when nothing else matches: an unknown paper number, or a user paper lacking a
    // positive width or length.
    TSize size{2159, 2794};  // Letter
    // An explicit positive width and length win over the paper number, whatever that number is.
    if (dm.PaperSize == DMPAPER_USER || (dm.PaperWidth > 0 && dm.PaperLength > 0)) {
        if (dm.PaperWidth > 0 && dm.PaperLength > 0) size = {dm.PaperWidth, dm.PaperLength};
    } else {
        for (const TPaperInfo& paper : Papers())
            if (paper.Number == dm.PaperSize) size = {paper.Width, paper.Length};
    }
    // Papers are stored in portrait, so landscape swaps the sides; A4 becomes 2970 by 2100.
    if (dm.Orientation == DMORIENT_LANDSCAPE) std::swap(size.cx, size.cy);
    return size;
}

TPrinterContext::TPrinterContext(const TPrinterDriver& driver, const TDevMode& devMode)
    : TDeviceContext(driver.CapsFor(&devMode)), driver_(driver), devMode_(devMode) {}

TPrinterContext::~TPrinterContext() = default;

namespace {

struct PrinterRegistry {
    // Member order matters here: pdf and system must be built before the constructor collects
    // their pointers into all.
    std::unique_ptr<TPrinterDriver> pdf = makePdfPrinterDriver();
    std::vector<std::unique_ptr<TPrinterDriver>> system;
    std::vector<const TPrinterDriver*> all;
    std::string systemDefault;

    PrinterRegistry() {
        // Qt's print support needs an application object; without one only the
        // PDF printer exists.
        if (QCoreApplication::instance()) system = makeSystemPrinterDrivers(systemDefault);
        for (const auto& driver : system) all.push_back(driver.get());
        all.push_back(pdf.get());
    }
};

PrinterRegistry& registry() {
    // Built on first use, so the application object must already exist at that moment for system
    // printers to be listed.
    static PrinterRegistry r;
    return r;
}

}  // namespace

const std::vector<const TPrinterDriver*>& installedPrinters() { return registry().all; }

const TPrinterDriver* pdfPrinter() { return registry().pdf.get(); }

const TPrinterDriver* findPrinter(const std::string& device) {
    std::string key = UpperCase(device);
    for (const TPrinterDriver* p : installedPrinters())
        if (UpperCase(p->Device()) == key) return p;
    // The former name maps to the PDF printer only after no installed printer matches, so a system
    // queue of that name still wins. The key is upper-cased, which matches the upper-case former
    // name.
    return key == PdfPrinterFormerName ? pdfPrinter() : nullptr;
}

const TPrinterDriver* defaultPrinter() {
    const std::string& name = registry().systemDefault;
    const TPrinterDriver* found = name.empty() ? nullptr : findPrinter(name);
    // An unknown or empty system default falls back to the PDF printer, which the registry always
    // holds, so the result is never nullptr.
    return found ? found : pdfPrinter();
}
