#pragma once
// Textures: one image held as a device texture, made on demand from its image file (or blank,
// or a render target), released before a device reset and made again on next use.
//
// `Texture` is the plain kind; `MipFileTexture` takes its mip levels from numbered level files
// ("_mm00", "_mm01", ...); `AlphaTexture` also takes each level's alpha from an "_a" file beside
// it. Every kind first tries a raw "_fast" cache of its finished texels.
//
// A texture keeps a CPU copy of level 0 as it was last filled; the per-pixel opacity tests read
// that copy instead of locking the device texture.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

namespace gfx {
class Texture;
class Surface;
}  // namespace gfx
namespace texel {
struct ArgbPicture;
struct Target;
struct FillRules;
}  // namespace texel
class Image;
struct TgaRaw32;

class Texture;

// Called after a creation from a decoded file or a blank creation; its result becomes the
// creation's result. Every caller in the game passes null.
using TextureCreationHook = int32_t (*)(Texture* texture);

// One queued part copy (see Texture::AddPart).
struct TexturePart {
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourceLeft = 0;
    int32_t sourceTop = 0;
    int32_t sourceRight = 0;
    int32_t sourceBottom = 0;
    int32_t destLeft = 0;
    int32_t destTop = 0;
    int32_t destRight = 0;
    int32_t destBottom = 0;
    int32_t skipKey = 0;
};

// Texture kinds, as stored in `Texture::GetKind`.
constexpr int32_t kTextureKindPlain = 0;
constexpr int32_t kTextureKindMipFile = 1;
constexpr int32_t kTextureKindAlpha = 2;

class Texture {
public:
    // name: registry name (upper-cased; null makes "UNKNOWNTEXTURE%03i"). hasFile 0: blank or
    // render-target texture without a file; otherwise the file is `fileName`, or the
    // upper-cased name when `fileName` is null. width/height 0 take the decoded file's size.
    Texture(const char* name, int32_t preload, int32_t releaseLevel, const char* fileName, int32_t hasFile,
            int32_t width, int32_t height, TextureCreationHook creationHook, int32_t forcePowerOfTwo,
            int32_t renderTarget, int32_t unused, int32_t nearestPowerOfTwo);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // ---- Virtual operations, in slot order ----------------------------------------------
    // Called with the file name after every decode; does nothing.
    virtual int32_t Reserved(const char* fileName);
    // Fills the device texture from fileName + "_fast"; kStatusFail when there is no usable
    // cache (the caller then decodes the image).
    virtual int32_t LoadFastCache(const char* fileName);
    // Makes the device texture when there is none; always 0.
    virtual int32_t EnsureLoaded();
    virtual int32_t CreateDeviceTexture();
    // Drops the device objects and the queued parts; sizes, format and flags stay. Always 0.
    virtual int32_t Release();
    // Re-creates the device texture when there is one; 0 and nothing done otherwise.
    virtual int32_t Reload();

    // ---- Device objects ---------------------------------------------------------------------
    // The device texture, made first when there is none (null when that fails).
    gfx::Texture* GetDeviceTexture();
    bool IsLoaded() const { return deviceTexture != nullptr; }
    gfx::Surface* GetRenderTargetSurface();
    // Copies the render-target surface into level 0 of the device texture; always 0.
    int32_t CopyRenderTargetToTexture();

    // ---- Colour key, sizes, coordinates -----------------------------------------------------
    // Takes up the application's colour key, packed in the current surface format.
    int32_t UpdateColorKey();
    float PixelToU(int32_t x) const;
    float PixelToV(int32_t y) const;
    int32_t GetWidth() const { return imageWidth; }
    int32_t GetHeight() const { return imageHeight; }
    int32_t GetBitsPerPixel() const { return bitsPerPixel; }
    int32_t GetSurfaceWidth() const { return static_cast<int32_t>(surfaceDesc.width); }
    int32_t GetSurfaceHeight() const { return static_cast<int32_t>(surfaceDesc.height); }
    gfx::Format GetFormat() const { return surfaceDesc.format; }
    const gfx::SurfaceDesc& GetSurfaceDesc() const { return surfaceDesc; }
    int32_t GetUsedWidth() const { return usedWidth; }
    int32_t GetUsedHeight() const { return usedHeight; }
    bool IsScaledX() const { return scaledX != 0; }
    bool IsScaledY() const { return scaledY != 0; }
    uint32_t GetColorKeyPixel() const { return colorKeyPixel; }
    uint32_t GetColorKeyRgb() const { return colorKeyRgb; }

