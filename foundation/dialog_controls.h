// The models behind the shared dialog controls: a fixed-point number edit with a unit suffix and
// range check, its up-down variant, a scroll bar with live tracking, and the manager that keeps a
// dialog's dependent controls consistent while the user types. The Qt views are in
// foundation/qt/dialog_controls_qt.h; these classes hold every rule so that dialogs can be tested
// without widgets.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/message_box.h"
#include "foundation/message_numbers.h"

// Messages of the number edits.
constexpr int32_t MsgInvalidValue = msgHasInvalidValue;  // "%s has invalid value"
constexpr int32_t MsgValueRange = msgValueMustBeIn;    // "%s value must be in range [%s, %s]"

struct TDialogControlsServices {
  // The decimal separator of the user's locale; none: the C library's.
  // Left empty by the program: the toolkit sets the C library's locale from the user's at start.
  std::function<char()> DecimalSeparator;
};
TDialogControlsServices& DialogControlsServices();
char LocaleDecimalSeparator();

// The text of V in units of 10^-digits: no trailing zeros in the decimals, the separator only when
// decimals remain, then the tail. With 2 digits, "," and " cm": 254 "2,54 cm", 100 "1 cm", -30 "-0,3 cm".
std::string FormatFixedValue(int64_t v, int digits, char separator, const std::string& tail);
// The whole-number text of a decimal text in units of 10^-digits ("2,5" with 2 digits: "250"); empty
// for a text without any digit. The separator is the locale's when the text has it, else "," else ".".
std::string ScaleDecimalText(const std::string& s, int digits, char localeSeparator);
// A whole number in 32 bits: an optional sign, then only digits.
bool ParseWholeNumber(const std::string& s, int32_t& value);

// What a dialog's check on OK (or an edit's on its text) found wrong: the message by number, its
// arguments and the kind of box, the control that takes the focus (the dialog's own number for
// it) and the page that comes to the front. Empty (MessageId 0): all is well.
struct TDlgError {
  using TArg = std::variant<int32_t, std::string>;
  int32_t MessageId = 0;
  std::vector<TArg> Args;
  int Control = -1;
  int Page = -1;
  TMsgKind Kind = TMsgKind::Warning;
  // The message was a question the user has answered: only the focus is left to show.
  bool Asked = false;

  bool Ok() const { return MessageId == 0; }
  explicit operator bool() const { return MessageId != 0; }
  // The same error on a control (and page) of the dialog.
  TDlgError At(int control, int page = -1) const;
  // OK refused with nothing to say: the dialog stays open and no box shows (an OK that only
  // stands enabled for a moment, as the clipboard changes under it).
  static TDlgError Refused() {
    TDlgError error;
    error.MessageId = -1;
    error.Asked = true;
    return error;
  }
};
// Shows the error's box by number; nothing for an empty one.
void ShowDlgError(const TDlgError& error);

// A validated number edit. The view shows Text() and reports every text the user makes through
// Change; TextChanged tells the view that the model rewrote the text.
class TValidationValue {
 public:
  TValidationValue();
  virtual ~TValidationValue() = default;

  std::string EditedObjectName;  // named in the error messages
  int32_t Min = 0;
  int32_t Max = 100;
  bool RangeCheck = true;
  bool FocusOnError = true;
  char DecimalSeparator;  // the locale's when made
  std::function<void()> OnValueChanged;
  std::function<void()> OnFocusOnError;
  // The view takes the focus when it can.
  std::function<void()> TakeFocus;
  std::function<void(const std::string&)> TextChanged;

  const std::string& Text() const { return Text_; }
  int32_t Value() const { return Value_; }
  bool Empty() const { return Empty_; }
  int NrOfDigitsAfterSeparator() const { return Digits_; }
  const std::string& TailString() const { return Tail_; }
  // The tail without its leading blanks, which is what is stripped from typed text.
  const std::string& TrimmedTail() const { return TrimmedTail_; }

