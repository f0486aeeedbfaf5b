#include "xbengine/AreaIndexes.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "os/Paths.h"
#include "xbengine/DurableScope.h"
#include "xbengine/Journal.h"
#include "xbengine/KeptBack.h"

namespace xb {

namespace {

// Index changes of an append from another table are handed on in groups of
// this many records when the table is shared, so other users wait little.
constexpr int sharedBulkRecords = 256;

std::string extensionFor(int driver) { return driver == DriverNtx ? "NTX" : driver == DriverFox ? "CDX" : "NSX"; }

bool describeKey(const Expression& key, NsxTagInfo& info) {
    switch (key.Type()) {
    case ExprType::Numeric: info.keyType = 'N'; info.keyLength = key.Width(); break;
    case ExprType::Date: info.keyType = 'D'; info.keyLength = 8; break;
    default: info.keyType = 'C'; info.keyLength = key.Width(); break;
    }
    return info.keyLength >= 1 && info.keyLength <= nsxMaxKeyLength;
}

void report(const AreaIndexes::Gauge& gauge, int percent) {
    if (gauge)
        gauge(percent);
}

}  // namespace

AreaIndexes::AreaIndexes(WorkArea& area, const Settings& settings) : area_(area), settings_(settings) {}

// The area tells of its writes once there are tags to keep (or a lost file
// to mark), so that a table without index files reads no record back before
// writing it. (The hooks stay once set: a file may go out of use while a
// hook runs.)
void AreaIndexes::listen() {
    if ((files_.empty() && lost_.empty()) || area_.onRecordWritten)
        return;
    area_.onRecordWritten = [this](uint32_t recNo, const char* before, const char* after) {
        return recordWritten(recNo, before, after);
    };
    area_.onZapped = [this] { zapped(); };
    area_.onWriting = [this](const char* before, const char* after) { return beforeWrite(before, after); };
    area_.onWriteFailed = [this](uint32_t recNo, const char* before) { writeRefused(recNo, before); };
    area_.onWriteDropped = [this] { writeDropped(); };
}

AreaIndexes::~AreaIndexes() {
    endBatches();
    area_.SetOrder(nullptr);
    area_.onRecordWritten = nullptr;
    area_.onZapped = nullptr;
    area_.onWriting = nullptr;
    area_.onWriteFailed = nullptr;
    area_.onWriteDropped = nullptr;
}

std::string AreaIndexes::StructuralPath(const std::string& tablePath, int driver) {
    if (driver == DriverNtx)
        return std::string();
    return os::MapPath(companionPath(tablePath, extensionFor(driver)));
}

// ---- Files ---------------------------------------------------------------------

// In exclusive use nobody else changes the file, so its pages are worth
// keeping in memory: up to 64 MiB.
void AreaIndexes::sizeCache(NsxFile& file) const {
    file.setCacheCapacity(area_.mode() == OpenMode::Exclusive ? 16384 : 1024);
}

std::string AreaIndexes::resolvePath(const std::string& file) const {
    std::string name = file;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // No name: the file named after the table (its structural index, but for NTX).
    if (name.empty())
        return os::MapPath(companionPath(area_.path(), extensionFor(area_.driver())));
    if (os::ExtractFileExt(name).empty())
        name += "." + extensionFor(area_.driver());
    if (name.find_first_of("/\\:") == std::string::npos)
        name = os::ExtractFilePath(area_.path()) + name;
    return os::MapPath(name);
}

bool AreaIndexes::isStructural(const std::string& path) const {
    std::string structural = StructuralPath(area_.path(), area_.driver());
    return !structural.empty() && strcasecmp(structural.c_str(), path.c_str()) == 0;
}

AreaIndexes::File* AreaIndexes::findFile(const std::string& path) const {
    for (const auto& file : files_)
        if (strcasecmp(file->path.c_str(), path.c_str()) == 0)
            return file.get();
    return nullptr;
}

AreaIndexes::File* AreaIndexes::addFile(std::unique_ptr<File> file) {
    File* added = file.get();
    std::erase_if(lost_, [&](const LostFile& lost) { return lost.path == added->path; });
    for (auto& tag : file->tags)
        tag->file = added;
    if (file->structural)
        files_.insert(files_.begin(), std::move(file));
    else
        files_.push_back(std::move(file));
    listen();
    return added;
}

void AreaIndexes::removeFile(File* file) {
    if (current_ && current_->file == file) {
        current_ = nullptr;
        installOrder();
    }
    files_.erase(std::remove_if(files_.begin(), files_.end(), [&](const auto& f) { return f.get() == file; }),
                 files_.end());
    listen();
}

std::unique_ptr<AreaIndexes::Tag> AreaIndexes::tagOf(const NsxTagInfo& info) {
    auto tag = std::make_unique<Tag>();
    tag->info = info;
    ExprStatus status;
    tag->key = Expression::Compile(info.keyExpression, area_.fields(), settings_, status);
    if (!tag->key)
        return nullptr;
    if (!info.condition.empty()) {
        tag->condition = Expression::Compile(info.condition, area_.fields(), settings_, status);
        if (!tag->condition || tag->condition->Type() != ExprType::Logical)
            return nullptr;
    }
    return tag;
}

std::unique_ptr<AreaIndexes::Tag> AreaIndexes::makeTag(const std::string& name, const std::string& expression,
                                                       const std::string& condition, bool unique, bool descending) {
    NsxTagInfo info;
    info.name = nsxTagName(name);
    info.keyExpression = expression;
    std::string cond = condition;
    if (cond.find_first_not_of(" \t") == std::string::npos)
        cond.clear();
    info.condition = cond;
    info.unique = unique;
    info.descending = descending;
    std::unique_ptr<Tag> tag = info.name.empty() ? nullptr : tagOf(info);
    if (!tag || !describeKey(*tag->key, tag->info)) {
        lastError_ = IndexErrorBadExpression;
        return nullptr;
    }
    return tag;
}

bool AreaIndexes::loadTags(File& file) {
    bool allCompiled = true;
    std::vector<std::unique_ptr<Tag>> tags;
    for (const NsxTagInfo& info : file.nsx->tags()) {
        std::unique_ptr<Tag> tag = tagOf(info);
        if (!tag) {
            allCompiled = false;  // no longer fits the table: left out of use
            continue;
        }
        tag->file = &file;
        // A tag that stays keeps its scope.
        for (const auto& old : file.tags)
            if (old->info.name == tag->info.name)
                tag->scope = old->scope;
        tags.push_back(std::move(tag));
    }
    const std::string currentName = current_ && current_->file == &file ? current_->info.name : std::string();
    file.tags = std::move(tags);
    file.tagsMatchedAt.reset();
    if (!currentName.empty()) {
        current_ = nullptr;
        for (const auto& tag : file.tags)
            if (tag->info.name == currentName)
                current_ = tag.get();
    }
    if (!allCompiled)
        lastError_ = IndexErrorBadExpression;
    return allCompiled;
}

void AreaIndexes::buildTags(File& file, const std::vector<Tag*>& tags, TagsInto into, const Gauge& gauge) {
    const bool anew = into != TagsInto::OpenFile;
    if (tags.empty() && !anew)
        return;
    // Built from the file: a document that keeps new or changed records
    // back, another workstation's or this process's, goes first, or their
    // keys would be left out for good (or its records' old keys left in).
    // Before the index's lock is taken: the other workstation's commit may
    // need it.
    keptback::beforeWholeFileRead(area_.table(), settings_.lockTimeoutMs);
    if (anew) {
        const int waitMs = std::max(settings_.lockTimeoutMs, 10000);
        file.nsx = into == TagsInto::FileMadeBesideOld ? NsxFile::CreateForBuildBesideOld(file.path, waitMs)
                                                       : NsxFile::CreateForBuild(file.path, waitMs);
        sizeCache(*file.nsx);
    }
    std::vector<NsxKeyList> lists;
    for (Tag* tag : tags)
        lists.emplace_back(tag->info);
    // Under the index's own update, so the writes of other users wait for
    // the new tags and then change them as they change the table.
    NsxUpdate update(*file.nsx);
    DbfFile& table = area_.table();
    const uint32_t count = table.recordCount();
    const uint32_t size = static_cast<uint32_t>(area_.recordSize());
    const uint32_t perBlock = std::max<uint32_t>(1, 256 * 1024 / size);
    std::vector<char> block(static_cast<size_t>(perBlock) * size);
    int reported = -1;
    for (uint32_t first = 1; first <= count;) {
        uint32_t got = table.readRecords(first, std::min(perBlock, count - first + 1), block.data());
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got; ++i) {
            RecordView view{&area_.fields(), block.data() + static_cast<size_t>(i) * size, first + i};
            for (size_t t = 0; t < tags.size(); ++t) {
                if (tags[t]->condition && !tags[t]->condition->EvalLogical(view, settings_))
                    continue;
                lists[t].add(tags[t]->key->KeyText(view, settings_), view.recNo);
            }
        }
        first += got;
        int percent = static_cast<int>(50.0 * (first - 1) / count);
        if (percent != reported)
            report(gauge, reported = percent);
    }
    for (size_t t = 0; t < tags.size(); ++t) {
        const int from = 50 + static_cast<int>(50 * t / tags.size());
        const int span = static_cast<int>(50 / tags.size());
        file.nsx->addTag(lists[t], [&](int percent) { report(gauge, from + percent * span / 100); });
    }
    update.commit();
    if (anew)
        file.nsx->endUpdate();
    // Left to the system's write-back, a power cut would leave the file
    // empty or partial, and the next open would build it once more.
    try {
        file.nsx->flush();
    } catch (const NsxError&) {
        // As after a write that failed: whoever opens it next builds it again.
        NsxFile::MarkForRebuild(file.path, NsxFile::MarkReason::FailedWrite);
        throw;
    }
    report(gauge, 100);
}

