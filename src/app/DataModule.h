#pragma once
// TDataModule1: the one shared data module. It owns the database connection
// "DODurodor" to the open company's data folder, the engine settings, one
// table, data source and engine component per company table and per scratch
// table, and the patients' full-text component. Forms bind to its sources
// and call its engine components; it opens a company (upgrading its tables
// and rebuilding its indexes when needed), switches to another and closes it.
//
// Opening a company leaves the current folder at the installation root and
// counts the workstation in the company's Company.ini [Data] OpenCount; closing
// counts it out again. The upgrade steps are in Upgrades.cpp.
//
// The tables' events number new records, give them their defaults, refuse to
// edit a patient or exam another workstation holds, keep the patients'
// full-text index and the sentinel records in place and log new receipts
// (TableEvents.cpp, PatientEvents.cpp, TableDefaults.cpp, ScratchEvents.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Rebuild.h"
#include "app/SharedTablePlace.h"
#include "base/Classes.h"
#include "base/Currency.h"

struct TCarriedTable;
enum class TCompanyRecord;
class TCompanyHold;
class TDatabase;
class TDataSet;
class TDataSource;
class TField;
class TFts;
class TMainFormLink;
class TQmDataSource;
class TQmTable;
class TRSCustomConnection;
class TRSDataSetConnection;
class TTable;
class TXbase;
class TXbaseEnv;
namespace xb {
class DbfFile;
}

class TDataModule1 : public TComponent, public TCompanyFiles {
public:
    // MainForm hears what opening does to the main window; it may be null.
    TDataModule1(TComponent* AOwner, TMainFormLink* MainForm);
    // Clears DataModule1 when it is this module.
    ~TDataModule1() override;

    TDatabase* Database1;
    TXbaseEnv* XbaseEnv1;
    TFts* Fts1;

    TQmTable* PatientTable;      TQmDataSource* PatientSource;     TXbase* Xbase1;
    TQmTable* InsTable;          TQmDataSource* InsSource;         TXbase* InsXbase;
    TQmTable* CPTCodeTable;      TQmDataSource* CPTCodeSource;     TXbase* Xbase3;
    TQmTable* InsDetailTable;    TQmDataSource* InsDetailSource;   TXbase* InsDetailXbase;
    TQmTable* IncidentTable;     TQmDataSource* IncidentSource;    TXbase* IncidentXbase;
    TQmTable* PersonnelTable;    TQmDataSource* PersonnelSource;   TXbase* PersonnelXbase;
    TQmTable* SalesTable;        TQmDataSource* SalesSource;       TXbase* SalesXbase;
    TQmTable* SalesDetailTable;  TQmDataSource* SalesDetailSource; TXbase* SalesDetailXbase;
    TQmTable* Temp1Table;        TQmDataSource* Temp1Source;       TXbase* Temp1Xbase;
    TQmTable* Temp2Table;        TQmDataSource* Temp2Source;       TXbase* Temp2Xbase;
    TQmTable* AccountTable;      TQmDataSource* AccountSource;     TXbase* AccountXbase;
    TQmTable* LedgerTable;       TQmDataSource* LedgerSource;      TXbase* LedgerXbase;
    TQmTable* Temp3Table;        TQmDataSource* Temp3Source;       TXbase* Temp3Xbase;
    TQmTable* Temp4Table;        TQmDataSource* Temp4Source;       TXbase* Temp4Xbase;
    TQmTable* ItemTable;         TQmDataSource* ItemSource;        TXbase* ItemXbase;
    TQmTable* PaymentTable;      TQmDataSource* PaymentSource;     TXbase* PaymentXbase;
    TQmTable* PaymentDtlTable;   TQmDataSource* PaymentDtlSource;  TXbase* PaymentDtlXbase;
    TQmTable* Temp5Table;        TQmDataSource* Temp5Source;       TXbase* Temp5Xbase;
    TQmTable* DepositTable;      TQmDataSource* DepositSource;     TXbase* DepositXbase;
    TQmTable* DepositDtlTable;   TQmDataSource* DepositDtlSource;  TXbase* DepositDtlXbase;
    TQmTable* InsCompTable;      TQmDataSource* InsCompSource;     TXbase* InsCompXbase;
    TQmTable* Temp6Table;        TQmDataSource* Temp6Source;       TXbase* Temp6Xbase;
    TQmTable* DiagCodeTable;     TQmDataSource* DiagCodeSource;    TXbase* DiagCodeXbase;
    TQmTable* LabRxTable;        TQmDataSource* LabRxSource;       TXbase* LabRxXbase;
    TQmTable* RecallTable;       TDataSource* RecallDataSource;    TXbase* RecallXbase;
    TTable* CalendarTable;       TDataSource* CalendarSource;      TXbase* CalendarXbase;
    TTable* ScheduleTable;       TDataSource* ScheduleSource;      TXbase* ScheduleXbase;
    TTable* PatternTable;        TDataSource* PatternSource;       TXbase* PatternXbase;
    // The tables above, each with its engine component: those every command
    // of the user asks whether another window shows.
    const std::vector<TModuleTable>& SharedTables() const { return sharedTables_; }

