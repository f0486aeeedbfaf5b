/*
 * Item information dialog over the data module's item table, built on TRecordInfoDlg. Its controls
 * are bound to the item source. The type rule greys out and clears fields that do not apply to the
 * chosen item type, and the control-item rule opens the inventory group. The item number and type
 * are guarded by two read-only views: sales details show whether an item is used on receipts, and
 * a second item view finds duplicate numbers. A data link reruns the opening steps whenever the
 * item table moves to another record. FormCreate opens the views before attaching the link, and
 * both FormClose and the destructor detach the link before closing the views.
 */
#include "sales/ItemInfoDlg.h"

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "base/Classes.h"
#include "base/FlagScope.h"
#include "base/SysUtils.h"
#include "controls/ControlKit.h"
#include "controls/DBKing.h"
#include "controls/KingPop.h"
#include "controls/qmdblook.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "sales/AdjustInvDlg.h"
#include "ui/Colors.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbase/Xbtable.h"

namespace {

constexpr int LabelLeft = 12;
constexpr int EditLeft = 116;
constexpr int RightLeft = 352;
constexpr int RowPitch = 27;
// Item numbers are compared in padded form: both the saved number and every seek key go through
// padded.
constexpr int NumberWidth = 10;

const char* const AdjustmentType = "Adjustment";

void setLook(TControl* Control, bool Enabled) {
    Control->SetEnabled(Enabled);
    Control->Font()->SetColor(Enabled ? clWindowText : clInactiveCaption);
    // Check boxes sit on the form's face; only the edits take the window colour.
    if (!dynamic_cast<TCheckBox*>(Control))
        Control->SetColor(Enabled ? clWindow : clBtnFace);
}

void setLabelLook(TLabel* Label, bool Enabled) { Label->Font()->SetColor(Enabled ? clWindowText : clInactiveCaption); }

std::string padded(const std::string& Number) { return AppUtils::PadRight(Number, NumberWidth); }

}  // namespace

// Hears the item table move, change or close under the dialog.
class TItemInfoDlg::TCursorLink : public TDataLink {
public:
    explicit TCursorLink(TItemInfoDlg& Dialog) : dialog_(Dialog) {}

protected:
    // A data change and a scroll both end up in itemMoved, which ignores a notification that
    // leaves the dialog on the same record.
    void DataSetChanged() override { dialog_.itemMoved(); }
    void DataSetScrolled(int) override { dialog_.itemMoved(); }

private:
    TItemInfoDlg& dialog_;
};

const std::vector<std::string>& TItemInfoDlg::ItemTypes() {
    // An item type containing "Services" counts as a service. "Adjustment" is handled on its own,
    // and every other type counts as goods.
    static const std::vector<std::string> types{"Doctor Services", "Optician Services",    "Frame",
                                                "Spectacle Lens",  "Contact Lens",         "Other Services",
                                                "Other Inventory Item", AdjustmentType};
    return types;
}

const std::vector<std::string>& TItemInfoDlg::UnitsOfMeasure() {
    // The empty first entry allows an item to have no unit.
    static const std::vector<std::string> units{"", "Each", "Pair", "lb", "oz", "hour"};
    return units;
}

