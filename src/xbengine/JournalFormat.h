#pragma once
// The bytes of a journal file (Journal.h): its head, its entries and their
// sums, and the name it goes by. Nothing here touches the journal's state or
// its locks; the writer (JournalState.h), recovery (JournalRecovery.h) and
// the watch on other workstations (JournalWatch.h) all read and write
// journals through these.
//
// A journal is its head, then entries one after the other. The head is a
// mark (Magic) and the salt of the journal's generation; each entry is its
// kind, its file's path (its name inside the company folder, or its whole
// path elsewhere), a record number, a length, its bytes, and a sum of all of
// them started from the generation's salt. Entries are read from the head on
// up to the first cut short or whose sum fails: one torn by a power cut, or
// one a reused journal still holds from an earlier generation, ends what is
// read. A journal whose writer's rollback could not finish ends with an
// entry saying so (EntryFailed), when the journal took it; whether its
// writer still lives, the journal's lock tells (JournalState.h).
// Journals of earlier programs (without a salt, or keeping an appended
// record whole) are still read, so one left hot is taken back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xb::journal {

enum EntryKind : uint32_t {
    EntryMessage = 1,  // what recovery says about the document
    EntryImage = 2,    // a record as it stood before the scope overwrote it
    EntryAppend = 3,   // a record the scope appended, with the fingerprint of its bytes
    EntryLength = 4,   // a plain file's length before the scope appended to it
    EntryFile = 5,     // a whole table before the scope emptied it
    EntryAppended = 6, // the append of the entry before it is in the file
    EntryFailed = 7,   // the scope's rollback could not finish: what its take-back elsewhere says
    EntryElsewhere = 8,  // what the take-back elsewhere says should the rollback fail, the writer alive
};
constexpr uint64_t AppendWritten = 1;  // an append entry's length: its record is in the file

// The head: these bytes, then the salt of the journal's generation.
constexpr char Magic[8] = {'Q', 'M', 'J', 'O', 'U', 'R', '3', '\n'};
constexpr size_t HeadSize = sizeof Magic + 8;
constexpr const char* JournalSuffix = ".qmj";

constexpr uint32_t UnsaltedSeed = 2166136261u;  // FNV-1a's own start

struct Entry {
    uint32_t kind = 0;
    std::string path;
    uint32_t recNo = 0;
    uint64_t length = 0;
    std::string bytes;
    bool inFile = true;  // false: a scratch table's, kept in memory only
    // An emptied table's copy stays in the journal file, from this offset
    // on, rather than in memory (0: the bytes above are the copy).
    uint64_t journalAt = 0;
};

// FNV-1a of n bytes at p, on from h.
uint32_t checksum(const char* p, size_t n, uint32_t h);
// Where the sums of a generation's entries start: from its salt, so an entry
// a reused journal still holds from an earlier document never passes for one
// of the document now written, wherever the disk tore the writes.
uint32_t seedOf(uint64_t salt);
void put64(std::string& out, uint64_t v);
// What tells an appended record from another one in its slot: an append is
// undone by its record number alone, and this, rather than the record, is
// kept to make sure the slot still holds it.
std::string fingerprint(const char* p, size_t n);

// A generation's head: the mark, then its salt.
std::string encodeHead(uint64_t salt);
// Appends an entry to out, its file named by path, its sum started from seed.
void encodeInto(std::string& out, const Entry& e, std::string_view path, uint32_t seed);
// An entry whose bytesSize bytes are streamed into the journal after it
// rather than held in memory (an emptied table's copy): its bytes up to
// those, with sum started on them. The sum, gone on over the bytes
// streamed (copyBetween), follows them and ends the entry.
std::string encodeStreamedHead(const Entry& e, std::string_view path, uint32_t bytesSize, uint32_t seed,
                               uint32_t* sum);
// Whether head (sizeof Magic bytes) opens a journal of any kind; an
// emptied one has no head.
bool isJournalHead(const char* head);
// Reads entries until the end or the first one cut short, torn, or left
// from an earlier generation.
std::vector<Entry> decode(const std::string& data);

// Copies n bytes from offset from of one file to offset to of another, a
// chunk at a time (an emptied table's copy, to the journal and back); sum,
// when given, goes on over the bytes copied.
bool copyBetween(int fromFd, uint64_t from, int toFd, uint64_t to, uint64_t n, uint32_t* sum = nullptr);

// The journals in folder, by their whole paths.
std::vector<std::string> journalNames(const std::string& folder);
// The file's name inside the scope's folder, or its whole path when it lies
// elsewhere: how an entry names its file.
std::string relative(const std::string& folder, const std::string& path);
// The file an entry names, its folder given.
std::string absolute(const std::string& folder, const std::string& path);

}  // namespace xb::journal
