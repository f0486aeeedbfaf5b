// Forms as the program uses them: focus order, the keyboard model, modal
// results answered by a script, close actions, ownership, alignment, menus,
// hints, the application's loop and the picture of a form.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/GuardedCall.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"

// Input as a window system hands it to Qt (the entry Qt's own test library
// uses): a press gives the focus as a real one does.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {

// Presses (Down) or releases the left button over Control.
void mouseButton(TControl* Control, bool Down) {
    // Kept across calls so that each event carries a later timestamp than the one before, 1000
    // more per call.
    static int timestamp = 0;
    // Qt's entry takes the top-level QWindow and a point local to it, so the control's point is
    // mapped into its window's coordinates.
    QWidget* window = Control->Handle()->window();
    // The point (5, 5) from the control's top-left corner lands inside the control rather than on
    // its edge.
    const QPointF at = Control->Handle()->mapTo(window, QPointF(5, 5));
    // The state is the set of buttons held after the event: the left button on a press and none on
    // a release. The button argument names the one that changed.
    qt_handleMouseEvent(window->windowHandle(), at, window->mapToGlobal(at), Down ? Qt::LeftButton : Qt::NoButton,
                        Qt::LeftButton, Down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                        Qt::NoModifier, timestamp += 1000);
}

// Every test in the fixture starts from Application->Initialize().
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
};

// A small entry form: three edits and OK/Cancel buttons; events are logged.
struct SampleForm {
    // Created with the given owner and not freed by SampleForm. Each test takes it into a
    // unique_ptr or frees it another way. Every child uses the form as its owner, so freeing the
    // form frees them too.
    TForm* form;
    TEdit* first;
    TEdit* second;
    TEdit* third;
    TButton* ok;
    TButton* cancel;
    // Holds the "enter Name" and "exit Name" strings that the edits' handlers push, in the order
    // the events came.
    std::vector<std::string> log;

    // The edits are made before the buttons, and the tab test shows that creation order is the
    // default tab order: First, Second, Third, OK, Cancel.
    explicit SampleForm(TComponent* owner = nullptr) {
        form = new TForm(owner);
        form->SetCaption("Sample");
        form->SetBounds(10, 10, 300, 200);
        first = addEdit("First", 10);
        second = addEdit("Second", 40);
        third = addEdit("Third", 70);
        ok = new TButton(form);
        ok->SetParent(form);
        ok->SetCaption("&OK");
        ok->SetBounds(10, 120, 75, 25);
        // The tests show what these settings do. Clicking OK sets the form's ModalResult to mrOk,
        // which also ends ShowModal. As the default button it takes Enter pressed in another
        // control, and Cancel likewise takes Escape.
        ok->SetModalResult(mrOk);
        ok->SetDefault(true);
        cancel = new TButton(form);
        cancel->SetParent(form);
        cancel->SetCaption("Cancel");
        cancel->SetBounds(100, 120, 75, 25);
        cancel->SetModalResult(mrCancel);
        cancel->SetCancel(true);
    }

    // The handlers capture this and a copy of name. A SampleForm must therefore stay where it was
    // built, since a moved or copied one would leave the lambdas writing to the old log.
    TEdit* addEdit(const std::string& name, int top) {
        auto* edit = new TEdit(form);
        edit->SetName(name);
        edit->SetParent(form);
        edit->SetBounds(10, top, 120, 21);
        edit->OnEnter = [this, name](TObject*) { log.push_back("enter " + name); };
        edit->OnExit = [this, name](TObject*) { log.push_back("exit " + name); };
        return edit;
    }

    // Processing messages lets the queued focus and activation events run before the test inspects
    // the form.
    void show() {
        form->Show();
        Application->ProcessMessages();
    }
};

// The test walks Tab and Shift+Tab through a reordered tab list and checks the OnEnter/OnExit log
// that results.
TEST_F(FormsTest, TabMovesFocusInTabOrderSkippingWhatCannotTakeIt) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    // Putting Third at order 0 moves it to the front, and the others keep their relative order
    // behind it.
    s.third->SetTabOrder(0);  // third, first, second, then the buttons
    // Tab now passes over Cancel, though SetFocus can still reach it, as later tests show.
    s.cancel->SetTabStop(false);
    s.show();
    // On showing, the focus goes to the first control in tab order.
    EXPECT_EQ(s.form->ActiveControl(), s.third);
    EXPECT_TRUE(s.third->Focused());

    s.third->SendKey(VK_TAB);
    EXPECT_EQ(s.form->ActiveControl(), s.first);
    s.first->SendKey(VK_TAB);
    EXPECT_EQ(s.form->ActiveControl(), s.second);
    // First is focused again before Second is disabled, so the Tab that follows starts from First.
    s.first->SetFocus();
    s.second->SetEnabled(false);
    s.first->SendKey(VK_TAB);
    EXPECT_EQ(s.form->ActiveControl(), s.ok) << "disabled edit skipped";
    s.ok->SendKey(VK_TAB);
    // From OK the next control in order is Cancel, which is no tab stop, so Tab wraps round to
    // Third.
    EXPECT_EQ(s.form->ActiveControl(), s.third) << "cancel is no tab stop; wraps round";
    s.third->SendKey(VK_TAB, {ssShift});
    EXPECT_EQ(s.form->ActiveControl(), s.ok) << "shift+tab goes back";
    EXPECT_TRUE(s.ok->Focused());

    // Only the edits log, so moving to OK adds just "exit Third" and the focus on OK adds nothing.
    // The traced order is: Third, First, Second, back to First via SetFocus, then Third.
    std::vector<std::string> expected = {"enter Third", "exit Third", "enter First", "exit First",
                                         "enter Second", "exit Second", "enter First", "exit First",
                                         "enter Third", "exit Third"};
    EXPECT_EQ(s.log, expected);
}

