// Filters: xBase expressions applied as one engine query, record callbacks
// consulted by the record reads, and locates as one-time searches.
#include "xbase/EngineGlue.h"
#include "xbase/GlueCursor.h"
#include "xbengine/ExprCalls.h"
#include "xbengine/XbEngine.h"

namespace {

// Priority value that marks an entry as a locate. A locate is left out of the standing filter and
// is run once when it is activated.
constexpr uint16_t LocatePriority = 2;

// Maps a handle to its entry. Handles are the slot index plus one, so with three entries handle 3
// gives Filters[2], while 0, negative handles and handle 4 give nullptr.
TFilterEntry* filterEntry(TDbiWorkArea& Area, hDBIFilter hFilter) {
    if (hFilter < 1 || static_cast<size_t>(hFilter) > Area.Filters.size())
        return nullptr;
    return &Area.Filters[static_cast<size_t>(hFilter) - 1];
}

// The active expressions, which the engine joins with .and.; each keeps
// its own way of comparing texts. A locate is a one-time search and never
// part of the standing filter.
std::vector<xb::FilterPart> standingFilter(const TDbiWorkArea& Area) {
    std::vector<xb::FilterPart> parts;
    for (const TFilterEntry& e : Area.Filters)
        if (e.Active && e.Kind == 0 && !e.Expression.empty() && e.Priority != LocatePriority)
            parts.push_back({e.Expression, e.NoPartialCompare});
    return parts;
}

DBIResult applyFilter(const std::vector<xb::FilterPart>& Parts) {
    return xb::SetFilterParts(Parts) ? DBIERR_NONE : DBIERR_NA;
}

// Counts inactive callback entries too. DropFilter uses it to recompute HasRecordCallback after
// clearing a slot.
bool anyCallback(const TDbiWorkArea& Area) {
    for (const TFilterEntry& e : Area.Filters)
        if (e.Kind == 1 && e.Callback)
            return true;
    return false;
}

}  // namespace

// Stores an expression, or a record callback when pExpr is null, in the first free slot. The
// engine's filter is not touched here: an entry changes what is read only once ActivateFilter
// marks it active.
DBIResult TEngineGlue::AddFilter(hDBICur hCursor, uintptr_t iClientData, uint16_t iPriority, bool, const char* pExpr,
                                 pfGENFilter pfFilter, hDBIFilter& hFilter, bool bNoPartialCompare) {
    // An invalid cursor leaves the caller with handle -1.
    hFilter = -1;
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    std::vector<TFilterEntry>& filters = cursor->Filters;
    size_t slot = 0;
    // A slot is free when it holds neither an expression nor a callback, which is how DropFilter
    // leaves it. Dropped slots are therefore reused and their handles handed out again.
    while (slot < filters.size() && (!filters[slot].Expression.empty() || filters[slot].Callback))
        ++slot;
    if (slot == filters.size())
        filters.emplace_back();
    TFilterEntry& entry = filters[slot];
    entry = TFilterEntry{};
    entry.Priority = iPriority;
    if (pExpr) {
        entry.Expression = pExpr;
        entry.NoPartialCompare = bNoPartialCompare;
    } else {
        // Kind 1 is a record callback and kind 0 an expression.
        entry.Kind = 1;
        entry.Callback = pfFilter;
        entry.ClientData = iClientData;
        // Lets record reads skip the search for a callback entry on cursors that never had one.
        cursor->HasRecordCallback = true;
    }
    // Handles count from 1, so slot 0 becomes handle 1.
    hFilter = static_cast<hDBIFilter>(slot + 1);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::ActivateFilter(hDBICur hCursor, hDBIFilter hFilter) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // Handle 0 activates every occupied entry, then sends the standing filter to the engine once
    // for all of them.
    if (hFilter == 0) {
        for (TFilterEntry& e : cursor->Filters)
            if (!e.Expression.empty() || e.Callback)
                e.Active = true;
        return applyFilter(standingFilter(*cursor));
    }
    TFilterEntry* entry = filterEntry(*cursor, hFilter);
    if (!entry)
        return DBIERR_NA;
    // An entry that is already active changes nothing, so a locate is not run a second time.
    if (entry->Active)
        return DBIERR_NONE;
    entry->Active = true;
    // Callbacks are consulted by the record reads rather than by the engine, so there is no filter
    // to reapply.
    if (entry->Kind == 1)
        return DBIERR_NONE;
    if (entry->Priority != LocatePriority)
        return applyFilter(standingFilter(*cursor));

    // A locate: find the first record of the standing filter that matches,
    // then stand just before it so that the next read lands on it.
    std::vector<xb::FilterPart> standing = standingFilter(*cursor);
    std::vector<xb::FilterPart> search = standing;
    search.push_back({entry->Expression, entry->NoPartialCompare});
    // The engine joins the locate expression with the standing parts using .and., so only records
    // visible under the standing filter can match.
    if (!xb::SetFilterParts(search))
        return DBIERR_NA;
    // Under the combined filter, the top is the first match, or end of file when nothing matches.
    xb_GoTop();
    int found = xb_RecNo();
    bool none = xb_Eof() != 0;
    // The standing filter goes back before the cursor moves, so the cursor then walks the standing
    // set, not the search set.
    xb::SetFilterParts(standing);
    restorePosition(found, none);
    xb_Skip(-1);
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DeactivateFilter(hDBICur hCursor, hDBIFilter hFilter) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    // Handle 0 turns off every entry, locates and callbacks included, and replaces the engine
    // filter with an empty part list.
    if (hFilter == 0) {
        for (TFilterEntry& e : cursor->Filters)
            e.Active = false;
        return applyFilter({});
    }
    TFilterEntry* entry = filterEntry(*cursor, hFilter);
    if (!entry)
        return DBIERR_NA;
    if (!entry->Active)
        return DBIERR_NONE;
    entry->Active = false;
    // Only an active standing expression affects the engine filter. Callbacks and locates have
    // nothing to reapply.
    if (entry->Kind == 0 && entry->Priority != LocatePriority)
        return applyFilter(standingFilter(*cursor));
    return DBIERR_NONE;
}

DBIResult TEngineGlue::DropFilter(hDBICur hCursor, hDBIFilter hFilter) {
    TCursor cursor(*this, hCursor);
    if (!cursor)
        return DBIERR_INVALIDHNDL;
    TFilterEntry* entry = filterEntry(*cursor, hFilter);
    if (!entry)
        return DBIERR_NA;
    // This is decided before the entry is cleared, because clearing wipes the fields the test
    // reads.
    bool reapply = entry->Active && entry->Kind == 0 && entry->Priority != LocatePriority;
    // Cleared active or not, so dropped entries never pile up.
    *entry = TFilterEntry{};
    // The dropped entry may have been the last callback.
    cursor->HasRecordCallback = anyCallback(*cursor);
    return reapply ? applyFilter(standingFilter(*cursor)) : DBIERR_NONE;
}
