#pragma once
// How a shell test ends the windows its main window made: each closed as a
// user closes it, the questions a close asks answered by the test's own
// answer, and the events those closes leave done.
#include <functional>

#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/Forms.h"

// Closes every window Owner owns, the last made first, answering with Answer.
inline void closeOwnedWindows(TComponent* Owner, const std::function<TDialogAnswer(const TDialogRequest&)>& Answer) {
    TDialogScript quiet;
    quiet.AnswerRest(Answer);
    for (int i = Owner->ComponentCount() - 1; i >= 0; --i)
        if (auto* window = dynamic_cast<TForm*>(Owner->Components(i)))
            window->Close();
    Application->ProcessMessages();
}
