// The application's 2D quad batch on the recording device: queue order, state changes, buffer
// pool, record lifetime, glyphs.

#include <cstring>
#include <set>

#include "core/status.h"
#include "sprite_fixture.h"

namespace {

// Each test starts from the sprite fixture's recording device, with five recorded state presets
// and 200 pool buffers reserved for quad vertices.
class BatchTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StatePresetSettings settings;
        settings.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
        // Tests name presets 0 to 4 by their position in this pool.
        ASSERT_EQ(g_Application->GetStateBlockPool().GetCount(), 5);
        // ReservingAtOrBelowThePoolSizeCreatesNothing relies on this count of 200.
        g_Application->ReserveQuadBuffers(200);
    }

    // A quad whose vertices are numbered by `tag` so that copies can be recognised.
    static SpriteQuadPtr MakeQuad(int32_t preset, gfx::Texture* texture, float tag = 0.0f) {
        SpriteQuadPtr quad = NewSpriteQuad();
        quad->statePreset = preset;
        quad->texture = texture;
        for (int i = 0; i < 4; ++i) {
            // Vertex i gets x = tag + i and y = tag, so with tag 100 the x values run from 100 to
            // 103; each vertex has depth 10, rhw 1, opaque white and texture coordinates 0.
            quad->vertices[i] = VertexScreen{tag + i, tag, 10.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
        }
        // The y values alternate between tag and tag + 1, corner by corner, as a triangle strip
        // expects.
        quad->vertices[1].y += 1.0f;
        quad->vertices[3].y += 1.0f;
        return quad;
    }

    // "ApplyStateBlock(<preset>)" and "SetTexture(<texture index>)" for each such call of the last
    // batch draw, with presets and textures named by their position in the pool and in `known`.
    std::vector<std::string> StateChanges(const std::vector<gfx::Texture*>& known) const {
        std::vector<std::string> out;
        StateBlockPool& pool = g_Application->GetStateBlockPool();
        // Only ApplyStateBlock, SetTexture and DrawPrimitive records become strings; every other
        // logged call is skipped.
        for (const auto& record : device->GetCallLog()) {
            if (record.name == "ApplyStateBlock") {
                for (int32_t i = 0; i < pool.GetCount(); ++i) {
                    // An applied block is named by the pool index whose token matches its
                    // argument, so a token that is not in the pool adds nothing.
                    if (record.args == std::to_string(pool.GetToken(i)))
                        out.push_back("Apply " + std::to_string(i));
                }
            } else if (record.name == "SetTexture") {
                std::string name = "SetTexture ?";
                for (size_t i = 0; i < known.size(); ++i) {
                    // Textures are logged as stage 0 and "tex" plus the id. A texture not in known
                    // stays "SetTexture ?", and a null texture gets its own name.
                    if (record.args == "0, tex" + std::to_string(known[i]->Id()))
                        name = "SetTexture " + std::to_string(i);
                }
                if (record.args == "0, null") name = "SetTexture null";
                out.push_back(name);
            } else if (record.name == "DrawPrimitive") {
                out.push_back("Draw");
            }
        }
        return out;
    }
};

