#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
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

// Appends "/" + `name` to `path`; no second slash after a path that ends in one (the root).
void AppendComponent(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
}

// An entry named exactly `name` exists in `folder`.
bool ExistsIn(const std::string& folder, std::string_view name) {
    std::string path = folder;
    AppendComponent(path, name);
    return Exists(path);
}

// The path of `relative` (components split at '\' or '/', empty and "." ones dropped) below
// `base`. `find(folder, part, match)` puts the entry of `folder` that stands for `part` into
// `match`, or returns false; from the first component it finds nothing for, the rest is
// appended as given.
template <typename Find>
std::string WalkComponents(const std::string& base, std::string_view relative, Find&& find) {
    std::string path = base;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string match;
    bool resolving = true;
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t end = relative.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        resolving = resolving && find(path, part, match);
        AppendComponent(path, resolving ? std::string_view(match) : part);
    }
    return path;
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

namespace {

std::string ReadExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string ExecutablePath() {
    // The running executable stays what it was: read once, not on every file look-up.
    static const std::string path = ReadExecutablePath();
    return path;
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

std::string UserFolderPath() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeFolder() + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Vellumora";
}

int MakeFolders(const std::string& path) {
    int failure = 0;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string prefix = path.substr(0, pos);
            if (prefix.empty() || prefix.back() == '/' || ::mkdir(prefix.c_str(), 0755) == 0 || errno == EEXIST)
                continue;
            if (failure == 0) failure = errno;
        }
    }
    // Where every mkdir found something (a link to nothing among them), the look-up says why.
    struct stat st {};
    const int found = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (found == 0) return 0;
    return failure != 0 ? failure : found;
}

std::string UserDataFolderPath() { return UserFolderPath() + "/" + kUserDataFolderName; }

std::string UserFolder() {
    std::string folder = UserFolderPath();
    MakeFolders(folder);
    ::mkdir(UserDataFolderPath().c_str(), 0755);
    return folder;
}

std::string SystemTempFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = (tmpdir != nullptr && tmpdir[0] == '/') ? tmpdir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

FileLock::~FileLock() {
    Release();
}

