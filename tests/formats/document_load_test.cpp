/*
 * Tests for loading documents: each case writes bytes into a temporary folder named after the
 * test, loads them with LoadDocument, and checks the paragraphs, the document's format and states,
 * the counts and format the loader writes back into the opening options, and the message numbers
 * the scripted dialogs recorded. The fixture owns the services and a coding manager, and Load
 * resets the options before every call. Scripted dialogs hand out queued answers in order and keep
 * every box they were asked to show. Some tests swap a reader in the registry or a global such as
 * FontManager and put it back at the end. The corpus tests walk sample folders under
 * qmtest::CorpusDir, behind QM_REQUIRE_CORPUS.
 */
#include "formats/document_load.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "platform/fake/file_system_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/bulk_memory.h"
#include "foundation/errors.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_writer.h"
#include "formats/text_reader.h"
#include "tests/support/sample_files.h"
#include "tests/support/samples.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"
#include "tests/support/write_file_maker.h"

namespace {

namespace fs = std::filesystem;
using FileText = std::string;

// A Word 97 compound file and a Write file of the given size.
FileText WriteFile(size_t size) { return sample_files::AsString(sample_files::WriteFile(size, 0xBE31, 1)); }

// The encrypted tag followed by 'x' bytes up to size in all, so size must be at least
// EncryptedFileTagLength. The first test shows that 59 bytes are detected as encrypted and 58 are
// not.
FileText Encrypted(size_t size) { return std::string(EncryptedFileTag) + std::string(size - EncryptedFileTagLength, 'x'); }

using samples::ReadWhole;

// Written in binary mode and truncated, so every CR and LF reaches the file as given and a reused
// name leaves none of the old bytes behind. The line-end tests depend on both.
void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Paragraph plain texts with the paragraph end shown as '|'; special characters as their codes.
std::vector<std::string> PlainTexts(const TDocument& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) {
    std::string s(doc.GetParagraph(i)->PlainText.View());
    // Only a closing paragraph end becomes '|'. An open last paragraph shows without one, as in
    // the {"w|", ""} case below.
    if (!s.empty() && s.back() == scParagraphEnd) s.back() = '|';
    out.push_back(s);
  }
  return out;
}

// A fixture per test: its own temporary folder, services that point at its coding manager, and the
// options of the last Load, which stay readable after the call.
class DocumentLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Naming the subfolder after the test keeps files such as "f.bin" from one test out of
    // another's way.
    dir_ = qmtest::MakeTempSubdir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    services_.Codings = &codings_;
    // Files count as fixed media by default, so a loaded file stays open.
    // AFileOnRemovableMediaIsClosedAtOnce replaces this.
    services_.IsRemovable = [](const std::string&) { return false; };
  }

  // Returns the full path. Writing a name again overwrites it, which the looped cases rely on when
  // they reuse "f.bin" or "lines.txt".
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    WriteWhole(path, bytes);
    return path;
  }

  bool Load(TDocument& doc, const std::string& path, int format = -1) {
    // Reset on every call so the format, caret and counts read afterwards come from this load
    // only.
    opts_ = TDocOpeningOptions{};
    opts_.FileName = path;
    // A negative format means detection: for example, Load(doc, path) runs autodetect, while
    // Load(doc, path, dfRTF) forces RTF.
    opts_.Format = format < 0 ? services_.Codings->DocFormatAutodetect() : format;
    return LoadDocument(doc, opts_, services_);
  }

  std::string dir_;
  TScriptedDialogs dialogs_;  // no answer left: None, which loading takes as Cancel or No
  // ANSI page 1252 and OEM page 437. No codings file is loaded into it here.
  TCodingManager codings_{1252, 437};
  TDocLoadServices services_;
  TDocOpeningOptions opts_;
};

