// The end of a hint's recharge and the stop of the page burn's fire sound, as the world's update,
// the mini-games and the screen manager call them.

#include "core/application.h"
#include "core/status.h"
#include "scene/game_world.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

int32_t GameWorld::SetHintReady() {
    hintRechargeTime = 0.0f;
    hintFlashActive = 1;
    hintFlashPhase = 0.0f;
    hintFlashTime = 1.0f;
    hintAttentionTime = 0.0f;
    return kStatusOk;
}

void GameWorld::StopTransitionSound() {
    if (transitionSoundVoice >= 0 && g_Application != nullptr) {
        if (SoundSystem* sounds = g_Application->GetSoundSystem()) {
            if (SoundVoice* voice = sounds->FindVoice(transitionSoundVoice)) voice->Stop();
        }
    }
    transitionSoundVoice = -1;
}
