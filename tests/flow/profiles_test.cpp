// The profile operations of the menus and the two record tables, in a temporary per-user folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_options.h"
#include "fixtures/book_file.h"
#include "fixtures/level_file.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "gui/control_params.h"
#include "gui/gui_manager.h"
#include "gui/panel.h"
#include "gui/scroll_bar.h"
#include "scene/game_world.h"
#include "screen_probes.h"

namespace {

using ProfileTest = ScreenTest;

// Profile names in list order, for comparing the whole list at once.
std::vector<std::string> Names(Application& app) {
    std::vector<std::string> names;
    for (const auto& profile : app.Profiles()) names.push_back(profile->Name);
    return names;
}

// Replaces the whole score table with the given pairs, in the given order.
void SetScores(Application& app, std::vector<std::pair<std::string, int32_t>> entries) {
    app.ScoreRecords().clear();
    for (const auto& [name, value] : entries) {
        auto record = std::make_unique<ScoreRecord>();
        record->name = name;
        record->value = value;
        app.ScoreRecords().push_back(std::move(record));
    }
}

std::vector<std::pair<std::string, int32_t>> Scores(Application& app) {
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const auto& record : app.ScoreRecords()) entries.emplace_back(record->name, record->value);
    return entries;
}

// Adding returns the new index and does not select it, so the current index stays -1.
TEST_F(ProfileTest, AddingKeepsTheCurrentProfileAndSelectingTakesItsBookAndVolumes) {
    EXPECT_EQ(app->AddProfile("Ann"), 0);
    EXPECT_EQ(app->AddProfile("Bob"), 1);
    EXPECT_EQ(app->GetCurrentProfileIndex(), -1);
    EXPECT_EQ(app->ProfileNameExists("Bob"), 1);
    // Name matching is case-sensitive, and an empty name never matches.
    EXPECT_EQ(app->ProfileNameExists("bob"), 0);
    EXPECT_EQ(app->ProfileNameExists(""), 0) << "a profile without a name matches nothing";

    app->GetProfile(1)->Chapter = 2;
    app->GetProfile(1)->SoundVolume = 0.25f;
    app->GetProfile(1)->MusicVolume = 0.75f;
    // Selecting copies the profile's chapter into the current book, raises the reload flag,
    // applies its volumes and clears world progress.
    app->SelectProfile(1);
    EXPECT_EQ(app->GetCurrentProfileIndex(), 1);
    EXPECT_EQ(g_CurrentBook, 2);
    EXPECT_EQ(g_BookReloadFlag, 1);
    EXPECT_FLOAT_EQ(g_GameOptions.soundVolume, 0.25f);
    EXPECT_FLOAT_EQ(g_GameOptions.musicVolume, 0.75f);
    EXPECT_EQ(log, (Log{"world progress cleared"}));

    g_BookReloadFlag = 0;
    log.clear();
    app->GetProfile(0)->Chapter = 2;
    app->SelectProfile(0);
    // Profile 0 now has the same chapter as the current book, so there is no reload and no log.
    EXPECT_EQ(g_BookReloadFlag, 0) << "the same book needs no reload";
    EXPECT_TRUE(log.empty());

    // Index -1 leaves no current profile, and 2, past the end of two profiles, does not select one
    // either.
    app->SelectProfile(-1);
    EXPECT_EQ(app->GetCurrentProfileIndex(), -1);
    app->SelectProfile(2);
    EXPECT_EQ(app->GetCurrentProfileIndex(), -1);
}

