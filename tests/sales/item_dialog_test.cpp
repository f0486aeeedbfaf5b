// The item dialog: the type rule for every type with and without inventory
// control, the item number checks, the type lock of an item on receipts,
// following the item table's cursor, and its pictures.
#include "ItemFixture.h"

#include "app/Rebuild.h"
#include "controls/DBKing.h"
#include "controls/qmdblook.h"
#include "ui/Colors.h"
#include "ui/DBCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/UserCommand.h"
#include "xbase/Xbtable.h"

namespace {

// Field names of the six detail texts; the type rule test expects each of them to be empty in the
// record exactly when the chosen type is not a goods type.
const char* const Details[] = {"COLOR", "SIZE", "MANF", "VENDOR", "DISPLYLOC", "STOCKLOC"};

// Runs 16 cases, the 8 types each with the control box off and on. Each case reopens the dialog on
// OTHERINV and cancels afterwards, so every case starts from the same stored item.
TEST_F(ItemTest, TheTypeRuleSetsEachControlForEveryTypeWithAndWithoutInventoryControl) {
    const auto& types = TItemInfoDlg::ItemTypes();
    // The loop index is used as the combo box's item index. The list must keep this count and
    // order; index 7 is "Adjustment" and index 2 is "Frame".
    ASSERT_EQ(types.size(), 8u);
    for (size_t index = 0; index < types.size(); ++index) {
        for (bool controlled : {false, true}) {
            const std::string& type = types[index];
            SCOPED_TRACE(type + (controlled ? ", control item" : ""));
            // Adjustment only switches off the money controls. The four goods types decide the
            // detail texts, consignment and inventory control.
            const bool adjustment = type == "Adjustment";
            const bool goods = type == "Frame" || type == "Spectacle Lens" || type == "Contact Lens" ||
                               type == "Other Inventory Item";
            goItem("OTHERINV");
            TItemInfoDlg* dialog = openDialog();
            // The box is checked before the type changes, so the test sees whether the rule keeps
            // or clears the check.
            dialog->ControlItemCheckBox->SetChecked(controlled);
            dialog->ItemTypeDBComboBox->SetItemIndex(static_cast<int>(index));
            // The change handler is called by hand after setting the index, so the rule runs for
            // exactly this type.
            dialog->ItemTypeDBComboBoxChange(dialog->ItemTypeDBComboBox);

            for (TDBEdit* edit : {dialog->ColorDBEdit, dialog->SizeDBEdit, dialog->ManufacturerDBEdit,
                                  dialog->VendorDBEdit, dialog->DisplayLocDBEdit, dialog->StockLocDBEdit}) {
                EXPECT_EQ(edit->Enabled(), goods);
                EXPECT_EQ(edit->Color(), goods ? clWindow : clBtnFace);
                EXPECT_EQ(edit->Font()->Color(), goods ? clWindowText : clInactiveCaption);
            }
            // A non-goods type does more than grey out the detail edits; their fields in the
            // record are emptied too.
            for (const char* name : Details)
                EXPECT_EQ(field(name).empty(), !goods) << name;
            EXPECT_EQ(dialog->ColorLabel->Font()->Color(), goods ? clWindowText : clInactiveCaption);
            EXPECT_EQ(dialog->LastRestockedLabel->Font()->Color(), goods ? clWindowText : clInactiveCaption);
            EXPECT_EQ(dialog->LastRestockedDBKingDlg->Enabled(), goods);
            EXPECT_EQ(field("RESTOCKED").empty(), false) << "the date is never cleared";
            EXPECT_EQ(dialog->ConsignmentDBCheckBox->Enabled(), goods);
            EXPECT_EQ(dialog->ControlItemCheckBox->Enabled(), goods);
            // The control check survives only for a goods type. For example, "Service" with the
            // box checked ends unchecked, and Adjust Inventory is disabled with it.
            const bool checked = goods && controlled;
            EXPECT_EQ(dialog->ControlItemCheckBox->Checked(), checked);
            EXPECT_EQ(dialog->AdjustInvBtn->Enabled(), checked);
            // These four are enabled for every type but Adjustment, whatever the control box says.
            for (TWinControl* money : std::initializer_list<TWinControl*>{
                     dialog->SalesTaxDBCheckBox, dialog->UnitMeasureDBComboBox, dialog->CostDBEdit, dialog->SellDBEdit})
                EXPECT_EQ(money->Enabled(), !adjustment);
            EXPECT_EQ(dialog->InventoryControlGroupBox->Enabled(), checked);
            EXPECT_EQ(dialog->OnHandLabel->Font()->Color(), checked ? clWindowText : clInactiveCaption);
            if (adjustment) {
                EXPECT_FALSE(dialog->OnHandDBEdit->Enabled());
                EXPECT_FALSE(dialog->ReorderPointDBEdit->Enabled());
            }
            // Close, then ProcessMessages lets the dialog free itself. Cancel drops the fields the
            // rule emptied, so nothing carries into the next case.
            dialog->Close();
            Application->ProcessMessages();
            items()->Cancel();
        }
    }
}

// Going to Adjustment empties the detail fields. Coming back to Frame enables the edits again, but
// the emptied texts stay empty, both in the control and in the record.
TEST_F(ItemTest, BackFromAdjustmentTheFieldsComeBackButNotTheirTexts) {
    goItem("OTHERINV");
    TItemInfoDlg* dialog = openDialog();
    dialog->ItemTypeDBComboBox->SetItemIndex(7);  // "Adjustment"
    dialog->ItemTypeDBComboBoxChange(nullptr);
    EXPECT_FALSE(dialog->OnHandDBEdit->Enabled());
    dialog->ItemTypeDBComboBox->SetItemIndex(2);  // "Frame"
    dialog->ItemTypeDBComboBoxChange(nullptr);
    dialog->ControlItemCheckBox->SetChecked(true);
    EXPECT_TRUE(dialog->ColorDBEdit->Enabled());
    EXPECT_EQ(dialog->ColorDBEdit->Text(), "");
    EXPECT_EQ(field("VENDOR"), "");
    // The inventory group gives "On Hand" and "Reorder Point" their look back.
    EXPECT_TRUE(dialog->InventoryControlGroupBox->Enabled());
    EXPECT_TRUE(dialog->OnHandDBEdit->Enabled());
    EXPECT_EQ(dialog->OnHandDBEdit->Color(), clWindow);
    EXPECT_TRUE(dialog->ReorderPointDBEdit->Enabled());
    EXPECT_TRUE(dialog->AdjustInvBtn->Enabled());
}

TEST_F(ItemTest, TheItemNumberIsCheckedOnLeavingItsField) {
    struct Case {
        const char* what;
        const char* item;
        const char* typed;
        // The test checks only the first character, so an empty string means the number must be
        // accepted without a message.
        const char* message;  // "" when accepted
    };
    const Case cases[] = {
        {"empty", "OTHERINV", "   ", "\"Item No.\" field cannot be empty!"},
        {"the same, padded", "OTHERINV", "OTHERINV  ", ""},
        {"used on a receipt, new number free", "FRAME", "FRAME2",
         "Item FRAME      is used in one or more receipts and cannot be changed."},
        {"another item's number", "OTHERINV", "CONTACT", "Item CONTACT is already used!"},
        {"another item's number in lower case", "OTHERINV", "contact", "Item contact is already used!"},
        {"a prefix of another number", "OTHERINV", "OTHER", ""},
        {"free", "OTHERINV", "OTHER2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goItem(c.item);
        TItemInfoDlg* dialog = openDialog();
        TDialogScript script;
        if (*c.message)
            script.Answer(mrOk);
        dialog->ItemDBEditEnter(dialog->ItemDBEdit);
        // Entering the field keeps the number padded to ten characters. For example, "OTHERINV" (8
        // characters) becomes "OTHERINV  ".
        EXPECT_EQ(dialog->SavedNumber(), AppUtils::PadRight(c.item, 10));
        items()->Edit();
        items()->FieldByName("ID")->SetAsString(c.typed);
        {
            // Leaving the field is the dialog's own command.
            TUserCommand leaving(dialog);
            // The exit handler runs while a TUserCommand for the dialog is in scope, as leaving
            // the field does in the program.
            dialog->ItemDBEditExit(dialog->ItemDBEdit);
        }
        // On a refusal the old number is put back. It is written to the file, not just shown, and
        // the table stays in edit mode.
        if (*c.message) {
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Shown()[0].Text, c.message);
            // The receipt message quotes the saved, padded number ("FRAME" plus five spaces, then
            // " is"). The duplicate messages quote the number as typed, lower case included.
            EXPECT_EQ(field("ID"), c.item);
            EXPECT_EQ(stored(c.item, "ID"), c.item) << "the restored number is flushed";
            EXPECT_EQ(items()->State(), dsEdit);
        } else {
            EXPECT_TRUE(script.Shown().empty());
            // An accepted number is compared trimmed because the field pads it. "OTHER" being
            // accepted shows that a prefix of CONTACT-like numbers is not taken for a match.
            EXPECT_EQ(Trim(items()->FieldByName("ID")->AsString()), Trim(c.typed));
        }
        // After each check the environment's Exact and SoftSeek settings are off again.
        EXPECT_FALSE(module->XbaseEnv1->Exact());
        EXPECT_FALSE(module->XbaseEnv1->SoftSeek());
        items()->Cancel();
        dialog->Close();
        Application->ProcessMessages();
    }
    // A free number is stored by OK.
    goItem("OTHERINV");
    TItemInfoDlg* dialog = openDialog();
    dialog->ItemDBEditEnter(nullptr);
    items()->Edit();
    items()->FieldByName("ID")->SetAsString("OTHER2");
    {
        TUserCommand leaving(dialog);
        dialog->ItemDBEditExit(nullptr);
    }
    // OK posts the renamed record: it keeps its type under OTHER2, and nothing remains under
    // OTHERINV.
    dialog->BitBtn1->Click();
    EXPECT_EQ(stored("OTHER2", "ITEMTYPE"), "Other Inventory Item");
    EXPECT_EQ(stored("OTHERINV", "ID"), "<none>");
}

// FRAME is on receipts, so its type box is read-only. Opening the list shows the message, shuts
// the list and moves the focus to the category lookup.
TEST_F(ItemTest, AnItemOnReceiptsKeepsItsType) {
    goItem("FRAME");
    TItemInfoDlg* dialog = openDialog();
    EXPECT_TRUE(dialog->ItemTypeDBComboBox->ReadOnly());
    TDialogScript script;
    script.Answer(mrOk);
    dialog->ItemTypeDBComboBoxDropDown(dialog->ItemTypeDBComboBox);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text,
              "Item FRAME      is used in one or more receipts and the item type cannot be changed.");
    EXPECT_EQ(dialog->ActiveControl(), dialog->CategoryDBLookupCombo);
    EXPECT_FALSE(dialog->ItemTypeDBComboBox->DroppedDown());
}

