/*
 * Drives a report's output through user events. TBaseShell picks the report to run on,
 * TDetailShell walks a body of groups and rows, with nested detail shells, and TReportShell adds
 * report and page bands around that body. Execute goes through runShell and engineToRunOn: when no
 * report is printing yet, startRun makes the engine call Execute again with its report, so the
 * bands print inside that second call and the first call returns at once. runShell keeps the
 * current report through setDazedeVedodev, every Do* method reads it from there, and it is cleared
 * at the end. withFinally makes each "after" event fire even when the step before it throws.
 */
#include "reporting/RSShell.h"

#include "reporting/RSBase.h"
#include "reporting/RSSystem.h"
#include "reporting/RunFinally.h"

namespace {

// Raised both when no engine is set and when the engine is neither a TReportSystem nor a
// TBaseReport.
const char* const NoEngineMessage = "No reporting engine provided for report shell.";
const char* const InvalidCastMessage = "Invalid class typecast";

}  // namespace

// ---------------------------------------------------------------- TBaseShell

TBaseShell::TBaseShell(TComponent* AOwner) : TRSBaseComponent(AOwner) {}

TBaseShell::~TBaseShell() = default;

void TBaseShell::SetEngine(TRSComponent* Value) {
    // Assigning the engine it already has does nothing.
    if (Value != engine_) engine_.set(Value);
}

// Hooks page-begin and page-end onto the current report so page bands print at every page break
// inside Body. ReportAfter runs even when Body throws, but not when ReportBefore throws. The two
// events are always removed again, so the report keeps no handler into this shell after the run.
void TBaseShell::runReport(const TReportSteps& Steps) {
    TBaseReport* report = DazedeVedodev();
    const TReportEventMethod begin{this, "PageBegin", [this, &Steps](TBaseReport* r) {
                                       // The event's report replaces the current one before the
                                       // page step prints on it.
                                       setDazedeVedodev(r);
                                       Steps.PageBegin();
                                   }};
    const TReportEventMethod end{this, "PageEnd", [this, &Steps](TBaseReport* r) {
                                     setDazedeVedodev(r);
                                     Steps.PageEnd();
                                 }};
    report->AddReportEvent(ReportEventPageBegin, begin);
    report->AddReportEvent(ReportEventPageEnd, end);
    withFinally(
        [&Steps] {
            Steps.ReportBefore();
            withFinally(Steps.Body, Steps.ReportAfter);
        },
        [&] {
            report->RemoveReportEvent(ReportEventPageBegin, begin);
            report->RemoveReportEvent(ReportEventPageEnd, end);
        });
}

// Swaps the engine's OnPrint for a handler that re-enters Execute with the printing report as
// Sender, and puts the old handler back once Idle->Execute returns or throws. It returns nullptr
// because the printing has already happened inside Idle->Execute, so the caller has nothing left
// to do.
template <class Runner>
TBaseReport* TBaseShell::startRun(Runner* Idle) {
    // The engine's own handler comes back afterwards, so that it never
    // keeps a handler into a shell that may be freed before it.
    TNotifyEvent previous = Idle->OnPrint;
    Idle->OnPrint = [this](TObject* Sender) {
        auto* report = dynamic_cast<TBaseReport*>(Sender);
        // A Sender that is not a TBaseReport stops the run with the typecast error.
        if (!report) throw Exception(InvalidCastMessage);
        Execute(report);
    };
    withFinally([&] { Idle->Execute(); }, [&] { Idle->OnPrint = previous; });
    return nullptr;
}

// Picks a report in this order: the given one, then the engine. A printing report is used
// directly, a TReportSystem with a running report gives that report, and anything idle is started
// through startRun. For example, with an idle TReportSystem as engine, BaseReport() is null, so
// startRun(runner) runs it and its OnPrint re-enters Execute with the real report.
TBaseReport* TBaseShell::engineToRunOn(TBaseReport* Given) {
    if (Given) return Given->Printing() ? Given : startRun(Given);
    if (!engine_) RaiseReportError(throughMessageHook(NoEngineMessage));
    if (auto* runner = dynamic_cast<TReportSystem*>(engine_.get())) {
        if (TBaseReport* running = runner->BaseReport()) return running;
        return startRun(runner);
    }
    if (auto* report = dynamic_cast<TBaseReport*>(engine_.get())) return report->Printing() ? report : startRun(report);
    // Reached only for an engine of another kind.
    RaiseReportError(throughMessageHook(NoEngineMessage));
}

// ---------------------------------------------------------------- TDetailShell

TDetailShell::TDetailShell(TComponent* AOwner)
    : TBaseShell(AOwner),
      sectionBodyHeader_(std::make_unique<TReportSection>()),
      sectionBodyFooter_(std::make_unique<TReportSection>()),
      sectionRow_(std::make_unique<TReportSection>()),
      sectionGroupHeader_(std::make_unique<TReportSection>()),
      sectionGroupFooter_(std::make_unique<TReportSection>()) {}

