/*
 * Builds and runs a modal lookup dialog: the user types characters that search a table
 * incrementally, may pick the search order in a key combo, and chooses a record in a grid.
 * runLookupDialog copies a settings record onto a new dialog and binds the table to DataSource1.
 * It shows the dialog modally, unbinds the table again and returns true only when OK closed it
 * while a record was under the cursor. On show, reapplyColumns moves the visible index fields to
 * the front and LayOut sizes the grid between a minimum width and a screen-bound maximum, stacking
 * the other controls below it. The form's key handlers send Enter to OK and send navigation keys
 * typed in the editors to the grid.
 */
#include "controls/qmidlg.h"

#include <algorithm>

#include "base/SysUtils.h"
#include "data/Fields.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormKit.h"
#include "ui/SystemMetrics.h"
#include "xbase/Qmqbe.h"

namespace {
// One size for the two user buttons and for OK and Cancel; LayOut's width sums (for example 75 +
// 75 + 18 for OK and Cancel) build on it.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
}  // namespace

// Puts every control at a fixed design position; LayOut moves and resizes them when the dialog is
// shown, and shows the hidden ones only when the options ask for them.
TQmLookupDlg::TQmLookupDlg(TComponent* AOwner) : TForm(AOwner) {
    frameDialog(this, "Lookup");
    // Key preview lets the form's KeyDown and KeyUp see keys before the focused control, which the
    // Enter and arrow-key routing below depends on.
    SetKeyPreview(true);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    Font()->SetStyle({fsBold});
    SetClientWidth(344);
    SetClientHeight(344);

    SearchCharacterLabel = place<TLabel>(this, 8, 8, 120, 13, "&Search Characters");
    qmIncrementalSearch1 = place<TQmIncrementalSearch>(this, 8, 24, 329, 21);
    qmIncrementalSearch1->SetName("qmIncrementalSearch1");
    qmIncrementalSearch1->SetHint("Enter characters for incremental search");
    SearchCharacterLabel->SetFocusControl(qmIncrementalSearch1);
    SortByLabel = place<TLabel>(this, 8, 50, 60, 13, "Search &By");
    SortByLabel->Hide();
    qmKeyCombo1 = place<TQmKeyCombo>(this, 8, 66, 329, 21);
    qmKeyCombo1->SetName("qmKeyCombo1");
    qmKeyCombo1->SetHint("Incremental searching and sorting order");
    qmKeyCombo1->SetShowAllIndexes(false);
    qmKeyCombo1->SetPrimaryKeyName("PrimaryKey");
    qmKeyCombo1->Hide();
    SortByLabel->SetFocusControl(qmKeyCombo1);
    // The grid, the search edit and (once runLookupDialog binds it) the key combo share this one
    // source, so all of them follow the same cursor; table() reads the dataset back from it.
    DataSource1 = new TQmDataSource(this);
    qmDBGrid1 = place<TQmDBGrid>(this, 8, 84, 329, 209);
    qmDBGrid1->SetName("qmDBGrid1");
    qmDBGrid1->SetTitleAlignment(taLeftJustify);
    qmDBGrid1->SetTitleLines(1);
    qmDBGrid1->SetShowHorzScrollBar(true);
    qmDBGrid1->SetDataSource(DataSource1);
    // A record is picked here, never deleted.
    qmDBGrid1->OnDeleteRecord = TQmDBGrid::deletesNothing;
    qmIncrementalSearch1->SetDataSource(DataSource1);
    StatusHeader = place<TPanel>(this, 8, 296, 329, 17);
    StatusHeader->SetHint("Table Name and current record position");
    StatusHeader->Hide();
    // The panel holding both user buttons stays hidden until LayOut finds a non-empty caption on
    // one of them.
    UserButtonPanel = place<TPanel>(this, 8, 300, 200, 33);
    UserButtonPanel->SetBevelOuter(bvNone);
    UserButtonPanel->Hide();
    UserButton1 = place<TButton>(UserButtonPanel, 10, 4, kButtonWidth, kButtonHeight, "");
    UserButton2 = place<TButton>(UserButtonPanel, 100, 4, kButtonWidth, kButtonHeight, "");
    UserButton1->Hide();
    UserButton2->Hide();
    OKBtn = place<TBitBtn>(this, 168, 310, kButtonWidth, kButtonHeight);
    OKBtn->SetKind(bkOK);
    CancelBtn = place<TBitBtn>(this, 256, 310, kButtonWidth, kButtonHeight);
    CancelBtn->SetKind(bkCancel);
    // OK and Cancel start outside the tab order; LayOut gives them tab stops only when
    // opShowOKCancel makes them visible.
    for (TBitBtn* button : {OKBtn, CancelBtn}) {
        button->Font()->SetHeight(-12);
        button->Font()->SetStyle({fsBold});
        button->SetTabStop(false);
    }
    SetActiveControl(qmIncrementalSearch1);

    // The callbacks receive the dialog and the bound table, which is null when the dataset is not
    // a TTable.
    UserButton1->OnClick = [this](TObject*) {
        if (OnUserButton1Click) OnUserButton1Click(this, table());
    };
    UserButton2->OnClick = [this](TObject*) {
        if (OnUserButton2Click) OnUserButton2Click(this, table());
    };
    qmKeyCombo1->OnChange = [this](TObject*) { keyComboChange(); };
    // Remembers whether the press landed in the title rows, so that the double click which follows
    // sorts or resizes without closing the dialog with OK.
    qmDBGrid1->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int X, int Y) {
        titleClick_ = qmDBGrid1->MouseCoord(X, Y).Y < qmDBGrid1->TitleOffset();
    };
    qmDBGrid1->OnDblClick = [this](TObject*) {
        if (!titleClick_) SetModalResult(mrOk);
    };
    OnCloseQuery = [this](TObject*, bool& CanClose) {
        // Not while the order list is open; a waiting search runs first.
        if (qmKeyCombo1->DroppedDown()) {
            CanClose = false;
            return;
        }
        qmIncrementalSearch1->SearchNow();
    };
}

