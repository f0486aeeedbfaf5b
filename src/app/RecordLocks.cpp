/*
 * want only queues records, and lockAll sorts them by upper-cased file name then record number and
 * locks them one at a time, moving each into held_. The first refusal releases every lock taken so
 * far and shows a message. lockShown builds on lockAll to lock a document's shown records and then
 * check each against the disk. The destructor releases whatever is still held.
 */
#include "app/RecordLocks.h"

#include <algorithm>
#include <tuple>

#include "app/DocumentFields.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "ui/Dialogs.h"
#include "xbase/Xbase.h"

const char* const TRecordLocks::LockedMessage = "Record locked by another user.";

TRecordLocks::~TRecordLocks() { releaseAll(); }

void TRecordLocks::want(TTable* Table, TXbase* Engine, int RecNo) {
    wanted_.push_back({Engine, UpperCase(Table->TableName()), RecNo});
}

bool TRecordLocks::lockAll() {
    // E.g. (PYMT.DBF, 12), (PYMT.DBF, 7), (SALES.DBF, 3) lock in the order 7, 12, then SALES.DBF
    // 3; record numbers compare as ints.
    std::sort(wanted_.begin(), wanted_.end(), [](const TRecord& a, const TRecord& b) {
        return std::tie(a.file, a.recNo) < std::tie(b.file, b.recNo);
    });
    for (const TRecord& r : wanted_) {
        if (!r.engine->lockRecord(r.recNo)) {
            // The engine's journal text is read before any lock is let go; when it is empty,
            // LockedMessage is shown instead.
            const std::string left = r.engine->journalLeft();
            releaseAll();
            ShowMessage(left.empty() ? LockedMessage : left);
            return false;
        }
        // held_ grows only on success, so releaseAll undoes exactly the locks taken.
        held_.push_back(r);
    }
    wanted_.clear();
    return true;
}

bool TRecordLocks::reread(TXbase* Engine, int RecNo) {
    Engine->Go(RecNo);
    // A Go that lands on another record counts as gone, the same as a deleted one.
    return Engine->RecNo() == RecNo && !Engine->RecordDeleted();
}

bool TRecordLocks::lockShown(TTable* Table, TXbase* Engine, const char* NumberField, const std::string& What,
                             const std::vector<TShown>& Shown, const std::string& Gone,
                             const TChangedCheck& Changed) {
    using DocumentFields::changedMeanwhile;
    if (!Gone.empty()) {
        ShowMessage(changedMeanwhile(What, Gone, "deleted"));
        return false;
    }
    for (const TShown& s : Shown)
        want(Table, Engine, s.recNo);
    if (!lockAll())
        return false;
    if (!Changed)
        return true;
    for (const TShown& s : Shown) {
        // A record whose number field no longer reads as the number shown is reported as deleted;
        // Changed is asked only about records still there.
        const bool gone = !reread(Engine, s.recNo) || DocumentFields::numberText(Table, NumberField) != s.number;
        const char* meanwhile = gone ? "deleted" : Changed(s);
        if (meanwhile) {
            ShowMessage(changedMeanwhile(What, s.number, meanwhile));
            return false;
        }
    }
    return true;
}

void TRecordLocks::releaseAll() {
    for (const TRecord& r : held_)
        r.engine->unlockRecord(r.recNo);
    held_.clear();
}
