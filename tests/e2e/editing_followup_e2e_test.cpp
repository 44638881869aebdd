// What the user sees and gets while painting and editing in a document window: pictures that
// cannot be shown, blocks taken with the mouse, and formats given to the word at the caret.
#include <fstream>
#include <functional>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/key_input.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/view_host_qt.h"
#include "document/document.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/test_env.h"

namespace {

std::string WriteEditingTestFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string HexOf(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

// A PNG file of a small grey square, as hex digits for a picture group.
std::string SmallPngHex() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return HexOf(bytes);
}

// The window's pixels in a box around the text after the picture, from the boundary before
// character First to the one before character Last of paragraph 0.
QImage TextAfterPicture(e2e::TAppHarness& app, int32_t first, int32_t last) {
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  if (!form) return {};
  app.ProcessEvents();
  TQtViewHost& window = form->TextView();
  if (window.CaretDrawn()) window.BlinkStep();
  auto* canvas = dynamic_cast<TQtImageCanvas*>(window.WindowCanvas());
  if (!canvas) return {};
  TDocument& doc = form->Document();
  const TPoint from = form->DocToWindow(qmtest::LineMiddle(doc, form->View(), 0, first));
  const TPoint to = form->DocToWindow(qmtest::LineMiddle(doc, form->View(), 0, last));
  return canvas->Image().copy(QRect(from.X + 1, from.Y - 12, to.X - from.X - 1, 24)).convertToFormat(QImage::Format_RGB32);
}

// The text after a picture that cannot be shown (it stands as a placeholder with its caption)
// paints in its own font and colour, as it does after a picture that shows.
TEST(EditingFollowupEndToEnd, TextAfterAPlaceholderKeepsItsOwnFontAndColour) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-placeholder-text");
  auto rtf = [](const std::string& hex) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24\\cf1 "
           "Before {\\pict\\pngblip\\picw8\\pich8\\picwgoal180\\pichgoal180 " +
           hex + "}after it.\\par}";
  };
  QImage shown, placeholder;
  {
    e2e::TAppHarness app(e2e::ArgsFor(WriteEditingTestFile(folder, "good.rtf", rtf(SmallPngHex()))));
    ASSERT_NE(app.ActiveDocument(), nullptr);
    shown = TextAfterPicture(app, 8, 16);
  }
  {
    e2e::TAppHarness app(e2e::ArgsFor(WriteEditingTestFile(folder, "broken.rtf", rtf("0102030405060708090a0b0c"))));
    ASSERT_NE(app.ActiveDocument(), nullptr);
    placeholder = TextAfterPicture(app, 8, 16);
  }
  ASSERT_FALSE(shown.isNull());
  ASSERT_EQ(shown.size(), placeholder.size());
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != placeholder.pixel(x, y);
  EXPECT_EQ(differing, 0) << "of " << shown.width() << " x " << shown.height() << " pixels";
}

