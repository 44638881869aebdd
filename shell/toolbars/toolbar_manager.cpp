/*
 * Builds the main window's toolbars from the settings: one QToolBar per shown toolbar, holding one
 * TControl (a button or a box panel) per command in the current command set's list. UpdateToolbars
 * and RefreshToolbars bring checked, mixed, enabled, value and brush looks in line with the
 * document and the command manager. Drop-down menus are filled each time they open. The boxes'
 * text goes through toolbar_input's parsers to a command. A filter on the application feeds the
 * switch key to TCommandSetSwitch, and view commands toggle settings and rebuild. Ready_ is false
 * while toolbars are built or updated and while a box's command runs, so signals raised by those
 * changes run no command.
 */
#include "shell/toolbars/toolbar_manager.h"

#include <algorithm>
#include <variant>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>

#include "platform/codepage.h"
#include "platform/qt/key_map_qt.h"
#include "platform/qt/text_qt.h"
#include "foundation/colors.h"
#include "foundation/dialog_controls.h"
#include "foundation/events.h"
#include "foundation/font_manager.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/resource_tables.h"
#include "foundation/text_utils.h"
#include "document/document.h"
#include "document/styles.h"
#include "editor/command_ids.h"
#include "dialogs/qt/format_palette_form.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/command_names.h"
#include "shell/commands/hot_keys.h"
#include "shell/commands/menu_binding.h"
#include "shell/toolbars/adv_combo_box.h"
#include "shell/toolbars/ex_menus.h"

