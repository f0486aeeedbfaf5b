/*
 * Reads a number from an unbound edit or combo box. Both overloads share one template, which
 * either returns the parsed number or focuses the box and raises.
 */
#include "ui/NumberBox.h"

#include "data/Db.h"
#include "ui/StdCtrls.h"

namespace {

template <class Box>
TTypedNumber readBox(Box* Control, const TNumberShape& Shape, const std::string& Name) {
    TTypedNumber number;
    if (readTypedNumber(Control->Text(), Shape, number))
        return number;
    if (Control->CanFocus()) {
        Control->SetFocus();
        Control->SelectAll();
    }
    // An empty Name falls back to the caption of the label whose focus control is this box.
    throw ETypedNumberError(Name.empty() ? captionNaming(Control) : Name, numberTakes(Shape));
}

}  // namespace

TTypedNumber readNumberBox(TEditControl* Box, const TNumberShape& Shape, const std::string& Name) {
    return readBox(Box, Shape, Name);
}

TTypedNumber readNumberBox(TComboBox* Box, const TNumberShape& Shape, const std::string& Name) {
    return readBox(Box, Shape, Name);
}
