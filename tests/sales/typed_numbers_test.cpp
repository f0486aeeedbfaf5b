// Numbers typed on the keyboard into the boxes of the windows that take
// them: a receipt line's Price and Qty cells, the payment's Payment/Refund
// box, the item's Fee/Price, the stock adjustment's Add and Deduct, the
// deposit's Coins, the tax rates of the rate dialog and the preferences and
// the preferences' copies. Each text is taken as typed or refused in words
// naming the box as the window labels it, and a refusal keeps what was there.
#include <concepts>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "ReceiptFormFixture.h"

#include "app/AppUtils.h"
#include "app/ListSelection.h"
#include "app/Preference.h"
#include "app/Settings.h"
#include "sales/AdjustInvDlg.h"
#include "sales/ItemInfoDlg.h"
#include "sales/DepositForm.h"
#include "sales/PaymentForm.h"
#include "sales/TaxRateDlg.h"
#include "support/Keyboard.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"

namespace {

const std::string Money = " takes an amount like 1234.56, at most 9,999,999.99.";

// The texts and what each box makes of them: the value stored, or nothing
// for a refusal.
struct Case {
    std::string typed;
    const char* price;   // an amount of two decimals, eight digits wide
    const char* qty;     // a plain number of two decimals, six digits wide
    const char* whole;   // a whole number six digits wide
    const char* rate;    // a percentage of four decimals, at most 999.9999
    const char* coins;   // an amount as the price, never below nothing
    const char* copies;  // a whole number from 1 to 999
};
const Case Cases[] = {
    {"12,34", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"1.234,56", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"1e3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"12.345", nullptr, nullptr, nullptr, "12.345", nullptr, nullptr},
    {"99999999.99", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"1,234.56", "1234.56", nullptr, nullptr, nullptr, "1234.56", nullptr},
    {"-5", "-5", "-5", "-5", "-5", nullptr, nullptr},
    {"75", "75", "75", "75", "75", "75", "75"},
};
const std::string Rate = " takes a number like 1.5, at most 999.9999.";

class TypedNumbersTest : public ReceiptFormTest {
protected:
    // Types Text into the box that has the focus and leaves it with Leave
    // (Tab unless said); the messages the user reads, and what Held reads
    // afterwards.
    template <class Held>
    std::string typeAndLeave(const std::string& Text, Held held, const std::function<void()>& Leave = pressTab) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        typeKeys(Text);
        Leave();
        std::string seen;
        for (const TDialogRequest& shown : script.Shown())
            seen += shown.Text + " | ";
        return seen + "holds " + held();
    }
    template <class Enter>
    void typeEachCase(TField* Field, const std::string& Refusal, const char* Case::*Stored, Enter enter) {
        typeEachCase([Field] { return Trim(Field->AsString()); }, Refusal, Stored, enter);
    }
    // Each case typed into the box that the focus is put into by Enter, and
    // checked against what the box stores or says, as Held reads it.
    template <class Held, class Enter>
        requires std::invocable<Held>
    void typeEachCase(Held held, const std::string& Refusal, const char* Case::*Stored, Enter enter) {
        for (const Case& c : Cases) {
            SCOPED_TRACE("typed \"" + c.typed + "\"");
            const std::string before = held();
            enter();
            const char* stored = c.*Stored;
            EXPECT_EQ(typeAndLeave(c.typed, held), stored ? "holds " + std::string(stored)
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
        // The price then taken is the cash the deposit's coins are typed against.
        TDialogScript refusal;
        refusal.Answer(mrOk);
        grid->SetSelectedIndex(3);
        typeKeys("12,34");
        pressTab();
        keepPicture("typed-numbers-refused-price");
        typeKeys("1,234.56");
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
    // 1,234.56 paid in cash on the receipt, for the deposit below.
    {
        TTable* temp4 = module->Temp4Table;
        temp4->First();
        temp4->Edit();
        temp4->FieldByName("PAYMENT")->SetAsString("1234.56");
        temp4->Post();
        payment->CalcPayment();
        module->Temp3Table->Edit();
        module->Temp3Table->FieldByName("PYMTAPP")->SetAsString("1234.56");
        module->Temp3Table->FieldByName("PAIDWITH")->SetAsString("Cash");
        module->Temp3Table->Post();
        payment->TotalAmountPaid(payment.get());
        TDialogScript save;
        payment->SaveBtn->Click();
    }
    payment.reset();

    // The deposit's Coins, with the 1,234.56 of cash ticked; coins above the
    // cash are cut to it, with a word.
    registerDepositForm();
    std::unique_ptr<TDepositForm> deposit(CreateForm<TDepositForm>(nullptr));
    deposit->Show();
    module->Temp6Table->First();
    deposit->DepositDBGridDblClick(deposit->DepositDBGrid);
    ASSERT_EQ(deposit->CurrencyLabel->Caption(), "1,234.56");
    TField* coins = module->Temp5Table->FieldByName("CoinTotal");
    auto enterCoins = [&] { deposit->CoinsDBEdit->SetFocus(); };
    {
        SCOPED_TRACE("Coins");
        typeEachCase(coins, "Coins takes an amount from 0.00 to 9,999,999.99.", &Case::coins, enterCoins);
    }
    enterCoins();
    EXPECT_EQ(typeAndLeave("2000", [&] { return Trim(coins->AsString()); }),
              "Coins cannot be more than the cash, 1,234.56; 1,234.56 is used. | holds 1234.56");
    {
        TDialogScript refusal;
        refusal.Answer(mrOk);
        enterCoins();
        typeKeys("-5");
        pressTab();
        KeepPicture(renderControl(deposit.get()), "typed-numbers-refused-coins");
        typeKeys("4.50");
        pressTab();
    }
    EXPECT_EQ(deposit->CurrencyLabel->Caption(), "1,230.06");
    deposit.reset();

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

    // The stock adjustment's boxes, read through the new quantity they make
    // from nothing on hand.
    auto* adjust = new TAdjustInvDlg(nullptr);
    adjust->Show();
    auto newQuantity = [adjust] { return FloatToStr(StrToFloat(adjust->NewQOHEdit->Text())); };
    for (auto [box, refusal, sign] : {std::tuple{adjust->AddEdit, "Add", 1.0}, std::tuple{adjust->DeductEdit, "Deduct", -1.0}}) {
        SCOPED_TRACE(refusal);
        for (TEdit* quantity : {adjust->CurrentQOHEdit, adjust->NewQOHEdit, adjust->AddEdit, adjust->DeductEdit})
            quantity->SetText("0");
        typeEachCase([&] { return FloatToStr(sign * StrToFloat(newQuantity())); },
                     refusal + std::string(" takes a whole number like 12, at most 999,999."), &Case::whole,
                     [box] { box->SetFocus(); });
    }
    adjust->Close();
    Application->ProcessMessages();

    // The receipt's rate dialog, on a receipt taxed at 5 %, left by OK.
    for (const Case& c : Cases) {
        SCOPED_TRACE("rate dialog, typed \"" + c.typed + "\"");
        TSalesTaxRateDlg rateDialog(nullptr, Cents::TaxRate{50000}, company.DataDirectory());
        auto rate = [&] { return FloatToStr(rateDialog.ReceiptTaxRate().Millionths / 10000.0); };
        rateDialog.Show();
        rateDialog.TaxRateComboBox->SetFocus();
        rateDialog.TaxRateComboBox->SetText("");
        EXPECT_EQ(typeAndLeave(c.typed, rate, [&] { rateDialog.OKBitBtn->Click(); }),
                  c.rate ? "holds " + std::string(c.rate) : "Sales Tax Rate" + Rate + " | holds 5");
    }

    // The preferences' rate and copies, left by OK, which writes them to the
    // company's settings; a box left blank stores the setting's default.
    std::vector<Case> withBlank(std::begin(Cases), std::end(Cases));
    withBlank.push_back({"", nullptr, nullptr, nullptr, "0.0", nullptr, "1"});
    for (auto [key, box, refusal, stored] :
         {std::tuple{&CompanyIni::SalesTaxRate, &TPreferencesDlg::SalesTaxRateEdit, "Sales Tax Rate" + Rate,
                     &Case::rate},
          std::tuple{&CompanyIni::ReceiptCopies, &TPreferencesDlg::ReceiptCopiesEdit,
                     std::string("Print takes a whole number from 1 to 999."), &Case::copies}}) {
        auto preferred = [&] { return CompanyIni::File(company.DataDirectory()).Read(*key); };
        for (const Case& c : withBlank) {
            SCOPED_TRACE("preferences " + refusal.substr(0, refusal.find(" takes")) + ", typed \"" + c.typed + "\"");
            const std::string before = preferred();
            auto* preferences = new TPreferencesDlg(nullptr);
            preferences->Show();
            preferences->PageControl1->SetActivePage(preferences->ReceiptSheet);
            (preferences->*box)->SetFocus();
            (preferences->*box)->SetText("");
            if (c.typed.empty())
                KeepPicture(renderControl(preferences), "typed-numbers-preferences-cleared");
            const char* taken = c.*stored;
            EXPECT_EQ(typeAndLeave(c.typed, preferred, [&] { preferences->OKBtn->Click(); }),
                      taken ? "holds " + std::string(taken) : refusal + " | holds " + before);
            if (!taken)
                preferences->Close();
            Application->ProcessMessages();
        }
    }
}

}  // namespace
