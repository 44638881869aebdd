/*
 * Checks how toolbar button images are made and patched. Built-in images come from
 * `BuiltInToolbarImage` for each toolbar command. A `TToolbarButtonImages` rebuilds its strips
 * (normal, disabled and, once a set brings them, hot) on `Reload`, using the settings' list of
 * image-set files. Later sets override earlier ones. Each file is written by the fixture as a
 * container of IMAGE groups holding BMPs. A damaged set asks one question per build and may be
 * dropped from the settings. Cells are found through `IndexOfCommand` and probed at their centre,
 * where the fill colour lies, or at their corner, where the transparent frame lies.
 */
#include "shell/toolbars/toolbar_images.h"

#include <fstream>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "foundation/container_file.h"
#include "shell/toolbars/toolbar_commands.h"
#include "shell/toolbars/toolbar_settings.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

using namespace qmtest;

// The colour pair given to every build. It only needs to stay fixed, so that images from separate
// builds can be compared.
const TToolbarImageColors Dark{QColor(20, 20, 20), QColor(150, 150, 150)};

// A 16 x 16 BMP of one colour with a frame of the key colour, whose bottom-left pixel makes the
// frame transparent.
std::string Bmp(QColor fill, int width = 16, int height = 16) {
  // The whole image starts in the key colour and keeps it only in the outer two pixels on each
  // side. For the default 16 x 16, pixels 2 to 13 in each direction take the fill, so (8, 8) is
  // fill and (0, 0) is key.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  for (int y = 2; y < height - 2; ++y)
    for (int x = 2; x < width - 2; ++x) image.setPixelColor(x, y, fill);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // Qt's BMP writer produces the bytes that a set file carries for one image state.
  image.save(&buffer, "BMP");
  return data.toStdString();
}

// Nests a COMMAND element, then one element per named state in the order given, inside an IMAGE
// element. With an empty list, the group names a command but brings no image.
std::string Group(const std::string& command, std::initializer_list<std::pair<const char*, std::string>> images) {
  std::string body = Element("COMMAND", command);
  for (const auto& [name, bytes] : images) body += Element(name, bytes);
  return Element("IMAGE", body);
}

// Count groups naming Bold, without images.
std::string ManyGroups(int64_t count) {
  // Each copy holds the IMAGE and COMMAND headers. Asking for MaxHeaders groups therefore yields
  // more headers than a set may hold.
  const std::string group = Group("BOLD", {});
  std::string body;
  for (int64_t i = 0; i < count; ++i) body += group;
  return body;
}

class ToolbarImages : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    Dir = MakeTempSubdir("qti");
  }
  // Writes a container of the given kind under the fixture's temporary folder and returns its full
  // path. The "other kind" case passes a non-image kind.
  std::string Set(const std::string& name, const std::string& body, uint32_t kind = dpkToolbarImageSet) {
    const std::string path = Dir + "/" + name;
    std::ofstream(path, std::ios::binary) << Container(kind, body);
    return path;
  }
  // For a 16-pixel cell this reads (8, 8), which lies inside the fill that `Bmp` draws, so it
  // shows the patched colour rather than the frame.
  QColor CellCentre(const TToolbarButtonImages& images, TToolbarImageState state, int32_t id) {
    const QImage cell = images.Image(state, images.IndexOfCommand(id));
    return cell.pixelColor(cell.width() / 2, cell.height() / 2);
  }
  QColor CellCorner(const TToolbarButtonImages& images, TToolbarImageState state, int32_t id) {
    // Pixel (0, 0) lies in the key-colour frame of a patched image, so its alpha shows whether the
    // key became transparent.
    return images.Image(state, images.IndexOfCommand(id)).pixelColor(0, 0);
  }
  std::string Dir;
};

// Pixels that are not transparent, and whether any of them is off the tint colour.
int Coverage(const QImage& image) {
  // Counts pixels whose alpha exceeds 60, which is what the tests treat as visible ink.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 60 ? 1 : 0;
  return n;
}

