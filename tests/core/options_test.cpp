/*
 * Tests two parts of the options code: Application::ReadIniString, which looks up a key in one
 * section of an ini file, and GameOptions, which stores nine 32-bit values and applies the cursor
 * choice. The ini tests place files through the GameFolders fixture, beside the executable, in the
 * per-user folder or inside a pack, and then query a fresh Application. The GameOptions tests
 * round-trip bytes through files under the fixture's root and build the expected bytes with Le32
 * and LeFloat. The cursor tests use the process-wide g_Application, whose display counter persists
 * between tests, so they only compare results with where the counter already stands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "core/application.h"
#include "platform/window.h"
#include "core/game_options.h"
#include "fixtures/game_folders.h"
#include "fixtures/pack_builder.h"

namespace fs = std::filesystem;

namespace {

// folders is declared before app, so the folders exist before the Application is built and are
// torn down only after it is gone.
class OptionsIniTest : public ::testing::Test {
  protected:
    GameFolders folders;
    Application app;
};

// The text mixes a comment line, CRLF and bare LF endings, a header with spaces inside and around
// its brackets, the same key in another section, spaces and a tab around '=', double and single
// quotes, an empty value, a non-number, a differently cased key and an unbalanced quote. The cases
// below show what the reader does with each: outer spaces are trimmed, one matching pair of quotes
// is stripped with the spaces inside it kept, and a lone opening quote stays.
const char kOptionsIni[] =
    "; tuning\r\n"
    "[Other]\r\n"
    "UseCurrentPack=7\r\n"
    "  [ options ]  \r\n"
    "UseCurrentPack=1\r\n"
    "CurrentPack = 3 \r\n"
    "Text type index=\"2\"\r\n"
    "Sound pan factor(0-100)=  ' 40 '\r\n"
    "Music max volume(0-1000)=\r\n"
    "Music delay min=abc\r\n"
    "music DELAY max\t=\t25\n"
    "Tutorial_3_BigTextBubble=\"1\r\n"
    "Quoted=\"\"\r\n";

TEST_F(OptionsIniTest, ReadsKeysWithTheProfileRules) {
    folders.WriteExe("DATA/options.ini", kOptionsIni);
    // Each case pairs a key with the exact text expected and what atoi makes of it: " 40 " gives
    // 40 because atoi skips leading spaces, while "abc" and "" give 0.
    struct Case {
        const char* key;
        const char* expected;
        int atoiValue;
    };
    for (const Case& c : {
             Case{"UseCurrentPack", "1", 1},
             Case{"CurrentPack", "3", 3},
             Case{"Text type index", "2", 2},
             Case{"Sound pan factor(0-100)", " 40 ", 40},
             Case{"Music max volume(0-1000)", "", 0},
             Case{"Music delay min", "abc", 0},
             Case{"Music delay max", "25", 25},
             Case{"Tutorial_3_BigTextBubble", "\"1", 0},
             Case{"Quoted", "", 0},
             Case{"Missing key", "", 0},
         }) {
        // "Options" matches the "  [ options ]  " header, so section names ignore case and the
        // spaces in and around the brackets; the value 7 from [Other] must not be returned.
        const char* value = app.ReadIniString("options.ini", "Options", c.key);
        EXPECT_STREQ(value, c.expected) << c.key;
        EXPECT_EQ(std::atoi(value), c.atoiValue) << c.key;
    }
    // File, section and key names all match regardless of case.
    EXPECT_STREQ(app.ReadIniString("OPTIONS.INI", "OTHER", "usecurrentpack"), "7");
    // An unknown section and a null file name both give empty text rather than a null pointer, so
    // callers can pass the result straight to atoi.
    EXPECT_STREQ(app.ReadIniString("options.ini", "Nowhere", "UseCurrentPack"), "");
    EXPECT_STREQ(app.ReadIniString(nullptr, "Options", "UseCurrentPack"), "");
}

// With no options.ini anywhere, every lookup still returns "" and never null.
TEST_F(OptionsIniTest, MissingFileGivesEmptyTextForEveryKey) {
    for (const char* key : {"UseCurrentPack", "CurrentPack", "Music delay min"}) {
        EXPECT_STREQ(app.ReadIniString("options.ini", "Options", key), "") << key;
    }
}

// Every call writes into one shared buffer and returns its address, so a value must be copied
// before the next lookup: first and second point to the same place, and first now reads "2".
TEST_F(OptionsIniTest, SuccessiveCallsShareOneBuffer) {
    folders.WriteExe("DATA/options.ini", "[Options]\nA=first\nB=2\n");
    const char* first = app.ReadIniString("options.ini", "Options", "A");
    EXPECT_STREQ(first, "first");
    const char* second = app.ReadIniString("options.ini", "Options", "B");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "2");
}

// A 400-character value comes back as its first 255 characters only.
TEST_F(OptionsIniTest, LongValuesAreCutTo255Characters) {
    folders.WriteExe("DATA/options.ini", "[Options]\nLong=" + std::string(400, 'v') + "\n");
    EXPECT_EQ(std::string(app.ReadIniString("options.ini", "Options", "Long")), std::string(255, 'v'));
}

// The pack's data\Options.ini wins over the copy beside the executable. It is read through a
// temporary copy; afterwards the entry's extracted marker is 0 again and no file starting with
// "ru" remains in the per-user folder.
TEST_F(OptionsIniTest, PackedFileIsReadFromATemporaryCopyThatIsDeletedAgain) {
    folders.WriteExe("DATA/options.ini", "[Options]\nWhere=beside\n");
    PackBuilder builder;
    builder.Add("data\\Options.ini", "[Options]\r\nWhere=pack\r\n");
    builder.Write(folders.ExeFolder() / "data.grp");
    ASSERT_EQ(app.OpenPack("data.grp"), kStatusOk);
    EXPECT_STREQ(app.ReadIniString("options.ini", "Options", "Where"), "pack");
    EXPECT_EQ(app.MainPack().GetEntry(0)->extracted, 0u);
    for (const auto& entry : fs::directory_iterator(folders.UserFolder())) {
        EXPECT_NE(entry.path().filename().string().rfind("ru", 0), 0u) << entry.path();
    }
}

// With nothing beside the executable or in a pack, the per-user data folder is used, and its
// upper-case name is still found.
TEST_F(OptionsIniTest, PerUserCopyIsReadWhenNoneIsBesideTheExecutable) {
    folders.WriteUser("data/OPTIONS.INI", "[Options]\nWhere=user\n");
    EXPECT_STREQ(app.ReadIniString("options.ini", "Options", "Where"), "user");
}

// ---- GameOptions ----------------------------------------------------------------------------

std::string WriteOptions(const GameOptions& options, const fs::path& path) {
    // GameOptions::Write takes the address of the FILE pointer; the written bytes are read back so
    // callers can compare them.
    FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(options.Write(&out), kStatusOk);
    std::fclose(out);
    return ReadFileBytes(path);
}

// Encodes v as four bytes, least significant first; for example 17 gives the bytes 0x11, 0, 0, 0.
std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// memcpy copies the float's bit pattern without converting it, so the value is encoded the way
// GameOptions stores it.
std::string LeFloat(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}

class GameOptionsTest : public ::testing::Test {
  protected:
    GameFolders folders;
};

// Read falls back to these same volume and brightness defaults for non-finite values, and a short
// file leaves the fields it cannot fill at these values.
TEST_F(GameOptionsTest, DefaultsAreFullScreenWithTheDrawnCursor) {
    GameOptions options;
    EXPECT_EQ(options.lowDetail, 0);
    EXPECT_EQ(options.fullScreen, -1);
    EXPECT_EQ(options.adapter, -1);
    EXPECT_EQ(options.device, -1);
    EXPECT_EQ(options.mode, -1);
    EXPECT_EQ(options.customCursor, 1);
    EXPECT_FLOAT_EQ(options.musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(options.soundVolume, 1.0f);
    EXPECT_FLOAT_EQ(options.brightness, 0.3f);
}

// The file is exactly 36 bytes: fullScreen, adapter, device, mode, musicVolume, soundVolume,
// customCursor, lowDetail and brightness, with no header. Reading the file and writing it out
// again must reproduce it.
TEST_F(GameOptionsTest, WritesTheNineValuesInFileOrderAndReadsThemBackByteForByte) {
    GameOptions options;
    options.fullScreen = 0;
    options.adapter = 1;
    options.device = 2;
    options.mode = 17;
    options.musicVolume = 0.25f;
    options.soundVolume = 0.75f;
    options.customCursor = 0;
    options.lowDetail = 1;
    options.brightness = 0.6f;
    const std::string bytes = WriteOptions(options, folders.Root() / "a.dat");
    EXPECT_EQ(bytes, Le32(0) + Le32(1) + Le32(2) + Le32(17) + LeFloat(0.25f) + LeFloat(0.75f) + Le32(0) +
                         Le32(1) + LeFloat(0.6f));

    GameOptions back;
    FILE* in = std::fopen((folders.Root() / "a.dat").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(back.Read(in), kStatusOk);
    std::fclose(in);
    EXPECT_EQ(WriteOptions(back, folders.Root() / "b.dat"), bytes);
}

// NaN and both infinities are replaced by the defaults, while the integer fields keep the values
// stored in the file.
TEST_F(GameOptionsTest, NonFiniteVolumesAndBrightnessBecomeDefaultsOthersAreKept) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string bytes = Le32(0) + Le32(3) + Le32(4) + Le32(5) + LeFloat(nan) + LeFloat(-inf) + Le32(0) +
                              Le32(0) + LeFloat(inf);
    const fs::path path = folders.Root() / "bad.dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    GameOptions options;
    FILE* in = std::fopen(path.c_str(), "rb");
    options.Read(in);
    std::fclose(in);
    EXPECT_EQ(options.fullScreen, 0);
    EXPECT_EQ(options.adapter, 3);
    EXPECT_EQ(options.mode, 5);
    EXPECT_EQ(options.customCursor, 0);
    EXPECT_FLOAT_EQ(options.musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(options.soundVolume, 1.0f);
    EXPECT_FLOAT_EQ(options.brightness, 0.3f);
}

// Read does no range checking: a volume of 7.5, a negative volume and a lowDetail of 2 all come
// through unchanged.
TEST_F(GameOptionsTest, ValuesOutsideTheirRangeAreKeptAsStored) {
    const std::string bytes = Le32(5) + Le32(9) + Le32(9) + Le32(9) + LeFloat(7.5f) + LeFloat(-2.0f) +
                              Le32(3) + Le32(2) + LeFloat(40.0f);
    const fs::path path = folders.Root() / "odd.dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    GameOptions options;
    FILE* in = std::fopen(path.c_str(), "rb");
    options.Read(in);
    std::fclose(in);
    EXPECT_FLOAT_EQ(options.musicVolume, 7.5f);
    EXPECT_FLOAT_EQ(options.soundVolume, -2.0f);
    EXPECT_FLOAT_EQ(options.brightness, 40.0f);
    EXPECT_EQ(options.lowDetail, 2);
}

// The ten bytes fill fullScreen and adapter. The two bytes left over cannot make up device, so
// device and every later field keep their defaults.
TEST_F(GameOptionsTest, ShortDataKeepsTheFieldsItCannotFill) {
    const fs::path path = folders.Root() / "short.dat";
    const std::string bytes = Le32(0) + Le32(2) + "\x01\x02";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    GameOptions options;
    FILE* in = std::fopen(path.c_str(), "rb");
    options.Read(in);
    std::fclose(in);
    EXPECT_EQ(options.fullScreen, 0);
    EXPECT_EQ(options.adapter, 2);
    EXPECT_EQ(options.device, -1);
    EXPECT_FLOAT_EQ(options.brightness, 0.3f);
}

// Write accepts both a null FILE** and a pointer to a null stream; in both cases it writes nothing
// and returns kStatusOk.
TEST_F(GameOptionsTest, WriteWithoutStreamWritesNothingAndSucceeds) {
    GameOptions options;
    EXPECT_EQ(options.Write(nullptr), kStatusOk);
    FILE* none = nullptr;
    EXPECT_EQ(options.Write(&none), kStatusOk);
}

TEST_F(GameOptionsTest, ReadAppliesTheCursorChoiceEvenWithoutAStream) {
    // One more call in the same direction moves the counter one step further from 0, which
    // tells which side the previous call left it on.
    ASSERT_NE(g_Application, nullptr);
    GameOptions options;  // hides the system cursor
    // Constructing GameOptions with customCursor 1 left the counter at -1 or lower, so one more
    // hide returns -2 or lower. Had the cursor been shown, the hide would have returned -1.
    EXPECT_LE(g_Application->ShowSystemCursor(0), -2);
    options.customCursor = 0;
    // Read applies customCursor even with a null stream; 0 shows the system cursor, so the next
    // show returns at least 1.
    options.Read(nullptr);
    EXPECT_GE(g_Application->ShowSystemCursor(1), 1);
    options.customCursor = 1;
    // Setting customCursor back to 1 and calling Read hides the cursor again.
    options.Read(nullptr);
    EXPECT_LE(g_Application->ShowSystemCursor(0), -2);
}

// CaptureDisplaySettings copies g_Application's four display values into fullScreen, adapter,
// device and mode; they are read back here through GetDisplaySettings.
TEST_F(GameOptionsTest, CaptureDisplaySettingsCopiesTheApplicationsChoice) {
    GameOptions options;
    EXPECT_EQ(options.CaptureDisplaySettings(), kStatusOk);
    int32_t fullScreen = 0, adapter = 0, device = 0, mode = 0;
    g_Application->GetDisplaySettings(&fullScreen, &adapter, &device, &mode);
    EXPECT_EQ(options.fullScreen, fullScreen);
    EXPECT_EQ(options.adapter, adapter);
    EXPECT_EQ(options.device, device);
    EXPECT_EQ(options.mode, mode);
}

TEST(ShowSystemCursor, RepeatedCallsDoNotStack) {
    // The platform's display counter is process-wide: start from wherever it stands.
    ASSERT_NE(g_Application, nullptr);
    const int32_t shown = g_Application->ShowSystemCursor(1);
    EXPECT_GE(shown, 0);
    // While the cursor is shown, each further show raises the count by one.
    EXPECT_EQ(g_Application->ShowSystemCursor(1), shown + 1);
    // Hiding from a shown count jumps straight to -1 instead of counting down from shown+1. In the
    // same way, showing from -2 jumps to 0, so repeated calls never build up a long way from zero.
    EXPECT_EQ(g_Application->ShowSystemCursor(0), -1);
    EXPECT_EQ(g_Application->ShowSystemCursor(0), -2);
    EXPECT_EQ(g_Application->ShowSystemCursor(1), 0);
    EXPECT_TRUE(platform::IsSystemCursorVisible());
}

}  // namespace
