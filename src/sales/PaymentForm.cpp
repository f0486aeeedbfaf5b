/*
 * The payment/refund window: it lays out the scratch header (temp3) and the distribution grid
 * (temp4) as data-bound controls and hands every edit, key and button to TPaymentDocument, which
 * owns the figures and the storage. The window is in one of three modes: Making (a new payment
 * being typed), Stored (a saved payment opened, read-only) or Unmade (its scratch tables could not
 * be made). setMode decides which buttons act, and startAfresh remakes the tables and returns to
 * Making. After a save or delete, clearAfterCommit resets the window. storedPayment_ decides
 * whether closing asks first.
 */
#include "sales/PaymentForm.h"

#include "app/Cents.h"
#include "app/DataModule.h"
#include "app/DocumentScope.h"
#include "app/FormOpener.h"
#include "app/ListSelection.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "controls/ControlKit.h"
#include "controls/DBKing.h"
#include "controls/KingPop.h"
#include "controls/Qmdbgrid.h"
#include "data/Fields.h"
#include "sales/CashDrawer.h"
#include "sales/PaymentDocument.h"
#include "serial/SerPort.h"
#include "ui/Colors.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

const char* const NewCaption = "New Payment/Refund";
const char* const CloseQuestion = "Close the payment window?";
const char* const NoPatientForStatement = "Select a patient by clicking on the account lookup button.";

// The distribution grid's columns; the amount applied is the fifth.
constexpr int AmountColumn = 2;
// Zero-based grid column indexes: 4 is the APPLY (PAYMENT) column, the only one the user types
// into.
constexpr int PaymentColumn = 4;
const char* const MoneyFormat = "0.00";

// Dereferences the global data module, so DataModule1 must exist before any form member runs.
TDataModule1& module() { return *DataModule1; }

}  // namespace

TPaymentForm::TPaymentForm(TComponent* AOwner)
    : TForm(AOwner), document_(std::make_unique<TPaymentDocument>(module())) {
    SetName("PaymentForm");
    frameDialog(this, NewCaption);
    SetBounds(0, 0, 640, 468);
    placeControls();

    SerComPort1 = new TSerComPort(this);
    SerComPort1->SetName("SerComPort1");
    SerComPort1->SetAutoOpen(false);
    // The port is created with auto-open off, and only the drawer opens it, using the
    // workstation's port and control code. The Cash Drawer button acts only when that open
    // succeeded.
    cashDrawer_ = std::make_unique<TCashDrawer>(SerComPort1);
    TSettingsFile workstation = Vo97Ini::File();
    const bool drawer = cashDrawer_->Open(workstation.Read(Vo97Ini::CashDrawerPort),
                                          workstation.Read(Vo97Ini::CashDrawerControlCode));
    CashDrawerBtn->SetEnabled(drawer);

    // The receipt's Payment button and the patient list fill this window.
    listSelection().AddBalancesDue = [this] { AddBalancesDue(nullptr); };
    bindFormHandlers(this);
}

TPaymentForm::~TPaymentForm() {
    // Cleared so that no list can call back into a destroyed form. The drawer is released in the
    // body, before the form's own teardown.
    listSelection().AddBalancesDue = nullptr;
    cashDrawer_.reset();
}

// Gives every money field of both scratch tables the "0.00" display format; a name that is missing
// or not numeric is skipped. It runs again after each make or load because the tables are rebuilt
// each time.
void TPaymentForm::showMoneyInCents() {
    TDataModule1& m = module();
    for (const char* name :
         {"AMOUNT", "BALANCE", "PYMTAPP", "CREDITAPP", "TOTALPAID", "CREDIT", "TENDERED", "CHANGE", "NetBalDue"})
        if (auto* field = dynamic_cast<TNumericField*>(m.Temp3Table->FindField(name)))
            field->SetDisplayFormat(MoneyFormat);
    for (const char* name : {"AMOUNT", "BALANCE", "PAYMENT"})
        if (auto* field = dynamic_cast<TNumericField*>(m.Temp4Table->FindField(name)))
            field->SetDisplayFormat(MoneyFormat);
}

