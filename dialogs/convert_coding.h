// Converting selected text between code pages ("Convert Text..."): the conversion the dialog
// offers first (guessed from the selection), the two steps the user picks, and the live preview
// that applies the current choice to the document as one undoable operation and takes it back
// when the choice changes or the dialog is cancelled. No Qt: the view is
// dialogs/qt/convert_coding_form.h.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/operations.h"
#include "document/text_position.h"

class TCodingManager;
class TDocument;

// Source and destination of the first step, whether a second step follows, and its pair.
struct TConversionChoice {
  int32_t Source1 = 0, Destination1 = 1;
  int32_t Complex = 0;
  int32_t Source2 = 0, Destination2 = 1;
  bool operator==(const TConversionChoice&) const = default;
  TConversionParams Params() const;
};
// The choice of a model that has applied nothing.
inline constexpr TConversionChoice NoConversionChoice{-1, -1, -1, -1, -1};

// Byte B of coding From as the byte of coding To, for every byte.
using TByteMap = std::array<uint8_t, 256>;
TByteMap CodingPairMap(const TCodingManager& codings, int from, int to);

// The choice whose result scores highest by the ANSI coding's weights: every pair of different
// codings, then every pair followed by a second pair; the first of equal scores wins. A choice
// whose two steps give the text back unchanged is no conversion and is not offered. A guess
// without a second step shows coding 0 to coding 1 there.
TConversionChoice GuessConversion(const TCodingManager& codings, const std::vector<uint8_t>& text);

class TConvertCodingModel {
 public:
  // The document's selection is what is converted; Preview is the option's state.
  TConvertCodingModel(TDocument& doc, const TCodingManager& codings, bool preview);

  std::vector<std::string> CodingNames() const;
  const TConversionChoice& Choice() const { return Choice_; }
  const TConversionChoice& AppliedChoice() const { return Applied_; }
  bool IsApplied() const { return IsApplied_; }
  bool Preview() const { return Preview_; }

  // A coding clicked in a list of step 1 or 2, on the source or the destination side. Picking the
  // coding the other side of that step holds moves the other side to the next coding (the one
  // before when the clicked one is the last).
  void ChooseCoding(int step, bool destination, int32_t coding);
  void SetComplex(bool complex);
  // Turning the preview on applies the choice; turning it off takes an applied one back.
  void SetPreview(bool preview);

  // OK applies the choice when it is not applied yet; Cancel takes an applied one back and leaves
  // nothing in the redo history.
  void Accept();
  void Cancel();

 private:
  void Changed();
  void Apply();
  void TakeBack();

  TDocument& Doc_;
  const TCodingManager& Codings_;
  TTextRange Range_;
  TConversionChoice Choice_;
  TConversionChoice Applied_ = NoConversionChoice;
  bool IsApplied_ = false;
  bool Preview_ = false;
};

// What shows the dialog: the Qt view, installed by the shell at start-up, or a test's script.
// Unset: the dialog counts as cancelled.
struct TConvertCodingServices {
  std::function<bool(TConvertCodingModel&)> Show;
};
TConvertCodingServices& ConvertCodingServices();

// The command: message 2660 without a selection; otherwise the dialog over the selection (the
// caret at its end). The preview option keeps the state the dialog closed with. True for OK.
bool ExecuteConvertCoding(TDocument& doc, const TCodingManager& codings);