TEST_F(ProfileTest, DeletingAProfileDropsItsProgressAndRetiresItsScores) {
    struct Case {
        int32_t current;
        int32_t deleted;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {2, 2, {"Ann", "Bob"}},
        {2, 0, {"Bob", "Cid"}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        app->Profiles().clear();
        for (const char* name : {"Ann", "Bob", "Cid"}) {
            // The third case adds only Ann, so deleting her leaves an empty list.
            if (c.left.empty() && std::string(name) != "Ann") continue;
            app->AddProfile(name);
        }
        app->SelectProfile(c.current);
        const std::string name = app->GetProfile(c.deleted)->Name;
        SetScores(*app, {{name, 500}, {name + "x", 400}, {"Other", 300}});
        log.clear();
        app->DeleteProfile(c.deleted);
        EXPECT_EQ(Names(*app), c.left);
        EXPECT_EQ(app->GetCurrentProfileIndex(), c.current) << "the panel selects again";
        // One progress book is deleted per book, in this order, each under the deleted profile's
        // name.
        const Log progress = {"delete nemo.tsf " + name,     "delete romeo.tsf " + name,
                              "delete treasure.tsf " + name, "delete hamlet.tsf " + name,
                              "delete ivanhoe.tsf " + name,  "delete musketeers.tsf " + name,
                              "delete holmes.tsf " + name};
        EXPECT_EQ(log, progress);
        // Only scores with the exact name are kept, wrapped in a 0x7F byte on each side; "name" +
        // "x" and other names stay unchanged.
        EXPECT_EQ(Scores(*app), (std::vector<std::pair<std::string, int32_t>>{
                                    {"\x7F" + name + "\x7F", 500}, {name + "x", 400}, {"Other", 300}}));
    }
    // Indices past the end and below zero are called with no expectation beyond returning.
    app->DeleteProfile(5);
    app->DeleteProfile(-1);
}

// Through the screen manager's own world the copies are the game world's files on disk.
TEST_F(ProfileTest, ProgressCopiesAppearAndDisappearInThePerUserFolder) {
    // With null, the manager falls back to its own world, so the saves and deletes go to real
    // files.
    screens->SetWorld(nullptr);
    levelfix::LevelDesc hall;
    hall.name = "hall";
    folders.WriteExe("DATA/hall.lvl", levelfix::LevelFile(hall));
    bookfix::BookDesc book;
    book.entries = bookfix::Entries({"data\\hall.lvl"});
    folders.WriteExe("DATA/nemo.tsf", bookfix::BookFile(book));
    ASSERT_NE(g_GameWorld, nullptr);
    ASSERT_EQ(g_GameWorld->LoadBook("nemo.tsf", nullptr), kStatusOk);
    const auto files = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folders.UserDataFolder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };

    app->AddProfile("Ann");
    app->AddProfile("Bob");
    // Each save writes, under the profile's name, a copy of the loaded book and of its one level.
    app->SaveProfileProgress(0);
    app->SaveProfileProgress(1);
    EXPECT_EQ(files(), (std::vector<std::string>{"Ann_hall.lvl", "Ann_nemo.tsf", "Bob_hall.lvl", "Bob_nemo.tsf"}));
    app->DeleteProfile(0);
    EXPECT_EQ(files(), (std::vector<std::string>{"Bob_hall.lvl", "Bob_nemo.tsf"}));
    // After the deletion Bob is at index 0, so this call removes his copies.
    app->DeleteProfileProgress(0);
    EXPECT_TRUE(files().empty());
    // The loaded book is cleared so that later tests do not see it.
    g_GameWorld->Clear();
}

TEST_F(ProfileTest, AProfileWithoutANameHasNoProgressCopies) {
    app->AddProfile(nullptr);
    app->AddProfile("Ann");
    // Chapter 4 names the fifth book in the deletion order, ivanhoe.tsf; in the next test chapter
    // 1 names romeo.tsf.
    app->GetProfile(1)->Chapter = 4;
    log.clear();
    // A profile without a name, and index 7, past the end, write and delete nothing.
    app->SaveProfileProgress(0);
    app->DeleteProfileProgress(0);
    app->SaveProfileProgress(7);
    EXPECT_TRUE(log.empty());
    app->SaveProfileProgress(1);
    EXPECT_EQ(log, (Log{"save ivanhoe.tsf Ann"}));
}

TEST_F(ProfileTest, SavingTheSettingsSavesTheCurrentProgressFirst) {
    app->SelectProfile(app->AddProfile("Ann"));
    app->GetProfile(0)->Chapter = 1;
    log.clear();
    // Saving settings first saves the current profile's book and then writes settings.dat in the
    // per-user folder.
    EXPECT_EQ(app->SaveSettings(), kStatusOk);
    EXPECT_EQ(log, (Log{"save romeo.tsf Ann"}));
    EXPECT_TRUE(std::filesystem::exists(folders.UserDataFolder() / "settings.dat"));
}

TEST_F(ProfileTest, LevelBestRecordsKeepTheBestOfEachPair) {
    // The 50 records are created once; a second call adds none.
    app->EnsureLevelBestRecords();
    EXPECT_EQ(app->BestRecords().size(), 50u);
    app->EnsureLevelBestRecords();
    EXPECT_EQ(app->BestRecords().size(), 50u);
    // Index 50 is one past the end and -1 is below it; both give null.
    EXPECT_EQ(app->GetLevelBestRecord(50), nullptr);
    EXPECT_EQ(app->UpdateLevelBestRecord(-1, "Ann", 1, 1, 1), nullptr);

    struct Step {
        const char* name;
        int32_t b, c, a;
        int32_t wantB, wantC, wantA;
        const char *nameB, *nameC, *nameA;
    };
    // value2 keeps the lower value and value3 the lower, with a tie going to the newer name (Bob
    // takes 40). value1 keeps the higher, again with ties to the newer name (Cid takes 30). An
    // empty name updates the values but leaves the old names.
    const Step steps[] = {
        {"Ann", 50, 40, 30, 50, 40, 30, "Ann", "Ann", "Ann"},
        {"Bob", 60, 40, 20, 50, 40, 30, "Ann", "Bob", "Ann"},
        {"Cid", 45, 41, 30, 45, 40, 30, "Cid", "Bob", "Cid"},
        {"", 10, 10, 90, 10, 10, 90, "Cid", "Bob", "Cid"},
    };
    for (const Step& s : steps) {
        LevelBestRecord* record = app->UpdateLevelBestRecord(3, s.name, s.b, s.c, s.a);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->value2, s.wantB) << s.name;
        EXPECT_EQ(record->value3, s.wantC) << s.name;
        EXPECT_EQ(record->value1, s.wantA) << s.name;
        EXPECT_EQ(record->name2, s.nameB) << s.name;
        EXPECT_EQ(record->name3, s.nameC) << s.name;
        EXPECT_EQ(record->name1, s.nameA) << s.name;
    }
}