TEST_F(DocumentLoad, FilesAreDetectedAndFormatsWithoutAReaderAreRefusedWithMessage440) {
  // RTF has its reader; the other binary formats but Word have none yet.
  struct Case {
    const char* name;
    FileText data;
    int format;
    bool read;
    bool binary = false;  // read as text once the user says so
  } cases[] = {
      {"RTF", "{\\rtf1\\ansi hello}", dfRTF, true},
      {"RTF signature in capitals", "{\\RTF1 x}", dfRTF, true},
      {"five bytes of RTF signature are text", "{\\rtf", dfAnsiText, true},
      {"encrypted tag, 59 bytes", Encrypted(59), dfEncrypted, false},
      {"encrypted tag, 58 bytes, is text", Encrypted(58), dfAnsiText, true},
      {"Write", writefile::TWriteFileMaker().Build(), dfWrite, true},
      {"Write header on a size that is no multiple of 128", WriteFile(129), dfAnsiText, true, true},
      {"text", "Plain words\r\n", dfAnsiText, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so Numbers() holds only this case's boxes, and so no answer is left over
    // from the case before.
    dialogs_.Clear();
    // Message 265 asks whether to open a binary-looking file as text. Only the binary case answers
    // Yes, and any other case that met it would get None and fail.
    if (c.binary) dialogs_.Answers = {TMsgAnswer::Yes};
    TDocument doc(TDocumentKind::Headless);
    EXPECT_EQ(Load(doc, File("f.bin", c.data)), c.read);
    EXPECT_EQ(opts_.Format, c.format);
    EXPECT_EQ(doc.Format, c.format);
    if (c.read) {
      // A read file shows no box unless it had to be confirmed as text, and then exactly one 265.
      EXPECT_EQ(dialogs_.Numbers(), c.binary ? std::vector<int32_t>{265} : std::vector<int32_t>{});
    } else {
      ASSERT_EQ(dialogs_.Numbers(), std::vector<int32_t>{440});
      // A format without a reader is refused with 440. The first argument names the format by its
      // description and the second is the file's path.
      EXPECT_NE(dialogs_.Boxes[0].Args[0].find(codings_.GetFormat(c.format).Description), std::string::npos);
      EXPECT_EQ(dialogs_.Boxes[0].Args[1], dir_ + "/f.bin");
    }
  }
}

// A reader plugged in through the registry; it reads one paragraph of the bytes as they are.
bool FakeRtfReader(TDocLoadContext& ctx) {
  char head[5];
  // Bytes 1 to 5 follow the opening brace, so "{\rtf1 ..." passes and any other file is turned
  // down.
  if (!ctx.ReadAt(1, head, 5) || std::string(head, 5) != "\\rtf1") return false;
  std::string text, plain;
  // The whole buffer becomes the paragraph as it is, braces and control words included, so the
  // plain text is the file's 11 bytes.
  AppendPlainText(text, plain, std::string_view(ctx.Buffer.Chars(), static_cast<size_t>(ctx.Buffer.Count())));
  ctx.CurrentParagraph->Text.SetText(text);
  ctx.CurrentParagraph->PlainText.SetText(plain);
  // Both caret values lie outside a one-paragraph document on purpose, to make the loader clamp
  // them.
  ctx.CaretParagraph = 7;
  ctx.CaretChar = 1000;
  return true;
}
// The exception's message has to reach the 440 box as its first argument.
bool ThrowingReader(TDocLoadContext&) { throw std::runtime_error("group nesting too deep"); }
// Ends its only paragraph and leaves the empty one the final mark opened, as binary readers do.
bool TrailingParagraphReader(TDocLoadContext& ctx) {
  std::string text, plain;
  AppendPlainText(text, plain, "w");
  ctx.CurrentParagraph->Text.SetText(text);
  AppendFormatTag(ctx.CurrentParagraph->Text, tagSpecialChar, scParagraphEnd);
  ctx.CurrentParagraph->UpdatePlainText();
  // Adding after the current paragraph opens the empty paragraph that DropTrailingEmptyParagraph
  // then keeps or removes.
  ctx.CurrentParagraph = ctx.Doc.AddParagraph(ctx.CurrentParagraph);
  DropTrailingEmptyParagraph(ctx);
  return true;
}

TEST_F(DocumentLoad, RegisteredReadersRunAndTheirExceptionsBecomeMessage440) {
  // The real readers are saved and registered again at the end, so the later tests in this file
  // run the real RTF and Write readers.
  TDocReader saved = FindDocReader(dfRTF);
  RegisterDocReader(dfRTF, &FakeRtfReader);
  {
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsWholeDocument, true);
    services_.SaveCaretPos = [] { return true; };
    // The fake reader asks for paragraph 7, char 1000. With one paragraph of 11 plain characters
    // this becomes paragraph 0, char 11, checked below.
    ASSERT_TRUE(Load(doc, File("a.rtf", "{\\rtf1 abc}")));
    EXPECT_EQ(PlainTexts(doc), (std::vector<std::string>{"{\\rtf1 abc}|"}));
    // The caret from the file is clamped to the document.
    EXPECT_EQ(opts_.CaretParagraph, 0);
    EXPECT_EQ(opts_.CaretChar, 11);
  }
  RegisterDocReader(dfRTF, &ThrowingReader);
  {
    dialogs_.Clear();
    TDocument doc(TDocumentKind::Headless);
    EXPECT_FALSE(Load(doc, File("b.rtf", "{\\rtf1 abc}")));
    ASSERT_EQ(dialogs_.Numbers(), std::vector<int32_t>{440});
    EXPECT_NE(dialogs_.Boxes[0].Args[0].find("group nesting too deep"), std::string::npos);
    // From memory the failure is silent.
    dialogs_.Clear();
    TDocument mem(TDocumentKind::Headless);
    static const char rtf[] = "{\\rtf1 abc}";
    TDocOpeningOptions o;
    o.FromMemory = true;
    o.Data = rtf;
    // sizeof counts the terminating zero, so subtracting one passes the same 11 bytes the file
    // held.
    o.DataSize = sizeof rtf - 1;
    o.Format = codings_.DocFormatAutodetect();
    // The same bytes and the same thrown reader as the file above, but loading from memory reports
    // nothing and only returns false.
    EXPECT_FALSE(LoadDocument(mem, o, services_));
    EXPECT_TRUE(dialogs_.Boxes.empty());
  }
  RegisterDocReader(dfRTF, saved);

  TDocReader savedWrite = FindDocReader(dfWrite);
  RegisterDocReader(dfWrite, &TrailingParagraphReader);
  for (bool whole : {true, false}) {
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsWholeDocument, whole);
    // 256 bytes is a multiple of 128, so the header is detected as Write and the replaced Write
    // reader runs.
    ASSERT_TRUE(Load(doc, File("w.wri", WriteFile(256))));
    // Read whole, the empty paragraph after the final mark is dropped; otherwise it stays open. In
    // both cases only the one ended paragraph is counted.
    const std::vector<std::string> want = whole ? std::vector<std::string>{"w|"} : std::vector<std::string>{"w|", ""};
    EXPECT_EQ(PlainTexts(doc), want);
    EXPECT_EQ(opts_.ParagraphCount, 1);
  }
  RegisterDocReader(dfWrite, savedWrite);
}

