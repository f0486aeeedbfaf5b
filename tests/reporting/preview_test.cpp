// The report preview in its window: a recorded two-page report shown at
// 100 % gives the page the PDF printer prints, rulers and zoom limits, the
// records meant for one destination only, page moves and typed entries.
#include <gtest/gtest.h>

#include <QImage>

#include "reporting/RSBars.h"
#include "reporting/RSDevice.h"
#include "reporting/RSFPrint.h"
#include "reporting/RSFiler.h"
#include "reporting/RSPreFrm.h"
#include "reporting/RSPreview.h"
#include "support/Keyboard.h"
#include "support/PageImages.h"
#include "support/TempDir.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"

namespace {

constexpr int ScreenDpi = 96;

using Body = std::function<void(TBaseReport&)>;

// The body recorded into a memory stream, measured on the PDF printer.
std::string record(TRSDevice& device, const Body& body) {
    // The filer is given the PDF printer as its device, so the positions it records are measured
    // on the device that later plays them.
    TReportFiler filer(nullptr);
    filer.SetDevice(&device);
    // OnPrint runs during Execute and hands the filer itself to the body, so each call the body
    // makes goes into the recording. The lambda holds body by reference, which works because
    // Execute finishes before record returns.
    filer.OnPrint = [&](TObject*) { body(filer); };
    filer.Execute();
    TMemoryStream* memory = filer.MemoryStream();
    // The stream's content is copied into a string, so the tests keep the bytes after the filer
    // and its stream are gone.
    return std::string(memory->Memory(), static_cast<std::size_t>(memory->Size()));
}

// Text, a filled box, lines and a framed box on page 1; text on page 2.
void twoPages(TBaseReport& r) {
    r.SetFont("Arial", 14);
    r.PrintXY(1, 1, "Quenmark Optical");
    r.SetFont("Arial", 10);
    r.PrintXY(1, 1.5, "Frames and lenses 125.00");
    // A clear pen with a solid black brush gives the box from 2 to 3 inches a fill with no
    // outline. The first test looks for this box in pixel rows 180 to 320.
    r.SetPen(clBlack, psClear, 1, pmCopy);
    r.SetBrush(clBlack, bsSolid, nullptr);
    r.Rectangle(1, 2, 4, 3);
    r.SetPen(clBlack, psSolid, -2, pmCopy);
    r.MoveTo(1, 4);
    r.LineTo(7, 4);
    r.MoveTo(5, 5);
    r.LineTo(5, 8);
    // A clear brush leaves the last rectangle as an outline only. This is the framed box whose
    // left and top edges the first test compares.
    r.SetBrush(clWhite, bsClear, nullptr);
    r.Rectangle(1.5, 5, 4, 6.5);
    // Everything after NewPage goes to page 2, which gives the report its two pages and the label
    // "Page 1 of 2".
    r.NewPage();
    r.SetFont("Arial", 14);
    r.PrintXY(1, 1, "Page two");
}

// A preview window over recorded bytes, shown (its preview started).
class PreviewWindow {
public:
    // The preview and the form's printer read the same input_ stream in user mode, so printing
    // from the window plays the bytes that are shown. The zoom is set to 100 before setUp runs, so
    // a setUp may override it. Show comes last, so every setting is in place when the preview
    // starts.
    PreviewWindow(const std::string& bytes, const std::function<void(TFilePreview&)>& setUp = {})
        : input_(bytes), form_(CreateForm<TRSPreviewForm>(nullptr)) {
        TFilePreview* preview = form_->FilePreview1;
        preview->SetStreamMode(smUser);
        preview->SetStream(&input_);
        form_->FilePrinter1->SetStreamMode(smUser);
        form_->FilePrinter1->SetStream(&input_);
        preview->SetZoomFactor(100);
        if (setUp) setUp(*preview);
        form_->Show();
    }
    // Closing before deleting lets the form end its preview while input_ still exists. input_ is
    // destroyed only after this body has run.
    ~PreviewWindow() {
        form_->Close();
        delete form_;
    }
    TRSPreviewForm* operator->() const { return form_; }
    TFilePreview* preview() const { return form_->FilePreview1; }
    // Converting to RGB32 gives every pixel as 0xFFRRGGBB, whatever format the bitmap had. Tests
    // can then mask the low 24 bits and compare colours exactly.
    QImage page() const { return preview()->PageBitmap()->toImage().convertToFormat(QImage::Format_RGB32); }

private:
    // Declared before form_, so it is constructed first; the constructor hands its address to the
    // form's components.
    TStringStream input_;
    TRSPreviewForm* form_;
};

// Plays the recorded bytes through a file printer into printed.pdf, then renders the requested
// page at 96 dpi. That is the pixel scale the preview uses at 100 %, so the two images can be
// compared pixel for pixel.
QImage printedPage(TRSDevice& device, const std::string& bytes, const TempDir& dir, int page) {
    TStringStream input(bytes);
    TFilePrinter player(nullptr);
    player.SetDevice(&device);
    player.SetStreamMode(smUser);
    player.SetStream(&input);
    player.SetOutputFileName(dir.file("printed.pdf"));
    player.Execute();
    return RenderPdfPage(dir.file("printed.pdf"), page, ScreenDpi);
}

bool anyInk(const QImage& image, const TRect& area) { return !InkBounds(image, area).IsEmpty(); }

}  // namespace

