#include "platform/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx_shadow_device.h"
#include "platform/sdl_init.h"

namespace gfx {
namespace {

// ---- Format tables -----------------------------------------------------------------------------

struct GlFormat {
    GLint internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_INT_8_8_8_8_REV;
};

GlFormat TextureFormat(Format format) {
    switch (format) {
        case Format::A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case Format::X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case Format::R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
        case Format::R5G6B5: return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case Format::X1R5G5B5: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case Format::A1R5G5B5: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case Format::A4R4G4B4: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case Format::X4R4G4B4: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        default: return {};
    }
}

// Render targets are stored with 8 bits a channel; formats without alpha read alpha as 1.
GLint TargetInternalFormat(Format format) { return FormatHasAlpha(format) ? GL_RGBA8 : GL_RGB8; }

GLenum CompareFunc(uint32_t cmp) {
    switch (cmp) {
        case kCmpNever: return GL_NEVER;
        case kCmpLess: return GL_LESS;
        case kCmpEqual: return GL_EQUAL;
        case kCmpLessEqual: return GL_LEQUAL;
        case kCmpGreater: return GL_GREATER;
        case kCmpNotEqual: return GL_NOTEQUAL;
        case kCmpGreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

uint32_t CompareFromGl(GLint func) {
    switch (func) {
        case GL_NEVER: return kCmpNever;
        case GL_LESS: return kCmpLess;
        case GL_EQUAL: return kCmpEqual;
        case GL_LEQUAL: return kCmpLessEqual;
        case GL_GREATER: return kCmpGreater;
        case GL_NOTEQUAL: return kCmpNotEqual;
        case GL_GEQUAL: return kCmpGreaterEqual;
        default: return kCmpAlways;
    }
}

GLenum BlendFactor(uint32_t blend) {
    switch (blend) {
        case kBlendZero: return GL_ZERO;
        case kBlendOne: return GL_ONE;
        case kBlendSrcColor: return GL_SRC_COLOR;
        case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case kBlendSrcAlpha: return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDestAlpha: return GL_DST_ALPHA;
        case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case kBlendDestColor: return GL_DST_COLOR;
        case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

uint32_t BlendFromGl(GLint factor) {
    switch (factor) {
        case GL_ZERO: return kBlendZero;
        case GL_ONE: return kBlendOne;
        case GL_SRC_COLOR: return kBlendSrcColor;
        case GL_ONE_MINUS_SRC_COLOR: return kBlendInvSrcColor;
        case GL_SRC_ALPHA: return kBlendSrcAlpha;
        case GL_ONE_MINUS_SRC_ALPHA: return kBlendInvSrcAlpha;
        case GL_DST_ALPHA: return kBlendDestAlpha;
        case GL_ONE_MINUS_DST_ALPHA: return kBlendInvDestAlpha;
        case GL_DST_COLOR: return kBlendDestColor;
        case GL_ONE_MINUS_DST_COLOR: return kBlendInvDestColor;
        case GL_SRC_ALPHA_SATURATE: return kBlendSrcAlphaSat;
        default: return 0;
    }
}

GLenum BlendEquation(uint32_t op) {
    switch (op) {
        case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
        case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case kBlendOpMin: return GL_MIN;
        case kBlendOpMax: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

uint32_t BlendOpFromGl(GLint eq) {
    switch (eq) {
        case GL_FUNC_SUBTRACT: return kBlendOpSubtract;
        case GL_FUNC_REVERSE_SUBTRACT: return kBlendOpRevSubtract;
        case GL_MIN: return kBlendOpMin;
        case GL_MAX: return kBlendOpMax;
        default: return kBlendOpAdd;
    }
}

GLenum PrimitiveMode(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleList: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

void ArgbToFloats(uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

uint32_t FloatsToArgb(const float c[4]) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (byte(c[3]) << 24) | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

float FloatBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t BitsOfFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Layout of one vertex of a flexible vertex format.
struct VertexLayout {
    uint32_t size = 0;
    bool pretransformed = false;
    int32_t normal = -1;
    int32_t diffuse = -1;
    uint32_t texCount = 0;
    int32_t tex = -1;
};

VertexLayout LayoutOf(uint32_t fvf) {
    VertexLayout layout;
    layout.pretransformed = (fvf & kFvfPositionMask) == kFvfXyzRhw;
    uint32_t offset = layout.pretransformed ? 16 : 12;
    if (fvf & kFvfNormal) {
        layout.normal = static_cast<int32_t>(offset);
        offset += 12;
    }
    if (fvf & kFvfDiffuse) {
        layout.diffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & kFvfSpecular) offset += 4;
    layout.texCount = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    if (layout.texCount) layout.tex = static_cast<int32_t>(offset);
    offset += layout.texCount * 8;
    layout.size = offset;
    return layout;
}

const void* BufferOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

// ---- Backend objects --------------------------------------------------------------------------

struct GlTextureObject : BackendObject {
    GLuint name = 0;
    // Sampling parameters last given to the texture object.
    GLint minFilter = -1;
    GLint magFilter = -1;
    GLint wrapS = -1;
    GLint wrapT = -1;
    uint32_t border = 0;
    bool borderKnown = false;
    float lodBias = 0.0f;
    bool lodBiasKnown = false;
    float minLod = 0.0f;
    bool minLodKnown = false;
};

// A colour target (or a surface read from): a framebuffer with either a renderbuffer of its own
// or a texture level, a depth buffer of its own size, and for multisampled targets a resolved
// copy.
struct GlTargetObject : BackendObject {
    GLuint fbo = 0;
    GLuint colorRb = 0;
    GLuint depthRb = 0;
    GLsizei samples = 0;
    GLuint resolveFbo = 0;
    GLuint resolveRb = 0;
};

struct GlBufferObject : BackendObject {
    GLuint name = 0;
};

struct StageEnv {
    GLint combineRgb = -1;
    GLint combineAlpha = -1;
    GLint rgbScale = -1;
    GLint sourceRgb[3] = {-1, -1, -1};
    GLint operandRgb[3] = {-1, -1, -1};
    GLint sourceAlpha[3] = {-1, -1, -1};
    GLint operandAlpha[3] = {-1, -1, -1};
    bool operator==(const StageEnv& o) const { return std::memcmp(this, &o, sizeof(StageEnv)) == 0; }
};

GLint ArgSource(uint32_t arg) {
    switch (arg & kTaSelectMask) {
        case kTaCurrent: return GL_PREVIOUS;
        case kTaTexture: return GL_TEXTURE;
        case kTaTFactor: return GL_CONSTANT;
        default: return GL_PRIMARY_COLOR;  // diffuse, specular
    }
}

GLint ArgOperandRgb(uint32_t arg) {
    const bool complement = (arg & kTaComplement) != 0;
    if (arg & kTaAlphaReplicate) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

GLint ArgOperandAlpha(uint32_t arg) { return (arg & kTaComplement) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA; }

// Fills mode, scale and sources of one combiner (rgb or alpha) from a stage operation.
void CombineOf(uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha, GLint* mode, GLint* scale, GLint source[3],
               GLint operand[3]) {
    auto operandOf = [alpha](uint32_t arg) { return alpha ? ArgOperandAlpha(arg) : ArgOperandRgb(arg); };
    *scale = 1;
    source[0] = ArgSource(arg1);
    operand[0] = operandOf(arg1);
    source[1] = ArgSource(arg2);
    operand[1] = operandOf(arg2);
    source[2] = GL_PREVIOUS;
    operand[2] = alpha ? GL_SRC_ALPHA : GL_SRC_ALPHA;
    switch (op) {
        case kTopDisable:
            *mode = GL_REPLACE;
            source[0] = GL_PREVIOUS;
            operand[0] = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
            break;
        case kTopSelectArg1: *mode = GL_REPLACE; break;
        case kTopSelectArg2:
            *mode = GL_REPLACE;
            source[0] = source[1];
            operand[0] = operand[1];
            break;
        case kTopModulate2x: *mode = GL_MODULATE; *scale = 2; break;
        case kTopModulate4x: *mode = GL_MODULATE; *scale = 4; break;
        case kTopAdd: *mode = GL_ADD; break;
        case kTopAddSigned: *mode = GL_ADD_SIGNED; break;
        case kTopAddSigned2x: *mode = GL_ADD_SIGNED; *scale = 2; break;
        case kTopSubtract: *mode = GL_SUBTRACT; break;
        case kTopBlendDiffuseAlpha: *mode = GL_INTERPOLATE; source[2] = GL_PRIMARY_COLOR; break;
        case kTopBlendTextureAlpha: *mode = GL_INTERPOLATE; source[2] = GL_TEXTURE; break;
        case kTopBlendFactorAlpha: *mode = GL_INTERPOLATE; source[2] = GL_CONSTANT; break;
        case kTopBlendCurrentAlpha: *mode = GL_INTERPOLATE; source[2] = GL_PREVIOUS; break;
        default: *mode = GL_MODULATE; break;
    }
    if (alpha && *scale > 1 && *mode == GL_MODULATE) {
        // Alpha scale is set separately; keep the same factor.
    }
}

uint32_t ArgFromGl(GLint source, GLint operand, bool alpha) {
    uint32_t arg = kTaDiffuse;
    switch (source) {
        case GL_PREVIOUS: arg = kTaCurrent; break;
        case GL_TEXTURE: arg = kTaTexture; break;
        case GL_CONSTANT: arg = kTaTFactor; break;
        default: arg = kTaDiffuse; break;
    }
    if (operand == GL_ONE_MINUS_SRC_COLOR || operand == GL_ONE_MINUS_SRC_ALPHA) arg |= kTaComplement;
    if (!alpha && (operand == GL_SRC_ALPHA || operand == GL_ONE_MINUS_SRC_ALPHA)) arg |= kTaAlphaReplicate;
    return arg;
}

uint32_t OpFromGl(GLint mode, GLint scale, GLint source2) {
    switch (mode) {
        case GL_REPLACE: return kTopSelectArg1;
        case GL_MODULATE: return scale == 4 ? kTopModulate4x : scale == 2 ? kTopModulate2x : kTopModulate;
        case GL_ADD: return kTopAdd;
        case GL_ADD_SIGNED: return scale == 2 ? kTopAddSigned2x : kTopAddSigned;
        case GL_SUBTRACT: return kTopSubtract;
        case GL_INTERPOLATE:
            switch (source2) {
                case GL_PRIMARY_COLOR: return kTopBlendDiffuseAlpha;
                case GL_TEXTURE: return kTopBlendTextureAlpha;
                case GL_CONSTANT: return kTopBlendFactorAlpha;
                default: return kTopBlendCurrentAlpha;
            }
        default: return kTopModulate;
    }
}

GLint WrapMode(uint32_t address) {
    switch (address) {
        case kAddressMirror: return GL_MIRRORED_REPEAT;
        case kAddressClamp: return GL_CLAMP_TO_EDGE;
        case kAddressBorder: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

uint32_t AddressFromGl(GLint wrap) {
    switch (wrap) {
        case GL_MIRRORED_REPEAT: return kAddressMirror;
        case GL_CLAMP_TO_EDGE: return kAddressClamp;
        case GL_CLAMP_TO_BORDER: return kAddressBorder;
        default: return kAddressWrap;
    }
}

GLint MinFilterMode(uint32_t minFilter, uint32_t mipFilter) {
    const bool linear = minFilter >= kFilterLinear;
    switch (mipFilter) {
        case kFilterPoint: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case kFilterLinear:
        case kFilterAnisotropic: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

int RenderStateGroupBit(RenderState state);

constexpr uint32_t kDirtyRaster = 1u << 0;    // depth, blend, alpha test, cull, fill, masks
constexpr uint32_t kDirtyLighting = 1u << 1;  // lighting model and material
constexpr uint32_t kDirtyLights = 1u << 2;
constexpr uint32_t kDirtyTransforms = 1u << 3;
constexpr uint32_t kDirtyStages = 1u << 4;  // stage states, textures, texture factor
constexpr uint32_t kDirtyTarget = 1u << 5;
constexpr uint32_t kDirtyAll = 0xFFu;
// Changes that matter to pre-transformed drawing (a pending batch must be drawn first).
constexpr uint32_t kDirtyScreenRelevant = kDirtyRaster | kDirtyStages | kDirtyTarget;

int RenderStateGroupBit(RenderState state) {
    switch (state) {
        case RenderState::Lighting:
        case RenderState::Ambient:
        case RenderState::ColorVertex:
        case RenderState::LocalViewer:
        case RenderState::NormalizeNormals:
        case RenderState::SpecularEnable:
        case RenderState::DiffuseMaterialSource:
        case RenderState::SpecularMaterialSource:
        case RenderState::AmbientMaterialSource:
        case RenderState::EmissiveMaterialSource:
            return kDirtyLighting;
        case RenderState::TextureFactor:
            return kDirtyStages;
        default:
            return kDirtyRaster;
    }
}

enum class MatrixKind : uint8_t { Unknown, Scene, Screen };

// A batch of screen vertices is drawn once it holds this much.
constexpr size_t kMaxBatchBytes = 4u << 20;

// ---- The device ---------------------------------------------------------------------------------

class GlDevice final : public ShadowDevice, public GlDeviceHooks {
public:
    GlDevice(const DeviceCreateInfo& info, SDL_Window* sdlWindow, SDL_GLContext glContext,
             platform::VideoSubsystem videoReference)
        : ShadowDevice(info), video(std::move(videoReference)), window(sdlWindow), context(glContext) {}

    ~GlDevice() override {
        MakeCurrent();
        DestroyAllResourcesBackend();
        if (whiteTexture) glDeleteTextures(1, &whiteTexture);
        if (streamBuffer) glDeleteBuffers(1, &streamBuffer);
        if (scratchFbo) glDeleteFramebuffers(1, &scratchFbo);
        if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }

    int32_t Init() {
        MakeCurrent();
        int major = 0;
        int minor = 0;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return kErrNotAvailable;
        const int glVersion = major * 10 + minor;
        if (glVersion < 30 && !HasExtension("GL_ARB_framebuffer_object")) return kErrNotAvailable;
        provokingFirst = glVersion >= 32 || HasExtension("GL_ARB_provoking_vertex") ||
                         HasExtension("GL_EXT_provoking_vertex");
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        maxTextureSize = static_cast<uint32_t>(std::max(value, 64));
        caps.maxTextureWidth = std::min(caps.maxTextureWidth, maxTextureSize);
        caps.maxTextureHeight = std::min(caps.maxTextureHeight, maxTextureSize);
        value = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &value);
        maxSamples = std::max(value, 0);
        value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
        textureUnits = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(value, 1)), 1, kMaxTextureStages);
        value = 0;
        glGetIntegerv(GL_MAX_LIGHTS, &value);
        lightSlots = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(value, 1)), 1, 8);
        caps.maxActiveLights = std::min(caps.maxActiveLights, lightSlots);
        caps.maxSimultaneousTextures = std::min(caps.maxSimultaneousTextures, textureUnits);

        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glFrontFace(GL_CCW);
        glDisable(GL_SCISSOR_TEST);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        if (provokingFirst) glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        for (uint32_t unit = 0; unit < textureUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        }
        glActiveTexture(GL_TEXTURE0);

        const uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenBuffers(1, &streamBuffer);
        glGenFramebuffers(1, &scratchFbo);

        const int32_t result = CreateBackBuffer();
        if (result < 0) return result;
        ApplySwapInterval();
        BackendGammaChanged();
        ForgetGlState();
        while (glGetError() != GL_NO_ERROR) {
        }
        return kOk;
    }

    // ---- GlDeviceHooks ------------------------------------------------------------------------
    void SyncGlState() override {
        MakeCurrent();
        FlushBatch();
        uint32_t fvf = state.fvf;
        if (!IsDrawableFvf(fvf)) fvf = kFvfLitTextured;
        ApplyState(LayoutOf(fvf));
    }

    GlStateSnapshot ReadGlState() override {
        MakeCurrent();
        FlushBatch();
        GlStateSnapshot snap;
        auto rs = [&snap](RenderState s) -> uint32_t& { return snap.renderStates[static_cast<uint32_t>(s)]; };
        auto enabled = [](GLenum cap) -> uint32_t { return glIsEnabled(cap) ? 1 : 0; };
        GLint iv[4] = {};
        GLfloat fv[4] = {};
        GLboolean bv[4] = {};
        rs(RenderState::ZEnable) = enabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, bv);
        rs(RenderState::ZWriteEnable) = bv[0] ? 1 : 0;
        glGetIntegerv(GL_DEPTH_FUNC, iv);
        rs(RenderState::ZFunc) = CompareFromGl(iv[0]);
        rs(RenderState::AlphaTestEnable) = enabled(GL_ALPHA_TEST);
        glGetIntegerv(GL_ALPHA_TEST_FUNC, iv);
        rs(RenderState::AlphaFunc) = CompareFromGl(iv[0]);
        glGetFloatv(GL_ALPHA_TEST_REF, fv);
        rs(RenderState::AlphaRef) = static_cast<uint32_t>(std::lround(fv[0] * 255.0f));
        rs(RenderState::AlphaBlendEnable) = enabled(GL_BLEND);
        glGetIntegerv(GL_BLEND_SRC_RGB, iv);
        rs(RenderState::SrcBlend) = BlendFromGl(iv[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, iv);
        rs(RenderState::DestBlend) = BlendFromGl(iv[0]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, iv);
        rs(RenderState::BlendOp) = BlendOpFromGl(iv[0]);
        if (glIsEnabled(GL_CULL_FACE)) {
            glGetIntegerv(GL_CULL_FACE_MODE, iv);
            rs(RenderState::CullMode) = iv[0] == GL_FRONT ? kCullCw : kCullCcw;
        } else {
            rs(RenderState::CullMode) = kCullNone;
        }
        glGetIntegerv(GL_POLYGON_MODE, iv);
        rs(RenderState::FillMode) = iv[0] == GL_POINT ? kFillPoint : iv[0] == GL_LINE ? kFillWireframe : kFillSolid;
        glGetIntegerv(GL_SHADE_MODEL, iv);
        rs(RenderState::ShadeMode) = iv[0] == GL_FLAT ? kShadeFlat : kShadeGouraud;
        rs(RenderState::DitherEnable) = enabled(GL_DITHER);
        glGetBooleanv(GL_COLOR_WRITEMASK, bv);
        rs(RenderState::ColorWriteEnable) = (bv[0] ? 1u : 0u) | (bv[1] ? 2u : 0u) | (bv[2] ? 4u : 0u) | (bv[3] ? 8u : 0u);
        rs(RenderState::Lighting) = enabled(GL_LIGHTING);
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, fv);
        rs(RenderState::Ambient) = FloatsToArgb(fv);
        glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, iv);
        rs(RenderState::LocalViewer) = iv[0] ? 1 : 0;
        glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, iv);
        rs(RenderState::SpecularEnable) = iv[0] == GL_SEPARATE_SPECULAR_COLOR ? 1 : 0;
        rs(RenderState::NormalizeNormals) = enabled(GL_NORMALIZE);
        rs(RenderState::MultisampleAntialias) = enabled(GL_MULTISAMPLE);
        glActiveTexture(GL_TEXTURE0);
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, fv);
        rs(RenderState::TextureFactor) = FloatsToArgb(fv);

        for (uint32_t s = 0; s < textureUnits; ++s) {
            auto ss = [&snap, s](StageState st) -> uint32_t& { return snap.stageStates[s][static_cast<uint32_t>(st)]; };
            glActiveTexture(GL_TEXTURE0 + s);
            if (!glIsEnabled(GL_TEXTURE_2D)) {
                ss(StageState::ColorOp) = kTopDisable;
                ss(StageState::AlphaOp) = kTopDisable;
                continue;
            }
            GLint mode = 0;
            GLint scale = 1;
            GLint src[3] = {};
            GLint op[3] = {};
            glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &mode);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
            for (int i = 0; i < 3; ++i) {
                glGetTexEnviv(GL_TEXTURE_ENV, GL_SRC0_RGB + i, &src[i]);
                glGetTexEnviv(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, &op[i]);
            }
            ss(StageState::ColorOp) = OpFromGl(mode, scale, src[2]);
            ss(StageState::ColorArg1) = ArgFromGl(src[0], op[0], false);
            ss(StageState::ColorArg2) = ArgFromGl(src[1], op[1], false);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, &mode);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_ALPHA_SCALE, &scale);
            for (int i = 0; i < 3; ++i) {
                glGetTexEnviv(GL_TEXTURE_ENV, GL_SRC0_ALPHA + i, &src[i]);
                glGetTexEnviv(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, &op[i]);
            }
            ss(StageState::AlphaOp) = OpFromGl(mode, scale, src[2]);
            ss(StageState::AlphaArg1) = ArgFromGl(src[0], op[0], true);
            ss(StageState::AlphaArg2) = ArgFromGl(src[1], op[1], true);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, iv);
            ss(StageState::AddressU) = AddressFromGl(iv[0]);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, iv);
            ss(StageState::AddressV) = AddressFromGl(iv[0]);
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, fv);
            ss(StageState::BorderColor) = FloatsToArgb(fv);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, iv);
            ss(StageState::MagFilter) = iv[0] == GL_LINEAR ? kFilterLinear : kFilterPoint;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, iv);
            switch (iv[0]) {
                case GL_NEAREST: ss(StageState::MinFilter) = kFilterPoint; ss(StageState::MipFilter) = kFilterNone; break;
                case GL_LINEAR: ss(StageState::MinFilter) = kFilterLinear; ss(StageState::MipFilter) = kFilterNone; break;
                case GL_NEAREST_MIPMAP_NEAREST: ss(StageState::MinFilter) = kFilterPoint; ss(StageState::MipFilter) = kFilterPoint; break;
                case GL_LINEAR_MIPMAP_NEAREST: ss(StageState::MinFilter) = kFilterLinear; ss(StageState::MipFilter) = kFilterPoint; break;
                case GL_NEAREST_MIPMAP_LINEAR: ss(StageState::MinFilter) = kFilterPoint; ss(StageState::MipFilter) = kFilterLinear; break;
                default: ss(StageState::MinFilter) = kFilterLinear; ss(StageState::MipFilter) = kFilterLinear; break;
            }
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, fv);
            ss(StageState::MipMapLodBias) = BitsOfFloat(fv[0]);
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, fv);
            ss(StageState::MaxMipLevel) = static_cast<uint32_t>(std::max(0.0f, fv[0]));
        }
        glActiveTexture(GL_TEXTURE0);
        mirror.activeUnit = 0;
        for (uint32_t i = 0; i < 8; ++i) snap.lightEnabled[i] = i < lightSlots && glIsEnabled(GL_LIGHT0 + i) ? 1 : 0;
        glGetFloatv(GL_MODELVIEW_MATRIX, &snap.modelView.m[0][0]);
        glGetFloatv(GL_PROJECTION_MATRIX, &snap.projection.m[0][0]);
        snap.glError = firstGlError;
        firstGlError = 0;
        if (const GLenum error = glGetError(); snap.glError == 0) snap.glError = error;
        while (glGetError() != GL_NO_ERROR) {
        }
        return snap;
    }

    bool CanReadRenderState(RenderState s) const override {
        switch (s) {
            case RenderState::ColorVertex:
            case RenderState::DiffuseMaterialSource:
            case RenderState::SpecularMaterialSource:
            case RenderState::AmbientMaterialSource:
            case RenderState::EmissiveMaterialSource:
                return false;
            default:
                return true;
        }
    }

    bool CanReadStageState(StageState s) const override { return s != StageState::TexCoordIndex; }

