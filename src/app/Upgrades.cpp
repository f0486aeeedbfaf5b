#include "app/Upgrades.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/DataModule.h"
#include "app/ProgramBuild.h"
#include "app/Schemas.h"
#include "app/SpokenList.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "ui/Dialogs.h"
#include "xbase/Xbase.h"
#include "xbengine/DbfFile.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace {

// The states of one table's carry-over into its new layout, as
// carryStateOf reads them from the table's files, and what the upgrade does
// with each. A carry-over is recorded as under way by its record (the
// table's file name + ".carryover", made and on the disk before the
// carry-over first changes the table, removed once the table is in place;
// earlier builds named it + ".upgrading"), by the new table built aside
// (Patient.upgrading.dbf, with its memo file), or by a copy into the table's
// name (Patient.dbf.copying) that an earlier build left. While one is
// recorded the backup is the whole copy of the table.
//
// | state      | the files                                           | the upgrade                                  |
// |------------|-----------------------------------------------------|----------------------------------------------|
// | Current    | no record; the table whole in the current layout    | leaves it                                    |
// | Older      | no record; the table readable in an older layout    | carries it over, after the question          |
// | Unknown    | no record; the table readable in a layout the       | names it and changes nothing                 |
// |            | company's record does not take as an older one (a   |                                              |
// |            | newer build's field, a damaged field description)   |                                              |
// | Missing    | no record; no table file                            | makes it empty when new in its step, else    |
// |            |                                                     | names it and changes nothing                 |
// | Unreadable | no record; the table damaged or without its memo    | names it and changes nothing                 |
// | Held       | no record; another workstation holds it alone       | names it as open at another workstation,     |
// |            |                                                     | before any step                              |
// | AsideWhole | record; the table built aside, the table file gone  | gives it the table's name, then the record   |
// |            |                                                     | goes                                         |
// | InPlace    | record; nothing aside, the table in the current     | the record goes                              |
// |            | layout with every record of the backup              |                                              |
// | Unfinished | record; anything else                               | puts the table back from the backup and      |
// |            |                                                     | carries it over again                        |
//
// Without a record a table is taken as it is, whatever it holds beside an
// old backup: a cleared table holds fewer records than its backup too, and
// a damaged one is the shop's to see, not the backup's to replace.

constexpr TUpgradeStep AllSteps[] = {
    {"1002", {{{"Recall.dbf", "OldRecall"}}}},
    {"1008", {{{"Ledger.dbf", "OldLedger"}}}},
    // Calendar and schedule are new in this build; a company that has them already keeps their records.
    {"1009", {{{"Calendar.dbf", "OldCalendar", true}, {"Schedule.dbf", "OldSchedule", true}}}},
    {"1010", {{{"SalesDtl.dbf", "OldSalesDtl"}}}},
    {"1015", {{{"Sales.dbf", "OldSales"}, {"Pattern.dbf", "OldPattern", true}}}},
    {"1021", {{{"Incident.dbf", "oldIncident"}}}},
    {"1024", {{{"DeposDtl.dbf", "oldDeposDtl"}}}},
    {"Item", {{{"Item.dbf", "OldItem"}}}},
    {"LabRx", {{{"LabRx.dbf", "OldLabRx"}}}},
    {"Patient", {{{"Patient.dbf", "oldPatient"}}}},
    {"InsDtl", {{{"InsDtl.dbf", "OldInsDtl"}}}},
};

// The steps from the named one to the last.
constexpr std::span<const TUpgradeStep> stepsFrom(int First) { return std::span<const TUpgradeStep>(AllSteps).subspan(First); }

constexpr int From1002 = 0, From1008 = 1, From1009 = 2, From1010 = 3, From1015 = 4, From1021 = 5, From1024 = 6,
              FromItem = 7;

const TBuildBand BuildBands[] = {
    {1002, true, stepsFrom(From1002)},
    {1005, true, stepsFrom(From1008)},
    {1008, true, stepsFrom(From1008)},
    {1009, true, stepsFrom(From1009)},
    {1010, true, stepsFrom(From1010)},
    {1015, true, stepsFrom(From1015)},
    {1021, true, stepsFrom(From1021)},
    {1024, true, stepsFrom(From1024)},
    {1034, true, stepsFrom(FromItem)},
    {1072, true, stepsFrom(FromItem)},
    {ProgramBuild, false, {}},
};

