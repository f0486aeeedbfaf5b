// Index orders, their descriptions, key texts, key searches and ranges.
#include <cstring>

#include "base/SysUtils.h"
#include "os/Paths.h"
#include "xbase/EngineGlue.h"
#include "xbase/GlueCursor.h"
#include "xbase/IndexKeys.h"
#include "xbengine/ExprCalls.h"
#include "xbengine/XbEngine.h"

namespace {

// The engine's record buffer holds a caller's record for the time of a key
// computation and gets its own back afterwards.
class TBufferSwap {
public:
    // Saves RecordSize bytes of the engine's buffer, then copies the caller's record over them. A
    // null engine buffer leaves both untouched, and the destructor then does nothing. RecBuf must
    // hold at least RecordSize bytes.
    TBufferSwap(const TDbiWorkArea& Area, const uint8_t* RecBuf)
        : engine_(reinterpret_cast<char*>(xb_SysProp(XB_SP_RECORD_BUFFER, 0))),
          size_(static_cast<size_t>(Area.RecordSize)) {
        if (!engine_)
            return;
        saved_.assign(engine_, engine_ + size_);
        std::memcpy(engine_, RecBuf, size_);
    }
    // Puts the engine's own record back on every way out of the scope.
    ~TBufferSwap() {
        if (engine_)
            std::memcpy(engine_, saved_.data(), size_);
    }
    TBufferSwap(const TBufferSwap&) = delete;
    TBufferSwap& operator=(const TBufferSwap&) = delete;

private:
    char* engine_;
    size_t size_;
    std::vector<char> saved_;
};

// The current order's key text over the record in the engine's buffer:
// numbers as their trimmed str() text, logicals as .T./.F.
std::string currentKeyText() {
    // The type of the key expression chooses the text form. A numeric key goes through
    // LTRIM(STR(key, 19)), so the value 42 yields "42" rather than a padded number.
    std::string expression = xb_IndexKey();
    switch (xb_EvalTest(expression.c_str())) {
    case XB_EXPR_NUMERIC: return xb_EvalString(("LTRIM(STR(" + expression + ", 19))").c_str());
    case XB_EXPR_LOGICAL: return xb_EvalLogical(expression.c_str()) ? ".T." : ".F.";
    default: return xb_EvalString(expression.c_str());
    }
}

// The fields of the current order's key, by number; empty for an expression key.
std::vector<int> currentKeyFields() {
    // Field numbers are resolved by the engine's own numbering of field names.
    return keyFieldsOf(xb_IndexKey(), [](const std::string& name) { return xb_FieldNum(name.c_str()); });
}

// The key text of a record buffer, cut to the first FieldCount key fields.
std::string keyOfBuffer(const TDbiWorkArea& Area, const uint8_t* RecBuf, uint16_t FieldCount) {
    std::string key;
    {
        // This block closes right after the key text is taken, so the engine has its own record
        // back before the widths are read.
        TBufferSwap swap(Area, RecBuf);
        key = currentKeyText();
    }
    // The width of each key field, in key order, lets PartialKey cut the text at field boundaries.
    // ExtractKey passes 0 here when it wants the record's key.
    std::vector<int> widths;
    for (int field : currentKeyFields())
        widths.push_back(xb_FieldWidth(field));
    return PartialKey(key, widths, FieldCount);
}

// 0 means all fields, and an expression key has no fields, so it is never partial. Example: for a
// key of three fields, 2 gives true, while 0 and 3 give false.
bool isPartialKey(uint16_t FieldCount) {
    return FieldCount > 0 && FieldCount < currentKeyFields().size();
}

// Example: "dir/cust.ntx" becomes "cust", so a tag name matches an index file name whatever its
// folder or extension.
std::string nameWithoutExtension(const std::string& Name) {
    std::string file = os::ExtractFileName(Name);
    return file.substr(0, file.size() - os::ExtractFileExt(file).size());
}

// Describes whatever order is currently selected in the engine. Callers switch orders around it.
void describeCurrentOrder(IDXDesc& Desc) {
    int order = xb_IndexOrd();
    Desc = IDXDesc{};
    Desc.szName = xb_IndexName(order);
    Desc.iIndexId = static_cast<uint16_t>(order);
    Desc.szTagName = xb_TagName(order);
    Desc.bDescending = xb_SysProp(XB_SP_DESCENDING, order) >= 1;
    int type = xb_IndexType();
    Desc.bUnique = type == XB_ORDER_UNIQUE || type == XB_ORDER_UNIQUE_CONDITIONAL;
    Desc.bSubset = type == XB_ORDER_CONDITIONAL || type == XB_ORDER_UNIQUE_CONDITIONAL;
    if (Desc.bSubset)
        Desc.szKeyCond = xb_IndexCondition();
    Desc.bMaintained = true;
    // A fixed key length, not measured from the order.
    Desc.iKeyLen = 255;
    std::string expression = xb_IndexKey();
    // Case-insensitivity is inferred from the text alone: any UPPER in the expression, in any
    // letter case, marks the order.
    Desc.bCaseInsensitive = UpperCase(expression).find("UPPER") != std::string::npos;
    std::vector<int> fields = currentKeyFields();
    // A key that is an expression, or that has more fields than aiKeyFld holds, is described by
    // its expression text. Only keys made of plain fields list field numbers.
    if (fields.empty() || fields.size() > Desc.aiKeyFld.size()) {
        Desc.bExpIdx = true;
        Desc.szKeyExp = expression;
        return;
    }
    Desc.iFldsInKey = static_cast<uint16_t>(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        Desc.aiKeyFld[i] = static_cast<uint16_t>(fields[i]);
}

// The engine's soft-seek and exact settings, put back when this goes.
class TSeekSettings {
public:
    // Captures the engine's settings when constructed and restores them when destroyed. SetToKey's
    // seek settings therefore last only for that call, whichever return it takes.
    TSeekSettings() : softSeek_(xb_SysProp(XB_SP_SOFTSEEK, 0)), exact_(xb_SysProp(XB_SP_EXACT, 0)) {}
    ~TSeekSettings() {
        xb_SysProp(XB_SP_SET_SOFTSEEK, softSeek_);
        xb_SysProp(XB_SP_SET_EXACT, exact_);
    }
    void Set(bool softSeek, bool exact) {
        xb_SysProp(XB_SP_SET_SOFTSEEK, softSeek ? XB_ON : XB_OFF);
        xb_SysProp(XB_SP_SET_EXACT, exact ? XB_ON : XB_OFF);
    }
    TSeekSettings(const TSeekSettings&) = delete;
    TSeekSettings& operator=(const TSeekSettings&) = delete;

private:
    intptr_t softSeek_, exact_;
};

}  // namespace

// A null or empty tag returns to record-number order. The index file name is ignored.
DBIResult TEngineGlue::SwitchToIndex(hDBICur& hCursor, const char*, const char* pszTagName, uint16_t, bool) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    std::string tag = pszTagName ? pszTagName : "";
    if (tag.empty()) {
        xb_SetOrder(XB_RECORD_ORDER);
        return DBIERR_NONE;
    }
    std::string name = os::ExtractFileName(tag);
    if (xb_SysProp(XB_SP_INDEX_KIND, 0) == XB_DRIVER_NTX) {
        // Each order of an NTX table is an index file, named as its tag.
        for (int order = 1;; ++order) {
            std::string tagName = xb_TagName(order);
            if (tagName.empty())
                break;
            // Names are compared without folder or extension. If no tag matches, the order stays
            // as it was and the call still succeeds.
            if (SameText(nameWithoutExtension(tagName), nameWithoutExtension(name))) {
                xb_SetOrder(order);
                break;
            }
        }
        return DBIERR_NONE;
    }
    xb_SetOrder(xb_TagArea(name.c_str()));
    return DBIERR_NONE;
}

