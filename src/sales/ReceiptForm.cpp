/*
 * Runs the receipt window: the constructor lays out header fields on the data module's temp1
 * source, a line grid on temp2 with a hidden item combo as its cell editor, a totals panel and two
 * rows of buttons. FormCreate reads the default tax rate and receipt message and makes the
 * TReceiptDocument, which creates, opens and saves the scratch tables. The window follows the
 * document's state through setMode, and rebuilds totals_ from temp2 whenever lines are loaded or
 * written back. New, Open and Save each end by clearing module_.ReceiptChanged, so askToSave and
 * the unsaved-work check only see edits made after them. Registration makes the form a single
 * instance and sends receipt-open requests to showReceipt, which offers to save before loading
 * another receipt.
 */
#include "sales/ReceiptForm.h"

#include "app/DataModule.h"
#include "app/DocumentScope.h"
#include "app/FormOpener.h"
#include "app/ListSelection.h"
#include "app/LookupListMembers.h"
#include "app/PatientExams.h"
#include "app/ReceiptNumbers.h"
#include "app/ReceiptOpener.h"
#include "app/TypingRefusal.h"
#include "base/DateTime.h"
#include "controls/ControlKit.h"
#include "controls/DBKing.h"
#include "controls/KingPop.h"
#include "controls/Qmdbgrid.h"
#include "controls/qmdblook.h"
#include "data/Fields.h"
#include "base/SysUtils.h"
#include "sales/ReceiptClaimDlg.h"
#include "sales/ReceiptSettings.h"
#include "ui/Application.h"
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

// Used both to register the single-instance form and to open it by name in showReceipt, so the two
// always agree.
const char* const ReceiptClass = "TReceiptForm";
const char* const UnsavedQuestion = "Changes have been made to this receipt.\r\rSave this receipt now?";

// A display-only field: read-only, skipped by Tab and painted in the button face colour, so it
// looks inactive while still showing the bound value.
TDBEdit* placeShownField(TWinControl* Parent, int Left, int Top, int Width, TDataSource* Source,
                         const std::string& Field) {
    TDBEdit* edit = FormLayout::edit(Parent, Left, Top, Width, Source, Field);
    edit->SetReadOnly(true);
    edit->SetTabStop(false);
    edit->SetColor(clBtnFace);
    return edit;
}

// Every button is 75 wide; the callers step positions by 80, leaving a 5-pixel gap between
// buttons.
TBitBtn* placeButton(TForm* Form, int Left, int Top, const std::string& Caption) {
    return place<TBitBtn>(Form, Left, Top, 75, 25, Caption);
}

}  // namespace

// module_ binds to the global DataModule1, which must exist before the form is made. The
// unsaved-work test reads mode_ and ReceiptChanged only when asked, so an Unmade window never
// counts as holding unsaved work.
TReceiptForm::TReceiptForm(TComponent* AOwner)
    : TForm(AOwner),
      module_(*DataModule1),
      // What its close would ask to save.
      unsavedWork_(*this, [this] { return mode_ != TWindowMode::Unmade && module_.ReceiptChanged; }) {
    SetName("ReceiptForm");
    SetCaption("Receipt");
    SetClientWidth(640);
    SetClientHeight(468);
    buildHeader();
    buildLines();
    buildTotalsAndButtons();
    buildReportSystem();

    bindFormHandlers(this);
}

TReceiptForm::~TReceiptForm() = default;

