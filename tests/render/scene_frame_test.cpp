// Scene frames, frame lists and the frame kinds: naming and tags, render passes, tree order,
// world queries, bounds and picking.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

#include "fixtures/scene3d_writer.h"
#include "render/frame_kinds.h"
#include "render/scene_frame.h"
#include "render_env.h"

namespace {

using SceneFrameTest = RenderTest;
using namespace scene3d;

SceneLoader& Loader() { return g_Application->GetSceneLoader(); }

// Widens a 4x3 matrix of twelve floats in row order into a 4x4 one: element i goes to row i / 3,
// column i % 3. For example, i = 10 lands in row 3, column 1, so entries 9 to 11 fill row 3, which
// the world queries below read as the translation.
Matrix4 ToMatrix(const Matrix43& m) {
    Matrix4 out;
    // Starting from identity matters because the loop never writes column 3, which must stay 0, 0,
    // 0, 1.
    MatrixIdentity(&out);
    for (int i = 0; i < 12; ++i) out.At(i / 3, i % 3) = m[static_cast<size_t>(i)];
    return out;
}

// A node with one local matrix.
template <typename T = SceneFrame>
std::unique_ptr<T> Node(const char* name, const Matrix43& matrix = kIdentity) {
    auto node = std::make_unique<T>(name);
    const Matrix4 m = ToMatrix(matrix);
    // This widened matrix is the node's only local transform, so the world positions expected by
    // the tests come straight from it.
    node->Matrices().Add(&m);
    return node;
}

// Ownership moves to the parent through release. AddChild returns -1 when it refuses, so the
// expectation flags a refused attach in the calling test.
SceneFrame* Attach(SceneFrame& parent, std::unique_ptr<SceneFrame> child) {
    SceneFrame* raw = child.get();
    EXPECT_GE(parent.AddChild(child.release()), 0);
    return raw;
}

// Loads a scene description from memory; returns its root.
SceneFrame* LoadScene(const SceneDesc& desc, const char* path = "memory") {
    // Serializes the description into bytes and loads them from memory. LoadFromMemory gives a
    // handle, and GetScene maps that handle to the root; callers check the root against null.
    const std::string bytes = WriteScene(desc);
    return Loader().GetScene(Loader().LoadFromMemory(path, bytes.data(), bytes.size()));
}

// The translations of the world transforms set, in order (row 3 of each).
std::vector<float> WorldXs(const std::vector<gfx::CallRecord>& log) {
    std::vector<float> xs;
    for (const auto& record : log) {
        // rfind with position 0 is a prefix test, so only world transforms are kept and other
        // transform kinds are skipped.
        if (record.name != "SetTransform" || record.args.rfind("World", 0) != 0) continue;
        // "World, [a b c d | ... | x y z w]": x is the 13th number.
        std::string numbers = record.args.substr(record.args.find('[') + 1);
        // Turning the separators into spaces lets the stream read all sixteen numbers in a row.
        // For example, "... | 6 0 0 1]" ends as "6 0 0 1 ", and 6 lands in values[12].
        for (char& ch : numbers) {
            if (ch == '|' || ch == ']') ch = ' ';
        }
        // Zero-filled, so a record with fewer than sixteen numbers still yields a value rather
        // than garbage.
        float values[16] = {};
        std::istringstream in(numbers);
        for (float& v : values) in >> v;
        xs.push_back(values[12]);
    }
    return xs;
}

// Unnamed nodes are named "UnknownFrame" plus a counter, and two consecutive constructions get
// consecutive numbers and consecutive ids.
TEST(SceneFrameNames, UnnamedNodesAndTags) {
    SceneFrame first(nullptr);
    SceneFrame second(nullptr);
    int a = -1, b = -1;
    ASSERT_EQ(std::sscanf(first.GetName(), "UnknownFrame%d", &a), 1);
    ASSERT_EQ(std::sscanf(second.GetName(), "UnknownFrame%d", &b), 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    // Counters below 1000 are expected to be padded to three digits; for example, 7 gives
    // "UnknownFrame007", which is 15 characters.
    EXPECT_EQ(std::strlen(first.GetName()), std::strlen("UnknownFrame") + (a < 1000 ? 3 : std::to_string(a).size()));

    // "[T]" in the name marks the transparent pass and "[A]" the full ambient. SetName reads the
    // tags again, so renaming to a plain name clears both.
    SceneFrame tagged("lamp[T][A]");
    EXPECT_EQ(tagged.IsTransparentPass(), 1);
    EXPECT_EQ(tagged.IsAmbientFull(), 1);
    tagged.SetName("plain");
    EXPECT_EQ(tagged.IsTransparentPass(), 0);
    EXPECT_EQ(tagged.IsAmbientFull(), 0);
    // A fresh node has no material (-1) and is of the plain kind; Clear leaves it without a name.
    EXPECT_EQ(tagged.GetMaterial(), -1);
    EXPECT_EQ(tagged.GetType(), SceneFrame::kPlain);
    tagged.Clear();
    EXPECT_EQ(tagged.GetName(), nullptr);
}

TEST_F(SceneFrameTest, TransparentAndAmbientTagsChooseThePassAndTheAmbient) {
    SceneDesc desc;
    GroupDesc group;
    group.materials.push_back(MaterialDesc{});
    // The bulb sits 5 units out from the lamp, which sits at x 1, so the bulb's world x is 6. The
    // root sits at x 0.
    NodeDesc lamp = MeshNode("lamp[T][A]", QuadMesh(-1, -1, 1, 1, 0), 0, Translation(1, 0, 0));
    lamp.children.push_back(MeshNode("bulb", QuadMesh(-1, -1, 1, 1, 0), 0, Translation(5, 0, 0)));
    group.nodes.push_back(lamp);
    desc.groups.push_back(group);
    SceneFrame* root = LoadScene(desc);
    ASSERT_NE(root, nullptr);

    // A distinct ambient set beforehand makes the value restored after the full-ambient drawing
    // visible in the log.
    device->SetRenderState(gfx::RenderState::Ambient, 0x22222222u);
    for (int32_t pass : {0, 1}) {
        device->ClearCallLog();
        EXPECT_EQ(root->RenderAtTime(0.0f, 0, device.get(), &g_Application->GetIdentityMatrix(), pass, 0), kStatusOk);
        // The lamp (x 1) draws in pass 1 only, its child (x 6) in pass 0 only, with the root (x 0);
        // both under the full ambient.
        EXPECT_EQ(WorldXs(device->GetCallLog()), pass == 0 ? (std::vector<float>{0, 6}) : (std::vector<float>{1}));
        // In both passes exactly one quad is drawn (4 vertices, 2 triangles) between raising the
        // ambient and restoring it. In pass 0 that quad is the bulb, which inherits the lamp's
        // [A]; in pass 1 it is the lamp itself.
        EXPECT_EQ(CallsOf({"SetRenderState", "DrawIndexedPrimitive"}),
                  (std::vector<std::string>{"SetRenderState(Ambient, 0xFFFFFFFF)",
                                            "DrawIndexedPrimitive(TriangleList, 0, 4, 0, 2)",
                                            "SetRenderState(Ambient, 0x22222222)"}));
    }
    // The plain index form gives the children back their own ambient.
    device->ClearCallLog();
    // The extra 0x22222222 before the draw is the bulb setting its own ambient after the lamp
    // raised it. The lamp then restores the value after the draw.
    root->RenderAtIndex(0, 0, device.get(), nullptr, 0, 0);
    EXPECT_EQ(CallsOf({"SetRenderState", "DrawIndexedPrimitive"}),
              (std::vector<std::string>{"SetRenderState(Ambient, 0xFFFFFFFF)", "SetRenderState(Ambient, 0x22222222)",
                                        "DrawIndexedPrimitive(TriangleList, 0, 4, 0, 2)",
                                        "SetRenderState(Ambient, 0x22222222)"}));
    // Without a device the call fails rather than drawing.
    EXPECT_EQ(root->RenderAtTime(0.0f, 0, nullptr, nullptr, 0, 0), kStatusFail);
}

TEST_F(SceneFrameTest, MirroredMatricesAndTwoSidedDrawingSetTheCullMode) {
    struct Case {
        const char* what;
        Matrix43 matrix;
        int32_t twoSided;
        std::vector<std::string> expected;
    };
    // A single flip of x or y is expected to switch the cull mode and then put it back. Flipping
    // both x and y, or only z, leaves the log empty. Two-sided drawing switches to a different
    // mode and then restores it.
    const Case cases[] = {
        {"x mirrored", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0,
         {"SetRenderState(CullMode, 2)", "SetRenderState(CullMode, 3)"}},
        {"y mirrored", {1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0}, 0,
         {"SetRenderState(CullMode, 2)", "SetRenderState(CullMode, 3)"}},
        {"x and y mirrored", {-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0}, 0, {}},
        {"only z mirrored", {1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0}, 0, {}},
        {"two-sided", kIdentity, 1, {"SetRenderState(CullMode, 1)", "SetRenderState(CullMode, 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same cull mode, so the last logged call of each expectation
        // is the return to this state.
        device->SetRenderState(gfx::RenderState::CullMode, gfx::kCullCcw);
        auto node = Node("mirror", c.matrix);
        device->ClearCallLog();
        // The node has no mesh, yet the cull mode is still switched around it; the last argument
        // is the case's two-sided flag.
        node->RenderAtTimeFaded(0.0f, 0, device.get(), nullptr, 1.0f, 0, c.twoSided);
        EXPECT_EQ(Calls("SetRenderState"), c.expected);
    }
}

TEST_F(SceneFrameTest, AddChildRefusesNodesThatBelongElsewhere) {
    SceneFrame parent("parent");
    auto owned = Node("child");
    SceneFrame* child = owned.get();
    // On success AddChild returns the child's slot, which is 0 for the first child.
    EXPECT_EQ(parent.AddChild(owned.release()), 0);
    SceneFrame other("other");
    EXPECT_EQ(other.AddChild(child), -1);  // already has a parent
    EXPECT_EQ(other.AddChild(nullptr), -1);
    // Adding an ancestor under its own descendant would make a cycle, so it is refused.
    EXPECT_EQ(child->AddChild(&parent), -1);  // would become its own descendant

    const int32_t handle = Loader().AddScene(std::make_unique<SceneFrame>("loaded"));
    // The root of a loaded scene is refused as well, even though it has no parent.
    EXPECT_EQ(other.AddChild(Loader().GetScene(handle)), -1);
    // None of the refusals changed the tree: there is still one child, and its parent is
    // unchanged.
    EXPECT_EQ(parent.GetChild(0), child);
    EXPECT_EQ(parent.GetChild(1), nullptr);
    EXPECT_EQ(child->GetParent(), &parent);
}

// The loader finds the nodes of every loaded scene by id, so AddChild refuses a root of any of
// them, whichever scene it is asked to join, also after more scenes were loaded; nodes attached
// to a loaded scene are found too.
TEST_F(SceneFrameTest, AddChildRefusesRootsOfEveryLoadedSceneAndFindsTheirNodesById) {
    std::vector<SceneFrame*> roots;
    std::vector<SceneFrame*> inner;
    // Each inner node is attached before its scene is added, and the late node after, so the id
    // lookup must cover nodes added either way.
    for (const char* name : {"first", "second", "third"}) {
        auto root = std::make_unique<SceneFrame>(name);
        inner.push_back(Attach(*root, Node("inner")));
        roots.push_back(Loader().GetScene(Loader().AddScene(std::move(root))));
        ASSERT_NE(roots.back(), nullptr);
    }
    SceneFrame* late = Attach(*inner[1], Node("late"));
    ASSERT_EQ(late->GetParent(), inner[1]);
    SceneFrame loose("loose");
    for (size_t i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(loose.AddChild(roots[i]), -1) << i;
        // The offered root always comes from a different scene; for example, with i = 2 the root
        // of "third" is offered to the inner node of "first".
        EXPECT_EQ(inner[(i + 1) % roots.size()]->AddChild(roots[i]), -1) << i;
        EXPECT_EQ(Loader().FindNodeById(roots[i]->GetId()), roots[i]) << i;
        EXPECT_EQ(Loader().FindNodeById(inner[i]->GetId()), inner[i]) << i;
        EXPECT_EQ(roots[i]->GetParent(), nullptr) << i;
    }
    EXPECT_EQ(Loader().FindNodeById(late->GetId()), late);
    // A node that never joined a loaded scene is not found, and neither is a negative id.
    EXPECT_EQ(Loader().FindNodeById(loose.GetId()), nullptr);
    EXPECT_EQ(Loader().FindNodeById(-1), nullptr);
    EXPECT_EQ(loose.GetChildCount(), 0);

    // The id is read before Clear, so the lookup after Clear does not depend on the node pointer.
    const int32_t lateId = late->GetId();
    Loader().Clear();
    EXPECT_EQ(Loader().FindNodeById(lateId), nullptr);
}

TEST(FrameLists, SortedIndexOrdersByName) {
    FrameList list;
    list.SetSorted(1);
    for (const char* name : {"B", "A", "C"}) list.Add(std::make_unique<SceneFrame>(name));
    // The sorted index lists entry positions in name order. A is at 1, B at 0 and C at 2, which
    // gives {1, 0, 2}, while FindIndexByName still returns the insertion position.
    EXPECT_EQ(list.GetSortedIndex(), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(list.FindIndexByName("C"), 2);
    EXPECT_EQ(list.FindIndexByName("B"), 0);
    EXPECT_EQ(list.FindIndexByName("D"), -1);
    EXPECT_EQ(list.FindIndexByName(""), -1);
    EXPECT_EQ(list.Add(std::make_unique<SceneFrame>("A")), 3);
    // The second "A" is added at slot 3 and placed ahead of the first "A" at slot 1.
    EXPECT_EQ(list.GetSortedIndex(), (std::vector<int32_t>{3, 1, 0, 2}));
    FrameList pair;
    pair.SetSorted(1);
    pair.Add(std::make_unique<SceneFrame>("same"));
    pair.Add(std::make_unique<SceneFrame>("same"));
    EXPECT_EQ(pair.FindIndexByName("same"), 1);  // the later equal entry sorts first
    // Out-of-range positions on either side return null, and adding a null entry returns -1.
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(list.GetCount()), nullptr);
    EXPECT_EQ(list.Add(nullptr), -1);

    // A larger list against a plain scan.
    FrameList big;
    big.SetSorted(1);
    std::vector<std::string> names;
    // 17 and 40 share no factor, so i * 17 % 40 visits each of 0 to 39 once in scrambled order
    // (n0, n17, n34, n11, ...), and all forty names are distinct.
    for (int i = 0; i < 40; ++i) names.push_back("n" + std::to_string((i * 17) % 40));
    for (const std::string& name : names) big.Add(std::make_unique<SceneFrame>(name.c_str()));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(big.FindIndexByName(names[i].c_str()), static_cast<int32_t>(i));
    // A strictly negative strcmp between neighbours shows byte-wise order with no repeats; in this
    // order, for example, "n10" sorts before "n2".
    for (size_t i = 1; i < big.GetSortedIndex().size(); ++i) {
        EXPECT_LT(std::strcmp(big.GetAt(big.GetSortedIndex()[i - 1])->GetName(),
                              big.GetAt(big.GetSortedIndex()[i])->GetName()),
                  0);
    }
}

TEST_F(SceneFrameTest, SortedChildrenRenderInNameOrder) {
    SceneFrame root("root");
    Attach(root, Node("b", Translation(2, 0, 0)));
    Attach(root, Node("a", Translation(1, 0, 0)));
    Attach(root, Node("c", Translation(3, 0, 0)));
    for (int i = 0; i < 3; ++i) {
        SceneFrame* child = root.GetChild(i);
        // An empty mesh on each child makes it emit a world transform, which is how the order of
        // drawing becomes visible in the log.
        child->Meshes().Add(std::make_unique<Mesh>());
    }
    root.SortChildren();
    EXPECT_STREQ(root.GetChild(0)->GetName(), "a");
    EXPECT_EQ(root.FindChildIndexByName("c"), 2);
    device->ClearCallLog();
    root.RenderAtTime(0.0f, 0, device.get(), nullptr, 0, 0);
    // The root's x 0 comes first, then the children in name order a, b, c at x 1, 2, 3, not in
    // their attach order b, a, c.
    EXPECT_EQ(WorldXs(device->GetCallLog()), (std::vector<float>{0, 1, 2, 3}));
}

// A node that counts its ray tests and answers as told.
class SpyFrame : public SceneFrame {
public:
    SpyFrame(const char* name, int32_t answer) : SceneFrame(name), answer(answer) {}
    // Ignores all arguments, including the distance pointer, so a spy never writes a distance.
    int32_t IntersectRayBounds(const Vector3*, const Vector3*, const Matrix4*, float, float*) override {
        ++calls;
        return answer;
    }
    int32_t answer = 0;
    int calls = 0;
};

// A mesh that counts its ray tests.
class SpyMesh : public Mesh {
public:
    int32_t IntersectRay(const Vector3* o, const Vector3* d, float* best) override {
        ++calls;
        // Delegates to the base test, so the result is unchanged and only the count is added.
        return Mesh::IntersectRay(o, d, best);
    }
    int calls = 0;
};

TEST(FrameLists, RayTestAsksEveryEntry) {
    FrameList list;
    std::vector<SpyFrame*> spies;
    for (int32_t answer : {0, 1, 0}) {
        auto spy = std::make_unique<SpyFrame>("spy", answer);
        spies.push_back(spy.get());
        list.Add(std::move(spy));
    }
    const Vector3 origin, direction(0, 0, 1);
    // One answer of 1 makes the list answer 1. Each spy is still called once, so the hit in the
    // middle does not stop the scan.
    EXPECT_EQ(list.IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0.0f, nullptr), 1);
    for (SpyFrame* spy : spies) EXPECT_EQ(spy->calls, 1);
}

TEST_F(SceneFrameTest, HelperNodesPassTheirMatrixOnAndDrawNothing) {
    auto helper = Node<HelperFrame>("holder[T]", Translation(10, 0, 0));
    auto child = Node("leaf", Translation(1, 0, 0));
    child->Meshes().Add(std::make_unique<Mesh>());
    helper->AddChild(child.release());
    helper->Meshes().Add(std::make_unique<Mesh>());  // never drawn by a helper
    for (int32_t pass : {0, 1}) {
        device->ClearCallLog();
        EXPECT_EQ(helper->RenderAtTime(0.0f, 0, device.get(), nullptr, pass, 0), kStatusOk);
        // The leaf draws in pass 0 at 10 + 1 = 11. The helper emits no world transform of its own,
        // and its own mesh is not drawn.
        EXPECT_EQ(WorldXs(device->GetCallLog()), pass == 0 ? std::vector<float>{11} : std::vector<float>{});
        // No render state is set in either pass, so the helper's [T] tag does not move anything
        // into the transparent pass here.
        EXPECT_TRUE(Calls("SetRenderState").empty());
    }
    EXPECT_EQ(helper->GetType(), SceneFrame::kHelper);
    EXPECT_EQ(helper->RenderAtIndex(0, 0, nullptr, nullptr, 0, 0), kStatusFail);
}

TEST_F(SceneFrameTest, CameraNodesPublishTheirView) {
    auto camera = Node<CameraFrame>("cam");
    EXPECT_EQ(camera->GetType(), SceneFrame::kCamera);
    // Updating transforms is what records the camera node into the application camera, under the
    // node's id.
    camera->UpdateTransformsAtTime(0.0f, 0, 0, &g_Application->GetIdentityMatrix());
    Camera& view = g_Application->GetCamera();
    ASSERT_EQ(view.GetRecordCount(), 1);
    const CameraRecord* record = view.GetRecord(0);
    EXPECT_EQ(record->recordId, camera->GetId());
    EXPECT_TRUE(record->eye.Equals(Vector3(0, 0, 0)));
    // With the identity matrix the view is expected at the origin, looking down -z with +y up.
    EXPECT_TRUE(record->lookAt.Equals(Vector3(0, 0, -1)));
    EXPECT_TRUE(record->up.Equals(Vector3(0, 1, 0)));
    Matrix4 moved;
    MatrixTranslation(&moved, 0, 0, 5);
    // Updating again replaces the record instead of adding one. A pure z translation moves the eye
    // to z 5 and leaves up unchanged.
    camera->UpdateTransformsAtIndex(0, 0, 0, &moved);
    ASSERT_EQ(view.GetRecordCount(), 1);
    EXPECT_TRUE(view.GetRecord(0)->eye.Equals(Vector3(0, 0, 5)));
    EXPECT_TRUE(view.GetRecord(0)->up.Equals(Vector3(0, 1, 0)));
}

TEST(FrameKinds, AnimationLengthCountsTheKeys) {
    VectorTrackFrame keys("keys");
    for (int i = 0; i < 3; ++i) keys.Matrices().Add(&g_Application->GetIdentityMatrix());
    for (int i = 0; i < 5; ++i) keys.Keys().Add(std::make_unique<FrameKey>());
    // The length is the count of keys (5), not of matrices (3).
    EXPECT_EQ(keys.GetAnimationLength(), 5);
    DualVectorTrackFrame dual("dual");
    for (int i = 0; i < 7; ++i) dual.SecondKeys().Add(std::make_unique<FrameKey>());
    // The dual track counts its second key list. After Clear the length is 0.
    EXPECT_EQ(dual.GetAnimationLength(), 7);
    dual.Clear();
    EXPECT_EQ(dual.GetAnimationLength(), 1 - 1);
    EXPECT_EQ(dual.GetType(), SceneFrame::kDualVectorTrack);
}

TEST(SceneBounds, GivenRadiiAndTheirExtremes) {
    SceneFrame node("given");
    // Per the expectations, the first argument of each call is read back by index (call 1 gives
    // 7), and the third argument by time (time 0 gives the first call's 5).
    node.AddBounds(2, 0.5f, 5, 0.5f);
    node.AddBounds(7, 0.5f, 1, 0.5f);
    EXPECT_EQ(node.GetMaxRadius(), 7.0f);
    EXPECT_EQ(node.GetMinRadius(), 0.0f);  // only a negative or larger minimum is replaced
    EXPECT_EQ(node.GetBoundingRadiusAtIndex(1), 7.0f);
    EXPECT_EQ(node.GetBoundingRadiusAtTime(0.0f), 5.0f);
    EXPECT_EQ(node.IsBoundsGiven(), 1);
    SceneFrame empty("empty");
    // A node with no bounds gives 0 for any time or index, including an index past the end.
    EXPECT_EQ(empty.GetBoundingRadiusAtTime(0.5f), 0.0f);
    EXPECT_EQ(empty.GetMeshRadiusAtIndex(3), 0.0f);
}

TEST_F(SceneFrameTest, ComputedRadiiFollowTheMeshesAndChildren) {
    // Four frames of a quad growing by 1 each frame; a child two units out.
    SceneDesc desc;
    for (int frame = 0; frame < 4; ++frame) {
        GroupDesc group;
        const float s = static_cast<float>(frame + 1);
        // The quad is only 0.0001 tall, so its radius from the origin is s within the test's
        // tolerance. The frames' mesh radii are 1, 2, 3 and 4.
        NodeDesc node = MeshNode("grow", QuadMesh(0, 0, s, 0.0001f, 0));
        if (frame == 0) node.children.push_back(MeshNode("side", QuadMesh(0, 0, 0.5f, 0.0001f, 0), 0, Translation(2, 0, 0)));
        group.nodes.push_back(node);
        desc.groups.push_back(group);
    }
    SceneFrame* root = LoadScene(desc);
    SceneFrame* grow = root->FindByName("grow");
    ASSERT_NE(grow, nullptr);
    ASSERT_EQ(grow->RadiusByIndex().size(), 4u);
    // The side child reaches 2 + 0.5 = 2.5, and it counts in every frame. The bounding radii are
    // therefore max(s, 2.5) = 2.5, 2.5, 3 and 4, which gives the minimum 2.5, the maximum 4 and
    // the root's 4 at index 3.
    EXPECT_NEAR(grow->GetBoundingRadiusAtIndex(0), 2.5f, 1e-4);  // the child reaches farther
    EXPECT_NEAR(grow->GetMeshRadiusAtIndex(0), 1.0f, 1e-4);
    EXPECT_NEAR(grow->GetBoundingRadiusAtTime(1.0f), 4.0f, 1e-4);
    EXPECT_NEAR(grow->GetBoundingRadiusAtTime(0.26f), 2.5f, 1e-4);  // the second value
    EXPECT_NEAR(grow->GetMeshRadiusAtTime(0.26f), 2.0f, 1e-4);
    EXPECT_NEAR(grow->GetMinRadius(), 2.5f, 1e-4);
    EXPECT_NEAR(grow->GetMaxRadius(), 4.0f, 1e-4);
    EXPECT_NEAR(root->GetBoundingRadiusAtIndex(3), 4.0f, 1e-4);

    // One frame: the time list holds the value at s = 0.
    SceneDesc single;
    GroupDesc group;
    // The quad's far corner (3, 4) lies 5 from the origin, and a single-entry time list returns
    // that 5 at any time.
    group.nodes.push_back(MeshNode("one", QuadMesh(0, 0, 3, 4, 0)));
    single.groups.push_back(group);
    SceneFrame* one = LoadScene(single)->FindByName("one");
    ASSERT_EQ(one->RadiusByTime().size(), 1u);
    EXPECT_NEAR(one->GetBoundingRadiusAtTime(0.7f), 5.0f, 1e-4);
}

TEST_F(SceneFrameTest, WorldBoxesAndPositions) {
    SceneFrame root("root");
    SceneFrame* leaf = Attach(root, Node("leaf", Translation(1, 2, 3)));
    Matrix4 parent;
    MatrixTranslation(&parent, 10, 0, 0);
    BoundingBox box;
    // The leaf has no mesh, so its box collapses to a point at 10 + 1, 2, 3 = (11, 2, 3), and
    // every corner equals that point.
    leaf->GetWorldBoundingBoxAtTime(&box, 0.0f, &parent);
    for (const Vector3& corner : box.corners) EXPECT_TRUE(corner.Equals(Vector3(11, 2, 3)));
    root.GetWorldBoundingBoxAtTime(&box, 0.0f, nullptr);  // the root's origin and the leaf's
    EXPECT_TRUE(box.Min().Equals(Vector3(0, 0, 0)));
    EXPECT_TRUE(box.Max().Equals(Vector3(1, 2, 3)));

    Vector3 position;
    EXPECT_EQ(root.FindNamedPositionAtTime("leaf", 0.0f, &parent, &position), 1);
    EXPECT_TRUE(position.Equals(Vector3(11, 2, 3)));
    // An empty name or a null output finds nothing and returns 0.
    EXPECT_EQ(root.FindNamedPositionAtTime("", 0.0f, &parent, &position), 0);
    EXPECT_EQ(root.FindNamedPositionAtTime("leaf", 0.0f, &parent, nullptr), 0);
    Matrix4 world;
    EXPECT_EQ(root.FindWorldMatrixAtIndex(leaf->GetId(), 0, &parent, &world), 1);
    // Row 3, column 0 of the world matrix is the x translation: 10 from the parent plus 1 from the
    // leaf.
    EXPECT_EQ(world.At(3, 0), 11.0f);
    EXPECT_EQ(root.FindPositionAtTime(leaf->GetId() + 1000, 0.0f, &parent, &position), 0);
    // The name-part search matches a substring, so "ea" finds "leaf".
    EXPECT_EQ(root.FindByNamePart("ea"), leaf);
    EXPECT_EQ(root.FindById(leaf->GetId()), leaf);
}

TEST_F(SceneFrameTest, PickingFindsTheNearestHit) {
    SceneDesc desc;
    GroupDesc group;
    group.nodes.push_back(MeshNode("far", QuadMesh(-1, -1, 1, 1, 0), 0, Translation(0, 0, -5)));
    group.nodes.push_back(MeshNode("near", QuadMesh(-1, -1, 1, 1, 0), 0, Translation(0, 0, 2)));
    group.nodes.push_back(MeshNode("aside", QuadMesh(-1, -1, 1, 1, 0), 0, Translation(10, 0, 0)));
    desc.groups.push_back(group);
    SceneFrame* root = LoadScene(desc);
    // The ray starts at z 10 and heads down -z, so it meets "near" at z 2 after 8 units and "far"
    // at z -5 after 15; "aside" spans x 9 to 11 and is missed.
    const Vector3 origin(0.2f, 0.1f, 10), direction(0, 0, -1);
    float best = -1.0f;
    EXPECT_EQ(root->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0.0f, &best), 1);
    EXPECT_NEAR(best, 8.0f, 1e-4);

    // Tested one by one with a shared distance: a farther node does not improve on a nearer hit.
    SceneFrame* nearNode = root->FindByName("near");
    SceneFrame* farNode = root->FindByName("far");
    best = -1.0f;
    EXPECT_EQ(nearNode->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0, &best), 1);
    // With the shared distance already at 8, the farther node answers 0 and leaves the distance at
    // 8.
    EXPECT_EQ(farNode->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0, &best), 0);
    EXPECT_NEAR(best, 8.0f, 1e-4);
    EXPECT_EQ(root->FindByName("aside")->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0,
                                                           nullptr),
              0);
    // A null origin returns 0 without a hit.
    EXPECT_EQ(root->IntersectRayBounds(nullptr, &direction, &g_Application->GetIdentityMatrix(), 0, &best), 0);
}