TEST_F(ItemTest, OneDialogFollowsTheItemTableAndPostsTheItemItShowed) {
    goItem("OTHERINV");
    TItemInfoDlg* dialog = openDialog();
    EXPECT_EQ(openDialog(), dialog) << "one item dialog at a time";
    EXPECT_FALSE(dialog->ItemTypeDBComboBox->ReadOnly());
    items()->Edit();
    items()->FieldByName("DESC")->SetAsString("Changed before the move");

    // Moving the item table while the dialog is open posts the pending DESC change. The dialog
    // then redoes its per-item state: lock, saved number, control box and Adjust button.
    goItem("FRAME");  // the list behind the dialog moves
    EXPECT_EQ(stored("OTHERINV", "DESC"), "Changed before the move");
    EXPECT_TRUE(dialog->ItemTypeDBComboBox->ReadOnly());
    EXPECT_EQ(dialog->SavedNumber(), "FRAME     ");
    EXPECT_TRUE(dialog->ControlItemCheckBox->Checked());
    EXPECT_TRUE(dialog->AdjustInvBtn->Enabled());

    goItem("DOCTOR");
    EXPECT_FALSE(dialog->ItemTypeDBComboBox->ReadOnly());
    EXPECT_FALSE(dialog->ColorDBEdit->Enabled());
    EXPECT_FALSE(dialog->AdjustInvBtn->Enabled());
    EXPECT_EQ(dialog->SavedNumber(), "DOCTOR    ");

    // DOCTOR's detail texts were emptied by the type rule when the dialog moved onto it. OK posts
    // that; FRAME, left earlier, keeps its colour.
    dialog->BitBtn1->Click();
    Application->ProcessMessages();
    EXPECT_EQ(stored("DOCTOR", "COLOR"), "") << "the service's texts were cleared and posted";
    EXPECT_EQ(stored("FRAME", "COLOR"), "Tortoise");
}

