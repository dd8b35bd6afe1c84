// The recording device and the device core both devices share: state shadow, resources, state
// blocks, checks, call log and test hooks.

#include "platform/recording_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx_test_support.h"

using namespace gfx;
using namespace gfxtest;

namespace {

// Flattens the device's call log into one text line per call, so a test can compare the whole
// sequence, order included, with one EXPECT_EQ.
std::vector<std::string> Texts(const Device& device) {
    std::vector<std::string> out;
    for (const CallRecord& call : device.GetCallLog()) out.push_back(call.Text());
    return out;
}

std::unique_ptr<Device> MakeDevice(uint32_t w = 64, uint32_t h = 32) {
    PresentParameters pp;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    pp.enableAutoDepthStencil = 1;
    pp.autoDepthStencilFormat = Format::D16;
    return CreateRecordingDevice(pp);
}

// This test never calls EnableCallLog, yet every call below is logged. Getters such as
// GetRenderState are logged as well as setters.
TEST(RecordingDevice, LogsEveryCallWithItsArgumentsInOrder) {
    auto device = MakeDevice();
    std::unique_ptr<VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(112, kUsageWriteOnly, kFvfScreen, Pool::Managed, &vb), kOk);
    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    // The log is cleared after the buffer and texture are made, so the expected list starts at the
    // first state call and holds none of the creation calls.
    device->ClearCallLog();

    uint32_t old = 0;
    device->GetRenderState(RenderState::DestBlend, &old);
    device->SetRenderState(RenderState::DestBlend, kBlendOne);
    device->SetRenderState(RenderState::Ambient, 0x22222222);
    device->SetTextureStageState(0, StageState::AlphaOp, kTopModulate);
    device->SetTexture(0, texture.get());
    // A vertex format passed as the shader is logged in eight-digit hex, unlike the decimal enum
    // values of the other calls.
    device->SetVertexShader(kFvfScreen);
    device->SetStreamSource(0, vb.get(), 28);
    device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    device->SetRenderState(RenderState::DestBlend, old);
    device->SetTexture(0, nullptr);

    // Resources are named in the log by their kind and Id(). Ids come from creation order, so the
    // expected text is built from them at run time rather than written out.
    const std::string tex = "tex" + std::to_string(texture->Id());
    const std::string buf = "vb" + std::to_string(vb->Id());
    const std::vector<std::string> expected = {
        "GetRenderState(DestBlend)",
        "SetRenderState(DestBlend, 2)",
        "SetRenderState(Ambient, 0x22222222)",
        "SetTextureStageState(0, AlphaOp, 4)",
        "SetTexture(0, " + tex + ")",
        "SetVertexShader(0x00000144)",
        "SetStreamSource(0, " + buf + ", 28)",
        "DrawPrimitive(TriangleStrip, 0, 2)",
        "SetRenderState(DestBlend, 1)",
        "SetTexture(0, null)",
    };
    EXPECT_EQ(Texts(*device), expected);
}