namespace {

// Set only by SetToolbarManager and cleared by the destructor of the manager it points at; the
// request functions at the end return false while it is null.
TToolbarManager* g_manager = nullptr;

// Buttons and boxes alike carry their command id under this property.
constexpr const char* CommandTagProperty = "tag";  // what TCommandManager::CommandClick reads
constexpr const char* NoneColorCaption = "(None)";
// The colour menus' items: the swatch's distance from the left edge, and the text's from the right.
constexpr int ColorItemTextMargin = 7;

bool Contains(const std::vector<int32_t>& list, int32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Buttons of a group: one of them is down at a time, and clicking the down one keeps it down.
bool IsGroupedButton(int32_t id) {
  // The alignment test takes every id between LeftAlign and JustifiedAlign. These buttons are made
  // checkable even when unchecked, are re-checked when clicked while down, and are never shown as
  // mixed.
  return (id >= cmd::LeftAlign && id <= cmd::JustifiedAlign) || id == cmd::LineSpacing1 || id == cmd::LineSpacing15 ||
         id == cmd::LineSpacing2;
}

// Only the red, green and blue parts of TColor are kept.
QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Long menus scroll rather than run off the screen; the column breaks of the item lists show as
// separators between the groups.
class TScrollingMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Every other hint goes to the base style unchanged.
    if (hint == QStyle::SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

// A tool button that shows a mixed state, the current colour of the colour tools and the frame
// of a control that edits the brush. Outside the anonymous namespace, as the manager's TControl
// holds one.
class TToolbarButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  // Set by UpdateToolbars for a mixed state; drawn as a dotted inner frame over the standard
  // button.
  bool Indeterminate = false;
  QColor ColorBar;        // invalid: none
  QColor BrushFrame;      // invalid: none

 protected:
  // The standard button is painted first, then the extras on top. On a 23 x 22 button the colour
  // bar is x 5, y 15, 11 wide and max(3, 2) = 3 high.
  void paintEvent(QPaintEvent* event) override {
    QToolButton::paintEvent(event);
    QPainter p(this);
    if (ColorBar.isValid()) {
      // The glyph's lower part: a quarter of the width in, seven tenths of the height down.
      const int w = width(), h = height();
      p.fillRect(QRect(w / 4, h * 7 / 10, w / 2, std::max(3, h / 8)), ColorBar);
    }
    if (Indeterminate) {
      QPen pen(palette().color(QPalette::Mid), 1, Qt::DotLine);
      p.setPen(pen);
      p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
    if (BrushFrame.isValid()) {
      p.setPen(QPen(BrushFrame, 2));
      p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
  }
};

namespace {

// Enter runs the box's change and Escape gives the focus back to the document, both swallowed.
class TBoxKeys : public QObject {
 public:
  TBoxKeys(QComboBox* box, std::function<void()> enter, std::function<void()> escape)
      : QObject(box), Box_(box), Enter_(std::move(enter)), Escape_(std::move(escape)) {}

 protected:
  // Only key presses are looked at. The filter sits on the box and on its line edit, so Enter and
  // Escape are caught wherever the focus is; all other keys pass on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Enter_();
      return true;
    }
    if (key == Qt::Key_Escape) {
      Escape_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QComboBox* Box_;
  std::function<void()> Enter_, Escape_;
};

// The colour fills the inner square, and the frame is drawn on the outer pixels: at size 14, a 12
// x 12 fill at (1, 1) inside a frame from 0 to 13.
QIcon ColorSwatch(QColor color, int size, QColor frame) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.fillRect(QRect(1, 1, size - 2, size - 2), color);
  p.setPen(frame);
  p.drawRect(QRect(0, 0, size - 1, size - 1));
  return QIcon(pixmap);
}

// The key filter: the switch key pressed twice in the main window.
class TSwitchKeyFilter : public QObject {
 public:
  TSwitchKeyFilter(TToolbarManager& manager, QMainWindow& window) : Manager_(manager), Window_(window) {}

 protected:
  // As a filter on the whole application it sees a key event at every object it passes through, so
  // only the focus widget's copy, or the window's when nothing has focus, is handed on. It never
  // swallows a key. Repeated releases are dropped; repeated presses reach KeyDown, which keeps its
  // state for them.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      // Each key once: at the widget it was aimed at, inside the main window.
      const QWidget* focus = QApplication::focusWidget();
      if ((focus ? widget == focus : widget->isWindow()) && widget->window() == &Window_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const TKeyInput input = KeyInputFromEvent(*key);
        uint8_t shift = input.Shift;
        // The switch key's own modifier is held while it goes down and gone once it is up.
        const uint8_t own = input.VirtualKey == vk::Control ? ksCtrl
                            : input.VirtualKey == vk::Shift  ? ksShift
                            : input.VirtualKey == vk::Menu   ? ksAlt
                                                             : 0;
        // Example: pressing Ctrl yields the shift bits with ksCtrl added, and releasing it yields
        // them with ksCtrl removed, as TCommandSetSwitch expects.
        shift = type == QEvent::KeyPress ? uint8_t(shift | own) : uint8_t(shift & ~own);
        if (type == QEvent::KeyPress) Manager_.HandleSwitchKeyDown(input.VirtualKey, shift);
        else if (!key->isAutoRepeat()) Manager_.HandleSwitchKeyUp(input.VirtualKey, shift);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TToolbarManager& Manager_;
  QMainWindow& Window_;
};

// One style, made on first use and never deleted, so it outlives every menu it is set on;
// QWidget::setStyle does not take ownership.
QStyle* ScrollingMenuStyle() {
  static TScrollingMenuStyle* style = new TScrollingMenuStyle;
  return style;
}

// Filling the style box, matching typed text and painting the hints all use this same name, so an
// item always finds its style again.
std::string StyleShownName(const TStyle& style) { return style.DisplayName.empty() ? style.Name : style.DisplayName; }

}  // namespace

// Any id not listed here, an unknown one included, becomes a button.
TToolbarControlKind ToolbarControlKind(int32_t id) {
  switch (id) {
    case ToolbarSeparator: return TToolbarControlKind::Separator;
    case cmd::ZoomPreset: return TToolbarControlKind::ZoomBox;
    case cmd::StyleByName: return TToolbarControlKind::StyleBox;
    case cmd::FontName: return TToolbarControlKind::FontBox;
    case cmd::FontSize: return TToolbarControlKind::SizeBox;
    case cmd::FontColorIndex: return TToolbarControlKind::ColorBox;
    default: return TToolbarControlKind::Button;
  }
}

// One per widget placed on a toolbar. Toolbar lets the controls of one toolbar be removed
// together. A button has Button set; a box has Panel (what the toolbar holds) and the Box inside
// it. Look is the palette last applied, so the palette is set only when the look changes.
struct TToolbarManager::TControl {
  int32_t Id = 0;
  int32_t Toolbar = 0;
  TToolbarControlKind Kind = TToolbarControlKind::Button;
  TToolbarButton* Button = nullptr;
  QComboBox* Box = nullptr;
  QWidget* Panel = nullptr;
  TBoxLook Look = TBoxLook::Window;
  std::vector<std::string> StyleNames;  // what the style box lists now
};

// Commands that get a button with its own menu when DropDownMenus is on; FocusCommandControl opens
// these menus by key.
const std::vector<int32_t>& TToolbarManager::DropDownCommands() {
  static const std::vector<int32_t> ids{cmd::NewDoc, cmd::OpenDoc, cmd::SaveDocAs, cmd::EmailDoc, cmd::Delete,
                                        cmd::Paste, cmd::Find, cmd::FindNext, cmd::ReplaceNext, cmd::InvertCapitals,
                                        cmd::KeyLayout, cmd::QuickDate, cmd::QuickTime, cmd::InsertSymbol,
                                        cmd::InsertPicture, cmd::InsertFile, cmd::SaveSelection,
                                        cmd::FormatByTemplate, cmd::Highlight, cmd::FontColor, cmd::BrowseUrl};
  return ids;
}

// Controls that edit the brush's format while the brush is the mouse tool; they get the brush
// frames and box colours.
const std::vector<int32_t>& TToolbarManager::BrushCommands() {
  static const std::vector<int32_t> ids{cmd::FormatByTemplate, cmd::ParFormat, cmd::LeftAlign, cmd::CenteredAlign,
                                        cmd::RightAlign, cmd::JustifiedAlign, cmd::LineSpacing1, cmd::LineSpacing15,
                                        cmd::LineSpacing2, cmd::Bullet, cmd::FontFormat, cmd::FontColor, cmd::Bold,
                                        cmd::Italic, cmd::Underline, cmd::Strikethrough, cmd::Superscript,
                                        cmd::Subscript, cmd::ApplyFontColor, cmd::FontName, cmd::FontSize,
                                        cmd::FontColorIndex};
  return ids;
}

// The hooks read the options, clock and locale at each call, so a changed switch key or date
// format applies from the next use. Ready_ becomes true only at the end, once everything is set
// up.
TToolbarManager::TToolbarManager(QMainWindow& window, TCommandManager& cm, ICommandContext& ctx, IToolbarHost& host)
    : QObject(&window), Window_(window), Cm_(cm), Ctx_(ctx), Host_(host) {
  // The menus of drop-down commands without a button of their own (opened by key, or in tests).
  DropDownMenu_ = new QMenu(&window);
  DropDownMenu_->setStyle(ScrollingMenuStyle());
  Switch.SwitchKey = [] { return OptionsHolder ? OptionsHolder->Options.Internal.ToolbarCmdSet_Switch : 1041; };
  Switch.DoubleClickTime = [] { return uint32_t(QGuiApplication::styleHints()->mouseDoubleClickInterval()); };
  Switch.Clock = [this] { return Cm_.Clock().TickCount(); };
  MenuSources.Now = [this] { return Cm_.Clock().Now(); };
  MenuSources.Locale = [this] { return Cm_.DateLocale ? Cm_.DateLocale() : TDateLocale{}; };
  MenuSources.DefaultDateFormat = [this] { return int32_t(Cm_.Options().Internal.DefDateFmt); };
  MenuSources.DefaultTimeFormat = [this] { return int32_t(Cm_.Options().Internal.DefTimeFmt); };
  KeyFilter_ = std::make_unique<TSwitchKeyFilter>(*this, window);
  if (qApp) qApp->installEventFilter(KeyFilter_.get());
  Ready_ = true;
}

// The filter comes off the application before its object is freed, and modified settings are saved
// when a settings file is named.
TToolbarManager::~TToolbarManager() {
  if (qApp && KeyFilter_) qApp->removeEventFilter(KeyFilter_.get());
  if (!SettingsFile.empty() && Settings.Modified) Settings.SaveToFile(SettingsFile);
  if (g_manager == this) g_manager = nullptr;
}

// Built on first use, so the first button made loads the images, with any questions about damaged
// image sets.
TToolbarButtonImages& TToolbarManager::GetButtonImages() {
  if (!Images_) {
    Images_ = std::make_unique<TToolbarButtonImages>();
    Images_->Reload(Settings);
  }
  return *Images_;
}

// The host is told after every reload, including the first build.
void TToolbarManager::ReloadButtonImages() {
  if (Images_) Images_->Reload(Settings);
  else GetButtonImages();
  Host_.ButtonImagesReloaded();
}

bool TToolbarManager::BrushActive() const { return Cm_.MouseTool == mtFormatByTemplate; }

// Shown only while not everything is hidden, when its visibility flag for the current view mode is
// on and its current list holds at least one id that IsToolbarCommand accepts.
bool TToolbarManager::IsToolbarShown(int32_t index) const {
  if (index < 0 || index >= ToolbarCount || Host_.HideAll()) return false;
  const TSingleToolbarSettings& t = Settings.Toolbars[size_t(index)];
  const std::vector<int32_t>& list = t.CurrentCommands(CommandSet);
  const bool visible = ViewMode == TToolbarView::Preview ? t.Visible_Preview : t.Visible;
  return visible && std::any_of(list.begin(), list.end(), IsToolbarCommand);
}

// Only visible toolbars count, each at its current height.
int32_t TToolbarManager::GetToolbarsHeight() const {
  int32_t h = 0;
  for (QToolBar* t : Toolbars_)
    if (t && t->isVisible()) h += t->height();
  return h;
}

// The previous Ready_ comes back at the end rather than true. Updates stay off until all toolbars
// are in place.
void TToolbarManager::BuildToolbars() {
  const bool wasReady = Ready_;
  Ready_ = false;
  Window_.setUpdatesEnabled(false);
  // Taken off and put back in order, so that they stack as numbered.
  for (QToolBar* t : Toolbars_)
    if (t) Window_.removeToolBar(t);
  // The button height: 22, or 44 with large buttons. Icons are 6 less: 16 or 38.
  const int button = Settings.LargeButtons ? 44 : 22;
  bool first = true;
  for (int32_t i = 0; i < ToolbarCount; ++i) {
    QToolBar*& bar = Toolbars_[size_t(i)];
    if (!IsToolbarShown(i)) {
      if (bar) {
        // The controls go before the toolbar is deleted, since each TControl points at a widget on
        // that toolbar.
        Controls_.erase(std::remove_if(Controls_.begin(), Controls_.end(),
                                       [i](const std::unique_ptr<TControl>& c) { return c->Toolbar == i; }),
                        Controls_.end());
        delete bar;
        bar = nullptr;
      }
      continue;
    }
    if (!bar) {
      bar = new QToolBar(&Window_);
      bar->setObjectName(ToolbarSectionName(i));
      bar->setMovable(false);
      bar->setFloatable(false);
      bar->setContextMenuPolicy(Qt::CustomContextMenu);
      // The lambda holds the toolbar's pointer; the connection ends when the toolbar is deleted.
      connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& at) {
        const QPoint global = bar->mapToGlobal(at);
        Host_.PopupToolbarMenu(global.x(), global.y());
      });
    }
    bar->setIconSize(QSize(button - 6, button - 6));
    // A break before each toolbar but the first puts every toolbar on its own row, in index order.
    if (!first) Window_.addToolBarBreak(Qt::TopToolBarArea);
    Window_.addToolBar(Qt::TopToolBarArea, bar);
    bar->show();
    first = false;
    FillToolbar(i);
  }
  Window_.setUpdatesEnabled(true);
  Ready_ = wasReady;
}

// Rebuilds one toolbar from its current command list, in list order.
void TToolbarManager::FillToolbar(int32_t index) {
  QToolBar* bar = Toolbars_[size_t(index)];
  if (!bar) return;
  // The toolbar's old TControls go before clear(), so that none is left pointing at a removed
  // widget.
  Controls_.erase(std::remove_if(Controls_.begin(), Controls_.end(),
                                 [index](const std::unique_ptr<TControl>& c) { return c->Toolbar == index; }),
                  Controls_.end());
  bar->clear();
  for (int32_t id : Settings.Toolbars[size_t(index)].CurrentCommands(CommandSet)) {
    if (!IsToolbarCommand(id)) continue;  // a newer version's command, kept for it
    if (id == ToolbarSeparator) {
      bar->addSeparator();
      continue;
    }
    if (QWidget* w = MakeControl(index, id)) bar->addWidget(w);
  }
}

// Makes the widget for one command and records it as a TControl; the caller adds the widget to the
// toolbar.
QWidget* TToolbarManager::MakeControl(int32_t index, int32_t id) {
  auto control = std::make_unique<TControl>();
  control->Id = id;
  control->Toolbar = index;
  control->Kind = ToolbarControlKind(id);
  QWidget* made = nullptr;
  if (control->Kind == TToolbarControlKind::Button) {
    auto* b = new TToolbarButton;
    // 23 x 22, or 46 x 44 with large buttons; a drop-down button is 12 wider for its arrow, 35 or
    // 58.
    const int size = Settings.LargeButtons ? 46 : 23;
    b->setFixedSize(size, Settings.LargeButtons ? 44 : 22);
    b->setAutoRaise(Settings.FlatButtons);
    const int image = GetButtonImages().ImageSize();
    b->setIconSize(QSize(image, image));
    b->setIcon(GetButtonImages().Icon(id));
    b->setToolTip(FromAnsi(GetHint(id, true)));
    b->setProperty(CommandTagProperty, id);
    b->setFocusPolicy(Qt::NoFocus);
    if (Settings.DropDownMenus && Contains(DropDownCommands(), id)) {
      // Each button has a menu of its own, filled as it opens; the colours are painted.
      QMenu* menu = nullptr;
      // The colour menus are drawn by their items. The brush menu decides owner drawing itself
      // when it is filled.
      if (id == cmd::Highlight || id == cmd::FontColor) {
        auto* colors = new TExPopupMenu(b);
        colors->SetOwnerDraw(true);
        menu = colors;
      } else if (id == cmd::FormatByTemplate) {
        menu = new TExPopupMenu(b);
      } else {
        menu = new QMenu(b);
      }
      menu->setStyle(ScrollingMenuStyle());
      b->setMenu(menu);
      b->setPopupMode(QToolButton::MenuButtonPopup);
      b->setFixedWidth(b->width() + 12);
      // While a fill is running, Filling_ keeps the menu's own aboutToShow from filling it a
      // second time.
      connect(menu, &QMenu::aboutToShow, this, [this, id] {
        if (!Filling_) PrepareDropDownMenu(id);
      });
    }
    connect(b, &QToolButton::clicked, this, [this, b, id] {
      // A click made while the toolbars are being built or updated runs nothing.
      if (!Ready_) return;
      // Clicking the down button of a group unchecks it before clicked is emitted; checking it
      // again keeps the group with one button down.
      if (IsGroupedButton(id) && !b->isChecked() && b->isCheckable()) b->setChecked(true);
      // The document takes the focus before the command runs.
      Host_.FocusActiveDocument();
      Cm_.CommandClick(b);
    });
    control->Button = b;
    made = b;
  } else {
    made = MakeBox(id);
    control->Panel = made;
    control->Box = made->findChild<QComboBox*>();
  }
  Controls_.push_back(std::move(control));
  return made;
}

namespace {

// The width an editable box needs to show Text without scrolling it, in the box's style.
int BoxWidthFor(QComboBox& box, const QString& text) {
  QStyleOptionComboBox option;
  option.initFrom(&box);
  option.editable = box.isEditable();
  const QFontMetrics metrics(box.font());
  // The line edit's own margins and its cursor.
  constexpr int EditMargins = 8;
  const QSize content(metrics.horizontalAdvance(text) + EditMargins, metrics.height());
  return box.style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, &box).width();
}

}  // namespace

// Makes a box in a panel with 5 pixels on either side.
QWidget* TToolbarManager::MakeBox(int32_t id) {
  struct TBoxShape {
    int Width, Extra;
    bool Editable;
  };
  const TToolbarControlKind kind = ToolbarControlKind(id);
  // Width is the base width at 96 dots per inch; Extra goes to TAdvComboBox::ExtraWidth.
  const TBoxShape shape = kind == TToolbarControlKind::ZoomBox    ? TBoxShape{60, 12, true}
                        : kind == TToolbarControlKind::StyleBox ? TBoxShape{120, 12, true}
                        : kind == TToolbarControlKind::FontBox  ? TBoxShape{120, 12, true}
                        : kind == TToolbarControlKind::SizeBox  ? TBoxShape{46, 12, true}
                                                                : TBoxShape{38, 35, false};
  const double scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0 : 1.0;
  // Scaled up by the screen's logical DPI, never down. At 144 dpi the zoom box is int(60 x 1.5 +
  // 0.5) = 90; the colour box adds 16.
  const int width = int(shape.Width * std::max(1.0, scale) + 0.5) + (kind == TToolbarControlKind::ColorBox ? 16 : 0);
  auto* panel = new QWidget;
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(5, 0, 5, 0);
  auto* box = new TAdvComboBox;
  box->ExtraWidth = shape.Extra;
  box->FireEvent = [this](int32_t event) { Host_.FireEvent(event); };
  box->setMaxVisibleItems(25);
  box->setEditable(shape.Editable);
  box->setInsertPolicy(QComboBox::NoInsert);
  // The zoom and size boxes show their widest value whole beside the arrow, however much room
  // the style's frame and arrow take.
  const QString widest = kind == TToolbarControlKind::ZoomBox ? QStringLiteral("500%")
                         : kind == TToolbarControlKind::SizeBox ? QStringLiteral("99.5")
                                                                : QString();
  box->setFixedWidth(widest.isEmpty() ? width : std::max(width, BoxWidthFor(*box, widest)));
  box->setToolTip(FromAnsi(GetHint(id, true)));
  box->setProperty(CommandTagProperty, id);
  layout->addWidget(box, 0, Qt::AlignVCenter);
  // At least 32 high, or the box's own height plus 4.
  panel->setFixedHeight(std::max(32, box->sizeHint().height() + 4));
  switch (kind) {
    case TToolbarControlKind::ZoomBox:
      for (const TZoomBoxItem& item : ZoomBoxItems()) box->addItem(FromAnsi(item.Caption));
      break;
    case TToolbarControlKind::FontBox:
      if (FontManager)
        for (const std::string& name : FontManager->GetFamilyNames()) box->addItem(QString::fromStdString(name));
      break;
    case TToolbarControlKind::SizeBox:
      for (int32_t half : SizeBoxHalfPoints()) box->addItem(QString::fromStdString(SizeBoxText(half, '.')), half);
      break;
    case TToolbarControlKind::ColorBox:
      for (int i = 0; i < StandardTextColorCount; ++i) {
        // Item 0 takes the palette's window text colour, as the colour bar shows colour 0.
        const QColor c = i == 0 ? QApplication::palette().color(QPalette::WindowText) : ToQColor(StandardTextColors[i].Color);
        box->addItem(ColorSwatch(c, 14, Qt::black), FromAnsi(LoadMsg(MsgStandardColorNameBase + i)));
      }
      break;
    default: break;
  }
  // What the user types is what is meant: no list item completes it ("5" is not "500%", "3" not
  // "36", "Heading" not "Heading 1").
  if (box->lineEdit()) box->setCompleter(nullptr);
  // The box starts with no item and no text; UpdateBox fills in the value in force.
  box->setCurrentIndex(-1);
  if (box->lineEdit()) box->lineEdit()->clear();
  // The preview beside the open list of the style, font and size boxes.
  if (kind == TToolbarControlKind::StyleBox || kind == TToolbarControlKind::FontBox ||
      kind == TToolbarControlKind::SizeBox) {
    const int rows = QFontMetrics(box->font()).height() + 2;
    const QSize hintSize = kind == TToolbarControlKind::StyleBox  ? QSize(350, 50)
                           : kind == TToolbarControlKind::FontBox ? QSize(300, 50)
                                                                  : QSize(150, 18 * rows);
    auto* hint = new TComboBoxHint(
        *box, [this, id](TComboBoxHint& h, QPainter& p, int index) { PaintBoxHint(id, h, p, index); }, hintSize.height(),
        hintSize.width());
    // Read each time the hint would show, so toggling ComboBoxHints needs no rebuild.
    hint->Enabled = [this] { return Settings.ComboBoxHints; };
  }
  box->OnItemChosen = [this, id](int index) { BoxItemChosen(id, index); };
  // Enter sends the box's current text; Escape only gives the focus back, leaving the value
  // unchanged until the next update.
  auto* keys = new TBoxKeys(
      box, [this, id, box] { BoxEntered(id, box->currentText().toStdString()); },
      [this] { Host_.FocusActiveDocument(); });
  box->installEventFilter(keys);
  if (box->lineEdit()) box->lineEdit()->installEventFilter(keys);
  return panel;
}

// Searches from the end, so the control made most recently for the command wins when several
// toolbars hold it.
TToolbarManager::TControl* TToolbarManager::Find(int32_t commandId) const {
  for (auto it = Controls_.rbegin(); it != Controls_.rend(); ++it)
    if ((*it)->Id == commandId) return it->get();
  return nullptr;
}

QToolButton* TToolbarManager::ButtonOf(int32_t commandId) const {
  TControl* c = Find(commandId);
  return c ? c->Button : nullptr;
}

QComboBox* TToolbarManager::BoxOf(int32_t commandId) const {
  TControl* c = Find(commandId);
  return c ? c->Box : nullptr;
}

TBoxLook TToolbarManager::BoxLook(int32_t commandId) const {
  TControl* c = Find(commandId);
  return c ? c->Look : TBoxLook::Window;
}

bool TToolbarManager::ButtonIndeterminate(int32_t commandId) const {
  TControl* c = Find(commandId);
  return c && c->Button && c->Button->Indeterminate;
}

// Ready_ ends as true whatever it was before. Controls whose toolbar is gone are skipped.
void TToolbarManager::UpdateToolbars() {
  Ready_ = false;
  for (auto& owned : Controls_) {
    TControl& c = *owned;
    if (!Toolbars_[size_t(c.Toolbar)]) continue;
    // In customise mode every control is enabled.
    const bool enabled = CustomizeMode || Cm_.IsEnabled(c.Id);
    if (c.Button) {
      TToolbarButton* b = c.Button;
      const TCommandCheckState state = GetCommandState(Ctx_, c.Id);
      // A button is checkable while its state is checked or mixed, or when it belongs to a group.
      const bool checkable = state != ccsUnchecked || IsGroupedButton(c.Id);
      // Blocking signals keeps setChecked from reaching the click handlers.
      const QSignalBlocker block(b);
      if (b->isCheckable() != checkable) {
        // Up first: a button made plain keeps no pressed look from its checked days.
        if (!checkable) b->setChecked(false);
        b->setCheckable(checkable);
        b->update();
      }
      // Each property is set only when it differs, so an update repaints only what changed.
      if (checkable && b->isChecked() != (state == ccsChecked)) b->setChecked(state == ccsChecked);
      const bool mixed = state == ccsMixed && !IsGroupedButton(c.Id);
      if (b->Indeterminate != mixed) {
        b->Indeterminate = mixed;
        b->update();
      }
      if (b->isEnabled() != enabled) b->setEnabled(enabled);
      // The Undo and Redo tips follow the caption the menu would show for the next step.
      if (c.Id == cmd::Undo || c.Id == cmd::Redo) {
        const bool can = c.Id == cmd::Undo ? Ctx_.CanUndo() : Ctx_.CanRedo();
        const int32_t code = can ? (c.Id == cmd::Undo ? Ctx_.UndoNameCode() : Ctx_.RedoNameCode()) : 0;
        const std::string caption = c.Id == cmd::Undo ? UndoCaption(can, code) : RedoCaption(can, code);
        const QString hint = FromAnsi(MenuCaptionToHint(caption));
        if (b->toolTip() != hint) b->setToolTip(hint);
      }
    } else if (c.Box) {
      UpdateBox(c);
      if (c.Box->isEnabled() != enabled) c.Box->setEnabled(enabled);
    }
  }
  RefreshToolbars();
  Ready_ = true;
}

// Shows the value in force in one box. The box is left alone while its list is open, and the style
// box while the host reports the toolbars stale.
void TToolbarManager::UpdateBox(TControl& c) {
  QComboBox* box = c.Box;
  if (box->view()->isVisible()) return;
  if (c.Kind == TToolbarControlKind::StyleBox && Host_.ToolbarsStale()) return;
  const QSignalBlocker block(box);
  TDocument* doc = Host_.ActiveDocument();
  const bool brush = BrushActive();
  // While the brush is active, the boxes show and edit the brush's format rather than the
  // document's.
  const TCharFormatAttrs charFormat = brush ? Cm_.Brush.CharFormat : Ctx_.DocCharFormat();
  // The shown value and the box's own current item agree, so that the toolkit finds nothing
  // to report when the list opens or the focus leaves.
  auto setText = [box](const QString& text) {
    if (QLineEdit* edit = box->lineEdit()) {
      // Exact, case-sensitive match; empty text selects no item (-1).
      const int index = text.isEmpty() ? -1 : box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
      if (box->currentIndex() != index) box->setCurrentIndex(index);
      if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(0);  // a long name shows its start
      }
    }
  };
  bool hasValue = true;
  switch (c.Kind) {
    case TToolbarControlKind::ZoomBox:
      setText(doc ? QString::number(doc->GetZoomPercent()) + "%" : QString());
      break;
    case TToolbarControlKind::StyleBox: {
      std::vector<std::string> names;
      std::string current;
      if (doc) {
        const TStyleList& list = doc->GetStyleList();
        for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(StyleShownName(*list.GetStyle(i)));
        // The names are sorted, and the box is refilled only when the sorted list differs, since
        // clear() would also drop the text being edited.
        std::sort(names.begin(), names.end());
        const int32_t style = doc->CurrentParFormat[paStyle];
        // The current style is shown only for the document, not while the brush is active.
        if (!brush && style != ValueNotSet && style >= 0 && style < list.GetCount())
          current = StyleShownName(*list.GetStyle(style));
      }
      if (names != c.StyleNames) {
        box->clear();
        // Style names are the user's words: the ANSI page, not the program's own texts' page.
        for (const std::string& name : names) box->addItem(FromAnsi(name, SystemCodePage));
        c.StyleNames = std::move(names);
      }
      setText(FromAnsi(current, SystemCodePage));
      hasValue = !current.empty();
      break;
    }
    case TToolbarControlKind::FontBox: {
      const int32_t font = charFormat[caFont];
      QString name;
      if (font != ValueNotSet && FontManager && font >= 0 && font < FontManager->GetFontCount())
        name = QString::fromStdString(FontManager->GetFont(font).GetFaceName(*FontManager));
      setText(name);
      hasValue = !name.isEmpty();
      break;
    }
    case TToolbarControlKind::SizeBox: {
      const int32_t size = charFormat[caSize];
      hasValue = size != ValueNotSet;
      setText(hasValue ? QString::fromStdString(SizeBoxText(size, LocaleDecimalSeparator())) : QString());
      break;
    }
    case TToolbarControlKind::ColorBox: {
      const int32_t color = charFormat[caColor];
      // Only an index inside the standard colours selects an item; anything else leaves the box
      // empty.
      hasValue = color != ValueNotSet && color >= 0 && color < StandardTextColorCount;
      const int index = hasValue ? color : -1;
      if (box->currentIndex() != index) box->setCurrentIndex(index);
      break;
    }
    default: break;
  }
  // Window look unless the brush is active and the box is one of the brush commands; then red with
  // white text for a set value, aqua for none.
  const TBoxLook look = !(brush && Contains(BrushCommands(), c.Id)) ? TBoxLook::Window
                        : hasValue                                   ? TBoxLook::BrushValue
                                                                     : TBoxLook::BrushEmpty;
  if (look != c.Look) {
    c.Look = look;
    // Starting from the application palette, so going back to Window undoes any brush colours.
    QPalette palette = QApplication::palette();
    if (look == TBoxLook::BrushValue) {
      palette.setColor(QPalette::Base, QColor(255, 0, 0));
      palette.setColor(QPalette::Text, Qt::white);
    } else if (look == TBoxLook::BrushEmpty) {
      palette.setColor(QPalette::Base, QColor(0, 255, 255));
    }
    box->setPalette(palette);
    if (box->lineEdit()) box->lineEdit()->setPalette(palette);
  }
}

