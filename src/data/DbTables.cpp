/*
 * Binds the dataset classes to a DBI-style engine reached through DbiEngine(). Check and
 * dbiErrorMessage turn engine statuses into exceptions; TSession starts and stops the engine and
 * keeps the list of databases; TDatabase holds an engine database handle. TDBDataSet implements
 * the dataset's Internal and record methods over an engine cursor: opening creates the cursor
 * through the virtual CreateHandle, reads the field descriptions, notes where text and number
 * fields sit in the raw record and installs filters, and a bookmark is the record's four-byte
 * physical record number. TTable supplies the cursor for a named table and adds index switching
 * plus key buffers, edited in dsSetKey, for searches and ranges. Databases and their datasets
 * point at each other through database_ and dataSets_, and closing or destroying either side
 * clears the link.
 */
#include "data/DbTables.h"

#include <algorithm>
#include <cstring>

#include "data/BlobStream.h"
#include "data/LocateExpression.h"
#include "os/FileIo.h"

// ---------------------------------------------------------------------------
// Errors

std::string dbiErrorText(DBIResult Status) {
    // These two statuses get fixed texts before the engine is asked.
    switch (Status) {
        case DBIERR_LOCKED: return SRecordLocked;
        case DBIERR_FLDTOOWIDE: return "Field value out of range.";
        default: break;
    }
    std::string text;
    if (TDbiEngine* engine = DbiEngine()) engine->GetErrorString(Status, text);
    // Without an engine, or when it gives no text, the status number is shown.
    if (text.empty()) text = "DBI Error : " + IntToStr(Status);
    return text;
}

namespace {

// The statuses of a file the engine could not open, create or write.
bool isFileStatus(DBIResult Status) {
    switch (Status) {
        case DBIERR_FILEIO:
        case DBIERR_CANTOPENTABLE:
        case DBIERR_FILEOPEN:
        case DBIERR_CANTDELETE:
        case DBIERR_APPENDFAILED: return true;
        default: return false;
    }
}

}  // namespace

std::string dbiErrorMessage(DBIResult Status, const std::string& Outcome) {
    std::string text = dbiErrorText(Status);
    // For file statuses with an OS failure on record, the message reads: the OS description, then
    // Outcome if given, then the engine text in parentheses.
    if (isFileStatus(Status))
        if (const auto failure = os::FirstFileFailure())
            return os::DescribeFileFailure(*failure) + (Outcome.empty() ? "" : " " + Outcome) + " (" + text + ")";
    return text;
}

void Check(DBIResult Status) {
    if (Status != DBIERR_NONE) throw EDBEngineError(Status, dbiErrorMessage(Status));
}

// ---------------------------------------------------------------------------
// TSession

TSession::TSession(TComponent* AOwner) : TComponent(AOwner) {}

TSession::~TSession() {
    closeQuietly(*this);
}

TDbiEngine& TSession::Engine() const {
    TDbiEngine* engine = DbiEngine();
    // DatabaseError does not return, so a null engine never becomes a reference.
    if (!engine) DatabaseError(SNoEngine);
    return *engine;
}

void TSession::Open() {
    if (active_) return;
    Check(Engine().EngineInit(nullptr));
    // Set only after the engine started, so a failed start leaves the session closed and a later
    // Open tries again.
    active_ = true;
}

void TSession::Close() {
    if (!active_) return;
    // Iterates a copy so changes to databases_ during the calls do not disturb the loop.
    for (TDatabase* db : std::vector<TDatabase*>(databases_)) db->Close();
    active_ = false;
    Engine().EngineExit();
}

TDatabase* TSession::FindDatabase(const std::string& DatabaseName) const {
    for (TDatabase* db : databases_)
        if (SameText(db->DatabaseName(), DatabaseName)) return db;
    return nullptr;
}

TDatabase* TSession::OpenDatabase(const std::string& DatabaseName) {
    TDatabase* db = FindDatabase(DatabaseName);
    if (!db) {
        // A database made here belongs to the session, takes the requested name, and uses that
        // name as its PATH; temporary_ lets an empty name pass the check in SetConnected.
        db = new TDatabase(this);
        db->temporary_ = true;
        db->SetDatabaseName(DatabaseName);
        if (!DatabaseName.empty()) db->Params().SetValues("PATH", DatabaseName);
    }
    // A database found by name is opened too, so the caller always gets it connected.
    db->Open();
    return db;
}

TSession* Session() {
    // Lives as long as the process; the engine is stopped by Close, never
    // from a static destructor.
    static TSession* session = new TSession(nullptr);
    return session;
}

// ---------------------------------------------------------------------------
// TDatabase

TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner) { Session()->databases_.push_back(this); }

