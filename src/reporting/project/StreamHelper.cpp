/*
 * Reads and writes project stream values: single bytes, compact indexes of one to four bytes,
 * length-prefixed strings, little-endian 32-bit integers and raw buffers. Blocks nest.
 * BeginWriteBlock sends writes to a fresh memory stream, and EndWriteBlock compresses that stream
 * into the enclosing one behind a method byte and a 32-bit length. BeginReadBlock reads this
 * framing, decodes the payload into memory and reads from it until EndReadBlock. The blocks_ stack
 * and the current stream_ are the shared state, so each Begin must be matched by its End in order.
 */
#include "reporting/project/StreamHelper.h"

#include <algorithm>

#include "base/SysUtils.h"
#include "reporting/project/LzwCodec.h"

namespace {

constexpr int kLzwDataBits = 8;
constexpr int kLzwMaxBits = 13;

// Raises the designer error, with its message passed through throughMessageHook, for a method byte
// that is neither stored nor LZW.
[[noreturn]] void unknownMethod(std::uint8_t Method) {
    RaiseDesignerError(throughMessageHook(Format("Unknown compression method %s", {IntToStr(Method)})));
}

// Returns the count actually read, which may be less than Count near the end of the source.
int readPiece(TStream* Source, std::uint8_t* Buffer, int Count) {
    return static_cast<int>(Source->Read(Buffer, Count));
}

// Reports the whole Count as written.
int writePiece(TStream* Target, const std::uint8_t* Buffer, int Count) {
    Target->WriteBuffer(Buffer, Count);
    return Count;
}

// CopyFrom with a count of 0 would copy the whole source.
void copyRest(TStream* Source, TStream* Target) {
    std::int64_t rest = Source->Size() - Source->Position();
    if (rest > 0) Target->CopyFrom(Source, rest);
}

// Stored bytes are copied; LZW ones pass through Lzw, which reads Source
// and writes Target.
template <class Lzw>
void codeStream(std::uint8_t Method, TStream* Source, TStream* Target, Lzw lzw) {
    // The stored method copies from the source's current position to its end.
    if (Method == kCompressStored) {
        copyRest(Source, Target);
    } else if (Method == kCompressLzw) {
        lzw([&](std::uint8_t* b, int n) { return readPiece(Source, b, n); },
            [&](const std::uint8_t* b, int n) { return writePiece(Target, b, n); });
    } else {
        unknownMethod(Method);
    }
}

}  // namespace

// Compresses with 8-bit data symbols and codes of up to 13 bits. Decompression has to use the same
// two values.
void DefaultCompressStream(std::uint8_t Method, TStream* Source, TStream* Target) {
    codeStream(Method, Source, Target, [](const TLzwReadFunc& Read, const TLzwWriteFunc& Write) {
        LzwCompress(kLzwDataBits, kLzwMaxBits, Read, Write);
    });
}

void DefaultDecompressStream(std::uint8_t Method, TStream* Source, TStream* Target) {
    codeStream(Method, Source, Target, [](const TLzwReadFunc& Read, const TLzwWriteFunc& Write) {
        // Uses the same LZW parameters, with kMaxBlockSize passed to the decoder as its limit.
        lzwDecompressLimited(kLzwDataBits, kLzwMaxBits, Read, Write, kMaxBlockSize);
    });
}

// These hooks can be replaced. EndWriteBlock always calls the compress hook, while BeginReadBlock
// calls the decompress hook only for methods other than stored.
TStreamCompressHook CompressStreamHook = DefaultCompressStream;
TStreamCompressHook DecompressStreamHook = DefaultDecompressStream;

// The base and the current stream both start at AStream. Blocks later move stream_ away from base_
// and back again.
TStreamHelper::TStreamHelper(TStream* AStream) : base_(AStream), stream_(AStream) {}

TStreamHelper::~TStreamHelper() = default;

void TStreamHelper::WriteByte(std::uint8_t Value) { stream_->WriteBuffer(&Value, 1); }

std::uint8_t TStreamHelper::ReadByte() {
    std::uint8_t value = 0;
    stream_->ReadBuffer(&value, 1);
    return value;
}

// Example: 300 (0x12C) is past 0x7F, so it takes two bytes: 0x80|0x01 = 0x81, then 0x2C. The first
// byte's high bits give the size: 0 means one byte, 10 two, 110 three and 111 four.
void TStreamHelper::WriteIndex(std::uint32_t Value) {
    std::uint8_t bytes[4];
    int count;
    if (Value <= 0x7F) {
        bytes[0] = static_cast<std::uint8_t>(Value);
        count = 1;
    } else if (Value <= 0x3FFF) {
        bytes[0] = static_cast<std::uint8_t>(0x80 | (Value >> 8));
        bytes[1] = static_cast<std::uint8_t>(Value);
        count = 2;
    } else if (Value <= 0x1FFFFF) {
        bytes[0] = static_cast<std::uint8_t>(0xC0 | (Value >> 16));
        bytes[1] = static_cast<std::uint8_t>(Value >> 8);
        bytes[2] = static_cast<std::uint8_t>(Value);
        count = 3;
    } else if (Value <= kMaxCompactIndex) {
        bytes[0] = static_cast<std::uint8_t>(0xE0 | (Value >> 24));
        bytes[1] = static_cast<std::uint8_t>(Value >> 16);
        bytes[2] = static_cast<std::uint8_t>(Value >> 8);
        bytes[3] = static_cast<std::uint8_t>(Value);
        count = 4;
    } else {
        // A value above kMaxCompactIndex has no encoding and raises before anything is written.
        RaiseDesignerError("Value too large for the project stream.");
    }
    stream_->WriteBuffer(bytes, count);
}

