/*
 * Builds the Preferences dialog in code and moves values between its boxes and two settings files:
 * the open company's Company.ini and this workstation's VO97.ini. The constructor places three tab
 * pages, and FormShow fills every box by walking one shared list of key and control pairs
 * (companyKeyControls), plus the federal ID type and three workstation keys. OK first runs
 * numbersValid, which rewrites each numeric box to its plain form or reports and focuses the first
 * bad one. It then writes the company changes and, only once they are saved, the workstation
 * changes. Reading and saving walk the same list, so a new company key needs one entry there and a
 * control placed by a build method.
 */
#include "app/Preference.h"

#include <array>
#include <tuple>

#include "app/DataModule.h"
#include "app/DialogButtons.h"
#include "app/HelpFile.h"
#include "app/MultiLineSetting.h"
#include "app/Settings.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/Mask.h"
#include "ui/NumberBox.h"
#include "ui/StdCtrls.h"

namespace {

// The edit mask shared by both phone boxes that placePhone creates; changing it changes what both
// the receipt and billing phones accept and store.
const char* const PhoneMask = "!\\(999\\)999-9999;1; ";
const char* const ReceiptMessageHint = "Enter default Receipt Message here.";
// Radio item i is FedIdTypes[i]: FormShow and companyChanges both map between the group's index
// and this text, so the order here and the order the items are added must stay the same.
const char* const FedIdTypes[] = {"SSN", "EIN"};

// A one-line edit of the standard 21-pixel height; MaxLength caps what the user can type and so
// bounds what is stored under the key.
template <class T>
T* placeEdit(TWinControl* Parent, int Left, int Top, int Width, int MaxLength) {
    T* edit = place<T>(Parent, Left, Top, Width, 21);
    edit->SetMaxLength(MaxLength);
    return edit;
}

TMaskEdit* placePhone(TWinControl* Parent, int Left, int Top) {
    auto* edit = place<TMaskEdit>(Parent, Left, Top, 100, 21);
    edit->SetEditMask(PhoneMask);
    return edit;
}

// The label sits 3 pixels below Top so its text lines up with an edit placed at the same Top;
// Names, when given, is the control its accelerator focuses.
void placeLabel(TWinControl* Parent, int Left, int Top, int Width, const std::string& Caption,
                TWinControl* Names = nullptr) {
    place<TLabel>(Parent, Left, Top + 3, Width, 16, Caption)->SetFocusControl(Names);
}

// The business name, address, city/state/zip and phone rows of a box, a row
// every 26 pixels from Top; a second address line, when asked for, sits 24
// under the first (none is placed otherwise).
std::tuple<TEdit*, TEdit*, TEdit*, TEdit*, TEdit*, TEdit*, TMaskEdit*> placeAddress(TWinControl* Box, int Top,
                                                                                   bool SecondLine) {
    placeLabel(Box, 12, Top, 96, "Business Name");
    TEdit* name = placeEdit<TEdit>(Box, 112, Top, 210, 27);
    Top += 26;
    placeLabel(Box, 12, Top, 96, "Address");
    TEdit* address = placeEdit<TEdit>(Box, 112, Top, 210, 27);
    TEdit* address2 = nullptr;
    if (SecondLine) {
        // Traced from Top 22 with a second line: name 22, address 48, second address 72, city 98,
        // phone 124; from Top 20 without one: 20, 46, 72, 98, which leaves row 124 free for the
        // PIN and GRP boxes.
        Top += 24;
        address2 = placeEdit<TEdit>(Box, 112, Top, 210, 27);
    }
    Top += 26;
    placeLabel(Box, 12, Top, 96, "City/State/Zip");
    TEdit* city = placeEdit<TEdit>(Box, 112, Top, 120, 13);
    TEdit* state = placeEdit<TEdit>(Box, 236, Top, 30, 2);
    TEdit* zip = placeEdit<TEdit>(Box, 270, Top, 84, 10);
    Top += 26;
    placeLabel(Box, 12, Top, 96, "Phone");
    // address2 stays nullptr when SecondLine is false; the insurance page drops that slot with
    // std::ignore.
    return {name, address, address2, city, state, zip, placePhone(Box, 112, Top)};
}

TTabSheet* placeSheet(TForm* Form, TPageControl* Pages, const std::string& Caption) {
    auto* sheet = new TTabSheet(Form);
    sheet->SetCaption(Caption);
    sheet->SetPageControl(Pages);
    return sheet;
}

// A company key shown and saved as the text of one control; a multi-line
// text is stored with its line breaks encoded (MultiLineSetting).
struct TKeyControl {
    const TTextKey& Key;
    TWinControl* Control;
    bool MultiLine = false;
};

// Every company key but the federal ID type (a choice of two), in the order
// they are saved.
std::array<TKeyControl, 24> companyKeyControls(const TPreferencesDlg& Dlg) {
    // The size must match the entries: an element left without an initializer has no Key to bind
    // its reference to, so a count that is off does not compile.
    return {{
        {CompanyIni::SalesTaxRate, Dlg.SalesTaxRateEdit},
        {CompanyIni::AltTaxRate, Dlg.AltTaxRateEdit},
        {CompanyIni::ReceiptMessage, Dlg.ReceiptMessageMemo, true},
        {CompanyIni::ReceiptCopies, Dlg.ReceiptCopiesEdit},
        {CompanyIni::ReceiptName, Dlg.ReceiptNameEdit},
        {CompanyIni::ReceiptAddress1, Dlg.ReceiptAddress1Edit},
        {CompanyIni::ReceiptAddress2, Dlg.ReceiptAddress2Edit},
        {CompanyIni::ReceiptCity, Dlg.ReceiptCityEdit},
        {CompanyIni::ReceiptState, Dlg.ReceiptStateEdit},
        {CompanyIni::ReceiptZip, Dlg.ReceiptZipEdit},
        {CompanyIni::ReceiptPhone, Dlg.ReceiptPhoneEdit},
        {CompanyIni::POSCode, Dlg.POSCodeEdit},
        {CompanyIni::HCFA1500XOffset, Dlg.XOffsetEdit},
        {CompanyIni::HCFA1500YOffset, Dlg.YOffsetEdit},
        {CompanyIni::BillName, Dlg.BillNameEdit},
        {CompanyIni::BillAddrs, Dlg.BillAddrsEdit},
        {CompanyIni::BillCity, Dlg.BillCityEdit},
        {CompanyIni::BillState, Dlg.BillStateEdit},
        {CompanyIni::BillZip, Dlg.BillZipEdit},
        {CompanyIni::BillPhone, Dlg.BillPhoneEdit},
        {CompanyIni::BillPin, Dlg.BillPinEdit},
        {CompanyIni::BillGrp, Dlg.BillGrpEdit},
        {CompanyIni::FedTaxID, Dlg.FedTaxIDEdit},
        {CompanyIni::BankAccountNo, Dlg.BankAccountNoEdit},
    }};
}

// The data folder of the open company, "" when none is open.
std::string openCompanyDirectory() {
    // A company whose opening was abandoned counts as none, so FormShow shows the defaults and OK
    // writes no company keys.
    if (!DataModule1 || DataModule1->OpeningAbandoned)
        return "";
    return DataModule1->DataDirectory;
}

}  // namespace