// Null when no dataset is bound or the dataset is not a TTable; callers test for this before using
// it.
TTable* TQmLookupDlg::table() const { return dynamic_cast<TTable*>(DataSource1->DataSet()); }

// Columns are reapplied before LayOut because LayOut measures the grid's column widths. The
// initial search text goes in with the caret after it, and OnInitDialog runs only after the base
// class has shown the form.
void TQmLookupDlg::DoShow() {
    reapplyColumns();
    LayOut(true);
    qmIncrementalSearch1->SetText(initialSearch_);
    qmIncrementalSearch1->SetSelStart(static_cast<int>(initialSearch_.size()));
    TForm::DoShow();
    if (OnInitDialog) OnInitDialog(this);
}

// Only the first activation moves focus and caret to the end of the search text; later
// activations, such as a return from another window, leave focus where the user put it.
void TQmLookupDlg::Activate() {
    if (!activatedOnce_) {
        activatedOnce_ = true;
        if (qmIncrementalSearch1->CanFocus()) qmIncrementalSearch1->SetFocus();
        qmIncrementalSearch1->SetSelStart(static_cast<int>(qmIncrementalSearch1->Text().size()));
    }
    TForm::Activate();
}

// Clears the search field first, so a missing or closed table leaves the search with no field.
// Otherwise, with controls held off, it applies the chosen field list and then moves each visible
// index field to the next front position, in index order. The first of them becomes the search
// field. Example: index fields Name (visible), Id (hidden), City (visible) give Name position 0
// and City position 1, and the search runs on Name.
void TQmLookupDlg::reapplyColumns() {
    TTable* lookup = table();
    qmIncrementalSearch1->SetSearchField("");
    if (!lookup || !lookup->Active()) return;
    withControlsDisabled(lookup, [&] {
        if (selected_.Count() > 0) Qmqbe::ApplySelectedFields(lookup, selected_);
        int front = 0;
        for (int i = 0; i < lookup->IndexFieldCount(); ++i) {
            TField* field = lookup->IndexFields(i);
            if (!field->Visible()) continue;
            if (front == 0) qmIncrementalSearch1->SetSearchField(field->FieldName());
            field->SetIndex(front++);
        }
    });
    // The grid rebuilds its columns from the new field order.
    qmDBGrid1->LayoutChanged();
}

// A new key changes the index order, so typed text meant for the old key is cleared. LayOut(false)
// only widens the last column, leaving the form's size alone, and focus goes back to the search
// edit unless the list is still open.
void TQmLookupDlg::keyComboChange() {
    qmIncrementalSearch1->ClearSearch();
    reapplyColumns();
    LayOut(false);
    if (!qmKeyCombo1->DroppedDown() && qmIncrementalSearch1->CanFocus()) qmIncrementalSearch1->SetFocus();
}

