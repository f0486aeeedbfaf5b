/*
 * Builds a report project in code: four data views with typed fields, then an items list and a
 * payments-by-date report laid out component by component. defineStoredProject clears the project,
 * adds the views, defines the items report and then the payments one, and leaves the project
 * marked unmodified. Each report's page is filled through a PageBuilder, which names every
 * component and nests it: regions hold bands, and bands hold texts, data texts, rules and
 * calculations. A band can be tied to a controller band and to a data view, and detail bands are
 * linked to their master by key fields.
 */
#include "app/StoredProject.h"

#include "reporting/project/DZCsData.h"
#include "reporting/project/DZCsDraw.h"
#include "reporting/project/DZCsRpt.h"
#include "reporting/project/DZCsStd.h"
#include "reporting/project/DZData.h"
#include "reporting/project/DZProj.h"
#include "reporting/project/DesignerUtils.h"
#include "reporting/project/RSDuzu.h"

const char* const kStoredProjectFile = "C:\\Project\\VO97\\Program\\QM.duz";

// A fixed date rather than the clock's, so every call returns the same value.
TDateTime storedProjectDate() { return EncodeDate(2024, 1, 1); }

namespace {

// Builds components of one report page; every name is unique in the page.
class PageBuilder {
public:
    explicit PageBuilder(TDuzuPage* Page) : page_(Page) {}

