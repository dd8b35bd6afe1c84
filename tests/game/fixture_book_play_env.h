#pragma once
// The generated book installed as "data.grp" beside the executable and played by the real
// application on the offscreen driver: starting it to the main menu, clicks, moves, keys and
// typing given to the window system as mouse and key events in window coordinates, frames until
// a condition holds, screenshots written in the working folder (build/) and read back at known
// pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/disk_audio.h"
#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_tutorial.h"
#include "fixtures/picture_files.h"
#include "fixtures/settings_writer.h"
#include "fixtures/texture_files.h"
#include "fixtures/wav_analysis.h"
#include "fixtures/window_input.h"
#include "flow/menu_frame.h"
#include "flow/screen.h"
#include "flow/screen_manager.h"
#include "flow/tutorial_step.h"
#include "game/frame.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "fixtures/fixture_book_interface.h"
#include "fixtures/fixture_book_shield.h"
#include "fixtures/fixture_book_story.h"
#include "flow/player_profile.h"
#include "image/font_manager.h"
#include "leveldata/inventory.h"
#include "leveldata/object_to_find.h"
#include "leveldata/object_state.h"
#include "leveldata/screen_queries.h"
#include "leveldata/script_minigame.h"
#include "leveldata/target_object.h"
#include "minigames/minigame.h"
#include "leveldata/scene_object.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/messages.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/text_balloons.h"

inline const bool kFixtureBookSoftwareGl = ::setenv("LP_NUM_THREADS", "0", 0) == 0;

class FixtureBookPlayEnv : public AppTest {
  protected:
    static constexpr int32_t kScreenCreatePlayer = 22;
    static constexpr int32_t kScreenPause = 7;
    static constexpr int32_t kScreenExit = 18;
    static constexpr int32_t kScreenOptions = 28;
    // Where the main menu places its items, in 1024-wide menu coordinates.
    static constexpr float kItemAnchors[4][2] = {{251.0f, 270.0f}, {276.0f, 361.0f}, {320.0f, 446.0f}, {281.0f, 533.0f}};

    // The story's play tests run on an adapter without multisampling: the software rasteriser
    // otherwise draws every frame four times over, which doubles their time. The menu tests keep
    // the real adapter with its multisampled back buffer.
    static void UseAdapterWithoutMultisampling() {
        std::vector<gfx::AdapterInfo> adapters = gfx::DisplaySystem().Adapters();
        for (gfx::AdapterInfo& adapter : adapters) adapter.maxMultiSampleType = gfx::kMultiSampleNone;
        gfx::DisplaySystem::SetTestAdapters(std::move(adapters));
    }

    // A wide screen for the next start: a 1280 x 800 desktop played full screen, which gives
    // 1280 x 720.
    void UseWideScreen() {
        UseScreen(1280, 800);
        gfx::DisplaySystem::SetTestAdapters(std::vector<gfx::AdapterInfo>{Adapter(1280, 800)});
        g_GameOptions.fullScreen = 1;
    }

