// The help window: the pages of the help folder in a browser of our own, with the contents, the
// index and a history. Links to the web go to the desktop's browser, never through a shell.
#pragma once
#include <memory>
#include <string>

#include "foundation/help.h"

class QTextBrowser;
class QWidget;

class THelpWindow : public IHelpViewer {
 public:
  THelpWindow();
  ~THelpWindow() override;

  // Shows the page (perhaps with "#anchor") and brings the window to the front.
  void ShowPage(const std::string& helpFolder, const std::string& page) override;

  QWidget* Window() const;
  QTextBrowser* Browser() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};

// The program's help window as the help manager's viewer; null without a window system.
IHelpViewer* LoadHelpWindow();
void FreeHelpWindow();
// Closes the help window when there is one (the program's exit).
void CloseHelpWindow();
