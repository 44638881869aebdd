// The code-page dialogs as a user meets them: a Cyrillic text that detection misreads is opened
// through "Open Document As..." in the coding chosen while looking at the preview, and selected
// text is converted to another coding and back, each conversion one step to undo.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QString>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/files.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/encryption.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_writer.h"
#include "editor/command_ids.h"
#include "dialogs/convert_coding.h"
#include "dialogs/open_as.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/samples.h"
#include "tests/support/test_env.h"

namespace {

// The shipped table of codings in the user's data folder, where the program looks first, for the
// life of a test.
class TShippedCodings {
 public:
  TShippedCodings() {
    std::filesystem::create_directories(Folder_);
    std::filesystem::copy_file(samples::ShippedCodingsPath(), File_, std::filesystem::copy_options::overwrite_existing);
  }
  ~TShippedCodings() {
    std::error_code ec;
    std::filesystem::remove(File_, ec);
  }

 private:
  std::string Folder_ = sysfiles::DataHomeFolder() + "Quillmar";
  std::string File_ = Folder_ + "/Codings.qcc";
};

int CodingNamed(const std::string& name) {
  for (int i = 0; i < CodingManager->CodingCount(); ++i)
    if (CodingManager->GetCoding(i).Name.find(name) != std::string::npos) return i;
  return -1;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The document's first paragraph as letters, read in the page of its Cyrillic font.
std::string FirstParagraphUtf8(TDocument& doc) {
  const TFlexibleString& text = doc.GetParagraph(0)->PlainText;
  std::string bytes;
  for (int32_t i = 0; i + 1 < text.GetLength(); ++i) bytes += char(text[i]);
  return codepage::ToUtf8(bytes, 1251);
}

TEST(EndToEndCodingDialogs, KoiTextThatDetectionMisreadsOpensInTheCodingChosenInThePreview) {
  const std::string corpus = qmtest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  // A KOI8-R text in capitals: its bytes stand where other pages keep small letters, and
  // detection takes it for another coding.
  const std::string sample = ReadFile(corpus + "/text-cyrillic-derived/ru/short-koi8-r.txt");
  const std::string letters =
      QString::fromStdString(codepage::ToUtf8(sample, codepage::CP_KOI8_R)).trimmed().toUpper().toStdString();
  const std::string file = qmtest::MakeTempSubdir("e2e-open-as") + "/capitals.txt";
  std::ofstream(file, std::ios::binary) << codepage::FromUtf8(letters, codepage::CP_KOI8_R);
  TScopedOverride<TOpenAsServices> services{OpenAsServices(), TOpenAsServices{}};
  TShippedCodings codings;
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(CodingManager, nullptr);
  ASSERT_TRUE(CodingManager->CodingFileLoaded());
  OptionsHolder->Options.LoadSave.ConfirmAutodect = true;
  const int koi = TCodingManager::CodingToFormat(CodingNamed("KOI8-R"));

  int detected = -1;
  std::string shownAsDetected, shownAsChosen;
  OpenAsServices().Show = [&](TOpenAsModel& model) {
    detected = model.Format();
    shownAsDetected = model.MakePreview().Text;
    model.ChooseFormat(koi);
    shownAsChosen = model.MakePreview().Text;
    return true;
  };
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  app.Execute(cmd::OpenDoc);
  EXPECT_GT(detected, dfAnsiText);
  EXPECT_NE(detected, koi);
  EXPECT_NE(shownAsDetected, letters);
  EXPECT_EQ(shownAsChosen.substr(0, letters.size()), letters);
  ASSERT_NE(app.ActiveDocument(), nullptr);
  ASSERT_EQ(app.ActiveDocument()->FileName, file);
  EXPECT_EQ(app.ActiveDocument()->Format, koi);
  EXPECT_EQ(FirstParagraphUtf8(*app.ActiveDocument()), letters);

  // Cancel in the dialog opens nothing.
  OpenAsServices().Show = [](TOpenAsModel&) { return false; };
  const int count = app.DocumentCount();
  const std::string other = e2e::CorpusFile("text-cyrillic-derived/ru/short-cp866.txt");
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {other};
    return true;
  };
  app.Execute(cmd::OpenDoc);
  EXPECT_EQ(app.DocumentCount(), count);
}

// An encrypted file confirmed in "Open Document As...": its preview asks for the password, reads
// the document with it, and the load that follows takes the same password without asking again.
TEST(EndToEndCodingDialogs, AnEncryptedFileIsPreviewedAndOpenedWithThePasswordAskedOnce) {
  TScopedOverride<TOpenAsServices> services{OpenAsServices(), TOpenAsServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  const std::string file = qmtest::MakeTempSubdir("e2e-open-as-encrypted") + "/letter.cod";
  {
    TDocument doc(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(doc, "{\\rtf1\\ansi Secret words\\par}"));
    doc.Password = "open sesame";
    GetEncryptionManager().MaskPassword(doc.Password);
    doc.FileName = file;
    TDocSavingOptions o;
    o.Format = dfEncrypted;
    o.Range = WholeDocumentRange(doc);
    ASSERT_EQ(WriteDocument(doc, o), 0);
  }
  OptionsHolder->Options.LoadSave.ConfirmAutodect = true;
  int asked = 0;
  TScopedOverride<std::function<bool(std::string&)>> password{EncryptionServices().AskDocumentPassword,
                                                              [&](std::string& p) {
                                                                ++asked;
                                                                p = "open sesame";
                                                                return true;
                                                              }};
  std::string previewed;
  OpenAsServices().Show = [&](TOpenAsModel& model) {
    EXPECT_EQ(model.Format(), dfEncrypted);
    for (int i = 0; i < 2; ++i) {  // the preview is made again as the user looks around
      const TOpenAsPreview preview = model.MakePreview();
      EXPECT_FALSE(preview.Failed) << preview.Text;
      if (preview.Document) previewed = preview.Document->GetParagraph(0)->PlainText.ToString().substr(0, 12);
    }
    return true;
  };
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  app.Execute(cmd::OpenDoc);
  EXPECT_EQ(previewed, "Secret words");
  EXPECT_EQ(asked, 1);
  ASSERT_NE(app.ActiveDocument(), nullptr);
  EXPECT_EQ(app.ActiveDocument()->FileName, file);
  EXPECT_EQ(app.ActiveDocument()->Format, dfEncrypted);
  EXPECT_EQ(app.DocumentText().substr(0, 12), "Secret words");
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
}

TEST(EndToEndCodingDialogs, SelectionConvertedToDosCyrillicAndBackIsUnchangedAndEachStepUndoes) {
  const std::string file = e2e::CorpusFile("text-cyrillic-derived/ru/short-cp1251.txt");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  TScopedOverride<TConvertCodingServices> services{ConvertCodingServices(), TConvertCodingServices{}};
  TShippedCodings codings;
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  TDocument& doc = *app.ActiveDocument();
  const std::string before = app.DocumentText();
  const std::string letters = FirstParagraphUtf8(doc);
  ASSERT_NE(letters.find("\xD0"), std::string::npos);  // Cyrillic letters, as read from the file
  const int windows = CodingNamed("1251"), dos = CodingNamed("866");

  // Without a selection the command says so.
  app.Execute(cmd::CodePageConversion);
  ASSERT_FALSE(app.MessageNumbers().empty());
  EXPECT_EQ(app.MessageNumbers().back(), 2660);

  const auto convert = [&](int from, int to) {
    ConvertCodingServices().Show = [&](TConvertCodingModel& model) {
      model.SetPreview(false);
      model.SetComplex(false);
      model.ChooseCoding(1, false, from);
      model.ChooseCoding(1, true, to);
      return true;
    };
    app.Select(0, 0, 0, doc.GetParagraph(0)->PlainText.GetLength() - 1);
    app.Execute(cmd::CodePageConversion);
  };
  TOperationManager& history = *doc.OperationManager();
  const int32_t steps = history.GetCount();
  convert(windows, dos);
  const std::string dosText = app.DocumentText();
  EXPECT_NE(dosText, before);
  EXPECT_EQ(history.GetCount(), steps + 1);
  convert(dos, windows);
  EXPECT_EQ(app.DocumentText(), before);
  EXPECT_EQ(history.GetCount(), steps + 2);
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), dosText);
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), before);

  // A preview shown and cancelled leaves the text and nothing to redo.
  history.ClearRedoHistory();
  ConvertCodingServices().Show = [&](TConvertCodingModel& model) {
    model.SetPreview(true);
    model.SetComplex(false);
    model.ChooseCoding(1, false, windows);
    model.ChooseCoding(1, true, dos);
    EXPECT_NE(app.DocumentText(), before);  // shown in the document while the dialog is open
    return false;
  };
  app.Select(0, 0, 0, doc.GetParagraph(0)->PlainText.GetLength() - 1);
  app.Execute(cmd::CodePageConversion);
  EXPECT_EQ(app.DocumentText(), before);
  EXPECT_FALSE(history.CanRedo());
}

TEST(EndToEndCodingDialogs, TheOpenDialogKeepsItsDetectionFilterAcrossRunsWithCodingsLoaded) {
  const std::string file = e2e::CorpusFile("text-cyrillic-derived/ru/short-cp866.txt");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  TShippedCodings codings;
  int32_t detection = 0;
  {
    // Settings are read and written in these runs.
    e2e::TAppHarness app({"-nsp"});
    detection = CodingManager->DocFormatAutodetect() + 1;  // the last entry, after every coding
    app.Dialogs = [&](TDialogRequest& r) {
      dlg::TExOpen* open = r.If<dlg::TExOpen>();
      if (!open) return false;
      open->Files = {file};
      open->FilterIndex = detection;
      return true;
    };
    app.Execute(cmd::OpenDoc);
    ASSERT_EQ(app.ActiveDocument()->FileName, file);
    EXPECT_EQ(app.ActiveDocument()->Format, TCodingManager::CodingToFormat(CodingNamed("866")));
    OptionsHolder->Options.LoadSave.ReloadDocs = false;
  }
  e2e::TAppHarness app({"-nsp"});
  app.Execute(cmd::OpenDoc);
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  EXPECT_EQ(app.FileDialogs[0].FilterIndex, detection);
}

}  // namespace
