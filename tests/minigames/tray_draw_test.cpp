// What the tray puzzles draw, in order, on the recording device, and the texts they show: the
// rules when the opening ends and the success text when the win sequence ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/tray_pictures.h"
#include "minigame_env.h"
#include "minigames/puzzle_minigame.h"
#include "minigames/supplies_minigame.h"
#include "minigames/wires_minigame.h"

namespace {

// Opens tray minigames from written data and pictures and compares the names drawn on the
// recording device, in order, against the expected layering. The fixture writes the HUD and the
// rules and success texts once; each test writes a data file, the piece pictures through
// WritePieces or directly, and then RunOpen loads, opens and steps the game until input is on.
// ByIndex finds a piece by its index rather than its list position, since the tests branch on
// which piece comes first, and Borders supplies the eight border names every draw list contains.
class TrayDrawTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        WriteHud();
        // Ids 5 and 6 are the ones each data file names in its second record, so the rules and
        // success balloons read these texts.
        AddText(5, "Rules");
        AddText(6, "Done");
    }

    // Pieces "<stem>01.png" up of w x h with cut corners, then `extra` pictures of 50 x 40.
    void WritePieces(const std::string& stem, int32_t count, int32_t w, int32_t h, int32_t extra) {
        for (int32_t i = 1; i <= count + extra; ++i) {
            char name[64];
            // Numbers are two digits from 01, e.g. stem plus 03; the first count pictures are
            // cut-corner pieces and the rest plain 50 x 40 pictures.
            std::snprintf(name, sizeof(name), "%s%02i_mm00.png", stem.c_str(), i);
            WritePng(name, i <= count ? trayfix::CornerCutPiece(w, h, 3, 5) : texfix::Picture(50, 40, 0xFF404040u));
        }
    }
    template <typename Game>
    static void RunOpen(Game& game) {
        game.LoadResources();
        game.Open();
        game.Update(0.5f, nullptr, nullptr);
        game.Update(0.01f, nullptr, nullptr);
        ASSERT_EQ(game.inputEnabled, 1);
    }
    static PuzzlePiece& ByIndex(TrayMinigame& game, int32_t index) {
        for (const auto& piece : game.Pieces()) {
            if (piece->index == index) return const_cast<PuzzlePiece&>(*piece);
        }
        // If no piece carries that index, the first piece in the list is returned.
        return const_cast<PuzzlePiece&>(*game.Pieces()[0]);
    }
    std::vector<std::string> Balloons() const {
        std::vector<std::string> texts;
        for (const auto& balloon : world.textBalloons) texts.push_back(balloon->text);
        return texts;
    }
    static std::vector<std::string> Borders() {
        std::vector<std::string> names;
        for (int32_t i = 1; i <= 8; ++i) names.push_back("border_0" + std::to_string(i));
        return names;
    }
};

TEST_F(TrayDrawTest, PuzzleDrawsPlacedPiecesLastIndexFirstAndTheCarriedPieceOverTheHud) {
    trayfix::TrayDataDesc desc;
    desc.prefix = "data\\pz\\piece";
    desc.records = {{3, 0}, {5, 6}, {25, 0}, {300, 100}, {400, 200}, {500, 100}, {280, 60}, {280, 60}};
    WriteData("pz/puzzle.txt", desc.Build());
    // Pieces 01 to 03 and two extra pictures: 04 is drawn first every frame and 05 during the win.
    WritePieces("pz/piece", 3, 40, 30, 2);
    Probe<PuzzleMinigame> game("pz", "data\\pz\\puzzle.txt");
    RunOpen(game);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Rules"});
    // Indexes 0 and 2 are placed, so only piece 1 is loose when it is picked up.
    ByIndex(game, 0).state = kPiecePlaced;
    ByIndex(game, 2).state = kPiecePlaced;
    PuzzlePiece& one = ByIndex(game, 1);
    game.OnMouseDown(static_cast<int32_t>(one.position.x) + Minigame::BoardOriginX(),
                     static_cast<int32_t>(one.position.y) + Minigame::BoardOriginY(), 0, nullptr, nullptr);
    ASSERT_EQ(game.GetCarriedPiece(), 2);
    device->ClearCallLog();
    ASSERT_EQ(game.Draw(1.0f, device.get()), 0);
    // Placed pieces come after the borders in descending index (piece03 for index 2, piece01 for
    // index 0), then the HUD's back and rules, and last of all the carried piece with its marked
    // draw.
    std::vector<std::string> expected = {"piece04"};
    for (const std::string& border : Borders()) expected.push_back(border);
    for (const char* name : {"piece03", "piece01", "back", "rules", "piece02", "piece02+"}) expected.push_back(name);
    EXPECT_EQ(DrawList(), expected);

    // Put down on its place: every piece is placed and the win runs; the complete picture fades
    // in over the HUD and the success text shows once the timer reaches 2.
    game.OnMouseDown(Minigame::BoardOriginX() + 420, Minigame::BoardOriginY() + 215, 0, nullptr, nullptr);
    ASSERT_EQ(one.state, kPiecePlaced);
    // One short frame and then half a second move the win along far enough for the complete
    // picture to be drawn.
    game.Update(0.01f, nullptr, nullptr);
    game.Update(0.5f, nullptr, nullptr);
    device->ClearCallLog();
    game.Draw(1.0f, device.get());
    const std::vector<std::string> winning = DrawList();
    ASSERT_GE(winning.size(), 2u);
    EXPECT_EQ(winning[winning.size() - 2], "piece05");
    EXPECT_EQ(winning.back(), "piece05+");
    // Up to 200 frames of 0.01 s, 2 s in all, run until the state leaves 2 and the success text
    // has been added.
    for (int i = 0; i < 200 && game.state == 2; ++i) game.Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"Rules", "Done"}));
}

