#pragma once
// A power cut simulated under the file layer. The processes of a test run
// with the file calls traced (os::StartFileTrace); from the folder as it
// stood when the trace started, everything flushed, and the trace, a cut
// at any point of it gives the folder as a disk could hold it then:
// - a file keeps every change made before its last flush, whichever process
//   made the change or the flush (a flush writes all of a file's changed
//   pages);
// - of the changes since, each 4 KiB page holds what it held at the flush or
//   what one of the later changes left in it (the system writes a page back
//   whole, when it likes), so a write across pages can be torn, and the
//   file's length is the one at the flush or after one of the later changes;
// - a name made, removed or renamed in the folder since the folder's last
//   flush may or may not be there, whether its file was flushed or not; a
//   rename is kept or lost whole: its file is at the old name or at the new
//   one, never at both or neither, and the file the new name stood for
//   before is gone or still there with it. Names a rename ties together
//   keep their changes in the order they were made.
// What is kept of the unflushed rest is chosen by a seed, as SQLite's crash
// tests do.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "os/FileIo.h"

namespace PowerCut {

// One record of a trace.
struct Call {
    os::TraceKind kind;
    int pid = 0;
    uint64_t device = 0, inode = 0, folderDevice = 0, folderInode = 0, offset = 0, length = 0;
    std::string name;    // the path as given (a rename's old one), or a note's text
    std::string data;    // a write's bytes
    std::string target;  // a rename's new path
};

// Reads a trace file as it grows: the records appended since the last call.
// A record still being written is left for the next call.
class TraceReader {
public:
    explicit TraceReader(std::string Path) : path_(std::move(Path)) {}
    std::vector<Call> More();

private:
    std::string path_;
    uint64_t offset_ = 0;
};
// Every record of a trace file.
std::vector<Call> ReadTrace(const std::string& Path);

// A call told in words for a failure's message ("1234 write Sales.dbf at 512, 96 bytes",
// "1234 rename Company.ini.saving-k3Xa9Q to Company.ini").
std::string Describe(const Call& C);

// The files of a folder (not its subfolders) as the disk holds them when a
// trace starts: their names, the files the names stand for and their bytes.
// REQUIRES: everything there is flushed, and nothing changes the folder
// while it is read.
class Snapshot {
public:
    explicit Snapshot(const std::string& Folder);

    using FileId = std::pair<uint64_t, uint64_t>;  // device, inode
    struct File {
        FileId id;
        std::string bytes;
    };
    FileId folder;
    std::map<std::string, File> files;  // by name
};

// What is kept of the changes not flushed at the cut.
enum class Keep {
    None,       // none
    Random,     // some, chosen by the seed
    LaterPages, // all but those in a file's first page: a write over many pages torn at its head
    FirstPage,  // those in a file's first page alone, with the length they leave
};

// Fills Into, emptied first, with the folder as the disk could hold it after
// a power cut just before Calls[Cut], keeping What of the unflushed changes
// (Seed chooses for Random). The names made, removed or renamed since the
// folder's last flush are all kept, but for None (none) and Random (some).
// A rename whose old name the trace never made (a file written outside the
// traced calls) is left out.
void BuildCut(const Snapshot& Start, const std::vector<Call>& Calls, size_t Cut, Keep What, uint32_t Seed,
              const std::string& Into);

// What a cut left wrong, found by a check of the folder built at Cut (the
// next workstation's open, say); the messages it saw shown go into Shown.
using CutCheck = std::function<std::vector<std::string>(size_t Cut, std::vector<std::string>& Shown)>;

struct CutsChecked {
    int tried = 0;                      // states of the disk checked
    std::vector<std::string> failures;  // one per state found wrong, in words
};

// Builds Folder as a cut before each of Points of the trace could leave it:
// torn at a file's first page both ways, and with none or some of the
// unflushed rest kept (in turn, turning with Trial, seeds drawn from Rng),
// each state of the disk once, and checks each with Check.
CutsChecked CheckEachCut(const Snapshot& Start, const std::vector<Call>& Calls, const std::vector<size_t>& Points,
                         int Trial, std::mt19937& Rng, const std::string& Folder, const CutCheck& Check);

}  // namespace PowerCut