TEST_F(DocumentLoad, AFormatThatFailsItsSignatureIsQuestionedWith260) {
  const std::string path = File("t.txt", "just text");
  {
    // Forcing RTF on plain words fails the signature and asks 260 with the path and the format's
    // description. Yes opens the file as ANSI text.
    dialogs_.Answers = {TMsgAnswer::Yes};
    TDocument doc(TDocumentKind::Headless);
    ASSERT_TRUE(Load(doc, path, dfRTF));
    EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{260});
    EXPECT_EQ(dialogs_.Boxes[0].Args, (std::vector<std::string>{path, codings_.GetFormat(dfRTF).Description}));
    EXPECT_EQ(doc.Format, dfAnsiText);
  }
  {
    dialogs_.Clear();
    dialogs_.Answers = {TMsgAnswer::No};
    TDocument doc(TDocumentKind::Headless);
    EXPECT_FALSE(Load(doc, path, dfRTF));
    // On a refusal the loader writes -1 back as the format, both after No and when the question is
    // suppressed.
    EXPECT_EQ(opts_.Format, -1);
  }
  {
    dialogs_.Clear();
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsNoFormatQuestion, true);
    EXPECT_FALSE(Load(doc, path, dfRTF));
    EXPECT_TRUE(dialogs_.Boxes.empty());
    EXPECT_EQ(opts_.Format, -1);
  }
  {
    // The confirmation: a choice that fails its check is questioned; Yes detects and asks again.
    dialogs_.Clear();
    dialogs_.Answers = {TMsgAnswer::Yes};
    std::vector<int> offered;
    std::vector<int> choices = {dfWrite, dfAnsiText};
    services_.ConfirmAutodetect = [] { return true; };
    // The n-th call returns choices[n-1]. The first pick, Write, fails its check on "just text"
    // and brings 260. The one Yes answer detects again and asks a second time, and that call
    // returns ANSI text.
    services_.ConfirmFormat = [&](const TFormatConfirmation& c) {
      offered.push_back(c.DetectedFormat);
      int pick = choices[offered.size() - 1];
      return pick;
    };
    // A windowed document, because headless ones skip ConfirmFormat, as checked just below.
    TDocument doc(TDocumentKind::Windowed);
    ASSERT_TRUE(Load(doc, path));
    EXPECT_EQ(offered, (std::vector<int32_t>{dfAnsiText, dfAnsiText}));
    EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{260});
    // Headless documents are not asked.
    CloseDocumentFile(doc);
    offered.clear();
    TDocument headless(TDocumentKind::Headless);
    ASSERT_TRUE(Load(headless, path));
    EXPECT_TRUE(offered.empty());
  }
}

TEST_F(DocumentLoad, ABinaryFileOpensAsTextOnlyWhenTheUserSaysSo) {
  // The length is given because the header holds zero bytes, and a plain literal would stop at the
  // first of them.
  const std::string zip = File("a.zip", std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + "word/document.xml");
  // The literal is split after "\x7f" because 'E' and 'F' are hex digits and would otherwise be
  // read into the escape. Twelve bytes are kept for the same zero-byte reason as above.
  const std::string fakeRtf = File("b.rtf", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00", 12));
  const struct {
    const char* Name;
    const std::string& Path;
    int Format;  // -1: detected
    std::vector<TMsgAnswer> Answers;
    std::vector<int> Asked;
    bool Read;
  } cases[] = {
      {"detected, No", zip, -1, {TMsgAnswer::No}, {265}, false},
      {"detected, Yes", zip, -1, {TMsgAnswer::Yes}, {265}, true},
      {"a text format chosen", zip, dfAnsiText + 1, {TMsgAnswer::No}, {265}, false},
      {"named as RTF, detected after asking", fakeRtf, dfRTF, {TMsgAnswer::Yes, TMsgAnswer::No}, {260, 265}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dialogs_.Clear();
    dialogs_.Answers.assign(c.Answers.begin(), c.Answers.end());
    TDocument doc(TDocumentKind::Headless);
    EXPECT_EQ(Load(doc, c.Path, c.Format), c.Read);
    EXPECT_EQ(dialogs_.Numbers(), c.Asked);
    if (!dialogs_.Boxes.empty()) {
      // Whichever box came last, 260 or 265, names the file as its first argument.
      EXPECT_EQ(dialogs_.Boxes.back().Args[0], c.Path);
    }
    EXPECT_EQ(opts_.Format, c.Read ? dfAnsiText : -1);
  }
  {
    // Without a question it is refused.
    dialogs_.Clear();
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsNoFormatQuestion, true);
    EXPECT_FALSE(Load(doc, zip));
    EXPECT_TRUE(dialogs_.Boxes.empty());
  }
  {
    // Whoever picks the format seeing the first bytes is not asked again.
    dialogs_.Clear();
    services_.ConfirmAutodetect = [] { return true; };
    // The confirmation callback sees the first bytes, so its choice of text is final and 265 is
    // not shown. The callbacks are cleared afterwards so the memory case below runs without them.
    services_.ConfirmFormat = [](const TFormatConfirmation&) { return dfAnsiText; };
    TDocument doc(TDocumentKind::Windowed);
    EXPECT_TRUE(Load(doc, zip));
    EXPECT_TRUE(dialogs_.Boxes.empty());
    CloseDocumentFile(doc);
    services_.ConfirmAutodetect = nullptr;
    services_.ConfirmFormat = nullptr;
  }
  {
    // Data from memory (a paste) is never questioned.
    dialogs_.Clear();
    static const char bytes[] = "PK\x03\x04\x14\x00\x00\x00";
    TDocument doc(TDocumentKind::Headless);
    TDocOpeningOptions o;
    o.FromMemory = true;
    o.Data = bytes;
    // Eight bytes, the embedded zeros included; only the literal's terminator is dropped.
    o.DataSize = sizeof bytes - 1;
    o.Format = codings_.DocFormatAutodetect();
    EXPECT_TRUE(LoadDocument(doc, o, services_));
    EXPECT_TRUE(dialogs_.Boxes.empty());
  }
}

// Texts in every page, UTF-8, UTF-16 and UTF-32 with and without a mark open without the question;
// files of other kinds that no reader takes are questioned.
TEST_F(DocumentLoad, CorpusTextsOpenWithoutAskingAndOtherFilesAreQuestioned) {
  QM_REQUIRE_CORPUS();
  const fs::path corpus = qmtest::CorpusDir();
  int texts = 0;
  for (const char* folder : {"text-uchardet", "text-cyrillic-derived", "tika/text"}) {
    for (const auto& e : fs::recursive_directory_iterator(corpus / folder)) {
      if (!e.is_regular_file()) continue;
      SCOPED_TRACE(e.path().string());
      dialogs_.Clear();
      TDocument doc(TDocumentKind::Headless);
      EXPECT_TRUE(Load(doc, e.path().string()));
      EXPECT_TRUE(dialogs_.Boxes.empty());
      ++texts;
    }
  }
  // Checking the number of texts keeps a missing or empty corpus folder from letting the loop pass
  // having loaded nothing.
  EXPECT_GT(texts, 200);
  for (const char* file : {"tika/doc/testWordPerfect_42.doc", "tika/images/testGIF.gif", "tika/images/testPCX.pcx",
                           "pngsuite/PngSuite.png"}) {
    SCOPED_TRACE(file);
    dialogs_.Clear();
    TDocument doc(TDocumentKind::Headless);
    EXPECT_FALSE(Load(doc, (corpus / file).string()));
    // Each of these loads is refused with exactly one 265, to which the scripted dialogs give
    // None.
    EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{265});
  }
  // Documents of the Word versions before compound files are no text: the Word reader says which
  // version it does not read.
  for (const char* file : {"poi/doc/word2.doc", "libwps-reference/doc/works3-export-winword2-various.doc"}) {
    SCOPED_TRACE(file);
    dialogs_.Clear();
    TDocument doc(TDocumentKind::Headless);
    EXPECT_FALSE(Load(doc, (corpus / file).string()));
    ASSERT_EQ(dialogs_.Numbers(), std::vector<int32_t>{440});
    EXPECT_NE(dialogs_.Boxes[0].Args[0].find("Word for Windows 2.0, a Word version this program does not read"),
              std::string::npos)
        << dialogs_.Boxes[0].Args[0];
  }
}