const char* const UpgradeQuestion =
    "The Database needs to be updated. A backup must be completed before continuing or you will risk the "
    "possibility of data being lost.\r\rPress OK to proceed with update.\r\rPress Abort if you want to cancel "
    "and do a backup.";

const char* const NotUpdated = " The company was not updated.";
const char* const NotOpened = " The company was not opened.";

// Said once the upgrade question was answered Abort.
const char* const UpdateCancelled =
    "The company was not opened: its tables must be updated before it can be used. Make a backup, then open the "
    "company again and press OK to update it.";

// Said once the question about an old backup was answered Abort.
std::string backupKeptMessage(const std::string& BackupPath) {
    return "The company was not opened: its update was cancelled to keep the backup copy " +
           os::ExtractFileName(BackupPath) + ". Keep that copy elsewhere, then open the company again and press OK.";
}

// Names the tables another workstation keeps the upgrade from.
std::string inUseMessage(const std::vector<std::string>& Tables) {
    const std::string names = spokenList(Tables);
    return "The company was not updated: " + names + (Tables.size() == 1 ? " is" : " are") +
           " open at another workstation.\r\rClose the company there, then open it again here.";
}

const TTableSchema& schemaOf(const char* FileName) { return *Schemas::findTable(FileName); }

bool hasMemoFields(const TTableSchema& Layout) {
    return std::any_of(Layout.Fields.begin(), Layout.Fields.end(),
                       [](const TFieldSchema& f) { return *f.FieldType == 'M'; });
}

// Records of a table that an append-from carries (deleted ones are hidden);
// -1 when the table cannot be read.
int visibleRecords(const std::string& Path) {
    int previous = xb_Select(0);
    int count = -1;
    if (xb_Use(Path.c_str(), "UPGRADEDFROM", XB_READONLY, XB_DRIVER_NSX) != 0) {
        count = xb_Count();
        xb_Close();
    }
    xb_Select(previous);
    return count;
}

std::string memoOf(const std::string& Path) { return os::MapPath(os::ChangeFileExt(Path, ".smt")); }

// What the table file at Path holds, against the current layout of FileName.
enum class TLayout { Current, Older, Unknown, Missing, NoMemo, Damaged, Held };

std::vector<xb::FieldInfo> currentFields(const char* FileName) {
    std::vector<xb::FieldInfo> current;
    for (const TFieldSchema& field : schemaOf(FileName).Fields)
        current.push_back({field.Name, field.FieldType[0], field.Width, field.Decimals});
    xb::DbfFile::PrepareLayout(current);
    return current;
}

// Why the fields of Table are not a layout of FileName taken as an older one
// under Record, in words ("its field CITX is not one ..."); "" when they are.
// Every field is described as a table can hold it, and only once, and the
// fields fill the record; a field the current layout has of the same type is
// no wider and has no more decimals than it has now. A field the current
// layout no longer has, or has of another type, is an older build's only
// where an upgrade is due (the carry-over matches fields by name; the backup
// keeps what the table loses); in a company recorded at this build it is a
// newer build's field or a damaged header.
std::string unknownLayout(const xb::DbfFile& Table, const char* FileName, TCompanyRecord Record) {
    const std::vector<xb::FieldInfo> current = currentFields(FileName);
    std::vector<std::string> seen;
    int end = 1;  // after the deletion flag
    for (const xb::FieldInfo& field : Table.fields()) {
        std::vector<xb::FieldInfo> described{field};
        const bool whole = xb::DbfFile::PrepareLayout(described) && described[0].width == field.width &&
                           described[0].decimals == field.decimals;
        const auto now = std::find_if(current.begin(), current.end(), [&](const xb::FieldInfo& f) {
            return strcasecmp(f.name.c_str(), field.name.c_str()) == 0;
        });
        const bool sameKind = now != current.end() && now->type == field.type;
        const bool fits = sameKind ? field.width <= now->width && field.decimals <= now->decimals
                                   : Record == TCompanyRecord::UpgradeDue;
        const bool again = std::find(seen.begin(), seen.end(), described[0].name) != seen.end();
        if (!whole || !fits || again)
            return "its field " + field.name + " is not one this version of the program knows";
        seen.push_back(described[0].name);
        end += field.width;
    }
    return end == Table.recordSize() ? "" : "its fields do not fill its records";
}

