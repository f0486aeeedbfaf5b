#include "app/DataModule.h"

#include <filesystem>
#include <optional>

#include "app/CompanyAccess.h"
#include "app/CompanyHold.h"
#include "app/DataModuleFields.h"
#include "app/DocumentScope.h"
#include "app/IndexCheck.h"
#include "app/InstallLayout.h"
#include "app/MainFormLink.h"
#include "app/PatientSearchIndex.h"
#include "app/ProgramBuild.h"
#include "app/ScratchTables.h"
#include "app/Schemas.h"
#include "app/Settings.h"
#include "app/SharedTablePlace.h"
#include "app/SpokenList.h"
#include "app/TableWait.h"
#include "app/TypingRefusal.h"
#include "app/Upgrades.h"
#include "base/Exceptions.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "os/Paths.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "xbase/EngineGlue.h"
#include "xbase/FTS32.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/DbfFile.h"

TDataModule1* DataModule1 = nullptr;

namespace {

constexpr const char* CompanyDatabase = "DODurodor";
constexpr const char* NoIndex = "";

// The exclusive probe must fail quietly; the program otherwise runs at level 2.
constexpr int QuietErrorLevel = 1;
constexpr int NormalErrorLevel = 2;

const char* const OpeningCaption = "Quenmark - Opening files ... Please wait.";
const char* const ClosedCaption = "Quenmark 97";
const char* const RebuildingElsewhere =
    "The indexes of this company are being rebuilt at another workstation. Open it again when that is done.";
const char* const UpdatingElsewhere =
    "This company is being updated at another workstation. Open it again when that is done.";
const char* const NotClosedProperlyWarning =
    "The files for this company were not previously closed properly.  You must rebuild the indexes now "
    "to insure data integrity!\r\rTo rebuild the indexes Click on the 'File' menu item and select "
    "'Rebuild Indexes' then click on the 'OK' button to start the rebuild.";

template <class Table, class Source>
void makeTable(TDataModule1* Module, Table*& ATable, const char* TableName, Source*& ASource, const char* SourceName,
               TXbase*& Engine, const char* EngineName, const char* FileName, const char* Database,
               const char* IndexName) {
    ATable = new Table(Module);
    ATable->SetName(TableName);
    ATable->SetDatabaseName(Database);
    ATable->SetTableType(ttSXNSX);
    ATable->SetTableName(FileName);
    ATable->SetIndexName(IndexName);
    ASource = new Source(Module);
    ASource->SetName(SourceName);
    ASource->SetDataSet(ATable);
    Engine = new TXbase(Module);
    Engine->SetName(EngineName);
    Engine->SetDataSource(ASource);
}

void addLines(TQmTable* Table, std::initializer_list<const char*> Lines) {
    for (const char* line : Lines)
        Table->ControlType()->Add(line);
}

// Said when the open count could not be written; the open or close goes on.
const char* const OpenCountNotSaved = "The company's count of open workstations was not updated.";

// "The index of A.dbf" or "The indexes of A.dbf, B.dbf and C.dbf", then
// the words for one or for many.
std::string indexesOf(const std::vector<std::string>& Tables, const std::string& One, const std::string& Many) {
    const std::string names = spokenList(Tables);
    return Tables.size() == 1 ? "The index of " + names + One : "The indexes of " + names + Many;
}

// Names the tables whose index the open is about to rebuild.
std::string unusableIndexNotice(const std::vector<std::string>& Tables) {
    return indexesOf(Tables, " is", " are") + " missing or damaged. The indexes will be rebuilt now.";
}

// Names the tables whose index the engine built again as the check opened
// them: damaged, or left behind its table by a save that stopped (a power
// cut).
std::string rebuiltIndexNotice(const std::vector<std::string>& Tables) {
    return indexesOf(Tables, " did not match its table and has", " did not match their tables and have") +
           " been rebuilt.";
}

std::string withoutTrailingSeparator(std::string Folder) {
    while (Folder.size() > 1 && (Folder.back() == '/' || Folder.back() == '\\'))
        Folder.pop_back();
    return Folder;
}

}  // namespace