bool AreaIndexes::rebuildFile(File& file, std::vector<std::unique_ptr<Tag>> tags, const Gauge& gauge,
                              TagsInto into) {
    file.batchOpen = false;
    // The new file is built from the table as it is now, so it owes nothing
    // to this area's mark, which it clears, one a failed write of the table
    // kept too: left on, the close would leave it for the next open to
    // build the file once more and say it did not match its table.
    file.intentOpen = false;
    file.intentKept = false;
    file.nsx.reset();
    try {
        std::vector<Tag*> build;
        for (auto& tag : tags) {
            tag->file = &file;
            build.push_back(tag.get());
        }
        buildTags(file, build, into, gauge);
        loadTags(file);
        lastError_ = IndexErrorRebuilt;
        return true;
    } catch (const NsxError&) {
        file.nsx.reset();
        lastError_ = IndexErrorUnusable;
        if (into != TagsInto::FileMadeBesideOld)
            keepDescriptions(file.path, tags);
        markLost(file.path, tags);
        return false;
    }
}

// A build cut short leaves the file without the tags it had not reached. The
// descriptions alone, over empty trees, take a few pages where the build
// freed many, and let the next open build every tag again. They are marked
// for that before they can be read: empty trees read as whole would let
// another workstation's seek miss every record, and its document go on
// without them.
void AreaIndexes::keepDescriptions(const std::string& path, const std::vector<std::unique_ptr<Tag>>& tags) {
    try {
        auto nsx = NsxFile::CreateForBuild(path);
        for (const auto& tag : tags)
            nsx->addTag(NsxKeyList(tag->info));
        NsxFile::MarkForRebuild(path, NsxFile::MarkReason::Behind);
        nsx->endUpdate();
    } catch (const NsxError&) {
        // Not even that fits: the file no longer names its tags, or reads as
        // cut short, and is built again.
    }
}

