/*
 * Builds the bank deposit window and the "Add Payment Number" dialog it opens. The constructor
 * places the controls and binds their handlers. FormCreate has the deposit document list a new
 * deposit, and setMode then enables buttons and editing for the window's mode. Ticks, saving,
 * opening and deleting go through the document, after which the window redraws the totals from it.
 * Both forms work on the data module's scratch tables: Temp5 holds the header row and Temp6 the
 * payment rows. The dialog rewrites the PaymentID of Temp6's current row and accepts a payment
 * only when its unpaid amount matches the row.
 */
#include "sales/DepositForm.h"

#include "app/Cents.h"
#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "app/ListSelection.h"
#include "base/SysUtils.h"
#include "controls/ControlKit.h"
#include "controls/DBKing.h"
#include "controls/KingPop.h"
#include "controls/Qmdbgrid.h"
#include "controls/qmdblook.h"
#include "data/Fields.h"
#include "reporting/RSBase.h"
#include "reporting/RSSystem.h"
#include "sales/DepositDocument.h"
#include "sales/DepositRecord.h"
#include "ui/Application.h"
#include "ui/Colors.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/HourGlass.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

const char* const NewCaption = "New Deposit";
const char* const CloseQuestion = "Close the deposit window?";
// Totals labels use thousands separators and field displays do not: 1234.5 shows as "1,234.50" in
// a total and "1234.50" in the grid.
const char* const TotalsFormat = "###,##0.00";
const char* const MoneyFormat = "0.00";

// The grid's tick column; the selection stays on it.
constexpr int TagColumn = 0;

// Dereferences the global data module, so it must exist before either form is built.
TDataModule1& module() { return *DataModule1; }

// The totals column: the figures in their bevels and the edits between them.
constexpr int FigureWidth = 100;
constexpr int FigureHeight = 22;

// A figure in a lowered bevel, right-aligned.
TLabel* placeFigure(TWinControl* Parent, int Left, int Top, TBevel*& Bevel) {
    // The figure sits 4 pixels inside its bevel on every side, so the label is 100 - 8 = 92 wide.
    Bevel = place<TBevel>(Parent, Left, Top, FigureWidth, FigureHeight);
    auto* figure = place<TLabel>(Parent, Left + 4, Top + 4, FigureWidth - 8, 15, "0.00");
    figure->SetAutoSize(false);
    // The bounds are set again after auto-size is turned off, so the label keeps its full inner
    // width for right alignment.
    figure->SetBounds(Left + 4, Top + 4, FigureWidth - 8, 15);
    figure->SetAlignment(taRightJustify);
    return figure;
}

}  // namespace

// Controls are placed before bindFormHandlers runs, so every handler it binds finds its controls
// already made.
TDepositForm::TDepositForm(TComponent* AOwner)
    : TForm(AOwner),
      document_(std::make_unique<TDepositDocument>(module())),
      // Something ticked: the total moved off zero, as the type choice tells.
      unsavedWork_(*this,
                   [this] { return mode_ == TWindowMode::Making && document_->DepositTotal() != Currency(); }) {
    SetName("DepositForm");
    frameDialog(this, NewCaption);
    SetBounds(0, 0, 660, 470);
    placeControls();
    bindFormHandlers(this);
}

TDepositForm::~TDepositForm() = default;