// Sets each button's colour bar and brush frame, repainting only the buttons whose look changed.
void TToolbarManager::RefreshToolbars() {
  const bool brush = BrushActive();
  for (auto& owned : Controls_) {
    TControl& c = *owned;
    if (!c.Button || !Toolbars_[size_t(c.Toolbar)]) continue;
    TToolbarButton* b = c.Button;
    QColor bar;
    if (c.Id == cmd::Highlight || c.Id == cmd::FontColor) {
      // While the brush is active the font colour bar shows the brush's colour. An unset or
      // out-of-range colour gives the button's own colour, so no bar stands out; colour 0 gives
      // window text.
      int32_t color = c.Id == cmd::Highlight ? Cm_.Options().Internal.Highlight_Color : Cm_.Options().Internal.Font_Color;
      if (c.Id == cmd::FontColor && brush) color = Cm_.Brush.CharFormat[caColor];
      if (color == ValueNotSet || color < 0 || color >= StandardTextColorCount) bar = b->palette().color(QPalette::Button);
      else if (color == 0) bar = b->palette().color(QPalette::WindowText);
      else bar = ToQColor(StandardTextColors[color].Color);
    }
    QColor frame;
    if (brush && Contains(BrushCommands(), c.Id)) {
      // Frames: aqua for the brush button itself, for a mixed button and for the two format
      // dialogs; red for a set value (checked, or a brush colour); blue otherwise.
      const QColor aqua(0, 255, 255), blue(0, 0, 255), red(255, 0, 0);
      if (c.Id == cmd::FormatByTemplate) frame = aqua;
      else if (c.Id == cmd::FontColor) frame = Cm_.Brush.CharFormat[caColor] != ValueNotSet ? red : aqua;
      else if (b->Indeterminate || c.Id == cmd::ParFormat || c.Id == cmd::FontFormat) frame = aqua;
      else if (b->isChecked()) frame = red;
      else frame = blue;
    }
    if (bar != b->ColorBar || frame != b->BrushFrame) {
      b->ColorBar = bar;
      b->BrushFrame = frame;
      b->update();
    }
  }
}

