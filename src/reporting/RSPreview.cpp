/*
 * Plays a recorded report one page at a time onto an off-screen bitmap and shows that bitmap in an
 * image inside a scroll box. Start checks for the scroll box, measures its borders and scroll
 * bars, creates the image, opens the stream and plays page 1. PlayPage sizes a new bitmap from the
 * zoom, shadow and ruler strips, paints shadow, rulers, the white page and grid, and plays the
 * page's records through the base printer. It then hands the bitmap to the image, offset by the
 * margin. The zoom-fit methods derive a percentage from the scroll box's client area less borders,
 * shadow and ruler strips.
 */
#include "reporting/RSPreview.h"

#include <algorithm>
#include <cmath>

#include "base/SysUtils.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/HourGlass.h"
#include "ui/SystemMetrics.h"

namespace {

// Each message passes through throughMessageHook before it is shown or raised.
const char* const ScrollBoxMessage = "ScrollBox must be assigned for FilePreview component";
const char* const MonochromeRefused1 = "Monochrome not allowed while shadows are in effect.";
const char* const MonochromeRefused2 = "Change ShadowDepth to 0 first";
const char* const ShadowRefused1 = "Shadows not allowed while monochrome in effect.";
const char* const ShadowRefused2 = "Change Monochrome to false first";

// Width of a ruler strip in pixels; vRulerSpace_ and hRulerSpace_ take either this or 0.
constexpr int RulerSpace = 20;
constexpr TColor RulerColor = RGB(255, 255, 128);
constexpr TColor RulerCornerColor = RGB(192, 192, 192);
// Turns pixels per inch into pixels per millimetre, the tick step of a centimetre ruler.
constexpr double InchesPerMillimetre = 0.0393701;
constexpr int RulerLabelPoints = 7;

// Tick lengths of the rulers, in pixels: an inch has 8 ticks, a
// centimetre 10.
int inchTickLength(int Tick) {
    // Tick 8 gives 18 (whole inch), tick 4 gives 15 (half), ticks 2 and 6 give 10 (quarters), odd
    // ticks give 5 (eighths).
    if (Tick % 8 == 0) return 18;
    if (Tick % 8 == 4) return 15;
    if (Tick % 2 == 0) return 10;
    return 5;
}

int centimetreTickLength(int Tick) {
    // Tick 10 gives 18 (centimetre), tick 5 gives 15 (half), every other millimetre gives 5.
    if (Tick % 10 == 0) return 18;
    if (Tick % 10 == 5) return 15;
    return 5;
}

bool horizontalRuler(TRulerType Type) {
    return Type == TRulerType::rtHorizCm || Type == TRulerType::rtBothCm || Type == TRulerType::rtHorizIn ||
           Type == TRulerType::rtBothIn;
}

bool verticalRuler(TRulerType Type) {
    return Type == TRulerType::rtVertCm || Type == TRulerType::rtBothCm || Type == TRulerType::rtVertIn ||
           Type == TRulerType::rtBothIn;
}

// Every other type, rtNone included, counts as centimetres; it only matters once a ruler is drawn.
bool inchRuler(TRulerType Type) {
    return Type == TRulerType::rtHorizIn || Type == TRulerType::rtVertIn || Type == TRulerType::rtBothIn;
}

}  // namespace

// The callback only forgets the pointer; it does not delete the image.
TFilePreview::TFilePreview(TComponent* AOwner) : TFilePrinter(AOwner) {
    // The page image is owned by the scroll box's form, which is going.
    scrollBox_.OnClear = [this] { image_ = nullptr; };
}

TFilePreview::~TFilePreview() {
    // Finish may throw, and an exception leaving a destructor would end the program, so it is
    // swallowed here.
    if (Running()) {
        try {
            Finish();
        } catch (const Exception&) {
        }
    }
    scrollBox_.set(nullptr);
}

