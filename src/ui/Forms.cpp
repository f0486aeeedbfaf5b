/*
 * Implements top-level windows on Qt: each TForm owns a parentless native window holding an
 * optional menu bar and a client widget placed below it, where the child controls live. Showing
 * runs OnCreate once through AfterConstruction, then OnShow, the first placement, the window state
 * and focus, and waits briefly for activation. Closing runs OnCloseQuery and OnClose and then
 * hides, minimizes, ends the application or releases the form, whose deletion is deferred to the
 * event loop. Weak copies of lifeToken_ let deferred calls and TTaskWindowsDisabled tell whether a
 * form still exists. TScrollBox sizes a QScrollArea's inner widget to its children.
 */
#include "ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "base/Exceptions.h"
#include "base/PropertySetter.h"
#include "data/DataSet.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/Dialogs.h"
#include "ui/FieldBinding.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/Text1252.h"
#include "ui/UserCommand.h"

// The window starts hidden with a 320x240 frame, and it is registered with Screen, which is where
// FormCount, Forms and TTaskWindowsDisabled find it.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QWidget>(nullptr, Qt::Window)) {
    // client_ is a Qt child of the window, so the window deletes it; its events reach handleEvent
    // through addEventSource.
    client_ = new QWidget(Handle());
    addEventSource(client_);
    visible_ = false;
    SetColor(clBtnFace);
    SetParentColor(false);
    applyFont();
    Handle()->resize(320, 240);
    layoutClientArea();
    Handle()->setFocusPolicy(Qt::NoFocus);
    Screen->addForm(this);
}

TForm::~TForm() {
    // fireDestroy does nothing if AfterConstruction never ran or if Release's timer already fired
    // OnDestroy.
    Destroying();
    fireDestroy();
    activeControl_ = enteredControl_ = requestedControl_ = nullptr;
    if (menu_) menu_->detachFrom(this);
    // Resetting the token expires every weak copy, so a pending Release timer,
    // afterUserCommandsWhileAlive calls and TTaskWindowsDisabled all skip this form.
    lifeToken_.reset();
    Screen->removeForm(this);
    if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
    menu_.set(nullptr);
}