TEST_F(BatchTest, QueuedQuadsAreCopiedIntoPoolBuffersAndDrawnInQueueOrder) {
    Texture* texture = MakeTexture(32, 32);
    for (int i = 0; i < 3; ++i) {
        // Tags 0, 100 and 200 make each quad's vertices distinct, so a copy in the wrong buffer
        // would fail the comparison below.
        ASSERT_EQ(g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture(), 100.0f * i)), kStatusOk);
    }
    const auto& queue = g_Application->GetQueuedQuads();
    ASSERT_EQ(queue.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Quads take pool slots in queue order: 0, 1, 2.
        EXPECT_EQ(queue[i]->batchSlot, i);
        ASSERT_NE(queue[i]->vertexBuffer, nullptr);
        // The pool buffer holds the quad's four vertices.
        const auto copied = BufferContents<VertexScreen>(g_Application->GetQuadBufferPool()[i]);
        // The pool buffer of slot i must hold exactly the bytes of quad i's vertices.
        EXPECT_EQ(std::memcmp(copied.data(), queue[i]->vertices.data(), sizeof copied), 0);
    }
    EXPECT_EQ(g_Application->GetNextPoolSlot(), 3);

    device->ClearCallLog();
    ASSERT_EQ(g_Application->DrawQuadBatch(), kStatusOk);
    const std::vector<std::string> streams = Calls("SetStreamSource");
    ASSERT_EQ(streams.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Each draw binds that quad's pool buffer to stream 0 with a 28-byte stride: one screen
        // vertex of six floats and one 32-bit colour.
        EXPECT_EQ(streams[i],
                  "SetStreamSource(0, vb" + std::to_string(queue[i]->vertexBuffer->Id()) + ", 28)");
    }
    // Each quad is a single triangle strip of two triangles, starting at vertex 0.
    EXPECT_EQ(Calls("DrawPrimitive"), std::vector<std::string>(3, "DrawPrimitive(TriangleStrip, 0, 2)"));
    // The batch opens with preset 0 and the screen vertex format.
    const std::vector<std::string> calls = StateAndDrawCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              "ApplyStateBlock(" + std::to_string(g_Application->GetStateBlockPool().GetToken(0)) + ")");
    EXPECT_EQ(calls[1], "SetVertexShader(0x00000144)");
}

// One parameter set: a test name, the preset and texture index of each quad in queue order, and
// the state changes StateChanges must report.
struct RunCase {
    const char* name;
    std::vector<std::pair<int32_t, int>> quads;  // preset, texture index
    std::vector<std::string> changes;
};

class BatchRunTest : public BatchTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(BatchRunTest, PresetsApplyOncePerRunAndTexturesOncePerChange) {
    // Two distinct textures, called 0 and 1 in the expected changes.
    std::vector<gfx::Texture*> textures = {MakeTexture(32, 32)->GetDeviceTexture(),
                                           MakeTexture(32, 32)->GetDeviceTexture()};
    for (const auto& [preset, texture] : GetParam().quads)
        g_Application->QueueQuad(MakeQuad(preset, textures[texture]));
    device->ClearCallLog();
    ASSERT_EQ(g_Application->DrawQuadBatch(), kStatusOk);
    EXPECT_EQ(StateChanges(textures), GetParam().changes);
}

