#pragma once
// TShellReport<Base>: the base of a report form that prints through a
// runner and a report shell. It owns what every such form places the same
// way: the first company table (Table1 with DataSource1 and Xbase1), the
// runner ReportSystem1 with the family's preset, and ReportShell1 printing
// on it. Base is the window the form is (TForm, or TDateRangeForm for the
// date-range family); its constructor arguments follow the table's.
//
// A form names its handlers after the event they serve (FormCreate,
// ReportSystem1Print, ReportShell1RowPrint) and calls bindReportHandlers(this)
// at the end of its constructor: every handler of that name is bound to its
// event, so no bindEvent line can be forgotten. bindRunnerHandlers does the
// same for a form with a runner and no shell, QM_BIND_SHELL_HANDLERS for a
// shell of another name or a label shell, bindFormHandlers for the form's
// own events of a member whose base binds the rest. The base holds
// the handlers most forms share; a form takes one with a public
// using-declaration (`using TShellReport::ReportSystem1Print;`), and only
// then is it bound.
#include <string>
#include <type_traits>
#include <utility>

#include "data/DbTables.h"
#include "reporting/RSBase.h"
#include "reporting/RSShell.h"
#include "reporting/RSSystem.h"
#include "reporting/RunFinally.h"
#include "reports/DateRange.h"
#include "reports/ReportTables.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/Forms.h"
#include "xbase/Xbase.h"

// A company table by its file and index tag.
struct TCompanyTable {
    const char* FileName;
    const char* IndexName;
};

// The events of a runner, of a report shell and of a label shell, each
// handed to Bind(Name, Event) with Name, the form's member that raises it.
#define QM_RUNNER_EVENTS(Bind, Name)                                                                          \
    Bind(Name, Print) Bind(Name, BeforePrint) Bind(Name, AfterPrint) Bind(Name, NewPage) Bind(Name, NewColumn) \
    Bind(Name, PrintHeader) Bind(Name, PrintFooter) Bind(Name, EndOfSection) Bind(Name, PreviewSetup)          \
    Bind(Name, PreviewShow)
#define QM_REPORT_SHELL_EVENTS(Bind, Name)                                                             \
    Bind(Name, ReportBefore) Bind(Name, ReportHeader) Bind(Name, PageBefore) Bind(Name, PageHeader)    \
    Bind(Name, BodyBefore) Bind(Name, BodyHeader) Bind(Name, GroupBeforeFirst) Bind(Name, GroupBefore) \
    Bind(Name, GroupHeader) Bind(Name, DetailBefore) Bind(Name, RowBefore) Bind(Name, RowPrint)        \
    Bind(Name, RowAfter) Bind(Name, DetailAfter) Bind(Name, GroupFooter) Bind(Name, GroupAfter)        \
    Bind(Name, GroupAfterLast) Bind(Name, BodyFooter) Bind(Name, BodyAfter) Bind(Name, PageFooter)     \
    Bind(Name, PageAfter) Bind(Name, ReportFooter) Bind(Name, ReportAfter)
#define QM_LABEL_SHELL_EVENTS(Bind, Name)                                                          \
    Bind(Name, ReportBefore) Bind(Name, PageBefore) Bind(Name, LabelBefore) Bind(Name, LabelPrint) \
    Bind(Name, LabelAfter) Bind(Name, PageAfter) Bind(Name, ReportAfter)

