/*
 * Maps a class-library control tree onto Qt widgets. Each TControl owns a QWidget and installs a
 * Bridge event filter on it, which turns Qt events into MouseDown, Click, key, paint and resize
 * calls. TWinControl keeps child and tab lists, lays out aligned and anchored children, and runs
 * keys through the form's dialog keys, key preview, KeyDown, KeyPress and KeyUp. It then sends a
 * copy of the key to the widget, marked by a shared flag so the filters pass that copy through.
 * TCustomControl and TGraphicControl paint by binding a TCanvas to a QPainter for each paint
 * event, and TCustomControl adds scroll bars that report through Scroll. A single application-wide
 * caret and a clipboard complete the file; the clipboard gathers formats between Open and Close
 * and publishes them as one QMimeData at the outermost Close.
 */
#include "ui/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "base/FlagScope.h"
#include "base/PropertySetter.h"
#include "ui/Application.h"
#include "ui/Devices.h"
#include "ui/Forms.h"
#include "ui/GuardedCall.h"
#include "ui/HeldPress.h"
#include "ui/KeyMapping.h"
#include "ui/Menus.h"
#include "ui/ScrollBar.h"
#include "ui/Text1252.h"
#include "ui/UserCommand.h"

namespace {

// The form's own key handlers, reached for its key preview.
TWinControl* previewOf(TForm* form) { return form; }

// Set while a key event we made ourselves travels to a widget and its
// parents; the event filters leave it alone. The widget it was made for:
// a parent that Qt passes it on to when that widget leaves it unused did
// not get it as its own key.
bool deliveringKey = false;
QWidget* keyCopyTarget = nullptr;

// Sends Target a key event the key path made; the filters on its way know
// it for ours.
void sendKeyCopy(QWidget* Target, QKeyEvent& Copy) {
    // The earlier flag and target are saved and restored rather than cleared, so a handler that
    // sends another key while one is being delivered leaves the outer delivery still marked when
    // it returns.
    const bool was = deliveringKey;
    QWidget* const wasFor = keyCopyTarget;
    deliveringKey = true;
    keyCopyTarget = Target;
    QCoreApplication::sendEvent(Target, &Copy);
    deliveringKey = was;
    keyCopyTarget = wasFor;
}

// Maps each class-library cursor to the closest Qt shape. Any value not listed here falls back to
// the arrow; crDefault never reaches this function from SetCursor.
Qt::CursorShape cursorShape(TCursor c) {
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Describes the TFont as a log font and lets CreateFontIndirect build the Qt font. Weight is
// either FW_BOLD or FW_NORMAL, and a pitch that is neither fixed nor variable becomes
// DEFAULT_PITCH.
QFont qtFontOf(const TFont& font) {
    TLogFont lf;
    lf.Height = font.Height();
    lf.Weight = font.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.Italic = font.Style().Contains(fsItalic);
    lf.Underline = font.Style().Contains(fsUnderline);
    lf.StrikeOut = font.Style().Contains(fsStrikeOut);
    lf.FaceName = font.Name();
    lf.PitchAndFamily = font.Pitch() == fpFixed ? FIXED_PITCH
                        : font.Pitch() == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    return CreateFontIndirect(lf)->qtFont(false);
}

}  // namespace

// Answers from Qt's live modifier and mouse-button state, and only for Shift, Control, Alt and the
// three mouse buttons. Every other virtual key reports not down.
bool keyIsDown(Word vk) {
    auto mods = QGuiApplication::queryKeyboardModifiers();
    switch (vk) {
    case VK_SHIFT: return mods & Qt::ShiftModifier;
    case VK_CONTROL: return mods & Qt::ControlModifier;
    case VK_MENU: return mods & Qt::AltModifier;
    case VK_LBUTTON: return QGuiApplication::mouseButtons() & Qt::LeftButton;
    case VK_RBUTTON: return QGuiApplication::mouseButtons() & Qt::RightButton;
    case VK_MBUTTON: return QGuiApplication::mouseButtons() & Qt::MiddleButton;
    default: return false;
    }
}

// Returns the text before the first '|': "Save|Saves the file" gives "Save". A hint with no bar is
// returned whole.
std::string GetShortHint(const std::string& Hint) {
    auto bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(0, bar);
}

// Returns everything after the first '|' only: "a|b|c" gives "b|c". A hint with no bar serves as
// its own long hint.
std::string GetLongHint(const std::string& Hint) {
    auto bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}

// ---------------------------------------------------------------- the event bridge

namespace {
// A key, a click, a wheel turn, or a move with a button held (a drag).
bool isInput(const QEvent* Event) {
    // A mouse move with no button held is only hovering, so it does not count as an act of the
    // user.
    switch (Event->type()) {
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::Wheel:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(Event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}
}  // namespace

// Watches the control's widgets and routes their events to the control.
class TControl::Bridge : public QObject {
public:
    explicit Bridge(TControl* control) : control_(control) {}
    // After detach the filter hands every event back to Qt untouched. The destructors call it
    // first, so events raised during teardown never reach a control that is half destroyed.
    void detach() { control_ = nullptr; }

    // Returns true when the control consumed the event, which stops Qt from delivering it to the
    // widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!control_ || !watched->isWidgetType()) return false;
        TControl* control = control_;
        // The cancel action holds the bridge through a QPointer. It calls CancelMode only if the
        // bridge still exists and is still attached when the action runs.
        followPress(static_cast<QWidget*>(watched), event, [this] {
            return [bridge = QPointer<Bridge>(this)] {
                if (bridge && bridge->control_) bridge->control_->CancelMode();
            };
        });
        try {
            // An act of the user is a command of the window it is made in.
            std::optional<TUserCommand> command;
            if (isInput(event)) command.emplace(control);
            // The TUserCommand, made only for input events, lives exactly as long as this handling
            // does.
            return control->handleEvent(static_cast<QWidget*>(watched), event);
        } catch (...) {
            // The exception goes to the application's handler together with the control and is not
            // rethrown, so Qt's event loop never sees it.
            Application->HandleException(control);
        }
        // A key or click whose handling raised is done with: the widget does
        // not act on it as well (a Tab refused in a cell would still move the
        // focus on). So is a close box whose close was refused: the window
        // stays, not hidden while alive.
        return isInput(event) || event->type() == QEvent::Close;
    }

private:
    // The control events are routed to; null once detached.
    TControl* control_;
};

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner, QWidget* widget)
    : TComponent(AOwner), widget_(widget), bridge_(std::make_unique<Bridge>(this)) {
    // Stores the control's address on the widget, which is what FindControl reads back to get from
    // a widget to its control.
    widget_->setProperty("qmControl", QVariant::fromValue<void*>(this));
    widget_->installEventFilter(bridge_.get());
    // Mouse tracking makes Qt send move events without a button held, so MouseMove fires on hover
    // as well.
    widget_->setMouseTracking(true);
    // When Qt deletes the widget, for example together with a parent widget, widget_ becomes null,
    // and every accessor that checks it falls back to its default. The connection's context is the
    // bridge, so the connection ends when the bridge does.
    QObject::connect(widget_, &QObject::destroyed, bridge_.get(), [this] { widget_ = nullptr; });
    font_.OnChange = [this](TGraphicsObject*) { fontChanged(); };
}

TControl::~TControl() {
    bridge_->detach();
    // Any mouse grab is released before the widget it belongs to is deleted below.
    if (MouseCapture()) SetMouseCapture(false);
    if (parent_) parent_->removeControl(this);
    parent_ = nullptr;
    if (widget_) {
        QWidget* w = widget_;
        widget_ = nullptr;
        // No signal of a widget being freed reaches a control half gone.
        w->blockSignals(true);
        delete w;
    }
}

void TControl::detachEvents() { bridge_->detach(); }

// Routes the events of another widget, such as an inner part of the control, to handleEvent with
// that widget as the source. Mouse positions from it are mapped into widget_ coordinates there.
void TControl::addEventSource(QWidget* source) {
    source->installEventFilter(bridge_.get());
    source->setMouseTracking(true);
}

// Setting the same parent again does nothing. A new parent lists the control and re-inherits its
// font and colour if those are inherited. Clearing the parent hides the widget and takes it out of
// its parent widget.
void TControl::SetParent(TWinControl* AParent) {
    if (AParent == parent_) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) parent_->removeControl(this);
    parent_ = nullptr;
    if (AParent) {
        parent_ = AParent;
        AParent->insertControl(this);
        if (parentFont_) parentFontChanged();
        if (parentColor_) parentColorChanged();
    } else if (widget_) {
        widget_->hide();
        widget_->setParent(nullptr);
    }
}

