/*
 * Implements the New, Delete and Select actions of the lookup list windows, choosing each by the
 * list's descriptor. newListRecord and deleteListRecord dispatch on the descriptor's New and
 * Delete kinds to helpers that work on the list's table, its xbase engine and the data module's
 * other tables. Many helpers save an index tag or set a scope, work, then restore the tag or clear
 * the scope, so the table is left in the order it had. The receipt list functions keep the sales
 * table scoped to the receipt's patient while it is in account order, and clear that scope when
 * the list closes. The Select functions copy the chosen record into a waiting record or into
 * listSelection, then close the list.
 */
#include "app/LookupListActions.h"

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/ListSelection.h"
#include "app/LookupList.h"
#include "app/PatientExams.h"
#include "app/Settings.h"
#include "app/TypingRefusal.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "ui/Dialogs.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmqbe.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbase/Xbtable.h"

namespace {

// The global data module is dereferenced without a check, so every helper here assumes it has been
// created.
TDataModule1& dataModule() { return *DataModule1; }

std::string fieldText(TDataSet* Table, const std::string& Field) { return Table->FieldByName(Field)->AsString(); }

// The value goes through its string form, so the target field gets whatever text the source field
// shows.
void copyField(TDataSet* From, const std::string& Source, TDataSet* To, const std::string& Target) {
    To->FieldByName(Target)->SetAsString(fieldText(From, Source));
}

void focusEdit(TLookupListForm& List) {
    if (List.EditButton->CanFocus())
        List.EditButton->SetFocus();
}

// Deletes, from the top of Table's scope on Key..Key+High under Tag, the
// records whose Field equals Value.
void deleteScoped(TTable* Table, TXbase* Engine, const std::string& Tag, const std::string& Low,
                  const std::string& High, const std::string& Field, const std::string& Value) {
    const std::string savedTag = Table->IndexName();
    Table->SetIndexName(Tag);
    Engine->SetScope(Low, High);
    Engine->GoTop();
    // Each Delete moves the current record, so the loop seeks the top of the scope again after
    // every deletion. It stops at the first record in scope whose Field, trimmed, differs from
    // Value, so matching records after that one are kept.
    while (!Engine->Eof() && !Table->IsEmpty() && TrimBlanks(fieldText(Table, Field)) == Value) {
        Table->Delete();
        Engine->GoTop();
    }
    // Clearing the scope with empty bounds leaves the table unscoped afterwards, whatever scope it
    // had on entry; only the index tag is put back.
    Engine->SetScope("", "");
    Table->SetIndexName(savedTag);
}

// Records of the company file whose Field holds Value.
int countMatching(const std::string& FileName, const std::string& Field, const std::string& Value) {
    // A table of its own is opened read-only on the company file, so the data module's open tables
    // keep their positions. Every record is read, and a field counts only when it equals Value
    // after trimming blanks: with Value "12", records holding " 12" and "12 " give 2.
    TXbTable table(nullptr);
    table.SetDatabaseName(dataModule().DataDirectory);
    table.SetTableName(FileName);
    table.SetTableType(ttSXNSX);
    table.SetReadOnly(true);
    table.Open();
    int count = 0;
    for (table.First(); !table.Eof(); table.Next())
        if (TrimBlanks(table.FieldByName(Field)->AsString()) == Value)
            ++count;
    table.Close();
    return count;
}

// For "receipts" this gives "Delete cancelled because there are receipts for this patient.", two
// carriage returns, then the line asking the user to delete all receipts first.
std::string refusalFor(const std::string& What) {
    return "Delete cancelled because there are " + What + " for this patient.\r\r" + "You must delete all " + What +
           " for this patient in order to delete this patient.";
}

// Takes the record lock of Table's current record and holds it; false, with
// the message shown once, when another user holds it.
bool lockCurrent(TTable* Table) {
    // On success the table stays in edit state with the lock held, and the caller's Delete then
    // ends it. EAbort is caught before the general Exception so that an abort does not also get
    // the locked-record warning.
    try {
        Table->Edit();
        return true;
    } catch (const EAbort&) {
        // The table's own edit event has told the user already.
        Table->Cancel();
        return false;
    } catch (const Exception&) {
        Table->Cancel();
        MessageDlg(SRecordLockedByOther, mtWarning, {mbOK});
        return false;
    }
}

void patientNew(TLookupListForm& List, bool SelectKind) {
    TTable* table = List.Table();
    TXbase* engine = List.Engine();
    const std::string savedTag = table->IndexName();
    // The index tag is taken off for the append and restored afterwards, so the engine is moved
    // onto the new record by its record number rather than by a key.
    table->SetIndexName("");
    table->Append();
    engine->Go(engine->RecNo());
    // Only the patient lists that select start the new patient with these five flags false; the
    // plain patient list leaves them as Append made them. The record is committed before and after
    // the edit.
    if (SelectKind) {
        engine->Commit();
        table->Edit();
        for (const char* field : {"BillInsur", "AcptAssign", "PatSigOnFi", "Pat_Emplyd", "InsSigOnFi"})
            table->FieldByName(field)->SetAsBoolean(false);
        engine->Commit();
    }
    table->SetIndexName(savedTag);
    focusEdit(List);
    List.ShowInfo();
}

// Puts the list on Tag, adds the new record with Add and leaves the list on
// it ("<NEW>" sorts it first), its edit focused.
template <class Add>
void addNew(TLookupListForm& List, const std::string& Tag, Add add) {
    TTable* table = List.Table();
    TXbase* engine = List.Engine();
    table->SetIndexName(Tag);
    // A record already keyed "<NEW>" under Tag is sought before the add; the second Seek then
    // leaves the list on a "<NEW>" record after the add.
    engine->Seek("<NEW>");
    add(table, engine);
    engine->Seek("<NEW>");
    focusEdit(List);
}

void plainNew(TLookupListForm& List, const std::string& Tag) {
    // Inserts and posts a record with no field filled in; the user fills it through the edit box
    // that gets focus.
    addNew(List, Tag, [](TTable* table, TXbase*) {
        table->Insert();
        table->Post();
    });
}

void codedNew(TLookupListForm& List) {
    // The ID starts as the placeholder "<new>", so the record is ordered under the ID tag until
    // the user gives it a real code.
    addNew(List, "ID", [](TTable* table, TXbase*) {
        table->Append();
        table->FieldByName("ID")->SetAsString("<new>");
        table->Post();
    });
}

void claimNew(TLookupListForm& List) {
    TDataModule1& module = dataModule();
    TTable* claims = module.InsTable;
    TXbase* engine = module.InsXbase;
    const std::string savedTag = claims->IndexName();
    claims->SetIndexName("Name");
    // If a claim already named "<NEW>" is found under the Name tag, it is reused: no second claim
    // and no detail lines are made, only focus and refresh follow.
    if (!(engine->Seek("<NEW>") && engine->Found())) {
        claims->SetIndexName("ID");
        claims->Insert();
        // The billing fields of a new claim are filled from the company's settings file in the
        // data directory, one settings key per field.
        const TSettingsFile ini = CompanyIni::File(module.DataDirectory);
        claims->FieldByName("Pat_Name")->SetAsString("<New>");
        const std::pair<const char*, const TTextKey*> defaults[] = {
            {"Bill_Name", &CompanyIni::BillName},   {"Bill_Addrs", &CompanyIni::BillAddrs},
            {"Bill_City", &CompanyIni::BillCity},   {"Bill_State", &CompanyIni::BillState},
            {"Bill_Zip", &CompanyIni::BillZip},     {"Bill_Phone", &CompanyIni::BillPhone},
            {"Bill_Pin", &CompanyIni::BillPin},     {"Bill_Grp", &CompanyIni::BillGrp},
            {"FedTaxId", &CompanyIni::FedTaxID},    {"FedIdType", &CompanyIni::FedIdType}};
        for (const auto& [field, key] : defaults)
            claims->FieldByName(field)->SetAsString(ini.Read(*key));
        claims->Post();
        // The ID is read back after Post, so the detail lines carry the ID the posted claim
        // actually has.
        const std::string id = TrimBlanks(fieldText(claims, "ID"));
        TTable* lines = module.InsDetailTable;
        const std::string savedLineTag = lines->IndexName();
        lines->SetIndexName("ID");
        // Both scope bounds are the ID padded to ten characters, so the scope holds only this
        // claim's lines: ID "57" gives eight blanks then "57" for low and high.
        module.InsDetailXbase->SetScope(AppUtils::PadLeft(id, 10), AppUtils::PadLeft(id, 10));
        // Every new claim gets six blank detail lines, each carrying the claim's ID.
        for (int line = 0; line < 6; ++line) {
            lines->Insert();
            lines->FieldByName("ID")->SetAsString(id);
            lines->Post();
        }
        module.InsDetailXbase->SetScope("", "");
        lines->SetIndexName(savedLineTag);
        claims->SetIndexName("Name");
        engine->Seek("<NEW>");
    }
    focusEdit(List);
    // The tag is restored after the Seek, so the new claim stays current but the list returns to
    // the order it was in.
    claims->SetIndexName(savedTag);
    claims->Refresh();
    List.Grid()->Invalidate();
}

void patientDelete(TLookupListForm& List) {
    TDataModule1& module = dataModule();
    TTable* patients = List.Table();
    const std::string id = TrimBlanks(fieldText(patients, "ID"));
    // The recall table is opened here and closed at the end of the function, whatever the answer
    // and the checks decide, because the recall deletion needs it open.
    module.RecallTable->Open();
    bool refused =
        MessageDlg("Are you sure you want to delete " + fieldText(patients, "RecName") + "?", mtWarning, {mbYes, mbNo}) !=
        mrYes;

    // The receipts check runs whatever the answer.
    TTable* sales = module.SalesTable;
    const std::string salesTag = sales->IndexName();
    // The sales position is saved by record number and put back only when that number is positive,
    // after the PatID tag used for the search is replaced.
    const int salesRecNo = module.SalesXbase->RecNo();
    sales->SetIndexName("PatID");
    if (module.SalesXbase->Seek(id)) {
        MessageDlg(refusalFor("receipts"), mtInformation, {mbOK});
        refused = true;
    }
    sales->SetIndexName(salesTag);
    if (salesRecNo > 0)
        module.SalesXbase->Go(salesRecNo);

    // Payments and claims would point at a patient who no longer exists.
    if (!refused && countMatching("Pymt.dbf", "PATID", id) > 0) {
        MessageDlg(refusalFor("payments"), mtInformation, {mbOK});
        refused = true;
    }
    if (!refused && countMatching("Ins.dbf", "PAT_ID", id) > 0) {
        MessageDlg(refusalFor("claims"), mtInformation, {mbOK});
        refused = true;
    }

    // The patient is locked before anything is deleted; if another user holds the lock, no
    // incident, recall or patient record is removed.
    if (!refused && lockCurrent(patients)) {
        const std::string key = AppUtils::PadLeft(id, 10);
        // Incidents are scoped by the padded account followed by an incident part: account "42"
        // gives eight blanks, "42", then "   0" as the low bound and "9999" as the high bound.
        // Recalls are scoped by the padded ID followed by dates from "19000101" to "21000101".
        deleteScoped(module.IncidentTable, module.IncidentXbase, "ID", key + "   0", key + "9999", "Account", id);
        deleteScoped(module.RecallTable, module.RecallXbase, "PatientID", key + "19000101", key + "21000101",
                     "PatientID", id);
        // The patient record itself goes last, after its incidents and recalls.
        patients->Delete();
    }
    module.RecallTable->Close();
}

void claimDelete(TLookupListForm& List) {
    TDataModule1& module = dataModule();
    TTable* claims = List.Table();
    const std::string id = TrimBlanks(fieldText(claims, "ID"));
    if (MessageDlg("Are you sure you want to delete claim" + id + "?", mtWarning, {mbYes, mbNo}) != mrYes)
        return;
    // The claim is locked before its detail lines are touched, so a claim held by another user
    // keeps both.
    if (!lockCurrent(claims))
        return;
    // Low and high bounds are the same padded ID, so only this claim's lines are in scope, and
    // each one whose trimmed ID equals the claim's is removed.
    deleteScoped(module.InsDetailTable, module.InsDetailXbase, "ID", AppUtils::PadLeft(id, 10), AppUtils::PadLeft(id, 10), "ID", id);
    claims->Delete();
    focusEdit(List);
}

void itemDelete(TLookupListForm& List) {
    TTable* items = List.Table();
    const std::string id = TrimBlanks(fieldText(items, "ID"));
    // The receipt check runs only when the list has an active sales-detail view. Without one, the
    // item is deleted with no check, no question and no lock.
    if (List.SalesDetailView && List.SalesDetailView->Active() && List.SalesDetailView->Seek(id)) {
        MessageDlg("Item " + id + " is used in one or more receipts and cannot be deleted.", mtInformation, {mbOK});
        return;
    }
    items->Delete();
}

// The tables a list's Delete moves or writes.
std::vector<TTable*> deleteTables(TLookupListForm& List) {
    TDataModule1& module = dataModule();
    switch (List.Descriptor().Delete) {
    case TListDelete::Patient:
        return {List.Table(), module.SalesTable, module.IncidentTable, module.RecallTable};
    case TListDelete::Claim:
        return {List.Table(), module.InsDetailTable};
    default:
        return {List.Table()};
    }
}

}  // namespace

