#pragma once
// Little-endian fields of the binary file formats, read from bytes and appended to a byte
// buffer (a std::vector<uint8_t> or a std::string of bytes), whatever the machine's order.
#include <cstdint>

namespace tolva::bytes {

inline uint16_t getLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t getLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <class Bytes>
void putLe16(Bytes& out, uint32_t v)
{
    using Byte = typename Bytes::value_type;
    out.push_back(static_cast<Byte>(v & 0xFF));
    out.push_back(static_cast<Byte>((v >> 8) & 0xFF));
}
template <class Bytes>
void putLe32(Bytes& out, uint32_t v)
{
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}
template <class Bytes>
void putLe64(Bytes& out, uint64_t v)
{
    putLe32(out, static_cast<uint32_t>(v));
    putLe32(out, static_cast<uint32_t>(v >> 32));
}

} // namespace tolva::bytes
