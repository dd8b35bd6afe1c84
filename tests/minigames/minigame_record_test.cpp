// The state record of the level file: its bytes, what a load keeps, and the title counts that
// give no title or end the record.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/file_reader.h"
#include "fixtures/level_file.h"
#include "minigame_env.h"
#include "minigames/chest_minigame.h"
#include "minigames/test_minigame.h"
#include "platform/cp1251.h"

namespace {

// A Windows-1251 title; its byte size is what the saved record adds after the 36 fixed bytes.
static constexpr const auto& kWeapons = "Гамлет. Расставить оружие"_cp1251;

class MinigameRecordTest : public MinigameTest {
  protected:
    // Loads the bytes into the mini-game; the reader's bytes left afterwards.
    static uint64_t LoadBytes(Minigame& game, const std::string& bytes, int32_t* status = nullptr) {
        // Remaining() after the load tells how many bytes the load left unread, so a test can see
        // that exactly one record was consumed.
        FileReader reader(bytes.data(), bytes.size());
        const int32_t result = game.Load(reader);
        // The status is reported only when the caller passes a pointer; tests that only care about
        // the consumed bytes leave it null.
        if (status != nullptr) *status = result;
        return reader.Remaining();
    }
};

// The expected bytes come from levelfix::MinigameRecord built from the same values, so a
// byte-for-byte match pins the order and width of every field Save writes.
TEST_F(MinigameRecordTest, SaveWritesThirtySixBytesAndTheTitleInFieldOrder) {
    TestMinigame game(kWeapons);
    game.state = 2;
    game.closeShown = 0;
    game.rulesShown = 1;
    game.alpha = 0.75f;
    game.fadeProgress = 0.25f;
    game.visible = 1;
    game.inputEnabled = 1;
    game.solved = 1;
    int32_t status = -1;
    const std::string bytes = Saved([&](FILE* file) { return game.Save(file); }, &status);
    EXPECT_EQ(status, 0);
    // 36 fixed bytes plus the title's bytes with no terminator, for example 36 + 10 for a 10-byte
    // title.
    EXPECT_EQ(bytes.size(), 36u + kWeapons.size());
    levelfix::MinigameDesc desc;
    desc.title = kWeapons.str();
    desc.state = 2;
    desc.closeButton = 0;
    desc.rulesButton = 1;
    desc.alpha = 0.75f;
    desc.progress = 0.25f;
    desc.visible = 1;
    desc.input = 1;
    desc.solved = 1;
    EXPECT_EQ(bytes, levelfix::MinigameRecord(desc));
    // A null file is refused with kStatusFail.
    EXPECT_EQ(game.Save(nullptr), kStatusFail);
}

// A game built with a null title writes the title count as 0 and no title bytes, so the record is
// the 36 fixed bytes alone.
TEST_F(MinigameRecordTest, ANoTitleMiniGameSavesACountOfZero) {
    TestMinigame game(nullptr);
    const std::string bytes = Saved([&](FILE* file) { return game.Save(file); });
    ASSERT_EQ(bytes.size(), 36u);
    // The count is the record's first four bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));
}

// The record describes a running game (state 2, visible, input on, half faded), but the load keeps
// only the title, the two button flags and the solved flag; the rest come back closed.
TEST_F(MinigameRecordTest, ARunningMiniGameLoadsClosedWithItsTitleButtonsAndSolvedFlag) {
    levelfix::MinigameDesc desc;
    desc.title = kWeapons.str();
    desc.state = 2;
    desc.closeButton = 0;
    desc.rulesButton = 1;
    desc.alpha = 1.0f;
    desc.progress = 0.5f;
    desc.visible = 1;
    desc.input = 1;
    desc.solved = 1;
    // A different starting title shows that the loaded title replaces it.
    TestMinigame game("other");
    // A non-zero cooldown that comes back 0 shows that Reset ran before the fields were applied.
    game.hintCooldown = 5.0f;
    int32_t status = -1;
    // The four trailing bytes of "rest" stay unread, so the load stopped at the record's end.
    EXPECT_EQ(LoadBytes(game, levelfix::MinigameRecord(desc) + "rest", &status), 4u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(game.title, kWeapons.view());
    EXPECT_EQ(game.state, 0);
    EXPECT_FLOAT_EQ(game.alpha, 0.0f);
    EXPECT_FLOAT_EQ(game.fadeProgress, 0.0f);
    EXPECT_EQ(game.visible, 0);
    EXPECT_EQ(game.inputEnabled, 0);
    EXPECT_EQ(game.closeShown, 0);
    EXPECT_EQ(game.rulesShown, 1);
    EXPECT_EQ(game.solved, 1);
    EXPECT_FLOAT_EQ(game.hintCooldown, 0.0f);  // Reset ran first
}

TEST_F(MinigameRecordTest, ATitleCountOfZeroOrLessGivesNoTitleAndTheFieldsFollow) {
    // Zero and negative counts are all read as "no title", and the fixed fields are read right
    // after the count, so nothing is left unread.
    for (int32_t length : {0, -1, -100000}) {
        levelfix::MinigameDesc desc;
        desc.titleLength = length;
        desc.rulesButton = 1;
        desc.solved = 1;
        TestMinigame game("before");
        EXPECT_EQ(LoadBytes(game, levelfix::MinigameRecord(desc)), 0u) << length;
        EXPECT_TRUE(game.title.empty()) << length;
        EXPECT_EQ(game.rulesShown, 1) << length;
        EXPECT_EQ(game.solved, 1) << length;
    }
}

// A count of 1000 with only 3 title bytes present makes the reader fail; Load still returns 0 and
// the game keeps its Reset values.
TEST_F(MinigameRecordTest, ATitleCountPastTheEndEndsTheRecordWithTheResetValues) {
    levelfix::MinigameDesc desc;
    desc.title = "abc";
    desc.titleLength = 1000;
    desc.closeButton = 0;
    desc.rulesButton = 1;
    desc.solved = 1;
    TestMinigame game("before");
    // These are set against the reset values so that the checks below can tell the reset happened:
    // closeShown goes back to 1 and solved goes back to 0.
    game.solved = 1;
    game.closeShown = 0;
    const std::string bytes = levelfix::MinigameRecord(desc);
    FileReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(game.Load(reader), 0);
    // The short read shows only on the reader, not in Load's result.
    EXPECT_FALSE(reader.Ok());
    EXPECT_TRUE(game.title.empty());
    EXPECT_EQ(game.closeShown, 1);
    EXPECT_EQ(game.rulesShown, 0);
    EXPECT_EQ(game.solved, 0);
}

TEST_F(MinigameRecordTest, ARecordCutInsideItsFieldsKeepsWhatWasRead) {
    levelfix::MinigameDesc desc;
    desc.title = "abc";
    desc.state = 2;
    desc.closeButton = 0;
    // The cut keeps the 4-byte count, the 3 title bytes and the first 8 bytes of fields, so the
    // fields read before the cut keep their record values.
    const std::string bytes = levelfix::MinigameRecord(desc).substr(0, 4 + 3 + 8);
    TestMinigame game("before");
    LoadBytes(game, bytes);
    EXPECT_EQ(game.title, "abc");
    // 0 as the record says, rather than the reset value of 1.
    EXPECT_EQ(game.closeShown, 0);
    EXPECT_EQ(game.rulesShown, 0);
    // The state loads as closed whatever the record holds.
    EXPECT_EQ(game.state, 0);
}

TEST_F(MinigameRecordTest, SaveAndLoadRoundTrip) {
    TestMinigame source(kWeapons);
    source.closeShown = 0;
    source.rulesShown = 1;
    source.solved = 1;
    const std::string bytes = Saved([&](FILE* file) { return source.Save(file); });
    TestMinigame target(nullptr);
    EXPECT_EQ(LoadBytes(target, bytes), 0u);
    EXPECT_EQ(target.title, source.title);
    EXPECT_EQ(target.closeShown, 0);
    EXPECT_EQ(target.rulesShown, 1);
    EXPECT_EQ(target.solved, 1);
    // Saving the loaded copy reproduces the source's bytes exactly, so Save and Load agree on
    // every field that survives a load.
    EXPECT_EQ(Saved([&](FILE* file) { return target.Save(file); }), bytes);
}

// The chest's skipBarShown is 0 after construction, after Reset and after Load; the record does
// not carry it. The scene name given to the constructor survives the load.
TEST_F(MinigameRecordTest, AChestLoadsWithoutASkipBarAsItIsConstructedAndReset) {
    ChestMinigame chest("c", "scene");
    EXPECT_EQ(chest.skipBarShown, 0);
    chest.skipBarShown = 1;
    chest.Reset();
    EXPECT_EQ(chest.skipBarShown, 0);
    chest.skipBarShown = 1;
    levelfix::MinigameDesc desc;
    desc.title = "c";
    LoadBytes(chest, levelfix::MinigameRecord(desc));
    EXPECT_EQ(chest.skipBarShown, 0);
    EXPECT_EQ(chest.GetSceneName(), "scene");
}

}  // namespace