// In every case the batch first applies preset 0. A preset is applied again only when a quad's
// preset differs from the current one, and a texture is set when it changes or after a new preset.
// In SamePresetThree, for example, preset 3 differs from the opening 0, so Apply 3 comes before
// the first texture.
INSTANTIATE_TEST_SUITE_P(
    Runs, BatchRunTest,
    ::testing::Values(
        RunCase{"SamePresetZero",
                {{0, 0}, {0, 0}, {0, 1}},
                {"Apply 0", "SetTexture 0", "Draw", "Draw", "SetTexture 1", "Draw"}},
        RunCase{"SamePresetThree",
                {{3, 0}, {3, 0}, {3, 1}},
                {"Apply 0", "Apply 3", "SetTexture 0", "Draw", "Draw", "SetTexture 1", "Draw"}},
        // A new preset sets the texture again even when it did not change.
        RunCase{"PresetChanges",
                {{0, 0}, {1, 0}, {1, 0}, {3, 0}, {0, 1}, {0, 0}},
                {"Apply 0", "SetTexture 0", "Draw", "Apply 1", "SetTexture 0", "Draw", "Draw", "Apply 3",
                 "SetTexture 0", "Draw", "Apply 0", "SetTexture 1", "Draw", "SetTexture 0", "Draw"}},
        // A preset the pool does not hold touches no device state; the quad is still drawn.
        RunCase{
            "UnknownPreset", {{7, 0}, {7, 1}}, {"Apply 0", "SetTexture 0", "Draw", "SetTexture 1", "Draw"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(BatchTest, RecordsLiveUntilTheEndOfTheFollowingFrame) {
    Texture* texture = MakeTexture(32, 32);
    g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture(), 1.0f));
    // A raw pointer is kept to check that the record outlives the retire below.
    const SpriteQuad* first = g_Application->GetQueuedQuads()[0].get();
    g_Application->DrawQuadBatch();
    // Retiring empties the queue and sends the slots back to 0, but keeps this frame's records as
    // the previous frame's.
    g_Application->RetireQuadBatch();
    EXPECT_TRUE(g_Application->GetQueuedQuads().empty());
    EXPECT_EQ(g_Application->GetNextPoolSlot(), 0);

    // Frame n + 1: the record of frame n is still readable.
    g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture(), 2.0f));
    ASSERT_EQ(g_Application->GetPreviousQuads().size(), 1u);
    // Still the same object, with frame n's vertex data intact.
    EXPECT_EQ(g_Application->GetPreviousQuads()[0].get(), first);
    EXPECT_EQ(first->vertices[0].x, 1.0f);
    // Slot 0 is reused: one buffer holds one quad of one frame.
    EXPECT_EQ(g_Application->GetQueuedQuads()[0]->batchSlot, 0);
    // Reusing slot 0 means using the same pool buffer as frame n's quad.
    EXPECT_EQ(g_Application->GetQueuedQuads()[0]->vertexBuffer, first->vertexBuffer);
    g_Application->DrawQuadBatch();
    g_Application->RetireQuadBatch();

    // End of frame n + 1: frame n's record is gone, frame n + 1's kept.
    ASSERT_EQ(g_Application->GetPreviousQuads().size(), 1u);
    EXPECT_EQ(g_Application->GetPreviousQuads()[0]->vertices[0].x, 2.0f);
}

TEST_F(BatchTest, RetiredRecordsServeTheNextFramesQuads) {
    Texture* texture = MakeTexture(32, 32);
    // Queues count quads and retires them without drawing.
    auto frame = [&](int count) {
        for (int i = 0; i < count; ++i) g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture()));
        g_Application->RetireQuadBatch();
    };
    frame(10);
    std::set<const SpriteQuad*> first;
    // These are the addresses of frame 1's records, which now sit in the previous list.
    for (const SpriteQuadPtr& quad : g_Application->GetPreviousQuads()) first.insert(quad.get());
    frame(10);
    // Frame 3 takes frame 1's records, reset to the constructor values.
    SpriteQuadPtr quad = NewSpriteQuad();
    EXPECT_EQ(first.count(quad.get()), 1u);
    EXPECT_EQ(quad->batchSlot, -1);
    EXPECT_EQ(quad->vertexBuffer, nullptr);
    EXPECT_EQ(quad->vertices[0].x, 0.0f);
    quad.reset();
    // A smaller frame keeps only as many spare records as it queued.
    frame(2);
    frame(2);
    int spare = 0;
    while (g_Application->TakeSpareQuad()) ++spare;
    EXPECT_EQ(spare, 2);
}

TEST_F(BatchTest, QueuingNullDoesNothing) {
    // A null quad returns kStatusOk but takes no queue entry and no pool slot.
    EXPECT_EQ(g_Application->QueueQuad(nullptr), kStatusOk);
    EXPECT_TRUE(g_Application->GetQueuedQuads().empty());
    EXPECT_EQ(g_Application->GetNextPoolSlot(), 0);
}