    // Every component is constructed with the page as its argument whatever Parent is, so only
    // Parent decides the nesting. The name is set before the parent, and callers keep names unique
    // within the page.
    template <class T>
    T* make(TDuzuComponent* Parent, const std::string& Name) {
        auto* c = new T(page_);
        c->SetName(Name);
        c->SetParent(Parent);
        return c;
    }
    // Width and Height are turned into right and bottom edges. With kRegionLeft 0.5 and
    // kRegionWidth 7.5 the region spans 0.5 to 8.0 across, and from a top of 0.5 with height 10.0
    // it ends at 10.5.
    TDuzuRegion* region(const std::string& Name, double Left, double Top, double Width, double Height) {
        auto* r = make<TDuzuRegion>(page_, Name);
        r->SetBounds(MakeRect(Left, Top, Left + Width, Top + Height));
        return r;
    }
    // Controller may be null when the controlling band does not exist yet; definePaymentsReport
    // sets it afterwards. Locs is a set of print locations built with locBit.
    template <class B>
    B* band(TDuzuRegion* Region, const std::string& Name, double Height, TDuzuIterateBand* Controller,
            TBandPrintLocSet Locs) {
        auto* b = make<B>(Region, Name);
        b->SetHeight(Height);
        b->SetControllerBand(Controller);
        b->BandStyle()->SetPrintLoc(Locs);
        return b;
    }
    // The height is derived from the font size: Size / 72 * 1.2, so size 9 gives 0.15 and size 14
    // gives about 0.233. The font size itself is truncated to an int.
    template <class T = TDuzuText>
    T* text(TDuzuComponent* Band, const std::string& Name, double Left, double Top, double Width,
            TPrintJustify Justify, double Size = 9, bool Bold = false) {
        auto* t = make<T>(Band, Name);
        t->SetBounds(MakeRect(Left, Top, Left + Width, Top + Size / 72.0 * 1.2));
        t->SetFontJustify(Justify);
        t->Font()->SetSize(static_cast<int>(Size));
        if (Bold) t->Font()->SetStyle(TFontStyles{fsBold});
        return t;
    }
    TDuzuText* label(TDuzuComponent* Band, const std::string& Name, const std::string& Caption, double Left,
                     double Top, double Width, TPrintJustify Justify, double Size = 9, bool Bold = false) {
        TDuzuText* t = text(Band, Name, Left, Top, Width, Justify, Size, Bold);
        t->SetText(Caption);
        return t;
    }
    // Expression goes into the data field as given, so it may be a column name or an expression
    // such as "'Page: ' + Report.CurrentPage". A null View is used for report and parameter values
    // that read no data row.
    TDuzuDataText* data(TDuzuComponent* Band, const std::string& Name, TDuzuDataView* View,
                        const std::string& Expression, double Left, double Top, double Width,
                        TPrintJustify Justify = pjLeft, double Size = 9, bool Bold = false) {
        auto* t = text<TDuzuDataText>(Band, Name, Left, Top, Width, Justify, Size, Bold);
        t->SetDataView(View);
        t->SetDataField(Expression);
        return t;
    }
    // A horizontal line has zero height: its top and bottom are both Top.
    TDuzuHLine* rule(TDuzuComponent* Band, const std::string& Name, double Left, double Top, double Width) {
        auto* l = make<TDuzuHLine>(Band, Name);
        l->SetBounds(MakeRect(Left, Top, Left + Width, Top));
        return l;
    }

private:
    TDuzuPage* page_;
};

// FullName and Format may be null, and each is then left unset. Format is applied only to fields
// of a formatted type.
struct FieldSpec {
    const char* Name;
    const char* FullName;
    TRSDataType Type;
    const char* Format;
};

// The view is added to the project before its fields are made, and every field is parented to it.
// A field's component name is the view's name followed by the normalized column name, while its
// field name stays the column name as given.
TDuzuDataView* addView(TDuzuProjectManager& Project, const std::string& Name, const std::string& Connection,
                       std::initializer_list<FieldSpec> Fields) {
    auto* view = new TDuzuDataView(&Project);
    view->SetName(Name);
    view->SetConnectionName(Connection);
    Project.AddDataObject(view);
    for (const FieldSpec& column : Fields) {
        TDuzuDataField* field = nullptr;
        switch (column.Type) {
            case dtFloat: field = new TDuzuFloatField(&Project); break;
            case dtCurrency: field = new TDuzuCurrencyField(&Project); break;
            case dtInteger: field = new TDuzuIntegerField(&Project); break;
            case dtDate: field = new TDuzuDateField(&Project); break;
            case dtBoolean: field = new TDuzuBooleanField(&Project); break;
            // dtString and any type not listed above become string fields.
            default: field = new TDuzuStringField(&Project); break;
        }
        field->SetName(Name + normalizeFieldName(column.Name));
        field->SetFieldName(column.Name);
        if (column.FullName != nullptr) field->SetFullName(column.FullName);
        // A Format given for a field class that is not a TDuzuFormattedField is dropped.
        if (auto* formatted = dynamic_cast<TDuzuFormattedField*>(field); formatted && column.Format != nullptr)
            formatted->SetDisplayFormat(column.Format);
        field->SetParent(view);
    }
    return view;
}

// Page names are unique in the project: references are found by page name.
TDuzuReport* newReport(TDuzuProjectManager& Project, const std::string& Name, const std::string& FullName,
                       const std::string& PageName) {
    TDuzuReport* report = Project.NewReport();
    report->SetName(Name);
    // What the user knows it by: its prints are named after it.
    report->SetFullName(FullName);
    report->FirstPage()->SetName(PageName);
    return report;
}

// Shared by both reports, so their regions and full-width texts line up: the right edge falls at
// 8.0.
constexpr double kRegionLeft = 0.5;
constexpr double kRegionWidth = 7.5;

// Payments form the master band and their lines the detail band. Title, column and date-group
// bands are made before the master exists and are pointed at it afterwards. The footer closes each
// DATE group with sums of the lines' PAYMENT.
void definePaymentsReport(TDuzuProjectManager& Project, TDuzuDataView* Payments, TDuzuDataView* Lines) {
    TDuzuReport* report = newReport(Project, "Pmt_Report", "Payments by Date", "MainPage");
    PageBuilder b(report->FirstPage());
    TDuzuRegion* region = b.region("PaymentDataViewRegion", kRegionLeft, 0.5, kRegionWidth, 10.0);

    auto* title = b.band<TDuzuBand>(region, "PaymentDataViewTitleBand", 0.85, nullptr, locBit(plBodyHeader));
    auto* columns = b.band<TDuzuBand>(region, "PaymentDataViewBand", 0.35, nullptr, locBit(plBodyHeader));
    // The column headings print on the first page and again on every new page.
    columns->BandStyle()->SetPrintOcc(occBit(poFirst) | occBit(poNewPage));
    auto* group = b.band<TDuzuBand>(region, "Band1", 0.25, nullptr, locBit(plGroupHeader));
    // Height 0: the master prints nothing of its own, and each payment's values are shown on its
    // detail rows.
    auto* master = b.band<TDuzuDataBand>(region, "PaymentDataViewDataBand", 0, nullptr, locBit(plMaster));
    master->SetDataView(Payments);
    auto* detail = b.band<TDuzuDataBand>(region, "PaymentDtlDataViewDataBand", 0.2, master, locBit(plDetail));
    detail->SetDataView(Lines);
    detail->SetMasterDataView(Payments);
    // A line belongs to the payment whose ID+DATE matches the line's PAYMENTID.
    detail->SetDetailKey("PAYMENTID");
    detail->SetMasterKey("ID+DATE");
    auto* footer = b.band<TDuzuBand>(region, "Band2", 0.55, master, locBit(plGroupFooter));
    // Set here because the master band did not exist when these three bands were made.
    for (TDuzuBand* band : {title, columns, group}) band->SetControllerBand(master);
    // Header and footer share DATE as their group key, so both bracket the same run of payments.
    for (TDuzuBand* band : {group, footer}) {
        band->SetGroupDataView(Payments);
        band->SetGroupKey("DATE");
    }

    b.label(title, "Text1", "Payment On Account", 0, 0.05, kRegionWidth, pjCenter, 14, true);
    // Report and Param values have no data view; they come from the report run itself.
    b.data(title, "DataText1", nullptr, "Report.DateShort", 0, 0.05, 2, pjLeft);
    b.data(title, "DataText2", nullptr, "Report.TimeAMPM", 0, 0.22, 2, pjLeft);
    b.data(title, "DataText3", nullptr, "'Page: ' + Report.CurrentPage", kRegionWidth - 2, 0.05, 2, pjRight);
    b.data(title, "DataText4", nullptr, "Param.BegDate + ' thru ' + Param.EndDate", 0, 0.35, kRegionWidth,
           pjCenter, 11, true);
    b.make<TDuzuPageNumInit>(title, "PageNumInit1");

    b.rule(columns, "HLine1", 0, 0.05, kRegionWidth);
    b.label(columns, "Text2", "Date", 0, 0.12, 0.9, pjLeft, 9, true);
    b.label(columns, "Text3", "Pymt#", 0.9, 0.12, 0.7, pjLeft, 9, true);
    b.label(columns, "Text4", "Payment", 1.6, 0.12, 1.0, pjRight, 9, true);
    b.label(columns, "Text5", "Deposit#", 2.8, 0.12, 0.9, pjLeft, 9, true);
    b.label(columns, "Text6", "Receipt", 3.7, 0.12, 0.8, pjRight, 9, true);
    b.label(columns, "Text7", "Patient Name, ID", 4.7, 0.12, 2.2, pjLeft, 9, true);

    b.data(group, "DataText5", Payments, "DATE", 0, 0.05, 1.2, pjLeft, 9, true);

    // The payment's own values are read from the payment view's current row.
    b.data(detail, "DataText6", Payments, "ID", 0.9, 0.02, 0.7);
    b.data(detail, "DataText7", Lines, "PAYMENT", 1.6, 0.02, 1.0, pjRight);
    b.data(detail, "DataText8", Payments, "POSTREF", 2.8, 0.02, 0.9);
    b.data(detail, "DataText9", Lines, "RECEIPT", 3.7, 0.02, 0.8, pjRight);
    b.data(detail, "DataText10", Payments, "NAME+', '+PatID", 4.7, 0.02, 2.2);
    b.data(detail, "DataText11", Payments, "PAIDWITH", 6.9, 0.02, 0.6);

    // The line total sums AMOUNT over the detail rows as a running total, with the calc controller
    // in the footer as its initializer.
    auto* controller = b.make<TDuzuCalcController>(footer, "CalcController1");
    auto* lineTotal = b.make<TDuzuCalcTotal>(footer, "CalcTotal1");
    lineTotal->SetController(detail);
    lineTotal->SetInitializer(controller);
    lineTotal->SetDataView(Lines);
    lineTotal->SetDataField("AMOUNT");
    lineTotal->SetRunningTotal(true);
    auto* dateSum = b.text<TDuzuCalcText>(footer, "CalcText1", 1.0, 0.03, 1.6, pjRight, 9, true);
    auto* runningSum = b.text<TDuzuCalcText>(footer, "CalcText2", 1.0, 0.3, 1.6, pjRight, 9, true);
    // Both footer sums add each detail line's PAYMENT and share its display format. Only the
    // second is then marked as a running total, which is the one difference between them.
    for (TDuzuCalcText* sum : {dateSum, runningSum}) {
        sum->SetController(detail);
        sum->SetDataView(Lines);
        sum->SetDataField("PAYMENT");
        sum->SetDisplayFormat("$#,###,###.00");
    }
    runningSum->SetRunningTotal(true);
    // The rule falls between the two sums. The first runs from 0.03 to 0.18, since size 9 gives a
    // height of 0.15, and the second starts at 0.3.
    b.rule(footer, "HLine2", 1.0, 0.24, 1.6);
}

// One master band lists every item in ID order. A header band, printed on the first page and on
// each new page, carries the title and the column captions. The footer prints a count of the rows.
void defineItemsReport(TDuzuProjectManager& Project, TDuzuDataView* Items) {
    TDuzuReport* report = newReport(Project, "Items_All_Report", "All Items", "ItemsPage");
    PageBuilder b(report->FirstPage());
    TDuzuRegion* region = b.region("ItemDataViewRegion", kRegionLeft, 0.5, kRegionWidth, 10.0);
    auto* header = b.band<TDuzuBand>(region, "ItemHeaderBand", 0.65, nullptr, locBit(plBodyHeader));
    header->BandStyle()->SetPrintOcc(occBit(poFirst) | occBit(poNewPage));
    auto* rows = b.band<TDuzuDataBand>(region, "ItemDataViewDataBand", 0.2, nullptr, locBit(plMaster));
    rows->SetDataView(Items);
    rows->SetSortKey("ID");
    auto* footer = b.band<TDuzuBand>(region, "ItemFooterBand", 0.35, rows, locBit(plBodyFooter));
    header->SetControllerBand(rows);

    b.label(header, "Text1", "All Items", 0, 0.05, kRegionWidth, pjCenter, 14, true);
    b.data(header, "DataText1", nullptr, "Report.DateShort", 0, 0.05, 2);
    b.data(header, "DataText2", nullptr, "'Page ' + Report.CurrentPage", kRegionWidth - 2, 0.05, 2, pjRight);
    b.rule(header, "HLine1", 0, 0.4, kRegionWidth);
    struct Column {
        const char* Caption;
        const char* Field;
        double Left, Width;
        TPrintJustify Justify;
    } columns[] = {
        {"Item", "ID", 0, 0.9, pjLeft},           {"Category", "CATEGORY", 0.9, 1.3, pjLeft},
        {"Description", "DESC", 2.2, 2.3, pjLeft}, {"Quantity", "QTYONHAND", 4.5, 0.7, pjRight},
        {"Cost", "COST", 5.2, 0.8, pjRight},       {"Sell", "SELL", 6.0, 0.8, pjRight},
        {"Reorder", "REORDERPT", 6.8, 0.7, pjRight},
    };
    // Each column gets a caption in the header and a cell in the rows, both at the same Left,
    // Width and Justify, so headings sit over their values. Names are numbered from 1, giving
    // Head1 and Cell1 through Head7 and Cell7, which keeps them unique in the page.
    int n = 0;
    for (const Column& c : columns) {
        ++n;
        b.label(header, "Head" + std::to_string(n), c.Caption, c.Left, 0.45, c.Width, c.Justify, 9, true);
        b.data(rows, "Cell" + std::to_string(n), Items, c.Field, c.Left, 0.02, c.Width, c.Justify);
    }
    // Counts the rows printed by the master band; the display format puts "Items: " before the
    // number.
    auto* count = b.text<TDuzuCalcText>(footer, "CalcText1", 0, 0.1, 3, pjLeft, 9, true);
    count->SetCalcType(ctCount);
    count->SetController(rows);
    count->SetDisplayFormat("'Items: '0");
    b.rule(footer, "HLine2", 0, 0.05, kRegionWidth);
}

}  // namespace

