#include "editor/qt/document_form.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleHints>
#include <QToolButton>
#include <QWheelEvent>

#include "platform/codepage.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/key_map_qt.h"
#include "platform/qt/text_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/qt/cursor_manager_qt.h"
#include "document/document.h"
#include "document/pagination.h"
#include "document/reformat_queue.h"
#include "document/selection.h"
#include "document/undo.h"
#include "formats/document_load.h"
#include "editor/command_ids.h"
#include "editor/qt/ruler_widget.h"

namespace {
constexpr int32_t SmallChange = 16;
constexpr int CloseQueryNameWidth = 350;

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

uint8_t KeysOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  uint8_t k = 0;
  if (m & Qt::ShiftModifier) k |= ksShift;
  if (m & Qt::AltModifier) k |= ksAlt;
  if (m & Qt::ControlModifier) k |= ksCtrl;
  if (b & Qt::LeftButton) k |= ksLeftButton;
  if (b & Qt::RightButton) k |= ksRightButton;
  if (b & Qt::MiddleButton) k |= ksMiddleButton;
  return k;
}

std::optional<TMouseButton> ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return TMouseButton::Left;
    case Qt::RightButton: return TMouseButton::Right;
    case Qt::MiddleButton: return TMouseButton::Middle;
    default: return std::nullopt;
  }
}
}  // namespace

