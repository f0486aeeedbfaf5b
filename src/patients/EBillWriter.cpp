/*
 * Builds a claim's capture block in memory and submits it. buildEBillBlock sends each entry of
 * eBillColumns() through pieceText, reading either the claim record or the current service row
 * through RecordReader, and groups the resulting pieces by line. Each line is then assembled by
 * kind: a single blank when no column names it, header text, or an 80-column data line.
 * SubmitEBill builds the whole block before it writes anything, then appends it and sets EBILLED
 * inside one document scope. Every failure there is turned into EInOutError.
 */
#include "patients/EBillWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/AppUtils.h"
#include "app/DocumentScope.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "data/Db.h"
#include "data/DataSet.h"
#include "data/Fields.h"
#include "patients/EBillFile.h"
#include "patients/EBillLayout.h"
#include "ui/Dialogs.h"

namespace {

const char* const kStoredMessage = "Electronic claim stored for capture by claims processing software.";
const char* const kNotStoredMessage = "The claim was not stored for electronic billing.";

// Only trailing spaces are removed, and an all-blank text becomes empty.
std::string cutTrailingBlanks(std::string text) {
    size_t keep = text.find_last_not_of(' ');
    text.resize(keep == std::string::npos ? 0 : keep + 1);
    return text;
}

// Upper case in ASCII only: the other bytes of Windows-1252 pass unchanged.
std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// Never cuts: a text longer than width comes back unchanged.
std::string padLeft(const std::string& text, int width) {
    return text.size() >= size_t(width) ? text : std::string(size_t(width) - text.size(), ' ') + text;
}

// Two-digit month, day and year joined by Separator.
std::string dateText(TDateTime value, char separator) {
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    char text[16];
    // The year is kept to two non-negative digits: 5 March 2024 with '/' gives "03/05/24".
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", month, separator, day, separator, ((year % 100) + 100) % 100);
    return text;
}

// The fields of the record a dataset stands on, as the capture file reads them.
class RecordReader {
public:
    // Each accessor turns a null field into an empty text, false, zero or an empty date, so a null
    // field writes nothing or blanks.
    explicit RecordReader(TDataSet* dataSet) : dataSet_(dataSet) {}

    bool empty(const std::string& name) const { return field(name)->IsNull(); }
    std::string text(const std::string& name) const {
        const TField* f = field(name);
        return f->IsNull() ? std::string() : cutTrailingBlanks(AppUtils::FixedColumnText(f->AsString()));
    }
    bool isTrue(const std::string& name) const {
        const TField* f = field(name);
        return !f->IsNull() && f->AsBoolean();
    }
    Currency money(const std::string& name) const {
        const TField* f = field(name);
        return f->IsNull() ? Currency() : f->AsCurrency();
    }
    double number(const std::string& name) const {
        const TField* f = field(name);
        return f->IsNull() ? 0.0 : f->AsFloat();
    }
    std::string date(const std::string& name, char separator) const {
        const TField* f = field(name);
        return f->IsNull() ? std::string() : dateText(f->AsDateTime(), separator);
    }

private:
    TField* field(const std::string& name) const { return dataSet_->FieldByName(name); }
    TDataSet* dataSet_;
};

// The text a piece writes; empty when it writes nothing.
std::string pieceText(const TEBillColumn& c, const RecordReader& r) {
    using R = TEBillRule;
    // A piece with a Condition writes nothing unless that field is true; a null Condition field
    // counts as false.
    if (!c.Condition.empty() && !r.isTrue(c.Condition)) return {};
    switch (c.Rule) {
        case R::ClaimNumber: return "Claim: " + r.text(c.Field);
        case R::Text: return upperAscii(r.text(c.Field));
        // The text is cut to Width first and then upper-cased.
        case R::CutText: return upperAscii(r.text(c.Field).substr(0, size_t(c.Width)));
        case R::AsStored: return r.text(c.Field);
        case R::CarrierCity:
            return upperAscii(TrimBlanks(r.text(c.Field)) + " " + TrimBlanks(r.text(c.Field2)) + " " +
                              TrimBlanks(r.text(c.Field3)));
        case R::CityLine: return upperAscii(r.text(c.Field) + " " + r.text(c.Field2) + " " + r.text(c.Field3));
        case R::BoxDate: return r.date(c.Field, ' ');
        case R::SignatureDate: return r.date(c.Field, '/');
        case R::Choice: return r.text(c.Field) == c.Value ? "X" : "";
        case R::WhenTrue: return r.isTrue(c.Field) ? (c.Value.empty() ? "X" : c.Value) : "";
        case R::WhenFalse: return r.isTrue(c.Field) ? "" : "X";
        case R::Money8: return eBillMoney(r.money(c.Field), 8);
        // A null field writes nothing at all, where Money8 writes 8 blanks; on a data line this
        // decides whether the pieces inserted after it are pushed right.
        case R::LabCharges: return r.empty(c.Field) ? "" : eBillMoney(r.money(c.Field), 8);
        case R::Money10: return eBillMoney(r.money(c.Field), 10);
        case R::Units: return eBillUnits(r.number(c.Field));
        case R::ViewerOnly: return {};
    }
    return {};
}

// 80 blanks with each piece inserted (not overwritten) at its column, in
// rising column order, so every piece starts at its column.
std::string dataLine(std::vector<std::pair<int, std::string>> pieces) {
    // The stable sort keeps table order among pieces that share a column.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string line(kEBillDataLineBlanks, ' ');
    // With pieces (10,"X") and (1,"AB"), "AB" goes in at 0 and "X" at 9, so "X" lands in column 10
    // and the line grows to 83 characters. Empty pieces add nothing.
    for (const auto& [column, text] : pieces) line.insert(std::min(line.size(), size_t(column - 1)), text);
    return line;
}

}  // namespace

std::string eBillMoney(Currency Value, int Width) {
    // Rounded to cents, halves away from zero, as the picture does.
    int64_t raw = Value.Raw();
    // Halves are rounded away from zero: raw 123456 gives (123456+50)/100 = 1235, written "
    // 12.35" at width 8; raw -123456 gives -1235, written "  -12.35".
    int64_t cents = (raw >= 0 ? raw + 50 : raw - 50) / 100;
    // Any amount that rounds to zero cents, such as raw 49, becomes all blanks.
    if (cents == 0) return std::string(size_t(Width), ' ');
    uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
    char text[40];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", cents < 0 ? "-" : "", (unsigned long long)(magnitude / 100),
                  (unsigned long long)(magnitude % 100));
    return padLeft(text, Width);
}

std::string eBillUnits(double Value) {
    double whole = std::round(Value);
    // std::round rounds 2.5 to 3, giving "  3"; zero, NaN and infinities give three blanks, and
    // 1234 stays "1234".
    if (whole == 0 || !std::isfinite(whole)) return "   ";
    char text[40];
    std::snprintf(text, sizeof text, "%.0f", whole);
    return padLeft(text, 3);
}

std::string buildEBillBlock(TDataSet* Claim, TDataSet* ServiceRows) {
    // The map keeps lines in rising order, so claim and row columns can share a line.
    std::map<int, std::vector<std::pair<int, std::string>>> pieces;  // by line
    const RecordReader claim(Claim);
    for (const TEBillColumn& c : eBillColumns())
        if (!c.ServiceRow) pieces[c.Line].emplace_back(c.Column, pieceText(c, claim));

    // No end-of-rows test: moving past the last row stays on it, so the
    // last row is written again when the claim has fewer than six.
    const bool hasRows = !ServiceRows->IsEmpty();
    if (hasRows) ServiceRows->First();
    const RecordReader row(ServiceRows);
    for (int number = 1; number <= kEBillServiceLines; ++number) {
        const int line = eBillServiceLine(number);
        // Making the entry even without rows sends the service line through the header or data
        // path, so an empty claim gets blank data lines instead of one-blank lines.
        pieces[line];
        if (hasRows) {
            for (const TEBillColumn& c : eBillColumns())
                if (c.ServiceRow && c.Line == line) pieces[line].emplace_back(c.Column, pieceText(c, row));
            ServiceRows->Next();
        }
    }

    std::string block;
    for (int line = 1; line <= kEBillBlockLines; ++line) {
        auto found = pieces.find(line);
        if (found == pieces.end()) {
            block += " ";
        } else if (eBillHeaderLine(line)) {
            block += std::string(kEBillHeaderBlanks, ' ');
            for (const auto& piece : found->second) block += piece.second;
        } else {
            block += dataLine(found->second);
        }
        block += "\r\n";
    }
    return block;
}

void SubmitEBill(TDataSet* Claim, TDataSet* ServiceRows, const std::string& DataFolder) {
    // Any failure while building the block happens before the scope opens, so neither the file nor
    // the claim has been touched.
    const std::string block = buildEBillBlock(Claim, ServiceRows);
    {
        // The block and the claim's mark land together or not at all.
        TDocumentScope scope("e-bill capture");
        scope.Saving("The e-bill capture of claim " + Trim(Claim->FieldByName("ID")->AsString()));
        try {
            appendEBillBlock(DataFolder, block);
            // The claim is marked only after the block has been written; if Post fails, the
            // scope's undo cuts the file back.
            Claim->Edit();
            Claim->FieldByName("EBILLED")->SetAsDateTime(Date());
            Claim->Post();
            scope.end();
        } catch (const std::exception& e) {
            if (Claim->State() != dsBrowse) Claim->Cancel();
            const auto* io = dynamic_cast<const EInOutError*>(&e);
            // The error code of a failed file operation is kept, and any other failure is reported
            // as EIO.
            throw EInOutError(TDocumentScope::Failed(kNotStoredMessage, e), io ? io->ErrorCode : EIO);
        }
    }
    // This runs only after the scope has closed, so it never appears after a failure.
    ShowMessage(kStoredMessage);
}