// With Full false only steps 1 to 3 run, which adjust the last column's width; steps 4 to 9 resize
// the grid and the form and place every other control.
void TQmLookupDlg::LayOut(bool Full) {
    TQmDBGrid* grid = qmDBGrid1;
    bool caption1 = !UserButton1->Caption().empty();
    bool caption2 = !UserButton2->Caption().empty();
    bool okCancel = options_.Contains(opShowOKCancel);
    // 1. The narrowest the dialog may be.
    int minWidth = SortByLabel->Left() + SortByLabel->Width() + 3;
    if (okCancel) {
        minWidth = OKBtn->Width() + CancelBtn->Width() + 18;
        if (caption1) minWidth += UserButton1->Width() + 30;
        if (caption2) minWidth += UserButton2->Width() + 30;
    } else if (caption1 && caption2) {
        minWidth = std::max(minWidth, UserButton1->Width() + UserButton2->Width() + 35);
    } else if (caption1 || caption2) {
        minWidth = std::max(minWidth, UserButton1->Width() + 35);
    }
    if (options_.Contains(opShowStatusBar)) minWidth = std::max(minWidth, StatusHeader->Width());
    // 2. and 3. The columns, the last one widened to the minimum.
    int columns = GetSystemMetrics(SM_CXHTHUMB) + 1;
    for (int c = 0; c < grid->ColCount(); ++c) columns += grid->ColWidths(c) + grid->GridLineWidth();
    bool narrow = columns < minWidth;
    // Example: columns need 150 and the minimum is 168, so the last column grows by 18 and the
    // columns fill the grid exactly.
    if (narrow && grid->ColCount() > 0) {
        int last = grid->ColCount() - 1;
        grid->SetColWidths(last, grid->ColWidths(last) + minWidth - columns);
    }
    if (!Full) return;
    // 4. The grid within the maximum size; the form grows with it.
    if (narrow) grid->SetShowHorzScrollBar(false);
    int widest = Screen->Width() - 40;
    int highest = Screen->Height() - 200;
    // A zero maximum means no cap was given, so the screen bound is used; otherwise the smaller
    // value wins. On a 1024-pixel screen, 0 gives 984 and 600 stays 600. The result is stored, so
    // later calls keep it.
    maxWidth_ = maxWidth_ == 0 ? widest : std::min(maxWidth_, widest);
    maxHeight_ = maxHeight_ == 0 ? highest : std::min(maxHeight_, highest);
    int oldWidth = grid->Width();
    // The grid takes the width its columns need, clamped between the minimum and the maximum, and
    // its height is always the stored maximum height.
    int width = std::max(minWidth, std::min(columns, maxWidth_));
    grid->SetBounds(grid->Left(), grid->Top(), width, maxHeight_);
    if (width >= columns) grid->SetShowHorzScrollBar(false);
    // The form grows or shrinks by the grid's change in width, so the margins stay the same, and
    // is then centred horizontally on the screen.
    SetClientWidth(ClientWidth() + width - oldWidth);
    SetLeft((Screen->Width() - Width()) / 2);
    // 5. Label, search edit and grid one under the other.
    SearchCharacterLabel->SetTop(8);
    qmIncrementalSearch1->SetTop(SearchCharacterLabel->Top() + SearchCharacterLabel->Height() + 3);
    grid->SetTop(qmIncrementalSearch1->Top() + qmIncrementalSearch1->Height() + 8);
    int y = grid->Top() + grid->Height();
    // 6. The status header belongs to tables that number their records.
    auto* qmTable = dynamic_cast<TQmTable*>(table());
    // Only a TQmTable whose IsParadoxTable is true gets the status header; it sits 10 pixels under
    // the grid when nothing follows it and 1 pixel under it otherwise.
    bool status = options_.Contains(opShowStatusBar) && qmTable && qmTable->IsParadoxTable();
    StatusHeader->SetVisible(status);
    if (status) {
        bool noButtons = !okCancel && !caption1 && !caption2;
        StatusHeader->SetBounds(grid->Left(), y + (noButtons ? 10 : 1), grid->Width(), StatusHeader->Height());
        y = StatusHeader->Top() + StatusHeader->Height();
    }
    // 7. Search By: beside the search edit, or under the grid, or not at all.
    bool searchBy = options_.Contains(opShowSearchBy);
    if (searchBy && options_.Contains(opGroupControls)) {
        // Grouped: the search edit and the combo share one row, each half the grid width less a
        // 20-pixel gap. A grid 329 wide gives 154 each, with the combo starting 174 pixels right
        // of the edit.
        int half = (grid->Width() - 20) / 2;
        qmIncrementalSearch1->SetWidth(half);
        qmKeyCombo1->SetBounds(qmIncrementalSearch1->Left() + half + 20, qmIncrementalSearch1->Top(), half,
                               qmKeyCombo1->Height());
        SortByLabel->SetLeft(SearchCharacterLabel->Left() + half + 20);
        SortByLabel->SetTop(SearchCharacterLabel->Top());
        qmKeyCombo1->SetTabOrder(qmIncrementalSearch1->TabOrder() + 1);
    } else if (searchBy) {
        qmIncrementalSearch1->SetWidth(grid->Width());
        SortByLabel->SetLeft(SearchCharacterLabel->Left());
        SortByLabel->SetTop(y + 8);
        qmKeyCombo1->SetBounds(grid->Left(), SortByLabel->Top() + SortByLabel->Height() + 3, grid->Width(),
                               qmKeyCombo1->Height());
        y = qmKeyCombo1->Top() + qmKeyCombo1->Height();
    } else {
        qmIncrementalSearch1->SetWidth(grid->Width());
    }
    SortByLabel->SetVisible(searchBy);
    qmKeyCombo1->SetVisible(searchBy);
    // 8. User buttons.
    if (caption1 || caption2) {
        UserButtonPanel->Show();
        UserButtonPanel->SetTop(y + 5);
        UserButtonPanel->SetLeft(grid->Left());
        // right follows the right edge of the last button shown. The panel hugs the buttons when
        // OK and Cancel share the row, and otherwise spans the grid.
        int right = 0;
        if (caption1) {
            UserButton1->SetLeft(10);
            UserButton1->Show();
            right = UserButton1->Left() + UserButton1->Width();
        }
        if (caption2) {
            UserButton2->SetLeft(right + 15);
            UserButton2->Show();
            right = UserButton2->Left() + UserButton2->Width();
        }
        UserButtonPanel->SetWidth(okCancel ? right + 10 : grid->Width());
    } else {
        UserButtonPanel->Hide();
    }
    // 9. OK and Cancel at the right, and the form's height.
    OKBtn->SetVisible(okCancel);
    CancelBtn->SetVisible(okCancel);
    if (okCancel) {
        // The outer width counts the dialog frame on both sides. With a client width of 345 and a
        // frame of 3, the width is 351, so Cancel's left is 351 - 10 - 88 = 253 and OK's is 165;
        // both move 5 pixels right when the grid sits at the minimum width.
        int formWidth = ClientWidth() + 2 * GetSystemMetrics(SM_CXDLGFRAME);
        int step = OKBtn->Width() + 13;
        int shift = grid->Width() == minWidth ? 5 : 0;
        CancelBtn->SetBounds(formWidth - 10 - step + shift, y + 13, CancelBtn->Width(), CancelBtn->Height());
        OKBtn->SetBounds(CancelBtn->Left() - step, y + 13, OKBtn->Width(), OKBtn->Height());
        OKBtn->SetTabStop(true);
        CancelBtn->SetTabStop(true);
        SetClientHeight(OKBtn->Top() + OKBtn->Height() + 9);
    } else {
        int bottom = UserButtonPanel->Visible() ? UserButtonPanel->Top() + UserButtonPanel->Height() : y;
        SetClientHeight(bottom + 9);
    }
}

