/*
 * Builds company data folders for tests on real files: each company table is created from the
 * program's schema, Acct gets the program's default accounts, every catalogue tag is built, and
 * fixture records are appended through the xbase work-area calls. Helpers that touch records
 * (WithTable, tagOrders, NumbersHeldTwice) open the table in the area xb_Select(0) gives and then
 * reselect the area it returned, so the caller's current area is left as it was.
 * TagsUnlikeFreshBuild rebuilds each table's tags on a copy in a temporary folder and compares
 * them with the live ones, tag by tag. TestCompany registers a company, makes its tables and tags,
 * and removes all of it on destruction.
 */
#include "support/CompanyFixture.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <stdexcept>

#include "app/IndexCatalog.h"
#include "app/InstallLayout.h"
#include "app/ProgramBuild.h"
#include "app/Schemas.h"
#include "app/Settings.h"
#include "base/IniFiles.h"
#include "data/DbTables.h"
#include "os/Paths.h"
#include "xbase/EngineGlue.h"
#include "xbase/FTS32.h"
#include "xbase/Xbase.h"
#include "xbengine/XbEngine.h"

namespace {

// Every fixture failure surfaces as std::runtime_error carrying a message that names the table,
// tag or field involved.
void Fail(const std::string& what) { throw std::runtime_error(what); }

// Opens a table of the folder exclusively in a work area of its own and
// closes it again after the action, leaving the caller's area selected.
template <class Action>
void WithTable(const std::string& DataDirectory, const std::string& FileName, Action action) {
    // The area returned here is reselected on every way out: after a failed open, after a throwing
    // action and after a normal end.
    int previous = xb_Select(0);
    std::string path = Schemas::tableFileName(DataDirectory, FileName);
    // A zero return from xb_Use means the open failed; the area is restored here because the try
    // block below does not cover this path.
    if (xb_Use(path.c_str(), "FIXTURE", XB_EXCLUSIVE, XB_DRIVER_NSX) == 0) {
        xb_Select(previous);
        Fail("cannot open " + path);
    }
    try {
        action();
    } catch (...) {
        xb_Close();
        xb_Select(previous);
        throw;
    }
    xb_Close();
    xb_Select(previous);
}

}  // namespace

