/*
 * Opens or creates a table with its memo file and keeps one current record in buffer_, with
 * recNo_, eof_, bof_ and a change stamp describing it. Every move walks the plugged-in
 * RecordOrder, or the built-in natural order, through firstVisible, which loads candidates until
 * the deleted setting and the visibility test accept one; otherwise it parks on a blank phantom
 * record past the end. Moves drop staged memos. Writes lock the record when shared, ask onWriting,
 * write the table, then hand before/after images to onRecordWritten, whose refusal rolls buffer_
 * back. PutRecord writes staged memos to new blocks before the record and frees the old blocks
 * only after success.
 */
#include "xbengine/WorkArea.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "os/FileIo.h"
#include "os/Paths.h"
#include "xbengine/Expr.h"
#include "xbengine/FieldValue.h"

namespace xb {

namespace {

// The char is cast to unsigned char before toupper, because passing a negative char value other
// than EOF is undefined behaviour.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The NTX driver gets the dBase memo layout, and both other drivers get the block layout.
MemoFormat formatOf(int driver) { return driver == DriverNtx ? MemoFormat::Dbase : MemoFormat::Block; }

// Record number order over the table as it stands (a shared table may grow).
class NaturalOrder : public RecordOrder {
public:
    explicit NaturalOrder(DbfFile& table) : table_(table) {}
    // Returns 1 when either count is positive. An empty table gives 0, so firstVisible finds
    // nothing and GoTop parks on the phantom record.
    uint32_t First() override { return table_.knownCount() > 0 || table_.recordCount() > 0 ? 1 : 0; }
    uint32_t Last() override { return table_.recordCount(); }
    uint32_t Next(const RecordView& current) override {
        uint32_t next = current.recNo + 1;
        // Steps on while the next number is within either count. With 5 records, Next from record
        // 5 gives 6, which fails both tests and returns 0.
        return next <= table_.knownCount() || next <= table_.recordCount() ? next : 0;
    }
    uint32_t Prior(const RecordView& current) override { return current.recNo > 1 ? current.recNo - 1 : 0; }

private:
    DbfFile& table_;
};

}  // namespace

// Example: "/data/sales.dbf" with "DBT" gives "/data/sales.dbt", and "/d.v2/SALES" with "DBT"
// gives "/d.v2/SALES.DBT". Only the first letter of the extension decides the case, so "a.Dbf"
// gives "a.DBT".
std::string companionPath(const std::string& tablePath, const std::string& ext) {
    size_t slash = tablePath.find_last_of('/');
    size_t dot = tablePath.find_last_of('.');
    std::string base = tablePath;
    bool lower = false;
    // A dot only counts as the extension when it follows the last slash, so a dot in a directory
    // name is left alone.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = tablePath.substr(0, dot);
        lower = dot + 1 < tablePath.size() && std::islower(static_cast<unsigned char>(tablePath[dot + 1]));
    }
    std::string companionExt = ext;
    if (lower)
        for (char& c : companionExt)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return base + "." + companionExt;
}

std::string WorkArea::MemoPath(const std::string& tablePath, int driver) {
    // NTX pairs with DBT and Fox with FPT; any other driver value gets SMT.
    return companionPath(tablePath, driver == DriverNtx ? "DBT" : driver == DriverFox ? "FPT" : "SMT");
}

std::unique_ptr<WorkArea> WorkArea::Open(const std::string& path, OpenMode mode, int driver,
                                         const Settings& settings, DbfStatus* status) {
    // A driver outside the known range is treated as NSX, here and in Create and AppendFrom.
    if (driver < DriverNtx || driver > DriverNsx)
        driver = DriverNsx;
    std::unique_ptr<DbfFile> table = DbfFile::Open(path, mode, status);
    if (!table)
        return nullptr;
    std::unique_ptr<MemoFile> memo;
    if (table->hasMemoFields()) {
        // The memo file follows the table's mode: read-only for ReadOnly and exclusive for
        // Exclusive.
        memo = MemoFile::Open(os::MapPath(MemoPath(path, driver)), formatOf(driver), mode == OpenMode::ReadOnly,
                              mode == OpenMode::Exclusive);
        if (!memo) {  // a table whose memos cannot be read is not opened
            *status = DbfStatus::NotFound;
            return nullptr;
        }
    }
    return std::unique_ptr<WorkArea>(new WorkArea(std::move(table), std::move(memo), driver, settings));
}