DBIResult TEngineGlue::GetIndexDesc(hDBICur hCursor, uint16_t iIndexSeqNo, IDXDesc* pIdxDesc) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // Seq number 0 describes the current order. Any other value switches to that order for now,
    // and the order that xb_SetOrder returns is restored afterwards. -1 marks that no switch was
    // made.
    int previous = iIndexSeqNo == 0 ? -1 : xb_SetOrder(iIndexSeqNo);
    // Order 0 is record-number order, which has no description.
    DBIResult status = xb_IndexOrd() == 0 ? DBIERR_NOINDEXORDER : DBIERR_NONE;
    if (status == DBIERR_NONE && pIdxDesc)
        describeCurrentOrder(*pIdxDesc);
    if (previous >= 0)
        xb_SetOrder(previous);
    return status;
}

DBIResult TEngineGlue::GetIndexDescs(hDBICur hCursor, std::vector<IDXDesc>& Descs) {
    Descs.clear();
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // Describes orders 1 through the tag count by selecting each in turn, then restores the order
    // that was current.
    int tags = static_cast<int>(xb_SysProp(XB_SP_TAG_COUNT, 0));
    int previous = xb_IndexOrd();
    for (int order = 1; order <= tags; ++order) {
        xb_SetOrder(order);
        Descs.emplace_back();
        describeCurrentOrder(Descs.back());
    }
    xb_SetOrder(previous);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::OpenIndex(hDBICur, const char*, uint16_t) { return DBIERR_NONE; }

DBIResult TEngineGlue::ExtractKey(hDBICur hCursor, const uint8_t* pRecBuf, std::string& Key) {
    Key.clear();
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (xb_IndexOrd() == 0)
        return DBIERR_NOINDEXORDER;
    // With a record buffer, the key is computed from the caller's record. Without one, it is the
    // engine's key of the current record.
    Key = pRecBuf ? keyOfBuffer(*cursor, pRecBuf, 0) : std::string(xb_KeyData());
    return DBIERR_NONE;
}

DBIResult TEngineGlue::SetToKey(hDBICur hCursor, DBISearchCond eSearchCond, bool bDirectKey, uint16_t iFields,
                                uint16_t iLen, const uint8_t* pKey) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    if (xb_IndexOrd() == 0)
        return DBIERR_NOINDEXORDER;
    std::string key;
    // A direct key is key text, cut to iLen when iLen is given and shorter. Otherwise pKey is a
    // record buffer, and the key is taken from its first iFields key fields.
    if (bDirectKey) {
        key = pKey ? reinterpret_cast<const char*>(pKey) : "";
        if (iLen > 0 && iLen < key.size())
            key.resize(iLen);
    } else if (pKey) {
        xb_Commit();
        key = keyOfBuffer(*cursor, pKey, iFields);
    }
    // Saved so that a failed exact search with a direct key can put the cursor back.
    int recNo = xb_RecNo();
    bool atEnd = xb_Eof() != 0;
    TSeekSettings settings;
    switch (eSearchCond) {
    case keySEARCHEQ:
        // A key of fewer fields than the order's finds the first record it begins.
        settings.Set(false, !isPartialKey(iFields));
        break;
    // Greater-than is a soft seek on the key that nextKey makes from the given one.
    case keySEARCHGT:
        settings.Set(true, false);
        key = nextKey(key);
        break;
    // All other conditions soft seek on the key itself and accept wherever the engine stops.
    default: settings.Set(true, false); break;
    }
    bool found = xb_Seek(key.c_str()) != 0;
    // Only an exact search can fail. Soft seeks report success wherever they land.
    if (eSearchCond != keySEARCHEQ || found)
        return DBIERR_NONE;
    // Only a direct-key search gets its position back. A search from a record buffer leaves the
    // cursor where the seek stopped.
    if (bDirectKey)
        restorePosition(recNo, atEnd);
    return DBIERR_RECNOTFOUND;
}

