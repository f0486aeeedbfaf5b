/*
 * Builds, saves and deletes a patient payment through two scratch tables. Temp3 holds one header
 * row with the date, patient, amounts tendered and applied, credit available and balance due;
 * Temp4 holds one row per receipt with its balance and the amount applied to it. AddBalancesDue or
 * OpenPayment fills both tables, and the window's edits call TotalAmountPaid, CheckCreditApplied,
 * CalcPayment and CheckRowHasReceipt. SavePayment validates the tables, locks the receipts and
 * checks field widths, then writes the payment, detail, ledger, receipt and patient records inside
 * one document scope. DeletePayment reverses them. lockAppliedReceipts must run before
 * updateLedgerTable, because only the receipts it records in lockedReceipts_ get their balances
 * changed.
 */
#include "sales/PaymentDocument.h"

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

#include "app/Cents.h"
#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "app/DocumentScope.h"
#include "app/DocumentTables.h"
#include "app/LedgerPostings.h"
#include "app/RecordLocks.h"
#include "app/Schemas.h"
#include "app/ReceiptNumbers.h"
#include "app/ScratchTables.h"
#include "base/SysUtils.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

using namespace DocumentFields;

const char* const CreditTooLarge = "Credit applied cannot be larger than credit available.";
const char* const NoOpenReceipt = "Payment must be made against an open receipt.";
const char* const TotalsDiffer = "The Total Payment and the Total Distribution must be equal.";
const char* const NoAccount = "No account number.";
const char* const ZeroPayment = "Nothing to save: the payment is zero.";
const char* const DepositedPayment = "You cannot delete this payment because it has been deposited.";
const char* const DeleteQuestion = "Delete this Payment?";

// True when Value fits the stored field Field of company table Table.
bool fitsStored(const char* Table, const char* Field, Currency Value) {
    // The field's width and decimals come from the company schema. A field the schema does not
    // list is not checked and counts as fitting.
    for (const TFieldSchema& f : Schemas::findTable(Table)->Fields)
        if (SameText(f.Name, Field))
            return Cents::fits(Value, f.Width, f.Decimals);
    return true;
}

}  // namespace

TPaymentDocument::TPaymentDocument(TDataModule1& Module) : module_(Module) {}

Currency TPaymentDocument::header(const char* Field) const {
    return Cents::read(module_.Temp3Table->FieldByName(Field));
}

// Each call puts the header row into edit, writes the value and posts, so the next header() read
// already sees the new value.
void TPaymentDocument::setHeader(const char* Field, Currency Value) {
    TTable* temp3 = module_.Temp3Table;
    temp3->Edit();
    Cents::write(temp3->FieldByName(Field), Value);
    temp3->Post();
}

Currency TPaymentDocument::PaymentApplied() const { return header("PYMTAPP"); }
Currency TPaymentDocument::CreditApplied() const { return header("CREDITAPP"); }
Currency TPaymentDocument::TotalPayment() const { return header("AMOUNT"); }
Currency TPaymentDocument::TotalDistribution() const { return Currency::FromRaw(module_.TotalDistribution); }

bool TPaymentDocument::HasBalancesDue() const {
    // True when a balance is due or any credit is available. With BALANCE 0 and CREDIT 15, the
    // second test is 0 - 15, which is not zero.
    return header("BALANCE") != Currency() || header("BALANCE") - header("CREDIT") != Currency();
}

// Both scratch tables are reopened empty and the module's running totals are cleared. made_ turns
// true only once the header row dated Today has been posted. The method returns false if either
// table is refused.
bool TPaymentDocument::CreateTempFiles(TDateTime Today, ScratchTables::TRefused Refused) {
    module_.TotalDistribution = 0;
    module_.PreviousPayment = 0;
    paymentID_.clear();
    depositID_.clear();
    made_ = false;
    if (!ScratchTables::Reopen(module_.Temp3Table, module_.Temp3Xbase, ScratchTables::Temp3(), Refused) ||
        !ScratchTables::Reopen(module_.Temp4Table, module_.Temp4Xbase, ScratchTables::Temp4(), Refused))
        return false;
    TTable* temp3 = module_.Temp3Table;
    temp3->Append();
    temp3->FieldByName("DATE")->SetAsDateTime(Today);
    temp3->Post();
    made_ = true;
    return true;
}

