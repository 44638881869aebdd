// The row of dialog buttons (OK, Cancel, Apply) at the bottom of the program's dialogs, and what
// the base forms need from the program around them. The Qt forms are in foundation/qt/base_forms.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"

struct TBaseFormsServices {
  // Shows a help topic; none: no help.
  std::function<void(int32_t context)> ShowHelpTopic;
  // The screen's pixels per inch; none: the form's own, which is the screen's.
  // Left empty by the program: the toolkit tells each form its screen's resolution.
  std::function<int32_t()> ScreenDpi;
};
TBaseFormsServices& BaseFormsServices();

// The font every dialog is laid out with, whatever the desktop's font: the forms are designed
// around its size. Height is the character height in pixels at 96 dots per inch.
struct TDialogFont {
  std::string Face = "MS Sans Serif";
  // Looked for in this order when the first face is not installed.
  std::vector<std::string> Fallbacks = {"Liberation Sans", "Arial"};
  int32_t Height = 11;
  uint8_t Charset = 1;  // the default character set
  // The character height on a screen of that resolution.
  int32_t PixelHeight(int32_t dpi) const;
};
const TDialogFont& DialogFont();

// Scoped: the document bar's alignments use the same short names.
enum class TDlgButtonAlignment : uint8_t { dbaLeft, dbaCentered, dbaRight };

// The kinds of dialog buttons, as ButtonIndexes positions name them.
enum TDlgButtonKind : uint8_t { dbkOK = 0, dbkCancel = 1, dbkApply = 2 };
constexpr uint8_t DlgButtonNone = 255;  // LastClicked before any click

struct TDlgButtonPlace {
  TDlgButtonKind Kind = dbkOK;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TDlgButtonPlace&) const = default;
};

// The button row's settings; sizes at 96 dots per inch.
struct TDlgButtonsLayout {
  TDlgButtonAlignment ButtonAlignment = TDlgButtonAlignment::dbaRight;
  int32_t ButtonWidth = 74;
  int32_t ButtonHeight = 22;
  int32_t HorMargin = 8;
  int32_t VerMargin = 8;
  int32_t Clearance = 6;
  // Position k holds the display position of the button of kind k, or a blank for none: "01" is
  // OK then Cancel, " 10" Apply then Cancel, "021" OK, Apply, Cancel.
  std::string ButtonIndexes = "01";

  // The sizes scaled from 96 dots per inch to Dpi.
  TDlgButtonsLayout Scaled(int32_t dpi) const;
};

// Where the buttons go on a client area of that size, in display order. Buttons are placed
// from the right, the left edge or centred as the alignment says.
std::vector<TDlgButtonPlace> ArrangeDlgButtons(const TDlgButtonsLayout& layout, int32_t clientWidth,
                                               int32_t clientHeight);
