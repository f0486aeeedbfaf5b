// The report printer device: its printer list and selection, the settings
// record and when changes reach the page, contexts and the canvas across
// them, the print job, and the device without printers.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Streams.h"
#include "reporting/project/DZProj.h"
#include "reporting/RSDevice.h"
#include "reporting/RSFPrint.h"
#include "reporting/RSFiler.h"
#include "reporting/RSPrinter.h"
#include "support/PageImages.h"
#include "support/TempDir.h"
#include "ui/Dialogs.h"

namespace {

constexpr int StandInDpi = 300;

// A printer beside the PDF printer with what the PDF printer lacks: copies,
// duplex, collation and several bins. Its jobs go to the PDF printer.
class StandInPrinter : public TPrinterDriver {
public:
    // The defaults are the limits the PaperSizes cases call {500, 0} and {3000, 4000}; a length
    // limit of 0 takes the width's limit there.
    explicit StandInPrinter(TSize minExtent = {500, 0}, TSize maxExtent = {3000, 4000})
        : TPrinterDriver("Label Writer", "LBLDRV", "USB001"), minExtent_(minExtent), maxExtent_(maxExtent) {}

    TDevMode DefaultDevMode() const override {
        TDevMode dm;
        dm.DeviceName = Device();
        dm.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                    DM_DUPLEX | DM_COLLATE;
        return dm;
    }
    // Sizes are in tenths of a millimetre; Letter comes first, and the Custom entry has no size of
    // its own.
    std::vector<TPaperInfo> Papers() const override {
        return {{DMPAPER_LETTER, "Letter", 2159, 2794}, {DMPAPER_A4, "A4", 2100, 2970}, {DMPAPER_USER, "Custom", 0, 0}};
    }
    // Bin numbers are what SelectBin and BinName use: Manual Feed is 4, which is why the bin tests
    // expect DefaultSource 4.
    std::vector<TBinInfo> Bins() const override {
        return {{1, "Upper Tray"}, {4, "Manual Feed"}, {DMBIN_AUTO, "Automatically Select"}};
    }
    TSize MinExtent() const override { return minExtent_; }
    TSize MaxExtent() const override { return maxExtent_; }
    int MaxCopies() const override { return 99; }
    // A null record means the default one. For Letter in portrait: 2159 / 254 * 300 = 2550 pixels
    // wide and 2794 / 254 * 300 = 3300 high, so the printable area is 2400 by 3150.
    TDeviceCaps CapsFor(const TDevMode* devMode) const override {
        const TDevMode dm = devMode ? *devMode : DefaultDevMode();
        const TSize paper = paperSizeFor(dm);
        TDeviceCaps caps;
        caps.Technology = DT_RASPRINTER;
        caps.LogPixelsX = caps.LogPixelsY = StandInDpi;
        caps.PhysicalWidth = static_cast<int>(std::lround(paper.cx / 254.0 * StandInDpi));
        caps.PhysicalHeight = static_cast<int>(std::lround(paper.cy / 254.0 * StandInDpi));
        caps.PhysicalOffsetX = caps.PhysicalOffsetY = StandInDpi / 4;
        caps.HorzRes = caps.PhysicalWidth - StandInDpi / 2;
        caps.VertRes = caps.PhysicalHeight - StandInDpi / 2;
        return caps;
    }
    std::unique_ptr<TPrinterContext> CreateDC(const TDevMode* devMode) const override {
        return pdfPrinter()->CreateDC(devMode);
    }

private:
    // Read by MinExtent and MaxExtent, which SetPaperSize checks custom sizes against.
    TSize minExtent_, maxExtent_;
};

const StandInPrinter& standIn() {
    // A function-local static is built on first use, and every test shares that one instance.
    static const StandInPrinter printer;
    return printer;
}

// The stand-in first, the PDF printer last, as on a machine with one printer.
TRSDevice twoPrinters(const std::string& defaultDevice = "Label Writer") {
    return TRSDevice({&standIn(), pdfPrinter()}, defaultDevice);
}

// Returns the message of an EDazedeVedodev, or an empty string when the call throws nothing; other
// exception types pass through to the test.
std::string raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const EDazedeVedodev& e) {
        return e.what();
    }
    return "";
}