    // ---- Identity and flags -----------------------------------------------------------------
    const std::string& GetName() const { return name; }
    // Null for a texture without a file.
    const char* GetFileName() const { return hasFileName ? fileName.c_str() : nullptr; }
    int32_t GetKind() const { return kind; }
    int32_t GetPreload() const { return preload; }
    void SetPreload(int32_t flag) { preload = flag; }
    int32_t GetReleaseLevel() const { return releaseLevel; }
    bool IsRenderTarget() const { return isRenderTarget != 0; }
    bool GetForcePowerOfTwo() const { return forcePowerOfTwo != 0; }
    bool GetNearestPowerOfTwo() const { return nearestPowerOfTwo != 0; }

    // Writes the surface's colours to an image file (format by the name's extension) through
    // Application::SaveBitmapFile; nothing when there is no device texture. Always 0.
    int32_t SaveToFile(const char* fileName);

    // ---- Per-pixel opacity tests (image pixel coordinates, origin top-left) ----------------
    bool IsPixelOpaque(int32_t x, int32_t y);
    // True when a texel in the square of half-size r around (x, y), limited to the rectangle
    // (image pixels, right and bottom exclusive) when one is given, is opaque.
    bool IsAreaOpaque(float x, float y, float r, const gfx::Rect* rect);

    // ---- Surface operations (the game itself does not call these) ---------------------------
    int32_t SetSize(int32_t width, int32_t height);
    // colour: 0x00BBGGRR; rect null fills the whole surface.
    int32_t FillRect(uint32_t colour, const gfx::Rect* rect, uint8_t alpha);
    int32_t Tint(float fraction, uint8_t red, uint8_t green, uint8_t blue, float lightnessFactor);
    int32_t BlendStretched(const gfx::Rect* destRect, Texture* source, const gfx::Rect* sourceRect);
    int32_t CopyStretched(const gfx::Rect* destRect, Texture* source, const gfx::Rect* sourceRect, int32_t skipKey);
    int32_t CopyTinted(int32_t x, int32_t y, Texture* source, const gfx::Rect* sourceRect, int32_t skipKey,
                       uint32_t colour);
    int32_t CopyRect(int32_t x, int32_t y, Texture* source, const gfx::Rect* sourceRect, int32_t skipKey);
    bool HasPartSource() const { return partSource != nullptr; }
    int32_t SetPartSource(Texture* source);
    int32_t AddPart(int32_t x, int32_t y, const gfx::Rect* sourceRect, int32_t skipKey);
    int32_t ApplyParts();
    size_t GetPartCount() const { return parts.size(); }

    // ---- CPU copy of level 0 ----------------------------------------------------------------
    // Lock level 0 of the device texture whole for writing; UnlockLevel0 takes the written
    // texels into the CPU copy and unlocks. Whoever draws into a texture goes through these.
    int32_t LockLevel0(gfx::LockedRect* locked);
    int32_t UnlockLevel0();
    // The texels of level 0 as last written, rows top first, `GetCpuPitch` bytes apart, in the
    // surface format; empty when the texture holds none.
    const std::vector<uint8_t>& GetCpuPixels() const { return cpuPixels; }
    int32_t GetCpuPitch() const { return cpuPitch; }
    // Reads one texel of the CPU copy as a 32-bit value (16- and 24-bit texels zero-extended);
    // false outside the copy.
    bool ReadCpuTexel(int32_t x, int32_t y, uint32_t* value) const;

    // The "UnknownTexture%03i" counter (tests reset it).
    static void ResetUnnamedCounter(int32_t value = 0);

protected:
    // Format choice of every creation: usage, pool, format, bits per pixel, colour key; clears
    // the scale flags.
    void ChooseFormat(bool renderTarget);
    // Surface-size rules: W x H give the surface size in `surfaceDesc`, `usedWidth`/`usedHeight`
    // and the scale flags.
    void ApplySurfaceSize(int32_t width, int32_t height);
    // CreateTexture with the chosen format, usage and pool and the surface size.
    int32_t CreateSurfaceTexture(uint32_t levels);
    // Sizes the surface for a decoded picture (its size unless one was asked for) and creates the
    // device texture; a failure leaves none.
    int32_t CreateForImage(const Image& image, uint32_t levels);
    int32_t CreateForSize(int32_t pictureWidth, int32_t pictureHeight, uint32_t levels);
    // Copies a freshly written level 0 into the CPU copy (before it is unlocked).
    void CaptureLevel0(const gfx::LockedRect& locked, uint32_t width, uint32_t height);
    // Writes a decoded picture into level `level` (width x height) of the device texture by the
    // texture's scale flags, outside fill and colour key; level 0 is kept as the CPU copy too.
    // The lock's result.
    int32_t WritePicture(uint32_t level, uint32_t width, uint32_t height, const texel::ArgbPicture& picture);
    // WritePicture(level, width, height, texel::FromImage(image)), without the picture where
    // the fill can take the image's rows as they are.
    int32_t WriteImage(uint32_t level, uint32_t width, uint32_t height, const Image& image);
    // The same for the image a raw 32-bit TGA file's bytes decode into, filled from the bytes.
    int32_t WriteTgaRaw32(uint32_t level, uint32_t width, uint32_t height, const TgaRaw32& tga,
                          const std::vector<uint8_t>& file);
    // Locks the level, fills it with the rules for a picture of the given size, and unlocks it.
    int32_t WriteLevel(uint32_t level, uint32_t width, uint32_t height, int32_t pictureWidth, int32_t pictureHeight,
                       const std::function<void(const texel::Target&, const texel::FillRules&)>& fill);
    void StoreLevel0Desc();

