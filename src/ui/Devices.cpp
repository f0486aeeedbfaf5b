/*
 * Implements a Windows-style drawing context on Qt. Logical-font records become Qt fonts with
 * stored per-byte advances, and these are cached. The context keeps GDI-like state (font, pen,
 * brush, colours, text alignment, raster operation, current position, clip), and activePainter
 * turns that state into QPainter settings before each drawing call. A context draws through a
 * painter it is given or, for an image, through one it opens on first use; it ends that painter
 * before working on pixels directly and whenever the image is read. Raster devices get raster
 * operations and unantialiased text, while vector devices get antialiasing and outlines written as
 * rectangles in place of paths. TImageDevice is a white bitmap page with printer-like
 * capabilities.
 */
#include "ui/Devices.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "base/SysUtils.h"
#include "ui/Text1252.h"

namespace {

QColor qcolor(TColor c) { return tColorToQColor(c); }

// Fractional pixel-centre coordinate of pixel p.
double centre(int p) { return p + 0.5; }

}  // namespace

// ---------------------------------------------------------------- fonts

std::string mapFaceName(const std::string& face) {
    // Windows face names, compared in upper case, and the installed face each one stands for. The
    // empty entry catches an empty face name, and a name not listed passes through unchanged, in
    // its own case.
    static const struct {
        const char* windows;
        const char* here;
    } kFaces[] = {
        {"ARIAL", "Liberation Sans"},
        {"TIMES NEW ROMAN", "Liberation Serif"},
        {"COURIER NEW", "Liberation Mono"},
        // The old screen faces of dialogs and controls.
        {"MS SANS SERIF", "Liberation Sans"},
        {"MS SERIF", "Liberation Serif"},
        {"SYSTEM", "Liberation Sans"},
        {"SMALL FONTS", "Liberation Sans"},
        {"COURIER", "Liberation Mono"},
        // The OCR face of the claim form facsimile: any fixed pitch keeps its columns.
        {"OCR B MT", "Liberation Mono"},
        {"", "Liberation Sans"},
    };
    // Upper-casing makes "Arial" and "ARIAL" find the same entry.
    std::string key = UpperCase(face);
    for (const auto& f : kFaces)
        if (key == f.windows) return f.here;
    return face;
}

// Builds the Qt font once per logical font and measures it there; metrics and widths are later
// read from the values stored here, without asking Qt again.
TDeviceFont::TDeviceFont(const TLogFont& logFont) : logFont_(logFont) {
    QFont f(QString::fromStdString(mapFaceName(logFont.FaceName)));
    // Kerning off keeps a drawn string as wide as the sum of its characters' advances, which is
    // how TextWidth measures it.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    // A zero or negative weight means the normal weight; any other is held to 1..1000, and the
    // same value is reported back in the metrics.
    int weight = logFont.Weight <= 0 ? FW_NORMAL : std::clamp(logFont.Weight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(logFont.Italic);
    f.setUnderline(logFont.Underline);
    f.setStrikeOut(logFont.StrikeOut);
    // The low two bits of PitchAndFamily carry the pitch; a fixed-pitch request also asks Qt for a
    // typewriter face when matching.
    if ((logFont.PitchAndFamily & 3) == FIXED_PITCH) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    }

    // Windows reads a positive height as the cell (ascent + descent) and a
    // negative one as the character height; Qt's pixel size is the latter.
    int cell = logFont.Height == 0 ? 16 : logFont.Height;
    // A negative height is already the character height, so it is used as the pixel size with its
    // sign dropped.
    int em = -cell;
    // For a cell height the face is measured at 1000 pixels to get its cell-to-em ratio, then
    // scaled. A cell of 16 with a ratio of 1.15 gives lround(16 / 1.15) = 14 pixels. A ratio that
    // is not positive counts as 1.
    if (cell > 0) {
        QFont probe(f);
        probe.setPixelSize(1000);
        QFontMetricsF pm(probe);
        double ratio = (pm.ascent() + pm.descent()) / 1000.0;
        em = std::max(1, static_cast<int>(std::lround(cell / (ratio > 0 ? ratio : 1.0))));
    }
    f.setPixelSize(std::max(1, em));
    // A requested average width becomes a stretch percentage of the natural width. Width 5 on a
    // face averaging 7 pixels gives lround(500 / 7) = 71, held to 1..4000.
    if (logFont.Width > 0) {
        double natural = QFontMetricsF(f).averageCharWidth();
        if (natural > 0)
            f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * logFont.Width / natural)), 1, 4000));
    }
    font_ = std::make_unique<QFont>(f);
    // A second copy without antialiasing serves raster devices (see qtFont), so bitmap text keeps
    // hard pixel edges while vector output stays smooth.
    rasterFont_ = std::make_unique<QFont>(f);
    rasterFont_->setStyleStrategy(QFont::NoAntialias);

    QFontMetricsF fm(*font_);
    metrics_.Ascent = static_cast<int>(std::lround(fm.ascent()));
    metrics_.Descent = static_cast<int>(std::lround(fm.descent()));
    metrics_.Height = metrics_.Ascent + metrics_.Descent;
    // The part of the cell above the em size, never negative.
    metrics_.InternalLeading = std::max(0, metrics_.Height - f.pixelSize());
    metrics_.ExternalLeading = std::max(0, static_cast<int>(std::lround(fm.leading())));
    metrics_.AveCharWidth = static_cast<int>(std::lround(fm.averageCharWidth()));
    metrics_.MaxCharWidth = static_cast<int>(std::lround(fm.maxWidth()));
    metrics_.Weight = weight;
    metrics_.Italic = logFont.Italic;
    metrics_.Underlined = logFont.Underline;
    metrics_.StruckOut = logFont.StrikeOut;
    bool fixed = QFontInfo(f).fixedPitch();
    // The fixed-pitch bit is set only for a variable-pitch font, which is how the Windows text
    // metric reads that bit.
    metrics_.PitchAndFamily = static_cast<std::uint8_t>(TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
    metrics_.CharSet = ANSI_CHARSET;
    // Advances are stored for all 256 byte values, each byte mapped to its character first;
    // charWidths_ holds the same advances rounded.
    for (int c = 0; c < 256; ++c) {
        advances_[c] = fm.horizontalAdvance(charToQChar(static_cast<unsigned char>(c)));
        charWidths_[c] = static_cast<int>(std::lround(advances_[c]));
    }
}

TDeviceFont::~TDeviceFont() = default;

std::string TDeviceFont::FaceName() const { return QFontInfo(*font_).family().toStdString(); }

int TDeviceFont::TextWidth(const std::string& text) const {
    // Summing the fractional advances and rounding once keeps long strings accurate. Three
    // characters of 6.4 pixels measure 19, where summing rounded widths would give 18.
    double w = 0;
    for (char c : text) w += advances_[static_cast<unsigned char>(c)];
    return static_cast<int>(std::lround(w));
}

// Raster devices get the unantialiased copy.
const QFont& TDeviceFont::qtFont(bool raster) const { return raster ? *rasterFont_ : *font_; }

namespace {

// Every field of the logical font goes into the key, with the face in upper case, so records that
// differ only in the face's case share one realised font.
std::string fontKey(const TLogFont& lf) {
    return std::to_string(lf.Height) + "," + std::to_string(lf.Width) + "," + std::to_string(lf.Escapement) + "," +
           std::to_string(lf.Weight) + "," + std::to_string(lf.Italic) + std::to_string(lf.Underline) +
           std::to_string(lf.StrikeOut) + "," + std::to_string(lf.CharSet) + "," +
           std::to_string(lf.PitchAndFamily) + "," + UpperCase(lf.FaceName);
}

}  // namespace

