// Qt key events in the program's key language (platform/key_input.h).
#pragma once
#include <cstdint>

#include "platform/key_input.h"

class QKeyEvent;

// The virtual key of a Qt key code (Qt::Key); 0 when none. Shifted symbols give their unshifted
// key on a US keyboard (":" the ";" key), letters and digits their ASCII codes.
uint8_t VirtualKeyFromQtKey(int qtKey, bool keypad);
// The virtual key of the typing-block key with this X11/XKB key code (evdev code + 8), by its
// position on a US keyboard; 0 for codes outside the typing block.
uint8_t VirtualKeyFromScanCode(uint32_t nativeScanCode);
// The whole key: a Latin letter as the layout gives it; another key of the typing block by its
// position when the event has a native scan code (so that Ctrl+B is B on a Cyrillic layout too);
// everything else by the Qt key.
TKeyInput KeyInputFromEvent(const QKeyEvent& event);
