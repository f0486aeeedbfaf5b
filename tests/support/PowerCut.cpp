/*
 * Builds the states a folder could be left in had the power failed partway through a recorded run,
 * and checks each one. TraceReader turns the binary trace into Calls. BuildCut replays the calls
 * before a cut point against a Snapshot of the folder, tracking each file's flushed bytes and
 * pending writes and truncations, and each name's flushed file and later creates, removes and
 * renames; it then writes one possible outcome into a folder. CheckEachCut builds several outcomes
 * per cut, skips states it has already seen, runs the caller's check and collects the failures as
 * text.
 */
#include "support/FileBytes.h"
#include "support/PowerCut.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace PowerCut {

namespace fs = std::filesystem;

namespace {

// Unflushed changes survive or vanish per page of this many bytes, and each page decides on its
// own.
constexpr uint64_t PageSize = 4096;

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of the folder from its making (or the snapshot) on. A file's inode
// number may be given again to a file made after it is removed, so the
// model knows files by their own number, not by inode.
struct FileModel {
    std::string durable;            // what the disk held at its last flush
    std::vector<const Call*> since;  // writes and truncations after it
};

// A change of a name since the folder's last flush: the file it stands for
// after it (none: removed), and which change of the folder it was, a
// rename changing two names at once.
struct NameChange {
    std::optional<size_t> file;
    size_t change;
};

// A name of the folder: the file it stood for at the folder's last flush
// (none: it was not there), and its changes since.
struct NameModel {
    std::optional<size_t> durable;
    std::vector<NameChange> since;
    std::optional<size_t> current() const { return since.empty() ? durable : since.back().file; }
};

// The names tied together by the renames among their changes, each tie
// known by one name of it.
class NameTies {
public:
    // A rename gives its two names one change number. The first name met for a number is recorded,
    // and each later name with the same number is tied to it.
    explicit NameTies(const std::map<std::string, NameModel>& names) {
        std::map<size_t, std::string> firstNamed;
        for (const auto& [name, model] : names)
            for (const NameChange& change : model.since)
                if (auto [at, made] = firstNamed.emplace(change.change, name); !made)
                    tie(at->second, name);
    }
    std::string of(const std::string& name) {
        const auto found = up_.find(name);
        if (found == up_.end() || found->second == name)
            return name;
        return found->second = of(found->second);
    }

private:
    void tie(const std::string& a, const std::string& b) {
        const std::string first = of(a), second = of(b);
        up_[first] = first;
        up_[second] = first;
    }
    std::map<std::string, std::string> up_;
};

// A choice of how many of n unflushed changes are kept, in their order.
size_t kept(size_t n, Keep what, std::mt19937& rng) {
    // Random keeps the first k of n changes, with k drawn evenly from 0 to n inclusive. The
    // page-based choices keep every change here, because they split by page only in keptOfPage.
    switch (what) {
    case Keep::None: return 0;
    case Keep::Random: return std::uniform_int_distribution<size_t>(0, n)(rng);
    case Keep::LaterPages:
    case Keep::FirstPage: return n;
    }
    return 0;
}

// How many of n unflushed changes to page no are kept.
size_t keptOfPage(uint64_t no, size_t n, Keep what, std::mt19937& rng) {
    // LaterPages loses every unflushed change to page 0 and keeps all changes to other pages;
    // FirstPage does the reverse. Random draws again for each page.
    if (what == Keep::LaterPages)
        return no == 0 ? 0 : n;
    if (what == Keep::FirstPage)
        return no == 0 ? n : 0;
    return kept(n, what, rng);
}

void applyToPage(std::string& page, uint64_t pageStart, const Call& c) {
    if (c.kind == os::TraceKind::Write) {
        // A write copies only its overlap with the page: offset 4000 and length 200 on page 1
        // (which starts at 4096) copies 104 bytes from data index 96 to page index 0.
        const uint64_t from = std::max(pageStart, c.offset);
        const uint64_t to = std::min(pageStart + PageSize, c.offset + c.length);
        if (from < to)
            std::memcpy(page.data() + (from - pageStart), c.data.data() + (from - c.offset), to - from);
    } else if (c.length < pageStart + PageSize) {
        const uint64_t from = std::max(pageStart, c.length);
        std::memset(page.data() + (from - pageStart), 0, pageStart + PageSize - from);
    }
}

uint64_t lengthAfter(uint64_t length, const Call& c) {
    return c.kind == os::TraceKind::Write ? std::max(length, c.offset + c.length) : c.length;
}

std::string applied(std::string bytes, const Call& c) {
    if (c.kind == os::TraceKind::Write) {
        if (bytes.size() < c.offset + c.length)
            bytes.resize(c.offset + c.length, '\0');
        std::memcpy(bytes.data() + c.offset, c.data.data(), c.length);
    } else {
        bytes.resize(c.length, '\0');
    }
    return bytes;
}

// The file's bytes after the cut: its length from one moment since its
// flush, each page it changed since from one moment of its own.
std::string afterCut(const FileModel& file, Keep what, std::mt19937& rng) {
    if (file.since.empty())
        return file.durable;
    // The pages each change touched, and the length after each.
    std::map<uint64_t, std::vector<const Call*>> pages;
    // lengths[k] is the length after the first k changes, and lengths[0] is the flushed length, so
    // one kept count picks one length.
    std::vector<uint64_t> lengths{file.durable.size()};
    for (const Call* c : file.since) {
        const uint64_t before = lengths.back();
        uint64_t first, end;
        if (c->kind == os::TraceKind::Write) {
            first = c->offset / PageSize;
            // Pages are rounded outward: a write of 200 bytes at offset 4000 ends at 4200 and
            // touches pages 0 and 1.
            end = (c->offset + c->length + PageSize - 1) / PageSize;
        } else {
            first = c->length / PageSize;  // what lay past the new end reads as zeros
            // A truncation touches the pages from the new end's page to the old end's last page:
            // cutting 10000 bytes to 5000 touches pages 1 and 2.
            end = (before + PageSize - 1) / PageSize;
        }
        for (uint64_t p = first; p < end; ++p)
            pages[p].push_back(c);
        lengths.push_back(lengthAfter(before, *c));
    }
    // The length is drawn once for the whole file, apart from each page's draw, so the length and
    // the contents may come from different moments.
    const uint64_t length = lengths[kept(file.since.size(), what, rng)];
    std::string out = file.durable;
    out.resize(std::max<uint64_t>(out.size(), length), '\0');
    for (const auto& [no, changes] : pages) {
        const uint64_t start = no * PageSize;
        // Pages come in ascending order, so once a page starts past the end, no later page can
        // hold bytes.
        if (start >= out.size())
            break;
        std::string page(PageSize, '\0');
        // Each page starts from its flushed bytes, with zeros beyond them, then takes the first n
        // of its changes in trace order.
        if (start < file.durable.size())
            file.durable.copy(page.data(), PageSize, start);
        const size_t n = keptOfPage(no, changes.size(), what, rng);
        for (size_t i = 0; i < n; ++i)
            applyToPage(page, start, *changes[i]);
        out.replace(start, std::min<uint64_t>(PageSize, out.size() - start), page, 0,
                    std::min<uint64_t>(PageSize, out.size() - start));
    }
    // Trimming to the chosen length can drop bytes that kept pages wrote past it.
    out.resize(length);
    return out;
}

}  // namespace

