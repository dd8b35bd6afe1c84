// The window size, the enumeration of faked adapters, the display-mode search and the gamma
// ramp, without a window or a real device.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"

namespace {

using gfx::DisplayMode;
using gfx::Format;

// ---- Window size --------------------------------------------------------------------------

struct SizeCase {
    // The first four fields are inputs, the faked screen and the two stored options; width, height
    // and wide are what the application should report after ChooseWindowSize.
    int32_t screenWidth;
    int32_t screenHeight;
    // Any non-zero value, including the -1 used for no stored choice, is expected to count as full
    // screen, which is why the last check compares against c.fullScreenOption != 0.
    int32_t fullScreenOption;
    int32_t lowDetailOption;
    int32_t width;
    int32_t height;
    int32_t wide;
};

class WindowSizeTest : public AppTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WindowSizeTest, ChoosesTheSizeBeforeTheModeSearch) {
    const SizeCase& c = GetParam();
    // The screen and options are set before MakeApp since construction already settles a size;
    // ChooseWindowSize is then called so each row checks that call's result.
    UseScreen(c.screenWidth, c.screenHeight);
    g_GameOptions.fullScreen = c.fullScreenOption;
    g_GameOptions.lowDetail = c.lowDetailOption;
    Application& application = MakeApp();
    application.ChooseWindowSize();
    EXPECT_EQ(application.GetWidth(), c.width);
    EXPECT_EQ(application.GetHeight(), c.height);
    EXPECT_EQ(application.IsWideScreen(), c.wide);
    // Low detail is passed through unchanged, while the full-screen flag is reduced to 0 or 1.
    EXPECT_EQ(application.IsLowDetail(), c.lowDetailOption);
    EXPECT_EQ(application.IsFullscreen(), c.fullScreenOption != 0 ? 1 : 0);
}

// 1920 / 1080 is about 1.78, above 3:2, so full screen goes to 1280 x 720. 1280 / 854 is about
// 1.499 and 1200 / 800 is exactly 1.5, so both get 1024 x 768. Windowed rows are never wide here,
// and both low-detail rows give 800 x 600.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowSizeTest,
    ::testing::Values(SizeCase{1920, 1080, 1, 0, 1280, 720, 1},   // wide full screen
                      SizeCase{1920, 1080, 0, 0, 1024, 768, 0},   // a window is never wide
                      SizeCase{1024, 600, 1, 0, 1024, 600, 1},    // the netbook keeps its size
                      SizeCase{1280, 854, 1, 0, 1024, 768, 0},    // just below 3:2
                      SizeCase{1200, 800, 1, 0, 1024, 768, 0},    // exactly 3:2 is not wide
                      SizeCase{800, 480, 0, 0, 800, 600, 0},      // the minimum wins over the screen
                      SizeCase{800, 480, 1, 0, 1280, 720, 1},     // ... but the wide rule over both
                      SizeCase{1920, 1080, -1, 0, 1280, 720, 1},  // no stored choice: full screen
                      SizeCase{1920, 1080, 1, 1, 800, 600, 0},    // low detail
                      SizeCase{1024, 768, 0, 1, 800, 600, 0}));

// Only MakeApp runs here, with no ChooseWindowSize call, so the sizes checked come from
// construction alone.
TEST_F(AppTest, ConstructionClampsToTheScreenAndTakesTheWideSize) {
    UseScreen(1920, 1080);
    EXPECT_EQ(MakeApp().GetWidth(), 1280);
    EXPECT_EQ(app->GetHeight(), 720);
    UseScreen(1024, 600);
    EXPECT_EQ(MakeApp().GetWidth(), 1024);
    EXPECT_EQ(app->GetHeight(), 600);
    UseScreen(640, 480);
    EXPECT_EQ(MakeApp().GetWidth(), 800);
    EXPECT_EQ(app->GetHeight(), 600);
}

// ---- Enumeration and the mode search --------------------------------------------------------