void newListRecord(TLookupListForm& List) {
    TTable* table = List.Table();
    // Nothing happens when the list has no table or the table is closed.
    if (!table || !table->Active())
        return;
    const TListDescriptor& d = List.Descriptor();
    switch (d.New) {
    case TListNew::None:
        break;
    case TListNew::Patient:
        patientNew(List, false);
        break;
    case TListNew::PatientSelect:
        patientNew(List, true);
        break;
    case TListNew::Plain:
        plainNew(List, d.NewTag);
        break;
    case TListNew::Coded:
        codedNew(List);
        break;
    case TListNew::Claim:
        claimNew(List);
        break;
    }
}

void deleteListRecord(TLookupListForm& List) {
    // An empty list, or a list without a delete kind, returns before any check or question.
    if (List.empty() || List.Descriptor().Delete == TListDelete::None)
        return;
    // Refused for another window's typing before the question, not after it.
    if (refusedForOthersTyping(deleteTables(List)))
        return;
    switch (List.Descriptor().Delete) {
    case TListDelete::None:
        break;
    case TListDelete::Plain:
        List.Table()->Delete();
        break;
    case TListDelete::Patient:
        patientDelete(List);
        break;
    case TListDelete::Claim:
        claimDelete(List);
        break;
    case TListDelete::Item:
        itemDelete(List);
        break;
    }
}