// A focus set in OnShow replaces the default choice: First is never entered, so the log holds a
// single entry.
TEST_F(FormsTest, OnShowChoosesTheFocusAndOnExitSeesWhereItGoes) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    s.form->OnShow = [&](TObject*) { s.second->SetFocus(); };
    TWinControl* goingTo = nullptr;
    // By the time OnExit runs, ActiveControl already names the control that takes the focus.
    s.second->OnExit = [&](TObject*) { goingTo = s.form->ActiveControl(); };
    s.show();
    EXPECT_EQ(s.form->ActiveControl(), s.second);
    EXPECT_TRUE(s.second->Focused());
    EXPECT_EQ(s.log, std::vector<std::string>{"enter Second"}) << "entered once";
    s.cancel->SetFocus();
    EXPECT_EQ(goingTo, s.cancel);
}

// SetFocus raises EInvalidOperation while the form or the control is hidden. CanFocus reports the
// same condition as false without raising.
TEST_F(FormsTest, SetFocusOnHiddenControlRaises) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    EXPECT_THROW(s.first->SetFocus(), EInvalidOperation) << "form not shown";
    s.show();
    s.second->SetVisible(false);
    EXPECT_THROW(s.second->SetFocus(), EInvalidOperation);
    EXPECT_FALSE(s.second->CanFocus());
}

// Calling SetFocus on itself inside its own OnExit cancels the move, so Second's OnEnter does not
// run on the refused attempt.
TEST_F(FormsTest, ExitHandlerCanKeepTheFocus) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    s.show();
    s.first->SetFocus();
    bool refuse = true;
    s.first->OnExit = [&](TObject*) {
        s.log.push_back("exit First");
        if (refuse) s.first->SetFocus();
    };
    // Clearing drops the entries logged while showing and by the SetFocus above, leaving only this
    // step's events.
    s.log.clear();
    s.second->SetFocus();
    EXPECT_EQ(s.form->ActiveControl(), s.first);
    EXPECT_TRUE(s.first->Focused());
    refuse = false;
    s.second->SetFocus();
    EXPECT_EQ(s.form->ActiveControl(), s.second);
    // The first "exit First" is the refused move. The second, followed by "enter Second", is the
    // allowed one.
    std::vector<std::string> expected = {"exit First", "exit First", "enter Second"};
    EXPECT_EQ(s.log, expected);
}

// What the control's and the form's key handlers do to typed characters.
TEST_F(FormsTest, KeyHandlersChangeOrSwallowTheKey) {
    // Each case says whether the form previews keys, installs the handlers, and names the edit's
    // text expected after "ab1" is typed into First.
    struct Case {
        const char* name;
        bool preview;
        std::function<void(SampleForm&)> wire;
        std::string expected;
    };
    const Case cases[] = {
        {"untouched", false, [](SampleForm&) {}, "ab1"},
        {"control changes the character", false,
         [](SampleForm& s) {
             // Changing k in OnKeyPress changes the character the edit inserts.
             s.first->OnKeyPress = [](TObject*, char& k) { if (k == 'b') k = 'X'; };
         },
         "aX1"},
        {"control swallows the character", false,
         [](SampleForm& s) {
             // Setting k to 0 swallows the character, so nothing is inserted.
             s.first->OnKeyPress = [](TObject*, char& k) { if (k == '1') k = 0; };
         },
         "ab"},
        {"form without preview sees nothing", false,
         [](SampleForm& s) {
             // Without KeyPreview the form's OnKeyPress never runs, even though it would swallow
             // every key.
             s.form->OnKeyPress = [](TObject*, char& k) { k = 0; };
         },
         "ab1"},
        {"form preview swallows first", true,
         [](SampleForm& s) {
             // With preview the form's handler runs first. Once it swallows 'a', the control's
             // handler never sees that key.
             s.form->OnKeyPress = [](TObject*, char& k) { if (k == 'a') k = 0; };
             s.first->OnKeyPress = [](TObject*, char& k) { if (k == 'a') k = 'Z'; };
         },
         "b1"},
        {"form preview changes, control sees the change", true,
         [](SampleForm& s) {
             // The change chains a→q in the form's handler, then q→Q in the control's, giving
             // "Qb1".
             s.form->OnKeyPress = [](TObject*, char& k) { if (k == 'a') k = 'q'; };
             s.first->OnKeyPress = [](TObject*, char& k) { if (k == 'q') k = 'Q'; };
         },
         "Qb1"},
        {"key down of 0 swallows only the key, the character still comes", false,
         [](SampleForm& s) {
             // OnKeyDown gets the key code, here upper-case 'B' for the typed 'b'. Zeroing it
             // stops only the key, and the 'b' character is still inserted.
             s.first->OnKeyDown = [](TObject*, Word& k, TShiftState) { if (k == 'B') k = 0; };
         },
         "ab1"},
    };
    // A fresh SampleForm for each case keeps the handlers of one case from reaching the next.
    for (const Case& c : cases) {
        SampleForm s;
        std::unique_ptr<TForm> owner(s.form);
        s.form->SetKeyPreview(c.preview);
        s.show();
        // The handlers are installed after showing and before the focus is set, so only the typed
        // characters pass through them.
        c.wire(s);
        s.first->SetFocus();
        // SendChar delivers each character as if typed into the focused edit.
        for (char ch : std::string("ab1")) s.first->SendChar(ch);
        EXPECT_EQ(s.first->Text(), c.expected) << c.name;
    }
}

