#pragma once
// The texts the engine's call sets take and hand back: a text argument, for
// which a null pointer is an empty text, and the returned texts, which stay
// valid until a few more calls of the same set have returned texts.
#include <array>
#include <cstddef>
#include <string>

namespace xb {

inline std::string textArg(const char* s) { return s ? std::string(s) : std::string(); }

// The texts one call set returns, kept in a ring of Size, so a few can be
// used side by side.
template <size_t Size>
class TextRing {
public:
    const char* keep(std::string text) {
        std::string& slot = ring_[next_++ % Size];
        slot = std::move(text);
        return slot.c_str();
    }

private:
    std::array<std::string, Size> ring_;
    size_t next_ = 0;
};

}  // namespace xb