std::vector<Call> TraceReader::More() {
    std::vector<Call> calls;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return calls;
    in.seekg(static_cast<std::streamoff>(offset_));
    for (;;) {
        os::TraceHead head;
        // The file is reopened at offset_ on every call. A short header or body stops the reading
        // without moving offset_, so the next More reads that record whole once it is complete.
        if (!in.read(reinterpret_cast<char*>(&head), sizeof head))
            break;
        // A size too small for the header and the name cannot be read as a record, so the trace is
        // reported as damaged.
        if (head.size < sizeof head + head.nameLength)
            throw std::runtime_error("the file trace " + path_ + " is damaged");
        std::string rest(head.size - sizeof head, '\0');
        if (!in.read(rest.data(), static_cast<std::streamsize>(rest.size())))
            break;
        Call c;
        c.kind = head.kind;
        c.pid = head.pid;
        c.device = head.device;
        c.inode = head.inode;
        c.folderDevice = head.folderDevice;
        c.folderInode = head.folderInode;
        c.offset = head.offset;
        c.length = head.length;
        c.name = rest.substr(0, head.nameLength);
        c.data = rest.substr(head.nameLength);
        // The bytes of a rename that follow the name are the target path; they are moved into
        // target, and data is left empty.
        if (c.kind == os::TraceKind::Rename)
            c.target.swap(c.data);
        calls.push_back(std::move(c));
        offset_ += head.size;
    }
    return calls;
}