bool TPaymentDocument::AddBalancesDue(const std::string& PatID, const std::string& Name, TDateTime Today) {
    TTable* sales = module_.SalesTable;
    // Sales is ordered by PatID so that Seek lands on the patient's first receipt and the loop
    // below walks the patient's receipts as one run.
    TIndexOrder order(sales, "PatID");
    if (!CreateTempFiles(Today))
        return false;
    TTable* temp3 = module_.Temp3Table;
    temp3->Edit();
    temp3->FieldByName("PATID")->SetAsString(PatID);
    temp3->FieldByName("NAME")->SetAsString(Name);
    temp3->Post();

    Currency totalDue, credit;
    TTable* temp4 = module_.Temp4Table;
    TControlsQuiet quiet(temp4);
    // An empty PatID makes no rows and leaves the header amounts at zero.
    if (!PatID.empty() && module_.SalesXbase->Seek(PatID)) {
        for (; !sales->Eof() && numberText(sales, "PATID") == PatID; sales->Next()) {
            const Currency balance = Cents::read(sales->FieldByName("BALANCE"));
            if (balance == Currency())
                continue;
            (balance > Currency() ? totalDue : credit) += balance;
            temp4->Append();
            temp4->FieldByName("DATE")->SetAsDateTime(sales->FieldByName("DATE")->AsDateTime());
            temp4->FieldByName("RECEIPT")->SetAsString(numberText(sales, "RECEIPT"));
            temp4->FieldByName("AMOUNT")->SetAsString(sales->FieldByName("TOTAL")->AsString());
            Cents::write(temp4->FieldByName("BALANCE"), balance);
            temp4->Post();
        }
    }
    temp3->Edit();
    // Due and credit are summed apart. Balances 40, -15 and 25 give BALANCE 65 and CREDIT 15, with
    // CREDIT stored as a positive amount.
    Cents::write(temp3->FieldByName("CREDIT"), -credit);
    Cents::write(temp3->FieldByName("BALANCE"), totalDue);
    temp3->Post();
    temp4->First();
    return true;
}

void TPaymentDocument::TotalAmountPaid() {
    // An empty payment applied takes the whole amount tendered. With tendered 100, P becomes 100;
    // with credit applied 20, AMOUNT becomes 120 and CHANGE 0. If P is set to 80 instead, CHANGE
    // is 20.
    if (PaymentApplied() == Currency())
        setHeader("PYMTAPP", header("TENDERED"));
    setHeader("AMOUNT", PaymentApplied() + CreditApplied());
    setHeader("CHANGE", header("TENDERED") - PaymentApplied());
}

bool TPaymentDocument::CheckCreditApplied() {
    // A credit applied above the credit available is reset to zero after the warning, and the
    // totals are recomputed either way.
    const bool fits = CreditApplied() <= header("CREDIT");
    if (!fits) {
        MessageDlg(CreditTooLarge, mtWarning, {mbOK});
        setHeader("CREDITAPP", Currency());
    }
    TotalAmountPaid();
    return fits;
}

void TPaymentDocument::CalcPayment() {
    // Commits the receipt row being edited before the header totals are recomputed.
    module_.Temp4Xbase->Commit();
    TotalAmountPaid();
}

bool TPaymentDocument::CheckRowHasReceipt() {
    TTable* temp4 = module_.Temp4Table;
    // An empty list, or a row that names a receipt, passes. A payment typed on a row without a
    // receipt is reset to zero and the totals are recomputed.
    if (temp4->IsEmpty() || !text(temp4, "RECEIPT").empty())
        return true;
    ShowMessage(NoOpenReceipt);
    temp4->Edit();
    Cents::write(temp4->FieldByName("PAYMENT"), Currency());
    temp4->Post();
    CalcPayment();
    return false;
}