// destroyFired_ keeps OnDestroy to one run when Release's timer and then the destructor both call
// this. A raised handler goes to HandleException, so it never propagates out of the destructor.
void TForm::fireDestroy() {
    if (destroyFired_ || !created_) return;
    destroyFired_ = true;
    try {
        if (OnDestroy) OnDestroy(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TForm::AfterConstruction() {
    // created_ is set before OnCreate runs, so CreateForm followed by Show runs it once, even when
    // it raised.
    if (created_) return;
    created_ = true;
    try {
        if (OnCreate) OnCreate(this);
    } catch (...) {
        // Half made, it would be shown or found again without what OnCreate makes.
        Release();
        throw;
    }
}

bool TForm::Going() const { return released_ || ComponentState().Contains(csDestroying); }

QWidget* TForm::clientWidget() const { return client_; }

std::string TForm::RealGetText() const { return fromQString(Handle()->windowTitle()); }

void TForm::RealSetText(const std::string& Value) { Handle()->setWindowTitle(ToQString(Value)); }

int TForm::ClientWidth() const { return client_->width(); }
int TForm::ClientHeight() const { return client_->height(); }

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // A fixed border keeps the user from resizing, not the program.
    if (borderStyle_ == bsSingle || borderStyle_ == bsDialog || borderStyle_ == bsToolWindow)
        Handle()->setFixedSize(std::max(AWidth, 0), std::max(AHeight, 0));
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    layoutClientArea();
}

// For example, a 320x240 window with a menu bar 24 high puts the bar at (0,0,320,24) and client_
// at (0,24,320,216). The height is floored at 0 for a window shorter than the bar.
void TForm::layoutClientArea() {
    int top = 0;
    if (menu_ && menu_->menuBar()) {
        QMenuBar* bar = menu_->menuBar();
        top = bar->sizeHint().height();
        bar->setGeometry(0, 0, Handle()->width(), top);
    }
    client_->setGeometry(0, top, Handle()->width(), std::max(Handle()->height() - top, 0));
    Realign();
}

void TForm::SetMenu(TMainMenu* Value) {
    // The same menu is not detached and attached again.
    if (menu_ == Value) return;
    if (menu_) menu_->detachFrom(this);
    menu_.set(Value);
    if (menu_) menu_->attachTo(this);
    layoutClientArea();
}

// Each of these three setters goes through applyWindowFlags, which rebuilds every flag from the
// three stored properties.
void TForm::SetFormStyle(TFormStyle Value) { setThen(formStyle_, Value, [this] { applyWindowFlags(); }); }

void TForm::SetBorderStyle(TFormBorderStyle Value) { setThen(borderStyle_, Value, [this] { applyWindowFlags(); }); }

void TForm::SetBorderIcons(TBorderIcons Value) { setThen(borderIcons_, Value, [this] { applyWindowFlags(); }); }

void TForm::applyWindowFlags() {
    // Qt hides a window whose flags change, so a window that was shown is shown again at the end.
    bool shown = Handle()->isVisible();
    // bsDialog maps to Qt::Dialog, both tool styles map to Qt::Tool, and every other style maps to
    // Qt::Window. A bsDialog form with all icons gets a title, system menu and close button but no
    // minimize or maximize; bsSingle keeps minimize only.
    Qt::WindowFlags flags = borderStyle_ == bsDialog ? Qt::Dialog : Qt::Window;
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) flags = Qt::Tool;
    flags |= Qt::CustomizeWindowHint;
    if (borderStyle_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (borderIcons_.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderIcons_.Contains(biMinimize) && borderStyle_ != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_.Contains(biMaximize) && borderStyle_ != bsDialog && borderStyle_ != bsSingle)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    Handle()->setWindowFlags(flags);
    bool fixed = borderStyle_ == bsSingle || borderStyle_ == bsDialog || borderStyle_ == bsToolWindow;
    // Fixed borders pin the current size. Other borders lift the limits an earlier fixed style
    // set.
    if (fixed)
        Handle()->setFixedSize(Handle()->size());
    else
        Handle()->setMinimumSize(0, 0), Handle()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (shown) Handle()->show();
}

// A hidden window has no state of its own to report, so the stored request is returned; SetVisible
// applies it on the next show.
TWindowState TForm::WindowState() const {
    if (Handle()->isVisible()) {
        if (Handle()->isMinimized()) return wsMinimized;
        if (Handle()->isMaximized()) return wsMaximized;
        return wsNormal;
    }
    return windowState_;
}

void TForm::SetWindowState(TWindowState Value) {
    // The value is stored even while hidden, so the next show uses it.
    windowState_ = Value;
    if (!Handle()->isVisible()) return;
    switch (Value) {
    case wsNormal: Handle()->showNormal(); break;
    case wsMinimized: Handle()->showMinimized(); break;
    case wsMaximized: Handle()->showMaximized(); break;
    }
}

bool TForm::Active() const { return Handle()->isActiveWindow(); }

void TForm::BringToFront() {
    if (WindowState() == wsMinimized) SetWindowState(wsNormal);
    // Windows without a window system cannot be raised (and say so).
    if (QGuiApplication::platformName() != "offscreen") Handle()->raise();
    Handle()->activateWindow();
}

// Runs once per form, so later shows keep the place the user moved it to. Example: an area of
// 1920x1040 at (0,0) and a 400x300 form give a move to (760,370).
void TForm::placeOnFirstShow() {
    if (shownOnce_) return;
    shownOnce_ = true;
    QRect area;
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
        if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TForm* other = position_ == poOwnerFormCenter ? dynamic_cast<TForm*>(Owner()) : Application->MainForm();
        // An owner that is not a form, or the form itself, falls back to the main form. If the
        // chosen form is hidden, the primary screen is used instead.
        if (!other || other == this) other = Application->MainForm();
        if (other && other != this && other->Visible())
            area = other->Handle()->frameGeometry();
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        break;
    }
    default: break;
    }
    // Other positions leave area null: there is no centring, but the form is still kept clear of
    // the main form.
    if (!area.isNull())
        Handle()->move(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2);
    keepClearOfMainForm();
}

