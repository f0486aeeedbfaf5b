#include "app/Rebuild.h"

#include <strings.h>

#include <cstring>

#include <functional>

#include "app/CompanyHold.h"
#include "app/DialogButtons.h"
#include "app/IndexCatalog.h"
#include "app/PatientSearchIndex.h"
#include "app/Schemas.h"
#include "app/Settings.h"
#include "app/SharedTablePlace.h"
#include "app/SpokenList.h"
#include "app/TableWait.h"
#include "app/TypingRefusal.h"
#include "app/WindowTables.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormKit.h"
#include "ui/HourGlass.h"
#include "ui/StdCtrls.h"
#include "xbase/FTS32.h"
#include "xbase/Xbase.h"
#include "xbengine/DbfFile.h"

namespace {

std::function<void(const std::string&)> tableBuiltHook;

// Replaced by the rebuild.
const char* const IndexFileNames[] = {
    "Acct.nsx",     "Cptcode.nsx", "Deposdtl.nsx", "Deposit.nsx", "Diagcode.nsx",  "Incident.nsx",
    "Ins.nsx",      "Inscomp.nsx", "Insdtl.nsx",   "Item.nsx",    "Labrx.nsx",     "Ledger.nsx",
    "Patient.nsx",  "Personne.nsx", "Pymt.nsx",    "Pymtdtl.nsx", "Recall.nsx",    "Sales.nsx",
    "Salesdtl.nsx", "Calendar.nsx", "Schedule.nsx", "Pattern.nsx", "Patient.ia",
};

// The hourglass and the guard against a second rebuild started from the
// progress channel's message processing, undone however the rebuild ends.
class TRebuildRun {
public:
    explicit TRebuildRun(bool& Running) : running_(Running) { running_ = true; }
    ~TRebuildRun() { running_ = false; }

private:
    bool& running_;
    THourGlass hourGlass_;
};

// The engine's progress goes to the dialog only while one tag is built.
class TGaugeHooked {
public:
    TGaugeHooked(TXbase* Engine, std::function<void(int)> Hook) : engine_(Engine) {
        engine_->SetGaugeHook(std::move(Hook));
    }
    ~TGaugeHooked() { engine_->SetGaugeHook({}); }

private:
    TXbase* engine_;
};

// The files a rebuild sets aside, under every spelling of their names: one
// look at the folder, as a company's open makes it.
std::vector<std::string> filesSetAside(const std::string& Folder) {
    std::vector<std::string> files;
    for (const std::string& file : os::ListFiles(Folder, "*.old"))
        for (const char* name : IndexFileNames)
            if (strcasecmp(file.c_str(), (std::string(name) + ".old").c_str()) == 0)
                files.push_back(file);
    return files;
}

bool isPatientTable(const char* FileName) { return strcasecmp(FileName, "Patient.dbf") == 0; }

// One table's index files (and, for the patients, their search index),
// moved aside rather than deleted until the table's new ones are built:
// unless the build confirms, they are put back when this goes out of scope,
// in place of whatever was built meanwhile. Setting aside is a rename and
// needs no room; one the system refuses puts back what was set aside before
// anything is built. So a rebuild needs room for one table's index beside
// the others.
class TIndexFilesAside {
public:
    // REQUIRES: Folder is a mapped folder path with its trailing separator.
    TIndexFilesAside(std::string Folder, std::vector<std::string> Names)
        : folder_(std::move(Folder)), names_(std::move(Names)) {
        // Every spelling of the name: an index left under another case would
        // be found by the case-blind open and served stale.
        for (const std::string& name : names_)
            for (const std::string& file : os::ListFiles(folder_, name)) {
                if (!os::RenameOver(path(file), asidePath(file))) {
                    refused_ = file;
                    renameBack();
                    return;
                }
                aside_.push_back(file);
            }
    }
    ~TIndexFilesAside() {
        if (!confirmed_ && refused_.empty() && !putBack_)
            PutBack();
    }
    // The index file that could not be set aside ("" when all were); the
    // others are back in place (unless NotPutBack names one) and nothing
    // may be built then.
    const std::string& Refused() const { return refused_; }
    // The new files are built: their names are made to reach the disk
    // before anything is rewritten against them, then the old files go
    // (each new file was flushed as it was built). False when the folder
    // could not be flushed; the old files are then put back.
    bool Confirm() {
        if (!os::SyncFolder(folder_))
            return false;
        for (const std::string& file : aside_)
            os::RemoveFile(asidePath(file));
        confirmed_ = true;
        return true;
    }
    // Removes what was built and gives the old files their names again.
    void PutBack() {
        putBack_ = true;
        for (const std::string& name : names_)
            for (const std::string& file : os::ListFiles(folder_, name))
                os::RemoveFile(path(file));
        renameBack();
    }
    // The first old file that could not have its name back ("" when all did).
    const std::string& NotPutBack() const { return notPutBack_; }
    // Why NotPutBack could not have its name back (an errno).
    int NotPutBackError() const { return notPutBackError_; }

private:
    void renameBack() {
        for (const std::string& file : aside_)
            if (!os::RenameOver(asidePath(file), path(file)) && notPutBack_.empty()) {
                notPutBack_ = file;
                notPutBackError_ = errno;
            }
    }
    std::string path(const std::string& File) const { return folder_ + File; }
    std::string asidePath(const std::string& File) const { return folder_ + File + ".old"; }

