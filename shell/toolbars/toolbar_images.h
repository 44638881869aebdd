// The toolbar images: one cell per command of ToolbarImageCommands() in a normal, a disabled and
// (once an image set brings them) a hot strip, 16 or 32 pixels square. The built-in cells come
// from the desktop's icon theme where it has a standard name for the command and from our own
// drawings otherwise; image sets (".qti") replace the cells of the commands they name.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QImage>

class TToolbarSettings;

enum class TToolbarImageState { Normal, Disabled, Hot };

// The colours single-colour (symbolic) drawings are painted in, so that they read on the palette.
struct TToolbarImageColors {
  QColor Normal;
  QColor Disabled;
};
// From the application's palette (window text and its disabled form).
TToolbarImageColors PaletteImageColors();

class TToolbarButtonImages {
 public:
  TToolbarButtonImages();

  // Builds the strips from the built-in images and the settings' image sets, in list order. A set
  // that cannot be read asks message 7460: No removes it from the settings (Modified), Yes keeps
  // it for the next build.
  void Reload(TToolbarSettings& settings);
  void Reload(TToolbarSettings& settings, const TToolbarImageColors& colors);
  bool IsLoaded() const { return !Normal_.isNull(); }

  // The commands with an image, ascending; a command's position is its image index.
  std::span<const int32_t> Commands() const { return Commands_; }
  // -1 when the command has no image.
  int32_t IndexOfCommand(int32_t commandId) const;

  // 16, or 32 with large buttons.
  int32_t ImageSize() const { return Size_; }
  // The strips (ImageSize() high, one cell per command side by side, transparent background).
  const QImage& Normal() const { return Normal_; }
  const QImage& Disabled() const { return Disabled_; }
  // Null until an image set brought hot images; use Normal then.
  const QImage& Hot() const { return Hot_; }
  bool HasHot() const { return !Hot_.isNull(); }

  // One cell of a strip; a null image for an index out of range.
  QImage Image(TToolbarImageState state, int32_t index) const;
  // The command's images as an icon (normal, disabled and active modes) at ImageSize().
  QIcon Icon(int32_t commandId) const;
  // The command's normal image at 16 x 16 whatever the button size; a transparent 16 x 16 image
  // when it has none.
  QImage GetCommandBitmap(int32_t commandId) const;

 private:
  std::vector<int32_t> Commands_;
  int32_t Size_ = 16;
  QImage Normal_, Disabled_, Hot_;
};

// The image of a command before any image set, at Size pixels: the icon theme's, else our own
// drawing, else a null image.
QImage BuiltInToolbarImage(int32_t commandId, int32_t size, TToolbarImageState state,
                           const TToolbarImageColors& colors);
