// The toolbar manager: the four toolbars of the main window built from the toolbar settings,
// their buttons and boxes kept in step with the commands, the drop-down menus of the buttons,
// the boxes' input turned into commands, and the switch between the two command sets.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_input.h"
#include "shell/toolbars/toolbar_menus.h"
#include "shell/toolbars/toolbar_settings.h"

class QComboBox;
class QPainter;
class TComboBoxHint;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class ICommandContext;
class TCommandManager;
class TDocument;
struct TDialogRequest;

// What the manager asks of the main window; the defaults stand for a window without documents.
class IToolbarHost {
 public:
  virtual ~IToolbarHost() = default;
  virtual TDocument* ActiveDocument() { return nullptr; }
  virtual bool HideAll() { return false; }
  // The style list is being rebuilt (the style box waits meanwhile).
  virtual bool ToolbarsStale() { return false; }
  virtual void UpdateUI() {}
  virtual void InvalidateUI() {}
  // The active document's window takes the focus back when it can.
  virtual void FocusActiveDocument() {}
  virtual void FireEvent(int32_t) {}
  // The main menu's submenu with this id, its items refreshed; null when there is none.
  virtual QMenu* MainSubmenu(int32_t) { return nullptr; }
  // The toolbars' own popup menu at a screen point.
  virtual void PopupToolbarMenu(int x, int y) {}
  // A warning by message number.
  virtual void ShowWarning(int32_t message, const std::vector<std::string>& args) {}
  // The button images were built again: the windows that show some of them take them anew.
  virtual void ButtonImagesReloaded() {}
};

// The kinds of control a toolbar entry becomes.
enum class TToolbarControlKind : uint8_t { Button, Separator, ZoomBox, StyleBox, FontBox, SizeBox, ColorBox };
TToolbarControlKind ToolbarControlKind(int32_t id);

// Which set of toolbars shows: each toolbar is shown or hidden for the preview on its own.
enum class TToolbarView : uint8_t { Normal, Preview };

// A box in TToolbarManager::BrushCommands while the brush is the tool shows whether it sets a value.
enum class TBoxLook : uint8_t { Window, BrushValue, BrushEmpty };

class TToolbarManager : public QObject {
 public:
  TToolbarManager(QMainWindow& window, TCommandManager& cm, ICommandContext& ctx, IToolbarHost& host);
  ~TToolbarManager() override;
  TToolbarManager(const TToolbarManager&) = delete;
  TToolbarManager& operator=(const TToolbarManager&) = delete;

  // The buttons that get a drop-down arrow, and the controls that edit the brush's format while
  // the brush is the mouse tool.
  static const std::vector<int32_t>& DropDownCommands();
  static const std::vector<int32_t>& BrushCommands();

  TToolbarSettings Settings;
  TCommandSet CommandSet = TCommandSet::cstMain;
  TToolbarView ViewMode = TToolbarView::Normal;
  bool CustomizeMode = false;
  // Where the settings are saved when the manager goes (empty: not saved).
  std::string SettingsFile;
  TDropDownSources MenuSources;
  // The format palette's styles for the brush menu; none: the menu holds its fixed items only.
  IBrushPalette* BrushPalette = nullptr;
  TCommandSetSwitch Switch;

  void BuildToolbars();
  void FillToolbar(int32_t index);
  bool IsToolbarShown(int32_t index) const;
  int32_t GetToolbarsHeight() const;
  // The buttons' and boxes' states from the commands; no control reports a change meanwhile.
  void UpdateToolbars();
  void RefreshToolbars();
  bool FocusCommandControl(int32_t commandId);
  void SwitchCommandSet();
  void HandleSwitchKeyDown(uint8_t virtualKey, uint8_t shift);
  void HandleSwitchKeyUp(uint8_t virtualKey, uint8_t shift);
  TToolbarButtonImages& GetButtonImages();
  // Builds the images again (the large-buttons flag or the image sets changed) and tells the host.
  void ReloadButtonImages();
  bool Ready() const { return Ready_; }

  // The view commands on the toolbars (6040-6043, 6220-6280); false for any other.
  bool RunViewCommand(int32_t commandId);

  // The controls as built: the toolbar (null when not shown), the first control of a command
  // on the shown toolbars, searched from the last toolbar.
  QToolBar* Toolbar(int32_t index) const { return Toolbars_[size_t(index)]; }
  QToolButton* ButtonOf(int32_t commandId) const;
  QComboBox* BoxOf(int32_t commandId) const;
  // A button's drop-down menu filled as when it pops up (event 400 first).
  QMenu* PrepareDropDownMenu(int32_t commandId);
  // A box's text or chosen item as the user enters it.
  void BoxEntered(int32_t commandId, const std::string& utf8Text);
  void BoxItemChosen(int32_t commandId, int index);
  // How a box is coloured now.
  TBoxLook BoxLook(int32_t commandId) const;
  // Whether the command's button is drawn indeterminate (a mixed state).
  bool ButtonIndeterminate(int32_t commandId) const;

 private:
  struct TControl;
  bool BrushActive() const;
  QWidget* MakeControl(int32_t index, int32_t id);
  QWidget* MakeBox(int32_t id);
  void UpdateBox(TControl& control);
  void FillColorMenu(QMenu* menu, int32_t id);
  void PaintBoxHint(int32_t id, TComboBoxHint& hint, QPainter& p, int index);
  void FillBrushMenu(QMenu* menu);
  void FillDropDownMenu(QMenu* menu, int32_t id);
  void ColorChosen(int32_t id, int32_t color);
  void AfterBoxChange();
  TControl* Find(int32_t commandId) const;

  QMainWindow& Window_;
  TCommandManager& Cm_;
  ICommandContext& Ctx_;
  IToolbarHost& Host_;
  std::unique_ptr<TToolbarButtonImages> Images_;
  std::array<QToolBar*, ToolbarCount> Toolbars_{};
  std::vector<std::unique_ptr<TControl>> Controls_;
  QMenu* DropDownMenu_ = nullptr;
  bool Filling_ = false;
  int32_t DropDownCommand_ = 0;
  bool Ready_ = false;
  bool OpenedByKey_ = false;
  std::unique_ptr<QObject> KeyFilter_;
};

// The program's toolbar manager (null outside the main window's life).
TToolbarManager* GetToolbarManager();
void SetToolbarManager(TToolbarManager* manager);

// The dialog-table entries of the toolbar requests: the toolbar toggles, the view commands and
// the focusing of a box by key.
bool RunToggleToolbarRequest(TDialogRequest& request);
bool RunToolbarManagerRequest(TDialogRequest& request);
bool RunFocusCommandControlRequest(TDialogRequest& request);