FileLock::Result FileLock::Acquire(const std::string& path, int* error) {
    Release();
    int failure = 0;
    int opened = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A lock file that is there already serves even where nothing can be written any more.
    if (opened < 0) {
        failure = errno;
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (opened < 0) {
        if (error != nullptr) *error = failure;
        return Result::Unavailable;
    }
    int locked = 0;
    do {
        locked = ::flock(opened, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        failure = errno;
        ::close(opened);
        if (error != nullptr) *error = failure;
        return failure == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    fd = opened;
    return Result::Held;
}

void FileLock::Release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string CreateUniqueFile(const std::string& folder, const char* prefix) {
    std::string templ = folder + "/" + (prefix ? prefix : "") + "XXXXXX";
    int fd = ::mkstemp(templ.data());
    if (fd < 0) return {};
    ::close(fd);
    return templ;
}

std::string ResolveCaseInsensitive(const std::string& base, std::string_view relative) {
    const auto find = [](const std::string& folder, std::string_view part, std::string& match) {
        if (ExistsIn(folder, part)) {
            match.assign(part);
            return true;
        }
        return FindIgnoringCase(folder, part, match);
    };
    return WalkComponents(base, relative, find);
}

// ---- Kept folder listings -----------------------------------------------------------------

namespace {

// What tells one state of a folder from another: a change of its entries moves its
// modification time (and its change time); a folder replaced by another has a new inode.
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FolderStamp& other) const {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

bool StampFolder(const std::string& folder, FolderStamp& stamp) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return true;
}

// A listing read at `now` misses no later change of the folder as long as every later change
// moves the folder's stamp. Any change of the folder sets its change time (which, unlike the
// modification time, nobody can set back) to the file system's clock, which is the coarse
// real-time clock cut to the file system's granularity. So once that clock has passed the change
// time by more than the granularity, a later change has a later change time. Times with
// nanoseconds have a fine granularity; whole seconds may come from one of up to two seconds (FAT).
bool SettledSince(const timespec& changed, const timespec& now) {
    const int64_t margin = changed.tv_nsec != 0 ? 10'000'000 : 3'000'000'000;
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) - static_cast<int64_t>(changed.tv_sec);
    if (seconds > 10) return true;
    if (seconds < -10) return false;
    return seconds * 1'000'000'000 + (now.tv_nsec - changed.tv_nsec) >= margin;
}

void FoldInto(std::string_view name, std::string& folded) {
    folded.assign(name);
    for (char& c : folded) c = AsciiLower(c);
}

// The folder a listing key stands for: the key "" is the root.
const char* DiskFolder(const std::string& folder) {
    return folder.empty() ? "/" : folder.c_str();
}

}  // namespace

struct FolderListings::Listing {
    FolderStamp stamp;
    // Read long enough after the folder's last change that a later change moves the stamp.
    bool settled = false;
    // ASCII lower-cased name -> the entries spelled so, in byte order.
    std::unordered_map<std::string, std::vector<std::string>> names;

    // Reads the folder; false when it cannot be listed.
    bool Read(const std::string& folder, std::string& scratch) {
        FolderStamp now{};
        if (!StampFolder(DiskFolder(folder), now)) return false;
        timespec clock{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &clock);
        DIR* dir = ::opendir(DiskFolder(folder));
        if (dir == nullptr) return false;
        names.clear();
        while (const dirent* entry = ::readdir(dir)) Add(entry->d_name, scratch);
        ::closedir(dir);
        stamp = now;
        settled = SettledSince(now.changed, clock);
        return true;
    }

    void Add(std::string_view name, std::string& scratch) {
        FoldInto(name, scratch);
        std::vector<std::string>& spelled = names[scratch];
        auto at = std::lower_bound(spelled.begin(), spelled.end(), name);
        if (at == spelled.end() || *at != name) spelled.insert(at, std::string(name));
    }

    void Remove(std::string_view name, std::string& scratch) {
        FoldInto(name, scratch);
        auto it = names.find(scratch);
        if (it == names.end()) return;
        std::vector<std::string>& spelled = it->second;
        auto at = std::lower_bound(spelled.begin(), spelled.end(), name);
        if (at != spelled.end() && *at == name) spelled.erase(at);
        if (spelled.empty()) names.erase(it);
    }

    // The entry matching `name`: the name itself when present, else the first in byte order.
    const std::string* Find(std::string_view name, std::string& scratch) const {
        FoldInto(name, scratch);
        auto it = names.find(scratch);
        if (it == names.end()) return nullptr;
        for (const std::string& spelled : it->second) {
            if (spelled == name) return &spelled;
        }
        return &it->second.front();
    }
};

FolderListings::FolderListings() = default;
FolderListings::~FolderListings() = default;

FolderListings::Listing* FolderListings::Current(const std::string& folder, bool check) {
    auto it = folders.find(folder);
    if (it != folders.end()) return check ? Checked(folder, *it->second) : it->second.get();
    auto listing = std::make_unique<Listing>();
    ++reads;
    if (!listing->Read(folder, folded)) return nullptr;
    return folders.emplace(folder, std::move(listing)).first->second.get();
}

FolderListings::Listing* FolderListings::Checked(const std::string& folder, Listing& listing) {
    FolderStamp now{};
    if (!StampFolder(DiskFolder(folder), now)) {
        folders.erase(folder);
        return nullptr;
    }
    if (listing.settled && now == listing.stamp) return &listing;
    ++reads;
    if (!listing.Read(folder, folded)) {
        folders.erase(folder);
        return nullptr;
    }
    return &listing;
}

std::string FolderListings::Walk(const std::string& base, std::string_view relative, bool afterMiss) {
    const auto find = [this, afterMiss](const std::string& folder, std::string_view part, std::string& match) {
        Listing* listing = Current(folder, afterMiss);
        // A folder that cannot be listed still resolves names given exactly.
        if (listing == nullptr) {
            match.assign(part);
            return ExistsIn(folder, part);
        }
        const std::string* found = listing->Find(part, folded);
        if (found == nullptr && !afterMiss) {
            listing = Checked(folder, *listing);
            if (listing != nullptr) found = listing->Find(part, folded);
        }
        if (found == nullptr) return false;
        match = *found;
        return true;
    };
    return WalkComponents(base, relative, find);
}

std::string FolderListings::Resolve(const std::string& base, std::string_view relative) {
    std::lock_guard<std::mutex> lock(mutex);
    return Walk(base, relative, false);
}

std::string FolderListings::ResolveAfterMiss(const std::string& base, std::string_view relative) {
    std::lock_guard<std::mutex> lock(mutex);
    return Walk(base, relative, true);
}

void FolderListings::NoteCreated(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = folders.find(path.substr(0, slash));
    if (it != folders.end()) it->second->Add(std::string_view(path).substr(slash + 1), folded);
}

void FolderListings::NoteRemoved(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = folders.find(path.substr(0, slash));
    if (it != folders.end()) it->second->Remove(std::string_view(path).substr(slash + 1), folded);
}

void FolderListings::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    folders.clear();
}

uint64_t FolderListings::FolderReads() const {
    std::lock_guard<std::mutex> lock(mutex);
    return reads;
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
