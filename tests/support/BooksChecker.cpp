/*
 * Reads a company folder's tables through the xb engine and checks that its books agree, returning
 * one readable message per broken rule. readTable opens a table in a work area, copies each live
 * record into a map of field name to text, then closes it and reselects the work area that was
 * current before. Check reads ten tables and builds sums keyed by document family and number. It
 * compares them against stored balances, totals, deposit rows and ledger references, and keeps
 * going after each failure. Snapshot, Differences, Records, Ledger, CountsOf and CountWhere reuse
 * readTable, and each call reopens the tables it needs.
 */
#include "support/BooksChecker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <tuple>

#include "app/ReceiptNumbers.h"
#include "os/Paths.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace BooksChecker {

namespace {

using Record = std::map<std::string, std::string>;

// rows and recNos run in parallel: recNos[i] is the physical record number of rows[i], kept only
// so that messages can name the record.
struct Table {
    std::vector<Record> rows;
    std::vector<int> recNos;
};

// The live records of a table, each field's trimmed text by upper-case name.
Table readTable(const std::string& DataDirectory, const std::string& FileName) {
    Table t;
    // The current work area is saved here so it can be reselected after this table is closed,
    // leaving the caller's selection as it was.
    const int previous = xb_WorkArea(nullptr);
    const std::string path = DataDirectory + "/" + FileName;
    // If the open fails (area 0), the result is an empty table, so Check sees zero sums and
    // reports mismatches rather than stopping with an error.
    const int area = xb_Use(path.c_str(), "BOOKS", XB_SHARED, XB_DRIVER_NSX);
    if (area == 0)
        return t;
    // The previous deleted setting is returned and restored at the end; with deleted records
    // visible, the loop skips them itself through xb_Deleted.
    const int hidden = xb_SetDeleted(XB_OFF);
    // Record order makes rows come out in physical order whatever index the table has.
    xb_SetOrder(XB_RECORD_ORDER);
    const int fields = xb_FieldCount();
    for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) {
        if (xb_Deleted())
            continue;
        Record r;
        for (int f = 1; f <= fields; ++f) {
            const std::string name = xb_FieldName(f);
            std::string value = xb_GetTrimString(name.c_str());
            // Removes leading spaces as well; a value of only spaces is erased entirely, so "   "
            // becomes "" and "  12" becomes "12".
            value.erase(0, value.find_first_not_of(' ') == std::string::npos ? value.size()
                                                                              : value.find_first_not_of(' '));
            r[name] = value;
        }
        t.rows.push_back(std::move(r));
        // Read after the copy but before xb_Skip, so it is the number of the record just stored.
        t.recNos.push_back(xb_RecNo());
    }
    xb_SetDeleted(hidden);
    xb_Close();
    if (previous != 0)
        xb_Select(previous);
    return t;
}

// A missing, empty or unparsable field counts as zero, so bad data shows up as a mismatch in a
// rule rather than as an exception.
Currency money(const Record& r, const std::string& Field) {
    auto it = r.find(Field);
    Currency value;
    if (it == r.end() || it->second.empty() || !TryStrToCurr(it->second, value))
        return Currency();
    return value;
}

std::string text(const Record& r, const std::string& Field) {
    auto it = r.find(Field);
    return it == r.end() ? "" : it->second;
}

// Document numbers are used as map keys in this canonical form, so two spellings that
// ReceiptNumbers accepts as one number meet. Text it rejects is kept unchanged.
std::string num(const Record& r, const std::string& Field) {
    auto n = ReceiptNumbers::canonical(text(r, Field));
    return n ? *n : text(r, Field);
}

std::string show(Currency c) { return CurrToStr(c); }

// These accounts carry their balance as credits less debits; every other account carries debits
// less credits (see byAccount).
bool creditNormal(int account) { return account == 1 || account == 2 || account == 7 || account == 8; }

// The document family of a ledger row by its description.
std::string family(const std::string& desc) {
    if (desc == "Receipt")
        return "receipt";
    if (desc == "Deposit")
        return "deposit";
    if (desc == "Payment" || desc == "Refund" || desc == "Reversal - Payment" || desc == "Reversal - Refund")
        return "payment";
    return "unknown (" + desc + ")";
}

}  // namespace