TDetailShell::~TDetailShell() = default;

void TDetailShell::SetDetailReport(TDetailShell* Value) {
    if (Value != detailReport_) detailReport_.set(Value);
}

void TDetailShell::Execute(TBaseReport* Given) { runShell(Given, [this] { printBody(); }); }

// A null report means startRun already did the whole run in a nested call. busy_ lets printDetail
// skip a shell that is already running. The current report is cleared on every way out, so no
// report from an earlier run is left behind.
void TDetailShell::runShell(TBaseReport* Given, const std::function<void()>& Body) {
    TBaseReport* report = engineToRunOn(Given);
    if (!report) return;
    setDazedeVedodev(report);
    reprinting_ = false;
    busy_ = true;
    withFinally(Body, [this] {
        busy_ = false;
        setDazedeVedodev(nullptr);
    });
}

// Sequence: BodyBefore, BodyHeader, GroupBeforeFirst, the group loop, GroupAfterLast, BodyFooter,
// BodyAfter. The after-events still run when an inner step throws.
void TDetailShell::printBody() {
    // A page asked for by the last group of an earlier run is not this run's.
    pendingNewPage_ = false;
    DoBodyBefore();
    withFinally(
        [this] {
            DoBodyHeader();
            DoGroupBeforeFirst();
            withFinally(
                [this] {
                    while (printGroup()) {
                        // The new page is only requested here. startPendingPage starts it before
                        // the next group header or row, so a page asked for by the last group
                        // never becomes an empty page.
                        if (startNewPage_ && rowValid_) pendingNewPage_ = true;
                    }
                },
                [this] { DoGroupAfterLast(); });
            DoBodyFooter();
        },
        [this] { DoBodyAfter(); });
}

// A single flag, valid, passes through the events. GroupBefore can clear it to skip the group, and
// the row events can clear it to skip the detail, although the group footer still prints.
// GroupAfter always runs and sees the flag, and the value it leaves decides whether printBody
// loops again.
bool TDetailShell::printGroup() {
    bool valid = true;
    withFinally(
        [&] {
            DoGroupBefore(valid);
            if (!valid) return;
            DoGroupHeader();
            DoRowBefore(valid);
            withFinally(
                [&] {
                    // Recorded so printBody only asks for a new page after a group whose row was
                    // valid.
                    rowValid_ = valid;
                    if (!valid) return;
                    startPendingPage();
                    DoRowPrint(valid);
                },
                [&] { DoRowAfter(valid); });
            if (valid) printDetail();
            DoGroupFooter();
        },
        [&] { DoGroupAfter(valid); });
    return valid;
}

// Runs the nested detail shell on the same report. It is skipped when there is none or when it is
// already busy, which stops a shell from re-entering itself. master_ links the detail back here
// for reprintMasters and is unlinked afterwards. The pointer is checked again because it can
// change during the detail run.
void TDetailShell::printDetail() {
    DoDetailBefore();
    withFinally(
        [this] {
            if (!detailReport_ || detailReport_->Busy()) return;
            detailReport_->master_ = this;
            withFinally([this] { detailReport_->Execute(DazedeVedodev()); },
                        [this] {
                            if (detailReport_) detailReport_->master_ = nullptr;
                        });
        },
        [this] { DoDetailAfter(); });
}

void TDetailShell::startPendingPage() {
    if (!pendingNewPage_) return;
    DazedeVedodev()->NewPage();
    pendingNewPage_ = false;
}

// A band with no handler prints nothing. Otherwise the section is set up on the current report
// before the handler draws it.
void TDetailShell::printSection(TReportSection* Section, const TReportEvent& Event) {
    if (!Event) return;
    Section->SetupSection(DazedeVedodev());
    Event(DazedeVedodev(), this);
}

// Recurses up first, so the outermost master reprints its row before each level below it. Only
// shells with reprint_ set reprint.
void TDetailShell::reprintMasters() {
    if (master_) master_->reprintMasters();
    if (reprint_) reprintRow();
}

void TDetailShell::reprintRow() {
    // While this is set, DoRowPrint does not climb to the masters again, which prevents endless
    // reprinting.
    reprinting_ = true;
    withFinally(
        [this] {
            bool valid = true;
            DoRowBefore(valid);
            if (valid) DoRowPrint(valid);
            DoRowAfter(valid);
        },
        [this] { reprinting_ = false; });
}

void TDetailShell::DoBodyBefore() { fireEvent(OnBodyBefore, DazedeVedodev(), this); }

void TDetailShell::DoBodyHeader() { printSection(sectionBodyHeader_.get(), OnBodyHeader); }

void TDetailShell::DoGroupBeforeFirst() { fireEvent(OnGroupBeforeFirst, DazedeVedodev(), this); }

