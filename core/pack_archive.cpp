#include "core/pack_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/file_reader.h"
#include "core/folders.h"
#include "core/status.h"
#include "platform/files.h"

namespace {

// Chunk in which entries are copied to their temporary files.
constexpr size_t kCopyChunk = 64 * 1024;

// Buffer of an entry stream, for small reads: the file layer's large reads pass it by.
constexpr size_t kStreamBuffer = 16 * 1024;
// Stream buffers kept for reuse once their streams are closed.
constexpr size_t kSpareBuffers = 8;

uint64_t FileSize(FILE* file) {
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<uint64_t>(st.st_size);
}

}  // namespace

struct PackArchive::SharedFile {
    explicit SharedFile(int fd, uint64_t size) : fd(fd), size(size) {}
    ~SharedFile() { ::close(fd); }
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    // Reads at an absolute position, stopping at the end of the pack; -1 on a read error.
    ssize_t ReadAt(void* out, size_t count, uint64_t pos) const {
        if (pos >= size) return 0;
        count = static_cast<size_t>(std::min<uint64_t>(count, size - pos));
        ssize_t n = 0;
        do {
            n = ::pread(fd, out, count, static_cast<off_t>(pos));
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // A stream buffer of kStreamBuffer bytes, a spare one when there is one; not zero-filled,
    // since the stream fills it before reading from it.
    std::unique_ptr<char[]> TakeBuffer() {
        {
            std::lock_guard<std::mutex> lock(spareMutex);
            if (!spare.empty()) {
                std::unique_ptr<char[]> buffer = std::move(spare.back());
                spare.pop_back();
                return buffer;
            }
        }
        return std::make_unique_for_overwrite<char[]>(kStreamBuffer);
    }
    void ReturnBuffer(std::unique_ptr<char[]> buffer) {
        std::lock_guard<std::mutex> lock(spareMutex);
        if (buffer && spare.size() < kSpareBuffers) spare.push_back(std::move(buffer));
    }

    const int fd;
    const uint64_t size;

  private:
    std::mutex spareMutex;
    std::vector<std::unique_ptr<char[]>> spare;
};

// The state behind one entry stream: the shared pack file, this stream's position in it, the
// end of its entry and the stream's buffer.
struct PackArchive::Cursor {
    std::shared_ptr<PackArchive::SharedFile> file;
    uint64_t pos = 0;
    uint64_t entryEnd = 0;
    std::unique_ptr<char[]> buffer;
};

namespace {

using EntryCursor = PackArchive::Cursor;

ssize_t CursorRead(void* cookie, char* out, size_t count) {
    auto* cursor = static_cast<EntryCursor*>(cookie);
    // A buffer fill stops at the end of the entry, so that reading an entry does not drag in
    // the bytes behind it; a read from there on goes on into the rest of the pack.
    if (cursor->pos < cursor->entryEnd) {
        count = static_cast<size_t>(std::min<uint64_t>(count, cursor->entryEnd - cursor->pos));
    }
    ssize_t n = cursor->file->ReadAt(out, count, cursor->pos);
    if (n > 0) cursor->pos += static_cast<uint64_t>(n);
    return n;
}

int CursorSeek(void* cookie, off64_t* offset, int whence) {
    auto* cursor = static_cast<EntryCursor*>(cookie);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(cursor->pos);
    } else if (whence == SEEK_END) {
        base = static_cast<int64_t>(cursor->file->size);
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if ((*offset < 0 && base + *offset < 0) || (*offset > 0 && *offset > INT64_MAX - base)) {
        errno = EINVAL;
        return -1;
    }
    cursor->pos = static_cast<uint64_t>(base + *offset);
    *offset = static_cast<off64_t>(cursor->pos);
    return 0;
}

int CursorClose(void* cookie) {
    auto* cursor = static_cast<EntryCursor*>(cookie);
    cursor->file->ReturnBuffer(std::move(cursor->buffer));
    delete cursor;
    return 0;
}

constexpr cookie_io_functions_t kCursorFunctions = {CursorRead, nullptr, CursorSeek, CursorClose};

}  // namespace

size_t MakePackKey(const char* name, char* key) {
    if (name == nullptr) return 0;
    const size_t length = std::strlen(name);
    if (length > kMaxGameNameLength) return 0;
    constexpr std::string_view kPrefix = "DATA\\";
    // Written behind the room for the prefix, then moved to the front when it holds one.
    char* upper = key + kPrefix.size();
    char scratch[kMaxGameNameLength];
    char* out = length + kPrefix.size() <= kMaxGameNameLength ? upper : scratch;
    for (size_t i = 0; i < length; ++i) out[i] = name[i] == '/' ? '\\' : platform::AsciiUpper(name[i]);
    if (std::string_view(out, length).find(kPrefix) != std::string_view::npos) {
        std::memmove(key, out, length);
        return length;
    }
    if (out != upper) return 0;
    std::memcpy(key, kPrefix.data(), kPrefix.size());
    return length + kPrefix.size();
}

bool MakePackKey(const char* name, std::string& key) {
    char buffer[kMaxGameNameLength];
    const size_t length = MakePackKey(name, buffer);
    if (length == 0) return false;
    key.assign(buffer, length);
    return true;
}

PackArchive::PackArchive(const char* fileName, uint32_t keepOpen) {
    nameIndex.reserve(1000);
    entries.reserve(1000);
    Open(fileName);
    if (keepOpen != 0 && !packPath.empty()) OpenHandle(0);
}

PackArchive::~PackArchive() {
    Close();
}

int32_t PackArchive::Open(const char* fileName) {
    packPath.clear();
    const std::string folder = GetExeFolder();
    if (fileName != nullptr && !folder.empty()) packPath = platform::ResolveCaseInsensitive(folder, fileName);
    return ReadDirectory();
}

int32_t PackArchive::OpenPath(const std::string& fullPath) {
    packPath = fullPath;
    return ReadDirectory();
}

int32_t PackArchive::ReadDirectory() {
    bool kept = keptOpen != 0;
    Close();
    OpenHandle(kept ? 0 : 1);
    const bool opened = fileHandle != nullptr;
    uint64_t fileSize = 0;
    if (opened) {
        fileSize = FileSize(fileHandle);
        ReadRecords(fileSize);
        // The entries are read later from this very file, even if the path is replaced meanwhile.
        if (!entries.empty()) {
            int fd = ::fcntl(::fileno(fileHandle), F_DUPFD_CLOEXEC, 0);
            if (fd >= 0) sharedFile = std::make_shared<SharedFile>(fd, fileSize);
        }
    }
    if (keptOpen == 0) CloseHandle(1);
    if (entries.empty()) NoteProblem(opened, fileSize);
    return kStatusOk;
}

void PackArchive::NoteProblem(bool opened, uint64_t fileSize) {
    problem.clear();
    if (packPath.empty()) return;
    if (!opened) {
        struct stat st {};
        const bool there = ::stat(packPath.c_str(), &st) == 0;
        // No file there is no damage: the game reads from the folders.
        if (!there && (errno == ENOENT || errno == ENOTDIR)) return;
        if (there && !S_ISREG(st.st_mode)) {
            problem = "it is not a file";
        } else if (!there || ::access(packPath.c_str(), R_OK) != 0) {
            problem = std::string("it cannot be read (") + std::strerror(errno) + ")";
        } else {
            problem = "it cannot be opened";
        }
        return;
    }
    if (fileSize < 8) {
        problem = "it is shorter than its 8-byte header (" + std::to_string(fileSize) + " bytes)";
    } else if (headerCount == 0) {
        problem = "it holds no entries";
    } else if (dataSize == 0) {
        problem = "its header gives no data area for its " + std::to_string(headerCount) + " entries";
    } else if (dataSize > fileSize - 8) {
        problem = "its data area (" + std::to_string(dataSize) + " bytes) passes the end of the file (" +
                  std::to_string(fileSize) + " bytes)";
    } else {
        problem = "none of its " + std::to_string(headerCount) + " directory records fits in the file";
    }
}

void PackArchive::ReadRecords(uint64_t fileSize) {
    if (std::fseek(fileHandle, 0, SEEK_SET) != 0) return;
    FileReader header(fileHandle, fileSize);
    uint32_t count = 0;
    uint32_t size = 0;
    if (!header.ReadU32(count)) count = 0;
    if (!header.ReadU32(size)) size = 0;
    headerCount = count;
    dataSize = size;
    // A data area that leaves no room for its own header means a damaged pack: no entries.
    if (size == 0 || fileSize < 8 || size > fileSize - 8) return;
    if (::fseeko(fileHandle, static_cast<off_t>(8 + static_cast<uint64_t>(size)), SEEK_SET) != 0) return;

    FileReader directory(fileHandle, fileSize - 8 - size);
    const int32_t records = static_cast<int32_t>(count);
    std::string name;
    for (int32_t i = 0; i < records; ++i) {
        uint32_t nameLength = 0;
        // A name length of 0, or one that leaves no room for the offset and size, ends the
        // directory: everything behind it is unreadable.
        if (!directory.ReadU32(nameLength) || nameLength == 0 ||
            static_cast<uint64_t>(nameLength) + 8 > directory.Remaining()) {
            break;
        }
        name.resize(nameLength);
        uint32_t offset = 0;
        uint32_t entrySize = 0;
        if (!directory.ReadBytes(name.data(), nameLength) || !directory.ReadU32(offset) ||
            !directory.ReadU32(entrySize)) {
            break;
        }
        // Records without their terminating zero, or whose bytes lie past the end, are skipped.
        if (name[nameLength - 1] != '\0') continue;
        if (static_cast<uint64_t>(offset) + entrySize > fileSize) continue;

        auto entry = std::make_unique<PackEntry>();
        entry->name.assign(name.c_str());
        entry->offset = offset;
        entry->size = entrySize;
        PackEntry* raw = entry.get();
        entries.push_back(std::move(entry));
        InsertSorted(raw, static_cast<int32_t>(entries.size() - 1));
    }
}

int32_t PackArchive::Close() {
    DeleteAllTempFiles();
    if (fileHandle != nullptr) std::fclose(fileHandle);
    fileHandle = nullptr;
    keptOpen = 0;
    entries.clear();
    nameIndex.clear();
    sharedFile.reset();
    dataSize = 0;
    headerCount = 0;
    problem.clear();
    extractedCount = 0;
    return kStatusOk;
}

int32_t PackArchive::OpenHandle(uint32_t temporary) {
    if (keptOpen != 0) return kStatusOk;
    if (packPath.empty()) return kStatusFail;
    if (fileHandle != nullptr) std::fclose(fileHandle);
    fileHandle = platform::IsReadableFile(packPath) ? std::fopen(packPath.c_str(), "rb") : nullptr;
    if (fileHandle == nullptr) return kStatusFail;
    if (temporary == 0) keptOpen = 1;
    return kStatusOk;
}

int32_t PackArchive::CloseHandle(uint32_t temporary) {
    if (fileHandle != nullptr) std::fclose(fileHandle);
    fileHandle = nullptr;
    if (temporary == 0) keptOpen = 0;
    return kStatusOk;
}

int32_t PackArchive::InsertSorted(PackEntry* entry, int32_t index) {
    if (entry == nullptr) return kStatusFail;
    for (char& c : entry->name) c = platform::AsciiUpper(c);
    // A record with an empty name can never be looked up; keeping it out of the index keeps the
    // index sorted.
    if (entry->name.empty()) return kStatusOk;
    auto at = std::lower_bound(nameIndex.begin(), nameIndex.end(), entry->name,
                               [this](int32_t i, const std::string& key) { return entries[i]->name < key; });
    nameIndex.insert(at, index);
    return kStatusOk;
}

int32_t PackArchive::FindEntry(const char* name) const {
    if (nameIndex.empty()) return -1;
    char buffer[kMaxGameNameLength];
    const size_t length = MakePackKey(name, buffer);
    if (length == 0) return -1;
    const std::string_view key(buffer, length);
    auto at = std::lower_bound(nameIndex.begin(), nameIndex.end(), key,
                               [this](int32_t i, std::string_view k) { return std::string_view(entries[i]->name) < k; });
    if (at == nameIndex.end() || entries[*at]->name != key) return -1;
    return *at;
}

FILE* PackArchive::OpenEntry(const char* name, uint32_t* size) {
    return OpenEntryAt(FindEntry(name), size);
}

FILE* PackArchive::OpenEntryAt(int32_t index, uint32_t* size) {
    const PackEntry* entry = GetEntry(index);
    if (entry == nullptr || sharedFile == nullptr) return nullptr;
    const uint64_t entryEnd = static_cast<uint64_t>(entry->offset) + entry->size;
    auto* cursor = new EntryCursor{sharedFile, entry->offset, entryEnd, sharedFile->TakeBuffer()};
    FILE* stream = ::fopencookie(cursor, "rb", kCursorFunctions);
    if (stream == nullptr) {
        delete cursor;
        return nullptr;
    }
    // The buffer belongs to the cursor, which the stream's close releases after its last use.
    std::setvbuf(stream, cursor->buffer.get(), _IOFBF, kStreamBuffer);
    if (size != nullptr) *size = entry->size;
    openStreams[stream] = cursor;
    return stream;
}

bool PackArchive::IsEntryStream(FILE* stream, uint64_t* entryEnd) const {
    if (openStreams.empty()) return false;
    auto it = openStreams.find(stream);
    if (it == openStreams.end()) return false;
    if (entryEnd != nullptr) *entryEnd = it->second->entryEnd;
    return true;
}

bool PackArchive::ReadEntryStream(FILE* stream, void* out, size_t count, size_t* got) {
    if (openStreams.empty()) return false;
    auto it = openStreams.find(stream);
    if (it == openStreams.end()) return false;
    Cursor& cursor = *it->second;
    auto* bytes = static_cast<char*>(out);
    size_t done = 0;
    // Bytes the stream has buffered ahead of its position come from its buffer; from where the
    // cursor stands on, the stream has nothing buffered and the bytes come from the pack.
    off_t logical = ::ftello(stream);
    if (logical >= 0 && static_cast<uint64_t>(logical) < cursor.pos) {
        const size_t buffered = static_cast<size_t>(std::min<uint64_t>(count, cursor.pos - logical));
        done = std::fread(bytes, 1, buffered, stream);
        logical = ::ftello(stream);
    }
    if (logical < 0 || static_cast<uint64_t>(logical) != cursor.pos) {
        // Not in step with the stream (it read on by itself): the rest through the stream.
        done += std::fread(bytes + done, 1, count - done, stream);
    } else {
        while (done < count) {
            const ssize_t n = cursor.file->ReadAt(bytes + done, count - done, cursor.pos);
            if (n <= 0) break;
            cursor.pos += static_cast<uint64_t>(n);
            done += static_cast<size_t>(n);
        }
    }
    *got = done;
    return true;
}

void PackArchive::ForgetStream(FILE* stream) {
    if (!openStreams.empty()) openStreams.erase(stream);
}

std::string PackArchive::ExtractToTemp(const char* name, uint32_t uniqueName) {
    return ExtractToTempAt(FindEntry(name), uniqueName);
}

std::string PackArchive::ExtractToTempAt(int32_t index, uint32_t uniqueName) {
    if (index < 0 || index >= EntryCount()) return {};
    PackEntry& entry = *entries[index];
    if (entry.extracted != 0) return entry.tempPath;

    EnsureTempFolder();
    // A per-user folder that cannot take the copy (read-only, or on a full disk) gives way to
    // the system's folder for temporary files; the copy is deleted all the same.
    std::string path = CopyToTempFile(entry, tempFolder, uniqueName);
    if (path.empty()) {
        const std::string systemFolder = platform::SystemTempFolder();
        if (systemFolder != tempFolder) path = CopyToTempFile(entry, systemFolder, uniqueName);
    }
    if (path.empty()) {
        CloseHandle(0);
        return {};
    }
    entry.tempPath = path;
    entry.extracted = 1;
    ++extractedCount;
    return path;
}

std::string PackArchive::CopyToTempFile(const PackEntry& entry, const std::string& folder,
                                        uint32_t uniqueName) {
    if (folder.empty() || sharedFile == nullptr) return {};
    std::string path;
    if (uniqueName != 0) {
        path = platform::CreateUniqueFile(folder, "ru");
    } else {
        path = folder + "/" + entry.name;
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        if (uniqueName != 0 && !path.empty()) std::remove(path.c_str());
        return {};
    }

    bool copied = true;
    std::vector<char> buffer(std::min<size_t>(kCopyChunk, std::max<uint32_t>(entry.size, 1)));
    uint64_t pos = entry.offset;
    for (uint64_t left = entry.size; copied && left > 0;) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        copied = sharedFile->ReadAt(buffer.data(), chunk, pos) == static_cast<ssize_t>(chunk) &&
                 std::fwrite(buffer.data(), 1, chunk, out) == chunk;
        pos += chunk;
        left -= chunk;
    }
    if (std::fclose(out) != 0) copied = false;
    if (!copied) {
        // A partial copy is worse than none: the file layer falls back as for a missing entry.
        std::remove(path.c_str());
        return {};
    }
    return path;
}

int32_t PackArchive::DeleteTempFile(const char* name) {
    int32_t index = FindEntry(name);
    if (index < 0) return kStatusFail;
    return DeleteTempFileAt(index);
}

int32_t PackArchive::DeleteTempFileAt(int32_t index) {
    if (index < 0 || index >= EntryCount()) return kStatusFail;
    PackEntry& entry = *entries[index];
    if (entry.extracted == 0) return kStatusOk;
    // A copy that is already gone counts as deleted; one that cannot be deleted stays recorded.
    if (std::remove(entry.tempPath.c_str()) == 0 || errno == ENOENT) {
        entry.extracted = 0;
        entry.tempPath.clear();
        --extractedCount;
    }
    return kStatusOk;
}

int32_t PackArchive::DeleteAllTempFiles() {
    for (int32_t i = 0; extractedCount > 0 && i < EntryCount(); ++i) DeleteTempFileAt(i);
    return kStatusOk;
}

int32_t PackArchive::EnsureTempFolder() {
    if (tempFolder.empty()) tempFolder = GetUserFolder();
    return kStatusOk;
}

const PackEntry* PackArchive::GetEntry(int32_t index) const {
    if (index < 0 || index >= EntryCount()) return nullptr;
    return entries[index].get();
}
