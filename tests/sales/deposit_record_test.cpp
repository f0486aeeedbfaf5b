// The printed deposit record, from the deposit window's Print button to the
// PDF printer: read back as text (pdftotext -layout) and as a picture of the
// page (kept for a look in QM_TEST_PICTURES).
#include "DepositFixture.h"

#include "app/Settings.h"
#include "reporting/RSDevice.h"
#include "reporting/RSSystem.h"
#include "sales/DepositForm.h"
#include "support/PageImages.h"
#include "support/TempDir.h"
#include "ui/DBCtrls.h"

namespace {

// Selects the PDF printer and writes the company's bank account and receipt heading to its
// settings, so each printed record has a known header to check.
class DepositRecordTest : public DepositTest {
protected:
    void SetUp() override {
        DepositTest::SetUp();
        // An ASSERT in SetUp ends the test here if the PDF printer cannot be chosen, before any
        // deposit is made.
        ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
        TSettingsFile settings = CompanyIni::File(company.DataDirectory());
        // Read back in the record as "Acct: 0042-7781".
        settings.Write(CompanyIni::BankAccountNo, "0042-7781");
        settings.Write(CompanyIni::ReceiptName, "Clearview Optical");
        settings.Write(CompanyIni::ReceiptAddress1, "12 Main Street");
        settings.Write(CompanyIni::ReceiptAddress2, "");
        // City, state and zip come back on one line as "Springfield, IL 62701".
        settings.Write(CompanyIni::ReceiptCity, "Springfield");
        settings.Write(CompanyIni::ReceiptState, "IL");
        settings.Write(CompanyIni::ReceiptZip, "62701");
        settings.Write(CompanyIni::ReceiptPhone, "(217) 555-0100");
    }
    void TearDown() override {
        // The pointer is cleared before the form is destroyed, so it never points into a document
        // that no longer exists.
        windowDocument = nullptr;
        form.reset();
        DepositTest::TearDown();
    }
    // The window's deposit saved with the items of Payments ticked.
    void saveDeposit(const std::vector<std::string>& Payments) {
        // windowDocument is set to the window's own document before any tick, so the saved deposit
        // is the one the window prints.
        form.reset(CreateForm<TDepositForm>(nullptr));
        windowDocument = &form->Document();
        for (const std::string& p : Payments)
            tick(p);
        // An ASSERT in a void helper returns only from the helper; the calling test goes on and
        // fails later on what it finds.
        ASSERT_TRUE(form->Document().SaveDeposit());
        // The saved deposit is opened again in the window, so Print works from the stored deposit
        // and not the one being made.
        form->OpenDeposit();
    }
    // Print pressed, the record going to a PDF file; its text, laid out.
    std::string print(const std::string& Name) {
        const std::string pdf = dir.file(Name + ".pdf");
        // Setups, destination and file name are all set before the click, so Print writes the
        // named PDF instead of asking where to send it.
        form->ReportSystem1->SetSystemSetups({});
        form->ReportSystem1->SetDefaultDest(rdFile);
        form->ReportSystem1->SetOutputFileName(pdf);
        form->PrintBtn->Click();
        // Every record checked here fits on one page; page 1 is rendered and kept under Name for a
        // look.
        EXPECT_EQ(PdfPageCount(pdf), 1);
        const QImage page = RenderPdfPage(pdf, 1, 100);
        EXPECT_FALSE(page.isNull());
        KeepPicture(page, Name);
        // With "-" pdftotext writes the laid-out text to standard output, which is returned.
        return RunTool("pdftotext", {"-layout", pdf, "-"});
    }
    static bool has(const std::string& Text, const std::string& Part) {
        return Text.find(Part) != std::string::npos;
    }
    // The words of the line that holds Label, blanks collapsed.
    static std::string lineOf(const std::string& Text, const std::string& Label) {
        const size_t at = Text.find(Label);
        if (at == std::string::npos)
            return "";
        // A label on the first line makes rfind return npos, and npos + 1 wraps to 0, the start of
        // the text; a label on the last line makes the next find return npos, so substr takes the
        // rest.
        const size_t start = Text.rfind('\n', at) + 1;
        const std::string line = Text.substr(start, Text.find('\n', at) - start);
        std::string words;
        // A blank is kept only after a non-blank, so leading blanks go and runs shrink to one: "
        // Coins      4.50  " gives "Coins 4.50 " and then "Coins 4.50". A missing label gives "".
        for (char c : line)
            if (c != ' ' || (!words.empty() && words.back() != ' '))
                words += c;
        while (!words.empty() && words.back() == ' ')
            words.pop_back();
        return words;
    }

