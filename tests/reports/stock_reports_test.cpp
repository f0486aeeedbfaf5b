// The reorder and controlled-items reports on the shop fixture with five
// stock items: which items each lists, the vendor groups (letter case
// folded, the empty vendor first), the subtotals in the "Total" column, the
// grand total, an empty list, the re-run by OK, a closed first setup, and
// the printed PDF.
#include <gtest/gtest.h>

#include "reports/ControlItemRpt.h"
#include "reports/ReorderReport.h"
#include "support/CompanyFixture.h"
#include "support/ReportPages.h"
#include "support/ShopFixture.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/Forms.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Eight stops, one per body column: vendor, a blank column, item ID, description, quantity on
// hand, reorder point, cost and the vendor's running total; the four numeric columns carry the
// true flag.
const std::vector<ReportStop> Columns = {{0.5, 0.9},       {1.5, 0.9},       {2.5, 0.9},       {3.5, 0.9},
                                         {4.5, 0.9, true}, {5.5, 0.6, true}, {6.2, 0.8, true}, {7.1, 0.9, true}};
// The footer is read with just the last two stops: the "Total" label under the cost column and the
// grand total under the total column.
const std::vector<ReportStop> FooterColumns = {{6.2, 0.8, true}, {7.1, 0.9, true}};

class StockReportTest : public ShopTest {
protected:
    // Expected rows trace from these items: B (4 over its point of 3) is absent from the reorder
    // report, and C (CTRLITEM "F") is absent from both reports even though 0 is below its point of
    // 5; "acme", "Acme" and "ACME" fall into one group, and E's empty vendor prints as "<no
    // vendor>".
    void addRows(const std::string& Dir) override {
        CompanyFixture::AppendRows(
            Dir, "Item.dbf",
            {{{"ID", "A"}, {"DESC", "Item A"}, {"CTRLITEM", "T"}, {"QTYONHAND", "3"}, {"REORDERPT", "3"},
              {"VENDOR", "acme"}, {"COST", "10.00"}},
             {{"ID", "B"}, {"DESC", "Item B"}, {"CTRLITEM", "T"}, {"QTYONHAND", "4"}, {"REORDERPT", "3"},
              {"VENDOR", "Acme"}, {"COST", "7.00"}},
             {{"ID", "C"}, {"DESC", "Item C"}, {"CTRLITEM", "F"}, {"QTYONHAND", "0"}, {"REORDERPT", "5"},
              {"VENDOR", "Zed"}, {"COST", "1.00"}},
             {{"ID", "D"}, {"DESC", "Item D"}, {"CTRLITEM", "T"}, {"QTYONHAND", "1"}, {"REORDERPT", "2"},
              {"VENDOR", "ACME"}, {"COST", "5.00"}},
             {{"ID", "E"}, {"DESC", "Item E"}, {"CTRLITEM", "T"}, {"QTYONHAND", "0"}, {"REORDERPT", "1"},
              {"VENDOR", ""}, {"COST", "2.50"}}});
    }
    void TearDown() override {
        // A test that saw the form close itself sets form to null, so only a still-open report is
        // closed here.
        if (form) form->Close();
        Application->ProcessMessages();
        ShopTest::TearDown();
    }
    // The form made as the menu makes it; its creation runs the report.
    template <class Form>
    ReportPages runAtCreation() {
        // Creation runs the report, so the capture must wrap the creation itself.
        return CaptureReport([this] { form = CreateForm<Form>(nullptr); });
    }
    // No "Total" on the pages gives a pair of empty row sets.
    static std::pair<Rows, Rows> bodyAndFooter(const ReportPages& pages) {
        const ReportTextItem* total = pages.FindLast("Total");
        if (!total) return {};
        // The first "Total" is the column heading and the last is the footer label; with only one,
        // the body band starts and ends at that same text.
        const double headings = total == pages.Find("Total") ? total->Baseline : pages.Find("Total")->Baseline;
        // The body stops 0.01 above the footer's baseline so the footer row is never counted
        // twice; the footer band then runs to the page's bottom at 11.
        return {Cells(pages, Columns, headings, total->Baseline - 0.01, total->Page),
                Cells(pages, FooterColumns, total->Baseline - 0.01, 11, total->Page)};
    }
    TForm* form = nullptr;
};

}  // namespace