bool WorkArea::Create(const std::string& path, std::vector<FieldInfo> fields, int driver, const Settings& settings) {
    if (driver < DriverNtx || driver > DriverNsx)
        driver = DriverNsx;
    // PrepareLayout is given the field list before the table is written, and a false result from
    // either step creates nothing more.
    if (!DbfFile::PrepareLayout(fields) || !DbfFile::Create(path, fields, driver))
        return false;
    bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldInfo& f) { return f.type == 'M'; });
    // The table file is removed again when its memo file cannot be made, so no table is left
    // without the memo file its 'M' fields need.
    if (memo && !MemoFile::Create(os::MapPath(MemoPath(path, driver)), formatOf(driver), settings.memoBlockSize)) {
        os::RemoveFile(path);
        return false;
    }
    return true;
}

WorkArea::WorkArea(std::unique_ptr<DbfFile> table, std::unique_ptr<MemoFile> memo, int driver,
                   const Settings& settings)
    : table_(std::move(table)), memo_(std::move(memo)), driver_(driver), settings_(settings) {
    // Natural order holds a reference to the table, so it is built only after table_ is in place.
    natural_ = std::make_unique<NaturalOrder>(*table_);
    for (size_t i = 0; i < fields().size(); ++i) {
        // emplace does not overwrite an existing key, so with two fields of the same upper-cased
        // name the first one wins.
        fieldIndex_.emplace(upper(fields()[i].name), static_cast<int>(i));
        if (IsMemoField(fields()[i]))
            memoFields_.push_back(static_cast<int>(i));
    }
    // The buffer is sized once to the record size. Later code copies into it instead of
    // reassigning it, so the address that buffer() hands out stays valid.
    buffer_.assign(table_->recordSize(), ' ');
    // A new area stands on the first visible record, or on the phantom record with both BOF and
    // EOF set.
    GoTop();
}

WorkArea::~WorkArea() = default;

int WorkArea::FieldIndex(std::string_view name) const {
    // Trailing blanks are trimmed but leading ones are not, so "name  " finds NAME while " name"
    // finds nothing.
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    auto found = fieldIndex_.find(upper(name));
    return found == fieldIndex_.end() ? -1 : found->second;
}

// When no order is plugged in, the natural order is used; SetOrder(nullptr) returns the area to it
// without moving the position.
RecordOrder& WorkArea::currentOrder() { return order_ ? *order_ : *natural_; }

void WorkArea::SetOrder(std::unique_ptr<RecordOrder> order) { order_ = std::move(order); }

bool WorkArea::load(uint32_t recNo, bool alone) {
    // alone picks a single direct read over a read made as a step of a walk. On failure the
    // position fields stay as they were.
    if (!(alone ? table_->readRecordAlone(recNo, buffer_.data()) : table_->readRecord(recNo, buffer_.data())))
        return false;
    recNo_ = recNo;
    eof_ = false;
    blankMemos_ = false;
    // The stamp lets CopyRecord skip a re-read while the shared table is unchanged. blankMemos_ is
    // cleared because the buffer now holds the stored memo pointers.
    loadStamped_ = table_->lastReadStamp(&loadStamp_);
    return true;
}

void WorkArea::goPhantom() {
    loadStamped_ = false;
    std::fill(buffer_.begin(), buffer_.end(), ' ');
    // The phantom record sits one past the last record, so 10 records put it at 11. BOF is not
    // touched here; the callers set it.
    recNo_ = table_->recordCount() + 1;
    eof_ = true;
    blankMemos_ = false;
}

bool WorkArea::visible() const { return visibleRecord(buffer_.data(), recNo_); }

bool WorkArea::visibleRecord(const char* record, uint32_t recNo) const {
    // With the deleted setting on, a '*' in the flag byte hides the record before the filter is
    // even asked.
    if (settings_.deleted && record[0] == '*')
        return false;
    return !visibility_ || visibility_(RecordView{&fields(), record, recNo});
}

