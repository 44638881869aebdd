// Command names and hints.
#include "shell/command_names.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

class KeyHook {
 public:
  explicit KeyHook(std::function<std::string(int32_t)> f) { CommandKeyTextHook() = std::move(f); }
  ~KeyHook() { CommandKeyTextHook() = nullptr; }
};

TEST(CommandNames, EveryNameRoundTripsInAnyCase) {
  const auto names = CommandNames();
  ASSERT_FALSE(names.empty());
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) EXPECT_LT(std::strcmp(names[i - 1].Name, names[i].Name), 0) << names[i].Name;
    EXPECT_EQ(FindCommandByName(names[i].Name), names[i].Id) << names[i].Name;
    std::string lower = names[i].Name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindCommandByName(lower), names[i].Id) << lower;
  }
}

TEST(CommandNames, UnknownAndNearMissNames) {
  EXPECT_EQ(FindCommandByName("bold"), 12120);
  EXPECT_EQ(FindCommandByName("Sort_za"), 3931);
  for (const char* name : {"BOLD ", " BOLD", "", "BOL", "BOLDER", "ZZZ", "AAA"}) EXPECT_EQ(FindCommandByName(name), -1) << name;
}

TEST(CommandHints, HintsWithAndWithoutTheirKeys) {
  KeyHook keys([](int32_t id) -> std::string {
    if (id == 100) return "Ctrl+N";
    if (id == 600) return "Ctrl+K, W";
    return "";
  });
  struct {
    int32_t Id;
    bool WithKey;
    const char* Hint;
  } cases[] = {
      {100, false, "Create a new document"},
      {100, true, "Create a new document (Ctrl+N)"},
      {600, true, "Document statistics (Ctrl+K, W)"},
      {120, true, "Open an existing document"},  // no key
      {212300, true, "Font color"},              // the last entry
      {105, true, "Unknown command"},            // no hint, and no key added to the message
      {99999999, false, "Unknown command"},
      {-5, true, "Unknown command"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetHint(c.Id, c.WithKey), c.Hint) << c.Id;
}

TEST(CommandHints, CaptionsTakeTheKeyAfterATab) {
  KeyHook keys([](int32_t id) { return id == 180 ? std::string("Ctrl+S") : std::string(); });
  EXPECT_EQ(AddHotKeyToCaption("&Save", 180), "&Save\tCtrl+S");
  EXPECT_EQ(AddHotKeyToCaption("Save &As...", 200), "Save &As...");
}

}  // namespace