// The text area: the Qt view host with its own bars off; the bars, the focus and the context menu
// belong to the document window.
class TDocFormTextArea : public TQtViewHost {
 public:
  TDocFormTextArea(TDocumentForm& form, QWidget* parent) : TQtViewHost(parent), Form_(form) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
  }
  void SetScrollRange(int32_t extentWidth, int32_t extentHeight, int32_t pageX, int32_t pageY) override {
    Form_.SetScrollBar(TScrollAxis::Horizontal, Form_.HorScrollBar95()->value(), extentWidth, pageX);
    Form_.SetScrollBar(TScrollAxis::Vertical, Form_.VerScrollBar95()->value(), extentHeight, pageY);
  }
  void SetScrollPosition(TViewPoint pos) override {
    const uint32_t saved = Form_.Flags & dffSettingScrollBars;
    Form_.Flags |= dffSettingScrollBars;
    Form_.HorScrollBar95()->setValue(pos.X);
    Form_.VerScrollBar95()->setValue(pos.Y);
    Form_.Flags = (Form_.Flags & ~dffSettingScrollBars) | saved;
  }
  void SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange) override {
    Form_.SetScrollBar(axis, position, maximum, largeChange);
  }
  bool AcceptsInput() const override { return !Form_.Destroying() && !QCoreApplication::closingDown(); }
  void SetPointerCursor(int32_t cursor) override;
  TDocumentForm& Form() const { return Form_; }
  std::function<void(QPoint)> ContextMenu;
  // The window's input controller, while there is one.
  TDocumentInput* Input = nullptr;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QAbstractScrollArea::focusInEvent(event);
    Form_.OnFocusIn();
  }
  void focusOutEvent(QFocusEvent* event) override {
    AltGrHeld_ = false;
    QAbstractScrollArea::focusOutEvent(event);
    Form_.OnFocusOut();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    // The mouse's menus open from the right button's own handler and the menu key's from the key's
    // (at a third of the window), which the toolkit's keyboard event follows.
    if (event->reason() == QContextMenuEvent::Other && ContextMenu) ContextMenu(event->globalPos());
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (auto m = MouseOf(*event); m && Input) Input->MouseDown(*m);
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (auto m = MouseOf(*event); m && Input) Input->MouseUp(*m);
    event->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (auto m = MouseOf(*event); m && Input) Input->MouseDoubleClick(*m);
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (Input)
      Input->MouseMove(TMouseInput{TMouseButton::Left, Px(event->position().x()), Px(event->position().y()),
                                   KeysOf(event->modifiers(), event->buttons()), int64_t(event->timestamp())});
    event->accept();
  }
  void wheelEvent(QWheelEvent* event) override {
    // Touchpads may give pixels only; the rotation counts in the same units then.
    const QPoint angle = event->angleDelta(), pixels = event->pixelDelta();
    int32_t delta = angle.y() ? angle.y() : angle.x();
    if (delta == 0) delta = pixels.y() ? pixels.y() : pixels.x();
    if (Input) Input->MouseWheel({delta, KeysOf(event->modifiers(), Qt::NoButton)});
    event->accept();
  }
  // While a modal window is up the document takes no input, whichever way a key or an input
  // method's text still finds the text area.
  bool UnderModal() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window() && !modal->isAncestorOf(this);
  }
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::InputMethod:
        if (UnderModal()) {
          event->accept();
          return true;
        }
        break;
      default: break;
    }
    if (event->type() == QEvent::ShortcutOverride) {
      // Keys the hot-key table knows belong to the window, not to a menu's shortcut.
      TKeyInput key = KeyInputFromEvent(*static_cast<QKeyEvent*>(event));
      key.AltGr = key.AltGr || AltGrHeld_;
      if (Input && Input->WantsShortcut(key)) {
        event->accept();
        return true;
      }
    }
    return TQtViewHost::event(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_AltGr) AltGrHeld_ = true;
    TKeyInput key = KeyInputFromEvent(*event);
    key.AltGr = key.AltGr || AltGrHeld_;
    if (Input && Input->KeyDown(key)) {
      event->accept();
      return;
    }
    const QString text = event->text();
    // Ctrl and Alt combinations type nothing (AltGr characters do).
    const bool command = (key.Shift & (ksCtrl | ksAlt)) && !key.AltGr;
    if (!text.isEmpty() && !command && Input) {
      Input->TextInput(text.toStdU32String());
      event->accept();
      return;
    }
    event->ignore();
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_AltGr) AltGrHeld_ = false;
    if (Input) Input->KeyUp(KeyInputFromEvent(*event));
    event->accept();
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    if (!event->commitString().isEmpty() && Input) Input->TextInput(event->commitString().toStdU32String());
    event->accept();
  }
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    if (query == Qt::ImEnabled) return true;
    return TQtViewHost::inputMethodQuery(query);
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    const TQtMimeSource data(event->mimeData());
    const QPointF p = event->position();
    Accept(event, Input && Input->DragEnter({&data, Px(p.x()), Px(p.y()), KeysOf(event->modifiers(), event->buttons())}));
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    const QPointF p = event->position();
    Accept(event, Input && Input->DragOver({nullptr, Px(p.x()), Px(p.y()), KeysOf(event->modifiers(), event->buttons())}));
  }
  void dragLeaveEvent(QDragLeaveEvent* event) override {
    if (Input) Input->DragLeave();
    event->accept();
  }
  void dropEvent(QDropEvent* event) override {
    const TQtMimeSource data(event->mimeData());
    const QPointF p = event->position();
    Accept(event, Input && Input->Drop({&data, Px(p.x()), Px(p.y()), KeysOf(event->modifiers(), event->buttons())}));
  }
  // Tab is a key of the text, not a move to the next control.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  static int32_t Px(qreal v) { return int32_t(std::floor(v)); }
  static std::optional<TMouseInput> MouseOf(const QMouseEvent& event) {
    const std::optional<TMouseButton> b = ButtonOf(event.button());
    if (!b) return std::nullopt;
    return TMouseInput{*b, Px(event.position().x()), Px(event.position().y()), KeysOf(event.modifiers(), event.buttons()),
                       int64_t(event.timestamp())};
  }
  // Dropped data is always copied, never moved away from the other program.
  static void Accept(QDropEvent* event, bool accepted) {
    if (accepted) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->setDropAction(Qt::IgnoreAction);
      event->ignore();
    }
  }
  TDocumentForm& Form_;
  bool AltGrHeld_ = false;  // the right Alt key is down: no key is a hot key
};

// The client: re-arranges the controls whenever its size changes.
class TDocFormClient : public QWidget {
 public:
  TDocFormClient(TDocumentForm& form) : Form_(form) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Form_.ArrangeControls();
  }

 private:
  TDocumentForm& Form_;
};

