// The preferences dialog on a real company's Company.ini and the
// workstation's VO97.ini: what it shows, what OK writes and what it refuses.
#include <gtest/gtest.h>

#include <QImage>
#include <cerrno>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "ModuleFixture.h"
#include "app/FormOpener.h"
#include "app/MultiLineSetting.h"
#include "app/Preference.h"
#include "app/Settings.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/CompanyFixture.h"
#include "support/FileBytes.h"
#include "support/HeldFile.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Mask.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"

namespace {

class PreferencesTest : public ModuleTest {
protected:
    // The workstation ini is deleted before open() so each test starts from its defaults ("No Cash
    // Drawer" and an unchecked PrntOffsetCheck); the class is registered so that show() can open
    // the dialog by its class name.
    void SetUp() override {
        ModuleTest::SetUp();
        os::DeleteFile(CompanyFixture::WorkstationIniPath());
        open();
        RegisterClass<TPreferencesDlg>();
    }
    // dlg is already null when the dialog freed itself (see the OnDestroy hook in show()), so this
    // delete only frees a dialog a test left open.
    void TearDown() override {
        delete dlg;
        ModuleTest::TearDown();
    }

    // Opened as the File menu does.
    TPreferencesDlg* show() {
        TForm* form = OpenForm(nullptr, {.ClassName = "TPreferencesDlg", .Caption = "Pre&ferences"});
        dlg = dynamic_cast<TPreferencesDlg*>(form);
        EXPECT_NE(dlg, nullptr);
        // Clearing dlg when the dialog is destroyed lets tests tell a closed and freed dialog (dlg
        // == nullptr) from one that refused to close, and keeps TearDown from deleting it twice.
        dlg->OnDestroy = [this](TObject*) { dlg = nullptr; };
        return dlg;
    }
    // OK, then the events that free the closed dialog.
    void ok() {
        dlg->OKBtn->Click();
        // Without ProcessMessages the closed dialog would not yet be freed, and the dlg == nullptr
        // checks after ok() would fail.
        Application->ProcessMessages();
    }
    // A new settings object each call, built from the fixture company's directory rather than
    // DataModule1->DataDirectory, so every read sees what the last OK wrote.
    TSettingsFile companyIni() const { return CompanyIni::File(company.DataDirectory()); }

    TPreferencesDlg* dlg = nullptr;
};

TEST_F(PreferencesTest, AFreshCompanyShowsTheDefaultsOnEachPage) {
    show();
    EXPECT_EQ(dlg->Caption(), "Preferences");
    EXPECT_FALSE(dlg->Modal());
    EXPECT_EQ(dlg->SalesTaxRateEdit->Text(), "0.0");
    EXPECT_EQ(dlg->AltTaxRateEdit->Text(), "0.0");
    EXPECT_EQ(dlg->ReceiptCopiesEdit->Text(), "1");
    EXPECT_EQ(dlg->XOffsetEdit->Text(), "0.0");
    EXPECT_EQ(dlg->YOffsetEdit->Text(), "0.0");
    EXPECT_EQ(dlg->CashDrawerPortCombo->Text(), "No Cash Drawer");
    // -1 means no federal ID type is chosen on a fresh company.
    EXPECT_EQ(dlg->FedIdTypeGroup->ItemIndex(), -1);
    EXPECT_FALSE(dlg->PrntOffsetCheck->Checked());
    EXPECT_EQ(dlg->ReceiptMessageMemo->Hint(), "Enter default Receipt Message here.");
    // With the ";1;" part the mask's parentheses and dash stay in Text, so phones are typed and
    // stored as "(555)987-6543" rather than as bare digits.
    EXPECT_EQ(dlg->BillPhoneEdit->EditMask(), "!\\(999\\)999-9999;1; ");

    // Listed in tab order, so index i must match PageControl1->Pages(i).
    const std::pair<TTabSheet*, const char*> pages[] = {{dlg->ReceiptSheet, "Receipt"},
                                                        {dlg->InsuranceSheet, "Insurance"},
                                                        {dlg->GeneralSheet, "General"}};
    for (int i = 0; i < 3; ++i) {
        auto [page, caption] = pages[i];
        SCOPED_TRACE(caption);
        EXPECT_EQ(dlg->PageControl1->Pages(i), page);
        EXPECT_EQ(page->Caption(), caption);
        // The page is made active before rendering so each image shows that page; an ASSERT
        // failure ends the test at the first page whose image could not be read.
        dlg->PageControl1->SetActivePage(page);
        // Kept under the installation root, so QUENMARK_KEEP_ROOT keeps it for a look.
        const std::string file = os::InstallRoot() + "/preferences-" + caption + ".png";
        renderToPng(dlg, file);
        QImage image(QString::fromStdString(file));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(dlg->Width(), dlg->Height()));
    }
}

