/*
 * Implements the lookup helpers for the device types: per-format sizes and flags, vertex-format
 * sizing and validation, vertex counts per primitive, text names for the enums, and the starting
 * values of render and texture-stage states. Each function is a pure switch or bit test on its
 * arguments with no shared state, so calls may come in any order. A value outside the listed
 * enumerators falls through to a fallback: 0 for sizes and defaults, false for predicates, and a
 * name ending in "?" for the name functions. FvfVertexSize checks through IsDrawableFvf first, so
 * any format that check rejects has size 0.
 */
#include "platform/gfx_types.h"

namespace gfx {

// Colour and depth formats give bytes per texel, and Index16/Index32 give the width of one index.
// Unknown and any unlisted number reach the final return, so callers can read 0 as "not
// supported".
uint32_t FormatBytes(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::D32:
        case Format::Index32:
            return 4;
        case Format::R8G8B8:
            return 3;
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
        case Format::A8R3G3B2:
        case Format::X4R4G4B4:
        case Format::D16:
        case Format::Index16:
            return 2;
        case Format::Unknown:
            break;
    }
    return 0;
}

// Derived from the byte count, so R8G8B8 gives 24, the 16-bit formats 16, A8R8G8B8 32 and Unknown
// 0.
uint32_t FormatBits(Format format) { return FormatBytes(format) * 8; }

// The X-prefixed formats have unused bits, not alpha, so X8R8G8B8, X1R5G5B5 and X4R4G4B4 report
// false.
bool FormatHasAlpha(Format format) {
    return format == Format::A8R8G8B8 || format == Format::A1R5G5B5 ||
           format == Format::A4R4G4B4 || format == Format::A8R3G3B2;
}

bool IsDepthFormat(Format format) { return format == Format::D16 || format == Format::D32; }

// The trailing "Format?" covers numbers cast into Format that match no enumerator, such as a
// stored value the device does not know.
const char* FormatName(Format format) {
    switch (format) {
        case Format::Unknown: return "Unknown";
        case Format::R8G8B8: return "R8G8B8";
        case Format::A8R8G8B8: return "A8R8G8B8";
        case Format::X8R8G8B8: return "X8R8G8B8";
        case Format::R5G6B5: return "R5G6B5";
        case Format::X1R5G5B5: return "X1R5G5B5";
        case Format::A1R5G5B5: return "A1R5G5B5";
        case Format::A4R4G4B4: return "A4R4G4B4";
        case Format::A8R3G3B2: return "A8R3G3B2";
        case Format::X4R4G4B4: return "X4R4G4B4";
        case Format::D32: return "D32";
        case Format::D16: return "D16";
        case Format::Index16: return "Index16";
        case Format::Index32: return "Index32";
    }
    return "Format?";
}

// Sizes are summed field by field after validation. Example: kFvfScreen 0x144 has position 0x004
// for 16 bytes, plus 4 for diffuse, plus (0x100 >> 8) = 1 texture set at 8 bytes, giving 28.
uint32_t FvfVertexSize(uint32_t fvf) {
    if (!IsDrawableFvf(fvf)) return 0;
    // The position mask also covers bit 0x008, but IsDrawableFvf has already limited the position
    // to exactly Xyz or XyzRhw, so this picks between those two only.
    uint32_t size = (fvf & kFvfPositionMask) == kFvfXyzRhw ? 16 : 12;
    if (fvf & kFvfNormal) size += 12;
    if (fvf & kFvfDiffuse) size += 4;
    if (fvf & kFvfSpecular) size += 4;
    // Example: kFvfLitColoredTextured 0x152 gives 12 for position, 12 for the normal, 4 for
    // diffuse and 8 for one texture set, 36 in all.
    size += ((fvf & kFvfTexCountMask) >> kFvfTexCountShift) * 8;
    return size;
}

bool IsDrawableFvf(uint32_t fvf) {
    constexpr uint32_t known = kFvfPositionMask | kFvfNormal | kFvfDiffuse | kFvfSpecular | kFvfTexCountMask;
    if (fvf & ~known) return false;  // point size, blend weights, texture-coordinate sizes
    // The mask is 0x00E, so an empty position, both 0x002 and 0x004 together (0x006), or 0x008
    // alone fail the next test.
    const uint32_t position = fvf & kFvfPositionMask;
    if (position != kFvfXyz && position != kFvfXyzRhw) return false;
    // Positions that are already transformed (XyzRhw) may not carry a normal; for example, 0x014
    // is rejected.
    if (position == kFvfXyzRhw && (fvf & kFvfNormal)) return false;
    // The count field is four bits and can hold up to 15; counts 9 to 15 are rejected, matching
    // kMaxTextureStages.
    return ((fvf & kFvfTexCountMask) >> kFvfTexCountShift) <= 8;
}

