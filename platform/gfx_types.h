#pragma once
// Plain types of the graphics device: results, formats, vertex formats, state names and
// values, and the records passed to and from the device. Numbers that the game stores or
// compares (formats, vertex-format bits, primitive types, state values, result codes) keep the
// values of the platform the game was written for.

#include <array>
#include <cstdint>
#include <string>

namespace gfx {

// ---- Results -------------------------------------------------------------------------------
// 0 is success, negative values are failures. The device-specific codes carry their platform
// values because the logger prints a sentence per code.
constexpr int32_t kOk = 0;
constexpr int32_t kErrFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kErrNotImplemented = static_cast<int32_t>(0x80004001u);
constexpr int32_t kErrNoInterface = static_cast<int32_t>(0x80004002u);
constexpr int32_t kErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kErrInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kErrWrongTextureFormat = static_cast<int32_t>(0x88760818u);
constexpr int32_t kErrUnsupportedColorOperation = static_cast<int32_t>(0x88760819u);
constexpr int32_t kErrUnsupportedColorArg = static_cast<int32_t>(0x8876081Au);
constexpr int32_t kErrUnsupportedAlphaOperation = static_cast<int32_t>(0x8876081Bu);
constexpr int32_t kErrUnsupportedAlphaArg = static_cast<int32_t>(0x8876081Cu);
constexpr int32_t kErrTooManyOperations = static_cast<int32_t>(0x8876081Du);
constexpr int32_t kErrConflictingTextureFilter = static_cast<int32_t>(0x8876081Eu);
constexpr int32_t kErrUnsupportedFactorValue = static_cast<int32_t>(0x8876081Fu);
constexpr int32_t kErrConflictingRenderState = static_cast<int32_t>(0x88760821u);
constexpr int32_t kErrUnsupportedTextureFilter = static_cast<int32_t>(0x88760822u);
constexpr int32_t kErrConflictingTexturePalette = static_cast<int32_t>(0x88760826u);
constexpr int32_t kErrDriverInternalError = static_cast<int32_t>(0x88760827u);
constexpr int32_t kErrNotFound = static_cast<int32_t>(0x88760866u);
constexpr int32_t kErrMoreData = static_cast<int32_t>(0x88760867u);
constexpr int32_t kErrDeviceLost = static_cast<int32_t>(0x88760868u);
constexpr int32_t kErrDeviceNotReset = static_cast<int32_t>(0x88760869u);
constexpr int32_t kErrNotAvailable = static_cast<int32_t>(0x8876086Au);
constexpr int32_t kErrInvalidDevice = static_cast<int32_t>(0x8876086Bu);
constexpr int32_t kErrInvalidCall = static_cast<int32_t>(0x8876086Cu);
constexpr int32_t kErrOutOfVideoMemory = static_cast<int32_t>(0x8876017Cu);

// ---- Formats --------------------------------------------------------------------------------
enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8R3G3B2 = 29,
    X4R4G4B4 = 30,
    D32 = 71,
    D16 = 80,
    Index16 = 101,
    Index32 = 102,
};

// Bytes per texel (or index) of a format; 0 for formats the device does not know.
uint32_t FormatBytes(Format format);
// Bits per pixel of a colour format (32, 24, 16, 8); 0 for unknown.
uint32_t FormatBits(Format format);
bool FormatHasAlpha(Format format);
bool IsDepthFormat(Format format);
const char* FormatName(Format format);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

// Usage bits of resource creation.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;

enum class ResourceType : uint32_t {
    Surface = 1,
    Volume = 2,
    Texture = 3,
    VolumeTexture = 4,
    CubeTexture = 5,
    VertexBuffer = 6,
    IndexBuffer = 7,
};

enum class DeviceType : uint32_t { Hal = 1, Ref = 2, Software = 3 };

// Multisample types: 0 none, 2..16 samples.
constexpr uint32_t kMultiSampleNone = 0;

