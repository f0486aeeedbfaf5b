// The claim dialog: its pages, the service rows' totals and the handlers
// that enable the boxes depending on others.
#include "patients/ClaimDialog.h"

#include <filesystem>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "base/SysUtils.h"
#include "controls/ControlKit.h"
#include "controls/DBKing.h"
#include "controls/KingPop.h"
#include "controls/Qmdbgrid.h"
#include "controls/qmdblook.h"
#include "base/DateTime.h"
#include "data/DataSet.h"
#include "data/Fields.h"
#include "data/Variant.h"
#include "patients/ClaimPages.h"
#include "patients/DiagnosisDlg.h"
#include "patients/EBillWriter.h"
#include "patients/HcfaPrint.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "reporting/RSPrinter.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

using namespace FormLayout;
using ClaimPages::TBoxKind;

namespace {

constexpr int ServiceRows = 6;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 27;

// Every method reaches the shared claim and service-row tables through these two accessors, so the
// dialog always works on whichever claim the shared claim cursor points to.
TQmTable* claim() { return DataModule1->InsTable; }
TQmTable* rows() { return DataModule1->InsDetailTable; }

// Can be called before any field write: a claim that is already being edited or inserted is left
// in that state, and only a browsing claim is put into edit.
void editClaim() {
    if (claim()->State() != dsEdit && claim()->State() != dsInsert)
        claim()->Edit();
}

// A disabled box also turns button-face grey, so it reads as closed to input, and it turns
// window-coloured again when enabled.
void enableWithColour(TWinControl* Control, bool Enabled) {
    Control->SetEnabled(Enabled);
    Control->SetColor(Enabled ? clWindow : clBtnFace);
}

// A logical field as a "Yes"/"No" radio group in two columns, storing
// "True" or "False".
TDBRadioGroup* yesNoGroup(TWinControl* Parent, int Left, int Top, int Width, TDataSource* Source, const char* Field,
                          const char* Caption) {
    // Items and Values pair up by position, so picking "Yes" stores "True".
    // OtherPlanGroupBoxActive and OutsideLabDBRadioGroupChange test the stored field against
    // exactly "True".
    auto* group = placeBound<TDBRadioGroup>(Parent, Left, Top, Width, 40, Source, Field);
    group->SetCaption(Caption);
    group->SetColumns(2);
    group->Items()->Add("Yes");
    group->Items()->Add("No");
    group->Values()->Add("True");
    group->Values()->Add("False");
    return group;
}

}  // namespace

// Hears every move of the shared claim cursor.
class TInsuranceClaimDlg::TCursorLink : public TDataLink {
public:
    // Holds the dialog as a raw pointer. The destructor detaches the link first, so no
    // notification can reach a dialog that is being destroyed.
    explicit TCursorLink(TInsuranceClaimDlg* Form) : form_(Form) {}

protected:
    // A data change and a scroll both go to claimCursorMoved, which decides whether the dialog
    // follows the cursor to another claim.
    void DataSetChanged() override { form_->claimCursorMoved(); }
    void DataSetScrolled(int) override { form_->claimCursorMoved(); }

private:
    TInsuranceClaimDlg* form_;
};

