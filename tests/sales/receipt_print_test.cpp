// The printed receipt, printed from the receipt window through the report
// engine to the PDF printer and read back with pdftotext and pdftoppm: the
// page breaks after ten lines, the totals with the payments applied, the
// letterhead and message from the settings, the copies, the file it makes in
// the print folder, and the same receipt on a real CUPS printer.
#include "ReceiptFormFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "app/MultiLineSetting.h"
#include "app/Settings.h"
#include "support/CupsServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/Dialogs.h"
#include "ui/PrintOutput.h"
#include "ui/PrinterDrivers.h"
#include "ui/Printers.h"

namespace fs = std::filesystem;

namespace {

class ReceiptPrintTest : public ReceiptFormTest {
protected:
    // The base SetUp has already opened a form, so it is deleted and opened again only after the
    // letterhead and message are written to the company settings; the test on the memo text shows
    // that the reopened form reads them.
    void SetUp() override {
        ReceiptFormTest::SetUp();
        delete form;
        form = nullptr;
        TSettingsChanges receipt;
        receipt.Write(CompanyIni::ReceiptName, "Quenmark Optical");
        receipt.Write(CompanyIni::ReceiptAddress1, "12 Main Street");
        receipt.Write(CompanyIni::ReceiptCity, "Springfield");
        receipt.Write(CompanyIni::ReceiptState, "IL");
        receipt.Write(CompanyIni::ReceiptZip, "62701");
        receipt.Write(CompanyIni::ReceiptPhone, "(217) 555-0100");
        // The message holds a CRLF break; written through MultiLineSetting, it reads back as both
        // lines, and both lines are expected on the printout.
        MultiLineSetting::Write(receipt, CompanyIni::ReceiptMessage, "Thank you for your visit.\r\nSee you next year.");
        CompanyIni::File(company.DataDirectory()).Write(receipt);
        openForm();
    }

    // A receipt for patient 7 with Lines lines: frames (taxed) and exams
    // (untaxed, quantity left blank) in turn.
    void receiptOf(int Lines) {
        // With Lines = 3 the rows are FRAME1, EXAM, FRAME1: two frames at $100.00 and one exam at
        // $50.00 give the $250.00 subtotal, with $10.00 tax on the taxed frames, as the first test
        // expects.
        choosePatient("7");
        for (int i = 0; i < Lines; ++i) {
            // The first line is filled without newLine; each later line is started with it.
            if (i > 0)
                newLine();
            if (i % 2 == 0)
                fillLine("FRAME1", "1");
            else
                fillLine("EXAM");
        }
    }
    // Returns the printed file's path, or an empty string when the output goes to a printer rather
    // than a file.
    std::string print() { return printReceipt(); }
    // Setting -f and -l to the same page extracts only that page; -layout keeps the columns on one
    // text line so a row can be checked from end to end, and "-" sends the text to standard output
    // for RunTool to return.
    static std::string pageText(const std::string& File, int Page) {
        const std::string page = std::to_string(Page);
        return RunTool("pdftotext", {"-layout", "-f", page, "-l", page, File, "-"});
    }
    static bool has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }
};

TEST_F(ReceiptPrintTest, ThreeLinesPrintOnePageWithLetterheadTotalsAndMessage) {
    EXPECT_EQ(form->ReceiptMessageMemo->Text(), "Thank you for your visit.\r\nSee you next year.");
    receiptOf(3);
    const std::string file = print();
    // Three lines are under the ten-line page limit, so they fit on one page and no continuation
    // note is printed.
    ASSERT_EQ(PdfPageCount(file), 1);
    const std::string text = pageText(file, 1);
    for (const char* part : {"Patient", "Pat Seven", "Quenmark Optical", "12 Main Street", "Springfield, IL 62701",
                             "(217) 555-0100", "Receipt", "Date", "Page 1", "Qty", "Item/Code", "Description",
                             "Fee/Price", "Amount", "FRAME1", "EXAM", "Eye exam", "$100.00", "$50.00", "Subtotal",
                             "$250.00", "Sales Tax", "$10.00", "Total", "$260.00", "Payments", "$0.00",
                             "Balance this Receipt", "Thank you for your visit.", "See you next year."})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    EXPECT_FALSE(has(text, "Continued on Page"));
    // A taxed line is marked "T"; the exam, left without a quantity, is sold,
    // stored and printed as one.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (has(line, "FRAME1")) {
            // The tax mark must be the row's last character and the quantity its first column.
            EXPECT_TRUE(line.back() == 'T' && Trim(line).front() == '1') << line;
        }
        if (has(line, "EXAM")) {
            // rfind with position 0 is a prefix test: the row must start with "1 ", so a blank
            // quantity prints as exactly 1 and not as a wider number that starts with 1.
            EXPECT_TRUE(line.back() != 'T' && Trim(line).rfind("1 ", 0) == 0) << line;
        }
    }
    // Printing leaves the receipt unchanged and the books consistent, because the receipt is saved
    // before it prints.
    EXPECT_FALSE(module->ReceiptChanged);
    EXPECT_EQ(broken(), std::vector<std::string>{}) << "printing saved the receipt first";
    // Page 1 is rendered to an image and kept so the layout can be looked at.
    KeepPicture(RenderPdfPage(file, 1, 100), "receipt-print-3-lines");
}

