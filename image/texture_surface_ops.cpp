// Drawing into a texture's level 0: fills, tints and copies between textures. The game itself
// does not call these; sources are read from the source texture's CPU copy.

#include <algorithm>
#include <cmath>

#include "core/colour.h"
#include "core/status.h"
#include "image/texel.h"
#include "image/texture.h"

namespace {

// The rectangle (or the whole surface for null) clipped to width x height; may come out empty.
gfx::Rect ClipToSurface(const gfx::Rect* rect, int32_t width, int32_t height) {
    // Each edge is clamped on its own. Example: {-5, 10, 300, 20} on a 256x256 surface becomes {0,
    // 10, 256, 20}. Inverted edges are not swapped, and IsEmpty catches them.
    gfx::Rect r{0, 0, width, height};
    if (rect != nullptr) r = *rect;
    r.left = std::clamp(r.left, 0, width);
    r.right = std::clamp(r.right, 0, width);
    r.top = std::clamp(r.top, 0, height);
    r.bottom = std::clamp(r.bottom, 0, height);
    return r;
}

bool IsEmpty(const gfx::Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Hue, saturation and lightness on a 0..255 scale; sectors at 0, 85 and 170.
void RgbToHsl(int r, int g, int b, int* h, int* s, int* l) {
    // Example: pure red (255, 0, 0) gives l = 127, s = 255 * 255 / 255 = 255, and h = 0. Pure
    // green gives h = 85 and pure blue gives h = 170. Greys return hue 255 and saturation 0.
    const int maxC = std::max({r, g, b});
    const int minC = std::min({r, g, b});
    *l = (maxC + minC) / 2;
    if (maxC == minC) {
        *h = 255;
        *s = 0;
        return;
    }
    const int delta = maxC - minC;
    *s = *l <= 127 ? delta * 255 / (maxC + minC) : delta * 255 / (510 - maxC - minC);
    float hue = 0.0f;
    if (r == maxC) {
        hue = 42.5f * static_cast<float>(g - b) / static_cast<float>(delta);
    } else if (g == maxC) {
        hue = 85.0f + 42.5f * static_cast<float>(b - r) / static_cast<float>(delta);
    } else {
        hue = 170.0f + 42.5f * static_cast<float>(r - g) / static_cast<float>(delta);
    }
    if (hue < 0.0f) hue += 255.0f;
    *h = std::clamp(static_cast<int>(hue), 0, 255);
    *s = std::clamp(*s, 0, 255);
}

// The hue is wrapped into 0..255. The channel then ramps from n1 to n2 over the first 42.5, holds
// n2 up to 127.5, ramps back down by 170, and stays at n1 beyond that.
float HueToChannel(float n1, float n2, float hue) {
    while (hue < 0.0f) hue += 255.0f;
    while (hue > 255.0f) hue -= 255.0f;
    if (hue < 42.5f) return n1 + (n2 - n1) * hue / 42.5f;
    if (hue < 127.5f) return n2;
    if (hue < 170.0f) return n1 + (n2 - n1) * (170.0f - hue) / 42.5f;
    return n1;
}

// Example: h 0, s 255, l 127 gives m2 = 254 and m1 = 0. Red then reads hue 85, which gives 254.
// Green reads hue 0, which gives 0. Blue reads hue -85, wrapped to 170, which gives 0.
void HslToRgb(int h, int s, int l, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (s == 0) {
        *r = *g = *b = static_cast<uint8_t>(std::clamp(l, 0, 255));
        return;
    }
    const float lf = static_cast<float>(l);
    const float sf = static_cast<float>(s);
    const float m2 = l <= 127 ? lf * (255.0f + sf) / 255.0f : lf + sf - lf * sf / 255.0f;
    const float m1 = 2.0f * lf - m2;
    const auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    *r = channel(HueToChannel(m1, m2, static_cast<float>(h) + 85.0f));
    *g = channel(HueToChannel(m1, m2, static_cast<float>(h)));
    *b = channel(HueToChannel(m1, m2, static_cast<float>(h) - 85.0f));
}

// t of 0 gives a and t of 1 gives b. Values of t outside 0..1 saturate, and the result truncates.
// Example: t 0.5 from 0 to 255 gives 127.
uint8_t LerpChannel(float t, uint8_t a, uint8_t b) {
    float v = static_cast<float>(a) / 255.0f * (1.0f - t) + static_cast<float>(b) / 255.0f * t;
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(v * 255.0f);
}

// A texel of a texture's CPU copy as alpha, red, green, blue; false outside it.
bool ReadTexel(const Texture& texture, int32_t x, int32_t y, uint8_t c[4], uint32_t* raw = nullptr) {
    uint32_t value = 0;
    // The raw value is also handed back so that callers can compare it with the colour key.
    if (!texture.ReadCpuTexel(x, y, &value)) return false;
    if (raw != nullptr) *raw = value;
    texel::Unpack(value, texture.GetBitsPerPixel(), texture.GetFormat(), &c[0], &c[1], &c[2], &c[3]);
    return true;
}

// A bilinear sample of the source at fractional texel (fx, fy) inside the clip rectangle.
void SampleBilinear(const Texture& source, const gfx::Rect& clip, float fx, float fy, uint8_t out[4]) {
    const float x0f = std::floor(fx);
    const float y0f = std::floor(fy);
    const int32_t x0 = std::clamp(static_cast<int32_t>(x0f), clip.left, clip.right - 1);
    const int32_t x1 = std::clamp(static_cast<int32_t>(std::ceil(fx)), clip.left, clip.right - 1);
    const int32_t y0 = std::clamp(static_cast<int32_t>(y0f), clip.top, clip.bottom - 1);
    const int32_t y1 = std::clamp(static_cast<int32_t>(std::ceil(fy)), clip.top, clip.bottom - 1);
    uint8_t c00[4] = {}, c10[4] = {}, c01[4] = {}, c11[4] = {};
    ReadTexel(source, x0, y0, c00);
    ReadTexel(source, x1, y0, c10);
    ReadTexel(source, x0, y1, c01);
    ReadTexel(source, x1, y1, c11);
    BilinearColor(fx - x0f, fy - y0f, c00, c10, c01, c11, out);
}

uint8_t* RowOf(const gfx::LockedRect& locked, int32_t y) {
    // Rows lie pitch bytes apart, and the pitch can exceed width times bytes per texel.
    return static_cast<uint8_t*>(locked.bits) + static_cast<ptrdiff_t>(y) * locked.pitch;
}

}  // namespace

int32_t Texture::SetSize(int32_t width, int32_t height) {
    // File-backed textures keep their size and still report success. Others release their device
    // texture and store the new size.
    if (hasFileName) return kStatusOk;
    Release();
    imageWidth = width;
    imageHeight = height;
    return kStatusOk;
}

int32_t Texture::FillRect(uint32_t colour, const gfx::Rect* rect, uint8_t alpha) {
    const gfx::Rect r = ClipToSurface(rect, GetSurfaceWidth(), GetSurfaceHeight());
    if (IsEmpty(r)) return kStatusFail;
    gfx::LockedRect locked;
    if (LockLevel0(&locked) < 0) return kStatusFail;
    // The colour's low byte is red, the next byte green, and the third blue.
    const uint8_t red = static_cast<uint8_t>(colour);
    const uint8_t green = static_cast<uint8_t>(colour >> 8);
    const uint8_t blue = static_cast<uint8_t>(colour >> 16);
    const uint32_t keyed = texel::Pack(0, red, green, blue, bitsPerPixel, surfaceDesc.format);
    // When the colour packed with alpha 0 equals the colour-key value, that keyed value is written
    // instead. The filled area then stays keyed whatever alpha is given.
    const uint32_t value = keyed == colorKeyPixel ? keyed : texel::Pack(alpha, red, green, blue, bitsPerPixel, surfaceDesc.format);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) texel::WriteRaw(RowOf(locked, y), x, bitsPerPixel, value);
    }
    UnlockLevel0();
    return kStatusOk;
}