// Without a widget, every coordinate and size reads as 0.
int TControl::Left() const { return widget_ ? widget_->x() : 0; }
int TControl::Top() const { return widget_ ? widget_->y() : 0; }
int TControl::Width() const { return widget_ ? widget_->width() : 0; }
int TControl::Height() const { return widget_ ? widget_->height() : 0; }
// Each single-edge setter goes through SetBounds, so realignment and the parent's notice happen in
// one place.
void TControl::SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
void TControl::SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
void TControl::SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
void TControl::SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

// Negative sizes are clamped to 0. A top-level window is moved and resized separately, since Qt's
// move places the frame while setGeometry places the client area. A resize realigns only this
// control's own children, and the parent is always told so that its aligned children can be laid
// out again.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!widget_) return;
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    // Compared against the size before it changes, so a pure move does not realign the children.
    bool resized = AWidth != Width() || AHeight != Height();
    if (widget_->isWindow()) {
        widget_->move(ALeft, ATop);
        widget_->resize(AWidth, AHeight);
    } else {
        widget_->setGeometry(ALeft, ATop, AWidth, AHeight);
    }
    if (resized)
        if (auto* self = dynamic_cast<TWinControl*>(this)) self->Realign();
    if (parent_) parent_->childBoundsChanged(this);
}

TRect TControl::BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }
void TControl::SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
int TControl::ClientWidth() const { return Width(); }
int TControl::ClientHeight() const { return Height(); }
// Adds the non-client part to the wanted client size. For example, with width 200 and client width
// 183, asking for a client width of 100 sets the width to 117.
void TControl::SetClientWidth(int Value) { SetWidth(Width() - ClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(Height() - ClientHeight() + Value); }

TPoint TControl::ClientToScreen(TPoint P) const {
    // Without a widget the point comes back unchanged.
    if (!widget_) return P;
    QPoint q = widget_->mapToGlobal(QPoint(P.X, P.Y));
    return {q.x(), q.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const {
    if (!widget_) return P;
    QPoint q = widget_->mapFromGlobal(QPoint(P.X, P.Y));
    return {q.x(), q.y()};
}

// Each alignment pins the sides it sticks to as anchors. alNone leaves the anchors as the previous
// alignment set them, so a control taken out of alignment keeps following those sides.
void TControl::SetAlign(TAlign Value) {
    if (align_ == Value) return;
    align_ = Value;
    switch (Value) {
    case alTop: anchors_ = {akLeft, akTop, akRight}; break;
    case alBottom: anchors_ = {akLeft, akRight, akBottom}; break;
    case alLeft: anchors_ = {akLeft, akTop, akBottom}; break;
    case alRight: anchors_ = {akRight, akTop, akBottom}; break;
    case alClient: anchors_ = {akLeft, akTop, akRight, akBottom}; break;
    case alNone: break;
    }
    if (parent_) parent_->Realign();
}

// The flag is always recorded, but the widget is shown or hidden only while the control has a
// parent; insertChildWidget applies the flag when a parent is set. Only an aligned control
// triggers a relayout, because AlignControls skips hidden controls and gives their space to the
// others.
void TControl::SetVisible(bool Value) {
    visible_ = Value;
    if (widget_ && parent_) widget_->setVisible(Value);
    if (align_ != alNone && parent_) parent_->Realign();
}

// Follows Qt's effective visibility, so it is false while any ancestor widget is hidden, even when
// Visible() is true.
bool TControl::Showing() const { return widget_ && widget_->isVisible(); }

void TControl::SetEnabled(bool Value) {
    enabled_ = Value;
    if (widget_) widget_->setEnabled(Value);
}

// An explicit colour ends inheritance for this control, and every child that inherits is given the
// new colour.
void TControl::SetColor(TColor Value) {
    color_ = Value;
    parentColor_ = false;
    applyColor();
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* c : self->controls_)
            if (c->parentColor_) c->parentColorChanged();
}

// Turning inheritance off keeps the current colour; only turning it on takes the parent's colour.
void TControl::SetParentColor(bool Value) {
    parentColor_ = Value;
    if (Value) parentColorChanged();
}

// Walks down through the descendants that inherit, and stops at each one that has a colour of its
// own.
void TControl::parentColorChanged() {
    if (!parent_ || !parentColor_) return;
    // The parent's background shows through; nothing to push to the widget.
    color_ = parent_->Color();
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* c : self->controls_)
            if (c->parentColor_) c->parentColorChanged();
}

// Autofill is what makes Qt paint the background role with this colour.
void TControl::applyColor() {
    if (!widget_) return;
    QPalette pal = widget_->palette();
    pal.setColor(widget_->backgroundRole(), tColorToQColor(color_));
    widget_->setPalette(pal);
    widget_->setAutoFillBackground(true);
    widget_->update();
}

void TControl::SetParentFont(bool Value) {
    parentFont_ = Value;
    if (Value) parentFontChanged();
}

void TControl::parentFontChanged() {
    if (!parent_ || !parentFont_) return;
    // The flag tells fontChanged, which Assign triggers through OnChange, that the change came
    // from the parent. Without it, inheritance would switch itself off.
    TFlagScope busy(settingParentFont_);
    font_.Assign(*parent_->Font());
}

// A font change from anywhere but the parent turns inheritance off. Children that inherit then
// follow, and afterFontChange learns where the change came from.
void TControl::fontChanged() {
    bool fromParent = settingParentFont_;
    if (!settingParentFont_) parentFont_ = false;
    applyFont();
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* c : self->controls_)
            if (c->parentFont_) c->parentFontChanged();
    afterFontChange(fromParent);
}

