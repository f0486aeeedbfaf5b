/*
 * Lays out the Adjust Inventory form as six label-and-box rows, keeps New Qty On Hand at current
 * plus add minus deduct whenever Add or Deduct is left, and on OK stores QTYONHAND for the item
 * table's current record and queues its shelf labels. OK recomputes and parses first, so a parse
 * error or a refusal stops it before anything is stored. The store and the label queue then run
 * inside one TDocumentScope. A successful OK and a failed store both end by putting the item table
 * back in edit mode.
 */
#include "sales/AdjustInvDlg.h"

#include <charconv>
#include <limits>

#include "app/DataModule.h"
#include "app/DocumentScope.h"
#include "app/DocumentTables.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "sales/SkuLabelQueue.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/NumberBox.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"

namespace {

constexpr int LabelLeft = 16;
constexpr int SignLeft = 152;
constexpr int EditLeft = 168;
constexpr int EditWidth = 105;
constexpr int RowHeight = 21;
constexpr int RowPitch = 30;
constexpr int QuantityLength = 15;
// QTYONHAND is N(6,0).
constexpr double LowestQuantity = -99999;
constexpr double HighestQuantity = 999999;
constexpr TNumberShape Quantity{.Decimals = 0, .Width = 6};

// A quantity the dialog wrote itself.
double quantity(const TEdit* Edit) { return StrToFloat(Trim(Edit->Text())); }

// A quantity typed by the user; blank is none.
double typedQuantity(TEdit* Edit) {
    // A blank box never reaches readNumberBox, so an empty Add or Deduct counts as 0.
    if (Trim(Edit->Text()).empty())
        return 0;
    return StrToFloat(readNumberBox(Edit, Quantity).Plain());
}

// The whole number typed for the labels; 0 for a blank. Read wide, so a
// count too large for the queue is refused rather than taken for no count.
long long labelCountOf(TEdit* Edit) {
    if (Trim(Edit->Text()).empty())
        return 0;
    const std::string digits = readNumberBox(Edit, {.Decimals = 0}).Plain();
    long long count = 0;
    // A count too large for long long becomes the largest value, which refusal rejects against the
    // run limit. A negative count passes and queues nothing, and any other parse error leaves
    // count at 0.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<long long>::max();
    return count;
}

std::string countText(long long Count) { return FormatFloat("#,##0", static_cast<double>(Count)); }

}  // namespace

TAdjustInvDlg::TAdjustInvDlg(TComponent* AOwner) : TForm(AOwner) {
    frameDialog(this, "Adjust Inventory");
    SetBounds(0, 0, 300, 270);

    // Row Index starts at 16 + Index*30, so the label-count row starts at 166. Each label sits 3
    // pixels lower to line up with its box text and is 132 wide, so it ends before the sign column
    // at 152. Read-only rows leave the tab order, so Tab visits only Item No., Add, Deduct and the
    // label count among the boxes.
    auto row = [this](TLabel*& Label, TEdit*& Edit, const std::string& Caption, int Index, bool Editable) {
        const int top = 16 + Index * RowPitch;
        Label = place<TLabel>(this, LabelLeft, top + 3, SignLeft - LabelLeft - 4, 13, Caption);
        Edit = place<TEdit>(this, EditLeft, top, EditWidth, RowHeight);
        Edit->SetText("0");
        Edit->SetReadOnly(!Editable);
        Edit->SetTabStop(Editable);
        Label->SetFocusControl(Edit);
    };
    row(ItemNoLabel, ItemNoEdit, "Item No.", 0, true);
    row(CurrentQOHLabel, CurrentQOHEdit, "Current Qty On Hand", 1, false);
    row(AddLabel, AddEdit, "Add ", 2, true);
    row(DeductLabel, DeductEdit, "Deduct  ", 3, true);
    row(NewQOHLabel, NewQOHEdit, "New Qty On Hand", 4, false);
    row(LabelQtyLabel, LabelQtyEdit, "Number of Labels to Print", 5, true);
    // Item No. alone starts blank and takes at most 10 characters; every other box starts at "0".
    ItemNoEdit->SetText("");
    ItemNoEdit->SetMaxLength(10);
    for (TEdit* edit : {CurrentQOHEdit, AddEdit, DeductEdit, NewQOHEdit, LabelQtyEdit})
        edit->SetMaxLength(QuantityLength);
    PlusLabel = place<TLabel>(this, SignLeft, AddEdit->Top() + 3, 12, 13, "+");
    MinusLabel = place<TLabel>(this, SignLeft, DeductEdit->Top() + 3, 12, 13, "-");

    const int buttonTop = ClientHeight() - 25 - 12;
    OKBitBtn = place<TBitBtn>(this, 56, buttonTop, 75, 25);
    OKBitBtn->SetKind(bkOK);
    // OK closes the dialog itself once the adjustment is stored.
    OKBitBtn->SetModalResult(mrNone);
    BitBtn2 = place<TBitBtn>(this, 160, buttonTop, 75, 25);
    BitBtn2->SetKind(bkCancel);

    // Selecting all on entry lets a typed number replace the "0" rather than join it.
    for (TEdit* edit : {AddEdit, DeductEdit, LabelQtyEdit})
        bindEvent(edit->OnEnter, this, &TAdjustInvDlg::selectAllOnEnter);
    for (TEdit* edit : {AddEdit, DeductEdit})
        bindEvent(edit->OnExit, this, &TAdjustInvDlg::quantityEditExit);
    bindEvent(OKBitBtn->OnClick, this, &TAdjustInvDlg::OKBitBtnClick);

    // An item without a quantity starts from nought.
    if (DataModule1 && DataModule1->ItemTable->Active()) {
        TTable* items = DataModule1->ItemTable;
        // A blank QTYONHAND is stored as "0" so the totals have a number to start from, and the
        // record is reopened for editing after the post.
        if (Trim(items->FieldByName("QTYONHAND")->AsString()).empty()) {
            items->Edit();
            items->FieldByName("QTYONHAND")->SetAsString("0");
            items->Post();
            items->Edit();
        }
    }
    bindFormHandlers(this);
}