std::vector<std::string> Check(const std::string& DataDirectory, const StockStart& Start) {
    std::vector<std::string> broken;
    // Every check appends through fail and none returns early, so one run lists every broken rule.
    auto fail = [&](const std::string& s) { broken.push_back(s); };

    const Table accounts = readTable(DataDirectory, "Acct.dbf");
    const Table ledger = readTable(DataDirectory, "Ledger.dbf");
    const Table sales = readTable(DataDirectory, "Sales.dbf");
    const Table detail = readTable(DataDirectory, "SalesDtl.dbf");
    const Table patients = readTable(DataDirectory, "Patient.dbf");
    const Table payments = readTable(DataDirectory, "Pymt.dbf");
    const Table paymentRows = readTable(DataDirectory, "PymtDtl.dbf");
    const Table deposits = readTable(DataDirectory, "Deposit.dbf");
    const Table depositRows = readTable(DataDirectory, "DeposDtl.dbf");
    const Table items = readTable(DataDirectory, "Item.dbf");

    // I1 and I2.
    Currency debits, credits;
    // Keyed by family and the raw POSTREF text, not its canonical form; references that are not
    // canonical are reported separately under I15.
    std::map<std::pair<std::string, std::string>, Currency> perDocument;  // Dr - Cr
    std::map<std::pair<std::string, std::string>, std::map<int, Currency>> perDocumentAccount;
    std::map<int, Currency> byAccount;  // by normal side
    for (size_t i = 0; i < ledger.rows.size(); ++i) {
        const Record& r = ledger.rows[i];
        const int account = std::atoi(text(r, "ACCOUNT").c_str());
        const Currency dr = money(r, "DEBIT"), cr = money(r, "CREDIT");
        debits += dr;
        credits += cr;
        const auto doc = std::make_pair(family(text(r, "DESC")), text(r, "POSTREF"));
        perDocument[doc] += dr - cr;
        perDocumentAccount[doc][account] += dr - cr;
        // Gives each account a balance on its normal side: a credit of 100 on account 1 adds 100,
        // and a debit of 100 on account 4 also adds 100.
        byAccount[account] += creditNormal(account) ? cr - dr : dr - cr;
        // I15: canonical references.
        auto canonical = ReceiptNumbers::canonical(text(r, "POSTREF"));
        // Fails when canonical rejects the reference or when its canonical form differs from the
        // stored text.
        if (!canonical || *canonical != text(r, "POSTREF"))
            fail("I15 Ledger.dbf record " + std::to_string(ledger.recNos[i]) + ": POSTREF '" + text(r, "POSTREF") +
                 "' is not a canonical number");
    }
    // I1 requires equal debit and credit totals overall and also for each document separately.
    if (debits != credits)
        fail("I1 Ledger.dbf: debits " + show(debits) + " but credits " + show(credits));
    for (const auto& [doc, diff] : perDocument)
        if (diff != Currency())
            fail("I1 Ledger.dbf " + doc.first + " " + doc.second + ": debits and credits differ by " + show(diff));
    std::map<int, Currency> accountBalance;
    for (size_t i = 0; i < accounts.rows.size(); ++i) {
        const int account = std::atoi(text(accounts.rows[i], "ID").c_str());
        const Currency balance = money(accounts.rows[i], "BALANCE");
        accountBalance[account] = balance;
        // operator[] yields zero for accounts without ledger rows, so such an account with a
        // nonzero BALANCE fails. Ledger accounts missing from Acct.dbf are not visited here.
        if (balance != byAccount[account])
            fail("I2 Acct.dbf account " + std::to_string(account) + ": BALANCE " + show(balance) +
                 ", its ledger rows " + show(byAccount[account]));
    }

    // I4, I6, and the sums for I3, I5, I10.
    std::map<std::string, Currency> paidByReceipt;
    // Sums all PymtDtl.dbf rows applied to each receipt; negative rows lower the sum.
    for (const Record& r : paymentRows.rows)
        paidByReceipt[num(r, "RECEIPT")] += money(r, "PAYMENT");
    std::map<std::string, std::vector<const Record*>> linesByReceipt;
    for (const Record& r : detail.rows)
        linesByReceipt[num(r, "RECEIPT")].push_back(&r);
    Currency salesBalances, subTotals, taxes;
    std::map<std::string, Currency> receiptsOfPatient;
    std::set<std::string> receiptNumbers;
    for (size_t i = 0; i < sales.rows.size(); ++i) {
        const Record& r = sales.rows[i];
        const std::string receipt = num(r, "RECEIPT");
        const std::string where = "Sales.dbf record " + std::to_string(sales.recNos[i]) + " receipt " + receipt;
        receiptNumbers.insert(receipt);
        const Currency sub = money(r, "SUBTOTAL"), tax = money(r, "SALESTAX"), total = money(r, "TOTAL"),
                       balance = money(r, "BALANCE");
        salesBalances += balance;
        subTotals += sub;
        taxes += tax;
        receiptsOfPatient[num(r, "PATID")] += balance;
        // I4: with TOTAL 100 and payments of 30, BALANCE must be 70.
        if (balance != total - paidByReceipt[receipt])
            fail("I4 " + where + ": BALANCE " + show(balance) + ", TOTAL " + show(total) + " less payments " +
                 show(paidByReceipt[receipt]));
        if (total != sub + tax)
            fail("I6 " + where + ": TOTAL " + show(total) + " is not SUBTOTAL " + show(sub) + " + SALESTAX " +
                 show(tax));
        Currency lines;
        std::vector<int> numbers;
        for (const Record* line : linesByReceipt[receipt]) {
            lines += money(*line, "AMOUNT");
            numbers.push_back(std::atoi(text(*line, "ITEM").c_str()));
        }
        if (lines != sub)
            fail("I6 " + where + ": SUBTOTAL " + show(sub) + ", SalesDtl.dbf AMOUNT sum " + show(lines));
        std::sort(numbers.begin(), numbers.end());
        // After sorting, the item numbers must be exactly 1..n, so a gap or duplicate fails: 1, 2,
        // 2 fails at the third, which should be 3. Only the first mismatch is reported.
        for (size_t n = 0; n < numbers.size(); ++n)
            if (numbers[n] != static_cast<int>(n) + 1) {
                fail("I6 " + where + ": SalesDtl.dbf ITEM numbers do not run 1.." + std::to_string(numbers.size()));
                break;
            }
    }
    // Catches detail rows whose receipt has no Sales.dbf record, which the loop above never
    // visits.
    for (const auto& [receipt, lines] : linesByReceipt)
        if (!receiptNumbers.count(receipt))
            fail("I6 SalesDtl.dbf: " + std::to_string(lines.size()) + " rows of receipt " + receipt +
                 ", which is not stored");
    Currency patientBalances;
    for (size_t i = 0; i < patients.rows.size(); ++i) {
        const Record& r = patients.rows[i];
        const std::string id = num(r, "ID");
        const Currency balance = money(r, "BALANCE");
        patientBalances += balance;
        // Both sides use canonical numbers, so a patient matches the receipts whose PATID
        // canonicalises to the same text.
        if (balance != receiptsOfPatient[id])
            fail("I5 Patient.dbf record " + std::to_string(patients.recNos[i]) + " patient " + id + ": BALANCE " +
                 show(balance) + ", its receipts " + show(receiptsOfPatient[id]));
    }
    // I3 is three-way: account 4, the Sales.dbf balances and the Patient.dbf balances must all be
    // equal.
    if (accountBalance[4] != salesBalances || salesBalances != patientBalances)
        fail("I3: account 4 " + show(accountBalance[4]) + ", Sales.dbf BALANCE sum " + show(salesBalances) +
             ", Patient.dbf BALANCE sum " + show(patientBalances));
    // I10: sales subtotals must equal accounts 1 and 7 together, and sales tax must equal account
    // 2.
    if (accountBalance[1] + accountBalance[7] != subTotals)
        fail("I10: accounts 1 + 7 " + show(accountBalance[1] + accountBalance[7]) + ", Sales.dbf SUBTOTAL sum " +
             show(subTotals));
    if (accountBalance[2] != taxes)
        fail("I10: account 2 " + show(accountBalance[2]) + ", Sales.dbf SALESTAX sum " + show(taxes));

    // I7, I8, I9.
    std::map<std::string, Currency> distributed;
    // Groups the same PymtDtl.dbf rows by payment this time, for I7.
    for (const Record& r : paymentRows.rows)
        distributed[num(r, "PAYMENTID")] += money(r, "PAYMENT");
    std::map<std::string, std::string> depositOfPayment;
    std::map<std::string, Currency> depositLines;
    for (const Record& r : depositRows.rows) {
        // If several deposit rows name one payment, the last one read decides its deposit.
        depositOfPayment[num(r, "PAYMENTID")] = num(r, "DEPOSITID");
        depositLines[num(r, "DEPOSITID")] += money(r, "AMOUNT");
    }
    Currency undeposited, refunds;
    std::set<std::string> paymentNumbers;
    for (const Record& r : payments.rows) {
        const std::string id = num(r, "ID");
        paymentNumbers.insert(id);
        // P is what the payment left to distribute: AMOUNT 50 with TOTALPAID 0 requires 50 in
        // PymtDtl.dbf. A negative P is counted as a refund, and a positive P counts as undeposited
        // only while DEPOSITED is not "T".
        const Currency P = money(r, "AMOUNT") - money(r, "TOTALPAID");
        if (distributed[id] != P)
            fail("I7 Pymt.dbf payment " + id + ": distributed " + show(distributed[id]) + ", AMOUNT - TOTALPAID " +
                 show(P));
        const bool deposited = text(r, "DEPOSITED") == "T";
        if (P > Currency() && !deposited)
            undeposited += P;
        if (P < Currency())
            refunds -= P;
        const bool named = depositOfPayment.count(id) > 0;
        // I9: a payment is marked deposited exactly when deposit rows name it, and then its raw
        // POSTREF must equal that deposit's canonical number.
        if (deposited != named || (named && text(r, "POSTREF") != depositOfPayment[id]))
            fail("I9 Pymt.dbf payment " + id + ": DEPOSITED " + (deposited ? "T" : "F") + ", POSTREF '" +
                 text(r, "POSTREF") + "', deposit rows name " + (named ? depositOfPayment[id] : "none"));
    }
    Currency depositTotals;
    std::set<std::string> depositNumbers;
    for (const Record& r : deposits.rows) {
        const std::string id = num(r, "ID");
        depositNumbers.insert(id);
        const Currency total = money(r, "TOTAL");
        depositTotals += total;
        // The four cash-kind fields must add up to TOTAL, and TOTAL must also equal the sum of its
        // DeposDtl.dbf lines.
        const Currency parts = money(r, "CURRENCY") + money(r, "COINS") + money(r, "CHECKS") + money(r, "CHARGES");
        if (total != depositLines[id] || total != parts)
            fail("I8 Deposit.dbf deposit " + id + ": TOTAL " + show(total) + ", its lines " +
                 show(depositLines[id]) + ", its parts " + show(parts));
    }
    // Accounts 3, 5 and 8 must match, in turn, the undeposited positive payments, all deposit
    // totals and all refunds.
    if (accountBalance[3] != undeposited)
        fail("I8: account 3 " + show(accountBalance[3]) + ", undeposited payments " + show(undeposited));
    if (accountBalance[5] != depositTotals)
        fail("I8: account 5 " + show(accountBalance[5]) + ", deposits " + show(depositTotals));
    if (accountBalance[8] != refunds)
        fail("I8: account 8 " + show(accountBalance[8]) + ", refunds " + show(refunds));

    // I14: stock of controlled items.
    std::map<std::string, Currency> sold;
    for (const Record& r : detail.rows) {
        std::string code = text(r, "ITEMNO");
        // Upper-cases each line's item code before summing; the Item.dbf ID is looked up as
        // stored.
        for (char& c : code)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const Currency qty = money(r, "QTY");
        // A zero or blank QTY counts as one unit sold.
        sold[code] += qty == Currency() ? Currency(1) : qty;
    }
    for (const Record& r : items.rows) {
        if (text(r, "CTRLITEM") != "T")
            continue;
        const std::string id = text(r, "ID");
        auto start = Start.find(id);
        // Only controlled items that have a starting figure in Start are checked; with the default
        // empty Start, I14 checks nothing.
        if (start == Start.end())
            continue;
        const Currency expected = start->second - sold[id];
        if (money(r, "QTYONHAND") != expected)
            fail("I14 Item.dbf item " + id + ": QTYONHAND " + show(money(r, "QTYONHAND")) + ", start less sold " +
                 show(expected));
    }

    // I16: every ledger row of a stored document carries the document's date.
    std::map<std::pair<std::string, std::string>, std::string> documentDates;
    // Dates are keyed by family and canonical number, while the ledger lookup below uses raw
    // POSTREF. A non-canonical reference therefore finds no date and is skipped here; it is
    // already reported under I15.
    for (const auto& [kind, table, field] : {std::tuple{"receipt", &sales, "RECEIPT"},
                                             std::tuple{"payment", &payments, "ID"},
                                             std::tuple{"deposit", &deposits, "ID"}})
        for (const Record& r : table->rows)
            documentDates[{kind, num(r, field)}] = text(r, "DATE");
    for (size_t i = 0; i < ledger.rows.size(); ++i) {
        const Record& r = ledger.rows[i];
        const auto date = documentDates.find({family(text(r, "DESC")), text(r, "POSTREF")});
        if (date != documentDates.end() && text(r, "DATE") != date->second)
            fail("I16 Ledger.dbf record " + std::to_string(ledger.recNos[i]) + ": " + date->first.first + " " +
                 date->first.second + " dated " + date->second + ", its row " + text(r, "DATE"));
    }

    // I15: references name documents of their kind (a deleted document's
    // rows must net to nothing on every account).
    for (const auto& [doc, byAcct] : perDocumentAccount) {
        // Picks the number set of the reference's family; an unknown family gets none.
        const std::set<std::string>* known = doc.first == "receipt"   ? &receiptNumbers
                                             : doc.first == "payment" ? &paymentNumbers
                                             : doc.first == "deposit" ? &depositNumbers
                                                                      : nullptr;
        if (known && known->count(doc.second))
            continue;
        // A reference to a missing document passes only when its family is known and every account
        // nets to zero, such as a deleted receipt whose posting and reversal cancel out. An
        // unknown family always fails.
        bool nets = known != nullptr;
        for (const auto& [account, diff] : byAcct)
            if (diff != Currency())
                nets = false;
        if (!nets)
            fail("I15 Ledger.dbf: rows of " + doc.first + " " + doc.second + " name no stored " + doc.first);
    }
    return broken;
}

