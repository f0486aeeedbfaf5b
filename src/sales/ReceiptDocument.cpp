#include "sales/ReceiptDocument.h"

#include <algorithm>
#include <exception>
#include <tuple>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "app/DocumentScope.h"
#include "app/DocumentTables.h"
#include "app/PatientExams.h"
#include "app/RecordLocks.h"
#include "app/ReceiptNumbers.h"
#include "app/ScratchTables.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"

using LedgerPostings::TReceiptFigures;

namespace {

// The scratch header fields stored with the sales record, in the order written.
constexpr const char* HeaderFields[] = {"PatID", "Date",  "Name",     "Addr",      "City",     "State",
                                        "Zip",   "Emply", "PaidWith", "BillInsur", "Incident", "Terms"};

// The line's lab order: every temp2 field from TYPE on.
constexpr size_t FirstLabRxField = 8;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Puts an engine setting back as it was found, on every path.
class TExactSeek {
public:
    explicit TExactSeek(TXbaseEnv* Env) : env_(Env), exact_(Env->Exact()), soft_(Env->SoftSeek()) {
        env_->SetExact(true);
        env_->SetSoftSeek(false);
    }
    ~TExactSeek() {
        env_->SetExact(exact_);
        env_->SetSoftSeek(soft_);
    }

private:
    TXbaseEnv* env_;
    bool exact_, soft_;
};

// Turns Exact off for a seek on a key's leading part and puts the previous
// setting back on every way out, an exception included.
class TPrefixSeek {
public:
    explicit TPrefixSeek(TXbaseEnv* Env) : env_(Env), exact_(Env->Exact()) { env_->SetExact(false); }
    ~TPrefixSeek() { env_->SetExact(exact_); }
    TPrefixSeek(const TPrefixSeek&) = delete;
    TPrefixSeek& operator=(const TPrefixSeek&) = delete;

private:
    TXbaseEnv* env_;
    bool exact_;
};

// The key of a table of receipt lines, its fields looked up once for a pass.
class TLineKey {
public:
    explicit TLineKey(TTable* Table)
        : table_(Table), receipt_(Table->FieldByName("RECEIPT")), item_(Table->FieldByName("ITEM")) {}
    // Puts the table on a line's record, the one it stands on when Overwrite
    // and a new one otherwise, keyed by the receipt and the item.
    void put(bool Overwrite, const std::string& Receipt, int Item) const {
        if (Overwrite)
            table_->Edit();
        else
            table_->Append();
        receipt_->SetAsString(Receipt);
        item_->SetAsInteger(Item);
    }

private:
    TTable* table_;
    TField* receipt_;
    TField* item_;
};

// The scratch line fields a pass over temp2 reads and writes, looked up once
// for the pass rather than by name on every line.
struct TLineFields {
    explicit TLineFields(const TDataSet* Lines)
        : receipt(Lines->FieldByName("Receipt")), item(Lines->FieldByName("Item")), qty(Lines->FieldByName("Qty")),
          code(Lines->FieldByName("Code")), desc(Lines->FieldByName("Desc")), price(Lines->FieldByName("Price")),
          cost(Lines->FieldByName("Cost")), tax(Lines->FieldByName("Tax")), type(Lines->FieldByName("TYPE")) {}
    TField *receipt, *item, *qty, *code, *desc, *price, *cost, *tax, *type;
};

// Whether a line holds nothing typed or chosen: no text in its item,
// description or lab order letter, no quantity, price or amount.
bool blankLine(const TLineFields& Line) {
    for (const TField* text : {Line.code, Line.desc, Line.type})
        if (!TrimBlanks(text->AsString()).empty())
            return false;
    for (const TField* money : {Line.qty, Line.price, Line.cost})
        if (Cents::read(money) != Currency())
            return false;
    return true;
}

// The quantity a line is charged and counted for: Qty, or 1 when that is
// blank or 0 on a line that sells an item or has a price.
Currency chargedQuantity(Currency Qty, const std::string& Code, Currency Price) {
    const bool sells = !TrimBlanks(Code).empty() || Price != Currency();
    return sells ? Cents::effectiveQuantity(Qty) : Qty;
}

// Whether an empty text written into Field leaves it blank, as an appended
// record's fields are: true of text and date fields (a cleared number or
// logical field is written as a zero or F).
bool blankWhenEmpty(const TField* Field) {
    return Field->DataType() == ftString || Field->DataType() == ftDate;
}

// The lab order fields of a line (temp2 from TYPE on) beside the lab order
// table's fields of the same names, paired once for a save. Both tables
// list these fields in one order, so each is first looked for where its
// place in that order puts it, and sought by name only when not there.
std::vector<std::pair<TField*, TField*>> labRxFieldPairs(const TDataSet* Lines, const TDataSet* LabRx) {
    const int first = Lines->FieldByName("TYPE")->Index();
    const int orderFirst = LabRx->FieldByName("TYPE")->Index();
    std::vector<std::pair<TField*, TField*>> pairs;
    for (int f = first; f < Lines->Fields().Count(); ++f) {
        TField* line = Lines->Fields()[f];
        const int place = orderFirst + (f - first);
        TField* order = place < LabRx->Fields().Count() ? LabRx->Fields()[place] : nullptr;
        const bool samePlace = order && SameText(order->FieldName(), line->FieldName());
        if (!samePlace)
            order = LabRx->FieldByName(line->FieldName());
        pairs.emplace_back(line, order);
    }
    return pairs;
}

// The item table on its ID order, with the fields a stock move reads and
// writes, set up once for a pass over a receipt's lines.
class TItemStock {
public:
    TItemStock(TTable* Items, TXbase* Engine) : items_(Items), engine_(Engine) {
        items_->SetIndexName("ID");
        controlled_ = items_->FieldByName("CTRLITEM");
        onHand_ = items_->FieldByName("QTYONHAND");
    }
    // True, with the table on it, when Code names an item counted in stock.
    bool findControlled(const std::string& Code) {
        const std::string code = TrimBlanks(Code);
        return !code.empty() && engine_->Seek(AppUtils::PadRight(upper(code), 10)) && !items_->Eof() &&
               controlled_->AsBoolean();
    }
    // Adds Qty (Sign +1) to the stock of a controlled item or takes it away
    // (Sign -1); nothing for other items.
    void move(const std::string& Code, Currency Qty, int Sign) {
        if (!findControlled(Code))
            return;
        const Currency quantity = Cents::effectiveQuantity(Qty);
        items_->Edit();
        Cents::write(onHand_, Cents::read(onHand_) + (Sign > 0 ? quantity : -quantity));
        engine_->Commit();
    }

private:
    TTable* items_;
    TXbase* engine_;
    TField* controlled_;
    TField* onHand_;
};

}  // namespace

