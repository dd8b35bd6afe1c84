/*
 * Tests the vertex buffer manager and index buffer pool reached through the global application:
 * handle allocation, lazy creation of device buffers, and how those buffers survive device init,
 * invalidate and restore. Each handle indexes a slot. Deleting empties the slot, and later
 * creations take the lowest empty slot before appending. A device buffer is built on the first
 * GetBuffer from the vertex count times the layout's vertex size, and a later count change
 * rebuilds only a buffer that already exists. The fixture's device can fail or log creation calls,
 * and each test reads back the created buffer's description to check the result.
 */
#include <gtest/gtest.h>

#include "render_env.h"

namespace {

using BufferTest = RenderTest;

// Shorthand for the application's vertex buffer manager, so every test works on the same manager
// the fixture prepares.
VertexBufferManager& Vbm() { return g_Application->GetVertexBufferManager(); }
// Shorthand for the application's index buffer pool. Its handles are counted apart from the vertex
// manager's, so both can start at 0.
IndexBufferPool& Ibp() { return g_Application->GetIndexBufferPool(); }

// Reads back the byte size the device recorded for a created buffer, so tests can check count
// times vertex size, e.g. 4 × 32 = 128 for layout 0.
uint32_t DeviceSize(gfx::VertexBuffer* buffer) {
    gfx::VertexBufferDesc desc;
    buffer->GetDesc(&desc);
    return desc.size;
}

// Plain test with no fixture, because the layout table is queried directly without a device.
TEST(VertexLayouts, FormatAndSizeTable) {
    struct Case {
        int32_t layout;
        uint32_t fvf;
        int32_t size;
    };
    // Layouts 6 and -1 lie outside the table and report 0 for both format and size. The later
    // tests rely on the sizes: 4 vertices of layout 2 take 4 × 28 = 112 bytes, and 10 of layout 5
    // take 10 × 36 = 360.
    const Case cases[] = {{0, 0x112, 32}, {1, 0x142, 24}, {2, 0x144, 28}, {3, 0x212, 40},
                          {4, 0x244, 36}, {5, 0x152, 36}, {6, 0, 0},      {-1, 0, 0}};
    // The layout is streamed into each failure message so a failing row can be identified.
    for (const Case& c : cases) {
        EXPECT_EQ(VertexLayoutFvf(c.layout), c.fvf) << c.layout;
        EXPECT_EQ(VertexLayoutSize(c.layout), c.size) << c.layout;
    }
}

// Creating a buffer only fills a slot; the device buffer appears at the first GetBuffer, in the
// managed pool and write-only.
TEST_F(BufferTest, VertexBufferIsCreatedLazilyAtTheRequestedSize) {
    struct Case {
        int32_t count, layout;
        uint32_t bytes, fvf;
    };
    // The fvf values 324 and 338 are the table's 0x144 and 0x152 written in decimal, and the byte
    // sizes are count × table size (4 × 28, 10 × 36).
    for (const Case& c : {Case{4, 2, 112, 324}, Case{10, 5, 360, 338}}) {
        // A third argument of 0 and a fourth of -1 are used throughout for a buffer that is
        // neither preloaded nor dropped at device init.
        const int32_t handle = Vbm().CreateBuffer(c.count, c.layout, 0, -1, nullptr);
        VertexBuffer* buffer = Vbm().GetVertexBuffer(handle);
        ASSERT_NE(buffer, nullptr);
        // HasBuffer is still 0 here because CreateBuffer alone builds nothing on the device.
        EXPECT_EQ(buffer->HasBuffer(), 0);
        // This call is what triggers the device creation checked below.
        gfx::VertexBuffer* deviceBuffer = buffer->GetBuffer();
        ASSERT_NE(deviceBuffer, nullptr);
        gfx::VertexBufferDesc desc;
        deviceBuffer->GetDesc(&desc);
        EXPECT_EQ(desc.size, c.bytes);
        EXPECT_EQ(desc.fvf, c.fvf);
        EXPECT_EQ(desc.pool, gfx::Pool::Managed);
        EXPECT_EQ(desc.usage, gfx::kUsageWriteOnly);
    }
}

// With a count of 0 no device buffer can be made; setting a count while no buffer exists only
// stores it, and the build waits for the next GetBuffer.
TEST_F(BufferTest, CountZeroCreatesNothingUntilACountIsSet) {
    VertexBuffer* buffer = Vbm().GetVertexBuffer(Vbm().CreateBuffer(0, 0, 0, -1, nullptr));
    EXPECT_EQ(buffer->GetBuffer(), nullptr);
    // Create reports failure for a zero count instead of making an empty buffer.
    EXPECT_EQ(buffer->Create(), kStatusFail);
    buffer->SetVertexCount(4);
    EXPECT_EQ(buffer->GetVertexCount(), 4);
    EXPECT_EQ(buffer->HasBuffer(), 0);
    ASSERT_NE(buffer->GetBuffer(), nullptr);
    // Layout 0 is 32 bytes per vertex, so 4 vertices give 128 bytes.
    EXPECT_EQ(DeviceSize(buffer->GetBuffer()), 4u * 32u);
}

// The log is cleared after the first build so that only creations caused by the count changes
// below are counted.
TEST_F(BufferTest, SetVertexCountRebuildsOnlyOnARealChange) {
    VertexBuffer* buffer = Vbm().GetVertexBuffer(Vbm().CreateBuffer(4, 0, 0, -1, nullptr));
    gfx::VertexBuffer* first = buffer->GetBuffer();
    ASSERT_NE(first, nullptr);
    device->ClearCallLog();
    // Setting the current count again is ignored, and so is a negative count, which leaves the
    // count at 4; neither reaches the device.
    buffer->SetVertexCount(4);
    buffer->SetVertexCount(-1);
    EXPECT_EQ(buffer->GetVertexCount(), 4);
    EXPECT_TRUE(Calls("CreateVertexBuffer").empty());

    // A real change on a buffer that already exists rebuilds it at once: one creation call, 8 × 32
    // = 256 bytes.
    buffer->SetVertexCount(8);
    EXPECT_EQ(Calls("CreateVertexBuffer").size(), 1u);
    ASSERT_NE(buffer->GetBuffer(), nullptr);
    EXPECT_EQ(DeviceSize(buffer->GetBuffer()), 8u * 32u);

    buffer->SetVertexCount(0);  // the rebuild fails and leaves no device buffer
    EXPECT_EQ(buffer->HasBuffer(), 0);
}

// Creation first tries the managed pool; when that one device call fails it retries in the default
// pool, which succeeds here.
TEST_F(BufferTest, ManagedPoolFailureFallsBackToTheDefaultPool) {
    VertexBuffer* buffer = Vbm().GetVertexBuffer(Vbm().CreateBuffer(4, 0, 0, -1, nullptr));
    device->FailCalls("CreateVertexBuffer", 1);
    ASSERT_NE(buffer->GetBuffer(), nullptr);
    gfx::VertexBufferDesc desc;
    buffer->GetBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.pool, gfx::Pool::Default);