// The sphere that lets the mesh test run lies in the node's own frame, where the ray is tested:
// a node whose matrix moves or shrinks its mesh is still hit where the mesh is drawn, whatever
// radius the file gives.
TEST_F(SceneFrameTest, PickingTestsTheSphereInTheNodesOwnFrame) {
    struct Case {
        const char* what;
        MeshDesc mesh;
        Matrix43 matrix;
        std::optional<std::array<float, 4>> bounds;
    };
    // In the first three cases the mesh is drawn over x from -1 to 1, either by moving it back by
    // 100 or by scaling 200 units down to 2. The ray at x 0.5 therefore meets the quad at z 0, 10
    // units away, and a ray at x 3 misses.
    const Case cases[] = {
        {"a mesh far from its origin, moved back", QuadMesh(99, -1, 101, 1, 0), Translation(-100, 0, 0), {}},
        {"a large mesh scaled down", QuadMesh(-100, -100, 100, 100, 0), ScaleTranslation(0.01f, 0.01f, 0.01f, 0, 0, 0),
         {}},
        {"radii given by the file", QuadMesh(99, -1, 101, 1, 0), Translation(-100, 0, 0),
         std::array<float, 4>{1.5f, 1.5f, 1.5f, 1.5f}},
        {"a radius of 0 given by the file", QuadMesh(-1, -1, 1, 1, 0), kIdentity, std::array<float, 4>{0, 0, 0, 0}},
    };
    const Matrix4& identity = g_Application->GetIdentityMatrix();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneDesc desc;
        GroupDesc group;
        NodeDesc node = MeshNode("moved", c.mesh, 0, c.matrix);
        // An empty optional means the file gives no radii, so they are computed; otherwise the
        // four given values are written.
        node.bounds = c.bounds;
        group.nodes.push_back(node);
        desc.groups.push_back(group);
        SceneFrame* root = LoadScene(desc);
        ASSERT_NE(root, nullptr);
        SceneFrame* moved = root->FindByName("moved");
        ASSERT_NE(moved, nullptr);
        const Vector3 direction(0, 0, -1);
        const Vector3 onMesh(0.5f, 0.5f, 10);
        float best = -1.0f;
        EXPECT_EQ(moved->IntersectRayBounds(&onMesh, &direction, &identity, 0.0f, &best), 1);
        EXPECT_NEAR(best, 10.0f, 1e-3);
        const Vector3 beside(3.0f, 0.5f, 10);
        best = -1.0f;
        EXPECT_EQ(moved->IntersectRayBounds(&beside, &direction, &identity, 0.0f, &best), 0);
        // A miss leaves the shared distance untouched.
        EXPECT_EQ(best, -1.0f);
    }
}