TPreferencesDlg::TPreferencesDlg(TComponent* AOwner) : TForm(AOwner) {
    frameDialog(this, "Preferences");
    SetClientWidth(440);
    SetClientHeight(404);

    PageControl1 = place<TPageControl>(this, 8, 8, 424, 352);
    buildReceiptPage();
    buildInsurancePage();
    buildGeneralPage();
    PageControl1->SetActivePage(ReceiptSheet);

    placeOKCancel(this, 188, 272, 370, OKBtn, CancelBtn, &TPreferencesDlg::OKBtnClick,
                  &TPreferencesDlg::CancelBtnClick);
    HelpBtn = place<TButton>(this, 356, 370, 75, 25, "&Help");
    bindEvent(HelpBtn->OnClick, this, &TPreferencesDlg::HelpBtnClick);

    // Each close frees the dialog, so every showing of the preferences needs a newly constructed
    // one.
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
    bindFormHandlers(this);
}

void TPreferencesDlg::buildReceiptPage() {
    ReceiptSheet = placeSheet(this, PageControl1, "Receipt");
    TTabSheet* page = ReceiptSheet;

    // Six characters hold a rate such as 8.2500; numbersValid checks the number's shape on OK.
    SalesTaxRateEdit = placeEdit<TEdit>(page, 136, 12, 56, 6);
    placeLabel(page, 12, 12, 120, "Sales Tax Rate", SalesTaxRateEdit);
    placeLabel(page, 196, 12, 16, "%");
    AltTaxRateEdit = placeEdit<TEdit>(page, 136, 40, 56, 6);
    placeLabel(page, 12, 40, 120, "Alternate Tax Rate", AltTaxRateEdit);
    placeLabel(page, 196, 40, 16, "%");

    placeLabel(page, 12, 68, 120, "Receipt Message");
    ReceiptMessageMemo = place<TMemo>(page, 136, 68, 264, 58);
    ReceiptMessageMemo->SetMaxLength(250);
    ReceiptMessageMemo->SetHint(ReceiptMessageHint);
    ReceiptMessageMemo->SetShowHint(true);

    // Unlike the other boxes it gets no MaxLength, so only the Copies shape in numbersValid limits
    // what it can hold.
    ReceiptCopiesEdit = place<TEdit>(page, 136, 134, 32, 21);
    placeLabel(page, 12, 134, 120, "Print", ReceiptCopiesEdit);
    placeLabel(page, 174, 134, 220, "Copy/Copies of each receipt.");

    ReceiptAddressBox = place<TGroupBox>(page, 8, 164, 400, 152, "Your business address at top of receipt");
    std::tie(ReceiptNameEdit, ReceiptAddress1Edit, ReceiptAddress2Edit, ReceiptCityEdit, ReceiptStateEdit,
             ReceiptZipEdit, ReceiptPhoneEdit) = placeAddress(ReceiptAddressBox, 22, true);
}

