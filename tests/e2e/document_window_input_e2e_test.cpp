// What the user drags onto a document window, and the keys and pointer over it: drops go into
// the window they land on, at the drop caret.
#include <algorithm>
#include <fstream>
#include <functional>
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
#include <QToolButton>
#include <QWheelEvent>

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
#include "editor/qt/ruler_widget.h"
#include "editor/ruler.h"
#include "dialogs/edit_tabs.h"
#include "dialogs/page_format.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"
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

// A key as the keyboard gives it: to the widget with the focus (the text area when none has it).
void SendKey(TDocumentForm& form, QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
  QWidget* focus = QApplication::focusWidget();
  QKeyEvent event(type, key, mods);
  QCoreApplication::sendEvent(focus ? focus : &form.TextView(), &event);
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

// A web link dragged from a browser goes in as its address, formatted as a link; the text typed
// after it is not.
TEST(DocumentWindowInputEndToEnd, AWebLinkDroppedFromABrowserGoesInAsALink) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-drop-link");
  e2e::TAppHarness app(e2e::ArgsFor(WriteInputTestFile(folder, "ab.txt", "ab")));
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  ASSERT_NE(form, nullptr);
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->Options.Edit.WiseCutPaste = false;
  QMimeData data;
  data.setData("text/uri-list", "https://example.org/page\r\n");
  data.setText("https://example.org/page");
  EXPECT_TRUE(DragAndDrop(app, *form, data, 1));
  TDocument& doc = form->Document();
  EXPECT_EQ(TextOf(doc), "ahttps://example.org/pageb");
  // The format at a place is that of the character before it.
  const TCharFormatAttrs link = app.CharFormatAt(0, 2), after = app.CharFormatAt(0, 26);
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    if (LinkCharFormat[slot] == ValueNotSet) continue;
    EXPECT_EQ(link[slot], LinkCharFormat[slot]) << "slot " << slot;
  }
  EXPECT_NE(after[caColor], LinkCharFormat[caColor]) << "the text after the link";
  app.TypeText("Z");
  EXPECT_EQ(TextOf(doc), "ahttps://example.org/pageZb");
  EXPECT_NE(app.CharFormatAt(0, 26)[caColor], LinkCharFormat[caColor]) << "typed after the drop";
}

// Ctrl pressed over an address shows the finger at once, and released the caret again, without
// the mouse moving.
TEST(DocumentWindowInputEndToEnd, CtrlOverAnAddressShowsTheFingerWithoutAMouseMove) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-ctrl-finger");
  e2e::TAppHarness app(e2e::ArgsFor(WriteInputTestFile(folder, "link.txt", "see http://example.org now")));
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  ASSERT_NE(form, nullptr);
  form->TextView().setFocus();
  QWidget* area = form->TextView().viewport();
  const TPoint line = form->DocToWindow(qmtest::LineMiddle(*app.ActiveDocument(), form->View(), 0, 10));
  const QPoint local(line.X, line.Y);
  QCursor::setPos(area->mapToGlobal(local));
  app.ProcessEventsFor(100);
  QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(area->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(area, &move);
  const int32_t caret = form->Input().CursorNumber();
  ASSERT_NE(caret, crFinger);
  // The display reports a modifier's own press without it and its release with it.
  SendKey(*form, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  app.ProcessEventsFor(100);
  EXPECT_EQ(form->Input().CursorNumber(), crFinger);
  SendKey(*form, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
  app.ProcessEventsFor(100);
  EXPECT_EQ(form->Input().CursorNumber(), caret);
}

// Home, End, Page Up and Page Down do with Alt held what they do without it.
TEST(DocumentWindowInputEndToEnd, AltWithHomeEndAndThePageKeysMovesTheCaret) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-alt-keys");
  std::string lines;
  for (int i = 0; i < 120; ++i) lines += "alpha beta\n";
  e2e::TAppHarness app(e2e::ArgsFor(WriteInputTestFile(folder, "lines.txt", lines)));
  TDocument& doc = *app.ActiveDocument();
  struct TCase {
    const char* Name;
    int Key;
    int32_t Par;  // where the caret starts, at position 5
  } cases[] = {
      {"Home", vk::Home, 0},
      {"End", vk::End, 0},
      {"Page Up", vk::Prior, 100},
      {"Page Down", vk::Next, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto press = [&](uint8_t shift) {
      doc.DocView->ScrollTo({0, 0});
      app.SetCaret(c.Par, 5);
      app.Key(c.Key, shift);
      return std::make_pair(std::make_pair(doc.Caret.Par, doc.Caret.Pos), doc.DocView->ScrollPos.Y);
    };
    const auto without = press(0);
    ASSERT_NE(without.first, std::make_pair(c.Par, 5)) << "the key moves the caret";
    EXPECT_EQ(press(ksAlt), without);
    EXPECT_FALSE(doc.HasSelection());
  }
}

// The context-menu key opens one menu, at a third of the window's width and height, though the
// toolkit follows the key with a context-menu event of its own.
TEST(DocumentWindowInputEndToEnd, TheMenuKeyOpensOneMenuAtAThirdOfTheWindow) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-menu-key");
  e2e::TAppHarness app(e2e::ArgsFor(WriteInputTestFile(folder, "ab.txt", "ab")));
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  ASSERT_NE(form, nullptr);
  std::vector<std::pair<std::vector<std::string>, QPoint>> opened;
  TScopedOverride popup(MainFormServices().PopupMenu, [&](const std::vector<std::string>& names, QPoint at) {
    opened.emplace_back(names, at);
  });
  TQtViewHost& area = form->TextView();
  SendKey(*form, QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  // The toolkit's own: at the middle of the input cursor's rectangle, to the focus widget.
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &area;
  const QPoint middle = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, focus->mapToGlobal(middle));
  QCoreApplication::sendEvent(focus, &menu);
  SendKey(*form, QEvent::KeyRelease, Qt::Key_Menu, Qt::NoModifier);
  app.ProcessEvents();
  ASSERT_EQ(opened.size(), 1u);
  const TViewPoint third = area.ClientToScreen({area.ClientWidth() / 3, area.ClientHeight() / 3});
  EXPECT_EQ(opened[0].second, QPoint(third.X, third.Y));
}

// A function chosen from the calculator's list encloses the selection; the next key goes after
// the brackets and overwrites nothing.
TEST(DocumentWindowInputEndToEnd, TypingAfterAFunctionPutRoundTheSelectionOverwritesNothing) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-insert-function");
  e2e::TAppHarness app(e2e::ArgsFor(WriteInputTestFile(folder, "n.txt", "16")));
  app.Select(0, 0, 0, 2);
  app.Execute(cmd::HotCalcIdentList);
  QWidget* popup = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() == Qt::Popup) popup = w;
  ASSERT_NE(popup, nullptr);
  QWidget* list = popup->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  for (const char c : std::string("sqrt")) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(list, &key);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(list, &enter);
  app.ProcessEvents();
  ASSERT_EQ(app.DocumentText(), "sqrt(16)");
  app.TypeKeys("X");
  EXPECT_EQ(app.DocumentText(), "sqrt(16)X");
}

