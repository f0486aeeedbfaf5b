/*
 * Holds the field layouts of the six scratch tables and remakes them. Recreate removes a table's
 * old .dbf, .nsx and .smt in turn, stopping at the first file that stays, then writes the empty
 * table through Schemas::writeEmptyTable. A failure is put in words with the file named in its
 * table's own spelling (shownName), then raised or shown as TRefused says. Reopen wraps Recreate
 * between closing and opening the dataset. Recreate and Commit each clear the os layer's recorded
 * file failure before their own steps, so the failure they report is one of those steps.
 */
#include "app/ScratchTables.h"

#include <cerrno>
#include <optional>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "ui/Dialogs.h"
#include "xbase/Xbase.h"

namespace {

// Each entry is name, type letter, width and decimals: Tendered, "N" 10 with 2 decimals, holds
// amounts up to 9999999.99.
constexpr TFieldSchema Temp1Fields[] = {
    {"Receipt", "C", 10, 0}, {"Date", "D", 8, 0},     {"PatID", "N", 10, 0},     {"Name", "C", 30, 0},
    {"Addr", "C", 30, 0},    {"City", "C", 20, 0},    {"State", "C", 2, 0},      {"Zip", "C", 10, 0},
    {"Emply", "C", 4, 0},    {"PaidWith", "C", 6, 0}, {"Tendered", "N", 10, 2},  {"Status", "C", 1, 0},
    {"BillInsur", "L", 1, 0}, {"Incident", "N", 4, 0}, {"Terms", "N", 3, 0},
};

// Fields 1-8 are the sale, the rest the line's laboratory order.
constexpr TFieldSchema Temp2Fields[] = {
    {"Receipt", "C", 10, 0},   {"Item", "N", 2, 0},       {"Qty", "N", 6, 2},        {"Code", "C", 10, 0},
    {"Desc", "C", 30, 0},      {"Price", "N", 10, 2},     {"Cost", "N", 11, 2},      {"Tax", "L", 1, 0},
    {"TYPE", "C", 1, 0},       {"RX", "C", 2, 0},         {"SPHERE_R", "C", 6, 0},   {"SPHERE_L", "C", 6, 0},
    {"CYLINDER_R", "C", 6, 0}, {"CYLINDER_L", "C", 6, 0}, {"AXIS_R", "C", 3, 0},     {"AXIS_L", "C", 3, 0},
    {"PRISM_R", "C", 5, 0},    {"PRISM_L", "C", 5, 0},    {"ADD_R", "C", 5, 0},      {"ADD_L", "C", 5, 0},
    {"BASE_R", "C", 4, 0},     {"BASE_L", "C", 4, 0},     {"DEC_IN_R", "C", 5, 0},   {"DEC_IN_L", "C", 5, 0},
    {"DEC_OUT_R", "C", 5, 0},  {"DEC_OUT_L", "C", 5, 0},  {"SEG_HEIGHT", "C", 5, 0}, {"SEG_WIDTH", "C", 5, 0},
    {"INSET_R", "C", 4, 0},    {"INSET_L", "C", 4, 0},    {"TOT_INS_R", "C", 4, 0},  {"TOT_INS_L", "C", 4, 0},
    {"BC_R", "C", 4, 0},       {"BC_L", "C", 4, 0},       {"DIA_R", "C", 4, 0},      {"DIA_L", "C", 4, 0},
    {"CL_TYPE", "C", 30, 0},   {"FRAM_STYLE", "C", 30, 0}, {"FRAM_COLOR", "C", 30, 0}, {"TINT", "C", 20, 0},
    {"TEMP_LGTH", "C", 3, 0},  {"Notes", "M", 10, 0},     {"ORDRD_FROM", "C", 3, 0}, {"PROMISED", "D", 8, 0},
    {"MAIL", "D", 8, 0},       {"CASE", "D", 8, 0},       {"SIZE", "C", 5, 0},       {"B", "C", 2, 0},
    {"ED", "C", 2, 0},         {"PD", "C", 5, 0},         {"DPD_TOT", "N", 4, 1},    {"DPD_R", "N", 4, 1},
    {"DPD_L", "N", 4, 1},      {"NPD_TOT", "N", 4, 1},    {"NPD_R", "N", 4, 1},      {"NPD_L", "N", 4, 1},
    {"STRAIT_TOP", "L", 1, 0}, {"ROUND_SEG", "L", 1, 0},  {"TRIFOCAL", "L", 1, 0},   {"BLENDED", "L", 1, 0},
    {"PROGRESSIV", "L", 1, 0}, {"EXECUTIVE", "L", 1, 0},  {"UV_PROTECT", "L", 1, 0}, {"SCRATCH_CT", "L", 1, 0},
    {"HIGH_INDEX", "L", 1, 0}, {"ANTI_REFLC", "L", 1, 0}, {"PGX", "L", 1, 0},        {"TRANSITION", "L", 1, 0},
    {"GLASS", "L", 1, 0},      {"PLASTIC", "L", 1, 0},    {"CC_R", "C", 15, 0},      {"CC_L", "C", 15, 0},
    {"DOCTOR", "C", 12, 0},    {"EXPECTED", "D", 8, 0},   {"CL_DW", "L", 1, 0},      {"CL_EW", "L", 1, 0},
    {"CL_GP", "L", 1, 0},      {"CL_DISP", "L", 1, 0},    {"CL_TORIC", "L", 1, 0},   {"CL_TINT", "C", 20, 0},
    {"CL_INS", "L", 1, 0},     {"CL_TRAIN", "L", 1, 0},   {"CL_WRNTY", "L", 1, 0},   {"VENDOR", "C", 10, 0},
    {"CHECKED", "C", 10, 0},   {"LensMatl", "C", 15, 0},
};

// The payment header: the Temp4 events rewrite TOTALPAID and CREDITAPP here after each
// distribution row is posted.
constexpr TFieldSchema Temp3Fields[] = {
    {"DATE", "D", 8, 0},       {"PATID", "N", 10, 0},     {"NAME", "C", 30, 0},      {"PAIDWITH", "C", 6, 0},
    {"AMOUNT", "N", 10, 2},    {"CHECKNO", "C", 10, 0},   {"BALANCE", "N", 10, 2},   {"PYMTAPP", "N", 10, 2},
    {"CREDITAPP", "N", 10, 2}, {"TOTALPAID", "N", 10, 2}, {"CREDIT", "N", 10, 2},    {"TENDERED", "N", 10, 2},
    {"CHANGE", "N", 10, 2},
};

// One row per receipt the payment may go to: a row whose BALANCE is below 0 is a credit, and
// paying into it lowers CREDITAPP.
constexpr TFieldSchema Temp4Fields[] = {
    {"DATE", "D", 8, 0},    {"RECEIPT", "C", 10, 0}, {"AMOUNT", "N", 10, 2},
    {"BALANCE", "N", 10, 2}, {"PAYMENT", "N", 10, 2},
};

constexpr TFieldSchema Temp5Fields[] = {
    {"Date", "D", 8, 0},
    {"CoinTotal", "N", 10, 2},
    {"BatchNo", "C", 10, 0},
};

// The deposit's candidate payments; the deposit grid cancels inserts once its row limit is
// reached.
constexpr TFieldSchema Temp6Fields[] = {
    {"Date", "D", 8, 0},     {"PaymentID", "N", 10, 0}, {"Name", "C", 30, 0}, {"Type", "C", 6, 0},
    {"Number", "C", 10, 0},  {"Amount", "N", 10, 2},    {"Tag", "L", 1, 0},   {"PatID", "N", 10, 0},
};

// Each file's one spelling, given it at its creation and in every message;
// each begins with a capital, as it must where a message's sentence begins
// with the file.
constexpr TTableSchema ScratchTableList[] = {
    {"TEMP1.DBF", Temp1Fields}, {"TEMP2.DBF", Temp2Fields}, {"Temp3.dbf", Temp3Fields},
    {"Temp4.dbf", Temp4Fields}, {"TEMP5.DBF", Temp5Fields}, {"TEMP6.DBF", Temp6Fields},
};

// The name the program gives the scratch file at Path: its table's own
// spelling, the extension cased as the table's ("TEMP2.SMT"). Empty for a
// file of no scratch table.
std::string shownName(const std::string& Path) {
    // A file of the same name outside the scratch folder is not a scratch table's file and gets no
    // name.
    if (!ScratchTables::InFolder(Path))
        return "";
    const std::string name = os::ExtractFileName(Path);
    for (const TTableSchema& layout : ScratchTableList) {
        const std::string table = layout.FileName;
        // Base names compare without case: "temp2.smt" on the disk matches "TEMP2.DBF".
        if (!SameText(os::ChangeFileExt(name, ""), os::ChangeFileExt(table, "")))
            continue;
        const std::string own = os::ExtractFileExt(table);
        const std::string extension = os::ExtractFileExt(name);
        // "TEMP2.DBF" has an upper-case ".DBF", so "temp2.smt" is named "TEMP2.SMT"; "Temp3.dbf"
        // has ".dbf", so "TEMP3.NSX" is named "Temp3.nsx".
        return os::ChangeFileExt(table, own == UpperCase(own) ? UpperCase(extension) : LowerCase(extension));
    }
    return "";
}

std::string describe(const os::FileFailure& Failure) {
    // The name passed is empty when the failed path is not a scratch table's file.
    return os::DescribeFileFailure(Failure, shownName(Failure.path));
}

// Removes a scratch table's old file; the failure when it stays, which a
// create would only meet ("File exists").
std::optional<os::FileFailure> removeOld(const std::string& File) {
    // No old file to remove counts as removed: ENOENT is not a failure.
    if (os::RemoveFile(os::MapPath(File)) || errno == ENOENT)
        return std::nullopt;
    return os::FirstFileFailure();
}

}  // namespace