// The exact texts the device raises: the first when a job call comes outside a job, the second
// when a job or a settings change comes during one.
const std::string NotPrinting = "Invalid method call.  Device is not printing.";
const std::string AlreadyPrinting = "Invalid method call.  Device already printing.";

}  // namespace

TEST(ReportDevice, ListsDeviceOnPortWithThePdfPrinterLast) {
    TRSDevice& global = *GlobalReportDevice();
    // The global device is a single instance: both calls return the same pointer, and a report
    // created with no owner uses it.
    EXPECT_EQ(&global, GlobalReportDevice());
    TStringList* printers = global.Printers();
    ASSERT_GE(printers->Count(), 1);
    EXPECT_EQ(printers->Strings(printers->Count() - 1), "Quenmark PDF on FILE:");
    const auto* pdf = static_cast<const TRSDeviceItem*>(printers->Objects(printers->Count() - 1));
    EXPECT_EQ(pdf->Device, "Quenmark PDF");
    EXPECT_EQ(pdf->Driver, "Quenmark PDF");
    EXPECT_EQ(pdf->Port, "FILE:");
    TDazedeVedodev report(nullptr);
    EXPECT_EQ(report.Device(), GlobalReportDevice());

    TRSDevice device = twoPrinters();
    // Each entry is "Device on Port", and Text ends every line, including the last, with CRLF.
    EXPECT_EQ(device.Printers()->Text(), "Label Writer on USB001\r\nQuenmark PDF on FILE:\r\n");
}

TEST(ReportDevice, defaultPrinter) {
    struct Case {
        const char* defaultDevice;
        int index;
    };
    // A default name matches regardless of case; "PDF" selects the PDF printer, and an empty or
    // unknown default also ends on index 1, the PDF printer.
    for (const Case& c : {Case{"Label Writer", 0}, Case{"label writer", 0}, Case{"PDF", 1}, Case{"", 1},
                          Case{"Missing Printer", 1}}) {
        TRSDevice device = twoPrinters(c.defaultDevice);
        EXPECT_EQ(device.PrinterIndex(), c.index) << c.defaultDevice;
        EXPECT_EQ(device.Device(), c.index == 0 ? "Label Writer" : "Quenmark PDF");
    }
}

TEST(ReportDevice, SelectionByName) {
    struct Case {
        const char* name;
        bool exact;
        int selected;  // -1: no match
    };
    // Exact matching takes the full "Device on Port" text with its case, or the device name alone,
    // but not a fragment. Inexact matching finds a part of the text regardless of case, so "ON
    // FILE" and "usb001" both match.
    const Case cases[] = {
        {"Label Writer on USB001", true, 0}, {"label writer on usb001", true, -1}, {"Label Writer on USB002", true, -1},
        {"Label Writer", true, 0},           {"Label", true, -1},                  {"Quenmark PDF on FILE:", true, 1},
        {"Quenmark PDF", true, 1},           {"writer", false, 0},                 {"ON FILE", false, 1},
        {"PDF", true, 1},  // the PDF printer's former name, as settings stored it
        {"usb001", false, 0},                {"Laser", false, -1},
    };
    for (const Case& c : cases) {
        TRSDevice device = twoPrinters("PDF");
        // Starting on the other printer makes a successful selection change the index, while a
        // failed one must leave it at before.
        device.SetPrinterIndex(c.selected == 0 ? 1 : 0);  // start on the other one
        const int before = device.PrinterIndex();
        EXPECT_EQ(device.SelectPrinter(c.name, c.exact), c.selected >= 0) << c.name;
        EXPECT_EQ(device.PrinterIndex(), c.selected >= 0 ? c.selected : before) << c.name;
    }
    // The report tries the exact name first, then any part of it.
    TRSDevice device = twoPrinters("PDF");
    TDazedeVedodev report(nullptr);
    report.SetDevice(&device);
    // "label" fails as an exact name, then matches "Label Writer on USB001" as a part; "Laser"
    // fails both ways and leaves the selection as it was.
    EXPECT_TRUE(report.SelectPrinter("label"));
    EXPECT_EQ(report.DeviceName(), "Label Writer");
    EXPECT_FALSE(report.SelectPrinter("Laser"));
    EXPECT_EQ(report.DeviceName(), "Label Writer");
}