void TReceiptForm::buildHeader() {
    // Every header control binds to the scratch header record, and each field name is a temp1
    // column.
    TDataSource* header = module_.Temp1Source;
    FormLayout::caption(this, 8, 8, "Account");
    AccountDBEdit = FormLayout::edit(this, 64, 8, 90, header, "PATID");
    // The patient is chosen only through the "..." button. setMode re-enables this edit only while
    // Making, and its OnChange still fires when the field changes, which drives
    // AccountDBEditChange.
    AccountDBEdit->SetReadOnly(true);
    AccountDBEdit->SetEnabled(false);
    bindShowing(AccountDBEdit->OnChange, this, &TReceiptForm::AccountDBEditChange);
    // Its height follows FormLayout::RowHeight, so it lines up with the edit beside it.
    AccountBitBtn = place<TBitBtn>(this, 156, 8, 23, FormLayout::RowHeight, "...");
    bindShowing(AccountBitBtn->OnClick, this, &TReceiptForm::AccountBitBtnClick);
    NameDBEdit = placeShownField(this, 64, 32, 230, header, "NAME");
    AddressDBEdit = placeShownField(this, 64, 56, 230, header, "ADDR");
    CityDBEdit = placeShownField(this, 64, 80, 130, header, "CITY");
    StateDBEdit = placeShownField(this, 196, 80, 30, header, "STATE");
    ZipDBEdit = placeShownField(this, 228, 80, 66, header, "ZIP");

    FormLayout::caption(this, 340, 8, "Receipt");
    ReceiptDBEdit = FormLayout::edit(this, 404, 8, 90, header, "RECEIPT");
    // The number cannot be typed. Pressing Enter in it saves the receipt (see
    // ReceiptDBEditKeyPress).
    ReceiptDBEdit->SetReadOnly(true);
    bindShowing(ReceiptDBEdit->OnKeyPress, this, &TReceiptForm::ReceiptDBEditKeyPress);
    FormLayout::caption(this, 340, 32, "Date");
    // The popup is made before the date edit so it can be attached to it below.
    KingPopup1 = new TKingPopup(this);
    KingPopup1->SetName("KingPopup1");
    DateDBKingDlg = placeDateEdit(this, 404, 32, header, "DATE");
    DateDBKingDlg->SetWidth(100);
    DateDBKingDlg->SetKingPopup(KingPopup1);
    FormLayout::caption(this, 340, 56, "Employee");
    // Column specs read "field<tab>width<tab>title". The chosen personnel ID is stored in temp1's
    // EMPLY.
    EmployeeLookupCombo = placeLookupCombo(this, 404, 56, 160, module_.PersonnelTable, "ID",
                                           {"ID\t4\tID", "NAME\t30\tName"}, header, "EMPLY");
    EmployeeLookupCombo->SetName("EmployeeLookupCombo");
    FormLayout::caption(this, 340, 80, "Terms");
    TermsDBEdit = FormLayout::edit(this, 404, 80, 40, header, "Terms", 3);
    place<TLabel>(this, 450, 83, 40, 16, "Days");
    FormLayout::caption(this, 340, 104, "Exam");
    // While this combo has the focus, its list is scoped to the current patient's exams, and its
    // value is checked when the focus leaves.
    IncidentDBLookupCombo =
        placeLookupCombo(this, 404, 104, 160, module_.IncidentTable, "id",
                         {"ID\t4\tExam", "FIRSTEXAM\t10\tDate", "COMPLAINT\t30\tComplaint"}, header, "INCIDENT");
    IncidentDBLookupCombo->SetName("IncidentDBLookupCombo");
    bindShowing(IncidentDBLookupCombo->OnEnter, this, &TReceiptForm::IncidentDBLookupComboEnter);
    bindShowing(IncidentDBLookupCombo->OnExit, this, &TReceiptForm::IncidentDBLookupComboExit);
    // A new receipt saved with this ticked gets its claim through the CreateClaim callback set in
    // FormCreate.
    BillInsuranceCheckBox = FormLayout::checkBox(this, 64, 108, 120, "Bill Insurance", header, "BILLINSUR");
}