namespace ScratchTables {

// Each accessor indexes ScratchTableList, so reordering that list changes which layout each
// returns.
const TTableSchema& Temp1() { return ScratchTableList[0]; }
const TTableSchema& Temp2() { return ScratchTableList[1]; }
const TTableSchema& Temp3() { return ScratchTableList[2]; }
const TTableSchema& Temp4() { return ScratchTableList[3]; }
const TTableSchema& Temp5() { return ScratchTableList[4]; }
const TTableSchema& Temp6() { return ScratchTableList[5]; }
std::span<const TTableSchema> Tables() { return ScratchTableList; }

// The path is left unmapped; removeOld and InFolder map it through os::MapPath.
std::string FileName(const TTableSchema& Layout) { return std::string(Folder) + "\\" + Layout.FileName; }

bool InFolder(const std::string& Path) {
    // The folder part keeps its trailing delimiter and both sides are compared without case.
    return SameText(os::ExtractFilePath(Path), os::IncludeTrailingPathDelimiter(os::MapPath(Folder)));
}

bool Recreate(TXbase* Engine, const TTableSchema& Layout, TRefused Refused) {
    os::ForceDirectories(os::MapPath(Folder));
    // Clearing first means FirstFileFailure reports this call's first failure and not one left
    // over from earlier.
    os::ClearFileFailure();
    const std::string table = FileName(Layout);
    std::optional<os::FileFailure> failure;
    // Once one removal fails the rest are skipped, so the kept failure is the old file that stayed
    // and never the later create's "File exists".
    for (const char* extension : {".dbf", ".nsx", ".smt"})
        if (!failure)
            failure = removeOld(os::ChangeFileExt(table, extension));
    if (!failure) {
        if (Schemas::writeEmptyTable(Engine, Layout, table))
            return true;
        // When no failure was recorded the optional stays empty and why becomes empty text.
        failure = os::FirstFileFailure();
    }
    const std::string why = failure ? describe(*failure) : "";
    if (Refused == TRefused::Raise)
        throw EInOutError(why, failure ? failure->error : 0);
    ShowMessage(Schemas::createFailed(why));
    return false;
}

bool Reopen(TTable* Table, TXbase* Engine, const TTableSchema& Layout, TRefused Refused) {
    Table->Close();
    // Cleared so the reopened table is in record order and does not look for the index file
    // Recreate has just deleted.
    Table->SetIndexName("");
    if (!Recreate(Engine, Layout, Refused))
        return false;
    // Reached only after a successful recreate; on failure the table stays closed.
    Table->Open();
    return true;
}

void Commit(TXbase* Engine) {
    // Cleared so that only a failure of this commit's writes is raised.
    os::ClearFileFailure();
    Engine->Commit();
    if (const auto failure = os::FirstFileFailure())
        throw EInOutError(describe(*failure), failure->error);
}

}  // namespace ScratchTables
