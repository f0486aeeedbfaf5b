#pragma once
// The Qt message box that MessageDlg shows when a user sits at the screen:
// its icon, its buttons in the program's order, and the one Enter presses.
// Test seam: a test builds one without showing it modally, to look at it and
// press its keys.
#include <optional>
#include <string>

#include "ui/Dialogs.h"

class QMessageBox;

void buildMessageBox(QMessageBox& Box, const std::string& Caption, const std::string& Text, TMsgDlgType DlgType,
                     TMsgDlgButtons Buttons, std::optional<TMsgDlgBtn> DefaultButton);
// The modal result of the button pressed on a box buildMessageBox made.
int messageBoxResult(const QMessageBox& Box, TMsgDlgButtons Buttons);
