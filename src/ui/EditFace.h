#pragma once
// What an edit-based control needs when it draws part of itself: room kept
// free at the edges of its text (for a button inside the edit). A paint of
// its whole face in place of the edit's own look goes through
// PaintThroughCanvas (Controls.h).
#include "ui/StdCtrls.h"

// The text of Edit stays clear of the given pixels at its edges.
void setEditMargins(TCustomEdit* Edit, int Left, int Top, int Right, int Bottom);