TEST(Preview, ThePageAt100PercentIsThePagePrintedToPdf) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, twoPages);
    TempDir dir;
    // Page 1 of the PDF is the reference. A null image means rendering failed, and every
    // comparison below would then be meaningless.
    const QImage printed = printedPage(device, bytes, dir, 1);
    ASSERT_FALSE(printed.isNull());

    PreviewWindow window(bytes);
    const QImage shown = window.page();
    // Both pictures are kept so a failing comparison can be inspected by eye.
    KeepPicture(shown, "preview-page1");
    KeepPicture(printed, "preview-page1-pdf");
    // The preview bitmap and the rendered PDF page must have the same size before any edge can be
    // compared.
    ASSERT_EQ(shown.width(), printed.width());
    ASSERT_EQ(shown.height(), printed.height());

    // Shapes match edge by edge within a pixel. Text is measured by each
    // device at its own resolution, so a line of text is compared at the
    // edges it is anchored at: left and bottom within a pixel, and its top
    // within two (the glyphs' heights are rounded to whole pixels).
    struct Region {
        const char* what;
        TRect area;
        bool wholeBox;
    };
    // Each area, in pixels at 96 per inch, holds one drawing from twoPages. The title at 1 inch
    // lies in rows 60 to 110. The filled box from 2 to 3 inches (rows 192 to 288) lies in rows 180
    // to 320. The line at 4 inches (row 384) lies in rows 370 to 400, and the vertical line at 5
    // inches (column 480) in columns 440 to 520.
    const Region regions[] = {
        {"title", {60, 60, 700, 110}, false},
        {"line of text", {60, 125, 700, 160}, false},
        {"filled box", {60, 180, 700, 320}, true},
        {"horizontal line", {60, 370, 700, 400}, true},
        {"vertical line", {440, 470, 520, 800}, true},
    };
    for (const Region& r : regions) {
        const TRect p = InkBounds(printed, r.area), d = InkBounds(shown, r.area);
        // Both images must have ink in the area, or the tolerances below would compare empty
        // rectangles.
        ASSERT_FALSE(p.IsEmpty() || d.IsEmpty()) << r.what;
        // The message carries both rectangles, so a failure shows how far apart the edges are.
        const std::string both = std::string(r.what) + ": " + RectText(p) + " printed, " + RectText(d) + " shown";
        if (r.wholeBox) {
            EXPECT_TRUE(WithinPixels(p, d, 1)) << both;
        } else {
            EXPECT_NEAR(p.Left, d.Left, 1) << both;
            EXPECT_NEAR(p.Top, d.Top, 2) << both;
            EXPECT_NEAR(p.Bottom, d.Bottom, 1) << both;
        }
    }
    // The framed box spans 1.5 to 4 inches across and 5 to 6.5 inches down, which is pixels 144 to
    // 384 and 480 to 624. It lies inside this area, while the vertical line at column 480 lies
    // outside it.
    const TRect framedPrinted = InkBounds(printed, Rect(100, 450, 420, 660));
    const TRect framedShown = InkBounds(shown, Rect(100, 450, 420, 660));
    EXPECT_NEAR(framedPrinted.Left, framedShown.Left, 1);
    EXPECT_NEAR(framedPrinted.Top, framedShown.Top, 1);
    // The outline is the page's edge.
    EXPECT_TRUE(IsInk(shown.pixel(0, 500)));
    EXPECT_TRUE(IsInk(shown.pixel(shown.width() - 1, 500)));

    // The form's controls follow the started preview: the first of two pages, and the zoom written
    // with one decimal.
    EXPECT_EQ(window->PageLabel->Caption(), "Page 1 of 2");
    EXPECT_EQ(window->PageEdit->Text(), "1");
    EXPECT_EQ(window->ZoomEdit->Text(), "100.0");
    const std::string picture = dir.file("preview-window.png");
    // The whole window is rendered off screen to a PNG and loaded back, which checks that the form
    // draws as a whole and not only the page bitmap.
    renderToPng(window.operator->(), picture);
    const QImage whole(QString::fromStdString(picture));
    EXPECT_FALSE(whole.isNull());
    KeepPicture(whole, "preview-window");
}