// Visible records among 1..last in natural order, read in large blocks.
uint32_t WorkArea::countNatural(uint32_t last) {
    // Records are read in batches of about 256 KiB. With 100-byte records that is 2621 per read,
    // and a record larger than 256 KiB still gives 1.
    const uint32_t perBlock = std::max<uint32_t>(1, 256 * 1024 / static_cast<uint32_t>(buffer_.size()));
    std::vector<char> block(static_cast<size_t>(perBlock) * buffer_.size());
    uint32_t n = 0;
    for (uint32_t first = 1; first <= last;) {
        uint32_t got = table_->readRecords(first, std::min(perBlock, last - first + 1), block.data());
        // A short read that returns 0 ends the count, so records past it are not counted.
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got; ++i)
            n += visibleRecord(block.data() + static_cast<size_t>(i) * buffer_.size(), first + i) ? 1 : 0;
        first += got;
    }
    return n;
}

// Loads candidate and walks on in the current order until a visible record;
// 0 when none is left in that direction.
uint32_t WorkArea::firstVisible(uint32_t candidate, bool forward) {
    RecordOrder& order = currentOrder();
    while (candidate != 0) {
        // Each load overwrites buffer_, so any caller that means to return afterwards must take
        // holdPosition first, as Count and OrderRecNo do.
        if (!load(candidate))
            return 0;
        if (visible())
            return candidate;
        candidate = forward ? order.Next(view()) : order.Prior(view());
    }
    return 0;
}

void WorkArea::GoTop() {
    // Any move discards memos staged for the record being left.
    staged_.clear();
    bof_ = false;
    if (firstVisible(currentOrder().First(), true) == 0) {
        goPhantom();
        bof_ = true;
    }
}

void WorkArea::GoBottom() {
    staged_.clear();
    bof_ = false;
    if (firstVisible(currentOrder().Last(), false) == 0) {
        goPhantom();
        bof_ = true;
    }
}

void WorkArea::Go(uint32_t recNo) {
    staged_.clear();
    bof_ = false;
    // A direct move makes no visibility test, so a deleted or filtered-out record can become
    // current. A record that cannot be read, such as 0 or one past the end, gives the phantom
    // record.
    if (!load(recNo, true))
        goPhantom();
}

void WorkArea::Skip(long count) {
    staged_.clear();
    if (count == 0) {
        // Skip(0) reads the current record again to pick up changes, unless at end of file.
        if (!eof_ && !load(recNo_))
            goPhantom();
        return;
    }
    RecordOrder& order = currentOrder();
    if (count > 0) {
        bof_ = false;
        // Each forward step stops at end of file, so with 3 visible records left Skip(5) ends on
        // the phantom record with BOF clear.
        for (long i = 0; i < count && !eof_; ++i) {
            if (firstVisible(order.Next(view()), true) == 0)
                goPhantom();
        }
        return;
    }
    long steps = -count;
    if (eof_) {
        // From end of file one step back is the last visible record.
        if (firstVisible(order.Last(), false) == 0) {
            goPhantom();
            bof_ = true;
            return;
        }
        --steps;
    }
    bof_ = false;
    for (long i = 0; i < steps; ++i) {
        uint32_t from = recNo_;
        if (firstVisible(order.Prior(view()), false) == 0) {
            // Before the first visible record: stay on it with BOF set.
            if (!load(from))
                goPhantom();
            bof_ = true;
            return;
        }
    }
}

uint32_t WorkArea::Count() {
    if (!order_)
        return !visibility_ && !settings_.deleted ? RecCount() : countNatural(RecCount());
    uint32_t entries = 0;
    // The order may answer from its own entry count only when no record can be hidden. Otherwise
    // the order is walked and the position put back.
    if (!visibility_ && !settings_.deleted && order_->CountEntries(&entries))
        return entries;
    const HeldPosition held = holdPosition();
    uint32_t n = 0;
    RecordOrder& order = currentOrder();
    for (uint32_t rec = firstVisible(order.First(), true); rec != 0; rec = firstVisible(order.Next(view()), true))
        ++n;
    restorePosition(held);
    return n;
}

