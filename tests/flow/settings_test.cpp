// "settings.dat": the record layouts, reading with its trailer test and bounds, the default
// score records and saving through a temporary file (when the create step and the shut-down
// read and write it: tests/game/create_settings_test.cpp).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/game_options.h"
#include "fixtures/settings_writer.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "tests/flow/settings_env.h"

namespace {

using settingsfix::SettingsFile;

// Writes a record with its Write operation and returns the bytes.
template <typename Record>
std::string Serialised(const Record& record) {
    FILE* stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(record.Write(stream), kStatusOk);
    // The stream starts empty, so the position after Write is the number of bytes written;
    // rewinding then lets the whole record be read back.
    const long size = std::ftell(stream);
    std::rewind(stream);
    std::string bytes(static_cast<size_t>(size), '\0');
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
    std::fclose(stream);
    return bytes;
}

// A profile is 148 fixed bytes plus its name: "abc" gives 151 and "12345" gives 153, and a null
// name writes a zero count in the first four bytes.
TEST(PlayerRecords, SerialiseInTheFileLayout) {
    PlayerProfile abc("abc");
    const std::string bytes = Serialised(abc);
    ASSERT_EQ(bytes.size(), 151u);
    settingsfix::Profile expected;
    expected.name = "abc";
    EXPECT_EQ(bytes, settingsfix::ProfileBytes(expected));
    EXPECT_EQ(Serialised(PlayerProfile("12345")).size(), 153u);
    EXPECT_EQ(Serialised(PlayerProfile(nullptr)).substr(0, 4), std::string(4, '\0'));

    // A default best record is 24 bytes, its fixed size with all three names empty: 12 zero bytes,
    // then 12 bytes of 0xFF.
    const std::string best = Serialised(LevelBestRecord());
    EXPECT_EQ(best, std::string(12, '\0') + std::string(12, '\xFF'));
    LevelBestRecord pairs;
    pairs.value1 = 1;
    pairs.name1 = "a";
    pairs.value2 = 2;
    pairs.name2 = "bb";
    pairs.value3 = 3;
    // Only the first two names are set, so the third pair writes value 3 with an empty name.
    EXPECT_EQ(Serialised(pairs), settingsfix::BestRecordBytes({1, "a", 2, "bb", 3, ""}));
    // A default score is 8 bytes: two little-endian 32-bit words, 0 then 1.
    EXPECT_EQ(Serialised(ScoreRecord()), std::string("\0\0\0\0\x01\0\0\0", 8));
    EXPECT_EQ(PlayerProfile().Write(nullptr), kStatusFail);
}

TEST(PlayerRecords, ReadingRestoresEachField) {
    settingsfix::Profile stored;
    stored.name = "Player";
    stored.finished = 1;
    stored.comicPending = 0;
    stored.chapter = 3;
    stored.tutorialNextStep = -1;
    stored.tutorialLastStep = 13;
    stored.musicVolume = 0.25f;
    stored.soundVolume = 0.75f;
    // Index 27 is the last of the 28 mini-game flags in the layout (the 6 + 2 + 28 words in
    // ANegativeNameCountReadsAsNoName); index 1 checks that the flags between them stay zero.
    stored.minigameSolved[0] = 1;
    stored.minigameSolved[27] = 1;
    // The best record follows the profile in the same buffer, so the profile's Read must stop
    // exactly at its own end for the second Read to find its fields.
    const std::string bytes =
        settingsfix::ProfileBytes(stored) + settingsfix::BestRecordBytes({7, "x", 8, "y", 9, "z"});
    FileReader reader(bytes.data(), bytes.size());
    // The name given to the constructor must be replaced by the stored one, not kept.
    PlayerProfile profile("old name");
    ASSERT_EQ(profile.Read(reader), kStatusOk);
    EXPECT_EQ(profile.Name, "Player");
    EXPECT_EQ(profile.Finished, 1);
    EXPECT_EQ(profile.ComicPending, 0);
    EXPECT_EQ(profile.Chapter, 3);
    EXPECT_EQ(profile.TutorialNextStep, -1);
    EXPECT_EQ(profile.TutorialLastStep, 13);
    EXPECT_FLOAT_EQ(profile.MusicVolume, 0.25f);
    EXPECT_FLOAT_EQ(profile.SoundVolume, 0.75f);
    EXPECT_EQ(profile.MinigameSolved[0], 1);
    EXPECT_EQ(profile.MinigameSolved[1], 0);
    EXPECT_EQ(profile.MinigameSolved[27], 1);
    LevelBestRecord best;
    ASSERT_EQ(best.Read(reader), kStatusOk);
    EXPECT_EQ(best.value1, 7);
    EXPECT_EQ(best.name1, "x");
    EXPECT_EQ(best.value2, 8);
    EXPECT_EQ(best.name2, "y");
    EXPECT_EQ(best.value3, 9);
    EXPECT_EQ(best.name3, "z");
    // AtEnd shows that the two reads consumed the buffer exactly.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(profile.Read(reader), kStatusFail) << "nothing left";
}

TEST(PlayerRecords, AChapterOutsideTheBooksReadsAsTheNearestBook) {
    // Reading clamps the chapter into 0..6: -7 becomes 0, 7 and the largest int32 become 6, and 3
    // stays 3. With ChapterComplete set, AdvanceChapter must then still keep the chapter at most
    // 6.
    for (const auto& [stored, read] :
         {std::pair{-7, 0}, std::pair{7, 6}, std::pair{0x7FFFFFFF, 6}, std::pair{3, 3}}) {
        settingsfix::Profile profile;
        profile.chapter = stored;
        profile.chapterComplete = 1;
        const std::string bytes = settingsfix::ProfileBytes(profile);
        FileReader reader(bytes.data(), bytes.size());
        PlayerProfile loaded;
        ASSERT_EQ(loaded.Read(reader), kStatusOk);
        EXPECT_EQ(loaded.Chapter, read) << stored;
        loaded.AdvanceChapter();
        EXPECT_LE(loaded.Chapter, 6) << stored;
    }
    // AdvanceChapter writes the global current book, so it is reset for the tests that follow.
    g_CurrentBook = 0;
}

TEST(PlayerRecords, AdvanceChapterMovesCompletedProfilesOn) {
    struct Case {
        int32_t chapter, complete;
        int32_t wantChapter, wantFinished, wantBook;
    };
    // Chapter 3 not complete changes nothing and leaves the book at 42. Chapter 5 complete moves
    // to 6 and sets the book to 6. Chapter 6 complete stays 6 but marks the profile finished and
    // resets the tutorial steps to 0 and -1. Chapter 0 complete moves to 1.
    for (const Case& c :
         {Case{3, 0, 3, 0, 42}, Case{5, 1, 6, 0, 6}, Case{6, 1, 6, 1, 6}, Case{0, 1, 1, 0, 1}}) {
        // 42 matches no chapter, so the case that must not touch the book shows whether it was
        // written.
        g_CurrentBook = 42;
        PlayerProfile profile("p");
        profile.Chapter = c.chapter;
        profile.ChapterComplete = c.complete;
        profile.ComicPending = 0;
        profile.TutorialNextStep = 5;
        profile.TutorialLastStep = 7;
        EXPECT_EQ(profile.AdvanceChapter(), kStatusOk);
        EXPECT_EQ(profile.Chapter, c.wantChapter) << c.chapter;
        EXPECT_EQ(profile.Finished, c.wantFinished) << c.chapter;
        EXPECT_EQ(g_CurrentBook, c.wantBook) << c.chapter;
        // Every case ends with the complete flag cleared, and a comic is pending only when the
        // chapter had been complete.
        EXPECT_EQ(profile.ChapterComplete, 0);
        EXPECT_EQ(profile.ComicPending, c.complete != 0 ? 1 : 0);
        EXPECT_EQ(profile.TutorialNextStep, c.wantFinished != 0 ? 0 : 5);
        EXPECT_EQ(profile.TutorialLastStep, c.wantFinished != 0 ? -1 : 7);
    }
    g_CurrentBook = 0;
}

// ---- The file -------------------------------------------------------------------------------

TEST_F(SettingsTest, ReadsEverythingAndWritesTheSameBytes) {
    const std::string bytes = Full().Build();
    Store(bytes);
    Application& application = MakeApp();
    // LoadSettings gives 1 when the file is accepted and 0 when it is rejected as a whole.
    ASSERT_EQ(application.LoadSettings(), 1);
    ASSERT_EQ(application.GetProfileCount(), 2);
    EXPECT_EQ(application.GetProfile(0)->Name, "Anna");
    EXPECT_EQ(application.GetProfile(0)->MinigameSolved[4], 1);
    EXPECT_EQ(application.GetProfile(1)->Chapter, 4);
    EXPECT_FLOAT_EQ(application.GetProfile(1)->MusicVolume, 0.2f);
    EXPECT_EQ(application.GetCurrentProfileIndex(), 1);
    ASSERT_EQ(application.BestRecords().size(), 2u);
    EXPECT_EQ(application.BestRecords()[0]->value1, 100);
    EXPECT_EQ(application.BestRecords()[0]->name1, "Anna");
    EXPECT_EQ(application.BestRecords()[0]->value2, 5);
    ASSERT_EQ(application.ScoreRecords().size(), 3u);
    EXPECT_EQ(application.ScoreRecords()[1]->name, "\x7FQuill\x7F");
    EXPECT_EQ(g_GameOptions.fullScreen, 0);
    EXPECT_EQ(g_GameOptions.device, 1);
    EXPECT_EQ(g_GameOptions.mode, 2);
    EXPECT_FLOAT_EQ(g_GameOptions.musicVolume, 0.25f);
    EXPECT_EQ(g_GameOptions.customCursor, 0);
    EXPECT_EQ(g_GameOptions.lowDetail, 1);
    EXPECT_FLOAT_EQ(g_GameOptions.brightness, 0.1f);

    // Removing the file makes SaveSettings create it anew, so equality with the loaded bytes shows
    // the save writes exactly what was read.
    std::filesystem::remove(StoredPath());
    ASSERT_EQ(application.SaveSettings(), kStatusOk);
    EXPECT_EQ(Stored(), bytes);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"settings.dat"}) << "no temporary file is left";
}

