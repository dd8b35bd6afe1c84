// The seams between the screens and the game world, with the game's own world behind its two
// adapters: the screens' (ScreenWorld, the screen manager's own) and the world's view of the flow
// (GameWorldFlow, the process's). A scene entered again from the chapter cards or the comics is
// back in the view it was left in; leaving for a scene or a replay starts the hint reminders
// over; the cards ask each scene's own start hint; the end of the last book shows the ending
// comics on every route; the view buttons follow the camera; and the pointer at a hinted item
// ends once the item is used, not while it is held.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "core/text_list.h"
#include "fixtures/app_fixture.h"
#include "fixtures/stand_ins.h"
#include "fixtures/texture_files.h"
#include "flow/chapter_screen.h"
#include "flow/comics_screen.h"
#include "flow/game_flow.h"
#include "flow/minigame_list_screen.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "game/world_flow.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/action.h"
#include "leveldata/inventory.h"
#include "leveldata/screen_queries.h"
#include "leveldata/texture_ids.h"
#include "leveldata/trigger.h"
#include "platform/cp1251.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/sprite_quad.h"
#include "scene/game_world.h"
#include "scene/hud.h"
#include "scene/level.h"
#include "scene/level_screen.h"
#include "scene/text_balloons.h"

namespace {

using platform::MessageKind;

constexpr float kDegrees = 3.1415927f / 180.0f;

std::vector<float> Components(const Vector3& v) {
    return {v.x, v.y, v.z};
}
static constexpr const auto& kYard = "Ромео. Двор Джульетты"_cp1251;
static constexpr const auto& kShop = "Ромео. Аптекарь"_cp1251;
static constexpr const auto& kBoudoir = "Ромео. Будуар"_cp1251;
static constexpr const auto& kBridge = "Немо. Рубка"_cp1251;
static constexpr const auto& kCabin = "Немо. Комната"_cp1251;
static constexpr const auto& kHintStart = "СтартовыйТриггерДляПодсказки"_cp1251;

class WorldSeamsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        savedScreens = g_ScreenManager;
        savedQueries = g_ScreenQueries;
        g_ScreenManager = nullptr;
        // Its own world is the game world; the application made next draws its sprites through it.
        screens = std::make_unique<ScreenManager>();
        MakeApp();
        g_GameOptions.lowDetail = 1;  // no frame-rate prompt over the world
        gfx::PresentParameters params;
        params.backBufferWidth = 1024;
        params.backBufferHeight = 768;
        params.enableAutoDepthStencil = 1;
        params.autoDepthStencilFormat = gfx::Format::D16;
        device = gfx::CreateRecordingDevice(params);
        app->SetDevice(device.get());
        screens->CreateLayers();
        app->SwitchState(kStateGame);
        app->SelectProfile(app->AddProfile("Ann"));
        savedBook = g_CurrentBook;
        g_GameWorld->Clear();
    }
    void TearDown() override {
        screens->Reset();
        g_GameWorld->Clear();
        for (int32_t& id : g_HudTextureIds) id = -1;
        app->GetTextureManager().DeleteAll();
        screens.reset();
        app->SetDevice(nullptr);
        app.reset();
        device.reset();
        g_ScreenManager = savedScreens;
        g_ScreenQueries = savedQueries;
        g_CurrentBook = savedBook;
        AppTest::TearDown();
    }

    PlayerProfile& Profile() { return *app->GetProfile(app->GetCurrentProfileIndex()); }
    GameWorld& World() { return *g_GameWorld; }

    // A 3D level of the loaded book, opened before and left closed; the list is kept sorted.
    Level& AddLevel(const std::string& name) {
        World().levels.push_back(std::make_unique<Level>(name.c_str()));
        Level* level = World().levels.back().get();
        level->FirstVisit = 0;
        World().SortLevels();
        return *level;
    }
    int32_t IndexOf(const Level& level) const {
        for (size_t i = 0; i < g_GameWorld->levels.size(); ++i) {
            if (g_GameWorld->levels[i].get() == &level) return static_cast<int32_t>(i);
        }
        return -1;
    }
    // The level is the current one, open in 3D.
    void Enter(Level& level) {
        World().currentLevel = IndexOf(level);
        level.Status = kLevelOpen3D;
        level.Running = 1;
        level.Transition = 1.0f;
    }
    // Left in a view of its own: (pitch, yaw) in degrees, around a centre of its own.
    static void LeftInView(Level& level, float pitch, float yaw, float distance, const Vector3& centre) {
        level.StartScreenChosen = 1;
        level.StartPitch = pitch * kDegrees;
        level.StartYaw = yaw * kDegrees;
        level.CameraDistance = distance;
        level.CameraCentre = centre;
    }
    // The start-hint trigger, whose action sets the hint type.
    static void AddHintTrigger(Level& level, const char* type) {
        auto trigger = std::make_unique<Trigger>();
        trigger->Name = kHintStart.str();
        trigger->Enabled = 1;
        trigger->Actions.push_back(std::make_unique<Action>());
        trigger->Actions.back()->Command = type;
        level.Triggers.push_back(std::move(trigger));
        level.SortTriggers();
    }
    // The top screen of the id, shown at once.
    template <typename T>
    T* PushShown(int32_t id) {
        auto* screen = dynamic_cast<T*>(screens->PushScreen(id, 0));
        if (screen != nullptr) {
            screen->phase = kPhaseActive;
            screen->opacity = 1.0f;
            screen->backdropAlpha = 1.0f;
        }
        return screen;
    }
    // A plain picture of the data folder, registered.
    int32_t AddPicture(const std::string& name, int32_t width, int32_t height) {
        const std::filesystem::path path = folders.ExeFolder() / "DATA" / "seams" / (name + ".bmp");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << texfix::Bmp24(texfix::Picture(width, height, 0xFF808080u));
        return app->GetTextureManager().AddTexture(("data\\seams\\" + name + ".bmp").c_str(), 0, -1, nullptr, 1, 0,
                                                    0, nullptr, 0, 0, 0, 0);
    }
    void Click(int32_t x, int32_t y) {
        app->HandleMessage(nullptr, MessageKind::MouseMove, 0, platform::MakePointParam(x, y));
        app->HandleMessage(nullptr, MessageKind::LeftButtonDown, platform::kMouseFlagLeft, platform::MakePointParam(x, y));
        app->HandleMessage(nullptr, MessageKind::LeftButtonUp, 0, platform::MakePointParam(x, y));
    }
    template <typename Condition>
    bool RunUntil(Condition condition, int32_t limit) {
        for (int32_t frame = 0; frame < limit; ++frame) {
            if (Frame(40) != kStatusOk || condition()) return condition();
        }
        return false;
    }

    std::unique_ptr<ScreenManager> screens;
    std::unique_ptr<gfx::Device> device;
    ScreenManager* savedScreens = nullptr;
    ScreenQueries* savedQueries = nullptr;
    int32_t savedBook = 0;
};