void TPaymentForm::placeControls() {
    TDataModule1& m = module();
    TDataSource* header = m.Temp3Source;
    new TKingPopup(this);

    FormLayout::caption(this, 12, 12, "Date");
    DBKingDlg1 = placeDateEdit(this, 132, 12, header, "DATE");
    DBKingDlg1->SetWidth(110);
    FormLayout::caption(this, 260, 12, "Payment Method");
    PaidWithDBCombo = FormLayout::list(this, 360, 12, 100, header, "PAIDWITH", {"Cash", "Check", "Charge"});
    CheckNumberLabel = FormLayout::caption(this, 260, 40, "Check Number");
    CheckNoDBEdit = FormLayout::edit(this, 360, 40, 100, header, "CHECKNO");

    FormLayout::caption(this, 12, 40, "Account");
    AccountDBEdit = FormLayout::edit(this, 132, 40, 86, header, "PATID");
    AccountBitBtn = place<TBitBtn>(this, 220, 40, 22, FormLayout::RowHeight, "...");
    FormLayout::caption(this, 12, 68, "Patient");
    PatientDBEdit = FormLayout::edit(this, 132, 68, 328, header, "NAME");
    // Account and patient are filled only by the lookup; clicking either opens it.
    for (TDBEdit* shown : {AccountDBEdit, PatientDBEdit})
        setEditable(shown, false);

    PaymentDBGrid = place<TQmDBGrid>(this, 12, 100, 492, 150);
    PaymentDBGrid->SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                               dgAlwaysShowSelection});
    for (const char* column :
         {"DATE\t10\tDATE", "RECEIPT\t10\tRECEIPT", "AMOUNT\t10\tAMOUNT", "BALANCE\t10\tBALANCE",
          "PAYMENT\t10\t    APPLY"})
        PaymentDBGrid->Selected()->Add(column);
    PaymentDBGrid->SetDataSource(m.Temp4Source);
    // The rows are the patient's receipts: the window removes none.
    PaymentDBGrid->OnDeleteRecord = TQmDBGrid::deletesNothing;

    // The patient's receipts on the left, the payment on the right; each
    // figure named by its caption.
    BalanceDBEdit = FormLayout::edit(this, 150, 262, 90, header, "BALANCE");
    BalanceLabel = FormLayout::caption(this, 12, 262, "Total Due on Receipts", BalanceDBEdit);
    CreditDBEdit = FormLayout::edit(this, 150, 290, 90, header, "CREDIT");
    CreditLabel = FormLayout::caption(this, 12, 290, "Credit Available", CreditDBEdit);
    NetBalanceDueDBEdit = FormLayout::edit(this, 150, 318, 90, header, "NetBalDue");
    NetBalanceDueLabel = FormLayout::caption(this, 12, 318, "Net Balance Due", NetBalanceDueDBEdit);
    // Not data-bound: only showTotalDistribution (or OpenPayment, with the total payment) writes
    // its text.
    TotalDistributionEdit = place<TEdit>(this, 150, 360, 90, FormLayout::RowHeight);
    FormLayout::caption(this, 12, 360, "Total Distribution", TotalDistributionEdit);
    TotalDistributionEdit->SetText("0");
    setEditable(TotalDistributionEdit, false);
    for (TDBEdit* shown : {BalanceDBEdit, CreditDBEdit, NetBalanceDueDBEdit})
        setEditable(shown, false);

    TenderedDBEdit = FormLayout::edit(this, 414, 262, 90, header, "TENDERED");
    FormLayout::caption(this, 270, 262, "Amount Tendered", TenderedDBEdit);
    PaymentAppliedDBEdit = FormLayout::edit(this, 414, 290, 90, header, "PYMTAPP");
    FormLayout::caption(this, 270, 290, "Payment/Refund", PaymentAppliedDBEdit);
    CreditAppDBEdit = FormLayout::edit(this, 414, 318, 90, header, "CREDITAPP");
    FormLayout::caption(this, 270, 318, "Credit to Apply", CreditAppDBEdit);
    AmountPaidDBEdit = FormLayout::edit(this, 414, 360, 90, header, "AMOUNT");
    FormLayout::caption(this, 270, 360, "Total Payment", AmountPaidDBEdit);
    ChangeDBEdit = FormLayout::edit(this, 414, 388, 90, header, "CHANGE");
    FormLayout::caption(this, 270, 388, "Change Due", ChangeDBEdit);
    setEditable(ChangeDBEdit, false);
    // Hidden, bound to TOTALPAID; its OnChange refreshes the shown total distribution whenever the
    // header's TOTALPAID changes.
    DBEdit1 = FormLayout::edit(this, 150, 388, 90, header, "TOTALPAID");
    DBEdit1->SetVisible(false);

    ButtonPanel = place<TPanel>(this, 520, 0, 120, 468);
    ButtonPanel->SetCaption("");
    TButtonColumn button(ButtonPanel, 16);
    SaveBtn = button("SaveBtn", "&Save");
    OpenBitBtn = button("OpenBitBtn", "&Open");
    CashDrawerBtn = button("CashDrawerBtn", "Cash Drawer");
    DeleteBtn = button("DeleteBtn", "&Delete");
    NewBtn = button("NewBtn", "&New");
    StatementBtn = button("StatementBtn", "&Statement");
    // setMode enables Delete only in Stored mode.
    DeleteBtn->SetEnabled(false);

    bindShowing(AccountBitBtn->OnClick, this, &TPaymentForm::AccountBitBtnClick);
    bindShowing(AccountDBEdit->OnClick, this, &TPaymentForm::AccountBitBtnClick);
    bindShowing(PatientDBEdit->OnClick, this, &TPaymentForm::AccountBitBtnClick);
    bindShowing(PaidWithDBCombo->OnChange, this, &TPaymentForm::PaidWithDBComboChange);
    // Leaving any of these three figures recomputes the header: P takes the tendered amount when
    // it is 0, then T and the change follow.
    for (TDBEdit* figure : {AmountPaidDBEdit, TenderedDBEdit, PaymentAppliedDBEdit})
        bindShowing(figure->OnExit, this, &TPaymentForm::TotalAmountPaid);
    bindShowing(CreditAppDBEdit->OnExit, this, &TPaymentForm::CreditAppDBEditExit);
    bindShowing(PaymentDBGrid->OnColEnter, this, &TPaymentForm::PaymentDBGridColEnter);
    bindShowing(PaymentDBGrid->OnColExit, this, &TPaymentForm::PaymentDBGridColExit);
    bindShowing(PaymentDBGrid->OnEnter, this, &TPaymentForm::PaymentDBGridEnter);
    bindShowing(PaymentDBGrid->OnKeyDown, this, &TPaymentForm::PaymentDBGridKeyDown);
    bindShowing(DBEdit1->OnChange, this, &TPaymentForm::DBEdit1Change);
    bindShowing(StatementBtn->OnClick, this, &TPaymentForm::StatementBtnClick);
    bindShowing(SaveBtn->OnClick, this, &TPaymentForm::SaveBtnClick);
    bindShowing(DeleteBtn->OnClick, this, &TPaymentForm::DeleteBtnClick);
    bindEvent(CashDrawerBtn->OnClick, this, &TPaymentForm::CashDrawerBtnClick);
    bindEvent(NewBtn->OnClick, this, &TPaymentForm::NewBtnClick);
    bindEvent(OpenBitBtn->OnClick, this, &TPaymentForm::OpenBitBtnClick);
}

