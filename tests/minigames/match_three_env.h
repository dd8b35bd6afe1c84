#pragma once
// Shared set-up of the match-three tests: the mini-game environment (800 x 600, recording
// device, a game world of the test's own that keeps the sparkles and balloons), a game whose
// sounds are noted, boards injected from rows of kind digits, and the board images as pictures.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/match_three_file.h"
#include "fixtures/texture_files.h"
#include "minigames/match_three_minigame.h"
#include "platform/cp1251.h"
#include "minigames/minigame_env.h"
#include "sound/sound_ids.h"

// The titles of the two variants, Windows-1251.
inline constexpr const auto& kSoupTitle = "Айвенго. Сварить суп"_cp1251;
inline constexpr const auto& kAlchemyTitle = "Ромео. Матч 3"_cp1251;

// A match-three game (by default of the soup title, without data file) whose sounds are noted.
class TestBoard : public Probe<MatchThreeMinigame> {
  public:
    TestBoard() : Probe<MatchThreeMinigame>(kSoupTitle.c_str(), nullptr) {}
    TestBoard(const char* title, const char* dataFileName) : Probe<MatchThreeMinigame>(title, dataFileName) {}

    // The catalogue names of the sounds noted, in order.
    std::vector<std::string> SoundNames() const {
        std::vector<std::string> out;
        for (const PlayedSound& sound : sounds) out.emplace_back(kWellKnownSoundNames[static_cast<size_t>(sound.sound)]);
        return out;
    }
};

class MatchThreeTest : public MinigameTest {
  protected:
    static constexpr float kCell = 50.0f;
    // Grid origin of injected boards, relative to the board origin (0, 77) at 800 x 600.
    static constexpr float kOriginX = 100.0f;
    static constexpr float kOriginY = 40.0f;

    // Rows top first, one character a column: '0'..'9' a kind, '.' an empty cell.
    static void Inject(MatchThreeMinigame& board, const std::vector<std::string>& rowsText, int32_t kinds = 4) {
        board.FreeBoard();
        board.kindCount = kinds;
        board.rows = static_cast<int32_t>(rowsText.size());
        board.columns = rowsText.empty() ? 0 : static_cast<int32_t>(rowsText[0].size());
        board.cellWidth = kCell;
        board.cellHeight = kCell;
        board.gridOrigin = Vector3(kOriginX, kOriginY, 0.0f);
        board.grid.assign(static_cast<size_t>(board.columns * board.rows), -1);
        for (int32_t c = 0; c < board.columns; ++c) {
            for (int32_t r = 0; r < board.rows; ++r) {
                const char ch = rowsText[static_cast<size_t>(r)][static_cast<size_t>(c)];
                if (ch == '.') continue;
                auto piece = std::make_unique<MatchThreePiece>();
                piece->kind = ch - '0';
                piece->column = c;
                piece->row = r;
                piece->position = board.GetCellPosition(c, r);
                board.grid[static_cast<size_t>(c * board.rows + r)] = static_cast<int32_t>(board.pieces.size());
                board.pieces.push_back(std::move(piece));
            }
        }
    }

    // The kinds on the grid as rows of digits ('.' empty), in the form Inject takes.
    static std::vector<std::string> Kinds(const MatchThreeMinigame& board) {
        std::vector<std::string> out(static_cast<size_t>(board.rows), std::string(static_cast<size_t>(board.columns), '.'));
        for (int32_t c = 0; c < board.columns; ++c) {
            for (int32_t r = 0; r < board.rows; ++r) {
                if (const MatchThreePiece* p = board.GetPieceAt(c, r)) {
                    out[static_cast<size_t>(r)][static_cast<size_t>(c)] = static_cast<char>('0' + p->kind);
                }
            }
        }
        return out;
    }

    // Screen point of the centre of a cell (board origin (0, 77)).
    static std::pair<int32_t, int32_t> CellCentre(int32_t column, int32_t row) {
        return {static_cast<int32_t>(kOriginX + kCell * static_cast<float>(column) + kCell / 2),
                static_cast<int32_t>(77 + kOriginY + kCell * static_cast<float>(row) + kCell / 2)};
    }

    static int32_t CountInState(const MatchThreeMinigame& board, int32_t state) {
        int32_t n = 0;
        for (const auto& piece : board.pieces) n += piece->state == state ? 1 : 0;
        return n;
    }

    // Runs the board's frame logic until it is at rest (or the frame budget is spent).
    static int32_t RunUntilRest(MatchThreeMinigame& board, float dt, int32_t maxFrames = 2000) {
        for (int32_t frame = 0; frame < maxFrames; ++frame) {
            board.UpdateBoard(dt);
            if (board.boardBusy == 0) return frame + 1;
        }
        return -1;
    }

    // The board images of a file whose prefix is "data\\m3\\<stem>" (the alpha ones as their
    // level-0 files "..._mm00.png"), as small pictures of one
    // colour each: background 32 x 32 black, pieces 16 x 16 (kind i red 255 - 40 i), glow 16 x 16
    // white at half alpha, frame 16 x 16 blue, bars 8 x 32 green, doors 16 x 16 grey, tile 16 x 16
    // yellow.
    void WriteBoardImages(const std::string& stem, int32_t kinds, int32_t bars) {
        const std::string base = "m3/" + stem;
        auto name = [&](const char* suffix, int32_t number) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, suffix, number);
            return base + buffer + "_mm00.png";
        };
        WritePng(base + "_back.jpg", texfix::Picture(32, 32, 0xFF000000u));
        for (int32_t i = 1; i <= kinds; ++i) {
            WritePng(name("_obj%02i", i), texfix::Picture(16, 16, 0xFF000000u | (static_cast<uint32_t>(255 - 40 * (i - 1)) << 16)));
        }
        WritePng(base + "_sel01_mm00.png", texfix::Picture(16, 16, 0x80FFFFFFu));
        WritePng(base + "_sel02_mm00.png", texfix::Picture(16, 16, 0xFF0000FFu));
        if (bars < 1) {
            WritePng(base + "_bar_mm00.png", texfix::Picture(8, 32, 0xFF00FF00u));
            WritePng(base + "_door_mm00.png", texfix::Picture(16, 16, 0xFF808080u));
            return;
        }
        for (int32_t i = 1; i <= bars; ++i) {
            WritePng(name("_bar%02i", i), texfix::Picture(8, 32, 0xFF00FF00u));
            WritePng(name("_door%02i", i), texfix::Picture(16, 16, 0xFF808080u));
        }
        WritePng(base + "_tile_mm00.png", texfix::Picture(16, 16, 0xFFFFFF00u));
    }
};