// An adapter with exactly these modes, a HAL device that renders windowed and a REF that
// does not.
gfx::AdapterInfo AdapterWithModes(std::vector<DisplayMode> modes, DisplayMode desktop) {
    // Depth formats and device types come from StandardAdapter and only the mode list is replaced,
    // so the desktop mode need not be among the listed modes.
    gfx::AdapterInfo adapter = gfx::DisplaySystem::StandardAdapter(desktop);
    adapter.modes = std::move(modes);
    return adapter;
}

// Brace order follows DisplayMode: width, height, refresh, format.
DisplayMode Mode(uint32_t w, uint32_t h, Format format, uint32_t refresh = 60) {
    return DisplayMode{w, h, refresh, format};
}

class DisplayModeTest : public AppTest {
  protected:
    // The display system must be created before enumeration, and both must succeed before a test
    // reads Adapters(); EXPECT lets the test still report its own checks if either fails.
    Application& Enumerated(std::vector<gfx::AdapterInfo> adapters) {
        UseRecordingDisplay(std::move(adapters));
        Application& application = MakeApp();
        EXPECT_EQ(application.CreateDisplaySystem(), kStatusOk);
        EXPECT_EQ(application.Enumerate(), kStatusOk);
        return application;
    }
    // Each mode becomes width x height / format, with the format as its integer enum value, so one
    // list comparison shows both order and duplicates.
    static std::vector<std::string> ModesOf(const DeviceRecord& device) {
        std::vector<std::string> out;
        for (const auto& m : device.modes) {
            out.push_back(std::to_string(m->width) + "x" + std::to_string(m->height) + "/" +
                          std::to_string(static_cast<int>(m->format)));
        }
        return out;
    }
};

TEST_F(DisplayModeTest, ListsEachAcceptedModeOnceInSizeOrder) {
    const DisplayMode desktop = Mode(1024, 768, Format::X8R8G8B8);
    // Seven modes go in: 1024 x 768 X8R8G8B8 at 60 and 75 Hz, 640 x 480, an Unknown-format 1280 x
    // 1024, and 800 x 600 and 1024 x 768 in two formats each. Four come out, sorted by size.
    Application& application =
        Enumerated({AdapterWithModes({Mode(1024, 768, Format::X8R8G8B8, 60), Mode(800, 600, Format::R5G6B5),
                                      Mode(640, 480, Format::X8R8G8B8), Mode(1024, 768, Format::X8R8G8B8, 75),
                                      Mode(800, 600, Format::X8R8G8B8), Mode(1280, 1024, Format::Unknown),
                                      Mode(1024, 768, Format::R5G6B5)},
                                     desktop)});
    ASSERT_EQ(application.Adapters().size(), 1u);
    const AdapterRecord& adapter = *application.Adapters()[0];
    ASSERT_EQ(adapter.devices.size(), 2u);
    EXPECT_EQ(adapter.devices[0]->name, "HAL Device");
    EXPECT_EQ(adapter.devices[1]->name, "REF Device");
    // Refresh rates are not told apart; 640 x 480 and modes without 16 bits are left out.
    EXPECT_EQ(ModesOf(*adapter.devices[0]),
              (std::vector<std::string>{"800x600/22", "800x600/23", "1024x768/22", "1024x768/23"}));
    EXPECT_EQ(adapter.devices[0]->canRunWindowed, 1);
    EXPECT_EQ(adapter.devices[1]->canRunWindowed, 0);
    // Pure devices are refused: hardware vertex processing with the best depth format.
    EXPECT_EQ(adapter.devices[0]->modes[0]->behaviorFlags, gfx::kCreateHardwareVertexProcessing);
    EXPECT_EQ(adapter.devices[0]->modes[0]->depthStencilFormat, Format::D32);
    // The REF device is expected to get software vertex processing instead.
    EXPECT_EQ(adapter.devices[1]->modes[0]->behaviorFlags, gfx::kCreateSoftwareVertexProcessing);
}

