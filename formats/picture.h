// The picture-format registry: which graphic class reads files of a given extension.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/bitmap.h"

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct TFileFormat {
  std::string Extension;  // without the dot, as registered
  std::string Description;
  TGraphicFactory Create;
};

class TPicture {
 public:
  // A later registration of the same extension (compared without regard to case) replaces it.
  static void RegisterFileFormat(const std::string& extension, const std::string& description, TGraphicFactory create);
  static void UnregisterFileFormat(const std::string& extension);
  // Null when no class reads the extension (given with or without its dot).
  static const TFileFormat* FindFileFormat(const std::string& extension);
  static std::vector<TFileFormat> FileFormats();
  // A new, empty graphic of the class registered for the extension, or null.
  static std::unique_ptr<TGraphic> CreateGraphic(const std::string& extension);
};