// Zero primitives give 0 even for strips and fans, which the formulas below would otherwise report
// as 1 or 2. Example: 4 triangles need 12 vertices as a list and 6 as a strip or fan, and 3
// line-strip segments need 4.
uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount) {
    if (primitiveCount == 0) return 0;
    switch (type) {
        case PrimitiveType::PointList: return primitiveCount;
        case PrimitiveType::LineList: return primitiveCount * 2;
        case PrimitiveType::LineStrip: return primitiveCount + 1;
        case PrimitiveType::TriangleList: return primitiveCount * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return primitiveCount + 2;
    }
    return 0;
}

const char* PrimitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return "PointList";
        case PrimitiveType::LineList: return "LineList";
        case PrimitiveType::LineStrip: return "LineStrip";
        case PrimitiveType::TriangleList: return "TriangleList";
        case PrimitiveType::TriangleStrip: return "TriangleStrip";
        case PrimitiveType::TriangleFan: return "TriangleFan";
    }
    return "Primitive?";
}

// Count marks the size of the enum and is not a real transform, so it shares the "Transform?"
// fallback with out-of-range values.
const char* TransformTypeName(TransformType type) {
    switch (type) {
        case TransformType::View: return "View";
        case TransformType::Projection: return "Projection";
        case TransformType::World: return "World";
        case TransformType::Count: break;
    }
    return "Transform?";
}

// Count and any unlisted number fall through to "RenderState?", so a logged name is never null.
const char* RenderStateName(RenderState state) {
    switch (state) {
        case RenderState::ZEnable: return "ZEnable";
        case RenderState::FillMode: return "FillMode";
        case RenderState::ShadeMode: return "ShadeMode";
        case RenderState::ZWriteEnable: return "ZWriteEnable";
        case RenderState::AlphaTestEnable: return "AlphaTestEnable";
        case RenderState::SrcBlend: return "SrcBlend";
        case RenderState::DestBlend: return "DestBlend";
        case RenderState::CullMode: return "CullMode";
        case RenderState::ZFunc: return "ZFunc";
        case RenderState::AlphaRef: return "AlphaRef";
        case RenderState::AlphaFunc: return "AlphaFunc";
        case RenderState::DitherEnable: return "DitherEnable";
        case RenderState::AlphaBlendEnable: return "AlphaBlendEnable";
        case RenderState::SpecularEnable: return "SpecularEnable";
        case RenderState::TextureFactor: return "TextureFactor";
        case RenderState::Lighting: return "Lighting";
        case RenderState::Ambient: return "Ambient";
        case RenderState::ColorVertex: return "ColorVertex";
        case RenderState::LocalViewer: return "LocalViewer";
        case RenderState::NormalizeNormals: return "NormalizeNormals";
        case RenderState::DiffuseMaterialSource: return "DiffuseMaterialSource";
        case RenderState::SpecularMaterialSource: return "SpecularMaterialSource";
        case RenderState::AmbientMaterialSource: return "AmbientMaterialSource";
        case RenderState::EmissiveMaterialSource: return "EmissiveMaterialSource";
        case RenderState::MultisampleAntialias: return "MultisampleAntialias";
        case RenderState::ColorWriteEnable: return "ColorWriteEnable";
        case RenderState::BlendOp: return "BlendOp";
        case RenderState::Count: break;
    }
    return "RenderState?";
}

