#pragma once
// What the window tests of the shell do as a user does at the keyboard:
// type into a control, and find the data-aware edit bound to a column.
#include <gtest/gtest.h>

#include <string>

#include "base/SysUtils.h"
#include "ui/DBCtrls.h"
#include "ui/Forms.h"

// Types Text into Control as a user does: focus, the old text selected, the
// characters one by one.
inline void type(TWinControl* Control, const std::string& Text) {
    Control->SetFocus();
    Control->SendKey(VK_HOME);
    Control->SendKey(VK_END, {ssShift});
    for (char c : Text)
        Control->SendChar(c);
}

// The data-aware edit bound to Column on Form.
inline TDBEdit* editOf(TForm* Form, const std::string& Column) {
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<TDBEdit*>(Form->Components(i)); edit && SameText(edit->DataField(), Column))
            return edit;
    ADD_FAILURE() << "no edit of " << Column;
    return nullptr;
}