TDataModule1::TDataModule1(TComponent* AOwner, TMainFormLink* MainForm) : TComponent(AOwner), mainForm_(MainForm) {
    SetName("DataModule1");
    registerEngineGlue();

    Database1 = new TDatabase(this);
    Database1->SetName("Database1");
    Database1->SetDatabaseName(CompanyDatabase);
    Database1->SetDriverName("STANDARD");
    Database1->Params().Add("path=");

    XbaseEnv1 = new TXbaseEnv(this);
    XbaseEnv1->SetName("XbaseEnv1");
    XbaseEnv1->SetCentury(true);
    XbaseEnv1->SetEpoch(1910);
    XbaseEnv1->SetDateFormat(dfAmerican);
    XbaseEnv1->SetLockTimeout(1130);
    XbaseEnv1->SetDeleted(true);

    Fts1 = new TFts(this);
    Fts1->SetName("Fts1");

    createTables();
    DataModuleFields::CreateFields(this);
    hookTableEvents();

    addLines(InsDetailTable, {"CPTCODE;LookupCombo;CPTCodeDBLookupCombo"});
    addLines(IncidentTable, {"DESC;LookupCombo;", "FIRSTEXAM;LookupCombo;IncidentDBLookupCombo", "ID;LookupCombo;"});
    addLines(PersonnelTable, {"RECNAME;LookupCombo;qmDBLookupCombo2"});
    addLines(Temp1Table, {"TAX;CheckBox;True;False"});
    addLines(Temp3Table, {"TAX;CheckBox;True;False"});
    // The grid matches these to temp2's field names exactly, as the scratch table spells them.
    addLines(Temp2Table, {"Tax;CheckBox;True;False", "Code;LookupCombo;ItemQmDBLookupCombo"});
    for (TQmTable* table : {PaymentTable, Temp5Table, DepositDtlTable, Temp6Table})
        addLines(table, {"TAG;CheckBox;True;False"});
    createReportConnections();
    sharedTables_ = moduleTables(this);
    keepModuleTablesForReports();
    keepWindowsOnTheirRecords();
}

TDataModule1::~TDataModule1() {
    if (DataModule1 == this)
        DataModule1 = nullptr;
    // The tables close after this body: their events must not call back
    // into the module then.
    Destroying();
    Temp1Source->OnDataChange = nullptr;
    Temp2Source->OnDataChange = nullptr;
}