// Real QKeyEvents sent to the widget run through the same OnKeyDown and OnKeyPress chain as
// SendKey and SendChar.
TEST_F(FormsTest, QtKeyEventsTakeTheSamePath) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    s.show();
    s.first->SetFocus();
    std::vector<Word> downs;
    s.first->OnKeyDown = [&](TObject*, Word& k, TShiftState shift) {
        downs.push_back(k);
        // Zeroing Ctrl+F2 stops the key. The event carries no text, so no character follows either
        // way.
        if (k == VK_F2 && shift.Contains(ssCtrl)) k = 0;
    };
    // Casting to unsigned char before std::toupper keeps a negative char value out of its domain.
    s.first->OnKeyPress = [](TObject*, char& k) { k = static_cast<char>(std::toupper(static_cast<unsigned char>(k))); };
    for (auto [key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_B, "b"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(s.first->Handle(), &press);
    }
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier);
    QCoreApplication::sendEvent(s.first->Handle(), &f2);
    EXPECT_EQ(s.first->Text(), "AB");
    // OnKeyDown reports the key codes 'A' and 'B' even though the events' text is lower case.
    EXPECT_EQ(downs, (std::vector<Word>{'A', 'B', VK_F2}));
}

// The test expects Enter in an edit to click the default button and Escape to click the cancel
// button. Each click sets the form's ModalResult even on a form that is not modal.
TEST_F(FormsTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    s.show();
    std::vector<std::string> clicks;
    s.ok->OnClick = [&](TObject*) { clicks.push_back("ok"); };
    s.cancel->OnClick = [&](TObject*) { clicks.push_back("cancel"); };
    s.first->SetFocus();
    s.first->SendKey(VK_RETURN);
    EXPECT_EQ(s.form->ModalResult(), mrOk);
    s.first->SendKey(VK_ESCAPE);
    EXPECT_EQ(s.form->ModalResult(), mrCancel);
    s.cancel->SetFocus();
    s.cancel->SendKey(VK_RETURN);
    // The third click comes from Enter on the focused Cancel button, which takes the key itself
    // rather than passing it to the default button.
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok", "cancel", "cancel"})) << "focused button takes Enter";

    // Without a default button Enter reaches the edit's handlers.
    s.ok->SetDefault(false);
    // With no default button, Enter reaches the edit's OnKeyPress as '\r'.
    std::vector<char> pressed;
    s.first->OnKeyPress = [&](TObject*, char& k) { pressed.push_back(k); };
    s.first->SetFocus();
    s.first->SendKey(VK_RETURN);
    EXPECT_EQ(pressed, std::vector<char>{'\r'});
}

// TDialogScript answers each modal form in turn, in place of a blocking loop. An answer is either
// a function that acts on the shown form or a modal result to return.
TEST_F(FormsTest, ShowModalIsAnsweredByTheScript) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    std::vector<std::string> events;
    s.form->OnShow = [&](TObject*) { events.push_back("show"); };
    s.form->OnClose = [&](TObject*, TCloseAction& a) {
        events.push_back("close");
        // The close action a modal form's OnClose receives is caHide.
        EXPECT_EQ(a, caHide);
    };
    TDialogScript script;
    script.Answer([&](TForm& f) {
        EXPECT_TRUE(f.Visible());
        EXPECT_TRUE(f.Modal());
        s.first->SetFocus();
        for (char c : std::string("Smith")) s.first->SendChar(c);
        s.ok->Click();
    });
    // The second answer, a bare mrCancel, serves the second ShowModal below.
    script.Answer(mrCancel);

    EXPECT_EQ(s.form->ShowModal(), mrOk);
    EXPECT_EQ(s.first->Text(), "Smith");
    EXPECT_FALSE(s.form->Visible());
    EXPECT_FALSE(s.form->Modal());
    EXPECT_EQ(s.form->ShowModal(), mrCancel);
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close", "show", "close"}));
    // Shown records each request the script answered, with its kind, caption and form.
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].Kind, TDialogKind::ModalForm);
    EXPECT_EQ(script.Shown()[0].Caption, "Sample");
    EXPECT_EQ(script.Shown()[0].Form, s.form);
}

// Instead of blocking, ShowModal raises EUnscriptedDialog whenever the form would stay open with
// no answer left.
TEST_F(FormsTest, ModalFormLeftOpenOrUnansweredFailsInsteadOfBlocking) {
    SampleForm s;
    std::unique_ptr<TForm> owner(s.form);
    TDialogScript script;
    EXPECT_THROW(s.form->ShowModal(), EUnscriptedDialog) << "no answer scripted";
    EXPECT_FALSE(s.form->Modal());

    // With the close always refused, the answer mrOk cannot close the form. ShowModal raises, and
    // the form ends hidden and no longer modal.
    s.form->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    script.Answer(mrOk);
    EXPECT_THROW(s.form->ShowModal(), EUnscriptedDialog) << "close refused: the form would stay open";
    EXPECT_FALSE(s.form->Visible());

    s.form->OnCloseQuery = nullptr;
    script.Answer([](TForm& f) { f.Close(); });
    // Close called on a modal form ends ShowModal with mrCancel.
    EXPECT_EQ(s.form->ShowModal(), mrCancel) << "Close on a modal form cancels it";

    s.form->Show();
    // A form already shown non-modally cannot be made modal.
    EXPECT_THROW(s.form->ShowModal(), EInvalidOperation) << "a visible window cannot be made modal";
}