// The order of steps matters. buildPages creates the signature controls and the LED is placed
// before openClaim, which paints both, and openClaim sets claimNo_ before the cursor link can
// compare against it.
TInsuranceClaimDlg::TInsuranceClaimDlg(TComponent* AOwner) : TForm(AOwner) {
    SetName("InsuranceClaimDlg");
    SetCaption("Health Insurance Claim Form");
    SetBounds(0, 0, 680, 420);
    SetPosition(poScreenCenter);
    // The date boxes bind to the form's first pop-up calendar.
    new TKingPopup(this);

    // The page control fills the client area inside a 6-pixel margin and leaves 50 pixels at the
    // bottom for the button row.
    PageControl1 = place<TPageControl>(this, 6, 6, ClientWidth() - 12, ClientHeight() - 50);
    // Eight tabs. buildPages indexes this array by each box's Page: 3 holds the other-insured
    // group, 5 the services grid, 6 the signer and 7 the outside-lab boxes.
    for (int i = 0; i < 8; ++i) {
        Pages[size_t(i)] = new TTabSheet(this);
        Pages[size_t(i)]->SetCaption(ClaimPages::PageCaptions[i]);
        Pages[size_t(i)]->SetPageControl(PageControl1);
    }
    buildPages();

    // The buttons sit 10 pixels above the bottom at a pitch of 88 (80 wide plus an 8 gap). The
    // 12-pixel LED is offset by 8 to sit centred in the 27-pixel row.
    const int top = ClientHeight() - ButtonHeight - 10;
    OKBitBtn = place<TBitBtn>(this, 8, top, ButtonWidth, ButtonHeight, "&OK");
    PrintBtn = place<TBitBtn>(this, 96, top, ButtonWidth, ButtonHeight, "&Print");
    BitBtn1 = place<TBitBtn>(this, 184, top, ButtonWidth, ButtonHeight, "E-Bill");
    EbilledLED = place<TShape>(this, 270, top + 8, 12, 12);
    EbilledLED->SetShape(stCircle);
    EbilledLED->Brush()->SetColor(clRed);
    CancelBitBtn = place<TBitBtn>(this, 290, top, ButtonWidth, ButtonHeight, "&Cancel");
    CancelBitBtn->SetVisible(false);
    bindEvent(CancelBitBtn->OnClick, this, &TInsuranceClaimDlg::CancelBitBtnClick);
    bindEvent(OKBitBtn->OnClick, this, &TInsuranceClaimDlg::OKBitBtnClick);
    bindEvent(BitBtn1->OnClick, this, &TInsuranceClaimDlg::BitBtn1Click);
    bindEvent(PrintBtn->OnClick, this, &TInsuranceClaimDlg::PrintBtnClick);
    // Printing goes through this component. PrintBtnClick calls its Execute, and its OnPrint
    // handler draws the claim in inch units.
    DazedeVedodev1 = new TDazedeVedodev(this);
    DazedeVedodev1->SetName("DazedeVedodev1");
    DazedeVedodev1->SetUnits(unInch);
    bindEvent(DazedeVedodev1->OnPrint, this, &TInsuranceClaimDlg::DazedeVedodev1Print);
    // The Physician/Supplier page is entered by picking its tab.
    PageControl1->OnChange = [this](TObject* Sender) {
        if (PageControl1->ActivePage() == Pages[6])
            PhysicianTabEnter(Sender);
    };

    // FormCreate: the claim's own rows, at least six of them, and its totals.
    PageControl1->SetActivePage(Pages[0]);
    // The data module calls back into this dialog for charge edits. FormClose and the destructor
    // clear the hook again, so it never points at a freed dialog.
    DataModule1->CalcCharges = [this] { CalcCharges(); };
    openClaim();
    bindFormHandlers(this);
    // Attached last, so the cursor changes made while the first claim is opened and put into edit
    // never reach claimCursorMoved.
    cursorLink_ = std::make_unique<TCursorLink>(this);
    cursorLink_->SetDataSource(DataModule1->InsSource);
}

// The padded claim ID is used as both the low and the high scope bound, so the detail table
// exposes only this claim's service rows.
void TInsuranceClaimDlg::openClaim() {
    claimNo_ = Trim(claim()->FieldByName("ID")->AsString());
    rows()->SetIndexName("ID");
    DataModule1->InsDetailXbase->SetScope(AppUtils::PadLeft(claimNo_, 10), AppUtils::PadLeft(claimNo_, 10));
    ensureSixRows();
    // Reset before the totals are computed, so the first CalcCharges difference starts from this
    // value and not from a charge left over from another claim.
    DataModule1->PreviousCharge = Currency();
    editClaim();
    // The totals are recomputed from the rows. setTotals writes them only when they differ from
    // the stored TOTAL and BALANCE.
    setTotals(sumOfCharges());
    // Red for a blank EBILLED date and lime for any date. DBKingDlg1Change and BitBtn1Click keep
    // the LED in step afterwards.
    EbilledLED->Brush()->SetColor(Trim(claim()->FieldByName("EBILLED")->AsString()).empty() ? clRed : clLime);
    // Remembers the stored signer, so the combo handlers, which fire on change, exit and close-up,
    // act only when the signer really differs.
    signer_ = Trim(claim()->FieldByName("BILLSIGRN")->AsString());
    showSignature(claim()->FieldByName("BILLSIGNAM")->AsString(), claim()->FieldByName("BILLSIGIMG")->AsString());
}

