/*
 * Builds mipmapped textures from a chain of per-level image files named after the base file, and
 * AlphaTexture adds separate alpha images. CreateFromLevelFiles first tries the "_fast" cache.
 * Only if that fails does it load level files in order until one is missing, then create a surface
 * with that many levels. It converts each level's image to ARGB texels, writes them, and then runs
 * the creation hook. requestedLevels bounds how many files are tried, while levelCount ends as the
 * number of levels actually written.
 */
#include <algorithm>
#include <cstdio>

#include "core/application.h"
#include "core/status.h"
#include "image/image.h"
#include "image/texel.h"
#include "image/texture.h"
#include "platform/gfx_device.h"

// The base texture is always file-backed and forced to power-of-two sizes. kind is set after the
// base constructor has run.
MipFileTexture::MipFileTexture(const char* newName, int32_t levels, int32_t preloadFlag, int32_t release,
                               const char* file, int32_t width, int32_t height, TextureCreationHook hook,
                               int32_t nearestPow2)
    : Texture(newName, preloadFlag, release, file, 1, width, height, hook, 1, 0, 0, nearestPow2),
      levelCount(levels),
      requestedLevels(levels) {
    kind = kTextureKindMipFile;
}

AlphaTexture::AlphaTexture(const char* newName, int32_t levels, int32_t preloadFlag, int32_t release,
                           const char* file, int32_t width, int32_t height, TextureCreationHook hook,
                           int32_t nearestPow2)
    : MipFileTexture(newName, levels, preloadFlag, release, file, width, height, hook, nearestPow2) {
    kind = kTextureKindAlpha;
}

int32_t MipFileTexture::Reserved(const char* /*fileName*/) { return kStatusOk; }

// Example: "grass.bmp" at level 2 gives "GRASS_MM02.BMP" and "GRASS_MM02_A.BMP". Both names are
// upper-cased, and the suffix is inserted before the extension. It returns false, leaving both
// outputs untouched, when no image extension is found.
bool MipFileTexture::LevelFileNames(const std::string& file, int32_t level, std::string* colourName,
                                    std::string* alphaName) {
    const std::string upper = UpperCaseName(file.c_str());
    std::string extension;
    const size_t pos = FindImageExtension(upper, &extension);
    if (pos == std::string::npos) return false;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_mm%02i", static_cast<int>(level));
    const std::string stem = upper.substr(0, pos) + suffix;
    if (colourName != nullptr) *colourName = stem + extension;
    if (alphaName != nullptr) *alphaName = stem + "_a" + extension;
    return true;
}

int32_t MipFileTexture::CreateDeviceTexture() { return CreateFromLevelFiles(false); }

int32_t AlphaTexture::CreateDeviceTexture() { return CreateFromLevelFiles(true); }

int32_t MipFileTexture::CreateFromLevelFiles(bool withAlpha) {
    // Any existing device texture is released first, so a failed rebuild leaves none behind.
    if (deviceTexture) Release();
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    if (device == nullptr) return kStatusFail;
    ChooseFormat(false);
    if (!hasFileName) return kStatusFail;
    // A usable cache ends the call at once. The level files are not read, and the creation hook is
    // not run on this path.
    if (LoadFastCache(fileName.c_str()) >= 0) return kStatusOk;
    if (requestedLevels < 1) return kStatusFail;

    std::string extension;
    const bool named = FindImageExtension(UpperCaseName(fileName.c_str()), &extension) != std::string::npos;
    // PNG levels carry their own alpha, so no separate alpha files are loaded for them.
    const bool alphaFiles = withAlpha && extension != ".PNG";
    std::vector<std::unique_ptr<Image>> colours;
    std::vector<std::unique_ptr<Image>> alphas;
    for (int32_t i = 0; named && i < requestedLevels; ++i) {
        std::string colourName;
        std::string alphaName;
        LevelFileNames(fileName, i, &colourName, &alphaName);
        std::unique_ptr<Image> colour = g_Application->LoadImageFile(colourName.c_str());
        // The chain stops at the first missing colour file. A missing alpha file stays null and is
        // still handed to FromColourAndAlpha.
        if (!colour) break;
        colours.push_back(std::move(colour));
        alphas.push_back(alphaFiles ? g_Application->LoadImageFile(alphaName.c_str()) : nullptr);
    }
    const int32_t found = static_cast<int32_t>(colours.size());
    // A single level turns off power-of-two forcing. Any longer chain turns it on.
    forcePowerOfTwo = found == 1 ? 0 : 1;
    if (found == 0) {
        levelCount = 0;
        return kStatusFail;
    }

    int32_t filled = 0;
    int32_t result = CreateForImage(*colours[0], static_cast<uint32_t>(found));
    if (result >= 0) {
        // Only levels both created and found are written. A level whose description or write fails
        // is skipped and not counted in filled.
        const int32_t levels = std::min(static_cast<int32_t>(deviceTexture->GetLevelCount()), found);
        for (int32_t i = 0; i < levels; ++i) {
            gfx::SurfaceDesc desc;
            if (deviceTexture->GetLevelDesc(static_cast<uint32_t>(i), &desc) < 0) continue;
            const Image& colour = *colours[static_cast<size_t>(i)];
            const texel::ArgbPicture picture = alphaFiles
                                                   ? texel::FromColourAndAlpha(colour, alphas[static_cast<size_t>(i)].get())
                                                   : texel::FromImage(colour);
            if (WritePicture(static_cast<uint32_t>(i), desc.width, desc.height, picture) < 0) continue;
            ++filled;
        }
        StoreLevel0Desc();
    }
    Reserved(fileName.c_str());
    colours.clear();
    alphas.clear();
    // levelCount holds the levels actually written, which is 0 when creation failed.
    levelCount = filled;
    // The hook runs only after a successful creation, and its result becomes the return value.
    if (result >= 0 && creationHook != nullptr) result = creationHook(this);
    return result;
}
