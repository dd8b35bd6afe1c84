#include "core/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "core/application.h"
#include "platform/files.h"

AtomicFile::AtomicFile(std::string target) : path(std::move(target)) {
    if (path.empty()) return;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string prefix = "." + std::filesystem::path(path).filename().string() + ".";
    temporary = platform::CreateUniqueFile(folder, prefix.c_str());
    if (temporary.empty()) {
        error = errno;
        ReportFailure();
        return;
    }
    stream = std::fopen(temporary.c_str(), "wb");
    if (stream == nullptr) {
        error = errno;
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
    if (stream == nullptr || committed) return false;
    errno = 0;
    bool ok = !failed && std::fflush(stream) == 0 && std::ferror(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    ok = std::fclose(stream) == 0 && ok;
    stream = nullptr;
    ok = ok && ::chmod(temporary.c_str(), 0644) == 0;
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