// Keys use the raw ID or RECEIPT text, not canonical numbers; the ledger contributes only its row
// count.
TSnapshot Snapshot(const std::string& DataDirectory) {
    TSnapshot s;
    for (const Record& r : readTable(DataDirectory, "Acct.dbf").rows)
        s.Figures["Acct " + text(r, "ID")] = money(r, "BALANCE");
    for (const Record& r : readTable(DataDirectory, "Patient.dbf").rows)
        s.Figures["Patient " + text(r, "ID")] = money(r, "BALANCE");
    for (const Record& r : readTable(DataDirectory, "Sales.dbf").rows)
        s.Figures["Sales " + text(r, "RECEIPT")] = money(r, "BALANCE");
    for (const Record& r : readTable(DataDirectory, "Item.dbf").rows)
        s.Figures["Item " + text(r, "ID")] = money(r, "QTYONHAND");
    s.LedgerRows = static_cast<int>(readTable(DataDirectory, "Ledger.dbf").rows.size());
    return s;
}

// Takes the union of both key sets, so an added or removed figure is shown with "none" on the
// missing side. Amounts are compared as CurrToStr text, for example "Acct 4: 155.01 -> 155".
std::vector<std::string> Differences(const TSnapshot& Before, const TSnapshot& After) {
    std::vector<std::string> out;
    std::set<std::string> names;
    for (const auto& [k, v] : Before.Figures)
        names.insert(k);
    for (const auto& [k, v] : After.Figures)
        names.insert(k);
    for (const std::string& k : names) {
        auto b = Before.Figures.find(k), a = After.Figures.find(k);
        const std::string before = b == Before.Figures.end() ? "none" : show(b->second);
        const std::string after = a == After.Figures.end() ? "none" : show(a->second);
        if (before != after)
            out.push_back(k + ": " + before + " -> " + after);
    }
    // Only the count of ledger rows is compared, so a change that rewrites rows without altering
    // their number is not listed.
    if (Before.LedgerRows != After.LedgerRows)
        out.push_back("Ledger rows: " + std::to_string(Before.LedgerRows) + " -> " + std::to_string(After.LedgerRows));
    return out;
}

