// Formats a counter text from the fuzzer's bytes (the first eight give the two numbers): no
// byte of the text is taken as a format beyond the two integer conversions, so the result is
// at most the text plus two padded numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "minigames/minigame_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t numbers[2] = {0, 0};
    const size_t head = size < sizeof numbers ? size : sizeof numbers;
    std::memcpy(numbers, data, head);
    const std::string text(reinterpret_cast<const char*>(data) + head, size - head);
    const std::string out = FormatCounterText(text.c_str(), numbers[0], numbers[1]);
    if (out.size() > std::strlen(text.c_str()) + 2 * 128) __builtin_trap();
    if (text.find('%') == std::string::npos && out != text.c_str()) __builtin_trap();
    return 0;
}
