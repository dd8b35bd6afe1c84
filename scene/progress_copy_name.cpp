/*
 * Builds the file names of a profile's copies of game files from two escaped forms of the profile
 * name, then picks among them. Escaped turns a name into a stem, and CopyName joins the stem, "_"
 * and the path's last component. ProgressStem gives the current stem and LegacyStem the older one.
 * UsesOlderCopyNames asks g_WorldFlow whether a look-alike profile exists. ProfileCopyName and
 * ProfileCopyNames use that answer to choose or order the candidates, and FindProgressCopy returns
 * the first candidate the application reports as existing.
 */
#include "scene/progress_copy_name.h"

#include <cstring>
#include <string_view>

#include "core/application.h"
#include "platform/files.h"
#include "scene/world_flow.h"

namespace {

// The name with every byte for which `escape` holds written as "%" and two hexadecimal digits.
template <typename Escape>
std::string Escaped(const char* name, Escape&& escape) {
    // Indexed by a nibble 0..15: byte 0x2F ("/") gives "%", kHex[2] and kHex[15], so "%2F".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string stem;
    if (name == nullptr) return stem;
    for (const char* p = name; *p != '\0'; ++p) {
        // The cast to unsigned keeps bytes above 0x7F as nibbles 8..F rather than negative values.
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
    // Both separators count, so "data\maps/a.txt" keeps "a.txt", and a path with neither is kept
    // whole.
    const size_t cut = file.find_last_of("\\/");
    if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
    if (file.empty() || file == "." || file == "..") return {};
    // The limit applies to the escaped stem, and each escaped byte takes three characters, so a
    // name that fits raw can exceed it and then gets no copy name.
    if (stem.size() > kMaxProgressStemLength) return {};
    stem += '_';
    stem.append(file);
    return stem;
}

std::string LegacyStem(const char* profileName) {
    return Escaped(profileName, [](unsigned char byte) {
        // Capitals are escaped too, so "Ann" becomes "%41nn"; two names that differ only in case
        // never give stems that are equal ignoring case.
        return !((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-');
    });
}

}  // namespace

std::string ProgressStem(const char* profileName) {
    // Dots are escaped only when the whole name is "." or "..": ".." becomes "%2E%2E", while "a.b"
    // stays as it is.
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

bool ProgressCopiesCollide(const char* profileName, const char* otherName) {
    // Only the stems are compared, because both copy names get the same suffix: stems equal
    // ignoring case give copy names equal ignoring case.
    return platform::EqualsIgnoreAsciiCase(ProgressStem(profileName), ProgressStem(otherName));
}

bool UsesOlderCopyNames(const char* profileName) {
    // With no world flow, the current names are used.
    return profileName != nullptr && g_WorldFlow != nullptr && g_WorldFlow->HasLookAlikeProfile(profileName) != 0;
}

std::string ProfileCopyName(const char* profileName, const char* path) {
    return UsesOlderCopyNames(profileName) ? LegacyProgressCopyName(profileName, path)
                                           : ProgressCopyName(profileName, path);
}

std::vector<std::string> ProfileCopyNames(const char* profileName, const char* path) {
    std::vector<std::string> names;
    const std::string legacy = LegacyProgressCopyName(profileName, path);
    if (!UsesOlderCopyNames(profileName)) {
        std::string own = ProgressCopyName(profileName, path);
        // The own name is skipped when it is empty or equals the legacy name, as for "ab", whose
        // stem is the same under both schemes, so it is listed once.
        if (!own.empty() && own != legacy) names.push_back(std::move(own));
    }
    // The legacy name goes last, so copies saved under it are still found.
    if (!legacy.empty()) names.push_back(legacy);
    return names;
}

std::string FindProgressCopy(const char* profileName, const char* path) {
    if (g_Application == nullptr || profileName == nullptr) return {};
    for (const std::string& name : ProfileCopyNames(profileName, path)) {
        // The first existing candidate wins, so the own name hides a legacy copy when both exist.
        if (g_Application->FileExists(name.c_str())) return name;
    }
    return {};
}
