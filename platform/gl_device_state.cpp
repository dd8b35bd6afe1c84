// GlDevice: the shadow state pushed to OpenGL and read back from it.
#include "platform/gl_device_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace gfx::gl_detail {

namespace {

// Translates the device's render, texture-stage, lighting and transform state into fixed-function
// OpenGL calls, and reads live OpenGL state back into a GlStateSnapshot. OnStateChanged turns each
// change into dirty bits, flushing any queued batch first when the change affects what is drawn.
// ApplyState later walks those bits in a fixed order: render target, raster, texture stages, then
// lighting and the matrices. Each Apply step compares against the mirror, a cached copy of what
// OpenGL currently holds, and issues a call only when a value differs. ForgetGlState discards the
// mirror so everything is sent again, and the helpers above translate enums in both directions.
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

// Inverse of CompareFunc, used for readback; GL_ALWAYS and any unrecognised value both give
// kCmpAlways.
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

// Maps a device blend factor to the enum glBlendFunc takes; any value outside the listed cases is
// sent as GL_ONE.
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

// Inverse of BlendFactor, used for readback; an OpenGL factor with no listed device equivalent
// yields 0.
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

// Maps the device blend operation to glBlendEquation; kBlendOpAdd is not listed and reaches
// GL_FUNC_ADD through the default, as does any unknown value.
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

// Packs an RGBA float colour into a 0xAARRGGBB word, clamping each channel to 0..1 and rounding.
// Example: {1, 0.5, 0, 1} gives r=255, g=lround(127.5)=128, b=0, a=255, so 0xFFFF8000.
uint32_t FloatsToArgb(const float c[4]) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (byte(c[3]) << 24) | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

// Reinterprets the bits of a stage-state word as a float, which is how the LOD bias is stored.
// memcpy keeps this well defined where a pointer cast would not be.
float FloatBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Reverse of FloatBits, used when reading the LOD bias back so that the stored word round-trips
// bit for bit.
uint32_t BitsOfFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Picks the combiner source for a device argument. Only the select bits are tested, so the
// complement and alpha-replicate flags never change the source. Diffuse, specular and any other
// selector all share GL_PRIMARY_COLOR.
GLint ArgSource(uint32_t arg) {
    switch (arg & kTaSelectMask) {
        case kTaCurrent: return GL_PREVIOUS;
        case kTaTexture: return GL_TEXTURE;
        case kTaTFactor: return GL_CONSTANT;
        default: return GL_PRIMARY_COLOR;  // diffuse, specular
    }
}

// Operand for an RGB combiner argument: alpha-replicate switches to the alpha channel and
// complement switches to one-minus. Example: kTaTexture|kTaComplement|kTaAlphaReplicate gives
// GL_ONE_MINUS_SRC_ALPHA.
GLint ArgOperandRgb(uint32_t arg) {
    const bool complement = (arg & kTaComplement) != 0;
    if (arg & kTaAlphaReplicate) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// An alpha combiner can only read alpha, so only the complement flag matters here.
GLint ArgOperandAlpha(uint32_t arg) { return (arg & kTaComplement) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA; }

// Fills mode, scale and sources of one combiner (rgb or alpha) from a stage operation.
void CombineOf(uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha, GLint* mode, GLint* scale, GLint source[3],
               GLint operand[3]) {
    // Slots 0 and 1 start as arg1 and arg2 and slot 2 as the previous stage; each case below
    // overrides only what its operation needs.
    auto operandOf = [alpha](uint32_t arg) { return alpha ? ArgOperandAlpha(arg) : ArgOperandRgb(arg); };
    *scale = 1;
    source[0] = ArgSource(arg1);
    operand[0] = operandOf(arg1);
    source[1] = ArgSource(arg2);
    operand[1] = operandOf(arg2);
    source[2] = GL_PREVIOUS;
    operand[2] = alpha ? GL_SRC_ALPHA : GL_SRC_ALPHA;
    switch (op) {
        // Disable ignores both arguments and replaces with the previous stage's result, so the
        // stage passes its input through unchanged.
        case kTopDisable:
            *mode = GL_REPLACE;
            source[0] = GL_PREVIOUS;
            operand[0] = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
            break;
        case kTopSelectArg1: *mode = GL_REPLACE; break;
        // SelectArg2 is written as REPLACE of slot 0 with arg2 copied into it. Readback therefore
        // reports SelectArg1 whose Arg1 is the original arg2's source.
        case kTopSelectArg2:
            *mode = GL_REPLACE;
            source[0] = source[1];
            operand[0] = operand[1];
            break;
        // Example: Modulate2x becomes GL_MODULATE with scale 2, giving arg1*arg2*2, which OpenGL
        // clamps to 1.
        case kTopModulate2x: *mode = GL_MODULATE; *scale = 2; break;
        case kTopModulate4x: *mode = GL_MODULATE; *scale = 4; break;
        case kTopAdd: *mode = GL_ADD; break;
        case kTopAddSigned: *mode = GL_ADD_SIGNED; break;
        case kTopAddSigned2x: *mode = GL_ADD_SIGNED; *scale = 2; break;
        case kTopSubtract: *mode = GL_SUBTRACT; break;
        // GL_INTERPOLATE computes slot0*slot2 + slot1*(1-slot2). The four BlendXAlpha cases only
        // choose which source feeds slot 2, and slot 2's alpha operand is the weight.
        case kTopBlendDiffuseAlpha: *mode = GL_INTERPOLATE; source[2] = GL_PRIMARY_COLOR; break;
        case kTopBlendTextureAlpha: *mode = GL_INTERPOLATE; source[2] = GL_TEXTURE; break;
        case kTopBlendFactorAlpha: *mode = GL_INTERPOLATE; source[2] = GL_CONSTANT; break;
        case kTopBlendCurrentAlpha: *mode = GL_INTERPOLATE; source[2] = GL_PREVIOUS; break;
        // kTopModulate and any unlisted operation multiply the two arguments.
        default: *mode = GL_MODULATE; break;
    }
    if (alpha && *scale > 1 && *mode == GL_MODULATE) {
        // Alpha scale is set separately; keep the same factor.
    }
}

// Rebuilds a device argument from a combiner source and operand. GL_PRIMARY_COLOR always reads
// back as diffuse, because diffuse and specular are written to that same source. Alpha-replicate
// is only inferred for RGB combiners.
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

// Reverses CombineOf's choice of mode, and the mapping loses detail. REPLACE always reads back as
// SelectArg1, so a disabled AlphaOp on an enabled unit reads back as SelectArg1 with AlphaArg1
// kTaCurrent. Scales other than 2 or 4 read back as plain modulate.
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

// Maps the device address mode to a wrap mode; kAddressWrap and any unlisted mode give GL_REPEAT.
GLint WrapMode(uint32_t address) {
    switch (address) {
        case kAddressMirror: return GL_MIRRORED_REPEAT;
        case kAddressClamp: return GL_CLAMP_TO_EDGE;
        case kAddressBorder: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// Inverse of WrapMode, used for readback; unknown wrap modes read back as kAddressWrap.
uint32_t AddressFromGl(GLint wrap) {
    switch (wrap) {
        case GL_MIRRORED_REPEAT: return kAddressMirror;
        case GL_CLAMP_TO_EDGE: return kAddressClamp;
        case GL_CLAMP_TO_BORDER: return kAddressBorder;
        default: return kAddressWrap;
    }
}

// Combines the min and mip filters into one OpenGL min filter; any min filter at or above
// kFilterLinear counts as linear. Example: min linear with mip point gives
// GL_LINEAR_MIPMAP_NEAREST. A mip filter outside the listed cases gives a filter without mipmaps.
GLint MinFilterMode(uint32_t minFilter, uint32_t mipFilter) {
    const bool linear = minFilter >= kFilterLinear;
    switch (mipFilter) {
        case kFilterPoint: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case kFilterLinear:
        case kFilterAnisotropic: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// Chooses which dirty group a render state belongs to. TextureFactor goes to the stage group
// because ApplyStages sends it to each unit as the env colour; unlisted states fall into the
// raster group.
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

}  // namespace

// Brings OpenGL in line with the shadow state outside a draw. It flushes the queued batch first so
// those vertices use the old state. When the current FVF cannot be drawn, it applies state for
// kFvfLitTextured instead.
void GlDevice::SyncGlState() {
    MakeCurrent();
    FlushBatch();
    uint32_t fvf = state.fvf;
    if (!IsDrawableFvf(fvf)) fvf = kFvfLitTextured;
    ApplyState(LayoutOf(fvf));
}

// Builds a snapshot from the live OpenGL state rather than the shadow copy, translating each value
// back into device terms with the *FromGl helpers.
GlStateSnapshot GlDevice::ReadGlState() {
    MakeCurrent();
    FlushBatch();
    GlStateSnapshot snap;
    // rs and ss return references into the snapshot, so each assignment writes straight into its
    // arrays.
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
    // Converts OpenGL's 0..1 alpha reference back to the 0..255 range ApplyRaster reads; for
    // example 0.502 rounds to 128.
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
        // Mirrors ApplyRaster, which culls GL_FRONT for kCullCw; GL_BACK, and also
        // GL_FRONT_AND_BACK, read back as kCullCcw.
        rs(RenderState::CullMode) = iv[0] == GL_FRONT ? kCullCw : kCullCcw;
    } else {
        rs(RenderState::CullMode) = kCullNone;
    }
    glGetIntegerv(GL_POLYGON_MODE, iv);
    // GL_POLYGON_MODE returns front then back; only the front value is read, and ApplyRaster
    // always sets both faces together.
    rs(RenderState::FillMode) = iv[0] == GL_POINT ? kFillPoint : iv[0] == GL_LINE ? kFillWireframe : kFillSolid;
    glGetIntegerv(GL_SHADE_MODEL, iv);
    rs(RenderState::ShadeMode) = iv[0] == GL_FLAT ? kShadeFlat : kShadeGouraud;
    rs(RenderState::DitherEnable) = enabled(GL_DITHER);
    glGetBooleanv(GL_COLOR_WRITEMASK, bv);
    // Bit 1 is red, 2 green, 4 blue and 8 alpha, the same layout ApplyRaster decodes.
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
    // The texture factor is read from unit 0 only, since ApplyStages writes the same colour to
    // every active unit. The active unit changes here without going through SetActiveUnit; the
    // mirror is corrected after the loop.
    glActiveTexture(GL_TEXTURE0);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, fv);
    rs(RenderState::TextureFactor) = FloatsToArgb(fv);

    for (uint32_t s = 0; s < textureUnits; ++s) {
        auto ss = [&snap, s](StageState st) -> uint32_t& { return snap.stageStates[s][static_cast<uint32_t>(st)]; };
        glActiveTexture(GL_TEXTURE0 + s);
        // A unit with 2D texturing off reports both ops as disabled, and this loop sets none of
        // its other stage values.
        if (!glIsEnabled(GL_TEXTURE_2D)) {
            ss(StageState::ColorOp) = kTopDisable;
            ss(StageState::AlphaOp) = kTopDisable;
            continue;
        }
        GLint mode = 0;
        GLint scale = 1;
        GLint src[3] = {};
        GLint op[3] = {};
        // Reads the RGB combiner; src[2] carries the interpolation source that OpenGL's OpFromGl
        // needs to tell the BlendXAlpha ops apart.
        glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &mode);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
        for (int i = 0; i < 3; ++i) {
            glGetTexEnviv(GL_TEXTURE_ENV, GL_SRC0_RGB + i, &src[i]);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, &op[i]);
        }
        ss(StageState::ColorOp) = OpFromGl(mode, scale, src[2]);
        ss(StageState::ColorArg1) = ArgFromGl(src[0], op[0], false);
        ss(StageState::ColorArg2) = ArgFromGl(src[1], op[1], false);
        // The same arrays are reused for the alpha combiner, because every slot is overwritten
        // before it is used.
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
        // Splits the single OpenGL min filter back into min and mip filters;
        // GL_LINEAR_MIPMAP_LINEAR and any unknown value give linear for both.
        switch (iv[0]) {
            case GL_NEAREST: ss(StageState::MinFilter) = kFilterPoint; ss(StageState::MipFilter) = kFilterNone; break;
            case GL_LINEAR: ss(StageState::MinFilter) = kFilterLinear; ss(StageState::MipFilter) = kFilterNone; break;
            case GL_NEAREST_MIPMAP_NEAREST: ss(StageState::MinFilter) = kFilterPoint; ss(StageState::MipFilter) = kFilterPoint; break;
            case GL_LINEAR_MIPMAP_NEAREST: ss(StageState::MinFilter) = kFilterLinear; ss(StageState::MipFilter) = kFilterPoint; break;
            case GL_NEAREST_MIPMAP_LINEAR: ss(StageState::MinFilter) = kFilterPoint; ss(StageState::MipFilter) = kFilterLinear; break;
            default: ss(StageState::MinFilter) = kFilterLinear; ss(StageState::MipFilter) = kFilterLinear; break;
        }
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, fv);
        // The bias is stored as a float bit pattern, the same form ApplySampling decodes with
        // FloatBits.
        ss(StageState::MipMapLodBias) = BitsOfFloat(fv[0]);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, fv);
        // ApplySampling writes MaxMipLevel as GL_TEXTURE_MIN_LOD, so it is read back from there; a
        // negative value becomes 0 and a fraction is truncated, for example 2.7 becomes 2.
        ss(StageState::MaxMipLevel) = static_cast<uint32_t>(std::max(0.0f, fv[0]));
    }
    glActiveTexture(GL_TEXTURE0);
    // The loop left OpenGL on some other unit, so OpenGL is put back on unit 0 and the mirror is
    // set to match; SetActiveUnit's cache depends on the mirror being right.
    mirror.activeUnit = 0;
    // Reports OpenGL light slots, not device light indices. A device light that
    // ApplyLightsAndModelView moved into a free slot shows under that slot's number, and slots at
    // or above lightSlots always read 0.
    for (uint32_t i = 0; i < 8; ++i) snap.lightEnabled[i] = i < lightSlots && glIsEnabled(GL_LIGHT0 + i) ? 1 : 0;
    // Returns whatever matrices were last loaded: projection times view times world in scene mode,
    // or the screen ortho with an identity modelview.
    glGetFloatv(GL_MODELVIEW_MATRIX, &snap.modelView.m[0][0]);
    glGetFloatv(GL_PROJECTION_MATRIX, &snap.projection.m[0][0]);
    // An error saved earlier in firstGlError takes priority and is cleared. Otherwise the error
    // from the single glGetError call is used.
    snap.glError = firstGlError;
    firstGlError = 0;
    if (const GLenum error = glGetError(); snap.glError == 0) snap.glError = error;
    // OpenGL can hold several pending error flags, so the loop drains them all; the next snapshot
    // then sees only new errors.
    while (glGetError() != GL_NO_ERROR) {
    }
    return snap;
}