// ---- drop-down menus

QMenu* TToolbarManager::PrepareDropDownMenu(int32_t commandId) {
  // Fills and returns the button's own menu, or the shared DropDownMenu_ when no button with a
  // menu is on a toolbar.
  Host_.FireEvent(evToolbarDropDownMenuDrop);
  DropDownCommand_ = commandId;
  TControl* control = Find(commandId);
  QMenu* menu = control && control->Button && control->Button->menu() ? control->Button->menu() : DropDownMenu_;
  Filling_ = true;
  if (commandId == cmd::FormatByTemplate) FillBrushMenu(menu);
  else if (commandId == cmd::Highlight || commandId == cmd::FontColor) FillColorMenu(menu, commandId);
  else FillDropDownMenu(menu, commandId);
  Filling_ = false;
  return menu;
}

namespace {

// Empties a menu before it is refilled.
void ClearMenu(QMenu* menu) {
  // Actions owned by other menus are only taken off. Owned ones and submenus, such as the parts
  // made by the fill functions, are deleted later, since this can run inside the menu's
  // aboutToShow.
  for (QAction* a : menu->actions()) {
    menu->removeAction(a);
    // Copies of the main menu's items stay with their menu.
    if (a->parent() == menu) a->deleteLater();
  }
  for (QObject* child : menu->children())
    if (auto* sub = qobject_cast<QMenu*>(child)) sub->deleteLater();
}

// A null Before appends. Utf8Caption decides how the caption is decoded, and a default item is
// shown bold.
QAction* AddItem(QMenu* menu, QAction* before, const TDropDownItem& item) {
  auto* a = new QAction(item.Utf8Caption ? QString::fromStdString(item.Caption) : FromAnsi(item.Caption), menu);
  if (item.Kind == TDropDownItem::Separator) a->setSeparator(true);
  if (item.Kind == TDropDownItem::Disabled) a->setEnabled(false);
  if (item.Default) {
    QFont f = a->font();
    f.setBold(true);
    a->setFont(f);
  }
  menu->insertAction(before, a);
  return a;
}

}  // namespace

