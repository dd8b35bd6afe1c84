/*
 * Hands the process arguments to RunGame and exits with its result.
 */
#include "game/entry.h"

int main(int argc, char** argv) { return RunGame(argc, argv); }