TEST(Preview, InchRulersTickEvery12PixelsAndLabelEvery96At96Dpi) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, twoPages);
    PreviewWindow window(bytes, [](TFilePreview& p) { p.SetRulerType(TRulerType::rtBothIn); });
    const QImage shown = window.page();
    KeepPicture(shown, "preview-rulers");
    // The vertical ruler adds 20 pixels to the width and the horizontal ruler 20 to the height of
    // the 816 by 1056 page.
    ASSERT_EQ(shown.width(), 816 + 20);
    ASSERT_EQ(shown.height(), 1056 + 20);

    // Every tick reaches 5 pixels up from the ruler's bottom edge.
    const int row = 20 - 1 - 3;
    // Row 16 is three above the ruler's bottom row 19, so every tick reaches it. Ticks come every
    // 12 pixels, an eighth of an inch, past the ruler's edge at 20, so x runs 32, 44, … 824. The
    // point 6 on and 6 up, (38, 10) for the first tick, lies between ticks and above them, so it
    // must stay clear.
    for (int x = 20 + 12; x < 20 + 816 - 1; x += 12) {
        EXPECT_TRUE(IsInk(shown.pixel(x, row))) << "tick at " << x;
        EXPECT_FALSE(IsInk(shown.pixel(x + 6, row - 6))) << "between ticks at " << x + 6;
    }
    // The vertical ruler is checked the same way at column 16, for rows 32 through 1064.
    const int column = 20 - 1 - 3;
    for (int y = 20 + 12; y < 20 + 1056 - 1; y += 12) EXPECT_TRUE(IsInk(shown.pixel(column, y))) << "tick at " << y;
    // Inch numbers stand just left of every 8th tick.
    for (int inch = 1; inch <= 8; ++inch) {
        // Inch n sits at pixel 20 + 96n, for example 212 for inch 2. Its number must have ink in
        // the 12 by 12 square ending at that tick and must not pass the tick to the right.
        const int tick = 20 + 96 * inch;
        const TRect label = InkBounds(shown, Rect(tick - 12, 0, tick, 12));
        EXPECT_FALSE(label.IsEmpty()) << "label " << inch;
        EXPECT_LE(label.Right, tick) << "label " << inch;
    }
    // The page itself starts past both rulers: its outline.
    EXPECT_TRUE(IsInk(shown.pixel(20, 500)));
    EXPECT_TRUE(IsInk(shown.pixel(500, 20)));
    // The corner square is silver, the rulers pale yellow.
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(shown.pixel(26, 3) & 0xFFFFFF, 0xFFFF80u);
}

