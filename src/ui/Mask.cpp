/*
 * TEditMask parses a mask string into one entry per displayed position and tabulates, for each
 * position and byte, what that position shows and how the line edit will hold it. TMaskEdit uses
 * it to drive a QLineEdit input mask. A value goes in through RealSetText, which lays it out with
 * shownTextOf and hands it to putText together with shownTextOf's answer. It comes back through
 * RealGetText, which returns a text still waiting or maps the displayed text back with textOf. On
 * entering, the edit text is remembered for Escape's Reset; on leaving, ValidateEdit raises when a
 * required position is blank.
 */
#include "ui/Mask.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "os/Locale.h"
#include "ui/Text1252.h"

// ---------------------------------------------------------------- TEditMask

TEditMask::TEditMask(const std::string& mask) {
    // The mask ends at the first ";" that is not escaped; then come the
    // save-literals flag and the blank character.
    size_t end = 0;
    while (end < mask.size() && mask[end] != ';') end += mask[end] == '\\' ? 2 : 1;
    // A trailing backslash steps the scan one past the end, and min brings it back; the parse
    // below then drops that lone backslash.
    end = std::min(end, mask.size());
    std::string body = mask.substr(0, end);
    if (end < mask.size()) {
        std::string rest = mask.substr(end + 1);
        size_t sep = rest.find(';');
        std::string save = rest.substr(0, sep);
        // Example: "!99/99;0;_" gives body "!99/99", flag "0" so literals are not saved, and blank
        // '_'. A flag that is empty or starts with anything but '0' saves literals.
        saveLiterals_ = save.empty() || save[0] != '0';
        // The blank character changes only when something follows a second ';', so "99;1" keeps
        // the default.
        if (sep != std::string::npos && sep + 1 < rest.size()) blank_ = rest[sep + 1];
    }
    // charCase carries the last case switch ('>' upper, '<' lower, 0 none) into every following
    // position; "<>" turns it off.
    char charCase = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        TMaskPosition p;
        p.charCase = charCase;
        switch (c) {
        // '!' takes no position; it right-aligns short values that have no saved literals (see
        // editTextOf).
        case '!': leadingBlanks_ = true; continue;
        case '>': charCase = '>'; continue;
        case '<':
            if (i + 1 < body.size() && body[i + 1] == '>') {
                charCase = 0;
                ++i;
            } else {
                charCase = '<';
            }
            continue;
        // An escaped character becomes a literal; a backslash that ends the body adds nothing.
        case '\\':
            if (++i >= body.size()) continue;
            p.literal = body[i];
            break;
        // Upper-case letters and '0' make a position required; '#' is always optional.
        case 'L': p.kind = TMaskPosition::Letter; p.required = true; break;
        case 'l': p.kind = TMaskPosition::Letter; break;
        case 'A': p.kind = TMaskPosition::LetterOrDigit; p.required = true; break;
        case 'a': p.kind = TMaskPosition::LetterOrDigit; break;
        case 'C': p.kind = TMaskPosition::AnyChar; p.required = true; break;
        case 'c': p.kind = TMaskPosition::AnyChar; break;
        case '0': p.kind = TMaskPosition::Digit; p.required = true; break;
        case '9': p.kind = TMaskPosition::Digit; break;
        case '#': p.kind = TMaskPosition::DigitOrSign; break;
        case ':': p.literal = ':'; break;
        // The locale's date separator is read once here and stored as the literal.
        case '/': p.literal = os::DateSeparator(); break;
        case '_': p.literal = ' '; break;
        default: p.literal = c; break;
        }
        // Only inputs and literals reach this point; case switches and '!' left through continue.
        positions_.push_back(p);
    }
    // Setting a value goes through every position; the answers are looked up.
    for (size_t i = 0; i < positions_.size(); ++i) {
        // shown[u] is the character position i displays for byte u after case conversion; it is
        // filled only when accepted, and byte 0 is skipped. Literal positions get no table.
        if (positions_[i].kind == TMaskPosition::Literal) continue;
        for (int u = 1; u < 256; ++u) {
            const char shown = convert(i, static_cast<char>(u));
            if (accepts(i, shown)) positions_[i].shown[static_cast<size_t>(u)] = shown;
        }
    }
    for (size_t i = 0; i < positions_.size(); ++i) {
        for (int u = 0; u < 256; ++u) {
            ShownState state = NotAsGiven;
            const auto shown = static_cast<unsigned char>(givenAt(i, static_cast<char>(u), state));
            // given[u] packs two answers for value byte u: the low byte is the character shown
            // (givenAt), and bit 8 plus the ShownState marks its state, so OR-ing entries collects
            // every state met.
            positions_[i].given[static_cast<size_t>(u)] = static_cast<uint16_t>(shown | (1u << state) << 8);
        }
    }
    // The positions past a short value's end are given what a blank gives
    // them, whatever the value: worked out once here.
    blankGiven_.resize(positions_.size());
    // blankStatesFrom_[i] ORs the states of positions i to the end when each is given a space; the
    // extra last entry stays 0 for a value that covers every position.
    blankStatesFrom_.assign(positions_.size() + 1, 0);
    // Walked from the end, so each entry builds on the one after it.
    for (size_t i = positions_.size(); i-- > 0;) {
        const unsigned given = positions_[i].given[static_cast<unsigned char>(' ')];
        blankGiven_[i] = static_cast<char>(given & 0xFF);
        blankStatesFrom_[i] = blankStatesFrom_[i + 1] | given >> 8;
    }
}

