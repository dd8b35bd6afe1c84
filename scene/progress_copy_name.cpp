#include "scene/progress_copy_name.h"

#include <cstring>
#include <string_view>

#include "core/application.h"
#include "platform/files.h"

namespace {

// The name with every byte for which `escape` holds written as "%" and two hexadecimal digits.
template <typename Escape>
std::string Escaped(const char* name, Escape&& escape) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string stem;
    if (name == nullptr) return stem;
    for (const char* p = name; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (escape(byte)) {
            stem += '%';
            stem += kHex[byte >> 4];
            stem += kHex[byte & 0x0F];
        } else {
            stem += static_cast<char>(byte);
        }
    }
    return stem;
}

// Stem + "_" + the file-name part of the path, "" when there is no such copy.
std::string CopyName(std::string stem, const char* path) {
    if (path == nullptr) return {};
    std::string_view file(path);
    const size_t cut = file.find_last_of("\\/");
    if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
    if (file.empty() || file == "." || file == "..") return {};
    if (stem.size() > kMaxProgressStemLength) return {};
    stem += '_';
    stem.append(file);
    return stem;
}

std::string LegacyStem(const char* profileName) {
    return Escaped(profileName, [](unsigned char byte) {
        return !((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-');
    });
}

}  // namespace

std::string ProgressStem(const char* profileName) {
    const bool dots = profileName != nullptr &&
                      (std::strcmp(profileName, ".") == 0 || std::strcmp(profileName, "..") == 0);
    return Escaped(profileName, [dots](unsigned char byte) {
        return byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '/' || byte == ':' || byte == '%' ||
               (dots && byte == '.');
    });
}

std::string ProgressCopyName(const char* profileName, const char* path) {
    return CopyName(ProgressStem(profileName), path);
}

std::string LegacyProgressCopyName(const char* profileName, const char* path) {
    return CopyName(LegacyStem(profileName), path);
}

std::string FindProgressCopy(const char* profileName, const char* path) {
    if (g_Application == nullptr || profileName == nullptr) return {};
    const std::string copy = ProgressCopyName(profileName, path);
    if (!copy.empty() && g_Application->FileExists(copy.c_str())) return copy;
    const std::string legacy = LegacyProgressCopyName(profileName, path);
    if (!legacy.empty() && legacy != copy && g_Application->FileExists(legacy.c_str())) return legacy;
    return {};
}

bool ProgressCopiesCollide(const char* profileName, const char* otherName) {
    return platform::EqualsIgnoreAsciiCase(ProgressStem(profileName), ProgressStem(otherName));
}
