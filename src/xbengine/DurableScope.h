#pragma once
// The engine's document scope: while one is open, a commit leaves the wait
// for the disk to the end of the scope, where every file the scope touched
// is flushed once. Scopes nest; only the outermost end flushes. Outside a
// scope every flush reaches the disk before it returns, as before. With a
// journal folder set, the scope is also journaled, so it can be undone
// whole, and its tables keep their changes back until its journal is on the
// disk: other workstations see them when it ends, and nothing of them
// before (Journal.h).
#include <cstdint>

namespace xb {

// Flushes fd to disk now, or, inside a scope, notes it for the scope's end.
// False when an immediate flush failed. noted, kept by the caller for its
// file, spares the look at the file when it was noted in this scope already
// (its flush at the end covers every write made until then). The engine's
// files pass noted; those of a scratch table (Journal.h) are not flushed at
// all, in a scope or out of one. A plain file (no noted) is flushed wherever
// it lies.
bool syncOrDefer(int fd, uint64_t* noted = nullptr);
// Closes an engine file's descriptor, which syncOrDefer may have noted with
// its noted: the scope then closes it once it has flushed it.
void closeDeferred(int fd);

void beginDurableScope();
// Whether a scope is open: index changes are then gathered to its end
// (NsxFile::beginGather), and written there before the files are flushed.
bool inDurableScope();
// Ends one level; the outermost flushes the journal, writes what the tables
// kept back and the gathered index pages (Journal.h), then starts the
// write-back of every noted file, flushes each once, side by side on threads
// kept for the purpose, and empties the journal on the disk; it returns when
// all is on disk. False when a write or flush failed (the scope is ended all
// the same, and is to be rolled back).
bool endDurableScope();
// Ends every level and undoes what the scope wrote (see Journal.h); also
// after an end whose write or flush failed. Every file the scope wrote is
// flushed before the journal goes. False when some change could not be
// undone or some file not flushed (its journal is kept for recovery).
bool rollbackDurableScope();
// While one lives, this thread works as outside any scope: every flush
// reaches the disk before it returns and index changes are not gathered. A
// recovery that takes back a stopped writer's document from inside one of
// our scopes has what it wrote on the disk before that document's journal
// goes, not at our scope's end.
class OutsideScope {
public:
    OutsideScope();
    ~OutsideScope();
    OutsideScope(const OutsideScope&) = delete;
    OutsideScope& operator=(const OutsideScope&) = delete;
};
// Whether an OutsideScope lives on this thread.
bool outsideScope();

// Files flushed by the ends of scopes since the process started.
uint64_t durableScopeFlushes();
// Time the ends of scopes spent bringing their documents to the disk (the
// journal's flush, the writes kept back until then, the files' flushes and
// the emptied journal's), in seconds since the process started.
double durableScopeFlushSeconds();

}  // namespace xb
