#pragma once
// Windows-1251 text: the game's texts, names and keys are bytes of this code page, compared
// bytewise (letter case folds ASCII only: platform/files.h). Conversion to and from UTF-8 (SDL,
// fontconfig and the source files speak UTF-8) and the compile-time conversion of UTF-8 literals.
//
// Cyrillic literals that must match game data are written in UTF-8 and converted at compile time:
//     if (name == "Сундук"_cp1251) ...
// The result is a NUL-terminated static array of the exact size; a character without a
// Windows-1251 code is a compile error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// Unicode code points of the bytes 0x80..0xFF. The one byte the code page leaves undefined, 0x98,
// maps to U+0098 so that every byte survives a round trip.
inline constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0 А..
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0 а..
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr char32_t ToUnicode(unsigned char byte) {
    return byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80]};
}

// The byte of a code point, or -1 when the code page has none.
constexpr int FromUnicode(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    if (codePoint >= 0x0410 && codePoint <= 0x044F) return static_cast<int>(0xC0 + (codePoint - 0x0410));
    for (int i = 0; i < 0x40; ++i) {
        if (kHighHalf[i] == codePoint) return 0x80 + i;
    }
    return -1;
}

// One step of UTF-8 decoding at `pos`: the code point and the bytes it took. A malformed sequence
// (bad lead or continuation byte, overlong form, surrogate, beyond U+10FFFF, cut off) takes one
// byte and is not valid.
struct Utf8Step {
    char32_t codePoint = 0;
    size_t length = 1;
    bool valid = false;
};

constexpr Utf8Step DecodeUtf8(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    if (text.size() - pos < length) return {};
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return {};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return {};
    return {codePoint, length, true};
}

// Windows-1251 bytes to UTF-8; every byte has a character.
std::string ToUtf8(std::string_view text);
// UTF-8 to Windows-1251; characters without a code and malformed bytes are dropped.
std::string FromUtf8(std::string_view utf8);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// ---- Compile-time conversion of UTF-8 literals ----------------------------------------------

// A UTF-8 string literal as a template argument.
template <size_t N>
struct Utf8Literal {
    char bytes[N] = {};
    consteval Utf8Literal(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) bytes[i] = text[i];
    }
    constexpr std::string_view View() const { return {bytes, N - 1}; }
};

// Converted text: N bytes and a terminating NUL.
template <size_t N>
struct Text {
    char bytes[N + 1] = {};

    constexpr const char* c_str() const { return bytes; }
    constexpr const char* data() const { return bytes; }
    constexpr size_t size() const { return N; }
    constexpr std::string_view view() const { return {bytes, N}; }
    constexpr operator const char*() const { return bytes; }
    std::string str() const { return std::string(bytes, N); }

    // Compares the bytes (with std::string, std::string_view or a C string).
    friend constexpr bool operator==(const Text& text, std::string_view other) {
        return text.view() == other;
    }
};

namespace detail {

// Not constexpr: reaching it during constant evaluation is the compile error.
void CharacterWithoutWindows1251Code();
void MalformedUtf8InLiteral();

consteval size_t ConvertedSize(std::string_view utf8) {
    size_t count = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const Utf8Step step = DecodeUtf8(utf8, pos);
        if (!step.valid) MalformedUtf8InLiteral();
        if (FromUnicode(step.codePoint) < 0) CharacterWithoutWindows1251Code();
        pos += step.length;
        ++count;
    }
    return count;
}

template <Utf8Literal S>
consteval auto Convert() {
    constexpr size_t kSize = ConvertedSize(S.View());
    Text<kSize> out{};
    const std::string_view utf8 = S.View();
    size_t n = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const Utf8Step step = DecodeUtf8(utf8, pos);
        out.bytes[n++] = static_cast<char>(static_cast<unsigned char>(FromUnicode(step.codePoint)));
        pos += step.length;
    }
    return out;
}

template <Utf8Literal S>
inline constexpr auto kConverted = Convert<S>();

}  // namespace detail
}  // namespace cp1251

// "Книга"_cp1251: the Windows-1251 bytes of a UTF-8 literal, converted at compile time, as a
// static NUL-terminated array (cp1251::Text).
template <cp1251::Utf8Literal S>
constexpr const auto& operator""_cp1251() {
    return cp1251::detail::kConverted<S>;
}
