/*
 * Implements the base dataset: a cursor over records kept in a window of record buffers, a state
 * machine (inactive, browse, edit, insert, set-key, calc fields, filter), field binding and
 * notification of data sources. Subclass hooks such as InternalOpen, GetRecord and InternalPost do
 * the storage work, while this code keeps buffers_, recordCount_, activeRecord_ and currentRecord_
 * consistent through navigation, editing and resyncs. Changes go out through DataEvent to the
 * attached sources; while controls are disabled, the events are held and replayed once on
 * EnableControls. One process-wide list tracks the datasets in edit or insert mode so their typing
 * windows can be found, and an optional guard runs before posts, deletes and moves.
 */
#include "data/DataSet.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/DataSource.h"
#include "data/Dbi.h"

namespace {
// Runs its action when the scope ends, also by an exception.
template <class F>
class Finally {
public:
    // count_ records how many exceptions were in flight at construction. A higher count in the
    // destructor means the scope is unwinding, so the action's own exception is swallowed rather
    // than ending the program. Otherwise it may escape, which is why the destructor is
    // noexcept(false).
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() noexcept(false) {
        if (std::uncaught_exceptions() > count_) {
            try {
                f_();
            } catch (...) {
            }
        } else {
            f_();
        }
    }

private:
    F f_;
    int count_ = std::uncaught_exceptions();
};

// Runs body, then after, also when body throws; an exception of after while
// body's is on its way is dropped. Free of the exception count that Finally
// asks for twice, which counts on the paths run at every move.
template <class Body, class After>
void withFinally(Body body, After after) {
    try {
        body();
    } catch (...) {
        try {
            after();
        } catch (...) {
        }
        throw;
    }
    after();
}

bool isEditMode(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// The datasets editing or inserting now, where every window's typing is.
std::vector<const TDataSet*>& editingDataSets() {
    // A function-local static gives one list for the whole process, built on first use, whatever
    // order the translation units start up in.
    static std::vector<const TDataSet*> editing;
    return editing;
}

// Numbers start at 1 and rise by one on each entry into edit or insert mode, so an editNumber_ of
// 0 means the dataset is not editing.
uint64_t nextEditNumber() {
    static uint64_t last = 0;
    return ++last;
}

}  // namespace

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Destroying marks the component so SetActive skips BeforeClose and AfterClose, and close errors
// are swallowed because a destructor must not throw. Fields lose their link back, and the dataset
// leaves the editing list even if closing failed to leave edit mode.
TDataSet::~TDataSet() {
    Destroying();
    try {
        SetActive(false);
    } catch (...) {
    }
    // The data sources let go without calling back into a dataset being destroyed.
    std::vector<TDataSource*> sources;
    sources.swap(dataSources_);
    for (TDataSource* source : sources) {
        source->dataSet_ = nullptr;
        source->updateState();
    }
    for (int i = 0; i < fields_.Count(); ++i) fields_[i]->dataSet_ = nullptr;
    std::erase(editingDataSets(), this);
}

// ---------------------------------------------------------------------------
// Opening and closing

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(SDataSetClosed, this);
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseError(SDataSetOpen, this);
}

// Opening runs BeforeOpen, the cursor, browse state and AfterOpen, then AfterScroll only if there
// is a record. Closing drops any pending edit, ignoring its errors, and enters the inactive state
// before the cursor and fields go.
void TDataSet::SetActive(bool Value) {
    if (Value == Active()) return;
    bool destroying = ComponentState().Contains(csDestroying);
    if (Value) {
        if (BeforeOpen) BeforeOpen(this);
        openCursor();
        SetState(dsBrowse);
        if (AfterOpen) AfterOpen(this);
        if (!IsEmpty()) doAfterScroll();
    } else {
        if (!destroying && BeforeClose) BeforeClose(this);
        // A pending edit is dropped, its record lock released.
        if (isEditMode(state_)) {
            try {
                InternalCancel();
            } catch (...) {
            }
        }
        SetState(dsInactive);
        closeCursor();
        if (!destroying && AfterClose) AfterClose(this);
    }
}

// defaultFields_ marks fields created during opening because none existed, so closeCursor destroys
// only those. A failure undoes the partial open before rethrowing; on success the cursor stands
// before the first record.
void TDataSet::openCursor() {
    try {
        defaultFields_ = fields_.Count() == 0;
        InternalOpen();
        internalOpenComplete_ = true;
        layoutBuffers();
        updateBufferCount();
        bof_ = true;
    } catch (...) {
        closeCursor();
        throw;
    }
}

// Buffers are freed and every counter returns to the empty, both-ends state, so a reopen starts
// from nothing.
void TDataSet::closeCursor() {
    if (IsCursorOpen()) InternalClose();
    BindFields(false);
    if (defaultFields_) DestroyFields();
    buffers_.clear();
    bufferCount_ = 0;
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = eof_ = true;
    internalOpenComplete_ = false;
}

