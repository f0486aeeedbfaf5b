// Moving over records, reading and writing records and fields, memos,
// bookmarks and record counts.
#include <algorithm>
#include <cstring>
#include <utility>

#include "os/FileIo.h"
#include "xbase/EngineGlue.h"
#include "xbase/GlueCursor.h"
#include "xbengine/DurableScope.h"
#include "xbengine/ExprCalls.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace {

// Casts record buffers for the engine's char-based calls.
char* chars(uint8_t* p) { return reinterpret_cast<char*>(p); }

// The dataset status of an engine append's answer.
DBIResult appendRefusal(int Refusal) {
    // Every code not listed, including unknown ones, becomes DBIERR_APPENDFAILED.
    switch (Refusal) {
    case XB_APPEND_DONE: return DBIERR_NONE;
    case XB_APPEND_LOCK_TIMEOUT: return DBIERR_LOCKED;
    case XB_APPEND_RECORD_LOCK: return DBIERR_FILEBUSY;
    case XB_APPEND_WRITE_FAILED:
    case XB_APPEND_TABLE_CUT: return DBIERR_FILEIO;
    case XB_APPEND_TABLE_FULL: return DBIERR_RESOURCE;
    case XB_APPEND_READ_ONLY: return DBIERR_APPENDFAILED;
    case XB_APPEND_NO_TABLE: return DBIERR_INVALIDHNDL;
    case XB_APPEND_INDEX_LOCKED: return DBIERR_FILELOCKED;
    case XB_APPEND_JOURNAL_LEFT: return DBIERR_JOURNALLEFT;
    default: return DBIERR_APPENDFAILED;
    }
}

// Field numbers count from 1, while LogicalDescs is indexed from 0. The caller must pass a valid
// number.
bool isBlob(const TDbiWorkArea& Area, uint16_t FieldNo) {
    return Area.LogicalDescs[FieldNo - 1].iFldType == fldBLOB;
}

}  // namespace

// Clears the recorded file failure before each writing call, except inside a durable scope, where
// an earlier failure is kept.
void TEngineGlue::startFileCall() {
    if (!xb::inDurableScope())
        os::ClearFileFailure();
}

// Keeps the engine's busy index name in busyIndex_, where it is available to report with the
// error.
bool TEngineGlue::indexLocked() {
    busyIndex_ = xb_BusyIndex();
    return !busyIndex_.empty();
}

// Keeps the leftover journal name in journalLeft_ in the same way.
bool TEngineGlue::journalLeft() {
    journalLeft_ = xb_JournalLeft();
    return !journalLeft_.empty();
}

// Chooses a status for a refused write, in this order: a locked index, a leftover journal, a lock
// on the current record, and otherwise a file I/O error.
DBIResult TEngineGlue::writeRefusal() {
    if (indexLocked())
        return DBIERR_FILELOCKED;
    if (journalLeft())
        return DBIERR_JOURNALLEFT;
    return xb_Locked(xb_RecNo()) ? DBIERR_LOCKED : DBIERR_FILEIO;
}

void TEngineGlue::goToEnd() {
    // Record 0 is the phantom past the last record, where a walk in any
    // order ends: no need to find the last record first.
    xb_Go(0);
}

// AtEnd takes precedence: RecNo is then ignored.
void TEngineGlue::restorePosition(int RecNo, bool AtEnd) {
    if (AtEnd)
        goToEnd();
    else
        xb_Go(RecNo);
}

// ---------------------------------------------------------------- movement

DBIResult TEngineGlue::SetToBegin(hDBICur hCursor) {
    // The field-list cursor is virtual: rewinding only resets its read position.
    if (hCursor == FieldListCursor && fieldList_) {
        fieldList_->Position = 0;
        return DBIERR_NONE;
    }
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // Top then one step back leaves the cursor at begin-of-file. GetNextRecord then goes to the
    // top instead of skipping past the first record.
    xb_GoTop();
    xb_Skip(-1);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::SetToEnd(hDBICur hCursor) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    goToEnd();
    return DBIERR_NONE;
}