bool TPaymentDocument::SavePayment() {
    if (!DocumentTables::Ready(documentTables(), "The payment was not saved."))
        return false;
    // Both totals are compared in whole cents, so small fractions below a cent cannot make equal
    // totals differ.
    if (Cents::toCents(TotalDistribution()) != Cents::toCents(TotalPayment())) {
        MessageDlg(TotalsDiffer, mtWarning, {mbOK});
        return false;
    }
    if (text(module_.Temp3Table, "PATID").empty()) {
        MessageDlg(NoAccount, mtWarning, {mbOK});
        return false;
    }
    if (PaymentApplied() == Currency() && CreditApplied() == Currency()) {
        MessageDlg(ZeroPayment, mtWarning, {mbOK});
        return false;
    }
    // Amounts typed on credit rows raise C past what the receipts hold.
    if (CreditApplied() > header("CREDIT")) {
        MessageDlg(CreditTooLarge, mtWarning, {mbOK});
        return false;
    }
    TTable* temp4 = module_.Temp4Table;
    // Every row that carries a payment must name a receipt, since the detail record and the
    // balance update need one.
    for (temp4->First(); !temp4->Eof(); temp4->Next())
        if (text(temp4, "RECEIPT").empty() && Cents::read(temp4->FieldByName("PAYMENT")) != Currency()) {
            MessageDlg(NoOpenReceipt, mtWarning, {mbOK});
            return false;
        }
    if (!dated(module_.Temp3Table, "DATE"))
        return false;
    try {
        // The receipt locks are taken, and every width checked, before anything is written. A
        // refusal at either step leaves all the tables untouched.
        TRecordLocks locks;
        if (!lockAppliedReceipts(locks, false) || !checkWidths())
            return false;
        TDocumentScope scope("payment");
        // An exception thrown by any posting step lands in the catch below, and the payment is
        // reported as not saved.
        updateLedgerTable(false);
        scope.end();
    } catch (const std::exception& e) {
        ShowMessage(TDocumentScope::Failed("The payment was not saved.", e));
        return false;
    }
    temp4->First();
    return true;
}

// The seven tables that a save or a delete writes to. DocumentTables::Ready must accept all of
// them first.
std::vector<TTable*> TPaymentDocument::documentTables() const {
    return {module_.PaymentTable, module_.PaymentDtlTable, module_.LedgerTable,    module_.AccountTable,
            module_.SalesTable,   module_.PatientTable,    module_.DepositDtlTable};
}

// Collects each row with a payment and a receipt number, keeping the receipt's number, the balance
// shown on the row and its record number. A save stops at the first receipt it cannot find and
// hands it to lockShown as missing. A delete skips such receipts, since they may have been deleted
// since.
bool TPaymentDocument::lockAppliedReceipts(TRecordLocks& Locks, bool Reversal) {
    std::vector<TRecordLocks::TShown> applied;
    TTable* sales = module_.SalesTable;
    TIndexOrder order(sales, "Receipt");
    TTable* temp4 = module_.Temp4Table;
    std::string missing;
    for (temp4->First(); !temp4->Eof() && missing.empty(); temp4->Next()) {
        const auto receipt = ReceiptNumbers::canonical(text(temp4, "RECEIPT"));
        if (Cents::read(temp4->FieldByName("PAYMENT")) == Currency() || !receipt)
            continue;
        if (module_.SalesXbase->Seek(*receipt) && !sales->Eof() && numberText(sales, "RECEIPT") == *receipt)
            applied.push_back({*receipt, Cents::read(temp4->FieldByName("BALANCE")), module_.SalesXbase->RecNo()});
        else if (!Reversal)
            missing = *receipt;
    }
    temp4->First();
    // updateReceiptBalance reads this list later and changes only the receipts it names, at the
    // record numbers found here.
    lockedReceipts_ = applied;
    // A delete gives back whatever the receipts hold now; a save stands on
    // the balances it showed.
    TRecordLocks::TChangedCheck balanceChanged;
    if (!Reversal)
        balanceChanged = [&](const TRecordLocks::TShown& a) -> const char* {
            return Cents::read(sales->FieldByName("BALANCE")) != a.amount ? "changed" : nullptr;
        };
    return Locks.lockShown(sales, module_.SalesXbase, "RECEIPT", "Receipt", applied, missing, balanceChanged);
}

