#pragma once
// A number typed into a box that is bound to no field (an edit, a memo, a
// combo box's edit part), read by the same rule as a number field's text:
// the one place such a box is read as a number or refused in words.
#include <string>

#include "base/NumberText.h"

class TComboBox;
class TEditControl;
class TWinControl;

// The number typed into Box, held to Shape. A text the rule refuses raises
// ETypedNumberError saying what the box takes ("Add takes a whole number
// like 12, at most 999,999."), naming it by Name, else by the label that
// names it; Box then has the focus (when it can take it) with its text
// selected to be typed over.
TTypedNumber readNumberBox(TEditControl* Box, const TNumberShape& Shape, const std::string& Name = {});
TTypedNumber readNumberBox(TComboBox* Box, const TNumberShape& Shape, const std::string& Name = {});