TEST_F(DocumentLoad, LineEndsMakeParagraphsAndBlankLinesStay) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> pars;
    int chars;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\nthree\r\n", {"one|", "two|", "three|", "|"}, 11},
      {"LF", "one\ntwo\nthree", {"one|", "two|", "three|"}, 11},
      {"CR", "one\rtwo", {"one|", "two|"}, 6},
      {"LF CR is one end", "one\n\rtwo", {"one|", "two|"}, 6},
      {"mixed", "a\r\nb\nc\rd\n\re", {"a|", "b|", "c|", "d|", "e|"}, 5},
      {"blank line, LF", "a\n\nb", {"a|", "|", "b|"}, 2},
      {"blank line, CR LF", "a\r\n\r\nb", {"a|", "|", "b|"}, 2},
      {"blank line, CR", "a\r\rb", {"a|", "|", "b|"}, 2},
      {"CR CR LF is two ends", "a\r\r\nb", {"a|", "|", "b|"}, 2},
      {"control codes", std::string("x\ty\x0cz\x07\x96w\0q", 10),
       {std::string("x\x05y\x04z\x0bwq|")}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsWholeDocument, true);
    ASSERT_TRUE(Load(doc, File("lines.txt", c.text)));
    EXPECT_EQ(PlainTexts(doc), c.pars);
    // Read whole, every paragraph is counted, the empty one after a final line end included.
    EXPECT_EQ(opts_.ParagraphCount, static_cast<int>(c.pars.size()));
    EXPECT_EQ(opts_.CharCount, c.chars);
  }
  // Special characters are tags in the text, never raw control bytes.
  TDocument doc(TDocumentKind::Headless);
  ASSERT_TRUE(Load(doc, File("tab.txt", "a\tb")));
  const TFlexibleString& t = doc.GetParagraph(0)->Text;
  // Byte 0 is 'a', so a full tag has to fit from offset 1.
  ASSERT_GE(t.GetLength(), 1 + FormatTagSize);
  TFormatTag tag = TFormatTag::Read(t.Bytes() + 1);
  EXPECT_EQ(tag.Kind, tagSpecialChar);
  EXPECT_EQ(tag.Value, scTab);
  // Not read whole (text for insertion): the open last paragraph is not counted.
  EXPECT_EQ(opts_.ParagraphCount, 0);
}

