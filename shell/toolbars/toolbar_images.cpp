#include "shell/toolbars/toolbar_images.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

#include "platform/byte_order.h"
#include "platform/resources.h"
#include "foundation/container_file.h"
#include "foundation/dialog_services.h"
#include "foundation/message_numbers.h"
#include "foundation/streams.h"
#include "formats/bitmap.h"
#include "formats/bmp.h"
#include "editor/command_ids.h"
#include "shell/commands/command_names.h"
#include "shell/toolbars/toolbar_commands.h"
#include "shell/toolbars/toolbar_settings.h"

namespace {

constexpr int32_t MsgDamagedImageSet = msgFileIsCorruptedOr;
constexpr const char* DrawingResourceType = "TOOLBARSVG";
// An image set's cell is 16 x 16; a picture far larger than that is not one, and is refused before
// it is decoded.
constexpr int64_t MaxCellDataSize = 256 * 1024;
constexpr int32_t MaxCellSide = 256;
// An icon file of a theme is small; a huge one is not read.
constexpr qint64 MaxThemeFileSize = 512 * 1024;

const TToolbarImageSource* FindSource(int32_t id) {
  const auto sources = ToolbarImageSources();
  const auto it = std::lower_bound(sources.begin(), sources.end(), id,
                                   [](const TToolbarImageSource& s, int32_t command) { return s.Command < command; });
  return it != sources.end() && it->Command == id ? &*it : nullptr;
}

QImage EmptyImage(int32_t width, int32_t height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage RenderSvg(const QByteArray& data, int32_t size) {
  QSvgRenderer renderer(data);
  if (!renderer.isValid()) return {};
  QImage image = EmptyImage(size, size);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, size, size));
  return image;
}

// Every pixel takes the colour, keeping its coverage: how single-colour drawings follow the palette.
QImage Tinted(const QImage& source, const QColor& color) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(line[x]) * color.alpha() / 255;
      line[x] = qRgba(color.red(), color.green(), color.blue(), alpha);
    }
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A full-colour image's disabled look: grey, and faded.
QImage Greyed(const QImage& source) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(line[x]);
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
    }
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A drawing in one colour only (however the theme names it) is meant to take the text colour, as
// the symbolic icons are; left as it is, a dark one vanishes on a dark palette.
bool IsSingleColour(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  bool first = true;
  QRgb ink = 0;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(line[x]) < 128) continue;
      if (first) {
        ink = line[x];
        first = false;
      } else if (std::abs(qRed(line[x]) - qRed(ink)) + std::abs(qGreen(line[x]) - qGreen(ink)) +
                     std::abs(qBlue(line[x]) - qBlue(ink)) > 48) {
        return false;
      }
    }
  }
  return true;
}

struct TThemeImage {
  QImage Image;
  bool Symbolic = false;
};

QByteArray ReadSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > MaxThemeFileSize) return {};
  return file.readAll();
}

// The themes looked in: the desktop's own, then the one the set-up installs.
QStringList ThemeNames() {
  QStringList names;
  const QString current = QIcon::themeName();
  if (!current.isEmpty() && current != QLatin1String("hicolor")) names << current;
  if (!names.contains(QLatin1String("Adwaita"))) names << QStringLiteral("Adwaita");
  return names;
}