void TReceiptForm::buildLines() {
    // The grid's code cells take this combo as their editor (temp2's
    // ControlType names it), so it is made first and found by its name.
    ItemQmDBLookupCombo = placeLookupCombo(this, 0, 0, 100, module_.ItemTable, "ID",
                                           {"ID\t10\tItem", "CATEGORY\t19\tCategory", "DESC\t30\tDescription"});
    ItemQmDBLookupCombo->SetName("ItemQmDBLookupCombo");
    // Stays hidden until the grid shows it as the editor of a code cell.
    ItemQmDBLookupCombo->SetVisible(false);
    FormLayout::hint(ItemQmDBLookupCombo, "Right Click on this field to select a sales item.");
    bindShowing(ItemQmDBLookupCombo->OnClick, this, &TReceiptForm::ItemQmDBLookupComboClick);
    bindShowing(ItemQmDBLookupCombo->OnDropDown, this, &TReceiptForm::ItemQmDBLookupComboDropDown);
    bindShowing(ItemQmDBLookupCombo->OnCloseUp, this, &TReceiptForm::ItemQmDBLookupComboCloseUp);
    bindShowing(ItemQmDBLookupCombo->OnExit, this, &TReceiptForm::ItemQmDBLookupComboExit);
    bindShowing(ItemQmDBLookupCombo->OnMouseDown, this, &TReceiptForm::ItemQmDBLookupComboMouseDown);

    // Column specs use the same "field<tab>width<tab>title" form as the lookup combos.
    LineItemDBGrid = place<TQmDBGrid>(this, 8, 136, 624, 170);
    LineItemDBGrid->SetName("LineItemDBGrid");
    for (const char* column : {"QTY\t4\tQty", "CODE\t10\tItem#", "DESC\t29\tDescription", "PRICE\t8\tPrice",
                               "COST\t7\tAmount", "TAX\t3\tTax"})
        LineItemDBGrid->Selected()->Add(column);
    // dgConfirmDelete asks before a line is deleted. dgCancelOnExit drops an untouched new row
    // when the grid loses the focus.
    LineItemDBGrid->SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                dgConfirmDelete, dgCancelOnExit});
    LineItemDBGrid->SetDataSource(module_.Temp2Source);
    bindShowing(LineItemDBGrid->OnKeyDown, this, &TReceiptForm::LineItemDBGridKeyDown);
    bindShowing(LineItemDBGrid->OnKeyPress, this, &TReceiptForm::LineItemDBGridKeyPress);
    bindShowing(LineItemDBGrid->OnKeyUp, this, &TReceiptForm::LineItemDBGridKeyUp);
    bindShowing(LineItemDBGrid->OnDblClick, this, &TReceiptForm::LineItemDBGridDblClick);
    bindShowing(LineItemDBGrid->OnColExit, this, &TReceiptForm::LineItemDBGridColExit);

    ReceiptMessageMemo = place<TMemo>(this, 8, 314, 384, 82);
    // On each new receipt the memo is filled with defaultReceiptMessage_ (see showNewReceipt).
    ReceiptMessageMemo->SetMaxLength(250);
    FormLayout::hint(ReceiptMessageMemo, "The default Receipt Message can be changed in File / Preferences.");
}

