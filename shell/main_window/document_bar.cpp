/*
 * Lays out and runs a bar of document buttons that can sit on any edge, scrolling them when they
 * do not fit. ArrangeDocBar, ScrollDocBar and FitDocBarCaption are pure calculations on counts and
 * pixel sizes, so TButtonBar only feeds them its current size and state and applies the rectangles
 * and captions they return. TButtonBar keeps one heap record per button in order, plus the index
 * of the pressed button and the last layout, whose FirstVisible carries the scroll position from
 * one call of Arrange to the next. The Activate, ContextMenu and OwnGlyph hooks are called only
 * when set.
 */
#include "shell/main_window/document_bar.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>
#include <QToolButton>



namespace {
// The visible range after a change of count or size, and the pressed button brought into view.
int CorrectFirst(int first, int visible, int count, int downIndex, bool scrollToDown) {
  // Clamps an old scroll position to the new count first. Example: first 5, visible 3, count 6
  // clamps to 3, and a pressed button at index 1 then pulls it back to 1.
  first = std::clamp(first, 0, std::max(0, count - visible));
  if (scrollToDown && downIndex >= 0) {
    if (downIndex < first) first = downIndex;
    else if (downIndex > first + visible - 1) first = downIndex - visible + 1;
  }
  return first;
}

// The caption already has its ampersands doubled, so it is used unchanged as the button text.
QString ButtonText(const std::string& caption) { return QString::fromStdString(caption); }

// The icon of the file's type by its name alone, so a file that is gone keeps its icon.
QIcon LoadFileIconGlyph(const std::string& fileName, const QStyle& style) {
  const QMimeDatabase mimes;
  // Matching by extension only means the file is never read.
  const QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
  // Falls back from the type's theme icon to its generic theme icon, and then to the style's plain
  // file icon.
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) icon = style.standardIcon(QStyle::SP_FileIcon);
  return icon;
}
}  // namespace

TDocBarLayout ArrangeDocBar(int count, int width, int height, bool vertical, int downIndex, int firstVisible,
                            bool scrollToDown) {
  TDocBarLayout l;
  if (!vertical) {
    // Every button fits at a full slot, so there is no scrolling and FirstVisible stays at its
    // default.
    if (count * docbar::Slot + 4 < width) {
      l.VisibleCount = std::max(1, std::min((width - 4) / docbar::Slot, count));
      // Width is shared out over the visible buttons but never goes past WidestButton.
      l.ButtonWidth = std::min(docbar::WidestButton, (width - docbar::ScrollReserve) / l.VisibleCount);
    } else {
      // Tells how many bar widths the buttons would need at full slots. Example: needing 2.5
      // widths gives 2, which still keeps full slots; from 3 on the narrow slot is used so that
      // more buttons fit.
      const int ratio = (count * docbar::Slot + 4) / std::max(1, width);
      l.VisibleCount = std::max(1, (width - docbar::ScrollReserve) / (ratio < 3 ? docbar::Slot : docbar::NarrowSlot));
      l.ButtonWidth = (width - docbar::ScrollReserve) / l.VisibleCount;
      l.FirstVisible = CorrectFirst(firstVisible, l.VisibleCount, count, downIndex, scrollToDown);
      l.Scrolling = true;
      l.Back = {docbar::Margin, docbar::Margin, docbar::ScrollButtonWidth, docbar::ButtonHeight};
      l.Forward = {width - docbar::ScrollButtonWidth - docbar::Margin, docbar::Margin, docbar::ScrollButtonWidth, docbar::ButtonHeight};
    }
    // With scrolling, the buttons start after the back arrow.
    const int left0 = docbar::Margin + (l.Scrolling ? l.Back.Width : 0);
    for (int i = l.FirstVisible; i < std::min(count, l.FirstVisible + l.VisibleCount); ++i)
      l.Buttons.push_back({left0 + l.ButtonWidth * (i - l.FirstVisible), docbar::Margin, l.ButtonWidth, docbar::ButtonHeight});
  } else {
    l.ButtonWidth = docbar::VerticalButtonWidth;
    // The non-scrolling VisibleCount may be larger than count; the loop below stops at count.
    if (count * docbar::ButtonHeight + 4 < height) {
      l.VisibleCount = std::max(1, (height - 4) / docbar::ButtonHeight);
    } else {
      l.VisibleCount = std::max(1, (height - docbar::ScrollReserve) / docbar::ButtonHeight);
      l.FirstVisible = CorrectFirst(firstVisible, l.VisibleCount, count, downIndex, scrollToDown);
      l.Scrolling = true;
      // The pixels left over after whole buttons are halved and 12 is added. Example: a remainder
      // of 10 gives a back arrow 17 high; the forward arrow takes the rest down to 4 pixels from
      // the bottom.
      const int backHeight = ((height - docbar::ScrollReserve) % docbar::ButtonHeight) / 2 + 12;
      l.Back = {docbar::Margin, docbar::Margin, docbar::VerticalButtonWidth, backHeight};
      const int forwardTop = l.Back.Top + backHeight + docbar::ButtonHeight * l.VisibleCount;
      l.Forward = {docbar::Margin, forwardTop, docbar::VerticalButtonWidth, std::max(0, height - 4 - forwardTop)};
    }
    const int top0 = docbar::Margin + (l.Scrolling ? l.Back.Height : 0);
    for (int i = l.FirstVisible; i < std::min(count, l.FirstVisible + l.VisibleCount); ++i)
      l.Buttons.push_back({docbar::Margin, top0 + docbar::ButtonHeight * (i - l.FirstVisible), docbar::VerticalButtonWidth, docbar::ButtonHeight});
  }
  // Each arrow is enabled only while there are buttons hidden beyond it.
  if (l.Scrolling) {
    l.BackEnabled = l.FirstVisible > 0;
    l.ForwardEnabled = l.FirstVisible + l.VisibleCount < count;
  }
  return l;
}

