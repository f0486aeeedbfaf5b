/*
 * Lays out the dialog in code, fills the combo from the company's settings once the form is
 * created, checks the typed text before any close and turns it into the receipt's rate as the
 * dialog hides.
 */
#include "sales/TaxRateDlg.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "sales/ReceiptSettings.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/NumberBox.h"
#include "ui/StdCtrls.h"

TSalesTaxRateDlg::TSalesTaxRateDlg(TComponent* AOwner, Cents::TaxRate Rate, std::string DataDirectory)
    : TForm(AOwner), rate_(Rate), dataDirectory_(std::move(DataDirectory)) {
    SetName("SalesTaxRateDlg");
    frameDialog(this, "Sales Tax Rate");
    SetClientWidth(330);
    SetClientHeight(172);

    Label1 = place<TLabel>(this, 16, 12, 300, 16, "You can change the sales tax rate for the current receipt here.");
    Label2 = place<TLabel>(this, 16, 47, 90, 16, "Sales Tax Rate");
    TaxRateComboBox = place<TComboBox>(this, 112, 44, 90, 21);
    Label2->SetFocusControl(TaxRateComboBox);
    Label3 = place<TLabel>(this, 208, 47, 16, 16, "%");
    Label4 = place<TLabel>(this, 16, 80, 300, 16, "This affects the current receipt only.");
    Label5 = place<TLabel>(this, 16, 100, 300, 16, "To change the default sales tax rate(s) go to File/Preferences.");
    OKBitBtn = place<TBitBtn>(this, 127, 134, 75, 25, "OK");
    OKBitBtn->SetDefault(true);
    bindEvent(OKBitBtn->OnClick, this, &TSalesTaxRateDlg::OKBitBtnClick);

    bindFormHandlers(this);
}

void TSalesTaxRateDlg::FormCreate(TObject*) {
    TaxRateComboBox->Items()->Add(ReceiptSettings::salesTaxRateText(dataDirectory_));
    TaxRateComboBox->Items()->Add(ReceiptSettings::altTaxRateText(dataDirectory_));
    // Millionths over 10000 gives the percent shown: 75000 millionths shows as 7.5.
    TaxRateComboBox->SetText(FloatToStr(static_cast<double>(rate_.Millionths) / 10000.0));
}

// Close runs FormCloseQuery, which may refuse, before FormClose.
void TSalesTaxRateDlg::OKBitBtnClick(TObject*) { Close(); }

void TSalesTaxRateDlg::FormCloseQuery(TObject*, bool& CanClose) {
    // The receipt keeps its rate as a fraction in N(8,6): a percentage of
    // at most four decimals and 999.9999.
    try {
        // The box gets the number back in plain form, so FormClose parses the same text that
        // passed the check.
        TaxRateComboBox->SetText(readNumberBox(TaxRateComboBox, {.Decimals = 4, .Width = 8}).Plain());
    } catch (const Exception& e) {
        ShowMessage(e.Message());
        CanClose = false;
    }
}

void TSalesTaxRateDlg::FormClose(TObject*, TCloseAction& Action) {
    // Text that does not parse leaves the rate as it was.
    if (auto rate = Cents::TaxRate::fromPercentText(TaxRateComboBox->Text()))
        rate_ = *rate;
    // The dialog is hidden, not freed, so the caller can still read ReceiptTaxRate.
    Action = caHide;
}