void TDetailShell::DoGroupBefore(bool& Valid) { fireEvent(OnGroupBefore, DazedeVedodev(), this, Valid); }

void TDetailShell::DoGroupHeader() {
    if (!OnGroupHeader) return;
    startPendingPage();
    printSection(sectionGroupHeader_.get(), OnGroupHeader);
}

void TDetailShell::DoRowBefore(bool& Valid) { fireEvent(OnRowBefore, DazedeVedodev(), this, Valid); }

void TDetailShell::DoRowPrint(bool& Valid) {
    if (!OnRowPrint) return;
    // When setting up the row section returns true, and this is a detail with a master that is not
    // itself reprinting, the masters' rows print again first and the section is then set up anew
    // below them.
    if (sectionRow_->SetupSection(DazedeVedodev()) && !reprinting_ && master_) {
        master_->reprintMasters();
        sectionRow_->SetupSection(DazedeVedodev());
    }
    OnRowPrint(DazedeVedodev(), this, Valid);
}

void TDetailShell::DoDetailBefore() { fireEvent(OnDetailBefore, DazedeVedodev(), this); }

void TDetailShell::DoDetailAfter() { fireEvent(OnDetailAfter, DazedeVedodev(), this); }

void TDetailShell::DoRowAfter(bool& Valid) { fireEvent(OnRowAfter, DazedeVedodev(), this, Valid); }

void TDetailShell::DoGroupFooter() { printSection(sectionGroupFooter_.get(), OnGroupFooter); }

void TDetailShell::DoGroupAfter(bool& Valid) {
    if (OnGroupAfter) OnGroupAfter(DazedeVedodev(), this, Valid);
    else if (!OnGroupBefore) Valid = false;  // no handler could ever end the loop
}

void TDetailShell::DoGroupAfterLast() { fireEvent(OnGroupAfterLast, DazedeVedodev(), this); }

void TDetailShell::DoBodyFooter() { printSection(sectionBodyFooter_.get(), OnBodyFooter); }

void TDetailShell::DoBodyAfter() { fireEvent(OnBodyAfter, DazedeVedodev(), this); }

// ---------------------------------------------------------------- TReportShell

TReportShell::TReportShell(TComponent* AOwner)
    : TMasterShell(AOwner),
      sectionReportHeader_(std::make_unique<TReportSection>()),
      sectionReportFooter_(std::make_unique<TReportSection>()),
      sectionPageHeader_(std::make_unique<TReportSection>()),
      sectionPageFooter_(std::make_unique<TReportSection>()) {
    // Page bands print while a page is being started or ended, so they never break a page
    // themselves.
    sectionPageHeader_->NoBreak = true;
    sectionPageFooter_->NoBreak = true;
}

TReportShell::~TReportShell() = default;

// An assigned section brings its own NoBreak; a page band never breaks a page.
void TReportShell::SetSectionPageHeader(const TReportSection* Value) {
    sectionPageHeader_->Assign(Value);
    sectionPageHeader_->NoBreak = true;
}

void TReportShell::SetSectionPageFooter(const TReportSection* Value) {
    sectionPageFooter_->Assign(Value);
    sectionPageFooter_->NoBreak = true;
}

void TReportShell::Execute(TBaseReport* Given) { runShell(Given, [this] { printReport(); }); }

// The page steps run directly around the body for the first and last page, and through the
// report's page events for each break inside it.
void TReportShell::printReport() {
    runReport({.ReportBefore = [this] { DoReportBefore(); },
               .Body =
                   [this] {
                       DoReportHeader();
                       pageBegin();
                       printBody();
                       pageEnd();
                       DoReportFooter();
                   },
               .ReportAfter = [this] { DoReportAfter(); },
               .PageBegin = [this] { pageBegin(); },
               .PageEnd = [this] { pageEnd(); }});
}

void TReportShell::pageBegin() {
    DoPageBefore();
    DoPageHeader();
}

void TReportShell::pageEnd() {
    DoPageFooter();
    DoPageAfter();
}

void TReportShell::DoReportBefore() { fireEvent(OnReportBefore, DazedeVedodev(), this); }

void TReportShell::DoReportHeader() { printSection(sectionReportHeader_.get(), OnReportHeader); }

void TReportShell::DoPageBefore() { fireEvent(OnPageBefore, DazedeVedodev(), this); }

void TReportShell::DoPageHeader() { printSection(sectionPageHeader_.get(), OnPageHeader); }

void TReportShell::DoPageFooter() { printSection(sectionPageFooter_.get(), OnPageFooter); }

void TReportShell::DoPageAfter() { fireEvent(OnPageAfter, DazedeVedodev(), this); }

void TReportShell::DoReportFooter() { printSection(sectionReportFooter_.get(), OnReportFooter); }

void TReportShell::DoReportAfter() { fireEvent(OnReportAfter, DazedeVedodev(), this); }