// Each case is a close action paired with the visibility and freeing the test expects after Close
// and a round of message processing.
TEST_F(FormsTest, CloseActionsHideFreeMinimizeOrKeep) {
    struct Case {
        TCloseAction action;
        bool visibleAfter;
        bool freed;
    };
    const Case cases[] = {
        {caNone, true, false},
        {caHide, false, false},
        {caMinimize, true, false},
        {caFree, false, true},
    };
    for (const Case& c : cases) {
        auto* form = new TForm(nullptr);
        bool destroyed = false;
        form->OnDestroy = [&](TObject*) { destroyed = true; };
        form->OnClose = [&](TObject*, TCloseAction& a) { a = c.action; };
        form->Show();
        // Counted after Show so that the caFree case can check that the form left Screen's list.
        int forms = Screen->FormCount();
        form->Close();
        // Freeing under caFree waits for message processing, so the check on destroyed comes after
        // this call.
        Application->ProcessMessages();
        EXPECT_EQ(destroyed, c.freed) << c.action;
        if (c.freed) {
            EXPECT_EQ(Screen->FormCount(), forms - 1);
            // The form is already gone here, and deleting it again would free it twice.
            continue;
        }
        EXPECT_EQ(form->Visible(), c.visibleAfter) << c.action;
        // caMinimize leaves the form visible, with its WindowState set to minimized.
        if (c.action == caMinimize) {
            EXPECT_EQ(form->WindowState(), wsMinimized);
        }
        // The other actions leave the form alive, so the test frees it and expects OnDestroy to
        // run.
        delete form;
        EXPECT_TRUE(destroyed);
    }
}

