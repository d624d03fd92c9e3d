#pragma once
// Little-endian fields of command and reply bodies, read and written at any byte offset.
#include <cstdint>
#include <cstring>

namespace tv {

inline uint16_t GetU16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline int32_t GetI32(const void* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint32_t GetU32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float GetF32(const void* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void PutU16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void PutI32(void* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void PutU32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

} // namespace tv
