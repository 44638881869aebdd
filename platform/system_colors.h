// The desktop's colours by the classic system-colour index (5 window, 8 window text, 12 workspace,
// 15 button face, 16 button shadow ...), as 0x00BBGGRR values.
#pragma once
#include <cstdint>

constexpr int SysColorCount = 31;

class ISystemColors {
 public:
  virtual ~ISystemColors() = default;
  // 0 for an index the desktop has no colour for.
  virtual uint32_t SysColor(int index) const = 0;
};

// What GetSysColor asks (see foundation/services.h): the desktop's colours, filled by the shell
// at start-up; not owned. None: the classic colours.
struct TSystemColorServices {
  const ISystemColors* Colors = nullptr;
};
TSystemColorServices& SystemColorServices();

uint32_t GetSysColor(int index);
// The fixed classic desktop colours, used when no backend is installed.
uint32_t ClassicSysColor(int index);
