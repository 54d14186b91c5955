/*
 * Makes outside text printable by walking it one UTF-8 sequence at a time. Utf8Length decodes and
 * checks each sequence. Escape (for the terminal) and EscapeForJson then decide, code point by
 * code point, whether to copy the original bytes or write an escape, which Hex formats. A byte
 * that starts no valid sequence is escaped on its own and the walk moves on by one byte, so a
 * broken sequence never swallows the valid text after it.
 */
#include "cli/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

// The length of the valid UTF-8 sequence at `at`, or 0.
size_t Utf8Length(const std::string& text, size_t at, uint32_t& code) {
    // Bytes are read as unsigned so that comparisons against 0x80 and above hold where char is
    // signed.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    // Lead byte 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three, 11110xxx four; a continuation
    // byte or 0xF8 and up as a lead gives 0.
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        // Each following byte must be 10xxxxxx and adds its low six bits.
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0 with length 2, below 0x80, and is rejected; ED A0 80 decodes to 0xD800, a
    // surrogate, and is rejected too.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string Hex(const char* format, uint32_t value) {
    // snprintf cuts at the buffer's size; the escapes made here are at most six characters.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    return buffer;
}

std::string Escape(const std::string& text, bool keep_layout) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = Utf8Length(text, at, code);
        if (length == 0) {
            // An invalid byte shows as its value, so a lone 0xFF gives \xFF.
            out += Hex("\\x%02X", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        // keep_layout spares only line breaks and tabs; every other control is escaped in both
        // modes.
        const bool layout = code == '\n' || code == '\t';
        if (layout && keep_layout) {
            out += static_cast<char>(code);
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code < 0x20 || code == 0x7F) {
            // ESC (0x1B) becomes the four characters \x1B, so an escape sequence is shown instead
            // of acted on.
            out += Hex("\\x%02X", code);
        } else if (code >= 0x80 && code <= 0x9F) {  // C1 controls, CSI among them
            out += Hex("\\u%04X", code);
        } else {
            // Anything printable is copied as its original bytes.
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string EscapeForTerminal(const std::string& text) { return Escape(text, false); }

std::string EscapeMessageForTerminal(const std::string& text) { return Escape(text, true); }

std::string EscapeForJson(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = Utf8Length(text, at, code);
        if (length == 0) {
            // A byte that is no UTF-8 (a file name is any bytes) as the lone surrogate that
            // Python's surrogateescape decodes it to, so that the name reads back to its bytes.
            out += Hex("\\udc%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        // A quote or backslash gets a backslash in front of it.
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0x20 || code == 0x7F) {
            out += Hex("\\u%04X", code);
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

}  // namespace cli