void TPreferencesDlg::buildInsurancePage() {
    InsuranceSheet = placeSheet(this, PageControl1, "Insurance");
    TTabSheet* page = InsuranceSheet;

    HCFABox = place<TGroupBox>(page, 8, 6, 400, 76, "HCFA-1500 Form Defaults");
    placeLabel(HCFABox, 12, 20, 140, "Place of Service Code");
    POSCodeEdit = placeEdit<TEdit>(HCFABox, 156, 20, 40, 3);
    XOffsetEdit = placeEdit<TEdit>(HCFABox, 156, 46, 50, 5);
    placeLabel(HCFABox, 12, 46, 140, "HCFA-1500 X-Offset", XOffsetEdit);
    YOffsetEdit = placeEdit<TEdit>(HCFABox, 290, 46, 50, 5);
    placeLabel(HCFABox, 226, 46, 60, "Y-Offset", YOffsetEdit);

    BillingBox = place<TGroupBox>(page, 8, 88, 400, 152, "Physician/Suppliers Billing Address and Information");
    std::tie(BillNameEdit, BillAddrsEdit, std::ignore, BillCityEdit, BillStateEdit, BillZipEdit, BillPhoneEdit) =
        placeAddress(BillingBox, 20, false);
    TGroupBox* box = BillingBox;
    placeLabel(box, 12, 124, 96, "PIN#");
    BillPinEdit = placeEdit<TEdit>(box, 112, 124, 100, 12);
    placeLabel(box, 226, 124, 40, "GRP#");
    BillGrpEdit = placeEdit<TEdit>(box, 270, 124, 114, 14);

    FedTaxBox = place<TGroupBox>(page, 8, 246, 400, 70, "Federal Tax ID");
    FedTaxIDEdit = placeEdit<TEdit>(FedTaxBox, 12, 30, 120, 12);
    // Two columns put SSN and EIN side by side; no button is chosen until FormShow sets one.
    FedIdTypeGroup = place<TRadioGroup>(FedTaxBox, 156, 14, 180, 46, "Type");
    FedIdTypeGroup->SetColumns(2);
    for (const char* type : FedIdTypes)
        FedIdTypeGroup->Items()->Add(type);
}