    std::string folder_;
    std::vector<std::string> names_;
    std::vector<std::string> aside_;  // names as they were spelled
    std::string refused_;
    std::string notPutBack_;
    int notPutBackError_ = 0;
    bool confirmed_ = false;
    bool putBack_ = false;
};

// Closes the table however the build of its tags ends, before the index
// files are put back.
class TTableClosed {
public:
    explicit TTableClosed(TTable* Table) : table_(Table) {}
    ~TTableClosed() {
        try {
            table_->Close();
        } catch (...) {
        }
    }

private:
    TTable* table_;
};

}  // namespace

bool RemoveIndexFilesSetAside(const std::string& Folder) {
    const std::string folder = os::IncludeTrailingPathDelimiter(Folder);
    const std::vector<std::string> aside = filesSetAside(folder);
    if (aside.empty())
        return true;
    if (!os::SyncFolder(folder))
        return false;
    for (const std::string& file : aside)
        os::RemoveFile(folder + file);
    return true;
}

void SetTableBuiltHook(std::function<void(const std::string& FileName)> Hook) { tableBuiltHook = std::move(Hook); }

namespace {

// "The indexes were not rebuilt: A.dbf and B.dbf".
std::string notRebuiltFor(const std::vector<std::string>& Tables) {
    return "The indexes were not rebuilt: " + spokenList(Tables);
}

const char* isOrAre(const std::vector<std::string>& Tables) { return Tables.size() == 1 ? " is" : " are"; }

std::string busyMessage(const std::vector<std::string>& Tables) {
    return notRebuiltFor(Tables) + isOrAre(Tables) +
           " in use by another user.\r\rClose the company on the other workstations, then rebuild the indexes.";
}

std::string shownFolder(const std::string& Folder) { return os::ShownPath(os::MapPath(Folder)); }

std::string missingMessage(const std::vector<std::string>& Tables, const std::string& Folder) {
    return notRebuiltFor(Tables) + isOrAre(Tables) + " missing from " + shownFolder(Folder) + ".";
}

std::string unreadableMessage(const std::vector<std::string>& Tables, const std::string& Folder) {
    return notRebuiltFor(Tables) + " could not be opened in " + shownFolder(Folder) + ".";
}

// Why a table held a moment ago could not be opened for its build: another
// workstation took it in between, or it cannot be read (a memo file missing
// or damaged), which no other workstation is to blame for.
std::string openRefusal(const std::string& FileName, const std::string& Folder) {
    xb::DbfStatus status = xb::DbfStatus::Ok;
    const auto probe =
        xb::DbfFile::Open(os::MapPath(Schemas::tableFileName(Folder, FileName)), xb::OpenMode::Exclusive, &status);
    return !probe && status == xb::DbfStatus::InUse ? busyMessage({FileName}) : unreadableMessage({FileName}, Folder);
}

// What a stop at Table says of the index files: the tables before it have
// their new ones; it and those after it keep theirs, unless an old file of
// its own could not be given its name back, which the next open builds.
std::string stoppedAt(const std::string& Table, const TIndexFilesAside& OldFiles) {
    if (OldFiles.NotPutBack().empty())
        return " The rebuild stopped at " + Table + ": it and the tables after it keep the index files they had.";
    return " The rebuild stopped at " + Table + ", and its old index file " + OldFiles.NotPutBack() +
           " could not be put back (" + std::strerror(OldFiles.NotPutBackError()) + "): " + Table +
           " has no index until the company is opened again, which builds it. The tables after it keep the index "
           "files they had.";
}

// A tag the engine refused, with the disk's words when a file failed.
std::string tagRefusal(const std::string& TagName, const std::string& TableName) {
    std::string text = "Index tag " + TagName + " of " + TableName + " could not be built.";
    if (const auto failure = os::FirstFileFailure())
        text += " " + os::DescribeFileFailure(*failure);
    return text;
}

// The patients' search index refused, with the disk's words when known.
std::string searchIndexRefusal() {
    std::string text = "The patients' search index Patient.ia could not be built.";
    if (const auto failure = os::FirstFileFailure())
        text += " " + os::DescribeFileFailure(*failure, "Patient.ia");
    return text;
}

// An old index file the system would not set aside (rename).
std::string setAsideRefusal(const std::string& File, const std::string& Folder) {
    const auto failure = os::FirstFileFailure();
    return "The old index file " + File + " could not be set aside in " + shownFolder(Folder) +
           (failure ? std::string(": ") + std::strerror(failure->error) : std::string()) + ".";
}

const char* const NotRebuilt = "The indexes were not rebuilt.";

const char* const OpeningElsewhere =
    "The indexes were not rebuilt: another workstation is opening the company.\r\rRebuild the indexes again in a "
    "moment.";

}  // namespace