bool TPaymentDocument::checkWidths() {
    // A figure the payment would store, said as the window shows it.
    struct Check {
        std::string figure;
        const char* holder;
        const char* table;
        const char* field;
        Currency value;
    };
    // P is the payment applied, C the credit applied, and T the total, as stored in Pymt.dbf
    // AMOUNT.
    const Currency P = PaymentApplied(), C = CreditApplied(), T = P + C;
    const char* const payment = "a payment";
    std::vector<Check> checks = {
        {"This payment's Total Payment would be", payment, "Pymt.dbf", "AMOUNT", T},
        {"This payment's Payment/Refund is", payment, "Ledger.dbf", "DEBIT", P},
        {"This payment's Credit to Apply is", payment, "Ledger.dbf", "DEBIT", C},
        {"This payment's Credit to Apply is", payment, "Pymt.dbf", "TOTALPAID", C},
        {"This payment's Total Due on Receipts is", payment, "Pymt.dbf", "BALANCE", header("BALANCE")},
    };
    TTable* sales = module_.SalesTable;
    TIndexOrder salesOrder(sales, "Receipt");
    TTable* temp4 = module_.Temp4Table;
    for (temp4->First(); !temp4->Eof(); temp4->Next()) {
        const Currency applied = Cents::read(temp4->FieldByName("PAYMENT"));
        const auto receipt = ReceiptNumbers::canonical(text(temp4, "RECEIPT"));
        if (applied == Currency() || !receipt)
            continue;
        checks.push_back({"The APPLY for receipt " + *receipt + " is", payment, "PymtDtl.dbf", "PAYMENT", applied});
        // The resulting balance is the current balance minus the amount applied. With 40 and 25
        // applied, 15 must fit Sales.dbf BALANCE.
        if (module_.SalesXbase->Seek(*receipt) && !sales->Eof() && numberText(sales, "RECEIPT") == *receipt)
            checks.push_back({"This payment would leave receipt " + *receipt + " with a balance of", "a receipt",
                              "Sales.dbf", "BALANCE", Cents::read(sales->FieldByName("BALANCE")) - applied});
    }
    temp4->First();
    const std::string patID = text(module_.Temp3Table, "PATID");
    TTable* patients = module_.PatientTable;
    TIndexOrder patientOrder(patients, "ID");
    // Only P reduces the patient's balance, matching updatePatientBalance.
    if (module_.Xbase1->Seek(patID) && !patients->Eof() && numberText(patients, "ID") == patID)
        checks.push_back({"This payment would leave the patient with a balance of", "a patient's account",
                          "Patient.dbf", "BALANCE", Cents::read(patients->FieldByName("BALANCE")) - P});
    // Each account as its rows leave it.
    std::map<int, Currency> moved;
    for (const LedgerPostings::TLedgerRow& row : LedgerPostings::PaymentRows(P, C, "", patID, TDateTime())) {
        // A row adds to an account when its side matches the account's normal side and subtracts
        // otherwise. A credit row of 50 on a credit-normal account adds 50; on a debit-normal
        // account it takes 50 away.
        const bool grows = (row.Side == LedgerPostings::Side::Credit) == LedgerPostings::CreditNormal(row.Account);
        moved[row.Account] += grows ? row.Amount : -row.Amount;
    }
    TTable* accounts = module_.AccountTable;
    TIndexOrder accountOrder(accounts, "ID");
    for (const auto& [account, change] : moved)
        if (module_.AccountXbase->Seek(std::to_string(account)) && !accounts->Eof())
            checks.push_back({"This payment would leave " + text(accounts, "NAME") + " with a balance of", "an account",
                              "Acct.dbf", "BALANCE",
                              Cents::read(accounts->FieldByName("BALANCE")) + change});
    // The first figure that does not fit is named in the message and the save stops.
    for (const Check& c : checks)
        if (!fitsStored(c.table, c.field, c.value)) {
            ShowMessage(tooLarge(c.figure, c.value, c.holder));
            return false;
        }
    return true;
}