// ---- Receipts ----

namespace {

std::string receiptPatient() {
    // The receipt header is the first temporary table; the patient is empty when it is closed or
    // has no record.
    TTable* header = dataModule().Temp1Table;
    if (!header->Active() || header->IsEmpty())
        return "";
    return TrimBlanks(fieldText(header, "PatID"));
}

void receiptOrder(TLookupListForm& List) {
    // The scope is cleared before switching to receipt order, so the list shows the whole sales
    // file and not one patient's receipts.
    dataModule().SalesXbase->SetScope("", "");
    List.SortComboBox->SetText("Receipt");
    List.setOrder("Receipt", true);
}

}  // namespace

void receiptListStart(TLookupListForm& List) {
    // With a patient on the receipt, the list opens in account order scoped to that patient;
    // without one, it opens in receipt order.
    if (receiptPatient().empty()) {
        receiptOrder(List);
        return;
    }
    List.SortComboBox->SetText("Account");
    receiptListSort(List, "Account");
}

bool receiptListSort(TLookupListForm& List, const std::string& Text) {
    std::string upper = Text;
    // The sort text is upper-cased, so "account", "Account" and "ACCOUNT" choose the same order.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "ACCOUNT") {
        const std::string patient = receiptPatient();
        // Account order without a patient is refused with a message and falls back to receipt
        // order; false tells the caller the chosen order was not applied.
        if (patient.empty()) {
            MessageDlg(SReceiptSortNeedsPatient, mtInformation, {mbOK});
            receiptOrder(List);
            return false;
        }
        List.Table()->SetIndexName("PatID");
        // Low and high bounds are the same padded patient ID, so only that patient's receipts are
        // listed, and First moves to the top of them.
        dataModule().SalesXbase->SetScope(AppUtils::PadLeft(patient, 10), AppUtils::PadLeft(patient, 10));
        List.Table()->First();
        return true;
    }
    if (upper == "RECEIPT") {
        receiptOrder(List);
        return true;
    }
    // Any sort text other than the two handled here is left to the caller and reported as not
    // applied.
    return false;
}

