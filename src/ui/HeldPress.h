#pragma once
// The press the user holds down now on a control: a scroll bar's arrow or
// page area that repeats while held, its thumb being dragged, a grid's rows
// being dragged across. A message or dialog that opens meanwhile takes the
// mouse, so the release never reaches the control and its act would go on
// (the arrow firing again under the message, and after it). Before any
// message or dialog shows (answerWithoutUser, DialogResponder.h) the press
// is let go: the act it began ends there without acting again, as a window
// system cancels a held press when a modal window opens. One act, one
// message; the user's next click starts afresh.
#include <functional>

class QAbstractSlider;
class QEvent;
class QWidget;

// Follows the mouse buttons Widget hears: a press is held until its release
// (or until a later press anywhere). LetGo ends the act the press began,
// acting on nothing; it is made only for a press.
void followPress(QWidget* Widget, const QEvent* Event, const std::function<std::function<void()>()>& LetGo);

// Lets go of the press held now, if any.
void letGoOfHeldPress();

// The let-go of a scroll bar or slider: its repeat stopped, its arrow or
// thumb no longer down, the thumb back where the bar stands; no signal of
// it reaches a handler.
void letGoOfSlider(QAbstractSlider* Slider);
