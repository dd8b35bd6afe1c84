// Meshes: buffers and draw calls of the three primitive kinds, the geometry operations, mesh
// sequences and path meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "fixtures/scene3d_writer.h"
#include "render/mesh.h"
#include "render/mesh_sequence.h"
#include "render_env.h"

namespace {

using MeshTest = RenderTest;

VertexBufferManager& Vbm() { return g_Application->GetVertexBufferManager(); }
IndexBufferPool& Ibp() { return g_Application->GetIndexBufferPool(); }

// Fills a mesh's arrays from a writer description.
template <typename M = Mesh>
std::unique_ptr<M> MakeMesh(const scene3d::MeshDesc& desc) {
    // The arrays are copied as they stand; no buffers or bounding box are made here.
    auto mesh = std::make_unique<M>();
    for (const auto& p : desc.positions) mesh->Positions().push_back(Vector3(p[0], p[1], p[2]));
    for (const auto& n : desc.normals) mesh->Normals().push_back(Vector3(n[0], n[1], n[2]));
    for (const auto& n : desc.faceNormals) mesh->FaceNormals().push_back(Vector3(n[0], n[1], n[2]));
    mesh->TexCoords() = desc.texCoords;
    mesh->Indices() = desc.indices;
    mesh->TexVertCoords() = desc.texVertCoords;
    mesh->TexIndices() = desc.texIndices;
    return mesh;
}

// Gives the mesh its buffers as the scene reader does.
void GiveBuffers(Mesh& mesh) {
    mesh.CreateVertexBuffer();
    mesh.CreateIndexBuffer();
    // A shared scene buffer is given only where the mesh made none of its own. Kind 1 is one such
    // case: the mesh makes no index buffer, so it is handed a scene one.
    if (mesh.GetIndexBufferHandle() < 0) mesh.SetIndexBufferHandle(Ibp().CreateSceneBuffer(0, 1, 1, -1, nullptr));
    if (mesh.GetVertexBufferHandle() < 0) mesh.SetVertexBufferHandle(Vbm().CreateSceneBuffer(0, 0, 1, -1, nullptr));
    mesh.ComputeBoundingBox();
}

TEST_F(MeshTest, PrimitiveKindsGiveTheirBuffersAndDrawCalls) {
    struct Case {
        int32_t kind;
        int32_t vertexCount;
        int32_t usedCount;
        int32_t indexCount;  // -1: no index buffer created by the mesh
        const char* draw;
    };
    // The used count is the primitive count in each case. Kind 0 draws the three edges of each of
    // the two triangles: 6 lines from 12 indices.
    const Case cases[] = {
        {2, 4, 2, 6, "DrawIndexedPrimitive(TriangleList, 0, 4, 0, 2)"},
        {1, 6, 2, -1, "DrawPrimitive(TriangleList, 0, 2)"},
        {0, 4, 6, 12, "DrawIndexedPrimitive(LineList, 0, 4, 0, 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
        mesh->SetPrimitiveKind(c.kind);
        mesh->CreateVertexBuffer();
        mesh->CreateIndexBuffer();
        EXPECT_EQ(mesh->OwnsVertexBuffer(), 1);
        if (c.indexCount < 0) {
            EXPECT_EQ(mesh->GetIndexBufferHandle(), -1);
        }
        GiveBuffers(*mesh);
        device->ClearCallLog();
        EXPECT_EQ(mesh->Render(0, device.get()), kStatusOk);
        VertexBuffer* vb = Vbm().GetVertexBuffer(mesh->GetVertexBufferHandle());
        EXPECT_EQ(vb->GetVertexCount(), c.vertexCount);
        EXPECT_EQ(vb->GetUsedCount(), c.usedCount);
        if (c.indexCount > 0) {
            EXPECT_EQ(Ibp().GetIndexBuffer(mesh->GetIndexBufferHandle())->GetIndexCount(), c.indexCount);
        }
        EXPECT_EQ(CallsOf({"DrawPrimitive", "DrawIndexedPrimitive"}), std::vector<std::string>{c.draw});
        // Every primitive kind sets the same vertex layout.
        EXPECT_EQ(Calls("SetVertexShader"), std::vector<std::string>{"SetVertexShader(0x00000112)"});
        // The first Render fills the vertex buffer and sets this flag.
        EXPECT_EQ(mesh->IsVertexBufferFilled(), 1);
    }
}

TEST_F(MeshTest, LineKindWritesTheEdgesOfEachTriangle) {
    auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
    mesh->SetPrimitiveKind(0);
    GiveBuffers(*mesh);
    mesh->Render(0, device.get());
    auto indices = BufferAs<uint32_t>(BufferBytes(Ibp().GetIndexBuffer(mesh->GetIndexBufferHandle())->GetBuffer()));
    // The quad's triangles are (0,3,2) and (0,2,1); each gives its edges a-b, b-c and c-a.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 3, 3, 2, 2, 0, 0, 2, 2, 1, 1, 0}));
}

TEST_F(MeshTest, ExpandedKindTakesFaceNormalsAndTextureVertices) {
    auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
    mesh->TexIndices()[5] = 40;  // past the texture vertices: (0, 0)
    mesh->FaceNormals().resize(1);  // the second triangle has no face normal: (0, 0, 0)
    mesh->SetPrimitiveKind(1);
    GiveBuffers(*mesh);
    mesh->Render(0, device.get());
    // One vertex per triangle corner: two triangles give six vertices, with no index buffer.
    auto vertices = BufferAs<VertexLit>(BufferBytes(Vbm().GetVertexBuffer(mesh->GetVertexBufferHandle())->GetBuffer()));
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[1].x, -1.0f);  // corner 1 is position 3 (x0, y0)
    EXPECT_EQ(vertices[1].y, -1.0f);
    EXPECT_EQ(vertices[1].u, 0.0f);
    EXPECT_EQ(vertices[1].v, 1.0f);
    EXPECT_EQ(vertices[0].nz, 1.0f);
    // Vertex 4 belongs to the second triangle, which lost its face normal.
    EXPECT_EQ(vertices[4].nz, 0.0f);
    // Vertex 5 takes texture index 40, which is past the texture vertices.
    EXPECT_EQ(vertices[5].u, 0.0f);
    EXPECT_EQ(vertices[5].v, 0.0f);
}

TEST_F(MeshTest, ColourTagsChooseTheLayoutAndUnlitMeshesRestoreLighting) {
    struct Case {
        int32_t unlit, lit;
        uint32_t fvf;
    };
    // The unlit tag alone decides the layout: 0x142 whenever it is set, whatever the lit tag is.
    for (const Case& c : {Case{1, 1, 0x142}, Case{0, 1, 0x152}, Case{1, 0, 0x142}}) {
        auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
        mesh->SetUnlitColorTag(c.unlit);
        mesh->SetLitColorTag(c.lit);
        mesh->SetDiffuseColor(0x80112233u);
        GiveBuffers(*mesh);
        // Lighting is switched on before each draw, so the test can check it is on again
        // afterwards.
        device->SetRenderState(gfx::RenderState::Lighting, 1);
        device->ClearCallLog();
        mesh->Render(0, device.get());
        EXPECT_EQ(Vbm().GetVertexBuffer(mesh->GetVertexBufferHandle())->GetFvf(), c.fvf);
        uint32_t lighting = 0;
        device->GetRenderState(gfx::RenderState::Lighting, &lighting);
        EXPECT_EQ(lighting, 1u);
        if (c.unlit != 0) {
            // An unlit mesh turns lighting off just around its draw and then restores it.
            EXPECT_EQ(CallsOf({"SetRenderState", "DrawIndexedPrimitive"}),
                      (std::vector<std::string>{"SetRenderState(Lighting, 0)",
                                                "DrawIndexedPrimitive(TriangleList, 0, 4, 0, 2)",
                                                "SetRenderState(Lighting, 1)"}));
            auto vertices =
                BufferAs<VertexColoured>(BufferBytes(Vbm().GetVertexBuffer(mesh->GetVertexBufferHandle())->GetBuffer()));
            // The mesh's diffuse colour is written into every vertex.
            EXPECT_EQ(vertices[2].diffuse, 0x80112233u);
        } else {
            EXPECT_TRUE(Calls("SetRenderState").empty());
        }
    }
}

TEST_F(MeshTest, ChangingTheKindRebuildsTheBuffersAtTheNextDraw) {
    auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
    mesh->SetPrimitiveKind(1);
    GiveBuffers(*mesh);
    mesh->Render(0, device.get());
    mesh->SetPrimitiveKind(2);
    // A kind change drops the filled flag and the buffer's storage at once; the next Render
    // rebuilds them for the new kind.
    EXPECT_EQ(mesh->IsVertexBufferFilled(), 0);
    EXPECT_EQ(Vbm().GetVertexBuffer(mesh->GetVertexBufferHandle())->HasBuffer(), 0);
    device->ClearCallLog();
    mesh->Render(0, device.get());
    EXPECT_EQ(CallsOf({"DrawPrimitive", "DrawIndexedPrimitive"}),
              std::vector<std::string>{"DrawIndexedPrimitive(TriangleList, 0, 4, 0, 2)"});

    // A path mesh stays a line strip.
    PathMesh path;
    EXPECT_EQ(path.GetPrimitiveKind(), 0);
    path.SetPrimitiveKind(2);
    // A path mesh keeps kind 0 whatever is set.
    EXPECT_EQ(path.GetPrimitiveKind(), 0);
}

TEST_F(MeshTest, SixteenBitIndexBuffersKeepTheLowBitsAndDrawsStayInsideTheBuffer) {
    for (bool wide : {false, true}) {
        // When format 102 is listed as unsupported, indices are written as 16 bits; the empty list
        // keeps them at 32 bits.
        g_Application->SetUnsupportedFormats(wide ? std::vector<uint32_t>{} : std::vector<uint32_t>{102});
        auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
        mesh->Indices() = {0, 1, 70000};
        GiveBuffers(*mesh);
        device->ClearCallLog();
        mesh->Render(0, device.get());
        IndexBuffer* ib = Ibp().GetIndexBuffer(mesh->GetIndexBufferHandle());
        const auto bytes = BufferBytes(ib->GetBuffer());
        if (wide) {
            EXPECT_EQ(BufferAs<uint32_t>(bytes), (std::vector<uint32_t>{0, 1, 70000}));
        } else {
            // Only the low 16 bits of 70000 are kept: 70000 − 65536 = 4464.
            EXPECT_EQ(BufferAs<uint16_t>(bytes), (std::vector<uint16_t>{0, 1, 4464}));
        }
        // The draw is issued; the device leaves out the triangle that names a missing vertex.
        EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
    }
}

TEST_F(MeshTest, AFailedFillIsRetriedAtTheNextDraw) {
    auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
    GiveBuffers(*mesh);
    // The next vertex buffer lock fails once.
    device->FailCalls("VertexBuffer::Lock", 1);
    mesh->Render(0, device.get());
    // The flag stays clear after the failed lock, so the next Render tries the fill again.
    EXPECT_EQ(mesh->IsVertexBufferFilled(), 0);
    device->ClearCallLog();
    mesh->Render(0, device.get());
    // The retry locks exactly once and succeeds.
    EXPECT_EQ(Calls("VertexBuffer::Lock").size(), 1u);
    EXPECT_EQ(mesh->IsVertexBufferFilled(), 1);

    // The same for the start-up fill.
    auto second = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
    GiveBuffers(*second);
    Vbm().GetVertexBuffer(second->GetVertexBufferHandle())->GetBuffer();
    Ibp().GetIndexBuffer(second->GetIndexBufferHandle())->GetBuffer();
    device->FailCalls("IndexBuffer::Lock", 1);
    // The vertex fill succeeds while the index fill fails; each buffer keeps its own flag.
    second->InitDeviceObjects();
    EXPECT_EQ(second->IsVertexBufferFilled(), 1);
    EXPECT_EQ(second->IsIndexBufferFilled(), 0);
    // A second InitDeviceObjects call fills the index buffer.
    second->InitDeviceObjects();
    EXPECT_EQ(second->IsIndexBufferFilled(), 1);
}

TEST_F(MeshTest, AMeshOutsideTheViewIsNotDrawn) {
    auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, -500));  // behind the default eye
    GiveBuffers(*mesh);
    // A mesh outside the view fails without drawing, and a null device fails as well.
    EXPECT_EQ(mesh->Render(0, device.get()), kStatusFail);
    EXPECT_EQ(mesh->Render(0, nullptr), kStatusFail);
    EXPECT_TRUE(CallsOf({"DrawPrimitive", "DrawIndexedPrimitive"}).empty());
}