std::vector<Call> ReadTrace(const std::string& Path) { return TraceReader(Path).More(); }

// Gives one line per call, led by the process id, such as "412 write a.dat at 0, 10 bytes". File
// names are cut to their last part, but folder flushes and notes keep C.name whole.
std::string Describe(const Call& C) {
    const std::string who = std::to_string(C.pid) + " ";
    const std::string file = baseName(C.name);
    switch (C.kind) {
    case os::TraceKind::Create: return who + "create " + file;
    case os::TraceKind::Write:
        return who + "write " + file + " at " + std::to_string(C.offset) + ", " + std::to_string(C.length) +
               " bytes";
    case os::TraceKind::Truncate: return who + "truncate " + file + " to " + std::to_string(C.length);
    case os::TraceKind::Flush: return who + "flush " + file;
    case os::TraceKind::Remove: return who + "remove " + file;
    case os::TraceKind::Rename: return who + "rename " + file + " to " + baseName(C.target);
    case os::TraceKind::FlushFolder: return who + "flush folder " + C.name;
    case os::TraceKind::Note: return who + "says " + C.name;
    }
    return who + "?";
}

Snapshot::Snapshot(const std::string& Folder) {
    struct stat st {};
    if (stat(Folder.c_str(), &st) != 0)
        throw std::runtime_error("no folder " + Folder);
    folder = {st.st_dev, st.st_ino};
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) {
        if (!entry.is_regular_file() || stat(entry.path().c_str(), &st) != 0)
            continue;
        files[entry.path().filename().string()] = {{st.st_dev, st.st_ino}, fileBytes(entry.path().string())};
    }
}

