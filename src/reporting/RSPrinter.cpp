/*
 * Runs a report directly to the report device, and each entry point first checks that printers
 * exist, showing an error and doing nothing when there are none. Start begins the device's
 * document and opens the first page with its begin events and header. NewPage closes a page with
 * its footer and end events before opening the next. Finish ends the last page, then ends or
 * aborts the device's document, and rethrows any failure from the last page only after the device
 * is closed.
 */
#include "reporting/RSPrinter.h"

#include <exception>

#include "base/DateTime.h"
#include "ui/Dialogs.h"

namespace {

const char* const NoPrintersMessage = "No printers are defined, aborting print job.";

}  // namespace

TDazedeVedodev::TDazedeVedodev(TComponent* AOwner) : TCanvasReport(AOwner) {}

bool TDazedeVedodev::noPrinters() {
    // With printers present nothing is shown and the run goes on.
    if (!NoPrinters()) return false;
    MessageDlg(throughMessageHook(NoPrintersMessage), mtError, {mbOK});
    return true;
}

void TDazedeVedodev::Execute() {
    if (noPrinters()) return;
    TCanvasReport::Execute();
}

void TDazedeVedodev::Start() {
    if (noPrinters()) return;
    idleGuard();
    setStartDateTime(Now());
    setAborted(false);
    setCurrentPage(0);
    DoBeforePrint();
    TReportDevice* device = Device();
    device->SetTitle(Title());
    device->setJobOrigin(jobCaption(), jobWindow());
    // The file belongs to this job only: the shared device keeps no other report's.
    device->SetOutputFile(OutputFileName());
    device->BeginDoc();
    try {
        marginRefresh();
        setPrinting(true);
        startRunState();
        TBaseReport::NewPage();
        device->NewPage(!pageSkipped());
        devicePageChanged();
        if (!Aborted()) {
            CallReportEvents(ReportEventPageBegin);
            DoNewPage();
            DoPrintHeader();
        }
    } catch (...) {
        // A failure during start-up aborts and closes the run before rethrowing, so the device's
        // document is not left open.
        Abort();
        endRun();
        throw;
    }
}

void TDazedeVedodev::NewPage() {
    DoPrintFooter();
    CallReportEvents(ReportEventPageEnd);
    TCanvasReport::NewPage();
    CallReportEvents(ReportEventPageBegin);
    DoNewPage();
    DoPrintHeader();
}

void TDazedeVedodev::Finish() {
    if (!Printing()) return;
    // The last page's failure is held until endRun has closed the device.
    const std::exception_ptr failure = endLastPage();
    endRun();
    if (failure) std::rethrow_exception(failure);
}

void TDazedeVedodev::endRun() {
    closeRun([this] {
        TReportDevice* device = Device();
        if (!device->Printing()) return;
        if (Aborted()) device->Abort();
        else device->EndDoc();
    });
}