// A burst of cursor notifications schedules only one follow: followPending_ blocks further ones
// until the deferred call runs. Moves to an inserting claim, an empty table or the same claim ID
// are ignored.
void TInsuranceClaimDlg::claimCursorMoved() {
    if (followPending_ || !Visible() || Going())
        return;
    const TQmTable* claims = claim();
    if (!claims->Active() || claims->IsEmpty() || claims->State() == dsInsert ||
        Trim(claims->FieldByName("ID")->AsString()) == claimNo_)
        return;
    followPending_ = true;
    afterUserCommandsWhileAlive([this] {
        followPending_ = false;
        followClaim();
    });
}

// Every condition is checked again, because the user commands run before this call may have hidden
// the dialog or moved the cursor back.
void TInsuranceClaimDlg::followClaim() {
    const TQmTable* claims = claim();
    if (!Visible() || Going() || !claims->Active() || claims->IsEmpty() || claims->State() == dsInsert ||
        Trim(claims->FieldByName("ID")->AsString()) == claimNo_)
        return;
    // Only an idle window is moved (a typed one refuses the move): the rows
    // of the claim it showed are stored as they were edited, so it opens
    // the new claim as its making opened the first.
    rows()->PostOwnChange();
    openClaim();
    FormShow(this);
}

// The cursor link is detached first, so no data notification arrives while members are being torn
// down.
TInsuranceClaimDlg::~TInsuranceClaimDlg() {
    cursorLink_->SetDataSource(nullptr);
    // The diagnosis window goes with the dialog; it must not reach back.
    if (DiagnosisDlg)
        DiagnosisDlg->OnDestroy = nullptr;
    if (DataModule1)
        DataModule1->CalcCharges = nullptr;
}

