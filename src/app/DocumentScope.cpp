#include "app/DocumentScope.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/ScratchTables.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "data/Db.h"
#include "data/DbTables.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "ui/Dialogs.h"
#include "xbengine/DurableScope.h"
#include "xbengine/Journal.h"
#include "xbengine/XbEngine.h"

namespace {

std::string sentence(std::string Text) {
    while (!Text.empty() && Text.back() == ' ')
        Text.pop_back();
    if (!Text.empty() && Text.back() != '.' && Text.back() != '!' && Text.back() != '?')
        Text += '.';
    return Text;
}

TDocumentScope* innermost = nullptr;

// The three take-back messages of a document saved (see Saving).
void setSavingMessages(const std::string& Document) {
    xb::SetJournalMessage(
        Document + " was not saved completely when the program stopped; it has been removed.",
        Document + " was not saved; what it had written has now been taken back.",
        Document + " could not be saved at another workstation; what it had written has now been taken back.");
}

// Whether Message names Document ("Payment 8", not "Payment 80").
bool names(const std::string& Message, const std::string& Document) {
    for (size_t at = Message.find(Document); at != std::string::npos; at = Message.find(Document, at + 1)) {
        const size_t end = at + Document.size();
        if (end == Message.size() || !std::isdigit(static_cast<unsigned char>(Message[end])))
            return true;
    }
    return false;
}

// The file failure of the last scope undone, as it stood when the undo
// began: what a document does after (putting its scratch rows back) goes
// through the file layer again, which then forgets it.
std::optional<os::FileFailure> undoneFailure;
// The failure named as the user knows the file: a journal is the program's
// own ("Journal-host-12-34.qmj"), so it is named as the document's files.
std::string undoneFile;
// Whether the last scope undone was undone whole; if not, its journal stays
// and is taken back again before anything else is saved.
bool undoneWhole = true;

// What a message adds when the document's undo did not all reach the disk.
std::string notUndoneWhole() {
    return undoneWhole ? ""
                       : " What it had written could not all be taken back yet; it will be before anything else "
                         "is saved.";
}

// Takes back what stopped workstations and failed saves left in folder, as
// the system names it (already mapped: mapping it again would look at each
// of its components), adding the message of each document taken back to
// Messages. Why some could not be taken back yet; empty when nothing is left.
std::string recoverMapped(const std::string& folder, std::vector<std::string>& Messages) {
    for (std::string& message : xb::RecoverJournals(folder))
        Messages.push_back(std::move(message));
    return xb::JournalNotTakenBack();
}

void recoverAtOpen(const std::string& folder) {
    std::vector<std::string> messages;
    const std::string left = recoverMapped(folder, messages);
    for (const std::string& message : messages)
        ShowMessage(message);
    if (!left.empty())
        ShowMessage(left);
}

}  // namespace

TDocumentScope::TDocumentScope(std::string Kind) : kind_(std::move(Kind)), outer_(innermost) {
    const std::string folder = xb::JournalFolder();
    journaled_ = !folder.empty();
    if (!outer_) {
        // The folder as the company's open mapped it.
        // What was taken back is said when the scope ends, once it is known
        // which number this document took: the failed save may have had it.
        const std::string left = journaled_ ? recoverMapped(folder, recoveredAtStart_) : "";
        os::ClearFileFailure();
        undoneFailure.reset();
        undoneWhole = true;
        // Nothing is saved before what was left is taken back: the document
        // is refused before it writes, in the words of what was left.
        if (!left.empty()) {
            showRecovered("");
            throw EDBEngineError(DBIERR_JOURNALLEFT, left);
        }
        editing_ = editingDataSets();
    }
    xb_BeginScope();
    innermost = this;
    if (!outer_) {
        const bool vowel = !kind_.empty() && std::string("aeiou").find(kind_[0]) != std::string::npos;
        setSavingMessages((vowel ? "An " : "A ") + kind_);
    }
}

TDocumentScope::~TDocumentScope() {
    innermost = outer_;
    if (open_)
        rollBack();
    closeKept();
    if (!outer_)
        showRecovered("");
}

