/*
 * Lists, for each company table file, the index tags its structural index must hold, each with its
 * key expression in the engine's xBase dialect, and looks tables and tags up by name. The entries
 * live in static constant arrays, so the pointers and the span handed out stay valid for the whole
 * program. Names are matched without regard to case, so a table named as it was opened, such as
 * "PATIENT.DBF", finds the "Patient.dbf" entry.
 */
#include "app/IndexCatalog.h"

#include <strings.h>

namespace {

// The two phone tags are the ones an incoming call seeks a number by. OpenBalance has the same key
// as RecName and differs only by its condition (Balance <> 0.0).
constexpr TIndexTagDef PatientTags[] = {
    {"RecName", "upper(RecName)", "", false},
    {"ID", "id", "", false},
    {"Birthday", "substr(dtoc(birthdate),1,5)", "", false},
    {"OpenBalance", "upper(RecName)", "(Balance <> 0.0)", false},
    {"Phone1", "phone1", "", false},
    {"Phone2", "phone2", "", false},
};

constexpr TIndexTagDef SalesTags[] = {
    {"Receipt", "receipt", "", false},
    {"PatID", "patid", "", false},
    {"Incident", "str(patid,10,0) + str(incident,4,0)", "", false},
    {"OpenBalance", "dtos(Date)", "(Balance <> 0.0)", false},
    {"DateDue", "descend(dtos(DueDate))", "(Balance <> 0.0)", false},
    {"Date", "dtos(Date)", "", false},
    {"Personnel", "Emply + dtos(date)", "", false},
};

constexpr TIndexTagDef SalesDtlTags[] = {
    {"Receipt", "receipt", "", false},
    {"ItemNo", "itemno", "", false},
};

constexpr TIndexTagDef AcctTags[] = {
    {"Name", "name", "", false},
    {"ID", "id", "", false},
};

constexpr TIndexTagDef PersonneTags[] = {
    {"RecName", "upper(recname)", "", false},
    {"ID", "id", "", false},
};

constexpr TIndexTagDef LedgerTags[] = {
    {"ID", "id", "", false},
    {"Account", "account", "", false},
    {"Date", "date", "", false},
    {"AcctNo", "acctno + str(account,10,0) + dtos(date)", "", false},
};

// The procedure and the diagnosis code lists are ordered alike.
constexpr TIndexTagDef CodeListTags[] = {
    {"ID", "id", "", false},
    {"Category", "upper(category) + upper(Desc)", "", false},
    {"Desc", "upper(desc)", "", false},
};

constexpr TIndexTagDef IncidentTags[] = {
    {"ID", "str(account,10,0) + str(id,4,0)", "", false},
};

constexpr TIndexTagDef ItemTags[] = {
    {"ID", "upper(id)", "", false},
    {"Category", "category+upper(id)", "", false},
    {"Desc", "desc", "", false},
    {"UCategory", "category", "", true},
    {"Reorder", "upper(vendor) + upper(category) + upper(manf) + upper(id)",
     "CtrlItem .and. (QtyOnHand <= ReorderPt)", false},
    {"CtrlItem", "upper(vendor) + upper(category) + upper(manf) + upper(id)", "CtrlItem", false},
};

constexpr TIndexTagDef PymtTags[] = {
    {"ID", "id", "", false},
    {"Deposited", "dtos(Date)", "(.not. Deposited)", false},
    {"Date", "dtos(Date)+str(id,10,0)", "", false},
    {"Name", "upper(Name)", "", false},
};

constexpr TIndexTagDef PymtDtlTags[] = {
    {"PaymentID", "PaymentID", "", false},
    {"Receipt", "receipt", "", false},
};

constexpr TIndexTagDef DepositTags[] = {
    {"ID", "id", "", false},
    {"Date", "dtos(Date)+str(id,10,0)", "", false},
};

constexpr TIndexTagDef DeposDtlTags[] = {
    {"DepositID", "depositid", "", false},
    {"PaymentID", "paymentid", "", false},
};

constexpr TIndexTagDef InsTags[] = {
    {"ID", "id", "", false},
    {"Date", "dtos(Date)+str(id,10,0)", "", false},
    {"Name", "upper(Pat_Name)", "", false},
    {"NotSubmit", "id", "Empty(Ebilled) .and. Empty(Printed)", false},
    {"Receipt", "Receipt", "", false},
};

constexpr TIndexTagDef InsDtlTags[] = {
    {"ID", "id", "", false},
};

constexpr TIndexTagDef InsCompTags[] = {
    {"ID", "id", "", false},
    {"Name", "upper(name)+upper(state)+upper(city)", "", false},
    {"State", "upper(state)+upper(city)", "", false},
};

constexpr TIndexTagDef LabRxTags[] = {
    {"ID", "receipt + str(item,2,0)", "", false},
};

constexpr TIndexTagDef RecallTags[] = {
    {"PatientID", "str(patientid,10,0) + dtos(Date)", "", false},
    {"Date", "dtos(Date)", "", false},
};

constexpr TIndexTagDef CalendarTags[] = {
    {"Date", "date", "", false},
};

// For the time "12:15P" the key part is "P" followed by "00:15P", so a quarter past noon sorts
// before "01:00P". The Resource tag puts the resource between the date and the time.
constexpr TIndexTagDef ScheduleTags[] = {
    // The AM/PM letter first, then the time with the 12 o'clock hour as 00.
    {"Date", "dtos(Date) + substr(time,6,1) + iif(substr(time,1,2) = \"12\", \"00\"+ substr(time,3,4),time)", "",
     false},
    {"Resource",
     "dtos(Date) + Resource + substr(time,6,1) + iif(substr(time,1,2) = \"12\", \"00\"+ substr(time,3,4),time)", "",
     false},
};

constexpr TIndexTagDef PatternTags[] = {
    {"ID", "upper(id)", "", false},
    {"Manf", "upper(manf)", "", false},
    {"Desc", "upper(desc)", "", false},
    {"Loc", "upper(loc)", "", false},
};

// Each entry names its file, a display name and its tag array; CptCode and DiagCode point at the
// same array.
constexpr TIndexedTable Catalogue[] = {
    {"Patient.dbf", "Patients", PatientTags, 5, 0},
    {"Sales.dbf", "Sales", SalesTags, 10, 0},
    {"SalesDtl.dbf", "SalesDtl", SalesDtlTags, 17, 15},
    {"Acct.dbf", "Account", AcctTags, 20, 0},
    {"Personne.dbf", "Personnel", PersonneTags, 25, 0},
    {"Ledger.dbf", "Ledger", LedgerTags, 30, 0},
    {"CptCode.dbf", "CPTCode", CodeListTags, 34, 0},
    {"DiagCode.dbf", "DiagCode", CodeListTags, 35, 0},
    {"Incident.dbf", "Incident", IncidentTags, 40, 0},
    {"Item.dbf", "Item", ItemTags, 45, 0},
    {"Pymt.dbf", "Pymt", PymtTags, 50, 0},
    {"PymtDtl.dbf", "PymtDtl", PymtDtlTags, 55, 0},
    {"Deposit.dbf", "Deposit", DepositTags, 60, 0},
    {"DeposDtl.dbf", "DeposDtl", DeposDtlTags, 65, 0},
    {"Ins.dbf", "Insurance Claim", InsTags, 70, 0},
    {"InsDtl.dbf", "Insurance Claim Detail", InsDtlTags, 75, 0},
    {"InsComp.dbf", "Insurance Companies", InsCompTags, 80, 0},
    {"LabRx.dbf", "Lab Rx", LabRxTags, 90, 0},
    {"Recall.dbf", "Recall", RecallTags, 92, 0},
    {"Calendar.dbf", "Calendar", CalendarTags, 93, 0},
    {"Schedule.dbf", "Schedule", ScheduleTags, 94, 0},
    {"Pattern.dbf", "Pattern", PatternTags, 95, 0},
};
// strcasecmp compares byte by byte and ignores ASCII case, so file and tag names match however
// they are capitalized.
bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

namespace IndexCatalog {

// The span views the static array, so callers may keep it.
std::span<const TIndexedTable> Tables() { return Catalogue; }

// A linear search that returns the first entry whose file name matches. It returns null for a file
// the catalogue does not list, which the index check treats as having no tags to check.
const TIndexedTable* findTable(const std::string& FileName) {
    for (const TIndexedTable& table : Catalogue)
        if (sameText(FileName, table.FileName))
            return &table;
    return nullptr;
}

// Returns null both when the table is unknown and when it lacks the tag; otherwise the pointer
// points into the table's tag array.
const TIndexTagDef* FindTag(const std::string& FileName, const std::string& TagName) {
    const TIndexedTable* table = findTable(FileName);
    if (!table)
        return nullptr;
    for (const TIndexTagDef& tag : table->Tags)
        if (sameText(TagName, tag.TagName))
            return &tag;
    return nullptr;
}

}  // namespace IndexCatalog
