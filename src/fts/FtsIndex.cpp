/*
 * Keeps one full-text index in a PageFile: a key table of positions, a word directory from each
 * upper-cased word to its posting list, and the posting lists, all on the one file. Add, Delete
 * and Replace run inside write, which begins the file's write on first use and turns a failure
 * into a lasting failed_ code. Set reads under a ReadScope, intersects the positions matched by
 * each search word's prefix and stores them in matches_, which NextRec then hands out in order.
 * Close writes the word lists back and commits.
 */
#include "fts/FtsIndex.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fts/Results.h"
#include "fts/Words.h"

namespace fts {

// The three tables take *file_ in the initializer list, which is only valid because file_ is
// declared, and so built, before keys_, words_ and postings_.
FtsIndex::FtsIndex(std::unique_ptr<PageFile> file)
    : file_(std::move(file)), keys_(*file_), words_(*file_), postings_(*file_) {}

std::unique_ptr<FtsIndex> FtsIndex::Open(const std::string& path) {
    return std::unique_ptr<FtsIndex>(new FtsIndex(PageFile::Open(path)));
}

std::unique_ptr<FtsIndex> FtsIndex::Create(const std::string& path) {
    return std::unique_ptr<FtsIndex>(new FtsIndex(PageFile::Create(path)));
}

template <class Change>
int FtsIndex::write(Change change) {
    // Once a change has failed, every later change returns that same code without touching the
    // file.
    if (failed_) return failed_;
    file_->BeginWrite();  // raises before anything is changed
    try {
        return change();
    } catch (const Failure& f) {
        failed_ = f.code();
    } catch (const std::bad_alloc&) {
        failed_ = FtsErrNoMemory;
    }
    // Cached pages and the directory's working lists may hold half of a change, so both are
    // dropped and the writer lock is released. failed_ stays set, which leaves Close as the only
    // call that does anything.
    file_->Abandon();
    words_.ForgetWorkingLists();
    return failed_;
}

int FtsIndex::checkRange(int position) {
    // Positions run from 1 to positionCount: with 3 positions, 0 and 4 are out of range and 3 is
    // in range.
    if (position < 1 || static_cast<uint32_t>(position) > file_->header().positionCount) return FtsErrOutOfRange;
    return FtsOk;
}

void FtsIndex::changeWord(std::string_view word, uint32_t position, bool add) {
    // When no working list comes back, the word is skipped. The changed flag marks the list so
    // that WriteBack stores it.
    WordDirectory::ListRef working = words_.WorkingList(word, add);
    if (!working.list) return;
    if (add) postings_.Insert(*working.list, position);
    else postings_.Remove(*working.list, position);
    *working.changed = true;
}

void FtsIndex::addWords(uint32_t position, std::string_view key) {
    const std::string upper = UpperText(key);
    for (std::string_view word : DistinctWords(upper)) changeWord(word, position, true);
}

void FtsIndex::removeWords(uint32_t position, std::string_view key) {
    const std::string upper = UpperText(key);
    for (std::string_view word : DistinctWords(upper)) changeWord(word, position, false);
}

int FtsIndex::Add(const char* key) {
    if (!key) return FtsErrBadArgument;
    // strnlen stops one byte past the limit, so a longer key is measured as 1025 bytes and refused
    // without reading the rest of it.
    const std::string_view text(key, strnlen(key, FtsMaxKeyLengthBytes + 1));
    if (text.size() > FtsMaxKeyLengthBytes) return FtsErrKeyTooLong;
    return write([&] {
        const uint32_t position = keys_.Append(text);
        addWords(position, text);
        return static_cast<int>(position);
    });
}

int FtsIndex::Delete(int position) {
    if (position < 1) return FtsErrOutOfRange;
    return write([&] {
        // The range is checked inside write because positionCount is only current once BeginWrite
        // has refreshed the header.
        if (checkRange(position) != FtsOk) return FtsErrOutOfRange;
        const uint32_t at = static_cast<uint32_t>(position);
        // Deleting a position that is already deleted changes nothing and still returns the
        // position.
        if (keys_.Live(at)) {
            removeWords(at, keys_.Key(at));
            keys_.SetLive(at, false);
        }
        return position;
    });
}

int FtsIndex::Replace(const char* key, int position) {
    if (!key) return FtsErrBadArgument;
    const std::string_view text(key, strnlen(key, FtsMaxKeyLengthBytes + 1));
    if (text.size() > FtsMaxKeyLengthBytes) return FtsErrKeyTooLong;
    if (position < 1) return FtsErrOutOfRange;
    return write([&] {
        if (checkRange(position) != FtsOk) return FtsErrOutOfRange;
        const uint32_t at = static_cast<uint32_t>(position);
        const std::string newUpper = UpperText(text);
        const std::vector<std::string_view> newWords = DistinctWords(newUpper);
        if (keys_.Live(at)) {
            // Only the words that differ are touched.
            const std::string oldUpper = UpperText(keys_.Key(at));
            const std::vector<std::string_view> oldWords = DistinctWords(oldUpper);
            std::vector<std::string_view> gone, come;
            // set_difference needs both word lists sorted. For old "SMITH JOHN" and new "SMITH
            // JANE", gone holds JOHN and come holds JANE, and SMITH's list is left alone.
            std::set_difference(oldWords.begin(), oldWords.end(), newWords.begin(), newWords.end(),
                                std::back_inserter(gone));
            std::set_difference(newWords.begin(), newWords.end(), oldWords.begin(), oldWords.end(),
                                std::back_inserter(come));
            for (std::string_view word : gone) changeWord(word, at, false);
            for (std::string_view word : come) changeWord(word, at, true);
        } else {
            // A deleted position given a key again is live once more.
            for (std::string_view word : newWords) changeWord(word, at, true);
            keys_.SetLive(at, true);
        }
        // The stored key is replaced in both branches, so a later Replace or Delete removes the
        // words of this key.
        keys_.SetKey(at, text);
        return position;
    });
}

std::vector<uint32_t> FtsIndex::positionsWithPrefix(std::string_view prefix) {
    std::vector<PostingList> lists;
    // Words whose posting lists have emptied are left out, so a prefix that matches only such
    // words finds nothing.
    words_.ForEachWithPrefix(prefix, [&](const PostingList& list) {
        if (list.count > 0) lists.push_back(list);
    });
    std::vector<uint32_t> positions;
    if (lists.size() == 1) {
        postings_.Collect(lists[0], positions);
        return positions;
    }
    if (lists.empty()) return positions;
    // Several words: merge through a bitmap of the positions.
    const uint32_t limit = file_->header().positionCount;
    // One bit per position from 0 to positionCount. A position found under several words collapses
    // to one bit, and scanning the words in order yields ascending positions with no repeats. For
    // example, positions 5 and 70 set bit 5 of word 0 and bit 6 of word 1.
    std::vector<uint64_t> bits(limit / 64 + 1, 0);
    std::vector<uint32_t> one;
    for (const PostingList& list : lists) {
        one.clear();
        postings_.Collect(list, one);
        for (uint32_t p : one) bits[p >> 6] |= uint64_t(1) << (p & 63);
    }
    for (size_t w = 0; w < bits.size(); ++w) {
        // Clearing the lowest set bit on each step visits only the set bits, and the count of
        // trailing zeros gives each bit's index.
        for (uint64_t word = bits[w]; word != 0; word &= word - 1)
            positions.push_back(static_cast<uint32_t>(w * 64 + __builtin_ctzll(word)));
    }
    return positions;
}

std::vector<uint32_t> FtsIndex::search(std::string_view upperText) {
    std::vector<uint32_t> result;
    bool first = true;
    // Each word's matches are intersected with the running result, and set_intersection needs both
    // lists in ascending order. The loop stops as soon as nothing is left.
    for (std::string_view word : DistinctWords(upperText)) {
        std::vector<uint32_t> found = positionsWithPrefix(word);
        if (first) {
            result = std::move(found);
            first = false;
        } else {
            std::vector<uint32_t> both;
            std::set_intersection(result.begin(), result.end(), found.begin(), found.end(),
                                  std::back_inserter(both));
            result = std::move(both);
        }
        if (result.empty()) break;
    }
    return result;
}

int FtsIndex::Set(const char* text) {
    if (failed_) return failed_;
    // Old matches are cleared before any early return, so after a failed Set, NextRec returns 0.
    matches_.clear();
    nextMatch_ = 0;
    if (!text) return FtsErrBadArgument;
    PageFile::ReadScope scope(*file_);
    // A writing handle searches its own unwritten changes, so its working word lists are first
    // written back into its pages.
    if (file_->Writing()) words_.WriteBack();
    if (file_->header().liveCount == 0) return FtsErrNoKeys;
    const std::string upper = UpperText(text);
    // A text made only of blanks and punctuation has no words and is refused.
    if (SplitWords(upper).empty()) return FtsErrBadArgument;
    matches_ = search(upper);
    return FtsSearchReady;
}

int FtsIndex::NextRec() {
    // Returns 0 after the last match, and keeps returning 0 until the next Set.
    if (nextMatch_ >= matches_.size()) return 0;
    return static_cast<int>(matches_[nextMatch_++]);
}

int FtsIndex::NumRecs() {
    if (failed_) return failed_;
    PageFile::ReadScope scope(*file_);
    return static_cast<int>(file_->header().liveCount);
}

int FtsIndex::NumPositions() {
    if (failed_) return failed_;
    PageFile::ReadScope scope(*file_);
    return static_cast<int>(file_->header().positionCount);
}

int FtsIndex::Close() {
    if (failed_) {
        file_->Abandon();
        words_.ForgetWorkingLists();
        return failed_;
    }
    // The word lists are written into their pages before Commit, so the pages Commit writes
    // include them.
    if (file_->Writing()) words_.WriteBack();
    file_->Commit();
    return FtsOk;
}

}  // namespace fts
