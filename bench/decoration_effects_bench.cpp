// 50 scene decorations in the mix of the decoration table (candles, lamps, halos, butterflies,
// fires, torches, water, fish, caustics, fog), updated and drawn once per frame as the level does:
// update, lights on, opaque pass, lights off, depth sort, blended pass. On the recording device
// without its call log, so the figure is the CPU time of the effects and the scene traversal
// besides the driver. The fires' smoke and the fog's puffs run at their steady population.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/random.h"
#include "fixtures/decoration_assets.h"
#include "fixtures/game_folders.h"
#include "fixtures/level_records.h"
#include "fixtures/render_managers.h"
#include "fixtures/scene3d_writer.h"
#include "fixtures/sprite_sheet_builder.h"
#include "fixtures/texture_files.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/well_known_assets.h"
#include "platform/recording_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_decorations.h"
#include "scene/scene_effect.h"

namespace {

constexpr size_t kDecorations = 50;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 1200;  // 20 s: the smoke and the fog reach their steady population

int32_t LoadScene(const scene3d::SceneDesc& desc, const char* name) {
    const std::string bytes = scene3d::WriteScene(desc);
    return g_Application->GetSceneLoader().LoadFromMemory(name, bytes.data(), bytes.size());
}

// A small box carrying the material the glow sphere and the flat quad override.
int32_t ShapeScene() {
    scene3d::SceneDesc desc;
    scene3d::GroupDesc group;
    group.materials.push_back(scene3d::MaterialDesc{});
    group.nodes.push_back(scene3d::MeshNode("GeoSphere01[C]", scene3d::BoxMesh({-1, -1, -1}, {1, 1, 1})));
    desc.groups.push_back(group);
    return LoadScene(desc, "shape.3D");
}

// The host's model: a floor and kDecorations anchors on a grid in front of the camera.
int32_t AnchorScene() {
    scene3d::SceneDesc desc;
    scene3d::GroupDesc group;
    group.materials.push_back(scene3d::MaterialDesc{});
    group.nodes.push_back(scene3d::MeshNode("Floor", scene3d::BoxMesh({-5, -2, -1}, {5, 2, 0})));
    for (size_t i = 0; i < kDecorations; ++i) {
        const float x = -4.5f + static_cast<float>(i % 10);
        const float z = 0.5f + 0.6f * static_cast<float>(i / 10);
        group.nodes.push_back(scene3d::MeshNode(
            "A" + std::to_string(i), scene3d::BoxMesh({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}), 0,
            scene3d::Translation(x, 0.0f, z)));
    }
    desc.groups.push_back(group);
    return LoadScene(desc, "anchors.3D");
}

// The well-known models and animations the decorations draw.
std::vector<int32_t*> SceneIds() {
    std::vector<int32_t*> ids = DecorationTableModelIds();
    for (int32_t* id :
         {&g_GlowSphereScene, &g_FlatQuadScene, &g_FlameSphereScene, &g_CausticScene, &g_FountainWaterScene,
          &g_ButterflyScenes[0], &g_ButterflyScenes[1], &g_ButterflyScenes[2], &g_ButterflyScenes[3]}) {
        ids.push_back(id);
    }
    return ids;
}
std::vector<int32_t*> AnimationIds() {
    std::vector<int32_t*> ids = DecorationTableAnimationIds();
    for (int32_t* id :
         {&g_CandleFlameAnimation, &g_TorchFlameAnimation, &g_CandleGlowAnimationA, &g_CandleGlowAnimationB,
          &g_LampGlowAnimationA, &g_LampGlowAnimationB, &g_FireFlameAnimation, &g_SmokeAnimation}) {
        ids.push_back(id);
    }
    return ids;
}

// One level frame of the effects.
void LevelFrame(Level& level, gfx::Device* device) {
    level.UpdateEffects(kFrameTime);
    int32_t light = 1;
    for (const auto& effect : level.Effects()) light = effect->EnableLight(light, 1.0f, device);
    for (const auto& effect : level.Effects()) effect->DrawOpaque(1.0f, device);
    light = 1;
    for (const auto& effect : level.Effects()) light = effect->DisableLight(light, device);
    for (SceneEffect* effect : level.SortEffectsByDepth(15.0f)) effect->Draw(1.0f, device);
}

void BM_DecorationFrame(benchmark::State& state) {
    GameFolders folders;
    std::unique_ptr<gfx::Device> device = gfx::CreateRecordingDevice();
    device->EnableCallLog(false);
    g_Application->SetDevice(device.get());
    g_Application->SetFrameForTesting(1024, 768, 6);
    ResetRenderManagers();
    SpriteRenderer renderer;
    renderer.CreateLayers();
    SpriteRenderer* savedRenderer = g_Application->GetScreenRenderer();
    g_Application->SetScreenRenderer(&renderer);
    SeedRandom(2024);

    // One 8 x 8 animation frame stands for every flame, glow, smoke, fish and centre sprite.
    SpriteSheetBuilder layout;
    layout.frameWidth = 8;
    layout.frameHeight = 8;
    layout.parts.push_back(SpriteSheetPart{{SpriteSheetFrameEntry{0, 0, 0}}, std::nullopt});
    folders.WriteExe("DATA/fx/flare.DAT", layout.Build());
    std::filesystem::create_directories(folders.ExeFolder() / "DATA" / "fx");
    if (!texfix::WriteWithMagick(folders.ExeFolder() / "DATA" / "fx" / "flare_part00.png",
                                 texfix::Picture(8, 8, 0xFFFFFFFFu), true)) {
        state.SkipWithError("no ImageMagick");
        return;
    }
    const int32_t sprite =
        g_Application->GetAnimationManager().AddSpriteSheetAnimation("fx/flare.png", 1, 0, -1, 0, 1, 0, 0);
    const int32_t shape = ShapeScene();
    for (int32_t* id : SceneIds()) *id = shape;
    g_GlowSphereMaterial = 0;
    g_FlatQuadMaterial = 0;
    for (int32_t* id : AnimationIds()) *id = sprite;
    Camera& camera = g_Application->GetCamera();
    camera.SetProjection(g_Application->GetFieldOfView(), 1024.0f / 768.0f, 1.0f, 15.0f, device.get());
    camera.SetViewCallback([](uint32_t, CameraRecord* record) {
        record->eye = Vector3(0.0f, -9.0f, 2.0f);
        record->lookAt = Vector3(0.0f, 0.0f, 1.5f);
        record->up = Vector3(0.0f, 0.0f, 1.0f);
    });
    camera.Apply(0, device.get());

    {
        GameWorld world;
        GameWorld* savedWorld = g_GameWorld;
        g_GameWorld = &world;
        world.levels.push_back(std::make_unique<Level>());
        world.currentLevel = 0;
        Level& level = *world.levels[0];
        const int32_t anchors = AnchorScene();
        levelfix::ObjectDesc desc;
        desc.name = "Decorated";
        levelfix::StateDesc shown;
        shown.name = "Shown";
        desc.states.push_back(shown);
        const std::string record = levelfix::ObjectRecord(desc);
        auto object = std::make_unique<SceneObject>();
        FileReader reader(record.data(), record.size());
        object->Load(reader);
        object->FindState("Shown")->Model = anchors;
        object->SwitchToStateIndex(0, 0);
        object->Update(0.0f, nullptr);
        level.Objects.push_back(std::move(object));

        // The table's rows in order, over and over, one anchor per row, up to 50 effects.
        SceneFrame* root = g_Application->GetSceneLoader().GetScene(anchors);
        int32_t rowCount = 0;
        const DecorationRow* rows = GetDecorationRows(&rowCount);
        for (size_t i = 0; level.Effects().size() < kDecorations; ++i) {
            SceneFrame* anchor = root->FindByName(("A" + std::to_string(i % kDecorations)).c_str());
            rows[i % static_cast<size_t>(rowCount)].create(level, 0, anchor->GetId());
        }
        size_t decorations = 0;
        for (const auto& effect : level.Effects()) decorations += effect->Dead == 0 ? 1 : 0;
        for (int i = 0; i < kWarmUpFrames; ++i) LevelFrame(level, device.get());
        // One frame logged: the draw calls the effects make.
        device->EnableCallLog(true);
        device->ClearCallLog();
        LevelFrame(level, device.get());
        size_t drawCalls = 0;
        for (const auto& call : device->GetCallLog()) {
            drawCalls += call.name == "DrawPrimitive" || call.name == "DrawIndexedPrimitive" ? 1 : 0;
        }
        device->EnableCallLog(false);
        device->ClearCallLog();
        size_t effects = 0;
        for (auto _ : state) {
            LevelFrame(level, device.get());
            effects += level.Effects().size();
        }
        state.counters["decorations"] = static_cast<double>(decorations);
        state.counters["draw calls"] = static_cast<double>(drawCalls);
        state.counters["effects with puffs"] =
            state.iterations() > 0 ? static_cast<double>(effects) / static_cast<double>(state.iterations())
                                   : 0.0;
        g_GameWorld = savedWorld;
    }
    for (int32_t* id : SceneIds()) *id = -1;
    for (int32_t* id : AnimationIds()) *id = -1;
    g_GlowSphereMaterial = -1;
    g_FlatQuadMaterial = -1;
    ResetRenderManagers();
    g_Application->SetScreenRenderer(savedRenderer);
    g_Application->SetDevice(nullptr);
}
BENCHMARK(BM_DecorationFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