TDatabase::~TDatabase() {
    // Closing first closes its datasets; those still listed then lose their back pointer before
    // the database leaves the session's list.
    closeQuietly(*this);
    for (TDBDataSet* ds : dataSets_) ds->database_ = nullptr;
    auto& list = Session()->databases_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TDatabase::SetDatabaseName(const std::string& Value) {
    // Name and driver are fixed while connected.
    if (Connected()) DatabaseError(SDatabaseOpen, this);
    databaseName_ = Value;
}

void TDatabase::SetDriverName(const std::string& Value) {
    if (Connected()) DatabaseError(SDatabaseOpen, this);
    driverName_ = Value;
}

void TDatabase::SetConnected(bool Value) {
    if (Value == Connected()) return;
    if (Value) {
        if (databaseName_.empty() && !temporary_) DatabaseError(SDatabaseNameMissing, this);
        // Two connected databases may not share a name, compared without regard to case.
        for (TDatabase* other : Session()->databases_)
            if (other != this && other->Connected() && SameText(other->databaseName_, databaseName_))
                DatabaseErrorFmt(SDuplicateDatabaseName, {databaseName_}, this);
        if (BeforeConnect) BeforeConnect(this);
        // The session, and with it the engine, is started on demand.
        Session()->Open();
        std::string path = params_.Values("PATH");
        hDBIDb handle = 0;
        Check(Session()->Engine().OpenDatabase(databaseName_.c_str(),
                                               driverName_.empty() ? nullptr : driverName_.c_str(),
                                               dbiREADWRITE, dbiOPENSHARED, nullptr, 0, nullptr,
                                               path.empty() ? nullptr : path.c_str(), handle));
        // handle_ is stored only after the engine succeeded.
        handle_ = handle;
        if (AfterConnect) AfterConnect(this);
    } else {
        if (BeforeDisconnect) BeforeDisconnect(this);
        // Datasets close first, over a copy, because each close erases itself from dataSets_.
        for (TDBDataSet* ds : std::vector<TDBDataSet*>(dataSets_)) ds->Close();
        hDBIDb handle = handle_;
        // handle_ is cleared before the engine call, so the database counts as disconnected even
        // when no engine is left.
        handle_ = 0;
        if (TDbiEngine* engine = DbiEngine()) engine->CloseDatabase(handle);
        if (AfterDisconnect) AfterDisconnect(this);
    }
}

// ---------------------------------------------------------------------------
// TDBDataSet

namespace {

uint32_t recNoOf(const TBookmark& bookmark) {
    uint32_t recNo = 0;
    // Copies at most four bytes in native byte order; a shorter bookmark leaves the rest zero, an
    // empty one gives 0.
    std::memcpy(&recNo, bookmark.data(), std::min(bookmark.size(), sizeof recNo));
    return recNo;
}

TBookmark bookmarkOf(uint32_t recNo) {
    // Always four bytes, the inverse of recNoOf.
    TBookmark bookmark(sizeof recNo, '\0');
    std::memcpy(bookmark.data(), &recNo, sizeof recNo);
    return bookmark;
}

// Types mapped to ftUnknown are skipped by InternalInitFieldDefs.
TFieldType fieldTypeOf(const FLDDesc& desc) {
    switch (desc.iFldType) {
        case fldZSTRING: return ftString;
        case fldDATE: return ftDate;
        case fldBOOL: return ftBoolean;
        case fldINT16: return ftSmallint;
        case fldINT32: return ftInteger;
        case fldFLOAT: return desc.iSubType == fldstMONEY ? ftCurrency : ftFloat;
        case fldBLOB:
            switch (desc.iSubType) {
                case fldstMEMO: return ftMemo;
                case fldstFMTMEMO: return ftFmtMemo;
                case fldstGRAPHIC: return ftGraphic;
                case fldstOLEOBJ:
                // Both OLE subtypes become ftDBaseOle.
                case fldstDBSOLEOBJ: return ftDBaseOle;
                case fldstTYPEDBINARY: return ftTypedBinary;
                default: return ftBlob;
            }
        default: return ftUnknown;
    }
}
}  // namespace

TDBDataSet::TDBDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TDBDataSet::~TDBDataSet() {
    Destroying();
    // Destroying comes first so the close runs with the component marked as going away.
    closeQuietly(*this);
}

void TDBDataSet::SetDatabaseName(const std::string& Value) {
    CheckInactive();
    databaseName_ = Value;
}

void TDBDataSet::InternalOpen() {
    // Finds the database by name or makes a temporary one, connected either way.
    database_ = Session()->OpenDatabase(databaseName_);
    // Registered before the cursor exists, so closing the database reaches this dataset.
    database_->dataSets_.push_back(this);
    // A cursor that never opened is not closed through InternalClose, so a
    // failed open lets go of the database here.
    try {
        handle_ = CreateHandle();
    } catch (...) {
        detachFromDatabase();
        throw;
    }
    cursorProps_ = CURProps();
    Check(engine().GetCursorProps(handle_, &cursorProps_));
    // The record data takes the larger of the two sizes the engine reports.
    recordDataSize_ = std::max<int>(cursorProps_.iRecSize, cursorProps_.iRecBufSize);
    InternalInitFieldDefs();
    textSpans_.clear();
    numberSpans_.clear();
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const int number = FieldDefs().Items(i).FieldNo();
        // Fields without a positive number have no place in the record and get no span.
        if (number <= 0) continue;
        const uint16_t field = static_cast<uint16_t>(number);
        TTextSpan span;
        if (engine().StoredTextSpan(handle_, field, span.Offset, span.Width))
            noteSpan(textSpans_, field, span);
        else if (engine().StoredNumberSpan(handle_, field, span.Offset, span.Width))
            noteSpan(numberSpans_, field, span);
    }
    if (DefaultFields()) CreateFields();
    BindFields(true);
    blobFields_.clear();
    for (TField* field : Fields()) {
        // Only where the field's own buffer takes the whole stored text.
        if (const TTextSpan* span = spanOf(textSpans_, field); span && field->DataSize() == span->Width + 1)
            setStoredTextSpan(field, span->Offset, span->Width);
        if (field->IsBlob() && field->FieldNo() > 0) blobFields_.push_back(static_cast<uint16_t>(field->FieldNo()));
    }
    PrepareCursor();
    // A dataset opened already filtered installs both filters here.
    if (Filtered()) {
        installExprFilter();
        installRecordFilter();
    }
    InternalFirst();
}

