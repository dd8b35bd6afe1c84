// UTF-8 <-> Windows-1251 conversion on arbitrary bytes: no fault, every byte string survives the
// trip through UTF-8, and what FromUtf8 keeps is exactly what re-encodes to valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As Windows-1251 text: a lossless round trip.
    const std::string utf8 = cp1251::ToUtf8(bytes);
    if (cp1251::FromUtf8(utf8) != bytes) std::abort();

    // As UTF-8 input: never longer than the input, and stable once converted.
    const std::string converted = cp1251::FromUtf8(bytes);
    if (converted.size() > size) std::abort();
    if (cp1251::FromUtf8(cp1251::ToUtf8(converted)) != converted) std::abort();

    // Decoding steps always advance and stay inside the input.
    for (size_t pos = 0; pos < size;) {
        const cp1251::Utf8Step step = cp1251::DecodeUtf8(bytes, pos);
        if (step.length == 0 || step.length > size - pos) std::abort();
        pos += step.length;
    }
    return 0;
}