void TDepositForm::placeControls() {
    TDataModule1& m = module();
    TDataSource* header = m.Temp5Source;
    new TKingPopup(this);

    FormLayout::caption(this, 12, 12, "Date");
    DateDBKingDlg = placeDateEdit(this, 60, 12, header, "Date");
    DateDBKingDlg->SetWidth(110);

    TypeDepositRadioGroup = place<TRadioGroup>(this, 200, 4, 310, 44, "Type of Deposit");
    TypeDepositRadioGroup->SetColumns(2);
    TypeDepositRadioGroup->Items()->Add("Currency and Checks");
    TypeDepositRadioGroup->Items()->Add("Charges");

    DepositDBGrid = place<TQmDBGrid>(this, 12, 58, 508, 250);
    DepositDBGrid->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                               dgAlwaysShowSelection});
    // Each entry is tab-separated: field name, display width and column title.
    for (const char* column : {"Tag\t4\tDep", "Date\t10\tDate", "Name\t24\tName", "Type\t6\tType",
                               "Number\t10\tNumber", "Amount\t10\tAmount"})
        DepositDBGrid->Selected()->Add(column);
    DepositDBGrid->SetDataSource(m.Temp6Source);
    // The rows are the payments to tick: the window removes none.
    DepositDBGrid->OnDeleteRecord = TQmDBGrid::deletesNothing;

    // The Currency row and the Batch Number row share the same top (322). showTypeControls shows
    // only one of them at a time.
    CurrencyCaption = FormLayout::caption(this, 12, 322, "Currency");
    CurrencyLabel = placeFigure(this, 100, 322, CurrencyBevel);
    CoinsDBEdit = placeBound<TDBEdit>(this, 100, 350, FigureWidth, FigureHeight, header, "CoinTotal");
    CoinsCaption = FormLayout::caption(this, 12, 350, "Coins", CoinsDBEdit);
    ChecksCaption = FormLayout::caption(this, 12, 378, "Checks");
    ChecksLabel = placeFigure(this, 100, 378, ChecksBevel);
    BatchNoCaption = FormLayout::caption(this, 12, 322, "Batch Number");
    BatchNoDBEdit = placeBound<TDBEdit>(this, 100, 322, FigureWidth, FigureHeight, header, "BatchNo");
    TotalCaption = FormLayout::caption(this, 300, 350, "Deposit Total");
    TotalLabel = placeFigure(this, 400, 350, TotalBevel);

    ButtonPanel = place<TPanel>(this, 536, 0, 124, 470);
    ButtonPanel->SetCaption("");
    TButtonColumn button(ButtonPanel, 18);
    SaveBtn = button("SaveBtn", "&Save");
    OpenBtn = button("OpenBtn", "&Open");
    PrintBtn = button("PrintBtn", "&Print");
    DeleteBtn = button("DeleteBtn", "&Delete");
    NewBtn = button("NewBtn", "&New");

    ReportSystem1 = new TReportSystem(this);
    ReportSystem1->SetName("ReportSystem1");
    ReportSystem1->SetDefaultDest(rdPrinter);
    ReportSystem1->SetSystemSetups({ssAllowSetup, ssAllowCopies, ssAllowCollate, ssAllowDuplex, ssAllowDestPreview,
                                    ssAllowDestPrinter, ssAllowPrinterSetup, ssAllowPreviewSetup});
    TSystemPrinter* page = ReportSystem1->SystemPrinter();
    page->SetMarginLeft(0.25);
    page->SetMarginRight(0.25);
    page->SetMarginTop(0.5);
    page->SetMarginBottom(0.5);
    page->SetUnits(unInch);
    page->SetUnitsFactor(1);
    bindEvent(ReportSystem1->OnPrint, this, &TDepositForm::ReportSystem1Print);
    bindEvent(ReportSystem1->OnBeforePrint, this, &TDepositForm::ReportSystem1BeforePrint);
    bindEvent(ReportSystem1->OnAfterPrint, this, &TDepositForm::ReportSystem1AfterPrint);

    // OnEnter and OnColEnter both lead to DepositDBGridColEnter, so whether focus arrives or the
    // column changes, the selection returns to the tick column.
    bindShowing(TypeDepositRadioGroup->OnClick, this, &TDepositForm::TypeDepositRadioGroupClick);
    bindShowing(DepositDBGrid->OnDblClick, this, &TDepositForm::DepositDBGridDblClick);
    bindShowing(DepositDBGrid->OnKeyDown, this, &TDepositForm::DepositDBGridKeyDown);
    bindShowing(DepositDBGrid->OnKeyUp, this, &TDepositForm::DepositDBGridKeyUp);
    bindShowing(DepositDBGrid->OnColEnter, this, &TDepositForm::DepositDBGridColEnter);
    bindShowing(DepositDBGrid->OnEnter, this, &TDepositForm::DepositDBGridColEnter);
    bindShowing(DepositDBGrid->OnMouseUp, this, &TDepositForm::DepositDBGridMouseUp);
    bindShowing(DepositDBGrid->OnMouseDown, this, &TDepositForm::DepositDBGridMouseDown);
    // Leaving either the coins edit or the batch edit recalculates, because both are header fields
    // that feed the totals.
    bindShowing(CoinsDBEdit->OnExit, this, &TDepositForm::CalcDeposit2);
    bindShowing(BatchNoDBEdit->OnExit, this, &TDepositForm::CalcDeposit2);
    bindShowing(SaveBtn->OnClick, this, &TDepositForm::SaveBtnClick);
    bindShowing(PrintBtn->OnClick, this, &TDepositForm::PrintBtnClick);
    bindShowing(DeleteBtn->OnClick, this, &TDepositForm::DeleteBtnClick);
    bindEvent(OpenBtn->OnClick, this, &TDepositForm::OpenBtnClick);
    bindEvent(NewBtn->OnClick, this, &TDepositForm::NewBtnClick);
}