void TPaymentForm::FormCreate(TObject*) { startAfresh(ScratchTables::TRefused::SayCreateFailed); }

// Order matters. storedPayment_ is cleared first, so a fresh window asks before closing, and
// setMode comes last: it sets storedPayment_ back to true only when the tables could not be made.
// Its return is false only in that Unmade case.
bool TPaymentForm::startAfresh(ScratchTables::TRefused Refused) {
    storedPayment_ = false;
    listSelection().SelectedPaymentID.clear();
    module().Temp4RowLimit = 0;
    CreateTempFiles(Refused);
    for (TDBEdit* figure : {TenderedDBEdit, PaymentAppliedDBEdit, CreditAppDBEdit})
        setEditable(figure, false);
    setEditable(PaymentDBGrid, false);
    module().SalesXbase->SetScope("", "");
    // Makes the tendered and payment edits editable again, but only when the new header already
    // carries a payment method.
    PaidWithDBComboChange(this);
    showTotalDistribution();
    return setMode(TWindowMode::Making);
}

bool TPaymentForm::setMode(TWindowMode Mode) {
    // A mode asked for while the scratch tables are unmade becomes Unmade. For example,
    // setMode(Stored) after a failed make disables every button except New and returns false.
    mode_ = document_->Made() ? Mode : TWindowMode::Unmade;
    const bool shows = mode_ != TWindowMode::Unmade;
    const bool making = mode_ == TWindowMode::Making;
    AccountBitBtn->SetEnabled(shows);
    StatementBtn->SetEnabled(shows);
    DeleteBtn->SetEnabled(mode_ == TWindowMode::Stored);
    // Save acts once a patient's payment is being made; New while none is.
    const bool started = making && !Trim(module().Temp3Table->FieldByName("PATID")->AsString()).empty();
    SaveBtn->SetEnabled(started);
    NewBtn->SetEnabled(!started);
    if (making)
        return true;
    // Stored and Unmade lock all entry and return true only for Stored.
    lockEntry();
    // Nothing typed can be lost: closing asks nothing.
    storedPayment_ = true;
    return shows;
}