TReceiptDocument::TReceiptDocument(TDataModule1& Module, Cents::TaxRate DefaultRate)
    : module_(Module), defaultRate_(DefaultRate), rate_(DefaultRate) {}

bool TReceiptDocument::CreateTempFiles(ScratchTables::TRefused Refused) {
    made_ = false;
    // Each starts with one blank record.
    for (auto [table, engine, layout] : {std::tuple{module_.Temp1Table, module_.Temp1Xbase, &ScratchTables::Temp1()},
                                         std::tuple{module_.Temp2Table, module_.Temp2Xbase, &ScratchTables::Temp2()}}) {
        if (!ScratchTables::Reopen(table, engine, *layout, Refused))
            return false;
        table->Insert();
        table->Post();
    }
    made_ = true;
    return true;
}

bool TReceiptDocument::CreateNewReceipt(TDateTime Today, ScratchTables::TRefused Refused) {
    newReceipt_ = true;
    number_.clear();
    posted_ = {};
    rate_ = defaultRate_;
    if (!CreateTempFiles(Refused))
        return false;
    TTable* temp1 = module_.Temp1Table;
    temp1->Edit();
    temp1->FieldByName("Date")->SetAsDateTime(Today);
    module_.Temp1Xbase->Commit();
    module_.ReceiptChanged = false;
    return true;
}