// One control is created per box description. Page-3 boxes go into the other-insured group box,
// which is built on the first page-3 box, below the yes/no question that enables it.
void TInsuranceClaimDlg::buildPages() {
    TDataSource* source = DataModule1->InsSource;
    for (const ClaimPages::TClaimBox& box : ClaimPages::Boxes()) {
        TWinControl* parent = Pages[size_t(box.Page)];
        if (box.Page == 3) {
            if (!OtherInsuredGroupBox) {
                OtherPlanDBRadioGroup = yesNoGroup(parent, 8, 4, 330, source, "OTHER_INS",
                                                   "11d. Is there another health benefit plan?");
                OtherPlanDBRadioGroup->OnChange = [this](TObject*) { OtherPlanGroupBoxActive(); };
                OtherInsuredGroupBox = place<TGroupBox>(parent, 8, 50, 640, 170, "Other Insured's Information");
            }
            parent = OtherInsuredGroupBox;
        }
        // A YesNo box creates no control here, so control stays null for it.
        TWinControl* control = nullptr;
        switch (box.Kind) {
            case TBoxKind::Edit:
            case TBoxKind::ReadOnly: {
                TDBEdit* e = edit(parent, box.Left, box.Top, box.Width, source, box.Column, box.MaxLength);
                if (box.Kind == TBoxKind::ReadOnly) {
                    e->SetReadOnly(true);
                    e->SetTabStop(false);
                }
                control = e;
                break;
            }
            case TBoxKind::Upper:
                control = upperEdit(parent, box.Left, box.Top, box.Width, source, box.Column, box.MaxLength);
                break;
            case TBoxKind::Date:
                control = placeDateEdit(parent, box.Left, box.Top, source, box.Column);
                break;
            case TBoxKind::List:
                control = list(parent, box.Left, box.Top, box.Width, source, box.Column, ClaimPages::Choices(box));
                break;
            case TBoxKind::Check:
                control = checkBox(parent, box.Left, box.Top, box.Width, box.Caption, source, box.Column);
                break;
            case TBoxKind::Lookup:
                control = placeLookup(parent, box.Left, box.Top, box.Width, box.Column);
                break;
            case TBoxKind::YesNo:
                break;
        }
        TLabel* label = nullptr;
        // Check boxes carry their own caption. The default caption position is 100 pixels left of
        // the box (90 on page 3, which sits inside the group box), plus 50 when the box is at x
        // 250 or beyond: Left 300 on page 0 gives 250, Left 120 gives 20.
        if (box.Kind != TBoxKind::Check && *box.Caption)
            label = caption(parent,
                            box.CaptionLeft >= 0 ? box.CaptionLeft
                                                 : box.Left - (box.Page == 3 ? 90 : 100) + (box.Left >= 250 ? 50 : 0),
                            box.Top, box.Caption, control);
        // Boxes whose handlers are wired below are kept in named members. Each cast assumes the
        // control type that its box kind produced.
        const std::string column = box.Column;
        if (column == "PAID")
            DBEdit46 = static_cast<TDBEdit*>(control);
        else if (column == "COND_AUTO")
            CondAutoAccidentDBCheckBox = static_cast<TDBCheckBox*>(control);
        else if (column == "COND_STATE") {
            CondStateDBEdit = static_cast<TDBEdit*>(control);
            CondStateLabel = label;
        } else if (column.starts_with("DIAG")) {
            // The last character, '1' to '4', becomes index 0 to 3: "DIAG3" gives 2. Its
            // description label is placed 10 pixels right of the combo.
            const int n = column.back() - '1';
            Diagnosis[size_t(n)] = static_cast<TQmDBLookupCombo*>(control);
            DiagnosisLabels[size_t(n)] = place<TLabel>(parent, box.Left + box.Width + 10, box.Top + 3, 300, 15, "");
            Diagnosis[size_t(n)]->OnChange = [this, n](TObject*) { DiagnosisChange(n); };
        } else if (column == "EBILLED") {
            DBKingDlg1 = static_cast<TDBKingDlg*>(control);
            bindEvent(DBKingDlg1->OnChange, this, &TInsuranceClaimDlg::DBKingDlg1Change);
        } else if (column == "TOTAL" || column == "BALANCE") {
            static_cast<TDBEdit*>(control)->SetReadOnly(true);
            static_cast<TDBEdit*>(control)->SetTabStop(false);
        }
    }
    // These bindings need the PAID and COND_AUTO boxes to exist in ClaimPages::Boxes().
    bindEvent(DBEdit46->OnChange, this, &TInsuranceClaimDlg::DBEdit46Change);
    // A mouse-up arrives after the toggle, so the state box is enabled when the box is now checked
    // (Expected true). The key-press handler below passes false, because that box is still
    // unchecked just before it becomes checked.
    CondAutoAccidentDBCheckBox->OnMouseUp = [this](TObject* Sender, TMouseButton, TShiftState, int, int) {
        ChangeCondStateActive(Sender, true);
    };
    // A key press arrives before the box toggles.
    CondAutoAccidentDBCheckBox->OnKeyPress = [this](TObject* Sender, char&) { ChangeCondStateActive(Sender, false); };

    // Box 20, outside lab.
    TWinControl* facility = Pages[7];
    // Box 20: the charges box and its caption are enabled only while OUTSIDELAB holds "True".
    OutsideLabDBRadioGroup = yesNoGroup(facility, 8, 120, 200, source, "OUTSIDELAB", "20. Outside Lab");
    bindEvent(OutsideLabDBRadioGroup->OnChange, this, &TInsuranceClaimDlg::OutsideLabDBRadioGroupChange);
    OutsideLabChargesDBEdit = edit(facility, 110, 170, 90, source, "OUTLABCHGS");
    OutsideLabChargesLabel = caption(facility, 10, 170, "Charges", OutsideLabChargesDBEdit);

    // The lists that copy a patient or a carrier into the claim.
    BitBtn2 = place<TBitBtn>(Pages[0], 330, 37, 70, 23, "Lookup");
    bindEvent(BitBtn2->OnClick, this, &TInsuranceClaimDlg::BitBtn2Click);
    BitBtn3 = place<TBitBtn>(Pages[2], 380, 9, 70, 23, "Lookup");
    bindEvent(BitBtn3->OnClick, this, &TInsuranceClaimDlg::BitBtn3Click);

    // Box 31: the signer chosen from personnel fills the signature.
    bindEvent(qmDBLookupCombo2->OnChange, this, &TInsuranceClaimDlg::qmDBLookupCombo2Change);
    // Exit and close-up run the same handler. Repeat calls do nothing, because the handler
    // compares the signer with signer_.
    bindEvent(qmDBLookupCombo2->OnExit, this, &TInsuranceClaimDlg::qmDBLookupCombo2Change);
    qmDBLookupCombo2->OnCloseUp = [this](TObject* Sender, TQmTable*, TDataSet*, bool) {
        qmDBLookupCombo2Change(Sender);
    };
    // Entering the combo sets the same name index as picking the Physician tab, so the list is
    // ordered by RECNAME.
    bindEvent(qmDBLookupCombo2->OnEnter, this, &TInsuranceClaimDlg::PhysicianTabEnter);
    // Hidden until showSignature loads a picture file.
    SignatureImage = place<TImage>(Pages[6], 110, 190, 200, 60);
    SignatureImage->SetStretch(true);
    SignatureImage->SetVisible(false);
    SignatureLabel = place<TLabel>(Pages[6], 110, 256, 200, 15, "");

    buildServicesGrid();
}