void TDBDataSet::InternalClose() {
    // Filters are dropped while the handle is still valid; handle_ is cleared before CloseCursor,
    // and a missing engine skips the call.
    dropRecordFilter();
    dropExprFilter();
    textSpans_.clear();
    numberSpans_.clear();
    blobFields_.clear();
    hDBICur handle = handle_;
    handle_ = 0;
    if (TDbiEngine* e = DbiEngine()) e->CloseCursor(handle);
    detachFromDatabase();
}

void TDBDataSet::detachFromDatabase() {
    if (database_) {
        auto& list = database_->dataSets_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    database_ = nullptr;
}

void TDBDataSet::InternalInitFieldDefs() {
    std::vector<FLDDesc> descs;
    Check(engine().DbiGetFieldDescs(handle_, descs));
    FieldDefs().Clear();
    for (const FLDDesc& desc : descs) {
        TFieldType type = fieldTypeOf(desc);
        if (type == ftUnknown) continue;
        // A number's size is its width in the record.
        int size = type == ftString || type == ftFloat || type == ftCurrency ? desc.iUnits1 : 0;
        if (type == ftSmallint) size = engine().StoredIntegerWidth(handle_, desc.iFldNum);
        // strnlen keeps the name within the array even when it is not terminated.
        TFieldDef& def = FieldDefs().Add(std::string(desc.szName, strnlen(desc.szName, sizeof desc.szName)), type,
                                         size, false);
        def.SetFieldNo(desc.iFldNum);
        if (type == ftFloat || type == ftCurrency) def.SetPrecision(desc.iUnits2);
    }
}

bool TDBDataSet::hiddenDeleted(const uint8_t* RecBuf) const {
    // A record whose first byte is '*' is hidden unless the engine shows deleted records; when the
    // cursor properties cannot be read it is hidden as well.
    if (RecBuf[0] != '*') return false;
    // Asked now, not at open: the engine's setting may change while the
    // cursor is open (the full-text rebuild shows deleted records for its walk).
    CURProps props;
    return engine().GetCursorProps(handle_, &props) != DBIERR_NONE || !props.bDeletedOn;
}

TGetResult TDBDataSet::GetRecord(uint8_t* Buffer, TGetMode GetMode, bool DoCheck) {
    RECProps props;
    DBIResult status = DBIERR_NONE;
    switch (GetMode) {
        case gmCurrent: status = engine().GetCurrentRecord(handle_, dbiNOLOCK, Buffer, &props); break;
        case gmNext: status = engine().GetNextRecord(handle_, dbiNOLOCK, Buffer, &props); break;
        case gmPrior: status = engine().GetPriorRecord(handle_, dbiNOLOCK, Buffer, &props); break;
    }
    if (status == DBIERR_EOF) return grEOF;
    if (status == DBIERR_BOF) return grBOF;
    // Without DoCheck an engine failure is reported only as grError.
    if (status != DBIERR_NONE) {
        if (DoCheck) Check(status);
        return grError;
    }
    // A record just deleted is still the engine's current one; it is gone
    // for the dataset all the same.
    if (GetMode == gmCurrent && hiddenDeleted(Buffer)) return grError;
    // The bookmark is the physical record number; its four bytes are what recNoOf, bookmarkOf and
    // BookmarkValid's size test rely on.
    static_assert(sizeof props.iPhyRecNum == 4);
    std::memcpy(BookmarkBytes(Buffer), &props.iPhyRecNum, sizeof props.iPhyRecNum);
    SetBookmarkFlag(Buffer, bfCurrent);
    GetCalcFields(Buffer);
    return grOK;
}

void TDBDataSet::InternalFirst() { Check(engine().SetToBegin(handle_)); }

void TDBDataSet::InternalLast() { Check(engine().SetToEnd(handle_)); }

void TDBDataSet::InternalInitRecord(uint8_t* Buffer) { Check(engine().InitRecord(handle_, Buffer)); }

void TDBDataSet::InternalEdit() {
    // The cursor moves to the active record before the lock is taken.
    UpdateCursorPos();
    RECProps props;
    // Reading under a write lock refreshes the active buffer with the stored record.
    Check(engine().GetCurrentRecord(handle_, dbiWRITELOCK, ActiveBuffer(), &props));
    // Another user deleted the record since it was read: editing it would
    // write into a record nobody sees again.
    if (hiddenDeleted(ActiveBuffer())) {
        // The lock is let go and the buffers resynced before the error is raised.
        engine().ReleaseRecordLock(handle_, false);
        Resync({});
        DatabaseError(SRecordDeleted);
    }
}

void TDBDataSet::InternalPost() {
    TDataSet::InternalPost();
    uint8_t* buffer = ActiveBuffer();
    DBIResult status;
    if (State() == dsEdit) {
        UpdateCursorPos();
        status = engine().ModifyRecord(handle_, buffer, true);
    } else {
        status = engine().AppendRecord(handle_, buffer, true);
    }
    // The thrown exception leaves before freeBlobs, so on failure the buffer keeps its blob data.
    if (status != DBIERR_NONE)
        throw EDBEngineError(status, dbiErrorMessage(status, "The record was not saved."));
    freeBlobs(buffer);
}

void TDBDataSet::InternalCancel() {
    // Only edit holds a lock, taken in InternalEdit.
    if (State() == dsEdit) engine().ReleaseRecordLock(handle_, false);
    freeBlobs(ActiveBuffer());
}

void TDBDataSet::InternalDelete() {
    UpdateCursorPos();
    // Another user's lock on the record refuses the delete.
    if (State() != dsEdit) {
        // In browse the write lock is taken by reading into a scratch buffer, leaving the active
        // buffer untouched.
        std::vector<uint8_t> scratch(RecordBufferSize());
        Check(engine().GetCurrentRecord(handle_, dbiWRITELOCK, scratch.data(), nullptr));
    }
    DBIResult status = engine().DeleteRecord(handle_, ActiveBuffer());
    // The lock is released and blobs freed whatever the delete's status; only then is the status
    // checked.
    engine().ReleaseRecordLock(handle_, false);
    freeBlobs(ActiveBuffer());
    Check(status);
}

void TDBDataSet::InternalRefresh() { Check(engine().ForceReread(handle_)); }

void TDBDataSet::InternalSetToRecord(uint8_t* Buffer) {
    TBookmark bookmark = GetBookmarkData(Buffer);
    Check(engine().SetToBookMark(handle_, reinterpret_cast<const uint8_t*>(bookmark.data())));
}

void TDBDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
    // Reduces any bookmark to exactly four bytes: a six-byte one keeps its first four, a two-byte
    // one is padded with zeros.
    TBookmark bookmark = bookmarkOf(recNoOf(Bookmark));
    Check(engine().SetToBookMark(handle_, reinterpret_cast<const uint8_t*>(bookmark.data())));
}

