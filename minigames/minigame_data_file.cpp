/*
 * Reads whitespace-separated words and integers either from a text file opened through the
 * application or from a memory buffer. Both sources go through Peek and Advance: memory uses a
 * position index, and the file fills a lookahead string with fgetc only as far as a Peek needs.
 * ReadNumber takes C-style decimal, octal or hex with an optional sign, ReadPair reads "a;b"
 * groups, and ReadPairs collects them until one fails. FormatCounterText separately expands up to
 * two integer conversions in a text.
 */
#include "minigames/minigame_data_file.h"

#include <cinttypes>
#include <climits>
#include <cstdio>

#include "core/application.h"

namespace {

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of the digit in the base; -1 when it is none.
int DigitValue(int c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value >= 0 && value < base ? value : -1;
}

}  // namespace

MinigameDataFile::MinigameDataFile(const char* path) {
    if (path == nullptr || g_Application == nullptr) return;
    // When the file cannot be opened, open stays false and ReadWord and ReadPair fail.
    stream = g_Application->OpenFile(path, "rt", 1);
    open = stream != nullptr;
}

MinigameDataFile::MinigameDataFile(const void* data, size_t size)
    : memory(static_cast<const uint8_t*>(data)), memorySize(data != nullptr ? size : 0), open(true) {}

MinigameDataFile::~MinigameDataFile() {
    if (stream != nullptr && g_Application != nullptr) g_Application->CloseFile(stream);
}

int MinigameDataFile::Peek(size_t ahead) {
    if (stream == nullptr) {
        // Past the end gives -1, the same as end of file.
        const size_t at = position + ahead;
        return at < memorySize ? memory[at] : -1;
    }
    // lookahead[0] is always the next unread character; the file is read only as far ahead as
    // asked.
    while (lookahead.size() <= ahead) {
        const int c = std::fgetc(stream);
        if (c == EOF) return -1;
        lookahead.push_back(static_cast<char>(c));
    }
    // Read as unsigned char so bytes above 127 are not negative and mistaken for the end.
    return static_cast<unsigned char>(lookahead[ahead]);
}

void MinigameDataFile::Advance(size_t count) {
    if (stream == nullptr) {
        // Clamped so the position never passes the end of the buffer.
        position = position + count < memorySize ? position + count : memorySize;
        return;
    }
    // Each step drops the front character and stops at end of file.
    for (size_t i = 0; i < count && Peek() >= 0; ++i) lookahead.erase(0, 1);
}

void MinigameDataFile::SkipSpace() {
    while (IsSpace(Peek())) Advance();
}

bool MinigameDataFile::ReadWord(std::string& word) {
    word.clear();
    if (!open) return false;
    SkipSpace();
    std::string read;
    bool tooLong = false;
    for (int c = Peek(); c >= 0 && !IsSpace(c); c = Peek()) {
        // Characters past kMaxWordLength are still consumed, so an overlong word is skipped whole
        // and reported as failure.
        if (read.size() < kMaxWordLength) {
            read.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
        Advance();
    }
    if (read.empty() || tooLong) return false;
    word = std::move(read);
    return true;
}

bool MinigameDataFile::ReadNumber(int32_t& value) {
    SkipSpace();
    bool negative = false;
    if (Peek() == '+' || Peek() == '-') {
        negative = Peek() == '-';
        Advance();
    }
    int base = 10;
    bool digits = false;
    // A leading 0 selects octal and 0x selects hex. The 0 counts as a digit, so "0" and a bare
    // "0x" both read as 0.
    if (Peek() == '0') {
        Advance();
        digits = true;
        if (Peek() == 'x' || Peek() == 'X') {
            Advance();
            base = 16;
        } else {
            base = 8;
        }
    }
    // The magnitude saturates just past the int32 range.
    constexpr int64_t kCap = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (int d = DigitValue(Peek(), base); d >= 0; d = DigitValue(Peek(), base)) {
        magnitude = magnitude * base + d;
        // "-2147483648" reaches magnitude 2147483648 and fits INT32_MIN exactly. "2147483648" and
        // anything larger clamps to INT32_MAX, and larger negatives stay at INT32_MIN.
        if (magnitude > kCap) magnitude = kCap;
        digits = true;
        Advance();
    }
    if (!digits) return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(signedValue > INT32_MAX ? INT32_MAX : signedValue);
    return true;
}

int32_t MinigameDataFile::ReadPair(int32_t& a, int32_t& b) {
    if (!open || !ReadNumber(a)) return 0;
    // The result counts the numbers read: 0 with none, 1 when no ';' or no second number follows,
    // 2 for "a;b" with an optional trailing ';'. For example "3;4;5;6" reads as (3, 4) and then
    // (5, 6).
    if (Peek() != ';') return 1;
    Advance();
    if (!ReadNumber(b)) return 1;
    if (Peek() == ';') Advance();
    return 2;
}

int32_t MinigameDataFile::ReadPairZeroed(int32_t& a, int32_t& b) {
    // Zeroing makes a one-number pair carry b = 0.
    a = 0;
    b = 0;
    return ReadPair(a, b);
}

std::vector<std::pair<int32_t, int32_t>> MinigameDataFile::ReadPairs() {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // Stops at the first group with no leading number; a group with only its first number is kept
    // with b = 0.
    int32_t a = 0;
    int32_t b = 0;
    while (ReadPairZeroed(a, b) > 0) pairs.emplace_back(a, b);
    return pairs;
}

std::string FormatCounterText(const char* text, int32_t first, int32_t second) {
    std::string out;
    if (text == nullptr) return out;
    const int32_t numbers[2] = {first, second};
    int32_t used = 0;
    // Only %i or %d, with flags and at most two width digits, consumes a number: the first takes
    // first, the second takes second. Anything else is copied as text.
    for (const char* p = text; *p != '\0';) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        if (p[1] == '%') {
            out.push_back('%');
            p += 2;
            continue;
        }
        // "%", flags, up to two width digits, then "i" or "d".
        const char* q = p + 1;
        std::string conversion = "%";
        while (*q == '-' || *q == '+' || *q == ' ' || *q == '#' || *q == '0') {
            // '#' is dropped, as it is not defined for integer conversions.
            if (*q != '#') conversion.push_back(*q);
            ++q;
        }
        int width = 0;
        while (width < 3 && *q >= '0' && *q <= '9') {
            conversion.push_back(*q++);
            ++width;
        }
        // "%03d of %d" with 7 and 12 gives "007 of 12". A third %d, a three-digit width or another
        // letter leaves the '%' and what follows as plain text.
        if (used < 2 && width <= 2 && (*q == 'i' || *q == 'd')) {
            conversion += PRId32;
            char buffer[128];
            const int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), numbers[used++]);
            // Output longer than 127 characters is cut to what fits in the buffer.
            if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                                  : sizeof buffer - 1);
            p = q + 1;
            continue;
        }
        out.push_back(*p++);
    }
    return out;
}
