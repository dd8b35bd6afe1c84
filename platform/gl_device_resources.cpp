// GlDevice: textures, render targets, surfaces and buffers.
#include "platform/gl_device_internal.h"

#include <cstring>
#include <memory>
#include <vector>

namespace gfx::gl_detail {

namespace {

// ---- Format tables -----------------------------------------------------------------------------

struct GlFormat {
    // Default values are the 32-bit ARGB upload: 8 bits a channel in GL_BGRA order with the
    // reversed packed type, so each 32-bit word reads as 0xAARRGGBB. TextureFormat's default case
    // returns exactly these.
    GLint internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_INT_8_8_8_8_REV;
};

// Maps a texture format to how its CPU bytes are handed to OpenGL. Every format is stored with 8
// bits a channel, and only the formats with alpha get GL_RGBA8. The X formats get GL_RGB8, so
// their unused bits are dropped and sampled alpha reads as 1.
GlFormat TextureFormat(Format format) {
    switch (format) {
        case Format::A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case Format::X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case Format::R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
        // GL_UNSIGNED_SHORT_5_6_5 with GL_RGB puts red in the top 5 bits of the 16-bit texel,
        // which matches the R5G6B5 bit order without any reversal.
        case Format::R5G6B5: return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        // The unused top bit lands in the alpha component of the upload, and the GL_RGB8 internal
        // format then discards it.
        case Format::X1R5G5B5: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case Format::A1R5G5B5: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case Format::A4R4G4B4: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case Format::X4R4G4B4: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        default: return {};
    }
}

// Render targets are stored with 8 bits a channel; formats without alpha read alpha as 1.
GLint TargetInternalFormat(Format format) { return FormatHasAlpha(format) ? GL_RGBA8 : GL_RGB8; }

// Reads width x height pixels at left, top of the bound read framebuffer into the surface's CPU
// bytes at x, y, in the surface's format.
void ReadPixelsInto(SurfaceImpl* surface, GLint left, GLint top, int32_t width, int32_t height, int32_t x,
                    int32_t y) {
    // One 32-bit word per pixel, read as BGRA with the reversed 8_8_8_8 type, so each word is
    // 0xAARRGGBB. That is the value PackArgb expects, and what the two 32-bit formats already
    // store.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    glReadPixels(left, top, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    const Format format = surface->desc.format;
    const uint32_t bpp = FormatBytes(format);
    uint8_t* bytes = surface->CpuBytes();
    // The 32-bit formats store what GL gives as it is: a row at a time.
    const bool asRead = format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* out = bytes + static_cast<size_t>(y + row) * surface->CpuPitch();
        if (asRead) {
            // For example, width 64 at x 10 copies 256 bytes into the destination row, starting 40
            // bytes in.
            std::memcpy(out + static_cast<size_t>(x) * bpp, pixels.data() + static_cast<size_t>(row) * width,
                        static_cast<size_t>(width) * bpp);
            continue;
        }
        // The other formats convert each pixel separately. For R5G6B5, PackArgb narrows the
        // 0xAARRGGBB word and StoreTexel writes 2 bytes at column x + column.
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t argb = pixels[static_cast<size_t>(row) * width + column];
            ShadowDevice::StoreTexel(format, out + static_cast<size_t>(x + column) * bpp,
                                     ShadowDevice::PackArgb(format, argb));
        }
    }
}

}  // namespace

// Only textures and render-target surfaces get an OpenGL object here; everything else returns kOk
// with no backend. Vertex and index buffers get theirs in BufferName, and texture-level surfaces
// get a framebuffer in TextureLevelTarget when first drawn to or read.
int32_t GlDevice::BackendCreate(ResourceCore* resource) {
    MakeCurrent();
    FlushBatch();  // creation binds objects the pending draws rely on
    if (auto* texture = dynamic_cast<TextureImpl*>(resource)) return CreateTextureObject(texture);
    if (auto* surface = dynamic_cast<SurfaceImpl*>(resource)) {
        if (surface->surfaceKind == SurfaceKind::RenderTarget) return CreateRenderbufferTarget(surface);
    }
    return kOk;
}