// One adapter has no depth formats and one lists only 640 x 480, which enumeration drops, leaving
// it no modes; only the D16 adapter survives, as adapter 0.
TEST_F(DisplayModeTest, AnAdapterWithoutDepthFormatsOrModesIsLeftOut) {
    gfx::AdapterInfo noDepth = Adapter(1024, 768);
    noDepth.depthFormats = {};
    gfx::AdapterInfo onlyD16 = Adapter(1024, 768);
    onlyD16.depthFormats = {Format::D16};
    gfx::AdapterInfo small =
        AdapterWithModes({Mode(640, 480, Format::X8R8G8B8)}, Mode(640, 480, Format::X8R8G8B8));
    Application& application = Enumerated({noDepth, onlyD16, small});
    ASSERT_EQ(application.Adapters().size(), 1u);
    EXPECT_EQ(application.Adapters()[0]->devices[0]->modes[0]->depthStencilFormat, Format::D16);

    // The Enumerated helper is bypassed because it expects success, and with no usable adapter
    // Enumerate fails.
    UseRecordingDisplay({noDepth});
    Application& none = MakeApp();
    ASSERT_EQ(none.CreateDisplaySystem(), kStatusOk);
    EXPECT_EQ(none.Enumerate(), kStatusFail);
}

// A 1280 x 1024 screen is not wider than 3:2, so the window is 1024 x 768 and both such modes
// qualify. The search must take X8R8G8B8 although R5G6B5 is listed first.
TEST_F(DisplayModeTest, PrefersTheFirstFormatPassThatHasTheSize) {
    const DisplayMode desktop = Mode(1280, 1024, Format::X8R8G8B8);
    Application& application =
        Enumerated({AdapterWithModes({Mode(1024, 768, Format::R5G6B5), Mode(1024, 768, Format::X8R8G8B8),
                                      Mode(1280, 1024, Format::X8R8G8B8)},
                                     desktop)});
    UseScreen(1280, 1024);
    application.ChooseWindowSize();
    DisplayChoice choice;
    ASSERT_EQ(application.ChooseDisplayMode(&choice), 1);
    // choice.mode indexes the mode list of adapter 0's first device.
    const ModeRecord& mode = *application.Adapters()[0]->devices[0]->modes[static_cast<size_t>(choice.mode)];
    EXPECT_EQ(mode.format, Format::X8R8G8B8) << "the format-22 pass comes before the format-23 pass";
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(choice.fullScreen, 0);
}

// Both screens are made wide but no 1280 x 720 mode exists, so the search must fall back to a
// listed size, clear the wide flag and stay full screen. The 1152 x 720 screen falls back to 800 x
// 600 even though 1024 x 768 is listed.
TEST_F(DisplayModeTest, AWideScreenWithoutAWideModeFallsBack) {
    struct Case {
        uint32_t screenWidth, screenHeight;
        uint32_t fallbackWidth, fallbackHeight;
    };
    for (const Case& c : {Case{1920, 1080, 1024, 768}, Case{1152, 720, 800, 600}}) {
        const DisplayMode desktop = Mode(c.screenWidth, c.screenHeight, Format::X8R8G8B8);
        Application& application = Enumerated({AdapterWithModes(
            {Mode(800, 600, Format::X8R8G8B8), Mode(1024, 768, Format::X8R8G8B8), desktop}, desktop)});
        UseScreen(static_cast<int32_t>(c.screenWidth), static_cast<int32_t>(c.screenHeight));
        // Full screen is needed because a window is never made wide.
        g_GameOptions.fullScreen = 1;
        application.ChooseWindowSize();
        ASSERT_EQ(application.IsWideScreen(), 1);
        DisplayChoice choice;
        ASSERT_EQ(application.ChooseDisplayMode(&choice), 1) << c.screenWidth;
        EXPECT_EQ(application.GetWidth(), static_cast<int32_t>(c.fallbackWidth));
        EXPECT_EQ(application.GetHeight(), static_cast<int32_t>(c.fallbackHeight));
        EXPECT_EQ(application.IsWideScreen(), 0);
        EXPECT_EQ(choice.fullScreen, 1);
    }
}

