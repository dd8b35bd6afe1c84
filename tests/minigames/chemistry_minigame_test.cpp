// The chemistry experiment: recipes stage by stage, the burner's two seconds, a wrong element
// and the start over, the hint that sends the next element, the hover sound, and data files
// with too few positions or counts the board cannot hold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/minigame_data_file.h"
#include "gui/mouse_cursor.h"
#include "leveldata/texture_ids.h"
#include "minigame_env.h"
#include "minigames/chemistry_minigame.h"
#include "platform/cp1251.h"

namespace {

using Game = Probe<ChemistryMinigame>;

// These text ids go into the data file by Experiment and are registered in SetUp, so balloons show
// "Rules", "Won" or "Failed".
constexpr int32_t kRulesText = 50;
constexpr int32_t kWinText = 51;
constexpr int32_t kFailText = 52;
const char* const kPath = "data\\holmes\\ch.txt";

// N and M, the texts, the retort, pour point and paper, and `positions` elements of 20 x 20 in
// a row at y 300, 40 pixels apart.
mgfix::DataFileDesc Experiment(int32_t n, int32_t m, int32_t positions) {
    mgfix::DataFileDesc desc;
    desc.word = "data\\holmes\\ch";
    desc.Pair(n, m).Pair(kRulesText, kWinText).Pair(kFailText, 0).Pair(300, 100).Pair(400, 100).Pair(500, 50);
    // Element e's top-left corner sits at x 20 + 40e and y 300. Element 2, for example, covers x
    // 100 to 120, which X() and Y() aim at through its centre.
    for (int32_t e = 0; e < positions; ++e) desc.Pair(20 + 40 * e, 300);
    return desc;
}

class ChemistryTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        AddText(kRulesText, "Rules");
        AddText(kWinText, "Won");
        AddText(kFailText, "Failed");
        // Fourteen 20 x 20 element images are written as ch_elements01 to ch_elements14, one for
        // each element the Experiment file lists.
        for (int32_t e = 1; e <= 14; ++e) {
            char name[64];
            std::snprintf(name, sizeof name, "holmes/ch_elements%02i_mm00.png", e);
            WritePng(name, texfix::Picture(20, 20, 0xFF30A030u));
        }
        WritePng("holmes/ch_water01_mm00.png", texfix::Picture(10, 10, 0xFF3030A0u));
        // One test replaces the global TexWhite01 id. TearDown writes the saved value back so
        // later tests see the original.
        savedWhite = g_TextureIds.TexWhite01;
    }
    void TearDown() override {
        g_TextureIds.TexWhite01 = savedWhite;
        MinigameTest::TearDown();
    }
    void Write(const mgfix::DataFileDesc& desc) { WriteData("holmes/ch.txt", desc.Build()); }

    // Run opens the game and lets half a second pass, then adds a further short frame. It clears
    // the recorded sounds so each test counts only the sounds it causes.
    static void Run(Game& game) {
        game.Open();
        game.Update(0.5f, nullptr, nullptr);
        game.Update(0.01f, nullptr, nullptr);
        game.sounds.clear();
    }
    // X() gives the screen x of element e's centre: origin + 20 + 40e + 10. For element 2 that is
    // origin + 110. Y() is the row's centre at y 300 + 10.
    static int32_t X(int32_t element) { return Minigame::BoardOriginX() + 20 + 40 * element + 10; }
    static int32_t Y() { return Minigame::BoardOriginY() + 310; }
    static void Click(Game& game, int32_t element, int32_t button = 0) {
        game.OnMouseDown(X(element), Y(), button, nullptr, nullptr);
    }
    // Frames of 0.05 s until nothing flies (at most ten seconds).
    static void Land(Game& game) {
        // Land runs at most 200 frames of 0.05 s, which caps it at ten seconds; the assert then
        // fails if something still flies.
        for (int i = 0; i < 200 && !game.flights.empty(); ++i) game.Update(0.05f, nullptr, nullptr);
        ASSERT_TRUE(game.flights.empty());
    }
    // Sends the elements one after the other, each landing before the next.
    static void Add(Game& game, const std::vector<int32_t>& elements) {
        for (int32_t e : elements) {
            Click(game, e);
            // Each click must start exactly one flight, so a refused or doubled send stops the
            // helper at that element.
            ASSERT_EQ(game.flights.size(), 1u) << "element " << e;
            Land(game);
        }
    }
    std::vector<std::string> Balloons() const {
        std::vector<std::string> texts;
        for (const auto& balloon : world.textBalloons) texts.push_back(balloon->Text);
        return texts;
    }

    int32_t savedWhite = -1;
};