void receiptListClosing(TLookupListForm&) {
    // The sales scope is cleared when the list closes, so the sales table is left unscoped for its
    // next use.
    if (dataModule().SalesTable->Active())
        dataModule().SalesXbase->SetScope("", "");
}

// ---- Select ----

void selectPatientIntoReceipt(TLookupListForm& List) {
    TDataModule1& module = dataModule();
    TTable* patient = List.Table();
    TTable* header = module.Temp1Table;
    // The patient comes with its last exam or not at all: finding the exam
    // moves the exam table, which an exam typed in another window holds.
    // The list closes first, so the words are those for the receipt the
    // user is left at.
    if (!othersTypingNotice({module.IncidentTable}).empty()) {
        List.Close();
        refusedForOthersTyping({module.IncidentTable}, "The receipt's patient was not changed.");
        return;
    }
    // The header is put in edit, filled field by field and posted once, so the new patient's
    // fields replace the old ones together.
    header->Edit();
    copyField(patient, "ID", header, "PATID");
    for (const char* field : {"Name", "Addr", "City", "State", "Zip"})
        copyField(patient, field, header, field);
    header->FieldByName("BillInsur")->SetAsBoolean(patient->FieldByName("BillInsur")->AsBoolean());
    header->FieldByName("Terms")->SetAsInteger(patient->FieldByName("Terms")->AsInteger());
    // The patient's last exam, or none: never an exam of the patient chosen before.
    const std::string exam = PatientExams::last(module, TrimBlanks(fieldText(patient, "ID")));
    if (exam.empty())
        header->FieldByName("Incident")->Clear();
    else
        header->FieldByName("Incident")->SetAsString(exam);
    header->Post();
    List.Close();
}

