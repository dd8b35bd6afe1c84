// The world's drawing on the recording device: every pass leaves the device's states as it found
// them (but for the ones the passes hand on), the lens mesh is a closed cover of the disc, the HUD
// anchors at three screen sizes, balloons keep their timing, the text log scrolls and cuts its
// previews, and the page burn runs to its end.

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/text_list.h"
#include "fixtures/stand_ins.h"
#include "gui/mouse_cursor.h"
#include "leveldata/trigger.h"
#include "platform/cp1251.h"
#include "render/index_buffer.h"
#include "render/sprite_quad.h"
#include "image/texture.h"
#include "fixtures/texture_files.h"
#include "platform/gfx_types.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"
#include "scene/draw_support.h"
#include "scene/hud.h"
#include "scene/level_screen.h"
#include "scene/level_text_log.h"
#include "scene/magnifier.h"
#include "scene/scene_effect.h"
#include "scene/screen_transition.h"
#include "scene/screen_vertex.h"
#include "scene/text_balloons.h"
#include "scene/world_images.h"
#include "scene_env.h"

namespace {

// A copy of the device state that the passes must leave alone: every render state, every stage's
// states, and the enable flag and settings of lights 0 to 7.
struct DeviceState {
    std::vector<uint32_t> render;
    std::vector<uint32_t> stages;
    std::vector<int32_t> lightsOn;
    std::vector<std::string> lights;
};

// Reads every render state, then every stage state of every texture stage in turn, then the first
// eight lights. Each light is kept as the raw bytes of its struct, so two snapshots compare with
// plain string equality.
DeviceState Snapshot(gfx::Device* device) {
    DeviceState state;
    for (uint32_t s = 0; s < gfx::kRenderStateCount; ++s) {
        uint32_t value = 0;
        device->GetRenderState(static_cast<gfx::RenderState>(s), &value);
        state.render.push_back(value);
    }
    for (uint32_t stage = 0; stage < gfx::kMaxTextureStages; ++stage) {
        for (uint32_t s = 0; s < gfx::kStageStateCount; ++s) {
            uint32_t value = 0;
            device->GetTextureStageState(stage, static_cast<gfx::StageState>(s), &value);
            state.stages.push_back(value);
        }
    }
    for (uint32_t i = 0; i < 8; ++i) {
        int32_t on = 0;
        device->GetLightEnable(i, &on);
        state.lightsOn.push_back(on);
        gfx::Light light;
        device->GetLight(i, &light);
        state.lights.emplace_back(reinterpret_cast<const char*>(&light), sizeof light);
    }
    return state;
}

// What differs, by name; render states listed in `allowed` may differ.
std::string Differences(const DeviceState& a, const DeviceState& b, const std::set<gfx::RenderState>& allowed = {}) {
    std::string out;
    for (size_t i = 0; i < a.render.size(); ++i) {
        if (a.render[i] != b.render[i] && allowed.count(static_cast<gfx::RenderState>(i)) == 0)
            out += std::string(" ") + gfx::RenderStateName(static_cast<gfx::RenderState>(i));
    }
    for (size_t i = 0; i < a.stages.size(); ++i) {
        if (a.stages[i] != b.stages[i]) out += " stage state " + std::to_string(i);
    }
    for (size_t i = 0; i < a.lightsOn.size(); ++i) {
        if (a.lightsOn[i] != b.lightsOn[i]) out += " light enable " + std::to_string(i);
        if (a.lights[i] != b.lights[i]) out += " light " + std::to_string(i);
    }
    return out;
}

class WorldDrawingTest : public SceneTest {
  protected:
    // Records the state presets and turns on light 0 so the light state is not the default. It
    // gives the level two scenes and a chest and marks it running, open in 3D and fully faded in.
    // It then makes the screen buffers, gives the HUD, lens and text panel grey pictures of their
    // sizes, places the camera, and clears the log so each test sees only its own calls.
    void SetUp() override {
        SceneTest::SetUp();
        ResetWorldImages();
        StatePresetSettings settings;
        ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
        gfx::Light light;
        light.diffuse = gfx::ColorValue{0.5f, 0.5f, 0.5f, 1.0f};
        light.direction = gfx::Vec3{0.0f, 1.0f, -1.0f};
        device->SetLight(0, light);
        device->LightEnable(0, true);
        Level& level = CurrentLevel();
        level.SceneHandle = BoxScene("Room", {-3, 1, -1}, {3, 2, 0});
        level.SecondSceneHandle = BoxScene("Table", {-1, 0, -1}, {1, 1, 0});
        AddModelObject("Chest", {{"Idle", BoxScene("Chest01", {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f})}});
        level.Running = 1;
        level.Is3D = 1;
        level.Status = kLevelOpen3D;
        level.Fade = 1.0f;
        // The screen buffers must exist before any pass; the lens test reads its vertices back
        // from screenVertexBuffer.
        world.CreateScreenBuffers();
        g_HudTextureIds[kHudBottomBar] = AddTexture("bar", 800, 120);
        g_HudTextureIds[kHudHintButton] = AddTexture("hint", 50, 50);
        g_HudTextureIds[kHudLeftCorner] = AddTexture("corner", 90, 133);
        g_HudTextureIds[kHudRightBottomSide] = AddTexture("side", 240, 120);
        g_MagnifierOverlayTexture = AddTexture("lens", 256, 256);
        g_TextPanelTexture = AddTexture("panel", 246, 318);
        PlaceCamera(Vector3(0.0f, -6.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f));
        device->ClearCallLog();
    }
    void TearDown() override {
        // SetUp and the tests change the world images and the glow globals, so these are reset
        // before the next test.
        ResetWorldImages();
        g_SceneGlow = 0.0f;
        g_SceneGlowPhase = 0.0f;
        SceneTest::TearDown();
    }

