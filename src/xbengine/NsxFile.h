#pragma once
// The structural index file of a table: one file holding all of the table's
// tags, each an on-disk B+tree of (key, record number) entries.
//
// Layout: pages of 4 KiB. Page 0 is the header: magic, page size, page
// count, head of the free-page list, the change counter and the tag
// directory (name and page of each tag's description). A tag's description
// page holds its name, expressions, flags, key layout and the page of its
// root. Tree pages are leaves (key and record number) or branches (the
// largest entry below each child, and the child).
//
// Several processes may share the file. Writers call the write operations
// while they hold the table's lock; each update takes a short lock of its
// own on the file (inside a document scope one update may span the scope's
// changes, see beginGather), raises the change counter to an odd value
// before its first page write and to the next even value with the header
// write that ends it.
// Every reading operation checks the counter first, drops its page cache when
// another process has written, and starts again when the counter moved while
// it read; an odd counter that stays as it was while no writer is at work
// means an update was cut short, and the file is reported damaged.
//
// A table write and the tag changes that follow it are two steps; the marks
// at the end of the header page let later opens tell whether a writer died
// between them (see beginIntent).
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xbengine/NsxKey.h"

namespace xb {

class NsxTree;
class NsxUpdate;

class NsxFile {
public:
    static constexpr uint32_t pageSize = 4096;

    ~NsxFile();
    NsxFile(const NsxFile&) = delete;
    NsxFile& operator=(const NsxFile&) = delete;

    // A new file without tags; an existing file of that name is emptied.
    static std::unique_ptr<NsxFile> Create(const std::string& path);
    // As Create, for a file whose tags are built at once: it comes back
    // inside an update that the caller ends (endUpdate) once they are in.
    // Meanwhile other opens wait for the tags instead of finding the file
    // without them, and should this process stop first they find the file
    // damaged and build it again. A writer elsewhere whose document is
    // under way (its mark set) may have keys in the file for records it
    // still keeps back from the table, which a build would lose: the build
    // waits up to waitForWritersMs for such writers to end, and throws
    // NsxError when one is still at work.
    static std::unique_ptr<NsxFile> CreateForBuild(const std::string& path, int waitForWritersMs = 0);
    // As CreateForBuild, but the file's pages stay as they are, the new
    // ones going after them, until the new tags are in: a build cut short
    // leaves the old tag descriptions where Salvage finds them. The old
    // pages stay in the file, unused.
    static std::unique_ptr<NsxFile> CreateForBuildBesideOld(const std::string& path, int waitForWritersMs = 0);
    // Throws NsxError when the file is missing, not an index file or damaged.
    static std::unique_ptr<NsxFile> Open(const std::string& path, bool readOnly = false);
    // The tag descriptions of a file that may be damaged, as far as they can
    // be read, so that its tags can be built again; empty when none can.
    static std::vector<NsxTagInfo> Salvage(const std::string& path);
    // Leaves a mark in the file that no live writer holds (see beginIntent):
    // every later open or read then finds it damaged and builds it again from
    // the table. For a file whose tags could not be written (a full disk): it
    // is never served stale. The mark is one byte written in place in the
    // header, so it needs no free space. It tells why: a failed write may
    // have left the tags as they should be (an open that finds only such
    // marks throws NsxMarkedError), while tags known to be behind their
    // table (a build cut short) are marked as a writer that died leaves
    // them. Nothing happens to a file that is missing or no index file at
    // all, since no open takes that for sound either.
    enum class MarkReason { FailedWrite, Behind };
    static void MarkForRebuild(const std::string& path, MarkReason why);

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }

    // Tags in the order they were added.
    std::vector<NsxTagInfo> tags();
    bool hasTag(std::string_view name);
    // Throws NsxError for an unknown name.
    NsxTagInfo tag(std::string_view name);

    // Creates the tag described by keys.info(), or replaces the tag of that
    // name, filled with the given entries. progress (optional) hears 0..100.
    void addTag(const NsxKeyList& keys, const std::function<void(int)>& progress = {});
    // False when there is no such tag.
    bool dropTag(std::string_view name);

    // Entry changes. insert is false when the entry is already there, remove
    // when it is not.
    bool insert(std::string_view tag, std::string_view keyText, uint32_t recNo);
    bool remove(std::string_view tag, std::string_view keyText, uint32_t recNo);
    void replace(std::string_view tag, std::string_view oldKeyText, std::string_view newKeyText,
                 uint32_t recNo);