bool refusedRebuildForTyping(const std::string& DataFolder) {
    return refusedForOthersTyping(TTypingReach::companyFiles(DataFolder), NotRebuilt);
}

// Every table of the catalogue held for exclusive use from the check that
// it is free until the build opens it, so that no open comes between.
class TRebuildDlg::TTablesHeld {
public:
    explicit TTablesHeld(const std::string& DataDirectory) : folder_(DataDirectory) {
        // A workstation with the company open keeps the patients in shared
        // use from its count to its close: while they are in use, every
        // table is named at once, and no open waits on this hold for a
        // workstation that will not let go.
        bool patientsHad = false;
        for (const TIndexedTable& table : IndexCatalog::Tables()) {
            const std::string path = os::MapPath(Schemas::tableFileName(DataDirectory, table.FileName));
            xb::DbfStatus status = xb::DbfStatus::Ok;
            // With the patients had, another workstation may still look at
            // a table for a moment (a look at its layout): the first table
            // found in use is waited for a while.
            const bool waited = patientsHad && busy_.empty();
            held_.push_back(waited ? TableWait::openTableFile(path, xb::OpenMode::Exclusive, &status)
                                   : xb::DbfFile::Open(path, xb::OpenMode::Exclusive, &status));
            if (held_.back()) {
                patientsHad = patientsHad || isPatientTable(table.FileName);
                continue;
            }
            if (status == xb::DbfStatus::InUse)
                busy_.push_back(table.FileName);
            else if (!os::FileExists(path))
                missing_.push_back(table.FileName);
            else
                unreadable_.push_back(table.FileName);
        }
    }
    // Why not every table could be had, in words; "" when all were. A
    // missing table goes first: no other workstation can give it back.
    std::string Problem() const {
        if (!missing_.empty())
            return missingMessage(missing_, folder_);
        if (!unreadable_.empty())
            return unreadableMessage(unreadable_, folder_);
        return busy_.empty() ? "" : busyMessage(busy_);
    }
    // Lets the table at Index of the catalogue go, for the build to open it.
    void HandOver(size_t Index) { held_.at(Index).reset(); }

private:
    std::string folder_;
    std::vector<std::unique_ptr<xb::DbfFile>> held_;
    // As the catalogue names them.
    std::vector<std::string> busy_, missing_, unreadable_;
};