TEST_F(ChemistryTest, TheFirstRecipeMovesToTheSecondStageAfterAOneSecondChangeOver) {
    Write(Experiment(5, 14, 14));
    Game game("c", kPath);
    // The expected count is two images per stage, one per element and two more: 2 x 5 + 14 + 2 =
    // 26.
    EXPECT_EQ(game.ImageIds().size(), 2u * 5u + 14u + 2u);
    Run(game);
    EXPECT_EQ(game.recipe, (std::vector<int32_t>{1, 6, 3, 13}));
    Add(game, {1, 6, 3});
    EXPECT_EQ(game.stage, 0);
    EXPECT_EQ(game.added, (std::vector<int32_t>{1, 6, 3}));
    game.sounds.clear();
    Click(game, 13, 2);  // any button sends
    // Element 13 is the last entry of the first recipe. Sending it plays the click and then the
    // fire sound, which starts the burner's wait.
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgChemistryClick, kSoundMgFire}));
    // The burner blocks the board for two seconds.
    for (int i = 0; i < 19; ++i) game.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game.flights.size(), 1u);
    Click(game, 2);
    EXPECT_EQ(game.flights.size(), 1u);
    game.sounds.clear();
    // The twentieth frame reaches 2.0 s. The flight ends, the change-over sound plays, and stage 1
    // begins with a new recipe, an empty added list and stageTimer at 0.
    game.Update(0.1f, nullptr, nullptr);
    EXPECT_TRUE(game.flights.empty());
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgChemistryChange});
    EXPECT_EQ(game.stage, 1);
    EXPECT_EQ(game.recipe, (std::vector<int32_t>{2, 11, 4, 11, 7}));
    EXPECT_TRUE(game.added.empty());
    EXPECT_FLOAT_EQ(game.stageTimer, 0.0f);
    Click(game, 2);
    EXPECT_TRUE(game.flights.empty());  // refused during the change-over
    game.Update(0.5f, nullptr, nullptr);
    game.Update(0.5f, nullptr, nullptr);
    // Two half-second frames end the one-second change-over, and stageTimer goes back to -1, the
    // idle value.
    EXPECT_FLOAT_EQ(game.stageTimer, -1.0f);
    Add(game, {2, 11, 4, 11});  // the second 11 counts like any other entry
    EXPECT_EQ(game.stage, 1);
    // After four correct entries stage 1 is still waiting for its 7, and no failure has started.
    EXPECT_FLOAT_EQ(game.failTimer, -1.0f);
}

TEST_F(ChemistryTest, AWrongElementInTheLastStageFliesInAndFailsBackToTheFirstStage) {
    Write(Experiment(5, 14, 14));
    Game game("c", kPath);
    Run(game);
    game.stage = 4;
    // The test jumps straight into the last stage by setting both the stage and its recipe,
    // without playing the earlier ones.
    game.recipe = ChemistryMinigame::Recipe(4);
    Add(game, {7, 5});
    Click(game, 9);
    game.sounds.clear();
    Land(game);
    // The wrong element still flies and lands. Landing plays the success sound first and then the
    // fail sound, and the failure timer starts at 0.
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgChemistrySuccess, kSoundMgChemistryFail}));
    EXPECT_FLOAT_EQ(game.failTimer, 0.0f);
    Click(game, 1);
    EXPECT_TRUE(game.flights.empty());
    world.ClearTextBalloons();
    // Sixteen frames make 1.6 s, below 1 / 0.6 ≈ 1.667 s, so the failure is still running: the
    // stage is 4 and no balloon has appeared.
    for (int i = 0; i < 16; ++i) game.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game.stage, 4);
    EXPECT_TRUE(Balloons().empty());
    game.Update(0.1f, nullptr, nullptr);  // 1 / 0.6 seconds
    EXPECT_EQ(game.stage, 0);
    EXPECT_EQ(game.recipe, (std::vector<int32_t>{1, 6, 3, 13}));
    EXPECT_TRUE(game.added.empty());
    EXPECT_FLOAT_EQ(game.failTimer, -1.0f);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Failed"});
}

