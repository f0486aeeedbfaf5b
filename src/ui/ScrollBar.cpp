/*
 * Wraps a toolkit scroll bar as a stand-alone control. User actions reach Scroll through the bar's
 * actionTriggered and sliderReleased signals. Scroll runs OnScroll, lets it adjust the position,
 * then applies the position, which fires OnChange when the value moves. The updating_ flag keeps
 * range and value changes made in code from being handled as user actions.
 */
#include "ui/ScrollBar.h"

#include <QAbstractSlider>
#include <QScrollBar>

#include "ui/GuardedCall.h"
#include "ui/HeldPress.h"

// Any slider action not listed here, such as the no-action value, yields no scroll code.
std::optional<TScrollCode> scrollCodeOfAction(int Action) {
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: return scLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scPageDown;
    case QAbstractSlider::SliderPageStepSub: return scPageUp;
    case QAbstractSlider::SliderToMinimum: return scTop;
    case QAbstractSlider::SliderToMaximum: return scBottom;
    case QAbstractSlider::SliderMove: return scTrack;
    default: return std::nullopt;
    }
}

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QScrollBar>(Qt::Horizontal)) {
    SetTabStop(true);
    bar()->resize(121, 16);
    bar()->setRange(0, 100);
    // When actionTriggered fires, sliderPosition already holds where the action would take the
    // bar, but the value has not moved yet. OnScroll therefore sees the proposed position first.
    QObject::connect(bar(), &QAbstractSlider::actionTriggered, bar(), [this](int action) {
        if (updating_) return;
        std::optional<TScrollCode> code = scrollCodeOfAction(action);
        if (!code) return;
        const int pos = bar()->sliderPosition();
        // Scroll takes the position by value, and any change the handler makes to it reaches
        // SetPosition inside Scroll.
        guardedCall(this, [&] { Scroll(*code, pos); });
    });
    // Releasing a dragged thumb reports scPosition at the thumb's final position.
    QObject::connect(bar(), &QAbstractSlider::sliderReleased, bar(),
                     [this] { guardedCall(this, [this] { Scroll(scPosition, bar()->sliderPosition()); }); });
}

QScrollBar* TScrollBar::bar() const { return static_cast<QScrollBar*>(Handle()); }

void TScrollBar::SetKind(TScrollBarKind Value) {
    kind_ = Value;
    bar()->setOrientation(Value == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
}

int TScrollBar::Min() const { return bar()->minimum(); }
int TScrollBar::Max() const { return bar()->maximum(); }
int TScrollBar::Position() const { return bar()->value(); }
int TScrollBar::LargeChange() const { return bar()->pageStep(); }
void TScrollBar::SetLargeChange(int Value) { bar()->setPageStep(Value); }

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    updating_ = true;
    // A maximum below the minimum is raised to it, so SetParams(5, 10, 0) gives the range 10 to 10
    // and the position clamps to 10.
    bar()->setRange(AMin, std::max(AMin, AMax));
    updating_ = false;
    SetPosition(APosition);
}

void TScrollBar::SetPosition(int Value) {
    // An unchanged value does nothing and fires no OnChange.
    if (Value == bar()->value()) return;
    updating_ = true;
    bar()->setValue(Value);
    bar()->setSliderPosition(Value);
    updating_ = false;
    if (OnChange) OnChange(this);
}

void TScrollBar::CancelMode() {
    letGoOfSlider(bar());
    TWinControl::CancelMode();
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int ScrollPos) {
    if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
    // Whatever position the handler leaves is applied. OnChange follows only when that position
    // differs from the current value.
    SetPosition(ScrollPos);
}
