// The clipboard manager over an in-memory clipboard: what a copy puts there, what a paste of
// another program's data would insert and does insert, the bad data it refuses, and the exit
// questions. A metafile played into a picture needs the Qt canvas:
// tests/editor/clipboard_metafile_test.cpp.
#include "editor/clipboard_manager.h"

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/streams.h"
#include "document/tags.h"
#include "document/undo.h"
#include "document/view.h"
#include "formats/bitmap.h"
#include "formats/codings.h"
#include "formats/png.h"
#include "editor/clippy_bank.h"
#include "tests/editor_models/clipboard_wiring.h"
#include "tests/editor_models/document_fixture.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

// The source for the copy tests: one Arial font, two paragraphs, and a bold and an italic word in
// the first. Its plain text reads "plain bold italic|second line", so positions 7 and 13 below
// fall inside "bold" and "italic".
const char* const FormattedRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 plain {\\b bold} {\\i italic}\\par second line\\par}";

// Builds a w×h 24-bit bitmap and returns it PNG-encoded as a byte string for a clipboard offer.
// Each pixel is 0x102030 times (x+y)&3, so the colours repeat every four diagonals: (0,0) is 0 and
// (1,2) is 0x306090.
std::string PngBytes(int w, int h) {
  TBitmap b(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, TColorRef(0x102030 * ((x + y) & 3)));
  const std::vector<uint8_t> png = EncodePicturePng(b);
  return std::string(png.begin(), png.end());
}

// A paragraph's letters as UTF-8, each byte read in the page of the font it is in.
std::string LettersOf(const TDocument& doc, int32_t par) {
  const TParagraph& p = *doc.GetParagraph(par);
  const uint8_t* t = p.Text.Bytes();
  const int32_t n = p.Text.GetLength();
  std::string out;
  // Bytes before any font tag are in the default font, so decoding starts from that font's
  // charset.
  int32_t font = DefaultCharFormat[caFont];
  for (int32_t k = 0; k < n;) {
    // A zero byte opens a format tag of FormatTagSize bytes. Only a font tag changes the page for
    // the bytes after it; every tag is skipped and never decoded as a letter.
    if (t[k] == 0) {
      const TFormatTag tag = TFormatTag::Read(t + k);
      if (tag.Kind == caFont) font = tag.Value;
      k += FormatTagSize;
      continue;
    }
    // A DEFAULT_CHARSET font is read as page 1252; any other charset is read in its own code page.
    // So the same byte reads as a different letter in a Cyrillic font than in a Western one.
    const int32_t charset = FontManager->GetFont(font).Charset;
    const int32_t page = charset == charsets::DEFAULT_CHARSET ? 1252 : charsets::CodePageOfCharset(charset);
    // Each byte is converted on its own, one byte per letter.
    out += codepage::ToUtf8(std::string_view(reinterpret_cast<const char*>(t + k), 1), page);
    ++k;
  }
  return out;
}

// The MIME types on the fake clipboard in the order Items() lists them, so tests check both which
// formats a copy wrote and their order.
std::vector<std::string> Types(const TFakeClipboard& clip) {
  std::vector<std::string> types;
  for (const TMimeItem& item : clip.Items()) types.push_back(item.Type);
  return types;
}

// Headless documents with the manager wired into the engine. Message boxes go to TScriptedDialogs,
// which records their message numbers and answers from its Answers list instead of showing
// anything.
struct ClipboardManagerTest : ::testing::Test, THeadlessDocuments, TClipboardWiring {
  // The boxes shown by message number.
  TScriptedDialogs Dialogs;
};

