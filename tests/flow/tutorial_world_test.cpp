// The tutorial steps on the real game world, through the default TutorialWorld and the screen
// manager's process list: which click closes each step (HUD buttons, view buttons, the inventory
// cell, a scene object), where a closing click goes on to, how a click closes the world's first
// text balloon, and the highlight on a model's "HintPoint" node.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "flow/screen_manager.h"
#include "flow/tutorial_step.h"
#include "gui/mouse_cursor.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/texture_ids.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "scene/hud.h"
#include "scene/hud_marker.h"
#include "scene/level_screen.h"
#include "scene/level_services.h"
#include "scene/text_balloons.h"
#include "scene/world_images.h"
#include "scene/scene_env.h"

namespace {

static constexpr const auto& kCaptain = "Капитан01"_cp1251;
static constexpr const auto& kChest = "Сундук01"_cp1251;
static constexpr const auto& kHelm = "Немо_Штурвал"_cp1251;
static constexpr const auto& kMagnifierStep = "Туториал14"_cp1251;
constexpr size_t kHintMarker = 1;

static constexpr const auto& kTutorialWord = "Туториал"_cp1251;

std::string StepName(int32_t number) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%02i", kTutorialWord.c_str(), number);
    return buffer;
}

// The real steps, the last one made kept at hand.
class KeepingFactory : public TutorialStepFactory {
  public:
    std::unique_ptr<Tutorial> Create(const char* name) override {
        auto made = TutorialStepFactory::Create(name);
        last = static_cast<TutorialStep*>(made.get());
        return made;
    }
    TutorialStep* last = nullptr;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// A world at 800 x 600 with an open 3D level of five views, the hint, magnifier and chapters
// buttons, an inventory carrying the helm, and the captain standing at the origin; the screen
// manager is a real one whose processes are made by the real tutorial factory.
class TutorialInWorldTest : public SceneTest {
  protected:
    static constexpr int32_t kButton = 40;
    static constexpr int32_t kViewWidth = 60;
    static constexpr int32_t kViewHeight = 50;

    void SetUp() override {
        SceneTest::SetUp();
        ResetWorldImages();
        savedServices = g_LevelServices;
        g_LevelServices = &world;
        savedManager = g_ScreenManager;
        savedQueries = g_ScreenQueries;
        g_ScreenManager = nullptr;
        g_ScreenQueries = nullptr;
        manager = std::make_unique<ScreenManager>();
        manager->SetTutorialFactory(&factory);
        const MouseCursor& cursor = g_Application->GetMouseCursor();
        savedCursor = {cursor.GetX(), cursor.GetY()};

        g_HudTextureIds[kHudMagnifierButton] = AddTexture("magnifier", kButton, kButton);
        g_HudTextureIds[kHudHintButton] = AddTexture("hint", kButton, kButton);
        g_HudTextureIds[kHudChaptersButton] = AddTexture("chapters", kButton, kButton);

        Level& level = CurrentLevel();
        level.Is3D = 1;
        level.Status = kLevelOpen3D;
        level.Running = 1;
        level.Transition = 1.0f;
        level.FirstVisit = 0;
        // Wide angle limits, and every view looks where the camera looks already, so that no step
        // waits for a turn.
        level.PitchMin = -1.5f;
        level.PitchMax = 1.5f;
        level.YawMin = -6.0f;
        level.YawMax = 6.0f;
        for (int32_t i = 0; i < 5; ++i) {
            auto view = std::make_unique<LevelScreen>();
            view->Texture = AddTexture("view" + std::to_string(i), kViewWidth, kViewHeight);
            view->Pitch = world.pitch;
            view->Yaw = world.yaw;
            level.Screens.push_back(std::move(view));
        }

        world.inventory = std::make_unique<Inventory>();
        world.inventory->Objects.push_back(std::make_unique<InventoryObject>());
        world.inventory->Objects.back()->Name = kHelm.c_str();
        world.inventory->Relink();
        world.inventory->AddItemWithoutFly(kHelm.c_str());

        g_Application->GetCamera().SetProjection(0.9f, 800.0f / 600.0f, 1.0f, 100.0f, nullptr);
        PlaceCamera(Vector3(0.0f, -20.0f, 3.0f), Vector3(0.0f, 0.0f, 0.0f));
        const int32_t box = BoxScene("captain", {-1, -1, -1}, {1, 1, 1});
        const int32_t index = AddModelObject(kCaptain.c_str(), {{"Idle09", box}, {"Idle10", box}});
        captain = CurrentLevel().Objects[static_cast<size_t>(index)].get();
        captain->GetCurrentState()->HoverTarget = 1;
        CurrentLevel().LinkObjectHierarchy();
    }
    void TearDown() override {
        manager.reset();
        g_ScreenQueries = savedQueries;
        g_ScreenManager = savedManager;
        g_LevelServices = savedServices;
        g_Application->GetMouseCursor().SetPosition(savedCursor.first, savedCursor.second);
        world.ClearTextBalloons();
        world.heldItem = nullptr;
        world.inventory.reset();
        world.magnifierOn = 0;
        ResetWorldImages();
        SceneTest::TearDown();
    }