DBIResult TEngineGlue::readVirtual(hDBICur hCursor, uint8_t* pRecBuf) {
    // Each read of the field-list cursor copies the next FLDDesc and advances. Past the last one,
    // or for any other handle, the answer is EOF.
    if (hCursor != FieldListCursor || !fieldList_ || fieldList_->Position >= fieldList_->Descs.size())
        return DBIERR_EOF;
    if (pRecBuf)
        std::memcpy(pRecBuf, &fieldList_->Descs[fieldList_->Position], sizeof(FLDDesc));
    ++fieldList_->Position;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::readRecord(TDbiWorkArea& Area, DBILockType eLock, uint8_t* pRecBuf, RECProps* pRecProps,
                                  const XbPlace& Place, bool JustMoved) {
    // The properties come from Place and are filled in even when the lock below fails.
    if (pRecProps) {
        *pRecProps = RECProps{};
        pRecProps->iPhyRecNum = static_cast<uint32_t>(Place.recNo);
        pRecProps->bDeleteFlag = Place.deleted;
    }
    // A failed lock returns before the caller's buffer is touched.
    if (eLock != dbiNOLOCK && !xb_Rlock(Place.recNo))
        return journalLeft() ? DBIERR_JOURNALLEFT : DBIERR_LOCKED;
    if (pRecBuf) {
        // A record locked just now is read again: it may have changed before the lock.
        if (JustMoved && eLock == dbiNOLOCK)
            xb_GetHeldRecord(chars(pRecBuf));
        else
            xb_GetRecord(chars(pRecBuf));
        // The buffer now holds a stored record, so memo values pending for it no longer apply.
        Area.DropPendingBlobs(pRecBuf);
    }
    return DBIERR_NONE;
}

// Returns true to accept the record. Only the first active callback entry is asked, and a nonzero
// answer accepts. Without a caller buffer, the current record is read into a temporary buffer of
// RecordSize bytes for the callback.
bool TEngineGlue::offerToCallback(TDbiWorkArea& Area, uint8_t* pRecBuf) {
    if (!Area.HasRecordCallback)
        return true;
    auto entry = std::find_if(Area.Filters.begin(), Area.Filters.end(),
                              [](const TFilterEntry& e) { return e.Kind == 1 && e.Active && e.Callback; });
    if (entry == Area.Filters.end())
        return true;
    std::vector<uint8_t> own;
    if (!pRecBuf) {
        own.resize(static_cast<size_t>(Area.RecordSize));
        xb_GetRecord(chars(own.data()));
        pRecBuf = own.data();
    }
    return entry->Callback(entry->ClientData, pRecBuf, static_cast<uint32_t>(xb_RecNo())) != 0;
}

// Steps until a record passes the callback. A nonzero status from StepOnce (EOF or BOF) or a
// failed read ends the loop. A rejected record is followed by another step in the same direction.
template <class Step>
DBIResult TEngineGlue::stepToAccepted(hDBICur hCursor, DBILockType eLock, uint8_t* pRecBuf, RECProps* pRecProps,
                                      Step StepOnce) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    for (;;) {
        if (DBIResult end = StepOnce())
            return end;
        if (DBIResult status = readRecord(*cursor, eLock, pRecBuf, pRecProps, xb_Place(), true))
            return status;
        if (offerToCallback(*cursor, pRecBuf))
            return DBIERR_NONE;
    }
}

DBIResult TEngineGlue::GetNextRecord(hDBICur hCursor, DBILockType eLock, uint8_t* pRecBuf, RECProps* pRecProps) {
    // Handles above MaxWorkArea are virtual cursors, read by readVirtual.
    if (hCursor > MaxWorkArea)
        return readVirtual(hCursor, pRecBuf);
    return stepToAccepted(hCursor, eLock, pRecBuf, pRecProps, [&] {
        // From begin-of-file, the first step goes to the top, so the first record is not skipped.
        if (xb_Bof())
            xb_GoTop();
        else
            xb_Skip(1);
        if (!xb_Eof())
            return DBIERR_NONE;
        // At the end, the caller's buffer gets what the engine reads there. The cursor is then
        // parked on the last record, and EOF is returned.
        if (pRecBuf)
            xb_GetRecord(chars(pRecBuf));
        xb_GoBottom();
        return DBIERR_EOF;
    });
}