    int32_t AddTexture(const std::string& label, int32_t width, int32_t height) {
        const std::string file = "hud/" + label + ".bmp";
        WriteData(file, texfix::Bmp24(texfix::Picture(width, height, 0xFF808080u)));
        return g_Application->GetTextureManager().AddTexture(("data\\" + file).c_str(), 0, -1, nullptr, 1, 0, 0,
                                                             nullptr, 0, 0, 0, 0);
    }
};

// The magnifier, glow and object-hint pointer are on, so their drawing runs in every pass. For
// each status the pre-pass must leave every state as it was, and Render may change only Ambient
// and ZFunc. The baseline is taken again each round, so states left by one round carry into the
// next.
TEST_F(WorldDrawingTest, EveryPassLeavesTheStatesAsItFoundThemButThoseItHandsOn) {
    world.magnifierOn = 1;
    g_SceneGlow = 1.0f;
    g_SceneGlowPhase = 0.25f;
    world.hintOn3DObject = 1;
    world.hintPointerTime = 1.0f;
    world.hintTargetRadius = 0.5f;
    for (int32_t status : {kLevelOpen3D, kLevelOpening3D, kLevelClosing3D}) {
        CurrentLevel().Status = status;
        // A transition of 0.6 puts the opening and closing statuses midway through.
        CurrentLevel().Transition = 0.6f;
        const DeviceState before = Snapshot(device.get());
        ASSERT_EQ(world.RenderPrePass(device.get()), kStatusOk);
        EXPECT_EQ(Differences(before, Snapshot(device.get())), "") << "pre-pass, status " << status;
        // The level's scenes leave the plain scene ambient; the ball leaves less-equal depth.
        ASSERT_EQ(world.Render(device.get()), kStatusOk);
        EXPECT_EQ(Differences(before, Snapshot(device.get()), {gfx::RenderState::Ambient, gfx::RenderState::ZFunc}),
                  "")
            << "3D pass, status " << status;
        uint32_t ambient = 0;
        device->GetRenderState(gfx::RenderState::Ambient, &ambient);
        EXPECT_EQ(ambient, 0x22222222u);
        ASSERT_EQ(world.RenderOverlay(device.get()), kStatusOk);
    }
}

// Twenty updates of 0.05 s take the burn one second in, so the drawn cells are partly burnt. Each
// named failing call is turned on before both draws and off after them. A failed lock makes both
// draws fail, but the device states must still match the snapshot; the empty name is the run with
// no failure.
TEST_F(WorldDrawingTest, ATransitionRestoresTheStatesAlsoWhenALockFails) {
    const int32_t picture = AddTexture("picture", 64, 64);
    g_WhiteTexture = AddTexture("white", 8, 8);
    g_BurnFlameTexture = AddTexture("flame", 8, 8);
    world.StartScreenTransition();
    for (int i = 0; i < 20; ++i) world.UpdateScreenTransition(0.05f);
    for (const char* failing : {"", "VertexBuffer::Lock", "IndexBuffer::Lock"}) {
        const DeviceState before = Snapshot(device.get());
        if (failing[0] != '\0') device->FailCalls(failing, -1, gfx::kErrInvalidCall);
        const int32_t opening = world.DrawTransitionOpening(picture, 1.0f, device.get());
        const int32_t closing = world.DrawTransitionClosing(picture, 1.0f, device.get());
        device->FailCalls(failing, 0);
        EXPECT_EQ(Differences(before, Snapshot(device.get())), "") << failing;
        if (failing[0] == '\0') {
            EXPECT_EQ(opening, kStatusOk);
            EXPECT_EQ(closing, kStatusOk);
        } else {
            EXPECT_EQ(opening, kStatusFail) << failing;
            EXPECT_EQ(closing, kStatusFail) << failing;
        }
    }
}

// At 800 × 600, 1024 × 768 and 1280 × 720 the grid has one cell per column and row. From seed 7
// the burn must finish within 2000 frames of 1/60 s, with progress exactly 1.
TEST_F(WorldDrawingTest, TheSeededBurnEndsWithEveryCellBurntOut) {
    for (int32_t width : {800, 1024, 1280}) {
        UseScreen(width, width == 1280 ? 720 : width * 3 / 4);
        SeedRandom(7);
        world.StartScreenTransition();
        const size_t cells = static_cast<size_t>(world.GetGridColumns() * world.GetGridRows());
        EXPECT_EQ(world.transitionCells.size(), cells);
        int frames = 0;
        while (world.transitionActive != 0 && frames < 2000) {
            world.UpdateScreenTransition(1.0f / 60.0f);
            ++frames;
        }
        EXPECT_EQ(world.transitionActive, 0) << width;
        EXPECT_EQ(world.transitionProgress, 1.0f) << width;
        // The last cells stop within the rounding margin of the progress.
        for (const auto& cell : world.transitionCells) EXPECT_GT(cell->burnLevel, 2.9f);
    }
}

// 133 vertices and 600 indices, that is 200 triangles. Each triangle must have positive signed
// area in (dx, dy), so all are wound the same way. No edge may belong to more than two triangles,
// and the area summed over the triangles must come close to a disc of radius 128.5.
TEST(LensMesh, CoversTheDiscWithEveryInnerEdgeSharedByTwoTriangles) {
    const auto& vertices = LensVertices();
    const auto& indices = LensIndices();
    ASSERT_EQ(vertices.size(), 133u);
    EXPECT_FLOAT_EQ(vertices[40].dx, 0.0f);
    // The centre at the render target's centre, the top of the grid at v 0.
    bool centre = false;
    bool top = false;
    for (const LensVertex& v : vertices) {
        centre = centre || (v.dx == 0.0f && v.dy == 0.0f && v.u == 0.5f && v.v == 0.5f);
        // The top grid vertex lies 127.66 above the centre at v 0, and every texture coordinate
        // stays within [0, 1].
        top = top || (v.dx == 0.0f && v.dy == -127.66f && v.u == 0.5f && v.v == 0.0f);
        EXPECT_GE(v.u, 0.0f);
        EXPECT_LE(v.u, 1.0f);
        EXPECT_GE(v.v, 0.0f);
        EXPECT_LE(v.v, 1.0f);
    }
    EXPECT_TRUE(centre);
    EXPECT_TRUE(top);
    std::map<std::pair<int, int>, int> edges;
    double area = 0.0;
    for (size_t t = 0; t < indices.size(); t += 3) {
        const LensVertex& a = vertices[indices[t]];
        const LensVertex& b = vertices[indices[t + 1]];
        const LensVertex& c = vertices[indices[t + 2]];
        // The cross product of two edges is twice the signed area of the triangle.
        const double twice = (b.dx - a.dx) * (c.dy - a.dy) - (c.dx - a.dx) * (b.dy - a.dy);
        EXPECT_GT(twice, 0.0) << "triangle " << t / 3;
        area += twice / 2.0;
        for (int k = 0; k < 3; ++k) {
            const int p = indices[t + static_cast<size_t>(k)];
            const int q = indices[t + static_cast<size_t>((k + 1) % 3)];
            // The smaller index goes first, so both triangles sharing an edge count it under the
            // same key.
            ++edges[{std::min(p, q), std::max(p, q)}];
        }
    }
    std::set<int> outline;
    for (const auto& [edge, count] : edges) {
        EXPECT_LE(count, 2);
        // Endpoints, not edges, go into the set: an edge used only once puts both of its vertices
        // on the outline.
        if (count == 1) outline.insert({edge.first, edge.second});
    }
    // The outline is the rim (one vertex of each near-twin pair left out) and the four tips of
    // the grid's axes; every grid vertex is used.
    EXPECT_EQ(indices.size(), 600u);
    EXPECT_EQ(outline.size(), 48u);
    size_t rimOnOutline = 0;
    // Rim vertices are numbered from kLensGridVertexCount up to kLensVertexCount; the outline
    // vertices below that range are the four axis tips.
    for (int i = kLensGridVertexCount; i < kLensVertexCount; ++i) rimOnOutline += outline.count(i);
    EXPECT_EQ(rimOnOutline, 44u);
    std::set<int> used(indices.begin(), indices.end());
    for (int i = 0; i < kLensGridVertexCount; ++i) EXPECT_EQ(used.count(i), 1u) << i;
    // π × 128.5² is about 51875; the 600 margin allows for the polygon's flat sides.
    EXPECT_NEAR(area, 3.14159 * 128.5 * 128.5, 600.0);
}

TEST(ScreenVertex, AddsTheHalfPixelToTheOffsetPoint) {
    const VertexScreen v = MakeScreenVertex(10, 20, -0.5f, 1.25f, 10.0f, 1.0f, 0x80FFFFFFu, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ(v.x, 10.0f);
    EXPECT_FLOAT_EQ(v.y, 21.75f);
    EXPECT_EQ(ColorAlpha(0x80112233u), 0x80);
    EXPECT_EQ(ColorRed(0x80112233u), 0x11);
    EXPECT_EQ(ColorGreen(0x80112233u), 0x22);
    EXPECT_EQ(ColorBlue(0x80112233u), 0x33);
}

// Without glow the first scene's ambient is 0x60606060. At full glow the ambient depends on the
// phase, as the two rows with glow 1 show.
TEST_F(WorldDrawingTest, TheGlowTurnsTheFirstSceneAmbientTowardItsGlowColour) {
    const struct {
        float glow;
        float phase;
        uint32_t ambient;
    } cases[] = {{0.0f, 0.5f, 0x60606060u}, {1.0f, 0.5f, 0xDDDDDDDDu}, {1.0f, 0.0f, 0x9F9F9F9Fu}};
    for (const auto& c : cases) {
        g_SceneGlow = c.glow;
        g_SceneGlowPhase = c.phase;
        device->EnableCallLog(true);
        device->ClearCallLog();
        CurrentLevel().Render(device.get(), 0);
        std::string first;
        for (const gfx::CallRecord& call : device->GetCallLog()) {
            // Only the first Ambient change counts; later passes may set it again.
            if (call.name == "SetRenderState" && call.args.find("Ambient") == 0) {
                first = call.args;
                break;
            }
        }
        char expected[32];
        std::snprintf(expected, sizeof expected, "Ambient, 0x%08X", c.ambient);
        // Skipping the 9 characters of "Ambient, " looks for the hex value alone in the logged
        // arguments.
        EXPECT_NE(first.find(expected + 9), std::string::npos) << first << " vs " << expected;
    }
}

// The 800 × 120 bottom bar is centred and sits on the bottom edge: x = (1024 − 800) / 2 = 112 and
// y = 768 − 120 = 648, or 240 and 600 at 1280 × 720. The 133-high left corner sits at 720 − 133 =
// 587.
TEST_F(WorldDrawingTest, HudEntriesAnchorToTheScreenEdges) {
    const struct {
        int32_t width;
        int32_t height;
        int32_t entry;
        int32_t x;
        int32_t y;
    } cases[] = {
        {800, 600, kHudBottomBar, 0, 480},       {1024, 768, kHudBottomBar, 112, 648},
        {1280, 720, kHudBottomBar, 240, 600},    {1024, 768, kHudTopBar, 112, 0},
        {1280, 720, kHudLeftCorner, 0, 587},     {1280, 720, kHudRightCorner, 1200, 568},
        {1024, 768, kHudChaptersButton, 967, 636}, {800, 600, kHudHintRecharge, 461, 505},
        {1280, 720, kHudLeftBottomSide, 0, 600},
    };
    for (const auto& c : cases) {
        UseScreen(c.width, c.height);
        int32_t x = 0;
        int32_t y = 0;
        GetHudPosition(c.entry, &x, &y);
        EXPECT_EQ(x, c.x) << c.width << " entry " << c.entry;
        EXPECT_EQ(y, c.y) << c.width << " entry " << c.entry;
    }
    UseScreen(1024, 768);
    int32_t x = 0;
    int32_t y = 0;
    GetViewButtonPosition(3, &x, &y);
    EXPECT_EQ(x, 643);
    EXPECT_EQ(y, 687);
}

// At 800 × 600 the bar starts at row 480, so row 479 misses, pixel (799, 599) hits and column 800
// lies off the screen. At 1280 × 720, x 10 falls on the left side piece, and row 599 lies above
// the bar at 600. With no current level nothing is hit.
TEST_F(WorldDrawingTest, TheFrameIsHitOnItsPixelsAndTheSidesOnlyOnWideScreens) {
    UseScreen(800, 600);
    EXPECT_EQ(world.FindHudElementAt(10, 500, 1), 1);
    EXPECT_EQ(world.FindHudElementAt(400, 479, 1), 0);
    EXPECT_EQ(world.FindHudElementAt(799, 599, 1), 1);
    EXPECT_EQ(world.FindHudElementAt(800, 599, 1), 0);
    UseScreen(1280, 720);
    EXPECT_EQ(world.FindHudElementAt(10, 650, 1), 1);  // the left side piece
    EXPECT_EQ(world.FindHudElementAt(300, 599, 1), 0);
    world.currentLevel = -1;
    EXPECT_EQ(world.FindHudElementAt(500, 650, 1), 0);
    // The current level is put back so the rest of the test and TearDown find the level at index
    // 0.
    world.currentLevel = 0;
}

// Setting the same hero text twice leaves one balloon. A short text stays 4 s and the
// 100-character one 10 s.
TEST_F(WorldDrawingTest, BalloonsOpenInASecondStayTheirTimeAndCloseInHalfASecond) {
    world.SetHeroText("Short");
    world.SetHeroText("Short");
    EXPECT_EQ(world.textBalloons.size(), 1u);
    const std::string longText(100, 'x');
    world.ShowHeroText(longText.c_str());
    ASSERT_EQ(world.textBalloons.size(), 2u);
    EXPECT_FLOAT_EQ(world.textBalloons[0]->RemainingTime, 4.0f);
    EXPECT_FLOAT_EQ(world.textBalloons[1]->RemainingTime, 10.0f);
    TextLine& line = *world.textBalloons[0];
    line.Close();
    // Closing a balloon that has not opened leaves it waiting.
    EXPECT_EQ(line.State, TextLine::kWaiting);
    line.Open();
    const auto steps = [&](int n, float dt) {
        for (int i = 0; i < n; ++i) line.Update(dt);
    };
    steps(9, 0.1f);
    EXPECT_EQ(line.State, TextLine::kOpening);
    line.Close();
    // A close asked for during opening does not cut the opening short.
    EXPECT_EQ(line.State, TextLine::kOpening);
    steps(2, 0.1f);
    // The opening lasts 1 s; the step counts land just before and just after each of the 1 s, 4 s
    // and 0.5 s boundaries.
    EXPECT_EQ(line.State, TextLine::kShown);
    steps(39, 0.1f);
    EXPECT_EQ(line.State, TextLine::kShown);
    steps(2, 0.1f);
    EXPECT_EQ(line.State, TextLine::kClosing);
    steps(5, 0.1f);
    EXPECT_EQ(line.Finished, 1);
}

// Eight rows fit, so the ninth line scrolls to 1 and twelve lines scroll to 4. A log scrolled up
// by hand keeps its place when lines are added.
TEST_F(WorldDrawingTest, TheLogFollowsItsEndUnlessScrolledUpAndCutsPreviews) {
    Level& level = CurrentLevel();
    for (int i = 0; i < 8; ++i) level.AddTextToLog(-1, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(level.LogScroll, 0);
    level.AddTextToLog(4, "line 8");
    EXPECT_EQ(level.LogScroll, 1);
    for (int i = 9; i < 12; ++i) level.AddTextToLog(-1, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(level.LogScroll, 4);
    level.LogScroll = 2;
    level.AddTextToLog(-1, "line 12");
    EXPECT_EQ(level.LogScroll, 2);
    // A text already in the log is not added again: the existing entry moves to the end with its
    // own speaker of -1, and the size stays 13.
    level.AddTextToLog(7, "line 0");
    EXPECT_EQ(level.Log.back()->Text, "line 0");
    EXPECT_EQ(level.Log.back()->Speaker, -1);
    EXPECT_EQ(level.Log.size(), 13u);
    level.OpenLog();
    // Opening the log jumps to the end, 13 − 8 = 5, and clears the highlight.
    EXPECT_EQ(level.LogScroll, 5);
    EXPECT_EQ(level.LogHighlight, -1);
    // Without a font every beginning fits: the preview is cut at 90 bytes.
    const std::string longText(120, 'a');
    LevelLogEntry entry(-1, longText.c_str());
    EXPECT_EQ(entry.Preview, std::string(90, 'a') + "...");
    EXPECT_EQ(LevelLogEntry(-1, "").Preview, "");
}

}  // namespace
namespace {

// A world frame's HUD with a picture of its own for every element: the order in which the
// pictures reach the device.
class DrawOrderTest : public WorldDrawingTest {
  protected:
    // Every HUD entry, the text panel and the black picture get their own 20 × 10 texture and
    // label, so each draw can be traced back to an entry. The level gets two views: view0 at yaw 0
    // and view1 at yaw 0.4, both at pitch 0.5.
    void SetUp() override {
        WorldDrawingTest::SetUp();
        const std::pair<int32_t, const char*> entries[] = {
            {kHudBottomBar, "bottom"},   {kHudEmblem, "emblem"},          {kHudMagnifierButton, "magnifier"},
            {kHudHintButton, "hint"},    {kHudTopBar, "top"},             {kHudLeftBottomSide, "side5"},
            {kHudRightBottomSide, "side6"}, {kHudLeftTopSide, "side7"},   {kHudRightTopSide, "side8"},
            {kHudScreenOverlay, "overlay"}, {kHudLeftCorner, "left"},     {kHudRightCorner, "right"},
            {kHudLogButton, "log"},      {kHudMenuButton, "menu"},        {kHudChaptersButton, "chapters"},
            {kHudReplayBottomBar, "replaybar"}};
        // The assignment inside the call stores the new handle in g_HudTextureIds and labels it in
        // one step.
        for (const auto& [entry, label] : entries) Label(g_HudTextureIds[static_cast<size_t>(entry)] = AddTexture(label, 20, 10), label);
        Label(g_TextPanelTexture, "panel");
        Label(g_BlackTexture = AddTexture("black", 8, 8), "black");
        for (int i = 0; i < 2; ++i) {
            auto screen = std::make_unique<LevelScreen>();
            screen->Texture = AddTexture("view" + std::to_string(i), 16, 16);
            Label(screen->Texture, "view" + std::to_string(i));
            screen->Pitch = 0.5f;
            screen->Yaw = 0.4f * static_cast<float>(i);
            CurrentLevel().Screens.push_back(std::move(screen));
        }
        // The camera looks along view 0.
        world.turning = 0;
        world.pitch = 0.5f;
        world.yaw = 0.0f;
    }
    // Keys the label by "tex" and the device texture's id, the form in which SetTexture arguments
    // appear in the call log.
    void Label(int32_t handle, const std::string& label) {
        Texture* texture = g_Application->GetTextureManager().GetTexture(handle);
        ASSERT_NE(texture, nullptr);
        labels["tex" + std::to_string(texture->GetDeviceTexture()->Id())] = label;
    }
    // The labelled pictures of the draws of one call, in order.
    template <typename Pass>
    std::vector<std::string> Drawn(Pass pass) {
        device->EnableCallLog(true);
        device->ClearCallLog();
        pass();
        std::vector<std::string> out;
        std::string bound;
        for (const gfx::CallRecord& call : device->GetCallLog()) {
            // The check with rfind at position 0 tests for the "0, " prefix; substr(3) leaves the
            // texture's "texN" form.
            if (call.name == "SetTexture" && call.args.rfind("0, ", 0) == 0) bound = call.args.substr(3);
            if (call.name.rfind("Draw", 0) == 0 && labels.count(bound) != 0) out.push_back(labels[bound]);
        }
        device->EnableCallLog(false);
        return out;
    }
    std::map<std::string, std::string> labels;
};

TEST_F(DrawOrderTest, ANormalFrameDrawsTheLevelThenTheHudInItsOrder) {
    // Marker 2 is set hovered; the expected list is the order drawn with it hovered.
    world.hudMarkers[2]->hovered = 1;
    const std::vector<std::string> narrow{"panel", "overlay", "left",  "right", "log",  "log",    "menu",
                                          "bottom", "top",    "magnifier", "view0", "view0", "view1", "emblem",
                                          "hint",   "chapters"};
    EXPECT_EQ(Drawn([&] { world.Render(device.get()); }), narrow);
    UseScreen(801, 600);
    std::vector<std::string> wide = narrow;
    // 801 is the narrowest width past 800. At that width the four side pieces come right after the
    // magnifier button, at position 10.
    wide.insert(wide.begin() + 10, {"side5", "side6", "side7", "side8"});
    EXPECT_EQ(Drawn([&] { world.Render(device.get()); }), wide);
}

TEST_F(DrawOrderTest, TheOverlayVeilsTheScreenInBlackOnlyWhileTheLevelFades) {
    const gfx::Texture* black = g_Application->GetTextureManager().GetTexture(g_BlackTexture)->GetDeviceTexture();
    struct Case {
        float fade;
        int veils;
        uint32_t alpha;
    };
    // The veil's alpha is 255 × (1 − fade), cut to an integer: 255 × 0.25 = 63.75 gives 63. At
    // full fade no veil is queued.
    for (const Case& c : {Case{0.0f, 1, 255}, Case{0.75f, 1, 63}, Case{1.0f, 0, 0}}) {
        // The queued quads are freed before each pass, so only this pass's veil is counted.
        g_Application->FreeQuadBatch();
        CurrentLevel().Fade = c.fade;
        ASSERT_EQ(world.RenderOverlay(device.get()), kStatusOk);
        int veils = 0;
        for (const SpriteQuadPtr& quad : g_Application->GetQueuedQuads()) {
            if (quad->texture != black) continue;
            ++veils;
            EXPECT_EQ(quad->vertices[0].diffuse >> 24, c.alpha) << c.fade;
            EXPECT_EQ(quad->vertices[3].x - quad->vertices[0].x, static_cast<float>(ScreenWidth())) << c.fade;
        }
        EXPECT_EQ(veils, c.veils) << "fade " << c.fade;
    }
    g_Application->FreeQuadBatch();
}

TEST_F(DrawOrderTest, AReplayFrameDrawsTheBackgroundAndTheReplayHud) {
    // In replay the frame starts on the black background and draws only the replay HUD, and the
    // magnifier's pre-pass draws nothing.
    world.minigameReplay = 1;
    const std::vector<std::string> expected{"black", "overlay", "right", "replaybar", "top", "hint", "chapters"};
    EXPECT_EQ(Drawn([&] { world.Render(device.get()); }), expected);
    // Nothing of the level's pass in the magnifier's target either.
    EXPECT_TRUE(Drawn([&] { world.RenderPrePass(device.get()); }).empty());
}

}  // namespace

namespace {

// A mini-game that notes its draws and answers a hint as told.
class DrawnMinigame : public StandInLevelMinigame {
  public:
    // Records each pass alpha it is drawn with and draws nothing itself.
    int32_t Draw(float alpha, gfx::Device* /*device*/) override {
        alphas.push_back(alpha);
        return 0;
    }
    // UseHint returns the answer set by the test: 0 keeps the world's own hint from showing, and
    // -1 lets it go ahead.
    int32_t UseHint() override { return hintAnswer; }
    int32_t HasOwnHint() override { return ownHint; }
    std::vector<float> alphas;
    int32_t hintAnswer = -1;
    int32_t ownHint = 1;
};

class WorldRulesTest : public WorldDrawingTest {
  protected:
    // An empty start-hint trigger: the type set beforehand stays.
    void AddHintTrigger() {
        auto trigger = std::make_unique<Trigger>();
        trigger->Name = "СтартовыйТриггерДляПодсказки"_cp1251;
        CurrentLevel().Triggers.push_back(std::move(trigger));
        CurrentLevel().SortTriggers();
    }
    // Counts the logged calls whose names start with "Draw".
    size_t Draws() const {
        size_t n = 0;
        for (const gfx::CallRecord& call : device->GetCallLog()) n += call.name.rfind("Draw", 0) == 0 ? 1 : 0;
        return n;
    }
};

// Every entry point fails on a null device. A level that is not running returns OK and issues no
// draw.
TEST_F(WorldRulesTest, ALevelWithoutDeviceFailsAndAStoppedLevelDrawsNothing) {
    EXPECT_EQ(CurrentLevel().Render(nullptr, 0), kStatusFail);
    EXPECT_EQ(CurrentLevel().RenderPrePass(nullptr), kStatusFail);
    EXPECT_EQ(world.Render(nullptr), kStatusFail);
    EXPECT_EQ(world.RenderOverlay(nullptr), kStatusFail);
    EXPECT_EQ(world.DrawMagnifier(1.0f, nullptr), kStatusFail);
    CurrentLevel().Running = 0;
    device->EnableCallLog(true);
    device->ClearCallLog();
    EXPECT_EQ(CurrentLevel().Render(device.get(), 0), kStatusOk);
    EXPECT_EQ(Draws(), 0u);
}

// With a visible mini-game, the level's pass draws only the log panel. The mini-game is handed the
// level's fade of 0.5, and the camera's far distance is left at 15.
TEST_F(WorldRulesTest, AnOpenMiniGameCoversTheSceneButItAndTheLogAreDrawn) {
    auto owned = std::make_unique<DrawnMinigame>();
    DrawnMinigame* minigame = owned.get();
    minigame->visible = 1;
    minigame->inputEnabled = 1;
    CurrentLevel().Minigames.push_back(std::move(owned));
    CurrentLevel().Fade = 0.5f;
    device->EnableCallLog(true);
    device->ClearCallLog();
    CurrentLevel().Render(device.get(), 1);
    // Only the log panel reaches the device; the mini-game draws at the level's fade.
    EXPECT_EQ(Draws(), 1u);
    ASSERT_EQ(minigame->alphas.size(), 1u);
    EXPECT_FLOAT_EQ(minigame->alphas[0], 0.5f);
    EXPECT_FLOAT_EQ(g_Application->GetCamera().GetFarDistance(), 15.0f);
    // The magnifier's pass draws nothing under it.
    device->ClearCallLog();
    CurrentLevel().RenderPrePass(device.get());
    EXPECT_EQ(Draws(), 0u);
}

// With the cursor at (400, 300), the centre vertex lands on (400.5, 300.5) and the top vertex on
// 300 − 127.66 + 0.5 = 172.84, the lens offsets plus the half pixel. Every vertex is opaque white.
TEST_F(WorldRulesTest, TheLensIsWrittenAroundTheCursor) {
    world.magnifierOn = 1;
    g_Application->GetMouseCursor().SetPosition(400, 300);
    ASSERT_EQ(world.DrawMagnifier(1.0f, device.get()), kStatusOk);
    VertexBuffer* buffer = g_Application->GetVertexBufferManager().GetVertexBuffer(world.screenVertexBuffer);
    ASSERT_NE(buffer, nullptr);
    uint8_t* data = nullptr;
    // The buffer is locked read-only so the written vertices can be read back.
    ASSERT_GE(buffer->GetBuffer()->Lock(0, 0, &data, gfx::kLockReadOnly), 0);
    const auto* vertices = reinterpret_cast<const VertexScreen*>(data);
    bool centre = false;
    bool top = false;
    for (int32_t i = 0; i < kLensVertexCount; ++i) {
        const VertexScreen& v = vertices[i];
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
        centre = centre || (v.x == 400.5f && v.y == 300.5f && v.u == 0.5f && v.v == 0.5f);
        top = top || (v.x == 400.5f && std::fabs(v.y - 172.84f) < 0.001f && v.v == 0.0f);
    }
    buffer->GetBuffer()->Unlock();
    EXPECT_TRUE(centre);
    EXPECT_TRUE(top);
    // A failed lock draws nothing at all; replay, the magnifier off or alpha 0 neither.
    device->EnableCallLog(true);
    device->ClearCallLog();
    device->FailCalls("VertexBuffer::Lock", -1, gfx::kErrInvalidCall);
    EXPECT_EQ(world.DrawMagnifier(1.0f, device.get()), kStatusFail);
    device->FailCalls("VertexBuffer::Lock", 0);
    EXPECT_EQ(world.DrawMagnifier(0.0f, device.get()), kStatusOk);
    world.magnifierOn = 0;
    EXPECT_EQ(world.DrawMagnifier(1.0f, device.get()), kStatusOk);
    // The log covers the failed lock, the zero alpha and the magnifier being off together, and
    // none of them drew.
    EXPECT_EQ(Draws(), 0u);
}

// An 800 × 600 screen gives 44 columns and 33 rows of vertices, numbered column by column. Each
// pair of neighbouring columns has 32 cells of two triangles: 43 × 32 × 2 × 3 = 8256 indices, the
// same as (2 × 44 − 2) × 32 × 3.
TEST_F(WorldRulesTest, GridIndicesRunColumnByColumnWithTheFirstDiagonal) {
    UseScreen(800, 600);
    world.StartScreenTransition();
    ASSERT_EQ(world.GetGridColumns(), 44);
    ASSERT_EQ(world.GetGridRows(), 33);
    IndexBuffer* grid = g_Application->GetIndexBufferPool().GetIndexBuffer(world.transitionIndexBuffer);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetBuffer(), nullptr);
    EXPECT_EQ(grid->GetIndexCount(), (2 * 44 - 2) * 32 * 3);
    uint8_t* data = nullptr;
    ASSERT_GE(grid->GetBuffer()->Lock(0, 0, &data, gfx::kLockReadOnly), 0);
    std::vector<uint32_t> first(12);
    for (size_t i = 0; i < first.size(); ++i) {
        // The index width comes from the buffer, so both the 16-bit and the 32-bit layouts are
        // read.
        if (grid->Uses32BitIndices() != 0) {
            std::memcpy(&first[i], data + i * 4, 4);
        } else {
            uint16_t small = 0;
            std::memcpy(&small, data + i * 2, 2);
            first[i] = small;
        }
    }
    grid->GetBuffer()->Unlock();
    // Vertex i + 33 lies one column to the right of vertex i, so the first cell's triangles are
    // (0, 33, 1) and (33, 34, 1).
    EXPECT_EQ(first, (std::vector<uint32_t>{0, 33, 1, 33, 34, 1, 1, 34, 2, 34, 35, 2}));
}

// A draw with no transition running does not mark the transition drawn. Once one runs, a draw with
// alpha 0 marks it drawn but issues nothing.
TEST_F(WorldRulesTest, ATransitionDrawWithAlphaZeroOnlyMarksTheDrawAndAnIdleOneNeither) {
    const int32_t picture = AddTexture("picture", 16, 16);
    device->EnableCallLog(true);
    world.transitionDrawn = 0;
    EXPECT_EQ(world.DrawTransitionOpening(picture, 1.0f, device.get()), kStatusOk);
    EXPECT_EQ(world.transitionDrawn, 0);
    world.StartScreenTransition();
    world.transitionDrawn = 0;
    device->ClearCallLog();
    EXPECT_EQ(world.DrawTransitionClosing(picture, 0.0f, device.get()), kStatusOk);
    EXPECT_EQ(world.transitionDrawn, 1);
    EXPECT_EQ(Draws(), 0u);
    // A start while running starts over.
    for (int i = 0; i < 30; ++i) world.UpdateScreenTransition(0.05f);
    EXPECT_GT(world.transitionProgress, 0.0f);
    world.StartScreenTransition();
    EXPECT_EQ(world.transitionProgress, 0.0f);
    EXPECT_EQ(world.transitionActive, 1);
}

// Misses more than 5 pixels apart are recorded, and the twelfth record starts an 8 s penalty. A
// find drops a third of the records, rounded down: 11 leave 8.
TEST_F(WorldRulesTest, TwelveSpacedClicksStartThePenaltyAndAFindForgivesAThird) {
    CurrentLevel().Status = kLevelOpen3D;
    for (int i = 0; i < 11; ++i) world.RecordMissClick(10 * i, 10);
    EXPECT_EQ(world.missClicks.size(), 11u);
    EXPECT_EQ(world.clickPenaltyActive, 0);
    // A click 5 pixels or less away is not recorded.
    world.RecordMissClick(100 + 3, 10);
    EXPECT_EQ(world.missClicks.size(), 11u);
    world.ClearMissClicks();
    EXPECT_EQ(world.missClicks.size(), 8u);
    world.RecordMissClick(300, 10);
    EXPECT_EQ(world.clickPenaltyActive, 0);
    for (int i = 0; i < 3; ++i) world.RecordMissClick(400 + 10 * i, 10);
    EXPECT_EQ(world.clickPenaltyActive, 1);
    EXPECT_FLOAT_EQ(world.clickPenaltyTime, 8.0f);
    // While it runs, clicks are not counted; it ends after 8 s.
    const size_t during = world.missClicks.size();
    world.RecordMissClick(600, 10);
    EXPECT_EQ(world.missClicks.size(), during);
    for (int i = 0; i < 79; ++i) world.UpdateHud(0.1f);
    EXPECT_EQ(world.clickPenaltyActive, 1);
    // 79 steps of 0.1 s reach 7.9 s and the penalty still runs; the next 0.125 s passes 8 s and
    // ends it.
    world.UpdateHud(0.125f);
    EXPECT_EQ(world.clickPenaltyActive, 0);

    const struct {
        size_t records;
        std::vector<float> kept;
    } cases[] = {{5, {1, 2, 3, 4}}, {2, {0, 1}}, {6, {1, 3, 4, 5}}};
    for (const auto& c : cases) {
        world.missClicks.clear();
        for (size_t i = 0; i < c.records; ++i) world.missClicks.push_back(MissClick{static_cast<float>(i), 0, 5});
        world.ClearMissClicks();
        std::vector<float> kept;
        for (const MissClick& click : world.missClicks) kept.push_back(click.x);
        EXPECT_EQ(kept, c.kept) << c.records;
    }
}

// Four steps of 0.125 s reach 0.5 s and the label is still hidden. The fifth passes 0.6 s, and
// from then the alpha rises by 0.25 a step, 2 per second, reaching 1 four steps later.
TEST_F(WorldRulesTest, AHoverLabelAppearsAfterSixTenthsAndFadesOnAScreen) {
    HudMarker& marker = *world.hudMarkers[1];
    marker.hovered = 1;
    for (int i = 0; i < 4; ++i) world.UpdateHud(0.125f);
    EXPECT_EQ(marker.alpha, 0.0f);
    world.UpdateHud(0.125f);
    EXPECT_EQ(marker.alpha, 0.25f);
    for (int i = 0; i < 4; ++i) world.UpdateHud(0.125f);
    EXPECT_EQ(marker.alpha, 1.0f);
    // Opening a screen clears the hover, and the alpha falls by 0.5 in one 0.125 s step.
    screens.Open(7);
    world.UpdateHud(0.125f);
    EXPECT_EQ(marker.hovered, 0);
    EXPECT_EQ(marker.alpha, 0.5f);
    EXPECT_EQ(world.hudMarkers.size(), 11u);
    EXPECT_EQ(world.hudMarkers[4]->textNumber, 19);
    EXPECT_EQ(world.hudMarkers[10]->textNumber, 30);
}

// A hint recharge of 0 falls back to 30 s, the same time a used hint sets. An empty hint type
// reads back as null.
TEST_F(WorldRulesTest, HintRechargeAndTypesFollowTheirRules) {
    world.SetHintRechargeProgress(7.5f, 15.0f);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 15.0f);
    world.SetHintRechargeProgress(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 30.0f);
    world.SetHintType("");
    EXPECT_EQ(world.GetHintType(), nullptr);

    AddHintTrigger();
    world.SetHintType("SET_HINT_TYPE_OBJECT");
    world.SetHintArgument("Chest");
    // Any recharge left, however small, blocks the hint.
    world.hintRechargeTime = 0.001f;
    world.UseHint();
    EXPECT_EQ(world.hintOn3DObject, 0);
    world.hintRechargeTime = 0.0f;
    world.UseHint();
    EXPECT_EQ(world.hintOn3DObject, 1);
    EXPECT_EQ(world.hintTargetName, "Chest");
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 30.0f);
    EXPECT_EQ(world.IsHintAvailable(), 1);

    // An object that does not exist shows nothing and costs nothing.
    world.hintRechargeTime = 0.0f;
    world.SetHintArgument("Nothing");
    world.UseHint();
    EXPECT_EQ(world.hintOn3DObject, 0);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 0.0f);

