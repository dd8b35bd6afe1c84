// ShadowDevice: scenes, clearing, presenting, surface copies and drawing.
#include "platform/gfx_shadow_device_internal.h"

#include <algorithm>
#include <cstring>

namespace gfx {

using namespace shadow_detail;

namespace {

// Clamps the rectangle to [0, width) x [0, height) and returns false, leaving `out` untouched,
// when nothing is left. For example, {-5, 2, 700, 10} on a 640x480 target becomes {0, 2, 640, 10}.
bool ClipRect(const Rect& in, uint32_t width, uint32_t height, Rect* out) {
    Rect r;
    r.left = std::max(in.left, 0);
    r.top = std::max(in.top, 0);
    // The right and bottom edges are compared in 64 bits so that the unsigned size needs no
    // narrowing, and a negative edge becomes 0. A right edge of -3 then fails the check below.
    r.right = std::min<int64_t>(in.right, width) < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(in.right, width));
    r.bottom = std::min<int64_t>(in.bottom, height) < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(in.bottom, height));
    if (r.left >= r.right || r.top >= r.bottom) return false;
    *out = r;
    return true;
}

}  // namespace

// ==== Frame ====================================================================================

int32_t ShadowDevice::BeginScene() {
    // Logging comes before the injected failure and the state check, so a forced failure is still
    // logged and leaves inScene as it was.
    if (logging) Log("BeginScene", "");
    int32_t fail;
    if (ShouldFail("BeginScene", &fail)) return fail;
    // Nested scenes are rejected.
    if (inScene) return kErrInvalidCall;
    inScene = true;
    return kOk;
}

int32_t ShadowDevice::EndScene() {
    if (logging) Log("EndScene", "");
    int32_t fail;
    if (ShouldFail("EndScene", &fail)) return fail;
    // EndScene without a matching BeginScene is rejected. The backend hears of the scene end only
    // after the flag is cleared.
    if (!inScene) return kErrInvalidCall;
    inScene = false;
    BackendSceneEnded();
    return kOk;
}

// Every argument check runs even on a device whose condition is not Ok, so bad calls fail the same
// way in every condition.
int32_t ShadowDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color,
                            float z, uint32_t stencil) {
    if (logging) Log("Clear", Args(rectCount, rects, flags, Hex{color}, z, stencil));
    int32_t fail;
    if (ShouldFail("Clear", &fail)) return fail;
    // A rect count of 0 means the whole target, which reaches the backend as an empty vector.
    if (rectCount > 0 && !rects) return kErrInvalidCall;
    if (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) return kErrInvalidCall;
    // Depth or stencil clears need a depth surface bound with the render target.
    if ((flags & (kClearZBuffer | kClearStencil)) && !depthEnabled) return kErrInvalidCall;
    if (flags & kClearStencil) return kErrInvalidCall;  // D16 and D32 hold no stencil
    // On a device whose condition is not Ok, nothing is cleared but the call still succeeds.
    if (condition != DeviceCondition::Ok) return kOk;
    std::vector<Rect> clipped;
    const uint32_t w = renderTarget->desc.width;
    const uint32_t h = renderTarget->desc.height;
    for (uint32_t i = 0; i < rectCount; ++i) {
        Rect r;
        if (ClipRect(rects[i], w, h, &r)) clipped.push_back(r);
    }
    // When every given rect clips away, the backend must not be called, because an empty vector
    // would tell it to clear the whole target.
    if (rectCount > 0 && clipped.empty()) return kOk;
    // Depth is clamped into [0, 1], so 1.5 arrives as 1.
    return BackendClear(clipped, flags, color, std::clamp(z, 0.0f, 1.0f), stencil);
}

