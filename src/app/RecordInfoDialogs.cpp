/*
 * Builds six small record dialogs from one base that lays out caption-and-edit rows, puts an OK
 * button centred at the bottom and a hidden Cancel button, and saves the current record of the
 * bound data source when OK is pressed. Two layout classes place their rows from a table of
 * TRecordInfoRow: two edits over a combo box, or four edits. Each concrete dialog picks its data
 * source, captions, fields and limits, then changes visibility, read-only state or position. OK
 * saves, then closes; the close saves again only a change the disk refused, then frees the form.
 * registerRecordInfoDialogs registers the classes by name and allows only one open instance of
 * each.
 */
#include "app/RecordInfoDialogs.h"

#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "ui/Application.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"

namespace {

// Labels start at x 16 and edits at x 128, so a label is 128 - 16 - 4 = 108 pixels wide and ends 4
// pixels before its edit.
constexpr int LabelLeft = 16;
constexpr int EditLeft = 128;
using FormLayout::RowHeight;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
// The rows of the two layouts; the dialog's width, and its height beside
// its rows.
constexpr int FirstRowTop = 16;
// Rows start at 16 and are 32 apart, giving tops of 16, 48, 80 and 112 for the four-row layout.
constexpr int RowStep = 32;
constexpr int DialogWidth = 392;
// Height left for the frame, margins and button row: the three-row layout is 74 + 3 * 32 = 170
// high, the four-row layout 74 + 4 * 32 = 202.
constexpr int DialogFrame = 74;

// Shown by the OK handler when the table's controls are disabled; the dialog then stays open.
const char* const NotSavedWhileHeld =
    "What was typed could not be saved: the table is held by another task. Nothing was saved; press OK again "
    "when it has finished.";

}  // namespace

// ---------------------------------------------------------------- TRecordInfoDlg

TRecordInfoDlg::TRecordInfoDlg(TComponent* AOwner, const std::string& Caption, TDataSource* Source, int Width,
                               int Height)
    : TForm(AOwner), source_(Source) {
    SetCaption(Caption);
    SetBorderStyle(bsDialog);
    SetBounds(0, 0, Width, Height);
    // Places the buttons 12 pixels above the bottom of the client area, so their row follows the
    // height each layout passes in.
    const int buttonTop = ClientHeight() - ButtonHeight - 12;
    BitBtn1 = place<TBitBtn>(this, (ClientWidth() - ButtonWidth) / 2, buttonTop, ButtonWidth, ButtonHeight);
    BitBtn1->SetKind(bkOK);
    // The dialog closes itself once the record is safely posted.
    BitBtn1->SetModalResult(mrNone);
    // Cancel sits 16 pixels in from the right edge but is hidden and disabled, so OK and the
    // window's own close are the only ways out.
    BitBtn2 = place<TBitBtn>(this, ClientWidth() - ButtonWidth - 16, buttonTop, ButtonWidth, ButtonHeight);
    BitBtn2->SetKind(bkCancel);
    BitBtn2->SetVisible(false);
    BitBtn2->SetEnabled(false);
    bindEvent(BitBtn1->OnClick, this, &TRecordInfoDlg::BitBtn1Click);
    bindEvent(BitBtn2->OnClick, this, &TRecordInfoDlg::BitBtn2Click);
    bindFormHandlers(this);
}

// Null when the dialog was given no source or the source has no dataset; both handlers then skip
// saving.
TDataSet* TRecordInfoDlg::dataSet() const { return source_ ? source_->DataSet() : nullptr; }

TDBEdit* TRecordInfoDlg::addEdit(TLabel*& Label, const std::string& Caption, int Top, const std::string& Field,
                                 int MaxLength, int Width) {
    // Top + 3 lines up the 13-pixel label's text with the edit's text.
    Label = place<TLabel>(this, LabelLeft, Top + 3, EditLeft - LabelLeft - 4, 13, Caption);
    auto* edit = FormLayout::edit(this, EditLeft, Top, Width, source_, Field, MaxLength);
    Label->SetFocusControl(edit);
    return edit;
}

TDBComboBox* TRecordInfoDlg::addCombo(TLabel*& Label, const std::string& Caption, int Top, const std::string& Field,
                                      const std::vector<std::string>& Items, int Width) {
    Label = place<TLabel>(this, LabelLeft, Top + 3, EditLeft - LabelLeft - 4, 13, Caption);
    auto* combo = placeBound<TDBComboBox>(this, EditLeft, Top, Width, RowHeight, source_, Field);
    for (const std::string& item : Items)
        combo->Items()->Add(item);
    Label->SetFocusControl(combo);
    return combo;
}