TEST_F(SettingsTest, AnEmptyFileIsEightyBytes) {
    Application& application = MakeApp();
    ASSERT_EQ(application.SaveSettings(), kStatusOk);
    const std::string bytes = Stored();
    // The 80 bytes are a 52-byte body and a 28-byte trailer. The body holds four 4-byte words for
    // the three counts and the current index, plus the 36 bytes of options.
    EXPECT_EQ(bytes.size(), 80u);
    SettingsFile expected;
    expected.options->fullScreen = 0;  // the tests run in window mode
    EXPECT_EQ(bytes, expected.Build());
    EXPECT_EQ(bytes.substr(52), settingsfix::kTrailer);
}

TEST_F(SettingsTest, AFileWithoutTheTrailerIsIgnoredAsAWhole) {
    // The four rejected inputs are a full file with another trailer, the first 200 bytes of a full
    // file, the trailer without its first byte, and an empty file.
    for (const std::string& bytes :
         {[] {
              SettingsFile file = Full();
              file.trailer = "Vellumora settings end here!";
              return file.Build();
          }(),
          Full().Build().substr(0, 200), std::string(settingsfix::kTrailer).substr(1), std::string()}) {
        Store(bytes);
        // Options are reset before each round so a value left by an earlier load can't pass for a
        // default.
        ResetOptions();
        Application& application = MakeApp();
        EXPECT_EQ(application.LoadSettings(), 0) << bytes.size();
        EXPECT_EQ(application.GetProfileCount(), 0);
        EXPECT_EQ(application.GetCurrentProfileIndex(), -1);
        EXPECT_TRUE(application.BestRecords().empty());
        EXPECT_TRUE(application.ScoreRecords().empty());
        EXPECT_EQ(g_GameOptions.fullScreen, 0) << "the options keep their values";
        EXPECT_FLOAT_EQ(g_GameOptions.musicVolume, GameOptions::kDefaultMusicVolume);
    }
}