// The combo is created hidden at the form's origin, because the grid's CPT cells use it as their
// editor.
void TInsuranceClaimDlg::buildServicesGrid() {
    // Box 24: the grid's CPT cells take this combo as their editor (the
    // service-row table's ControlType names it).
    CPTCodeDBLookupCombo = placeLookupCombo(this, 0, 0, 80, DataModule1->CPTCodeTable, "ID",
                                            {"ID\t8\tCode", "CATEGORY\t20\tCategory", "DESC\t30\tDescription"});
    CPTCodeDBLookupCombo->SetName("CPTCodeDBLookupCombo");
    CPTCodeDBLookupCombo->SetVisible(false);

    qmDBGrid1 = place<TQmDBGrid>(Pages[5], 6, 6, 648, 232);
    qmDBGrid1->SetName("qmDBGrid1");
    // Each column is a field, a width and a title separated by tabs, the same form the lookup
    // combos use.
    for (const char* column :
         {"DATEFROM\t10\tFrom", "DATETO\t10\tTo", "POS\t3\tPOS", "TOS\t3\tTOS", "CPTCODE\t8\tCPT Code",
          "MODIFIER\t4\tMod", "DIAGCODES\t8\tDiagnosis", "CHARGE\t10\tCharges", "UNITS\t5\tUnits",
          "EPSDT\t5\tEPSDT", "EMG\t3\tEMG", "COB\t3\tCOB", "LOCAL\t10\tLocal"})
        qmDBGrid1->Selected()->Add(column);
    qmDBGrid1->SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                           dgConfirmDelete, dgCancelOnExit});
    qmDBGrid1->SetDataSource(DataModule1->InsDetailSource);
    // A claim keeps its six service rows: the window removes none.
    qmDBGrid1->OnDeleteRecord = TQmDBGrid::deletesNothing;

    Button1 = place<TButton>(Pages[5], 6, 280, 110, 25, "Show Diagnosis");
    bindEvent(Button1->OnClick, this, &TInsuranceClaimDlg::Button1Click);
}