void BuildCut(const Snapshot& Start, const std::vector<Call>& Calls, size_t Cut, Keep What, uint32_t Seed,
              const std::string& Into) {
    std::vector<FileModel> files;
    std::map<Snapshot::FileId, size_t> byId;  // the file an inode stands for now
    std::map<std::string, NameModel> names;
    // The snapshot counts as fully flushed: each of its files is durable under its name, with
    // nothing pending.
    for (const auto& [name, file] : Start.files) {
        byId[file.id] = files.size();
        names[name].durable = files.size();
        files.push_back({file.bytes, {}});
    }
    auto inFolder = [&](const Call& c) { return Snapshot::FileId{c.folderDevice, c.folderInode} == Start.folder; };
    auto fileOf = [&](const Call& c) -> FileModel* {
        auto found = byId.find({c.device, c.inode});
        // Writes and flushes to an inode that is neither in the snapshot nor created in the folder
        // find no model and are ignored.
        return found == byId.end() ? nullptr : &files[found->second];
    };

    size_t folderChanges = 0;
    // Only the calls before index Cut are replayed; a Cut past the end replays them all.
    for (size_t i = 0; i < std::min(Cut, Calls.size()); ++i) {
        const Call& c = Calls[i];
        switch (c.kind) {
        case os::TraceKind::Create: {
            if (!inFolder(c))
                break;
            NameModel& name = names[baseName(c.name)];
            const auto known = byId.find({c.device, c.inode});
            if (known != byId.end() && name.current() == known->second)
                break;  // an open of the file there already
            // Each create gets a new model, so a reused inode number never brings back the bytes
            // of a removed file.
            byId[{c.device, c.inode}] = files.size();
            files.push_back({});
            name.since.push_back({files.size() - 1, folderChanges++});
            break;
        }
        case os::TraceKind::Write:
        case os::TraceKind::Truncate:
            if (FileModel* file = fileOf(c))
                file->since.push_back(&c);
            break;
        case os::TraceKind::Flush:
            // A flush makes the file's contents durable whatever names it has; the names
            // themselves wait for a folder flush.
            if (FileModel* file = fileOf(c)) {
                for (const Call* change : file->since)
                    file->durable = applied(std::move(file->durable), *change);
                file->since.clear();
            }
            break;
        case os::TraceKind::Remove:
            // The name now stands for no file. The file's model stays, because the inode may still
            // reach it.
            if (inFolder(c))
                names[baseName(c.name)].since.push_back({std::nullopt, folderChanges++});
            break;
        case os::TraceKind::Rename: {
            const std::string from = baseName(c.name), to = baseName(c.target);
            if (!inFolder(c) || from == to)
                break;
            const auto known = names.find(from);
            const std::optional<size_t> moved = known == names.end() ? std::nullopt : known->second.current();
            if (!moved)
                break;  // made outside the traced calls
            // Both names take one change number, so NameTies ties them and a cut keeps the rename
            // for both names or for neither.
            names[from].since.push_back({std::nullopt, folderChanges});
            names[to].since.push_back({moved, folderChanges++});
            byId[{c.device, c.inode}] = *moved;
            break;
        }
        case os::TraceKind::FlushFolder:
            // Compared with the flushed folder's own device and inode. Every name's current file
            // becomes its flushed binding.
            if (Snapshot::FileId{c.device, c.inode} == Start.folder)
                for (auto& [name, model] : names) {
                    model.durable = model.current();
                    model.since.clear();
                }
            break;
        case os::TraceKind::Note: break;
        }
    }

    std::mt19937 rng(Seed);
    for (const fs::directory_entry& entry : fs::directory_iterator(Into))
        if (entry.is_regular_file())
            fs::remove(entry.path());
    // Names tied by a rename keep a first part of their changes together, so
    // a rename is kept for both its names or for neither.
    NameTies ties(names);
    std::map<std::string, std::set<size_t>> changesOf;  // by tie, in the order made
    for (const auto& [name, model] : names)
        for (const NameChange& change : model.since)
            changesOf[ties.of(name)].insert(change.change);
    std::map<std::string, std::optional<size_t>> lastKept;  // by tie
    for (const auto& [name, model] : names) {
        const std::string tie = ties.of(name);
        if (!lastKept.count(tie)) {
            const std::set<size_t>& changes = changesOf[tie];
            // The tie keeps its first n changes, and lastKept is the number of the nth. With
            // changes {2,5,7} and n=2 it is 5, so changes 2 and 5 apply and 7 is lost; n=0 keeps
            // none.
            const size_t n = kept(changes.size(), What, rng);
            lastKept[tie] = n == 0 ? std::nullopt : std::optional<size_t>(*std::next(changes.begin(), long(n) - 1));
        }
        // Starting from the flushed binding, each change of this name up to lastKept moves it on.
        std::optional<size_t> file = model.durable;
        for (const NameChange& change : model.since)
            if (lastKept[tie] && change.change <= *lastKept[tie])
                file = change.file;
        // A name that stands for no file after the kept changes gets no file in Into.
        if (!file)
            continue;
        std::ofstream out(Into + "/" + name, std::ios::binary | std::ios::trunc);
        const std::string bytes = afterCut(files[*file], What, rng);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + Into + "/" + name);
    }
}

}  // namespace PowerCut

