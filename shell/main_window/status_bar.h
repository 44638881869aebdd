// The main window's status bar: seven panels side by side, or one simple text (a message, or a
// caption with a progress bar). Texts are kept in the message table's code page.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QTimer>
#include <QWidget>

class QProgressBar;

enum TStatusBarMode : uint8_t { sbmPanels = 0, sbmProgress = 1, sbmMessage = 2 };

// The indicators of panel 4, one 15-pixel cell each.
enum TStatusBarIconKind : uint8_t {
  sbiNewDocument = 0,
  sbiTemplate = 1,
  sbiSafeCopy = 2,
  sbiRestored = 3,
  sbiPreview = 4,
  sbiEncrypted = 5,
};
constexpr int StatusIconCount = 6;

// One indicator of the icon panel: the letter drawn in its cell in place of a picture, and the
// message that is its hint.
struct TStatusBarIcon {
  char Letter = 0;
  int32_t HintMessage = 0;
  std::string Hint() const;
};

// The six indicators, each made on first request.
class TStatusBarIcons {
 public:
  const TStatusBarIcon& GetIcon(TStatusBarIconKind kind);

 private:
  std::array<std::optional<TStatusBarIcon>, StatusIconCount> Icons_;
};
// The program's one set of indicators, made on first use.
TStatusBarIcons& GetStatusBarIcons();
constexpr int StatusIconCell = 15;
constexpr int StatusPanelCount = 7;
constexpr int StatusIconPanel = 4;
constexpr std::array<int, StatusPanelCount> StatusPanelWidths = {100, 175, 75, 75, 95, 170, 10000};
// What the progress bar counts to.
constexpr int ProgressRange = 24;
constexpr int NoStatusPanel = 255;
// A panel's hint is read again this often while it shows, and shown for as long as this at most
// without the pointer moving.
constexpr int HintRereadInterval = 500;
constexpr int HintShowTime = 3600 * 1000;

class TStatusBar : public QWidget {
 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  TStatusBarMode Mode() const { return Mode_; }
  // Panels hide the progress bar; the other modes show the simple text, and progress mode the bar
  // too (only while the status bar itself is shown).
  void SetMode(TStatusBarMode mode);
  const std::string& PanelText(int index) const;
  void SetPanelText(int index, const std::string& text);
  const std::string& SimpleText() const { return SimpleText_; }
  void SetSimpleText(const std::string& text);
  // The text drawn for a panel (-1: the simple text); file names in it as the file system has them.
  QString DrawnText(int panel) const;

  // Nesting save and restore around long jobs: the outermost save remembers the mode and, in
  // message mode, the text; the restore that closes it puts back the text, then the mode.
  void SaveState();
  void RestoreState();
  int SaveDepth() const { return SaveDepth_; }
  void ResetSaveDepth() { SaveDepth_ = 0; }

  // Progress over 0..ProgressRange: the caption as simple text, the bar beside it.
  void BeginProgress(int total, const std::string& caption);
  void StepProgress(int done);
  void EndProgress(bool completed);
  int ProgressPosition() const { return Position_; }
  int ProgressStep() const { return Step_; }
  int ProgressLast() const { return Last_; }
  bool ProgressBarShown() const;

  // Panel geometry in the bar's coordinates; the panel under a point (0-5, NoStatusPanel none;
  // the last, filler panel counts as none).
  // A panel is as wide as its text needs, and never narrower than StatusPanelWidths says.
  int PanelWidth(int index) const;
  QRect PanelRect(int index) const;
  int PanelAt(QPoint point) const;
  // The hint of the panel under a point (message-table code page), empty for none.
  std::string HintAt(QPoint point) const;

  std::function<void(int panel)> PanelDoubleClicked;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceProgressBar();
  void UpdateProgressBar();
  // Shows the hint of the panel under Global (the pointer's screen point), or hides the hint when
  // there is none.
  void ShowHintAt(QPoint global);

  TStatusBarMode Mode_ = sbmPanels;
  std::array<std::string, StatusPanelCount> Panels_;
  std::string SimpleText_;
  int SaveDepth_ = 0;
  TStatusBarMode SavedMode_ = sbmPanels;
  std::string SavedText_;
  int Step_ = 1, Last_ = 0, Position_ = 0;
  QProgressBar* Progress_ = nullptr;
  // While a hint shows, it is read again for the panel under the pointer.
  QTimer HintTimer_;
};
