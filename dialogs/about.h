// The about box and the splash window: what they show and how the about box answers clicks. The
// windows are in dialogs/qt/about_form.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The maker's one-line notice drawn on the splash picture (Windows-1252).
extern const char* const MakerNotice;

// Where the parts sit on the picture (pixels).
constexpr int32_t NoticeRightGap = 25, NoticeBottomGap = 5;
constexpr int32_t VersionRightGap = 25, VersionTop = 130;
constexpr int32_t CreditsLeft = 25, CreditsTop = 245, CreditsHeight = 80;

// The credits panel's background for a screen of Depth bits per pixel (RGB).
uint32_t CreditsBackground(int32_t depth);

// "Version: %s" with the program's version.
std::string AboutVersionText(const std::string& version);

// The first click (or Esc) takes the credits panel away, the next closes the box.
class TAboutModel {
 public:
  // True when the box closes.
  bool Click();
  bool CreditsShown() const { return CreditsShown_; }

 private:
  bool CreditsShown_ = true;
};

// How the about box is shown: the Qt form in the program (installed at start-up), a script in
// tests. None: nothing is shown and no event fired.
using TAboutView = std::function<void(const std::string& version)>;
struct TAboutDialogServices {
  TAboutView Show;
};
TAboutDialogServices& AboutDialogServices();

// Fires the About event and shows the box with the program's version until it closes.
// FireEvent: the program's event service (none: the event manager directly).
void ShowAboutBox(const std::string& version, const std::function<void(int32_t)>& fireEvent = {});