void TDataModule1::createTables() {
    const char* company = CompanyDatabase;
    const char* scratch = ScratchTables::Folder;
    makeTable(this, PatientTable, "PatientTable", PatientSource, "PatientSource", Xbase1, "Xbase1", "Patient.dbf",
              company, "ID");
    makeTable(this, InsTable, "InsTable", InsSource, "InsSource", InsXbase, "InsXbase", "INS.DBF", company, NoIndex);
    makeTable(this, CPTCodeTable, "CPTCodeTable", CPTCodeSource, "CPTCodeSource", Xbase3, "Xbase3", "CPTCode.dbf",
              company, "ID");
    makeTable(this, InsDetailTable, "InsDetailTable", InsDetailSource, "InsDetailSource", InsDetailXbase,
              "InsDetailXbase", "INSDTL.DBF", company, "ID");
    makeTable(this, IncidentTable, "IncidentTable", IncidentSource, "IncidentSource", IncidentXbase, "IncidentXbase",
              "Incident.dbf", company, "ID");
    makeTable(this, PersonnelTable, "PersonnelTable", PersonnelSource, "PersonnelSource", PersonnelXbase,
              "PersonnelXbase", "PERSONNE.DBF", company, "ID");
    makeTable(this, SalesTable, "SalesTable", SalesSource, "SalesSource", SalesXbase, "SalesXbase", "SALES.DBF",
              company, "RECEIPT");
    makeTable(this, SalesDetailTable, "SalesDetailTable", SalesDetailSource, "SalesDetailSource", SalesDetailXbase,
              "SalesDetailXbase", "SALESDTL.DBF", company, "RECEIPT");
    makeTable(this, Temp1Table, "Temp1Table", Temp1Source, "Temp1Source", Temp1Xbase, "Temp1Xbase", "TEMP1.DBF",
              scratch, NoIndex);
    makeTable(this, Temp2Table, "Temp2Table", Temp2Source, "Temp2Source", Temp2Xbase, "Temp2Xbase", "TEMP2.DBF",
              scratch, NoIndex);
    makeTable(this, AccountTable, "AccountTable", AccountSource, "AccountSource", AccountXbase, "AccountXbase",
              "ACCT.DBF", company, NoIndex);
    makeTable(this, LedgerTable, "LedgerTable", LedgerSource, "LedgerSource", LedgerXbase, "LedgerXbase",
              "LEDGER.DBF", company, NoIndex);
    makeTable(this, Temp3Table, "Temp3Table", Temp3Source, "Temp3Source", Temp3Xbase, "Temp3Xbase", "temp3.dbf",
              scratch, NoIndex);
    makeTable(this, Temp4Table, "Temp4Table", Temp4Source, "Temp4Source", Temp4Xbase, "Temp4Xbase", "temp4.dbf",
              scratch, NoIndex);
    makeTable(this, ItemTable, "ItemTable", ItemSource, "ItemSource", ItemXbase, "ItemXbase", "Item.dbf", company,
              "ID");
    makeTable(this, PaymentTable, "PaymentTable", PaymentSource, "PaymentSource", PaymentXbase, "PaymentXbase",
              "Pymt.dbf", company, "ID");
    makeTable(this, PaymentDtlTable, "PaymentDtlTable", PaymentDtlSource, "PaymentDtlSource", PaymentDtlXbase,
              "PaymentDtlXbase", "PymtDtl.dbf", company, "PAYMENTID");
    makeTable(this, Temp5Table, "Temp5Table", Temp5Source, "Temp5Source", Temp5Xbase, "Temp5Xbase", "TEMP5.DBF",
              scratch, NoIndex);
    makeTable(this, DepositTable, "DepositTable", DepositSource, "DepositSource", DepositXbase, "DepositXbase",
              "DEPOSIT.DBF", company, "ID");
    // Its index file has no tag "ID": the table shows in record order.
    makeTable(this, DepositDtlTable, "DepositDtlTable", DepositDtlSource, "DepositDtlSource", DepositDtlXbase,
              "DepositDtlXbase", "deposdtl.dbf", company, "ID");
    makeTable(this, InsCompTable, "InsCompTable", InsCompSource, "InsCompSource", InsCompXbase, "InsCompXbase",
              "INSCOMP.DBF", company, NoIndex);
    makeTable(this, Temp6Table, "Temp6Table", Temp6Source, "Temp6Source", Temp6Xbase, "Temp6Xbase", "TEMP6.DBF",
              scratch, NoIndex);
    makeTable(this, DiagCodeTable, "DiagCodeTable", DiagCodeSource, "DiagCodeSource", DiagCodeXbase,
              "DiagCodeXbase", "DIAGCODE.DBF", company, "ID");
    makeTable(this, LabRxTable, "LabRxTable", LabRxSource, "LabRxSource", LabRxXbase, "LabRxXbase", "LABRX.DBF",
              company, "ID");
    makeTable(this, RecallTable, "RecallTable", RecallDataSource, "RecallDataSource", RecallXbase, "RecallXbase",
              "RECALL.DBF", company, NoIndex);
    makeTable(this, CalendarTable, "CalendarTable", CalendarSource, "CalendarSource", CalendarXbase, "CalendarXbase",
              "CALENDAR.DBF", company, NoIndex);
    makeTable(this, ScheduleTable, "ScheduleTable", ScheduleSource, "ScheduleSource", ScheduleXbase, "ScheduleXbase",
              "schedule.dbf", company, NoIndex);
    makeTable(this, PatternTable, "PatternTable", PatternSource, "PatternSource", PatternXbase, "PatternXbase",
              "pattern.dbf", company, NoIndex);
    // The scratch tables are this workstation's alone (the program runs once
    // per installation): opened exclusive, their lines take no record locks
    // and are not read again for fear of another writer.
    for (TTable* table : {Temp1Table, Temp2Table, Temp3Table, Temp4Table, Temp5Table, Temp6Table})
        table->SetExclusive(true);
}

