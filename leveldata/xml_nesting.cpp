#include "leveldata/xml_nesting.h"

#include <cstring>

namespace {

// The parser's character classes in its legacy encoding ("C" locale): every byte from 127 up
// counts as a letter.
bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsAlpha(unsigned char c) {
    return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameStart(unsigned char c) {
    return IsAlpha(c) || c == '_';
}
bool IsNameChar(unsigned char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}
bool IsHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A cursor over the document up to its first zero byte, where the parser's text ends. Every
// step returns false where the parser stops reading.
class NestingScan {
  public:
    NestingScan(const char* data, size_t size) : text(data) {
        const void* zero = std::memchr(data, 0, size);
        end = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
    }

    size_t Run(size_t limit) {
        SkipSpace();
        while (at < end) {
            if (Byte(at) != '<') {
                // Text inside an element; at the top level it ends the document.
                if (depth == 0 || !Text()) break;
                continue;
            }
            if (depth > 0 && StartsWith("</")) {
                // The end tag of the open element: its name, blanks and '>'.
                const char* close = Find(at + 2, '>');
                if (close == nullptr) break;
                at = static_cast<size_t>(close - text) + 1;
                --depth;
            } else {
                if (!Node()) break;
                if (deepest > limit) return limit + 1;
            }
            SkipSpace();
        }
        return deepest;
    }

  private:
    unsigned char Byte(size_t i) const { return i < end ? static_cast<unsigned char>(text[i]) : 0; }
    bool StartsWith(const char* prefix, bool anyCase = false) const {
        const size_t length = std::strlen(prefix);
        if (end - at < length) return false;
        for (size_t i = 0; i < length; ++i) {
            unsigned char c = Byte(at + i);
            if (anyCase && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
            if (c != static_cast<unsigned char>(prefix[i])) return false;
        }
        return true;
    }
    const char* Find(size_t from, char c) const {
        if (from >= end) return nullptr;
        return static_cast<const char*>(std::memchr(text + from, c, end - from));
    }
    // Moves past the next `marker`; false when there is none.
    bool SkipPast(size_t from, const char* marker) {
        const size_t length = std::strlen(marker);
        for (size_t i = from; i + length <= end; ++i) {
            if (std::memcmp(text + i, marker, length) == 0) {
                at = i + length;
                return true;
            }
        }
        return false;
    }
    void SkipSpace() {
        while (at < end && IsSpace(Byte(at))) ++at;
    }

    // One node at '<': a declaration, comment, CDATA section, unknown tag or element.
    bool Node() {
        if (StartsWith("<?xml", true)) return Declaration();
        if (StartsWith("<!--")) return SkipPast(at + 4, "-->");
        if (StartsWith("<![CDATA[")) return SkipPast(at + 9, "]]>");
        if (StartsWith("<!") || !IsNameStart(Byte(at + 1))) {
            const char* close = Find(at + 1, '>');
            if (close == nullptr) return false;
            at = static_cast<size_t>(close - text) + 1;
            return true;
        }
        return StartTag();
    }

    // An element's start tag: the element is open from its name on; "/>" closes it again.
    bool StartTag() {
        ++at;
        while (at < end && IsNameChar(Byte(at))) ++at;
        ++depth;
        if (depth > deepest) deepest = depth;
        while (true) {
            SkipSpace();
            if (at >= end) return false;
            if (Byte(at) == '/') {
                if (Byte(at + 1) != '>') return false;
                at += 2;
                --depth;
                return true;
            }
            if (Byte(at) == '>') {
                ++at;
                return true;
            }
            if (!Attribute()) return false;
        }
    }

    // name = value, the value quoted (entities read) or up to a blank, '/' or '>'.
    bool Attribute() {
        SkipSpace();
        if (!IsNameStart(Byte(at))) return false;
        while (at < end && IsNameChar(Byte(at))) ++at;
        if (at >= end) return false;
        SkipSpace();
        if (Byte(at) != '=') return false;
        ++at;
        SkipSpace();
        if (at >= end) return false;
        const unsigned char quote = Byte(at);
        if (quote == '"' || quote == '\'') {
            ++at;
            return Until(quote) && at < end;
        }
        while (at < end && !IsSpace(Byte(at)) && Byte(at) != '/' && Byte(at) != '>') {
            if (Byte(at) == '"' || Byte(at) == '\'') return false;
            ++at;
        }
        return true;
    }

    // Text up to the next '<' (left there).
    bool Text() {
        if (!Until('<')) return false;
        --at;
        return true;
    }

    // Characters up to `stop`, moving past it; an entity is read as the parser reads it.
    bool Until(unsigned char stop) {
        while (at < end) {
            const unsigned char c = Byte(at);
            if (c == stop) {
                ++at;
                return true;
            }
            if (c == '&') {
                if (!Entity()) return false;
            } else {
                ++at;
            }
        }
        return false;
    }

    // "&#x...;" and "&#...;" run to the next ';' wherever it is, valid when the digits before
    // it go back to an 'x' (a '#'); any other '&' is one character.
    bool Entity() {
        if (Byte(at + 1) != '#' || Byte(at + 2) == 0) {
            ++at;
            return true;
        }
        const bool hex = Byte(at + 2) == 'x';
        if (hex && Byte(at + 3) == 0) return false;
        const char* semicolon = Find(at + (hex ? 3 : 2), ';');
        if (semicolon == nullptr) return false;
        size_t q = static_cast<size_t>(semicolon - text) - 1;
        while (hex ? IsHexDigit(Byte(q)) : IsDigit(Byte(q))) --q;
        if (Byte(q) != (hex ? 'x' : '#')) return false;
        at = static_cast<size_t>(semicolon - text) + 1;
        return true;
    }

    // "<?xml": up to '>', with the values of version, encoding and standalone read as attributes
    // (a quoted value may hold '>'), anything else skipped to a blank or '>'.
    bool Declaration() {
        at += 5;
        while (at < end) {
            if (Byte(at) == '>') {
                ++at;
                return true;
            }
            SkipSpace();
            if (StartsWith("version", true) || StartsWith("encoding", true) || StartsWith("standalone", true)) {
                if (!Attribute()) return false;
            } else {
                while (at < end && Byte(at) != '>' && !IsSpace(Byte(at))) ++at;
            }
        }
        return false;
    }

    const char* text = nullptr;
    size_t end = 0;
    size_t at = 0;
    size_t depth = 0;
    size_t deepest = 0;
};

}  // namespace

size_t XmlNestingDepth(const char* data, size_t size, size_t limit) {
    if (data == nullptr) return 0;
    return NestingScan(data, size).Run(limit);
}