void TFilePreview::SetScrollBox(TScrollBox* Value) {
    if (scrollBox_ != Value) scrollBox_.set(Value);
}

void TFilePreview::Notification(TComponent* AComponent, TOperation Operation) {
    TFilePrinter::Notification(AComponent, Operation);
    // Start registers FreeNotification on the image, so when the form frees it first, the pointer
    // is cleared and neither Start nor showBitmap touches a freed control.
    if (Operation == opRemove && AComponent == image_) image_ = nullptr;
}

// ---------------------------------------------------------------- properties

void TFilePreview::SetZoomFactor(double Value) {
    // Negative values are requests for a fit: -1.9 or less fits the page width, -1.9 up to 0 fits
    // the whole page. Without a scroll box both fits return the current zoom. keptZoom then
    // clamps, so 250 becomes 200 and 0 becomes 10.
    double zoom = Value;
    if (Value <= -1.9) zoom = ZoomPageWidthFactor();
    else if (Value < 0) zoom = ZoomPageFactor();
    TFilePrinter::SetZoomFactor(keptZoom(zoom));
    DoZoomChange();
}

void TFilePreview::SetMonochrome(bool Value) {
    // The refused value leaves monochrome_ as it was.
    if (Value && shadowDepth_ > 0) {
        ShowMessage(throughMessageHook(MonochromeRefused1) + "\r" + throughMessageHook(MonochromeRefused2));
        return;
    }
    monochrome_ = Value;
}

void TFilePreview::SetShadowDepth(int Value) {
    if (Value > 0 && monochrome_) {
        ShowMessage(throughMessageHook(ShadowRefused1) + "\r" + throughMessageHook(ShadowRefused2));
        return;
    }
    // A negative depth is stored as 0.
    shadowDepth_ = std::max(Value, 0);
}

void TFilePreview::DoZoomChange() {
    // With a handler installed, redrawing is left to the handler.
    if (OnZoomChange) OnZoomChange(this);
    else if (Running()) RedrawPage();
}

void TFilePreview::DoPageChange() { fireEvent(OnPageChange, this); }

TCanvas* TFilePreview::GetCanvas() {
    // Created lazily at 1×1 so a canvas exists before Start and after Finish, which resets the
    // bitmap.
    if (!pageBitmap_) pageBitmap_ = std::make_unique<TBitmap>(1, 1);
    return pageBitmap_->Canvas();
}

// ---------------------------------------------------------------- zoom fits

double TFilePreview::pagePixelsWide() const { return XDPI() * FilePageWidth(); }

double TFilePreview::pagePixelsHigh() const { return YDPI() * FilePageHeight(); }

int TFilePreview::marginPixels(double Zoom) const {
    // The margin is a percent of the page width, even top and bottom. Example: a page 816 pixels
    // wide at 5 % gives lround(40.8) = 41; scaled at zoom 50 that is lround(20.5) = 21.
    const int m = static_cast<int>(std::lround(pagePixelsWide() * marginPercent_ / 100.0));
    return marginMethod_ == mmScaled ? static_cast<int>(std::lround(m * Zoom / 100.0)) : m;
}

void TFilePreview::updateRulerSpace() {
    // The vertical ruler is a strip down the left, so it takes width; the horizontal ruler runs
    // along the top and takes height.
    vRulerSpace_ = verticalRuler(rulerType_) ? RulerSpace : 0;
    hRulerSpace_ = horizontalRuler(rulerType_) ? RulerSpace : 0;
}

std::pair<double, double> TFilePreview::pageRoom() {
    // measureScrollBox dereferences scrollBox_, so both callers check for a scroll box first.
    measureScrollBox();
    updateRulerSpace();
    return {scrollBox_->ClientWidth() - shadowDepth_ - vRulerSpace_,
            scrollBox_->ClientHeight() - shadowDepth_ - hRulerSpace_};
}