// Lights and materials are logged with all their fields, buffers by their kind and id, and lock
// rectangles as (left,top,right,bottom).
TEST(RecordingDevice, LogsLightsMaterialsRectanglesAndBufferLocks) {
    auto device = MakeDevice();
    std::unique_ptr<VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(56, 0, kFvfScreen, Pool::Managed, &vb), kOk);
    std::unique_ptr<IndexBuffer> ib;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, &ib), kOk);
    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    // Turning logging on explicitly and clearing it keeps the three creation calls out of the
    // expected list.
    device->EnableCallLog(true);
    device->ClearCallLog();

    Light light;
    light.type = LightType::Spot;
    light.diffuse = ColorValue{1, 0.5f, 0, 1};
    light.position = Vec3{1, 2, 3};
    light.direction = Vec3{0, 0, -1};
    light.range = 10;
    light.attenuation0 = 1;
    light.attenuation2 = 0.25f;
    // Fields left unset keep their defaults in the logged text. attenuation1 shows as 0 in
    // "attenuation(1,0,0.25)", and the material's ambient, specular and emissive show as zeros on
    // the next call.
    device->SetLight(2, light);
    Material material;
    material.diffuse = ColorValue{1, 1, 1, 1};
    material.power = 5;
    device->SetMaterial(material);
    uint8_t* data = nullptr;
    // Lock is logged with its arguments as given, in order: offset 28, size 28, flags 0.
    vb->Lock(28, 28, &data, 0);
    vb->Unlock();
    // A zero size is logged as 0 rather than as the buffer's length.
    ib->Lock(0, 0, &data, 0);
    ib->Unlock();
    LockedRect locked;
    const Rect part{1, 2, 3, 4};
    // The texture is left locked. The test only reads the log, and the device is destroyed at the
    // end of the scope.
    texture->LockRect(0, &locked, &part, 0);

    const std::string v = "vb" + std::to_string(vb->Id());
    const std::string i = "ib" + std::to_string(ib->Id());
    const std::vector<std::string> expected = {
        "SetLight(2, Spot diffuse(1,0.5,0,1) position(1,2,3) direction(0,0,-1) range 10 attenuation(1,0,0.25))",
        "SetMaterial(diffuse(1,1,1,1) ambient(0,0,0,0) specular(0,0,0,0) emissive(0,0,0,0) power 5)",
        "VertexBuffer::Lock(" + v + ", 28, 28, 0)",
        "VertexBuffer::Unlock(" + v + ")",
        "IndexBuffer::Lock(" + i + ", 0, 0, 0)",
        "IndexBuffer::Unlock(" + i + ")",
        "Texture::LockRect(tex" + std::to_string(texture->Id()) + ", 0, (1,2,3,4), 0)",
    };
    EXPECT_EQ(Texts(*device), expected);
}

// Each render state is read before being written, then set to 7 and read again, so both the
// default and the round trip are checked.
TEST(RecordingDevice, StartsWithThePlatformDefaultsAndGettersReturnWhatWasSet) {
    auto device = MakeDevice();
    struct Case {
        RenderState state;
        uint32_t defaultValue;
    };
    for (const Case& c : {Case{RenderState::ZEnable, kZTrue}, Case{RenderState::ZWriteEnable, 1},
                          Case{RenderState::ZFunc, kCmpLessEqual}, Case{RenderState::CullMode, kCullCcw},
                          Case{RenderState::Lighting, 1}, Case{RenderState::Ambient, 0},
                          Case{RenderState::SrcBlend, kBlendOne}, Case{RenderState::DestBlend, kBlendZero},
                          Case{RenderState::AlphaBlendEnable, 0}, Case{RenderState::AlphaTestEnable, 0},
                          Case{RenderState::AlphaFunc, kCmpAlways}, Case{RenderState::AlphaRef, 0},
                          Case{RenderState::MultisampleAntialias, 1}}) {
        // The value is seeded with 12345, so a getter that returns kOk but writes nothing fails
        // the check below.
        uint32_t value = 12345;
        ASSERT_EQ(device->GetRenderState(c.state, &value), kOk);
        EXPECT_EQ(value, c.defaultValue) << RenderStateName(c.state);
        device->SetRenderState(c.state, 7);
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, 7u);
    }
    uint32_t value = 0;
    // Stage 0 starts modulating and stage 1 starts disabled. Stage 1 takes its texture coordinates
    // from set 1.
    device->GetTextureStageState(0, StageState::ColorOp, &value);
    EXPECT_EQ(value, kTopModulate);
    device->GetTextureStageState(1, StageState::ColorOp, &value);
    EXPECT_EQ(value, kTopDisable);
    device->GetTextureStageState(1, StageState::TexCoordIndex, &value);
    EXPECT_EQ(value, 1u);
    device->GetTextureStageState(0, StageState::AddressU, &value);
    EXPECT_EQ(value, kAddressWrap);
    // Valid stages run from 0 to kMaxTextureStages - 1. The first index past that range is refused
    // rather than clamped.
    EXPECT_EQ(device->GetTextureStageState(kMaxTextureStages, StageState::ColorOp, &value), kErrInvalidCall);

    // A device without a depth buffer starts with depth testing off.
    auto noDepth = CreateRecordingDevice(PresentParameters{});
    noDepth->GetRenderState(RenderState::ZEnable, &value);
    EXPECT_EQ(value, kZFalse);
}