TEST_F(ToolbarImages, EveryCommandHasAVisibleImageInBothLooksAndSizes) {
  for (int32_t size : {16, 32})
    for (int32_t id : ToolbarImageCommands()) {
      const QImage normal = BuiltInToolbarImage(id, size, TToolbarImageState::Normal, Dark);
      const QImage disabled = BuiltInToolbarImage(id, size, TToolbarImageState::Disabled, Dark);
      ASSERT_FALSE(normal.isNull()) << id;
      EXPECT_EQ(normal.size(), QSize(size, size)) << id;
      // Enough ink to be seen, and not a filled square.
      EXPECT_GT(Coverage(normal), size * size / 20) << id << " at " << size;
      EXPECT_LT(Coverage(normal), size * size * 9 / 10) << id << " at " << size;
      // The disabled look must be drawn differently from the normal one, not reused.
      EXPECT_NE(normal, disabled) << id;
    }
  // 4711 is not among `ToolbarImageCommands`, so no image is drawn for it.
  EXPECT_TRUE(BuiltInToolbarImage(4711, 16, TToolbarImageState::Normal, Dark).isNull());
}

TEST_F(ToolbarImages, IndexIsThePositionInTheSortedList) {
  // A default-constructed `TToolbarButtonImages` can already map ids. The index is the position in
  // the sorted command list: 100 comes first and the combo-box command is last at 117, which gives
  // the 118 cells checked in the large-button test. Ids not in the list give -1.
  TToolbarButtonImages images;
  EXPECT_EQ(images.IndexOfCommand(100), 0);
  EXPECT_EQ(images.IndexOfCommand(ComboBoxImageCommand), 117);
  EXPECT_EQ(images.IndexOfCommand(12120), 96);
  EXPECT_EQ(images.IndexOfCommand(101), -1);
  EXPECT_EQ(images.IndexOfCommand(206100), -1);
}

TEST_F(ToolbarImages, ASetReplacesTheCellsOfItsCommandsInEveryLook) {
  // The lowercase "bold" still patches 12120, so command names in a set are matched regardless of
  // case. The group naming no known command is skipped without any message.
  const std::string set = Set("bold.qti", Elements({Element("CONTAINSHOTIMAGES", Le32(1)),
                                                    Group("bold", {{"NORMAL", Bmp(Qt::red)},
                                                                   {"DISABLED", Bmp(Qt::green)},
                                                                   {"HOT", Bmp(Qt::blue)}}),
                                                    Group("ITALIC", {{"NORMAL", Bmp(Qt::yellow)}}),
                                                    Group("NOSUCHCOMMAND", {{"NORMAL", Bmp(Qt::cyan)}})}));
  TScriptedDialogs dialogs;
  TToolbarSettings settings;
  TToolbarButtonImages plain, patched;
  // `plain` is built without any set, so it serves as the reference for cells that the set leaves
  // alone.
  plain.Reload(settings, Dark);
  settings.ImagePlugins = {set};
  patched.Reload(settings, Dark);
  EXPECT_TRUE(dialogs.Numbers().empty());
  EXPECT_FALSE(plain.HasHot());
  ASSERT_TRUE(patched.HasHot());
  EXPECT_EQ(CellCentre(patched, TToolbarImageState::Normal, 12120), QColor(Qt::red));
  EXPECT_EQ(CellCentre(patched, TToolbarImageState::Disabled, 12120), QColor(Qt::green));
  EXPECT_EQ(CellCentre(patched, TToolbarImageState::Hot, 12120), QColor(Qt::blue));
  // The key colour is transparent, and the built-in image does not show through it.
  EXPECT_EQ(CellCorner(patched, TToolbarImageState::Normal, 12120).alpha(), 0);
  // A group without HOT gives its normal image to the hot look; without DISABLED the built-in stays.
  EXPECT_EQ(CellCentre(patched, TToolbarImageState::Hot, 12140), QColor(Qt::yellow));
  EXPECT_EQ(patched.Image(TToolbarImageState::Disabled, patched.IndexOfCommand(12140)),
            plain.Image(TToolbarImageState::Disabled, plain.IndexOfCommand(12140)));
  // Cell 0 belongs to a command the set does not name, so it stays built-in.
  EXPECT_EQ(patched.Image(TToolbarImageState::Normal, 0), plain.Image(TToolbarImageState::Normal, 0));
  // Reading a good set leaves the settings unmarked.
  EXPECT_FALSE(settings.Modified);
}

