// The HUD, hint, click-penalty and screen-transition operations the world's update and input
// call. Those that come with the HUD layout, the hints and the transition drawing answer here as
// if no HUD image were loaded and no hint or transition ran; each is replaced, not duplicated,
// when its drawing lands.

#include "core/application.h"
#include "core/status.h"
#include "scene/game_world.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

int32_t GameWorld::FindHudElementAt(int32_t /*x*/, int32_t /*y*/, int32_t /*opaqueOnly*/) {
    return 0;
}

int32_t GameWorld::HitHudButton(int32_t /*entry*/, int32_t /*x*/, int32_t /*y*/, Vector3* /*centre*/) {
    return 0;
}

int32_t GameWorld::UseHint() {
    return kStatusOk;
}

int32_t GameWorld::IsHintAvailable() {
    return 0;
}

void GameWorld::RecordMissClick(int32_t /*x*/, int32_t /*y*/) {}

void GameWorld::StartScreenTransition() {}

void GameWorld::ClearTransitionCells() {}

int32_t GameWorld::DrawClickPenalty(float /*alpha*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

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
