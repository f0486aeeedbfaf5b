/*
 * Runs the bank-deposit document on the data module's scratch tables: temp5 holds the one header
 * row (date, coins, batch number) and temp6 holds one item per payment, with its tick. NewDeposit
 * and OpenDeposit fill those tables through fillList, which closes them and zeroes every figure
 * when filling fails. Ticking an item and then calling CalcDeposit keeps the category totals in
 * step. SaveDeposit first checks the figures, then locks the ticked payments, then writes the
 * deposit, its ledger rows and the payment flags in one document scope. DeleteDeposit locks and
 * reverses those writes. selectedDepositID_ ties the steps together: updateDepositTables sets it,
 * and the ledger and payment updates that follow read it.
 */
#include "sales/DepositDocument.h"

#include <exception>
#include <functional>
#include <vector>

#include "app/Cents.h"
#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "app/DocumentTables.h"
#include "app/DocumentScope.h"
#include "app/LedgerPostings.h"
#include "app/RecordLocks.h"
#include "app/ReceiptNumbers.h"
#include "app/ScratchTables.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

using namespace DocumentFields;

// The messages SaveDeposit shows when it refuses to save, and the question lockStoredDeposit asks
// before a delete.
const char* const ZeroTotal = "Cannot save a deposit with a zero total!";
const char* const CategoriesDiffer = "Cannot save. Category totals do not equal the deposit total.";
const char* const DeleteQuestion = "Delete this Deposit?";

// The number of the undeposited-funds account the money comes from.
const char* const FromAccount = "3";

// The record of Table whose number field Field holds Number, found through
// the engine's current tag; false when there is none.
bool seekNumber(TTable* Table, TXbase* Engine, const char* Field, const std::string& Number) {
    // The caller must first put Table in the order of the tag on Field. An empty number is never
    // sought. A successful Seek still has to land on a record whose field equals Number exactly,
    // so a near match returns false.
    return !Number.empty() && Engine->Seek(Number) && !Table->Eof() && numberText(Table, Field) == Number;
}

}  // namespace

// Type is trimmed and upper-cased before the comparison, so "Charge" and " charge" both count as
// charges. An item with an empty Type matches neither filter and stays hidden in both views.
const char* const TDepositDocument::CurrencyAndChecksFilter =
    "upper(trim(Type)) <> \"CHARGE\" .and. .not. empty(type) ";
const char* const TDepositDocument::ChargesFilter = "upper(trim(Type)) == \"CHARGE\" .and. .not. empty(type) ";

// Only a reference to Module is kept, so the module must outlive the document.
TDepositDocument::TDepositDocument(TDataModule1& Module) : module_(Module) {}

bool TDepositDocument::makeTempFiles(TDateTime Today, ScratchTables::TRefused Refused) {
    // Cleared first, so that nothing counts as listed while the tables are being remade.
    listed_ = false;
    if (!ScratchTables::Reopen(module_.Temp5Table, module_.Temp5Xbase, ScratchTables::Temp5(), Refused) ||
        !ScratchTables::Reopen(module_.Temp6Table, module_.Temp6Xbase, ScratchTables::Temp6(), Refused))
        return false;
    // Builds temp6's "Date" tag on the date field, which the header comments rely on.
    module_.Temp6Xbase->IndexTag("", "Date", "date", 0, false, "");
    TTable* temp5 = module_.Temp5Table;
    // The one header row: dated Today, with the coin total written as 0.
    temp5->Append();
    temp5->FieldByName("Date")->SetAsDateTime(Today);
    Cents::write(temp5->FieldByName("CoinTotal"), Currency());
    temp5->Post();
    return true;
}

bool TDepositDocument::NewDeposit(TDateTime Today) {
    // Routed through fillList, so a failed or throwing start leaves the tables closed and every
    // figure at 0.
    return fillList([&] { return startNew(Today, ScratchTables::TRefused::SayCreateFailed); });
}