TWinControl* TInsuranceClaimDlg::placeLookup(TWinControl* Parent, int Left, int Top, int Width,
                                             const std::string& Column) {
    if (Column.starts_with("DIAG"))
        return ClaimDiagnosis::placeCombo(Parent, Left, Top, Width, Column.back() - '1');
    qmDBLookupCombo2 = placeLookupCombo(Parent, Left, Top, Width, DataModule1->PersonnelTable, "RECNAME",
                                        {"RECNAME\t30\tName"}, DataModule1->InsSource, Column);
    qmDBLookupCombo2->SetName("qmDBLookupCombo2");
    return qmDBLookupCombo2;
}

// Counts the scoped rows and appends blank rows that carry the claim ID until there are six: 2
// rows get 4 appended, and 8 rows get none appended and none removed. The cursor ends on the first
// row.
void TInsuranceClaimDlg::ensureSixRows() {
    int count = 0;
    for (rows()->First(); !rows()->Eof(); rows()->Next())
        ++count;
    for (; count < ServiceRows; ++count) {
        rows()->Append();
        rows()->FieldByName("ID")->SetAsString(claimNo_);
        rows()->Post();
    }
    rows()->First();
}

// A bookmark returns the row cursor to where it was, so the grid's current row does not jump while
// the charges are summed.
Currency TInsuranceClaimDlg::sumOfCharges() {
    Currency total;
    TBookmark at = rows()->GetBookmark();
    for (rows()->First(); !rows()->Eof(); rows()->Next())
        total += rows()->FieldByName("CHARGE")->AsCurrency();
    rows()->GotoBookmark(at);
    rows()->FreeBookmark(at);
    return total;
}

// runningTotal_ is updated even when nothing is written, so CalcCharges keeps adding from the
// current sum. The balance is Total minus PAID: 150 minus 40 gives 110.
void TInsuranceClaimDlg::setTotals(Currency Total) {
    runningTotal_ = Total;
    const Currency balance = Total - claim()->FieldByName("PAID")->AsCurrency();
    // Totals as stored change nothing: a claim opened and closed untouched writes nothing.
    if (claim()->FieldByName("TOTAL")->AsCurrency() == Total && claim()->FieldByName("BALANCE")->AsCurrency() == balance)
        return;
    editClaim();
    claim()->FieldByName("TOTAL")->SetAsCurrency(Total);
    claim()->FieldByName("BALANCE")->SetAsCurrency(balance);
}

// Incremental: with a running total of 150, a previous charge of 20 and a new charge of 35, the
// total becomes 165. PreviousCharge is then 35, so a repeat call with the same charge adds 0.
void TInsuranceClaimDlg::CalcCharges() {
    // The row's new charge replaces the one it held before the edit.
    setTotals(runningTotal_ + (rows()->FieldByName("CHARGE")->AsCurrency() - DataModule1->PreviousCharge));
    DataModule1->PreviousCharge = rows()->FieldByName("CHARGE")->AsCurrency();
}

// Only the balance follows a change to the paid amount. The stored TOTAL is taken as it is, not
// summed again.
void TInsuranceClaimDlg::DBEdit46Change(TObject*) {
    const Currency balance = claim()->FieldByName("TOTAL")->AsCurrency() - claim()->FieldByName("PAID")->AsCurrency();
    if (claim()->FieldByName("BALANCE")->AsCurrency() == balance)
        return;
    editClaim();
    claim()->FieldByName("BALANCE")->SetAsCurrency(balance);
}

// Sets every dependent box from the current claim's fields. followClaim calls it again after
// switching claims.
void TInsuranceClaimDlg::FormShow(TObject*) {
    ChangeCondStateActive(CondAutoAccidentDBCheckBox, true);
    OtherPlanGroupBoxActive();
    OutsideLabDBRadioGroupChange(OutsideLabDBRadioGroup);
    for (int i = 0; i < 4; ++i)
        DiagnosisChange(i);
}