QStringList ThemeFolders() {
  QStringList folders;
  QStringList bases = QIcon::themeSearchPaths();
  for (const QString& extra : {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
    if (!bases.contains(extra)) bases << extra;
  for (const QString& theme : ThemeNames())
    for (const QString& base : bases) {
      if (base.startsWith(QLatin1Char(':'))) continue;
      const QString folder = base + QLatin1Char('/') + theme;
      if (QDir(folder).exists()) folders << folder;
    }
  return folders;
}

TThemeImage FindThemeImage(const char* name, int32_t size) {
  static const QStringList Folders = ThemeFolders();
  static const char* const Contexts[] = {"actions", "apps", "categories", "devices", "mimetypes", "places", "status"};
  const QString base = QString::fromLatin1(name);
  for (const QString& folder : Folders) {
    for (const char* context : Contexts) {
      const QString ctx = QString::fromLatin1(context);
      // Scalable drawings first: they render sharp at both sizes.
      for (const QString& sub : {QStringLiteral("scalable"), QStringLiteral("symbolic")}) {
        const QString symbolic = folder + '/' + sub + '/' + ctx + '/' + base + QStringLiteral("-symbolic.svg");
        const QString plain = folder + '/' + sub + '/' + ctx + '/' + base + QStringLiteral(".svg");
        for (const QString& path : {plain, symbolic}) {
          const QByteArray data = ReadSmallFile(path);
          if (data.isEmpty()) continue;
          QImage image = RenderSvg(data, size);
          if (!image.isNull()) return {image, path == symbolic || IsSingleColour(image)};
        }
      }
      const QString sized = folder + QStringLiteral("/%1x%1/").arg(size) + ctx + '/' + base + QStringLiteral(".png");
      const QByteArray data = ReadSmallFile(sized);
      QImage image;
      if (!data.isEmpty() && image.loadFromData(data, "PNG") && image.width() == size && image.height() == size)
        return {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), IsSingleColour(image)};
    }
  }
  return {};
}

// Each rebuild (a palette or a button size change) would otherwise look up and render every
// icon again; the rendered shapes do not change while the program runs.
TThemeImage ThemeImage(const char* name, int32_t size) {
  static std::map<std::pair<std::string, int32_t>, TThemeImage> cache;
  const auto key = std::make_pair(std::string(name), size);
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  return cache[key] = FindThemeImage(name, size);
}

QImage DrawingImage(const char* name, int32_t size) {
  static std::map<std::pair<std::string, int32_t>, QImage> cache;
  const auto key = std::make_pair(std::string(name), size);
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const TResourceData data = LoadNamedResource(name, DrawingResourceType);
  QImage image;
  if (data.Size != 0)
    image = RenderSvg(QByteArray(reinterpret_cast<const char*>(data.Data), static_cast<qsizetype>(data.Size)), size);
  return cache[key] = image;
}

// The width and height a BMP file's header declares; false when it has no header we know.
bool DeclaredBitmapSize(const std::vector<uint8_t>& bytes, int64_t& width, int64_t& height) {
  const auto u16 = [&](size_t at) { return int64_t(byteorder::LoadLE16(bytes.data() + at)); };
  const auto i32 = [&](size_t at) { return int64_t(byteorder::LoadLEInt32(bytes.data() + at)); };
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const int64_t header = i32(14);
  if (header == 12) {
    width = u16(18);
    height = u16(20);
  } else if (header >= 40) {
    width = i32(18);
    height = std::abs(i32(22));
  } else {
    return false;
  }
  return true;
}

// An image set's bitmap: its declared size checked before decoding, decoded by our own reader (a
// bitmap cut short is refused, never drawn from what happens to follow), cut to 16 x 16, its
// bottom-left colour made transparent. False when the data is not a picture we accept.
bool DecodeCell(const TDPElement& element, QImage& cell) {
  if (element.GetDataSize() <= 0 || element.GetDataSize() > MaxCellDataSize) return false;
  const std::vector<uint8_t> bytes = element.ReadData();
  int64_t width = 0, height = 0;
  if (!DeclaredBitmapSize(bytes, width, height) || width <= 0 || height <= 0 || width > MaxCellSide ||
      height > MaxCellSide)
    return false;
  TBitmap bitmap;
  try {
    TBytesViewStream stream(bytes.data(), bytes.size());
    ReadBitmapFile(stream, bitmap);
  } catch (...) {
    return false;
  }
  if (bitmap.Empty()) return false;
  // Outside a smaller bitmap the cell stays clear.
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(0);
  for (int y = 0; y < std::min(16, bitmap.Height()); ++y)
    for (int x = 0; x < std::min(16, bitmap.Width()); ++x) {
      const TColorRef c = bitmap.Pixel(x, y);
      image.setPixel(x, y, qRgb(RedOf(c), GreenOf(c), BlueOf(c)));
    }
  const QRgb key = image.pixel(0, 15);
  for (int y = 0; y < 16; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 16; ++x)
      if (line[x] == key) line[x] = 0;
  }
  cell = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return true;
}

