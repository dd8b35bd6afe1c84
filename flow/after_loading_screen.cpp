/*
 * Drives a short flight over the two corridor scenes. Update advances `progress` at a speed that
 * rises with progress, plays the door and light sounds as it crosses 0.2 and 0.55, and closes the
 * screen once it reaches 1. RenderFirstPass draws both scenes, with ambient and brightness derived
 * from progress, then two counter-rotating flare sprites at the projected flare point and a
 * full-screen white-out. RenderSecondPass draws the panel that CreatePanels registered, fading it
 * out over the first 0.2 of progress, and then the sparks. The camera getters read cameraTarget,
 * which Update recomputes every frame, and flarePoint, which the constructor takes from the first
 * scene.
 */
#include "flow/after_loading_screen.h"

#include <algorithm>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "sound/sound_ids.h"

namespace {

// Period for the two flare angles; Update wraps both back into [0, kTwoPi) after each step.
constexpr float kTwoPi = 6.2831855f;
constexpr const char* kPanel = "AfterLoadingPanel01";
constexpr const char* kFlare = "data\\coridor\\Flare.jpg";
constexpr const char* kWhiteOut = "white01.png";
constexpr const char* kCorridorPictures[6] = {"data\\coridor\\Door_01.jpg",  "data\\coridor\\Floor_01.jpg",
                                              "data\\coridor\\Hall_01.jpg",  "data\\coridor\\Shelf_01.jpg",
                                              "data\\coridor\\Shelf_02.jpg", "data\\coridor\\Wall_01.jpg"};

ScreenWorld* World() { return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr; }

SceneFrame* CorridorScene(int32_t which) {
    return g_Application != nullptr ? g_Application->GetSceneLoader().GetScene(g_CorridorSceneIds[which]) : nullptr;
}

Texture* TextureNamed(const char* name) {
    return g_Application != nullptr ? g_Application->GetTextureManager().FindTexture(name) : nullptr;
}

// Truncates the level, keeps its low byte and repeats it in all four bytes, so 110 gives
// 0x6E6E6E6E; the callers pass levels from 50 to 220, which fit in one byte.
uint32_t Grey(float level) {
    const auto byte = static_cast<uint32_t>(level) & 0xFF;
    return byte | (byte << 8) | (byte << 16) | (byte << 24);
}

}  // namespace

AfterLoadingScreen::AfterLoadingScreen() : Screen(kScreenAfterLoading) {
    flareAngle1 = RandomFloat(kTwoPi);
    flareAngle2 = RandomFloat(kTwoPi);
    // Without the first corridor scene, both points keep their default values before the offsets
    // below are added.
    if (SceneFrame* scene = CorridorScene(0)) {
        const Matrix4& identity = g_Application->GetIdentityMatrix();
        scene->FindNamedPositionAtTime("Point01", 0.0f, &identity, &startPoint);
        scene->FindNamedPositionAtTime("Point02", 0.0f, &identity, &flarePoint);
    }
    startPoint += Vector3(0.0f, 0.0f, -0.03f);
    // The target starts one unit along +y, which is exactly what Update computes at progress 0, so
    // the first frame does not jump.
    cameraTarget = startPoint + Vector3(0.0f, 1.0f, 0.0f);
    flarePoint += Vector3(0.0f, 0.0f, -0.03f);
    backdropAlpha = 1.0f;
    backgroundTexture = -1;
    veil = 0;
    offset = Vector3(0.0f, 0.0f, 0.0f);
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 0.0f;
    backgroundHeight = g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 0.0f;
    closed = 0;
    opaque = 1;
    gameEvent = 6;
    if (ScreenWorld* world = World()) {
        world->DropHeldItem();
        world->SetTransitionRunning(0);
    }
}

AfterLoadingScreen::~AfterLoadingScreen() {
    // Only the six corridor pictures are released here; the flare and white-out textures are left
    // alone.
    for (const char* name : kCorridorPictures) {
        if (Texture* texture = TextureNamed(name)) texture->Release();
    }
}

int32_t AfterLoadingScreen::CreatePanels() {
    // Without an application the stored index is -1; every later loop skips any index whose
    // control lookup returns null.
    panels.push_back(g_Application != nullptr ? g_Application->GetGuiManager().FindIndex(kPanel) : -1);
    ShowAfterLoadingPanel();
    return kStatusOk;
}

int32_t AfterLoadingScreen::Layout() {
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 0.0f;
    backgroundHeight = g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 0.0f;
    ShowAfterLoadingPanel();
    // A new display ends the flight at once.
    closed = 1;
    return kStatusOk;
}

int32_t AfterLoadingScreen::OnKeyDown(uint16_t key) { return Screen::OnKeyDown(key); }