    // Another scene: the balloon with the argument, no recharge.
    world.SetHintType("SET_HINT_TYPE_CHECK_OTHER_LEVEL");
    world.SetHintArgument("Look in the library");
    world.UseHint();
    EXPECT_EQ(world.otherLevelHint, 1);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->HintFlag, 1);
    EXPECT_EQ(world.textBalloons[0]->Text, "Look in the library");
    EXPECT_EQ(world.HintPointsToOtherLevel(), 1);
}

TEST_F(WorldRulesTest, AMiniGameHintComesFirstUnlessItDeclines) {
    // The mini-game's hint is asked for first; only when it declines with -1 does the object hint
    // show.
    AddHintTrigger();
    auto owned = std::make_unique<DrawnMinigame>();
    DrawnMinigame* minigame = owned.get();
    minigame->visible = 1;
    CurrentLevel().Minigames.push_back(std::move(owned));
    world.SetHintType("SET_HINT_TYPE_OBJECT");
    world.SetHintArgument("Chest");
    minigame->hintAnswer = 0;
    world.UseHint();
    EXPECT_EQ(world.hintOn3DObject, 0);
    minigame->hintAnswer = -1;
    world.UseHint();
    EXPECT_EQ(world.hintOn3DObject, 1);
}

TEST_F(WorldRulesTest, TheHintPointRadiusIsTheNumberAfterNineCharacters) {
    const struct {
        const char* frame;
        float radius;
    } cases[] = {{"HintPoint150", 1.5f}, {"HintPoint", 0.0f}, {"HintPointx", 0.0f}, {"HintPoint25.5", 0.255f}};
    for (const auto& c : cases) {
        Level& level = CurrentLevel();
        level.Objects.clear();
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode("Body", scene3d::BoxMesh({-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f})));
        group.nodes.push_back(scene3d::MeshNode(c.frame, scene3d::BoxMesh({0, 0, 0}, {0.01f, 0.01f, 0.01f})));
        scene.groups.push_back(group);
        const std::string bytes = scene3d::WriteScene(scene);
        const int32_t model =
            g_Application->GetSceneLoader().LoadFromMemory(c.frame, bytes.data(), bytes.size());
        AddModelObject("Target", {{"Idle", model}});
        // Triggers stay on the level from one round to the next, so the start-hint trigger is
        // added only once.
        if (CurrentLevel().Triggers.empty()) AddHintTrigger();
        world.SetHintType("SET_HINT_TYPE_OBJECT");
        world.SetHintArgument("Target");
        world.hintRechargeTime = 0.0f;
        world.UseHint();
        EXPECT_GE(world.hintFrameId, 0) << c.frame;
        EXPECT_FLOAT_EQ(world.hintTargetRadius, c.radius) << c.frame;
    }
}