TEST_F(TrayDrawTest, SuppliesDrawPlacedPiecesUnturnedFromTheirCorner) {
    trayfix::TrayDataDesc desc;
    desc.prefix = "data\\food\\food";
    desc.records = {{2, 1}, {5, 6}, {25, 0}, {3, 2}, {400, 100}, {20, 20}, {400, 100}, {420, 100}, {380, 80}};
    WriteData("food/food.txt", desc.Build());
    WritePng("food/food01_mm00.png", trayfix::CellPiece({"##", "#."}, 20, 20));
    WritePng("food/food02_mm00.png", trayfix::CellPiece({".#", "##"}, 20, 20));
    WritePng("food/food03_mm00.png", texfix::Picture(100, 80, 0xFF806040u));
    WritePng("Interface_Test_1/rotate_mm00.png", texfix::Picture(40, 30, 0xFFFFFFFFu));
    RegisterMinigameHudAssets();
    Probe<SuppliesMinigame> game("food", "data\\food\\food.txt");
    RunOpen(game);
    PuzzlePiece& zero = ByIndex(game, 0);
    zero.state = kPiecePlaced;
    zero.position = Vector3(400, 100, 0);
    device->ClearCallLog();
    game.Draw(1.0f, device.get());
    std::vector<std::string> expected = {"food03", "rotate"};
    for (const std::string& border : Borders()) expected.push_back(border);
    // Either index may come first in the piece list, so the expected order follows the list.
    const std::string first = game.Pieces()[0]->index == 0 ? "food01" : "food02";
    const std::string second = game.Pieces()[0]->index == 0 ? "food02" : "food01";
    for (const std::string& name : {first, second, std::string("back"), std::string("rules")}) expected.push_back(name);
    EXPECT_EQ(DrawList(), expected);
    // Only names are compared, so a quarter turn on a placed piece must leave the draw list
    // unchanged.
    zero.quarterTurn = 1;
    device->ClearCallLog();
    game.Draw(1.0f, device.get());
    EXPECT_EQ(DrawList(), expected) << "a placed piece keeps its turn but is drawn unturned";
}

TEST_F(TrayDrawTest, WiresDrawTheHintGhostOnTheOwnPlace) {
    trayfix::TrayDataDesc desc;
    desc.prefix = "data\\wires\\wire";
    desc.records = {{2, 0}, {5, 6}, {25, 0}, {400, 100}, {460, 100}, {380, 60}};
    WriteData("wires/wires.txt", desc.Build());
    WritePieces("wires/wire", 2, 30, 20, 1);
    Probe<WiresMinigame> game("wires", "data\\wires\\wires.txt");
    RunOpen(game);
    game.UseHint();
    // The hinted piece is read as the last one in the piece list after UseHint.
    const int32_t hinted = game.Pieces().back()->index;
    const std::string name = hinted == 0 ? "wire01" : "wire02";
    const std::string other = hinted == 0 ? "wire02" : "wire01";
    // A quarter second in, the hinted piece is drawn twice, each time with its marked draw, once
    // where it lies and once as the ghost on its place, after the other wire and before the HUD.
    game.Update(0.25f, nullptr, nullptr);
    device->ClearCallLog();
    game.Draw(1.0f, device.get());
    std::vector<std::string> expected = {"wire03"};
    for (const std::string& border : Borders()) expected.push_back(border);
    for (const std::string& entry : {other, name, name + "+", name, name + "+", std::string("back"), std::string("rules")}) {
        expected.push_back(entry);
    }
    EXPECT_EQ(DrawList(), expected);
}

}  // namespace