// Canvases select a font again after every change (a grid switches between its
// title and cell fonts for each cell); realised fonts are kept for reuse.
HFONT CreateFontIndirect(const TLogFont& logFont) {
    // One cache for the whole program, filled on first use. Once it holds 256 fonts the whole map
    // is dropped, and the next request for a dropped key builds its font anew.
    static std::map<std::string, HFONT> cache;
    std::string key = fontKey(logFont);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (cache.size() >= 256) cache.clear();
    HFONT font = std::make_shared<const TDeviceFont>(logFont);
    cache.emplace(key, font);
    return font;
}

namespace {

// The font a context uses before one is selected.
HFONT defaultFont() {
    // Built once, on the first call, through the same cache.
    static HFONT font = [] {
        TLogFont lf;
        lf.FaceName = "MS Sans Serif";
        lf.Height = -11;
        return CreateFontIndirect(lf);
    }();
    return font;
}

}  // namespace

// ---------------------------------------------------------------- device context

TDeviceContext::TDeviceContext(const TDeviceCaps& caps) : caps_(caps) {}

TDeviceContext::TDeviceContext(QPainter* painter, const TDeviceCaps& caps)
    : caps_(caps), painter_(painter) {}

TDeviceContext::TDeviceContext(QImage* image, const TDeviceCaps& caps) : caps_(caps), image_(image) {}

// Ends a painter the context opened itself; a painter passed in is left to its owner.
TDeviceContext::~TDeviceContext() { releasePainter(); }

// Answers from the stored capabilities. Millimetre sizes come from pixels and dots per inch, so
// 2480 pixels at 300 dpi give lround(2480 * 25.4 / 300) = 210. Unknown indexes answer 0.
int TDeviceContext::GetDeviceCaps(int index) const {
    switch (index) {
    case TECHNOLOGY: return caps_.Technology;
    case HORZSIZE: return static_cast<int>(std::lround(caps_.HorzRes * 25.4 / caps_.LogPixelsX));
    case VERTSIZE: return static_cast<int>(std::lround(caps_.VertRes * 25.4 / caps_.LogPixelsY));
    case HORZRES: return caps_.HorzRes;
    case VERTRES: return caps_.VertRes;
    case BITSPIXEL: return caps_.BitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return caps_.NumColors;
    case LOGPIXELSX: return caps_.LogPixelsX;
    case LOGPIXELSY: return caps_.LogPixelsY;
    case PHYSICALWIDTH: return caps_.PhysicalWidth;
    case PHYSICALHEIGHT: return caps_.PhysicalHeight;
    case PHYSICALOFFSETX: return caps_.PhysicalOffsetX;
    case PHYSICALOFFSETY: return caps_.PhysicalOffsetY;
    default: return 0;
    }
}

// The support query answers 1 only for itself and the two page queries, and any other code answers
// 0. The out point may be null.
int TDeviceContext::Escape(int code, int query, TPoint* out) const {
    switch (code) {
    case QUERYESCSUPPORT:
        return query == QUERYESCSUPPORT || query == GETPHYSPAGESIZE || query == GETPRINTINGOFFSET ? 1 : 0;
    case GETPHYSPAGESIZE:
        if (out) *out = {caps_.PhysicalWidth, caps_.PhysicalHeight};
        return 1;
    case GETPRINTINGOFFSET:
        if (out) *out = {caps_.PhysicalOffsetX, caps_.PhysicalOffsetY};
        return 1;
    default: return 0;
    }
}

// An image can be drawn on at any time, since a painter is opened on demand; a given painter only
// while it is active.
bool TDeviceContext::canDraw() const { return image_ != nullptr || (painter_ && painter_->isActive()); }

// Destroying the owned QPainter ends painting on the image. The painter pointer is cleared only
// when it points at the owned painter, so a painter given by setPainter stays.
void TDeviceContext::releasePainter() {
    if (ownPainter_) {
        if (painter_ == ownPainter_.get()) painter_ = nullptr;
        ownPainter_.reset();
    }
}

void TDeviceContext::setPainter(QPainter* painter) { painter_ = painter; }

// The previous image's own painter is ended before the image is swapped.
void TDeviceContext::setImage(QImage* image) {
    releasePainter();
    image_ = image;
}

// Opens a painter on the image on first use, then brings the painter's hints, composition,
// background and clip into line with the context. Returns nullptr when there is neither an image
// nor an active painter, and the drawing calls then draw nothing.
QPainter* TDeviceContext::activePainter() {
    if (!painter_ && image_) {
        ownPainter_ = std::make_unique<QPainter>(image_);
        painter_ = ownPainter_.get();
    }
    if (!painter_ || !painter_->isActive()) return nullptr;
    QPainter* p = painter_;
    // Only what differs is set: every change costs vector output a state block.
    const QPainter::RenderHints hints = caps_.Raster ? QPainter::RenderHints()
                                                     : QPainter::Antialiasing | QPainter::TextAntialiasing;
    // Only these three hints are compared and reset, and any other hint is left alone. Raster
    // devices end with none of them, vector devices with the two antialiasing hints.
    const QPainter::RenderHints kept =
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;
    if ((p->renderHints() & kept) != hints) {
        p->setRenderHints(kept, false);
        if (hints) p->setRenderHints(hints, true);
    }
    // Drawing starts from normal blending; the calls below that set a raster operation put this
    // mode back when they are done.
    if (p->compositionMode() != QPainter::CompositionMode_SourceOver)
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const Qt::BGMode mode = bkMode_ == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode;
    if (p->backgroundMode() != mode) p->setBackgroundMode(mode);
    const QColor background = qcolor(bkColor_);
    if (p->background().color() != background || p->background().style() != Qt::SolidPattern)
        p->setBackground(background);
    // The context's clip replaces whatever clip the painter has; with none, painter clipping is
    // switched off.
    if (clipped_)
        p->setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
    else if (p->hasClipping())
        p->setClipping(false);
    return p;
}

// Returns the font selected before, so a caller can put it back; with no font selected, text and
// measuring use the default font.
HFONT TDeviceContext::SelectFont(HFONT font) {
    HFONT old = font_;
    font_ = std::move(font);
    return old;
}

void TDeviceContext::SelectPen(TPenStyle style, int width, TColor color) {
    penStyle_ = style;
    // A width of 0 or below draws as a one-pixel pen.
    penWidth_ = std::max(1, width);
    penColor_ = color;
}

// The pattern is copied in RGB32, so the caller's image may change or go away afterwards. A null
// or empty pattern returns the brush to its style and colour.
void TDeviceContext::SelectBrush(TBrushStyle style, TColor color, const QImage* pattern) {
    brushStyle_ = style;
    brushColor_ = color;
    if (pattern && !pattern->isNull())
        brushPattern_ = std::make_unique<QImage>(pattern->convertToFormat(QImage::Format_RGB32));
    else
        brushPattern_.reset();
}