void TDocFormTextArea::SetPointerCursor(int32_t cursor) {
  if (CursorManager && CursorManager->Cursor(cursor)) {
    CursorManager->SetControlCursor(*viewport(), cursor);
    return;
  }
  // The platform's own cursors, and the nearest of them where the program made no cursor manager.
  Qt::CursorShape shape = Qt::IBeamCursor;
  switch (cursor) {
    case crSelectLine:
    case crFormatByTemplateSelectLine:
    case crHighlightSelectLine:
    case crFontColorSelectLine:
    case crArrow:
    case crSelectObject:
    case crFormatByTemplateNormalArrow:
    case crHighlightNormalArrow:
    case crFontColorNormalArrow: shape = Qt::ArrowCursor; break;
    case crDragText: shape = Qt::DragMoveCursor; break;
    case crDuplicateText: shape = Qt::DragCopyCursor; break;
    case crHand: shape = Qt::OpenHandCursor; break;
    case crFist: shape = Qt::ClosedHandCursor; break;
    case crMagnifyingGlass:
    case crFormatPicker: shape = Qt::CrossCursor; break;
    case crFinger: shape = Qt::PointingHandCursor; break;
    case crSizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case crSizeNS: shape = Qt::SizeVerCursor; break;
    case crSizeNESW: shape = Qt::SizeBDiagCursor; break;
    case crSizeWE: shape = Qt::SizeHorCursor; break;
    default: break;
  }
  viewport()->setCursor(shape);
}

void InstallDocumentWindowHooks() {
  PaginationHooks().PlacePageInView = PlacePageInView;
  PaginationHooks().AfterPagination = SizeViewAfterPagination;
  // A document learns of a drag from the window that shows it; a document without one has none.
  SelectionEnvironment().MouseTracking = [](const TDocument& doc) -> uint32_t {
    const auto* area = dynamic_cast<const TDocFormTextArea*>(doc.GetView());
    return area ? area->Form().MouseTracking() : uint32_t(mtrNone);
  };
  InstallKeyboardTypingEnvironment();
}

TDocumentForm::TDocumentForm(std::unique_ptr<TDocument> doc, IEditorHost& host,
                             uint32_t flags, QWidget* parent)
    : QMdiSubWindow(parent), Document_(std::move(doc)), Host_(host) {
  Flags = flags & dffOpenAsPreview;
  Document_->SetState(dsNoView, true);
  setMinimumSize(docform::MinWindowSize, docform::MinWindowSize);
  setWindowTitle(QString::fromStdString(Document_->FileName));

  auto* client = new TDocFormClient(*this);
  Client_ = client;
  TextView_ = new TDocFormTextArea(*this, Client_);
  HorBar_ = new QScrollBar(Qt::Horizontal, Client_);
  VerBar_ = new QScrollBar(Qt::Vertical, Client_);
  PagePanel_ = new QWidget(Client_);
  PageUp_ = new QToolButton(PagePanel_);
  PageDown_ = new QToolButton(PagePanel_);
  Corner_ = new QSizeGrip(Client_);
  Ruler_ = new TStraightEdge(*this, Host_, Client_);

  // The bars never keep the focus: it stays with the text.
  const bool alive = !OptionsHolder || OptionsHolder->Options.General.DocAliveScroll;
  for (QScrollBar* bar : {HorBar_, VerBar_}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setTracking(alive);
    bar->setSingleStep(SmallChange);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { OnBarAction(bar, action); });
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& p) {
      Host_.PopupMenu({bar == HorBar_ ? "HORSCROLLBARMENU" : "VERSCROLLBARMENU"}, {bar->mapToGlobal(p).x(), bar->mapToGlobal(p).y()});
    });
  }
  connect(HorBar_, &QScrollBar::valueChanged, this, [this](int v) {
    if (!(Flags & dffSettingScrollBars)) HorScrollBar95Change(v);
  });
  connect(VerBar_, &QScrollBar::valueChanged, this, [this](int v) {
    if (!(Flags & dffSettingScrollBars)) VerScrollBar95Change(v);
  });
  connect(VerBar_, &QScrollBar::sliderMoved, this, [this](int v) { VerThumbTrack(v); });
  connect(VerBar_, &QScrollBar::sliderReleased, this, [this] { EndPageHint(); });
  TextView_->ContextMenu = [this](QPoint p) {
    if (IsLive()) Host_.PopupMenu({"CLIPBOARDMENU", "TEXTFORMATMENU"}, {p.x(), p.y()});
  };

  TextView_->PaintHandler = [this](ICanvas& canvas, const TRegion& region) { PaintTextArea(canvas, region); };
  TextView_->Resized = [this] { TextAreaResized(); };
  TextView_->OnInterfaceChanged = [this] {
    if (IsLive()) Host_.InvalidateUI();
  };
  PagePanel_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PagePanel_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QPoint g = PagePanel_->mapToGlobal(p);
    Host_.PopupMenu({"DOCUMENTMENU"}, {g.x(), g.y()});
  });
  // A click on a button does not activate the window: the page turns in this window's document.
  connect(PageUp_, &QToolButton::clicked, this, [this] { Host_.ExecuteCommandFor(*Document_, cmd::ScrollPageUp); });
  connect(PageDown_, &QToolButton::clicked, this, [this] { Host_.ExecuteCommandFor(*Document_, cmd::ScrollPageDown); });
  SetupPageButtons();
  StateConnection_ = connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if ((now & Qt::WindowActive) && !(before & Qt::WindowActive)) Activated();
    if (!(now & Qt::WindowActive) && (before & Qt::WindowActive)) Deactivated();
  });

  setWidget(Client_);
  Client_->resize(400, 300);
  ArrangeControls();
  View_ = std::make_unique<TDocumentView>(*Document_, TextView_);
  Drops_ = MakeClipboardDropServices(Host_, *Document_);
  Input_ = std::make_unique<TDocumentInput>(*Document_, *View_, *TextView_, Host_, *Drops_);
  Input_->DoubleClickTime = std::max(1, QGuiApplication::styleHints()->mouseDoubleClickInterval());
  const int lines = QGuiApplication::styleHints()->wheelScrollLines();
  Input_->WheelLines = lines < 0 || lines > 100 ? 3 : lines;
  Input_->WheelPresent = true;
  std::copy(std::begin(LargeChange_), std::end(LargeChange_), std::begin(Input_->LargeChange));
  TextView_->Input = Input_.get();
  // The queued re-layout waits while the mouse drags in this window.
  if (TParReformatingManager* queue = Document_->ReformatingManager())
    queue->IsMouseTracking = [doc = Document_.get()] { return doc->IsMouseTracking(); };
  // Every change, undo and redo brings the program's menus and buttons up to date.
  if (TOperationManager* history = Document_->OperationManager())
    history->RefreshUI = [this] {
      if (IsLive()) Host_.InvalidateUI();
    };
  Document_->SetState(dsNoView, false);
  Document_->SetState(dsScrollBarsPending, false);
  View_->ApplyZoom(Document_->GetZoomPercent());
  setFocusProxy(TextView_);
}

