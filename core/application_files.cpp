// The file layer, the profile strings of "options.ini" and the text tables of the Application.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/application.h"
#include "core/atomic_file.h"
#include "core/file_reader.h"
#include "core/folders.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/window.h"

// ---- File layer ---------------------------------------------------------------------------

namespace {

bool IsFullPath(const char* name) {
    return platform::IsAbsolutePath(name);
}

// A name the layer looks up: an absolute path, or a game name short enough for the packs.
bool IsAcceptedName(const char* name) {
    if (name == nullptr) return false;
    if (IsFullPath(name)) return true;
    char key[kMaxGameNameLength];
    return MakePackKey(name, key) != 0;
}

bool ModeHas(const char* mode, const char* part) {
    return mode != nullptr && std::strstr(mode, part) != nullptr;
}

// fopen that refuses folders (which open for reading here, unlike on the game's platform).
FILE* OpenPath(const std::string& path, const char* mode) {
    if (path.empty() || mode == nullptr) return nullptr;
    FILE* stream = std::fopen(path.c_str(), mode);
    if (stream == nullptr) return nullptr;
    struct stat st {};
    if (::fstat(::fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

std::string UpperCased(const char* name) {
    std::string upper(name);
    for (char& c : upper) c = platform::AsciiUpper(c);
    return upper;
}

// The name relative to the folder that holds DATA: "DATA\" goes in front unless it is there.
std::string DataRelative(const char* name) {
    return Application::HasDataPrefix(name) ? std::string(name) : std::string("DATA\\") + name;
}

// Gives `use` the path `path(false)` resolves; when `use` fails on it, and the name resolved
// after that miss gives another path (an entry renamed from outside since its folder was
// listed), gives `use` that path too.
template <typename Path, typename Use>
bool UseResolved(Path&& path, Use&& use) {
    const std::string first = path(false);
    if (use(first)) return true;
    if (first.empty()) return false;
    const std::string again = path(true);
    return again != first && use(again);
}

}  // namespace

bool Application::HasDataPrefix(const char* name) {
    if (name == nullptr) return false;
    std::string upper = UpperCased(name);
    for (char& c : upper) {
        if (c == '/') c = '\\';
    }
    return upper.find("DATA\\") != std::string::npos;
}

std::string Application::ExeDataPath(const char* name, bool afterMiss) const {
    if (!IsAcceptedName(name)) return {};
    if (IsFullPath(name)) return name;
    std::string folder = GetExeFolder();
    if (folder.empty()) return {};
    const std::string relative = DataRelative(name);
    return afterMiss ? folderListings.ResolveAfterMiss(folder, relative) : folderListings.Resolve(folder, relative);
}

std::string Application::PerUserDataPath(const char* name, bool afterMiss) const {
    if (!IsAcceptedName(name)) return {};
    if (IsFullPath(name)) return name;
    // The path a write goes to: the per-user folder and its data folder are made first.
    return UserDataPathBelow(GetUserFolder(), name, afterMiss);
}

std::string Application::PerUserLookupPath(const char* name, bool afterMiss) const {
    if (!IsAcceptedName(name)) return {};
    if (IsFullPath(name)) return name;
    return UserDataPathBelow(platform::UserFolderPath(), name, afterMiss);
}

std::string Application::UserDataPathBelow(std::string folder, const char* name, bool afterMiss) const {
    std::string relative = DataRelative(name);
    // The per-user data folder is one folder, whatever the letter case that names it.
    size_t start = relative.find_first_not_of("\\/");
    if (start == std::string::npos) start = relative.size();
    size_t end = relative.find_first_of("\\/", start);
    std::string_view below = relative;
    if (end != std::string::npos &&
        platform::EqualsIgnoreAsciiCase(below.substr(start, end - start), "data")) {
        folder += "/";
        folder += platform::kUserDataFolderName;
        below.remove_prefix(end + 1);
    }
    return afterMiss ? folderListings.ResolveAfterMiss(folder, below) : folderListings.Resolve(folder, below);
}

FILE* Application::OpenForWriting(const char* name, const char* mode) {
    const std::string path = PerUserDataPath(name);
    FILE* stream = OpenPath(path, mode);
    if (stream != nullptr) folderListings.NoteCreated(path);
    return stream;
}

FILE* Application::OpenFromFolders(const char* name, const char* mode) const {
    FILE* stream = nullptr;
    const auto open = [&stream, mode](const std::string& path) { return (stream = OpenPath(path, mode)) != nullptr; };
    if (UseResolved([this, name](bool again) { return ExeDataPath(name, again); }, open)) return stream;
    UseResolved([this, name](bool again) { return PerUserLookupPath(name, again); }, open);
    return stream;
}

bool Application::FileExists(const char* name) {
    if (!IsAcceptedName(name)) return false;
    if (mainPack.FindEntry(name) >= 0 || secondPack.FindEntry(name) >= 0) return true;
    const auto readable = [](const std::string& path) { return platform::IsReadableFile(path); };
    return UseResolved([this, name](bool again) { return ExeDataPath(name, again); }, readable) ||
           UseResolved([this, name](bool again) { return PerUserLookupPath(name, again); }, readable);
}

std::vector<uint8_t> Application::LoadWholeFile(const char* name, uint32_t* size) {
    std::vector<uint8_t> data;
    if (IsAcceptedName(name)) {
        uint32_t entrySize = 0;
        uint64_t length = 0;
        FILE* stream = secondPack.OpenEntry(name, &entrySize);
        if (stream == nullptr) stream = mainPack.OpenEntry(name, &entrySize);
        if (stream != nullptr) {
            length = entrySize;
        } else {
            stream = OpenFromFolders(name, "rb");
            length = BytesLeftInFile(stream);
        }
        if (stream != nullptr) {
            // The size travels as 32 bits: a larger file cannot be handed out whole.
            if (length > 0 && length <= std::numeric_limits<uint32_t>::max()) {
                data.resize(static_cast<size_t>(length));
                data.resize(ReadStream(stream, data.data(), data.size()));
            }
            CloseFile(stream);
        }
    }
    DeletePackTempFiles();
    if (size != nullptr) *size = static_cast<uint32_t>(data.size());
    return data;
}

FILE* Application::OpenFile(const char* name, const char* mode, uint32_t raw) {
    if (!IsAcceptedName(name) || mode == nullptr) return nullptr;
    if (ModeHas(mode, "rb") && raw == 0) {
        if (FILE* stream = secondPack.OpenEntry(name, nullptr)) return stream;
        if (FILE* stream = mainPack.OpenEntry(name, nullptr)) return stream;
        return OpenFromFolders(name, mode);
    }
    if (!ModeHas(mode, "w") && !ModeHas(mode, "a")) return OpenPath(ResolveFilePath(name), mode);
    return OpenForWriting(name, mode);
}

FILE* Application::OpenDiskFile(const char* name, const char* mode, uint32_t raw) {
    if (!IsAcceptedName(name) || mode == nullptr) return nullptr;
    if (ModeHas(mode, "rb") && raw == 0) {
        // Upper-casing a full path would change it on this platform; game names match any case.
        std::string upper = IsFullPath(name) ? std::string(name) : UpperCased(name);
        return OpenPath(ResolveFilePath(upper.c_str()), mode);
    }
    if (!ModeHas(mode, "w") && !ModeHas(mode, "a")) return OpenPath(ResolveFilePath(name), mode);
    return OpenForWriting(name, mode);
}

int32_t Application::CloseFile(FILE* stream) {
    if (stream != nullptr) {
        mainPack.ForgetStream(stream);
        secondPack.ForgetStream(stream);
        std::fclose(stream);
    }
    DeletePackTempFiles();
    return kStatusOk;
}

int32_t Application::DeletePackTempFiles() {
    mainPack.DeleteAllTempFiles();
    secondPack.DeleteAllTempFiles();
    return kStatusOk;
}

std::string Application::ResolveFilePath(const char* name) {
    if (!IsAcceptedName(name)) return {};
    std::string path = secondPack.ExtractToTemp(name, 1);
    if (!path.empty()) return path;
    path = mainPack.ExtractToTemp(name, 1);
    if (!path.empty()) return path;
    // The last path tried: a missing file resolves to the per-user DATA folder.
    const auto readable = [&path](const std::string& tried) {
        path = tried;
        return platform::IsReadableFile(tried);
    };
    if (UseResolved([this, name](bool again) { return ExeDataPath(name, again); }, readable)) return path;
    UseResolved([this, name](bool again) { return PerUserLookupPath(name, again); }, readable);
    return path;
}

uint64_t Application::BytesLeft(FILE* stream) const {
    if (stream == nullptr) return 0;
    uint64_t entryEnd = 0;
    if (secondPack.IsEntryStream(stream, &entryEnd) || mainPack.IsEntryStream(stream, &entryEnd)) {
        // The directory reader made sure every entry ends inside the pack file.
        off_t pos = ::ftello(stream);
        if (pos < 0 || static_cast<uint64_t>(pos) >= entryEnd) return 0;
        return entryEnd - static_cast<uint64_t>(pos);
    }
    return BytesLeftInFile(stream);
}

size_t Application::ReadStream(FILE* stream, void* out, size_t count) {
    if (stream == nullptr || count == 0) return 0;
    size_t got = 0;
    if (secondPack.ReadEntryStream(stream, out, count, &got) || mainPack.ReadEntryStream(stream, out, count, &got)) {
        return got;
    }
    return std::fread(out, 1, count, stream);
}

int32_t Application::OpenPack(const char* fileName) {
    return mainPack.Open(fileName ? fileName : "data.grp");
}

void Application::ReportSaveFailure(const std::string& path, int error) {
    if (saveFailureReported) return;
    saveFailureReported = true;
    const std::string why = error != 0 ? std::strerror(error) : "write error";
    // Message boxes do not wrap their lines: short lines, the path on its own.
    const std::string text = "Your progress and settings cannot be saved.\n\n  " + path +
                             "\ncould not be written: " + why + ".\n\n" +
                             (shuttingDown ? "What you did in this session is lost.\n"
                                           : "The game goes on, but what you do from now on is not kept.\n") +
                             "What was saved before stays as it was.";
    // Message boxes take Windows-1251 text; paths on this system are UTF-8.
    platform::ShowMessageBox(window, cp1251::FromUtf8(text).c_str(), windowTitle.c_str(),
                             platform::MessageBoxIcon::Warning);
}

void Application::CheckSaveFolder() {
    // About the size of a progress copy or "settings.dat".
    constexpr size_t kSaveBytes = 32 * 1024;
    const std::string folder = platform::UserDataFolderPath();
    if (const int error = ProbeFolderForSaving(folder, kSaveBytes); error != 0) ReportSaveFailure(folder + "/", error);
}

// ---- Options ------------------------------------------------------------------------------

const char* Application::ReadIniString(const char* fileName, const char* section, const char* key) {
    iniBuffer[0] = '\0';
    if (fileName == nullptr) return iniBuffer;
    std::string name = IsFullPath(fileName) ? std::string(fileName) : UpperCased(fileName);
    std::string path = ResolveFilePath(name.c_str());
    if (!path.empty()) {
        std::string value = platform::ReadProfileString(path, section, key);
        size_t length = std::min(value.size(), sizeof iniBuffer - 1);
        std::memcpy(iniBuffer, value.data(), length);
        iniBuffer[length] = '\0';
    }
    DeletePackTempFiles();
    return iniBuffer;
}

// ---- Text tables --------------------------------------------------------------------------

int32_t Application::LoadTextList() {
    // Read from a standalone copy, so that the reader's bounds are the file's own.
    FILE* stream = OpenFile("text_list.dat", "rb", 1);
    if (stream == nullptr) return kStatusOk;
    FileReader reader(stream, BytesLeft(stream));
    ReadTextList(reader, textTable, lineTable);
    CloseFile(stream);
    return kStatusOk;
}

const char* Application::GetText(int32_t number) const {
    for (const auto& entry : textTable) {
        if (entry->number == number) return entry->hasText ? entry->text.c_str() : nullptr;
    }
    return nullptr;
}

const std::vector<std::string>* Application::GetTextLines(int32_t number) const {
    for (const auto& entry : lineTable) {
        if (entry->number == number) return &entry->lines;
    }
    return nullptr;
}