bool TPaymentForm::CreateTempFiles(ScratchTables::TRefused Refused) {
    const bool made = document_->CreateTempFiles(Date(), Refused);
    showMoneyInCents();
    return made;
}

// Zeroed first so the refill made through the lookup starts with no row limit.
void TPaymentForm::AccountBitBtnClick(TObject*) {
    module().Temp4RowLimit = 0;
    // A patient chosen starts the payment anew (AddBalancesDue), which may
    // leave the window without its scratch tables.
    OpenForm(this, {.ClassName = "TPatientLookupList3", .Caption = "Patient Lookup", .Style = osModal});
    if (!setMode(TWindowMode::Making))
        return;
    SetCaption(NewCaption);
    // Shows the receipt balances again; OpenPayment hides them for a stored payment.
    showBalances(true);
    setEntryState();
}

void TPaymentForm::AddBalancesDue(TObject* Sender) {
    TDataModule1& m = module();
    std::string patID, name;
    // Sender == this refills the patient already on the header. Any other Sender, including the
    // null one from the lookup callback, takes the patient's ID and name from PatientTable's
    // current record.
    if (Sender == this) {
        patID = Trim(m.Temp3Table->FieldByName("PATID")->AsString());
        name = m.Temp3Table->FieldByName("NAME")->AsString();
    } else {
        patID = Trim(m.PatientTable->FieldByName("ID")->AsString());
        name = m.PatientTable->FieldByName("Name")->AsString();
    }
    module().Temp4RowLimit = 0;
    // Its result is not checked here; setMode below finds out whether the tables are still made.
    document_->AddBalancesDue(patID, name, Date());
    if (!setMode(TWindowMode::Making))
        return;
    showMoneyInCents();
    showTotalDistribution();
    setEntryState();
}

// Date, method and grid become editable only when the header has a balance due or credit
// available. Credit to apply always stays locked here.
void TPaymentForm::setEntryState() {
    const bool due = document_->HasBalancesDue();
    setEditable(DBKingDlg1, due);
    setEditable(PaidWithDBCombo, due);
    setEditable(PaymentDBGrid, due);
    setEditable(CreditAppDBEdit, false);
    if (due) {
        PaidWithDBComboChange(this);
    } else {
        setEditable(TenderedDBEdit, false);
        setEditable(PaymentAppliedDBEdit, false);
    }
    if (DBKingDlg1->CanFocus())
        DBKingDlg1->SetFocus();
    // Leaves the distribution on its first row for the grid.
    module().Temp4Table->First();
}

void TPaymentForm::PaidWithDBComboChange(TObject*) {
    // Trimmed and upper-cased, so "check " and "Check" match alike. "Charge" shows the number
    // field titled Approval Code, "Check" titles it Check Number, and "Cash" or any other method
    // hides it.
    const std::string method = UpperCase(Trim(PaidWithDBCombo->Text()));
    const bool number = method == "CHECK" || method == "CHARGE";
    CheckNumberLabel->SetCaption(method == "CHARGE" ? "Approval Code" : "Check Number");
    CheckNumberLabel->SetVisible(number);
    CheckNoDBEdit->SetVisible(number);
    if (number)
        setEditable(CheckNoDBEdit, true);
    // Any non-empty method, even one not in the list, makes the tendered and payment amounts
    // editable.
    const bool amounts = !method.empty();
    setEditable(TenderedDBEdit, amounts);
    setEditable(PaymentAppliedDBEdit, amounts);
}

void TPaymentForm::TotalAmountPaid(TObject*) { document_->TotalAmountPaid(); }

// On failure the document has already shown the message and set C back to 0, so the result is not
// needed.
void TPaymentForm::CreditAppDBEditExit(TObject*) { document_->CheckCreditApplied(); }

