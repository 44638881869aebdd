// "Open Document As...": the preview of a file in the chosen format (its first bytes in a text
// coding, the document read in another format, or why that format cannot read it) and the format
// that OK gives back.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/paragraph.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/encryption.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_writer.h"
#include "dialogs/open_as.h"
#include "dialogs/qt/open_as_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/samples.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

using samples::CodingNamed;

// Writes the bytes in binary mode, so they land unchanged, into a file under a temp folder and
// returns its path.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string file = qmtest::MakeTempSubdir("open-as") + "/" + name;
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

class OpenAsTest : public ::testing::Test {
 public:
  // The text codings are loaded before each test so formats can be looked up by coding name.
  OpenAsTest() {
    InitDocumentDefaults(0x0409);
    Codings.LoadCodingsFromText(samples::ShippedCodingsText());
  }

  // The record points into Bytes, so it stays valid only until the next InfoFor call replaces that
  // string.
  TConfirmAutodetectingInfo InfoFor(const std::string& file, const std::string& bytes, int format) {
    Bytes = bytes;
    return {file, format, reinterpret_cast<const uint8_t*>(Bytes.data()), int(Bytes.size()), {}};
  }

  TCodingManager Codings{1252, 437};
  std::string Bytes;
};

TEST_F(OpenAsTest, TextPreviewShowsTheFirstBytesInTheChosenCoding) {
  const std::string koi = codepage::FromUtf8("Привет, мир", codepage::CP_KOI8_R);
  const int koiFormat = TCodingManager::CodingToFormat(CodingNamed(Codings, "KOI8-R"));
  const int dosFormat = TCodingManager::CodingToFormat(CodingNamed(Codings, "866"));
  // Each case gives raw file bytes, the format to read them as and the text the preview must show.
  struct TCase {
    std::string Bytes;
    int Format;
    std::string Expected;
  } cases[] = {
      {koi, koiFormat, "Привет, мир"},
      {codepage::FromUtf8("Привет", 866), dosFormat, "Привет"},
      {std::string("a\0b", 3), dfAnsiText, "a b"},  // zero bytes show as blanks
      {"caf\xE9", dfAnsiText, "café"},
  };
  // Every text coding previews without failing.
  for (const TCase& c : cases) {
    TConfirmAutodetectingInfo info = InfoFor("x.txt", c.Bytes, c.Format);
    TOpenAsModel model(info, Codings, true);
    EXPECT_EQ(model.TextPreview(), c.Expected);
    EXPECT_FALSE(model.MakePreview().Failed);
  }
  // Only the start of a long file is shown.
  TConfirmAutodetectingInfo info = InfoFor("x.txt", std::string(MaxTextPreviewBytes + 100, 'w'), dfAnsiText);
  // Bytes beyond MaxTextPreviewBytes are cut, so 100 extra characters leave the preview at exactly
  // that length.
  EXPECT_EQ(TOpenAsModel(info, Codings, true).TextPreview().size(), size_t(MaxTextPreviewBytes));
}

TEST_F(OpenAsTest, DocumentFormatsReadTheFileOrSayTheyCannot) {
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello preview\\par}";
  const std::string rtfFile = WriteFile("doc.rtf", rtf);
  // A document format reads the file from disk, so the file is written as well as passed as bytes.
  TConfirmAutodetectingInfo info = InfoFor(rtfFile, rtf, dfRTF);
  TOpenAsModel model(info, Codings, true);
  TOpenAsPreview preview = model.MakePreview();
  ASSERT_FALSE(preview.Failed) << preview.Text;
  ASSERT_NE(preview.Document, nullptr);
  // Only the first 13 characters are compared, so whatever follows the words in the paragraph does
  // not matter.
  EXPECT_EQ(preview.Document->GetParagraph(0)->PlainText.ToString().substr(0, 13), "Hello preview");
  // The preview asks nothing: a damaged file is reported when it is opened, not while it is looked at.
  {
    // The scripted dialogs record any message box instead of showing it.
    TScriptedDialogs dialogs;
    const std::string cut = "{\\rtf1\\ansi {\\b cut short";
    TConfirmAutodetectingInfo damaged = InfoFor(WriteFile("cut.rtf", cut), cut, dfRTF);
    EXPECT_FALSE(TOpenAsModel(damaged, Codings, true).MakePreview().Failed);
    // Boxes[0] is read only if the expectation fails, since gtest builds the streamed text only
    // then, so an empty list is never indexed.
    EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes[0].Message;
  }

  // A plain text read as a Word document cannot be.
  const std::string textFile = WriteFile("plain.txt", "just some words");
  TConfirmAutodetectingInfo text = InfoFor(textFile, "just some words", dfAnsiText);
  TOpenAsModel asWord(text, Codings, true);
  // Choosing a format changes what the next preview reads; the record itself changes only on
  // Accept.
  asWord.ChooseFormat(dfWord);
  preview = asWord.MakePreview();
  EXPECT_TRUE(preview.Failed);
  EXPECT_EQ(preview.Document, nullptr);
  // The failure text names the file and the chosen format's description.
  EXPECT_EQ(preview.Text, "The document \"" + textFile + "\" cannot be opened as \"" +
                              Codings.GetFormat(dfWord).Description + "\"");
  // OK gives the chosen format back; the record keeps the detected one until then.
  EXPECT_EQ(text.Format, dfAnsiText);
  asWord.Accept();
  EXPECT_EQ(text.Format, dfWord);
}

