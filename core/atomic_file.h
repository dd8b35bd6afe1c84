#pragma once
// A file written whole or not at all: the bytes go to a new temporary file beside the target,
// which replaces the target in one rename once every write, the flush and the close succeeded.
// Until then, and after any failure, the old file stays as it was. A failure is reported to the
// application (Application::ReportSaveFailure), which tells the player the first time.

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

class AtomicFile {
  public:
    // Creates the temporary file in the folder of `path` (a path on disk); Stream() is null when
    // it cannot be created.
    explicit AtomicFile(std::string path);
    // Deletes the temporary file unless Commit succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FILE* Stream() const { return stream; }
    bool IsOpen() const { return stream != nullptr; }
    // Notes a write the caller saw fail (its errno, when one is set, tells why): Commit then
    // refuses.
    void MarkFailed() {
        if (!failed) error = errno;
        failed = true;
    }

    // Flushes, syncs and closes the temporary file, runs `beforeReplace` (when given; false
    // refuses), and renames the file over the target. False on any failure, the temporary file
    // then deleted and the target untouched.
    bool Commit(const std::function<bool(const std::string& path)>& beforeReplace = {});
    // The errno of the failure, 0 when none was reported.
    int Error() const { return error; }

  private:
    void Discard();
    void ReportFailure() const;

    std::string path;
    std::string temporary;
    FILE* stream = nullptr;
    bool failed = false;
    bool committed = false;
    int error = 0;
};

// Finds out whether files of `bytes` bytes can be saved in `folder` (made when missing): writes,
// flushes, syncs and removes such a file there. 0 when that worked, else why not (an errno). An
// empty file can be made on a full disk: only a write finds that out.
int ProbeFolderForSaving(const std::string& folder, size_t bytes);
