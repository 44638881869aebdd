#include "platform/qt/key_map_qt.h"

#include <QKeyEvent>

namespace {

struct TEvdevKey {
  uint16_t Code;
  uint8_t VirtualKey;
};

// The typing block by evdev code. The keys around it (navigation, function keys, the keypad) are
// the same on every layout and come from the Qt key, which also knows the Num Lock state.
constexpr TEvdevKey TypingBlock[] = {
    {2, '1'},   {3, '2'},   {4, '3'},   {5, '4'},   {6, '5'},   {7, '6'},   {8, '7'},   {9, '8'},   {10, '9'},
    {11, '0'},  {12, 0xBD}, {13, 0xBB}, {16, 'Q'},  {17, 'W'},  {18, 'E'},  {19, 'R'},  {20, 'T'},  {21, 'Y'},
    {22, 'U'},  {23, 'I'},  {24, 'O'},  {25, 'P'},  {26, 0xDB}, {27, 0xDD}, {30, 'A'},  {31, 'S'},  {32, 'D'},
    {33, 'F'},  {34, 'G'},  {35, 'H'},  {36, 'J'},  {37, 'K'},  {38, 'L'},  {39, 0xBA}, {40, 0xDE}, {41, 0xC0},
    {43, 0xDC}, {44, 'Z'},  {45, 'X'},  {46, 'C'},  {47, 'V'},  {48, 'B'},  {49, 'N'},  {50, 'M'},  {51, 0xBC},
    {52, 0xBE}, {53, 0xBF}, {57, 0x20}, {86, 0xE2},
};
constexpr uint32_t EvdevOffset = 8;

}  // namespace

uint8_t VirtualKeyFromScanCode(uint32_t nativeScanCode) {
  if (nativeScanCode < EvdevOffset) return 0;
  const uint32_t code = nativeScanCode - EvdevOffset;
  for (const TEvdevKey& k : TypingBlock)
    if (k.Code == code) return k.VirtualKey;
  return 0;
}

uint8_t VirtualKeyFromQtKey(int key, bool keypad) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint8_t(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? uint8_t(vk::Numpad0 + (key - Qt::Key_0)) : uint8_t(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return uint8_t(vk::F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vk::Menu;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    // The keypad's 5 with Num Lock off.
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_NumLock: return vk::NumLock;
    case Qt::Key_ScrollLock: return vk::Scroll;
    case Qt::Key_Asterisk: return keypad ? vk::Multiply : uint8_t('8');
    case Qt::Key_Plus: return keypad ? vk::Add : uint8_t(0xBB);
    case Qt::Key_Minus: return keypad ? vk::Subtract : uint8_t(0xBD);
    case Qt::Key_Period: return keypad ? vk::Decimal : uint8_t(0xBE);
    case Qt::Key_Slash: return keypad ? vk::Divide : uint8_t(0xBF);
    // The OEM keys of a US keyboard, with the symbols of their shifted state.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

TKeyInput KeyInputFromEvent(const QKeyEvent& event) {
  TKeyInput k;
  const Qt::KeyboardModifiers m = event.modifiers();
  if (m & Qt::ShiftModifier) k.Shift |= ksShift;
  if (m & Qt::ControlModifier) k.Shift |= ksCtrl;
  if (m & Qt::AltModifier) k.Shift |= ksAlt;
  k.AutoRepeat = event.isAutoRepeat();
  k.AltGr = event.key() == Qt::Key_AltGr || (m & Qt::GroupSwitchModifier);
  const bool keypad = m & Qt::KeypadModifier;
  // A Latin letter is the layout's own (Ctrl+A is the key marked A on a French keyboard too);
  // any other key of the typing block goes by its place, so non-Latin layouts keep their hot keys.
  const bool latinLetter = event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z;
  const uint8_t byPosition = (keypad || latinLetter) ? 0 : VirtualKeyFromScanCode(event.nativeScanCode());
  k.VirtualKey = byPosition ? byPosition : VirtualKeyFromQtKey(event.key(), keypad);
  return k;
}
