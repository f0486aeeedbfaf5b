/*
 * Rebuilds the company's ledger, account balances and patient balances from its sales, payments
 * and deposits. Rebuild refuses while windows hold unsaved typing, runs the index rebuild dialog
 * (which reopens the company), checks each receipt and payment against its detail rows and looks
 * for receipt numbers used twice, all before anything is changed. rebuildBooks then clears the
 * ledger, patient balances and chart of accounts and reposts every document through
 * UpdateLedgerTable, which also sums each account's change into accumulators_; those sums move the
 * eight account balances last. The rewrite runs inside a TDocumentScope; when that scope is not
 * journaled, keepAside copies the books first and putBack restores them if an exception ends the
 * run.
 */
#include "app/RebuildAccountBalances.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>

#include "app/Cents.h"
#include "app/ClearUtilities.h"
#include "app/DataModule.h"
#include "app/DocumentScope.h"
#include "app/DocumentFields.h"
#include "app/FormOpener.h"
#include "app/MainFormLink.h"
#include "app/ReceiptNumbers.h"
#include "app/Rebuild.h"
#include "app/TypingRefusal.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "data/Fields.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FormKit.h"
#include "ui/HourGlass.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace {

using namespace DocumentFields;

using LedgerPostings::Side;
using LedgerPostings::TLedgerRow;

const char* const FormCaption = "Rebuild Account Balances";
const char* const PleaseWait = "Rebuilding Account Balances... Please Wait!";
const char* const Discrepancies =
    "There are discrepancies that must be corrected before the trial balance can be completed.";
const char* const Completed = "Rebuild Account Balances Completed. Time: ";
const char* const LedgerNotCleared = "The ledger could not be cleared; the account balances are unchanged.";
const char* const StoppedMidway =
    "The rebuild of account balances did not finish when the program stopped; the books are as they were before it.";
const char* const FailedMidway =
    "The rebuild of account balances did not finish; what it had written has now been taken back, and the books are "
    "as they were before it.";
const char* const FailedElsewhere =
    "The rebuild of account balances could not finish at another workstation; what it had written has now been "
    "taken back, and the books are as they were before it.";

// The advice that closes both discrepancy messages.
const char* const RemakeAdvice =
    "  You should delete this %s and remake it. Be sure to make a note"
    " of the payment details before deleting it.  If it has been deposited"
    " you will need to delete the deposit first.  After correcting the payment"
    " you will need to remake the deposit.  You should print the deposit before"
    " deleting it to use as a reference.  After correcting this you will need to"
    " rebuild account balances again.";

// The detail rows of a kind of document: their table and engine, the tag
// that files them by document, the field holding the document's number and
// the amount they add up.
struct TDetailRows {
    TTable* Table;
    TXbase* Engine;
    const char* Tag;
    const char* KeyField;
    const char* AmountField;
};

// Walks Headers in the order of HeaderTag and hands Agrees each document's
// number (its NumberField) and the sum of its detail rows, passing over
// the documents for which Skip is true; false when any did not agree.
template <class Agrees, class Skip = bool (*)()>
bool everyDocumentAgrees(TTable* Headers, const char* HeaderTag, const char* NumberField, const TDetailRows& Details,
                         Agrees agrees, Skip skip = [] { return false; }) {
    // The detail walk below relies on the detail rows being in Tag order: Seek stops on the first
    // row with the number, and the loop ends at the first row carrying another one.
    TIndexOrder order(Headers, HeaderTag);
    TIndexOrder detailOrder(Details.Table, Details.Tag);
    bool passed = true;
    for (Headers->First(); !Headers->Eof(); Headers->Next()) {
        if (skip())
            continue;
        const std::string number = numberText(Headers, NumberField);
        // When Seek finds no row the sum stays default-constructed, so a header whose own total is
        // nonzero does not agree.
        Currency sum;
        if (Details.Engine->Seek(number))
            for (TTable* rows = Details.Table; !rows->Eof() && numberText(rows, Details.KeyField) == number;
                 rows->Next())
                sum += money(rows, Details.AmountField);
        // A failure only clears passed: every document is still visited, so each disagreement gets
        // its own message.
        if (!agrees(number, sum))
            passed = false;
    }
    return passed;
}

