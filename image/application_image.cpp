// The application's image-file operations: every picture of the game is read through
// LoadImageFile, and surface copies are saved through SaveBitmapFile. And the image managers.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/image.h"
#include "image/texture_manager.h"

namespace {

// Names are held in 260-byte buffers: longer ones are refused.
constexpr size_t kMaxNameLength = 259;

std::string UpperCase(const char* name) {
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

enum class ImageUse : uint8_t { Load, Save };

// The format an upper-case name asks for by the first of these extensions it holds anywhere, in
// table order; BMP without one. Nothing saves PNG data: a ".PNG" name is saved as BMP.
int32_t FormatOfName(const std::string& name, ImageUse use) {
    struct Extension {
        const char* text;
        int32_t format;
        bool loadOnly;
    };
    static constexpr Extension kExtensions[] = {
        {".JPG", kImageFormatJpg, false}, {".JPEG", kImageFormatJpg, false}, {".GIF", kImageFormatGif, false},
        {".TGA", kImageFormatTga, false}, {".PCX", kImageFormatPcx, false},  {".PNG", kImageFormatPng, true},
    };
    for (const Extension& extension : kExtensions) {
        if (extension.loadOnly && use == ImageUse::Save) continue;
        if (name.find(extension.text) != std::string::npos) return extension.format;
    }
    return kImageFormatBmp;
}

}  // namespace

void Application::CreateImageManagers() {
    textureManager = std::make_unique<TextureManager>();
    fontManager = std::make_unique<FontManager>();
    animationManager = std::make_unique<AnimationManager>();
}

std::vector<uint8_t> Application::LoadImageFileBytes(const char* fileName, int32_t* format) {
    if (fileName == nullptr || std::strlen(fileName) > kMaxNameLength) return {};
    const std::string name = UpperCase(fileName);
    uint32_t size = 0;
    std::vector<uint8_t> data = LoadWholeFile(name.c_str(), &size);
    if (data.empty() || size == 0) return {};
    if (format != nullptr) *format = FormatOfName(name, ImageUse::Load);
    return data;
}

std::unique_ptr<Image> Application::LoadImageFile(const char* fileName) {
    int32_t format = 0;
    const std::vector<uint8_t> data = LoadImageFileBytes(fileName, &format);
    if (data.empty()) return nullptr;
    auto image = std::make_unique<Image>(data.data(), data.size(), format);
    if (!image->IsValid()) return nullptr;
    return image;
}

int32_t Application::SaveBitmapFile(const char* fileName, const BitmapPixels* bitmap) {
    if (fileName == nullptr || bitmap == nullptr) return kStatusOk;
    if (std::strlen(fileName) > kMaxNameLength) return kStatusFail;
    const std::string name = UpperCase(fileName);
    // Written files always go to the per-user DATA folder.
    const std::string path = PerUserDataPath(name.c_str());

    Image image(kImageFormatBmp);
    image.CreateFromBitmap(bitmap);

    int32_t result = kStatusFail;
    if (!path.empty()) {
        // Written beside the target and renamed over it, so a failed save loses nothing.
        const std::string temporary = path + ".tmp";
        if (image.Save(temporary.c_str(), FormatOfName(name, ImageUse::Save)) &&
            std::rename(temporary.c_str(), path.c_str()) == 0) {
            result = kStatusOk;
        } else {
            std::remove(temporary.c_str());
        }
    }
    DeletePackTempFiles();
    return result;
}