void AfterLoadingScreen::PlayIntroSound(int32_t wellKnownSound) {
    // Each intro sound is played at the same fixed position.
    if (g_Application != nullptr) g_Application->PlaySound(g_SoundIds[wellKnownSound], Vector3(400.0f, 300.0f, 0.0f));
}

// ---- The flight ----------------------------------------------------------------------------------

float AfterLoadingScreen::ProgressSpeed(float p) {
    // Piecewise speed, continuous at each joint: 0.13 up to 0.35, rising linearly to 0.21 by 0.55,
    // flat until 0.75, then rising to 0.32 by 0.8. For example, p = 0.45 gives 0.13 + 0.08 × 0.5 =
    // 0.17. A full run takes about 5.7 seconds.
    if (p <= 0.35f) return 0.13f;
    if (p <= 0.55f) return 0.13f + 0.08f * (p - 0.35f) / 0.2f;
    if (p <= 0.75f) return 0.21f;
    if (p <= 0.8f) return 0.21f + 0.11f * (p - 0.75f) / 0.05f;
    return 0.32f;
}

// Linear fade: 1 at progress 0, 0.5 at 0.1, and 0 from 0.2 on.
float AfterLoadingScreen::PanelAlpha() const { return progress < 0.2f ? 1.0f - progress / 0.2f : 0.0f; }

Vector3 AfterLoadingScreen::GetCameraPosition() const { return cameraTarget + GetVerticalAxis(); }

uint32_t AfterLoadingScreen::GetFadeColour() const {
    // For example, progress 0.775 gives k = 0.5, so each of the three low bytes is 75 (0x4B4B4B);
    // the top byte stays 0.
    const float k = progress > 0.55f ? (progress - 0.55f) / (1.0f - 0.55f) : 0.0f;
    const auto c = static_cast<uint32_t>(150.0f * k) & 0xFF;
    return c | (c << 8) | (c << 16);
}

// Unit vector pointing from the flare point back toward the start point.
Vector3 AfterLoadingScreen::GetViewDirection() const { return NormalizeVector(startPoint - flarePoint); }

int32_t AfterLoadingScreen::Update(float step, gfx::Device* device) {
    // The world and the screen's phase and opacity are forced again on every frame, not only in
    // the constructor.
    if (ScreenWorld* world = World()) {
        world->ClearMagnifier();
        world->DropHeldItem();
        world->SetTransitionRunning(0);
    }
    opacity = 1.0f;
    phase = kPhaseActive;
    previousPhase = kPhaseActive;
    backdropAlpha = 1.0f;
    flareAngle1 += 0.7f * step;
    if (flareAngle1 >= kTwoPi) flareAngle1 -= kTwoPi;
    flareAngle2 -= 0.6f * step;
    if (flareAngle2 < 0.0f) flareAngle2 += kTwoPi;

    const float old = progress;
    // The speed is taken at the old progress. Each sound fires once, on the step that crosses its
    // threshold: from 0.19, a step of 0.1 s adds 0.013 and plays the door sound.
    progress += ProgressSpeed(old) * step;
    if (old <= 0.2f && progress > 0.2f) PlayIntroSound(kSoundIntroDoor);
    if (old <= 0.55f && progress > 0.55f) PlayIntroSound(kSoundFiatLux);
    // Reaching 1 sets `closed` and resets progress to 0, so this frame still uses t = 0 below.
    if (progress >= 1.0f) {
        gameEvent = 6;
        progress = 0.0f;
        closed = 1;
    }
    // t runs from 0 to 1 between progress 0.2 and 1. The target moves 1 + 16t² units along +y, so
    // progress 0.6 (t = 0.5) puts it 5 units beyond startPoint.
    const float t = progress >= 0.2f ? (progress - 0.2f) / 0.8f : 0.0f;
    cameraTarget = startPoint + GetVerticalAxis() + GetVerticalAxis() * (16.0f * t * t);

    panelAlpha = PanelAlpha();
    UpdateSparks(step, device);
    if (g_Application != nullptr) {
        for (int32_t index : panels) {
            if (Control* panel = g_Application->GetGuiManager().GetControl(index)) panel->SetAlpha(panelAlpha);
        }
    }
    return kStatusOk;
}

// ---- Drawing -------------------------------------------------------------------------------------