TEST_F(DocumentLoad, ParagraphsAcrossManyBlocksAreReadWhole) {
  std::string text;
  // Over 196,708 bytes, with every third line ended by CR LF, so lines and line-end pairs fall
  // across the 65,536-byte marks. SplitTextIntoParagraphs is the reference the loaded paragraphs
  // are compared with.
  for (int i = 0; text.size() < 3 * 65536 + 100; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
  TDocument doc(TDocumentKind::Headless);
  doc.SetState(dsWholeDocument, true);
  ASSERT_TRUE(Load(doc, File("big.txt", text)));
  std::vector<std::string> want;
  for (const std::string& p : SplitTextIntoParagraphs(text)) want.push_back(p + "|");
  EXPECT_EQ(PlainTexts(doc), want);
}

TEST_F(DocumentLoad, AnEmptyFileOpensAsAnEmptyDocument) {
  TDocument doc(TDocumentKind::Windowed);
  ASSERT_TRUE(Load(doc, File("empty.txt", "")));
  // An empty file still gives one ended paragraph: 0 characters and 1 paragraph, with no question
  // asked.
  EXPECT_EQ(PlainTexts(doc), std::vector<std::string>{"|"});
  EXPECT_EQ(doc.Format, dfAnsiText);
  EXPECT_EQ(opts_.CharCount, 0);
  EXPECT_EQ(opts_.ParagraphCount, 1);
  EXPECT_TRUE(dialogs_.Boxes.empty());
  // A windowed document keeps caret tracking and a view after loading.
  EXPECT_TRUE(doc.HasState(dsCaretTracking));
  EXPECT_FALSE(doc.HasState(dsNoView));
}

TEST_F(DocumentLoad, AMissingFileAsksToRetryAndFails) {
  // Retry tries the open again and meets 211 a second time; Cancel then makes the load fail.
  dialogs_.Answers = {TMsgAnswer::Retry, TMsgAnswer::Cancel};
  TDocument doc(TDocumentKind::Headless);
  EXPECT_FALSE(Load(doc, dir_ + "/nowhere.txt"));
  // "Cannot open file" with the system's reason, Retry and Cancel.
  EXPECT_EQ(dialogs_.Numbers(), (std::vector<int32_t>{211, 211}));
  ASSERT_EQ(dialogs_.Boxes.size(), 2u);
  // The second argument is the system's text for the missing file.
  EXPECT_EQ(dialogs_.Boxes[0].Args, (std::vector<std::string>{dir_ + "/nowhere.txt", "No such file or directory"}));
  EXPECT_EQ(dialogs_.Boxes[0].Buttons, TMsgButtons::RetryCancel);
  // A failed open leaves the document without a file handle.
  EXPECT_FALSE(doc.FileHandle);
  // A folder or a pipe is no document either, and a pipe must not hang the open.
  for (const std::string& path : {dir_, dir_ + "/pipe"}) {
    if (path != dir_) {
      // The directory is tried first, then a FIFO with no writer, which a blocking open for
      // reading would wait on.
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    dialogs_.Clear();
    EXPECT_FALSE(Load(doc, path));
    EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{211});
  }
}

TEST_F(DocumentLoad, TheFileStaysOpenAndAnotherHolderGetsACopy) {
  const std::string path = File("shared.txt", "shared words\n");
  TDocument first(TDocumentKind::Headless);
  ASSERT_TRUE(Load(first, path));
  ASSERT_TRUE(first.FileHandle);
  EXPECT_TRUE(first.FileHandle->IsOpen());
  // 13 is the byte count of "shared words\n".
  EXPECT_EQ(first.FileHandle->Size, 13);
  EXPECT_EQ(first.FileName, path);
  EXPECT_FALSE(first.HasState(dsOpenedAsCopy));

  // Cancel on message 220, an error box that asks Yes or Cancel, fails.
  {
    TDocument second(TDocumentKind::Headless);
    // With no answer queued the dialogs give None, which is taken as Cancel on 220.
    EXPECT_FALSE(Load(second, path));
    EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{220});
    EXPECT_EQ(dialogs_.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(dialogs_.Boxes[0].Buttons, TMsgButtons::YesCancel);
  }
  // Yes reads a temporary copy, deleted afterwards; the document is not bound to the file.
  std::vector<std::string> copies;
  // Copies go to copy0, copy1 and so on in the test folder, so the test can check afterwards that
  // the loader deleted the copy.
  services_.MakeTempCopy = [&](const std::string& from) {
    std::string to = dir_ + "/copy" + std::to_string(copies.size());
    WriteWhole(to, ReadWhole(from));
    copies.push_back(to);
    return to;
  };
  {
    dialogs_.Clear();
    dialogs_.Answers = {TMsgAnswer::Yes};
    TDocument second(TDocumentKind::Headless);
    ASSERT_TRUE(Load(second, path));
    EXPECT_EQ(PlainTexts(second)[0], "shared words|");
    EXPECT_TRUE(second.HasState(dsOpenedAsCopy));
    ASSERT_TRUE(second.FileHandle);
    // A document read from a copy keeps a handle that is closed and has size 0, and it is not
    // bound to the original file.
    EXPECT_FALSE(second.FileHandle->IsOpen());
    EXPECT_EQ(second.FileHandle->Size, 0);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(fs::exists(copies[0]));
  }
  // A failed copy asks with message 520.
  {
    dialogs_.Clear();
    dialogs_.Answers = {TMsgAnswer::Yes, TMsgAnswer::Cancel};
    // An empty path stands for a failed copy. Yes on 220 then brings 520, and Cancel there fails
    // the load.
    services_.MakeTempCopy = [](const std::string&) { return std::string(); };
    TDocument second(TDocumentKind::Headless);
    EXPECT_FALSE(Load(second, path));
    EXPECT_EQ(dialogs_.Numbers(), (std::vector<int32_t>{220, 520}));
  }
  // The program's own copier, without asking when the document says so.
  {
    dialogs_.Clear();
    // Without a MakeTempCopy service the loader uses its own copier, and dsNoCopyQuestion skips
    // 220.
    services_.MakeTempCopy = nullptr;
    TDocument second(TDocumentKind::Headless);
    second.SetState(dsNoCopyQuestion, true);
    ASSERT_TRUE(Load(second, path));
    EXPECT_TRUE(dialogs_.Boxes.empty());
    EXPECT_EQ(PlainTexts(second)[0], "shared words|");
  }
  // Once the first document closes its file, the next one gets the file itself.
  CloseDocumentFile(first);
  TDocument third(TDocumentKind::Headless);
  ASSERT_TRUE(Load(third, path));
  EXPECT_FALSE(third.HasState(dsOpenedAsCopy));
  EXPECT_TRUE(third.FileHandle->IsOpen());
}

TEST_F(DocumentLoad, SavingMovesTheLockToTheNewFile) {
  const std::string path = File("saved.txt", "old words\n");
  TDocument doc(TDocumentKind::Headless);
  ASSERT_TRUE(Load(doc, path));
  ASSERT_TRUE(doc.FileHandle->IsOpen());
  TDocSavingOptions o;
  o.Format = dfAnsiText;
  o.Range = WholeDocumentRange(doc);
  // Writing returns 0 here, and the handle is still open afterwards.
  ASSERT_EQ(WriteDocument(doc, o), 0);
  ASSERT_TRUE(doc.FileHandle->IsOpen());
  struct stat held {}, now {};
  ASSERT_EQ(::fstat(doc.FileHandle->Fd, &held), 0);
  ASSERT_EQ(::stat(path.c_str(), &now), 0);
  // The same inode for the held descriptor and for the path shows that the handle now refers to
  // the newly written file, and the size matches it.
  EXPECT_EQ(held.st_ino, now.st_ino);
  EXPECT_EQ(doc.FileHandle->Size, now.st_size);
  // So another document still cannot take the file.
  TDocument second(TDocumentKind::Headless);
  EXPECT_FALSE(Load(second, path));
  EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{220});
}

TEST_F(DocumentLoad, AWriteProtectedFileOpensReadOnlyAndIsClosedAtOnce) {
  const std::string path = File("ro.txt", "read me");
  // The fake file system lasts until the end of this scope and reports the path as
  // write-protected.
  sysfiles::TScopedFakeFileSystem fake;
  fake.Fs.ReadOnlyPaths.insert(path);
  TDocument doc(TDocumentKind::Headless);
  ASSERT_TRUE(Load(doc, path));
  EXPECT_TRUE(doc.HasState(dsReadOnly));
  ASSERT_TRUE(doc.FileHandle);
  // The document is marked read-only and its handle is closed at once, not kept open.
  EXPECT_FALSE(doc.FileHandle->IsOpen());
}