TEST_F(PreferencesTest, TypedValuesAreStoredAsTypedAndShownAgain) {
    show();
    dlg->SalesTaxRateEdit->SetText("6.5");
    dlg->AltTaxRateEdit->SetText("4");
    // The memo text holds a CRLF and a backslash so the stored form at the Read of ReceiptMessage
    // can show both being escaped.
    dlg->ReceiptMessageMemo->SetText("Thank you!\r\nC:\\ is not a path");
    dlg->ReceiptCopiesEdit->SetText("2");
    dlg->ReceiptNameEdit->SetText("Bright Eyes Optical");
    dlg->ReceiptPhoneEdit->SetText("(555)123-4567");
    dlg->BillPinEdit->SetText("PIN-77");
    dlg->FedTaxIDEdit->SetText("12-3456789");
    // Index 1 is stored as "EIN"; the next test stores index 0 as "SSN".
    dlg->FedIdTypeGroup->SetItemIndex(1);
    dlg->BankAccountNoEdit->SetText("000123");
    // The combo takes a typed port, and the port goes to VO97.ini rather than Company.ini.
    dlg->CashDrawerPortCombo->SetText("1");
    dlg->CashDrawerControlCodeEdit->SetText("27,112,0,25,250");
    dlg->PrntOffsetCheck->SetChecked(true);
    ok();
    EXPECT_EQ(dlg, nullptr) << "closing frees the dialog";

    TSettingsFile ini = companyIni();
    EXPECT_EQ(ini.Read(CompanyIni::SalesTaxRate), "6.5");
    // The stored text "6.5" is also read back as a float, so the typed form stays readable as a
    // number.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(CompanyIni::SalesTaxRate), 6.5);
    EXPECT_EQ(ini.Read(CompanyIni::AltTaxRate), "4");
    // CRLF becomes the two characters backslash and n, and the backslash is doubled, so the value
    // stays on one line of the ini file and reads back exactly.
    EXPECT_EQ(ini.Read(CompanyIni::ReceiptMessage), "Thank you!\\nC:\\\\ is not a path");
    EXPECT_EQ(ini.Read(CompanyIni::ReceiptPhone), "(555)123-4567");
    EXPECT_EQ(ini.Read(CompanyIni::FedIdType), "EIN");
    EXPECT_EQ(ini.Read(CompanyIni::BankAccountNo), "000123");
    // Cash drawer and PrntOffset settings belong to this workstation, so they are checked in
    // VO97.ini.
    TSettingsFile workstation = Vo97Ini::File();
    EXPECT_EQ(workstation.Read(Vo97Ini::CashDrawerPort), "1");
    EXPECT_EQ(workstation.Read(Vo97Ini::CashDrawerControlCode), "27,112,0,25,250");
    EXPECT_TRUE(workstation.Read(Vo97Ini::PrntOffset));

    // Shown again, the dialog reads both files back into its boxes, and the memo gets its CRLF
    // again.
    show();
    EXPECT_EQ(dlg->SalesTaxRateEdit->Text(), "6.5");
    EXPECT_EQ(dlg->ReceiptMessageMemo->Text(), "Thank you!\r\nC:\\ is not a path");
    EXPECT_EQ(dlg->ReceiptCopiesEdit->Text(), "2");
    EXPECT_EQ(dlg->ReceiptPhoneEdit->Text(), "(555)123-4567");
    EXPECT_EQ(dlg->BillPinEdit->Text(), "PIN-77");
    EXPECT_EQ(dlg->FedIdTypeGroup->ItemIndex(), 1);
    EXPECT_EQ(dlg->CashDrawerPortCombo->Text(), "1");
    EXPECT_TRUE(dlg->PrntOffsetCheck->Checked());

    // Unchecked is written too.
    dlg->PrntOffsetCheck->SetChecked(false);
    ok();
    // A fresh VO97.ini object is read, so this is what the second OK wrote.
    EXPECT_FALSE(Vo97Ini::File().Read(Vo97Ini::PrntOffset));
}

