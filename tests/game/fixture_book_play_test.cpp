// The generated book installed as "data.grp" beside the executable: the real application on the
// offscreen driver starts on it through the logos and the staged loading to the main menu, which
// asks a new player for a name, typed in; Play runs the opening comics into the chapter card,
// whose first entry opens the 2D scene. There a click on the listed lamp takes it to the panel
// with "item_found" heard in the captured mix; the key is taken into the inventory, taken in hand
// from its slot and used on the chest, and only then is the scene done and the 3D scene opens,
// where the anchor's model is found and a right click turns the magnifier on. Quitting through
// the pause menu's exit question saves the settings in the per-user folder only, and a second run
// remembers the player. Screenshots of the steps are written and read at known pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/app_fixture.h"
#include "fixtures/disk_audio.h"
#include "fixtures/fixture_book.h"
#include "fixtures/texture_files.h"
#include "fixtures/wav_analysis.h"
#include "flow/game_flow.h"
#include "flow/main_menu_screen.h"
#include "flow/player_profile.h"
#include "flow/screen.h"
#include "flow/screen_manager.h"
#include "game/frame.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "leveldata/screen_queries.h"
#include "platform/gfx_device.h"
#include "scene/game_world.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "scene/level.h"
#include "scene/progress_copy_name.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

const bool kSingleThreadedSoftwareGl = ::setenv("LP_NUM_THREADS", "0", 0) == 0;

constexpr int32_t kScreenCreatePlayer = 22;
constexpr uint16_t kKeyEnter = 13;
constexpr uint16_t kKeyEscape = 27;
constexpr int32_t kScreenPause = 7;
constexpr int32_t kScreenExit = 18;
// Where the main menu places its first item (Play), in 1024-wide menu coordinates.
constexpr float kPlayAnchorX = 251.0f;
constexpr float kPlayAnchorY = 270.0f;
// The middle of the chapter card's first scene entry, in the same coordinates.
constexpr float kFirstCardX = (429.0f + 760.0f) / 2.0f * 1.28f;
constexpr float kFirstCardY = (60.0f + 59.0f) * 1.28f;

