/*
 * TDeletedShown switches the engine's deleted filter off and restores the earlier setting when it
 * ends. lastNumber reads the bottom of the number tag inside such a scope, then puts the
 * remembered index back on both the normal and the exception path.
 */
#include "app/RecordNumbers.h"

#include <cmath>

#include "data/DbTables.h"
#include "data/Fields.h"
#include "xbase/Xbase.h"

namespace RecordNumbers {

// hideDeleted hands back the setting it replaced, kept in hidden_ for the destructor.
TDeletedShown::TDeletedShown(TXbase* Engine) : engine_(Engine), hidden_(Engine->hideDeleted(false)) {}

TDeletedShown::~TDeletedShown() { engine_->hideDeleted(hidden_); }

void lockForInsert(TXbase* Engine) {
    if (Engine->lockAppend())
        return;
    const std::string index = Engine->busyIndex();
    if (!index.empty())
        throw EDBEngineError(DBIERR_FILELOCKED, indexLockedText(index));
    throw EDBEngineError(DBIERR_LOCKED, SRecordLocked);
}

int64_t lastNumber(TTable* Table, TXbase* Engine, const std::string& NumberTag, const std::string& NumberField) {
    const std::string remembered = Table->IndexName();
    Table->SetIndexName(NumberTag);
    int64_t number = 0;
    bool lastIsDeleted = false;
    try {
        {
            TDeletedShown shown(Engine);
            Engine->GoBottom();
            if (!Table->IsEmpty()) {
                // Rounding keeps a float such as 41.9999 from becoming 41.
                number = std::llround(Table->FieldByName(NumberField)->AsFloat());
                lastIsDeleted = Engine->RecordDeleted();
            }
        }
        // Hidden again, a deleted record is no place to stand.
        if (lastIsDeleted)
            Engine->GoBottom();
    } catch (...) {
        // The index is put back before the exception goes on.
        Table->SetIndexName(remembered);
        throw;
    }
    Table->SetIndexName(remembered);
    return number;
}

}  // namespace RecordNumbers