TRebuildDlg::TRebuildDlg(TComponent* AOwner, TCompanyFiles* Company) : TForm(AOwner), company_(Company) {
    frameDialog(this, "Rebuild Indexes");
    SetBounds(0, 0, 360, 210);

    FileLabel = place<TLabel>(this, 16, 12, 320, 16);
    DataBaseGauge = place<TGauge>(this, 16, 32, 320, 20);
    TagLabel = place<TLabel>(this, 16, 64, 320, 16);
    IndexGauge = place<TGauge>(this, 16, 84, 320, 20);

    placeOKCancel(this, 56, 142, 130, OKBtn, CancelBtn, &TRebuildDlg::OKBtnClick, &TRebuildDlg::CancelBtnClick);
    bindEvent(OKBtn->OnKeyDown, this, &TRebuildDlg::OKBtnKeyDown);
    HelpBtn = place<TButton>(this, 228, 130, 75, 25, "&Help");

    table_ = new TTable(this);
    table_->SetTableType(ttSXNSX);
    source_ = new TDataSource(this);
    source_->SetDataSet(table_);
    xbase_ = new TXbase(this);
    xbase_->SetDataSource(source_);
    fts_ = new TFts(this);

    // Closing in the middle would free the dialog under the running rebuild.
    OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = !rebuilding_; };
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
    Show();
}

void TRebuildDlg::RebuildFiles(TObject* Sender, bool Reopen) {
    if (rebuilding_)
        return;
    // What is typed and not yet saved is the user's: closing the tables
    // under it would drop it, and nothing stores it without its window.
    if (refusedRebuildForTyping(company_->DataFolder())) {
        if (OnRebuilt)
            OnRebuilt(this, false);
        Close();
        return;
    }
    std::string stopped;
    {
        TRebuildRun run(rebuilding_);
        {
            // The windows find the company's shared tables where they stood, once it is open again.
            TModuleTablesPlace shared(dynamic_cast<TComponent*>(company_));
            company_->CloseFiles();
            {
                // This workstation's windows are no other user: they have their tables back at the end.
                TWindowTablesLetGo windowTables(company_->DataFolder());
                stopped = windowTables.Unposted().empty()
                              ? rebuildHeld()
                              : std::string(NotRebuilt) + " " + unsavedChangeNotice(windowTables.Unposted().front());
            }
            if (Reopen)
                company_->OpenFiles();
        }
        DataBaseGauge->SetProgress(stopped.empty() ? 100 : 0);
        FileLabel->SetCaption("");
        TagLabel->SetCaption("");
    }
    bool fromCompany = Sender && dynamic_cast<void*>(Sender) == dynamic_cast<void*>(company_);
    // A refused tag stops the build: it is among the stops said here.
    if (!stopped.empty())
        ShowMessage(stopped);
    else if (!fromCompany)
        ShowMessage("Rebuild Complete!");
    if (OnRebuilt)
        OnRebuilt(this, stopped.empty());
    Close();
}

std::string TRebuildDlg::rebuildHeld() {
    // No workstation opens the company from the check that every table is
    // free to the last table's end; one that starts meanwhile waits or is told.
    TCompanyHold hold(company_->DataFolder(), os::LockKind::Exclusive);
    // A workstation that is opening holds a table for a moment: it is not
    // another user of it.
    if (!hold.Held())
        return OpeningElsewhere;
    // Nothing is touched unless every table can be had for exclusive use.
    TTablesHeld tables(company_->DataFolder());
    if (const std::string problem = tables.Problem(); !problem.empty())
        return problem;
    if (const std::string stopped = buildAll(tables); !stopped.empty())
        return stopped;
    // Nobody else has the company open: its count starts again.
    WriteSettings([&] { CompanyIni::File(company_->DataFolder()).Write(CompanyIni::OpenCount, 0); },
                  "The company's count of open workstations was not reset.");
    return "";
}

std::string TRebuildDlg::buildAll(TTablesHeld& Tables) {
    const std::string folder = os::IncludeTrailingPathDelimiter(os::MapPath(company_->DataFolder()));
    Application->ProcessMessages();
    DataBaseGauge->SetProgress(0);
    IndexGauge->SetProgress(0);

    const auto catalogue = IndexCatalog::Tables();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        if (const std::string stopped = buildTable(Tables, i, folder); !stopped.empty())
            return stopped;
        DataBaseGauge->SetProgress(catalogue[i].Mark);
        Application->ProcessMessages();
        if (tableBuiltHook)
            tableBuiltHook(catalogue[i].FileName);
    }
    return "";
}