// The record numbers are dropped; only the field maps are returned.
std::vector<std::map<std::string, std::string>> Records(const std::string& DataDirectory, const std::string& FileName) {
    return readTable(DataDirectory, FileName).rows;
}

// The braced values follow TLedgerLine's field order (Account, AcctNo, PostRef, Desc, Date, Debit,
// Credit), so reordering those fields would change what lands where.
std::vector<TLedgerLine> Ledger(const std::string& DataDirectory) {
    std::vector<TLedgerLine> lines;
    for (const Record& r : readTable(DataDirectory, "Ledger.dbf").rows)
        lines.push_back({std::atoi(text(r, "ACCOUNT").c_str()), text(r, "ACCTNO"), text(r, "POSTREF"),
                         text(r, "DESC"), text(r, "DATE"), money(r, "DEBIT"), money(r, "CREDIT")});
    return lines;
}

// A field that is missing from the table counts every record under the empty text.
std::map<std::string, int> CountsOf(const std::string& DataDirectory, const std::string& FileName,
                                    const std::string& Field) {
    std::map<std::string, int> counts;
    for (const Record& r : readTable(DataDirectory, FileName).rows)
        ++counts[text(r, Field)];
    return counts;
}

// Reads the whole table through CountsOf; a value that no record holds gives 0.
int CountWhere(const std::string& DataDirectory, const std::string& FileName, const std::string& Field,
               const std::string& Value) {
    const std::map<std::string, int> counts = CountsOf(DataDirectory, FileName, Field);
    auto it = counts.find(Value);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace BooksChecker
