/*
 * Turns the text typed or picked in the zoom and size boxes into a TBoxInput (run, warn or
 * nothing), and counts presses of the switch key. The lists are built once, on first use.
 * TCommandSetSwitch needs each press before its release, and reads its key, clock and double-click
 * time through the function members on every call.
 */
#include "shell/toolbars/toolbar_input.h"

#include "foundation/dialog_controls.h"
#include "foundation/int_math.h"
#include "foundation/messages.h"
#include "document/document.h"

namespace {

std::string TrimRight(std::string s, const char* chars) {
  const size_t end = s.find_last_not_of(chars);
  // When every character is one of Chars, find_last_not_of gives npos and everything goes: "150 %"
  // becomes "150", " %" becomes empty.
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

TBoxInput Warn(int32_t message, std::vector<std::string> args) {
  TBoxInput r;
  r.Action = TBoxInput::Warn;
  r.MessageId = message;
  r.Args = std::move(args);
  return r;
}

TBoxInput RunWith(TCommandArg arg) {
  TBoxInput r;
  r.Action = TBoxInput::Run;
  r.Arg = std::move(arg);
  return r;
}

}  // namespace

const std::vector<TZoomBoxItem>& ZoomBoxItems() {
  static const std::vector<TZoomBoxItem> items = [] {
    std::vector<TZoomBoxItem> v;
    for (int percent : {500, 250, 200, 150, 100, 75, 50, 25, 10})
      v.push_back({std::to_string(percent) + "%", TZoomPresetArg{uint16_t(percent), 0}});
    // Named as the View menu's zoom items name them.
    const uint8_t kinds[] = {zkPageWidth, zkTextWidth, zkWholePage, zkOnePage, zkTwoPages};
    for (int i = 0; i < 5; ++i) v.push_back({LoadMsg(msgPageWidth + i), TZoomPresetArg{100, kinds[i]}});
    return v;
  }();
  return items;
}

const std::vector<int32_t>& SizeBoxHalfPoints() {
  static const std::vector<int32_t> sizes = [] {
    std::vector<int32_t> v;
    for (int points : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) v.push_back(points * 2);
    return v;
  }();
  return sizes;
}

TBoxInput ZoomBoxInput(const std::string& text) {
  const std::string number = TrimRight(text, " %");
  int32_t percent = 0;
  if (!ParseWholeNumber(number, percent)) return Warn(MsgInvalidValue, {LoadMsg(MsgZoomName)});
  if (percent < MinZoomPercent || percent > MaxZoomPercent)
    return Warn(MsgValueRange, {LoadMsg(MsgZoomName), std::to_string(MinZoomPercent) + "%",
                                std::to_string(MaxZoomPercent) + "%"});
  return RunWith(TZoomPresetArg{uint16_t(percent), 0});
}

TBoxInput SizeBoxInput(const std::string& text, char decimalSeparator, bool brushEdits, bool sizeUnset) {
  const std::string trimmed = TrimRight(text, " ");
  if (trimmed.empty()) {
    // Empty text with the brush active clears the brush's size; with no current size it means
    // nothing; otherwise it goes on to be parsed.
    if (brushEdits) return RunWith(int32_t(ValueNotSet));
    if (sizeUnset) return {};
  }
  int32_t tenths = 0;
  if (!ParseWholeNumber(ScaleDecimalText(trimmed, 1, decimalSeparator), tenths))
    return Warn(MsgInvalidValue, {LoadMsg(MsgFontSizeName)});
  // The text is read as tenths of a point: "10.3" is 103 tenths, and 103 x 0.2 = 20.6 rounds to 21
  // half-points.
  const int64_t halfPoints = RoundTiesToEven((long double)tenths * 0.2L);
  if (halfPoints < MinBoxHalfPoints || halfPoints > MaxBoxHalfPoints)
    return Warn(MsgValueRange, {LoadMsg(MsgFontSizeName), "1", "1000"});
  return RunWith(int32_t(halfPoints));
}

std::string SizeBoxText(int32_t halfPoints, char decimalSeparator) {
  // Whole points, then the separator and 5 for an odd count: 21 half-points shows as "10,5" with a
  // comma.
  std::string s = std::to_string(halfPoints / 2);
  if (halfPoints % 2) s += std::string(1, decimalSeparator) + "5";
  return s;
}

void TCommandSetSwitch::KeyDown(uint8_t virtualKey, uint8_t shift, bool hideAll) {
  if (hideAll) return;
  const int32_t key = SwitchKey();
  // State 0 is idle, 1 the first press, 2 its release, 3 the second press. A press counts only
  // with the switch key's exact shift bits; a repeated press keeps state 1 or 3.
  if (virtualKey == uint8_t(key & 0xFF) && shift == uint8_t((key >> 8) & 0xFF)) {
    if (State_ == 0) State_ = 1;
    else if (State_ == 2) State_ = 3;
  } else {
    State_ = 0;
  }
}

bool TCommandSetSwitch::KeyUp(uint8_t virtualKey, uint8_t shift) {
  const int32_t key = SwitchKey();
  // A release counts only with no shift bits left. In state 3 a release later than DoubleClickTime
  // becomes a new first release, timed from now. The unsigned difference stays right across a
  // clock wrap.
  if (virtualKey != uint8_t(key & 0xFF) || shift != 0) {
    State_ = 0;
    return false;
  }
  if (State_ == 1) {
    State_ = 2;
    Stamp_ = Clock();
  } else if (State_ == 3) {
    const uint32_t now = Clock();
    if (now - Stamp_ <= DoubleClickTime()) {
      State_ = 0;
      return true;
    }
    Stamp_ = now;
    State_ = 2;
  }
  return false;
}
