#pragma once
// Shared set-up of the level data tests: game folders of their own, a recording device on the
// application at 800 x 600 in the game state, empty managers, a default camera, a screen renderer
// and an empty screen stack, a world that records what the level data asks of it, and the
// scene-opening globals of an open scene.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/random.h"
#include "core/status.h"
#include "fixtures/game_folders.h"
#include "fixtures/level_records.h"
#include "fixtures/render_managers.h"
#include "fixtures/stand_ins.h"
#include "fixtures/texture_files.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "leveldata/inventory.h"
#include "leveldata/scene_object.h"
#include "leveldata/scene_state.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "leveldata/world_services.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "render/vertex_buffer.h"
#include "sound/sound_ids.h"

// A world that notes every event, sound and effect the scene objects ask of it and lets a test
// react to events; over the stand-in world here, over the game world in the scene tests.
template <typename World>
class Recording : public World {
  public:
    int32_t FireEvent(const char* eventName, SceneObject* source) override {
        log.push_back(std::string("event:") + eventName);
        sources.push_back(source);
        if (onEvent) onEvent(eventName, source);
        return kStatusOk;
    }
    int32_t PlaySoundAtPoint(int32_t soundId, float x, float y, float z) override {
        log.push_back("sound2d:" + std::to_string(soundId));
        soundPoints.emplace_back(x, y, z);
        return 0;
    }
    int32_t PlaySoundAtPoint3D(int32_t soundId, float x, float y, float z) override {
        log.push_back("sound3d:" + std::to_string(soundId));
        soundPoints.emplace_back(x, y, z);
        return 0;
    }
    int32_t CreateObjectEffect(const char* effectName, SceneObject* /*object*/) override {
        log.push_back(std::string("effect:") + effectName);
        return kStatusOk;
    }
    int32_t CreateObjectElement(const char* elementName, SceneObject* /*object*/) override {
        log.push_back(std::string("element:") + elementName);
        return kStatusOk;
    }

    std::vector<std::string> log;
    std::vector<SceneObject*> sources;
    std::vector<Vector3> soundPoints;
    std::function<void(const char*, SceneObject*)> onEvent;
};

using RecordingWorld = Recording<StandInWorld>;

// The well-known sound ids set to their own indices while it lives, so that a world's log names
// the sounds.
class DistinctSoundIds {
  public:
    DistinctSoundIds() {
        for (int32_t i = 0; i < kSoundIdCount; ++i) g_SoundIds[static_cast<size_t>(i)] = i;
    }
    ~DistinctSoundIds() { g_SoundIds = saved; }
    DistinctSoundIds(const DistinctSoundIds&) = delete;
    DistinctSoundIds& operator=(const DistinctSoundIds&) = delete;

    // The names of the 2D sounds in a world's log, in order.
    static std::vector<std::string> Names(const std::vector<std::string>& log) {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            if (line.rfind("sound2d:", 0) != 0) continue;
            out.emplace_back(kWellKnownSoundNames[static_cast<size_t>(std::stoi(line.substr(8)))]);
        }
        return out;
    }

  private:
    std::array<int32_t, kSoundIdCount> saved = g_SoundIds;
};