// These five states are folded into one glColorMaterial choice in ApplyLighting and cannot be
// recovered, so ReadGlState does not report them.
bool GlDevice::CanReadRenderState(RenderState s) const {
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

// Turns a state change into dirty bits for ApplyState; nothing is sent to OpenGL here.
void GlDevice::OnStateChanged(StateGroup group, uint32_t index) {
    uint32_t bits = 0;
    switch (group) {
        case StateGroup::Render: bits = static_cast<uint32_t>(RenderStateGroupBit(static_cast<RenderState>(index))); break;
        case StateGroup::Stage:
        case StateGroup::Texture: bits = kDirtyStages; break;
        case StateGroup::Transform:
            bits = kDirtyTransforms;
            // Light positions and directions are sent while only the view matrix is loaded, so a
            // change to the view must resend the lights as well.
            if (index == static_cast<uint32_t>(TransformType::View)) bits |= kDirtyLights;
            break;
        case StateGroup::Material: bits = kDirtyLighting; break;
        case StateGroup::Light: bits = kDirtyLights; break;
        // A new target can change its size and whether it has depth, which the raster state and
        // both projection matrices depend on.
        case StateGroup::RenderTarget: bits = kDirtyTarget | kDirtyRaster | kDirtyTransforms; break;
        case StateGroup::Fvf:
        case StateGroup::Stream:
        case StateGroup::Indices: return;  // read at each draw
    }
    // Vertices already queued must be drawn with the state they were queued under, so the batch is
    // flushed before the bits are merged.
    if ((bits & kDirtyScreenRelevant) && batchVertices > 0) FlushBatch();
    dirty |= bits;
}

// ~0u matches no texture name, so the next ApplyStages rebinds this unit; units at or beyond
// kMaxTextureStages are ignored.
void GlDevice::ForgetUnitBinding(uint32_t unit) {
    if (unit < kMaxTextureStages) mirror.unitTexture[unit] = ~0u;
}

void GlDevice::ForgetUnitBindings() {
    for (GLuint& bound : mirror.unitTexture) bound = ~0u;
}

// Relies on mirror.activeUnit matching OpenGL. Any direct glActiveTexture call elsewhere must
// update the mirror too, as ReadGlState does.
void GlDevice::SetActiveUnit(uint32_t unit) {
    if (mirror.activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        mirror.activeUnit = unit;
    }
}

// Sampler settings live on the texture object, not the unit, so the cache is kept per texture.
// Precondition: tex is already bound to GL_TEXTURE_2D on the active unit, which ApplyStages
// ensures.
void GlDevice::ApplySampling(GlTextureObject* tex, uint32_t stage) {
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
    // Border, LOD bias and min LOD have no spare value to mark them as unknown, so separate known
    // flags force the first upload.
    if (!tex->borderKnown || tex->border != border) {
        float c[4];
        ArgbToFloats(border, c);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
        tex->border = border;
        tex->borderKnown = true;
    }
    if (!tex->lodBiasKnown || tex->lodBias != lodBias) {
        // A non-finite bias is sent as 0, while the cache keeps the stored value.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, std::isfinite(lodBias) ? lodBias : 0.0f);
        tex->lodBias = lodBias;
        tex->lodBiasKnown = true;
    }
    if (!tex->minLodKnown || tex->minLod != minLod) {
        // MaxMipLevel is sent as the minimum LOD, which stops sampling from any mip level finer
        // than that one.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, minLod);
        tex->minLod = minLod;
        tex->minLodKnown = true;
    }
}

// Configures each texture unit: enable state, bound texture, sampler settings, combiner and
// texture factor. It also records how many leading stages are active.
void GlDevice::ApplyStages() {
    uint32_t active = 0;
    // Stages are active up to the first disabled ColorOp. Example: with ops {Modulate, Disable,
    // Add}, active is 1 and stage 2 is off even though it is set.
    while (active < textureUnits &&
           state.stage[active][static_cast<uint32_t>(StageState::ColorOp)] != kTopDisable) {
        ++active;
    }
    activeStages = active;
    float factor[4];
    ArgbToFloats(state.render[static_cast<uint32_t>(RenderState::TextureFactor)], factor);
    for (uint32_t s = 0; s < textureUnits; ++s) {
        // Units past the active count are only switched off; their binding and combiner are left
        // as they are in OpenGL and in the mirror.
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
        // A stage without a texture samples whiteTexture, so texture arguments still have a
        // defined value there.
        const GLuint name = tex ? tex->name : whiteTexture;
        if (mirror.unitTexture[s] != name) {
            glBindTexture(GL_TEXTURE_2D, name);
            mirror.unitTexture[s] = name;
        }
        // Sampling parameters are set only on real textures, never on whiteTexture.
        if (tex) ApplySampling(tex, s);
        if (mirror.unitEnabled[s] != 1) {
            glEnable(GL_TEXTURE_2D);
            mirror.unitEnabled[s] = 1;
        }
        const uint32_t* st = state.stage[s];
        StageEnv env;
        // StageEnv holds only the RGB scale, so the alpha scale is compared and cached beside it
        // in mirror.unitAlphaScale.
        GLint alphaScale = 1;
        CombineOf(st[static_cast<uint32_t>(StageState::ColorOp)], st[static_cast<uint32_t>(StageState::ColorArg1)],
                  st[static_cast<uint32_t>(StageState::ColorArg2)], false, &env.combineRgb, &env.rgbScale,
                  env.sourceRgb, env.operandRgb);
        CombineOf(st[static_cast<uint32_t>(StageState::AlphaOp)], st[static_cast<uint32_t>(StageState::AlphaArg1)],
                  st[static_cast<uint32_t>(StageState::AlphaArg2)], true, &env.combineAlpha, &alphaScale,
                  env.sourceAlpha, env.operandAlpha);
        // All combiner parameters are resent together when any of them differs.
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
        // The factor is compared byte for byte against what this unit last received, because the
        // env colour is per unit.
        if (std::memcmp(mirror.unitFactor[s], factor, sizeof factor) != 0) {
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            std::memcpy(mirror.unitFactor[s], factor, sizeof factor);
        }
    }
}

// Reports whether a texture on an active stage has pending changes, so ApplyState reruns
// ApplyStages, which uploads them. Textures that are render targets are skipped.
bool GlDevice::BoundTexturesDirty() const {
    for (uint32_t s = 0; s < activeStages; ++s) {
        if (state.textures[s] && state.textures[s]->anyDirty && !state.textures[s]->IsRenderTarget()) return true;
    }
    return false;
}

// Any cached value other than 0 or 1 never matches, so an unknown state always issues the call.
void GlDevice::Toggle(GLenum cap, bool on, int8_t& cached) {
    if (cached != static_cast<int8_t>(on)) {
        if (on) {
            glEnable(cap);
        } else {
            glDisable(cap);
        }
        cached = static_cast<int8_t>(on);
    }
}

// Applies depth, alpha test, blending, culling, fill, shading, dither, multisample and colour
// mask, each only when it differs from the mirror.
void GlDevice::ApplyRaster() {
    // Depth testing stays off on a target without depth, whatever ZEnable says; BindTarget setting
    // kDirtyRaster brings this check back on every target change.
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
    // Only the low byte is used. Example: 0x180 becomes 0x80, a reference of 128/255, about 0.502.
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
    // The face is set even when culling is off (GL_BACK for kCullNone), which is harmless because
    // GL_CULL_FACE is disabled then.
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
    // Only the low four bits are used, one per channel, in red, green, blue, alpha order.
    const auto colorMask = static_cast<int8_t>(RS(RenderState::ColorWriteEnable) & 0xF);
    if (mirror.colorMask != colorMask) {
        glColorMask((colorMask & 1) != 0, (colorMask & 2) != 0, (colorMask & 4) != 0, (colorMask & 8) != 0);
        mirror.colorMask = colorMask;
    }
}

// Pretransformed vertices are never lit. When lighting is off, the function returns before
// touching the model, material or colour-material state, so their mirrors stay valid.
void GlDevice::ApplyLighting(const VertexLayout& layout) {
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
    // OpenGL tracks only one material colour from the vertex colour, so one source is chosen in
    // priority order: ambient with diffuse, diffuse, ambient, emissive, then specular. Specular
    // counts only when SpecularEnable is set, and only if the layout carries a diffuse colour and
    // ColorVertex is on.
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
    // With SpecularEnable off the material specular is sent as zero, so OpenGL adds no highlight.
    if (!specular) material.specular = ColorValue{};
    if (!mirror.materialKnown || std::memcmp(&mirror.material, &material, sizeof(Material)) != 0) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.diffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.specular.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.emissive.r);
        // OpenGL accepts shininess only in 0..128.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.power, 0.0f, 128.0f));
        mirror.material = material;
        mirror.materialKnown = true;
    }
}