bool TDBDataSet::BookmarkValid(const TBookmark& Bookmark) {
    // Only four-byte bookmarks can be ours.
    if (!Active() || Bookmark.size() != 4) return false;
    // Moving the engine cursor here leaves it off the active record, so the dataset is told.
    CursorPosChanged();
    if (engine().SetToBookMark(handle_, reinterpret_cast<const uint8_t*>(Bookmark.data())) != DBIERR_NONE)
        return false;
    std::vector<uint8_t> scratch(RecordBufferSize());
    RECProps props;
    if (engine().GetCurrentRecord(handle_, dbiNOLOCK, scratch.data(), &props) != DBIERR_NONE) return false;
    // The record reached must carry the same number and not be a hidden deleted one.
    return props.iPhyRecNum == recNoOf(Bookmark) && !hiddenDeleted(scratch.data());
}

int TDBDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    // Empty bookmarks, or a closed dataset, go to the base comparison.
    if (Bookmark1.empty() || Bookmark2.empty() || !Active())
        return TDataSet::CompareBookmarks(Bookmark1, Bookmark2);
    CursorPosChanged();
    CMPBkMkRslt result = CMPEQL;
    Check(engine().CompareBookMarks(handle_, reinterpret_cast<const uint8_t*>(Bookmark1.data()),
                                    reinterpret_cast<const uint8_t*>(Bookmark2.data()), result));
    return result == CMPLESS ? -1 : (result == CMPGTR ? 1 : 0);
}

bool TDBDataSet::GetRecordFieldData(TField* Field, const uint8_t* RecBuf, void* Buffer) const {
    // Text fields, most of what is read, straight from the record as the engine reads them.
    if (const TTextSpan* span = spanOf(textSpans_, Field); span && RecBuf)
        return !TDbiEngine::ReadStoredText(reinterpret_cast<const char*>(RecBuf) + span->Offset, span->Width, Buffer);
    bool blank = false;
    Check(engine().GetField(handle_, static_cast<uint16_t>(Field->FieldNo()), RecBuf, Buffer, blank));
    return !blank;
}

bool TDBDataSet::recordStoredNumber(const TField* Field, const uint8_t* RecBuf, std::string_view& Text) const {
    const TTextSpan* span = spanOf(numberSpans_, Field);
    if (!span) return false;
    // The view points into RecBuf and is good only as long as that buffer is.
    Text = std::string_view(reinterpret_cast<const char*>(RecBuf) + span->Offset, span->Width);
    return true;
}

const TDBDataSet::TTextSpan* TDBDataSet::spanOf(const std::vector<TTextSpan>& Spans, const TField* Field) {
    const size_t number = static_cast<size_t>(Field->FieldNo());
    // Spans are indexed by field number minus one; zero-width entries are gaps left by resize. A
    // negative field number turns into a huge size_t and fails the size test.
    if (number == 0 || number > Spans.size() || Spans[number - 1].Width == 0) return nullptr;
    return &Spans[number - 1];
}

void TDBDataSet::noteSpan(std::vector<TTextSpan>& Spans, uint16_t Field, TTextSpan Span) {
    // Field must be at least 1 (InternalOpen skips the rest); growing fills any gap with
    // zero-width spans.
    if (Spans.size() < Field) Spans.resize(Field);
    Spans[Field - 1u] = Span;
}

void TDBDataSet::SetRecordFieldData(TField* Field, uint8_t* RecBuf, const void* Buffer) {
    Check(engine().PutField(handle_, static_cast<uint16_t>(Field->FieldNo()), RecBuf, Buffer));
}