// Vertex-processing behaviour flags of device creation.
constexpr uint32_t kCreatePureDevice = 0x10;
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr uint32_t kCreateMixedVertexProcessing = 0x80;

// ---- Capabilities ---------------------------------------------------------------------------
constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
constexpr uint32_t kDevCapsPureDevice = 0x100000;
constexpr uint32_t kCaps2FullScreenGamma = 0x20000;
constexpr uint32_t kCaps2CanRenderWindowed = 0x80000;
constexpr uint32_t kCaps2CanCalibrateGamma = 0x100000;
constexpr uint32_t kTextureCapsPow2 = 0x2;
constexpr uint32_t kTextureCapsSquareOnly = 0x20;
constexpr uint32_t kTextureCapsNonPow2Conditional = 0x100;

struct Caps {
    DeviceType deviceType = DeviceType::Hal;
    uint32_t adapterOrdinal = 0;
    uint32_t caps2 = 0;
    uint32_t devCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxStreams = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
};

// ---- Display modes and adapters -------------------------------------------------------------
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = Format::Unknown;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
    int64_t driverVersion = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    std::array<uint8_t, 16> deviceIdentifier = {};
    uint32_t whqlLevel = 0;
};

// ---- Device creation ------------------------------------------------------------------------
enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3, CopyVsync = 4 };

// Presentation interval: default (vertical sync in full screen, immediate in a window),
// one (always synchronised) or immediate.
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalOne = 1;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

struct PresentParameters {
    uint32_t backBufferWidth = 0;  // 0: the window's client width
    uint32_t backBufferHeight = 0;  // 0: the window's client height
    Format backBufferFormat = Format::Unknown;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = kMultiSampleNone;
    SwapEffect swapEffect = SwapEffect::Discard;
    void* deviceWindow = nullptr;  // the platform window (an SDL_Window)
    int32_t windowed = 1;
    int32_t enableAutoDepthStencil = 0;
    Format autoDepthStencilFormat = Format::Unknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = kPresentIntervalDefault;
};

// The cooperative level a device reports.
enum class DeviceCondition : uint32_t { Ok, Lost, NeedsReset };

struct GammaRamp {
    std::array<uint16_t, 256> red = {};
    std::array<uint16_t, 256> green = {};
    std::array<uint16_t, 256> blue = {};
};
constexpr uint32_t kGammaNoCalibration = 0;
constexpr uint32_t kGammaCalibrate = 1;

// ---- Geometry records -----------------------------------------------------------------------
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// A row-major 4x4 matrix for row vectors: v' = v * M, translation in row 3 (m[3][0..2]).
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix Identity() { return Matrix{}; }
};
static_assert(sizeof(Matrix) == 64);

struct ColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// 17 floats: diffuse, ambient, specular, emissive, power.
struct Material {
    ColorValue diffuse;
    ColorValue ambient;
    ColorValue specular;
    ColorValue emissive;
    float power = 0.0f;
};
static_assert(sizeof(Material) == 68);

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse;
    ColorValue specular;
    ColorValue ambient;
    Vec3 position;
    Vec3 direction;  // where the light travels
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t size = 0;
    uint32_t multiSampleType = kMultiSampleNone;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct VertexBufferDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::VertexBuffer;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t size = 0;
    uint32_t fvf = 0;
};

struct IndexBufferDesc {
    Format format = Format::Index16;
    ResourceType type = ResourceType::IndexBuffer;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t size = 0;
};

// Lock flags accepted by the resource locks (only recorded; every lock gives the whole data).
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;

// ---- Clear ----------------------------------------------------------------------------------
constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;
constexpr uint32_t kClearStencil = 0x4;

// ---- Vertex formats (flexible vertex format bits) -------------------------------------------
constexpr uint32_t kFvfXyz = 0x002;
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfPositionMask = 0x00E;
constexpr uint32_t kFvfNormal = 0x010;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
constexpr uint32_t kFvfTexCountMask = 0xF00;
constexpr uint32_t kFvfTexCountShift = 8;
constexpr uint32_t kFvfTex1 = 0x100;
constexpr uint32_t kFvfTex2 = 0x200;