    int32_t AddTexture(const std::string& label, int32_t width, int32_t height) {
        const std::string file = "tutorial_hud/" + label + ".bmp";
        WriteData(file, texfix::Bmp24(texfix::Picture(width, height, 0xFF808080u)));
        return g_Application->GetTextureManager().AddTexture(("data\\" + file).c_str(), 0, -1, nullptr, 1, 0, 0,
                                                             nullptr, 0, 0, 0, 0);
    }

    // A point inside the HUD entry's picture, and inside view button i's.
    static Point OnHud(int32_t entry) {
        Point p;
        GetHudPosition(entry, &p.x, &p.y);
        return {p.x + kButton / 2, p.y + kButton / 2};
    }
    static Point OnView(int32_t index) {
        Point p;
        GetViewButtonPosition(index, &p.x, &p.y);
        return {p.x + kViewWidth / 2, p.y + kViewHeight / 2};
    }
    Point OnHelm() const {
        const Vector3 slot = world.inventory->GetSlotPosition(0);
        return {static_cast<int32_t>(slot.x), static_cast<int32_t>(slot.y)};
    }
    Point OnCaptain() const {
        const Vector3 p = captain->GetScreenPosition();
        return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
    }

    // Opens the step through the screen manager and runs it until it is shown.
    TutorialStep& OpenShown(const std::string& name) {
        manager->Reset();
        factory.last = nullptr;
        EXPECT_EQ(manager->OpenTutorial(name.c_str()), kStatusOk) << name;
        TutorialStep& step = *factory.last;
        for (int32_t i = 0; i < 40 && step.state == kTutorialAppearing; ++i) step.Update(0.05f, nullptr);
        EXPECT_EQ(step.state, kTutorialShown) << name;
        return step;
    }

    KeepingFactory factory;
    std::unique_ptr<ScreenManager> manager;
    SceneObject* captain = nullptr;