void TDocumentScope::showRecovered(const std::string& Saved) {
    std::vector<std::string> messages = std::move(recoveredAtStart_);
    recoveredAtStart_.clear();
    for (std::string& message : xb::TakeRecoveryMessages())
        messages.push_back(std::move(message));
    for (std::string message : messages) {
        // A failed save taken back meanwhile may have had the number this
        // document was given: the user is told whose it is now, so that
        // nobody enters the saved document again.
        if (!Saved.empty() && names(message, Saved))
            message += " " + Saved + " is the " + kind_ + " just saved here.";
        try {
            ShowMessage(message);
        } catch (const std::exception&) {
            // A destructor must not raise: the message is lost, not the program.
        }
    }
}

std::vector<TDBDataSet*> TDocumentScope::editingDataSets() {
    std::vector<TDBDataSet*> editing;
    TSession* session = Session();
    for (int d = 0; session && d < session->DatabaseCount(); ++d) {
        TDatabase* database = session->Databases(d);
        for (int i = 0; i < database->DataSetCount(); ++i) {
            TDBDataSet* dataSet = database->DataSets(i);
            if (dataSet->State() == dsEdit || dataSet->State() == dsInsert)
                editing.push_back(dataSet);
        }
    }
    return editing;
}

void TDocumentScope::rollBack() {
    if (!undoneFailure) {
        undoneFailure = os::FirstFileFailure();
        const bool journal = undoneFailure && xb::IsJournalFile(undoneFailure->path);
        undoneFile = journal ? "the " + outermost().kind_ + "'s files" : "";
    }
    undoneWhole = xb::rollbackDurableScope();
    // A row the document had begun stays no longer, or the next post would write it.
    const std::vector<TDBDataSet*>& before = outermost().editing_;
    for (TDBDataSet* dataSet : editingDataSets()) {
        if (std::find(before.begin(), before.end(), dataSet) != before.end())
            continue;
        try {
            dataSet->Cancel();
        } catch (const std::exception&) {
            // Cancelling touches no file; nothing is left to undo.
        }
    }
}

TDocumentScope* TDocumentScope::Current() { return innermost; }

void TDocumentScope::Saving(const std::string& Document) {
    outermost().saving_ = Document;
    setSavingMessages(Document);
}

void TDocumentScope::Changing(const std::string& Document) {
    SetRecoveryMessage("The changes to " + Document +
                           " were not saved completely when the program stopped; they have been taken back.",
                       "The changes to " + Document +
                           " were not saved; what they had written has now been taken back.",
                       "The changes to " + Document +
                           " could not be saved at another workstation; what they had written has now been taken "
                           "back.");
}

void TDocumentScope::Deleting(const std::string& Document) {
    SetRecoveryMessage(Document +
                           " was not deleted completely when the program stopped; it has been put back as it was.",
                       Document + " was not deleted; what the delete had written has now been taken back.",
                       Document + " could not be deleted at another workstation; what the delete had written has "
                                  "now been taken back.");
}

void TDocumentScope::SetRecoveryMessage(const std::string& Message, const std::string& Failed,
                                        const std::string& Elsewhere) {
    xb::SetJournalMessage(Message, Failed, Elsewhere);
}

void TDocumentScope::LockFirst(std::vector<TRecordLock> Records) {
    auto name = [](const TRecordLock& r) { return UpperCase(os::ExtractFileName(r.Table->TableName())); };
    std::sort(Records.begin(), Records.end(), [&](const TRecordLock& a, const TRecordLock& b) {
        const std::string na = name(a), nb = name(b);
        return na != nb ? na < nb : a.RecNo < b.RecNo;
    });
    for (const TRecordLock& r : Records) {
        r.Table->CheckActive();
        const int previous = xb_Select(static_cast<int>(r.Table->Handle()));
        const bool held = xb_ScopeLock(r.RecNo) != 0;
        const std::string left = held ? "" : xb_JournalLeft();
        xb_Select(previous);
        if (!left.empty())
            throw EDBEngineError(DBIERR_JOURNALLEFT, left);
        if (!held)
            throw EDatabaseError(SRecordLocked);
    }
}

