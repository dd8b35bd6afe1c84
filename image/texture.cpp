/*
 * Makes and fills device textures on demand and keeps a CPU copy of level 0. CreateDeviceTexture
 * releases what is held, chooses the format and colour key, sizes the surface, creates the device
 * texture and fills level 0 in one of three ways: from the fast cache, straight from a raw 32-bit
 * TGA file's bytes, or from the decoded image. Every fill goes through WriteLevel, which locks the
 * level, runs the texel fill with the texture's scale flags, outside fill and colour key, and
 * copies level 0 into `cpuPixels` before unlocking. ReadCpuTexel and SaveToFile read only that
 * copy, and Release keeps it, so it outlives a device reset. The unnamed-texture counter is shared
 * by all instances.
 */
#include "image/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/application.h"
#include "core/colour.h"
#include "core/status.h"
#include "image/codec_tga.h"
#include "image/image.h"
#include "image/texel.h"
#include "platform/files.h"
#include "platform/gfx_device.h"

namespace {

// The running number of textures made without a name.
int32_t g_unnamedTextureCount = 0;

// Texture formats in the order the format choice tries them.
constexpr gfx::Format kFormatOrder[] = {
    gfx::Format::A8R8G8B8, gfx::Format::A4R4G4B4, gfx::Format::A1R5G5B5, gfx::Format::A8R3G3B2,
    gfx::Format::X8R8G8B8, gfx::Format::X1R5G5B5, gfx::Format::X4R4G4B4, gfx::Format::R8G8B8,
};

constexpr const char* kImageExtensions[] = {".JPG", ".JPEG", ".GIF", ".PNG", ".TGA", ".PCX", ".BMP"};

}  // namespace

std::string UpperCaseName(const char* text) {
    std::string upper = text != nullptr ? text : "";
    for (char& c : upper) c = platform::AsciiUpper(c);
    return upper;
}

size_t FindImageExtension(const std::string& upperName, std::string* extension) {
    for (const char* ext : kImageExtensions) {
        // The extensions are tried in list order and the first found anywhere wins, not the
        // leftmost one: "X.PNG.JPG" gives ".JPG" at position 5.
        const size_t pos = upperName.find(ext);
        if (pos != std::string::npos) {
            if (extension != nullptr) *extension = ext;
            return pos;
        }
    }
    return std::string::npos;
}

void Texture::ResetUnnamedCounter(int32_t value) { g_unnamedTextureCount = value; }

Texture::Texture(const char* newName, int32_t preloadFlag, int32_t release, const char* file, int32_t hasFile,
                 int32_t width, int32_t height, TextureCreationHook hook, int32_t forcePow2, int32_t renderTarget,
                 int32_t /*unused*/, int32_t nearestPow2)
    : isRenderTarget(renderTarget),
      forcePowerOfTwo(forcePow2),
      imageWidth(width),
      imageHeight(height),
      nearestPowerOfTwo(nearestPow2),
      usedWidth(width),
      usedHeight(height),
      releaseLevel(release),
      preload(preloadFlag),
      creationHook(hook) {
    if (newName != nullptr) {
        name = UpperCaseName(newName);
    } else {
        char generated[32];
        // The counter advances on every unnamed construction; "%03i" pads to at least three
        // digits, so 7 becomes "UNKNOWNTEXTURE007" after upper-casing.
        std::snprintf(generated, sizeof generated, "UnknownTexture%03i", static_cast<int>(g_unnamedTextureCount++));
        name = UpperCaseName(generated);
    }
    if (hasFile != 0) {
        // A null file name falls back to the already upper-cased registry name.
        fileName = file != nullptr ? std::string(file) : name;
        hasFileName = true;
    }
    surfaceDesc.format = gfx::Format::A8R8G8B8;
    // Negative asked sizes are clamped to 0; a blank texture left at 0 then fails creation.
    surfaceDesc.width = static_cast<uint32_t>(std::max(width, 0));
    surfaceDesc.height = static_cast<uint32_t>(std::max(height, 0));
}

// The qualified call runs the base Release, so the device objects and parts are dropped for every
// kind.
Texture::~Texture() { Texture::Release(); }

// ---- Slots ------------------------------------------------------------------------------------

int32_t Texture::Reserved(const char* /*fileName*/) { return kStatusOk; }

int32_t Texture::EnsureLoaded() {
    if (!deviceTexture) CreateDeviceTexture();
    return kStatusOk;
}

