/*
 * Holds the form services and the dialog font as function-local statics, scales the button row's
 * 96-dpi sizes to a screen, and places the buttons. Scaled returns a copy for ArrangeDlgButtons,
 * which works in whatever units its layout has.
 */
#include "foundation/dialog_buttons.h"

#include "foundation/drawing_utils.h"

TBaseFormsServices& BaseFormsServices() {
  static TBaseFormsServices services;
  return services;
}

int32_t TDialogFont::PixelHeight(int32_t dpi) const { return ScaleToScreenDpi(Height, dpi); }

const TDialogFont& DialogFont() {
  static const TDialogFont font;
  return font;
}

TDlgButtonsLayout TDlgButtonsLayout::Scaled(int32_t dpi) const {
  TDlgButtonsLayout s = *this;
  for (int32_t* v : {&s.ButtonWidth, &s.ButtonHeight, &s.HorMargin, &s.VerMargin, &s.Clearance})
    *v = ScaleToScreenDpi(*v, dpi);
  return s;
}

std::vector<TDlgButtonPlace> ArrangeDlgButtons(const TDlgButtonsLayout& l, int32_t clientWidth, int32_t clientHeight) {
  int32_t count = 0;
  for (char c : l.ButtonIndexes)
    if (c != ' ') ++count;
  // The group's width: with the default two buttons, 2*74 + 6 = 154, so a 300-wide client starts
  // the row at 300 - 154 - 8 = 138.
  const int32_t group = count * l.ButtonWidth + (count > 0 ? (count - 1) * l.Clearance : 0);
  // The left edge of the group; the program's dialogs all align right.
  int32_t start = clientWidth - group - l.HorMargin;
  if (l.ButtonAlignment == TDlgButtonAlignment::dbaLeft) start = l.HorMargin;
  if (l.ButtonAlignment == TDlgButtonAlignment::dbaCentered) start = (clientWidth - group) / 2;
  std::vector<TDlgButtonPlace> places;
  for (int32_t j = 0; j < count; ++j) {
    for (size_t k = 0; k < l.ButtonIndexes.size() && k < 3; ++k) {
      if (l.ButtonIndexes[k] != char('0' + j)) continue;
      // Display position j sits j*(width + clearance) from start, so Cancel in "01" lands at 138 +
      // 80 = 218; every button shares the top clientHeight - VerMargin - ButtonHeight.
      places.push_back({TDlgButtonKind(k), start + j * (l.ButtonWidth + l.Clearance),
                        clientHeight - l.VerMargin - l.ButtonHeight, l.ButtonWidth, l.ButtonHeight});
    }
  }
  return places;
}