    // Two failures exhaust both pools, so Recreate fails and leaves the slot without a device
    // buffer.
    device->FailCalls("CreateVertexBuffer", 2);
    EXPECT_EQ(buffer->Recreate(), kStatusFail);
    EXPECT_EQ(buffer->HasBuffer(), 0);
    EXPECT_NE(buffer->GetBuffer(), nullptr);  // tried again at the next request
}

// Without a device, Create fails and GetBuffer returns null instead of building anything.
TEST_F(BufferTest, NoDeviceFails) {
    VertexBuffer* buffer = Vbm().GetVertexBuffer(Vbm().CreateBuffer(4, 0, 0, -1, nullptr));
    g_Application->SetDevice(nullptr);
    EXPECT_EQ(buffer->Create(), kStatusFail);
    EXPECT_EQ(buffer->GetBuffer(), nullptr);
    // The device is put back so the fixture and later tests find the application in its normal
    // state.
    g_Application->SetDevice(device.get());
}

// Layout 9 is outside the table, so format and size are 0. Create still reports success because
// there is nothing to build.
TEST_F(BufferTest, LayoutOutsideTheTableCreatesNothingButSucceeds) {
    VertexBuffer* buffer = Vbm().GetVertexBuffer(Vbm().CreateBuffer(4, 9, 0, -1, nullptr));
    EXPECT_EQ(buffer->Create(), kStatusOk);
    EXPECT_EQ(buffer->HasBuffer(), 0);
    EXPECT_EQ(buffer->GetFvf(), 0u);
    EXPECT_EQ(buffer->GetVertexSize(), 0);
}