// Each company key gets a value of its own, so a box saved under another's
// key, or not saved at all, shows in the file and in the boxes shown again.
TEST_F(PreferencesTest, EveryCompanyKeyIsStoredFromItsBoxAndShownThereAgain) {
    using Box = std::function<TWinControl*(TPreferencesDlg&)>;
    // A pointer to a member of any control type becomes a function returning TWinControl*, so a
    // single table can hold edits and the memo.
    auto box = [](auto TPreferencesDlg::*Member) -> Box { return [Member](TPreferencesDlg& d) { return d.*Member; }; };
    struct Case {
        Box Edit;
        const TTextKey& Key;
        const char* Typed;
        // Null means the value is expected in the file exactly as typed.
        const char* Stored = nullptr;  // when it is not stored as typed
    };
    const Case cases[] = {
        {box(&TPreferencesDlg::SalesTaxRateEdit), CompanyIni::SalesTaxRate, "6.5"},
        {box(&TPreferencesDlg::AltTaxRateEdit), CompanyIni::AltTaxRate, "4.25"},
        {box(&TPreferencesDlg::ReceiptMessageMemo), CompanyIni::ReceiptMessage, "Thank you!\r\nCome again",
         "Thank you!\\nCome again"},
        {box(&TPreferencesDlg::ReceiptCopiesEdit), CompanyIni::ReceiptCopies, "2"},
        {box(&TPreferencesDlg::ReceiptNameEdit), CompanyIni::ReceiptName, "Bright Eyes Optical"},
        {box(&TPreferencesDlg::ReceiptAddress1Edit), CompanyIni::ReceiptAddress1, "12 Main Street"},
        {box(&TPreferencesDlg::ReceiptAddress2Edit), CompanyIni::ReceiptAddress2, "Suite 3"},
        {box(&TPreferencesDlg::ReceiptCityEdit), CompanyIni::ReceiptCity, "Springfield"},
        {box(&TPreferencesDlg::ReceiptStateEdit), CompanyIni::ReceiptState, "IL"},
        {box(&TPreferencesDlg::ReceiptZipEdit), CompanyIni::ReceiptZip, "62701"},
        {box(&TPreferencesDlg::ReceiptPhoneEdit), CompanyIni::ReceiptPhone, "(555)123-4567"},
        {box(&TPreferencesDlg::POSCodeEdit), CompanyIni::POSCode, "11"},
        {box(&TPreferencesDlg::XOffsetEdit), CompanyIni::HCFA1500XOffset, "0.5"},
        {box(&TPreferencesDlg::YOffsetEdit), CompanyIni::HCFA1500YOffset, "-0.25"},
        {box(&TPreferencesDlg::BillNameEdit), CompanyIni::BillName, "Clear View Billing"},
        {box(&TPreferencesDlg::BillAddrsEdit), CompanyIni::BillAddrs, "400 Oak Avenue"},
        {box(&TPreferencesDlg::BillCityEdit), CompanyIni::BillCity, "Shelbyville"},
        {box(&TPreferencesDlg::BillStateEdit), CompanyIni::BillState, "IN"},
        {box(&TPreferencesDlg::BillZipEdit), CompanyIni::BillZip, "46176-1234"},
        {box(&TPreferencesDlg::BillPhoneEdit), CompanyIni::BillPhone, "(555)987-6543"},
        {box(&TPreferencesDlg::BillPinEdit), CompanyIni::BillPin, "PIN-77"},
        {box(&TPreferencesDlg::BillGrpEdit), CompanyIni::BillGrp, "GRP-1234"},
        {box(&TPreferencesDlg::FedTaxIDEdit), CompanyIni::FedTaxID, "12-3456789"},
        {box(&TPreferencesDlg::BankAccountNoEdit), CompanyIni::BankAccountNo, "000123456"},
    };
    show();
    // All the boxes are filled before a single OK, so one save has to route every value to its own
    // key.
    for (const Case& c : cases)
        c.Edit(*dlg)->SetText(c.Typed);
    dlg->FedIdTypeGroup->SetItemIndex(0);
    ok();
    ASSERT_EQ(dlg, nullptr);

    TSettingsFile ini = companyIni();
    for (const Case& c : cases)
        EXPECT_EQ(ini.Read(c.Key), c.Stored ? c.Stored : c.Typed) << c.Key.Ident;
    EXPECT_EQ(ini.Read(CompanyIni::FedIdType), "SSN");

    show();
    for (const Case& c : cases)
        EXPECT_EQ(c.Edit(*dlg)->Text(), c.Typed) << c.Key.Ident;
    EXPECT_EQ(dlg->FedIdTypeGroup->ItemIndex(), 0);
}