// The classes are registered before Clear, then every view is added before any report, because the
// reports bind their bands to the views. The items report is defined first and the payments report
// second. The report last in the list is activated, and the modified flag is cleared so the
// freshly built project counts as unchanged.
void defineStoredProject(TDuzuProjectManager& Project) {
    DuzuRegisterAllClasses();
    Project.Clear();
    TDuzuDataView* payments = addView(Project, "PaymentDataView", "PaymentRSDataset",
                                      {{"ID", "Payment No.", dtFloat, nullptr},
                                       {"DATE", "Date", dtDate, "mm/dd/yyyy"},
                                       {"PATID", "Patient ID", dtFloat, nullptr},
                                       {"NAME", "Name", dtString, nullptr},
                                       {"PAIDWITH", "Paid With", dtString, nullptr},
                                       {"AMOUNT", "Amount", dtFloat, "#,##0.00"},
                                       {"CHECKNO", "Number", dtString, nullptr},
                                       {"BALANCE", nullptr, dtFloat, "#,##0.00"},
                                       {"TOTALPAID", nullptr, dtFloat, "#,##0.00"},
                                       {"TAG", nullptr, dtBoolean, nullptr},
                                       {"DEPOSITED", nullptr, dtBoolean, nullptr},
                                       {"DEPOSITDAT", nullptr, dtDate, "mm/dd/yyyy"},
                                       {"POSTREF", nullptr, dtString, nullptr}});
    TDuzuDataView* lines = addView(Project, "PaymentDtlDataView", "PaymentDtlRSDataset",
                                   {{"PAYMENTID", "Payment No.", dtFloat, nullptr},
                                    {"DATE", "Date", dtDate, "mm/dd/yyyy"},
                                    {"PAYMENT", "Amount", dtFloat, "#,##0.00"},
                                    {"RECEIPT", "Receipt No.", dtString, nullptr},
                                    {"AMOUNT", nullptr, dtFloat, "#,##0.00"},
                                    {"BALANCE", nullptr, dtFloat, "#,##0.00"}});
    addView(Project, "PaymentCustomDataView", "RSCustomConnection1", {{"<ID>", "PaymentID", dtString, nullptr}});
    TDuzuDataView* items = addView(Project, "ItemDataView", "ItemRSDataSet",
                                   {{"ID", "Item", dtString, nullptr},
                                    {"CATEGORY", "Category", dtString, nullptr},
                                    {"DESC", "Description", dtString, nullptr},
                                    {"QTYONHAND", "Quantity", dtFloat, "#####0"},
                                    {"COST", "Cost", dtFloat, "###,##0.00"},
                                    {"SELL", "Sell", dtFloat, "###,##0.00"},
                                    {"REORDERPT", "Reorder point", dtFloat, "#####0"}});
    defineItemsReport(Project, items);
    definePaymentsReport(Project, payments, lines);
    Project.ActivateReport(Project.ReportList().back());
    Project.ClearModified();
}
