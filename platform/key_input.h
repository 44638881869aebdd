// A key as the program's handlers see it: the Windows virtual-key code of the key (the hot-key
// table and the styles' shortcuts are stored in that language), the shift bits and whether it
// repeats. The platform backend turns its own key events into these.
#pragma once
#include <cstdint>

// Shift bits of a key or mouse message, as the hot-key words store them, and the mouse buttons held.
enum : uint8_t {
  ksShift = 1,
  ksAlt = 2,
  ksCtrl = 4,
  ksLeftButton = 8,
  ksRightButton = 16,
  ksMiddleButton = 32,
};

namespace vk {
constexpr uint8_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12, Pause = 0x13,
                  Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
                  Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E, Apps = 0x5D,
                  Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F,
                  F1 = 0x70, F12 = 0x7B, F24 = 0x87, NumLock = 0x90, Scroll = 0x91;
}  // namespace vk

struct TKeyInput {
  uint8_t VirtualKey = 0;  // 0: a key the program has no code for
  uint8_t Shift = 0;       // ksShift, ksAlt, ksCtrl
  bool AutoRepeat = false;
  bool AltGr = false;  // the right Alt key (AltGr) is held
};