void AreaIndexes::markLost(const std::string& path, const std::vector<std::unique_ptr<Tag>>& tags) {
    if (std::none_of(lost_.begin(), lost_.end(), [&](const LostFile& lost) { return lost.path == path; })) {
        LostFile lost{path, {}};
        for (const auto& tag : tags)
            lost.tags.push_back(tag->info);
        lost_.push_back(std::move(lost));
    }
    NsxFile::MarkForRebuild(path, NsxFile::MarkReason::Behind);
    listen();
}

void AreaIndexes::remarkLost() {
    for (const LostFile& lost : lost_)
        NsxFile::MarkForRebuild(lost.path, NsxFile::MarkReason::Behind);
}

bool AreaIndexes::rebuildLost() {
    while (!lost_.empty()) {
        auto file = std::make_unique<File>();
        file->path = lost_.front().path;
        file->structural = isStructural(file->path);
        std::vector<std::unique_ptr<Tag>> tags;
        for (const NsxTagInfo& info : lost_.front().tags)
            if (auto tag = tagOf(info))
                tags.push_back(std::move(tag));
        if (!rebuildFile(*file, std::move(tags), {}, TagsInto::FileMadeBesideOld))
            return false;
        addFile(std::move(file));  // no longer lost
    }
    return true;
}

std::unique_ptr<AreaIndexes::File> AreaIndexes::openFile(const std::string& path, const Gauge& gauge) {
    auto file = std::make_unique<File>();
    file->path = path;
    file->structural = isStructural(path);
    const bool readOnly = area_.mode() == OpenMode::ReadOnly;
    bool marked = false;
    try {
        file->nsx = NsxFile::Open(path, readOnly);
        sizeCache(*file->nsx);
        loadTags(*file);
        return file;
    } catch (const NsxMarkedError&) {
        file->nsx.reset();
        marked = true;
    } catch (const NsxError&) {
        file->nsx.reset();
    }
    // Damaged: its tags are built again from the table, as far as their
    // descriptions can still be read.
    if (readOnly) {
        lastError_ = IndexErrorUnusable;
        return nullptr;
    }
    std::vector<std::unique_ptr<Tag>> tags;
    for (const NsxTagInfo& info : NsxFile::Salvage(path))
        if (auto tag = tagOf(info))
            tags.push_back(std::move(tag));
    if (!rebuildFile(*file, std::move(tags), gauge))
        return nullptr;
    if (marked)
        lastError_ = IndexErrorRebuiltMarked;
    return file;
}