TEST_F(ReceiptPrintTest, TenLinesPerPageThenContinuedWithTheTotalsWhereTheLinesEnd) {
    struct Case {
        int lines;
        bool totalsAlone;
    };
    for (const Case c : {Case{10, true}, Case{12, false}}) {
        SCOPED_TRACE(c.lines);
        // A new receipt is started for each case, so the second case's lines are not added to the
        // first case's lines.
        form->NewBitBtnClick(form);
        receiptOf(c.lines);
        const std::string file = print();
        ASSERT_EQ(PdfPageCount(file), 2);
        const std::string first = pageText(file, 1), second = pageText(file, 2);
        EXPECT_TRUE(has(first, "Page 1"));
        EXPECT_TRUE(has(first, "Continued on Page 2"));
        EXPECT_FALSE(has(first, "Subtotal"));
        EXPECT_TRUE(has(second, "Subtotal"));
        EXPECT_TRUE(has(second, "Balance this Receipt"));
        // The header and page number are expected on page 2 only when it also carries lines.
        EXPECT_EQ(has(second, "Patient"), !c.totalsAlone);
        EXPECT_EQ(has(second, "Page 2"), !c.totalsAlone);
        EXPECT_EQ(has(second, "FRAME1"), !c.totalsAlone);
        KeepPicture(RenderPdfPage(file, 2, 100), "receipt-print-" + std::to_string(c.lines) + "-lines-page-2");
    }
}

TEST_F(ReceiptPrintTest, PaymentsAppliedAndCopiesFromTheSettings) {
    receiptOf(3);
    // The receipt is saved first so that it has a number for the payment row to refer to.
    ASSERT_TRUE(form->SaveReceipt());
    const std::string number = form->Document().ReceiptNumber();
    // The payment row and the copies setting are written while the module is closed. The form is
    // then opened again so that it reads both.
    withModuleClosed([&] {
        CompanyFixture::AppendRows(company.DataDirectory(), "PymtDtl.dbf",
                                   {{{"PAYMENTID", "1"}, {"RECEIPT", number}, {"PAYMENT", "60.00"}}});
        CompanyIni::File(company.DataDirectory()).Write(CompanyIni::ReceiptCopies, "3");
    });
    delete form;
    openForm();
    ASSERT_TRUE(form->OpenReceipt(number));
    const std::string file = print();
    // Three copies of a one-page receipt come out as three pages in one file.
    ASSERT_EQ(PdfPageCount(file), 3) << "three copies";
    for (int page = 1; page <= 3; ++page) {
        const std::string text = pageText(file, page);
        EXPECT_TRUE(has(text, "$60.00")) << text;
        // Each copy shows the $60.00 payment and the balance: 260.00 - 60.00 = 200.00.
        EXPECT_TRUE(has(text, "$200.00")) << "balance 260.00 - 60.00\n" << text;
    }
}