bool TDepositDocument::startNew(TDateTime Today, ScratchTables::TRefused Refused) {
    // The number is cleared first, so the new deposit is not mistaken for the last one opened.
    selectedDepositID_.clear();
    type_ = CurrencyAndChecks;
    if (!makeTempFiles(Today, Refused))
        return false;
    // This needs the tables that makeTempFiles just made. SelectType then filters to currency and
    // checks, which does not touch the ticks.
    AppendUndepositedFunds();
    ResetTotals();
    SelectType(CurrencyAndChecks);
    return true;
}

bool TDepositDocument::fillList(const std::function<bool()>& Fill) {
    try {
        // listed_ takes Fill's own result. On an exception the tables are dropped and the
        // exception is rethrown unchanged.
        listed_ = Fill();
    } catch (...) {
        dropList();
        throw;
    }
    if (!listed_)
        dropList();
    return listed_;
}

void TDepositDocument::dropList() {
    listed_ = false;
    module_.Temp5Table->Close();
    module_.Temp6Table->Close();
    // Zeroing here keeps totals from an earlier deposit from being shown beside closed tables.
    currency_ = cash_ = coins_ = checks_ = charges_ = total_ = Currency();
}

void TDepositDocument::AppendUndepositedFunds() {
    TTable* payments = module_.PaymentTable;
    TTable* temp6 = module_.Temp6Table;
    TIndexOrder order(payments, "Deposited");
    TControlsQuiet quiet(temp6);
    // The loop walks the payment table in its "Deposited" order and skips every payment already
    // marked deposited.
    for (payments->First(); !payments->Eof(); payments->Next()) {
        if (payments->FieldByName("DEPOSITED")->AsBoolean())
            continue;
        // What the payment received; credit moved between receipts is no money.
        const Currency received = money(payments, "AMOUNT") - money(payments, "TOTALPAID");
        // Nothing received means nothing to deposit. For example, AMOUNT 100.00 with TOTALPAID
        // 30.00 lists an item of 70.00, while AMOUNT 40.00 with TOTALPAID 40.00 lists no item.
        if (received <= Currency())
            continue;
        temp6->Append();
        temp6->FieldByName("Date")->SetAsDateTime(payments->FieldByName("DATE")->AsDateTime());
        temp6->FieldByName("PaymentID")->SetAsString(numberText(payments, "ID"));
        temp6->FieldByName("Name")->SetAsString(text(payments, "NAME"));
        temp6->FieldByName("Type")->SetAsString(text(payments, "PAIDWITH"));
        temp6->FieldByName("Number")->SetAsString(text(payments, "CHECKNO"));
        Cents::write(temp6->FieldByName("Amount"), received);
        // Every item starts unticked, so no payment is in the deposit until the user ticks it.
        temp6->FieldByName("Tag")->SetAsBoolean(false);
        temp6->FieldByName("PatID")->SetAsString(numberText(payments, "PATID"));
        temp6->Post();
        // Committed after each item, not once after the loop.
        ScratchTables::Commit(module_.Temp6Xbase);
    }
    temp6->First();
}

void TDepositDocument::setCoinTotal(Currency Value) {
    TTable* temp5 = module_.Temp5Table;
    temp5->Edit();
    Cents::write(temp5->FieldByName("CoinTotal"), Value);
    temp5->Post();
}

void TDepositDocument::ResetTotals() {
    currency_ = cash_ = coins_ = checks_ = charges_ = total_ = Currency();
    TTable* temp5 = module_.Temp5Table;
    temp5->Edit();
    // The coin field is cleared rather than set to 0. The ticks in temp6 stay as they are.
    temp5->FieldByName("CoinTotal")->Clear();
    temp5->Post();
}

