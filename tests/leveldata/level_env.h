#pragma once
// Shared set-up of the level data tests: game folders of their own, a recording device on the
// application at 800 x 600 in the game state, empty managers, a default camera, a world that
// records what the scene objects ask of it, and the scene-opening globals of an open scene.

#include <gtest/gtest.h>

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
#include "fixtures/texture_files.h"
#include "flow/screen_manager.h"
#include "flow/well_known_assets.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "leveldata/scene_object.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_loader.h"
#include "render/vertex_buffer.h"
#include "scene/game_world.h"

// A world that notes every call the scene objects make and lets a test react to events.
class RecordingWorld : public GameWorld {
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

class LevelTest : public ::testing::Test {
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
        // A screen manager of the test's own, whose quad buffers live in the emptied manager.
        savedScreens = g_ScreenManager;
        g_ScreenManager = nullptr;
        screens = std::make_unique<ScreenManager>();
        screens->CreateLayers();
        savedWorld = g_GameWorld;
        g_GameWorld = &world;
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
        g_GameWorld = savedWorld;
        world.ClearEffects();
        screens.reset();
        g_ScreenManager = savedScreens;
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
    RecordingWorld world;

  private:
    std::unique_ptr<ScreenManager> screens;
    ScreenManager* savedScreens = nullptr;
    GameWorld* savedWorld = nullptr;
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
    int32_t savedState = 0;
};

// A state description with a name and the defaults otherwise.
inline levelfix::StateDesc NamedState(const std::string& name) {
    levelfix::StateDesc state;
    state.name = name;
    return state;
}
