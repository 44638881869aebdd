// The palette window (modeless, on top) over the format palette (dialogs/format_palette.h), and
// the drawing of a format's sample, which the toolbar's brush menu uses too.
#pragma once
#include <array>

#include <QColor>
#include <QFont>
#include <QRect>

#include "foundation/qt/base_forms.h"
#include "dialogs/format_palette.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;

inline constexpr int PaletteItemHeight = 23;

// The sample's font: the format's face, size, weight and slant.
QFont PaletteSampleFont(const TPaletteSample& sample);
// The width a sample needs: its text's width + 10 pixels.
int PaletteSampleWidth(const TPaletteSample& sample);
// The sample's name in its font, from Left and centred in Rect as its line would be, raised or
// lowered by its script and offset as the document's lines draw them; the pen's colour unless the
// sample has its own (and UseOwnColor).
void DrawPaletteSampleText(QPainter& painter, const TPaletteSample& sample, const QRect& rect, int left, bool useOwnColor);
// Rect filled (inset by 2) with Back, the name drawn from Rect.left + 10 and centred, framed with
// Frame inset by 1; the outer edge in Frame when focused, else Back; Selected inverts it all.
void DrawPaletteSample(QPainter& painter, const TPaletteSample& sample, const QRect& rect, bool selected, bool focused,
                       const QColor& frame, const QColor& back);

class TFormatPaletteForm : public TQuillmarForm {
 public:
  explicit TFormatPaletteForm(TFormatPalette& palette, QWidget* parent = nullptr);
  ~TFormatPaletteForm() override;
  TFormatPaletteEditor& Editor() { return Editor_; }
  // The list and the buttons again from the palette.
  void Refresh();

  QListWidget* FormatList() const { return List_; }
  QLineEdit* NameEdit() const { return Name_; }
  QLabel* DescriptionLabel() const { return Description_; }
  QPushButton* Button(int index) const { return Buttons_[size_t(index)]; }
  enum TButton { bUp, bDown, bAdd, bPicker, bDelete, bLoad, bReset, bSave, bClose, bChange, ButtonCount };

 private:
  // After a dialog of its own, the palette has the keyboard again.
  void TakeKeyboardBack();

  TFormatPaletteEditor Editor_;
  QListWidget* List_;
  QLineEdit* Name_;
  QLabel* Description_;
  std::array<QPushButton*, ButtonCount> Buttons_{};
  int32_t Shown_;  // formats the list showed last
  bool Ready_ = false;
};

// Shows the one palette window, made on first use, and brings it to the front.
void ShowFormatPaletteForm(TFormatPalette& palette);
// Frees the window (at exit, before the palette itself).
void FreeFormatPaletteForm();