TEST_F(ProfileTest, ScoresAreInsertedInDescendingOrder) {
    using Table = std::vector<std::pair<std::string, int32_t>>;
    struct Case {
        const char* name;
        int32_t value;
        int32_t force;
        int32_t result;
        Table after;
    };
    const Table start = {{"A", 500}, {"B", 300}, {"C", 100}};
    // A result of 1 means the table changed and -1 that it did not; the table always stays three
    // long, losing its lowest entry. A value below the table, or an empty or null name, leaves it
    // unchanged. A tie goes in before the equal entry. A name already present moves to its new
    // place, and with force 1 even a lower value replaces A's.
    const Case cases[] = {
        {"D", 400, 0, 1, {{"A", 500}, {"D", 400}, {"B", 300}}},
        {"D", 50, 0, -1, start},
        {"", 400, 0, -1, start},
        {nullptr, 400, 0, -1, start},
        {"D", 300, 0, 1, {{"A", 500}, {"D", 300}, {"B", 300}}},
        {"C", 400, 0, 1, {{"A", 500}, {"C", 400}, {"B", 300}}},
        {"A", 600, 0, -1, start},
        {"A", 200, 1, 1, {{"B", 300}, {"A", 200}, {"C", 100}}},
    };
    for (const Case& c : cases) {
        SetScores(*app, start);
        EXPECT_EQ(app->InsertScore(c.name, c.value, c.force), c.result)
            << (c.name ? c.name : "null") << c.value;
        EXPECT_EQ(Scores(*app), c.after) << (c.name ? c.name : "null") << c.value;
    }
    // The table has three entries, so index 3 is past the end.
    EXPECT_EQ(app->GetScoreRecord(3), nullptr);
    ASSERT_NE(app->GetScoreRecord(0), nullptr);
}

}  // namespace

namespace {

TEST_F(ProfileTest, SelectingMovesTheOptionsSlidersQuietly) {
    // Builds an options panel with two horizontal sliders from 0 to 100 and registers it with the
    // GUI manager, where profile selection looks it up by these names.
    ControlParams params("OptionsPanel01");
    params.Width = 300;
    params.Height = 200;
    auto panel = std::make_unique<Panel>(&params);
    for (const char* name : {"SoundScrollBar01", "MusicScrollBar01"}) {
        // One parameter block is reused: reset for each slider, then given that slider's size and
        // range.
        params.Reset(name);
        params.Width = 100;
        params.Height = 10;
        params.Vertical = 0;
        params.MaxValue = 100;
        panel->AddChild(std::make_unique<ScrollBar>(&params));
    }
    Control* options = app->GetGuiManager().GetControl(app->GetGuiManager().AddControl(std::move(panel)));
    auto* sound = dynamic_cast<ScrollBar*>(options->FindChild("SoundScrollBar01"));
    auto* music = dynamic_cast<ScrollBar*>(options->FindChild("MusicScrollBar01"));
    sound->SetSoundId(4);
    app->AddProfile("Ann");
    app->GetProfile(0)->SoundVolume = 0.254f;
    app->GetProfile(0)->MusicVolume = 0.6f;
    app->SelectProfile(0);
    // Volumes become slider positions truncated to whole steps: 0.254 * 100 gives 25, and 0.6
    // gives 60.
    EXPECT_EQ(sound->GetValue(), 25);
    EXPECT_EQ(music->GetValue(), 60);
    EXPECT_EQ(sound->GetSoundId(), 4) << "the change sound comes back";
    // The volume is read back from the slider, 25 / 100 = 0.25, both into the options and into the
    // profile.
    EXPECT_FLOAT_EQ(g_GameOptions.soundVolume, 0.25f) << "applied from the slider";
    EXPECT_FLOAT_EQ(app->GetProfile(0)->SoundVolume, 0.25f);
}

}  // namespace
