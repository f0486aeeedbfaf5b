/*
 * Reads PDF pages back with the poppler command-line tools run through QProcess, then scans
 * pictures for ink, its bounds and its separate patches, and compares two pictures both ways
 * within a pixel tolerance. The scans that take an area first pass it through wholeOr, so an empty
 * area means the whole picture and no loop leaves the image. Ink is whatever IsInk calls darker
 * than the grey threshold.
 */
#include "support/PageImages.h"

#include <QBackingStore>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/TempDir.h"

namespace {

// A tool still running after this many milliseconds counts as failed, and RunTool then returns
// empty output.
constexpr int ToolTimeoutMs = 60000;

TRect wholeOr(const QImage& image, const TRect& area) {
    const TRect whole{0, 0, image.width(), image.height()};
    // An empty area stands for the whole picture, and any other area is clipped to it, so callers'
    // loops never read pixels outside the image.
    return area.IsEmpty() ? whole : IntersectRect(area, whole);
}

std::vector<bool> inkMask(const QImage& image, int threshold) {
    std::vector<bool> mask(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask[static_cast<std::size_t>(y) * image.width() + x] = IsInk(image.pixel(x, y), threshold);
    return mask;
}

// The first ink pixel of `from` with no ink of `to` within tolerance.
bool findStray(const QImage& from, const std::vector<bool>& fromInk, const QImage& to, const std::vector<bool>& toInk,
               int tolerance, TPoint& stray) {
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x) {
            if (!fromInk[static_cast<std::size_t>(y) * from.width() + x]) continue;
            bool near = false;
            // Searches the square of side 2*tolerance+1 around the pixel and stops at the first
            // ink it finds; positions outside `to` count as no ink. A tolerance of 0 asks for ink
            // at the very same pixel.
            for (int dy = -tolerance; dy <= tolerance && !near; ++dy)
                for (int dx = -tolerance; dx <= tolerance && !near; ++dx) {
                    const int tx = x + dx, ty = y + dy;
                    near = tx >= 0 && ty >= 0 && tx < to.width() && ty < to.height() &&
                           toInk[static_cast<std::size_t>(ty) * to.width() + tx];
                }
            if (!near) {
                stray = {x, y};
                return true;
            }
        }
    return false;
}

}  // namespace

std::string RunTool(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QString::fromStdString(program), list);
    // waitForFinished is false when the program could not start, failed, or ran past the timeout.
    // Each of these gives an empty string, which the PDF helpers read as no result.
    if (!process.waitForFinished(ToolTimeoutMs)) return {};
    return process.readAllStandardOutput().toStdString();
}

QImage RenderPdfPage(const std::string& pdfFile, int page, int dpi) {
    TempDir dir;
    const std::string base = dir.file("page");
    const std::string number = std::to_string(page);
    // Setting both -f and -l to the page renders that page alone, and -singlefile makes pdftoppm
    // write exactly base plus .png. The picture is loaded before dir is removed; when the tool
    // failed there is no file, and the image is null.
    RunTool("pdftoppm", {"-r", std::to_string(dpi), "-f", number, "-l", number, "-png", "-singlefile", pdfFile, base});
    return QImage(QString::fromStdString(base + ".png"));
}