int TDBDataSet::GetRecNo() const {
    const uint8_t* buffer = GetActiveRecBuf();
    // With no record, or a bookmark flag other than bfCurrent such as an inserted record, there is
    // no record number.
    if (!buffer || GetBookmarkFlag(buffer) != bfCurrent) return -1;
    uint32_t recNo = 0;
    std::memcpy(&recNo, BookmarkBytes(buffer), sizeof recNo);
    return static_cast<int>(recNo);
}

void TDBDataSet::SetRecNoValue(int Value) {
    CheckBrowseMode();
    if (Value == RecNo()) return;
    GotoBookmark(bookmarkOf(static_cast<uint32_t>(Value)));
}

int TDBDataSet::GetRecordCount() const {
    CheckActive();
    uint32_t count = 0;
    Check(engine().GetRecordCount(handle_, count));
    return static_cast<int>(count);
}

void TDBDataSet::freeBlobs(uint8_t* RecBuf) {
    if (!RecBuf) return;
    // Each blob field of the record is freed through the engine by its field number.
    for (uint16_t number : blobFields_) engine().FreeBlob(handle_, RecBuf, number);
}

int16_t TDBDataSet::filterRecordCallback(uintptr_t ClientData, uint8_t* RecBuf, uint32_t) {
    // ClientData is the this pointer given to AddFilter in installRecordFilter.
    auto* self = reinterpret_cast<TDBDataSet*>(ClientData);
    return filterAnswer([&] { return self->RecordFilterAccepts(RecBuf); });
}

void TDBDataSet::installRecordFilter() {
    // Needs an OnFilterRecord handler, and installs at most one filter.
    if (!OnFilterRecord || recordFilter_ > 0) return;
    hDBIFilter filter = 0;
    Check(engine().AddFilter(handle_, reinterpret_cast<uintptr_t>(this), 1, false, nullptr, &filterRecordCallback,
                             filter));
    // Without a usable handle nothing is installed and no error is raised.
    if (filter <= 0) return;
    recordFilter_ = filter;
    Check(engine().ActivateFilter(handle_, recordFilter_));
}

void TDBDataSet::dropRecordFilter() {
    if (recordFilter_ <= 0) return;
    if (TDbiEngine* e = DbiEngine()) e->DropFilter(handle_, recordFilter_);
    recordFilter_ = 0;
}

void TDBDataSet::installExprFilter() {
    // Needs filter text, and installs at most one expression filter.
    if (Filter().empty() || exprFilter_ > 0) return;
    hDBIFilter filter = 0;
    Check(engine().AddFilter(handle_, reinterpret_cast<uintptr_t>(this), 0, false, Filter().c_str(), nullptr, filter,
                             FilterOptions().Contains(foNoPartialCompare)));
    // With every filter entry taken the engine hands out no usable handle.
    if (filter <= 0) return;
    exprFilter_ = filter;
    DBIResult status = engine().ActivateFilter(handle_, exprFilter_);
    // A filter that would not activate is dropped before the error, so exprFilter_ never names an
    // inactive filter.
    if (status != DBIERR_NONE) {
        dropExprFilter();
        Check(status);
    }
}

void TDBDataSet::dropExprFilter() {
    if (exprFilter_ <= 0) return;
    if (TDbiEngine* e = DbiEngine()) e->DropFilter(handle_, exprFilter_);
    exprFilter_ = 0;
}

void TDBDataSet::SetFilterActive(bool Value) {
    if (Value) {
        installExprFilter();
        installRecordFilter();
    } else {
        dropRecordFilter();
        dropExprFilter();
    }
}

void TDBDataSet::SetFilterText(const std::string&) {
    // The new filter goes in before the old one leaves, so a refused text
    // leaves the old filter in force.
    hDBIFilter old = exprFilter_;
    // Cleared so the guard in installExprFilter does not skip the install.
    exprFilter_ = 0;
    try {
        installExprFilter();
    } catch (...) {
        // On failure the old filter, still active, is kept.
        exprFilter_ = old;
        throw;
    }
    // The old filter goes even when the new text is empty and none was installed, which leaves no
    // expression filter.
    if (old > 0) engine().DropFilter(handle_, old);
}

bool TDBDataSet::locateRecord(const std::string& Expression, uint8_t* Buffer) {
    // The search moves the engine cursor off the active record.
    CursorPosChanged();
    hDBIFilter filter = 0;
    Check(engine().AddFilter(handle_, reinterpret_cast<uintptr_t>(this), 2, false, Expression.c_str(), nullptr,
                             filter));
    // Without a filter handle the search counts as a miss.
    if (filter <= 0) return false;
    DBIResult status = engine().ActivateFilter(handle_, filter);
    RECProps props;
    if (status == DBIERR_NONE) status = engine().GetNextRecord(handle_, dbiNOLOCK, Buffer, &props);
    // The search filter is dropped before any error is raised, whatever the outcome.
    engine().DropFilter(handle_, filter);
    if (status == DBIERR_EOF || status == DBIERR_BOF) return false;
    Check(status);
    return true;
}

bool TDBDataSet::Locate(const std::string& KeyFields, const std::vector<Variant>& KeyValues,
                        TLocateOptions Options) {
    CheckBrowseMode();
    std::string expression = xBaseLocateExpression(GetFieldList(KeyFields), KeyValues,
                                                    Options.Contains(loCaseInsensitive),
                                                    Options.Contains(loPartialKey));
    DoBeforeScroll();
    std::vector<uint8_t> scratch(RecordBufferSize());
    // A miss returns before Resync, leaving the buffers as they were.
    if (!locateRecord(expression, scratch.data())) return false;
    // The buffers are refilled with the found record active and centred.
    Resync({rmExact, rmCenter});
    DoAfterScroll();
    return true;
}