    TempDir dir;
    std::unique_ptr<TDepositForm> form;
};

TEST_F(DepositRecordTest, ACashOnlyDepositListsNoLinesAndTotalsCurrencyAndCoins) {
    const std::string cash = paidReceipt("7", "1234.50", "Cash");
    form.reset(CreateForm<TDepositForm>(nullptr));
    windowDocument = &form->Document();
    tick(cash);
    // Coins of 4.50 are below the cash of 1234.50, so no cut message is shown and currency is
    // 1234.50 - 4.50 = 1,230.00.
    typeCoins("4.50");
    ASSERT_TRUE(form->Document().SaveDeposit());
    form->OpenDeposit();
    const std::string id = form->Document().SelectedDepositID();
    const std::string text = print("deposit-record-cash");

    EXPECT_TRUE(has(text, "Deposit Record")) << text;
    EXPECT_TRUE(has(text, "Acct: 0042-7781"));
    EXPECT_TRUE(has(text, FormatDateTime("m/d/yyyy", Date())));
    EXPECT_TRUE(has(text, "Clearview Optical"));
    EXPECT_TRUE(has(text, "Springfield, IL 62701"));
    EXPECT_EQ(lineOf(text, "Currency"), "Currency 1,230.00");
    EXPECT_EQ(lineOf(text, "Coins"), "Coins 4.50");
    EXPECT_EQ(lineOf(text, "Total Checks"), "Total Checks 0.00");
    EXPECT_EQ(lineOf(text, "Total Deposit"), "Total Deposit 1,234.50");
    // A cash payment counts only in the currency line; no line names its patient.
    EXPECT_FALSE(has(text, "Pat 7")) << "cash is never listed";
    EXPECT_NE(id, "");
}

TEST_F(DepositRecordTest, ChecksAreListedUnderTheCashAndAddedToTheTotal) {
    const std::string cash = paidReceipt("7", "60.00", "Cash");
    const std::string check = paidReceipt("7", "40.00", "Check", "1042");
    const std::string other = paidReceipt("8", "125.25", "Check", "88");
    saveDeposit({cash, check, other});
    const std::string text = print("deposit-record-checks");
    EXPECT_EQ(lineOf(text, "1042"), "Pat 7 1042 40.00") << text;
    // lineOf takes the first match, so the label carries its trailing blank to narrow the search
    // to the check number 88.
    EXPECT_EQ(lineOf(text, "88 "), "Pat 8 88 125.25");
    // The two checks add up: 40.00 + 125.25 = 165.25; with the cash of 60.00 the deposit is
    // 225.25.
    EXPECT_EQ(lineOf(text, "Total Checks"), "Total Checks 165.25");
    EXPECT_EQ(lineOf(text, "Total Deposit"), "Total Deposit 225.25");
}

TEST_F(DepositRecordTest, AChargesDepositPrintsItsBatchAndNoCurrencyOrCoins) {
    const std::string card = paidReceipt("7", "25.00", "Charge", "AP77");
    const std::string second = paidReceipt("8", "75.00", "Charge", "AP78");
    form.reset(CreateForm<TDepositForm>(nullptr));
    windowDocument = &form->Document();
    // The type is chosen before the ticks because changing the type changes which payments are
    // offered and zeroes the deposit total.
    form->TypeDepositRadioGroup->SetItemIndex(TDepositDocument::Charges);
    module->Temp5Table->Edit();
    module->Temp5Table->FieldByName("BatchNo")->SetAsString("B-311");
    module->Temp5Table->Post();
    tick(card);
    tick(second);
    ASSERT_TRUE(form->Document().SaveDeposit());
    form->OpenDeposit();
    const std::string text = print("deposit-record-charges");
    EXPECT_TRUE(has(text, "Batch# B-311")) << text;
    EXPECT_FALSE(has(text, "Currency"));
    EXPECT_FALSE(has(text, "Coins"));
    EXPECT_EQ(lineOf(text, "AP77"), "Pat 7 AP77 25.00");
    // Two charges, 25.00 + 75.00, make the 100.00 total; a charges deposit prints no currency or
    // coins line.
    EXPECT_EQ(lineOf(text, "Total Charges"), "Total Charges 100.00");
    EXPECT_EQ(lineOf(text, "Total Deposit"), "Total Deposit 100.00");
}

}  // namespace