// The formats the game draws with.
constexpr uint32_t kFvfScreen = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;            // 0x144, 28 bytes
constexpr uint32_t kFvfLitTextured = kFvfXyz | kFvfNormal | kFvfTex1;            // 0x112, 32 bytes
constexpr uint32_t kFvfColoredTextured = kFvfXyz | kFvfDiffuse | kFvfTex1;       // 0x142, 24 bytes
constexpr uint32_t kFvfLitColoredTextured = kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex1;  // 0x152, 36

// Size in bytes of one vertex of the format; 0 when the format has no position or bits the
// device does not understand.
uint32_t FvfVertexSize(uint32_t fvf);
// True when the device can draw vertices of this format.
bool IsDrawableFvf(uint32_t fvf);

// ---- Primitives -----------------------------------------------------------------------------
enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Number of vertices (or indices) that primitiveCount primitives of the type take.
uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount);
const char* PrimitiveTypeName(PrimitiveType type);

// ---- Transforms -----------------------------------------------------------------------------
enum class TransformType : uint32_t { View, Projection, World, Count };
const char* TransformTypeName(TransformType type);

// ---- Render states --------------------------------------------------------------------------
// Values are 32-bit: flags 0 / 1, colours ARGB, and the value constants below.
enum class RenderState : uint32_t {
    ZEnable,               // kZTrue / kZFalse
    FillMode,              // kFill*
    ShadeMode,             // kShade*
    ZWriteEnable,
    AlphaTestEnable,
    SrcBlend,              // kBlend*
    DestBlend,             // kBlend*
    CullMode,              // kCull*
    ZFunc,                 // kCmp*
    AlphaRef,              // 0..255
    AlphaFunc,             // kCmp*
    DitherEnable,
    AlphaBlendEnable,
    SpecularEnable,
    TextureFactor,         // ARGB
    Lighting,
    Ambient,               // ARGB
    ColorVertex,
    LocalViewer,
    NormalizeNormals,
    DiffuseMaterialSource,   // kMcs*
    SpecularMaterialSource,  // kMcs*
    AmbientMaterialSource,   // kMcs*
    EmissiveMaterialSource,  // kMcs*
    MultisampleAntialias,
    ColorWriteEnable,      // bits 0 red, 1 green, 2 blue, 3 alpha
    BlendOp,               // kBlendOp*
    Count
};
constexpr uint32_t kRenderStateCount = static_cast<uint32_t>(RenderState::Count);
const char* RenderStateName(RenderState state);
// The value a new device starts with.
uint32_t DefaultRenderState(RenderState state, bool autoDepthStencil);
// True for states a pixel-state block holds; the others belong to vertex-state blocks.
bool IsPixelRenderState(RenderState state);

constexpr uint32_t kZFalse = 0;
constexpr uint32_t kZTrue = 1;

constexpr uint32_t kFillPoint = 1;
constexpr uint32_t kFillWireframe = 2;
constexpr uint32_t kFillSolid = 3;

constexpr uint32_t kShadeFlat = 1;
constexpr uint32_t kShadeGouraud = 2;

constexpr uint32_t kBlendZero = 1;
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcColor = 3;
constexpr uint32_t kBlendInvSrcColor = 4;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendDestAlpha = 7;
constexpr uint32_t kBlendInvDestAlpha = 8;
constexpr uint32_t kBlendDestColor = 9;
constexpr uint32_t kBlendInvDestColor = 10;
constexpr uint32_t kBlendSrcAlphaSat = 11;

constexpr uint32_t kBlendOpAdd = 1;
constexpr uint32_t kBlendOpSubtract = 2;
constexpr uint32_t kBlendOpRevSubtract = 3;
constexpr uint32_t kBlendOpMin = 4;
constexpr uint32_t kBlendOpMax = 5;

constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCw = 2;
constexpr uint32_t kCullCcw = 3;

constexpr uint32_t kCmpNever = 1;
constexpr uint32_t kCmpLess = 2;
constexpr uint32_t kCmpEqual = 3;
constexpr uint32_t kCmpLessEqual = 4;
constexpr uint32_t kCmpGreater = 5;
constexpr uint32_t kCmpNotEqual = 6;
constexpr uint32_t kCmpGreaterEqual = 7;
constexpr uint32_t kCmpAlways = 8;

constexpr uint32_t kMcsMaterial = 0;
constexpr uint32_t kMcsColor1 = 1;
constexpr uint32_t kMcsColor2 = 2;

// ---- Texture-stage states -------------------------------------------------------------------
constexpr uint32_t kMaxTextureStages = 8;

enum class StageState : uint32_t {
    ColorOp,        // kTop*
    ColorArg1,      // kTa*
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,  // 0..7
    AddressU,       // kAddress*
    AddressV,
    BorderColor,    // ARGB
    MagFilter,      // kFilter*
    MinFilter,
    MipFilter,
    MipMapLodBias,  // float bits
    MaxMipLevel,
    Count
};
constexpr uint32_t kStageStateCount = static_cast<uint32_t>(StageState::Count);
const char* StageStateName(StageState state);
uint32_t DefaultStageState(uint32_t stage, StageState state);
// True for stage states a vertex-state block holds (the others are pixel states).
bool IsVertexStageState(StageState state);

constexpr uint32_t kTopDisable = 1;
constexpr uint32_t kTopSelectArg1 = 2;
constexpr uint32_t kTopSelectArg2 = 3;
constexpr uint32_t kTopModulate = 4;
constexpr uint32_t kTopModulate2x = 5;
constexpr uint32_t kTopModulate4x = 6;
constexpr uint32_t kTopAdd = 7;
constexpr uint32_t kTopAddSigned = 8;
constexpr uint32_t kTopAddSigned2x = 9;
constexpr uint32_t kTopSubtract = 10;
constexpr uint32_t kTopAddSmooth = 11;
constexpr uint32_t kTopBlendDiffuseAlpha = 12;
constexpr uint32_t kTopBlendTextureAlpha = 13;
constexpr uint32_t kTopBlendFactorAlpha = 14;
constexpr uint32_t kTopBlendCurrentAlpha = 16;

constexpr uint32_t kTaSelectMask = 0x0F;
constexpr uint32_t kTaDiffuse = 0x00;
constexpr uint32_t kTaCurrent = 0x01;
constexpr uint32_t kTaTexture = 0x02;
constexpr uint32_t kTaTFactor = 0x03;
constexpr uint32_t kTaSpecular = 0x04;
constexpr uint32_t kTaComplement = 0x10;
constexpr uint32_t kTaAlphaReplicate = 0x20;

constexpr uint32_t kAddressWrap = 1;
constexpr uint32_t kAddressMirror = 2;
constexpr uint32_t kAddressClamp = 3;
constexpr uint32_t kAddressBorder = 4;

constexpr uint32_t kFilterNone = 0;
constexpr uint32_t kFilterPoint = 1;
constexpr uint32_t kFilterLinear = 2;
constexpr uint32_t kFilterAnisotropic = 3;

// ---- State blocks ---------------------------------------------------------------------------
enum class StateBlockType : uint32_t { All = 1, PixelState = 2, VertexState = 3 };

// ---- Test hooks -----------------------------------------------------------------------------
// One recorded device call: its name ("SetRenderState", "VertexBuffer::Lock") and its
// arguments as text ("Lighting, 0"). Resources appear as "tex3", "vb7", "ib2", "surf4" or
// "null".
struct CallRecord {
    std::string name;
    std::string args;
    std::string Text() const { return name + "(" + args + ")"; }
};

}  // namespace gfx
