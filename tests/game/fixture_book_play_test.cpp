// The generated book installed as "data.grp" beside the executable: the real application on the
// offscreen driver starts on it through the logos and the staged loading to the main menu, which
// asks a new player for a name; screenshots of the steps are written and read at known pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/app_fixture.h"
#include "fixtures/fixture_book.h"
#include "fixtures/texture_files.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "platform/gfx_device.h"

namespace {

const bool kSingleThreadedSoftwareGl = ::setenv("LP_NUM_THREADS", "0", 0) == 0;

class FixtureBookPlayTest : public AppTest {
  protected:
    // The back buffer, written as "fixture_book_<step>.png" in the working folder.
    std::vector<uint32_t> Screenshot(const std::string& step) {
        std::vector<uint32_t> argb;
        width = 0;
        height = 0;
        if (app->GetDevice()->ReadBackBuffer(&argb, &width, &height) != gfx::kOk) return {};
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

    uint32_t width = 0;
    uint32_t height = 0;
};

TEST_F(FixtureBookPlayTest, TheGeneratedPackStartsTheGameToTheMainMenu) {
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(bookgen::WritePack(folders.ExeFolder()));
    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateLoading; }, 400)) << "the logos end";
    ASSERT_TRUE(RunUntil([&] { return application.GetState() == kStateGame; }, 100)) << "the loading ends";
    ASSERT_NE(g_ScreenManager, nullptr);
    ASSERT_TRUE(RunUntil([&] { return g_ScreenManager->FindScreen(kScreenMainMenu) != nullptr; }, 400))
        << "the intro hands over to the main menu";
    for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(Frame(60), kStatusOk);
    const std::vector<uint32_t> menu = Screenshot("main_menu");
    ASSERT_FALSE(menu.empty());
    for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{width - 8, 8u}, std::pair{8u, height - 8}})
        EXPECT_TRUE(Near(At(menu, x, y), bookgen::kMenuColour)) << x << "," << y << " " << std::hex << At(menu, x, y);
    EXPECT_EQ(FilesBelow(folders.ExeFolder()), std::vector<std::string>{"data.grp"})
        << "nothing is written beside the executable";
}

}  // namespace