  std::string FormatValue(int32_t v) const;
  // The text without the tail (its first occurrence) and trailing blanks, scaled to a whole number.
  std::string GetScaledText() const;
  bool IsValueValid() const;
  // Why the text is not valid; nothing for a valid text.
  TDlgError ValueError() const;
  // Focuses the edit (when FocusOnError) and shows the warning of ValueError.
  void ShowValueError();

  // Ignored outside [Min, Max] while RangeCheck is on.
  void SetValue(int32_t v);
  // True clears the text and keeps Value; false writes Value's text again.
  void SetEmpty(bool empty);
  void SetNrOfDigitsAfterSeparator(int digits);
  void SetTailString(const std::string& tail);
  // Text := FormatValue(Value) without notifications.
  void UpdateText();
  // A text the user made.
  void Change(const std::string& text);

 protected:
  void WriteText(const std::string& text);
  bool Notify_ = true;

 private:
  std::string Text_ = "0";
  int32_t Value_ = 0;
  bool Empty_ = false;
  int Digits_ = 2;
  std::string Tail_, TrimmedTail_;
};

// The same edit with an up-down button and stepping keys.
class TUpDownValue : public TValidationValue {
 public:
  int32_t Increment = 10;

  // To the nearest multiple of |delta| beyond Value in the direction of delta, kept within
  // [Min, Max]; OnValueChanged fires.
  void Step(int32_t delta);
  // Page Up and Page Down step by one unit, Up and Down by Increment. False for other keys.
  bool HandleKey(uint16_t virtualKey);
};

// The scroll actions of a scroll bar.
enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };

// A scroll bar whose thumb is as long as its page and whose position may follow the dragged thumb.
class TScrollBarModel {
 public:
  bool AliveScroll = true;
  int32_t PageSize = 18;
  int32_t Min = 0, Max = 100, Position = 0;
  int32_t SmallChange = 1, LargeChange = 1;
  std::function<void(int32_t trackPosition)> OnTrackBarDragEvent;

  // The new position of a scroll action; the drag event fires for every thumb-track action.
  void DoScroll(TScrollCode code, int32_t trackPosition = 0);
};

// Keeps a dialog's dependent controls consistent: after each change, the data is read from the
// controls and written back to all of them but the one being typed in, and an edit whose text is
// not yet valid keeps it.
class TDlgFormManager {
 public:
  using TControl = const void*;

  std::function<void()> OnSetDataToControls;
  std::function<void()> OnGetDataFromControls;
  bool Active = false;
  bool ForceUpdate = false;

  ~TDlgFormManager() { Active = false; }

  // Registers an edit for validation; Control (the dialog's number for it) and Page are where
  // CheckEdits puts the edit's error.
  void AddEdit(TValidationValue* edit, int control = -1, int page = -1) { Edits_.push_back({edit, control, page}); }
  void ReleaseControl(TControl control);
  // Locks every registered edit whose text is invalid and not empty, unless ForceUpdate.
  void LockInvalidEdits();
  // Locks nothing: every control takes the data again, whatever text it holds (a click that sets
  // a field outright).
  void UnlockAll() { Locked_.clear(); }
  // The shared change handler of the dialog's controls.
  void ControlChanged(TControl sender);
  bool CanSetControl(TControl control) const;
  bool HasValue(const TValidationValue* edit) const;
  // The first registered edit that is not empty and not valid shows its error; false then.
  bool ValidateEdits();
  // What is wrong with one registered edit: by default nothing for an empty edit, else its
  // ValueError. A dialog whose edits have rules of their own passes its own.
  using TEditCheck = std::function<TDlgError(const TValidationValue& edit, int control)>;
  // OK's check without a box: the error of the first registered edit, in registration order, that
  // Check finds wrong, on that edit's control and page.
  TDlgError CheckEdits(const TEditCheck& check = nullptr) const;

  const std::vector<TControl>& LockedControls() const { return Locked_; }

 private:
  struct TRegisteredEdit {
    TValidationValue* Edit;
    int Control, Page;
  };
  std::vector<TRegisteredEdit> Edits_;
  std::vector<TControl> Locked_;
};
