#pragma once
// The reader of the mini-game data files: a first word, then numbers read in pairs "a;b;".
// Words are runs of bytes other than white space (CR included) of at most 99 bytes; numbers
// follow the C "%i" conversion (sign, "0x" hexadecimal, leading "0" octal) and saturate at the
// int32 limits. Reading never goes past the data and allocates nothing the data cannot hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class MinigameDataFile {
  public:
    static constexpr size_t kMaxWordLength = 99;

    // Opens the file through the application's file layer ("rt", raw) and closes it when done.
    explicit MinigameDataFile(const char* path);
    // Reads from a memory block.
    MinigameDataFile(const void* data, size_t size);
    ~MinigameDataFile();
    MinigameDataFile(const MinigameDataFile&) = delete;
    MinigameDataFile& operator=(const MinigameDataFile&) = delete;

    // False when the file could not be opened.
    bool IsOpen() const { return open; }

    // A word after white space; false at the end of the data or for a word longer than 99 bytes
    // (which is passed over).
    bool ReadWord(std::string& word);
    // "a;b;": the count of numbers read (0, 1 or 2); each keeps its value when not read. The
    // reading stops where the pattern fails, as the C conversion does.
    int32_t ReadPair(int32_t& a, int32_t& b);
    // ReadPair with both numbers set to 0 first.
    int32_t ReadPairZeroed(int32_t& a, int32_t& b);
    // Pairs (zeroed before each) until one yields no number or the data ends.
    std::vector<std::pair<int32_t, int32_t>> ReadPairs();

  private:
    // The byte `ahead` places on, or -1 past the end.
    int Peek(size_t ahead = 0);
    void Advance(size_t count = 1);
    void SkipSpace();
    // One "%i" number; false when none could be converted.
    bool ReadNumber(int32_t& value);

    FILE* stream = nullptr;
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    size_t position = 0;
    // Bytes read from the stream and not yet taken.
    std::string lookahead;
    bool open = false;
};

// The counter texts: the first two integer conversions ("%i" or "%d", flags "-+ #0", width of
// up to two digits) of `text` become the numbers, "%%" becomes "%", and every other byte is
// copied as it stands. A null text gives "".
std::string FormatCounterText(const char* text, int32_t first, int32_t second);