TEST_F(ChemistryTest, TheHintSendsTheNextElementAndIsRefusedWhileOneFlies) {
    Write(Experiment(5, 14, 14));
    Game game("c", kPath);
    Run(game);
    // Old effects are cleared so the bounds below count only the effects this hint makes.
    world.ClearEffects();
    game.UseHint();
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgHintActivate});
    // The hint sends the next missing element of the recipe, which at the start is 1.
    ASSERT_EQ(game.flightElements, std::vector<int32_t>{1});
    EXPECT_GE(world.Effects().size(), 28u);  // 20 + up to 4 + 400 / 50
    EXPECT_LE(world.Effects().size(), 32u);
    EXPECT_FLOAT_EQ(game.hintCooldown, 7.0f);
    // The cooldown is zeroed by hand so that only the flying element can refuse the next hint.
    // That refusal plays nothing and leaves the cooldown at 0.
    game.hintCooldown = 0.0f;
    game.sounds.clear();
    game.UseHint();
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_FLOAT_EQ(game.hintCooldown, 0.0f);
    Land(game);
    Add(game, {6, 3});
    game.hintCooldown = 0.0f;
    game.sounds.clear();
    // After 1, 6 and 3 the next element is the burner 13, so the hint plays the fire sound right
    // after its own.
    game.UseHint();
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgHintActivate, kSoundMgFire}));
    EXPECT_EQ(game.flightElements, std::vector<int32_t>{13});
}

TEST_F(ChemistryTest, TheHoverSoundPlaysOnEnteringAnElementAndOnMovingStraightOntoAnother) {
    Write(Experiment(5, 14, 14));
    Game game("c", kPath);
    Run(game);
    game.OnMouseMove(X(2), Y());
    EXPECT_EQ(game.hoverElement, 2);
    ASSERT_EQ(game.Ids(), std::vector<int32_t>{kSoundMenuToggleMisc});
    // For element 2 the sound's x is origin + 20 + 80 + 10 = origin + 110, the same x the cursor
    // was moved to.
    EXPECT_FLOAT_EQ(game.sounds[0].x, static_cast<float>(Minigame::BoardOriginX() + 20 + 80 + 10));
    // Moving within the same element plays no second sound.
    game.OnMouseMove(X(2) + 3, Y() + 2);
    EXPECT_EQ(game.sounds.size(), 1u);
    // Elements touch when they are placed side by side.
    game.elementPositions[3] = Vector3(20 + 80 + 20, 300, 0);
    game.OnMouseMove(Minigame::BoardOriginX() + 20 + 80 + 20, Y());
    EXPECT_EQ(game.hoverElement, 3);
    EXPECT_EQ(game.sounds.size(), 2u);
    // Origin + 5 lies left of element 0, whose box starts at x 20, so no element is hovered.
    game.OnMouseMove(Minigame::BoardOriginX() + 5, Y());
    EXPECT_EQ(game.hoverElement, -1);
}

TEST_F(ChemistryTest, FewerPositionsAndStagesThanTheRecipesNeedAreSkipped) {
    Write(Experiment(3, 14, 10));
    Game game("c", kPath);
    // With three stages the count drops to 2 x 3 + 14 + 2 = 22.
    EXPECT_EQ(game.ImageIds().size(), 2u * 3u + 14u + 2u);
    Run(game);
    Add(game, {1, 6, 3});
    // The burner has no position: neither clicked nor hinted, and the hint costs its cooldown.
    game.OnMouseDown(X(13), Y(), 0, nullptr, nullptr);
    EXPECT_TRUE(game.flights.empty());
    game.UseHint();
    EXPECT_TRUE(game.flights.empty());
    // Stages past the retorts and papers draw what exists.
    for (int32_t stage : {2, 3, 4}) {
        game.stage = stage;
        game.stageTimer = 0.5f;
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
        game.failTimer = 0.5f;
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
        game.effectTimer = 0.5f;
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
        game.effectTimer = -1.0f;
        // The timers go back to -1 so that the next stage starts from the plain state.
        game.failTimer = game.stageTimer = -1.0f;
    }
    // Element 12 flies with the water image.
    game.stage = 2;
    game.recipe = ChemistryMinigame::Recipe(2);
    // resize keeps the ten read positions and puts the new entries 10 to 12 at (20, 300). Element
    // 12 alone is then moved to its own spot at x 500.
    game.elementPositions.resize(13, Vector3(20, 300, 0));
    game.elementPositions[12] = Vector3(20 + 40 * 12, 300, 0);
    Click(game, 12);
    EXPECT_EQ(game.flightElements, std::vector<int32_t>{12});
    EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
}

TEST_F(ChemistryTest, CountsTheBoardCannotHoldReadAsAFileWithoutItsFirstPair) {
    // In each pair exactly one count is out of range: a negative N or M, N = 65, or a very large
    // M. Each time only one image id remains, no element takes a click, and Draw still returns 0.
    for (const auto& [n, m] : std::vector<std::pair<int32_t, int32_t>>{{-1, 14}, {5, -3}, {65, 14}, {5, 1000000}}) {
        Write(Experiment(n, m, 14));
        Game game("c", kPath);
        EXPECT_EQ(game.ImageIds().size(), 1u) << n << " " << m;
        Run(game);
        game.OnMouseDown(X(1), Y(), 0, nullptr, nullptr);
        EXPECT_TRUE(game.flights.empty());
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
    }
}