TDocumentForm::TDocumentForm(TDocument& borrowed, IEditorHost& host)
    : TDocumentForm(std::unique_ptr<TDocument>(&borrowed), host) {
  Borrowed_ = true;
}

TDocumentForm::~TDocumentForm() {
  Destroying_ = true;
  // The sub-window reports its last state changes after this part of it is gone.
  disconnect(StateConnection_);
  EndPageHint();
  TextView_->Input = nullptr;
  if (TParReformatingManager* queue = Document_->ReformatingManager()) queue->IsMouseTracking = nullptr;
  // A borrowed document outlives its window.
  if (TOperationManager* history = Document_->OperationManager()) history->RefreshUI = [] {};
  if (Input_) Input_->CancelDragFeedback();
  Input_.reset();
  // The widgets go before the document: the text area must not paint a freed document.
  TextView_->PaintHandler = nullptr;
  TextView_->Resized = nullptr;
  TextView_->OnInterfaceChanged = nullptr;
  View_.reset();
  delete widget();
  if (Borrowed_) (void)Document_.release();
}

TQtViewHost& TDocumentForm::TextView() { return *TextView_; }

uint32_t TDocumentForm::MouseTracking() const {
  uint32_t bits = Input_ ? Input_->MouseTracking() : uint32_t(mtrNone);
  if (Ruler_ && Ruler_->Model().Dragging()) bits |= mtrRuler;
  return bits;
}

bool TDocumentForm::IsLive() const { return !Destroying_ && View_ && Input_ && Input_->IsLive(); }

// --- Layout