TEST_F(ItemTest, ItsOwnViewsAreOpenWhileItIs) {
    goItem("FRAME");
    TItemInfoDlg* dialog = openDialog();
    EXPECT_TRUE(dialog->CategoryTable->Active());
    EXPECT_TRUE(dialog->SalesDtlTable->Active());
    EXPECT_TRUE(dialog->ItemIDTable->Active());
    EXPECT_EQ(dialog->SalesDtlTable->IndexName(), "ItemNo");
    TDialogScript script;
    dialog->BitBtn1->Click();
    Application->ProcessMessages();
    // The owner counts no components once OK has closed the dialog and the queued messages have
    // run.
    EXPECT_EQ(owner->ComponentCount(), 0) << "it frees itself when closed";
    EXPECT_TRUE(script.Shown().empty());
}

// File > Rebuild Indexes with the item dialog open: the views it holds are
// this workstation's own, not another user's. They are let go for the
// rebuild and open again after it, where they stood.
TEST_F(ItemTest, RebuildIndexesLetsGoOfTheDialogsOwnViewsAndGivesThemBack) {
    goItem("FRAME");
    TItemInfoDlg* dialog = openDialog();
    // The sales detail view is placed on FRAME's first line under the ItemNo tag. This record
    // number is what the rebuild must restore.
    ASSERT_TRUE(dialog->SalesDtlTable->Seek("FRAME     "));
    const int onRecord = dialog->SalesDtlTable->RecNo();

    TDialogScript script;
    script.Answer(mrOk);
    auto* rebuild = new TRebuildDlg(nullptr, module.get());
    rebuild->OKBtnClick(rebuild->OKBtn);
    Application->ProcessMessages();

    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Rebuild Complete!");
    // After the rebuild all three views are active again, on the same record and tag. The seek and
    // the type lock show the rebuilt tag still finds FRAME's receipts.
    for (TTable* view : {static_cast<TTable*>(dialog->CategoryTable), static_cast<TTable*>(dialog->SalesDtlTable),
                         static_cast<TTable*>(dialog->ItemIDTable)})
        EXPECT_TRUE(view->Active()) << view->TableName();
    EXPECT_EQ(dialog->SalesDtlTable->RecNo(), onRecord);
    EXPECT_EQ(dialog->SalesDtlTable->IndexName(), "ItemNo");
    EXPECT_TRUE(dialog->SalesDtlTable->Seek("FRAME     ")) << "its tag is the one rebuilt";
    goItem("DOCTOR");
    EXPECT_FALSE(dialog->ItemTypeDBComboBox->ReadOnly());
    goItem("FRAME");
    EXPECT_TRUE(dialog->ItemTypeDBComboBox->ReadOnly()) << "its receipts are found again";
}

