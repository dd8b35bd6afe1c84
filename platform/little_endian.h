/*
 * Reads and writes unsigned and signed integers and floats in little-endian byte order, one byte
 * at a time, so the host's byte order and alignment never matter. The caller must supply enough
 * bytes.
 */
#pragma once
// Little-endian loads and stores over byte buffers, for every reader and writer of file data.

#include <cstdint>
#include <cstring>

inline uint16_t LoadU16Le(const uint8_t* p) {
    // The lower-addressed byte is the low one; for example, bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadU32Le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t LoadI32Le(const uint8_t* p) {
    return static_cast<int32_t>(LoadU32Le(p));
}

inline float LoadF32Le(const uint8_t* p) {
    // The 32 bits are copied into the float unchanged, so the stored bit pattern comes back
    // exactly.
    const uint32_t bits = LoadU32Le(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void StoreU16Le(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreU32Le(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
