// Numbers typed on the keyboard into the boxes of the windows that take
// them: a receipt line's Price and Qty cells, the payment's Payment/Refund
// box and the item's Fee/Price. Each text is stored as typed or refused in
// words naming the box as the window labels it, and a refusal keeps what
// was stored.
#include <memory>
#include <tuple>

#include "ReceiptFormFixture.h"

#include "app/AppUtils.h"
#include "app/ListSelection.h"
#include "sales/ItemInfoDlg.h"
#include "sales/PaymentForm.h"
#include "support/Keyboard.h"
#include "ui/DBCtrls.h"

namespace {

const std::string Money = " takes an amount like 1234.56, at most 9,999,999.99.";

// The texts and what each box makes of them: the value stored, or nothing
// for a refusal.
struct Case {
    std::string typed;
    const char* price;  // an amount of two decimals, eight digits wide
    const char* qty;    // a plain number of two decimals, six digits wide
};
const Case Cases[] = {
    {"12,34", nullptr, nullptr},       {"1.234,56", nullptr, nullptr}, {"1e3", nullptr, nullptr},
    {"12.345", nullptr, nullptr},      {"99999999.99", nullptr, nullptr}, {"1,234.56", "1234.56", nullptr},
    {"-5", "-5", "-5"},                {"75", "75", "75"},
};

class TypedNumbersTest : public ReceiptFormTest {
protected:
    // Types Text into the box that has the focus and leaves it with Tab;
    // the messages the user reads, and what Field holds afterwards.
    std::string typeAndLeave(const std::string& Text, TField* Field) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        typeKeys(Text);
        pressTab();
        std::string seen;
        for (const TDialogRequest& shown : script.Shown())
            seen += shown.Text + " | ";
        return seen + "holds " + Trim(Field->AsString());
    }
    // Each case typed into the box that the focus is put into by Enter, and
    // checked against what the box stores or says.
    template <class Enter>
    void typeEachCase(TField* Field, const std::string& Refusal, const char* Case::*Stored, Enter enter) {
        for (const Case& c : Cases) {
            SCOPED_TRACE("typed \"" + c.typed + "\"");
            const std::string before = Trim(Field->AsString());
            enter();
            const char* stored = c.*Stored;
            EXPECT_EQ(typeAndLeave(c.typed, Field), stored ? "holds " + std::string(stored)
                                                           : Refusal + " | holds " + before);
            // A refused text stays in the box, selected to be typed over.
            if (!stored) {
                typeKeys("1");
                pressTab();
            }
        }
    }
};

TEST_F(TypedNumbersTest, EveryBoxStoresANumberAsTypedOrRefusesItNamingTheBox) {
    form->NewBitBtn->Click();
    choosePatient("7");
    fillLine("FRAME1");
    TQmDBGrid* grid = form->LineItemDBGrid;
    TTable* temp2 = module->Temp2Table;
    grid->SetFocus();
    for (auto [column, field, refusal, stored] :
         {std::tuple{3, "Price", "Price" + Money, &Case::price},
          std::tuple{0, "Qty", std::string("Qty takes a number like 1.5, at most 999.99."), &Case::qty}}) {
        SCOPED_TRACE(field);
        typeEachCase(temp2->FieldByName(field), refusal, stored, [&] { grid->SetSelectedIndex(column); });
    }
    {
        // What the user sees once the refusal is read: the text in its cell.
        TDialogScript refusal;
        refusal.Answer(mrOk);
        grid->SetSelectedIndex(3);
        typeKeys("12,34");
        pressTab();
        keepPicture("typed-numbers-refused-price");
        typeKeys("75");
        pressTab();
    }
    {
        TDialogScript save;
        save.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        form->SaveBitBtn->Click();
    }

    registerPaymentForm();
    std::unique_ptr<TPaymentForm> payment(CreateForm<TPaymentForm>(nullptr));
    module->PatientTable->SetIndexName("ID");
    ASSERT_TRUE(module->Xbase1->Seek("7"));
    listSelection().AddBalancesDue();
    payment->Show();
    payment->PaidWithDBCombo->SetItemIndex(0);
    payment->PaidWithDBComboChange(payment.get());
    {
        SCOPED_TRACE("Payment/Refund");
        typeEachCase(module->Temp3Table->FieldByName("PYMTAPP"), "Payment/Refund" + Money, &Case::price,
                     [&] { payment->PaymentAppliedDBEdit->SetFocus(); });
    }
    payment.reset();

    registerItemForms();
    module->ItemTable->SetIndexName("ID");
    ASSERT_TRUE(module->ItemXbase->Seek(AppUtils::PadRight("FRAME1", 10)));
    auto* item = dynamic_cast<TItemInfoDlg*>(OpenForm(nullptr, {.ClassName = "TItemInfoDlg", .Caption = "Items"}));
    ASSERT_NE(item, nullptr);
    {
        SCOPED_TRACE("Fee/Price");
        typeEachCase(module->ItemTable->FieldByName("SELL"), "Fee/Price" + Money, &Case::price,
                     [&] { item->SellDBEdit->SetFocus(); });
    }
    item->Close();
    Application->ProcessMessages();
}

}  // namespace