// One command's group of a set, its list read once for all the strips.
struct TImageGroup {
  bool Ok = false;  // its list could be read
  int32_t Index = -1;
  TDPElementList Items;
};

// One opened image set of a build.
struct TOpenSet {
  std::string Path;  // as the settings list it
  std::unique_ptr<TDataPlugin> Plugin;
  std::vector<TImageGroup> Groups;  // in file order, up to the first that cannot be read
  bool Dropped = false;  // reported damaged and removed
  bool Reported = false;  // reported damaged once this build
};

// Message 7460: true to keep the set.
bool KeepDamagedSet(const std::string& path) {
  return ShowMsgBoxLines(MsgDamagedImageSet, {path}, TMsgKind::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::No;
}

void RemovePlugin(TToolbarSettings& settings, const std::string& path) {
  auto& list = settings.ImagePlugins;
  const auto it = std::find(list.begin(), list.end(), path);
  if (it != list.end()) {
    list.erase(it);
    settings.Modified = true;
  }
}

}  // namespace

TToolbarImageColors PaletteImageColors() {
  const QPalette palette = QGuiApplication::palette();
  return {palette.color(QPalette::Active, QPalette::WindowText), palette.color(QPalette::Disabled, QPalette::WindowText)};
}

QImage BuiltInToolbarImage(int32_t commandId, int32_t size, TToolbarImageState state,
                           const TToolbarImageColors& colors) {
  const TToolbarImageSource* source = FindSource(commandId);
  if (!source) return {};
  const bool disabled = state == TToolbarImageState::Disabled;
  QColor disabledColor = colors.Disabled;
  // A palette whose disabled text is its text would make the two looks one.
  if (disabledColor == colors.Normal) disabledColor.setAlpha(110);
  if (source->ThemeName) {
    const TThemeImage theme = ThemeImage(source->ThemeName, size);
    if (!theme.Image.isNull()) {
      if (theme.Symbolic) return Tinted(theme.Image, disabled ? disabledColor : colors.Normal);
      return disabled ? Greyed(theme.Image) : theme.Image;
    }
  }
  const QImage drawing = DrawingImage(source->Drawing, size);
  if (drawing.isNull()) return {};
  return Tinted(drawing, disabled ? disabledColor : colors.Normal);
}

TToolbarButtonImages::TToolbarButtonImages() {
  const auto ids = ToolbarImageCommands();
  Commands_.assign(ids.begin(), ids.end());
}

int32_t TToolbarButtonImages::IndexOfCommand(int32_t commandId) const {
  const auto it = std::lower_bound(Commands_.begin(), Commands_.end(), commandId);
  return it != Commands_.end() && *it == commandId ? static_cast<int32_t>(it - Commands_.begin()) : -1;
}

void TToolbarButtonImages::Reload(TToolbarSettings& settings) { Reload(settings, PaletteImageColors()); }