TEST(Preview, ZoomIsKeptWithin10And200) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, twoPages);
    PreviewWindow window(bytes);
    TFilePreview* preview = window.preview();
    struct Case {
        double from;
        double to;
        void (*change)(TFilePreview&, double);
        double expected;
    } cases[] = {
        {100, 5, [](TFilePreview& p, double v) { p.SetZoomFactor(v); }, 10},
        {100, 250, [](TFilePreview& p, double v) { p.SetZoomFactor(v); }, 200},
        {100, 0, [](TFilePreview& p, double v) { p.SetZoomFactor(v); }, 10},
        {15, 0, [](TFilePreview& p, double) { p.ZoomOut(); }, 10},
        {195, 0, [](TFilePreview& p, double) { p.ZoomIn(); }, 200},
        {100, 0, [](TFilePreview& p, double) { p.ZoomIn(); }, 110},
    };
    // Each case starts from its own zoom and applies one change. Out-of-range values, zero
    // included, end at 10 or 200, and ZoomIn from 100 gives 110.
    for (const Case& c : cases) {
        preview->SetZoomFactor(c.from);
        c.change(*preview, c.to);
        EXPECT_DOUBLE_EQ(preview->ZoomFactor(), c.expected) << c.from << " -> " << c.to;
    }
    preview->SetZoomFactor(50);
    EXPECT_EQ(window->ZoomEdit->Text(), "50.0");
    // At 50 % the bitmap is half the 816-pixel width it has at 100 %, so 408.
    EXPECT_EQ(preview->PageBitmap()->Width(), 408);

    // The fits fill the scroll box: the whole page in both directions, the
    // page width across.
    preview->SetZoomFactor(-1);
    // Zoom -1 fits the whole page: the bitmap must not exceed the box either way, and its height
    // must fill the box to within 10 pixels.
    const int boxWidth = window->ScrollBox1->ClientWidth(), boxHeight = window->ScrollBox1->ClientHeight();
    EXPECT_LE(preview->PageBitmap()->Width(), boxWidth);
    EXPECT_LE(preview->PageBitmap()->Height(), boxHeight);
    EXPECT_GE(preview->PageBitmap()->Height(), boxHeight - 10);
    // Zoom -2 fits the page width: the bitmap is no wider than the box and within 30 pixels of its
    // width.
    preview->SetZoomFactor(-2);
    EXPECT_LE(preview->PageBitmap()->Width(), boxWidth);
    EXPECT_GE(preview->PageBitmap()->Width(), boxWidth - 30);
}