TEST_F(BatchTest, MoreQuadsThanTheReserveAndThanTheListsReserveGrowThePool) {
    // The batch and every vertex buffer are dropped, so the pool starts again from a reserve of
    // only 4.
    g_Application->FreeQuadBatch();
    g_Application->GetVertexBufferManager().DeleteAll();
    g_Application->ReserveQuadBuffers(4);
    Texture* texture = MakeTexture(32, 32);
    // 10001 quads are far more than the 4 reserved buffers, so the pool must grow while quads are
    // queued.
    constexpr int kCount = 10001;
    for (int i = 0; i < kCount; ++i)
        g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture(), static_cast<float>(i)));
    const auto& queue = g_Application->GetQueuedQuads();
    ASSERT_EQ(queue.size(), static_cast<size_t>(kCount));
    // The pool always holds a buffer beyond the next slot.
    EXPECT_EQ(g_Application->GetQuadBufferPool().size(), static_cast<size_t>(kCount + 1));
    EXPECT_EQ(queue.back()->batchSlot, kCount - 1);
    ASSERT_NE(queue.back()->vertexBuffer, nullptr);
    EXPECT_NE(queue.back()->vertexBuffer, queue.front()->vertexBuffer);
    const auto copied = BufferContents<VertexScreen>(g_Application->GetQuadBufferPool()[kCount - 1]);
    // Tag i put i into slot i's first x, so the last copy holds 10000.
    EXPECT_EQ(copied[0].x, static_cast<float>(kCount - 1));
    device->ClearCallLog();
    g_Application->DrawQuadBatch();
    // Every quad is drawn, including those past the original reserve.
    EXPECT_EQ(CountCalls("DrawPrimitive"), static_cast<size_t>(kCount));

    // A frame that queues no more creates no buffer.
    g_Application->RetireQuadBatch();
    const int32_t buffers = g_Application->GetVertexBufferManager().GetCount();
    for (int i = 0; i < 10; ++i) g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture()));
    // The pool grown in the previous frame already covers ten quads, so the manager creates no
    // buffer.
    EXPECT_EQ(g_Application->GetVertexBufferManager().GetCount(), buffers);
}

TEST_F(BatchTest, AQuadQueuedBeforeAnyReserveFindsABuffer) {
    g_Application->FreeQuadBatch();
    g_Application->GetVertexBufferManager().DeleteAll();
    Texture* texture = MakeTexture(32, 32);
    g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture()));
    EXPECT_NE(g_Application->GetQueuedQuads()[0]->vertexBuffer, nullptr);
    // With no reserve at all, the first quad still gets a buffer, and the pool then holds two:
    // slot 0 in use and one more.
    EXPECT_EQ(g_Application->GetQuadBufferPool().size(), 2u);
}

TEST_F(BatchTest, ReservingAtOrBelowThePoolSizeCreatesNothing) {
    const int32_t before = g_Application->GetVertexBufferManager().GetCount();
    ASSERT_EQ(g_Application->GetQuadBufferPool().size(), 200u);
    g_Application->ReserveQuadBuffers(200);
    // Reserving 200 or 10 when 200 already exist adds nothing.
    g_Application->ReserveQuadBuffers(10);
    EXPECT_EQ(g_Application->GetVertexBufferManager().GetCount(), before);
    g_Application->ReserveQuadBuffers(2000);
    // A larger reserve grows the pool to exactly the size asked for.
    EXPECT_EQ(g_Application->GetQuadBufferPool().size(), 2000u);
    // Pool buffers hold 4 vertices of layout 2 and get no device buffer until used.
    VertexBuffer* last =
        g_Application->GetVertexBufferManager().GetVertexBuffer(g_Application->GetQuadBufferPool().back());
    EXPECT_EQ(last->GetVertexCount(), 4);
    EXPECT_EQ(last->GetLayout(), 2);
    EXPECT_EQ(last->HasBuffer(), 0);
}

TEST_F(BatchTest, ALockFailureLeavesTheQuadUndrawnAndTheFrameGoesOn) {
    Texture* texture = MakeTexture(32, 32);
    // Only the next Lock fails, so the first quad keeps no buffer and the second gets one.
    device->FailCalls("VertexBuffer::Lock", 1);
    g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture()));
    g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture()));
    EXPECT_EQ(g_Application->GetQueuedQuads()[0]->vertexBuffer, nullptr);
    EXPECT_NE(g_Application->GetQueuedQuads()[1]->vertexBuffer, nullptr);
    device->ClearCallLog();
    g_Application->DrawQuadBatch();
    // The quad whose copy failed is skipped when drawing, and the other is still drawn.
    EXPECT_EQ(CountCalls("DrawPrimitive"), 1u);
}

