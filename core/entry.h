#pragma once

// The program's entry point: create the application and run it. Returns the process exit code.
int RunGame(int argc, char** argv);
