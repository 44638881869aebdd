// Fixed-width integers read from and written to bytes in a stated byte order, whatever the host's.
// The callers check the bounds: every load and store touches exactly the bytes its width names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace byteorder {

constexpr uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr int16_t LoadLEInt16(const uint8_t* p) { return int16_t(LoadLE16(p)); }
constexpr int32_t LoadLEInt32(const uint8_t* p) { return int32_t(LoadLE32(p)); }

constexpr uint16_t LoadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
constexpr uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
constexpr int16_t LoadBEInt16(const uint8_t* p) { return int16_t(LoadBE16(p)); }
constexpr int32_t LoadBEInt32(const uint8_t* p) { return int32_t(LoadBE32(p)); }

// The same from the bytes of a string, starting at AT.
inline const uint8_t* BytesAt(std::string_view s, size_t at) { return reinterpret_cast<const uint8_t*>(s.data()) + at; }
inline uint16_t LoadLE16(std::string_view s, size_t at) { return LoadLE16(BytesAt(s, at)); }
inline uint32_t LoadLE32(std::string_view s, size_t at) { return LoadLE32(BytesAt(s, at)); }
inline int16_t LoadLEInt16(std::string_view s, size_t at) { return LoadLEInt16(BytesAt(s, at)); }
inline int32_t LoadLEInt32(std::string_view s, size_t at) { return LoadLEInt32(BytesAt(s, at)); }
inline uint16_t LoadBE16(std::string_view s, size_t at) { return LoadBE16(BytesAt(s, at)); }
inline uint32_t LoadBE32(std::string_view s, size_t at) { return LoadBE32(BytesAt(s, at)); }
inline int16_t LoadBEInt16(std::string_view s, size_t at) { return LoadBEInt16(BytesAt(s, at)); }
inline int32_t LoadBEInt32(std::string_view s, size_t at) { return LoadBEInt32(BytesAt(s, at)); }

constexpr void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
constexpr void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
constexpr void StoreBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
constexpr void StoreBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The same into a string's bytes at AT, which are there already.
inline uint8_t* BytesAt(std::string& s, size_t at) { return reinterpret_cast<uint8_t*>(s.data()) + at; }
inline void StoreLE16(std::string& s, size_t at, uint16_t v) { StoreLE16(BytesAt(s, at), v); }
inline void StoreLE32(std::string& s, size_t at, uint32_t v) { StoreLE32(BytesAt(s, at), v); }
inline void StoreBE16(std::string& s, size_t at, uint16_t v) { StoreBE16(BytesAt(s, at), v); }
inline void StoreBE32(std::string& s, size_t at, uint32_t v) { StoreBE32(BytesAt(s, at), v); }

// Added at the end of a byte container: std::string, std::vector<uint8_t> or anything else with
// push_back of its value_type.
template <class TBytes>
void AppendLE16(TBytes& out, uint16_t v) {
  using T = typename TBytes::value_type;
  out.push_back(T(v & 0xFF));
  out.push_back(T(v >> 8));
}
template <class TBytes>
void AppendLE32(TBytes& out, uint32_t v) {
  using T = typename TBytes::value_type;
  for (int i = 0; i < 4; ++i) out.push_back(T((v >> (8 * i)) & 0xFF));
}
template <class TBytes>
void AppendBE16(TBytes& out, uint16_t v) {
  using T = typename TBytes::value_type;
  out.push_back(T(v >> 8));
  out.push_back(T(v & 0xFF));
}
template <class TBytes>
void AppendBE32(TBytes& out, uint32_t v) {
  using T = typename TBytes::value_type;
  for (int i = 0; i < 4; ++i) out.push_back(T((v >> (24 - 8 * i)) & 0xFF));
}

}  // namespace byteorder
