#include "app/PatientSearchIndex.h"

#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "app/Schemas.h"
#include "base/Exceptions.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "fts/Results.h"
#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/Paths.h"
#include "os/ProcessId.h"
#include "xbase/FTS32.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace {

const char* const IndexName = "Patient.ia";
// Beside the index while it is to be built again.
const char* const MarkName = "Patient.ia.rebuild";

// Beside the index, one for each workstation that has stored a patient
// since it opened the company: "Patient.ia.saving-<process>-<token>".
const char* const SavingMarkPrefix = "Patient.ia.saving-";

// How often, and how long each time, a workstation tries to hold its mark
// while another looks whether it was left by a stop.
constexpr int SavingMarkAttempts = 3;
constexpr int SavingMarkWaitMs = 1000;

// The library takes a replaced key in a 256-byte zero-terminated buffer.
constexpr size_t KeyBufferSize = 256;

// The company folders whose mark the disk refused, known to this process
// alone until their index is built again.
std::set<std::string>& notedFolders() {
    static std::set<std::string> folders;
    return folders;
}

std::string folderOf(const std::string& DataDirectory) {
    std::string folder = os::MapPath(DataDirectory);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string indexPath(const std::string& DataDirectory) {
    return Schemas::tableFileName(DataDirectory, IndexName);
}

std::string markPath(const std::string& DataDirectory) { return folderOf(DataDirectory) + "/" + MarkName; }

// This workstation's mark in a company folder, held locked from the first
// patient it stores until the company closes, by folder.
struct TSavingMark {
    int fd;
    std::string path;
    pid_t owner;  // a forked process holds its parent's copy, not a mark of its own
};

std::map<std::string, TSavingMark>& savingMarks() {
    static std::map<std::string, TSavingMark> marks;
    return marks;
}

std::string savingMarkPath(const std::string& Folder) {
    static const std::string token = std::to_string(std::random_device{}());
    return Folder + "/" + SavingMarkPrefix + std::to_string(os::processId()) + "-" + token;
}

// Makes this workstation's mark and holds it. Another workstation that
// looks whether the mark was left by a stop holds its lock a moment, and
// may take away one it found free before it was held: the mark is made
// again until it is held under its name. False when the disk refused it.
bool holdSavingMark(const std::string& Folder) {
    const std::string path = savingMarkPath(Folder);
    for (int attempt = 0; attempt < SavingMarkAttempts; ++attempt) {
        const int fd = os::OpenFile(path, O_RDWR | O_CREAT | O_CLOEXEC);
        if (fd < 0)
            return false;
        if (os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, SavingMarkWaitMs) && os::FileExists(path)) {
            // Its name reaches the disk before any record it stands for;
            // once, as it is kept for every later patient.
            if (os::SyncFolder(Folder)) {
                savingMarks()[Folder] = {fd, path, os::processId()};
                return true;
            }
            os::RemoveFile(path);
            os::CloseFile(fd);
            return false;
        }
        os::CloseFile(fd);
    }
    return false;
}

// Whether the mark at Path was left by a workstation that stopped: no one
// holds it, and it still has its name (a workstation lets its mark go by
// removing it first).
bool leftByStop(const std::string& Path) {
    const int fd = os::OpenFile(Path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool stopped = os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, 0) && os::FileExists(Path);
    os::CloseFile(fd);
    return stopped;
}

// The marks of workstations that stopped after storing a patient, perhaps
// between a record and its key's text: one look at the folder.
std::vector<std::string> stoppedSaves(const std::string& DataDirectory) {
    const std::string folder = folderOf(DataDirectory);
    std::vector<std::string> stopped;
    for (const std::string& name : os::ListFiles(folder, std::string(SavingMarkPrefix) + "*"))
        if (leftByStop(folder + "/" + name))
            stopped.push_back(folder + "/" + name);
    return stopped;
}

// The marks Stopped, found before the index was built again from the table
// (what their workstations wrote was in it), go; a workstation's that has
// come to hold its mark since is left.
void removeStopped(const std::vector<std::string>& Stopped) {
    for (const std::string& path : Stopped) {
        const int fd = os::OpenFile(path, O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, 0))
            os::RemoveFile(path);
        os::CloseFile(fd);
    }
}