TEST_F(SceneFrameTest, RayBehindTheOriginRunsTheMeshTestOnlyWithoutAHit) {
    // A node whose sphere lies wholly behind the ray origin.
    auto node = Node("behind");
    auto mesh = std::make_unique<SpyMesh>();
    SpyMesh* spy = mesh.get();
    node->Meshes().Add(std::move(mesh));
    node->AddBounds(1, 1, 1, 1);
    auto child = std::make_unique<SpyFrame>("child", 0);
    SpyFrame* childSpy = child.get();
    node->AddChild(child.release());
    const Vector3 origin(0, 0, 10), direction(0, 0, 1);
    const Matrix4& identity = g_Application->GetIdentityMatrix();
    struct Case {
        const char* what;
        bool useBest;
        float best;
        int meshTests;
    };
    // With no distance pointer, or with a hit already known at 3, the mesh test is skipped. Only
    // with no hit yet (-1) does it run once, and the child is asked in all three cases.
    for (const Case& c : {Case{"no distance", false, 0, 0}, Case{"a hit known", true, 3, 0},
                          Case{"no hit yet", true, -1, 1}}) {
        SCOPED_TRACE(c.what);
        spy->calls = 0;
        childSpy->calls = 0;
        float best = c.best;
        node->IntersectRayBounds(&origin, &direction, &identity, 0.0f, c.useBest ? &best : nullptr);
        EXPECT_EQ(spy->calls, c.meshTests);
        EXPECT_EQ(childSpy->calls, 1);
    }
}