char TEditMask::convert(size_t i, char c) const {
    // Positions past the mask convert nothing.
    if (i >= positions_.size()) return c;
    unsigned char u = static_cast<unsigned char>(c);
    if (positions_[i].charCase == '>') return static_cast<char>(std::toupper(u));
    if (positions_[i].charCase == '<') return static_cast<char>(std::tolower(u));
    return c;
}

bool TEditMask::accepts(size_t i, char c) const {
    if (i >= positions_.size()) return false;
    unsigned char u = static_cast<unsigned char>(c);
    // Letters are ASCII letters, bytes from 0xC0 up, or whatever isalpha accepts in the current C
    // locale.
    auto letter = [c, u] {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u >= 0xC0 || std::isalpha(u);
    };
    const bool digit = c >= '0' && c <= '9';
    switch (positions_[i].kind) {
    case TMaskPosition::Literal: return c == positions_[i].literal;
    case TMaskPosition::Letter: return letter();
    case TMaskPosition::LetterOrDigit: return digit || letter();
    // AnyChar refuses only control bytes below a space.
    case TMaskPosition::AnyChar: return u >= ' ';
    case TMaskPosition::Digit: return digit;
    case TMaskPosition::DigitOrSign: return digit || c == '+' || c == '-';
    }
    return false;
}

// Builds the text the widget shows for a value: one character per position, literals in place, and
// blank_ wherever nothing accepted sits.
std::string TEditMask::editTextOf(const std::string& value) const {
    std::string out(positions_.size(), blank_);
    // With literals saved, the value lines up position by position; its characters at literal
    // places are ignored, and a short value leaves the rest blank.
    if (saveLiterals_) {
        for (size_t i = 0; i < positions_.size(); ++i) {
            char c = i < value.size() ? value[i] : ' ';
            if (positions_[i].kind == TMaskPosition::Literal) {
                out[i] = positions_[i].literal;
            } else if (c != ' ' && c != blank_) {
                if (const char shown = positions_[i].shown[static_cast<unsigned char>(c)]) out[i] = shown;
            }
        }
        return out;
    }
    // Without saved literals, the value holds input characters only and fills the input positions
    // in order; extra characters are dropped.
    size_t inputs = 0;
    for (const TMaskPosition& p : positions_)
        if (p.kind != TMaskPosition::Literal) ++inputs;
    std::string chars = value.substr(0, std::min(value.size(), inputs));
    // Example: with mask "!999;0" and value "7", chars becomes "  7", so the digit lands in the
    // last position and the first two stay blank_.
    if (leadingBlanks_ && chars.size() < inputs) chars = std::string(inputs - chars.size(), ' ') + chars;
    size_t next = 0;
    for (size_t i = 0; i < positions_.size(); ++i) {
        if (positions_[i].kind == TMaskPosition::Literal) {
            out[i] = positions_[i].literal;
            continue;
        }
        char c = next < chars.size() ? chars[next] : ' ';
        // next advances even on a blank, so later characters keep their places.
        ++next;
        if (c == ' ' || c == blank_) continue;
        if (const char shown = positions_[i].shown[static_cast<unsigned char>(c)]) out[i] = shown;
    }
    return out;
}

