#pragma once

// The program's entry point: creates the application and runs it until its window closes.
// Returns the process exit code: 1 when the creation fails (after its message box or its line
// on stderr), otherwise the exit code of the final quit message.
int RunGame(int argc, char** argv);