int32_t Texture::Tint(float fraction, uint8_t red, uint8_t green, uint8_t blue, float lightnessFactor) {
    gfx::LockedRect locked;
    // Source texels come from the CPU copy, while results go to the locked level, so one pass
    // never reads its own output.
    if (cpuPixels.empty() || LockLevel0(&locked) < 0) return kStatusFail;
    int hue = 0, saturation = 0, lightness = 0;
    RgbToHsl(red, green, blue, &hue, &saturation, &lightness);
    const int32_t width = GetSurfaceWidth();
    const int32_t height = GetSurfaceHeight();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t c[4];
            if (!ReadTexel(*this, x, y, c)) continue;
            int h = 0, s = 0, l = 0;
            RgbToHsl(c[1], c[2], c[3], &h, &s, &l);
            // Each texel keeps its own lightness scaled by lightnessFactor and held within 0..255.
            // It takes the tint colour's hue and saturation, is blended toward that colour by
            // fraction, and keeps its alpha.
            const int newL = std::min(static_cast<int>(static_cast<float>(l) * lightnessFactor), 255);
            uint8_t nr, ng, nb;
            HslToRgb(hue, saturation, std::max(newL, 0), &nr, &ng, &nb);
            const uint32_t value = texel::Pack(c[0], LerpChannel(fraction, c[1], nr), LerpChannel(fraction, c[2], ng),
                                               LerpChannel(fraction, c[3], nb), bitsPerPixel, surfaceDesc.format);
            texel::WriteRaw(RowOf(locked, y), x, bitsPerPixel, value);
        }
    }
    UnlockLevel0();
    return kStatusOk;
}