std::uint32_t TStreamHelper::ReadIndex() {
    std::uint8_t first = ReadByte();
    // Reading 0x81 0x2C: 0x81 is below 0xC0, so one more byte follows and the value is (0x81 &
    // 0x3F) << 8 | 0x2C = 300.
    if (first < 0x80) return first;
    int more;
    std::uint32_t value;
    if (first < 0xC0) {
        more = 1;
        value = first & 0x3F;
    } else if (first >= 0xE0) {
        more = 3;
        value = first & 0x1F;
    } else {
        more = 2;
        value = first & 0x1F;
    }
    // Example: 0xC1 0x23 0x45 starts from 1, becomes 0x123, then 0x12345.
    for (int i = 0; i < more; ++i) value = (value << 8) | ReadByte();
    return value;
}

void TStreamHelper::WriteString(const std::string& Value) {
    WriteIndex(static_cast<std::uint32_t>(Value.size()));
    WriteBuf(Value.data(), static_cast<std::int64_t>(Value.size()));
}

std::string TStreamHelper::ReadString() {
    std::uint32_t length = ReadIndex();
    // The length is checked against the bytes left in the current stream before the string is
    // allocated, so an impossible length raises EReadError instead of allocating.
    CheckRemaining(length);
    std::string value(length, '\0');
    ReadBuf(value.data(), length);
    return value;
}

// A zero or negative count writes nothing.
void TStreamHelper::WriteBuf(const void* Buffer, std::int64_t Count) {
    if (Count > 0) stream_->WriteBuffer(Buffer, Count);
}

void TStreamHelper::ReadBuf(void* Buffer, std::int64_t Count) {
    if (Count > 0) stream_->ReadBuffer(Buffer, Count);
}

// Written little-endian: 50 becomes the hex bytes 32 00 00 00. Negative values keep their
// two's-complement bits.
void TStreamHelper::WriteInt32(std::int32_t Value) {
    std::uint32_t u = static_cast<std::uint32_t>(Value);
    std::uint8_t bytes[4] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
    stream_->WriteBuffer(bytes, 4);
}

std::int32_t TStreamHelper::ReadInt32() {
    std::uint8_t b[4];
    stream_->ReadBuffer(b, 4);
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                     std::uint32_t(b[3]) << 24);
}

void TStreamHelper::BeginWriteBlock() {
    blocks_.push_back(std::make_unique<TMemoryStream>());
    stream_ = blocks_.back().get();
}

void TStreamHelper::EndWriteBlock() {
    if (blocks_.empty()) RaiseDesignerError("EndWriteBlock without a block.");
    std::unique_ptr<TMemoryStream> block = std::move(blocks_.back());
    blocks_.pop_back();
    stream_ = blocks_.empty() ? base_ : blocks_.back().get();
    // The method byte and a zero length go into the enclosing stream (the base or the next outer
    // block) first, because the compressed size is known only afterwards.
    WriteByte(compressMethod_);
    std::int64_t placeholder = stream_->Position();
    WriteInt32(0);
    block->SetPosition(0);
    CompressStreamHook(compressMethod_, block.get(), stream_);
    std::int64_t end = stream_->Position();
    stream_->SetPosition(placeholder);
    // Back-fills the length as the byte count after the length field: with the placeholder at 10
    // and the end at 64, that is 64 − 14 = 50. The position then returns to the end for the next
    // write.
    WriteInt32(static_cast<std::int32_t>(end - (placeholder + 4)));
    stream_->SetPosition(end);
}

void TStreamHelper::BeginReadBlock() {
    std::uint8_t method = ReadByte();
    std::int32_t length = ReadInt32();
    // A negative length, or one longer than the bytes left, raises EReadError.
    if (length < 0) throw EReadError("Stream read error");
    CheckRemaining(length);
    auto stored = std::make_unique<TMemoryStream>();
    // CopyFrom moves the outer stream past the whole block, so reading there resumes after the
    // block whether or not its contents are all consumed.
    if (length > 0) stored->CopyFrom(stream_, length);
    stored->SetPosition(0);
    std::unique_ptr<TMemoryStream> content;
    if (method == kCompressStored) {
        content = std::move(stored);
    } else {
        content = std::make_unique<TMemoryStream>();
        // Only methods other than stored go through DecompressStreamHook; stored bytes are used as
        // read.
        DecompressStreamHook(method, stored.get(), content.get());
    }
    content->SetPosition(0);
    blocks_.push_back(std::move(content));
    stream_ = blocks_.back().get();
}

void TStreamHelper::EndReadBlock() {
    if (blocks_.empty()) RaiseDesignerError("EndReadBlock without a block.");
    // Drops the block along with any unread bytes; reading continues in the enclosing stream just
    // after the block.
    blocks_.pop_back();
    stream_ = blocks_.empty() ? base_ : blocks_.back().get();
}

// Eof, Remaining and CheckRemaining all measure the current stream, which inside a block is the
// block's decoded contents.
bool TStreamHelper::Eof() { return stream_->Position() >= stream_->Size(); }

// The result is never negative, even when the position is past the end.
std::int64_t TStreamHelper::Remaining() { return std::max<std::int64_t>(0, stream_->Size() - stream_->Position()); }

void TStreamHelper::CheckRemaining(std::int64_t Count) {
    if (Count < 0 || Count > Remaining()) throw EReadError("Stream read error");
}
