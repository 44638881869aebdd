// Builds data-plugin container bytes for tests: well-formed elements, and raw headers for
// damaged ones.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/compression.h"

namespace qmtest {

inline std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// An element header with the length field as given, followed by nothing.
inline std::string RawHeader(int32_t length, uint8_t kind, const std::string& name) {
  return Le32(static_cast<uint32_t>(length)) + static_cast<char>(kind) + static_cast<char>(name.size()) + name;
}

inline std::string Element(const std::string& name, const std::string& payload, uint8_t kind = 0) {
  return RawHeader(static_cast<int32_t>(2 + name.size() + payload.size()), kind, name) + payload;
}

inline std::string Elements(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) s += p;
  return s;
}

inline std::string Container(uint32_t tag, const std::string& body) { return Le32(tag) + body; }

// A tiny but complete RIFF wave: 8-bit mono PCM whose samples are Samples.
inline std::string WaveBytes(const std::string& samples) {
  std::string fmt = Le32(16) + std::string("\x01\x00\x01\x00", 4) + Le32(8000) + Le32(8000) +
                    std::string("\x01\x00\x08\x00", 4);
  std::string body = "WAVE" + std::string("fmt ") + fmt + "data" + Le32(uint32_t(samples.size())) + samples;
  return "RIFF" + Le32(uint32_t(body.size())) + body;
}

inline std::string Deflated(const std::string& bytes) {
  const auto z = ZCompressBuffer(bytes.data(), bytes.size());
  return std::string(z.begin(), z.end());
}

// A "SOUND" element for an event name with its compressed wave (none when Wave is empty).
inline std::string SoundElement(const std::string& eventName, const std::string& wave) {
  std::string inner = Element("EVENT", eventName);
  if (!wave.empty()) inner += Element("WAVE", Deflated(wave));
  return Element("SOUND", inner);
}

}  // namespace qmtest
