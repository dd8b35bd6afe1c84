#include "scene/level_minigame.h"

#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/record_io.h"

int32_t LevelMinigame::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    RecordWriter write(file);
    return write(Title, State, CloseButtonShown, RulesButtonShown, Alpha, Progress, Visible, InputEnabled, Solved)
               ? kStatusOk
               : kStatusFail;
}

int32_t LevelMinigame::Load(FileReader& reader) {
    RecordReader read(reader);
    const bool ok = read(Title, State, CloseButtonShown, RulesButtonShown, Alpha, Progress, Visible, InputEnabled,
                         Solved);
    State = 0;
    Alpha = 0.0f;
    Progress = 0.0f;
    Visible = 0;
    InputEnabled = 0;
    return ok ? kStatusOk : kStatusFail;
}