int32_t Texture::Release() {
    // Only the queued parts are owned; `partSource` is merely forgotten. `cpuPixels` is kept, so
    // the opacity tests still see the last level 0 while there is no device texture.
    parts.clear();
    partSource = nullptr;
    renderTargetSurface.reset();
    deviceTexture.reset();
    return kStatusOk;
}

int32_t Texture::Reload() {
    // With no device texture there is nothing to re-create; the next use creates it.
    if (!deviceTexture) return kStatusOk;
    Release();
    return CreateDeviceTexture();
}

// ---- Device objects ---------------------------------------------------------------------------

gfx::Texture* Texture::GetDeviceTexture() {
    if (!deviceTexture) CreateDeviceTexture();
    return deviceTexture.get();
}

gfx::Surface* Texture::GetRenderTargetSurface() {
    if (!renderTargetSurface) CreateDeviceTexture();
    return renderTargetSurface.get();
}

int32_t Texture::CopyRenderTargetToTexture() {
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (!renderTargetSurface || !deviceTexture || device == nullptr) return kStatusOk;
    gfx::Surface* level = nullptr;
    if (deviceTexture->GetSurfaceLevel(0, &level) < 0 || level == nullptr) return kStatusOk;
    // Null rectangles and a count of 0 copy the whole surface into level 0; every failure above
    // still reports success.
    device->CopyRects(renderTargetSurface.get(), nullptr, 0, level, nullptr);
    return kStatusOk;
}

// ---- Format, colour key, sizes ----------------------------------------------------------------

int32_t Texture::UpdateColorKey() {
    // Without an application the key is red 255, green 0, blue 255.
    uint8_t r = 255;
    uint8_t g = 0;
    uint8_t b = 255;
    if (g_Application != nullptr) {
        r = g_Application->GetColorKeyRed();
        g = g_Application->GetColorKeyGreen();
        b = g_Application->GetColorKeyBlue();
    }
    // `colorKeyRgb` is 0x00BBGGRR: r 0x12, g 0x34, b 0x56 give 0x00563412.
    colorKeyRgb = static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u + static_cast<uint32_t>(b) * 65536u;
    // The packing follows `bitsPerPixel`, so it must already match the chosen format; ChooseFormat
    // sets it before calling here.
    if (bitsPerPixel == 32) {
        colorKeyPixel = PackColorArgb(0, r, g, b);
    } else if (bitsPerPixel == 24) {
        colorKeyPixel = PackColorRgb(0, r, g, b);
    } else {
        colorKeyPixel = PackColor16(0, r, g, b, static_cast<uint32_t>(surfaceDesc.format));
    }
    outsideFill = 0;
    return kStatusOk;
}

void Texture::ChooseFormat(bool renderTarget) {
    // Render targets live in the default pool; other textures are managed.
    usage = renderTarget ? gfx::kUsageRenderTarget : 0u;
    pool = renderTarget ? gfx::Pool::Default : gfx::Pool::Managed;
    // R5G6B5 is used when there is no application or no format in the list is supported.
    gfx::Format format = gfx::Format::R5G6B5;
    if (renderTarget) {
        format = g_Application != nullptr ? g_Application->GetDisplayFormat() : gfx::Format::A8R8G8B8;
    } else if (g_Application != nullptr) {
        for (gfx::Format candidate : kFormatOrder) {
            if (g_Application->IsFormatSupported(static_cast<uint32_t>(candidate),
                                                static_cast<uint32_t>(gfx::ResourceType::Texture), usage) != 0) {
                format = candidate;
                break;
            }
        }
    }
    bitsPerPixel = GetFormatBitsPerPixel(static_cast<uint32_t>(format));
    surfaceDesc.format = format;
    UpdateColorKey();
    // The scale flags start cleared so that ApplySurfaceSize only ever sets them.
    scaledX = 0;
    scaledY = 0;
}