std::vector<TTable*> TDataModule1::companyTables() const {
    return {PatientTable,    SalesTable,      SalesDetailTable, InsTable,     InsDetailTable, CPTCodeTable,
            DiagCodeTable,   IncidentTable,   PersonnelTable,   AccountTable, LedgerTable,    ItemTable,
            PaymentTable,    PaymentDtlTable, DepositTable,     DepositDtlTable, InsCompTable, LabRxTable,
            RecallTable,     PatternTable};
}

// ---------------------------------------------------------------------------
// Switching, opening and closing

void TDataModule1::ChangeDataDirectory(const std::string& Folder) {
    if (!os::DirectoryExists(Folder))
        return;
    std::string folder = withoutTrailingSeparator(Folder);
    // The commands that open another company refuse first, in words; should
    // one ever come here past that, nothing typed for this company goes on
    // to be saved in the next.
    if (!DataDirectory.empty() && folder != DataDirectory)
        if (const std::string notice = othersTypingNotice(TTypingReach::wholeCompany()); !notice.empty())
            throw Exception("No other company was opened. " + notice);
    CloseFiles();
    Application->ProcessMessages();
    Database1->Close();
    Database1->Params().Clear();
    Database1->Params().Add("path=" + folder);
    Database1->Open();
    Application->ProcessMessages();
    DataDirectory = folder;
    OpenFiles();
}