// "TIN" matches no item of the group, so the group shows -1, and OK must leave the stored text
// alone rather than clear it; "SSN" maps to index 0 and is written back unchanged.
TEST_F(PreferencesTest, WithNoTypeChosenTheStoredFederalIdTypeStays) {
    companyIni().Write(CompanyIni::FedIdType, "TIN");
    show();
    EXPECT_EQ(dlg->FedIdTypeGroup->ItemIndex(), -1);
    ok();
    EXPECT_EQ(companyIni().Read(CompanyIni::FedIdType), "TIN");

    companyIni().Write(CompanyIni::FedIdType, "SSN");
    show();
    EXPECT_EQ(dlg->FedIdTypeGroup->ItemIndex(), 0);
    ok();
    EXPECT_EQ(companyIni().Read(CompanyIni::FedIdType), "SSN");
}

// Empty numeric boxes are saved as the same defaults a fresh company shows: "0.0" for rates and
// offsets, "1" for copies.
TEST_F(PreferencesTest, ClearedNumbersAreStoredAsTheirDefaults) {
    show();
    dlg->SalesTaxRateEdit->SetText("");
    dlg->ReceiptCopiesEdit->SetText("");
    dlg->XOffsetEdit->SetText("");
    ok();
    TSettingsFile ini = companyIni();
    EXPECT_EQ(ini.Read(CompanyIni::SalesTaxRate), "0.0");
    EXPECT_EQ(ini.Read(CompanyIni::ReceiptCopies), "1");
    EXPECT_EQ(ini.Read(CompanyIni::HCFA1500XOffset), "0.0");
}

TEST_F(PreferencesTest, ANumberThatDoesNotConvertIsRefusedAndNothingIsWritten) {
    // Pointers to members rather than to controls, because each case shows a new dialog and must
    // find its box and page on that one.
    struct Case {
        TEdit* TPreferencesDlg::*Edit;
        const char* Text;
        const char* Message;
        TTabSheet* TPreferencesDlg::*Page;
    };
    const Case cases[] = {
        {&TPreferencesDlg::SalesTaxRateEdit, "abc", "Sales Tax Rate takes a number like 1.5, at most 999.9999.",
         &TPreferencesDlg::ReceiptSheet},
        {&TPreferencesDlg::AltTaxRateEdit, "6,5", "Alternate Tax Rate takes a number like 1.5, at most 999.9999.",
         &TPreferencesDlg::ReceiptSheet},
        {&TPreferencesDlg::ReceiptCopiesEdit, "x", "Print takes a whole number from 1 to 999.",
         &TPreferencesDlg::ReceiptSheet},
        {&TPreferencesDlg::ReceiptCopiesEdit, "1.5", "Print takes a whole number from 1 to 999.",
         &TPreferencesDlg::ReceiptSheet},
        {&TPreferencesDlg::ReceiptCopiesEdit, "0", "Print takes a whole number from 1 to 999.",
         &TPreferencesDlg::ReceiptSheet},
        {&TPreferencesDlg::ReceiptCopiesEdit, "-2", "Print takes a whole number from 1 to 999.",
         &TPreferencesDlg::ReceiptSheet},
        {&TPreferencesDlg::YOffsetEdit, "one", "Y-Offset takes a number like 1.5, at most 99.999.",
         &TPreferencesDlg::InsuranceSheet},
    };
    // Raw bytes are compared so that any write at all, even of an unchanged value, would show.
    const std::string companyBefore = fileBytes(companyIni().FileName());
    const std::string workstationBefore = fileBytes(CompanyFixture::WorkstationIniPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        show();
        // Starting on the General page means the page check below proves the dialog switches to
        // the page holding the bad box.
        dlg->PageControl1->SetActivePage(dlg->GeneralSheet);
        (dlg->*c.Edit)->SetText(c.Text);
        // Valid pending changes to both files, so unchanged bytes prove the refusal stops every
        // write, not just the bad key.
        dlg->BankAccountNoEdit->SetText("999");
        dlg->PrntOffsetCheck->SetChecked(true);
        TDialogScript script;
        // The message box is answered with OK and recorded, so its text can be checked and the
        // test does not block.
        script.Answer(mrOk);
        ok();
        ASSERT_NE(dlg, nullptr) << "the dialog stays open";
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].Text, c.Message);
        // The dialog switches to the page holding the refused box and puts focus in that box.
        EXPECT_EQ(dlg->PageControl1->ActivePage(), dlg->*c.Page);
        EXPECT_EQ(dlg->ActiveControl(), dlg->*c.Edit);
        EXPECT_EQ(fileBytes(companyIni().FileName()), companyBefore);
        EXPECT_EQ(fileBytes(CompanyFixture::WorkstationIniPath()), workstationBefore);

        // Cancel writes nothing either.
        dlg->CancelBtn->Click();
        Application->ProcessMessages();
        EXPECT_EQ(dlg, nullptr);
        EXPECT_EQ(fileBytes(companyIni().FileName()), companyBefore);
        EXPECT_EQ(fileBytes(CompanyFixture::WorkstationIniPath()), workstationBefore);
    }
}

