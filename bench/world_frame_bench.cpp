// One world frame of a 3D scene at 1024 x 768: a room and a table scene, 50 scene objects, 50
// decorations in the decoration table's mix, the HUD with its view buttons, hover label and
// text balloon, the magnifier on. Per frame: the effects' update and the HUD timers, then the
// overlay queued, the magnifier's pre-pass, the level's and the HUD's 3D pass and the 2D batch
// flushed. Twice: on the recording device without its call log (the CPU time of our code alone)
// and on the OpenGL device on llvmpipe (our thread's CPU time, Mesa's front end included; the
// frame is presented, which waits for the drawing).

#include <benchmark/benchmark.h>

#include <filesystem>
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
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_test_support.h"
#include "platform/recording_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"
#include "scene/game_world.h"
#include "scene/hud.h"
#include "scene/level.h"
#include "scene/level_decorations.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene/text_balloons.h"
#include "scene/world_images.h"

namespace {

// The back-buffer size of both devices; the constructor also passes it to the application as its
// frame size, and the camera's aspect is derived from it (1024 / 768 = 1.333).
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr size_t kObjects = 50;
constexpr size_t kDecorations = 50;
// One frame at 60 Hz (about 0.0167 s), the step of every effect and HUD update; the 600 warm-up
// updates in Build therefore simulate 10 seconds.
constexpr float kFrameTime = 1.0f / 60.0f;

// Serialises the description to bytes and has the scene loader load them under `name`; the result
// is the loader's scene handle.
int32_t LoadScene(const scene3d::SceneDesc& desc, const char* name) {
    const std::string bytes = scene3d::WriteScene(desc);
    return g_Application->GetSceneLoader().LoadFromMemory(name, bytes.data(), bytes.size());
}

// One group with one default material and one mesh node called `name` spanning lo..hi, registered
// as `name` + ".3D" (for example "Room.3D").
int32_t BoxScene(const char* name, const scene3d::Vec3& lo, const scene3d::Vec3& hi) {
    scene3d::SceneDesc desc;
    scene3d::GroupDesc group;
    group.materials.push_back(scene3d::MaterialDesc{});
    group.nodes.push_back(scene3d::MeshNode(name, scene3d::BoxMesh(lo, hi)));
    desc.groups.push_back(group);
    return LoadScene(desc, (std::string(name) + ".3D").c_str());
}

// The decorations' host: a floor and one anchor per decoration.
int32_t AnchorScene() {
    scene3d::SceneDesc desc;
    scene3d::GroupDesc group;
    group.materials.push_back(scene3d::MaterialDesc{});
    group.nodes.push_back(scene3d::MeshNode("Floor", scene3d::BoxMesh({-5, -2, -1}, {5, 2, 0})));
    // Anchors "A0".."A49" form 10 columns by 5 rows: x = -4.5 + i % 10, z = 0.5 + 0.6 * (i / 10);
    // for i = 23 that is x = -1.5, z = 1.7. Build later finds them by these names.
    for (size_t i = 0; i < kDecorations; ++i) {
        group.nodes.push_back(scene3d::MeshNode(
            "A" + std::to_string(i), scene3d::BoxMesh({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}), 0,
            scene3d::Translation(-4.5f + static_cast<float>(i % 10), 0.0f, 0.5f + 0.6f * static_cast<float>(i / 10))));
    }
    desc.groups.push_back(group);
    return LoadScene(desc, "anchors.3D");
}

// The record gives the object one state "Shown" whose start and end positions are both `at`; the
// model handle is not part of the record, so it is set after Load, and then state 0 is entered and
// one zero-length update is run before the object is returned.
std::unique_ptr<SceneObject> ModelObject(const std::string& name, int32_t model, const Vector3& at) {
    levelfix::ObjectDesc desc;
    desc.name = name;
    levelfix::StateDesc shown;
    shown.name = "Shown";
    shown.positionStart = {at.x, at.y, at.z};
    shown.positionEnd = {at.x, at.y, at.z};
    desc.states.push_back(shown);
    const std::string record = levelfix::ObjectRecord(desc);
    auto object = std::make_unique<SceneObject>();
    FileReader reader(record.data(), record.size());
    object->Load(reader);
    object->FindState("Shown")->Model = model;
    object->SwitchToStateIndex(0, 0);
    object->Update(0.0f, nullptr);
    return object;
}

// Every global scene-handle slot the decorations and effects read: the decoration table's own
// slots plus the nine listed here. Build writes one box scene into each of them, and the
// destructor writes -1 back.
std::vector<int32_t*> SceneIds() {
    std::vector<int32_t*> ids = DecorationTableModelIds();
    for (int32_t* id : {&g_GlowSphereScene, &g_FlatQuadScene, &g_FlameSphereScene, &g_CausticScene,
                        &g_FountainWaterScene, &g_ButterflyScenes[0], &g_ButterflyScenes[1], &g_ButterflyScenes[2],
                        &g_ButterflyScenes[3]})
        ids.push_back(id);
    return ids;
}
// The animation counterpart of SceneIds: Build points every slot at the single flare animation,
// and the destructor resets each slot to -1.
std::vector<int32_t*> AnimationIds() {
    std::vector<int32_t*> ids = DecorationTableAnimationIds();
    for (int32_t* id : {&g_CandleFlameAnimation, &g_TorchFlameAnimation, &g_CandleGlowAnimationA,
                        &g_CandleGlowAnimationB, &g_LampGlowAnimationA, &g_LampGlowAnimationB, &g_FireFlameAnimation,
                        &g_SmokeAnimation})
        ids.push_back(id);
    return ids;
}

// A fixture that installs a device, a sprite renderer and a game world into the application's
// globals for its lifetime, builds one level, and restores the saved renderer and world when
// destroyed.
class WorldFrame {
  public:
    // On the OpenGL path a missing window or a failed device creation returns before anything is
    // installed, leaving `ok` false, so Ready reports false and the benchmark is skipped.
    explicit WorldFrame(bool onGl) {
        if (onGl) {
            window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
            if (window->get() == nullptr ||
                gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &device) != gfx::kOk)
                return;
        } else {
            gfx::PresentParameters params;
            params.backBufferWidth = kWidth;
            params.backBufferHeight = kHeight;
            device = gfx::CreateRecordingDevice(params);
            device->EnableCallLog(false);
        }
        g_Application->SetDevice(device.get());
        // State 6 is kStateGame.
        g_Application->SetFrameForTesting(kWidth, kHeight, 6);
        ResetRenderManagers();
        StatePresetSettings settings;
        settings.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        RecordStatePresets(g_Application->GetStateBlockPool(), settings);
        // Creates pool buffers until the pool holds 200; RetireQuadBatch restarts the pool at slot
        // 0 every frame, so this is the per-frame budget of quads that take a pool buffer.
        g_Application->ReserveQuadBuffers(200);
        renderer.CreateLayers();
        // The previous renderer and world are kept so the destructor can put them back.
        savedRenderer = g_Application->GetScreenRenderer();
        g_Application->SetScreenRenderer(&renderer);
        savedWorld = g_GameWorld;
        g_GameWorld = &world;
        // A fixed seed makes the random draws of the build and of every frame repeat from run to
        // run.
        SeedRandom(2024);
        ok = Build();
    }
    // The level goes first while g_GameWorld still points at this world; then every global handle
    // Build set is reset to -1, and the quad batch is freed before the state blocks and render
    // managers are dropped.
    ~WorldFrame() {
        world.levels.clear();
        g_GameWorld = savedWorld;
        for (int32_t* id : SceneIds()) *id = -1;
        for (int32_t* id : AnimationIds()) *id = -1;
        g_GlowSphereMaterial = g_FlatQuadMaterial = -1;
        g_InterfaceBallScene = -1;
        ResetWorldImages();
        g_Application->FreeQuadBatch();
        g_Application->GetStateBlockPool().DeleteAll();
        ResetRenderManagers();
        g_Application->SetScreenRenderer(savedRenderer);
        // The application forgets the device before it is destroyed, and the window, which the
        // OpenGL device was created on, goes last.
        g_Application->SetDevice(nullptr);
        device.reset();
        window.reset();
    }
    bool Ready() const { return ok; }