DBIResult TEngineGlue::GetRecordForKey(hDBICur hCursor, bool bDirectKey, uint16_t iFields, uint16_t iLen,
                                       const uint8_t* pKey, uint8_t* pRecBuf) {
    // A record buffer with no field count is sought with greater-or-equal. Every other request
    // uses an exact search.
    DBISearchCond condition = !bDirectKey && iFields == 0 ? keySEARCHGEQ : keySEARCHEQ;
    DBIResult status = SetToKey(hCursor, condition, bDirectKey, iFields, iLen, pKey);
    if (status != DBIERR_NONE || !pRecBuf)
        return status;
    TCursor cursor(*this, hCursor);
    xb_GetRecord(reinterpret_cast<char*>(pRecBuf));
    // The buffer now holds a stored record, so memo values pending for it are discarded.
    cursor->DropPendingBlobs(pRecBuf);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::SetRange(hDBICur hCursor, bool bKeyItself, uint16_t iFields1, uint16_t, const uint8_t* pKey1,
                                bool, uint16_t iFields2, uint16_t, const uint8_t* pKey2, bool) {
    {
        // Scoped in its own block so that this cursor is released before SetToBegin opens its own.
        TCursor cursor(*this, hCursor);
        if (!cursor)
            return DBIERR_INVALIDHNDL;
        if (xb_IndexOrd() == 0)
            return DBIERR_NOINDEXORDER;
        std::string low, high;
        // With bKeyItself the ends are key texts; otherwise they are record buffers cut to their
        // field counts. A null end stays an empty string.
        if (bKeyItself) {
            low = pKey1 ? reinterpret_cast<const char*>(pKey1) : "";
            high = pKey2 ? reinterpret_cast<const char*>(pKey2) : "";
        } else {
            xb_Commit();
            if (pKey1)
                low = keyOfBuffer(*cursor, pKey1, iFields1);
            if (pKey2)
                high = keyOfBuffer(*cursor, pKey2, iFields2);
        }
        // Both ends are inclusive, as the engine's scope is.
        xb_SetScope(low.c_str(), high.c_str());
    }
    // Leaves the cursor just before the first record of the new range.
    return SetToBegin(hCursor);
}

DBIResult TEngineGlue::ResetRange(hDBICur hCursor) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    int recNo = xb_RecNo();
    // Record number count + 1, the position past the last record, also counts as the end, so the
    // cursor returns there rather than to a record.
    bool atEnd = xb_Eof() != 0 || recNo == xb_RecCount() + 1;
    xb_SetScope(nullptr, nullptr);
    restorePosition(recNo, atEnd);
    return DBIERR_NONE;
}