    // Report data connections serving tables to the stored report project.
    TRSDataSetConnection* ItemRSDataSet;
    TRSDataSetConnection* PaymentRSDataset;
    TRSDataSetConnection* PaymentDtlRSDataset;
    TRSDataSetConnection* InsRSDataSet;
    TRSCustomConnection* RSCustomConnection1;

    // ---- Module state ----
    // The open company's data folder, without a trailing separator; empty
    // until a company is opened.
    std::string DataDirectory;
    // The last numbers used by the numbered tables.
    double LastPatientID = 0;
    double LastSalesID = 0;
    double LastPaymentID = 0;
    double LastDepositID = 0;
    int LastAccountID = 0;
    int LastLedgerID = 0;
    int LastPersonnelID = 0;
    int LastInsID = 0;
    int LastInsCompID = 0;
    // Record number and record count of Patient.dbf and SALES.DBF at the last insert.
    int PatientRecNo = 0;
    int PatientRecCount = 0;
    int SalesRecNo = 0;
    int SalesRecCount = 0;
    // Set when an upgrade was refused or failed, the company's folder
    // cannot be worked in, a table is damaged (CompanyAccess.h) or could
    // not be opened: the company stays closed.
    bool OpeningAbandoned = false;
    // Rows the payment and deposit grids may hold; 0 = no limit.
    int Temp4RowLimit = 0;
    int Temp6RowLimit = 0;
    // The Company.ini [Data] last numbers as read at activation or written at close.
    double IniLastPatientID = 0;
    double IniLastSalesID = 0;
    double IniLastPaymentID = 0;
    double IniLastDepositID = 0;
    // The receipt on screen has unsaved changes: raised by every data change
    // of temp1 and temp2, cleared by the receipt form.
    bool ReceiptChanged = false;
    // The payments form's running total of the amounts applied to receipts
    // with a positive balance, and the applied amount of the temp4 row being
    // edited as it was before the edit; both in 1/10000 units.
    int64_t TotalDistribution = 0;
    int64_t PreviousPayment = 0;
    // The CHARGE of a claim service row before its last typed change, and the
    // claim dialog's recompute of the claim's charges, run after every change
    // of a CHARGE (set by the claim side; nothing runs while it is empty).
    Currency PreviousCharge;
    std::function<void()> CalcCharges;