void TPreferencesDlg::buildGeneralPage() {
    GeneralSheet = placeSheet(this, PageControl1, "General");
    TTabSheet* page = GeneralSheet;

    placeLabel(page, 12, 12, 140, "Bank Account Number");
    BankAccountNoEdit = placeEdit<TEdit>(page, 156, 12, 210, 27);

    CashDrawerBox = place<TGroupBox>(page, 8, 44, 400, 82, "Cash Drawer");
    placeLabel(CashDrawerBox, 12, 22, 96, "Com Port");
    CashDrawerPortCombo = place<TComboBox>(CashDrawerBox, 112, 22, 140, 21);
    for (std::string_view port : {Vo97Ini::NoCashDrawer, std::string_view("1"), std::string_view("2")})
        CashDrawerPortCombo->Items()->Add(std::string(port));
    placeLabel(CashDrawerBox, 12, 50, 96, "Control Code");
    CashDrawerControlCodeEdit = place<TEdit>(CashDrawerBox, 112, 50, 140, 21);

    PrntOffsetCheck = place<TCheckBox>(page, 12, 138, 220, 17, "Offset LabRx Printout");
}

void TPreferencesDlg::FormShow(TObject*) {
    const std::string dataDirectory = openCompanyDirectory();
    const bool noCompany = dataDirectory.empty();
    // The file object is made even with an empty folder, but read never touches it when noCompany
    // is true.
    const TSettingsFile company = CompanyIni::File(dataDirectory);
    // No company: its keys show their defaults.
    auto read = [&](const TTextKey& Key, bool MultiLine = false) {
        if (noCompany)
            return std::string(Key.Default);
        return MultiLine ? MultiLineSetting::Read(company, Key) : company.Read(Key);
    };
    for (const TKeyControl& key : companyKeyControls(*this))
        key.Control->SetText(read(key.Key, key.MultiLine));
    const std::string idType = read(CompanyIni::FedIdType);
    // A stored type matching neither text selects no button (index -1), and companyChanges then
    // leaves the stored value as it was.
    FedIdTypeGroup->SetItemIndex(idType == FedIdTypes[0] ? 0 : idType == FedIdTypes[1] ? 1 : -1);

    const TSettingsFile workstation = Vo97Ini::File();
    CashDrawerPortCombo->SetText(workstation.Read(Vo97Ini::CashDrawerPort));
    CashDrawerControlCodeEdit->SetText(workstation.Read(Vo97Ini::CashDrawerControlCode));
    PrntOffsetCheck->SetChecked(workstation.Read(Vo97Ini::PrntOffset));
}