// The level-data environment over a world of type World (a WorldServices).
template <typename World>
class LevelTestWith : public ::testing::Test {
  protected:
    void SetUp() override {
        folders = std::make_unique<GameFolders>();
        savedWidth = g_Application->GetWidth();
        savedHeight = g_Application->GetHeight();
        savedState = g_Application->GetState();
        UseScreen(800, 600);
        device = gfx::CreateRecordingDevice();
        g_Application->SetDevice(device.get());
        g_Application->SetColorKey(0xFF00FF);
        ResetRenderManagers();
        // A screen renderer of the test's own, whose quad buffers live in the emptied manager,
        // and an empty screen stack.
        savedRenderer = g_Application->GetScreenRenderer();
        renderer = std::make_unique<SpriteRenderer>();
        renderer->CreateLayers();
        g_Application->SetScreenRenderer(renderer.get());
        savedScreens = g_ScreenQueries;
        g_ScreenQueries = &screens;
        savedWorld = g_WorldServices;
        g_WorldServices = &world;
        g_BookOpenProgress = 1.0f;
        g_BookPagesProgress = 1.0f;
        g_SceneUnfoldProgress = 1.0f;
        g_BookGlowLevel = 0.0f;
        g_BookGlowPhase = 0.0f;
        g_SceneLightCount = 1;
        for (int32_t* id : {&g_BookCoverScene, &g_BookPagesScene, &g_BookOpeningScene, &g_SparkleAnimation,
                            &g_FlyArrivalAnimation, &g_FlyGlowAnimation, &g_FindCellTexture,
                            &g_FindCellVeilTexture, &g_FindLabelLeftTexture, &g_FindLabelRightTexture,
                            &g_FindLabelMiddleTexture, &g_FindCounterTexture, &g_FindCounterJoinedTexture,
                            &g_FindCellJointTexture, &g_FindTickAnimation}) {
            *id = -1;
        }
        for (int32_t& id : g_FindCounterDigitTextures) id = -1;
        SeedRandom(12345);
        device->ClearCallLog();
    }
    void TearDown() override {
        g_WorldServices = savedWorld;
        g_ScreenQueries = savedScreens;
        g_Application->SetScreenRenderer(savedRenderer);
        renderer.reset();
        ResetRenderManagers();
        g_Application->SetDevice(nullptr);
        device.reset();
        g_Application->SetFrameForTesting(savedWidth, savedHeight, savedState);
        folders.reset();
    }

    static void UseScreen(int32_t width, int32_t height) {
        g_Application->SetFrameForTesting(width, height, 6);
    }

    // A game file below the executable's DATA folder ("a.png" is found as "data\a.png").
    std::filesystem::path DataPath(const std::string& relative) const {
        return folders->ExeFolder() / "DATA" / relative;
    }
    void WriteData(const std::string& relative, const std::string& bytes) const {
        folders->WriteExe("DATA/" + relative, bytes);
    }
    void WritePng(const std::string& relative, const texfix::Picture& picture) const {
        std::filesystem::create_directories(DataPath(relative).parent_path());
        ASSERT_TRUE(texfix::WriteWithMagick(DataPath(relative), picture, true)) << relative;
    }

    // An object read from record bytes through the memory reader.
    static std::unique_ptr<SceneObject> ObjectFrom(const std::string& bytes, int32_t* status = nullptr) {
        auto object = std::make_unique<SceneObject>();
        FileReader reader(bytes.data(), bytes.size());
        const int32_t result = object->Load(reader);
        if (status != nullptr) *status = result;
        return object;
    }
    static std::unique_ptr<SceneObject> ObjectFrom(const levelfix::ObjectDesc& desc) {
        return ObjectFrom(levelfix::ObjectRecord(desc));
    }

    // What a Save operation writes, through a temporary stream.
    template <typename Saver>
    static std::string Saved(Saver save, int32_t* status = nullptr) {
        FILE* file = std::tmpfile();
        EXPECT_NE(file, nullptr);
        if (file == nullptr) return {};
        const int32_t result = save(file);
        if (status != nullptr) *status = result;
        std::string bytes;
        std::rewind(file);
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        std::fclose(file);
        return bytes;
    }
    // A read-only stream over the bytes (a temporary file).
    static FILE* StreamOf(const std::string& bytes) {
        FILE* file = std::tmpfile();
        if (file == nullptr) return nullptr;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
        return file;
    }

    size_t CountCalls(const std::string& name) const {
        size_t count = 0;
        for (const auto& record : device->GetCallLog()) count += record.name == name ? 1 : 0;
        return count;
    }
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == name) out.push_back(record.Text());
        }
        return out;
    }

    std::unique_ptr<GameFolders> folders;
    std::unique_ptr<gfx::Device> device;
    World world;
    StandInScreens screens;

  private:
    std::unique_ptr<SpriteRenderer> renderer;
    SpriteRenderer* savedRenderer = nullptr;
    ScreenQueries* savedScreens = nullptr;
    WorldServices* savedWorld = nullptr;
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
    int32_t savedState = 0;
};

using LevelTest = LevelTestWith<RecordingWorld>;

// A state description with a name and the defaults otherwise.
inline levelfix::StateDesc NamedState(const std::string& name) {
    levelfix::StateDesc state;
    state.name = name;
    return state;
}
