// Reads a mini-game data file from the fuzzer's bytes: a word and pairs, then the same again
// with the numbers kept between pairs. Where no word is longer than 99 bytes and no run of
// number characters is long enough to overflow, the word and pairs agree with the C library's
// "%99s" and "%i;%i;".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "minigames/minigame_data_file.h"

namespace {

bool Comparable(const uint8_t* data, size_t size) {
    size_t word = 0;
    size_t digits = 0;
    for (size_t i = 0; i < size; ++i) {
        const int c = data[i];
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        word = space ? 0 : word + 1;
        digits = std::strchr("0123456789abcdefABCDEFxX", c) != nullptr && c != 0 ? digits + 1 : 0;
        if (word > MinigameDataFile::kMaxWordLength || digits > 7) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MinigameDataFile file(data, size);
    std::string word;
    if (file.ReadWord(word) == word.empty()) __builtin_trap();
    if (word.size() > MinigameDataFile::kMaxWordLength) __builtin_trap();
    size_t pairs = 0;
    int32_t a = 0;
    int32_t b = 0;
    while (file.ReadPair(a, b) > 0 && pairs <= size) ++pairs;
    if (pairs > size) __builtin_trap();

    if (size == 0 || !Comparable(data, size)) return 0;
    std::string copy(reinterpret_cast<const char*>(data), size);
    FILE* stream = fmemopen(copy.data(), copy.size(), "r");
    if (stream == nullptr) return 0;
    MinigameDataFile again(data, size);
    char buffer[100] = {};
    const bool cWord = std::fscanf(stream, "%99s", buffer) == 1;
    std::string ours;
    if (again.ReadWord(ours) != cWord) __builtin_trap();
    if (cWord && std::strcmp(buffer, ours.c_str()) != 0) __builtin_trap();
    for (int i = 0; cWord && i < 64; ++i) {
        int ca = 0;
        int cb = 0;
        int expected = std::fscanf(stream, "%i;%i;", &ca, &cb);
        if (expected < 0) expected = 0;
        int32_t ra = 0;
        int32_t rb = 0;
        const int32_t got = again.ReadPairZeroed(ra, rb);
        if (got != expected) __builtin_trap();
        if (got >= 1 && ra != ca) __builtin_trap();
        if (got == 2 && rb != cb) __builtin_trap();
        if (got == 0) break;
    }
    std::fclose(stream);
    return 0;
}