// The file and the disk's words for the first failure since the last clear.
std::string failureWords(const std::string& DataDirectory) {
    if (const auto failure = os::FirstFileFailure()) {
        // A new index is made under a name of its own that ends as the index's does.
        const std::string name = os::ExtractFileName(failure->path);
        const bool ofIndex = name.size() >= strlen(IndexName) &&
                             strcasecmp(name.c_str() + name.size() - strlen(IndexName), IndexName) == 0;
        return os::DescribeFileFailure(*failure, ofIndex ? IndexName : "");
    }
    return std::string(IndexName) + " could not be written in " + os::ShownPath(folderOf(DataDirectory)) + ".";
}

// Text, then the file and the disk's words.
std::string refusal(const char* Text, const std::string& DataDirectory) {
    return std::string(Text) + " " + failureWords(DataDirectory);
}

// The record whose refused key this process said last, by company folder,
// until the index is built again.
std::map<std::string, int>& saidForRecord() {
    static std::map<std::string, int> records;
    return records;
}

// Said, unless the key of the same record was said refused already and the
// index has stayed marked since (a new patient's window storing the record
// whose first key was refused): one act, one message.
std::string sayOnce(const std::string& DataDirectory, int RecNo, bool WasMarked, const std::string& Said) {
    if (Said.empty())
        return Said;
    const std::string folder = folderOf(DataDirectory);
    const auto said = saidForRecord().find(folder);
    if (WasMarked && said != saidForRecord().end() && said->second == RecNo)
        return "";
    saidForRecord()[folder] = RecNo;
    return Said;
}

// Whether the index opens; one another workstation keeps locked past the
// time-out is in use, not damaged.
bool opensOrInUse(const std::string& DataDirectory) {
    TFts fts(nullptr);
    const int result = openPatientFts(&fts, indexPath(DataDirectory));
    return result == FtsOk || result == FtsErrLocked;
}

// Shows deleted records for its lifetime, so that every record slot is visited.
class TDeletedShown {
public:
    explicit TDeletedShown(TXbase* Engine) : engine_(Engine), hidden_(Engine->hideDeleted(false)) {}
    ~TDeletedShown() { engine_->hideDeleted(hidden_); }

private:
    TXbase* engine_;
    bool hidden_;
};

// Builds the index again from Patient.dbf, opened on its own for reading,
// and lets its mark go once it is on the disk. REQUIRES: no new patient can
// be appended meanwhile (this workstation holds the append lock).
bool rebuild(const std::string& DataDirectory) {
    // Looked for before the table is read: a stopped workstation's records are in it then.
    const std::vector<std::string> stopped = stoppedSaves(DataDirectory);
    TTable table(nullptr);
    table.SetDatabaseName(DataDirectory);
    table.SetTableType(ttSXNSX);
    table.SetTableName("Patient.dbf");
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    TXbase engine(nullptr);
    engine.SetDataSource(&source);
    TFts fts(nullptr);
    bool written = false;
    try {
        table.Open();
        written = PatientSearchIndex::write(&engine, &fts, indexPath(DataDirectory), {});
        table.Close();
    } catch (const Exception&) {
        // Said as the index's refusal by the caller.
    }
    // The new index's name reaches the disk before its mark goes.
    if (written && os::SyncFolder(folderOf(DataDirectory))) {
        PatientSearchIndex::unmark(DataDirectory);
        removeStopped(stopped);
    }
    return written;
}

// Builds the index again for the key of record RecNo; "" when done, else
// the refusal in words (once, see sayOnce), the index left marked.
std::string rebuildOrRefusal(const std::string& DataDirectory, const char* Text, int RecNo, bool WasMarked) {
    os::ClearFileFailure();
    if (rebuild(DataDirectory))
        return "";
    const std::string said = refusal(Text, DataDirectory);
    PatientSearchIndex::mark(DataDirectory);
    return sayOnce(DataDirectory, RecNo, WasMarked, said);
}

// Opens the index into Fts; when it does not open it is marked, and the
// message "IA Index did not open!" is said unless it was marked already.
bool opened(const std::string& DataDirectory, TFts* Fts, bool WasMarked, std::string& Said) {
    if (openPatientFts(Fts, indexPath(DataDirectory)) == 0)
        return true;
    Fts->Close();
    PatientSearchIndex::mark(DataDirectory);
    Said = WasMarked ? "" : SFtsNotOpened;
    return false;
}