TItemInfoDlg::TItemInfoDlg(TComponent* AOwner)
    : TRecordInfoDlg(AOwner, "Item Information", DataModule1->ItemSource, 616, 420) {
    SetPosition(poScreenCenter);
    TDataSource* items = source_;
    int tab = 0;
    // The left column: a caption naming each control, one row and one tab stop after another.
    auto rowTop = [](int Row) { return 12 + Row * RowPitch; };
    // Puts the caption at the control's own top in the left column, then gives the control the
    // next tab stop.
    auto left = [&](TLabel*& Label, const std::string& Caption, auto* Control) {
        Label = FormLayout::caption(this, LabelLeft, Control->Top(), Caption, Control);
        Control->SetTabOrder(tab++);
        return Control;
    };
    auto edit = [&](TLabel*& Label, const std::string& Caption, int Row, const std::string& Field, int Width) {
        return left(Label, Caption, FormLayout::edit(this, EditLeft, rowTop(Row), Width, items, Field));
    };

    ItemDBEdit = edit(ItemLabel, "Item No.", 0, "ID", 97);
    CPTCodeDBLookupCombo = placeLookupCombo(this, EditLeft, rowTop(1), 97, DataModule1->CPTCodeTable, "ID",
                                            {"ID\t5\tCode", "CATEGORY\t20\tCategory", "DESC\t30\tDescription"},
                                            items, "CPTCODE");
    CPTCodeDBLookupCombo->SetOptions({loColLines, loTitles});
    left(CPTCodeLabel, "CPT Code", CPTCodeDBLookupCombo);

    ItemTypeDBComboBox = FormLayout::list(this, EditLeft, rowTop(2), 161, items, "ITEMTYPE", ItemTypes());
    left(ItemTypeLabel, "Item Type", ItemTypeDBComboBox);

    // A separate read-only view of the item file, ordered by UCATEGORY, feeds the category list.
    // It is opened in openViews.
    CategoryTable = new TQmTable(this);
    CategoryTable->SetDatabaseName(DataModule1->DataDirectory);
    CategoryTable->SetTableName("item.dbf");
    CategoryTable->SetTableType(ttSXNSX);
    CategoryTable->SetIndexName("UCATEGORY");
    CategoryTable->SetReadOnly(true);
    CategoryDBLookupCombo = placeLookupCombo(this, EditLeft, rowTop(3), 161, CategoryTable, "CATEGORY",
                                             {"CATEGORY\t20\tCategory"}, items, "CATEGORY");
    FormLayout::hint(CategoryDBLookupCombo, "User defined category.");
    left(CategoryLabel, "Category", CategoryDBLookupCombo);

    DescriptionDBEdit = edit(DescriptionLabel, "Description", 4, "DESC", 217);
    ColorDBEdit = edit(ColorLabel, "Color", 5, "COLOR", 97);
    SizeDBEdit = edit(SizeLabel, "Size", 6, "SIZE", 73);
    ManufacturerDBEdit = edit(ManufacturerLabel, "Manufacturer", 7, "MANF", 217);
    VendorDBEdit = edit(VendorLabel, "Vendor", 8, "VENDOR", 217);
    DisplayLocDBEdit = edit(DisplayLocLabel, "Display Location", 9, "DISPLYLOC", 97);
    FormLayout::hint(DisplayLocDBEdit, "Where this item is displayed.");
    StockLocDBEdit = edit(StockLocLabel, "Stock Location", 10, "STOCKLOC", 97);
    FormLayout::hint(StockLocDBEdit, "Where this item is stocked.");
    KingPopup1 = new TKingPopup(this);
    LastRestockedDBKingDlg = placeDateEdit(this, EditLeft, rowTop(11), items, "RESTOCKED");
    LastRestockedDBKingDlg->SetWidth(97);
    left(LastRestockedLabel, "Last Restocked on:", LastRestockedDBKingDlg);

    ConsignmentDBCheckBox = placeBound<TDBCheckBox>(this, RightLeft, 12, 240, 17, items, "CONSIGN");
    ConsignmentDBCheckBox->SetCaption("Consignment");
    ConsignmentDBCheckBox->SetTabOrder(tab++);
    SalesTaxDBCheckBox = placeBound<TDBCheckBox>(this, RightLeft, 36, 240, 17, items, "TAXED");
    SalesTaxDBCheckBox->SetCaption("Charge Sales Tax on this item");
    SalesTaxDBCheckBox->SetTabOrder(tab++);
    UnitMeasureDBComboBox = FormLayout::list(this, RightLeft + 104, 63, 73, items, "UNITMEAS", UnitsOfMeasure());
    UnitMeasureLabel = FormLayout::caption(this, RightLeft, 63, "Unit of Measure", UnitMeasureDBComboBox);
    UnitMeasureDBComboBox->SetTabOrder(tab++);

    CostGroupBox = place<TGroupBox>(this, RightLeft, 96, 240, 82, "");
    CostGroupBox->SetTabOrder(tab++);
    CostDBEdit = FormLayout::edit(CostGroupBox, 104, 18, 89, items, "COST");
    CostLabel = FormLayout::caption(CostGroupBox, 12, 18, "Cost", CostDBEdit);
    FormLayout::hint(CostDBEdit, "Amount paid for this item.");
    SellDBEdit = FormLayout::edit(CostGroupBox, 104, 47, 89, items, "SELL");
    SellLabel = FormLayout::caption(CostGroupBox, 12, 47, "Fee/Price", SellDBEdit);
    FormLayout::hint(SellDBEdit, "Amount to charge for this item.");

    ControlItemCheckBox = placeBound<TDBCheckBox>(this, RightLeft, 190, 240, 17, items, "CTRLITEM");
    ControlItemCheckBox->SetCaption("Inventory Control Item");
    ControlItemCheckBox->SetTabOrder(tab++);
    InventoryControlGroupBox = place<TGroupBox>(this, RightLeft, 212, 240, 82, "");
    InventoryControlGroupBox->SetTabOrder(tab++);
    // The group starts disabled and is opened by ApplyControlItemRule when the item is a control
    // item.
    InventoryControlGroupBox->SetEnabled(false);
    OnHandDBEdit = FormLayout::edit(InventoryControlGroupBox, 104, 18, 73, items, "QTYONHAND");
    OnHandLabel = FormLayout::caption(InventoryControlGroupBox, 12, 18, "On Hand", OnHandDBEdit);
    ReorderPointDBEdit = FormLayout::edit(InventoryControlGroupBox, 104, 47, 73, items, "REORDERPT");
    ReorderPointLabel = FormLayout::caption(InventoryControlGroupBox, 12, 47, "Reorder Point", ReorderPointDBEdit);

    // BitBtn1 and BitBtn2 belong to the base dialog. OK moves to the right column, and Adjust
    // Inventory sits next to it at the same top.
    const int buttonTop = BitBtn1->Top();
    BitBtn1->SetCaption("&OK");
    BitBtn1->SetLeft(RightLeft);
    BitBtn1->SetTabOrder(tab++);
    AdjustInvBtn = place<TButton>(this, RightLeft + 96, buttonTop, 120, 25, "&Adjust Inventory");
    AdjustInvBtn->SetTabOrder(tab++);
    BitBtn2->SetCaption("&Cancel");

    bindEvent(ItemDBEdit->OnEnter, this, &TItemInfoDlg::ItemDBEditEnter);
    bindEvent(ItemDBEdit->OnExit, this, &TItemInfoDlg::ItemDBEditExit);
    bindEvent(ItemTypeDBComboBox->OnChange, this, &TItemInfoDlg::ItemTypeDBComboBoxChange);
    bindEvent(ItemTypeDBComboBox->OnDropDown, this, &TItemInfoDlg::ItemTypeDBComboBoxDropDown);
    bindEvent(ControlItemCheckBox->OnClick, this, &TItemInfoDlg::ControlItemCheckBoxClick);
    // A consignment click runs the control-item rule too.
    bindEvent(ConsignmentDBCheckBox->OnClick, this, &TItemInfoDlg::ControlItemCheckBoxClick);
    bindEvent(AdjustInvBtn->OnClick, this, &TItemInfoDlg::AdjustInvBtnClick);

    SalesDtlTable = new TXbTable(this);
    ItemIDTable = new TXbTable(this);
    // The link is created unattached. FormCreate attaches it only after the opening steps have
    // recorded the shown record.
    cursorLink_ = std::make_unique<TCursorLink>(*this);
    bindFormHandlers(this);
}

