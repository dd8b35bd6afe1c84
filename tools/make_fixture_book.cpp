// Writes the small generated book beside an executable: make_fixture_book <folder> [--folder]
// writes "<folder>/data.grp", or with --folder a "<folder>/DATA" tree.

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fixtures/fixture_book.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--folder") != 0)) {
        std::fprintf(stderr, "usage: %s <folder> [--folder]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const bool ok = argc == 3 ? bookgen::WriteDataFolder(folder) : bookgen::WritePack(folder);
    if (!ok) {
        std::fprintf(stderr, "%s: could not write the book (are the DejaVu fonts, fonts-dejavu-core, installed?)\n", argv[0]);
        return 1;
    }
    return 0;
}
