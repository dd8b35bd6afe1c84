// Reads a mini-game state record from the fuzzer's bytes: the mini-game is left closed, its
// title is no longer than the data, and a record read whole is written back to the same
// fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_reader.h"
#include "minigames/chest_minigame.h"
#include "minigames/test_minigame.h"

namespace {

bool SameRecord(const Minigame& a, const Minigame& b) {
    return a.title == b.title && a.closeShown == b.closeShown && a.rulesShown == b.rulesShown &&
           a.solved == b.solved && a.state == b.state && a.visible == b.visible;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestMinigame game("before");
    ChestMinigame chest("chest", "scene");
    FileReader reader(data, size);
    if (game.Load(reader) != 0) __builtin_trap();
    if (game.state != 0 || game.visible != 0 || game.inputEnabled != 0 || game.alpha != 0.0f ||
        game.fadeProgress != 0.0f || game.title.size() > size)
        __builtin_trap();
    const bool whole = reader.Ok();
    FileReader again(data, size);
    chest.Load(again);
    if (chest.skipBarShown != 0 || chest.title != game.title) __builtin_trap();
    if (!whole) return 0;

    char* bytes = nullptr;
    size_t length = 0;
    FILE* stream = open_memstream(&bytes, &length);
    if (stream == nullptr) return 0;
    if (game.Save(stream) != 0) __builtin_trap();
    std::fclose(stream);
    TestMinigame copy(nullptr);
    FileReader written(bytes, length);
    copy.Load(written);
    const bool same = SameRecord(game, copy) && written.Ok() && written.AtEnd();
    std::free(bytes);
    if (!same) __builtin_trap();
    return 0;
}
