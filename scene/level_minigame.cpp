/*
 * Writes a mini-game's nine-field state record and reads it back; the read ignores whether the
 * record ended early, always reports success, and zeroes the running fields afterward so a loaded
 * mini-game starts closed whatever was saved.
 */
#include "scene/level_minigame.h"

#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/record_io.h"

int32_t LevelMinigame::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    RecordWriter write(file);
    return write(title, state, closeShown, rulesShown, alpha, fadeProgress, visible, inputEnabled, solved)
               ? kStatusOk
               : kStatusFail;
}

int32_t LevelMinigame::Load(FileReader& reader) {
    Reset();
    RecordReader read(reader);
    read(title, state, closeShown, rulesShown, alpha, fadeProgress, visible, inputEnabled, solved);
    state = 0;
    alpha = 0.0f;
    fadeProgress = 0.0f;
    visible = 0;
    inputEnabled = 0;
    return kStatusOk;
}