TEST_F(DocumentLoad, AFileOnRemovableMediaIsClosedAtOnce) {
  services_.IsRemovable = [](const std::string&) { return true; };
  TDocument doc(TDocumentKind::Headless);
  ASSERT_TRUE(Load(doc, File("usb.txt", "x")));
  EXPECT_FALSE(doc.FileHandle->IsOpen());
  // The handle is closed for removable media but keeps the file's size of 1 byte.
  EXPECT_EQ(doc.FileHandle->Size, 1);
}

TEST_F(DocumentLoad, ADamagedOrMissingCodingsFileLeavesAnsiAndOem) {
  // 26 bytes with zero and 0xFF among them. Neither this nor the missing path may add codings, so
  // the two built-in ones are all that remain.
  const std::string damaged = File("Codings.qcc", std::string("\x00\xff[Header\nCodingCount=zz\n\x01", 26));
  // The Cyrillic words in DOS page 866, the OEM page of the manager below.
  const std::string oemText = codepage::FromUtf8("Привет, мир", 866);
  for (const std::string& table : {dir_ + "/missing.qcc", damaged}) {
    SCOPED_TRACE(table);
    TCodingManager m(1251, 866);
    m.LoadCodings({table});
    ASSERT_EQ(m.CodingCount(), 2);
    services_.Codings = &m;
    // Detection has no weights to go by and gives ANSI; asking for DOS text converts every byte,
    // the first block included.
    TDocument detected(TDocumentKind::Headless);
    // Options filled by hand so the DOS load below reuses the same file name and changes only the
    // format.
    opts_ = TDocOpeningOptions{};
    opts_.FileName = File("dos.txt", oemText);
    opts_.Format = m.DocFormatAutodetect();
    ASSERT_TRUE(LoadDocument(detected, opts_, services_));
    EXPECT_EQ(detected.Format, dfAnsiText);
    // The file is closed before the second load so it is not found held by another document.
    CloseDocumentFile(detected);
    TDocument dos(TDocumentKind::Headless);
    // Coding 1 converts from OEM 866 into the ANSI 1251 page, so reading the result as 1251 gives
    // back the words.
    opts_.Format = TCodingManager::CodingToFormat(1);
    ASSERT_TRUE(LoadDocument(dos, opts_, services_));
    // Both pages are one byte a letter, so the converted words are exactly oemText.size() bytes
    // long and substr cuts off whatever follows them, such as the paragraph end.
    EXPECT_EQ(codepage::ToUtf8(std::string(dos.GetParagraph(0)->PlainText.View()).substr(0, oemText.size()), 1251),
              "Привет, мир");
    // The same from memory: the caller's bytes stay as they were.
    TDocument mem(TDocumentKind::Headless);
    TDocOpeningOptions o;
    o.FromMemory = true;
    o.Data = oemText.data();
    o.DataSize = static_cast<int64_t>(oemText.size());
    o.Format = TCodingManager::CodingToFormat(1);
    ASSERT_TRUE(LoadDocument(mem, o, services_));
    EXPECT_EQ(codepage::ToUtf8(std::string(mem.GetParagraph(0)->PlainText.View()), 1251), "Привет, мир");
    // The caller's buffer still holds the 866 bytes, so the conversion worked on its own copy.
    EXPECT_EQ(oemText, codepage::FromUtf8("Привет, мир", 866));
  }
}

TEST_F(DocumentLoad, ATemplateGivesTheStartFormatAndItsLanguage) {
  auto templ = std::make_shared<TDocument>(TDocumentKind::Headless);
  templ->DefaultLanguageCoding = 0x0419;
  templ->DefaultLanguage = 0x0407;  // the RTF default language is not what typed text takes
  TParagraph* p = templ->GetParagraph(0);
  AppendFormatTag(p->Text, tagBold, 1);
  AppendFormatTag(p->Text, tagSpecialChar, scParagraphEnd);
  p->UpdatePlainText();
  p->Format[paAlignment] = 2;
  int asked = -1;
  // Records the format the loader asks a template for: ANSI text for a detected text file.
  services_.LoadTemplate = [&](int format) {
    asked = format;
    return templ;
  };
  TDocument doc(TDocumentKind::Headless);
  ASSERT_TRUE(Load(doc, File("t.txt", "a\nb")));
  EXPECT_EQ(asked, dfAnsiText);
  // The template's language coding is copied over, while DefaultLanguage becomes 0.
  EXPECT_EQ(doc.DefaultLanguageCoding, 0x0419);
  EXPECT_EQ(doc.DefaultLanguage, 0);
  for (int i = 0; i < 2; ++i) {
    TParagraph* par = doc.GetParagraph(i);
    EXPECT_EQ(par->Format[paAlignment], 2);
    TCharFormatAttrs f;
    par->GetStartFormat(f);
    // Both paragraphs take the alignment of the template's paragraph and its start format (bold),
    // with the language set from DefaultLanguageCoding.
    EXPECT_EQ(f[caBold], 1);
    EXPECT_EQ(f[caLanguage], 0x0419);
  }
}

// A paragraph's characters in UTF-8 (without its end), each run read in its font's page; dashes
// and tabs as the bytes a text file has for them.
std::string LettersOf(const TParagraph& p, int ansi) {
  TLetterPlacer pages(ansi);
  // Runs start in the page of the default font, until a font tag changes it.
  int32_t page = pages.CodePageOfFont(DefaultCharFormat[caFont]);
  std::string s;
  const uint8_t* t = p.Text.Bytes();
  const int32_t n = p.Text.GetLength();
  for (int32_t k = 0; k < n;) {
    // Tags begin with a zero byte. A zero too close to the end to hold a whole tag is converted as
    // an ordinary byte.
    if (t[k] == 0 && k + FormatTagSize <= n) {
      const TFormatTag tag = TFormatTag::Read(t + k);
      if (tag.Kind == caFont) page = pages.CodePageOfFont(tag.Value);
      if (tag.Kind == tagSpecialChar)
        s += tag.Value == scTab ? "\t" : tag.Value == scEnDash ? "\u2013" : tag.Value == scEmDash ? "\u2014" : "";
      k += FormatTagSize;
      continue;
    }
    // Each byte is converted alone in the current font's page, which holds because these pages use
    // one byte a letter.
    s += codepage::ToUtf8(std::string(1, static_cast<char>(t[k++])), page);
  }
  return s;
}

