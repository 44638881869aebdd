// The "Symbols" window: modeless and always on top, over TInsertSymbolModel, with the character
// map on one page and the special symbols with their hot keys on the other.
#pragma once
#include "foundation/qt/base_forms.h"
#include "dialogs/insert_symbol.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class TCharMapWidget;

class TInsertSymbolForm : public TQuillmarForm {
 public:
  explicit TInsertSymbolForm(QWidget* parent = nullptr);
  TInsertSymbolModel& Model() { return Model_; }

  // Creation's second half: the model takes the settings' state and the controls show it.
  void Load(const TInsertSymbolFormState& state);
  // Shows the window, placed over the bottom of Anchor (the main window) the first time, or
  // brings it to the front when it is visible.
  void ShowForm(QWidget* anchor);
  // The controls from the model: the font box, the language controls (only for a font that is
  // not a symbol font), the page and the special list's row.
  void RefreshControls();

  // The controls, for tests that drive the window.
  QTabWidget* Pages() const { return Pages_; }
  QComboBox* FontBox() const { return FontBox_; }
  QComboBox* LanguageBox() const { return LanguageBox_; }
  QLabel* LanguageLabel() const { return LanguageLabel_; }
  TCharMapWidget* CharMapControl() const { return CharMap_; }
  QListWidget* SpecialList() const { return SpecialList_; }
  QPushButton* InsertButton() const { return InsertButton_; }
  QPushButton* CloseButton() const { return CloseButton_; }

 protected:
  bool event(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FontChosen(int index);
  void LanguageChosen(int index);

  TInsertSymbolModel Model_;
  bool Updating_ = false;
  bool Placed_ = false;
  QTabWidget* Pages_ = nullptr;
  QComboBox* FontBox_ = nullptr;
  QComboBox* LanguageBox_ = nullptr;
  QLabel* LanguageLabel_ = nullptr;
  TCharMapWidget* CharMap_ = nullptr;
  QListWidget* SpecialList_ = nullptr;
  QPushButton* InsertButton_ = nullptr;
  QPushButton* CloseButton_ = nullptr;
};
