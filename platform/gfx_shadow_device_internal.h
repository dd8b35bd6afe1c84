/*
 * Formats call arguments as text for the device's call log and checks lock rectangles against a
 * surface size. One Append overload per argument type writes that value onto a string: enums
 * through their name functions, colors and vectors as parenthesised tuples, matrices row by row,
 * and resources as a kind prefix plus id. Args joins top-level arguments with ", ", while
 * AppendTuple joins with "," inside parentheses, so a nested value still reads as one argument.
 * The texture and surface lock paths both use RectInside.
 */
#pragma once
// What the parts of ShadowDevice share: the call-log argument text and rectangle checks.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/gfx_shadow_device.h"

namespace gfx::shadow_detail {

// ---- Call-log argument text ------------------------------------------------------------------

inline void Append(std::string& s, uint32_t v) { s += std::to_string(v); }
inline void Append(std::string& s, int32_t v) { s += std::to_string(v); }
inline void Append(std::string& s, bool v) { s += v ? "1" : "0"; }
inline void Append(std::string& s, float v) {
    char buf[32];
    // "%g" gives the short form, so 0.5f logs as "0.5" and 1.0f as "1".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    s += buf;
}
inline void Append(std::string& s, RenderState v) { s += RenderStateName(v); }
inline void Append(std::string& s, StageState v) { s += StageStateName(v); }
inline void Append(std::string& s, TransformType v) { s += TransformTypeName(v); }
inline void Append(std::string& s, PrimitiveType v) { s += PrimitiveTypeName(v); }
inline void Append(std::string& s, Format v) { s += FormatName(v); }
inline void Append(std::string& s, Pool v) {
    // Any pool other than Default or Managed logs as "SystemMem".
    s += v == Pool::Default ? "Default" : v == Pool::Managed ? "Managed" : "SystemMem";
}
inline void Append(std::string& s, StateBlockType v) {
    // Any type other than All or PixelState logs as "VertexState".
    s += v == StateBlockType::All ? "All" : v == StateBlockType::PixelState ? "PixelState" : "VertexState";
}
// Numbers in parentheses, separated by commas.
template <typename... T>
void AppendTuple(std::string& s, const T&... values) {
    s += "(";
    bool first = true;
    ((s += first ? "" : ",", first = false, Append(s, values)), ...);
    s += ")";
}
inline void Append(std::string& s, const ColorValue& c) { AppendTuple(s, c.r, c.g, c.b, c.a); }
inline void Append(std::string& s, const Vec3& v) { AppendTuple(s, v.x, v.y, v.z); }
inline void Append(std::string& s, const Matrix& m) {
    s += "[";
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Columns are separated by a space and rows by " | ", so the identity matrix logs as
            // "[1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1]".
            if (r || c) s += c ? " " : " | ";
            Append(s, m.m[r][c]);
        }
    }
    s += "]";
}
// A label and its value.
template <typename T>
void AppendField(std::string& s, const char* label, const T& value) {
    s += label;
    Append(s, value);
}
inline void Append(std::string& s, const Material& m) {
    // Colour labels have no trailing space because the tuple supplies "(", giving
    // "diffuse(1,1,1,1) ambient(...)". The scalar power label has a trailing space instead, giving
    // " power 5".
    AppendField(s, "diffuse", m.diffuse);
    AppendField(s, " ambient", m.ambient);
    AppendField(s, " specular", m.specular);
    AppendField(s, " emissive", m.emissive);
    AppendField(s, " power ", m.power);
}
inline void Append(std::string& s, const Light& l) {
    // Any type other than Point or Spot logs as "Directional".
    s += l.type == LightType::Point ? "Point" : l.type == LightType::Spot ? "Spot" : "Directional";
    AppendField(s, " diffuse", l.diffuse);
    AppendField(s, " position", l.position);
    AppendField(s, " direction", l.direction);
    AppendField(s, " range ", l.range);
    s += " attenuation";
    AppendTuple(s, l.attenuation0, l.attenuation1, l.attenuation2);
}
// Wrapping a uint32_t in Hex selects the hex overload, so 255 logs as "0x000000FF".
struct Hex {
    uint32_t value;
};
inline void Append(std::string& s, Hex h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08" PRIX32, h.value);
    s += buf;
}
inline void Append(std::string& s, const ResourceCore& core) {
    // A texture with id 7 logs as "tex7". There is no default case, so a kind outside these four
    // writes only the id.
    switch (core.kind) {
        case ResourceKind::Texture: s += "tex"; break;
        case ResourceKind::Surface: s += "surf"; break;
        case ResourceKind::VertexBuffer: s += "vb"; break;
        case ResourceKind::IndexBuffer: s += "ib"; break;
    }
    Append(s, core.id);
}
inline void Append(std::string& s, const Resource* r) {
    if (!r) {
        s += "null";
    } else if (const auto* core = dynamic_cast<const ResourceCore*>(r)) {
        Append(s, *core);
    } else {
        s += "res";
        Append(s, r->Id());
    }
}
// These exact-match overloads send each typed handle pointer through the Resource path above.
inline void Append(std::string& s, Texture* r) { Append(s, static_cast<const Resource*>(r)); }
inline void Append(std::string& s, Surface* r) { Append(s, static_cast<const Resource*>(r)); }
inline void Append(std::string& s, VertexBuffer* r) { Append(s, static_cast<const Resource*>(r)); }
inline void Append(std::string& s, IndexBuffer* r) { Append(s, static_cast<const Resource*>(r)); }
inline void Append(std::string& s, const Rect* r) {
    if (!r) {
        s += "null";
        return;
    }
    // A null rectangle logs as "null". Otherwise it logs as "(left,top,right,bottom)".
    AppendTuple(s, r->left, r->top, r->right, r->bottom);
}

template <typename... T>
std::string Args(const T&... args) {
    std::string s;
    bool first = true;
    ((s += first ? "" : ", ", first = false, Append(s, args)), ...);
    return s;
}

inline bool RectInside(const Rect& r, uint32_t width, uint32_t height) {
    // The rectangle is half-open and must be non-empty. On a 4x4 surface, {0,0,4,4} passes,
    // {2,2,2,3} fails for zero width, and {0,0,5,4} fails for overrunning. Once left >= 0 and left
    // < right hold, right is positive, so the unsigned casts keep its value.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<uint32_t>(r.right) <= width && static_cast<uint32_t>(r.bottom) <= height;
}

}  // namespace gfx::shadow_detail
