// The puzzle data file of the tray puzzles: built, opened and played from the fuzzer's bytes.
#include "fuzz_tray_game.h"
#include "minigames/puzzle_minigame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunTrayGame<PuzzleMinigame>(data, size); }
