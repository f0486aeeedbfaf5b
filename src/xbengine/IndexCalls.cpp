// The index calls of the engine's call set, on the selected work area.
#include <string>
#include <string_view>

#include "xbengine/CallText.h"
#include "xbengine/Engine.h"
#include "xbengine/XbEngine.h"

using xb::AreaIndexes;
using xb::Engine;
using xb::textArg;

namespace {

// Each call acts on the engine's current work area. When indexes() returns null, each call gives
// its empty answer (0, empty text, XB_INDEX_OK or XB_ORDER_NONE) without touching anything.
Engine& engine() { return Engine::Instance(); }
AreaIndexes* indexes() { return engine().CurrentIndexes(); }

// The texts this set of calls returns.
xb::TextRing<8> returned;

}  // namespace

// Text arguments pass through textArg, any nonzero descending counts as true, and the engine's
// gauge hook is passed along for progress.
int xb_IndexTag(const char* file, const char* tagName, const char* expression, int option, int descending,
                const char* condition) {
    AreaIndexes* area = indexes();
    if (!area)
        return 0;
    return area->IndexTag(textArg(file), textArg(tagName), textArg(expression), option, descending != 0,
                          textArg(condition), engine().GaugeHook());
}

int xb_Index(const char* file, const char* expression, int option, int descending, const char* condition) {
    AreaIndexes* area = indexes();
    if (!area)
        return 0;
    return area->Index(textArg(file), textArg(expression), option, descending != 0, textArg(condition),
                       engine().GaugeHook());
}

// A null or empty file name returns 0 without asking the area.
int xb_IndexOpen(const char* file) {
    AreaIndexes* area = indexes();
    return area && file && *file ? area->IndexOpen(file) : 0;
}

int xb_IndexError() {
    AreaIndexes* area = indexes();
    return area ? area->LastError() : XB_INDEX_OK;
}

// The hook is stored on the engine and handed to later xb_Index and xb_IndexTag calls.
void xb_SetGaugeHook(std::function<void(int percent)> hook) { engine().SetGaugeHook(std::move(hook)); }

int xb_SetOrder(int order) {
    AreaIndexes* area = indexes();
    return area ? area->SetOrder(order) : 0;
}

int xb_IndexOrd() {
    AreaIndexes* area = indexes();
    return area ? area->Order() : 0;
}

int xb_TagArea(const char* tagName) {
    AreaIndexes* area = indexes();
    // A null tag name returns 0.
    return area && tagName ? area->OrderOfTag(tagName) : 0;
}

const char* xb_TagName(int order) {
    AreaIndexes* area = indexes();
    // The text is kept in the shared returned ring, which owns the pointer handed back; the caller
    // does not.
    return returned.keep(area ? area->TagName(order) : std::string());
}

const char* xb_IndexName(int order) {
    AreaIndexes* area = indexes();
    return returned.keep(area ? area->IndexFileName(order) : std::string());
}

const char* xb_IndexKey() {
    AreaIndexes* area = indexes();
    // Key, key fields and condition are all read with argument 0, as Unique and Condition are in
    // xb_IndexType.
    return returned.keep(area ? area->KeyExpression(0) : std::string());
}

const char* xb_IndexKeyField() {
    AreaIndexes* area = indexes();
    return returned.keep(area ? area->KeyFields(0) : std::string());
}

const char* xb_IndexCondition() {
    AreaIndexes* area = indexes();
    return returned.keep(area ? area->Condition(0) : std::string());
}

// Order 0 gives XB_ORDER_NONE. Otherwise a non-empty condition makes the order conditional, and
// unique plus conditional gives XB_ORDER_UNIQUE_CONDITIONAL.
int xb_IndexType() {
    AreaIndexes* area = indexes();
    if (!area || area->Order() == 0)
        return XB_ORDER_NONE;
    const bool unique = area->Unique(0);
    const bool subset = !area->Condition(0).empty();
    return unique && subset ? XB_ORDER_UNIQUE_CONDITIONAL
           : subset         ? XB_ORDER_CONDITIONAL
           : unique         ? XB_ORDER_UNIQUE
                            : XB_ORDER_PLAIN;
}

const char* xb_KeyData() {
    AreaIndexes* area = indexes();
    return returned.keep(area ? area->KeyData() : std::string());
}

// Seek goes through the WorkArea rather than AreaIndexes and runs inside GuardedMove. A null key
// seeks the empty text.
int xb_Seek(const char* key) {
    xb::WorkArea* area = engine().Current();
    if (!area)
        return 0;
    const std::string_view text = key ? key : "";
    return xb::GuardedMove([&] { return area->Seek(text); }) ? 1 : 0;
}

int xb_Found() {
    xb::WorkArea* area = engine().Current();
    return area && area->Found() ? 1 : 0;
}

int xb_SetScope(const char* low, const char* high) {
    AreaIndexes* area = indexes();
    // The result is 1 only when SetScope accepts both bounds.
    return area && area->SetScope(textArg(low), textArg(high)) ? 1 : 0;
}

const char* xb_GetScope(int which) {
    AreaIndexes* area = indexes();
    return returned.keep(area ? area->Scope(which) : std::string());
}