void TDataModule1::OpenFiles() {
    OpeningAbandoned = false;
    if (mainForm_)
        mainForm_->SetCaption(OpeningCaption);

    // Company paths come from the installation root, which is also where
    // the process stands once a company is open.
    std::filesystem::current_path(os::InstallRoot());
    // This workstation's registry, or the company's own tables (a restored
    // backup of an older company, a carry-over recorded as under way), say
    // whether it upgrades the company; so does an upgrade stopped after its
    // tables were carried, before its rebuild and stamp (its backups there,
    // the build not recorded). A company a newer build upgraded is not.
    const bool newerBuild = upgradedByNewerBuild();
    bool upgrading = !newerBuild && (companyBuild() < ProgramBuild || upgradeUnderWay());
    // A rebuild of the indexes or an upgrade at another workstation holds
    // the company alone: this open waits for its end, or reads, writes and
    // counts nothing. Held until the tables are open, so that no rebuild
    // starts meanwhile.
    std::optional<TCompanyHold> opening(std::in_place, DataDirectory, os::LockKind::Shared);
    // The tables are looked at only once the hold is had or waited for: a
    // look while another workstation's start-up rebuild checks that every
    // table is free would stop that rebuild.
    const TCompanyRecord record = Upgrades::recordOf(upgradedBuild(), companyBuild());
    upgrading = upgrading || (!newerBuild && Upgrades::tablesShowUpgrade(DataDirectory, record));
    if (!opening->Held()) {
        MessageDlg(upgrading ? UpdatingElsewhere : RebuildingElsewhere, mtWarning, {mbOK});
        OpeningAbandoned = true;
    } else {
        // Documents a stopped workstation left half written go before
        // anything reads the tables, and so do the copies its settings saves left.
        TDocumentScope::OpenCompany(DataDirectory);
        CompanyIni::File(DataDirectory).RemoveStrayCopies();
        Vo97Ini::File().RemoveStrayCopies();
        // A table whose header and file disagree is the shop's to see
        // before anything reads, numbers from or carries over what it
        // lacks; what an ordinary stop left is put right first.
        CompanyAccess::TTableMends mends;
        if (const std::string damaged = CompanyAccess::DamagedTable(DataDirectory, &mends); !damaged.empty()) {
            MessageDlg(damaged + " The company was not opened.", mtWarning, {mbOK});
            OpeningAbandoned = true;
        } else {
            for (const std::string& mended : CompanyAccess::MendTables(mends))
                MessageDlg(mended, mtInformation, {mbOK});
            if (upgrading)
                upgradeAtOpen(opening);
        }
    }

    // A company no one may write in is not opened (its tables now in the
    // program's layout): its windows would take changes no save can keep.
    if (!OpeningAbandoned)
        if (const std::string problem = CompanyAccess::Problem(DataDirectory); !problem.empty()) {
            MessageDlg(problem + " The company was not opened.", mtWarning, {mbOK});
            OpeningAbandoned = true;
        }

    if (OpeningAbandoned) {
        showNoCompany();
        return;
    }

    os::ForceDirectories(os::MapPath(ScratchTables::Folder));

    const bool sole = countOpening(true);

    IndexCheck::TIndexStates indexes = IndexCheck::CheckIndexes(DataDirectory);
    // The probe opened the patients first.
    if (!rebuiltByProbe_.empty())
        indexes.Rebuilt.insert(indexes.Rebuilt.begin(), rebuiltByProbe_);
    if (!indexes.Rebuilt.empty())
        MessageDlg(rebuiltIndexNotice(indexes.Rebuilt), mtWarning, {mbOK});
    if (const auto& unusable = indexes.Unusable; !unusable.empty()) {
        // A new company has no index file yet: its first indexes are built quietly.
        const bool quiet = os::ListFiles(os::MapPath(DataDirectory), "*.nsx").empty();
        if (!rebuildAtOpen(opening, quiet ? "" : unusableIndexNotice(unusable))) {
            MessageDlg(RebuildingElsewhere, mtWarning, {mbOK});
            OpeningAbandoned = true;
            showNoCompany();
            return;
        }
    }
    // What a rebuild stopped part-way set aside is no use to anyone now that
    // every index is whole; no rebuild can be running elsewhere (the hold).
    if (sole)
        RemoveIndexFilesSetAside(os::MapPath(DataDirectory));
    OpenTables();
    if (OpeningAbandoned)
        return;
    // The patients' search index a refused key marked, or one a stop left
    // without a new patient's key, is built again before anyone searches it.
    if (PatientTable->Active())
        PatientSearchIndex::bringInStep(DataDirectory, Xbase1);

    WriteSettings([&] { Vo97Ini::File().Write(Vo97Ini::DataDirectory, DataDirectory); },
                  "The company was not remembered as the one to open at the next start.");
    if (mainForm_)
        mainForm_->SetCaption(DataDirectory);
}

int TDataModule1::companyBuild() const {
    const std::string company = InstallLayout::companyNameOfDataFolder(DataDirectory);
    int build = CompanyRegistry::File(company).Read(CompanyRegistry::Build);
    if (build != CompanyRegistry::Build.Default)
        return build;
    // The installation may have moved: look beside the last company used.
    std::string lastUsed = Vo97Ini::File().Read(Vo97Ini::DataDirectory);
    if (lastUsed.empty())
        return build;
    std::string root = InstallLayout::parentFolder(InstallLayout::parentFolder(lastUsed));
    std::string registry = os::IncludeTrailingPathDelimiter(root) + "Company/" + company + ".ini";
    return TSettingsFile(registry).Read(CompanyRegistry::Build);
}

bool TDataModule1::probeExclusive() {
    XbaseEnv1->ErrorLevel(QuietErrorLevel);
    bool sole = false;
    PatientTable->SetExclusive(true);
    rebuiltByProbe_.clear();
    try {
        PatientTable->Open();
        sole = true;
        rebuiltByProbe_ = IndexCheck::RebuiltAtOpen(PatientTable);
    } catch (const Exception&) {
        // Another workstation has the company open: no error.
    }
    PatientTable->Close();
    PatientTable->SetExclusive(false);
    XbaseEnv1->ErrorLevel(NormalErrorLevel);
    return sole;
}

