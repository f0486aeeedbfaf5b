/*
 * Sets text margins on an edit; a handle that is not a QLineEdit is left alone.
 */
#include "ui/EditFace.h"

#include <QLineEdit>

void setEditMargins(TCustomEdit* Edit, int Left, int Top, int Right, int Bottom) {
    if (auto* edit = qobject_cast<QLineEdit*>(Edit->Handle())) edit->setTextMargins(Left, Top, Right, Bottom);
}
