// The system's printers, reached through Qt's print support (CUPS): their
// papers and settings, and jobs printed through a QPrinter.
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

#include "ui/PagedPrinter.h"
#include "ui/PrintOutput.h"
#include "ui/Text1252.h"

namespace {

// Converts millimetres to the tenths of a millimetre used for paper and extent sizes, rounded to
// the nearest: 215.9 mm gives 2159.
int tenthsMm(double mm) { return static_cast<int>(std::lround(mm * 10)); }

// Driver for one Qt printer: the device name is the printer name, and the driver name is its make
// and model, or "CUPS" when Qt reports none.
class QtPrinterDriver : public TPrinterDriver {
public:
    explicit QtPrinterDriver(const QPrinterInfo& info)
        : TPrinterDriver(info.printerName().toStdString(),
                         info.makeAndModel().isEmpty() ? "CUPS" : info.makeAndModel().toStdString(), "CUPS"),
          info_(info) {}

    TDevMode DefaultDevMode() const override {
        TDevMode dm;
        dm.DeviceName = Device();
        dm.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLLATE |
                    DM_DEFAULTSOURCE;
        // Duplex is offered only when the printer supports a mode besides one-sided printing.
        if (info_.supportedDuplexModes().size() > 1) dm.Fields |= DM_DUPLEX;
        // A windowsId of zero or less means Qt knows no Windows paper number for the default size,
        // so Letter stands in.
        int id = info_.defaultPageSize().windowsId();
        dm.PaperSize = id > 0 ? id : DMPAPER_LETTER;
        switch (info_.defaultDuplexMode()) {
        case QPrinter::DuplexLongSide: dm.Duplex = DMDUP_VERTICAL; break;
        case QPrinter::DuplexShortSide: dm.Duplex = DMDUP_HORIZONTAL; break;
        default: dm.Duplex = DMDUP_SIMPLEX; break;
        }
        return dm;
    }

    std::vector<TPaperInfo> Papers() const override {
        std::vector<TPaperInfo> papers;
        // Sizes with no Windows paper number get numbers counting up from DMPAPER_USER + 1 in list
        // order, so the first two such sizes get DMPAPER_USER + 1 and + 2.
        int custom = DMPAPER_USER + 1;
        for (const QPageSize& size : info_.supportedPageSizes()) {
            QSizeF mm = size.size(QPageSize::Millimeter);
            int id = size.windowsId();
            papers.push_back({id > 0 ? id : custom++, size.name().toStdString(), tenthsMm(mm.width()),
                              tenthsMm(mm.height())});
        }
        // The user-defined entry has no fixed size, so its width and height are 0.
        if (info_.supportsCustomPageSizes()) papers.push_back({DMPAPER_USER, "User defined", 0, 0});
        return papers;
    }
    std::vector<TBinInfo> Bins() const override { return {{DMBIN_AUTO, "Automatically Select"}}; }
    TSize MinExtent() const override { return extent(info_.minimumPhysicalPageSize()); }
    TSize MaxExtent() const override { return extent(info_.maximumPhysicalPageSize()); }
    // A fixed copy limit, not read from the printer.
    int MaxCopies() const override { return 9999; }

    // Configures a throwaway high-resolution QPrinter with the given settings, or the defaults
    // when null, and reads the sizes from its page layout in device pixels. The full rect gives
    // the physical page, and the paint rect gives the printable area and its offset from the page
    // corner.
    TDeviceCaps CapsFor(const TDevMode* devMode) const override {
        QPrinter printer(info_, QPrinter::HighResolution);
        configure(printer, devMode ? *devMode : DefaultDevMode());
        int dpi = printer.resolution();
        QRect full = printer.pageLayout().fullRectPixels(dpi);
        QRect paint = printer.pageLayout().paintRectPixels(dpi);
        TDeviceCaps caps;
        caps.Technology = DT_RASPRINTER;
        caps.LogPixelsX = caps.LogPixelsY = dpi;
        caps.PhysicalWidth = full.width();
        caps.PhysicalHeight = full.height();
        caps.HorzRes = paint.width();
        caps.VertRes = paint.height();
        caps.PhysicalOffsetX = paint.left();
        caps.PhysicalOffsetY = paint.top();
        // A grayscale default is reported as 2 colours at 1 bit per pixel; anything else is
        // reported as -1 colours at 24 bits per pixel.
        caps.NumColors = info_.defaultColorMode() == QPrinter::GrayScale ? 2 : -1;
        caps.BitsPixel = caps.NumColors == 2 ? 1 : 24;
        caps.Raster = false;  // the driver rasterises
        return caps;
    }