    // Effects and HUD timers advance by one fixed step before anything is drawn, so each timed
    // call measures both the update and the draw.
    void Frame() {
        Level& level = *world.levels[0];
        level.UpdateEffects(kFrameTime);
        world.UpdateHud(kFrameTime);
        gfx::Device* d = device.get();
        d->BeginScene();
        d->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        world.RenderOverlay(d);
        world.RenderPrePass(d);
        // Only depth is cleared between the pre-pass and the main 3D pass, so the colour the
        // overlay and the pre-pass drew stays.
        d->Clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
        world.Render(d);
        // The 2D quads queued during the frame are drawn inside the scene after the 3D pass;
        // RetireQuadBatch after EndScene frees the previous frame's records and rewinds the pool.
        g_Application->DrawQuadBatch();
        d->EndScene();
        g_Application->RetireQuadBatch();
        d->Present();
    }

  private:
    // Writes a solid 24-bit BMP of the given size under DATA/hud beside the executable and adds it
    // by its game name; the file layer accepts the mixed slashes and ignores letter case.
    int32_t Picture(const std::string& name, int32_t width, int32_t height) {
        const std::string file = "hud/" + name + ".bmp";
        folders.WriteExe("DATA/" + file, texfix::Bmp24(texfix::Picture(width, height, 0xFF806040u)));
        return g_Application->GetTextureManager().AddTexture(("data\\" + file).c_str(), 0, -1, nullptr, 1, 0, 0,
                                                             nullptr, 0, 0, 0, 0);
    }