// ---- Entering a scene again ----------------------------------------------------------------------

TEST_F(WorldSeamsTest, AChapterCardResumesASceneInTheViewItWasLeftIn) {
    ASSERT_EQ(app->GetWidth(), 1024);
    g_CurrentBook = 1;
    Level& yard = AddLevel(kYard.str());
    Level& shop = AddLevel(kShop.str());
    LeftInView(shop, 45.0f, 60.0f, 7.0f, Vector3(1.0f, 2.0f, 3.0f));
    Enter(yard);
    World().SetCameraAngles(20.0f * kDegrees, -50.0f * kDegrees);
    World().SetCameraOrbit(10.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(Frame(40), kStatusOk);  // the camera follows the world's view from now on

    ASSERT_NE(PushShown<ChapterScreen>(kScreenChapter), nullptr);
    Click(600, 300);  // the second card
    ASSERT_EQ(World().currentLevel, IndexOf(shop));
    EXPECT_EQ(shop.Status, kLevelOpen3D);
    EXPECT_FLOAT_EQ(World().pitch, 45.0f * kDegrees);
    EXPECT_FLOAT_EQ(World().yaw, 60.0f * kDegrees);
    EXPECT_FLOAT_EQ(World().orbitDistance, 7.0f);
    EXPECT_EQ(Components(World().orbitCentre), Components(Vector3(1.0f, 2.0f, 3.0f)));
    // The level's step before the page burns away already sees the scene from there.
    EXPECT_EQ(Components(app->GetCamera().GetEye()), Components(World().GetCameraEye()));

    // The world then keeps the level's view while the page burns away and after.
    ASSERT_TRUE(RunUntil([&] { return screens->GetScreenCount() == 0; }, 200));
    EXPECT_FLOAT_EQ(shop.StartPitch, 45.0f * kDegrees);
    EXPECT_FLOAT_EQ(shop.StartYaw, 60.0f * kDegrees);
    EXPECT_FLOAT_EQ(World().pitch, 45.0f * kDegrees);
    EXPECT_FLOAT_EQ(World().yaw, 60.0f * kDegrees);
}

TEST_F(WorldSeamsTest, TheComicsEnterTheFirstSceneWithTheTurnStoppedInItsOwnView) {
    g_CurrentBook = 0;
    Level& bridge = AddLevel(kBridge.str());
    Level& cabin = AddLevel(kCabin.str());
    LeftInView(bridge, 30.0f, -20.0f, 6.0f, Vector3(0.0f, 0.0f, 1.0f));
    Enter(cabin);
    ASSERT_EQ(World().RotateCameraTo(55.0f * kDegrees, 100.0f * kDegrees), kStatusOk);
    ASSERT_EQ(World().turning, 1);

    auto* comics = PushShown<ComicsScreen>(kScreenComics);
    ASSERT_NE(comics, nullptr);
    comics->tutorialPending = 1;  // the comics end in the first scene
    // No comic file exists: each one ends at once, and then the first scene is entered.
    ASSERT_TRUE(RunUntil([&] { return World().currentLevel == IndexOf(bridge); }, 40));
    EXPECT_EQ(World().turning, 0);
    EXPECT_FLOAT_EQ(World().turnSpeed, 5.0f);
    EXPECT_EQ(Components(World().turnRate), Components(Vector3()));
    EXPECT_FLOAT_EQ(World().pitch, 30.0f * kDegrees);
    EXPECT_FLOAT_EQ(World().yaw, -20.0f * kDegrees);
    EXPECT_FLOAT_EQ(World().orbitDistance, 6.0f);

    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_FLOAT_EQ(bridge.StartPitch, 30.0f * kDegrees);
    EXPECT_FLOAT_EQ(bridge.StartYaw, -20.0f * kDegrees);
    EXPECT_FLOAT_EQ(World().pitch, 30.0f * kDegrees);
}

// ---- Hint reminders --------------------------------------------------------------------------------

TEST_F(WorldSeamsTest, LeavingForASceneOrAReplayStartsTheHintRemindersOver) {
    const struct Case {
        const char* what;
        bool chapter;
    } cases[] = {{"a chapter card", true}, {"a mini-game of the list", false}};
    for (const Case& c : cases) {
        screens->Reset();
        World().Clear();
        g_CurrentBook = 1;
        Enter(AddLevel(kYard.str()));
        AddLevel(kShop.str());
        World().hintFlashActive = 1;
        World().hintFlashPhase = 0.3f;
        World().hintFlashTime = 0.2f;
        World().hintAttentionTime = 12.0f;
        World().otherLevelHint = 1;
        World().otherLevelHintTime = 3.0f;
        if (c.chapter) {
            ASSERT_NE(PushShown<ChapterScreen>(kScreenChapter), nullptr) << c.what;
            Click(600, 300);
            EXPECT_EQ(World().currentLevel, World().FindLevelIndex(kShop.c_str())) << c.what;
        } else {
            Profile().MinigameSolved[0] = 1;
            ASSERT_NE(PushShown<MiniGameListScreen>(kScreenMinigameList), nullptr) << c.what;
            Click(200, 150);  // the first entry
            EXPECT_EQ(World().minigameReplay, 1) << c.what;
        }
        EXPECT_EQ(World().hintFlashActive, 0) << c.what;
        EXPECT_FLOAT_EQ(World().hintFlashPhase, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(World().hintFlashTime, 5.0f) << c.what;
        EXPECT_FLOAT_EQ(World().hintAttentionTime, 0.0f) << c.what;
        EXPECT_EQ(World().otherLevelHint, 0) << c.what;
        EXPECT_FLOAT_EQ(World().otherLevelHintTime, 0.0f) << c.what;
    }
}

// ---- Card states -----------------------------------------------------------------------------------

TEST_F(WorldSeamsTest, TheCardsAskEachScenesOwnStartHintAndLeaveTheWorldsHintAlone) {
    g_CurrentBook = 1;
    Level& yard = AddLevel(kYard.str());
    AddLevel(kShop.str());  // no start hint: no scene hints
    Level& boudoir = AddLevel(kBoudoir.str());
    AddHintTrigger(yard, "SET_HINT_TYPE_CHECK_OTHER_LEVEL");
    // A mini-game with its own hint is showing; the scene's hint is asked all the same.
    AddHintTrigger(boudoir, "SET_HINT_TYPE_OBJECT");
    auto minigame = std::make_unique<StandInLevelMinigame>();
    minigame->visible = 1;
    boudoir.Minigames.push_back(std::move(minigame));
    Enter(yard);
    World().otherLevelHint = 1;
    World().otherLevelHintTime = 2.5f;

    auto* chapter = screens->PushScreen(kScreenChapter, 0);
    auto* cards = dynamic_cast<ChapterScreen*>(chapter);
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->cardStates, (std::vector<int32_t>{kCardWaiting, kCardInProgress, kCardInProgress}));
    EXPECT_EQ(World().currentLevel, IndexOf(yard));
    EXPECT_EQ(World().otherLevelHint, 1);
    EXPECT_FLOAT_EQ(World().otherLevelHintTime, 2.5f);
}

// ---- The end of the last book ----------------------------------------------------------------------

TEST_F(WorldSeamsTest, TheEndOfTheLastBookShowsTheEndingComicsOnEveryRoute) {
    enum class Route { kClosing, kHintBalloon, kChaptersButton };
    const struct Case {
        const char* what;
        Route route;
    } cases[] = {{"the scene's closing", Route::kClosing},
                 {"a hint balloon's end", Route::kHintBalloon},
                 {"the chapters button", Route::kChaptersButton}};
    for (const Case& c : cases) {
        screens->Reset();
        World().Clear();
        g_CurrentBook = 6;
        Profile().Chapter = 6;
        Profile().Finished = Profile().ComicPending = Profile().ChapterComplete = 0;
        Level& room = AddLevel("Холмс. Комната"_cp1251.str());
        room.Done = 1;
        Enter(room);
        switch (c.route) {
            case Route::kClosing:
                room.Status = kLevelClosing3D;
                room.Transition = 0.01f;
                ASSERT_TRUE(RunUntil([&] { return screens->GetScreenCount() > 0; }, 5)) << c.what;
                break;
            case Route::kHintBalloon: {
                ASSERT_EQ(World().ShowHintText("Look in the other room"), kStatusOk) << c.what;
                TextLine& balloon = *World().textBalloons.front();
                balloon.Opened = 1;
                balloon.State = TextLine::kClosing;
                balloon.Progress = 0.01f;
                ASSERT_TRUE(RunUntil([&] { return screens->GetScreenCount() > 0; }, 5)) << c.what;
                break;
            }
            case Route::kChaptersButton: {
                g_HudTextureIds[kHudChaptersButton] = AddPicture("chapters", 50, 50);
                int32_t x = 0;
                int32_t y = 0;
                GetHudPosition(kHudChaptersButton, &x, &y);
                Click(x + 25, y + 25);
                break;
            }
        }
        EXPECT_EQ(Profile().Finished, 1) << c.what;
        auto* comics = dynamic_cast<ComicsScreen*>(screens->FindScreen(kScreenComics));
        ASSERT_NE(comics, nullptr) << c.what;
        EXPECT_EQ(comics->endingSequence, 1) << c.what;
        ASSERT_EQ(comics->Comics().size(), 11u) << c.what;
        EXPECT_STREQ(comics->Comics()[1]->GetName(), "data\\Komix\\30.anm") << c.what;
        EXPECT_EQ(screens->FindScreen(kScreenChapter), nullptr) << c.what;
    }
    EXPECT_NE(dynamic_cast<GameWorldFlow*>(g_WorldFlow), nullptr) << "the game's own flow";
}

// ---- View buttons ----------------------------------------------------------------------------------

TEST_F(WorldSeamsTest, TheViewButtonsLightTheViewTheCameraLooksAlong) {
    g_CurrentBook = 1;
    Level& yard = AddLevel(kYard.str());
    std::map<std::string, std::string> labels;  // device texture -> view
    const float angles[3][2] = {{30.0f, 0.0f}, {40.0f, 50.0f}, {20.0f, -60.0f}};
    for (int i = 0; i < 3; ++i) {
        auto screen = std::make_unique<LevelScreen>();
        screen->Texture = AddPicture("view" + std::to_string(i), 40, 30);
        screen->Pitch = angles[i][0] * kDegrees;
        screen->Yaw = angles[i][1] * kDegrees;
        Texture* texture = app->GetTextureManager().GetTexture(screen->Texture);
        ASSERT_NE(texture, nullptr);
        labels["tex" + std::to_string(texture->GetDeviceTexture()->Id())] = "view" + std::to_string(i);
        yard.Screens.push_back(std::move(screen));
    }
    yard.CurrentScreen = 0;  // opened at view 0
    Enter(yard);
    // The view's label: text 29 for the view shown; the other views' text is missing.
    g_HudTextureIds[kHudLabelLeft] = AddPicture("capl", 14, 30);
    g_HudTextureIds[kHudLabelRight] = AddPicture("capr", 14, 30);
    g_HudTextureIds[kHudLabelMiddle] = AddPicture("mid", 4, 30);
    auto text = std::make_unique<TextListEntry>();
    text->number = 29;
    text->hasText = true;
    text->text = "This view";
    app->TextTable().push_back(std::move(text));
    for (size_t i = 5; i < 8; ++i) World().hudMarkers[i]->alpha = 1.0f;

    const struct Case {
        const char* what;
        float pitch, yaw;
        int32_t turnTo;  // view the camera turns to, -1 none
        int32_t lit;
    } cases[] = {
        {"on view 1", 40.0f, 50.0f, -1, 1},
        {"turning to view 2", 30.0f, 0.0f, 2, 2},
        {"between the views", 35.0f, 20.0f, -1, -1},
    };
    for (const Case& c : cases) {
        World().SetCameraAngles(c.pitch * kDegrees, c.yaw * kDegrees);
        if (c.turnTo >= 0) World().RotateCameraTo(angles[c.turnTo][0] * kDegrees, angles[c.turnTo][1] * kDegrees);
        device->EnableCallLog(true);
        device->ClearCallLog();
        screens->RenderFirstPass(app->GetTime(), device.get());
        std::map<std::string, int32_t> draws;
        std::string bound;
        for (const gfx::CallRecord& call : device->GetCallLog()) {
            if (call.name == "SetTexture" && call.args.rfind("0, ", 0) == 0) bound = call.args.substr(3);
            if (call.name.rfind("Draw", 0) == 0 && labels.count(bound) != 0) ++draws[labels[bound]];
        }
        device->EnableCallLog(false);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(draws["view" + std::to_string(i)], i == c.lit ? 2 : 1) << c.what << ": view " << i;
        }

        // The label: three pieces centred over the lit view's button, none without one.
        const size_t before = app->GetQueuedQuads().size();
        screens->RenderSecondPass(app->GetTime(), device.get());
        const auto& quads = app->GetQueuedQuads();
        size_t pieces = 0;
        float low = 1e9f;
        float high = -1e9f;
        for (size_t i = before; i < quads.size(); ++i) {
            float top = 1e9f;
            float bottom = -1e9f;
            for (const VertexScreen& v : quads[i]->vertices) {
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
            }
            if (bottom - top != 30.0f) continue;  // not a piece of a label
            ++pieces;
            for (const VertexScreen& v : quads[i]->vertices) {
                low = std::min(low, v.x);
                high = std::max(high, v.x);
            }
        }
        if (c.lit < 0) {
            EXPECT_EQ(pieces, 0u) << c.what;
        } else {
            int32_t x = 0;
            int32_t y = 0;
            GetViewButtonPosition(c.lit, &x, &y);
            ASSERT_EQ(pieces, 3u) << c.what;
            EXPECT_NEAR((low + high) / 2.0f + 0.5f, static_cast<float>(x + 20), 2.0f) << c.what;
        }
    }
    app->TextTable().pop_back();
}

