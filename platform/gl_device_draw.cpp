// GlDevice: drawing, clearing, presenting and the screen batch.
#include "platform/gl_device_internal.h"

#include <cstring>
#include <vector>

namespace gfx::gl_detail {

namespace {

GLenum PrimitiveMode(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleList: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    // Reached only for a value outside the enum.
    return GL_TRIANGLES;
}

// Gives offsets into the bound buffer in the pointer form the gl*Pointer and glDrawElements calls
// take.
const void* BufferOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

// A batch of screen vertices is drawn once it holds this much.
constexpr size_t kMaxBatchBytes = 4u << 20;

}  // namespace

int32_t GlDevice::BackendDraw(const DrawRequest& request) {
    MakeCurrent();
    const VertexLayout layout = LayoutOf(request.fvf);
    // Screen draws join the batch without flushing it. Other draws flush it first so earlier
    // screen draws land before them.
    if (layout.pretransformed) return DrawScreen(request, layout);
    FlushBatch();
    ApplyState(layout);
    return DrawScene(request, layout);
}

int32_t GlDevice::BackendClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
                               uint32_t) {
    MakeCurrent();
    FlushBatch();
    if (const int32_t bound = BindTarget(); bound < 0) return bound;
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        float c[4];
        ArgbToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // -1 marks the cached mask as unknown, so the next ApplyState reapplies the draw's own
        // mask.
        mirror.colorMask = -1;
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mirror.depthMask = -1;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Flags with neither bit clear nothing, and the target binding above is still kept.
    if (mask == 0) return kOk;
    if (rects.empty()) {
        glClear(mask);
    } else {
        // Scissoring is on only around these clears, because Init leaves it disabled and no draw
        // path enables it here.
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

int32_t GlDevice::BackendPresent() {
    MakeCurrent();
    FlushBatch();
    auto* target = Target(BackBufferSurface());
    if (!target) return kErrDriverInternalError;
    // Resolves the back buffer, multisampled or not, into a framebuffer that can be blitted.
    const GLuint source = ResolvedFbo(BackBufferSurface(), target);
    platform::WindowSize drawable;
    SDL_GL_GetDrawableSize(window, &drawable.width, &drawable.height);
    const platform::WindowSize picture{static_cast<int32_t>(params.backBufferWidth),
                                       static_cast<int32_t>(params.backBufferHeight)};
    const platform::PresentRect area = platform::FitPicture(picture, drawable);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // Bars are cleared only when the fitted picture leaves part of the drawable uncovered.
    if (area.width != drawable.width || area.height != drawable.height) {
        // The bars beside the picture.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mirror.colorMask = -1;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Our rows run top first; the window's bottom first.
    const GLenum filter = (area.width == picture.width && area.height == picture.height) ? GL_NEAREST : GL_LINEAR;
    // The destination y range is inverted. For a 600-high drawable with area.y 50 and height 500,
    // y runs from 550 down to 50, so source row 0 lands at the window's top.
    glBlitFramebuffer(0, 0, picture.width, picture.height, area.x, drawable.height - area.y, area.x + area.width,
                      drawable.height - area.y - area.height, GL_COLOR_BUFFER_BIT, filter);
    SDL_GL_SwapWindow(window);
    // Framebuffer 0 is now bound behind the mirror, so the next draw must rebind its target.
    mirror.boundFbo = ~0u;
    dirty |= kDirtyTarget;
    NoteGlError();
    // Called after the swap returns.
    pacer.PresentReturned();
    return kOk;
}

void GlDevice::BackendSceneEnded() {
    MakeCurrent();
    FlushBatch();
}

// All offsets are relative to base, so indexed draws can shift to baseVertex.
void GlDevice::SetArrays(const VertexLayout& layout, size_t base, GLsizei stride) {
    glVertexPointer(3, GL_FLOAT, stride, BufferOffset(base));
    Toggle(GL_VERTEX_ARRAY, true, mirror.vertexArray);
    if (layout.normal >= 0) {
        glNormalPointer(GL_FLOAT, stride, BufferOffset(base + static_cast<size_t>(layout.normal)));
        Toggle(GL_NORMAL_ARRAY, true, mirror.normalArray);
    } else {
        Toggle(GL_NORMAL_ARRAY, false, mirror.normalArray);
        // With no normal array, a zero normal is set.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (layout.diffuse >= 0) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, BufferOffset(base + static_cast<size_t>(layout.diffuse)));
        Toggle(GL_COLOR_ARRAY, true, mirror.colorArray);
    } else {
        Toggle(GL_COLOR_ARRAY, false, mirror.colorArray);
        // With no diffuse array, opaque white is set.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (uint32_t s = 0; s < textureUnits; ++s) {
        // The texture coordinate set is the low 16 bits of TexCoordIndex. Each set is two floats,
        // so set 1 lies 8 bytes past layout.tex.
        uint32_t set = state.stage[s][static_cast<uint32_t>(StageState::TexCoordIndex)] & 0xFFFF;
        const bool use = s < activeStages && set < layout.texCount;
        // The client unit is switched only when this unit's array must be set or turned off.
        if (use || mirror.texArray[s] != 0) glClientActiveTexture(GL_TEXTURE0 + s);
        if (use) {
            glTexCoordPointer(2, GL_FLOAT, stride, BufferOffset(base + static_cast<size_t>(layout.tex) + set * 8));
            Toggle(GL_TEXTURE_COORD_ARRAY, true, mirror.texArray[s]);
        } else {
            Toggle(GL_TEXTURE_COORD_ARRAY, false, mirror.texArray[s]);
        }
    }
}

int32_t GlDevice::DrawScene(const DrawRequest& request, const VertexLayout& layout) {
    VertexBufferImpl* vb = request.vertices;
    const GLenum vbUsage = (vb->usage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    BufferName(vb, GL_ARRAY_BUFFER, vbUsage);
    const auto stride = static_cast<GLsizei>(request.stride);
    const GLenum mode = PrimitiveMode(request.type);
    if (!request.indices) {
        SetArrays(layout, 0, stride);
        glDrawArrays(mode, static_cast<GLint>(request.firstVertex), static_cast<GLsizei>(request.vertexCount));
    } else {
        // Applies baseVertex as a byte offset; with baseVertex 100 and a 32-byte stride, that is
        // 3200.
        const size_t base = static_cast<size_t>(request.baseVertex) * request.stride;
        SetArrays(layout, base, stride);
        if (request.keptIndices) {
            // Kept indices live in client memory, so no element buffer may be bound while they are
            // drawn.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glDrawElements(mode, static_cast<GLsizei>(request.keptIndices->size()), GL_UNSIGNED_INT,
                           request.keptIndices->data());
        } else {
            IndexBufferImpl* ib = request.indices;
            BufferName(ib, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW);
            const GLenum type = ib->format == Format::Index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            // startIndex is turned into bytes; index 10 of 16-bit indices starts at byte 20.
            glDrawElements(mode, static_cast<GLsizei>(request.indexCount), type,
                           BufferOffset(static_cast<size_t>(request.startIndex) * ib->IndexSize()));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    NoteGlError();
    return kOk;
}

int32_t GlDevice::DrawScreen(const DrawRequest& request, const VertexLayout& layout) {
    const bool lines = request.type == PrimitiveType::LineList || request.type == PrimitiveType::LineStrip;
    const bool points = request.type == PrimitiveType::PointList;
    // Strips and fans are expanded into lists so consecutive draws can share one glDrawArrays.
    const GLenum mode = points ? GL_POINTS : lines ? GL_LINES : GL_TRIANGLES;
    const bool stateChanged = (dirty & kDirtyScreenRelevant) || BoundTexturesDirty() || matrixKind != MatrixKind::Screen;
    // The size limit is checked before appending, so one draw can push a batch past
    // kMaxBatchBytes.
    if (batchVertices > 0 && (stateChanged || batchFvf != request.fvf || batchMode != mode ||
                              batchBytes.size() > kMaxBatchBytes)) {
        FlushBatch();
    }
    // A new batch applies the state once; the draws that join it share that state.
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
        // A 5-vertex strip or fan gives 3 triangles, which is 9 vertices. A 4-vertex line strip
        // gives 3 lines, which is 6 vertices.
        case PrimitiveType::TriangleFan: emitted = count >= 3 ? (count - 2) * 3 : 0; break;
        case PrimitiveType::LineStrip: emitted = count >= 2 ? (count - 1) * 2 : 0; break;
        default: emitted = count; break;
    }
    size_t at = batchBytes.size();
    // Growing the buffer once up front keeps data() stable while emit writes at the running
    // offset.
    batchBytes.resize(at + static_cast<size_t>(emitted) * size);
    auto emit = [&](uint32_t i) {
        uint8_t* out = batchBytes.data() + at;
        at += size;
        std::memcpy(out, source + static_cast<size_t>(vertexAt(i)) * stride, size);
        // Depth is clamped, never clipped: 2D quads carry z = 10.
        float z;
        // Bytes 8..11 hold the position's z. NaN fails both comparisons and becomes 0.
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

void GlDevice::FlushBatch() {
    if (batchVertices == 0) return;
    MakeCurrent();
    // The whole batch is re-uploaded into the one stream buffer, replacing its previous contents.
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchBytes.size()), batchBytes.data(), GL_STREAM_DRAW);
    // Batched vertices are tightly packed, so the stride is the layout size, not the caller's
    // stride.
    SetArrays(batchLayout, 0, static_cast<GLsizei>(batchLayout.size));
    glDrawArrays(batchMode, 0, static_cast<GLsizei>(batchVertices));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    batchBytes.clear();
    batchVertices = 0;
    NoteGlError();
}

}  // namespace gfx::gl_detail