void TControl::applyFont() {
    if (!widget_) return;
    widget_->setFont(qtFontOf(font_));
    QPalette pal = widget_->palette();
    QColor text = tColorToQColor(font_.Color());
    // Only the enabled groups: a disabled control keeps the greyed text that
    // tells the user it cannot be used.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(group, role, text);
    widget_->setPalette(pal);
}

void TControl::SetHint(const std::string& Value) { setThen(hint_, Value, [this] { applyToolTip(); }); }

void TControl::SetShowHint(bool Value) { setThen(showHint_, Value, [this] { applyToolTip(); }); }

// The tooltip carries only the short part of the hint, and it is cleared while ShowHint is off.
void TControl::applyToolTip() {
    if (widget_) widget_->setToolTip(showHint_ ? ToQString(GetShortHint(hint_)) : QString());
}

void TControl::SetCursor(TCursor Value) {
    cursor_ = Value;
    if (!widget_) return;
    // crDefault unsets the cursor, so the widget shows its parent widget's cursor as Qt does.
    if (Value == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(QCursor(cursorShape(Value)));
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    popupMenu_.set(Value);
}

namespace {
// Marks the scroll bars a custom control keeps in its own window.
constexpr char kOwnScrollBar[] = "qmOwnScrollBar";

// What invalidating a control repaints: its window, less its own scroll
// bars. They repaint themselves when they change, and painting one costs as
// much as painting a whole screen of grid cells.
QRegion pictureRegion(const QWidget* widget) {
    QRegion region(widget->rect());
    for (QObject* child : widget->children()) {
        auto* bar = qobject_cast<QScrollBar*>(child);
        if (bar && bar->isVisible() && bar->property(kOwnScrollBar).toBool()) region -= bar->geometry();
    }
    return region;
}
}  // namespace

// Queues a repaint. Update flushes the queued repaints of the window now, and Repaint paints at
// once.
void TControl::Invalidate() {
    if (widget_) widget_->update(pictureRegion(widget_));
}

void TControl::Update() {
    // Sends the window's pending UpdateRequest events immediately, so invalidated areas are
    // painted before this returns.
    if (widget_ && widget_->window()) QCoreApplication::sendPostedEvents(widget_->window(), QEvent::UpdateRequest);
}

void TControl::Repaint() {
    if (widget_) widget_->repaint(pictureRegion(widget_));
}

void TControl::BringToFront() {
    if (widget_) widget_->raise();
}

void TControl::SendToBack() {
    if (widget_) widget_->lower();
}

// True only while this control's own widget holds Qt's mouse grab.
bool TControl::MouseCapture() const { return widget_ && QWidget::mouseGrabber() == widget_; }

// Releasing does nothing while another widget holds the grab.
void TControl::SetMouseCapture(bool Value) {
    if (!widget_) return;
    if (Value)
        widget_->grabMouse();
    else if (MouseCapture())
        widget_->releaseMouse();
}

// Forgetting the left press means a later release produces no Click; any mouse grab is dropped as
// well.
void TControl::CancelMode() {
    leftPressed_ = false;
    if (MouseCapture()) SetMouseCapture(false);
}

// A Click raised from code is the user's command of this control, just as input through the bridge
// is.
void TControl::Click() {
    TUserCommand command(this);
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    TUserCommand command(this);
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// Used only for controls whose paintsItself is true; the base control draws nothing.
void TControl::paintWidget(QWidget*) {}

namespace {
// Takes the first non-empty hint on the way up the parent chain, or an empty one when none of them
// has a hint.
std::string hintOf(const TControl* c) {
    for (; c; c = c->Parent())
        if (!c->Hint().empty()) return c->Hint();
    return {};
}

// The application's hint (the main window's status bar) becomes Control's
// long hint, or its nearest parent's: as the mouse comes over a control and
// as a control takes the focus, so a keyboard user reads it too.
void routeHint(const TControl* Control) { Application->SetHint(GetLongHint(hintOf(Control))); }

// The widget a right press went to, until its release comes back there.
QPointer<QWidget> rightPressedOn;

// Qt asks for a widget's menu once a right press on it is handled, the
// button still down. A press whose handling opened a window that took the
// release (a lookup the press opened) is done with: no menu follows it.
bool menuOfAPressDone(QWidget* Source, QEvent* Event) {
    // The request counts as following a press only if it comes from the mouse and goes to the same
    // widget that got the tracked right press.
    const bool afterPress = static_cast<QContextMenuEvent*>(Event)->reason() == QContextMenuEvent::Mouse &&
                            rightPressedOn == Source;
    // Tracking is cleared on every request, so each right press answers one menu request at most.
    rightPressedOn = nullptr;
    // The menu is suppressed only when the button is already up. Otherwise the release was taken
    // elsewhere, and the menu shows as usual.
    return afterPress && !(QGuiApplication::mouseButtons() & Qt::RightButton);
}
}  // namespace

// Mouse events are reported to the control but return false, so the widget still acts on them.
// Positions are in widget_ coordinates even when the event came from an added source.
bool TControl::handleEvent(QWidget* source, QEvent* event) {
    auto mousePos = [&](QMouseEvent* me) {
        QPoint p = me->position().toPoint();
        if (source != widget_ && widget_) p = source->mapTo(widget_, p);
        return p;
    };
    // Any button that is neither right nor middle reports as the left button.
    auto buttonOf = [](Qt::MouseButton b) {
        return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = mousePos(me);
        // Arms the Click that a matching release inside the control can produce.
        if (me->button() == Qt::LeftButton) leftPressed_ = true;
        if (me->button() == Qt::RightButton) rightPressedOn = source;
        MouseDown(buttonOf(me->button()), shiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = mousePos(me);
        // The double click clears the press, so the second release gives no extra Click. DblClick
        // runs before a MouseDown that carries ssDouble.
        if (me->button() == Qt::LeftButton) {
            leftPressed_ = false;
            DblClick();
        }
        TShiftState shift = shiftOf(me->modifiers(), me->buttons());
        shift.Include(ssDouble);
        MouseDown(buttonOf(me->button()), shift, p.x(), p.y());
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = mousePos(me);
        MouseMove(shiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint p = mousePos(me);
        // A click needs a left release after a left press here, a control that clicks on mouse up,
        // and the pointer still inside the control; releasing outside cancels it. It is computed
        // before leftPressed_ is cleared, and Click fires after MouseUp.
        bool click = me->button() == Qt::LeftButton && leftPressed_ && clicksOnMouseUp() && widget_ &&
                     widget_->rect().contains(p);
        if (me->button() == Qt::LeftButton) leftPressed_ = false;
        // A right release on the tracked widget ends the tracking, so a later menu request from it
        // is not treated as one that follows a press.
        if (me->button() == Qt::RightButton && rightPressedOn == source) rightPressedOn = nullptr;
        MouseUp(buttonOf(me->button()), shiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        if (click) Click();
        return false;
    }
    case QEvent::ContextMenu:
        if (menuOfAPressDone(source, event)) return true;
        // With AutoPopup on, the popup opens at the screen position and the event is consumed.
        // Otherwise the widget's own menu handling goes ahead.
        if (popupMenu_ && popupMenu_->AutoPopup()) {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            popupMenu_->SetPopupComponent(this);
            popupMenu_->Popup(ce->globalPos().x(), ce->globalPos().y());
            return true;
        }
        return false;
    // Only the control's own widget changes the hint. Leaving it shows the parent's long hint, or
    // clears the hint when there is no parent.
    case QEvent::Enter:
        if (source == widget_) routeHint(this);
        return false;
    case QEvent::Leave:
        if (source == widget_) routeHint(parent_);
        return false;
    case QEvent::Paint:
        // The event is consumed only when the control paints itself; otherwise the widget paints
        // as usual.
        if (paintsItself() && source == widget_) {
            paintWidget(source);
            return true;
        }
        return false;
    case QEvent::Resize:
        if (source == widget_) Resize();
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {
    // The size is recorded at construction, so the first Realign anchors children only if the size
    // has changed since then.
    lastClientWidth_ = widget->width();
    lastClientHeight_ = widget->height();
}

TWinControl::~TWinControl() {
    // Detaching here, before the base destructor runs, keeps events raised while the children are
    // deleted away from this control.
    bridge_->detach();
    // The form forgets the control before it goes.
    if (TForm* form = GetParentForm(this)) form->forgetControl(this);
    // Children go with their parent, before its window does.
    while (!controls_.empty()) delete controls_.back();
}

// The widget that children's widgets are placed into; here it is the control's own widget.
QWidget* TWinControl::clientWidget() const { return Handle(); }

// Children stay in insertion order. Only windowed controls join the tab list, and they join at its
// end.
void TWinControl::insertControl(TControl* AControl) {
    controls_.push_back(AControl);
    if (auto* win = dynamic_cast<TWinControl*>(AControl)) tabList_.push_back(win);
    insertChildWidget(AControl);
    if (AControl->align_ != alNone) Realign();
}

void TWinControl::removeControl(TControl* AControl) {
    std::erase(controls_, AControl);
    if (auto* win = dynamic_cast<TWinControl*>(AControl)) std::erase(tabList_, win);
    removeChildWidget(AControl);
    if (AControl->align_ != alNone) Realign();
}

// The geometry is saved and restored so the control keeps its bounds after reparenting. Visibility
// is applied afterwards because Qt hides a widget when it is reparented.
void TWinControl::insertChildWidget(TControl* AControl) {
    QWidget* w = AControl->Handle();
    if (!w) return;
    QRect geometry = w->geometry();
    w->setParent(clientWidget());
    w->setGeometry(geometry);
    w->setVisible(AControl->Visible());
}

void TWinControl::removeChildWidget(TControl*) {}

// Returns -1 for a control with no parent, or one missing from the parent's tab list.
int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The control is removed before inserting, so Value indexes the list without it. An out-of-range
// value puts it last: with 3 others, 7 becomes 3.
void TWinControl::SetTabOrder(int Value) {
    if (!Parent()) return;
    auto& list = Parent()->tabList_;
    std::erase(list, this);
    if (Value < 0 || Value > static_cast<int>(list.size())) Value = static_cast<int>(list.size());
    list.insert(list.begin() + Value, this);
}

// A widget with NoFocus stays unfocusable. Others take Tab and click focus with a tab stop, or
// click focus only without one.
void TWinControl::SetTabStop(bool Value) {
    tabStop_ = Value;
    if (Handle() && Handle()->focusPolicy() != Qt::NoFocus)
        Handle()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

// The form, and every control from this one up to the form, must be visible and enabled. Qt must
// also see the widget as visible and enabled relative to the form's window; the form's own widget
// passes that check directly.
bool TWinControl::CanFocus() const {
    TForm* form = GetParentForm(this);
    if (!form || !form->Visible() || !form->Enabled()) return false;
    for (const TControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    QWidget* top = form->Handle();
    return Handle() && (Handle() == top || (Handle()->isVisibleTo(top) && Handle()->isEnabledTo(top)));
}

bool TWinControl::Focused() const { return Handle() && Handle()->hasFocus(); }

// Throws when CanFocus fails. A child control is focused through its form's focusControl, while a
// form activates its window and takes the focus itself.
void TWinControl::SetFocus() {
    TForm* form = GetParentForm(this);
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (form && form != this) {
        form->focusControl(this);
    } else if (Handle()) {
        Handle()->activateWindow();
        Handle()->setFocus(Qt::OtherFocusReason);
    }
}

// Depth first: each child is followed by its own descendants in their tab order.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
    for (TWinControl* c : tabList_) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

// Searches the flattened tab list starting after CurControl, wrapping around, and tries CurControl
// itself last. For example, in [A,B,C] going forward from B it tries C, then A, then B. An
// unlisted CurControl starts at the first entry going forward and at the last going backward.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int count = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), CurControl);
    int start = it == list.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    do {
        if (GoForward) {
            if (++i == count) i = 0;
        } else {
            if (i == 0) i = count;
            --i;
        }
        TWinControl* c = list[i];
        if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // Parentage is checked exactly when tab stops are not: without the tab-stop check, only direct
    // children qualify. When nothing qualifies, the focus stays where it is.
    if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
        next->SetFocus();
}

// aligning_ guards against re-entry. Children moved by the layout report back through
// childBoundsChanged, and that realign returns early. Anchored children follow the client size
// change since the last call, and aligned children are then laid out in the client rectangle.
void TWinControl::Realign() {
    if (aligning_ || !Handle()) return;
    int w = ClientWidth(), h = ClientHeight();
    if (lastClientWidth_ >= 0 && (w != lastClientWidth_ || h != lastClientHeight_))
        anchorChildren(lastClientWidth_, lastClientHeight_);
    lastClientWidth_ = w;
    lastClientHeight_ = h;
    TRect r = ClientRect();
    TFlagScope busy(aligning_);
    AlignControls(r);
}

// A child anchored on both sides stretches, one anchored on the far side only moves, and one
// anchored on neither side moves by half. For example, when the width grows from 400 to 460, dx is
// 60: a right-only child at 300 moves to 360, and an unanchored child moves by 30. Halves truncate
// toward zero, so -5 moves by -2.
void TWinControl::anchorChildren(int oldWidth, int oldHeight) {
    int dx = ClientWidth() - oldWidth, dy = ClientHeight() - oldHeight;
    aligning_ = true;
    for (TControl* c : controls_) {
        if (c->Align() != alNone) continue;
        TAnchors a = c->Anchors();
        int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
        if (a.Contains(akRight)) {
            if (a.Contains(akLeft)) w += dx; else l += dx;
        } else if (!a.Contains(akLeft)) {
            l += dx / 2;
        }
        if (a.Contains(akBottom)) {
            if (a.Contains(akTop)) h += dy; else t += dy;
        } else if (!a.Contains(akTop)) {
            t += dy / 2;
        }
        if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height()) c->SetBounds(l, t, w, h);
    }
    aligning_ = false;
}

// Strips are cut from R in a fixed order: top, then bottom, then left, then right, then client.
// Top and bottom strips span the full width; left and right strips span what remains between them.
// For example, in 300x200 with a top panel 30 high and a left panel 50 wide, the top panel gets
// (0,0,300,30), the left panel (0,30,50,170) and the client (50,30,250,170). Every alClient
// control gets the same remainder.
void TWinControl::AlignControls(TRect& R) {
    auto aligned = [&](TAlign kind) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == kind && c->Visible()) list.push_back(c);
        // Sorting by current position keeps the on-screen order of aligned controls, and the
        // stable sort keeps insertion order for ties.
        std::stable_sort(list.begin(), list.end(), [kind](TControl* a, TControl* b) {
            switch (kind) {
            case alTop: return a->Top() < b->Top();
            // Bottom-aligned controls are sorted by bottom edge, lowest first, so the lowest one
            // takes the very bottom strip.
            case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft: return a->Left() < b->Left();
            case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
            default: return false;
            }
        });
        return list;
    };
    for (TControl* c : aligned(alTop)) {
        c->SetBounds(R.Left, R.Top, R.Width(), c->Height());
        R.Top += c->Height();
    }
    for (TControl* c : aligned(alBottom)) {
        c->SetBounds(R.Left, R.Bottom - c->Height(), R.Width(), c->Height());
        R.Bottom -= c->Height();
    }
    for (TControl* c : aligned(alLeft)) {
        c->SetBounds(R.Left, R.Top, c->Width(), R.Height());
        R.Left += c->Width();
    }
    for (TControl* c : aligned(alRight)) {
        c->SetBounds(R.Right - c->Width(), R.Top, c->Width(), R.Height());
        R.Right -= c->Width();
    }
    for (TControl* c : aligned(alClient)) c->SetBounds(R.Left, R.Top, R.Width(), R.Height());
}

void TWinControl::childBoundsChanged(TControl* Child) {
    // Only aligned children move the layout; moving an unaligned child changes nothing else.
    if (Child->Align() != alNone) Realign();
}

// Shifts every child by the delta; the control's own content is not touched.
void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
    for (TControl* c : controls_) c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
}

// Tab, Enter and Escape are the form's dialog keys unless a control wants them.
bool TWinControl::wantsKey(Word Key, TShiftState) const {
    return Key != VK_TAB && Key != VK_RETURN && Key != VK_ESCAPE;
}

// The long hint also follows the keyboard focus.
void TWinControl::DoEnter() {
    routeHint(this);
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

// Converts the virtual key into a Qt key plus its keypad modifier and sends it as a marked copy.
// The result is false only when there is no target.
bool TWinControl::deliverKey(QWidget* target, Word Key, TShiftState Shift, const std::string& text,
                             bool autoRepeat) {
    if (!target) return false;
    auto [qtKey, keypad] = vkToQtKey(Key);
    QKeyEvent copy(QEvent::KeyPress, qtKey, qtModifiers(Shift, keypad), ToQString(text), autoRepeat);
    sendKeyCopy(target, copy);
    return true;
}

// The class library's key path: the form's dialog keys (Tab, Enter on a
// default button, Escape on a cancel button), then KeyDown with the form's
// preview, then KeyPress for the character; what the handlers leave (a key
// of 0 is swallowed) reaches the widget.
bool TWinControl::SendKey(Word Key, TShiftState Shift) {
    // A key sent as the user's is the user's command in this window.
    TUserCommand command(this);
    // The character comes from the original key, before any handler can change the key.
    char ch = charOfKey(Key, Shift);
    std::string text = ch ? std::string(1, ch) : std::string();
    TForm* form = GetParentForm(this);
    QWidget* target = Handle();
    // Alt combinations never count as dialog keys. A key the form takes as a dialog key goes no
    // further, and false means the widget never got it.
    if (form && !wantsKey(Key, Shift) && !Shift.Contains(ssAlt) && form->DialogKey(this, Key, Shift))
        return false;
    Word key = Key;
    // The preview runs first; if it zeroes the key, the control's own KeyDown is skipped.
    if (form && form != this && form->KeyPreview()) previewOf(form)->KeyDown(key, Shift);
    if (key != 0) KeyDown(key, Shift);
    char c = ch;
    if (ch) {
        if (form && form != this && form->KeyPreview()) previewOf(form)->KeyPress(c);
        if (c != 0) KeyPress(c);
    }
    // Swallowed when both the key and the character were zeroed, or when the key types a character
    // that a handler zeroed.
    if ((key == 0 && c == 0) || (ch && c == 0)) return false;
    std::string delivered = c ? std::string(1, c) : std::string();
    // The widget receives the key and character as the handlers left them.
    deliverKey(target, key, Shift, delivered, false);
    // When KeyDown zeroed the key but the character survived, the release still uses the original
    // key. For example, KeyDown sets 0 and KeyPress keeps 'a': the widget gets key 0 with "a", and
    // KeyUp gets the original key.
    Word up = key ? key : Key;
    if (form && form != this && form->KeyPreview()) previewOf(form)->KeyUp(up, Shift);
    if (up != 0) KeyUp(up, Shift);
    // The release reaches the widget only when no KeyUp handler zeroed the key.
    if (up != 0 && target) {
        auto [qtKey, keypad] = vkToQtKey(up);
        QKeyEvent release(QEvent::KeyRelease, qtKey, qtModifiers(Shift, keypad), QString());
        sendKeyCopy(target, release);
    }
    return true;
}

bool TWinControl::SendChar(char Key) {
    TUserCommand command(this);
    TShiftState shift;
    // keyOfChar also fills in the Shift state the character needs.
    Word vk = keyOfChar(Key, shift);
    if (vk == 0) {
        // A character without a key of its own (an accented letter): only
        // KeyPress sees it.
        TForm* form = GetParentForm(this);
        char c = Key;
        if (form && form != this && form->KeyPreview()) previewOf(form)->KeyPress(c);
        if (c != 0) KeyPress(c);
        if (c == 0) return false;
        return deliverKey(Handle(), 0, {}, std::string(1, c), false);
    }
    return SendKey(vk, shift);
}

bool TWinControl::isKeyCopyFor(const QWidget* Widget) { return deliveringKey && keyCopyTarget == Widget; }

// The original event is always consumed. The widget only ever receives a copy, or nothing at all
// when the key is swallowed.
bool TWinControl::handleKeyPress(QWidget* source, QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    Word vk = qtKeyToVK(ke->key(), ke->modifiers());
    TShiftState shift = shiftOf(ke->modifiers());
    std::string text = fromQString(ke->text());
    // The Delete key types no character, though Qt gives it DEL's text.
    if (vk == VK_DELETE) text.clear();
    TForm* form = GetParentForm(this);
    // Only keys that map to a virtual key can be dialog keys.
    if (vk && form && !wantsKey(vk, shift) && !shift.Contains(ssAlt) && form->DialogKey(this, vk, shift))
        return true;
    Word key = vk;
    if (key) {
        if (form && form != this && form->KeyPreview()) previewOf(form)->KeyDown(key, shift);
        if (key != 0) KeyDown(key, shift);
    }
    // Only single-byte text reaches KeyPress; empty or longer text passes by without it.
    bool hasChar = text.size() == 1;
    char c = 0;
    if (hasChar) {
        c = text[0];
        if (form && form != this && form->KeyPreview()) previewOf(form)->KeyPress(c);
        if (c != 0) KeyPress(c);
    }
    // A key that types a character acts through that character (as the
    // platform's edits act on the character message): swallowing the
    // character swallows the key.
    bool keyGone = vk == 0 || key == 0;
    bool textGone = hasChar ? c == 0 : text.empty();
    // For example, KeyPress zeroing the 'a' of the A key swallows the key even though KeyDown left
    // it alone, and an arrow key zeroed in KeyDown is swallowed because it carries no text.
    if ((keyGone && textGone) || (hasChar && c == 0)) return true;
    // The copy keeps Qt's own key, modifiers and text exactly; a changed key or character is
    // rebuilt from the virtual key instead.
    if (key == vk && (!hasChar || c == text[0])) {
        // Unchanged: the widget gets the original, without our filters.
        QKeyEvent copy(QEvent::KeyPress, ke->key(), ke->modifiers(), ke->text(), ke->isAutoRepeat());
        sendKeyCopy(source, copy);
        return true;
    }
    deliverKey(source, key, shift, hasChar ? (c ? std::string(1, c) : std::string()) : text, ke->isAutoRepeat());
    return true;
}

// Keys with no virtual key pass straight to the widget. The release is consumed only when a KeyUp
// handler zeroed it.
bool TWinControl::handleKeyRelease(QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    Word key = qtKeyToVK(ke->key(), ke->modifiers());
    if (!key) return false;
    TShiftState shift = shiftOf(ke->modifiers());
    TForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview()) previewOf(form)->KeyUp(key, shift);
    if (key != 0) KeyUp(key, shift);
    return key == 0;
}

bool TWinControl::handleEvent(QWidget* source, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Any key arriving while a copy is being delivered, including when Qt passes it up to
        // parents, skips the handlers, so they never run twice for one key.
        if (deliveringKey) return false;
        return handleKeyPress(source, event);
    case QEvent::KeyRelease:
        if (deliveringKey) return false;
        return handleKeyRelease(event);
    case QEvent::FocusIn:
        // The form learns which of its controls now has the focus.
        if (TForm* form = GetParentForm(this); form && form != this) form->controlFocused(this);
        return false;
    case QEvent::FocusOut:
        // A window that has just opened is activated by the window system
        // some time later, and the first click on it can land in between:
        // the focus leaves and comes back with the activation. A button
        // held down keeps its press, so that click is not lost.
        if (auto* button = qobject_cast<QAbstractButton*>(source);
            button && button->isDown() && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
            return true;
        return TControl::handleEvent(source, event);
    case QEvent::Resize:
        // Realigns for a resize of either the client widget or the control's own widget.
        if (source == clientWidget() || source == Handle()) Realign();
        return TControl::handleEvent(source, event);
    default:
        return TControl::handleEvent(source, event);
    }
}

// ---------------------------------------------------------------- TCustomControl

namespace {
// Device capabilities for painting on screen: a fixed 96 pixels per inch, and a resolution equal
// to the widget's size.
TDeviceCaps screenCaps(QWidget* w) {
    TDeviceCaps caps;
    caps.Technology = DT_RASDISPLAY;
    caps.LogPixelsX = caps.LogPixelsY = 96;
    caps.HorzRes = caps.PhysicalWidth = w->width();
    caps.VertRes = caps.PhysicalHeight = w->height();
    return caps;
}

}  // namespace

// The canvas is bound to a device context over this paint's painter only while Paint runs. It is
// unbound on both the normal and the exception path, so it never keeps a painter that ends with
// the paint event.
void PaintThroughCanvas(QWidget* Target, TCanvas* Canvas, const std::function<void()>& Paint, bool Erase,
                        TColor Background) {
    QPainter painter(Target);
    if (Erase) painter.fillRect(Target->rect(), tColorToQColor(Background));
    TDeviceContext dc(&painter, screenCaps(Target));
    Canvas->SetHandle(&dc);
    try {
        Paint();
    } catch (...) {
        Canvas->SetHandle(nullptr);
        throw;
    }
    Canvas->SetHandle(nullptr);
}

// The scroll bars Scroll tells of. A wheel turn over the control or over its
// bars steps the vertical bar a line a notch, as the arrows do.
class TCustomControl::ScrollBars : public QObject {
public:
    ScrollBars(TCustomControl* owner) : owner_(owner) {
        for (int i = 0; i < 2; ++i) {
            // The bar's index doubles as its kind. Both bars are children of the owner's widget,
            // hidden until shown, and never take the focus. The mark keeps them out of the region
            // that invalidation repaints.
            bars_[i] = new QScrollBar(i == sbHorizontal ? Qt::Horizontal : Qt::Vertical, owner->Handle());
            bars_[i]->hide();
            bars_[i]->setFocusPolicy(Qt::NoFocus);
            bars_[i]->setProperty(kOwnScrollBar, true);
            auto kind = static_cast<TScrollBarKind>(i);
            QScrollBar* bar = bars_[i];
            QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar, kind](int action) {
                // The wanted position is read before the thumb is put back.
                int wanted = bar->sliderPosition();
                std::optional<TScrollCode> code = scrollCodeOfAction(action);
                // Actions with no matching scroll code are ignored.
                if (!code) return;
                // The window moves the thumb itself, as a Windows scroll bar
                // does not: put it back and let the control decide.
                if (*code != scTrack) bar->setSliderPosition(bar->value());
                guardedCall(owner_, [&] { owner_->Scroll(kind, *code, wanted); });
            });
            // Letting go of the thumb reports the final thumb position first, then an
            // end-of-scroll with the bar's current value.
            QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, bar, kind] {
                guardedCall(owner_, [&] {
                    owner_->Scroll(kind, scPosition, bar->sliderPosition());
                    owner_->Scroll(kind, scEndScroll, bar->value());
                });
            });
            bar->installEventFilter(this);
        }
    }
    // True when the wheel turn was taken.
    bool wheelTurned(QEvent* event) {
        if (event->type() != QEvent::Wheel || !bars_[sbVertical]->isVisibleTo(owner_->Handle())) return false;
        // Qt's angle delta uses 120 units per notch, so -240 gives two scLineDown steps. Turns
        // smaller than a notch give 0 steps but are still taken.
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        for (int i = 0; i < std::abs(notches); ++i)
            owner_->Scroll(sbVertical, notches < 0 ? scLineDown : scLineUp, bars_[sbVertical]->value());
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = static_cast<QScrollBar*>(watched);
        followPress(bar, event, [bar] { return [bar] { letGoOfSlider(bar); }; });
        // Only wheel events can be consumed; every other event reaches the bar.
        return event->type() == QEvent::Wheel && guardedCall(owner_, [&] { return wheelTurned(event); });
    }
    QScrollBar* bar(TScrollBarKind kind) const { return bars_[kind]; }
    // A hidden bar takes no room. Otherwise the vertical bar's width, or the horizontal bar's
    // height, comes from its size hint.
    int extent(TScrollBarKind kind) const {
        QScrollBar* b = bars_[kind];
        if (!b->isVisibleTo(owner_->Handle())) return 0;
        return kind == sbVertical ? b->sizeHint().width() : b->sizeHint().height();
    }
    // The vertical bar runs down the right edge and stops above the horizontal bar, which stops
    // short of it, leaving the corner empty. Both are raised above the child widgets.
    void place() {
        QWidget* w = owner_->Handle();
        int vw = extent(sbVertical), hh = extent(sbHorizontal);
        bars_[sbVertical]->setGeometry(w->width() - vw, 0, vw, w->height() - hh);
        bars_[sbHorizontal]->setGeometry(0, w->height() - hh, w->width() - vw, hh);
        bars_[sbVertical]->raise();
        bars_[sbHorizontal]->raise();
    }

private:
    TCustomControl* owner_;
    QScrollBar* bars_[2];
};

