/*
 * Keeps the one live TDialogScript in a file-wide pointer and routes every dialog through it.
 * RunDialog asks answerWithoutUser first. That call lets go of any held press, then takes the
 * script's next answer through ScriptedAnswer. With no script and nobody to see a window it raises
 * EUnscriptedDialog; otherwise it lets go of out-of-order locks and leaves the caller to show the
 * dialog on screen. ScriptedAnswer records each request in the script's shown list before
 * answering, so Shown also lists a request that ended in an exception.
 */
#include "ui/DialogResponder.h"

#include "os/FileLock.h"
#include "ui/HeldPress.h"

#include <QGuiApplication>

#include <cstdlib>

namespace {
// The live script, set by its constructor and cleared by that same script's destructor; null means
// dialogs are not scripted.
TDialogScript* installed = nullptr;

// Used only to word error messages; the final return covers values outside the listed enumerators.
const char* kindName(TDialogKind kind) {
    switch (kind) {
    case TDialogKind::MessageBox: return "message box";
    case TDialogKind::MessageDlg: return "message dialog";
    case TDialogKind::ShowMessage: return "message";
    case TDialogKind::InputQuery: return "input query";
    case TDialogKind::OpenDialog: return "open dialog";
    case TDialogKind::SaveDialog: return "save dialog";
    case TDialogKind::PrintDialog: return "print dialog";
    case TDialogKind::PrinterSetupDialog: return "printer setup dialog";
    case TDialogKind::FindDialog: return "find dialog";
    case TDialogKind::ReplaceDialog: return "replace dialog";
    case TDialogKind::ModalForm: return "modal form";
    }
    return "dialog";
}
}  // namespace

// A second live script is refused rather than replacing the first, so scripts cannot be nested.
TDialogScript::TDialogScript() {
    if (installed)
        throw Exception("A dialog script is already installed");
    installed = this;
}

// Clears the slot only if it still points at this script.
TDialogScript::~TDialogScript() {
    if (installed == this)
        installed = nullptr;
}

TDialogScript& TDialogScript::Answer(TDialogAnswer answer) {
    answers_.push_back(std::move(answer));
    return *this;
}

TDialogScript& TDialogScript::Answer(int result) {
    TDialogAnswer answer;
    answer.Result = result;
    return Answer(std::move(answer));
}

TDialogScript& TDialogScript::Answer(int result, std::string text) {
    TDialogAnswer answer;
    answer.Result = result;
    answer.Text = std::move(text);
    return Answer(std::move(answer));
}

TDialogScript& TDialogScript::Answer(std::function<void(TForm&)> act) {
    TDialogAnswer answer;
    answer.Act = std::move(act);
    return Answer(std::move(answer));
}

TDialogScript& TDialogScript::AnswerRest(std::function<TDialogAnswer(const TDialogRequest&)> answer) {
    rest_ = std::move(answer);
    return *this;
}

bool dialogScriptInstalled() { return installed != nullptr; }

std::optional<TDialogAnswer> ScriptedAnswer(const TDialogRequest& request) {
    if (!installed)
        return std::nullopt;
    installed->shown_.push_back(request);
    // Once the listed answers are used up, rest_ answers every further request without moving
    // next_, so Unanswered stays zero. With two listed answers, the third and later requests go to
    // rest_; without rest_ the third raises.
    if (installed->next_ >= installed->answers_.size() && installed->rest_)
        return installed->rest_(request);
    if (installed->next_ >= installed->answers_.size())
        throw EUnscriptedDialog(std::string("No scripted answer for the ") + kindName(request.Kind) +
                                " \"" + request.Caption + "\": " + request.Text);
    // Returns a copy and then advances, so each listed answer is given once, in the order added.
    return installed->answers_[installed->next_++];
}

bool noUserToAnswer() {
    // Any non-empty value of the variable counts; an empty or unset one falls back to the platform
    // check.
    if (const char* noUser = std::getenv("QUENMARK_NO_USER"); noUser && *noUser) return true;
    return QGuiApplication::platformName() == "offscreen";
}

std::optional<TDialogAnswer> answerWithoutUser(const TDialogRequest& request) {
    // The dialog takes the mouse: a press held under it ends here, not
    // after it (an arrow held on a scroll bar would fire on and on).
    letGoOfHeldPress();
    if (auto answer = ScriptedAnswer(request))
        return answer;
    // A window nobody can see would wait for ever.
    if (noUserToAnswer())
        throw EUnscriptedDialog(std::string("No screen to show the ") + kindName(request.Kind) + " \"" +
                                request.Caption + "\": " + request.Text);
    // The user may take any time to answer: locks held out of order by a
    // document under way are let go first, as before any other wait.
    os::LockWaitBegins();
    // No answer here tells RunDialog to call onScreen and wait for the user.
    return std::nullopt;
}

TDialogAnswer RunDialog(const TDialogRequest& request,
                        const std::function<TDialogAnswer()>& onScreen) {
    if (auto answer = answerWithoutUser(request))
        return *answer;
    return onScreen();
}
