// The graphics device: creation from the current display choice, the window style that goes
// with it, and gamma.

#include <cmath>

#include "core/application.h"
#include "core/game_options.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/window.h"

namespace {

// ApplyWindowStyle asks for full screen only when windowStyle equals kFullScreenStyle; any other
// value means a window.
constexpr uint32_t kWindowedStyle = 0x90CA0000u;
constexpr uint32_t kFullScreenStyle = 0x90000000u;

}  // namespace

// Maps an index 0..255 to 16 bits: x = index/255 is raised to 1 - sqrt(x)*brightness and scaled
// into [offset, 65535], with offset = 5000*brightness. At brightness 0 this is the identity, with
// index 255 giving 65535. At 0.5, index 0 gives 2500 and index 255 still gives 65535.
uint16_t GammaRampValue(int32_t index, float brightness) {
    const double x = static_cast<double>(index) / 255.0;
    const double e = 1.0 - std::sqrt(x) * brightness;
    const double y = std::pow(x, e);
    const double offset = 5000.0 * brightness;
    double v = static_cast<double>(RoundToNearest(static_cast<float>((65535.0 - offset) * y))) + offset;
    if (v < 0.0) v = 0.0;
    if (v > 65535.0) v = 65535.0;
    return static_cast<uint16_t>(v);
}

void Application::SetDevice(gfx::Device* newDevice) {
    // The owned device is released only when a different device is given, so passing the owned one
    // back in keeps it alive.
    if (ownedDevice != nullptr && ownedDevice.get() != newDevice) ownedDevice.reset();
    device = newDevice;
    // Caps and present parameters are reset first, so a null device leaves no stale values behind.
    deviceCaps = gfx::Caps{};
    presentParams = gfx::PresentParameters{};
    if (device != nullptr) {
        device->GetDeviceCaps(&deviceCaps);
        presentParams = device->GetPresentParameters();
    }
}

void Application::ReleaseDevice() {
    device = nullptr;
    ownedDevice.reset();
}

void Application::ReadBackBufferDesc() {
    // The description stays zeroed when there is no device or the back buffer cannot be fetched.
    backBufferDesc = gfx::SurfaceDesc{};
    gfx::Surface* backBuffer = nullptr;
    if (device != nullptr && device->GetBackBuffer(0, &backBuffer) == gfx::kOk && backBuffer != nullptr) {
        backBuffer->GetDesc(&backBufferDesc);
    }
}

void Application::ReadClientRect() {
    if (window == nullptr) return;
    const platform::WindowSize size = window->ClientSize();
    clientWidth = size.width;
    clientHeight = size.height;
}

bool Application::ApplyWindowStyle() {
    // With no window nothing can refuse the style, so it counts as applied. The client size is
    // read back afterwards, so clientWidth and clientHeight hold what the window reports rather
    // than what was asked for.
    if (window == nullptr) return true;
    window->SetClientSize(width, height);
    const bool applied = window->SetFullscreen(windowStyle == kFullScreenStyle);
    ReadClientRect();
    return applied;
}

void Application::FallBackToWindowMode() {
    fullScreen = 0;
    windowStyle = kWindowedStyle;
    // The size a start in window mode chooses, so that the next start opens the same window.
    ChooseSizeForMode();
    DisplayChoice choice;
    // If no mode fits, the indices stay as they were and the retried CreateDevice uses them in
    // window mode.
    if (ChooseDisplayMode(&choice) != 0) {
        adapterIndex = choice.adapter;
        deviceIndex = choice.device;
        modeIndex = choice.mode;
    }
    // The options remember the window, so that the next start does not ask again.
    g_GameOptions.CaptureDisplaySettings();
}

