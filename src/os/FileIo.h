#pragma once
// The file calls the engine and the program's plain files go through: open,
// create, positioned reads and writes, flushes, truncation and renames, each
// retried on EINTR. A failed call is kept (which call, which file, the system's
// error) so that a message can say in words what happened; the seams below let
// tests make the Nth call of a kind fail with a chosen error, as a real full
// disk or failing device would, and trace what every process does to files, so
// that a power cut can be simulated.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace os {

enum class FileOp { Open, Create, Write, Flush, Rename, Remove };

// Opens path with open(2)'s flags; a call with O_CREAT counts as a create.
// The descriptor, or -1 with errno set.
int OpenFile(const std::string& path, int flags, int mode = 0666);
// A second descriptor on the same open file, known by the same name.
int DuplicateFile(int fd);
void CloseFile(int fd);

// Exactly n bytes at offset; false on a short transfer or an error.
bool ReadAt(int fd, void* buf, size_t n, uint64_t offset);
bool WriteAt(int fd, const void* buf, size_t n, uint64_t offset);
// A write that changes no data the caller must keep (a writer's mark, a
// committed journal emptied): not counted, never made to fail by the
// one-call seam, nor held back by the write barrier below; traced as every
// write is. A failure is kept as any other (a file that refuses every write
// refuses these too).
bool WriteUncountedAt(int fd, const void* buf, size_t n, uint64_t offset);
// Whether the file lies on a local file system, where every change to it is
// made through this machine's kernel: a mapping shows other processes'
// writes at once and change notices see every change. Not on network shares.
bool onLocalFileSystem(int fd);
// Hands the file's data to the disk (fdatasync).
bool SyncFile(int fd);
// Sets the file's length; counts as a write.
bool TruncateFile(int fd, uint64_t length);
// Makes the folder's entries (files made, renamed or removed in it) reach
// the disk (fsync of the folder); counts as a flush. A failure is kept
// under the folder's path with a trailing "/", which names the folder itself.
bool SyncFolder(const std::string& folder);
// Removes the file's name from its folder (unlink); false when it could not
// (a failure is kept), or when there was no such file (errno ENOENT, not a
// failure).
bool RemoveFile(const std::string& path);
// Gives the file at from the name to (rename(2)), in one step: a file
// already named to is replaced. A failure is kept under to, the name the
// user knows (from is most often a private copy). Until the folder is
// flushed the change of name may be lost in a power cut, whole.
bool RenameOver(const std::string& from, const std::string& to);

// The order of writes a caller keeps (the engine's undo journal): once
// armed, every write and truncation through this layer first calls the
// barrier with the file's descriptor and the path it was opened by, and is
// refused (as a failed write) when the barrier says false. Disarmed, a write
// pays one relaxed load for it. The barrier may itself write through this
// layer; its own files it lets pass.
using WriteBarrier = bool (*)(int fd, const std::string& path);
void SetWriteBarrier(WriteBarrier barrier);
void ArmWriteBarrier(bool armed);

struct FileFailure {
    FileOp op;
    std::string path;
    int error;
};
// Not an error of the system: a table whose file ends before the records its
// header counts (a copy cut short), found by the engine above the calls.
inline constexpr int CutShortError = -1;
// Not an error of the system either: a table whose file holds whole records
// past the count in its header (a copy taken while a record was added).
inline constexpr int CountBehindError = -2;
// Keeps a failure found above the file calls, as a failed call is kept.
void NoteFileFailure(FileOp op, const std::string& path, int error);
// The first failure since the last ClearFileFailure, if any.
std::optional<FileFailure> FirstFileFailure();
void ClearFileFailure();
// A file or folder as a message names it: from the installation root when
// under it ("Data/Shop/Company.ini"), else in full; a relative path is taken
// from the current folder.
std::string ShownPath(const std::string& path);
// The failure in words: "The disk holding Data/Shop is full: Pymt.dbf could
// not be written." The folder is named whole: from the installation root
// when under it ("Data/Shop"), else in full; a relative path is taken from
// the current folder. A failure of a folder itself (a path ending in "/")
// speaks of the folder's list of files. Shown names the file as the user
// knows it ("the receipt's files"); empty, the file's own name. Folder, when
// given, names the folder as the user knows it ("The program's temporary
// folder"), said in place of the disk holding it.
std::string DescribeFileFailure(const FileFailure& failure, const std::string& shown = "",
                                const std::string& folder = "");

// Test seam: the nth call of op from now on fails with error (ENOSPC, EIO,
// EACCES...) without reaching the system. One fault per kind at a time.
void FailFileCall(FileOp op, uint64_t nth, int error);
// Test seam: a file that keeps refusing, as a full copy-on-write volume or a
// bad sector under one file does. From the nth write to a file whose name
// ends with nameEnd ("Sales.nsx", ".qmj"; case ignored) on, every write and
// truncation of such a file fails with error, the uncounted ones included;
// with count, only that many in a row (a share that hiccups), and the next
// write goes through again. One such fault at a time.
void FailWritesTo(const std::string& nameEnd, uint64_t nth, int error, uint64_t count = UINT64_MAX);
// Writes and truncations of such files since FailWritesTo, refused or not.
uint64_t WritesToRefusingFile();
// Ends every fault of both seams.
void ClearFileFaults();
// Calls of op made since the process started.
uint64_t FileCalls(FileOp op);

// Test seam: the trace of file calls. Once started, every create, write,
// truncation, flush, removal, folder flush and rename made through the calls
// above is appended as one record to one trace file, by this process and by
// every process it forks afterwards, so the records of all of them stand in the
// order the system saw the calls in. A change is traced once it is made and a
// flush before it starts: a change traced before a flush of its file is one
// that flush covered. Off, it costs each call one relaxed load.
enum class TraceKind : uint8_t { Create = 1, Write, Truncate, Flush, Remove, FlushFolder, Note, Rename };
// A record: this head, then nameLength bytes of name (the path as given,
// or a note's text), then, for a write, its length bytes of data, for a
// rename, the new path (length bytes; name is the old one). A rename is
// traced when both names lie in one folder; one from a folder to another
// is traced as a removal from the first and a create in the second.
struct TraceHead {
    uint32_t size;  // of the whole record
    TraceKind kind;
    uint8_t reserved[3];
    int32_t pid;
    uint32_t nameLength;
    uint64_t device, inode;              // the file's; the folder's for a folder flush
    uint64_t folderDevice, folderInode;  // the folder holding the name of a create, removal or rename
    uint64_t offset, length;             // a write's; the new length of a truncation; the new path's length
};
// Appends from now on to the trace file at path (made when missing).
bool StartFileTrace(const std::string& path);
void StopFileTrace();
// A record of the test's own between the calls ("saved receipt 12").
void TraceNote(const std::string& text);

}  // namespace os