TEST(ReportDevice, IndexChangesOutsideTheListDoNothing) {
    TRSDevice device = twoPrinters();
    device.SetPrinterIndex(1);
    // An index past the end is ignored and keeps 1.
    device.SetPrinterIndex(2);
    EXPECT_EQ(device.PrinterIndex(), 1);
    // -1 is not ignored: it moves to index 0, which is also the default printer here.
    device.SetPrinterIndex(-1);
    EXPECT_EQ(device.PrinterIndex(), 0);
}

TEST(ReportDevice, Copies) {
    struct Case {
        bool pdf;
        int value, copies;
    };
    // A value outside 1 to MaxCopies becomes 1 instead of being clamped, so 100 gives 1, not 99.
    // The PDF printer allows one copy, and its record has no DM_COPIES flag.
    const Case cases[] = {{false, 2, 2}, {false, 99, 99}, {false, 100, 1}, {false, 0, 1},
                          {false, -3, 1}, {true, 2, 1},   {true, 1, 1}};
    for (const Case& c : cases) {
        TRSDevice device = twoPrinters(c.pdf ? "PDF" : "Label Writer");
        EXPECT_EQ(device.MaxCopies(), c.pdf ? 1 : 99);
        device.SetCopies(c.value);
        EXPECT_EQ(device.Copies(), c.copies) << c.value;
        // The record only counts as changed when the copy count differs from the default 1.
        EXPECT_EQ(device.DevModeChanged(), c.copies != 1) << c.value;
        EXPECT_EQ((device.DevMode()->Fields & DM_COPIES) != 0, !c.pdf) << c.value;
    }
}

TEST(ReportDevice, DuplexCollateOrientationAndBins) {
    TRSDevice device = twoPrinters();
    EXPECT_TRUE(device.CanDuplex());
    struct DuplexCase {
        int value, stored, read;
    };
    // 1 is stored as vertical and 2 as horizontal; any value above 2, such as 3, is stored as
    // horizontal and reads back as 2.
    for (const DuplexCase& c : {DuplexCase{1, DMDUP_VERTICAL, 1}, DuplexCase{2, DMDUP_HORIZONTAL, 2},
                                DuplexCase{3, DMDUP_HORIZONTAL, 2}, DuplexCase{0, DMDUP_SIMPLEX, 0}}) {
        device.SetDuplex(c.value);
        EXPECT_EQ(device.DevMode()->Duplex, c.stored) << c.value;
        EXPECT_EQ(device.Duplex(), c.read) << c.value;
    }
    device.SetCollate(true);
    EXPECT_TRUE(device.Collate());
    EXPECT_EQ(device.DevMode()->Collate, 1);

    // The default orientation reads as portrait, and the width is the 2400-pixel printable width
    // of Letter.
    device.SetOrientation(TOrientation::poDefault);
    EXPECT_EQ(device.Orientation(), TOrientation::poPortrait);
    EXPECT_EQ(device.PageWidth(), 2400);
    device.SetOrientation(TOrientation::poLandScape);
    // Setting the orientation only flags the record as changed; reading PageWidth applies it to
    // the information context and clears the flag, as the check after PageHeight shows.
    EXPECT_TRUE(device.DevModeChanged());
    EXPECT_TRUE((device.DevMode()->Fields & DM_ORIENTATION) != 0);
    EXPECT_EQ(device.PageWidth(), 3150);  // applied to the information context
    EXPECT_EQ(device.PageHeight(), 2400);
    EXPECT_FALSE(device.DevModeChanged());

    // Bins are listed in driver order; the exact lookup needs the whole name, while the inexact
    // one finds "manual" inside "Manual Feed" regardless of case and stores its number 4.
    EXPECT_EQ(device.Bins()->Text(), "Upper Tray\r\nManual Feed\r\nAutomatically Select\r\n");
    EXPECT_FALSE(device.SelectBin("manual", true));
    EXPECT_TRUE(device.SelectBin("manual", false));
    EXPECT_EQ(device.DevMode()->DefaultSource, 4);
    EXPECT_TRUE(device.SelectBin("Upper Tray", true));
    EXPECT_EQ(device.DevMode()->DefaultSource, 1);
    EXPECT_FALSE(device.SelectBin("Envelope", false));

    // On a printer without duplex or collation both setters are ignored and nothing counts as
    // changed.
    TRSDevice pdf = twoPrinters("PDF");
    EXPECT_FALSE(pdf.CanDuplex());
    pdf.SetDuplex(1);
    pdf.SetCollate(true);
    EXPECT_EQ(pdf.Duplex(), 0);
    EXPECT_FALSE(pdf.Collate());
    EXPECT_FALSE(pdf.DevModeChanged());
}

