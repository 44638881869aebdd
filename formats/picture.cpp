/*
 * Keeps one table of picture file formats for the whole process, keyed by extension, each entry
 * with a description and a factory that makes an empty graphic of that kind. The table starts with
 * built-in formats, and RegisterFileFormat and UnregisterFileFormat change it. Every access takes
 * the same mutex. Extensions compare without a leading dot and ignoring ASCII case, so ".PNG",
 * "png" and "Png" find the same entry. CreateGraphic looks an extension up and calls its factory.
 */
#include "formats/picture.h"

#include <algorithm>
#include <mutex>

#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/pcx.h"
#include "formats/png.h"
#include "formats/targa.h"

namespace {
// Makes the comparison key: ".JPG" becomes "jpg". Only A to Z are lowered; other bytes stay as
// they are.
std::string LowerText(std::string s) {
  if (!s.empty() && s[0] == '.') s.erase(0, 1);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// A function-local static, so the mutex is constructed on first use.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

// The formats every run has: bitmaps, JPEG under all four of its extensions, PNG, GIF, PCX and
// Targa. Others (cursors) register themselves when their codecs start.
std::vector<TFileFormat>& Formats() {
  // The lambda runs once, on the first call; later calls return the same vector.
  static std::vector<TFileFormat> formats = [] {
    auto bmp = [] { return std::unique_ptr<TGraphic>(new TBitmap); };
    auto jpg = [] { return std::unique_ptr<TGraphic>(new TJPEGImage); };
    auto png = [] { return std::unique_ptr<TGraphic>(new TPNGImage); };
    auto gif = [] { return std::unique_ptr<TGraphic>(new TGIFImage); };
    auto pcx = [] { return std::unique_ptr<TGraphic>(new TPCXImage); };
    auto tga = [] { return std::unique_ptr<TGraphic>(new TTargaImage); };
    return std::vector<TFileFormat>{
        {"bmp", "Bitmaps", bmp},
        {"jpg", "JPEG Image File", jpg},
        {"jpeg", "JPEG Image File", jpg},
        {"jpe", "JPEG Image File", jpg},
        {"jfif", "JPEG Image File", jpg},
        {"PNG", "Portable Network Graphics", png},
        {"gif", "CompuServe GIF Image", gif},
        {"pcx", "PCX Image", pcx},
        {"tga", "Targa Image", tga},
    };
  }();
  return formats;
}
}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description, TGraphicFactory create) {
  std::lock_guard guard(Lock());
  auto& list = Formats();
  std::string key = LowerText(extension);
  // The stored extension keeps its case but loses a leading dot, so ".Ico" is stored as "Ico"
  // under the key "ico".
  std::string ext = extension.size() && extension[0] == '.' ? extension.substr(1) : extension;
  for (auto& f : list)
    if (LowerText(f.Extension) == key) {
      f = {ext, description, std::move(create)};
      return;
    }
  list.push_back({ext, description, std::move(create)});
}

void TPicture::UnregisterFileFormat(const std::string& extension) {
  std::lock_guard guard(Lock());
  auto& list = Formats();
  std::string key = LowerText(extension);
  list.erase(std::remove_if(list.begin(), list.end(), [&](const TFileFormat& f) { return LowerText(f.Extension) == key; }),
             list.end());
}

const TFileFormat* TPicture::FindFileFormat(const std::string& extension) {
  std::lock_guard guard(Lock());
  std::string key = LowerText(extension);
  for (const auto& f : Formats())
    if (LowerText(f.Extension) == key) return &f;
  return nullptr;
}

// Returns a copy taken under the lock.
std::vector<TFileFormat> TPicture::FileFormats() {
  std::lock_guard guard(Lock());
  return Formats();
}

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const std::string& extension) {
  const TFileFormat* f = FindFileFormat(extension);
  // Null when the extension is unknown or its entry has no factory.
  return f && f->Create ? f->Create() : nullptr;
}