// A form whose making raises (its tables refused) goes before the failure
// goes on: never shown, not counted as open, freed once the events in hand
// are done; the next open makes another.
TEST_F(FormsTest, AFormWhoseMakingIsRefusedGoes) {
    // OnCreate raises. CreateForm runs it during the making, and the other forms run it on their
    // first show.
    struct RefusedForm : TForm {
        explicit RefusedForm(TComponent* Owner) : TForm(Owner) {
            OnCreate = [](TObject*) { throw EDatabaseError("The record was not saved."); };
        }
    };
    const struct {
        const char* name;
        std::function<TForm*()> make;           // the form, or nothing when the making raised already
        std::function<void(TForm&)> open;
    } cases[] = {
        {"made by CreateForm", [] { return CreateForm<RefusedForm>(nullptr); }, nullptr},
        {"made with new, then shown", [] { return new RefusedForm(nullptr); }, [](TForm& f) { f.Show(); }},
        {"made with new, then shown modally", [] { return new RefusedForm(nullptr); },
         [](TForm& f) { f.ShowModal(); }},
        {"its first OnShow raising",
         [] {
             auto* form = new TForm(nullptr);
             form->OnShow = [](TObject*) { throw EDatabaseError("The record was not saved."); };
             return form;
         },
         [](TForm& f) { f.Show(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int forms = Screen->FormCount();
        TForm* form = nullptr;
        auto openIt = [&] {
            form = c.make();
            c.open(*form);
        };
        // The CreateForm case raises inside make, so no pointer comes back. The form is found as
        // the last one in Screen's list, already marked as going.
        if (!c.open) {
            EXPECT_THROW(c.make(), EDatabaseError);
            EXPECT_TRUE(Screen->Forms(Screen->FormCount() - 1)->Going());
        } else {
            // Here the making succeeds and the first show raises, leaving form set.
            EXPECT_THROW(openIt(), EDatabaseError);
            EXPECT_TRUE(form->Going());
            EXPECT_FALSE(form->Visible());
            // A second Show after the failure leaves the going form hidden.
            form->Show();
            EXPECT_FALSE(form->Visible()) << "shown after all";
        }
        // The release waits for messages to be processed, after which the form count is back where
        // it started.
        Application->ProcessMessages();
        EXPECT_EQ(Screen->FormCount(), forms) << "not freed";
    }
}

// A close its save refuses leaves the window open, modal or not, saying
// why once; by the close box, or modal, the user may let it go unsaved
// instead, its refused change cancelled. An OK whose save raises closes
// nothing on its way.
TEST_F(FormsTest, AFormWhoseCloseIsRefusedStaysOpenOrGoesUnsavedAsTheUserSays) {
    // Question is the confirmation text shown after a failed save: the error, two carriage
    // returns, then the question.
    const std::string Why = "The record was not saved.";
    const std::string Question = Why + "\r\rClose the window without saving it? No keeps it open to save it again.";
    const struct {
        const char* name;
        bool modal;
        bool byOK;  // the save raises in the OK button's OnClick, else in OnClose
        int answer;
        bool stays;
        std::string said;
    } cases[] = {
        {"the close box, kept", false, false, mrNo, true, Question},
        {"the close box, let go", false, false, mrYes, false, Question},
        {"a modal window's close, kept", true, false, mrNo, true, Question},
        {"a modal window's close, let go", true, false, mrYes, false, Question},
        {"a modal window's OK", true, true, mrOk, true, Why},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleForm s;
        std::unique_ptr<TForm> owner(s.form);
        auto refuse = [] { throw EDatabaseError("The record was not saved."); };
        // Depending on the case, the save raises in OK's OnClick or in the form's OnClose.
        if (c.byOK)
            s.ok->OnClick = [&](TObject*) { refuse(); };
        else
            s.form->OnClose = [&](TObject*, TCloseAction&) { refuse(); };
        TDialogScript script;
        // The non-modal path imitates the close box with a QCloseEvent sent to the form's widget.
        // The script's one answer replies to the question that follows.
        if (!c.modal) {
            script.Answer(c.answer);
            s.form->Show();
            QCloseEvent close;
            QCoreApplication::sendEvent(s.form->Handle(), &close);
            EXPECT_EQ(s.form->Visible(), c.stays);
        } else {
            // On the modal path the first answer closes the form. In the OK case the click runs
            // inside guardedCall on the button, and the test expects the raised error to be said
            // once, as Why.
            script.Answer([&](TForm& f) {
                if (c.byOK)
                    guardedCall(s.ok, [&] { s.ok->Click(); });
                else
                    f.Close();
            });
            // This answer replies to the message shown. When the form stays open no further answer
            // exists, so ShowModal raises EUnscriptedDialog.
            script.Answer(c.answer);
            if (c.stays)
                EXPECT_THROW(s.form->ShowModal(), EUnscriptedDialog) << "the form closed";
            else
                EXPECT_EQ(s.form->ShowModal(), mrCancel);
        }
        // Every request that is not a modal form is a message. The test expects exactly one per
        // case.
        std::vector<std::string> messages;
        for (const TDialogRequest& shown : script.Shown())
            if (shown.Kind != TDialogKind::ModalForm)
                messages.push_back(shown.Text);
        EXPECT_EQ(messages, std::vector<std::string>{c.said});
        // A form let go unsaved is marked as going, while a kept one is not.
        EXPECT_EQ(s.form->Going(), !c.stays);
        if (!c.stays)
            owner.release();  // freed by its release
        // Messages are processed inside the iteration, so any deferred free runs while the
        // handlers' captures are still in scope.
        Application->ProcessMessages();
    }
}

// OnCloseQuery refuses the first close and allows the second. OnClose does not run when the close
// is refused.
TEST_F(FormsTest, CloseQueryCanRefuse) {
    auto form = std::make_unique<TForm>(nullptr);
    int asked = 0;
    // The counter gives false on the first call (asked becomes 1) and true from the second on.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    bool closed = false;
    form->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(closed);
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(closed);
}

// OnCreate runs at the first Show, not on construction, and only once across Show, Hide and Show.
TEST_F(FormsTest, OwnerFreesOwnedFormsAndOnCreateRunsOnce) {
    auto owner = std::make_unique<TForm>(nullptr);
    int created = 0;
    bool childDestroyed = false;
    struct ChildForm : TForm {
        ChildForm(TComponent* o, int& created) : TForm(o) {
            // Captures the test's counter by reference, which outlives the child.
            OnCreate = [&created](TObject*) { ++created; };
        }
    };
    auto* child = new ChildForm(owner.get(), created);
    child->OnDestroy = [&](TObject*) { childDestroyed = true; };
    EXPECT_EQ(created, 0);
    child->Show();
    child->Hide();
    child->Show();
    EXPECT_EQ(created, 1);
    auto* made = CreateForm<TForm>(owner.get());
    EXPECT_EQ(made->Owner(), owner.get());
    // The owner's components are the child and the form made by CreateForm: two in all.
    EXPECT_EQ(owner->ComponentCount(), 2);
    // Destroying the owner frees the forms it owns. The child's OnDestroy then sets a local that
    // is still alive.
    owner.reset();
    EXPECT_TRUE(childDestroyed);
}

// alTop takes the top strip, the status bar the bottom one, alLeft the left side between them, and
// alClient the rest. The anchored button keeps its distance to the right and bottom edges.
TEST_F(FormsTest, AlignedAndAnchoredChildrenFollowTheForm) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* top = new TPanel(form.get());
    top->SetParent(form.get());
    top->SetHeight(30);
    top->SetAlign(alTop);
    auto* status = new TStatusBar(form.get());
    status->SetParent(form.get());
    auto* left = new TPanel(form.get());
    left->SetParent(form.get());
    left->SetWidth(50);
    left->SetAlign(alLeft);
    auto* client = new TMemo(form.get());
    client->SetParent(form.get());
    client->SetAlign(alClient);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(300, 250, 75, 25);
    button->SetAnchors({akRight, akBottom});

    // w and h are the client size at 400 by 300. Every expected rectangle is built from them.
    int h = form->ClientHeight(), w = form->ClientWidth();
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, w, 30));
    EXPECT_EQ(status->BoundsRect(), Bounds(0, h - status->Height(), w, status->Height()));
    // The left panel's height is what the top panel and the status bar leave: h - 30 - the status
    // bar's height.
    EXPECT_EQ(left->BoundsRect(), Bounds(0, 30, 50, h - 30 - status->Height()));
    EXPECT_EQ(client->BoundsRect(), Bounds(50, 30, w - 50, h - 30 - status->Height()));

    form->SetBounds(0, 0, 500, 350);
    // dw is 100 because the form grew from 400 to 500 wide and the client width follows it
    // exactly. dh is used without a fixed value.
    int dw = form->ClientWidth() - w, dh = form->ClientHeight() - h;
    EXPECT_EQ(dw, 100);
    EXPECT_EQ(client->Width(), w - 50 + dw);
    EXPECT_EQ(status->Top(), form->ClientHeight() - status->Height());
    // Both anchors move the button by the growth: from (300, 250) to (300 + dw, 250 + dh).
    EXPECT_EQ(button->BoundsRect(), Bounds(300 + dw, 250 + dh, 75, 25));
}