void TReceiptForm::buildTotalsAndButtons() {
    Panel1 = place<TPanel>(this, 400, 314, 232, 82);
    Panel1->SetBevelOuter(bvLowered);
    // Amount labels have a fixed width and right alignment, so their digits line up in one column.
    auto placeAmount = [this](int Top) {
        TLabel* amount = place<TLabel>(Panel1, 110, Top, 110, 16);
        amount->SetAutoSize(false);
        amount->SetAlignment(taRightJustify);
        return amount;
    };
    place<TLabel>(Panel1, 12, 8, 90, 16, "Subtotal");
    SubTotalLabel = placeAmount(8);
    TaxLabel2 = place<TLabel>(Panel1, 12, 32, 90, 16, "Tax");
    TaxLabel = placeAmount(32);
    place<TLabel>(Panel1, 12, 56, 90, 16, "Total");
    TotalLabel = placeAmount(56);

    const int row1 = 404, row2 = 436;
    NewBitBtn = placeButton(this, 8, row1, "&New");
    OpenBitBtn = placeButton(this, 88, row1, "&Open");
    SaveBitBtn = placeButton(this, 168, row1, "&Save");
    DeleteBtn = placeButton(this, 248, row1, "&Delete");
    PrintBitBtn = placeButton(this, 328, row1, "&Print");
    LabRxBitBtn = placeButton(this, 8, row2, "&Lab Rx");
    InsClaimBitBtn = placeButton(this, 88, row2, "&Ins. Claim");
    // Stays disabled until setMode enters Stored.
    InsClaimBitBtn->SetEnabled(false);
    SalesTaxRateBitBtn = placeButton(this, 168, row2, "&Tax Rate");
    PaymentBitBtn = placeButton(this, 248, row2, "P&ayment");
    CancelBitBtn = placeButton(this, 328, row2, "&Cancel");
    DeleteItemBtn = placeButton(this, 408, row2, "&Delete Item");
    // Hidden and disabled, though its click handler is still bound below.
    DeleteItemBtn->SetVisible(false);
    DeleteItemBtn->SetEnabled(false);

    bindShowing(SaveBitBtn->OnClick, this, &TReceiptForm::SaveBitBtnClick);
    bindShowing(DeleteBtn->OnClick, this, &TReceiptForm::DeleteBtnClick);
    bindShowing(PrintBitBtn->OnClick, this, &TReceiptForm::PrintBitBtnClick);
    bindShowing(LabRxBitBtn->OnClick, this, &TReceiptForm::LabRxBitBtnClick);
    bindShowing(InsClaimBitBtn->OnClick, this, &TReceiptForm::InsClaimBitBtnClick);
    bindShowing(SalesTaxRateBitBtn->OnClick, this, &TReceiptForm::SalesTaxRateBitBtnClick);
    bindShowing(PaymentBitBtn->OnClick, this, &TReceiptForm::PaymentBitBtnClick);
    bindShowing(DeleteItemBtn->OnClick, this, &TReceiptForm::DeleteBitBtnClick);
    // New, Open and Cancel are the three buttons setMode never disables, so they still act when no
    // receipt is made.
    bindEvent(NewBitBtn->OnClick, this, &TReceiptForm::NewBitBtnClick);
    bindEvent(OpenBitBtn->OnClick, this, &TReceiptForm::OpenBitBtnClick);
    bindEvent(CancelBitBtn->OnClick, this, &TReceiptForm::CancelBitBtnClick);
}

// ---------------------------------------------------------------- life

void TReceiptForm::FormCreate(TObject*) {
    THourGlass wait;
    // The shared patient table is left where the windows that show it stand:
    // the receipt's patient list puts it on the name order when it opens.
    defaultTaxRate_ = ReceiptSettings::SalesTaxRate(module_.DataDirectory);
    defaultReceiptMessage_ = ReceiptSettings::ReceiptMessage(module_.DataDirectory);
    document_ = std::make_unique<TReceiptDocument>(module_, defaultTaxRate_);
    // A new receipt stored with "Bill Insurance" ticked gets its claim.
    document_->CreateClaim = [this](const std::string&) { CreateClaim(this, true); };
    totals_.Clear();
    totals_.SetRate(defaultTaxRate_);
}

void TReceiptForm::FormShow(TObject*) {
    // The change flag is cleared last, after AccountDBEditChange, so merely showing the window
    // never counts as a change.
    CreateNewReceipt();
    AccountDBEditChange(this);
    module_.ReceiptChanged = false;
}

void TReceiptForm::FormClose(TObject*, TCloseAction& Action) {
    // A receipt the user wanted saved but that could not be stays on screen.
    if (!askToSave()) {
        Action = caNone;
        return;
    }
    // temp2 is closed on the way out, before the form is freed.
    module_.Temp2Table->Close();
    Action = caFree;
}