// Enter closes with OK unless the combo's list is open, where Enter picks an item. Setting Key to
// 0 keeps the focused control and the base handler from acting on it again.
void TQmLookupDlg::KeyDown(Word& Key, TShiftState Shift) {
    TWinControl* active = ActiveControl();
    bool inKeyCombo = active == qmKeyCombo1;
    switch (Key) {
    case VK_RETURN:
        if (inKeyCombo && qmKeyCombo1->DroppedDown()) break;
        if (OKBtn->Visible() && OKBtn->CanFocus()) OKBtn->SetFocus();
        SetModalResult(mrOk);
        Key = 0;
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // In the combo a plain Down opens the list, while Alt+Down and the other navigation keys
        // are left to the combo itself.
        if (inKeyCombo) {
            if (Key == VK_DOWN && !Shift.Contains(ssAlt)) {
                qmKeyCombo1->SetDroppedDown(true);
                Key = 0;
            }
            break;
        }
        // From the search edit the navigation keys scroll the grid, so the user can move through
        // the matches while typing; the grid handles its own keys when it has focus.
        if (active != qmDBGrid1) {
            qmDBGrid1->keyFromEditor(Key, Shift);
            Key = 0;
        }
        break;
    default: break;
    }
    TForm::KeyDown(Key, Shift);
}