TItemInfoDlg::~TItemInfoDlg() {
    // The link goes first, so no table notification reaches the dialog while it is being torn
    // down.
    cursorLink_.reset();
    closeViews();
}

void TItemInfoDlg::FormCreate(TObject*) {
    TTable* items = DataModule1->ItemTable;
    // A record whose trimmed ID reads "<NEW>" in any case is treated as new. Focus then starts on
    // the item number instead of the description.
    const bool isNew = items->Active() && UpperCase(Trim(items->FieldByName("ID")->AsString())) == "<NEW>";
    SetActiveControl(isNew ? static_cast<TWinControl*>(ItemDBEdit) : DescriptionDBEdit);
    openViews();
    openingSteps();
    cursorLink_->SetDataSource(DataModule1->ItemSource);
}

void TItemInfoDlg::openViews() {
    const std::string folder = DataModule1->DataDirectory;
    CategoryTable->Open();
    SalesDtlTable->SetDatabaseName(folder);
    SalesDtlTable->SetTableName("SALESDTL.DBF");
    SalesDtlTable->SetTableType(ttSXNSX);
    SalesDtlTable->SetIndexName("ItemNo");
    SalesDtlTable->SetReadOnly(true);
    SalesDtlTable->Open();
    ItemIDTable->SetDatabaseName(folder);
    ItemIDTable->SetTableName("ITEM.DBF");
    ItemIDTable->SetTableType(ttSXNSX);
    ItemIDTable->SetIndexName("ID");
    ItemIDTable->SetReadOnly(true);
    ItemIDTable->Open();
}

void TItemInfoDlg::closeViews() {
    // Views that are null or already closed are skipped, so FormClose and the destructor can both
    // call this.
    for (TTable* view : {static_cast<TTable*>(CategoryTable), static_cast<TTable*>(SalesDtlTable),
                         static_cast<TTable*>(ItemIDTable)})
        if (view && view->Active())
            view->Close();
}

