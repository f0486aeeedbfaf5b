/*
 * Turns shortcuts to and from key codes, Qt key sequences and text, and keeps a tree of menu items
 * mirrored into Qt actions, submenus, a form's menu bar and popup menus. Each item owns one
 * QAction; its setters push their value into that action through updateAction. Adding or removing
 * children calls changed(), which rebuilds the item's QMenu and tells the root TMenu through
 * MenuChanged, so the main menu refills its bar and a popup refills its QMenu. A triggered action
 * runs Click under a TUserCommand, and opening a submenu or popup runs openMenuIn for the menu's
 * owner.
 */
#include "ui/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <cctype>

#include "base/PropertySetter.h"
#include "ui/Application.h"
#include "ui/KeyMapping.h"
#include "ui/Text1252.h"
#include "ui/UserCommand.h"

// ---------------------------------------------------------------- shortcuts

namespace {
struct KeyName {
    Word key;
    const char* name;
};
// Names of non-alphanumeric keys, looked up by key in ShortCutToText and by case-insensitive name
// in TextToShortCut.
const KeyName keyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},    {VK_ESCAPE, "Esc"},  {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// Compares through toupper on unsigned char, so bytes above 127 never reach toupper as negative
// values; a shorter text is never a match.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Equal sizes plus a full-length prefix match make this a case-insensitive equality.
bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

// Gives an empty sequence for scNone or a key vkToQtKey cannot map, which leaves the action
// without a shortcut.
QKeySequence keySequenceOf(TShortCut shortCut) {
    if (shortCut == scNone) return {};
    Word key;
    TShiftState shift;
    ShortCutToKey(shortCut, key, shift);
    int qtKey = vkToQtKey(key).first;
    if (!qtKey) return {};
    Qt::KeyboardModifiers mods;
    if (shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
    if (shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
    if (shift.Contains(ssAlt)) mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(qtKey)));
}
}  // namespace

// Keeps only the key's low byte and ORs in the modifier flags, e.g. 'S' (0x53) with Ctrl gives
// 0x53 | scCtrl.
TShortCut ShortCut(Word Key, TShiftState Shift) {
    TShortCut sc = Key & 0xFF;
    if (Shift.Contains(ssShift)) sc |= scShift;
    if (Shift.Contains(ssCtrl)) sc |= scCtrl;
    if (Shift.Contains(ssAlt)) sc |= scAlt;
    return sc;
}

// Inverse of ShortCut: the low byte is the key, the flag bits become the shift state.
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift) {
    Key = ShortCut & 0xFF;
    Shift = {};
    if (ShortCut & scShift) Shift.Include(ssShift);
    if (ShortCut & scCtrl) Shift.Include(ssCtrl);
    if (ShortCut & scAlt) Shift.Include(ssAlt);
}

// Parses text such as "ctrl+shift+s": modifier prefixes in any order and case are taken off, then
// the rest must be one letter or digit (upper-cased), F1 to F24, or a name from keyNames; anything
// else gives scNone.
TShortCut TextToShortCut(const std::string& Text) {
    std::string rest = Text;
    TShiftState shift;
    // The scan repeats until a pass finds no prefix, since a prefix may only become leading after
    // another is removed.
    for (bool found = true; found;) {
        found = false;
        for (auto [prefix, item] : {std::pair<const char*, TShiftStateItem>{"Shift+", ssShift},
                                    {"Ctrl+", ssCtrl}, {"Alt+", ssAlt}}) {
            if (startsWithNoCase(rest, prefix)) {
                shift.Include(item);
                rest.erase(0, std::string(prefix).size());
                found = true;
            }
        }
    }
    Word key = 0;
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        key = static_cast<Word>(std::toupper(static_cast<unsigned char>(rest[0])));
    } else if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f') && std::isdigit(static_cast<unsigned char>(rest[1]))) {
        int n = std::atoi(rest.c_str() + 1);
        // A number outside 1..24 leaves key at 0, so the result is scNone.
        if (n >= 1 && n <= 24) key = static_cast<Word>(VK_F1 + n - 1);
    } else {
        for (const KeyName& k : keyNames)
            if (equalsNoCase(rest, k.name)) key = k.key;
    }
    return key ? ShortCut(key, shift) : scNone;
}

// Modifiers are always written Shift, Ctrl, Alt in that order, e.g. Ctrl with VK_F1 + 4 gives
// "Ctrl+F5"; a key with no name gives an empty string even when modifiers are set.
std::string ShortCutToText(TShortCut ShortCut) {
    Word key;
    TShiftState shift;
    ShortCutToKey(ShortCut, key, shift);
    std::string name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = std::string(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F1 + 23)
        name = "F" + std::to_string(key - VK_F1 + 1);
    else
        for (const KeyName& k : keyNames)
            if (k.key == key) name = k.name;
    if (name.empty()) return {};
    std::string text;
    if (shift.Contains(ssShift)) text += "Shift+";
    if (shift.Contains(ssCtrl)) text += "Ctrl+";
    if (shift.Contains(ssAlt)) text += "Alt+";
    return text + name;
}

