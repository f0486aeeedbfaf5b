/*
 * Turns journal entries into bytes and back again. encodeHead writes the mark and the salt.
 * encodeInto appends a whole entry: its fields, its bytes, then a sum started from seedOf(salt).
 * encodeStreamedHead writes only the fields, and the caller goes on with that sum over bytes
 * streamed through copyBetween, then appends it. decode walks the same layout from the head,
 * choosing the seed by which mark opens the data. The remaining functions list a folder's journals
 * and map entry paths between folder-relative and whole forms.
 */
#include "xbengine/JournalFormat.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "os/FileIo.h"
#include "xbengine/Journal.h"

namespace xb::journal {

namespace {

// Journals of earlier programs, without a salt: one left hot is still taken
// back. The first kept an appended record whole.
constexpr char UnsaltedMagic[8] = {'Q', 'M', 'J', 'O', 'U', 'R', '2', '\n'};
constexpr char WholeAppendsMagic[8] = {'Q', 'M', 'J', 'O', 'U', 'R', '1', '\n'};

// The bytes a whole-table copy is streamed in, to the journal and back.
constexpr size_t CopyChunk = 1024 * 1024;

}  // namespace

// Passing an earlier result as h carries on the same sum over more bytes, so an entry can be
// summed in pieces, as copyBetween and encodeStreamedHead do.
uint32_t checksum(const char* p, size_t n, uint32_t h) {  // FNV-1a
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

uint32_t seedOf(uint64_t salt) { return checksum(reinterpret_cast<const char*>(&salt), sizeof salt, UnsaltedSeed); }

bool copyBetween(int fromFd, uint64_t from, int toFd, uint64_t to, uint64_t n, uint32_t* sum) {
    // The buffer is the smaller of n and one chunk, so an n of 0 allocates nothing, runs no loop
    // and returns true; 2.5 MiB goes as 1 MiB, 1 MiB, then 0.5 MiB.
    std::string chunk(static_cast<size_t>(std::min<uint64_t>(n, CopyChunk)), '\0');
    for (uint64_t done = 0; done < n;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(n - done, CopyChunk));
        // On failure, bytes already written to toFd stay there, and sum has gone on only over the
        // chunks copied whole.
        if (!os::ReadAt(fromFd, chunk.data(), size, from + done) || !os::WriteAt(toFd, chunk.data(), size, to + done))
            return false;
        if (sum)
            *sum = checksum(chunk.data(), size, *sum);
        done += size;
    }
    return true;
}

// v goes in host byte order; decode reads it back with memcpy, so both ends must share that order.
void put64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }

std::string fingerprint(const char* p, size_t n) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    std::string out;
    put64(out, h);
    return out;
}

namespace {

// Appends an entry's fields up to its bytes, which are bytesSize long;
// room: what is to follow, so the buffer grows once.
void encodeFields(std::string& out, const Entry& e, std::string_view path, uint32_t bytesSize, size_t room) {
    // Reserves 4 for kind, 4 for the path size, the path, 4 for recNo, 8 for length, and 4 for the
    // bytes' size, plus room; encodeInto's room is the bytes plus their 4-byte sum.
    out.reserve(out.size() + 4 + 4 + path.size() + 4 + 8 + 4 + room);
    auto put = [&out](const void* bytes, size_t n) { out.append(static_cast<const char*>(bytes), n); };
    const uint32_t pathSize = static_cast<uint32_t>(path.size());
    // Each field has a fixed width, and decode's take reads the same widths in this same order, so
    // a change here must be made there too.
    put(&e.kind, 4);
    put(&pathSize, 4);
    put(path.data(), path.size());
    put(&e.recNo, 4);
    put(&e.length, 8);
    put(&bytesSize, 4);
}

}  // namespace

std::string encodeHead(uint64_t salt) {
    std::string head(Magic, sizeof Magic);
    put64(head, salt);
    return head;
}