// The labelled samples load with the coding detected, and keep their letters: on their own
// system page without a font manager, as before, and on the Western page with one, where the
// letters go into their page's charset.
TEST_F(DocumentLoad, CorpusSamplesLoadWithTheDetectedCoding) {
  QM_REQUIRE_CORPUS();
  const std::string table = samples::ShippedCodingsPath();
  struct Group {
    const char* name;
    int ansi;
    std::vector<std::string> folders;
    std::map<std::string, std::string> labels;
  } groups[] = {
      {"Cyrillic",
       1251,
       {"text-cyrillic-derived", "text-uchardet/ru", "text-uchardet/uk", "text-uchardet/be", "text-uchardet/bg",
        "text-uchardet/mk", "text-uchardet/sr"},
       {{"windows-1251", "Windows Cyrillic (1251)"},
        {"cp1251", "Windows Cyrillic (1251)"},
        {"koi8-r", "KOI8-R"},
        {"koi8-u", "KOI8-U"},
        {"ibm866", "DOS Cyrillic (866)"},
        {"cp866", "DOS Cyrillic (866)"},
        {"cp866-crlf", "DOS Cyrillic (866)"},
        {"iso-8859-5", "ISO-8859-5 Cyrillic"},
        {"mac-cyrillic", "Mac Cyrillic"},
        {"maccyrillic", "Mac Cyrillic"},
        {"ibm855", "DOS Cyrillic (855)"},
        {"cp855", "DOS Cyrillic (855)"}}},
      {"Central European",
       1250,
       {"text-uchardet/cs", "text-uchardet/hu", "text-uchardet/pl", "text-uchardet/sk", "text-uchardet/sl",
        "text-uchardet/hr", "text-uchardet/ro"},
       {{"windows-1250", "Windows Central European (1250)"},
        {"iso-8859-2", "ISO-8859-2 Central European"},
        {"ibm852", "DOS Central European (852)"}}},
  };
  TFakeFontBackend backend;
  // Each group runs twice: on its own ANSI page with no font manager, then on 1252 with a font
  // manager over a fake backend.
  for (const auto& g : groups) for (const int ansi : {g.ansi, 1252}) {
    std::unique_ptr<TFontManager> fonts;
    if (ansi == 1252) fonts = std::make_unique<TFontManager>(backend, charsets::ANSI_CHARSET);
    TFontManager* const savedFonts = FontManager;
    // The global FontManager is swapped for the run and restored after the corpus walk.
    FontManager = fonts.get();
    TCodingManager m(ansi, 437);
    m.LoadCodings({table});
    ASSERT_TRUE(m.CodingFileLoaded());
    services_.Codings = &m;
    int total = 0, matched = 0, textMatched = 0;
    std::string misses;
    samples::ForEachLabelledText(qmtest::CorpusDir(), g.folders, g.labels,
                                 [&](const fs::path& path, const std::string& label, const std::string& labelled) {
      TDocument doc(TDocumentKind::Headless);
      doc.SetState(dsWholeDocument, true);
      ASSERT_TRUE(Load(doc, path.string())) << path;
      ++total;
      // A format that is no coding gives a negative index and is reported as "?".
      const int coding = TCodingManager::FormatToCoding(doc.Format);
      const std::string got = coding >= 0 ? m.GetCoding(coding).Name : "?";
      if (got != labelled) {
        misses += "\n  " + fs::relative(path, qmtest::CorpusDir()).string() + " -> " + got;
        // A sample detected with another coding is listed as a miss and its text is not compared.
        return;
      }
      ++matched;
      // The document's text is the sample's text in the ANSI page: compare with the sample
      // itself, converted by the system's tables.
      const std::string source = ReadWhole(path.string());
      std::string docText;
      for (int i = 0; i < doc.GetParagraphCount(); ++i) {
        docText += LettersOf(*doc.GetParagraph(i), ansi);
        if (i + 1 < doc.GetParagraphCount()) docText += "\n";
      }
      // The page of the conversion tables comes from the label, and the first match wins: for
      // example, "cp866-crlf" gives 866, and a label matching none gives 0.
      int page = label.find("koi8-r") != std::string::npos   ? codepage::CP_KOI8_R
                 : label.find("koi8-u") != std::string::npos ? codepage::CP_KOI8_U
                 : label.find("866") != std::string::npos    ? 866
                 : label.find("855") != std::string::npos    ? 855
                 : label.find("mac") != std::string::npos    ? 10007
                 : label.find("8859-5") != std::string::npos ? 28595
                 : label.find("8859-2") != std::string::npos ? 28592
                 : label.find("852") != std::string::npos    ? 852
                 : label.find("1251") != std::string::npos   ? 1251
                 : label.find("1250") != std::string::npos   ? 1250
                                                             : 0;
      if (page == 0 || !codepage::CanConvert(page)) {
        ++textMatched;  // no system table for this page here; the coding test covers it
        return;
      }
      std::string want;
      // The expected text is the decoded sample split as the loader splits it, with paragraphs
      // joined by "\n" like docText and the last newline removed.
      for (const std::string& p : SplitTextIntoParagraphs(codepage::ToUtf8(source, page))) want += p + "\n";
      want.pop_back();
      if (docText == want)
        ++textMatched;
      else
        misses += "\n  text differs: " + path.string();
    });
    FontManager = savedFonts;
    std::cout << g.name << " on page " << ansi << ": " << matched << " of " << total << " loaded with the labelled coding; " << textMatched
              << " with the expected text" << misses << "\n";
    ASSERT_GT(total, 10);
    // Up to three misdetected samples a group and page are tolerated, but every sample detected
    // correctly must also keep its text.
    EXPECT_GE(matched, total - 3) << misses;
    EXPECT_EQ(textMatched, matched) << misses;
  }
}