// Opens the table at Path to read its header; nullptr, with why in *Why
// (Missing, Damaged, NoMemo or Held), when it cannot be worked on.
std::unique_ptr<xb::DbfFile> openToRead(const std::string& Path, TLayout* Why) {
    xb::DbfStatus status = xb::DbfStatus::Ok;
    auto table = xb::DbfFile::Open(Path, xb::OpenMode::ReadOnly, &status);
    if (!table)
        *Why = status == xb::DbfStatus::InUse ? TLayout::Held
               : os::FileExists(Path)         ? TLayout::Damaged
                                              : TLayout::Missing;
    else if (table->hasMemoFields() && !os::FileExists(memoOf(Path))) {
        *Why = TLayout::NoMemo;
        table.reset();
    }
    return table;
}

// Reads the table at Path: its layout under Record, or why it cannot be
// read; with its count of record slots (deleted ones too) when it can.
TLayout layoutOf(const std::string& Path, const char* FileName, TCompanyRecord Record, int* Slots) {
    TLayout why = TLayout::Damaged;
    const auto table = openToRead(Path, &why);
    if (!table)
        return why;
    if (Slots)
        *Slots = static_cast<int>(table->recordCount());
    const std::vector<xb::FieldInfo>& onDisk = table->fields();
    const std::vector<xb::FieldInfo> current = currentFields(FileName);
    const bool same = std::equal(onDisk.begin(), onDisk.end(), current.begin(), current.end(),
                                 [](const xb::FieldInfo& a, const xb::FieldInfo& b) {
                                     return strcasecmp(a.name.c_str(), b.name.c_str()) == 0 && a.type == b.type &&
                                            a.width == b.width && a.decimals == b.decimals;
                                 });
    return same                                     ? TLayout::Current
           : unknownLayout(*table, FileName, Record).empty() ? TLayout::Older
                                                            : TLayout::Unknown;
}

std::string indexOf(const std::string& Path) { return os::MapPath(os::ChangeFileExt(Path, ".nsx")); }

// What a copy is written under until it is whole.
const char* const CopySuffix = ".copying";
// What a table's carry-over into its new layout is built under, beside it.
const char* const AsideSuffix = ".upgrading";
// The carry-over's record, after the table's file name ("Patient.dbf.carryover").
const char* const MarkSuffix = ".carryover";
// The record as earlier builds named it ("Patient.dbf.upgrading"): one a
// stop left is read and removed as the record.
const char* const EarlierMarkSuffix = ".upgrading";

// The files of one table's carry-over, as spelled on the disk: the table,
// its backup, the new table being built aside (.dbf paths; each has its
// memo file beside it) and the carry-over's record, under its name and
// under the one an earlier build may have left.
struct TCarryFiles {
    std::string folder;  // with its trailing separator
    std::string table, backup, aside, mark, earlierMark;
};

TCarryFiles carryFiles(const std::string& DataDirectory, const TCarriedTable& Carried) {
    const std::string folder = os::IncludeTrailingPathDelimiter(os::MapPath(DataDirectory));
    const std::string stem = os::ChangeFileExt(Carried.FileName, "");
    return {folder, os::MapPath(folder + Carried.FileName), os::MapPath(folder + Carried.BackupName + ".dbf"),
            os::MapPath(folder + stem + AsideSuffix + ".dbf"), os::MapPath(folder + Carried.FileName + MarkSuffix),
            os::MapPath(folder + Carried.FileName + EarlierMarkSuffix)};
}

// Whether the table's files record a carry-over under way.
bool carryRecorded(const TCarryFiles& Files) {
    for (const std::string& file : {Files.mark, Files.earlierMark, Files.aside, memoOf(Files.aside),
                                    Files.table + CopySuffix, memoOf(Files.table) + CopySuffix})
        if (os::FileExists(file))
            return true;
    return false;
}

