/*
 * Tests opening data-plugin container files, which are a 32-bit little-endian kind tag followed by
 * length-prefixed elements. The files are built with the qmtest makers and written to a temporary
 * folder. Before each test the fixture installs prompt handlers that count retry prompts and
 * record not-valid files, and it removes them afterwards, so each test can check which prompts
 * opening raised. The cases cover element lookups, damaged headers and size limits, nested lists
 * and their shared header budget, bounded payload streams, a missing file, and resolving a name to
 * the program's data folder.
 */
#include "foundation/container_file.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "foundation/services.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/test_env.h"

namespace {

using namespace qmtest;

// The file is overwritten if it exists. The ofstream is a temporary, so it is flushed and closed
// at the end of the statement, and the file is complete before the path is returned.
std::string WriteFile(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Repeated(const std::string& part, int64_t times) {
  std::string s;
  for (int64_t i = 0; i < times; ++i) s += part;
  return s;
}

// Counts the prompts opening shows, and answers "retry" a given number of times.
class ContainerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = MakeTempSubdir("container");
    // The retry handler compares Retries before the increment. With RetryAnswers = 1 the first
    // prompt answers retry and the second cancels, leaving Retries at 2.
    DataPluginPrompts().RetryOpen = [this](const std::string&) { return Retries++ < RetryAnswers; };
    DataPluginPrompts().ShowNotValid = [this](const std::string& f) { NotValid.push_back(f); };
  }
  // Resetting to a default-constructed set removes the handlers that capture this, since they
  // would dangle once the fixture is destroyed.
  void TearDown() override { DataPluginPrompts() = {}; }

  // Every call writes the same f.qsn, replacing what the previous call wrote.
  bool Open(TDataPlugin& plugin, const std::string& bytes, uint32_t tag = dpkSoundScheme) {
    return plugin.Open(WriteFile(Dir, "f.qsn", bytes), tag);
  }

  std::string Dir;
  int Retries = 0, RetryAnswers = 0;
  std::vector<std::string> NotValid;
};

TEST_F(ContainerFile, ReadsElementsInFileOrder) {
  // Element's length field counts the kind byte, the name-length byte, the name and the payload. N
  // carries kind 3, and the empty-named element checks a zero-byte payload.
  const std::string body = Elements({Element("AUTHORINFO", "Ann||Bea"), Element("N", Le32(uint32_t(-7)), 3),
                                     Element("", ""), Element("S", "first"), Element("S", "second"),
                                     Element("SHORT", "\x05\x01")});
  TDataPlugin plugin;
  ASSERT_TRUE(Open(plugin, Container(dpkSoundScheme, body)));
  const TDPElementList& list = plugin.Elements();
  ASSERT_EQ(list.GetCount(), 6);
  EXPECT_EQ(list[1].Kind, 3);
  EXPECT_EQ(list.ReadInteger("N", 0), -7);
  // The two payload bytes 05 01 are taken little-endian with zero high bytes, which gives 0x0105.
  EXPECT_EQ(list.ReadInteger("SHORT", 0), 0x105);  // missing bytes count as zero
  EXPECT_EQ(list.ReadInteger("NONE", 42), 42);
  EXPECT_EQ(list.ReadString("S", ""), "first");  // the first of two with one name
  EXPECT_EQ(list.ReadString("s", "dflt"), "dflt");  // names keep their case
  EXPECT_EQ(list[2].Name, "");
  EXPECT_EQ(list[2].GetDataSize(), 0);
  // The stored "||" separator comes back as a CR LF line break.
  EXPECT_EQ(plugin.GetAuthorInfo(), "Ann\r\nBea");
  EXPECT_TRUE(NotValid.empty());
}

TEST_F(ContainerFile, TagOnlyFileHasNoElements) {
  TDataPlugin plugin;
  ASSERT_TRUE(Open(plugin, Container(dpkSoundScheme, "")));
  EXPECT_EQ(plugin.Elements().GetCount(), 0);
  EXPECT_EQ(plugin.GetAuthorInfo(), "");
}

// Every case must fail to open, raise exactly one not-valid prompt, and leave the element list
// empty, so elements parsed before the damage are dropped.
TEST_F(ContainerFile, DamagedFilesAreNotValidPlugins) {
  const std::string good = Element("A", "abc");
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t tag;
  };
  // RawHeader(4, 0, "B") claims 4 bytes, but only its 3 kind, name-length and name bytes follow.
  // Lengths 0 and 1 are below the 2 header bytes the length counts, and 3 cannot hold a 4-byte
  // name. The image set carries MaxFileSize payload bytes plus headers, which puts it just over
  // the limit. MaxHeaders + 1 empty elements is one element more than allowed.
  const Case cases[] = {
      {"other kind tag", Container(dpkToolbarImageSet, good), dpkSoundScheme},
      {"shorter than a tag", "\x04\x4c", dpkSoundScheme},
      {"last element one byte past the end", Container(dpkSoundScheme, good + RawHeader(4, 0, "B")),
       dpkSoundScheme},
      {"length -4 (would never move on)", Container(dpkSoundScheme, RawHeader(-4, 0, "") + good), dpkSoundScheme},
      {"length far negative", Container(dpkSoundScheme, good + RawHeader(-100000, 0, "") + good), dpkSoundScheme},
      {"length 0", Container(dpkSoundScheme, RawHeader(0, 0, "") + "xx"), dpkSoundScheme},
      {"length 1", Container(dpkSoundScheme, RawHeader(1, 0, "") + "x"), dpkSoundScheme},
      {"name longer than the element", Container(dpkSoundScheme, RawHeader(3, 0, "ABCD")), dpkSoundScheme},
      {"largest length", Container(dpkSoundScheme, RawHeader(0x7FFFFFFF, 0, "A")), dpkSoundScheme},
      {"header cut short", Container(dpkSoundScheme, good + "\x09\x00\x00"), dpkSoundScheme},
      {"an image set larger than a set may be",
       Container(dpkToolbarImageSet, Element("BIG", std::string(DataPluginLimits(dpkToolbarImageSet).MaxFileSize, 'x'))),
       dpkToolbarImageSet},
      {"more elements than a file may declare",
       Container(dpkSoundScheme, Repeated(Element("", ""), DataPluginLimits(dpkSoundScheme).MaxHeaders + 1)),
       dpkSoundScheme},
  };
  for (const Case& c : cases) {
    NotValid.clear();
    TDataPlugin plugin;
    EXPECT_FALSE(Open(plugin, c.bytes, c.tag)) << c.what;
    EXPECT_EQ(NotValid.size(), 1u) << c.what;
    EXPECT_EQ(plugin.Elements().GetCount(), 0) << c.what;
  }
}