TCustomControl::TCustomControl(TComponent* AOwner) : TCustomControl(AOwner, NewWidget<QWidget>()) {}

TCustomControl::TCustomControl(TComponent* AOwner, QWidget* widget)
    : TWinControl(AOwner, widget), canvas_(std::make_unique<TCanvas>()) {
    // Click focus by default; SetTabStop can change it to tab-and-click focus later.
    widget->setFocusPolicy(Qt::ClickFocus);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    SetColor(clWindow);
    SetParentColor(false);
    // Created last, once the widget exists, because the bars are placed in the control's widget.
    scrollBars_ = std::make_unique<ScrollBars>(this);
}

// Events raised while the members and base parts are torn down no longer reach this control's
// handlers.
TCustomControl::~TCustomControl() { detachEvents(); }

void TCustomControl::Paint() {}

void TCustomControl::Scroll(TScrollBarKind Kind, TScrollCode Code, int Pos) {
    if (OnScroll) OnScroll(this, Kind, Code, Pos);
}

void TCustomControl::paintWidget(QWidget* target) {
    // The widget paints all its pixels (opaque paint), enabled or not: a
    // pixel left unpainted shows whatever the window held there before.
    Canvas()->Font()->Assign(*Font());
    Canvas()->Brush()->SetColor(Color());
    PaintThroughCanvas(target, canvas_.get(), [this] { Paint(); }, true, Color());
}