int PdfPageCount(const std::string& pdfFile) {
    const QString info = QString::fromStdString(RunTool("pdfinfo", {pdfFile}));
    // pdfinfo prints a line such as "Pages: 3". When that line is missing, the count is 0.
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

TSize PdfPageSize(const std::string& pdfFile, int page) {
    const std::string number = std::to_string(page);
    const QString info = QString::fromStdString(RunTool("pdfinfo", {"-f", number, "-l", number, pdfFile}));
    // The expression includes the page number, so the line of another page cannot match. Sizes
    // round to the nearest point: 595.276 x 841.89 gives 595 x 842.
    const QRegularExpressionMatch m =
        QRegularExpression("Page\\s+" + QString::number(page) + " size:\\s+([\\d.]+) x ([\\d.]+)").match(info);
    if (!m.hasMatch()) return {};
    return {static_cast<int>(std::lround(m.captured(1).toDouble())), static_cast<int>(std::lround(m.captured(2).toDouble()))};
}

bool IsInk(QRgb pixel, int threshold) { return qGray(pixel) < threshold; }

TRect InkBounds(const QImage& image, const TRect& area, int threshold) {
    const TRect r = wholeOr(image, area);
    // The bounds start inverted, left at the area's right edge and right at its left, so the first
    // ink pixel sets all four. With no ink, right stays at or below left and an empty rectangle is
    // returned. A single ink pixel at (3,4) gives (3,4)-(4,5).
    int left = r.Right, top = r.Bottom, right = r.Left, bottom = r.Top;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            if (!IsInk(image.pixel(x, y), threshold)) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    if (right <= left) return {};
    return {left, top, right, bottom};
}

std::vector<TRect> InkBoxes(const QImage& image, const TRect& area, int threshold) {
    const TRect r = wholeOr(image, area);
    const int w = image.width();
    std::vector<bool> seen(static_cast<std::size_t>(w) * image.height());
    std::vector<TRect> boxes;
    std::vector<TPoint> stack;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            if (seen[at] || !IsInk(image.pixel(x, y), threshold)) continue;
            TRect box{x, y, x + 1, y + 1};
            seen[at] = true;
            stack.push_back({x, y});
            // The flood fill keeps an explicit stack, so a large patch cannot overflow the call
            // stack. Each pixel is marked when it is pushed, so none is pushed twice.
            while (!stack.empty()) {
                const TPoint p = stack.back();
                stack.pop_back();
                box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X + 1),
                       std::max(box.Bottom, p.Y + 1)};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.X + dx, ny = p.Y + dy;
                        // Neighbours outside the area are not followed, so a patch crossing the
                        // area's edge is cut there and its box stays inside the area.
                        if (nx < r.Left || ny < r.Top || nx >= r.Right || ny >= r.Bottom) continue;
                        const std::size_t n = static_cast<std::size_t>(ny) * w + nx;
                        if (seen[n] || !IsInk(image.pixel(nx, ny), threshold)) continue;
                        seen[n] = true;
                        stack.push_back({nx, ny});
                    }
            }
            boxes.push_back(box);
        }
    std::sort(boxes.begin(), boxes.end(), [](const TRect& a, const TRect& b) {
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    return boxes;
}

bool SameInk(const QImage& a, const QImage& b, int tolerance, std::string* why, int threshold) {
    if (a.size() != b.size()) {
        if (why)
            *why = "sizes differ: " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
                   std::to_string(b.width()) + "x" + std::to_string(b.height());
        return false;
    }
    // Both directions are checked, because ink found only in the second picture passes the first
    // scan unnoticed.
    const std::vector<bool> inkA = inkMask(a, threshold), inkB = inkMask(b, threshold);
    TPoint stray;
    if (findStray(a, inkA, b, inkB, tolerance, stray)) {
        if (why) *why = "ink of the first picture at " + std::to_string(stray.X) + "," + std::to_string(stray.Y) + " is missing in the second";
        return false;
    }
    if (findStray(b, inkB, a, inkA, tolerance, stray)) {
        if (why) *why = "ink of the second picture at " + std::to_string(stray.X) + "," + std::to_string(stray.Y) + " is missing in the first";
        return false;
    }
    return true;
}

bool WithinPixels(const TRect& a, const TRect& b, int tolerance) {
    return std::abs(a.Left - b.Left) <= tolerance && std::abs(a.Top - b.Top) <= tolerance &&
           std::abs(a.Right - b.Right) <= tolerance && std::abs(a.Bottom - b.Bottom) <= tolerance;
}

std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + ")";
}

QImage ShownOnScreen(QWidget* widget) {
    QWidget* window = widget->window();
    // Only a backing store that draws into a QImage can be copied; any other kind of paint device,
    // or none at all, gives a null image.
    QPaintDevice* device = window->backingStore() ? window->backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return {};
    const QRect onWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return static_cast<QImage*>(device)->copy(onWindow).convertToFormat(QImage::Format_RGB32);
}

int PixelsOtherThan(const QImage& image, QRgb background, const TRect& area) {
    const TRect r = wholeOr(image, area);
    // A pixel counts when any one channel is more than 40 away from the background's. On white,
    // (220,255,255) differs by 35 and is skipped, while (200,255,255) differs by 55 and counts.
    auto apart = [](int a, int b) { return std::abs(a - b) > 40; };
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const QRgb p = image.pixel(x, y);
            count += apart(qRed(p), qRed(background)) || apart(qGreen(p), qGreen(background)) ||
                     apart(qBlue(p), qBlue(background));
        }
    return count;
}

void KeepPicture(const QImage& image, const std::string& name) {
    const char* folder = std::getenv("QM_TEST_PICTURES");
    // When the variable is unset or empty, nothing is written. The folder is created when missing,
    // and a failed save is not reported.
    if (!folder || !*folder) return;
    QDir().mkpath(QString::fromUtf8(folder));
    image.save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png");
}