TEST(ReportDevice, PaperSizes) {
    struct Case {
        TSize minExtent, maxExtent;
        int paper, width, length;
        bool accepted;
    };
    const TSize noLimit{-1, -1};
    // SetPaperSize returns false when nothing changes: Letter is already selected, and Legal is
    // not among the printer's papers. A width of 0 asks for a listed paper; otherwise the size is
    // custom and must lie within the extents. Without limits, sizes up to 32767, the largest
    // signed 16-bit value, are accepted.
    const Case cases[] = {
        {{500, 0}, {3000, 4000}, DMPAPER_A4, 0, 0, true},
        {{500, 0}, {3000, 4000}, DMPAPER_LETTER, 0, 0, false},  // already Letter
        {{500, 0}, {3000, 4000}, DMPAPER_LEGAL, 0, 0, false},   // not a paper of the printer
        {{500, 0}, {3000, 4000}, 0, 1000, 1500, true},
        {{500, 0}, {3000, 4000}, 0, 500, 500, true},            // a length limit of 0 is the width's
        {{500, 0}, {3000, 4000}, 0, 499, 1500, false},
        {{500, 0}, {3000, 4000}, 0, 1000, 4001, false},
        {noLimit, noLimit, 0, 1, 32767, true},
        {noLimit, noLimit, 0, 1, 32768, false},
    };
    for (const Case& c : cases) {
        const StandInPrinter printer(c.minExtent, c.maxExtent);
        TRSDevice device({&printer}, "");
        EXPECT_EQ(device.SetPaperSize(c.paper, c.width, c.length), c.accepted)
            << c.paper << " " << c.width << "x" << c.length;
        // An accepted custom size is stored as DMPAPER_USER with the given width and length.
        if (c.accepted && c.width != 0) {
            EXPECT_EQ(device.DevMode()->PaperSize, DMPAPER_USER);
            EXPECT_EQ(device.DevMode()->PaperWidth, c.width);
            EXPECT_EQ(device.DevMode()->PaperLength, c.length);
        }
    }
    TRSDevice pdf = twoPrinters("PDF");
    EXPECT_TRUE(pdf.SupportsPaper(DMPAPER_A4));
    // Numbers past DMPAPER_USER are not papers; the PDF printer's list starts with Letter.
    EXPECT_FALSE(pdf.SupportsPaper(DMPAPER_USER + 1));
    EXPECT_EQ(pdf.Papers()->Strings(0), "Letter");
}

TEST(ReportDevice, ContextsKeepTheCanvasAttributes) {
    TempDir dir;
    TRSDevice device = twoPrinters("PDF");
    // State 0 means no context. Asking for the canvas opens the information context (state 1), and
    // BeginDoc moves to the job context (state 2).
    EXPECT_EQ(device.DeviceState(), 0);
    TCanvas* canvas = device.Canvas();
    EXPECT_EQ(device.DeviceState(), 1);
    canvas->Pen()->SetWidth(5);
    canvas->Brush()->SetColor(clRed);
    canvas->Font()->SetName("Courier New");
    device.SetOutputFile(dir.file("job.pdf"));
    device.BeginDoc();
    EXPECT_EQ(device.DeviceState(), 2);
    // The same canvas object moves onto the job's handle and keeps the pen, brush and font set
    // before the job.
    EXPECT_EQ(canvas->Handle(), device.Handle());
    EXPECT_EQ(canvas->Pen()->Width(), 5);
    EXPECT_EQ(canvas->Brush()->Color(), clRed);
    EXPECT_EQ(canvas->Font()->Name(), "Courier New");
    EXPECT_EQ(canvas->Font()->PixelsPerInch(), 600);
    device.NewPage(true);
    canvas->TextOut(600, 600, "Job");
    device.EndDoc();
    // After EndDoc the device drops back to state 0, remembers the file it wrote, and the canvas
    // still carries its attributes.
    EXPECT_EQ(device.DeviceState(), 0);
    EXPECT_EQ(device.LastOutputFile(), dir.file("job.pdf"));
    EXPECT_EQ(PdfPageCount(dir.file("job.pdf")), 1);
    EXPECT_EQ(canvas->Pen()->Width(), 5);
}