void TDocumentForm::ArrangeControls() {
  if (!Client_) return;
  const TRect client{0, 0, Client_->width(), Client_->height()};
  Controls = ArrangeFormControls(client, Host_.ViewFlags(), Host_.HideAll(), Ruler_ != nullptr, Flags & dffOpenAsPreview);
  Ruler_->setVisible(Controls.RulerShown);
  Ruler_->setGeometry(ToQRect(Controls.Ruler));
  HorBar_->setVisible(Controls.HorBarShown);
  VerBar_->setVisible(Controls.VerBarShown);
  PagePanel_->setVisible(Controls.PageButtonsShown);
  Corner_->setVisible(Controls.CornerShown);
  HorBar_->setGeometry(ToQRect(Controls.HorBar));
  VerBar_->setGeometry(ToQRect(Controls.VerBar));
  PagePanel_->setGeometry(ToQRect(Controls.PagePanel));
  const TRect up = Controls.PageUpButton, down = Controls.PageDownButton;
  PageUp_->setGeometry(0, 0, up.Width(), up.Height());
  PageDown_->setGeometry(0, up.Height(), down.Width(), down.Height());
  // The corner box covers the square between the bars; it reaches past the client only on paper.
  Corner_->setGeometry(ToQRect(Controls.CornerBox) & Client_->rect());
  CalcTextArea();
  UpdateScrollPageSizes();
}

void TDocumentForm::CalcTextArea() {
  TextArea = Controls.TextArea;
  TextAreaWidth = TextArea.Width();
  TextAreaHeight = TextArea.Height();
  TextView_->setGeometry(ToQRect(TextArea));
}

void TDocumentForm::UpdateScrollPageSizes() {
  HorBar_->setPageStep(std::max(1, TextAreaWidth));
  VerBar_->setPageStep(std::max(1, TextAreaHeight));
}

void TDocumentForm::SetupPageButtons() {
  for (auto [button, command] : {std::pair{PageUp_, cmd::ScrollPageUp}, std::pair{PageDown_, cmd::ScrollPageDown}}) {
    const TImageData image = Host_.CommandImage(command);
    if (image.Width > 0 && image.Height > 0) {
      // The button shows the 10 x 10 pixels that start at 3,3 of the 16 x 16 image.
      const QImage whole = ToQImage(image).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      button->setArrowType(Qt::NoArrow);
      button->setIcon(QIcon(QPixmap::fromImage(whole.copy(3, 3, 10, 10))));
      button->setIconSize(QSize(10, 10));
    } else {
      button->setIcon(QIcon());
      button->setArrowType(command == cmd::ScrollPageUp ? Qt::UpArrow : Qt::DownArrow);
    }
    button->setToolTip(FromAnsi(Host_.CommandHint(command)));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
  }
}

void TDocumentForm::PlaceIn(QMdiArea& area, TMdiPlacementState& placement) {
  const bool onlyChild = area.subWindowList().isEmpty() ||
                         (area.subWindowList().size() == 1 && area.subWindowList().front() == this);
  if (!area.subWindowList().contains(this)) area.addSubWindow(this);
  // The area lies between the main window's toolbars, document bar and status bar already, so
  // its own size is the client size with nothing left to subtract. A bar that has just been shown
  // or a window that has just been resized leaves that size stale until the layouts run, which
  // may be after this window is shown: run them now, outermost first.
  std::vector<QWidget*> ancestors;
  for (QWidget* w = area.parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) ancestors.push_back(w);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if (QLayout* layout = (*it)->layout()) layout->activate();
  TChildSizeMetrics m;
  // The viewport follows the area only once the area is on screen; the area's own contents are
  // right even while the main window waits to be shown (the area keeps no scroll bars).
  const QRect room = area.contentsRect();
  m.MainClientWidth = room.width();
  m.MainClientHeight = room.height();
  m.HideAll = true;
  const TPoint size = InitialChildSize(m);
  const int32_t step = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  placement.LastChildPosition = NextCascadePosition(onlyChild, placement.LastChildPosition, step, size);
  const TRect r = NormalPositionRect(placement.LastChildPosition, size);
  const TPoint clamped = ClampWindowSize({r.Width(), r.Height()});
  setGeometry(r.Left, r.Top, clamped.X, clamped.Y);
}