TEST_F(BatchTest, AQuadWithItsOwnBufferIsDrawnFromItWithoutACopy) {
    Texture* texture = MakeTexture(32, 32);
    std::unique_ptr<gfx::VertexBuffer> own;
    ASSERT_EQ(
        device->CreateVertexBuffer(4 * 28, gfx::kUsageWriteOnly, gfx::kFvfScreen, gfx::Pool::Managed, &own),
        0);
    SpriteQuadPtr quad = MakeQuad(0, texture->GetDeviceTexture());
    quad->vertexBuffer = own.get();
    device->ClearCallLog();
    g_Application->QueueQuad(std::move(quad));
    // A quad that arrives with its own buffer takes no pool slot, its batchSlot stays -1, and its
    // vertices are not copied, so nothing is locked.
    EXPECT_EQ(g_Application->GetQueuedQuads()[0]->batchSlot, -1);
    EXPECT_EQ(g_Application->GetNextPoolSlot(), 0);
    EXPECT_EQ(CountCalls("VertexBuffer::Lock"), 0u);
    g_Application->DrawQuadBatch();
    EXPECT_EQ(Calls("SetStreamSource"),
              std::vector<std::string>{"SetStreamSource(0, vb" + std::to_string(own->Id()) + ", 28)"});
    // Drops the queued record, which points at own, before own is destroyed at the end of the
    // test.
    g_Application->FreeQuadBatch();
}

TEST_F(BatchTest, DeviceResetReleasesThePoolBuffersWhichComeBackOnUse) {
    Texture* texture = MakeTexture(32, 32);
    g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture()));
    g_Application->RetireQuadBatch();
    // RestoreBatchBuffer creates the batch's spare buffer, which the checks below examine.
    g_Application->RestoreBatchBuffer();
    VertexBufferManager& buffers = g_Application->GetVertexBufferManager();
    const int32_t spare = g_Application->GetBatchSpareBuffer();
    ASSERT_GE(spare, 0);
    EXPECT_EQ(buffers.GetVertexBuffer(spare)->GetVertexCount(), 4);
    EXPECT_EQ(buffers.GetVertexBuffer(spare)->GetLayout(), 2);
    EXPECT_EQ(buffers.GetVertexBuffer(spare)->GetUsedCount(), 2);
    // Gives the spare a device buffer, so the release below has one to drop.
    buffers.GetVertexBuffer(spare)->GetBuffer();

    // Releasing the batch buffers drops the device buffers of the spare and of the pool entries,
    // while their records stay.
    g_Application->ReleaseBatchBuffers();
    EXPECT_EQ(buffers.GetVertexBuffer(spare)->HasBuffer(), 0);
    EXPECT_EQ(buffers.GetVertexBuffer(g_Application->GetQuadBufferPool()[0])->HasBuffer(), 0);
    g_Application->RestoreBatchBuffer();
    EXPECT_EQ(g_Application->GetBatchSpareBuffer(), spare);  // kept, not made again

    g_Application->QueueQuad(MakeQuad(0, texture->GetDeviceTexture()));
    // A pool buffer with no device buffer still serves a new quad.
    EXPECT_NE(g_Application->GetQueuedQuads()[0]->vertexBuffer, nullptr);
}

TEST_F(BatchTest, DrawingWithoutDeviceDoesNothing) {
    g_Application->SetDevice(nullptr);
    // Without a device, drawing returns kStatusFail; the device is set again afterwards.
    EXPECT_EQ(g_Application->DrawQuadBatch(), kStatusFail);
    g_Application->SetDevice(device.get());
}

// ---- Glyphs ----------------------------------------------------------------------------------