// Each flush of the distribution also refreshes the shown total.
void TPaymentForm::CalcPayment() {
    document_->CalcPayment();
    showTotalDistribution();
}

void TPaymentForm::PaymentDBGridColEnter(TObject*) {
    // Whatever column the user enters, the selection is moved to APPLY.
    if (PaymentDBGrid->SelectedIndex() != PaymentColumn)
        PaymentDBGrid->SetSelectedIndex(PaymentColumn);
    // Records the row's APPLY amount as it was on entry, kept in the data module as raw cents.
    module().PreviousPayment = Cents::read(module().Temp4Table->FieldByName("PAYMENT")).Raw();
}

void TPaymentForm::PaymentDBGridColExit(TObject*) { CalcPayment(); }

void TPaymentForm::PaymentDBGridEnter(TObject*) {
    // While the grid has focus, the row limit is the distribution's record count. Every refill and
    // restart sets it back to 0.
    module().Temp4RowLimit = module().Temp4Xbase->RecCount();
    module().Temp4Table->First();
    PaymentDBGrid->SetSelectedIndex(AmountColumn);
}

void TPaymentForm::PaymentDBGridKeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_TAB || Key == VK_DOWN) {
        NextRecord();
        // Key = 0 stops the grid from also moving a row after NextRecord has moved.
        Key = 0;
    } else if (Key == VK_RETURN) {
        CalcPayment();
    }
    // Runs after every key, not only Tab, Down or Return. When the current row has no receipt, the
    // document resets its amount to 0 and the shown total is refreshed.
    if (!PaymentDBGrid->ReadOnly() && !document_->CheckRowHasReceipt())
        showTotalDistribution();
}

void TPaymentForm::NextRecord() {
    CalcPayment();
    TTable* temp4 = module().Temp4Table;
    temp4->Next();
    // Next on the last row sets Eof, so the cursor returns to that row and focus moves on to the
    // payment method.
    if (temp4->Eof()) {
        temp4->Last();
        if (PaidWithDBCombo->CanFocus())
            PaidWithDBCombo->SetFocus();
    }
}

void TPaymentForm::DBEdit1Change(TObject*) { showTotalDistribution(); }

void TPaymentForm::showTotalDistribution() {
    TotalDistributionEdit->SetText(CurrToStrF(document_->TotalDistribution(), ffCurrency, 2));
}

// Toggles the six receipt-balance captions and edits together.
void TPaymentForm::showBalances(bool Visible) {
    for (TControl* c : std::initializer_list<TControl*>{BalanceLabel, BalanceDBEdit, CreditLabel, CreditDBEdit,
                                                        NetBalanceDueLabel, NetBalanceDueDBEdit})
        c->SetVisible(Visible);
}

void TPaymentForm::FormActivate(TObject*) {
    // The running totals belong to the scratch tables and are zeroed with
    // them; zeroing them here would lose the distribution every time a
    // message box gives the focus back.
    showTotalDistribution();
}

void TPaymentForm::CashDrawerBtnClick(TObject*) { cashDrawer_->Kick(); }

void TPaymentForm::StatementBtnClick(TObject*) {
    TDataModule1& m = module();
    const std::string patID = Trim(m.Temp3Table->FieldByName("PATID")->AsString());
    m.PatientTable->SetIndexName("ID");
    // Refused when the header has no patient, or when the seek on the ID index fails or ends past
    // the last record.
    if (patID.empty() || !m.Xbase1->Seek(patID) || m.PatientTable->Eof()) {
        ShowMessage(NoPatientForStatement);
        return;
    }
    OpenForm(this, {.ClassName = "TStatementWalkoutReport", .Caption = "&Statement", .Style = osHidden});
}

void TPaymentForm::openForEntry() {
    // Only a new payment can be opened for entry; in Stored or Unmade mode nothing changes.
    if (mode_ != TWindowMode::Making)
        return;
    setEditable(DBKingDlg1, true);
    setEditable(PaidWithDBCombo, true);
    setEditable(CheckNoDBEdit, true);
    setEditable(TenderedDBEdit, true);
    setEditable(PaymentAppliedDBEdit, true);
    setEditable(PaymentDBGrid, true);
}

