#include "xbengine/TagOrder.h"

#include <cstring>

namespace xb {

TagOrder::TagOrder(NsxFile& file, const std::string& tagName, Expression& key, bool unique, const TagScope& scope,
                   const Settings& settings, RecordTest visible)
    : cursor_(file, tagName),
      key_(key),
      bareField_(key.BareField()),
      unique_(unique),
      scope_(scope),
      settings_(settings),
      visible_(std::move(visible)) {
    // Unique keys are shown by this order itself, record visibility included.
    cursor_.setUniqueView(false);
}

bool TagOrder::belowScope() const { return scope_.hasLow && cursor_.compareKey(scope_.low, false) < 0; }

bool TagOrder::aboveScope() const { return scope_.hasHigh && cursor_.compareKey(scope_.high, false) > 0; }

uint32_t TagOrder::landForward() {
    if (cursor_.onEntry() && belowScope())
        cursor_.seek(scope_.low, false);
    // Every walk forward starts on the first entry of a key, so the first
    // visible entry met is the first visible record of its key.
    for (;;) {
        if (!cursor_.onEntry() || aboveScope())
            return 0;
        if (!unique_ || visible_(cursor_.recNo()))
            return cursor_.recNo();
        cursor_.next();
    }
}

void TagOrder::toPreviousKey(const std::string& keyText) {
    cursor_.seek(keyText, true);
    cursor_.setUniqueView(true);
    cursor_.prev();
    cursor_.setUniqueView(false);
}

uint32_t TagOrder::landBackward() {
    if (cursor_.onEntry() && aboveScope())
        cursor_.seekLast(scope_.high, false);
    for (;;) {
        if (!cursor_.onEntry() || belowScope())
            return 0;
        if (!unique_)
            return cursor_.recNo();
        const std::string keyText = cursor_.key();
        for (cursor_.seek(keyText, true); cursor_.onEntry() && cursor_.compareKey(keyText, true) == 0;
             cursor_.next())
            if (visible_(cursor_.recNo()))
                return cursor_.recNo();
        toPreviousKey(keyText);
    }
}

bool TagOrder::sync(const RecordView& current, std::string& keyText) {
    if (writes_ && *writes_ == seenWrites_ && cursor_.onEntry() && cursor_.recNo() == current.recNo) {
        if (unique_)
            keyText = cursor_.key();
        return true;
    }
    keyText = key_.KeyText(current, settings_);
    if (cursor_.isAt(keyText, current.recNo))
        return true;
    return cursor_.position(keyText, current.recNo);
}

uint32_t TagOrder::First() {
    ready();
    if (scope_.hasLow)
        cursor_.seek(scope_.low, false);
    else
        cursor_.first();
    return done(landForward());
}

uint32_t TagOrder::Last() {
    ready();
    if (scope_.hasHigh)
        cursor_.seekLast(scope_.high, false);
    else
        cursor_.last();
    return done(landBackward());
}

uint32_t TagOrder::Next(const RecordView& current) {
    ready();
    std::string keyText;
    const bool on = sync(current, keyText);
    if (unique_) {
        // Past every other record of the current key.
        if (cursor_.onEntry() && cursor_.compareKey(keyText, true) == 0) {
            cursor_.setUniqueView(true);
            cursor_.next();
            cursor_.setUniqueView(false);
        }
    } else if (on) {
        cursor_.next();
    }
    return done(landForward());
}

uint32_t TagOrder::Prior(const RecordView& current) {
    ready();
    std::string keyText;
    sync(current, keyText);
    // The cursor stands on the current entry or just after where it would be.
    if (unique_ && cursor_.onEntry() && cursor_.compareKey(keyText, true) == 0)
        toPreviousKey(keyText);
    else
        cursor_.prev();
    return done(landBackward());
}

uint32_t TagOrder::SeekFirst(std::string_view text, bool exact) {
    ready();
    NumberText number;
    cursor_.seek(text, exact, &number);
    // Made after the search, while the record it found is on its way.
    noteSoughtNumber(number);
    soughtNumberSeek_ = cursor_.seekCount();
    return done(landForward());
}

bool TagOrder::KeyMatches(const RecordView& record, std::string_view text, bool exact) {
    ready();
    // Standing where the seek with this text landed, on this record's entry
    // holding the whole key sought: the record has that key when its own
    // text is the key. The check stays short, as it waits for the record's
    // bytes and the next move waits for it.
    if (cursor_.onSoughtEntry(text, exact, record.recNo) && ownTextIsSoughtKey(record))
        return true;
    return recordKeyMatches(record, text, exact);
}

bool TagOrder::recordKeyMatches(const RecordView& record, std::string_view text, bool exact) {
    std::string_view own;
    const bool plain = ownKeyText(record, &own);
    if (!(plain && cursor_.isAt(own, record.recNo))) {
        const std::string keyText = key_.KeyText(record, settings_);
        if (!cursor_.isAt(keyText, record.recNo) && !cursor_.position(keyText, record.recNo))
            return false;  // the record is not in the tag
    }
    return cursor_.compareKey(text, exact) == 0;
}

const FieldInfo* TagOrder::bareFieldText(const RecordView& record, std::string_view* text) const {
    const FieldInfo* field = bareField_;
    if (!field || !record.buffer || field->offset < 0 || field->width <= 0)
        return nullptr;
    *text = std::string_view(record.buffer + field->offset, static_cast<size_t>(field->width));
    return field;
}

bool TagOrder::ownKeyText(const RecordView& record, std::string_view* text) const {
    const FieldInfo* field = bareFieldText(record, text);
    if (!field)
        return false;
    if (field->type == 'C')
        return cursor_.keyType() == 'C';
    if (field->type != 'N' || cursor_.keyType() != 'N')
        return false;
    // Such a text is the key text's number itself: both read as the same
    // double, and its key text prints that double back to the same digits.
    const NumberText number = NsxKeyCodec::readNumber(*text);
    return number.decimals == field->decimals && !number.plain.empty() &&
           number.plain.data() + number.plain.size() == text->data() + text->size();
}

void TagOrder::noteSoughtNumber(const NumberText& number) {
    soughtNumberWidth_ = 0;
    const FieldInfo* field = bareField_;
    if (!field || field->type != 'N')
        return;
    const size_t width = static_cast<size_t>(field->width);
    if (number.plain.empty() || number.plain.size() > width || width > soughtNumberRoom ||
        number.decimals != field->decimals)
        return;
    std::memset(soughtNumberField_, ' ', soughtNumberRoom);
    std::memcpy(soughtNumberField_ + width - number.plain.size(), number.plain.data(), number.plain.size());
    soughtNumberWidth_ = width;
}

bool TagOrder::ownTextIsSoughtKey(const RecordView& record) const {
    std::string_view own;
    const FieldInfo* field = bareFieldText(record, &own);
    if (!field)
        return false;
    if (field->type == 'C')
        return cursor_.soughtKeyIs(own);
    // A number field holding the text sought as the table writes numbers
    // has the key the seek looked for: no need to read the number.
    // (The cursor's last seek is the one this field's bytes were made for.)
    return field->type == 'N' && cursor_.keyType() == 'N' && cursor_.seekCount() == soughtNumberSeek_ &&
           own.size() == soughtNumberWidth_ && nsxSameBytes(own.data(), soughtNumberField_, own.size());
}

bool TagOrder::CountEntries(uint32_t* count) {
    ready();
    if (unique_)
        return false;
    uint32_t n = 0;
    for (uint32_t rec = First(); rec != 0; rec = landForward()) {
        ++n;
        cursor_.next();
    }
    *count = n;
    return true;
}

bool TagOrder::EntryPosition(const RecordView& current, uint32_t* position) {
    ready();
    if (unique_)
        return false;
    const std::string keyText = key_.KeyText(current, settings_);
    uint32_t n = 0;
    for (uint32_t rec = First(); rec != 0; rec = landForward()) {
        ++n;
        if (cursor_.isAt(keyText, current.recNo)) {
            *position = n;
            return true;
        }
        cursor_.next();
    }
    *position = 0;
    return true;
}

}  // namespace xb