// Each buffer holds the subclass's record data, then one slot per non-data field (a flag byte and
// its data), then the bookmark and a final flag byte. Example: 100 data bytes and calc fields of
// sizes 8 and 4 put them at offsets 0 and 9, with a calc size of 14. A 4-byte bookmark then puts
// the bookmark at 114 and gives buffers of 119 bytes.
void TDataSet::layoutBuffers() {
    calcFieldsOffset_ = RecordDataSize();
    calcFieldsSize_ = 0;
    for (int i = 0; i < fields_.Count(); ++i) {
        TField* f = fields_[i];
        if (f->FieldKind() == fkData) continue;
        f->offset_ = calcFieldsSize_;
        calcFieldsSize_ += 1 + f->DataSize();
    }
    bookmarkOffset_ = calcFieldsOffset_ + calcFieldsSize_;
    recordBufferSize_ = bookmarkOffset_ + BookmarkSize() + 1;
    tempBuffer_.assign(recordBufferSize_, 0);
}

// One field per field definition whose type createFieldOfType can build; other types are skipped.
// Only string fields take their size from the definition.
void TDataSet::CreateFields() {
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& def = fieldDefs_.Items(i);
        TField* field = createFieldOfType(def.DataType(), this);
        if (!field) continue;
        field->SetFieldName(def.Name());
        if (def.DataType() == ftString) field->SetSize(def.Size());
        field->SetRequired(def.Required());
        field->SetDataSet(this);
    }
}

namespace {
bool isBlobType(TFieldType t) {
    return t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo || t == ftParadoxOle ||
           t == ftDBaseOle || t == ftTypedBinary;
}

// Float and currency fields accept each other's definitions, and any blob kind accepts any other
// blob kind.
bool compatibleTypes(TFieldType fieldType, TFieldType defType) {
    if (fieldType == defType) return true;
    if ((fieldType == ftFloat || fieldType == ftCurrency) && (defType == ftFloat || defType == ftCurrency))
        return true;
    return isBlobType(fieldType) && isBlobType(defType);
}
}  // namespace

// Unbinding, or any non-data field, resets the field number to 0. Binding matches each data field
// to its definition by name and raises on a missing name or an incompatible type, which stops the
// loop partway. The stored-text width is cleared on every call, so spans must be set again with
// setStoredTextSpan after binding.
void TDataSet::BindFields(bool Binding) {
    for (int i = 0; i < fields_.Count(); ++i) {
        TField* field = fields_[i];
        field->storedTextWidth_ = 0;
        if (!Binding || field->FieldKind() != fkData) {
            field->fieldNo_ = 0;
            continue;
        }
        int index = fieldDefs_.IndexOf(field->FieldName());
        if (index < 0) DatabaseErrorFmt(SFieldNotFound, {field->DisplayName()}, this);
        const TFieldDef& def = fieldDefs_.Items(index);
        if (!compatibleTypes(field->DataType(), def.DataType()))
            DatabaseErrorFmt(SFieldTypeMismatch,
                             {field->DisplayName(), fieldTypeName(field->DataType()), fieldTypeName(def.DataType())},
                             this);
        if (def.DataType() == ftString) field->size_ = def.Size();
        field->fieldNo_ = def.FieldNo();
    }
}

void TDataSet::setStoredTextSpan(TField* Field, uint16_t Offset, uint16_t Width) {
    Field->storedTextOffset_ = Offset;
    Field->storedTextWidth_ = Width;
}

// Only fields this dataset owns are deleted, and they are gathered before any deletion so that the
// walk over fields_ finishes first.
void TDataSet::DestroyFields() {
    std::vector<TField*> own;
    for (int i = 0; i < fields_.Count(); ++i)
        if (fields_[i]->Owner() == this) own.push_back(fields_[i]);
    for (TField* f : own) delete f;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* field = FindField(FieldName);
    if (!field) DatabaseErrorFmt(SFieldNotFound, {FieldName}, this);
    return field;
}

// ---------------------------------------------------------------------------
// State and events

void TDataSet::SetState(TDataSetState Value) {
    // Entering or leaving edit mode (edit or insert) updates the process-wide list and the edit
    // number. Every real state change clears modified_, and leaving edit mode also clears
    // changeRefused_.
    if (state_ == Value) return;
    if (isEditMode(Value) != isEditMode(state_)) {
        std::vector<const TDataSet*>& editing = editingDataSets();
        if (isEditMode(Value)) {
            editNumber_ = nextEditNumber();
            editing.push_back(this);
        } else {
            editNumber_ = 0;
            std::erase(editing, this);
        }
    }
    state_ = Value;
    modified_ = false;
    if (!isEditMode(Value)) changeRefused_ = false;
    DataEvent(deUpdateState, 0);
}

// Switches to a working state without announcing it, and raises the disable count so DataEvent
// holds events meanwhile. It must be paired with restoreState, which also brings back the calc
// buffer the caller replaced.
TDataSet::SavedState TDataSet::setTempState(TDataSetState Value) {
    SavedState saved{state_, modified_, calcBuffer_};
    state_ = Value;
    ++disableCount_;
    return saved;
}

void TDataSet::restoreState(const SavedState& Saved) {
    state_ = Saved.state;
    modified_ = Saved.modified;
    calcBuffer_ = Saved.calcBuffer;
    --disableCount_;
}