// The expected state after loading a damaged file: profile count, current index, best and score
// record counts, and whether the options block was read (music volume 0.125) or left at its
// default.
struct CorruptCase {
    const char* what;
    SettingsFile file;
    int32_t profiles;
    int32_t current;
    size_t best;
    size_t scores;
    bool options;
};

SettingsFile Cut(SettingsFile file, size_t body) {
    // The body is cut to this many bytes while the trailer is still appended, so the file passes
    // the trailer test and only the reading bounds are exercised.
    file.truncateBodyTo = body;
    return file;
}

SettingsFile WithCounts(SettingsFile file, std::optional<uint32_t> profiles, std::optional<uint32_t> best,
                        std::optional<uint32_t> scores) {
    // An empty optional keeps the count that matches the records. A value is written in its place
    // with the records unchanged, so the count can promise more than the data holds.
    file.profileCount = profiles;
    file.bestCount = best;
    file.scoreCount = scores;
    return file;
}

std::vector<CorruptCase> CorruptCases() {
    const SettingsFile full = [] {
        SettingsFile file;
        settingsfix::Profile a;
        a.name = "Anna";
        settingsfix::Profile b;
        b.name = "Boris";
        file.profiles = {a, b};
        file.currentProfile = 0;
        file.bestRecords = {{1, "x", 2, "y", 3, "z"}};
        file.scores = {{"Anna", 700}, {"Boris", 300}};
        settingsfix::Options options;
        options.musicVolume = 0.125f;
        file.options = options;
        return file;
    }();
    // Byte offsets in the body: after the 4-byte profile count, Anna takes 148 + 4, so profileA =
    // 156. Both profiles end at 4 + 152 + 153 = 309. The best block is 4 + 24 + 3 name bytes = 31,
    // and the scores are 4 + 12 + 13 = 33.
    const size_t profileA = 4 + 148 + 4;
    const size_t profiles = 4 + (148 + 4) + (148 + 5);
    const size_t best = 4 + (12 + 3 + 12);
    const size_t scores = 4 + (8 + 4) + (8 + 5);
    // Reading stops at the first record that runs past the body. Complete records are kept, later
    // sections stay empty, and the current index stays -1 unless its word was read. For example, a
    // profile count of 1000 keeps Anna and Boris and fails on a third profile starting at the
    // index word.
    return {
        {"complete", full, 2, 0, 1, 2, true},
        {"profile count past the data", WithCounts(full, 1000u, std::nullopt, std::nullopt), 2, -1, 0, 0,
         false},
        {"second profile cut short", Cut(full, profileA + 60), 1, -1, 0, 0, false},
        {"a name running past the data", Cut(full, 4 + 4 + 2), 0, -1, 0, 0, false},
        {"best count past the data", WithCounts(full, std::nullopt, 0x7FFFFFFFu, std::nullopt), 2, 0, 1, 0,
         false},
        // The options' first bytes read as a third score; the options then fall short.
        {"score count past the data", WithCounts(full, std::nullopt, std::nullopt, 3u), 2, 0, 1, 3, false},
        {"options one byte short", Cut(full, profiles + 4 + best + scores + 35), 2, 0, 1, 2, false},
        {"no current index", Cut(full, profiles + 2), 2, -1, 0, 0, false},
        {"only the trailer", Cut(full, 0), 0, -1, 0, 0, false},
    };
}