void encodeInto(std::string& out, const Entry& e, std::string_view path, uint32_t seed) {
    const size_t start = out.size();
    encodeFields(out, e, path, static_cast<uint32_t>(e.bytes.size()), e.bytes.size() + 4);
    out += e.bytes;
    // The sum covers only this entry, from start through its bytes, so out may already hold the
    // head and earlier entries.
    const uint32_t sum = checksum(out.data() + start, out.size() - start, seed);
    out.append(reinterpret_cast<const char*>(&sum), sizeof sum);
}

std::string encodeStreamedHead(const Entry& e, std::string_view path, uint32_t bytesSize, uint32_t seed,
                               uint32_t* sum) {
    std::string head;
    encodeFields(head, e, path, bytesSize, 0);
    *sum = checksum(head.data(), head.size(), seed);
    return head;
}

bool isJournalHead(const char* head) {
    // Reads sizeof Magic bytes at head; the caller must have that many.
    return std::memcmp(head, Magic, sizeof Magic) == 0 || std::memcmp(head, UnsaltedMagic, sizeof Magic) == 0 ||
           std::memcmp(head, WholeAppendsMagic, sizeof Magic) == 0;
}

std::vector<Entry> decode(const std::string& data) {
    std::vector<Entry> entries;
    if (data.size() < sizeof Magic || !isJournalHead(data.data()))
        return entries;
    const bool wholeAppends = std::memcmp(data.data(), WholeAppendsMagic, sizeof Magic) == 0;
    const bool salted = std::memcmp(data.data(), Magic, sizeof Magic) == 0;
    uint32_t seed = UnsaltedSeed;
    size_t at = sizeof Magic;
    // Only the current mark is followed by a salt; with the older marks, entries begin right after
    // the mark and are summed from UnsaltedSeed.
    if (salted) {
        uint64_t salt = 0;
        if (data.size() < HeadSize)
            return entries;
        std::memcpy(&salt, data.data() + at, sizeof salt);
        seed = seedOf(salt);
        at = HeadSize;
    }
    auto take = [&](void* into, size_t n) {
        // at never passes data.size(), so the subtraction cannot wrap; a short field returns false
        // and leaves at where it was.
        if (data.size() - at < n)
            return false;
        std::memcpy(into, data.data() + at, n);
        at += n;
        return true;
    };
    for (;;) {
        const size_t start = at;
        Entry e;
        uint32_t pathSize = 0, bytesSize = 0, sum = 0;
        // The path's size is checked against what remains, so a torn or leftover length ends
        // reading rather than reading past the data.
        if (!take(&e.kind, 4) || !take(&pathSize, 4) || data.size() - at < pathSize)
            break;
        e.path.assign(data, at, pathSize);
        at += pathSize;
        if (!take(&e.recNo, 4) || !take(&e.length, 8) || !take(&bytesSize, 4) || data.size() - at < bytesSize)
            break;
        e.bytes.assign(data, at, bytesSize);
        at += bytesSize;
        const uint32_t expected = checksum(data.data() + start, at - start, seed);
        // A mismatch drops this entry and every one after it, even intact ones.
        if (!take(&sum, 4) || sum != expected)
            break;
        if (wholeAppends && e.kind == EntryAppend)
            e.bytes = fingerprint(e.bytes.data(), e.bytes.size());
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<std::string> journalNames(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list; names come in readdir's order.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (IsJournalFile(name))
                names.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    return names;
}

std::string relative(const std::string& folder, const std::string& path) {
    std::string full = path;
    // A path that is not whole is joined to the current directory first, or kept as given if
    // getcwd fails.
    if (full.empty() || full[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            full = std::string(cwd) + "/" + full;
    }
    const std::string prefix = folder + "/";
    // With folder "/co", "/co/a.dbf" becomes "a.dbf", while "/co2/a.dbf" stays whole because of
    // the trailing slash.
    return full.compare(0, prefix.size(), prefix) == 0 ? full.substr(prefix.size()) : full;
}

std::string absolute(const std::string& folder, const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : folder + "/" + path;
}

}  // namespace xb::journal

namespace xb {

bool IsJournalFile(const std::string& name) {
    const size_t suffix = std::strlen(journal::JournalSuffix);
    // The name must be longer than the suffix, so ".qmj" alone is not taken.
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, journal::JournalSuffix) == 0;
}

}  // namespace xb