// The main window's menu and status bar (where each print says where it
// went) stay in sight: a window that would open over the main window opens
// beside it, else below it, where the screen has room; on a screen too small
// for either it stays where it was placed.
void TForm::keepClearOfMainForm() {
    // Example: room (0,0)-(1919,1079), main frame (0,0)-(799,599), a 400x300 frame at (200,100).
    // Here top = clamp(100, 0, 780) = 100, the first candidate (800,100) fits, and the form moves
    // there.
    TForm* main = Application->MainForm();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!main || main == this || !main->Visible() || !screen) return;
    const QRect mainFrame = main->Handle()->frameGeometry();
    const QRect frame = Handle()->frameGeometry();
    if (!frame.intersects(mainFrame)) return;
    const QRect room = screen->availableGeometry();
    // std::max keeps clamp's upper bound from falling below its lower bound when the frame is
    // taller or wider than the screen.
    const int top = std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
    const int left = std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    for (const QPoint at : {QPoint(mainFrame.right() + 1, top), QPoint(left, mainFrame.bottom() + 1)})
        if (room.contains(QRect(at, frame.size()))) {
            Handle()->move(at);
            return;
        }
}

void TForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TForm::SetVisible(bool Value) {
    // OnCreate runs before any OnShow. A released form is never shown again.
    AfterConstruction();
    if (Value && released_) return;
    // The call returns early only when Qt's visibility and the stored flag both already match; if
    // either differs, the show or hide runs.
    if (Value == Handle()->isVisible() && Value == visible_) return;
    if (Value) {
        // This is read before placeOnFirstShow sets shownOnce_.
        const bool firstShow = !shownOnce_;
        placeOnFirstShow();
        // Visible already in OnShow, so that it can choose the focus.
        visible_ = true;
        try {
            DoShow();
        } catch (...) {
            visible_ = false;
            // The first OnShow finishes the making of many windows.
            if (firstShow) Release();
            throw;
        }
        // The size is pinned after OnShow, which may have resized the window.
        bool fixed = borderStyle_ == bsSingle || borderStyle_ == bsDialog || borderStyle_ == bsToolWindow;
        if (fixed) Handle()->setFixedSize(Handle()->size());
        switch (windowState_) {
        case wsNormal: Handle()->show(); break;
        case wsMinimized: Handle()->showMinimized(); break;
        case wsMaximized: Handle()->showMaximized(); break;
        }
        // The layout is redone so that client_ matches whatever size the show gave the window.
        layoutClientArea();
        // The focus is chosen first: the window, once active, gives the
        // keyboard to the control it holds.
        focusFirstControl();
        awaitActivation();
    } else {
        // visible_ is cleared before OnHide runs, so the handler sees the form as hidden.
        visible_ = false;
        Handle()->hide();
        DoHide();
    }
}

// A window system maps a shown window and activates it some time later;
// without a window manager nothing activates it unless asked. Show waits for
// the activation, so that the focus it gives its first control is the
// keyboard's; OnActivate thus runs inside Show. Offscreen the activation is
// only queued: OnActivate runs at the next ProcessMessages. Only
// window-system events are taken meanwhile: no input, no timers.
namespace {
// Long enough for a loaded X server to map a window, short enough that a
// window which never becomes active (another program holds the focus) costs
// little.
constexpr int kActivationWaitMs = 500;
}  // namespace

void TForm::awaitActivation() {
    // The wait ends on activation, on a hide, or after kActivationWaitMs. Each pass waits at most
    // 10 ms.
    if (QGuiApplication::platformName() == "offscreen" || Handle()->isActiveWindow()) return;
    Handle()->activateWindow();
    QDeadlineTimer deadline(kActivationWaitMs);
    while (!Handle()->isActiveWindow() && Handle()->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers, 10);
}

void TForm::focusFirstControl() {
    TWinControl* target = activeControl_;
    // A stored ActiveControl that cannot take the focus is replaced by the control FindNextControl
    // returns.
    if (!target || !target->CanFocus()) target = FindNextControl(nullptr, true, true, false);
    if (target && target->CanFocus()) {
        focusControl(target);
    } else {
        Handle()->activateWindow();
    }
}

void TForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

bool TForm::CloseQuery() {
    // CanClose starts true; OnCloseQuery may set it to false.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (modal_) {
        // A modal form only sets its result here; ShowModal's loop then calls closeModal, which
        // runs CloseQuery and OnClose.
        modalResult_ = mrCancel;
        return;
    }
    // What the window's close stores is the window's own command.
    TUserCommand command(this);
    if (!CloseQuery()) return;
    releaseHeldUserCommand(this);
    // By default an MDI child with a minimize icon minimizes and one without it stays open; every
    // other form hides.
    TCloseAction action = formStyle_ == fsMDIChild
                              ? (borderIcons_.Contains(biMinimize) ? caMinimize : caNone)
                              : caHide;
    DoClose(action);
    if (action == caNone) return;
    // For the main form, any action other than caNone hides it and ends the application.
    if (Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TForm::Release() {
    // The form is marked released and hidden at once, but it is deleted on a zero timer, so the
    // handlers running now finish with the form alive. The weak token stops the timer if the form
    // was deleted first.
    released_ = true;
    if (Handle()->isVisible()) {
        visible_ = false;
        Handle()->hide();
    }
    std::weak_ptr<int> alive = lifeToken_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (alive.expired()) return;
        fireDestroy();
        delete this;
    });
}

