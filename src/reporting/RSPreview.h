#pragma once
// TFilePreview: a recorded report (RSFiler.h) shown one page at a time in a
// scroll box, at any zoom from 10 to 200 percent, with an optional drop
// shadow, margin, rulers and grid. It is the stream player whose canvas is
// an off-screen page bitmap: the page is painted white with a black
// outline, the rulers and grid around and over it, then the page's records
// are played on top, and the bitmap is shown in an image in the scroll box.
//
// Promises: records meant for the printer only are not drawn, records meant
// for the preview only are; page numbers are kept within 1..PageCount; a
// monochrome page is painted in colour and converted afterwards.
#include <memory>
#include <string>
#include <utility>

#include "reporting/RSFPrint.h"
#include "reporting/RSPreviewOptions.h"

class TImage;
class TScrollBox;

class TFilePreview : public TFilePrinter, public TPreviewOptions {
public:
    explicit TFilePreview(TComponent* AOwner);
    ~TFilePreview() override;

    // ---- published properties
    // Where the page image is shown; required by Start.
    TScrollBox* ScrollBox() const { return scrollBox_; }
    void SetScrollBox(TScrollBox* Value);
    // -2 (or less than -1.9): page width; -1.9..0: whole page; otherwise
    // kept within 10..200. OnZoomChange follows; without a handler an open
    // preview redraws its page.
    void SetZoomFactor(double Value);
    // Refused with a message while ShadowDepth > 0.
    void SetMonochrome(bool Value);
    // Refused with a message while Monochrome.
    void SetShadowDepth(int Value);

    TNotifyEvent OnZoomChange;
    TNotifyEvent OnPageChange;

    std::uint8_t Destination() override { return DestPreview; }
    // The page bitmap's canvas.
    TCanvas* GetCanvas() override;

    // ---- the preview run
    // Opens the stream and shows page 1; nothing when already open.
    void Start() override;
    void Execute() override { Start(); }
    void Finish() override;
    // Shows page PageNum, kept within 1..PageCount; nothing while closed.
    void PlayPage(int PageNum) override;
    void NextPage();
    void PrevPage();
    void RedrawPage();
    void ZoomIn();
    void ZoomOut();
    // The zooms (percent) at which the page's width, or the whole page,
    // fills the scroll box.
    double ZoomPageWidthFactor();
    double ZoomPageFactor();
    // A preview is open (between Start and Finish).
    bool Running() const { return inputOpen() && Printing(); }
    // The picture of the current page, rulers and shadow included; nullptr
    // while closed.
    TBitmap* PageBitmap() const { return pageBitmap_.get(); }
    // The image in the scroll box that shows the page.
    TImage* PageImage() const { return image_; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    virtual void DoZoomChange();
    virtual void DoPageChange();

private:
    void measureScrollBox();
    double pagePixelsWide() const;  // P: the page's width in pixels at 100 %
    double pagePixelsHigh() const;
    int marginPixels(double Zoom) const;
    void updateRulerSpace();
    // The box's width and height left for the page, less shadow and rulers
    // (box measured, ruler space updated). REQUIRES: a scroll box.
    std::pair<double, double> pageRoom();
    void paintBackground(int Width, int Height);
    void paintRulers(int Width, int Height);
    void paintRuler(bool Horizontal, int Length);
    void paintGrid(int PageRight, int PageBottom);
    void showBitmap(int Margin);

    TComponentRef<TScrollBox> scrollBox_{this};

    std::unique_ptr<TBitmap> pageBitmap_;
    TImage* image_ = nullptr;
    int scrollBarWidth_ = 0, scrollBarHeight_ = 0;
    int borderWidth_ = 0, borderHeight_ = 0;
    int vRulerSpace_ = 0, hRulerSpace_ = 0;
};