void TPaymentForm::lockEntry() {
    for (TDBEdit* edit : {CheckNoDBEdit, TenderedDBEdit, PaymentAppliedDBEdit, CreditAppDBEdit})
        setEditable(edit, false);
    setEditable(DBKingDlg1, false);
    setEditable(PaidWithDBCombo, false);
    setEditable(PaymentDBGrid, false);
}

void TPaymentForm::NewBtnClick(TObject*) {
    if (!startAfresh(ScratchTables::TRefused::SayCreateFailed))
        return;
    openForEntry();
    // Unlike a window started by FormCreate, one started by New closes without asking.
    storedPayment_ = true;
    module().Temp4Table->First();
    AccountBitBtnClick(this);
}

void TPaymentForm::FormClose(TObject*, TCloseAction& Action) {
    // Asks only while storedPayment_ is false; No (caNone) keeps the window open. Otherwise the
    // drawer's port is closed, the distribution's filter is removed and the form is freed
    // (caFree).
    if (!storedPayment_ && MessageDlg(CloseQuestion, mtConfirmation, {mbYes, mbNo}) != mrYes) {
        Action = caNone;
        return;
    }
    cashDrawer_->Close();
    module().Temp4Table->SetFiltered(false);
    Action = caFree;
}

void TPaymentForm::SaveBtnClick(TObject*) {
    // The grid is disabled during the save and enabled again whatever the result.
    PaymentDBGrid->SetEnabled(false);
    const bool saved = document_->SavePayment();
    PaymentDBGrid->SetEnabled(true);
    if (!saved)
        return;
    const std::string id = document_->PaymentID();
    // The caption keeps the stored number after the window is cleared below.
    SetCaption("Payment/Refund " + id);
    lockEntry();
    clearAfterCommit("Payment " + id + " was saved");
    // The reset must not make closing ask about the payment just stored.
    storedPayment_ = true;
}

// The tables are remade with TRefused::Raise, so a failure reaches AfterCommit along with the
// message naming what was already stored. When AfterCommit reports false, the window becomes
// Unmade.
void TPaymentForm::clearAfterCommit(const std::string& Stored) {
    // The payment is stored or deleted; what follows only clears the window for the next one.
    if (!TDocumentScope::AfterCommit(Stored + ", but the window could not be cleared for the next payment.",
                                     [this] { return startAfresh(ScratchTables::TRefused::Raise); }))
        setMode(TWindowMode::Unmade);
}

void TPaymentForm::OpenBitBtnClick(TObject*) {
    // Cleared first so that a lookup closed without a choice leaves it empty and nothing is
    // opened.
    listSelection().SelectedPaymentID.clear();
    OpenForm(this, {.ClassName = "TPaymentLookupList", .Caption = "Payment Lookup", .Style = osModal});
    const std::string chosen = Trim(listSelection().SelectedPaymentID);
    if (chosen.empty())
        return;
    SetCaption("Payment/Refund " + chosen);
    OpenPayment();
}

void TPaymentForm::OpenPayment() {
    const std::string id = Trim(listSelection().SelectedPaymentID);
    // Its result is not checked. setMode(Stored) fails only when the tables are unmade; then the
    // method returns before anything is shown.
    document_->OpenPayment(id, Date());
    if (!setMode(TWindowMode::Stored))
        return;
    showMoneyInCents();
    if (!document_->DepositID().empty())
        SetCaption("Payment " + id + "  Deposit# " + document_->DepositID());
    // For a stored payment, the total payment T is shown in place of a distribution total.
    TotalDistributionEdit->SetText(CurrToStrF(document_->TotalPayment(), ffCurrency, 2));
    PaidWithDBComboChange(this);
    setEditable(CheckNoDBEdit, false);
    setEditable(TenderedDBEdit, false);
    setEditable(PaymentAppliedDBEdit, false);
    module().Temp4Table->SetFiltered(false);
    showBalances(false);
    module().Temp4Table->First();
}

void TPaymentForm::DeleteBtnClick(TObject*) {
    module().Temp4Table->SetFiltered(false);
    // Taken before the delete so that the message names the payment just removed.
    const std::string id = document_->PaymentID();
    if (!document_->DeletePayment())
        return;
    SetCaption(NewCaption);
    showBalances(true);
    clearAfterCommit("Payment " + id + " was deleted");
}

void registerPaymentForm() {
    RegisterClass<TPaymentForm>();
    // Registered so the window can be opened by class name, with only one instance of it at a
    // time.
    registerSingleInstance("TPaymentForm");
}