int ScrollDocBar(int firstVisible, int visibleCount, int count, int tag) {
  // Pages by one less than the visible count, so one button of the old page stays in view.
  // Example: first 0, 4 visible, 10 buttons and tag +1 give 3; the result is clamped to 0..6.
  const int step = visibleCount <= 1 ? tag : (visibleCount - 1) * tag;
  return std::clamp(firstVisible + step, 0, std::max(0, count - visibleCount));
}

std::string FitDocBarCaption(const std::string& fullCaption, int width,
                             const std::function<int(const std::string&)>& textWidth) {
  // 28 pixels are spared for the icon and frame when the full caption fits; 38 are spared once the
  // "..." has to be added.
  if (width - 28 >= textWidth(fullCaption)) return fullCaption;
  std::string s = fullCaption;
  while (!s.empty() && width - 38 < textWidth(s)) {
    // A doubled "&" goes as a pair, so that the cut never leaves a mnemonic mark at the end.
    // A letter of a UTF-8 name goes whole, never a part of its bytes.
    if (s.back() == '&' && s.size() > 1) {
      // Removes both characters of the pair at once.
      s.resize(s.size() - 2);
      continue;
    }
    while (s.size() > 1 && (uint8_t(s.back()) & 0xC0) == 0x80) s.pop_back();
    s.pop_back();
  }
  return s + "...";
}

std::string DocBarCaption(const std::string& fileName) {
  std::string name = fileName;
  const size_t slash = name.find_last_of('/');
  // Keeps only the part after the last '/'.
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string out;
  for (char c : name) {
    out += c;
    // Doubles each '&' so Qt shows it as a literal character and not as a mnemonic. Example:
    // "dir/R&D.txt" gives "R&&D.txt".
    if (c == '&') out += '&';
  }
  return out;
}

// One record per button, owned by Buttons_; its widget is owned by the bar as its Qt parent.
struct TButtonBarButton {
  QToolButton* Widget = nullptr;
  std::string FullCaption;
  std::string Caption;
  TDocument* Doc = nullptr;
  std::string IconFile;
  // Caption starts empty, so the first FitCaption always computes it whatever this width is.
  int Width = docbar::VerticalButtonWidth;
};

TButtonBar::TButtonBar(QWidget* parent) : QWidget(parent) {
  auto makeArrow = [this](Qt::ArrowType arrow, int tag) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setAutoRaise(true);
    b->hide();
    connect(b, &QToolButton::clicked, this, [this, tag] { ScrollClick(tag); });
    return b;
  };
  // The tags -1 and +1 become the sign of the scroll step in ScrollDocBar.
  Back_ = makeArrow(Qt::LeftArrow, -1);
  Forward_ = makeArrow(Qt::RightArrow, +1);
  setAutoFillBackground(true);
  hide();
  // The bar's depth across its edge is fixed from the start: a layout gives a widget without a
  // size of its own no room at all.
  ApplyAlign();
  // Sets the arrows and the empty layout before any button is added.
  Arrange(false);
}

