// The update check's dialog. Its download (TCheckUpdateModel::FetchAnswer) runs on the GUI thread
// through the platform's HTTP client, which keeps the events going: no thread of our own, so
// nothing but the GUI thread touches a widget.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/qt/base_forms.h"
#include "dialogs/check_for_updates.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// What the check starts with and hands back.
struct TUpdateCheckParams {
  TUpdateServer Server;
  std::string Version;
  int32_t RunCount = 0;
  bool CheckOn = true;  // the automatic check; the dialog's check box stores it back
  // Opens a checked http or https address in the browser.
  std::function<void(const std::string&)> OpenAddress;
  std::function<void(int32_t)> FireEvent;  // none: the event manager directly
};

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
void RunUpdateCheck(TUpdateCheckParams& params, QWidget* parent = nullptr);
