// The raw "_fast" caches of finished texels: every size and count is checked against the bytes
// the file holds before anything is created, and a cache that cannot be used leaves no device
// texture behind, so the image is decoded instead.

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "image/texel.h"
#include "image/texture.h"
#include "platform/gfx_device.h"

namespace {

// An open cache file, closed through the file layer.
class CacheFile {
public:
    // Opens the name in binary read mode through the application's file layer. The stream stays
    // null when there is no application or the open fails, so callers must check Get().
    explicit CacheFile(const std::string& name) {
        if (g_Application != nullptr) stream = g_Application->OpenFile(name.c_str(), "rb", 0);
    }
    // Closes only a stream that was opened, and only while the application is still there to close
    // it.
    ~CacheFile() {
        if (stream != nullptr && g_Application != nullptr) g_Application->CloseFile(stream);
    }
    // Copying is removed so that exactly one object owns, and closes, each stream.
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;
    FILE* Get() const { return stream; }

private:
    FILE* stream = nullptr;
};

// The texels of one level (or of the plain cache) as read from the file.
struct CachedLevel {
    // Read straight from the file. Callers reject values below 1 before any pixels are read.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;  // width * height pixels, bytes blue, green, red, alpha
};

// The copy length is the byte vector's size, not the picture's size. So bytes must hold the width
// * height four-byte texels that ReadLevelPixels reads for exactly this size.
texel::ArgbPicture ToPicture(const CachedLevel& level) {
    texel::ArgbPicture picture;
    picture.width = level.width;
    picture.height = level.height;
    picture.pixels.resize(static_cast<size_t>(level.width) * static_cast<size_t>(level.height));
    std::memcpy(picture.pixels.data(), level.bytes.data(), level.bytes.size());
    return picture;
}

// Fills a locked level from cached texels: straight copies when the level has the cached size
// (converted for 16- and 24-bit surfaces, and only the part inside the level), the texel fill
// otherwise. No colour-key test: the cached texels are final.
void FillLevel(const texel::Target& target, const CachedLevel& level, bool direct, bool scaledX, bool scaledY) {
    // The copy runs row by row because the surface pitch can be wider than width * 4. The min()
    // limits keep each copy inside both the cached level and the target. Example: a 128x64 cached
    // level into a 64x32 target copies 32 rows of 256 bytes, and each source row starts 512 bytes
    // after the last.
    if (direct && target.bitsPerPixel == 32) {
        const int32_t columns = std::min(level.width, target.width);
        const int32_t rows = std::min(level.height, target.height);
        for (int32_t y = 0; y < rows; ++y) {
            std::memcpy(target.bits + static_cast<ptrdiff_t>(y) * target.pitch,
                        level.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(level.width) * 4,
                        static_cast<size_t>(columns) * 4);
        }
        return;
    }
    // Scaling is asked for only when the level is not direct. A direct level on a 16- or 24-bit
    // surface is therefore converted texel for texel without scaling.
    texel::FillRules rules =
        texel::ScaledRules(!direct && scaledX, !direct && scaledY, level.width, level.height, target);
    rules.outsideFill = 0;
    rules.keyTest = false;
    texel::Fill(target, ToPicture(level), rules);
}

// The size is computed in 64 bits, so a large width and height cannot wrap. It is checked against
// the bytes left in the file before any allocation, which means a bad header never causes a huge
// resize. Example: 1000x1000 needs 4,000,000 bytes.
bool ReadLevelPixels(FileReader& reader, CachedLevel* level) {
    const uint64_t bytes = static_cast<uint64_t>(level->width) * static_cast<uint64_t>(level->height) * 4u;
    if (bytes > reader.Remaining()) return false;
    level->bytes.resize(static_cast<size_t>(bytes));
    return reader.ReadBytes(level->bytes.data(), level->bytes.size());
}

}  // namespace