TEST_F(FormsTest, MainMenuItemsClickCheckAndShowHints) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* menu = new TMainMenu(form.get());
    // The first TMainMenu created on a form becomes that form's Menu.
    EXPECT_EQ(form->Menu(), menu) << "a form's first main menu becomes its menu";
    auto* file = new TMenuItem(form.get());
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* open = new TMenuItem(form.get());
    open->SetCaption("&Open Company...");
    open->SetHint("Open a file");
    file->Add(open);
    auto* exitItem = new TMenuItem(form.get());
    exitItem->SetCaption("E&xit");
    // The text "Alt+X" parses to the same shortcut that ShortCut('X', {ssAlt}) builds, and prints
    // back unchanged.
    exitItem->SetShortCut(TextToShortCut("Alt+X"));
    file->Add(exitItem);
    std::vector<std::string> clicks;
    open->OnClick = [&](TObject*) { clicks.push_back("open"); };
    exitItem->OnClick = [&](TObject*) { clicks.push_back("exit"); };

    // FindItem matches "Exit" against the caption "E&xit", ignoring the ampersand.
    EXPECT_EQ(menu->FindItem("Exit"), exitItem);
    EXPECT_EQ(menu->FindShortCut(ShortCut('X', {ssAlt})), exitItem);
    EXPECT_EQ(ShortCutToText(exitItem->ShortCut()), "Alt+X");

    // Triggering the item's QAction runs its OnClick, as a real choice would.
    exitItem->Action()->trigger();  // as the user choosing it
    exitItem->SetEnabled(false);
    // A disabled item's Click does nothing, so "exit" appears only once in the clicks.
    exitItem->Click();
    open->Click();
    EXPECT_EQ(clicks, (std::vector<std::string>{"exit", "open"}));

    std::string hinted;
    // The handler reads Application->Hint at the moment OnHint fires.
    Application->OnHint = [&](TObject*) { hinted = Application->Hint(); };
    // Hovering the item's action puts the item's hint into the application's Hint.
    open->Action()->hover();
    EXPECT_EQ(hinted, "Open a file");
    // Application is shared by all tests, and the handler captures a local, so it is removed
    // before the test ends.
    Application->OnHint = nullptr;

    ASSERT_NE(menu->menuBar(), nullptr);
    // The menu bar holds one action, File, and the two items sit in File's submenu.
    ASSERT_EQ(menu->menuBar()->actions().size(), 1);
    EXPECT_EQ(menu->menuBar()->actions()[0]->text(), "&File");
    EXPECT_EQ(file->SubMenu()->actions().size(), 2);
    EXPECT_LT(form->ClientHeight(), form->Height()) << "the menu bar is above the client area";
}

// Within one GroupIndex, checking a radio item unchecks the one checked before it.
TEST_F(FormsTest, RadioMenuItemsExcludeEachOther) {
    auto menu = std::make_unique<TPopupMenu>(nullptr);
    std::vector<TMenuItem*> items;
    for (int i = 0; i < 3; ++i) {
        auto* item = new TMenuItem(menu.get());
        item->SetCaption("Item " + std::to_string(i));
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        menu->Items()->Add(item);
        items.push_back(item);
    }
    items[0]->SetChecked(true);
    items[2]->SetChecked(true);
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_TRUE(items[2]->Checked());
}

// A right-click sends a context menu event to the button. That opens its popup menu, runs OnPopup
// and records the button as PopupComponent.
TEST_F(FormsTest, RightClickOpensTheControlsPopupMenu) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    auto* popup = new TPopupMenu(form.get());
    auto* item = new TMenuItem(form.get());
    item->SetCaption("Patient &Exam");
    popup->Items()->Add(item);
    button->SetPopupMenu(popup);
    int opened = 0;
    popup->OnPopup = [&](TObject*) { ++opened; };
    form->Show();
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), button->Handle()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(button->Handle(), &e);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(popup->PopupComponent(), button);
    // With AutoPopup off, the same event no longer opens the menu, and opened stays at 1.
    popup->SetAutoPopup(false);
    QCoreApplication::sendEvent(button->Handle(), &e);
    EXPECT_EQ(opened, 1);
    // Deleting the button clears the popup's PopupComponent.
    delete button;
    EXPECT_EQ(popup->PopupComponent(), nullptr) << "a freed control is forgotten";
}

// The long hint is the part after '|', or the whole hint when it has no '|'. A control without a
// hint of its own uses its parent's.
TEST_F(FormsTest, MouseOverAControlOrItsFocusRoutesItsLongHintToTheApplication) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetHint("Search|Incremental Search Field");
    auto* edit = new TEdit(form.get());
    edit->SetParent(panel);
    auto* time = new TEdit(form.get());
    time->SetParent(form.get());
    time->SetHint("Type a time like 10:30A.");
    form->Show();
    Application->ProcessMessages();
    edit->SetFocus();
    Application->SetHint("");
    std::vector<std::string> hints;
    Application->OnHint = [&](TObject*) { hints.push_back(Application->Hint()); };
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // The first entry comes from the panel, since the edit has no hint yet.
    QCoreApplication::sendEvent(edit->Handle(), &enter);  // no hint of its own: the parent's
    edit->SetHint("Change Sort Order");
    QCoreApplication::sendEvent(edit->Handle(), &enter);
    // Leaving the edit gives the panel's hint again, as the expected list shows.
    QCoreApplication::sendEvent(edit->Handle(), &leave);
    // A box taking the focus from the keyboard says its hint as well.
    time->SetFocus();
    edit->SetFocus();
    // The global handler and the Hint are cleared, so later tests start without them.
    Application->OnHint = nullptr;
    Application->SetHint("");
    EXPECT_EQ(hints, (std::vector<std::string>{"Incremental Search Field", "Change Sort Order",
                                               "Incremental Search Field", "Type a time like 10:30A.",
                                               "Change Sort Order"}));
    // GetShortHint returns the part before '|'.
    EXPECT_EQ(GetShortHint(panel->Hint()), "Search");
}