void TRecordInfoDlg::BitBtn1Click(TObject*) {
    // An inactive or missing dataset has nothing to save, so OK just closes.
    if (TDataSet* data = dataSet(); data && data->Active()) {
        // While the table's controls are held off, what the edits hold cannot reach the record.
        if (data->ControlsDisabled()) {
            MessageDlg(NotSavedWhileHeld, mtError, {mbOK});
            return;
        }
        // A failed save is shown and returns before Close, so the dialog stays open and keeps what
        // was typed.
        try {
            data->PostOwnChange();
        } catch (const Exception& e) {
            Application->ShowException(e);
            return;
        }
    }
    // Close runs FormClose, which frees the form.
    Close();
}

void TRecordInfoDlg::BitBtn2Click(TObject*) { Close(); }

void TRecordInfoDlg::FormClose(TObject*, TCloseAction& Action) {
    // A change the disk refused is never let go unasked: the close saves it
    // or, refused again, asks whether to close without saving (TForm).
    if (TDataSet* data = dataSet(); data && data->Active() && data->ChangeRefused())
        data->PostOwnChange();
    // caFree destroys the form once the close finishes, so nothing may use it after Close returns.
    Action = caFree;
}

// ---------------------------------------------------------------- the two layouts

TEditsComboInfoDlg::TEditsComboInfoDlg(TComponent* AOwner, const std::string& Caption, TDataSource* Source,
                                       const TRecordInfoRow (&Edits)[2], const TRecordInfoRow& Combo,
                                       const std::vector<std::string>& Items)
    : TRecordInfoDlg(AOwner, Caption, Source, DialogWidth, DialogFrame + 3 * RowStep) {
    // The pointer arrays let one loop fill the named members in row order: row i gets Label(i+1)
    // and DBEdit(i+1).
    TLabel** labels[] = {&Label1, &Label2};
    TDBEdit** edits[] = {&DBEdit1, &DBEdit2};
    for (int i = 0; i < 2; ++i)
        *edits[i] = addEdit(*labels[i], Edits[i].Caption, FirstRowTop + i * RowStep, Edits[i].Field,
                            Edits[i].MaxLength, Edits[i].Width);
    // The combo takes the third row, at 16 + 2 * 32 = 80.
    DBComboBox1 = addCombo(Label3, Combo.Caption, FirstRowTop + 2 * RowStep, Combo.Field, Items, Combo.Width);
}

TFourEditsInfoDlg::TFourEditsInfoDlg(TComponent* AOwner, const std::string& Caption, TDataSource* Source,
                                     const TRecordInfoRow (&Edits)[4])
    : TRecordInfoDlg(AOwner, Caption, Source, DialogWidth, DialogFrame + 4 * RowStep) {
    TLabel** labels[] = {&Label1, &Label2, &Label3, &Label4};
    TDBEdit** edits[] = {&DBEdit1, &DBEdit2, &DBEdit3, &DBEdit4};
    for (int i = 0; i < 4; ++i)
        *edits[i] = addEdit(*labels[i], Edits[i].Caption, FirstRowTop + i * RowStep, Edits[i].Field,
                            Edits[i].MaxLength, Edits[i].Width);
}

// ---------------------------------------------------------------- the six dialogs

TCPTCodeInfoDlg::TCPTCodeInfoDlg(TComponent* AOwner)
    : TEditsComboInfoDlg(AOwner, "CPT Code Information", DataModule1->CPTCodeSource,
                         {{"CPT Code", "ID", 5, 64}, {"Description", "DESC", 30, 225}},
                         {"Category", "CATEGORY", 0, 225}, {}) {}

// Unlike the procedure-code dialog, which gets an empty item list, this combo gets one empty item.
TDiagCodeInfoDlg::TDiagCodeInfoDlg(TComponent* AOwner)
    : TEditsComboInfoDlg(AOwner, "Diagnosis Code Information", DataModule1->DiagCodeSource,
                         // The code's edit is as long as the field: five would cut the longer codes.
                         {{"Diagnosis Code", "ID", 6, 64}, {"Description", "DESC", 30, 225}},
                         {"Category", "CATEGORY", 0, 225}, {""}) {
    SetPosition(poScreenCenter);
}