TEST_F(OpenAsTest, ConfirmGivesTheChosenFormatOnOkOnly) {
  TConfirmAutodetectingInfo info = InfoFor("x.txt", "abc", dfAnsiText);
  const int koiFormat = TCodingManager::CodingToFormat(CodingNamed(Codings, "KOI8-R"));
  // choose builds a replacement for the Show service: it checks the dialog opens on the detected
  // format, picks KOI8-R and answers ok as given.
  const auto choose = [&](bool ok) {
    return [ok, koiFormat](TOpenAsModel& m) {
      EXPECT_EQ(m.Format(), dfAnsiText);
      m.ChooseFormat(koiFormat);
      return ok;
    };
  };
  {
    TScopedOverride cancel(OpenAsServices().Show, choose(false));
    // Cancelling leaves the record's format untouched.
    EXPECT_FALSE(ConfirmFormat(info, Codings));
  }
  EXPECT_EQ(info.Format, dfAnsiText);
  TScopedOverride ok(OpenAsServices().Show, choose(true));
  EXPECT_TRUE(ConfirmFormat(info, Codings));
  EXPECT_EQ(info.Format, koiFormat);
}

// An encrypted file: the preview asks for the password once and gives back the one that read it;
// a wrong one is not given back, so the next preview asks again.
TEST_F(OpenAsTest, AnEncryptedFileIsPreviewedWithThePasswordAskedOnce) {
  InstallEncryption();
  // The destructor uninstalls the encryption even when an ASSERT below returns early.
  struct TUninstall {
    ~TUninstall() { UninstallEncryption(); }
  } uninstall;
  const std::string file = qmtest::MakeTempSubdir("open-as-encrypted") + "/letter.cod";
  {
    // The document is written encrypted with the right password, masked before saving;
    // WriteDocument returns 0 on success.
    TDocument doc(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(doc, "{\\rtf1\\ansi Locked words\\par}"));
    doc.Password = "right password";
    GetEncryptionManager().MaskPassword(doc.Password);
    doc.FileName = file;
    TDocSavingOptions o;
    o.Format = dfEncrypted;
    o.Range = WholeDocumentRange(doc);
    ASSERT_EQ(WriteDocument(doc, o), 0);
  }
  std::vector<std::string> typed = {"wrong password", "right password"};
  int asked = 0;
  TScopedOverride<std::function<bool(std::string&)>> ask{EncryptionServices().AskDocumentPassword,
                                                         [&](std::string& p) {
                                                           // The first answer is wrong; the index is clamped at
                                                           // 1, so every later ask gets the right one.
                                                           p = typed[size_t(std::min(asked++, 1))];
                                                           return true;
                                                         }};
  // No bytes are passed: the encrypted preview reads the file itself.
  TConfirmAutodetectingInfo info = InfoFor(file, "", dfEncrypted);
  TOpenAsModel model(info, Codings, true);
  // The wrong password fails the preview and is not kept.
  EXPECT_TRUE(model.MakePreview().Failed);
  EXPECT_TRUE(info.Password.empty());
  // Both previews succeed while asked ends at 2: the first asks and keeps the right password, the
  // second reuses it.
  for (int i = 0; i < 2; ++i) {
    const TOpenAsPreview preview = model.MakePreview();
    ASSERT_FALSE(preview.Failed) << preview.Text;
    ASSERT_NE(preview.Document, nullptr);
    EXPECT_EQ(preview.Document->GetParagraph(0)->PlainText.ToString().substr(0, 12), "Locked words");
  }
  EXPECT_EQ(asked, 2);
  // Kept masked, as documents keep it.
  std::string kept = info.Password;
  EXPECT_NE(kept, "right password");
  // Masking again yields the plain password, so masking undoes itself.
  GetEncryptionManager().MaskPassword(kept);
  EXPECT_EQ(kept, "right password");
}

TEST_F(OpenAsTest, FormShowsTheTextOrTheFirstPageOrTheFailure) {
  qmtest::EnsureQtApp();
  const std::string koi = codepage::FromUtf8("Привет", codepage::CP_KOI8_R);
  TConfirmAutodetectingInfo info = InfoFor(WriteFile("koi.txt", koi), koi, dfAnsiText);
  // Built with false, the form opens with the preview text hidden; checking the box widens the
  // form.
  TOpenAsModel model(info, Codings, false);
  TOpenAsForm form(model);
  form.show();
  const int narrow = form.width();
  EXPECT_EQ(form.FormatList()->count(), Codings.FormatCount());
  // Rows of the format list are format numbers, so a row is set from a format directly.
  EXPECT_EQ(form.FormatList()->currentRow(), dfAnsiText);
  EXPECT_FALSE(form.PreviewText()->isVisible());
  form.PreviewBox()->setChecked(true);
  EXPECT_GT(form.width(), narrow);
  form.FormatList()->setCurrentRow(TCodingManager::CodingToFormat(CodingNamed(Codings, "KOI8-R")));
  EXPECT_TRUE(form.PreviewText()->isVisible());
  EXPECT_EQ(form.PreviewText()->toPlainText(), QString::fromUtf8("Привет"));
  form.FormatList()->setCurrentRow(dfWord);
  EXPECT_TRUE(form.PreviewText()->toPlainText().contains("cannot be opened as"));
  // An RTF file shows its first page as a picture.
  const std::string rtf = "{\\rtf1\\ansi Page one\\par}";
  TConfirmAutodetectingInfo doc = InfoFor(WriteFile("one.rtf", rtf), rtf, dfRTF);
  // Built with true, the RTF form shows a picture of the first page as soon as it is shown, with
  // no text preview.
  TOpenAsModel docModel(doc, Codings, true);
  TOpenAsForm docForm(docModel);
  docForm.show();
  EXPECT_FALSE(docForm.PreviewText()->isVisible());
  ASSERT_FALSE(docForm.PreviewPicture()->pixmap().isNull());
  EXPECT_GT(docForm.PreviewPicture()->pixmap().width(), 100);
}

}  // namespace