bool TReceiptDocument::OpenReceipt(const std::string& Receipt) {
    const auto number = ReceiptNumbers::canonical(Receipt);
    if (!number) {
        ShowMessage("'" + Receipt + "' is not a receipt number.");
        return false;
    }
    newReceipt_ = false;
    if (!CreateTempFiles())
        return false;
    number_ = *number;
    posted_ = {};

    TTable* sales = module_.SalesTable;
    sales->SetIndexName("Receipt");
    bool found;
    {
        TExactSeek exact(module_.XbaseEnv1);
        found = module_.SalesXbase->Seek(number_) && !sales->Eof() &&
                ReceiptNumbers::canonical(sales->FieldByName("RECEIPT")->AsString()) == number_;
    }
    TTable* temp1 = module_.Temp1Table;
    temp1->Edit();
    temp1->FieldByName("Receipt")->SetAsString(number_);
    if (found) {
        rate_ = Cents::TaxRate::fromFractionText(sales->FieldByName("TAXRATE")->AsString()).value_or(defaultRate_);
        for (const char* name : HeaderFields)
            temp1->FieldByName(name)->SetAsString(sales->FieldByName(name)->AsString());
        posted_ = {Cents::read(sales->FieldByName("SUBTOTAL")), Cents::read(sales->FieldByName("SALESTAX")),
                   Cents::read(sales->FieldByName("TOTAL"))};
    } else {
        rate_ = defaultRate_;
    }
    temp1->Post();

    TTable* detail = module_.SalesDetailTable;
    TTable* temp2 = module_.Temp2Table;
    detail->SetIndexName("Receipt");
    bool first = true;
    if (found && module_.SalesDetailXbase->Seek(number_)) {
        while (!detail->Eof() && ReceiptNumbers::canonical(detail->FieldByName("RECEIPT")->AsString()) == number_) {
            if (!first)
                temp2->Append();
            first = false;
            temp2->Edit();
            temp2->FieldByName("Receipt")->SetAsString(number_);
            temp2->FieldByName("Item")->SetAsString(detail->FieldByName("ITEM")->AsString());
            temp2->FieldByName("Qty")->SetAsString(detail->FieldByName("QTY")->AsString());
            temp2->FieldByName("Code")->SetAsString(detail->FieldByName("ITEMNO")->AsString());
            temp2->FieldByName("Desc")->SetAsString(detail->FieldByName("DESC")->AsString());
            temp2->FieldByName("Price")->SetAsString(detail->FieldByName("PRICE")->AsString());
            temp2->FieldByName("Cost")->SetAsString(detail->FieldByName("AMOUNT")->AsString());
            temp2->FieldByName("Tax")->SetAsBoolean(detail->FieldByName("TAXED")->AsBoolean());
            temp2->Post();
            LoadFromLabRxTable();
            detail->Next();
        }
    }
    module_.ReceiptChanged = false;
    return true;
}

void TReceiptDocument::LoadFromLabRxTable() {
    TTable* temp2 = module_.Temp2Table;
    TTable* labRx = module_.LabRxTable;
    const auto number = ReceiptNumbers::canonical(temp2->FieldByName("Receipt")->AsString());
    const std::string item = TrimBlanks(temp2->FieldByName("Item")->AsString());
    if (!number || item.empty())
        return;
    labRx->SetIndexName("ID");
    if (!module_.LabRxXbase->Seek(ReceiptNumbers::labRxKey(*number, std::stoi(item))) || labRx->Eof())
        return;
    temp2->Edit();
    const auto fields = ScratchTables::Temp2().Fields;
    for (size_t f = FirstLabRxField; f < fields.size(); ++f)
        temp2->FieldByName(fields[f].Name)->SetAsString(labRx->FieldByName(fields[f].Name)->AsString());
    temp2->Post();
}

std::vector<TReceiptDocument::TLine> TReceiptDocument::readLines() const {
    TTable* temp2 = module_.Temp2Table;
    const TLineFields line(temp2);
    std::vector<TLine> lines;
    for (temp2->First(); !temp2->Eof(); temp2->Next())
        lines.push_back({Cents::read(line.price), Cents::read(line.qty), line.tax->AsBoolean(), line.code->AsString(),
                         blankLine(line)});
    return lines;
}

TReceiptFigures TReceiptDocument::totalsOf(const std::vector<TLine>& Lines) const {
    Currency subTotal, taxed;
    for (const TLine& line : Lines) {
        const Currency cost = Cents::lineCost(line.price, line.qty);
        subTotal += cost;
        if (line.taxed)
            taxed += cost;
    }
    const Currency tax = Cents::tax(taxed, rate_);
    return {subTotal, tax, subTotal + tax};
}

TReceiptFigures TReceiptDocument::Totals() const { return totalsOf(readLines()); }

Currency TReceiptDocument::LineQuantity(TDataSet* Lines) {
    return chargedQuantity(Cents::read(Lines->FieldByName("Qty")), Lines->FieldByName("Code")->AsString(),
                           Cents::read(Lines->FieldByName("Price")));
}

bool TReceiptDocument::BlankLine(const TDataSet* Lines) { return blankLine(TLineFields(Lines)); }

bool TReceiptDocument::checkWidths(const TReceiptFigures& Now, const std::vector<TLine>& Lines) {
    // A figure the receipt would store, said as the window shows it.
    struct Check {
        std::string figure;
        const char* holder;
        Currency value;
        int width, decimals;
    };
    const char* const receipt = "a receipt";
    std::vector<Check> checks = {{"This receipt's Subtotal would be", receipt, Now.SubTotal, 8, 2},
                                 {"This receipt's Tax would be", receipt, Now.Tax, 8, 2},
                                 {"This receipt's Total would be", receipt, Now.Total, 10, 2},
                                 {"This receipt would change the patient's balance by", "a patient's account",
                                  Now.Total - posted_.Total, 10, 2}};
    TItemStock items(module_.ItemTable, module_.ItemXbase);
    int number = 0;
    for (const TLine& line : Lines) {
        const std::string lineName = "Line " + std::to_string(++number);
        checks.push_back({lineName + "'s Price is", "a receipt line", line.price, 7, 2});
        checks.push_back(
            {lineName + "'s Amount would be", "a receipt line", Cents::lineCost(line.price, line.qty), 11, 2});
        const std::string code = TrimBlanks(line.code);
        if (line.qty.Raw() % Currency::Scale != 0 && items.findControlled(code)) {
            ShowMessage(lineName + ": item " + code +
                        " is counted in whole units; its quantity cannot have a fraction.");
            return false;
        }
    }
    for (const Check& c : checks)
        if (!Cents::fits(c.value, c.width, c.decimals)) {
            ShowMessage(DocumentFields::tooLarge(c.figure, c.value, c.holder));
            return false;
        }
    return true;
}

bool TReceiptDocument::checkDates() {
    TTable* temp1 = module_.Temp1Table;
    if (!DocumentFields::dated(temp1, "Date"))
        return false;
    // The due date is the date plus the terms, on the calendar's years 1 to 9999.
    const TDateTime due = temp1->FieldByName("Date")->AsDateTime() + temp1->FieldByName("Terms")->AsInteger();
    if (due < EncodeDate(1, 1, 1) || due > EncodeDate(9999, 12, 31)) {
        ShowMessage("The Date box plus the Terms box gives a due date outside the calendar. Nothing was saved.");
        return false;
    }
    return true;
}

bool TReceiptDocument::checkExam() {
    TTable* temp1 = module_.Temp1Table;
    const std::string exam = temp1->FieldByName("Incident")->AsString();
    if (PatientExams::ofPatient(module_, temp1->FieldByName("PatID")->AsString(), exam))
        return true;
    ShowMessage(PatientExams::notOfPatient(exam) + " Nothing was saved.");
    return false;
}

bool TReceiptDocument::lockStored(TRecordLocks& Locks, const std::string& Number) {
    TTable* sales = module_.SalesTable;
    const int recNo = module_.SalesXbase->RecNo();
    Locks.want(sales, module_.SalesXbase, recNo);
    if (!Locks.lockAll())
        return false;
    if (!TRecordLocks::reread(module_.SalesXbase, recNo) ||
        ReceiptNumbers::canonical(sales->FieldByName("RECEIPT")->AsString()) != Number) {
        ShowMessage(DocumentFields::changedMeanwhile("Receipt", Number, "deleted"));
        return false;
    }
    return true;
}

bool TReceiptDocument::blankNewReceipt() const {
    if (!newReceipt_ || !TrimBlanks(module_.Temp1Table->FieldByName("PatID")->AsString()).empty())
        return false;
    const std::vector<TLine> lines = readLines();
    return std::all_of(lines.begin(), lines.end(), [](const TLine& Line) { return Line.blank; });
}

bool TReceiptDocument::SaveReceipt() {
    if (!made_)
        return false;
    // The blank receipt the window made for the next sale is nobody's.
    if (blankNewReceipt())
        return true;
    if (!DocumentTables::Ready(documentTables(), "The receipt was not saved."))
        return false;
    if (!checkDates() || !checkExam())
        return false;
    TTable* sales = module_.SalesTable;
    TTable* temp1 = module_.Temp1Table;
    const auto typed = ReceiptNumbers::canonical(temp1->FieldByName("Receipt")->AsString());
    if (!typed && !newReceipt_ && !number_.empty()) {
        ShowMessage("'" + temp1->FieldByName("Receipt")->AsString() + "' is not a receipt number.");
        return false;
    }
    sales->SetIndexName("Receipt");
    bool found = false;
    if (typed) {
        TExactSeek exact(module_.XbaseEnv1);
        found = module_.SalesXbase->Seek(*typed) && !sales->Eof();
        if (found && ReceiptNumbers::canonical(sales->FieldByName("RECEIPT")->AsString()) != typed) {
            // A saved receipt must never land on another receipt's record.
            ShowMessage("Database needs to be reindexed!\r\rThe receipt was not saved. Rebuild the indexes "
                        "(File / Rebuild Indexes), then save it again.");
            return false;
        }
    }
    TRecordLocks locks;
    // The date the receipt's ledger rows carry: the stored one, or the new
    // receipt's own.
    TDateTime storedOn = temp1->FieldByName("Date")->AsDateTime();
    if (found && !newReceipt_) {
        // What another workstation stored is what this save changes.
        if (!lockStored(locks, *typed))
            return false;
        posted_ = {Cents::read(sales->FieldByName("SUBTOTAL")), Cents::read(sales->FieldByName("SALESTAX")),
                   Cents::read(sales->FieldByName("TOTAL"))};
        storedOn = sales->FieldByName("DATE")->AsDateTime();
    }
    const std::vector<TLine> lines = readLines();
    const TReceiptFigures now = totalsOf(lines);
    if (!checkWidths(now, lines))
        return false;
    // Undone with the scope, should it fail: the next save starts from here again.
    const bool wasNew = newReceipt_;
    const std::string oldNumber = number_;
    const TReceiptFigures oldPosted = posted_;
    const std::string typedText = temp1->FieldByName("Receipt")->AsString();
    bool claim = false;
    try {
        TDocumentScope scope("receipt");
        if (!found || newReceipt_) {
            sales->Append();  // numbered and committed by the sales table's events
            number_ = *ReceiptNumbers::canonical(sales->FieldByName("RECEIPT")->AsString());
            scope.Saving("Receipt " + number_);
            temp1->Edit();
            temp1->FieldByName("Receipt")->SetAsString(number_);
            temp1->Post();
            newReceipt_ = false;
            updateSalesTables(now, lines, storedOn);
            scope.end();
            claim = temp1->FieldByName("BillInsur")->AsBoolean() && CreateClaim;
        } else {
            number_ = *typed;
            scope.Changing("receipt " + number_);
            if (posted_.Total != now.Total || module_.ReceiptChanged)
                updateSalesTables(now, lines, storedOn);
            scope.end();
        }
    } catch (const std::exception& e) {
        newReceipt_ = wasNew;
        number_ = oldNumber;
        posted_ = oldPosted;
        restoreTypedNumber(typedText);
        showError(TDocumentScope::Failed("The receipt was not saved.", e));
        return false;
    }
    // The receipt is stored; its claim is a record of its own.
    if (claim)
        TDocumentScope::AfterCommit("Receipt " + number_ + " was saved, but its insurance claim could not be created.",
                                    [&] {
                                        CreateClaim(number_);
                                        return true;
                                    });
    module_.Temp2Table->First();
    module_.ReceiptChanged = false;
    return true;
}

void TReceiptDocument::restoreTypedNumber(const std::string& Typed) {
    TTable* temp1 = module_.Temp1Table;
    if (temp1->State() != dsBrowse)
        temp1->Cancel();
    if (temp1->FieldByName("Receipt")->AsString() == Typed)
        return;
    try {
        temp1->Edit();
        temp1->FieldByName("Receipt")->SetAsString(Typed);
        temp1->Post();
    } catch (const EDatabaseError&) {
        // The scratch table refused it after the shop's own file: the first
        // refusal is the one the user is told of. The typed number stays in
        // the record's edit, which the next save posts first.
    }
}

void TReceiptDocument::updateSalesTables(const TReceiptFigures& Now, const std::vector<TLine>& Lines,
                                         TDateTime StoredOn) {
    // The controls over these tables and the lines see each once, whole,
    // afterwards, not every field written and every move on the way.
    std::vector<TTable*> written = documentTables();
    written.push_back(module_.Temp2Table);
    TControlsQuiet quiet(std::move(written));
    updateSalesMasterRecord(Now);
    updateItemTable(Lines);
    updateSalesDetailTable(Lines);
    TTable* temp1 = module_.Temp1Table;
    const std::string patID = TrimBlanks(temp1->FieldByName("PatID")->AsString());
    const TDateTime date = temp1->FieldByName("Date")->AsDateTime();
    // A corrected date takes the rows already posted with it, as the
    // balance rebuild would post the receipt on that date.
    const int salesAccount =
        date == StoredOn ? 1 : LedgerPostings::moveReceiptRows(module_, number_, StoredOn, date, Date());
    auto rows = LedgerPostings::receiptRows(Now, posted_, number_, patID, date);
    LedgerPostings::putSalesOn(rows, salesAccount);
    LedgerPostings::postLedgerRows(module_, rows);
    updatePatientBalance(Now.Total - posted_.Total);
    posted_ = Now;
}

void TReceiptDocument::updateSalesMasterRecord(const TReceiptFigures& Now) {
    TTable* sales = module_.SalesTable;
    TTable* temp1 = module_.Temp1Table;
    const Currency paid = paymentsApplied();
    sales->Edit();
    for (const char* name : HeaderFields)
        sales->FieldByName(name)->SetAsString(temp1->FieldByName(name)->AsString());
    sales->FieldByName("DUEDATE")->SetAsDateTime(temp1->FieldByName("Date")->AsDateTime() +
                                                 temp1->FieldByName("Terms")->AsInteger());
    Cents::write(sales->FieldByName("SUBTOTAL"), Now.SubTotal);
    sales->FieldByName("TAXRATE")->SetAsString(rate_.fractionText());
    Cents::write(sales->FieldByName("SALESTAX"), Now.Tax);
    Cents::write(sales->FieldByName("TOTAL"), Now.Total);
    Cents::write(sales->FieldByName("BALANCE"), Now.Total - paid);
    module_.SalesXbase->Commit();
}

Currency TReceiptDocument::paymentsApplied() {
    TTable* rows = module_.PaymentDtlTable;
    TIndexOrder order(rows, "Receipt");
    const std::string key = ReceiptNumbers::fieldKey(number_);
    Currency paid;
    if (module_.PaymentDtlXbase->Seek(key))
        for (; !rows->Eof() && rows->FieldByName("RECEIPT")->AsString() == TrimBlanks(key); rows->Next())
            paid += Cents::read(rows->FieldByName("PAYMENT"));
    return paid;
}

void TReceiptDocument::updateItemTable(const std::vector<TLine>& Lines) {
    TItemStock stock(module_.ItemTable, module_.ItemXbase);
    TTable* detail = module_.SalesDetailTable;
    detail->SetIndexName("Receipt");
    // The stored rows give their stock back before they are overwritten.
    if (module_.SalesDetailXbase->Seek(number_)) {
        TField* receipt = detail->FieldByName("RECEIPT");
        TField* code = detail->FieldByName("ITEMNO");
        TField* qty = detail->FieldByName("QTY");
        for (; !detail->Eof() && ReceiptNumbers::canonical(receipt->AsString()) == number_; detail->Next())
            stock.move(code->AsString(), Cents::read(qty), +1);
    }
    for (const TLine& line : Lines)
        stock.move(line.code, line.qty, -1);
}