// A change to a data field marks the record modified; calc fields are recomputed for any field
// change. While controls are held off, only the fact that something happened is kept, and a close
// or layout change upgrades the replay event to deLayoutChange.
void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deFieldChange) {
        auto* field = reinterpret_cast<TField*>(Info);
        if (field && field->FieldKind() == fkData) setModified(true);
        updateCalcFields();
    }
    if (!ControlsDisabled()) {
        // Told from a copy, as a handler may add or remove sources; one
        // source, the common case, needs no copy.
        if (dataSources_.size() == 1)
            dataSources_.front()->DataEvent(Event, Info);
        else
            for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->DataEvent(Event, Info);
    } else {
        eventsHeld_ = true;
        if ((Event == deUpdateState && state_ == dsInactive) || Event == deLayoutChange) enableEvent_ = deLayoutChange;
    }
}

namespace {
TDataSet::TPostOrMoveGuard& postOrMoveGuard() {
    static TDataSet::TPostOrMoveGuard guard;
    return guard;
}
}  // namespace

void TDataSet::SetPostOrMoveGuard(TPostOrMoveGuard Guard) { postOrMoveGuard() = std::move(Guard); }

// A window reached through several links is listed once, in the order it was first met.
void TDataSet::addLinkWindows(bool TypingOnly, std::vector<TComponent*>& Windows) const {
    for (const TDataSource* source : dataSources_)
        for (const TDataLink* link : source->dataLinks_) {
            if (TypingOnly && !link->HoldsTyping()) continue;
            TComponent* window = link->OpenWindow();
            if (window && std::find(Windows.begin(), Windows.end(), window) == Windows.end())
                Windows.push_back(window);
        }
}

std::vector<TComponent*> TDataSet::linkWindows(bool TypingOnly) const {
    std::vector<TComponent*> windows;
    addLinkWindows(TypingOnly, windows);
    return windows;
}

std::vector<TComponent*> TDataSet::ShowingWindows() const { return linkWindows(false); }

std::vector<TComponent*> TDataSet::TypingWindows() const { return linkWindows(true); }

bool TDataSet::HoldsTypingOf(const TComponent* Window) const {
    for (const TDataSource* source : dataSources_)
        for (const TDataLink* link : source->dataLinks_)
            if (link->HoldsTyping() && link->OpenWindow() == Window) return true;
    return false;
}

// Only datasets in edit or insert mode are searched, since the others hold no typing.
std::vector<TComponent*> TDataSet::AllTypingWindows() {
    std::vector<TComponent*> windows;
    for (const TDataSet* editing : editingDataSets()) editing->addLinkWindows(true, windows);
    return windows;
}

// Calls nest. The outermost call records the state and resets the held-event flag, with a full
// dataset change as the default replay event.
void TDataSet::DisableControls() {
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
        eventsHeld_ = false;
    }
    ++disableCount_;
}

void TDataSet::EnableControls() {
    // An unbalanced call with nothing disabled does nothing, and only the outermost call sends
    // events.
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        if (disableState_ != state_) DataEvent(deUpdateState, 0);
        // Controls are shown the dataset again only when something happened
        // meanwhile: a redisplay for nothing would drop the text a control
        // holds typed and not yet in its field.
        if (eventsHeld_ && disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
    }
}

void TDataSet::setModified(bool Value) { modified_ = Value; }

void TDataSet::doBeforeScroll() {
    if (BeforeScroll) BeforeScroll(this);
}

void TDataSet::doAfterScroll() {
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::DoOnNewRecord() {
    if (OnNewRecord) OnNewRecord(this);
}

void TDataSet::DoOnCalcFields() {
    if (OnCalcFields) OnCalcFields(this);
}

// Adding or removing a source re-sizes the buffer window to the largest count any link asks for.
void TDataSet::addDataSource(TDataSource* Source) {
    dataSources_.push_back(Source);
    updateBufferCount();
}

void TDataSet::removeDataSource(TDataSource* Source) {
    dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), Source), dataSources_.end());
    updateBufferCount();
}

// ---------------------------------------------------------------------------
// Record buffers

uint8_t* TDataSet::recBufOutsideBrowse() const {
    switch (state_) {
        case dsEdit:
        case dsInsert: return ActiveBuffer();
        case dsCalcFields:
        case dsFilter: return calcBuffer_;
        case dsSetKey: return KeyBuffer();
        default: return nullptr;
    }
}

TBookmarkFlag TDataSet::GetBookmarkFlag(const uint8_t* Buffer) const {
    return static_cast<TBookmarkFlag>(Buffer[bookmarkOffset_ + BookmarkSize()]);
}

void TDataSet::SetBookmarkFlag(uint8_t* Buffer, TBookmarkFlag Value) const {
    Buffer[bookmarkOffset_ + BookmarkSize()] = static_cast<uint8_t>(Value);
}

TBookmark TDataSet::GetBookmarkData(const uint8_t* Buffer) const {
    return TBookmark(reinterpret_cast<const char*>(Buffer + bookmarkOffset_), BookmarkSize());
}