void TReceiptForm::CancelBitBtnClick(TObject*) { Close(); }

bool TReceiptForm::askToSave() {
    // Answering No discards the changes and still returns true. With no changes, no dialog
    // appears.
    if (module_.ReceiptChanged && MessageDlg(UnsavedQuestion, mtInformation, {mbYes, mbNo}) == mrYes)
        return SaveReceipt();
    return true;
}

// ---------------------------------------------------------------- the receipt

void TReceiptForm::CreateNewReceipt() {
    {
        // The hourglass covers only the document's table work, and its scope ends before the
        // screen is updated.
        THourGlass wait;
        document_->CreateNewReceipt(Date());
    }
    showNewReceipt();
}

// Totals are reset to zero at the default rate before the sales table is moved to its last receipt
// by number.
void TReceiptForm::showNewReceipt() {
    totals_.Clear();
    setRate(defaultTaxRate_);
    DisplayTotals();
    module_.SalesTable->SetIndexName("Receipt");
    module_.SalesTable->Last();
    // The default message is written only when the document has made its tables. Otherwise the
    // memo is left as it was.
    if (setMode(TWindowMode::Making))
        ReceiptMessageMemo->SetText(defaultReceiptMessage_);
    AccountDBEditChange(this);
    module_.ReceiptChanged = false;
}

bool TReceiptForm::setMode(TWindowMode Mode) {
    // The requested Mode is replaced by Unmade whenever the document has no scratch tables. For
    // example, setMode(Stored) on an unmade document leaves every action button disabled and
    // returns false.
    mode_ = document_->Made() ? Mode : TWindowMode::Unmade;
    const bool shows = mode_ != TWindowMode::Unmade;
    for (TBitBtn* acts : {SaveBitBtn, DeleteBtn, PrintBitBtn, LabRxBitBtn, SalesTaxRateBitBtn, PaymentBitBtn})
        acts->SetEnabled(shows);
    ReceiptDBEdit->SetEnabled(shows);
    // A stored receipt keeps its patient and can have its claim made.
    const bool making = mode_ == TWindowMode::Making;
    AccountDBEdit->SetColor(making ? clWindow : clBtnFace);
    AccountDBEdit->SetEnabled(making);
    AccountBitBtn->SetEnabled(making);
    InsClaimBitBtn->SetEnabled(mode_ == TWindowMode::Stored);
    return shows;
}

// A match needs a successful seek, a record under the cursor and the stored number's canonical
// form equal to Number, so Number must already be canonical. The sales table's index and position
// are moved as a side effect.
bool TReceiptForm::storedReceipt(const std::string& Number) const {
    TTable* sales = module_.SalesTable;
    sales->SetIndexName("Receipt");
    return module_.SalesXbase->Seek(Number) && !sales->Eof() &&
           ReceiptNumbers::canonical(sales->FieldByName("RECEIPT")->AsString()) == Number;
}

bool TReceiptForm::OpenReceipt(const std::string& Receipt) {
    if (!document_->OpenReceipt(Receipt)) {
        // Passing the current mode re-derives it from the document: if its tables are gone, the
        // window drops to Unmade.
        setMode(mode_);  // the receipt shown stays, unless its scratch tables went on the way
        return false;
    }
    // A number not found in the sales table opens as a receipt being made, not a stored one.
    setMode(storedReceipt(document_->ReceiptNumber()) ? TWindowMode::Stored : TWindowMode::Making);
    totals_.SetRate(document_->ReceiptTaxRate());
    countAllLines();
    module_.Temp1Table->Refresh();
    CalcCost();
    DisplayTotals();
    AccountDBEditChange(this);
    // Cleared after the loading steps above, so loading itself never marks the receipt as changed.
    module_.ReceiptChanged = false;
    return true;
}