// Only the first "%s" is replaced, and RemakeAdvice has one; "receipt" gives "You should delete
// this receipt and remake it."
std::string remakeAdvice(const std::string& Document) {
    std::string advice = RemakeAdvice;
    advice.replace(advice.find("%s"), 2, Document);
    return advice;
}

std::string moneyText(Currency Value) { return CurrToStrF(Value, ffCurrency, 2); }

// Hours without a leading zero, then minutes and seconds of two digits.
std::string elapsedText(TDateTime Start, TDateTime End) {
    // TDateTime counts days, so the difference times 86400 is seconds, rounded: 3725 seconds gives
    // "1:02:05", half a day gives "12:00:00". A negative span shows as "0:00:00".
    long seconds = std::lround((static_cast<double>(End) - static_cast<double>(Start)) * 86400.0);
    if (seconds < 0)
        seconds = 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

// Stands for the main window when the module has none.
class TNoMainWindow : public TMainFormLink {
public:
    void SetCaption(const std::string&) override {}
    void DisableMainMenu() override {}
    void EnableFilesOnlyMenu() override {}
    void Close() override {}
};

// One shared do-nothing instance stands in when the module has no main form, so callers never test
// for it.
TMainFormLink* mainWindow(TDataModule1& Module) {
    static TNoMainWindow none;
    return Module.MainForm() ? Module.MainForm() : &none;
}

}  // namespace

// The books as they stood before the run: ledger rows field by field (dates
// as dates), account balances by number and patient balances by record.
struct TRebuildAccountBalances::TKeptBooks {
    // IsDate chooses which of Date or Text holds the value, so dates go back as dates rather than
    // through their text.
    struct TKeptField {
        std::string Name;
        std::string Text;
        TDateTime Date;
        bool IsDate = false;
    };
    std::vector<std::vector<TKeptField>> LedgerRows;
    std::map<int, std::string> AccountBalances;
    std::map<int, std::string> PatientBalances;
    // Set only once the ledger was seen empty after clearing; putBack rewrites the ledger only
    // then, so a run stopped before that leaves the ledger's rows alone.
    bool LedgerCleared = false;
};

TDataModule1& TRebuildAccountBalances::module() { return *DataModule1; }

TRebuildAccountBalances::TRebuildAccountBalances(TComponent* AOwner) : TForm(AOwner) {
    // Named by whoever makes it: the main form's menu item already carries
    // the name "RebuildAccountBalances".
    frameDialog(this, FormCaption);
    SetBounds(0, 0, 360, 120);
    place<TLabel>(this, 16, 16, 80, 15, "Process:");
    ProcessLabel = place<TLabel>(this, 100, 16, 240, 15, "");
    ProcessLabel->SetName("ProcessLabel");
    place<TLabel>(this, 16, 44, 80, 15, "Time:");
    ProcessTime = place<TLabel>(this, 100, 44, 240, 15, "");
    ProcessTime->SetName("ProcessTime");
    // Closing frees the form, so each Close in Rebuild is followed straight by a return.
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
}

void TRebuildAccountBalances::startStep(const std::string& Label) {
    ProcessLabel->SetCaption(Label);
    if (OnStepStarted)
        OnStepStarted(Label);
}

// progress_ is a running total; the steps before the end add 60 in all, and Rebuild then sets it
// to 100.
void TRebuildAccountBalances::addProgress(int Value) {
    progress_ += Value;
    mainWindow(module())->ShowProgress(true, progress_);
}