// Blends the source over this texture using the source alpha. The destination alpha is kept.
// Example: alpha 128, source 255 over destination 0 gives 255 * 128 / 255 = 128.
int32_t Texture::BlendStretched(const gfx::Rect* destRect, Texture* source, const gfx::Rect* sourceRect) {
    if (source == nullptr) return kStatusFail;
    const gfx::Rect d = ClipToSurface(destRect, GetSurfaceWidth(), GetSurfaceHeight());
    const gfx::Rect s = ClipToSurface(sourceRect, source->GetSurfaceWidth(), source->GetSurfaceHeight());
    if (IsEmpty(d) || IsEmpty(s)) return kStatusFail;
    gfx::LockedRect locked;
    if (LockLevel0(&locked) < 0) return kStatusFail;
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const bool stretched = dw != sw || dh != sh;
    for (int32_t y = d.top; y < d.bottom; ++y) {
        uint8_t* row = RowOf(locked, y);
        for (int32_t x = d.left; x < d.right; ++x) {
            uint8_t src[4] = {};
            if (stretched) {
                // Destination positions map linearly into the source rectangle. Example: 200
                // destination columns over 100 source columns put offset 3 at source 1.5.
                const float fx = static_cast<float>(s.left) + static_cast<float>(x - d.left) * sw / dw;
                const float fy = static_cast<float>(s.top) + static_cast<float>(y - d.top) * sh / dh;
                SampleBilinear(*source, s, fx, fy, src);
            } else if (!ReadTexel(*source, s.left + x - d.left, s.top + y - d.top, src)) {
                continue;
            }
            uint8_t dst[4];
            texel::Unpack(texel::ReadRaw(row, x, bitsPerPixel), bitsPerPixel, surfaceDesc.format, &dst[0], &dst[1],
                          &dst[2], &dst[3]);
            const int a = src[0];
            uint8_t out[4] = {dst[0], 0, 0, 0};
            for (int i = 1; i < 4; ++i) out[i] = static_cast<uint8_t>((src[i] * a + dst[i] * (255 - a)) / 255);
            texel::WriteRaw(row, x, bitsPerPixel, texel::Pack(out[0], out[1], out[2], out[3], bitsPerPixel, surfaceDesc.format));
        }
    }
    UnlockLevel0();
    return kStatusOk;
}

