#pragma once
// Folders and files of the desktop: the executable's folder, the per-user folder, unique
// temporary files, and the resolution of game-style names (backslashes, any letter case)
// to paths that exist on a case-sensitive file system.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// The folder of the running executable, without a trailing slash; "" when it cannot be read.
std::string ExecutableFolder();
// The full file name of the running executable, read once; "" when it cannot be read.
std::string ExecutablePath();
// Tests point the executable folder elsewhere; "" goes back to the real one.
void SetExecutableFolderForTesting(const std::string& folder);

// The per-user folder: $XDG_DATA_HOME/Vellumora (default ~/.local/share/Vellumora). The folder
// and its "data" subfolder are created when missing: for callers about to write there.
std::string UserFolder();
// The same path, with nothing created: for look-ups.
std::string UserFolderPath();
// Creates every missing folder of an absolute path: 0 when the path is a folder then, else why
// not (the errno of the first folder that could not be made, else of the path's own look-up).
int MakeFolders(const std::string& path);
// Name of the per-user folder's data subfolder.
inline constexpr const char* kUserDataFolderName = "data";
// The per-user data folder's path, with nothing created.
std::string UserDataFolderPath();

// Creates a new empty file "<folder>/<prefix>XXXXXX" with a unique name and returns its path;
// "" when it cannot be created.
std::string CreateUniqueFile(const std::string& folder, const char* prefix);

// The system's folder for temporary files: $TMPDIR when it names an absolute path, else /tmp.
std::string SystemTempFolder();

// An advisory lock (flock) on a file, held until the object goes or the process ends, however it
// ends: the system releases it then, so nothing stale is left behind.
class FileLock {
  public:
    enum class Result {
        Held,           // the lock is ours
        HeldElsewhere,  // another process holds it
        Unavailable,    // the file cannot be made or opened, or locks are not supported there
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file at `path` (creating it empty when missing; a file that exists is neither
    // written nor truncated) and takes the lock without waiting. `error` (when given) receives
    // the errno of a failure.
    Result Acquire(const std::string& path, int* error = nullptr);
    void Release();
    bool IsHeld() const { return fd >= 0; }

  private:
    int fd = -1;
};

// Turns `relative` (components split at '\' or '/') into a path below `base`, matching each
// component to an existing entry without regard to ASCII letter case. An exact match wins;
// otherwise the first match in byte order. From the first component that matches nothing, the
// rest is appended as given.
std::string ResolveCaseInsensitive(const std::string& base, std::string_view relative);

// ResolveCaseInsensitive over listings of the folders, each read once and kept. A name missing
// from a kept listing reads the folder again when its modification stamp has changed since, or
// when the listing was read so soon after the last change that a later one could carry the same
// stamp. The owner tells the listings about the files it creates, renames and removes itself.
// An entry renamed from outside (in another letter case, or removed and written again so) stays
// in the kept listing under its old spelling: the path Resolve gives then does not exist, and
// ResolveAfterMiss finds the entry again. Safe to use from several threads.
class FolderListings {
  public:
    FolderListings();
    ~FolderListings();
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    // The same path as ResolveCaseInsensitive(base, relative) while the kept listings are
    // current; checks nothing on disk for names the listings hold.
    std::string Resolve(const std::string& base, std::string_view relative);
    // Resolve for a name whose path from Resolve turned out not to exist: every kept listing
    // on the way is first checked against its folder (and read again when it changed).
    std::string ResolveAfterMiss(const std::string& base, std::string_view relative);
    // A file now exists at `path` (created, or renamed onto it); `path` as Resolve gave it.
    void NoteCreated(const std::string& path);
    // The file at `path` is gone (deleted, or renamed away).
    void NoteRemoved(const std::string& path);
    // Forgets every listing.
    void Clear();
    // Folders read from disk so far.
    uint64_t FolderReads() const;

  private:
    struct Listing;
    std::string Walk(const std::string& base, std::string_view relative, bool afterMiss);
    // The folder's listing, read when it is not kept yet; a kept one is checked first when
    // `check` is set. Null when the folder cannot be listed.
    Listing* Current(const std::string& folder, bool check);
    // The kept listing, read again when its folder changed since (or too soon after a change
    // to tell); null, and forgotten, when the folder cannot be listed any more.
    Listing* Checked(const std::string& folder, Listing& listing);

    mutable std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<Listing>> folders;
    std::string folded;  // scratch key, kept for its capacity
    uint64_t reads = 0;
};

// True for an absolute path of this platform.
bool IsAbsolutePath(std::string_view path);

// Regular file (not a folder) that opens for reading.
bool IsReadableFile(const std::string& path);

// ASCII-only case folding, as used for every comparison of game names.
char AsciiUpper(char c);
char AsciiLower(char c);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace platform