TEST_F(ChemistryTest, PapersAndRetortsFadeByTheStageChangeAndTheFailureUnderARedTint) {
    Write(Experiment(5, 14, 14));
    for (int32_t k = 1; k <= 5; ++k) {
        WritePng("holmes/ch_paper0" + std::to_string(k) + "_mm00.png", texfix::Picture(30, 40, 0xFFE0E0C0u));
        WritePng("holmes/ch_retorta0" + std::to_string(k) + "_mm00.png", texfix::Picture(30, 40, 0xFF80C0E0u));
    }
    WritePng("white01_mm00.png", texfix::Picture(4, 4, 0xFFFFFFFFu));
    // The white texture is registered and made the global TexWhite01, which the failure case draws
    // as "white01". TearDown restores the id.
    g_TextureIds.TexWhite01 =
        g_Application->GetTextureManager().AddAlphaTexture("white01.png", 1, 0, -1, nullptr, 0, 0, nullptr, 0);
    Game game("c", kPath);
    Run(game);
    struct Case {
        const char* what;
        int32_t stage;
        float stageTimer;
        float failTimer;
        std::vector<std::string> drawn;
    };
    const std::vector<Case> cases = {
        {"stage 0 shows no retort", 0, -1.0f, -1.0f, {"ch_paper01"}},
        {"stage 2", 2, -1.0f, -1.0f, {"ch_paper03", "ch_retorta02"}},
        {"change-over into stage 1", 1, 0.5f, -1.0f, {"ch_paper01", "ch_paper02", "ch_retorta01"}},
        {"change-over into stage 3", 3, 0.5f, -1.0f, {"ch_paper03", "ch_paper04", "ch_retorta02", "ch_retorta03"}},
        {"failure in stage 2", 2, -1.0f, 0.5f, {"ch_paper03", "ch_paper01", "ch_retorta02", "white01"}},
    };
    for (const Case& c : cases) {
        game.stage = c.stage;
        game.stageTimer = c.stageTimer;
        game.failTimer = c.failTimer;
        // The call log is cleared before each Draw so that DrawList holds only this frame.
        device->ClearCallLog();
        ASSERT_EQ(game.Draw(1.0f, device.get()), 0);
        // The paper follows the stage (stage 2 shows ch_paper03) and the retort lags one behind
        // (ch_retorta02). A change-over draws both old and new, and a failure adds paper 1 and the
        // white tint.
        EXPECT_EQ(DrawList(), c.drawn) << c.what;
    }
    // The tint is red, at half strength at the peak of the failure.
    const auto quad = LastQuad();
    EXPECT_FLOAT_EQ(quad[2], 800.0f);
    EXPECT_FLOAT_EQ(quad[3], 440.0f);
    // Diffuse 0x7FFF0000 is alpha 0x7F, about half of 0xFF, over full red with no green or blue.
    EXPECT_EQ(ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer())[0].diffuse, 0x7FFF0000u);
}

TEST_F(ChemistryTest, AllFiveRecipesSolveTheBoardAndTheWinTextComesAfterTwoSeconds) {
    UseProfile();
    Write(Experiment(5, 14, 14));
    static constexpr const auto& title = "Холмс. Химический опыт"_cp1251;
    Game game(title, kPath);
    Run(game);
    for (int32_t stage = 0; stage < 5; ++stage) {
        Add(game, ChemistryMinigame::Recipe(stage));
        // Up to eleven frames of 0.1 s outlast the one-second change-over. The check on stageTimer
        // stops early once it is idle.
        for (int i = 0; i < 11 && game.stageTimer >= 0.0f; ++i) game.Update(0.1f, nullptr, nullptr);
    }
    // After the fifth recipe the stage stays at 4 and the win effect starts instead.
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
    EXPECT_EQ(game.stage, 4);
    world.ClearTextBalloons();
    // Nineteen frames make 1.9 s with no balloon. The next frame of 0.11 s brings the total to
    // 2.01 s, which shows "Won".
    for (int i = 0; i < 19; ++i) game.Update(0.1f, nullptr, nullptr);
    EXPECT_TRUE(Balloons().empty());
    game.Update(0.11f, nullptr, nullptr);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Won"});
    EXPECT_EQ(game.solved, 1);
    // Winning also writes 1 into the current profile's MinigameSolved entry at index 22.
    EXPECT_EQ(g_Application->GetProfile(g_Application->GetCurrentProfileIndex())->MinigameSolved[22], 1);
}

}  // namespace
