#include "app/PatientSearchIndex.h"

#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <set>

#include "app/Schemas.h"
#include "base/Exceptions.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "fts/Results.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "xbase/FTS32.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace {

const char* const IndexName = "Patient.ia";
// Beside the index while it is to be built again.
const char* const MarkName = "Patient.ia.rebuild";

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

// Text, then the file and the disk's words for the first failure since the
// last clear.
std::string refusal(const char* Text, const std::string& DataDirectory) {
    std::string why;
    if (const auto failure = os::FirstFileFailure()) {
        // A new index is made under a name of its own that ends as the index's does.
        const std::string name = os::ExtractFileName(failure->path);
        const bool ofIndex = name.size() >= strlen(IndexName) &&
                             strcasecmp(name.c_str() + name.size() - strlen(IndexName), IndexName) == 0;
        why = os::DescribeFileFailure(*failure, ofIndex ? IndexName : "");
    } else {
        why = std::string(IndexName) + " could not be written in " + os::ShownPath(folderOf(DataDirectory)) + ".";
    }
    return std::string(Text) + " " + why;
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
    if (written && os::SyncFolder(folderOf(DataDirectory)))
        PatientSearchIndex::unmark(DataDirectory);
    return written;
}

// Builds the index again; "" when done, else the refusal in words, the
// index left marked.
std::string rebuildOrRefusal(const std::string& DataDirectory, const char* Text) {
    os::ClearFileFailure();
    if (rebuild(DataDirectory))
        return "";
    const std::string said = refusal(Text, DataDirectory);
    PatientSearchIndex::mark(DataDirectory);
    return said;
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

}  // namespace

namespace PatientSearchIndex {

std::string addKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients) {
    if (marked(DataDirectory))
        return rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded);
    std::string said;
    if (!opened(DataDirectory, Fts, false, said))
        return said;
    os::ClearFileFailure();
    const int position = Fts->Add(patientFtsKey(Patients));
    if (Fts->Close() != 0 || position < 0) {
        said = refusal(SFtsKeyNotAdded, DataDirectory);
        mark(DataDirectory);
        return said;
    }
    // A slot taken earlier without its key left this key a place early, as
    // every key after it would be.
    return position == Patients->RecNo() ? "" : rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded);
}

std::string replaceKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients) {
    const bool wasMarked = marked(DataDirectory);
    // Built again under the append lock; another workstation holding it
    // past the time-out leaves the mark to the next key or open.
    if (wasMarked && Patients->lockAppend()) {
        const std::string said = rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded);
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
        said = rebuildOrRefusal(DataDirectory, SFtsKeyNotAdded);
        Patients->unlockAppend();
        return said;
    }
    if (result >= 0 && closed)
        return "";
    said = refusal(SFtsKeyNotAdded, DataDirectory);
    mark(DataDirectory);
    return said;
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

void unmark(const std::string& DataDirectory) {
    os::RemoveFile(markPath(DataDirectory));
    notedFolders().erase(folderOf(DataDirectory));
}

void bringInStep(const std::string& DataDirectory, TXbase* Patients) {
    auto inStep = [&] {
        if (marked(DataDirectory))
            return false;
        TFts fts(nullptr);
        // One that does not open is said at its first use, and marked then.
        const bool keysForEverySlot =
            openPatientFts(&fts, indexPath(DataDirectory)) != 0 || fts.NumPositions() == Patients->RecCount();
        fts.Close();
        return keysForEverySlot;
    };
    // Looked at again under the lock: another workstation may have added a
    // patient meanwhile, or built the index.
    if (inStep() || !Patients->lockAppend())
        return;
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