void TRebuildAccountBalances::Rebuild() {
    TMainFormLink* main = mainWindow(module());
    const TDateTime start = Now();
    ProcessTime->SetCaption(TimeToStr(start));
    // today_ is what salesAccount compares each receipt's date with, choosing current sales or
    // retained earnings.
    today_ = Date();
    // Cleared so a second run does not add onto the first run's sums.
    accumulators_ = {};

    // What a window holds typed is the user's until its own OK: the rebuild
    // would close every table under it, so it does not start. The scratch
    // tables stay open and the company the same, so only the table files' typing stops it.
    if (refusedForOthersTyping(TTypingReach::companyFiles(module().DataDirectory),
                               "The account balances were not rebuilt.")) {
        Close();
        return;
    }
    // The reopen afterwards is what lets the steps below work on open tables.
    auto* indexes = new TRebuildDlg(nullptr, &module());
    bool indexed = false;
    // OnRebuilt is heard at the end of RebuildFiles, inside this call, so capturing indexed by
    // reference is enough.
    indexes->OnRebuilt = [&indexed](TObject*, bool Complete) { indexed = Complete; };
    indexes->RebuildFiles(&module(), true);
    // A table held elsewhere has been named by the index rebuild; nothing is cleared.
    if (!indexed) {
        Close();
        return;
    }

    // Gone before the closing message, so that it is read under the usual cursor.
    std::optional<THourGlass> hourGlass(std::in_place);
    progress_ = 0;
    main->ShowProgress(true, 0);
    main->SetStatusText(PleaseWait);
    addProgress(5);
    // Every exit from here on calls this before its message: it re-enables the main window, fills
    // then hides the gauge, clears the status text and drops the hourglass.
    auto finish = [&] {
        main->EnableMainWindow(true);
        main->ShowProgress(true, 100);
        main->ShowProgress(false, 100);
        main->SetStatusText("");
        hourGlass.reset();
    };

    // Sales are checked first and payments only when sales agree; nothing has been cleared yet, so
    // a discrepancy leaves the books unchanged.
    if (!NoDiscrepancy()) {
        MessageDlg(Discrepancies, mtWarning, {mbOK});
        finish();
        Close();
        return;
    }
    startStep("Remove Duplicat Receipts");
    if (!RemoveDuplicateReceipts()) {
        finish();
        Close();
        return;
    }

    // The main window stays disabled until finish, including through the error path.
    main->EnableMainWindow(false);
    // kept stays empty when the scope is journaled; it is filled only for the hand-made put back.
    TKeptBooks kept;
    bool journaled = false;
    try {
        // The rewrite lands whole or the books stay as they were, also when
        // the program stops midway; without a journal the books are kept
        // aside and put back by hand.
        TDocumentScope scope("balance rebuild");
        scope.SetRecoveryMessage(StoppedMidway, FailedMidway, FailedElsewhere);
        journaled = scope.Journaled();
        if (!journaled)
            kept = keepAside();
        rebuildBooks(kept);
        // Reached only when rebuildBooks returned; an exception skips it and goes to the handler
        // below.
        scope.end();
    } catch (const std::exception& e) {
        // With a journal nothing is put back here; the scope was given the messages for that case.
        if (!journaled) {
            try {
                putBack(kept);
            } catch (const std::exception& again) {
                // A failure while putting back is shown first, then the error that stopped the
                // run.
                ShowMessage(again.what());
            }
        }
        finish();
        ShowMessage(e.what());
        Close();
        return;
    }
    progress_ = 100;
    main->ShowProgress(true, 100);
    const std::string elapsed = elapsedText(start, Now());
    ProcessTime->SetCaption(elapsed);
    finish();
    ShowMessage(Completed + elapsed);
}

void TRebuildAccountBalances::rebuildBooks(TKeptBooks& Kept) {
    // The ledger first: when another workstation holds it, nothing is cleared.
    ClearUtilities::ClearLedger(module());
    // A ledger that is still not empty stops the run before LedgerCleared is set, so putBack
    // restores only the balances, which are still as they were.
    if (module().LedgerXbase->RecCount() != 0)
        throw std::runtime_error(LedgerNotCleared);
    Kept.LedgerCleared = true;
    ClearUtilities::ClearPatientBalances(module());
    ClearUtilities::ClearChartofAccounts(module());
    addProgress(5);
    addProgress(5);  // the duplicates were looked for before anything was cleared

    startStep("Update Sales");
    UpdateSales();
    startStep("UpdatePayments");
    UpdatePayments();

    module().CloseFiles();
    module().OpenFiles();
    // Accounts 1 to 8 take accumulators_[0] to [7]: account 3 moves by accumulators_[2].
    for (int account = 1; account <= 8; ++account)
        UpdateAccountsTable(std::to_string(account), accumulators_[account - 1]);
}

