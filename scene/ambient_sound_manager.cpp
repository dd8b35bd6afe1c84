#include "scene/ambient_sound_manager.h"

AmbientSoundManager::AmbientSoundManager() {
    if (g_AmbientSoundManager == nullptr) g_AmbientSoundManager = this;
}

AmbientSoundManager::~AmbientSoundManager() {
    if (g_AmbientSoundManager == this) g_AmbientSoundManager = nullptr;
}

void AmbientSoundManager::StopAll() {}

void AmbientSoundManager::Update(float /*timeFactor*/) {}