// Lights are sent with only the view loaded, so OpenGL stores their positions transformed by the
// view alone; multiplying the world matrix afterwards gives the modelview used for vertices.
void GlDevice::ApplyLightsAndModelView(bool lightsChanged) {
    const Matrix& view = state.transforms[static_cast<uint32_t>(TransformType::View)];
    const Matrix& world = state.transforms[static_cast<uint32_t>(TransformType::World)];
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&view.m[0][0]);
    if (lightsChanged) {
        // Enabled lights keep their own index as the slot when it is below lightSlots, and the
        // rest fill free slots in map order. Example with 8 slots and lights 0, 3 and 10: light 10
        // takes slot 1. Lights left over are dropped, and slotOf's eight entries cap lightSlots at
        // 8.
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
            // slotOf holds only indices that were found in state.lights, so at() finds its entry.
            const Light& l = state.lights.at(static_cast<uint32_t>(slotOf[s])).light;
            glLightfv(gl, GL_DIFFUSE, &l.diffuse.r);
            glLightfv(gl, GL_SPECULAR, &l.specular.r);
            glLightfv(gl, GL_AMBIENT, &l.ambient.r);
            if (l.type == LightType::Directional) {
                // The game gives where the light travels; OpenGL wants where it comes from.
                const float position[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
                // A w of 0 makes the light directional; the cutoff and attenuation below are reset
                // because the slot may have held a spot or point light before.
                glLightfv(gl, GL_POSITION, position);
                glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
                glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else {
                const float position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
                glLightfv(gl, GL_POSITION, position);
                float a0 = l.attenuation0;
                // All-zero attenuation would make OpenGL's 1/(k0 + k1·d + k2·d²) divide by zero,
                // so it is treated as constant 1.
                if (a0 == 0.0f && l.attenuation1 == 0.0f && l.attenuation2 == 0.0f) a0 = 1.0f;
                glLightf(gl, GL_CONSTANT_ATTENUATION, a0);
                glLightf(gl, GL_LINEAR_ATTENUATION, l.attenuation1);
                glLightf(gl, GL_QUADRATIC_ATTENUATION, l.attenuation2);
                if (l.type == LightType::Spot) {
                    const float direction[3] = {l.direction.x, l.direction.y, l.direction.z};
                    glLightfv(gl, GL_SPOT_DIRECTION, direction);
                    // phi is the full cone angle in radians, while OpenGL wants the half angle in
                    // degrees, limited to 0..90. Example: phi = π/2 gives 45.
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

// Loads remap times the game's projection, so the game projection is applied first. Example for w
// = 640: the 1/w term moves x by 1/640 in clip units, which is half a pixel, because the 2-unit
// range spans 640 pixels. z becomes 2z - w, mapping depth 0..1 to -1..1.
void GlDevice::ApplySceneProjection() {
    const float w = static_cast<float>(renderTarget->desc.width);
    const float h = static_cast<float>(renderTarget->desc.height);
    // Depth 0..1 to OpenGL's -1..1, rows top first, and the half-pixel offset between the
    // two pixel-centre rules.
    const float remap[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 1.0f / w, 1.0f / h, -1, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(remap);
    glMultMatrixf(&state.transforms[static_cast<uint32_t>(TransformType::Projection)].m[0][0]);
}

// Maps pixel x to 2x/w + 1/w - 1. Example for w = 640: x = 0 gives -1 + 1/640, the centre of the
// first pixel, and x = 639 gives 1 - 1/640. z becomes 2z - 1.
void GlDevice::ApplyScreenMatrices() {
    const float w = static_cast<float>(renderTarget->desc.width);
    const float h = static_cast<float>(renderTarget->desc.height);
    // Screen pixels with the pixel centre at integer coordinates, depth 0..1.
    const float ortho[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 2, 0, 1.0f / w - 1.0f, 1.0f / h - 1.0f, -1, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(ortho);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Runs the dirty groups in order: target, raster, stages, then lighting and matrices.
// Pretransformed layouts use screen matrices and skip lighting and lights.
void GlDevice::ApplyState(const VertexLayout& layout) {
    if (dirty & kDirtyTarget) {
        // If binding fails, the function returns with every dirty bit still set, so the next call
        // retries in full.
        if (BindTarget() < 0) return;
        dirty &= ~kDirtyTarget;
        dirty |= kDirtyRaster;
    }
    if (dirty & kDirtyRaster) {
        ApplyRaster();
        dirty &= ~kDirtyRaster;
    }
    // Stages are also reapplied when an active stage's texture has pending changes, even if no
    // stage state changed.
    if ((dirty & kDirtyStages) || BoundTexturesDirty()) {
        ApplyStages();
        dirty &= ~kDirtyStages;
    }
    // kDirtyTransforms and kDirtyLights stay set in screen mode, so the scene matrices and lights
    // are rebuilt when drawing returns to scene mode.
    if (layout.pretransformed) {
        Toggle(GL_LIGHTING, false, mirror.lighting);
        if (matrixKind != MatrixKind::Screen) {
            ApplyScreenMatrices();
            matrixKind = MatrixKind::Screen;
        }
        return;
    }
    ApplyLighting(layout);
    // The lighting bit is cleared unconditionally because ApplyLighting runs on every
    // non-pretransformed apply and relies on its mirror comparisons.
    dirty &= ~kDirtyLighting;
    if (matrixKind != MatrixKind::Scene || (dirty & (kDirtyTransforms | kDirtyLights))) {
        ApplySceneProjection();
        // Lights are resent when their state changed, or when the previous matrices were screen or
        // unknown.
        ApplyLightsAndModelView(matrixKind != MatrixKind::Scene || (dirty & kDirtyLights));
        matrixKind = MatrixKind::Scene;
        dirty &= ~(kDirtyTransforms | kDirtyLights);
    }
}

// Resetting the mirror makes every later comparison miss, and with all bits dirty and the matrix
// kind unknown, the next ApplyState resends everything. Both server and client texture units are
// set to unit 0 so OpenGL starts from a known unit.
void GlDevice::ForgetGlState() {
    mirror = Mirror{};
    matrixKind = MatrixKind::Unknown;
    dirty = kDirtyAll;
    activeStages = 0;
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
}

}  // namespace gfx::gl_detail
