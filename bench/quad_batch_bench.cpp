// The 2D quad batch with a frame of 20,000 queued quads over 8 textures and 3 presets, in the
// order the game queues them (pictures, runs of glyphs of one font texture, additive
// particles): the CPU time per quad to queue it (sprite renderer and Application::QueueQuad) and
// to flush it (Application::DrawQuadBatch and the retire step), on the recording device with
// its call log off (our code and the device's state shadow, no driver) and on the OpenGL
// device (with the llvmpipe driver). Counters give the device calls of one frame. A scaling run
// queues and flushes frames of 1,000, 10,000 and 100,000 quads on the recording device.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "image/texture.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/gfx_test_support.h"
#include "platform/recording_device.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"

namespace {

constexpr int kQuads = 20000;
constexpr int kTextures = 8;
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// One queued quad of the frame.
struct QueuedSprite {
    int32_t preset;
    int texture;
    float x, y, size, angle;
};

// The frame in game order: runs of one kind, like the game's drawing passes produce them.
std::vector<QueuedSprite> MakeFrame(int quads) {
    std::vector<QueuedSprite> frame;
    frame.reserve(static_cast<size_t>(quads));
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16 & 0x7FFF) % range;
    };
    while (static_cast<int>(frame.size()) < quads) {
        const uint32_t kind = next(10);
        // 0-5 pictures and HUD pieces (alpha), 6-8 a line of text (point-filtered glyphs of one
        // font), 9 a burst of particles (additive).
        const int32_t preset = kind < 6 ? 0 : (kind < 9 ? 1 : 3);
        const int texture =
            preset == 1 ? static_cast<int>(next(2)) : static_cast<int>(2 + next(kTextures - 2));
        const int run = preset == 0 ? 1 + static_cast<int>(next(3)) : 10 + static_cast<int>(next(30));
        for (int i = 0; i < run && static_cast<int>(frame.size()) < quads; ++i) {
            frame.push_back({preset, texture, static_cast<float>(next(kWidth)),
                             static_cast<float>(next(kHeight)), 8.0f + static_cast<float>(next(56)),
                             preset == 3 ? static_cast<float>(next(628)) / 100.0f : 0.0f});
        }
    }
    return frame;
}

class BatchBench {
  public:
    explicit BatchBench(bool gl, int quads = kQuads) : frame(MakeFrame(quads)) {
        if (gl) {
            window =
                std::make_unique<gfxtest::TestWindow>(static_cast<int>(kWidth), static_cast<int>(kHeight));
            if (window->get() == nullptr ||
                gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &device) !=
                    gfx::kOk) {
                device.reset();
                return;
            }
        } else {
            gfx::PresentParameters params;
            params.backBufferWidth = kWidth;
            params.backBufferHeight = kHeight;
            device = gfx::CreateRecordingDevice(params);
            device->EnableCallLog(false);
        }
        g_Application->SetDevice(device.get());
        g_Application->SetFrameForTesting(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), -1);
        StatePresetSettings settings;
        settings.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        RecordStatePresets(g_Application->GetStateBlockPool(), settings);
        g_Application->ReserveQuadBuffers(2000);
        for (int i = 0; i < kTextures; ++i) {
            textures.push_back(
                std::make_unique<Texture>(nullptr, 0, -1, nullptr, 0, 64, 64, nullptr, 0, 0, 0, 0));
            textures.back()->GetDeviceTexture();
        }
        renderer.CreateLayers();
        // One frame first, so the pool and its device buffers have grown as in a running game.
        Queue();
        Flush();
    }
    ~BatchBench() {
        g_Application->FreeQuadBatch();
        g_Application->GetStateBlockPool().DeleteAll();
        g_Application->GetVertexBufferManager().DeleteAll();
        textures.clear();
        g_Application->SetDevice(nullptr);
        device.reset();
        window.reset();
    }
    bool Ready() const { return device != nullptr; }

    void Queue() {
        gfx::Device* d = device.get();
        for (const QueuedSprite& s : frame) {
            Texture* texture = textures[static_cast<size_t>(s.texture)].get();
            if (s.preset == 3) {
                renderer.QueueTextureSpriteSized(d, 3, s.x, s.y, s.size, s.size, s.angle, texture, 255, 200,
                                                 120, 0, 0.6f);
            } else {
                renderer.QueueImage(d, s.preset, s.x, s.y, s.size, s.size, texture, 255, 255, 255, 1.0f, 0);
            }
        }
    }
    void Flush() {
        device->BeginScene();
        g_Application->DrawQuadBatch();
        device->EndScene();
        g_Application->RetireQuadBatch();
    }
    // Device calls of one flush, by name.
    size_t CountFlushCalls(const char* name) {
        Queue();
        device->EnableCallLog(true);
        device->ClearCallLog();
        Flush();
        size_t count = 0;
        for (const auto& record : device->GetCallLog()) count += record.name == name ? 1 : 0;
        device->EnableCallLog(false);
        device->ClearCallLog();
        return count;
    }

  private:
    std::vector<QueuedSprite> frame;
    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> device;
    std::vector<std::unique_ptr<Texture>> textures;
    SpriteRenderer renderer;
};

void SetPerQuad(benchmark::State& state, int quads = kQuads) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * quads);
    state.counters["time_per_quad"] =
        benchmark::Counter(static_cast<double>(quads),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_QueueQuads(benchmark::State& state) {
    BatchBench bench(state.range(0) != 0);
    if (!bench.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        bench.Queue();
        state.PauseTiming();
        bench.Flush();
        state.ResumeTiming();
    }
    SetPerQuad(state);
}
BENCHMARK(BM_QueueQuads)->ArgName("gl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlushQuads(benchmark::State& state) {
    BatchBench bench(state.range(0) != 0);
    if (!bench.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        bench.Queue();
        state.ResumeTiming();
        bench.Flush();
    }
    SetPerQuad(state);
    state.counters["draw_calls"] = static_cast<double>(bench.CountFlushCalls("DrawPrimitive"));
    state.counters["preset_applies"] = static_cast<double>(bench.CountFlushCalls("ApplyStateBlock"));
    state.counters["texture_sets"] = static_cast<double>(bench.CountFlushCalls("SetTexture"));
}
BENCHMARK(BM_FlushQuads)->ArgName("gl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scaling: one frame of N quads queued and flushed on the recording device.
void BM_QueueAndFlushQuads(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    BatchBench bench(false, quads);
    if (!bench.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        bench.Queue();
        bench.Flush();
    }
    SetPerQuad(state, quads);
}
BENCHMARK(BM_QueueAndFlushQuads)->ArgName("quads")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
