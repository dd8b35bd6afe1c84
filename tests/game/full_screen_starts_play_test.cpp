// A new player's first start on a wide (1280 x 800) desktop asks for full screen; the window
// system answers it, leaves it unanswered (no window manager: the window then makes itself full
// screen) or refuses even that. Whatever it gives, the first start and the next show the same,
// and Options says what is on screen: the Full screen box ticked and the brightness slider with
// its knob in full screen, the box empty and the slider without a knob in a window. Read back
// from screenshots.

#include "fixture_book_play_env.h"

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/fixture_book_interface.h"
#include "fixtures/fullscreen_answers.h"
#include "platform/window.h"

namespace {

class FullScreenStartsTest : public FixtureBookPlayEnv {
  protected:
    const Control* OptionsChild(const char* name) const {
        const Control* panel = app->GetGuiManager().FindControl("OptionsPanel01");
        return panel != nullptr ? panel->FindChild(name) : nullptr;
    }
    // The pixels of the knob's colour over the brightness slider's place.
    int32_t KnobPixels(const std::vector<uint32_t>& shot) const {
        const Control* slider = OptionsChild("GammaFactorScrollBar01");
        if (slider == nullptr) return -1;
        int32_t count = 0;
        for (int32_t y = slider->GetAbsY(); y < slider->GetAbsY() + slider->GetHeight(); ++y) {
            for (int32_t x = slider->GetAbsX(); x < slider->GetAbsX() + slider->GetWidth(); ++x)
                count += Near(At(shot, x, y), bookgen::kSliderColour) ? 1 : 0;
        }
        return count;
    }
    // The full-screen flag of the options block saved last in "settings.dat".
    int32_t SavedFullScreen() const {
        const std::string stored = ReadFileBytes(folders.UserDataFolder() / "settings.dat");
        if (stored.size() < 28u + 36u) return -2;
        int32_t value = -2;
        std::memcpy(&value, stored.data() + stored.size() - 28 - 36, 4);
        return value;
    }

    // What the window shows, and Options with it, then the window's close box.
    void ExpectShownAndClose(bool fullScreen, const std::string& step) {
        SCOPED_TRACE(step);
        platform::Window* window = app->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->IsFullscreen(), fullScreen);
        EXPECT_EQ(app->IsFullscreen(), fullScreen ? 1 : 0);
        const platform::WindowSize client = window->ClientSize();
        if (fullScreen) {
            // The wide picture between bars above and below, over the whole desktop.
            EXPECT_EQ(app->GetWidth(), 1280);
            EXPECT_EQ(app->GetHeight(), 720);
            const platform::PresentRect area = window->Mapping().Area();
            EXPECT_EQ(area.width, client.width);
            EXPECT_GT(area.y, 0) << "a bar above";
            EXPECT_NEAR(client.height - area.y - area.height, area.y, 1) << "and one as high below";
        } else {
            EXPECT_EQ(client, (platform::WindowSize{1024, 768})) << "the window mode's size";
            EXPECT_EQ(app->GetWidth(), 1024);
            EXPECT_EQ(app->GetHeight(), 768);
        }

        ClickMenuItem(2);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenOptions) != nullptr; }, 40)) << "the options open";
        const Control* panel = app->GetGuiManager().FindControl("OptionsPanel01");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(RunUntil([&] { return panel->GetAlpha() >= 1.0f; }, 100));
        MovePointerAway();
        RunFrames(2);
        const std::vector<uint32_t> shot = Screenshot("full_screen_starts_" + step);
        const Control* box = OptionsChild(fullScreen ? "Button09" : "Button08");
        ASSERT_NE(box, nullptr);
        const uint32_t boxMiddle = At(shot, box->GetAbsX() + box->GetWidth() / 2, box->GetAbsY() + box->GetHeight() / 2);
        EXPECT_TRUE(Near(boxMiddle, fullScreen ? bookgen::kCheckTickColour : bookgen::kCheckBoxColour))
            << "the Full screen box " << (fullScreen ? "ticked" : "empty") << ": " << std::hex << boxMiddle;
        const int32_t knob = KnobPixels(shot);
        if (fullScreen) {
            EXPECT_GT(knob, 100) << "the brightness slider's knob";
        } else {
            EXPECT_EQ(knob, 0) << "a brightness slider without a knob";
        }

        ClickButton("OptionsPanel01", "Button01");
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenOptions) == nullptr; }, 60)) << "apply closes";
        EXPECT_EQ(app->IsFullscreen(), fullScreen ? 1 : 0) << "Apply keeps what is on screen";
        Input().CloseWindow();
        Input().Deliver();
        ASSERT_EQ(app->GetWindow(), nullptr) << "the close box closes the game";
        EXPECT_EQ(SavedFullScreen(), fullScreen ? 1 : 0) << "the next start asks for what is on screen";
    }
};

TEST_F(FullScreenStartsTest, TheFirstStartAndTheNextShowWhatTheWindowSystemGivesAndOptionsSaysSo) {
    for (const answerfix::Answer& c : answerfix::kAnswers) {
        SCOPED_TRACE(c.name);
        const answerfix::ScopedAnswer answer(c.answer);
        EndThisStart();
        std::filesystem::remove_all(folders.UserFolder());
        UseScreen(1280, 800);
        gfx::DisplaySystem::SetTestAdapters(std::vector<gfx::AdapterInfo>{Adapter(1280, 800)});
        UseAdapterWithoutMultisampling();

        // A new player: no "settings.dat", full screen asked for.
        g_GameOptions.fullScreen = -1;
        StartToMainMenu();
        ASSERT_NO_FATAL_FAILURE(NameTheNewPlayer("Ida"));
        RunFrames(10);
        ASSERT_NO_FATAL_FAILURE(ExpectShownAndClose(c.fullScreen, std::string(c.name) + "_first"));

        // The next start over the same folders.
        EndThisStart();
        StartToMainMenu();
        RunFrames(20);
        ASSERT_EQ(g_ScreenManager->FindScreen(kScreenCreatePlayer), nullptr) << "no name asked";
        ASSERT_NO_FATAL_FAILURE(ExpectShownAndClose(c.fullScreen, std::string(c.name) + "_next"));
    }
}

}  // namespace