TEST_F(BatchTest, QueuedGlyphTakesTexelCoordinatesAndColourWithoutTheHalfPixelShift) {
    UseDevice(PowerOfTwoCaps());
    Texture* texture = MakeTexture(256, 128);
    const gfx::Rect glyph{64, 32, 96, 64};
    // Preset 1, the box from 10, 20 with size 16 by 24, a glyph rectangle in texels, colour
    // 0x00332211 and alpha 0.5.
    ASSERT_EQ(g_Application->QueueGlyph(1, 10, 20, 16, 24, texture, &glyph, 0x00332211u, 0.5f), kStatusOk);
    const SpriteQuad& quad = LastQueued();
    EXPECT_EQ(quad.statePreset, 1);
    EXPECT_EQ(quad.texture, texture->GetDeviceTexture());
    ExpectVertices(
        quad.vertices.data(),
        {{{10, 20, 0.25f, 0.25f}, {10, 44, 0.25f, 0.5f}, {26, 20, 0.375f, 0.25f}, {26, 44, 0.375f, 0.5f}}});
    for (const VertexScreen& vertex : quad.vertices) {
        // Alpha 0.5 becomes 0x7F, and the colour's low three bytes 33 22 11 come out in reverse
        // order as 11 22 33.
        EXPECT_EQ(vertex.diffuse, 0x7F112233u);
        EXPECT_EQ(vertex.z, 10.0f);
        EXPECT_EQ(vertex.rhw, 1.0f);
    }
}

// A texture that reports a surface width of 0 while holding a device texture.
class ZeroWidthSurfaceTexture : public Texture {
  public:
    ZeroWidthSurfaceTexture() : Texture(nullptr, 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0) {}
    // After the base class creates the device texture, the reported surface width is forced to 0.
    int32_t CreateDeviceTexture() override {
        const int32_t status = Texture::CreateDeviceTexture();
        surfaceDesc.width = 0;
        return status;
    }
};

TEST_F(BatchTest, GlyphOfAZeroWidthSurfaceGetsUZero) {
    ZeroWidthSurfaceTexture texture;
    const gfx::Rect glyph{4, 8, 12, 16};
    ASSERT_EQ(g_Application->QueueGlyph(0, 0, 0, 4, 4, &texture, &glyph, 0, 1.0f), kStatusOk);
    // With a reported width of 0, u is 0 at every corner.
    for (const VertexScreen& vertex : LastQueued().vertices) EXPECT_EQ(vertex.u, 0.0f);
    // v is still divided by the texture height of 32: 8/32 and 16/32.
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].v, 8.0f / 32.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[1].v, 16.0f / 32.0f);
}

TEST_F(BatchTest, GlyphOperationsNeedDeviceRectangleAndTexture) {
    Texture* texture = MakeTexture(32, 32);
    const gfx::Rect glyph{0, 0, 8, 8};
    // A null rectangle or a null texture fails, for queued and direct glyphs alike.
    EXPECT_EQ(g_Application->QueueGlyph(0, 0, 0, 8, 8, texture, nullptr, 0, 1.0f), kStatusFail);
    EXPECT_EQ(g_Application->QueueGlyph(0, 0, 0, 8, 8, nullptr, &glyph, 0, 1.0f), kStatusFail);
    EXPECT_EQ(g_Application->DrawGlyph(0, 0, 0, 8, 8, texture, nullptr, 0, 1.0f), kStatusFail);
    EXPECT_EQ(g_Application->QueueGlyphScaled(0, 0, 0, 8, 8, nullptr, &glyph, 0, 1.0f, 0), kStatusFail);
    g_Application->SetDevice(nullptr);
    EXPECT_EQ(g_Application->QueueGlyph(0, 0, 0, 8, 8, texture, &glyph, 0, 1.0f), kStatusFail);
    EXPECT_EQ(g_Application->DrawGlyphScaled(0, 0, 0, 8, 8, texture, &glyph, 0, 1.0f, 0), kStatusFail);
    g_Application->SetDevice(device.get());
    // None of the failed calls left a quad in the queue.
    EXPECT_TRUE(g_Application->GetQueuedQuads().empty());
}