void TItemInfoDlg::FormClose(TObject* Sender, TCloseAction& Action) {
    // First: a close refused keeps the window whole.
    TRecordInfoDlg::FormClose(Sender, Action);
    // The link is detached before the views close, so a late move of the item table no longer
    // reruns the opening steps.
    cursorLink_->SetDataSource(nullptr);
    closeViews();
}

bool TItemInfoDlg::usedOnReceipts(const std::string& PaddedNumber) {
    // Seeks the ItemNo order of the sales details. When that view is closed, the answer is "not
    // used".
    return SalesDtlTable->Active() && SalesDtlTable->Seek(PaddedNumber);
}

void TItemInfoDlg::openingSteps() {
    TTable* items = DataModule1->ItemTable;
    if (!items->Active())
        return;
    // The record number and padded ID are recorded first. itemMoved compares against the number,
    // and the number guard compares against the ID.
    shownRecNo_ = DataModule1->ItemXbase->RecNo();
    savedNumber_ = padded(items->FieldByName("ID")->AsString());
    ApplyItemTypeRule();
    // An item already on receipts keeps its type: the combo goes read-only, and its drop-down then
    // refuses to open.
    ItemTypeDBComboBox->SetReadOnly(usedOnReceipts(savedNumber_));
}

void TItemInfoDlg::itemMoved() {
    TTable* items = DataModule1->ItemTable;
    // Skipped while already following a move, while the table is closed, and while a record is
    // being inserted.
    if (following_ || !items->Active() || items->State() == dsInsert)
        return;
    if (DataModule1->ItemXbase->RecNo() == shownRecNo_)
        return;
    // following_ stays set while the opening steps run, because the type rule can edit the record
    // and fire the link again.
    TFlagScope busy(following_);
    openingSteps();
}

// ---------------------------------------------------------------- the type rules

void TItemInfoDlg::clearText(TDBEdit* Edit) {
    TField* field = Edit->Field();
    // Fields that are empty or unbound are left untouched, so applying the rule to a blank record
    // starts no edit.
    if (!field || Trim(field->AsString()).empty())
        return;
    TDataSet* items = field->DataSet();
    if (items->State() != dsEdit && items->State() != dsInsert)
        items->Edit();
    field->SetAsString("");
}

void TItemInfoDlg::ApplyItemTypeRule() {
    const std::string type = ItemTypeDBComboBox->Text();
    const bool adjustment = type == AdjustmentType;
    // For example, "Frame" counts as goods and keeps its details. "Doctor Services" greys out and
    // clears color, size, manufacturer, vendor and both locations. "Adjustment" does the same and
    // also greys out tax, unit, cost and price.
    const bool goods = !adjustment && type.find("Services") == std::string::npos;
    TDBEdit* const details[] = {ColorDBEdit,  SizeDBEdit,       ManufacturerDBEdit,
                                VendorDBEdit, DisplayLocDBEdit, StockLocDBEdit};
    for (TDBEdit* detail : details) {
        setLook(detail, goods);
        if (!goods)
            clearText(detail);
    }
    for (TLabel* label : {ColorLabel, SizeLabel, ManufacturerLabel, VendorLabel, DisplayLocLabel, StockLocLabel,
                          LastRestockedLabel})
        setLabelLook(label, goods);
    setLook(LastRestockedDBKingDlg, goods);
    setLook(ConsignmentDBCheckBox, goods);
    // A service or an adjustment cannot be an inventory control item, so the box is unticked
    // before it is greyed out.
    if (!goods && ControlItemCheckBox->Checked())
        ControlItemCheckBox->SetChecked(false);
    setLook(ControlItemCheckBox, goods);
    AdjustInvBtn->SetEnabled(goods && ControlItemCheckBox->Checked());
    for (TControl* money : std::initializer_list<TControl*>{SalesTaxDBCheckBox, UnitMeasureDBComboBox, CostDBEdit,
                                                            SellDBEdit})
        setLook(money, !adjustment);
    for (TLabel* label : {UnitMeasureLabel, CostLabel, SellLabel})
        setLabelLook(label, !adjustment);
    if (adjustment) {
        // For an adjustment, on-hand and reorder point are greyed out. ApplyControlItemRule gives
        // them back only if the item is ticked as a control item.
        setLook(OnHandDBEdit, false);
        setLook(ReorderPointDBEdit, false);
    }
    ApplyControlItemRule();
}

