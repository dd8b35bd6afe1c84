// The generated book's interface as a new player meets it on a small (800 x 600) and on a wide
// (1280 x 720) screen: the options panel shows its sliders and check boxes, an arrow moves the
// sound volume and its slider, a caption's click ticks its box; in the first scene the HUD's
// log, menu and chapter buttons stay in view beside the bottom bar, and on the wide screen the
// side pieces carry the bars to the edges. Everything is read back from screenshots.

#include "fixture_book_play_env.h"

#include <string>
#include <vector>

#include "fixtures/fixture_book_interface.h"

namespace {

class FixtureBookInterfaceTest : public FixtureBookPlayEnv {
  protected:
    const Control* Child(const char* panelName, const char* name) {
        const Control* panel = app->GetGuiManager().FindControl(panelName);
        return panel != nullptr ? panel->FindChild(name) : nullptr;
    }
    // The shot's pixel in the middle of a control, and of a child of it.
    uint32_t MiddleOf(const std::vector<uint32_t>& shot, const Control* control) const {
        if (control == nullptr) return 0xDEADBEEF;
        return At(shot, control->GetAbsX() + control->GetWidth() / 2, control->GetAbsY() + control->GetHeight() / 2);
    }
    bool Shown(const char* name) {
        const Control* control = Child("OptionsPanel01", name);
        return control != nullptr && control->IsVisible() != 0;
    }
};

TEST_F(FixtureBookInterfaceTest, TheOptionsAndTheHudReadOnASmallAndAWideScreen) {
    ASSERT_TRUE(bookgen::WritePack(folders.ExeFolder()));
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "800 x 600");
        const std::string size = wide ? "wide" : "800x600";
        app.reset();
        ResetGlobals();
        ResetOptions();
        if (wide) {
            UseWideScreen();
        } else {
            UseScreen(800, 600);
        }
        UseAdapterWithoutMultisampling();
        g_LowFpsPromptArmed = 0;
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateGame; }, 800)) << "the logos and the loading end";
        ASSERT_NO_FATAL_FAILURE(NameTheNewPlayer("Ida"));
        RunFrames(10);
        ASSERT_EQ(application.GetWidth(), wide ? 1280 : 800);

        // Options: each slider's arrows, track and thumb, each option's box in its state.
        ClickMenuItem(2);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenOptions) != nullptr; }, 40)) << "the options open";
        const Control* panel = application.GetGuiManager().FindControl("OptionsPanel01");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(RunUntil([&] { return panel->GetAlpha() >= 1.0f; }, 100));
        RunFrames(2);
        const Control* thumb = Child("OptionsPanel01", "SoundScrollBar01") != nullptr
                                   ? Child("OptionsPanel01", "SoundScrollBar01")->FindChild("SliderPanel")
                                   : nullptr;
        const Control* track = Child("OptionsPanel01", "SoundScrollBar01") != nullptr
                                   ? Child("OptionsPanel01", "SoundScrollBar01")->FindChild("BackPanel")
                                   : nullptr;
        ASSERT_NE(thumb, nullptr);
        ASSERT_NE(track, nullptr);
        {
            const std::vector<uint32_t> shot = Screenshot("interface_" + size + "_options");
            EXPECT_TRUE(Near(MiddleOf(shot, thumb), bookgen::kSliderColour)) << "the sound's thumb: " << std::hex << MiddleOf(shot, thumb);
            EXPECT_TRUE(Near(At(shot, track->GetAbsX() + 6, track->GetAbsY() + track->GetHeight() / 2), bookgen::kTrackColour))
                << "the sound's track";
            // The custom cursor is on and low detail off: the cursor's box is ticked, low
            // detail's is empty.
            EXPECT_TRUE(Shown("Button07"));
            EXPECT_TRUE(Near(MiddleOf(shot, Child("OptionsPanel01", "Button07")), bookgen::kCheckTickColour));
            EXPECT_TRUE(Shown("Button18"));
            EXPECT_TRUE(Near(MiddleOf(shot, Child("OptionsPanel01", "Button18")), bookgen::kCheckBoxColour));
        }
        // The sound's left arrow, three times: the volume and the thumb go down.
        const float volume = g_GameOptions.soundVolume;
        const int32_t thumbX = thumb->GetAbsX();
        for (int32_t i = 0; i < 3; ++i) {
            const Control* prev = Child("OptionsPanel01", "SoundScrollBar01")->FindChild("ButtonPrev");
            Click(prev->GetAbsX() + prev->GetWidth() / 2, prev->GetAbsY() + prev->GetHeight() / 2);
            RunFrames(2);
        }
        EXPECT_LT(g_GameOptions.soundVolume, volume - 0.005f) << "the arrow lowers the sound volume";
        EXPECT_LT(thumb->GetAbsX(), thumbX) << "the thumb moves left";
        {
            const std::vector<uint32_t> shot = Screenshot("interface_" + size + "_sound_lowered");
            EXPECT_TRUE(Near(MiddleOf(shot, thumb), bookgen::kSliderColour)) << "the thumb where it went";
        }
        // Low detail's caption ticks its box; once more empties it.
        ClickButton("OptionsPanel01", "Button15");
        RunFrames(3);
        ASSERT_TRUE(Shown("Button19"));
        EXPECT_TRUE(Near(MiddleOf(Screenshot("interface_" + size + "_low_detail"), Child("OptionsPanel01", "Button19")),
                         bookgen::kCheckTickColour))
            << "low detail's box is ticked";
        ClickButton("OptionsPanel01", "Button15");
        RunFrames(3);
        EXPECT_TRUE(Shown("Button18"));
        ClickButton("OptionsPanel01", "Button01");
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenOptions) == nullptr; }, 60)) << "apply closes";
        RunFrames(10);

        // Play: the first scene under the tutorial's first step. Its shadow darkens the HUD,
        // which shows whole: the log and menu buttons at the left, the chapter button at the
        // right, the bottom bar, and on the wide screen the side pieces to the edges.
        // The opening comics: a page read and the skip offered, a click moves on.
        ClickMenuItem(0);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenComics) == kPhaseActive; }, 100))
            << "the opening comics";
        RunFrames(110);
        Click(static_cast<int32_t>(application.GetWidth()) / 2, static_cast<int32_t>(application.GetHeight()) / 2);
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 100)) << "the click ends the comics";
        TutorialStep* step = WaitForStep(1);
        ASSERT_NE(step, nullptr);
        const std::vector<uint32_t> hud = Screenshot("interface_" + size + "_hud");
        const auto W = static_cast<int32_t>(application.GetWidth());
        const auto H = static_cast<int32_t>(application.GetHeight());
        const uint32_t button = Darkened(bookgen::kHudButtonColour, step->shadowAlpha);
        const uint32_t bar = Darkened(bookgen::kHudColour, step->shadowAlpha);
        const std::pair<const char*, std::pair<int32_t, int32_t>> buttons[] = {
            {"log", {7 + 20, H - 122 + 5}}, {"menu", {49 + 20, H - 117 + 5}}, {"chapters", {W - 57 + 20, H - 132 + 5}}};
        for (const auto& [name, at] : buttons)
            EXPECT_TRUE(Near(At(hud, at.first, at.second), button, 16)) << "the " << name << " button: " << std::hex << At(hud, at.first, at.second);
        EXPECT_TRUE(Near(At(hud, W / 2, H - 8), bar, 16)) << "the bottom bar: " << std::hex << At(hud, W / 2, H - 8);
        if (wide) {
            for (const auto& [x, y] : {std::pair{8, H - 8}, std::pair{W - 8, H - 8}, std::pair{8, 20}, std::pair{W - 8, 20}})
                EXPECT_TRUE(Near(At(hud, x, y), bar, 16)) << "the side piece at " << x << "," << y << ": " << std::hex << At(hud, x, y);
        }
    }
}

}  // namespace
