#pragma once
// What a money window (receipt, payment, deposit) shows, which decides what
// acts in it. Each window keeps its mode in one member, set by one function
// of its own that enables every button the mode decides (and that alone asks
// the document whether its scratch tables are made), and binds its handlers
// through bindShowing, so that a window without its scratch tables acts on
// nothing that needs them. What needs none acts without them too: New and
// Open, which make them anew, closing (the receipt's Cancel, the close box)
// and the payment window's Cash Drawer (when the workstation has one).
#include <functional>
#include <utility>

enum class TWindowMode {
    Making,  // a document being made, or changed before it is saved
    Stored,  // a stored document
    Unmade,  // nothing: the scratch tables could not be made; only what needs none acts (above)
};

// Makes Event call Form's member function Handler, unless Form shows
// nothing (its Mode() is Unmade).
template <class... Args, class Form, class Handler>
void bindShowing(std::function<void(Args...)>& Event, Form* form, Handler handler) {
    Event = [form, handler](Args... args) {
        if (form->Mode() != TWindowMode::Unmade)
            (form->*handler)(std::forward<Args>(args)...);
    };
}