void TToolbarManager::FillDropDownMenu(QMenu* menu, int32_t id) {
  ClearMenu(menu);
  // Each pair gives a command and the id of the main menu submenu whose visible items it shares;
  // the item with the command's own id becomes the default, except for NewDoc.
  static const std::vector<std::pair<int32_t, int32_t>> submenus{{100, 150050},  {300, 150180},  {3200, 150200},
                                                                 {3580, 150300}, {3640, 150250}, {4020, 150400},
                                                                 {101120, 150700}};
  for (const auto& [command, submenu] : submenus) {
    if (command != id) continue;
    if (QMenu* sub = Host_.MainSubmenu(submenu))
      for (QAction* a : sub->actions()) {
        if (!a->isVisible()) continue;
        menu->addAction(a);
        if (id != cmd::NewDoc && ActionTag(a) == id) menu->setDefaultAction(a);
      }
  }
  // The whole Recent Documents submenu, its removal items with the documents; none of it while the
  // list is empty, as the File menu then hides the submenu.
  if (id == cmd::OpenDoc)
    if (QMenu* recent = Host_.MainSubmenu(150120)) {
      const QList<QAction*> items = recent->actions();
      // The documents are counted as the non-separator items whose tag is 0.
      const bool listed =
          std::any_of(items.begin(), items.end(), [](QAction* a) { return !a->isSeparator() && ActionTag(a) == 0; });
      if (listed)
        for (QAction* a : items)
          if (a->isVisible()) menu->addAction(a);
    }
  const TDropDownMenu built = BuildDropDownMenu(id, MenuSources);
  if (!built.Resource.empty()) {
    if (!menu->isEmpty()) menu->addSeparator();
    TMenuItem tree;
    // A resource that cannot be loaded leaves an empty part rather than failing the menu.
    try {
      LoadMenuResource(tree, built.Resource);
    } catch (const std::exception&) {
      tree.Items.clear();
    }
    auto* part = new QMenu(menu);
    TBoundMenu* bound = BindMenu(part, tree, Cm_, Ctx_);
    // The part never opens itself: its items take their states (the history's items shown only
    // while it has entries) as the menu they join is filled.
    bound->UpdateMenu(part);
    QMenu* target = menu;
    // With Into set, the built items go at the head of the submenu holding that command; otherwise
    // they go before the resource's items, followed by a separator.
    if (built.Into)
      if (QAction* head = FindActionByCommand(part, built.Into); head && head->menu()) target = head->menu();
    QAction* firstOwn = nullptr;
    const QList<QAction*> actions = part->actions();
    for (QAction* a : actions) menu->addAction(a);
    if (target == menu) firstOwn = actions.isEmpty() ? nullptr : actions.front();
    else firstOwn = target->actions().isEmpty() ? nullptr : target->actions().front();
    for (size_t i = 0; i < built.Items.size(); ++i) {
      QAction* a = AddItem(target, firstOwn, built.Items[i]);
      const int32_t index = built.Items[i].Tag;
      connect(a, &QAction::triggered, this, [this, id, index] {
        // The list is read again when the item is chosen, and an index past its end runs nothing,
        // so a list that has shrunk since the menu was filled is handled.
        const auto& list = id == cmd::OpenDoc     ? MenuSources.OpenFolders
                           : id == cmd::FindNext    ? MenuSources.FindHistory
                           : id == cmd::ReplaceNext ? MenuSources.ReplaceHistory
                           : id == cmd::InsertPicture ? MenuSources.InsertedPictures
                           : id == cmd::InsertFile  ? MenuSources.InsertedFiles
                                                    : MenuSources.SaveFolders;
        const std::vector<std::string> entries = list ? list() : std::vector<std::string>{};
        if (size_t(index) >= entries.size()) return;
        if (id == cmd::OpenDoc) Cm_.ExecuteWithArg(cmd::OpenInFolder, entries[size_t(index)]);
        else if (MenuSources.ChooseEntry) MenuSources.ChooseEntry(id, entries[size_t(index)]);
      });
    }
    if (built.Into == 0 && !built.Items.empty() && firstOwn) menu->insertSeparator(firstOwn);
  } else {
    // No separator goes in front of a list that starts with a disabled item.
    if (!menu->isEmpty() && !built.Items.empty() && built.Items.front().Kind != TDropDownItem::Disabled)
      menu->addSeparator();
    for (const TDropDownItem& item : built.Items) {
      // A disabled item is dropped once the menu already holds something.
      if (item.Kind == TDropDownItem::Disabled && !menu->isEmpty()) continue;
      // The break of a long list: a separator between the columns' groups.
      if (item.ColumnBreak) menu->addSeparator();
      QAction* a = AddItem(menu, nullptr, item);
      if (item.Default) menu->setDefaultAction(a);
      if (item.Kind == TDropDownItem::Command) {
        a->setData(item.Tag);
        connect(a, &QAction::triggered, this, [this, tag = item.Tag] { Cm_.Execute(tag); });
      } else if (item.Kind == TDropDownItem::Choice) {
        const int32_t tag = item.Tag;
        connect(a, &QAction::triggered, this, [this, id, tag] {
          if (id == cmd::Paste) {
            Cm_.ExecuteWithArg(cmd::PasteData, tag);
          } else if (id == cmd::KeyLayout) {
            TConversionParams p;
            p.Choice = TLayoutPairChoice::Explicit;
            // The tag holds both layouts: tag 513 gives source 513 / 256 = 2 and destination 513 %
            // 256 = 1.
            p.SourceLayout = tag / 256;
            p.DestinationLayout = tag % 256;
            Cm_.ExecuteWithArg(cmd::LayoutConversion, p);
          }
        });
      }
    }
  }
  // A menu left empty gets the placeholder item from AddEmptyItem.
  if (menu->isEmpty()) {
    TDropDownItem empty;
    std::vector<TDropDownItem> items;
    AddEmptyItem(items);
    AddItem(menu, nullptr, items.front());
  }
}