// The bookmark is zero-padded or cut to BookmarkSize, so a 2-byte bookmark in a 4-byte slot leaves
// two zero bytes after it.
void TDataSet::SetBookmarkData(uint8_t* Buffer, const TBookmark& Data) const {
    std::memset(Buffer + bookmarkOffset_, 0, BookmarkSize());
    std::memcpy(Buffer + bookmarkOffset_, Data.data(), std::min<size_t>(Data.size(), BookmarkSize()));
}

// Moves one buffer from CurIndex to NewIndex, shifting those between by one place, and corrects
// currentRecord_ to follow its record. Example: A B C D moved from 0 to 3 becomes B C D A, and a
// currentRecord_ of 2 (C) becomes 1; moved back from 3 to 0 it gives D A B C.
void TDataSet::moveBuffer(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    auto begin = buffers_.begin();
    if (CurIndex < NewIndex)
        std::rotate(begin + CurIndex, begin + CurIndex + 1, begin + NewIndex + 1);
    else
        std::rotate(begin + NewIndex, begin + CurIndex, begin + CurIndex + 1);
    // Keep knowing which buffer holds the cursor's record.
    if (currentRecord_ == CurIndex)
        currentRecord_ = NewIndex;
    else if (CurIndex < NewIndex && currentRecord_ > CurIndex && currentRecord_ <= NewIndex)
        --currentRecord_;
    else if (CurIndex > NewIndex && currentRecord_ >= NewIndex && currentRecord_ < CurIndex)
        ++currentRecord_;
}

// When shrinking, the records before the active one are dropped so the active record comes first,
// and each link's first record shifts with them. Example: 5 records with the active one at 3,
// shrunk to 2, keep records 3 and 4 at 0 and 1. One buffer beyond Value is kept as the spare slot
// that fetches fill at index recordCount_.
void TDataSet::setBufferCount(int Value) {
    if (bufferCount_ == Value) return;
    if (bufferCount_ > Value && recordCount_ > 0) {
        // The records before the active one leave; the active record comes first.
        int delta = activeRecord_;
        std::rotate(buffers_.begin(), buffers_.begin() + delta, buffers_.begin() + recordCount_);
        recordCount_ -= delta;
        currentRecord_ = currentRecord_ >= delta ? currentRecord_ - delta : -1;
        activeRecord_ = 0;
        for (TDataSource* source : dataSources_)
            for (TDataLink* link : source->dataLinks_) link->firstRecord_ = std::max(0, link->firstRecord_ - delta);
        if (recordCount_ > Value) recordCount_ = Value;
        if (currentRecord_ >= recordCount_) currentRecord_ = -1;
    }
    size_t wanted = static_cast<size_t>(Value) + 1;
    while (buffers_.size() > wanted) buffers_.pop_back();
    while (buffers_.size() < wanted) buffers_.push_back(std::make_unique<std::vector<uint8_t>>(recordBufferSize_, 0));
    bufferCount_ = Value;
    if (!ComponentState().Contains(csDestroying)) {
        getNextRecords();
        getPriorRecords();
    }
}

void TDataSet::updateBufferCount() {
    // Nothing happens until the cursor is open and InternalOpen has finished; the window never
    // drops below one record.
    if (!IsCursorOpen() || !internalOpenComplete_) return;
    int count = 1;
    for (TDataSource* source : dataSources_)
        for (TDataLink* link : source->dataLinks_) count = std::max(count, link->bufferCount_);
    setBufferCount(count);
}

// The buffers stay allocated; only the bookkeeping says they are empty, with the cursor at both
// ends.
void TDataSet::clearBuffers() {
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = eof_ = true;
}

void TDataSet::activateBuffers() {
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = eof_ = false;
}

// Puts the underlying cursor on a buffer's record: by bookmark for a real or inserted record, or
// at the matching end for a BOF or EOF marker.
void TDataSet::setCurrentRecord(int Index) {
    if (currentRecord_ == Index) return;
    uint8_t* buffer = bufferAt(Index);
    switch (GetBookmarkFlag(buffer)) {
        case bfCurrent:
        case bfInserted: InternalSetToRecord(buffer); break;
        case bfBOF: InternalFirst(); break;
        case bfEOF: InternalLast(); break;
    }
    currentRecord_ = Index;
}

void TDataSet::UpdateCursorPos() {
    if (recordCount_ > 0) setCurrentRecord(activeRecord_);
}

// Fetches into the spare slot after the last record. In insert mode, when the active buffer is the
// last one and its flag reads bfCurrent, the record under the cursor is read again rather than
// skipped. A full window rotates its oldest buffer to the end, sliding forward. On a failed fetch
// the cursor's place is reported as changed through CursorPosChanged.
bool TDataSet::getNextRecord() {
    TGetMode mode = gmNext;
    if (recordCount_ > 0) {
        setCurrentRecord(recordCount_ - 1);
        if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            mode = gmCurrent;
    }
    bool ok = GetRecord(bufferAt(recordCount_), mode, true) == grOK;
    if (ok) {
        if (recordCount_ == 0)
            activateBuffers();
        else if (recordCount_ < bufferCount_)
            ++recordCount_;
        else
            moveBuffer(0, recordCount_);
        currentRecord_ = recordCount_ - 1;
    } else {
        CursorPosChanged();
    }
    return ok;
}

