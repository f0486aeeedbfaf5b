// A form's own events bound to its handlers by their names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/FormHandlers.h"
#include "ui/Forms.h"

namespace {

// Public handlers for some events, a protected one for another, and none
// for the rest; each handler logs its event.
class THandledForm : public TForm {
public:
    explicit THandledForm(TComponent* AOwner) : TForm(AOwner) { bindFormHandlers(this); }

    void FormShow(TObject*) { log.push_back("Show"); }
    void FormCloseQuery(TObject*, bool& CanClose) {
        log.push_back("CloseQuery");
        CanClose = true;
    }
    void FormClose(TObject*, TCloseAction& Action) {
        log.push_back("Close");
        Action = caHide;
    }
    void FormKeyDown(TObject*, Word& Key, TShiftState) {
        log.push_back("KeyDown " + std::to_string(Key));
    }

    std::vector<std::string> log;

protected:
    void FormCreate(TObject*) { log.push_back("Create"); }
};

TEST(FormHandlersTest, PublicHandlersServeTheirEventsAndTheOthersStayUnbound) {
    Application->Initialize();
    auto form = std::make_unique<THandledForm>(nullptr);
    form->Show();
    form->Close();
    Word key = 13;
    form->OnKeyDown(form.get(), key, TShiftState());
    EXPECT_EQ(form->log, (std::vector<std::string>{"Show", "CloseQuery", "Close", "KeyDown 13"}));
    EXPECT_FALSE(form->OnCreate);
    EXPECT_FALSE(form->OnActivate);
    EXPECT_FALSE(form->OnKeyUp);
    EXPECT_FALSE(form->OnResize);
}

}  // namespace