TEST(Preview, ABarCodeReadsOnScreenWithItsBarsAsWideAsOnPaper) {
    TRSDevice device({pdfPrinter()}, "PDF");
    constexpr double module = 0.02, left = 1, top = 1, height = 0.8;
    std::vector<std::pair<double, double>> bars;  // the bars' left and right edges, in inches
    const std::string bytes = record(device, [&](TBaseReport& r) {
        r.SetFont("Arial", 10);
        // The barcode's measures are in inches: a 0.02-inch module, 0.8 inches high, starting 1
        // inch from the left and from the top.
        TRSBarsUPC upc(&r);
        upc.BarWidth = module;
        upc.BarHeight = height;
        upc.SetXPosition(left);
        upc.YPos = top;
        upc.SetText("03600029145");
        // The handler collects each bar's left and right edges. It is cleared before the second
        // Print, so the list holds one print's 30 bars, the number a UPC-A symbol has.
        upc.OnDrawBar = [&](double x1, double, double x2, double) { bars.push_back({x1, x2}); };
        upc.Print();
        upc.OnDrawBar = nullptr;
        upc.Print();
    });
    ASSERT_EQ(bars.size(), 30u);
    PreviewWindow window(bytes);

    TempDir dir;
    const QImage at100 = window.page();
    KeepPicture(at100, "preview-upc-100");
    ASSERT_TRUE(at100.save(QString::fromStdString(dir.file("preview.png"))));
    // zbarimg must read the 100 % image as the eleven digits given plus the check digit 2.
    EXPECT_EQ(RunTool("zbarimg", {"-q", "-Supca.enable=1", dir.file("preview.png")}), "UPC-A:036000291452\n");

    for (int zoom = 100; zoom <= 200; zoom += 25) {
        SCOPED_TRACE(std::to_string(zoom) + " %");
        window.preview()->SetZoomFactor(zoom);
        const QImage shown = window.page();
        // At 200 % one inch is 192 pixels. The row is (1 + 0.8/3) × 192 = 243.2, so 243, a third
        // of the way down the bars. The scan runs from 0.9 × 192 = 172.8, so 172, to (1 + 1.9 +
        // 0.1) × 192 = 576, which is 95 modules plus a tenth of an inch on each side.
        const double pixelsPerInch = ScreenDpi * zoom / 100.0;
        // The dark runs along a row through the bars (the page's frame left
        // out), against the bars on paper.
        const int y = static_cast<int>((top + height / 3) * pixelsPerInch);
        const int from = static_cast<int>((left - 0.1) * pixelsPerInch);
        const int to = static_cast<int>((left + 95 * module + 0.1) * pixelsPerInch);
        std::vector<std::pair<int, int>> runs;
        // A pixel darker than mid grey extends the last run when that run ends exactly at x;
        // otherwise it starts a new run. Any light pixel in between splits runs.
        for (int x = from; x < to; ++x) {
            bool dark = qGray(shown.pixel(x, y)) < 128;
            if (dark && (runs.empty() || runs.back().second != x)) runs.push_back({x, x + 1});
            else if (dark) runs.back().second = x + 1;
        }
        // There must be one dark run per bar, so bars that rounding merges or splits fail here.
        ASSERT_EQ(runs.size(), bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            // A 0.02-inch module is 3.84 pixels at 200 %. Each run's width and left edge must be
            // within one pixel of the bar's on paper.
            const double paper = (bars[i].second - bars[i].first) * pixelsPerInch;
            EXPECT_NEAR(runs[i].second - runs[i].first, paper, 1.0) << "bar " << i;
            EXPECT_NEAR(runs[i].first, bars[i].first * pixelsPerInch, 1.0) << "bar " << i;
        }
    }
}

TEST(Preview, PrinterOnlyRecordsAreLeftOutAndPreviewOnlyRecordsShown) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, [](TBaseReport& r) {
        r.SetFont("Arial", 14);
        r.PrintXY(1, 1, "Everywhere");
        // AllowPrinterOnly, AllowPreviewOnly and AllowAll set the destination for the records that
        // follow, until the next such call.
        r.AllowPrinterOnly();
        r.PrintXY(1, 2, "Printer only");
        r.AllowPreviewOnly();
        r.PrintXY(1, 3, "Preview only");
        r.AllowAll();
        r.PrintXY(1, 4, "Everywhere again");
    });
    TempDir dir;
    const QImage printed = printedPage(device, bytes, dir, 1);
    PreviewWindow window(bytes);
    const QImage shown = window.page();
    // This is a band around the text at that height. For 2 inches the base is 192, so the band
    // covers rows 172 to 198 and columns 48 to 600.
    auto line = [](double inches) {
        const int base = static_cast<int>(inches * ScreenDpi);
        return Rect(ScreenDpi / 2, base - 20, 600, base + 6);
    };
    // The preview leaves out the printer-only line and shows the preview-only one. The PDF does
    // the opposite, and both show the two lines meant for everywhere.
    EXPECT_TRUE(anyInk(shown, line(1)));
    EXPECT_FALSE(anyInk(shown, line(2)));
    EXPECT_TRUE(anyInk(shown, line(3)));
    EXPECT_TRUE(anyInk(shown, line(4)));
    EXPECT_TRUE(anyInk(printed, line(1)));
    EXPECT_TRUE(anyInk(printed, line(2)));
    EXPECT_FALSE(anyInk(printed, line(3)));
    EXPECT_TRUE(anyInk(printed, line(4)));
}

