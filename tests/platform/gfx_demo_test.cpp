// Runs the gfx_demo tool (built beside the tests) and checks the PNG it writes, decoded by
// ImageMagick.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"

namespace {

std::filesystem::path DemoTool() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path().parent_path() / "tools" / "gfx_demo";
}

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(GfxDemo, WritesAFrameWithTheExpectedSceneAndOverlays) {
    const auto tool = DemoTool();
    if (tool.empty() || !std::filesystem::exists(tool)) GTEST_SKIP() << "gfx_demo not built";
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    const std::string png = (dir.Path() / "frame.png").string();
    const std::string raw = (dir.Path() / "frame.rgb").string();
    ASSERT_EQ(std::system(("'" + tool.string() + "' '" + png + "' > /dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("/usr/bin/convert '" + png + "' -depth 8 'rgb:" + raw + "'").c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr int kW = 640;
    constexpr int kH = 480;
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kW * kH * 3));
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kW + x) * 3;
        return Rgb{bytes[i], bytes[i + 1], bytes[i + 2]};
    };
    const Rgb background{0x20, 0x30, 0x40};
    EXPECT_TRUE(Near(at(5, 5), background, 0));
    EXPECT_TRUE(Near(at(630, 470), background, 0));
    // Half-transparent black panel over the background, its edges on whole pixels.
    EXPECT_TRUE(Near(at(120, 70), Rgb{0x10, 0x18, 0x20}, 1));
    EXPECT_TRUE(Near(at(20, 20), Rgb{0x10, 0x18, 0x20}, 1));
    EXPECT_TRUE(Near(at(19, 20), background, 0));
    EXPECT_TRUE(Near(at(220, 70), background, 0));
    // The sprite's texels, 16 pixels each: (0,0) blue, (3,0) red and blue, (0,3) green and blue.
    EXPECT_TRUE(Near(at(408, 48), Rgb{0, 0, 255}, 0));
    EXPECT_TRUE(Near(at(456, 48), Rgb{240, 0, 165}, 0));
    EXPECT_TRUE(Near(at(408, 96), Rgb{0, 240, 165}, 0));
    // Additive glow: background plus half of orange.
    EXPECT_TRUE(Near(at(90, 390), Rgb{0x20 + 128, 0x30 + 64, 0x40}, 2));
    // The cube: lit and textured in the middle, its silhouette well inside the frame.
    const Rgb centre = at(320, 240);
    EXPECT_GT(centre.r, 150);
    EXPECT_FALSE(Near(centre, background, 10));
    EXPECT_TRUE(Near(at(320, 60), background, 0));
    EXPECT_TRUE(Near(at(320, 420), background, 0));
    // The face towards the light (right, front) is brighter than the side face (left).
    const Rgb lit = at(360, 250);
    const Rgb side = at(240, 250);
    EXPECT_GT(lit.r + lit.g + lit.b, side.r + side.g + side.b);
}

}  // namespace
