/*
 * Holds the registered world and plays well-known sounds through it, when one exists.
 */
#include "leveldata/world_services.h"

WorldServices* g_WorldServices = nullptr;

void PlayWorldSound(WellKnownSound sound, float x, float y, float z) {
    if (g_WorldServices != nullptr) g_WorldServices->PlaySoundAtPoint(g_SoundIds[sound], x, y, z);
}