TEST_F(SettingsTest, CorruptCountsKeepWhatWasComplete) {
    for (const CorruptCase& c : CorruptCases()) {
        Store(c.file.Build());
        ResetOptions();
        Application& application = MakeApp();
        // Even with counts past the data the file is accepted, since its trailer is intact.
        EXPECT_EQ(application.LoadSettings(), 1) << c.what;
        EXPECT_EQ(application.GetProfileCount(), c.profiles) << c.what;
        EXPECT_EQ(application.GetCurrentProfileIndex(), c.current) << c.what;
        EXPECT_EQ(application.BestRecords().size(), c.best) << c.what;
        EXPECT_EQ(application.ScoreRecords().size(), c.scores) << c.what;
        EXPECT_FLOAT_EQ(g_GameOptions.musicVolume, c.options ? 0.125f : GameOptions::kDefaultMusicVolume)
            << c.what;
        // Anna is the first stored profile in every case, so any kept profile 0 must be her.
        if (c.profiles > 0) {
            EXPECT_EQ(application.GetProfile(0)->Name, "Anna") << c.what;
        }
    }
}

TEST_F(SettingsTest, ANegativeNameCountReadsAsNoName) {
    std::string body;
    // Appends the value as four little-endian bytes.
    const auto put = [&body](int32_t v) {
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    };
    put(1);   // one profile
    put(-5);  // its name count
    // With the count word, these 36 words make the 148-byte fixed part; the third word, set to 3,
    // is the chapter.
    for (int i = 0; i < 6 + 2 + 28; ++i) put(i == 2 ? 3 : 0);
    put(0);  // current profile
    put(0);  // no best records
    put(0);  // no scores
    Store(body + settingsfix::OptionsBytes({}) + settingsfix::kTrailer);
    Application& application = MakeApp();
    ASSERT_EQ(application.LoadSettings(), 1);
    ASSERT_EQ(application.GetProfileCount(), 1);
    // A negative count reads as no name and consumes no name bytes, so the chapter and the words
    // after it still land in their fields.
    EXPECT_TRUE(application.GetProfile(0)->Name.empty());
    EXPECT_EQ(application.GetProfile(0)->Chapter, 3);
    EXPECT_EQ(application.GetCurrentProfileIndex(), 0);
}

