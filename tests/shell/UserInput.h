#pragma once
// What the window tests of the shell do as a user does at the keyboard and
// with the mouse: type into a control, press, drag and let go of a widget's
// button as the window system delivers it (to the widget, or to its window
// as a person's mouse gives it), and find the data-aware edit bound to a
// column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <string>

#include "base/SysUtils.h"
#include "support/ScrollBarParts.h"
#include "ui/DBCtrls.h"
#include "ui/Forms.h"

// Types Text into Control as a user does: focus, the old text selected, the
// characters one by one.
inline void type(TWinControl* Control, const std::string& Text) {
    Control->SetFocus();
    Control->SendKey(VK_HOME);
    Control->SendKey(VK_END, {ssShift});
    for (char c : Text)
        Control->SendChar(c);
}

// The data-aware edit bound to Column on Form.
inline TDBEdit* editOf(TForm* Form, const std::string& Column) {
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<TDBEdit*>(Form->Components(i)); edit && SameText(edit->DataField(), Column))
            return edit;
    ADD_FAILURE() << "no edit of " << Column;
    return nullptr;
}

// A mouse event on Widget at At as the window system delivers it: a press
// gives the focus first (by the widget's focus policy), then the widget
// hears it. Held is what stays down after the event.
inline void mouseEvent(QWidget* Widget, QEvent::Type Type, QPoint At, Qt::MouseButtons Held) {
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, QPointF(At), QPointF(Widget->mapToGlobal(At)), button, Held, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(Widget, &event);
}
inline void press(QWidget* Widget, QPoint At) { mouseEvent(Widget, QEvent::MouseButtonPress, At, Qt::LeftButton); }
inline void release(QWidget* Widget, QPoint At) { mouseEvent(Widget, QEvent::MouseButtonRelease, At, Qt::NoButton); }
inline void click(QWidget* Widget, QPoint At) {
    press(Widget, At);
    release(Widget, At);
}
inline void click(TControl* Control) { click(Control->Handle(), Control->Handle()->rect().center()); }

// Input as a window system hands it to Qt (the entry Qt's own test library
// uses).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

// A press (Down) or a release of Button at At in Widget, as a person's mouse
// gives it: the focus moves on a press, a right press is followed by Qt's
// request for the widget's menu, and it reaches the widget only while its
// window takes input.
inline void mouseButtonAt(QWidget* Widget, QPoint At, Qt::MouseButton Button, bool Down) {
    static int timestamp = 0;
    QWidget* window = Widget->window();
    const QPointF at = Widget->mapTo(window, QPointF(At));
    const Qt::MouseButtons held = Down ? Qt::MouseButtons(Button) : Qt::NoButton;
    qt_handleMouseEvent(window->windowHandle(), at, window->mapToGlobal(at), held, Button,
                        Down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier,
                        timestamp += 1000);
}

// A left click at At in Widget.
inline void mouseClickAt(QWidget* Widget, QPoint At) {
    mouseButtonAt(Widget, At, Qt::LeftButton, true);
    mouseButtonAt(Widget, At, Qt::LeftButton, false);
}
