// What the user drags onto a document window, and the keys and pointer over it: drops go into
// the window they land on, at the drop caret.
#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/key_input.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/input/hit_test.h"
#include "editor/input/mouse_input.h"
#include "editor/qt/document_form.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/test_env.h"

namespace {

std::string WriteInputTestFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The paragraphs' characters joined by "/", a picture as "#".
std::string TextOf(const TDocument& doc) {
  std::string s;
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    if (i) s += '/';
    for (int32_t k = 0; k + 1 < p.PlainText.GetLength(); ++k)
      s += p.PlainText[k] == scPicture ? '#' : char(p.PlainText[k]);
  }
  return s;
}

// Drags Data over the text area of Form to the boundary before character Pos of paragraph 0 and
// drops it there, through the events the toolkit sends the widget under the pointer.
bool DragAndDrop(e2e::TAppHarness& app, TDocumentForm& form, const QMimeData& data, int32_t pos) {
  const TPoint line = form.DocToWindow(qmtest::LineMiddle(form.Document(), form.View(), 0, pos));
  const QPoint at(line.X, line.Y);
  QWidget* target = form.TextView().viewport();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  app.ProcessEvents();
  return drop.isAccepted();
}

QByteArray SmallPng() {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Dropped on a window behind the active one, text, rich text and a picture go into that window's
// document where the pointer let go, and the active document is left as it was.
TEST(DocumentWindowInputEndToEnd, ADropGoesIntoTheWindowDroppedOnNotIntoTheActiveOne) {
  struct TCase {
    const char* Name;
    const char* Type;
    QByteArray Bytes;
    const char* Expected;
  };
  const TCase cases[] = {
      {"text", "text/plain", "XY", "aXYb"},
      {"rich text", "text/rtf", "{\\rtf1\\ansi XY}", "aXYb"},
      {"a picture", "image/png", SmallPng(), "a#b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = qmtest::MakeTempSubdir(std::string("e2e-drop-behind-") + c.Name);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", WriteInputTestFile(folder, "back.txt", "ab"),
                          WriteInputTestFile(folder, "front.txt", "cd")});
    ASSERT_EQ(app.DocumentCount(), 2);
    ASSERT_NE(OptionsHolder, nullptr);
    OptionsHolder->Options.Edit.WiseCutPaste = false;
    TDocument* active = app.ActiveDocument();
    ASSERT_NE(active, nullptr);
    TDocumentForm* behind = nullptr;
    for (TDocumentForm* f : app.MainWindow().Forms())
      if (&f->Document() != active) behind = f;
    ASSERT_NE(behind, nullptr);
    app.SetCaret(0, 2);
    QMimeData data;
    data.setData(c.Type, c.Bytes);
    EXPECT_TRUE(DragAndDrop(app, *behind, data, 1));
    EXPECT_EQ(TextOf(behind->Document()), c.Expected);
    EXPECT_EQ(TextOf(*active), "cd");
    EXPECT_FALSE(active->IsModified());
  }
}

}  // namespace