TColor TDeviceContext::SetTextColor(TColor c) { return std::exchange(textColor_, c); }
TColor TDeviceContext::SetBkColor(TColor c) { return std::exchange(bkColor_, c); }
// Any mode other than TRANSPARENT is stored as OPAQUE. Each of these setters returns the previous
// value.
int TDeviceContext::SetBkMode(int mode) { return std::exchange(bkMode_, mode == TRANSPARENT ? TRANSPARENT : OPAQUE); }
unsigned TDeviceContext::SetTextAlign(unsigned flags) { return std::exchange(textAlign_, flags); }
TPenMode TDeviceContext::SetROP2(TPenMode mode) { return std::exchange(rop2_, mode); }

// Returns the previous current position; nothing is drawn.
TPoint TDeviceContext::MoveTo(int x, int y) { return std::exchange(position_, TPoint{x, y}); }

// A null rectangle removes clipping; a given rectangle is copied.
void TDeviceContext::SelectClipRect(const TRect* r) {
    clipped_ = r != nullptr;
    if (r) clip_ = *r;
}

// Narrows an existing clip, or starts one from r when there was none.
void TDeviceContext::IntersectClipRect(const TRect& r) {
    clip_ = clipped_ ? IntersectRect(clip_, r) : r;
    clipped_ = true;
}

TRect TDeviceContext::ClipBox() const {
    // The whole surface is the image when there is one, otherwise the resolution in the
    // capabilities; the result lies within it.
    TRect whole = image_ ? Rect(0, 0, image_->width(), image_->height()) : Rect(0, 0, caps_.HorzRes, caps_.VertRes);
    return clipped_ ? IntersectRect(whole, clip_) : whole;
}

// ---- pens, brushes and raster modes

bool TDeviceContext::penVisible() const { return penStyle_ != psClear && rop2_ != pmNop; }

namespace {

// The painter's composition for each pen mode, in TPenMode order; black,
// white, no-op and copy keep the painter's own.
constexpr std::optional<QPainter::CompositionMode> penModeCompositions[] = {
    std::nullopt, std::nullopt, std::nullopt, QPainter::RasterOp_NotDestination,
    std::nullopt, QPainter::RasterOp_NotSource, QPainter::RasterOp_SourceOrNotDestination,
    QPainter::RasterOp_SourceAndNotDestination,
    QPainter::RasterOp_NotSourceOrDestination, QPainter::RasterOp_NotSourceAndDestination,
    QPainter::RasterOp_SourceOrDestination, QPainter::RasterOp_NotSourceAndNotDestination,
    QPainter::RasterOp_SourceAndDestination, QPainter::RasterOp_NotSourceOrNotDestination,
    QPainter::RasterOp_SourceXorDestination, QPainter::RasterOp_NotSourceXorDestination};
// applyROP indexes the table with the pen mode, so it needs one entry per mode up to pmNotXor;
// adding a mode without an entry fails to compile.
static_assert(std::size(penModeCompositions) == pmNotXor + 1);

}  // namespace

// Callers set the composition back to SourceOver after their drawing, so a raster operation lasts
// for one call only.
void TDeviceContext::applyROP(QPainter* p) const {
    // Raster operations exist only where there are pixels to combine.
    if (!caps_.Raster) return;
    if (auto mode = penModeCompositions[rop2_]) p->setCompositionMode(*mode);
}