void TPaymentDocument::updateLedgerTable(bool Reversal) {
    // On a save the payment is written first, so paymentID_ is set before the ledger rows that
    // carry it are built. A reversal uses the ID loaded by OpenPayment.
    if (!Reversal)
        updatePaymentTables();
    TTable* temp3 = module_.Temp3Table;
    // The amounts come from the header, so a delete reverses the P and C that OpenPayment rebuilt
    // from the stored payment.
    auto rows = LedgerPostings::PaymentRows(PaymentApplied(), CreditApplied(), paymentID_, text(temp3, "PATID"),
                                            temp3->FieldByName("DATE")->AsDateTime());
    if (Reversal)
        for (LedgerPostings::TLedgerRow& row : rows)
            row = LedgerPostings::Reversal(row);
    LedgerPostings::postLedgerRows(module_, rows);
    updateReceiptBalance(Reversal);
    updatePatientBalance(Reversal);
}

void TPaymentDocument::updatePaymentTables() {
    TTable* temp3 = module_.Temp3Table;
    TTable* payments = module_.PaymentTable;
    payments->Append();  // numbered and committed by the payment table's events
    payments->Edit();
    payments->FieldByName("DATE")->SetAsDateTime(temp3->FieldByName("DATE")->AsDateTime());
    for (const char* field : {"PATID", "NAME", "PAIDWITH", "AMOUNT", "CHECKNO", "BALANCE"})
        payments->FieldByName(field)->SetAsString(temp3->FieldByName(field)->AsString());
    // TOTALPAID stores C, which is what OpenPayment reads back to split the total into P and C.
    Cents::write(payments->FieldByName("TOTALPAID"), CreditApplied());
    module_.PaymentXbase->Commit();
    // The ID is read after the commit, since the table's events number the record.
    paymentID_ = numberText(payments, "ID");
    if (TDocumentScope* scope = TDocumentScope::Current())
        scope->Saving("Payment " + paymentID_);

    TTable* temp4 = module_.Temp4Table;
    TTable* details = module_.PaymentDtlTable;
    for (temp4->First(); !temp4->Eof(); temp4->Next()) {
        // Rows without a payment get no detail record.
        if (Cents::read(temp4->FieldByName("PAYMENT")) == Currency())
            continue;
        details->Append();
        details->FieldByName("PAYMENTID")->SetAsString(paymentID_);
        details->FieldByName("DATE")->SetAsDateTime(temp4->FieldByName("DATE")->AsDateTime());
        for (const char* field : {"RECEIPT", "AMOUNT", "BALANCE", "PAYMENT"})
            details->FieldByName(field)->SetAsString(temp4->FieldByName(field)->AsString());
        module_.PaymentDtlXbase->Commit();
    }
}

void TPaymentDocument::updateReceiptBalance(bool Reversal) {
    TTable* sales = module_.SalesTable;
    TTable* temp4 = module_.Temp4Table;
    for (temp4->First(); !temp4->Eof(); temp4->Next()) {
        Currency applied = Cents::read(temp4->FieldByName("PAYMENT"));
        // A reversal adds the payment back. A receipt whose balance fell from 40 to 15 goes back
        // to 40.
        if (Reversal)
            applied = -applied;
        const auto receipt = ReceiptNumbers::canonical(text(temp4, "RECEIPT"));
        if (applied == Currency() || !receipt)
            continue;
        const auto locked = std::find_if(lockedReceipts_.begin(), lockedReceipts_.end(),
                                         [&](const TRecordLocks::TShown& r) { return r.number == *receipt; });
        if (locked == lockedReceipts_.end())
            continue;  // a delete gives nothing back to a receipt deleted since
        // Rereads the locked record by its record number. If it no longer holds that receipt, the
        // exception aborts the save or delete through its catch.
        if (!TRecordLocks::reread(module_.SalesXbase, locked->recNo) || numberText(sales, "RECEIPT") != *receipt)
            throw EDatabaseError("Receipt " + *receipt + " could not be read again.");
        sales->Edit();
        TField* balance = sales->FieldByName("BALANCE");
        Cents::write(balance, Cents::read(balance) - applied);
        module_.SalesXbase->Commit();
    }
}