  private:
    LevelServices* savedServices = nullptr;
    ScreenManager* savedManager = nullptr;
    ScreenQueries* savedQueries = nullptr;
    std::pair<int32_t, int32_t> savedCursor;
};

// Each step that waits for its target closes on a click there and lets the click go on; a click
// on another step's target is consumed and leaves the step as it is (step 8, which also takes a
// click anywhere, closes on it but still consumes it).
TEST_F(TutorialInWorldTest, EachStepClosesOnItsOwnTargetOnly) {
    struct Row {
        int32_t step;
        Point target;
        Point other;
    };
    // Step 9 comes last: it moves the captain on from "Idle09", which step 8 waits for.
    const Row rows[] = {
        {2, OnView(0), OnView(4)},
        {4, OnView(4), OnView(0)},
        {5, OnHud(kHudHintButton), OnHud(kHudMagnifierButton)},
        {6, OnHelm(), OnCaptain()},
        {8, OnHud(kHudMagnifierButton), OnView(0)},
        {7, OnCaptain(), OnHelm()},
        {9, OnHud(kHudChaptersButton), OnHud(kHudHintButton)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("step " + std::to_string(row.step));
        TutorialStep& missed = OpenShown(StepName(row.step));
        EXPECT_EQ(missed.OnMouseDown(row.other.x, row.other.y, 0), kStatusFail);
        EXPECT_EQ(missed.state, missed.clickToContinue != 0 ? kTutorialClosing : kTutorialShown);

        TutorialStep& hit = OpenShown(StepName(row.step));
        EXPECT_EQ(hit.OnMouseDown(row.target.x, row.target.y, 0), kStatusOk);
        EXPECT_EQ(hit.state, kTutorialClosing);
        EXPECT_EQ(hit.done, 1);
        world.SetHeldItem(nullptr);
    }
    // The chapters step's click also marks the tutorial's counter and the captain.
    EXPECT_EQ(captain->GetCurrentState()->Name, "Idle10");
}

// Steps 8 and 14 point at the magnifier button: a click there closes the step and the world turns
// the magnifier on; a click elsewhere closes step 8 without reaching the world. While step 14
// runs, the button's code is 14, and so is any press of another button than the left.
TEST_F(TutorialInWorldTest, TheMagnifierStepsPassTheirClickToTheWorld) {
    const Point magnifier = OnHud(kHudMagnifierButton);
    const Point hint = OnHud(kHudHintButton);

    TutorialStep& elsewhere = OpenShown(StepName(8));
    manager->OnMouseDown(hint.x, hint.y, 0);
    EXPECT_EQ(elsewhere.state, kTutorialClosing);
    EXPECT_EQ(world.hudMarkers[kHintMarker]->hovered, 0) << "the hint button never saw the click";
    EXPECT_EQ(world.magnifierOn, 0);

    TutorialStep& eight = OpenShown(StepName(8));
    manager->OnMouseDown(magnifier.x, magnifier.y, 0);
    EXPECT_EQ(eight.state, kTutorialClosing);
    EXPECT_EQ(world.magnifierOn, 1);

    world.magnifierOn = 0;
    EXPECT_EQ(world.GetHudElementUnderCursor(magnifier.x, magnifier.y, 0), 8);
    TutorialStep& fourteen = OpenShown(kMagnifierStep.c_str());
    EXPECT_EQ(world.GetHudElementUnderCursor(magnifier.x, magnifier.y, 0), 14);
    manager->OnMouseDown(magnifier.x, magnifier.y, 0);
    EXPECT_EQ(fourteen.state, kTutorialClosing);
    EXPECT_EQ(world.magnifierOn, 1);

    TutorialStep& right = OpenShown(kMagnifierStep.c_str());
    manager->OnMouseDown(400, 100, 2);
    EXPECT_EQ(right.state, kTutorialClosing);
    EXPECT_EQ(world.magnifierOn, 0) << "the world's right click toggles the magnifier off";
}

// A click or key while the world shows a balloon starts closing the balloon (one still opening
// stays as it is) and is consumed; the world fades it out, removes it, and refreshes the pointer,
// which then lies on the hint button. The step appears only after that.
TEST_F(TutorialInWorldTest, AClickFadesTheFirstBalloonOutThroughTheWorld) {
    const Point hint = OnHud(kHudHintButton);
    g_Application->GetMouseCursor().SetPosition(hint.x, hint.y);
    world.AddHintBalloon("Look around the deck.");
    manager->Reset();
    ASSERT_EQ(manager->OpenTutorial(StepName(5).c_str()), kStatusOk);
    TutorialStep& step = *factory.last;

    world.Update(0.2f);
    step.Update(0.2f, nullptr);
    ASSERT_EQ(world.textBalloons.front()->State, TextLine::kOpening);
    manager->OnMouseDown(hint.x, hint.y, 0);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons.front()->State, TextLine::kOpening) << "an opening balloon stays";

    world.Update(1.0f);
    ASSERT_EQ(world.textBalloons.front()->State, TextLine::kShown);
    manager->OnMouseDown(hint.x, hint.y, 0);
    ASSERT_EQ(world.textBalloons.size(), 1u) << "the balloon fades out rather than vanishing";
    EXPECT_EQ(world.textBalloons.front()->State, TextLine::kClosing);
    EXPECT_EQ(step.state, kTutorialAppearing);
    EXPECT_EQ(world.hudMarkers[kHintMarker]->hovered, 0);

    world.Update(0.3f);
    step.Update(0.3f, nullptr);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_FLOAT_EQ(world.textBalloons.front()->Progress, 0.4f);
    EXPECT_EQ(step.fade, 0.0f) << "the step waits for the balloon";
    world.Update(0.3f);
    EXPECT_TRUE(world.textBalloons.empty());
    EXPECT_EQ(world.hudMarkers[kHintMarker]->hovered, 1) << "the pointer was refreshed when the balloon went";
    step.Update(0.3f, nullptr);
    EXPECT_FLOAT_EQ(step.fade, 0.3f);

    // A key does the same and goes no further.
    world.ShowHeroText("Steady as she goes.");
    world.Update(1.0f);
    ASSERT_EQ(world.textBalloons.front()->State, TextLine::kShown);
    manager->OnKeyDown(0x1B);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons.front()->State, TextLine::kClosing);
}