double TFilePreview::ZoomPageWidthFactor() {
    if (!scrollBox_) return ZoomFactor();
    const auto [w, h] = pageRoom();
    const double p = pagePixelsWide();
    const double fixedMargin = std::lround(p * marginPercent_ / 100.0);
    auto fit = [&](double width) {
        // A scaled margin sits on both sides, so the page needs p·z·(1 + 2·pct/100); solving for z
        // gives this. Example: width 900, border 4, p 800, 5 % gives 896 / 880 ≈ 1.018, a zoom of
        // 101.8 %.
        if (marginMethod_ == mmScaled) return (width - borderWidth_) / (p * (1 + 0.02 * marginPercent_));
        return (width - borderWidth_ - 2 * fixedMargin) / p;
    };
    double z = fit(w);
    const double margin = marginMethod_ == mmScaled ? p * z * marginPercent_ / 100.0 : fixedMargin;
    // Too tall for the box: the vertical scroll bar takes its width too.
    if (pagePixelsHigh() * z + 2 * margin > h - borderHeight_) z = fit(w - scrollBarWidth_);
    // Returned unclamped; SetZoomFactor applies the 10..200 range.
    return z * 100.0;
}

double TFilePreview::ZoomPageFactor() {
    if (!scrollBox_) return ZoomFactor();
    const auto [w, h] = pageRoom();
    const double p = pagePixelsWide();
    double zx, zy;
    if (marginMethod_ == mmScaled) {
        // The zoom is the smaller of the width fit and the height fit, with 4 pixels held back on
        // each axis. Scaled margins add p·z·pct/100 above and below, hence the p·pct·0.02 term in
        // the height.
        zx = (w - 4) / (p * (1 + 0.02 * marginPercent_));
        zy = (h - 4) / (pagePixelsHigh() + p * marginPercent_ * 0.02);
    } else {
        const double m = std::lround(p * marginPercent_ / 100.0);
        zx = (w - 4 - 2 * m) / p;
        zy = (h - 4 - 2 * m) / pagePixelsHigh();
    }
    return 100.0 * std::min(zx, zy);
}

// Both go through SetZoomFactor, so the new value is treated like any value set there, and
// OnZoomChange fires.
void TFilePreview::ZoomIn() { SetZoomFactor(ZoomFactor() + zoomInc_); }

void TFilePreview::ZoomOut() { SetZoomFactor(ZoomFactor() - zoomInc_); }

// ---------------------------------------------------------------- the run

void TFilePreview::measureScrollBox() {
    scrollBarWidth_ = GetSystemMetrics(SM_CXVSCROLL);
    scrollBarHeight_ = GetSystemMetrics(SM_CYHSCROLL);
    // The border is the outer size less the client size, never below 0.
    borderWidth_ = std::max(0, scrollBox_->Width() - scrollBox_->ClientWidth());
    borderHeight_ = std::max(0, scrollBox_->Height() - scrollBox_->ClientHeight());
    // A scroll bar already shown is part of the difference, not of the border.
    if (scrollBox_->VertScrollBar()->Visible()) borderWidth_ = std::max(0, borderWidth_ - scrollBarWidth_);
    if (scrollBox_->HorzScrollBar()->Visible()) borderHeight_ = std::max(0, borderHeight_ - scrollBarHeight_);
}