TEST_F(ClipboardManagerTest, ACopiedFormattedRangePastesIntoANewDocumentWithItsTextAndFormats) {
  TDocument* from = FromRtf(FormattedRtf);
  TDocument& source = *from;
  ASSERT_EQ(Text(source), "plain bold italic|second line");
  // Selects from the start of the first paragraph to position 11 of the second, the end of "second
  // line".
  source.SetSelection(0, 0, 1, 11);
  Manager.CopyRange(source, source.Selection, 0);
  // With no flags a copy writes RTF under both RTF types and plain text, and no not-whole-words
  // marker.
  EXPECT_EQ(Types(Clip), (std::vector<std::string>{mime::Rtf, mime::AppRtf, mime::Plain}));
  // Lines end as other programs here end them.
  EXPECT_EQ(*Clip.Data(mime::Plain), "plain bold italic\nsecond line");
  // The copy is marked as this manager's own data, which the exit questions further down depend
  // on.
  EXPECT_TRUE(Clip.HoldsOwnData());

  TDocument* to = FromRtf("{\\rtf1\\ansi }");
  TDocument& target = *to;
  Paste(target);
  EXPECT_EQ(Text(target), "plain bold italic|second line");
  struct Case {
    int32_t Pos, Bold, Italic;
  };
  // Each case reads the format at one position. An unset attribute counts as 0, because an
  // unformatted run may carry no value at all.
  for (const Case c : {Case{0, 0, 0}, Case{7, 1, 0}, Case{13, 0, 1}}) {
    TTextPosition at;
    at.Pos = c.Pos;
    TCharFormatAttrs f;
    target.GetCharFormatAt(at, f);
    EXPECT_EQ(f[caBold] == ValueNotSet ? 0 : f[caBold], c.Bold) << c.Pos;
    EXPECT_EQ(f[caItalic] == ValueNotSet ? 0 : f[caItalic], c.Italic) << c.Pos;
  }
  // The paste is one step of the history.
  target.OperationManager()->Undo();
  // A single Undo empties the document, so the paste was recorded as one operation.
  EXPECT_EQ(Text(target), "");
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(ClipboardManagerTest, TheRtfWeCopyReadsInAnIndependentReaderWithTheSameWords) {
  // The check needs the external reader on the path; without it the test is skipped rather than
  // failed.
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf is not installed";
  TDocument* from = FromRtf(FormattedRtf);
  from->SelectAll();
  Manager.CopyRange(*from, from->Selection, 0);
  const std::string file = qmtest::MakeTempSubdir("unrtf") + "/copy.rtf";
  std::ofstream(file, std::ios::binary) << *Clip.Data(mime::Rtf);
  std::string out;
  // The reader's text output is read in 4096-byte chunks until fread returns 0. If popen fails,
  // out stays empty and every word check below fails.
  if (FILE* p = popen(("unrtf --text '" + file + "' 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  // Only the words are checked, since a plain-text reading keeps no formatting.
  for (const char* word : {"plain", "bold", "italic", "second", "line"})
    EXPECT_NE(out.find(word), std::string::npos) << word << " in:\n" << out;
}

TEST_F(ClipboardManagerTest, APictureFromAnotherProgramPastesAndCopiesBackAsPngWithoutText) {
  TDocument* form = FromRtf("{\\rtf1\\ansi ab\\par}");
  TDocument& doc = *form;
  // Only a PNG, under its literal MIME type, is offered, as another program would offer a picture.
  Clip.Offer({{"image/png", PngBytes(30, 20)}});
  TTextPosition one;
  one.Pos = 1;
  // The caret sits between 'a' and 'b', so the picture goes in at position 1.
  doc.Caret = one;
  Paste(doc);
  // The paragraph now holds 'a', the picture mark and 'b'.
  ASSERT_EQ(ParText(doc, 0).size(), 3u);
  EXPECT_EQ(uint8_t(ParText(doc, 0)[1]), scPicture);
  const TDocObject* picture = doc.GetObjectAt(0, 1);
  ASSERT_TRUE(picture);
  // The picture's width is its 30 pixels converted to twips by the document.
  EXPECT_EQ(picture->Width, doc.LayoutToTwips(30));

  doc.SetSelection(0, 1, 0, 2);
  // Copying the picture alone writes a PNG where text copies write plain text, and
  // crfNotWholeWords adds its marker type last.
  Manager.CopyRange(doc, doc.Selection, crfNotWholeWords);
  EXPECT_EQ(Types(Clip), (std::vector<std::string>{mime::Rtf, mime::AppRtf, mime::Png, mime::NotWholeWordsMarker}));
  // The PNG is a picture again when pasted elsewhere.
  TDocument* other = FromRtf("{\\rtf1\\ansi }");
  // Only the copied PNG is offered again, so the second paste has to decode it; the equal width
  // shows the size survives the round trip.
  Clip.Offer({{mime::Png, *Clip.Data(mime::Png)}});
  Paste(*other);
  ASSERT_TRUE(other->GetObjectAt(0, 0));
  EXPECT_EQ(other->GetObjectAt(0, 0)->Width, doc.LayoutToTwips(30));
}

TEST_F(ClipboardManagerTest, WhatAPasteWouldInsertFollowsTheOffer) {
  const std::string file = qmtest::MakeTempSubdir("offer") + "/a file.txt";
  std::ofstream(file) << "x";
  // The space in the file name is percent-encoded as %20, so FileList has to decode it to match
  // the real path.
  const std::string fileUrl = "file://" + std::string(file).replace(file.find(' '), 1, "%20");
  struct Case {
    const char* Name;
    std::vector<TMimeItem> Offer;
    TPasteKind Kind;
    int32_t Preferred;
    bool Files;
  };
  // RTF wins over plain text even when offered after it. A picture wins only when offered before
  // text. Local files set cfHDrop and take precedence over their path as text, while a web address
  // falls back to text. Whenever the kind is pkNone, the preferred format reads cfEnhMetafile.
  const Case cases[] = {
      {"rtf after text still wins", {{mime::Plain, "t"}, {mime::Rtf, "{\\rtf1 t}"}}, pkRTF, cfRichText, false},
      {"application/rtf", {{mime::AppRtf, "{\\rtf1 t}"}}, pkRTF, cfRichText, false},
      {"plain text", {{"text/plain;charset=utf-8", "t"}}, pkText, cfUnicodeText, false},
      {"picture before text", {{"image/bmp", "b"}, {mime::Plain, "t"}}, pkPicture, cfBitmap, false},
      {"text before picture", {{mime::Plain, "t"}, {mime::Png, "p"}}, pkText, cfUnicodeText, false},
      // A file manager's drop also gives the path as text: the files are taken, not the text.
      {"local files", {{mime::UriList, fileUrl + "\r\n"}, {mime::Plain, file}}, pkNone, cfEnhMetafile, true},
      {"a web address is no file", {{mime::UriList, "https://example.org/a.txt\r\n"}, {mime::Plain, "u"}}, pkText,
       cfUnicodeText, false},
      {"nothing we read", {{"application/x-unknown", "?"}}, pkNone, cfEnhMetafile, false},
  };
  // Each case opens the clipboard, reads the offer, and closes it before the next offer.
  for (const Case& c : cases) {
    Clip.Offer(c.Offer);
    Manager.Open();
    EXPECT_EQ(Manager.GetPasteKind(), c.Kind) << c.Name;
    EXPECT_EQ(Manager.GetPreferredPasteFormat(), c.Preferred) << c.Name;
    EXPECT_EQ(Manager.HasFormat(cfHDrop), c.Files) << c.Name;
    if (c.Files) {
      EXPECT_EQ(Manager.FileList(), std::vector<std::string>{file}) << c.Name;
    }
    Manager.Close();
  }
}

TEST_F(ClipboardManagerTest, AFileListKeepsOnlyLocalFilesAndDecodesTheirNames) {
  // The list mixes a comment line, an encoded space, a localhost host, another host, an http
  // address, an encoded zero byte and a blank line, with both CRLF and LF endings. Only the first
  // two files are kept.
  Clip.Offer({{mime::UriList,
               "# a comment\r\nfile:///tmp/one%20two.rtf\r\nfile://localhost/tmp/three.png\nfile://elsewhere/tmp/x\r\n"
               "http://example.org/y\r\nfile:///tmp/bad%00name\r\n\r\n"}});
  Manager.Open();
  EXPECT_EQ(Manager.FileList(), (std::vector<std::string>{"/tmp/one two.rtf", "/tmp/three.png"}));
  Manager.Close();
}

TEST_F(ClipboardManagerTest, CyrillicUtf8TextLandsAsCp1251InACyrillicFont) {
  InstallKeyboardTypingEnvironment();
  TDocument* form = FromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 }");
  TDocument& doc = *form;
  const std::string russian = "Привет, мир";
  Clip.Offer({{mime::Plain, russian}});
  Manager.Open();
  // Cyrillic text reports language 0x0419, which the paste then puts on the inserted text.
  EXPECT_EQ(Manager.GetTextLocale(), 0x0419u);
  Manager.Close();
  Paste(doc);
  // The paragraph stores the letters as code page 1251 bytes, one per letter.
  EXPECT_EQ(ParText(doc, 0), codepage::FromUtf8(russian, 1251));
  TTextPosition at;
  at.Pos = 2;
  TCharFormatAttrs f;
  doc.GetCharFormatAt(at, f);
  EXPECT_EQ(f[caLanguage], 0x0419);
  // The inserted text's font has the Russian charset, so those bytes read as Cyrillic.
  EXPECT_EQ(FontManager->GetFont(f[caFont]).Charset, charsets::RUSSIAN_CHARSET);

  // Text the system's page holds keeps the language it is typed in.
  Clip.Offer({{mime::Plain, "plain"}});
  Manager.Open();
  // Text the system page already holds reports 0, so it keeps the language it is typed in.
  EXPECT_EQ(Manager.GetTextLocale(), 0u);
  Manager.Close();
}

TEST_F(ClipboardManagerTest, PastedCharactersNoCodePageHoldsGoInAsQuestionMarksWithABeepAndAStatusMessage) {
  InstallKeyboardTypingEnvironment();
  int beeps = 0;
  std::vector<std::string> status;
  // Beeps and status messages are counted instead of shown.
  TScopedOverride<std::function<void()>> beep(EditEnvironment().MessageBeep, [&] { ++beeps; });
  TScopedOverride<std::function<void(const std::string&)>> bar(ClipboardServices().ShowStatusMessage,
                                                              [&](const std::string& t) { status.push_back(t); });
  // The expected bytes of the two Cyrillic letters in code page 1251.
  const std::string cyrillic = codepage::FromUtf8("\u043f\u0440", 1251);
  auto rtf = [](const std::string& text) { return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 " + text + "}"; };
  struct Case {
    const char* Name;
    TMimeItem Offer;
    std::string Expected;
    bool Told;
  };
  const Case cases[] = {
      {"text with CJK and an emoji", {mime::Plain, "a\u4e2d" "b\U0001F600" "c"}, "a?b?c", true},
      {"Cyrillic text with CJK", {mime::Plain, "\u043f\u0440\u4e2d"}, cyrillic + "?", true},
      {"Cyrillic text alone", {mime::Plain, "\u043f\u0440"}, cyrillic, false},
      {"CJK past the text's end", {mime::Plain, std::string("ab\0\xE4\xB8\xAD", 6)}, "ab", false},
      {"rtf with CJK and an emoji", {mime::Rtf, rtf("a\\u20013?b\\u-10179?\\u-8704?c")}, "a?b??c", true},
      {"rtf with Cyrillic", {mime::Rtf, rtf("\\u1087?\\u1088?")}, cyrillic, false},
  };
  for (const Case& c : cases) {
    TDocument* form = FromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 }");
    beeps = 0;
    status.clear();
    Clip.Offer({c.Offer});
    Paste(*form);
    EXPECT_EQ(ParText(*form, 0), c.Expected) << c.Name;
    EXPECT_EQ(beeps, c.Told ? 1 : 0) << c.Name;
    EXPECT_EQ(status, c.Told ? std::vector<std::string>{LoadMsg(MsgPasteCharsReplaced)} : std::vector<std::string>{})
        << c.Name;
  }
}

TEST_F(ClipboardManagerTest, PastedUnicodeTextGoesInRunByRunEachInACharsetThatHoldsItsLetters) {
  InstallKeyboardTypingEnvironment();
  std::vector<std::string> status;
  TScopedOverride<std::function<void(const std::string&)>> bar(ClipboardServices().ShowStatusMessage,
                                                              [&](const std::string& t) { status.push_back(t); });
  // Two starting documents: an empty one in a Western Arial, and one already holding two Cyrillic
  // letters and a space in a charset 204 font.
  const std::string western = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 }";
  const std::string cyrillic = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\f0 \\u1087?\\u1088? }";
  struct Case {
    const char* Name;
    const std::string& Rtf;
    const char* Offered;
    std::vector<std::string> Pars;  // as the letters read back
    bool Told;
  };
  // Paragraphs are read back through LettersOf, so each run decodes in its own font's page. A
  // match shows each run went into a charset holding its letters, and that CRLF and LF both split
  // paragraphs.
  const Case cases[] = {
      {"German after Cyrillic", cyrillic, "Gr\u00fc\u00dfe aus K\u00f6ln", {"\u043f\u0440 Gr\u00fc\u00dfe aus K\u00f6ln"}, false},
      {"German and Russian", western, "Gr\u00fc\u00dfe \u0438 \u043f\u0440\u0438\u0432\u0435\u0442",
       {"Gr\u00fc\u00dfe \u0438 \u043f\u0440\u0438\u0432\u0435\u0442"}, false},
      {"Greek, Czech and German lines", western, "\u03b1\u03b2\r\n\u0159\u00e4\nok",
       {"\u03b1\u03b2", "\u0159\u00e4", "ok"}, false},
      {"a letter no page holds", western, "Gr\u00fc\u00dfe \u4e2d \u0438", {"Gr\u00fc\u00dfe ? \u0438"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocument* form = FromRtf(c.Rtf);
    TDocument& doc = *form;
    doc.ClearSelection();
    // The caret goes to the end of the first paragraph, so the paste follows the text already
    // there.
    ViewOf(*form).SetCaret(0, int32_t(ParText(doc, 0).size()), 0, TCaretMoveFlags::ClearSelection);
    status.clear();
    Clip.Offer({{mime::Plain, c.Offered}});
    Paste(doc);
    std::vector<std::string> pars;
    for (int32_t p = 0; p < doc.GetParagraphCount(); ++p) pars.push_back(LettersOf(doc, p));
    // A trailing empty paragraph is ignored.
    if (!pars.empty() && pars.back().empty()) pars.pop_back();
    EXPECT_EQ(pars, c.Pars);
    EXPECT_EQ(status, c.Told ? std::vector<std::string>{LoadMsg(MsgPasteCharsReplaced)} : std::vector<std::string>{});
    // The paste is one step, whatever runs it made.
    doc.OperationManager()->Undo();
    // After Undo the Cyrillic document is back to its three bytes and the Western one is empty
    // again.
    EXPECT_EQ(ParText(doc, 0).size(), c.Rtf == cyrillic ? 3u : 0u);
  }
}

TEST_F(ClipboardManagerTest, BadDataInsertsWhatCanBeReadOrNothingAndSaysSo) {
  // The size limit is lowered to 64 KiB so the size cases stay small. Text exactly at the limit
  // goes in, one byte more is refused, and RTF wrapped around 64 KiB of letters is over it.
  Manager.MaxDataBytes = 1 << 16;
  struct Case {
    const char* Name;
    std::vector<TMimeItem> Offer;
    std::string Expected;  // the document's text afterwards
    std::vector<int32_t> Messages;
  };
  // Damaged RTF inserts what was read before the break; data that is not RTF inserts nothing. Both
  // report MsgPastedTextDamaged, and a picture in two formats that neither decodes gives a single
  // message.
  const Case cases[] = {
      {"damaged rtf", {{mime::Rtf, "{\\rtf1\\ansi first\\par second {\\b broken"}}, "first|second broken", {MsgPastedTextDamaged}},
      {"not rtf at all", {{mime::Rtf, std::string("\x00\xff junk", 7)}}, "", {MsgPastedTextDamaged}},
      {"text too large", {{mime::Plain, std::string((1 << 16) + 1, 'x')}}, "", {MsgPasteTooLarge}},
      {"rtf too large", {{mime::Rtf, "{\\rtf1 " + std::string(1 << 16, 'x') + "}"}}, "", {MsgPasteTooLarge}},
      {"text at the limit", {{mime::Plain, std::string(1 << 16, 'y')}}, std::string(1 << 16, 'y'), {}},
      {"undecodable picture", {{mime::Png, "\x89PNG\r\n\x1a\n garbage"}, {mime::Bmp, "BM junk"}}, "",
       {MsgPastePictureUnreadable}},
  };
  for (const Case& c : cases) {
    TDocument* form = FromRtf("{\\rtf1\\ansi }");
    Dialogs.Clear();
    Clip.Offer(c.Offer);
    EXPECT_NO_THROW(Paste(*form)) << c.Name;
    const std::string text = Text(*form);
    // Only the first 40 characters and the length are compared, so a failure at 64 KiB prints a
    // short message.
    EXPECT_EQ(text.substr(0, 40), c.Expected.substr(0, 40)) << c.Name;
    EXPECT_EQ(text.size(), c.Expected.size()) << c.Name;
    EXPECT_EQ(Dialogs.Numbers(), c.Messages) << c.Name;
  }
}

TEST_F(ClipboardManagerTest, ResultsAndBlocksReachTheClipboardThroughTheEngineHooks) {
  ASSERT_TRUE(EditEnvironment().CopyResultText);
  // The result hook writes plain text with the not-whole-words marker and no RTF.
  EXPECT_TRUE(EditEnvironment().CopyResultText("12,5"));
  EXPECT_EQ(Types(Clip), (std::vector<std::string>{mime::Plain, mime::NotWholeWordsMarker}));
  EXPECT_EQ(*Clip.Data(mime::Plain), "12,5");

  TDocument* form = FromRtf("{\\rtf1\\ansi ab\\par cd\\par}");
  // The range runs from its default start to position 2 of the second paragraph.
  TTextRange r;
  r.End.Par = 1;
  r.End.Pos = 2;
  ASSERT_TRUE(EditEnvironment().CopyRangeToClipboard(*form, r, cmRectangular));
  Manager.Open();
  // A cmRectangular copy reads back as rectangular and not as not-whole-words.
  EXPECT_TRUE(Manager.IsRectangular());
  EXPECT_FALSE(Manager.IsNotWholeWords());
  Manager.Close();
  // A clipboard that does not take the data is a failed copy.
  Clip.RefuseNextSet = true;
  // RefuseNextSet rejects one write only, so it is set again before each copy. The engine hook
  // reports the refusal as false, while CopyRange throws.
  EXPECT_FALSE(EditEnvironment().CopyRangeToClipboard(*form, r, 0));
  Clip.RefuseNextSet = true;
  EXPECT_THROW(Manager.CopyRange(*form, r, 0), std::exception);
}

TEST_F(ClipboardManagerTest, ExitQuestionsAskOnlyForOurOwnLargeOrEncryptedData) {
  struct Case {
    const char* Name;
    size_t TextBytes;  // our plain text on the clipboard, its zero counted as the system counts it
    bool Ours;
    int32_t Format;
    TMsgAnswer Answer;
    size_t Asked;
    bool Result;
    bool Cleared;
  };
  // The limit counts the closing zero: 131071 letters pass unasked and 131072 ask. Yes keeps the
  // data, No empties the clipboard, and Cancel stops the exit. Another program's data is never
  // asked about, and encrypted data is asked about at any size.
  const Case cases[] = {
      {"at the limit", 131071, true, dfRTF, TMsgAnswer::Yes, 0, true, false},
      {"one byte more, keep", 131072, true, dfRTF, TMsgAnswer::Yes, 1, true, false},
      {"one byte more, empty", 131072, true, dfRTF, TMsgAnswer::No, 1, true, true},
      {"one byte more, cancel", 131072, true, dfRTF, TMsgAnswer::Cancel, 1, false, false},
      {"another program's", 500000, false, dfRTF, TMsgAnswer::Cancel, 0, true, false},
      {"encrypted, cancel", 10, true, dfEncrypted, TMsgAnswer::Cancel, 1, false, false},
      {"encrypted, empty", 10, true, dfEncrypted, TMsgAnswer::No, 1, true, true},
  };
  for (const Case& c : cases) {
    // Own data is written through the manager; another program's data is offered to the fake
    // clipboard directly.
    if (c.Ours) Manager.SetText(std::string(c.TextBytes, 'a'));
    else Clip.Offer({{mime::Plain, std::string(c.TextBytes, 'a')}});
    Manager.LastCopiedFormat = c.Format;
    Dialogs.Boxes.clear();
    // One scripted answer for the single question a case can raise.
    Dialogs.Answers = {c.Answer};
    EXPECT_EQ(Manager.QueryExit(), c.Result) << c.Name;
    EXPECT_EQ(Dialogs.Boxes.size(), c.Asked) << c.Name;
    EXPECT_EQ(Clip.Items().empty(), c.Cleared) << c.Name;
  }
}

TEST_F(ClipboardManagerTest, ExitOffersToSaveANonEmptyClippyBankOnly) {
  Clip.Clear();
  Dialogs.Answers = {TMsgAnswer::Cancel};
  int shown = 0;
  TScopedOverride show(ClipboardServices().ShowClippyBank, [&](TPiggyBank&) { ++shown; });
  // Creating the bank gives it one empty paragraph, which still counts as empty, so exit asks
  // nothing.
  Manager.GetClippyBank();  // one empty paragraph
  EXPECT_TRUE(Manager.QueryExit());
  EXPECT_TRUE(Dialogs.Boxes.empty());

  TDocument* form = FromRtf("{\\rtf1\\ansi kept\\par}");
  TTextRange r;
  r.End.Pos = 4;
  ASSERT_TRUE(Manager.GetClippyBank().Append(*form, r));
  // A non-empty bank raises MsgClippyBankNotEmpty and shows the bank; the Cancel answer keeps the
  // program open.
  EXPECT_FALSE(Manager.QueryExit());
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MsgClippyBankNotEmpty});
  EXPECT_EQ(shown, 1);
  // Yes saves it; a failed save keeps the program open.
  Dialogs.Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes};
  std::vector<TDocument*> saved;
  TScopedOverride save(ClipboardServices().SaveDocument, [&](TDocument& d) {
    saved.push_back(&d);
    return saved.size() > 1;
  });
  EXPECT_FALSE(Manager.QueryExit());
  EXPECT_TRUE(Manager.QueryExit());
  // Both save attempts were given the bank's own document.
  EXPECT_EQ(saved, (std::vector<TDocument*>{&Manager.GetClippyBank().Document(), &Manager.GetClippyBank().Document()}));
}

}  // namespace