int32_t Application::CreateDevice() {
    const DeviceRecord* deviceRecord = CurrentDevice();
    const ModeRecord* mode = CurrentMode();
    // The adapter lookup below relies on CurrentDevice having already checked adapterIndex against
    // adapters.
    if (displaySystem == nullptr || deviceRecord == nullptr || mode == nullptr) return kStatusFail;
    const AdapterRecord& adapter = *adapters[static_cast<size_t>(adapterIndex)];
    const gfx::DeviceType type = deviceRecord->deviceType;
    const uint32_t ordinal = static_cast<uint32_t>(adapterIndex);

    presentParams = gfx::PresentParameters{};
    presentParams.windowed = fullScreen == 0 ? 1 : 0;
    presentParams.backBufferCount = 1;
    // Takes the highest sample count from 16 down to 2 that the display accepts. If none is
    // accepted, multiSampleType keeps its reset value.
    for (uint32_t samples = 16; samples >= 2; --samples) {
        if (displaySystem->CheckDeviceMultiSampleType(ordinal, type, mode->format,
                                                      presentParams.windowed != 0, samples) == gfx::kOk) {
            presentParams.multiSampleType = samples;
            break;
        }
    }
    presentParams.swapEffect = gfx::SwapEffect::Discard;
    presentParams.enableAutoDepthStencil = 1;
    presentParams.autoDepthStencilFormat = mode->depthStencilFormat;
    presentParams.deviceWindow = window != nullptr ? window->NativeHandle() : nullptr;
    width = static_cast<int32_t>(mode->width);
    height = static_cast<int32_t>(mode->height);
    // 1280x720 (ratio 1.78) counts as wide; 1024x768 (ratio 1.33) does not.
    wideScreen = static_cast<float>(width) / static_cast<float>(height) > 1.5f ? 1 : 0;
    presentParams.backBufferWidth = mode->width;
    presentParams.backBufferHeight = mode->height;
    if (fullScreen == 0) {
        // A window's back buffer takes the desktop format; a full screen takes the mode's own
        // format.
        presentParams.backBufferFormat = adapter.desktopMode.format;
    } else {
        windowStyle = kFullScreenStyle;
        if (!ApplyWindowStyle()) {
            // The display refused the full screen, even one the window made itself: a window.
            FallBackToWindowMode();
            // FallBackToWindowMode cleared fullScreen, so this retry takes the window branch and
            // cannot come back here.
            return CreateDevice();
        }
        presentParams.backBufferFormat = mode->format;
    }

    const int32_t result = displaySystem->CreateDevice(ordinal, type, presentParams.deviceWindow,
                                                       mode->behaviorFlags, &presentParams, &ownedDevice);
    if (result < 0 || ownedDevice == nullptr) {
        ReleaseDevice();
        // Only a failed HAL device is retried. A failing reference device returns here, so there
        // is at most one such retry.
        if (type != gfx::DeviceType::Hal) return result < 0 ? result : kStatusFail;
        // Once more as the reference device of the first adapter, in the closest mode.
        adapterIndex = 0;
        const AdapterRecord& first = *adapters.front();
        for (size_t d = 0; d < first.devices.size(); ++d) {
            const DeviceRecord& ref = *first.devices[d];
            if (ref.deviceType != gfx::DeviceType::Ref || ref.modes.empty()) continue;
            // Picks the reference device's mode with the same size and format, then one with the
            // same size. Failing both, it takes the last mode, which is the largest after the sort
            // in Enumerate.
            const ModeRecord wanted = *mode;
            int32_t chosen = -1;
            for (size_t m = 0; m < ref.modes.size() && chosen < 0; ++m) {
                const ModeRecord& r = *ref.modes[m];
                if (r.width == wanted.width && r.height == wanted.height && r.format == wanted.format) {
                    chosen = static_cast<int32_t>(m);
                }
            }
            for (size_t m = 0; m < ref.modes.size() && chosen < 0; ++m) {
                const ModeRecord& r = *ref.modes[m];
                if (r.width == wanted.width && r.height == wanted.height) chosen = static_cast<int32_t>(m);
            }
            if (chosen < 0) chosen = static_cast<int32_t>(ref.modes.size()) - 1;
            deviceIndex = static_cast<int32_t>(d);
            modeIndex = chosen;
            return CreateDevice();
        }
        return result < 0 ? result : kStatusFail;
    }

    // device borrows from ownedDevice, which keeps ownership.
    device = ownedDevice.get();
    clearColor = GetClearColor();
    device->Clear(0, nullptr, gfx::kClearTarget, clearColor, 1.0f, 0);
    // A full screen had its style applied before creation; a window gets its style now.
    if (fullScreen == 0) {
        windowStyle = kWindowedStyle;
        ApplyWindowStyle();
    }
    device->GetDeviceCaps(&deviceCaps);
    behaviorFlags = mode->behaviorFlags;
    ReadBackBufferDesc();
    // Called after the caps are read, since ApplyGamma tests caps2.
    ApplyGamma();
    return kStatusOk;
}

int32_t Application::ApplyGamma() {
    if (device == nullptr) return kStatusFail;
    // Full screen without gamma support is left alone but reported as success. A window always
    // gets brightness 0, which gives the identity ramp.
    if ((deviceCaps.caps2 & gfx::kCaps2FullScreenGamma) == 0 && fullScreen != 0) return kStatusOk;
    const float brightness = fullScreen != 0 ? g_GameOptions.brightness : 0.0f;
    gfx::GammaRamp ramp;
    for (int32_t i = 0; i < 256; ++i) {
        const uint16_t value = GammaRampValue(i, brightness);
        ramp.red[static_cast<size_t>(i)] = value;
        ramp.green[static_cast<size_t>(i)] = value;
        ramp.blue[static_cast<size_t>(i)] = value;
    }
    const bool calibrate = (deviceCaps.caps2 & gfx::kCaps2CanCalibrateGamma) != 0;
    device->SetGammaRamp(calibrate ? gfx::kGammaCalibrate : gfx::kGammaNoCalibration, ramp);
    return kStatusOk;
}

int32_t Application::GetMaxActiveLights() const {
    // Never below 1, even when the caps report no lights.
    return deviceCaps.maxActiveLights > 0 ? static_cast<int32_t>(deviceCaps.maxActiveLights) : 1;
}

// No render states are set here; the call always succeeds.
int32_t Application::OnInitRenderStates() {
    return kStatusOk;
}
