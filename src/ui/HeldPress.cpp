#include "ui/HeldPress.h"

#include <QAbstractSlider>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>

#include <optional>
#include <utility>

namespace {

struct THeldPress {
    QPointer<QWidget> Widget;
    std::function<void()> LetGo;
};

std::optional<THeldPress>& held() {
    static std::optional<THeldPress> press;
    return press;
}

}  // namespace

void followPress(QWidget* Widget, const QEvent* Event, const std::function<std::function<void()>()>& LetGo) {
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        held() = THeldPress{Widget, LetGo()};
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<const QMouseEvent*>(Event)->buttons() == Qt::NoButton && held() && held()->Widget == Widget)
            held().reset();
        break;
    default: break;
    }
}

void letGoOfHeldPress() {
    if (!held()) return;
    THeldPress press = std::move(*held());
    held().reset();
    if (press.Widget && press.LetGo) press.LetGo();
}

void letGoOfSlider(QAbstractSlider* Slider) {
    const QSignalBlocker quiet(Slider);
    Slider->setSliderPosition(Slider->value());
    // Straight to the bar, past every event filter: no handler hears a
    // release the user did not make. The bar stops its repeat and lets its
    // arrow or thumb up.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    static_cast<QObject*>(Slider)->event(&release);
}