// The fetched record is rotated to the front. If the window had room it grows and activeRecord_
// moves up one so it still names the same record; if it was full the last record falls into the
// spare slot.
bool TDataSet::getPriorRecord() {
    if (recordCount_ > 0) setCurrentRecord(0);
    bool ok = GetRecord(bufferAt(recordCount_), gmPrior, true) == grOK;
    if (ok) {
        if (recordCount_ == 0) {
            activateBuffers();
        } else {
            moveBuffer(recordCount_, 0);
            if (recordCount_ < bufferCount_) {
                ++recordCount_;
                ++activeRecord_;
            }
        }
        currentRecord_ = 0;
    } else {
        CursorPosChanged();
    }
    return ok;
}

// Fetches until the window is full or the end is reached, and returns how many records came in.
int TDataSet::getNextRecords() {
    int count = 0;
    while (recordCount_ < bufferCount_ && getNextRecord()) ++count;
    return count;
}

int TDataSet::getPriorRecords() {
    int count = 0;
    while (recordCount_ < bufferCount_ && getPriorRecord()) ++count;
    return count;
}

// ---------------------------------------------------------------------------
// Navigation

template <class Fill>
void TDataSet::refillFromEnd(bool& AtEnd, Fill fill) {
    // The window is dropped and refilled from one end, and the end flag, the change event and
    // AfterScroll happen even when the refill throws.
    CheckBrowseMode();
    doBeforeScroll();
    clearBuffers();
    withFinally(fill, [this, &AtEnd] {
        AtEnd = true;
        DataEvent(deDataSetChange, 0);
        doAfterScroll();
    });
}

void TDataSet::First() {
    refillFromEnd(bof_, [this] {
        InternalFirst();
        getNextRecord();
        getNextRecords();
    });
}

void TDataSet::Last() {
    refillFromEnd(eof_, [this] {
        InternalLast();
        getPriorRecord();
        getPriorRecords();
    });
}

// Returns the signed count of records actually moved, stopping at either end and setting eof_ or
// bof_. scrolled counts how far the buffers slid, for the scroll event. Example: 3 buffers, full,
// active at 2, MoveBy(2) fetches two records, giving scrolled 2 and a result of 2. BeforeScroll
// fires even when the move is blocked at an end.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    int result = 0;
    doBeforeScroll();
    if ((Distance > 0 && !eof_) || (Distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        // Positive: the records moved forward through the buffers.
        int scrolled = 0;
        Finally done([&] {
            DataEvent(deDataSetScroll, scrolled);
            doAfterScroll();
        });
        while (Distance > 0) {
            if (activeRecord_ < recordCount_ - 1) {
                ++activeRecord_;
            } else {
                // The window is tested before the fetch because getNextRecord grows recordCount_
                // when there is room, and that growth is no scroll.
                bool full = recordCount_ >= bufferCount_;
                if (!getNextRecord()) {
                    eof_ = true;
                    break;
                }
                if (full) ++scrolled;
                activeRecord_ = recordCount_ - 1;
            }
            --Distance;
            ++result;
        }
        while (Distance < 0) {
            if (activeRecord_ > 0) {
                --activeRecord_;
            } else {
                if (!getPriorRecord()) {
                    bof_ = true;
                    break;
                }
                --scrolled;
                activeRecord_ = 0;
            }
            ++Distance;
            --result;
        }
    }
    return result;
}

// With rmExact the current record must still be there, or an error is raised. Otherwise the
// current, then the next, then the prior record is tried, and if all fail the window is emptied.
// The record found is then made the only active one, and earlier records are fetched to restore
// its old position, or the centre with rmCenter: 5 buffers give (5-1)/2 = 2 before it.
void TDataSet::Resync(TResyncMode Mode) {
    uint8_t* spare = bufferAt(recordCount_);
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
    } else if (GetRecord(spare, gmCurrent, false) != grOK) {
        TGetResult next = GetRecord(spare, gmNext, false);
        if (next != grOK) {
            // Past the end the cursor may stand anywhere: ask for the last record.
            if (next == grEOF) InternalLast();
            if (GetRecord(spare, gmPrior, false) != grOK) {
                clearBuffers();
                DataEvent(deDataSetChange, 0);
                return;
            }
        }
    }
    int count = Mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
    moveBuffer(recordCount_, 0);
    activateBuffers();
    withFinally(
        [&] {
            while (count > 0 && getPriorRecord()) --count;
            getNextRecords();
            getPriorRecords();
        },
        [this] { DataEvent(deDataSetChange, 0); });
}

// The record is kept (no guard runs), and the cursor is aligned with the active buffer first, so
// Resync reads that same record back.
void TDataSet::Refresh() {
    CheckBrowseModeKeepingRecord();
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
}

// ---------------------------------------------------------------------------
// Editing