// The middle SOUND element's WAVE header claims 50 bytes but only 2 follow. The outer list still
// opens with all three elements, and the damage shows only when that one nested list is read.
TEST_F(ContainerFile, DamagedNestedListLeavesTheOthersReadable) {
  const std::string body = Elements({
      SoundElement("START", WaveBytes("ab")),
      Element("SOUND", Element("EVENT", "EXIT") + RawHeader(50, 0, "WAVE") + "zz"),  // claims more than it has
      SoundElement("COPY", WaveBytes("cd")),
  });
  TDataPlugin plugin;
  ASSERT_TRUE(Open(plugin, Container(dpkSoundScheme, body)));
  ASSERT_EQ(plugin.Elements().GetCount(), 3);
  std::vector<std::string> events;
  for (const TDPElement& e : plugin.Elements()) {
    TDPElementList inner;
    // Read parses the element's payload as a list and returns false when it is damaged.
    events.push_back(inner.Read(e) ? inner.ReadString("EVENT", "?") : "damaged");
  }
  EXPECT_EQ(events, (std::vector<std::string>{"START", "damaged", "COPY"}));
}

// Every list read from one file, nested ones included, counts against one budget of headers,
// so that reading a file's lists again and again cannot take for ever either.
TEST_F(ContainerFile, NestedListsShareTheFilesHeaderBudget) {
  // Each group holds MaxHeaders / 2 + 1 empty elements, so the first nested read fits but the two
  // together exceed the file's budget. For example, with a limit of 100, each group holds 51
  // elements, and 51 + 51 = 102 is already over. The second read therefore fails and leaves
  // nothing behind.
  const int64_t half = DataPluginLimits(dpkSoundScheme).MaxHeaders / 2 + 1;
  const std::string group = Element("GROUP", Repeated(Element("", ""), half));
  TDataPlugin plugin;
  ASSERT_TRUE(Open(plugin, Container(dpkSoundScheme, group + group)));
  ASSERT_EQ(plugin.Elements().GetCount(), 2);
  TDPElementList first, second;
  EXPECT_TRUE(first.Read(plugin.Elements()[0]));
  EXPECT_EQ(first.GetCount(), half);
  EXPECT_FALSE(second.Read(plugin.Elements()[1]));
  EXPECT_EQ(second.GetCount(), 0);
}

// The stream covers only A's 5 payload bytes, so a 16-byte read stops at 5 and B's bytes are never
// reached. Positions count from the payload start, so SetPosition(3) leaves 2 bytes to read.
TEST_F(ContainerFile, PayloadStreamStaysInsideItsElement) {
  TDataPlugin plugin;
  ASSERT_TRUE(Open(plugin, Container(dpkSoundScheme, Element("A", "12345") + Element("B", "678"))));
  auto stream = plugin.Elements()[0].OpenData();
  char buf[16] = {};
  EXPECT_EQ(stream->Read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "12345");
  EXPECT_EQ(stream->Read(buf, sizeof buf), 0);
  stream->SetPosition(3);
  EXPECT_EQ(stream->Read(buf, sizeof buf), 2);
}

TEST_F(ContainerFile, MissingFileAsksToRetry) {
  RetryAnswers = 1;
  TDataPlugin plugin;
  // A missing file raises the retry prompt but never the not-valid one.
  EXPECT_FALSE(plugin.Open(Dir + "/none.qsn", dpkSoundScheme));
  EXPECT_EQ(Retries, 2);  // retried once, then cancelled
  EXPECT_TRUE(NotValid.empty());
}

// A name whose file exists is kept as it is. Otherwise the bare file name is looked for in data/
// under the program folder, and when it is not there either, the name comes back unchanged.
// TScopedOverride sets the program folder, trailing slash included, only for this test's scope.
TEST_F(ContainerFile, NameResolvesToTheProgramDataFolder) {
  const std::string program = MakeTempSubdir("program");
  MakeTempSubdir("program/data");
  const std::string inData = WriteFile(program + "/data", "scheme.qsn", "x");
  const std::string here = WriteFile(Dir, "scheme.qsn", "y");
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program + "/");
  EXPECT_EQ(ResolveDataPluginFileName(here), here);
  EXPECT_EQ(ResolveDataPluginFileName("/no/such/folder/scheme.qsn"), inData);
  EXPECT_EQ(ResolveDataPluginFileName("/no/such/folder/other.qsn"), "/no/such/folder/other.qsn");
}

}  // namespace
