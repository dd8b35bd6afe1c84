// The whole start-up on the offscreen video driver with the OpenGL device and a small data
// folder: the logos, the fourteen loading stages, the game state and the main menu read back
// from the back buffer, then a device reset in the game state and the reload back to it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/app_fixture.h"
#include "fixtures/font_file_builder.h"
#include "fixtures/text_list_builder.h"
#include "fixtures/texture_files.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "gui/gui_manager.h"
#include "leveldata/texture_ids.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_device.h"
#include "scene/ambient_sound_manager.h"

namespace {

const bool kSingleThreadedSoftwareGl = ::setenv("LP_NUM_THREADS", "0", 0) == 0;

// Written with full alpha into each background; Pixel drops the alpha byte, so comparisons use
// only these 24 colour bits.
constexpr uint32_t kMenuColour = 0x2080C0u;

class StartupEndToEndTest : public AppTest {
  protected:
    // Fonts, texts, the four menu backgrounds in one colour, and the options.
    void WriteDataFolder() {
        const char* fonts[] = {"olietta_01",  "times_new_roman01", "times_new_roman02", "times_new_roman_add",
                               "olietta_add", "arialblack_01"};
        // Every font gets the same uniform metrics: only the files' presence and parseability
        // matter here, not how text looks.
        for (const char* font : fonts)
            folders.WriteExe(std::string("DATA/") + font + ".dat",
                             FontFileBuilder::Uniform(std::string(font) + ".png", 10, 20).Build());
        // The "%s" and "Player" entries are the only texts the list holds.
        TextListBuilder texts(2);
        texts.Add({std::nullopt, std::string("%s"), {}, 28, 0});
        texts.Add({std::nullopt, std::string("Player"), {}, 47, 0});
        folders.WriteExe("DATA/text_list.dat", texts.Data());
        for (int32_t i = 0; i < 4; ++i) {
            const std::string name = "DATA/menu/Main_Menu_0" + std::to_string(i) + ".jpg";
            // JPEG is lossy, which is why the colour checks go through Near rather than exact
            // equality.
            ASSERT_TRUE(texfix::WriteWithMagick(folders.ExeFolder() / name, texfix::Picture(256, 192, 0xFF000000u | kMenuColour),
                                                false));
        }
        // The music delay values 3 and 4 are read back from the ambient sound manager after
        // loading.
        folders.WriteExe("DATA/options.ini", "[Options]\r\nMusic delay min=3\r\nMusic delay max=4\r\n");
    }
    uint32_t Pixel(uint32_t x, uint32_t y) {
        std::vector<uint32_t> argb;
        uint32_t width = 0;
        uint32_t height = 0;
        // A failed read or an out-of-range point gives a fixed marker whose every channel is more
        // than 12 away from kMenuColour, so a Near check against the menu colour fails instead of
        // reading out of bounds.
        if (app->GetDevice()->ReadBackBuffer(&argb, &width, &height) != gfx::kOk || x >= width || y >= height)
            return 0xDEADBEEF;
        // Row-major index, widened to size_t before multiplying; with a width of 640, point (8, 8)
        // is 8 * 640 + 8 = 5128.
        return argb[static_cast<size_t>(y) * width + x] & 0xFFFFFFu;
    }
    static bool Near(uint32_t got, uint32_t expected) {
        // Each of the blue, green and red bytes may differ by at most 12, e.g. 0x2484C0 against
        // 0x2080C0 passes (0x24 - 0x20 = 4).
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 12)
                return false;
        }
        return true;
    }
    // Frames of 60 ms until the state is reached; the number of frames, -1 when it was not.
    int32_t RunUntil(int32_t state, int32_t limit) {
        for (int32_t frame = 0; frame < limit; ++frame) {
            if (Frame(60) != kStatusOk) return -1;
            // Counting from one: reaching the state on the first frame returns 1, so any success
            // is positive.
            if (app->GetState() == state) return frame + 1;
        }
        return -1;
    }
};

TEST_F(StartupEndToEndTest, TheLogosAndTheStagedLoadingReachTheMainMenuAndAResetReloadsIt) {
    // The JPEG backgrounds are written through ImageMagick's convert, so without it the data
    // folder cannot be built.
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    WriteDataFolder();
    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    ASSERT_EQ(application.GetState(), kStateLogos);
    // Up to 400 frames of 60 ms, i.e. 24 s of game time, for the logos to finish.
    ASSERT_GT(RunUntil(kStateLoading, 400), 0) << "the logos end";
    const int32_t loadingFrames = RunUntil(kStateGame, 100);
    // Fourteen stages at one per frame need at least fourteen frames; the fade-in before them
    // makes the count exceed 13.
    ASSERT_GT(loadingFrames, 13) << "one stage per frame after the fade-in";
    // The stage counter stops on the last of the fourteen stages, numbered 0 to 13.
    EXPECT_EQ(g_StartupStage, 13);
    EXPECT_GE(g_TextureIds.TexMainMenu[0], 0);
    EXPECT_GE(g_HudTextureIds[0], 0);
    EXPECT_NE(application.GetGuiManager().FindControl("OptionsPanel01"), nullptr);
    ASSERT_NE(g_AmbientSoundManager, nullptr);
    EXPECT_FLOAT_EQ(g_AmbientSoundManager->musicDelayMin, 3.0f) << "the music delays come from the options";
    EXPECT_FLOAT_EQ(g_AmbientSoundManager->musicDelayMax, 4.0f);

    // The intro after loading hands over to the main menu, here for a player made earlier.
    ASSERT_NE(g_ScreenManager, nullptr);
    // With a profile already selected, the main menu is expected to open no prompt of its own,
    // which the screen count of one checks.
    application.SelectProfile(application.AddProfile("Ann"));
    // Clears whatever screens loading left so that the main menu is the only one.
    g_ScreenManager->Reset();
    ASSERT_NE(g_ScreenManager->PushScreen(kScreenMainMenu, nullptr), nullptr);
    for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    ASSERT_EQ(g_ScreenManager->GetScreenCount(), 1) << "a player exists: the menu asks for none";
    const uint32_t width = static_cast<uint32_t>(application.GetWidth());
    const uint32_t height = static_cast<uint32_t>(application.GetHeight());
    // Three corners, each 8 pixels in, so the check covers the whole back buffer rather than one
    // spot.
    for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{width - 8, 8u}, std::pair{8u, height - 8}}) {
        EXPECT_TRUE(Near(Pixel(x, y), kMenuColour)) << x << "," << y << " " << std::hex << Pixel(x, y);
    }

    // The next frame must notice the lost device and switch to the reload state instead of
    // drawing.
    application.GetDevice()->ForceCondition(gfx::DeviceCondition::NeedsReset);
    ASSERT_EQ(Frame(60), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateReload);
    // Exactly eleven frames, so a change in the number of reload steps shows up here.
    EXPECT_EQ(RunUntil(kStateGame, 20), 11) << "the reload completes on its eleventh frame";
    EXPECT_EQ(g_ReloadStep, 0);
    // The reload keeps the screen stack: the main menu pushed before the reset is still there.
    EXPECT_NE(g_ScreenManager->FindScreen(kScreenMainMenu), nullptr);
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    EXPECT_TRUE(Near(Pixel(8, 8), kMenuColour)) << std::hex << Pixel(8, 8);
}

}  // namespace
