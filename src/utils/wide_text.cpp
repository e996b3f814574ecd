/*
 * Converts between UTF-8 and wide strings one code point at a time. to_utf8 joins UTF-16 surrogate
 * pairs into code points and encodes each as UTF-8. to_wide decodes each UTF-8 sequence with
 * decode_one and writes it as one wchar_t, or as a surrogate pair where wchar_t has 16 bits.
 * Malformed input becomes U+FFFD.
 */
#include "utils/wide_text.h"

#include <cstdint>

namespace {

constexpr std::uint32_t replacement = 0xFFFD;

bool is_high_surrogate(std::uint32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Callers pass only code points up to 0x10FFFF. For example, U+00E9 gives 0xC0|3 = 0xC3 and
// 0x80|0x29 = 0xA9.
void append_utf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void append_wide(std::wstring &out, std::uint32_t code)
{
    // For example, U+1F600 minus 0x10000 is 0xF600; 0xF600>>10 = 0x3D gives 0xD83D, and
    // 0xF600&0x3FF = 0x200 gives 0xDE00.
    if constexpr (sizeof(wchar_t) == 2) {
        if (code >= 0x10000) {
            code -= 0x10000;
            out += wchar_t(0xD800 + (code >> 10));
            out += wchar_t(0xDC00 + (code & 0x3FF));
            return;
        }
    }
    out += wchar_t(code);
}

// The code point of the UTF-8 sequence at `index`, which moves past it; a malformed sequence
// gives U+FFFD and moves past its first byte only.
std::uint32_t decode_one(std::string_view text, std::size_t &index)
{
    const auto byte = [&](std::size_t at) { return std::uint32_t(static_cast<unsigned char>(text[at])); };
    const std::uint32_t lead = byte(index);
    // The sequence's length, the bits its lead byte carries and the smallest code it may encode.
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        // The lead byte is a continuation byte (0x80–0xBF) or 0xF8–0xFF, which cannot start any
        // sequence.
        ++index;
        return replacement;
    }
    // The sequence would run past the end of the text.
    if (index + length > text.size()) {
        ++index;
        return replacement;
    }
    for (std::size_t next = 1; next < length; ++next) {
        const std::uint32_t continuation = byte(index + next);
        if ((continuation & 0xC0) != 0x80) {
            // Stepping past the lead byte only lets the next byte be read again as a possible
            // lead.
            ++index;
            return replacement;
        }
        code = (code << 6) | (continuation & 0x3F);
    }
    // This rejects overlong forms (C0 80 decodes to 0, below 0x80), values beyond 0x10FFFF, and
    // encoded surrogates such as ED A0 80.
    if (code < smallest || code > 0x10FFFF || is_high_surrogate(code) || is_low_surrogate(code)) {
        ++index;
        return replacement;
    }
    index += length;
    return code;
}

} // namespace

std::string to_utf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        std::uint32_t code = std::uint32_t(text[index]);
        // The pair is joined only when a low surrogate follows the high one; D83D DE00 gives
        // 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
        if (is_high_surrogate(code) && index + 1 < text.size() && is_low_surrogate(std::uint32_t(text[index + 1]))) {
            code = 0x10000 + ((code - 0xD800) << 10) + (std::uint32_t(text[index + 1]) - 0xDC00);
            ++index;
        } else if (is_high_surrogate(code) || is_low_surrogate(code) || code > 0x10FFFF) {
            code = replacement;
        }
        append_utf8(out, code);
    }
    return out;
}

std::wstring to_wide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // decode_one always advances index by at least one byte, so the loop ends.
    for (std::size_t index = 0; index < text.size();)
        append_wide(out, decode_one(text, index));
    return out;
}