void TForm::afterUserCommandsWhileAlive(std::function<void()> Call) {
    std::weak_ptr<int> alive = lifeToken_;
    // Call is skipped if the form's token has expired by then.
    afterUserCommands([alive, Call = std::move(Call)] {
        if (!alive.expired())
            Call();
    });
}

namespace {
const char* const UnsavedClose = "\r\rClose the window without saving it? No keeps it open to save it again.";
}  // namespace

bool TForm::letGoUnsaved(const Exception& Refusal) {
    if (!askToDropRefused(Refusal.Message() + UnsavedClose)) return false;
    // Only asked once the user agrees to close without saving.
    dropUnsavedChanges();
    return true;
}

// Only components the form owns directly are checked. A dataset shared by two controls is
// cancelled once, because after the first Cancel it is no longer in dsEdit or dsInsert.
void TForm::dropUnsavedChanges() {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* bound = dynamic_cast<const TDataBound*>(Components(i)))
            if (TDataSet* data = bound->BoundLink().DataSet();
                data && data->Active() && (data->State() == dsEdit || data->State() == dsInsert))
                data->Cancel();
}

// A close its save refused keeps the window open and usable with what was
// typed, saying why, unless the user lets it go unsaved.
void TForm::closeBox() {
    try {
        // EAbort keeps the form open silently. Another Exception asks the user, and agreeing
        // releases the form; any other exception propagates.
        Close();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        if (letGoUnsaved(e)) Release();
    }
}

// A caNone outcome resets ModalResult to mrNone, which keeps ShowModal's loop running. A refused
// save that the user lets go becomes caFree with mrCancel, and ShowModal releases the form after
// returning.
void TForm::closeModal() {
    TUserCommand command(this);
    TCloseAction action = caNone;
    try {
        if (CloseQuery()) {
            releaseHeldUserCommand(this);
            action = caHide;
            DoClose(action);
        }
    } catch (const EAbort&) {
        action = caNone;
    } catch (const Exception& e) {
        action = caNone;
        if (letGoUnsaved(e)) {
            action = caFree;
            modalResult_ = mrCancel;
        }
    }
    if (action == caNone) modalResult_ = mrNone;
    modalCloseAction_ = action;
}