void TPaymentDocument::updatePatientBalance(bool Reversal) {
    // Credit applied does not change the patient balance. A zero payment, an empty patient ID or a
    // patient who cannot be found leaves nothing to update.
    const Currency received = Reversal ? -PaymentApplied() : PaymentApplied();
    const std::string patID = text(module_.Temp3Table, "PATID");
    TTable* patients = module_.PatientTable;
    TIndexOrder order(patients, "ID");
    if (received == Currency() || patID.empty() || !module_.Xbase1->Seek(patID) || patients->Eof() ||
        numberText(patients, "ID") != patID)
        return;
    patients->Edit();
    TField* balance = patients->FieldByName("BALANCE");
    Cents::write(balance, Cents::read(balance) - received);
    module_.Xbase1->Commit();
}

bool TPaymentDocument::OpenPayment(const std::string& PaymentID, TDateTime Today) {
    // The scratch tables are rebuilt first. An empty ID, or one not found, returns false and
    // leaves them empty.
    if (!CreateTempFiles(Today))
        return false;
    paymentID_ = TrimBlanks(PaymentID);
    TTable* payments = module_.PaymentTable;
    payments->SetIndexName("ID");
    if (paymentID_.empty() || !module_.PaymentXbase->Seek(paymentID_) || payments->Eof() ||
        numberText(payments, "ID") != paymentID_)
        return false;

    TTable* deposits = module_.DepositDtlTable;
    deposits->SetIndexName("PaymentID");
    // A detail record in the deposit table is what counts as deposited here. depositID_ keeps its
    // deposit number.
    if (module_.DepositDtlXbase->Seek(paymentID_) && !deposits->Eof() &&
        numberText(deposits, "PAYMENTID") == paymentID_) {
        depositID_ = numberText(deposits, "DEPOSITID");
    } else if (payments->FieldByName("DEPOSITED")->AsBoolean() || !text(payments, "POSTREF").empty()) {
        // Its deposit is gone: the payment is undeposited again.
        payments->Edit();
        payments->FieldByName("DEPOSITED")->SetAsBoolean(false);
        payments->FieldByName("POSTREF")->SetAsString("");
        payments->Post();
        module_.PaymentXbase->Commit();
    }

    TTable* temp4 = module_.Temp4Table;
    TTable* details = module_.PaymentDtlTable;
    Currency creditAvailable;
    TControlsQuiet quiet(temp4);
    {
        TIndexOrder order(details, "PaymentID");
        if (module_.PaymentDtlXbase->Seek(paymentID_)) {
            for (; !details->Eof() && numberText(details, "PAYMENTID") == paymentID_; details->Next()) {
                temp4->Append();
                temp4->FieldByName("DATE")->SetAsDateTime(details->FieldByName("DATE")->AsDateTime());
                for (const char* field : {"RECEIPT", "AMOUNT", "BALANCE", "PAYMENT"})
                    temp4->FieldByName(field)->SetAsString(details->FieldByName(field)->AsString());
                temp4->Post();
                const Currency balance = Cents::read(details->FieldByName("BALANCE"));
                // Credit available is rebuilt from the negative balances saved on the detail rows.
                // Balances 40 and -15 give 15.
                if (balance < Currency())
                    creditAvailable -= balance;
            }
        }
    }

    // C is what the save stored; P follows from it, so a delete reverses
    // exactly what the save posted.
    const Currency total = Cents::read(payments->FieldByName("AMOUNT"));
    const Currency credit = Cents::read(payments->FieldByName("TOTALPAID"));
    TTable* temp3 = module_.Temp3Table;
    temp3->Edit();
    temp3->FieldByName("DATE")->SetAsDateTime(payments->FieldByName("DATE")->AsDateTime());
    for (const char* field : {"PATID", "NAME", "PAIDWITH", "CHECKNO", "BALANCE"})
        temp3->FieldByName(field)->SetAsString(payments->FieldByName(field)->AsString());
    Cents::write(temp3->FieldByName("CREDITAPP"), credit);
    // With AMOUNT 120 and TOTALPAID 20, the credit applied is 20 and the payment applied is 100.
    // Tendered and change are not restored.
    Cents::write(temp3->FieldByName("PYMTAPP"), total - credit);
    Cents::write(temp3->FieldByName("AMOUNT"), total);
    Cents::write(temp3->FieldByName("CREDIT"), creditAvailable);
    temp3->Post();
    temp4->First();
    return true;
}