// After Enter or Escape in the combo, the list is closed and focus returns to the search edit.
void TQmLookupDlg::KeyUp(Word& Key, TShiftState Shift) {
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && ActiveControl() == qmKeyCombo1) {
        qmKeyCombo1->SetDroppedDown(false);
        if (qmIncrementalSearch1->CanFocus()) qmIncrementalSearch1->SetFocus();
    }
    TForm::KeyUp(Key, Shift);
}

// ---------------------------------------------------------------- running it

bool runLookupDialog(const TQmLookupDialogSettings& Settings) {
    // A null table is accepted: the warning below is shown, the dialog still runs, and the result
    // is false.
    TQmTable* lookup = Settings.LookupTable;
    auto dialog = std::make_unique<TQmLookupDlg>(nullptr);
    dialog->SetCaption(Settings.Caption);
    // The dialog stays on top only when its caller does, so it never opens behind the calling
    // form.
    if (Settings.CallingForm && Settings.CallingForm->FormStyle() == fsStayOnTop) dialog->SetFormStyle(fsStayOnTop);
    TStringList selected;
    if (Settings.Selected) selected.Assign(Settings.Selected);
    // With no given selection, one entry per visible field is built: name, display width, label
    // and whether the field is calculated, separated by tabs, as in "Name\t20\tName\tNo".
    if (selected.Count() == 0) {
        if (!lookup || !lookup->Active()) {
            MessageDlg(SLookupDataSetNotActive, mtWarning, {mbOK});
        } else {
            for (int i = 0; i < lookup->FieldCount(); ++i) {
                TField* field = lookup->Fields()[i];
                if (!field->Visible()) continue;
                selected.Add(field->FieldName() + "\t" + IntToStr(field->DisplayWidth()) + "\t" +
                             field->DisplayLabel() + "\t" + (field->Calculated() ? "Yes" : "No"));
            }
        }
    }
    TQmDBGrid* grid = dialog->qmDBGrid1;
    grid->SetOptions(Settings.GridOptions);
    grid->SetColor(Settings.GridColor);
    grid->SetTitleAlignment(Settings.TitleAlignment);
    dialog->SetSelected(selected);
    dialog->DataSource1->SetDataSet(lookup);
    // The selection is applied before showing so that the grid's columns match it; reapplyColumns
    // applies it again on show.
    if (lookup && lookup->Active() && selected.Count() > 0) Qmqbe::ApplySelectedFields(lookup, selected);
    dialog->qmKeyCombo1->SetDataSource(dialog->DataSource1);
    if (Settings.Options.Contains(opFixFirstColumn)) grid->SetFixedCols(1);
    dialog->UserButton1->SetCaption(Settings.UserButton1Caption);
    dialog->UserButton2->SetCaption(Settings.UserButton2Caption);
    dialog->OnUserButton1Click = Settings.OnUserButton1Click;
    dialog->OnUserButton2Click = Settings.OnUserButton2Click;
    dialog->OnInitDialog = Settings.OnInitDialog;
    dialog->SetInitialSearch(Settings.InitialSearch);
    dialog->SetMaxWidth(Settings.MaxWidth);
    dialog->SetMaxHeight(Settings.MaxHeight);
    dialog->SetDialogOptions(Settings.Options);
    dialog->qmIncrementalSearch1->SetCharCase(Settings.CharCase);
    int result = mrCancel;
    // The table is detached from the dialog's source on both paths, before the dialog is
    // destroyed, so it no longer feeds the dialog's controls once this returns.
    try {
        result = dialog->ShowModal();
    } catch (...) {
        dialog->DataSource1->SetDataSet(nullptr);
        throw;
    }
    dialog->DataSource1->SetDataSet(nullptr);
    // OK on an empty table, or with no record to stand on, picks nothing.
    bool onRecord = lookup && lookup->Active() && !lookup->IsEmpty() && !(lookup->Bof() && lookup->Eof());
    // True tells the caller that the lookup table's cursor now stands on the record the user
    // chose.
    return result == mrOk && onRecord;
}