int32_t Texture::CopyStretched(const gfx::Rect* destRect, Texture* source, const gfx::Rect* sourceRect, int32_t skipKey) {
    if (source == nullptr) return kStatusFail;
    const gfx::Rect d = ClipToSurface(destRect, GetSurfaceWidth(), GetSurfaceHeight());
    const gfx::Rect s = ClipToSurface(sourceRect, source->GetSurfaceWidth(), source->GetSurfaceHeight());
    if (IsEmpty(d) || IsEmpty(s)) return kStatusFail;
    gfx::LockedRect locked;
    if (LockLevel0(&locked) < 0) return kStatusFail;
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const bool stretched = dw != sw || dh != sh;
    for (int32_t y = d.top; y < d.bottom; ++y) {
        uint8_t* row = RowOf(locked, y);
        for (int32_t x = d.left; x < d.right; ++x) {
            uint8_t c[4] = {};
            // With skipKey, sampling is nearest-texel in integer steps, so the raw value can be
            // compared with the source's colour key. Keyed texels leave the destination unchanged.
            // Example: 200 over 100 columns maps offset 3 to 3 * 100 / 200 = 1.
            if (skipKey != 0) {
                const int32_t sx = s.left + (x - d.left) * sw / dw;
                const int32_t sy = s.top + (y - d.top) * sh / dh;
                uint32_t raw = 0;
                if (!ReadTexel(*source, sx, sy, c, &raw) || raw == source->GetColorKeyPixel()) continue;
            } else if (stretched) {
                const float fx = static_cast<float>(s.left) + static_cast<float>(x - d.left) * sw / dw;
                const float fy = static_cast<float>(s.top) + static_cast<float>(y - d.top) * sh / dh;
                SampleBilinear(*source, s, fx, fy, c);
            } else if (!ReadTexel(*source, s.left + x - d.left, s.top + y - d.top, c)) {
                continue;
            }
            texel::WriteRaw(row, x, bitsPerPixel, texel::Pack(c[0], c[1], c[2], c[3], bitsPerPixel, surfaceDesc.format));
        }
    }
    UnlockLevel0();
    return kStatusOk;
}

int32_t Texture::CopyTinted(int32_t x, int32_t y, Texture* source, const gfx::Rect* sourceRect, int32_t skipKey,
                            uint32_t colour) {
    if (source == nullptr) return kStatusFail;
    // The source is copied at its own size to (x, y). Texels landing outside this surface are
    // skipped one by one.
    const gfx::Rect s = ClipToSurface(sourceRect, source->GetSurfaceWidth(), source->GetSurfaceHeight());
    if (IsEmpty(s)) return kStatusFail;
    gfx::LockedRect locked;
    if (LockLevel0(&locked) < 0) return kStatusFail;
    const float tint[3] = {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 16) & 0xFF) / 255.0f};
    for (int32_t sy = s.top; sy < s.bottom; ++sy) {
        const int32_t dy = y + sy - s.top;
        if (dy < 0 || dy >= GetSurfaceHeight()) continue;
        uint8_t* row = RowOf(locked, dy);
        for (int32_t sx = s.left; sx < s.right; ++sx) {
            const int32_t dx = x + sx - s.left;
            if (dx < 0 || dx >= GetSurfaceWidth()) continue;
            uint8_t c[4];
            uint32_t raw = 0;
            if (!ReadTexel(*source, sx, sy, c, &raw)) continue;
            if (skipKey != 0 && raw == source->GetColorKeyPixel()) continue;
            // Red, green and blue are scaled by the colour's low, middle and high bytes over 255,
            // and alpha is kept. Example: 0x0000FF keeps red and zeroes green and blue.
            for (int i = 0; i < 3; ++i) c[i + 1] = static_cast<uint8_t>(static_cast<float>(c[i + 1]) * tint[i]);
            texel::WriteRaw(row, dx, bitsPerPixel, texel::Pack(c[0], c[1], c[2], c[3], bitsPerPixel, surfaceDesc.format));
        }
    }
    UnlockLevel0();
    return kStatusOk;
}

int32_t Texture::CopyRect(int32_t x, int32_t y, Texture* source, const gfx::Rect* sourceRect, int32_t skipKey) {
    if (source == nullptr) return kStatusFail;
    const gfx::Rect s = ClipToSurface(sourceRect, source->GetSurfaceWidth(), source->GetSurfaceHeight());
    if (IsEmpty(s)) return kStatusFail;
    gfx::LockedRect locked;
    if (LockLevel0(&locked) < 0) return kStatusFail;
    // When the layouts match, raw values are copied unchanged. At 32 bits only the depth has to
    // match, not the format.
    const bool sameLayout = source->GetBitsPerPixel() == bitsPerPixel &&
                            (source->GetFormat() == surfaceDesc.format || bitsPerPixel == 32);
    for (int32_t sy = s.top; sy < s.bottom; ++sy) {
        const int32_t dy = y + sy - s.top;
        if (dy < 0 || dy >= GetSurfaceHeight()) continue;
        uint8_t* row = RowOf(locked, dy);
        for (int32_t sx = s.left; sx < s.right; ++sx) {
            const int32_t dx = x + sx - s.left;
            if (dx < 0 || dx >= GetSurfaceWidth()) continue;
            uint8_t c[4];
            uint32_t raw = 0;
            if (!ReadTexel(*source, sx, sy, c, &raw)) continue;
            if (skipKey != 0 && raw == source->GetColorKeyPixel()) continue;
            texel::WriteRaw(row, dx, bitsPerPixel,
                            sameLayout ? raw : texel::Pack(c[0], c[1], c[2], c[3], bitsPerPixel, surfaceDesc.format));
        }
    }
    UnlockLevel0();
    return kStatusOk;
}