// Posts any pending row and claim edits, drops the row scope so other users of the detail table
// see all rows, unhooks CalcCharges and frees the form.
void TInsuranceClaimDlg::FormClose(TObject*, TCloseAction& Action) {
    rows()->PostOwnChange();
    claim()->PostOwnChange();
    DataModule1->InsDetailXbase->SetScope("", "");
    DataModule1->CalcCharges = nullptr;
    Action = caFree;
}

void TInsuranceClaimDlg::OKBitBtnClick(TObject*) { Close(); }

// A claim already e-billed needs confirmation. The rows are posted first so the writer reads
// stored rows, and the LED turns lime only if the submission filled EBILLED.
void TInsuranceClaimDlg::BitBtn1Click(TObject*) {
    const std::string ebilled = Trim(claim()->FieldByName("EBILLED")->AsString());
    if (!ebilled.empty() &&
        MessageDlg("This claim was submitted for Electronic Billing on " + ebilled + ".  Submit again?",
                   mtInformation, {mbYes, mbNo}) != mrYes)
        return;
    rows()->PostOwnChange();
    SubmitEBill(claim(), rows(), DataModule1->DataDirectory);
    if (!Trim(claim()->FieldByName("EBILLED")->AsString()).empty())
        EbilledLED->Brush()->SetColor(clLime);
}

// The date question is asked whether or not the claim was printed just now.
void TInsuranceClaimDlg::PrintBtnClick(TObject*) {
    const std::string printed = Trim(claim()->FieldByName("PRINTED")->AsString());
    if (printed.empty() ||
        MessageDlg("This claim was last printed on " + printed + ".  Print again?", mtInformation, {mbYes, mbNo}) ==
            mrYes) {
        rows()->PostOwnChange();
        DazedeVedodev1->Execute();
    }
    if (MessageDlg("Update the 'Submitted by Printed HCFA-1500 Form' date?", mtInformation, {mbYes, mbNo}) ==
        mrYes) {
        editClaim();
        claim()->FieldByName("PRINTED")->SetAsDateTime(Date());
    }
}

void TInsuranceClaimDlg::DazedeVedodev1Print(TObject*) {
    Hcfa1500::printClaim(*DazedeVedodev1, claim(), rows(), DataModule1->DataDirectory);
}

// The state box is enabled when the check box's state equals Expected. That lets the mouse and key
// handlers judge a toggle from opposite sides.
void TInsuranceClaimDlg::ChangeCondStateActive(TObject*, bool Expected) {
    const bool active = CondAutoAccidentDBCheckBox->Checked() == Expected;
    CondStateLabel->SetEnabled(active);
    enableWithColour(CondStateDBEdit, active);
}

void TInsuranceClaimDlg::OtherPlanGroupBoxActive() {
    const bool active = claim()->FieldByName("OTHER_INS")->AsString() == "True";
    OtherInsuredGroupBox->SetEnabled(active);
    OtherInsuredGroupBox->Font()->SetColor(active ? clWindowText : clInactiveCaption);
}

void TInsuranceClaimDlg::OutsideLabDBRadioGroupChange(TObject*) {
    const bool active = claim()->FieldByName("OUTSIDELAB")->AsString() == "True";
    OutsideLabChargesLabel->SetEnabled(active);
    enableWithColour(OutsideLabChargesDBEdit, active);
}

// The label shows ClaimDiagnosis's description of the combo's current text.
void TInsuranceClaimDlg::DiagnosisChange(int Index) {
    DiagnosisLabels[size_t(Index)]->SetCaption(ClaimDiagnosis::description(Diagnosis[size_t(Index)]->Text()));
}