// Loading advances each profile saved with its chapter complete: chapter 6 only marks it finished,
// while chapter 2 moves to 3 and its flag is cleared.
TEST_F(SettingsTest, AProfileSavedWithItsChapterCompleteLoadsAdvanced) {
    SettingsFile file;
    settingsfix::Profile done;
    done.name = "Done";
    done.chapter = 6;
    done.chapterComplete = 1;
    settingsfix::Profile next;
    next.name = "Next";
    next.chapter = 2;
    next.chapterComplete = 1;
    file.profiles = {done, next};
    Store(file.Build());
    Application& application = MakeApp();
    ASSERT_EQ(application.LoadSettings(), 1);
    EXPECT_EQ(application.GetProfile(0)->Finished, 1);
    EXPECT_EQ(application.GetProfile(0)->Chapter, 6);
    EXPECT_EQ(application.GetProfile(1)->Chapter, 3);
    EXPECT_EQ(application.GetProfile(1)->ChapterComplete, 0);
}

// ---- Saving -----------------------------------------------------------------------------------

// Many profiles make a file large enough to interrupt its writing.
void FillProfiles(Application& application, int32_t count, const std::string& prefix) {
    // Profiles are pushed straight into the application's list, named by the prefix and their
    // index.
    for (int32_t i = 0; i < count; ++i) {
        application.Profiles().push_back(
            std::make_unique<PlayerProfile>((prefix + std::to_string(i)).c_str()));
    }
}

int ChildExitCode(pid_t child) {
    int status = 0;
    // Returns the child's exit code, 128 plus the signal number when a signal ended it, or -1 if
    // waiting fails.
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SettingsTest, AWriteErrorFailsAndKeepsTheOldFile) {
    const std::string old = Full().Build();
    Store(old);
    Application& application = MakeApp();
    FillProfiles(application, 2000, "new player ");
    // The limit is set in a forked child so it can't affect the test process. The child inherits
    // the application with its 2000 added profiles, which make a file well past 10000 bytes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file system refuses anything past 10000 bytes.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10000, 10000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(application.SaveSettings() == kStatusFail ? 0 : 1);
    }
    EXPECT_EQ(ChildExitCode(child), 0) << "the write error is reported as 0x80004005";
    // The old file must survive byte for byte, and the folder must hold no temporary file.
    EXPECT_EQ(Stored(), old);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"settings.dat"});
}