TEST_F(DisplayModeTest, WindowModePassesOverADeviceThatCannotRenderInAWindow) {
    // The HAL device lacks 1024 x 768; only the REF device has it, and it cannot draw windowed.
    gfx::AdapterInfo adapter =
        AdapterWithModes({Mode(800, 600, Format::X8R8G8B8), Mode(1024, 768, Format::R5G6B5)},
                         Mode(1280, 1024, Format::X8R8G8B8));
    gfx::AdapterInfo refOnly = adapter;
    // Erasing the first device type drops HAL, so the only device left, index 0, is REF.
    refOnly.deviceTypes.erase(refOnly.deviceTypes.begin());
    Application& application = Enumerated({refOnly});
    UseScreen(1280, 1024);
    application.ChooseWindowSize();
    DisplayChoice choice;
    EXPECT_EQ(application.ChooseDisplayMode(&choice), 0) << "no device that runs windowed has the size";
    EXPECT_EQ(application.CanRunWindowed(0, 0), 0);

    // After switching to full screen, ChooseWindowSize runs again before the search, and the REF
    // device then qualifies.
    g_GameOptions.fullScreen = 1;
    application.ChooseWindowSize();
    ASSERT_EQ(application.ChooseDisplayMode(&choice), 1);
    EXPECT_EQ(choice.device, 0);
    EXPECT_EQ(choice.fullScreen, 1);
}

// LoadDisplaySettings checks the stored adapter, device and mode indices against the enumerated
// lists and the current size; every call below returns 0.
TEST_F(DisplayModeTest, StoredSettingsAreCheckedAgainstTheLists) {
    Application& application = Enumerated({Adapter(1024, 768)});
    application.ChooseWindowSize();
    DisplayChoice choice;
    g_GameOptions.adapter = 0;
    g_GameOptions.device = 1;  // the REF device cannot draw in a window
    g_GameOptions.mode = 0;
    g_GameOptions.fullScreen = 0;
    EXPECT_EQ(application.LoadDisplaySettings(&choice), 0) << "mode 0 is 800 x 600, not the current size";
    // Though the load fails, choice.fullScreen is already 1, because the stored windowed option
    // gives way to a device that cannot draw in a window.
    EXPECT_EQ(choice.fullScreen, 1);
    g_GameOptions.mode = 99;
    EXPECT_EQ(application.LoadDisplaySettings(&choice), 0);
    g_GameOptions.adapter = -1;
    EXPECT_EQ(application.LoadDisplaySettings(&choice), 0);
    EXPECT_EQ(application.LoadDisplaySettings(nullptr), 0);
}

TEST_F(AppTest, DisplayFormatFallsBackWithoutAChoice) {
    Application& application = MakeApp();
    // With no mode chosen yet the format falls back to A8R8G8B8; a null or default-constructed
    // mode is refused.
    EXPECT_EQ(application.GetDisplayFormat(), Format::A8R8G8B8);
    gfx::DisplayMode none;
    EXPECT_EQ(application.AcceptDisplayMode(nullptr), 0);
    EXPECT_EQ(application.AcceptDisplayMode(&none), 0);
    const DisplayMode ok = Mode(800, 600, Format::R5G6B5);
    EXPECT_EQ(application.AcceptDisplayMode(&ok), 1);
    // The pure-device flag is refused here, with null caps and hardware vertex processing.
    EXPECT_EQ(application.AcceptDevice(nullptr, gfx::kCreatePureDevice | gfx::kCreateHardwareVertexProcessing,
                                       Format::X8R8G8B8),
              0);
}

// ---- Gamma ------------------------------------------------------------------------------