// Buffer a and index buffer c are created with a third argument of 1 and are built at
// InitDeviceObjects; b, created with 0, is not.
TEST_F(BufferTest, InvalidateAndRestoreLeaveBuffersAbsentUntilRequested) {
    const int32_t a = Vbm().CreateSceneBuffer(4, 0, 1, -1, nullptr);
    const int32_t b = Vbm().CreateBuffer(6, 1, 0, -1, nullptr);
    const int32_t c = Ibp().CreateSceneBuffer(6, 1, 1, -1, nullptr);
    Vbm().InitDeviceObjects();
    Ibp().InitDeviceObjects();
    EXPECT_EQ(Vbm().GetVertexBuffer(a)->HasBuffer(), 1);  // preloaded
    EXPECT_EQ(Vbm().GetVertexBuffer(b)->HasBuffer(), 0);  // not preloaded
    EXPECT_EQ(Ibp().GetIndexBuffer(c)->HasBuffer(), 1);
    // Builds b's device buffer, so that all three buffers have one before the invalidate.
    Vbm().GetVertexBuffer(b)->GetBuffer();

    // Invalidate releases every device buffer, and restore does not rebuild them: all three read
    // HasBuffer 0 until GetBuffer asks again.
    Vbm().InvalidateDeviceObjects();
    Ibp().InvalidateDeviceObjects();
    Vbm().RestoreDeviceObjects();
    Ibp().RestoreDeviceObjects();
    EXPECT_EQ(Vbm().GetVertexBuffer(a)->HasBuffer(), 0);
    EXPECT_EQ(Vbm().GetVertexBuffer(b)->HasBuffer(), 0);
    EXPECT_EQ(Ibp().GetIndexBuffer(c)->HasBuffer(), 0);
    EXPECT_NE(Vbm().GetVertexBuffer(a)->GetBuffer(), nullptr);
    EXPECT_NE(Ibp().GetIndexBuffer(c)->GetBuffer(), nullptr);
}

// A fourth argument of 2 makes InitDeviceObjects release a buffer that was already built, and it
// is not rebuilt at init.
TEST_F(BufferTest, PositiveReleaseLevelDropsTheBufferAtInit) {
    VertexBuffer* buffer = Vbm().GetVertexBuffer(Vbm().CreateBuffer(4, 0, 1, 2, nullptr));
    buffer->GetBuffer();
    Vbm().InitDeviceObjects();
    EXPECT_EQ(buffer->HasBuffer(), 0);
}

// Handles are handed out from 0 upward. -1, the first unused index 3 and any larger value all give
// null.
TEST_F(BufferTest, HandlesFillEmptySlotsFirstAndBadHandlesGiveNull) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Vbm().CreateBuffer(1, 0, 0, -1, nullptr), i);
    for (int32_t bad : {-1, 3, 100}) EXPECT_EQ(Vbm().GetVertexBuffer(bad), nullptr) << bad;
    EXPECT_EQ(Vbm().CreateBuffer(1, 0, 0, -1, nullptr), 3);
    EXPECT_EQ(Vbm().GetVertexBuffer(3)->GetHandle(), 3);

    // Deleting the scene buffers leaves holes that the next creations fill.
    EXPECT_EQ(Vbm().CreateSceneBuffer(1, 0, 0, -1, nullptr), 4);
    // Deleting the scene buffers empties their slots but does not shrink the table, so the count
    // stays at 5 and handle 4 reads as empty.
    Vbm().DeleteSceneBuffers();
    EXPECT_EQ(Vbm().GetCount(), 5);
    EXPECT_EQ(Vbm().GetVertexBuffer(4), nullptr);
    EXPECT_EQ(Vbm().GetFvf(4), 0u);
    EXPECT_EQ(Vbm().GetDeviceBuffer(4), nullptr);
    // The next creation reuses the emptied slot 4, and its fvf comes from layout 2's row in the
    // table.
    EXPECT_EQ(Vbm().CreateBuffer(1, 2, 0, -1, nullptr), 4);
    EXPECT_EQ(Vbm().GetFvf(4), 0x144u);

    // The index pool keeps its own slots, so its first handle is 0 even though the vertex manager
    // already holds five.
    EXPECT_EQ(Ibp().CreateSceneBuffer(3, 1, 1, -1, nullptr), 0);
    EXPECT_EQ(Ibp().GetIndexBuffer(1), nullptr);
    EXPECT_EQ(Ibp().GetIndexBuffer(-1), nullptr);
}