// Only ZEnable depends on the argument: depth testing starts on only when the device created its
// own depth-stencil buffer. Count and out-of-range states return 0.
uint32_t DefaultRenderState(RenderState state, bool autoDepthStencil) {
    switch (state) {
        case RenderState::ZEnable: return autoDepthStencil ? kZTrue : kZFalse;
        case RenderState::FillMode: return kFillSolid;
        case RenderState::ShadeMode: return kShadeGouraud;
        case RenderState::ZWriteEnable: return 1;
        case RenderState::AlphaTestEnable: return 0;
        case RenderState::SrcBlend: return kBlendOne;
        case RenderState::DestBlend: return kBlendZero;
        case RenderState::CullMode: return kCullCcw;
        case RenderState::ZFunc: return kCmpLessEqual;
        case RenderState::AlphaRef: return 0;
        case RenderState::AlphaFunc: return kCmpAlways;
        case RenderState::DitherEnable: return 0;
        case RenderState::AlphaBlendEnable: return 0;
        case RenderState::SpecularEnable: return 0;
        // All 32 bits set puts every ARGB channel at full, so the texture factor starts as opaque
        // white.
        case RenderState::TextureFactor: return 0xFFFFFFFFu;
        case RenderState::Lighting: return 1;
        case RenderState::Ambient: return 0;
        case RenderState::ColorVertex: return 1;
        case RenderState::LocalViewer: return 1;
        case RenderState::NormalizeNormals: return 0;
        case RenderState::DiffuseMaterialSource: return kMcsColor1;
        case RenderState::SpecularMaterialSource: return kMcsColor2;
        case RenderState::AmbientMaterialSource: return kMcsMaterial;
        case RenderState::EmissiveMaterialSource: return kMcsMaterial;
        case RenderState::MultisampleAntialias: return 1;
        // 0xF sets bits 0 to 3, so red, green, blue and alpha writes all start enabled.
        case RenderState::ColorWriteEnable: return 0xF;
        case RenderState::BlendOp: return kBlendOpAdd;
        case RenderState::Count: break;
    }
    return 0;
}

// Listed states belong to pixel-state blocks. Every other state goes to vertex-state blocks
// through the default branch, including CullMode, lighting, Ambient and the material sources;
// Count and out-of-range values land there too.
bool IsPixelRenderState(RenderState state) {
    switch (state) {
        case RenderState::ZEnable:
        case RenderState::FillMode:
        case RenderState::ShadeMode:
        case RenderState::ZWriteEnable:
        case RenderState::AlphaTestEnable:
        case RenderState::SrcBlend:
        case RenderState::DestBlend:
        case RenderState::ZFunc:
        case RenderState::AlphaRef:
        case RenderState::AlphaFunc:
        case RenderState::DitherEnable:
        case RenderState::AlphaBlendEnable:
        case RenderState::TextureFactor:
        case RenderState::ColorWriteEnable:
        case RenderState::BlendOp:
            return true;
        default:
            return false;
    }
}

// As with the other name functions, Count and unknown numbers fall to "StageState?".
const char* StageStateName(StageState state) {
    switch (state) {
        case StageState::ColorOp: return "ColorOp";
        case StageState::ColorArg1: return "ColorArg1";
        case StageState::ColorArg2: return "ColorArg2";
        case StageState::AlphaOp: return "AlphaOp";
        case StageState::AlphaArg1: return "AlphaArg1";
        case StageState::AlphaArg2: return "AlphaArg2";
        case StageState::TexCoordIndex: return "TexCoordIndex";
        case StageState::AddressU: return "AddressU";
        case StageState::AddressV: return "AddressV";
        case StageState::BorderColor: return "BorderColor";
        case StageState::MagFilter: return "MagFilter";
        case StageState::MinFilter: return "MinFilter";
        case StageState::MipFilter: return "MipFilter";
        case StageState::MipMapLodBias: return "MipMapLodBias";
        case StageState::MaxMipLevel: return "MaxMipLevel";
        case StageState::Count: break;
    }
    return "StageState?";
}

// Only stage 0 starts enabled, modulating with kTaTexture and kTaCurrent as arguments and
// selecting texture alpha; later stages start disabled. TexCoordIndex defaults to the stage
// number, so stage 3 reads coordinate set 3. MipMapLodBias holds float bits, and 0 is the bit
// pattern of 0.0f.
uint32_t DefaultStageState(uint32_t stage, StageState state) {
    switch (state) {
        case StageState::ColorOp: return stage == 0 ? kTopModulate : kTopDisable;
        case StageState::ColorArg1: return kTaTexture;
        case StageState::ColorArg2: return kTaCurrent;
        case StageState::AlphaOp: return stage == 0 ? kTopSelectArg1 : kTopDisable;
        case StageState::AlphaArg1: return kTaTexture;
        case StageState::AlphaArg2: return kTaCurrent;
        case StageState::TexCoordIndex: return stage;
        case StageState::AddressU: return kAddressWrap;
        case StageState::AddressV: return kAddressWrap;
        case StageState::BorderColor: return 0;
        case StageState::MagFilter: return kFilterPoint;
        case StageState::MinFilter: return kFilterPoint;
        case StageState::MipFilter: return kFilterNone;
        case StageState::MipMapLodBias: return 0;
        case StageState::MaxMipLevel: return 0;
        case StageState::Count: break;
    }
    return 0;
}

// Only TexCoordIndex belongs to vertex-state blocks; every other stage state, Count included, is
// treated as a pixel state.
bool IsVertexStageState(StageState state) { return state == StageState::TexCoordIndex; }

}  // namespace gfx