// ---- The hinted item -------------------------------------------------------------------------------

TEST_F(WorldSeamsTest, TheItemPointerEndsWhenTheHintedItemIsUsedNotWhileItIsHeld) {
    g_CurrentBook = 1;
    Level& yard = AddLevel(kYard.str());
    Enter(yard);
    World().inventory = std::make_unique<Inventory>();
    World().inventory->Objects.push_back(std::make_unique<InventoryObject>());
    World().inventory->Objects.back()->Name = "Key";
    World().inventory->Relink();
    World().inventory->AddItemWithoutFly("Key");
    // The hint points at the key and at the object it is meant for.
    World().hintOnItem = 1;
    World().hintItemName = "Key";
    World().hintOn3DObject = 1;
    const auto pointers = [&] {
        return std::vector<int32_t>{World().hintOnItem, World().hintOn3DObject, World().hintOn2DObject};
    };
    // A script that takes the held item from the hand, enabled when the player uses it.
    auto use = std::make_unique<Trigger>();
    use->Name = "use key";
    use->Actions.push_back(std::make_unique<Action>());
    use->Actions.back()->HeldItemName = "NULL";
    Trigger& useKey = *use;
    yard.Triggers.push_back(std::move(use));

    World().SetHeldItem("Key");
    ASSERT_NE(World().heldItem, nullptr);
    ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_EQ(pointers(), (std::vector<int32_t>{1, 1, 0})) << "held, not used";
    ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_EQ(pointers(), (std::vector<int32_t>{1, 1, 0})) << "still held";

    // Put away between frames: not used either.
    World().SetHeldItem(nullptr);
    ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_EQ(pointers(), (std::vector<int32_t>{1, 1, 0})) << "put away";

    World().SetHeldItem("Key");
    useKey.Enabled = 1;
    useKey.FireOnce = 1;
    // The panel's hover is refreshed at the cursor, which is away from the panel.
    World().inventory->Items[0]->Hovered = 1;
    ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_EQ(World().heldItem, nullptr);
    EXPECT_EQ(pointers(), (std::vector<int32_t>{0, 0, 0})) << "used by the script";
    EXPECT_EQ(World().inventory->Items[0]->Hovered, 0);
}

}  // namespace