DBIResult TEngineGlue::GetPriorRecord(hDBICur hCursor, DBILockType eLock, uint8_t* pRecBuf, RECProps* pRecProps) {
    if (hCursor > MaxWorkArea)
        return DBIERR_EOF;
    return stepToAccepted(hCursor, eLock, pRecBuf, pRecProps, [] {
        // Stepping off the front puts the cursor back at the top and returns BOF.
        xb_Skip(-1);
        if (!xb_Bof())
            return DBIERR_NONE;
        xb_GoTop();
        return DBIERR_BOF;
    });
}

DBIResult TEngineGlue::GetCurrentRecord(hDBICur hCursor, DBILockType eLock, uint8_t* pRecBuf, RECProps* pRecProps) {
    if (hCursor > MaxWorkArea)
        return DBIERR_EOF;
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // The just-read flag is consumed by every call, so only the first call after it was set sees
    // it.
    const bool justRead = std::exchange(cursor->RecordJustRead, false);
    const XbPlace place = xb_Place();
    if (place.eof)
        return DBIERR_EOF;
    if (place.bof)
        return DBIERR_BOF;
    if (!place.limited && !place.deleted)
        return readRecord(*cursor, eLock, pRecBuf, pRecProps, place, justRead);
    // A record of the visible set comes home from a step forward and back;
    // one that left it (filtered, out of scope, deleted and hidden) does not.
    const int recNo = place.recNo;
    // Example: a filter hides record 7, on which the cursor sits. A step forward and back ends on
    // some other record, so there is no current record.
    xb_Skip(1);
    xb_Skip(-1);
    if (xb_Eof() || xb_RecNo() != recNo) {
        // Returns to that record number, or to the end when the number is past the last record.
        restorePosition(recNo, recNo > xb_RecCount());
        return DBIERR_NOCURRREC;
    }
    return readRecord(*cursor, eLock, pRecBuf, pRecProps, xb_Place());
}

// ---------------------------------------------------------------- writing records

DBIResult TEngineGlue::InitRecord(hDBICur hCursor, uint8_t* pRecBuf) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (pRecBuf) {
        // Every byte of the record becomes a space, so all fields start blank. Memo values pending
        // for the buffer are discarded.
        std::memset(pRecBuf, ' ', static_cast<size_t>(cursor->RecordSize));
        cursor->DropPendingBlobs(pRecBuf);
    }
    return DBIERR_NONE;
}

// Writes the record buffer as the current record together with the blobs
// written into that buffer, then takes back the record as stored (its memo
// references are the engine's).
DBIResult TEngineGlue::writeRecord(TDbiWorkArea& Area, uint8_t* pRecBuf) {
    if (!pRecBuf)
        return DBIERR_NA;
    // The blob-write setting is read before the memo writes and put back after them.
    intptr_t blobFlag = xb_SysProp(XB_SP_BLOB_WRITE, 0);
    // Only memo values pending for this buffer are written. The second part of the key is the
    // field number, counting from 1.
    for (const auto& [key, data] : Area.PendingBlobs)
        if (key.first == pRecBuf)
            xb_PutBlob(Area.Fields[key.second - 1].Name.c_str(), data.data(), static_cast<int>(data.size()));
    xb_SysProp(XB_SP_BLOB_WRITE, blobFlag);
    if (!xb_PutRecord(chars(pRecBuf))) {
        // The refusal is chosen before xb_Skip(0), while the record number it checks for a lock is
        // still the one written.
        DBIResult refusal = writeRefusal();
        xb_Skip(0);  // re-reads the record and lets go of the memos handed over for it
        return refusal;
    }
    // Pending values are cleared only on success. After a refusal they stay in PendingBlobs for
    // the buffer.
    Area.DropPendingBlobs(pRecBuf);
    xb_GetHeldRecord(chars(pRecBuf));  // as written, with the engine's memo pointers
    return DBIERR_NONE;
}