bool TPreferencesDlg::numbersValid() {
    // A rate is a percentage a receipt's TAXRATE (N(8,6), a fraction) holds.
    constexpr TNumberShape Rate{.Decimals = 4, .Width = 8};
    // The receipt print reads no copies below one.
    constexpr TNumberShape Copies{.Decimals = 0, .Width = 3, .Least = 1};
    constexpr TNumberShape Offset{.Decimals = 3, .Width = 6};
    struct TNumberField {
        TTabSheet* Page;
        TCustomEdit* Edit;
        TNumberShape Shape;
        const TTextKey& Key;
    };
    // Page lets a failure switch to the sheet that holds the box, so the box is shown before it is
    // focused.
    const TNumberField fields[] = {
        {ReceiptSheet, SalesTaxRateEdit, Rate, CompanyIni::SalesTaxRate},
        {ReceiptSheet, AltTaxRateEdit, Rate, CompanyIni::AltTaxRate},
        {ReceiptSheet, ReceiptCopiesEdit, Copies, CompanyIni::ReceiptCopies},
        {InsuranceSheet, XOffsetEdit, Offset, CompanyIni::HCFA1500XOffset},
        {InsuranceSheet, YOffsetEdit, Offset, CompanyIni::HCFA1500YOffset},
    };
    for (const TNumberField& field : fields) {
        // A cleared box stores the key's default: a blank is no number to
        // the receipt and its print.
        if (Trim(field.Edit->Text()).empty()) {
            field.Edit->SetText(std::string(field.Key.Default));
            continue;
        }
        try {
            // Stored as the plain number, as every reader of the key reads it.
            field.Edit->SetText(readNumberBox(field.Edit, field.Shape).Plain());
        } catch (const Exception& e) {
            Application->ShowException(e);
            // The sheet is switched before focusing because the box cannot take focus while its
            // page is hidden.
            PageControl1->SetActivePage(field.Page);
            if (field.Edit->CanFocus())
                field.Edit->SetFocus();
            // Boxes checked before this one keep their rewritten plain text; the return stops
            // before any file is written, so the dialog stays open with the user's values.
            return false;
        }
    }
    return true;
}

TSettingsChanges TPreferencesDlg::companyChanges() const {
    TSettingsChanges company;
    // Every listed key is written whether or not it changed, so saving also stores the defaults
    // shown for keys that were missing from the file.
    for (const TKeyControl& key : companyKeyControls(*this)) {
        if (key.MultiLine)
            MultiLineSetting::Write(company, key.Key, key.Control->Text());
        else
            company.Write(key.Key, key.Control->Text());
    }
    // No type chosen: the stored one stays.
    if (FedIdTypeGroup->ItemIndex() >= 0)
        company.Write(CompanyIni::FedIdType, FedIdTypes[FedIdTypeGroup->ItemIndex()]);
    return company;
}

TSettingsChanges TPreferencesDlg::workstationChanges() const {
    TSettingsChanges workstation;
    workstation.Write(Vo97Ini::CashDrawerPort, CashDrawerPortCombo->Text());
    workstation.Write(Vo97Ini::CashDrawerControlCode, CashDrawerControlCodeEdit->Text());
    workstation.Write(Vo97Ini::PrntOffset, PrntOffsetCheck->Checked());
    return workstation;
}

void TPreferencesDlg::OKBtnClick(TObject*) {
    if (!numbersValid())
        return;
    const std::string notSaved = "The preferences were not saved.";
    const std::string dataDirectory = openCompanyDirectory();
    // With no company open the company write is skipped; a company write that fails returns here,
    // before VO97.ini is touched.
    if (!dataDirectory.empty() &&
        !WriteSettings([&] { CompanyIni::File(dataDirectory).Write(companyChanges()); }, notSaved))
        return;
    // The company's file holds its new values by now.
    const std::string workstationNotSaved =
        dataDirectory.empty() ? notSaved
                              : "The receipt, insurance and bank account preferences were saved; this "
                                "workstation's cash drawer and LabRx printout preferences were not.";
    // The dialog closes only when the last write succeeds; otherwise WriteSettings has reported it
    // and the typed values remain for another try.
    if (WriteSettings([&] { Vo97Ini::File().Write(workstationChanges()); }, workstationNotSaved))
        Close();
}

void TPreferencesDlg::CancelBtnClick(TObject*) { Close(); }

void TPreferencesDlg::HelpBtnClick(TObject*) { HelpFile::showContents(); }
