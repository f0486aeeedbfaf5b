/*
 * Turns receipts, payments and deposits into ledger rows and posts them. Each row is appended to
 * the ledger and committed, and then its account's chart balance is moved by the amount. Rows
 * carry signed amounts on a fixed side, so a correction or removal is the same kind of row with a
 * negative amount. Receipt rows can later be redated, which moves their sales part between
 * accounts 1 and 7 when the year changes.
 */
#include "app/LedgerPostings.h"

#include "app/Cents.h"
#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "app/ReceiptNumbers.h"
#include "base/SysUtils.h"
#include "data/Fields.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

namespace LedgerPostings {

namespace {

struct AccountTypeText {
    int account;
    const char* standard;
    const char* deposit;
};

// Only account 3's text differs between the two writers; a number not listed, such as 6, gets an
// empty type.
constexpr AccountTypeText TypeTexts[] = {
    {1, "Sales", "Sales"},
    {2, "Sales Tax Payable", "Sales Tax Payable"},
    {3, "Undeposited Funds", "UnDeposited Funds"},
    {4, "Accounts Receivable", "Accounts Receivable"},
    {5, "Checking", "Checking"},
    {7, "Retained Earnings", "Retained Earnings"},
    {8, "Refund", "Refund"},
};

TLedgerRow row(int Account, Side OnSide, Currency Amount, const std::string& AcctNo, const std::string& PostRef,
               const std::string& Desc, TDateTime Date, Writer Who = Writer::Standard) {
    return TLedgerRow{Account, accountType(Account, Who), AcctNo, PostRef, Desc, Date, OnSide, Amount};
}

}  // namespace

std::string accountType(int Account, Writer Who) {
    for (const AccountTypeText& t : TypeTexts)
        if (t.account == Account)
            return Who == Writer::Deposit ? t.deposit : t.standard;
    return "";
}

// These accounts grow by credits; every other account grows by debits.
bool CreditNormal(int Account) { return Account == 1 || Account == 2 || Account == 7 || Account == 8; }

void postLedgerRow(TDataModule1& Module, const TLedgerRow& Row) {
    writeLedgerRow(Module, Row);
    moveAccountBalance(Module, Row.Account, Row.Side, Row.Amount);
}

void writeLedgerRow(TDataModule1& Module, const TLedgerRow& Row) {
    TQmTable* ledger = Module.LedgerTable;
    ledger->Append();
    ledger->FieldByName("ACCOUNT")->SetAsString(std::to_string(Row.Account));
    ledger->FieldByName("TYPE")->SetAsString(Row.Type);
    if (!Row.AcctNo.empty())
        ledger->FieldByName("ACCTNO")->SetAsString(Row.AcctNo);
    ledger->FieldByName("POSTREF")->SetAsString(Row.PostRef);
    ledger->FieldByName("DESC")->SetAsString(Row.Desc);
    ledger->FieldByName("DATE")->SetAsDateTime(Row.Date);
    // Only the side's column is written, and the amount keeps its sign, so a negative credit stays
    // in CREDIT.
    Cents::write(ledger->FieldByName(Row.Side == Side::Debit ? "DEBIT" : "CREDIT"), Row.Amount);
    Module.LedgerXbase->Commit();
}

void postLedgerRows(TDataModule1& Module, const std::vector<TLedgerRow>& Rows) {
    for (const TLedgerRow& r : Rows)
        postLedgerRow(Module, r);
}

namespace {

// Whether the chart holds the account, read in record order: the chart is
// short, and this is asked only when its tag did not find the account.
bool inChartByRecordOrder(TQmTable* Accounts, int Account) {
    Accounts->SetIndexName("");
    for (Accounts->First(); !Accounts->Eof(); Accounts->Next())
        if (Accounts->FieldByName("ID")->AsInteger() == Account)
            return true;
    return false;
}

}  // namespace

bool moveAccountBalance(TDataModule1& Module, int Account, Side OnSide, Currency Amount) {
    TQmTable* accounts = Module.AccountTable;
    accounts->SetIndexName("ID");
    if (!Module.AccountXbase->Seek(std::to_string(Account)) || accounts->Eof()) {
        // A tag misread while another workstation builds it again must not
        // leave a posting without its balance: the document is refused.
        if (inChartByRecordOrder(accounts, Account))
            throw EDatabaseError("Account " + std::to_string(Account) + " could not be found by its tag.");
        // An account missing from the chart altogether raises no error: the row stays written with
        // no balance moved, and the caller learns of it from the false result.
        return false;
    }
    // A credit of 50 lowers account 4's balance by 50, because account 4 is not credit-normal; the
    // same credit raises account 1's balance by 50.
    const bool grows = (OnSide == Side::Credit) == CreditNormal(Account);
    accounts->Edit();
    TField* balance = accounts->FieldByName("BALANCE");
    Cents::write(balance, Cents::read(balance) + (grows ? Amount : -Amount));
    Module.AccountXbase->Commit();
    return true;
}

TLedgerRow Reversal(const TLedgerRow& Row) {
    TLedgerRow undone = Row;
    // The side stays and the amount flips, so posting the reversal cancels the row's balance move.
    undone.Amount = -Row.Amount;
    if (Row.Desc == "Payment" || Row.Desc == "Refund")
        undone.Desc = "Reversal - " + Row.Desc;
    return undone;
}

std::vector<TLedgerRow> receiptRows(const TReceiptFigures& Now, const TReceiptFigures& Posted,
                                    const std::string& Receipt, const std::string& PatID, TDateTime Date) {
    std::vector<TLedgerRow> rows;
    const Currency zero;
    // Only the change since the last posting is written. A subtotal going from 100 to 120, with
    // tax 8 unchanged, gives a credit of 20 to account 1, no tax row, and a debit of 20 to account
    // 4.
    if (Now.SubTotal - Posted.SubTotal != zero)
        rows.push_back(row(1, Side::Credit, Now.SubTotal - Posted.SubTotal, PatID, Receipt, "Receipt", Date));
    if (Now.Tax - Posted.Tax != zero)
        rows.push_back(row(2, Side::Credit, Now.Tax - Posted.Tax, "", Receipt, "Receipt", Date));
    if (Now.Total - Posted.Total != zero)
        rows.push_back(row(4, Side::Debit, Now.Total - Posted.Total, PatID, Receipt, "Receipt", Date));
    return rows;
}

namespace {

int yearOf(TDateTime Value) {
    int year, month, day;
    DecodeDate(Value, year, month, day);
    return year;
}

}  // namespace

// A date in a year before today's year posts its sales to account 7; any other date posts them to
// account 1.
int salesAccount(TDateTime On, TDateTime Today) { return yearOf(On) < yearOf(Today) ? 7 : 1; }

void putSalesOn(std::vector<TLedgerRow>& Rows, int Account) {
    for (TLedgerRow& r : Rows)
        if (r.Account == 1 || r.Account == 7) {
            r.Account = Account;
            r.Type = accountType(Account);
        }
}

int moveReceiptRows(TDataModule1& Module, const std::string& Receipt, TDateTime From, TDateTime To,
                    TDateTime Today) {
    const bool otherYear = yearOf(From) != yearOf(To);
    // Within one year no row changes account, and 1 is returned even for rows on account 7.
    const int sales = otherYear ? salesAccount(To, Today) : 1;
    TQmTable* ledger = Module.LedgerTable;
    TXbase* engine = Module.LedgerXbase;
    // The rows are found first and written after: a row whose date changes
    // moves in the date order the search walks.
    std::vector<int> rows;
    {
        TIndexOrder order(ledger, "Date");
        const std::string day = FormatDateTime("yyyymmdd", From);
        TField* date = ledger->FieldByName("DATE");
        TField* desc = ledger->FieldByName("DESC");
        TField* postRef = ledger->FieldByName("POSTREF");
        if (engine->Seek(day))
            for (; !ledger->Eof() && FormatDateTime("yyyymmdd", date->AsDateTime()) == day; ledger->Next())
                if (TrimBlanks(desc->AsString()) == "Receipt" &&
                    ReceiptNumbers::canonical(postRef->AsString()) == Receipt)
                    rows.push_back(engine->RecNo());
    }
    for (int recNo : rows) {
        engine->Go(recNo);
        const int account = ledger->FieldByName("ACCOUNT")->AsInteger();
        const bool moves = otherYear && (account == 1 || account == 7) && account != sales;
        const Currency amount = Cents::read(ledger->FieldByName("CREDIT")) - Cents::read(ledger->FieldByName("DEBIT"));
        ledger->Edit();
        ledger->FieldByName("DATE")->SetAsDateTime(To);
        if (moves) {
            ledger->FieldByName("ACCOUNT")->SetAsString(std::to_string(sales));
            ledger->FieldByName("TYPE")->SetAsString(accountType(sales));
        }
        engine->Commit();
        if (moves) {
            // The row's net credit leaves the old account and enters the new one. Both accounts
            // are credit-normal, so crediting -amount and then amount moves the whole sum across.
            moveAccountBalance(Module, account, Side::Credit, -amount);
            moveAccountBalance(Module, sales, Side::Credit, amount);
        }
    }
    return sales;
}

std::vector<TLedgerRow> receiptDeleteRows(const TReceiptFigures& Stored, const std::string& Receipt,
                                          const std::string& PatID, TDateTime Date) {
    std::vector<TLedgerRow> rows;
    // The sales row and the receivable row are written even for zero figures; the tax row is
    // written only when there was tax.
    rows.push_back(row(1, Side::Credit, -Stored.SubTotal, PatID, Receipt, "Receipt", Date));
    if (Stored.Tax != Currency())
        rows.push_back(row(2, Side::Credit, -Stored.Tax, "", Receipt, "Receipt", Date));
    rows.push_back(row(4, Side::Debit, -Stored.Total, PatID, Receipt, "Receipt", Date));
    return rows;
}

std::vector<TLedgerRow> PaymentRows(Currency P, Currency C, const std::string& Payment, const std::string& PatID,
                                    TDateTime Date) {
    std::vector<TLedgerRow> rows;
    const Currency zero;
    // P = 50 and C = 10 give a credit of 60 and a debit of 10 on account 4, and a debit of 50 on
    // account 3. P = -20 gives a credit of -20 on account 4 and a credit of 20 on account 8 under
    // "Refund".
    const Currency T = P + C;
    if (T != zero)
        rows.push_back(row(4, Side::Credit, T, PatID, Payment, "Payment", Date));
    if (C != zero)
        rows.push_back(row(4, Side::Debit, C, PatID, Payment, "Payment", Date));
    if (P > zero)
        rows.push_back(row(3, Side::Debit, P, "", Payment, "Payment", Date));
    if (P < zero)
        rows.push_back(row(8, Side::Credit, -P, "", Payment, "Refund", Date));
    return rows;
}

std::vector<TLedgerRow> DepositRows(Currency Total, const std::string& Deposit, TDateTime Date) {
    // The total leaves account 3 and enters account 5, both rows using the deposit writer's type
    // texts.
    return {row(3, Side::Credit, Total, "", Deposit, "Deposit", Date, Writer::Deposit),
            row(5, Side::Debit, Total, "", Deposit, "Deposit", Date, Writer::Deposit)};
}

}  // namespace LedgerPostings
