#include "scene/progress_copy_name.h"

#include <cstring>
#include <string_view>

std::string ProgressStem(const char* profileName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string stem;
    if (profileName == nullptr) return stem;
    for (const char* p = profileName; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-') {
            stem += static_cast<char>(byte);
        } else {
            stem += '%';
            stem += kHex[byte >> 4];
            stem += kHex[byte & 0x0F];
        }
    }
    return stem;
}

std::string ProgressCopyName(const char* profileName, const char* path) {
    if (path == nullptr) return {};
    std::string_view file(path);
    const size_t cut = file.find_last_of("\\/");
    if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
    if (file.empty() || file == "." || file == "..") return {};
    std::string stem = ProgressStem(profileName);
    if (stem.size() > kMaxProgressStemLength) return {};
    stem += '_';
    stem.append(file);
    return stem;
}