void TPaymentDocument::refuseDeposited() {
    MessageDlg(DepositedPayment, mtWarning, {mbOK});
    TTable* deposits = module_.DepositDtlTable;
    deposits->SetIndexName("PaymentID");
    // After the warning, names the deposit when its detail record can still be found.
    if (module_.DepositDtlXbase->Seek(paymentID_) && !deposits->Eof() && numberText(deposits, "PAYMENTID") == paymentID_)
        ShowMessage("Deposited with deposit " + numberText(deposits, "DEPOSITID"));
}

bool TPaymentDocument::DeletePayment() {
    if (!DocumentTables::Ready(documentTables(), "The payment was not deleted."))
        return false;
    // paymentID_ is set only by OpenPayment, or by a save in this document.
    if (paymentID_.empty())
        return false;
    TTable* payments = module_.PaymentTable;
    TTable* details = module_.PaymentDtlTable;
    payments->SetIndexName("ID");
    details->SetIndexName("PaymentID");
    const bool stored = module_.PaymentXbase->Seek(paymentID_) && !payments->Eof() &&
                        numberText(payments, "ID") == paymentID_;
    // Detail records with no payment record can still be deleted. If neither is found, the payment
    // was deleted since it was opened.
    if (!stored && !(module_.PaymentDtlXbase->Seek(paymentID_) && !details->Eof() &&
                     numberText(details, "PAYMENTID") == paymentID_)) {
        ShowMessage(changedMeanwhile("Payment", paymentID_, "deleted"));
        return false;
    }
    if (stored && payments->FieldByName("DEPOSITED")->AsBoolean()) {
        refuseDeposited();
        return false;
    }
    // The record number is kept so the payment can be locked and read again after the question,
    // which may wait on the user.
    const int recNo = stored ? module_.PaymentXbase->RecNo() : 0;
    if (MessageDlg(DeleteQuestion, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return false;
    try {
        TRecordLocks locks;
        // A delete locks the payment as well as its receipts. lockAppliedReceipts is called in
        // reversal mode, so missing receipts are skipped and balances are not compared.
        if (stored)
            locks.want(payments, module_.PaymentXbase, recNo);
        if (!lockAppliedReceipts(locks, true))
            return false;
        if (stored) {
            payments->SetIndexName("ID");
            // The payment may have been changed or deposited while the question was open, so it is
            // read again under the lock.
            if (!TRecordLocks::reread(module_.PaymentXbase, recNo) || numberText(payments, "ID") != paymentID_) {
                ShowMessage(changedMeanwhile("Payment", paymentID_, "deleted"));
                return false;
            }
            if (payments->FieldByName("DEPOSITED")->AsBoolean()) {
                refuseDeposited();
                return false;
            }
        }
        TDocumentScope scope("payment");
        scope.Deleting("Payment " + paymentID_);
        updateLedgerTable(true);
        // The search runs again after each Delete, so each pass finds the payment's next remaining
        // detail record.
        while (module_.PaymentDtlXbase->Seek(paymentID_) && !details->Eof() &&
               numberText(details, "PAYMENTID") == paymentID_)
            details->Delete();
        payments->SetIndexName("ID");
        if (module_.PaymentXbase->Seek(paymentID_) && !payments->Eof() && numberText(payments, "ID") == paymentID_)
            payments->Delete();
        scope.end();
    } catch (const std::exception& e) {
        ShowMessage(TDocumentScope::Failed("The payment was not deleted.", e));
        return false;
    }
    return true;
}