TEST_F(ReceiptPrintTest, CancelInTheSetupWindowPrintsNothingAfterTheSave) {
    receiptOf(3);
    // The last output file is taken before the print, so it can show whether any file was added.
    const std::string before = GlobalReportDevice()->LastOutputFile();
    TDialogScript script;
    // The script answers the report setup window by clicking its Cancel button.
    script.Answer([](TForm& Setup) { dynamic_cast<TRSSetupForm&>(Setup).CancelBB->Click(); });
    form->PrintBitBtn->Click();
    EXPECT_EQ(GlobalReportDevice()->LastOutputFile(), before) << "nothing printed";
    // The save happens before the setup window opens, so cancelling still leaves the receipt
    // stored, with 260.00 recorded for patient 7.
    EXPECT_FALSE(form->NewReceiptFlag()) << "the receipt was saved first";
    EXPECT_EQ(figure("Patient 7"), Currency(260));
    EXPECT_FALSE(module->ReceiptChanged);
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

TEST_F(ReceiptPrintTest, ThePrintIsANewFileInThePrintFolderNamedForTheReceipt) {
    TempDir prints;
    // Prints go to a temporary folder named by QUENMARK_PRINT_DIR for this test only.
    ScopedEnv folder("QUENMARK_PRINT_DIR", prints.path());
    receiptOf(1);
    // With the clock fixed, both prints get the same name. The second print gets " (2)" added
    // instead of replacing the first file.
    setFixedNow(EncodeDate(2026, 12, 11) + EncodeTime(14, 30, 5, 0));
    const std::string first = print();
    const std::string again = print();
    clearFixedNow();
    // The name is "Receipt", the number and the time as YYYY-MM-DD HH-MM-SS; 14:30:05 becomes
    // "14-30-05".
    const std::string name = prints.path() + "/Receipt " + form->Document().ReceiptNumber() + " 2026-12-11 14-30-05";
    EXPECT_EQ(first, name + ".pdf");
    EXPECT_EQ(again, name + " (2).pdf");
    for (const std::string& file : {first, again})
        EXPECT_TRUE(has(pageText(file, 1), "FRAME1")) << file;
}

// Run by the next test in a process of its own, whose printer list comes
// from the private CUPS server that test started: the system's default
// queue is called "PDF", as the cups-pdf package names it.
TEST_F(ReceiptPrintTest, OnTheSystemsDefaultPrinter) {
    // QM_CUPS_QUEUE is set only in the child process started by ReceiptOnCups, so a plain run
    // skips this test.
    const char* queue = std::getenv("QM_CUPS_QUEUE");
    if (!queue)
        GTEST_SKIP() << "runs inside ReceiptOnCups.APrintedReceiptComesOutOfACupsPdfQueue";
    const std::vector<const TPrinterDriver*>& printers = installedPrinters();
    ASSERT_EQ(printers.size(), 3u) << "two queues and the PDF printer";
    EXPECT_EQ(printers.front()->Device(), queue) << "the system's default printer leads the list";
    EXPECT_EQ(printers.back(), pdfPrinter());
    // File, Printer Setup lists the printers by name: each name is one printer.
    for (const TPrinterDriver* printer : printers) {
        SCOPED_TRACE(printer->Device());
        TDialogScript script;
        script.Answer(mrOk, printer->Device());
        ASSERT_TRUE(TPrinterSetupDialog(nullptr).Execute());
        EXPECT_EQ(Printer()->Driver(), printer);
    }

    // The receipt window's report device is pointed at the CUPS queue, so the print goes to that
    // printer and not to a file.
    ASSERT_TRUE(GlobalReportDevice()->SelectPrinter(queue, true));
    EXPECT_EQ(GlobalReportDevice()->Port(), "CUPS");
    std::vector<std::string> told;
    // The hook collects each message given after a print, so the "Sent to" message can be
    // compared.
    setPrintedHook([&](const std::string& Message) { told.push_back(Message); });
    receiptOf(3);
    EXPECT_EQ(print(), "") << "a printer, not a file";
    setPrintedHook(nullptr);
    EXPECT_EQ(told, std::vector<std::string>{"Sent to " + std::string(queue)});
    // The receipt on screen is "Receipt 1", the title the parent test then looks for in the
    // cups-pdf output.
    EXPECT_EQ(form->Caption() + " " + form->Document().ReceiptNumber(), "Receipt 1");
}

TEST(ReceiptOnCups, APrintedReceiptComesOutOfACupsPdfQueue) {
    CupsServer cups;
    const std::string queue = "PDF";
    // The queue "Laser" is added as not default, then "PDF" as the default, but "PDF" is added
    // only if "Laser" was. SkipReason is checked after both, so a failure at either step skips the
    // test.
    if (cups.SkipReason().empty() && cups.AddPdfQueue("Laser", false))
        cups.AddPdfQueue(queue, true);
    if (!cups.SkipReason().empty())
        GTEST_SKIP() << "No CUPS to print on: " << cups.SkipReason();

    // The child gets CUPS_SERVER pointing at the private server, then re-runs this same test
    // binary through /proc/self/exe, filtered to the one test. Exit codes 126 and 127 set a failed
    // chdir apart from a failed exec.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
        ::setenv("QM_CUPS_QUEUE", queue.c_str(), 1);
        // The folder a test before may have left and removed is no place to start in.
        if (::chdir("/") != 0)
            ::_exit(126);
        ::execl("/proc/self/exe", "test_sales", "--gtest_filter=ReceiptPrintTest.OnTheSystemsDefaultPrinter",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A clean exit with status 0 means the filtered test in the child did not fail.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the printing process failed";

    // The test waits for cups-pdf to write the job's PDF, with 60 as the limit, and an empty path
    // means nothing came out.
    const std::string pdf = cups.WaitForPdf(queue, 60);
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing";
    // cups-pdf names its file from the job's title.
    EXPECT_NE(fs::path(pdf).filename().string().find("Receipt_1"), std::string::npos) << pdf;
    // Its Title as cups-pdf writes it: the PostScript string of the title.
    const std::string info = RunTool("pdfinfo", {pdf});
    // The Title line must start a line and read "Receipt 1", with or without the parentheses of a
    // PostScript string around it.
    EXPECT_TRUE(std::regex_search(info, std::regex("(^|\n)Title: +\\(?Receipt 1\\)?\n"))) << info;
    const std::string text = RunTool("pdftotext", {"-layout", pdf, "-"});
    for (const char* part : {"Quenmark Optical", "Pat Seven", "FRAME1", "Eye exam", "$260.00", "See you next year."})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    KeepPicture(RenderPdfPage(pdf, 1, 100), "receipt-print-cups");
}

}  // namespace