namespace {

// Black and white pen modes draw in their own colour whatever the pen colour; other modes keep the
// pen colour and take their effect from the composition.
QColor ropColor(TPenMode mode, TColor c) {
    if (mode == pmBlack) return Qt::black;
    if (mode == pmWhite) return Qt::white;
    return tColorToQColor(c);
}

// Windows' cosmetic dash patterns, in pixels (for one-pixel pens).
QList<qreal> dashPattern(TPenStyle style) {
    // Dash and gap lengths alternate, starting with a dash; styles without dashes give an empty
    // pattern.
    switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

}  // namespace

namespace {

// Shapes are filled without a pen. Only a change is passed on: vector output
// writes a state block for every brush it is handed, even an equal one.
void setFill(QPainter* p, const QBrush& brush) {
    // With no pen, the fill alone gives the shape; outlines reach here as filled shapes too.
    if (p->pen().style() != Qt::NoPen) p->setPen(Qt::NoPen);
    if (p->brush() != brush) p->setBrush(brush);
}

// The closed axis-parallel rectangle a path consists of, if it is one.
bool isRectangle(const QPainterPath& path, QRectF& rect) {
    // addRect gives a move followed by four lines back to the start, and each line must keep its x
    // or its y, so a rotated square does not count. (0,0) (10,0) (10,5) (0,5) (0,0) passes, giving
    // a 10×5 rectangle at 0,0.
    if (path.elementCount() != 5 || !path.elementAt(0).isMoveTo()) return false;
    for (int i = 1; i < 5; ++i) {
        const QPainterPath::Element& from = path.elementAt(i - 1);
        const QPainterPath::Element& to = path.elementAt(i);
        if (!to.isLineTo() || (from.x != to.x && from.y != to.y)) return false;
    }
    const QPainterPath::Element &first = path.elementAt(0), &last = path.elementAt(4);
    if (first.x != last.x || first.y != last.y) return false;
    rect = path.boundingRect();
    return true;
}

// The dashes of a one-pixel pen along a single horizontal or vertical
// segment, as the stroker makes them: the pattern starts with a dash at the
// segment's start and the last dash ends with the segment.
bool dashRects(const QPainterPath& path, const QList<qreal>& pattern, std::vector<QRectF>& dashes) {
    // Only a path of one line along an axis, with a non-empty pattern, qualifies; anything else
    // answers false and is left to the stroker.
    if (path.elementCount() != 2 || !path.elementAt(1).isLineTo() || pattern.isEmpty()) return false;
    const QPointF from = path.elementAt(0), to = path.elementAt(1);
    const bool horizontal = from.y() == to.y();
    if (!horizontal && from.x() != to.x()) return false;
    const double start = horizontal ? from.x() : from.y();
    const double end = horizontal ? to.x() : to.y();
    const double across = horizontal ? from.y() : from.x();
    // The sign lets a right-to-left or bottom-to-top segment be walked with the same positive
    // distances.
    const double length = std::abs(end - start), sign = end < start ? -1.0 : 1.0;
    double period = 0;
    for (qreal part : pattern) period += part;
    if (period <= 0) return false;
    double at = 0;
    // Walks the pattern by distance from the start, with even entries as dashes and odd ones as
    // gaps, and cuts the last part at the segment's end. psDash on a 30-pixel segment gives dash
    // 0..18, gap 18..24 and dash 24..30, then stops. A zero-length segment gives no dashes and
    // still answers true.
    for (int i = 0; at < length; i = (i + 1) % pattern.size()) {
        const double next = std::min(length, at + pattern[i]);
        if (i % 2 == 0 && next > at) {
            const double a = start + sign * at, b = start + sign * next;
            const double lo = std::min(a, b), extent = std::abs(b - a);
            // Each dash is one pixel thick and centred on the line, as a one-pixel stroke would
            // be.
            dashes.push_back(horizontal ? QRectF(lo, across - 0.5, extent, 1) : QRectF(across - 0.5, lo, 1, extent));
        }
        at = next;
    }
    return true;
}

}  // namespace

// The pen colour goes into the brush because outlines reach the painter as filled shapes.
void TDeviceContext::applyPen(QPainter* p) const { setFill(p, QBrush(ropColor(rop2_, penColor_))); }

void TDeviceContext::applyBrush(QPainter* p) const {
    // A pattern image takes precedence over the brush's style and colour.
    if (brushPattern_) {
        setFill(p, QBrush(*brushPattern_));
        return;
    }
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (brushStyle_) {
    case bsClear: style = Qt::NoBrush; break;
    case bsHorizontal: style = Qt::HorPattern; break;
    case bsVertical: style = Qt::VerPattern; break;
    case bsFDiagonal: style = Qt::BDiagPattern; break;  // Windows' forward diagonal rises to the right
    case bsBDiagonal: style = Qt::FDiagPattern; break;
    case bsCross: style = Qt::CrossPattern; break;
    case bsDiagCross: style = Qt::DiagCrossPattern; break;
    default: break;
    }
    setFill(p, QBrush(qcolor(brushColor_), style));
}

// Fills fillPath with the brush and then the outline of strokePath with the pen.
// Outlines are filled as shapes, so pixels follow the pixel-centre rule
// and match the vector output.
void TDeviceContext::strokeAndFill(QPainterPath& fillPath, QPainterPath& strokePath, bool fill) {
    QPainter* p = activePainter();
    if (!p) return;
    // The fill comes first and the outline is painted over it, so the pen covers the fill's edge.
    if (fill && brushStyle_ != bsClear) {
        applyBrush(p);
        applyROP(p);
        // A vector page writes a rectangle in one operation, a path in five.
        QRectF box;
        if (!caps_.Raster && isRectangle(fillPath, box))
            p->drawRect(box);
        else
            p->drawPath(fillPath);
        // Resets the raster operation so that the outline below starts from normal blending.
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // With no visible pen, or an empty outline path, only the fill is drawn.
    if (!penVisible() || strokePath.isEmpty()) return;
    // Only one-pixel pens draw dashes; wider pens and inside-frame pens draw solid whatever their
    // style.
    const bool dashed = penWidth_ <= 1 && penStyle_ != psSolid && penStyle_ != psInsideFrame;
    // Vector devices first try the cheaper outlines of strokeVector; when it declines, the stroker
    // below builds the outline as on raster devices.
    if (!caps_.Raster && strokeVector(p, strokePath, dashed)) return;
    // Flat caps make a one-pixel outline end exactly at its path's ends; LineTo has already placed
    // those ends to cover the first pixel and not the last.
    QPainterPathStroker stroker;
    stroker.setWidth(penWidth_);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::FlatCap);
    if (dashed) stroker.setDashPattern(dashPattern(penStyle_));
    QPainterPath outline = stroker.createStroke(strokePath);
    // Winding fill keeps covered the places where the outline overlaps itself.
    outline.setFillRule(Qt::WindingFill);
    applyPen(p);
    applyROP(p);
    p->drawPath(outline);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A vector page has no pixels to place, and every path operation is
// written out and compressed: a dashed straight line goes out as its dashes'
// rectangles, a rectangle's frame as its four sides. Both cover what the
// stroker's outline covers, and are filled as it is. Answers false
// for outlines it leaves to the stroker.
bool TDeviceContext::strokeVector(QPainter* p, const QPainterPath& strokePath, bool dashed) {
    // Dashes are drawn here only for a single axis-parallel segment; other dashed shapes go to the
    // stroker.
    if (dashed) {
        std::vector<QRectF> dashes;
        if (!dashRects(strokePath, dashPattern(penStyle_), dashes)) return false;
        applyPen(p);
        if (!dashes.empty()) p->drawRects(dashes.data(), static_cast<int>(dashes.size()));
        return true;
    }
    QRectF frame;
    if (!isRectangle(strokePath, frame)) return false;
    // The frame reaches half the pen width on each side of the path. A path from 10.5 to 20.5 with
    // a 3-pixel pen gives inner 12..19 and outer 9..22. The top side is then 9,9 at 13×3 and the
    // bottom 9,19 at 13×3, while the left and right sides fill x 9..12 and 19..22 between y 12 and
    // 19, so each corner is covered once.
    const double half = penWidth_ / 2.0;
    const QRectF inner = frame.adjusted(half, half, -half, -half);
    // A frame without an inside keeps the stroker's outline, mitre ends and all.
    if (inner.width() <= 0 || inner.height() <= 0) return false;
    const QRectF outer = frame.adjusted(-half, -half, half, half);
    const QRectF sides[] = {
        {outer.left(), outer.top(), outer.width(), inner.top() - outer.top()},
        {outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()},
        {outer.left(), inner.top(), inner.left() - outer.left(), inner.height()},
        {inner.right(), inner.top(), outer.right() - inner.right(), inner.height()},
    };
    // No raster operation is applied here: this path runs only for vector devices, which have
    // none.
    applyPen(p);
    p->drawRects(sides, 4);
    return true;
}

// ---- lines and shapes

void TDeviceContext::LineTo(int x, int y) {
    // The current position moves to the end point even when nothing is drawn: with no painter, no
    // visible pen, or a zero-length line. The zero-length return also keeps len from being 0
    // below.
    TPoint from = position_;
    position_ = {x, y};
    QPainter* p = activePainter();
    if (!p || !penVisible() || (from.X == x && from.Y == y)) return;
    double dx = x - from.X, dy = y - from.Y;
    double len = std::hypot(dx, dy);
    QPainterPath path;
    if (penWidth_ <= 1) {
        // The segment between pixel centres, moved back half a pixel along its
        // direction, so that it covers the first pixel and not the last.
        double ux = dx / len * 0.5, uy = dy / len * 0.5;
        // From (0,0) to (10,0) the shift is 0.5, so the path runs from 0.0 to 10.0 on y 0.5. That
        // covers pixels 0..9 and leaves pixel 10 to the next segment.
        path.moveTo(centre(from.X) - ux, centre(from.Y) - uy);
        path.lineTo(centre(x) - ux, centre(y) - uy);
        QPainterPath empty;
        strokeAndFill(empty, path, false);
        return;
    }
    // Wide pens have round ends, as Windows' geometric pens.
    path.moveTo(centre(from.X), centre(from.Y));
    path.lineTo(centre(x), centre(y));
    // A wide pen draws solid whatever its style, and goes straight to the painter instead of
    // through strokeAndFill's vector shortcuts.
    QPainterPathStroker stroker;
    stroker.setWidth(penWidth_);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(path);
    applyPen(p);
    applyROP(p);
    p->drawPath(outline);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

namespace {

// The path through the centres of the outermost pixels of (x1, y1)-(x2, y2),
// moved inwards for an inside-frame pen so that the pen stays within.
QRectF outlineRect(int x1, int y1, int x2, int y2, int width, bool insideFrame) {
    // Right and bottom coordinates are exclusive: (0,0)-(10,10) gives a path from 0.5 to 9.5,
    // through the centres of pixels 0 and 9. An inside-frame pen of width 3 moves the path in by
    // 1, to 1.5..8.5, so its half width of 1.5 still ends at 0 and 10.
    QRectF r(centre(x1), centre(y1), (x2 - 1) - x1, (y2 - 1) - y1);
    if (insideFrame && width > 1) {
        double inset = (width - 1) / 2.0;
        r.adjust(inset, inset, -inset, -inset);
    }
    return r;
}

// Lets the corners be given in either order.
void normalise(int& x1, int& y1, int& x2, int& y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

}  // namespace

// With a pen, the fill takes the whole box and the pen is drawn over its edge. Without a pen, the
// fill is one pixel smaller, so (0,0)-(10,10) fills pixels 0..8 each way.
void TDeviceContext::Rectangle(int x1, int y1, int x2, int y2) {
    normalise(x1, y1, x2, y2);
    bool pen = penVisible();
    // Without a pen Windows fills one pixel less in each direction.
    int shrink = pen ? 0 : 1;
    QPainterPath fill;
    fill.addRect(QRectF(x1, y1, x2 - x1 - shrink, y2 - y1 - shrink));
    QPainterPath stroke;
    if (pen) stroke.addRect(outlineRect(x1, y1, x2, y2, penWidth_, penStyle_ == psInsideFrame));
    strokeAndFill(fill, stroke, true);
}

// With a pen, the fill follows the outline path through pixel centres and the pen covers its edge;
// without one, the fill takes the box less one pixel, as in Rectangle.
void TDeviceContext::Ellipse(int x1, int y1, int x2, int y2) {
    normalise(x1, y1, x2, y2);
    bool pen = penVisible();
    QRectF path = outlineRect(x1, y1, x2, y2, penWidth_, penStyle_ == psInsideFrame);
    QPainterPath fill;
    if (pen)
        fill.addEllipse(path);
    else
        fill.addEllipse(QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    QPainterPath stroke;
    if (pen) stroke.addEllipse(path);
    strokeAndFill(fill, stroke, true);
}

void TDeviceContext::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
    normalise(x1, y1, x2, y2);
    bool pen = penVisible();
    QRectF path = outlineRect(x1, y1, x2, y2, penWidth_, penStyle_ == psInsideFrame);
    // The corner sizes are the corner ellipse's width and height, and addRoundedRect takes radii,
    // hence the halving.
    double rx = cornerWidth / 2.0, ry = cornerHeight / 2.0;
    QPainterPath fill;
    fill.addRoundedRect(pen ? path : QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1), rx, ry);
    QPainterPath stroke;
    if (pen) stroke.addRoundedRect(path, rx, ry);
    strokeAndFill(fill, stroke, true);
}

namespace {

enum class ArcKind { Arc, Chord, Pie };

// Angles (degrees, anticlockwise from three o'clock) where the radials
// through (x3, y3) and (x4, y4) meet the ellipse; drawn anticlockwise.
void arcAngles(const QRectF& r, int x3, int y3, int x4, int y4, double& start, double& sweep) {
    // The radii are kept at 0.5 or more, so a box of zero width or height still gives finite
    // angles.
    double cx = r.center().x(), cy = r.center().y();
    double rx = std::max(r.width() / 2, 0.5), ry = std::max(r.height() / 2, 0.5);
    // The point is moved to its pixel centre and scaled by the radii. y is negated because screen
    // y grows downwards while the angles run anticlockwise, so a point straight above the centre
    // gives 90.
    auto angle = [&](double x, double y) {
        return std::atan2(-(y + 0.5 - cy) / ry, (x + 0.5 - cx) / rx) * 180.0 / M_PI;
    };
    start = angle(x3, y3);
    double end = angle(x4, y4);
    // The sweep lies in (0, 360]: start 90 and end 0 give -90, which is raised to 270, and equal
    // points give a full 360.
    sweep = end - start;
    while (sweep <= 0) sweep += 360;
}

// The arc, chord or pie of the ellipse in the box (x1, y1)-(x2, y2), from
// the radial through (x3, y3) to the one through (x4, y4).
QPainterPath arcPath(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int penWidth, bool insideFrame,
                     ArcKind kind) {
    normalise(x1, y1, x2, y2);
    QRectF r = outlineRect(x1, y1, x2, y2, penWidth, insideFrame);
    double start, sweep;
    arcAngles(r, x3, y3, x4, y4, start, sweep);
    QPainterPath path;
    // A pie runs from the centre out along the start radial, round the arc and back to the centre.
    // A chord joins the arc's ends with a straight line, and an arc stays open.
    if (kind == ArcKind::Pie) {
        path.moveTo(r.center());
        path.arcTo(r, start, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, start);
        path.arcTo(r, start, sweep);
        if (kind == ArcKind::Chord) path.closeSubpath();
    }
    return path;
}

}  // namespace

// An arc is outlined only, never filled, and its path is never moved in for an inside-frame pen.
void TDeviceContext::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    QPainterPath fill;
    QPainterPath stroke = arcPath(x1, y1, x2, y2, x3, y3, x4, y4, penWidth_, false, ArcKind::Arc);
    strokeAndFill(fill, stroke, false);
}

void TDeviceContext::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    QPainterPath path =
        arcPath(x1, y1, x2, y2, x3, y3, x4, y4, penWidth_, penStyle_ == psInsideFrame, ArcKind::Chord);
    // Chord and Pie fill the same path they outline; with no visible pen only the fill is drawn.
    QPainterPath stroke = penVisible() ? path : QPainterPath();
    strokeAndFill(path, stroke, true);
}

void TDeviceContext::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    QPainterPath path =
        arcPath(x1, y1, x2, y2, x3, y3, x4, y4, penWidth_, penStyle_ == psInsideFrame, ArcKind::Pie);
    QPainterPath stroke = penVisible() ? path : QPainterPath();
    strokeAndFill(path, stroke, true);
}

