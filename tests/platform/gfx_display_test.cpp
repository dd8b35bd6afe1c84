// The display system: adapters, modes, capability and format answers, device creation.

#include "platform/gfx_display.h"

#include <gtest/gtest.h>

#include "platform/recording_device.h"

using namespace gfx;

namespace {

// Installs test adapters (and optionally a factory) for one test.
class DisplayTest : public ::testing::Test {
protected:
    // DisplaySystem::SetTestAdapters and SetDeviceFactory are static, so they outlive any one
    // DisplaySystem. Clearing both here keeps one test's fake adapters and counting factory away
    // from later tests, including the last one, which expects the real display.
    void TearDown() override {
        DisplaySystem::SetTestAdapters(std::nullopt);
        DisplaySystem::SetDeviceFactory(nullptr);
    }
};

TEST_F(DisplayTest, StandardAdapterAnswersEveryFormatTheGameAsksAbout) {
    // A single adapter with a 1920x1080, 60 Hz, X8R8G8B8 desktop. Every query below names X8R8G8B8
    // as the adapter format to match it.
    DisplaySystem::SetTestAdapters(std::vector<AdapterInfo>{DisplaySystem::StandardAdapter({1920, 1080, 60, Format::X8R8G8B8})});
    DisplaySystem display;
    ASSERT_EQ(display.GetAdapterCount(), 1u);
    struct Case {
        Format format;
        uint32_t usage;
        ResourceType type;
        int32_t expected;
    };
    // Each row is one CheckDeviceFormat question. The table expects A8R3G3B2 textures to be
    // refused, and R5G6B5 to be refused only as a render target, while both 32-bit formats serve
    // as plain textures and as render targets.
    const Case cases[] = {
        {Format::A8R8G8B8, 0, ResourceType::Texture, kOk},
        {Format::X8R8G8B8, 0, ResourceType::Texture, kOk},
        {Format::R8G8B8, 0, ResourceType::Texture, kOk},
        {Format::R5G6B5, 0, ResourceType::Texture, kOk},
        {Format::X1R5G5B5, 0, ResourceType::Texture, kOk},
        {Format::A1R5G5B5, 0, ResourceType::Texture, kOk},
        {Format::A4R4G4B4, 0, ResourceType::Texture, kOk},
        {Format::A8R3G3B2, 0, ResourceType::Texture, kErrNotAvailable},
        {Format::X4R4G4B4, 0, ResourceType::Texture, kOk},
        {Format::A8R8G8B8, kUsageRenderTarget, ResourceType::Texture, kOk},
        {Format::X8R8G8B8, kUsageRenderTarget, ResourceType::Texture, kOk},
        {Format::R5G6B5, kUsageRenderTarget, ResourceType::Texture, kErrNotAvailable},
        {Format::D32, kUsageDepthStencil, ResourceType::Surface, kOk},
        {Format::D16, kUsageDepthStencil, ResourceType::Surface, kOk},
        {Format::Index16, 0, ResourceType::IndexBuffer, kOk},
        {Format::Index32, 0, ResourceType::IndexBuffer, kOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display.CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, c.usage, c.type, c.format), c.expected)
            << FormatName(c.format) << " usage " << c.usage;
    }
    EXPECT_EQ(display.CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::D32), kOk);
    EXPECT_EQ(display.CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::A8R8G8B8),
              kErrNotAvailable);
    // Counts 2, 3 and 4 must pass and 5 through 16 must be refused, which makes 4 samples the
    // standard adapter's ceiling.
    for (uint32_t samples = 2; samples <= 16; ++samples) {
        EXPECT_EQ(display.CheckDeviceMultiSampleType(0, DeviceType::Hal, Format::X8R8G8B8, true, samples),
                  samples <= 4 ? kOk : kErrNotAvailable)
            << samples;
    }
    // Only adapter 0 exists here. An out-of-range index must answer invalid call, not the
    // not-available answer used for a missing capability.
    EXPECT_EQ(display.CheckDeviceFormat(1, DeviceType::Hal, Format::X8R8G8B8, 0, ResourceType::Texture, Format::A8R8G8B8),
              kErrInvalidCall);
}

TEST_F(DisplayTest, StandardAdapterListsUsualSizesUpToTheDesktopAndTwoDeviceTypes) {
    DisplaySystem::SetTestAdapters(std::vector<AdapterInfo>{DisplaySystem::StandardAdapter({1280, 800, 60, Format::X8R8G8B8})});
    DisplaySystem display;
    bool has1024 = false;
    bool has1280x720 = false;
    // Every mode must fit inside the 1280x800 desktop, yet the list must still hold both 1024x768
    // and 1280x720.
    for (uint32_t i = 0; i < display.GetAdapterModeCount(0); ++i) {
        DisplayMode mode;
        ASSERT_EQ(display.EnumAdapterModes(0, i, &mode), kOk);
        EXPECT_LE(mode.width, 1280u);
        EXPECT_LE(mode.height, 800u);
        has1024 = has1024 || (mode.width == 1024 && mode.height == 768);
        has1280x720 = has1280x720 || (mode.width == 1280 && mode.height == 720);
    }
    EXPECT_TRUE(has1024);
    EXPECT_TRUE(has1280x720);
    DisplayMode desktop;
    ASSERT_EQ(display.GetAdapterDisplayMode(0, &desktop), kOk);
    EXPECT_EQ(desktop.width, 1280u);
    Caps hal;
    Caps ref;
    ASSERT_EQ(display.GetDeviceCaps(0, DeviceType::Hal, &hal), kOk);
    ASSERT_EQ(display.GetDeviceCaps(0, DeviceType::Ref, &ref), kOk);
    // HAL must report hardware transform and lighting and windowed rendering. REF lacks the
    // windowed bit, which is why CheckDeviceType below refuses REF windowed but accepts it full
    // screen.
    EXPECT_NE(hal.devCaps & kDevCapsHwTransformAndLight, 0u);
    EXPECT_NE(hal.caps2 & kCaps2CanRenderWindowed, 0u);
    EXPECT_EQ(ref.caps2 & kCaps2CanRenderWindowed, 0u);
    EXPECT_GE(hal.maxActiveLights, 1u);
    // Only HAL and REF have caps; the software device type answers not available.
    EXPECT_EQ(display.GetDeviceCaps(0, DeviceType::Software, &hal), kErrNotAvailable);
    EXPECT_EQ(display.CheckDeviceType(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, true), kOk);
    EXPECT_EQ(display.CheckDeviceType(0, DeviceType::Ref, Format::X8R8G8B8, Format::X8R8G8B8, true), kErrNotAvailable);
    EXPECT_EQ(display.CheckDeviceType(0, DeviceType::Ref, Format::X8R8G8B8, Format::X8R8G8B8, false), kOk);
}