// The default clear writes only the colour of the target's CPU bytes. It ignores depth and
// stencil, and it does nothing when the target has no CPU bytes.
int32_t ShadowDevice::BackendClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color,
                                   float, uint32_t) {
    if (!(flags & kClearTarget)) return kOk;
    SurfaceImpl* target = renderTarget;
    uint8_t* bytes = target->CpuBytes();
    if (!bytes) return kOk;
    const Format format = target->desc.format;
    // The colour is packed into the target format once, then stored into each texel.
    const uint32_t texel = PackArgb(format, color);
    const uint32_t bpp = FormatBytes(format);
    const uint32_t pitch = target->CpuPitch();
    std::vector<Rect> all = rects;
    if (all.empty()) {
        all.push_back(Rect{0, 0, static_cast<int32_t>(target->desc.width), static_cast<int32_t>(target->desc.height)});
    }
    for (const Rect& r : all) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            uint8_t* row = bytes + static_cast<size_t>(y) * pitch;
            for (int32_t x = r.left; x < r.right; ++x) StoreTexel(format, row + static_cast<size_t>(x) * bpp, texel);
        }
    }
    // A target that is a texture level marks that level and the texture dirty, so that the newer
    // CPU bytes are seen as such.
    if (target->texture) {
        target->texture->levels[target->level].dirty = true;
        target->texture->anyDirty = true;
    }
    return kOk;
}

int32_t ShadowDevice::Present() {
    if (logging) Log("Present", "");
    int32_t fail;
    if (ShouldFail("Present", &fail)) return fail;
    // Unlike Clear, CopyRects and the draws, Present reports kErrDeviceLost when the condition is
    // not Ok.
    if (condition != DeviceCondition::Ok) return kErrDeviceLost;
    return BackendPresent();
}

// ==== Surface copies ===========================================================================

int32_t ShadowDevice::CopyRects(Surface* source, const Rect* sourceRects, uint32_t rectCount,
                                Surface* destination, const Point* destPoints) {
    if (logging) Log("CopyRects", Args(source, rectCount, destination));
    int32_t fail;
    if (ShouldFail("CopyRects", &fail)) return fail;
    // Both surfaces must belong to this device and must differ.
    if (!OwnsResource(source) || !OwnsResource(destination) || source == destination) return kErrInvalidCall;
    auto* src = static_cast<SurfaceImpl*>(source);
    auto* dst = static_cast<SurfaceImpl*>(destination);
    if (src->surfaceKind == SurfaceKind::DepthStencil || dst->surfaceKind == SurfaceKind::DepthStencil) {
        return kErrInvalidCall;
    }
    // The formats must match, because rows are copied byte for byte without conversion. The
    // destination must not be multisampled.
    if (src->desc.format != dst->desc.format) return kErrInvalidCall;
    if (dst->desc.multiSampleType != kMultiSampleNone) return kErrInvalidCall;
    std::vector<Rect> rects;
    std::vector<Point> points;
    // With no rects, the whole source is copied to destPoints[0], or to the origin when no points
    // are given.
    if (rectCount == 0 || !sourceRects) {
        rects.push_back(Rect{0, 0, static_cast<int32_t>(src->desc.width), static_cast<int32_t>(src->desc.height)});
        points.push_back(destPoints ? destPoints[0] : Point{});
    } else {
        for (uint32_t i = 0; i < rectCount; ++i) {
            rects.push_back(sourceRects[i]);
            // Without destination points, each rect lands at its own position in the destination.
            points.push_back(destPoints ? destPoints[i] : Point{sourceRects[i].left, sourceRects[i].top});
        }
    }
    // Every rect is checked before anything is copied, so one bad rect copies nothing. For
    // example, {0,0,64,64} sent to (32,32) on a 64x64 destination gives {32,32,96,96} and is
    // rejected.
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (!RectInside(r, src->desc.width, src->desc.height)) return kErrInvalidCall;
        const Rect d{points[i].x, points[i].y, points[i].x + (r.right - r.left), points[i].y + (r.bottom - r.top)};
        if (!RectInside(d, dst->desc.width, dst->desc.height)) return kErrInvalidCall;
    }
    // The checks have passed, but a device whose condition is not Ok copies nothing and still
    // reports success.
    if (condition != DeviceCondition::Ok) return kOk;
    return BackendCopyRects(src, dst, rects, points);
}

