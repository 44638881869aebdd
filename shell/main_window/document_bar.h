// The document bar: one button per open document along an edge of the main window; the pressed
// button is the active document, and arrows scroll the buttons that do not fit.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QIcon>
#include <QWidget>

class QToolButton;
class TDocument;
// One document's button: its full caption, the caption shown, its document and icon file.
struct TButtonBarButton;

// Option DocBtnBarAlign: the edge the bar lies along, numbered as the setting stores it.
enum TDocBarAlign : uint8_t { dbaTop = 1, dbaBottom = 2, dbaLeft = 3, dbaRight = 4 };
inline bool IsVerticalDocBar(uint8_t align) { return align == dbaLeft || align == dbaRight; }

namespace docbar {
constexpr int BarHeight = 26, BarWidth = 114, Slot = 80, NarrowSlot = 60, ButtonHeight = 22, WidestButton = 160,
              VerticalButtonWidth = 110, Margin = 2, ScrollReserve = 28, ScrollButtonWidth = 12;
}

struct TDocBarRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TDocBarRect&) const = default;
};

// Where everything goes for a count of buttons on a bar of a size (pure arithmetic).
struct TDocBarLayout {
  int VisibleCount = 0;
  int FirstVisible = 0;
  int ButtonWidth = 0;
  bool Scrolling = false;  // the arrows are shown
  bool BackEnabled = false, ForwardEnabled = false;
  TDocBarRect Back, Forward;
  std::vector<TDocBarRect> Buttons;  // for FirstVisible .. FirstVisible + VisibleCount - 1
};
// Width and height are the bar's; FirstVisible is where it stood before.
TDocBarLayout ArrangeDocBar(int count, int width, int height, bool vertical, int downIndex, int firstVisible,
                            bool scrollToDown);
// The first visible button after a click on an arrow (Tag -1 back, +1 forward).
int ScrollDocBar(int firstVisible, int visibleCount, int count, int tag);
// A caption cut to fit a button: ends in "..." and never in half of a doubled "&".
std::string FitDocBarCaption(const std::string& fullCaption, int width,
                             const std::function<int(const std::string&)>& textWidth);
// A file name as a button caption: every "&" doubled.
std::string DocBarCaption(const std::string& fileName);

// The main window's document bar (DocButtonBar).
class TButtonBar : public QWidget {
 public:
  explicit TButtonBar(QWidget* parent = nullptr);
  ~TButtonBar() override;

  void AddButton(const std::string& caption, const std::string& hint, TDocument* doc, const std::string& iconFile);
  void DeleteButton(int index);
  void Clear();
  int GetButtonCount() const { return int(Buttons_.size()); }
  QToolButton* GetButton(int index) const;
  TDocument* DocumentAt(int index) const;
  // The caption the button shows now (cut to fit).
  std::string ShownCaption(int index) const;
  int IndexOfDocument(const TDocument* doc) const;
  int DownIndex() const { return DownIndex_; }
  void SetDownIndex(int index);
  const TDocBarLayout& Layout() const { return Layout_; }
  void Arrange(bool scrollToDown);
  void ScrollClick(int tag);
  uint8_t Align() const { return Align_; }
  void SetAlign(uint8_t align);
  void SetFlat(bool flat);
  QSize sizeHint() const override;

  // What a click on a button does (the document's window is shown), and a right click on a
  // button (Doc set) or on the bar (Doc null) at a screen point.
  std::function<void(TDocument*)> Activate;
  std::function<void(TDocument*, QPoint)> ContextMenu;
  // The image of a document the program shows without a file of its own (the Zevara Vido); a
  // null icon, or no hook, gives the icon of the file's type.
  std::function<QIcon(const TDocument*)> OwnGlyph;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ApplyAlign();
  void FitCaption(TButtonBarButton& b, int width, bool force);
  void UpdateGlyph(TButtonBarButton& b);
  std::vector<TButtonBarButton*> Buttons_;
  QToolButton* Back_ = nullptr;
  QToolButton* Forward_ = nullptr;
  TDocBarLayout Layout_;
  int DownIndex_ = -1;
  uint8_t Align_ = dbaBottom;
  bool Flat_ = true;
};