bool TCustomControl::handleEvent(QWidget* source, QEvent* event) {
    // The bars are placed before the resize reaches TWinControl, so the realign there already sees
    // a client size without the bars.
    if (event->type() == QEvent::Resize && source == Handle()) scrollBars_->place();
    // A wheel turn the scroll bars take goes no further.
    if (scrollBars_->wheelTurned(event)) return true;
    return TWinControl::handleEvent(source, event);
}

void TCustomControl::SetScrollRange(TScrollBarKind Kind, int Min, int Max) {
    // A maximum below the minimum is raised to it: (10, 5) gives the range 10 to 10.
    scrollBars_->bar(Kind)->setRange(Min, std::max(Min, Max));
}

void TCustomControl::SetScrollPos(TScrollBarKind Kind, int Pos) {
    QScrollBar* bar = scrollBars_->bar(Kind);
    // Signals are blocked so that setting the position from code does not report a scroll.
    QSignalBlocker block(bar);
    bar->setValue(Pos);
    bar->setSliderPosition(Pos);
}

int TCustomControl::ScrollPos(TScrollBarKind Kind) const { return scrollBars_->bar(Kind)->value(); }

void TCustomControl::SetScrollPage(TScrollBarKind Kind, int Page) {
    // The page step is at least 1.
    scrollBars_->bar(Kind)->setPageStep(std::max(1, Page));
}