uint32_t WorkArea::OrderRecNo() {
    // At EOF the place is one past the last visible record, so 7 visible records give 8.
    if (eof_)
        return Count() + 1;
    if (!order_) {
        if (!visibility_ && !settings_.deleted)
            return recNo_;
        // Example: records 1..5 with record 2 deleted and hidden, standing on 4: countNatural(4)
        // gives 3. A current record that is itself hidden gives 0.
        return visible() ? countNatural(recNo_) : 0;
    }
    uint32_t entry = 0;
    if (!visibility_ && !settings_.deleted && order_->EntryPosition(view(), &entry))
        return entry;
    const HeldPosition held = holdPosition();
    const uint32_t target = recNo_;
    uint32_t position = 0, n = 0;
    RecordOrder& order = currentOrder();
    for (uint32_t rec = firstVisible(order.First(), true); rec != 0; rec = firstVisible(order.Next(view()), true)) {
        ++n;
        if (rec == target) {
            position = n;
            break;
        }
    }
    restorePosition(held);
    // Stays 0 when the walk never meets the current record, for example when the record is hidden.
    return position;
}

WorkArea::HeldPosition WorkArea::holdPosition() const {
    // The buffer is copied by value so it can be written back once a walk has overwritten buffer_.
    return {buffer_, recNo_, eof_, bof_, blankMemos_, loadStamped_, loadStamp_};
}

void WorkArea::restorePosition(const HeldPosition& held) {
    // The bytes are copied into the existing buffer, not assigned, so its address stays what
    // buffer() promised.
    std::copy(held.buffer.begin(), held.buffer.end(), buffer_.begin());
    recNo_ = held.recNo;
    eof_ = held.eof;
    bof_ = held.bof;
    blankMemos_ = held.blankMemos;
    loadStamped_ = held.loadStamped;
    loadStamp_ = held.loadStamp;
}

bool WorkArea::Seek(std::string_view text) {
    found_ = false;
    // Without an order that can seek, nothing moves and the result is false.
    if (!order_ || !order_->CanSeek())
        return false;
    staged_.clear();
    bof_ = false;
    const bool exact = settings_.exact;
    if (firstVisible(order_->SeekFirst(text, exact), true) == 0) {
        goPhantom();
        return false;
    }
    // SeekFirst only yields a candidate; the first visible record from it counts as found only
    // when its key matches the text under the exact setting.
    found_ = order_->KeyMatches(view(), text, exact);
    // A miss with soft seek leaves the area on the next record in order, while still returning
    // false.
    if (!found_ && !settings_.softSeek)
        goPhantom();
    return found_;
}

bool WorkArea::RecordVisible(uint32_t recNo) {
    probe_.resize(buffer_.size());
    // Reads into the separate probe_ buffer, so the current record and position are untouched.
    return table_->readRecord(recNo, probe_.data()) && visibleRecord(probe_.data(), recNo);
}

void WorkArea::CopyRecord(char* dest) {
    // In shared use the record is read again, as another workstation may
    // have written it; unless nobody wrote the table since it was read.
    if (!eof_ && table_->shared() && !(loadStamped_ && table_->unchangedSince(loadStamp_))) {
        bool blank = blankMemos_;
        if (load(recNo_))
            blankMemos_ = blank;
    }
    std::memcpy(dest, buffer_.data(), buffer_.size());
}

void WorkArea::CopyHeldRecord(char* dest) const { std::memcpy(dest, buffer_.data(), buffer_.size()); }

bool WorkArea::lockForWrite(uint32_t recNo, bool* tookLock) {
    *tookLock = false;
    if (table_->readOnly())
        return false;
    // An exclusive table needs no record lock, and a lock already held is used as it is.
    if (!table_->shared() || table_->holdsLock(recNo))
        return true;
    if (!table_->lockRecord(recNo, settings_.lockTimeoutMs))
        return false;
    *tookLock = true;
    return true;
}

std::vector<char> WorkArea::storedForListener() {
    std::vector<char> stored;
    // The stored record is read only when a listener will receive it. An empty vector, whether
    // there is no listener or the read failed, reaches the listener as null.
    if (onRecordWritten) {
        stored.resize(buffer_.size());
        if (!table_->readRecord(recNo_, stored.data()))
            stored.clear();
    }
    return stored;
}

bool WorkArea::tellWriting(const char* before, const char* after) { return !onWriting || onWriting(before, after); }