// Example, with conditional non-power-of-two support on a 32-bit surface and no square rule: a 33
// x 20 image gives w 34 and h 20, raised to 32; neither is a shrink, so the picture is copied 1:1
// with used size 33 x 20 and the rest gets the outside fill.
void Texture::ApplySurfaceSize(int32_t width, int32_t height) {
    const gfx::Caps caps = g_Application != nullptr ? g_Application->GetDeviceCaps() : gfx::Caps{};
    int32_t w = width;
    int32_t h = height;
    // Odd sizes are first rounded up to even.
    if (w % 2 != 0) ++w;
    if (h % 2 != 0) ++h;
    if (forcePowerOfTwo != 0) {
        w = nearestPowerOfTwo != 0 ? NearestPowerOfTwo(w) : NextPowerOfTwo(w);
        h = nearestPowerOfTwo != 0 ? NearestPowerOfTwo(h) : NextPowerOfTwo(h);
    } else if (!((caps.textureCaps & gfx::kTextureCapsNonPow2Conditional) != 0 && bitsPerPixel == 32)) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    if ((caps.textureCaps & gfx::kTextureCapsSquareOnly) != 0) w = h = std::max(w, h);
    if (caps.maxTextureWidth > 0 && w > static_cast<int32_t>(caps.maxTextureWidth)) {
        w = static_cast<int32_t>(caps.maxTextureWidth);
    }
    if (caps.maxTextureHeight > 0 && h > static_cast<int32_t>(caps.maxTextureHeight)) {
        h = static_cast<int32_t>(caps.maxTextureHeight);
    }
    // The 32 minimum is applied after the device maximum, so it wins over a smaller maximum.
    if (w < 32) w = 32;
    if (h < 32) h = 32;
    surfaceDesc.width = static_cast<uint32_t>(w);
    surfaceDesc.height = static_cast<uint32_t>(h);
    usedWidth = w;
    usedHeight = h;
    // An axis is stretched only when the image is larger than the surface or nearest-power-of-two
    // rounding is on; otherwise the image keeps its size in the top-left corner.
    if (imageWidth != w) {
        if (nearestPowerOfTwo != 0 || imageWidth > w) {
            scaledX = 1;
        } else {
            usedWidth = imageWidth;
        }
    }
    if (imageHeight != h) {
        if (nearestPowerOfTwo != 0 || imageHeight > h) {
            scaledY = 1;
        } else {
            usedHeight = imageHeight;
        }
    }
}

int32_t Texture::CreateSurfaceTexture(uint32_t levels) {
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (device == nullptr) return kStatusFail;
    // The CPU copy of an earlier surface is dropped so it cannot outlive the texture it came from.
    cpuPixels.clear();
    cpuPitch = 0;
    return device->CreateTexture(surfaceDesc.width, surfaceDesc.height, levels, usage, surfaceDesc.format, pool,
                                 &deviceTexture);
}

int32_t Texture::CreateForImage(const Image& image, uint32_t levels) {
    return CreateForSize(image.GetWidth(), image.GetHeight(), levels);
}

int32_t Texture::CreateForSize(int32_t pictureWidth, int32_t pictureHeight, uint32_t levels) {
    // A zero asked size takes the picture's and keeps it for later re-creations.
    if (imageWidth == 0) imageWidth = pictureWidth;
    if (imageHeight == 0) imageHeight = pictureHeight;
    ApplySurfaceSize(imageWidth, imageHeight);
    const int32_t result = CreateSurfaceTexture(levels);
    if (result < 0) deviceTexture.reset();
    return result;
}

void Texture::StoreLevel0Desc() {
    gfx::SurfaceDesc desc;
    // The surface description becomes what the device reports for level 0; it stays as it was when
    // that query fails.
    if (deviceTexture && deviceTexture->GetLevelDesc(0, &desc) >= 0) surfaceDesc = desc;
}

float Texture::PixelToU(int32_t x) const {
    if (surfaceDesc.width == 0) return 0.0f;
    // A stretched axis spans the whole surface, so image pixels map over the image size; an
    // unscaled axis sits 1:1, so they map over the surface size (x 33 on a 34-wide surface gives
    // 33/34).
    if (scaledX != 0) return static_cast<float>(x) / static_cast<float>(imageWidth);
    return static_cast<float>(x) / static_cast<float>(surfaceDesc.width);
}

float Texture::PixelToV(int32_t y) const {
    if (surfaceDesc.height == 0) return 0.0f;
    if (scaledY != 0) return static_cast<float>(y) / static_cast<float>(imageHeight);
    return static_cast<float>(y) / static_cast<float>(surfaceDesc.height);
}

// ---- CPU copy ---------------------------------------------------------------------------------

void Texture::CaptureLevel0(const gfx::LockedRect& locked, uint32_t width, uint32_t height) {
    // 34 texels at 16 bits give 68 bytes per row.
    const int32_t rowBytes = static_cast<int32_t>(width) * texel::BytesPerTexel(bitsPerPixel);
    if (locked.bits == nullptr || rowBytes <= 0) {
        cpuPixels.clear();
        cpuPitch = 0;
        return;
    }
    cpuPitch = rowBytes;
    const auto* source = static_cast<const uint8_t*>(locked.bits);
    const size_t total = static_cast<size_t>(rowBytes) * height;
    // When the lock has no row padding, one copy suffices; otherwise rows are copied one by one,
    // dropping the padding so `cpuPitch` is exactly the row bytes.
    if (locked.pitch == rowBytes) {
        cpuPixels.assign(source, source + total);
        return;
    }
    cpuPixels.clear();
    cpuPixels.reserve(total);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source + static_cast<ptrdiff_t>(y) * locked.pitch;
        cpuPixels.insert(cpuPixels.end(), row, row + rowBytes);
    }
}

