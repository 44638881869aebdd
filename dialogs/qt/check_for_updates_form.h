// The update check's dialog. Its download (TCheckUpdateModel::FetchAnswer) runs on the GUI thread
// through the platform's HTTP client, which keeps the events going: no thread of our own, so
// nothing but the GUI thread touches a widget.
#pragma once

#include "foundation/qt/base_forms.h"
#include "dialogs/check_for_updates.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TCheckUpdateForm : public TQuillmarForm {
 public:
  explicit TCheckUpdateForm(TUpdateCheckParams& params, QWidget* parent = nullptr);
  ~TCheckUpdateForm() override;

  const TCheckUpdateModel& Model() const { return Model_; }
  // The buttons' work, for the view's tests as for the user.
  void Continue();
  void Update();
  void MoreDetails();
  void CancelCheck();

  QPushButton* ContinueButton() const { return Continue_; }
  QPushButton* CancelButton() const { return Cancel_; }
  QPushButton* DetailsButton() const { return Details_; }
  QPlainTextEdit* ChangesMemo() const { return Memo_; }
  QLabel* HeadLabel() const { return Head_; }
  QCheckBox* NeverBox() const { return Never_; }

 protected:
  void reject() override;

 private:
  void ShowPage();

  TUpdateCheckParams& Params_;
  TCheckUpdateModel Model_;
  bool KeepGoing_ = true;
  bool Busy_ = false;
  QLabel* Head_ = nullptr;
  QLabel* Status_ = nullptr;
  QLabel* Foot_ = nullptr;
  QCheckBox* Never_ = nullptr;
  QPlainTextEdit* Memo_ = nullptr;
  QPushButton* Continue_ = nullptr;
  QPushButton* Details_ = nullptr;
  QPushButton* Cancel_ = nullptr;
};

// Shows the dialog modally.
void RunCheckUpdateForm(TUpdateCheckParams& params, QWidget* parent = nullptr);