// Drags from the boundary before character FromPos of paragraph FromPar to the one before
// character ToPos of paragraph ToPar with Modifiers held, as the pointer does over the text area.
// Both points stand 2 pixels left of their boundaries, nearer to them than to the one before.
void DragOverText(e2e::TAppHarness& app, int32_t fromPar, int32_t fromPos, int32_t toPar, int32_t toPos,
                  Qt::KeyboardModifiers modifiers) {
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  ASSERT_NE(form, nullptr);
  TDocument& doc = form->Document();
  const TPoint a = form->DocToWindow(qmtest::LineMiddle(doc, form->View(), fromPar, fromPos));
  const TPoint b = form->DocToWindow(qmtest::LineMiddle(doc, form->View(), toPar, toPos));
  QWidget* area = form->TextView().viewport();
  auto mouse = [&](QEvent::Type type, TPoint at, Qt::MouseButtons held) {
    const QPointF p(at.X - 2, at.Y);
    QMouseEvent e(type, p, QPointF(area->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, modifiers);
    QCoreApplication::sendEvent(area, &e);
  };
  mouse(QEvent::MouseButtonPress, a, Qt::LeftButton);
  mouse(QEvent::MouseMove, {(a.X + b.X) / 2, (a.Y + b.Y) / 2}, Qt::LeftButton);
  mouse(QEvent::MouseMove, b, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, b, Qt::NoButton);
  app.ProcessEvents();
}

// A block dragged with Alt is copied and pastes as a block, one part a line; with Ctrl too it is
// deleted, and with Shift as well its numbers are summed onto the clipboard.
TEST(EditingFollowupEndToEnd, ABlockDraggedWithAltIsCopiedDeletedOrSummed) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-mouse-block");
  const std::string text = "alpha one two\nbeta three four\ngamma five six\n";
  {
    e2e::TAppHarness app(e2e::ArgsFor(WriteEditingTestFile(folder, "copy.txt", text)));
    DragOverText(app, 0, 6, 2, 9, Qt::AltModifier);
    EXPECT_EQ(app.DocumentText(), "alpha one two/beta three four/gamma five six/");
    app.SetCaret(3, 0);
    app.Execute(cmd::Paste);
    EXPECT_EQ(app.DocumentText(), "alpha one two/beta three four/gamma five six/one/hre/fiv");
  }
  {
    e2e::TAppHarness app(e2e::ArgsFor(WriteEditingTestFile(folder, "delete.txt", text)));
    DragOverText(app, 0, 6, 2, 9, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(app.DocumentText(), "alpha  two/beta te four/gamma e six/");
    app.Execute(cmd::Undo);
    EXPECT_EQ(app.DocumentText(), "alpha one two/beta three four/gamma five six/");
  }
  {
    e2e::TAppHarness app(e2e::ArgsFor(WriteEditingTestFile(folder, "sum.txt", "a 12  b\na 3.5 b\n")));
    QGuiApplication::clipboard()->clear();
    DragOverText(app, 0, 2, 1, 5, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "15.5");
    EXPECT_EQ(app.DocumentText(), "a 12  b/a 3.5 b/");
  }
}

// A font command with the caret inside a word and nothing selected formats that word, in the
// caret's paragraph, and nothing else: not the paragraph at the document's start.
TEST(EditingFollowupEndToEnd, AFontCommandWithoutASelectionFormatsTheWordAtTheCaret) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-word-at-caret");
  struct TCase {
    const char* Name;
    std::function<void(e2e::TAppHarness&)> Command;
    int32_t Slot, Before, After;  // the slot of the word's letters before and after the command
  } cases[] = {
      {"Ctrl+B", [](e2e::TAppHarness& app) { app.Key('B', ksCtrl); }, caBold, 0, 1},
      {"Grow Font Size", [](e2e::TAppHarness& app) { app.Execute(cmd::GrowFontSize); }, caSize, 24, 26},  // a point more
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first paragraph is empty: a format meant for the caret's word must not land on its mark.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 \\par one two three\\par}";
    e2e::TAppHarness app(e2e::ArgsFor(WriteEditingTestFile(folder, "words.rtf", rtf)));
    ASSERT_NE(app.ActiveDocument(), nullptr);
    app.SetCaret(1, 5);  // inside "two" (characters 4 to 6)
    ASSERT_FALSE(app.ActiveDocument()->HasSelection());
    ASSERT_EQ(app.CharFormatAt(1, 5)[c.Slot], c.Before);
    c.Command(app);
    for (int32_t pos = 5; pos <= 7; ++pos) EXPECT_EQ(app.CharFormatAt(1, pos)[c.Slot], c.After) << "letter " << pos - 1;
    EXPECT_EQ(app.CharFormatAt(1, 4)[c.Slot], c.Before) << "the space before the word";
    EXPECT_EQ(app.CharFormatAt(1, 9)[c.Slot], c.Before) << "the next word";
    EXPECT_EQ(app.CharFormatAt(0, 1)[c.Slot], c.Before) << "the empty first paragraph";
    EXPECT_EQ(app.DocumentText(), "/one two three");
  }
}

}  // namespace
