#pragma once
// Shared set-up of the scene tests: the level-data environment (recording device, 800 x 600,
// empty managers, an empty screen stack) over a game world of the test's own that records what
// the scene objects ask of it, with a current level, 3D objects built from box scenes, and a
// camera placed by hand.

#include <memory>
#include <string>

#include "fixtures/scene3d_writer.h"
#include "leveldata/level_env.h"
#include "render/scene_frame.h"
#include "scene/game_world.h"
#include "scene/level.h"

using RecordingGameWorld = Recording<GameWorld>;

class SceneTest : public LevelTestWith<RecordingGameWorld> {
  protected:
    void SetUp() override {
        LevelTestWith<RecordingGameWorld>::SetUp();
        savedGameWorld = g_GameWorld;
        g_GameWorld = &world;
        world.levels.push_back(std::make_unique<Level>());
        world.currentLevel = 0;
    }
    void TearDown() override {
        world.ClearEffects();
        world.levels.clear();
        world.currentLevel = -1;
        g_GameWorld = savedGameWorld;
        LevelTestWith<RecordingGameWorld>::TearDown();
    }

    Level& CurrentLevel() { return *world.levels[0]; }

    // Puts the camera's eye and look-at point where given (up +z).
    static void PlaceCamera(const Vector3& eye, const Vector3& lookAt) {
        Camera& camera = g_Application->GetCamera();
        camera.SetViewCallback([eye, lookAt](uint32_t, CameraRecord* record) {
            record->eye = eye;
            record->lookAt = lookAt;
            record->up = Vector3(0.0f, 0.0f, 1.0f);
        });
        camera.Apply(0, nullptr);
    }

    // A scene of one box node (name given) from lo to hi, placed at `at` in its scene; its handle.
    static int32_t BoxScene(const std::string& nodeName, const scene3d::Vec3& lo, const scene3d::Vec3& hi,
                            const scene3d::Vec3& at = {0, 0, 0}) {
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode(nodeName, scene3d::BoxMesh(lo, hi), 0,
                                                scene3d::Translation(at[0], at[1], at[2])));
        scene.groups.push_back(group);
        const std::string bytes = scene3d::WriteScene(scene);
        static int counter = 0;
        const std::string name = "scene" + std::to_string(++counter);
        return g_Application->GetSceneLoader().LoadFromMemory(name.c_str(), bytes.data(), bytes.size());
    }

    // A 3D object of the current level with the states, the first current, each showing the
    // scene handle given for it; its index in the level.
    int32_t AddModelObject(const std::string& name,
                           const std::vector<std::pair<std::string, int32_t>>& states,
                           const Vector3& position = Vector3()) {
        levelfix::ObjectDesc desc;
        desc.name = name;
        for (const auto& state : states) {
            desc.states.push_back(NamedState(state.first));
            desc.states.back().positionStart = {position.x, position.y, position.z};
            desc.states.back().positionEnd = {position.x, position.y, position.z};
        }
        auto object = ObjectFrom(desc);
        for (const auto& state : states) object->FindState(state.first.c_str())->Model = state.second;
        object->SwitchToStateIndex(object->FindStateIndex(states.front().first.c_str()), 0);
        object->Update(0.0f, nullptr);
        CurrentLevel().Objects.push_back(std::move(object));
        return static_cast<int32_t>(CurrentLevel().Objects.size()) - 1;
    }

    // The id of the named frame of a loaded scene, -1 when absent.
    static int32_t FrameId(int32_t sceneHandle, const char* name) {
        SceneFrame* root = g_Application->GetSceneLoader().GetScene(sceneHandle);
        SceneFrame* frame = root != nullptr ? root->FindByName(name) : nullptr;
        return frame != nullptr ? frame->GetId() : -1;
    }

  private:
    GameWorld* savedGameWorld = nullptr;
};