// Resizing a picture by a handle shows the new size as a one-pixel frame inverted over the page,
// not as a block over the picture and the text.
TEST(DocumentWindowInputEndToEnd, ThePictureResizeBandIsAFrameOfOnePixel) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-resize-band");
  e2e::TAppHarness app(e2e::ArgsFor(WriteInputTestFile(folder, "ab.txt", "ab")));
  TDocumentForm* form = app.FormOf(app.ActiveDocument());
  ASSERT_NE(form, nullptr);
  QImage picture(60, 60, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QMimeData data;
  data.setImageData(picture);
  ASSERT_TRUE(DragAndDrop(app, *form, data, 1));
  ASSERT_EQ(TextOf(form->Document()), "a#b");
  app.Select(0, 1, 0, 2);
  // The picture's lower right handle, found as the pointer would find it.
  const TPoint before = form->DocToWindow(qmtest::LineMiddle(form->Document(), form->View(), 0, 1));
  const TPoint after = form->DocToWindow(qmtest::LineMiddle(form->Document(), form->View(), 0, 2));
  const THitTestInfo middle = HitTest(form->View(), (before.X + after.X) / 2, before.Y);
  ASSERT_TRUE(middle.OnObject);
  const TPoint corner = form->DocToWindow({middle.ObjectRect.Right - 1, middle.ObjectRect.Bottom - 1});
  ASSERT_EQ(HitTest(form->View(), corner.X, corner.Y).Handle, 8);
  QWidget* area = form->TextView().viewport();
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(area->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &e);
  };
  const QPoint grab(corner.X, corner.Y), to(corner.X + 20, corner.Y + 20);
  mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton);
  mouse(QEvent::MouseMove, to, Qt::LeftButton);
  app.ProcessEvents();
  TQtViewHost& window = form->TextView();
  if (window.CaretDrawn()) window.BlinkStep();
  auto* canvas = dynamic_cast<TQtImageCanvas*>(window.WindowCanvas());
  ASSERT_NE(canvas, nullptr);
  const QImage plain = canvas->Image().convertToFormat(QImage::Format_RGB32);
  const QImage shown = window.Shown().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(plain.size(), shown.size());
  std::vector<QPoint> changed;
  QRect box;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x)
      if (plain.pixel(x, y) != shown.pixel(x, y)) {
        changed.push_back({x, y});
        box |= QRect(x, y, 1, 1);
      }
  ASSERT_FALSE(changed.empty()) << "the band is shown";
  EXPECT_GT(box.width(), middle.ObjectRect.Width()) << "the band is the new size";
  const auto inside = std::count_if(changed.begin(), changed.end(), [&](const QPoint& p) {
    return p.x() != box.left() && p.x() != box.right() && p.y() != box.top() && p.y() != box.bottom();
  });
  EXPECT_EQ(inside, 0) << "pixels inverted inside the band of " << box.width() << " x " << box.height();
  mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  app.ProcessEvents();
}

}  // namespace

