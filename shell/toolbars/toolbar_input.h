// What the user types or picks in the toolbars' zoom and size boxes, turned into the command to
// run or the warning to show, and the switch key pressed twice that swaps the command sets.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"
#include "shell/commands/command_manager.h"

// The zoom box's list: the percentages, then the zoom kinds by name.
struct TZoomBoxItem {
  std::string Caption;  // "150%", or the kind's name
  TZoomPresetArg Preset;
};
const std::vector<TZoomBoxItem>& ZoomBoxItems();
// The size box's list, in half-points.
const std::vector<int32_t>& SizeBoxHalfPoints();

// A box's text as a command: the argument to run it with, or a warning (message and arguments),
// or nothing at all.
struct TBoxInput {
  enum TAction : uint8_t { Nothing, Run, Warn } Action = Nothing;
  TCommandArg Arg;
  int32_t MessageId = 0;
  std::vector<std::string> Args;
};

constexpr int32_t MsgZoomName = msgZoom;      // "Zoom" in the warnings
constexpr int32_t MsgFontSizeName = msgFontSize;  // "Font size"
constexpr int32_t MinZoomPercent = 10, MaxZoomPercent = 500;
constexpr int32_t MinBoxHalfPoints = 2, MaxBoxHalfPoints = 2000;

// Typed zoom text: trailing blanks and "%" go, the rest must be a whole number within 10-500.
TBoxInput ZoomBoxInput(const std::string& text);

// Typed size text in points, read with the locale's decimal separator (else "," else "."), to
// one decimal: half-points = tenths x 0.2, rounded, within 2-2000. BrushEdits: the brush is the
// mouse tool and the box edits its format, so an empty text clears the brush's size. SizeUnset:
// the box has no current size, so an empty text means nothing.
TBoxInput SizeBoxInput(const std::string& text, char decimalSeparator, bool brushEdits, bool sizeUnset);

// The text the size box shows for a size in half-points: "10", "10.5" with the separator.
std::string SizeBoxText(int32_t halfPoints, char decimalSeparator);

// The switch key pressed and released twice within the double-click time swaps the command sets.
// Keys come as virtual-key codes with the shift bits held while the key went down or up (the key's
// own modifier bit included on the way down, gone on the way up).
class TCommandSetSwitch {
 public:
  // SwitchKey: low byte the virtual key, next byte the shift bits (1041: Ctrl alone).
  std::function<int32_t()> SwitchKey = [] { return 1041; };
  std::function<uint32_t()> DoubleClickTime = [] { return 500u; };
  std::function<uint32_t()> Clock = [] { return 0u; };

  // HideAll: nothing counts while everything is hidden.
  void KeyDown(uint8_t virtualKey, uint8_t shift, bool hideAll);
  // True when this release completes the double press: the sets are to be switched.
  bool KeyUp(uint8_t virtualKey, uint8_t shift);
  void Reset() { State_ = 0; }
  uint8_t State() const { return State_; }

 private:
  uint8_t State_ = 0;
  uint32_t Stamp_ = 0;
};