// Drops each single '&' and turns "&&" into one '&', e.g. "Save &As" gives "Save As" and "A && B"
// gives "A & B"; a trailing '&' is dropped.
std::string stripHotkey(const std::string& Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += Text[i];
    }
    return out;
}

// ---------------------------------------------------------------- opening

namespace {
// Opening a menu is the user's act in the menu's window: a list dropped down
// in another window closes first, choosing nothing, so one popup is open at
// a time.
void openMenuIn(TComponent* Window) {
    // Constructing the command and destroying it at once is the whole act; an exception goes to
    // HandleException instead of out through Qt's signal.
    try {
        TUserCommand opening(Window);
    } catch (...) {
        Application->HandleException(Window);
    }
}
}  // namespace

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction) {
    // Qt toggles a checkable action before emitting triggered, so checked_ is restored and Click
    // alone changes it through autoCheck_.
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // Qt flips a checkable action itself; the item decides.
        action_->setChecked(checked_);
        try {
            Click();
        } catch (...) {
            Application->HandleException(this);
        }
    });
    // Hovering shows the long part of the hint in the application's hint.
    QObject::connect(action_, &QAction::hovered, action_, [this] { Application->SetHint(GetLongHint(hint_)); });
}

// Each child's destructor calls Remove on this item, which pops it from items_, so the loop ends;
// the submenu goes before the action that refers to it.
TMenuItem::~TMenuItem() {
    while (!items_.empty()) delete items_.back();
    if (parent_) parent_->Remove(this);
    delete subMenu_;
    delete action_;
}

// These setters hand updateAction to setThen so the QAction follows the stored value.
void TMenuItem::SetCaption(const std::string& Value) { setThen(caption_, Value, [this] { updateAction(); }); }

void TMenuItem::SetShortCut(TShortCut Value) { setThen(shortCut_, Value, [this] { updateAction(); }); }

void TMenuItem::SetVisible(bool Value) { setThen(visible_, Value, [this] { updateAction(); }); }

void TMenuItem::SetEnabled(bool Value) { setThen(enabled_, Value, [this] { updateAction(); }); }

// Checking a radio item unchecks every other checked radio sibling with the same groupIndex;
// unchecking touches no sibling.
void TMenuItem::SetChecked(bool Value) {
    checked_ = Value;
    if (Value && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_ && sibling->checked_) {
                sibling->checked_ = false;
                sibling->updateAction();
            }
    updateAction();
}

// Pushes the whole state every time; the action is checkable only when checked, auto-checking or a
// radio item, so plain items show no check mark.
void TMenuItem::updateAction() {
    action_->setSeparator(IsSeparator());
    // Qt marks mnemonics with "&" too.
    action_->setText(ToQString(caption_));
    action_->setVisible(visible_);
    action_->setEnabled(enabled_);
    action_->setCheckable(checked_ || autoCheck_ || radioItem_);
    action_->setChecked(checked_);
    action_->setShortcut(keySequenceOf(shortCut_));
    // A window shortcut fires only while the action's window is active.
    action_->setShortcutContext(Qt::WindowShortcut);
    action_->setStatusTip(ToQString(GetLongHint(hint_)));
}

// -1 for an item with no parent.
int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

int TMenuItem::IndexOf(TMenuItem* Item) const {
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// A null item is ignored and one that already has a parent throws, so an item sits in one parent
// at most; the index is clamped, e.g. 99 on three items appends at 3.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    if (Item->parent_) throw EInvalidOperation("Menu inserted twice");
    Index = std::clamp(Index, 0, Count());
    items_.insert(items_.begin() + Index, Item);
    Item->parent_ = this;
    changed();
}

// An item not among the children is ignored, and changed() runs only on a real removal.
void TMenuItem::Remove(TMenuItem* Item) {
    auto it = std::find(items_.begin(), items_.end(), Item);
    if (it == items_.end()) return;
    items_.erase(it);
    Item->parent_ = nullptr;
    changed();
}

void TMenuItem::Delete(int Index) {
    // at() throws std::out_of_range for a bad index before anything is removed.
    TMenuItem* item = items_.at(Index);
    Remove(item);
    delete item;
}

void TMenuItem::Clear() {
    while (!items_.empty()) Delete(Count() - 1);
}

// Depth-first, comparing captions with hotkeys stripped; an item is tested before its own
// children.
TMenuItem* TMenuItem::Find(const std::string& Caption) const {
    std::string wanted = stripHotkey(Caption);
    for (TMenuItem* item : items_) {
        if (stripHotkey(item->caption_) == wanted) return item;
        if (TMenuItem* found = item->Find(Caption)) return found;
    }
    return nullptr;
}