TEST_F(WorldRulesTest, TheLogPanelTakesPressesOnItsRowsAndItsCloseButton) {
    g_TextPanelCloseTexture = AddTexture("close", 20, 20);
    Level& level = CurrentLevel();
    level.AddTextToLog(-1, "first");
    level.AddTextToLog(5, "second");
    level.OpenLog();
    level.LogSlide = 1.0f;
    // At slide 1 on a 600-high screen, the panel's origin is (0, 131).
    const LogPanelOrigin origin = LogPanelOriginFor(1.0f, 600);
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 131.0f);
    // The second row: a balloon of its speaker.
    EXPECT_EQ(level.OnMouseDown(20, 131 + 13 + 37 + 5, 0), 1);
    EXPECT_EQ(level.LogHighlight, 1);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->Portrait, 5);
    EXPECT_EQ(level.Log.size(), 2u);
    // A right press on the close button keeps the log open; a left one closes it.
    EXPECT_EQ(level.OnMouseDown(200, 131 + 10, 1), 1);
    EXPECT_EQ(level.LogOpen, 1);
    EXPECT_EQ(level.OnMouseDown(200, 131 + 10, 0), 1);
    EXPECT_EQ(level.LogOpen, 0);
    EXPECT_EQ(level.LogHighlight, -1);
    // Hidden, the panel's strip still takes presses.
    level.LogSlide = 0.0f;
    // With the panel slid away, x 5 still lies on its strip and x 30 does not.
    EXPECT_EQ(level.OnLogMouseDown(5, 200, 0), 1);
    EXPECT_EQ(level.OnLogMouseDown(30, 200, 0), 0);
}

