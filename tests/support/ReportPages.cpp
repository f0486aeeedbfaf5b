/*
 * Plays a report's recorded page stream through a player that records instead of drawing, so tests
 * can check what each page would show. RecordingPlayer overrides the text and line calls of
 * TFilePrinter and appends text items and rules, stamped with the page being played, to a
 * ReportPages that the caller owns. CaptureReport answers the setup dialog with Preview through a
 * dialog script, takes the bytes the preview window plays, closes the preview and decodes those
 * bytes. The ReportPages queries and Cells then read the items back by page, baseline and tab
 * stop, and Cells reports misplaced text as test failures.
 */
#include "support/ReportPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "os/Paths.h"
#include "reporting/RSDevice.h"
#include "reporting/RSFPrint.h"
#include "reporting/RSPreFrm.h"
#include "reporting/RSPreview.h"
#include "reporting/RSSetFrm.h"
#include "support/FileBytes.h"
#include "support/PageImages.h"
#include "support/TempDir.h"
#include "ui/DialogResponder.h"
#include "ui/StdCtrls.h"

namespace {

// The stream player, recording what it would draw instead of drawing it.
class RecordingPlayer : public TFilePrinter {
public:
    // Into must outlive the player, because every drawing call appends to it.
    explicit RecordingPlayer(ReportPages& Into) : TFilePrinter(nullptr), into_(Into) {}

    // PageCount ends as the highest page number played. page_ stamps everything recorded until the
    // next page starts. The base call still reads the page, so its records reach the overrides
    // below.
    void PlayPage(int PageNum) override {
        page_ = PageNum;
        into_.PageCount = std::max(into_.PageCount, PageNum);
        TFilePrinter::PlayPage(PageNum);
    }
    // The item spans from X to X plus the measured width. For example, a text 0.5 wide at X = 1
    // covers 1 to 1.5.
    void PrintLeftInch(const std::string& Text, double X) override { text(Text, X, X + TextWidth(Text)); }
    // Here X is the right edge, so the item starts one text width to its left.
    void PrintRightInch(const std::string& Text, double X) override { text(Text, X - TextWidth(Text), X); }
    void PrintCenterInch(const std::string& Text, double X) override {
        // A text 1.0 wide centred at X = 4 is recorded from 3.5 to 4.5.
        const double w = TextWidth(Text);
        text(Text, X - w / 2, X + w / 2);
    }
    // A block keeps the whole width it was given, however wide its text measures.
    void PrintBlockInch(const std::string& Text, double X, double Width) override { text(Text, X, X + Width); }
    // The clipping rectangle is not kept: the text is where it starts.
    void TextRect(const TRect&, double X, double Y, const std::string& Text) override {
        if (Text.empty()) return;
        // This baseline comes from the Y argument, while text() uses YPos().
        into_.Items.push_back({page_, X, X + TextWidth(Text), Y, FontName(), Bold(), Italic(), FontSize(), Text});
    }
    void MoveTo(double X, double Y) override {
        // Moving the pen records nothing. It only sets the start of the next LineTo.
        penX_ = X;
        penY_ = Y;
    }
    void LineTo(double X, double Y) override {
        // The segment runs from the pen to (X, Y) with the flag false. The pen then moves to the
        // end, so a chain of LineTo calls records connected segments.
        into_.Rules.push_back({page_, penX_, penY_, X, Y, false});
        MoveTo(X, Y);
    }
    // Rectangles, tab rectangles and fills are all recorded as boxes with the flag true, so the
    // rules cannot tell them apart.
    void Rectangle(double X1, double Y1, double X2, double Y2) override { box(X1, Y1, X2, Y2); }
    void TabRectangle(double X1, double Y1, double X2, double Y2) override { box(X1, Y1, X2, Y2); }
    void FillRect(double X1, double Y1, double X2, double Y2) override { box(X1, Y1, X2, Y2); }

private:
    void text(const std::string& Text, double Left, double Right) {
        if (Text.empty()) return;  // an empty cell shows nothing
        // The baseline is the player's current line position, YPos().
        into_.Items.push_back({page_, Left, Right, YPos(), FontName(), Bold(), Italic(), FontSize(), Text});
    }
    void box(double X1, double Y1, double X2, double Y2) { into_.Rules.push_back({page_, X1, Y1, X2, Y2, true}); }