// Copies the ledger rows field by field and the BALANCE text of every account and patient record,
// keyed by record number, for putBack.
TRebuildAccountBalances::TKeptBooks TRebuildAccountBalances::keepAside() {
    TKeptBooks kept;
    TTable* ledger = module().LedgerTable;
    {
        TIndexOrder order(ledger, "");
        for (ledger->First(); !ledger->Eof(); ledger->Next()) {
            std::vector<TKeptBooks::TKeptField> row;
            for (int i = 0; i < ledger->FieldCount(); ++i) {
                ::TField* field = ledger->Fields()[i];
                // Null fields are not kept, so on putBack they stay as Append leaves them.
                if (field->IsNull())
                    continue;
                TKeptBooks::TKeptField kept_field{field->FieldName(), "", TDateTime(), field->DataType() == ftDate};
                if (kept_field.IsDate)
                    kept_field.Date = field->AsDateTime();
                else
                    kept_field.Text = field->AsString();
                row.push_back(kept_field);
            }
            kept.LedgerRows.push_back(std::move(row));
        }
    }
    TTable* accounts = module().AccountTable;
    {
        TIndexOrder order(accounts, "");
        for (accounts->First(); !accounts->Eof(); accounts->Next())
            kept.AccountBalances[accounts->RecNo()] = accounts->FieldByName("BALANCE")->AsString();
    }
    TTable* patients = module().PatientTable;
    {
        TIndexOrder order(patients, "");
        for (patients->First(); !patients->Eof(); patients->Next())
            kept.PatientBalances[patients->RecNo()] = patients->FieldByName("BALANCE")->AsString();
    }
    return kept;
}

// Clears the ledger again and appends each kept row, committing row by row, then writes back the
// kept balances.
void TRebuildAccountBalances::putBack(const TKeptBooks& Kept) {
    if (Kept.LedgerCleared) {
        ClearUtilities::ClearLedger(module());
        TTable* ledger = module().LedgerTable;
        for (const auto& row : Kept.LedgerRows) {
            ledger->Append();
            for (const TKeptBooks::TKeptField& field : row) {
                if (field.IsDate)
                    ledger->FieldByName(field.Name)->SetAsDateTime(field.Date);
                else
                    ledger->FieldByName(field.Name)->SetAsString(field.Text);
            }
            module().LedgerXbase->Commit();
        }
    }
    auto restore = [](TTable* Table, TXbase* Engine, const std::map<int, std::string>& Balances) {
        TIndexOrder order(Table, "");
        for (Table->First(); !Table->Eof(); Table->Next()) {
            // Records with no kept balance are passed over and keep what they have.
            const auto kept = Balances.find(Table->RecNo());
            if (kept == Balances.end())
                continue;
            Table->Edit();
            Table->FieldByName("BALANCE")->SetAsString(kept->second);
            Table->Post();
        }
        // Balances are committed once per table, after every record was posted.
        Engine->Commit();
    };
    restore(module().AccountTable, module().AccountXbase, Kept.AccountBalances);
    restore(module().PatientTable, module().Xbase1, Kept.PatientBalances);
}

// Each check adds 5 whether or not it ran, so the gauge moves 10 either way.
bool TRebuildAccountBalances::NoDiscrepancy() {
    bool passed = NoSalesDiscrepancy();
    addProgress(5);
    if (passed)
        passed = NoPaymentDiscrepancy();
    addProgress(5);
    return passed;
}

// Each receipt's detail AMOUNT rows must add up to its SUBTOTAL; the first message shows the
// subtotal, then the sum.
bool TRebuildAccountBalances::NoSalesDiscrepancy() {
    TTable* sales = module().SalesTable;
    return everyDocumentAgrees(
        sales, "Receipt", "RECEIPT",
        {module().SalesDetailTable, module().SalesDetailXbase, "Receipt", "RECEIPT", "AMOUNT"},
        [&](const std::string& receipt, Currency sum) {
            const Currency subTotal = money(sales, "SUBTOTAL");
            if (sum == subTotal)
                return true;
            ShowMessage(moneyText(subTotal) + "     " + moneyText(sum));
            ShowMessage("There appears to be a problem with Receipt#  " + receipt + remakeAdvice("receipt"));
            return false;
        });
}