void TFilePreview::Start() {
    if (Running()) return;
    // Raises before any state changes, so a failed Start leaves the preview closed.
    if (!scrollBox_) RaiseReportError(throughMessageHook(ScrollBoxMessage));
    setStartDateTime(Now());
    // Running is still false here, so without a handler nothing is redrawn yet.
    DoZoomChange();
    measureScrollBox();
    pageBitmap_ = std::make_unique<TBitmap>(1, 1);
    if (image_) {
        TImage* old = image_;
        // image_ is cleared before the delete, so Notification during the deletion finds no match
        // and image_ never points at a control being destroyed.
        image_ = nullptr;
        delete old;
    }
    // The image belongs to the scroll box's owner and is parented to the box, so it scrolls with
    // it.
    image_ = new TImage(scrollBox_->Owner());
    image_->FreeNotification(this);
    image_->SetParent(scrollBox_);
    // Placeholder bounds until showBitmap sizes the image to the page.
    image_->SetBounds(0, 0, 100, 100);
    setDeviceOffset(0, 0);
    // Screen resolution, so page pixels match the display.
    setResolution(Screen->PixelsPerInch(), Screen->PixelsPerInch());
    // An input that cannot be opened leaves the preview closed without an error.
    if (!openInput()) return;
    try {
        readHeader();
        resetPageLinks();
        SetTotalPages(PageCount());
        // Printing must be set before PlayPage, which returns at once unless Running.
        setPrinting(true);
        setAborted(false);
        PlayPage(1);
    } catch (...) {
        // Any failure rolls back to the closed state before rethrowing.
        setPrinting(false);
        closeInput();
        throw;
    }
}

void TFilePreview::Finish() {
    // Clearing Printing first makes Running false, so nothing redraws during the teardown;
    // PageBitmap returns nullptr afterwards.
    setPrinting(false);
    releaseBrushBitmap();
    FreeFontCache();
    pageBitmap_.reset();
    closeInput();
}

void TFilePreview::NextPage() {
    // Example: page 8 of 10 with PageInc 5 goes to 10; on the last page nothing happens.
    if (Running() && CurrentPage() < PageCount()) PlayPage(std::min(CurrentPage() + pageInc_, PageCount()));
}

void TFilePreview::PrevPage() {
    // Example: page 3 with PageInc 5 goes to 1.
    if (Running() && CurrentPage() > 1) PlayPage(std::max(CurrentPage() - pageInc_, 1));
}

void TFilePreview::RedrawPage() {
    if (Running()) PlayPage(CurrentPage());
}