void TDocumentForm::TextAreaResized() {
  // While a print run holds the document at the printer's zoom the view waits: the run's end
  // lays it out again for the window as it is then.
  if (!View_ || !IsLive() || Document_->HasState(dsPrinting)) return;
  // Fitted zooms follow the window's size.
  View_->ApplyZoom(Document_->GetZoomPercent());
  Host_.InvalidateUI();
}

void TDocumentForm::PaintTextArea(ICanvas& canvas, const TRegion& region) {
  if (IsLive() && !Document_->HasState(dsPrinting)) {
    View_->UpdateRegion = region;
    View_->PaintView(canvas);
    // What the ruler shows follows the text; it repaints only when that changed.
    if (Controls.RulerShown) Ruler_->UpdateFromDocument();
    return;
  }
  const QColor c = palette().color(QPalette::Window);
  for (const TRect& r : region.Rects()) canvas.FillRect(r, RGBColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
}

// --- Scroll bars

void TDocumentForm::SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange) {
  const bool vertical = axis == TScrollAxis::Vertical;
  QScrollBar* bar = vertical ? VerBar_ : HorBar_;
  const int32_t page = vertical ? TextView_->ClientHeight() : TextView_->ClientWidth();
  const uint32_t saved = Flags & dffSettingScrollBars;
  Flags |= dffSettingScrollBars;
  // Qt's range ends where the thumb's top can go; the thumb is the text area's size.
  bar->setRange(0, std::max(0, maximum - page));
  bar->setPageStep(std::max(1, page));
  bar->setValue(position);
  Flags = (Flags & ~dffSettingScrollBars) | saved;
  LargeChange_[vertical ? 1 : 0] = largeChange;
  if (Input_) Input_->LargeChange[vertical ? 1 : 0] = largeChange;
}

void TDocumentForm::OnBarAction(QScrollBar* bar, int action) {
  // Qt pages by the thumb's size; a click beside the thumb moves by the large change.
  const int32_t large = LargeChange_[bar == VerBar_ ? 1 : 0];
  if (action == QAbstractSlider::SliderPageStepAdd)
    bar->setSliderPosition(std::min(bar->maximum(), bar->value() + large));
  else if (action == QAbstractSlider::SliderPageStepSub)
    bar->setSliderPosition(std::max(bar->minimum(), bar->value() - large));
}

void TDocumentForm::HorScrollBar95Change(int32_t position) {
  if ((Flags & dffSettingScrollBars) || !IsLive()) return;
  Input_->ScrollHorizontallyTo(position);
}

void TDocumentForm::VerScrollBar95Change(int32_t position) {
  if ((Flags & dffSettingScrollBars) || !IsLive()) return;
  Input_->ScrollVerticallyTo(position);
}

void TDocumentForm::VerThumbTrack(int32_t position) {
  if (!IsLive() || Document_->GetPageCount() <= 1) return;
  if (!PageHint_.Window) {
    auto* hint = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    hint->setAttribute(Qt::WA_ShowWithoutActivating);
    hint->setAttribute(Qt::WA_DeleteOnClose, false);
    hint->setAutoFillBackground(true);
    QPalette pal = hint->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    hint->setPalette(pal);
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    hint->setWordWrap(true);
    hint->setMargin(2);
    hint->setFixedWidth(docform::HintWidth);
    PageHint_.Window = hint;
    PageHint_.PageShown = docform::NoPage;
    PageHint_.Text.clear();
    Flags |= dffPageHintShown;
  }
  const int32_t page = NearestPageToY(Document_->GetPageCount(), View_->PagesPerRow, position + TextAreaHeight / 2,
                                      [this](int32_t i) {
                                        const TRect r = View_->GetPageRect(i);
                                        return int32_t((int64_t(r.Top) + r.Bottom) / 2);
                                      });
  if (page == PageHint_.PageShown) return;
  PageHint_.PageShown = page;
  const std::string text = PageHintText(*Document_, page);
  if (text == PageHint_.Text) return;
  PageHint_.Text = text;
  QLabel* hint = PageHint_.Window;
  hint->setText(FromAnsi(text));
  hint->setFixedHeight(hint->heightForWidth(docform::HintWidth));
  const QPoint topRight = TextView_->mapToGlobal(QPoint(TextView_->width(), 0));
  hint->move(std::max(0, topRight.x() - docform::HintWidth), topRight.y());
  hint->show();
  hint->raise();
}

