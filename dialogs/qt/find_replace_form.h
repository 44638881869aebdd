// The modeless, always-on-top find and replace window over TFindReplaceModel.
#pragma once
#include "foundation/qt/base_forms.h"
#include "dialogs/find_replace.h"

class QCheckBox;
class QComboBox;
class QImage;
class QLabel;
class QPushButton;
class QTabBar;
class QToolButton;

class TFindReplaceForm : public TQuillmarForm {
 public:
  explicit TFindReplaceForm(QWidget* parent = nullptr);
  TFindReplaceModel& Model() { return Model_; }
  // Fills the controls from the model and shows the window on that page, in front, with the
  // focus in the find box; placed over the bottom of Anchor (the main window) the first time.
  void ShowPage(TFindReplacePage page, QWidget* anchor);
  // The "Add Special Symbol" buttons show Glyph (the special-symbols command's toolbar image),
  // taken again whenever the toolbar image set changes; a null image leaves them their text.
  void UpdateGlyphs(const QImage& glyph);
  // The histories changed outside the window: its boxes list them again, the typed texts kept.
  void RefillHistories();

  // The controls, for tests that drive the window.
  QComboBox* FindBox() const { return FindBox_; }
  QComboBox* ReplaceBox() const { return ReplaceBox_; }
  QPushButton* FindNextButton() const { return FindNextButton_; }
  QPushButton* ReplaceButton() const { return ReplaceButton_; }
  QPushButton* ReplaceAllButton() const { return ReplaceAllButton_; }
  QToolButton* FindSymbolsButton() const { return FindSymbols_; }
  QToolButton* ReplaceSymbolsButton() const { return ReplaceSymbols_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillControls();
  void TakeControls();
  void Run(void (TFindReplaceModel::*action)());
  void InsertCode(QComboBox* box, char letter);
  QToolButton* MakeSymbolButton(QComboBox* box, bool replaceCodes);

  TFindReplaceModel Model_;
  bool Updating_ = false;
  bool Placed_ = false;
  bool ShownInRun_ = false;  // the action asked for the window (and its find box) again
  QTabBar* Pages_ = nullptr;
  QComboBox* FindBox_ = nullptr;
  QComboBox* ReplaceBox_ = nullptr;
  QToolButton* FindSymbols_ = nullptr;
  QLabel* ReplaceLabel_ = nullptr;
  QToolButton* ReplaceSymbols_ = nullptr;
  QCheckBox* CaseBox_ = nullptr;
  QCheckBox* WholeWordsBox_ = nullptr;
  QComboBox* Direction_ = nullptr;
  QPushButton* FindNextButton_ = nullptr;
  QPushButton* ReplaceButton_ = nullptr;
  QPushButton* ReplaceAllButton_ = nullptr;
  QPushButton* CloseButton_ = nullptr;
};
