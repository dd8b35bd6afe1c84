/*
 * Checks the Windows-1251 to UTF-8 converter in both directions. All 256 bytes must round-trip,
 * the upper half must agree with the C library's iconv, and a set of known characters must map
 * both ways. UTF-8 input that has no code in the page, or is malformed, must be dropped. The
 * _cp1251 literal must convert at compile time into one static null-terminated array that compares
 * with strings byte by byte.
 */
#include "platform/cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The C library's own converter, as an independent reference.
std::string IconvFromCp1251(const std::string& in) {
    // The converter is opened per call. Failure to open yields the "<no iconv>" marker, which the
    // table test turns into a skip.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
    std::string input = in;
    // The table test passes one byte at a time, which becomes at most 3 UTF-8 bytes, so 16 bytes
    // of output room are enough.
    std::string out(16, '\0');
    char* src = input.data();
    size_t srcLeft = input.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) return "<undefined>";
    // iconv counts dstLeft down, so this keeps only the bytes it wrote.
    out.resize(out.size() - dstLeft);
    return out;
}

// This includes 0x98 and the control bytes: whatever ToUtf8 makes of each byte, FromUtf8 must give
// back that same single byte.
TEST(Cp1251, EveryByteRoundTripsThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = cp1251::ToUtf8(one);
        EXPECT_EQ(cp1251::FromUtf8(utf8), one) << "byte " << b;
    }
}

TEST(Cp1251, TableAgreesWithTheCLibrary) {
    for (int b = 0x80; b < 256; ++b) {
        if (b == 0x98) continue;  // undefined in the code page
        const std::string one(1, static_cast<char>(b));
        const std::string reference = IconvFromCp1251(one);
        // GTEST_SKIP returns from the test body, so the first byte tried skips the whole loop.
        if (reference == "<no iconv>") GTEST_SKIP() << "iconv has no CP1251";
        EXPECT_EQ(cp1251::ToUtf8(one), reference) << "byte 0x" << std::hex << b;
    }
}

TEST(Cp1251, KnownCharacters) {
    struct Case {
        const char* utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"А", Bytes({0xC0})},  {"я", Bytes({0xFF})},  {"Ё", Bytes({0xA8})},       {"ё", Bytes({0xB8})},
        {"№", Bytes({0xB9})},  {"€", Bytes({0x88})},  {"«»", Bytes({0xAB, 0xBB})}, {"—", Bytes({0x97})},
        {"Ї", Bytes({0xAF})},  {"ґ", Bytes({0xB4})},  {"\xC2\xA0", Bytes({0xA0})}, {"Az09 ~", "Az09 ~"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1251::FromUtf8(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(cp1251::ToUtf8(c.bytes), c.utf8) << c.utf8;
    }
}

// Each faulty sequence is dropped, and decoding resumes at the next byte. In the last case, П and
// р survive and only the lone lead byte at the end goes.
TEST(Cp1251, CharactersWithoutACodeAndMalformedBytesAreDropped) {
    struct Case {
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"a中b", "ab"},                        // no code
        {"x\xF0\x9F\x98\x80y", "xy"},          // emoji, no code
        {"\xC0\x80z", "z"},                    // overlong NUL
        {"\xED\xA0\x80z", "z"},                // surrogate
        {"\xF4\x90\x80\x80z", "z"},            // beyond U+10FFFF
        {"z\xD0", "z"},                        // cut off at the end
        {"\xD0z", "z"},                        // lead byte without continuation
        {"\x80\xBFz", "z"},                    // stray continuation bytes
        {"\xD0\x9F\xD1\x80\xD0", Bytes({0xCF, 0xF0})},  // "Пр" and a cut-off byte
    };
    for (const Case& c : cases) EXPECT_EQ(cp1251::FromUtf8(c.utf8), c.bytes);
}

TEST(Cp1251, LiteralConvertsAtCompileTime) {
    // size() counts the 12 characters without the terminator, which still sits at c_str()[12].
    constexpr const auto& word = "Привет, мир!"_cp1251;
    static_assert(word.size() == 12);
    static_assert(static_cast<unsigned char>(word.c_str()[0]) == 0xCF);  // П
    static_assert(word.c_str()[12] == '\0');
    EXPECT_EQ(std::string(word.c_str()), Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, ',', ' ', 0xEC, 0xE8, 0xF0, '!'}));
    EXPECT_EQ(word.str(), cp1251::FromUtf8("Привет, мир!"));

    static_assert(""_cp1251.size() == 0);
    static_assert("abc"_cp1251.size() == 3);
    static_assert("Ёё№"_cp1251.view() == "\xA8\xB8\xB9");
}

TEST(Cp1251, LiteralIsOneStaticObjectComparableWithStrings) {
    const char* first = "Сундук"_cp1251;
    const char* second = "Сундук"_cp1251;
    // Both uses yield the same address, so the pointer may be kept beyond the expression.
    EXPECT_EQ(first, second);  // the same static array, safe to keep
    const std::string fromData = Bytes({0xD1, 0xF3, 0xED, 0xE4, 0xF3, 0xEA});
    EXPECT_TRUE(fromData == "Сундук"_cp1251);
    // Comparison is by bytes, so the UTF-8 spelling of the same word differs from the converted
    // literal.
    EXPECT_FALSE(std::string("Сундук") == "Сундук"_cp1251);  // UTF-8 is not the game's text
    EXPECT_TRUE("Сундук"_cp1251 == std::string_view(fromData));
}

}  // namespace
