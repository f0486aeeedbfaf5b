#pragma once
// The receipt as a document, without its window: the scratch header (temp1)
// and lines (temp2) of the data module, the receipt's rate and the figures
// last posted, and the operations the receipt window runs on them: start a
// new receipt, open a stored one with its lab orders, compute the totals
// from the lines, save it into the company tables (sales record, detail
// rows, lab orders, stock, ledger, account and patient balances) and delete
// it with the reversal of all of that. Each save and delete is written in
// one document scope.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Cents.h"
#include "app/LedgerPostings.h"
#include "app/ScratchTables.h"

class TDataModule1;
class TDataSet;
class TField;
class TRecordLocks;
class TTable;

class TReceiptDocument {
public:
    // DefaultRate: the company's sales tax rate, which new receipts take.
    TReceiptDocument(TDataModule1& Module, Cents::TaxRate DefaultRate);

    // Builds empty temp1 and temp2, each with one blank record. False when
    // a table cannot be made, said as Refused names.
    bool CreateTempFiles(ScratchTables::TRefused Refused = ScratchTables::TRefused::SayCreateFailed);
    // Whether the scratch tables are made: false once making them failed,
    // until a new receipt or an opened one makes them; nothing is saved or
    // deleted meanwhile.
    bool Made() const { return made_; }
    // A new, empty receipt dated Today; false when its scratch tables cannot
    // be made, said as Refused names.
    bool CreateNewReceipt(TDateTime Today,
                          ScratchTables::TRefused Refused = ScratchTables::TRefused::SayCreateFailed);
    // Loads the stored receipt Receipt (any text that names a number: the
    // list's padded choice, a typed number) with its lines and lab orders.
    // A text that is not a number is refused with a message (false); a
    // number not stored opens an empty receipt under the default rate.
    bool OpenReceipt(const std::string& Receipt);
    // Copies the stored lab order of the current temp2 line into it.
    void LoadFromLabRxTable();

    // The figures of the lines now in temp2, by the cents rule.
    LedgerPostings::TReceiptFigures Totals() const;
    // The quantity the current line of Lines (temp2) is charged, counted in
    // stock, stored and printed for: its Qty, or 1 when that is blank or 0
    // on a line that sells an item or has a price. An empty line keeps 0.
    static Currency LineQuantity(TDataSet* Lines);
    // Whether the current line of Lines (temp2) holds nothing: no quantity,
    // item, description, price, amount or lab order, as the window makes a
    // line. Such a line is not stored and bills nothing.
    static bool BlankLine(const TDataSet* Lines);

    // Stores the receipt. False, with a message and nothing written, when
    // the date is empty or its due date is off the calendar, the exam is
    // not one of the patient's, an amount does not fit its field, a
    // controlled item has a fraction of a unit, the receipt index points at
    // another receipt, or another workstation deleted the receipt meanwhile;
    // false, with the error shown, when writing failed part-way. The
    // postings are the difference to the figures stored when the save
    // begins, whoever stored them; a receipt saved with another date takes
    // its rows posted so far to that date, as the balance rebuild would post it.
    // False, nothing said, while the scratch tables are not made. A new
    // receipt with nothing in it (no patient, no line holding anything: the
    // blank one made for the next sale) is not stored: true, nothing
    // written, nothing said. A blank line is not stored: the lines kept are
    // numbered 1..n in their order, and a receipt with a patient and only
    // blank lines is stored without any.
    bool SaveReceipt();
    // Deletes the stored receipt on screen with its lines, lab orders,
    // stock and postings, then starts a new receipt (when it cannot, one
    // message says the receipt was deleted and why, and nothing is made).
    // False, with the payment named, while a payment still applies to it;
    // false, nothing said, while the scratch tables are not made.
    bool DeleteReceipt(TDateTime Today);

    // Runs after a new receipt marked "Bill Insurance" was stored (the
    // claims side sets it), with the receipt's number. Its failure leaves
    // the receipt saved, and the message says so.
    std::function<void(const std::string& Receipt)> CreateClaim;

    bool NewReceiptFlag() const { return newReceipt_; }
    const std::string& ReceiptNumber() const { return number_; }
    Cents::TaxRate ReceiptTaxRate() const { return rate_; }
    void SetReceiptTaxRate(Cents::TaxRate Rate) { rate_ = Rate; }
    const LedgerPostings::TReceiptFigures& Posted() const { return posted_; }

private:
    // A line of temp2 as a save reads it, once for all its passes.
    struct TLine {
        Currency price, qty;
        bool taxed;
        std::string code;
        bool blank;  // holds nothing: not stored
    };
    std::vector<TLine> readLines() const;
    // A new receipt the user has put nothing into: no patient, and every
    // line blank.
    bool blankNewReceipt() const;
    LedgerPostings::TReceiptFigures totalsOf(const std::vector<TLine>& Lines) const;
    // Refuses figures that do not fit their fields and a fraction of a
    // counted item (message naming them).
    bool checkWidths(const LedgerPostings::TReceiptFigures& Now, const std::vector<TLine>& Lines);
    // Refuses an empty Date and a due date (Date + Terms) off the calendar.
    bool checkDates();
    // Refuses an exam that is not one of the receipt's patient's.
    bool checkExam();
    // Locks the sales record the table stands on and reads it again; false,
    // with the receipt named, when another workstation deleted it meanwhile,
    // or with the lock message when it is held.
    bool lockStored(TRecordLocks& Locks, const std::string& Number);
    // After a refused save: the scratch header shows the receipt number as
    // typed again, written only when the save had changed it.
    void restoreTypedNumber(const std::string& Typed);
    // StoredOn: the date the receipt's ledger rows carry so far.
    void updateSalesTables(const LedgerPostings::TReceiptFigures& Now, const std::vector<TLine>& Lines,
                           TDateTime StoredOn);
    void updateSalesMasterRecord(const LedgerPostings::TReceiptFigures& Now);
    void updateItemTable(const std::vector<TLine>& Lines);
    void updateSalesDetailTable(const std::vector<TLine>& Lines);
    // Writes the lab order of the current temp2 line, Fields pairing its
    // fields with the lab order table's.
    void updateLabRxTable(int Item, const std::vector<std::pair<TField*, TField*>>& Fields);
    void deleteLabRx(int Item);
    void updatePatientBalance(Currency Change);
    Currency paymentsApplied();
    void showError(const std::string& Message);
    // The tables a save or delete writes or finds its records by.
    std::vector<TTable*> documentTables() const;

    TDataModule1& module_;
    Cents::TaxRate defaultRate_;
    Cents::TaxRate rate_;
    bool newReceipt_ = true;
    bool made_ = false;
    std::string number_;
    LedgerPostings::TReceiptFigures posted_;
};