bool AreaIndexes::rebuildKnownTags(File& file, const Gauge& gauge) {
    std::vector<std::unique_ptr<Tag>> tags;
    for (const auto& tag : file.tags)
        if (auto copy = tagOf(tag->info))
            tags.push_back(std::move(copy));
    if (area_.mode() == OpenMode::ReadOnly || !rebuildFile(file, std::move(tags), gauge)) {
        lastError_ = IndexErrorUnusable;
        removeFile(&file);
        return false;
    }
    return true;
}

void AreaIndexes::repairFile(File& file, const Gauge& gauge) {
    if (rebuildKnownTags(file, gauge))
        installOrder();  // the order read the file that was replaced
}

bool AreaIndexes::unreadable(File& file) {
    try {
        file.nsx->tags();
        return false;
    } catch (const NsxError&) {
        return true;
    }
}

void AreaIndexes::OpenStructural(const Gauge& gauge) {
    std::string path = StructuralPath(area_.path(), area_.driver());
    if (path.empty() || !os::FileExists(path) || findFile(path))
        return;
    if (auto file = openFile(path, gauge))
        addFile(std::move(file));
}

bool AreaIndexes::Recover(const Gauge& gauge) {
    endBatches();
    std::vector<File*> files;
    for (const auto& file : files_)
        files.push_back(file.get());
    bool rebuilt = true;
    for (File* file : files)
        rebuilt = rebuildKnownTags(*file, gauge) && rebuilt;
    installOrder();
    return rebuilt;
}

// ---- Orders --------------------------------------------------------------------

int AreaIndexes::TagCount() const {
    int n = 0;
    for (const auto& file : files_)
        n += static_cast<int>(file->tags.size());
    return n;
}

AreaIndexes::Tag* AreaIndexes::tagAt(int order) const {
    if (order < 1)
        return nullptr;
    for (const auto& file : files_) {
        if (order <= static_cast<int>(file->tags.size()))
            return file->tags[order - 1].get();
        order -= static_cast<int>(file->tags.size());
    }
    return nullptr;
}

int AreaIndexes::orderOf(const Tag* tag) const {
    int n = 0;
    for (const auto& file : files_)
        for (const auto& t : file->tags) {
            ++n;
            if (t.get() == tag)
                return n;
        }
    return 0;
}

int AreaIndexes::Order() const { return orderOf(current_); }

bool AreaIndexes::orderFromCurrentTag() {
    try {
        auto order = std::make_unique<TagOrder>(*current_->file->nsx, current_->info.name, *current_->key,
                                                current_->info.unique, current_->scope, settings_,
                                                [this](uint32_t recNo) { return area_.RecordVisible(recNo); });
        // A failure here is handed to the caller of the movement, which
        // repairs the files outside the order.
        order->SetWriteCounter(&writes_);
        // A seek knows the record it lands on before the rest of its way
        // back: the record's bytes are on their way meanwhile.
        order->SetLandingHint([this](uint32_t recNo) { area_.PrefetchRecord(recNo); });
        // Only an exclusive open holds a new record's keys back; a shared
        // open's reads have nothing to wait for.
        if (area_.mode() == OpenMode::Exclusive)
            order->SetBeforeRead([this] {
                if (!flushPending().empty())
                    throw NsxError("An index file of " + area_.path() + " could not be written");
            });
        area_.SetOrder(std::move(order));
        return true;
    } catch (const NsxError&) {
        return false;
    }
}

void AreaIndexes::installOrder() {
    if (current_ && orderFromCurrentTag())
        return;
    // A file that cannot be read (a writer stopped between a table write and
    // its tags) is built again from the table, as under a movement; one that
    // reads again was built again meanwhile by another workstation, and the
    // order is tried once more. An order silently given up would let a seek
    // miss records that are there: only a tag that is gone leaves it.
    if (current_) {
        const bool readable = !unreadable(*current_->file) || rebuildKnownTags(*current_->file);
        if (readable && current_ && orderFromCurrentTag())
            return;
    }
    current_ = nullptr;  // another user dropped the tag: record order
    area_.SetOrder(nullptr);
}

int AreaIndexes::SetOrder(int order) {
    const int previous = Order();
    current_ = tagAt(order);
    installOrder();
    return previous;
}

int AreaIndexes::OrderOfTag(std::string_view name) const {
    std::string wanted = nsxTagName(name);
    while (!wanted.empty() && wanted.back() == ' ')
        wanted.pop_back();
    int n = 0;
    for (const auto& file : files_)
        for (const auto& tag : file->tags) {
            ++n;
            if (tag->info.name == wanted)
                return n;
        }
    return 0;
}

std::string AreaIndexes::TagName(int order) const {
    const Tag* tag = currentOrAt(order);
    return tag ? tag->info.name : std::string();
}

std::string AreaIndexes::IndexFileName(int order) const {
    const Tag* tag = currentOrAt(order);
    return tag ? os::ExtractFileName(tag->file->path) : std::string();
}

