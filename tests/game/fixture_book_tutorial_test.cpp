// A new player of the generated book meets its whole tutorial: a name is typed in, Play runs the
// first book's opening comics (a page read, a click moves on) straight into the first scene,
// where clicks on the wheel and the key while the scene opens take nothing; its script opens the
// fourteen steps one after another. Each step is waited for until shown, screenshotted and read
// back (the guide's bubble, the darkened screen beside the highlight) and closed as a player
// would: a click to go on, a click on the view buttons, the wheel, the hint button, the wheel in
// the inventory, the captain, the magnifier, the chapter button, the second scene's card, the
// chest and the wrench; step 13 frames the first two cells of the cabin's list of five; the last
// step comes after half a minute with the magnifier on. The cabin's five things are found.

#include "fixture_book_play_env.h"

#include "fixtures/disk_audio.h"
#include "fixtures/fixture_book_shield.h"
#include "fixtures/fixture_book_story.h"
#include "flow/player_profile.h"
#include "leveldata/inventory.h"
#include "leveldata/object_to_find.h"
#include "leveldata/target_object.h"
#include "scene/level_screen.h"
#include "leveldata/screen_queries.h"

namespace {

class FixtureBookTutorialTest : public FixtureBookPlayEnv {
  protected:
    void SetUp() override {
        FixtureBookPlayEnv::SetUp();
        UseAdapterWithoutMultisampling();
    }
    // The middle of the step's highlight rectangle.
    static std::pair<int32_t, int32_t> RectMiddle(const TutorialStep& step) {
        return {step.rectX + step.rectW / 2, step.rectY + step.rectH / 2};
    }
    void CloseAtRectMiddle(int32_t number) {
        TutorialStep* step = WaitForStep(number);
        ASSERT_NE(step, nullptr);
        const auto [x, y] = RectMiddle(*step);
        CloseStep(number, x, y);
    }
    PlayerProfile& Profile() { return *app->GetProfile(app->GetCurrentProfileIndex()); }
    // The lamp's yellow, lit and in the shadow: red and green alike, well over blue.
    static bool Yellowish(uint32_t rgb) {
        const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return r > 30 && g * 5 >= r * 4 && r * 5 >= b * 8 && g * 5 >= b * 8;
    }
    // The yellow pixels within the radius around (x, y).
    int32_t YellowPixels(const std::vector<uint32_t>& shot, int32_t x, int32_t y, int32_t radius) const {
        int32_t count = 0;
        for (int32_t dy = -radius; dy <= radius; ++dy) {
            for (int32_t dx = -radius; dx <= radius; ++dx) {
                if (dx * dx + dy * dy <= radius * radius && Yellowish(At(shot, x + dx, y + dy))) ++count;
            }
        }
        return count;
    }
    // The wheel's wood, lit: red over green over blue.
    static bool Woody(uint32_t rgb) {
        const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return r > 40 && r > g && g > b && r > b + b / 2;
    }
    // The key's steel, lit or in the shadow: grey, a little blue; the planks under it are brown.
    static bool Steely(uint32_t rgb) { return (rgb & 0xFF) > 16 && (rgb & 0xFF) >= ((rgb >> 16) & 0xFF); }
};

TEST_F(FixtureBookTutorialTest, ANewPlayerMeetsEveryTutorialStepAndPlaysTheFirstBookThrough) {
    const DiskAudioCapture capture;  // the mix, read when the lamp is found
    Application& application = StartToMainMenu();
    ASSERT_NO_FATAL_FAILURE(NameTheNewPlayer("Bea"));
    ASSERT_EQ(application.GetProfileCount(), 1);
    EXPECT_EQ(Profile().TutorialNextStep, 0) << "a new player has the tutorial before him";
    EXPECT_EQ(Profile().TutorialLastStep, -1);
    RunFrames(10);

    // Play: the first book's opening comics. Its first page read and the skip offered (after five
    // seconds), a click moves on, straight into the first scene.
    ClickMenuItem(0);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenComics) == kPhaseActive; }, 100))
        << "the opening comics";
    RunFrames(110);
    Screenshot("opening_comics");
    Click(static_cast<int32_t>(application.GetWidth()) / 2, static_cast<int32_t>(application.GetHeight()) / 2);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 100)) << "the click ends the comics";
    Level* hall = CurrentLevel();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->Name, bookgen::HallSceneName()) << "the comics open the first scene";
    EXPECT_EQ(Profile().ComicPending, 0);

    // While the scene opens, its things have popped up and the camera rests: a click on the key
    // and one on the wheel take neither. Once step 1 shows, the wheel's cell has no tick and the
    // key still lies on the planks, also after two seconds more (a wheel found then would have
    // landed in its cell). (The scene's first trigger pass sees the last click only: the main
    // menu test clicks the key last.)
    ASSERT_TRUE(RunUntil([&] { return hall->Status == kLevelOpening3D && hall->Transition >= 0.9f && g_GameWorld->turning == 0; }, 200))
        << "the scene's opening ends";
    Screenshot("opening");
    for (const std::string& thing : {std::string("Key"), bookgen::WheelName()}) {
        const auto [x, y] = ScreenPointOf(thing);
        ASSERT_TRUE(x > 0 && y > 0 && x < static_cast<int32_t>(application.GetWidth()) && y < static_cast<int32_t>(application.GetHeight()))
            << thing << " on the screen at " << x << "," << y;
        Click(x, y);
    }
    ASSERT_EQ(hall->Status, kLevelOpening3D) << "both clicks while the scene opens";
    {
        ASSERT_NE(WaitForStep(1), nullptr);
        MovePointerAway();
        RunFrames(40);
        const std::vector<uint32_t> shot = Screenshot("opening_clicked");
        const ObjectToFind& wheelEntry = *g_GameWorld->FindTargetObject(bookgen::WheelListName().c_str())->Entries[0];
        EXPECT_LT(TickPixels(shot, wheelEntry), 10) << "the wheel is not found";
        const auto [x, y] = ScreenPointOf("Key");
        int32_t steel = 0;
        for (int32_t dy = -10; dy <= 10; ++dy) {
            for (int32_t dx = -30; dx <= 30; ++dx) steel += Steely(At(shot, x + dx, y + dy)) ? 1 : 0;
        }
        EXPECT_GT(steel, 400) << "the key's steel around " << x << "," << y;
        EXPECT_EQ(wheelEntry.FoundCount + static_cast<int32_t>(wheelEntry.Flights.size()), 0);
        EXPECT_EQ(g_GameWorld->GetInventory()->FindItem(bookgen::kKeyItem), nullptr) << "the key is not taken";
    }

    // Step 1: the list at the top; the rest of the screen lies in the shadow, the HUD's bottom
    // bar too. Any click goes on.
    {
        TutorialStep* step = RunningStep();
        ASSERT_NE(step, nullptr);
        const std::vector<uint32_t> shot = BackBuffer();
        const int32_t x = static_cast<int32_t>(application.GetWidth()) / 2;
        const int32_t y = static_cast<int32_t>(application.GetHeight()) - 8;
        EXPECT_TRUE(Near(At(shot, x, y), Darkened(bookgen::kHudColour, step->shadowAlpha)))
            << "the screen is darkened: " << std::hex << At(shot, x, y);
        CloseStep(1, x, y);
    }
    EXPECT_EQ(Profile().TutorialLastStep, 1);
    // Steps 2 and 4 point at the first and fifth view buttons, step 3 at the wheel, which is
    // found; step 5 at the hint button.
    CloseAtRectMiddle(2);
    {
        TutorialStep* step = WaitForStep(3);
        ASSERT_NE(step, nullptr);
        const auto [x, y] = ScreenPointOf(bookgen::WheelName());
        EXPECT_TRUE(Woody(At(BackBuffer(), x, y))) << "the wheel shows in the light: " << std::hex << At(BackBuffer(), x, y);
        CloseStep(3, x, y);
    }
    ASSERT_TRUE(RunUntil([] { return g_GameWorld->FindTargetObject(bookgen::WheelListName().c_str())->IsAllFound() != 0; }, 20))
        << "the wheel is found";
    CloseAtRectMiddle(4);
    CloseAtRectMiddle(5);
    // Step 6: the wheel flies into the inventory; opened at the right edge, its cell is clicked.
    {
        TutorialStep* step = WaitForStep(6);
        ASSERT_NE(step, nullptr);
        Inventory* inventory = g_GameWorld->GetInventory();
        ASSERT_NE(inventory, nullptr);
        const InventoryItem* wheel = inventory->FindItem(bookgen::WheelItemName().c_str());
        ASSERT_NE(wheel, nullptr) << "the wheel is carried";
        Move(static_cast<int32_t>(application.GetWidth()) - 20, static_cast<int32_t>(application.GetHeight()) / 2);
        ASSERT_TRUE(RunUntil([&] { return inventory->Openness >= 1.0f; }, 60)) << "the inventory opens";
        EXPECT_EQ(wheel->Slot, 0) << "the first slot: nothing was taken before it";
        const Vector3 slot = inventory->GetSlotPosition(wheel->Slot);
        CloseStep(6, static_cast<int32_t>(slot.x), static_cast<int32_t>(slot.y));
    }
    // Step 7: the wheel in hand goes to the captain, who then stands at it.
    {
        TutorialStep* step = WaitForStep(7);
        ASSERT_NE(step, nullptr);
        ASSERT_NE(g_GameWorld->GetHeldItem(), nullptr) << "the step puts the wheel in hand";
        const auto [x, y] = ScreenPointOf(bookgen::CaptainName());
        CloseStep(7, x, y);
        const SceneObject* captain = g_GameWorld->FindObject(bookgen::CaptainName().c_str());
        ASSERT_NE(captain, nullptr);
        EXPECT_EQ(captain->GetCurrentState()->Name, "Idle09");
    }
    // Step 8: the magnifier, turned on. Its lens shows what lies under the pointer larger: with
    // the pointer on the lamp, the lamp fills much more of the disc around it than without the
    // lens, and the magnifier's rim lies around the disc (both under the next step's shadow).
    {
        TutorialStep* step = WaitForStep(8);
        ASSERT_NE(step, nullptr);
        const auto [lampX, lampY] = ScreenPointOf("Lamp");
        Move(lampX, lampY);
        RunFrames(2);
        const int32_t plain = YellowPixels(Screenshot("magnifier_off"), lampX, lampY, 120);
        const auto [x, y] = RectMiddle(*step);
        CloseStep(8, x, y);
        EXPECT_NE(g_GameWorld->magnifierOn, 0) << "the click on the magnifier reaches the world";
        Move(lampX, lampY);
        ASSERT_NE(WaitForStep(9), nullptr);
        const std::vector<uint32_t> lens = Screenshot("magnifier_on");
        EXPECT_GT(plain, 200) << "the lamp under the pointer";
        EXPECT_GT(YellowPixels(lens, lampX, lampY, 120), 2 * plain) << "the lens enlarges it";
        const int32_t rimX = lampX - 136 + bookgen::kMagnifierRim / 2;
        EXPECT_TRUE(Near(At(lens, rimX, lampY), Darkened(bookgen::kMagnifierColour, 0.6f)))
            << "the rim at " << rimX << "," << lampY << ": " << std::hex << At(lens, rimX, lampY);
    }
    // Step 9: the chapter button, which ends the first scene's part of the tutorial.
    CloseAtRectMiddle(9);
    EXPECT_EQ(g_GameWorld->FindObject(bookgen::HintCounterName().c_str())->GetCurrentState()->Name, "Idle05");
    // Step 10, on the chapter page: the second scene's card.
    {
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenChapter) != nullptr; }, 60)) << "the chapter page";
        TutorialStep* step = WaitForStep(10);
        ASSERT_NE(step, nullptr);
        const float scale = static_cast<float>(application.GetWidth()) / 1024.0f;
        CloseStep(10, static_cast<int32_t>((429.0f + 760.0f) / 2.0f * 1.28f * scale),
                  static_cast<int32_t>((60.0f + 118.0f + 59.0f) * 1.28f * scale));
    }
    ASSERT_TRUE(RunUntil([&] { return CurrentLevel() != nullptr && CurrentLevel()->Name == bookgen::Scene3DName() &&
                                      CurrentLevel()->Status == kLevelOpen3D; }, 300))
        << "the second scene opens";
    // Steps 11 to 13 in the second scene: the chest opens, the wrench is taken.
    {
        ASSERT_NE(WaitForStep(11), nullptr);
        const auto [x, y] = ScreenPointOf(bookgen::RoomChestName());
        CloseStep(11, x, y);
        EXPECT_EQ(g_GameWorld->FindObject(bookgen::RoomChestName().c_str())->GetCurrentState()->Name, "Open");
    }
    {
        ASSERT_NE(WaitForStep(12), nullptr);
        const auto [x, y] = ScreenPointOf(bookgen::WrenchName());
        CloseStep(12, x, y);
        ASSERT_TRUE(RunUntil([] { return g_GameWorld->GetInventory()->FindItem(bookgen::WrenchItemName().c_str()) != nullptr; }, 10))
            << "the wrench is taken";
    }
    // Step 13 frames the first two cells of the cabin's list: in the clear middle of its
    // rectangle the list's bar shows two cells' plates side by side.
    {
        TutorialStep* step = WaitForStep(13);
        ASSERT_NE(step, nullptr);
        const std::vector<uint32_t> shot = BackBuffer();
        const int32_t row = 39 + 31;  // the cells' bottom strip, below their things
        int32_t plate = 0;
        for (int32_t x = step->rectX + 30; x < step->rectX + step->rectW - 30; ++x) plate += Near(At(shot, x, row), bookgen::kFindCellColour, 16) ? 1 : 0;
        EXPECT_GT(plate, 70) << "the cells' plates in step 13's frame";
        ASSERT_EQ(CurrentLevel()->TargetObjects.size(), 1u);
        EXPECT_EQ(CurrentLevel()->TargetObjects[0]->Entries.size(), 5u);
        CloseStep(13, 8, static_cast<int32_t>(application.GetHeight()) / 2);
    }
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->IsBlockOnClick() == 0; }, 20)) << "the world takes clicks again";
    EXPECT_EQ(Profile().TutorialNextStep, -1);
    EXPECT_EQ(Profile().TutorialLastStep, 13);
    // The deck's models are drawn over its floor where they project, lit by the key light: the
    // anchor's red at its middle and around it (its picture's darker anchor too), its own colour
    // on its top face above and below the drawn anchor's shank, something other than the floor
    // at the panel's middle.
    {
        const std::vector<uint32_t> shot = Screenshot("deck_models");
        const auto [x, y] = ScreenPointOf("Anchor");
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-24, 0}, std::pair{24, 0}, std::pair{0, -24}, std::pair{0, 24}})
            EXPECT_TRUE(Reddish(At(shot, x + dx, y + dy))) << "the anchor at " << x + dx << "," << y + dy << ": " << std::hex
                                                           << At(shot, x + dx, y + dy);
        for (const int32_t dy : {-24, 24})
            EXPECT_TRUE(Near(At(shot, x, y + dy), bookgen::kAnchorColour))
                << "the anchor's face at " << x << "," << y + dy << ": " << std::hex << At(shot, x, y + dy);
        const auto [panelX, panelY] = ScreenPointOf(bookgen::PanelName());
        EXPECT_FALSE(Bluish(At(shot, panelX, panelY))) << "the panel: " << std::hex << At(shot, panelX, panelY);
        EXPECT_TRUE(Bluish(At(shot, x, y - 230))) << "the floor beyond the anchor: " << std::hex << At(shot, x, y - 230);
    }
    // Step 14: half a minute with the magnifier on (the chapter page put it away; the player
    // takes it again); a click on it puts it away.
    Click((application.GetWidth() - 800) / 2 + 284 + 32, application.GetHeight() - 600 + 510 + 32);
    RunFrames(1);
    ASSERT_NE(g_GameWorld->magnifierOn, 0);
    {
        TutorialStep* step = WaitForStep(14, 800);
        ASSERT_NE(step, nullptr);
        const auto [x, y] = RectMiddle(*step);
        CloseStep(14, x, y);
    }
    EXPECT_EQ(g_GameWorld->magnifierOn, 0);
    EXPECT_EQ(Profile().TutorialLastStep, 13) << "the last step stores nothing";

    // The anchor, found: it pulses where it was clicked, flies to its cell and lands there; then
    // nothing of it is left where it stood, and the cell shows it.
    {
        const auto [x, y] = ScreenPointOf("Anchor");
        Click(x, y);
        const ObjectToFind& anchor = *CurrentLevel()->TargetObjects[0]->Entries[0];
        ASSERT_TRUE(RunUntil([&] { return !anchor.Flights.empty(); }, 20)) << "the anchor takes off";
        // Taking off, it glows: the floor beside it is lit warm.
        const std::vector<uint32_t> floorBefore = BackBuffer();
        RunFrames(4);
        const std::vector<uint32_t> glow = Screenshot("anchor_take_off");
        for (const auto& [dx, dy] : {std::pair{40, 0}, std::pair{-40, 0}, std::pair{0, -40}}) {
            const uint32_t lit = At(glow, x + dx, y + dy);
            const uint32_t floor = At(floorBefore, x + dx, y + dy);
            const auto gain = [&](int shift) { return static_cast<int>((lit >> shift) & 0xFF) - static_cast<int>((floor >> shift) & 0xFF); };
            EXPECT_TRUE(gain(16) > 20 && gain(8) > 20)
                << "the take-off glow at " << x + dx << "," << y + dy << ": " << std::hex << lit << " (the floor: " << floor << ")";
        }
        ASSERT_TRUE(RunUntil([&] { return anchor.FoundCount == 1 && anchor.Flights.empty(); }, 100)) << "the anchor lands";
        MovePointerAway();
        RunFrames(2);
        const std::vector<uint32_t> shot = Screenshot("anchor_landed");
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-12, -12}, std::pair{12, -12}, std::pair{-12, 12}, std::pair{12, 12}})
            EXPECT_TRUE(Bluish(At(shot, x + dx, y + dy))) << "the floor where the anchor stood, at " << x + dx << "," << y + dy
                                                          << ": " << std::hex << At(shot, x + dx, y + dy);
        const auto cellX = static_cast<int32_t>(anchor.CellCentre.x);
        const auto cellY = static_cast<int32_t>(anchor.CellCentre.y);
        EXPECT_TRUE(Reddish(At(shot, cellX, cellY - 12)))
            << "the anchor in its cell at " << cellX << "," << cellY - 12 << ": " << std::hex << At(shot, cellX, cellY - 12);
    }
    // The cabin's other four things, each where the scene shows it: found, the list is done.
    {
        const TargetObject& finds = *CurrentLevel()->TargetObjects[0];
        Screenshot("cabin_things");
        for (size_t i = 1; i < finds.Entries.size(); ++i) {
            const auto [x, y] = ScreenPointOf(finds.Entries[i]->EntryName);
            Click(x, y);
            ASSERT_TRUE(RunUntil([&] { return finds.Entries[i]->FoundCount + static_cast<int32_t>(finds.Entries[i]->Flights.size()) == 1; }, 20))
                << finds.Entries[i]->EntryName << " is found";
        }
        ASSERT_TRUE(RunUntil([&] { return finds.IsAllFound() != 0; }, 20));
    }

    PlayFirstBookAfterTutorial(&capture);
}

}  // namespace