void TDocumentScope::BeforeFileAppend(const std::string& Path, uint64_t Length) {
    if (!xb::JournalBeforePlainAppend(os::MapPath(Path), Length))
        throw EInOutError("Cannot write the journal of the " + kind_ + ".", errno);
}

TDocumentScope& TDocumentScope::outermost() {
    TDocumentScope* scope = this;
    while (scope->outer_)
        scope = scope->outer_;
    return *scope;
}

void TDocumentScope::KeepLocked(int Fd) {
    const int copy = os::DuplicateFile(Fd);
    if (copy >= 0)
        outermost().kept_.push_back(copy);
}

void TDocumentScope::FlushAtEnd(int Fd) {
    if (!xb::syncOrDefer(Fd))
        throw EInOutError("Cannot write " + kind_ + " file to disk.", errno);
}

void TDocumentScope::closeKept() {
    for (int fd : kept_)
        os::CloseFile(fd);
    kept_.clear();
}

void TDocumentScope::end() {
    if (!open_)
        return;
    open_ = false;
    innermost = outer_;
    const bool written = xb_EndScope() != 0;
    if (!written)
        rollBack();
    closeKept();
    if (!written)
        throw EDatabaseError("Cannot write the " + kind_ + "'s files to disk.");
    if (!outer_)
        showRecovered(saving_);
}

std::string TDocumentScope::Failed(const std::string& Outcome, const std::exception& Error) {
    const auto* engineError = dynamic_cast<const EDBEngineError*>(&Error);
    // A journal left unfinished refused the document: no file of its own
    // failed, and the refusal says what was left and why.
    const bool journalLeft = engineError && engineError->ErrorCode() == DBIERR_JOURNALLEFT;
    if (const auto failure = undoneFailure ? undoneFailure : os::FirstFileFailure(); failure && !journalLeft)
    {
        // An engine error's message names the failure already: its status goes in the parentheses.
        std::string engine = sentence(engineError ? dbiErrorText(engineError->ErrorCode()) : Error.what());
        engine.pop_back();
        const std::string shown = undoneFailure ? undoneFile : "";
        // A window's scratch table is no file of the shop's: its folder is said as the user knows it.
        const std::string folder = ScratchTables::InFolder(failure->path) ? ScratchTables::FolderInWords : "";
        return os::DescribeFileFailure(*failure, shown, folder) + " " + Outcome + notUndoneWhole() + " (" + engine +
               ")";
    }
    return sentence(Error.what()) + " " + Outcome + notUndoneWhole();
}

bool TDocumentScope::AfterCommit(const std::string& Stored, const std::function<bool()>& Work) {
    // Only a failure of what follows is named.
    os::ClearFileFailure();
    std::string why;
    // An EInOutError says its file failure in words, the file named as the user knows it.
    bool inWords = false;
    try {
        if (Work())
            return true;
    } catch (const EInOutError& e) {
        why = sentence(e.what());
        inWords = true;
    } catch (const std::exception& e) {
        why = sentence(e.what());
    }
    const auto failure = os::FirstFileFailure();
    if (failure && !inWords)
        why = os::DescribeFileFailure(*failure);
    ShowMessage(why.empty() ? Stored : Stored + " " + why);
    return false;
}

void TDocumentScope::RecoverCompany(const std::string& Folder) { recoverAtOpen(os::MapPath(Folder)); }

void TDocumentScope::OpenCompany(const std::string& Folder) {
    const std::string folder = os::MapPath(Folder);
    recoverAtOpen(folder);
    xb::SetJournalFolder(folder);
    // The receipt, payment and deposit forms' scratch tables: made anew for
    // every document, so a scope undoes them in memory and never flushes them.
    xb::SetScratchFolder(os::TempFolder());
}

void TDocumentScope::CloseCompany() {
    xb::SetJournalFolder("");
    xb::SetScratchFolder("");
}

uint64_t TDocumentScope::flushes() { return xb::durableScopeFlushes(); }