TEST(GammaRamp, BrightnessLiftsBlackAndBendsTheMiddle) {
    // At brightness 0 each entry is 65535 x i / 255, so index 0 maps to 0 and 255 to 65535.
    EXPECT_EQ(GammaRampValue(0, 0.0f), 0);
    EXPECT_EQ(GammaRampValue(255, 0.0f), 65535);
    EXPECT_EQ(GammaRampValue(128, 0.0f), 32896);  // 65535 x 128 / 255, rounded
    EXPECT_EQ(GammaRampValue(0, 0.3f), 1500);
    EXPECT_EQ(GammaRampValue(255, 0.3f), 65535);
    // The brightness must raise every inner entry, and the brightened ramp must never fall from
    // one index to the next.
    for (int32_t i = 1; i < 255; ++i) {
        EXPECT_GT(GammaRampValue(i, 0.3f), GammaRampValue(i, 0.0f)) << i;
        EXPECT_GE(GammaRampValue(i, 0.3f), GammaRampValue(i - 1, 0.3f)) << i;
    }
    // Brightness beyond the slider's range stays within the 16-bit entries.
    EXPECT_EQ(GammaRampValue(0, 20.0f), 65535);
    // A large negative brightness clamps to 0 rather than wrapping.
    EXPECT_EQ(GammaRampValue(128, -20.0f), 0);
}

class GammaTest : public AppTest {
  protected:
    // Sets the option, builds an application with its window size chosen, gives it a recording
    // device whose caps differ from the standard ones only in caps2, runs ApplyGamma, and returns
    // the device's resulting ramp.
    gfx::GammaRamp Apply(int32_t fullScreenOption, uint32_t caps2) {
        g_GameOptions.fullScreen = fullScreenOption;
        Application& application = MakeApp();
        application.ChooseWindowSize();
        gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
        caps.caps2 = caps2;
        device = gfx::CreateRecordingDevice(gfx::PresentParameters{}, caps);
        // The application gets a raw pointer; the fixture's unique_ptr owns the device.
        application.SetDevice(device.get());
        EXPECT_EQ(application.ApplyGamma(), kStatusOk);
        gfx::GammaRamp ramp;
        device->GetGammaRamp(&ramp);
        return ramp;
    }
    // Keeps only SetGammaRamp calls from the device's log, showing whether ApplyGamma wrote a ramp
    // at all.
    std::vector<std::string> GammaCalls() const {
        std::vector<std::string> out;
        for (const auto& call : device->GetCallLog()) {
            if (call.name == "SetGammaRamp") out.push_back(call.args);
        }
        return out;
    }
    // The device is detached before it is destroyed so the application holds no pointer to freed
    // memory; the base TearDown runs last.
    void TearDown() override {
        if (app) app->SetDevice(nullptr);
        device.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<gfx::Device> device;
};

TEST_F(GammaTest, FullScreenUsesTheBrightness) {
    // With full-screen gamma support the ramp matches GammaRampValue at brightness 0.3 and is set
    // by one call.
    const gfx::GammaRamp ramp = Apply(1, gfx::kCaps2FullScreenGamma);
    EXPECT_EQ(ramp.red[0], 1500);
    EXPECT_EQ(ramp.green[0], 1500);
    EXPECT_EQ(ramp.blue[255], 65535);
    EXPECT_EQ(ramp.red[100], GammaRampValue(100, 0.3f));
    ASSERT_EQ(GammaCalls().size(), 1u);
}

TEST_F(GammaTest, WindowModeIgnoresTheBrightness) {
    // A window with no gamma caps still gets one call, with the brightness-0 straight line.
    const gfx::GammaRamp ramp = Apply(0, 0);
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.red[128], 32896);
    EXPECT_EQ(GammaCalls().size(), 1u);
}

TEST_F(GammaTest, FullScreenWithoutGammaSupportLeavesTheRampAlone) {
    // Without the cap, ApplyGamma still succeeds, which Apply checks, yet sets no ramp.
    Apply(1, 0);
    EXPECT_TRUE(GammaCalls().empty());
}

TEST_F(GammaTest, NoDeviceFails) {
    // Without SetDevice there is no device, so ApplyGamma fails.
    Application& application = MakeApp();
    EXPECT_EQ(application.ApplyGamma(), kStatusFail);
}

}  // namespace
