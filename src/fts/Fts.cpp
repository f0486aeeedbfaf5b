#include "fts/Fts.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "fts/FtsIndex.h"
#include "fts/Words.h"

static_assert(FtsMaxKeyLength == fts::FtsMaxKeyLengthBytes);

namespace {

// Open indexes by handle. The table owns each index until FtsClose takes it
// out; calls use it through a plain pointer, since one thread at a time uses
// a handle, so no call is running on an index while it is closed.
struct HandleTable {
    std::mutex mutex;
    std::map<int, std::unique_ptr<fts::FtsIndex>> open;
    int lastHandle = 0;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

// Counts the handles closed: a lookup a thread keeps holds while no handle
// was closed since, as a handle number is never handed out twice.
std::atomic<uint64_t> closedHandles{0};

// The handle this thread looked up last. A search asks for every candidate
// and has its key verified, and taking the table's lock each time cost as
// much as the calls themselves.
struct Lookup {
    int handle = 0;
    uint64_t closed = 0;
    fts::FtsIndex* index = nullptr;
};
thread_local Lookup lastLookup;

fts::FtsIndex* find(int handle) {
    if (handle == lastLookup.handle && closedHandles.load(std::memory_order_acquire) == lastLookup.closed)
        return lastLookup.index;
    HandleTable& table = handles();
    std::lock_guard<std::mutex> guard(table.mutex);
    auto it = table.open.find(handle);
    if (it == table.open.end()) return nullptr;
    lastLookup = {handle, closedHandles.load(std::memory_order_relaxed), it->second.get()};
    return lastLookup.index;
}

int enter(std::unique_ptr<fts::FtsIndex> index) {
    HandleTable& table = handles();
    std::lock_guard<std::mutex> guard(table.mutex);
    const int handle = ++table.lastHandle;
    table.open.emplace(handle, std::move(index));
    return handle;
}

// Runs a call, turning every failure into its result code.
template <class Call>
int guarded(Call call) {
    try {
        return call();
    } catch (const fts::Failure& f) {
        return f.code();
    } catch (const std::bad_alloc&) {
        return FtsErrNoMemory;
    } catch (...) {
        return FtsErrIo;
    }
}

template <class Call>
int onIndex(int handle, Call call) {
    fts::FtsIndex* index = find(handle);
    if (!index) return FtsErrBadHandle;
    return guarded([&] { return call(*index); });
}

template <class Make>
int openWith(const char* path, int* handle, Make make) {
    if (!path || !*path || !handle) return FtsErrBadArgument;
    *handle = 0;
    return guarded([&] {
        *handle = enter(make(std::string(path)));
        return FtsOk;
    });
}

}  // namespace

int FtsOpen(const char* path, int, int, int* handle) {
    return openWith(path, handle, [](const std::string& p) { return fts::FtsIndex::Open(p); });
}

int FtsCreate(const char* path, int, int, int, int, int* handle) {
    return openWith(path, handle, [](const std::string& p) { return fts::FtsIndex::Create(p); });
}

int FtsClose(int handle) {
    std::unique_ptr<fts::FtsIndex> index;
    {
        HandleTable& table = handles();
        std::lock_guard<std::mutex> guard(table.mutex);
        auto it = table.open.find(handle);
        if (it == table.open.end()) return FtsErrBadHandle;
        index = std::move(it->second);
        table.open.erase(it);
        closedHandles.fetch_add(1, std::memory_order_release);
    }
    return guarded([&] { return index->Close(); });
}

int FtsAdd(int handle, const char* key) {
    return onIndex(handle, [&](fts::FtsIndex& index) { return index.Add(key); });
}

int FtsDelete(int handle, int recNo) {
    return onIndex(handle, [&](fts::FtsIndex& index) { return index.Delete(recNo); });
}

int FtsReplace(int handle, const char* key, int recNo) {
    return onIndex(handle, [&](fts::FtsIndex& index) { return index.Replace(key, recNo); });
}

int FtsSet(int handle, const char* text) {
    return onIndex(handle, [&](fts::FtsIndex& index) { return index.Set(text); });
}

int FtsNextRec(int handle) {
    return onIndex(handle, [&](fts::FtsIndex& index) { return index.NextRec(); });
}

int FtsNumRecs(int handle) {
    return onIndex(handle, [&](fts::FtsIndex& index) { return index.NumRecs(); });
}

int FtsNumPositions(int handle) {
    return onIndex(handle, [&](fts::FtsIndex& index) { return index.NumPositions(); });
}

int FtsVerify(int handle, const char* key, const char* text, int) {
    if (!find(handle)) return FtsErrBadHandle;
    if (!key || !text) return FtsErrBadArgument;
    return guarded([&] {
        // A satisfied key proves the text has words; the look for them is
        // left to the keys that fail.
        if (fts::KeySatisfies(key, text)) return 1;
        return fts::HasWords(text) ? 0 : FtsErrBadArgument;
    });
}