TEST(Preview, PagesMoveWithinTheReport) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, [](TBaseReport& r) {
        for (int page = 1; page <= 3; ++page) {
            // NewPage comes only between pages, so the report has three pages and no blank one at
            // the start.
            if (page > 1) r.NewPage();
            r.PrintXY(1, 1, "Page " + std::to_string(page));
        }
    });
    PreviewWindow window(bytes);
    TFilePreview* preview = window.preview();
    int changes = 0;
    // The form's own handler is kept and called from the counting one, so the page label still
    // updates.
    const TNotifyEvent shown = preview->OnPageChange;
    preview->OnPageChange = [&](TObject* sender) {
        ++changes;
        shown(sender);
    };
    preview->NextPage();
    preview->NextPage();
    EXPECT_EQ(preview->CurrentPage(), 3);
    EXPECT_EQ(window->PageLabel->Caption(), "Page 3 of 3");
    // Past the last page, the page stays at 3 and no change is reported, so only the two real
    // moves are counted.
    preview->NextPage();
    EXPECT_EQ(preview->CurrentPage(), 3);
    EXPECT_EQ(changes, 2);

    // With a step of 2 from page 2, PrevPage would pass the first page; the page lands on 1.
    preview->SetPageInc(2);
    preview->PlayPage(2);
    preview->PrevPage();
    EXPECT_EQ(preview->CurrentPage(), 1);

    // Typed entries, left with Enter: a page past the end shows the last
    // page; a blank entry shows the value in effect again; a text the rule
    // for typed numbers refuses is refused naming the entry and stays in it
    // while the page and the zoom stay as they were.
    const std::string page = "Page # takes a whole number from 1 to 9,999.";
    const std::string zoom = "Zoom % takes a number like 1.5, at most 999.9.";
    struct Entry {
        TEdit* TRSPreviewForm::*box;
        std::string text;
        std::string refusal;  // none: taken
        std::string shows;    // the entry afterwards
        double value;         // the page or the zoom afterwards
    } entries[] = {
        {&TRSPreviewForm::PageEdit, "2", "", "2", 2},
        {&TRSPreviewForm::PageEdit, "99", "", "3", 3},
        {&TRSPreviewForm::PageEdit, "abc", page, "abc", 3},
        {&TRSPreviewForm::PageEdit, "1e3", page, "1e3", 3},
        {&TRSPreviewForm::PageEdit, "1,2", page, "1,2", 3},
        {&TRSPreviewForm::PageEdit, "-4", page, "-4", 3},
        {&TRSPreviewForm::PageEdit, "", "", "3", 3},
        {&TRSPreviewForm::ZoomEdit, "seventy", zoom, "seventy", 100},
        {&TRSPreviewForm::ZoomEdit, "1e2", zoom, "1e2", 100},
        {&TRSPreviewForm::ZoomEdit, "12,34", zoom, "12,34", 100},
        {&TRSPreviewForm::ZoomEdit, "75", "", "75.0", 75},
        {&TRSPreviewForm::ZoomEdit, " ", "", "75.0", 75},
    };
    // Each entry is typed through a member pointer to one of the form's edits, and Enter leaves
    // it. An OK answer is scripted only when a refusal is expected. Unanswered being 0 shows that
    // each scripted answer was used.
    for (const Entry& e : entries) {
        SCOPED_TRACE("typed \"" + e.text + "\"");
        TEdit* box = window.operator->()->*e.box;
        TDialogScript script;
        if (!e.refusal.empty()) script.Answer(mrOk);
        box->SetFocus();
        box->SetText(e.text);
        pressEnter();
        std::vector<std::string> shown;
        for (const TDialogRequest& request : script.Shown())
            shown.push_back(request.Text);
        // The messages shown must be exactly the expected refusal, or none at all.
        EXPECT_EQ(shown, e.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{e.refusal});
        EXPECT_EQ(script.Unanswered(), 0u);
        EXPECT_EQ(box->Text(), e.shows);
        // The page box is checked against the current page, and the zoom box against the zoom
        // factor.
        EXPECT_DOUBLE_EQ(box == window->PageEdit ? preview->CurrentPage() : preview->ZoomFactor(), e.value);
    }
    // The current page again draws nothing.
    const int before = changes;
    window->PageEdit->SetText("3");
    // PageEditExit is called directly, as leaving the box would call it; entering the page already
    // shown fires no page change.
    window->PageEditExit(nullptr);
    EXPECT_EQ(changes, before);
}