// Lights, the material and transforms are compared byte for byte with memcmp. The getters must
// therefore hand back exactly the stored structs, not a rebuilt copy.
TEST(RecordingDevice, LightsMaterialAndTransformsReadBack) {
    auto device = MakeDevice();
    Light light;
    // A light index that was never set or enabled is an error for both getters. The getters do not
    // return a default.
    EXPECT_EQ(device->GetLight(3, &light), kErrInvalidCall);  // never set
    int32_t enabled = 5;
    EXPECT_EQ(device->GetLightEnable(3, &enabled), kErrInvalidCall);
    // Enabling a light never set gives it the default white directional light.
    ASSERT_EQ(device->LightEnable(3, true), kOk);
    ASSERT_EQ(device->GetLight(3, &light), kOk);
    EXPECT_EQ(light.type, LightType::Directional);
    EXPECT_EQ(light.diffuse.r, 1.0f);
    EXPECT_EQ(light.direction.z, 1.0f);
    device->GetLightEnable(3, &enabled);
    EXPECT_EQ(enabled, 1);

    Light point;
    point.type = LightType::Point;
    point.position = {1, 2, 3};
    point.range = 40;
    point.attenuation0 = 1;
    ASSERT_EQ(device->SetLight(0, point), kOk);
    Light got;
    device->GetLight(0, &got);
    EXPECT_EQ(std::memcmp(&got, &point, sizeof got), 0);
    device->GetLightEnable(0, &enabled);
    EXPECT_EQ(enabled, 0);

    Material material;
    material.diffuse = {0.5f, 0.25f, 1, 1};
    material.power = 3;
    device->SetMaterial(material);
    Material gotMaterial;
    device->GetMaterial(&gotMaterial);
    EXPECT_EQ(std::memcmp(&gotMaterial, &material, sizeof material), 0);

    const Matrix view = LookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    device->SetTransform(TransformType::View, view);
    Matrix m;
    device->GetTransform(TransformType::View, &m);
    EXPECT_EQ(std::memcmp(&m, &view, sizeof m), 0);
    // World was never set and reads back as the identity matrix.
    device->GetTransform(TransformType::World, &m);
    const Matrix identity = Matrix::Identity();
    EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
}

