#include "app/Upgrades.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <string>

#include "app/DataModule.h"
#include "app/ProgramBuild.h"
#include "app/Schemas.h"
#include "app/SpokenList.h"
#include "base/Exceptions.h"
#include "data/DbTables.h"
#include "os/Paths.h"
#include "ui/Dialogs.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/DbfFile.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace {

constexpr TUpgradeStep AllSteps[] = {
    {"1002", &TDataModule1::UpgradeToBuild1002, {"Recall.dbf"}},
    {"1008", &TDataModule1::UpgradeToBuild1008, {"Ledger.dbf"}},
    {"1009", &TDataModule1::UpgradeToBuild1009, {"Calendar.dbf", "Schedule.dbf"}},
    {"1010", &TDataModule1::UpgradeToBuild1010, {"SalesDtl.dbf"}},
    {"1015", &TDataModule1::UpgradeToBuild1015, {"Sales.dbf", "Pattern.dbf"}},
    {"1021", &TDataModule1::UpgradeToBuild1021, {"Incident.dbf"}},
    {"1024", &TDataModule1::UpgradeToBuild1024, {"DeposDtl.dbf"}},
    {"Item", &TDataModule1::UpgradeItemDataStructure, {"Item.dbf"}},
    {"LabRx", &TDataModule1::UpgradeLabRxDataStructure, {"LabRx.dbf"}},
    {"Patient", &TDataModule1::UpgradePatientDataStructure, {"Patient.dbf"}},
    {"InsDtl", &TDataModule1::UpgradeInsDtlDataStructure, {"InsDtl.dbf"}},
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

// Names the tables another workstation keeps the upgrade from.
std::string inUseMessage(const std::vector<std::string>& Tables) {
    const std::string names = spokenList(Tables);
    return "The company was not updated: " + names + (Tables.size() == 1 ? " is" : " are") +
           " open at another workstation.\r\rClose the company there, then open it again here.";
}

const TTableSchema& schemaOf(const char* FileName) { return *Schemas::findTable(FileName); }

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

std::string memoOf(const std::string& Path) { return os::ChangeFileExt(Path, ".smt"); }
std::string indexOf(const std::string& Path) { return os::ChangeFileExt(Path, ".nsx"); }

// The index of the open table is left alone while its records are carried over.
class TNaturalOrder {
public:
    explicit TNaturalOrder(TTable* Table) : table_(Table), indexName_(Table->IndexName()) { table_->SetIndexName(""); }
    ~TNaturalOrder() {
        table_->Close();
        table_->SetIndexName(indexName_);
    }

private:
    TTable* table_;
    std::string indexName_;
};

}  // namespace

namespace Upgrades {

const TBuildBand* bandOf(int Build) {
    for (const TBuildBand& band : BuildBands)
        if (Build < band.Below)
            return &band;
    return nullptr;
}

bool needsNewLayout(const std::string& DataDirectory, const char* FileName) {
    std::vector<xb::FieldInfo> current;
    for (const TFieldSchema& field : schemaOf(FileName).Fields)
        current.push_back({field.Name, field.FieldType[0], field.Width, field.Decimals});
    if (!xb::DbfFile::PrepareLayout(current))
        return true;
    xb::DbfStatus status = xb::DbfStatus::Ok;
    const auto table = xb::DbfFile::Open(os::MapPath(Schemas::tableFileName(DataDirectory, FileName)),
                                         xb::OpenMode::ReadOnly, &status);
    if (!table)
        return true;
    const std::vector<xb::FieldInfo>& onDisk = table->fields();
    return !std::equal(onDisk.begin(), onDisk.end(), current.begin(), current.end(),
                       [](const xb::FieldInfo& a, const xb::FieldInfo& b) {
                           return strcasecmp(a.name.c_str(), b.name.c_str()) == 0 && a.type == b.type &&
                                  a.width == b.width && a.decimals == b.decimals;
                       });
}

std::vector<const TUpgradeStep*> stepsNeeded(const TBuildBand& Band, const std::string& DataDirectory) {
    std::vector<const TUpgradeStep*> steps;
    for (const TUpgradeStep& step : Band.Steps)
        if (std::any_of(step.Tables.begin(), step.Tables.end(),
                        [&](const char* table) { return table && needsNewLayout(DataDirectory, table); }))
            steps.push_back(&step);
    return steps;
}

std::vector<std::string> tablesInUse(const std::vector<const TUpgradeStep*>& Steps,
                                     const std::string& DataDirectory) {
    std::vector<std::string> inUse;
    for (const TUpgradeStep* step : Steps)
        for (const char* table : step->Tables) {
            if (!table)
                continue;
            xb::DbfStatus status = xb::DbfStatus::Ok;
            const auto probe = xb::DbfFile::Open(os::MapPath(Schemas::tableFileName(DataDirectory, table)),
                                                 xb::OpenMode::Exclusive, &status);
            if (!probe && status == xb::DbfStatus::InUse)
                inUse.push_back(table);
        }
    return inUse;
}

}  // namespace Upgrades