TEST_F(DisplayTest, ReplacedAdaptersAndFactoryReachDeviceCreation) {
    AdapterInfo a = DisplaySystem::StandardAdapter({1024, 768, 60, Format::X8R8G8B8});
    a.identifier.description = "First";
    AdapterInfo b = DisplaySystem::StandardAdapter({800, 600, 60, Format::R5G6B5});
    b.identifier.description = "Second";
    // The second adapter offers R5G6B5 textures only, so its format answers differ from the first
    // adapter's.
    b.textureFormats = {Format::R5G6B5};
    DisplaySystem::SetTestAdapters(std::vector<AdapterInfo>{a, b});
    DeviceCreateInfo seen;
    int created = 0;
    // The wrapper records the create info and counts calls, then hands off to
    // RecordingDeviceFactory so a working device still comes back.
    DisplaySystem::SetDeviceFactory([&](const DeviceCreateInfo& info, std::unique_ptr<Device>* device) {
        seen = info;
        ++created;
        return RecordingDeviceFactory()(info, device);
    });
    DisplaySystem display;
    ASSERT_EQ(display.GetAdapterCount(), 2u);
    AdapterIdentifier id;
    display.GetAdapterIdentifier(1, 0, &id);
    EXPECT_EQ(id.description, "Second");
    EXPECT_EQ(display.CheckDeviceFormat(1, DeviceType::Hal, Format::R5G6B5, 0, ResourceType::Texture, Format::A8R8G8B8),
              kErrNotAvailable);
    EXPECT_EQ(display.CheckDeviceFormat(1, DeviceType::Hal, Format::R5G6B5, 0, ResourceType::Texture, Format::R5G6B5), kOk);

    PresentParameters pp;
    // backBufferFormat keeps its default, which CreateDevice replaces with adapter 1's R5G6B5
    // desktop format, as checked below.
    pp.windowed = 0;
    pp.backBufferWidth = 800;
    pp.backBufferHeight = 600;
    pp.enableAutoDepthStencil = 1;
    pp.autoDepthStencilFormat = Format::D16;
    std::unique_ptr<Device> device;
    ASSERT_EQ(display.CreateDevice(1, DeviceType::Hal, nullptr, kCreateHardwareVertexProcessing, &pp, &device), kOk);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(seen.adapter, 1u);
    EXPECT_EQ(pp.backBufferFormat, Format::R5G6B5);  // unknown becomes the desktop format
    Surface* back = nullptr;
    device->GetBackBuffer(0, &back);
    SurfaceDesc desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.width, 800u);
    EXPECT_EQ(desc.format, Format::R5G6B5);

    // Refusals: a REF device cannot run windowed; unknown depth format; bad multisample.
    PresentParameters windowed = pp;
    windowed.windowed = 1;
    // Each refusal below is asked of adapter 0. created still reads 1 at the end, so a refused
    // request never reaches the factory.
    EXPECT_EQ(display.CreateDevice(0, DeviceType::Ref, nullptr, kCreateSoftwareVertexProcessing, &windowed, &device),
              kErrNotAvailable);
    PresentParameters badDepth = pp;
    badDepth.autoDepthStencilFormat = Format::A8R8G8B8;
    EXPECT_EQ(display.CreateDevice(0, DeviceType::Hal, nullptr, kCreateHardwareVertexProcessing, &badDepth, &device),
              kErrInvalidCall);
    PresentParameters badSamples = pp;
    // 8 samples exceed the 4 the standard adapter accepts.
    badSamples.multiSampleType = 8;
    EXPECT_EQ(display.CreateDevice(0, DeviceType::Hal, nullptr, kCreateHardwareVertexProcessing, &badSamples, &device),
              kErrInvalidCall);
    // Behaviour flags of 0 ask for neither hardware nor software vertex processing, and
    // CreateDevice must refuse that.
    EXPECT_EQ(display.CreateDevice(0, DeviceType::Hal, nullptr, 0, &pp, &device), kErrInvalidCall);
    EXPECT_EQ(created, 1);
}

TEST_F(DisplayTest, RealDisplayHasAnAdapterOnTheOffscreenDriver) {
    // With no test adapters installed this queries the real display, so it checks only that an
    // adapter, a desktop mode and a mode list exist.
    DisplaySystem display;
    ASSERT_GE(display.GetAdapterCount(), 1u);
    DisplayMode desktop;
    ASSERT_EQ(display.GetAdapterDisplayMode(0, &desktop), kOk);
    EXPECT_GT(desktop.width, 0u);
    EXPECT_GT(display.GetAdapterModeCount(0), 0u);
}

}  // namespace
