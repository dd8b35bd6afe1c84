#include "minigames/minigame.h"

#include "core/status.h"

int32_t Minigame::Reset() {
    skipBarShown = 1;
    return kStatusOk;
}
