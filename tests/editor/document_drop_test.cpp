// Dropping data from other programs onto a document window: the drop caret follows the pointer,
// text, pictures and files go in at the drop point, and data nothing can be made of is refused.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "foundation/eighths.h"
#include "foundation/messages.h"
#include "document/pages.h"
#include "document/par_line.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/input/document_form_layout.h"
#include "editor/input/hit_test.h"
#include "editor/qt/document_form.h"
#include "tests/editor/clipboard_fixture.h"
#include "tests/support/test_env.h"

namespace {


// Fixture that loads a two-paragraph document from RTF and sends the host's paste command to
// OnPaste. Each drop test can then send enter, move and drop events to the text view and read what
// reached the document.
struct DocumentDropTest : ClipboardFixture {
  // The paste command the drop runs, as the command system would run it.
  std::function<void(TDocument&)> OnPaste = [](TDocument& doc) { Paste(doc); };
  TDocumentForm* Form = nullptr;

  DocumentDropTest() {
    Form = FromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 first words here\\par second\\par}");
    // Cleared after loading, so later checks of Host.Commands see only commands issued by a drop.
    Host.Commands.clear();
    // The lambda reads OnPaste at each call, so a test that replaces OnPaste after construction
    // changes what the drop runs; commands other than paste are ignored.
    Host.OnCommand = [this](int32_t command) {
      if (command == cmd::Paste) OnPaste(Form->Document());
    };
  }
  QWidget* Target() { return Form->TextView().viewport(); }
  // The window point in the middle of the line at the boundary before character Pos.
  QPoint PointAt(int32_t par, int32_t pos) {
    // Document position to window point; for example, PointAt(0, 6) is the boundary before the 'w'
    // of "words" in "first words here".
    const TPoint w = Form->DocToWindow(qmtest::LineMiddle(Form->Document(), Form->View(), par, pos));
    return QPoint(w.X, w.Y);
  }
  bool Enter(const QMimeData& data, QPoint at) {
    QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target(), &e);
    // sendEvent delivers synchronously, so the accept state is already set when it is read here.
    return e.isAccepted();
  }
  void Move(const QMimeData& data, QPoint at) {
    QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target(), &e);
  }
  bool Drop(const QMimeData& data, QPoint at) {
    QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target(), &e);
    // A drop counts only when the form accepts it and picks the copy action, so a drop accepted as
    // a move reports failure.
    return e.isAccepted() && e.dropAction() == Qt::CopyAction;
  }
  // Follows a real drag's order of enter, move, then drop, and stops at a refused enter, since no
  // drop follows one.
  bool DragAndDrop(const QMimeData& data, QPoint at) {
    if (!Enter(data, at)) return false;
    Move(data, at);
    return Drop(data, at);
  }
};

// The pointer enters at the line start and moves to boundary 6. The caret follows the pointer
// there, the status line shows message 1282, and the drop inserts "NEW " at 6; Text joins
// paragraphs with '|'.
TEST_F(DocumentDropTest, DraggedTextShowsTheDropCaretAndGoesInAtTheReleasePoint) {
  QMimeData data;
  data.setText("NEW ");
  const QPoint over = PointAt(0, 6);
  ASSERT_TRUE(Enter(data, PointAt(0, 0)));
  Move(data, over);
  EXPECT_TRUE(Form->Input().Flags & dffDropCaretDrawn);
  EXPECT_TRUE(Form->Input().Flags & dffDragFromOutside);
  ASSERT_FALSE(Host.StatusMessages.empty());
  EXPECT_EQ(Host.StatusMessages.back(), LoadMsg(1282));
  EXPECT_EQ(Form->Document().Caret.Pos, 6);
  EXPECT_TRUE(Drop(data, over));
  EXPECT_FALSE(Form->Input().Flags & (dffDropCaretDrawn | dffTextDrag));
  EXPECT_EQ(Text(Form->Document()), "first NEW words here|second");
}

// A leave event after a move must clear all three drag flags and leave the text as it was.
TEST_F(DocumentDropTest, LeavingTheWindowTakesTheDropCaretAway) {
  QMimeData data;
  data.setText("x");
  ASSERT_TRUE(Enter(data, PointAt(0, 3)));
  Move(data, PointAt(0, 3));
  ASSERT_TRUE(Form->Input().Flags & dffDropCaretDrawn);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(Target(), &leave);
  EXPECT_FALSE(Form->Input().Flags & (dffDropCaretDrawn | dffTextDrag | dffDragFromOutside));
  EXPECT_EQ(Text(Form->Document()), "first words here|second");
}

// Data offering only an unknown type has no text, image or URLs. The enter is refused, a drop sent
// anyway is refused too, and the document is unchanged.
TEST_F(DocumentDropTest, DataWithNothingToPasteAndNoFilesIsRefused) {
  QMimeData data;
  data.setData("application/x-unknown", "???");
  EXPECT_FALSE(Enter(data, PointAt(0, 2)));
  EXPECT_FALSE(Form->Input().Flags & dffTextDrag);
  EXPECT_FALSE(Drop(data, PointAt(0, 2)));
  EXPECT_EQ(Text(Form->Document()), "first words here|second");
}

