/*
 * Turns the lookup combo's button into a three-dot button that opens a lookup dialog in place of
 * the drop-down list. DropDown checks that the lookup table is open and positions it on the
 * combo's current value. runDialog then fills a copy of the stored dialog_ settings with the form,
 * table, selection and events, and runs the dialog. A picked record is written back either by
 * copying link values or by putting the key's text into the data field. OnCloseUp receives the
 * dialog's result.
 */
#include "controls/Qmdbdlg.h"

#include "base/SysUtils.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "xbase/Qmqbe.h"

TQmDBLookupComboDlg::TQmDBLookupComboDlg(TComponent* AOwner) : TQmDBCustomLookupCombo(AOwner) {
    Button()->SetGlyph(*GetGlyph());
}

void TQmDBLookupComboDlg::DrawButton(TCanvas* Canvas, const TRect& Rect, bool& DefaultPaint, TControlState State,
                                     bool Pressed) {
    const bool pushed = paintButtonFace(Canvas, Rect, State, Pressed);
    // Three black squares in a row, centred.
    int side = std::max(1, Rect.Width() / 8);
    // Five squares' width holds three squares with one-square gaps, and a pushed face shifts the
    // dots one pixel right and down. For example, a 16-wide button gives side 2 and a dot row 10
    // wide, so the dots start 3 in.
    int left = Rect.Left + (Rect.Width() - 5 * side) / 2 + (pushed ? 1 : 0);
    int top = Rect.Top + (Rect.Height() - side) / 2 + (pushed ? 1 : 0);
    Canvas->Brush()->SetColor(clBlack);
    for (int i = 0; i < 3; ++i) Canvas->FillRect(Bounds(left + 2 * i * side, top, side, side));
    DefaultPaint = false;
}

TBitmap* TQmDBLookupComboDlg::GetGlyph() {
    // Built on the first call and shared by every instance afterwards. Each row repeats two black
    // pixels and then two button-face pixels, so x = 0, 1, 4, 5 and 8 are black.
    static TBitmap* dots = [] {
        auto* bitmap = new TBitmap(9, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x) bitmap->Canvas()->SetPixels(x, y, (x % 4) < 2 ? clBlack : clBtnFace);
        return bitmap;
    }();
    return dots;
}

bool TQmDBLookupComboDlg::runDialog() {
    TQmLookupDialogSettings settings = dialog_;
    settings.CallingForm = GetParentForm(this);
    settings.LookupTable = LookupTable();
    settings.Selected = Selected();
    // The combo's text seeds the dialog's search only when typing opened the drop-down.
    settings.InitialSearch = typingDropDown_ ? Text() : std::string();
    settings.CharCase = CharCase();
    settings.OnUserButton1Click = OnUserButton1Click;
    settings.OnUserButton2Click = OnUserButton2Click;
    settings.OnInitDialog = OnInitDialog;
    return runLookupDialog(settings);
}

void TQmDBLookupComboDlg::DropDown() {
    TQmTable* table = LookupTable();
    // With no table, or a closed one, a warning is shown and the button is released before
    // returning.
    if (!table || !table->Active()) {
        MessageDlg(table ? SLookupTableNotActive : SNoLookupTable, mtWarning, {mbOK});
        releaseButton();
        return;
    }
    if (OnDropDown) OnDropDown(this);
    TQmPopupGrid* grid = PopupGrid();
    addLookupColumn();
    TDataSet* data = DataSource() ? DataSource()->DataSet() : nullptr;
    if (isLookupLinkField()) {
        Qmqbe::LocateLookupRecord(Field()->DataSet(), Field()->FieldName(), table);
        Qmtable::SelectIndexForFirstField(table, *Selected());
        bool ok = runDialog();
        // Link values are copied only after OK, and while the data set's controls are disabled.
        withControlsDisabled(data, [&] {
            if (ok) copyLinkValues();
        });
        fireCloseUp(data, ok);
    } else {
        TField* key = grid->KeyField();
        std::string value = LookupValue();
        // The table is searched only when the combo holds a value that differs from the grid's
        // current key. The key takes one value per lookup field, up to three.
        if (!value.empty() && key && key->AsString() != value) {
            Qmtable::SelectIndexForFields(table, LookupField());
            std::vector<Variant> keys{Variant(value)};
            if (grid->LookupFieldCount() >= 2) keys.emplace_back(grid->SecondValue());
            if (grid->LookupFieldCount() >= 3) keys.emplace_back(grid->ThirdValue());
            table->FindKey(keys);
        }
        // The index is switched to the first selected field after positioning, so the dialog opens
        // on the found record.
        Qmtable::SelectIndexForFirstField(table, *Selected());
        bool ok = runDialog();
        if (ok && !LookupField().empty() && key) {
            std::string picked = key->EditText();
            dataLink_.Edit();
            // Only a field that may take the value gets it.
            if (!Field() || dataLink_.Editing()) {
                takeCurrentRecord();
                SetText(grid->DisplayValue());
                dataLink_.Modified();
                if (Field()) Field()->SetAsString(picked);
            }
        }
        fireCloseUp(data, ok);
    }
    // A drop-down-list or auto-drop combo gets its whole text selected after the dialog.
    if (Style() == csDropDownList || AutoDropDown()) SelectAll();
    releaseButton();
}