// The panel slides in at 2 per second and out at 3: 1 − 0.17 × 3 = 0.49, and the next step stops
// at 0.
TEST_F(WorldRulesTest, TheLogSlidesInWithinHalfASecondAndOutWithinAThird) {
    Level& level = CurrentLevel();
    level.OpenLog();
    level.UpdateTextLog(0.25f);
    EXPECT_FLOAT_EQ(level.LogSlide, 0.5f);
    level.UpdateTextLog(0.25f);
    EXPECT_FLOAT_EQ(level.LogSlide, 1.0f);
    level.CloseLog();
    level.UpdateTextLog(0.17f);
    EXPECT_NEAR(level.LogSlide, 0.49f, 1e-5f);
    level.UpdateTextLog(0.17f);
    EXPECT_EQ(level.LogSlide, 0.0f);
}

}  // namespace

namespace {

class HudLabelTest : public WorldDrawingTest {
  protected:
    // Gives the label its two 14-wide caps and a 4-wide middle, and adds text entry 16 to the
    // application's table; TearDown removes it.
    void SetUp() override {
        WorldDrawingTest::SetUp();
        g_HudTextureIds[kHudLabelLeft] = AddTexture("capl", 14, 30);
        g_HudTextureIds[kHudLabelRight] = AddTexture("capr", 14, 30);
        g_HudTextureIds[kHudLabelMiddle] = AddTexture("mid", 4, 30);
        auto entry = std::make_unique<TextListEntry>();
        entry->number = 16;
        entry->hasText = true;
        entry->text = "Hint";
        g_Application->TextTable().push_back(std::move(entry));
    }
    void TearDown() override {
        g_Application->TextTable().pop_back();
        WorldDrawingTest::TearDown();
    }
    // The horizontal extent of the label's three queued pieces.
    std::pair<float, float> Extent(float x, float y) {
        const size_t before = g_Application->GetQueuedQuads().size();
        world.hudMarkers[1]->alpha = 1.0f;
        EXPECT_EQ(world.hudMarkers[1]->Draw(x, y, 1.0f, device.get()), kStatusOk);
        const auto& quads = g_Application->GetQueuedQuads();
        EXPECT_EQ(quads.size(), before + 3);
        float low = 1e9f;
        float high = -1e9f;
        for (size_t i = before; i < quads.size(); ++i) {
            EXPECT_EQ(quads[i]->statePreset, 1);
            for (const VertexScreen& v : quads[i]->vertices) {
                low = std::min(low, v.x);
                high = std::max(high, v.x);
            }
        }
        return {low + 0.5f, high + 0.5f};
    }
};

TEST_F(HudLabelTest, ALabelStaysOnTheScreenAtBothEdges) {
    const auto left = Extent(10.0f, 100.0f);
    // A label at x 10 would run off the left edge; it is moved to 0, and its two 14-wide caps end
    // at 28.
    EXPECT_FLOAT_EQ(left.first, 0.0f);
    EXPECT_FLOAT_EQ(left.second, 28.0f);
    const auto right = Extent(790.0f, 100.0f);
    // At x 790 it is moved left so it ends at the screen's edge, 800 − 28 = 772.
    EXPECT_FLOAT_EQ(right.second, 800.0f);
    EXPECT_FLOAT_EQ(right.first, 772.0f);
    // A label without alpha or text queues nothing.
    world.hudMarkers[1]->alpha = 0.0f;
    const size_t before = g_Application->GetQueuedQuads().size();
    world.hudMarkers[1]->Draw(400.0f, 100.0f, 1.0f, device.get());
    world.hudMarkers[1]->alpha = 1.0f;
    world.hudMarkers[0]->alpha = 1.0f;
    world.hudMarkers[0]->Draw(400.0f, 100.0f, 1.0f, device.get());
    // Marker 1 at alpha 0 and marker 0, with no text to show, both add nothing to the queue.
    EXPECT_EQ(g_Application->GetQueuedQuads().size(), before);
}

// On the hint button the tutorial is told 5 with argument 0 and 14 with argument 1; the frame
// gives -1. While a hero balloon shows, argument 0 gives -1 but argument 1 still gives 14. With a
// screen open, nothing is reported.
TEST_F(WorldRulesTest, TheTutorialIsToldWhatLiesUnderThePoint) {
    int32_t x = 0;
    int32_t y = 0;
    GetHudPosition(kHudHintButton, &x, &y);
    EXPECT_EQ(world.GetHudElementUnderCursor(x + 5, y + 5, 0), 5);
    EXPECT_EQ(world.GetHudElementUnderCursor(x + 5, y + 5, 1), 14);
    EXPECT_EQ(world.GetHudElementUnderCursor(10, 500, 0), -1);  // the frame
    world.AddHeroBalloon("Wait");
    EXPECT_EQ(world.GetHudElementUnderCursor(x + 5, y + 5, 0), -1);
    EXPECT_EQ(world.GetHudElementUnderCursor(x + 5, y + 5, 1), 14);
    world.ClearTextBalloons();
    screens.Open(7);
    EXPECT_EQ(world.GetHudElementUnderCursor(x + 5, y + 5, 1), -1);
}

// With the lens lock failing, the level's pass still returns OK and leaves every state but Ambient
// as it was.
TEST_F(WorldRulesTest, AFailedLensLockLeavesTheLevelPassStatesAsTheyWere) {
    world.magnifierOn = 1;
    const DeviceState before = Snapshot(device.get());
    device->FailCalls("VertexBuffer::Lock", -1, gfx::kErrInvalidCall);
    EXPECT_EQ(CurrentLevel().Render(device.get(), 0), kStatusOk);
    device->FailCalls("VertexBuffer::Lock", 0);
    EXPECT_EQ(Differences(before, Snapshot(device.get()), {gfx::RenderState::Ambient}), "");
}

}  // namespace