bool TDataModule1::countOpening(bool Probe) {
    bool sole = false;
    int before = 0;
    const bool counted = WriteSettings(
        [&] {
            before = CompanyIni::CountOpening(DataDirectory, [&] {
                sole = Probe && probeExclusive();
                // Held alone elsewhere for a moment, the table is waited for as
                // the tables' opening waits; one missing or damaged is named
                // when the tables open.
                const std::string patients =
                    os::MapPath(Schemas::tableFileName(DataDirectory, PatientTable->TableName()));
                patientsHeld_ = TableWait::openTableFile(patients, xb::OpenMode::Shared);
            });
            counted_ = true;
        },
        OpenCountNotSaved);
    // Asked once Company.ini is let go, so no other workstation's open waits on the answer.
    if (counted && sole && before != 0)
        MessageDlg(NotClosedProperlyWarning, mtWarning, {mbOK});
    return sole;
}

bool TDataModule1::rebuildAtOpen(std::optional<TCompanyHold>& Opening, const std::string& Notice) {
    CloseFiles();
    Opening.reset();
    // Said while nothing is held, so no other workstation waits on the answer.
    if (!Notice.empty())
        MessageDlg(Notice, mtWarning, {mbOK});
    {
        TCompanyHold alone(DataDirectory, os::LockKind::Exclusive);
        if (!alone.Held())
            return false;
        // Another workstation may have rebuilt them meanwhile.
        if (!IndexCheck::CheckIndexes(DataDirectory).Unusable.empty())
            rebuildIndexes();
        Opening.emplace(DataDirectory, os::LockKind::Shared);
    }
    // Closing ended the journaling of documents in the company and counted
    // this workstation out.
    TDocumentScope::OpenCompany(DataDirectory);
    countOpening(false);
    return true;
}

void TDataModule1::upgradeAtOpen(std::optional<TCompanyHold>& Opening) {
    CloseFiles();
    Opening.reset();
    {
        TCompanyHold alone(DataDirectory, os::LockKind::Exclusive);
        if (!alone.Held()) {
            MessageDlg(UpdatingElsewhere, mtWarning, {mbOK});
            OpeningAbandoned = true;
            return;
        }
        // Journals a workstation left are taken back before the tables change.
        TDocumentScope::OpenCompany(DataDirectory);
        // The registry is read again: it may be shared with the workstation
        // that held the company meanwhile.
        UpgradeFromBuild(companyBuild());
        CloseFiles();
        Opening.emplace(DataDirectory, os::LockKind::Shared);
    }
    TDocumentScope::OpenCompany(DataDirectory);
}

bool TDataModule1::upgradeUnderWay() const {
    return upgradedBuild() < ProgramBuild && Upgrades::backupsFound(DataDirectory);
}

int TDataModule1::upgradedBuild() const { return CompanyIni::File(DataDirectory).Read(CompanyIni::UpgradedBuild); }

bool TDataModule1::upgradedByNewerBuild() const { return upgradedBuild() > ProgramBuild; }

void TDataModule1::showNoCompany() {
    if (mainForm_) {
        mainForm_->DisableMainMenu();
        mainForm_->EnableFilesOnlyMenu();
        mainForm_->SetCaption(ClosedCaption);
    }
}

bool TDataModule1::rebuildIndexes() {
    auto* dialog = new TRebuildDlg(nullptr, this);
    bool complete = false;
    dialog->OnRebuilt = [&](TObject*, bool Complete) { complete = Complete; };
    dialog->RebuildFiles(this, false);
    return complete;
}