TPersonnelInfoDlg::TPersonnelInfoDlg(TComponent* AOwner)
    : TFourEditsInfoDlg(AOwner, "Personnel Info", DataModule1->PersonnelSource,
                        {{"Name", "NAME", 30, 225}, {"ID", "ID", 0, 64}, {"Indexed as", "RECNAME", 30, 225},
                         {"Signature Filename", "SIGFILE", 30, 225}}) {
    // The fourth row, the signature file name, is built and bound like the others but hidden.
    Label4->SetVisible(false);
    DBEdit4->SetVisible(false);
}

// Every control is read-only, so OK posts no typed change here; the four items are the choices the
// type combo lists.
TAccountInfoDlg::TAccountInfoDlg(TComponent* AOwner)
    : TEditsComboInfoDlg(AOwner, "Account Info", DataModule1->AccountSource,
                         {{"Account Name", "NAME", 25, 193}, {"Balance", "BALANCE", 0, 97}},
                         {"Account Type", "TYPE", 0, 193},
                         {"Accounts Receivable", "Sales", "Sales Tax Payable", "Undeposited Funds"}) {
    DBEdit1->SetReadOnly(true);
    DBEdit2->SetReadOnly(true);
    DBComboBox1->SetReadOnly(true);
}

// Placed by hand instead of by a layout class, because the second address line and the state and
// zip edits have no label of their own.
TInsCompInfoDlg::TInsCompInfoDlg(TComponent* AOwner)
    : TRecordInfoDlg(AOwner, "Insurance Company Information", DataModule1->InsCompSource, 408, 298) {
    DBEdit1 = addEdit(Label1, "ID", 16, "ID", 0, 64);
    DBEdit1->SetReadOnly(true);
    DBEdit2 = addEdit(Label2, "Name", 48, "NAME", 25, 193);
    DBEdit3 = addEdit(Label3, "Address", 80, "ADDR", 25, 193);
    // The second address edit sits 26 pixels under the first, closer than the 32-pixel row step,
    // and reads as part of the Address row.
    DBEdit4 = placeBound<TDBEdit>(this, EditLeft, 106, 193, RowHeight, source_, "ADDR2");
    DBEdit4->SetMaxLength(25);
    DBEdit5 = addEdit(Label4, "City/State/Zip", 138, "CITY", 15, 121);
    // The city edit runs from 128 to 249; state starts at 253 and ends at 281, and zip starts at
    // 285, leaving 4-pixel gaps.
    DBEdit6 = placeBound<TDBEdit>(this, EditLeft + 125, 138, 28, RowHeight, source_, "STATE");
    DBEdit6->SetMaxLength(2);
    DBEdit7 = placeBound<TDBEdit>(this, EditLeft + 157, 138, 88, RowHeight, source_, "ZIP");
    DBEdit7->SetMaxLength(10);
    DBEdit8 = addEdit(Label5, "Contact", 170, "CONTACT", 24, 193);
    DBEdit9 = addEdit(Label6, "Phone", 202, "PHONE", 13, 105);
}

TPatternInfoDlg::TPatternInfoDlg(TComponent* AOwner)
    : TFourEditsInfoDlg(AOwner, "Pattern Information", DataModule1->PatternSource,
                        {{"ID", "ID", 0, 97}, {"Description", "DESC", 0, 225}, {"Manufacturer", "MANF", 0, 225},
                         {"Location", "LOC", 0, 225}}) {
    SetPosition(poScreenCenter);
}

void registerRecordInfoDialogs() {
    // The class names below must match the registered classes' names, or the single-instance rule
    // would not apply to the dialog.
    RegisterClasses<TCPTCodeInfoDlg, TDiagCodeInfoDlg, TPersonnelInfoDlg, TAccountInfoDlg, TInsCompInfoDlg,
                    TPatternInfoDlg>();
    // Each edits its table's current record: a second one would show the
    // same record twice, so an Edit on it brings the open one forward.
    for (const char* dialog : {"TCPTCodeInfoDlg", "TDiagCodeInfoDlg", "TPersonnelInfoDlg", "TAccountInfoDlg",
                               "TInsCompInfoDlg", "TPatternInfoDlg"})
        registerSingleInstance(dialog);
}