TEST_F(MeshTest, InvalidateDropsTheBuffersAndTheNextDrawRefills) {
    auto mesh = MakeMesh(scene3d::QuadMesh(-1, -1, 1, 1, 0));
    GiveBuffers(*mesh);
    mesh->Render(0, device.get());
    // The managers are invalidated, then the mesh, then the managers are restored; the next Render
    // refills each buffer with one lock and draws once.
    Vbm().InvalidateDeviceObjects();
    Ibp().InvalidateDeviceObjects();
    mesh->InvalidateDeviceObjects();
    Vbm().RestoreDeviceObjects();
    Ibp().RestoreDeviceObjects();
    device->ClearCallLog();
    mesh->Render(0, device.get());
    EXPECT_EQ(Calls("VertexBuffer::Lock").size(), 1u);
    EXPECT_EQ(Calls("IndexBuffer::Lock").size(), 1u);
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
}

// ---- Geometry ---------------------------------------------------------------------------------

TEST(MeshGeometry, CompleteVertexDataKeepsAQuadAndSplitsACube) {
    // This test has no fixture, so it needs the global application to exist already.
    Application* app = g_Application;
    ASSERT_NE(app, nullptr);
    auto quad = MakeMesh(scene3d::QuadMesh(0, 0, 1, 1, 0));
    quad->TexCoords().clear();
    quad->Normals().clear();
    EXPECT_EQ(quad->CompleteVertexData(), kStatusOk);
    EXPECT_EQ(quad->Positions().size(), 4u);
    // Generated coordinates go round the corners in order: (0,0), (1,0), (1,1), (0,1).
    EXPECT_EQ(quad->TexCoords(), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(quad->Normals().size(), 4u);

    const scene3d::MeshDesc box = scene3d::BoxMesh({0, 0, 0}, {1, 1, 1});
    auto cube = MakeMesh(box);
    // Each distinct triple of position index, u and v should become one vertex.
    std::set<std::tuple<uint32_t, float, float>> distinct;
    for (size_t c = 0; c < box.indices.size(); ++c) {
        const uint32_t t = box.texIndices[c];
        distinct.insert({box.indices[c], box.texVertCoords[2 * t], box.texVertCoords[2 * t + 1]});
    }
    EXPECT_EQ(cube->CompleteVertexData(), kStatusOk);
    // Corners that share a position but not texture coordinates are split into separate vertices.
    EXPECT_EQ(cube->Positions().size(), distinct.size());
    // Every corner's vertex now carries the corner's own position and coordinates.
    for (size_t c = 0; c < box.indices.size(); ++c) {
        const uint32_t v = cube->Indices()[c];
        const uint32_t t = box.texIndices[c];
        const auto& p = box.positions[box.indices[c]];
        EXPECT_TRUE(cube->Positions()[v].Equals(Vector3(p[0], p[1], p[2])));
        EXPECT_EQ(cube->TexCoords()[2 * v], box.texVertCoords[2 * t]);
        EXPECT_EQ(cube->TexCoords()[2 * v + 1], box.texVertCoords[2 * t + 1]);
    }
    // One normal is generated for each vertex after the split.
    EXPECT_EQ(cube->Normals().size(), cube->Positions().size());
}

TEST(MeshGeometry, CompleteVertexDataFailsOnShortTextureIndices) {
    auto mesh = MakeMesh(scene3d::QuadMesh(0, 0, 1, 1, 0));
    // Only three texture indices for the six corners.
    mesh->TexIndices().resize(3);
    mesh->TexCoords().clear();
    mesh->Normals().clear();
    EXPECT_EQ(mesh->CompleteVertexData(), kStatusFail);
    EXPECT_EQ(mesh->TexCoords().size(), 8u);  // step 1 has run
    EXPECT_EQ(mesh->Normals().size(), 4u);

    auto bad = MakeMesh(scene3d::QuadMesh(0, 0, 1, 1, 0));
    bad->TexIndices()[2] = 9;  // no such texture vertex
    // A texture index past the texture vertices also fails.
    EXPECT_EQ(bad->CompleteVertexData(), kStatusFail);
}

TEST(MeshGeometry, BoundingBoxCorners) {
    Mesh mesh;
    // With no positions, every corner is at the origin.
    EXPECT_TRUE(mesh.ComputeBoundingBox()->corners[6].Equals(Vector3()));
    mesh.Positions() = {Vector3(1, 2, 3), Vector3(-1, 5, 0)};
    const BoundingBox* box = mesh.ComputeBoundingBox();
    // Corner 0 is the minimum (-1, 2, 0), corner 6 the maximum (1, 5, 3), and corner 3 takes the
    // maximum x with the minimum y and z.
    EXPECT_TRUE(box->corners[0].Equals(Vector3(-1, 2, 0)));
    EXPECT_TRUE(box->corners[6].Equals(Vector3(1, 5, 3)));
    EXPECT_TRUE(box->corners[3].Equals(Vector3(1, 2, 0)));
    // The box returned is the one the mesh keeps.
    EXPECT_EQ(mesh.GetBoundingBox(), box);
}

TEST(MeshGeometry, RadiusUnderAMatrix) {
    Mesh mesh;
    Matrix4 m;
    MatrixTranslation(&m, 3, 0, 0);
    // With no positions, the radius is 0.
    EXPECT_EQ(mesh.GetRadius(&m), 0.0f);
    mesh.Positions() = {Vector3(1, 0, 0), Vector3(0, 4, 0)};
    // The radius is the largest distance from the origin after transforming: (1,0,0) becomes
    // (4,0,0) at distance 4, and (0,4,0) becomes (3,4,0) at distance 5.
    EXPECT_FLOAT_EQ(mesh.GetRadius(&m), 5.0f);  // (3, 4, 0)
}

TEST(MeshGeometry, RayTriangleCases) {
    struct Case {
        const char* what;
        Vector3 faceNormal;
        Vector3 direction;
        float distanceIn;
        bool usePointer;
        int32_t hit;
        float distanceOut;
    };
    // The origin is at z = -10 and the triangle at z = 0, so the distance is 10 in units of the
    // direction vector, or 5 when the direction is twice as long. A face normal that points along
    // the ray misses. A known hit at 5 is kept, while one at 20 is replaced by 10, and a direction
    // of almost zero length misses.
    const Case cases[] = {
        {"facing the ray", {0, 0, -1}, {0, 0, 1}, -1, true, 1, 10},
        {"facing away", {0, 0, 1}, {0, 0, 1}, -1, true, 0, -1},
        {"a nearer hit already known", {0, 0, -1}, {0, 0, 1}, 5, true, 0, 5},
        {"a farther hit known", {0, 0, -1}, {0, 0, 1}, 20, true, 1, 10},
        {"without a distance", {0, 0, -1}, {0, 0, 1}, 0, false, 1, 0},
        {"direction too short", {0, 0, -1}, {0, 0, 0.000001f}, -1, true, 0, -1},
        {"twice the direction", {0, 0, -1}, {0, 0, 2}, -1, true, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh mesh;
        mesh.Positions() = {Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(0, 1, 0)};
        mesh.Indices() = {0, 1, 2};
        mesh.FaceNormals() = {c.faceNormal};
        mesh.ComputeBoundingBox();
        const Vector3 origin(0, 0, -10);
        float distance = c.distanceIn;
        // Without a pointer, the call only reports whether the ray hits.
        EXPECT_EQ(mesh.IntersectRay(&origin, &c.direction, c.usePointer ? &distance : nullptr), c.hit);
        if (c.usePointer) {
            EXPECT_FLOAT_EQ(distance, c.distanceOut);
        }
    }
    // Rays beside the triangle miss, also on the line of an edge past its end; a ray through an
    // edge or a corner hits.
    Mesh mesh;
    mesh.Positions() = {Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(0, 1, 0)};
    mesh.Indices() = {0, 1, 2};
    mesh.FaceNormals() = {Vector3(0, 0, -1)};
    mesh.ComputeBoundingBox();
    const Vector3 direction(0, 0, 1);
    struct Through {
        const char* what;
        Vector3 origin;
        int32_t hit;
    };
    for (const Through& c :
         {Through{"beside", Vector3(3, 0, -10), 0}, Through{"past an edge's end", Vector3(2, -1, -10), 0},
          Through{"just outside an edge", Vector3(0, -1.001f, -10), 0},
          Through{"an edge", Vector3(0, -1, -10), 1}, Through{"a corner", Vector3(0, 1, -10), 1}}) {
        SCOPED_TRACE(c.what);
        float distance = -1;
        EXPECT_EQ(mesh.IntersectRay(&c.origin, &direction, &distance), c.hit);
        // On a miss the distance is left untouched.
        EXPECT_FLOAT_EQ(distance, c.hit != 0 ? 10.0f : -1.0f);
    }
    // A quad of two triangles: the ray through their shared diagonal hits; a triangle without area never
    // does.
    Mesh quad;
    quad.Positions() = {Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)};
    quad.Indices() = {0, 1, 2, 0, 2, 3};
    quad.FaceNormals() = {Vector3(0, 0, -1), Vector3(0, 0, -1)};
    quad.ComputeBoundingBox();
    // (0,0) lies on the shared diagonal from 0 to 2; (0.5, 0.5) lies inside the first triangle.
    for (const Vector3& origin : {Vector3(0, 0, -10), Vector3(0.5f, 0.5f, -10)}) {
        float distance = -1;
        EXPECT_EQ(quad.IntersectRay(&origin, &direction, &distance), 1);
        EXPECT_FLOAT_EQ(distance, 10.0f);
    }
    // The first three points lie on one line, so the triangle has no area.
    quad.Positions() = {Vector3(-1, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(-1, 1, 0)};
    quad.Indices() = {0, 1, 2};
    const Vector3 onTheLine(0, 0, -10);
    EXPECT_EQ(quad.IntersectRay(&onTheLine, &direction, nullptr), 0);
    // Indices past the positions are skipped.
    mesh.Indices() = {0, 1, 7};
    const Vector3 origin(0, 0, -10);
    EXPECT_EQ(mesh.IntersectRay(&origin, &direction, nullptr), 0);
    // A null origin reports no hit.
    EXPECT_EQ(mesh.IntersectRay(nullptr, &direction, nullptr), 0);
}

TEST_F(MeshTest, ApplyTextureScalesCoordinatesFromImageToSurface) {
    TextureManager& textures = g_Application->GetTextureManager();
    // 300 x 200 on a 512 x 256 surface, not resampled; and one resampled to the nearest power.
    const int32_t padded = textures.AddTexture("PADDED", 0, -1, nullptr, 0, 300, 200, nullptr, 1, 0, 0, 0);
    const int32_t resampled = textures.AddTexture("RESAMPLED", 0, -1, nullptr, 0, 300, 200, nullptr, 1, 0, 0, 1);
    for (int32_t handle : {padded, resampled}) textures.GetTexture(handle)->CreateDeviceTexture();
    ASSERT_EQ(textures.GetTexture(padded)->GetSurfaceWidth(), 512);

    auto mesh = MakeMesh(scene3d::QuadMesh(0, 0, 1, 1, 0));
    EXPECT_EQ(mesh->ApplyTexture(padded), kStatusOk);
    // Corner 1's u becomes 300 / 512 ≈ 0.586, and corner 2's v becomes 200 / 256 = 0.78125.
    EXPECT_FLOAT_EQ(mesh->TexCoords()[2], 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(mesh->TexCoords()[5], 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(mesh->TexVertCoords()[2], 300.0f / 512.0f);
    // The texture indices take the triangle order (0,3,2), (0,2,1).
    EXPECT_EQ(mesh->TexIndices(), (std::vector<uint32_t>{0, 3, 2, 0, 2, 1}));

    auto other = MakeMesh(scene3d::QuadMesh(0, 0, 1, 1, 0));
    EXPECT_TRUE(textures.GetTexture(resampled)->IsScaledX());
    other->ApplyTexture(resampled);
    // A resampled image fills its whole surface, so the coordinate stays at 1.
    EXPECT_EQ(other->TexCoords()[2], 1.0f);
    other->ApplyTexture(-1);  // no texture: nothing changes
    EXPECT_EQ(other->TexCoords()[2], 1.0f);
}

// ---- Mesh sequences ---------------------------------------------------------------------------

TEST_F(MeshTest, SequenceSelectsByIndexAndTime) {
    MeshSequence sequence;
    // An empty sequence gives no mesh, fails to render and has radius 0.
    EXPECT_EQ(sequence.GetAtTime(0.5f), nullptr);
    EXPECT_EQ(sequence.RenderAtTime(0.5f, 0, device.get()), kStatusFail);
    EXPECT_EQ(sequence.GetRadiusAtTime(0.5f, &g_Application->GetIdentityMatrix()), 0.0f);
    std::vector<Mesh*> meshes;
    for (int i = 0; i < 4; ++i) {
        auto mesh = std::make_unique<Mesh>();
        meshes.push_back(mesh.get());
        EXPECT_EQ(sequence.Add(std::move(mesh)), i);
    }
    struct Case {
        float t;
        int expected;
    };
    // The index is floor(t × 4), clamped to 0..3: 0.24 → 0.96 → 0, 0.25 → 1, 0.6 → 2.4 → 2, and
    // 1.0 → 4, clamped to 3.
    for (const Case& c : {Case{0.6f, 2}, Case{1.0f, 3}, Case{7.0f, 3}, Case{-2.0f, 0}, Case{0.24f, 0}, Case{0.25f, 1}}) {
        EXPECT_EQ(sequence.GetAtTime(c.t), meshes[static_cast<size_t>(c.expected)]) << c.t;
    }
    // Indexes are clamped in the same way.
    EXPECT_EQ(sequence.GetAtIndex(9), meshes[3]);
    EXPECT_EQ(sequence.GetAtIndex(-1), meshes[0]);
    sequence.Clear();
    EXPECT_EQ(sequence.Add(std::make_unique<Mesh>()), 0);
    // A null mesh is refused with -1.
    EXPECT_EQ(sequence.Add(nullptr), -1);
}

TEST_F(MeshTest, SequenceUnifiesKindsAndTagsByMajority) {
    struct KindCase {
        std::vector<int32_t> kinds;
        int32_t expected;
    };
    // In the tie {0, 1, 2} kind 2 wins, and an unknown kind such as 5 becomes 2.
    for (const KindCase& c : {KindCase{{0, 1, 2}, 2}, KindCase{{1, 1, 2}, 1}, KindCase{{0}, 0}, KindCase{{5}, 2}}) {
        MeshSequence sequence;
        for (int32_t kind : c.kinds) {
            auto mesh = std::make_unique<Mesh>();
            mesh->SetPrimitiveKind(kind);
            sequence.Add(std::move(mesh));
        }
        for (int i = 0; i < sequence.GetCount(); ++i) EXPECT_EQ(sequence.GetAtIndex(i)->GetPrimitiveKind(), c.expected);
    }
    // Each addition applies the majority at once.
    MeshSequence tags;
    // Because each addition applies the majority at once, the third and fourth meshes are outvoted
    // when added and take the tag.
    for (int32_t tagged : {1, 1, 0, 0}) {
        auto mesh = std::make_unique<Mesh>();
        mesh->SetUnlitColorTag(tagged);
        tags.Add(std::move(mesh));
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tags.GetAtIndex(i)->HasUnlitColorTag(), 1);
    // Counted on their own, two against two clear the tag.
    tags.GetAtIndex(2)->SetUnlitColorTag(0);
    tags.GetAtIndex(3)->SetUnlitColorTag(0);
    // Two against two clears the tag on every mesh.
    EXPECT_EQ(tags.UnifyUnlitColorTag(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tags.GetAtIndex(i)->HasUnlitColorTag(), 0);
}

TEST_F(MeshTest, SequenceMaterialGivesTheMaterialsColoursOnce) {
    MaterialManager& materials = g_Application->GetMaterialManager();
    const int32_t index = materials.Add(nullptr, nullptr);
    gfx::Material own = g_Application->GetDefaultMaterial();
    own.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    own.specular = {0.0f, 1.0f, 0.0f, 1.0f};
    materials.SetMaterial(index, &own);

    MeshSequence sequence;
    for (int i = 0; i < 5; ++i) sequence.Add(std::make_unique<Mesh>());
    sequence.SetMaterial(index);
    for (int i = 0; i < 5; ++i) {
        // Material colours become ARGB words: red diffuse is 0xFFFF0000 and green specular
        // 0xFF00FF00.
        EXPECT_EQ(sequence.GetAtIndex(i)->GetDiffuseColor(), 0xFFFF0000u);
        EXPECT_EQ(sequence.GetAtIndex(i)->GetSpecularColor(), 0xFF00FF00u);
    }
    sequence.GetAtIndex(0)->SetDiffuseColor(0x12345678u);
    sequence.SetMaterial(index);  // the same index: the meshes are left alone
    EXPECT_EQ(sequence.GetAtIndex(0)->GetDiffuseColor(), 0x12345678u);
    sequence.Add(std::make_unique<Mesh>());  // a new mesh gets the material's colours
    EXPECT_EQ(sequence.GetAtIndex(5)->GetDiffuseColor(), 0xFFFF0000u);
    sequence.SetMaterial(77);  // no such material: the default material's colours
    EXPECT_EQ(sequence.GetAtIndex(1)->GetDiffuseColor(), 0xFFFFFFFFu);
    EXPECT_EQ(sequence.GetAtIndex(1)->GetSpecularColor(), 0u);
}

// ---- Path meshes ------------------------------------------------------------------------------

TEST_F(MeshTest, PathPointsAndLength) {
    PathMesh path;
    path.Positions() = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 10, 0)};
    // The length is 10 + 10 along the two segments.
    EXPECT_FLOAT_EQ(path.GetLength(), 20.0f);
    struct Case {
        float fraction;
        Vector3 expected;
    };
    // Fractions are measured along the length and clamped: 0.75 × 20 = 15 lands 5 into the second
    // segment at (10, 5, 0).
    for (const Case& c : {Case{0.25f, {5, 0, 0}}, Case{0.75f, {10, 5, 0}}, Case{0.0f, {0, 0, 0}},
                          Case{-1.0f, {0, 0, 0}}, Case{1.5f, {10, 10, 0}}, Case{0.5f, {10, 0, 0}}}) {
        // The output starts at 9s so that a point left unwritten would show.
        Vector3 out(9, 9, 9);
        path.GetPointAt(&out, c.fraction);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5) << c.fraction;
        EXPECT_NEAR(out.y, c.expected.y, 1e-5) << c.fraction;
        EXPECT_NEAR(out.z, c.expected.z, 1e-5) << c.fraction;
    }
    PathMesh single;
    single.Positions() = {Vector3(3, 3, 3)};
    Vector3 out(1, 1, 1);
    single.GetPointAt(&out, 0.5f);
    // A single point gives the origin rather than the point, and length 0.
    EXPECT_TRUE(out.Equals(Vector3()));
    EXPECT_EQ(single.GetLength(), 0.0f);
}

TEST_F(MeshTest, PathVerticesAndLineStrip) {
    PathMesh path;
    path.Positions() = {Vector3(3, 0, 4), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0)};
    path.Normals() = {Vector3(0, 0, 0), Vector3(0, 1, 0)};
    path.CreateVertexBuffer();
    path.CreateIndexBuffer();
    // A path makes no index buffer; it is drawn as a line strip.
    EXPECT_EQ(path.GetIndexBufferHandle(), -1);
    EXPECT_EQ(path.Render(0, device.get()), kStatusOk);
    // Five points give four strip segments.
    EXPECT_EQ(Calls("DrawPrimitive"), std::vector<std::string>{"DrawPrimitive(LineStrip, 0, 4)"});
    auto vertices = BufferAs<VertexLit>(BufferBytes(Vbm().GetVertexBuffer(path.GetVertexBufferHandle())->GetBuffer()));
    ASSERT_EQ(vertices.size(), 5u);
    // (3, 0, 4) has length 5, so its normal is (0.6, 0, 0.8).
    EXPECT_FLOAT_EQ(vertices[0].nx, 0.6f);  // a zero normal becomes the normalised position
    EXPECT_FLOAT_EQ(vertices[0].nz, 0.8f);
    EXPECT_EQ(vertices[1].ny, 1.0f);
    EXPECT_EQ(vertices[2].nx, 0.0f);  // no stored normal
    EXPECT_EQ(vertices[2].ny, 0.0f);

    PathMesh empty;
    empty.CreateVertexBuffer();
    // A path with no points gets no vertex buffer.
    EXPECT_EQ(empty.GetVertexBufferHandle(), -1);
}

}  // namespace
