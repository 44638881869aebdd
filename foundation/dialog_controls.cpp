/*
 * Implements the number-edit models: free helpers turn a fixed-point value into text and typed
 * text back into a whole number, and TValidationValue keeps Text_, Value_ and Empty_ in step
 * through them. Model writes go through WriteText with Notify_ off, while user text arrives
 * through Change. TUpDownValue steps the value and TScrollBarModel clamps scroll actions.
 * TDlgFormManager locks the control being typed in while the dialog's data is written back to the
 * others.
 */
#include "foundation/dialog_controls.h"

#include <algorithm>
#include <clocale>

#include "platform/key_input.h"
#include "foundation/dialog_services.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"

TDialogControlsServices& DialogControlsServices() {
  static TDialogControlsServices services;
  return services;
}

char LocaleDecimalSeparator() {
  // An installed service wins; otherwise the first character of the C library's decimal point, and
  // '.' when that is missing or empty.
  if (const auto& f = DialogControlsServices().DecimalSeparator) return f();
  const lconv* lc = std::localeconv();
  return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

std::string FormatFixedValue(int64_t v, int digits, char separator, const std::string& tail) {
  std::string s = std::to_string(v < 0 ? -v : v);
  // Pads so that at least one digit stays before the separator: -30 with 2 digits goes "30",
  // "030", "-030", "-0,30" and, once trailing zeros go, "-0,3".
  if (digits > 0 && s.size() <= size_t(digits)) s.insert(0, size_t(digits) + 1 - s.size(), '0');
  if (v < 0) s.insert(0, 1, '-');
  if (digits > 0) {
    s.insert(s.size() - size_t(digits), 1, separator);
    while (s.back() == '0') s.pop_back();
    // Decimals that were all zeros take the bare separator with them, so 100 with 2 digits reads
    // "1".
    if (s.back() == separator) s.pop_back();
  }
  return s + tail;
}

std::string ScaleDecimalText(const std::string& s, int digits, char localeSeparator) {
  if (std::none_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::string();
  if (digits <= 0) return s;
  std::string r = s;
  size_t sep = std::string::npos;
  // The first separator found wins, tried in the order locale, comma, point.
  for (char candidate : {localeSeparator, ',', '.'})
    if ((sep = r.find(candidate)) != std::string::npos) break;
  // Without a separator the whole number is scaled by appending zeros, "3" with 2 digits giving
  // "300".
  if (sep == std::string::npos) return r + std::string(size_t(digits), '0');
  // A leading separator gets a zero before it, ",5" becoming "0,5" and then "050"; sep moves past
  // the inserted zero.
  if (sep == 0 || (sep == 1 && r[0] == '-')) r.insert(sep++, 1, '0');
  std::string decimals = r.substr(sep + 1);
  // Extra decimals are cut, not rounded: "2,567" with 2 digits gives "256".
  decimals.resize(size_t(digits), '0');
  return r.substr(0, sep) + decimals;
}

bool ParseWholeNumber(const std::string& s, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Allows one beyond INT32_MAX so that "-2147483648" parses, while "2147483648" fails the range
    // check below; stopping here also keeps long digit strings from overflowing v.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}

// The dialog error.

namespace {

std::vector<TFormatArg> FormatArgs(const TDlgError& error) {
  std::vector<TFormatArg> args;
  for (const TDlgError::TArg& a : error.Args)
    std::visit([&](const auto& v) { args.emplace_back(v); }, a);
  return args;
}

}  // namespace

TDlgError TDlgError::At(int control, int page) const {
  TDlgError e = *this;
  e.Control = control;
  e.Page = page;
  return e;
}

void ShowDlgError(const TDlgError& error) {
  // An answered question (Asked, as Refused sets) leaves only the focus to move, so no box shows.
  if (!error || error.Asked) return;
  const std::vector<TFormatArg> args = FormatArgs(error);
  // The span points into args, which lives until ShowMsgBox returns.
  ShowMsgBox(error.MessageId, std::span<const TFormatArg>(args.data(), args.size()), error.Kind, TMsgButtons::Ok);
}

// The number edit.

TValidationValue::TValidationValue() : DecimalSeparator(LocaleDecimalSeparator()) {}

std::string TValidationValue::FormatValue(int32_t v) const {
  return FormatFixedValue(v, Digits_, DecimalSeparator, Tail_);
}

std::string TValidationValue::GetScaledText() const {
  std::string s = Text_;
  if (!TrimmedTail_.empty())
    if (size_t at = s.find(TrimmedTail_); at != std::string::npos) s.erase(at, TrimmedTail_.size());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // With tail " cm" (trimmed "cm"), "2,54 cm" loses "cm" and the blank before it, then scales to
  // "254".
  return ScaleDecimalText(s, Digits_, DecimalSeparator);
}

bool TValidationValue::IsValueValid() const { return !ValueError(); }

TDlgError TValidationValue::ValueError() const {
  int32_t v = 0;
  if (!ParseWholeNumber(GetScaledText(), v)) return {MsgInvalidValue, {EditedObjectName}};
  // The bounds are shown in display form, with the current digits and tail.
  if (RangeCheck && (v < Min || v > Max)) return {MsgValueRange, {EditedObjectName, FormatValue(Min), FormatValue(Max)}};
  return {};
}

void TValidationValue::ShowValueError() {
  const TDlgError error = ValueError();
  if (!error) return;
  if (FocusOnError) {
    if (OnFocusOnError) OnFocusOnError();
    if (TakeFocus) TakeFocus();
  }
  ShowDlgError(error);
}

void TValidationValue::SetValue(int32_t v) {
  if (RangeCheck && (v < Min || v > Max)) return;
  int32_t shown = 0;
  // When the text is valid, already means v and Value_ is v, nothing is rewritten, so a typed
  // "2,50" is not replaced by "2,5" and no change fires.
  if (!Empty_ && IsValueValid() && ParseWholeNumber(GetScaledText(), shown) && shown == v && Value_ == v) return;
  Value_ = v;
  Empty_ = false;
  UpdateText();
  if (OnValueChanged) OnValueChanged();
}

void TValidationValue::SetEmpty(bool empty) {
  Empty_ = empty;
  if (empty)
    WriteText(std::string());
  else
    UpdateText();
}

void TValidationValue::SetNrOfDigitsAfterSeparator(int digits) {
  // Clamped to 0..9, so the power of ten in HandleKey stays within 32 bits.
  Digits_ = std::clamp(digits, 0, 9);
  UpdateText();
}

void TValidationValue::SetTailString(const std::string& tail) {
  Tail_ = tail;
  // An all-blank tail gives npos from find_first_not_of, clamped to the size, so TrimmedTail_ is
  // empty.
  TrimmedTail_ = tail.substr(std::min(tail.find_first_not_of(' '), tail.size()));
  UpdateText();
}

void TValidationValue::UpdateText() { WriteText(FormatValue(Value_)); }

void TValidationValue::WriteText(const std::string& text) {
  // Notify_ is off while TextChanged runs, so a view that echoes the text back through Change only
  // stores it; the saved flag restores the caller's state, even when Step had already turned it
  // off.
  const bool saved = Notify_;
  Notify_ = false;
  Text_ = text;
  if (TextChanged) TextChanged(Text_);
  Notify_ = saved;
}

void TValidationValue::Change(const std::string& text) {
  Text_ = text;
  if (!Notify_) return;
  int32_t v = 0;
  // Invalid text keeps the previous Value_, yet Empty_ is cleared and OnValueChanged still fires.
  if (IsValueValid() && ParseWholeNumber(GetScaledText(), v)) Value_ = v;
  Empty_ = false;
  if (OnValueChanged) OnValueChanged();
}

// The up-down edit.

void TUpDownValue::Step(int32_t delta) {
  if (delta == 0) return;
  const int64_t d = delta < 0 ? -int64_t(delta) : int64_t(delta);
  const int64_t v = Value();
  // Floor and ceiling division that hold for negative values too.
  const int64_t below = (v >= 0 ? v / d : -((-v + d - 1) / d)) * d;
  const int64_t above = (v >= 0 ? (v + d - 1) / d : -((-v) / d)) * d;
  int64_t next = delta > 0 ? below + d : above - d;
  // The result is clamped only on the side it moved toward.
  if (delta > 0) next = std::min<int64_t>(next, Max);
  else next = std::max<int64_t>(next, Min);
  const bool saved = Notify_;
  Notify_ = false;
  // Notify_ stays off across SetValue, so text echoed back through Change during the rewrite is
  // only stored.
  SetValue(int32_t(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
  Notify_ = saved;
}

bool TUpDownValue::HandleKey(uint16_t key) {
  int32_t unit = 1;
  // One display unit in raw terms: with 2 digits, 10^2 = 100, so Page Up adds 1,00.
  for (int i = 0; i < NrOfDigitsAfterSeparator(); ++i) unit *= 10;
  switch (key) {
    case vk::Prior: Step(unit); return true;
    case vk::Next: Step(-unit); return true;
    case vk::Up: Step(Increment); return true;
    case vk::Down: Step(-Increment); return true;
    default: return false;
  }
}

// The scroll bar.

void TScrollBarModel::DoScroll(TScrollCode code, int32_t track) {
  // Widened to 64 bits so that Position plus a change cannot overflow before the clamp.
  int64_t p = Position;
  switch (code) {
    case TScrollCode::LineUp: p -= SmallChange; break;
    case TScrollCode::LineDown: p += SmallChange; break;
    case TScrollCode::PageUp: p -= LargeChange; break;
    case TScrollCode::PageDown: p += LargeChange; break;
    case TScrollCode::ThumbPosition: p = track; break;
    case TScrollCode::ThumbTrack:
      // Without AliveScroll the drag leaves the position alone, but the drag event still reports
      // the track.
      if (AliveScroll) p = track;
      if (OnTrackBarDragEvent) OnTrackBarDragEvent(track);
      break;
    case TScrollCode::Top: p = Min; break;
    case TScrollCode::Bottom: p = Max; break;
    case TScrollCode::EndScroll: break;
  }
  // A Max below Min collapses the range to Min.
  Position = int32_t(std::clamp<int64_t>(p, Min, std::max(Min, Max)));
}

// The form manager.

void TDlgFormManager::ReleaseControl(TControl control) { std::erase(Locked_, control); }

void TDlgFormManager::LockInvalidEdits() {
  Locked_.clear();
  // ForceUpdate leaves everything unlocked, so every edit is rewritten.
  if (ForceUpdate) return;
  for (const TRegisteredEdit& r : Edits_)
    if (!r.Edit->Empty() && !r.Edit->IsValueValid()) Locked_.push_back(r.Edit);
}

void TDlgFormManager::ControlChanged(TControl sender) {
  if (!Active) return;
  if (OnGetDataFromControls) OnGetDataFromControls();
  // The sender is locked while OnSetDataToControls runs, so CanSetControl refuses it and the
  // user's text is kept; popping the last entry unlocks it afterwards, and the empty check covers
  // a handler that unlocked everything.
  Locked_.push_back(sender);
  if (OnSetDataToControls) OnSetDataToControls();
  if (!Locked_.empty()) Locked_.pop_back();
}

bool TDlgFormManager::CanSetControl(TControl control) const {
  return std::find(Locked_.begin(), Locked_.end(), control) == Locked_.end();
}

// An edit counts as holding a value only when it is neither locked nor empty.
bool TDlgFormManager::HasValue(const TValidationValue* edit) const { return CanSetControl(edit) && !edit->Empty(); }

bool TDlgFormManager::ValidateEdits() {
  for (const TRegisteredEdit& r : Edits_) {
    if (!r.Edit->Empty() && !r.Edit->IsValueValid()) {
      // Stops at the first failure, so only one box shows.
      r.Edit->ShowValueError();
      return false;
    }
  }
  return true;
}

TDlgError TDlgFormManager::CheckEdits(const TEditCheck& check) const {
  for (const TRegisteredEdit& r : Edits_) {
    // Without a check, an empty edit passes and any other reports its ValueError; the first error
    // found is tagged with that edit's control and page.
    const TDlgError error = check ? check(*r.Edit, r.Control) : r.Edit->Empty() ? TDlgError{} : r.Edit->ValueError();
    if (error) return error.At(r.Control, r.Page);
  }
  return {};
}