TEST(Preview, KeysScrollThePage) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, twoPages);
    PreviewWindow window(bytes, [](TFilePreview& p) { p.SetZoomFactor(200); });
    TControlScrollBar* vertical = window->ScrollBox1->VertScrollBar();
    TControlScrollBar* horizontal = window->ScrollBox1->HorzScrollBar();
    Word key = VK_END;
    // Ctrl+End scrolls to the bottom and sets key to 0 to mark it handled.
    window->FormKeyDown(nullptr, key, TShiftState{ssCtrl});
    EXPECT_EQ(key, 0);
    EXPECT_GT(vertical->Position(), 0);
    const int bottom = vertical->Position();
    // At the bottom, a further Down leaves the position unchanged.
    key = VK_DOWN;
    window->FormKeyDown(nullptr, key, TShiftState{});
    EXPECT_EQ(vertical->Position(), bottom);
    // Home without Ctrl returns to the top.
    key = VK_HOME;
    window->FormKeyDown(nullptr, key, TShiftState{});
    EXPECT_EQ(vertical->Position(), 0);

    key = VK_RIGHT;
    // Shift+Ctrl+Right moves the horizontal position to the scroll box's width.
    window->FormKeyDown(nullptr, key, TShiftState{ssShift, ssCtrl});
    EXPECT_EQ(horizontal->Position(), window->ScrollBox1->Width());
    key = VK_RIGHT;
    window->FormKeyDown(nullptr, key, TShiftState{});
    EXPECT_EQ(key, VK_RIGHT);  // plain Right stays with the entries
    EXPECT_EQ(horizontal->Position(), window->ScrollBox1->Width());
}

TEST(Preview, MonochromeAndShadowExcludeEachOther) {
    TFilePreview preview(nullptr);
    TDialogScript script;
    // Two OK answers are scripted, one for each refusal message that follows.
    script.Answer(mrOk).Answer(mrOk);
    preview.SetShadowDepth(4);
    // With shadows on, monochrome is refused and stays false.
    preview.SetMonochrome(true);
    EXPECT_FALSE(preview.Monochrome());
    preview.SetShadowDepth(0);
    preview.SetMonochrome(true);
    // With monochrome on, a shadow depth is refused and stays 0.
    preview.SetShadowDepth(3);
    EXPECT_EQ(preview.ShadowDepth(), 0);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].Text, "Monochrome not allowed while shadows are in effect.\rChange ShadowDepth to 0 first");
    EXPECT_EQ(script.Shown()[1].Text, "Shadows not allowed while monochrome in effect.\rChange Monochrome to false first");
}

