// Reads a ".anm" comic from the fuzzer's bytes: loading ends, every object read stays usable
// (evaluation, duration, the object walk), and what was read writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file_reader.h"
#include "flow/comic.h"
#include "fuzz_written.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Comic comic(nullptr);
    FileReader reader(data, size);
    comic.LoadFrom(reader);
    // Each whole object record takes at least 96 bytes; the objects cut short by the end of the
    // data are kept too, at most one per nesting level (64), and may have taken none.
    const uint32_t count = comic.CountObjects();
    if (static_cast<size_t>(count) > size / 96 + 64) __builtin_trap();
    const float duration = comic.GetDuration();
    for (int32_t n = 0; n < static_cast<int32_t>(count); ++n) {
        ComicObject* object = comic.GetNthObject(n);
        if (object == nullptr) __builtin_trap();
        for (float t : {-1.0f, 0.0f, 0.5f, duration}) {
            object->Evaluate(t);
            const uint32_t colour = object->GetWorldColour(t);
            if ((colour >> 24) != 0) __builtin_trap();
            const float alpha = object->AlphaAt(t);
            if (!(alpha >= 0.0f && alpha <= 1.0f)) __builtin_trap();
        }
    }
    if (comic.GetNthObject(static_cast<int32_t>(count)) != nullptr) __builtin_trap();

    const std::string first = WrittenBytes([&](FILE* sink) {
        for (int32_t i = 0; i < comic.GetObjectCount(); ++i) {
            if (comic.GetObject(i)->Write(&sink) != 0) return false;
        }
        return true;
    });
    Comic again(nullptr);
    std::string framed(4, '\0');
    const auto top = static_cast<uint32_t>(comic.GetObjectCount());
    framed[0] = static_cast<char>(top & 0xFF);
    framed[1] = static_cast<char>((top >> 8) & 0xFF);
    framed[2] = static_cast<char>((top >> 16) & 0xFF);
    framed[3] = static_cast<char>((top >> 24) & 0xFF);
    framed += first;
    FileReader back(framed.data(), framed.size());
    if (again.LoadFrom(back) != 0) __builtin_trap();
    if (again.CountObjects() != count) __builtin_trap();
    return 0;
}