int32_t Texture::WritePicture(uint32_t level, uint32_t width, uint32_t height,
                              const texel::ArgbPicture& picture) {
    return WriteLevel(level, width, height, picture.width, picture.height,
                      [&](const texel::Target& target, const texel::FillRules& rules) {
                          texel::Fill(target, picture, rules);
                      });
}

int32_t Texture::WriteImage(uint32_t level, uint32_t width, uint32_t height, const Image& image) {
    // An invalid image counts as 0 x 0 for the scale steps.
    const int32_t pictureWidth = image.IsValid() ? std::max(image.GetWidth(), 0) : 0;
    const int32_t pictureHeight = image.IsValid() ? std::max(image.GetHeight(), 0) : 0;
    return WriteLevel(level, width, height, pictureWidth, pictureHeight,
                      [&](const texel::Target& target, const texel::FillRules& rules) {
                          texel::FillFromImage(target, image, rules);
                      });
}

int32_t Texture::WriteTgaRaw32(uint32_t level, uint32_t width, uint32_t height, const TgaRaw32& tga,
                               const std::vector<uint8_t>& file) {
    return WriteLevel(level, width, height, tga.width, tga.height,
                      [&](const texel::Target& target, const texel::FillRules& rules) {
                          // The raw fill refuses anything but an unscaled fill into an aligned
                          // 32-bit level; only then is the file decoded, into a temporary image.
                          if (texel::FillFromTgaRaw32(target, tga, rules)) return;
                          texel::FillFromImage(target, Image(file.data(), file.size(), kImageFormatTga), rules);
                      });
}

int32_t Texture::WriteLevel(uint32_t level, uint32_t width, uint32_t height, int32_t pictureWidth,
                            int32_t pictureHeight,
                            const std::function<void(const texel::Target&, const texel::FillRules&)>& fill) {
    gfx::LockedRect locked;
    // The device texture must exist here, since it is used unchecked; a failed lock returns before
    // any fill.
    const int32_t result = deviceTexture->LockRect(level, &locked, nullptr, 0);
    if (result < 0) return result;
    const texel::Target target{static_cast<uint8_t*>(locked.bits), locked.pitch, static_cast<int32_t>(width),
                               static_cast<int32_t>(height), bitsPerPixel, surfaceDesc.format};
    texel::FillRules rules = texel::ScaledRules(scaledX != 0, scaledY != 0, pictureWidth, pictureHeight, target);
    // The scale steps come from the picture and target sizes; the outside fill and colour key come
    // from the texture, and the key test is always on.
    rules.outsideFill = outsideFill;
    rules.keyTest = true;
    rules.colorKeyPixel = colorKeyPixel;
    fill(target, rules);
    // The level's bits are only valid while locked, so the copy is taken before unlocking.
    if (level == 0) CaptureLevel0(locked, width, height);
    deviceTexture->UnlockRect(level);
    return result;
}

int32_t Texture::LockLevel0(gfx::LockedRect* locked) {
    if (!deviceTexture || locked == nullptr) return kStatusFail;
    const int32_t result = deviceTexture->LockRect(0, locked, nullptr, 0);
    // The lock is remembered for UnlockLevel0 and cleared on failure.
    heldLock = result >= 0 ? *locked : gfx::LockedRect{};
    return result;
}

int32_t Texture::UnlockLevel0() {
    if (!deviceTexture) return kStatusFail;
    gfx::SurfaceDesc desc;
    // The copy is taken at the device's level-0 size; the held lock is forgotten whether or not
    // the copy was made.
    if (heldLock.bits != nullptr && deviceTexture->GetLevelDesc(0, &desc) >= 0) {
        CaptureLevel0(heldLock, desc.width, desc.height);
    }
    heldLock = gfx::LockedRect{};
    return deviceTexture->UnlockRect(0);
}

