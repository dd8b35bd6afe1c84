#pragma once

// The program's entry point: makes sure there is game data and no other copy of the game on the
// per-user folder, creates the application and runs it until its window closes. Returns the
// process exit code: 1 when there is no game data, when another copy runs, or when the creation
// fails (each after its message box or its line on stderr), otherwise the exit code of the final
// quit message.
int RunGame(int argc, char** argv);
