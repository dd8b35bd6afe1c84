// The ".3D" reader and the scene loader, on files written by the scene writer fixture.
#include <gtest/gtest.h>

#include "fixtures/game_folders.h"
#include "fixtures/scene3d_writer.h"
#include "render/frame_kinds.h"
#include "render/scene_frame.h"
#include "render_env.h"

namespace {

using namespace scene3d;

class SceneLoaderTest : public RenderTest {
protected:
    // Every test reaches the loader through the application object, so handles and scenes persist
    // across loads within one test until ResetRenderManagers clears them.
    SceneLoader& Loader() { return g_Application->GetSceneLoader(); }
    // Writes the scene under DATA beside the executable and loads it by its game name.
    int32_t LoadFile(const std::string& gameName, const std::string& bytes) {
        // The file is written to disk with forward slashes, but Load gets the game name with its
        // backslashes. This is why GetFolder later reports "data\\scenes\\" with backslashes.
        std::string relative = gameName;
        for (char& c : relative) {
            if (c == '\\') c = '/';
        }
        folders.WriteExe(relative, bytes);
        // Returns the new scene handle, or -1 when the file cannot be loaded, as checked for the
        // missing and null names below.
        return Loader().Load(gameName.c_str());
    }
    // The path only names the scene. FindSceneByName looks it up, and a node of the same name is
    // merged into the root. No file is touched.
    int32_t LoadBytes(const std::string& bytes, const char* path = "memory") {
        return Loader().LoadFromMemory(path, bytes.data(), bytes.size());
    }
    // Owns the folder beside the executable that LoadFile writes into and that the plain-path case
    // builds its path from.
    GameFolders folders;
};

// One material by default, so a node's default material index 0 refers to an entry in the file.
GroupDesc OneNodeGroup(const NodeDesc& node, size_t materials = 1) {
    GroupDesc group;
    group.materials.resize(materials);
    group.nodes.push_back(node);
    return group;
}

// Each group written becomes one animation frame, so a single group gives a scene with one frame.
SceneDesc OneFrame(const NodeDesc& node, size_t materials = 1) {
    SceneDesc desc;
    desc.groups.push_back(OneNodeGroup(node, materials));
    return desc;
}

TEST_F(SceneLoaderTest, OneFrameSceneWithOneMeshNode) {
    // Runs once with zero materials and once with three. ResetRenderManagers at the top of each
    // pass is why the handle is 0 both times.
    for (size_t materials : {0u, 3u}) {
        ResetRenderManagers();
        const int32_t handle =
            LoadFile("data\\scenes\\one.3D", WriteScene(OneFrame(MeshNode("box", QuadMesh(0, 0, 1, 1, 0)), materials)));
        ASSERT_EQ(handle, 0);
        SceneFrame* root = Loader().GetScene(handle);
        // The root frame is named after the path exactly as it was passed to Load.
        EXPECT_STREQ(root->GetName(), "data\\scenes\\one.3D");
        ASSERT_EQ(root->GetChildCount(), 1);
        SceneFrame* box = root->GetChild(0);
        EXPECT_STREQ(box->GetName(), "box");
        EXPECT_EQ(box->GetParent(), root);
        EXPECT_EQ(box->Meshes().GetCount(), 1);
        EXPECT_EQ(box->Matrices().GetCount(), 1);
        // The material manager holds exactly the file's materials, so its count follows the loop
        // value: 0, then 3.
        EXPECT_EQ(g_Application->GetMaterialManager().GetCount(), static_cast<int32_t>(materials));
        // The folder is the path up to and including its last backslash.
        EXPECT_STREQ(Loader().GetFolder(), "data\\scenes\\");
        Mesh* mesh = box->Meshes().GetAtIndex(0);
        EXPECT_EQ(mesh->Positions().size(), 4u);
        // A quad has 4 corners and two triangles of 3 indices, giving 6.
        EXPECT_EQ(mesh->Indices().size(), 6u);
        EXPECT_GE(mesh->GetVertexBufferHandle(), 0);
        EXPECT_GE(mesh->GetIndexBufferHandle(), 0);
        EXPECT_TRUE(mesh->GetBoundingBox()->Max().Equals(Vector3(1, 1, 0)));  // computed when added
    }
    // Neither a missing file nor a null name creates a scene.
    EXPECT_EQ(Loader().Load("data\\scenes\\missing.3D"), -1);
    EXPECT_EQ(Loader().Load(nullptr), -1);
}

TEST_F(SceneLoaderTest, MaterialsTakeTheSceneFolderAndTheFileValues) {
    SceneDesc desc = OneFrame(MeshNode("box", QuadMesh(0, 0, 1, 1, 0)), 0);
    MaterialDesc shiny;
    shiny.name = "wood.png";
    shiny.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    shiny.specular = {0.0f, 0.5f, 0.0f, 1.0f};
    // Material 0 has no name and so no texture. Material 1 names a texture that is resolved
    // relative to the scene's folder.
    desc.groups[0].materials = {MaterialDesc{}, shiny};
    desc.groups[0].nodes[0].material = 1;
    LoadFile("data\\scenes\\lit.3D", WriteScene(desc));
    MaterialManager& materials = g_Application->GetMaterialManager();
    ASSERT_EQ(materials.GetCount(), 2);
    EXPECT_EQ(materials.GetMaterial(0)->GetTextureIndex(), -1);  // no name, no texture
    const int32_t texture = materials.GetMaterial(1)->GetTextureIndex();
    // The texture is registered under folder plus name: "data\\scenes\\" + "wood.png".
    EXPECT_EQ(texture, g_Application->GetTextureManager().FindByName("data\\scenes\\wood.png"));
    // Each material loaded from a file holds one keyframe.
    EXPECT_EQ(materials.GetMaterial(1)->GetKeyframeCount(), 1);
    SceneFrame* box = Loader().GetScene(0)->FindByName("box");
    EXPECT_EQ(box->GetMaterial(), 1);

    // A path without a backslash leaves the folder null: bare texture names.
    ResetRenderManagers();
    desc.groups[0].materials[1].name = "bark.png";
    // The file is written directly with stdio at this absolute path instead of going through
    // WriteExe.
    const std::string path = (folders.Root() / "plain.3D").string();
    {
        std::string bytes = WriteScene(desc);
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    // The handle is 0 again because the managers were reset above.
    ASSERT_EQ(Loader().Load(path.c_str()), 0);
    EXPECT_EQ(Loader().GetFolder(), nullptr);
    // With no folder, the texture is registered under its bare name.
    EXPECT_GE(g_Application->GetTextureManager().FindByName("bark.png"), 0);
}

TEST_F(SceneLoaderTest, GroupWithoutMaterialsChunkIsMisreadWithoutHarm) {
    SceneDesc desc = OneFrame(MeshNode("box", QuadMesh(0, 0, 1, 1, 0)));
    // The group is written without its materials chunk, so the reader takes the following bytes as
    // materials. The scene still loads, but the node named "box" is never recognised.
    desc.groups[0].writeMaterials = false;
    const int32_t handle = LoadBytes(WriteScene(desc));
    ASSERT_GE(handle, 0);
    EXPECT_EQ(Loader().GetScene(handle)->FindByName("box"), nullptr);
}

TEST_F(SceneLoaderTest, FileNotStartingWithACountLoadsAnEmptyScene) {
    SceneDesc desc = OneFrame(MeshNode("box", QuadMesh(0, 0, 1, 1, 0)));
    // Without the leading count chunk, no groups are read, and the root has no children.
    desc.writeCount = false;
    const int32_t handle = LoadBytes(WriteScene(desc));
    ASSERT_GE(handle, 0);
    EXPECT_EQ(Loader().GetScene(handle)->GetChildCount(), 0);
    // Handle 1 because the scene loaded just above still holds handle 0.
    EXPECT_EQ(LoadBytes(""), 1);  // an empty file still gives a scene
}

TEST_F(SceneLoaderTest, TwoGroupsMakeTwoFrames) {
    SceneDesc desc;
    // "arm" appears in both groups, so its two matrices and two meshes become keyframes 0 and 1 of
    // one frame rather than two nodes.
    desc.groups.push_back(OneNodeGroup(MeshNode("arm", QuadMesh(0, 0, 1, 1, 0), 0, Translation(0, 0, 0))));
    GroupDesc second = OneNodeGroup(MeshNode("arm", QuadMesh(0, 0, 2, 1, 0), 0, Translation(5, 0, 0)));
    // "late" exists only in the second group, so its node gets a single matrix.
    second.nodes.push_back(MeshNode("late", QuadMesh(0, 0, 1, 1, 0), 0, Translation(0, 7, 0)));
    desc.groups.push_back(second);
    SceneFrame* root = Loader().GetScene(LoadBytes(WriteScene(desc)));
    SceneFrame* arm = root->FindByName("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->Matrices().GetCount(), 2);
    EXPECT_EQ(arm->Meshes().GetCount(), 2);
    // At time 1.0 the second keyframe is used: its translation puts 5 in row 3, column 0, and its
    // quad is 2 wide, so corner 1 has x = 2.
    EXPECT_EQ(arm->Matrices().GetAtTime(1.0f)->At(3, 0), 5.0f);
    EXPECT_EQ(arm->Meshes().GetAtTime(1.0f)->Positions()[1].x, 2.0f);
    SceneFrame* late = root->FindByName("late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Matrices().GetCount(), 1);
    // With one keyframe, every time returns the same matrix, the y translation 7.
    for (float t : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(late->Matrices().GetAtTime(t)->At(3, 1), 7.0f);
    // Two groups give an animation length of 2 for the subtree.
    EXPECT_EQ(root->GetSubtreeAnimationLength(), 2);
    // Different meshes keep their own buffers.
    EXPECT_NE(arm->Meshes().GetAtIndex(0)->GetVertexBufferHandle(), arm->Meshes().GetAtIndex(1)->GetVertexBufferHandle());
}

TEST_F(SceneLoaderTest, EqualConsecutiveMeshesShareTheirBuffers) {
    struct Case {
        const char* what;
        float positionShift;
        float texShift;
        bool shared;
    };
    // The first case shifts every x by 0.0005 and still counts as equal. The other two change one
    // texture coordinate by 0.5 or every x by 0.01, and count as different.
    for (const Case& c : {Case{"identical up to 0.0005", 0.0005f, 0.0f, true},
                          Case{"one coordinate 0.5 off", 0.0f, 0.5f, false},
                          Case{"moved by 0.01", 0.01f, 0.0f, false}}) {
        SCOPED_TRACE(c.what);
        ResetRenderManagers();
        MeshDesc first = QuadMesh(0, 0, 1, 1, 0);
        // The second mesh starts as a copy of the first, then only the case's shift is applied.
        MeshDesc second = first;
        for (auto& p : second.positions) p[0] += c.positionShift;
        // Index 3 of the texture-coordinate list is moved, to test a single changed coordinate.
        second.texCoords[3] += c.texShift;
        SceneDesc desc;
        desc.groups.push_back(OneNodeGroup(MeshNode("m", first)));
        desc.groups.push_back(OneNodeGroup(MeshNode("m", second)));
        SceneFrame* node = Loader().GetScene(LoadBytes(WriteScene(desc)))->FindByName("m");
        Mesh* a = node->Meshes().GetAtIndex(0);
        Mesh* b = node->Meshes().GetAtIndex(1);
        // MeshesEqual returns 1 or 0 rather than a bool. On a match the second mesh reuses the
        // first's vertex buffer and does not own it, while the first always owns its own.
        EXPECT_EQ(SceneLoader::MeshesEqual(a, b), c.shared ? 1 : 0);
        EXPECT_EQ(a->GetVertexBufferHandle() == b->GetVertexBufferHandle(), c.shared);
        EXPECT_EQ(b->OwnsVertexBuffer(), c.shared ? 0 : 1);
        EXPECT_EQ(a->OwnsVertexBuffer(), 1);
    }
    // Two null meshes are not considered equal.
    EXPECT_EQ(SceneLoader::MeshesEqual(nullptr, nullptr), 0);
}

TEST_F(SceneLoaderTest, ReplacedSubChunkLeavesItsListEmpty) {
    MeshDesc mesh = QuadMesh(0, 0, 1, 1, 0);
    // Sub-chunk 2 is swapped for a chunk of type 40 holding a counted string. The normal list
    // stays empty, while the index and face-normal lists after it still load.
    mesh.replaced[2] = Chunk(40, U32(3) + "abc");  // in place of the normals
    SceneFrame* node = Loader().GetScene(LoadBytes(WriteScene(OneFrame(MeshNode("m", mesh)))))->FindByName("m");
    ASSERT_NE(node, nullptr);
    Mesh* m = node->Meshes().GetAtIndex(0);
    EXPECT_TRUE(m->Normals().empty());
    EXPECT_EQ(m->Indices().size(), 6u);
    // Two face normals: one per triangle of the 6 indices.
    EXPECT_EQ(m->FaceNormals().size(), 2u);
}

TEST_F(SceneLoaderTest, SecondFileMaterialsStartAtTheBase) {
    SceneDesc first = OneFrame(MeshNode("a", QuadMesh(0, 0, 1, 1, 0)), 5);
    // Five materials enter the manager first, so the second file's material indices are offset by
    // 5.
    LoadBytes(WriteScene(first), "first");
    SceneDesc second = OneFrame(MeshNode("b", QuadMesh(0, 0, 1, 1, 0)), 2);
    // Material index -1 combined with the base of 5 gives 4.
    NodeDesc minus = MeshNode("c", QuadMesh(0, 0, 1, 1, 0), -1);
    second.groups[0].nodes.push_back(minus);
    const int32_t handle = LoadBytes(WriteScene(second), "second");
    SceneFrame* root = Loader().GetScene(handle);
    EXPECT_EQ(root->FindByName("b")->GetMaterial(), 5);
    // The total is 5 from the first file plus 2 from the second, 7 materials.
    EXPECT_EQ(root->FindByName("c")->GetMaterial(), 4);  // the first file's last material
    EXPECT_EQ(g_Application->GetMaterialManager().GetCount(), 7);
}

TEST_F(SceneLoaderTest, NodeNamedLikeTheRootAddsToTheRoot) {
    SceneDesc desc;
    desc.groups.push_back(OneNodeGroup(MeshNode("a", QuadMesh(0, 0, 1, 1, 0))));
    // This node carries the same name the scene is loaded under, "self".
    desc.groups.push_back(OneNodeGroup(MeshNode("self", QuadMesh(0, 0, 1, 1, 0), 0, Translation(3, 0, 0))));
    SceneFrame* root = Loader().GetScene(LoadBytes(WriteScene(desc), "self"));
    // The "self" node is merged into the root, adding the root's one matrix and one mesh, so only
    // "a" remains as a child.
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->Matrices().GetCount(), 1);
    EXPECT_EQ(root->Meshes().GetCount(), 1);
}

TEST_F(SceneLoaderTest, NodesMetAgainAreLookedUpBelowTheirParentFirstInTreeOrder) {
    const MeshDesc quad = QuadMesh(0, 0, 1, 1, 0);
    SceneDesc desc;
    GroupDesc first;
    first.materials.resize(1);
    for (const char* name : {"a", "b"}) {
        NodeDesc parent = MeshNode(name, quad);
        parent.children.push_back(MeshNode("x", quad));
        // The first group builds a root with children "a" and "b", each having its own child "x".
        first.nodes.push_back(parent);
    }
    desc.groups.push_back(first);
    GroupDesc second;
    second.materials.resize(1);
    // Below the root two nodes are named "x": the one under "a" comes first in tree order.
    second.nodes.push_back(MeshNode("x", quad, 0, Translation(9, 0, 0)));
    // Below "b" only its own "x" counts.
    NodeDesc b = MeshNode("b", quad);
    // Because this "x" is nested under "b" in the second group, it is looked up only among b's
    // children and adds a keyframe to b's "x".
    b.children.push_back(MeshNode("x", quad, 0, Translation(7, 0, 0)));
    // Below "a" no "b" exists yet: a new one is made there.
    NodeDesc a = MeshNode("a", quad);
    // No "b" exists under "a", so a new "b" is created as a second child of "a".
    a.children.push_back(MeshNode("b", quad));
    second.nodes.push_back(b);
    second.nodes.push_back(a);
    desc.groups.push_back(second);

    SceneFrame* root = Loader().GetScene(LoadBytes(WriteScene(desc)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildCount(), 2);
    // Finds a direct child by name. FindByName could instead return a deeper node.
    auto child = [](SceneFrame* parent, const char* name) { return parent->GetChild(parent->FindChildIndexByName(name)); };
    SceneFrame* nodeA = child(root, "a");
    SceneFrame* nodeB = child(root, "b");
    ASSERT_NE(nodeA, nullptr);
    ASSERT_NE(nodeB, nullptr);
    SceneFrame* xOfA = child(nodeA, "x");
    SceneFrame* xOfB = child(nodeB, "x");
    ASSERT_NE(xOfA, nullptr);
    ASSERT_NE(xOfB, nullptr);
    ASSERT_EQ(xOfA->Matrices().GetCount(), 2);
    // The second-group "x" at the root level matched the "x" under "a", the first in tree order,
    // so it carries the 9 translation.
    EXPECT_EQ(xOfA->Matrices().GetAtIndex(1)->At(3, 0), 9.0f);
    ASSERT_EQ(xOfB->Matrices().GetCount(), 2);
    EXPECT_EQ(xOfB->Matrices().GetAtIndex(1)->At(3, 0), 7.0f);
    EXPECT_EQ(nodeA->GetChildCount(), 2);
    // The second group's "b" matched the existing root-level "b", giving it a second matrix
    // instead of creating a duplicate.
    EXPECT_EQ(nodeB->Matrices().GetCount(), 2);
}

TEST_F(SceneLoaderTest, CameraAndKeyNodes) {
    SceneDesc desc;
    // Two groups, so each of these nodes gets two keyframes. The camera moves along z from 10 to
    // 11, the key's x from 0 to 1, and the dual key's second z from 6 to 7.
    for (int frame = 0; frame < 2; ++frame) {
        GroupDesc group;
        NodeDesc camera;
        camera.type = kCamera;
        camera.name = "Camera01";
        camera.matrix = Translation(0, 1, static_cast<float>(10 + frame));
        NodeDesc key;
        key.type = kKey;
        key.name = "Key01";
        key.key = {static_cast<float>(frame), 0, 0};
        NodeDesc dual;
        dual.type = kDualKey;
        dual.name = "Dual01";
        dual.key = {1, 2, 3};
        dual.secondKey = {4, 5, static_cast<float>(6 + frame)};
        NodeDesc helper;
        helper.type = kHelper;
        helper.name = "Dummy01";
        // The key node sits under a helper, so its parent must be that helper frame.
        helper.children.push_back(key);
        group.nodes = {camera, dual, helper};
        desc.groups.push_back(group);
    }
    const int32_t handle = LoadBytes(WriteScene(desc));
    SceneFrame* root = Loader().GetScene(handle);
    // The node kinds in the file select the frame subclass, so the casts fail if the wrong type
    // was created.
    auto* camera = dynamic_cast<CameraFrame*>(root->FindByName("Camera01"));
    auto* key = dynamic_cast<VectorTrackFrame*>(root->FindByName("Key01"));
    auto* dual = dynamic_cast<DualVectorTrackFrame*>(root->FindByName("Dual01"));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(dual, nullptr);
    EXPECT_EQ(root->FindByName("Dummy01")->GetType(), SceneFrame::kHelper);
    EXPECT_EQ(key->GetParent(), root->FindByName("Dummy01"));
    EXPECT_EQ(key->Keys().GetCount(), 2);
    EXPECT_EQ(key->Keys().GetAtTime(1.0f)->x, 1.0f);
    EXPECT_EQ(dual->Keys().GetCount(), 2);
    EXPECT_EQ(dual->SecondKeys().GetAtIndex(1)->z, 7.0f);

    // Updating at time 1.0 writes a camera record keyed by the frame's id, with the eye at frame
    // 1's translation, z = 11, and the look-at point one unit along -z at 10.
    EXPECT_EQ(Loader().UpdateSceneAtTime(handle, 1.0f, 0, 0, &g_Application->GetIdentityMatrix()), kStatusOk);
    Camera& view = g_Application->GetCamera();
    const int32_t record = view.FindRecord(camera->GetId());
    ASSERT_GE(record, 0);
    EXPECT_TRUE(view.GetRecord(record)->eye.Equals(Vector3(0, 1, 11)));
    EXPECT_TRUE(view.GetRecord(record)->lookAt.Equals(Vector3(0, 1, 10)));
    // No scene has handle 9, so the update fails.
    EXPECT_EQ(Loader().UpdateSceneAtIndex(9, 0, 0, 0, nullptr), kStatusFail);
}

TEST_F(SceneLoaderTest, GivenAndComputedBounds) {
    NodeDesc given = MeshNode("given", QuadMesh(0, 0, 1, 1, 0));
    // Four given values: bounding and mesh radius for index access, then the same pair for time
    // access, read as 9, 8, 7, 6 below.
    given.bounds = std::array<float, 4>{9, 8, 7, 6};
    NodeDesc computed = MeshNode("computed", QuadMesh(0, 0, 3, 4, 0));
    SceneDesc desc = OneFrame(given);
    desc.groups[0].nodes.push_back(computed);
    SceneFrame* root = Loader().GetScene(LoadBytes(WriteScene(desc)));
    SceneFrame* g = root->FindByName("given");
    EXPECT_EQ(g->IsBoundsGiven(), 1);
    EXPECT_EQ(g->GetBoundingRadiusAtIndex(0), 9.0f);
    EXPECT_EQ(g->GetMeshRadiusAtIndex(0), 8.0f);
    EXPECT_EQ(g->GetBoundingRadiusAtTime(0.0f), 7.0f);
    EXPECT_EQ(g->GetMeshRadiusAtTime(0.0f), 6.0f);
    // Given bounds do not stop the mesh's own box from being computed.
    EXPECT_TRUE(g->Meshes().GetAtIndex(0)->GetBoundingBox()->Max().Equals(Vector3(1, 1, 0)));
    SceneFrame* c = root->FindByName("computed");
    EXPECT_EQ(c->IsBoundsGiven(), 0);
    // Computed radius: the quad spans to (3, 4, 0), and sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(c->GetBoundingRadiusAtIndex(0), 5.0f);
    // The root takes the larger child radius: the given 9 beats the computed 5.
    EXPECT_FLOAT_EQ(root->GetBoundingRadiusAtIndex(0), 9.0f);  // a given radius counts for the parent
}

TEST_F(SceneLoaderTest, UnknownChunksAreSkipped) {
    SceneDesc desc = OneFrame(MeshNode("after", QuadMesh(0, 0, 1, 1, 0)));
    NodeDesc unknown;
    // A node-position chunk of unknown type 77 with 13 payload bytes, placed before the real node.
    unknown.raw = Chunk(77, std::string(13, 'x'));
    desc.groups[0].nodes.insert(desc.groups[0].nodes.begin(), unknown);
    desc.trailing.push_back(Chunk(300, "yyyy"));
    desc.groups.push_back(OneNodeGroup(MeshNode("second", QuadMesh(0, 0, 1, 1, 0))));
    desc.count = 3;
    // The trailing chunk comes after both groups; put it between them instead.
    std::string bytes = Chunk(kCount, U32(3)) + WriteGroup(desc.groups[0]) + Chunk(300, "yyyy") + WriteGroup(desc.groups[1]);
    SceneFrame* root = Loader().GetScene(LoadBytes(bytes));
    EXPECT_NE(root->FindByName("after"), nullptr);
    EXPECT_NE(root->FindByName("second"), nullptr);
}

TEST_F(SceneLoaderTest, ScenesAreFoundByPath) {
    const std::string bytes = WriteScene(OneFrame(MeshNode("n", QuadMesh(0, 0, 1, 1, 0))));
    // Handles follow load order, not name order.
    EXPECT_EQ(LoadBytes(bytes, "B"), 0);
    EXPECT_EQ(LoadBytes(bytes, "A"), 1);
    EXPECT_EQ(LoadBytes(bytes, "C"), 2);
    EXPECT_EQ(Loader().FindSceneByName("C"), 2);
    EXPECT_EQ(Loader().FindSceneByName("A"), 1);
    EXPECT_EQ(Loader().FindSceneByName("D"), -1);
    EXPECT_EQ(Loader().FindSceneByName(nullptr), -1);
    // A missing handle fails before any draw or transform call reaches the device.
    EXPECT_EQ(Loader().RenderSceneAtTime(7, 0.0f, 0, device.get(), nullptr, 0, 0), kStatusFail);
    EXPECT_TRUE(CallsOf({"DrawPrimitive", "DrawIndexedPrimitive", "SetTransform"}).empty());

    ResetRenderManagers();
    EXPECT_EQ(LoadFile("data\\effect_sphere01.3D", bytes), 0);
    // Loading the same name again creates a new scene with handle 1, and the name lookup then
    // returns handle 1.
    EXPECT_EQ(Loader().Load("data\\effect_sphere01.3D"), 1);
    EXPECT_EQ(Loader().FindSceneByName("data\\effect_sphere01.3D"), 1);
    // Nodes of a loaded scene cannot be attached elsewhere.
    SceneFrame other("other");
    // AddChild refuses a node that already belongs to a loaded scene and returns -1.
    EXPECT_EQ(other.AddChild(Loader().GetScene(0)->FindByName("n")), -1);
}

// ---- Damaged files ----------------------------------------------------------------------------

SceneDesc RichScene() {
    SceneDesc desc;
    for (int frame = 0; frame < 2; ++frame) {
        GroupDesc group;
        group.materials.resize(2);
        group.materials[1].name = "tex.png";
        NodeDesc body = MeshNode("body", BoxMesh({0, 0, 0}, {1, 1, 1}), 1, Translation(static_cast<float>(frame), 0, 0));
        body.complete = 1;
        body.bounds = std::array<float, 4>{2, 2, 2, 2};
        NodeDesc path;
        path.type = kPath;
        path.name = "route";
        path.primitiveKind = 0;
        path.mesh = MeshDesc{};
        path.mesh->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        body.children.push_back(path);
        NodeDesc key;
        key.type = kDualKey;
        key.name = "keys";
        body.children.push_back(key);
        group.nodes = {body, MeshNode("tail", QuadMesh(0, 0, 1, 1, 0), 0, Translation(0, 3, 0))};
        desc.groups.push_back(group);
    }
    return desc;
}

TEST_F(SceneLoaderTest, TruncatedFilesKeepWhatWasRead) {
    const std::string full = WriteScene(RichScene());
    // The first group ends after the count chunk, which is an 8-byte header plus its 4-byte count,
    // followed by the whole first group.
    const size_t firstGroupEnd = 8 + 4 + WriteGroup(RichScene().groups[0]).size();
    // Every prefix length, from an empty file to the full file, must still give a scene with
    // handle 0.
    for (size_t length = 0; length <= full.size(); ++length) {
        ResetRenderManagers();
        const int32_t handle = LoadBytes(full.substr(0, length));
        ASSERT_EQ(handle, 0) << length;
        SceneFrame* root = Loader().GetScene(handle);
        if (length >= firstGroupEnd) {
            // Once the first group is complete, both top-level nodes are present, whatever part of
            // the second group is cut off.
            ASSERT_NE(root->FindByName("tail"), nullptr) << length;
            EXPECT_GE(root->FindByName("body")->Matrices().GetCount(), 1) << length;
        }
        if (length == full.size()) {
            EXPECT_EQ(root->FindByName("body")->Matrices().GetCount(), 2);
            // Only the complete file gives body and route their second keyframe.
            EXPECT_EQ(root->FindByName("route")->Meshes().GetCount(), 2);
        }
        // Whatever was read can be drawn and picked.
        root->RenderAtTime(0.5f, 0, device.get(), nullptr, 0, 0);
        float best = -1.0f;
        const Vector3 origin(0.5f, 0.5f, 10), direction(0, 0, -1);
        // The ray starts above the scene and points down -z. Starting from -1, the best distance
        // is only updated by hits.
        root->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0.5f, &best);
    }
}

TEST_F(SceneLoaderTest, CountsBeyondTheFileFailTheChunk) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A mesh node whose position count claims far more than the file holds.
    const std::string hugeList = Chunk(20, U32(0x40000000) + F32(1) + F32(2) + F32(3));
    MeshDesc broken = QuadMesh(0, 0, 1, 1, 0);
    broken.replaced[0] = hugeList;
    SceneDesc meshCase = OneFrame(MeshNode("kept", QuadMesh(0, 0, 1, 1, 0)));
    meshCase.groups[0].nodes.push_back(MeshNode("broken", broken));
    meshCase.groups[0].nodes.push_back(MeshNode("never", QuadMesh(0, 0, 1, 1, 0)));

    SceneDesc materialCase = OneFrame(MeshNode("never", QuadMesh(0, 0, 1, 1, 0)));
    // The materials count 0x7FFFFFFF is followed by only 60 zero bytes, and the group's node comes
    // after that.
    std::string materialGroup = Chunk(kGroup, Chunk(kMaterials, U32(0x7FFFFFFF) + std::string(60, '\0')) + U32(1) +
                                                  WriteNode(MeshNode("never", QuadMesh(0, 0, 1, 1, 0))));
    const std::string materialBytes =
        Chunk(kCount, U32(2)) + WriteGroup(OneNodeGroup(MeshNode("kept", QuadMesh(0, 0, 1, 1, 0)))) + materialGroup;

    // A string count past the end.
    const std::string nameBytes = Chunk(kCount, U32(1)) +
                                  Chunk(kGroup, Chunk(kMaterials, U32(0)) + U32(1) + Chunk(kMesh, I32(0x7FFFFFF0) + "ab"));
    // A chunk size pointing backwards: the skip fails instead of rereading.
    const std::string backwards = Chunk(kCount, U32(3)) + WriteGroup(OneNodeGroup(MeshNode("kept", QuadMesh(0, 0, 1, 1, 0)))) +
                                  U32(99) + U32(0) + WriteGroup(OneNodeGroup(MeshNode("never", QuadMesh(0, 0, 1, 1, 0))));

    const Case cases[] = {{"mesh list", WriteScene(meshCase)},
                          {"materials", materialBytes},
                          {"name", nameBytes},
                          {"backward size", backwards}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRenderManagers();
        const int32_t handle = LoadBytes(c.bytes);
        ASSERT_EQ(handle, 0);
        SceneFrame* root = Loader().GetScene(handle);
        EXPECT_EQ(root->FindByName("never"), nullptr);
        // In the other cases, the nodes read before the damage stay in the scene.
        if (std::string(c.what) != "name") {
            EXPECT_NE(root->FindByName("kept"), nullptr);
        }
    }
}

// A chunk that is read is consumed field by field wherever its size says it ends: a size short
// of its fields cuts nothing off, and extra payload is read as the next chunk's header.
TEST_F(SceneLoaderTest, ReadChunksEndAfterTheirLastFieldWhateverTheirSize) {
    // The chunk with its size field replaced.
    auto withSize = [](std::string chunk, size_t size) { return chunk.replace(4, 4, U32(static_cast<uint32_t>(size))); };
    const NodeDesc first = MeshNode("first", QuadMesh(0, 0, 1, 1, 0));
    GroupDesc group = OneNodeGroup(first);
    group.nodes.push_back(MeshNode("second", QuadMesh(0, 0, 1, 1, 0)));
    const std::string count = Chunk(kCount, U32(1));

    GroupDesc materialsOnly = group;
    materialsOnly.nodes.clear();
    // Materials chunk, without the node count.
    const size_t materialsBytes = WriteGroup(materialsOnly).size() - 8 - 4;
    NodeDesc meshless = first;
    meshless.mesh.reset();
    // Name, matrix, kind, material, has-mesh and complete, without the child count.
    const size_t headBytes = WriteNode(meshless).size() - 8 - 4;
    auto withFirst = [&](const std::string& firstNode) {
        GroupDesc changed = group;
        // A raw node replaces the first node's written bytes, while the group around it is
        // unchanged.
        changed.nodes[0].raw = firstNode;
        return count + WriteGroup(changed);
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool secondRead;
    };
    // In every case "first" must load with its 4 positions and 6 indices. Only the extra-payload
    // case loses "second", because the 10 'x' bytes are read as a chunk header whose size runs
    // past the file.
    const Case cases[] = {
        {"exact sizes", count + WriteGroup(group), true},
        {"group size short of its nodes", count + withSize(WriteGroup(group), 4 + materialsBytes), true},
        {"count chunk of size 4", withSize(count, 4) + WriteGroup(group), true},
        {"mesh node size short of its mesh", withFirst(withSize(WriteNode(first), 4 + headBytes)), true},
        // The extra bytes are taken as a chunk of type "xxxx" whose size runs past the file.
        {"extra payload", withFirst(Chunk(kMesh, WriteNode(first).substr(8) + std::string(10, 'x'))), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRenderManagers();
        SceneFrame* root = Loader().GetScene(LoadBytes(c.bytes));
        ASSERT_NE(root, nullptr);
        SceneFrame* node = root->FindByName("first");
        EXPECT_NE(node, nullptr);
        if (node != nullptr) {
            EXPECT_EQ(node->Meshes().GetCount(), 1);
            const Mesh* mesh = node->Meshes().GetAtIndex(0);
            EXPECT_EQ(mesh != nullptr ? mesh->Positions().size() : 0u, 4u);
            EXPECT_EQ(mesh != nullptr ? mesh->Indices().size() : 0u, 6u);
        }
        SceneFrame* second = root->FindByName("second");
        EXPECT_EQ(second != nullptr, c.secondRead);
        if (second != nullptr) {
            EXPECT_EQ(second->Meshes().GetCount(), 1);
        }
    }
}

TEST_F(SceneLoaderTest, NestingDeeperThanTheLimitFails) {
    // The limit is 64 levels. At depth 64 the whole chain and the following group load. At depth
    // 65 the innermost node is dropped, and reading stops before "after".
    for (int depth : {64, 65}) {
        ResetRenderManagers();
        NodeDesc innermost;
        innermost.type = kHelper;
        // Only the innermost name depends on the depth: "n64" or "n65". The outer levels are named
        // n1 onward.
        innermost.name = "n" + std::to_string(depth);
        NodeDesc node = innermost;
        for (int level = depth - 1; level >= 1; --level) {
            NodeDesc outer;
            outer.type = kHelper;
            outer.name = "n" + std::to_string(level);
            outer.children.push_back(node);
            node = outer;
        }
        // Zero materials are enough, since helper nodes carry no mesh.
        SceneDesc desc = OneFrame(node, 0);
        desc.groups.push_back(OneNodeGroup(MeshNode("after", QuadMesh(0, 0, 1, 1, 0)), 0));
        SceneFrame* root = Loader().GetScene(LoadBytes(WriteScene(desc)));
        EXPECT_NE(root->FindByName("n64"), nullptr);
        EXPECT_EQ(root->FindByName("n65"), nullptr);
        EXPECT_EQ(root->FindByName("after") != nullptr, depth == 64);
    }
}

TEST_F(SceneLoaderTest, ColourTagsAndPrimitiveKindFromTheFile) {
    // Tags written in square brackets in a node's name set the mesh colour flags and layout. The
    // name keeps its tags.
    SceneDesc desc = OneFrame(MeshNode("lamp[C][NM]", QuadMesh(0, 0, 1, 1, 0)));
    desc.groups[0].nodes.push_back(MeshNode("rim[NM]", QuadMesh(0, 0, 1, 1, 0)));
    NodeDesc lines = MeshNode("wire", QuadMesh(0, 0, 1, 1, 0));
    lines.primitiveKind = 0;
    desc.groups[0].nodes.push_back(lines);
    SceneFrame* root = Loader().GetScene(LoadBytes(WriteScene(desc)));
    Mesh* lamp = root->FindByName("lamp[C][NM]")->Meshes().GetAtIndex(0);
    EXPECT_EQ(lamp->HasUnlitColorTag(), 1);
    EXPECT_EQ(lamp->HasLitColorTag(), 0);  // "[C]" wins; "[NM]" is not set beside it
    // Tag combinations select layout 1 for "[C]" and 5 for "[NM]" alone.
    EXPECT_EQ(lamp->GetLayout(), 1);
    Mesh* rim = root->FindByName("rim[NM]")->Meshes().GetAtIndex(0);
    EXPECT_EQ(rim->GetLayout(), 5);
    EXPECT_EQ(root->FindByName("rim[NM]")->IsNmTagged(), 1);
    // Primitive kind 0 is stored as written in the file.
    EXPECT_EQ(root->FindByName("wire")->Meshes().GetAtIndex(0)->GetPrimitiveKind(), 0);
    // The layouts reach the buffers when drawn.
    root->RenderAtTime(0.0f, 0, device.get(), nullptr, 0, 0);
    // The vertex format is set on each buffer only by drawing, so the check follows RenderAtTime.
    EXPECT_EQ(g_Application->GetVertexBufferManager().GetVertexBuffer(lamp->GetVertexBufferHandle())->GetFvf(), 0x142u);
    EXPECT_EQ(g_Application->GetVertexBufferManager().GetVertexBuffer(rim->GetVertexBufferHandle())->GetFvf(), 0x152u);
}

}  // namespace
