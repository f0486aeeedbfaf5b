#pragma once
// The index files of one work area: the table's structural index, opened
// with the table, and any other index file opened or made for it. Their tags
// are the area's orders, numbered from 1 across the files (structural index
// first); order 0 is record order. Every record the area writes reaches every
// tag here, so each tag keeps the keys (and, for conditional tags, the
// records) that the table holds.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbengine/Expr.h"
#include "xbengine/NsxFile.h"
#include "xbengine/TagOrder.h"
#include "xbengine/WorkArea.h"
#include "xbengine/XbCodes.h"

namespace xb {

// What went wrong with the area's indexes, for xb_IndexError.
enum IndexError {
    IndexErrorNone = XB_INDEX_OK,
    // An index file was damaged and has been built again from the table.
    IndexErrorRebuilt = XB_INDEX_REBUILT,
    // An index file that writes that failed had marked has been built again
    // from the table; it may well have matched it.
    IndexErrorRebuiltMarked = XB_INDEX_REBUILT_MARKED,
    // An index file could not be read or written; its tags are not in use.
    IndexErrorUnusable = XB_INDEX_UNUSABLE,
    // A key expression or condition does not compile (or has no usable key).
    IndexErrorBadExpression = XB_INDEX_BAD_EXPRESSION,
    // The table is open read-only, so no index can be written.
    IndexErrorReadOnly = XB_INDEX_READ_ONLY,
};

class AreaIndexes {
public:
    // Hears the progress of a tag being built, 0..100.
    using Gauge = std::function<void(int percent)>;

    AreaIndexes(WorkArea& area, const Settings& settings);
    ~AreaIndexes();
    AreaIndexes(const AreaIndexes&) = delete;
    AreaIndexes& operator=(const AreaIndexes&) = delete;

    // The structural index file of a table ("" for the NTX family, which has none).
    static std::string StructuralPath(const std::string& tablePath, int driver);

    // Opens the table's structural index when there is one; a damaged one is
    // built again from the table (reported through LastError).
    void OpenStructural(const Gauge& gauge);
    int LastError() const { return lastError_; }

    int TagCount() const;
    int Order() const;
    // Makes an order current, keeping the current record; an order that does
    // not exist means record order. Returns the previous order.
    int SetOrder(int order);
    // The order of a tag named without regard to case (cut to 10 characters); 0 when none.
    int OrderOfTag(std::string_view name) const;

    // About an order (0: the current one); empty or false when there is none.
    std::string TagName(int order) const;
    std::string IndexFileName(int order) const;  // without folder
    std::string KeyExpression(int order) const;
    std::string Condition(int order) const;
    bool Descending(int order) const;
    bool Unique(int order) const;
    // The fields the key expression reads, joined with "+" ("upper(RecName)" gives "RecName").
    std::string KeyFields(int order) const;
    // The current record's key in the current order.
    std::string KeyData();

    // Builds a tag (a tag of that name in the file is replaced) and makes it
    // the current order, standing on its first record. An empty file name is
    // the structural index; a name without folder lies beside the table.
    // option 1: unique. The new order, or 0 (see LastError).
    int IndexTag(const std::string& file, const std::string& tagName, const std::string& expression, int option,
                 bool descending, const std::string& condition, const Gauge& gauge);
    // Makes an index file anew holding one tag named after the file.
    int Index(const std::string& file, const std::string& expression, int option, bool descending,
              const std::string& condition, const Gauge& gauge);
    // Opens another index file and makes its first tag current; its order, or 0.
    int IndexOpen(const std::string& file);

    // The current order's scope; false when the area is in record order.
    bool SetScope(const std::string& low, const std::string& high);
    // 0: the low bound, 1: the high bound; "" when none.
    std::string Scope(int which) const;
    bool ScopeActive() const;