void TAdjustInvDlg::selectAllOnEnter(TObject* Sender) {
    if (auto* edit = dynamic_cast<TEdit*>(Sender))
        edit->SelectAll();
}

void TAdjustInvDlg::quantityEditExit(TObject*) { TotalQOH(); }

void TAdjustInvDlg::TotalQOH() {
    const double total = quantity(CurrentQOHEdit) + typedQuantity(AddEdit) - typedQuantity(DeductEdit);
    // Example: current 10, add 5 and deduct 3 give "12", written with no decimals.
    NewQOHEdit->SetText(FloatToStrF(total, ffFixed, 15, 0));
}

std::string TAdjustInvDlg::refusal(long long LabelCount) const {
    const double newQuantity = quantity(NewQOHEdit);
    if (newQuantity < LowestQuantity || newQuantity > HighestQuantity)
        return "The new quantity on hand " + Trim(NewQOHEdit->Text()) +
               " does not fit the item's quantity (-99999 to 999999). Nothing was stored.";
    if (LabelCount > 0) {
        const int queued = SkuLabelQueue::QueuedCount();
        const std::string most =
            "At most " + countText(SkuLabelQueue::MaxLabelsPerRun) + " labels are printed in one run";
        // The room left is the run limit less the labels already queued. If the limit were 500
        // with 480 waiting, 21 labels would be refused and 20 accepted.
        if (LabelCount > SkuLabelQueue::MaxLabelsPerRun - queued)
            return queued == 0 ? most + "; " + countText(LabelCount) + " were asked for. Nothing was stored."
                               : most + ", and " + countText(queued) + " are already waiting to be printed: " +
                                     countText(LabelCount) + " more cannot be queued. Nothing was stored.";
        // SELL is checked only when labels are asked for, so a price too wide for a label never
        // blocks a plain quantity change.
        const double sell = DataModule1->ItemTable->FieldByName("SELL")->AsFloat();
        if (!SkuLabelQueue::priceFits(sell))
            return "The price " + SkuLabelQueue::priceText(sell) +
                   " is too wide for a label (at most $99,999.99). Nothing was stored.";
    }
    return "";
}

void TAdjustInvDlg::OKBitBtnClick(TObject*) {
    TTable* items = DataModule1->ItemTable;
    if (!DocumentTables::Ready({items}, "The quantity on hand was not changed."))
        return;
    long long labelCount = 0;
    try {
        // TotalQOH runs again because the box that still has focus has not fired its exit, and its
        // typed value would otherwise be missed.
        TotalQOH();
        labelCount = labelCountOf(LabelQtyEdit);
        if (const std::string message = refusal(labelCount); !message.empty()) {
            MessageDlg(message, mtError, {mbOK});
            return;
        }
    } catch (const Exception& e) {
        Application->ShowException(e);
        return;
    }
    try {
        // The quantity and its labels land together or not at all.
        TDocumentScope scope("stock adjustment");
        scope.Saving("The stock adjustment of item " + Trim(ItemNoEdit->Text()));
        items->Edit();
        items->FieldByName("QTYONHAND")->SetAsString(Trim(NewQOHEdit->Text()));
        items->Post();
        // For a positive count, refusal has already capped it at the run limit less those queued
        // before it is narrowed to int.
        queueLabels(static_cast<int>(labelCount));
        scope.end();
    } catch (const std::exception& e) {
        // A failed store cancels any pending edit and re-reads the record, so the table shows what
        // is really stored; edit mode is then restored and the dialog stays open.
        if (items->State() != dsBrowse)
            items->Cancel();
        items->Refresh();
        items->Edit();
        MessageDlg(TDocumentScope::Failed("The stock adjustment was not saved.", e), mtError, {mbOK});
        return;
    }
    items->Edit();
    // OK has no modal result of its own, so the dialog sets mrOk and closes only here, after the
    // store.
    SetModalResult(mrOk);
    Close();
}

void TAdjustInvDlg::queueLabels(int LabelCount) {
    if (LabelCount <= 0)
        return;
    TTable* items = DataModule1->ItemTable;
    auto text = [items](const char* Field) { return items->FieldByName(Field)->AsString(); };
    // The label takes the item number as typed in the dialog and its other fields from the table's
    // current record, and the whole count goes to a single Append.
    const SkuLabelQueue::TLabelItem item{.ItemNo = ItemNoEdit->Text(),
                                         .Sell = items->FieldByName("SELL")->AsFloat(),
                                         .Desc = text("DESC"),
                                         .Color = text("COLOR"),
                                         .Size = text("SIZE"),
                                         .Manf = text("MANF"),
                                         .Vendor = text("VENDOR")};
    SkuLabelQueue::Append(SkuLabelQueue::labelLine(item), LabelCount);
}

void TAdjustInvDlg::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }
