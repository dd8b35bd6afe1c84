#include "core/pack_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/file_reader.h"
#include "core/folders.h"
#include "core/status.h"
#include "platform/files.h"

namespace {

// Chunk in which entries are copied to their temporary files.
constexpr size_t kCopyChunk = 64 * 1024;

uint64_t FileSize(FILE* file) {
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<uint64_t>(st.st_size);
}

}  // namespace

bool MakePackKey(const char* name, std::string& key) {
    if (name == nullptr) return false;
    size_t length = std::strlen(name);
    if (length > kMaxGameNameLength) return false;
    std::string upper(name, length);
    for (char& c : upper) c = (c == '/') ? '\\' : platform::AsciiUpper(c);
    if (upper.find("DATA\\") == std::string::npos) upper.insert(0, "DATA\\");
    if (upper.size() > kMaxGameNameLength) return false;
    key = std::move(upper);
    return true;
}

PackArchive::PackArchive(const char* fileName, uint32_t keepOpen) {
    nameIndex.reserve(1000);
    entries.reserve(1000);
    Open(fileName);
    if (keepOpen != 0 && !packPath.empty()) OpenHandle(0);
}

PackArchive::~PackArchive() { Close(); }

int32_t PackArchive::Open(const char* fileName) {
    packPath.clear();
    if (fileName != nullptr) packPath = platform::ResolveCaseInsensitive(GetExeFolder(), fileName);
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
    if (fileHandle != nullptr) ReadRecords(FileSize(fileHandle));
    if (keptOpen == 0) CloseHandle(1);
    return kStatusOk;
}

void PackArchive::ReadRecords(uint64_t fileSize) {
    if (std::fseek(fileHandle, 0, SEEK_SET) != 0) return;
    FileReader header(fileHandle, fileSize);
    uint32_t count = 0;
    uint32_t size = 0;
    if (!header.ReadU32(count)) count = 0;
    if (!header.ReadU32(size)) size = 0;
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
    dataSize = 0;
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
    std::string key;
    if (!MakePackKey(name, key)) return -1;
    auto at = std::lower_bound(nameIndex.begin(), nameIndex.end(), key,
                               [this](int32_t i, const std::string& k) { return entries[i]->name < k; });
    if (at == nameIndex.end() || entries[*at]->name != key) return -1;
    return *at;
}

FILE* PackArchive::OpenEntry(const char* name, uint32_t* size) { return OpenEntryAt(FindEntry(name), size); }

FILE* PackArchive::OpenEntryAt(int32_t index, uint32_t* size) {
    const PackEntry* entry = GetEntry(index);
    if (entry == nullptr) return nullptr;
    FILE* stream = std::fopen(packPath.c_str(), "rb");
    if (stream == nullptr) return nullptr;
    if (::fseeko(stream, static_cast<off_t>(entry->offset), SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    if (size != nullptr) *size = entry->size;
    openStreams[stream] = static_cast<uint64_t>(entry->offset) + entry->size;
    return stream;
}

bool PackArchive::IsEntryStream(FILE* stream, uint64_t* entryEnd) const {
    auto it = openStreams.find(stream);
    if (it == openStreams.end()) return false;
    if (entryEnd != nullptr) *entryEnd = it->second;
    return true;
}

void PackArchive::ForgetStream(FILE* stream) { openStreams.erase(stream); }

std::string PackArchive::ExtractToTemp(const char* name, uint32_t uniqueName) {
    return ExtractToTempAt(FindEntry(name), uniqueName);
}

std::string PackArchive::ExtractToTempAt(int32_t index, uint32_t uniqueName) {
    if (index < 0 || index >= EntryCount()) return {};
    PackEntry& entry = *entries[index];
    if (entry.extracted != 0) return entry.tempPath;

    const bool temporaryHandle = keptOpen == 0;
    if (temporaryHandle) OpenHandle(1);
    EnsureTempFolder();

    std::string path;
    if (uniqueName != 0) {
        path = platform::CreateUniqueFile(tempFolder, "ru");
    } else {
        path = tempFolder + "/" + entry.name;
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        if (uniqueName != 0 && !path.empty()) std::remove(path.c_str());
        CloseHandle(0);
        return {};
    }

    bool copied = fileHandle != nullptr && ::fseeko(fileHandle, static_cast<off_t>(entry.offset), SEEK_SET) == 0;
    std::vector<char> buffer(std::min<size_t>(kCopyChunk, std::max<uint32_t>(entry.size, 1)));
    for (uint64_t left = entry.size; copied && left > 0;) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        copied = std::fread(buffer.data(), 1, chunk, fileHandle) == chunk &&
                 std::fwrite(buffer.data(), 1, chunk, out) == chunk;
        left -= chunk;
    }
    if (std::fclose(out) != 0) copied = false;
    if (temporaryHandle) CloseHandle(1);
    if (!copied) {
        // A partial copy is worse than none: the file layer falls back as for a missing entry.
        std::remove(path.c_str());
        return {};
    }
    entry.tempPath = path;
    entry.extracted = 1;
    ++extractedCount;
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
