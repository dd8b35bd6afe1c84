// Loading and saving by format type, and the application's image-file operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "fixtures/image_fixtures.h"
#include "fixtures/pack_builder.h"
#include "fixtures/temp_dir.h"
#include "image/image.h"
#include "image_test_support.h"

namespace fs = std::filesystem;

namespace {

// JPG gets a 24-bit picture, and every other format an 8-bit one with a gray palette. The 6 by 4
// pattern is then encoded into bytes of the requested format.
std::string SmallPicture(int32_t format) {
    Image image(6, 4, format == kImageFormatJpg ? 24 : 8, kImageFormatBmp);
    if (image.HasPalette()) image.SetGrayPalette();
    FillPattern(image);
    return EncodeBytes(image, format);
}

// The one file below the folder whose name matches, whatever its letter case.
fs::path FindIgnoringCase(const fs::path& folder, const std::string& name) {
    // Both names are lower-cased byte by byte, cast through unsigned char so bytes above 127 are
    // valid input to tolower. Only the folder's direct entries are searched, and an empty path
    // means no folder or no match.
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!fs::exists(folder)) return {};
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string candidate = entry.path().filename().string();
        for (char& c : candidate) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (candidate == lower) return entry.path();
    }
    return {};
}

TEST(ImageDispatch, UnsupportedFormatsLeaveTheImageAsItWas) {
    // Formats 9 and -1 have no decoder, so the calls fail with the unsupported message and the DIB
    // pointer stays the same. Encoding to PCX or to format 8 fails the same way.
    Image image(3, 2, 24, kImageFormatTga);
    const uint8_t* before = image.GetDib();
    const std::string bmp = SmallPicture(kImageFormatBmp);
    EXPECT_FALSE(image.DecodeMemory(bmp.data(), bmp.size(), 9));
    EXPECT_STREQ(image.GetLastError(), "Unsupported operation for this format");
    EXPECT_EQ(image.GetDib(), before);
    EXPECT_FALSE(image.DecodeMemory(bmp.data(), bmp.size(), -1));
    bool ok = true;
    EncodeBytes(image, kImageFormatPcx, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(image.GetLastError(), "Unsupported operation for this format");
    EncodeBytes(image, 8, &ok);
    EXPECT_FALSE(ok);
}

TEST(ImageDispatch, AFailedDecodeKeepsThePreviousPicture) {
    Image image(kImageFormatBmp);
    const std::string bmp = SmallPicture(kImageFormatBmp);
    // Decoding the same BMP bytes as PNG then fails with the PNG error, but keeps the pixel buffer
    // and the 6-pixel width.
    ASSERT_TRUE(image.DecodeMemory(bmp.data(), bmp.size(), kImageFormatBmp));
    const uint8_t* pixels = image.GetDib();
    EXPECT_FALSE(image.DecodeMemory(bmp.data(), bmp.size(), kImageFormatPng));
    EXPECT_STREQ(image.GetLastError(), "Error reading PNG file");
    EXPECT_EQ(image.GetDib(), pixels);
    EXPECT_EQ(image.GetWidth(), 6);
    // Decoding replaces the picture and its format type.
    const std::string tga = SmallPicture(kImageFormatTga);
    ASSERT_TRUE(image.DecodeMemory(tga.data(), tga.size(), kImageFormatTga));
    EXPECT_EQ(image.GetFormatType(), kImageFormatTga);
}

TEST(ImageDispatch, FilesByPath) {
    TempDir dir;
    const fs::path path = dir.Path() / "a.bmp";
    Image image(5, 5, 8, kImageFormatBmp);
    image.SetGrayPalette();
    FillPattern(image);
    // This is a round trip through a file: the saved 8-bit picture loads back with the same
    // palette index at (4,4).
    ASSERT_TRUE(image.Save(path.c_str(), kImageFormatBmp));
    Image loaded(path.c_str(), kImageFormatBmp);
    ASSERT_TRUE(loaded.IsValid());
    EXPECT_EQ(loaded.GetPixelIndex(4, 4), image.GetPixelIndex(4, 4));
    Image other;
    other.SetLastError("kept");
    // A failed load leaves the last error untouched, so "kept" survives.
    EXPECT_FALSE(other.Load((dir.Path() / "missing.bmp").c_str(), kImageFormatBmp));
    EXPECT_STREQ(other.GetLastError(), "kept");
    // A save into a folder that does not exist fails.
    EXPECT_FALSE(other.Save((dir.Path() / "no" / "such" / "folder.bmp").c_str(), kImageFormatBmp));
    const std::u16string widePath = fs::path(path).u16string();
    EXPECT_TRUE(other.LoadWide(widePath.c_str(), kImageFormatBmp));
    EXPECT_TRUE(other.SaveWide((fs::path(dir.Path()) / "b.bmp").u16string().c_str(), kImageFormatBmp));
    // The FILE* constructor reads from an open handle, which the test closes after the image is
    // built.
    FILE* file = std::fopen(path.c_str(), "rb");
    Image fromHandle(file, kImageFormatBmp);
    std::fclose(file);
    EXPECT_TRUE(fromHandle.IsValid());
}

// Members are built in declaration order, so the folders exist before the Application is built and
// outlive it.
class ApplicationImageTest : public ::testing::Test {
protected:
    GameFolders folders;
    Application app;
};

// The extension in the name picks the decoder. photo.jpg.png holds JPG bytes and loads as JPG, so
// the first extension found wins. A name without an extension is read as BMP, and wrong.gif fails
// even though its bytes are PNG. Names match in any case, and the user folder is searched as well
// as the executable's.
TEST_F(ApplicationImageTest, TheNameChoosesTheFormat) {
    const std::string png = SmallPicture(kImageFormatPng);
    const std::string jpg = SmallPicture(kImageFormatJpg);
    const std::string bmp = SmallPicture(kImageFormatBmp);
    folders.WriteExe("DATA/scene.png", png);
    folders.WriteExe("DATA/a.jpeg", jpg);
    folders.WriteExe("DATA/photo.jpg.png", jpg);
    folders.WriteExe("DATA/noext", bmp);
    folders.WriteExe("DATA/wrong.gif", png);
    folders.WriteUser("data/user.tga", SmallPicture(kImageFormatTga));
    struct Case {
        const char* name;
        int32_t format;  // -1: no image
    };
    for (const Case& c : {Case{"scene.png", kImageFormatPng}, Case{"SCENE.png", kImageFormatPng},
                          Case{"a.jpeg", kImageFormatJpg}, Case{"photo.jpg.png", kImageFormatJpg},
                          Case{"noext", kImageFormatBmp}, Case{"user.tga", kImageFormatTga},
                          Case{"wrong.gif", -1}, Case{"missing.png", -1}}) {
        const std::unique_ptr<Image> image = app.LoadImageFile(c.name);
        if (c.format < 0) {
            EXPECT_EQ(image, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->GetFormatType(), c.format) << c.name;
        EXPECT_EQ(image->GetWidth(), 6) << c.name;
    }
    // Null and 300-character names give no image.
    EXPECT_EQ(app.LoadImageFile(nullptr), nullptr);
    EXPECT_EQ(app.LoadImageFile(std::string(300, 'a').c_str()), nullptr);
}

// The pack stores an upper-case entry path, yet the lower-case request finds it: a 7-pixel-wide,
// 8-bit PCX.
TEST_F(ApplicationImageTest, PackEntriesAreRead) {
    PackBuilder builder;
    builder.Add("DATA\\PACKED.PCX", WritePcx(8, 1, Picture{}, MakeIndexedPicture(7, 3, 1, 200)));
    builder.Write(folders.ExeFolder() / "data.grp");
    ASSERT_EQ(app.OpenPack("data.grp"), kStatusOk);
    const std::unique_ptr<Image> image = app.LoadImageFile("packed.pcx");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 7);
    EXPECT_EQ(image->GetBpp(), 8);
}

std::vector<uint8_t> Surface(int32_t width, int32_t height) {
    // The surface has four bytes per pixel, and byte i holds i times 13 modulo 256.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
    return pixels;
}

TEST_F(ApplicationImageTest, SaveBitmapFileWritesByExtension) {
    const std::vector<uint8_t> pixels = Surface(8, 4);
    const BitmapPixels bitmap{8, 4, 32, pixels.data()};
    struct Case {
        const char* name;
        int32_t result;
        std::string magic;
    };
    // Each case checks the result and the leading bytes of the file written to the per-user data
    // folder. PCX and GIF names fail and leave no file.
    for (const Case& c : {Case{"atlas.png", kStatusOk, "BM"}, Case{"font.bmp", kStatusOk, "BM"},
                          Case{"shot.jpg", kStatusOk, "\xFF\xD8"}, Case{"x.tga", kStatusOk, std::string("\0\0\2", 3)},
                          Case{"x.pcx", kStatusFail, ""}, Case{"x.gif", kStatusFail, ""}}) {
        EXPECT_EQ(app.SaveBitmapFile(c.name, &bitmap), c.result) << c.name;
        const fs::path written = FindIgnoringCase(folders.UserDataFolder(), c.name);
        if (c.result != kStatusOk) {
            EXPECT_TRUE(written.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(written.empty()) << c.name;
        const std::string bytes = ReadFileBytes(written);
        EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic) << c.name;
    }
    // The atlas decodes back to the surface's pixels (alpha dropped).
    Image saved(FindIgnoringCase(folders.UserDataFolder(), "atlas.png").c_str(), kImageFormatBmp);
    ASSERT_TRUE(saved.IsValid());
    // The expected colour is the surface's second pixel, bytes 4 to 6, with 0 in the last field.
    EXPECT_EQ(saved.GetPixelColor(1, 3), (RgbQuad{pixels[4], pixels[5], pixels[6], 0}));
    // A null name or a null bitmap is reported as success, and no y.bmp is written.
    EXPECT_EQ(app.SaveBitmapFile(nullptr, &bitmap), kStatusOk);
    EXPECT_EQ(app.SaveBitmapFile("y.bmp", nullptr), kStatusOk);
    EXPECT_TRUE(FindIgnoringCase(folders.UserDataFolder(), "y.bmp").empty());
}

// A save whose name is also a pack entry still lands in the per-user folder and stays.
TEST_F(ApplicationImageTest, SavingOverAPackEntryKeepsTheFile) {
    PackBuilder builder;
    builder.Add("DATA\\ATLAS.BMP", "old");
    builder.Write(folders.ExeFolder() / "data.grp");
    ASSERT_EQ(app.OpenPack("data.grp"), kStatusOk);
    const std::vector<uint8_t> pixels = Surface(4, 4);
    // This time the surface is 16 bits per pixel.
    const BitmapPixels bitmap{4, 4, 16, pixels.data()};
    ASSERT_EQ(app.SaveBitmapFile("atlas.bmp", &bitmap), kStatusOk);
    const fs::path written = FindIgnoringCase(folders.UserDataFolder(), "atlas.bmp");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(ReadFileBytes(written).substr(0, 2), "BM");
    // Nothing else is left behind (no temporary copy of the save).
    size_t files = 0;
    // Counts only regular files in the per-user folder; the saved atlas must be the only one.
    for (const auto& entry : fs::directory_iterator(folders.UserDataFolder())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

}  // namespace
