#pragma once
// TPreviewOptions: how a previewed page looks and steps, as the preview and
// the runner's preview options both name it: the grid, the margin around
// the page, the rulers, the zoom and page steps, the range a zoom is kept
// in, and monochrome pages or a shadow. Monochrome and ShadowDepth exclude
// each other; their setters belong to the holder, which says why it refuses
// one.
#include <algorithm>
#include <memory>

#include "reporting/RSDefine.h"
#include "ui/Graphics.h"

class TPreviewOptions {
public:
    // A zoom (percent) kept within what a preview shows: 10..200.
    static double keptZoom(double Zoom) { return std::clamp(Zoom, 10.0, 200.0); }

    int ZoomInc() const { return zoomInc_; }
    void SetZoomInc(int Value) { zoomInc_ = Value; }
    TMarginMethod MarginMethod() const { return marginMethod_; }
    void SetMarginMethod(TMarginMethod Value) { marginMethod_ = Value; }
    double MarginPercent() const { return marginPercent_; }
    void SetMarginPercent(double Value) { marginPercent_ = Value; }
    TRulerType RulerType() const { return rulerType_; }
    void SetRulerType(TRulerType Value) { rulerType_ = Value; }
    TPen* GridPen() const { return gridPen_.get(); }
    // Copies the pen's settings.
    void SetGridPen(const TPen& Value) { gridPen_->Assign(Value); }
    double GridHoriz() const { return gridHoriz_; }
    void SetGridHoriz(double Value) { gridHoriz_ = Value; }
    double GridVert() const { return gridVert_; }
    void SetGridVert(double Value) { gridVert_ = Value; }
    int PageInc() const { return pageInc_; }
    void SetPageInc(int Value) { pageInc_ = Value; }
    bool Monochrome() const { return monochrome_; }
    int ShadowDepth() const { return shadowDepth_; }

    // Every option but Monochrome and ShadowDepth taken from Options.
    void takeOptions(const TPreviewOptions& Options) {
        SetGridHoriz(Options.gridHoriz_);
        SetGridPen(*Options.gridPen_);
        SetGridVert(Options.gridVert_);
        SetMarginMethod(Options.marginMethod_);
        SetMarginPercent(Options.marginPercent_);
        SetPageInc(Options.pageInc_);
        SetRulerType(Options.rulerType_);
        SetZoomInc(Options.zoomInc_);
    }

protected:
    int zoomInc_ = 10;
    TMarginMethod marginMethod_ = mmFixed;
    double marginPercent_ = 0;
    TRulerType rulerType_ = TRulerType::rtNone;
    std::unique_ptr<TPen> gridPen_ = std::make_unique<TPen>();
    double gridHoriz_ = 0, gridVert_ = 0;
    int pageInc_ = 1;
    bool monochrome_ = false;
    int shadowDepth_ = 0;
};
