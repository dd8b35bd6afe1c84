// 10,000 screen quads a frame through the OpenGL device, as the game's 2D batch draws them:
// one 4-vertex buffer per quad, locked, filled and unlocked every frame, then one
// SetStreamSource and one DrawPrimitive per quad, the texture changing every 100 quads.
//
// GlQuadsFrame: whole frames (clear, quads, end scene, present); the fps counter is frames per
// second on this machine's GL (llvmpipe in CI).
// GlQuadsSubmit: only the per-quad calls, timed by hand, with one texture so that nothing
// reaches the driver inside the loop: our layer's CPU cost per quad (ns_per_quad, thread CPU
// time, so that other load on the machine does not count).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/window.h"

using namespace gfx;

namespace {

// Quads per frame; the vertex buffer pool and the vertex array are both sized by it.
constexpr uint32_t kQuads = 10000;
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// Screen-space vertex: position with rhw, a packed colour and one texture coordinate pair, laid
// out for kFvfScreen, which Open sets as the vertex shader.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// Owns the window, the device and every resource created on it; the destructor releases buffers
// and textures, then the device, then the window.
struct Scene {
    platform::Window* frame = nullptr;
    std::unique_ptr<Device> device;
    std::vector<std::unique_ptr<VertexBuffer>> pool;
    std::vector<std::unique_ptr<Texture>> textures;
    // Quad i occupies entries 4*i to 4*i+3 in strip order: top-left, bottom-left, top-right,
    // bottom-right.
    std::vector<ScreenVertex> quads;  // 4 per quad

    bool Open() {
        // With neither an X11 nor a Wayland display, SDL is pointed at its offscreen driver;
        // overwrite flag 0 keeps any value already set.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        platform::WindowOptions options;
        options.visible = false;
        frame = platform::CreateWindow("quads", kWidth, kHeight, options);
        if (!frame) return false;
        void* window = frame->NativeHandle();
        DisplaySystem display;
        PresentParameters pp;
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        pp.windowed = 1;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = Format::D32;
        pp.deviceWindow = window;
        // Immediate presentation, so Present does not wait for the display and the fps counter
        // tracks the work done.
        pp.presentationInterval = kPresentIntervalImmediate;
        if (display.CreateDevice(0, DeviceType::Hal, window, kCreateHardwareVertexProcessing, &pp, &device) < 0) {
            return false;
        }
        // One buffer per quad, so each quad in the loop locks and fills a buffer of its own.
        for (uint32_t i = 0; i < kQuads; ++i) {
            std::unique_ptr<VertexBuffer> vb;
            if (device->CreateVertexBuffer(4 * sizeof(ScreenVertex), kUsageWriteOnly, kFvfScreen, Pool::Managed, &vb) < 0) {
                return false;
            }
            pool.push_back(std::move(vb));
        }
        for (uint32_t t = 0; t < 8; ++t) {
            std::unique_ptr<Texture> texture;
            if (device->CreateTexture(32, 32, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture) < 0) return false;
            LockedRect locked;
            texture->LockRect(0, &locked, nullptr, 0);
            for (uint32_t y = 0; y < 32; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
                // Alpha 0x80 over a tint that grows with t and a gradient in x and y, so each of
                // the eight textures differs.
                for (uint32_t x = 0; x < 32; ++x) row[x] = 0x80000000u | (t * 0x202020u) | (x * 8) << 16 | (y * 8);
            }
            texture->UnlockRect(0);
            textures.push_back(std::move(texture));
        }
        for (uint32_t i = 0; i < kQuads; ++i) {
            // Quads are spread over the screen and kept 16 pixels inside the right and bottom
            // edges. For i = 30: (30*37) % 1008 = 102, so x = 101.5.
            const float x = static_cast<float>((i * 37) % (kWidth - 16)) - 0.5f;
            const float y = static_cast<float>((i * 53) % (kHeight - 16)) - 0.5f;
            const uint32_t c = 0xC0FFFFFFu;
            quads.push_back({x, y, 10, 1, c, 0, 0});
            quads.push_back({x, y + 16, 10, 1, c, 0, 1});
            quads.push_back({x + 16, y, 10, 1, c, 1, 0});
            quads.push_back({x + 16, y + 16, 10, 1, c, 1, 1});
        }
        Device& d = *device;
        // Fixed state is set once here, so the timed loops issue only the per-quad calls and the
        // frame's clear, begin, end and present.
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::ZEnable, kZFalse);
        d.SetRenderState(RenderState::ZWriteEnable, 0);
        d.SetRenderState(RenderState::CullMode, kCullNone);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
        d.SetTextureStageState(0, StageState::ColorArg1, kTaCurrent);
        d.SetTextureStageState(0, StageState::ColorArg2, kTaTexture);
        d.SetTextureStageState(0, StageState::AlphaOp, kTopModulate);
        d.SetTextureStageState(0, StageState::MagFilter, kFilterLinear);
        d.SetTextureStageState(0, StageState::MinFilter, kFilterLinear);
        d.SetVertexShader(kFvfScreen);
        return true;
    }

    // The per-quad work of the game's batch.
    void SubmitQuads(uint32_t textureEvery) {
        Device& d = *device;
        for (uint32_t i = 0; i < kQuads; ++i) {
            // The texture changes every textureEvery quads, cycling through the eight; with 100
            // that is 100 binds a frame, with kQuads only one, at i = 0.
            if (i % textureEvery == 0) d.SetTexture(0, textures[(i / textureEvery) % textures.size()].get());
            VertexBuffer* vb = pool[i].get();
            uint8_t* data = nullptr;
            // If the lock fails the copy is skipped, but the quad is still bound and drawn.
            if (vb->Lock(0, 0, &data, 0) >= 0) {
                std::memcpy(data, &quads[static_cast<size_t>(i) * 4], 4 * sizeof(ScreenVertex));
                vb->Unlock();
            }
            d.SetStreamSource(0, vb, sizeof(ScreenVertex));
            // A 4-vertex triangle strip gives the quad's two triangles.
            d.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        }
    }

    ~Scene() {
        pool.clear();
        textures.clear();
        device.reset();
        if (frame) platform::DestroyWindow(frame);
    }
};

void GlQuadsFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    Device& d = *scene.device;
    for (auto _ : state) {
        d.Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        d.BeginScene();
        scene.SubmitQuads(100);
        d.EndScene();
        d.Present();
    }
    // kIsRate divides by elapsed time, which UseRealTime makes wall-clock time, so fps is frames
    // per wall-clock second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
}
BENCHMARK(GlQuadsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void GlQuadsSubmit(benchmark::State& state) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    Device& d = *scene.device;
    // Thread CPU time, so time spent by other threads or processes on the machine is not counted
    // in ns_per_quad.
    auto threadSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    };
    double cpu = 0;
    for (auto _ : state) {
        // Clear, BeginScene and EndScene fall outside the manually timed span.
        d.Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
        d.BeginScene();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        scene.SubmitQuads(kQuads);  // one texture: the whole frame stays in our batch
        cpu += threadSeconds() - cpuStart;
        const auto stop = std::chrono::steady_clock::now();
        d.EndScene();
        // With UseManualTime this wall-clock span of SubmitQuads alone becomes the iteration's
        // reported time.
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    // Mean thread CPU time per quad: one iteration that spent 0.002 s gives 0.002 * 1e9 / 10000 =
    // 200 ns.
    state.counters["ns_per_quad"] = cpu * 1e9 / (static_cast<double>(state.iterations()) * kQuads);
}
BENCHMARK(GlQuadsSubmit)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
