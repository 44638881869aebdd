// The routines of text conversions (case, keyboard layouts, character sets, code pages) and of
// calculating an expression in the text, with the convention of document/format_ops.h.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/operations.h"

void ConvertText(TDocument& doc, TConversionMode mode, const TTextRange& range,
                 const std::optional<TConversionParams>& params, TConvertTextFlags flags, TDocUpdateInfo& update,
                 TOperation* op);
void CalculateExpression(TDocument& doc, const TTextRange& range, TDocUpdateInfo& update, TOperation* op);
// Finds an expression around the caret in its paragraph and selects it; false when none is there.
bool AutodetectExpression(TDocument& doc);

// What the conversions need from the program around the document. Their messages (a selection
// needed, two layouts needed, no expression found) are boxes of the dialog services by number.
struct TConvertEnvironment {
  // The keyboard-layout dialog: confirms or changes the pair of layout indices; false: cancelled.
  // None: the pair stands.
  std::function<bool(int& source, int& destination)> ChooseKeyboardLayouts;
  // Makes the layout of that index the active one.
  // Left empty by the program: the desktop switches the keyboard's layout; it lets a program here neither set
  // nor read which one is active.
  std::function<void(int layout)> ActivateKeyboardLayout;
  // The language dialog (caption message 2751, help context 18000), starting from Language;
  // false: cancelled. None: nothing can be chosen, so nothing changes.
  std::function<bool(int32_t& language)> ChooseLanguage;
  std::function<int32_t()> SystemDefaultLanguage = [] { return int32_t(0x0409); };
  // One character through a pair of codings (the code-page conversion of the text formats).
  std::function<uint8_t(uint8_t ch, int32_t fromCoding, int32_t toCoding)> ConvertCodingChar;
};
TConvertEnvironment& ConvertEnvironment();