// One checkable item per standard colour; the current one (the highlight colour, the brush's
// colour while the brush is active, else the font colour) is checked.
void TToolbarManager::FillColorMenu(QMenu* menu, int32_t id) {
  ClearMenu(menu);
  const bool brushColor = id == cmd::FontColor && BrushActive();
  const int32_t current = id == cmd::Highlight ? Cm_.Options().Internal.Highlight_Color
                          : brushColor        ? Cm_.Brush.CharFormat[caColor]
                                              : Cm_.Options().Internal.Font_Color;
  auto* painted = dynamic_cast<TExPopupMenu*>(menu);
  for (int i = 0; i < StandardTextColorCount; ++i) {
    // Colour 0 is "(None)" for highlighting, with the base colour as its swatch; for text it shows
    // the text colour.
    const QString caption = i == 0 && id == cmd::Highlight ? QString(NoneColorCaption)
                                                           : FromAnsi(LoadMsg(MsgStandardColorNameBase + i));
    const QColor swatch = i == 0 ? menu->palette().color(id == cmd::Highlight ? QPalette::Base : QPalette::Text)
                                 : ToQColor(StandardTextColors[i].Color);
    QAction* a = nullptr;
    if (painted) {
      TExMenuItem* item = painted->AddItem(caption);
      const bool isCurrent = i == current;
      item->OnMeasureItem = [caption](TExMenuItem&, QPainter& canvas, int& width, int& height) {
        // Width: item height, 10, the text and 7. With a 16-pixel font the height is 24, and 60
        // pixels of text give 24 + 10 + 60 + 7 = 101.
        height = canvas.fontMetrics().height() + 8;
        // The text starts one item height and 10 pixels in, as drawn, and keeps the swatch's
        // 7 pixels of margin at its end.
        width = height + 10 + canvas.fontMetrics().horizontalAdvance(caption) + ColorItemTextMargin;
      };
      item->OnDrawItem = [caption, swatch, isCurrent](TExMenuItem&, QPainter& canvas, const QRect& r, bool selected) {
        const QPalette palette = QApplication::palette();
        if (isCurrent) {
          // The current colour: filled, with an etched frame.
          canvas.fillRect(r, selected ? canvas.brush() : palette.brush(QPalette::Midlight));
        } else if (selected) {
          canvas.fillRect(r, canvas.brush());
        }
        // Frames are outlines only: the preset brush would fill them over the swatch.
        canvas.save();
        canvas.setBrush(Qt::NoBrush);
        if (isCurrent) {
          canvas.setPen(palette.color(QPalette::Dark));
          canvas.drawRect(r.adjusted(0, 0, -2, -2));
          canvas.setPen(palette.color(QPalette::Light));
          canvas.drawRect(r.adjusted(1, 1, -1, -1));
        }
        // The swatch is 4 less than the item's height, 7 in from the left and 2 down; the text
        // starts one item height and 10 pixels in.
        const int square = r.height() - 4;
        const QRect swatchRect(r.left() + ColorItemTextMargin, r.top() + 2, square, square);
        canvas.fillRect(swatchRect, swatch);
        canvas.setPen(Qt::black);
        canvas.drawRect(swatchRect.adjusted(0, 0, -1, -1));
        canvas.restore();
        canvas.drawText(QRect(r.left() + r.height() + 10, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        caption);
      };
      a = item;
    } else {
      a = menu->addAction(ColorSwatch(swatch, menu->fontMetrics().height(), Qt::black), caption);
    }
    a->setData(i);
    a->setCheckable(true);
    a->setChecked(i == current);
    // An out-of-range current colour leaves no item checked.
    connect(a, &QAction::triggered, this, [this, id, i] { ColorChosen(id, i); });
  }
}

// Paints the preview of one list item in its own look. The font box uses the item's family at 16
// points; the size box uses the current face (the brush's or the document's) at the item's size,
// 21 half-points being 10.5 points.
void TToolbarManager::PaintBoxHint(int32_t id, TComboBoxHint& hint, QPainter& p, int index) {
  if (index < 0 || !hint.Box() || index >= hint.Box()->count()) return;
  const QRect r = hint.rect();
  const QString itemText = hint.Box()->itemText(index);
  QFont font = p.font();
  QString text = itemText;
  QColor color = hint.palette().color(QPalette::ToolTipText);
  int flags = Qt::AlignLeft | Qt::AlignVCenter;
  auto faceOf = [](int32_t fontIndex) {
    if (!FontManager || fontIndex == ValueNotSet || fontIndex < 0 || fontIndex >= FontManager->GetFontCount())
      return QString();
    return QString::fromStdString(FontManager->GetFont(fontIndex).GetFaceName(*FontManager));
  };
  switch (ToolbarControlKind(id)) {
    case TToolbarControlKind::FontBox:
      font = QFont(itemText);
      font.setPointSize(16);
      break;
    case TToolbarControlKind::SizeBox: {
      const TCharFormatAttrs f = BrushActive() ? Cm_.Brush.CharFormat : Ctx_.DocCharFormat();
      const QString face = faceOf(f[caFont]);
      if (!face.isEmpty()) font = QFont(face);
      font.setPointSizeF(hint.Box()->itemData(index).toInt() / 2.0);
      break;
    }
    case TToolbarControlKind::StyleBox: {
      if (Host_.ToolbarsStale()) return;
      TDocument* doc = Host_.ActiveDocument();
      if (!doc) return;
      const TStyleList& list = doc->GetStyleList();
      // The item's text is turned back into the system code page to compare with the styles' shown
      // names.
      const std::string name = ToAnsi(itemText, SystemCodePage);
      for (int32_t i = 0; i < list.GetCount(); ++i) {
        const TStyle& style = *list.GetStyle(i);
        if (StyleShownName(style) != name) continue;
        TCharFormatAttrs cf;
        TParFormatAttrs pf;
        style.GetEffectiveFormat(cf, pf);
        const QString face = faceOf(cf[caFont]);
        if (!face.isEmpty()) font = QFont(face);
        if (cf[caSize] != ValueNotSet && cf[caSize] > 0) font.setPointSizeF(cf[caSize] / 2.0);
        font.setBold(cf[caBold] != ValueNotSet && cf[caBold] != 0);
        font.setItalic(cf[caItalic] != ValueNotSet && cf[caItalic] != 0);
        font.setUnderline(cf[caUnderline] != ValueNotSet && cf[caUnderline] != 0);
        // Colour 0 keeps the tooltip's text colour.
        if (cf[caColor] != ValueNotSet && cf[caColor] > 0 && cf[caColor] < StandardTextColorCount)
          color = ToQColor(StandardTextColors[cf[caColor]].Color);
        if (style.HotKey) {
          std::string keyText;
          THotKeyManager::HotKeyToText(THotKeyCode(style.HotKey), keyText);
          text = FromAnsi(FormatMsg(msgText2500, {StyleShownName(style), keyText}), SystemCodePage);
        }
        const int32_t align = pf[paAlignment];
        // Alignment 1 centres and 2 aligns right; any other value aligns left.
        flags = (align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        break;
      }
      break;
    }
    default: return;
  }
  p.setFont(font);
  p.setPen(color);
  // Text has 7 pixels of margin on both sides, inside a frame in the Dark colour.
  p.drawText(r.adjusted(7, 0, -7, 0), flags, text);
  p.setPen(hint.palette().color(QPalette::Dark));
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TToolbarManager::ColorChosen(int32_t id, int32_t color) {
  // Read and reset at once, so only the choice made from a menu opened by key counts as by key.
  const bool byKey = std::exchange(OpenedByKey_, false);
  // While the brush is active a font colour changes only the brush, not the option or the
  // document.
  if (id == cmd::FontColor && BrushActive()) {
    Cm_.Brush.CharFormat[caColor] = color;
    Host_.InvalidateUI();
    RefreshToolbars();
    return;
  }
  TOptions& options = Cm_.Options();
  (id == cmd::Highlight ? options.Internal.Highlight_Color : options.Internal.Font_Color) = color;
  // Chosen with the mouse, the colour's tool command runs unless it is already the mouse tool, in
  // which case a selection gets the colour. Chosen by key, only a selection gets it and the tool
  // stays.
  if (!byKey) {
    const uint8_t tool = id == cmd::Highlight ? mtHighlight : mtFontColor;
    TDocument* doc = Host_.ActiveDocument();
    if (Cm_.MouseTool != tool) Cm_.Execute(id);
    else if (doc && doc->HasSelection()) Cm_.Execute(id == cmd::Highlight ? cmd::ApplyHighlight : cmd::ApplyFontColor);
  } else if (TDocument* doc = Host_.ActiveDocument(); doc && doc->HasSelection()) {
    Cm_.Execute(id == cmd::Highlight ? cmd::ApplyHighlight : cmd::ApplyFontColor);
  }
  RefreshToolbars();
}

// Lists the brush palette's styles, each checked when it is the brush's, followed by the items of
// the FORMATPALETTE menu resource.
void TToolbarManager::FillBrushMenu(QMenu* menu) {
  ClearMenu(menu);
  if (BrushPalette) {
    const int32_t n = BrushPalette->StyleCount();
    auto* painted = dynamic_cast<TExPopupMenu*>(menu);
    // Samples only when there is more than one to tell apart.
    if (painted) painted->SetOwnerDraw(n > 1);
    for (int32_t i = 0; i < n; ++i) {
      const QString name = FromAnsi(BrushPalette->StyleName(i), SystemCodePage);
      QAction* a = nullptr;
      if (painted && n > 1) {
        TExMenuItem* item = painted->AddItem(name);
        const TPaletteSample sample = BrushPalette->Sample(i);
        const bool marked = BrushPalette->IsBrushStyle(i);
        item->OnMeasureItem = [sample](TExMenuItem&, QPainter&, int& width, int& height) {
          // The sample's width is kept between 50 and 300 pixels.
          width = std::clamp(PaletteSampleWidth(sample), 50, 300);
          height = PaletteItemHeight;
        };
        item->OnDrawItem = [sample, marked](TExMenuItem&, QPainter& canvas, const QRect& r, bool selected) {
          if (selected) canvas.fillRect(r, canvas.brush());
          if (marked) {
            canvas.save();
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(QApplication::palette().color(QPalette::Highlight));
            canvas.drawRect(r.adjusted(1, 1, -2, -2));
            canvas.restore();
          }
          DrawPaletteSampleText(canvas, sample, r.adjusted(0, 0, -2, 0), r.left() + 5, !selected);
        };
        a = item;
      } else {
        a = menu->addAction(name);
      }
      a->setCheckable(true);
      a->setChecked(BrushPalette->IsBrushStyle(i));
      // Style i is stored as -(i + 1): index 0 gives -1.
      a->setData(-(i + 1));
      connect(a, &QAction::triggered, this, [this, i] {
        if (BrushPalette) BrushPalette->ApplyStyle(i);
        Host_.InvalidateUI();
        RefreshToolbars();
      });
    }
  }
  TMenuItem tree;
  try {
    LoadMenuResource(tree, "FORMATPALETTE");
  } catch (const std::exception&) {
    tree.Items.clear();
  }
  if (!tree.Items.empty()) {
    if (!menu->isEmpty()) menu->addSeparator();
    auto* part = new QMenu(menu);
    // The items move into the drop-down menu, so they take their state now rather than when
    // their own menu would have shown.
    BindMenu(part, tree, Cm_, Ctx_)->UpdateMenu(part);
    for (QAction* a : part->actions()) menu->addAction(a);
  }
}

// ---- boxes

void TToolbarManager::AfterBoxChange() {
  Host_.FocusActiveDocument();
  Host_.InvalidateUI();
}

// Ignored while the toolbars are being built or updated. Zoom takes the preset at the list
// position, matching the order MakeBox filled; the colour box passes its index; other boxes run on
// the item's text.
void TToolbarManager::BoxItemChosen(int32_t id, int index) {
  if (!Ready_) return;
  QComboBox* box = BoxOf(id);
  switch (ToolbarControlKind(id)) {
    case TToolbarControlKind::ZoomBox:
      if (index >= 0 && size_t(index) < ZoomBoxItems().size()) {
        // Ready_ is false while the command runs, so box changes it causes run nothing.
        Ready_ = false;
        Cm_.ExecuteWithArg(cmd::ZoomPreset, ZoomBoxItems()[size_t(index)].Preset);
        Ready_ = true;
        AfterBoxChange();
      }
      return;
    case TToolbarControlKind::ColorBox:
      Ready_ = false;
      Cm_.ExecuteWithArg(cmd::FontColorIndex, int32_t(index));
      Ready_ = true;
      RefreshToolbars();
      AfterBoxChange();
      return;
    default:
      if (box && index >= 0) BoxEntered(id, box->itemText(index).toStdString());
      return;
  }
}

void TToolbarManager::BoxEntered(int32_t id, const std::string& utf8Text) {
  if (!Ready_) return;
  Ready_ = false;
  // Restores Ready_ on every way out, the early return of the style box included.
  struct TReady {
    bool& Flag;
    ~TReady() { Flag = true; }
  } ready{Ready_};
  const TToolbarControlKind kind = ToolbarControlKind(id);
  TBoxInput input;
  switch (kind) {
    case TToolbarControlKind::ZoomBox: {
      // A listed item typed in full runs its preset.
      const std::string ansi = codepage::FromUtf8(utf8Text, ResourceCodePage);
      for (const TZoomBoxItem& item : ZoomBoxItems())
        if (item.Caption == ansi && item.Preset.Kind != 0) input = {TBoxInput::Run, item.Preset, 0, {}};
      if (input.Action == TBoxInput::Nothing) input = ZoomBoxInput(ansi);
      break;
    }
    case TToolbarControlKind::StyleBox:
      if (Host_.ToolbarsStale()) return;
      input = {TBoxInput::Run, codepage::FromUtf8(utf8Text, SystemCodePage), 0, {}};
      break;
    case TToolbarControlKind::FontBox: input = {TBoxInput::Run, utf8Text, 0, {}}; break;
    case TToolbarControlKind::SizeBox: {
      const bool brushEdits = BrushActive();
      const TCharFormatAttrs f = brushEdits ? Cm_.Brush.CharFormat : Ctx_.DocCharFormat();
      input = SizeBoxInput(utf8Text, LocaleDecimalSeparator(), brushEdits, f[caSize] == ValueNotSet);
      break;
    }
    case TToolbarControlKind::ColorBox: {
      QComboBox* box = BoxOf(id);
      input = {TBoxInput::Run, int32_t(box ? box->currentIndex() : -1), 0, {}};
      break;
    }
    default: return;
  }
  // After a warning too the document takes the keys back, and the box shows the value in force.
  if (input.Action == TBoxInput::Warn) Host_.ShowWarning(input.MessageId, input.Args);
  if (input.Action == TBoxInput::Run) Cm_.ExecuteWithArg(id, input.Arg);
  if (kind == TToolbarControlKind::ColorBox) RefreshToolbars();
  AfterBoxChange();
}

// ---- focus, switch, view commands

bool TToolbarManager::FocusCommandControl(int32_t commandId) {
  // Toolbars are searched from the last, and controls on each from the newest. The first match
  // decides: a plain button returns false without looking further.
  for (int32_t i = ToolbarCount - 1; i >= 0; --i) {
    if (!Toolbars_[size_t(i)]) continue;
    for (auto it = Controls_.rbegin(); it != Controls_.rend(); ++it) {
      TControl& c = **it;
      if (c.Toolbar != i || c.Id != commandId) continue;
      if (c.Box) {
        // A box one types into takes the keys in its edit, its text selected, so that what is
        // typed replaces it ("3" is 3 points, not the list's 36); F4 or Alt+Down opens the list.
        c.Box->setFocus(Qt::ShortcutFocusReason);
        if (QLineEdit* edit = c.Box->lineEdit()) edit->selectAll();
        else c.Box->showPopup();
        return true;
      }
      if (c.Button && Settings.DropDownMenus && Contains(DropDownCommands(), commandId)) {
        QMenu* menu = PrepareDropDownMenu(commandId);
        // Marks the menu as opened by key for ColorChosen.
        OpenedByKey_ = true;
        menu->popup(c.Button->mapToGlobal(QPoint(0, c.Button->height())));
        return true;
      }
      return false;
    }
  }
  return false;
}

// Switches between the main and the alternative set, clears any half-counted switch key and
// rebuilds the toolbars for the new set.
void TToolbarManager::SwitchCommandSet() {
  CommandSet = CommandSet == TCommandSet::cstMain ? TCommandSet::cstAlternative : TCommandSet::cstMain;
  Switch.Reset();
  Host_.FireEvent(evSwitchToolbarCmdSet);
  BuildToolbars();
  Host_.UpdateUI();
}

void TToolbarManager::HandleSwitchKeyDown(uint8_t virtualKey, uint8_t shift) {
  // While everything is hidden, presses are not counted.
  Switch.KeyDown(virtualKey, shift, Host_.HideAll());
}

void TToolbarManager::HandleSwitchKeyUp(uint8_t virtualKey, uint8_t shift) {
  if (Switch.KeyUp(virtualKey, shift)) SwitchCommandSet();
}

bool TToolbarManager::RunViewCommand(int32_t id) {
  const bool preview = ViewMode == TToolbarView::Preview;
  // A toolbar's own command toggles its visibility for the current view mode (normal or preview).
  if (const std::optional<int32_t> toolbar = cmd::ToolbarCommands.IndexOf(id)) {
    TSingleToolbarSettings& t = Settings.Toolbars[size_t(*toolbar)];
    bool& visible = preview ? t.Visible_Preview : t.Visible;
    visible = !visible;
    Settings.Modified = true;
    BuildToolbars();
    return true;
  }
  switch (id) {
    case cmd::FlatButtons:
    case cmd::LargeButtons:
    case cmd::DropDownMenus:
    case cmd::ComboBoxHints: {
      bool& flag = id == cmd::FlatButtons     ? Settings.FlatButtons
                   : id == cmd::LargeButtons  ? Settings.LargeButtons
                   : id == cmd::DropDownMenus ? Settings.DropDownMenus
                                              : Settings.ComboBoxHints;
      flag = !flag;
      Settings.Modified = true;
      // Images are reloaded at the new size only once built; otherwise they are first built at
      // that size. Hints need no rebuild, as the hint reads the setting each time.
      if (id == cmd::LargeButtons && Images_) ReloadButtonImages();
      if (id != cmd::ComboBoxHints) BuildToolbars();
      return true;
    }
    case cmd::MainCommandSet:
    case cmd::AlternativeCommandSet:
      // Runs only when the wanted set is not the current one.
      if ((id == cmd::AlternativeCommandSet) != (CommandSet == TCommandSet::cstAlternative)) SwitchCommandSet();
      return true;
    case cmd::SwitchToolbarCommandSet: SwitchCommandSet(); return true;
    case cmd::HideToolbars:
    case cmd::ShowToolbars:
      // Sets the flag for the current view mode on every toolbar.
      for (TSingleToolbarSettings& t : Settings.Toolbars) (preview ? t.Visible_Preview : t.Visible) = id == cmd::ShowToolbars;
      Settings.Modified = true;
      BuildToolbars();
      Host_.UpdateUI();
      return true;
    case cmd::FocusZoomBox: FocusCommandControl(cmd::ZoomPreset); return true;
    // False for any other command, so the caller can handle it.
    default: return false;
  }
}

TToolbarManager* GetToolbarManager() { return g_manager; }
void SetToolbarManager(TToolbarManager* manager) { g_manager = manager; }

// False when no manager is set; otherwise whatever RunViewCommand returns.
bool RunToggleToolbarRequest(TDialogRequest& request) {
  return g_manager && g_manager->RunViewCommand(request.Command);
}

bool RunToolbarManagerRequest(TDialogRequest& request) {
  return g_manager && g_manager->RunViewCommand(request.Command);
}

// Maps each focus command to the control it focuses, and passes any other command on as the
// control's own id.
bool RunFocusCommandControlRequest(TDialogRequest& request) {
  if (!g_manager) return false;
  switch (request.Command) {
    case cmd::FocusStyleBox: return g_manager->FocusCommandControl(cmd::StyleByName);
    case cmd::FocusFontName: return g_manager->FocusCommandControl(cmd::FontName);
    case cmd::FocusFontSize: return g_manager->FocusCommandControl(cmd::FontSize);
    case cmd::FocusHighlight: return g_manager->FocusCommandControl(cmd::Highlight);
    case cmd::FocusFontColor:
      // The colour box when a toolbar holds one, else the colour tool's button.
      return g_manager->FocusCommandControl(cmd::FontColorIndex) || g_manager->FocusCommandControl(cmd::FontColor);
    default: return g_manager->FocusCommandControl(request.Command);
  }
}
