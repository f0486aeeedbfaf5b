/*
 * Implements the drawing attributes (font, pen, brush), a canvas that draws through a device
 * context, and three graphic holders: bitmaps, icons and pictures. Every attribute setter goes
 * through change(), which fires Changed and then OnChange. The canvas hooks those handlers to
 * clear its cached flags, and requireDC re-selects only the stale objects before each drawing
 * call, which is wrapped in OnChanging/OnChange. A bitmap owns one QImage for its whole life, plus
 * a device context and a canvas over it, and calls releaseCanvas before its pixels are read or
 * replaced. A picture owns one graphic and forwards that graphic's change events as its own.
 */
#include "ui/Graphics.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "base/Streams.h"
#include "os/Paths.h"
#include "ui/BitmapBits.h"
#include "ui/Devices.h"
#include "ui/IconFile.h"

// ---------------------------------------------------------------- graphics objects

void TGraphicsObject::Changed() {
    // Fires only when a handler is set; TCanvas installs handlers here that mark its selected
    // font, pen or brush as stale.
    if (OnChange) OnChange(this);
}

namespace {

// Windows' MulDiv: a * b / c rounded half away from zero.
int mulDiv(int a, int b, int c) {
    // A zero divisor yields -1 instead of dividing.
    if (c == 0) return -1;
    // Computed in double so a * b cannot overflow int; e.g. mulDiv(-11, 72, 96) gives -8.25, which
    // the next line rounds to -8.
    double v = static_cast<double>(a) * b / c;
    // Exact halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Source through Self's own typed Assign when it is of Self's class, else as
// the class library's persistent object assigns (or refuses) it.
template <class T>
void assignAs(T* Self, const TPersistent* Source) {
    // The typed overload runs when Source is a T or derives from one; otherwise the base class's
    // Assign decides.
    if (auto* same = dynamic_cast<const T*>(Source))
        Self->Assign(*same);
    else
        Self->TPersistent::Assign(Source);
}

}  // namespace

TFont::TFont() = default;

void TFont::Assign(const TPersistent* Source) { assignAs(this, Source); }

void TFont::Assign(const TFont& s) {
    // Assigning a font to itself returns early and fires no change.
    if (&s == this) return;
    // The attributes are copied but pixelsPerInch_ is not. When the resolutions differ, Height is
    // derived again from the source's point size: Height -16 at 96 dpi is 12 points, which at 120
    // dpi gives -mulDiv(12, 120, 72) = -20.
    attrs_ = s.attrs_;
    // A font assigned across resolutions keeps its (whole) point size.
    if (s.pixelsPerInch_ != pixelsPerInch_) attrs_.Height = -mulDiv(s.Size(), pixelsPerInch_, 72);
    // Fires even when nothing differed, unlike the setters, which go through change().
    Changed();
}

void TFont::SetName(const std::string& v) {
    // An empty name is ignored, and change() fires only on a real difference.
    if (!v.empty()) change(attrs_.Name, v);
}

// Height is stored negative, so it is negated: -11 at 96 dpi gives -mulDiv(-11, 72, 96) = 8
// points.
int TFont::Size() const { return -mulDiv(attrs_.Height, 72, pixelsPerInch_); }

// For example, 10 points at 96 dpi gives mulDiv(10, 96, 72) = 13, stored as Height -13, and Size
// reads that back as 10.
void TFont::SetSize(int points) { SetHeight(-mulDiv(points, pixelsPerInch_, 72)); }

void TFont::SetHeight(int pixels) { change(attrs_.Height, pixels); }

void TFont::SetColor(TColor v) { change(attrs_.Color, v); }

void TFont::SetStyle(TFontStyles v) { change(attrs_.Style, v); }

void TFont::SetPitch(TFontPitch v) { change(attrs_.Pitch, v); }

void TFont::SetCharset(TFontCharset v) { change(attrs_.Charset, v); }

void TFont::SetOrientation(int tenthsOfDegree) { change(attrs_.Orientation, tenthsOfDegree); }

void TFont::SetPixelsPerInch(int v) {
    // Values of zero or below are ignored, which keeps Size's divisor non-zero. Height is not
    // rescaled and no change fires, so Size reads the same pixel height at the new resolution.
    if (v > 0) pixelsPerInch_ = v;
}

// Only the attributes are compared, so fonts with equal Height at different resolutions are equal.
bool TFont::operator==(const TFont& o) const { return attrs_ == o.attrs_; }

void TPen::Assign(const TPersistent* Source) { assignAs(this, Source); }

void TPen::Assign(const TPen& s) {
    if (&s == this) return;
    attrs_ = s.attrs_;
    Changed();
}

void TPen::SetColor(TColor v) { change(attrs_.Color, v); }

void TPen::SetWidth(int v) {
    // Negative widths are ignored.
    if (v >= 0) change(attrs_.Width, v);
}

void TPen::SetStyle(TPenStyle v) { change(attrs_.Style, v); }

void TPen::SetMode(TPenMode v) { change(attrs_.Mode, v); }

void TBrush::Assign(const TPersistent* Source) { assignAs(this, Source); }

void TBrush::Assign(const TBrush& s) {
    if (&s == this) return;
    attrs_ = s.attrs_;
    Changed();
}

void TBrush::SetColor(TColor v) {
    // Returns early only for the same colour on a non-clear brush; a clear brush given its own
    // colour still turns solid and fires.
    if (v == attrs_.Color && attrs_.Style != bsClear) return;
    attrs_.Color = v;
    // Giving a clear brush a colour makes it solid, as the class library does.
    if (attrs_.Style == bsClear) attrs_.Style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle v) { change(attrs_.Style, v); }

void TBrush::SetBitmap(TBitmap* v) {
    // Only the pointer is stored; Changed fires every time, even for the same bitmap.
    attrs_.Bitmap = v;
    Changed();
}

// ---------------------------------------------------------------- canvas

void drawCrossedFrame(TCanvas* Canvas, const TRect& R) {
    // The rectangle uses both pen and brush. The diagonals end at Right - 1 and Bottom - 1 because
    // those edges are excluded, so the cross stays inside the frame.
    Canvas->Rectangle(R);
    Canvas->MoveTo(R.Left, R.Top);
    Canvas->LineTo(R.Right - 1, R.Bottom - 1);
    Canvas->MoveTo(R.Right - 1, R.Top);
    Canvas->LineTo(R.Left, R.Bottom - 1);
}

TCanvas::TCanvas() {
    // Each handler only clears a flag. requireDC re-selects lazily, so several attribute changes
    // between two drawing calls cost a single selection.
    font_.OnChange = [this](TGraphicsObject*) { fontValid_ = false; };
    pen_.OnChange = [this](TGraphicsObject*) { penValid_ = false; };
    brush_.OnChange = [this](TGraphicsObject*) { brushValid_ = false; };
}

// Delegating first installs the change handlers before SetHandle reads the font.
TCanvas::TCanvas(TDeviceContext* dc) : TCanvas() { SetHandle(dc); }

TCanvas::~TCanvas() = default;

TDeviceContext* TCanvas::Handle() {
    // A descendant's CreateHandle may set dc_; the base one does nothing, so the result can stay
    // nullptr.
    if (!dc_) CreateHandle();
    return dc_;
}

void TCanvas::SetHandle(TDeviceContext* dc) {
    // Setting the same context again keeps the cached selections.
    if (dc == dc_) return;
    dc_ = dc;
    // A new device holds none of this canvas's objects, so all three are selected again on the
    // next drawing call.
    fontValid_ = penValid_ = brushValid_ = false;
    if (dc_) {
        // Point sizes now follow the device's vertical resolution; the stored pixel Height is
        // unchanged.
        font_.SetPixelsPerInch(dc_->GetDeviceCaps(LOGPIXELSY));
        // A non-default alignment that was held while no device was set is pushed to the new
        // device; the default is not sent.
        if (textAlign_ != (TA_LEFT | TA_TOP)) dc_->SetTextAlign(textAlign_);
    }
}

// Needed when something else has changed the device's selections directly.
void TCanvas::Refresh() { fontValid_ = penValid_ = brushValid_ = false; }

namespace {

TLogFont logFontOf(const TFont& f) {
    TLogFont lf;
    lf.FaceName = f.Name();
    lf.Height = f.Height();
    // Only two weights are produced: bold or normal.
    lf.Weight = f.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.Italic = f.Style().Contains(fsItalic);
    lf.Underline = f.Style().Contains(fsUnderline);
    lf.StrikeOut = f.Style().Contains(fsStrikeOut);
    // Escapement and orientation take the same angle, so the baseline and the glyphs rotate
    // together.
    lf.Escapement = lf.Orientation = f.Orientation();
    lf.CharSet = f.Charset();
    // fpDefault, and any other value, maps to DEFAULT_PITCH.
    lf.PitchAndFamily = f.Pitch() == fpFixed ? FIXED_PITCH : f.Pitch() == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    return lf;
}

}  // namespace

void TCanvas::selectFont(TDeviceContext* dc) {
    // Grids assign their fonts afresh for every cell: a font the device
    // already holds is not realised again.
    TLogFont logFont = logFontOf(font_);
    // A device font equal by value is kept. The text colour is set every time because it is not
    // part of TLogFont.
    if (!dc->Font() || !(dc->Font()->LogFont() == logFont)) dc->SelectFont(CreateFontIndirect(logFont));
    dc->SetTextColor(ColorToRGB(font_.Color()));
    fontValid_ = true;
}

void TCanvas::selectPen(TDeviceContext* dc) {
    // Style, width and colour are selected in one call; the pen mode then sets the raster
    // operation.
    dc->SelectPen(pen_.Style(), pen_.Width(), ColorToRGB(pen_.Color()));
    dc->SetROP2(pen_.Mode());
    penValid_ = true;
}

void TCanvas::selectBrush(TDeviceContext* dc) {
    const QImage* pattern = nullptr;
    // An empty bitmap gives no pattern, so style and colour alone decide.
    if (brush_.Bitmap() && !brush_.Bitmap()->Empty()) pattern = &brush_.Bitmap()->Image();
    dc->SelectBrush(brush_.Style(), ColorToRGB(brush_.Color()), pattern);
    // Text and hatches get an opaque background only with a solid brush.
    if (brush_.Style() == bsSolid) {
        dc->SetBkColor(ColorToRGB(brush_.Color()));
        dc->SetBkMode(OPAQUE);
    } else {
        dc->SetBkMode(TRANSPARENT);
    }
    brushValid_ = true;
}

TDeviceContext* TCanvas::requireDC() {
    // Handle may create the context. Without one nothing is selected and the flags stay cleared
    // for later.
    TDeviceContext* dc = Handle();
    if (!dc) return nullptr;
    // Only stale objects are selected again, in the order font, pen, brush.
    if (!fontValid_) selectFont(dc);
    if (!penValid_) selectPen(dc);
    if (!brushValid_) selectBrush(dc);
    return dc;
}

void TCanvas::changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::changed() {
    if (OnChange) OnChange(this);
}

TPoint TCanvas::PenPos() {
    TDeviceContext* dc = Handle();
    // Without a device this returns a default TPoint.
    return dc ? dc->CurrentPosition() : TPoint{};
}

void TCanvas::SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }

TRect TCanvas::ClipRect() {
    TDeviceContext* dc = Handle();
    // Without a device this returns a default TRect.
    return dc ? dc->ClipBox() : TRect{};
}

void TCanvas::SetClipRect(const TRect& r) {
    // Passes r's address; ResetClip passes nullptr to remove clipping.
    if (TDeviceContext* dc = Handle()) dc->SelectClipRect(&r);
}

void TCanvas::ResetClip() {
    if (TDeviceContext* dc = Handle()) dc->SelectClipRect(nullptr);
}

TColor TCanvas::Pixels(int x, int y) {
    TDeviceContext* dc = Handle();
    // clNone when there is no device.
    return dc ? dc->GetPixel(x, y) : clNone;
}

void TCanvas::SetPixels(int x, int y, TColor c) {
    // The change events fire even when no device could be obtained.
    changing();
    if (TDeviceContext* dc = requireDC()) dc->SetPixel(x, y, ColorToRGB(c));
    changed();
}

void TCanvas::MoveTo(int x, int y) {
    // Uses Handle, not requireDC: no objects are selected and no change events fire.
    if (TDeviceContext* dc = Handle()) dc->MoveTo(x, y);
}

// Every shape is drawn on the device context between the canvas's change
// events.
#define QM_CANVAS_DRAWING_OPERATION(Name, Parameters, Arguments) \
    void TCanvas::Name Parameters {                              \
        changing();                                              \
        if (TDeviceContext* dc = requireDC()) dc->Name Arguments; \
        changed();                                               \
    }