// Reverses editTextOf: blank_ becomes a space, literals are kept only when saved, and a short edit
// text counts as blank past its end.
std::string TEditMask::textOf(const std::string& editText) const {
    std::string out(positions_.size(), ' ');
    size_t n = 0;
    for (size_t i = 0; i < positions_.size(); ++i) {
        char c = i < editText.size() ? editText[i] : blank_;
        if (positions_[i].kind == TMaskPosition::Literal) {
            if (saveLiterals_) out[n++] = positions_[i].literal;
        } else {
            out[n++] = c == blank_ ? ' ' : c;
        }
    }
    out.resize(n);
    return out;
}

int TEditMask::firstMissing(const std::string& editText) const {
    for (size_t i = 0; i < positions_.size(); ++i) {
        if (!positions_[i].required) continue;
        char c = i < editText.size() ? editText[i] : blank_;
        // A space counts as missing except at AnyChar positions. The result is -1 when every
        // required position is filled.
        if (c == blank_ || (c == ' ' && positions_[i].kind != TMaskPosition::AnyChar)) return static_cast<int>(i);
    }
    return -1;
}

int TEditMask::firstInput() const {
    for (size_t i = 0; i < positions_.size(); ++i)
        if (positions_[i].kind != TMaskPosition::Literal) return static_cast<int>(i);
    // Used as the caret's first place; a mask made only of literals gives 0.
    return 0;
}

bool TEditMask::blankText(const std::string& editText) const {
    // Positions beyond editText's end are not checked, so an empty text counts as blank.
    for (size_t i = 0; i < positions_.size() && i < editText.size(); ++i)
        if (positions_[i].kind != TMaskPosition::Literal && editText[i] != ' ' && editText[i] != blank_) return false;
    return true;
}

TEditMask::ShownState TEditMask::stateOf(const TMaskPosition& p, char c) const {
    // Classifies one character as the line edit would hold it. A space passes only when the blank
    // character is itself a space. Any other character passes only when it is plain ASCII for its
    // kind, not blank_, and the position's table shows it unchanged.
    if (p.kind == TMaskPosition::Literal) return c == p.literal ? LiteralInPlace : NotAsGiven;
    // The line edit takes a blank only where a character is optional;
    // elsewhere it looks further on and the text may shift.
    if (c == ' ' && blank_ == ' ') return p.required ? RequiredBlank : OptionalBlank;
    const bool plain = p.kind == TMaskPosition::AnyChar
                           ? c > ' ' && c < 0x7F
                           : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                 c == '+' || c == '-';
    // Taken as it is: the position shows it unchanged.
    return plain && c != blank_ && p.shown[static_cast<unsigned char>(c)] == c ? Taken : NotAsGiven;
}

bool TEditMask::shownAsGiven(const std::string& editText) const {
    // Example with mask "00" and a space as blank: "1 " has one Taken and one RequiredBlank, so it
    // is false; "  " (all blank) and "12" (each taken) are true.
    if (editText.size() != positions_.size()) return false;
    bool allBlank = true;
    bool eachTaken = true;
    for (size_t i = 0; i < positions_.size(); ++i) {
        switch (stateOf(positions_[i], editText[i])) {
        case NotAsGiven: return false;
        case RequiredBlank: eachTaken = false; break;
        case Taken: allBlank = false; break;
        case LiteralInPlace:
        case OptionalBlank: break;
        }
    }
    return allBlank || eachTaken;
}

char TEditMask::givenAt(size_t i, char v, ShownState& state) const {
    // Gives what position i shows for value byte v, together with its state; the constructor
    // tabulates this for every byte. A refused or blank v shows blank_, written back as a space.
    const TMaskPosition& p = positions_[i];
    char c = blank_;
    if (p.kind == TMaskPosition::Literal) {
        c = p.literal;
    } else if (v != ' ' && v != blank_) {
        if (const char shown = p.shown[static_cast<unsigned char>(v)]) c = shown;
    }
    if (c == blank_) c = ' ';
    state = stateOf(p, c);
    return c;
}