int32_t Texture::SetPartSource(Texture* source) {
    // Pending parts are always discarded, and the source is recorded even when the call fails.
    // Success needs both textures to have, or to be able to make, a device texture.
    parts.clear();
    partSource = source;
    if (source == nullptr) return kStatusFail;
    const bool ready = GetDeviceTexture() != nullptr && source->GetDeviceTexture() != nullptr;
    return ready ? kStatusOk : kStatusFail;
}

int32_t Texture::AddPart(int32_t x, int32_t y, const gfx::Rect* sourceRect, int32_t skipKey) {
    if (partSource == nullptr) return kStatusFail;
    // The source rectangle is clipped to the source surface first, and the destination takes its
    // size. Edges that fall outside this surface then move both rectangles together. Example: x =
    // -3 with a 10-wide source gives source left 3, destination left 0, and width 7.
    gfx::Rect s = ClipToSurface(sourceRect, partSource->GetSurfaceWidth(), partSource->GetSurfaceHeight());
    gfx::Rect d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
    // Clip the destination to this surface and move the source edges with it.
    if (d.left < 0) {
        s.left -= d.left;
        d.left = 0;
    }
    if (d.top < 0) {
        s.top -= d.top;
        d.top = 0;
    }
    if (d.right > GetSurfaceWidth()) {
        s.right -= d.right - GetSurfaceWidth();
        d.right = GetSurfaceWidth();
    }
    if (d.bottom > GetSurfaceHeight()) {
        s.bottom -= d.bottom - GetSurfaceHeight();
        d.bottom = GetSurfaceHeight();
    }
    if (IsEmpty(s) || IsEmpty(d)) return kStatusFail;
    auto part = std::make_unique<TexturePart>();
    part->width = d.right - d.left;
    part->height = d.bottom - d.top;
    part->sourceLeft = s.left;
    part->sourceTop = s.top;
    part->sourceRight = s.right;
    part->sourceBottom = s.bottom;
    part->destLeft = d.left;
    part->destTop = d.top;
    part->destRight = d.right;
    part->destBottom = d.bottom;
    part->skipKey = skipKey;
    parts.push_back(std::move(part));
    return kStatusOk;
}

// All queued parts are drawn under one lock. If the lock fails, the parts are dropped unwritten.
// Either way the queue and source are cleared and kStatusOk is returned.
int32_t Texture::ApplyParts() {
    Texture* source = partSource;
    if (source != nullptr && !parts.empty()) {
        gfx::LockedRect locked;
        if (LockLevel0(&locked) >= 0) {
            for (const auto& part : parts) {
                for (int32_t row = 0; row < part->height; ++row) {
                    uint8_t* out = RowOf(locked, part->destTop + row);
                    for (int32_t col = 0; col < part->width; ++col) {
                        uint8_t c[4];
                        uint32_t raw = 0;
                        if (!ReadTexel(*source, part->sourceLeft + col, part->sourceTop + row, c, &raw)) continue;
                        if (part->skipKey != 0 && raw == source->GetColorKeyPixel()) continue;
                        // Unlike CopyRect, raw values are kept here only when both the depth and
                        // the format match.
                        const bool same = source->GetBitsPerPixel() == bitsPerPixel && source->GetFormat() == surfaceDesc.format;
                        texel::WriteRaw(out, part->destLeft + col, bitsPerPixel,
                                        same ? raw : texel::Pack(c[0], c[1], c[2], c[3], bitsPerPixel, surfaceDesc.format));
                    }
                }
            }
            UnlockLevel0();
        }
    }
    parts.clear();
    partSource = nullptr;
    return kStatusOk;
}