namespace {

// The log is cleared after the balloon opens, so only sounds played by the updates are recorded.
// The first 0.6 s step passes two moments and plays two sounds; clearing the remaining time brings
// the third.
TEST_F(WorldRulesTest, BalloonSoundsPlayOnceAtTheirMomentsAndTheSweepRunsAfterAMinute) {
    DistinctSoundIds ids;
    world.ShowNpcText(3, "Halt!");
    TextLine& line = *world.textBalloons.front();
    line.Open();
    world.log.clear();
    line.Update(0.6f);  // the first and the second sound in one step
    line.Update(0.6f);
    line.RemainingTime = 0.0f;
    line.Update(0.1f);
    line.Update(0.1f);
    line.Update(0.1f);
    EXPECT_EQ(DistinctSoundIds::Names(world.log),
              (std::vector<std::string>{"bubble_npc1", "bubble_npc2", "bubble_npc3"}));

    world.ClearTextBalloons();
    // 480 steps of 0.125 s make exactly 60 s with no sweep. The next step starts it at full
    // intensity; 27 more end it, with its time at 0 and the countdown back at 60 s.
    for (int i = 0; i < 480; ++i) world.UpdateHud(0.125f);
    EXPECT_EQ(world.sweepRunning, 0);
    world.UpdateHud(0.125f);
    EXPECT_EQ(world.sweepRunning, 1);
    EXPECT_EQ(world.sweepIntensity, 1.0f);
    for (int i = 0; i < 27; ++i) world.UpdateHud(0.125f);
    EXPECT_EQ(world.sweepRunning, 0);
    EXPECT_EQ(world.sweepTime, 0.0f);
    EXPECT_EQ(world.sweepCountdown, 60.0f);
}

}  // namespace