TEST(ReportDevice, JobRulesAndMessages) {
    TempDir dir;
    TRSDevice device = twoPrinters("PDF");
    // Outside a job, NewPage, EndDoc and Abort each throw NotPrinting.
    EXPECT_EQ(raised([&] { device.NewPage(true); }), NotPrinting);
    EXPECT_EQ(raised([&] { device.EndDoc(); }), NotPrinting);
    EXPECT_EQ(raised([&] { device.Abort(); }), NotPrinting);
    device.SetOutputFile(dir.file("rules.pdf"));
    device.BeginDoc();
    // During a job, a second BeginDoc and any change of printer, copies or output file throw
    // AlreadyPrinting.
    EXPECT_EQ(raised([&] { device.BeginDoc(); }), AlreadyPrinting);
    EXPECT_EQ(raised([&] { device.SetPrinterIndex(0); }), AlreadyPrinting);
    EXPECT_EQ(raised([&] { device.SelectPrinter("Label", false); }), AlreadyPrinting);
    EXPECT_EQ(raised([&] { device.SetCopies(2); }), AlreadyPrinting);
    EXPECT_EQ(raised([&] { device.SetOutputFile("other.pdf"); }), AlreadyPrinting);
    // Suppressed pages open no device page: the job has one page.
    device.NewPage(false);
    device.NewPage(true);
    device.Canvas()->TextOut(600, 600, "Only page");
    device.NewPage(false);
    device.EndDoc();
    EXPECT_EQ(PdfPageCount(dir.file("rules.pdf")), 1);

    // Abort with a page open ends the page and leaves no file.
    device.SetOutputFile(dir.file("aborted.pdf"));
    device.BeginDoc();
    device.NewPage(true);
    device.Canvas()->TextOut(600, 600, "Aborted");
    // Afterwards neither Printing nor Aborted is set, and LastOutputFile is empty because no file
    // was written.
    device.Abort();
    EXPECT_FALSE(device.Printing());
    EXPECT_FALSE(device.Aborted());
    EXPECT_FALSE(std::filesystem::exists(dir.file("aborted.pdf")));
    EXPECT_EQ(device.LastOutputFile(), "");
}

TEST(ReportDevice, WithoutPrinters) {
    // An empty printer list leaves the device with no handle, canvas or record.
    TRSDevice device({}, "");
    EXPECT_FALSE(device.HasPrinters());
    device.SetPrinterIndex(-1);
    // -1 on an empty list gives -2.
    EXPECT_EQ(device.PrinterIndex(), -2);
    EXPECT_EQ(device.Handle(), nullptr);
    EXPECT_EQ(device.Canvas(), nullptr);
    EXPECT_EQ(device.DevMode(), nullptr);
    EXPECT_EQ(device.MaxCopies(), 1);
    // Settings changes are ignored: the copies stay 1 and the orientation stays portrait.
    device.SetCopies(3);
    device.SetOrientation(TOrientation::poLandScape);
    EXPECT_EQ(device.Orientation(), TOrientation::poPortrait);
    EXPECT_FALSE(device.SetPaperSize(DMPAPER_A4, 0, 0));
    EXPECT_FALSE(device.SelectBin("Tray", false));
    EXPECT_FALSE(device.SelectPrinter("PDF", false));
    EXPECT_EQ(device.Bins()->Count(), 0);

    // A report on such a device falls back to 96 DPI and an 8.5 by 11 inch page.
    TDazedeVedodev report(nullptr);
    report.SetDevice(&device);
    EXPECT_TRUE(report.NoPrinters());
    EXPECT_EQ(report.XDPI(), 96);
    EXPECT_DOUBLE_EQ(report.PageWidth(), 8.5);
    EXPECT_DOUBLE_EQ(report.PageHeight(), 11);
}