DBIResult TEngineGlue::AppendRecord(hDBICur hCursor, uint8_t* pRecBuf, bool bUnlock) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    startFileCall();
    // Without memos to write, the record goes in with its values in one
    // append, so its keys reach the tags once.
    bool blobsPending = false;
    for (const auto& entry : cursor->PendingBlobs)
        blobsPending = blobsPending || entry.first.first == pRecBuf;
    const bool inOneAppend = pRecBuf && !blobsPending;
    // With memos pending, xb_AppendEx appends without the buffer's values, and writeRecord then
    // stores memos and values together.
    const int refusal = inOneAppend ? xb_AppendRecord(chars(pRecBuf)) : xb_AppendEx();
    if (refusal == XB_APPEND_INDEX_LOCKED && !indexLocked())
        return DBIERR_FILEIO;  // the journal could not be made
    // Keeps the journal name to report with the error.
    if (refusal == XB_APPEND_JOURNAL_LEFT)
        journalLeft();
    if (DBIResult status = appendRefusal(refusal); status != DBIERR_NONE)
        return status;
    DBIResult status = DBIERR_NONE;
    // The buffer takes back the record as stored.
    if (inOneAppend)
        xb_GetHeldRecord(chars(pRecBuf));
    else
        status = writeRecord(*cursor, pRecBuf);
    // The unlock follows the write whether or not the write succeeded.
    if (bUnlock)
        xb_Unlock(xb_RecNo());
    return status;
}

DBIResult TEngineGlue::ModifyRecord(hDBICur hCursor, uint8_t* pRecBuf, bool bFreeLock) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    startFileCall();
    DBIResult status = writeRecord(*cursor, pRecBuf);
    // As in AppendRecord, the lock is freed even when the write was refused.
    if (bFreeLock)
        xb_Unlock(xb_RecNo());
    return status;
}

DBIResult TEngineGlue::DeleteRecord(hDBICur hCursor, uint8_t*) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    startFileCall();
    return xb_Delete() ? DBIERR_NONE : writeRefusal();
}

DBIResult TEngineGlue::ReleaseRecordLock(hDBICur hCursor, bool bAll) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // bAll releases every lock; otherwise only the lock on the current record.
    xb_Unlock(bAll ? XB_UNLOCK_ALL : xb_RecNo());
    return DBIERR_NONE;
}

// ---------------------------------------------------------------- fields

TDateWindow TEngineGlue::dateWindow() const {
    // Each setting is read by setting it and putting the value it returns
    // back: no expression is compiled on every date a record is given.
    TDateWindow window;
    // Setting the century returns the previous value, which is put straight back.
    const int century = xb_SetCentury(XB_ON);
    xb_SetCentury(century);
    window.FourDigitYears = century != XB_OFF;
    // Setting the epoch returns the previous one, which is then restored the same way.
    window.Epoch = xb_SetEpoch(1900);
    xb_SetEpoch(window.Epoch);
    return window;
}

DBIResult TEngineGlue::GetField(hDBICur hCursor, uint16_t iField, const uint8_t* pRecBuf, void* pDest, bool& bBlank) {
    bBlank = false;
    // A value is read out of the caller's buffer by the area's field list
    // alone: the engine's selected area does not come into it.
    const TDbiWorkArea* area = OpenWorkArea(hCursor & 0xFFFF);
    if (!area)
        return DBIERR_INVALIDHNDL;
    const TGlueField* field = area->Field(iField);
    if (!field || !pRecBuf)
        return DBIERR_NA;
    // Blob fields give no value here and stay not blank. Their contents come through GetBlob.
    if (isBlob(*area, iField))
        return DBIERR_NONE;
    // readFieldValue decodes the field by its logical type and reports whether it was blank.
    bBlank = readFieldValue(*field, area->LogicalDescs[iField - 1].iFldType, pRecBuf, pDest);
    return DBIERR_NONE;
}

