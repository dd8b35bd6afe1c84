#pragma once
// What a test binary's process objects provide to the test fixtures: a binary below the top
// folder takes it from tests/standin/process_objects.cpp, built for the folders it links; the
// top folder's binary, whose process objects are the game's own, defines it in tests/game.

// Puts the globals of the folders above core that the binary links back as at program start.
void ResetTestGlobals();