namespace {

// A point effect at a fixed place.
class PlacedEffect : public SceneEffect {
  public:
    explicit PlacedEffect(const Vector3& at) {
        Dead = 0;
        Position = at;
    }
};

// 16 lies past the far distance and is dropped. 0.01 and 0.014 give 0.67 and 0.93 on the scale of
// 1000 / 15, both bucket 0, so the later-added 0.014 comes first.
TEST_F(WorldRulesTest, TheDepthSortRefillsTheSameListEveryPass) {
    PlaceCamera(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    Level& level = CurrentLevel();
    for (float depth : {0.01f, 0.014f, 16.0f, 3.0f}) level.AddEffect(std::make_unique<PlacedEffect>(Vector3(0.0f, depth, 0.0f)));
    const std::vector<SceneEffect*>& first = level.SortEffectsByDepth(15.0f);
    const SceneEffect* const* storage = first.data();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_FLOAT_EQ(first[0]->Depth, 3.0f);
    EXPECT_FLOAT_EQ(first[1]->Depth, 0.014f);
    EXPECT_FLOAT_EQ(first[2]->Depth, 0.01f);
    // The list is the level's own, refilled on each pass: the second sort hands back the same
    // storage with 3 entries, not 6.
    const std::vector<SceneEffect*>& second = level.SortEffectsByDepth(15.0f);
    EXPECT_EQ(second.data(), storage);
    EXPECT_EQ(second.size(), 3u);
}

}  // namespace

namespace {

TEST_F(WorldRulesTest, TheBucketOfTheFarPlaneFollowsTheFloatScale) {
    // 1000 / 15 in float32 times 15 stays below 1000: an effect at the far distance is drawn.
    PlaceCamera(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    CurrentLevel().AddEffect(std::make_unique<PlacedEffect>(Vector3(0.0f, 15.0f, 0.0f)));
    EXPECT_EQ(CurrentLevel().SortEffectsByDepth(15.0f).size(), 1u);
}

}  // namespace

namespace {

TEST_F(WorldRulesTest, TheWorldsUpdateSlidesTheLogThatItsButtonOpens) {
    Level& level = CurrentLevel();
    level.AddTextToLog(-1, "one");
    level.OpenLog();
    // The world's update passes time to the log: 0.25 s at 2 per second gives slide 0.5.
    world.Update(0.25f);
    EXPECT_FLOAT_EQ(level.LogSlide, 0.5f);
}

}  // namespace

namespace {

TEST_F(WorldRulesTest, QueuedBalloonsShowOneAfterAnotherEachForItsTime) {
    for (const char* text : {"one", "two", "three"}) world.ShowHeroText(text);
    std::vector<std::string> fronts;
    int frames = 0;
    // The 1000-frame cap stops the loop if a balloon never finishes; each text is noted once, when
    // it first reaches the front.
    while (!world.textBalloons.empty() && frames < 1000) {
        const std::string front = world.textBalloons.front()->Text;
        if (fronts.empty() || fronts.back() != front) fronts.push_back(front);
        world.Update(0.125f);
        ++frames;
    }
    EXPECT_EQ(fronts, (std::vector<std::string>{"one", "two", "three"}));
    // Each opens in 1 s, stays 4 s and closes in 0.5 s: 44 frames of 0.125 s, 132 for three.
    EXPECT_EQ(frames, 132);
}

}  // namespace