    // The only failure reported is the PNG write; every other step is assumed to succeed.
    bool Build() {
        // One 8 x 8 frame stands for every flame, glow, smoke and centre sprite.
        SpriteSheetBuilder layout;
        layout.frameWidth = 8;
        layout.frameHeight = 8;
        layout.parts.push_back(SpriteSheetPart{{SpriteSheetFrameEntry{0, 0, 0}}, std::nullopt});
        folders.WriteExe("DATA/fx/flare.DAT", layout.Build());
        std::filesystem::create_directories(folders.ExeFolder() / "DATA" / "fx");
        // The single white 8 x 8 frame image that the sheet description written above refers to.
        if (!texfix::WriteWithMagick(folders.ExeFolder() / "DATA" / "fx" / "flare_part00.png",
                                     texfix::Picture(8, 8, 0xFFFFFFFFu), true))
            return false;
        const int32_t sprite =
            g_Application->GetAnimationManager().AddSpriteSheetAnimation("fx/flare.png", 1, 0, -1, 0, 1, 0, 0);
        // One 2 x 2 x 2 box stands in for every effect and decoration model; every material slot
        // is set to 0.
        const int32_t shape = BoxScene("GeoSphere01[C]", {-1, -1, -1}, {1, 1, 1});
        for (int32_t* id : SceneIds()) *id = shape;
        g_GlowSphereMaterial = g_FlatQuadMaterial = 0;
        for (int32_t* id : AnimationIds()) *id = sprite;
        g_InterfaceBallScene = BoxScene("Ball", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});

        // The HUD's pictures in their game sizes.
        const std::pair<int32_t, std::pair<int32_t, int32_t>> hud[] = {
            {kHudBottomBar, {800, 120}},   {kHudEmblem, {106, 100}},      {kHudMagnifierButton, {70, 70}},
            {kHudHintButton, {70, 70}},    {kHudTopBar, {800, 30}},       {kHudLeftBottomSide, {240, 120}},
            {kHudRightBottomSide, {240, 120}}, {kHudLeftTopSide, {240, 30}}, {kHudRightTopSide, {240, 30}},
            {kHudScreenOverlay, {64, 64}}, {kHudLabelLeft, {14, 30}},     {kHudLabelRight, {14, 30}},
            {kHudLabelMiddle, {4, 30}},    {kHudLeftCorner, {90, 133}},   {kHudRightCorner, {80, 152}},
            {kHudLogButton, {50, 50}},     {kHudMenuButton, {50, 50}},    {kHudChaptersButton, {50, 50}}};
        // Each HUD entry's picture is named "e" plus the entry's number, and its handle is stored
        // at that entry's index.
        for (const auto& [entry, size] : hud)
            g_HudTextureIds[static_cast<size_t>(entry)] = Picture("e" + std::to_string(entry), size.first, size.second);
        g_MagnifierTargetTexture = Picture("target", 256, 256);
        g_MagnifierOverlayTexture = Picture("lens", 256, 256);
        g_MagnifierPictureTexture = Picture("magnifier", 370, 416);
        g_TextPanelTexture = Picture("panel", 246, 318);
        g_BlackTexture = Picture("black", 8, 8);
        g_TextBubbleTexture = Picture("bubble", 400, 200);
        for (int32_t i = 0; i < 3; ++i) {
            g_HintRingTextures[i] = Picture("ring" + std::to_string(i), 128, 128);
            g_HintGlowTextures[i] = Picture("glow" + std::to_string(i), 128, 128);
        }