TEST_F(DocumentLoad, RtfFilesLoadThroughTheReaderAndDamageIsReportedOnce) {
  {
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsWholeDocument, true);
    ASSERT_TRUE(Load(doc, File("a.rtf", "{\\rtf1\\ansi First\\par Second\\par }")));
    EXPECT_EQ(PlainTexts(doc), (std::vector<std::string>{"First|", "Second|"}));
    EXPECT_TRUE(dialogs_.Boxes.empty());
  }
  // The characters of the text, counted once whether or not its last paragraph is ended.
  for (const auto& [rtf, chars] : {std::pair{"{\\rtf1 abc}", 3}, {"{\\rtf1 abc\\par}", 3}, {"{\\rtf1 a\\par bc}", 3}}) {
    SCOPED_TRACE(rtf);
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsWholeDocument, true);
    ASSERT_TRUE(Load(doc, File("n.rtf", rtf)));
    EXPECT_EQ(opts_.CharCount, chars);
  }
  {
    dialogs_.Clear();
    TDocument doc(TDocumentKind::Headless);
    // A file cut short still loads, keeps what was read and is marked dsDataLost, with a single
    // 440 naming the file.
    EXPECT_TRUE(Load(doc, File("cut.rtf", "{\\rtf1\\ansi {\\b cut short")));  // what was read is kept
    EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{440});
    ASSERT_FALSE(dialogs_.Boxes.empty());
    EXPECT_EQ(dialogs_.Boxes[0].Args[1], dir_ + "/cut.rtf");
    // The reason stands on its own lines: the box breaks the text rather than showing "||".
    EXPECT_EQ(dialogs_.Boxes[0].Text.find("||"), std::string::npos) << dialogs_.Boxes[0].Text;
    EXPECT_TRUE(doc.HasState(dsDataLost));
    EXPECT_NE(doc.GetParagraph(0)->PlainText.View().find("cut short"), std::string::npos);
  }
  {
    // Cut inside its first picture, before any text: nothing was read, and no document is made.
    dialogs_.Clear();
    TDocument doc(TDocumentKind::Headless);
    // Cut inside the picture before any text, the load returns false.
    EXPECT_FALSE(Load(doc, File("cutpict.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\pict\\pngblip 89504e47")));
    EXPECT_EQ(dialogs_.Numbers(), std::vector<int32_t>{440});
  }
}

// Heap in use, large blocks included, and the huge pages of the documents' bulk beside it.
int64_t HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  // mallinfo2's bytes in use plus its mmapped blocks, plus what the bulk allocator has mapped, so
  // the difference across a load covers all three.
  return int64_t(mi.uordblks) + int64_t(mi.hblkhd) + int64_t(bulkmem::GetMappedBytes());
}

TEST_F(DocumentLoad, EmptyParagraphsShareOneFormatAndTakeAtMost64BytesEach) {
  // Enough that the chunks the paragraphs are carved from are filled but for the last; without
  // the heap's figures a few serve as well.
  const int Count = bulkmem::UnderAddressSanitizer ? 5000 : 300000;
  struct Case {
    const char* name;
    std::string head, body, tail;
  };
  const Case cases[] = {
      {"pars.rtf", "{\\rtf1\\ansi ", "\\par", "}"},
      {"lf.txt", "", "\n", ""},
      {"crlf.txt", "", "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.head;
    for (int i = 0; i < Count; ++i) bytes += c.body;
    bytes += c.tail;
    const std::string path = File(c.name, bytes);
    const auto fileSize = int64_t(bytes.size());
    bytes = std::string();
    const int64_t before = HeapInUse();
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    ASSERT_TRUE(Load(*doc, path));
    const int64_t used = HeapInUse() - before;
    const int32_t pars = doc->GetParagraphCount();
    ASSERT_GE(pars, Count);
    // One record serves them all, whatever the paragraphs' number.
    EXPECT_GE(doc->GetParagraph(pars / 2)->Format.GetReferenceCount(), uint32_t(Count));
    if (!bulkmem::UnderAddressSanitizer) {  // its allocator keeps its own books
      // At 300,000 paragraphs this allows about 19.2 MB.
      EXPECT_LE(used, int64_t(64) * pars) << double(used) / pars << " bytes a paragraph";
      // Four bytes of RTF a paragraph: no more than 20 times the file.
      if (c.body == "\\par") {
        // The RTF file is 12 + 4 × 300,000 + 1 = 1,200,013 bytes, so at most about 24 MB of heap.
        EXPECT_LE(used, 20 * fileSize);
      }
    }
  }
}

TEST_F(DocumentLoad, AFileOfLineEndsPastTheParagraphMemoryLimitIsRefusedAsOutOfMemory) {
  // About 3,000 paragraphs' worth of memory; the file holds 20,000 empty lines.
  TScopedOverride limit(DocumentEnvironment().ParagraphMemoryLimit, [] { return int64_t(3000) * 300; });
  TDocument doc(TDocumentKind::Headless);
  EXPECT_FALSE(Load(doc, File("lines.txt", std::string(20000, '\n'))));
  ASSERT_EQ(dialogs_.Numbers(), std::vector<int32_t>{440});
  // The refusal's first argument is exactly OutOfMemoryText.
  EXPECT_EQ(dialogs_.Boxes[0].Args[0], OutOfMemoryText);

  // Under the limit the same file loads whole.
  dialogs_.Clear();
  TDocument small(TDocumentKind::Headless);
  EXPECT_TRUE(Load(small, File("few.txt", std::string(2000, '\n'))));
  // 2,000 line ends make 2,000 ended paragraphs plus the open one after the last.
  EXPECT_EQ(small.GetParagraphCount(), 2001);
}

}  // namespace
