#pragma once
// What the window tests of the shell do as a user does at the keyboard and
// with the mouse: type into a control, press, drag and let go of a widget's
// button as the window system delivers it, and find the data-aware edit
// bound to a column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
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
