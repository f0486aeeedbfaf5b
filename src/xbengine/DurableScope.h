#pragma once
// The engine's document scope: while one is open, a commit leaves the wait
// for the disk to the end of the scope, where every file the scope touched
// is flushed once. Scopes nest; only the outermost end flushes. Outside a
// scope every flush reaches the disk before it returns. With a journal
// folder set, the scope is also journaled, so it can be undone whole: its
// undo reaches the disk before any of its changes, which its tables keep
// back and its index files gather until the end, so other workstations see
// them when it commits and nothing of them before (Journal.h). Without one,
// its records are written at once.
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
// Ends one level. The outermost brings the journal to the disk (Journal.h),
// writes the records kept back and the gathered index pages, starts the
// write-back of every noted file, then flushes each once, side by side on
// threads kept for the purpose; once all are on disk the journal is emptied
// and the scope's record locks go. False when a write or a flush failed
// (the scope is ended all the same; rollbackDurableScope undoes it).
bool endDurableScope();
// Ends every level and undoes what the scope wrote (see Journal.h); also
// after an end whose flush failed. False when some change could not be
// undone (its journal is kept for recovery).
bool rollbackDurableScope();
// Files flushed by the ends of scopes since the process started.
uint64_t durableScopeFlushes();
// Time the ends of scopes spent waiting for the disk (the journal's flush,
// then the files'), in seconds since the process started.
double durableScopeFlushSeconds();

}  // namespace xb