void TDeviceContext::Polygon(const std::vector<TPoint>& points) {
    // Fewer than two points draw nothing.
    if (points.size() < 2) return;
    QPainterPath fill, stroke;
    // The fill runs along the integer corner points and the outline through the pixel centres,
    // each closed back to the first point.
    fill.setFillRule(Qt::OddEvenFill);  // Windows' default ALTERNATE mode
    fill.moveTo(points[0].X, points[0].Y);
    stroke.moveTo(centre(points[0].X), centre(points[0].Y));
    for (size_t i = 1; i < points.size(); ++i) {
        fill.lineTo(points[i].X, points[i].Y);
        stroke.lineTo(centre(points[i].X), centre(points[i].Y));
    }
    fill.closeSubpath();
    stroke.closeSubpath();
    if (!penVisible()) stroke = QPainterPath();
    strokeAndFill(fill, stroke, true);
}

// Each segment is drawn by LineTo, so each covers its first pixel and not its last. A single point
// draws nothing.
void TDeviceContext::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    TPoint saved = position_;
    position_ = points[0];
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
    position_ = saved;  // Polyline leaves the current position alone
}

// The brush fills the rectangle exactly, with right and bottom exclusive; neither a raster
// operation nor the pen takes part.
void TDeviceContext::FillRect(const TRect& r) {
    QPainter* p = activePainter();
    if (!p || r.IsEmpty() || brushStyle_ == bsClear) return;
    applyBrush(p);
    p->drawRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
}