void TItemInfoDlg::ApplyControlItemRule() {
    const bool controlled = ControlItemCheckBox->Checked();
    InventoryControlGroupBox->SetEnabled(controlled);
    InventoryControlGroupBox->Font()->SetColor(controlled ? clWindowText : clInactiveCaption);
    for (TLabel* label : {OnHandLabel, ReorderPointLabel})
        setLabelLook(label, controlled);
    // "Adjustment" disabled these two; an inventory item gets them back with the group.
    if (controlled) {
        setLook(OnHandDBEdit, true);
        setLook(ReorderPointDBEdit, true);
    }
    // The Adjust Inventory button follows only the control-item tick and is set last.
    AdjustInvBtn->SetEnabled(controlled);
}

void TItemInfoDlg::ItemTypeDBComboBoxChange(TObject*) { ApplyItemTypeRule(); }

void TItemInfoDlg::ControlItemCheckBoxClick(TObject*) { ApplyControlItemRule(); }

void TItemInfoDlg::ItemTypeDBComboBoxDropDown(TObject*) {
    // The type combo is read-only only for items already used on receipts. For any other item the
    // drop-down opens as usual.
    if (!ItemTypeDBComboBox->ReadOnly())
        return;
    ItemTypeDBComboBox->SetDroppedDown(false);
    ShowMessage("Item " + savedNumber_ + " is used in one or more receipts and the item type cannot be changed.");
    // Focus moves to the category when it can. Otherwise the category becomes the active control.
    if (CategoryDBLookupCombo->CanFocus())
        CategoryDBLookupCombo->SetFocus();
    else
        SetActiveControl(CategoryDBLookupCombo);
}

// ---------------------------------------------------------------- the item number

void TItemInfoDlg::ItemDBEditEnter(TObject*) { savedNumber_ = padded(ItemDBEdit->Text()); }

void TItemInfoDlg::restoreSavedNumber() {
    TTable* items = DataModule1->ItemTable;
    // The record is put into edit if needed, the saved number goes into both the field and the
    // edit text, the change is committed, and the record is reopened for editing.
    if (items->State() != dsEdit && items->State() != dsInsert)
        items->Edit();
    items->FieldByName("ID")->SetAsString(savedNumber_);
    ItemDBEdit->SetText(savedNumber_);
    DataModule1->ItemXbase->Commit();
    items->Edit();
}

void TItemInfoDlg::ItemDBEditExit(TObject*) {
    const std::string text = ItemDBEdit->Text();
    if (Trim(text).empty()) {
        MessageDlg("\"Item No.\" field cannot be empty!", mtInformation, {mbOK});
        restoreSavedNumber();
        return;
    }
    TXbaseEnv* env = DataModule1->XbaseEnv1;
    // Exact matching without soft seek is used, so each seek finds the whole padded number only.
    // Exact is turned off again after the checks.
    env->SetExact(true);
    env->SetSoftSeek(false);
    std::string refusal;
    // An unchanged number is never refused. A changed one is refused when the old number is used
    // on receipts, or when another record already has the new number.
    if (padded(text) != savedNumber_) {
        if (usedOnReceipts(savedNumber_)) {
            refusal = "Item " + savedNumber_ + " is used in one or more receipts and cannot be changed.";
        } else if (ItemIDTable->Active() && ItemIDTable->Seek(padded(UpperCase(Trim(text)))) &&
                   padded(ItemIDTable->FieldByName("ID")->AsString()) != savedNumber_) {
            refusal = "Item " + text + " is already used!";
        }
    }
    env->SetExact(false);
    env->SetSoftSeek(false);
    if (!refusal.empty()) {
        ShowMessage(refusal);
        restoreSavedNumber();
    }
}

// ---------------------------------------------------------------- the buttons

void TItemInfoDlg::AdjustInvBtnClick(TObject*) {
    TTable* items = DataModule1->ItemTable;
    if (items->State() == dsEdit || items->State() == dsInsert)
        items->UpdateRecord();
    // The adjustment gives an item without a quantity its nought first.
    auto* dialog = new TAdjustInvDlg(this);
    const std::string onHand = Trim(items->FieldByName("QTYONHAND")->AsString());
    dialog->ItemNoEdit->SetText(ItemDBEdit->Text());
    // Both the current and new quantity start from the item's on-hand figure. The dialog is owned
    // by this form and shown modally.
    dialog->CurrentQOHEdit->SetText(onHand);
    dialog->NewQOHEdit->SetText(onHand);
    dialog->ShowModal();
}

void registerItemForms() {
    // Registers the dialog by class so it can be opened by name, one at a time.
    RegisterClass<TItemInfoDlg>();
    registerSingleInstance("TItemInfoDlg");
}
