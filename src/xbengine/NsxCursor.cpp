#include "xbengine/NsxCursor.h"

#include <cstring>

namespace xb {

NsxCursor::NsxCursor(NsxFile& file, std::string_view tagName)
    : file_(file),
      tagName_(nsxTagName(tagName)),
      codec_(file.reading([&] { return file.tagState(tagName).codec; })),
      uniqueView_(file.tag(tagName).unique) {}

// Runs a search against a consistent state of the file and takes its
// result. The search works in scratch space, since it may run again when
// another process wrote meanwhile; the entry it lands on stays in the page
// cache until it is taken, since nothing reads a page in between.
template <class F>
bool NsxCursor::move(F&& find) {
    searchSize_ = 0;  // a seek sets them again, with the codec it moved by
    soughtRecNo_ = 0;
    const NsxFile::TagState* state = nullptr;  // as of the search that counted
    const Where where = file_.reading([&] {
        state = &tag();
        NsxTree tree(file_, *state);
        return find(tree, state->codec);
    });
    codec_ = state->codec;
    where_ = where;
    if (where == Where::On) {
        entry_.assign(landed_, size_t(codec_.entryBytes()));
        path_.swap(scratchPath_);
    } else {
        entry_.clear();
        path_.clear();
    }
    pathVersion_ = file_.stateVersion();
    return where == Where::On;
}

NsxCursor::Where NsxCursor::land(const uint8_t* entry, Where otherwise) {
    if (!entry) return otherwise;
    landed_ = entry;
    return Where::On;
}

// Moves a path from an entry to the first entry of its key.
const uint8_t* NsxCursor::firstOfKey(NsxTree& tree, const uint8_t* entry, NsxTree::Path& path,
                                     const NsxKeyCodec& codec) const {
    uint8_t key[nsxMaxKeyLength];
    std::memcpy(key, entry, codec.keyBytes());
    // The key is in the tree, so only a damaged tree can miss it.
    const uint8_t* first = tree.lowerBound({key, size_t(codec.keyBytes()), false}, path);
    if (!first) file_.damaged("its entries are out of order");
    return first;
}

const NsxFile::TagState& NsxCursor::tag() {
    if (!tag_ || tagVersion_ != file_.stateVersion()) {
        tag_ = &file_.tagState(tagName_);
        tagVersion_ = file_.stateVersion();
    }
    return *tag_;
}

bool NsxCursor::pathValid() const {
    return where_ == Where::On && pathVersion_ == file_.stateVersion() && !path_.empty();
}

// The path moves into scratch space instead of being copied. Until the move
// is taken the cursor has none: should the step fail, or run again after
// another process wrote, the entry is found again by its key.
NsxTree::Path& NsxCursor::takePath() {
    scratchPath_.swap(path_);
    path_.clear();
    return scratchPath_;
}

bool NsxCursor::first() {
    return move([&](NsxTree& tree, const NsxKeyCodec&) { return land(tree.first(scratchPath_), Where::Eof); });
}

bool NsxCursor::last() {
    return move([&](NsxTree& tree, const NsxKeyCodec& codec) {
        NsxTree::Path& path = scratchPath_;
        const uint8_t* entry = tree.last(path);
        if (entry && uniqueView_) entry = firstOfKey(tree, entry, path, codec);
        return land(entry, Where::Bof);
    });
}

bool NsxCursor::next() {
    if (where_ == Where::Eof) return false;
    if (where_ == Where::Bof) return first();
    return move([&](NsxTree& tree, const NsxKeyCodec& codec) {
        NsxTree::Path& path = scratchPath_;
        const uint8_t* entry;
        if (entry_.size() != size_t(codec.entryBytes()))
            entry = tree.first(path);  // the tag was rebuilt with another key layout
        else if (uniqueView_)
            entry = tree.lowerBound({entry_.data(), size_t(codec.keyBytes()), true}, path);
        else if (pathValid())
            entry = tree.next(takePath());
        else
            entry = tree.lowerBound({entry_.data(), entry_.size(), true}, path);
        return land(entry, Where::Eof);
    });
}

bool NsxCursor::prev() {
    if (where_ == Where::Bof) return false;
    if (where_ == Where::Eof) return last();
    return move([&](NsxTree& tree, const NsxKeyCodec& codec) {
        NsxTree::Path& path = scratchPath_;
        const uint8_t* entry;
        if (entry_.size() != size_t(codec.entryBytes())) {
            entry = tree.last(path);
        } else if (uniqueView_ || !pathValid()) {
            // Step back from the first entry of this key (unique) or from
            // where this entry is or would be.
            const size_t size = uniqueView_ ? size_t(codec.keyBytes()) : entry_.size();
            entry = tree.lowerBound({entry_.data(), size, false}, path) ? tree.prev(path) : tree.last(path);
        } else {
            entry = tree.prev(takePath());
        }
        if (entry && uniqueView_) entry = firstOfKey(tree, entry, path, codec);
        // Searches in a damaged tree may land anywhere; stepping back must
        // go back, or a walk could go in circles.
        const size_t compared = uniqueView_ ? size_t(codec.keyBytes()) : entry_.size();
        if (entry && entry_.size() == size_t(codec.entryBytes()) && std::memcmp(entry, entry_.data(), compared) >= 0)
            file_.damaged("its entries are out of order");
        return land(entry, Where::Bof);
    });
}

bool NsxCursor::seek(std::string_view text, bool exact, NumberText* number) {
    move([&](NsxTree& tree, const NsxKeyCodec& codec) {
        const size_t size = codec.encodeSearch(text, exact, searchBytes_, number);
        searchSize_ = size;
        const uint8_t* entry = tree.lowerBound({searchBytes_, size, false}, scratchPath_);
        if (!entry) return Where::Eof;
        if (landingHint_) landingHint_(nsxGetRecNo(entry + codec.keyBytes()));
        return land(entry, Where::Eof);
    });
    // Compared in the entry taken, with the search's own codec.
    const bool matched = onEntry() && nsxSameBytes(entry_.data(), searchBytes_, searchSize_);
    searchTextKept_ = text.size() <= searchTextRoom;
    if (searchTextKept_) {
        std::memcpy(searchText_, text.data(), text.size());
        searchTextSize_ = text.size();
    }
    searchExact_ = exact;
    soughtRecNo_ = matched && searchSize_ == size_t(codec_.keyBytes()) ? recNo() : 0;
    ++seeks_;
    return matched;
}

bool NsxCursor::seekLast(std::string_view text, bool exact) {
    bool matched = false;
    move([&](NsxTree& tree, const NsxKeyCodec& codec) {
        uint8_t wanted[nsxMaxKeyLength];
        const size_t size = codec.encodeSearch(text, exact, wanted);
        NsxTree::Path& path = scratchPath_;
        const uint8_t* entry = tree.lowerBound({wanted, size, true}, path) ? tree.prev(path) : tree.last(path);
        matched = entry && std::memcmp(entry, wanted, size) == 0;
        if (entry && uniqueView_) entry = firstOfKey(tree, entry, path, codec);
        return land(entry, Where::Bof);
    });
    return matched;
}

bool NsxCursor::position(std::string_view keyText, uint32_t recNo) {
    bool matched = false;
    move([&](NsxTree& tree, const NsxKeyCodec& codec) {
        uint8_t wanted[nsxMaxKeyLength + 4];
        codec.encodeKey(keyText, wanted);
        nsxPutRecNo(wanted + codec.keyBytes(), recNo);
        const size_t size = codec.entryBytes();
        NsxTree::Path& path = scratchPath_;
        const uint8_t* entry = tree.lowerBound({wanted, size, false}, path);
        matched = entry && std::memcmp(entry, wanted, size) == 0;
        return land(entry, Where::Eof);
    });
    return matched;
}

std::string NsxCursor::key() const {
    if (where_ != Where::On) return {};
    return codec_.decodeKey(entry_.data());
}

bool NsxCursor::isAt(std::string_view keyText, uint32_t recNo) const {
    return where_ == Where::On && entry_.size() == size_t(codec_.entryBytes()) && this->recNo() == recNo &&
           codec_.isKeyOf(entry_.data(), keyText);
}

int NsxCursor::compareKey(std::string_view text, bool exact) const {
    if (where_ != Where::On || entry_.size() != size_t(codec_.entryBytes())) return 1;
    if (searchSize_ > 0 && exact == searchExact_ && isSearchText(text))
        return std::memcmp(entry_.data(), searchBytes_, searchSize_);
    uint8_t wanted[nsxMaxKeyLength];
    const size_t size = codec_.encodeSearch(text, exact, wanted);
    return std::memcmp(entry_.data(), wanted, size);
}

uint32_t NsxCursor::recNo() const {
    if (where_ != Where::On) return 0;
    return nsxGetRecNo(entry_.data() + codec_.keyBytes());
}

bool IndexNamesRecord(const std::string& path, uint32_t recNo) {
    try {
        const auto file = NsxFile::Open(path, true);
        for (const NsxTagInfo& tag : file->tags()) {
            NsxCursor cursor(*file, tag.name);
            for (bool on = cursor.first(); on; on = cursor.next())
                if (cursor.recNo() == recNo)
                    return true;
        }
    } catch (const NsxError&) {
        // Not an index that can be read: it names nothing.
    }
    return false;
}

bool IndexEndsPastCount(const std::string& path, uint32_t count) {
    try {
        const auto file = NsxFile::Open(path, true);
        for (const NsxTagInfo& tag : file->tags()) {
            NsxCursor cursor(*file, tag.name);
            if ((cursor.first() && cursor.recNo() > count) || (cursor.last() && cursor.recNo() > count))
                return true;
        }
    } catch (const NsxError&) {
        // Not an index that can be read: the index check at the open rebuilds it.
    }
    return false;
}

}  // namespace xb