// Patients searched while the index could not be built again.
const char* const SearchMayBeShort = "Some patients may not be found: the patients' search index could not be built again.";
const char* const NobodyFound = "No patient can be found until the patients' search index is built again.";
const char* const AddingElsewhere = "Another workstation is adding a patient; search again in a moment.";

}  // namespace

namespace PatientSearchIndex {

std::string addKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients) {
    const bool wasMarked = marked(DataDirectory);
    // One that does not open (a stop inside a key's write, a copy cut short)
    // is built again as a marked one is: the lock is held already.
    if (wasMarked || openPatientFts(Fts, indexPath(DataDirectory)) != FtsOk) {
        Fts->Close();
        return rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded, Patients->RecNo(), wasMarked);
    }
    os::ClearFileFailure();
    const int position = Fts->Add(patientFtsKey(Patients));
    if (Fts->Close() != 0 || position < 0) {
        const std::string said = refusal(SFtsKeyNotAdded, DataDirectory);
        mark(DataDirectory);
        return sayOnce(DataDirectory, Patients->RecNo(), false, said);
    }
    // A slot taken earlier without its key left this key a place early, as
    // every key after it would be.
    return position == Patients->RecNo() ? ""
                                         : rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded, Patients->RecNo(), false);
}

std::string replaceKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients) {
    const bool wasMarked = marked(DataDirectory);
    // Built again under the append lock, as is one that does not open;
    // another workstation holding the lock past the time-out leaves the mark
    // to the next key, search or open.
    if ((wasMarked || !opensOrInUse(DataDirectory)) && Patients->lockAppend()) {
        const std::string said = rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded, Patients->RecNo(), wasMarked);
        Patients->unlockAppend();
        return said;
    }
    std::string said;
    if (!opened(DataDirectory, Fts, wasMarked, said))
        return said;
    std::string key = patientFtsKey(Patients);
    key.resize(std::min(key.size(), KeyBufferSize - 1));
    os::ClearFileFailure();
    const int result = Fts->Replace(key, Patients->RecNo());
    const bool closed = Fts->Close() == 0;
    if (result == FtsErrOutOfRange) {
        // The record has no key yet: a slot taken without it.
        mark(DataDirectory);
        if (!Patients->lockAppend())
            return "";
        said = rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded, Patients->RecNo(), wasMarked);
        Patients->unlockAppend();
        return said;
    }
    if (result >= 0 && closed)
        return "";
    said = refusal(SFtsKeyNotAdded, DataDirectory);
    mark(DataDirectory);
    return sayOnce(DataDirectory, Patients->RecNo(), wasMarked, said);
}

std::string deleteKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients) {
    std::string said;
    if (!opened(DataDirectory, Fts, marked(DataDirectory), said))
        return said;
    os::ClearFileFailure();
    const int result = Fts->Delete(Patients->RecNo());
    const bool closed = Fts->Close() == 0;
    // A record without its key: the rebuild gives it one, deleted.
    if (result == FtsErrOutOfRange) {
        mark(DataDirectory);
        return "";
    }
    if (result >= 0 && closed)
        return "";
    said = refusal(SFtsKeyNotDeleted, DataDirectory);
    mark(DataDirectory);
    return said;
}

std::string openForSearch(const std::string& DataDirectory, TFts* Fts, TXbase* Patients) {
    if (!marked(DataDirectory) && stoppedSaves(DataDirectory).empty() &&
        openPatientFts(Fts, indexPath(DataDirectory)) == FtsOk)
        return "";
    Fts->Close();
    std::string why;
    if (Patients->lockAppend()) {
        os::ClearFileFailure();
        if (!rebuild(DataDirectory)) {
            why = failureWords(DataDirectory);
            mark(DataDirectory);
        }
        Patients->unlockAppend();
    } else {
        why = AddingElsewhere;
    }
    if (openPatientFts(Fts, indexPath(DataDirectory)) != FtsOk) {
        Fts->Close();
        mark(DataDirectory);
        return std::string(SFtsNotOpened) + " " + NobodyFound + (why.empty() ? "" : " " + why);
    }
    return why.empty() ? "" : std::string(SearchMayBeShort) + " " + why;
}

std::string searchRefused(const std::string& DataDirectory, int Result) {
    std::string what = "could not be searched for this text";
    if (Result == FtsErrLocked) {
        what = "is in use at another workstation; search again in a moment";
    } else if (Result == FtsErrDamaged || Result == FtsErrIo || Result == FtsErrNoFile) {
        // Damage the open could not see, met by the search itself.
        mark(DataDirectory);
        what = "could not be read; it will be built again at the next search";
    }
    return std::string("The patients' search index ") + IndexName + " " + what + " (FTS Error: " +
           std::to_string(Result) + ").";
}

