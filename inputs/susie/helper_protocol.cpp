/*
 * Turns requests and replies into packets and back, and checks where a decoded picture's two
 * blocks sit in its memory file. Writer appends fixed-width little-endian numbers and
 * length-prefixed texts to a growing byte vector. Reader takes the same fields off the front of a
 * packet; after one out-of-bounds or malformed read it returns zeros or empty texts and keeps its
 * good flag cleared. Each Parse function reads the kind first, then the fields its Encode
 * counterpart wrote, in the same order. A packet is accepted only when Complete says every read
 * fit and nothing is left over.
 */
#include "inputs/susie/helper_protocol.h"

#include <algorithm>
#include <cstring>

namespace inputs::helper {
namespace {

// Numbers go little-endian, whatever the machine: the format is fixed by this file alone.
class Writer {
public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value) { Little(value, 2); }
    void U32(uint32_t value) { Little(value, 4); }
    void U64(uint64_t value) { Little(value, 8); }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void Bytes(const void* data, size_t size) {
        const auto* at = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), at, at + size);
    }
    // A text cut to `limit` bytes, after its length in `length_bytes` bytes.
    void Text(const std::string& text, size_t limit, int length_bytes) {
        // The length written is the cut size, so a 300-byte path goes out as 260 bytes with length
        // 260, which the reader's limit check still accepts.
        const size_t size = std::min(text.size(), limit);
        // Any width other than 2 is written as a 4-byte length.
        if (length_bytes == 2) {
            U16(static_cast<uint16_t>(size));
        } else {
            U32(static_cast<uint32_t>(size));
        }
        Bytes(text.data(), size);
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    void Little(uint64_t value, int count) {
        // Byte i holds bits 8i to 8i+7, so 0x0102 written with count 2 gives the bytes 02 01.
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

// Reads fields off the front of a packet; any read past its end spoils the whole reading.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> packet) : packet_(packet) {}

    uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t U64() { return Little(8); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    bool Bytes(void* out, size_t size) {
        if (!Have(size)) return false;
        if (size != 0) std::memcpy(out, packet_.data() + at_, size);
        at_ += size;
        return true;
    }
    // A text of at most `limit` bytes, none of them 0, after its length.
    std::string Text(size_t limit, int length_bytes) {
        // A length over the limit, or one running past the packet's end, clears good_ without
        // moving at_. Every later read then fails too, and Complete returns false.
        const size_t size = length_bytes == 2 ? U16() : U32();
        if (size > limit || !Have(size)) {
            good_ = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(packet_.data() + at_), size);
        at_ += size;
        // A text holding a 0 byte is still returned, but the packet is spoiled; the caller learns
        // this only from Complete.
        if (text.find('\0') != std::string::npos) good_ = false;
        return text;
    }
    // True when every read was in bounds and the packet holds nothing more.
    bool Complete() const { return good_ && at_ == packet_.size(); }

private:
    bool Have(size_t size) {
        // Comparing against the room left, rather than testing at_ + size, keeps a huge size from
        // a U32 length from wrapping. at_ never passes the packet's size, so the subtraction
        // cannot underflow.
        if (!good_ || size > packet_.size() - at_) {
            good_ = false;
            return false;
        }
        return true;
    }
    uint64_t Little(int count) {
        // A failed read returns 0 and leaves at_ where it was.
        if (!Have(static_cast<size_t>(count))) return 0;
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<uint64_t>(packet_[at_ + static_cast<size_t>(i)]) << (8 * i);
        at_ += static_cast<size_t>(count);
        return value;
    }

    std::span<const uint8_t> packet_;
    size_t at_ = 0;
    bool good_ = true;
};

// Kinds 1 to 4 are the four RequestKind values; any other number is refused before it is cast to
// the enum.
bool KnownRequest(uint32_t kind) { return kind >= 1 && kind <= 4; }

}  // namespace

std::vector<uint8_t> EncodeRequest(const Request& request) {
    Writer out;
    out.U32(static_cast<uint32_t>(request.kind));
    // A kind outside the four cases writes only the kind, which ParseRequest then refuses.
    switch (request.kind) {
        case RequestKind::Load:
            out.Text(request.path, kMaxPathBytes, 2);
            break;
        case RequestKind::IsSupported:
            out.Text(request.path, kMaxPathBytes, 2);
            // The head goes raw at its fixed SPI_HEAD_BYTES length, with no length prefix; the
            // reader takes its size from the same array type.
            out.Bytes(request.head.data(), request.head.size());
            break;
        case RequestKind::Decode:
            out.Text(request.path, kMaxPathBytes, 2);
            out.Bytes(request.head.data(), request.head.size());
            out.U64(request.max_pixels);
            break;
        case RequestKind::Configure:
            out.U64(request.parent);
            out.I32(request.function);
            break;
    }
    return out.Take();
}

std::optional<Request> ParseRequest(std::span<const uint8_t> packet) {
    Reader in(packet);
    Request request;
    const uint32_t kind = in.U32();
    if (!KnownRequest(kind)) return std::nullopt;
    request.kind = static_cast<RequestKind>(kind);
    switch (request.kind) {
        case RequestKind::Load:
            request.path = in.Text(kMaxPathBytes, 2);
            break;
        case RequestKind::IsSupported:
            request.path = in.Text(kMaxPathBytes, 2);
            // The result of Bytes is not checked here: a short packet has already cleared good_,
            // so the Complete check below rejects it.
            in.Bytes(request.head.data(), request.head.size());
            break;
        case RequestKind::Decode:
            request.path = in.Text(kMaxPathBytes, 2);
            in.Bytes(request.head.data(), request.head.size());
            request.max_pixels = in.U64();
            break;
        case RequestKind::Configure:
            request.parent = in.U64();
            request.function = in.I32();
            break;
    }
    // This rejects a cut packet and one with trailing bytes alike, for example a Load packet with
    // one extra byte after its path.
    if (!in.Complete()) return std::nullopt;
    return request;
}

std::vector<uint8_t> EncodeReply(const Reply& reply) {
    Writer out;
    out.U32(static_cast<uint32_t>(reply.kind));
    switch (reply.kind) {
        case RequestKind::Load:
            // Results go as plain 32-bit numbers; ParseReply admits only 1 to 4, the enum's
            // values.
            out.U32(static_cast<uint32_t>(reply.load));
            out.U8(reply.has_configuration ? 1 : 0);
            out.Text(reply.patterns, kMaxPatternBytes, 4);
            out.Text(reply.loader_error, kMaxLoaderErrorBytes, 2);
            break;
        case RequestKind::IsSupported:
        case RequestKind::Configure:
            out.I32(reply.answer);
            break;
        case RequestKind::Decode:
            out.U32(static_cast<uint32_t>(reply.decode));
            out.I32(reply.code);
            out.U32(reply.width);
            out.U32(reply.height);
            out.U64(reply.info_bytes);
            out.U64(reply.bits_bytes);
            break;
    }
    return out.Take();
}

std::optional<Reply> ParseReply(std::span<const uint8_t> packet) {
    Reader in(packet);
    Reply reply;
    const uint32_t kind = in.U32();
    if (!KnownRequest(kind)) return std::nullopt;
    reply.kind = static_cast<RequestKind>(kind);
    switch (reply.kind) {
        case RequestKind::Load: {
            const uint32_t load = in.U32();
            // The range is checked before the cast, so reply.load always holds a named LoadResult.
            if (load < 1 || load > 4) return std::nullopt;
            reply.load = static_cast<LoadResult>(load);
            const uint8_t flags = in.U8();
            // Only 0 and 1 are accepted, so the flag byte has exactly one encoding for each value.
            if (flags > 1) return std::nullopt;
            reply.has_configuration = flags == 1;
            reply.patterns = in.Text(kMaxPatternBytes, 4);
            reply.loader_error = in.Text(kMaxLoaderErrorBytes, 2);
            break;
        }
        case RequestKind::IsSupported:
        case RequestKind::Configure:
            reply.answer = in.I32();
            break;
        case RequestKind::Decode: {
            const uint32_t decode = in.U32();
            if (decode < 1 || decode > 4) return std::nullopt;
            reply.decode = static_cast<DecodeResult>(decode);
            reply.code = in.I32();
            reply.width = in.U32();
            reply.height = in.U32();
            reply.info_bytes = in.U64();
            reply.bits_bytes = in.U64();
            break;
        }
    }
    if (!in.Complete()) return std::nullopt;
    return reply;
}

// Rounds up to a multiple of 64: 0 stays 0, 1 gives 64, 64 stays 64, and 100 gives 128.
uint64_t BitsOffset(uint64_t info_bytes) {
    // Callers have checked that the info block lies within a file, so this does not wrap.
    return (info_bytes + 63) / 64 * 64;
}

std::optional<BlockPlacement> PlaceBlocks(const Reply& reply, uint64_t file_bytes) {
    if (reply.kind != RequestKind::Decode || reply.decode != DecodeResult::Picture) return std::nullopt;
    // The second test keeps info_bytes + 63 in BitsOffset from wrapping even when file_bytes is
    // near UINT64_MAX.
    if (reply.info_bytes > file_bytes || reply.info_bytes > UINT64_MAX - 63) return std::nullopt;
    const uint64_t bits_offset = BitsOffset(reply.info_bytes);
    // bits_bytes is compared with the room after bits_offset, so no sum can overflow. For a
    // 200-byte file with info_bytes 100, bits_offset is 128 and at most 72 bits bytes are
    // accepted.
    if (bits_offset > file_bytes || reply.bits_bytes > file_bytes - bits_offset) return std::nullopt;
    return BlockPlacement{reply.info_bytes, bits_offset, reply.bits_bytes};
}

}  // namespace inputs::helper
