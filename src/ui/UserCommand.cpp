#include "ui/UserCommand.h"

#include <algorithm>
#include <utility>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Forms.h"

namespace {

TCommandKeeper& keeper() {
    static TCommandKeeper kept;
    return kept;
}

std::vector<const TForm*>& running() {
    static std::vector<const TForm*> windows;
    return windows;
}

std::vector<std::function<void()>>& afterwards() {
    static std::vector<std::function<void()>> calls;
    return calls;
}

// The window a control stands in; for another component (a timer), that of
// the nearest owner that is a control or a form.
TForm* windowOf(const TComponent* Component) {
    for (const TComponent* c = Component; c; c = c->Owner()) {
        if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
        if (auto* control = dynamic_cast<const TControl*>(c)) return GetParentForm(control);
    }
    return nullptr;
}

}  // namespace

void setUserCommandKeeper(TCommandKeeper Keeper) { keeper() = std::move(Keeper); }

const std::vector<const TForm*>& runningCommandWindows() { return running(); }

TUserCommand::TUserCommand(const TComponent* Control) {
    TForm* window = windowOf(Control);
    if (running().empty() && keeper()) putBack_ = keeper()(window);
    running().push_back(window);
}

bool runningForWindow(const TForm* Window) {
    return std::find(running().begin(), running().end(), Window) != running().end();
}

bool runningForAnotherWindow(const TForm* Window) { return !running().empty() && !runningForWindow(Window); }

void afterUserCommands(std::function<void()> Call) {
    if (running().empty())
        queueOnMainThread(std::move(Call));
    else
        afterwards().push_back(std::move(Call));
}

TUserCommand::~TUserCommand() {
    // Put back while the command still runs: what the putting back moves is
    // the command's doing, not a window's.
    if (putBack_) putBack_();
    running().pop_back();
    if (!running().empty()) return;
    for (std::function<void()>& call : std::exchange(afterwards(), {})) queueOnMainThread(std::move(call));
}