int32_t ShadowDevice::BackendCopyRects(SurfaceImpl* src, SurfaceImpl* dst, const std::vector<Rect>& srcRects,
                                       const std::vector<Point>& dstPoints) {
    const uint8_t* from = src->CpuBytes();
    uint8_t* to = dst->CpuBytes();
    // A surface without CPU bytes cannot take part in the default copy.
    if (!from || !to) return kErrInvalidCall;
    const uint32_t bpp = FormatBytes(src->desc.format);
    for (size_t i = 0; i < srcRects.size(); ++i) {
        const Rect& r = srcRects[i];
        const size_t rowBytes = static_cast<size_t>(r.right - r.left) * bpp;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            // Source row y lands on destination row dstPoints[i].y + (y - r.top). Each row is
            // rowBytes long and starts at column dstPoints[i].x.
            std::memcpy(to + static_cast<size_t>(dstPoints[i].y + (y - r.top)) * dst->CpuPitch() +
                            static_cast<size_t>(dstPoints[i].x) * bpp,
                        from + static_cast<size_t>(y) * src->CpuPitch() + static_cast<size_t>(r.left) * bpp,
                        rowBytes);
        }
    }
    // A texture-level destination is marked dirty, and the backend is told its texture changed.
    if (dst->texture) {
        dst->texture->levels[dst->level].dirty = true;
        dst->texture->anyDirty = true;
        BackendTextureChanged(dst->texture);
    }
    return kOk;
}

// This call is neither logged nor subject to FailCalls. It makes sure CPU bytes exist, lets the
// backend fill them, and then converts them row by row to ARGB.
int32_t ShadowDevice::ReadBackBuffer(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) {
    if (!argb || !width || !height) return kErrInvalidCall;
    SurfaceImpl* surface = backBuffer.get();
    surface->EnsureCpuBytes();
    const int32_t result = BackendReadSurface(surface);
    if (result < 0) return result;
    *width = surface->desc.width;
    *height = surface->desc.height;
    argb->resize(static_cast<size_t>(*width) * *height);
    const Format format = surface->desc.format;
    const uint32_t bpp = FormatBytes(format);
    // The 32-bit formats are ARGB already (X8R8G8B8 with its alpha made opaque): a row at a time.
    const bool argbRows = format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
    // The mask is ORed into each pixel only for X8R8G8B8, whose stored alpha byte is not
    // meaningful.
    const uint32_t opaque = format == Format::X8R8G8B8 ? 0xFF000000u : 0u;
    for (uint32_t y = 0; y < *height; ++y) {
        const uint8_t* row = surface->bytes.data() + static_cast<size_t>(y) * surface->CpuPitch();
        uint32_t* out = argb->data() + static_cast<size_t>(y) * *width;
        if (argbRows) {
            std::memcpy(out, row, static_cast<size_t>(*width) * 4);
            if (opaque != 0) {
                for (uint32_t x = 0; x < *width; ++x) out[x] |= opaque;
            }
            continue;
        }
        // Other formats go through UnpackToArgb one texel at a time.
        for (uint32_t x = 0; x < *width; ++x) out[x] = UnpackToArgb(format, row + static_cast<size_t>(x) * bpp);
    }
    return kOk;
}

// ==== Drawing ==================================================================================

int32_t ShadowDevice::CheckDrawStream(uint32_t* streamVertexCount) {
    // A draw needs a drawable vertex format, a bound stream, and a stride of at least one vertex.
    if (!IsDrawableFvf(state.fvf)) return kErrInvalidCall;
    if (!state.stream) return kErrInvalidCall;
    if (state.stride < FvfVertexSize(state.fvf)) return kErrInvalidCall;
    const uint64_t length = state.stream->bytes.size();
    // The last vertex needs only its own size, not a whole stride.
    const uint32_t size = FvfVertexSize(state.fvf);
    *streamVertexCount = length < size ? 0 : static_cast<uint32_t>((length - size) / state.stride + 1);
    return kOk;
}

// Only the fields both draw kinds share are filled; the callers set the vertex or index range.
DrawRequest ShadowDevice::StreamRequest(PrimitiveType type, uint32_t primitiveCount) const {
    DrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.fvf = state.fvf;
    request.stride = state.stride;
    request.vertices = state.stream;
    return request;
}