void TCustomControl::ShowScrollBar(TScrollBarKind Kind, bool Show) {
    // The bars are placed again and the whole control repainted, since the client area changed.
    scrollBars_->bar(Kind)->setVisible(Show);
    scrollBars_->place();
    Invalidate();
}

// Visibility is judged relative to the control's widget, so a shown bar counts even while the
// control itself is hidden.
bool TCustomControl::ScrollBarVisible(TScrollBarKind Kind) const { return scrollBars_->extent(Kind) > 0; }

// The client area leaves out whichever bars are shown.
int TCustomControl::ClientWidth() const { return Width() - scrollBars_->extent(sbVertical); }
int TCustomControl::ClientHeight() const { return Height() - scrollBars_->extent(sbHorizontal); }

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner, NewWidget<QWidget>()), canvas_(std::make_unique<TCanvas>()) {
    // A graphic control never takes the keyboard focus.
    Handle()->setFocusPolicy(Qt::NoFocus);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Paint() {}

void TGraphicControl::paintWidget(QWidget* target) {
    Canvas()->Font()->Assign(*Font());
    // The background is not erased first; Paint draws over whatever is there.
    PaintThroughCanvas(target, canvas_.get(), [this] { Paint(); });
}

// ---------------------------------------------------------------- caret

namespace {
// The one caret of the whole application. hideCount starts at 1, so a new caret stays hidden until
// ShowCaret. The QPointer tells when the owning widget, and with it the bar, has been deleted.
struct Caret {
    QPointer<QWidget> owner;
    QWidget* bar = nullptr;
    int hideCount = 1;
    TPoint pos;
    QTimer* blink = nullptr;
};
Caret caret;

// The bar shows only when the hide count is 0, and it then blinks every half flash time: 1000 ms
// toggles it every 500 ms. A flash time of 0 or less gives a steady caret.
void updateCaret() {
    if (!caret.bar) return;
    bool shown = caret.hideCount == 0;
    caret.bar->move(caret.pos.X, caret.pos.Y);
    caret.bar->setVisible(shown);
    if (shown) {
        caret.bar->raise();
        int flash = QApplication::cursorFlashTime();
        if (flash > 0) caret.blink->start(flash / 2);
    } else {
        caret.blink->stop();
    }
}
}  // namespace

// Replaces any existing caret. The bar is at least 1 by 1 pixel, and its blink timer is its child,
// so both go together.
bool CreateCaret(TWinControl* Control, int Width, int Height) {
    DestroyCaret();
    if (!Control || !Control->Handle()) return false;
    caret.owner = Control->Handle();
    caret.bar = new QWidget(Control->Handle());
    caret.bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    caret.bar->setAutoFillBackground(true);
    QPalette pal = caret.bar->palette();
    pal.setColor(QPalette::Window, Qt::black);
    caret.bar->setPalette(pal);
    caret.bar->resize(std::max(Width, 1), std::max(Height, 1));
    caret.blink = new QTimer(caret.bar);
    QObject::connect(caret.blink, &QTimer::timeout, caret.bar, [] {
        if (caret.bar) caret.bar->setVisible(!caret.bar->isVisible());
    });
    caret.hideCount = 1;
    caret.pos = {};
    updateCaret();
    return true;
}

bool DestroyCaret() {
    if (!caret.bar) return false;
    // The bar is deleted only while its owner lives; once the owner is gone, Qt has already
    // deleted the bar as its child.
    if (caret.owner) delete caret.bar;
    caret.bar = nullptr;
    caret.blink = nullptr;
    caret.owner = nullptr;
    caret.hideCount = 1;
    return true;
}

bool SetCaretPos(int X, int Y) {
    caret.pos = {X, Y};
    // With the owner gone, the stale bar pointer is dropped and the call returns false.
    if (!caret.owner) caret.bar = nullptr;
    updateCaret();
    return caret.bar != nullptr;
}

TPoint GetCaretPos() { return caret.pos; }

// A null Control matches any caret. Hides nest, so two HideCaret calls need two ShowCaret calls,
// but extra shows never push the count below 0.
bool ShowCaret(TWinControl* Control) {
    if (!caret.bar || !caret.owner || (Control && Control->Handle() != caret.owner)) return false;
    if (caret.hideCount > 0) --caret.hideCount;
    updateCaret();
    return true;
}

bool HideCaret(TWinControl* Control) {
    if (!caret.bar || !caret.owner || (Control && Control->Handle() != caret.owner)) return false;
    ++caret.hideCount;
    updateCaret();
    return true;
}

bool caretVisible() { return caret.bar && caret.owner && caret.hideCount == 0; }

// ---------------------------------------------------------------- clipboard

namespace {
// Registered names in registration order; a format's index here is its number minus
// firstRegisteredFormat.
std::vector<std::string>& clipboardFormatNames() {
    static std::vector<std::string> names;
    return names;
}
constexpr TClipboardFormat firstRegisteredFormat = 0xC000;

// CF_TEXT is plain text, the registered name "Rich Text Format" is RTF, other registered names get
// a name-based type, and unknown numbers get an id-based type.
QString mimeTypeOf(TClipboardFormat format) {
    if (format == CF_TEXT) return "text/plain";
    auto& names = clipboardFormatNames();
    unsigned index = format - firstRegisteredFormat;
    if (format < firstRegisteredFormat || index >= names.size())
        return "application/x-windows-clipboard-format;id=" + QString::number(format);
    const std::string& name = names[index];
    if (name == "Rich Text Format") return "text/rtf";
    return "application/x-windows-clipboard-format;name=\"" + ToQString(name) + "\"";
}
}  // namespace

// Names are matched without regard to case, so registering the same name twice gives the same
// format. A new name takes the next number.
TClipboardFormat RegisterClipboardFormat(const std::string& Name) {
    auto& names = clipboardFormatNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (QString::compare(ToQString(names[i]), ToQString(Name), Qt::CaseInsensitive) == 0)
            return firstRegisteredFormat + static_cast<unsigned>(i);
    names.push_back(Name);
    return firstRegisteredFormat + static_cast<unsigned>(names.size() - 1);
}

// Opens nest. Only the outermost Open starts a fresh session with nothing pending.
void TClipboard::Open() {
    if (openCount_++ == 0) {
        emptied_ = false;
        pending_.clear();
        pendingPicture_.reset();
    }
}

// An unbalanced Close is ignored. Only the outermost Close publishes, and only if something was
// added or the clipboard was cleared.
void TClipboard::Close() {
    if (openCount_ == 0) return;
    if (--openCount_ == 0 && emptied_) publish();
}

// The first addition of a session drops whatever was pending; later additions accumulate.
void TClipboard::adding() {
    if (!emptied_) {
        pending_.clear();
        pendingPicture_.reset();
        emptied_ = true;
    }
}

// Every pending format and the picture go out together in one QMimeData, which Qt's clipboard
// takes ownership of.
void TClipboard::publish() {
    auto* data = new QMimeData;
    for (auto& [format, bytes] : pending_) {
        if (format == CF_TEXT)
            data->setText(ToQString(bytes));
        else
            data->setData(mimeTypeOf(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    if (pendingPicture_) data->setImageData(*pendingPicture_);
    QGuiApplication::clipboard()->setMimeData(data);
}

void TClipboard::Clear() {
    // Publishes an empty QMimeData, which empties the system clipboard.
    Open();
    adding();
    Close();
}

// Reads the live system clipboard, not what is pending in an open session.
bool TClipboard::HasFormat(TClipboardFormat Format) const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    if (Format == CF_TEXT) return data->hasText();
    if (Format == CF_BITMAP) return data->hasImage();
    QString mime = mimeTypeOf(Format);
    return !mime.isEmpty() && data->hasFormat(mime);
}

std::string TClipboard::AsText() const { return GetData(CF_TEXT); }

void TClipboard::SetAsText(const std::string& Value) { SetData(CF_TEXT, Value); }

// Missing data comes back as an empty string.
std::string TClipboard::GetData(TClipboardFormat Format) const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    if (Format == CF_TEXT) return fromQString(data->text());
    QString mime = mimeTypeOf(Format);
    if (mime.isEmpty()) return {};
    QByteArray bytes = data->data(mime);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Outside Open it publishes at once; inside, it waits for the outer Close. A format set twice
// keeps only the latest data: Open, text "a", text "b", Close leaves "b".
void TClipboard::SetData(TClipboardFormat Format, const std::string& Data) {
    Open();
    adding();
    std::erase_if(pending_, [Format](auto& p) { return p.first == Format; });
    pending_.emplace_back(Format, Data);
    Close();
}

bool TClipboard::HasPicture() const { return HasFormat(CF_BITMAP); }

void TClipboard::GetPicture(TBitmap& Bitmap) const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Without an image on the clipboard, the bitmap is filled from a null image.
    QImage image = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    Bitmap.fromImage(image);
}

void TClipboard::SetPicture(const TBitmap& Bitmap) {
    Open();
    adding();
    // One picture per session; the latest one set wins.
    pendingPicture_ = std::make_shared<QImage>(Bitmap.toImage());
    Close();
}

TClipboard* Clipboard() {
    // The single clipboard object the whole program shares.
    static TClipboard clipboard;
    return &clipboard;
}

// ---------------------------------------------------------------- helpers

TForm* GetParentForm(const TControl* Control) {
    // Climbs to the topmost ancestor and returns it only if it is a form. A tree whose top is not
    // a form gives null.
    const TControl* c = Control;
    while (c && c->Parent()) c = c->Parent();
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// A component that is not a control gives null, as does a form that is hidden or going.
TComponent* openWindowOf(const TComponent* Control) {
    TForm* form = GetParentForm(dynamic_cast<const TControl*>(Control));
    return form && form->Visible() && !form->Going() ? form : nullptr;
}

TControl* FindControl(const QWidget* Widget) {
    if (!Widget) return nullptr;
    // Reads the address stored by the TControl constructor; a widget that never had one gives
    // null.
    return static_cast<TControl*>(Widget->property("qmControl").value<void*>());
}