TEST(Preview, AMonochromePageIsBlackAndWhite) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, twoPages);
    PreviewWindow window(bytes, [](TFilePreview& p) { p.SetMonochrome(true); });
    EXPECT_TRUE(window.preview()->PageBitmap()->Monochrome());
    const QImage shown = window.page();
    // The filled box spans inches 1 to 4 across and 2 to 3 down; it must still show ink in black
    // and white.
    EXPECT_TRUE(anyInk(shown, Rect(96, 2 * 96, 4 * 96, 3 * 96)));
}

TEST(Preview, StartWithoutAScrollBoxRaises) {
    TFilePreview preview(nullptr);
    // Start needs the preview's scroll box, and a preview built outside a form has none set, so
    // Start throws.
    EXPECT_THROW(preview.Start(), EDazedeVedodev);
}

TEST(Preview, AMarginSurroundsThePageOnEverySide) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, twoPages);
    PreviewWindow window(bytes, [](TFilePreview& p) { p.SetMarginPercent(1); });
    const int margin = 8;  // 1 % of 816 pixels
    // The page image is offset by the margin from the left and the top. The scroll ranges add it
    // on both sides: 816 + 16 = 832 across and 1056 + 16 = 1072 down.
    EXPECT_EQ(window.preview()->PageImage()->Left(), margin);
    EXPECT_EQ(window.preview()->PageImage()->Top(), margin);
    EXPECT_EQ(window->ScrollBox1->HorzScrollBar()->Range(), 816 + 2 * margin);
    EXPECT_EQ(window->ScrollBox1->VertScrollBar()->Range(), 1056 + 2 * margin);
}

TEST(Preview, AShadowFallsRightAndBelowThePage) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, twoPages);
    PreviewWindow window(bytes, [](TFilePreview& p) {
        p.SetZoomFactor(50);
        p.SetShadowDepth(6);
    });
    const QImage shown = window.page();
    KeepPicture(shown, "preview-shadow");
    // At 50 % the page is 408 by 528, and the shadow adds 6 pixels to each.
    ASSERT_EQ(shown.width(), 408 + 6);
    ASSERT_EQ(shown.height(), 528 + 6);
    const int right = shown.width() - 1, bottom = shown.height() - 1;
    // The right column, the bottom row and the bottom-right corner are shadow.
    EXPECT_TRUE(IsInk(shown.pixel(right, 300)));
    EXPECT_TRUE(IsInk(shown.pixel(200, bottom)));
    EXPECT_TRUE(IsInk(shown.pixel(right, bottom)));
    // The corners beside the shadow show the scroll box behind the page.
    EXPECT_FALSE(IsInk(shown.pixel(right, 2)));
    EXPECT_FALSE(IsInk(shown.pixel(2, bottom)));
    // Mid-page at (300, 300) is blank page, not shadow.
    EXPECT_FALSE(IsInk(shown.pixel(300, 300)));
}

TEST(Preview, ALandscapePageIsShownWide) {
    TRSDevice device({pdfPrinter()}, "PDF");
    const std::string bytes = record(device, [](TBaseReport& r) {
        r.PrintXY(1, 1, "Portrait");
        // SetOrientation before NewPage makes the second page landscape.
        r.SetOrientation(TOrientation::poLandScape);
        r.NewPage();
        r.PrintXY(1, 1, "Landscape");
    });
    // The page's orientation reaches the preview's printer device.
    PreviewWindow window(bytes, [&](TFilePreview& p) { p.SetDevice(&device); });
    // The portrait page is 816 wide. The landscape page swaps to 1056 by 816, and going back
    // restores the portrait width.
    EXPECT_EQ(window.preview()->PageBitmap()->Width(), 816);
    window.preview()->NextPage();
    EXPECT_EQ(window.preview()->PageBitmap()->Width(), 1056);
    EXPECT_EQ(window.preview()->PageBitmap()->Height(), 816);
    window.preview()->PrevPage();
    EXPECT_EQ(window.preview()->PageBitmap()->Width(), 816);
}
