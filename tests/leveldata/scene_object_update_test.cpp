/*
 * Checks how a SceneObject turns its state channels into a world matrix and a screen placement,
 * and how it picks, highlights, draws and plays sounds. The fixture builds two kinds of objects:
 * 2D sprites from a PNG written for the test, or 3D models from a one-box scene that is serialized
 * with scene3d and loaded from memory. Both kinds run one zero-length Update, so Position and the
 * matrices are ready before the checks. The draw tests read the fake device's call log and render
 * states. Several tests set globals for the scene unfold, the light count and the book scenes.
 */
#include <cmath>

#include "fixtures/scene3d_writer.h"
#include "level_env.h"
#include "leveldata/scene_object.h"
#include "render/scene_frame.h"

namespace {

using levelfix::ObjectDesc;
using levelfix::StateDesc;

// A quarter turn in radians, used as a Z rotation.
constexpr float kHalfPi = 1.57079632679f;

class SceneObjectUpdateTest : public LevelTest {
  protected:
    // A 2D object showing the picture file in its one state.
    std::unique_ptr<SceneObject> Sprite(const std::string& picture, int32_t centered, float x, float y) {
        // The start and end positions are equal, so the position channel holds still at (x, y) at
        // any time.
        ObjectDesc desc;
        desc.is2D = 1;
        desc.name = "Sprite";
        desc.states = {NamedState("s")};
        desc.states[0].imageName = picture;
        desc.states[0].centered = centered;
        desc.states[0].positionStart = {x, y, 0.0f};
        desc.states[0].positionEnd = {x, y, 0.0f};
        auto object = ObjectFrom(desc);
        // Graphics are loaded before the zero-length update, so the layout can use the picture's
        // size.
        object->LoadGraphics();
        object->Update(0.0f, nullptr);
        return object;
    }
    // A 3D object whose state shows a unit box scene (node name given) placed at x.
    std::unique_ptr<SceneObject> Model(const std::string& nodeName, float x, int32_t popUpKind = 0) {
        // One group with a default material and one box mesh from -0.5 to 0.5 on each axis, named
        // by the caller.
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(
            scene3d::MeshNode(nodeName, scene3d::BoxMesh({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})));
        scene.groups.push_back(group);
        const std::string bytes = scene3d::WriteScene(scene);
        // The resource name is "box" followed by the node name; the returned handle becomes the
        // state's model below.
        const int32_t handle = g_Application->GetSceneLoader().LoadFromMemory(("box" + nodeName).c_str(),
                                                                              bytes.data(), bytes.size());
        ObjectDesc desc;
        desc.name = "Model";
        desc.states = {NamedState("s")};
        desc.states[0].positionStart = {x, 0.0f, 0.0f};
        desc.states[0].positionEnd = {x, 0.0f, 0.0f};
        desc.states[0].popUpKind = popUpKind;
        // Setting hoverTarget makes HitTestRay report the model itself as the hover object.
        desc.states[0].hoverTarget = 1;
        // The see-through tag of a scene is read from its root.
        if (nodeName.find("[NM]") != std::string::npos)
            g_Application->GetSceneLoader().GetScene(handle)->SetNmFlag(1);
        auto object = ObjectFrom(desc);
        object->GetCurrentState()->Model = handle;
        object->Update(0.0f, nullptr);
        return object;
    }
};

TEST_F(SceneObjectUpdateTest, PicturesAreLaidOutOnTheCentredCanvas) {
    // A 100 x 50 picture. The centred case puts the picture's middle at the origin, and the
    // top-left cases sit half the picture (50, 25) further along. At 1024 x 768 the canvas shift
    // (112, 84) is added, which is half the extra width and height over 800 x 600.
    WritePng("pics/plate.png", texfix::Picture(100, 50, 0xFF808080u));
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        int32_t centered;
        float x;
        float y;
        Vector3 expected;
    };
    const Case cases[] = {
        {"top-left at the origin, 800 x 600", 800, 600, 0, 0.0f, 0.0f, Vector3(50.0f, 102.0f, 0.0f)},
        {"top-left at the origin, 1024 x 768", 1024, 768, 0, 0.0f, 0.0f, Vector3(162.0f, 186.0f, 0.0f)},
        {"centred at the origin", 800, 600, 1, 0.0f, 0.0f, Vector3(0.0f, 77.0f, 0.0f)},
        {"moved by the position channel", 800, 600, 0, 30.0f, 40.0f, Vector3(80.0f, 142.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        UseScreen(c.width, c.height);
        auto object = Sprite("pics/plate.png", c.centered, c.x, c.y);
        EXPECT_FLOAT_EQ(object->Position.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(object->Position.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(object->Scale, 1.0f) << c.what;
        // The radius is half the picture's diagonal: sqrt(50 * 50 + 25 * 25), about 55.9.
        EXPECT_FLOAT_EQ(object->GetRadius(), std::sqrt(50.0f * 50.0f + 25.0f * 25.0f)) << c.what;
    }
}

TEST_F(SceneObjectUpdateTest, PointPicksOnlyOpaquePixelsOfTheTurnedPicture) {
    // A transparent 40 x 40 picture with one opaque block around (30, 20).
    texfix::Picture picture(40, 40, 0x00000000u);
    // The block spans pixels 28 to 33 by 18 to 23, about ten pixels right of the picture's centre
    // at (20, 20).
    picture.FillRect(28, 18, 33, 23, 0xFFFF0000u);
    WritePng("pics/spot.png", picture);
    auto object = Sprite("pics/spot.png", 1, 200.0f, 100.0f);
    // The sprite's screen centre, matching the Position a centred sprite at (200, 100) gets from
    // the layout above.
    const int32_t cx = 200;
    const int32_t cy = 177;
    struct Case {
        const char* what;
        float turn;
        int32_t dx;
        int32_t dy;
        int32_t hit;
    };
    // Forty pixels out is beyond the half diagonal of the 40 x 40 picture (about 28.3), so that
    // point is outside the circle.
    const Case cases[] = {
        {"unturned, on the block", 0.0f, 10, 0, 1},
        {"unturned, transparent pixel in the circle", 0.0f, 0, 10, 0},
        {"unturned, outside the circle", 0.0f, 40, 0, 0},
        {"turned a quarter, the block moved below the centre", kHalfPi, 0, 10, 1},
        {"turned a quarter, the old place is transparent", kHalfPi, 10, 0, 0},
    };
    for (const Case& c : cases) {
        // All three channel values equal the turn, so the rotation is the same at any time;
        // ComputeWorldMatrix applies it without an update.
        object->GetCurrentState()->RotationZChannel = AnimationChannel{c.turn, c.turn, c.turn, 0.0f, 0.0f};
        object->ComputeWorldMatrix();
        // Non-null sentinels, never dereferenced, show whether HitTestPoint wrote its outputs: a
        // hit clears them, and a miss leaves them as they were.
        SceneObject* hover = reinterpret_cast<SceneObject*>(0x1);
        SceneObject* highlight = reinterpret_cast<SceneObject*>(0x1);
        EXPECT_EQ(object->HitTestPoint(cx + c.dx, cy + c.dy, &hover, &highlight), c.hit) << c.what;
        if (c.hit != 0) {
            // Neither alias flag is set: both outs are cleared.
            EXPECT_EQ(hover, nullptr) << c.what;
            EXPECT_EQ(highlight, nullptr) << c.what;
        } else {
            EXPECT_EQ(hover, reinterpret_cast<SceneObject*>(0x1)) << c.what;
        }
    }
}

TEST_F(SceneObjectUpdateTest, PointPickReportsTheAliasesAndHonoursTheFlags) {
    texfix::Picture picture(20, 20, 0xFF00FF00u);
    WritePng("pics/full.png", picture);
    auto object = Sprite("pics/full.png", 1, 100.0f, 100.0f);
    ObjectState* state = object->GetCurrentState();
    state->HoverTarget = 1;
    state->HighlightTarget = 1;
    SceneObject* hover = nullptr;
    SceneObject* highlight = nullptr;
    // With both alias flags set, a hit reports the object itself in both outputs; null output
    // pointers are accepted too.
    EXPECT_EQ(object->HitTestPoint(100, 177, &hover, &highlight), 1);
    EXPECT_EQ(hover, object.get());
    EXPECT_EQ(highlight, object.get());
    EXPECT_EQ(object->HitTestPoint(100, 177, nullptr, nullptr), 1);
    // Objects that are unpickable, invisible or not 2D all fail the point test, even at the
    // centre.
    state->Pickable = 0;
    EXPECT_EQ(object->HitTestPoint(100, 177, nullptr, nullptr), 0);
    state->Pickable = 1;
    state->Visible = 0;
    EXPECT_EQ(object->HitTestPoint(100, 177, nullptr, nullptr), 0);
    state->Visible = 1;
    object->Is2D = 0;
    EXPECT_EQ(object->HitTestPoint(100, 177, nullptr, nullptr), 0);
}

TEST_F(SceneObjectUpdateTest, HighlightPulsesWhileRequestedAndFadesAfter) {
    struct Case {
        const char* what;
        float dt;
        int32_t requestedFrames;
        std::vector<float> levels;
    };
    // Per these levels, a request lifts a resting level to 0.25. While requests continue, the
    // level moves 2 per second, turning down at 1 (0.85 + 0.2 capped) and up at 0.25 (0.4 - 0.2
    // held). Once requests stop, it falls at the same rate to 0.
    const Case cases[] = {
        {"0.1 s of requests from rest", 0.05f, 2, {0.25f, 0.35f, 0.25f, 0.15f, 0.05f, 0.0f}},
        {"swing between 0.25 and 1",
         0.1f,
         10,
         {0.25f, 0.45f, 0.65f, 0.85f, 1.0f, 0.8f, 0.6f, 0.4f, 0.25f, 0.45f}},
    };
    for (const Case& c : cases) {
        ObjectDesc desc;
        desc.states = {NamedState("s")};
        auto object = ObjectFrom(desc);
        for (size_t frame = 0; frame < c.levels.size(); ++frame) {
            // The request lasts one frame: it is set before each requested frame, and Update
            // clears it.
            if (static_cast<int32_t>(frame) < c.requestedFrames) object->HighlightRequest = 1;
            object->Update(c.dt, nullptr);
            EXPECT_NEAR(object->HighlightLevel, c.levels[frame], 1e-5f) << c.what << ", frame " << frame;
            EXPECT_EQ(object->HighlightRequest, 0);
        }
    }
}

TEST_F(SceneObjectUpdateTest, HighlightIsTheLargestUpTheTreeAndStopsWhileInvisible) {
    ObjectDesc desc;
    desc.states = {NamedState("s")};
    auto parent = ObjectFrom(desc);
    auto child = ObjectFrom(desc);
    child->Parent = parent.get();
    parent->HighlightLevel = 0.6f;
    child->HighlightLevel = 0.3f;
    // The reported level is the largest one on the way to the root, so the child reports its
    // parent's 0.6.
    EXPECT_FLOAT_EQ(child->GetHighlightLevel(), 0.6f);
    EXPECT_FLOAT_EQ(parent->GetHighlightLevel(), 0.6f);

    // While the child is invisible, the update keeps the level at 0.3 but still consumes the
    // request.
    child->GetCurrentState()->Visible = 0;
    child->HighlightRequest = 1;
    child->Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(child->HighlightLevel, 0.3f);
    EXPECT_EQ(child->HighlightRequest, 0);
}

TEST_F(SceneObjectUpdateTest, FinishedStatesFireTheirEventAndHandOver) {
    ObjectDesc desc;
    desc.states = {NamedState("loop"), NamedState("rest")};
    desc.states[0].eventNames = {"leave loop", "enter loop", "done loop", ""};
    desc.states[1].eventNames = {"", "", "done rest", ""};
    desc.states[0].nextState = "loop";
    desc.stateName = "loop";
    auto object = ObjectFrom(desc);
    world.log.clear();
    // Each 0.04 s update finishes "loop" and hands over to "loop" again, so the log repeats done,
    // leave and enter once per update.
    object->Update(0.04f, nullptr);
    object->Update(0.04f, nullptr);
    EXPECT_EQ(world.log,
              (std::vector<std::string>{"event:done loop", "event:leave loop", "event:enter loop",
                                        "event:done loop", "event:leave loop", "event:enter loop"}));

    // Without a next state the finished event comes on every update.
    object->SetState("rest", 0);
    world.log.clear();
    for (int i = 0; i < 3; ++i) object->Update(0.04f, nullptr);
    EXPECT_EQ(world.log, (std::vector<std::string>{"event:done rest", "event:done rest", "event:done rest"}));

    // A state still running fires nothing.
    object->GetCurrentState()->TimeChannel.Duration = 1.0f;
    object->SetState("rest", 0);
    world.log.clear();
    object->Update(0.5f, nullptr);
    EXPECT_TRUE(world.log.empty());
}

TEST_F(SceneObjectUpdateTest, AFinishedHandlerThatDeletesTheStatesLeavesNoCurrentState) {
    ObjectDesc desc;
    desc.states = {NamedState("loop")};
    desc.states[0].eventNames = {"", "", "done", ""};
    desc.states[0].nextState = "loop";
    auto object = ObjectFrom(desc);
    // The handler deletes the states while the finished event is being handled, before any
    // hand-over.
    world.onEvent = [](const char*, SceneObject* source) { source->DeleteAllStates(); };
    object->Update(0.04f, nullptr);
    world.onEvent = nullptr;
    // The update therefore leaves no current state, and the finished event is the last entry
    // logged.
    EXPECT_EQ(object->GetCurrentState(), nullptr);
    EXPECT_EQ(world.log.back(), "event:done");
}

TEST_F(SceneObjectUpdateTest, ChildrenFollowTheirParentsMatrix) {
    ObjectDesc parentDesc;
    parentDesc.states = {NamedState("s")};
    parentDesc.states[0].positionStart = {1.0f, 2.0f, 3.0f};
    parentDesc.states[0].scale = {2.0f, 2.0f, 0.0f};
    ObjectDesc childDesc;
    childDesc.states = {NamedState("s")};
    childDesc.states[0].positionStart = {1.0f, 0.0f, 0.0f};
    auto parent = ObjectFrom(parentDesc);
    auto child = ObjectFrom(childDesc);
    parent->Children.push_back(child.get());
    child->Parent = parent.get();
    // Updating the parent also positions the child, through Children.
    parent->Update(0.0f, nullptr);
    const Vector3 p = child->GetPosition();
    // The child's offset (1, 0, 0) is scaled by 2 and added to the parent's (1, 2, 3), giving (3,
    // 2, 3); the child inherits the scale of 2.
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_FLOAT_EQ(parent->GetScale(), 2.0f);
    EXPECT_FLOAT_EQ(child->GetScale(), 2.0f);
}

TEST_F(SceneObjectUpdateTest, ThreeDimensionalRootsUnfoldByTheirPopUpKind) {
    struct Case {
        const char* what;
        int32_t kind;
        float unfold;
        Vector3 scale;
        float lift;
    };
    // The expected diagonal scale and the z lift in row 3 of the root's ParentMatrix, by kind and
    // unfold progress u. The lift follows -0.4 * (1 - u / 0.7) squared, so it is -0.4 at u = 0,
    // and kind 5 at 0.8 expects none. Kind 0 and a fully open scene leave the identity.
    const Case cases[] = {
        {"kind 4 half way", 4, 0.5f, Vector3(1.0f, 1.0f, 0.2083333f),
         -0.4f * (1.0f - 0.5f / 0.7f) * (1.0f - 0.5f / 0.7f)},
        {"kind 1 closed", 1, 0.0f, Vector3(0.8f, 0.05f, 0.05f), -0.4f},
        {"kind 2 at 0.2", 2, 0.2f, Vector3(0.2875f, 0.85f, 0.05f),
         -0.4f * (1.0f - 0.2f / 0.7f) * (1.0f - 0.2f / 0.7f)},
        {"kind 5 at 0.8", 5, 0.8f, Vector3(1.0f, 1.0f, 0.6833333f), 0.0f},
        {"kind 0 does not deform", 0, 0.0f, Vector3(1.0f, 1.0f, 1.0f), 0.0f},
        {"open scene does not deform", 1, 1.0f, Vector3(1.0f, 1.0f, 1.0f), 0.0f},
    };
    for (const Case& c : cases) {
        ObjectDesc desc;
        desc.states = {NamedState("s")};
        desc.states[0].popUpKind = c.kind;
        auto root = ObjectFrom(desc);
        // The child uses kind 1, which would deform if it were a root.
        desc.states[0].popUpKind = 1;
        auto child = ObjectFrom(desc);
        root->Children.push_back(child.get());
        Matrix4 identity;
        MatrixIdentity(&identity);
        // The second argument is the unfold progress for this call.
        root->UpdateTransform(&identity, c.unfold);
        EXPECT_NEAR(root->ParentMatrix.At(0, 0), c.scale.x, 1e-5f) << c.what;
        EXPECT_NEAR(root->ParentMatrix.At(1, 1), c.scale.y, 1e-5f) << c.what;
        EXPECT_NEAR(root->ParentMatrix.At(2, 2), c.scale.z, 1e-5f) << c.what;
        EXPECT_NEAR(root->ParentMatrix.At(3, 2), c.lift, 1e-5f) << c.what;
        // Only the roots deform; children take their parent's matrix as it is.
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(child->ParentMatrix.m[i], root->WorldMatrix.m[i]) << c.what;
    }
}

TEST_F(SceneObjectUpdateTest, AStateSwitchWhileTheSceneUnfoldsDeformsTheParentMatrixOnceMore) {
    ObjectDesc desc;
    desc.states = {NamedState("a"), NamedState("b")};
    desc.states[0].popUpKind = 1;
    desc.states[1].popUpKind = 1;
    auto root = ObjectFrom(desc);
    Matrix4 identity;
    MatrixIdentity(&identity);
    // When closed, kind 1 shrinks the x scale to 0.8.
    root->UpdateTransform(&identity, 0.0f);
    EXPECT_NEAR(root->ParentMatrix.At(0, 0), 0.8f, 1e-5f);
    // The switch rebuilds the matrices from the parent matrix already deformed.
    g_SceneUnfoldProgress = 0.0f;
    root->SetState("b", 0);
    EXPECT_NEAR(root->ParentMatrix.At(0, 0), 0.8f * 0.8f, 1e-5f);
    // In an open scene a switch leaves it as it is.
    g_SceneUnfoldProgress = 1.0f;
    root->SetState("a", 0);
    EXPECT_NEAR(root->ParentMatrix.At(0, 0), 0.8f * 0.8f, 1e-5f);
}

TEST_F(SceneObjectUpdateTest, SpritesDrawWithAnAdditiveHighlightPass) {
    WritePng("pics/full.png", texfix::Picture(20, 20, 0xFF00FF00u));
    auto object = Sprite("pics/full.png", 1, 100.0f, 100.0f);
    device->ClearCallLog();
    EXPECT_EQ(object->Draw(1.0f, device.get()), kStatusOk);
    // With no highlight, the sprite takes one draw call.
    EXPECT_EQ(CountCalls("DrawPrimitive"), 1u);

    object->HighlightLevel = 0.5f;
    device->ClearCallLog();
    object->Draw(1.0f, device.get());
    // A highlight adds a second, additive draw, which shows as a DestBlend change in the log.
    EXPECT_EQ(CountCalls("DrawPrimitive"), 2u);
    EXPECT_NE(std::find(Calls("SetRenderState").begin(), Calls("SetRenderState").end(),
                        "SetRenderState(DestBlend, 2)"),
              Calls("SetRenderState").end());

    object->GetCurrentState()->Visible = 0;
    device->ClearCallLog();
    object->Draw(1.0f, device.get());
    // When invisible, nothing is drawn.
    EXPECT_EQ(CountCalls("DrawPrimitive"), 0u);
}

TEST_F(SceneObjectUpdateTest, ModelsOutsideTheViewAreNotDrawnButStillPicked) {
    auto visible = Model("Box", 0.0f);
    // A box at x = 1000 is expected to draw nothing in this view.
    auto outside = Model("Box", 1000.0f);
    device->ClearCallLog();
    visible->Draw(1.0f, device.get());
    EXPECT_GT(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), 0u);
    device->ClearCallLog();
    outside->Draw(1.0f, device.get());
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), 0u);

    float distance = -1.0f;
    SceneObject* hover = nullptr;
    // A ray along +z at x = 1000.1, y = 0.2 passes through the box centred at x = 1000 with half
    // size 0.5, so it hits even though the box was not drawn; a ray at x = 0.1 misses it.
    EXPECT_EQ(outside->HitTestRay(Vector3(1000.1f, 0.2f, -10.0f), Vector3(0.0f, 0.0f, 1.0f), &distance,
                                  &hover, nullptr),
              1);
    EXPECT_EQ(hover, outside.get());
    EXPECT_EQ(outside->HitTestRay(Vector3(0.1f, 0.2f, -10.0f), Vector3(0.0f, 0.0f, 1.0f), &distance, nullptr,
                                  nullptr),
              0);
    // Once the box is unpickable, the same ray returns 0.
    outside->GetCurrentState()->Pickable = 0;
    distance = -1.0f;
    EXPECT_EQ(outside->HitTestRay(Vector3(1000.1f, 0.2f, -10.0f), Vector3(0.0f, 0.0f, 1.0f), &distance,
                                  nullptr, nullptr),
              0);
}

TEST_F(SceneObjectUpdateTest, SeeThroughModelsRestoreEveryStateTheyChange) {
    auto object = Model("Glass[NM]", 0.0f);
    // Only the scene whose node name carries "[NM]" reports as transparent.
    ASSERT_EQ(object->IsTransparent(), 1);
    EXPECT_EQ(Model("Box", 0.0f)->IsTransparent(), 0);
    // Three scene lights and a highlight; the draw is expected to make at least two draw calls.
    g_SceneLightCount = 3;
    object->HighlightLevel = 0.5f;
    const gfx::RenderState watched[] = {gfx::RenderState::Lighting, gfx::RenderState::ZWriteEnable,
                                        gfx::RenderState::Ambient,  gfx::RenderState::AlphaBlendEnable,
                                        gfx::RenderState::SrcBlend, gfx::RenderState::DestBlend};
    std::vector<uint32_t> before;
    for (gfx::RenderState state : watched) {
        uint32_t value = 0;
        device->GetRenderState(state, &value);
        before.push_back(value);
    }
    uint32_t alphaOp = 0;
    device->GetTextureStageState(0, gfx::StageState::AlphaOp, &alphaOp);
    device->ClearCallLog();
    object->Draw(1.0f, device.get());
    EXPECT_GE(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), 2u);
    const std::vector<std::string> lights = Calls("LightEnable");
    // Six LightEnable calls for the three lights, with lights 0 and 2 enabled among the first
    // three.
    ASSERT_EQ(lights.size(), 6u);
    EXPECT_EQ(lights[0], "LightEnable(0, 1)");
    EXPECT_EQ(lights[2], "LightEnable(2, 1)");
    // Each watched render state and the stage-0 alpha op must be back at its value from before the
    // draw.
    for (size_t i = 0; i < std::size(watched); ++i) {
        uint32_t value = 0;
        device->GetRenderState(watched[i], &value);
        EXPECT_EQ(value, before[i]) << gfx::RenderStateName(watched[i]);
    }
    uint32_t alphaOpAfter = 0;
    device->GetTextureStageState(0, gfx::StageState::AlphaOp, &alphaOpAfter);
    EXPECT_EQ(alphaOpAfter, alphaOp);
}

