// The Qt views of the spelling dialog and of the spell-check systems editor (dialogs/spell_dialogs.h).
#pragma once
#include <array>

#include "foundation/qt/base_forms.h"
#include "dialogs/spell_dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The spelling dialog view; one instance is reused for each word through Load.
class TSpellCheckForm : public TQuillmarForm {
 public:
  explicit TSpellCheckForm(QWidget* parent = nullptr);
  // Shows the model's word; the answer comes from Answer() once a button (or the close box)
  // closed the form.
  void Load(TSpellCheckDialogModel& model);
  int Answer() const { return Answer_; }
  void ButtonClicked(TSpellButton button);

  QLabel* MisspelledWordLabel() const { return Label_; }
  QLineEdit* MisspelledWordEdit() const { return Word_; }
  QLineEdit* ReplaceWithEdit() const { return Replace_; }
  QListWidget* SuggestionListBox() const { return Suggestions_; }
  QComboBox* LexComboBox() const { return Lex_; }
  // Buttons_ is indexed by TSpellButton; any slot whose button is not in kButtons stays null.
  QPushButton* Button(TSpellButton button) const { return Buttons_[button]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RefreshHints();
  // The form does not own the model. Load sets it, and it stays in use until the next Load.
  TSpellCheckDialogModel* Model_ = nullptr;
  // This is scaStop until an answered click sets it.
  int Answer_ = scaStop;
  // Raised while the form writes to its own controls, so their change signals are ignored.
  bool Updating_ = false;
  QLabel* Label_;
  QLineEdit* Word_;
  QLineEdit* Replace_;
  QListWidget* Suggestions_;
  QComboBox* Lex_;
  std::array<QPushButton*, SpellButtonCount> Buttons_{};
};

class TSpellCheckSystemsForm : public TQuillmarForm {
 public:
  TSpellCheckSystemsForm(TSpellCheckSystemsModel& model, QWidget* parent = nullptr);
  // Shows the model in every control.
  void Sync();

  QListWidget* SystemsListBox() const { return Systems_; }
  QPlainTextEdit* DescriptionMemo() const { return Description_; }
  QListWidget* MainLexListBox() const { return MainLex_; }
  QListWidget* UserLexListBox() const { return UserLex_; }
  QListWidget* WordsListBox() const { return Words_; }
  QLineEdit* WordToAddEdit() const { return WordToAdd_; }
  // Set in the constructor and public, so that callers can reach each button.
  QPushButton *AddSystemButton, *RemoveSystemButton, *AddMainLexButton, *RemoveMainLexButton, *AddUserLexButton,
      *RemoveUserLexButton, *NewUserLexButton, *AddWordButton, *DeleteWordsButton, *CloseButton;

 private:
  void Run(void (TSpellCheckSystemsModel::*action)());
  // Held by reference, so the model must outlive the form.
  TSpellCheckSystemsModel& Model_;
  // Raised during Sync, so the list signals it causes do not reach the model.
  bool Updating_ = false;
  QListWidget* Systems_;
  QPlainTextEdit* Description_;
  QListWidget* MainLex_;
  QListWidget* UserLex_;
  QListWidget* Words_;
  QLineEdit* WordToAdd_;
};
