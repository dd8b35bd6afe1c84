/*
 * Wrappers over the platform's folder queries, plus a path-tail helper.
 */
#include "core/folders.h"

#include <cstring>

#include "platform/files.h"

std::string GetExeFolder() {
    return platform::ExecutableFolder();
}

std::string GetUserFolder() {
    return platform::UserFolder();
}

std::string MakeDataRelativePath(const char* path, int flag) {
    if (path == nullptr) return {};
    std::string_view text(path);
    if (flag != 0) {
        std::string upper(text);
        // Example: "data/Levels/a.lvl" with the flag set becomes "DATA\LEVELS\A.LVL".
        for (char& c : upper) c = (c == '/') ? '\\' : platform::AsciiUpper(c);
        size_t at = upper.find("DATA\\");
        if (at != std::string::npos) return upper.substr(at);
    }
    size_t slash = text.find_last_of("\\/");
    std::string_view tail = (slash == std::string_view::npos) ? text : text.substr(slash + 1);
    return std::string(tail);
}