TEST_F(SceneObjectUpdateTest, TheClosedBookDrawsTheOpeningSceneUnderItsOwnProjection) {
    // The model is built with pop-up kind 6.
    auto book = Model("Book", 0.0f, 6);
    const std::string bytes = [] {
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode("Pages", scene3d::QuadMesh(-1, -1, 1, 1, 0)));
        scene.groups.push_back(group);
        return scene3d::WriteScene(scene);
    }();
    g_BookOpeningScene =
        g_Application->GetSceneLoader().LoadFromMemory("opening", bytes.data(), bytes.size());
    // Halfway open with full glow, the values the three drawing passes expect.
    g_BookOpenProgress = 0.5f;
    g_BookGlowLevel = 1.0f;
    device->ClearCallLog();
    book->Draw(1.0f, device.get());
    // The opening scene three times (plain, glow, half glow); the book's own model not at all.
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), 3u);
    EXPECT_EQ(CountCalls("SetTransform") >= 2u, true);
    // After the draw, the camera keeps near and far distances of 1 and 15.
    EXPECT_FLOAT_EQ(g_Application->GetCamera().GetNearDistance(), 1.0f);
    EXPECT_FLOAT_EQ(g_Application->GetCamera().GetFarDistance(), 15.0f);
}

TEST_F(SceneObjectUpdateTest, TheOpenBookFadesItsPagesAndCoverAndRestoresTheStates) {
    auto book = Model("Book", 0.0f, 6);
    const auto quadScene = [](const char* path) {
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode("Quad", scene3d::QuadMesh(-1, -1, 1, 1, 0)));
        scene.groups.push_back(group);
        const std::string bytes = scene3d::WriteScene(scene);
        return g_Application->GetSceneLoader().LoadFromMemory(path, bytes.data(), bytes.size());
    };
    g_BookPagesScene = quadScene("pages");
    g_BookCoverScene = quadScene("cover");
    const gfx::RenderState watched[] = {gfx::RenderState::AlphaBlendEnable, gfx::RenderState::SrcBlend,
                                        gfx::RenderState::DestBlend,        gfx::RenderState::ZWriteEnable,
                                        gfx::RenderState::Ambient,          gfx::RenderState::Lighting};
    struct Case {
        const char* what;
        float pages;
        float unfold;
        size_t draws;
    };
    // Per these cases, pages still fading add a draw, a cover shown while the scene unfolds adds
    // another, and once the scene is unfolded one draw remains.
    const Case cases[] = {
        {"pages fading, cover shown", 0.5f, 0.5f, 3},
        {"pages gone, cover shown", 1.0f, 0.5f, 2},
        {"scene unfolded", 1.0f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        g_BookPagesProgress = c.pages;
        g_SceneUnfoldProgress = c.unfold;
        std::vector<uint32_t> before;
        for (gfx::RenderState state : watched) {
            uint32_t value = 0;
            device->GetRenderState(state, &value);
            before.push_back(value);
        }
        device->ClearCallLog();
        book->Draw(1.0f, device.get());
        EXPECT_EQ(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), c.draws) << c.what;
        // Every watched state must be restored after each case's draw.
        for (size_t i = 0; i < std::size(watched); ++i) {
            uint32_t value = 0;
            device->GetRenderState(watched[i], &value);
            EXPECT_EQ(value, before[i]) << c.what << ": " << gfx::RenderStateName(watched[i]);
        }
    }
}