int TForm::ShowModal() {
    AfterConstruction();
    // A released form returns mrCancel without showing.
    if (released_) return mrCancel;
    if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    TDialogRequest request;
    request.Kind = TDialogKind::ModalForm;
    request.Caption = Caption();
    request.Form = this;
    // The script is consulted before showing, so a scripted run never enters the blocking loop.
    std::optional<TDialogAnswer> scripted = answerWithoutUser(request);

    modalResult_ = mrNone;
    modalCloseAction_ = caHide;
    modal_ = true;
    Handle()->setWindowModality(Qt::ApplicationModal);
    // finish runs on both the normal and the exceptional exit, so modality is lifted and the form
    // hidden either way.
    auto finish = [this] {
        modal_ = false;
        if (Handle()->isVisible() || visible_) {
            visible_ = false;
            Handle()->hide();
            DoHide();
        }
        Handle()->setWindowModality(Qt::NonModal);
    };
    try {
        Show();
        if (scripted) {
            // One pass of messages lets the show settle. Act may set ModalResult itself; otherwise
            // the scripted Result is used. A result that closeModal resets to mrNone ends in
            // EUnscriptedDialog.
            Application->ProcessMessages();
            if (scripted->Act) scripted->Act(*this);
            if (modalResult_ == mrNone) modalResult_ = scripted->Result;
            if (modalResult_ != mrNone) closeModal();
            if (modalResult_ == mrNone)
                throw EUnscriptedDialog("The modal form \"" + Caption() + "\" was left open by its scripted answer");
        } else {
            QEventLoop loop;
            while (modalResult_ == mrNone) {
                // Blocks until an event arrives. A failure a handler left pending is raised here,
                // and termination of the application cancels the dialog.
                loop.processEvents(QEventLoop::WaitForMoreEvents);
                Application->raisePendingFailure();
                if (Application->Terminated() && modalResult_ == mrNone) modalResult_ = mrCancel;
                if (modalResult_ != mrNone) closeModal();
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    int result = modalResult_;
    // The result is read before the release, and the form is already hidden by finish.
    if (modalCloseAction_ == caFree) Release();
    return result;
}

void TForm::SetActiveControl(TWinControl* Control) {
    // Control must belong to this form. A visible form moves the focus now; a hidden one remembers
    // the control for focusFirstControl.
    if (Control && GetParentForm(Control) != this)
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (Visible() && Control) {
        Control->SetFocus();
    } else {
        activeControl_ = Control;
    }
}

void TForm::FocusControl(TWinControl* Control) {
    if (Control) Control->SetFocus();
}

void TForm::focusControl(TWinControl* Control) {
    if (!Handle()->isActiveWindow()) Handle()->activateWindow();
    // focusRequests_ changes only if setFocus reached controlFocused synchronously, as an active
    // window's focus event does. Otherwise the form records the change itself.
    int before = focusRequests_;
    if (Control->Handle()) Control->Handle()->setFocus(Qt::OtherFocusReason);
    if (focusRequests_ != before) return;
    // An inactive window gets its focus event later; the form knows now. What
    // the old control's OnExit raises is shown, as it is when an active
    // window hears of the change through its focus event.
    try {
        controlFocused(Control);
    } catch (...) {
        Application->HandleException(this);
    }
}

// The focus moved to Control: the old control hears OnExit (with
// ActiveControl already the new one, so that it can tell where the focus
// goes), the new one OnEnter. A handler may move the focus again (an OnExit
// that keeps the focus on its control, for one); the latest request wins.
// What the two do (a cell editor storing what was typed in it) is this
// window's own work, whatever moved the focus: a click gives the focus
// before the click itself is heard.
void TForm::controlFocused(TWinControl* Control) {
    // Trace: A entered, B requested. activeControl_ becomes B and A hears OnExit. If that handler
    // refocuses A, the nested call only sets requestedControl_, because changingFocus_ is set. The
    // loop continues, finds A requested and entered, and ends without OnEnter for B.
    if (Control == this) return;
    TUserCommand command(this);
    ++focusRequests_;
    requestedControl_ = Control;
    if (changingFocus_) return;
    changingFocus_ = true;
    try {
        while (requestedControl_ != enteredControl_) {
            TWinControl* target = requestedControl_;
            activeControl_ = target;
            if (TWinControl* old = enteredControl_) {
                old->DoExit();
                if (requestedControl_ != target) continue;
            }
            enteredControl_ = target;
            if (target) target->DoEnter();
        }
        activeControl_ = enteredControl_;
    } catch (...) {
        // On a raised handler, ActiveControl falls back to the control that last heard OnEnter.
        activeControl_ = enteredControl_;
        changingFocus_ = false;
        throw;
    }
    changingFocus_ = false;
}

// Called for a control that is going. The request falls back to the entered control, so the focus
// loop never targets the removed one.
void TForm::forgetControl(TWinControl* Control) {
    if (activeControl_ == Control) activeControl_ = nullptr;
    if (enteredControl_ == Control) enteredControl_ = nullptr;
    if (requestedControl_ == Control) requestedControl_ = enteredControl_;
}

bool TForm::wantsKey(Word, TShiftState) const { return true; }

bool TForm::DialogKey(TWinControl* Control, Word Key, TShiftState Shift) {
    if (Key == VK_TAB) {
        // Ctrl+Tab is left to the control.
        if (Shift.Contains(ssCtrl)) return false;
        SelectNext(Control, !Shift.Contains(ssShift), true);
        return true;
    }
    if (Key != VK_RETURN && Key != VK_ESCAPE) return false;
    if (Key == VK_RETURN)
        if (auto* focused = dynamic_cast<TButton*>(Control)) {
            focused->Click();
            return true;
        }
    // Otherwise the first button in tab order that is visible, enabled and showing, and is Default
    // for Enter or Cancel for Escape, is clicked.
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    for (TWinControl* c : list) {
        auto* button = dynamic_cast<TButton*>(c);
        if (!button || !button->Visible() || !button->Enabled() || !button->Showing()) continue;
        if ((Key == VK_RETURN && button->Default()) || (Key == VK_ESCAPE && button->Cancel())) {
            button->Click();
            return true;
        }
    }
    return false;
}

bool TForm::handleEvent(QWidget* source, QEvent* event) {
    if (source == Handle()) {
        switch (event->type()) {
        case QEvent::Close:
            // The window's close box: the class library's Close decides. A
            // disabled window's close box does nothing.
            event->ignore();
            if (Enabled()) closeBox();
            return true;
        case QEvent::WindowActivate:
            // active_ keeps Activate and Deactivate to one call for each change of activation.
            // False lets the event continue to other handlers.
            if (!active_) {
                active_ = true;
                Screen->lastActive_ = this;
                Activate();
            }
            return false;
        case QEvent::WindowDeactivate:
            if (active_) {
                active_ = false;
                Deactivate();
            }
            return false;
        case QEvent::Resize:
            layoutClientArea();
            return TControl::handleEvent(source, event);
        default:
            break;
        }
    }
    return TWinControl::handleEvent(source, event);
}

// ---------------------------------------------------------------- TScrollBox

int TControlScrollBar::Position() const { return bar_->value(); }
void TControlScrollBar::SetPosition(int Value) { bar_->setValue(Value); }
// QScrollArea sets the bar's maximum to the content extent minus the page. Example: content 500
// and viewport 200 give a maximum of 300 and a pageStep of 200, so Range is 500.
int TControlScrollBar::Range() const { return bar_->maximum() + bar_->pageStep(); }
int TControlScrollBar::Increment() const { return bar_->singleStep(); }
bool TControlScrollBar::Visible() const { return bar_->isVisible(); }

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QScrollArea>()) {
    inner_ = new QWidget;
    area()->setWidget(inner_);
    // inner_ is not resized with the viewport; updateRange sizes it, so the scroll bars appear
    // only when children extend past the viewport.
    area()->setWidgetResizable(false);
    // The viewport is watched so that its resizes realign the children.
    addEventSource(area()->viewport());
    horz_.reset(new TControlScrollBar(area()->horizontalScrollBar()));
    vert_.reset(new TControlScrollBar(area()->verticalScrollBar()));
    area()->resize(185, 41);
    SetTabStop(false);
}

TScrollBox::~TScrollBox() { detachEvents(); }

QScrollArea* TScrollBox::area() const { return static_cast<QScrollArea*>(Handle()); }
QWidget* TScrollBox::clientWidget() const { return inner_; }
int TScrollBox::ClientWidth() const { return area()->viewport()->width(); }
int TScrollBox::ClientHeight() const { return area()->viewport()->height(); }

// Example: a 185x41 viewport with a child at Left 150 and Width 100 makes inner_ 250x41, which
// gives a horizontal scroll bar. Aligned children are skipped, since they follow the client size.
void TScrollBox::updateRange() {
    int width = ClientWidth(), height = ClientHeight();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible() || c->Align() != alNone) continue;
        width = std::max(width, c->Left() + c->Width());
        height = std::max(height, c->Top() + c->Height());
    }
    if (inner_->size() != QSize(width, height)) inner_->resize(width, height);
}