bool Texture::ReadCpuTexel(int32_t x, int32_t y, uint32_t* value) const {
    if (cpuPixels.empty() || cpuPitch <= 0 || x < 0 || y < 0) return false;
    const int32_t bytes = texel::BytesPerTexel(bitsPerPixel);
    // X is checked against the row bytes: with a 68-byte pitch at 16 bits, x 33 passes (34 × 2 =
    // 68) and x 34 fails (70).
    if (bytes <= 0 || (x + 1) * bytes > cpuPitch) return false;
    const size_t rows = cpuPixels.size() / static_cast<size_t>(cpuPitch);
    if (static_cast<size_t>(y) >= rows) return false;
    *value = texel::ReadRaw(cpuPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(cpuPitch), x,
                            bitsPerPixel);
    return true;
}

// ---- Creation ---------------------------------------------------------------------------------

int32_t Texture::CreateDeviceTexture() {
    // Releasing first also drops the queued parts.
    if (deviceTexture) Release();
    renderTargetSurface.reset();
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (device == nullptr) return kStatusFail;
    ChooseFormat(isRenderTarget != 0);

    int32_t result = kStatusOk;
    if (!hasFileName) {
        // A texture without a file needs a nonzero asked size.
        if (surfaceDesc.width == 0 || surfaceDesc.height == 0) return kStatusFail;
        ApplySurfaceSize(imageWidth, imageHeight);
        if (isRenderTarget != 0) {
            // A failed render-target surface is dropped but the texture is still created.
            if (device->CreateRenderTarget(surfaceDesc.width, surfaceDesc.height, surfaceDesc.format,
                                           g_Application->GetMultiSampleType(), false, &renderTargetSurface) < 0) {
                renderTargetSurface.reset();
            }
        }
        result = CreateSurfaceTexture(1);
        if (result < 0) {
            deviceTexture.reset();
            return result;
        }
        StoreLevel0Desc();
    } else {
        // A usable fast cache ends creation here, without the creation hook.
        if (LoadFastCache(fileName.c_str()) >= 0) return kStatusOk;
        // The loader reports the file's format through this value, which starts as BMP.
        int32_t format = kImageFormatBmp;
        const std::vector<uint8_t> file = g_Application->LoadImageFileBytes(fileName.c_str(), &format);
        // A raw 32-bit TGA fills the level from the file's bytes, without the decoded image.
        TgaRaw32 tga;
        // A raw 32-bit TGA skips decoding; its header size sizes the surface.
        const bool rawTga = format == kImageFormatTga && FindTgaRaw32(file.data(), file.size(), &tga);
        std::unique_ptr<Image> image;
        if (!rawTga && !file.empty()) image = std::make_unique<Image>(file.data(), file.size(), format);
        // An empty or undecodable file returns success with no device texture, so the next
        // GetDeviceTexture tries again.
        if (!rawTga && (!image || !image->IsValid())) return kStatusOk;
        result = rawTga ? CreateForSize(tga.width, tga.height, 1) : CreateForImage(*image, 1);
        if (result >= 0) {
            const int32_t written = rawTga ? WriteTgaRaw32(0, surfaceDesc.width, surfaceDesc.height, tga, file)
                                           : WriteImage(0, surfaceDesc.width, surfaceDesc.height, *image);
            // A failed write becomes the result, but the level description is still stored.
            if (written < 0) result = written;
            StoreLevel0Desc();
        }
        // The decoded image is freed before Reserved and the hook run.
        image.reset();
        Reserved(fileName.c_str());
    }
    // The hook runs only after a successful blank or decoded creation, and its result replaces the
    // creation's.
    if (result >= 0 && creationHook != nullptr) result = creationHook(this);
    return result;
}

// ---- Saving -----------------------------------------------------------------------------------

int32_t Texture::SaveToFile(const char* file) {
    // Saving needs the CPU copy; without it nothing is written.
    if (!deviceTexture || cpuPixels.empty() || g_Application == nullptr) return kStatusOk;
    const int32_t width = static_cast<int32_t>(surfaceDesc.width);
    // Rows come from the CPU copy and the width from the surface; texels ReadCpuTexel rejects stay
    // zero in the zero-filled buffer.
    const int32_t height = static_cast<int32_t>(cpuPixels.size() / static_cast<size_t>(cpuPitch));
    std::vector<uint8_t> bgrx(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t raw = 0;
            if (!ReadCpuTexel(x, y, &raw)) continue;
            uint8_t a, r, g, b;
            texel::Unpack(raw, bitsPerPixel, surfaceDesc.format, &a, &r, &g, &b);
            uint8_t* p = bgrx.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            // The fourth byte is always 0, so alpha is not saved.
            p[3] = 0;
        }
    }
    BitmapPixels bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pitch = width * 4;
    bitmap.bits = bgrx.data();
    g_Application->SaveBitmapFile(file, &bitmap);
    return kStatusOk;
}
