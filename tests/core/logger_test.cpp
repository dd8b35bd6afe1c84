/*
 * Tests Logger against a temporary folder from GameFolders, with its clock swapped for a fixed
 * time so date lines can be compared byte for byte. A closed logger writes nothing and creates no
 * file. Open writes a session header and Close appends a closing line. The writers return 0 on a
 * closed log, on a null argument, and on a format or resource type with no name.
 */
#include "core/logger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "fixtures/game_folders.h"

namespace fs = std::filesystem;

namespace {

// tm_year counts from 1900 and tm_mon from 0, so this is 7 March 2010 at 09:05:02, which the log
// prints as 07.03.2010 and 09:05.02.
std::tm March7th2010() {
    std::tm t{};
    t.tm_year = 2010 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 2;
    return t;
}

// The header Open writes: two blank lines, the session line, then the date line.
constexpr char kOpening[] = "\n\nStart new session\nDate - 07.03.2010     Time - 09:05.02\n";

class LoggerTest : public ::testing::Test {
  protected:
    // The clock is set in the constructor so it is in place before any Open writes a date.
    LoggerTest() { logger.SetClock(March7th2010); }

    // Open(nullptr) writes to log.txt in the user folder, which is the file this path names.
    fs::path LogPath() const { return folders.UserFolder() / "log.txt"; }
    std::string Log() const { return ReadFileBytes(LogPath()); }

    GameFolders folders;
    Logger logger;
};

TEST_F(LoggerTest, ClosedLogWritesNothingAndCreatesNoFile) {
    EXPECT_FALSE(logger.IsOpen());
    EXPECT_EQ(logger.WriteLine("MP3 Length:"), 0);
    EXPECT_EQ(logger.WriteFloatLine(12.5f), 0);
    EXPECT_EQ(logger.WriteError(0), 0);
    // Closing a log that was never opened still reports success.
    EXPECT_EQ(logger.Close(), 1);
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(LoggerTest, OpeningWritesTheSessionAndDateLinesOnce) {
    EXPECT_EQ(logger.Open(nullptr), 1);
    EXPECT_TRUE(logger.IsOpen());
    EXPECT_EQ(Log(), kOpening);
    // A second Open while the log is open succeeds without writing another header; after Close,
    // the next Open appends a fresh one.
    EXPECT_EQ(logger.Open(nullptr), 1);
    EXPECT_EQ(Log(), kOpening);

    EXPECT_EQ(logger.Close(), 1);
    EXPECT_EQ(Log(), std::string(kOpening) + "Close session\n");
    EXPECT_EQ(logger.Open(nullptr), 1);
    EXPECT_EQ(Log(), std::string(kOpening) + "Close session\n" + kOpening);
}

TEST_F(LoggerTest, WritersFormatTheirValues) {
    const fs::path path = folders.Root() / "custom.log";
    ASSERT_EQ(logger.Open(path.c_str()), 1);
    // The final comparison starts at this offset so the header is skipped.
    const size_t start = ReadFileBytes(path).size();

    EXPECT_EQ(logger.WriteFloat(2.0f), 1);
    EXPECT_EQ(logger.WriteNewLine(), 1);
    EXPECT_EQ(logger.WriteIntLine(-42), 1);
    EXPECT_EQ(logger.WriteError(0), 1);
    EXPECT_EQ(logger.WriteNewLine(), 1);
    EXPECT_EQ(logger.WriteErrorLine(0x88760869u), 1);
    EXPECT_EQ(logger.WriteErrorLine(0x12345u), 1);
    // Format 31 and resource type 9 have no name: the calls return 0 and add nothing to the file,
    // as the expected text shows.
    EXPECT_EQ(logger.WriteFormatName(31), 0);
    EXPECT_EQ(logger.WriteFormatNameLine(0x31545844u), 1);  // "DXT1"
    EXPECT_EQ(logger.WriteResourceType(9), 0);
    EXPECT_EQ(logger.WriteResourceTypeLine(3), 1);
    SurfaceDescription desc;
    desc.format = 21;
    desc.type = 1;
    desc.width = 256;
    desc.height = 128;
    EXPECT_EQ(logger.WriteSurfaceDescLine(&desc), 1);
    EXPECT_EQ(logger.WriteSurfaceDesc(nullptr), 0);
    EXPECT_EQ(logger.Write(nullptr), 0);
    EXPECT_EQ(logger.WriteDateLine(March7th2010()), 1);

    EXPECT_EQ(ReadFileBytes(path).substr(start),
              "2.00\n"
              "-42\n"
              "ErrorCode: 0x0 [No error occurred.]\n"
              "ErrorCode: 0x88760869 [The device cannot be reset.]\n"
              "ErrorCode: 0x12345 [\n"
              "[DXT1 compression texture format]\n"
              "Texture resource\n"
              "SurfaceDesc: Width - 256; Height - 128; Format - [32-bit A8R8G8B8]; ResourceType - Surface "
              "resource;\n"
              "Date - 07.03.2010     Time - 09:05.02\n");
}

// The missing directories make Open fail and leave the logger closed.
TEST_F(LoggerTest, UnopenablePathFails) {
    EXPECT_EQ(logger.Open((folders.Root() / "no" / "such" / "log.txt").c_str()), 0);
    EXPECT_FALSE(logger.IsOpen());
}

// g_Logger already points at a logger before this test makes one, and a newly constructed Logger
// does not take its place.
TEST(LoggerGlobal, TheStaticLoggerIsPublishedFirst) {
    ASSERT_NE(g_Logger, nullptr);
    Logger second;
    EXPECT_NE(g_Logger, &second);
}

}  // namespace