void TDataModule1::stampBuild() {
    WriteSettings(
        [&] {
            // The company's own record first: a workstation whose registry
            // lags then finds the upgrade done.
            if (upgradedBuild() < ProgramBuild)
                CompanyIni::File(DataDirectory).Write(CompanyIni::UpgradedBuild, ProgramBuild);
            CompanyRegistry::File(InstallLayout::companyNameOfDataFolder(DataDirectory))
                .Write(CompanyRegistry::Build, ProgramBuild);
        },
        "The company's upgrade was not recorded, so it will be offered again at the next open.");
}

void TDataModule1::OpenTables() {
    Application->ProcessMessages();
    for (TTable* table : companyTables())
        table->SetExclusive(false);

    // The name each table is reported by when it cannot be opened.
    const std::pair<TTable*, const char*> opened[] = {
        {PatientTable, "Patient.dbf"},   {SalesTable, "Sales.dbf"},       {SalesDetailTable, "SalesDtl.dbf"},
        {InsTable, "Ins.dbf"},           {InsDetailTable, "InsDtl.dbf"},  {CPTCodeTable, "CptCode.dbf"},
        {DiagCodeTable, "DiagCode.dbf"}, {IncidentTable, "Incident.dbf"}, {PersonnelTable, "Personne.dbf"},
        {AccountTable, "Acct.dbf"},      {LedgerTable, "Ledger.dbf"},     {ItemTable, "Item.dbf"},
        {PaymentTable, "Pymt.dbf"},      {PaymentDtlTable, "PymtDtl.dbf"}, {DepositTable, "Deposit.dbf"},
        {DepositDtlTable, "DeposDtl.dbf"}, {InsCompTable, "InsComp.dbf"}, {LabRxTable, "LabRx.dbf"},
        {PatternTable, "Pattern.dbf"},
    };
    bool failed = false;
    auto couldNotOpen = [&](const char* Name) {
        MessageDlg(std::string("Could not open ") + Name, mtWarning, {mbOK});
        failed = true;
    };
    for (const auto& [table, name] : opened) {
        // Another workstation opening the company at this moment holds a
        // table for a moment (its exclusive probe): it is waited for.
        TableWait::within([&] { return tryOpen(table) || !tableFileExists(table); });
        if (!table->Active())
            couldNotOpen(name);
    }
    // The tables only their windows open are looked at too: one missing or
    // damaged is named now, as the others are.
    const std::pair<TTable*, const char*> openedByWindows[] = {
        {RecallTable, "Recall.dbf"}, {CalendarTable, "Calendar.dbf"}, {ScheduleTable, "Schedule.dbf"}};
    for (const auto& [table, name] : openedByWindows) {
        const std::string path = os::MapPath(Schemas::tableFileName(DataDirectory, table->TableName()));
        xb::DbfStatus status = xb::DbfStatus::Ok;
        TableWait::openTableFile(path, xb::OpenMode::Shared, &status);
        if (status != xb::DbfStatus::Ok)
            couldNotOpen(name);
    }
    // A company missing a table is not opened, whatever the answer to
    // closing the program: its windows would meet the table closed.
    if (failed) {
        CloseFiles();
        OpeningAbandoned = true;
        showNoCompany();
        if (mainForm_)
            mainForm_->Close();
        return;
    }
    for (const auto& [table, name] : opened)
        if (table->Active())
            table->First();
}

bool TDataModule1::tryOpen(TTable* Table) {
    try {
        Table->Open();
    } catch (const Exception&) {
    }
    return Table->Active();
}

bool TDataModule1::tableFileExists(TTable* Table) const {
    return os::FileExists(os::MapPath(Schemas::tableFileName(DataDirectory, Table->TableName())));
}

void TDataModule1::CloseFiles() {
    if (counted_) {
        counted_ = false;
        WriteSettings([&] { CompanyIni::countClosing(DataDirectory); }, OpenCountNotSaved);
    }
    patientsHeld_.reset();
    for (TTable* table : companyTables())
        table->Close();
    PatientSearchIndex::releaseMark(DataDirectory);
    TDocumentScope::CloseCompany();
    Application->ProcessMessages();
}