// Each line is counted under its record number, with its Cost read through Cents::read and its Tax
// flag. For example, lines of 10.00 taxed and 5.00 untaxed give a subtotal of 15.00, with tax on
// 10.00 only.
void TReceiptForm::countAllLines() {
    TTable* temp2 = module_.Temp2Table;
    totals_.Clear();
    for (temp2->First(); !temp2->Eof(); temp2->Next())
        totals_.SetLine(temp2->RecNo(), Cents::read(temp2->FieldByName("Cost")),
                        temp2->FieldByName("Tax")->AsBoolean());
    // The grid is left standing on the last line.
    temp2->Last();
}

bool TReceiptForm::SaveReceipt() {
    // An item code still in its cell (a save from the close box) fills its
    // line as leaving the cell does.
    if (ActiveControl() == ItemQmDBLookupCombo && ItemQmDBLookupCombo->Visible())
        ItemQmDBLookupComboExit(this);
    // What is typed but not yet in the record goes in first; a new line
    // with nothing typed in it is let go, not stored.
    for (TDataSet* table : {static_cast<TDataSet*>(module_.Temp1Table), static_cast<TDataSet*>(module_.Temp2Table)})
        table->PostOwnChange();
    // The grid stays disabled while the document saves. It is re-enabled on both the normal path
    // and the exception path before the exception is rethrown.
    LineItemDBGrid->SetEnabled(false);
    bool saved = false;
    try {
        THourGlass wait;
        saved = document_->SaveReceipt();
    } catch (...) {
        // Whatever stopped the save, the grid shows the lines again.
        LineItemDBGrid->SetEnabled(true);
        throw;
    }
    LineItemDBGrid->SetEnabled(true);
    // On failure the mode, totals and change flag are left alone, so closing the window still asks
    // to save.
    if (saved) {
        // Stored, it is an opened receipt: kept on screen (Print, Payment), it keeps its patient.
        setMode(TWindowMode::Stored);
        // The save wrote each line's amount and number back into temp2.
        countAllLines();
        module_.Temp2Table->First();
        DisplayTotals();
        module_.ReceiptChanged = false;
    }
    return saved;
}

void TReceiptForm::NewBitBtnClick(TObject*) {
    CreateNewReceipt();
    if (AccountDBEdit->CanFocus())
        AccountDBEdit->SetFocus();
}

void TReceiptForm::OpenBitBtnClick(TObject*) {
    // Answering No drops the current changes before the list opens.
    if (!askToSave())
        return;
    // Cleared first, so a list closed without a choice leaves it blank instead of reusing an
    // earlier pick. A blank selection returns below.
    listSelection().SelectedReceipt.clear();
    (new TReceiptLookupList(this))->ShowModal();
    const std::string selected = listSelection().SelectedReceipt;
    if (Trim(selected).empty())
        return;
    // When opening fails, the focus stays where it was.
    if (!OpenReceipt(selected))
        return;
    if (DateDBKingDlg->CanFocus())
        DateDBKingDlg->SetFocus();
}

void TReceiptForm::SaveBitBtnClick(TObject*) {
    if (!SaveReceipt())
        return;
    // The receipt is stored; what follows only clears the window for the next one.
    TDocumentScope::AfterCommit("Receipt " + document_->ReceiptNumber() +
                                    " was saved, but the window could not be cleared for the next receipt.",
                                [this] {
                                    THourGlass wait;
                                    return document_->CreateNewReceipt(Date(), ScratchTables::TRefused::Raise);
                                });
    // Runs after the commit step and shows whatever state the document is now in, so a document
    // left with no tables shows as Unmade.
    showNewReceipt();
}

void TReceiptForm::ReceiptDBEditKeyPress(TObject*, char& Key) {
    if (Key == '\r')
        SaveReceipt();
}

// ---------------------------------------------------------------- patient and exam