    void configure(QPrinter& printer, const TDevMode& dm) const {
        // Without full-page mode the paint rect excludes the margins, so the printable area and
        // the offsets in CapsFor differ from the physical page.
        printer.setFullPage(false);
        QPageLayout layout = pageLayoutFor(dm);
        printer.setPageSize(layout.pageSize());
        printer.setPageOrientation(layout.orientation());
        // A Copies of zero or less still prints one copy.
        printer.setCopyCount(std::max(1, dm.Copies));
        printer.setCollateCopies(dm.Collate == 1);
        printer.setDuplex(dm.Duplex == DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                          : dm.Duplex == DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                                          : QPrinter::DuplexNone);
    }

    const QPrinterInfo& Info() const { return info_; }
    std::unique_ptr<TPrinterContext> CreateDC(const TDevMode* devMode) const override;

private:
    // An invalid Qt size gives {-1, -1}.
    static TSize extent(const QPageSize& size) {
        if (!size.isValid()) return {-1, -1};
        QSizeF mm = size.size(QPageSize::Millimeter);
        return {tenthsMm(mm.width()), tenthsMm(mm.height())};
    }
    QPrinterInfo info_;
};

// Prints one job on a QPrinter created when the device opens and destroyed when it closes.
class QtPrinterContext : public PagedPrinterContext {
public:
    QtPrinterContext(const QtPrinterDriver& driver, const TDevMode& devMode)
        : PagedPrinterContext(driver, devMode), qtDriver_(driver) {}

protected:
    // Output goes to a file when Doc.Output names one, and otherwise to the printer; the open
    // fails when Qt reports the printer invalid.
    bool openDevice(const TDocInfo& Doc) override {
        printer_ = std::make_unique<QPrinter>(qtDriver_.Info(), QPrinter::HighResolution);
        qtDriver_.configure(*printer_, devMode_);
        printer_->setDocName(ToQString(Doc.JobTitle()));
        outputFile_ = Doc.Output.empty() ? std::string() : printFilePath(Doc.Output);
        if (!outputFile_.empty()) printer_->setOutputFileName(QString::fromStdString(outputFile_));
        return printer_->isValid();
    }
    QPaintDevice* paintDevice() override { return printer_.get(); }
    // Re-applies the page size and orientation from the current settings, which may have changed
    // since the printer was configured.
    void applyLayout() override {
        QPageLayout layout = pageLayoutFor(devMode_);
        printer_->setPageSize(layout.pageSize());
        printer_->setPageOrientation(layout.orientation());
    }
    bool newPage() override { return printer_->newPage(); }
    void abortDevice() override { printer_->abort(); }
    void closeDevice(bool aborted) override {
        printer_.reset();
        // After an abort the output file path is forgotten.
        if (aborted) outputFile_.clear();
    }

private:
    // Held by reference, so the driver must outlive every context it creates.
    const QtPrinterDriver& qtDriver_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace

std::unique_ptr<TPrinterContext> QtPrinterDriver::CreateDC(const TDevMode* devMode) const {
    // The context keeps its own copy of the settings, the defaults when devMode is null.
    return std::make_unique<QtPrinterContext>(*this, devMode ? *devMode : DefaultDevMode());
}

std::vector<std::unique_ptr<TPrinterDriver>> makeSystemPrinterDrivers(std::string& defaultName) {
    std::vector<std::unique_ptr<TPrinterDriver>> drivers;
    QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    // The system's default printer leads the list.
    std::stable_partition(printers.begin(), printers.end(), [](const QPrinterInfo& info) { return info.isDefault(); });
    for (const QPrinterInfo& info : printers) drivers.push_back(std::make_unique<QtPrinterDriver>(info));
    // Reported separately, since the default printer may be absent from the list.
    defaultName = QPrinterInfo::defaultPrinterName().toStdString();
    return drivers;
}