// Closing frees the dialog only after the events in hand; until then a move
// of the list behind it must not redo its opening steps on another item.
TEST_F(ItemTest, ClosedItLetsGoOfItsViewsAndTheItemTable) {
    goItem("FRAME");
    TItemInfoDlg* dialog = openDialog();
    // Close shuts the three views at once, though freeing waits for the message loop.
    dialog->Close();
    EXPECT_FALSE(dialog->CategoryTable->Active());
    EXPECT_FALSE(dialog->SalesDtlTable->Active());
    EXPECT_FALSE(dialog->ItemIDTable->Active());
    // A move before the dialog is freed leaves it on FRAME; it does not reopen on DOCTOR.
    goItem("DOCTOR");
    EXPECT_EQ(dialog->SavedNumber(), "FRAME     ");
    Application->ProcessMessages();
    EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(ItemTest, ANewItemPutsTheFocusOnItsNumber) {
    goItem("FRAME");
    items()->Edit();
    // An item posted under the number "<new>" opens with the focus on its number. An existing item
    // such as OTHERINV does not.
    items()->FieldByName("ID")->SetAsString("<new>");
    items()->Post();
    TItemInfoDlg* dialog = openDialog();
    EXPECT_EQ(dialog->ActiveControl(), dialog->ItemDBEdit);
    dialog->Close();
    Application->ProcessMessages();
    goItem("OTHERINV");
    dialog = openDialog();
    EXPECT_NE(dialog->ActiveControl(), dialog->ItemDBEdit);
}

TEST_F(ItemTest, TheDialogIsPainted) {
    goItem("FRAME");
    TItemInfoDlg* dialog = openDialog();
    // The picture of the dialog on FRAME is compared as "item-frame", and the Adjustment one as
    // "item-adjustment".
    picture(dialog, "item-frame");
    dialog->Close();
    Application->ProcessMessages();
    goItem("ADJUST");
    dialog = openDialog();
    picture(dialog, "item-adjustment");
    // Drops any unposted change left in the item table before the fixture ends.
    items()->Cancel();
}

}  // namespace