void TReceiptDocument::updateSalesDetailTable(const std::vector<TLine>& Lines) {
    TTable* detail = module_.SalesDetailTable;
    TTable* temp2 = module_.Temp2Table;
    detail->SetIndexName("Receipt");
    TField* const receipt = detail->FieldByName("RECEIPT");
    TField* const qty = detail->FieldByName("QTY");
    TField* const code = detail->FieldByName("ITEMNO");
    TField* const desc = detail->FieldByName("DESC");
    TField* const price = detail->FieldByName("PRICE");
    TField* const amount = detail->FieldByName("AMOUNT");
    TField* const taxed = detail->FieldByName("TAXED");
    auto ofThisReceipt = [&] { return !detail->Eof() && ReceiptNumbers::canonical(receipt->AsString()) == number_; };
    const TLineKey key(detail);
    const TLineFields line(temp2);
    std::vector<std::pair<TField*, TField*>> labRxFields;
    // The lines overwrite the stored rows in order; once one is appended,
    // the rest are appended after it.
    const bool hadStored = module_.SalesDetailXbase->Seek(number_);
    bool onStored = hadStored;
    size_t at = 0;
    int item = 0;
    for (temp2->First(); !temp2->Eof(); temp2->Next()) {
        // The line as read at the start of the save, in the same order.
        const TLine& read = Lines.at(at++);
        // A line nobody put anything into is no line of the receipt.
        if (read.blank)
            continue;
        ++item;
        const bool overwrite = onStored && ofThisReceipt();
        key.put(overwrite, number_, item);
        const Currency quantity = chargedQuantity(read.qty, read.code, read.price);
        const Currency cost = Cents::lineCost(read.price, quantity);
        Cents::write(qty, quantity);
        code->SetAsString(read.code);
        desc->SetAsString(line.desc->AsString());
        Cents::write(price, read.price);
        Cents::write(amount, cost);
        taxed->SetAsBoolean(read.taxed);
        module_.SalesDetailXbase->Commit();
        // The line keeps its number, so the next save finds its lab order.
        temp2->Edit();
        line.receipt->SetAsString(number_);
        line.item->SetAsInteger(item);
        Cents::write(line.qty, quantity);
        Cents::write(line.cost, cost);
        temp2->Post();
        if (!TrimBlanks(line.type->AsString()).empty()) {
            if (labRxFields.empty())
                labRxFields = labRxFieldPairs(temp2, module_.LabRxTable);
            updateLabRxTable(item, labRxFields);
        }
        if (overwrite)
            detail->Next();
        else
            onStored = false;
    }
    // Stored rows beyond the lines now on the receipt go, with their lab
    // orders; a receipt that had none has only the rows just written.
    if (hadStored && module_.SalesDetailXbase->Seek(number_)) {
        while (ofThisReceipt()) {
            const int stored = detail->FieldByName("ITEM")->AsInteger();
            if (stored > item) {
                deleteLabRx(stored);
                detail->Delete();
                if (!module_.SalesDetailXbase->Seek(number_))
                    break;
            } else {
                detail->Next();
            }
        }
    }
}

void TReceiptDocument::updateLabRxTable(int Item, const std::vector<std::pair<TField*, TField*>>& Fields) {
    TTable* labRx = module_.LabRxTable;
    labRx->SetIndexName("ID");
    const bool found = module_.LabRxXbase->Seek(ReceiptNumbers::labRxKey(number_, Item)) && !labRx->Eof();
    TLineKey(labRx).put(found, number_, Item);
    for (const auto& [line, order] : Fields) {
        if (line->DataType() == ftBoolean && order->DataType() == ftBoolean) {
            order->SetAsBoolean(line->AsBoolean());  // a blank reads and is written as F, as through its text
            continue;
        }
        const std::string value = line->AsString();
        if (!found && value.empty() && blankWhenEmpty(order))
            continue;  // the appended record is blank already
        order->SetAsString(value);
    }
    module_.LabRxXbase->Commit();
}

void TReceiptDocument::deleteLabRx(int Item) {
    TTable* labRx = module_.LabRxTable;
    labRx->SetIndexName("ID");
    while (module_.LabRxXbase->Seek(ReceiptNumbers::labRxKey(number_, Item)) && !labRx->Eof())
        labRx->Delete();
}

void TReceiptDocument::updatePatientBalance(Currency Change) {
    if (Change == Currency())
        return;
    TTable* patients = module_.PatientTable;
    TIndexOrder order(patients, "ID");
    const std::string patID = TrimBlanks(module_.Temp1Table->FieldByName("PatID")->AsString());
    if (patID.empty() || !module_.Xbase1->Seek(patID) || patients->Eof())
        return;
    patients->Edit();
    TField* balance = patients->FieldByName("BALANCE");
    Cents::write(balance, Cents::read(balance) + Change);
    module_.Xbase1->Commit();
}

void TReceiptDocument::showError(const std::string& Message) { ShowMessage(Message); }

std::vector<TTable*> TReceiptDocument::documentTables() const {
    return {module_.SalesTable, module_.SalesDetailTable, module_.LabRxTable,     module_.ItemTable,
            module_.LedgerTable, module_.AccountTable,    module_.PatientTable,  module_.PaymentDtlTable,
            module_.PaymentTable};
}