int32_t ShadowDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    if (logging) Log("DrawPrimitive", Args(type, startVertex, primitiveCount));
    int32_t fail;
    if (ShouldFail("DrawPrimitive", &fail)) return fail;
    // When PrimitiveVertexCount gives 0 for this type and count, the draw is rejected.
    const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return kErrInvalidCall;
    uint32_t available = 0;
    if (const int32_t check = CheckDrawStream(&available); check < 0) return check;
    // The start is checked first so that available - startVertex cannot wrap. With 6 vertices,
    // start 4 and count 3, 3 > 2 rejects the draw.
    if (startVertex > available || count > available - startVertex) return kErrInvalidCall;
    // Past the checks, a device whose condition is not Ok draws nothing and returns kOk.
    if (condition != DeviceCondition::Ok) return kOk;
    DrawRequest request = StreamRequest(type, primitiveCount);
    request.firstVertex = startVertex;
    request.vertexCount = count;
    return BackendDraw(request);
}

int32_t ShadowDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t startIndex, uint32_t primitiveCount) {
    if (logging) Log("DrawIndexedPrimitive", Args(type, minIndex, vertexCount, startIndex, primitiveCount));
    int32_t fail;
    if (ShouldFail("DrawIndexedPrimitive", &fail)) return fail;
    const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return kErrInvalidCall;
    uint32_t available = 0;
    if (const int32_t check = CheckDrawStream(&available); check < 0) return check;
    IndexBufferImpl* ib = state.indices;
    if (!ib) return kErrInvalidCall;
    const uint32_t indexCount = ib->IndexCount();
    // This is the same wrap-free range check, applied to the index buffer, with count as the
    // number of indices.
    if (startIndex > indexCount || count > indexCount - startIndex) return kErrInvalidCall;
    if (condition != DeviceCondition::Ok) return kOk;

    DrawRequest request = StreamRequest(type, primitiveCount);
    request.indices = ib;
    request.startIndex = startIndex;
    request.indexCount = count;
    request.baseVertex = state.baseVertex;

    const uint64_t base = state.baseVertex;
    // The sum is taken in 64 bits so that baseVertex + maxIndex cannot wrap. MaxIndex covers the
    // whole buffer, not just the drawn range, so the request passes through unchanged only when
    // every index in the buffer fits the stream.
    if (base + ib->MaxIndex() >= available) {
        // Some index reaches past the vertices: keep only the primitives whose indices are all
        // in range, as a list.
        keptIndices.clear();
        // Positions are relative to startIndex. A corner is in range when baseVertex plus its
        // index lies below the stream's vertex count.
        auto inRange = [&](uint32_t i) { return base + ib->IndexAt(startIndex + i) < available; };
        auto index = [&](uint32_t i) { return ib->IndexAt(startIndex + i); };
        PrimitiveType listType = type;
        for (uint32_t p = 0; p < primitiveCount; ++p) {
            uint32_t a = 0;
            uint32_t b = 0;
            uint32_t c = 0;
            uint32_t corners = 3;
            switch (type) {
                case PrimitiveType::PointList: a = p; corners = 1; break;
                case PrimitiveType::LineList: a = 2 * p; b = a + 1; corners = 2; break;
                case PrimitiveType::LineStrip: a = p; b = p + 1; corners = 2; listType = PrimitiveType::LineList; break;
                case PrimitiveType::TriangleList: a = 3 * p; b = a + 1; c = a + 2; break;
                case PrimitiveType::TriangleStrip:
                    // Odd triangles of a strip turn the other way; keep their facing.
                    a = (p & 1) ? p + 1 : p;
                    b = (p & 1) ? p : p + 1;
                    c = p + 2;
                    listType = PrimitiveType::TriangleList;
                    break;
                // Each fan triangle shares the range's first index.
                case PrimitiveType::TriangleFan: a = 0; b = p + 1; c = p + 2; listType = PrimitiveType::TriangleList; break;
            }
            // A primitive with any corner out of range is dropped entirely, and the others stay in
            // order.
            if (!inRange(a) || (corners > 1 && !inRange(b)) || (corners > 2 && !inRange(c))) continue;
            keptIndices.push_back(index(a));
            if (corners > 1) keptIndices.push_back(index(b));
            if (corners > 2) keptIndices.push_back(index(c));
        }
        // When every primitive is dropped, nothing reaches the backend and the draw still
        // succeeds.
        if (keptIndices.empty()) return kOk;
        request.type = listType;
        // keptIndices is a member of the device, so the pointer stays valid through BackendDraw
        // and is refilled by the next indexed draw that has to drop primitives.
        request.keptIndices = &keptIndices;
    }
    return BackendDraw(request);
}

}  // namespace gfx