int32_t AfterLoadingScreen::RenderFirstPass(gfx::Device* device) {
    // A null device fails; with no application there is nothing to draw, and the pass still
    // succeeds.
    if (device == nullptr) return kStatusFail;
    if (g_Application == nullptr) return kStatusOk;
    Application& app = *g_Application;
    const auto width = static_cast<float>(app.GetWidth());
    const auto height = static_cast<float>(app.GetHeight());
    Camera& camera = app.GetCamera();
    camera.SetProjection(app.GetFieldOfView(), width / height, 0.2f, 40.0f, device);
    camera.Apply(app.GetTime(), device);

    // Brightness goes from 0.6 to 1 over the first 0.2. `door` goes from 0 at progress 0.2 to 1 at
    // 0.35, so progress 0.275 gives 0.5.
    const float brightness = progress < 0.2f ? 0.6f + 0.4f * progress / 0.2f : 1.0f;
    const float hall = progress >= 0.2f ? (progress - 0.2f) / 0.8f : 0.0f;
    const float door = progress >= 0.35f ? 1.0f : std::max(0.0f, (progress - 0.2f) / 0.15f);
    uint32_t ambient = 0;
    // The ambient state is saved here and restored once both scenes are drawn, so later drawing
    // keeps its own ambient.
    device->GetRenderState(gfx::RenderState::Ambient, &ambient);
    const Matrix4& identity = app.GetIdentityMatrix();
    device->SetRenderState(gfx::RenderState::Ambient, Grey(50.0f + 60.0f * hall));
    if (SceneFrame* scene = CorridorScene(0)) scene->RenderAtTimeFaded(0.0f, 0, device, &identity, brightness, 0, 0);
    device->SetRenderState(gfx::RenderState::Ambient, Grey(150.0f + 70.0f * door));
    // The door fraction is passed as the scene time, so the second scene is animated by progress
    // rather than by the clock.
    if (SceneFrame* scene = CorridorScene(1)) scene->RenderAtTimeFaded(door, 0, device, &identity, brightness, 0, 0);
    device->SetRenderState(gfx::RenderState::Ambient, ambient);

    Vector3 screenPoint;
    camera.ProjectToScreen(&screenPoint, flarePoint.x, flarePoint.y, flarePoint.z, app.GetWidth(), app.GetHeight(), 0);
    const float growth = progress > 0.55f ? (progress - 0.55f) / 0.45f : 0.0f;
    // The radius stays at 50 pixels until progress 0.55, then grows to 50 + 0.75 × max(width,
    // height); an 800 × 600 display reaches 650. With q, a 128-pixel-wide flare is drawn 2 ×
    // radius wide.
    const float radius = 50.0f + std::max(width, height) * 1.5f * growth / 2.0f;
    const float q = 2.0f * radius / 128.0f;
    const float rise = progress > 0.55f ? std::min((progress - 0.55f) / (0.75f - 0.55f), 1.0f) : 0.0f;
    // The square makes the flare appear slowly: progress 0.65 gives rise 0.5 and alpha 0.25.
    const float flareAlpha = rise * rise;
    ScreenManager* renderer = g_ScreenManager;
    if (Texture* flare = TextureNamed(kFlare); flare != nullptr && renderer != nullptr) {
        const auto w = static_cast<float>(flare->GetWidth());
        const auto h = static_cast<float>(flare->GetHeight());
        // Two layers of one texture, the second at 0.7 of the size; flareAngle1 grows while
        // flareAngle2 shrinks, so the layers turn in opposite directions.
        renderer->DrawTextureSpriteClipped(device, 3, screenPoint.x, screenPoint.y, w * q, h * q, flareAngle1, flare,
                                           255, 255, 255, 0, flareAlpha);
        renderer->DrawTextureSpriteClipped(device, 3, screenPoint.x, screenPoint.y, w * q * 0.7f, h * q * 0.7f,
                                           flareAngle2, flare, 255, 255, 255, 0, flareAlpha);
    }
    // The white-out is 0 until 0.8, then (fraction)², giving 0.25 at 0.9. Update resets progress
    // on reaching 1, so full white is only approached.
    const float white = progress > 0.8f ? ((progress - 0.8f) / 0.2f) * ((progress - 0.8f) / 0.2f) : 0.0f;
    if (renderer != nullptr) {
        renderer->DrawImage(device, 3, 0.0f, 0.0f, width, height, TextureNamed(kWhiteOut), 255, 255, 255, white, 0);
    }
    return kStatusOk;
}

int32_t AfterLoadingScreen::RenderSecondPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // The alpha is recomputed from progress, matching what Update applied on the same frame.
    const float alpha = PanelAlpha();
    if (g_Application != nullptr) {
        for (int32_t index : panels) {
            Control* panel = g_Application->GetGuiManager().GetControl(index);
            if (panel == nullptr) continue;
            panel->SetAlpha(alpha);
            panel->Render(g_Application->GetTime(), device);
        }
    }
    // The sparks are drawn after the panels, so they appear above them.
    DrawSparks(device);
    return kStatusOk;
}