void TFilePreview::PlayPage(int PageNum) {
    if (!Running()) return;
    // A monochrome page never gets a shadow, however shadowDepth_ was set.
    if (monochrome_) shadowDepth_ = 0;
    updateRulerSpace();
    // The records are drawn offset by the ruler strips, so the page origin sits at the rulers'
    // inner corner.
    setDeviceOffset(vRulerSpace_, hRulerSpace_);
    THourGlass hourGlass;
    // The upper bound is at least 1, so std::clamp gets a valid range even with 0 pages; 15 with
    // 10 pages becomes 10.
    const int page = std::clamp(PageNum, 1, std::max(PageCount(), 1));
    SeekPage(page);
    // The current page is the one the seek reached.
    setCurrentPage(seekedPage());
    DoPageChange();
    int horizontalPosition = 0, verticalPosition = 0;
    if (scrollBox_) {
        // Positions are saved and set to 0 so showBitmap places the image in unscrolled
        // coordinates; they are restored afterwards.
        horizontalPosition = scrollBox_->HorzScrollBar()->Position();
        verticalPosition = scrollBox_->VertScrollBar()->Position();
        scrollBox_->HorzScrollBar()->SetPosition(0);
        scrollBox_->VertScrollBar()->SetPosition(0);
    }

    const double zoom = ZoomFactor();
    const int margin = marginPixels(zoom);
    // Example: 800 pixels at zoom 50 gives 400; a 5-pixel shadow and a 20-pixel ruler make the
    // bitmap 425 wide.
    const int pageWidth = static_cast<int>(std::lround(pagePixelsWide() * zoom / 100.0));
    const int pageHeight = static_cast<int>(std::lround(pagePixelsHigh() * zoom / 100.0));
    const int width = pageWidth + shadowDepth_ + vRulerSpace_;
    const int height = pageHeight + shadowDepth_ + hRulerSpace_;

    // A painter cannot draw on a 1-bit image: the page is painted in colour
    // and made monochrome once it is finished.
    releaseBrushBitmap();
    FreeFontCache();
    // Cached brush bitmaps and fonts are dropped before the bitmap is replaced and again after
    // playing, so each page starts without them.
    pageBitmap_ = std::make_unique<TBitmap>(width, height);
    // Paint order: shadow, rulers, the page rectangle over them, the grid over the page, then the
    // records on top.
    paintBackground(width, height);
    paintRulers(width, height);
    TCanvas* canvas = GetCanvas();
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetMode(pmCopy);
    canvas->Brush()->SetColor(clWhite);
    canvas->Brush()->SetStyle(bsSolid);
    // The page runs from the ruler strips to just before the shadow, white with a black outline.
    canvas->Rectangle(vRulerSpace_, hRulerSpace_, width - shadowDepth_, height - shadowDepth_);
    paintGrid(width - shadowDepth_, height - shadowDepth_);

    // A playback failure is held so cleanup, the monochrome conversion and showing the page still
    // happen; it is rethrown at the end.
    std::exception_ptr failure;
    HookFont();
    try {
        SetFontState(GetFontState());
        ResetPrintState();
        SetDirectLines(true);
        setPageSkipped(false);
        TFilePrinter::PlayPage(page);
    } catch (...) {
        failure = std::current_exception();
    }
    releaseBrushBitmap();
    FreeFontCache();
    UnhookFont();
    if (monochrome_) pageBitmap_->SetMonochrome(true);
    // Shown even after a failure, so the partly drawn page appears.
    showBitmap(margin);
    if (scrollBox_) {
        scrollBox_->HorzScrollBar()->SetPosition(horizontalPosition);
        scrollBox_->VertScrollBar()->SetPosition(verticalPosition);
    }
    if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- painting

void TFilePreview::paintBackground(int Width, int Height) {
    // Without a shadow, the page and rulers cover the whole bitmap.
    if (shadowDepth_ <= 0) return;
    TCanvas* canvas = GetCanvas();
    const int d = shadowDepth_;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(scrollBox_ ? scrollBox_->Color() : clBtnFace);
    // The top-right and bottom-left d×d corners take the box's colour and the right and bottom
    // strips are black, so the shadow looks offset by d. Example: d = 5 starts the right strip at
    // y = 5.
    canvas->FillRect(Rect(Width - d, 0, Width, d));
    canvas->FillRect(Rect(0, Height - d, d, Height));
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(Rect(Width - d, d, Width, Height));
    canvas->FillRect(Rect(d, Height - d, Width, Height));
}

void TFilePreview::paintRulers(int Width, int Height) {
    if (vRulerSpace_ == 0 && hRulerSpace_ == 0) return;
    TCanvas* canvas = GetCanvas();
    const int right = Width - shadowDepth_;
    const int bottom = Height - shadowDepth_;
    canvas->Brush()->SetStyle(bsSolid);
    // The square where both rulers meet is grey.
    if (vRulerSpace_ > 0 && hRulerSpace_ > 0) {
        canvas->Brush()->SetColor(RulerCornerColor);
        canvas->FillRect(Rect(0, 0, vRulerSpace_, hRulerSpace_));
    }
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetMode(pmCopy);
    canvas->Brush()->SetColor(RulerColor);
    // Each strip stops at the page's right or bottom edge, not in the shadow.
    if (hRulerSpace_ > 0) canvas->Rectangle(vRulerSpace_, 0, right, hRulerSpace_);
    if (vRulerSpace_ > 0) canvas->Rectangle(0, hRulerSpace_, vRulerSpace_, bottom);

    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(RulerLabelPoints);
    canvas->Font()->SetColor(clBlack);
    canvas->Font()->SetStyle({});
    canvas->Brush()->SetStyle(bsClear);
    // Length is the page's pixel extent along that ruler.
    if (hRulerSpace_ > 0) paintRuler(true, right - vRulerSpace_);
    if (vRulerSpace_ > 0) paintRuler(false, bottom - hRulerSpace_);
    canvas->Brush()->SetStyle(bsSolid);
}

void TFilePreview::paintRuler(bool Horizontal, int Length) {
    TCanvas* canvas = GetCanvas();
    const bool inches = inchRuler(rulerType_);
    const int ppi = Horizontal ? XDPI() : YDPI();
    // Step per tick: an eighth of an inch, or a millimetre. At 96 pixels per inch and 100 % that
    // is 12 pixels, or about 3.78.
    const double step = inches ? ppi * ZoomFactor() / 100.0 / 8.0 : ppi * ZoomFactor() / 100.0 * InchesPerMillimetre;
    const int perLabel = inches ? 8 : 10;
    // Positions accumulate as floating values, each rounded on its own.
    double at = step;
    // Tick 0 at the page edge is not drawn; the loop stops at the first tick whose rounded
    // position reaches Length.
    for (int tick = 1; std::lround(at) < Length; ++tick, at += step) {
        const int offset = static_cast<int>(std::lround(at));
        const int length = inches ? inchTickLength(tick) : centimetreTickLength(tick);
        if (Horizontal) {
            const int x = vRulerSpace_ + offset;
            // Ticks grow outward from the strip's inner edge; an 18-pixel tick in a 20-pixel strip
            // reaches pixel 1.
            canvas->MoveTo(x, hRulerSpace_ - 1);
            canvas->LineTo(x, hRulerSpace_ - 1 - length);
        } else {
            const int y = hRulerSpace_ + offset;
            canvas->MoveTo(vRulerSpace_ - 1, y);
            canvas->LineTo(vRulerSpace_ - 1 - length, y);
        }
        if (tick % perLabel != 0) continue;
        // Every 8th or 10th tick is labelled with whole inches or centimetres, cut to 3
        // characters, just left of the tick or just above it.
        const std::string label = IntToStr(tick / perLabel).substr(0, 3);
        if (Horizontal) canvas->TextOut(vRulerSpace_ + offset - canvas->TextWidth(label) - 1, 0, label);
        else canvas->TextOut(2, hRulerSpace_ + offset - canvas->TextHeight(label) - 1, label);
    }
}

void TFilePreview::paintGrid(int PageRight, int PageBottom) {
    TCanvas* canvas = GetCanvas();
    canvas->Pen()->Assign(*gridPen_);
    const double scale = ZoomFactor() / 100.0;
    if (gridHoriz_ > 0) {
        const double step = gridHoriz_ * YDPI() * scale;
        // A spacing of 0 or less draws no lines; lines start one step in from the page edge and
        // stop before PageBottom, so none falls on an edge.
        for (double y = hRulerSpace_ + step; std::lround(y) < PageBottom; y += step) {
            canvas->MoveTo(vRulerSpace_, static_cast<int>(std::lround(y)));
            canvas->LineTo(PageRight, static_cast<int>(std::lround(y)));
        }
    }
    if (gridVert_ > 0) {
        const double step = gridVert_ * XDPI() * scale;
        for (double x = vRulerSpace_ + step; std::lround(x) < PageRight; x += step) {
            canvas->MoveTo(static_cast<int>(std::lround(x)), hRulerSpace_);
            canvas->LineTo(static_cast<int>(std::lround(x)), PageBottom);
        }
    }
}

void TFilePreview::showBitmap(int Margin) {
    // Without an image there is nothing to show.
    if (!image_) return;
    image_->Picture()->Bitmap()->Assign(*pageBitmap_);
    // The scroll box reaches as far as its children: the image runs a margin
    // past the page (drawn at its top left), so the page has a margin on
    // every side.
    image_->SetBounds(Margin, Margin, pageBitmap_->Width() + Margin, pageBitmap_->Height() + Margin);
}