void TDocumentForm::EndPageHint() {
  delete PageHint_.Window.data();
  PageHint_.Window = nullptr;
  PageHint_.PageShown = docform::NoPage;
  PageHint_.Text.clear();
  Flags &= ~dffPageHintShown;
}

// --- Focus

void TDocumentForm::OnFocusIn() {
  if (IsLive()) Input_->FocusIn();
}

void TDocumentForm::OnFocusOut() {
  if (!IsLive()) return;
  Input_->FocusOut();
  EndPageHint();
}

// --- Activation and closing

void TDocumentForm::Activated() {
  if (!IsLive()) return;
  Host_.InvalidateUI();
  if (!Document_->HasState(dsOpening)) Host_.StatusBarNormal();
  TextView_->setFocus();
  // The preview's zoom is that of the document in front.
  if (Document_->InPreviewMode() && OptionsHolder) {
    OptionsHolder->Preview.ZoomFactor = Document_->GetZoomPercent();
    OptionsHolder->Preview.ZoomKind = Document_->GetZoomKind();
  }
}

void TDocumentForm::Deactivated() {
  if (!IsLive()) return;
  ArrangeControls();
  // Covered by another program's window while a print run holds the printer's zoom: the run's
  // end brings the view back.
  if (Document_->HasState(dsPrinting)) return;
  View_->ApplyZoom(Document_->GetZoomPercent());
}

bool TDocumentForm::FormCloseQuery() {
  if (!Document_->IsModified() || Document_->HasState(dsClippyBank)) return true;
  // Shown for the question, but a maximised window stays maximised.
  if (isMinimized()) showNormal();
  if (QMdiArea* area = mdiArea()) {
    if (area->activeSubWindow() != this) Host_.FireEvent(evActivateDoc);
    area->setActiveSubWindow(this);
  }
  const bool fullPaths = OptionsHolder && OptionsHolder->Options.General.FullPaths;
  const QFontMetrics metrics(QApplication::font());
  const std::string name = FitPathToWidth(Document_->FileName, fullPaths, CloseQueryNameWidth, [&](const std::string& s) {
    return metrics.horizontalAdvance(QString::fromStdString(s));
  });
  // The name is UTF-8 bytes: the question goes out in UTF-8, so that the name keeps the letters
  // the Western page lacks.
  switch (ShowMsgBoxUtf8(msgDocumentHasBeenModified, {name}, TMsgKind::Confirmation, TMsgButtons::YesNoCancel)) {
    case TMsgAnswer::Yes:
      return Host_.SaveDocument(*Document_);
    case TMsgAnswer::No:
      return true;
    default:
      // Cancel, or a box nobody could answer: nothing is lost.
      return false;
  }
}

void TDocumentForm::FormClose() {
  IEditorHost& host = Host_;
  TDocument& doc = *Document_;
  // The dispatcher frees the window (later, outside this event) with its document.
  host.CloseDocument(doc, true);
  host.FireEvent(editor_events::CloseDoc);
}

void TDocumentForm::closeEvent(QCloseEvent* event) {
  if (!IsLive()) {
    QMdiSubWindow::closeEvent(event);
    return;
  }
  event->ignore();
  if (FormCloseQuery()) FormClose();
}

TDocumentForm* OpenDocumentForm(const std::string& fileName, QMdiArea& area, TMdiPlacementState& placement,
                                IEditorHost& host, const TDocLoadServices& services) {
  auto doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
  TDocOpeningOptions options;
  options.FileName = fileName;
  options.Format = -1;
  try {
    if (!LoadDocument(*doc, options, services)) return nullptr;
  } catch (const EAbort&) {
    return nullptr;
  } catch (const std::exception& e) {
    ShowMsgBox(msgExceptionWithMessage, {std::string(e.what()), codepage::FromUtf8(fileName, codepage::CP_WINDOWS_1252)}, TMsgKind::Error);
    return nullptr;
  }
  auto* form = new TDocumentForm(std::move(doc), host);
  form->PlaceIn(area, placement);
  TDocumentView& view = form->View();
  view.SetCaret(options.CaretParagraph, options.CaretChar, 0, TCaretMoveFlags::ClearSelection);
  view.ScrollTo({options.ScrollLeft, options.ScrollTop});
  form->show();
  return form;
}