bool TDataModule1::UpgradeFromBuild(int Build) {
    const TBuildBand* band = Upgrades::bandOf(Build);
    if (!band)
        return true;
    // This workstation's registry may lag behind the company: another
    // workstation may have upgraded it already, and then nothing is asked,
    // changed or rebuilt again.
    const std::vector<const TUpgradeStep*> steps = Upgrades::stepsNeeded(*band, DataDirectory);
    if (steps.empty() && upgradedBuild() >= ProgramBuild) {
        stampBuild();
        return true;
    }
    if (const std::vector<std::string> inUse = Upgrades::tablesInUse(steps, DataDirectory); !inUse.empty()) {
        MessageDlg(inUseMessage(inUse), mtWarning, {mbOK});
        return stepFailed();
    }
    if (band->Asks && MessageDlg(UpgradeQuestion, mtWarning, {mbOK, mbAbort}) != mrOk)
        return stepFailed();
    for (const TUpgradeStep* step : steps)
        if (!(this->*step->Run)())
            return stepFailed();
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
    return MessageDlg(question, mtWarning, {mbOK, mbAbort}) == mrOk || stepFailed();
}

bool TDataModule1::upgradeTable(TTable* Table, TXbase* Engine, const char* FileName, const std::string& BackupName) {
    const std::string folder = os::IncludeTrailingPathDelimiter(DataDirectory);
    const std::string tablePath = folder + FileName;
    const std::string backupPath = folder + BackupName + ".dbf";
    const TTableSchema& layout = schemaOf(FileName);
    // Laid out already (by another workstation's upgrade, or by a step of
    // this one that stopped later): its backup, if any, is that upgrade's.
    if (!Upgrades::needsNewLayout(DataDirectory, FileName))
        return true;

    if (os::FileExists(backupPath)) {
        if (!confirmBackupOverwrite(tablePath, backupPath))
            return false;
        os::DeleteFile(backupPath);
        os::DeleteFile(memoOf(backupPath));
    }
    Table->Close();
    // The old tags would describe records that are no longer where they were.
    os::DeleteFile(indexOf(tablePath));

    if (!os::FileExists(tablePath))
        return Schemas::CreateTable(Engine, layout, tablePath) || stepFailed();

    const bool hadMemo = os::FileExists(memoOf(tablePath));
    if (!os::RenameFile(tablePath, backupPath))
        return stepFailed();
    if (hadMemo && !os::RenameFile(memoOf(tablePath), memoOf(backupPath))) {
        os::RenameFile(backupPath, tablePath);
        return stepFailed();
    }
    auto putBack = [&] {
        Table->Close();
        for (const std::string& made : {tablePath, memoOf(tablePath), indexOf(tablePath)})
            os::DeleteFile(made);
        os::RenameFile(backupPath, tablePath);
        if (hadMemo)
            os::RenameFile(memoOf(backupPath), memoOf(tablePath));
        return stepFailed();
    };

    if (!Schemas::CreateTable(Engine, layout, tablePath))
        return putBack();
    const int expected = visibleRecords(backupPath);
    if (expected < 0)
        return putBack();
    int carried = -1;
    try {
        TNaturalOrder natural(Table);
        Table->Open();
        Engine->AppendFrom(backupPath, XB_DRIVER_NSX, "");
        carried = Engine->RecCount();
    } catch (const Exception&) {
        carried = -1;
    }
    if (carried < expected)
        return putBack();
    return true;
}

bool TDataModule1::UpgradeToBuild1002() { return upgradeTable(RecallTable, RecallXbase, "Recall.dbf", "OldRecall"); }

bool TDataModule1::UpgradeToBuild1008() { return upgradeTable(LedgerTable, LedgerXbase, "Ledger.dbf", "OldLedger"); }

// Calendar and schedule are new in this build; a company that has them already keeps their records.
bool TDataModule1::UpgradeToBuild1009() {
    return upgradeTable(CalendarTable, CalendarXbase, "Calendar.dbf", "OldCalendar") &&
           upgradeTable(ScheduleTable, ScheduleXbase, "Schedule.dbf", "OldSchedule");
}

bool TDataModule1::UpgradeToBuild1010() {
    return upgradeTable(SalesDetailTable, SalesDetailXbase, "SalesDtl.dbf", "OldSalesDtl");
}

bool TDataModule1::UpgradeToBuild1015() {
    return upgradeTable(SalesTable, SalesXbase, "Sales.dbf", "OldSales") &&
           upgradeTable(PatternTable, PatternXbase, "Pattern.dbf", "OldPattern");
}

bool TDataModule1::UpgradeToBuild1021() {
    return upgradeTable(IncidentTable, IncidentXbase, "Incident.dbf", "oldIncident");
}

bool TDataModule1::UpgradeToBuild1024() {
    return upgradeTable(DepositDtlTable, DepositDtlXbase, "DeposDtl.dbf", "oldDeposDtl");
}

bool TDataModule1::UpgradeItemDataStructure() { return upgradeTable(ItemTable, ItemXbase, "Item.dbf", "OldItem"); }

bool TDataModule1::UpgradeLabRxDataStructure() {
    return upgradeTable(LabRxTable, LabRxXbase, "LabRx.dbf", "OldLabRx");
}

bool TDataModule1::UpgradePatientDataStructure() {
    return upgradeTable(PatientTable, Xbase1, "Patient.dbf", "oldPatient");
}

bool TDataModule1::UpgradeInsDtlDataStructure() {
    return upgradeTable(InsDetailTable, InsDetailXbase, "InsDtl.dbf", "OldInsDtl");
}