// Each payment's detail PAYMENT rows must add up to its AMOUNT; payments with TOTALPAID above zero
// are skipped.
bool TRebuildAccountBalances::NoPaymentDiscrepancy() {
    TTable* payments = module().PaymentTable;
    // A payment with credit applied is checked through its receipts.
    return everyDocumentAgrees(
        payments, "ID", "ID", {module().PaymentDtlTable, module().PaymentDtlXbase, "PaymentID", "PAYMENTID", "PAYMENT"},
        [&](const std::string& id, Currency sum) {
            if (sum == money(payments, "AMOUNT"))
                return true;
            ShowMessage("There appears to be a problem with payment#  " + id + remakeAdvice("payment"));
            return false;
        },
        [&] { return money(payments, "TOTALPAID") > Currency(); });
}

// Receipts are walked in Receipt order, so equal numbers sit side by side and each one shared is
// listed once: 12, 12, 12, 15 gives "12". False stops the run, with a message naming them joined
// by ", ".
bool TRebuildAccountBalances::RemoveDuplicateReceipts() {
    TTable* sales = module().SalesTable;
    TIndexOrder order(sales, "Receipt");
    std::vector<std::string> shared;
    std::string previous = "0";
    for (sales->First(); !sales->Eof(); sales->Next()) {
        const std::string receipt = numberText(sales, "RECEIPT");
        if (receipt == previous && (shared.empty() || shared.back() != receipt))
            shared.push_back(receipt);
        previous = receipt;
    }
    addProgress(5);
    if (shared.empty())
        return true;
    std::string numbers;
    for (const std::string& n : shared)
        numbers += (numbers.empty() ? "" : ", ") + n;
    MessageDlg("These receipt numbers are used by more than one receipt: " + numbers +
                   ". Correct them before the account balances are rebuilt; nothing has been changed.",
               mtWarning, {mbOK});
    return false;
}

// Both sales postings, then the patient balances; every step adds 5 to the gauge.
void TRebuildAccountBalances::UpdateSales() {
    startStep("Update Current Sales");
    UpdateCurrentSales();
    addProgress(5);
    UpdateRefunds();
    addProgress(5);
    startStep("Update Retained Earnings");
    UpdateRetainedEarnings();
    addProgress(5);
    startStep("Update Patient Balances");
    UpdatePatientBalance();
    addProgress(5);
}

void TRebuildAccountBalances::UpdatePayments() {
    startStep("Update Undeposited Funds");
    UpdateUndepositedFunds();
    addProgress(5);
    startStep("Update Deposits");
    UpdateDeposits();
    addProgress(5);
}

// Posts the ledger rows of the receipts whose date salesAccount assigns to SalesAccount (1 current
// sales, 7 retained earnings), so a receipt is posted by at most one of the two callers.
void TRebuildAccountBalances::postReceipts(int SalesAccount) {
    TTable* sales = module().SalesTable;
    TIndexOrder order(sales, "Receipt");
    for (sales->First(); !sales->Eof(); sales->Next()) {
        const TDateTime date = sales->FieldByName("DATE")->AsDateTime();
        if (LedgerPostings::salesAccount(date, today_) != SalesAccount)
            continue;
        const LedgerPostings::TReceiptFigures figures{money(sales, "SUBTOTAL"), money(sales, "SALESTAX"),
                                                     money(sales, "TOTAL")};
        auto rows = LedgerPostings::receiptRows(figures, {}, numberText(sales, "RECEIPT"),
                                                numberText(sales, "PATID"), date);
        LedgerPostings::putSalesOn(rows, SalesAccount);
        for (const TLedgerRow& row : rows)
            UpdateLedgerTable(row);
    }
}

void TRebuildAccountBalances::UpdateCurrentSales() { postReceipts(1); }

void TRebuildAccountBalances::UpdateRetainedEarnings() { postReceipts(7); }

