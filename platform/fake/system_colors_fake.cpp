/*
 * The table starts as the classic colours and a test may replace any entry. Indexes outside the
 * table read as 0 and are ignored by Set.
 */
#include "platform/fake/system_colors_fake.h"

TFakeSystemColors::TFakeSystemColors() {
  for (int i = 0; i < SysColorCount; ++i) Colors_[static_cast<std::size_t>(i)] = ClassicSysColor(i);
}

uint32_t TFakeSystemColors::SysColor(int index) const {
  return (index >= 0 && index < SysColorCount) ? Colors_[static_cast<std::size_t>(index)] : 0;
}

void TFakeSystemColors::Set(int index, uint32_t color) {
  if (index >= 0 && index < SysColorCount) Colors_[static_cast<std::size_t>(index)] = color;
}