// Expands to one TCanvas member per listed operation. Each fires changing, draws with the selected
// objects and fires changed, and the events fire even without a device.
QM_DRAWING_OPERATIONS(QM_CANVAS_DRAWING_OPERATION)
#undef QM_CANVAS_DRAWING_OPERATION

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    changing();
    if (TDeviceContext* dc = requireDC()) {
        dc->Polyline(points);
        // The class library leaves the pen at the last point.
        if (!points.empty()) dc->MoveTo(points.back().X, points.back().Y);
    }
    changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    changing();
    if (TDeviceContext* dc = requireDC()) {
        dc->TextOut(x, y, text);
        // The pen moves right by the text's measured width; y stays the same whatever the
        // alignment.
        dc->MoveTo(x + dc->GetTextExtentPoint(text).cx, y);
    }
    changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    changing();
    if (TDeviceContext* dc = requireDC()) {
        // ETO_CLIPPED is always set, keeping glyphs inside r; ETO_OPAQUE is added unless the brush
        // is clear.
        unsigned options = ETO_CLIPPED | (brush_.Style() != bsClear ? ETO_OPAQUE : 0);
        dc->ExtTextOut(x, y, options, &r, text);
    }
    changed();
}

TSize TCanvas::TextExtent(const std::string& text) {
    // requireDC selects the current font first, so the measurement uses it.
    if (TDeviceContext* dc = requireDC()) return dc->GetTextExtentPoint(text);
    // Measuring needs no device: fonts are sized in pixels.
    HFONT font = CreateFontIndirect(logFontOf(font_));
    // The height is the font's metric height, whatever the text is.
    return {font->TextWidth(text), font->Metrics().Height};
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }

int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

unsigned TCanvas::TextAlign() {
    TDeviceContext* dc = Handle();
    // Without a device this reports the value kept by SetTextAlign.
    return dc ? dc->TextAlign() : textAlign_;
}

void TCanvas::SetTextAlign(unsigned flags) {
    // Kept even while a device exists, so a later SetHandle can push it to the next device.
    textAlign_ = flags;
    if (TDeviceContext* dc = Handle()) dc->SetTextAlign(flags);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // A null or empty graphic draws nothing and fires no change events.
    if (!graphic || graphic->Empty()) return;
    changing();
    // Natural size: a 16x16 graphic at (4, 2) goes into Rect(4, 2, 20, 18).
    graphic->Draw(this, Rect(x, y, x + graphic->Width(), y + graphic->Height()));
    changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    changing();
    graphic->Draw(this, r);
    changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    // The source canvas must have, or be able to create, a device context.
    if (!canvas || !canvas->Handle()) return;
    // The source pixels are copied first, then stretched into dest, so the sizes of source and
    // dest set the scaling.
    QImage pixels = canvas->Handle()->copyImage(source);
    if (pixels.isNull()) return;
    // The source's bit depth tells StretchBlt whether the pixels are monochrome.
    bool monochrome = canvas->Handle()->GetDeviceCaps(BITSPIXEL) == 1;
    changing();
    if (TDeviceContext* dc = requireDC())
        dc->StretchBlt(dest, pixels, Rect(0, 0, pixels.width(), pixels.height()), copyMode_, monochrome);
    changed();
}

void TCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color) {
    if (!bitmap || bitmap->Empty()) return;
    // Works on a copy, so the bitmap's own pixels are untouched.
    QImage pixels = bitmap->Image().copy(source.Left, source.Top, source.Width(), source.Height());
    QRgb from = tColorToQColor(color).rgb();
    QRgb to = tColorToQColor(brush_.Color()).rgb();
    // Alpha is forced to opaque on both sides, so only RGB is compared; each pixel matching color
    // takes the brush colour.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if ((pixels.pixel(x, y) | 0xFF000000u) == (from | 0xFF000000u)) pixels.setPixel(x, y, to);
    changing();
    // Always cmSrcCopy, whatever CopyMode is set.
    if (TDeviceContext* dc = requireDC()) dc->StretchBlt(dest, pixels, Rect(0, 0, pixels.width(), pixels.height()), cmSrcCopy);
    changed();
}

// ---------------------------------------------------------------- graphics

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

namespace {

std::string readFile(const std::string& fileName) {
    // The path is mapped with MapPath, but error messages show the caller's name.
    std::ifstream in(os::MapPath(fileName), std::ios::binary);
    if (!in) throw EFOpenError("Cannot open file \"" + fileName + "\". No such file or directory");
    // Reads the whole file as raw bytes.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& fileName, const std::string& bytes) {
    std::ofstream out(os::MapPath(fileName), std::ios::binary | std::ios::trunc);
    if (!out) throw EFCreateError("Cannot create file \"" + fileName + "\". Permission denied");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The write itself is checked as well as the open.
    if (!out) throw EWriteError("Stream write error");
}

// A bottom-up Windows BMP, 24 bits per pixel or 1 bit with a black/white palette.
std::string encodeBmp(const QImage& image, bool monochrome) {
    int w = image.width(), h = image.height();
    int bits = monochrome ? 1 : 24;
    // Rows are padded to multiples of 4 bytes: width 5 gives (120 + 31) / 32 * 4 = 16 bytes at 24
    // bits and (5 + 31) / 32 * 4 = 4 bytes at 1 bit.
    unsigned rowBytes = static_cast<unsigned>(((w * bits + 31) / 32) * 4);
    unsigned paletteBytes = monochrome ? 8 : 0;
    // 14-byte file header plus 40-byte info header, plus two 4-byte palette entries when
    // monochrome.
    unsigned offset = 14 + 40 + paletteBytes;
    unsigned imageBytes = rowBytes * static_cast<unsigned>(h);
    std::string s;
    s.reserve(offset + imageBytes);
    s += "BM";
    // The total file size.
    put32(s, offset + imageBytes);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, static_cast<unsigned>(w));
    // A positive height marks bottom-up rows, which the row loop below writes.
    put32(s, static_cast<unsigned>(h));
    put16(s, 1);
    put16(s, static_cast<unsigned>(bits));
    put32(s, 0);  // BI_RGB
    put32(s, imageBytes);
    unsigned ppm = static_cast<unsigned>(image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 3780);
    put32(s, ppm);
    put32(s, static_cast<unsigned>(image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 3780));
    // Colours used: the two palette entries for monochrome, otherwise 0.
    put32(s, monochrome ? 2 : 0);
    put32(s, 0);
    if (monochrome) {
        put32(s, 0x000000);
        put32(s, 0xFFFFFF);
    }
    // The last image row is written first.
    for (int y = h - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            QRgb c = image.pixel(x, y);
            if (monochrome) {
                // Bit 7 of each byte is the leftmost pixel, and grey at 128 or more sets palette
                // index 1 (white). For example x = 9 sets mask 0x40 in byte 1.
                if (qGray(c) >= 128) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            } else {
                // Pixels are stored blue, green, red.
                row[static_cast<size_t>(x) * 3] = static_cast<char>(qBlue(c));
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(qGreen(c));
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(qRed(c));
            }
        }
        s += row;
    }
    return s;
}