Variant TDBDataSet::Lookup(const std::string& KeyFields, const std::vector<Variant>& KeyValues,
                           const std::string& ResultFields) {
    CheckBrowseMode();
    std::vector<TField*> results = GetFieldList(ResultFields);
    std::string expression = xBaseLocateExpression(GetFieldList(KeyFields), KeyValues, false, false);
    std::vector<uint8_t> scratch(RecordBufferSize());
    // A miss yields an empty Variant.
    if (!locateRecord(expression, scratch.data())) return {};
    // Calculated fields are computed in the scratch buffer, so result fields may be calculated
    // ones.
    GetCalcFields(scratch.data());
    // One result field gives its value; several give an array in the order named.
    if (results.size() == 1) return FieldValueInBuffer(results[0], scratch.data());
    std::vector<Variant> values;
    for (TField* field : results) values.push_back(FieldValueInBuffer(field, scratch.data()));
    return Variant::Array(std::move(values));
}

std::unique_ptr<TStream> TDBDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    // Only data blob fields have a stream.
    if (!Field->IsBlob() || Field->FieldKind() != fkData)
        DatabaseErrorFmt(SFieldAccessError, {Field->DisplayName(), "Blob"}, this);
    return std::make_unique<TBlobStream>(Field, Mode);
}

// ---------------------------------------------------------------------------
// TTable

TTable::TTable(TComponent* AOwner) : TDBDataSet(AOwner) {}

TTable::~TTable() {
    Destroying();
    closeQuietly(*this);
}

void TTable::SetTableName(const std::string& Value) {
    CheckInactive();
    tableName_ = Value;
}

void TTable::SetTableType(TTableType Value) {
    CheckInactive();
    tableType_ = Value;
}

std::string TTable::TableTypeName() const {
    // names is indexed by tableType_, so its order must follow TTableType's.
    static const char* const names[] = {"PARADOX", "PARADOX", "DBASE", "ASCIIDRV", "SXNTX", "SXFOX", "SXNSX"};
    if (tableType_ == ttDefault) {
        size_t dot = tableName_.find_last_of(".\\/:");
        // The extension starts at the last dot only when no separator comes after it: "cust.dbf"
        // gives ".dbf" and SXFOX, while "dir.x\cust" ends at '\' and gives no extension.
        std::string ext = dot != std::string::npos && tableName_[dot] == '.' ? tableName_.substr(dot) : "";
        if (SameText(ext, ".DBF")) return names[ttSXFOX];
        if (SameText(ext, ".TXT")) return names[ttASCII];
    }
    return names[tableType_];
}

bool TTable::IsDBaseTable() const {
    if (tableType_ == ttDBase || tableType_ == ttSXNTX || tableType_ == ttSXFOX || tableType_ == ttSXNSX)
        return true;
    // A default-typed table counts as dBase when its extension picks SXFOX.
    return tableType_ == ttDefault && TableTypeName() == "SXFOX";
}

void TTable::SetReadOnly(bool Value) {
    CheckInactive();
    readOnly_ = Value;
}

void TTable::SetExclusive(bool Value) {
    CheckInactive();
    exclusive_ = Value;
}

hDBICur TTable::CreateHandle() {
    // A table needs a name before any engine call.
    if (tableName_.empty()) DatabaseError(SNoTableName, this);
    std::string driver = TableTypeName();
    hDBICur handle = 0;
    DBIResult status = engine().OpenTable(DBHandle(), tableName_.c_str(), driver.c_str(), indexName_.c_str(),
                                          indexName_.c_str(), 0, readOnly_ ? dbiREADONLY : dbiREADWRITE,
                                          exclusive_ ? dbiOPENEXCL : dbiOPENSHARED, xltFIELD, false, nullptr,
                                          handle);
    // The table name is added to the engine's message.
    if (status != DBIERR_NONE) throw EDBEngineError(status, dbiErrorMessage(status) + "\nTable: " + tableName_);
    return handle;
}

void TTable::PrepareCursor() {
    // Index definitions read FieldDefs; the key fields then read the field objects made during
    // InternalOpen.
    readIndexDefs();
    readIndexFields();
    // The record layout is complete only after opening; the key buffers are
    // made on first use.
    for (TKeyBuffer& key : keyBuffers_) key = TKeyBuffer();
}

TTable::TKeyBuffer& TTable::keyBufferFor(TKeyIndex Index) {
    TKeyBuffer& key = keyBuffers_[Index];
    // A size that differs from the record buffer's, first use included, rebuilds the key buffer as
    // a blank record.
    if (key.data.size() != static_cast<size_t>(RecordBufferSize())) {
        key = TKeyBuffer{std::vector<uint8_t>(RecordBufferSize()), false, false, 0};
        Check(engine().InitRecord(Handle(), key.data.data()));
    }
    return key;
}

void TTable::UpdateIndexDefs() {
    CheckActive();
    readIndexDefs();
    readIndexFields();
}

void TTable::InternalClose() {
    indexFields_.clear();
    // The order is cleared before the cursor closes.
    orderInForce_ = false;
    TDBDataSet::InternalClose();
}