void TScrollBox::childBoundsChanged(TControl* Child) {
    TWinControl::childBoundsChanged(Child);
    updateRange();
}

void TScrollBox::AlignControls(TRect& R) {
    TWinControl::AlignControls(R);
    updateRange();
}

bool TScrollBox::handleEvent(QWidget* source, QEvent* event) {
    if (source == area()->viewport() && event->type() == QEvent::Resize) Realign();
    return TWinControl::handleEvent(source, event);
}

void TScrollBox::ScrollInView(TControl* AControl) {
    if (AControl && AControl->Handle()) area()->ensureWidgetVisible(AControl->Handle());
}

// ---------------------------------------------------------------- TTaskWindowsDisabled

TTaskWindowsDisabled::TTaskWindowsDisabled() {
    // Only forms that are both visible and enabled are disabled. Each one is stored with a weak
    // token, so a form freed meanwhile is never touched.
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm* form = Screen->Forms(i);
        if (!form->Visible() || !form->Enabled()) continue;
        form->SetEnabled(false);
        disabled_.emplace_back(form, form->lifeToken_);
    }
}

TTaskWindowsDisabled::~TTaskWindowsDisabled() {
    // Only the forms this object disabled, and that still exist, are re-enabled.
    for (auto& [form, alive] : disabled_)
        if (!alive.expired()) form->SetEnabled(true);
}