    // Many records are about to be written (an append from another table):
    // index changes are grouped until EndBulk.
    void BeginBulk();
    void EndBulk();
    // Hands every pending index change to the disk.
    bool Commit();
    // Waits up to timeoutMs for every other writer of the files to end
    // (a document scope's gather with them, NsxFile::beginGather); false
    // when one did not.
    bool WaitForWriters(int timeoutMs);
    // The file whose lock another user held past the lock time-out, so that
    // the area's last write was refused (or WaitForWriters gave up); "" when
    // none.
    const std::string& BusyFile() const { return busyFile_; }
    void ForgetBusyFile() { busyFile_.clear(); }
    // After an index file failed under a movement: builds the files again
    // (or, when that is impossible, puts them out of use). Whether every
    // file was built again.
    bool Recover(const Gauge& gauge);

private:
    struct File;
    struct Tag {
        File* file = nullptr;
        NsxTagInfo info;
        std::unique_ptr<Expression> key;
        std::unique_ptr<Expression> condition;
        TagScope scope;
    };
    struct File {
        std::string path;
        bool structural = false;
        std::unique_ptr<NsxFile> nsx;
        std::vector<std::unique_ptr<Tag>> tags;
        bool batchOpen = false;   // an update spans records until the batch ends
        int batchRecords = 0;
        bool intentOpen = false;  // the file is marked: the table changed ahead of its tags
        // A table write failed part-way while the file was marked: the mark
        // stays until the file closes (or is built again from the table), so
        // that the next open builds the tags again.
        bool intentKept = false;
        std::optional<uint64_t> tagsMatchedAt;  // the file's tag-list version when its tags last matched
    };

    Tag* tagAt(int order) const;
    Tag* currentOrAt(int order) const { return order == 0 ? current_ : tagAt(order); }
    int orderOf(const Tag* tag) const;
    void installOrder();
    std::string resolvePath(const std::string& file) const;
    void sizeCache(NsxFile& file) const;
    bool isStructural(const std::string& path) const;
    File* findFile(const std::string& path) const;
    File* addFile(std::unique_ptr<File> file);
    void listen();
    void removeFile(File* file);

    std::unique_ptr<Tag> makeTag(const std::string& name, const std::string& expression, const std::string& condition,
                                 bool unique, bool descending);
    std::unique_ptr<Tag> tagOf(const NsxTagInfo& info);
    bool loadTags(File& file);
    // Where a build puts its tag: into the index file as it is (made when
    // missing), or into a file made anew in its place.
    enum class BuildInto { KeptFile, NewFile };
    // Which file buildTags writes: the one the area holds open, or one it
    // makes anew in its place (NsxFile::CreateForBuild), or beside the old
    // file's pages (NsxFile::CreateForBuildBesideOld).
    enum class TagsInto { OpenFile, FileMadeAnew, FileMadeBesideOld };
    // Reads the table once and builds the given tags into the file, then
    // hands the file to the disk (inside a document scope, at its end);
    // NsxError when it could not be written, the file then marked for
    // rebuilding. Every build of tags goes through here, so every one sees
    // the records a document keeps back (keptback::beforeWholeFileRead).
    void buildTags(File& file, const std::vector<Tag*>& tags, TagsInto into, const Gauge& gauge);
    // Opens (or, when damaged, builds again) an existing index file.
    std::unique_ptr<File> openFile(const std::string& path, const Gauge& gauge);
    bool rebuildFile(File& file, std::vector<std::unique_ptr<Tag>> tags, const Gauge& gauge,
                     TagsInto into = TagsInto::FileMadeAnew);
    // Builds the file again from the table with the tags this area knows;
    // false when that is impossible, and the file then goes out of use here.
    bool rebuildKnownTags(File& file, const Gauge& gauge = {});
    void repairFile(File& file, const Gauge& gauge = {});
    // Whether the file's state cannot be read (damaged, or marked by a writer that died).
    static bool unreadable(File& file);
    // Makes the current tag the area's order; false when its file failed.
    bool orderFromCurrentTag();
    void keepDescriptions(const std::string& path, const std::vector<std::unique_ptr<Tag>>& tags);
    // An index file whose tags could not be written goes out of use here and
    // is marked on disk for every opener to build again (NsxFile::MarkForRebuild).
    void markLost(const std::string& path, const std::vector<std::unique_ptr<Tag>>& tags);
    // Builds every lost file again from the table and puts it back in use;
    // false when one still cannot be written. Built beside the old pages:
    // a disk that refuses part-way leaves the tag descriptions other opens
    // build the file from.
    bool rebuildLost();
    // This area's writes do not reach a lost file's tags: each one marks it
    // again, since another user may have built it meanwhile.
    void remarkLost();
    // IndexTag and Index; an empty tag name names the tag after the file.
    int buildTag(const std::string& file, const std::string& tagName, const std::string& expression, int option,
                 bool descending, const std::string& condition, BuildInto into, const Gauge& gauge);
    int finishBuild(File* file, const std::string& tagName, std::unique_ptr<Tag> tag, const Gauge& gauge);