TEST_F(SceneFrameTest, ASingularMatrixSkipsTheNodeButAsksItsChildren) {
    // A z scale of 0 makes the matrix singular, so the ray cannot be brought into the node's
    // frame.
    auto node = Node("flat", ScaleTranslation(1, 1, 0, 0, 0, 0));
    auto mesh = std::make_unique<SpyMesh>();
    SpyMesh* spy = mesh.get();
    // The hand-built triangle with its face normal and computed box could be hit, so the zero
    // count shows that the node's own test was skipped, not missed.
    mesh->Positions() = {Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(0, 1, 0)};
    mesh->Indices() = {0, 1, 2};
    mesh->FaceNormals() = {Vector3(0, 0, 1)};
    mesh->ComputeBoundingBox();
    node->Meshes().Add(std::move(mesh));
    node->AddBounds(2, 2, 2, 2);
    auto child = std::make_unique<SpyFrame>("child", 1);
    SpyFrame* childSpy = child.get();
    node->AddChild(child.release());
    const Vector3 origin(0, 0, 10), direction(0, 0, -1);
    float best = -1.0f;
    EXPECT_EQ(node->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0.0f, &best), 1);
    EXPECT_EQ(spy->calls, 0);
    EXPECT_EQ(childSpy->calls, 1);
    // The answer of 1 comes from the child spy. The spy never writes a distance, so the shared
    // value stays at -1.
    EXPECT_EQ(best, -1.0f);
}

