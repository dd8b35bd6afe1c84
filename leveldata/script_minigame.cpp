#include "leveldata/script_minigame.h"

int32_t ScriptMinigame::Open() {
    if (State == 0) {
        State = 1;
        Alpha = 0.0f;
        Progress = 0.0f;
        Visible = 1;
    }
    return 0;
}

int32_t ScriptMinigame::Close() {
    if (State == 1 || State == 2) {
        if (State == 2) Alpha = 1.0f;
        State = 3;
        Visible = 1;
    }
    return 0;
}

void ScriptMinigame::SyncHintCooldown(float remaining, float period) {
    HintCooldown = period >= 0.00001f ? remaining * HintPeriod / period : HintPeriod;
}
