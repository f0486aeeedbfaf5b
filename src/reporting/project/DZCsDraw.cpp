/*
 * Draws the line, rectangle and ellipse report controls through the report engine, and registers
 * their published properties. Each PrintSelf first sets the engine's pen from the control's
 * colour, style and width, and for surfaces its brush, and then draws within the control's page
 * bounds. DuzuPenWidth turns a width into engine units: pixel widths pass as non-negative counts
 * and point widths as negative codes. The class info is registered once, through registerOnce
 * together with DuzuRegisterClasses.
 */
#include "reporting/project/DZCsDraw.h"

#include <cmath>

#include "base/SysUtils.h"
#include "reporting/project/DuzuProperties.h"
#include "reporting/RSBase.h"

namespace {
// Turns point widths into inches: 72 points make one inch.
constexpr double kPointsPerInch = 72.0;
// Below this code the engine reads a width in ten-thousandths of an inch.
constexpr int kInchWidthBase = 10000;
}  // namespace

// Pixel widths are rounded and clamped at 0, so -1 becomes 0 and 2.6 becomes 3. Point widths
// become ten-thousandths of an inch, are offset by kInchWidthBase and are negated, which keeps
// them negative for non-negative widths and apart from pixel counts. For example, 1.44 points
// gives 1.44 / 72 × 10000 = 200, which is returned as -10200.
int DuzuPenWidth(double Width, TLineWidthType Type) {
    if (Type == wtPixels) return std::max(0, static_cast<int>(std::lround(Width)));
    long tenThousandths = std::lround(Width / kPointsPerInch * 10000.0);
    return -static_cast<int>(tenThousandths + kInchWidthBase);
}

void TDuzuGraphicBase::setPen(TBaseReport* Engine, TColor Color, TPenStyle Style, double Width,
                              TLineWidthType Type) const {
    // A zero width of either type hides the line with psClear, whatever style is set.
    if (Width == 0)
        Engine->SetPen(Color, psClear, 0, pmCopy);
    else
        Engine->SetPen(Color, Style, DuzuPenWidth(Width, Type), pmCopy);
}

TDuzuLine::TDuzuLine(TComponent* AOwner) : TDuzuGraphicBase(AOwner) {}

void TDuzuLine::PrintSelf(TBaseReport* Engine) {
    setPen(Engine, color_, lineStyle_, lineWidth_, lineWidthType_);
    double left = PageLeft(), top = PageTop(), right = PageRight(), bottom = PageBottom();
    // nesw_ picks the diagonal: when set, the line runs from bottom-left up to top-right,
    // otherwise from top-left down to bottom-right. Horizontal and vertical lines keep a zero
    // height or width, so both diagonals draw the same segment for them.
    if (nesw_) {
        Engine->MoveTo(left, bottom);
        Engine->LineTo(right, top);
    } else {
        Engine->MoveTo(left, top);
        Engine->LineTo(right, bottom);
    }
}

// Any height given is replaced by 0, so the line stays flat.
void TDuzuHLine::SetHeight(double Value) {
    (void)Value;
    TDuzuLine::SetHeight(0);
}

// Any width given is replaced by 0, so the line stays upright.
void TDuzuVLine::SetWidth(double Value) {
    (void)Value;
    TDuzuLine::SetWidth(0);
}

void TDuzuSurface::setPenAndBrush(TBaseReport* Engine) const {
    setPen(Engine, borderColor_, borderStyle_, borderWidth_, borderWidthType_);
    // fsNone maps to bsClear. Every other fill style is cast straight across, so the order of the
    // fill styles must match TBrushStyle value for value.
    TBrushStyle style = fillStyle_ == fsNone ? bsClear : static_cast<TBrushStyle>(fillStyle_);
    Engine->SetBrush(fillColor_, style, nullptr);
}

void TDuzuRectangle::PrintSelf(TBaseReport* Engine) {
    setPenAndBrush(Engine);
    // A zero radius on either axis gives square corners. RoundRect is passed each radius doubled,
    // so radii 0.1 and 0.05 become 0.2 and 0.1.
    if (hRadius_ == 0 || vRadius_ == 0)
        Engine->Rectangle(PageLeft(), PageTop(), PageRight(), PageBottom());
    else
        Engine->RoundRect(PageLeft(), PageTop(), PageRight(), PageBottom(), 2 * hRadius_, 2 * vRadius_);
}

void TDuzuEllipse::PrintSelf(TBaseReport* Engine) {
    setPenAndBrush(Engine);
    Engine->Ellipse(PageLeft(), PageTop(), PageRight(), PageBottom());
}

