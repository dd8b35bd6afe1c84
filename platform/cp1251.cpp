/*
 * Converts whole strings between Windows-1251 and UTF-8 one character at a time, using the
 * header's byte table and decoder; AppendUtf8 writes the UTF-8 form for either direction.
 */
#include "platform/cp1251.h"

namespace cp1251 {

std::string ToUtf8(std::string_view text) {
    std::string out;
    // A high byte takes two or three UTF-8 bytes, so doubling is an estimate.
    out.reserve(text.size() * 2);
    for (const char c : text) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const Utf8Step step = DecodeUtf8(utf8, pos);
        pos += step.length;
        // A malformed byte moves on by one and is dropped, so decoding picks up at the next byte.
        if (!step.valid) continue;
        const int byte = FromUnicode(step.codePoint);
        if (byte >= 0) out.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    const auto put = [&](uint32_t value) { out.push_back(static_cast<char>(value & 0xFF)); };
    const auto cp = static_cast<uint32_t>(codePoint);
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        // For U+0410 (А): 0xC0 | 0x10 = 0xD0, then 0x80 | 0x10 = 0x90.
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

}  // namespace cp1251
