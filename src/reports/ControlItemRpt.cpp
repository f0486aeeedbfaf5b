#include "reports/ControlItemRpt.h"

#include "app/AppUtils.h"
#include "ui/FormKit.h"

TControlItemReport::TControlItemReport(TComponent* AOwner)
    : TStockReportForm(AOwner, "Controlled Items", "CtrlItem", "Controlled Items Report") {
    SetWidth(253);
    SetHeight(173);
    placeRows(this);

    bindFormHandlers(this);
    bindEvent(BitBtn1->OnClick, this, &TControlItemReport::BitBtn1Click);
}

void TControlItemReport::FormCreate(TObject*) {
    const TDateTime today = Date();
    showDateRange(*FromKingDateDialog, *ThruKingDateDialog, AppUtils::FirstDayOfMonth(today),
                  AppUtils::LastDayOfMonth(today));
    ReportSystem1->Execute();
    // The user closed the first setup: the run ends there, with no From and
    // Thru box and no second setup after it.
    if (ReportSystem1->Aborted())
        Release();
}

void TControlItemReport::BitBtn1Click(TObject*) {
    FromKingDateDialog->commitTypedDate(KingPopup1);
    ThruKingDateDialog->commitTypedDate(KingPopup2);
    Hide();
    executeTitled("Controlled Items");
    Close();
}