    // ---- Opening and closing a company ----
    // Switches to the company whose data folder is Folder; a folder that does
    // not exist is ignored and the open company stays. Another company is
    // refused (an Exception, nothing closed) while a window holds typing or
    // unsaved work of the open one (TTypingReach::wholeCompany).
    void ChangeDataDirectory(const std::string& Folder);
    // Opens the company of DataDirectory, under the company's hold (a
    // rebuild or an upgrade at another workstation is waited for, or named):
    // the documents a stopped workstation left are taken back (never into a
    // table cut short past them); every table is judged by its header, its
    // file and its index (CompanyAccess::DamagedTable): one damaged is
    // named in words and the opening abandoned, nothing written, and what
    // an ordinary stop left (a count on the disk before its record, records
    // past the count) is mended and said; then the build check and the
    // upgrade of an older company (none for one a newer build upgraded), a
    // folder that cannot be worked in said and the opening abandoned, the
    // OpenCount check, every table's index checked against the catalogue (a
    // missing or damaged one is named and the indexes rebuilt; one the
    // engine built again on the way is named too), the tables, and the
    // patients' search index built again when a stop or a refused key left
    // it marked.
    void OpenFiles() override;
    // Opens the 19 company tables kept open, each on its first record, and
    // looks at the tables only their windows open (Recall, Calendar,
    // Schedule). A table that cannot be opened (within
    // TableWait::WaitMs while it is held) is named, the company
    // closed again with OpeningAbandoned set and only the files menu left,
    // and the main form asked to close.
    void OpenTables();
    // Closes the company's tables and counts this workstation out.
    void CloseFiles() override;
    std::string DataFolder() const override { return DataDirectory; }

    // ---- Upgrades by build (Upgrades.cpp) ----
    // Runs the steps of the company's build band that its tables still need
    // (Upgrades.h; every band's when its tables are older than Build says),
    // after the upgrade question (asked when a step is left), then rebuilds
    // the indexes and stamps the program's build once all of it is on the
    // disk. When another workstation has done the upgrade already (no step
    // needed, the company's own files say so), only the stamp is written. A
    // company table missing, damaged or without its memo file (one no step
    // carries too), or a carried table in a layout the company's record does
    // not take as an older one (TCompanyRecord), with no carry-over of it
    // recorded, is named before any table changes. A company recorded as
    // upgraded by a newer build is left as it is. False, with
    // OpeningAbandoned set and the reason said, when the user refused, a
    // table was named, a step failed or the rebuild did not complete:
    // nothing after it ran and the build is not stamped. REQUIRES: the
    // company is held alone (upgradeAtOpen).
    bool UpgradeFromBuild(int Build);

    // ---- Table events ----
    // Numbering (TableEvents.cpp): BeforeInsert takes the table's append lock
    // and reads the last number; OnNewRecord gives the new record the next
    // one. The lock is held until the new record is in the file with its
    // number: the commit in OnNewRecord for patients, receipts, payments and
    // deposits, the post for the others. Cancel, close and failures let it go.
    void PatientTableBeforeInsert(TDataSet* DataSet);
    void PatientTableNewRecord(TDataSet* DataSet);
    void SalesTableBeforeInsert(TDataSet* DataSet);
    void SalesTableNewRecord(TDataSet* DataSet);
    void PaymentTableBeforeInsert(TDataSet* DataSet);
    void PaymentTableNewRecord(TDataSet* DataSet);
    void DepositTableBeforeInsert(TDataSet* DataSet);
    void DepositTableNewRecord(TDataSet* DataSet);
    void AccountTableBeforeInsert(TDataSet* DataSet);
    void AccountTableNewRecord(TDataSet* DataSet);
    void LedgerTableBeforeInsert(TDataSet* DataSet);
    void LedgerTableNewRecord(TDataSet* DataSet);
    void PersonnelTableBeforeInsert(TDataSet* DataSet);
    void PersonnelTableNewRecord(TDataSet* DataSet);
    void InsTableBeforeInsert(TDataSet* DataSet);
    void InsTableNewRecord(TDataSet* DataSet);
    void InsCompTableBeforeInsert(TDataSet* DataSet);
    void InsCompTableNewRecord(TDataSet* DataSet);
    // The receipt table's last number follows its opening and closing too.
    void SalesTableAfterOpen(TDataSet* DataSet);
    void SalesTableBeforeClose(TDataSet* DataSet);
    void SalesTableBeforeDelete(TDataSet* DataSet);