bool TEngineGlue::StoredTextSpan(hDBICur hCursor, uint16_t iField, uint16_t& iOffset, uint16_t& iWidth) {
    // A character field; GetField reads it straight from the record as well.
    return storedSpan(hCursor, iField, fldZSTRING, iOffset, iWidth);
}

bool TEngineGlue::StoredNumberSpan(hDBICur hCursor, uint16_t iField, uint16_t& iOffset, uint16_t& iWidth) {
    return storedSpan(hCursor, iField, fldFLOAT, iOffset, iWidth);
}

uint16_t TEngineGlue::StoredIntegerWidth(hDBICur hCursor, uint16_t iField) {
    uint16_t offset = 0, width = 0;
    return storedSpan(hCursor, iField, fldINT16, offset, width) ? width : 0;
}

// Gives the byte offset and width of a field stored straight in the record. The field's logical
// type must match, its width must be positive, and text must be a 'C' field. On any failure both
// outputs stay 0.
bool TEngineGlue::storedSpan(hDBICur hCursor, uint16_t iField, uint16_t logicalType, uint16_t& iOffset,
                             uint16_t& iWidth) {
    iOffset = iWidth = 0;
    const TDbiWorkArea* area = OpenWorkArea(hCursor & 0xFFFF);
    const TGlueField* field = area ? area->Field(iField) : nullptr;
    if (!field || area->LogicalDescs[iField - 1].iFldType != logicalType || field->Width <= 0 ||
        (logicalType == fldZSTRING && field->Letter != 'C'))
        return false;
    iOffset = static_cast<uint16_t>(field->Offset);
    iWidth = static_cast<uint16_t>(field->Width);
    return true;
}

DBIResult TEngineGlue::PutField(hDBICur hCursor, uint16_t iField, uint8_t* pRecBuf, const void* pSrc) {
    // A value is written into the caller's buffer by the area's field list
    // alone, as GetField reads it: the engine's selected area does not come
    // into it (the date window is the engine's, not an area's).
    const TDbiWorkArea* area = OpenWorkArea(hCursor & 0xFFFF);
    if (!area)
        return DBIERR_INVALIDHNDL;
    const TGlueField* field = area->Field(iField);
    if (!field || !pRecBuf)
        return DBIERR_NA;
    uint16_t type = area->LogicalDescs[iField - 1].iFldType;
    // The date window is read only for date fields, since reading it sets and restores engine
    // settings.
    TDateWindow window = type == fldDATE ? dateWindow() : TDateWindow{};
    return writeFieldValue(*field, type, pRecBuf, pSrc, window);
}

// ---------------------------------------------------------------- blobs

// The value of a blob field: what was written into the record buffer and
// not yet stored, or else the memo the buffer's record refers to.
std::string TEngineGlue::blobValue(TDbiWorkArea& Area, const uint8_t* pRecBuf, uint16_t iField) {
    // Pending values are keyed by buffer address and field number, so two buffers holding the same
    // record keep separate values.
    auto pending = Area.PendingBlobs.find({pRecBuf, iField});
    if (pending != Area.PendingBlobs.end())
        return pending->second;
    const char* name = Area.Fields[iField - 1].Name.c_str();
    // The engine reads the memo of the record in its own buffer, so the
    // caller's record stands in it for the read.
    char* engineBuffer = reinterpret_cast<char*>(xb_SysProp(XB_SP_RECORD_BUFFER, 0));
    std::vector<char> saved;
    if (pRecBuf && engineBuffer) {
        saved.assign(engineBuffer, engineBuffer + Area.RecordSize);
        std::memcpy(engineBuffer, pRecBuf, static_cast<size_t>(Area.RecordSize));
    }
    // Negative lengths count as 0. The value is then trimmed to what the read actually returns.
    std::string value(static_cast<size_t>(std::max(0, xb_GetBlobLength(name))), '\0');
    if (!value.empty())
        value.resize(static_cast<size_t>(std::max(0, xb_GetBlob(name, value.data()))));
    if (!saved.empty())
        std::memcpy(engineBuffer, saved.data(), saved.size());
    return value;
}

