#pragma once
// Keys pressed as on a keyboard: each goes as a key event to the widget that
// has the focus, so the program's own key path decides where it lands (a
// grid's cell editor, the box the focus moved to), and what that raises is
// shown as the running program shows it, in a message box.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>

#include <gtest/gtest.h>

inline void pressKey(int Key, const QString& Text = {}, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    // A person presses the key once the screen has settled: the window
    // activated, what was queued done.
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the focus";
    QKeyEvent down(QEvent::KeyPress, Key, Modifiers, Text);
    QCoreApplication::sendEvent(focus, &down);
    // The release goes where the focus is now, as a keyboard's does.
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent up(QEvent::KeyRelease, Key, Modifiers, Text);
        QCoreApplication::sendEvent(now, &up);
    }
}

// Characters typed one by one (printable ASCII: Qt's key code is the
// character's upper case).
inline void typeKeys(const std::string& Text) {
    for (char c : Text)
        pressKey(QChar(c).toUpper().unicode(), QString(QChar(c)));
}

inline void pressTab() { pressKey(Qt::Key_Tab, "\t"); }
inline void pressEnter() { pressKey(Qt::Key_Return, "\r"); }