// Reads the signer from the claim's BILLSIGRN field, not from the combo text. A blank signer or
// one not found clears only the displayed signature, and the stored name, image and date stay.
void TInsuranceClaimDlg::qmDBLookupCombo2Change(TObject*) {
    const std::string signer = Trim(claim()->FieldByName("BILLSIGRN")->AsString());
    // Typing, or the claim's own signer shown again, chooses nothing.
    if (signer == signer_)
        return;
    signer_ = signer;
    TDataSet* people = DataModule1->PersonnelTable;
    // The match ignores case. On success the personnel table is left on the signer, whose NAME and
    // SIGFILE are copied below.
    if (signer.empty() || !people->Active() || !people->Locate("RECNAME", Variant(signer), {loCaseInsensitive})) {
        showSignature("", "");
        return;
    }
    editClaim();
    claim()->FieldByName("BILLSIGNAM")->SetAsString(people->FieldByName("NAME")->AsString());
    claim()->FieldByName("BILLSIGIMG")->SetAsString(people->FieldByName("SIGFILE")->AsString());
    claim()->FieldByName("BILLSIGDAT")->SetAsDateTime(Date());
    showSignature(people->FieldByName("NAME")->AsString(), people->FieldByName("SIGFILE")->AsString());
}

// The error_code overload makes a missing or unreadable path count as no file instead of throwing.
// The image is shown only when the file exists and loads.
void TInsuranceClaimDlg::showSignature(const std::string& Name, const std::string& File) {
    SignatureLabel->SetCaption(Trim(Name));
    const std::string file = Trim(File);
    std::error_code error;
    bool shown = false;
    if (!file.empty() && std::filesystem::is_regular_file(file, error)) {
        try {
            SignatureImage->Picture()->LoadFromFile(file);
            shown = true;
        } catch (const std::exception&) {
            // A file that is no picture shows none.
        }
    }
    SignatureImage->SetVisible(shown);
}

// The "RecName" index orders personnel by name for the signer combo.
void TInsuranceClaimDlg::PhysicianTabEnter(TObject*) { DataModule1->PersonnelTable->SetIndexName("RecName"); }

// Opens the patient lookup list modelessly. BitBtn3Click below does the same for insurance
// companies.
void TInsuranceClaimDlg::BitBtn2Click(TObject*) {
    OpenForm(this, {.ClassName = "TPatientLookupList4", .Caption = "Patient Lookup", .Style = osShow});
}

void TInsuranceClaimDlg::BitBtn3Click(TObject*) {
    OpenForm(this, {.ClassName = "TInsCompLookupList1", .Caption = "Insurance Companies", .Style = osShow});
}

void TInsuranceClaimDlg::DBKingDlg1Change(TObject*) {
    // The marker follows the e-billed date: red while the claim was never
    // captured, lime once it was.
    const bool ebilled = !Trim(claim()->FieldByName("EBILLED")->AsString()).empty();
    EbilledLED->Brush()->SetColor(ebilled ? clLime : clRed);
}

// Cancel discards unposted claim edits. The service rows are already stored, so the totals are set
// from them again, which puts the claim back into edit when they differ.
void TInsuranceClaimDlg::CancelBitBtnClick(TObject*) {
    claim()->Cancel();
    // The service rows are stored as they are edited; the claim's totals
    // stay those of its rows.
    const Currency total = sumOfCharges();
    if (claim()->FieldByName("TOTAL")->AsCurrency() != total ||
        claim()->FieldByName("BALANCE")->AsCurrency() != total - claim()->FieldByName("PAID")->AsCurrency())
        setTotals(total);
    Close();
}

// At most one diagnosis window exists at a time. Its OnDestroy clears the pointer so the next
// click builds a new one, and the destructor unhooks that handler.
void TInsuranceClaimDlg::Button1Click(TObject*) {
    if (!DiagnosisDlg) {
        DiagnosisDlg = new TDiagnosisDlg(this);
        DiagnosisDlg->OnDestroy = [this](TObject*) { DiagnosisDlg = nullptr; };
    }
    DiagnosisDlg->Show();
    DiagnosisDlg->BringToFront();
}

// Registered as a class that can be opened by name, with a single instance allowed.
void registerClaimForms() {
    RegisterClass<TInsuranceClaimDlg>();
    registerSingleInstance("TInsuranceClaimDlg");
}