template <class Write>
bool WorkArea::writeTelling(Write write, uint32_t recNo, const char* before, const char* after) {
    // A refusal here means nothing reached the table, so onWriteFailed is not called for it.
    if (!tellWriting(before, after))
        return false;
    if (write())
        return true;
    tellWriteFailed(recNo, before);
    return false;
}

void WorkArea::tellWriteFailed(uint32_t recNo, const char* before) {
    if (onWriteFailed)
        onWriteFailed(recNo, before);
}

bool WorkArea::tellWritten(uint32_t recNo, const std::vector<char>& before, const char* after) {
    return !onRecordWritten || onRecordWritten(recNo, before.empty() ? nullptr : before.data(), after);
}

bool WorkArea::tellPartWritten(const std::vector<char>& before) {
    // Only part of the record was written: the listener gets the whole record as stored now.
    return !onRecordWritten || tellWritten(recNo_, before, storedForListener().data());
}

bool WorkArea::isMemoField(int index) const { return IsMemoField(fields()[index]); }

uint32_t WorkArea::memoBlock(const char* record, int index) const {
    const FieldInfo& f = fields()[index];
    return MemoBlock(f, record + f.offset);
}

std::string WorkArea::memoPointer(int index, uint32_t block) const {
    const FieldInfo& f = fields()[index];
    // A 4-byte field holds the block number as raw bytes in the machine's byte order.
    if (f.width == 4)
        return std::string(reinterpret_cast<const char*>(&block), 4);
    if (block == 0)
        return std::string(f.width, ' ');
    std::string digits = std::to_string(block);
    // Otherwise the number is right-aligned in blanks. For example, width 10 and block 42 give 8
    // blanks then "42", and block 0 gives all blanks.
    return std::string(static_cast<size_t>(std::max(0, f.width - static_cast<int>(digits.size()))), ' ') + digits;
}

bool WorkArea::PutRecord(const char* src) {
    // Refuses at EOF and on record 0, because there is no stored record to overwrite.
    if (eof_ || recNo_ == 0)
        return false;
    bool tookLock = false;
    if (!lockForWrite(recNo_, &tookLock))
        return false;
    // The caller's bytes are copied so the memo pointers can be replaced without changing src.
    std::vector<char> record(src, src + buffer_.size());
    std::vector<uint32_t> oldBlocks, newBlocks;
    bool ok = true;
    // Just appended and held ever since: the stored record is the blank one.
    const bool storedBlank = blankMemos_ && (!table_->shared() || !tookLock);
    if (memo_) {
        // The stored memo pointers are kept unless a staged memo replaces them.
        std::vector<char> stored(buffer_.size(), ' ');
        if (!storedBlank)
            ok = table_->readRecord(recNo_, stored.data());
        for (size_t m = 0; ok && m < memoFields_.size(); ++m) {
            const int i = memoFields_[m];
            const FieldInfo& f = fields()[i];
            // The stored pointer is always copied over the caller's bytes, so a memo field changes
            // only through a staged memo.
            std::copy_n(stored.begin() + f.offset, f.width, record.begin() + f.offset);
            auto staged = staged_.find(i);
            if (staged == staged_.end())
                continue;
            uint32_t block = 0;
            // Staged empty data writes no block and leaves a blank pointer, which clears the memo.
            // Any old block is still queued for freeing.
            if (!staged->second.data.empty()) {
                block = memo_->Write(staged->second.data, staged->second.type, settings_.lockTimeoutMs);
                // A block number of 0 means the memo write failed. The record is not written and
                // the new blocks written so far are freed below.
                if (block == 0) {
                    ok = false;
                    break;
                }
                newBlocks.push_back(block);
            }
            // The old block is freed only when a staged memo replaces it.
            if (uint32_t old = memoBlock(stored.data(), i))
                oldBlocks.push_back(old);
            std::string pointer = memoPointer(i, block);
            std::copy(pointer.begin(), pointer.end(), record.begin() + f.offset);
        }
    }
    std::vector<char> before;
    if (ok && onRecordWritten)
        before = storedBlank && blank_.size() == buffer_.size() ? blank_ : storedForListener();
    ok = ok && writeTelling([&] { return table_->writeRecord(recNo_, record.data()); }, recNo_,
                            before.empty() ? nullptr : before.data(), record.data());
    if (ok) {
        // What was written is the file's record until the stamp moves on.
        const std::vector<char> held = buffer_;
        loadStamped_ = table_->settledStamp(&loadStamp_);
        std::copy(record.begin(), record.end(), buffer_.begin());
        if (!tellWritten(recNo_, before, buffer_.data())) {
            // The indexes could not take its keys and put the stored record back.
            ok = false;
            loadStamped_ = false;
            buffer_ = held;
        }
    }
    // The record now points at the new memos: the old ones can go. On failure
    // the new ones go instead and the record stays as it was.
    for (uint32_t block : ok ? oldBlocks : newBlocks)
        memo_->Free(block, settings_.lockTimeoutMs);
    if (ok) {
        // Staged memos are dropped only after success, so a failed put can be tried again with the
        // same memos.
        staged_.clear();
        blankMemos_ = false;
    }
    if (tookLock)
        table_->unlockRecord(recNo_);
    return ok;
}