    // Patients, exams and recalls (PatientEvents.cpp): the full-text key of a
    // patient, the record-lock test before editing, the clean-up and the
    // sentinels on opening.
    void PatientTableAfterOpen(TDataSet* DataSet);
    void PatientTableBeforeEdit(TDataSet* DataSet);
    void PatientTableBeforeDelete(TDataSet* DataSet);
    void IncidentTableAfterOpen(TDataSet* DataSet);
    void IncidentTableBeforeEdit(TDataSet* DataSet);
    void RecallTableAfterOpen(TDataSet* DataSet);

    // Defaults of new records and calculated fields (TableDefaults.cpp).
    void PatientTableAfterInsert(TDataSet* DataSet);
    void IncidentTableAfterInsert(TDataSet* DataSet);
    void InsTableAfterInsert(TDataSet* DataSet);
    void ItemTableAfterInsert(TDataSet* DataSet);
    void InsDetailTableAfterInsert(TDataSet* DataSet);
    void AccountTableCalcFields(TDataSet* DataSet);
    void InsTableCalcFields(TDataSet* DataSet);
    void Temp3TableCalcFields(TDataSet* DataSet);

    // The scratch tables of the receipt, payments and deposit forms and the
    // claim's service-row charge (ScratchEvents.cpp).
    void Temp1TableAfterInsert(TDataSet* DataSet);
    void Temp2TableNewRecord(TDataSet* DataSet);
    void Temp1SourceDataChange(TObject* Sender, TField* Field);
    void Temp2SourceDataChange(TObject* Sender, TField* Field);
    void Temp4TableBeforeInsert(TDataSet* DataSet);
    void Temp4TableAfterInsert(TDataSet* DataSet);
    void Temp4TableBeforeEdit(TDataSet* DataSet);
    void Temp4TableAfterPost(TDataSet* DataSet);
    void Temp6TableAfterInsert(TDataSet* DataSet);
    void InsDetailTableCHARGESetText(TField* Sender, const std::string& Text);
    void InsDetailTableCHARGEChange(TField* Sender);

    TMainFormLink* MainForm() const { return mainForm_; }
    void SetMainForm(TMainFormLink* Value) { mainForm_ = Value; }

private:
    void createTables();
    void createFields();
    void createReportConnections();
    // The company's build from its registry file under the installation
    // root, or under the root above VO97.ini's DataDirectory when that reads 1001.
    int companyBuild() const;
    // True when no other workstation has the company open. The patients'
    // index, when the engine built it again as the probe opened the table,
    // is left named in rebuiltByProbe_.
    bool probeExclusive();
    // Being alone and being counted are one step, under the lock of
    // Company.ini that every opener counts itself under: with Probe the
    // exclusive probe, then this workstation holds the patients' table in
    // shared use and is counted. A workstation opening at the same moment
    // thus finds this one counted and holding the company, or was alone
    // before it. A sole opener that finds a count left (a workstation that
    // stopped without closing) is warned. True when the probe found no
    // other workstation. Nothing the probe's open of the patients sets off
    // may write Company.ini: this workstation holds its lock.
    bool countOpening(bool Probe);
    // True when the table is open afterwards.
    bool tryOpen(TTable* Table);
    bool tableFileExists(TTable* Table) const;
    // True when every index was rebuilt; the rebuild said why when not.
    bool rebuildIndexes();
    // The start-up rebuild of an index the check found unusable. Another
    // workstation opening at the same moment may need one too and holds the
    // company shared as this one does, so neither could turn its hold
    // exclusive: this one closes and lets Opening go, shows Notice (unless
    // empty), then waits for the company alone as an open during a rebuild
    // waits. The first to have it rebuilds; the other finds the indexes
    // whole and only opens. Opening is then held again (shared, with no
    // moment between) and the company counted and journaled again. False
    // when the wait ended without the company (a rebuild still running).
    bool rebuildAtOpen(std::optional<TCompanyHold>& Opening, const std::string& Notice);
    // The upgrade of a company of an older build, with the company held
    // alone: Opening is let go first (a workstation opening at the same
    // moment holds it shared too), then the exclusive hold is waited for as
    // the start-up rebuild waits for it. Under it the build is read again
    // and only what is still to do is done (UpgradeFromBuild); Opening is
    // then held again, with no moment between, and the company journaled
    // again. OpeningAbandoned is set when the wait ended without the company
    // (said here) or the upgrade did not complete.
    void upgradeAtOpen(std::optional<TCompanyHold>& Opening);
    // The company's files show an upgrade that has not completed: its
    // backups are there and no upgrade of this build is recorded.
    bool upgradeUnderWay() const;
    // The build whose upgrade last completed on the company's own files (0 for none).
    int upgradedBuild() const;
    // The company's own files record an upgrade by a build newer than this
    // one: its tables may be in layouts this build does not know.
    bool upgradedByNewerBuild() const;
    // The main form shows no company.
    void showNoCompany();
    // Records that the company's upgrade completed: in the company's own
    // files and in this workstation's registry.
    void stampBuild();
    // The module's tables that make up an open company, in opening order.
    std::vector<TTable*> companyTables() const;

