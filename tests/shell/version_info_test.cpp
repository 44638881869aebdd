/*
 * Checks that version strings become single comparable numbers, and that the version record
 * carries the version, an instance name and a language id.
 */
#include "shell/startup/version_info.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionInfo, VersionToNumber) {
  const struct {
    const char* Text;
    int32_t Number;
  } cases[] = {
      {"1.0.3.66", 10003066}, {"2.1", 20100000}, {"1", 10000000},     {"", 0},
      {"1.x.2", 10002000},    {"1.0.0.5.7", 10000012}, {"300.0", INT32_MAX}, {"99999999999.1", 100000},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionToNumber(c.Text), c.Number) << c.Text;
}

TEST(VersionInfo, InstanceNameAndLanguage) {
  const TVersionInfo v = MakeVersionInfo("1.0.3.66", "1049");
  EXPECT_EQ(v.Version, "1.0.3.66");
  EXPECT_EQ(v.InstanceName, "1.x Ember Slate");
  EXPECT_EQ(v.LanguageId, 1049);
  // Language text that is not a number gives 1033, while an empty version gives 0 for everything.
  EXPECT_EQ(MakeVersionInfo("3.2", "no number").LanguageId, 1033);
  const TVersionInfo none = MakeVersionInfo("", "1049");
  EXPECT_EQ(none.Version, "");
  EXPECT_EQ(none.InstanceName, "");
  EXPECT_EQ(none.LanguageId, 0);
  LoadVersionInfo();
  EXPECT_EQ(VersionInfo.InstanceName, "1.x Ember Slate");
}

}  // namespace