int WorkArea::Append() {
    // The blank record is built on first use and rebuilt whenever the size does not match.
    if (blank_.size() != buffer_.size())
        blank_.assign(buffer_.size(), ' ');
    return appendBytes(blank_.data());
}

int WorkArea::AppendFilled(const char* src) {
    // Staged memos need a record to point from, so the path is a blank append followed by
    // PutRecord.
    if (!staged_.empty()) {
        const int refusal = Append();
        if (refusal != AppendDone)
            return refusal;
        return PutRecord(src) ? AppendDone : AppendWriteFailed;
    }
    std::vector<char> record(src, src + buffer_.size());
    // The flag byte is cleared so the new record starts undeleted, whatever src holds.
    record[0] = ' ';
    // A new record points at no memo yet, as after a blank append.
    for (int i : memoFields_)
        std::fill_n(record.begin() + fields()[i].offset, fields()[i].width, ' ');
    return appendBytes(record.data());
}

int WorkArea::appendBytes(const char* record) {
    uint32_t recNo = 0;
    // onWriting is told with no before or after record, since the record has no number yet.
    if (!tellWriting())
        return AppendIndexLocked;
    int refusal = table_->appendRecord(record, settings_.lockTimeoutMs, &recNo);
    if (refusal != AppendDone) {
        // Refused before the table counted it: no record is there, and only
        // a failed write may have left bytes of it in the file.
        if (refusal == AppendWriteFailed)
            tellWriteFailed(0, nullptr);
        else if (onWriteDropped)
            onWriteDropped();
        return refusal;
    }
    // The record stays locked after the append when shared, as Append promises. The settled stamp
    // marks buffer_ as matching the file.
    loadStamped_ = table_->settledStamp(&loadStamp_);
    std::copy_n(record, buffer_.size(), buffer_.begin());
    recNo_ = recNo;
    eof_ = bof_ = false;
    blankMemos_ = true;
    if (!tellWritten(recNo_, {}, buffer_.data())) {
        // Its keys refused, the record was deleted again, and is not this area's.
        loadStamped_ = false;
        // The listener has deleted the record again, so the buffer's flag follows it. recNo_ stays
        // on the new number.
        buffer_[0] = '*';
        if (table_->shared())
            table_->unlockRecord(recNo_);
        return AppendWriteFailed;
    }
    return AppendDone;
}

bool WorkArea::Delete() {
    if (eof_)
        return false;
    bool tookLock = false;
    if (!lockForWrite(recNo_, &tookLock))
        return false;
    std::vector<char> before = storedForListener();
    // Only the flag byte is written. The listener is told a null after, since only part of the
    // record changes.
    bool ok = writeTelling([&] { return table_->writeRecordPart(recNo_, 0, 1, "*"); }, recNo_,
                           before.empty() ? nullptr : before.data());
    if (ok) {
        loadStamped_ = false;
        const char mark = std::exchange(buffer_[0], '*');
        // Refused by the indexes, the record was put back as stored.
        ok = tellPartWritten(before);
        // On refusal the flag byte goes back to what it held, because the listener restored the
        // stored record.
        if (!ok)
            buffer_[0] = mark;
    }
    if (tookLock)
        table_->unlockRecord(recNo_);
    return ok;
}