void TDepositDocument::ResetTaggedItems() {
    TTable* temp6 = module_.Temp6Table;
    {
        TControlsQuiet quiet(temp6);
        for (temp6->First(); !temp6->Eof(); temp6->Next()) {
            // Only ticked rows are edited, and one commit after the loop flushes all of them.
            if (!temp6->FieldByName("Tag")->AsBoolean())
                continue;
            temp6->Edit();
            temp6->FieldByName("Tag")->SetAsBoolean(false);
            temp6->Post();
        }
        module_.Temp6Xbase->Commit();
    }
    temp6->First();
}

void TDepositDocument::SelectType(int Type) {
    // Any value other than Charges counts as currency and checks; for example, 2 becomes 0.
    type_ = Type == Charges ? Charges : CurrencyAndChecks;
    ResetTotals();
    // The totals are zeroed whatever the choice. Only "Charges" also unticks every item.
    if (type_ == Charges)
        ResetTaggedItems();
    module_.Temp6Xbase->SetFilter(type_ == Charges ? ChargesFilter : CurrencyAndChecksFilter);
    module_.Temp6Table->First();
}

void TDepositDocument::ToggleTag() {
    TTable* temp6 = module_.Temp6Table;
    // An empty list has no current item to flip.
    if (temp6->IsEmpty())
        return;
    temp6->Edit();
    temp6->FieldByName("Tag")->SetAsBoolean(!temp6->FieldByName("Tag")->AsBoolean());
    temp6->Post();
    // Only the tick is flipped here. The totals move when CalcDeposit runs for this item.
    module_.Temp6Xbase->Commit();
}

void TDepositDocument::CalcDeposit() {
    TTable* temp6 = module_.Temp6Table;
    if (!temp6->IsEmpty()) {
        const Currency amount = money(temp6, "Amount");
        // The item's amount is added when it is now ticked and subtracted when it is not, so
        // CalcDeposit must run exactly once after each toggle. For example, ticking a 25.00 check
        // adds 25 to checks_ and total_, and unticking it takes 25 from both.
        const Currency moved = temp6->FieldByName("Tag")->AsBoolean() ? amount : -amount;
        const std::string type = text(temp6, "Type");
        // The match is case-sensitive. A type other than "Cash", "Check" or "Charge" moves only
        // total_, and SaveDeposit then refuses the unequal sums.
        if (type == "Cash")
            cash_ += moved;
        else if (type == "Check")
            checks_ += moved;
        else if (type == "Charge")
            charges_ += moved;
        total_ += moved;
    }
    CalcDeposit2();
}

void TDepositDocument::CalcDeposit2() {
    const Currency typed = money(module_.Temp5Table, "CoinTotal");
    // Coins are the smaller of the cash and the typed coins. With cash 80 and 100 typed, coins
    // become 80, the message is shown and currency is 0. With 20 typed, coins are 20 and currency
    // is 60.
    coins_ = cash_ < typed ? cash_ : typed;
    setCoinTotal(coins_);
    if (coins_ != typed) {
        const std::string cash = shownAmount(cash_);
        ShowMessage("Coins cannot be more than the cash, " + cash + "; " + cash + " is used.");
    }
    currency_ = cash_ - coins_;
}

bool TDepositDocument::SaveDeposit() {
    // Nothing is checked or written until every document table is ready.
    if (!DocumentTables::Ready(documentTables(), "The deposit was not saved."))
        return false;
    if (total_ == Currency()) {
        ShowMessage(ZeroTotal);
        return false;
    }
    // An item of none of the three types makes the sums differ.
    if (coins_ + currency_ + checks_ + charges_ != total_) {
        ShowMessage(CategoriesDiffer);
        return false;
    }
    if (!dated(module_.Temp5Table, "Date"))
        return false;
    // Undone with the scope, should it fail: no number of a deposit taken back is named.
    const std::string before = selectedDepositID_;
    // The payments are locked and checked before the scope opens, so a refusal at that point has
    // written nothing. scope.end() runs only when all three writes returned normally.
    try {
        TRecordLocks locks;
        if (!lockTickedPayments(locks))
            return false;
        TDocumentScope scope("deposit");
        updateDepositTables();
        updateLedgerCheckingRecord(false, total_, module_.Temp5Table->FieldByName("Date")->AsDateTime());
        updatePaymentTable(false);
        scope.end();
    } catch (const std::exception& e) {
        // updateDepositTables may already have set a number that the failed scope took back.
        selectedDepositID_ = before;
        ShowMessage(TDocumentScope::Failed("The deposit was not saved.", e));
        return false;
    }
    // The deposit is stored whole; what follows only shows it again.
    const std::string saved = selectedDepositID_;
    TDocumentScope::AfterCommit("Deposit " + saved + " was saved, but its list could not be shown again.", [&] {
        return fillList([&] { return showStored(saved, ScratchTables::TRefused::Raise); });
    });
    return true;
}