TEST_F(FormsTest, ScreenCursorAndForms) {
    // crHourGlass sets an application-wide override cursor of Qt's wait shape, and crDefault
    // removes the override.
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    int before = Screen->FormCount();
    auto form = std::make_unique<TForm>(nullptr);
    // Constructing a form appends it to Screen's list, and destroying it removes it.
    EXPECT_EQ(Screen->FormCount(), before + 1);
    EXPECT_EQ(Screen->Forms(before), form.get());
    form->Show();
    Application->ProcessMessages();
    // ActiveForm names the shown form once its activation has been processed.
    EXPECT_EQ(Screen->ActiveForm(), form.get());
    form.reset();
    EXPECT_EQ(Screen->FormCount(), before);
}

TEST_F(FormsTest, RunEndsWhenTheMainFormClosesAndFreesTheForms) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    TForm* main = nullptr;
    // The first form made by Application->CreateForm becomes MainForm, and the second does not.
    Application->CreateForm(main);
    TForm* other = nullptr;
    Application->CreateForm(other);
    EXPECT_EQ(Application->MainForm(), main);
    bool otherFreed = false;
    other->OnDestroy = [&](TObject*) { otherFreed = true; };
    // The close is queued to run inside Run. Closing the main form ends Run and frees the forms
    // the application made.
    queueOnMainThread([main] { main->Close(); });
    Application->Run();
    EXPECT_TRUE(otherFreed);
    EXPECT_EQ(Application->MainForm(), nullptr);
    // Afterwards MainForm is null and the application owns nothing.
    EXPECT_EQ(Application->ComponentCount(), 0);
}

// sendToMainThread runs the call on the main thread and returns whether it ran in time. With -1
// the worker waits until it has run.
TEST_F(FormsTest, OtherThreadsHandCallsToTheMainThread) {
    std::thread::id ranOn;
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        sent = sendToMainThread([&] { ranOn = std::this_thread::get_id(); }, -1);
    });
    while (!sent) Application->ProcessMessages();
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // Nobody serves the queue: the sender gives up after its time-out, and
    // the call still runs later, safely.
    bool late = false;
    // With a 20 ms time-out and no message processing, the send returns false. The call stays
    // queued and runs at the next ProcessMessages.
    bool inTime = true;
    std::thread impatient([&] { inTime = sendToMainThread([&] { late = true; }, 20); });
    impatient.join();
    EXPECT_FALSE(inTime);
    Application->ProcessMessages();
    EXPECT_TRUE(late);
}

// The form is drawn offscreen to a PNG and checked by pixels against the face colour clBtnFace.
TEST_F(FormsTest, OffscreenPictureShowsMenuEditsAndPages) {
    TForm form(nullptr);
    form.SetCaption("Patient");
    form.SetBounds(0, 0, 320, 220);
    auto* menu = new TMainMenu(&form);
    for (const char* caption : {"&File", "&Lists", "&Help"}) {
        auto* item = new TMenuItem(&form);
        item->SetCaption(caption);
        menu->Items()->Add(item);
    }
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    pages->SetBounds(10, 10, 300, 150);
    auto* sheet = new TTabSheet(&form);
    sheet->SetCaption("Patient Information");
    sheet->SetPageControl(pages);
    auto* other = new TTabSheet(&form);
    other->SetCaption("Insured");
    other->SetPageControl(pages);
    auto* name = new TEdit(&form);
    name->SetParent(sheet);
    name->SetBounds(10, 10, 150, 21);
    name->SetText("SMITH, JOHN");
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 170, 150, 21);

    TempDir dir;
    std::string file = dir.file("form.png");
    renderToPng(&form, file);
    QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    // The picture covers the form's whole Width and Height. The menu bar fills its first
    // menuHeight rows, the difference between Height and ClientHeight.
    EXPECT_EQ(image.size(), QSize(form.Width(), form.Height()));
    const QColor face = tColorToQColor(clBtnFace);
    int menuHeight = form.Height() - form.ClientHeight();
    ASSERT_GT(menuHeight, 0);

    // Returns true when any pixel in the rectangle, edges included, differs from the face colour.
    auto differs = [&](QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) != face) return true;
        return false;
    };
    // A lightness above 240 stands for the near-white field of an edit.
    auto windowColoured = [&](QPoint p) { return image.pixelColor(p).lightness() > 240; };
    EXPECT_TRUE(differs(QRect(0, 0, 60, menuHeight))) << "menu captions drawn";
    // The edit's Top is client-relative, so menuHeight is added to reach picture coordinates.
    QPoint editInside(edit->Left() + 140, menuHeight + edit->Top() + 10);
    EXPECT_TRUE(windowColoured(editInside)) << "the edit's white field";
    // x = 200 lies right of the edit, which spans x 10 to 160, so that point shows the form's
    // face.
    EXPECT_FALSE(windowColoured(QPoint(200, menuHeight + 180))) << "the form around it";
    // The name edit's corner is mapped through its sheet and page control into the form widget's
    // coordinates. The test uses those directly as picture coordinates.
    QPoint nameTopLeft = name->Handle()->mapTo(form.Handle(), QPoint(0, 0));
    EXPECT_TRUE(differs(QRect(nameTopLeft + QPoint(3, 4), QSize(60, 12)))) << "the text on the first page";
    // The tab captions are drawn in the strip at the page control's top.
    EXPECT_TRUE(differs(QRect(pages->Left() + 5, menuHeight + pages->Top() + 2, 100, 16))) << "tabs drawn";
}