namespace PowerCut {

namespace {

// Words for the Keep choice in failure messages. Random names its seed, and BuildCut with that
// seed builds the same state again.
std::string keptInWords(Keep What, uint32_t Seed) {
    switch (What) {
    case Keep::None: return "nothing unflushed kept";
    case Keep::Random: return "unflushed kept by seed " + std::to_string(Seed);
    case Keep::LaterPages: return "unflushed kept but in each file's first page";
    case Keep::FirstPage: return "unflushed kept in each file's first page alone";
    }
    return "";
}

// The folder's files and their bytes, as one string: cuts that leave the
// disk alike are checked once.
std::string folderState(const std::string& Folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = fileBytes(entry.path().string());
    std::string state;
    for (const auto& [name, bytes] : files)
        state += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    return state;
}

// The files of Folder that Start does not hold (made since), with their sizes.
std::map<std::string, uintmax_t> newFiles(const Snapshot& Start, const std::string& Folder) {
    std::map<std::string, uintmax_t> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
        if (!Start.files.count(entry.path().filename().string()))
            made[entry.path().filename().string()] = entry.file_size();
    return made;
}

}  // namespace

CutsChecked CheckEachCut(const Snapshot& Start, const std::vector<Call>& Calls, const std::vector<size_t>& Points,
                         int Trial, std::mt19937& Rng, const std::string& Folder, const CutCheck& Check) {
    CutsChecked checked;
    std::set<size_t> seen;
    for (size_t i = 0; i < Points.size(); ++i) {
        const size_t cut = Points[i];
        // Each cut is built with LaterPages and with FirstPage, and a third time with None or
        // Random by turns. Trial shifts the turn: Trial 0 uses None at point 0, and Trial 1 uses
        // Random there.
        const Keep turn = (i + size_t(Trial)) % 2 ? Keep::Random : Keep::None;
        for (Keep keep : {Keep::LaterPages, Keep::FirstPage, turn}) {
            // A seed is drawn from Rng for every build, including builds that are skipped, so the
            // seeds follow from Rng alone and not from which states repeat.
            const uint32_t seed = static_cast<uint32_t>(Rng());
            BuildCut(Start, Calls, cut, keep, seed, Folder);
            // A state whose hash was already seen is neither checked nor counted in tried.
            if (!seen.insert(std::hash<std::string>{}(folderState(Folder))).second)
                continue;
            const std::map<std::string, uintmax_t> made = newFiles(Start, Folder);
            std::vector<std::string> shown;
            // Check receives the cut index and fills shown with lines that are added to a failure
            // report; an empty result passes.
            const std::vector<std::string> wrong = Check(cut, shown);
            ++checked.tried;
            if (wrong.empty())
                continue;
            std::string told;
            // At most eight problems are listed: with 11 problems the report has eight lines and
            // then "and 3 more".
            for (size_t w = 0; w < wrong.size() && w < 8; ++w)
                told += "\n  " + wrong[w];
            if (wrong.size() > 8)
                told += "\n  and " + std::to_string(wrong.size() - 8) + " more";
            for (const std::string& said : shown)
                told += "\n  shown: " + said;
            for (const auto& [name, size] : made)
                told += "\n  made since the start: " + name + ", " + std::to_string(size) + " bytes";
            checked.failures.push_back("cut before call " + std::to_string(cut) + " of " +
                                       std::to_string(Calls.size()) + " (" +
                                       (cut < Calls.size() ? Describe(Calls[cut]) : "the end") + "), " +
                                       keptInWords(keep, seed) + ":" + told);
        }
    }
    return checked;
}

}  // namespace PowerCut