void TDataSet::initRecord(uint8_t* Buffer) {
    InternalInitRecord(Buffer);
    clearCalcFields(Buffer);
    SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::clearCalcFields(uint8_t* Buffer) {
    if (calcFieldsSize_ > 0) std::memset(Buffer + calcFieldsOffset_, 0, calcFieldsSize_);
}

// In the calc state SetFieldData writes into the given buffer and sends no field-change events;
// the old state comes back even if OnCalcFields throws.
void TDataSet::GetCalcFields(uint8_t* Buffer) {
    if (calcFieldsSize_ == 0) return;
    SavedState saved = setTempState(dsCalcFields);
    calcBuffer_ = Buffer;
    Finally restore([&] { restoreState(saved); });
    clearCalcFields(Buffer);
    DoOnCalcFields();
}

void TDataSet::updateCalcFields() {
    if (state_ != dsSetKey && state_ != dsCalcFields && state_ != dsFilter && autoCalcFields_ &&
        calcFieldsSize_ > 0)
        GetCalcFields(ActiveBuffer());
}

// Any record is accepted without a handler. The handler reads the candidate record through the
// calc buffer, and the state is restored afterwards even if it throws.
bool TDataSet::RecordFilterAccepts(uint8_t* RecBuf) {
    if (!OnFilterRecord) return true;
    SavedState saved = setTempState(dsFilter);
    calcBuffer_ = RecBuf;
    Finally restore([&] { restoreState(saved); });
    bool accept = true;
    OnFilterRecord(this, accept);
    return accept;
}

// On an open dataset, a pending edit is settled before the filter switches, and the cursor then
// returns to the first record.
void TDataSet::SetFiltered(bool Value) {
    if (filtered_ == Value) return;
    filtered_ = Value;
    if (Active()) {
        CheckBrowseMode();
        SetFilterActive(Value);
        First();
    }
}

template <class T>
void TDataSet::changeFilterSetting(T& Setting, const T& Value) {
    if (Setting == Value) return;
    if (Active() && filtered_) CheckBrowseMode();
    T previous = std::exchange(Setting, Value);
    if (Active() && filtered_) {
        try {
            SetFilterText(std::string(filter_));
        } catch (...) {
            Setting = previous;
            throw;
        }
        First();
    }
}

void TDataSet::SetFilter(const std::string& Value) { changeFilterSetting(filter_, Value); }

void TDataSet::SetFilterOptions(TFilterOptions Value) { changeFilterSetting(filterOptions_, Value); }

// Splits on semicolons, trims each piece and skips empty ones, so "Name; ;City;" yields Name and
// City; an unknown name raises through FieldByName.
std::vector<TField*> TDataSet::GetFieldList(const std::string& FieldNames) const {
    std::vector<TField*> list;
    size_t start = 0;
    while (start <= FieldNames.size()) {
        size_t end = FieldNames.find(';', start);
        if (end == std::string::npos) end = FieldNames.size();
        std::string name = Trim(FieldNames.substr(start, end - start));
        if (!name.empty()) list.push_back(FieldByName(name));
        start = end + 1;
    }
    return list;
}

// The base class raises for any call.
bool TDataSet::Locate(const std::string&, const std::vector<Variant>&, TLocateOptions) {
    DatabaseError("Capability not supported", this);
}

Variant TDataSet::Lookup(const std::string&, const std::vector<Variant>&, const std::string&) {
    DatabaseError("Capability not supported", this);
}

// Reads a field's value from any buffer by pointing the calc buffer at it for the duration of the
// read.
Variant TDataSet::FieldValueInBuffer(TField* Field, uint8_t* Buffer) {
    SavedState saved = setTempState(dsCalcFields);
    calcBuffer_ = Buffer;
    Finally restore([&] { restoreState(saved); });
    return Field->Value();
}

// Every check runs before anything changes, so a refusal leaves the buffers untouched.
void TDataSet::beginInsertAppend() {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
    if (BeforeInsert) BeforeInsert(this);
    doBeforeScroll();
}

// modified_ is cleared after OnNewRecord, so defaults set by the handler do not count as a change.
// If the handler throws, any edit it left is cancelled and the window resynced before rethrowing.
void TDataSet::endInsertAppend() {
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // The handler may have left an edit of its own; drop it cleanly.
        if (isEditMode(state_)) {
            UpdateCursorPos();
            InternalCancel();
            SetState(dsBrowse);
            Resync({});
        }
        throw;
    }
    modified_ = false;
    DataEvent(deDataSetChange, 0);
    if (AfterInsert) AfterInsert(this);
    doAfterScroll();
}

// The spare buffer is rotated into the active slot, pushing the records from there down one; if
// InternalInsert fails it is rotated back. The new buffer carries the old active record's bookmark
// so it sits before that record, or BOF when the dataset is empty. A full window does not grow, so
// its last record falls into the spare slot.
void TDataSet::Insert() {
    beginInsertAppend();
    TBookmark oldCurrent = GetBookmark();
    moveBuffer(recordCount_, activeRecord_);
    uint8_t* buffer = ActiveBuffer();
    try {
        InternalInsert();
    } catch (...) {
        moveBuffer(activeRecord_, recordCount_);
        throw;
    }
    initRecord(buffer);
    if (recordCount_ == 0)
        SetBookmarkFlag(buffer, bfBOF);
    else
        SetBookmarkData(buffer, oldCurrent);
    if (recordCount_ < bufferCount_) ++recordCount_;
    if (currentRecord_ >= recordCount_) CursorPosChanged();
    endInsertAppend();
}