// Also run by New. The document lists a fresh deposit dated today, then the window shows it in
// Making mode.
void TDepositForm::FormCreate(TObject*) {
    module().Temp6RowLimit = 0;
    document_->NewDeposit(Date());
    showNewDeposit();
}

void TDepositForm::showNewDeposit() {
    // Cleared so that closing the window asks again once a new deposit is on screen.
    saved_ = false;
    // If the document listed nothing, setMode has already blanked the figures, and no type or
    // totals are shown.
    if (!setMode(TWindowMode::Making))
        return;
    SetCaption(NewCaption);
    showMoneyInCents();
    // The guard stops the radio group's click handler from passing this programmatic choice to the
    // document as a user choice.
    settingType_ = true;
    TypeDepositRadioGroup->SetItemIndex(TDepositDocument::CurrencyAndChecks);
    settingType_ = false;
    showTypeControls();
    showTotals();
}

void TDepositForm::showMoneyInCents() {
    // The cast fails when the field is missing or is not numeric, and the format is then left
    // alone.
    if (auto* amount = dynamic_cast<TNumericField*>(module().Temp6Table->FindField("Amount")))
        amount->SetDisplayFormat(MoneyFormat);
    if (auto* coins = dynamic_cast<TNumericField*>(module().Temp5Table->FindField("CoinTotal")))
        coins->SetDisplayFormat(MoneyFormat);
}

// Only a new deposit has its ticks reset on show. A stored deposit keeps its ticks.
void TDepositForm::FormShow(TObject*) {
    if (mode_ == TWindowMode::Making)
        document_->ResetTaggedItems();
}

bool TDepositForm::setMode(TWindowMode Mode) {
    // Mode is honoured only when the document has a deposit listed. Otherwise the window falls to
    // Unmade, where Open and New are the only working buttons.
    mode_ = document_->Listed() ? Mode : TWindowMode::Unmade;
    const bool making = mode_ == TWindowMode::Making;
    SaveBtn->SetEnabled(making);
    PrintBtn->SetEnabled(mode_ == TWindowMode::Stored);
    DeleteBtn->SetEnabled(mode_ == TWindowMode::Stored);
    NewBtn->SetEnabled(!making);
    setEditable(DateDBKingDlg, making);
    setEditable(CoinsDBEdit, making);
    setEditable(BatchNoDBEdit, making);
    // The grid is writable only while making, so ticks on a stored deposit cannot change.
    DepositDBGrid->SetReadOnly(!making);
    updateTypeChoice();
    if (mode_ != TWindowMode::Unmade)
        return true;
    // The caption names the deposit that was to be shown; no figures.
    const std::string id = document_->SelectedDepositID();
    // For example, a selected ID of "17" gives the caption "Deposit 17". An empty ID gives the
    // new-deposit caption.
    SetCaption(id.empty() ? NewCaption : "Deposit " + id);
    for (TLabel* figure : {CurrencyLabel, ChecksLabel, TotalLabel})
        figure->SetCaption("");
    return false;
}

void TDepositForm::updateTypeChoice() {
    // Enabled only in Making mode with a zero total. As soon as one tick moves the total off zero,
    // the type is locked.
    TypeDepositRadioGroup->SetEnabled(mode_ == TWindowMode::Making && document_->DepositTotal() == Currency());
}

