/*
 * Implements the write-to-temporary-then-rename file and a check of whether a folder can hold a
 * file of a given size. The constructor creates a uniquely named, dot-prefixed temporary file
 * beside the target and opens it for writing. Commit flushes, syncs, closes, sets permissions,
 * runs the caller's hook and renames. On any failure, Discard deletes the temporary file and
 * ReportFailure passes the path and errno to the global application. The destructor discards
 * unless Commit succeeded, so an abandoned writer removes its temporary file.
 */
#include "core/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/application.h"
#include "platform/files.h"

AtomicFile::AtomicFile(std::string target) : path(std::move(target)) {
    if (path.empty()) return;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // For a target "saves/slot1.dat" the prefix is ".slot1.dat.", so the temporary name starts
    // with the target's own name.
    const std::string prefix = "." + std::filesystem::path(path).filename().string() + ".";
    temporary = platform::CreateUniqueFile(folder, prefix.c_str());
    if (temporary.empty()) {
        // errno is saved at once, before ReportFailure or any other call can change it.
        error = errno;
        ReportFailure();
        return;
    }
    stream = std::fopen(temporary.c_str(), "wb");
    if (stream == nullptr) {
        error = errno;
        // The file exists but cannot be opened, so it is removed here and the name cleared so that
        // Discard does not try again.
        std::remove(temporary.c_str());
        temporary.clear();
        ReportFailure();
    }
}

void AtomicFile::ReportFailure() const {
    if (g_Application != nullptr) g_Application->ReportSaveFailure(path, error);
}

AtomicFile::~AtomicFile() {
    if (!committed) Discard();
}

void AtomicFile::Discard() {
    if (stream != nullptr) std::fclose(stream);
    stream = nullptr;
    if (!temporary.empty()) std::remove(temporary.c_str());
    temporary.clear();
}

bool AtomicFile::Commit(const std::function<bool(const std::string& path)>& beforeReplace) {
    // A second Commit, or one after the constructor failed, returns false without reporting
    // anything.
    if (stream == nullptr || committed) return false;
    // Cleared so the failure branch can tell whether one of these steps set its own errno.
    errno = 0;
    bool ok = !failed && std::fflush(stream) == 0 && std::ferror(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    // The close runs even when an earlier step failed, so the stream is not left open.
    ok = std::fclose(stream) == 0 && ok;
    stream = nullptr;
    ok = ok && ::chmod(temporary.c_str(), 0644) == 0;
    // The hook runs after the data is synced and before the rename, so it can still refuse while
    // the target is untouched.
    ok = ok && (!beforeReplace || beforeReplace(path));
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // A failure the caller saw keeps the errno noted with it, unless this step saw its own.
        if (errno != 0 || !failed) error = errno;
        Discard();
        ReportFailure();
        return false;
    }
    committed = true;
    temporary.clear();
    // Names are resolved from kept folder listings: the new file joins its folder's.
    if (g_Application != nullptr) g_Application->Listings().NoteCreated(path);
    return true;
}

int ProbeFolderForSaving(const std::string& folder, size_t bytes) {
    if (const int failure = platform::MakeFolders(folder); failure != 0) return failure;
    errno = 0;
    const std::string probe = platform::CreateUniqueFile(folder, ".probe.");
    // The creation call may fail without setting errno; EIO is returned then so the result is
    // never 0 on failure.
    if (probe.empty()) return errno != 0 ? errno : EIO;
    int failure = 0;
    FILE* stream = std::fopen(probe.c_str(), "wb");
    if (stream == nullptr) {
        failure = errno;
    } else {
        // With bytes = 0 nothing is written, so only the folder and the file creation are tested.
        const std::vector<char> zeros(bytes, 0);
        errno = 0;
        const bool written = std::fwrite(zeros.data(), 1, zeros.size(), stream) == zeros.size() &&
                             std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
        if (!written) failure = errno;
        // The close's errno counts only when the write itself had none.
        if (std::fclose(stream) != 0 && failure == 0) failure = errno;
        // A short write that left errno at 0 still fails, as EIO.
        if (!written && failure == 0) failure = EIO;
    }
    std::remove(probe.c_str());
    return failure;
}