void TDeviceContext::FrameRect(const TRect& r) {
    QPainter* p = activePainter();
    if (!p || r.IsEmpty()) return;
    // Draws four one-pixel strips in the brush colour, whatever the brush style. The right and
    // bottom strips sit at Right-1 and Bottom-1 because those edges are exclusive.
    QColor c = qcolor(brushColor_);
    p->fillRect(QRectF(r.Left, r.Top, r.Width(), 1), c);
    p->fillRect(QRectF(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p->fillRect(QRectF(r.Left, r.Top, 1, r.Height()), c);
    p->fillRect(QRectF(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TDeviceContext::InvertRect(const TRect& r) {
    QPainter* p = activePainter();
    if (!p || r.IsEmpty()) return;
    // On raster devices, black drawn with the destination-inverting operation flips every pixel;
    // on a vector device the area is painted black.
    if (caps_.Raster) p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), Qt::black);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TDeviceContext::DrawFocusRect(const TRect& r) {
    QPainter* p = activePainter();
    if (!p || r.IsEmpty()) return;
    // Every other pixel of the frame in a checker pattern, inverted, so that a
    // second call restores what was there.
    if (caps_.Raster) p->setCompositionMode(QPainter::RasterOp_NotDestination);
    auto dot = [&](int x, int y) {
        // Only pixels whose x + y is even are touched, which gives the dotted checker.
        if ((x + y) % 2 == 0) p->fillRect(QRect(x, y, 1, 1), Qt::black);
    };
    for (int x = r.Left; x < r.Right; ++x) {
        dot(x, r.Top);
        // The guards keep a rectangle one pixel high or wide from inverting the same pixels twice,
        // which would erase its dots. Corners belong to the top and bottom rows only.
        if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        dot(r.Left, y);
        if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TColor TDeviceContext::GetPixel(int x, int y) const {
    // Only image devices can be read; a point outside the image, or a device without one, answers
    // clNone.
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return clNone;
    return qColorToTColor(QColor::fromRgb(image_->pixel(x, y)));
}

void TDeviceContext::SetPixel(int x, int y, TColor c) {
    QPainter* p = activePainter();
    if (p) p->fillRect(QRect(x, y, 1, 1), qcolor(c));
}

// Works on the image's pixels directly, so it acts only on image devices.
void TDeviceContext::FloodFill(int x, int y, TColor color, TFillStyle style) {
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    // The painter on the image is ended first, so its drawing is finished before pixels are read
    // and written here.
    releasePainter();
    QImage& img = *image_;
    // Alpha is forced to full here and in inside, so comparisons see colour alone.
    QRgb target = qcolor(ColorToRGB(color)).rgb() | 0xFF000000u;
    QRgb fill = qcolor(ColorToRGB(brushColor_)).rgb() | 0xFF000000u;
    auto inside = [&](int px, int py) {
        QRgb c = img.pixel(px, py) | 0xFF000000u;
        // fsSurface fills the connected area of pixels equal to color; any other style fills the
        // area bounded by pixels of that colour.
        return style == fsSurface ? c == target : c != target;
    };
    // Nothing is done when the start pixel is outside the area, or when a surface fill would
    // repaint pixels with their own colour.
    if (!inside(x, y) || (style == fsSurface && target == fill)) return;
    TRect box = ClipBox();
    std::vector<bool> seen(static_cast<size_t>(img.width()) * img.height(), false);
    std::deque<TPoint> queue{{x, y}};
    // A breadth-first walk through the four neighbours of each pixel. seen stops any pixel from
    // being filled or expanded twice, so the walk ends even when the fill colour matches the area.
    while (!queue.empty()) {
        TPoint pt = queue.front();
        queue.pop_front();
        // The clip box lies within the image, so this one test also keeps neighbours outside the
        // image from being indexed.
        if (!box.Contains(pt)) continue;
        size_t idx = static_cast<size_t>(pt.Y) * img.width() + pt.X;
        if (seen[idx] || !inside(pt.X, pt.Y)) continue;
        seen[idx] = true;
        img.setPixel(pt.X, pt.Y, fill);
        queue.push_back({pt.X + 1, pt.Y});
        queue.push_back({pt.X - 1, pt.Y});
        queue.push_back({pt.X, pt.Y + 1});
        queue.push_back({pt.X, pt.Y - 1});
    }
}

// ---- text

int TDeviceContext::textWidth(const std::string& text, const std::vector<int>& dx) const {
    // With explicit advances, the width is their sum over the characters that have one; characters
    // beyond the list add nothing.
    if (!dx.empty()) {
        int w = 0;
        for (size_t i = 0; i < text.size() && i < dx.size(); ++i) w += dx[i];
        return w;
    }
    // With no font selected, the default font measures.
    return (font_ ? font_ : defaultFont())->TextWidth(text);
}

// Font, colour and a transparent background for drawText. As with brushes,
// only changes are passed on.
void TDeviceContext::applyTextState(QPainter* p) const {
    const TDeviceFont& f = *(font_ ? font_ : defaultFont());
    // Raster devices get the unantialiased font. Qt takes the text colour from the pen, so a plain
    // solid one-pixel pen in the text colour is set whenever the current pen differs.
    const QFont& font = f.qtFont(caps_.Raster);
    if (p->font() != font) p->setFont(font);
    const QColor colour = qcolor(textColor_);
    const QPen& pen = p->pen();
    if (pen.style() != Qt::SolidLine || pen.color() != colour || pen.widthF() != 1 || pen.isCosmetic() ||
        pen.brush().style() != Qt::SolidPattern)
        p->setPen(colour);
    // Transparent mode keeps Qt from painting behind the glyphs; ExtTextOut fills any background
    // box itself.
    if (p->backgroundMode() != Qt::TransparentMode) p->setBackgroundMode(Qt::TransparentMode);
}

// REQUIRES: applyTextState(p) since the painter's state last changed.
void TDeviceContext::drawText(QPainter* p, double x, double baseline, const std::string& text,
                              const std::vector<int>& dx) {
    const TDeviceFont& f = *(font_ ? font_ : defaultFont());
    // Without advances, Qt places the characters itself. With them, each character is drawn alone
    // at its own position, and characters past the list move on by the font's width for them.
    if (dx.empty()) {
        p->drawText(QPointF(x, baseline), ToQString(text));
        return;
    }
    double pos = x;
    for (size_t i = 0; i < text.size(); ++i) {
        p->drawText(QPointF(pos, baseline), QString(charToQChar(static_cast<unsigned char>(text[i]))));
        pos += i < dx.size() ? dx[i] : f.CharWidth(static_cast<unsigned char>(text[i]));
    }
}

void TDeviceContext::TextOut(int x, int y, const std::string& text) { ExtTextOut(x, y, 0, nullptr, text); }

void TDeviceContext::ExtTextOut(int x, int y, unsigned options, const TRect* rect, const std::string& text,
                                const std::vector<int>& dx) {
    // With TA_UPDATECP the given point is ignored: the text starts at the current position, which
    // then moves on.
    bool updateCP = (textAlign_ & TA_UPDATECP) != 0;
    if (updateCP) {
        x = position_.X;
        y = position_.Y;
    }
    const TDeviceFont& f = *(font_ ? font_ : defaultFont());
    TTextMetric tm = f.Metrics();
    // The text's own opaque box lies inside a clipping rectangle that was
    // just filled with the same colour, as every grid cell's is: no second fill.
    const bool boxFill = bkMode_ == OPAQUE && !(rect && (options & ETO_OPAQUE) && (options & ETO_CLIPPED));
    // Measuring shapes the text again: only done when the width is used.
    const bool needWidth = (textAlign_ & TA_CENTER) != TA_LEFT || boxFill || updateCP;
    int width = needWidth ? textWidth(text, dx) : 0;
    int left = 0;
    // Masking with TA_CENTER picks the horizontal alignment bits. The text moves left by its whole
    // width for right alignment and by half of it for centring.
    switch (textAlign_ & TA_CENTER) {
    case TA_RIGHT: left = -width; break;
    case TA_CENTER: left = -width / 2; break;
    default: break;
    }
    int baseline = 0;  // relative to y
    // Masking with TA_BASELINE picks the vertical alignment bits. For top alignment the baseline
    // lies one ascent below y, so ascent 11 at y = 20 puts it at 31; for bottom alignment it lies
    // one descent above y.
    switch (textAlign_ & TA_BASELINE) {
    case TA_BASELINE: baseline = 0; break;
    case TA_BOTTOM: baseline = -tm.Descent; break;
    default: baseline = tm.Ascent; break;
    }
    // Escapement is in tenths of a degree, anticlockwise, so 900 turns the text to read upwards.
    double angle = f.LogFont().Escapement / 10.0;
    if (updateCP) {
        double rad = angle * M_PI / 180.0;
        // Only left-aligned text moves the position, by its width along the escapement's
        // direction; y goes down as that direction rises. Width 50 at escapement 0 moves x by 50.
        int advance = (textAlign_ & TA_CENTER) == TA_LEFT ? width : 0;
        position_ = {x + static_cast<int>(std::lround(advance * std::cos(rad))),
                     y - static_cast<int>(std::lround(advance * std::sin(rad)))};
    }

    // The current position has already been updated, so it moves even on a device that cannot
    // draw.
    QPainter* p = activePainter();
    if (!p) return;
    // Set outside the saved state, so the next text finds it in place.
    if (!text.empty()) applyTextState(p);
    const bool framed = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
    if (!framed && angle == 0) {
        // Plain text needs no saved state or transform: every drawing call
        // sets up the painter itself, and vector output stays small.
        if (text.empty()) return;
        // In opaque mode the box behind the text is one cell high, from the top of the ascent, and
        // as wide as the text.
        if (boxFill)
            p->fillRect(QRect(x + left, y + baseline - tm.Ascent, width, tm.Height), qcolor(bkColor_));
        drawText(p, x + left, y + baseline, text, dx);
        return;
    }
    // The save keeps the rectangle's clip, the translation and the rotation from reaching later
    // calls.
    p->save();
    // An opaque rectangle is filled in the background colour even when there is no text.
    if (rect && (options & ETO_OPAQUE))
        p->fillRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()), qcolor(bkColor_));
    // IntersectClip keeps the context's own clip in force inside the rectangle.
    if (rect && (options & ETO_CLIPPED))
        p->setClipRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()), Qt::IntersectClip);
    if (!text.empty()) {
        p->translate(x, y);
        // Qt turns clockwise for positive angles in screen coordinates, so the escapement is
        // negated.
        if (angle != 0) p->rotate(-angle);
        if (boxFill) p->fillRect(QRect(left, baseline - tm.Ascent, width, tm.Height), qcolor(bkColor_));
        drawText(p, left, baseline, text, dx);
    }
    p->restore();
}

namespace {

struct TextLine {
    std::string text;   // without prefix characters
    int prefixAt = -1;  // index of the underlined character
};

// "&x" drops the ampersand and marks x to be underlined, "&&" leaves one literal "&", and an
// ampersand as the last character stays as text. "&File" gives "File" with prefixAt 0; when
// several characters are marked, the last one wins.
TextLine stripPrefix(const std::string& line, bool prefix) {
    TextLine out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (prefix && line[i] == '&' && i + 1 < line.size()) {
            ++i;
            if (line[i] != '&') out.prefixAt = static_cast<int>(out.text.size());
        }
        out.text.push_back(line[i]);
    }
    return out;
}

// CR, LF and CR LF each end a line; for a single line the breaks are dropped and the pieces run
// together. The result always has at least one line, an empty one for empty text.
std::vector<std::string> splitLines(const std::string& text, bool single) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (single) continue;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

}  // namespace

// Lays the text out as lines within the rectangle, then either measures them (DT_CALCRECT) or
// draws each with ExtTextOut; the answer is the height of all the lines.
int TDeviceContext::DrawText(const std::string& text, TRect& rect, unsigned format) {
    const TDeviceFont& f = *(font_ ? font_ : defaultFont());
    int lineHeight = f.Metrics().Height;
    bool single = (format & DT_SINGLELINE) != 0;
    bool prefix = (format & DT_NOPREFIX) == 0;
    std::string source = text;
    // Each tab pads with blanks to the next multiple of 8 characters, counted in the expanded
    // text, so "ab\tc" becomes "ab", six blanks and "c".
    if (format & DT_EXPANDTABS) {
        std::string expanded;
        for (char c : source) {
            if (c != '\t') expanded.push_back(c);
            else expanded.append(8 - expanded.size() % 8, ' ');
        }
        source = expanded;
    }

    std::vector<TextLine> lines;
    int widthLimit = rect.Width();
    for (const std::string& raw : splitLines(source, single)) {
        TextLine line = stripPrefix(raw, prefix);
        // A line is broken only when word break is asked for, the text is not single-line, and the
        // line is wider than the rectangle.
        if (!(format & DT_WORDBREAK) || single || f.TextWidth(line.text) <= widthLimit) {
            lines.push_back(line);
            continue;
        }
        // Break at blanks; a word wider than the rectangle stands alone.
        std::string current;
        size_t pos = 0;
        const std::string& t = line.text;
        // Words are split at single blanks and added while the line still fits. A word that does
        // not fit starts the next line, even when it is wider than the rectangle itself. Lines
        // made this way lose their underlined character.
        while (pos < t.size()) {
            size_t end = t.find(' ', pos);
            std::string word = t.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            std::string candidate = current.empty() ? word : current + " " + word;
            if (!current.empty() && f.TextWidth(candidate) > widthLimit) {
                lines.push_back({current, -1});
                current = word;
            } else {
                current = candidate;
            }
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        lines.push_back({current, -1});
    }

    int widest = 0;
    for (const TextLine& l : lines) widest = std::max(widest, f.TextWidth(l.text));
    int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        // The measured width is the widest line, but with word break never less than the
        // rectangle's own width; nothing is drawn.
        rect.Right = rect.Left + std::max(widest, (format & DT_WORDBREAK) ? rect.Width() : 0);
        rect.Bottom = rect.Top + height;
        return height;
    }

    int top = rect.Top;
    // Vertical centring and bottom alignment apply to single lines only; other text starts at the
    // top.
    if (single && (format & DT_VCENTER)) top = rect.Top + (rect.Height() - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM)) top = rect.Bottom - lineHeight;
    // Lines are placed here by their top-left corner, so the caller's alignment is set aside and
    // restored at the end.
    unsigned savedAlign = SetTextAlign(TA_LEFT | TA_TOP);
    // The rectangle clips the text unless DT_NOCLIP is given; no background fill is asked for.
    unsigned options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const TextLine& l : lines) {
        int w = f.TextWidth(l.text);
        int left = rect.Left;
        if (format & DT_CENTER) left = rect.Left + (rect.Width() - w) / 2;
        else if (format & DT_RIGHT) left = rect.Right - w;
        ExtTextOut(left, top, options, &rect, l.text);
        if (l.prefixAt >= 0) {
            QPainter* p = activePainter();
            if (p) {
                int x = left + f.TextWidth(l.text.substr(0, static_cast<size_t>(l.prefixAt)));
                int cw = f.CharWidth(static_cast<unsigned char>(l.text[static_cast<size_t>(l.prefixAt)]));
                // The underline is one pixel high, one pixel below the baseline and as wide as the
                // marked character.
                p->fillRect(QRect(x, top + f.Metrics().Ascent + 1, cw, 1), qcolor(textColor_));
            }
        }
        top += lineHeight;
    }
    SetTextAlign(savedAlign);
    return height;
}