TEST_F(SceneFrameTest, VertexColourAndMaterialHandles) {
    SceneFrame root("root");
    SceneFrame* child = Attach(root, Node("child"));
    root.Meshes().Add(std::make_unique<Mesh>());
    child->Meshes().Add(std::make_unique<Mesh>());
    root.SetVertexColour(0x11, 0x22, 0x33, 0.5f);
    // Alpha is the factor times 255, truncated: 0.5 gives 127 (0x7F). The colour reaches the
    // child's mesh too.
    EXPECT_EQ(child->Meshes().GetAtIndex(0)->GetDiffuseColor(), 0x7F112233u);
    // 1.5 gives 382 (0x17E), and only its low byte 0x7E is kept.
    root.SetVertexColour(1, 2, 3, 1.5f);  // alpha 382: low 8 bits
    EXPECT_EQ(root.Meshes().GetAtIndex(0)->GetDiffuseColor(), 0x7E010203u);
    root.SetMaterial(3);
    root.SetMaterial(-1);  // not stored, but passed to the meshes
    EXPECT_EQ(root.GetMaterial(), 3);
    // The node keeps 3, while its mesh list receives the -1.
    EXPECT_EQ(root.Meshes().GetMaterial(), -1);
    root.SetNmFlag(1);
    EXPECT_EQ(root.IsNmTagged(), 1);
    // SetNmFlag marks only this node and not its child; the tree form also works on a node without
    // children.
    EXPECT_EQ(child->IsNmTagged(), 0);
    SceneFrame bare("bare");
    bare.SetNmFlagTree(1);
    EXPECT_EQ(bare.IsNmTagged(), 1);
}