// bsSingle keeps the user from resizing, since the minimum and maximum size are equal. The program
// can still set the size.
TEST_F(FormsTest, BordersStyleAndPlacement) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsSingle);
    form->SetBorderIcons({biSystemMenu, biMinimize});
    form->SetFormStyle(fsStayOnTop);
    form->SetPosition(poScreenCenter);
    form->SetBounds(0, 0, 200, 100);
    EXPECT_EQ(form->Width(), 200) << "a fixed border does not stop the program resizing";
    form->Show();
    Application->ProcessMessages();
    EXPECT_EQ(form->Handle()->minimumSize(), form->Handle()->maximumSize()) << "the user cannot resize";
    EXPECT_TRUE(form->Handle()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->Handle()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->Handle()->windowFlags() & Qt::WindowMaximizeButtonHint);
    // poScreenCenter puts the form's horizontal centre exactly at half the screen width.
    EXPECT_EQ(form->Left() + form->Width() / 2, Screen->Width() / 2);
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->WindowState(), wsMaximized);
}

// Whether the window becomes active within two seconds: a display server
// hands the activation over when it likes.
bool becomesActive(TForm& Form) {
    // Polls every 5 ms, processing messages, until the form is active or two seconds have passed.
    // Returns the final state.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!Form.Active() && std::chrono::steady_clock::now() < deadline) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Form.Active();
}

// A window that has just opened becomes active some time after it shows, and
// the user's first click can come in between: the activation takes the
// focus from the pressed button and gives it back.
TEST_F(FormsTest, TheFirstClickOnAWindowJustOpenedReachesItsButton) {
    SampleForm sample;
    std::unique_ptr<TForm> owner(sample.form);
    sample.show();
    int clicks = 0;
    sample.ok->OnClick = [&](TObject*) { ++clicks; };
    TForm other(nullptr);
    // The press on OK comes while Sample is still active. The other form shown next takes the
    // activation away.
    mouseButton(sample.ok, true);
    other.Show();
    Application->ProcessMessages();
    // This check makes sure the activation really was elsewhere before Sample is brought back.
    ASSERT_FALSE(sample.form->Active());
    sample.form->BringToFront();
    ASSERT_TRUE(becomesActive(*sample.form));
    // The release after reactivation completes exactly one click, and the focus ends on OK.
    mouseButton(sample.ok, false);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sample.form->ActiveControl(), sample.ok);
}

// Each window that would open over the main window opens beside it, else
// below it, where the screen has room; otherwise where it was placed.
TEST_F(FormsTest, AWindowOpensClearOfTheMainWindowWhereTheScreenHasRoom) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    // The main window sits at (0, 0), 300 by 200. Each case sizes its window from the screen's
    // available room and the main window's frame.
    main->SetBounds(0, 0, 300, 200);
    main->Show();
    Application->ProcessMessages();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect mainFrame = main->Handle()->frameGeometry();
    struct Case {
        const char* what;
        TPosition position;
        QSize size;
        bool clear;
    };
    // "beside" leaves room to the main window's right, and "below" leaves room under it. The
    // centred window is already clear, and the last one fits in neither place, so it stays where
    // it was put.
    const Case cases[] = {
        {"beside", poDesigned, {room.width() - mainFrame.width() - 20, 120}, true},
        {"below", poDesigned, {room.width() - 40, room.height() - mainFrame.height() - 40}, true},
        {"centred on the screen, clear already", poScreenCenter, {200, 100}, true},
        {"too big for either", poDesigned, {room.width() - 40, room.height() - 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each window is owned by the main form and lives only for its iteration.
        TForm window(main);
        window.SetPosition(c.position);
        window.SetBounds(0, 0, c.size.width(), c.size.height());
        // A designed position is (0, 0) from SetBounds. A centred one is the room's centre minus
        // half of 200 by 100.
        const QPoint placed = c.position == poDesigned ? QPoint(0, 0) : room.center() - QPoint(100, 50);
        window.Show();
        Application->ProcessMessages();
        const QRect frame = window.Handle()->frameGeometry();
        EXPECT_EQ(frame.intersects(mainFrame), !c.clear);
        // A window moved clear must lie wholly inside the available room.
        EXPECT_TRUE(!c.clear || room.contains(frame));
        if (!c.clear || c.position == poScreenCenter) {
            // A window left in place may differ from its placement by at most 2 pixels in
            // Manhattan distance.
            EXPECT_LE((frame.topLeft() - placed).manhattanLength(), 2) << "left where it was placed";
        }
    }
    // Deleting the main form clears Application's MainForm.
    delete main;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// caFree on a modal form defers the free past ShowModal's return, so the caller can still read the
// form. It is freed when messages are next processed.
TEST_F(FormsTest, ModalFormClosingWithCaFreeIsFreedAfterShowModalReturns) {
    auto* form = new TForm(nullptr);
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    TDialogScript script;
    script.Answer(mrYes);
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_FALSE(destroyed) << "still there for the caller to read";
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

}  // namespace