TEST_F(ToolbarImages, LaterSetsWinAndLargeButtonsDoubleTheCells) {
  const std::string first = Set("a.qti", Group("BOLD", {{"NORMAL", Bmp(Qt::red)}}));
  const std::string second = Set("b.qti", Group("BOLD", {{"NORMAL", Bmp(Qt::blue)}}));
  TToolbarSettings settings;
  // Both sets patch BOLD. The later one in the list is read last, so its blue replaces the first
  // set's red.
  settings.ImagePlugins = {first, second};
  settings.LargeButtons = true;
  TToolbarButtonImages images;
  images.Reload(settings, Dark);
  EXPECT_EQ(images.ImageSize(), 32);
  EXPECT_EQ(images.Normal().size(), QSize(32 * 118, 32));
  EXPECT_EQ(CellCentre(images, TToolbarImageState::Normal, 12120), QColor(Qt::blue));
  // At 32 pixels the 16-pixel image is doubled, so its two-pixel frame becomes four. (4, 4) is
  // then the first filled pixel, and blue there shows the cell was scaled, not padded.
  EXPECT_EQ(images.Image(TToolbarImageState::Normal, images.IndexOfCommand(12120)).pixelColor(4, 4), QColor(Qt::blue));
  EXPECT_FALSE(images.HasHot());
  // `GetCommandBitmap` returns 16 x 16 even while large buttons are on. It does so also for 4711,
  // which has no cell.
  const QImage small = images.GetCommandBitmap(12120);
  EXPECT_EQ(small.size(), QSize(16, 16));
  EXPECT_EQ(small.pixelColor(8, 8), QColor(Qt::blue));
  EXPECT_EQ(images.GetCommandBitmap(4711).size(), QSize(16, 16));
  EXPECT_EQ(images.Icon(12120).availableSizes(QIcon::Normal).value(0), QSize(32, 32));
}

TEST_F(ToolbarImages, HotImagesOutliveTheSetThatBroughtThem) {
  const std::string set = Set("hot.qti", Elements({Element("CONTAINSHOTIMAGES", Le32(1)),
                                                   Group("BOLD", {{"NORMAL", Bmp(Qt::red)}, {"HOT", Bmp(Qt::blue)}})}));
  TToolbarSettings settings;
  settings.ImagePlugins = {set};
  TToolbarButtonImages images;
  images.Reload(settings, Dark);
  ASSERT_TRUE(images.HasHot());
  // The set's HOT image differs from its NORMAL one, so the two strips cannot be equal while the
  // set is loaded.
  EXPECT_NE(images.Hot(), images.Normal());
  settings.ImagePlugins.clear();
  images.Reload(settings, Dark);
  // Once made, the hot strip stays, now a copy of the normal one.
  ASSERT_TRUE(images.HasHot());
  EXPECT_EQ(images.Hot(), images.Normal());
}

// A set is read as a whole within its header budget, though every strip looks at every group.
TEST_F(ToolbarImages, ASetOfManyGoodGroupsWithinTheBudgetIsRead) {
  const int64_t groups = 2000;
  const std::string group = Group("BOLD", {{"NORMAL", Bmp(Qt::red)}});
  // 2000 groups times three headers is 6000. The test only means something if that fits within the
  // budget, so it stops here otherwise.
  ASSERT_LE(groups * 3, DataPluginLimits(dpkToolbarImageSet).MaxHeaders) << "each group: itself and two items";
  std::string body;
  for (int64_t i = 0; i < groups; ++i) body += group;
  TScriptedDialogs dialogs;
  TToolbarSettings settings;
  settings.ImagePlugins = {Set("many-good.qti", body)};
  TToolbarButtonImages images;
  images.Reload(settings, Dark);
  // No question box appears, so a set within its limits is not taken as damaged.
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_FALSE(settings.Modified);
  EXPECT_EQ(CellCentre(images, TToolbarImageState::Normal, 12120), QColor(Qt::red));
}