// The window is rebuilt with the new record alone at 0, flagged EOF, and earlier records are
// fetched in front of it. Each of them moves activeRecord_ up, so the new record stays active at
// the bottom.
void TDataSet::Append() {
    beginInsertAppend();
    clearBuffers();
    uint8_t* buffer = bufferAt(0);
    initRecord(buffer);
    SetBookmarkFlag(buffer, bfEOF);
    recordCount_ = 1;
    bof_ = false;
    getPriorRecords();
    InternalLast();
    currentRecord_ = activeRecord_;
    endInsertAppend();
}

// On an empty dataset editing becomes an insert. The record is kept (no guard), and calc fields
// are filled before the state turns to edit.
void TDataSet::Edit() {
    if (isEditMode(state_)) return;
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseModeKeepingRecord();
    if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
    if (BeforeEdit) BeforeEdit(this);
    InternalEdit();
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    if (AfterEdit) AfterEdit(this);
}

// The base post only checks that each required, writable data field has a value.
void TDataSet::InternalPost() {
    for (TField* field : fields_) {
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull())
            DatabaseErrorFmt(SFieldRequired, {field->DisplayName()});
    }
}

void TDataSet::UpdateRecord() {
    if (!isEditMode(state_) && state_ != dsSetKey) DatabaseError(SNotEditing, this);
    // With controls active, deUpdateRecord asks every link to write its typed text into its field.
    if (!ControlsDisabled()) {
        DataEvent(deUpdateRecord, 0);
        return;
    }
    // Held-off controls hear nothing, but a control's text typed and not yet
    // in its field still goes in: a post or move made meanwhile would drop it.
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_))
        for (TDataLink* link : std::vector<TDataLink*>(source->dataLinks_))
            if (link->Active() && link->TypedTextPending()) link->UpdateRecord();
}

void TDataSet::PostKeyBuffer(bool) {
    DataEvent(deCheckBrowseMode, 0);
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
}

// The set-key state finishes through PostKeyBuffer and reports false. Otherwise the result is true
// only if the dataset is still editing after the Before handler, which may have ended the edit
// itself.
bool TDataSet::beginEditEnd(bool Commit, const TDataSetNotifyEvent& Before) {
    if (state_ == dsSetKey) {
        PostKeyBuffer(Commit);
        return false;
    }
    if (!isEditMode(state_)) return false;
    DataEvent(deCheckBrowseMode, 0);
    if (Before) Before(this);
    return isEditMode(state_);
}

void TDataSet::Post() {
    UpdateRecord();
    // The guard runs only while a record is being edited. If InternalPost fails, the dataset stays
    // in edit mode with changeRefused_ set until it leaves that mode.
    if (postOrMoveGuard() && isEditMode(state_)) postOrMoveGuard()(*this);
    if (!beginEditEnd(true, BeforePost)) return;
    try {
        InternalPost();
    } catch (...) {
        changeRefused_ = true;
        throw;
    }
    SetState(dsBrowse);
    Resync({});
    if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel() {
    if (!beginEditEnd(false, BeforeCancel)) return;
    // Cancelling an insert removes a record from view, so it counts as a scroll. The cursor is
    // aligned with the active buffer before InternalCancel.
    bool scrolls = state_ == dsInsert;
    if (scrolls) doBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    SetState(dsBrowse);
    Resync({});
    if (AfterCancel) AfterCancel(this);
    if (scrolls) doAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // A delete moves off the record (or drops the new one) a window may hold typing on.
    if (postOrMoveGuard()) postOrMoveGuard()(*this);
    // Deleting a new record or a key buffer only cancels it; an empty dataset raises.
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) DatabaseError(SDataSetEmpty, this);
    DataEvent(deCheckBrowseMode, 0);
    if (BeforeDelete) BeforeDelete(this);
    doBeforeScroll();
    InternalDelete();
    SetState(dsBrowse);
    Resync({});
    if (AfterDelete) AfterDelete(this);
    doAfterScroll();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // A move of a record a window shows while it holds typing is its own.
    if (postOrMoveGuard()) postOrMoveGuard()(*this);
    endEditBeforeChange();
}

// Same as CheckBrowseMode without the guard, for steps such as Edit and Refresh that stay on the
// current record.
void TDataSet::CheckBrowseModeKeepingRecord() {
    CheckActive();
    endEditBeforeChange();
}

void TDataSet::endEditBeforeChange() {
    // Sent before every move; most sources have no link that hears it.
    if (std::any_of(dataSources_.begin(), dataSources_.end(),
                    [](const TDataSource* source) { return source->browseCheckHearers_ > 0; }))
        DataEvent(deCheckBrowseMode, 0);
    // A key buffer is posted. An edit first takes in the typed text, then is posted if it changed
    // anything and cancelled otherwise.
    if (state_ == dsSetKey) {
        Post();
    } else if (isEditMode(state_)) {
        UpdateRecord();
        // The rule for a refused change (DataSet.h): not tried again here.
        if (modified_ && changeRefused_ && refusedChangeNotice_)
            if (const TComponent* window = holdingWindow()) throw EDatabaseError(refusedChangeNotice_(*window));
        postOrLetGo();
    }
}