TEST_F(PreferencesTest, OverlongTextIsCutToTheFieldsLength) {
    show();
    const std::pair<TCustomEdit*, int> edits[] = {
        {dlg->SalesTaxRateEdit, 6}, {dlg->AltTaxRateEdit, 6}, {dlg->ReceiptNameEdit, 27},
        {dlg->ReceiptAddress2Edit, 27}, {dlg->ReceiptCityEdit, 13}, {dlg->ReceiptStateEdit, 2},
        {dlg->ReceiptZipEdit, 10}, {dlg->POSCodeEdit, 3}, {dlg->XOffsetEdit, 5},
        {dlg->YOffsetEdit, 5}, {dlg->BillAddrsEdit, 27}, {dlg->BillPinEdit, 12},
        {dlg->BillGrpEdit, 14}, {dlg->FedTaxIDEdit, 12}, {dlg->BankAccountNoEdit, 27},
    };
    // 300 characters exceed every limit listed here, including the memo's 250.
    const std::string pasted(300, '7');
    for (auto [edit, length] : edits) {
        edit->SetText(pasted);
        // The edit's name goes with any failure, so the box with the wrong limit can be found.
        EXPECT_EQ(edit->Text().size(), static_cast<size_t>(length)) << edit->Name();
    }
    dlg->ReceiptMessageMemo->SetText(pasted);
    EXPECT_EQ(dlg->ReceiptMessageMemo->Text().size(), 250u);
}