TEST_F(StockReportTest, ReorderListsTheItemsAtOrBelowTheirPointByVendor) {
    const ReportPages pages = runAtCreation<TReorder>();
    ASSERT_EQ(pages.PageCount, 1);
    EXPECT_NE(pages.Find("Reorder Report"), nullptr);
    const auto [body, footer] = bodyAndFooter(pages);
    // The ACME subtotal prints only on the group's last row: 10.00 + 5.00 = 15.00, and 2.50 +
    // 15.00 gives the 17.50 footer.
    EXPECT_EQ(body, (Rows{{"<no vendor>", "", "E", "Item E", "0", "1", "2.50", "2.50"},
                          {"ACME", "", "A", "Item A", "3", "3", "10.00", ""},
                          {"", "", "D", "Item D", "1", "2", "5.00", "15.00"}}));
    EXPECT_EQ(footer, (Rows{{"Total", "17.50"}}));
}

TEST_F(StockReportTest, ControlledItemsListsEveryControlledItemAndOkRunsItAgain) {
    // With B included, ACME's subtotal is 10.00 + 7.00 + 5.00 = 22.00, and 22.00 + 2.50 = 24.50.
    const Rows expected = {{"<no vendor>", "", "E", "Item E", "0", "1", "2.50", "2.50"},
                           {"ACME", "", "A", "Item A", "3", "3", "10.00", ""},
                           {"", "", "B", "Item B", "4", "3", "7.00", ""},
                           {"", "", "D", "Item D", "1", "2", "5.00", "22.00"}};
    const ReportPages pages = runAtCreation<TControlItemReport>();
    EXPECT_NE(pages.Find("Controlled Items Report"), nullptr);
    const auto [body, footer] = bodyAndFooter(pages);
    EXPECT_EQ(body, expected);
    EXPECT_EQ(footer, (Rows{{"Total", "24.50"}}));

    auto* report = dynamic_cast<TControlItemReport*>(form);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->FromKingDateDialog->Text(), "03/01/2024");
    EXPECT_EQ(report->ThruKingDateDialog->Text(), "03/31/2024");
    // A second capture shows that OK rebuilds the same rows from the dates left in the boxes.
    const ReportPages again = CaptureReport([&] { report->BitBtn1->Click(); });
    form = nullptr;  // OK closes the form after its run
    EXPECT_EQ(bodyAndFooter(again).first, expected);
}

// The close box on the first setup ends the run there: the form goes, with
// no From and Thru box to fill and no second setup after it.
TEST_F(StockReportTest, ClosingTheFirstSetupOfControlledItemsEndsTheRun) {
    TDialogScript script;
    // Every dialog is answered by closing the setup form with a cancel result.
    script.AnswerRest([](const TDialogRequest&) {
        return TDialogAnswer{.Result = mrCancel, .Act = [](TForm& Setup) { Setup.Close(); }};
    });
    auto* report = CreateForm<TControlItemReport>(nullptr);
    report->Show();
    // Show does not bring the form up once its first setup has been closed.
    EXPECT_FALSE(report->Visible());
    Application->ProcessMessages();
    // A single modal setup shows that no second setup follows.
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Kind, TDialogKind::ModalForm);
}

namespace {

class EmptyStockTest : public StockReportTest {
protected:
    // No stock rows, so both bands come out empty apart from the zero total.
    void addRows(const std::string&) override {}
};

}  // namespace

TEST_F(EmptyStockTest, AnEmptyListPrintsHeadingsAndAZeroTotal) {
    const ReportPages pages = runAtCreation<TReorder>();
    EXPECT_EQ(pages.Find("<no vendor>"), nullptr);
    const auto [body, footer] = bodyAndFooter(pages);
    EXPECT_EQ(body, Rows{});
    EXPECT_EQ(footer, (Rows{{"Total", "0.00"}}));
}

TEST_F(StockReportTest, PrintedToPdf) {
    const std::string pdf = ReportOutputFile("controlled_items.pdf");
    // The controlled-items form stays in form, so it must be closed before the next run.
    PrintReportToPdf([&] { form = CreateForm<TControlItemReport>(nullptr); }, pdf);
    const std::string text = PdfText(pdf);
    for (const char* expected : {"Controlled Items Report", "<no vendor>", "ACME", "Item B", "24.50"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    const std::string reorder = ReportOutputFile("reorder.pdf");
    form->Close();
    // Pending messages are handled so the closed form is gone before the reorder report is
    // created.
    Application->ProcessMessages();
    PrintReportToPdf([&] { form = CreateForm<TReorder>(nullptr); }, reorder);
    EXPECT_NE(PdfText(reorder).find("17.50"), std::string::npos);
}