TEST_F(SceneFrameTest, TintMovesTransparentMaterialsTowardTheColour) {
    MaterialManager& materials = g_Application->GetMaterialManager();
    const int32_t index = materials.Add(nullptr, nullptr);
    SceneFrame glass("glass[T]");
    glass.SetMaterial(index);
    // With the factor clamped to 1 the diffuse colour becomes the target black, and alpha stays
    // 0xFF.
    glass.BlendMaterialColourAtTime(0.0f, 3.0f, 0.0f, 0.0f, 0.0f);  // factor clamped to 1
    EXPECT_EQ(materials.GetDiffuseColorAtTime(index, 0.0f), 0xFF000000u);
    // Halfway from white toward black gives 255 * 0.5, which is 127 (0x7F), in each channel.
    glass.BlendMaterialColourAtIndex(0, 0.5f, 0.0f, 0.0f, 0.0f);  // starts again from the default
    EXPECT_EQ(materials.GetDiffuseColorAtTime(index, 0.0f), 0xFF7F7F7Fu);
    glass.ResetMaterialColour();
    EXPECT_EQ(materials.GetDiffuseColorAtTime(index, 0.0f), 0xFFFFFFFFu);
    SceneFrame opaque("opaque");
    opaque.SetMaterial(index);
    opaque.BlendMaterialColourAtTime(0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    // A node without [T] leaves its material at white.
    EXPECT_EQ(materials.GetDiffuseColorAtTime(index, 0.0f), 0xFFFFFFFFu);
}

TEST_F(SceneFrameTest, SlidingStopsAtTheFirstFaceAndMovesAlongIt) {
    SceneDesc desc;
    GroupDesc group;
    group.nodes.push_back(MeshNode("wall", BoxMesh({0, -5, -5}, {1, 5, 5})));
    desc.groups.push_back(group);
    SceneFrame* root = LoadScene(desc);
    const Matrix4& identity = g_Application->GetIdentityMatrix();
    // Straight into the wall: stops at its face (grown by the margin).
    Vector3 start(-3, 0, 0), end(3, 0, 0), out;
    // The wall's near face is at x 0, and with a margin of 0.5 the movement stops at x -0.5.
    EXPECT_EQ(root->SlideAgainstBoxes(&start, &end, 0.5f, &identity, 0.0f, &out, nullptr), 1);
    EXPECT_NEAR(out.x, -0.5f, 1e-4);
    // At an angle: the rest of the movement runs along the face.
    Vector3 slanted(3, 4, 0);
    // The x part of the movement stops at the face at x 0, while the full y movement of 4 is kept,
    // sliding along the face.
    EXPECT_EQ(root->SlideAgainstBoxes(&start, &slanted, 0.0f, &identity, 0.0f, &out, nullptr), 1);
    EXPECT_NEAR(out.x, 0.0f, 1e-4);
    EXPECT_NEAR(out.y, 4.0f, 1e-4);
    // Missing the wall: no face met.
    Vector3 above(-3, 9, 0), aboveEnd(3, 9, 0);
    // At y 9 the segment passes outside the wall's y span of -5 to 5, so no face is met.
    EXPECT_EQ(root->SlideAgainstBoxes(&above, &aboveEnd, 0.0f, &identity, 0.0f, &out, nullptr), 0);
}

}  // namespace