// One message says which file, why and which preferences were saved; each
// file holds all its new values or none, and the dialog stays for another try.
TEST_F(PreferencesTest, AFileThatCannotBeWrittenIsReportedOnceAndHoldsAllItsNewValuesOrNone) {
    RUN_OFFSCREEN_TO_FORK();
    // kept is restored after each case; shown is the path form that the messages use.
    const std::string kept = DataModule1->DataDirectory, shown = "Data/" + company.Name();
    const std::string companyFile = companyIni().FileName(), workstationFile = CompanyFixture::WorkstationIniPath();
    const std::string companyBefore = fileBytes(companyFile), workstationBefore = fileBytes(workstationFile);
    const std::string notSaved = " The preferences were not saved.";
    const std::string workstationNotSaved =
        " The receipt, insurance and bank account preferences were saved; this workstation's cash drawer and "
        "LabRx printout preferences were not.";
    // Held as an optional so a case can keep a file open, and reset() at the end of the case lets
    // it go.
    std::optional<HeldFile> otherProgram;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;
        // True only where VO97.ini fails. Company.ini is written first, so with the second write
        // call failing (a disk full at write 2) Company.ini holds its new values and the message
        // names VO97.ini.
        bool companySaved;
    } cases[] = {
        {"a company folder that is gone", [&] { DataModule1->DataDirectory = kept + "/gone"; },
         "Unable to write to " + shown + "/gone/Company.ini. Company.ini could not be created in " + shown +
             "/gone: No such file or directory." + notSaved,
         false},
        {"Company.ini held by another workstation", [&] { otherProgram.emplace(companyFile); },
         "Unable to write to " + shown + "/Company.ini: another workstation or program is using it." + notSaved,
         false},
        {"a full disk", [] { os::FailFileCall(os::FileOp::Write, 1, ENOSPC); },
         "Unable to write to " + shown + "/Company.ini. The disk holding " + shown +
             " is full: Company.ini could not be written." + notSaved,
         false},
        {"a full disk at the second write", [] { os::FailFileCall(os::FileOp::Write, 2, ENOSPC); },
         "Unable to write to VO97.ini. The disk holding " + os::InstallRoot() +
             " is full: VO97.ini could not be written." + workstationNotSaved,
         true},
        {"VO97.ini held by another program", [&] { otherProgram.emplace(workstationFile); },
         "Unable to write to VO97.ini: another workstation or program is using it." + workstationNotSaved, true},
    };
    // A short lock wait makes the held-file cases fail quickly; the earlier timeout is returned
    // and put back at the end.
    const int timeout = TSettingsFile::SetLockTimeout(100);
    show();
    // The values are set once; every case fails and the dialog stays open, so each OK retries the
    // same values.
    dlg->ReceiptNameEdit->SetText("Bright Eyes Optical");
    dlg->BillNameEdit->SetText("Clear View Billing");
    dlg->BankAccountNoEdit->SetText("000123");
    dlg->PrntOffsetCheck->SetChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Company.ini's bytes are restored before each case because a case with companySaved has
        // rewritten it.
        std::ofstream(companyFile, std::ios::binary) << companyBefore;
        c.arrange();
        TDialogScript script;
        script.Answer(mrOk);
        ok();
        // Cleanup comes before the assertions, so a failing ASSERT leaves no gone folder, held
        // file or injected fault for TearDown.
        DataModule1->DataDirectory = kept;
        otherProgram.reset();
        os::ClearFileFaults();
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].Caption, "Error");
        EXPECT_EQ(script.Shown()[0].Text, c.message);
        EXPECT_NE(dlg, nullptr);
        if (c.companySaved) {
            // Values are compared rather than bytes, since the save rewrote the file.
            const TSettingsFile ini = companyIni();
            EXPECT_EQ(ini.Read(CompanyIni::ReceiptName), "Bright Eyes Optical");
            EXPECT_EQ(ini.Read(CompanyIni::BillName), "Clear View Billing");
            EXPECT_EQ(ini.Read(CompanyIni::BankAccountNo), "000123");
        } else {
            EXPECT_EQ(fileBytes(companyFile), companyBefore);
        }
        // VO97.ini never changes: the company failures stop before it is written, and its own
        // failures leave its old bytes.
        EXPECT_EQ(fileBytes(workstationFile), workstationBefore);
    }
    TSettingsFile::SetLockTimeout(timeout);
}

TEST_F(PreferencesTest, HelpOpensTheProgramsHelp) {
    show();
    TDialogScript script;
    script.Answer(mrOk);
    dlg->HelpBtn->Click();
    // No help file exists under the installation root, so Help reports the failure in one message
    // and the dialog stays open.
    ASSERT_EQ(script.Shown().size(), 1u) << "no help file under the installation root";
    EXPECT_EQ(script.Shown()[0].Text, "Failed to execute QMHelp.html");
    EXPECT_NE(dlg, nullptr);
}

TEST(MultiLineSettingTest, LineBreaksAndBackslashesSurviveTheSettingsFile) {
    // Each pair is checked both ways: Encode turns CRLF into backslash-n and doubles backslashes,
    // and Decode undoes both. A literal backslash followed by n is stored as "\\\\n" so it does
    // not read back as a line break.
    const std::pair<const char*, const char*> cases[] = {
        {"one line", "one line"},
        {"a\r\nb", "a\\nb"},
        {"a\\b", "a\\\\b"},
        {"\\n", "\\\\n"},
        {"", ""},
    };
    for (auto [text, stored] : cases) {
        EXPECT_EQ(MultiLineSetting::Encode(text), stored);
        EXPECT_EQ(MultiLineSetting::Decode(stored), text);
    }
    // A lone LF or CR is a line break too; a stored value without a
    // backslash, or with one before another character, reads unchanged.
    EXPECT_EQ(MultiLineSetting::Encode("a\nb\rc"), "a\\nb\\nc");
    EXPECT_EQ(MultiLineSetting::Decode("C:\\TEMP"), "C:\\TEMP");
}

}  // namespace
