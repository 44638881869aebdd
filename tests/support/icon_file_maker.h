// Makes icon, cursor and animated-cursor files for tests: DIB images with their AND masks (or
// alpha), the icon directory around them and the RIFF chunks of an animation.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace iconfile {

inline void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// A pixel of a made image: its colour (0x00BBGGRR), alpha (32-bit images) and AND-mask bit.
struct TMadePixel {
  uint32_t Color = 0;
  uint8_t Alpha = 255;
  bool Masked = false;
};
using TPixelFunc = std::function<TMadePixel(int x, int y)>;

// A DIB image of an icon: the info header with the doubled height, the palette (4-bit images get
// black, white, red and blue), the colour rows bottom-up, then the AND mask.
inline std::string DibImage(int w, int h, int bpp, const TPixelFunc& pixel) {
  std::string d(40, '\0');
  Put32(d, 0, 40);
  Put32(d, 4, uint32_t(w));
  Put32(d, 8, uint32_t(2 * h));
  Put16(d, 12, 1);
  Put16(d, 14, uint32_t(bpp));
  const std::vector<uint32_t> palette = {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000};
  if (bpp == 4) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t c = i < 4 ? palette[size_t(i)] : 0;
      d += char((c >> 16) & 0xFF);
      d += char((c >> 8) & 0xFF);
      d += char(c & 0xFF);
      d += '\0';
    }
  }
  const size_t row = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
  const size_t maskRow = (size_t(w) + 31) / 32 * 4;
  for (int y = h - 1; y >= 0; --y) {
    std::string r(row, '\0');
    for (int x = 0; x < w; ++x) {
      const TMadePixel p = pixel(x, y);
      if (bpp == 32) {
        r[size_t(x) * 4] = char((p.Color >> 16) & 0xFF);
        r[size_t(x) * 4 + 1] = char((p.Color >> 8) & 0xFF);
        r[size_t(x) * 4 + 2] = char(p.Color & 0xFF);
        r[size_t(x) * 4 + 3] = char(p.Alpha);
      } else {
        int index = 0;
        for (int k = 0; k < 4; ++k)
          if (palette[size_t(k)] == p.Color) index = k;
        r[size_t(x) / 2] = char(uint8_t(r[size_t(x) / 2]) | (x % 2 == 0 ? index << 4 : index));
      }
    }
    d += r;
  }
  for (int y = h - 1; y >= 0; --y) {
    std::string m(maskRow, '\0');
    for (int x = 0; x < w; ++x)
      if (pixel(x, y).Masked) m[size_t(x) / 8] = char(uint8_t(m[size_t(x) / 8]) | (0x80 >> (x % 8)));
    d += m;
  }
  return d;
}

// An icon (type 1) or cursor (type 2) directory around the images.
inline std::string IconFile(int type, const std::vector<std::pair<int, std::string>>& images) {
  std::string f(6 + 16 * images.size(), '\0');
  Put16(f, 2, uint32_t(type));
  Put16(f, 4, uint32_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const size_t e = 6 + 16 * i;
    f[e] = char(images[i].first & 0xFF);
    f[e + 1] = char(images[i].first & 0xFF);
    Put32(f, e + 8, uint32_t(images[i].second.size()));
    Put32(f, e + 12, uint32_t(f.size()));
    f += images[i].second;
  }
  return f;
}

inline std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id + std::string(4, '\0') + body;
  Put32(c, 4, uint32_t(body.size()));
  if (body.size() % 2) c += '\0';
  return c;
}

inline std::string AnimatedCursor(const std::vector<std::string>& frames, const std::vector<uint32_t>& sequence) {
  std::string header(36, '\0');
  Put32(header, 0, 36);
  Put32(header, 4, uint32_t(frames.size()));
  Put32(header, 8, uint32_t(sequence.empty() ? frames.size() : sequence.size()));
  Put32(header, 32, 1);  // frames are cursor files
  std::string list = "fram";
  for (const std::string& f : frames) list += Chunk("icon", f);
  std::string seq;
  for (uint32_t s : sequence) {
    std::string v(4, '\0');
    Put32(v, 0, s);
    seq += v;
  }
  std::string body = "ACON" + Chunk("anih", header) + (seq.empty() ? "" : Chunk("seq ", seq)) + Chunk("LIST", list);
  return Chunk("RIFF", body);
}

}  // namespace iconfile