    // Groups the changes made until the matching endUpdate into one change
    // that other processes see whole (all tags of one record, say). Nests.
    void beginUpdate();
    void endUpdate();
    // Drops the changes of an update that failed part-way (see NsxUpdate).
    // Within a nested update it drops the whole update, and the outermost
    // endUpdate reports that with NsxError.
    void abandonUpdate();

    // Marks, where every opener sees it, that the table is about to change
    // in a way these tags must follow; endIntent clears the mark once they
    // have. Nests. Each writing open holds a slot of its own, and the slot's
    // lock, for as long as it is open: a mark in a slot whose lock nobody
    // holds is a writer that died in between, and every later open or read
    // reports the file damaged, so that it is built again from the table.
    // The mark is one byte written in place in the header (a write of the
    // file, not a change of the index: it calls for no flush).
    void beginIntent();
    void endIntent();
    // Whether this open holds a writer's slot: false after beginIntent
    // failed for want of one (every slot held by other opens).
    bool holdsWriterSlot() const { return intentSlot_ >= 0; }
    // Whether the file holds a mark no live writer holds, so that its next
    // open or read builds the tags again (MarkForRebuild, a writer that died).
    bool markedForRebuild() const;

    // Inside a document scope a writer gathers its changes to the file: the
    // writer's lock is taken before its first change and held, changed pages
    // stay in memory and each is written once, as one update, when the
    // gather pauses or the scope ends; the writer's mark (beginIntent) is
    // set by markGather before the first change of the table that changes
    // the tags, and stays until the scope ends. Meanwhile
    // readers elsewhere read the tags as they were before the document (its
    // records stay locked until it ends), other writers wait, and another
    // open of the file in this process has the gathered changes written out
    // before it reads or writes. Should the writer die, the mark it leaves
    // has the tags built again.
    //
    // The writer's locks of a scope's files are taken in no fixed order, so
    // a process never waits for a lock while it holds one: before any wait
    // (os::SetLockWaitHook), for this file's lock or any other, every
    // gather of the process pauses, and the next change takes its lock
    // again. A gather that lasted long pauses at the next change, so other
    // writers never wait long. False when the writer's lock was not had
    // within timeoutMs; NsxError when the file cannot be used.
    bool beginGather(int timeoutMs);
    // Marks the gather's file (once): the table is about to change ahead of
    // its tags. REQUIRES: beginGather said true. NsxError when the mark
    // cannot be written.
    void markGather();
    // Writes what was gathered and lets the lock go; the mark stays.
    void pauseGather();
    // At the scope's end: pauses, clears the mark and flushes the file;
    // NsxError when it could not be written (the mark then stays).
    void endGather();
    // Whether the file gathers the scope's changes, and whether it is marked for them.
    bool gathering() const { return gatherJoined_; }
    bool gatherMarked() const { return gatherMarked_; }
    // Waits up to timeoutMs until no other open is writing the file; false
    // when one still is.
    bool waitForWriters(int timeoutMs);
    // Ends every gather of this process; false when one could not be written.
    static bool EndGathers();
    // At a rollback whose records were dropped unwritten (their undo could
    // not reach the disk): what each gather holds unwritten is dropped with
    // them. A file the gather wrote some of its changes to already, or any
    // file it marked when tablesTouched (some of the scope's records reached
    // their tables before), is left marked for every opener to build its
    // tags again. Any other keeps its mark, held, while the undo runs;
    // EndGathers then clears it over the tags as they stood before.
    static void DropGathers(bool tablesTouched);
    // Pauses every gather of this process (called on the thread of its
    // writes; on another it does nothing).
    static void PauseGathers();

    // Hands the file's writes to the disk.
    void flush();
    // The counter as it stands in the file now.
    uint64_t changeCounter() const;
    // Rises whenever the tag list may have changed: read from the file again
    // (after another open's writes), or a tag built or dropped here.
    uint64_t tagListVersion() const { return tagListVersion_; }
    // Pages kept in memory: 1024 (4 MiB) at first, at least 16.
    void setCacheCapacity(size_t pages);

    // Test seam: run by a reader that found the counter odd just before it
    // looks whether a writer holds the file's lock (false) and just after
    // (true), so that a test can end an update and begin the next around
    // that look. Null: nothing runs.
    static void SetWriterLookHook(void (*hook)(bool looked));

private:
    friend class NsxTree;
    friend class NsxCursor;

