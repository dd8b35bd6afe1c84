// Profiles whose names differ only in letter case ("Anna" and "anna") keep their progress apart
// on the case-blind file layer: with the game's own world, its view of the flow and the
// application's profiles, each loads, saves and deletes only its own copies in the per-user
// folder, whether the two have copies from earlier versions, none yet, or one had copies under
// the names that keep letters before the other was made.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/status.h"
#include "fixtures/app_fixture.h"
#include "fixtures/book_file.h"
#include "fixtures/level_file.h"
#include "flow/screen_manager.h"
#include "game/world_flow.h"
#include "leveldata/screen_queries.h"
#include "scene/game_world.h"
#include "scene/level.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kFiles = {"nemo.tsf", "hall.lvl", "cellar.lvl"};

// The level file of `name` whose spare text tells whose it is.
std::string LevelBytes(const std::string& name, const std::string& owner) {
    levelfix::LevelDesc level;
    level.name = name;
    level.spareText = owner;
    return levelfix::LevelFile(level);
}

// The book of the two levels in name order, `current` the index of the current level.
std::string BookBytes(int32_t current) {
    bookfix::BookDesc book;
    book.entries = bookfix::Entries({"data\\cellar.lvl", "data\\hall.lvl"});
    book.currentLevel = current;
    return bookfix::BookFile(book);
}

class LookAlikeProfilesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        MakeApp();
        savedScreens = g_ScreenManager;
        savedQueries = g_ScreenQueries;
        g_ScreenManager = nullptr;
        screens = std::make_unique<ScreenManager>();
        ASSERT_NE(dynamic_cast<GameWorldFlow*>(g_WorldFlow), nullptr) << "the game's own flow";
        folders.WriteExe("DATA/nemo.tsf", BookBytes(-1));
        folders.WriteExe("DATA/hall.lvl", LevelBytes("hall", "shipped"));
        folders.WriteExe("DATA/cellar.lvl", LevelBytes("cellar", "shipped"));
        g_GameWorld->Clear();
    }
    void TearDown() override {
        g_GameWorld->Clear();
        screens.reset();
        g_ScreenManager = savedScreens;
        g_ScreenQueries = savedQueries;
        AppTest::TearDown();
    }

    // The per-user data folder: every file's name, its inode and bytes (a save writes a new file
    // over the old one, so even the same bytes come as a new inode).
    std::map<std::string, std::string> UserFiles() const {
        std::map<std::string, std::string> files;
        if (!fs::exists(folders.UserDataFolder())) return files;
        for (const auto& entry : fs::directory_iterator(folders.UserDataFolder())) {
            struct stat status {};
            ::stat(entry.path().c_str(), &status);
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::to_string(status.st_ino) + ":" + std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    // The names of the files that appeared, changed or went between the two listings.
    static std::set<std::string> Touched(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after) {
        std::set<std::string> names;
        for (const auto& [name, bytes] : before) {
            const auto it = after.find(name);
            if (it == after.end() || it->second != bytes) names.insert(name);
        }
        for (const auto& [name, bytes] : after) {
            if (before.count(name) == 0) names.insert(name);
        }
        return names;
    }
    // Copies of the three files under the prefix, as an earlier version wrote them.
    void WriteCopies(const std::string& prefix, const std::string& owner, int32_t current) const {
        folders.WriteUser("data/" + prefix + "nemo.tsf", BookBytes(current));
        folders.WriteUser("data/" + prefix + "hall.lvl", LevelBytes("hall", owner));
        folders.WriteUser("data/" + prefix + "cellar.lvl", LevelBytes("cellar", owner));
    }
    static std::set<std::string> Named(const std::string& prefix) {
        std::set<std::string> names;
        for (const std::string& file : kFiles) names.insert(prefix + file);
        return names;
    }
    static Level* Hall() {
        for (const auto& level : g_GameWorld->levels) {
            if (level->Name == "hall") return level.get();
        }
        return nullptr;
    }
    // The book loaded for the profile: its hall's spare text and the current level.
    std::pair<std::string, int32_t> Load(const std::string& profile) {
        EXPECT_EQ(g_GameWorld->LoadBook("nemo.tsf", profile.c_str()), kStatusOk) << profile;
        return {Hall() != nullptr ? Hall()->SpareText : "no hall", g_GameWorld->currentLevel};
    }
    // The loaded book's hall gets the text and the current level the index, for the next save.
    static void Play(const std::string& text, int32_t current) {
        ASSERT_NE(Hall(), nullptr);
        Hall()->SpareText = text;
        g_GameWorld->currentLevel = current;
    }

    std::unique_ptr<ScreenManager> screens;
    ScreenManager* savedScreens = nullptr;
    ScreenQueries* savedQueries = nullptr;
};

// "Anna" keeps her copies under "%41nna_", "anna" under "anna_": on the case-blind layer the
// names that keep letters ("Anna_") would be anna's files.
TEST_F(LookAlikeProfilesTest, EachLoadsSavesAndDeletesOnlyItsOwnCopies) {
    enum class Start { kOldCopies, kNoCopies, kAnnaCopiesBeforeAnnaIsMade };
    struct Case {
        const char* what;
        Start start;
        // What each loads first: the hall's spare text and the current level.
        std::pair<std::string, int32_t> firstAnna;
        std::pair<std::string, int32_t> firstAnnaLower;
    };
    const Case cases[] = {
        {"old copies of both", Start::kOldCopies, {"old Anna", 0}, {"old anna", 1}},
        {"no copies yet", Start::kNoCopies, {"shipped", -1}, {"shipped", -1}},
        {"Anna's copies under her own name, anna made after", Start::kAnnaCopiesBeforeAnnaIsMade, {"Anna alone", 1},
         {"shipped", -1}},
    };
    const std::string names[2] = {"Anna", "anna"};
    const std::set<std::string> owned[2] = {Named("%41nna_"), Named("anna_")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folders.UserDataFolder());
        app->Listings().Clear();
        app->Profiles().clear();
        switch (c.start) {
            case Start::kOldCopies:
                WriteCopies("%41nna_", "old Anna", 0);
                WriteCopies("anna_", "old anna", 1);
                app->AddProfile("Anna");
                app->AddProfile("anna");
                break;
            case Start::kNoCopies:
                app->AddProfile("Anna");
                app->AddProfile("anna");
                break;
            case Start::kAnnaCopiesBeforeAnnaIsMade: {
                app->AddProfile("Anna");
                WriteCopies("%41nna_", "older Anna", 0);
                ASSERT_EQ(Load("Anna").first, "older Anna") << "the older copies are read";
                Play("Anna alone", 1);
                app->SaveProfileProgress(0);
                ASSERT_EQ(Touched({}, UserFiles()), (std::set<std::string>{"%41nna_cellar.lvl", "%41nna_hall.lvl",
                                                                           "%41nna_nemo.tsf", "Anna_cellar.lvl",
                                                                           "Anna_hall.lvl", "Anna_nemo.tsf"}))
                    << "alone, Anna writes the names that keep letters";
                app->AddProfile("anna");
                const auto files = UserFiles();
                std::set<std::string> left;
                for (const auto& [name, bytes] : files) left.insert(name);
                EXPECT_EQ(left, owned[0]) << "Anna's copies moved to the older names";
                break;
            }
        }
        EXPECT_EQ(Load("Anna"), c.firstAnna);
        EXPECT_EQ(Load("anna"), c.firstAnnaLower);

        // Each saves: only its own three files are written, and each reads back its own.
        for (int32_t i = 0; i < 2; ++i) {
            Load(names[i]);
            Play("saved by " + names[i], i);
            const auto before = UserFiles();
            app->SaveProfileProgress(i);
            EXPECT_EQ(Touched(before, UserFiles()), owned[i]) << names[i] << " saves";
        }
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(Load(names[i]), std::make_pair("saved by " + names[i], i)) << names[i];
        }

        // Each deletes only its own; the other still loads what it saved.
        for (int32_t i = 0; i < 2; ++i) {
            const auto before = UserFiles();
            app->DeleteProfileProgress(i);
            EXPECT_EQ(Touched(before, UserFiles()), owned[i]) << names[i] << " deletes";
            EXPECT_EQ(Load(names[i]), std::make_pair(std::string("shipped"), -1)) << names[i];
            if (i == 0) {
                EXPECT_EQ(Load(names[1]), std::make_pair("saved by " + names[1], 1));
            }
        }
        EXPECT_TRUE(UserFiles().empty());
    }
}

// Once "anna" is deleted, "Anna" reads her copies under the older names and saves under her
// own again; deleting her removes both.
TEST_F(LookAlikeProfilesTest, AProfileLeftWithoutItsLookAlikeReadsItsOlderCopiesAndSavesUnderItsOwnName) {
    app->AddProfile("Anna");
    app->AddProfile("anna");
    Load("Anna");
    Play("Anna", 0);
    app->SaveProfileProgress(0);
    app->DeleteProfile(1);
    ASSERT_EQ(app->GetProfileCount(), 1);
    EXPECT_EQ(Load("Anna").first, "Anna");
    Play("Anna again", 0);
    const auto before = UserFiles();
    app->SaveProfileProgress(0);
    EXPECT_EQ(Touched(before, UserFiles()), Named("Anna_"));
    EXPECT_EQ(Load("Anna").first, "Anna again");
    app->DeleteProfileProgress(0);
    EXPECT_TRUE(UserFiles().empty());
}

}  // namespace
