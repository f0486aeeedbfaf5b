#pragma once
// Binding a form's own events to its handlers by their names. A form that
// names its handlers after the events they serve (FormCreate, FormShow,
// FormClose, ...) calls bindFormHandlers(this) at the end of its
// constructor, and each such handler its class declares is bound to its
// event; a form's events left without a handler stay empty. A handler is
// seen only where it is public in the class named: one a base keeps
// protected is not bound until the form takes it with a public
// using-declaration.
#include "ui/FormKit.h"

// REQUIRES: form is the form under construction, as its class declares it.
template <class Form>
void bindFormHandlers(Form* form) {
#define QM_BIND_FORM(Event) \
    if constexpr (requires { &Form::Form##Event; }) bindEvent(form->On##Event, form, &Form::Form##Event)
    QM_BIND_FORM(Create);
    QM_BIND_FORM(Show);
    QM_BIND_FORM(Activate);
    QM_BIND_FORM(Close);
    QM_BIND_FORM(CloseQuery);
    QM_BIND_FORM(KeyDown);
    QM_BIND_FORM(KeyUp);
    QM_BIND_FORM(Resize);
#undef QM_BIND_FORM
}