void TDepositForm::showTypeControls() {
    // A charges deposit hides the currency, coins and checks rows and shows the batch number in
    // their place.
    const bool charges = document_->DepositType() == TDepositDocument::Charges;
    for (TControl* c : std::initializer_list<TControl*>{CurrencyCaption, CurrencyBevel, CurrencyLabel, CoinsCaption,
                                                        CoinsDBEdit, ChecksCaption, ChecksBevel, ChecksLabel})
        c->SetVisible(!charges);
    BatchNoCaption->SetVisible(charges);
    BatchNoDBEdit->SetVisible(charges);
}

void TDepositForm::showTotals() {
    CurrencyLabel->SetCaption(FormatCurr(TotalsFormat, document_->CurrencyTotal()));
    ChecksLabel->SetCaption(FormatCurr(TotalsFormat, document_->Checks()));
    TotalLabel->SetCaption(FormatCurr(TotalsFormat, document_->DepositTotal()));
}

void TDepositForm::TypeDepositRadioGroupClick(TObject*) {
    if (settingType_)
        return;
    // The index follows the item order: 0 is "Currency and Checks" and 1 is "Charges".
    document_->SelectType(TypeDepositRadioGroup->ItemIndex());
    showTypeControls();
    showTotals();
}

// A stored deposit's ticks stay: its delete gives back exactly the ticked payments.
void TDepositForm::DepositDBGridDblClick(TObject*) {
    if (mode_ != TWindowMode::Making)
        return;
    // The tag is toggled first so that CalcDeposit counts the row's new state before the labels
    // are redrawn.
    document_->ToggleTag();
    document_->CalcDeposit();
    showTotals();
}

void TDepositForm::DepositDBGridKeyDown(TObject*, Word& Key, TShiftState) {
    if (mode_ != TWindowMode::Making)
        return;
    // Setting Key to 0 swallows the key, so Tab or Down moves one row without the grid acting on
    // it as well. Space ticks, just like a double click.
    if (Key == VK_TAB || Key == VK_DOWN) {
        NextRecord();
        Key = 0;
    } else if (Key == VK_SPACE) {
        DepositDBGridDblClick(DepositDBGrid);
        Key = 0;
    }
}

void TDepositForm::NextRecord() {
    TTable* temp6 = module().Temp6Table;
    // Next on the last row sets Eof. Last then keeps the cursor on the final row instead of
    // leaving it past the end.
    temp6->Next();
    if (temp6->Eof())
        temp6->Last();
}

void TDepositForm::DepositDBGridColEnter(TObject*) {
    if (DepositDBGrid->SelectedIndex() != TagColumn)
        DepositDBGrid->SetSelectedIndex(TagColumn);
}

// Runs after every click and key release, because a tick may have moved the total to or from zero.
void TDepositForm::DepositDBGridMouseUp(TObject*, TMouseButton, TShiftState, int, int) { updateTypeChoice(); }

void TDepositForm::DepositDBGridKeyUp(TObject*, Word&, TShiftState) { updateTypeChoice(); }

void TDepositForm::DepositDBGridMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
    // Only a right click on a stored deposit opens the dialog, and it works on the current Temp6
    // row.
    if (Button != mbRight || mode_ != TWindowMode::Stored)
        return;
    TTable* payments = module().PaymentTable;
    const std::string tag = payments->IndexName();
    // The lookup in the dialog searches payments by ID. The caller's index order is saved first
    // and restored once the modal dialog closes.
    payments->SetIndexName("ID");
    TAddPaymentNumberForm dialog(this);
    dialog.ShowModal();
    payments->SetIndexName(tag);
}

void TDepositForm::CalcDeposit2(TObject*) {
    if (mode_ != TWindowMode::Making)
        return;
    // Nothing is recalculated unless a new deposit is being made, since stored deposits are
    // read-only.
    document_->CalcDeposit2();
    showTotals();
}

void TDepositForm::SaveBtnClick(TObject*) {
    // If the save fails, the window stays in Making mode with the ticks in place. If it succeeds,
    // the deposit is shown as stored.
    if (!whileGridHeld([this] { return document_->SaveDeposit(); }))
        return;
    saved_ = true;
    OpenDeposit();
}

