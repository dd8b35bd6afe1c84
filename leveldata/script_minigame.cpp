/*
 * Moves a mini-game between its closed, opening, running and closing states, and scales the
 * scene's hint cooldown onto the mini-game's own period.
 */
#include "leveldata/script_minigame.h"

int32_t ScriptMinigame::Open() {
    if (state == 0) {
        state = 1;
        alpha = 0.0f;
        fadeProgress = 0.0f;
        visible = 1;
    }
    return 0;
}

int32_t ScriptMinigame::Close() {
    if (state == 1 || state == 2) {
        if (state == 2) {
            alpha = 1.0f;
            fadeProgress = 1.0f;
        }
        state = 3;
        visible = 1;
    }
    return 0;
}

void ScriptMinigame::SyncHintCooldown(float remaining, float period) {
    // For example, 10 s left of a 20 s period with an own period of 30 gives 15 s.
    hintCooldown = period > 0.00001f ? remaining * hintPeriod / period : hintPeriod;
}
