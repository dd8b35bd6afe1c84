// Rules the generated book's files keep so that a player meets no fault the engine draws as it
// is told: each row reads the written book through the game's own readers (the file layer, the
// book, level, inventory and comic records, the fonts and the pictures) and says what breaks it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_story.h"
#include "fixtures/game_folders.h"
#include "flow/chapter_screen.h"
#include "flow/comic.h"
#include "flow/minigame_titles.h"
#include "image/animation.h"
#include "image/font.h"
#include "image/image.h"
#include "image/texel.h"
#include "image/texture.h"
#include "leveldata/inventory.h"
#include "leveldata/record_io.h"
#include "leveldata/target_object.h"
#include "platform/cp1251.h"
#include "scene/game_world.h"
#include "scene/level.h"

namespace {

struct BookRule {
    const char* name;
    // "" when the rule holds, else what breaks it.
    std::string (*broken)(const std::filesystem::path& data);
};
void PrintTo(const BookRule& rule, std::ostream* out) { *out << rule.name; }

// A game file's bytes through the file layer (packs, then the executable's DATA folder).
std::vector<uint8_t> GameFile(const std::string& name) {
    uint32_t size = 0;
    return g_Application->FileExists(name.c_str()) ? g_Application->LoadWholeFile(name.c_str(), &size) : std::vector<uint8_t>{};
}

// The levels of a book file as the world loads them.
std::vector<std::unique_ptr<Level>> BookLevels(const char* bookFile) {
    const std::vector<uint8_t> bytes = GameFile(bookFile);
    FileReader reader(bytes.data(), bytes.size());
    BookRecord record;
    std::vector<std::unique_ptr<Level>> levels;
    if (!ReadBookRecord(reader, &record)) return levels;
    for (const std::string& path : record.paths) {
        const std::vector<uint8_t> level = GameFile(path);
        levels.push_back(std::make_unique<Level>());
        levels.back()->LoadFrom(level.data(), level.size(), false);
    }
    return levels;
}

// An inventory picture is drawn at its frame's size about its slot's centre: it has to fit the
// 70 x 70 slot.
std::string InventoryPictureOutsideItsSlot(const std::filesystem::path&) {
    std::string broken;
    int32_t pictures = 0;
    for (int32_t book = 0; BookFileName(book) != nullptr; ++book) {
        const std::vector<uint8_t> bytes = GameFile(BookFileName(book));
        FileReader reader(bytes.data(), bytes.size());
        BookRecord record;
        if (!ReadBookRecord(reader, &record)) return std::string(BookFileName(book)) + " cannot be read";
        if (record.hasInventory == 0) continue;
        Inventory inventory;
        inventory.Load(reader);
        for (const auto& item : inventory.Objects) {
            if (item->PictureName.empty()) continue;
            ++pictures;
            // As the inventory loads it, without its textures: the sheet's layout gives the frame.
            const SpriteSheetAnimation sheet(item->PictureName.c_str(), 1, 0, -1, -1, 1, 0, 0);
            const int32_t w = sheet.GetFrameWidth();
            const int32_t h = sheet.GetFrameHeight();
            if (w <= 0 || h <= 0 || w > 70 || h > 70)
                broken += item->PictureName + " is " + std::to_string(w) + "x" + std::to_string(h) + "; ";
        }
    }
    return pictures == 0 ? "no inventory picture" : broken;
}

// The chapter page draws the stamp twice its picture's size over a card: its ink (any pixel
// that is not fully transparent) lies within 30 pixels of the picture's centre.
std::string StampInkFarFromItsCentre(const std::filesystem::path&) {
    std::string level0;
    if (!MipFileTexture::LevelFileNames("data\\menu\\stamp01.png", 0, &level0, nullptr)) return "no stamp file name";
    const std::unique_ptr<Image> image = g_Application->LoadImageFile(level0.c_str());
    if (image == nullptr) return level0 + " cannot be read";
    const texel::ArgbPicture stamp = texel::FromImage(*image);
    if (stamp.width != 128 || stamp.height != 128)
        return "the stamp is " + std::to_string(stamp.width) + "x" + std::to_string(stamp.height) + ", not 128x128";
    int32_t ink = 0;
    int32_t outside = 0;
    float farthest = 0.0f;
    for (int32_t y = 0; y < stamp.height; ++y) {
        for (int32_t x = 0; x < stamp.width; ++x) {
            if ((stamp.At(x, y) >> 24) == 0) continue;
            ++ink;
            const float d = std::hypot(static_cast<float>(x) + 0.5f - 64.0f, static_cast<float>(y) + 0.5f - 64.0f);
            if (d > 30.0f) ++outside;
            farthest = std::max(farthest, d);
        }
    }
    if (ink == 0) return "the stamp has no ink";
    return outside == 0 ? "" : std::to_string(outside) + " pixels of ink beyond 30 px, the farthest at " + std::to_string(farthest);
}

// The greeting measures the player's name in font 0 and draws it in font 4, and option captions
// switch from one to the other under the pointer: the two fonts measure every text alike.
std::string Font4MeasuresUnlikeFont0(const std::filesystem::path&) {
    const Font font0("olietta_01", "olietta_01.dat");
    const Font font4("olietta_add", "olietta_add.dat");
    if (font0.GetTextWidth("W") <= 0) return "font 0 cannot be read";
    std::string broken;
    int32_t differing = 0;
    for (int32_t code = 32; code <= 255; ++code) {
        const std::string text(1, static_cast<char>(code));
        const int32_t w0 = font0.GetTextWidth(text.c_str());
        const int32_t w4 = font4.GetTextWidth(text.c_str());
        const int32_t h0 = font0.GetTextHeight(text.c_str());
        const int32_t h4 = font4.GetTextHeight(text.c_str());
        if (w0 == w4 && h0 == h4) continue;
        if (++differing <= 3)
            broken += "code " + std::to_string(code) + ": " + std::to_string(w4) + "x" + std::to_string(h4) + " against " +
                      std::to_string(w0) + "x" + std::to_string(h0) + "; ";
    }
    return differing == 0 ? "" : broken + std::to_string(differing) + " codes differ";
}

// A comic page stays long enough to read its line: every comic with something to show lasts at
// least 3 seconds (the cover and the openers, empty, end at once).
std::string ComicPageShorterThan3Seconds(const std::filesystem::path& data) {
    std::string broken;
    int32_t pages = 0;
    int32_t shorter = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data / "Komix")) {
        if (entry.path().extension() != ".anm") continue;
        Comic comic(("data\\Komix\\" + entry.path().filename().string()).c_str());
        comic.Load();
        if (comic.GetObjectCount() == 0) continue;
        ++pages;
        if (comic.GetDuration() >= 3.0f) continue;
        if (++shorter <= 3) broken += entry.path().filename().string() + " lasts " + std::to_string(comic.GetDuration()) + " s; ";
    }
    if (pages == 0) return "no comic page";
    return shorter == 0 ? "" : broken + std::to_string(shorter) + " of " + std::to_string(pages) + " pages are shorter";
}