    struct TagState {
        NsxTagInfo info;
        NsxKeyCodec codec;
        uint32_t tagPage;
        uint32_t root;
    };
    // Cached pages lie each on one page of memory: a search through one
    // then needs one address translation, not two.
    struct PageFree {
        void operator()(uint8_t* bytes) const { ::operator delete[](bytes, std::align_val_t(pageSize)); }
    };
    struct CachedPage {
        uint32_t no;
        bool dirty;
        bool fresh;  // allocated in the current update: written before older pages
        std::unique_ptr<uint8_t[], PageFree> bytes;
        bool used = false;  // found again since it last reached the front
    };

    NsxFile(std::string path, int fd, bool readOnly);

    // Runs a reading operation against a consistent state of the file,
    // repeating it when another process wrote meanwhile.
    template <class F>
    auto reading(F&& operation) -> decltype(operation());

    // The counter once no writer is at work, with the marks of dead writers
    // looked for: NsxError when one is found (or an update was cut short).
    uint64_t stableCounter() const;
    [[gnu::noinline]] uint64_t settledCounter() const;
    void syncForRead();
    void loadState();
    void dropCache();
    bool writerActive() const;
    // Pauses the gather of another open of this file in this process, whose
    // lock would otherwise keep this one waiting.
    void releaseSameFile() const;
    // pauseGather for a waiter, which has no use for the failure.
    void pauseGatherLeavingFailure();
    void dropGather(bool tablesTouched);
    // After this open's changes could not be written: leaves the file
    // marked for every opener to build its tags again.
    void leaveMarkForRebuild();
    // Flushes the file for a mark just left in it.
    void keepMark();
    // The part of beginUpdate after the writer's lock is had.
    void startUpdate();
    // Whether another open's slot holds a mark its writer left behind; with
    // failedOnly, whether every such mark is a failed write's.
    bool deadIntent(bool* failedOnly = nullptr) const;
    // Throws for the marks deadIntent found: NsxMarkedError when only failed
    // writes left them, else the file is damaged.
    [[noreturn]] void deadMarks() const;
    void clearDeadIntents();
    // Whether a writer at work elsewhere (not this process's document) has
    // its mark in the file.
    bool markedWriterElsewhere() const;
    // Holding the writer's lock, waits (letting it go meanwhile) until no
    // such writer is left; NsxError past timeoutMs.
    void waitForMarkedWriters(int timeoutMs);
    void takeIntentSlot();
    void lockWriter();
    void unlockWriter();

    const TagState& tagState(std::string_view name) const;
    const TagState& existingTag(std::string_view name, NsxUpdate& update);
    // insert and remove: the entry of keyText and recNo in the tag, changed
    // by NsxTree::insert or NsxTree::remove inside one update.
    bool changeEntry(std::string_view tag, std::string_view keyText, uint32_t recNo,
                     bool (NsxTree::*change)(const uint8_t* entry));
    TagState* findTag(std::string_view name);
    void freeTag(const TagState& tag);
    // Changes whenever the tree pages may have changed: cursor paths of an
    // older version are found again by key.
    uint64_t stateVersion() const { return stateVersion_; }

    const uint8_t* readPage(uint32_t no);
    uint8_t* writablePage(uint32_t no);
    // A page number for new content: from the free list, else the file grows.
    uint32_t allocPage();
    // A zeroed cached page for new content at a number from allocPage.
    uint8_t* freshPage(uint32_t no);
    void freePage(uint32_t no);
    void writeDirect(uint32_t no, const uint8_t* bytes);
    CachedPage& cachePage(uint32_t no, bool load);
    void evictIfFull();
    void writeCached(CachedPage& page);
    // Writes the pages of dirty_ still dirty (only the fresh ones, or all),
    // in file order.
    void writeDirtyPages(bool freshOnly);
    static std::unique_ptr<NsxFile> make(const std::string& path, bool building, int waitForWritersMs = 0,
                                         bool besideOld = false);
    void markWriting();
    void writeHeader(uint64_t counter);
    // The header page's body with the odd counter of an update under way.
    void writeHeaderBody(uint64_t oddCounter);
    void preadPage(uint32_t no, uint8_t* into) const;
    void pwriteAll(const void* bytes, size_t size, uint64_t offset);
    void requireUpdate() const;
    // Out of line and cold: the checks on every page read stay a few compares.
    [[noreturn, gnu::cold]] void damaged(const char* what) const;