void TReceiptForm::AccountBitBtnClick(TObject*) {
    // A stored receipt's balance, ledger rows and payments stay on its patient.
    if (mode_ != TWindowMode::Making)
        return;
    // The patient list moves the patients, and its pick the exams: another
    // window's typing beside them refuses it before the list opens.
    if (refusedForOthersTyping({module_.PatientTable, module_.IncidentTable}, "The receipt's patient was not changed."))
        return;
    // The change flag is restored to its value from before the list, whatever the list did to it.
    const bool changed = module_.ReceiptChanged;
    (new TPatientLookupList2(this))->ShowModal();
    if (AccountDBEdit->CanFocus())
        AccountDBEdit->SetFocus();
    module_.ReceiptChanged = changed;
    // Another patient starts from the company's rate; the taxed lines are
    // taxed at it again, so the tax shown is always rate x taxed lines.
    setRate(defaultTaxRate_);
    DisplayTotals();
}

void TReceiptForm::AccountDBEditChange(TObject*) {
    // Blank or whitespace-only account text counts as no patient. In that case the grid, memo,
    // totals panel and header inputs are disabled and greyed.
    const bool patient = !Trim(AccountDBEdit->Text()).empty();
    for (TControl* control : std::initializer_list<TControl*>{EmployeeLookupCombo, IncidentDBLookupCombo,
                                                               DateDBKingDlg, TermsDBEdit, ReceiptMessageMemo,
                                                               LineItemDBGrid, Panel1}) {
        control->SetEnabled(patient);
        control->SetColor(patient ? clWindow : clBtnFace);
    }
    BillInsuranceCheckBox->SetEnabled(patient);
    // Repainted so the grid redraws with its enabled colours.
    if (patient)
        LineItemDBGrid->Invalidate();
}

void TReceiptForm::IncidentDBLookupComboEnter(TObject*) {
    // The drop-down starts at this patient's exams and shows only them.
    module_.IncidentTable->SetIndexName("ID");
    // The scope key comes from temp1's PatID through PatientExams::key.
    module_.IncidentXbase->SetScope(PatientExams::key(module_.Temp1Table->FieldByName("PatID")->AsString()), "");
}

void TReceiptForm::IncidentDBLookupComboExit(TObject*) {
    // The scope is lifted first, so the incident table is unscoped again whether or not the check
    // below passes.
    module_.IncidentXbase->SetScope("", "");
    // A number typed that is not one of the list's is refused, and the box emptied.
    TTable* header = module_.Temp1Table;
    TField* exam = header->FieldByName("Incident");
    const std::string typed = exam->AsString();
    if (PatientExams::ofPatient(module_, header->FieldByName("PatID")->AsString(), typed))
        return;
    ShowMessage(PatientExams::notOfPatient(typed));
    // The header record is put into edit only when it is not already in edit or insert, and then
    // the exam field is emptied.
    if (header->State() != dsEdit && header->State() != dsInsert)
        header->Edit();
    exam->Clear();
}

// ---------------------------------------------------------------- registration

void registerReceiptForm() {
    // Registers the form class, marks it single-instance by name, routes receipt-open requests to
    // showReceipt and registers the claim dialog class.
    RegisterClass<TReceiptForm>();
    registerSingleInstance(ReceiptClass);
    setReceiptOpenHandler([](TComponent* Owner, const std::string& Receipt) { showReceipt(Owner, Receipt); });
    RegisterClass<TReceiptClaimDlg>();
}

TReceiptForm* showReceipt(TComponent* Owner, const std::string& Receipt) {
    // ReuseVisible brings back the visible window if one exists. The cast yields null when the
    // form found is not a TReceiptForm, and null is returned as is.
    auto* form = dynamic_cast<TReceiptForm*>(
        OpenForm(Owner, {.ClassName = ReceiptClass, .Caption = "Edit &Receipt", .ReuseVisible = true}));
    // When the user wants the current receipt saved and the save fails, the requested receipt is
    // not opened. The form is returned either way.
    if (form && form->askToSave())
        form->OpenReceipt(Receipt);
    return form;
}