// Opening only checks the handle. Every blob call reads the whole value again.
DBIResult TEngineGlue::OpenBlob(hDBICur hCursor, uint8_t*, uint16_t, DBIBlobOpenMode) {
    TCursor cursor(*this, hCursor);
    return cursor ? DBIERR_NONE : DBIERR_INVALIDHNDL;
}

DBIResult TEngineGlue::GetBlobSize(hDBICur hCursor, uint8_t* pRecBuf, uint16_t iField, uint32_t& iSize) {
    iSize = 0;
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (!cursor->Field(iField) || !isBlob(*cursor, iField))
        return DBIERR_NA;
    // The size of the pending value when there is one, otherwise of the stored memo.
    iSize = static_cast<uint32_t>(blobValue(*cursor, pRecBuf, iField).size());
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetBlob(hDBICur hCursor, uint8_t* pRecBuf, uint16_t iField, uint32_t iOffSet, uint32_t iLen,
                               void* pDest, uint32_t& iRead) {
    iRead = 0;
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (!cursor->Field(iField) || !isBlob(*cursor, iField))
        return DBIERR_NA;
    std::string value = blobValue(*cursor, pRecBuf, iField);
    // An empty value succeeds with nothing read, whatever the offset.
    if (value.empty())
        return DBIERR_NONE;
    if (iOffSet > value.size())
        return DBIERR_BLOBOFFSET;
    // Example: a 10-byte value, offset 4 and iLen 10 give available 6 and iRead 6, and the answer
    // is DBIERR_ENDOFBLOB.
    uint32_t available = static_cast<uint32_t>(value.size()) - iOffSet;
    iRead = std::min(iLen, available);
    if (pDest && iRead > 0)
        std::memcpy(pDest, value.data() + iOffSet, iRead);
    return iLen > available ? DBIERR_ENDOFBLOB : DBIERR_NONE;
}

DBIResult TEngineGlue::PutBlob(hDBICur hCursor, uint8_t* pRecBuf, uint16_t iField, uint32_t iOffSet, uint32_t iLen,
                               const void* pSrc) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (!cursor->Field(iField) || !isBlob(*cursor, iField) || (iLen > 0 && !pSrc))
        return DBIERR_NA;
    // The value is cut at the offset and the new bytes appended, so anything beyond offset + iLen
    // is dropped. Example: "abcdef", offset 2 and "XY" give "abXY".
    std::string value = blobValue(*cursor, pRecBuf, iField);
    if (iOffSet > value.size())
        return DBIERR_BLOBOFFSET;
    value.resize(iOffSet);
    value.append(static_cast<const char*>(pSrc ? pSrc : ""), iLen);
    // Kept as pending for this buffer until writeRecord stores it on a modify or append.
    cursor->PendingBlobs[{pRecBuf, iField}] = std::move(value);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::TruncateBlob(hDBICur hCursor, uint8_t* pRecBuf, uint16_t iField, uint32_t iLen) {
    // A write of zero bytes at iLen cuts the value to iLen. An iLen past the value's end gives
    // DBIERR_BLOBOFFSET.
    return PutBlob(hCursor, pRecBuf, iField, iLen, 0, nullptr);
}

DBIResult TEngineGlue::FreeBlob(hDBICur hCursor, uint8_t* pRecBuf, uint16_t iField) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // Field 0 drops every pending value of the buffer.
    if (iField == 0)
        cursor->DropPendingBlobs(pRecBuf);
    else
        cursor->PendingBlobs.erase({pRecBuf, iField});
    return DBIERR_NONE;
}

// ---------------------------------------------------------------- bookmarks and positions

