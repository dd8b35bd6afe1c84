#include "flow/screen_manager.h"

#include <algorithm>
#include <cstdlib>

#include "core/application.h"
#include "core/status.h"
#include "scene/ambient_sound_manager.h"
#include "sound/sound_voice.h"

int32_t g_NumberPresentation = 0;

void AfterLoadingScreen::GetEyePoint(Vector3* out) const {
    if (out != nullptr) *out = eyePoint;
}

void AfterLoadingScreen::GetCameraPosition(Vector3* out) const {
    if (out != nullptr) *out = cameraPoint + Vector3(0.0f, 1.0f, 0.0f);
}

void AfterLoadingScreen::GetCameraUp(Vector3* out) const {
    if (out != nullptr) *out = Vector3(0.0f, 0.0f, 1.0f);
}

void AfterLoadingScreen::GetLightPoint(Vector3* out) const {
    if (out != nullptr) *out = lightPoint;
}

uint32_t AfterLoadingScreen::GetFadeColour() const {
    const float t = std::clamp(fade, 0.0f, 1.0f);
    const uint32_t level = static_cast<uint32_t>(150.0f * t);
    return level | (level << 8) | (level << 16);
}

ScreenManager::ScreenManager() {
    if (g_ScreenManager == nullptr) g_ScreenManager = this;
    if (g_ScreenQueries == nullptr) g_ScreenQueries = this;
    if (g_Application != nullptr && g_Application->GetScreenRenderer() == nullptr) {
        g_Application->SetScreenRenderer(this);
    }
}

ScreenManager::~ScreenManager() {
    if (g_Application != nullptr && g_Application->GetScreenRenderer() == this) {
        g_Application->SetScreenRenderer(nullptr);
    }
    if (g_ScreenQueries == this) g_ScreenQueries = nullptr;
    if (g_ScreenManager == this) g_ScreenManager = nullptr;
}

int32_t ScreenManager::Init() {
    ReloadOptions();
    screens.clear();
    initialized = 1;
    previousUpdateTime = 0;
    return CreateLayers();
}

int32_t ScreenManager::ReloadOptions() {
    if (g_Application == nullptr) return kStatusOk;
    const char* value = g_Application->ReadIniString("options.ini", "Options", "Sound pan factor(0-100)");
    g_SoundPanFactor =
        value != nullptr && value[0] != '\0' ? static_cast<float>(std::atoi(value)) / 100.0f : 0.0f;
    if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->LoadMusicDelays();
    value = g_Application->ReadIniString("options.ini", "Options", "Text type index");
    if (value != nullptr && value[0] != '\0') g_NumberPresentation = std::atoi(value);
    return kStatusOk;
}

int32_t ScreenManager::Reset() {
    screens.clear();
    initialized = 0;
    enteredGame = 0;
    previousUpdateTime = 0;
    timeFactor = 0.0f;
    return ReleaseLayers();
}

int32_t ScreenManager::Update(uint32_t time, gfx::Device* /*device*/) {
    const uint32_t elapsed =
        previousUpdateTime != 0 && time > previousUpdateTime ? time - previousUpdateTime : 0;
    timeFactor = std::min(static_cast<float>(elapsed) / 1000.0f, 0.05f);
    previousUpdateTime = time;
    return kStatusOk;
}

int32_t ScreenManager::LateUpdate(uint32_t /*time*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

int32_t ScreenManager::RenderFirstPass(uint32_t /*time*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

int32_t ScreenManager::RenderSecondPass(uint32_t /*time*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

int32_t ScreenManager::RenderWorldPrePass(uint32_t /*time*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

int32_t ScreenManager::OnMouseMove(int32_t /*x*/, int32_t /*y*/) {
    return kStatusOk;
}

int32_t ScreenManager::OnMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    return kStatusOk;
}

int32_t ScreenManager::OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    return kStatusOk;
}

int32_t ScreenManager::OnKeyDown(uint16_t /*key*/) {
    return kStatusOk;
}

int32_t ScreenManager::OnKeyUp(uint16_t /*key*/) {
    return kStatusOk;
}

int32_t ScreenManager::OnChar(uint8_t /*character*/) {
    return kStatusOk;
}

Screen* ScreenManager::FindScreen(int32_t id) const {
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        if ((*it)->GetId() == id) return it->get();
    }
    return nullptr;
}

int32_t ScreenManager::GetScreenPhase(int32_t id) const {
    const Screen* screen = FindScreen(id);
    return screen != nullptr ? screen->phase : -1;
}

int32_t ScreenManager::IsComicsEndingSequence() const {
    const auto* comics = dynamic_cast<const ComicsScreen*>(FindScreen(kScreenComics));
    return comics != nullptr && comics->endingSequence != 0 ? 1 : 0;
}

Screen* ScreenManager::PushScreen(int32_t /*id*/, int32_t /*parameter*/) {
    return nullptr;
}

Screen* ScreenManager::AddScreen(std::unique_ptr<Screen> screen) {
    if (screen == nullptr) return nullptr;
    screens.push_back(std::move(screen));
    return screens.back().get();
}

void ScreenManager::RemoveScreen(const Screen* screen) {
    for (auto it = screens.begin(); it != screens.end(); ++it) {
        if (it->get() == screen) {
            screens.erase(it);
            return;
        }
    }
}

int32_t ScreenManager::PauseClock() {
    if (pauseCount == 0) pauseStart = g_Application != nullptr ? g_Application->GetTime() : 0;
    return ++pauseCount;
}

int32_t ScreenManager::ResumeClock() {
    if (pauseCount == 0) return 0;
    if (--pauseCount == 0) {
        const uint32_t now = g_Application != nullptr ? g_Application->GetTime() : 0;
        pausedTotal += now - pauseStart;
    }
    return pauseCount;
}