void selectPatientForPayment(TLookupListForm& List) {
    // The balances-due callback is optional; when it is not set, the list only closes.
    if (listSelection().AddBalancesDue)
        listSelection().AddBalancesDue();
    List.Close();
}

void selectPatientIntoClaim(TLookupListForm& List) {
    TDataModule1& module = dataModule();
    TTable* patient = List.Table();
    TTable* claim = module.InsTable;
    claim->Edit();
    // The account is written as an integer, taken from the patient ID's integer form.
    claim->FieldByName("Pat_ID")->SetAsInteger(patient->FieldByName("ID")->AsInteger());
    const std::string hcfaName = TrimBlanks(fieldText(patient, "HCFAPName"));
    // A blank claim name from the patient's HCFA name falls back to the record name.
    claim->FieldByName("Pat_Name")->SetAsString(hcfaName.empty() ? fieldText(patient, "RecName") : hcfaName);
    const std::pair<const char*, const char*> fields[] = {{"HCFAPAddr", "Pat_Addrs"}, {"HCFAPCity", "Pat_City"},
                                                          {"HCFAPState", "Pat_State"}, {"HCFAPZip", "Pat_Zip"},
                                                          {"Sex", "Pat_Sex"},          {"Phone1", "Pat_Phone"}};
    for (const auto& [from, to] : fields)
        copyField(patient, from, claim, to);
    TField* birth = patient->FieldByName("BirthDate");
    // A birth date that is blank or null clears the claim's birth date instead of writing a date.
    if (TrimBlanks(birth->AsString()).empty() || birth->IsNull())
        claim->FieldByName("Pat_Birth")->Clear();
    else
        claim->FieldByName("Pat_Birth")->SetAsDateTime(birth->AsDateTime());
    claim->FieldByName("AcptAssign")->SetAsBoolean(patient->FieldByName("AcptAssign")->AsBoolean());
    // The claim is committed through the claims engine before the list closes.
    module.InsXbase->Commit();
    List.Close();
}

void selectReceiptNumber(TLookupListForm& List) {
    // The receipt number is trimmed, then padded to ten characters: "123" becomes seven blanks
    // followed by "123".
    listSelection().SelectedReceipt = AppUtils::PadLeft(TrimBlanks(fieldText(List.Table(), "Receipt")), 10);
    List.Close();
}

void selectPaymentID(TLookupListForm& List) {
    // The payment ID is stored exactly as the field shows it, untrimmed and unpadded.
    listSelection().SelectedPaymentID = fieldText(List.Table(), "ID");
    List.Close();
}

void selectDepositID(TLookupListForm& List) {
    listSelection().SelectedDepositID = fieldText(List.Table(), "ID");
    List.Close();
}

namespace {

void copyCarrier(TTable* Carrier, TTable* Target) {
    // The target is put in edit and left there without a Post.
    Target->Edit();
    const std::pair<const char*, const char*> fields[] = {{"Name", "Car_Name"},   {"Addr", "Car_Addr1"},
                                                          {"Addr2", "Car_Addr2"}, {"City", "Car_City"},
                                                          {"State", "Car_State"}, {"Zip", "Car_Zip"},
                                                          {"Phone", "Car_Phone"}};
    for (const auto& [from, to] : fields)
        copyField(Carrier, from, Target, to);
}

}  // namespace

void selectCarrierIntoClaim(TLookupListForm& List) {
    copyCarrier(List.Table(), dataModule().InsTable);
    List.Close();
}

void selectCarrierIntoPatient(TLookupListForm& List) {
    copyCarrier(List.Table(), dataModule().PatientTable);
    List.Close();
}

void selectItemIntoReceiptLine(TLookupListForm& List) {
    TTable* item = List.Table();
    TTable* line = dataModule().Temp2Table;
    // The receipt line is put in edit and left there without a Post; the item's sell price and
    // taxed flag become the line's price and tax.
    line->Edit();
    copyField(item, "ID", line, "Code");
    copyField(item, "Desc", line, "Desc");
    line->FieldByName("Price")->SetAsFloat(item->FieldByName("Sell")->AsFloat());
    line->FieldByName("Tax")->SetAsBoolean(item->FieldByName("Taxed")->AsBoolean());
    List.Close();
}

// One function-local selection exists for the whole program, created on its first call; the Select
// functions write its fields and their callers read them.
TListSelection& listSelection() {
    static TListSelection selection;
    return selection;
}