    ReportPages& into_;
    int page_ = 0;
    double penX_ = 0, penY_ = 0;
};

// The bytes the preview window plays.
std::string previewBytes(TRSPreviewForm& Preview) {
    TFilePreview* player = Preview.FilePreview1;
    // In user or memory mode the stream is read whole from the start. Its position is then put
    // back, so the preview carries on playing from where it was.
    if (player->StreamMode() == smUser || player->StreamMode() == smMemory) {
        TStream* stream = player->Stream();
        if (stream) {
            const std::int64_t at = stream->Position();
            std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
            stream->SetPosition(0);
            stream->Read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            stream->SetPosition(at);
            return bytes;
        }
    }
    // In every other mode the bytes are those of the file the player names.
    return fileBytes(player->FileName());
}

// Two coordinates count as the same within 0.02 either way. For example, 1.00 and 1.015 match, and
// 1.00 and 1.03 do not.
bool near(double A, double B) { return std::fabs(A - B) < 0.02; }

}  // namespace

// Page 0 stands for every page.
std::vector<ReportTextItem> ReportPages::On(int Page) const {
    std::vector<ReportTextItem> items;
    for (const ReportTextItem& item : Items)
        if (Page == 0 || item.Page == Page) items.push_back(item);
    return items;
}

// Items within 0.02 of Baseline are sorted left to right and trimmed, giving a line's texts in
// reading order.
std::vector<std::string> ReportPages::LineAt(int Page, double Baseline) const {
    std::vector<ReportTextItem> items;
    for (const ReportTextItem& item : On(Page))
        if (std::abs(item.Baseline - Baseline) < 0.02) items.push_back(item);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.Left < b.Left; });
    std::vector<std::string> texts;
    for (const ReportTextItem& item : items) texts.push_back(Trim(item.Text));
    return texts;
}

// Returns the first item whose text matches exactly, or null. The pointer points into Items and
// stays valid only while Items is unchanged.
const ReportTextItem* ReportPages::Find(const std::string& Text) const {
    for (const ReportTextItem& item : Items)
        if (item.Text == Text) return &item;
    return nullptr;
}

// Same as Find, but searching from the end, so it finds the last match.
const ReportTextItem* ReportPages::FindLast(const std::string& Text) const {
    for (auto it = Items.rbegin(); it != Items.rend(); ++it)
        if (it->Text == Text) return &*it;
    return nullptr;
}

std::vector<std::string> ReportPages::Texts(int Page) const {
    std::vector<std::string> texts;
    for (const ReportTextItem& item : On(Page))
        texts.push_back(item.Text);
    return texts;
}

// Device, stream mode and stream are set before Execute, which plays every page into pages. input
// and dir live until the call returns, so they outlive Execute. The output file is named inside
// that temporary folder.
ReportPages DecodeReportStream(const std::string& Bytes) {
    ReportPages pages;
    TempDir dir;
    TStringStream input(Bytes);
    RecordingPlayer player(pages);
    player.SetDevice(GlobalReportDevice());
    player.SetStreamMode(smUser);
    player.SetStream(&input);
    player.SetOutputFileName(dir.file("decoded.pdf"));
    player.Execute();
    return pages;
}

std::string PreviewStreamBytes(TRSPreviewForm& Preview) { return previewBytes(Preview); }

ReportPages CaptureReport(const std::function<void()>& Start) {
    std::vector<std::string> captured;
    TDialogScript script;
    // The first dialog is the report's setup. Choosing Preview makes the report open its preview
    // window rather than print.
    script.Answer([](TForm& f) {
        auto& setup = dynamic_cast<TRSSetupForm&>(f);
        setup.PreviewRB->SetChecked(true);
        setup.OKBB->Click();
    });
    // The second dialog is the preview. Its bytes are taken while it is still open, and Done then
    // closes it so Start can return.
    script.Answer([&](TForm& f) {
        auto& preview = dynamic_cast<TRSPreviewForm&>(f);
        captured.push_back(previewBytes(preview));
        preview.SBDone->Click();
    });
    Start();
    EXPECT_EQ(script.Unanswered(), 0u) << "the report did not reach its preview";
    // If no preview was captured, or more than one was, the result is empty and the expectation
    // above has already failed.
    if (captured.size() != 1) return {};
    return DecodeReportStream(captured.front());
}

