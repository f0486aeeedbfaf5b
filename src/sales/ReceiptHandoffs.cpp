// The receipt window's hand-offs: deleting the stored receipt, taking a
// payment for the patient in the payment window. The claim button is in
// ReceiptClaim.cpp.
#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "app/TypingRefusal.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "controls/DBKing.h"
#include "controls/Qmdbgrid.h"
#include "data/Fields.h"
#include "sales/PaymentForm.h"
#include "sales/ReceiptForm.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

void TReceiptForm::DeleteBtnClick(TObject*) {
    // The money core starts a new receipt after the delete, or says why it could not; the window follows.
    if (document_->DeleteReceipt(Date()))
        showNewReceipt();
}

void TReceiptForm::PaymentBitBtnClick(TObject*) {
    const std::string patient = Trim(AccountDBEdit->Text());
    module_.SalesXbase->SetScope("", "");
    if (!askToSave())
        return;
    // The payment starts from the receipt's patient, found in the patients
    // that another window may hold typed.
    if (refusedForOthersTyping({module_.PatientTable}, "The payment window was not opened."))
        return;
    auto* payment = CreateForm<TPaymentForm>(this);
    TTable* patients = module_.PatientTable;
    patients->SetIndexName("ID");
    if (!patient.empty() && module_.Xbase1->Seek(patient) && !patients->Eof())
        payment->AddBalancesDue(this);
    payment->openForEntry();  // the payment is taken at once
    payment->ShowModal();
}