// Deleting the middle buffer empties only that slot; the buffers before and after keep their
// handles, and the count stays at 3.
TEST_F(BufferTest, DeletingOneBufferEmptiesItsSlotForTheNextBuffer) {
    const int32_t kept = Vbm().CreateBuffer(4, 2, 0, -1, nullptr);
    const int32_t gone = Vbm().CreateBuffer(4, 2, 0, -1, nullptr);
    const int32_t last = Vbm().CreateBuffer(4, 2, 0, -1, nullptr);
    ASSERT_NE(Vbm().GetVertexBuffer(gone)->GetBuffer(), nullptr);
    EXPECT_EQ(Vbm().DeleteBuffer(gone), kStatusOk);
    EXPECT_EQ(Vbm().GetVertexBuffer(gone), nullptr);
    EXPECT_EQ(Vbm().GetCount(), 3);
    EXPECT_NE(Vbm().GetVertexBuffer(kept), nullptr);
    EXPECT_NE(Vbm().GetVertexBuffer(last), nullptr);
    // A second delete of the same handle fails, as do -1 and 3, which equals the count.
    for (int32_t bad : {gone, -1, 3}) EXPECT_EQ(Vbm().DeleteBuffer(bad), kStatusFail) << bad;
    // The freed slot 1 is the lowest empty one, so the next creation gets it.
    EXPECT_EQ(Vbm().CreateBuffer(1, 0, 0, -1, nullptr), gone);

    // The index pool behaves the same way: a deleted handle is handed out again by the next
    // creation.
    const int32_t index = Ibp().CreateSceneBuffer(6, 0, 0, -1, nullptr);
    EXPECT_EQ(Ibp().DeleteBuffer(index), kStatusOk);
    EXPECT_EQ(Ibp().GetIndexBuffer(index), nullptr);
    EXPECT_EQ(Ibp().CreateBuffer(3, 0, 0, -1, nullptr), index);
}

// Slots 0–7 are filled, then 6, 2 and 5 are emptied in that order. The next creations still take 2
// first and then 5.
TEST_F(BufferTest, EmptiedSlotsAreRefilledLowestFirstWhateverTheDeletionOrder) {
    for (int i = 0; i < 8; ++i) Vbm().CreateBuffer(1, 0, 0, -1, nullptr);
    for (int32_t handle : {6, 2, 5}) ASSERT_EQ(Vbm().DeleteBuffer(handle), kStatusOk);
    // Scene buffers draw from the same slot table as ordinary buffers.
    EXPECT_EQ(Vbm().CreateSceneBuffer(1, 0, 0, -1, nullptr), 2);
    EXPECT_EQ(Vbm().CreateSceneBuffer(1, 0, 0, -1, nullptr), 5);
    // Slots emptied by the scene deletion join the one still empty.
    Vbm().DeleteSceneBuffers();
    // After the scene deletion empties 2 and 5 again, with 6 still empty, deleting 0 leaves {0, 2,
    // 5, 6} empty. These are refilled in that order, and then 8 and 9 are appended.
    ASSERT_EQ(Vbm().DeleteBuffer(0), kStatusOk);
    for (int32_t expected : {0, 2, 5, 6, 8, 9}) EXPECT_EQ(Vbm().CreateBuffer(1, 0, 0, -1, nullptr), expected);
    EXPECT_EQ(Vbm().GetCount(), 10);
    // Deleting everything forgets the empty slots too.
    Vbm().DeleteSceneBuffers();
    ASSERT_EQ(Vbm().DeleteBuffer(3), kStatusOk);
    // The DeleteSceneBuffers just before finds no scene buffers, since all of them were ordinary
    // creations. DeleteAll then clears the slots and the empty-slot record together, so handles
    // restart at 0.
    Vbm().DeleteAll();
    for (int32_t expected : {0, 1}) EXPECT_EQ(Vbm().CreateBuffer(1, 0, 0, -1, nullptr), expected);
}

// ---- Index buffers ---------------------------------------------------------------------------

int g_fillCalls = 0;
// Counts each run of the fill callback, which the pool makes after a device creation succeeds.
void CountingFill(IndexBuffer*) { ++g_fillCalls; }

// The first run changes the count from 6 to 12, which rebuilds the buffer and runs the callback
// again. The second run sets 12 again, which is no change, so the recursion stops after two calls.
void GrowOnceFill(IndexBuffer* buffer) {
    ++g_fillCalls;
    buffer->SetIndexCount(12);  // the second run finds the count already 12
}