// Damaged sets: each asks message 7460 once per build; No removes it from the settings.
TEST_F(ToolbarImages, DamagedSets) {
  // The first six cases break one rule each: the file is missing, of another kind, not a bitmap,
  // too large a bitmap, a truncated bitmap, or too large a file. The next case has too many
  // headers. The last case is damaged like "not a bitmap", but the answer keeps it.
  std::string huge = Bmp(Qt::red);
  // The header's width and height (at 18 and 22) claim 40000 x 40000 pixels.
  huge.replace(18, 8, Le32(40000) + Le32(40000));
  struct {
    const char* Name;
    std::string Path;
    TMsgAnswer Answer;
  } cases[] = {
      {"missing file", Dir + "/none.qti", TMsgAnswer::No},
      {"other kind", Set("kind.qti", Group("BOLD", {{"NORMAL", Bmp(Qt::red)}}), dpkSoundScheme), TMsgAnswer::No},
      {"not a bitmap", Set("text.qti", Group("BOLD", {{"NORMAL", "not a picture"}, {"DISABLED", "x"}})), TMsgAnswer::No},
      {"a bitmap too large", Set("huge.qti", Group("BOLD", {{"NORMAL", huge}})), TMsgAnswer::No},
      {"a bitmap cut short", Set("cut.qti", Group("BOLD", {{"NORMAL", Bmp(Qt::red).substr(0, 600)}})), TMsgAnswer::No},
      {"a set larger than a set may be",
       Set("large.qti", Group("BOLD", {{"NORMAL", Bmp(Qt::red)}}) +
                            Element("PADDING", std::string(DataPluginLimits(dpkToolbarImageSet).MaxFileSize, 'p'))),
       TMsgAnswer::No},
      {"more groups than a set may hold", Set("many.qti", ManyGroups(DataPluginLimits(dpkToolbarImageSet).MaxHeaders)),
       TMsgAnswer::No},
      {"kept", Set("keep.qti", Group("BOLD", {{"NORMAL", "not a picture"}})), TMsgAnswer::Yes},
  };
  for (const auto& c : cases) {
    TScriptedDialogs dialogs;
    // Two answers are queued so that an unexpected second question would still be answered. The
    // check on `Numbers` then shows that only one was asked.
    dialogs.Answers = {c.Answer, c.Answer};
    TToolbarSettings settings;
    // The good set's path is not known until `Set` writes it, so slot 0 is filled in afterwards.
    // The good set comes first and the damaged one second.
    settings.ImagePlugins = {"other.qti", c.Path};
    const std::string other = Set("other.qti", Group("ITALIC", {{"NORMAL", Bmp(Qt::red)}}));
    settings.ImagePlugins[0] = other;
    TToolbarButtonImages images;
    images.Reload(settings, Dark);
    ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{7460}) << c.Name;
    EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{c.Path}) << c.Name;
    const bool kept = c.Answer == TMsgAnswer::Yes;
    // The damaged path stays in the list only when the answer is Yes. `Modified` follows from
    // that.
    const std::vector<std::string> left = kept ? std::vector<std::string>{other, c.Path} : std::vector<std::string>{other};
    EXPECT_EQ(settings.ImagePlugins, left) << c.Name;
    EXPECT_EQ(settings.Modified, !kept) << c.Name;
    // The good set still patches; the damaged one leaves the built-in image.
    EXPECT_EQ(CellCentre(images, TToolbarImageState::Normal, 12140), QColor(Qt::red)) << c.Name;
    EXPECT_NE(CellCentre(images, TToolbarImageState::Normal, 12120), QColor(Qt::red)) << c.Name;
  }
}

}  // namespace