// The states set below are chosen one from each side. SrcBlend and MagFilter belong to a
// pixel-state block; Lighting and TexCoordIndex belong to a vertex-state block. Only an All block
// holds the bound texture.
TEST(RecordingDevice, StateBlocksOfEachTypeHoldTheirStates) {
    auto device = MakeDevice();
    std::unique_ptr<Texture> texture;
    device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);

    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);  // pixel state
    device->SetRenderState(RenderState::Lighting, 0);               // vertex state
    device->SetTextureStageState(0, StageState::MagFilter, kFilterLinear);  // pixel
    device->SetTextureStageState(1, StageState::TexCoordIndex, 0);          // vertex
    device->SetTexture(0, texture.get());
    uint32_t all = 0;
    uint32_t pixel = 0;
    uint32_t vertex = 0;
    ASSERT_EQ(device->CreateStateBlock(StateBlockType::All, &all), kOk);
    ASSERT_EQ(device->CreateStateBlock(StateBlockType::PixelState, &pixel), kOk);
    ASSERT_EQ(device->CreateStateBlock(StateBlockType::VertexState, &vertex), kOk);
    // Each CreateStateBlock returns its own token, so the three blocks can be applied separately.
    EXPECT_NE(all, pixel);
    EXPECT_NE(pixel, vertex);

    // scramble moves every captured value away from what the blocks hold. Each apply below then
    // shows which states it restores and which it leaves alone.
    auto scramble = [&] {
        device->SetRenderState(RenderState::SrcBlend, kBlendOne);
        device->SetRenderState(RenderState::Lighting, 1);
        device->SetTextureStageState(0, StageState::MagFilter, kFilterPoint);
        device->SetTextureStageState(1, StageState::TexCoordIndex, 1);
        device->SetTexture(0, nullptr);
    };
    auto read = [&](RenderState s) {
        uint32_t v = 0;
        device->GetRenderState(s, &v);
        return v;
    };
    auto readStage = [&](uint32_t stage, StageState s) {
        uint32_t v = 0;
        device->GetTextureStageState(stage, s, &v);
        return v;
    };
    auto boundTexture = [&] {
        Texture* t = nullptr;
        device->GetTexture(0, &t);
        return t;
    };

    scramble();
    ASSERT_EQ(device->ApplyStateBlock(pixel), kOk);
    EXPECT_EQ(read(RenderState::SrcBlend), kBlendSrcAlpha);
    // The pixel block leaves the vertex states scrambled: Lighting stays 1 and stage 1's index
    // stays 1.
    EXPECT_EQ(read(RenderState::Lighting), 1u);
    EXPECT_EQ(readStage(0, StageState::MagFilter), kFilterLinear);
    EXPECT_EQ(readStage(1, StageState::TexCoordIndex), 1u);
    // The texture stays unbound after the pixel block, so a PixelState block does not carry
    // texture bindings.
    EXPECT_EQ(boundTexture(), nullptr);

    scramble();
    ASSERT_EQ(device->ApplyStateBlock(vertex), kOk);
    EXPECT_EQ(read(RenderState::SrcBlend), kBlendOne);
    EXPECT_EQ(read(RenderState::Lighting), 0u);
    EXPECT_EQ(readStage(0, StageState::MagFilter), kFilterPoint);
    EXPECT_EQ(readStage(1, StageState::TexCoordIndex), 0u);

    scramble();
    ASSERT_EQ(device->ApplyStateBlock(all), kOk);
    EXPECT_EQ(read(RenderState::SrcBlend), kBlendSrcAlpha);
    EXPECT_EQ(read(RenderState::Lighting), 0u);
    // Only the All block restores both the pixel and vertex states and the texture binding.
    EXPECT_EQ(boundTexture(), texture.get());

    // Capture takes the current values of the states the block holds.
    device->SetRenderState(RenderState::SrcBlend, kBlendZero);
    // CaptureStateBlock overwrites the block's held SrcBlend with the current kBlendZero. The
    // later apply restores that value, not the kBlendSrcAlpha held at creation.
    ASSERT_EQ(device->CaptureStateBlock(all), kOk);
    device->SetRenderState(RenderState::SrcBlend, kBlendOne);
    device->ApplyStateBlock(all);
    EXPECT_EQ(read(RenderState::SrcBlend), kBlendZero);

    ASSERT_EQ(device->DeleteStateBlock(all), kOk);
    // After deletion the token is dead for both apply and delete. Token 0 is refused as never
    // issued.
    EXPECT_EQ(device->ApplyStateBlock(all), kErrInvalidCall);
    EXPECT_EQ(device->DeleteStateBlock(all), kErrInvalidCall);
    EXPECT_EQ(device->ApplyStateBlock(0), kErrInvalidCall);
}

// Between BeginStateBlock and EndStateBlock, set calls go into the block rather than onto the
// device.
TEST(RecordingDevice, RecordedStateBlockHoldsOnlyWhatWasSetAndLeavesTheDeviceAlone) {
    auto device = MakeDevice();
    ASSERT_EQ(device->BeginStateBlock(), kOk);
    // Recording does not nest. A second Begin fails while the first is open.
    EXPECT_EQ(device->BeginStateBlock(), kErrInvalidCall);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->LightEnable(2, true);
    uint32_t value = 9;
    device->GetRenderState(RenderState::AlphaBlendEnable, &value);
    // AlphaBlendEnable still reads its default 0, because the set call was only recorded.
    EXPECT_EQ(value, 0u);  // not applied while recording
    uint32_t token = 0;
    ASSERT_EQ(device->EndStateBlock(&token), kOk);
    // A recorded block gets a nonzero token, like a created one.
    EXPECT_NE(token, 0u);
    uint32_t second = 0;
    // With no recording open, End fails and does not hand out a second token.
    EXPECT_EQ(device->EndStateBlock(&second), kErrInvalidCall);

    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    device->ApplyStateBlock(token);
    device->GetRenderState(RenderState::AlphaBlendEnable, &value);
    EXPECT_EQ(value, 1u);
    device->GetRenderState(RenderState::SrcBlend, &value);
    // SrcBlend was set after recording ended, so applying the block leaves it as it is.
    EXPECT_EQ(value, kBlendSrcAlpha);  // not in the block
    int32_t enabled = 0;
    device->GetLightEnable(2, &enabled);
    // Light enables are recorded like render states and applied with the block.
    EXPECT_EQ(enabled, 1);
}