TSize TDeviceContext::GetTextExtentPoint(const std::string& text) const {
    const TDeviceFont& f = *(font_ ? font_ : defaultFont());
    // The height is the font's cell height whatever the text, and the width is TextWidth's rounded
    // sum.
    return {f.TextWidth(text), f.Metrics().Height};
}

TTextMetric TDeviceContext::GetTextMetrics() const { return (font_ ? font_ : defaultFont())->Metrics(); }

std::vector<int> TDeviceContext::GetCharWidth(int first, int last) const {
    const TDeviceFont& f = *(font_ ? font_ : defaultFont());
    std::vector<int> widths;
    // The range is held to 0..255; when first comes after last, the list is empty.
    for (int c = std::max(0, first); c <= std::min(255, last); ++c) widths.push_back(f.CharWidth(static_cast<unsigned char>(c)));
    return widths;
}

// ---- images

void TDeviceContext::StretchBlt(const TRect& dest, const QImage& src, const TRect& srcRect, TCopyMode rop,
                                bool monochromeSource) {
    QPainter* p = activePainter();
    if (!p || dest.IsEmpty()) return;
    QRectF target(dest.Left, dest.Top, dest.Width(), dest.Height());
    QRectF source(srcRect.Left, srcRect.Top, srcRect.Width(), srcRect.Height());
    // Blackness and whiteness ignore the source and fill the target; destination inversion goes
    // through InvertRect.
    if (rop == cmBlackness || rop == cmWhiteness) {
        p->fillRect(target, rop == cmBlackness ? Qt::black : Qt::white);
        return;
    }
    if (rop == cmDstInvert) {
        InvertRect(dest);
        return;
    }
    QImage image = src.convertToFormat(QImage::Format_RGB32);
    // A monochrome source takes the context's colours: light pixels (grey 128 or more) become the
    // background colour, dark ones the text colour.
    if (monochromeSource) {
        QRgb fore = qcolor(textColor_).rgb(), back = qcolor(bkColor_).rgb();
        for (int yy = 0; yy < image.height(); ++yy) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(yy));
            for (int xx = 0; xx < image.width(); ++xx) line[xx] = qGray(line[xx]) >= 128 ? back : fore;
        }
    }
    // Inverting the source before copying gives the inverted copy on any device.
    if (rop == cmNotSrcCopy) image.invertPixels();
    // Raster devices combine source and destination through the matching composition; any other
    // operation is a plain copy.
    if (caps_.Raster) {
        switch (rop) {
        case cmSrcAnd: p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case cmSrcPaint: p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        case cmSrcInvert: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        default: break;
        }
    } else if (rop == cmSrcAnd) {
        // A vector page cannot AND pixels; white is the neutral colour of AND,
        // so it becomes transparent.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int yy = 0; yy < image.height(); ++yy) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(yy));
            for (int xx = 0; xx < image.width(); ++xx)
                if ((line[xx] & 0xFFFFFFu) == 0xFFFFFFu) line[xx] = 0;
        }
    }
    // The source rectangle is scaled into the target.
    p->drawImage(target, image, source);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QImage TDeviceContext::copyImage(const TRect& r) const {
    // Only image devices can be copied from; others give a null image.
    if (image_) return image_->copy(QRect(r.Left, r.Top, r.Width(), r.Height()));
    return QImage();
}