// Step 13 of the tutorial frames the first two cells of a five-entry list: the cabin shows one
// list, of five things.
std::string CabinListNotFiveEntries(const std::filesystem::path&) {
    for (const auto& level : BookLevels(BookFileName(0))) {
        if (level->Name != bookgen::Scene3DName()) continue;
        std::string broken;
        int32_t active = 0;
        for (const auto& list : level->TargetObjects) {
            if (list->Active == 0) continue;
            ++active;
            if (list->Entries.size() != 5) broken += list->Name + " has " + std::to_string(list->Entries.size()) + " entries; ";
        }
        if (active != 1) broken += std::to_string(active) + " lists shown at the start";
        return broken;
    }
    return "the first book has no cabin";
}

// The titles of a book's cards in the game's chapter table, in card order (Windows-1251).
std::vector<std::string> ChapterTitles(int32_t book) {
    const int32_t saved = g_CurrentBook;
    g_CurrentBook = book;
    std::vector<std::string> titles;
    {
        const ChapterScreen page;
        titles.assign(page.sceneTitles.begin(), page.sceneTitles.end());
    }
    g_CurrentBook = saved;
    // The page started the world's page burn: leave the world as it was.
    if (g_GameWorld != nullptr) g_GameWorld->Clear();
    return titles;
}

// The names of the levels the book's file lists, each read from the head of its level file;
// what could not be read is told in `problems`.
std::set<std::string> LevelNames(int32_t book, std::string* problems) {
    std::set<std::string> names;
    const std::vector<uint8_t> bookBytes = GameFile(BookFileName(book));
    FileReader bookReader(bookBytes.data(), bookBytes.size());
    BookRecord record;
    if (!ReadBookRecord(bookReader, &record)) {
        *problems += std::string("book ") + std::to_string(book) + ": \"" + BookFileName(book) + "\" cannot be read; ";
        return names;
    }
    for (const std::string& path : record.paths) {
        const std::vector<uint8_t> levelBytes = GameFile(path);
        FileReader levelReader(levelBytes.data(), levelBytes.size());
        RecordReader read(levelReader);
        std::string name;
        if (levelBytes.empty() || !read(name)) {
            *problems += "level \"" + path + "\" cannot be read; ";
            continue;
        }
        names.insert(name);
    }
    return names;
}

std::string UntitledCards(const std::filesystem::path&) {
    std::string broken;
    size_t cards = 0;
    for (int32_t book = 0; book < bookgen::kBookCount; ++book) {
        const std::set<std::string> levels = LevelNames(book, &broken);
        const std::vector<std::string> titles = ChapterTitles(book);
        cards += titles.size();
        for (const std::string& title : titles) {
            if (levels.count(title) == 0)
                broken += "book " + std::to_string(book) + ": no level is named \"" + cp1251::ToUtf8(title) + "\"; ";
        }
    }
    return cards == 0 ? "the chapter table has no card" : broken;
}

