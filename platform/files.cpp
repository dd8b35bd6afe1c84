#include "platform/files.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string& ExecutableFolderOverride() {
    static std::string folder;
    return folder;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    struct passwd pw {};
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    return "/tmp";
}

// Creates every missing folder of an absolute path; failures are left to the later open.
void MakeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string prefix = path.substr(0, pos);
            if (!prefix.empty() && prefix.back() != '/') ::mkdir(prefix.c_str(), 0755);
        }
    }
}

// The entry of `folder` that matches `name` without regard to case: the smallest in byte order.
bool FindIgnoringCase(const std::string& folder, std::string_view name, std::string& match) {
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view candidate(entry->d_name);
        if (!EqualsIgnoreAsciiCase(candidate, name)) continue;
        if (!found || candidate < std::string_view(match)) {
            match.assign(candidate);
            found = true;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder() {
    if (!ExecutableFolderOverride().empty()) return ExecutableFolderOverride();
    std::string path = ExecutablePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    return path.substr(0, slash == 0 ? 1 : slash);
}

void SetExecutableFolderForTesting(const std::string& folder) {
    ExecutableFolderOverride() = folder;
}

std::string UserFolder() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeFolder() + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string folder = base + "/Vellumora";
    MakeFolders(folder);
    ::mkdir((folder + "/" + kUserDataFolderName).c_str(), 0755);
    return folder;
}

std::string CreateUniqueFile(const std::string& folder, const char* prefix) {
    std::string templ = folder + "/" + (prefix ? prefix : "") + "XXXXXX";
    int fd = ::mkstemp(templ.data());
    if (fd < 0) return {};
    ::close(fd);
    return templ;
}

std::string ResolveCaseInsensitive(const std::string& base, std::string_view relative) {
    std::string path = base;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    bool resolving = true;
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t end = relative.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view part = relative.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        std::string candidate = path;
        if (candidate.empty() || candidate.back() != '/') candidate += '/';
        if (resolving && !Exists(candidate + std::string(part))) {
            std::string match;
            if (FindIgnoringCase(path, part, match)) {
                path = candidate + match;
                continue;
            }
            resolving = false;
        }
        path = candidate.append(part);
    }
    return path;
}

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

bool IsReadableFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(path.c_str(), R_OK) == 0;
}

}  // namespace platform