std::vector<TTable*> TDepositDocument::documentTables() const {
    return {module_.DepositTable, module_.DepositDtlTable, module_.LedgerTable, module_.AccountTable,
            module_.PaymentTable};
}

bool TDepositDocument::lockTickedPayments(TRecordLocks& Locks) {
    // Each ticked payment is recorded with its id, the amount its item shows and its record
    // number, while the payment table is in ID order.
    std::vector<TRecordLocks::TShown> ticked;
    TTable* payments = module_.PaymentTable;
    TIndexOrder order(payments, "ID");
    TTable* temp6 = module_.Temp6Table;
    std::string missing;
    // The walk stops at the first ticked id that no longer finds a payment. That id goes to
    // lockShown as the missing one.
    for (temp6->First(); !temp6->Eof() && missing.empty(); temp6->Next()) {
        const std::string id = numberText(temp6, "PaymentID");
        // An unticked item, or one with an id of "" or "0", has no payment to lock.
        if (!temp6->FieldByName("Tag")->AsBoolean() || id.empty() || id == "0")
            continue;
        if (!seekNumber(payments, module_.PaymentXbase, "ID", id))
            missing = id;
        else
            ticked.push_back({id, money(temp6, "Amount"), module_.PaymentXbase->RecNo()});
    }
    temp6->First();
    const auto depositedOrChanged = [&](const TRecordLocks::TShown& t) -> const char* {
        // A set DEPOSITED flag or any POSTREF counts as taken by some deposit.
        if (payments->FieldByName("DEPOSITED")->AsBoolean() || !text(payments, "POSTREF").empty())
            return "deposited";
        // The money received is recomputed and compared with the listed amount. For example, an
        // item of 70.00 whose payment now shows 100.00 − 20.00 = 80.00 is "changed".
        if (money(payments, "AMOUNT") - money(payments, "TOTALPAID") != t.amount)
            return "changed";
        return nullptr;
    };
    return Locks.lockShown(payments, module_.PaymentXbase, "ID", "Payment", ticked, missing, depositedOrChanged);
}

