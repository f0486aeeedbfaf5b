#pragma once
// A list window of the main menu that the shell's window tests drive: the
// record in the middle of its table a user picks by typing into its search
// edit, the record window its Edit opens, and the edit typed into there.
#include <functional>

#include "ui/Forms.h"
#include "ui/StdCtrls.h"

struct ListWindow {
    const char* MenuItem;
    const char* Search;
    const char* File;
    const char* KeyField;
    const char* Key;
    const char* EditedField;
    std::function<TButton*(TForm& Window)> OK;
};
