#pragma once
// TUserCommand: what one act of the user sets off in one window, from its
// start to its end, with every window it opens and waits for. The class
// library holds one wherever it receives such an act and hands it to the
// program:
//   - a key, a press, release or double click, a wheel turn or a drag on a
//     control's widgets (TControl::Bridge, Controls.cpp), and a key sent as
//     the user's (SendKey, SendChar);
//   - Click and DblClick, a menu's opening and its item's Click, a form's
//     close;
//   - the focus moving between a window's controls (their OnExit and
//     OnEnter: a cell editor left stores its text), whatever moved it;
//   - every handler Qt calls through a signal while no command runs
//     (guardedCall, GuardedCall.h): a button's click, a text's or a
//     choice's change, a tab picked, a scroll bar's arrow, page, thumb or
//     wheel step (a wheel turn over a scrolling control steps its bar);
//   - what a command starts to run later in its window: a timer's tick (an
//     incremental search step, a grid's drag-scroll) runs, through
//     guardedCall, as a command of the window its timer's owner stands in.
// A device's event (a serial port's characters) is no act of the user in
// any window: what it opens or changes is the program's to make a command
// of the window it concerns. What a command sets going that must not run
// inside it waits until it has put back what it kept (afterUserCommands;
// a window's own, TForm::afterUserCommandsWhileAlive, is dropped with the
// window).
//
// So the program can keep, in one place, what a command must leave alone:
// the outermost command asks the keeper the program set to remember, and
// has what it remembered put back when it ends, whatever ended it. Commands
// inside it (a dialog's buttons) add nothing to keep but are known as
// running, so that a guard the program sets on the datasets (their
// post-or-move guard, TDataSet::SetPostOrMoveGuard) can tell a window's own
// command from another's.
#include <functional>
#include <vector>

class TComponent;
class TForm;

using TCommandPutBack = std::function<void()>;
// Remembers, for a command of the window Source, and returns what puts back.
using TCommandKeeper = std::function<TCommandPutBack(TForm* Source)>;

// The keeper of every command from now on; an empty one keeps nothing.
// A put-back must not throw: destructors run it (a command's, and a
// dropped-down list's close-up and freeing, which end its hold).
void setUserCommandKeeper(TCommandKeeper Keeper);

// The windows of the commands running now, the outermost first (a window
// freed meanwhile is still listed: compare, never use).
const std::vector<const TForm*>& runningCommandWindows();

// A command of Window runs now (the outermost or one inside it).
bool runningForWindow(const TForm* Window);
// A command runs now and none of its windows is Window: what moves under
// Window meanwhile is another window's doing, put back when it ends. A
// window's handler that would follow or store a move of a shared table
// asks this first, and leaves such a move alone.
bool runningForAnotherWindow(const TForm* Window);

// Runs Call once the commands running now have ended and put back what
// they kept, or, with none running, once the event being handled is done.
void afterUserCommands(std::function<void()> Call);

// A command held open from one event to a later one: a list dropped down
// stays one command of its window until it closes up, so its keys, clicks,
// scroll bar, wheel and search steps go on from the row the user sees (its
// rows are the shared table's records) and the records other windows show
// are put back once, when it closes. Begun inside a command of Control's
// window, the hold takes over what that command's keeper remembered; the
// commands of that window that follow run inside it (they keep and put back
// nothing). A command of any other window, or a device's, first has Release
// called (the list closes up), inside a command of the held window; Release
// must end the hold, else it is ended after it. One hold at a time: a new
// one ends the last.
void holdUserCommand(const void* Holder, const TComponent* Control, std::function<void()> Release);
// Ends Holder's hold, if held: what it kept is put back when the command
// running now ends, or at once with none running.
void endHeldUserCommand(const void* Holder);
// Releases the hold of Window, if any (the window is going).
void releaseHeldUserCommand(const TForm* Window);

class TUserCommand {
public:
    // A command of the window Control stands in (a form stands for itself).
    explicit TUserCommand(const TComponent* Control);
    ~TUserCommand();
    TUserCommand(const TUserCommand&) = delete;
    TUserCommand& operator=(const TUserCommand&) = delete;

private:
    friend void holdUserCommand(const void*, const TComponent*, std::function<void()>);
    friend void endHeldUserCommand(const void*);
    TCommandPutBack putBack_;
};