TEST(RecordingDevice, DestroyingAResourceUnbindsItFromTheDeviceAndFromStateBlocks) {
    auto device = MakeDevice();
    std::unique_ptr<Texture> texture;
    std::unique_ptr<VertexBuffer> vb;
    std::unique_ptr<IndexBuffer> ib;
    device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    device->CreateVertexBuffer(112, 0, kFvfScreen, Pool::Managed, &vb);
    device->CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, &ib);
    device->SetTexture(0, texture.get());
    device->SetStreamSource(0, vb.get(), 28);
    device->SetIndices(ib.get(), 0);
    uint32_t token = 0;
    // The All block is created while all three resources are bound, so it holds references to
    // them.
    device->CreateStateBlock(StateBlockType::All, &token);
    // Destroying the resources through their unique_ptrs must clear every binding to them on the
    // device.
    texture.reset();
    vb.reset();
    ib.reset();

    Texture* boundTexture = nullptr;
    VertexBuffer* boundVb = nullptr;
    IndexBuffer* boundIb = nullptr;
    uint32_t stride = 0;
    uint32_t base = 0;
    device->GetTexture(0, &boundTexture);
    device->GetStreamSource(0, &boundVb, &stride);
    device->GetIndices(&boundIb, &base);
    EXPECT_EQ(boundTexture, nullptr);
    EXPECT_EQ(boundVb, nullptr);
    EXPECT_EQ(boundIb, nullptr);
    // The block no longer names them either.
    device->ApplyStateBlock(token);
    device->GetTexture(0, &boundTexture);
    device->GetStreamSource(0, &boundVb, &stride);
    EXPECT_EQ(boundTexture, nullptr);
    EXPECT_EQ(boundVb, nullptr);
    // Drawing without a stream fails cleanly.
    device->SetVertexShader(kFvfScreen);
    // Drawing with no stream bound returns an error rather than reading a missing buffer.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kErrInvalidCall);
}

// The level surface of a render-target texture is set as the target. Destroying the texture while
// it is set must put the back buffer back as the target.
TEST(RecordingDevice, RenderTargetTextureDestroyedWhileSetFallsBackToTheBackBuffer) {
    auto device = MakeDevice();
    std::unique_ptr<Texture> target;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &target), kOk);
    Surface* back = nullptr;
    device->GetRenderTarget(&back);
    Surface* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    Surface* depth = nullptr;
    device->GetDepthStencilSurface(&depth);
    // The current depth surface is passed on, so only the color target changes.
    ASSERT_EQ(device->SetRenderTarget(level, depth), kOk);
    target.reset();
    Surface* current = nullptr;
    device->GetRenderTarget(&current);
    EXPECT_EQ(current, back);
}

// FailCalls(name, count, code) makes the next count calls of that name return code. With no code
// given, it fails with kErrOutOfVideoMemory.
TEST(RecordingDevice, FailedCallsTakeTheBothPoolsFailPath) {
    auto device = MakeDevice();
    device->FailCalls("CreateVertexBuffer", 2);
    std::unique_ptr<VertexBuffer> vb;
    EXPECT_EQ(device->CreateVertexBuffer(112, 8, kFvfScreen, Pool::Managed, &vb), kErrOutOfVideoMemory);
    // A failed create leaves the output pointer null.
    EXPECT_EQ(vb, nullptr);
    // The rule counts calls by name only, so the Default-pool call uses up the second failure just
    // as the Managed one did.
    EXPECT_EQ(device->CreateVertexBuffer(112, 8, kFvfScreen, Pool::Default, &vb), kErrOutOfVideoMemory);
    EXPECT_EQ(device->CreateVertexBuffer(112, 8, kFvfScreen, Pool::Managed, &vb), kOk);  // rule used up
    ASSERT_NE(vb, nullptr);

    device->FailCalls("VertexBuffer::Lock", -1, kErrInvalidCall);
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), kErrInvalidCall);
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), kErrInvalidCall);
    device->FailCalls("VertexBuffer::Lock", 0);
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), kOk);
    vb->Unlock();

    // The failed BeginScene does not enter a scene. The next one succeeds, and a third fails
    // because a scene is already open.
    device->FailCalls("BeginScene", 1, kErrFail);
    EXPECT_EQ(device->BeginScene(), kErrFail);
    EXPECT_EQ(device->BeginScene(), kOk);
    EXPECT_EQ(device->BeginScene(), kErrInvalidCall);  // already in a scene
    EXPECT_EQ(device->EndScene(), kOk);
    EXPECT_EQ(device->EndScene(), kErrInvalidCall);
}