TEST_F(SettingsTest, AFileThatCannotBeReplacedFails) {
    // A non-empty directory at the settings path makes replacing it fail; the directory inside
    // must still be there afterwards.
    std::filesystem::create_directories(StoredPath());
    std::filesystem::create_directories(StoredPath() / "kept");
    Application& application = MakeApp();
    testing::internal::CaptureStderr();
    EXPECT_EQ(application.SaveSettings(), kStatusFail);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_directory(StoredPath() / "kept"));
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"settings.dat"});
    // The shut-down ignores the result, so the player is told where and why (stderr without a
    // display).
    EXPECT_EQ(message.rfind("Vellumora: Your progress and settings cannot be saved.", 0), 0u) << message;
    // The message must start with the fixed heading and name the path followed by the reason.
    EXPECT_NE(message.find(StoredPath().string() + "\ncould not be written: "), std::string::npos) << message;
}

TEST_F(SettingsTest, AnUnreadableFileThatCannotBeKeptIsNotReplaced) {
    const std::string unreadable = "not a settings file";
    // The stored file fails the trailer test, and a non-empty directory already stands at
    // settings.dat.bad, so the unreadable file can't be moved there.
    Store(unreadable);
    std::filesystem::create_directories(folders.UserDataFolder() / "settings.dat.bad" / "in the way");
    Application& application = MakeApp();
    testing::internal::CaptureStderr();
    EXPECT_EQ(application.SaveSettings(), kStatusFail);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Stored(), unreadable);
    EXPECT_NE(message.find(StoredPath().string() + "\ncould not be written: "), std::string::npos) << message;
    // The folder keeps only the unreadable file and the settings.dat.bad directory.
    EXPECT_EQ(FolderFiles().size(), 2u) << "no temporary file is left";
}

TEST_F(SettingsTest, AProcessKilledWhileWritingLeavesTheOldOrTheNewFile) {
    const std::string old = Full().Build();
    Application& application = MakeApp();
    // 20000 long-named profiles make a file over 3,000,000 bytes, so the write lasts long enough
    // to be interrupted. The timed save yields both the new bytes and the duration the kills are
    // spread over.
    FillProfiles(application, 20000, "a player with a long name ");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(application.SaveSettings(), kStatusOk);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const std::string fresh = Stored();
    ASSERT_GT(fresh.size(), 3000000u);

    int32_t sawOld = 0;
    int32_t sawNew = 0;
    // Over 12 rounds the kill comes after 0% to 110% of the measured save time, in steps of 10%.
    for (int32_t round = 0; round < 12; ++round) {
        // Each round starts from the old file, since the previous round may have replaced it.
        Store(old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(application.SaveSettings() == kStatusOk ? 0 : 1);
        // Kill it somewhere between its start and a little after it would be done.
        std::this_thread::sleep_for(took * round / 10);
        ::kill(child, SIGKILL);
        // Only reaps the killed child; its exit code is not needed.
        ChildExitCode(child);
        const std::string now = Stored();
        // The file must be one of the two whole versions, never a mix or a truncated write.
        ASSERT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
        (now == old ? sawOld : sawNew) += 1;
        // A killed write may leave its temporary file; it never takes the real name.
        for (const std::string& name : FolderFiles()) {
            if (name != "settings.dat") std::filesystem::remove(folders.UserDataFolder() / name);
        }
    }
    // Only the old file is required to appear: the earliest kills come before a save could finish,
    // while whether a late round finishes depends on timing.
    EXPECT_GT(sawOld, 0);
}

}  // namespace
