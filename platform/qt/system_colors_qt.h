// System colours from the application palette; reads it on every call, so a theme change shows.
#pragma once
#include "platform/system_colors.h"

class TQtSystemColors : public ISystemColors {
 public:
  uint32_t SysColor(int index) const override;
};