TEST(RecordingDevice, BufferAndTextureLocksCheckTheirBounds) {
    auto device = MakeDevice();
    std::unique_ptr<VertexBuffer> vb;
    device->CreateVertexBuffer(112, 8, kFvfScreen, Pool::Managed, &vb);
    uint8_t* data = nullptr;
    // Offset 100 plus size 20 is 120, past the 112-byte buffer.
    EXPECT_EQ(vb->Lock(100, 20, &data, 0), kErrInvalidCall);
    // An offset past the end is refused even with size 0, although size 0 at offset 0 locks the
    // whole buffer.
    EXPECT_EQ(vb->Lock(113, 0, &data, 0), kErrInvalidCall);
    ASSERT_EQ(vb->Lock(28, 28, &data, 0), kOk);
    data[0] = 0xAB;
    ASSERT_EQ(vb->Unlock(), kOk);
    // Unlocking a buffer that is not locked fails.
    EXPECT_EQ(vb->Unlock(), kErrInvalidCall);
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
    EXPECT_EQ(data[28], 0xAB);
    vb->Unlock();
    VertexBufferDesc vdesc;
    vb->GetDesc(&vdesc);
    EXPECT_EQ(vdesc.size, 112u);
    EXPECT_EQ(vdesc.fvf, kFvfScreen);

    std::unique_ptr<IndexBuffer> ib;
    // An index buffer needs an index format. A color format is refused.
    EXPECT_EQ(device->CreateIndexBuffer(12, 8, Format::A8R8G8B8, Pool::Managed, &ib), kErrInvalidCall);
    ASSERT_EQ(device->CreateIndexBuffer(2400, 8, Format::Index32, Pool::Managed, &ib), kOk);
    IndexBufferDesc idesc;
    ib->GetDesc(&idesc);
    EXPECT_EQ(idesc.format, Format::Index32);
    EXPECT_EQ(idesc.size, 2400u);

    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(300, 200, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture), kOk);
    // Asking for 0 levels gives the full chain. Widths run 300, 150, 75, 37, 18, 9, 4, 2, 1, which
    // makes 9 levels.
    EXPECT_EQ(texture->GetLevelCount(), 9u);  // 300x200 down to 1x1
    SurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), kOk);
    EXPECT_EQ(desc.width, 150u);
    EXPECT_EQ(desc.height, 100u);
    EXPECT_EQ(desc.format, Format::A8R8G8B8);
    // Levels run from 0 to 8, so level 9 is out of range.
    EXPECT_EQ(texture->GetLevelDesc(9, &desc), kErrInvalidCall);
    LockedRect locked;
    // Right is exclusive, so a right edge of 301 reaches past the 300-texel width.
    const Rect outside{290, 0, 301, 10};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), kErrInvalidCall);
    const Rect part{10, 20, 30, 40};
    ASSERT_EQ(texture->LockRect(0, &locked, &part, 0), kOk);
    // The pitch is one full row of the level, 300 texels × 4 bytes = 1200, not the width of the
    // locked rectangle.
    EXPECT_EQ(locked.pitch, 1200);
    *static_cast<uint32_t*>(locked.bits) = 0x11223344;
    // A level cannot be locked twice. The first lock must be released with UnlockRect.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kErrInvalidCall);  // locked twice
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    uint32_t texel = 0;
    std::memcpy(&texel, static_cast<uint8_t*>(locked.bits) + 20 * 1200 + 10 * 4, 4);
    EXPECT_EQ(texel, 0x11223344u);
    texture->UnlockRect(0);

    // Render-target textures and sizes past the caps are refused where the platform refuses them.
    std::unique_ptr<Texture> rt;
    // Render-target textures are refused in the managed pool and accepted in the default pool.
    // They cannot be locked.
    EXPECT_EQ(device->CreateTexture(64, 64, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Managed, &rt), kErrInvalidCall);
    ASSERT_EQ(device->CreateTexture(64, 64, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &rt), kOk);
    EXPECT_EQ(rt->LockRect(0, &locked, nullptr, 0), kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(8192, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), kErrInvalidCall);
    // An 8x8 texture has only 4 levels (8, 4, 2, 1), so asking for 5 fails.
    EXPECT_EQ(device->CreateTexture(8, 8, 5, 0, Format::A8R8G8B8, Pool::Managed, &texture), kErrInvalidCall);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R3G3B2, Pool::Managed, &texture), kErrInvalidCall);
}