class FixtureBookPlayTest : public AppTest {
  protected:
    // The process's screen manager and world outlive the test: leave them as the next test
    // expects them (no screens, clicks not blocked by the tutorial's wait, no book).
    void TearDown() override {
        if (g_ScreenManager != nullptr) {
            g_ScreenManager->SetBlockOnClick(0);
            g_ScreenManager->Reset();
        }
        if (g_GameWorld != nullptr) g_GameWorld->Clear();
        AppTest::TearDown();
    }
    // The back buffer's pixels (0xAARRGGBB), its size in width and height.
    std::vector<uint32_t> BackBuffer() {
        std::vector<uint32_t> argb;
        width = 0;
        height = 0;
        if (app->GetDevice()->ReadBackBuffer(&argb, &width, &height) != gfx::kOk) return {};
        return argb;
    }
    uint32_t CentrePixel() {
        const std::vector<uint32_t> shot = BackBuffer();
        return At(shot, width / 2, height / 2);
    }
    // The back buffer, written as "fixture_book_<step>.png" in the working folder.
    std::vector<uint32_t> Screenshot(const std::string& step) {
        std::vector<uint32_t> argb = BackBuffer();
        if (argb.empty()) return {};
        texfix::Picture picture(static_cast<int32_t>(width), static_cast<int32_t>(height));
        for (size_t i = 0; i < argb.size(); ++i) picture.argb[i] = argb[i] | 0xFF000000u;
        texfix::WriteWithMagick(std::filesystem::current_path() / ("fixture_book_" + step + ".png"), picture, false);
        return argb;
    }
    uint32_t At(const std::vector<uint32_t>& shot, uint32_t x, uint32_t y) const {
        if (x >= width || y >= height || shot.size() < static_cast<size_t>(width) * height) return 0xDEADBEEF;
        return shot[static_cast<size_t>(y) * width + x] & 0xFFFFFFu;
    }
    static bool Near(uint32_t got, uint32_t expected) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 12)
                return false;
        }
        return true;
    }
    // A lit model's colour: its texture's hue, whatever the light's strength.
    static bool Reddish(uint32_t rgb) {
        const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return r > 20 && r > 2 * g && r > 2 * b;
    }
    static bool Bluish(uint32_t rgb) {
        const uint32_t r = (rgb >> 16) & 0xFF, b = rgb & 0xFF;
        return b > 20 && b > 2 * r;
    }
    // Frames of 60 ms until the condition holds; false when it did not within the limit.
    template <typename Condition>
    bool RunUntil(Condition condition, int32_t limit) {
        for (int32_t frame = 0; frame < limit; ++frame) {
            if (Frame(60) != kStatusOk) return false;
            if (condition()) return true;
        }
        return false;
    }
    static std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
        return names;
    }

    void Move(int32_t x, int32_t y) {
        app->HandleMessage(nullptr, platform::MessageKind::MouseMove, 0, platform::MakePointParam(x, y));
    }
    void Click(int32_t x, int32_t y) {
        Move(x, y);
        ASSERT_EQ(Frame(60), kStatusOk);
        app->HandleMessage(nullptr, platform::MessageKind::LeftButtonDown, platform::kMouseFlagLeft,
                           platform::MakePointParam(x, y));
        app->HandleMessage(nullptr, platform::MessageKind::LeftButtonUp, 0, platform::MakePointParam(x, y));
    }

    // The middle of a button of a top-level GUI panel, clicked. Menu buttons take a click only
    // where their frame pictures are opaque: the book gives them opaque blocks.
    void ClickButton(const char* panelName, const char* buttonName) {
        const Control* panel = app->GetGuiManager().FindControl(panelName);
        ASSERT_NE(panel, nullptr) << panelName;
        const Control* button = panel->FindChild(buttonName);
        ASSERT_NE(button, nullptr) << panelName << " " << buttonName;
        Click(button->GetAbsX() + button->GetWidth() / 2, button->GetAbsY() + button->GetHeight() / 2);
    }
    // Whether the shot shows a menu button's frame (normal or under the pointer) on the named
    // button.
    bool ShowsButton(const std::vector<uint32_t>& shot, const char* panelName, const char* buttonName) {
        const Control* panel = app->GetGuiManager().FindControl(panelName);
        const Control* button = panel != nullptr ? panel->FindChild(buttonName) : nullptr;
        if (button == nullptr) return false;
        const uint32_t got = At(shot, static_cast<uint32_t>(button->GetAbsX() + 3), static_cast<uint32_t>(button->GetAbsY() + 3));
        return Near(got, bookgen::kMenuButtonColour) || Near(got, bookgen::kMenuButtonHoverColour);
    }

    uint32_t width = 0;
    uint32_t height = 0;
};