    // The process's screen manager and world outlive an application: leave them as a new start
    // or the next test expects them (no screens, clicks not blocked by the tutorial's wait, no
    // book).
    static void ClearProcessState() {
        if (g_ScreenManager != nullptr) {
            g_ScreenManager->SetBlockOnClick(0);
            g_ScreenManager->Reset();
        }
        if (g_GameWorld != nullptr) g_GameWorld->Clear();
    }
    // Everything a new process of the game would not have: the application, the screens, the
    // world, the options and the flow's globals.
    void EndThisStart() {
        app.reset();
        ClearProcessState();
        ResetOptions();
        ResetGlobals();
    }
    void TearDown() override {
        ClearProcessState();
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
        texfix::WritePicture(std::filesystem::current_path() / ("fixture_book_" + step + ".png"), picture, false);
        return argb;
    }
    uint32_t At(const std::vector<uint32_t>& shot, uint32_t x, uint32_t y) const {
        if (x >= width || y >= height || shot.size() < static_cast<size_t>(width) * height) return 0xDEADBEEF;
        return shot[static_cast<size_t>(y) * width + x] & 0xFFFFFFu;
    }
    uint32_t At(const std::vector<uint32_t>& shot, int32_t x, int32_t y) const {
        return x < 0 || y < 0 ? 0xDEADBEEF : At(shot, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    }
    static bool Near(uint32_t got, uint32_t expected, int tolerance = 12) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > tolerance)
                return false;
        }
        return true;
    }
    // The share (0..1) of the box [x0, x1) x [y0, y1) near the colour. A sparkle or the cursor
    // over a few of its pixels moves it little, where one pixel could be covered.
    double ShareNear(const std::vector<uint32_t>& shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                     int tolerance) const {
        int32_t near = 0, all = 0;
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                near += Near(At(shot, x, y), colour, tolerance) ? 1 : 0;
                ++all;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(near) / all;
    }
    // The colour darkened by the overlay of that opacity.
    static uint32_t Darkened(uint32_t rgb, float alpha) {
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) {
            const auto channel = static_cast<float>((rgb >> shift) & 0xFF) * (1.0f - alpha);
            out |= static_cast<uint32_t>(channel + 0.5f) << shift;
        }
        return out;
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
    // Whether the box [x0, x1) x [y0, y1) of the shot shows a letter: a pixel that is not ink
    // with ink above and below it in its column and left and right of it in its row, each
    // within `reach` pixels (the hole of an "o", "e" or "O"). Text drawn as bars has none.
    template <typename Ink>
    bool ShowsLetter(const std::vector<uint32_t>& shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t reach,
                     Ink ink) const {
        const auto inkAt = [&](int32_t x, int32_t y) {
            return x >= 0 && y >= 0 && ink(At(shot, static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
        };
        const auto reaches = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
            for (int32_t step = 1; step <= reach; ++step) {
                if (inkAt(x + dx * step, y + dy * step)) return true;
            }
            return false;
        };
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                if (!inkAt(x, y) && reaches(x, y, 0, -1) && reaches(x, y, 0, 1) && reaches(x, y, -1, 0) &&
                    reaches(x, y, 1, 0))
                    return true;
            }
        }
        return false;
    }
    static bool Light(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 0xB0 && ((rgb >> 8) & 0xFF) > 0xB0; }
    static bool Dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 0xC0; }
    static uint32_t Lightness(uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); }
    // The world's first balloon, once fully shown, can be read: white letters on its dark face,
    // black letters on the light plate of its caption.
    void ExpectReadableBalloon(const std::string& step) {
        ASSERT_TRUE(RunUntil([] { return !g_GameWorld->textBalloons.empty() &&
                                         g_GameWorld->textBalloons.front()->State == TextLine::kShown; }, 100))
            << step << ": a balloon shows";
        const TextLine& balloon = *g_GameWorld->textBalloons.front();
        const std::vector<uint32_t> shot = Screenshot(step);
        const int32_t ox = (static_cast<int32_t>(app->GetWidth()) - 800) / 2;
        const int32_t oy = (static_cast<int32_t>(app->GetHeight()) - 600) / 2;
        const auto box = [&](const BalloonBox& b, auto ink) {
            return ShowsLetter(shot, ox + static_cast<int32_t>(b.x), oy + static_cast<int32_t>(b.y),
                               ox + static_cast<int32_t>(b.x + b.width), oy + static_cast<int32_t>(b.y + b.height), 10, ink);
        };
        const int32_t faceX = ox + static_cast<int32_t>(balloon.BubbleX) + 250;
        const int32_t faceY = oy + static_cast<int32_t>(balloon.BubbleY) + 12;
        EXPECT_TRUE(Near(At(shot, faceX, faceY), bookgen::kBalloonColour)) << step << ": the balloon's face " << std::hex << At(shot, faceX, faceY);
        EXPECT_TRUE(box(balloon.TextBox, Light)) << step << ": the text in white letters";
        const int32_t plateX = ox + static_cast<int32_t>(balloon.CaptionBox.x) + 3;
        const int32_t plateY = oy + static_cast<int32_t>(balloon.CaptionBox.y) + 2;
        EXPECT_TRUE(Near(At(shot, plateX, plateY), bookgen::kCaptionPlateColour))
            << step << ": the caption's plate " << std::hex << At(shot, plateX, plateY);
        EXPECT_TRUE(box(balloon.CaptionBox, Dark)) << step << ": the caption in dark letters";
    }
    // The middles of the first two view buttons as a shot shows them: the button of the view
    // the camera looks along is lit.
    std::vector<uint32_t> ViewButtonPixels(const std::vector<uint32_t>& shot) const {
        std::vector<uint32_t> pixels;
        for (const int32_t column : {2, 92}) {
            pixels.push_back(At(shot, FrameLeft() + column + bookgen::kViewButtonWidth / 2,
                                static_cast<int32_t>(height) - 600 + 519 + bookgen::kViewButtonHeight / 2));
        }
        return pixels;
    }
    // The red pixels of a stamp's word where the chapter page stamps a finished card. The rows
    // start below the reach of the stamp's ring over the next card.
    int32_t StampPixels(const std::vector<uint32_t>& shot, int32_t card) const {
        const MenuFrame frame = CurrentMenuFrame();
        int32_t count = 0;
        for (float ly = 141.0f; ly < 175.0f; ly += 2.0f) {
            for (float lx = 697.0f; lx < 830.0f; lx += 2.0f) {
                count += Reddish(At(shot, static_cast<int32_t>(lx * frame.sx + frame.offset),
                                    static_cast<int32_t>((151.0f * static_cast<float>(card) + ly) * frame.sy)))
                             ? 1
                             : 0;
            }
        }
        return count;
    }
    // The tick's green in a find-list cell around its centre.
    int32_t TickPixels(const std::vector<uint32_t>& shot, const ObjectToFind& entry) const {
        const auto cx = static_cast<int32_t>(entry.CellCentre.x);
        const auto cy = static_cast<int32_t>(entry.CellCentre.y);
        int32_t tick = 0;
        for (int32_t y = cy - 35; y < cy + 35; ++y) {
            for (int32_t x = cx - 35; x < cx + 35; ++x) {
                const uint32_t rgb = At(shot, x, y);
                tick += ((rgb >> 8) & 0xFF) > 0x90 && ((rgb >> 8) & 0xFF) > ((rgb >> 16) & 0xFF) + 0x40 ? 1 : 0;
            }
        }
        return tick;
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
    void RunFrames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    }

    // The window system's input to the application's window, made again for a new window.
    inputfix::WindowInput& Input() {
        platform::Window* window = app->GetWindow();
        if (input == nullptr || inputWindow != window) {
            input = std::make_unique<inputfix::WindowInput>(window);
            inputWindow = window;
        }
        return *input;
    }
    // Where the window shows a back-buffer point, in the window coordinates its mouse events
    // carry.
    std::pair<int32_t, int32_t> ToWindow(int32_t x, int32_t y) const {
        const platform::WindowPoint point = app->GetWindow()->PictureToWindow(x, y);
        return {point.x, point.y};
    }
    // The pointer moved to a back-buffer point; the application has the move at once.
    void Move(int32_t x, int32_t y) {
        const auto [wx, wy] = ToWindow(x, y);
        Input().MoveTo(wx, wy);
        Input().Deliver();
    }
    // The pointer moved there, a frame, then the left button pressed and released there.
    void Click(int32_t x, int32_t y) {
        Move(x, y);
        ASSERT_EQ(Frame(60), kStatusOk);
        const auto [wx, wy] = ToWindow(x, y);
        Input().Click(wx, wy);
        Input().Deliver();
    }
    // The drawn pointer moved off what a screenshot reads next: to the middle of the left edge.
    void MovePointerAway() {
        Move(8, static_cast<int32_t>(app->GetHeight()) / 2);
        ASSERT_EQ(Frame(60), kStatusOk);
    }
    void Key(inputfix::Key key) {
        Input().Press(key);
        Input().Deliver();
    }
    void Type(const std::string& text) {
        Input().Type(text);
        Input().Deliver();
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
        const uint32_t got = At(shot, button->GetAbsX() + 3, button->GetAbsY() + 3);
        return Near(got, bookgen::kMenuButtonColour) || Near(got, bookgen::kMenuButtonHoverColour);
    }
    // A main-menu item (0 play, 1 mini-games, 2 options, 3 exit), clicked at its middle.
    void ClickMenuItem(int32_t item) {
        const MenuFrame frame = CurrentMenuFrame();
        Click(static_cast<int32_t>((kItemAnchors[item][0] + bookgen::kMenuItemWidth / 2.0f) * frame.sx + frame.offset),
              static_cast<int32_t>((kItemAnchors[item][1] + bookgen::kMenuItemHeight / 2.0f) * frame.sy));
    }

    // A player who has done the tutorial, the only one and current in "settings.dat": in that
    // book, its opening comics still to come or seen, the mini-game of that index solved (-1 none).
    void StoreReturningPlayer(const std::string& name, int32_t book, int32_t comicPending, int32_t solvedMinigame) const {
        settingsfix::Profile profile;
        profile.name = name;
        profile.chapter = book;
        profile.comicPending = comicPending;
        profile.tutorialNextStep = -1;
        profile.tutorialLastStep = 13;
        if (solvedMinigame >= 0) profile.minigameSolved[static_cast<size_t>(solvedMinigame)] = 1;
        settingsfix::SettingsFile file;
        file.profiles = {profile};
        file.currentProfile = 0;
        folders.WriteUser("data/settings.dat", file.Build());
    }
    // Writes the pack beside the executable and starts the application to its main menu.
    Application& StartToMainMenu() {
        EXPECT_TRUE(bookgen::WritePack(folders.ExeFolder()));
        g_LowFpsPromptArmed = 0;  // software GL is slow: no offer of the low-detail mode
        Application& application = MakeApp();
        EXPECT_EQ(application.Create(), kStatusOk);
        EXPECT_TRUE(RunUntil([&] { return application.GetState() == kStateGame; }, 1200)) << "the logos and the loading end";
        EXPECT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenMainMenu) == kPhaseActive; }, 400))
            << "the intro hands over to the main menu";
        return application;
    }
    // A new player, asked for a name at the main menu, types it and takes it with Enter.
    void NameTheNewPlayer(const std::string& name) {
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) != nullptr; }, 400))
            << "the menu asks a new player for a name";
        RunFrames(20);
        Type(name);
        Key(inputfix::Key::Enter);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenCreatePlayer) == nullptr; }, 100))
            << "the name is taken";
    }
    // The running tutorial step, null when none.
    static TutorialStep* RunningStep() {
        for (int32_t i = g_ScreenManager->GetProcessCount() - 1; i >= 0; --i) {
            auto* step = dynamic_cast<TutorialStep*>(g_ScreenManager->GetProcess(i));
            if (step != nullptr && step->finished == 0) return step;
        }
        return nullptr;
    }
    // Frames until the step is fully shown; its screenshot is kept and shows the guide's bubble
    // and the darkened screen beside the highlight.
    TutorialStep* WaitForStep(int32_t number, int32_t limit = 300) {
        TutorialStep* shown = nullptr;
        const bool ok = RunUntil([&] {
            CloseBalloons();
            shown = RunningStep();
            return shown != nullptr && shown->step == number && shown->state == kTutorialShown;
        }, limit);
        EXPECT_TRUE(ok) << "tutorial step " << number << " is shown; running: "
                        << (RunningStep() != nullptr ? RunningStep()->step : -1);
        if (!ok) return nullptr;
        char label[32];
        std::snprintf(label, sizeof label, "tutorial_%02d", number);
        const std::vector<uint32_t> shot = Screenshot(label);
        const int32_t bubbleLeft = shown->bubbleX + 164 + 8;
        const int32_t bubbleTop = shown->bubbleY + (shown->bigBubble != 0 ? -2 : 38) + 8;
        EXPECT_TRUE(Near(At(shot, bubbleLeft, bubbleTop), bookgen::kBubbleColour))
            << "step " << number << "'s bubble: " << std::hex << At(shot, bubbleLeft, bubbleTop);
        return shown;
    }
    // A click on the shown step's target (or anywhere for a step that goes on with any click):
    // the step closes and, once faded out, is gone.
    void CloseStep(int32_t number, int32_t x, int32_t y) {
        Click(x, y);
        ASSERT_TRUE(RunUntil([&] { return RunningStep() == nullptr || RunningStep()->step != number; }, 60))
            << "tutorial step " << number << " closes";
    }
    // Balloons shown by the world go with a click each.
    void CloseBalloons() {
        if (g_GameWorld == nullptr || g_GameWorld->textBalloons.empty()) return;
        const auto [x, y] = ToWindow(8, 300);
        Input().Click(x, y);
        Input().Deliver();
    }
    // The middle of a card of the chapter page.
    void ClickCard(int32_t card) {
        const float scale = static_cast<float>(app->GetWidth()) / 1024.0f;
        Click(static_cast<int32_t>((429.0f + 760.0f) / 2.0f * 1.28f * scale),
              static_cast<int32_t>((60.0f + 118.0f * static_cast<float>(card) + 59.0f) * 1.28f * scale));
    }
    // Frames until the scene of that name is open.
    bool OpenedScene(const std::string& name) {
        return RunUntil([&] {
            const Level* level = CurrentLevel();
            return g_ScreenManager->GetScreenCount() == 0 && level != nullptr && level->Name == name && level->IsOpen() != 0;
        }, 400);
    }
    // A card of a later book's chapter page entered and the scene's things found one by one:
    // its list closes, the scene is done and closes, and the chapter page comes back (or the
    // book ends).
    void FindEverything(const std::string& scene, int32_t card) {
        ClickCard(card);
        ASSERT_TRUE(OpenedScene(scene)) << "card " << card;
        RunFrames(5);
        ASSERT_FALSE(CurrentLevel()->TargetObjects.empty());
        std::vector<std::string> things;
        for (const auto& entry : CurrentLevel()->TargetObjects[0]->Entries) things.push_back(entry->EntryName);
        Screenshot("scene_" + things.front());
        for (const std::string& thing : things) {
            const auto [x, y] = ScreenPointOf(thing);
            Click(x, y);
            RunFrames(2);
        }
        ASSERT_TRUE(RunUntil([&] { return CurrentLevel() == nullptr || CurrentLevel()->Done != 0; }, 200))
            << "everything is found";
    }
    // The first book after its tutorial, from the second scene with the wrench in the inventory:
    // the anchor found, a view chosen, the first scene finished through the chapter page, the
    // second entered again with its camera as it was left, the wrench used on the panel and the
    // shield painted; the book ends and the second book's comics and chapter page follow.
    // With a capture of the mix, the lamp's "item_found" is heard.
    void PlayFirstBookAfterTutorial(const DiskAudioCapture* capture = nullptr) {
        Application& application = *app;
        Inventory* inventory = g_GameWorld->GetInventory();
        ASSERT_NE(inventory, nullptr);
        // The anchor: found.
        Level& room = *CurrentLevel();
        const TargetObject& finds = *room.TargetObjects[0];
        {
            const auto [x, y] = ScreenPointOf("Anchor");
            Click(x, y);
        }
        ASSERT_TRUE(RunUntil([&] { return finds.IsAllFound() != 0; }, 20)) << "the anchor is found";
        const std::vector<uint32_t> firstView = Screenshot("anchor_found");

        // A view button turns the camera; the chapter button leads to the chapter page.
        Click((application.GetWidth() - 800) / 2 + 92 + bookgen::kViewButtonWidth / 2,
              application.GetHeight() - 600 + 519 + bookgen::kViewButtonHeight / 2);
        ASSERT_TRUE(RunUntil([] { return g_GameWorld->turning == 0; }, 200));
        MovePointerAway();
        RunFrames(5);
        EXPECT_NEAR(g_GameWorld->yaw, bookgen::kRoomViewYaws[1], 0.01f) << "the second view";
        const float leftPitch = g_GameWorld->pitch;
        const float leftYaw = g_GameWorld->yaw;
        const std::vector<uint32_t> secondView = Screenshot("room_second_view");
        EXPECT_FALSE(Near(ViewButtonPixels(firstView)[1], ViewButtonPixels(secondView)[1])) << "the second view's button lights";
        Click(application.GetWidth() - 57 + 23, application.GetHeight() - 132 + 23);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenChapter) == kPhaseActive; }, 300))
            << "the chapter button opens the chapter page";
        // The first scene: the lamp found, the key taken and used on the chest.
        ClickCard(0);
        ASSERT_TRUE(OpenedScene(bookgen::HallSceneName())) << "the first card opens the first scene";
        ASSERT_TRUE(RunUntil([] { return g_GameWorld->turning == 0; }, 200));
        RunFrames(10);
        Level& hall = *CurrentLevel();
        // The log holds the captain's line: its row shows the line's beginning, and a click on
        // the row shows the whole line again in a balloon.
        const int32_t logTop = static_cast<int32_t>(std::lround((static_cast<float>(application.GetHeight()) - 318.0f) / 2.0f)) - 10;
        Click(7 + 20, static_cast<int32_t>(application.GetHeight()) - 122 + 20);
        ASSERT_TRUE(RunUntil([&] { return hall.LogSlide >= 1.0f; }, 60)) << "the log button slides the log in";
        RunFrames(2);
        {
            const std::vector<uint32_t> log = Screenshot("log_open");
            EXPECT_TRUE(Near(At(log, 100, logTop + 8), bookgen::kLogPanelColour)) << std::hex << At(log, 100, logTop + 8);
            EXPECT_TRUE(ShowsLetter(log, 15, logTop + 13, 189, logTop + 42, 8, Light)) << "the line's beginning in its row";
        }
        ASSERT_EQ(hall.Log.size(), 1u);
        Click(15 + 87, logTop + 13 + 14);
        ASSERT_NO_FATAL_FAILURE(ExpectReadableBalloon("log_line"));
        ASSERT_TRUE(RunUntil([&] {
            CloseBalloons();
            return g_GameWorld->textBalloons.empty();
        }, 100));
        Click(196 + 20, logTop + 8 + 13);
        ASSERT_TRUE(RunUntil([&] { return hall.LogSlide <= 0.0f; }, 60)) << "the close button slides the log out";
        // The hint, from the scene's main view: the hint button circles the lamp with light and
        // shows its recharge.
        Click((application.GetWidth() - 800) / 2 + 182 + bookgen::kViewButtonWidth / 2,
              application.GetHeight() - 600 + 519 + bookgen::kViewButtonHeight / 2);
        ASSERT_TRUE(RunUntil([] { return g_GameWorld->turning == 0; }, 200));
        MovePointerAway();
        RunFrames(5);
        {
            const auto [lampX, lampY] = ScreenPointOf("Lamp");
            const int32_t hintX = (static_cast<int32_t>(application.GetWidth()) - 800) / 2 + 466 + 32;
            const int32_t hintY = static_cast<int32_t>(application.GetHeight()) - 600 + 510 + 32;
            const std::vector<uint32_t> before = Screenshot("hint_before");
            Click(hintX, hintY);
            MovePointerAway();
            RunFrames(14);
            const std::vector<uint32_t> hinted = Screenshot("hint_lamp");
            int32_t lit = 0;
            for (int32_t dy = -200; dy <= 200; dy += 2) {
                for (int32_t dx = -200; dx <= 200; dx += 2) {
                    if (dx * dx + dy * dy <= 200 * 200 &&
                        Lightness(At(hinted, lampX + dx, lampY + dy)) > Lightness(At(before, lampX + dx, lampY + dy)) + 60)
                        ++lit;
                }
            }
            EXPECT_GT(lit, 150) << "the hint's light around the lamp at " << lampX << "," << lampY;
            EXPECT_LT(Lightness(At(hinted, hintX, hintY - 20)) + 40, Lightness(At(before, hintX, hintY - 20)))
                << "the hint button recharges: " << std::hex << At(before, hintX, hintY - 20) << " -> " << At(hinted, hintX, hintY - 20);
        }
        const size_t heardBefore = capture != nullptr ? capture->Samples().size() : 0;
        {
            const auto [x, y] = ScreenPointOf("Lamp");
            Click(x, y);
        }
        ASSERT_TRUE(RunUntil([&] { return g_GameWorld->FindObject("Lamp")->GetCurrentState()->Name == "Found"; }, 20))
            << "the lamp is found";
        const TargetObject& lampList = *g_GameWorld->FindTargetObject((bookgen::HallSceneName() + "-finds").c_str());
        // Landed in its cell, the lamp is ticked off as its entry completes.
        {
            const ObjectToFind& lamp = *lampList.Entries[0];
            ASSERT_TRUE(RunUntil([&] { return lamp.CompletionFade >= 0.8f; }, 200)) << "the lamp's entry completes";
            EXPECT_GT(TickPixels(Screenshot("lamp_ticked"), lamp), 60) << "the tick's green in the cell";
        }
        if (capture != nullptr) {
            // Two seconds of frames at least, until the lamp has landed in its list, then a second
            // of mix more: the loudest quarter second at the tone's pitch in all the mix since
            // the click (the driver writes by the wall clock, slow frames span more of it),
            // against the second of mix before the click.
            int32_t frames = 0;
            ASSERT_TRUE(RunUntil([&] { return ++frames >= 34 && lampList.Entries[0]->FoundCount == 1 &&
                                              lampList.Entries[0]->Flights.empty(); }, 100)) << "the lamp lands";
            ASSERT_TRUE(capture->WaitForBytes((capture->Samples().size() + 22050 * 2) * 2, [&] { Frame(60); }));
            const std::vector<int16_t> heard = capture->Samples();
            const size_t quiet = std::min<size_t>(heardBefore / 2, 22050);
            const auto loudest = [&](size_t first, size_t count) {
                return fixtures::LoudestToneAmplitude(fixtures::Channel(heard, 2, 0, first, count), bookgen::kItemFoundHz,
                                                      22050, 22050 / 4);
            };
            const double found = loudest(heardBefore / 2, SIZE_MAX);
            EXPECT_GT(found, 0.05 * 32767) << "item_found is heard in " << (heard.size() - heardBefore) / 2
                                           << " frames of mix since the click";
            EXPECT_GT(found, 10.0 * loudest(heardBefore / 2 - quiet, quiet)) << "and not before the click";
        }
        // The complete list goes and leaves the top bar bare where the lamp's cell was.
        {
            const ObjectToFind& lamp = *lampList.Entries[0];
            ASSERT_TRUE(RunUntil([&] { return lampList.IsDisappeared() != 0; }, 100)) << "the complete list closes";
            RunFrames(2);
            const std::vector<uint32_t> closed = Screenshot("lamp_list_closed");
            const auto cx = static_cast<int32_t>(lamp.CellCentre.x);
            const auto cy = static_cast<int32_t>(lamp.CellCentre.y);
            EXPECT_TRUE(Near(At(closed, cx, cy), bookgen::kHudColour)) << "the top bar where the cell was: " << std::hex << At(closed, cx, cy);
        }
        {
            const auto [x, y] = ScreenPointOf("Key");
            Click(x, y);
        }
        ASSERT_TRUE(RunUntil([&] { return inventory->FindItem(bookgen::kKeyItem) != nullptr &&
                                          inventory->FindItem(bookgen::kKeyItem)->IsDoneFly() != 0; }, 100))
            << "the key is taken";
        Move(static_cast<int32_t>(application.GetWidth()) - 20, static_cast<int32_t>(application.GetHeight()) / 2);
        ASSERT_TRUE(RunUntil([&] { return inventory->Openness >= 1.0f; }, 60));
        {
            const Vector3 slot = inventory->GetSlotPosition(inventory->FindItem(bookgen::kKeyItem)->Slot);
            // Resting on the key, the pointer brings up its label: the key's name in the book's
            // words, as wide as that name is in the label's font.
            Move(static_cast<int32_t>(slot.x), static_cast<int32_t>(slot.y));
            RunFrames(25);
            const std::vector<uint32_t> label = Screenshot("key_label");
            const int32_t row = static_cast<int32_t>(std::lround(slot.y + 56.0f)) - 10;
            int32_t dark = 0;
            for (int32_t x = static_cast<int32_t>(slot.x) - 200; x < static_cast<int32_t>(slot.x) + 200; ++x)
                dark += Near(At(label, x, row), 0x202020u, 10) ? 1 : 0;
            const int32_t words = application.GetFontManager().GetTextWidth(1, bookgen::kKeyLabel);
            EXPECT_NEAR(dark, 16 + words, 6) << "the label holds \"" << bookgen::kKeyLabel << "\"";
            Click(static_cast<int32_t>(slot.x), static_cast<int32_t>(slot.y));
            RunFrames(1);
            ASSERT_NE(g_GameWorld->GetHeldItem(), nullptr) << "the key is in hand";
        }
        {
            const auto [x, y] = ScreenPointOf("Chest");
            Click(x, y);
        }
        ASSERT_TRUE(RunUntil([&] { return hall.Done != 0; }, 100)) << "the first scene is done";
        Screenshot("hall_done");
        // The finished scene closes onto the chapter page; back to the second scene from it: its
        // camera is as it was left.
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenChapter) == kPhaseActive; }, 400))
            << "the finished scene closes onto the chapter page";
        const std::vector<uint32_t> cards = Screenshot("book0_chapter_again");
        EXPECT_GT(StampPixels(cards, 0), 40) << "the finished scene's stamp";
        EXPECT_LT(StampPixels(cards, 1), 10);
        ClickCard(1);
        ASSERT_TRUE(OpenedScene(bookgen::Scene3DName())) << "the second card opens the second scene again";
        EXPECT_NEAR(g_GameWorld->pitch, leftPitch, 0.01f) << "the saved camera is restored";
        EXPECT_NEAR(g_GameWorld->yaw, leftYaw, 0.01f) << "the saved camera is restored";
        RunFrames(110);
        const std::vector<uint32_t> again = ViewButtonPixels(Screenshot("room_again"));
        for (size_t i = 0; i < again.size(); ++i)
            EXPECT_TRUE(Near(again[i], ViewButtonPixels(secondView)[i])) << "the view it was left in: button " << i << " " << std::hex << again[i];
        // The wrench, taken in hand from the inventory, used on the panel: the mini-game opens.
        Move(static_cast<int32_t>(application.GetWidth()) - 20, static_cast<int32_t>(application.GetHeight()) / 2);
        ASSERT_TRUE(RunUntil([&] { return inventory->Openness >= 1.0f; }, 60)) << "the inventory opens";
        {
            const Vector3 slot = inventory->GetSlotPosition(inventory->FindItem(bookgen::WrenchItemName().c_str())->Slot);
            Click(static_cast<int32_t>(slot.x), static_cast<int32_t>(slot.y));
            RunFrames(1);
            ASSERT_NE(g_GameWorld->GetHeldItem(), nullptr) << "the wrench is in hand";
            const auto [x, y] = ScreenPointOf(bookgen::PanelName());
            Move(x, y);
            RunFrames(20);
            Click(x, y);
        }
        ASSERT_EQ(room.Minigames.size(), 1u);
        const LevelMinigame& game = *room.Minigames[0];  // the book ends when it is solved
        ASSERT_TRUE(RunUntil([&] { return game.state == 2; }, 100)) << "the wrench opens the mini-game";
        Screenshot("minigame");
        ASSERT_NO_FATAL_FAILURE(ExpectReadableBalloon("minigame_rules"));
        // The rules come as balloons, each closed with a click. Twelve clicks within five seconds
        // that find nothing block the mouse for a while: the player takes his time.
        const auto readRules = [&] {
            ASSERT_TRUE(RunUntil([&] {
                CloseBalloons();
                return g_GameWorld->textBalloons.empty();
            }, 200));
            RunFrames(110);
        };
        ASSERT_NO_FATAL_FAILURE(readRules());
        // The board fills its window, framed, the margins of the screen covered: the pots each
        // in its paint, each part of the shield in a pale tone of the colour it is to take.
        {
            const std::vector<uint32_t> board = Screenshot("minigame_board");
            const int32_t bx = Minigame::BoardOriginX();
            const int32_t by = Minigame::BoardOriginY();
            EXPECT_TRUE(Near(At(board, bx + 4, by + 300), bookgen::kFrameColour)) << "the frame: " << std::hex << At(board, bx + 4, by + 300);
            if (application.GetWidth() > 800) {
                EXPECT_TRUE(Near(At(board, bx - 72, by + 200), bookgen::kFrameMarginColour))
                    << "the margin: " << std::hex << At(board, bx - 72, by + 200);
            }
            for (int32_t pot = 0; pot < 2; ++pot) {
                const uint32_t got = At(board, bx + bookgen::kPotPoints[pot][0], by + bookgen::kPotPoints[pot][1]);
                EXPECT_TRUE(Near(got, bookgen::kPotColours[pot])) << "pot " << pot << ": " << std::hex << got;
            }
            const uint32_t red = At(board, bx + bookgen::kRegionPoints[0][0], by + bookgen::kRegionPoints[0][1]);
            const uint32_t blue = At(board, bx + bookgen::kRegionPoints[1][0], by + bookgen::kRegionPoints[1][1]);
            EXPECT_TRUE(Light(red) && ((red >> 16) & 0xFF) > (red & 0xFF) + 20) << "the part to paint red: " << std::hex << red;
            EXPECT_TRUE(Light(blue) && (blue & 0xFF) > ((blue >> 16) & 0xFF) + 20) << "the part to paint blue: " << std::hex << blue;
        }
        // Closed before it is painted, the shield waits behind the unlocked panel: a click on the
        // panel, with nothing in hand, opens it again.
        Click((application.GetWidth() - 800) / 2 + 752 + 22, (application.GetHeight() - 600) / 2 + 83 + 22);
        ASSERT_TRUE(RunUntil([&] { return game.state == 0; }, 200)) << "the close button closes the mini-game";
        RunFrames(10);
        EXPECT_EQ(g_GameWorld->FindObject(bookgen::PanelName().c_str())->GetCurrentState()->Name, "Open");
        Screenshot("minigame_closed_unsolved");
        {
            const auto [x, y] = ScreenPointOf(bookgen::PanelName());
            Click(x, y);
        }
        ASSERT_TRUE(RunUntil([&] { return game.state == 2; }, 100)) << "the unlocked panel opens the mini-game again";
        ASSERT_NO_FATAL_FAILURE(readRules());
        Screenshot("minigame_again");
        // The shield, painted region by region with the pot of its colour.
        for (int32_t region = 0; region < 3; ++region) {
            const auto& pot = bookgen::kPotPoints[bookgen::kRegionColours[region]];
            Click(Minigame::BoardOriginX() + pot[0], Minigame::BoardOriginY() + pot[1]);
            RunFrames(2);
            Click(Minigame::BoardOriginX() + bookgen::kRegionPoints[region][0],
                  Minigame::BoardOriginY() + bookgen::kRegionPoints[region][1]);
            RunFrames(2);
        }
        MovePointerAway();
        {
            const std::vector<uint32_t> painted = Screenshot("minigame_painted");
            for (int32_t region = 0; region < 3; ++region) {
                const uint32_t got = At(painted, Minigame::BoardOriginX() + bookgen::kRegionPoints[region][0],
                                        Minigame::BoardOriginY() + bookgen::kRegionPoints[region][1]);
                const uint32_t paint = bookgen::kPotColours[bookgen::kRegionColours[region]];
                EXPECT_TRUE(bookgen::kRegionColours[region] == 0 ? Reddish(got) : Bluish(got))
                    << "part " << region << " in its paint " << std::hex << paint << ": " << got;
            }
        }
        ASSERT_TRUE(RunUntil([&] { return (*app->GetProfile(app->GetCurrentProfileIndex())).MinigameSolved[bookgen::kMinigameIndex] != 0; }, 300))
            << "the shield is solved and the list will offer it";
        Screenshot("minigame_solved");
        // With both scenes done the second closes and the book ends: the second book loads, its
        // opening comics play and its chapter page shows its scenes.
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenLoading) != nullptr; }, 400)) << "the book ends";
        EXPECT_EQ((*app->GetProfile(app->GetCurrentProfileIndex())).Chapter, 1);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenComics) != nullptr; }, 600)) << "the second book's comics";
        Screenshot("book1_comics");
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenChapter) != nullptr &&
                                         g_ScreenManager->GetScreenPhase(kScreenChapter) == kPhaseActive; }, 600))
            << "the second book's chapter page";
        const std::vector<uint32_t> page = Screenshot("book1_chapter");
        EXPECT_TRUE(Near(At(page, 8, 8), bookgen::kBookPageColours[1])) << std::hex << At(page, 8, 8);
        const std::vector<std::string> scenes = bookgen::BookSceneNames(1);
        ASSERT_EQ(g_GameWorld->levels.size(), scenes.size());
        for (const std::string& scene : scenes) EXPECT_GE(g_GameWorld->FindLevelIndex(scene.c_str()), 0);
    }
    Level* CurrentLevel() const { return g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr; }
    // The screen point of a scene object of the current level.
    static std::pair<int32_t, int32_t> ScreenPointOf(const std::string& name) {
        const SceneObject* object = g_GameWorld->FindObject(name.c_str());
        if (object == nullptr) return {-1, -1};
        const Vector3 p = object->GetScreenPosition();
        return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
    }
    // The top-left corner of the 2D scenes' 800 x 600 frame.
    int32_t FrameLeft() const { return (app->GetWidth() - 800) / 2; }
    int32_t FrameTop() const { return (app->GetHeight() - 600) / 2 + 77; }

    uint32_t width = 0;
    uint32_t height = 0;

  private:
    std::unique_ptr<inputfix::WindowInput> input;
    platform::Window* inputWindow = nullptr;
};