TEST(RecordingDevice, ClearFillsTheTargetAndCopyRectsMovesPixels) {
    auto device = MakeDevice(64, 32);
    const Rect rect{10, 5, 20, 15};
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0), kOk);
    // Clear rectangles have exclusive right and bottom edges. (19,14) is white but (20,15) keeps
    // the first clear's color.
    ASSERT_EQ(device->Clear(1, &rect, kClearTarget, 0xFFFFFFFF, 1.0f, 0), kOk);
    EXPECT_EQ(device->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0), kErrInvalidCall);  // no stencil
    Image image = ReadBack(*device);
    ASSERT_EQ(image.width, 64u);
    EXPECT_EQ(image.At(0, 0), 0xFF102030u);
    EXPECT_EQ(image.At(10, 5), 0xFFFFFFFFu);
    EXPECT_EQ(image.At(19, 14), 0xFFFFFFFFu);
    EXPECT_EQ(image.At(20, 15), 0xFF102030u);

    // Render target -> texture level -> back buffer.
    std::unique_ptr<Surface> target;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, Format::X8R8G8B8, 0, false, &target), kOk);
    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &texture), kOk);
    Surface* back = nullptr;
    device->GetRenderTarget(&back);
    // The new target is set with no depth surface, so a Z clear now fails too.
    ASSERT_EQ(device->SetRenderTarget(target.get(), nullptr), kOk);
    EXPECT_EQ(device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kErrInvalidCall);  // no depth now
    device->Clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0);
    Surface* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // A count of 0 with null rectangles copies the whole 16x16 source to the same place in the
    // destination.
    ASSERT_EQ(device->CopyRects(target.get(), nullptr, 0, level, nullptr), kOk);
    const Rect from{0, 0, 4, 4};
    const Point to{30, 20};
    // The 4x4 block lands at (30,20) through (33,23), so (31,21) is green and (34,24) keeps the
    // cleared color.
    ASSERT_EQ(device->CopyRects(level, &from, 1, back, &to), kOk);
    image = ReadBack(*device);
    EXPECT_EQ(image.At(31, 21), 0xFF00FF00u);
    EXPECT_EQ(image.At(34, 24), 0xFF102030u);
    const Point past{62, 30};
    // From (62,30), a 4x4 block would reach x=66 and y=34, past the 64x32 back buffer.
    EXPECT_EQ(device->CopyRects(level, &from, 1, back, &past), kErrInvalidCall);
    std::unique_ptr<Surface> other;
    device->CreateRenderTarget(16, 16, Format::A8R8G8B8, 0, false, &other);
    // Copying needs matching formats. X8R8G8B8 into A8R8G8B8 is refused.
    EXPECT_EQ(device->CopyRects(other.get(), nullptr, 0, level, nullptr), kErrInvalidCall);  // formats differ
}