TEST_F(BatchTest, ScaledGlyphsTurnAboutTheCentreOfTheirBoxThroughTheScreenRenderer) {
    Texture* texture = MakeTexture(64, 64);
    const gfx::Rect glyph{0, 0, 16, 32};
    // A local renderer with its layers created receives the direct draws; it is unset at the end,
    // before it goes out of scope.
    SpriteRenderer screen;
    screen.CreateLayers();
    g_Application->SetScreenRenderer(&screen);

    ASSERT_EQ(g_Application->QueueGlyphScaled(3, 100, 50, 20, 40, texture, &glyph, 0x000000FFu, 1.0f, 0.0f),
              kStatusOk);
    const SpriteQuad& quad = LastQueued();
    EXPECT_EQ(quad.statePreset, 3);
    // Centre (110, 70), half extents 10 x 20, shifted by half a pixel.
    ExpectVertices(quad.vertices.data(), {{{99.5f, 49.5f, 0, 0},
                                           {99.5f, 89.5f, 0, 0.5f},
                                           {119.5f, 49.5f, 0.25f, 0},
                                           {119.5f, 89.5f, 0.25f, 0.5f}}});
    EXPECT_EQ(quad.vertices[0].diffuse, 0xFFFF0000u);

    ASSERT_EQ(g_Application->DrawGlyphScaled(0, 100, 50, 20, 40, texture, &glyph, 0x000000FFu, 1.0f, 0.0f),
              kStatusOk);
    // DrawGlyphScaled writes the same corners to the screen renderer as the queued quad has.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ScreenQuadContents(screen)[i].x, quad.vertices[i].x);
    ASSERT_EQ(g_Application->DrawGlyph(0, 100, 50, 20, 40, texture, &glyph, 0x000000FFu, 1.0f), kStatusOk);
    // Plain DrawGlyph on the same box also gives corners shifted by half a pixel, unlike
    // QueueGlyph.
    EXPECT_EQ(ScreenQuadContents(screen)[0].x, 99.5f);
    EXPECT_EQ(ScreenQuadContents(screen)[3].y, 89.5f);
    g_Application->SetScreenRenderer(nullptr);
}

}  // namespace

TEST_F(BatchTest, AQuadWithItsOwnAddressingWrapsForItsDrawOnly) {
    Texture* texture = MakeTexture(32, 32);
    // Preset 1 uses the presets' clamping; only the middle quad asks for wrap on U.
    g_Application->QueueQuad(MakeQuad(1, texture->GetDeviceTexture(), 0.0f));
    SpriteQuadPtr wrapped = MakeQuad(1, texture->GetDeviceTexture(), 10.0f);
    wrapped->addressU = gfx::kAddressWrap;
    g_Application->QueueQuad(std::move(wrapped));
    g_Application->QueueQuad(MakeQuad(1, texture->GetDeviceTexture(), 20.0f));
    device->ClearCallLog();
    ASSERT_EQ(g_Application->DrawQuadBatch(), kStatusOk);
    // The stage's addressing in force at each draw, followed through the calls.
    uint32_t address = gfx::kAddressClamp;  // the 2D presets clamp
    std::vector<uint32_t> atDraw;
    for (const auto& record : device->GetCallLog()) {
        if (record.name == "SetTextureStageState" && record.args.rfind("0, AddressU, ", 0) == 0) {
            // The prefix "0, AddressU, " is 13 characters long, so the value starts at offset 13.
            address = static_cast<uint32_t>(std::stoul(record.args.substr(13)));
        } else if (record.name == "DrawPrimitive") {
            atDraw.push_back(address);
        }
    }
    // Only the middle quad drew with wrap; the quads on either side drew with clamp.
    EXPECT_EQ(atDraw, (std::vector<uint32_t>{gfx::kAddressClamp, gfx::kAddressWrap, gfx::kAddressClamp}));
    uint32_t after = 0;
    device->GetTextureStageState(0, gfx::StageState::AddressU, &after);
    // After the batch, stage 0 is left at clamp.
    EXPECT_EQ(after, gfx::kAddressClamp);
    g_Application->FreeQuadBatch();
}