// Finishes an edit the same way, without the browse-check event or the refused-change check.
void TDataSet::PostOwnChange() {
    if (!isEditMode(state_))
        return;
    UpdateRecord();
    postOrLetGo();
}

void TDataSet::postOrLetGo() {
    if (modified_)
        Post();
    else
        Cancel();
}

// The first window holding typing, else the first window showing the dataset, else null.
TComponent* TDataSet::holdingWindow() const {
    const std::vector<TComponent*> typing = linkWindows(true);
    if (!typing.empty()) return typing.front();
    const std::vector<TComponent*> showing = linkWindows(false);
    return showing.empty() ? nullptr : showing.front();
}

// ---------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() const {
    // Empty unless a browse or edit-mode dataset stands on a real record; an inserted record or an
    // end marker gives none.
    if ((state_ == dsBrowse || isEditMode(state_)) && !IsEmpty() && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
        return GetBookmarkData(ActiveBuffer());
    return {};
}

// An empty bookmark is ignored. A record that no longer exists raises through rmExact, and a found
// one is centred in the window.
void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    if (Bookmark.empty()) return;
    CheckBrowseMode();
    doBeforeScroll();
    InternalGotoBookmark(Bookmark);
    Resync({rmExact, rmCenter});
    doAfterScroll();
}

// The base class judges no bookmark valid.
bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    // An empty bookmark sorts before any other and two empty ones are equal; otherwise bytes are
    // compared, so "ab" comes before "b".
    if (Bookmark1.empty() || Bookmark2.empty()) return Bookmark1.empty() == Bookmark2.empty() ? 0 : (Bookmark1.empty() ? -1 : 1);
    return Bookmark1 < Bookmark2 ? -1 : (Bookmark1 == Bookmark2 ? 0 : 1);
}

// ---------------------------------------------------------------------------
// Field data

bool TDataSet::GetFieldData(TField* Field, void* Buffer) const {
    // Data fields come from the subclass. A calc field's flag byte of 0 means null, and a null
    // Buffer asks only whether there is a value.
    uint8_t* record = GetActiveRecBuf();
    if (!record) return false;
    if (Field->FieldKind() == fkData) return GetRecordFieldData(Field, record, Buffer);
    const uint8_t* value = record + calcFieldsOffset_ + Field->offset_;
    if (!value[0]) return false;
    if (Buffer) std::memcpy(Buffer, value + 1, Field->DataSize());
    return true;
}

// False means no stored text applies (a calc field, or no span bound, since BindFields resets the
// width to 0). No record gives true with an empty view.
bool TDataSet::storedTextOf(const TField* Field, std::string_view& Text) const {
    if (Field->FieldKind() != fkData) return false;
    const uint8_t* record = GetActiveRecBuf();
    if (!record) {
        Text = {};
        return true;
    }
    if (Field->storedTextWidth_ == 0) return false;
    Text = TDbiEngine::StoredText(reinterpret_cast<const char*>(record) + Field->storedTextOffset_,
                                  Field->storedTextWidth_);
    return true;
}

bool TDataSet::storedNumberOf(const TField* Field, std::string_view& Text) const {
    if (Field->FieldKind() != fkData) return false;
    const uint8_t* record = GetActiveRecBuf();
    return record && recordStoredNumber(Field, record, Text);
}

// Writes are allowed only in edit, insert, set-key, calc and filter states. The calc state may
// write only non-data fields, and read-only fields refuse writes except in key and filter states.
// With OnValidate, the whole data part is copied first and restored if the handler throws. A null
// Buffer makes a calc field null. The calc and filter states send no change events.
void TDataSet::SetFieldData(TField* Field, const void* Buffer) {
    if (!isEditMode(state_) && state_ != dsSetKey && state_ != dsCalcFields && state_ != dsFilter)
        DatabaseError(SNotEditing, this);
    uint8_t* record = GetActiveRecBuf();
    if (state_ == dsSetKey) CheckKeyField(Field);
    if (Field->FieldKind() == fkData) {
        if (state_ == dsCalcFields) DatabaseError(SNotEditing, this);
        if (Field->ReadOnly() && state_ != dsSetKey && state_ != dsFilter)
            DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
        if (Field->OnValidate) {
            // The handler sees the new value; a refusal puts the old one back.
            std::vector<uint8_t> before(record, record + RecordDataSize());
            SetRecordFieldData(Field, record, Buffer);
            try {
                Field->OnValidate(Field);
            } catch (...) {
                std::memcpy(record, before.data(), before.size());
                throw;
            }
        } else {
            SetRecordFieldData(Field, record, Buffer);
        }
    } else {
        uint8_t* value = record + calcFieldsOffset_ + Field->offset_;
        value[0] = Buffer ? 1 : 0;
        if (Buffer)
            std::memcpy(value + 1, Buffer, Field->DataSize());
        else
            std::memset(value + 1, 0, Field->DataSize());
    }
    if (state_ != dsCalcFields && state_ != dsFilter) {
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
        Field->changed();
    }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode) {
    // The base class raises for any field.
    DatabaseErrorFmt(SFieldAccessError, {Field->DisplayName(), "Blob"}, this);
}