bool TEditMask::shownTextOf(std::string_view value, std::string& text) const {
    // Without saved literals there is no table path: the text is laid out and checked directly.
    if (!saveLiterals_) {
        text = editTextOf(std::string(value));
        for (char& c : text)
            if (c == blank_) c = ' ';
        return shownAsGiven(text);
    }
    // Every value shown goes through here: each position's answers are looked
    // up. Plain pointers, as a store of a char would make every member be
    // read again on each turn.
    const size_t n = positions_.size();
    // Value characters past the last position are ignored.
    const size_t valued = std::min(n, value.size());
    // The positions past the value's end keep what a blank gives them.
    text.assign(blankGiven_);
    const TMaskPosition* p = positions_.data();
    const char* in = value.data();
    char* out = text.data();
    // Starts from the states of the positions the value does not reach, so only the reached ones
    // are looked up in the loop.
    unsigned seen = blankStatesFrom_[valued];
    for (size_t i = 0; i < valued; ++i) {
        const unsigned given = p[i].given[static_cast<unsigned char>(in[i])];
        out[i] = static_cast<char>(given & 0xFF);
        seen |= given >> 8;
    }
    // As shownAsGiven: nothing shown otherwise, and either every input
    // position blank or no required one blank.
    const bool given = !(seen & (1u << NotAsGiven));
    const bool allBlank = !(seen & (1u << Taken));
    const bool eachTaken = !(seen & (1u << RequiredBlank));
    return given && (allBlank || eachTaken);
}

// Translates to Qt's input-mask syntax, where '9' is a required digit and '0' an optional one, the
// reverse of this mask's own letters. Qt's '!' turns case conversion off, and the blank character
// follows the final ';'.
std::string TEditMask::qtInputMask() const {
    std::string out;
    char charCase = 0;
    for (const TMaskPosition& p : positions_) {
        if (p.charCase != charCase) {
            out += p.charCase == '>' ? '>' : p.charCase == '<' ? '<' : '!';
            charCase = p.charCase;
        }
        switch (p.kind) {
        case TMaskPosition::Literal:
            // Literals that Qt reads as mask characters are escaped. The p.literal test keeps
            // strchr from matching a NUL against the string's terminator.
            if (p.literal && std::strchr("AaNnXx90Dd#HhBb><!;\\[]{}", p.literal)) out += '\\';
            out += p.literal;
            break;
        case TMaskPosition::Letter: out += p.required ? 'A' : 'a'; break;
        case TMaskPosition::LetterOrDigit: out += p.required ? 'N' : 'n'; break;
        case TMaskPosition::AnyChar: out += p.required ? 'X' : 'x'; break;
        case TMaskPosition::Digit: out += p.required ? '9' : '0'; break;
        case TMaskPosition::DigitOrSign: out += '#'; break;
        }
    }
    out += ';';
    out += blank_;
    return out;
}

// ---------------------------------------------------------------- TMaskEdit

TMaskEdit::TMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TMaskEdit::SetEditMask(const std::string& Value) {
    // The value is read under the old mask before the mask changes, then set again so the new mask
    // lays it out.
    std::string text = Text();
    editMask_ = Value;
    mask_ = TEditMask(Value);
    setInputMask(mask_.empty() ? std::string() : mask_.qtInputMask());
    RealSetText(text);
}

std::string TMaskEdit::EditText() const {
    // A text not yet handed to the widget wins over what the widget displays.
    if (const std::string* text = pendingText(true)) return *text;
    return fromQString(edit()->displayText());
}

void TMaskEdit::SetEditText(const std::string& Value) {
    if (!IsMasked()) {
        TCustomEdit::RealSetText(Value);
        return;
    }
    std::string text = Value;
    // A masked edit text is padded with spaces or cut to one character per position before it is
    // stored.
    text.resize(mask_.positions().size(), ' ');
    putEditText(std::move(text));
}

void TMaskEdit::putEditText(std::string Text) {
    // With every position given, blanks as blanks.
    for (char& c : Text)
        if (c == mask_.blank()) c = ' ';
    // shownAsGiven's answer is passed to putText along with the text.
    const bool exact = mask_.shownAsGiven(Text);
    putText(std::move(Text), true, exact);
}

const std::string* TMaskEdit::waitingText() const {
    if (!IsMasked()) return pendingText(false);
    // A text not yet handed to the widget holds every position, literals in
    // place and blanks as spaces: with literals saved it is the value itself.
    return mask_.saveLiterals() ? pendingText(true) : nullptr;
}

std::string TMaskEdit::RealGetText() const {
    if (const std::string* text = waitingText()) return *text;
    if (!IsMasked()) return TCustomEdit::RealGetText();
    return mask_.textOf(EditText());
}