void TTable::readIndexFields() {
    indexFields_.clear();
    IDXDesc desc;
    // orderInForce_ records whether GetIndexDesc with 0 succeeds; when it fails the table has no
    // key fields.
    orderInForce_ = engine().GetIndexDesc(Handle(), 0, &desc) == DBIERR_NONE;
    if (!orderInForce_) return;
    // Bounded by both the key count and the array; key field numbers without a field object are
    // skipped.
    for (int i = 0; i < desc.iFldsInKey && i < static_cast<int>(desc.aiKeyFld.size()); ++i)
        if (TField* field = Fields().FieldByNumber(desc.aiKeyFld[i])) indexFields_.push_back(field);
}

std::string TTable::IndexFieldNames() const {
    std::string names;
    // Names are joined with semicolons, as "Name;City".
    for (TField* field : indexFields_) names += (names.empty() ? "" : ";") + field->FieldName();
    return names;
}

void TTable::SetIndexFieldNames(const std::string& Value) {
    // An empty list returns to the table's default order.
    if (Value.empty()) {
        SetIndexName("");
        return;
    }
    for (int i = 0; i < indexDefs_.Count(); ++i)
        if (SameText(indexDefs_.Items(i).Fields(), Value)) {
            SetIndexName(indexDefs_.Items(i).Name());
            return;
        }
    DatabaseErrorFmt(SNoIndexForFields, {Value}, this);
}

TField* TTable::IndexFields(int Index) const {
    if (Index < 0 || Index >= IndexFieldCount()) DatabaseError(SFieldIndexError, this);
    return indexFields_[Index];
}

uint8_t* TTable::KeyBuffer() const {
    const std::vector<uint8_t>& data = keyBuffers_[keyIndex_].data;
    // Null until keyBufferFor has made the buffer.
    return data.empty() ? nullptr : const_cast<uint8_t*>(data.data());
}

void TTable::CheckKeyField(TField* Field) {
    if (std::find(indexFields_.begin(), indexFields_.end(), Field) == indexFields_.end())
        DatabaseErrorFmt(SNotIndexField, {Field->DisplayName()}, this);
}

void TTable::checkSetKeyMode() const {
    if (State() != dsSetKey) DatabaseError(SNotEditing, this);
}

void TTable::setKeyBuffer(TKeyIndex Index, bool Clear) {
    CheckBrowseMode();
    if (indexFields_.empty()) DatabaseError(SNoFieldIndexes, this);
    keyIndex_ = Index;
    TKeyBuffer& key = keyBufferFor(Index);
    // The copy taken here is what a cancelled PostKeyBuffer brings back.
    savedKey_ = key;
    if (Clear) {
        Check(engine().InitRecord(Handle(), key.data.data()));
        key.modified = false;
        key.exclusive = false;
        key.fieldCount = 0;
    }
    SetState(dsSetKey);
    // Controls are told the dataset changed so they show the key buffer.
    DataEvent(deDataSetChange, 0);
}

void TTable::PostKeyBuffer(bool Commit) {
    // Sent first, so links that hear the browse check act while the state is still dsSetKey.
    DataEvent(deCheckBrowseMode, 0);
    if (Commit)
        currentKey().modified = currentKey().modified || Modified();
    else
        currentKey() = savedKey_;
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
}

void TTable::setKeyFields(TKeyIndex Index, const std::vector<Variant>& Values) {
    if (indexFields_.empty()) DatabaseError(SNoFieldIndexes, this);
    // More values than key fields are refused; fewer make a partial key through fieldCount.
    if (Values.size() > indexFields_.size()) DatabaseError(SFieldIndexError, this);
    keyIndex_ = Index;
    TKeyBuffer& key = keyBufferFor(Index);
    Check(engine().InitRecord(Handle(), key.data.data()));
    // The field writes happen under a temporary dsSetKey, which is restored on both the normal and
    // the failing path.
    SavedState saved = setTempState(dsSetKey);
    try {
        for (size_t i = 0; i < Values.size(); ++i) indexFields_[i]->SetValue(Values[i]);
    } catch (...) {
        restoreState(saved);
        throw;
    }
    restoreState(saved);
    key.fieldCount = static_cast<int>(Values.size());
    key.modified = true;
    key.exclusive = false;
}

uint16_t TTable::keyFields(const TKeyBuffer& Buffer) const {
    // A fieldCount of 0 means every index field: with three index fields, 0 gives 3, while FindKey
    // with one value gives 1.
    return static_cast<uint16_t>(Buffer.fieldCount > 0 ? Buffer.fieldCount : IndexFieldCount());
}

void TTable::SetKey() { setKeyBuffer(kiLookup, true); }

void TTable::EditKey() { setKeyBuffer(kiLookup, false); }

bool TTable::GotoKey() {
    CheckBrowseMode();
    DoBeforeScroll();
    CursorPosChanged();
    const TKeyBuffer& key = keyBufferFor(kiLookup);
    DBIResult status = engine().GetRecordForKey(Handle(), false, keyFields(key), 0, key.data.data(), nullptr);
    // A missing key returns false without Resync or AfterScroll; any other failure is raised.
    if (status == DBIERR_RECNOTFOUND) return false;
    Check(status);
    Resync({rmExact, rmCenter});
    DoAfterScroll();
    return true;
}

void TTable::GotoNearest() {
    CheckBrowseMode();
    DoBeforeScroll();
    CursorPosChanged();
    const TKeyBuffer& key = keyBufferFor(kiLookup);
    // An exclusive key seeks the first record strictly greater than it; otherwise greater or
    // equal.
    Check(engine().SetToKey(Handle(), key.exclusive ? keySEARCHGT : keySEARCHGEQ, false, keyFields(key), 0,
                            key.data.data()));
    // Centred, not exact: the record reached need not match the key.
    Resync({rmCenter});
    DoAfterScroll();
}

