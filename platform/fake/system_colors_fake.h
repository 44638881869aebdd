// Headless system colours: the classic table, any entry replaceable by a test.
#pragma once
#include <array>
#include <cstddef>

#include "platform/system_colors.h"

class TFakeSystemColors : public ISystemColors {
 public:
  TFakeSystemColors();
  uint32_t SysColor(int index) const override;
  void Set(int index, uint32_t color);

 private:
  std::array<uint32_t, SysColorCount> Colors_;
};
