#pragma once
// guardedCall: runs a handler called from Qt's event dispatch. Exceptions may
// not cross Qt, so a failure goes to the application's exception handling
// and the call returns a default value. What Qt calls so with no command
// running (a scroll bar's step, a timer's tick) is an act of the user, or
// one a command of his started, so it runs as a command of the window the
// sender stands in (UserCommand.h); called while a command runs (a text
// set by the program, a signal of a dialog's control), it is that command's.
#include <optional>

#include "ui/Application.h"
#include "ui/UserCommand.h"

template <class F>
auto guardedCall(TObject* sender, F&& f) -> decltype(f()) {
    try {
        std::optional<TUserCommand> command;
        if (runningCommandWindows().empty()) command.emplace(dynamic_cast<TComponent*>(sender));
        return f();
    } catch (...) {
        Application->HandleException(sender);
    }
    return decltype(f())();
}
