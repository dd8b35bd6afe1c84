// Rules the generated book's files keep for a player, one row each, read from the written DATA
// folder the way the game reads it: the game's own chapter table, book and level records, texture
// file names and image reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/file_reader.h"
#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_story.h"
#include "fixtures/temp_dir.h"
#include "flow/chapter_screen.h"
#include "flow/minigame_titles.h"
#include "image/image.h"
#include "image/texture.h"
#include "leveldata/record_io.h"
#include "platform/cp1251.h"
#include "scene/game_world.h"

namespace {

struct BookRule {
    const char* name;
    std::string (*broken)(const std::filesystem::path& data);
};
// broken() returns "" when the rule holds, else what breaks it. `data` is the book's DATA folder.
void PrintTo(const BookRule& rule, std::ostream* out) { *out << rule.name; }

// ---- Reading the book as the game does ------------------------------------------------------

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The file of a game name ("data\\menu\\x.png", "nemo.tsf") below the DATA folder, each part of
// its path matched without regard to letter case, as the game's file layer finds it; empty when
// there is none.
std::filesystem::path GameFile(const std::filesystem::path& data, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (Lower(name.substr(0, 5)) == "data/") name = name.substr(5);
    std::filesystem::path at = data;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = Lower(name.substr(start, end - start));
        std::error_code error;
        std::filesystem::path found;
        for (const auto& entry : std::filesystem::directory_iterator(at, error)) {
            if (Lower(entry.path().filename().string()) == part) found = entry.path();
        }
        if (found.empty()) return {};
        at = found;
        start = end + 1;
    }
    return at;
}

std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
std::set<std::string> LevelNames(const std::filesystem::path& data, int32_t book, std::string* problems) {
    std::set<std::string> names;
    const std::filesystem::path bookFile = GameFile(data, BookFileName(book));
    const std::vector<uint8_t> bookBytes = Bytes(bookFile);
    FileReader bookReader(bookBytes.data(), bookBytes.size());
    BookRecord record;
    if (bookFile.empty() || !ReadBookRecord(bookReader, &record)) {
        *problems += std::string("book ") + std::to_string(book) + ": \"" + BookFileName(book) + "\" cannot be read; ";
        return names;
    }
    for (const std::string& path : record.paths) {
        const std::vector<uint8_t> levelBytes = Bytes(GameFile(data, path));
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

// ---- The rules ----------------------------------------------------------------------------------

std::string UntitledCards(const std::filesystem::path& data) {
    std::string broken;
    for (int32_t book = 0; book < bookgen::kBookCount; ++book) {
        const std::set<std::string> levels = LevelNames(data, book, &broken);
        for (const std::string& title : ChapterTitles(book)) {
            if (levels.count(title) == 0)
                broken += "book " + std::to_string(book) + ": no level is named \"" + cp1251::ToUtf8(title) + "\"; ";
        }
    }
    return broken;
}

// The thumbnail the mini-game list shows for the shield: the drawn board in small. Its most
// common colour leaves a good part of the picture to the drawing, which holds both paints of the
// pots (each over a share of the picture).
std::string FlatShieldThumbnail(const std::filesystem::path& data) {
    const int32_t index = MinigameIndex(bookgen::MinigameTitle().c_str());
    if (index < 0) return "the shield is not in the replay table";
    char gameName[64];
    std::snprintf(gameName, sizeof gameName, "data\\menu\\mg%02i_screen.png", index + 1);
    std::string levelName;
    MipFileTexture::LevelFileNames(gameName, 0, &levelName, nullptr);
    const std::filesystem::path file = GameFile(data, levelName);
    Image picture;
    if (file.empty() || !picture.Load(file.string().c_str(), kImageFormatPng)) return std::string(gameName) + " cannot be read";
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

const BookRule kRules[] = {
    {"every title of the chapter table names a level of its book, spelled exactly", UntitledCards},
    {"the shield's thumbnail is drawn, not one colour", FlatShieldThumbnail},
};

class FixtureBookRulesTest : public testing::TestWithParam<BookRule> {
  protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        written = bookgen::WriteDataFolder(folder->Path());
    }
    static void TearDownTestSuite() { folder.reset(); }

    static std::unique_ptr<TempDir> folder;
    static bool written;
};
std::unique_ptr<TempDir> FixtureBookRulesTest::folder;
bool FixtureBookRulesTest::written = false;

TEST_P(FixtureBookRulesTest, Holds) {
    ASSERT_TRUE(written) << "the book could not be written (DejaVu fonts installed?)";
    EXPECT_EQ(GetParam().broken(folder->Path() / "DATA"), "");
}

INSTANTIATE_TEST_SUITE_P(GeneratedBook, FixtureBookRulesTest, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<BookRule>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                             }
                             return name;
                         });

}  // namespace
