/*
 * Looks up one key's value in an .ini file. NextLine reads the file line by line, each line is
 * trimmed, and the code tracks whether the most recent "[...]" header names the wanted section.
 * The first key line matching inside such a section decides the result, whether or not it has a
 * value.
 */
#include "platform/ini.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/files.h"

namespace platform {

namespace {

// Bytes of one line kept for parsing; the rest of an overlong line is skipped.
constexpr size_t kLineMax = 64 * 1024;

// Strips only blanks and tabs from both ends; an all-blank input gives an empty view.
std::string_view Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Reads the next line (without its CR LF, LF or CR end) into `line`; false at the end.
bool NextLine(FILE* file, std::string& line) {
    line.clear();
    int c = std::fgetc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
        // Characters past kLineMax are still read but dropped, so the next call starts at the
        // following line.
        if (line.size() < kLineMax) line.push_back(static_cast<char>(c));
        c = std::fgetc(file);
    }
    // A CR followed by LF counts as one line end; after a lone CR the peeked character is pushed
    // back.
    if (c == '\r') {
        int next = std::fgetc(file);
        if (next != '\n' && next != EOF) std::ungetc(next, file);
    }
    return true;
}

}  // namespace

std::string ReadProfileString(const std::string& path, const char* section, const char* key) {
    if (section == nullptr || key == nullptr || !IsReadableFile(path)) return {};
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};

    std::string line;
    bool first = true;
    bool inSection = false;
    while (NextLine(file.get(), line)) {
        std::string_view text(line);
        // The three fixed leading bytes are removed only from the file's first line.
        if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        first = false;
        text = Trim(text);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            size_t close = text.find(']');
            // Without a closing ']' the name runs to the end of the line, so "[Video" names Video.
            std::string_view name =
                text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            inSection = EqualsIgnoreAsciiCase(Trim(name), section);
            continue;
        }
        if (!inSection) continue;
        size_t eq = text.find('=');
        std::string_view name = Trim(text.substr(0, eq));
        if (!EqualsIgnoreAsciiCase(name, key)) continue;
        // A matching key line with no '=' ends the search with an empty result rather than looking
        // further.
        if (eq == std::string_view::npos) return {};
        std::string_view value = Trim(text.substr(eq + 1));
        // Quotes come off only when the same quote opens and closes the value; the cut to
        // kProfileValueMax comes after that.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value.substr(0, kProfileValueMax));
    }
    return {};
}

}  // namespace platform