    // Table events.
    // Sets every table's, source's and field's handlers.
    void hookTableEvents();
    // Lets a numbered table's append lock go when its insert is cancelled or
    // the table closes, and, with AtPost, when its new record is posted.
    void releaseAppendLockOn(TTable* Table, TXbase* Engine, bool AtPost);
    // The first steps of every numbered insert: the append lock, then the
    // last number of the number tag.
    int64_t captureNumber(TTable* Table, TXbase* Engine, const char* NumberTag, const char* NumberField);
    // The same for the tables numbered in an integer ID under the tag "ID".
    int captureID(TTable* Table, TXbase* Engine);
    // Commits the new record and puts the table back into edit state.
    void commitAndEdit(TTable* Table, TXbase* Engine);
    // The first exam of the new patient, added under the patient table's
    // append lock.
    void addFirstExam();
    // Deletes the leading records whose ID is 0 in the table's current order.
    void deleteLeadingZeroIDs(TTable* Table);
    // Runs Step with the table's append lock held, when it can be had.
    template <class Step>
    void underAppendLock(TXbase* Engine, Step step);

    // Upgrade helpers (Upgrades.cpp).
    // Does what the state of the table's carry-over calls for (the table of
    // states in Upgrades.cpp). An older table is laid out anew, all or
    // nothing under any stop: it is copied to its backup, the carry-over
    // recorded, its records carried from the backup into a new table built
    // aside, and that table given the table's name only once it is whole on
    // the disk. A recorded carry-over is finished, or started again from the
    // backup; a table new in its step and missing is created empty; any
    // other table is left as it is. Its layout is judged by Record, as the
    // checks before any step judged it. False (OpeningAbandoned set) when
    // cancelled or refused, in words, with the table as it was.
    bool upgradeTable(const TCarriedTable& Carried, TCompanyRecord Record);
    // Says in the disk's words why a carry-over was refused; false (flag set).
    bool carryRefused(const TCarriedTable& Carried);
    // Asks before an old backup is overwritten; false (flag set, the company
    // said not opened) on Abort.
    bool confirmBackupOverwrite(const std::string& TablePath, const std::string& BackupPath);
    // Sets OpeningAbandoned; false.
    bool stepFailed();

    TMainFormLink* mainForm_;
    // This workstation is counted in the open company's OpenCount.
    bool counted_ = false;
    // Patient.dbf in shared use from this workstation's count to its close,
    // so that another's probe finds the company held before the tables open.
    std::unique_ptr<xb::DbfFile> patientsHeld_;
    // "Patient.dbf" when the exclusive probe found its index rebuilt.
    std::string rebuiltByProbe_;
    // Found once, when made: walking the module's components (its fields
    // too) at every command would cost more than the command.
    std::vector<TModuleTable> sharedTables_;
};

// The program's data module; set by whoever creates it.
extern TDataModule1* DataModule1;