TEST_F(FixtureBookPlayTest, TheGeneratedPackStartsTheGameToTheMainMenu) {
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(bookgen::WritePack(folders.ExeFolder()));
    DiskAudioCapture capture;
    g_LowFpsPromptArmed = 0;  // software GL is slow: no offer of the low-detail mode
    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    // Each logo is shown in full in the middle of the screen, then the loading picture.
    for (const uint32_t logo : bookgen::kLogoColours) {
        ASSERT_TRUE(RunUntil([&] { return Near(CentrePixel(), logo); }, 400)) << "the logo " << std::hex << logo;
        const std::vector<uint32_t> shown = Screenshot(logo == bookgen::kLogoColours[0] ? "logo1" : "logo2");
        EXPECT_TRUE(Near(At(shown, width / 2 - 390, height / 2 - 290), logo)) << "on its 800 x 600 panel";
        EXPECT_TRUE(Near(At(shown, 4, 4), 0)) << "black around it";
    }
    ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateLoading; }, 400)) << "the logos end";
    ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> loading = Screenshot("loading");
    const Control* loadingPanel = application.GetGuiManager().FindControl("LoadingPanel01");
    const Control* loadingPicture = loadingPanel != nullptr ? loadingPanel->FindChild("Loading01") : nullptr;
    ASSERT_NE(loadingPicture, nullptr);
    const auto pictureX = static_cast<uint32_t>(loadingPicture->GetAbsX() + 4);
    const auto pictureY = static_cast<uint32_t>(loadingPicture->GetAbsY() + 4);
    EXPECT_TRUE(Near(At(loading, pictureX, pictureY), bookgen::kLoadingColour))
        << "the loading picture: " << std::hex << At(loading, pictureX, pictureY);
    ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateGame; }, 100)) << "the loading ends";
    ASSERT_NE(g_ScreenManager, nullptr);
    // The pack's texts, localization and sound catalogue are in use.
    EXPECT_STREQ(application.GetText(28), "Loading %s");
    EXPECT_STREQ(application.GetText(95), "Look closely, then try the magnifier.");
    EXPECT_GE(application.FindSound("item_found"), 0);
    ASSERT_TRUE(RunUntil([&] { return g_ScreenManager->FindScreen(kScreenMainMenu) != nullptr; }, 400))
        << "the intro hands over to the main menu";
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> menu = Screenshot("main_menu");
    ASSERT_FALSE(menu.empty());
    for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{width - 8, 8u}, std::pair{8u, height - 8}})
        EXPECT_TRUE(Near(At(menu, x, y), bookgen::kMenuColour)) << x << "," << y << " " << std::hex << At(menu, x, y);
    // The background shows the items where the menu takes their clicks: Play, in 1024-wide
    // coordinates.
    const auto playMiddleX = static_cast<uint32_t>((kPlayAnchorX + bookgen::kMenuItemWidth / 2.0f) * width / 1024.0f);
    const auto playMiddleY = static_cast<uint32_t>((kPlayAnchorY + bookgen::kMenuItemHeight / 2.0f) * width / 1024.0f);
    EXPECT_TRUE(Near(At(menu, playMiddleX, playMiddleY), bookgen::kMenuItemPaintColour))
        << std::hex << At(menu, playMiddleX, playMiddleY);

    // A new player is asked for a name: typed into the panel and taken with Enter.
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) != nullptr; }, 100))
        << "the menu asks a new player for a name";
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    for (const char ch : std::string("Bea")) application.HandleMessage(nullptr, platform::MessageKind::Char, ch, 0);
    ASSERT_EQ(Frame(60), kStatusOk);
    {
        // The name shows in the field, on its frame: three glyph blocks of the white text.
        const std::vector<uint32_t> named = Screenshot("player_name");
        const Control* panel = application.GetGuiManager().FindControl("CreatePlayerMenuPanel01");
        const Control* frame = panel != nullptr ? panel->FindChild("PanelEdit01") : nullptr;
        const Control* field = panel != nullptr ? panel->FindChild("Edit01") : nullptr;
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(field, nullptr);
        const auto frameX = static_cast<uint32_t>(frame->GetAbsX() + 4);
        const auto frameY = static_cast<uint32_t>(frame->GetAbsY() + 4);
        EXPECT_TRUE(Near(At(named, frameX, frameY), bookgen::kNameFieldColour)) << std::hex << At(named, frameX, frameY);
        int32_t white = 0;
        for (int32_t y = field->GetAbsY(); y < field->GetAbsY() + field->GetHeight(); ++y) {
            for (int32_t x = field->GetAbsX(); x < field->GetAbsX() + field->GetWidth(); ++x)
                white += Near(At(named, static_cast<uint32_t>(x), static_cast<uint32_t>(y)), 0xFFFFFFu) ? 1 : 0;
        }
        EXPECT_GT(white, 3 * 8 * 10) << "the typed name is drawn";
    }
    application.HandleMessage(nullptr, platform::MessageKind::KeyDown, kKeyEnter, 0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) == nullptr; }, 100))
        << "the name panel closes";
    ASSERT_EQ(application.GetProfileCount(), 1);
    EXPECT_STREQ(application.GetProfile(0)->Name.c_str(), "Bea");
    // The book carries no tutorial, which would hold the first scene's clicks: the player has
    // finished it.
    application.GetProfile(0)->TutorialNextStep = -1;
    application.GetProfile(0)->TutorialLastStep = 13;
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(Frame(60), kStatusOk);

    // Play: the first item's highlight, in menu coordinates scaled by width / 1024.
    const float scale = static_cast<float>(application.GetWidth()) / 1024.0f;
    const auto playX = static_cast<int32_t>((kPlayAnchorX + bookgen::kMenuItemWidth / 2.0f) * scale);
    const auto playY = static_cast<int32_t>((kPlayAnchorY + bookgen::kMenuItemHeight / 2.0f) * scale);
    Click(playX, playY);
    // A new player sees the opening comics (none in this book), which hand over to the chapter
    // card; a click on the first scene's card opens it: the screen stack empties.
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenComics) != nullptr; }, 20))
        << "Play opens the opening comics";
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenComics) == nullptr &&
                                     g_ScreenManager->FindScreen(kScreenChapter) != nullptr; }, 200))
        << "the comics hand over to the chapter card";
    EXPECT_EQ(application.GetProfile(0)->ComicPending, 0) << "the comics are seen";
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> card = Screenshot("chapter_card");
    EXPECT_TRUE(Near(At(card, 8, 8), bookgen::kChapterColour)) << std::hex << At(card, 8, 8);
    const auto cardX = static_cast<uint32_t>(kFirstCardX * scale);
    const auto cardY = static_cast<uint32_t>(kFirstCardY * scale);
    EXPECT_TRUE(Near(At(card, cardX, cardY), bookgen::kCardColour)) << "the first scene's card: " << std::hex << At(card, cardX, cardY);
    Click(static_cast<int32_t>(kFirstCardX * scale), static_cast<int32_t>(kFirstCardY * scale));
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 200))
        << "the card opens the first scene";
    ASSERT_NE(g_GameWorld, nullptr);
    ASSERT_EQ(g_GameWorld->levels.size(), 2u) << "the book's two scenes are loaded";
    ASSERT_GE(g_GameWorld->currentLevel, 0) << "the first scene is entered";
    const Level& first = *g_GameWorld->levels[static_cast<size_t>(g_GameWorld->currentLevel)];
    EXPECT_EQ(first.Name, bookgen::Scene2DName());
    EXPECT_EQ(first.Is3D, 0);
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    for (const auto& object : first.Objects) {
        ASSERT_NE(object->GetCurrentState(), nullptr) << object->Name;
        EXPECT_GE(object->GetCurrentState()->Image, 0) << object->Name << ": its picture loads";
    }
    // 2D pictures sit in an 800 x 600 frame centred across and 77 pixels lower than centred;
    // both lie at its top left corner: the lamp over the backdrop.
    const std::vector<uint32_t> scene = Screenshot("first_scene");
    const uint32_t left = (width - 800) / 2;
    const uint32_t top = (height - 600) / 2 + 77;
    const uint32_t lampHalf = static_cast<uint32_t>(bookgen::kLampSize / 2);
    EXPECT_TRUE(Near(At(scene, left + lampHalf, top + lampHalf), bookgen::kLampColour))
        << std::hex << At(scene, left + lampHalf, top + lampHalf);
    EXPECT_TRUE(Near(At(scene, left + 200, top + 150), bookgen::kScene2DColour)) << std::hex << At(scene, left + 200, top + 150);
    EXPECT_TRUE(Near(At(scene, 8, 8), 0)) << "nothing outside the scene's pictures";

    // A click on the lamp: the scene's trigger finds it, it flies to its cell in the panel and
    // "item_found" is heard.
    ASSERT_EQ(first.TargetObjects.size(), 1u);
    const TargetObject& finds = *first.TargetObjects[0];
    ASSERT_EQ(finds.Entries.size(), 1u);
    // The book's text file names the lamp in the list and the key in the inventory.
    EXPECT_EQ(finds.Entries[0]->LabelText, bookgen::kLampLabel);
    ASSERT_NE(g_GameWorld->GetInventory(), nullptr);
    ASSERT_NE(g_GameWorld->GetInventory()->FindObject(bookgen::kKeyItem), nullptr);
    EXPECT_EQ(g_GameWorld->GetInventory()->FindObject(bookgen::kKeyItem)->DisplayText, bookgen::kKeyLabel);
    EXPECT_EQ(finds.IsAllFound(), 0);
    const size_t heardBefore = capture.Samples().size();
    Click(static_cast<int32_t>(left + lampHalf), static_cast<int32_t>(top + lampHalf));
    ASSERT_TRUE(RunUntil([&] { return !finds.Entries[0]->Flights.empty(); }, 5)) << "the lamp flies";
    ASSERT_TRUE(RunUntil([&] { return finds.Entries[0]->Flights.empty(); }, 100)) << "the flight lands";
    // The mix runs in real time: on a slow machine the frames up to here may outlast two seconds.
    const size_t heardAtLanding = capture.Samples().size();
    EXPECT_EQ(finds.Entries[0]->FoundCount, 1);
    EXPECT_NE(finds.IsAllFound(), 0) << "the lamp is found";
    const std::vector<uint32_t> taken = Screenshot("lamp_found");
    EXPECT_TRUE(Near(At(taken, left + lampHalf, top + lampHalf), bookgen::kScene2DColour))
        << "the lamp left the scene: " << std::hex << At(taken, left + lampHalf, top + lampHalf);

    // The lamp found, the scene still waits for the chest: the key is taken into the inventory.
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    EXPECT_EQ(first.Done, 0) << "the scene waits for the chest";
    Inventory* inventory = g_GameWorld->GetInventory();
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->FindItem(bookgen::kKeyItem), nullptr);
    const auto keyX = static_cast<int32_t>(left) + bookgen::kKeyX + bookgen::kKeySize / 2;
    const auto keyY = static_cast<int32_t>(top) + bookgen::kKeyY + bookgen::kKeySize / 2;
    Click(keyX, keyY);
    ASSERT_TRUE(RunUntil([&] { return inventory->FindItem(bookgen::kKeyItem) != nullptr; }, 5)) << "the key is taken";
    const InventoryItem& key = *inventory->FindItem(bookgen::kKeyItem);
    ASSERT_TRUE(RunUntil([&] { return key.IsDoneFly() != 0; }, 100)) << "the key lands in the inventory";
    const std::vector<uint32_t> keyTaken = Screenshot("key_taken");
    EXPECT_TRUE(Near(At(keyTaken, static_cast<uint32_t>(keyX), static_cast<uint32_t>(keyY)), bookgen::kScene2DColour))
        << "the key left the scene: " << std::hex << At(keyTaken, static_cast<uint32_t>(keyX), static_cast<uint32_t>(keyY));

    // The pointer over the inventory's strip opens the panel; the key shows in its slot, and a
    // click there takes it in hand.
    Move(static_cast<int32_t>(width) - 20, static_cast<int32_t>(height) / 2);
    ASSERT_TRUE(RunUntil([&] { return inventory->Openness >= 1.0f; }, 60)) << "the inventory opens";
    const Vector3 slot = inventory->GetSlotPosition(key.Slot);
    const auto slotX = static_cast<int32_t>(slot.x);
    const auto slotY = static_cast<int32_t>(slot.y);
    Move(slotX, slotY);
    ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> opened = Screenshot("inventory_open");
    EXPECT_TRUE(Near(At(opened, static_cast<uint32_t>(slotX), static_cast<uint32_t>(slotY)), bookgen::kKeyColour))
        << "the key in its slot: " << std::hex << At(opened, static_cast<uint32_t>(slotX), static_cast<uint32_t>(slotY));
    const auto panelX = static_cast<uint32_t>(inventory->Position.x) + 60;
    const auto panelY = static_cast<uint32_t>(inventory->Position.y) + 4;
    EXPECT_TRUE(Near(At(opened, panelX, panelY), bookgen::kInventoryColour))
        << "the panel: " << std::hex << At(opened, panelX, panelY);
    Click(slotX, slotY);
    ASSERT_EQ(Frame(60), kStatusOk);
    ASSERT_NE(g_GameWorld->GetHeldItem(), nullptr) << "the key is in hand";
    EXPECT_STREQ(g_GameWorld->GetHeldItem()->GetName(), bookgen::kKeyItem);

    // Used on the chest, the key opens it and is used up; then the scene is done and the 3D
    // scene opens.
    const auto chestX = static_cast<int32_t>(left) + bookgen::kChestX + bookgen::kChestSize / 2;
    const auto chestY = static_cast<int32_t>(top) + bookgen::kChestY + bookgen::kChestSize / 2;
    const SceneObject* chest = g_GameWorld->FindObject("Chest");
    ASSERT_NE(chest, nullptr);
    Click(chestX, chestY);
    ASSERT_TRUE(RunUntil([&] { return chest->GetCurrentState()->Name == "Open"; }, 10)) << "the key opens the chest";
    EXPECT_EQ(inventory->FindItem(bookgen::kKeyItem), nullptr) << "the key is used up";
    EXPECT_EQ(g_GameWorld->GetHeldItem(), nullptr);
    ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> chestOpen = Screenshot("chest_open");
    EXPECT_TRUE(Near(At(chestOpen, static_cast<uint32_t>(chestX), static_cast<uint32_t>(chestY)), bookgen::kChestOpenColour))
        << std::hex << At(chestOpen, static_cast<uint32_t>(chestX), static_cast<uint32_t>(chestY));
    ASSERT_TRUE(RunUntil([&] { return first.Done != 0; }, 50)) << "the scene completes";
    const int32_t deck = g_GameWorld->FindLevelIndex(bookgen::kScene3D);
    ASSERT_GE(deck, 0);
    ASSERT_NE(&first, g_GameWorld->levels[static_cast<size_t>(deck)].get());
    EXPECT_NE(g_GameWorld->levels[static_cast<size_t>(deck)]->Is3D, 0);
    ASSERT_TRUE(RunUntil([&] { return g_GameWorld->currentLevel == deck; }, 200)) << "the 3D scene opens";

    // Opened, the 3D scene shows the anchor's model over the floor; a click on it finds it.
    const Level& deckLevel = *g_GameWorld->levels[static_cast<size_t>(deck)];
    ASSERT_TRUE(RunUntil([&] { return deckLevel.Status == kLevelOpen3D; }, 200)) << "the 3D scene finishes opening";
    const auto centreX = static_cast<int32_t>(width / 2);
    const auto centreY = static_cast<int32_t>(height / 2);
    Move(centreX, centreY);
    ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> deckShot = Screenshot("deck");
    const uint32_t anchor = At(deckShot, width / 2, height / 2);
    EXPECT_TRUE(Reddish(anchor)) << "the anchor's model: " << std::hex << anchor;
    const uint32_t floor = At(deckShot, 40, height / 2);
    EXPECT_TRUE(Bluish(floor)) << "the floor: " << std::hex << floor;
    ASSERT_EQ(deckLevel.TargetObjects.size(), 1u);
    const TargetObject& deckFinds = *deckLevel.TargetObjects[0];
    Click(centreX, centreY);
    ASSERT_TRUE(RunUntil([&] { return deckFinds.IsAllFound() != 0; }, 10)) << "the anchor is found";
    ASSERT_TRUE(RunUntil([&] { return deckFinds.Entries[0]->Flights.empty(); }, 100)) << "its model lands";
    const std::vector<uint32_t> anchorFound = Screenshot("anchor_found");
    EXPECT_FALSE(Reddish(At(anchorFound, width / 2, height / 2))) << "the anchor left the scene";

    // A right click there turns the magnifier on, and it stays on.
    app->HandleMessage(nullptr, platform::MessageKind::RightButtonDown, platform::kMouseFlagRight,
                       platform::MakePointParam(centreX, centreY));
    app->HandleMessage(nullptr, platform::MessageKind::RightButtonUp, 0, platform::MakePointParam(centreX, centreY));
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    EXPECT_NE(g_GameWorld->magnifierOn, 0) << "the magnifier shows";
    const std::vector<uint32_t> magnifier = Screenshot("magnifier");
    const auto rimX = static_cast<uint32_t>(centreX - 136 + bookgen::kMagnifierRim / 2);
    EXPECT_TRUE(Near(At(magnifier, rimX, static_cast<uint32_t>(centreY)), bookgen::kMagnifierColour))
        << "its frame around the pointer: " << std::hex << At(magnifier, rimX, static_cast<uint32_t>(centreY));
    EXPECT_TRUE(Bluish(At(magnifier, static_cast<uint32_t>(centreX), static_cast<uint32_t>(centreY))))
        << "the floor under the lens: " << std::hex << At(magnifier, static_cast<uint32_t>(centreX), static_cast<uint32_t>(centreY));
    // The loudest quarter second at the tone's pitch in the mix from the click until the lamp
    // landed (two seconds at least), against the second before it.
    const size_t heardEnd = std::max(heardBefore + 22050 * 2 * 2, heardAtLanding);
    ASSERT_TRUE(capture.WaitForBytes(heardEnd * 2, [&] { Frame(60); }));
    const std::vector<int16_t> heard = capture.Samples();
    const auto level = [&](size_t first, size_t count) {
        return fixtures::ToneAmplitude(fixtures::Channel(heard, 2, 0, first, count), bookgen::kItemFoundHz, 22050);
    };
    constexpr size_t kQuarter = 22050 / 4;
    double foundLevel = 0.0;
    for (size_t first = heardBefore / 2; first + kQuarter <= heardEnd / 2; first += kQuarter / 2)
        foundLevel = std::max(foundLevel, level(first, kQuarter));
    const size_t quietFrames = std::min<size_t>(heardBefore / 2, 22050);
    EXPECT_GT(foundLevel, 0.05 * 32767) << "item_found is heard";
    EXPECT_GT(foundLevel, 10.0 * level(heardBefore / 2 - quietFrames, quietFrames)) << "and not before";

    // Quit from the menu: Escape opens the pause menu, its exit button asks, and yes quits; the
    // run loop then ends, which saves the settings in the per-user folder and nothing beside the game.
    application.HandleMessage(nullptr, platform::MessageKind::KeyDown, kKeyEscape, 0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenPause) == kPhaseActive; }, 60))
        << "the pause menu";
    const std::vector<uint32_t> paused = Screenshot("pause_menu");
    for (const char* button : {"Button01", "Button04"})
        EXPECT_TRUE(ShowsButton(paused, "PauseMenuPanel01", button)) << "the pause menu's " << button;
    ClickButton("PauseMenuPanel01", "Button04");
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenExit) == kPhaseActive; }, 60))
        << "the exit button asks";
    const std::vector<uint32_t> asked = Screenshot("exit_question");
    for (const char* button : {"Button01", "Button02"})
        EXPECT_TRUE(ShowsButton(asked, "ExitMenuPanel01", button)) << "the exit question's " << button;
    EXPECT_NE(g_ScreenManager->FindScreen(kScreenPause), nullptr) << "over the pause menu";
    ClickButton("ExitMenuPanel01", "Button01");
    ASSERT_TRUE(RunUntil([&] { return application.GetQuitRequest() != 0; }, 10)) << "yes asks to quit";
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(std::filesystem::exists(folders.UserDataFolder() / "settings.dat"));
    for (const std::string& name :
         {std::string(bookgen::kBookFile), std::string(bookgen::kScene2D) + ".lvl", std::string(bookgen::kScene3D) + ".lvl"}) {
        EXPECT_TRUE(std::filesystem::exists(folders.UserDataFolder() / ProgressCopyName("Bea", name.c_str())))
            << "progress copy of " << name;
    }
    EXPECT_EQ(FilesBelow(folders.ExeFolder()), std::vector<std::string>{"data.grp"})
        << "nothing is written beside the executable";

    // A second run resumes: the player is known, the menu asks for no name, the comics stay seen.
    // (A new process starts with fresh globals.)
    app.reset();
    ResetGlobals();
    g_LowFpsPromptArmed = 0;
    Application& second = MakeApp();
    ASSERT_EQ(second.Create(), kStatusOk);
    ASSERT_TRUE(RunUntil([&] { return second.GetState() == kStateLoading; }, 400));
    ASSERT_TRUE(RunUntil([&] { return second.GetState() == kStateGame; }, 100));
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenMainMenu) != nullptr; }, 400));
    for (int32_t i = 0; i < 25; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    EXPECT_EQ(g_ScreenManager->FindScreen(kScreenCreatePlayer), nullptr) << "the player is remembered";
    ASSERT_EQ(second.GetProfileCount(), 1);
    EXPECT_STREQ(second.GetProfile(0)->Name.c_str(), "Bea");
    EXPECT_EQ(second.GetProfile(0)->ComicPending, 0);
    const std::vector<uint32_t> again = Screenshot("second_run_menu");
    EXPECT_TRUE(Near(At(again, 8, 8), bookgen::kMenuColour)) << std::hex << At(again, 8, 8);
}

}  // namespace