QImage blackAndWhite(const QImage& image) {
    // Converting first lets each scanline be read as QRgb.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Uses the same threshold as encodeBmp, so saving a converted image keeps every pixel.
        for (int x = 0; x < out.width(); ++x) line[x] = qGray(line[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    return out;
}

TDeviceCaps bitmapCaps(const QImage& image, bool monochrome) {
    TDeviceCaps caps;
    // A null image reports zero size.
    caps.HorzRes = caps.PhysicalWidth = image.isNull() ? 0 : image.width();
    caps.VertRes = caps.PhysicalHeight = image.isNull() ? 0 : image.height();
    caps.BitsPixel = monochrome ? 1 : 24;
    caps.NumColors = monochrome ? 2 : -1;
    return caps;
}

}  // namespace

// The QImage is created here and afterwards only assigned through *image_, so its address stays
// fixed for dc_.
TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { resize(width, height); }

TBitmap::~TBitmap() {
    // The canvas goes before the device context because the canvas only holds a pointer to it.
    canvas_.reset();
    dc_.reset();
}

void TBitmap::releaseCanvas() const {
    // With no canvas created there is nothing to release.
    if (dc_) dc_->releasePainter();
}

void TBitmap::Changed() {
    // The context's capabilities are refreshed so the reported size and depth match after a resize
    // or load.
    if (dc_) dc_->setCaps(bitmapCaps(*image_, monochrome_));
    TGraphic::Changed();
}

void TBitmap::resize(int width, int height) {
    // Negative sizes clamp to zero; an unchanged size returns without a change event.
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height()) return;
    // Painting ends before the image is replaced; a zero in either dimension empties the image.
    releaseCanvas();
    if (width == 0 || height == 0) {
        *image_ = QImage();
    } else {
        // New area is white and the overlap is copied: growing 2x2 to 3x3 keeps 4 pixels and adds
        // 5 white ones.
        QImage grown(width, height, QImage::Format_RGB32);
        grown.fill(Qt::white);
        for (int y = 0; y < std::min(height, image_->height()); ++y)
            for (int x = 0; x < std::min(width, image_->width()); ++x) grown.setPixel(x, y, image_->pixel(x, y));
        *image_ = grown;
    }
    Changed();
}

void TBitmap::Assign(const TPersistent* Source) { assignAs(this, Source); }

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    // Both canvases are released so the source's pixels are complete and this image is not being
    // painted.
    source.releaseCanvas();
    releaseCanvas();
    *image_ = source.image_->copy();
    // The pixels were deep-copied just above; the flag is copied without converting.
    monochrome_ = source.monochrome_;
    Changed();
}

int TBitmap::Width() const { return image_->isNull() ? 0 : image_->width(); }
int TBitmap::Height() const { return image_->isNull() ? 0 : image_->height(); }
void TBitmap::SetWidth(int v) { resize(v, Height()); }
void TBitmap::SetHeight(int v) { resize(Width(), v); }
void TBitmap::SetSize(int width, int height) { resize(width, height); }

// The solid brush stays selected afterwards. SetSize clamps negative sizes, but the fill still
// uses the values passed in.
TCanvas* blankPicture(TBitmap& Picture, int Width, int Height, TColor Background) {
    Picture.SetSize(Width, Height);
    TCanvas* canvas = Picture.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Background);
    canvas->FillRect(Rect(0, 0, Width, Height));
    return canvas;
}
bool TBitmap::Empty() const { return Width() == 0 || Height() == 0; }

void TBitmap::SetMonochrome(bool v) {
    // Setting the same value does nothing and fires nothing.
    if (v == monochrome_) return;
    monochrome_ = v;
    // Turning monochrome on thresholds the pixels; turning it off leaves them black and white.
    if (v && !Empty()) {
        releaseCanvas();
        *image_ = blackAndWhite(*image_);
    }
    Changed();
}

TCanvas* TBitmap::Canvas() {
    if (!canvas_) {
        // Created on the first call; the context points at the bitmap's QImage.
        dc_ = std::make_unique<TDeviceContext>(image_.get(), bitmapCaps(*image_, monochrome_));
        // The canvas only borrows the context; the bitmap owns both.
        canvas_ = std::make_unique<TCanvas>(dc_.get());
    }
    return canvas_.get();
}