TEST(ReportDevice, PrintSetupDialog) {
    {
        TRSDevice device = twoPrinters();
        TDialogScript script;
        // The script answers the next dialog: OK together with a printer name chooses that
        // printer.
        script.Answer(mrOk, "Quenmark PDF");
        EXPECT_TRUE(device.PrinterSetupDialog());
        EXPECT_EQ(device.Device(), "Quenmark PDF");
        EXPECT_EQ(script.Shown().at(0).Kind, TDialogKind::PrinterSetupDialog);
    }
    {
        TRSDevice device = twoPrinters();
        device.SetCopies(5);
        TDialogScript script;
        // Cancel returns false and keeps both the printer and the copy count set before the
        // dialog.
        script.Answer(mrCancel);
        EXPECT_FALSE(device.PrinterSetupDialog());
        EXPECT_EQ(device.Device(), "Label Writer");
        EXPECT_EQ(device.Copies(), 5);
    }
    {
        // A printer the device does not list.
        TRSDevice device({&standIn()}, "");
        TDialogScript script;
        script.Answer(mrOk, "Quenmark PDF");
        // A chosen printer outside the device's list raises "Invalid Printer - " with its "Device
        // on Port" text and its device name in parentheses, and the selection stays unchanged.
        EXPECT_EQ(raised([&] { device.PrinterSetupDialog(); }),
                  "Invalid Printer - Quenmark PDF on FILE: (Quenmark PDF)");
        EXPECT_EQ(device.Device(), "Label Writer");
    }
}

// A stream recorded on a printer with manual feed, collation and two-sided
// printing sets them on the printer that plays it, unless that keeps its own;
// a project page asks for its bin by number.
TEST(ReportDevice, AStreamsBinCollateAndDuplexApplyUnlessThePlayerKeepsItsSettings) {
    std::string bytes;
    {
        TRSDevice recording = twoPrinters();
        ASSERT_TRUE(recording.SelectBin("Manual Feed", true));
        recording.SetCollate(true);
        recording.SetDuplex(2);
        TReportFiler filer(nullptr);
        filer.SetDevice(&recording);
        filer.OnPrint = [&](TObject*) { filer.PrintXY(1, 1, "Settings"); };
        filer.Execute();
        bytes.assign(filer.MemoryStream()->Memory(), static_cast<std::size_t>(filer.MemoryStream()->Size()));
    }
    for (bool keep : {false, true}) {
        TempDir dir;
        // Each pass starts on a fresh device whose settings differ from the recorded ones, so the
        // checks below can tell whether the stream applied them.
        TRSDevice device = twoPrinters();
        const int defaultBin = device.DevMode()->DefaultSource;
        ASSERT_NE(defaultBin, 4);
        ASSERT_FALSE(device.Collate());
        ASSERT_EQ(device.Duplex(), 0);
        TStringStream input(bytes);
        TFilePrinter player(nullptr);
        player.SetDevice(&device);
        player.SetStreamMode(smUser);
        player.SetStream(&input);
        player.SetKeepPrinterSettings(keep);
        player.SetOutputFileName(dir.file("settings.pdf"));
        player.Execute();
        EXPECT_EQ(PdfPageCount(dir.file("settings.pdf")), 1);
        // Without keep the recorded bin 4, collation and duplex 2 reach the device; with keep it
        // stays on its default bin, uncollated and one-sided.
        EXPECT_EQ(device.DevMode()->DefaultSource, keep ? defaultBin : 4) << keep;
        EXPECT_EQ(device.Collate(), !keep) << keep;
        EXPECT_EQ(device.Duplex(), keep ? 0 : 2) << keep;
    }

    TRSDevice device = twoPrinters();
    EXPECT_EQ(device.BinName(4), "Manual Feed");
    // A number that no bin has gives an empty name.
    EXPECT_EQ(device.BinName(3), "");
    TDuzuProjectManager project(nullptr);
    TDuzuReport* report = project.NewReport();
    // Bin 4 set on the report's first page reaches the device record when the report runs.
    static_cast<TDuzuPage*>(report->GetChild(0))->SetBin(4);
    TempDir dir;
    TDazedeVedodev engine(nullptr);
    engine.SetDevice(&device);
    engine.SetOutputFileName(dir.file("bin.pdf"));
    report->Execute(&engine);
    EXPECT_EQ(device.DevMode()->DefaultSource, 4);
}