std::string AreaIndexes::KeyExpression(int order) const {
    const Tag* tag = currentOrAt(order);
    return tag ? tag->info.keyExpression : std::string();
}

std::string AreaIndexes::Condition(int order) const {
    const Tag* tag = currentOrAt(order);
    return tag ? tag->info.condition : std::string();
}

bool AreaIndexes::Descending(int order) const {
    const Tag* tag = currentOrAt(order);
    return tag && tag->info.descending;
}

bool AreaIndexes::Unique(int order) const {
    const Tag* tag = currentOrAt(order);
    return tag && tag->info.unique;
}

std::string AreaIndexes::KeyFields(int order) const {
    const Tag* tag = currentOrAt(order);
    if (!tag)
        return std::string();
    const std::string& text = tag->info.keyExpression;
    std::string fields;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {  // a quoted text names no field
            size_t end = text.find(c, i + 1);
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        if (c == '.') {  // .and., .T. and the like
            size_t end = text.find('.', i + 1);
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        std::string word = text.substr(i, end - i);
        size_t after = text.find_first_not_of(' ', end);
        bool call = after != std::string::npos && text[after] == '(';
        if (!call && area_.FieldIndex(word) >= 0)
            fields += (fields.empty() ? "" : "+") + word;
        i = end;
    }
    return fields;
}

std::string AreaIndexes::KeyData() {
    if (!current_ || area_.Eof())
        return std::string();
    return current_->key->KeyText(area_.view(), settings_);
}

// ---- Building ------------------------------------------------------------------

int AreaIndexes::finishBuild(File* file, const std::string& tagName, std::unique_ptr<Tag> tag, const Gauge& gauge) {
    tag->file = file;
    buildTags(*file, {tag.get()}, TagsInto::OpenFile, gauge);
    loadTags(*file);
    current_ = nullptr;
    for (const auto& t : file->tags)
        if (t->info.name == nsxTagName(tagName))
            current_ = t.get();
    installOrder();
    area_.GoTop();
    return Order();
}

int AreaIndexes::IndexTag(const std::string& file, const std::string& tagName, const std::string& expression,
                          int option, bool descending, const std::string& condition, const Gauge& gauge) {
    return buildTag(file, tagName, expression, option, descending, condition, BuildInto::KeptFile, gauge);
}

int AreaIndexes::Index(const std::string& file, const std::string& expression, int option, bool descending,
                       const std::string& condition, const Gauge& gauge) {
    return buildTag(file, "", expression, option, descending, condition, BuildInto::NewFile, gauge);
}

int AreaIndexes::buildTag(const std::string& file, const std::string& tagName, const std::string& expression,
                          int option, bool descending, const std::string& condition, BuildInto into,
                          const Gauge& gauge) {
    lastError_ = IndexErrorNone;
    if (area_.mode() == OpenMode::ReadOnly) {
        lastError_ = IndexErrorReadOnly;
        return 0;
    }
    endBatches();
    const std::string path = resolvePath(file);
    std::string name = tagName;
    if (name.find_first_not_of(' ') == std::string::npos)
        name = os::ChangeFileExt(os::ExtractFileName(path), "");
    std::unique_ptr<Tag> tag = makeTag(name, expression, condition, (option & 1) != 0, descending);
    if (!tag)
        return 0;
    if (into == BuildInto::NewFile)
        if (File* old = findFile(path))
            removeFile(old);
    File* target = findFile(path);
    try {
        if (!target) {
            std::unique_ptr<File> opened;
            if (into == BuildInto::KeptFile && os::FileExists(path)) {
                opened = openFile(path, gauge);
            } else {
                opened = std::make_unique<File>();
                opened->path = path;
                opened->structural = isStructural(path);
                opened->nsx = NsxFile::Create(path);
                sizeCache(*opened->nsx);
            }
            if (!opened) {
                lastError_ = IndexErrorUnusable;
                return 0;
            }
            target = addFile(std::move(opened));
        }
        const std::string builtName = tag->info.name;
        return finishBuild(target, builtName, std::move(tag), gauge);
    } catch (const NsxError&) {
        lastError_ = IndexErrorUnusable;
        // A file made anew goes out of use; one built into is built again.
        if (into == BuildInto::NewFile) {
            if (File* broken = findFile(path))
                removeFile(broken);
        } else if (target) {
            repairFile(*target);
        }
        return 0;
    }
}

int AreaIndexes::IndexOpen(const std::string& file) {
    lastError_ = IndexErrorNone;
    endBatches();  // a file built again on opening reads every record as stored
    const std::string path = resolvePath(file);
    File* target = findFile(path);
    if (!target) {
        if (!os::FileExists(path))
            return 0;
        std::unique_ptr<File> opened = openFile(path, {});
        if (!opened)
            return 0;
        target = addFile(std::move(opened));
    }
    if (target->tags.empty())
        return 0;
    current_ = target->tags.front().get();
    installOrder();
    return Order();
}

// ---- Scopes --------------------------------------------------------------------

bool AreaIndexes::SetScope(const std::string& low, const std::string& high) {
    if (!current_)
        return false;
    TagScope& scope = current_->scope;
    scope = TagScope{};
    if (low.empty() && high.empty())
        return true;
    // A low bound alone is the records whose key begins with it.
    scope.hasLow = !low.empty();
    scope.low = low;
    scope.hasHigh = true;
    scope.high = high.empty() ? low : high;
    return true;
}

std::string AreaIndexes::Scope(int which) const {
    if (!current_)
        return std::string();
    const TagScope& scope = current_->scope;
    if (which == XB_SCOPE_LOW)
        return scope.hasLow ? scope.low : std::string();
    return scope.hasHigh ? scope.high : std::string();
}

bool AreaIndexes::ScopeActive() const { return current_ && current_->scope.active(); }

// ---- Upkeep --------------------------------------------------------------------

bool AreaIndexes::batching() const { return bulk_ || area_.mode() == OpenMode::Exclusive; }

void AreaIndexes::repair(std::vector<File*> failed) {
    std::sort(failed.begin(), failed.end());
    failed.erase(std::unique(failed.begin(), failed.end()), failed.end());
    for (File* file : failed)
        repairFile(*file);
}

void AreaIndexes::endBatches() {
    std::vector<File*> failed = flushPending();
    for (const auto& file : files_) {
        if (!file->batchOpen)
            continue;
        file->batchOpen = false;
        file->batchRecords = 0;
        try {
            file->nsx->endUpdate();
        } catch (const NsxError&) {
            failed.push_back(file.get());
        }
    }
    repair(std::move(failed));
    // Appends the table holds back reach it before the marks go: should
    // they fail, the tags hold records the table lost.
    if (!area_.table().writeHeldBack())
        writeFailed();
    endIntents();
}

bool AreaIndexes::beforeWrite(const char* before, const char* after) {
    // Inside a document scope a shared table's files gather their changes
    // to its end (NsxFile::beginGather), the undo journal made first: a
    // wait for the journal's recovery lock never holds an index's lock.
    const bool gather = area_.mode() == OpenMode::Shared && inDurableScope();
    busyFile_.clear();
    // A file this area could not build again lacks the keys of what the
    // table took since: no write is reported done over it, each refused as
    // the file's write was, until it can be built (the disk has room).
    if (!lost_.empty() && settlesAtOnce() && !rebuildLost())
        return false;
    if (gather && !JournalPrepare(area_.path()))
        return false;
    for (const auto& file : files_) {
        if (file->intentOpen || file->tags.empty() || !file->nsx || file->nsx->readOnly())
            continue;
        if (gather) {
            try {
                if (!file->nsx->beginGather(settings_.lockTimeoutMs)) {
                    busyFile_ = file->nsx->path();
                    return false;
                }
                // A write that leaves the tags as they are (a stock count, a
                // balance) puts the table ahead of them nowhere: no mark yet.
                if (file->nsx->gathering() && !file->nsx->gatherMarked() && mayChangeTags(*file, before, after))
                    file->nsx->markGather();
                continue;
            } catch (const NsxError&) {
                // Damaged, or its mark refused: marked below, or refused.
            }
        }
        try {
            file->nsx->beginIntent();
            file->intentOpen = true;
        } catch (const NsxError&) {
            // Neither the change nor a mark can reach the file (its writes
            // refused, or every writer's slot held by other opens): the
            // table would go ahead of tags that every opener takes for
            // sound. Unless a mark already there has them built again, the
            // write is refused, nothing written.
            if (file->nsx->markedForRebuild())
                continue;
            if (!file->nsx->holdsWriterSlot())
                busyFile_ = file->nsx->path();
            endIntents();
            return false;
        }
    }
    return true;
}

bool AreaIndexes::mayChangeTags(File& file, const char* before, const char* after) {
    // Tags another user built or dropped since this area read them are not
    // known here: the write may change them. (The writer's lock is held, so
    // the file's tag list stands.)
    if (!before || !after || !file.nsx)
        return true;
    try {
        if (!sameTags(file))
            return true;
    } catch (const NsxError&) {
        return true;  // the file is marked, and the write's update finds what is wrong
    }
    const RecordView beforeView{&area_.fields(), before, area_.RecNo()};
    const RecordView afterView{&area_.fields(), after, area_.RecNo()};
    for (const auto& tag : file.tags) {
        const bool sameCondition = !tag->condition || tag->condition->ReadsSame(before, after);
        const bool sameKey = tag->key->ReadsSame(before, after);
        if (sameCondition && sameKey)
            continue;
        // A balance or a stock count in a condition mostly leaves it as it was.
        const bool wasIn = !tag->condition || tag->condition->EvalLogical(beforeView, settings_);
        const bool isIn = sameCondition ? wasIn : tag->condition->EvalLogical(afterView, settings_);
        if (wasIn != isIn)
            return true;
        if (isIn && !sameKey && tag->key->KeyText(beforeView, settings_) != tag->key->KeyText(afterView, settings_))
            return true;
    }
    return false;
}

bool AreaIndexes::settlesAtOnce() const {
    return area_.mode() == OpenMode::Shared && !batching() && !inDurableScope() && !outsideScope();
}

void AreaIndexes::writeRefused(uint32_t recNo, const char* before) {
    if (!settlesAtOnce() || !tagsFollowTable(recNo, before))
        writeFailed();
}

bool AreaIndexes::tagsFollowTable(uint32_t recNo, const char* before) {
    if (recNo != 0) {
        // The stored record is read again: a write refused part-way may have
        // left some of its bytes.
        if (!before)
            return false;
        std::vector<char> stored(static_cast<size_t>(area_.recordSize()));
        if (!area_.table().readRecord(recNo, stored.data()))
            return false;
        if (!std::equal(stored.begin(), stored.end(), before) && !writeKeys(recNo, before, stored.data()).empty())
            return false;
    }
    endIntents();
    return true;
}

bool AreaIndexes::tookBack(uint32_t recNo, const char* before, const char* after, const std::vector<File*>& refused) {
    DbfFile& table = area_.table();
    if (!(before ? table.writeRecord(recNo, before) : table.writeRecordPart(recNo, 0, 1, "*")))
        return false;
    for (const auto& file : files_) {
        const bool wasRefused = std::find(refused.begin(), refused.end(), file.get()) != refused.end();
        // A refused file's update was dropped whole, unless it was cut short
        // part-way; a file that took the keys gives them back. A new record
        // stays, deleted, and its keys with it: a refused file lacks them,
        // and is built again (here, or by its next use).
        const bool asBefore = wasRefused ? before && file->nsx && !unreadable(*file)
                                         : !before || writeFileKeys(*file, recNo, after, before);
        if (!asBefore && file->intentOpen)
            file->intentKept = true;
    }
    endIntents();
    rebuildKept();
    return true;
}

void AreaIndexes::writeFailed() {
    // Every mark stays until its file closes, so the next open builds the
    // tags again; a gathered file is marked too.
    for (const auto& file : files_) {
        if (!file->intentOpen && file->nsx && file->nsx->gathering()) {
            try {
                file->nsx->beginIntent();
                file->intentOpen = true;
            } catch (const NsxError&) {
                // Its counter stays odd until the gather ends; the rollback follows.
            }
        }
        if (file->intentOpen)
            file->intentKept = true;
    }
}

void AreaIndexes::endIntents() {
    if (pending_.recNo != 0)
        return;
    for (const auto& file : files_) {
        if (!file->intentOpen || file->batchOpen || file->intentKept)
            continue;
        file->intentOpen = false;
        if (file->nsx)
            file->nsx->endIntent();
    }
}

std::vector<AreaIndexes::File*> AreaIndexes::flushPending() {
    if (pending_.recNo == 0)
        return {};
    PendingAppend pending = std::move(pending_);
    pending_ = PendingAppend{};
    return writeKeys(pending.recNo, nullptr, pending.record.data());
}

bool AreaIndexes::recordWritten(uint32_t recNo, const char* before, const char* after) {
    ++writes_;
    remarkLost();
    if (area_.mode() == OpenMode::Exclusive && !files_.empty()) {
        if (!before) {
            repair(flushPending());
            pending_.recNo = recNo;
            pending_.record.assign(after, after + area_.recordSize());
            return true;
        }
        if (recNo == pending_.recNo) {
            pending_.record.assign(after, after + area_.recordSize());
            return true;
        }
    }
    std::vector<File*> failed = flushPending();
    std::vector<File*> more = writeKeys(recNo, before, after);
    if (!more.empty() && failed.empty() && settlesAtOnce() && tookBack(recNo, before, after, more))
        return false;
    failed.insert(failed.end(), more.begin(), more.end());
    repair(std::move(failed));
    if (tagsReloaded_) {
        tagsReloaded_ = false;
        installOrder();  // the order read a tag description that was replaced
    }
    endIntents();
    rebuildKept();
    return true;
}

void AreaIndexes::rebuildKept() {
    std::vector<File*> kept;
    for (const auto& file : files_)
        if (file->intentKept)
            kept.push_back(file.get());
    // Inside a document its rollback or commit settles the files, and an
    // undo writes records back one at a time; in exclusive use the marks
    // wait for the batch's end anyway.
    if (kept.empty() || area_.mode() != OpenMode::Shared || inDurableScope() || outsideScope())
        return;
    repair(std::move(kept));
}

bool AreaIndexes::sameTags(File& file) {
    // Under the writer's lock the tag list is the file's (an update reads it
    // again when another open wrote meanwhile): an unchanged version is an
    // unchanged directory, also across this open's own updates, which raise
    // the file's counter and leave its tags alone.
    if (file.tagsMatchedAt == file.nsx->tagListVersion())
        return true;
    const std::vector<NsxTagInfo> stored = file.nsx->tags();
    if (stored.size() != file.tags.size())
        return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        const NsxTagInfo& mine = file.tags[i]->info;
        if (stored[i].name != mine.name || stored[i].keyExpression != mine.keyExpression ||
            stored[i].condition != mine.condition || stored[i].unique != mine.unique ||
            stored[i].descending != mine.descending)
            return false;
    }
    file.tagsMatchedAt = file.nsx->tagListVersion();  // as of the list just compared
    return true;
}