    // Marks every file before the table changes; the marks are cleared once
    // the tags hold what the table holds (at once in shared use, at the end
    // of a batch in exclusive use), so that a writer dying in between leaves
    // a mark the next open finds. Inside a document scope a shared table's
    // files gather the changes instead (the journal made first), each marked
    // at the first write that may change its tags, until the scope ends.
    // A write goes on only when each file will take its change or holds,
    // on the disk, a mark that has its tags built again; false refuses it.
    // Where writes settle at once, a lost file is built again first, and
    // while it cannot be, every write is refused.
    bool beforeWrite(const char* before, const char* after);
    // Whether writing after over before may change a tag of the file: a
    // key's or condition's bytes differ, or the images are not known.
    bool mayChangeTags(File& file, const char* before, const char* after);
    // In shared use outside any document scope or batch, a record's write
    // and its keys settle at once: a refused write leaves the tags as the
    // table is and no mark behind; keys refused take the record back.
    bool settlesAtOnce() const;
    // A table write that was refused or failed (the record, 0 for a new one
    // the table never counted; as it was stored, null when not known).
    // Where writes settle at once the tags follow what the table now holds
    // and the marks go; else, or when that cannot be done, writeFailed.
    void writeRefused(uint32_t recNo, const char* before);
    // A table write refused before any of it reached the table: the marks
    // beforeWrite made go, as nothing is ahead of the tags.
    void writeDropped() { endIntents(); }
    bool tagsFollowTable(uint32_t recNo, const char* before);
    // Every mark stays until its file closes or is built again.
    void writeFailed();
    // Keys refused by the files Refused after the table took the record:
    // the record goes back as stored, the other files give its keys back,
    // and the marks go where the files are as they were. A new record is
    // deleted instead (as a document's rollback leaves one), keeping its
    // keys where they went in, and the refused files are built again, now
    // or at their next use. False when the table could not be put back.
    bool tookBack(uint32_t recNo, const char* before, const char* after, const std::vector<File*>& refused);
    void endIntents();
    // After a record write that went through, in shared use and outside
    // any document scope or OutsideScope, the files a failed write kept
    // marked are built again from the table, which clears their marks, so
    // that the close does not leave them for the next open to build again.
    // A file whose build fails stays marked and goes out of use.
    void rebuildKept();
    // False when the keys were refused and the write taken back (tookBack).
    bool recordWritten(uint32_t recNo, const char* before, const char* after);
    // Changes one record's keys in every tag; the files that failed.
    std::vector<File*> writeKeys(uint32_t recNo, const char* before, const char* after);
    // The same in one file's tags; false when it failed.
    bool writeFileKeys(File& file, uint32_t recNo, const char* before, const char* after);
    // Hands a held-back new record to the tags; the files that failed.
    std::vector<File*> flushPending();
    void repair(std::vector<File*> failed);
    // Whether the file holds the tags this area knows, as it knows them. Asked
    // while holding the file's writer lock.
    bool sameTags(File& file);
    void zapped();
    bool batching() const;
    void endBatches();

    WorkArea& area_;
    const Settings& settings_;
    std::vector<std::unique_ptr<File>> files_;
    Tag* current_ = nullptr;
    bool bulk_ = false;
    bool tagsReloaded_ = false;
    uint64_t writes_ = 0;  // records this area wrote
    // In exclusive use a new record's keys wait for its first write (or the
    // next read of a tag), so that a record appended blank and then filled
    // in is added once.
    struct PendingAppend {
        uint32_t recNo = 0;
        std::vector<char> record;
    } pending_;
    int lastError_ = IndexErrorNone;
    std::string busyFile_;
    // Index files that went out of use because they could not be written,
    // with the tags they are to hold.
    struct LostFile {
        std::string path;
        std::vector<NsxTagInfo> tags;
    };
    std::vector<LostFile> lost_;
};

}  // namespace xb
