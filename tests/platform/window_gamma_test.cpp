// The window's gamma ramp on a stand-in display: the game's ramp only while full screen, the
// desktop's ramp back when the window leaves full screen or the owner goes.

#include "platform/window_gamma.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "gfx_test_support.h"

namespace {

gfx::GammaRamp Ramp(uint16_t step, uint16_t offset = 0) {
    gfx::GammaRamp ramp;
    for (size_t i = 0; i < 256; ++i) {
        const auto value = static_cast<uint16_t>(offset + step * i);
        ramp.red[i] = value;
        ramp.green[i] = value;
        ramp.blue[i] = static_cast<uint16_t>(value / 2);
    }
    return ramp;
}

bool Same(const gfx::GammaRamp& a, const gfx::GammaRamp& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The display's ramp for the window: the desktop's until something is written.
struct StandInDisplay {
    gfx::GammaRamp shown = Ramp(200, 300);
    bool readable = true;
    bool writable = true;
    int reads = 0;
    std::vector<gfx::GammaRamp> writes;

    platform::WindowGamma Gamma() {
        return platform::WindowGamma(
            [this](gfx::GammaRamp* ramp) {
                ++reads;
                if (readable) *ramp = shown;
                return readable;
            },
            [this](const gfx::GammaRamp& ramp) {
                writes.push_back(ramp);
                shown = ramp;  // a refused write may still have reached the display in part
                return writable;
            });
    }
};

const gfx::GammaRamp kDesktop = Ramp(200, 300);
const gfx::GammaRamp kBright = Ramp(250, 2000);
const gfx::GammaRamp kBrighter = Ramp(255, 4000);

TEST(WindowGamma, TheGameRampShowsOnlyInFullScreenAndLeavingItPutsTheDesktopsBack) {
    StandInDisplay display;
    platform::WindowGamma gamma = display.Gamma();
    gamma.Show(kBright, false);
    EXPECT_TRUE(display.writes.empty()) << "a window leaves the desktop's ramp alone";

    gamma.Show(kBright, true);
    EXPECT_TRUE(Same(display.shown, kBright));
    gamma.Show(kBrighter, true);
    EXPECT_TRUE(Same(display.shown, kBrighter));
    EXPECT_EQ(display.reads, 1) << "the desktop's ramp is read once, before the game's first";

    gamma.Show(kBright, false);
    EXPECT_TRUE(Same(display.shown, kDesktop)) << "leaving full screen";
    EXPECT_FALSE(gamma.Changed());
    const size_t writes = display.writes.size();
    gamma.Show(kBrighter, false);
    EXPECT_EQ(display.writes.size(), writes) << "new ramps in a window are not shown";

    gamma.Show(kBrighter, true);
    EXPECT_TRUE(Same(display.shown, kBrighter)) << "back in full screen";
    gamma.Restore();
    EXPECT_TRUE(Same(display.shown, kDesktop));
}

TEST(WindowGamma, GoingAwayInFullScreenPutsTheDesktopsRampBack) {
    StandInDisplay display;
    {
        platform::WindowGamma gamma = display.Gamma();
        gamma.Show(kBright, true);
        ASSERT_TRUE(Same(display.shown, kBright));
    }
    EXPECT_TRUE(Same(display.shown, kDesktop));

    // A display that refuses the ramp may have taken part of it: the desktop's goes back anyway.
    StandInDisplay refusing;
    refusing.writable = false;
    {
        platform::WindowGamma gamma = refusing.Gamma();
        gamma.Show(kBright, true);
    }
    ASSERT_EQ(refusing.writes.size(), 2u);
    EXPECT_TRUE(Same(refusing.writes.back(), kDesktop));
}

TEST(WindowGamma, ADesktopRampThatCannotBeReadIsNeverChanged) {
    StandInDisplay display;
    display.readable = false;
    {
        platform::WindowGamma gamma = display.Gamma();
        gamma.Show(kBright, true);
        gamma.Show(kBright, false);
        EXPECT_FALSE(gamma.Changed());
    }
    EXPECT_TRUE(display.writes.empty());
}

// Through SDL on the offscreen driver, which keeps no ramp of its own: the window's ramp as SDL
// reports it stays the desktop's, before, while and after the game asks for its own.
TEST(WindowGamma, OnTheOffscreenDriverTheWindowKeepsTheDesktopsRamp) {
    gfxtest::TestWindow window(64, 48);
    auto* sdl = static_cast<SDL_Window*>(window.get());
    ASSERT_NE(sdl, nullptr);
    gfx::GammaRamp before;
    ASSERT_EQ(SDL_GetWindowGammaRamp(sdl, before.red.data(), before.green.data(), before.blue.data()), 0);
    const auto reported = [&] {
        gfx::GammaRamp now;
        EXPECT_EQ(SDL_GetWindowGammaRamp(sdl, now.red.data(), now.green.data(), now.blue.data()), 0);
        return now;
    };
    {
        platform::WindowGamma gamma(sdl);
        gamma.Show(kBright, true);
        EXPECT_TRUE(Same(reported(), before));
        gamma.Show(kBright, false);
        gamma.Show(kBrighter, true);
    }
    EXPECT_TRUE(Same(reported(), before));
}

}  // namespace
