// The PDF printer: always installed, last in the list; a job becomes a PDF
// file at 600 dpi, a new file in the print folder unless the job names one.
#include <QFile>
#include <QPdfWriter>

#include <cmath>

#include "ui/PagedPrinter.h"
#include "ui/PrintOutput.h"
#include "ui/Text1252.h"

namespace {

// The writer's resolution and the caps' pixels per inch both use this value, so a job draws in the
// same units the file is written at.
constexpr int kPdfDpi = 600;

class PdfPrinterDriver : public TPrinterDriver {
public:
    PdfPrinterDriver() : TPrinterDriver(PdfPrinterName, "Quenmark PDF", "FILE:") {}

    // Only paper and bin fields are listed in Fields; copies, duplex, collation and quality are
    // left out.
    TDevMode DefaultDevMode() const override {
        TDevMode dm;
        dm.DeviceName = Device();
        dm.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_DEFAULTSOURCE;
        return dm;
    }

    // Sizes are tenths of a millimetre, in portrait. The user-defined entry has no size, so
    // paperSizeFor takes its width and length from the settings instead.
    std::vector<TPaperInfo> Papers() const override {
        return {
            {DMPAPER_LETTER, "Letter", 2159, 2794},     {DMPAPER_LEGAL, "Legal", 2159, 3556},
            {DMPAPER_EXECUTIVE, "Executive", 1842, 2667}, {DMPAPER_A3, "A3", 2970, 4200},
            {DMPAPER_A4, "A4", 2100, 2970},             {DMPAPER_A5, "A5", 1480, 2100},
            {DMPAPER_ENV_10, "Envelope #10", 1048, 2413}, {DMPAPER_USER, "User defined", 0, 0},
        };
    }
    std::vector<TBinInfo> Bins() const override { return {{DMBIN_AUTO, "Automatically Select"}}; }
    TSize MinExtent() const override { return {254, 254}; }
    TSize MaxExtent() const override { return {4318, 5588}; }
    // A file holds one copy; copies are made by printing again.
    int MaxCopies() const override { return 1; }

    TDeviceCaps CapsFor(const TDevMode* devMode) const override {
        TDevMode dm = devMode ? *devMode : DefaultDevMode();
        TSize paper = paperSizeFor(dm);
        TDeviceCaps caps;
        caps.Technology = DT_RASPRINTER;
        caps.LogPixelsX = caps.LogPixelsY = kPdfDpi;
        // Converts tenths of a millimetre to pixels. For example, A4's width of 2100 gives 2100 /
        // 254 × 600 ≈ 4960.6, rounded to 4961. The full and printable sizes are set equal, so the
        // page has no unprintable margin.
        caps.PhysicalWidth = caps.HorzRes = static_cast<int>(std::lround(paper.cx / 254.0 * kPdfDpi));
        caps.PhysicalHeight = caps.VertRes = static_cast<int>(std::lround(paper.cy / 254.0 * kPdfDpi));
        caps.NumColors = -1;
        caps.BitsPixel = 24;
        caps.Raster = false;
        return caps;
    }

    std::unique_ptr<TPrinterContext> CreateDC(const TDevMode* devMode) const override;
};

class PdfPrinterContext : public PagedPrinterContext {
public:
    using PagedPrinterContext::PagedPrinterContext;

protected:
    bool openDevice(const TDocInfo& Doc) override {
        // A job that names no file gets a fresh, already created file named after its file title;
        // a named file is placed by printFilePath.
        outputFile_ = Doc.Output.empty() ? newPrintFile(Doc.FileTitle()) : printFilePath(Doc.Output);
        QFile probe(QString::fromStdString(outputFile_));
        // Opening the file once for writing makes an unwritable path fail StartDoc here, before
        // any page is drawn. An empty name from newPrintFile fails the same way, and OutputFile
        // then reads empty.
        if (outputFile_.empty() || !probe.open(QIODevice::WriteOnly)) {
            outputFile_.clear();
            return false;
        }
        probe.close();
        writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(outputFile_));
        writer_->setResolution(kPdfDpi);
        writer_->setTitle(ToQString(Doc.JobTitle()));
        writer_->setCreator("Quenmark");
        return true;
    }
    QPaintDevice* paintDevice() override { return writer_.get(); }
    // Runs before the first page, and before a later page only when ResetDC has changed the
    // settings. Each page therefore takes the layout in force when it starts.
    void applyLayout() override { writer_->setPageLayout(pageLayoutFor(devMode_)); }
    bool newPage() override { return writer_->newPage(); }
    void closeDevice(bool aborted) override {
        writer_.reset();
        // A job that was aborted or drew no page leaves no file behind, and its OutputFile reads
        // empty afterwards.
        if (aborted || pages_ == 0) QFile::remove(QString::fromStdString(outputFile_));
        if (aborted || pages_ == 0) outputFile_.clear();
    }

private:
    std::unique_ptr<QPdfWriter> writer_;
};

}  // namespace

std::unique_ptr<TPrinterContext> PdfPrinterDriver::CreateDC(const TDevMode* devMode) const {
    // With no settings, the job uses the printer's defaults.
    return std::make_unique<PdfPrinterContext>(*this, devMode ? *devMode : DefaultDevMode());
}


std::unique_ptr<TPrinterDriver> makePdfPrinterDriver() { return std::make_unique<PdfPrinterDriver>(); }