protected:
    // ---- Backend hooks ------------------------------------------------------------------------
    void OnStateChanged(StateGroup group, uint32_t index) override {
        uint32_t bits = 0;
        switch (group) {
            case StateGroup::Render: bits = static_cast<uint32_t>(RenderStateGroupBit(static_cast<RenderState>(index))); break;
            case StateGroup::Stage:
            case StateGroup::Texture: bits = kDirtyStages; break;
            case StateGroup::Transform:
                bits = kDirtyTransforms;
                if (index == static_cast<uint32_t>(TransformType::View)) bits |= kDirtyLights;
                break;
            case StateGroup::Material: bits = kDirtyLighting; break;
            case StateGroup::Light: bits = kDirtyLights; break;
            case StateGroup::RenderTarget: bits = kDirtyTarget | kDirtyRaster | kDirtyTransforms; break;
            case StateGroup::Fvf:
            case StateGroup::Stream:
            case StateGroup::Indices: return;  // read at each draw
        }
        if ((bits & kDirtyScreenRelevant) && batchVertices > 0) FlushBatch();
        dirty |= bits;
    }

    int32_t BackendDraw(const DrawRequest& request) override {
        MakeCurrent();
        const VertexLayout layout = LayoutOf(request.fvf);
        if (layout.pretransformed) return DrawScreen(request, layout);
        FlushBatch();
        ApplyState(layout);
        return DrawScene(request, layout);
    }

    int32_t BackendClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                         uint32_t) override {
        MakeCurrent();
        FlushBatch();
        if (const int32_t bound = BindTarget(); bound < 0) return bound;
        GLbitfield mask = 0;
        if (flags & kClearTarget) {
            float c[4];
            ArgbToFloats(color, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mirror.colorMask = -1;
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & kClearZBuffer) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            mirror.depthMask = -1;
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (mask == 0) return kOk;
        if (rects.empty()) {
            glClear(mask);
        } else {
            glEnable(GL_SCISSOR_TEST);
            for (const Rect& r : rects) {
                glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
                glClear(mask);
            }
            glDisable(GL_SCISSOR_TEST);
        }
        NoteGlError();
        return kOk;
    }

    int32_t BackendPresent() override {
        MakeCurrent();
        FlushBatch();
        auto* target = Target(BackBufferSurface());
        if (!target) return kErrDriverInternalError;
        const GLuint source = ResolvedFbo(BackBufferSurface(), target);
        int drawableW = 0;
        int drawableH = 0;
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        const auto w = static_cast<GLint>(params.backBufferWidth);
        const auto h = static_cast<GLint>(params.backBufferHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        // Our rows run top first; the window's bottom first.
        const GLenum filter = (drawableW == w && drawableH == h) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, w, h, 0, drawableH, drawableW, 0, GL_COLOR_BUFFER_BIT, filter);
        SDL_GL_SwapWindow(window);
        mirror.boundFbo = ~0u;
        dirty |= kDirtyTarget;
        NoteGlError();
        return kOk;
    }

    int32_t BackendCreate(ResourceCore* resource) override {
        MakeCurrent();
        FlushBatch();  // creation binds objects the pending draws rely on
        if (auto* texture = dynamic_cast<TextureImpl*>(resource)) return CreateTextureObject(texture);
        if (auto* surface = dynamic_cast<SurfaceImpl*>(resource)) {
            if (surface->surfaceKind == SurfaceKind::RenderTarget) return CreateRenderbufferTarget(surface);
        }
        return kOk;
    }

    void BackendDestroy(ResourceCore* resource) override {
        if (!resource->backend) return;
        MakeCurrent();
        FlushBatch();
        if (auto* tex = dynamic_cast<GlTextureObject*>(resource->backend.get())) {
            for (GLuint& bound : mirror.unitTexture) {
                if (bound == tex->name) bound = ~0u;
            }
            glDeleteTextures(1, &tex->name);
        } else if (auto* target = dynamic_cast<GlTargetObject*>(resource->backend.get())) {
            if (mirror.boundFbo == target->fbo) mirror.boundFbo = ~0u;
            DeleteTarget(*target);
        } else if (auto* buffer = dynamic_cast<GlBufferObject*>(resource->backend.get())) {
            glDeleteBuffers(1, &buffer->name);
        }
        resource->backend.reset();
    }

    int32_t BackendCopyRects(SurfaceImpl* src, SurfaceImpl* dst, const std::vector<Rect>& srcRects,
                             const std::vector<Point>& dstPoints) override {
        MakeCurrent();
        FlushBatch();
        const bool srcCpu = src->surfaceKind == SurfaceKind::TextureLevel && !src->texture->IsRenderTarget();
        const bool dstCpu = dst->surfaceKind == SurfaceKind::TextureLevel && !dst->texture->IsRenderTarget();
        if (srcCpu && dstCpu) return ShadowDevice::BackendCopyRects(src, dst, srcRects, dstPoints);
        GLuint readFbo = 0;
        if (const int32_t r = ReadFboOf(src, &readFbo); r < 0) return r;
        if (dstCpu) {
            // The texture's CPU copy stays the authority: read the pixels into it.
            std::vector<uint32_t> pixels;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
            const Format format = dst->desc.format;
            const uint32_t bpp = FormatBytes(format);
            uint8_t* bytes = dst->CpuBytes();
            for (size_t i = 0; i < srcRects.size(); ++i) {
                const Rect& r = srcRects[i];
                const int32_t w = r.right - r.left;
                const int32_t h = r.bottom - r.top;
                pixels.resize(static_cast<size_t>(w) * h);
                glReadPixels(r.left, r.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
                for (int32_t y = 0; y < h; ++y) {
                    uint8_t* row = bytes + static_cast<size_t>(dstPoints[i].y + y) * dst->CpuPitch();
                    for (int32_t x = 0; x < w; ++x) {
                        StoreTexel(format, row + static_cast<size_t>(dstPoints[i].x + x) * bpp,
                                   PackArgb(format, pixels[static_cast<size_t>(y) * w + x]));
                    }
                }
            }
            dst->texture->levels[dst->level].dirty = true;
            dst->texture->anyDirty = true;
        } else {
            GLuint drawFbo = 0;
            if (const int32_t r = DrawFboOf(dst, &drawFbo); r < 0) return r;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
            for (size_t i = 0; i < srcRects.size(); ++i) {
                const Rect& r = srcRects[i];
                const GLint dx = dstPoints[i].x;
                const GLint dy = dstPoints[i].y;
                glBlitFramebuffer(r.left, r.top, r.right, r.bottom, dx, dy, dx + (r.right - r.left),
                                  dy + (r.bottom - r.top), GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
        }
        mirror.boundFbo = ~0u;
        dirty |= kDirtyTarget;
        NoteGlError();
        return kOk;
    }

    int32_t BackendReadSurface(SurfaceImpl* surface) override {
        MakeCurrent();
        FlushBatch();
        GLuint fbo = 0;
        if (const int32_t r = ReadFboOf(surface, &fbo); r < 0) return r;
        const uint32_t w = surface->desc.width;
        const uint32_t h = surface->desc.height;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
        mirror.boundFbo = ~0u;
        dirty |= kDirtyTarget;
        const Format format = surface->desc.format;
        const uint32_t bpp = FormatBytes(format);
        uint8_t* bytes = surface->CpuBytes();
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* row = bytes + static_cast<size_t>(y) * surface->CpuPitch();
            for (uint32_t x = 0; x < w; ++x) {
                StoreTexel(format, row + static_cast<size_t>(x) * bpp, PackArgb(format, pixels[static_cast<size_t>(y) * w + x]));
            }
        }
        NoteGlError();
        return kOk;
    }

    int32_t BackendWriteSurface(SurfaceImpl* surface) override {
        MakeCurrent();
        FlushBatch();
        GLuint drawFbo = 0;
        if (const int32_t r = DrawFboOf(surface, &drawFbo); r < 0) return r;
        const uint32_t w = surface->desc.width;
        const uint32_t h = surface->desc.height;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        const Format format = surface->desc.format;
        const uint32_t bpp = FormatBytes(format);
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = surface->CpuBytes() + static_cast<size_t>(y) * surface->CpuPitch();
            for (uint32_t x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = UnpackToArgb(format, row + static_cast<size_t>(x) * bpp);
        }
        GLuint temp = 0;
        glGenTextures(1, &temp);
        glBindTexture(GL_TEXTURE_2D, temp);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, temp, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
        glBlitFramebuffer(0, 0, static_cast<GLint>(w), static_cast<GLint>(h), 0, 0, static_cast<GLint>(w),
                          static_cast<GLint>(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glDeleteTextures(1, &temp);
        ForgetUnitBindings();
        mirror.boundFbo = ~0u;
        dirty |= kDirtyTarget | kDirtyStages;
        NoteGlError();
        return kOk;
    }

    int32_t BackendReset() override {
        MakeCurrent();
        batchVertices = 0;
        batchBytes.clear();
        const int32_t result = CreateBackBuffer();
        ApplySwapInterval();
        ForgetGlState();
        return result;
    }

    void BackendGammaChanged() override {
        if (params.windowed) return;
        SDL_SetWindowGammaRamp(window, gamma.red.data(), gamma.green.data(), gamma.blue.data());
    }

    void BackendSceneEnded() override {
        MakeCurrent();
        FlushBatch();
    }

    void WindowClientSize(uint32_t* width, uint32_t* height) override {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        *width = w > 0 ? static_cast<uint32_t>(w) : params.backBufferWidth;
        *height = h > 0 ? static_cast<uint32_t>(h) : params.backBufferHeight;
    }

private:
    // ---- Context and errors -------------------------------------------------------------------
    void MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
    }

    bool HasExtension(const char* name) const {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (ext && std::strcmp(ext, name) == 0) return true;
        }
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return all && std::strstr(all, name) != nullptr;
    }

    void NoteGlError() {
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR && firstGlError == 0) firstGlError = error;
    }

    void ApplySwapInterval() {
        int interval = params.windowed ? 0 : 1;
        if (params.presentationInterval == kPresentIntervalOne) interval = 1;
        if (params.presentationInterval == kPresentIntervalImmediate) interval = 0;
        SDL_GL_SetSwapInterval(interval);
    }

    // ---- Targets -------------------------------------------------------------------------------
    GLsizei SamplesFor(uint32_t multiSampleType) const {
        if (multiSampleType < 2 || maxSamples < 2) return 0;
        return std::min<GLsizei>(static_cast<GLsizei>(multiSampleType), maxSamples);
    }

    static GlTargetObject* Target(SurfaceImpl* surface) {
        return surface ? dynamic_cast<GlTargetObject*>(surface->backend.get()) : nullptr;
    }

    void DeleteTarget(GlTargetObject& target) {
        if (target.fbo) glDeleteFramebuffers(1, &target.fbo);
        if (target.resolveFbo) glDeleteFramebuffers(1, &target.resolveFbo);
        if (target.colorRb) glDeleteRenderbuffers(1, &target.colorRb);
        if (target.depthRb) glDeleteRenderbuffers(1, &target.depthRb);
        if (target.resolveRb) glDeleteRenderbuffers(1, &target.resolveRb);
        target = GlTargetObject{};
    }

    static bool Complete(GLenum binding) {
        return glCheckFramebufferStatus(binding) == GL_FRAMEBUFFER_COMPLETE;
    }

    GLuint MakeRenderbuffer(GLsizei samples, GLenum internal, uint32_t w, uint32_t h) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 0) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, static_cast<GLsizei>(w),
                                             static_cast<GLsizei>(h));
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return rb;
    }

    // A colour target on renderbuffers (back buffer, CreateRenderTarget).
    int32_t BuildRenderbufferTarget(SurfaceImpl* surface, bool withDepth, GLenum depthInternal) {
        auto target = std::make_unique<GlTargetObject>();
        const uint32_t w = surface->desc.width;
        const uint32_t h = surface->desc.height;
        target->samples = SamplesFor(surface->desc.multiSampleType);
        const GLenum internal = static_cast<GLenum>(TargetInternalFormat(surface->desc.format));
        target->colorRb = MakeRenderbuffer(target->samples, internal, w, h);
        if (withDepth) target->depthRb = MakeRenderbuffer(target->samples, depthInternal, w, h);
        glGenFramebuffers(1, &target->fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->colorRb);
        if (target->depthRb) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->depthRb);
        }
        bool ok = Complete(GL_FRAMEBUFFER);
        if (ok && target->samples > 0) {
            target->resolveRb = MakeRenderbuffer(0, internal, w, h);
            glGenFramebuffers(1, &target->resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, target->resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->resolveRb);
            ok = Complete(GL_FRAMEBUFFER);
        }
        if (ok) {
            // Start from black like a fresh swap chain.
            glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_TRUE);
            glClearColor(0, 0, 0, 0);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | (target->depthRb ? GL_DEPTH_BUFFER_BIT : 0));
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        mirror.boundFbo = ~0u;
        mirror.colorMask = -1;
        mirror.depthMask = -1;
        if (!ok) {
            DeleteTarget(*target);
            return kErrOutOfVideoMemory;
        }
        surface->backend = std::move(target);
        return kOk;
    }

    GLenum DepthInternal() const {
        return params.autoDepthStencilFormat == Format::D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
    }

    int32_t CreateBackBuffer() {
        SurfaceImpl* back = BackBufferSurface();
        if (back->backend) BackendDestroy(back);
        return BuildRenderbufferTarget(back, params.enableAutoDepthStencil != 0, DepthInternal());
    }

    int32_t CreateRenderbufferTarget(SurfaceImpl* surface) {
        return BuildRenderbufferTarget(surface, false, DepthInternal());
    }

    // The framebuffer of a texture level (made on first use), with an optional depth buffer.
    int32_t TextureLevelTarget(SurfaceImpl* surface, GlTargetObject** out) {
        TextureImpl* texture = surface->texture;
        auto* tex = texture ? dynamic_cast<GlTextureObject*>(texture->backend.get()) : nullptr;
        if (!tex) return kErrInvalidCall;
        if (!texture->IsRenderTarget()) UploadTexture(texture, tex);
        auto* target = Target(surface);
        if (!target) {
            auto made = std::make_unique<GlTargetObject>();
            glGenFramebuffers(1, &made->fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, made->fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->name,
                                   static_cast<GLint>(surface->level));
            const bool ok = Complete(GL_FRAMEBUFFER);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            mirror.boundFbo = ~0u;
            if (!ok) {
                DeleteTarget(*made);
                return kErrNotAvailable;
            }
            target = made.get();
            surface->backend = std::move(made);
        }
        *out = target;
        return kOk;
    }

    // The framebuffer of a surface; for reading, multisampled targets are resolved first.
    int32_t FboOf(SurfaceImpl* surface, bool forReading, GLuint* fbo) {
        if (surface->surfaceKind == SurfaceKind::TextureLevel) {
            GlTargetObject* target = nullptr;
            if (const int32_t r = TextureLevelTarget(surface, &target); r < 0) return r;
            *fbo = target->fbo;
            return kOk;
        }
        auto* target = Target(surface);
        if (!target) return kErrInvalidCall;
        *fbo = forReading ? ResolvedFbo(surface, target) : target->fbo;
        return kOk;
    }
    int32_t ReadFboOf(SurfaceImpl* surface, GLuint* fbo) { return FboOf(surface, true, fbo); }
    int32_t DrawFboOf(SurfaceImpl* surface, GLuint* fbo) { return FboOf(surface, false, fbo); }

    GLuint ResolvedFbo(SurfaceImpl* surface, GlTargetObject* target) {
        if (target->samples == 0) return target->fbo;
        const auto w = static_cast<GLint>(surface->desc.width);
        const auto h = static_cast<GLint>(surface->desc.height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->resolveFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        mirror.boundFbo = ~0u;
        dirty |= kDirtyTarget;
        return target->resolveFbo;
    }

    // Binds the current render target for drawing, with its depth buffer when one is wanted.
    int32_t BindTarget() {
        SurfaceImpl* surface = renderTarget;
        GlTargetObject* target = nullptr;
        if (surface->surfaceKind == SurfaceKind::TextureLevel) {
            if (const int32_t r = TextureLevelTarget(surface, &target); r < 0) return r;
        } else {
            target = Target(surface);
            if (!target) return kErrInvalidCall;
        }
        if (depthEnabled && !target->depthRb) {
            target->depthRb = MakeRenderbuffer(target->samples, DepthInternal(), surface->desc.width, surface->desc.height);
            glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->depthRb);
            mirror.boundFbo = target->fbo;
            if (!Complete(GL_FRAMEBUFFER)) return kErrOutOfVideoMemory;
        }
        targetHasDepth = depthEnabled && target->depthRb != 0;
        if (mirror.boundFbo != target->fbo) {
            glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
            mirror.boundFbo = target->fbo;
        }
        if (mirror.viewportW != surface->desc.width || mirror.viewportH != surface->desc.height) {
            glViewport(0, 0, static_cast<GLsizei>(surface->desc.width), static_cast<GLsizei>(surface->desc.height));
            mirror.viewportW = surface->desc.width;
            mirror.viewportH = surface->desc.height;
            matrixKind = MatrixKind::Unknown;
        }
        return kOk;
    }

    // ---- Textures ------------------------------------------------------------------------------
    int32_t CreateTextureObject(TextureImpl* texture) {
        auto tex = std::make_unique<GlTextureObject>();
        glGenTextures(1, &tex->name);
        glBindTexture(GL_TEXTURE_2D, tex->name);
        ForgetUnitBinding(mirror.activeUnit);
        const GlFormat fmt = TextureFormat(texture->format);
        const GLint internal = texture->IsRenderTarget() ? TargetInternalFormat(texture->format) : fmt.internal;
        for (uint32_t i = 0; i < texture->levels.size(); ++i) {
            const TextureLevel& lv = texture->levels[i];
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internal, static_cast<GLsizei>(lv.width),
                         static_cast<GLsizei>(lv.height), 0, fmt.format, fmt.type,
                         texture->IsRenderTarget() ? nullptr : lv.bytes.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->levels.size()) - 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        for (TextureLevel& lv : texture->levels) lv.dirty = false;
        texture->anyDirty = false;
        const GLenum error = glGetError();
        if (error == GL_OUT_OF_MEMORY) {
            glDeleteTextures(1, &tex->name);
            return kErrOutOfVideoMemory;
        }
        if (error != GL_NO_ERROR && firstGlError == 0) firstGlError = error;
        texture->backend = std::move(tex);
        return kOk;
    }

    void UploadTexture(TextureImpl* texture, GlTextureObject* tex) {
        if (!texture->anyDirty || texture->IsRenderTarget()) return;
        const GlFormat fmt = TextureFormat(texture->format);
        glBindTexture(GL_TEXTURE_2D, tex->name);
        ForgetUnitBinding(mirror.activeUnit);
        for (uint32_t i = 0; i < texture->levels.size(); ++i) {
            TextureLevel& lv = texture->levels[i];
            if (!lv.dirty) continue;
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(lv.width),
                            static_cast<GLsizei>(lv.height), fmt.format, fmt.type, lv.bytes.data());
            lv.dirty = false;
        }
        texture->anyDirty = false;
    }

    void ForgetUnitBinding(uint32_t unit) {
        if (unit < kMaxTextureStages) mirror.unitTexture[unit] = ~0u;
    }

    void ForgetUnitBindings() {
        for (GLuint& bound : mirror.unitTexture) bound = ~0u;
    }

    void SetActiveUnit(uint32_t unit) {
        if (mirror.activeUnit != unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            mirror.activeUnit = unit;
        }
    }

    void ApplySampling(GlTextureObject* tex, uint32_t stage) {
        const uint32_t* st = state.stage[stage];
        const GLint minFilter = MinFilterMode(st[static_cast<uint32_t>(StageState::MinFilter)],
                                              st[static_cast<uint32_t>(StageState::MipFilter)]);
        const GLint magFilter = st[static_cast<uint32_t>(StageState::MagFilter)] >= kFilterLinear ? GL_LINEAR : GL_NEAREST;
        const GLint wrapS = WrapMode(st[static_cast<uint32_t>(StageState::AddressU)]);
        const GLint wrapT = WrapMode(st[static_cast<uint32_t>(StageState::AddressV)]);
        const uint32_t border = st[static_cast<uint32_t>(StageState::BorderColor)];
        const float lodBias = FloatBits(st[static_cast<uint32_t>(StageState::MipMapLodBias)]);
        const auto minLod = static_cast<float>(st[static_cast<uint32_t>(StageState::MaxMipLevel)]);
        if (tex->minFilter != minFilter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            tex->minFilter = minFilter;
        }
        if (tex->magFilter != magFilter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
            tex->magFilter = magFilter;
        }
        if (tex->wrapS != wrapS) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
            tex->wrapS = wrapS;
        }
        if (tex->wrapT != wrapT) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
            tex->wrapT = wrapT;
        }
        if (!tex->borderKnown || tex->border != border) {
            float c[4];
            ArgbToFloats(border, c);
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
            tex->border = border;
            tex->borderKnown = true;
        }
        if (!tex->lodBiasKnown || tex->lodBias != lodBias) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, std::isfinite(lodBias) ? lodBias : 0.0f);
            tex->lodBias = lodBias;
            tex->lodBiasKnown = true;
        }
        if (!tex->minLodKnown || tex->minLod != minLod) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, minLod);
            tex->minLod = minLod;
            tex->minLodKnown = true;
        }
    }

    void ApplyStages() {
        uint32_t active = 0;
        while (active < textureUnits &&
               state.stage[active][static_cast<uint32_t>(StageState::ColorOp)] != kTopDisable) {
            ++active;
        }
        activeStages = active;
        float factor[4];
        ArgbToFloats(state.render[static_cast<uint32_t>(RenderState::TextureFactor)], factor);
        for (uint32_t s = 0; s < textureUnits; ++s) {
            if (s >= active) {
                if (mirror.unitEnabled[s] != 0) {
                    SetActiveUnit(s);
                    glDisable(GL_TEXTURE_2D);
                    mirror.unitEnabled[s] = 0;
                }
                continue;
            }
            SetActiveUnit(s);
            TextureImpl* texture = state.textures[s];
            auto* tex = texture ? dynamic_cast<GlTextureObject*>(texture->backend.get()) : nullptr;
            if (tex) UploadTexture(texture, tex);
            const GLuint name = tex ? tex->name : whiteTexture;
            if (mirror.unitTexture[s] != name) {
                glBindTexture(GL_TEXTURE_2D, name);
                mirror.unitTexture[s] = name;
            }
            if (tex) ApplySampling(tex, s);
            if (mirror.unitEnabled[s] != 1) {
                glEnable(GL_TEXTURE_2D);
                mirror.unitEnabled[s] = 1;
            }
            const uint32_t* st = state.stage[s];
            StageEnv env;
            GLint alphaScale = 1;
            CombineOf(st[static_cast<uint32_t>(StageState::ColorOp)], st[static_cast<uint32_t>(StageState::ColorArg1)],
                      st[static_cast<uint32_t>(StageState::ColorArg2)], false, &env.combineRgb, &env.rgbScale,
                      env.sourceRgb, env.operandRgb);
            CombineOf(st[static_cast<uint32_t>(StageState::AlphaOp)], st[static_cast<uint32_t>(StageState::AlphaArg1)],
                      st[static_cast<uint32_t>(StageState::AlphaArg2)], true, &env.combineAlpha, &alphaScale,
                      env.sourceAlpha, env.operandAlpha);
            if (!(env == mirror.unitEnv[s]) || mirror.unitAlphaScale[s] != alphaScale) {
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, env.combineRgb);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, env.combineAlpha);
                glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, env.rgbScale);
                glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, alphaScale);
                for (int i = 0; i < 3; ++i) {
                    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + i, env.sourceRgb[i]);
                    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, env.operandRgb[i]);
                    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + i, env.sourceAlpha[i]);
                    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, env.operandAlpha[i]);
                }
                mirror.unitEnv[s] = env;
                mirror.unitAlphaScale[s] = alphaScale;
            }
            if (std::memcmp(mirror.unitFactor[s], factor, sizeof factor) != 0) {
                glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
                std::memcpy(mirror.unitFactor[s], factor, sizeof factor);
            }
        }
    }

    // Textures bound on active stages whose CPU copy changed since the last upload.
    bool BoundTexturesDirty() const {
        for (uint32_t s = 0; s < activeStages; ++s) {
            if (state.textures[s] && state.textures[s]->anyDirty && !state.textures[s]->IsRenderTarget()) return true;
        }
        return false;
    }

    // ---- Fixed state ---------------------------------------------------------------------------
    void Toggle(GLenum cap, bool on, int8_t& cached) {
        if (cached != static_cast<int8_t>(on)) {
            if (on) {
                glEnable(cap);
            } else {
                glDisable(cap);
            }
            cached = static_cast<int8_t>(on);
        }
    }

    uint32_t RS(RenderState s) const { return state.render[static_cast<uint32_t>(s)]; }

    void ApplyRaster() {
        Toggle(GL_DEPTH_TEST, targetHasDepth && RS(RenderState::ZEnable) != kZFalse, mirror.depthTest);
        const int8_t depthMask = RS(RenderState::ZWriteEnable) ? 1 : 0;
        if (mirror.depthMask != depthMask) {
            glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
            mirror.depthMask = depthMask;
        }
        const GLenum depthFunc = CompareFunc(RS(RenderState::ZFunc));
        if (mirror.depthFunc != depthFunc) {
            glDepthFunc(depthFunc);
            mirror.depthFunc = depthFunc;
        }
        Toggle(GL_ALPHA_TEST, RS(RenderState::AlphaTestEnable) != 0, mirror.alphaTest);
        const GLenum alphaFunc = CompareFunc(RS(RenderState::AlphaFunc));
        const uint32_t alphaRef = RS(RenderState::AlphaRef) & 0xFF;
        if (mirror.alphaFunc != alphaFunc || mirror.alphaRef != alphaRef) {
            glAlphaFunc(alphaFunc, static_cast<float>(alphaRef) / 255.0f);
            mirror.alphaFunc = alphaFunc;
            mirror.alphaRef = alphaRef;
        }
        Toggle(GL_BLEND, RS(RenderState::AlphaBlendEnable) != 0, mirror.blend);
        const GLenum src = BlendFactor(RS(RenderState::SrcBlend));
        const GLenum dst = BlendFactor(RS(RenderState::DestBlend));
        if (mirror.blendSrc != src || mirror.blendDst != dst) {
            glBlendFunc(src, dst);
            mirror.blendSrc = src;
            mirror.blendDst = dst;
        }
        const GLenum equation = BlendEquation(RS(RenderState::BlendOp));
        if (mirror.blendEquation != equation) {
            glBlendEquation(equation);
            mirror.blendEquation = equation;
        }
        // Our rows run top first, so the picture is upside down for OpenGL and its
        // counter-clockwise is the game's clockwise.
        const uint32_t cull = RS(RenderState::CullMode);
        Toggle(GL_CULL_FACE, cull == kCullCw || cull == kCullCcw, mirror.cullFace);
        const GLenum cullFace = cull == kCullCw ? GL_FRONT : GL_BACK;
        if (mirror.cullMode != cullFace) {
            glCullFace(cullFace);
            mirror.cullMode = cullFace;
        }
        const uint32_t fill = RS(RenderState::FillMode);
        const GLenum polygon = fill == kFillPoint ? GL_POINT : fill == kFillWireframe ? GL_LINE : GL_FILL;
        if (mirror.polygonMode != polygon) {
            glPolygonMode(GL_FRONT_AND_BACK, polygon);
            mirror.polygonMode = polygon;
        }
        const GLenum shade = RS(RenderState::ShadeMode) == kShadeFlat ? GL_FLAT : GL_SMOOTH;
        if (mirror.shadeModel != shade) {
            glShadeModel(shade);
            mirror.shadeModel = shade;
        }
        Toggle(GL_DITHER, RS(RenderState::DitherEnable) != 0, mirror.dither);
        Toggle(GL_MULTISAMPLE, RS(RenderState::MultisampleAntialias) != 0, mirror.multisample);
        const auto colorMask = static_cast<int8_t>(RS(RenderState::ColorWriteEnable) & 0xF);
        if (mirror.colorMask != colorMask) {
            glColorMask((colorMask & 1) != 0, (colorMask & 2) != 0, (colorMask & 4) != 0, (colorMask & 8) != 0);
            mirror.colorMask = colorMask;
        }
    }

    void ApplyLighting(const VertexLayout& layout) {
        const bool lit = RS(RenderState::Lighting) != 0 && !layout.pretransformed;
        Toggle(GL_LIGHTING, lit, mirror.lighting);
        if (!lit) return;
        float ambient[4];
        ArgbToFloats(RS(RenderState::Ambient), ambient);
        if (std::memcmp(mirror.ambient, ambient, sizeof ambient) != 0) {
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            std::memcpy(mirror.ambient, ambient, sizeof ambient);
        }
        const int8_t localViewer = RS(RenderState::LocalViewer) ? 1 : 0;
        if (mirror.localViewer != localViewer) {
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer);
            mirror.localViewer = localViewer;
        }
        const bool specular = RS(RenderState::SpecularEnable) != 0;
        const int8_t separate = specular ? 1 : 0;
        if (mirror.separateSpecular != separate) {
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
            mirror.separateSpecular = separate;
        }
        Toggle(GL_NORMALIZE, RS(RenderState::NormalizeNormals) != 0, mirror.normalize);

        // Vertex colours stand in for material colours as the material sources say.
        GLenum colorMaterial = 0;
        if (layout.diffuse >= 0 && RS(RenderState::ColorVertex)) {
            const bool diffuse = RS(RenderState::DiffuseMaterialSource) == kMcsColor1;
            const bool ambientSrc = RS(RenderState::AmbientMaterialSource) == kMcsColor1;
            const bool emissive = RS(RenderState::EmissiveMaterialSource) == kMcsColor1;
            const bool specularSrc = RS(RenderState::SpecularMaterialSource) == kMcsColor1;
            if (diffuse && ambientSrc) colorMaterial = GL_AMBIENT_AND_DIFFUSE;
            else if (diffuse) colorMaterial = GL_DIFFUSE;
            else if (ambientSrc) colorMaterial = GL_AMBIENT;
            else if (emissive) colorMaterial = GL_EMISSION;
            else if (specularSrc && specular) colorMaterial = GL_SPECULAR;
        }
        if (mirror.colorMaterial != colorMaterial) {
            if (colorMaterial) {
                glColorMaterial(GL_FRONT_AND_BACK, colorMaterial);
                glEnable(GL_COLOR_MATERIAL);
            } else {
                glDisable(GL_COLOR_MATERIAL);
            }
            mirror.colorMaterial = colorMaterial;
            mirror.materialKnown = false;  // tracking overwrote material colours
        }
        Material material = state.material;
        if (!specular) material.specular = ColorValue{};
        if (!mirror.materialKnown || std::memcmp(&mirror.material, &material, sizeof(Material)) != 0) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.ambient.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.diffuse.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.specular.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.emissive.r);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.power, 0.0f, 128.0f));
            mirror.material = material;
            mirror.materialKnown = true;
        }
    }

    // Loads the view, places the enabled lights in it (lights live in world space), then the
    // world transform.
    void ApplyLightsAndModelView(bool lightsChanged) {
        const Matrix& view = state.transforms[static_cast<uint32_t>(TransformType::View)];
        const Matrix& world = state.transforms[static_cast<uint32_t>(TransformType::World)];
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&view.m[0][0]);
        if (lightsChanged) {
            int32_t slotOf[8];
            std::fill(std::begin(slotOf), std::end(slotOf), -1);
            std::vector<uint32_t> overflow;
            for (const auto& [index, slot] : state.lights) {
                if (!slot.enabled) continue;
                if (index < lightSlots) slotOf[index] = static_cast<int32_t>(index);
                else overflow.push_back(index);
            }
            for (uint32_t index : overflow) {
                for (uint32_t s = 0; s < lightSlots; ++s) {
                    if (slotOf[s] < 0) {
                        slotOf[s] = static_cast<int32_t>(index);
                        break;
                    }
                }
            }
            for (uint32_t s = 0; s < lightSlots; ++s) {
                const GLenum gl = GL_LIGHT0 + s;
                if (slotOf[s] < 0) {
                    Toggle(gl, false, mirror.light[s]);
                    continue;
                }
                const Light& l = state.lights.at(static_cast<uint32_t>(slotOf[s])).light;
                glLightfv(gl, GL_DIFFUSE, &l.diffuse.r);
                glLightfv(gl, GL_SPECULAR, &l.specular.r);
                glLightfv(gl, GL_AMBIENT, &l.ambient.r);
                if (l.type == LightType::Directional) {
                    // The game gives where the light travels; OpenGL wants where it comes from.
                    const float position[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
                    glLightfv(gl, GL_POSITION, position);
                    glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
                    glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
                    glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
                    glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
                } else {
                    const float position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
                    glLightfv(gl, GL_POSITION, position);
                    float a0 = l.attenuation0;
                    if (a0 == 0.0f && l.attenuation1 == 0.0f && l.attenuation2 == 0.0f) a0 = 1.0f;
                    glLightf(gl, GL_CONSTANT_ATTENUATION, a0);
                    glLightf(gl, GL_LINEAR_ATTENUATION, l.attenuation1);
                    glLightf(gl, GL_QUADRATIC_ATTENUATION, l.attenuation2);
                    if (l.type == LightType::Spot) {
                        const float direction[3] = {l.direction.x, l.direction.y, l.direction.z};
                        glLightfv(gl, GL_SPOT_DIRECTION, direction);
                        const float cutoff = std::clamp(l.phi * 0.5f * 180.0f / 3.14159265f, 0.0f, 90.0f);
                        glLightf(gl, GL_SPOT_CUTOFF, cutoff);
                        glLightf(gl, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
                    } else {
                        glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
                    }
                }
                Toggle(gl, true, mirror.light[s]);
            }
        }
        glMultMatrixf(&world.m[0][0]);
    }

    void ApplySceneProjection() {
        const float w = static_cast<float>(renderTarget->desc.width);
        const float h = static_cast<float>(renderTarget->desc.height);
        // Depth 0..1 to OpenGL's -1..1, rows top first, and the half-pixel offset between the
        // two pixel-centre rules.
        const float remap[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 1.0f / w, 1.0f / h, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(remap);
        glMultMatrixf(&state.transforms[static_cast<uint32_t>(TransformType::Projection)].m[0][0]);
    }

    void ApplyScreenMatrices() {
        const float w = static_cast<float>(renderTarget->desc.width);
        const float h = static_cast<float>(renderTarget->desc.height);
        // Screen pixels with the pixel centre at integer coordinates, depth 0..1.
        const float ortho[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 2, 0, 1.0f / w - 1.0f, 1.0f / h - 1.0f, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(ortho);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void ApplyState(const VertexLayout& layout) {
        if (dirty & kDirtyTarget) {
            if (BindTarget() < 0) return;
            dirty &= ~kDirtyTarget;
            dirty |= kDirtyRaster;
        }
        if (dirty & kDirtyRaster) {
            ApplyRaster();
            dirty &= ~kDirtyRaster;
        }
        if ((dirty & kDirtyStages) || BoundTexturesDirty()) {
            ApplyStages();
            dirty &= ~kDirtyStages;
        }
        if (layout.pretransformed) {
            Toggle(GL_LIGHTING, false, mirror.lighting);
            if (matrixKind != MatrixKind::Screen) {
                ApplyScreenMatrices();
                matrixKind = MatrixKind::Screen;
            }
            return;
        }
        ApplyLighting(layout);
        dirty &= ~kDirtyLighting;
        if (matrixKind != MatrixKind::Scene || (dirty & (kDirtyTransforms | kDirtyLights))) {
            ApplySceneProjection();
            ApplyLightsAndModelView(matrixKind != MatrixKind::Scene || (dirty & kDirtyLights));
            matrixKind = MatrixKind::Scene;
            dirty &= ~(kDirtyTransforms | kDirtyLights);
        }
    }

    // Makes every cached value unknown, so the next draw sets all of them.
    void ForgetGlState() {
        mirror = Mirror{};
        matrixKind = MatrixKind::Unknown;
        dirty = kDirtyAll;
        activeStages = 0;
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
    }

    // ---- Vertex arrays -------------------------------------------------------------------------
    // Points the arrays at the bound buffer, from byte offset `base`.
    void SetArrays(const VertexLayout& layout, size_t base, GLsizei stride) {
        glVertexPointer(3, GL_FLOAT, stride, BufferOffset(base));
        Toggle(GL_VERTEX_ARRAY, true, mirror.vertexArray);
        if (layout.normal >= 0) {
            glNormalPointer(GL_FLOAT, stride, BufferOffset(base + static_cast<size_t>(layout.normal)));
            Toggle(GL_NORMAL_ARRAY, true, mirror.normalArray);
        } else {
            Toggle(GL_NORMAL_ARRAY, false, mirror.normalArray);
            glNormal3f(0.0f, 0.0f, 0.0f);
        }
        if (layout.diffuse >= 0) {
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, BufferOffset(base + static_cast<size_t>(layout.diffuse)));
            Toggle(GL_COLOR_ARRAY, true, mirror.colorArray);
        } else {
            Toggle(GL_COLOR_ARRAY, false, mirror.colorArray);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        for (uint32_t s = 0; s < textureUnits; ++s) {
            uint32_t set = state.stage[s][static_cast<uint32_t>(StageState::TexCoordIndex)] & 0xFFFF;
            const bool use = s < activeStages && set < layout.texCount;
            if (use || mirror.texArray[s] != 0) glClientActiveTexture(GL_TEXTURE0 + s);
            if (use) {
                glTexCoordPointer(2, GL_FLOAT, stride, BufferOffset(base + static_cast<size_t>(layout.tex) + set * 8));
                Toggle(GL_TEXTURE_COORD_ARRAY, true, mirror.texArray[s]);
            } else {
                Toggle(GL_TEXTURE_COORD_ARRAY, false, mirror.texArray[s]);
            }
        }
    }

    GLuint BufferName(ResourceCore* resource, GLenum binding, const std::vector<uint8_t>& bytes, bool* dirtyFlag,
                      GLenum usage) {
        auto* buffer = dynamic_cast<GlBufferObject*>(resource->backend.get());
        if (!buffer) {
            auto made = std::make_unique<GlBufferObject>();
            glGenBuffers(1, &made->name);
            buffer = made.get();
            resource->backend = std::move(made);
            *dirtyFlag = true;
        }
        glBindBuffer(binding, buffer->name);
        if (*dirtyFlag) {
            glBufferData(binding, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), usage);
            *dirtyFlag = false;
        }
        return buffer->name;
    }

    int32_t DrawScene(const DrawRequest& request, const VertexLayout& layout) {
        VertexBufferImpl* vb = request.vertices;
        const GLenum vbUsage = (vb->usage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        BufferName(vb, GL_ARRAY_BUFFER, vb->bytes, &vb->dirty, vbUsage);
        const auto stride = static_cast<GLsizei>(request.stride);
        const GLenum mode = PrimitiveMode(request.type);
        if (!request.indices) {
            SetArrays(layout, 0, stride);
            glDrawArrays(mode, static_cast<GLint>(request.firstVertex), static_cast<GLsizei>(request.vertexCount));
        } else {
            const size_t base = static_cast<size_t>(request.baseVertex) * request.stride;
            SetArrays(layout, base, stride);
            if (request.keptIndices) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                glDrawElements(mode, static_cast<GLsizei>(request.keptIndices->size()), GL_UNSIGNED_INT,
                               request.keptIndices->data());
            } else {
                IndexBufferImpl* ib = request.indices;
                BufferName(ib, GL_ELEMENT_ARRAY_BUFFER, ib->bytes, &ib->dirty, GL_STATIC_DRAW);
                const GLenum type = ib->format == Format::Index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
                glDrawElements(mode, static_cast<GLsizei>(request.indexCount), type,
                               BufferOffset(static_cast<size_t>(request.startIndex) * ib->IndexSize()));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        NoteGlError();
        return kOk;
    }

    // ---- The screen batch ----------------------------------------------------------------------
    // Pre-transformed draws are copied into one vertex array and drawn together until a state
    // that matters to them changes.
    int32_t DrawScreen(const DrawRequest& request, const VertexLayout& layout) {
        const bool lines = request.type == PrimitiveType::LineList || request.type == PrimitiveType::LineStrip;
        const bool points = request.type == PrimitiveType::PointList;
        const GLenum mode = points ? GL_POINTS : lines ? GL_LINES : GL_TRIANGLES;
        const bool stateChanged = (dirty & kDirtyScreenRelevant) || BoundTexturesDirty() || matrixKind != MatrixKind::Screen;
        if (batchVertices > 0 && (stateChanged || batchFvf != request.fvf || batchMode != mode ||
                                  batchBytes.size() > kMaxBatchBytes)) {
            FlushBatch();
        }
        if (batchVertices == 0) {
            ApplyState(layout);
            batchFvf = request.fvf;
            batchMode = mode;
            batchLayout = layout;
        }
        const uint8_t* source = request.vertices->bytes.data();
        const uint32_t stride = request.stride;
        const uint32_t size = layout.size;
        auto vertexAt = [&](uint32_t i) -> uint32_t {
            if (!request.indices) return request.firstVertex + i;
            if (request.keptIndices) return request.baseVertex + (*request.keptIndices)[i];
            return request.baseVertex + request.indices->IndexAt(request.startIndex + i);
        };
        const uint32_t count = request.keptIndices ? static_cast<uint32_t>(request.keptIndices->size())
                               : request.indices  ? request.indexCount
                                                  : request.vertexCount;
        uint32_t emitted = 0;
        switch (request.type) {
            case PrimitiveType::TriangleStrip:
            case PrimitiveType::TriangleFan: emitted = count >= 3 ? (count - 2) * 3 : 0; break;
            case PrimitiveType::LineStrip: emitted = count >= 2 ? (count - 1) * 2 : 0; break;
            default: emitted = count; break;
        }
        size_t at = batchBytes.size();
        batchBytes.resize(at + static_cast<size_t>(emitted) * size);
        auto emit = [&](uint32_t i) {
            uint8_t* out = batchBytes.data() + at;
            at += size;
            std::memcpy(out, source + static_cast<size_t>(vertexAt(i)) * stride, size);
            // Depth is clamped, never clipped: 2D quads carry z = 10.
            float z;
            std::memcpy(&z, out + 8, 4);
            if (!(z >= 0.0f && z <= 1.0f)) {
                z = z > 1.0f ? 1.0f : 0.0f;
                std::memcpy(out + 8, &z, 4);
            }
        };
        batchVertices += emitted;
        switch (request.type) {
            case PrimitiveType::TriangleStrip:
                for (uint32_t p = 0; p + 2 < count; ++p) {
                    // Every second triangle of a strip runs the other way round.
                    emit((p & 1) ? p + 1 : p);
                    emit((p & 1) ? p : p + 1);
                    emit(p + 2);
                }
                break;
            case PrimitiveType::TriangleFan:
                for (uint32_t p = 0; p + 2 < count; ++p) {
                    emit(0);
                    emit(p + 1);
                    emit(p + 2);
                }
                break;
            case PrimitiveType::LineStrip:
                for (uint32_t p = 0; p + 1 < count; ++p) {
                    emit(p);
                    emit(p + 1);
                }
                break;
            default:
                for (uint32_t i = 0; i < count; ++i) emit(i);
                break;
        }
        return kOk;
    }

    void FlushBatch() {
        if (batchVertices == 0) return;
        MakeCurrent();
        glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchBytes.size()), batchBytes.data(), GL_STREAM_DRAW);
        SetArrays(batchLayout, 0, static_cast<GLsizei>(batchLayout.size));
        glDrawArrays(batchMode, 0, static_cast<GLsizei>(batchVertices));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        batchBytes.clear();
        batchVertices = 0;
        NoteGlError();
    }

    // Cached OpenGL values; -1 (or ~0) means unknown.
    struct Mirror {
        GLuint boundFbo = ~0u;
        uint32_t viewportW = 0;
        uint32_t viewportH = 0;
        int8_t depthTest = -1;
        int8_t depthMask = -1;
        GLenum depthFunc = 0;
        int8_t alphaTest = -1;
        GLenum alphaFunc = 0;
        uint32_t alphaRef = ~0u;
        int8_t blend = -1;
        GLenum blendSrc = 0;
        GLenum blendDst = 0;
        GLenum blendEquation = 0;
        int8_t cullFace = -1;
        GLenum cullMode = 0;
        GLenum polygonMode = 0;
        GLenum shadeModel = 0;
        int8_t dither = -1;
        int8_t multisample = -1;
        int8_t colorMask = -1;
        int8_t lighting = -1;
        float ambient[4] = {-1, -1, -1, -1};
        int8_t localViewer = -1;
        int8_t separateSpecular = -1;
        int8_t normalize = -1;
        GLenum colorMaterial = ~0u;
        Material material;
        bool materialKnown = false;
        int8_t light[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        uint32_t activeUnit = ~0u;
        GLuint unitTexture[kMaxTextureStages] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
        int8_t unitEnabled[kMaxTextureStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
        StageEnv unitEnv[kMaxTextureStages];
        GLint unitAlphaScale[kMaxTextureStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
        float unitFactor[kMaxTextureStages][4] = {};
        int8_t vertexArray = -1;
        int8_t normalArray = -1;
        int8_t colorArray = -1;
        int8_t texArray[kMaxTextureStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
    };

    platform::VideoSubsystem video;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    uint32_t maxTextureSize = 4096;
    GLint maxSamples = 0;
    uint32_t textureUnits = 1;
    uint32_t lightSlots = 8;
    bool provokingFirst = false;
    GLuint whiteTexture = 0;
    GLuint streamBuffer = 0;
    GLuint scratchFbo = 0;
    uint32_t firstGlError = 0;

    Mirror mirror;
    uint32_t dirty = kDirtyAll;
    MatrixKind matrixKind = MatrixKind::Unknown;
    uint32_t activeStages = 0;
    bool targetHasDepth = false;

    std::vector<uint8_t> batchBytes;
    uint32_t batchVertices = 0;
    uint32_t batchFvf = 0;
    GLenum batchMode = GL_TRIANGLES;
    VertexLayout batchLayout;
};

}  // namespace

int32_t CreateGlDevice(const DeviceCreateInfo& info, std::unique_ptr<Device>* device) {
    if (!device) return kErrInvalidCall;
    device->reset();
    auto* window = static_cast<SDL_Window*>(info.params.deviceWindow ? info.params.deviceWindow : info.focusWindow);
    if (!window) return kErrInvalidCall;
    platform::VideoSubsystem video;
    if (!video.Ok()) return kErrNotAvailable;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return kErrNotAvailable;
    platform::KeepGlLibrariesLoaded();
    DeviceCreateInfo created = info;
    created.params.deviceWindow = window;
    // From here the device owns the context and the video reference.
    auto gl = std::make_unique<GlDevice>(created, window, context, std::move(video));
    const int32_t result = gl->Init();
    if (result < 0) return result;
    *device = std::move(gl);
    return kOk;
}

GlDeviceHooks* GetGlDeviceHooks(Device* device) { return dynamic_cast<GlDeviceHooks*>(device); }

}  // namespace gfx