    std::string path_;
    int fd_;
    bool readOnly_;
    bool unflushed_ = false;  // written since the last flush
    uint64_t deferredIn_ = 0;  // the document scope that flushes it at its end
    const uint8_t* header_ = nullptr;  // page 0 mapped shared, read-only: the counter and the marks
    int intentSlot_ = -1;              // this open's slot, taken at its first mark
    int intentDepth_ = 0;
    // The last endIntent could not clear this open's mark although the tags
    // had followed their table: cleared at the close, should the file take
    // the byte then.
    bool markOwed_ = false;
    uint64_t device_ = 0, inode_ = 0;  // which file it is, to find other opens of it
    bool gatherJoined_ = false;  // gathering the scope's changes, in the gatherers
    bool gatherMarked_ = false;  // marked for them
    bool gatherLocked_ = false;  // holding the writer's lock, the update open
    bool gatherWrote_ = false;   // a pause wrote some of the gather's changes to the file
    uint64_t gatherSince_ = 0;  // when the gather began, in steady-clock milliseconds

    // State as of counter_.
    bool loaded_ = false;
    uint64_t counter_ = 0;
    uint64_t stateVersion_ = 0;  // rises on every reload and every own update
    uint64_t tagListVersion_ = 0;
    uint32_t pageCount_ = 1;
    uint32_t freeHead_ = 0;
    std::vector<TagState> tags_;

    // Update in progress.
    int updateDepth_ = 0;
    bool headerDirty_ = false;
    bool marked_ = false;  // the odd counter is on disk
    bool freedInUpdate_ = false;
    bool abandoned_ = false;
    // (page, next) of each page taken from the free list in this update.
    std::vector<std::pair<uint32_t, uint32_t>> takenFromFreeList_;

    size_t capacity_ = 1024;
    std::list<CachedPage> lru_;
    std::unordered_map<uint32_t, std::list<CachedPage>::iterator> cached_;
    std::vector<uint32_t> dirty_;  // pages made dirty in this update, in order
    std::vector<uint8_t> runBuffer_;  // neighbouring dirty pages, copied for one write
    // The cached pages found last, by page number modulo the table's size
    // (that of the default cache): a search's pages are mostly found here,
    // without the hash lookup.
    struct RecentPage {
        uint32_t no = UINT32_MAX;  // no page has that number
        // Found through this slot since the page last reached the front: a
        // hit marks it here, beside the number it reads anyway, instead of
        // in the page's list node, which it would otherwise have to fetch.
        bool used = false;
        uint8_t* bytes = nullptr;
        std::list<CachedPage>::iterator at;
    };
    std::array<RecentPage, 1024> recent_;
    // Puts a page into its slot; the page the slot held keeps its mark in its node.
    void remember(uint32_t no, std::list<CachedPage>::iterator at);
    void forgetRecent(uint32_t no);
};

// Holds an update open; an exception that leaves the scope before commit()
// abandons it.
class NsxUpdate {
public:
    explicit NsxUpdate(NsxFile& file) : file_(file) { file_.beginUpdate(); }
    ~NsxUpdate() {
        if (!done_) file_.abandonUpdate();
    }
    void commit() {
        done_ = true;
        file_.endUpdate();
    }
    NsxUpdate(const NsxUpdate&) = delete;
    NsxUpdate& operator=(const NsxUpdate&) = delete;

private:
    NsxFile& file_;
    bool done_ = false;
};

// Inline: a search reads a page per level, mostly one found among the recent.
inline const uint8_t* NsxFile::readPage(uint32_t no) {
    if (no == 0 || no >= pageCount_) damaged("a page number lies outside it");
    RecentPage& recent = recent_[no % recent_.size()];
    if (recent.no != no) return cachePage(no, true).bytes.get();
    recent.used = true;
    return recent.bytes;
}

template <class F>
auto NsxFile::reading(F&& operation) -> decltype(operation()) {
    if (updateDepth_ > 0) return operation();  // our own update: the cache is the truth
    for (;;) {
        syncForRead();
        const uint64_t seen = counter_;
        try {
            if constexpr (std::is_void_v<decltype(operation())>) {
                operation();
                if (changeCounter() == seen) return;
            } else {
                auto result = operation();
                if (changeCounter() == seen) return result;
            }
        } catch (const NsxError&) {
            if (changeCounter() == seen) throw;
        }
        loaded_ = false;  // another process wrote while we read: read again
    }
}

}  // namespace xb
