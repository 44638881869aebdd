// Independent decoders for the picture tests: netpbm's converters run on a file, their PNM output
// read back as RGB. Tests that need one skip when it is not installed.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/bitmap.h"
#include "tests/formats/png_test_support.h"
#include "tests/support/test_env.h"

namespace pnmoracle {
// A decoded picture as 8-bit RGB triples, Width × Height × 3 bytes with rows top-down. Pixel
// indexes row y and column x with no bounds check, so callers keep 0 ≤ x < Width and 0 ≤ y <
// Height.
struct Image {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // rows top-down
  TColorRef Pixel(int x, int y) const {
    const uint8_t* p = &Rgb[(size_t(y) * size_t(Width) + size_t(x)) * 3];
    return RGBColor(p[0], p[1], p[2]);
  }
};

// True when the shell's command -v finds the tool. Its output is thrown away and only the exit
// status counts.
inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// P4, P5 and P6 files, samples scaled to 0..255.
inline std::optional<Image> ParsePnm(const std::vector<uint8_t>& f) {
  size_t at = 0;
  // Netpbm headers allow white space and '#' comments that run to the end of the line between
  // fields. The loop repeats until neither comes next, so several comment lines in a row are all
  // skipped.
  auto skipSpace = [&] {
    for (;;) {
      while (at < f.size() && std::isspace(f[at])) ++at;
      if (at < f.size() && f[at] == '#') {
        while (at < f.size() && f[at] != '\n') ++at;
        continue;
      }
      return;
    }
  };
  // Reads a run of decimal digits after any skipped space. Where no digit follows, the result is
  // 0, so a damaged header gives a zero size rather than a failure.
  auto number = [&] {
    skipSpace();
    long v = 0;
    while (at < f.size() && std::isdigit(f[at])) v = v * 10 + (f[at++] - '0');
    return v;
  };
  // Only the binary kinds are read. Plain-text P1 to P3 files, or anything else, give nothing.
  if (f.size() < 3 || f[0] != 'P' || (f[1] != '4' && f[1] != '5' && f[1] != '6')) return std::nullopt;
  const char kind = char(f[1]);
  at = 2;
  Image img;
  img.Width = int(number());
  img.Height = int(number());
  const long maxval = kind == '4' ? 1 : number();
  // Exactly one white-space byte separates the header from the samples. Skipping more would
  // swallow sample bytes that happen to have white-space values.
  ++at;  // the single white space before the samples
  const size_t n = size_t(img.Width) * size_t(img.Height);
  img.Rgb.resize(n * 3);
  if (kind == '4') {
    // P4 packs 8 pixels per byte, most significant bit first, and each row is padded to a whole
    // byte: a width of 10 gives 2 bytes per row.
    const size_t rowBytes = (size_t(img.Width) + 7) / 8;
    if (f.size() < at + rowBytes * size_t(img.Height)) return std::nullopt;
    for (int y = 0; y < img.Height; ++y)
      for (int x = 0; x < img.Width; ++x) {
        // A set bit is black, so all three channels become 0. A clear bit gives 255.
        const bool black = (f[at + size_t(y) * rowBytes + size_t(x) / 8] >> (7 - x % 8)) & 1;
        for (int c = 0; c < 3; ++c) img.Rgb[(size_t(y) * size_t(img.Width) + size_t(x)) * 3 + size_t(c)] = black ? 0 : 255;
      }
    return img;
  }
  // A maxval above 255 means two bytes per sample, high byte first.
  const size_t channels = kind == '5' ? 1 : 3, sampleBytes = maxval > 255 ? 2 : 1;
  if (f.size() < at + n * channels * sampleBytes) return std::nullopt;
  for (size_t i = 0; i < n; ++i)
    for (size_t c = 0; c < 3; ++c) {
      // For P5 the single grey sample is repeated into all three channels. For P6, c picks the
      // red, green or blue sample.
      const size_t s = at + (i * channels + (channels == 1 ? 0 : c)) * sampleBytes;
      const long v = sampleBytes == 2 ? (f[s] << 8) | f[s + 1] : f[s];
      // Scales to 0..255 with rounding. With maxval 1023 and v 512: (512·255 + 511) / 1023 =
      // 131071 / 1023 = 128.
      img.Rgb[i * 3 + c] = uint8_t((v * 255 + maxval / 2) / maxval);
    }
  return img;
}

// Runs "Tool Args file" on the bytes; nothing when the tool refuses them.
inline std::optional<Image> Convert(const std::string& tool, const std::vector<uint8_t>& file,
                                    const std::string& args = "") {
  namespace fs = std::filesystem;
  // Numbers the temporary subdirectory of each call, so the input and output files of earlier
  // calls are not reused.
  static int serial = 0;
  const fs::path dir = qmtest::MakeTempSubdir("oracle" + std::to_string(++serial));
  const fs::path in = dir / "in", out = dir / "out.pnm";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  // The extra words go between the tool and the input file. Standard output goes to the PNM file,
  // and error output is discarded.
  const std::string cmd = tool + " " + args + " '" + in.string() + "' > '" + out.string() + "' 2>/dev/null";
  // A non-zero exit, including a tool that is not installed, gives nothing. Output that parses as
  // no supported PNM also gives nothing, through ParsePnm.
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  return ParsePnm(pngtest::ReadFile(out));
}

// Pixels that differ by more than Tolerance in a channel; the first few are reported.
inline int CountDifferences(const TBitmap& ours, const Image& theirs, int tolerance = 0) {
  // A size mismatch records failures and returns -1, so it cannot be mistaken for a count of
  // differing pixels.
  EXPECT_EQ(ours.Width(), theirs.Width);
  EXPECT_EQ(ours.Height(), theirs.Height);
  if (ours.Width() != theirs.Width || ours.Height() != theirs.Height) return -1;
  int bad = 0;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      const TColorRef a = ours.Pixel(x, y), b = theirs.Pixel(x, y);
      if (std::abs(RedOf(a) - RedOf(b)) > tolerance || std::abs(GreenOf(a) - GreenOf(b)) > tolerance ||
          std::abs(BlueOf(a) - BlueOf(b)) > tolerance) {
        // Every differing pixel is counted, but only the first three become failure messages; hex
        // output is left switched on for the stream after that.
        if (++bad <= 3) ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << std::hex << a << " theirs " << b;
      }
    }
  return bad;
}
}  // namespace pnmoracle
