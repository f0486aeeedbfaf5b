/*
 * Reads a document table's fields by name (text trimmed of blanks, stored numbers in
 * ReceiptNumbers' canonical form, money through Cents) and builds the refusal texts that end with
 * "Nothing was saved."
 */
#include "app/DocumentFields.h"

#include "app/Cents.h"
#include "app/ReceiptNumbers.h"
#include "base/SysUtils.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"

namespace DocumentFields {

std::string text(TTable* Table, const char* Field) { return TrimBlanks(Table->FieldByName(Field)->AsString()); }

std::string numberText(TTable* Table, const char* Field) {
    const std::string stored = text(Table, Field);
    const auto canonical = ReceiptNumbers::canonical(stored);
    // When canonical gives nothing for the stored text, the trimmed text comes back unchanged, so
    // the caller still has something to show.
    return canonical ? *canonical : stored;
}

Currency money(TTable* Table, const char* Field) { return Cents::read(Table->FieldByName(Field)); }

bool dated(TTable* Header, const char* Field) {
    if (!Header->FieldByName(Field)->IsNull())
        return true;
    ShowMessage("Enter a date in the Date box. Nothing was saved.");
    return false;
}

std::string changedMeanwhile(const std::string& What, const std::string& Number, const char* Done) {
    return What + " " + Number + " has been " + Done + " at another workstation. Nothing was saved.";
}

std::string shownAmount(Currency Value) { return FormatCurr("#,##0.00", Value); }

std::string tooLarge(const std::string& Figure, Currency Value, const std::string& Holder) {
    // Value goes through shownAmount, so the figure reads as the windows show it, grouped with two
    // decimals.
    return Figure + " " + shownAmount(Value) + ", more than " + Holder + " can hold. Nothing was saved.";
}

}  // namespace DocumentFields
