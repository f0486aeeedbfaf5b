// The stock adjustment and the label queue it appends to: the new quantity,
// the queue line's columns, counts that queue nothing, the refusals that
// store nothing, and a queue that cannot be written.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ItemFixture.h"
#include "sales/AdjustInvDlg.h"
#include "data/Db.h"
#include "ui/DBCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// The whole queue file is read in binary mode, so the CR LF line ends are compared as they were
// written.
std::string queueText() {
    std::ifstream in(SkuLabelQueue::Path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// This is the FRAME item's label line: fixed-width columns for ID, price, description, color,
// size, maker and seller, 130 characters in all.
const std::string FrameLine = "FRAME     $89.95    Frame item                    Tortoise    52-18   "
                              "Acme Optical                  Lens Supply Co                ";

class AdjustTest : public ItemTest {
protected:
    // BLANKQTY is added with no QTYONHAND value, for the test of an item that starts without a
    // quantity.
    void addRows() override {
        CompanyFixture::AppendRows(company.DataDirectory(), "Item.dbf",
                                   {{{"ID", "BLANKQTY"}, {"ITEMTYPE", "Frame"}, {"CTRLITEM", "T"}}});
    }
    // A dialog on the current item, filled as the item dialog fills it.
    TAdjustInvDlg* adjust(const std::string& Add, const std::string& Deduct, const std::string& Labels) {
        // The dialog belongs to the fixture's owner. The current and new quantity boxes both start
        // at the item's stored on-hand count, as the item dialog fills them.
        auto* dialog = new TAdjustInvDlg(owner.get());
        const std::string onHand = field("QTYONHAND");
        dialog->ItemNoEdit->SetText(field("ID"));
        dialog->CurrentQOHEdit->SetText(onHand);
        dialog->NewQOHEdit->SetText(onHand);
        dialog->AddEdit->SetText(Add);
        dialog->DeductEdit->SetText(Deduct);
        dialog->LabelQtyEdit->SetText(Labels);
        return dialog;
    }
    void setSell(const std::string& Sell) {
        items()->Edit();
        items()->FieldByName("SELL")->SetAsString(Sell);
        items()->Post();
    }
};

TEST_F(AdjustTest, FivePlusThreeMinusOneStoresSevenAndQueuesTwoEqualLines) {
    ASSERT_EQ(FrameLine.size(), 130u);
    goItem("FRAME");
    TAdjustInvDlg* dialog = adjust("3", "1", "2");
    // TotalQOH computes the new quantity from the boxes: 5 on hand plus 3 minus 1 makes 7.
    dialog->TotalQOH();
    EXPECT_EQ(dialog->NewQOHEdit->Text(), "7");
    dialog->OKBitBtnClick(dialog->OKBitBtn);
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    EXPECT_EQ(stored("FRAME", "QTYONHAND"), "7");
    // A label count of 2 appends two identical lines, each ending in CR LF.
    EXPECT_EQ(queueText(), FrameLine + "\r\n" + FrameLine + "\r\n");

    // A second adjustment appends to the same queue.
    Application->ProcessMessages();
    goItem("FRAME");
    // The count " 1 " with blanks around it is accepted. 7 minus 2 leaves 5, and the queue grows
    // to three lines.
    adjust("0", "2", " 1 ")->OKBitBtnClick(nullptr);
    EXPECT_EQ(stored("FRAME", "QTYONHAND"), "5");
    EXPECT_EQ(SkuLabelQueue::readLines(), std::vector<std::string>(3, FrameLine));
}

TEST_F(AdjustTest, TheAdjustButtonOpensTheDialogOnTheItem) {
    goItem("FRAME");
    TItemInfoDlg* item = openDialog();
    TDialogScript script;
    script.Answer([](TForm& Form) {
        auto& dialog = dynamic_cast<TAdjustInvDlg&>(Form);
        EXPECT_EQ(dialog.Caption(), "Adjust Inventory");
        EXPECT_EQ(dialog.ItemNoEdit->Text(), "FRAME");
        EXPECT_EQ(dialog.CurrentQOHEdit->Text(), "5");
        EXPECT_EQ(dialog.NewQOHEdit->Text(), "5");
        EXPECT_EQ(dialog.AddEdit->Text(), "0");
        EXPECT_EQ(dialog.LabelQtyEdit->Text(), "0");
        dialog.AddEdit->SetText("10");
        dialog.OKBitBtn->Click();
    });
    // The button runs the adjustment dialog modally. The script checks the dialog's starting
    // boxes, then adds 10, so 5 becomes 15 in both the table and the item dialog's edit.
    item->AdjustInvBtn->Click();
    EXPECT_EQ(stored("FRAME", "QTYONHAND"), "15");
    EXPECT_EQ(item->OnHandDBEdit->Text(), "15");
    EXPECT_FALSE(SkuLabelQueue::Exists()) << "no labels asked for";
    EXPECT_TRUE(item->Visible()) << "the item dialog stays open";
}

TEST_F(AdjustTest, TheLabelLineKeepsEveryColumnInPlace) {
    struct Case {
        const char* what;
        SkuLabelQueue::TLabelItem item;
        std::string line;
    };
    const Case cases[] = {
        {"thousands and a short description",
         {"A56-78", 2500.5, "Frame", "Red", "M", "Maker", "Seller"},
         "A56-78    $2,500.50 Frame                         Red         M       "
         "Maker                         Seller                        "},
        {"the widest price, empty texts",
         {"X", 99999.99, "", "", "", "", ""},
         "X         $99,999.99" + std::string(110, ' ')},
        {"a price below a dollar", {"1", 0.5, "", "", "", "", ""}, "1         $0.50     " + std::string(110, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Prices take a dollar sign and thousands commas, and are padded to the price column.
        // 99,999.99 is the widest price that fits.
        const std::string line = SkuLabelQueue::labelLine(c.item);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.size(), 130u);
        // ColumnText cuts the size column out of the line, and it starts with the item's size
        // text.
        EXPECT_EQ(SkuLabelQueue::ColumnText(line, SkuLabelQueue::SizeColumn).substr(0, c.item.Size.size()),
                  c.item.Size);
    }
    // 100000 does not fit the column, though priceText still formats it in full.
    EXPECT_FALSE(SkuLabelQueue::priceFits(100000.00));
    EXPECT_EQ(SkuLabelQueue::priceText(100000.00), "$100,000.00");
}

TEST_F(AdjustTest, ALabelCountBelowOneQueuesNothing) {
    goItem("FRAME");
    int expected = 5;
    // An empty, zero, negative or blank count queues nothing, with no message. The +1 is still
    // stored each time, so the count runs 6, 7, 8, 9.
    for (const char* count : {"", "0", "-2", "   "}) {
        SCOPED_TRACE(count);
        TDialogScript script;
        adjust("1", "0", count)->OKBitBtnClick(nullptr);
        ++expected;
        EXPECT_EQ(stored("FRAME", "QTYONHAND"), std::to_string(expected)) << "the quantity is still stored";
        EXPECT_FALSE(SkuLabelQueue::Exists());
        EXPECT_TRUE(script.Shown().empty()) << "silently";
        Application->ProcessMessages();
    }
}

TEST_F(AdjustTest, WhatTheFieldsCannotHoldIsRefusedBeforeAnythingIsStored) {
    struct Case {
        const char* what;
        const char* sell;
        const char* add;
        const char* deduct;
        const char* labels;
        const char* message;
    };
    const Case cases[] = {
        {"a price over 99,999.99 with labels", "100000.00", "1", "0", "1", "$100,000.00"},
        {"a quantity beyond N(6,0)", "89.95", "999999", "0", "0", "999999"},
        {"a quantity below N(6,0)", "89.95", "-99999", "6", "0", "-100000"},
        {"a label count that is no whole number", "89.95", "1", "0", "1.5",
         "Number of Labels to Print takes a whole number like 12."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goItem("FRAME");
        setSell(c.sell);
        TAdjustInvDlg* dialog = adjust(c.add, c.deduct, c.labels);
        TDialogScript script;
        script.Answer(mrOk);
        dialog->OKBitBtnClick(nullptr);
        // Each refusal shows one message, keeps the dialog open, stores no quantity and writes no
        // queue.
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_NE(script.Shown()[0].Text.find(c.message), std::string::npos) << script.Shown()[0].Text;
        EXPECT_EQ(dialog->ModalResult(), mrNone) << "the dialog stays open";
        EXPECT_EQ(stored("FRAME", "QTYONHAND"), "5");
        EXPECT_FALSE(SkuLabelQueue::Exists());
        dialog->Close();
        Application->ProcessMessages();
    }
    // Without labels the price does not matter.
    goItem("FRAME");
    adjust("1", "0", "0")->OKBitBtnClick(nullptr);
    // The +1 is stored on its own: 5 becomes 6.
    EXPECT_EQ(stored("FRAME", "QTYONHAND"), "6");
}

TEST_F(AdjustTest, OneRunsWorthOfLabelsAtMostCountingThoseAlreadyQueued) {
    struct Case {
        const char* labels;
        int queuedAfter;
        const char* message;  // "" when the labels are queued
    };
    // The cap is 10,000 labels for one run, counting labels already queued. Counts beyond the
    // range of a 32-bit int are still refused and shown with grouping. 9,999 plus 2 is refused,
    // while 9,999 plus 1 reaches exactly 10,000.
    const Case cases[] = {
        {"10001", 0, "At most 10,000 labels are printed in one run; 10,001 were asked for. Nothing was stored."},
        {"999999999", 0, "999,999,999 were asked for"},
        {"99999999999", 0, "99,999,999,999 were asked for"},
        {"9999", 9999, ""},
        {"2", 9999,
         "At most 10,000 labels are printed in one run, and 9,999 are already waiting to be printed: 2 more cannot be "
         "queued. Nothing was stored."},
        {"1", 10000, ""},
    };
    goItem("FRAME");
    int onHand = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels);
        TAdjustInvDlg* dialog = adjust("1", "0", c.labels);
        TDialogScript script;
        script.Answer(mrOk);
        dialog->OKBitBtnClick(nullptr);
        if (*c.message) {
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_NE(script.Shown()[0].Text.find(c.message), std::string::npos) << script.Shown()[0].Text;
            EXPECT_EQ(dialog->ModalResult(), mrNone) << "the dialog stays open";
            dialog->Close();
        } else {
            EXPECT_TRUE(script.Shown().empty());
            ++onHand;
        }
        // The +1 is stored only when its labels are queued, so onHand grows only in the accepted
        // cases.
        EXPECT_EQ(stored("FRAME", "QTYONHAND"), std::to_string(onHand)) << "stored only with the labels";
        EXPECT_EQ(SkuLabelQueue::QueuedCount(), c.queuedAfter);
        Application->ProcessMessages();
    }
}

TEST_F(AdjustTest, QuantitiesThatAreNoNumbersAreRefusedNamingTheirBox) {
    goItem("FRAME");
    TAdjustInvDlg* dialog = adjust("3", "1", "1");
    dialog->TotalQOH();
    // The exponent form "1e3" is refused. TotalQOH throws and leaves the earlier 7 in the
    // new-quantity box.
    dialog->DeductEdit->SetText("1e3");
    EXPECT_THROW(dialog->TotalQOH(), ETypedNumberError);
    EXPECT_EQ(dialog->NewQOHEdit->Text(), "7") << "the new quantity keeps its value";
    TDialogScript script;
    script.Answer(mrOk);
    dialog->OKBitBtnClick(nullptr);
    ASSERT_EQ(script.Shown().size(), 1u);
    // On OK the same input gives a message that names the Deduct box, and nothing is stored.
    EXPECT_EQ(script.Shown()[0].Text, "Deduct takes a whole number like 12, at most 999,999.");
    EXPECT_EQ(stored("FRAME", "QTYONHAND"), "5");
    EXPECT_FALSE(SkuLabelQueue::Exists());
}

TEST_F(AdjustTest, AQueueThatCannotBeWrittenLeavesTheQuantityAsItWas) {
    // A folder where the queue file should be: opening it for writing fails.
    std::filesystem::create_directories(SkuLabelQueue::Path());
    goItem("FRAME");
    TAdjustInvDlg* dialog = adjust("2", "0", "3");
    TDialogScript script;
    script.Answer(mrOk);
    dialog->OKBitBtnClick(nullptr);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_NE(script.Shown()[0].Text.find("SkuLabel.dat could not be created"), std::string::npos)
        << script.Shown()[0].Text;
    EXPECT_NE(script.Shown()[0].Text.find("The stock adjustment was not saved."), std::string::npos);
    // The quantity and its label lines are written together. When the queue cannot be opened, the
    // item keeps 5.
    EXPECT_EQ(stored("FRAME", "QTYONHAND"), "5") << "the quantity lands with its labels or not at all";
    EXPECT_NE(dialog->ModalResult(), mrOk) << "the dialog stays for another try";
    std::filesystem::remove(SkuLabelQueue::Path());
    // With the blocking folder gone, the same open dialog stores 5 plus 2, which is 7, and queues
    // its 3 labels.
    dialog->OKBitBtnClick(nullptr);
    EXPECT_EQ(stored("FRAME", "QTYONHAND"), "7");
    EXPECT_EQ(SkuLabelQueue::readLines().size(), 3u);
    SkuLabelQueue::Reset();

    // A missing scratch folder is made.
    std::filesystem::remove_all(std::filesystem::path(SkuLabelQueue::Path()).parent_path());
    Application->ProcessMessages();
    goItem("FRAME");
    // After the queue's folder is removed, the next adjustment creates it again. The queue was
    // Reset first, so it holds only this one line.
    adjust("0", "0", "1")->OKBitBtnClick(nullptr);
    EXPECT_EQ(SkuLabelQueue::readLines().size(), 1u);
}

TEST_F(AdjustTest, AnItemWithoutAQuantityStartsFromNought) {
    goItem("BLANKQTY");
    ASSERT_EQ(field("QTYONHAND"), "");
    // Creating the dialog alone writes 0 into the empty quantity, stores it, and leaves the item
    // table in edit state.
    auto* dialog = new TAdjustInvDlg(owner.get());
    EXPECT_EQ(field("QTYONHAND"), "0");
    EXPECT_EQ(stored("BLANKQTY", "QTYONHAND"), "0");
    EXPECT_EQ(items()->State(), dsEdit);
    dialog->Close();
}

TEST_F(AdjustTest, EnteringAQuantitySelectsItsWholeText) {
    goItem("FRAME");
    TAdjustInvDlg* dialog = adjust("12", "3", "4");
    dialog->Show();
    for (TEdit* edit : {dialog->AddEdit, dialog->DeductEdit, dialog->LabelQtyEdit}) {
        // Auto-select is turned off so that any selection can only come from the dialog's own
        // enter handler.
        edit->SetAutoSelect(false);  // the dialog's own handler does it
        edit->SetSelLength(0);
        edit->SetFocus();
        Application->ProcessMessages();
        // Focusing the box must select its whole text, for example 2 characters for "12".
        EXPECT_EQ(edit->SelLength(), static_cast<int>(edit->Text().size())) << edit->Text();
    }
    dialog->Close();
}

TEST_F(AdjustTest, TheDialogIsPainted) {
    goItem("FRAME");
    TAdjustInvDlg* dialog = adjust("3", "1", "2");
    // The picture is taken after TotalQOH, so the new-quantity box shows 7.
    dialog->TotalQOH();
    picture(dialog, "adjust-inventory");
    dialog->Close();
}

}  // namespace