namespace {

// Over a tiled window that is not the active one, the Ctrl+wheel and the page buttons act on
// that window's document: the active document keeps its zoom and its place.
TEST(DocumentWindowInputEndToEnd, TheWheelAndThePageButtonsOfAWindowBehindActOnItsOwnDocument) {
  struct TCase {
    const char* Name;
    std::function<void(TDocumentForm&)> Act;
  };
  const auto click = [](QToolButton* button) {
    const QPointF at(button->width() / 2, button->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
  };
  const TCase cases[] = {
      {"Ctrl+wheel",
       [](TDocumentForm& form) {
         QWidget* target = form.TextView().viewport();
         const QPointF at(target->width() / 2, target->height() / 2);
         QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                           Qt::NoScrollPhase, false);
         QCoreApplication::sendEvent(target, &wheel);
       }},
      {"page down button", [&](TDocumentForm& form) { click(form.PageDownSpeedButton()); }},
  };
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\r\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = qmtest::MakeTempSubdir("e2e-window-behind");
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", WriteInputTestFile(folder, "back.txt", lines),
                          WriteInputTestFile(folder, "front.txt", lines)});
    ASSERT_EQ(app.DocumentCount(), 2);
    app.Execute(cmd::TileHor);
    TDocument* active = app.ActiveDocument();
    ASSERT_NE(active, nullptr);
    TDocumentForm *behind = nullptr, *front = nullptr;
    for (TDocumentForm* f : app.MainWindow().Forms()) (&f->Document() != active ? behind : front) = f;
    ASSERT_NE(behind, nullptr);
    ASSERT_NE(front, nullptr);
    const int32_t activeZoom = active->GetZoomPercent(), behindZoom = behind->Document().GetZoomPercent();
    TDocumentView& activeView = front->View();
    const TPoint activeScroll = activeView.ScrollPos, behindScroll = behind->View().ScrollPos;
    c.Act(*behind);
    app.ProcessEvents();
    EXPECT_EQ(app.ActiveDocument(), active);
    EXPECT_TRUE(behind->Document().GetZoomPercent() != behindZoom || behind->View().ScrollPos.Y != behindScroll.Y);
    EXPECT_EQ(active->GetZoomPercent(), activeZoom);
    EXPECT_EQ(activeView.ScrollPos.Y, activeScroll.Y);
  }
}

}  // namespace

namespace {

// A double click on the ruler of a tiled window that is not the active one opens the page
// settings or the tabs dialog for that window's document.
TEST(DocumentWindowInputEndToEnd, ADoubleClickOnTheRulerOfAWindowBehindOpensItsDialogForItsOwnDocument) {
  struct TCase {
    const char* Name;
    int32_t Command;
    std::function<QPoint(const TRulerGeometry&)> At;
  };
  const TCase cases[] = {
      {"left margin band", cmd::PageSettings,
       [](const TRulerGeometry& g) { return QPoint((g.PageLeft + g.TextStart) / 2, (g.BandTop + g.BandBottom) / 2); }},
      {"text column", 209100,
       [](const TRulerGeometry& g) { return QPoint(g.TextStart + g.Px(2160), g.BandBottom + 3); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = qmtest::MakeTempSubdir("e2e-ruler-behind");
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", WriteInputTestFile(folder, "back.txt", "ab"),
                          WriteInputTestFile(folder, "front.txt", "cd")});
    ASSERT_EQ(app.DocumentCount(), 2);
    app.Execute(cmd::TileHor);
    TDocument* active = app.ActiveDocument();
    ASSERT_NE(active, nullptr);
    TDocumentForm* behind = nullptr;
    for (TDocumentForm* f : app.MainWindow().Forms())
      if (&f->Document() != active) behind = f;
    ASSERT_NE(behind, nullptr);
    TStraightEdge* ruler = behind->StraightEdge();
    ASSERT_NE(ruler, nullptr);
    ASSERT_TRUE(ruler->isVisible());
    std::vector<std::pair<int32_t, TDocument*>> asked;
    const auto record = [&](TDialogRequest& request) {
      asked.emplace_back(request.Command, request.Document);
      return false;
    };
    TScopedOverride<TDialogEntry> pageSettings(DialogEntry<dlg::TPageFormat>(), record);
    TScopedOverride<TDialogEntry> tabs(DialogEntry<dlg::TEditTabs>(), record);
    const QPoint at = c.At(ruler->Model().Geometry());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), ruler->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ruler, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), ruler->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ruler, &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), ruler->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ruler, &twice);
    QCoreApplication::sendEvent(ruler, &release);
    app.ProcessEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, c.Command);
    EXPECT_EQ(asked[0].second, &behind->Document());
  }
}

}  // namespace