void TBitmap::LoadFromFile(const std::string& fileName) { loadFromBytes(readFile(fileName)); }

void TBitmap::SaveToFile(const std::string& fileName) const { writeFile(fileName, saveToBytes()); }

void TBitmap::loadFromBytes(const std::string& bmpBytes) {
    QImage loaded;
    // The "BM" signature is required before Qt decodes the bytes as BMP; any failure raises
    // EInvalidGraphic.
    if (bmpBytes.size() < 2 || bmpBytes.compare(0, 2, "BM") != 0 ||
        !loaded.loadFromData(reinterpret_cast<const uchar*>(bmpBytes.data()), static_cast<int>(bmpBytes.size()), "BMP"))
        throw EInvalidGraphic("Bitmap image is not valid");
    // fromImage converts the pixels and thresholds them when monochrome.
    fromImage(loaded);
}

void TBitmap::LoadFromStream(TStream* stream) {
    // Reads the rest of the stream from its position; a position at or past the end gives no
    // bytes, which fail the signature check.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(0, stream->Size() - stream->Position())), '\0');
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    loadFromBytes(bytes);
}

void TBitmap::SaveToStream(TStream* stream) const {
    std::string bytes = saveToBytes();
    // An empty bitmap writes nothing to the stream.
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::string TBitmap::saveToBytes() const {
    // An empty bitmap yields no bytes, so SaveToFile writes an empty file.
    if (Empty()) return std::string();
    releaseCanvas();
    return encodeBmp(*image_, monochrome_);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty() || !canvas) return;
    // This bitmap's own painting is ended so its pixels are final before blitting.
    releaseCanvas();
    if (TDeviceContext* dc = canvas->Handle())
        dc->StretchBlt(r, *image_, Rect(0, 0, Width(), Height()), canvas->CopyMode(), monochrome_);
}

QImage TBitmap::toImage() const {
    releaseCanvas();
    // Callers get a separate copy of the pixels.
    return image_->copy();
}

void TBitmap::fromImage(const QImage& image) {
    releaseCanvas();
    // Always 32-bit RGB, so alpha is dropped; monochrome bitmaps are then thresholded.
    QImage converted = image.convertToFormat(QImage::Format_RGB32);
    *image_ = monochrome_ ? blackAndWhite(converted) : converted;
    Changed();
}

QImage& TBitmap::Image() {
    // Callers get the live store, so painting is ended first.
    releaseCanvas();
    return *image_;
}

// ---- icons

TIcon::TIcon() : image_(std::make_unique<QImage>()) {}
TIcon::~TIcon() = default;
int TIcon::Width() const { return image_->isNull() ? 0 : image_->width(); }
int TIcon::Height() const { return image_->isNull() ? 0 : image_->height(); }
// Only a null image counts as empty.
bool TIcon::Empty() const { return image_->isNull(); }

void TIcon::LoadFromFile(const std::string& fileName) {
    std::string path = os::MapPath(fileName);
    // Checking first makes a missing file raise EFOpenError rather than EInvalidGraphic.
    if (!QFile::exists(QString::fromStdString(path)))
        throw EFOpenError("Cannot open file \"" + fileName + "\". No such file or directory");
    QImageReader reader(QString::fromStdString(path));
    // An icon file holds several sizes; the largest one is kept.
    QImage best;
    // The do-while reads the first image even from a single-image file.
    do {
        QImage frame = reader.read();
        // Only a strictly larger area replaces the best so far, so ties keep the earlier frame.
        if (!frame.isNull() && frame.width() * frame.height() > best.width() * best.height()) best = frame;
    } while (reader.jumpToNextImage());
    if (best.isNull()) throw EInvalidGraphic("Icon image is not valid");
    *image_ = best.convertToFormat(QImage::Format_ARGB32);
    // The kept image is 32-bit with alpha.
    Changed();
}