bool TReceiptDocument::DeleteReceipt(TDateTime Today) {
    if (!made_ || !DocumentTables::Ready(documentTables(), "The receipt was not deleted."))
        return false;
    TTable* temp1 = module_.Temp1Table;
    const auto number = ReceiptNumbers::canonical(temp1->FieldByName("Receipt")->AsString());
    if (!number)
        return false;
    number_ = *number;
    const std::string key = ReceiptNumbers::fieldKey(number_);
    try {
        TRecordLocks locks;
        {
            TTable* sales = module_.SalesTable;
            sales->SetIndexName("Receipt");
            TExactSeek exact(module_.XbaseEnv1);
            if (module_.SalesXbase->Seek(number_) && !sales->Eof() && !lockStored(locks, number_))
                return false;
        }
        TDocumentScope scope("receipt");
        scope.Deleting("Receipt " + number_);
        {
            TTable* rows = module_.PaymentDtlTable;
            TTable* payments = module_.PaymentTable;
            TIndexOrder rowOrder(rows, "Receipt");
            payments->SetIndexName("ID");
            // Rows whose payment is gone are left-overs: they go. Any live
            // payment among the rest refuses the delete.
            bool more = module_.PaymentDtlXbase->Seek(key);
            while (more && !rows->Eof() && rows->FieldByName("RECEIPT")->AsString() == number_) {
                const std::string payment = TrimBlanks(rows->FieldByName("PAYMENTID")->AsString());
                if (module_.PaymentXbase->Seek(payment) && !payments->Eof()) {
                    scope.end();
                    ShowMessage("There are payments against this receipt. The payments must be deleted first.  "
                                "Payment: " +
                                payment);
                    return false;
                }
                rows->Delete();
                more = module_.PaymentDtlXbase->Seek(key);
            }
        }

        TTable* detail = module_.SalesDetailTable;
        detail->SetIndexName("Receipt");
        TItemStock stock(module_.ItemTable, module_.ItemXbase);
        while (module_.SalesDetailXbase->Seek(number_) && !detail->Eof() &&
               ReceiptNumbers::canonical(detail->FieldByName("RECEIPT")->AsString()) == number_) {
            stock.move(detail->FieldByName("ITEMNO")->AsString(), Cents::read(detail->FieldByName("QTY")), +1);
            detail->Delete();
        }

        TTable* sales = module_.SalesTable;
        sales->SetIndexName("Receipt");
        while (module_.SalesXbase->Seek(number_) && !sales->Eof() &&
               ReceiptNumbers::canonical(sales->FieldByName("RECEIPT")->AsString()) == number_) {
            const TReceiptFigures stored{Cents::read(sales->FieldByName("SUBTOTAL")),
                                         Cents::read(sales->FieldByName("SALESTAX")),
                                         Cents::read(sales->FieldByName("TOTAL"))};
            const std::string patID = TrimBlanks(sales->FieldByName("PATID")->AsString());
            // The reversal stands beside the rows it undoes, whatever date is on screen.
            const TDateTime date = sales->FieldByName("DATE")->AsDateTime();
            LedgerPostings::postLedgerRows(module_,
                                           LedgerPostings::receiptDeleteRows(stored, number_, patID, date));
            // The patient of the stored receipt, whatever temp1 holds now.
            temp1->Edit();
            temp1->FieldByName("PatID")->SetAsString(patID);
            temp1->Post();
            updatePatientBalance(-stored.Total);
            sales->SetIndexName("Receipt");
            if (module_.SalesXbase->Seek(number_) && !sales->Eof())
                sales->Delete();
        }

        TTable* labRx = module_.LabRxTable;
        labRx->SetIndexName("ID");
        {
            TPrefixSeek prefix(module_.XbaseEnv1);
            while (module_.LabRxXbase->Seek(key) && !labRx->Eof() &&
                   ReceiptNumbers::canonical(labRx->FieldByName("RECEIPT")->AsString()) == number_)
                labRx->Delete();
        }
        scope.end();
    } catch (const std::exception& e) {
        showError(TDocumentScope::Failed("The receipt was not deleted.", e));
        return false;
    }
    TDocumentScope::AfterCommit(
        "Receipt " + number_ + " was deleted, but the window could not be cleared for the next receipt.",
        [&] { return CreateNewReceipt(Today, ScratchTables::TRefused::Raise); });
    module_.ReceiptChanged = false;
    return true;
}
