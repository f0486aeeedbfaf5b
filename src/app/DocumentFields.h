#pragma once
// What the money documents share for reading their tables: a field's text
// without its blank padding, a stored whole number as its plain digits, a
// money field in cents, the check that a document is dated, and guards that
// put a table's index order or its controls back as they were on every way out.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "base/Currency.h"
#include "data/DbTables.h"

namespace DocumentFields {

std::string text(TTable* Table, const char* Field);
// "12" whatever width or padding the numeric field stores it with.
std::string numberText(TTable* Table, const char* Field);
Currency money(TTable* Table, const char* Field);

// True when the header's date field holds a date; otherwise false after
// "Enter a date in the Date box. Nothing was saved.": an undated document
// would stand outside every date range the reports ask for.
bool dated(TTable* Header, const char* Field);
// What refuses a document that depends on a record another workstation
// changed since it was shown: "Payment 14 has been deposited at another
// workstation. Nothing was saved." (What "Payment", Done "deposited").
std::string changedMeanwhile(const std::string& What, const std::string& Number, const char* Done);
// An amount as the windows show it: "-1,000,965.49".
std::string shownAmount(Currency Value);
// What refuses a document that would store a figure wider than its field
// can hold, said as the window shows it: Figure "This payment would leave
// receipt 14 with a balance of", Holder "a receipt" give "This payment would
// leave receipt 14 with a balance of -1,000,965.49, more than a receipt can
// hold. Nothing was saved."
std::string tooLarge(const std::string& Figure, Currency Value, const std::string& Holder);

}  // namespace DocumentFields

// Sets an index for its lifetime and puts the previous one back.
class TIndexOrder {
public:
    TIndexOrder(TTable* Table, const std::string& Tag) : table_(Table), previous_(Table->IndexName()) {
        table_->SetIndexName(Tag);
    }
    ~TIndexOrder() {
        // Left by a post that failed, the table may still be editing: its
        // edit goes (the document rolls back, saying why) and the order
        // comes back. A destructor raises nothing.
        try {
            if (std::uncaught_exceptions() > 0)
                table_->Cancel();
            table_->SetIndexName(previous_);
        } catch (const std::exception&) {
        }
    }
    TIndexOrder(const TIndexOrder&) = delete;
    TIndexOrder& operator=(const TIndexOrder&) = delete;

private:
    TTable* table_;
    std::string previous_;
};

// A grid over a table sees it once, whole, after a pass over its rows:
// its controls are told nothing in between.
class TControlsQuiet {
public:
    explicit TControlsQuiet(TTable* Table) : TControlsQuiet(std::vector<TTable*>{Table}) {}
    explicit TControlsQuiet(std::vector<TTable*> Tables) : tables_(std::move(Tables)) {
        for (TTable* table : tables_)
            table->DisableControls();
    }
    ~TControlsQuiet() {
        for (TTable* table : tables_)
            table->EnableControls();
    }
    TControlsQuiet(const TControlsQuiet&) = delete;
    TControlsQuiet& operator=(const TControlsQuiet&) = delete;

private:
    std::vector<TTable*> tables_;
};