bool TTable::FindKey(const std::vector<Variant>& KeyValues) {
    CheckBrowseMode();
    setKeyFields(kiLookup, KeyValues);
    return GotoKey();
}

void TTable::FindNearest(const std::vector<Variant>& KeyValues) {
    CheckBrowseMode();
    setKeyFields(kiLookup, KeyValues);
    GotoNearest();
}

bool TTable::KeyExclusive() const {
    if (State() != dsSetKey) DatabaseError(SNotEditing, this);
    return keyBuffers_[keyIndex_].exclusive;
}

void TTable::SetKeyExclusive(bool Value) {
    checkSetKeyMode();
    currentKey().exclusive = Value;
}

int TTable::KeyFieldCount() const {
    if (State() != dsSetKey) DatabaseError(SNotEditing, this);
    return keyBuffers_[keyIndex_].fieldCount;
}

void TTable::SetKeyFieldCount(int Value) {
    checkSetKeyMode();
    currentKey().fieldCount = Value;
}

void TTable::SetRangeStart() { setKeyBuffer(kiRangeStart, true); }
void TTable::SetRangeEnd() { setKeyBuffer(kiRangeEnd, true); }
void TTable::EditRangeStart() { setKeyBuffer(kiRangeStart, false); }
void TTable::EditRangeEnd() { setKeyBuffer(kiRangeEnd, false); }

void TTable::ApplyRange() {
    CheckBrowseMode();
    const TKeyBuffer& low = keyBufferFor(kiRangeStart);
    const TKeyBuffer& high = keyBufferFor(kiRangeEnd);
    CursorPosChanged();
    // An end that was never given leaves the range open on that side.
    Check(engine().SetRange(Handle(), false, low.modified ? keyFields(low) : 0, 0,
                            low.modified ? low.data.data() : nullptr, !low.exclusive,
                            high.modified ? keyFields(high) : 0, 0, high.modified ? high.data.data() : nullptr,
                            !high.exclusive));
    // The cursor goes to the range's first record.
    First();
}

void TTable::CancelRange() {
    CheckBrowseModeKeepingRecord();
    UpdateCursorPos();
    Check(engine().ResetRange(Handle()));
    // The ends count as never given, so ApplyRange without new ones leaves the range open on both
    // sides.
    for (TKeyIndex index : {kiRangeStart, kiRangeEnd}) keyBuffers_[index].modified = false;
    Resync({});
}

void TTable::SetRange(const std::vector<Variant>& StartValues, const std::vector<Variant>& EndValues) {
    CheckBrowseMode();
    setKeyFields(kiRangeStart, StartValues);
    setKeyFields(kiRangeEnd, EndValues);
    ApplyRange();
}

void TTable::readIndexDefs() {
    indexDefs_.Clear();
    // The tag count is read afresh: an index built on the open table does
    // not show in the properties saved when it opened.
    CURProps props;
    // A table without indexes ends with no definitions.
    if (engine().GetCursorProps(Handle(), &props) != DBIERR_NONE || props.iIndexes == 0) return;
    std::vector<IDXDesc> descs;
    if (engine().GetIndexDescs(Handle(), descs) != DBIERR_NONE) return;
    for (const IDXDesc& desc : descs) {
        std::string fields;
        // Key field numbers become field names joined with ';'; numbers without a definition are
        // skipped.
        for (int i = 0; i < desc.iFldsInKey && i < static_cast<int>(desc.aiKeyFld.size()); ++i) {
            int fieldNo = desc.aiKeyFld[i];
            for (int d = 0; d < FieldDefs().Count(); ++d)
                if (FieldDefs().Items(d).FieldNo() == fieldNo) {
                    if (!fields.empty()) fields += ';';
                    fields += FieldDefs().Items(d).Name();
                }
        }
        TIndexOptions options;
        if (desc.bPrimary) options.Include(ixPrimary);
        if (desc.bUnique) options.Include(ixUnique);
        if (desc.bDescending) options.Include(ixDescending);
        if (desc.bCaseInsensitive) options.Include(ixCaseInsensitive);
        if (desc.bExpIdx) options.Include(ixExpression);
        // An expression over fields (upper(f), joins) still names its fields.
        TIndexDef& def = indexDefs_.Add(desc.szTagName, fields, options);
        if (desc.bExpIdx) def.SetExpression(desc.szKeyExp);
    }
}

void TTable::SetIndexName(const std::string& Value) {
    // On a closed table the name is only stored and used by the next open.
    if (!Active()) {
        indexName_ = Value;
        return;
    }
    CheckBrowseModeKeepingRecord();
    UpdateCursorPos();
    hDBICur handle = Handle();
    // The order in force, set again, changes nothing: the engine keeps it
    // and the record stays. One the engine gave up meanwhile (its tag gone)
    // is no longer in force and is set anew.
    if (Value == indexName_ && orderInForce_ && engine().GetIndexDesc(handle, 0, nullptr) == DBIERR_NONE)
        return;
    Check(engine().SwitchToIndex(handle, Value.c_str(), Value.c_str(), 0, true));
    indexName_ = Value;
    // Key fields are read again for the new order.
    readIndexFields();
    // The engine keeps the record; the buffers are filled around it in the new order.
    Resync({});
}