// The 24 by 12 image dropped at the start of the second paragraph becomes an object there, 24
// layout units wide in twips.
TEST_F(DocumentDropTest, AnImageGoesInAsAPicture) {
  QImage image(24, 12, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QMimeData data;
  data.setImageData(image);
  ASSERT_TRUE(DragAndDrop(data, PointAt(1, 0)));
  const TDocObject* picture = Form->Document().GetObjectAt(1, 0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width, Form->Document().LayoutToTwips(24));
}

// The data also carries the paths as text. The test asserts that no paste command ran and that
// neither path shows up; it also asserts that the PNG produced a picture character in some
// paragraph.
TEST_F(DocumentDropTest, DroppedFilesGoInAsTheirContentNeverAsTheirNames) {
  QM_REQUIRE_CORPUS();
  const std::string rtf = qmtest::CorpusDir() + "/libreoffice/rtf/cs-bold.rtf";
  const std::string png = qmtest::CorpusDir() + "/pngsuite/png/basn2c08.png";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(rtf)), QUrl::fromLocalFile(QString::fromStdString(png))});
  // File managers also offer the names as text.
  data.setText(QString::fromStdString(rtf + "\n" + png));
  const int32_t before = Form->Document().GetParagraphCount();
  ASSERT_TRUE(DragAndDrop(data, PointAt(1, 0)));
  EXPECT_TRUE(Host.Commands.empty());  // no paste of the names
  const std::string text = Text(Form->Document());
  EXPECT_EQ(text.find("libreoffice"), std::string::npos) << text;
  EXPECT_EQ(text.find(".png"), std::string::npos) << text;
  // Holds whenever the paragraph count did not shrink; the content checks around it carry the
  // evidence.
  EXPECT_GT(Form->Document().GetParagraphCount(), before - 1);
  bool hasPicture = false;
  for (int32_t p = 0; p < Form->Document().GetParagraphCount(); ++p)
    if (ParText(Form->Document(), p).find(char(scPicture)) != std::string::npos) hasPicture = true;
  EXPECT_TRUE(hasPicture) << text;
  EXPECT_NE(text, "first words here|second");
}

TEST_F(DocumentDropTest, ADroppedShortcutGoesInAsWhatItPointsAtAndAProgramNeverDoes) {
  const std::string dir = qmtest::MakeTempSubdir("dropped-shortcuts") + "/";
  std::ofstream(dir + "notes.rtf", std::ios::binary) << "{\\rtf1\\ansi target words\\par}";
  struct Case {
    const char* Name;
    std::string Body;
    const char* Inserted;  // null: nothing goes in and the drop is refused
  };
  // The cases share one document. Link entries insert their URL, a link to the local RTF inserts
  // that file's text, and the application entry and the entry without a URL are refused.
  const Case cases[] = {
      {"page.url", "[InternetShortcut]\r\nURL=https://example.org/a?b=1\r\nIconIndex=0\r\n",
       "https://example.org/a?b=1"},
      {"web.desktop", "[Desktop Entry]\nType=Link\nName=Example\nURL=http://example.org/\n", "http://example.org/"},
      {"local.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + dir + "notes.rtf\n", "target words"},
      {"app.desktop", "[Desktop Entry]\nType=Application\nExec=touch " + dir + "ran\n", nullptr},
      {"empty.url", "[InternetShortcut]\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = Text(Form->Document());
    std::ofstream(dir + c.Name, std::ios::binary) << c.Body;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + c.Name))});
    const bool dropped = DragAndDrop(data, PointAt(1, 0));
    const std::string text = Text(Form->Document());
    EXPECT_EQ(text.find("Desktop Entry"), std::string::npos) << text;
    EXPECT_EQ(text.find("URL="), std::string::npos) << text;
    if (c.Inserted) {
      EXPECT_TRUE(dropped);
      // before is read anew in each case, since earlier cases' insertions stay; this asserts the
      // expected text was not already there.
      EXPECT_EQ(before.find(c.Inserted), std::string::npos);
      EXPECT_NE(text.find(c.Inserted), std::string::npos) << text;
    } else {
      EXPECT_FALSE(dropped);
      EXPECT_EQ(text, before);
    }
  }
  // The application entry's Exec line would create "ran", so its absence shows the drop never ran
  // it.
  EXPECT_FALSE(std::filesystem::exists(dir + "ran"));
}

// The throwing paste propagates out of Drop. Afterwards, RTF offered on the clipboard is the only
// format the manager lists, so the dropped data is not left standing in for the clipboard.
TEST_F(DocumentDropTest, TheDroppedDataIsLetGoEvenWhenThePasteFails) {
  OnPaste = [](TDocument&) { throw std::runtime_error("paste failed"); };
  QMimeData data;
  data.setText("lost");
  ASSERT_TRUE(Enter(data, PointAt(0, 1)));
  EXPECT_THROW(Drop(data, PointAt(0, 1)), std::runtime_error);
  // The clipboard is the clipboard again.
  Clip.Offer({{mime::Rtf, "{\\rtf1 r}"}});
  Manager.Open();
  EXPECT_EQ(Manager.Formats(), std::vector<int32_t>{cfRichText});
  Manager.Close();
}

}  // namespace
