/*
 * Finds the window whose typing or registered unsaved work stands in a command's way, and words
 * the refusal. TUnsavedWork objects join a shared registry while they live. TTypingReach picks
 * which windows to consult by its kind, firstMade orders them by creation, and
 * refusedForOthersTyping shows the warning.
 */
#include "app/TypingRefusal.h"

#include <algorithm>

#include "app/SharedTablePlace.h"
#include "app/WindowTables.h"
#include "data/DbTables.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

namespace {

// A function-local static, so the registry exists on first use whatever order other statics are
// built in.
std::vector<const TUnsavedWork*>& unsavedWorks() {
    static std::vector<const TUnsavedWork*> works;
    return works;
}

// The first of Windows in the order the windows were made; null for none.
const TForm* firstMade(const std::vector<const TForm*>& Windows) {
    if (Windows.empty()) return nullptr;
    // Screen lists forms in creation order, so the first listed that is among Windows is the
    // earliest made; when none is listed, the first given is used.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (const TForm* form = Screen->Forms(i); std::find(Windows.begin(), Windows.end(), form) != Windows.end())
            return form;
    return Windows.front();
}

}  // namespace

std::string unsavedChangeNotice(const std::string& WindowCaption) {
    return "Save or cancel the change in the " + WindowCaption + " window first.";
}

std::string unsavedChangeNotice(const TForm& Window) {
    // A modal window that has its result already closes once the message is
    // answered: it is no way the user has to take.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (const TForm* other = Screen->Forms(i); other != &Window && other->Modal() && other->ModalResult() == mrNone)
            return "Close this window, then save or cancel the change in the " + Window.Caption() + " window.";
    return unsavedChangeNotice(Window.Caption());
}

TUnsavedWork::TUnsavedWork(const TForm& Window, std::function<bool()> Holds)
    : window_(Window), holds_(std::move(Holds)) {
    // Registered by address and removed in the destructor; copying is deleted so each address
    // belongs to one living object.
    unsavedWorks().push_back(this);
}

TUnsavedWork::~TUnsavedWork() { std::erase(unsavedWorks(), this); }

std::vector<const TForm*> TUnsavedWork::windowsHolding() {
    std::vector<const TForm*> windows;
    for (const TUnsavedWork* work : unsavedWorks())
        if (work->window_.Visible() && work->holds_())
            windows.push_back(&work->window_);
    return windows;
}

TTypingReach::TTypingReach(std::vector<TTable*> Tables) : tables_(std::move(Tables)) {}

TTypingReach::TTypingReach(std::initializer_list<TTable*> Tables) : tables_(Tables) {}

TTypingReach TTypingReach::companyFiles(const std::string& DataDirectory) { return {CompanyFiles, DataDirectory}; }

TTypingReach TTypingReach::wholeCompany() { return {WholeCompany, ""}; }

const TForm* TTypingReach::typingWindow() const {
    switch (kind_) {
        case Tables:
            for (const TTable* table : tables_)
                if (const TForm* window = table ? othersTypingWindow(*table) : nullptr) return window;
            return nullptr;
        case CompanyFiles:
            return firstMade(typingWindows(dataDirectory_));
        case WholeCompany: {
            std::vector<const TForm*> windows = TUnsavedWork::windowsHolding();
            for (TComponent* window : TDataSet::AllTypingWindows())
                if (const auto* form = dynamic_cast<const TForm*>(window)) windows.push_back(form);
            return firstMade(windows);
        }
    }
    return nullptr;
}

std::string othersTypingNotice(const TTypingReach& Reach) {
    const TForm* window = Reach.typingWindow();
    return window ? unsavedChangeNotice(*window) : std::string();
}

bool refusedForOthersTyping(const TTypingReach& Reach, const std::string& Outcome) {
    const std::string notice = othersTypingNotice(Reach);
    if (notice.empty()) return false;
    // With Outcome "No other company was opened." the message is that sentence, a space, then the
    // notice.
    MessageDlg(Outcome.empty() ? notice : Outcome + " " + notice, mtWarning, {mbOK});
    return true;
}
