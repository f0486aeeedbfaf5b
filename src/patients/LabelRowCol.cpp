/*
 * Finds the row and column where label printing starts on a partly used sheet. askLabelStart
 * resets the start to 1,1, creates the dialog with the sheet size and shows it modally. OKBtnClick
 * reads both masked edits, refuses a position off the sheet by keeping the dialog open, and
 * otherwise stores LabelStartRow and LabelStartColumn. firstLabelSlot turns a row and column into
 * a 1-based slot number.
 */
#include "patients/LabelRowCol.h"

#include <memory>

#include "base/SysUtils.h"
#include "ui/Dialogs.h"
#include "ui/FormKit.h"
#include "ui/Mask.h"
#include "ui/StdCtrls.h"

int LabelStartRow = 1;
int LabelStartColumn = 1;

namespace {

// The mask takes two digits and shows unfilled places as spaces.
const char* const TwoDigitMask = "99;1; ";
const char* const FirstPosition = "1 ";

}  // namespace

int labelStartFromText(const std::string& Text) {
    int value = 0;
    // Trim strips the mask's padding. Unreadable text and values below 1 both give 1.
    if (!TryStrToInt(Trim(Text), value) || value < 1)
        return 1;
    return value;
}

// For example, row 2, column 3 on a sheet 3 across gives (2-1)*3+3 = 6.
int firstLabelSlot(int Row, int Column, int Across) { return (Row - 1) * Across + Column; }

TLabelRowColDlg::TLabelRowColDlg(TComponent* AOwner) : TForm(AOwner) {
    frameDialog(this, "Labels");
    SetBounds(0, 0, 232, 176);
    Label1 = place<TLabel>(this, 24, 16, 180, 16, "Start label printing at:");
    RowLabel = place<TLabel>(this, 40, 48, 60, 16, "Row");
    ColumnLabel = place<TLabel>(this, 120, 48, 60, 16, "Column");
    RowEdit = place<TMaskEdit>(this, 40, 66, 40, 21);
    ColumnEdit = place<TMaskEdit>(this, 120, 66, 40, 21);
    for (TMaskEdit* edit : {RowEdit, ColumnEdit}) {
        edit->SetEditMask(TwoDigitMask);
        edit->SetText(FirstPosition);
    }
    RowLabel->SetFocusControl(RowEdit);
    ColumnLabel->SetFocusControl(ColumnEdit);
    OKBtn = place<TBitBtn>(this, 30, 104, 75, 25);
    OKBtn->SetKind(bkOK);
    // Escape reaches it: the dialog closes and nothing is printed.
    CancelBtn = place<TBitBtn>(this, 120, 104, 75, 25);
    CancelBtn->SetKind(bkCancel);
    bindEvent(OKBtn->OnClick, this, &TLabelRowColDlg::OKBtnClick);
}

void TLabelRowColDlg::OKBtnClick(TObject*) {
    const int row = labelStartFromText(RowEdit->Text());
    const int column = labelStartFromText(ColumnEdit->Text());
    // Values below 1 have already become 1, so only the upper bounds need a check.
    if (row > SheetRows || column > SheetColumns) {
        MessageDlg("The sheet has " + IntToStr(SheetRows) + " rows of " + IntToStr(SheetColumns) +
                       " labels: start at a row from 1 to " + IntToStr(SheetRows) + " and a column from 1 to " +
                       IntToStr(SheetColumns) + ".",
                   mtError, {mbOK});
        // mrNone cancels the OK button's modal result, so the dialog stays open.
        SetModalResult(mrNone);
        return;
    }
    LabelStartRow = row;
    LabelStartColumn = column;
}

bool askLabelStart(TComponent* Owner, int Rows, int Columns) {
    // The reset leaves 1,1 in place when the dialog is closed without OK.
    LabelStartRow = 1;
    LabelStartColumn = 1;
    std::unique_ptr<TLabelRowColDlg> dialog(CreateForm<TLabelRowColDlg>(Owner));
    dialog->SheetRows = Rows;
    dialog->SheetColumns = Columns;
    // The unique_ptr frees the dialog after ShowModal, and the function returns true only for
    // mrOk.
    return dialog->ShowModal() == mrOk;
}