void TDepositDocument::updateDepositTables() {
    TTable* temp5 = module_.Temp5Table;
    TTable* deposits = module_.DepositTable;
    TIndexOrder order(deposits, "ID");
    // Edit follows the Append so that the fields below are written to the numbered record.
    deposits->Append();  // numbered and committed by the deposit table's events
    deposits->Edit();
    deposits->FieldByName("DATE")->SetAsDateTime(temp5->FieldByName("Date")->AsDateTime());
    deposits->FieldByName("TYPE")->SetAsInteger(type_);
    Cents::write(deposits->FieldByName("CURRENCY"), currency_);
    Cents::write(deposits->FieldByName("COINS"), coins_);
    Cents::write(deposits->FieldByName("CHECKS"), checks_);
    Cents::write(deposits->FieldByName("CHARGES"), charges_);
    deposits->FieldByName("BATCHNO")->SetAsString(text(temp5, "BatchNo"));
    Cents::write(deposits->FieldByName("TOTAL"), total_);
    module_.DepositXbase->Commit();
    // The number is read back only after the commit. The ledger rows and the payment POSTREF that
    // follow are stamped with it.
    selectedDepositID_ = numberText(deposits, "ID");
    // The deposit's number is given to the open scope, if there is one.
    if (TDocumentScope* scope = TDocumentScope::Current())
        scope->Saving("Deposit " + selectedDepositID_);

    TTable* temp6 = module_.Temp6Table;
    TTable* details = module_.DepositDtlTable;
    // Detail rows are written only for ticked items, each one from account FromAccount.
    for (temp6->First(); !temp6->Eof(); temp6->Next()) {
        if (!temp6->FieldByName("Tag")->AsBoolean())
            continue;
        details->Append();
        details->FieldByName("DEPOSITID")->SetAsString(selectedDepositID_);
        details->FieldByName("RECDFROM")->SetAsString(text(temp6, "Name"));
        Cents::write(details->FieldByName("AMOUNT"), money(temp6, "Amount"));
        details->FieldByName("FROMACCT")->SetAsString(FromAccount);
        details->FieldByName("NUMBER")->SetAsString(text(temp6, "Number"));
        details->FieldByName("PMTMETH")->SetAsString(text(temp6, "Type"));
        details->FieldByName("PAYMENTID")->SetAsString(numberText(temp6, "PaymentID"));
        details->Post();
        module_.DepositDtlXbase->Commit();
    }
    temp6->First();
}

void TDepositDocument::updateLedgerCheckingRecord(bool Deleting, Currency Total, TDateTime Date) {
    // The same rows are built from Total, the number and Date, and each row is turned into its
    // reversal when Deleting.
    auto rows = LedgerPostings::DepositRows(Total, selectedDepositID_, Date);
    if (Deleting)
        for (LedgerPostings::TLedgerRow& row : rows)
            row = LedgerPostings::Reversal(row);
    LedgerPostings::postLedgerRows(module_, rows);
}

void TDepositDocument::updatePaymentTable(bool Deleting) {
    TTable* payments = module_.PaymentTable;
    TIndexOrder order(payments, "ID");
    TTable* temp6 = module_.Temp6Table;
    for (temp6->First(); !temp6->Eof(); temp6->Next()) {
        if (!temp6->FieldByName("Tag")->AsBoolean())
            continue;
        // A ticked item whose payment cannot be found is skipped without a message.
        if (!seekNumber(payments, module_.PaymentXbase, "ID", numberText(temp6, "PaymentID")))
            continue;
        // A payment another deposit holds is that deposit's to give back.
        const std::string postRef = numberText(payments, "POSTREF");
        // A payment with an empty POSTREF, or with this deposit's POSTREF, is given back. One held
        // by another deposit stays as it is.
        if (Deleting && !postRef.empty() && postRef != selectedDepositID_)
            continue;
        payments->Edit();
        payments->FieldByName("DEPOSITED")->SetAsBoolean(!Deleting);
        payments->FieldByName("POSTREF")->SetAsString(Deleting ? "" : selectedDepositID_);
        payments->Post();
        module_.PaymentXbase->Commit();
    }
    temp6->First();
}

bool TDepositDocument::OpenDeposit(const std::string& DepositID) {
    // stored is checked before fillList, so a malformed or unknown number never drops the list
    // already shown.
    const auto number = ReceiptNumbers::canonical(DepositID);
    // A number that names no deposit leaves the deposit on screen as it is.
    if (!number || !stored(*number))
        return false;
    return fillList([&] { return showStored(*number, ScratchTables::TRefused::SayCreateFailed); });
}

bool TDepositDocument::stored(const std::string& Number) {
    // The lookup needs the deposit table in ID order, which is set before seekNumber.
    TIndexOrder order(module_.DepositTable, "ID");
    return seekNumber(module_.DepositTable, module_.DepositXbase, "ID", Number);
}