std::vector<AreaIndexes::File*> AreaIndexes::writeKeys(uint32_t recNo, const char* before, const char* after) {
    std::vector<File*> failed;
    for (const auto& file : files_)
        if (!writeFileKeys(*file, recNo, before, after))
            failed.push_back(file.get());
    return failed;
}

bool AreaIndexes::writeFileKeys(File& file, uint32_t recNo, const char* before, const char* after) {
    if (file.tags.empty() || !file.nsx || file.nsx->readOnly())
        return true;
    const RecordView beforeView{&area_.fields(), before, recNo};
    const RecordView afterView{&area_.fields(), after, recNo};
    try {
        if (batching() && !file.batchOpen) {
            file.nsx->beginUpdate();
            file.batchOpen = true;
        }
        // All tags of one record change together for other users.
        NsxUpdate update(*file.nsx);
        if (area_.table().shared() && !sameTags(file)) {
            // Another user built or dropped a tag: its keys are kept too.
            loadTags(file);
            tagsReloaded_ = true;
        }
        for (const auto& tag : file.tags) {
            // Neither its condition nor its key reads a byte the write
            // changed (a stock count, a balance): the tag stays as it is.
            if (before && (!tag->condition || tag->condition->ReadsSame(before, after)) &&
                tag->key->ReadsSame(before, after))
                continue;
            const bool wasIn = before && (!tag->condition || tag->condition->EvalLogical(beforeView, settings_));
            const bool isIn = !tag->condition || tag->condition->EvalLogical(afterView, settings_);
            if (wasIn && isIn && tag->key->ReadsSame(before, after))
                continue;
            const std::string oldKey = wasIn ? tag->key->KeyText(beforeView, settings_) : std::string();
            const std::string newKey = isIn ? tag->key->KeyText(afterView, settings_) : std::string();
            if (wasIn && isIn) {
                if (oldKey != newKey)
                    file.nsx->replace(tag->info.name, oldKey, newKey, recNo);
            } else if (wasIn) {
                file.nsx->remove(tag->info.name, oldKey, recNo);
            } else if (isIn) {
                file.nsx->insert(tag->info.name, newKey, recNo);
            }
        }
        update.commit();
        if (file.batchOpen && area_.table().shared() && ++file.batchRecords >= sharedBulkRecords) {
            file.batchRecords = 0;
            file.nsx->endUpdate();
            file.nsx->beginUpdate();
        }
    } catch (const NsxError&) {
        return false;
    }
    return true;
}

void AreaIndexes::zapped() {
    remarkLost();
    pending_ = PendingAppend{};  // its record is gone
    endBatches();
    std::vector<File*> failed;
    for (const auto& file : files_) {
        try {
            for (const auto& tag : file->tags)
                file->nsx->addTag(NsxKeyList(tag->info));
        } catch (const NsxError&) {
            failed.push_back(file.get());
        }
    }
    repair(std::move(failed));
    installOrder();
    endIntents();
}

void AreaIndexes::BeginBulk() { bulk_ = true; }

void AreaIndexes::EndBulk() {
    bulk_ = false;
    if (area_.mode() != OpenMode::Exclusive)
        endBatches();
}

bool AreaIndexes::WaitForWriters(int timeoutMs) {
    busyFile_.clear();
    for (const auto& file : files_) {
        if (file->nsx && !file->nsx->waitForWriters(timeoutMs)) {
            busyFile_ = file->nsx->path();
            return false;
        }
    }
    return true;
}

bool AreaIndexes::Commit() {
    endBatches();
    bool ok = true;
    for (const auto& file : files_) {
        try {
            if (file->nsx)
                file->nsx->flush();
        } catch (const NsxError&) {
            ok = false;
        }
    }
    return ok;
}

}  // namespace xb