void GlDevice::BackendDestroy(ResourceCore* resource) {
    if (!resource->backend) return;
    MakeCurrent();
    FlushBatch();
    if (auto* tex = dynamic_cast<GlTextureObject*>(resource->backend.get())) {
        // Names of deleted objects can be handed out again by glGen*. If the mirror kept the old
        // name, a new texture with that name would be treated as already bound and its bind
        // skipped.
        for (GLuint& bound : mirror.unitTexture) {
            if (bound == tex->name) bound = ~0u;
        }
        glDeleteTextures(1, &tex->name);
    } else if (auto* target = dynamic_cast<GlTargetObject*>(resource->backend.get())) {
        // Same reason as for textures: a later framebuffer reusing this name must not count as
        // already bound.
        if (mirror.boundFbo == target->fbo) mirror.boundFbo = ~0u;
        DeleteTarget(*target);
    } else if (auto* buffer = dynamic_cast<GlBufferObject*>(resource->backend.get())) {
        glDeleteBuffers(1, &buffer->name);
    }
    // With no backend left, a later BackendCreate or lazy path builds a fresh object.
    resource->backend.reset();
}

// Picks one of three paths. If both sides are plain CPU-backed textures, the base class copies
// bytes. If only the destination is CPU-backed, pixels are read back into it. Otherwise each rect
// is blitted between framebuffers.
int32_t GlDevice::BackendCopyRects(SurfaceImpl* src, SurfaceImpl* dst, const std::vector<Rect>& srcRects,
                                   const std::vector<Point>& dstPoints) {
    MakeCurrent();
    FlushBatch();
    // A texture level counts as CPU-backed unless its texture is a render target; render-target
    // textures keep their contents only in OpenGL.
    const bool srcCpu = src->surfaceKind == SurfaceKind::TextureLevel && !src->texture->IsRenderTarget();
    const bool dstCpu = dst->surfaceKind == SurfaceKind::TextureLevel && !dst->texture->IsRenderTarget();
    if (srcCpu && dstCpu) return ShadowDevice::BackendCopyRects(src, dst, srcRects, dstPoints);
    GLuint readFbo = 0;
    // ReadFboOf resolves a multisampled source first. For a texture-level source it also uploads
    // pending CPU changes, so the read sees current contents.
    if (const int32_t r = ReadFboOf(src, &readFbo); r < 0) return r;
    if (dstCpu) {
        // The texture's CPU copy stays the authority: read the pixels into it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        for (size_t i = 0; i < srcRects.size(); ++i) {
            const Rect& r = srcRects[i];
            ReadPixelsInto(dst, r.left, r.top, r.right - r.left, r.bottom - r.top, dstPoints[i].x,
                           dstPoints[i].y);
        }
        // Marking the level dirty makes UploadTexture send the read pixels to the GPU copy before
        // the texture is next bound or drawn to.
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
            // Source and destination rects have the same size, so there is no scaling. For
            // example, source (10,20)-(74,52) to point (0,0) fills (0,0)-(64,32).
            glBlitFramebuffer(r.left, r.top, r.right, r.bottom, dx, dy, dx + (r.right - r.left),
                              dy + (r.bottom - r.top), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    // Binding the read and draw framebuffers directly changed OpenGL's binding behind the mirror.
    // Making boundFbo unknown and setting kDirtyTarget makes the next draw bind its target again
    // through BindTarget.
    mirror.boundFbo = ~0u;
    dirty |= kDirtyTarget;
    NoteGlError();
    return kOk;
}

// Reads the whole surface, resolved if multisampled, into its CPU bytes at the origin.
int32_t GlDevice::BackendReadSurface(SurfaceImpl* surface) {
    MakeCurrent();
    FlushBatch();
    GLuint fbo = 0;
    if (const int32_t r = ReadFboOf(surface, &fbo); r < 0) return r;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    ReadPixelsInto(surface, 0, 0, static_cast<int32_t>(surface->desc.width),
                   static_cast<int32_t>(surface->desc.height), 0, 0);
    mirror.boundFbo = ~0u;
    dirty |= kDirtyTarget;
    NoteGlError();
    return kOk;
}

// Sends a surface's CPU bytes to its framebuffer. The bytes are widened to ARGB words, put in a
// temporary texture attached to scratchFbo, and blitted onto the target. The texture is then
// detached and deleted.
int32_t GlDevice::BackendWriteSurface(SurfaceImpl* surface) {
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
        // Each texel is expanded to 0xAARRGGBB whatever its size. A 640x480 R5G6B5 surface, for
        // example, becomes 307200 words read from 2-byte texels.
        for (uint32_t x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = UnpackToArgb(format, row + static_cast<size_t>(x) * bpp);
    }
    GLuint temp = 0;
    glGenTextures(1, &temp);
    glBindTexture(GL_TEXTURE_2D, temp);
    // The temporary is always GL_RGBA8, because the words were already converted to one layout
    // above.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, temp, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    glBlitFramebuffer(0, 0, static_cast<GLint>(w), static_cast<GLint>(h), 0, 0, static_cast<GLint>(w),
                      static_cast<GLint>(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Detaching before deleting leaves scratchFbo empty for its next use.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glDeleteTextures(1, &temp);
    // glBindTexture changed the active unit's texture binding, so the cached bindings are dropped
    // and stages are applied again on the next draw.
    ForgetUnitBindings();
    mirror.boundFbo = ~0u;
    dirty |= kDirtyTarget | kDirtyStages;
    NoteGlError();
    return kOk;
}

GLsizei GlDevice::SamplesFor(uint32_t multiSampleType) const {
    // Types below 2, or a context without multisampling, mean a single-sampled buffer. Otherwise
    // the count is clamped, so type 8 with maxSamples 4 gives 4.
    if (multiSampleType < 2 || maxSamples < 2) return 0;
    return std::min<GLsizei>(static_cast<GLsizei>(multiSampleType), maxSamples);
}

GlTargetObject* GlDevice::Target(SurfaceImpl* surface) {
    return surface ? dynamic_cast<GlTargetObject*>(surface->backend.get()) : nullptr;
}

// Deletes only the names that were made. The struct is then reset to zeros, so a second call
// deletes nothing.
void GlDevice::DeleteTarget(GlTargetObject& target) {
    if (target.fbo) glDeleteFramebuffers(1, &target.fbo);
    if (target.resolveFbo) glDeleteFramebuffers(1, &target.resolveFbo);
    if (target.colorRb) glDeleteRenderbuffers(1, &target.colorRb);
    if (target.depthRb) glDeleteRenderbuffers(1, &target.depthRb);
    if (target.resolveRb) glDeleteRenderbuffers(1, &target.resolveRb);
    target = GlTargetObject{};
}

bool GlDevice::Complete(GLenum binding) {
    return glCheckFramebufferStatus(binding) == GL_FRAMEBUFFER_COMPLETE;
}

// Returns with no renderbuffer bound; a sample count of 0 selects plain single-sampled storage.
GLuint GlDevice::MakeRenderbuffer(GLsizei samples, GLenum internal, uint32_t w, uint32_t h) {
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

// Builds a framebuffer from a colour renderbuffer and, if asked, a depth renderbuffer, both with
// the same sample count. A multisampled target also gets a single-sampled resolve framebuffer for
// reads. If either framebuffer is incomplete, everything made is deleted and kErrOutOfVideoMemory
// returned, leaving the surface without a backend.
int32_t GlDevice::BuildRenderbufferTarget(SurfaceImpl* surface, bool withDepth, GLenum depthInternal) {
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
        // Clearing obeys the scissor test and the write masks, so these are opened first. Because
        // the masks change behind the mirror, colorMask and depthMask are made unknown below.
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

GLenum GlDevice::DepthInternal() const {
    // D16 selects a 16-bit depth buffer; any other format gets 24 bits.
    return params.autoDepthStencilFormat == Format::D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
}

int32_t GlDevice::CreateBackBuffer() {
    SurfaceImpl* back = BackBufferSurface();
    // A back buffer that already has a backend, for example on a reset, is deleted before the new
    // one is built. It gets depth only when automatic depth is enabled.
    if (back->backend) BackendDestroy(back);
    return BuildRenderbufferTarget(back, params.enableAutoDepthStencil != 0, DepthInternal());
}

int32_t GlDevice::CreateRenderbufferTarget(SurfaceImpl* surface) {
    // Render targets start without depth; BindTarget adds a depth buffer of the same size and
    // sample count when depth is enabled while they are bound.
    return BuildRenderbufferTarget(surface, false, DepthInternal());
}

// Pending CPU changes are uploaded first, so drawing to or reading from the level starts from
// current contents. The framebuffer is made once per level surface and kept in its backend. Its
// samples stay 0, and an incomplete one returns kErrNotAvailable with nothing kept.
int32_t GlDevice::TextureLevelTarget(SurfaceImpl* surface, GlTargetObject** out) {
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

int32_t GlDevice::FboOf(SurfaceImpl* surface, bool forReading, GLuint* fbo) {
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

GLuint GlDevice::ResolvedFbo(SurfaceImpl* surface, GlTargetObject* target) {
    // Every call blits the whole surface again, so each read of a multisampled target costs a full
    // resolve.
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

// Binds the current render target for drawing. Texture-level targets get their framebuffer on
// demand. When depth is enabled and the target has no depth buffer, one is attached here with the
// target's sample count.
int32_t GlDevice::BindTarget() {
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
    // Stays false while depth is disabled, even on a target that already has a depth buffer.
    targetHasDepth = depthEnabled && target->depthRb != 0;
    if (mirror.boundFbo != target->fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
        mirror.boundFbo = target->fbo;
    }
    // The viewport always covers the whole target. A size change makes matrixKind unknown, so the
    // next draw loads its matrices again.
    if (mirror.viewportW != surface->desc.width || mirror.viewportH != surface->desc.height) {
        glViewport(0, 0, static_cast<GLsizei>(surface->desc.width), static_cast<GLsizei>(surface->desc.height));
        mirror.viewportW = surface->desc.width;
        mirror.viewportH = surface->desc.height;
        matrixKind = MatrixKind::Unknown;
    }
    return kOk;
}

// Allocates every level with glTexImage2D. Render-target textures get the target internal format
// and no data, while others are filled from their CPU bytes, which is why all levels are then
// marked clean. MAX_LEVEL is the level count minus one, so 3 levels give 2.
int32_t GlDevice::CreateTextureObject(TextureImpl* texture) {
    auto tex = std::make_unique<GlTextureObject>();
    glGenTextures(1, &tex->name);
    glBindTexture(GL_TEXTURE_2D, tex->name);
    // glBindTexture replaced the active unit's binding, so its cached texture is made unknown.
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
    // Out of memory deletes the texture and fails. Any other error is only recorded if none was
    // recorded before, and the texture is kept.
    if (error == GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &tex->name);
        return kErrOutOfVideoMemory;
    }
    if (error != GL_NO_ERROR && firstGlError == 0) firstGlError = error;
    texture->backend = std::move(tex);
    return kOk;
}

void GlDevice::UploadTexture(TextureImpl* texture, GlTextureObject* tex) {
    // Render-target textures are skipped: their contents live only in OpenGL, and uploading CPU
    // bytes would overwrite them.
    if (!texture->anyDirty || texture->IsRenderTarget()) return;
    const GlFormat fmt = TextureFormat(texture->format);
    glBindTexture(GL_TEXTURE_2D, tex->name);
    ForgetUnitBinding(mirror.activeUnit);
    for (uint32_t i = 0; i < texture->levels.size(); ++i) {
        TextureLevel& lv = texture->levels[i];
        if (!lv.dirty) continue;
        // A dirty level is sent whole, from its origin, even if only part of it changed.
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(lv.width),
                        static_cast<GLsizei>(lv.height), fmt.format, fmt.type, lv.bytes.data());
        lv.dirty = false;
    }
    texture->anyDirty = false;
}

// Makes the buffer object on first use and marks the resource dirty, so the first call uploads its
// bytes. Each later change sends the whole byte vector again with glBufferData. The buffer is left
// bound to `binding` for the caller's array setup.
GLuint GlDevice::BufferName(BufferCore* resource, GLenum binding, GLenum usage) {
    auto* buffer = dynamic_cast<GlBufferObject*>(resource->backend.get());
    if (!buffer) {
        auto made = std::make_unique<GlBufferObject>();
        glGenBuffers(1, &made->name);
        buffer = made.get();
        resource->backend = std::move(made);
        resource->dirty = true;
    }
    glBindBuffer(binding, buffer->name);
    if (resource->dirty) {
        glBufferData(binding, static_cast<GLsizeiptr>(resource->bytes.size()), resource->bytes.data(), usage);
        resource->dirty = false;
    }
    return buffer->name;
}

}  // namespace gfx::gl_detail