TEST(RecordingDevice, LostDeviceSkipsWorkAndResetNeedsDefaultPoolReleased) {
    auto device = MakeDevice();
    std::unique_ptr<VertexBuffer> vb;
    device->CreateVertexBuffer(112, 8, kFvfScreen, Pool::Default, &vb);
    // ForceCondition puts the device into the lost state without a real display event.
    device->ForceCondition(DeviceCondition::Lost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device->Present(), kErrDeviceLost);
    device->SetVertexShader(kFvfScreen);
    device->SetStreamSource(0, vb.get(), 28);
    // While lost, drawing reports success but does no work.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kOk);
    PresentParameters pp;
    pp.backBufferWidth = 32;
    pp.backBufferHeight = 16;
    // Reset is refused while the device is lost. It needs the NeedsReset state first.
    EXPECT_EQ(device->Reset(pp), kErrDeviceLost);
    device->ForceCondition(DeviceCondition::NeedsReset);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall);
    vb.reset();
    ASSERT_EQ(device->Reset(pp), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    EXPECT_EQ(device->GetPresentParameters().backBufferWidth, 32u);
    Surface* back = nullptr;
    device->GetBackBuffer(0, &back);
    SurfaceDesc desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.width, 32u);
    EXPECT_EQ(desc.height, 16u);
    // Reset returns every state to its default and forgets the state blocks.
    uint32_t value = 0;
    device->GetRenderState(RenderState::ZEnable, &value);
    // Reset restores every state default from the new parameters. These ask for no depth buffer,
    // so ZEnable is false and no depth surface exists.
    EXPECT_EQ(value, kZFalse);  // the new parameters ask for no depth buffer
    Surface* depth = nullptr;
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), kErrNotFound);
}

TEST(RecordingDevice, DrawChecksTheStreamAndIndexRanges) {
    auto device = MakeDevice();
    std::unique_ptr<VertexBuffer> vb;
    // The buffer holds 4 vertices of 28 bytes, and the index buffer holds 6 16-bit indices.
    device->CreateVertexBuffer(4 * 28, 8, kFvfScreen, Pool::Managed, &vb);
    std::unique_ptr<IndexBuffer> ib;
    device->CreateIndexBuffer(6 * 2, 8, Format::Index16, Pool::Managed, &ib);
    device->SetStreamSource(0, vb.get(), 28);
    device->SetIndices(ib.get(), 0);
    device->SetVertexShader(0x1000);  // not a format the device draws
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kErrInvalidCall);
    device->SetVertexShader(kFvfScreen);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kOk);
    // Two strip triangles need 4 vertices. Starting at vertex 1 would need vertex 4, which is past
    // the end.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2), kErrInvalidCall);
    // A draw of zero primitives is refused.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 0), kErrInvalidCall);
    // Two list triangles read 6 indices. Starting at index 3 would need indices up to 8, but the
    // buffer holds only 6.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), kOk);
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 3, 2), kErrInvalidCall);
    // A stride of 0 is refused when set. A stride of 20 is accepted here but fails at draw time,
    // being smaller than the 28-byte vertex.
    EXPECT_EQ(device->SetStreamSource(0, vb.get(), 0), kErrInvalidCall);
    device->SetStreamSource(0, vb.get(), 20);  // stride below the vertex size
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::PointList, 0, 1), kErrInvalidCall);
}

TEST(RecordingDevice, ResourcesOutliveTheirDevice) {
    auto device = MakeDevice();
    std::unique_ptr<Texture> texture;
    std::unique_ptr<VertexBuffer> vb;
    device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    device->CreateVertexBuffer(28, 0, kFvfScreen, Pool::Managed, &vb);
    device->SetTexture(0, texture.get());
    // Resources stay usable after their device is destroyed. GetDevice returns null, and locks
    // work with their checks intact.
    device.reset();
    EXPECT_EQ(texture->GetDevice(), nullptr);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    EXPECT_EQ(texture->UnlockRect(0), kOk);
    uint8_t* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), kOk);
    EXPECT_EQ(vb->Unlock(), kOk);
    EXPECT_EQ(vb->Unlock(), kErrInvalidCall);
    // The bounds check still applies without a device: offset 28 is already the end of the 28-byte
    // buffer.
    EXPECT_EQ(vb->Lock(28, 1, &data, 0), kErrInvalidCall);
    auto next = MakeDevice();
    // A resource made by one device is refused by another.
    EXPECT_EQ(next->SetTexture(0, texture.get()), kErrInvalidCall);
}

TEST(RecordingDevice, GammaRampIsKept) {
    auto device = MakeDevice();
    GammaRamp ramp;
    // The ramp runs from 1500 up to 1500 + 255 × 250 = 65250, which still fits in uint16_t.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(1500 + i * 250);
    device->SetGammaRamp(kGammaNoCalibration, ramp);
    GammaRamp got;
    device->GetGammaRamp(&got);
    EXPECT_EQ(got.red[0], 1500);
    EXPECT_EQ(got.blue[255], 1500 + 255 * 250);
}

}  // namespace
