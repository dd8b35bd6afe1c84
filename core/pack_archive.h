#pragma once
// Read access to a pack file ("data.grp"): a header (entry count N, data size D), the data
// area, then N directory records (name length, name with its zero byte, offset, size).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Longest game name, "DATA\" prefix included, that the file layer and the packs accept.
inline constexpr size_t kMaxGameNameLength = 259;

// The name under which a pack stores a game file: slashes become backslashes, ASCII letters are
// upper-cased, and "DATA\" goes in front unless the name holds it already. False (and no key)
// for a null name or a key longer than kMaxGameNameLength.
bool MakePackKey(const char* name, std::string& key);
// The same key written into a buffer of kMaxGameNameLength bytes (no terminator); its length,
// or 0 when the name has no key.
size_t MakePackKey(const char* name, char* key);

struct PackEntry {
    std::string name;     // upper-cased
    uint32_t offset = 0;  // absolute offset of the entry's first byte
    uint32_t size = 0;
    uint32_t extracted = 0;  // nonzero while a temporary copy exists at tempPath
    std::string tempPath;
};

class PackArchive {
  public:
    // The Application constructs its archives with (nullptr, 0): they start empty.
    PackArchive(const char* fileName = nullptr, uint32_t keepOpen = 0);
    ~PackArchive();
    PackArchive(const PackArchive&) = delete;
    PackArchive& operator=(const PackArchive&) = delete;

    // Sets the pack's path to the executable folder + "/" + name and reads its directory.
    // The pack is only read: a missing file gives an empty archive and still succeeds.
    int32_t Open(const char* fileName);
    // Opens a pack at a full path (used by tools and tests).
    int32_t OpenPath(const std::string& fullPath);
    int32_t ReadDirectory();
    int32_t Close();
    int32_t OpenHandle(uint32_t temporary);
    int32_t CloseHandle(uint32_t temporary);

    int32_t FindEntry(const char* name) const;
    // A read-only stream positioned on the entry's first byte. Like a stream on the pack file
    // itself, it runs on to the end of the pack, and seeking or asking for its length refers to
    // the whole pack. It reads through a descriptor the archive shares between its streams, so
    // fileno() gives -1. Close it with fclose (the file layer's CloseFile).
    FILE* OpenEntry(const char* name, uint32_t* size);
    FILE* OpenEntryAt(int32_t index, uint32_t* size);
    // A path to a temporary copy of the entry, or "" when it cannot be made.
    std::string ExtractToTemp(const char* name, uint32_t uniqueName);
    std::string ExtractToTempAt(int32_t index, uint32_t uniqueName);
    int32_t DeleteTempFile(const char* name);
    int32_t DeleteTempFileAt(int32_t index);
    int32_t DeleteAllTempFiles();
    int32_t EnsureTempFolder();
    int32_t InsertSorted(PackEntry* entry, int32_t index);

    // Why the pack file gives no entries although it is there (it cannot be read, its header
    // or data area does not fit in it, no directory record fits): "" when it gives entries, and
    // when there is no file at the path.
    const std::string& Problem() const { return problem; }

    const PackEntry* GetEntry(int32_t index) const;
    const std::string& GetPath() const { return packPath; }
    int32_t EntryCount() const { return static_cast<int32_t>(entries.size()); }
    uint32_t DataSize() const { return dataSize; }

    // Streams from OpenEntryAt remember where their entry ends, for BytesLeft.
    bool IsEntryStream(FILE* stream, uint64_t* entryEnd) const;
    void ForgetStream(FILE* stream);
    // Reads up to `count` bytes of an entry stream as fread would, but straight from the pack
    // file into `out` rather than through the stream's buffer; *got is the count read. False
    // (nothing read) when the stream is not one of this archive's.
    bool ReadEntryStream(FILE* stream, void* out, size_t count, size_t* got);

    // The pack file as read by the entry streams: one read-only descriptor shared by every
    // stream (each with its own position) and kept until the last of them is closed.
    struct SharedFile;
    // One entry stream's position, entry end and buffer.
    struct Cursor;

  private:
    void ReadRecords(uint64_t fileSize);
    // Names what keeps the file at packPath from giving entries (see Problem).
    void NoteProblem(bool opened, uint64_t fileSize);
    // Copies the entry into a new file in `folder`; its path, or "" when that fails.
    std::string CopyToTempFile(const PackEntry& entry, const std::string& folder, uint32_t uniqueName);

    std::vector<int32_t> nameIndex;
    uint32_t keptOpen = 0;
    FILE* fileHandle = nullptr;
    std::string packPath;
    std::string tempFolder;
    std::vector<std::unique_ptr<PackEntry>> entries;
    uint32_t dataSize = 0;
    uint32_t headerCount = 0;
    std::string problem;
    int32_t extractedCount = 0;
    std::shared_ptr<SharedFile> sharedFile;
    std::unordered_map<FILE*, Cursor*> openStreams;
};
