#pragma once
// TUserCommand: what one act of the user sets off in one window, a click, a
// key, a double click or a menu choice, from its start to its end, with
// every window it opens and waits for. The class library holds one around
// each such act where it hands it to the program (a control's input events,
// Click and DblClick, a menu item's Click), so the program can keep, in one
// place, what a command must leave alone: the outermost command asks the
// keeper the program set to remember, and has what it remembered put back
// when it ends, whatever ended it. Commands inside it (a dialog's buttons)
// add nothing to keep but are known as running.
#include <functional>
#include <vector>

class TComponent;
class TForm;

using TCommandPutBack = std::function<void()>;
// Remembers, for a command of the window Source, and returns what puts back.
using TCommandKeeper = std::function<TCommandPutBack(TForm* Source)>;

// The keeper of every command from now on; an empty one keeps nothing.
void setUserCommandKeeper(TCommandKeeper Keeper);

// The windows of the commands running now, the outermost first (a window
// freed meanwhile is still listed: compare, never use).
const std::vector<const TForm*>& runningCommandWindows();

// A command runs now and none of its windows is Window: what moves under
// Window meanwhile is another window's doing, put back when it ends.
bool runningForAnotherWindow(const TForm* Window);

// Runs Call once the commands running now have ended and put back what
// they kept, or, with none running, once the event being handled is done.
void afterUserCommands(std::function<void()> Call);

class TUserCommand {
public:
    // A command of the window Control stands in (a form stands for itself).
    explicit TUserCommand(const TComponent* Control);
    ~TUserCommand();
    TUserCommand(const TUserCommand&) = delete;
    TUserCommand& operator=(const TUserCommand&) = delete;

private:
    TCommandPutBack putBack_;
};
