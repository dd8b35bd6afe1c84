#include "scene/game_world.h"

#include "core/status.h"

uint32_t g_SceneAmbient = 0x22222222u;

GameWorld::GameWorld() {
    if (g_GameWorld == nullptr) g_GameWorld = this;
}

GameWorld::~GameWorld() {
    if (g_GameWorld == this) g_GameWorld = nullptr;
}

int32_t GameWorld::UpdateCamera() {
    return kStatusOk;
}

void GameWorld::GetCameraEye(Vector3* out) const {
    if (out != nullptr) *out = cameraEye;
}

void GameWorld::GetCameraLookAt(Vector3* out) const {
    if (out != nullptr) *out = cameraLookAt;
}

void GameWorld::GetCameraUp(Vector3* out) const {
    if (out != nullptr) *out = Vector3(0.0f, 0.0f, 1.0f);
}

void GameWorld::GetFixedCameraEye(Vector3* out) const {
    if (out != nullptr) *out = fixedCameraPoint;
}

void GameWorld::GetFixedCameraLookAt(Vector3* out) const {
    if (out != nullptr) *out = fixedCameraBehind;
}

void GameWorld::GetFixedCameraUp(Vector3* out) const {
    if (out != nullptr) *out = Vector3(0.0f, 0.0f, 1.0f);
}

Minigame* GameWorld::GetActiveMinigame() const {
    return nullptr;
}

Level* GameWorld::GetCurrentLevel() const {
    return nullptr;
}

int32_t GameWorld::DrawClickPenalty(float /*alpha*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

int32_t GameWorld::RefreshLayout() {
    return kStatusOk;
}
