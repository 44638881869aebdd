/*
 * Tests for splitting plain text into paragraphs at line ends, checked directly on strings,
 * through a two-call splitter, through a load buffer fed from memory, after coding detection, and
 * in a UTF-16 decoder. The splitter calls its callback once for each finished paragraph, and
 * OpenParagraph returns the unfinished tail. Several tests compare the streamed result with
 * SplitTextIntoParagraphs as the reference. The load buffer tests attach a source, call FirstFill,
 * and only then read. The coding test also installs a hook and calls Restart before reading.
 */
#include "formats/text_reader.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "formats/load_buffer.h"

namespace {

using Pars = std::vector<std::string>;

// CR LF and LF CR each count as one line end, while CR CR and LF LF count as two. A trailing line
// end leaves an empty last paragraph, so empty text still gives one paragraph.
TEST(TextReader, LineEndsSplitParagraphs) {
  struct Case {
    const char* name;
    std::string text;
    Pars pars;
  } cases[] = {
      {"three CR LF lines", "a\r\nb\r\nc\r\n", {"a", "b", "c", ""}},
      {"CR LF CR LF keeps the blank line", "a\r\n\r\nb", {"a", "", "b"}},
      {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
      {"LF alone", "a\nb\nc", {"a", "b", "c"}},
      {"LF LF keeps the blank line", "a\n\nb", {"a", "", "b"}},
      {"CR alone", "a\rb", {"a", "b"}},
      {"CR CR keeps the blank line", "a\r\rb", {"a", "", "b"}},
      {"LF CR is one end", "a\n\rb", {"a", "b"}},
      {"LF CR LF is two ends", "a\n\r\nb", {"a", "", "b"}},
      {"mixed", "a\r\nb\nc\rd\n\ne", {"a", "b", "c", "d", "", "e"}},
      {"empty text", "", {""}},
      {"only a line end", "\n", {"", ""}},
      {"control codes stay for the reader", "a\tb\x0c\x07", {"a\tb\x0c\x07"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextIntoParagraphs(c.text), c.pars) << c.name;
}

// Each cut from 0 to the text size is tried, so a two-byte line end is also split across the two
// Feed calls. The open paragraph is appended to match the final element of the reference.
TEST(TextReader, ALineEndSplitBetweenBlocksCountsOnce) {
  for (std::string text : {"ab\r\ncd", "ab\n\rcd", "ab\r\rcd", "ab\n\ncd"}) {
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      Pars got;
      TTextLineSplitter s([&](std::string_view p) { got.emplace_back(p); });
      s.Feed(text.data(), cut);
      s.Feed(text.data() + cut, text.size() - cut);
      got.push_back(s.OpenParagraph());
      EXPECT_EQ(got, SplitTextIntoParagraphs(text)) << cut;
    }
  }
}

// An in-memory source: Read copies at most max bytes starting at pos_ and returns 0 once the data
// is used up.
class VectorSource : public ILoadSource {
 public:
  explicit VectorSource(std::string d) : data_(std::move(d)) {}
  int64_t Read(uint8_t* dest, int64_t max) override {
    int64_t n = std::min<int64_t>(max, static_cast<int64_t>(data_.size()) - pos_);
    std::memcpy(dest, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  bool Seek(int64_t o) override {
    pos_ = o;
    return true;
  }

 private:
  std::string data_;
  int64_t pos_ = 0;
};

TEST(TextReader, ReadsAFileThroughTheLoadBufferAcrossTheBlockEdge) {
  // A CR LF whose CR is the last byte of the first block.
  std::string text(LoadBlockSize - 1, 'x');
  text += "\r\n";
  text += std::string(70000, 'y');
  text += "\n\nz";
  VectorSource src(text);
  TLoadBuffer buf;
  buf.AttachSource(&src, static_cast<int64_t>(text.size()));
  ASSERT_TRUE(buf.FirstFill());
  Pars got;
  TTextLineSplitter s([&](std::string_view p) { got.emplace_back(p); });
  ASSERT_TRUE(ReadTextFromBuffer(buf, s));
  got.push_back(s.OpenParagraph());
  EXPECT_EQ(got, SplitTextIntoParagraphs(text));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].size(), static_cast<size_t>(LoadBlockSize - 1));
  EXPECT_EQ(got[1].size(), 70000u);
}

}  // namespace

#include "formats/codings.h"
#include "formats/document_loading.h"
#include "platform/codepage.h"

namespace {

TEST(TextReader, AFileInAnotherCodingIsDetectedAndArrivesAsAnsi) {
  std::string table;  // 866 -> 1251 for the upper half
  for (int b = 128; b < 256; ++b) {
    bool ok = false;
    // Any upper-half byte with no equivalent in the target coding becomes '?' in the table.
    std::string a = codepage::FromUtf8(codepage::ToUtf8(std::string(1, static_cast<char>(b)), 866), 1251, '?', &ok);
    table += ok ? a : "?";
  }
  TCodingManager m(1251, 866);
  m.LoadCodingsFromText("[Header]\nCodingCount=1\n[Coding1]\nCodingName=DOS\nToAnsi_TransformationTable=\"" + table +
                        "\"\nProbabilitySequence=\"" + codepage::FromUtf8("оеаинтс", 866) + "\"\n");
  std::string line = codepage::FromUtf8("Строка один\r\nСтрока два\n", 866);
  std::string text;
  while (text.size() < 150000) text += line;
  VectorSource src(text);
  TLoadBuffer buf;
  buf.AttachSource(&src, static_cast<int64_t>(text.size()));
  ASSERT_TRUE(buf.FirstFill());
  TFormatProbe probe = MakeFormatProbe(buf, {});
  // The probe is built from the first fill, before any hook is set, so detection sees the raw
  // bytes.
  int format = DetectFormatBySignature(probe, m);
  ASSERT_EQ(format, TCodingManager::CodingToFormat(1));
  // Restart rereads from the start with the hook applied, so each block is converted before
  // splitting.
  buf.SetBlockHook(MakeCodingHook(m, format));
  ASSERT_TRUE(buf.Restart());
  Pars got;
  TTextLineSplitter s([&](std::string_view p) { got.emplace_back(p); });
  // The text ends with a line end, so the open paragraph is empty and is not collected, leaving
  // only the alternating lines.
  ASSERT_TRUE(ReadTextFromBuffer(buf, s));
  ASSERT_GT(got.size(), 1000u);
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(codepage::ToUtf8(got[i], 1251), i % 2 ? "Строка два" : "Строка один") << i;
}

}  // namespace

namespace {

// A character's bytes may be cut anywhere by a block's end; every cut gives the same text.
TEST(TextReader, Utf16DecodingIsTheSameWhereverABlockEnds) {
  const std::string le = std::string("\x1F\x04\x40\x04\x0A\x00\x3D\xD8\x22\xDC\x00\xD8x\x00", 14);
  const std::string want = "Пр\n\xF0\x9F\x90\xA2\xEF\xBF\xBDx";  // the lone high surrogate is replaced
  // Every cut from 0 to 14 is tried, including cuts inside a unit and inside a surrogate pair.
  for (size_t cut = 0; cut <= le.size(); ++cut) {
    TUtf16Decoder d(false);
    std::string out;
    d.Feed(reinterpret_cast<const uint8_t*>(le.data()), cut, out);
    d.Feed(reinterpret_cast<const uint8_t*>(le.data()) + cut, le.size() - cut, out);
    d.Finish(out);
    EXPECT_EQ(out, want) << cut;
  }
  TUtf16Decoder be(true);
  std::string out;
  // Three bytes make one full big-endian unit plus an odd byte, which Finish turns into a
  // replacement character.
  be.Feed(reinterpret_cast<const uint8_t*>("\x04\x1F\x00"), 3, out);
  be.Finish(out);
  EXPECT_EQ(out, "П\xEF\xBF\xBD");
}

}  // namespace