namespace {

// The six axis rays from ten units outside a box of half-size 1 toward its centre.
struct AxisRay {
    const char* what;
    Vector3 offset;  // from the centre to the ray origin
};
// Each direction is the offset times -0.1, a unit vector toward the centre, so the near face of a
// half-size-1 box lies 10 - 1 = 9 along the ray.
const AxisRay kAxisRays[] = {{"+x", Vector3(-10, 0, 0)}, {"-x", Vector3(10, 0, 0)},
                             {"+y", Vector3(0, -10, 0)}, {"-y", Vector3(0, 10, 0)},
                             {"+z", Vector3(0, 0, -10)}, {"-z", Vector3(0, 0, 10)}};

MeshDesc InwardBox(const Vec3& lo, const Vec3& hi) {
    MeshDesc mesh = BoxMesh(lo, hi);
    // Only the normals are flipped; positions stay, so each face is seen from the other side.
    for (Vec3& n : mesh.faceNormals) n = {-n[0], -n[1], -n[2]};
    return mesh;
}

TEST_F(SceneFrameTest, PickingAClosedBoxAlongEachAxis) {
    struct Case {
        const char* what;
        NodeDesc node;
        Vector3 centre;  // in the world
        float distance;  // of the face hit
    };
    // The scaled case shrinks the ±2 box to ±1 around (1, 1, 1). The box off the node's origin has
    // its centre at (3, 4, 5) and a half-size of 1. With the faces turned inward, the far face
    // lies 10 + 1 = 11 along the ray.
    const Case cases[] = {
        {"centred", MeshNode("box", BoxMesh({-1, -1, -1}, {1, 1, 1})), Vector3(0, 0, 0), 9},
        {"moved node", MeshNode("box", BoxMesh({-1, -1, -1}, {1, 1, 1}), 0, Translation(3, -2, 5)),
         Vector3(3, -2, 5), 9},
        {"box off the node's origin", MeshNode("box", BoxMesh({2, 3, 4}, {4, 5, 6})), Vector3(3, 4, 5), 9},
        {"scaled node",
         MeshNode("box", BoxMesh({-2, -2, -2}, {2, 2, 2}), 0, ScaleTranslation(0.5f, 0.5f, 0.5f, 1, 1, 1)),
         Vector3(1, 1, 1), 9},
        // Only the far face, seen from inside, faces the ray.
        {"faces turned inward", MeshNode("box", InwardBox({-1, -1, -1}, {1, 1, 1})), Vector3(0, 0, 0), 11},
    };
    for (const Case& c : cases) {
        SceneDesc desc;
        GroupDesc group;
        group.nodes.push_back(c.node);
        desc.groups.push_back(group);
        SceneFrame* root = LoadScene(desc);
        ASSERT_NE(root, nullptr);
        for (const AxisRay& ray : kAxisRays) {
            SCOPED_TRACE(std::string(c.what) + " " + ray.what);
            const Vector3 origin = c.centre + ray.offset;
            const Vector3 direction = ray.offset * -0.1f;
            float best = -1.0f;
            EXPECT_EQ(root->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0.0f,
                                               &best),
                      1);
            EXPECT_NEAR(best, c.distance, 1e-4);
            // Without a distance pointer the same ray must still report a hit.
            EXPECT_EQ(root->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0.0f,
                                               nullptr),
                      1);
        }
    }
}

}  // namespace