void TToolbarButtonImages::Reload(TToolbarSettings& settings, const TToolbarImageColors& colors) {
  Size_ = settings.LargeButtons ? 32 : 16;
  const int32_t count = static_cast<int32_t>(Commands_.size());

  // Opened from the last to the first, so that the questions come in that order, but used in list
  // order. Our own question replaces the generic prompts of opening.
  std::vector<TOpenSet> sets(settings.ImagePlugins.size());
  {
    const TDataPluginPrompts saved = DataPluginPrompts();
    DataPluginPrompts() = {};
    for (size_t i = sets.size(); i-- > 0;) {
      TOpenSet& set = sets[i];
      set.Path = settings.ImagePlugins[i];
      set.Plugin = std::make_unique<TDataPlugin>();
      if (!set.Plugin->Open(ResolveDataPluginFileName(set.Path), dpkToolbarImageSet)) {
        set.Plugin.reset();
        set.Reported = true;
        if (!KeepDamagedSet(set.Path)) RemovePlugin(settings, set.Path);
      }
    }
    DataPluginPrompts() = saved;
  }
  bool hotWanted = false;
  for (TOpenSet& set : sets) {
    if (!set.Plugin) continue;
    if (set.Plugin->Elements().ReadInteger("CONTAINSHOTIMAGES", 0) != 0) hotWanted = true;
    // Each group's list is read once, not once a strip: the header budget counts what the file
    // holds, so a set within it is read whole.
    for (const TDPElement& group : set.Plugin->Elements()) {
      if (group.Name != "IMAGE") continue;
      TImageGroup g;
      g.Ok = g.Items.Read(group);
      g.Index = g.Ok ? IndexOfCommand(FindCommandByName(g.Items.ReadString("COMMAND", ""))) : -1;
      if (g.Ok && g.Index < 0) continue;  // a command we do not know, or without an image
      set.Groups.push_back(std::move(g));
      if (!set.Groups.back().Ok) break;
    }
  }

  const auto builtIn = [&](TToolbarImageState state) {
    QImage strip = EmptyImage(Size_ * count, Size_);
    QPainter painter(&strip);
    for (int32_t i = 0; i < count; ++i) {
      const QImage cell = BuiltInToolbarImage(Commands_[static_cast<size_t>(i)], Size_, state, colors);
      if (!cell.isNull()) painter.drawImage(i * Size_, 0, cell);
    }
    return strip;
  };
  const auto patch = [&](QImage& strip, const char* wanted, const char* fallback) {
    QPainter painter(&strip);
    for (TOpenSet& set : sets) {
      if (!set.Plugin || set.Dropped) continue;
      for (const TImageGroup& group : set.Groups) {
        bool ok = group.Ok;
        const int32_t index = group.Index;
        const TDPElement* element = ok ? group.Items.FindElement(wanted) : nullptr;
        if (ok && !element && fallback) element = group.Items.FindElement(fallback);
        if (ok && !element) continue;
        QImage cell;
        ok = ok && DecodeCell(*element, cell);
        if (!ok) {
          if (!set.Reported) {
            set.Reported = true;
            if (!KeepDamagedSet(set.Path)) {
              RemovePlugin(settings, set.Path);
              set.Dropped = true;
            }
          }
          break;
        }
        if (Size_ != 16) cell = cell.scaled(Size_, Size_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QRect rect(index * Size_, 0, Size_, Size_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(rect.topLeft(), cell);
      }
    }
  };

  Normal_ = builtIn(TToolbarImageState::Normal);
  Disabled_ = builtIn(TToolbarImageState::Disabled);
  if (hotWanted) Hot_ = Normal_.copy();
  patch(Normal_, "NORMAL", nullptr);
  patch(Disabled_, "DISABLED", nullptr);
  if (hotWanted)
    patch(Hot_, "HOT", "NORMAL");
  else if (!Hot_.isNull())
    Hot_ = Normal_.copy();
}

QImage TToolbarButtonImages::Image(TToolbarImageState state, int32_t index) const {
  const QImage& strip = state == TToolbarImageState::Disabled ? Disabled_
                        : state == TToolbarImageState::Hot && !Hot_.isNull() ? Hot_
                                                                              : Normal_;
  if (strip.isNull() || index < 0 || index >= static_cast<int32_t>(Commands_.size())) return {};
  return strip.copy(index * Size_, 0, Size_, Size_);
}

QIcon TToolbarButtonImages::Icon(int32_t commandId) const {
  const int32_t index = IndexOfCommand(commandId);
  QIcon icon;
  if (index < 0 || !IsLoaded()) return icon;
  icon.addPixmap(QPixmap::fromImage(Image(TToolbarImageState::Normal, index)), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(Image(TToolbarImageState::Disabled, index)), QIcon::Disabled);
  icon.addPixmap(QPixmap::fromImage(Image(TToolbarImageState::Hot, index)), QIcon::Active);
  return icon;
}

QImage TToolbarButtonImages::GetCommandBitmap(int32_t commandId) const {
  QImage cell = Image(TToolbarImageState::Normal, IndexOfCommand(commandId));
  if (cell.isNull()) return EmptyImage(16, 16);
  if (cell.width() != 16) cell = cell.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return cell;
}
