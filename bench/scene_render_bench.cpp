// A generated scene of 200 mesh nodes and 100,000 triangles: loading it from a ".3D" file, drawing
// it on the OpenGL device (offscreen on llvmpipe), and the CPU time of the scene traversal alone
// (on the recording device without its call log).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include <memory>
#include <string>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "fixtures/scene3d_writer.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/vertex_buffer.h"

namespace {

// A grid of 20 by 10 nodes makes 200 nodes. Each node is a mesh of 25 by 10 quads, which is 500
// triangles, so the scene has 100,000 triangles.
constexpr int kColumns = 20;
constexpr int kRows = 10;  // 200 nodes
constexpr int kGridColumns = 25;
constexpr int kGridRows = 10;  // 250 quads = 500 triangles per node
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The scene is loaded by this backslash, lower-case name, while SceneFile writes it as
// DATA/bench/scene.3D.
const char* const kSceneName = "data\\bench\\scene.3D";

// One group with four materials. Every node shares the grid mesh and uses material index % 4.
// Nodes are centred on the origin: x runs from -10 to 9 and y from -5 to 4.
std::string SceneBytes() {
    using namespace scene3d;
    SceneDesc desc;
    GroupDesc group;
    group.materials.resize(4);
    const MeshDesc grid = GridMesh(kGridColumns, kGridRows, 0.9f);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int index = row * kColumns + column;
            std::string name = "node" + std::to_string(index);
            // Nodes 3, 13, and so on up to 193 get the suffix, which makes 20 of the 200.
            if (index % 10 == 3) name += "[T]";
            group.nodes.push_back(MeshNode(name, grid, index % 4,
                                           Translation(static_cast<float>(column - kColumns / 2),
                                                       static_cast<float>(row - kRows / 2), 0.0f)));
        }
    }
    desc.groups.push_back(group);
    return WriteScene(desc);
}

// Empties the loader and the managers, so each Load starts with nothing cached from an earlier
// load.
void ClearManagers() {
    g_Application->GetSceneLoader().Clear();
    g_Application->GetMaterialManager().Clear();
    g_Application->GetVertexBufferManager().DeleteAll();
    g_Application->GetIndexBufferPool().DeleteAll();
    g_Application->GetTextureManager().DeleteAll();
    g_Application->GetAnimationManager().DeleteAll();
}

// The scene file beside the executable, for the lifetime of the benchmark.
struct SceneFile {
    SceneFile() { folders.WriteExe("DATA/bench/scene.3D", SceneBytes()); }
    GameFolders folders;
};

// Sets depth testing with less-equal, clockwise culling, and lighting from one white directional
// light along -z. The camera stands at z = 16 looking at the origin, so the grid at z = 0 lies
// between the near plane at 1 and the far plane at 40.
void SetSceneStates(gfx::Device* device) {
    device->SetRenderState(gfx::RenderState::Lighting, 1);
    device->SetRenderState(gfx::RenderState::ZEnable, gfx::kZTrue);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    device->SetRenderState(gfx::RenderState::CullMode, gfx::kCullCw);
    device->SetRenderState(gfx::RenderState::Ambient, 0x22222222u);
    gfx::Light light;
    light.type = gfx::LightType::Directional;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0, -1};
    device->SetLight(0, light);
    device->LightEnable(0, true);
    Camera& camera = g_Application->GetCamera();
    // kHeight is promoted to float, so the aspect is 800 / 600 = 1.333 and not an integer
    // division.
    camera.SetProjection(g_Application->GetFieldOfView(), static_cast<float>(kWidth) / kHeight, 1.0f, 40.0f, device);
    // The callback ignores its first argument and always gives the same eye, target and up.
    camera.SetViewCallback([](uint32_t, CameraRecord* record) {
        record->eye = Vector3(0, 0, 16);
        record->lookAt = Vector3(0, 0, 0);
        record->up = Vector3(0, 1, 0);
    });
    camera.Apply(0, device);
}

