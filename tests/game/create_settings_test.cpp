// When the create step and the shut-down read and write "settings.dat".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "platform/window.h"
#include "tests/flow/settings_env.h"

namespace {

using settingsfix::SettingsFile;

class CreateSettingsTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Every test starts on a recording display with one 1024 x 768 adapter, so Create has a
        // device to use unless a test replaces the list.
        UseRecordingDisplay({Adapter(1024, 768)});
    }
};

TEST_F(CreateSettingsTest, WithoutScoresTheFiveDefaultsAreAdded) {
    // A stored file without scores and no file at all must both leave no profile, no current
    // profile and the same five default scores.
    for (bool withFile : {true, false}) {
        if (withFile) {
            Store(SettingsFile{}.Build());
        } else {
            std::filesystem::remove(StoredPath());
        }
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        EXPECT_EQ(application.GetProfileCount(), 0);
        EXPECT_EQ(application.GetCurrentProfileIndex(), -1);
        std::vector<int32_t> values;
        for (const auto& record : application.ScoreRecords()) {
            values.push_back(record->value);
            ASSERT_GE(record->name.size(), 3u);
            // Each default name is at least three bytes long and starts and ends with the byte
            // 0x7F.
            EXPECT_EQ(record->name.front(), '\x7F');
            EXPECT_EQ(record->name.back(), '\x7F');
        }
        EXPECT_EQ(values, (std::vector<int32_t>{10000, 5000, 1000, 300, 10})) << withFile;
    }
}

TEST_F(CreateSettingsTest, TheStoredProfileGivesTheBookAndAnIndexOutOfRangeIsKept) {
    SettingsFile file;
    settingsfix::Profile profile;
    profile.name = "Anna";
    profile.chapter = 4;
    file.profiles = {profile};
    file.scores = {{"Anna", 50}};
    file.currentProfile = 0;
    Store(file.Build());
    Application& valid = MakeApp();
    ASSERT_EQ(valid.Create(), kStatusOk);
    EXPECT_EQ(g_CurrentBook, 4);
    EXPECT_EQ(valid.ScoreRecords().size(), 1u) << "stored scores are not topped up";

    // The book is reset so the next check shows that an out-of-range index leaves it alone. Index
    // 3 of a one-profile file is kept, with no profile behind it.
    g_CurrentBook = 0;
    file.currentProfile = 3;
    Store(file.Build());
    Application& outOfRange = MakeApp();
    ASSERT_EQ(outOfRange.Create(), kStatusOk);
    EXPECT_EQ(outOfRange.GetCurrentProfileIndex(), 3);
    EXPECT_EQ(outOfRange.GetProfile(3), nullptr);
    EXPECT_EQ(g_CurrentBook, 0);
}

TEST_F(CreateSettingsTest, ACreateThatFailsBeforeReadingLeavesTheStoredFileUntouched) {
    const std::string bytes = Full().Build();
    Store(bytes);
    // An empty adapter list makes Create fail before the settings are read.
    // g_SaveSettingsOnShutdown stays 0, so destroying the app writes nothing over the stored
    // bytes.
    UseRecordingDisplay({});  // no adapter at all
    testing::internal::CaptureStderr();
    Application& application = MakeApp();
    EXPECT_EQ(application.Create(), kStatusFail);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message,
              "Vellumora: Can't enumerate any device... (no display mode and device the game can use: 800 x 600 "
              "or more, 16 or more bits)\n")
        << "one line, with the reason";
    EXPECT_EQ(g_SaveSettingsOnShutdown, 0);
    app.reset();
    EXPECT_EQ(Stored(), bytes);
}

TEST_F(CreateSettingsTest, ClosingTheWindowWritesTheFileExactlyOnce) {
    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    EXPECT_FALSE(std::filesystem::exists(StoredPath())) << "starting writes nothing";
    ASSERT_NE(application.GetWindow(), nullptr);
    // Close saves the settings and leaves the application without a window. The 163-byte file is
    // then removed, so neither Run nor the destructor can be seen writing it again.
    platform::SendMessage(application.GetWindow(), platform::MessageKind::Close);
    EXPECT_EQ(application.GetWindow(), nullptr);
    ASSERT_TRUE(std::filesystem::exists(StoredPath()));
    EXPECT_EQ(Stored().size(), 163u) << "no profiles, the five default scores";
    std::filesystem::remove(StoredPath());
    EXPECT_EQ(application.Run(), 0) << "the quit message is waiting";
    app.reset();
    EXPECT_FALSE(std::filesystem::exists(StoredPath())) << "the destructor does not save again";
}

// A file the start-up could not read is ignored without a word, but the first save keeps it as
// "settings.dat.bad" instead of writing the default profiles over the player's.
TEST_F(CreateSettingsTest, AnUnreadableFileIsKeptAsBadBeforeTheFirstSaveReplacesIt) {
    SettingsFile wrongTrailer = Full();
    wrongTrailer.trailer = "Vellumora settings end HERE.";
    // Three unreadable inputs (one with a wrong trailer, one shorter than the trailer and one
    // empty) are set against a readable full file that loads two profiles.
    const struct {
        const char* name;
        std::string bytes;
        bool unreadable;
    } cases[] = {
        {"wrong trailer", wrongTrailer.Build(), true},
        {"shorter than the trailer", "Vellumora settings", true},
        {"empty", "", true},
        {"readable", Full().Build(), false},
    };
    const std::filesystem::path bad = folders.UserDataFolder() / "settings.dat.bad";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The .bad file is removed before each case, so one kept by the previous case cannot pass
        // this case's checks.
        std::filesystem::remove(bad);
        Store(c.bytes);
        // Stderr is captured across Create and Close to show that neither prints anything.
        testing::internal::CaptureStderr();
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        EXPECT_EQ(application.GetProfileCount(), c.unreadable ? 0 : 2);
        platform::SendMessage(application.GetWindow(), platform::MessageKind::Close);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no message either way";

        const std::string saved = Stored();
        // Whatever was read, the saved file is whole: it ends with the 28-byte trailer.
        ASSERT_GE(saved.size(), 28u);
        EXPECT_EQ(saved.substr(saved.size() - 28), settingsfix::kTrailer);
        if (!c.unreadable) {
            EXPECT_FALSE(std::filesystem::exists(bad));
            continue;
        }
        // The unreadable bytes are kept exactly, and a second SaveSettings replaces only
        // settings.dat, leaving the .bad copy as it was.
        EXPECT_EQ(ReadFileBytes(bad), c.bytes);
        // Later saves replace the readable file they wrote; the kept one stays.
        ASSERT_EQ(application.SaveSettings(), kStatusOk);
        EXPECT_EQ(ReadFileBytes(bad), c.bytes);
        app.reset();
    }
}

}  // namespace