bool TDepositDocument::showStored(const std::string& Number, ScratchTables::TRefused Refused) {
    TTable* deposits = module_.DepositTable;
    TIndexOrder order(deposits, "ID");
    if (!seekNumber(deposits, module_.DepositXbase, "ID", Number))
        return false;
    selectedDepositID_ = Number;
    TTable* temp5 = module_.Temp5Table;
    // The current header date is passed when temp5 is open; otherwise a default date is passed.
    // Either way the header is dated from the stored deposit below.
    if (!makeTempFiles(temp5->Active() ? temp5->FieldByName("Date")->AsDateTime() : TDateTime(), Refused))
        return false;
    ResetTotals();
    type_ = deposits->FieldByName("TYPE")->AsInteger() == Charges ? Charges : CurrencyAndChecks;
    temp5->Edit();
    temp5->FieldByName("Date")->SetAsDateTime(deposits->FieldByName("DATE")->AsDateTime());
    Cents::write(temp5->FieldByName("CoinTotal"), money(deposits, "COINS"));
    temp5->FieldByName("BatchNo")->SetAsString(text(deposits, "BATCHNO"));
    temp5->Post();
    coins_ = money(deposits, "COINS");
    currency_ = money(deposits, "CURRENCY");
    // Cash is rebuilt from its two stored parts; for example, coins 10 and currency 70 give cash
    // 80.
    cash_ = coins_ + currency_;
    checks_ = money(deposits, "CHECKS");
    charges_ = money(deposits, "CHARGES");

    // The total is summed from the detail amounts, not read from the stored TOTAL.
    total_ = Currency();
    TTable* temp6 = module_.Temp6Table;
    TTable* details = module_.DepositDtlTable;
    TTable* payments = module_.PaymentTable;
    {
        TControlsQuiet quiet(temp6);
        TIndexOrder detailOrder(details, "DepositID");
        TIndexOrder paymentOrder(payments, "ID");
        // The seek lands on the first detail of this deposit. The loop walks on while DEPOSITID
        // still matches.
        if (module_.DepositDtlXbase->Seek(selectedDepositID_)) {
            for (; !details->Eof() && numberText(details, "DEPOSITID") == selectedDepositID_; details->Next()) {
                temp6->Append();
                const std::string payment = numberText(details, "PAYMENTID");
                temp6->FieldByName("PaymentID")->SetAsString(payment);
                // The item's date is its payment's; the detail row does not keep it.
                if (seekNumber(payments, module_.PaymentXbase, "ID", payment))
                    temp6->FieldByName("Date")->SetAsDateTime(payments->FieldByName("DATE")->AsDateTime());
                temp6->FieldByName("Name")->SetAsString(text(details, "RECDFROM"));
                temp6->FieldByName("Type")->SetAsString(text(details, "PMTMETH"));
                temp6->FieldByName("Number")->SetAsString(text(details, "NUMBER"));
                Cents::write(temp6->FieldByName("Amount"), money(details, "AMOUNT"));
                // Every stored item comes in ticked, so a later delete gives all of its payments
                // back.
                temp6->FieldByName("Tag")->SetAsBoolean(true);
                temp6->Post();
                total_ += money(details, "AMOUNT");
            }
        }
        ScratchTables::Commit(module_.Temp6Xbase);
        // The stored deposit shows all of its items, of whatever type.
        module_.Temp6Xbase->SetFilter("");
    }
    temp6->First();
    return true;
}