// The totals are replaced only when a deposit is chosen: a list closed
// without a choice leaves the deposit on screen, its ticks and totals, as it was.
void TDepositForm::OpenBtnClick(TObject*) {
    // Cleared first, so a lookup list closed without a choice leaves an empty ID and nothing
    // happens.
    listSelection().SelectedDepositID.clear();
    OpenForm(this, {.ClassName = "TDepositLookupList", .Caption = "Deposit Lookup", .Style = osModal});
    const std::string chosen = Trim(listSelection().SelectedDepositID);
    if (chosen.empty())
        return;
    if (document_->OpenDeposit(chosen))
        OpenDeposit();
    else
        setMode(mode_);  // the deposit shown stays, unless its scratch tables went on the way
}

void TDepositForm::OpenDeposit() {
    // Returns early when the document listed nothing. setMode then has already blanked the window.
    if (!setMode(TWindowMode::Stored))
        return;
    showMoneyInCents();
    settingType_ = true;
    TypeDepositRadioGroup->SetItemIndex(document_->DepositType());
    settingType_ = false;
    showTypeControls();
    showTotals();
    SetCaption("Deposit " + document_->SelectedDepositID());
    // The grid starts again at the first payment row.
    module().Temp6Table->First();
}

// The document has started the new deposit already.
void TDepositForm::DeleteBtnClick(TObject*) {
    // Delete passes today's date to the document. After a successful delete, the window shows the
    // new deposit the document listed.
    if (whileGridHeld([this] { return document_->DeleteDeposit(Date()); }))
        showNewDeposit();
}

bool TDepositForm::whileGridHeld(const std::function<bool()>& Work) {
    // The hourglass lasts for the whole call. The grid is disabled only while Work runs and is
    // enabled again before the result is returned.
    THourGlass hourGlass;
    DepositDBGrid->SetEnabled(false);
    const bool done = Work();
    DepositDBGrid->SetEnabled(true);
    return done;
}

void TDepositForm::NewBtnClick(TObject*) { FormCreate(this); }

void TDepositForm::PrintBtnClick(TObject*) { ReportSystem1->Execute(); }

void TDepositForm::ReportSystem1BeforePrint(TObject*) {
    // The grid is disabled while the report runs, because depositRecordOf walks every Temp6 row
    // with First and Next.
    DepositDBGrid->SetEnabled(false);
    module().Temp6Table->First();
}

void TDepositForm::ReportSystem1AfterPrint(TObject*) {
    // After printing, the grid is enabled again and the cursor is put back on the first row.
    DepositDBGrid->SetEnabled(true);
    module().Temp6Table->First();
}

void TDepositForm::ReportSystem1Print(TObject* Sender) {
    // Prints only when the sender is a TBaseReport. Any other sender draws nothing.
    if (auto* report = dynamic_cast<TBaseReport*>(Sender))
        printDepositRecord(*report, depositRecordOf(module(), *document_));
}

void TDepositForm::FormClose(TObject*, TCloseAction& Action) {
    // Asks only when no deposit was saved in this window. Answering No gives caNone, which keeps
    // the window open.
    if (!saved_ && MessageDlg(CloseQuestion, mtConfirmation, {mbYes, mbNo}) != mrYes) {
        Action = caNone;
        return;
    }
    // The filter is cleared on Temp6Xbase before the form frees itself.
    module().Temp6Xbase->SetFilter("");
    Action = caFree;
}

// ---------------------------------------------------------------- TAddPaymentNumberForm