bool TMaskEdit::hasText(const std::string& Value) const {
    const std::string* text = waitingText();
    // A waiting text is compared as it is, without being mapped back.
    return text ? *text == Value : RealGetText() == Value;
}

void TMaskEdit::RealSetText(const std::string& Value) {
    if (!IsMasked()) {
        TCustomEdit::RealSetText(Value);
        return;
    }
    std::string text;
    const bool exact = mask_.shownTextOf(Value, text);
    // A focused edit given the text it shows already keeps its caret and
    // selection, which the widget's setText would drop (the caret to the
    // end, where what is typed next is lost): the first key typed puts the
    // record into edit, which shows its value again.
    auto* widget = static_cast<QLineEdit*>(Handle());
    // Caret and selection are read before putText, which may move them. When the displayed text
    // changes, they are not restored.
    if (widget->hasFocus() && !pendingText(true)) {
        const QString shown = widget->displayText();
        const int caret = widget->cursorPosition();
        const int selStart = widget->selectionStart();
        const int selLength = static_cast<int>(widget->selectedText().size());
        putText(std::move(text), true, exact);
        if (widget->displayText() != shown) return;
        if (selLength > 0)
            widget->setSelection(selStart, selLength);
        else
            widget->setCursorPosition(caret);
        return;
    }
    putText(std::move(text), true, exact);
}

// Gives in Text what RealGetText would return after RealSetText(Value), without setting anything.
// It returns false when this cannot be told: an unmasked edit that converts case, or a mask
// without saved literals.
bool TMaskEdit::textOnceSet(std::string_view Value, std::string& Text) const {
    if (!IsMasked()) {
        if (CharCase() != ecNormal)
            return false;
        Text = waitingForm(Value);
        return true;
    }
    // As RealSetText puts it and waitingText gives it back.
    if (!mask_.saveLiterals())
        return false;
    return mask_.shownTextOf(Value, Text);
}

void TMaskEdit::ValidateEdit() {
    // Only a masked edit the user modified is checked. The caret moves to the first empty required
    // position before the error is raised.
    if (!IsMasked() || !Modified()) return;
    int missing = mask_.firstMissing(EditText());
    if (missing < 0) return;
    if (CanFocus()) SetFocus();
    edit()->setCursorPosition(missing);
    throw EDBEditError((inputHelp_.empty() ? "Invalid input value." : inputHelp_) +
                       "  Use escape key to abandon changes");
}

void TMaskEdit::Reset() {
    if (!IsMasked()) return;
    // Puts back the edit text remembered in DoEnter.
    SetEditText(textOnEnter_);
    SetModified(false);
}

void TMaskEdit::DoEnter() {
    // The edit text is remembered here for Escape's Reset.
    textOnEnter_ = EditText();
    SetModified(false);
    TCustomEdit::DoEnter();
    // Entered by a click into a window not yet active, the caret is kept,
    // and an empty text given again on entering leaves it at the end.
    caretToFirstPlaceIfEmpty();
}

void TMaskEdit::DoExit() {
    // A failed validation throws before TCustomEdit::DoExit runs.
    ValidateEdit();
    TCustomEdit::DoExit();
}

void TMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    // The base handler runs first; an Escape that resets is then cleared to 0, so nothing after
    // this acts on it.
    if (Key == VK_ESCAPE && IsMasked() && Modified()) {
        Reset();
        Key = 0;
    }
}

void TMaskEdit::caretToFirstPlaceIfEmpty() {
    if (IsMasked() && !edit()->hasSelectedText() && mask_.blankText(EditText()))
        edit()->setCursorPosition(mask_.firstInput());
}

bool TMaskEdit::handleEvent(QWidget* source, QEvent* event) {
    const bool handled = TCustomEdit::handleEvent(source, event);
    // A click puts the caret where it lands, maybe past empty places, and
    // what is typed there would not fill the text from its start.
    if (event->type() == QEvent::MouseButtonRelease && source == Handle()) caretToFirstPlaceIfEmpty();
    return handled;
}

bool TMaskEdit::wantsKey(Word Key, TShiftState Shift) const {
    // Escape is claimed only when KeyDown would reset with it; otherwise the base decides.
    if (Key == VK_ESCAPE && IsMasked() && Modified()) return true;
    return TCustomEdit::wantsKey(Key, Shift);
}