void TIcon::SaveToFile(const std::string& fileName) const {
    // An empty icon is refused instead of writing a file.
    if (Empty()) throw EFCreateError("Cannot create file \"" + fileName + "\"");
    writeFile(fileName, iconFileBytes(*this));
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty() || !canvas) return;
    // Icons keep their transparency: paint them over what is there.
    QImage scaled = image_->scaled(r.Width(), r.Height());
    // The scaled copy above ignores aspect ratio.
    if (TDeviceContext* dc = canvas->Handle()) {
        // Reads what is already under r; with nothing readable, white is used.
        QImage under = dc->copyImage(r);
        if (under.isNull()) {
            under = QImage(r.Width(), r.Height(), QImage::Format_RGB32);
            under.fill(Qt::white);
        }
        QImage composed = under.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < composed.height() && y < scaled.height(); ++y)
            for (int x = 0; x < composed.width() && x < scaled.width(); ++x) {
                QRgb s = scaled.pixel(x, y);
                // Pixels with alpha of 128 or more overwrite as opaque; the rest leave the
                // background as it is, with no blending.
                if (qAlpha(s) >= 128) composed.setPixel(x, y, s | 0xFF000000u);
            }
        dc->StretchBlt(r, composed, Rect(0, 0, composed.width(), composed.height()), cmSrcCopy);
    }
}

QImage TIcon::toImage() const { return image_->copy(); }

void TIcon::fromImage(const QImage& image) {
    *image_ = image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

// ---- pictures

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::changed() {
    if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> g) {
    // The old graphic is destroyed. The new one's handler forwards to this picture's OnChange, and
    // clearing with nullptr fires too.
    graphic_ = std::move(g);
    if (graphic_) graphic_->OnChange = [this](TGraphic*) { changed(); };
    changed();
}

TBitmap* TPicture::Bitmap() {
    // Any other graphic, an icon included, is discarded for an empty bitmap.
    if (!dynamic_cast<TBitmap*>(graphic_.get())) SetGraphic(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

TIcon* TPicture::Icon() {
    if (!dynamic_cast<TIcon*>(graphic_.get())) SetGraphic(std::make_unique<TIcon>());
    return static_cast<TIcon*>(graphic_.get());
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::LoadFromFile(const std::string& fileName) {
    std::string ext = os::ExtractFileExt(fileName);
    // Lower-cased so ".BMP" and ".Ico" match.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".ico") {
        auto icon = std::make_unique<TIcon>();
        // Loading happens before SetGraphic, so a failure leaves the current graphic in place.
        icon->LoadFromFile(fileName);
        SetGraphic(std::move(icon));
        return;
    }
    auto bitmap = std::make_unique<TBitmap>();
    if (ext == ".bmp") {
        bitmap->LoadFromFile(fileName);
    } else {
        // Other extensions are decoded by Qt from the file's content.
        std::string path = os::MapPath(fileName);
        if (!QFile::exists(QString::fromStdString(path)))
            throw EFOpenError("Cannot open file \"" + fileName + "\". No such file or directory");
        QImage image(QString::fromStdString(path));
        // The message names the extension, although the content was what could not be read.
        if (image.isNull()) throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
        bitmap->fromImage(image);
    }
    SetGraphic(std::move(bitmap));
}

void TPicture::SaveToFile(const std::string& fileName) const {
    // With no graphic nothing is written.
    if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const TPersistent* Source) { assignAs(this, Source); }

void TPicture::Assign(const TPicture& source) {
    if (&source == this) return;
    // A bitmap is deep-copied and an icon rebuilt from an image copy; a source with neither clears
    // this picture.
    if (auto* b = dynamic_cast<TBitmap*>(source.graphic_.get())) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(*b);
        SetGraphic(std::move(copy));
    } else if (auto* i = dynamic_cast<TIcon*>(source.graphic_.get())) {
        auto copy = std::make_unique<TIcon>();
        copy->fromImage(i->toImage());
        SetGraphic(std::move(copy));
    } else {
        SetGraphic(nullptr);
    }
}
