/*
 * Checks that an embedded named resource is found by name and type in any letter case, and that a
 * missing one comes back empty with no data pointer and cannot be saved.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

TEST(Resources, MessageTableIsEmbeddedAndFoundWithoutRegardToCase) {
  const TResourceData a = LoadNamedResource("StrMsg", "ANSISTRINGTABLE");
  const TResourceData b = LoadNamedResource("strmsg", "AnsiStringTable");
  ASSERT_GT(a.Size, 3u);
  EXPECT_EQ(a.Data, b.Data);
}

TEST(Resources, MissingResourceIsEmpty) {
  const TResourceData r = LoadNamedResource("NoSuchTable", "ANSISTRINGTABLE");
  EXPECT_EQ(r.Size, 0u);
  EXPECT_EQ(r.Data, nullptr);
  EXPECT_FALSE(SaveResourceToFile("NoSuchTable", "RAW", "/nonexistent-dir/x"));
}