void mark(const std::string& DataDirectory) {
    const int fd = os::OpenFile(markPath(DataDirectory), O_WRONLY | O_CREAT | O_CLOEXEC);
    if (fd >= 0)
        os::CloseFile(fd);
    else
        notedFolders().insert(folderOf(DataDirectory));
}

bool marked(const std::string& DataDirectory) {
    return notedFolders().count(folderOf(DataDirectory)) != 0 || os::FileExists(markPath(DataDirectory));
}

void beforeRecordWrite(const std::string& DataDirectory) {
    const std::string folder = folderOf(DataDirectory);
    const auto held = savingMarks().find(folder);
    if (held != savingMarks().end() && held->second.owner == os::processId())
        return;
    if (!holdSavingMark(folder))
        mark(DataDirectory);
}

void releaseMark(const std::string& DataDirectory) {
    const std::string folder = folderOf(DataDirectory);
    const auto held = savingMarks().find(folder);
    if (held == savingMarks().end())
        return;
    if (held->second.owner == os::processId()) {
        // Removed before its lock goes, so a free mark always means a stop;
        // kept when only this process knows the index is to be built again
        // (the disk refused that mark): the next open then builds it.
        if (notedFolders().count(folder) == 0)
            os::RemoveFile(held->second.path);
        os::CloseFile(held->second.fd);
    }
    savingMarks().erase(held);
}

void unmark(const std::string& DataDirectory) {
    os::RemoveFile(markPath(DataDirectory));
    notedFolders().erase(folderOf(DataDirectory));
    saidForRecord().erase(folderOf(DataDirectory));
}

void bringInStep(const std::string& DataDirectory, TXbase* Patients) {
    auto inStep = [&] {
        if (marked(DataDirectory) || !stoppedSaves(DataDirectory).empty())
            return false;
        TFts fts(nullptr);
        const int result = openPatientFts(&fts, indexPath(DataDirectory));
        // One another workstation keeps locked is in use, not damaged; one
        // that does not open (a stop inside a key's write, a copy cut short)
        // is built again, as a missing index file is.
        return result == FtsErrLocked || (result == FtsOk && fts.NumPositions() == Patients->RecCount());
    };
    // Looked at again under the lock: another workstation may have added a
    // patient meanwhile, or built the index.
    if (inStep())
        return;
    if (!Patients->lockAppend()) {
        // Its first use builds it: the next key, store or search.
        if (!opensOrInUse(DataDirectory))
            mark(DataDirectory);
        return;
    }
    if (!inStep()) {
        os::ClearFileFailure();
        if (!rebuild(DataDirectory))
            mark(DataDirectory);
    }
    Patients->unlockAppend();
}

bool write(TXbase* Engine, TFts* Fts, const std::string& Path, const std::function<void(int Percent)>& Progress) {
    Fts->Close();
    os::ClearFileFailure();
    if (Fts->CreateIndex(Path, 20, 3, 1, 1) != 0)
        return false;

    // Every record slot, in record order, so that key n is record n.
    Engine->SetOrder(XB_RECORD_ORDER);
    bool added = true;
    int live = 0;
    {
        TDeletedShown allRecords(Engine);
        const int n = Engine->RecCount();
        int i = 0;
        Engine->GoTop();
        // The first key refused ends it: an index that lacks one is no index.
        while (added && !Engine->Eof()) {
            const bool deleted = Engine->RecordDeleted();
            added = Fts->Add(patientFtsKey(Engine)) >= 0 && (!deleted || Fts->Delete(Engine->RecNo()) >= 0);
            live += deleted ? 0 : 1;
            ++i;
            if (Progress)
                Progress(n > 0 ? i * 100 / n : 100);
            Engine->Skip(1);
        }
    }
    if (added && Progress)
        Progress(100);
    Engine->GoTop();
    // The keys reach the file only as it closes: a refused write shows there.
    if (Fts->Close() != 0 || !added)
        return false;
    // Read back as the patient window opens it.
    const bool opens = openPatientFts(Fts, Path) == 0 && Fts->NumRecs() == live;
    Fts->Close();
    return opens;
}

}  // namespace PatientSearchIndex