DBIResult TEngineGlue::GetBookMark(hDBICur hCursor, uint8_t* pBookMark) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // A bookmark is the record number as 4 bytes in host byte order.
    uint32_t recNo = static_cast<uint32_t>(xb_RecNo());
    if (pBookMark)
        std::memcpy(pBookMark, &recNo, sizeof recNo);
    return DBIERR_NONE;
}

namespace {

// A null bookmark reads as record 0. Numbers above the int range are clamped to its maximum.
int bookMarkRecNo(const uint8_t* pBookMark) {
    uint32_t recNo = 0;
    if (pBookMark)
        std::memcpy(&recNo, pBookMark, sizeof recNo);
    return static_cast<int>(std::min<uint32_t>(recNo, 0x7FFFFFFF));
}

}  // namespace

DBIResult TEngineGlue::SetToBookMark(hDBICur hCursor, const uint8_t* pBookMark) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    int recNo = bookMarkRecNo(pBookMark);
    // A number past the last record goes to the end rather than to a record.
    if (recNo > xb_RecCount())
        goToEnd();
    else
        xb_Go(recNo);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::CompareBookMarks(hDBICur hCursor, const uint8_t* pBookMark1, const uint8_t* pBookMark2,
                                        CMPBkMkRslt& CmpBkmkResult) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    int rec1 = bookMarkRecNo(pBookMark1), rec2 = bookMarkRecNo(pBookMark2);
    int here = xb_RecNo();
    bool atEnd = xb_Eof() != 0;
    // Places in the current order; records outside it compare by number.
    xb_Go(rec1);
    int place1 = xb_OrderRecNo();
    xb_Go(rec2);
    int place2 = xb_OrderRecNo();
    // The cursor is restored before the places are compared.
    restorePosition(here, atEnd);
    // If either place is 0, both sides fall back to record numbers, so the two are compared in the
    // same terms.
    if (place1 == 0 || place2 == 0) {
        place1 = rec1;
        place2 = rec2;
    }
    CmpBkmkResult = place1 < place2 ? CMPLESS : place1 > place2 ? CMPGTR : CMPEQL;
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetSeqNo(hDBICur hCursor, uint32_t& iSeqNo) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    iSeqNo = static_cast<uint32_t>(xb_OrderRecNo());
    return DBIERR_NONE;
}

DBIResult TEngineGlue::SetToSeqNo(hDBICur hCursor, uint32_t iSeqNo) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // Sequence numbers count from 1: the first record is number 1.
    xb_GoTop();
    // Example: sequence number 5 goes to the top and skips 4. Numbers 0 and 1 both stay at the
    // top.
    if (iSeqNo > 1)
        xb_Skip(static_cast<int>(std::min<uint32_t>(iSeqNo - 1, 0x7FFFFFFF)));
    return DBIERR_NONE;
}

DBIResult TEngineGlue::SetToCursor(hDBICur hDest, hDBICur hSrc) {
    int recNo;
    {
        // The source's record number is read in its own block, so its cursor is released before
        // the destination's is made. Only the number carries over.
        TCursor source(*this, hSrc);
        if (!source)
            return DBIERR_INVALIDHNDL;
        recNo = xb_RecNo();
    }
    TCursor dest(*this, hDest);
    if (!dest)
        return DBIERR_INVALIDHNDL;
    xb_Go(recNo);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetRecordCount(hDBICur hCursor, uint32_t& iRecCount) {
    iRecCount = 0;
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // With empty filter text, the physical record count is used; otherwise the engine's query
    // count.
    iRecCount = static_cast<uint32_t>(*xb_DBFilter() == '\0' ? xb_RecCount() : xb_QueryRecCount());
    return DBIERR_NONE;
}

DBIResult TEngineGlue::ForceReread(hDBICur) { return DBIERR_NONE; }

DBIResult TEngineGlue::CommitWorkArea(hDBICur hCursor) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    xb_Commit();
    return DBIERR_NONE;
}