TEST_F(SceneObjectUpdateTest, SoundsPlayWhereTheObjectIs) {
    WritePng("pics/full.png", texfix::Picture(20, 20, 0xFF00FF00u));
    auto sprite = Sprite("pics/full.png", 1, 100.0f, 50.0f);
    sprite->GetCurrentState()->SoundId = 3;
    sprite->SetState("s", 1);
    ASSERT_EQ(world.soundPoints.size(), 1u);
    EXPECT_FLOAT_EQ(world.soundPoints[0].x, 100.0f);
    // The sound plays at the sprite's Position: a centred sprite at (100, 50) sits at (100, 127),
    // as in the layout cases.
    EXPECT_FLOAT_EQ(world.soundPoints[0].y, 127.0f);

    auto model = Model("Box", 2.0f);
    model->GetCurrentState()->SoundId = 4;
    model->SetState("s", 1);
    ASSERT_EQ(world.soundPoints.size(), 2u);
    // A model's sound plays at its world position, x = 2, and goes through the 3D sound path.
    EXPECT_FLOAT_EQ(world.soundPoints[1].x, 2.0f);
    EXPECT_EQ(world.log.back(), "sound3d:4");
}

TEST_F(SceneObjectUpdateTest, ScreenPlacementOfModels) {
    auto object = Model("Box", 0.0f);
    const Vector3 screen = object->GetScreenPosition();
    // The box at the origin projects to (400, 300), within half a pixel.
    EXPECT_NEAR(screen.x, 400.0f, 0.5f);
    EXPECT_NEAR(screen.y, 300.0f, 0.5f);
    EXPECT_GT(object->GetRadius(), 0.0f);
    EXPECT_GT(object->GetScreenRadius(), 0.0f);
    // Twice the size: twice the radii.
    const float radius = object->GetRadius();
    const float screenRadius = object->GetScreenRadius();
    // Doubling the scale channel doubles both the world radius and the projected radius.
    object->GetCurrentState()->ScaleChannel = AnimationChannel{2.0f, 2.0f, 2.0f, 0.0f, 0.0f};
    object->ComputeWorldMatrix();
    EXPECT_NEAR(object->GetRadius(), 2.0f * radius, 1e-4f);
    EXPECT_NEAR(object->GetScreenRadius(), 2.0f * screenRadius, 0.01f);
    EXPECT_FLOAT_EQ(object->GetScale(), 2.0f);
}

}  // namespace