TAddPaymentNumberForm::TAddPaymentNumberForm(TComponent* AOwner) : TForm(AOwner) {
    // Every edit is bound to the current Temp6 row and is read-only. The lookup combo is the only
    // control that writes, and it puts a payment ID into that row's PaymentID.
    TDataModule1& m = module();
    SetName("AddPaymentNumberForm");
    frameDialog(this, "Add Payment Number");
    SetBounds(0, 0, 420, 250);
    TDataSource* item = m.Temp6Source;
    FormLayout::caption(this, 12, 12, "Name");
    NameDBEdit = FormLayout::edit(this, 100, 12, 300, item, "Name");
    FormLayout::caption(this, 12, 40, "Amount");
    AmountDBEdit = FormLayout::edit(this, 100, 40, 100, item, "Amount");
    FormLayout::caption(this, 12, 68, "Number");
    NumberDBEdit = FormLayout::edit(this, 100, 68, 100, item, "Number");
    FormLayout::caption(this, 220, 40, "Type");
    TypeDBEdit = FormLayout::edit(this, 300, 40, 100, item, "Type");
    for (TDBEdit* shown : {NameDBEdit, AmountDBEdit, NumberDBEdit, TypeDBEdit})
        setEditable(shown, false);
    MessageLabel = place<TLabel>(this, 12, 100, 390, 34,
                                 "This deposit item is not associated with a payment.  Please select a payment "
                                 "number below.");
    MessageLabel->SetAutoSize(false);
    MessageLabel->SetBounds(12, 100, 390, 34);
    MessageLabel->SetWordWrap(true);
    PaymentIDEdit = placeLookupCombo(this, 100, 144, 200, m.PaymentTable, "ID",
                                     {"ID\t10\tPayment No.", "DATE\t10\tDate", "PATID\t10\tPatient ID",
                                      "NAME\t20\tName", "PAIDWITH\t6\tPaid With", "AMOUNT\t10\tAmount",
                                      "CHECKNO\t10\tNumber"},
                                     item, "PaymentID");
    OKBtn = place<TBitBtn>(this, 120, 190, 80, 28, "OK");
    CancelBtn = place<TBitBtn>(this, 220, 190, 80, 28, "Cancel");
    bindEvent(OKBtn->OnClick, this, &TAddPaymentNumberForm::OKBtnClick);
    bindEvent(CancelBtn->OnClick, this, &TAddPaymentNumberForm::CancelBtnClick);
    bindFormHandlers(this);
}

// Reset on create, so only an OK press in this showing counts as a confirmation.
void TAddPaymentNumberForm::FormCreate(TObject*) { confirmed_ = false; }

void TAddPaymentNumberForm::OKBtnClick(TObject*) {
    // Close runs FormClose, which decides whether this confirmation stands.
    confirmed_ = true;
    Close();
}

void TAddPaymentNumberForm::CancelBtnClick(TObject*) { Close(); }

void TAddPaymentNumberForm::FormClose(TObject*, TCloseAction& Action) {
    TDataModule1& m = module();
    TTable* temp6 = m.Temp6Table;
    // Any pending edit from the lookup combo is posted first, so PaymentID below holds the chosen
    // value.
    if (temp6->State() == dsEdit || temp6->State() == dsInsert)
        temp6->Post();
    // The chosen payment's money received is what a deposit line stores.
    const std::string chosen = Trim(temp6->FieldByName("PaymentID")->AsString());
    TTable* payments = m.PaymentTable;
    // A payment counts as found only when it has a non-empty ID other than "0", the seek succeeds,
    // and the payment table is not at its end.
    const bool found = !chosen.empty() && chosen != "0" && m.PaymentXbase->Seek(chosen) && !payments->Eof();
    // For example, a payment with AMOUNT 50.00 and TOTALPAID 10.00 has 40.00 received. That
    // matches a deposit item of 40.00.
    const Currency received = found ? Cents::read(payments->FieldByName("AMOUNT")) -
                                          Cents::read(payments->FieldByName("TOTALPAID"))
                                    : Currency();
    // A match closes with mrOk no matter how the close began, Cancel included.
    if (found && received == Cents::read(temp6->FieldByName("Amount"))) {
        SetModalResult(mrOk);
        return;
    }
    // A mismatch after OK clears the confirmation and refuses the close, so the user can pick
    // again.
    if (confirmed_) {
        ShowMessage("The amount of the payment item you selected doe not match the amount of the deposit item.  "
                    "Please select another payment item.");
        confirmed_ = false;
        Action = caNone;
        return;
    }
    // A mismatch without OK resets the row's PaymentID to "0" and closes with mrCancel.
    temp6->Edit();
    temp6->FieldByName("PaymentID")->SetAsString("0");
    temp6->Post();
    SetModalResult(mrCancel);
}

void registerDepositForm() {
    // Registers the form by class so that OpenForm can create it by name.
    RegisterClass<TDepositForm>();
    registerSingleInstance("TDepositForm");
}