std::string TRebuildDlg::buildTable(TTablesHeld& Tables, size_t Index, const std::string& Folder) {
    const TIndexedTable& table = IndexCatalog::Tables()[Index];
    const bool patients = isPatientTable(table.FileName);
    std::vector<std::string> files{os::ChangeFileExt(table.FileName, ".nsx")};
    if (patients)
        files.push_back("Patient.ia");
    os::ClearFileFailure();
    TIndexFilesAside oldFiles(Folder, files);
    if (!oldFiles.Refused().empty())
        return setAsideRefusal(oldFiles.Refused(), company_->DataFolder()) +
               stoppedAt(table.FileName, oldFiles);
    // What stopped the build, in words; the old files are then put back.
    std::string refused;
    {
        TTableClosed closed(table_);
        Tables.HandOver(Index);
        try {
            openTable(table.FileName);
        } catch (const EDatabaseError&) {
            return openRefusal(table.FileName, company_->DataFolder());
        }
        FileLabel->SetCaption(table.Label);
        bool first = true;
        for (const TIndexTagDef& tag : table.Tags) {
            // The first tag refused ends the build: a disk that refuses one
            // refuses the rest.
            if (buildTag(xbase_, tag.TagName, tag.Expression, tag.Unique ? XB_INDEX_UNIQUE : XB_INDEX_PLAIN,
                         tag.Unique ? "" : tag.Condition) == 0) {
                refused = tagRefusal(tag.TagName, table.FileName);
                break;
            }
            if (first && table.FirstTagMark)
                DataBaseGauge->SetProgress(table.FirstTagMark);
            first = false;
        }
        if (refused.empty() && patients && !rebuildFts(xbase_, "IA"))
            refused = searchIndexRefusal();
    }
    if (refused.empty() && !oldFiles.Confirm())
        refused = "The rebuilt index file of " + std::string(table.FileName) + " could not be written to the disk.";
    if (refused.empty()) {
        // The search index is in step with its table again, on the disk.
        if (patients)
            PatientSearchIndex::unmark(company_->DataFolder());
        return "";
    }
    oldFiles.PutBack();
    return refused + stoppedAt(table.FileName, oldFiles);
}

int TRebuildDlg::buildTag(TXbase* Engine, const std::string& TagName, const std::string& Expression, int Option,
                           const std::string& Condition) {
    TagLabel->SetCaption(TagName);
    FileLabel->Repaint();
    TagLabel->Repaint();
    int result;
    {
        // Each report arrives as the key code the progress channel decodes.
        TGaugeHooked hooked(Engine, [this](int Percent) {
            Word key = static_cast<Word>(0x10000 - Percent);
            OKBtnKeyDown(OKBtn, key, {});
        });
        IndexGauge->SetProgress(0);
        // Only this tag's failure is named should it be refused.
        os::ClearFileFailure();
        result = Engine->IndexTag("", TagName, Expression, Option, false, Condition);
    }
    return result;
}

bool TRebuildDlg::rebuildFts(TXbase* Engine, const std::string& Label) {
    TagLabel->SetCaption(Label);
    TagLabel->Repaint();
    IndexGauge->SetProgress(0);
    return PatientSearchIndex::write(Engine, fts_, Schemas::tableFileName(company_->DataFolder(), "Patient.ia"),
                                     [this](int Percent) { IndexGauge->SetProgress(Percent); });
}

void TRebuildDlg::OKBtnClick(TObject* Sender) { RebuildFiles(Sender, true); }

void TRebuildDlg::CancelBtnClick(TObject*) { Close(); }

void TRebuildDlg::OKBtnKeyDown(TObject*, Word& Key, TShiftState) {
    if (((Key >> 8) & 0x70) == 0)
        return;
    IndexGauge->SetProgress(static_cast<Word>(-Key));
    Application->ProcessMessages();
    Key = 0;
}

void TRebuildDlg::openTable(const std::string& FileName) {
    table_->Close();
    table_->SetDatabaseName(company_->DataFolder());
    table_->SetTableName(FileName);
    table_->SetIndexName("");
    table_->SetExclusive(true);
    table_->Open();
}