// The index width is chosen at the first creation. Listing 102 as unsupported gives 16-bit
// indices, so 600 indices take 1200 bytes; an empty list gives 32-bit indices and 2400 bytes.
TEST_F(BufferTest, IndexBufferWidthFollowsTheDeviceTest) {
    struct Case {
        bool index32Supported;
        uint32_t bytes;
        gfx::Format format;
        int32_t flagAfter;
    };
    for (const Case& c : {Case{false, 1200, gfx::Format::Index16, 0}, Case{true, 2400, gfx::Format::Index32, 1}}) {
        // The unsupported list is set before the first GetBuffer, because that first creation is
        // when the width is decided.
        g_Application->SetUnsupportedFormats(c.index32Supported ? std::vector<uint32_t>{}
                                                                : std::vector<uint32_t>{102});
        IndexBuffer* buffer = Ibp().GetIndexBuffer(Ibp().CreateSceneBuffer(600, 1, 1, -1, nullptr));
        ASSERT_NE(buffer->GetBuffer(), nullptr);
        gfx::IndexBufferDesc desc;
        buffer->GetBuffer()->GetDesc(&desc);
        EXPECT_EQ(desc.size, c.bytes);
        EXPECT_EQ(desc.format, c.format);
        EXPECT_EQ(buffer->Uses32BitIndices(), c.flagAfter);

        // A later re-creation keeps the width without asking again, even when support appears.
        g_Application->SetUnsupportedFormats({});
        // Halving the count rebuilds at half the bytes (600 or 1200) with the width first chosen,
        // even though the unsupported list is now empty.
        buffer->SetIndexCount(300);
        buffer->GetBuffer()->GetDesc(&desc);
        EXPECT_EQ(desc.size, c.bytes / 2);
        EXPECT_EQ(desc.format, c.format);
    }
}

// The callback runs once per successful device creation, and not per GetBuffer call.
TEST_F(BufferTest, FillCallbackRunsAfterEveryCreation) {
    g_fillCalls = 0;
    IndexBuffer* buffer = Ibp().GetIndexBuffer(Ibp().CreateSceneBuffer(6, 1, 1, -1, CountingFill));
    // The second GetBuffer finds the buffer already built, so the count stays at 1.
    buffer->GetBuffer();
    buffer->GetBuffer();
    EXPECT_EQ(g_fillCalls, 1);
    // Changing the count rebuilds the existing buffer, which runs the callback a second time.
    buffer->SetIndexCount(9);
    EXPECT_EQ(g_fillCalls, 2);
    // Restore does not rebuild, so no callback runs until the next GetBuffer builds the buffer
    // again (count 3).
    Ibp().InvalidateDeviceObjects();
    Ibp().RestoreDeviceObjects();
    EXPECT_EQ(g_fillCalls, 2);
    buffer->GetBuffer();
    EXPECT_EQ(g_fillCalls, 3);

    // Two failed creation calls make Recreate fail here.
    device->FailCalls("CreateIndexBuffer", 2);
    EXPECT_EQ(buffer->Recreate(), kStatusFail);
    EXPECT_EQ(g_fillCalls, 3);  // not called for a failed creation
}

// The count of 2 reflects GrowOnceFill's nested rebuild. The final size is 12 indices × 4 bytes =
// 48, so the default setup uses 32-bit indices.
TEST_F(BufferTest, FillCallbackThatChangesTheCountRunsAgainInside) {
    g_fillCalls = 0;
    IndexBuffer* buffer = Ibp().GetIndexBuffer(Ibp().CreateSceneBuffer(6, 1, 1, -1, GrowOnceFill));
    ASSERT_NE(buffer->GetBuffer(), nullptr);
    EXPECT_EQ(g_fillCalls, 2);
    gfx::IndexBufferDesc desc;
    buffer->GetBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.size, 12u * 4u);
}

// A count of 0 builds nothing, and a negative count is stored as 0.
TEST_F(BufferTest, IndexBufferCountZeroAndNegativeCounts) {
    IndexBuffer* buffer = Ibp().GetIndexBuffer(Ibp().CreateSceneBuffer(0, 1, 1, -1, nullptr));
    EXPECT_EQ(buffer->GetBuffer(), nullptr);
    buffer->SetIndexCount(-3);
    EXPECT_EQ(buffer->GetIndexCount(), 0);
    // Setting a count while no buffer exists only records it; the build happens at the following
    // GetBuffer.
    buffer->SetIndexCount(6);
    EXPECT_EQ(buffer->HasBuffer(), 0);
    EXPECT_NE(buffer->GetBuffer(), nullptr);
}

}  // namespace
