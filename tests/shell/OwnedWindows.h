#pragma once
// The windows a shell test's main window made: the last of a class found,
// each closed as a user closes it (the questions a close asks answered by
// the test's own answer, and the events those closes leave done), and the
// messages a dialog script saw shown.
#include <functional>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/Forms.h"
#include "ui/GuardedCall.h"

// The last made window of class T that Owner owns, or nullptr.
template <class T>
T* lastOwned(TComponent* Owner) {
    for (int i = Owner->ComponentCount() - 1; i >= 0; --i)
        if (auto* found = dynamic_cast<T*>(Owner->Components(i)))
            return found;
    return nullptr;
}

// Closes every window Owner owns and has not let go yet, the last made
// first, answering with Answer. A close that raises shows its message, as
// the close box's does, and the next window is closed.
inline void closeOwnedWindows(TComponent* Owner, const std::function<TDialogAnswer(const TDialogRequest&)>& Answer) {
    TDialogScript quiet;
    quiet.AnswerRest(Answer);
    for (int i = Owner->ComponentCount() - 1; i >= 0; --i)
        if (auto* window = dynamic_cast<TForm*>(Owner->Components(i)); window && !window->Going())
            guardedCall(window, [&] { window->Close(); });
    Application->ProcessMessages();
}

// The texts of the messages Script saw shown, in order: message boxes,
// MessageDlg and ShowMessage, not the windows it answered.
inline std::vector<std::string> messagesShown(const TDialogScript& Script) {
    std::vector<std::string> messages;
    for (const TDialogRequest& shown : Script.Shown())
        if (shown.Kind == TDialogKind::MessageBox || shown.Kind == TDialogKind::MessageDlg ||
            shown.Kind == TDialogKind::ShowMessage)
            messages.push_back(shown.Text);
    return messages;
}