// Moves the pixels of the scroll area, cut to the image and the clip, by dx and dy, and answers
// the part left uncovered. With no image, nothing to move or an empty area, the answer is empty.
TRect TDeviceContext::ScrollDC(int dx, int dy, const TRect& scroll, const TRect* clip) {
    if (!image_ || (dx == 0 && dy == 0)) return {};
    QRect area = QRect(scroll.Left, scroll.Top, scroll.Width(), scroll.Height()) & image_->rect();
    if (clip) area &= QRect(clip->Left, clip->Top, clip->Width(), clip->Height());
    if (area.isEmpty()) return {};
    // A QPainter of its own is opened below, and an image can have only one active painter, so the
    // context's painter is ended first.
    releasePainter();
    QImage moved = image_->copy(area);
    {
        QPainter p(image_);
        p.setClipRect(area);
        // Source mode replaces pixels instead of blending them, and the clip keeps the moved copy
        // inside the area.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(area.left() + dx, area.top() + dy, moved);
    }
    // Converts Qt's inclusive right and bottom into TRect's exclusive ones.
    TRect a{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    TRect exposed = a;
    // Moving by the area's size or more uncovers all of it.
    if (std::abs(dx) >= a.Width() || std::abs(dy) >= a.Height()) return a;
    // An area of 0..100 by 0..50 moved down by 10 uncovers rows 0..10; moved up by 10, it uncovers
    // rows 40..50.
    if (dy > 0) exposed.Bottom = a.Top + dy;
    else if (dy < 0) exposed.Top = a.Bottom + dy;
    if (dx > 0) exposed.Right = a.Left + dx;
    else if (dx < 0) exposed.Left = a.Right + dx;
    // Moving both ways uncovers an L; its bounds are the whole area.
    return dx && dy ? a : exposed;
}

// ---------------------------------------------------------------- image device

namespace {

// A raster display whose paper is the image itself, with no printing offsets.
TDeviceCaps imageCaps(int w, int h, int dpi) {
    TDeviceCaps caps;
    caps.Technology = DT_RASDISPLAY;
    caps.LogPixelsX = caps.LogPixelsY = dpi;
    caps.HorzRes = caps.PhysicalWidth = w;
    caps.VertRes = caps.PhysicalHeight = h;
    return caps;
}

std::unique_ptr<QImage> whiteImage(int w, int h, int dpiX, int dpiY) {
    // The image is at least one pixel each way, white, with the resolution stored in dots per
    // metre: 300 dpi gives lround(300 / 0.0254) = 11811.
    auto img = std::make_unique<QImage>(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    img->fill(Qt::white);
    img->setDotsPerMeterX(static_cast<int>(std::lround(dpiX / 0.0254)));
    img->setDotsPerMeterY(static_cast<int>(std::lround(dpiY / 0.0254)));
    return img;
}

}  // namespace

TImageDevice::TImageDevice(int widthPixels, int heightPixels, int dpi)
    : TImageDevice(imageCaps(widthPixels, heightPixels, dpi)) {}

// The image is the printable area; the capabilities keep the paper's size and
// offsets, so a page measures as on the printer it previews.
TImageDevice::TImageDevice(const TDeviceCaps& caps)
    : TDeviceContext(static_cast<QImage*>(nullptr), caps),
      pixels_(whiteImage(caps.HorzRes, caps.VertRes, caps.LogPixelsX, caps.LogPixelsY)) {
    // The base is built without an image because base classes are initialised before pixels_
    // exists; once it does, raster drawing is switched on and the image attached.
    TDeviceCaps raster = caps;
    raster.Raster = true;
    setCaps(raster);
    setImage(pixels_.get());
}

// The painter must end before pixels_ is destroyed, and pixels_ goes before the base destructor
// runs.
TImageDevice::~TImageDevice() { releasePainter(); }

// Ending the painter finishes all drawing, so the returned image holds everything drawn so far;
// the next drawing call opens a new painter.
const QImage& TImageDevice::Image() {
    releasePainter();
    return *pixels_;
}

// Ends the painter first, as Image does. The format follows the file name's suffix, and false
// means the image could not be written.
bool TImageDevice::SaveToFile(const std::string& fileName) {
    releasePainter();
    return pixels_->save(QString::fromStdString(fileName));
}