    int32_t isRenderTarget = 0;
    std::unique_ptr<gfx::Texture> deviceTexture;
    std::unique_ptr<gfx::Surface> renderTargetSurface;
    uint32_t colorKeyPixel = 0;
    uint32_t outsideFill = 0;
    uint32_t colorKeyRgb = 0;
    int32_t bitsPerPixel = 0;
    int32_t forcePowerOfTwo = 0;
    Texture* partSource = nullptr;
    std::vector<std::unique_ptr<TexturePart>> parts;
    int32_t kind = kTextureKindPlain;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t scaledX = 0;
    int32_t scaledY = 0;
    int32_t nearestPowerOfTwo = 0;
    int32_t usedWidth = 0;
    int32_t usedHeight = 0;
    std::string name;
    std::string fileName;
    bool hasFileName = false;
    int32_t releaseLevel = 0;
    int32_t preload = 0;
    gfx::SurfaceDesc surfaceDesc;
    TextureCreationHook creationHook = nullptr;

    // Chosen at each creation.
    uint32_t usage = 0;
    gfx::Pool pool = gfx::Pool::Managed;

    std::vector<uint8_t> cpuPixels;
    int32_t cpuPitch = 0;
    gfx::LockedRect heldLock;
};

// A texture whose mip levels come from numbered level files.
class MipFileTexture : public Texture {
public:
    MipFileTexture(const char* name, int32_t levelCount, int32_t preload, int32_t releaseLevel,
                   const char* fileName, int32_t width, int32_t height, TextureCreationHook creationHook,
                   int32_t nearestPowerOfTwo);

    int32_t Reserved(const char* fileName) override;
    int32_t LoadFastCache(const char* fileName) override;
    int32_t CreateDeviceTexture() override;

    // The number of levels filled by the last creation (0 after a refusal).
    int32_t GetLevelCount() const { return levelCount; }
    // How many level files a creation looks for.
    int32_t GetRequestedLevels() const { return requestedLevels; }

    // The level file names for level i: colour "<base>_mm%02i<ext>" and alpha
    // "<base>_mm%02i_a<ext>" of the upper-cased file name; false when the name has none of the
    // image extensions.
    static bool LevelFileNames(const std::string& fileName, int32_t level, std::string* colourName,
                               std::string* alphaName);

protected:
    // Shared by both kinds: decodes the levels (with alpha files when `withAlpha` and the
    // extension is not ".PNG") and fills the chain.
    int32_t CreateFromLevelFiles(bool withAlpha);

    int32_t levelCount = 0;
    int32_t requestedLevels = 0;
};

// A mip-file texture whose alpha comes from an "_a" image beside each level (red channel), or
// from the colour image's own alpha for PNG files.
class AlphaTexture : public MipFileTexture {
public:
    AlphaTexture(const char* name, int32_t levelCount, int32_t preload, int32_t releaseLevel,
                 const char* fileName, int32_t width, int32_t height, TextureCreationHook creationHook,
                 int32_t nearestPowerOfTwo);

    int32_t CreateDeviceTexture() override;
};

// The image extensions the names of level files, animation parts and frames are cut at, in the
// order they are looked for; the first found anywhere in the upper-cased name wins.
// Returns the position of that extension in `upperName` and its text, or npos.
size_t FindImageExtension(const std::string& upperName, std::string* extension);
// ASCII upper-casing of a name (bytes 128-255 stay).
std::string UpperCaseName(const char* text);