int32_t Texture::LoadFastCache(const char* file) {
    if (file == nullptr || g_Application == nullptr || g_Application->GetDevice() == nullptr) return kStatusFail;
    CacheFile cache(std::string(file) + "_fast");
    if (cache.Get() == nullptr) return kStatusFail;
    FileReader reader(cache.Get());
    int32_t width = 0, height = 0, storedW = 0, storedH = 0;
    // The header is four int32 values. Only the first two, the image size, drive what follows.
    if (!reader.ReadI32(width) || !reader.ReadI32(height) || !reader.ReadI32(storedW) || !reader.ReadI32(storedH)) {
        return kStatusFail;
    }
    if (width < 1 || height < 1) return kStatusFail;
    // The whole pixel block must be present before a device texture is made. Example: a 256x256
    // cache needs 262,144 bytes after the 16-byte header.
    const uint64_t pixelBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (pixelBytes > reader.Remaining()) return kStatusFail;

    // refuse drops any device texture made here and restores the previous image size. A failed
    // cache then leaves the texture as it was, and the caller goes on to decode the image.
    const int32_t savedImageW = imageWidth;
    const int32_t savedImageH = imageHeight;
    const auto refuse = [&](int32_t result) {
        deviceTexture.reset();
        imageWidth = savedImageW;
        imageHeight = savedImageH;
        return result;
    };
    imageWidth = width;
    imageHeight = height;
    ApplySurfaceSize(width, height);
    // The plain cache holds a single level.
    const int32_t created = CreateSurfaceTexture(1);
    if (created < 0) return refuse(created);
    gfx::LockedRect locked;
    const int32_t lockResult = deviceTexture->LockRect(0, &locked, nullptr, 0);
    if (lockResult < 0) return refuse(lockResult);
    const texel::Target target{static_cast<uint8_t*>(locked.bits), locked.pitch,
                               static_cast<int32_t>(surfaceDesc.width), static_cast<int32_t>(surfaceDesc.height),
                               bitsPerPixel, surfaceDesc.format};
    // Direct means the surface came out at exactly the cached size. Otherwise FillLevel must scale
    // or place the texels.
    const bool direct = target.width == width && target.height == height;
    bool complete = true;
    // Rows are read from the file straight into the locked level at the surface pitch, with no
    // intermediate buffer. The loop stops at the first short read.
    if (direct && bitsPerPixel == 32) {
        // The finished texels go straight into the level.
        for (int32_t y = 0; y < height && complete; ++y) {
            complete = reader.ReadBytes(target.bits + static_cast<ptrdiff_t>(y) * target.pitch,
                                        static_cast<size_t>(width) * 4);
        }
    } else {
        // For other sizes or depths, the texels are buffered first so that FillLevel can convert
        // or scale them.
        CachedLevel level;
        level.width = width;
        level.height = height;
        complete = ReadLevelPixels(reader, &level);
        if (complete) FillLevel(target, level, direct, scaledX != 0, scaledY != 0);
    }
    if (!complete) {
        // The level is unlocked before refuse drops the texture.
        deviceTexture->UnlockRect(0);
        return refuse(kStatusFail);
    }
    // Called while the level is still locked, since it is given the locked rectangle.
    CaptureLevel0(locked, surfaceDesc.width, surfaceDesc.height);
    deviceTexture->UnlockRect(0);
    StoreLevel0Desc();
    return kStatusOk;
}

// Same contract as Texture::LoadFastCache, with a level count in front of the header and one
// size-prefixed block per level.
int32_t MipFileTexture::LoadFastCache(const char* file) {
    if (file == nullptr || g_Application == nullptr || g_Application->GetDevice() == nullptr) return kStatusFail;
    CacheFile cache(std::string(file) + "_fast");
    if (cache.Get() == nullptr) return kStatusFail;
    FileReader reader(cache.Get());
    int32_t count = 0, width = 0, height = 0, storedW = 0, storedH = 0;
    if (!reader.ReadI32(count) || !reader.ReadI32(width) || !reader.ReadI32(height) || !reader.ReadI32(storedW) ||
        !reader.ReadI32(storedH)) {
        return kStatusFail;
    }
    if (width < 1 || height < 1) return kStatusFail;
    // The count must be at least 1 and no more than texel::FullChainLength allows for the image
    // size.
    if (count < 1 || count > texel::FullChainLength(width, height)) return kStatusFail;
    // Every level block must be in the file before anything is made.
    std::vector<CachedLevel> levels(static_cast<size_t>(count));
    for (CachedLevel& level : levels) {
        // Each level carries its own size. A non-positive size or a short pixel block rejects the
        // whole cache.
        if (!reader.ReadI32(level.width) || !reader.ReadI32(level.height)) return kStatusFail;
        if (level.width < 1 || level.height < 1) return kStatusFail;
        if (!ReadLevelPixels(reader, &level)) return kStatusFail;
    }

    const int32_t savedImageW = imageWidth;
    const int32_t savedImageH = imageHeight;
    imageWidth = width;
    imageHeight = height;
    ApplySurfaceSize(width, height);
    const int32_t created = CreateSurfaceTexture(static_cast<uint32_t>(count));
    // This is the only failure path once the levels are read. It restores the texture the same way
    // refuse does in Texture::LoadFastCache.
    if (created < 0) {
        deviceTexture.reset();
        imageWidth = savedImageW;
        imageHeight = savedImageH;
        return created;
    }
    // Direct is judged on level 0 alone and passed to every level. FillLevel's row and column
    // limits keep smaller levels' copies in bounds.
    const bool direct = static_cast<int32_t>(surfaceDesc.width) == width &&
                        static_cast<int32_t>(surfaceDesc.height) == height;
    for (int32_t i = 0; i < count; ++i) {
        gfx::SurfaceDesc desc;
        gfx::LockedRect locked;
        // A level whose description or lock fails is skipped and left as created. The load still
        // reports success.
        if (deviceTexture->GetLevelDesc(static_cast<uint32_t>(i), &desc) < 0) continue;
        if (deviceTexture->LockRect(static_cast<uint32_t>(i), &locked, nullptr, 0) < 0) continue;
        const texel::Target target{static_cast<uint8_t*>(locked.bits), locked.pitch, static_cast<int32_t>(desc.width),
                                   static_cast<int32_t>(desc.height), bitsPerPixel, surfaceDesc.format};
        FillLevel(target, levels[static_cast<size_t>(i)], direct, scaledX != 0, scaledY != 0);
        if (i == 0) CaptureLevel0(locked, desc.width, desc.height);
        deviceTexture->UnlockRect(static_cast<uint32_t>(i));
    }
    // Both counts become the file's level count.
    levelCount = count;
    requestedLevels = count;
    StoreLevel0Desc();
    return kStatusOk;
}