// received is AMOUNT less TOTALPAID: AMOUNT 50 with TOTALPAID 80 gives -30, posted by the refunds
// pass; AMOUNT 100 with none gives 100, posted by the other. Zero goes to the non-refund pass, so
// each payment is posted by exactly one.
void TRebuildAccountBalances::postPayments(bool Refunds) {
    TTable* payments = module().PaymentTable;
    TIndexOrder order(payments, "ID");
    for (payments->First(); !payments->Eof(); payments->Next()) {
        const Currency credit = money(payments, "TOTALPAID");
        const Currency received = money(payments, "AMOUNT") - credit;
        if ((received < Currency()) != Refunds)
            continue;
        const auto rows = LedgerPostings::PaymentRows(received, credit, numberText(payments, "ID"),
                                                      numberText(payments, "PATID"),
                                                      payments->FieldByName("DATE")->AsDateTime());
        for (const TLedgerRow& row : rows)
            UpdateLedgerTable(row);
    }
}

// Refunds give money back: their rows, as the payment writer posts them.
void TRebuildAccountBalances::UpdateRefunds() { postPayments(true); }

// Payments that received money or moved credit, as the payment writer posts them.
void TRebuildAccountBalances::UpdateUndepositedFunds() { postPayments(false); }

// One pair per deposit, as the deposit writer posts it.
void TRebuildAccountBalances::UpdateDeposits() {
    TTable* deposits = module().DepositTable;
    TIndexOrder order(deposits, "ID");
    for (deposits->First(); !deposits->Eof(); deposits->Next()) {
        const Currency total = money(deposits, "TOTAL");
        // A deposit totalling zero gets no ledger rows.
        if (total == Currency())
            continue;
        for (const TLedgerRow& row : LedgerPostings::DepositRows(total, numberText(deposits, "ID"),
                                                                  deposits->FieldByName("DATE")->AsDateTime()))
            UpdateLedgerTable(row);
    }
}

// Adds each receipt's unpaid BALANCE onto its patient's BALANCE, in cents, committing after each
// patient write.
void TRebuildAccountBalances::UpdatePatientBalance() {
    TTable* patients = module().PatientTable;
    TTable* sales = module().SalesTable;
    TIndexOrder order(patients, "ID");
    TIndexOrder salesOrder(sales, "Receipt");
    for (sales->First(); !sales->Eof(); sales->Next()) {
        const Currency balance = money(sales, "BALANCE");
        const std::string patID = numberText(sales, "PATID");
        // Seek alone is not trusted: the patient found must carry exactly this ID, or the receipt
        // is passed over, as are zero balances and receipts without a patient.
        if (balance == Currency() || patID.empty() || !module().Xbase1->Seek(patID) || patients->Eof() ||
            numberText(patients, "ID") != patID)
            continue;
        patients->Edit();
        TField* stored = patients->FieldByName("BALANCE");
        Cents::write(stored, Cents::read(stored) + balance);
        patients->Post();
        module().Xbase1->Commit();
    }
}

// Every row goes into the ledger, but only accounts 1 to 8 are summed for the accounts table.
void TRebuildAccountBalances::UpdateLedgerTable(const TLedgerRow& Row) {
    LedgerPostings::writeLedgerRow(module(), Row);
    if (Row.Account < 1 || Row.Account > 8)
        return;
    // A row grows its account when its side is the account's normal side: a debit of 20 on a
    // credit-normal account subtracts 20.
    const bool grows = (Row.Side == Side::Credit) == LedgerPostings::CreditNormal(Row.Account);
    accumulators_[Row.Account - 1] += grows ? Row.Amount : -Row.Amount;
}

// Moves the account's balance by Amount on its normal side, the text number turned back into an
// int.
void TRebuildAccountBalances::UpdateAccountsTable(const std::string& Account, Currency Amount) {
    const int account = std::stoi(Account);
    LedgerPostings::moveAccountBalance(module(), account,
                                       LedgerPostings::CreditNormal(account) ? Side::Credit : Side::Debit, Amount);
}

void registerRebuildAccountBalances() {
    // Registered by class so the window can be made by its class name.
    RegisterClass<TRebuildAccountBalances>();
    // The menu reuses the window start-up made: one rebuild window at most.
    registerSingleInstance("TRebuildAccountBalances");
}
