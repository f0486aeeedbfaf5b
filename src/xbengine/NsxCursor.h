#pragma once
// A position in one tag of an index file, moving in the tag's order
// (descending tags included). The cursor remembers its entry, not only its
// place in the pages, so after any change to the file, by this process or
// another, it finds its way back by (key, record number) and moves on from
// there.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "xbengine/NsxFile.h"
#include "xbengine/NsxTree.h"

namespace xb {

class NsxCursor {
public:
    // Throws NsxError when the file has no such tag. The cursor starts
    // before the first entry; it shows only the first entry of each key when
    // the tag is unique (see setUniqueView).
    NsxCursor(NsxFile& file, std::string_view tagName);

    const std::string& tagName() const { return tagName_; }
    // The tag's key type ('C', 'N' or 'D') as of the last move.
    char keyType() const { return codec_.keyType(); }

    // Each is true when the cursor stands on an entry afterwards.
    bool first();
    bool last();
    // From before the first entry, next goes to the first; from after the
    // last, prev goes to the last. Moving past either end leaves the cursor
    // off that end.
    bool next();
    bool prev();

    // Stands on the first entry whose key, compared over the search text's
    // length, is at or after the text in the tag's order (exact: the text
    // padded to the key length). Numeric tags read the text as a number.
    // True when that entry's key matches; false with the cursor on the next
    // greater key, or off the end. number (when given) hears the number a
    // numeric tag read from the text, so that the caller need not read it
    // again.
    bool seek(std::string_view text, bool exact = false, NumberText* number = nullptr);
    // Stands on the last entry whose key, compared in the same way, is at or
    // before the text (the upper end of a scope). True when it matches.
    bool seekLast(std::string_view text, bool exact = false);
    // Stands on the entry (keyText, recNo), or the next one after where it
    // would be. True when the entry itself is there.
    bool position(std::string_view keyText, uint32_t recNo);

    bool onEntry() const { return where_ == Where::On; }
    bool bof() const { return where_ == Where::Bof; }
    bool eof() const { return where_ == Where::Eof; }
    // The current entry's key text (numbers as the shortest text that reads
    // back the same) and record number; empty and 0 off the entries.
    std::string key() const;
    uint32_t recNo() const;
    // Whether the cursor stands on the entry (keyText, recNo).
    bool isAt(std::string_view keyText, uint32_t recNo) const;
    // The current key against a search text compared as seek compares it:
    // below zero when the key comes first in the tag's order. Off the
    // entries the cursor compares after every text.
    int compareKey(std::string_view text, bool exact) const;

    // Whether the cursor stands, since the last seek, on the entry of record
    // recNo whose key is the whole key that seek looked for with this text.
    bool onSoughtEntry(std::string_view text, bool exact, uint32_t recNo) const {
        return soughtRecNo_ == recNo && recNo != 0 && exact == searchExact_ && isSearchText(text);
    }
    // How many seeks the cursor has made: a caller tells by it whether the
    // last seek is still the one it made.
    uint64_t seekCount() const { return seeks_; }
    // Whether, since the last seek, the key it sought whole is stored as
    // these very bytes (a character key as long as they are).
    bool soughtKeyIs(std::string_view bytes) const {
        return soughtRecNo_ != 0 && codec_.keyType() == 'C' && !codec_.descending() &&
               bytes.size() == size_t(codec_.keyBytes()) && nsxSameBytes(searchBytes_, bytes.data(), bytes.size());
    }

    // Told of the record number of the entry a seek lands on, before the
    // seek has finished its checks (a hint: the seek may still move on).
    void setLandingHint(std::function<void(uint32_t recNo)> hint) { landingHint_ = std::move(hint); }

    // Whether only the first entry (lowest record number) of each key shows.
    bool uniqueView() const { return uniqueView_; }
    void setUniqueView(bool on) { uniqueView_ = on; }

private:
    enum class Where { Bof, On, Eof };
    // An entry's bytes, held without an allocation or a string's upkeep:
    // every move copies one.
    class EntryBytes {
    public:
        const uint8_t* data() const { return bytes_; }
        size_t size() const { return size_; }
        void assign(const uint8_t* bytes, size_t size) {
            std::memcpy(bytes_, bytes, size);
            size_ = size;
        }
        void clear() { size_ = 0; }

    private:
        uint8_t bytes_[nsxMaxKeyLength + 4];
        size_t size_ = 0;
    };

    template <class F>
    bool move(F&& find);
    // The search lands on the entry, or off the entries when there is none.
    Where land(const uint8_t* entry, Where otherwise);
    const uint8_t* firstOfKey(NsxTree& tree, const uint8_t* entry, NsxTree::Path& path,
                              const NsxKeyCodec& codec) const;
    bool pathValid() const;
    NsxTree::Path& takePath();
    // The tag's state in the file, looked up again only when the file's
    // state has changed since.
    const NsxFile::TagState& tag();

    NsxFile& file_;
    std::string tagName_;
    NsxKeyCodec codec_;
    bool uniqueView_;
    std::function<void(uint32_t)> landingHint_;
    Where where_ = Where::Bof;
    EntryBytes entry_;  // stored key and record number
    NsxTree::Path path_;
    uint64_t pathVersion_ = 0;
    const NsxFile::TagState* tag_ = nullptr;
    uint64_t tagVersion_ = 0;
    const uint8_t* landed_ = nullptr;  // the entry a search landed on, in the page cache
    NsxTree::Path scratchPath_;
    // The last seek's text and its bytes, so that comparing the entry found
    // with the same text again needs no second encoding. The text is kept
    // where it fits the room; a longer one, rare in a key, is encoded again.
    static constexpr size_t searchTextRoom = 64;
    char searchText_[searchTextRoom];
    size_t searchTextSize_ = 0;
    bool searchTextKept_ = false;
    bool isSearchText(std::string_view text) const {
        return searchTextKept_ && text.size() == searchTextSize_ &&
               nsxSameBytes(text.data(), searchText_, text.size());
    }
    bool searchExact_ = false;
    size_t searchSize_ = 0;
    uint8_t searchBytes_[nsxMaxKeyLength];
    // The record of the entry that seek landed on, when that entry holds the
    // whole key sought; 0 otherwise, and after any other move.
    uint32_t soughtRecNo_ = 0;
    uint64_t seeks_ = 0;
};

// Whether a tag of the index file at path holds an entry of record recNo;
// false when the file does not open. Walks every tag whole: for judging a
// damaged table, never at every open.
bool IndexNamesRecord(const std::string& path, uint32_t recNo);

// Whether the first or the last entry of a tag of the index file at path
// names a record past count: an index taken after records its table does not
// hold (a copy of the table made before they were added, of the index
// after). The newest record ends its number tag, so that the tag would be
// numbered from is judged; a descent to each end, cheap at every open.
// False when the file does not open.
bool IndexEndsPastCount(const std::string& path, uint32_t count);

}  // namespace xb
