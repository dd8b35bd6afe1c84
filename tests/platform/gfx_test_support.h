#pragma once
// Helpers of the graphics-device tests: an SDL window with a GL device, vertex records of the
// game's formats, and row-vector matrices built the way the game builds them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/window.h"

namespace gfxtest {

struct ScreenVertex {  // 0x144
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

struct LitVertex {  // 0x112
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(LitVertex) == 32);

struct ColoredVertex {  // 0x142
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ColoredVertex) == 24);

inline gfx::Vec3 Sub(gfx::Vec3 a, gfx::Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline gfx::Vec3 Cross(gfx::Vec3 a, gfx::Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(gfx::Vec3 a, gfx::Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline gfx::Vec3 Normalize(gfx::Vec3 a) {
    const float l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Right-handed look-at for row vectors.
inline gfx::Matrix LookAtRH(gfx::Vec3 eye, gfx::Vec3 at, gfx::Vec3 up) {
    const gfx::Vec3 z = Normalize(Sub(eye, at));
    const gfx::Vec3 x = Normalize(Cross(up, z));
    const gfx::Vec3 y = Cross(z, x);
    gfx::Matrix m;
    m.m[0][0] = x.x; m.m[0][1] = y.x; m.m[0][2] = z.x; m.m[0][3] = 0;
    m.m[1][0] = x.y; m.m[1][1] = y.y; m.m[1][2] = z.y; m.m[1][3] = 0;
    m.m[2][0] = x.z; m.m[2][1] = y.z; m.m[2][2] = z.z; m.m[2][3] = 0;
    m.m[3][0] = -Dot(x, eye); m.m[3][1] = -Dot(y, eye); m.m[3][2] = -Dot(z, eye); m.m[3][3] = 1;
    return m;
}

// Right-handed perspective projection for row vectors, depth 0..1.
inline gfx::Matrix PerspectiveFovRH(float fovY, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovY / 2);
    const float xs = ys / aspect;
    gfx::Matrix m;
    m.m[0][0] = xs; m.m[0][1] = 0; m.m[0][2] = 0; m.m[0][3] = 0;
    m.m[1][0] = 0; m.m[1][1] = ys; m.m[1][2] = 0; m.m[1][3] = 0;
    m.m[2][0] = 0; m.m[2][1] = 0; m.m[2][2] = zf / (zn - zf); m.m[2][3] = -1;
    m.m[3][0] = 0; m.m[3][1] = 0; m.m[3][2] = zn * zf / (zn - zf); m.m[3][3] = 0;
    return m;
}

// A hidden window of the window system, for a GL device.
class TestWindow {
public:
    TestWindow(int width, int height) {
        platform::WindowOptions options;
        options.visible = false;
        window = platform::CreateWindow("gfx test", width, height, options);
    }
    ~TestWindow() {
        if (window) platform::DestroyWindow(window);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    // The native window the device draws into; null when no window could be made.
    void* get() const { return window ? window->NativeHandle() : nullptr; }
    platform::Window* handle() const { return window; }

private:
    platform::Window* window = nullptr;
};

inline gfx::PresentParameters WindowedParams(uint32_t width, uint32_t height, uint32_t multiSample = 0) {
    gfx::PresentParameters pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = gfx::Format::X8R8G8B8;
    pp.multiSampleType = multiSample;
    pp.windowed = 1;
    pp.enableAutoDepthStencil = 1;
    pp.autoDepthStencilFormat = gfx::Format::D32;
    pp.swapEffect = gfx::SwapEffect::Discard;
    return pp;
}

// Creates a GL device through the display system on the window.
inline int32_t CreateGl(void* window, gfx::PresentParameters pp, std::unique_ptr<gfx::Device>* device) {
    gfx::DisplaySystem display;
    pp.deviceWindow = window;
    return display.CreateDevice(0, gfx::DeviceType::Hal, window, gfx::kCreateHardwareVertexProcessing, &pp, device);
}

struct Image {
    std::vector<uint32_t> argb;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t At(uint32_t x, uint32_t y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

inline Image ReadBack(gfx::Device& device) {
    Image image;
    device.ReadBackBuffer(&image.argb, &image.width, &image.height);
    return image;
}

inline int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// True when every channel (alpha ignored) is within tolerance.
inline bool RgbNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    }
    return true;
}

}  // namespace gfxtest