        world.levels.push_back(std::make_unique<Level>());
        world.currentLevel = 0;
        Level& level = *world.levels[0];
        level.Running = 1;
        level.Is3D = 1;
        level.Status = kLevelOpen3D;
        level.Fade = 1.0f;
        // The room spans y 2..3, behind the table (y -1..1) as seen from the camera at y = -9.
        level.SceneHandle = BoxScene("Room", {-6, 2, -1}, {6, 3, 4});
        level.SecondSceneHandle = BoxScene("Table", {-3, -1, -1}, {3, 1, 0});
        const int32_t anchors = AnchorScene();
        // Object 0 carries the anchor scene as its model at the origin; the decorations created
        // below hang on its anchors.
        level.Objects.push_back(ModelObject("Decorated", anchors, Vector3()));
        const int32_t box = BoxScene("Box", {-0.15f, -0.15f, -0.15f}, {0.15f, 0.15f, 0.15f});
        // Starting at 1 gives 49 boxes, 50 objects with "Decorated"; box i sits at x = -4.5 + i %
        // 10, z = 0.3 + 0.5 * (i / 10), so i = 49 lands at (4.5, -1, 2.3).
        for (size_t i = 1; i < kObjects; ++i) {
            const Vector3 at(-4.5f + static_cast<float>(i % 10), -1.0f, 0.3f + 0.5f * static_cast<float>(i / 10));
            level.Objects.push_back(ModelObject("Object" + std::to_string(i), box, at));
        }
        SceneFrame* root = g_Application->GetSceneLoader().GetScene(anchors);
        int32_t rowCount = 0;
        const DecorationRow* rows = GetDecorationRows(&rowCount);
        // The stop test counts the level's effects rather than the rows created, so the number of
        // rows used depends on how many effects each row's create adds; rows and anchors are both
        // taken in turn by i.
        for (size_t i = 0; level.Effects().size() < kDecorations; ++i) {
            SceneFrame* anchor = root->FindByName(("A" + std::to_string(i % kDecorations)).c_str());
            rows[i % static_cast<size_t>(rowCount)].create(level, 0, anchor->GetId());
        }
        // The four view buttons, each an 80 x 60 picture; screen 1 is the current one.
        for (int i = 0; i < 4; ++i) {
            auto screen = std::make_unique<LevelScreen>();
            screen->Texture = Picture("view" + std::to_string(i), 80, 60);
            level.Screens.push_back(std::move(screen));
        }
        level.CurrentScreen = 1;
        // Even lines pass -1 and odd lines the flare animation as their first argument.
        for (int i = 0; i < 12; ++i) level.AddTextToLog(i % 2 == 0 ? -1 : sprite, ("A line of the log " + std::to_string(i)).c_str());
        level.OpenLog();
        level.LogSlide = 1.0f;

        // Screen buffers are created before the magnifier is switched on.
        world.CreateScreenBuffers();
        world.magnifierOn = 1;
        world.hintOn3DObject = 1;
        world.hintTargetPosition = Vector3(0.0f, 0.0f, 1.0f);
        world.hintTargetRadius = 0.5f;
        world.hintPointerTime = 1.0f;
        // A hovered first marker at full alpha makes the HUD draw its hover label every frame.
        world.hudMarkers[0]->hovered = 1;
        world.hudMarkers[0]->alpha = 1.0f;
        world.AddHeroBalloon("A balloon over the scene while the frame runs.");
        world.textBalloons.front()->Open();
        // The balloon is opened and advanced by 2 seconds before timing starts.
        world.textBalloons.front()->Update(2.0f);

        Camera& camera = g_Application->GetCamera();
        // Every view is set from the same fixed eye (0, -9, 2), looking at (0, 0, 1.5) with z up,
        // so each frame draws the same view.
        camera.SetViewCallback([](uint32_t, CameraRecord* record) {
            record->eye = Vector3(0.0f, -9.0f, 2.0f);
            record->lookAt = Vector3(0.0f, 0.0f, 1.5f);
            record->up = Vector3(0.0f, 0.0f, 1.0f);
        });
        // Warm up: buffers made, smoke and fog at their steady population.
        for (int i = 0; i < 600; ++i) level.UpdateEffects(kFrameTime);
        // One untimed frame inside the build, so the first measured frame is not the first one
        // drawn.
        Frame();
        return true;
    }

    GameFolders folders;
    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> device;
    SpriteRenderer renderer;
    SpriteRenderer* savedRenderer = nullptr;
    // g_GameWorld points at this member for the fixture's lifetime.
    GameWorld world;
    GameWorld* savedWorld = nullptr;
    bool ok = false;
};

// A fixed 500 iterations, one Frame each, on the recording device with its call log off.
void BM_WorldFrameRecording(benchmark::State& state) {
    WorldFrame frame(false);
    if (!frame.Ready()) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) frame.Frame();
}
BENCHMARK(BM_WorldFrameRecording)->Unit(benchmark::kMicrosecond)->Iterations(500);

// A fixed 100 iterations; each Frame ends in Present, which waits for the drawing.
void BM_WorldFrameOpenGl(benchmark::State& state) {
    WorldFrame frame(true);
    if (!frame.Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) frame.Frame();
}
BENCHMARK(BM_WorldFrameOpenGl)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