// The thumbnail the mini-game list shows for the shield: the drawn board in small. Its most
// common colour leaves a good part of the picture to the drawing, which holds both paints of the
// pots (each over a share of the picture).
std::string FlatShieldThumbnail(const std::filesystem::path&) {
    const int32_t index = MinigameIndex(bookgen::MinigameTitle().c_str());
    if (index < 0) return "the shield is not in the replay table";
    char gameName[64];
    std::snprintf(gameName, sizeof gameName, "data\\menu\\mg%02i_screen.png", index + 1);
    std::string levelName;
    MipFileTexture::LevelFileNames(gameName, 0, &levelName, nullptr);
    const std::unique_ptr<Image> image = g_Application->LoadImageFile(levelName.c_str());
    if (image == nullptr) return std::string(gameName) + " cannot be read";
    const Image& picture = *image;
    std::map<uint32_t, int32_t> tally;
    int32_t red = 0, blue = 0;
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const RgbQuad c = picture.GetPixelColor(x, y);
            ++tally[static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue];
            red += c.red > 0xA0 && c.green < 0x60 && c.blue < 0x60 ? 1 : 0;
            blue += c.blue > 0xA0 && c.red < 0x60 && c.green < 0x80 ? 1 : 0;
        }
    }
    const int32_t all = picture.GetWidth() * picture.GetHeight();
    int32_t most = 0;
    for (const auto& [colour, count] : tally) most = std::max(most, count);
    std::string broken;
    if (most * 10 > all * 8) broken += "one colour covers " + std::to_string(100 * most / all) + "% of it; ";
    if (red * 50 < all) broken += "the red paint shows on " + std::to_string(red) + " pixels; ";
    if (blue * 50 < all) broken += "the blue paint shows on " + std::to_string(blue) + " pixels; ";
    return broken;
}

// The mini-game list centres each title 2.5 units above its separator's place, at most 25 units
// high: the title's box ends 10 units below the top of the separator's picture. Ink above that
// row crosses the titles.
std::string SeparatorInkAcrossTheTitles(const std::filesystem::path&) {
    std::string level0;
    if (!MipFileTexture::LevelFileNames("data\\menu\\line.png", 0, &level0, nullptr)) return "no separator file name";
    const std::unique_ptr<Image> image = g_Application->LoadImageFile(level0.c_str());
    if (image == nullptr) return level0 + " cannot be read";
    const texel::ArgbPicture line = texel::FromImage(*image);
    if (line.width != 400) return "the separator is " + std::to_string(line.width) + " wide, not 400";
    constexpr int32_t kTitleBoxRows = 10;
    for (int32_t y = 0; y < line.height; ++y) {
        for (int32_t x = 0; x < line.width; ++x) {
            if ((line.At(x, y) >> 24) == 0) continue;
            return y < kTitleBoxRows ? "its ink starts in row " + std::to_string(y) + ", inside the title's box" : "";
        }
    }
    return "the separator has no ink";
}

const BookRule kRules[] = {
    {"InventoryPicturesFitTheirSlots", InventoryPictureOutsideItsSlot},
    {"StampInkWithin30PixelsOfItsCentre", StampInkFarFromItsCentre},
    {"Font4MeasuresAsFont0", Font4MeasuresUnlikeFont0},
    {"ComicPagesLastAtLeast3Seconds", ComicPageShorterThan3Seconds},
    {"CabinListHasFiveEntries", CabinListNotFiveEntries},
    {"EveryChapterTitleNamesALevelOfItsBookSpelledExactly", UntitledCards},
    {"ShieldThumbnailIsDrawnNotOneColour", FlatShieldThumbnail},
    {"MinigameSeparatorInkBelowTheTitles", SeparatorInkAcrossTheTitles},
};

// The book written once into an executable folder of its own, read through an application of
// the suite's own (not started: only its file layer and managers are used).
class FixtureBookRulesTest : public ::testing::TestWithParam<BookRule> {
  protected:
    static void SetUpTestSuite() {
        folders = std::make_unique<GameFolders>();
        written = bookgen::WriteDataFolder(folders->ExeFolder());
        savedApplication = g_Application;
        g_Application = nullptr;
        application = std::make_unique<Application>();
    }
    static void TearDownTestSuite() {
        application.reset();
        g_Application = savedApplication;
        folders.reset();
    }

    static inline std::unique_ptr<GameFolders> folders;
    static inline std::unique_ptr<Application> application;
    static inline Application* savedApplication = nullptr;
    static inline bool written = false;
};

TEST_P(FixtureBookRulesTest, Holds) {
    ASSERT_TRUE(written) << "the book could not be written (DejaVu fonts installed?)";
    EXPECT_EQ(GetParam().broken(folders->ExeFolder() / "DATA"), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(GeneratedBook, FixtureBookRulesTest, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<BookRule>& info) { return std::string(info.param.name); });

}  // namespace