// Steps 7, 11 and 12 centre their highlight on the model's "HintPoint" node at the state's
// animation time, sized by the number after its name; a model without the node keeps the
// object's own centre and screen radius.
TEST_F(TutorialInWorldTest, TheTrackedHighlightSitsOnTheModelsHintPoint) {
    // The chest: a box of half-size 1 and a helper node "HintPoint050" that moves between the
    // scene's two frames.
    const scene3d::Vec3 nodeAt[2] = {{1.5f, 0.0f, 0.5f}, {-1.0f, 0.0f, -0.5f}};
    scene3d::SceneDesc scene;
    for (const scene3d::Vec3& at : nodeAt) {
        scene3d::GroupDesc frame;
        frame.materials.push_back(scene3d::MaterialDesc{});
        frame.nodes.push_back(scene3d::MeshNode("Chest", scene3d::BoxMesh({-1, -1, -1}, {1, 1, 1})));
        scene3d::NodeDesc point;
        point.type = scene3d::kHelper;
        point.name = "HintPoint050";
        point.matrix = scene3d::Translation(at[0], at[1], at[2]);
        frame.nodes.push_back(point);
        scene.groups.push_back(frame);
    }
    const std::string bytes = scene3d::WriteScene(scene);
    const int32_t model = g_Application->GetSceneLoader().LoadFromMemory("chest_hint", bytes.data(), bytes.size());
    ASSERT_GE(model, 0);
    const Vector3 chestAt(4.0f, 0.0f, 0.0f);
    const int32_t index = AddModelObject(kChest.c_str(), {{"Idle01", model}}, chestAt);
    SceneObject* chest = CurrentLevel().Objects[static_cast<size_t>(index)].get();

    const auto expectRect = [](const TutorialStep& step, const Vector3& centre, float radius) {
        EXPECT_EQ(step.rectX, static_cast<int32_t>(RoundToNearest(centre.x - radius - 30.0f)));
        EXPECT_EQ(step.rectY, static_cast<int32_t>(RoundToNearest(centre.y - radius - 30.0f)));
        EXPECT_EQ(step.rectW, static_cast<int32_t>(RoundToNearest(2.0f * radius + 60.0f)));
        EXPECT_EQ(step.rectH, step.rectW);
    };
    const auto projected = [](const Vector3& point) {
        Vector3 screen;
        g_Application->GetCamera().ProjectToScreen(&screen, point.x, point.y, point.z, 800, 600, 0);
        return screen;
    };
    for (int32_t number : {11, 12}) {
        for (int32_t frame : {0, 1}) {
            SCOPED_TRACE("step " + std::to_string(number) + ", frame " + std::to_string(frame));
            chest->GetCurrentState()->TimeChannel.Current = static_cast<float>(frame);
            TutorialStep& step = OpenShown(StepName(number));
            const Vector3 node(chestAt.x + nodeAt[frame][0], chestAt.y + nodeAt[frame][1], chestAt.z + nodeAt[frame][2]);
            const float radius = chest->GetScreenRadius() * 0.5f * chest->GetScale() / chest->GetRadius();
            expectRect(step, projected(node), radius);
            EXPECT_LT(radius, chest->GetScreenRadius());
        }
    }

    // The captain's model has no such node: the highlight wraps the whole object.
    TutorialStep& seven = OpenShown(StepName(7));
    expectRect(seven, captain->GetScreenPosition(), captain->GetScreenRadius());
}

}  // namespace