TButtonBar::~TButtonBar() {
  // Only the records are freed here; the button widgets go with the bar as its children.
  for (TButtonBarButton* b : Buttons_) delete b;
}

void TButtonBar::AddButton(const std::string& caption, const std::string& hint, TDocument* doc,
                             const std::string& iconFile) {
  auto* b = new TButtonBarButton;
  b->Widget = new QToolButton(this);
  // Stays hidden until Arrange places it in the visible range.
  b->Widget->hide();
  b->Widget->setCheckable(true);
  b->Widget->setAutoRaise(Flat_);
  b->Widget->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->Widget->setIconSize(QSize(16, 16));
  b->Widget->setToolTip(QString::fromStdString(hint));
  b->FullCaption = caption;
  b->Doc = doc;
  b->IconFile = iconFile;
  b->Widget->resize(docbar::VerticalButtonWidth, docbar::ButtonHeight);
  // The button is checkable, so a click would toggle it on its own; the handler sets the state
  // back from DownIndex_.
  connect(b->Widget, &QToolButton::clicked, this, [this, b] {
    // The pressed state follows the active document, not the click.
    b->Widget->setChecked(IndexOfDocument(b->Doc) == DownIndex_);
    if (Activate) Activate(b->Doc);
  });
  b->Widget->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(b->Widget, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& pos) {
    if (ContextMenu) ContextMenu(b->Doc, b->Widget->mapToGlobal(pos));
  });
  // Sets the icon and, through a forced FitCaption, the first caption.
  UpdateGlyph(*b);
  Buttons_.push_back(b);
  Arrange(false);
}

void TButtonBar::DeleteButton(int index) {
  // An index out of range is ignored.
  if (index < 0 || index >= GetButtonCount()) return;
  TButtonBarButton* b = Buttons_[size_t(index)];
  Buttons_.erase(Buttons_.begin() + index);
  // Not now: the button may be the sender of the click that closes its document.
  b->Widget->hide();
  b->Widget->deleteLater();
  delete b;
  // Keeps DownIndex_ on the same document. Example: pressed 3, deleting 1 makes it 2; deleting the
  // pressed button itself leaves no button pressed.
  if (DownIndex_ == index) DownIndex_ = -1;
  else if (DownIndex_ > index) --DownIndex_;
  Arrange(false);
}

void TButtonBar::Clear() {
  while (!Buttons_.empty()) DeleteButton(GetButtonCount() - 1);
  // Deleting from the back leaves every other index unchanged on each erase.
  DownIndex_ = -1;
}

QToolButton* TButtonBar::GetButton(int index) const {
  return index >= 0 && index < GetButtonCount() ? Buttons_[size_t(index)]->Widget : nullptr;
}

TDocument* TButtonBar::DocumentAt(int index) const {
  return index >= 0 && index < GetButtonCount() ? Buttons_[size_t(index)]->Doc : nullptr;
}

std::string TButtonBar::ShownCaption(int index) const {
  return index >= 0 && index < GetButtonCount() ? Buttons_[size_t(index)]->Caption : std::string();
}

int TButtonBar::IndexOfDocument(const TDocument* doc) const {
  // Searches from the end, so if a document appears twice the last button is found; returns -1
  // when it is absent.
  for (int i = GetButtonCount() - 1; i >= 0; --i)
    if (Buttons_[size_t(i)]->Doc == doc) return i;
  return -1;
}

void TButtonBar::SetDownIndex(int index) {
  DownIndex_ = index;
  // Only a change of the pressed button scrolls it into view; every other Arrange keeps the scroll
  // position, only clamped.
  Arrange(true);
}

void TButtonBar::SetAlign(uint8_t align) {
  // Any value outside the known edges is treated as bottom; an unchanged value skips the relayout.
  if (align < dbaTop || align > dbaRight) align = dbaBottom;
  if (Align_ == align) return;
  Align_ = align;
  ApplyAlign();
  Arrange(false);
}