bool TDepositDocument::DeleteDeposit(TDateTime Today) {
    // Nothing is checked or written until every document table is ready.
    if (!DocumentTables::Ready(documentTables(), "The deposit was not deleted."))
        return false;
    // Its payments are given back as the list ticks them: without the list, none would be.
    if (selectedDepositID_.empty() || !listed_)
        return false;
    TTable* temp6 = module_.Temp6Table;
    int position = 0;
    // Items are counted in list order, and one message is shown per item without a payment number.
    // The delete still goes on after these messages.
    for (temp6->First(); !temp6->Eof(); temp6->Next()) {
        ++position;
        const std::string payment = numberText(temp6, "PaymentID");
        if (payment.empty() || payment == "0") {
            const std::string n = std::to_string(position);
            ShowMessage("Item " + n +
                        " does not have an associated payment number.  With your right mouse button click on "
                        "item " +
                        n + " to add the payment number.");
        }
    }
    temp6->First();

    const std::string deleted = selectedDepositID_;
    try {
        TRecordLocks locks;
        Currency storedTotal;
        TDateTime storedDate;
        // The question, the locks and the fresh reading of the stored deposit all come before the
        // scope opens. Refusing at any of them writes nothing.
        if (!lockStoredDeposit(locks, storedTotal, storedDate))
            return false;
        TDocumentScope scope("deposit");
        scope.Deleting("Deposit " + selectedDepositID_);
        deleteDepositTables();
        // The stored total is what the save posted.
        updateLedgerCheckingRecord(true, storedTotal, storedDate);
        updatePaymentTable(true);
        scope.end();
    } catch (const std::exception& e) {
        ShowMessage(TDocumentScope::Failed("The deposit was not deleted.", e));
        return false;
    }
    TDocumentScope::AfterCommit(
        "Deposit " + deleted + " was deleted, but the payments waiting for a deposit could not be listed.",
        [&] { return fillList([&] { return startNew(Today, ScratchTables::TRefused::Raise); }); });
    return true;
}

bool TDepositDocument::lockStoredDeposit(TRecordLocks& Locks, Currency& StoredTotal, TDateTime& StoredDate) {
    TTable* deposits = module_.DepositTable;
    TIndexOrder order(deposits, "ID");
    if (!seekNumber(deposits, module_.DepositXbase, "ID", selectedDepositID_)) {
        ShowMessage(changedMeanwhile("Deposit", selectedDepositID_, "deleted"));
        return false;
    }
    // The record number is kept across the question, so the lock and the re-read use the same
    // record.
    const int recNo = module_.DepositXbase->RecNo();
    if (MessageDlg(DeleteQuestion, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return false;
    Locks.want(deposits, module_.DepositXbase, recNo);
    TTable* payments = module_.PaymentTable;
    TIndexOrder paymentOrder(payments, "ID");
    TTable* temp6 = module_.Temp6Table;
    // Every listed item's payment that can be found is locked, whether or not it is ticked.
    for (temp6->First(); !temp6->Eof(); temp6->Next())
        if (seekNumber(payments, module_.PaymentXbase, "ID", numberText(temp6, "PaymentID")))
            Locks.want(payments, module_.PaymentXbase, module_.PaymentXbase->RecNo());
    temp6->First();
    if (!Locks.lockAll())
        return false;
    // Deleted at another workstation meanwhile: its reversal is posted already.
    if (!TRecordLocks::reread(module_.DepositXbase, recNo) || numberText(deposits, "ID") != selectedDepositID_) {
        ShowMessage(changedMeanwhile("Deposit", selectedDepositID_, "deleted"));
        return false;
    }
    // The stored total and date are taken from this fresh reading, not from the list on screen.
    StoredTotal = money(deposits, "TOTAL");
    StoredDate = deposits->FieldByName("DATE")->AsDateTime();
    return true;
}

void TDepositDocument::deleteDepositTables() {
    TTable* deposits = module_.DepositTable;
    TTable* details = module_.DepositDtlTable;
    TIndexOrder order(deposits, "ID");
    TIndexOrder detailOrder(details, "DepositID");
    // Each pass seeks again and deletes the first detail still carrying this number. The loop ends
    // when no detail matches.
    while (seekNumber(details, module_.DepositDtlXbase, "DEPOSITID", selectedDepositID_))
        details->Delete();
    if (seekNumber(deposits, module_.DepositXbase, "ID", selectedDepositID_))
        deposits->Delete();
}