// The handler Form declares as <Name><Event>, if any, bound to the event
// On<Event> of form's member Name.
#define QM_BIND_NAMED_HANDLER(Name, Event) \
    if constexpr (requires { &Form::Name##Event; }) bindEvent(form->Name->On##Event, form, &Form::Name##Event);

// Binds each ReportSystem1... handler Form declares to the runner's event of
// the same name.
template <class Form>
void bindRunnerHandlers(TReportSystem* Runner, Form* form) {
#define QM_BIND_RUNNER(Name, Event) \
    if constexpr (requires { &Form::Name##Event; }) bindEvent(Runner->On##Event, form, &Form::Name##Event);
    QM_RUNNER_EVENTS(QM_BIND_RUNNER, ReportSystem1)
#undef QM_BIND_RUNNER
}

// Binds each ReportShell1... handler Form declares to the shell's event of
// the same name.
template <class Form>
void bindShellHandlers(Form* form) {
    QM_REPORT_SHELL_EVENTS(QM_BIND_NAMED_HANDLER, ReportShell1)
}

// In a form's constructor: binds each handler the form declares after its
// shell Shell (Listing: ListingPageHeader, ListingRowPrint, ...) to that
// shell's event of the same name. Events is the shell's kind:
// QM_REPORT_SHELL_EVENTS or QM_LABEL_SHELL_EVENTS. Unlike the binders above
// it looks from inside the form, so a handler the form keeps private is
// bound too.
#define QM_BIND_SHELL_HANDLERS(Events, Shell)               \
    [](auto* form) {                                        \
        using Form = std::remove_pointer_t<decltype(form)>; \
        Events(QM_BIND_NAMED_HANDLER, Shell)                \
    }(this)

template <class Base>
class TShellReport : public Base {
public:
    TTable* Table1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TXbase* Xbase1 = nullptr;
    TReportSystem* ReportSystem1 = nullptr;
    TReportShell* ReportShell1 = nullptr;

protected:
    template <class... BaseArgs>
    TShellReport(TComponent* AOwner, TCompanyTable First, BaseArgs&&... Args)
        : Base(AOwner, std::forward<BaseArgs>(Args)...) {
        companyTable(Table1, DataSource1, Xbase1, First);
        ReportSystem1 = new TReportSystem(this);
        ReportSystem1->SetName("ReportSystem1");
        DateRange::presetReportSystem(*ReportSystem1);
        ReportShell1 = new TReportShell(this);
        ReportShell1->SetName("ReportShell1");
        ReportShell1->SetEngine(ReportSystem1);
    }

    // The run's page number, counted by the stock ReportShell1PageBefore.
    int PageNumber = 0;
    // Where the page's last line ends (inches).
    double PageEndY = 10.0;

    // The stock handlers. A closed form closes the first table and frees
    // itself. The first table is open only while the runner prints; the
    // runner's print runs the shell on the printing report; a page is
    // counted and starts in Arial 10; a line feed ends it; a row moves
    // Table1 on and the shell goes on while records remain; a detail ending
    // below PageEndY starts a new page.
    void FormClose(TObject*, TCloseAction& Action) {
        Table1->Close();
        Action = caFree;
    }
    void ReportSystem1BeforePrint(TObject*) { Table1->Open(); }
    void ReportSystem1AfterPrint(TObject*) { Table1->Close(); }
    void ReportSystem1Print(TObject* Sender) { ReportShell1->Execute(dynamic_cast<TBaseReport*>(Sender)); }
    void ReportShell1PageBefore(TBaseReport* Report, TDetailShell*) {
        ++PageNumber;
        Report->SetFont("Arial", 10);
    }
    void ReportShell1PageAfter(TBaseReport* Report, TDetailShell*) { Report->NextLine(); }
    void ReportShell1RowAfter(TBaseReport*, TDetailShell*, bool& Valid) {
        if (!Table1->Eof()) Table1->Next();
        Valid = !Table1->Eof();
    }
    void ReportShell1DetailAfter(TBaseReport* Report, TDetailShell*) { breakPageBelowEnd(*Report); }

    // A run's first pages step: no page counted yet, the origin at the
    // page's corner.
    void startPages(TBaseReport& Report) {
        PageNumber = 0;
        Report.SetOriginX(0);
        Report.SetOriginY(0);
    }

    // A run over Table1 starts: from its first record, on the first page.
    void startTableRun(TBaseReport& Report) {
        Table1->First();
        startPages(Report);
    }

    // A new page once the line ends below PageEndY.
    void breakPageBelowEnd(TBaseReport& Report) {
        if (Report.YPos() > PageEndY) Report.NewPage();
    }

    // Runs the runner with its setup window titled SetupTitle for this run
    // only: the title before it is put back, also when the run raises.
    void executeTitled(const std::string& SetupTitle) {
        const std::string kept = ReportSystem1->TitleSetup();
        ReportSystem1->SetTitleSetup(SetupTitle);
        withFinally([this] { ReportSystem1->Execute(); }, [&] { ReportSystem1->SetTitleSetup(kept); });
    }

    // A further company table, owned by the form.
    void companyTable(TTable*& Table, TDataSource*& Source, TXbase*& Engine, TCompanyTable Which) {
        makeCompanyTable(this, Table, Source, Engine, Which.FileName, Which.IndexName);
    }

    // REQUIRES: form is this form, as its most derived class knows it.
    template <class Form>
    void bindReportHandlers(Form* form) {
        bindFormHandlers(form);
        bindRunnerHandlers(ReportSystem1, form);
        bindShellHandlers(form);
    }
};
