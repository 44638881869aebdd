// Pictures as a user meets them when saving: a Windows metafile that the window has shown (so that
// the live picture holds its bits) is written as a Windows metafile and comes back whole.
#include <string>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "foundation/compression.h"
#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

const TDocObjectImage* FirstPictureImage(TDocument& doc) {
  for (const auto& object : doc.GetObjectManager().Objects())
    if (object && object->Image) return object->Image.get();
  return nullptr;
}

// The picture's bits, from its stored form or from the live picture that holds them.
std::vector<uint8_t> PictureBits(const TDocObjectImage& image) {
  if (!image.StoredData.empty())
    return image.Compressed ? ZDecompressBuffer(image.StoredData.data(), image.StoredData.size(),
                                                size_t(std::max<int64_t>(0, image.UncompressedSize)))
                            : image.StoredData;
  return image.Live ? image.Live->MakeStoredBytes() : std::vector<uint8_t>();
}

TEST(EndToEndSavedPictures, AWindowsMetafileShownInTheWindowIsSavedAsOneAndReadBack) {
  // A Word document whose drawing is a Windows metafile.
  const std::string word = e2e::CorpusFile("wv/doc/notes_internationalization_russian.doc");
  if (word.empty()) GTEST_SKIP() << "no corpus";
  const std::string rtf = qmtest::MakeTempSubdir("e2e-saved-wmf") + "/drawing.rtf";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", word});
  OptionsHolder->Options.LoadSave.ConfirmAutodect = false;
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  const TDocObjectImage* image = FirstPictureImage(*doc);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->IsWinMetafile);
  // Shown on screen, the picture is made live.
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = app.FormOf(doc);
  ASSERT_NE(form, nullptr);
  form->View().RepaintView();
  app.Clock.Ticks += 10000;
  app.MainWindow().TimerFired(tmrObjectRepaint);
  app.ProcessEvents();
  ASSERT_FALSE(image->Stored) << "the picture was not painted";
  const std::vector<uint8_t> bits = PictureBits(*image);
  ASSERT_FALSE(bits.empty());

  // Save (the Word format cannot be written: the user is told, then names an RTF file and goes on
  // past the question about what the file lost on reading).
  app.AnswerSaveDialog(rtf, 1);
  app.Boxes.Answers = {TMsgAnswer::Ok, TMsgAnswer::Yes};
  app.Execute(cmd::SaveDoc);
  ASSERT_EQ(doc->FileName, rtf);
  app.Execute(cmd::CloseDoc);

  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {rtf};
    return true;
  };
  app.Execute(cmd::OpenDoc);
  TDocument* again = app.ActiveDocument();
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->FileName, rtf);
  const TDocObjectImage* read = FirstPictureImage(*again);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsWinMetafile);
  EXPECT_EQ(PictureBits(*read), bits);
  // And it shows again.
  TDocumentForm* shown = app.FormOf(again);
  ASSERT_NE(shown, nullptr);
  shown->View().RepaintView();
  app.Clock.Ticks += 10000;
  app.MainWindow().TimerFired(tmrObjectRepaint);
  app.ProcessEvents();
  EXPECT_FALSE(read->Stored) << "the picture read back cannot be drawn";
}

}  // namespace
