#include "ui/UserCommand.h"

#include <algorithm>
#include <optional>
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

// The outermost command running now, null with none.
TUserCommand*& outermost() {
    static TUserCommand* command = nullptr;
    return command;
}

struct THeldCommand {
    const void* Holder;
    const TForm* Window;
    TCommandPutBack PutBack;
    std::function<void()> Release;
};

std::optional<THeldCommand>& held() {
    static std::optional<THeldCommand> command;
    return command;
}

// The window a control stands in; for a floating one (a dropped-down list)
// or another component (a timer), that of the nearest owner that is a
// control in a window, or a form.
TForm* windowOf(const TComponent* Component) {
    for (const TComponent* c = Component; c; c = c->Owner()) {
        if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
        if (auto* control = dynamic_cast<const TControl*>(c))
            if (TForm* form = GetParentForm(control)) return form;
    }
    return nullptr;
}

// Both put back, the later kept first.
TCommandPutBack chained(TCommandPutBack Later, TCommandPutBack Earlier) {
    if (!Later) return Earlier;
    if (!Earlier) return Later;
    return [later = std::move(Later), earlier = std::move(Earlier)] {
        later();
        earlier();
    };
}

// The held command's Release, as a command of its window; the hold ends
// whatever Release did.
void releaseHeld() {
    const void* holder = held()->Holder;
    std::function<void()> release = held()->Release;
    try {
        TUserCommand closing(held()->Window);
        if (release) release();
    } catch (...) {
        Application->HandleException(nullptr);
    }
    endHeldUserCommand(holder);
}

}  // namespace

void holdUserCommand(const void* Holder, const TComponent* Control, std::function<void()> Release) {
    if (held()) endHeldUserCommand(held()->Holder);
    TForm* window = windowOf(Control);
    TCommandPutBack putBack;
    if (TUserCommand* command = outermost())
        putBack = std::exchange(command->putBack_, {});
    else if (keeper())
        putBack = keeper()(window);
    held() = THeldCommand{Holder, window, std::move(putBack), std::move(Release)};
}

void endHeldUserCommand(const void* Holder) {
    if (!held() || held()->Holder != Holder) return;
    TCommandPutBack putBack = std::move(held()->PutBack);
    held().reset();
    if (TUserCommand* command = outermost())
        command->putBack_ = chained(std::move(command->putBack_), std::move(putBack));
    else if (putBack)
        putBack();
}

void releaseHeldUserCommand(const TForm* Window) {
    if (held() && held()->Window == Window) releaseHeld();
}

void setUserCommandKeeper(TCommandKeeper Keeper) { keeper() = std::move(Keeper); }

const std::vector<const TForm*>& runningCommandWindows() { return running(); }

TUserCommand::TUserCommand(const TComponent* Control) {
    TForm* window = windowOf(Control);
    if (running().empty()) {
        if (held() && held()->Window != window) releaseHeld();
        if (!held() && keeper()) putBack_ = keeper()(window);
        outermost() = this;
    }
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
    outermost() = nullptr;
    for (std::function<void()>& call : std::exchange(afterwards(), {})) queueOnMainThread(std::move(call));
}
