/*
 * Recognises RIFF wave data and works out its play time by walking its chunks, each an id of four
 * bytes and a little-endian 32-bit size.
 */
#include "platform/sound_player.h"

#include "platform/byte_order.h"

bool LooksLikeWaveFile(const std::string& bytes) {
  return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
}

int64_t WaveDurationMs(const std::string& head) {
  if (!LooksLikeWaveFile(head)) return -1;
  uint32_t byteRate = 0;
  for (size_t at = 12; at + 8 <= head.size();) {
    const uint32_t size = byteorder::LoadLE32(head, at + 4);
    if (head.compare(at, 4, "fmt ") == 0 && size >= 16 && at + 16 <= head.size())
      byteRate = byteorder::LoadLE32(head, at + 12);
    // The time is the data size over the fmt byte rate: 176400 bytes at 176400 bytes a second give
    // 1000 ms. With no fmt chunk before data, the rate stays 0 and the answer is -1.
    if (head.compare(at, 4, "data") == 0) return byteRate ? int64_t(size) * 1000 / byteRate : -1;
    // An odd size is followed by one pad byte, which the step skips.
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  return -1;
}
