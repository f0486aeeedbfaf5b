#include "xbase/FTS32.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/SysUtils.h"
#include "fts/Fts.h"
#include "xbase/Xbase.h"

TFts::TFts(TComponent* AOwner) : TComponent(AOwner) {}

TFts::~TFts() { Close(); }

int TFts::Open(const std::string& Path, int A, int B) {
    Close();
    int handle = 0;
    int result = FtsOpen(Path.c_str(), A, B, &handle);
    if (result == FtsOk)
        handle_ = handle;
    return result;
}

int TFts::CreateIndex(const std::string& Path, int A, int B, int C, int D) {
    Close();
    int handle = 0;
    int result = FtsCreate(Path.c_str(), A, B, C, D, &handle);
    if (result == FtsOk)
        handle_ = handle;
    return result;
}

int TFts::Close() {
    if (handle_ == 0)
        return FtsOk;
    int result = FtsClose(handle_);
    handle_ = 0;
    return result;
}

int TFts::Add(const std::string& Key) { return FtsAdd(handle_, Key.c_str()); }

int TFts::Delete(int RecNo) { return FtsDelete(handle_, RecNo); }

int TFts::Replace(const std::string& Key, int RecNo) { return FtsReplace(handle_, Key.c_str(), RecNo); }

int TFts::Set(const std::string& Text) { return FtsSet(handle_, Text.c_str()); }

int TFts::NextRec() { return FtsNextRec(handle_); }

int TFts::NumRecs() { return FtsNumRecs(handle_); }

int TFts::Verify(const std::string& Key, const std::string& Text, int Mode) {
    return FtsVerify(handle_, Key.c_str(), Text.c_str(), Mode + 1);
}

int openPatientFts(TFts* Fts, const std::string& Path) { return Fts->Open(Path, 20, 0); }

namespace {

// UpperCase of the eight bytes at text: the high bit of each byte is set
// where it is 'a'..'z' (at least 'a', not above 'z', and below 128).
void upperAscii8(char* text) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highBits = 0x8080808080808080ULL;
    uint64_t word;
    std::memcpy(&word, text, 8);
    const uint64_t low7 = word & ~highBits;
    const uint64_t atLeastA = low7 + ones * (0x80 - 'a');
    const uint64_t aboveZ = low7 + ones * (0x7F - 'z');
    const uint64_t lower = atLeastA & ~aboveZ & ~word & highBits;
    word -= lower >> 2;
    std::memcpy(text, &word, 8);
}

// UpperCase of the key in place, eight bytes at a time (a key is made for
// every match a search shows); the last eight bytes, overlapping those
// before, take the rest, as upper-casing twice changes nothing.
void upperAsciiInPlace(std::string& Text) {
    // Held apart from the string, which the stores below could otherwise change.
    char* const text = Text.data();
    const size_t size = Text.size();
    if (size < 8) {
        for (size_t i = 0; i < size; ++i)
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
        return;
    }
    for (size_t i = 0; i + 8 <= size; i += 8) upperAscii8(text + i);
    if (size % 8 != 0) upperAscii8(text + size - 8);
}

}  // namespace

std::string patientFtsKey(TXbase* Engine) {
    std::string key;
    patientFtsKey(Engine, key);
    return key;
}

void patientFtsKey(TXbase* Engine, std::string& Key) {
    static const TFieldList fields = {"RecName", "Addr", "Phone1", "Phone2", "SSN"};
    constexpr size_t usualKeySize = 111;
    Key.clear();
    Key.reserve(usualKeySize);
    Engine->AppendPaddedFieldValues(fields, Key);
    upperAsciiInPlace(Key);
}