void TButtonBar::ApplyAlign() {
  const bool vertical = IsVerticalDocBar(Align_);
  Back_->setArrowType(vertical ? Qt::UpArrow : Qt::LeftArrow);
  Forward_->setArrowType(vertical ? Qt::DownArrow : Qt::RightArrow);
  if (vertical) {
    // Undoes the fixed size of the other orientation, since setFixedWidth and setFixedHeight set
    // both the minimum and the maximum.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setFixedWidth(docbar::BarWidth);
  } else {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(docbar::BarHeight);
  }
  updateGeometry();
}

QSize TButtonBar::sizeHint() const {
  return IsVerticalDocBar(Align_) ? QSize(docbar::BarWidth, docbar::BarHeight) : QSize(docbar::Slot, docbar::BarHeight);
}

void TButtonBar::SetFlat(bool flat) {
  Flat_ = flat;
  for (TButtonBarButton* b : Buttons_) b->Widget->setAutoRaise(flat);
  Back_->setAutoRaise(flat);
  Forward_->setAutoRaise(flat);
}

void TButtonBar::Arrange(bool scrollToDown) {
  const bool vertical = IsVerticalDocBar(Align_);
  // The depth across the bar is the fixed bar size rather than the widget's, and the previous
  // FirstVisible is passed in to keep the scroll position.
  Layout_ = ArrangeDocBar(GetButtonCount(), vertical ? docbar::BarWidth : width(), vertical ? height() : docbar::BarHeight, vertical,
                          DownIndex_, Layout_.FirstVisible, scrollToDown);
  auto place = [](QToolButton* w, const TDocBarRect& r) { w->setGeometry(r.Left, r.Top, r.Width, r.Height); };
  Back_->setVisible(Layout_.Scrolling);
  Forward_->setVisible(Layout_.Scrolling);
  if (Layout_.Scrolling) {
    place(Back_, Layout_.Back);
    place(Forward_, Layout_.Forward);
    Back_->setEnabled(Layout_.BackEnabled);
    Forward_->setEnabled(Layout_.ForwardEnabled);
  }
  for (int i = 0; i < GetButtonCount(); ++i) {
    TButtonBarButton& b = *Buttons_[size_t(i)];
    const int k = i - Layout_.FirstVisible;
    // Layout_.Buttons holds only the visible range, starting at FirstVisible; buttons outside it
    // are hidden.
    if (k < 0 || size_t(k) >= Layout_.Buttons.size()) {
      b.Widget->hide();
      continue;
    }
    FitCaption(b, Layout_.Buttons[size_t(k)].Width, false);
    place(b.Widget, Layout_.Buttons[size_t(k)]);
    b.Widget->setChecked(i == DownIndex_);
    b.Widget->show();
  }
}

void TButtonBar::ScrollClick(int tag) {
  // The new FirstVisible is stored in Layout_ so that Arrange reads it back as the scroll
  // position.
  Layout_.FirstVisible = ScrollDocBar(Layout_.FirstVisible, Layout_.VisibleCount, GetButtonCount(), tag);
  Arrange(false);
}

void TButtonBar::FitCaption(TButtonBarButton& b, int width, bool force) {
  // Skips the font measurement when the width is the same and a caption exists; force recomputes
  // it anyway.
  if (!force && width == b.Width && !b.Caption.empty()) return;
  b.Width = width;
  const QFontMetrics metrics(b.Widget->font());
  // The width the text takes on the button: the icon and the frame are in the 28 and 38 spared.
  auto textWidth = [&](const std::string& s) {
    // Measures "&&" as one '&', the way the button shows it.
    return metrics.horizontalAdvance(QString::fromStdString(s).replace(QStringLiteral("&&"), QStringLiteral("&")));
  };
  b.Caption = FitDocBarCaption(b.FullCaption, width, textWidth);
  b.Widget->setText(ButtonText(b.Caption));
}

void TButtonBar::UpdateGlyph(TButtonBarButton& b) {
  // The OwnGlyph hook wins; only a null icon falls back to the icon of the file's type.
  QIcon own = OwnGlyph ? OwnGlyph(b.Doc) : QIcon();
  b.Widget->setIcon(own.isNull() ? LoadFileIconGlyph(b.IconFile, *style()) : own);
  FitCaption(b, b.Width, true);
}

void TButtonBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange(false);
}

void TButtonBar::contextMenuEvent(QContextMenuEvent* event) {
  // A right click on the bar itself, outside any button, passes a null document; the buttons
  // report their own document through customContextMenuRequested.
  if (ContextMenu) ContextMenu(nullptr, event->globalPos());
}