namespace {

using namespace duzu_props;

const std::vector<std::string> kPenStyles = {"psSolid", "psDash", "psDot", "psDashDot",
                                             "psDashDotDot", "psClear", "psInsideFrame"};
const std::vector<std::string> kWidthTypes = {"wtPoints", "wtPixels"};

// A property that is always stored.
TDuzuPropInfo alwaysStored(TDuzuPropInfo Prop) {
    // Clearing HasDefault leaves no default for the value to match, so it is written even when it
    // equals the value given at registration.
    Prop.HasDefault = false;
    return Prop;
}

void registerDrawClasses() {
    // Each entry gives the class name, its parent's name, its published properties with their
    // defaults, and a list of defined properties, which is empty here.
    RegisterDuzuClassInfo({"TDuzuGraphicBase", "TDuzuControl",
                           {integer<TDuzuGraphicBase>("Cursor", &TDuzuGraphicBase::Cursor,
                                                      &TDuzuGraphicBase::SetCursor, 0)},
                           {}});
    // NESW is always stored, so even its false default is written.
    RegisterDuzuClassInfo(
        {"TDuzuLine", "TDuzuGraphicBase",
         {integer<TDuzuLine>("Color", &TDuzuLine::Color, &TDuzuLine::SetColor, 0),
          enumeration<TDuzuLine>("LineStyle", &TDuzuLine::LineStyle, &TDuzuLine::SetLineStyle, kPenStyles, psSolid),
          floating<TDuzuLine>("LineWidth", &TDuzuLine::LineWidth, &TDuzuLine::SetLineWidth),
          enumeration<TDuzuLine>("LineWidthType", &TDuzuLine::LineWidthType, &TDuzuLine::SetLineWidthType,
                                 kWidthTypes, wtPixels),
          alwaysStored(boolean<TDuzuLine>("NESW", &TDuzuLine::NESW, &TDuzuLine::SetNESW, false))},
         {}});
    RegisterDuzuClassInfo({"TDuzuHLine", "TDuzuLine", {}, {}});
    RegisterDuzuClassInfo({"TDuzuVLine", "TDuzuLine", {}, {}});
    RegisterDuzuClassInfo(
        {"TDuzuSurface", "TDuzuGraphicBase",
         {integer<TDuzuSurface>("BorderColor", &TDuzuSurface::BorderColor, &TDuzuSurface::SetBorderColor, 0),
          enumeration<TDuzuSurface>("BorderStyle", &TDuzuSurface::BorderStyle, &TDuzuSurface::SetBorderStyle,
                                    kPenStyles, psSolid),
          floating<TDuzuSurface>("BorderWidth", &TDuzuSurface::BorderWidth, &TDuzuSurface::SetBorderWidth),
          enumeration<TDuzuSurface>("BorderWidthType", &TDuzuSurface::BorderWidthType,
                                    &TDuzuSurface::SetBorderWidthType, kWidthTypes, wtPixels),
          integer<TDuzuSurface>("FillColor", &TDuzuSurface::FillColor, &TDuzuSurface::SetFillColor, 0xFFFFFF),
          alwaysStored(enumeration<TDuzuSurface>(
              "FillStyle", &TDuzuSurface::FillStyle, &TDuzuSurface::SetFillStyle,
              {"fsSolid", "fsClear", "fsHorizontal", "fsVertical", "fsFDiagonal", "fsBDiagonal", "fsCross",
               "fsDiagCross", "fsNone"},
              fsSolid))},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuRectangle", "TDuzuSurface",
         {floating<TDuzuRectangle>("HRadius", &TDuzuRectangle::HRadius, &TDuzuRectangle::SetHRadius),
          floating<TDuzuRectangle>("VRadius", &TDuzuRectangle::VRadius, &TDuzuRectangle::SetVRadius)},
         {}});
    RegisterDuzuClassInfo({"TDuzuSquare", "TDuzuRectangle", {}, {}});
    RegisterDuzuClassInfo({"TDuzuEllipse", "TDuzuSurface", {}, {}});
    RegisterDuzuClassInfo({"TDuzuCircle", "TDuzuEllipse", {}, {}});
    // Only the concrete drawing classes are registered for creation; TDuzuGraphicBase and
    // TDuzuSurface get property info alone.
    RegisterClasses<TDuzuLine, TDuzuHLine, TDuzuVLine, TDuzuRectangle, TDuzuSquare, TDuzuEllipse, TDuzuCircle>();
}

}  // namespace

void DuzuRegisterDrawClasses() { registerOnce<DuzuRegisterClasses, registerDrawClasses>(); }