void PrintReportToPdf(const std::function<void()>& Start, const std::string& PdfFile) {
    // The PDF printer is selected first, so the setup's file output produces a PDF.
    EXPECT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
    TDialogScript script;
    script.Answer([&](TForm& f) {
        auto& setup = dynamic_cast<TRSSetupForm&>(f);
        setup.FileRB->SetChecked(true);
        setup.FileNameED->SetText(PdfFile);
        setup.OKBB->Click();
    });
    Start();
    EXPECT_EQ(script.Unanswered(), 0u);
    EXPECT_TRUE(os::FileExists(PdfFile)) << PdfFile;
    const QImage first = RenderPdfPage(PdfFile, 1, 100);
    EXPECT_FALSE(first.isNull());
    std::string png = PdfFile;
    // The last four characters are replaced, so PdfFile must have at least four. For example,
    // "out.pdf" becomes "out.png".
    png.replace(png.size() - 4, 4, ".png");
    first.save(QString::fromStdString(png));
}

std::string ReportOutputFile(const std::string& Name) {
    // The reports folder sits under QUENMARK_ROOT when that is set, and under the current folder
    // otherwise. It is created if it is missing.
    const char* root = std::getenv("QUENMARK_ROOT");
    const std::string folder = std::string(root ? root : ".") + "/reports";
    os::ForceDirectories(folder);
    return folder + "/" + Name;
}

// With -layout and "-", pdftotext writes the text to standard output, keeping the column layout.
std::string PdfText(const std::string& PdfFile) { return RunTool("pdftotext", {"-layout", PdfFile, "-"}); }

std::vector<std::vector<std::string>> Cells(const ReportPages& Pages, const std::vector<ReportStop>& Stops,
                                            double FromY, double ThruY, int Page, double PrintableRight) {
    // Lines by page, then baseline.
    std::map<std::pair<int, long>, std::vector<const ReportTextItem*>> lines;
    for (const ReportTextItem& item : Pages.Items) {
        if (Page != 0 && item.Page != Page) continue;
        if (item.Baseline <= FromY || item.Baseline > ThruY) continue;
        // Only baselines in (FromY, ThruY] are kept. The key rounds each baseline to hundredths,
        // so 2.300 and 2.304 both map to 230 and share a row. Map order yields rows by page, then
        // by baseline.
        lines[{item.Page, std::lround(item.Baseline * 100)}].push_back(&item);
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& [where, items] : lines) {
        std::vector<std::string> row(Stops.size());
        for (const ReportTextItem* item : items) {
            EXPECT_LE(item->Right, PrintableRight + 0.01)
                << "\"" << item->Text << "\" reaches beyond the printable width on page " << where.first;
            bool placed = false;
            for (std::size_t i = 0; i < Stops.size() && !placed; ++i) {
                const ReportStop& stop = Stops[i];
                // A right-aligned stop matches an item's right edge against Pos + Width. Any other
                // stop matches the item's left edge against Pos. Each item goes to the first stop
                // that matches.
                if (stop.Right ? near(item->Right, stop.Pos + stop.Width) : near(item->Left, stop.Pos)) {
                    // Items that land on the same stop in one row are joined in the order they
                    // were recorded.
                    row[i] += item->Text;
                    placed = true;
                }
            }
            EXPECT_TRUE(placed) << "\"" << item->Text << "\" at " << item->Left << "-" << item->Right
                                << " is in no tab stop (page " << where.first << ", baseline "
                                << item->Baseline << ")";
        }
        // A row is kept even when some of its items fit no stop, so the rows that follow keep
        // their positions.
        rows.push_back(row);
    }
    return rows;
}