// A disabled item does nothing, even when called directly; the command uses the root menu's owner,
// or null for an item in no menu, and the check toggles before OnClick so the handler sees the new
// state.
void TMenuItem::Click() {
    if (!enabled_) return;
    TMenu* menu = rootMenu();
    TUserCommand command(menu ? menu->Owner() : nullptr);
    if (autoCheck_) SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

// Only the root item a TMenu creates has menu_ set, so a tree not under a menu gives nullptr.
TMenu* TMenuItem::rootMenu() const {
    const TMenuItem* item = this;
    while (item->parent_) item = item->parent_;
    return item->menu_;
}

// Without children the QMenu is dropped; otherwise it is made once, hooked to aboutToShow, and
// refilled from items_ on every rebuild.
void TMenuItem::rebuild() {
    if (items_.empty()) {
        if (subMenu_) {
            action_->setMenu(nullptr);
            delete subMenu_;
            subMenu_ = nullptr;
        }
        return;
    }
    if (!subMenu_) {
        subMenu_ = new QMenu;
        action_->setMenu(subMenu_);
        QObject::connect(subMenu_, &QMenu::aboutToShow, subMenu_, [this] {
            TMenu* menu = rootMenu();
            openMenuIn(menu ? menu->Owner() : nullptr);
        });
    }
    subMenu_->clear();
    for (TMenuItem* item : items_) subMenu_->addAction(item->action_);
}

void TMenuItem::changed() {
    rebuild();
    // While the menu is being destroyed its items remove themselves one by one, and this skips
    // MenuChanged for each.
    if (TMenu* menu = rootMenu(); menu && !menu->ComponentState().Contains(csDestroying)) menu->MenuChanged();
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(this)) { items_->menu_ = this; }

TMenu::~TMenu() {
    // Destroying marks csDestroying before the items go, so their removals do not call
    // MenuChanged.
    Destroying();
    delete items_;
}

// Iterative depth-first search over a stack; the root item is skipped and scNone never matches,
// and later children are searched before earlier ones.
TMenuItem* TMenu::FindShortCut(TShortCut ShortCut) const {
    std::vector<TMenuItem*> pending{items_};
    while (!pending.empty()) {
        TMenuItem* item = pending.back();
        pending.pop_back();
        if (item != items_ && item->ShortCut() == ShortCut && ShortCut != scNone) return item;
        for (int i = 0; i < item->Count(); ++i) pending.push_back(item->Items(i));
    }
    return nullptr;
}

// ---------------------------------------------------------------- TMainMenu

struct TMainMenu::BarSlot {
    // QPointer becomes null when the bar is destroyed with its parent widget, so a later delete of
    // data() deletes nothing.
    QPointer<QMenuBar> bar;
};

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner), bar_(std::make_unique<BarSlot>()) {
    // Becomes the menu of an owning form that has none yet.
    if (auto* form = dynamic_cast<TForm*>(AOwner); form && !form->Menu()) form->SetMenu(this);
}

TMainMenu::~TMainMenu() {
    Destroying();
    // form_ is cleared first, so detachFrom called with that form returns without deleting the
    // bar.
    if (form_) {
        TForm* form = form_;
        form_ = nullptr;
        form->SetMenu(nullptr);
    }
    delete bar_->bar.data();
}

QMenuBar* TMainMenu::menuBar() const { return bar_->bar; }

// The bar is created once, parented to the form's widget, and FreeNotification lets Notification
// clear form_ when the form is freed.
void TMainMenu::attachTo(TForm* Form) {
    form_ = Form;
    FreeNotification(Form);
    if (!bar_->bar) bar_->bar = new QMenuBar(Form->Handle());
    bar_->bar->setParent(Form->Handle());
    bar_->bar->show();
    MenuChanged();
}

void TMainMenu::detachFrom(TForm* Form) {
    if (form_ != Form) return;
    form_ = nullptr;
    delete bar_->bar.data();
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == form_) form_ = nullptr;
}

// Without a bar nothing happens; otherwise it is refilled with the top-level actions and the form
// lays out its client area again.
void TMainMenu::MenuChanged() {
    QMenuBar* bar = menuBar();
    if (!bar) return;
    bar->clear();
    for (int i = 0; i < Items()->Count(); ++i) bar->addAction(Items()->Items(i)->Action());
    if (form_) form_->layoutClientArea();
}

// ---------------------------------------------------------------- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), menu_(std::make_unique<QMenu>()) {
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { openMenuIn(Owner()); });
}

TPopupMenu::~TPopupMenu() { Destroying(); }

// OnPopup runs first so it can change the items before MenuChanged refills the QMenu; Qt's popup
// takes screen coordinates.
void TPopupMenu::Popup(int X, int Y) {
    if (OnPopup) OnPopup(this);
    MenuChanged();
    menu_->popup(QPoint(X, Y));
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (popupComponent_ != Value) popupComponent_.set(Value);
}

// Only top-level actions are added; each carries its own submenu from rebuild.
void TPopupMenu::MenuChanged() {
    menu_->clear();
    for (int i = 0; i < Items()->Count(); ++i) menu_->addAction(Items()->Items(i)->Action());
}
