/*
 * Implements the class library's standard controls over toolkit widgets. Each control keeps its
 * properties in fields, pushes them to its widget, and routes the widget's signals through
 * guardedCall into Click or Change. Shared helpers convert case, alignment, glyphs and sorted
 * positions. List and combo items are TStrings views that read and write the widget directly.
 * Flags such as updating_, limiting_ and flushing_ keep changes made in code from coming back as
 * user events.
 */
#include "ui/StdCtrls.h"

#include <QAbstractItemView>
#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

#include "base/PropertySetter.h"
#include "base/SysUtils.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/GuardedCall.h"
#include "ui/Text1252.h"

namespace {

// Converts whatever is typed or pasted to one case, as the edit styles of
// the platform do.
class CaseValidator : public QValidator {
public:
    CaseValidator(TEditCharCase mode, QObject* parent) : QValidator(parent), mode_(mode) {}
    // Rewrites the input in place and always accepts it, so typed or pasted text changes case
    // instead of being refused.
    State validate(QString& input, int&) const override {
        if (mode_ == ecUpperCase) input = input.toUpper();
        if (mode_ == ecLowerCase) input = input.toLower();
        return Acceptable;
    }

private:
    TEditCharCase mode_;
};

void applyCharCase(QLineEdit* edit, TEditCharCase mode) {
    if (!edit) return;
    // The previous validator is deleted before the new one is set, so repeated case changes do not
    // leave extra validators parented to the edit.
    delete edit->validator();
    edit->setValidator(mode == ecNormal ? nullptr : new CaseValidator(mode, edit));
    QString text = edit->text();
    // A validator only sees later input, so existing text is converted here. It is set only when
    // it differs, which leaves unchanged text and its caret alone.
    if (mode == ecUpperCase && text != text.toUpper()) edit->setText(text.toUpper());
    if (mode == ecLowerCase && text != text.toLower()) edit->setText(text.toLower());
}

Qt::Alignment qtAlignment(TAlignment a) {
    // Anything other than right-justify or centre aligns left.
    return a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

// The glyph with the colour of its bottom-left pixel made transparent, as
// the class library draws button glyphs.
QIcon glyphIcon(TBitmap& glyph) {
    if (glyph.Empty()) return {};
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QPixmap pixmap = QPixmap::fromImage(image);
    // Every pixel with the bottom-left pixel's colour becomes transparent, not only that corner.
    QColor transparent = image.pixelColor(0, image.height() - 1);
    pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    return QIcon(pixmap);
}

// Sorted insertion position as the platform's sorted lists compare: without
// regard to case.
int sortedPosition(const TStrings& list, const std::string& s) {
    QString key = ToQString(s);
    // Binary search for the first item that compares greater, ignoring case. An equal item stays
    // before the new one, so equal strings keep the order they were added. For example, with
    // "apple", "Banana", "cherry" and the key "banana": mid 1 is equal, so lo becomes 2; mid 2,
    // "cherry", is greater, so hi becomes 2; the result is 2.
    int lo = 0, hi = list.Count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (QString::compare(ToQString(list.Strings(mid)), key, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The items of a list or combo box, held in its widget: an addition goes
// where the box's sorting puts it, and an index out of range raises.
template <class TOwner>
class TBoxStrings : public TStrings {
public:
    explicit TBoxStrings(TOwner* owner) : owner_(owner) {}

    int Add(const std::string& S) override {
        // A sorted box ignores the append position and places the item by sortedPosition. The
        // index returned is where the item actually landed.
        int index = owner_->Sorted() ? sortedPosition(*this, S) : Count();
        Insert(index, S);
        return index;
    }
    int AddObject(const std::string& S, TObject* AObject) override {
        int index = Add(S);
        // The object is attached at the index Add returned, which in a sorted box may not be the
        // end.
        PutObject(index, AObject);
        return index;
    }

protected:
    void check(int Index) const {
        // Raises through IndexError for any index outside 0 to Count() - 1. Insert checks its own
        // range, which also allows Count().
        if (Index < 0 || Index >= Count()) IndexError(Index);
    }
    TOwner* owner_;
};

// A radio button that a click checks but never unchecks.
class StickyRadioButton : public QRadioButton {
protected:
    void nextCheckState() override {
        // A click on a checked button leaves it checked; unchecking comes only from
        // uncheckSiblings or SetChecked.
        if (!isChecked()) setChecked(true);
    }
};

}  // namespace

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, NewWidget<QLabel>()) {
    // Plain text, so captions containing markup characters show literally.
    label()->setTextFormat(Qt::PlainText);
    label()->setFocusPolicy(Qt::NoFocus);
    // Clearing the focus control also drops the widget's buddy link.
    focusControl_.OnClear = [this] { label()->setBuddy(nullptr); };
    applyAlignment();
    adjustBounds();
}

QLabel* TLabel::label() const { return static_cast<QLabel*>(Handle()); }

void TLabel::RealSetText(const std::string& Value) {
    caption_ = Value;
    // The text shown depends on ShowAccelChar and on whether a focus control is set; see
    // shownText.
    label()->setText(ToQString(shownText()));
    adjustBounds();
}

std::string TLabel::shownText() const {
    if (!showAccelChar_) {
        // With a buddy Qt reads "&" as a mnemonic; "&&" shows one "&".
        if (!focusControl_) return caption_;
        // Each "&" is doubled, so "R&D" shows literally instead of underlining D.
        std::string doubled;
        for (char c : caption_) doubled += c == '&' ? std::string("&&") : std::string(1, c);
        return doubled;
    }
    // With a control to focus, Qt shows the "&" mnemonic itself.
    return focusControl_ ? caption_ : stripHotkey(caption_);
}

void TLabel::SetShowAccelChar(bool Value) {
    showAccelChar_ = Value;
    // Reapplies the stored caption so the new rule takes effect at once.
    RealSetText(caption_);
}

void TLabel::adjustBounds() {
    // Nothing moves or resizes unless AutoSize is on.
    if (!autoSize_) return;
    QSize hint = label()->sizeHint();
    // A wrapping label keeps its width and takes the height the text needs at that width. A
    // single-line label takes the text's natural size.
    int width = wordWrap_ ? Width() : hint.width();
    int height = wordWrap_ ? label()->heightForWidth(Width()) : hint.height();
    // heightForWidth returns -1 when the widget has no width-dependent height; the hint's height
    // is used then.
    if (height < 0) height = hint.height();
    int left = Left();
    // Without wrapping, the right or centre edge stays put. A right-justified label at Left 10,
    // width 100, that shrinks to 60 moves to Left 50; a centred one moves to Left 30.
    if (!wordWrap_ && alignment_ == taRightJustify) left = Left() + Width() - width;
    if (!wordWrap_ && alignment_ == taCenter) left = Left() + (Width() - width) / 2;
    SetBounds(left, Top(), width, height);
}

void TLabel::applyAlignment() {
    // The horizontal alignment and the vertical layout combine into one widget alignment.
    Qt::Alignment v = layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label()->setAlignment(qtAlignment(alignment_) | v);
}

void TLabel::SetAlignment(TAlignment Value) { setThen(alignment_, Value, [this] { applyAlignment(); }); }

void TLabel::SetLayout(TTextLayout Value) { setThen(layout_, Value, [this] { applyAlignment(); }); }

void TLabel::SetAutoSize(bool Value) { setThen(autoSize_, Value, [this] { adjustBounds(); }); }

// Resizes afterwards, since the AutoSize height depends on wrapping.
void TLabel::SetWordWrap(bool Value) {
    wordWrap_ = Value;
    label()->setWordWrap(Value);
    adjustBounds();
}

void TLabel::SetTransparent(bool Value) { setThen(transparent_, Value, [this] { applyColor(); }); }

void TLabel::applyColor() {
    // A transparent label stops filling its background and skips the inherited colour handling.
    if (transparent_) {
        label()->setAutoFillBackground(false);
        return;
    }
    TControl::applyColor();
}

void TLabel::SetFocusControl(TWinControl* Value) {
    focusControl_.set(Value);
    // The buddy lets the toolkit move focus on the label's mnemonic. The caption is reapplied
    // because "&" is handled differently with and without a buddy.
    label()->setBuddy(Value ? Value->Handle() : nullptr);
    RealSetText(caption_);
}

// Finds the first label among the owner's components whose focus control is Control. For example,
// "&Quantity:" gives "Quantity". No control, no owner, or no such label gives an empty string.
std::string captionNaming(const TWinControl* Control) {
    const TComponent* owner = Control ? Control->Owner() : nullptr;
    if (!owner) return {};
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* label = dynamic_cast<const TLabel*>(owner->Components(i));
        if (!label || label->FocusControl() != Control) continue;
        std::string caption = Trim(stripHotkey(label->Caption()));
        // Trimmed again after the colon is dropped, so "Qty :" gives "Qty".
        if (caption.ends_with(':')) caption.pop_back();
        return Trim(caption);
    }
    return {};
}

// ---------------------------------------------------------------- TEditControl

namespace {
// Runs Call on the edit control's widget as what it is: a one-line edit or
// a memo's plain text edit.
template <class F>
decltype(auto) onTextWidget(QWidget* Widget, F Call) {
    // Both widget kinds share these member names, so one generic lambda serves either. Any widget
    // that is not a line edit is cast to a plain text edit.
    if (auto* line = qobject_cast<QLineEdit*>(Widget)) return Call(line);
    return Call(static_cast<QPlainTextEdit*>(Widget));
}
}  // namespace

void TEditControl::SetReadOnly(bool Value) {
    readOnly_ = Value;
    onTextWidget(textWidget(), [Value](auto* w) { w->setReadOnly(Value); });
}

int TEditControl::SelStart() const {
    if (auto* e = qobject_cast<QLineEdit*>(textWidget()))
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    // For a memo, selectionStart equals the caret position when nothing is selected.
    return static_cast<QPlainTextEdit*>(textWidget())->textCursor().selectionStart();
}

void TEditControl::SetSelStart(int Value) {
    QWidget* widget = textWidget();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return e->setCursorPosition(Value);
    auto* memo = static_cast<QPlainTextEdit*>(widget);
    QTextCursor c = memo->textCursor();
    // Setting the position without KeepAnchor collapses any selection at Value.
    c.setPosition(Value);
    memo->setTextCursor(c);
}

int TEditControl::SelLength() const {
    QWidget* widget = textWidget();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return static_cast<int>(e->selectedText().size());
    QTextCursor c = static_cast<QPlainTextEdit*>(widget)->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TEditControl::SetSelLength(int Value) {
    QWidget* widget = textWidget();
    // The length counts from the current start, so set SelStart before SelLength.
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return e->setSelection(SelStart(), Value);
    auto* memo = static_cast<QPlainTextEdit*>(widget);
    QTextCursor c = memo->textCursor();
    int start = c.selectionStart();
    // Re-anchors at the selection's start and extends from there; a negative Value selects
    // backwards from the start.
    c.setPosition(start);
    c.setPosition(start + Value, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
}

std::string TEditControl::SelText() const {
    QWidget* widget = textWidget();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return fromQString(e->selectedText());
    QString text = static_cast<QPlainTextEdit*>(widget)->textCursor().selectedText();
    // The document's selected text separates paragraphs with U+2029; these become newlines.
    return fromQString(text.replace(QChar::ParagraphSeparator, '\n'));
}

void TEditControl::SetSelText(const std::string& Value) {
    QWidget* widget = textWidget();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return e->insert(ToQString(Value));
    // Replaces any selection at the caret, as insert does for the line edit.
    static_cast<QPlainTextEdit*>(widget)->textCursor().insertText(ToQString(Value));
}

void TEditControl::SelectAll() { onTextWidget(textWidget(), [](auto* w) { w->selectAll(); }); }
void TEditControl::Clear() { onTextWidget(textWidget(), [](auto* w) { w->clear(); }); }
void TEditControl::CopyToClipboard() { onTextWidget(textWidget(), [](auto* w) { w->copy(); }); }
void TEditControl::CutToClipboard() { onTextWidget(textWidget(), [](auto* w) { w->cut(); }); }
void TEditControl::PasteFromClipboard() { onTextWidget(textWidget(), [](auto* w) { w->paste(); }); }
void TEditControl::Undo() { onTextWidget(textWidget(), [](auto* w) { w->undo(); }); }

void TEditControl::ClearSelection() {
    QWidget* widget = textWidget();
    // With nothing selected, del removes the character after the caret.
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return e->del();
    // The memo removes only a selection; with none, nothing changes.
    static_cast<QPlainTextEdit*>(widget)->textCursor().removeSelectedText();
}

bool TEditControl::CanUndo() const {
    QWidget* widget = textWidget();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return e->isUndoAvailable();
    return static_cast<QPlainTextEdit*>(widget)->document()->isUndoAvailable();
}

void TEditControl::Change() {
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomEdit(AOwner, NewWidget<QLineEdit>()) {}

TCustomEdit::TCustomEdit(TComponent* AOwner, QLineEdit* widget) : TEditControl(AOwner, widget) {
    SetTabStop(true);
    SetColor(clWindow);
    widget->resize(121, 21);
    // A text handed over late was announced when it was set.
    QObject::connect(widget, &QLineEdit::textChanged, widget, [this] {
        // Both user edits and immediate setText calls arrive here and run Change.
        if (!flushing_) guardedCall(this, [this] { Change(); });
    });
    // textEdited fires only for user edits, so text set in code leaves Modified alone.
    QObject::connect(widget, &QLineEdit::textEdited, widget, [this] { SetModified(true); });
    applyMaxLength();
}

QLineEdit* TCustomEdit::lineEdit() const { return static_cast<QLineEdit*>(Handle()); }

// Any access to the widget first hands over a waiting text, so the widget is current before it is
// read or changed.
QLineEdit* TCustomEdit::edit() const {
    textWanted();
    flushText();
    return lineEdit();
}

QWidget* TCustomEdit::textWidget() const { return edit(); }

void TCustomEdit::flushText() const {
    if (!pendingText_) return;
    QString text = ToQString(*pendingText_);
    // The waiting text is cleared before the widget is set, so nothing hands it over a second
    // time.
    pendingText_.reset();
    flushing_ = true;
    lineEdit()->setText(text);
    flushing_ = false;
}

bool TCustomEdit::handleEvent(QWidget* source, QEvent* event) {
    // Any event on the widget hands over a waiting text first, so what is painted or focused is
    // the current text.
    textWanted();
    flushText();
    // Records whether the click landed in an edit that lacked the focus. DoEnter then keeps the
    // caret where the click put it instead of selecting all.
    if (event->type() == QEvent::MouseButtonPress && source == lineEdit())
        pressedUnfocused_ = !lineEdit()->hasFocus();
    // A select-all that DoEnter deferred is done once the focus actually arrives, and only once.
    if (selectOnFocusIn_ && event->type() == QEvent::FocusIn && source == lineEdit()) {
        selectOnFocusIn_ = false;
        lineEdit()->selectAll();
    }
    const bool handled = TWinControl::handleEvent(source, event);
    // Reset after the base handling has run DoEnter, so only the entry that follows the click sees
    // the flag.
    if (event->type() == QEvent::FocusIn && source == lineEdit()) pressedUnfocused_ = false;
    return handled;
}

bool TCustomEdit::textWaits(bool Exact) const {
    QLineEdit* widget = lineEdit();
    // Text may wait only for an exact put into a hidden edit with no validator and normal echo. In
    // every other case the widget is given the text at once.
    return Exact && !widget->isVisible() && !widget->validator() && widget->echoMode() == QLineEdit::Normal;
}

std::string_view TCustomEdit::waitingForm(std::string_view Value) const {
    // One byte is one character of the widget's text.
    return Value.substr(0, static_cast<size_t>(widgetMaxLength_));
}

void TCustomEdit::putText(std::string Value, bool Masked, bool Exact) {
    textWanted();
    QLineEdit* widget = lineEdit();
    if (!textWaits(Exact)) {
        edit()->setText(ToQString(Value));
        return;
    }
    // An unmasked text is cut to the widget's limit now, so comparing and reading it later see
    // what the widget would hold.
    if (!Masked)
        Value.resize(waitingForm(Value).size());
    // Whatever the text, the widget's setText also puts the caret at the end
    // and forgets selection and undo; that happens when the text is handed over.
    const bool changed = pendingText_ ? *pendingText_ != Value
                                      : fromQString(Masked ? widget->displayText() : widget->text()) != Value;
    // Change runs now, once, and only if the text differs from what is already waiting or, with
    // nothing waiting, from the widget. The later handover stays silent through flushing_.
    pendingText_ = std::move(Value);
    pendingMasked_ = Masked;
    if (changed) guardedCall(this, [this] { Change(); });
}

const std::string* TCustomEdit::pendingText(bool Masked) const {
    textWanted();
    // A waiting text is returned only to a reader of the same kind, masked or not. Otherwise
    // nullptr sends the reader to the widget.
    return pendingText_ && pendingMasked_ == Masked ? &*pendingText_ : nullptr;
}

std::string TCustomEdit::RealGetText() const {
    // A waiting unmasked text is read without handing it to the widget.
    if (const std::string* text = pendingText(false)) return *text;
    return fromQString(edit()->text());
}

void TCustomEdit::RealSetText(const std::string& Value) {
    // Only plain case may wait. An edit that converts case sets its widget at once with the
    // converted text.
    if (charCase_ == ecNormal) {
        putText(Value, false, true);
        return;
    }
    QString text = ToQString(Value);
    if (charCase_ == ecUpperCase) text = text.toUpper();
    if (charCase_ == ecLowerCase) text = text.toLower();
    edit()->setText(text);
}

void TCustomEdit::applyMaxLength() {
    // The toolkit puts its text again on every limit it is given, which
    // drops the selection and the caret: a limit it has already is not
    // given again (a bound edit gives its field's on every change of record).
    const int limit = maxLength_ > 0 ? maxLength_ : 32767;
    if (lineEdit()->maxLength() != limit)
        edit()->setMaxLength(limit);
    // Read back from the widget, so waitingForm cuts text by the limit the widget really applies.
    widgetMaxLength_ = lineEdit()->maxLength();
}

void TCustomEdit::setInputMask(const std::string& Mask) {
    // A mask sets the widget's length limit to its own, and leaving one puts
    // back the widget's default.
    edit()->setInputMask(ToQString(Mask));
    // Recorded again, because the mask changes the widget's limit.
    widgetMaxLength_ = lineEdit()->maxLength();
}

// Negative values count as 0, which means no limit.
void TCustomEdit::SetMaxLength(int Value) { setThen(maxLength_, std::max(Value, 0), [this] { applyMaxLength(); }); }

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    charCase_ = Value;
    applyCharCase(edit(), Value);
}

void TCustomEdit::SetPasswordChar(char Value) {
    passwordChar_ = Value;
    // Any nonzero character switches to password echo; the widget shows its own mask glyph, not
    // Value.
    edit()->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    borderStyle_ = Value;
    edit()->setFrame(Value != bsNone);
}

// Only the right margin is set; the other three become 0.
void TCustomEdit::setRightTextMargin(int Pixels) { edit()->setTextMargins(0, 0, Pixels, 0); }

void TCustomEdit::DoEnter() {
    // A click into a window that is not active brings the focus only once
    // the window is activated, after the click placed the caret; as where
    // the click activates the window at once, the caret stays there.
    if (autoSelect_ && !pressedUnfocused_) {
        edit()->selectAll();
        // Entered while its window is inactive (a modal window closing): the
        // toolkit drops the selection of an edit without the focus as the
        // window comes back, so it is made again when the focus arrives.
        selectOnFocusIn_ = !edit()->hasFocus();
    }
    TWinControl::DoEnter();
}

// ---------------------------------------------------------------- TMemo

// The memo's lines, kept in the window: the last line counts only when it
// is not empty, as the platform's edit control counts them.
class TMemo::MemoStrings : public TStrings {
public:
    explicit MemoStrings(TMemo* memo) : memo_(memo) {}

    void Clear() override { memo_->memo()->clear(); }
    void Delete(int Index) override {
        // Each change reads all lines from the widget, edits the vector, and writes every line
        // back through setPlainText.
        auto lines = all();
        if (Index < 0 || Index >= static_cast<int>(lines.size())) IndexError(Index);
        lines.erase(lines.begin() + Index);
        setAll(lines);
    }
    void Insert(int Index, const std::string& S) override {
        auto lines = all();
        // Insert allows Index equal to the count, which appends.
        if (Index < 0 || Index > static_cast<int>(lines.size())) IndexError(Index);
        lines.insert(lines.begin() + Index, S);
        setAll(lines);
    }

protected:
    std::string Get(int Index) const override {
        auto lines = all();
        if (Index < 0 || Index >= static_cast<int>(lines.size())) IndexError(Index);
        return lines[Index];
    }
    int GetCount() const override { return static_cast<int>(all().size()); }
    void Put(int Index, const std::string& S) override {
        auto lines = all();
        if (Index < 0 || Index >= static_cast<int>(lines.size())) IndexError(Index);
        lines[Index] = S;
        setAll(lines);
    }

private:
    std::vector<std::string> all() const {
        std::string text = fromQString(memo_->memo()->toPlainText());
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits on newlines. A trailing newline adds no empty last line, so "a\nb\n" and "a\nb"
        // both give two lines.
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
        if (start < text.size()) lines.push_back(text.substr(start));
        return lines;
    }
    void setAll(const std::vector<std::string>& lines) {
        std::string text;
        // Every line, the last included, ends with a newline, which all() then does not count as
        // an extra line.
        for (const std::string& line : lines) text += line + "\n";
        memo_->memo()->setPlainText(ToQString(text));
    }
    TMemo* memo_;
};

void TMemo::applyColor() {
    // The memo paints its text area with the Base role, so the control's colour is copied there as
    // well.
    TWinControl::applyColor();
    QPalette pal = memo()->palette();
    pal.setColor(QPalette::Base, tColorToQColor(Color()));
    memo()->setPalette(pal);
}

TMemo::TMemo(TComponent* AOwner) : TEditControl(AOwner, NewWidget<QPlainTextEdit>()), lines_(std::make_unique<MemoStrings>(this)) {
    SetTabStop(true);
    SetColor(clWindow);
    memo()->resize(185, 89);
    // Tab is typed into the memo rather than moving the focus.
    memo()->setTabChangesFocus(false);
    // The viewport receives the mouse events inside the text area, so it is added as an event
    // source as well.
    addEventSource(memo()->viewport());
    SetScrollBars(ssNone);
    QObject::connect(memo(), &QPlainTextEdit::textChanged, memo(), [this] {
        if (limiting_) return;
        // A text over MaxLength, typed or pasted, is cut back to the limit with the caret at the
        // end. limiting_ stops the cut from re-entering this handler, so Change still runs only
        // once.
        if (maxLength_ > 0) {
            QString text = memo()->toPlainText();
            if (text.size() > maxLength_) {
                limiting_ = true;
                memo()->setPlainText(text.left(maxLength_));
                memo()->moveCursor(QTextCursor::End);
                limiting_ = false;
            }
        }
        guardedCall(this, [this] { Change(); });
    });
}

// Signals are blocked first, so tearing down the widget does not call back into the memo being
// destroyed.
TMemo::~TMemo() { memo()->blockSignals(true); }

TStrings* TMemo::Lines() { return lines_.get(); }

QPlainTextEdit* TMemo::memo() const { return static_cast<QPlainTextEdit*>(Handle()); }

void TMemo::SetLines(const TStrings& Value) { lines_->Assign(&Value); }

// Lines come back with CR LF endings: "a\nb" reads as "a\r\nb".
std::string TMemo::RealGetText() const {
    std::string text = fromQString(memo()->toPlainText());
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void TMemo::RealSetText(const std::string& Value) {
    std::string text;
    // CR LF and a lone CR each become one newline, and a lone LF passes through; "a\r\nb\rc"
    // becomes "a\nb\nc".
    for (size_t i = 0; i < Value.size(); ++i) {
        if (Value[i] == '\r') {
            text += '\n';
            if (i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
        } else {
            text += Value[i];
        }
    }
    memo()->setPlainText(ToQString(text));
}

void TMemo::SetScrollBars(TScrollStyle Value) {
    scrollBars_ = Value;
    // ssNone turns both bars always off, and the other styles turn the chosen bars always on.
    bool h = Value == ssHorizontal || Value == ssBoth;
    bool v = Value == ssVertical || Value == ssBoth;
    memo()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool Value) {
    wordWrap_ = Value;
    memo()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetWantTabs(bool Value) { wantTabs_ = Value; }

void TMemo::SetAlignment(TAlignment Value) {
    alignment_ = Value;
    QTextOption option = memo()->document()->defaultTextOption();
    option.setAlignment(qtAlignment(Value));
    memo()->document()->setDefaultTextOption(option);
}

void TMemo::KeyPress(char& Key) {
    TWinControl::KeyPress(Key);
    // Return is cleared after the base key handling has run, and only when WantReturns is off.
    if (Key == '\r' && !wantReturns_) Key = 0;
}

bool TMemo::wantsKey(Word Key, TShiftState Shift) const {
    // Return and Tab are taken by the memo only as its settings say; other keys follow the base
    // rule.
    if (Key == VK_RETURN) return wantReturns_;
    if (Key == VK_TAB) return wantTabs_;
    return TWinControl::wantsKey(Key, Shift);
}

void TMemo::Change() {
    // Every text change, whether from the user or from code, marks the memo modified.
    SetModified(true);
    TEditControl::Change();
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* AOwner) : TButton(AOwner, NewWidget<QPushButton>()) {}

TButton::TButton(TComponent* AOwner, QPushButton* widget) : TWinControl(AOwner, widget) {
    SetTabStop(true);
    // Auto-default is off, so focusing a button does not make it the one Enter presses.
    widget->setAutoDefault(false);
    widget->resize(75, 25);
    QObject::connect(widget, &QPushButton::clicked, widget, [this] { guardedCall(this, [this] { Click(); }); });
}

QPushButton* TButton::button() const { return static_cast<QPushButton*>(Handle()); }

// The caption is also kept as given, so reading it back (a button that reads
// "Search" or "Next") does not convert the widget's text each time.
void TButton::RealSetText(const std::string& Value) {
    TWinControl::RealSetText(Value);
    button()->setText(ToQString(Value));
}

void TButton::SetDefault(bool Value) {
    default_ = Value;
    button()->setDefault(Value);
}

void TButton::Click() {
    TForm* form = GetParentForm(this);
    // The modal result is set before the click handler runs, so the handler can read or override
    // it.
    if (form) form->SetModalResult(modalResult_);
    try {
        TWinControl::Click();
    } catch (...) {
        // A click whose work failed (its save refused) does not close the dialog too.
        if (form && modalResult_ != mrNone) form->SetModalResult(mrNone);
        throw;
    }
}

// ---------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {
    glyph_.OnChange = [this](TGraphic*) { glyphChanged(); };
}

void TBitBtn::SetKind(TBitBtnKind Value) {
    struct KindInfo {
        const char* caption;
        int modalResult;
    };
    // Indexed by Value, one row per kind, giving its caption and modal result.
    static const KindInfo kinds[] = {
        {"", mrNone},      {"OK", mrOk},         {"Cancel", mrCancel}, {"&Help", mrNone},
        {"&Yes", mrYes},   {"&No", mrNo},        {"&Close", mrNone},   {"Abort", mrAbort},
        {"&Retry", mrRetry}, {"&Ignore", mrIgnore}, {"&All", mrAll},
    };
    kind_ = Value;
    // A custom kind leaves the caption, default, cancel and modal result as they are.
    if (Value == bkCustom) return;
    // OK and Yes set the default flag, Cancel and No the cancel flag; every other kind clears
    // both.
    SetDefault(Value == bkOK || Value == bkYes);
    SetCancel(Value == bkCancel || Value == bkNo);
    SetCaption(kinds[Value].caption);
    SetModalResult(kinds[Value].modalResult);
}

void TBitBtn::SetGlyph(const TBitmap& Value) {
    glyph_.Assign(Value);
    glyphChanged();
}

void TBitBtn::glyphChanged() { button()->setIcon(glyphIcon(glyph_)); }

void TBitBtn::Click() {
    // A Close button closes its form instead of setting a modal result. Without a form, it clicks
    // like a plain button.
    if (kind_ == bkClose)
        if (TForm* form = GetParentForm(this)) {
            form->Close();
            return;
        }
    TButton::Click();
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner, NewWidget<QToolButton>()) {
    // Takes no focus, so a click leaves the focus where it was.
    button()->setFocusPolicy(Qt::NoFocus);
    button()->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button()->resize(23, 22);
    glyph_.OnChange = [this](TGraphic*) { glyphChanged(); };
    QObject::connect(button(), &QToolButton::clicked, button(), [this] {
        guardedCall(this, [this] {
            // Only a grouped button toggles. A down button goes up only with AllowAllUp; otherwise
            // a click keeps it down or puts it down.
            if (groupIndex_ != 0) {
                if (down_ && allowAllUp_)
                    SetDown(false);
                else
                    SetDown(true);
            }
            // The toolkit has already toggled the checked state on click; this brings it back in
            // line with down_, which SetDown may have refused to change.
            button()->setChecked(down_);
            Click();
        });
    });
}

QToolButton* TSpeedButton::button() const { return static_cast<QToolButton*>(Handle()); }

std::string TSpeedButton::RealGetText() const { return fromQString(button()->text()); }

void TSpeedButton::RealSetText(const std::string& Value) {
    button()->setText(ToQString(Value));
    // An empty caption shows the icon alone.
    button()->setToolButtonStyle(Value.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetDown(bool Value) {
    // An ungrouped button can never be down.
    if (groupIndex_ == 0) Value = false;
    if (Value == down_) return;
    if (down_ && !allowAllUp_ && !Value) {
        // The down button of a group without AllowAllUp stays down until
        // another of its group goes down.
        bool otherDown = false;
        // Any other speed button of the same parent that is down lets this one go up.
        if (Parent())
            for (int i = 0; i < Parent()->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); b && b != this && b->down_)
                    otherDown = true;
        if (!otherDown) return;
    }
    down_ = Value;
    button()->setCheckable(groupIndex_ != 0);
    button()->setChecked(Value);
    // Going down puts up every other down button of the same group and parent, directly, without
    // calling SetDown or Click on them.
    if (Value && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
                b && b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                b->down_ = false;
                b->button()->setChecked(false);
            }
}

void TSpeedButton::SetGroupIndex(int Value) {
    groupIndex_ = Value;
    button()->setCheckable(Value != 0);
    // Leaving all groups raises the button.
    if (Value == 0) SetDown(false);
}

void TSpeedButton::SetFlat(bool Value) {
    flat_ = Value;
    button()->setAutoRaise(Value);
}

void TSpeedButton::SetGlyph(const TBitmap& Value) {
    glyph_.Assign(Value);
    glyphChanged();
}

void TSpeedButton::glyphChanged() {
    button()->setIcon(glyphIcon(glyph_));
    // The icon is shown at the glyph's own size.
    if (!glyph_.Empty()) button()->setIconSize(QSize(glyph_.Width(), glyph_.Height()));
}

void TSpeedButton::Click() { TControl::Click(); }

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QCheckBox>()) {
    SetTabStop(true);
    box()->resize(97, 17);
    // Runs Click for user toggles only. updating_ mutes the signal during SetState, which calls
    // Click itself.
    QObject::connect(box(), &QCheckBox::stateChanged, box(), [this](int s) {
        if (updating_) return;
        state_ = s == Qt::Checked ? cbChecked : s == Qt::PartiallyChecked ? cbGrayed : cbUnchecked;
        guardedCall(this, [this] { Click(); });
    });
}

QCheckBox* TCheckBox::box() const { return static_cast<QCheckBox*>(Handle()); }

std::string TCheckBox::RealGetText() const { return fromQString(box()->text()); }
void TCheckBox::RealSetText(const std::string& Value) { box()->setText(ToQString(Value)); }

void TCheckBox::SetState(TCheckBoxState Value) {
    // Setting the current state does nothing, and runs no Click.
    if (Value == state_) return;
    state_ = Value;
    updating_ = true;
    box()->setCheckState(Value == cbChecked ? Qt::Checked : Value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    updating_ = false;
    // A state set in code also runs Click, once.
    Click();
}

void TCheckBox::SetAllowGrayed(bool Value) {
    allowGrayed_ = Value;
    box()->setTristate(Value);
}

void TCheckBox::SetAlignment(TAlignment Value) {
    alignment_ = Value;
    // Left-justify puts the text to the left of the box by laying the widget out right to left.
    box()->setLayoutDirection(Value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner, NewWidget<StickyRadioButton>()) {
    SetTabStop(true);
    radio()->resize(113, 17);
    // Qt's own exclusivity reaches buttons in nested containers too; the
    // buttons of one parent exclude each other here instead.
    radio()->setAutoExclusive(false);
    QObject::connect(radio(), &QRadioButton::toggled, radio(), [this](bool checked) {
        // Only the button becoming checked reacts; the unchecks it causes in its siblings come
        // back here with checked false and stop.
        if (!checked) return;
        uncheckSiblings();
        guardedCall(this, [this] { Click(); });
    });
}

QRadioButton* TRadioButton::radio() const { return static_cast<QRadioButton*>(Handle()); }

std::string TRadioButton::RealGetText() const { return fromQString(radio()->text()); }
void TRadioButton::RealSetText(const std::string& Value) { radio()->setText(ToQString(Value)); }

bool TRadioButton::Checked() const { return radio()->isChecked(); }

// Unchecking in code works; only a click cannot uncheck.
void TRadioButton::SetChecked(bool Value) { radio()->setChecked(Value); }

void TRadioButton::uncheckSiblings() {
    if (!Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
            other->radio()->setChecked(false);
}

// ---------------------------------------------------------------- TComboBox

class TComboBox::ComboWidget : public QComboBox {
public:
    TComboBox* owner = nullptr;
    // OnDropDown runs before the list opens, so a handler can fill the items first.
    void showPopup() override {
        if (owner) guardedCall(owner, [this] { owner->DropDown(); });
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // OnCloseUp runs after the list has closed.
        if (owner && owner->OnCloseUp) guardedCall(owner, [this] { owner->OnCloseUp(owner); });
    }
};

class TComboBox::ComboStrings : public TBoxStrings<TComboBox> {
public:
    using TBoxStrings::TBoxStrings;

    // Empties the edit part too, as the platform's combo box does.
    void Clear() override { owner_->Clear(); }
    void Delete(int Index) override {
        check(Index);
        owner_->combo()->removeItem(Index);
    }
    void Insert(int Index, const std::string& S) override {
        if (Index < 0 || Index > Count()) IndexError(Index);
        QComboBox* c = owner_->combo();
        // The edit text is saved and put back, because inserting into an empty box makes the new
        // item current, which would replace the typed text.
        QString text = c->currentText();
        c->insertItem(Index, ToQString(S));
        if (c->isEditable()) c->setEditText(text);
    }

protected:
    std::string Get(int Index) const override {
        check(Index);
        return fromQString(owner_->combo()->itemText(Index));
    }
    int GetCount() const override { return owner_->combo()->count(); }
    void Put(int Index, const std::string& S) override {
        check(Index);
        owner_->combo()->setItemText(Index, ToQString(S));
    }
    TObject* GetObject(int Index) const override {
        check(Index);
        // The object pointer is stored as an integer in the item's data. An item with no object
        // set reads back as 0, which is nullptr.
        return reinterpret_cast<TObject*>(owner_->combo()->itemData(Index).value<qulonglong>());
    }
    void PutObject(int Index, TObject* AObject) override {
        check(Index);
        owner_->combo()->setItemData(Index, QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(AObject)));
    }
};

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, NewWidget<ComboWidget>()), items_(std::make_unique<ComboStrings>(this)) {
    // The widget's back pointer lets its popup overrides reach the control; the destructor clears
    // it.
    static_cast<ComboWidget*>(combo())->owner = this;
    SetTabStop(true);
    SetColor(clWindow);
    combo()->resize(145, 21);
    // Pressing Enter never adds typed text to the items.
    combo()->setInsertPolicy(QComboBox::NoInsert);
    // Starts in the editable style, which also sets up the edit part.
    SetStyle(csDropDown);
    QObject::connect(combo(), qOverload<int>(&QComboBox::activated), combo(), [this](int) {
        guardedCall(this, [this] {
            // A user's pick runs Click, then Change.
            Click();
            Change();
        });
    });
}

TComboBox::~TComboBox() {
    // Cleared so that popup calls during teardown reach no destroyed control.
    static_cast<ComboWidget*>(combo())->owner = nullptr;
}

TStrings* TComboBox::Items() { return items_.get(); }

QComboBox* TComboBox::combo() const { return static_cast<QComboBox*>(Handle()); }

void TComboBox::SetItems(const TStrings& Value) { items_->Assign(&Value); }

void TComboBox::SetItemImage(int Index, const TBitmap& Image) {
    // An index out of range is ignored, and an empty image removes the item's icon.
    if (Index < 0 || Index >= combo()->count()) return;
    if (Image.Empty()) {
        combo()->setItemIcon(Index, QIcon());
        return;
    }
    // The icon size is shared by all items, so the last image set decides it.
    combo()->setIconSize(QSize(Image.Width(), Image.Height()));
    combo()->setItemIcon(Index, QIcon(QPixmap::fromImage(Image.toImage())));
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
    style_ = Value;
    bool editable = Value != csDropDownList;
    combo()->setEditable(editable);
    // Each switch to an editable style reapplies the length limit, case and event watching to the
    // edit part.
    if (QLineEdit* edit = combo()->lineEdit()) {
        // No completer, so typing does not auto-complete from the items.
        combo()->setCompleter(nullptr);
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
        applyCharCase(edit, charCase_);
        addEventSource(edit);
        // A dynamic property marks an edit that is already connected, so repeated style changes do
        // not connect textEdited twice.
        if (!edit->property("qmWired").toBool()) {
            edit->setProperty("qmWired", true);
            QObject::connect(edit, &QLineEdit::textEdited, combo(), [this] { guardedCall(this, [this] { Change(); }); });
        }
    }
}

int TComboBox::ItemIndex() const { return combo()->currentIndex(); }

void TComboBox::SetItemIndex(int Value) {
    // Signals are blocked, so choosing an item in code runs neither Click nor Change.
    QSignalBlocker block(combo());
    combo()->setCurrentIndex(Value);
    // A negative index also empties the edit part.
    if (Value < 0 && combo()->isEditable()) combo()->setEditText(QString());
}

void TComboBox::SetSorted(bool Value) {
    sorted_ = Value;
    if (!Value) return;
    std::vector<std::string> items;
    for (int i = 0; i < items_->Count(); ++i) items.push_back(items_->Strings(i));
    // The sort is stable and ignores case, as sortedPosition does, so equal items keep their
    // order.
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive) < 0;
    });
    // Clearing through the items also empties the edit part; Add then places each item in sorted
    // position.
    items_->Clear();
    for (auto& s : items) items_->Add(s);
}

void TComboBox::SetMaxLength(int Value) {
    maxLength_ = std::max(Value, 0);
    if (QLineEdit* edit = combo()->lineEdit()) edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TComboBox::SetCharCase(TEditCharCase Value) {
    charCase_ = Value;
    applyCharCase(combo()->lineEdit(), Value);
}

void TComboBox::SetDropDownCount(int Value) {
    dropDownCount_ = Value;
    // At least one item stays visible.
    combo()->setMaxVisibleItems(std::max(Value, 1));
}

// Counts as dropped down only while the list view is showing.
bool TComboBox::DroppedDown() const { return combo()->view() && combo()->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool Value) {
    if (Value)
        combo()->showPopup();
    else
        combo()->hidePopup();
}

int TComboBox::SelStart() const {
    QLineEdit* e = combo()->lineEdit();
    // A box with no edit part, the drop-down list style, gives 0.
    return !e ? 0 : e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TComboBox::SetSelStart(int Value) {
    if (QLineEdit* e = combo()->lineEdit()) e->setCursorPosition(Value);
}

int TComboBox::SelLength() const {
    QLineEdit* e = combo()->lineEdit();
    return e ? static_cast<int>(e->selectedText().size()) : 0;
}

void TComboBox::SetSelLength(int Value) {
    if (QLineEdit* e = combo()->lineEdit()) e->setSelection(SelStart(), Value);
}

void TComboBox::SelectAll() {
    if (QLineEdit* e = combo()->lineEdit()) e->selectAll();
}

void TComboBox::Clear() {
    combo()->clear();
    if (combo()->isEditable()) combo()->setEditText(QString());
}

std::string TComboBox::RealGetText() const { return fromQString(combo()->currentText()); }

void TComboBox::RealSetText(const std::string& Value) {
    // Setting text in code is silent: neither the index change nor the edit change sends a signal.
    QSignalBlocker block(combo());
    if (combo()->isEditable()) {
        QString text = ToQString(Value);
        if (charCase_ == ecUpperCase) text = text.toUpper();
        if (charCase_ == ecLowerCase) text = text.toLower();
        // MatchFixedString ignores case, so an exact-case check follows. For example, "apple"
        // finds the item "Apple", but no item is made current.
        int index = combo()->findText(text, Qt::MatchFixedString);
        if (index >= 0 && combo()->itemText(index) == text)
            combo()->setCurrentIndex(index);
        else
            combo()->setCurrentIndex(-1);
        combo()->setEditText(text);
    } else {
        // A list-only box selects the first item that matches ignoring case, or none (-1) when
        // nothing matches.
        combo()->setCurrentIndex(combo()->findText(ToQString(Value), Qt::MatchFixedString));
    }
}

void TComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

// ---------------------------------------------------------------- TListBox

class TListBox::ListStrings : public TBoxStrings<TListBox> {
public:
    using TBoxStrings::TBoxStrings;

    void Clear() override { owner_->list()->clear(); }
    void Delete(int Index) override {
        check(Index);
        // takeItem hands the item over, so it is deleted here.
        delete owner_->list()->takeItem(Index);
    }
    void Insert(int Index, const std::string& S) override {
        if (Index < 0 || Index > Count()) IndexError(Index);
        owner_->list()->insertItem(Index, ToQString(S));
    }

protected:
    std::string Get(int Index) const override {
        check(Index);
        return fromQString(owner_->list()->item(Index)->text());
    }
    int GetCount() const override { return owner_->list()->count(); }
    void Put(int Index, const std::string& S) override {
        check(Index);
        owner_->list()->item(Index)->setText(ToQString(S));
    }
    TObject* GetObject(int Index) const override {
        check(Index);
        // The object pointer is stored as an integer under UserRole; an item with no object reads
        // back as nullptr.
        return reinterpret_cast<TObject*>(owner_->list()->item(Index)->data(Qt::UserRole).value<qulonglong>());
    }
    void PutObject(int Index, TObject* AObject) override {
        check(Index);
        owner_->list()->item(Index)->setData(Qt::UserRole,
                                             QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(AObject)));
    }
};

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QListWidget>()), items_(std::make_unique<ListStrings>(this)) {
    SetTabStop(true);
    SetColor(clWindow);
    list()->resize(121, 97);
    addEventSource(list()->viewport());
    QObject::connect(list(), &QListWidget::itemSelectionChanged, list(), [this] {
        // Selection changes made in code are muted by updating_.
        if (!updating_) guardedCall(this, [this] { Click(); });
    });
}

TListBox::~TListBox() { list()->blockSignals(true); }

TStrings* TListBox::Items() { return items_.get(); }

QListWidget* TListBox::list() const { return static_cast<QListWidget*>(Handle()); }

void TListBox::SetItems(const TStrings& Value) { items_->Assign(&Value); }

int TListBox::ItemIndex() const { return list()->currentRow(); }

void TListBox::SetItemIndex(int Value) {
    updating_ = true;
    if (Value < 0) {
        // -1 clears both the selection and the current row.
        list()->clearSelection();
        list()->setCurrentRow(-1);
    } else {
        list()->setCurrentRow(Value);
    }
    updating_ = false;
}

void TListBox::SetSorted(bool Value) {
    sorted_ = Value;
    if (!Value) return;
    updating_ = true;
    // Muted, so re-sorting reports no selection change.
    list()->sortItems();
    updating_ = false;
}

void TListBox::SetMultiSelect(bool Value) {
    multiSelect_ = Value;
    list()->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int Index) const {
    QListWidgetItem* item = list()->item(Index);
    // Raises EListError directly for an index with no item.
    if (!item) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return item->isSelected();
}

void TListBox::SetSelected(int Index, bool Value) {
    QListWidgetItem* item = list()->item(Index);
    if (!item) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    updating_ = true;
    item->setSelected(Value);
    updating_ = false;
}

int TListBox::SelCount() const {
    // Returns -1 in single-select mode.
    return multiSelect_ ? static_cast<int>(list()->selectedItems().size()) : -1;
}

// The row under the view's top-left pixel; -1 when no item is there.
int TListBox::TopIndex() const { return list()->indexAt(QPoint(1, 1)).row(); }

void TListBox::SetTopIndex(int Value) {
    // An index with no item is ignored.
    if (QListWidgetItem* item = list()->item(Value)) list()->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void TListBox::Clear() { items_->Clear(); }

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TGroupBox(AOwner, NewWidget<QGroupBox>()) {}

TGroupBox::TGroupBox(TComponent* AOwner, QGroupBox* widget) : TWinControl(AOwner, widget) {
    widget->resize(185, 105);
}

QGroupBox* TGroupBox::group() const { return static_cast<QGroupBox*>(Handle()); }

// The caption is the frame's title.
std::string TGroupBox::RealGetText() const { return fromQString(group()->title()); }
void TGroupBox::RealSetText(const std::string& Value) { group()->setTitle(ToQString(Value)); }