namespace CompanyFixture {

void CreateTable(const std::string& DataDirectory, const std::string& FileName) {
    // The schema is looked up by the given name, but the file is created under the schema's own
    // FileName, so the spelling on disk follows the schema.
    const TTableSchema* schema = Schemas::findTable(FileName);
    if (!schema)
        Fail("no company table " + FileName);
    TXbase engine(nullptr);
    if (!Schemas::CreateTable(&engine, *schema, Schemas::tableFileName(DataDirectory, schema->FileName)))
        Fail("cannot create " + FileName);
}

void CreateTables(const std::string& DataDirectory) {
    // ForceDirectories also makes missing parent folders, and the tables are created only once the
    // folder exists.
    if (!os::ForceDirectories(DataDirectory))
        Fail("cannot make " + DataDirectory);
    for (const TTableSchema& schema : Schemas::CompanyTables())
        CreateTable(DataDirectory, schema.FileName);
    // Acct is filled only after every table exists, through the program's own
    // appendDefaultAccounts on a TTable pointed at the folder with the NSX table type, so the
    // default accounts are the ones the program itself writes.
    registerEngineGlue();
    TTable accounts(nullptr);
    accounts.SetDatabaseName(DataDirectory);
    accounts.SetTableType(ttSXNSX);
    accounts.SetTableName("Acct");
    Schemas::appendDefaultAccounts(&accounts);
}

void BuildIndex(const std::string& DataDirectory, const std::string& FileName) {
    // A table missing from the index catalogue throws instead of being left without tags.
    const TIndexedTable* table = IndexCatalog::findTable(FileName);
    if (!table)
        Fail("no tags for " + FileName);
    WithTable(DataDirectory, FileName, [&] {
        // The empty index name ("") puts each tag into the table's own index file. Unique tags
        // pass 1, and the catalogue's condition becomes the tag's filter. The first refused tag
        // throws with xb_IndexError's code, and WithTable then closes the table.
        for (const TIndexTagDef& tag : table->Tags)
            if (xb_IndexTag("", tag.TagName, tag.Expression, tag.Unique ? 1 : 0, XB_ASCENDING, tag.Condition) == 0)
                Fail(FileName + ": tag " + tag.TagName + " refused, error " + std::to_string(xb_IndexError()));
    });
}

namespace {

// Every record number of each tag of a table in key order, deleted records included.
std::map<std::string, std::vector<int>> tagOrders(const std::string& table) {
    std::map<std::string, std::vector<int>> orders;
    const int previous = xb_Select(0);
    // Opened shared rather than exclusive. When the open fails, the map comes back empty, so
    // TagsUnlikeFreshBuild reports every freshly built tag of that table as missing.
    if (xb_Use(table.c_str(), "CHECKED", XB_SHARED, XB_DRIVER_NSX) == 0) {
        xb_Select(previous);
        return orders;
    }
    // With SET DELETED off, deleted records are walked and counted too. The earlier setting is
    // restored before the table closes.
    const int deleted = xb_SetDeleted(XB_OFF);
    // Tags are numbered from 1 up to the tag count. Each is walked from top to EOF and stored
    // under its name, so the comparison with a fresh build goes by tag name, not by position.
    for (int order = 1; order <= static_cast<int>(xb_SysProp(XB_SP_TAG_COUNT, 0)); ++order) {
        xb_SetOrder(order);
        std::vector<int>& recNos = orders[xb_TagName(order)];
        for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
            recNos.push_back(xb_RecNo());
    }
    xb_SetDeleted(deleted);
    xb_Close();
    xb_Select(previous);
    return orders;
}

std::string upper(std::string text) {
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
    // which is undefined.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<std::string> TagsUnlikeFreshBuild(const std::string& DataDirectory, const std::set<std::string>& Known) {
    namespace fs = std::filesystem;
    // The folder is mapped once, so the directory listing below and the table paths refer to the
    // same place on disk.
    const std::string folder = os::MapPath(DataDirectory);
    std::vector<std::string> unlike;
    for (const auto& table : IndexCatalog::Tables()) {
        const std::string path = os::MapPath(folder + "/" + table.FileName);
        // Known tables and tables whose file is not in the folder are passed over without a
        // message.
        if (Known.count(table.FileName) || !fs::exists(path))
            continue;
        // The table and its memo file, without its index, built anew.
        const fs::path fresh = fs::temp_directory_path() / ("fresh-tags-" + std::to_string(getpid()));
        fs::remove_all(fresh);
        fs::create_directories(fresh);
        // Stems and extensions are compared upper-cased, so "PATIENT.DBF" and "Patient.fpt" both
        // match the catalogue's "Patient.dbf". Only .NSX files are left behind, so the copy has
        // the table and its memo file but no index.
        const std::string stem = upper(fs::path(path).stem().string());
        for (const auto& entry : fs::directory_iterator(folder))
            if (upper(entry.path().stem().string()) == stem && upper(entry.path().extension().string()) != ".NSX")
                fs::copy_file(entry.path(), fresh / entry.path().filename());
        // BuildIndex opens the copy exclusively, while the live table is read shared by tagOrders.
        BuildIndex(fresh.string(), table.FileName);
        const auto now = tagOrders(path);
        const auto built = tagOrders(os::MapPath(fresh.string() + "/" + table.FileName));
        fs::remove_all(fresh);
        // Only tags of the fresh build are checked, so a tag found only in the live index file is
        // not reported. Example: the live order [1,2,3] against the fresh [2,1,3] gives "... holds
        // 3 entries where a fresh build holds 3 in another order".
        for (const auto& [tag, order] : built) {
            auto held = now.find(tag);
            if (held == now.end())
                unlike.push_back(std::string(table.FileName) + " has no tag " + tag);
            else if (held->second != order)
                unlike.push_back(std::string(table.FileName) + " tag " + tag + " holds " + std::to_string(held->second.size()) +
                                 " entries where a fresh build holds " + std::to_string(order.size()) +
                                 (held->second.size() == order.size() ? " in another order" : ""));
        }
    }
    return unlike;
}

std::vector<std::string> NumbersHeldTwice(const std::string& DataDirectory, const std::string& FileName,
                                          const std::string& Field) {
    const std::string table = os::MapPath(DataDirectory + "/" + FileName);
    const int previous = xb_Select(0);
    // A failed open comes back as a one-entry list rather than an exception, so a test expecting
    // an empty list fails and shows the message.
    if (xb_Use(table.c_str(), "NUMBERS", XB_SHARED, XB_DRIVER_NSX) == 0) {
        xb_Select(previous);
        return {"cannot open " + FileName};
    }
    std::vector<std::string> twice;
    std::set<std::string> seen;
    // Records are visited by physical number from 1 to RecCount through xb_Go, so no tag decides
    // the order.
    for (int n = 1; n <= xb_RecCount(); ++n) {
        xb_Go(n);
        const std::string number = xb_GetTrimString(Field.c_str());
        // Blank and "0" are treated as no number. Each repeat after the first is listed, so a
        // number held by three records gives two entries.
        if (!number.empty() && number != "0" && !seen.insert(number).second)
            twice.push_back(FileName + " " + Field + " " + number);
    }
    xb_Close();
    xb_Select(previous);
    return twice;
}

void BuildIndexes(const std::string& DataDirectory) {
    // Every catalogue table must exist in the folder; a missing one makes WithTable throw.
    for (const TIndexedTable& table : IndexCatalog::Tables())
        BuildIndex(DataDirectory, table.FileName);
}

void AppendRows(const std::string& DataDirectory, const std::string& FileName, const std::vector<Row>& Rows) {
    WithTable(DataDirectory, FileName, [&] {
        for (const Row& row : Rows) {
            // Each row is appended first and then filled field by field as text, so fields a row
            // leaves out stay blank. A refused append, or a field the table does not take, throws.
            if (xb_AppendEx() != XB_APPEND_DONE)
                Fail("append refused in " + FileName);
            for (const auto& [field, value] : row)
                if (xb_Replace(field.c_str(), XB_REPLACE_TEXT, value.c_str()) == 0)
                    Fail(FileName + ": cannot store " + field + " = " + value);
        }
        // One commit follows all the rows, not one per row.
        xb_Commit();
    });
}

void DeleteRecords(const std::string& DataDirectory, const std::string& FileName, const std::vector<int>& RecNos) {
    WithTable(DataDirectory, FileName, [&] {
        for (int recNo : RecNos) {
            xb_Go(recNo);
            // Checking xb_RecNo after xb_Go makes a record number the table does not have throw,
            // instead of deleting whatever record the cursor is on.
            if (xb_RecNo() != recNo || xb_Delete() == 0)
                Fail(FileName + ": cannot delete record " + std::to_string(recNo));
        }
        xb_Commit();
    });
}

void AddMoneyFixture(const std::string& DataDirectory) {
    AppendRows(DataDirectory, "Patient.dbf",
               {{{"ID", "7"}, {"RECNAME", "SEVEN, PAT"}, {"NAME", "Pat Seven"}, {"BALANCE", "0"}, {"TERMS", "30"}},
                {{"ID", "8"}, {"RECNAME", "EIGHT, PAT"}, {"NAME", "Pat Eight"}, {"BALANCE", "0"}, {"TERMS", "30"}}});
    AppendRows(DataDirectory, "Item.dbf",
               {{{"ID", "FRAME1"}, {"DESC", "Frame"}, {"SELL", "100.00"}, {"TAXED", "T"}, {"CTRLITEM", "F"}},
                {{"ID", "EXAM"}, {"DESC", "Eye exam"}, {"SELL", "50.00"}, {"TAXED", "F"}, {"CTRLITEM", "F"}},
                {{"ID", "LENS1"}, {"DESC", "Lens"}, {"SELL", "40.00"}, {"TAXED", "T"}, {"CTRLITEM", "T"},
                 {"QTYONHAND", "10"}}});
    // Opened in append mode: the file is created if it is missing, and each call adds another
    // [Configuration] section with CRLF line ends.
    std::ofstream ini(DataDirectory + "/Company.ini", std::ios::app);
    ini << "[Configuration]\r\nSalesTaxRate=5\r\n";
}

namespace {

// If a field appears more than once, the last value wins. A missing field comes back as all
// spaces. resize both pads and cuts, so "DOE, JANE" becomes 9 characters plus 21 spaces at width
// 30.
std::string Padded(const Row& Record, const std::string& Field, size_t Width) {
    std::string value;
    for (const auto& [name, text] : Record)
        if (name == Field)
            value = text;
    value.resize(Width, ' ');
    return value;
}

// The full-text key the program keeps for a patient record.
std::string PatientKey(const Row& Record) {
    // The key always has 30+30+20+20+11 = 111 characters. Only ASCII a-z are upper-cased.
    std::string key = Padded(Record, "RECNAME", 30) + Padded(Record, "ADDR", 30) + Padded(Record, "PHONE1", 20) +
                      Padded(Record, "PHONE2", 20) + Padded(Record, "SSN", 11);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

Row Exam(const char* Account, const char* ID, const char* Date, const char* Complaint) {
    // The three condition logicals are set to "F" explicitly rather than left blank.
    return {{"ACCOUNT", Account}, {"ID", ID}, {"FIRSTEXAM", Date}, {"COMPLAINT", Complaint},
            {"COND_EMPL", "F"}, {"COND_AUTO", "F"}, {"COND_ACCID", "F"}};
}

// Patient 1's last exam, filled in as an optician would.
Row AnnualExam() {
    // Account 1 with exam ID 7, which gives patient 1 the exams 1, 2 and 7.
    Row exam = Exam("1", "7", "20260201", "Annual exam");
    const Row findings{{"DOCTOR", "SMITH, ANNA OD"}, {"DIAG1", "367.1"}, {"DIAG2", "367.4"}, {"VU_R", "40"},
                       {"VU_L", "50"}, {"VU_B", "40"}, {"IE_CD_R", "0.3"}, {"IE_CD_L", "0.3"}, {"IOP", "16/17"},
                       {"SR_SPHERE", "-1.25"}, {"SR_CYL", "-0.50"}, {"SR_AXIS", "180"}, {"SR_ADD", "+1.75"},
                       {"SL_SPHERE", "-1.50"}, {"SL_CYL", "-0.25"}, {"SL_AXIS", "175"}, {"SL_ADD", "+1.75"},
                       {"DPD_TOT", "63"}, {"DPD_R", "31.5"}, {"DPD_L", "31.5"}, {"NSE_R", "J1"}, {"NSE_VA_R", "20"},
                       {"DSE_R", "-1.25 -0.50 x180"}, {"DSE_VA_R", "20"}, {"EXT_EXAM", "Clear, quiet"}};
    // The findings are appended after the base fields, so none of them replaces an Exam field.
    exam.insert(exam.end(), findings.begin(), findings.end());
    return exam;
}

}  // namespace

void AddPatientFixture(const std::string& DataDirectory) {
    // The same rows feed both Patient.dbf and Patient.ia in the same order. The n-th key therefore
    // matches record n only when Patient.dbf had no rows before this call.
    const std::vector<Row> patients{
        {{"ID", "1"}, {"INCIDENT", "0"}, {"RECNAME", "DOE, JANE"}, {"NAME", "Jane Doe"}, {"ADDR", "12 Elm Street"},
         {"CITY", "Springfield"}, {"STATE", "IL"}, {"ZIP", "62701"}, {"PHONE1DESC", "Home"}, {"PHONE1", "(217)555-0101"},
         {"PHONE2DESC", "Work"}, {"PHONE2", "(217)555-0102"},
         {"PHONE3DESC", "Cell"}, {"PHONE3", "(217)555-0103"}, {"PHONE4DESC", "Phone4"}, {"SSN", "123-45-6789"}, {"SEX", "Female"},
         {"BIRTHDATE", "19700315"}, {"FIRSTVISIT", "20200110"}, {"BALANCE", "0"}, {"TERMS", "30"},
         {"BILLINSUR", "T"}, {"ACPTASSIGN", "T"}, {"PATSIGONFI", "F"}, {"PAT_EMPLYD", "F"}, {"INSSIGONFI", "F"},
         {"OTHER_INS", "F"}, {"REL_TO_INS", "Self"}, {"PAT_STATUS", "Married"}, {"PLAN_TYPE", "Group Plan"},
         {"HCFAPNAME", "Doe, Jane Q"}, {"HCFAPADDR", "12 Elm Street"}, {"HCFAPCITY", "Springfield"},
         {"HCFAPSTATE", "IL"}, {"HCFAPZIP", "62701"}, {"PAT_STUDNT", ""}, {"INS_NAME", "Doe, John"},
         {"INS_ADDRS", "12 Elm Street"}, {"INS_CITY", "Springfield"}, {"INS_STATE", "IL"}, {"INS_ZIP", "62701"},
         {"INS_PHONE", "(217)555-0101"}, {"INS_BIRTH", "19680920"}, {"INS_SEX", "Male"}, {"INS_ID", "XJ1234567"},
         {"INS_GROUP", "G-4471"}, {"INS_PLAN", "Acme Gold"}, {"INS_EMPLR", "Springfield Mills"},
         {"CAR_NAME", "Acme Health"}, {"CAR_ADDR1", "PO Box 100"}, {"CAR_CITY", "Chicago"}, {"CAR_STATE", "IL"},
         {"CAR_ZIP", "60601"}, {"CAR_PHONE", "(312)555-0199"}},
        {{"ID", "2"}, {"INCIDENT", "0"}, {"RECNAME", "ROE, RICHARD"}, {"NAME", "Richard Roe"},
         {"ADDR", "4 Oak Avenue"}, {"CITY", "Shelbyville"}, {"STATE", "IL"}, {"PHONE1", "(217)555-0201"},
         {"BIRTHDATE", "19850704"}, {"BALANCE", "0"}, {"BILLINSUR", "F"}, {"OTHER_INS", "T"},
         {"OTH_NAME", "Rita Roe"}},
        {{"ID", "3"}, {"INCIDENT", "0"}, {"RECNAME", "POE, EDGAR"}, {"NAME", "Edgar Poe"},
         {"ADDR", "9 Raven Lane"}, {"BALANCE", "0"}, {"BILLINSUR", "F"}},
    };
    AppendRows(DataDirectory, "Patient.dbf", patients);
    AppendRows(DataDirectory, "Incident.dbf",
               {Exam("1", "1", "20240105", "Blurred vision"), Exam("1", "2", "20250110", "Headaches"),
                AnnualExam(), Exam("2", "1", "20230303", "New glasses"),
                Exam("2", "2", "20240404", "Dry eyes"), Exam("2", "5", "20250505", "Contact lens fitting"),
                {{"ACCOUNT", "9999999999"}, {"ID", "9999"}}});
    AppendRows(DataDirectory, "DiagCode.dbf",
               {{{"ID", "367.1"}, {"CATEGORY", "Refraction"}, {"DESC", "Myopia"}},
                {{"ID", "367.4"}, {"CATEGORY", "Refraction"}, {"DESC", "Presbyopia"}},
                {{"ID", "375.15"}, {"CATEGORY", "Lacrimal"}, {"DESC", "Tear film insufficiency"}}});
    AppendRows(DataDirectory, "Personne.dbf",
               {{{"ID", "1"}, {"RECNAME", "SMITH, ANNA OD"}, {"NAME", "Dr. Anna Smith"}},
                {{"ID", "2"}, {"RECNAME", "JONES, BEN OD"}, {"NAME", "Dr. Ben Jones"}}});
    // Jane Doe is due back twice; the others have no recalls.
    AppendRows(DataDirectory, "Recall.dbf",
               {{{"PATIENTID", "1"}, {"NAME", "DOE, JANE"}, {"DATE", "20260315"}, {"REASON", "Eye Exam"}},
                {{"PATIENTID", "1"}, {"NAME", "DOE, JANE"}, {"DATE", "20270110"}, {"REASON", "Contact Lens Exam"}}});
    // One schedule day, 03/10/2026: four items entered out of clock order, and its note.
    auto item = [](const char* Time, const char* Resource, const char* ResourceID, const char* Client,
                   const char* ClientID, const char* Note) {
        // Every item shares the date and a 00:30 allotment. Only time, resource, client and note
        // vary.
        return Row{{"DATE", "20260310"}, {"TIME", Time},       {"ALLOT", "00:30"},     {"RESOURCE", Resource},
                   {"RESOURCEID", ResourceID}, {"CLIENT", Client}, {"CLIENT_ID", ClientID}, {"NOTE", Note}};
    };
    // In clock order the items would run 12:15A, 09:00A, 12:30P, 01:00P; the record order here is
    // 12:30P, 09:00A, 12:15A, 01:00P.
    AppendRows(DataDirectory, "Schedule.dbf",
               {item("12:30P", "SMITH, ANNA OD", "1", "DOE, JANE", "1", "Annual exam"),
                item("09:00A", "JONES, BEN OD", "2", "ROE, RICHARD", "2", "Contact lens check"),
                item("12:15A", "SMITH, ANNA OD", "1", "POE, EDGAR", "3", "Emergency"),
                item("01:00P", "JONES, BEN OD", "2", "DOE, JANE", "1", "Frame pick-up")});
    AppendRows(DataDirectory, "Calendar.dbf", {{{"DATE", "20260310"}, {"NOTE", "Dr. Jones leaves at 3"}}});
    TFts fts(nullptr);
    // A nonzero return from CreateIndex throws before any key is added.
    if (fts.CreateIndex(DataDirectory + "/Patient.ia", 20, 3, 1, 1) != 0)
        throw std::runtime_error("Patient.ia cannot be made");
    // Keys are added in the same order the patient rows were appended.
    for (const Row& patient : patients)
        fts.Add(PatientKey(patient));
    fts.Close();
}

void AddItemFixture(const std::string& DataDirectory) {
    const std::pair<const char*, const char*> items[] = {
        {"DOCTOR", "Doctor Services"}, {"OPTICIAN", "Optician Services"},    {"FRAME", "Frame"},
        {"SPECLENS", "Spectacle Lens"}, {"CONTACT", "Contact Lens"},        {"OTHERSVC", "Other Services"},
        {"OTHERINV", "Other Inventory Item"}, {"ADJUST", "Adjustment"}};
    std::vector<Row> rows;
    for (const auto& [id, type] : items) {
        // Only FRAME gets the Frames category, stock figures and the control flag. Every other
        // item has zero on hand and no reorder point.
        const bool frame = std::string(id) == "FRAME";
        // Every row shares the same cost, price and descriptive fields, so items differ only by
        // ID, type and the FRAME-specific values.
        rows.push_back({{"ID", id},
                        {"ITEMTYPE", type},
                        {"CATEGORY", frame ? "Frames" : "Other"},
                        {"DESC", std::string(type) + " item"},
                        {"COLOR", "Tortoise"},
                        {"SIZE", "52-18"},
                        {"MANF", "Acme Optical"},
                        {"VENDOR", "Lens Supply Co"},
                        {"DISPLYLOC", "Wall 2"},
                        {"STOCKLOC", "Drawer 7"},
                        {"COST", "40.00"},
                        {"SELL", "89.95"},
                        {"QTYONHAND", frame ? "5" : "0"},
                        {"REORDERPT", frame ? "2" : "0"},
                        {"UNITMEAS", "Each"},
                        {"CTRLITEM", frame ? "T" : "F"},
                        {"TAXED", "T"},
                        {"CONSIGN", "F"},
                        {"RESTOCKED", "20260302"}});
    }
    AppendRows(DataDirectory, "Item.dbf", rows);
    // The sales line refers to the item by ITEMNO "FRAME", the ID given above.
    AppendRows(DataDirectory, "SalesDtl.dbf",
               {{{"RECEIPT", "101"}, {"ITEM", "1"}, {"ITEMNO", "FRAME"}, {"DESC", "Frame item"}, {"QTY", "1"},
                 {"PRICE", "89.95"}, {"AMOUNT", "89.95"}, {"TAXED", "T"}}});
}

// Takes the file name that Vo97Ini reports and returns it as mapped by TIniFile.
std::string WorkstationIniPath() { return TIniFile(Vo97Ini::File().FileName()).mappedPath(); }

}  // namespace CompanyFixture

TestCompany::TestCompany(std::string Name) : name_(std::move(Name)) {
    // The static counter gives Company1, Company2 and so on across the process.
    static int made = 0;
    if (name_.empty())
        name_ = "Company" + std::to_string(++made);
    dataDirectory_ = InstallLayout::companyDataFolder(name_);
    // An existing data folder throws rather than be filled and later removed by the destructor.
    if (os::DirectoryExists(dataDirectory_))
        Fail("company " + name_ + " exists already");
    // A folder is recorded only when this object made it, so the destructor never removes a folder
    // that was already there.
    for (const std::string& folder : {InstallLayout::companyFolder(), InstallLayout::DataFolder()})
        if (!os::DirectoryExists(folder) && os::ForceDirectories(folder))
            madeFolders_.push_back(folder);
    TSettingsFile registry = CompanyRegistry::File(name_);
    registry.Write(CompanyRegistry::CompanyFileName, name_);
    // The registry file records the program's current build alongside the company's file name.
    registry.Write(CompanyRegistry::Build, ProgramBuild);
    // Tables must exist before BuildIndexes, which opens each of them.
    CompanyFixture::CreateTables(dataDirectory_);
    CompanyFixture::BuildIndexes(dataDirectory_);
}

TestCompany::~TestCompany() {
    // Errors are collected in an error_code and ignored, so cleanup never throws from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dataDirectory_, ignored);
    std::filesystem::remove(InstallLayout::companyRegistryFileName(name_), ignored);
    for (const std::string& folder : madeFolders_)
        std::filesystem::remove(folder, ignored);  // only when empty
}

std::string TestCompany::File(const std::string& FileName) const {
    // A trailing delimiter is added before the file name is joined, and the whole path is mapped.
    return os::MapPath(os::IncludeTrailingPathDelimiter(dataDirectory_) + FileName);
}