bool WorkArea::RestoreRecord(uint32_t recNo, const char* bytes) {
    std::vector<char> stored(buffer_.size());
    if (!table_->readRecord(recNo, stored.data()))
        return false;
    // A record already equal to bytes is left alone, and no listener is told.
    if (std::equal(stored.begin(), stored.end(), bytes))
        return true;
    // No record lock is taken here. Both notices get the stored bytes read just above as before.
    if (!writeTelling([&] { return table_->writeRecord(recNo, bytes); }, recNo, stored.data(), bytes) ||
        !tellWritten(recNo, stored, bytes))
        return false;
    // The buffer follows only when the restored record is the current one. The stamp is dropped
    // because the buffer no longer came from a read.
    if (recNo == recNo_ && !eof_) {
        loadStamped_ = false;
        std::copy_n(bytes, buffer_.size(), buffer_.begin());
    }
    return true;
}

bool WorkArea::Rlock(uint32_t recNo) { return table_->lockRecord(recNo, settings_.lockTimeoutMs); }

bool WorkArea::Hold(uint32_t recNo) { return table_->keepRecordLock(recNo, settings_.lockTimeoutMs); }

bool WorkArea::WriteField(int index, const std::string& bytes) {
    // Memo fields are refused here; their pointers change only through WriteMemo or a staged memo.
    if (eof_ || index < 0 || index >= static_cast<int>(fields().size()) || isMemoField(index))
        return false;
    const FieldInfo& f = fields()[index];
    // The byte count must equal the field width exactly, so a field of width 8 takes exactly 8
    // bytes.
    if (static_cast<int>(bytes.size()) != f.width)
        return false;
    bool tookLock = false;
    if (!lockForWrite(recNo_, &tookLock))
        return false;
    std::vector<char> before = storedForListener();
    bool ok = writeTelling([&] { return table_->writeRecordPart(recNo_, f.offset, f.width, bytes.data()); }, recNo_,
                           before.empty() ? nullptr : before.data());
    if (ok) {
        loadStamped_ = false;
        // The field's old bytes are kept so a refused key update can put them back.
        const std::string held(buffer_.begin() + f.offset, buffer_.begin() + f.offset + f.width);
        std::copy(bytes.begin(), bytes.end(), buffer_.begin() + f.offset);
        // Refused by the indexes, the record was put back as stored.
        ok = tellPartWritten(before);
        if (!ok)
            std::copy(held.begin(), held.end(), buffer_.begin() + f.offset);
    }
    if (tookLock)
        table_->unlockRecord(recNo_);
    return ok;
}

bool WorkArea::ReadMemo(int index, std::string* data, uint32_t* type) {
    data->clear();
    // *type starts as MemoText, so early returns still leave a defined type.
    if (type)
        *type = MemoText;
    if (index < 0 || index >= static_cast<int>(fields().size()) || !isMemoField(index))
        return false;
    auto staged = staged_.find(index);
    if (staged != staged_.end()) {
        *data = staged->second.data;
        if (type)
            *type = staged->second.type;
        return true;
    }
    // A blank pointer, or EOF, gives empty data and true. A nonzero pointer with no memo file
    // gives false.
    uint32_t block = eof_ ? 0 : memoBlock(buffer_.data(), index);
    if (block == 0 || !memo_)
        return block == 0;
    return memo_->Read(block, data, type);
}

bool WorkArea::WriteMemo(int index, const std::string& data, uint32_t type) {
    if (eof_ || !memo_ || index < 0 || index >= static_cast<int>(fields().size()) || !isMemoField(index))
        return false;
    // Only this memo is left staged, so PutRecord writes just this one field's memo.
    auto kept = std::move(staged_);
    staged_.clear();
    staged_[index] = StagedMemo{data, type};
    std::vector<char> record(buffer_);
    bool ok = PutRecord(record.data());
    // Memos staged for other fields stay staged.
    kept.erase(index);
    // On failure this memo is discarded, not left staged, while memos staged for the other fields
    // come back through merge.
    if (!ok)
        staged_.erase(index);
    staged_.merge(kept);
    return ok;
}

void WorkArea::StageMemo(int index, std::string data, uint32_t type) {
    if (index >= 0 && index < static_cast<int>(fields().size()) && isMemoField(index))
        staged_[index] = StagedMemo{std::move(data), type};
}

