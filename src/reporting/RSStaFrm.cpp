/*
 * Progress window of a report run: a wrapped, centred label the running report writes into, and
 * one button that changes role. In cancel mode the button aborts the runner's current report.
 * MakeOKButton switches it to acknowledge mode, where a click only sets Done, which the runner's
 * wait loop polls.
 */
#include "reporting/RSStaFrm.h"

#include "reporting/RSBase.h"
#include "reporting/RSSystem.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"

TRSStatusForm::TRSStatusForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("RSStatusForm");
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poScreenCenter);
    SetClientWidth(361);
    SetClientHeight(113);
    Font()->SetName("System");
    Font()->SetHeight(-13);

    StatusLabel = place<TLabel>(this, 8, 8, 345, 49);
    StatusLabel->SetAlignment(taCenter);
    StatusLabel->SetAutoSize(false);
    StatusLabel->SetWordWrap(true);
    CancelButton = place<TButton>(this, 143, 72, 75, 25, "Cancel");
    CancelButton->SetCancel(true);
    bindEvent(CancelButton->OnClick, this, &TRSStatusForm::CancelButtonClick);
    bindFormHandlers(this);
}

void TRSStatusForm::MakeCancelButton() {
    cancelMode_ = true;
    CancelButton->SetCaption("Cancel");
    CancelButton->SetCancel(true);
    CancelButton->SetDefault(false);
}

void TRSStatusForm::MakeOKButton() {
    cancelMode_ = false;
    CancelButton->SetCaption("OK");
    CancelButton->SetDefault(true);
}

void TRSStatusForm::CancelButtonClick(TObject*) {
    // In OK mode the click just ends the wait.
    if (!cancelMode_) {
        Done = true;
        return;
    }
    // Abort only when the runner has a report running; with none the click does nothing.
    if (ReportSystem && ReportSystem->BaseReport()) ReportSystem->BaseReport()->Abort();
}