// Renders the scene at time 0 in passes 0 and 1. The statuses are OR-ed, so a nonzero bit from
// either pass survives in the result.
int32_t DrawScene(int32_t handle, gfx::Device* device) {
    const Matrix4& identity = g_Application->GetIdentityMatrix();
    int32_t status = 0;
    for (int32_t pass : {0, 1}) {
        status |= g_Application->GetSceneLoader().RenderSceneAtTime(handle, 0.0f, 0, device, &identity, pass, 0);
    }
    return status;
}

// The timed loop covers both ClearManagers and Load. No device is set while this runs.
void BM_SceneLoad(benchmark::State& state) {
    SceneFile file;
    g_Application->SetDevice(nullptr);
    for (auto _ : state) {
        ClearManagers();
        const int32_t handle = g_Application->GetSceneLoader().Load(kSceneName);
        benchmark::DoNotOptimize(handle);
        if (handle < 0) state.SkipWithError("scene did not load");
    }
    ClearManagers();
    // 20 * 10 * 25 * 10 * 2 = 100,000.
    state.counters["triangles"] = kColumns * kRows * kGridColumns * kGridRows * 2;
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

// Scenes of N small mesh nodes (N/10 top-level nodes of 9 children each, a quad mesh apiece) in
// two animation frames, so that every node of the second frame is found again by its name. The
// "per_node" counter is the load time divided by N.
std::string NodeSceneBytes(int nodes) {
    using namespace scene3d;
    // With N = 100 there are 10 parents with 9 children each, named node0 to node99 alike in both
    // frames. Parent x is top % 50 and y is the frame number. When N is not a multiple of 10, the
    // remainder is dropped.
    const MeshDesc quad = QuadMesh(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    SceneDesc desc;
    for (int frame = 0; frame < 2; ++frame) {
        GroupDesc group;
        group.materials.resize(2);
        for (int top = 0; top < nodes / 10; ++top) {
            NodeDesc parent = MeshNode("node" + std::to_string(top * 10), quad, 0,
                                       Translation(static_cast<float>(top % 50), static_cast<float>(frame), 0.0f));
            for (int child = 1; child < 10; ++child) {
                parent.children.push_back(MeshNode("node" + std::to_string(top * 10 + child), quad, 1,
                                                   Translation(0.0f, static_cast<float>(child), 0.0f)));
            }
            group.nodes.push_back(std::move(parent));
        }
        desc.groups.push_back(std::move(group));
    }
    return WriteScene(desc);
}

// Unlike BM_SceneLoad, the clearing is paused here, so only Load is timed.
void BM_SceneLoadPerNode(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const std::string name = "data\\bench\\nodes" + std::to_string(nodes) + ".3D";
    GameFolders folders;
    folders.WriteExe("DATA/bench/nodes" + std::to_string(nodes) + ".3D", NodeSceneBytes(nodes));
    g_Application->SetDevice(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        ClearManagers();
        state.ResumeTiming();
        const int32_t handle = g_Application->GetSceneLoader().Load(name.c_str());
        benchmark::DoNotOptimize(handle);
        if (handle < 0) state.SkipWithError("scene did not load");
    }
    ClearManagers();
    // The rate flags with kInvert turn nodes times iterations over the time into time per node.
    // For example, 10,000 nodes loaded in 50 ms gives 5 µs per node.
    state.counters["per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneLoadPerNode)->ArgName("nodes")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Twenty scenes of 1000 nodes loaded one after the other into the same loader, as a game's
// levels accumulate them: the time of the first load and of the twentieth, and their ratio
// (counters "first_ms", "last_ms", "last_per_first", means over the iterations).
void BM_SceneLoadTwentyScenes(benchmark::State& state) {
    constexpr int kScenes = 20;
    constexpr int kNodes = 1000;
    GameFolders folders;
    const std::string bytes = NodeSceneBytes(kNodes);
    std::vector<std::string> names;
    for (int i = 0; i < kScenes; ++i) {
        // The same bytes go into twenty files with different names, so each load is a distinct
        // file with identical content.
        folders.WriteExe("DATA/bench/level" + std::to_string(i) + ".3D", bytes);
        names.push_back("data\\bench\\level" + std::to_string(i) + ".3D");
    }
    g_Application->SetDevice(nullptr);
    double first = 0.0;
    double last = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearManagers();
        state.ResumeTiming();
        for (int i = 0; i < kScenes; ++i) {
            // Each load is timed on its own with steady_clock inside the timed region. This is how
            // the first and the twentieth loads are told apart.
            const auto start = std::chrono::steady_clock::now();
            const int32_t handle = g_Application->GetSceneLoader().Load(names[static_cast<size_t>(i)].c_str());
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(handle);
            if (handle < 0) state.SkipWithError("scene did not load");
            if (i == 0) first += ms;
            if (i == kScenes - 1) last += ms;
        }
    }
    ClearManagers();
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_ms"] = first / runs;
    state.counters["last_ms"] = last / runs;
    // The ratio of the two sums equals the ratio of the means. The guard gives 0 when first stayed
    // at 0. For example, first 4 ms and last 12 ms gives 3.
    state.counters["last_per_first"] = first > 0.0 ? last / first : 0.0;
}
BENCHMARK(BM_SceneLoadTwentyScenes)->Unit(benchmark::kMillisecond);

// Draws the scene through a hidden window and a device created by the display system. The display
// object lives only inside the block that creates the device.
void BM_SceneFrameOnGl(benchmark::State& state) {
    SceneFile file;
    platform::WindowOptions options;
    options.visible = false;
    platform::Window* window = platform::CreateWindow("scene bench", kWidth, kHeight, options);
    if (window == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    std::unique_ptr<gfx::Device> device;
    {
        gfx::DisplaySystem display;
        gfx::PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.backBufferFormat = gfx::Format::X8R8G8B8;
        params.enableAutoDepthStencil = 1;
        params.autoDepthStencilFormat = gfx::Format::D32;
        params.deviceWindow = window->NativeHandle();
        display.CreateDevice(0, gfx::DeviceType::Hal, window->NativeHandle(), gfx::kCreateHardwareVertexProcessing,
                             &params, &device);
    }
    if (!device) {
        platform::DestroyWindow(window);
        state.SkipWithError("no GL device");
        return;
    }
    g_Application->SetDevice(device.get());
    ClearManagers();
    const int32_t handle = g_Application->GetSceneLoader().Load(kSceneName);
    // Called once after Load, outside the timed loop, now that a device is set (the load-only
    // benchmarks run with none).
    g_Application->GetSceneLoader().InitDeviceObjects();
    SetSceneStates(device.get());
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    for (auto _ : state) {
        device->BeginScene();
        // Clearing depth to 1.0 each frame lets the less-equal depth test start from the far
        // plane.
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        DrawScene(handle, device.get());
        device->EndScene();
        // Reading the frame back waits until llvmpipe has drawn it.
        device->ReadBackBuffer(&pixels, &width, &height);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Teardown clears the managers while the device is still set, then unsets it, then destroys
    // the device and the window.
    ClearManagers();
    g_Application->SetDevice(nullptr);
    device.reset();
    platform::DestroyWindow(window);
}
BENCHMARK(BM_SceneFrameOnGl)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// Measures CPU time only. The recording device has its call log off, and the buffers are filled
// before the loop, so iterations repeat the traversal alone.
void BM_SceneTraversal(benchmark::State& state) {
    SceneFile file;
    std::unique_ptr<gfx::Device> device = gfx::CreateRecordingDevice();
    device->EnableCallLog(false);
    g_Application->SetDevice(device.get());
    ClearManagers();
    const int32_t handle = g_Application->GetSceneLoader().Load(kSceneName);
    SetSceneStates(device.get());
    DrawScene(handle, device.get());  // fills the buffers once
    // The OR-ed status goes to DoNotOptimize, so the draw calls are kept.
    for (auto _ : state) benchmark::DoNotOptimize(DrawScene(handle, device.get()));
    ClearManagers();
    g_Application->SetDevice(nullptr);
}
BENCHMARK(BM_SceneTraversal)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