bool WorkArea::Zap() {
    // Only an exclusive table may be emptied. The listener is told record 0 with no images.
    if (mode() != OpenMode::Exclusive)
        return false;
    if (!writeTelling([&] { return table_->zap(); }, 0))
        return false;
    // The records are gone whatever becomes of the memos: the tags follow.
    const bool memosCleared = !memo_ || memo_->Clear();
    if (onZapped)
        onZapped();
    GoTop();
    return memosCleared;
}

// The memo file is flushed only after the table flushed successfully.
bool WorkArea::Commit() { return table_->flush() && (!memo_ || memo_->Flush()); }

bool WorkArea::AppendFrom(const std::string& sourcePath, int driver, const std::string& condition) {
    if (table_->readOnly())
        return false;
    if (driver < DriverNtx || driver > DriverNsx)
        driver = DriverNsx;
    DbfStatus status;
    std::unique_ptr<DbfFile> source = DbfFile::Open(sourcePath, OpenMode::ReadOnly, &status);
    if (!source)
        return false;
    std::unique_ptr<Expression> accept;
    if (!condition.empty()) {
        ExprStatus compiled;
        accept = Expression::Compile(condition, source->fields(), settings_, compiled);
        // The condition must compile and produce a logical value, otherwise no record is appended.
        if (!accept || accept->Type() != ExprType::Logical)
            return false;  // a condition that cannot be read appends nothing
    }
    std::unique_ptr<MemoFile> sourceMemo;
    if (source->hasMemoFields())
        sourceMemo = MemoFile::Open(os::MapPath(MemoPath(sourcePath, driver)), formatOf(driver), true);

    // Links a source field to the same-named field here, with whether each side is a memo field.
    // Source fields without a match here are skipped.
    struct Pair {
        int from, to;
        bool fromMemo, toMemo;
    };
    std::vector<Pair> pairs;
    const std::vector<FieldInfo>& sourceFields = source->fields();
    for (size_t i = 0; i < sourceFields.size(); ++i) {
        int to = FieldIndex(sourceFields[i].name);
        if (to < 0)
            continue;
        pairs.push_back({static_cast<int>(i), to, IsMemoField(sourceFields[i]), isMemoField(to)});
    }

    // Sized to the source's own record size, which can differ from this table's.
    std::vector<char> in(source->recordSize());
    uint32_t count = source->recordCount();
    staged_.clear();
    // A source record that cannot be read ends the loop, and the records already appended are
    // kept.
    for (uint32_t r = 1; r <= count; ++r) {
        if (!source->readRecord(r, in.data()))
            break;
        if (settings_.deleted && in[0] == '*')
            continue;
        if (accept && !accept->EvalLogical(RecordView{&sourceFields, in.data(), r}, settings_))
            continue;
        std::vector<char> out(buffer_.size(), ' ');
        std::map<int, StagedMemo> memos;
        for (const Pair& p : pairs) {
            const FieldInfo& from = sourceFields[p.from];
            std::string text;
            uint32_t type = MemoText;
            if (p.fromMemo) {
                uint32_t block = MemoBlock(from, in.data() + from.offset);
                if (block != 0 && sourceMemo)
                    sourceMemo->Read(block, &text, &type);
            } else {
                text = FieldValueText(from, in.data() + from.offset);
            }
            if (p.toMemo) {
                // Empty text stages nothing, so the new record keeps a blank memo pointer.
                if (!text.empty())
                    memos[p.to] = StagedMemo{std::move(text), type};
                continue;
            }
            std::string bytes;
            const FieldInfo& to = fields()[p.to];
            // A value that cannot be converted leaves the field blank.
            if (FieldBytesFromText(to, text, &bytes))
                std::copy(bytes.begin(), bytes.end(), out.begin() + to.offset);
        }
        out[0] = ' ';
        // A refused append returns false but leaves the earlier appended records in place.
        if (Append() != AppendDone)
            return false;
        staged_ = std::move(memos);
        bool written = PutRecord(out.data());
        // Append leaves the record locked in shared use, so it is released after each record.
        if (table_->shared())
            table_->unlockRecord(recNo_);
        if (!written)
            return false;
    }
    staged_.clear();
    return true;
}

}  // namespace xb