std::string contentsOf(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both missing, or both there with the same bytes.
bool sameFile(const std::string& A, const std::string& B) {
    const bool a = os::FileExists(A), b = os::FileExists(B);
    return a == b && (!a || contentsOf(A) == contentsOf(B));
}

bool sameTable(const std::string& A, const std::string& B) {
    return sameFile(A, B) && sameFile(memoOf(A), memoOf(B));
}

// Hands what was written to the file at Path to the disk.
bool flushFile(const std::string& Path) {
    const int fd = os::OpenFile(Path, O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && os::SyncFile(fd);
    if (fd >= 0)
        os::CloseFile(fd);
    return flushed;
}

// Copies From to To whole or not at all: written under a name of its own,
// flushed, then given To's name (which the caller's flush of the folder
// keeps).
bool copyWhole(const std::string& From, const std::string& To) {
    const std::string copy = To + CopySuffix;
    const int in = os::OpenFile(From, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = os::OpenFile(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    struct stat info;
    bool copied = out >= 0 && fstat(in, &info) == 0;
    std::string chunk(1 << 20, '\0');
    for (uint64_t at = 0; copied && at < static_cast<uint64_t>(info.st_size); at += chunk.size()) {
        const size_t n = std::min<uint64_t>(chunk.size(), info.st_size - at);
        copied = os::ReadAt(in, chunk.data(), n, at) && os::WriteAt(out, chunk.data(), n, at);
    }
    copied = copied && os::SyncFile(out);
    os::CloseFile(in);
    if (out >= 0)
        os::CloseFile(out);
    copied = copied && os::RenameOver(copy, To);
    if (!copied)
        os::RemoveFile(copy);
    return copied;
}

// Copies a table with its memo file (or the lack of one) over To, the memo
// first and each on the disk before the next: To's table file is replaced
// only once the memo file it needs is in place.
bool copyTable(const std::string& From, const std::string& To, const std::string& Folder) {
    const std::string fromMemo = memoOf(From), toMemo = memoOf(To);
    const bool memo = os::FileExists(fromMemo) ? copyWhole(fromMemo, toMemo)
                                               : os::RemoveFile(toMemo) || !os::FileExists(toMemo);
    return memo && os::SyncFolder(Folder) && copyWhole(From, To) && os::SyncFolder(Folder);
}

void removeTable(const std::string& Path) {
    for (const std::string& file : {Path, memoOf(Path), Path + CopySuffix, memoOf(Path) + CopySuffix})
        os::RemoveFile(file);
}

// Records the carry-over as under way, on the disk, before it first changes
// the table.
bool beginCarry(const TCarryFiles& Files) {
    const int fd = os::OpenFile(Files.mark, O_WRONLY | O_CREAT | O_CLOEXEC);
    if (fd < 0)
        return false;
    os::CloseFile(fd);
    return os::SyncFolder(Files.folder);
}

// Ends a carry-over whose table is in place, or back as it was: what it
// left aside goes, then its record, on the disk before anything else is
// done (a record left behind would later take the shop's own changes for
// an unfinished carry-over).
bool endCarry(const TCarryFiles& Files) {
    removeTable(Files.aside);
    os::RemoveFile(Files.table + CopySuffix);
    os::RemoveFile(memoOf(Files.table) + CopySuffix);
    auto gone = [](const std::string& Mark) { return os::RemoveFile(Mark) || !os::FileExists(Mark); };
    return gone(Files.earlierMark) && gone(Files.mark) && os::SyncFolder(Files.folder);
}

// Builds the new table aside from the backup, in Layout, with every one of
// Expected records across, and puts it on the disk, its name too.
bool fillAside(const TCarryFiles& Files, const TTableSchema& Layout, int Expected) {
    removeTable(Files.aside);
    TXbase engine(nullptr);
    if (!Schemas::writeEmptyTable(&engine, Layout, Files.aside))
        return false;
    const int previous = xb_Select(0);
    bool carried = false;
    if (xb_Use(Files.aside.c_str(), "UPGRADING", XB_EXCLUSIVE, XB_DRIVER_NSX) != 0) {
        carried = xb_AppendFrom(Files.backup.c_str(), XB_DRIVER_NSX, "") != 0 && xb_Commit() != 0 &&
                  xb_RecCount() >= Expected;
        xb_Close();
    }
    xb_Select(previous);
    const std::string memo = memoOf(Files.aside);
    return carried && flushFile(Files.aside) && (!os::FileExists(memo) || flushFile(memo)) &&
           os::SyncFolder(Files.folder);
}

// Gives the whole new table built aside the table's name, once the table's
// own file is gone: its memo file first, then the table, each name on the
// disk before the next. So a table file beside an aside one always means the
// aside one may be unfinished, and a missing table file beside it that the
// aside one is whole.
bool putAsideInPlace(const TCarryFiles& Files, const TTableSchema& Layout) {
    const std::string asideMemo = memoOf(Files.aside), tableMemo = memoOf(Files.table);
    os::RemoveFile(indexOf(Files.table));  // its tags describe the old records
    // Without an aside memo file, a new layout with memos has had it moved already.
    const bool memo = os::FileExists(asideMemo) ? os::RenameOver(asideMemo, tableMemo)
                      : hasMemoFields(Layout)   ? true
                                                : os::RemoveFile(tableMemo) || !os::FileExists(tableMemo);
    return memo && os::SyncFolder(Files.folder) && os::RenameOver(Files.aside, Files.table) &&
           os::SyncFolder(Files.folder);
}

// How a carry-over of one table ended.
enum class TCarryOutcome { Done, Cancelled, Refused };

// Carries the table over into Layout, all or nothing: the table is copied to
// its backup (Confirm asked first when an old backup would be overwritten),
// the carry-over recorded, the records carried from the backup into the new
// table built aside, and that table given the table's name once it is whole
// on the disk. Refused (the first failure kept for the words), it is undone
// from the backup.
TCarryOutcome carryOver(const TCarryFiles& Files, const TTableSchema& Layout, const std::function<bool()>& Confirm) {
    const bool hadBackup = os::FileExists(Files.backup);
    // The backup is made from the table (and the table put back from it on a
    // failure): one equal to the table is this upgrade's own, from before a
    // stop, and overwrites nothing.
    if (!sameTable(Files.table, Files.backup)) {
        if (hadBackup && !Confirm())
            return TCarryOutcome::Cancelled;
        if (!copyTable(Files.table, Files.backup, Files.folder)) {
            // No part of a backup that was not there stays beside the table.
            if (!hadBackup)
                removeTable(Files.backup);
            return TCarryOutcome::Refused;
        }
    }
    if (!beginCarry(Files))
        return TCarryOutcome::Refused;
    const int expected = visibleRecords(Files.backup);
    const bool carried = expected >= 0 && fillAside(Files, Layout, expected);
    // The table's file goes only once the new one is whole on the disk.
    const bool tableGone = carried && os::RemoveFile(Files.table) && os::SyncFolder(Files.folder);
    if (tableGone && putAsideInPlace(Files, Layout) && endCarry(Files))
        return TCarryOutcome::Done;
    // Undone from the backup, which stays while it is the only whole copy,
    // or while the record that says so could not go.
    removeTable(Files.aside);
    if ((sameTable(Files.table, Files.backup) || copyTable(Files.backup, Files.table, Files.folder)) &&
        endCarry(Files) && !hadBackup) {
        removeTable(Files.backup);
        os::SyncFolder(Files.folder);
    }
    return TCarryOutcome::Refused;
}

// A file of the carry-over as the user knows it: the table's own names for
// what is built aside, and no copy's temporary name. The carry-over's record
// is named as itself: it is the file the shop must find.
std::string shownName(const std::string& Path, const TCarriedTable& Carried) {
    std::string name = os::ExtractFileName(Path);
    if (name.size() > strlen(CopySuffix) && name.ends_with(CopySuffix))
        name.resize(name.size() - strlen(CopySuffix));
    const std::string aside = os::ChangeFileExt(Carried.FileName, "") + AsideSuffix;
    if (strncasecmp(name.c_str(), aside.c_str(), aside.size()) == 0)
        name = os::ChangeFileExt(Carried.FileName, "") + name.substr(aside.size());
    return name;
}

// Whether Test holds for any table an upgrade step carries.
template <class Test>
bool anyCarried(Test test) {
    for (const TUpgradeStep& step : AllSteps)
        for (const TCarriedTable& carried : step.Tables)
            if (carried.FileName && test(carried))
                return true;
    return false;
}

// Whether one of Steps makes the table FileName.
bool madeBy(const std::vector<const TUpgradeStep*>& Steps, const char* FileName) {
    for (const TUpgradeStep* step : Steps)
        for (const TCarriedTable& carried : step->Tables)
            if (carried.FileName && strcasecmp(carried.FileName, FileName) == 0)
                return true;
    return false;
}

// Why the table FileName, its file at Path, cannot be worked on, in words
// ("Pymt.dbf could not be read in Data/Shop: it is damaged."); "" when it
// can. One another workstation holds alone is not damaged.
std::string unreadableTable(const std::string& Path, const std::string& FileName, const std::string& Folder) {
    TLayout why = TLayout::Current;
    if (openToRead(Path, &why))
        return "";
    switch (why) {
    case TLayout::Missing: return FileName + " is missing from " + Folder + ".";
    case TLayout::NoMemo:
        return os::ChangeFileExt(FileName, ".smt") + ", the memo file of " + FileName + ", is missing from " + Folder +
               ".";
    case TLayout::Damaged: return FileName + " could not be read in " + Folder + ": it is damaged.";
    default: return "";
    }
}

}  // namespace

namespace Upgrades {

const TBuildBand* bandOf(int Build) {
    for (const TBuildBand& band : BuildBands)
        if (Build < band.Below)
            return &band;
    return nullptr;
}

TCompanyRecord recordOf(int UpgradedBuild, int RegistryBuild) {
    const int recorded = UpgradedBuild != 0 ? UpgradedBuild : RegistryBuild;
    return recorded < ProgramBuild ? TCompanyRecord::UpgradeDue : TCompanyRecord::AtThisBuild;
}

TCarryState carryStateOf(const std::string& DataDirectory, const TCarriedTable& Carried, TCompanyRecord Record) {
    const TCarryFiles files = carryFiles(DataDirectory, Carried);
    int slots = 0;
    const TLayout layout = layoutOf(files.table, Carried.FileName, Record, &slots);
    if (!carryRecorded(files)) {
        switch (layout) {
        case TLayout::Current: return TCarryState::Current;
        case TLayout::Older: return TCarryState::Older;
        case TLayout::Unknown: return TCarryState::Unknown;
        case TLayout::Missing: return TCarryState::Missing;
        case TLayout::Held: return TCarryState::Held;
        case TLayout::NoMemo:
        case TLayout::Damaged: return TCarryState::Unreadable;
        }
    }
    const bool aside = os::FileExists(files.aside);
    if (aside && layout == TLayout::Missing)
        return TCarryState::AsideWhole;
    // Under a record nobody else has written the table, so fewer records
    // than the backup holds means a carry-over cut short.
    if (!aside && layout == TLayout::Current && slots >= visibleRecords(files.backup))
        return TCarryState::InPlace;
    return TCarryState::Unfinished;
}

bool recorded(TCarryState State) {
    return State == TCarryState::AsideWhole || State == TCarryState::InPlace || State == TCarryState::Unfinished;
}

std::vector<const TUpgradeStep*> stepsNeeded(const TBuildBand& Band, const std::string& DataDirectory,
                                             TCompanyRecord Record) {
    auto needed = [&](const TCarriedTable& carried) {
        if (!carried.FileName)
            return false;
        const TCarryState state = carryStateOf(DataDirectory, carried, Record);
        return state == TCarryState::Older || recorded(state) || (state == TCarryState::Missing && carried.NewInStep);
    };
    std::vector<const TUpgradeStep*> steps;
    for (const TUpgradeStep& step : Band.Steps)
        if (std::any_of(step.Tables.begin(), step.Tables.end(), needed))
            steps.push_back(&step);
    return steps;
}

bool tablesShowUpgrade(const std::string& DataDirectory, TCompanyRecord Record) {
    return anyCarried([&](const TCarriedTable& carried) {
        const TCarryState state = carryStateOf(DataDirectory, carried, Record);
        return state == TCarryState::Older || state == TCarryState::Unknown || recorded(state);
    });
}

bool carryOverRecorded(const std::string& DataDirectory, const std::string& FileName) {
    return anyCarried([&](const TCarriedTable& carried) {
        return strcasecmp(carried.FileName, FileName.c_str()) == 0 && carryRecorded(carryFiles(DataDirectory, carried));
    });
}

std::string unknownLayoutTable(const std::string& DataDirectory, TCompanyRecord Record) {
    std::string problem;
    anyCarried([&](const TCarriedTable& carried) {
        if (carryStateOf(DataDirectory, carried, Record) != TCarryState::Unknown)
            return false;
        xb::DbfStatus status = xb::DbfStatus::Ok;
        const auto table =
            xb::DbfFile::Open(carryFiles(DataDirectory, carried).table, xb::OpenMode::ReadOnly, &status);
        const std::string why = table ? unknownLayout(*table, carried.FileName, Record) : "";
        problem = std::string(carried.FileName) + " could not be read in " +
                  os::ShownPath(os::MapPath(DataDirectory)) + ": " +
                  (why.empty() ? "its layout is not one this version of the program knows" : why) + ".";
        return true;
    });
    return problem;
}

std::string damagedTable(const std::vector<const TUpgradeStep*>& Steps, const std::string& DataDirectory,
                         TCompanyRecord Record) {
    const std::string folder = os::ShownPath(os::MapPath(DataDirectory));
    std::string problem;
    anyCarried([&](const TCarriedTable& carried) {
        const TCarryState state = carryStateOf(DataDirectory, carried, Record);
        const bool madeEmpty = carried.NewInStep && madeBy(Steps, carried.FileName);
        if ((state == TCarryState::Missing && !madeEmpty) || state == TCarryState::Unreadable)
            problem = unreadableTable(carryFiles(DataDirectory, carried).table, carried.FileName, folder);
        return !problem.empty();
    });
    // The tables no step carries are judged too: one found damaged only once
    // others were carried would leave the company half upgraded.
    for (const TTableSchema& table : Schemas::CompanyTables()) {
        if (!problem.empty())
            break;
        if (!anyCarried([&](const TCarriedTable& carried) { return strcasecmp(carried.FileName, table.FileName) == 0; }))
            problem = unreadableTable(os::MapPath(Schemas::tableFileName(DataDirectory, table.FileName)),
                                      table.FileName, folder);
    }
    return problem;
}

bool backupsFound(const std::string& DataDirectory) {
    return anyCarried(
        [&](const TCarriedTable& carried) { return os::FileExists(carryFiles(DataDirectory, carried).backup); });
}

std::vector<std::string> tablesInUse(const std::vector<const TUpgradeStep*>& Steps, const std::string& DataDirectory,
                                     TCompanyRecord Record) {
    std::vector<std::string> inUse;
    // Held alone, a table's layout cannot be read: whether its step is still
    // needed is not known.
    anyCarried([&](const TCarriedTable& carried) {
        if (carryStateOf(DataDirectory, carried, Record) == TCarryState::Held)
            inUse.push_back(carried.FileName);
        return false;
    });
    for (const TUpgradeStep* step : Steps)
        for (const TCarriedTable& carried : step->Tables) {
            if (!carried.FileName || std::find(inUse.begin(), inUse.end(), carried.FileName) != inUse.end())
                continue;
            xb::DbfStatus status = xb::DbfStatus::Ok;
            const auto probe = xb::DbfFile::Open(os::MapPath(Schemas::tableFileName(DataDirectory, carried.FileName)),
                                                 xb::OpenMode::Exclusive, &status);
            if (!probe && status == xb::DbfStatus::InUse)
                inUse.push_back(carried.FileName);
        }
    return inUse;
}

}  // namespace Upgrades

bool TDataModule1::UpgradeFromBuild(int Build) {
    // Its layouts may be ones this build does not know: nothing is carried
    // over, rebuilt or stamped.
    if (upgradedByNewerBuild())
        return true;
    const bool recorded = upgradedBuild() >= ProgramBuild;
    const TCompanyRecord record = Upgrades::recordOf(upgradedBuild(), Build);
    const TBuildBand* band = Upgrades::bandOf(Build);
    // Tables older than the build says (a restored backup, a carry-over
    // recorded as under way) are upgraded all the same.
    if ((!band || band->Steps.empty()) && Upgrades::tablesShowUpgrade(DataDirectory, record))
        band = Upgrades::bandOf(0);
    // Every table carried but the upgrade not recorded: one stopped before
    // its rebuild and stamp. A workstation of this build finishes it as one
    // of the last older builds would, without asking again; else its open
    // would rebuild the indexes and leave the upgrade unrecorded.
    if (!band && upgradeUnderWay())
        band = Upgrades::bandOf(ProgramBuild - 1);
    if (!band)
        return true;
    // This workstation's registry may lag behind the company: another
    // workstation may have upgraded it already, and then nothing is asked,
    // changed or rebuilt again.
    const std::vector<const TUpgradeStep*> steps = Upgrades::stepsNeeded(*band, DataDirectory, record);
    // A table in a layout this build does not know is named whatever is left
    // to do: carried over, what it holds beyond this build's fields would go.
    if (const std::string unknown = Upgrades::unknownLayoutTable(DataDirectory, record); !unknown.empty()) {
        MessageDlg(unknown + NotOpened, mtWarning, {mbOK});
        return stepFailed();
    }
    if (steps.empty() && recorded) {
        stampBuild();
        return true;
    }
    // A table lost or damaged is the shop's to see before anything changes.
    if (const std::string damaged = Upgrades::damagedTable(steps, DataDirectory, record); !damaged.empty()) {
        MessageDlg(damaged + NotOpened, mtWarning, {mbOK});
        return stepFailed();
    }
    if (const std::vector<std::string> inUse = Upgrades::tablesInUse(steps, DataDirectory, record); !inUse.empty()) {
        MessageDlg(inUseMessage(inUse), mtWarning, {mbOK});
        return stepFailed();
    }
    if (band->Asks && !steps.empty() && MessageDlg(UpgradeQuestion, mtWarning, {mbOK, mbAbort}) != mrOk) {
        MessageDlg(UpdateCancelled, mtWarning, {mbOK});
        return stepFailed();
    }
    for (const TUpgradeStep* step : steps)
        for (const TCarriedTable& carried : step->Tables)
            if (carried.FileName && !upgradeTable(carried, record))
                return false;
    // The rebuild said why it stopped; the upgrade is offered again at the next open.
    if (!rebuildIndexes())
        return stepFailed();
    stampBuild();
    return true;
}

bool TDataModule1::stepFailed() {
    OpeningAbandoned = true;
    return false;
}

bool TDataModule1::confirmBackupOverwrite(const std::string& TablePath, const std::string& BackupPath) {
    std::string question = "A backup copy of " + TablePath + " exists called " + BackupPath +
                           "\r\rPress OK if you want to overwrite this file otherwise press Abort to cancel the update.";
    if (MessageDlg(question, mtWarning, {mbOK, mbAbort}) == mrOk)
        return true;
    MessageDlg(backupKeptMessage(BackupPath), mtWarning, {mbOK});
    return stepFailed();
}

bool TDataModule1::carryRefused(const TCarriedTable& Carried) {
    const auto failure = os::FirstFileFailure();
    const std::string why = failure ? os::DescribeFileFailure(*failure, shownName(failure->path, Carried))
                                    : std::string(Carried.FileName) + " could not be carried into its new layout.";
    MessageDlg(why + NotUpdated, mtWarning, {mbOK});
    return stepFailed();
}

bool TDataModule1::upgradeTable(const TCarriedTable& Carried, TCompanyRecord Record) {
    const TCarryFiles files = carryFiles(DataDirectory, Carried);
    const TTableSchema& layout = schemaOf(Carried.FileName);
    os::ClearFileFailure();
    switch (Upgrades::carryStateOf(DataDirectory, Carried, Record)) {
    case TCarryState::Current:
    case TCarryState::Unknown:     // named before any step
    case TCarryState::Unreadable:  // likewise
    case TCarryState::Held:        // likewise
        return true;
    case TCarryState::Missing: {
        if (!Carried.NewInStep)
            return true;  // named before any step
        TXbase engine(nullptr);
        if (!Schemas::CreateTable(&engine, layout, files.table))
            return stepFailed();  // said
        return (flushFile(files.table) && (!os::FileExists(memoOf(files.table)) || flushFile(memoOf(files.table))) &&
                os::SyncFolder(files.folder)) ||
               carryRefused(Carried);
    }
    case TCarryState::AsideWhole:
        return (putAsideInPlace(files, layout) && endCarry(files)) || carryRefused(Carried);
    case TCarryState::InPlace:
        return endCarry(files) || carryRefused(Carried);
    case TCarryState::Unfinished:
        // The backup is the whole copy: the table is put back from it and
        // carried over again, its record kept meanwhile.
        removeTable(files.aside);
        if (!sameTable(files.table, files.backup) && !copyTable(files.backup, files.table, files.folder))
            return carryRefused(Carried);
        break;
    case TCarryState::Older:
        break;
    }

    switch (carryOver(files, layout, [&] { return confirmBackupOverwrite(files.table, files.backup); })) {
    case TCarryOutcome::Done:
        return true;
    case TCarryOutcome::Cancelled:
        return false;  // said
    case TCarryOutcome::Refused:
        break;
    }
    return carryRefused(Carried);
}
