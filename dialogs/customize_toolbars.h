// The customise-toolbars dialog's model: which commands each of the four toolbars shows in each
// command set, in which order and with which separators, the image sets, and applying, resetting,
// saving and loading the settings. It edits a working copy and applies it to the live toolbars
// through ICustomizeToolbarsHost (the toolbar manager in the program, a fake in tests); the view
// is dialogs/qt/customize_toolbars_form.h.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The list entry that stands for a separator.
inline constexpr int32_t CustomizeSeparator = 2147483647;
inline constexpr int32_t CustomizePanelCount = 4;
inline constexpr int32_t CustomizeCategoryCount = 7;

// What the dialog edits of the toolbar settings: the button look (kept, reset and loaded with
// the rest), the image sets and, per toolbar, the lists of the main and the alternative set.
struct TToolbarChoice {
  bool FlatButtons = true;
  bool LargeButtons = false;
  bool DropDownMenus = true;
  bool ComboBoxHints = true;
  std::vector<std::string> ImageSets;
  std::array<std::array<std::vector<int32_t>, 2>, CustomizePanelCount> Lists;  // [toolbar][set]
  bool operator==(const TToolbarChoice&) const = default;
};

class ICustomizeToolbarsHost {
 public:
  virtual ~ICustomizeToolbarsHost() = default;
  // The live settings.
  virtual TToolbarChoice Current() = 0;
  // The live settings := Choice; the images reloaded (a set that cannot be read may be dropped
  // then), the toolbars rebuilt and refreshed.
  virtual void Apply(const TToolbarChoice& choice) = 0;
  // The built-in toolbars and look (the image sets of From kept).
  virtual TToolbarChoice Defaults(const TToolbarChoice& from) = 0;
  // A settings file read over Into; false when it could not be read whole.
  virtual bool LoadFromFile(const std::string& fileName, TToolbarChoice& into) = 0;
  virtual bool SaveToFile(const std::string& fileName, const TToolbarChoice& choice) = 0;
  // The command set the toolbars show (0 main, 1 alternative) and switching it live.
  virtual int CommandSet() = 0;
  virtual void SwitchCommandSet() = 0;
  // The commands of a category, in list order.
  virtual std::vector<int32_t> CategoryCommands(int category) = 0;
  // A command as the lists name it: its hint without the key.
  virtual std::string CommandText(int32_t id) = 0;
  // The description of an image set; nothing when the file cannot be opened as one.
  virtual std::optional<std::string> ImageSetDescription(const std::string& fileName) = 0;
  // The live settings are to be saved at exit.
  virtual void MarkModified() = 0;
  // The active document is in print preview.
  virtual bool PreviewActive() = 0;
  // Where "Add..." starts.
  virtual std::string ProgramFolder() = 0;
};

class TCustomizeToolbarsModel {
 public:
  explicit TCustomizeToolbarsModel(ICustomizeToolbarsHost& host);

  const TToolbarChoice& Working() const { return Working_; }
  bool Applied() const { return Applied_; }
  bool Dirty() const { return Dirty_; }

  // The page of the command set; choosing the other page switches the live toolbars at once.
  int CommandSetPage() const { return Host_.CommandSet(); }
  void SetCommandSetPage(int page);
  int Category() const { return Category_; }
  void SetCategory(int category);
  int Panel() const { return Panel_; }
  void SetPanel(int panel);

  // The commands offered: the separator first, then the category's commands that the panel's
  // list does not hold.
  const std::vector<int32_t>& Available() const { return Available_; }
  int AvailableSelected() const { return AvailableSelected_; }
  void SelectAvailable(int index);
  // The panel's list for the current command set.
  const std::vector<int32_t>& PanelCommands() const;
  int PanelSelected() const { return PanelSelected_; }
  void SelectPanelCommand(int index);
  // A row's text: "Separator" or the command's.
  std::string ItemText(int32_t id) const;

  bool CanAdd() const { return AvailableSelected_ >= 0; }
  bool CanRemove() const { return !PanelCommands().empty() && PanelSelected_ >= 0; }
  // ">>": the chosen entry appended to the panel (never a second separator at its end).
  void Add();
  // "<<": the selected entry taken off the panel.
  void Remove();
  // "Up" / "Down": the selected entry one place along, not past the ends.
  void MoveUp();
  void MoveDown();

  // The image sets: the working copy's file names, the selected one and its description. A set
  // that cannot be opened asks message 7460: No drops it (Dirty), Yes describes it with 7440.
  // After an Apply the reload of the images has asked already: a set it kept is only described.
  const std::vector<std::string>& ImageSets() const { return Working_.ImageSets; }
  int ImageSetIndex() const { return ImageSetIndex_; }
  void SelectImageSet(int index);
  const std::string& Description() const { return Description_; }
  // "Add...": a set already listed (same resolved path) is only selected; a new one is appended,
  // selected and applied.
  void AddImageSet();
  void AddImageSet(const std::string& fileName);
  // "Delete": the selected set removed, the previous one selected, applied.
  void DeleteImageSet();

  // "Apply".
  void Apply();
  // "Reset to Default": the defaults, applied.
  void ResetToDefault();
  // "Save to File..." (proposing "My Settings.qts"; 240 when it cannot be written) and "Load From File...": a file that cannot
  // be read is reported (message 210) and the working copy stays as it was; one read whole is
  // applied.
  void SaveToFile();
  void LoadFromFile();
  void LoadFromFile(const std::string& fileName);

  // OK: applies what is not applied yet and has the settings saved at exit when anything was.
  void Ok();
  // Cancel: after an Apply the toolbars return to what they were when the dialog opened.
  void Cancel();

 private:
  std::vector<int32_t>& PanelList();
  void FillAvailable(int32_t keep);
  // Whether a set that cannot be read is to be asked about (7460) or was just kept by the user.
  enum class TDamagedSetQuestion { Ask, AlreadyAnswered };
  void RefreshDescription(TDamagedSetQuestion question = TDamagedSetQuestion::Ask);
  ICustomizeToolbarsHost& Host_;
  TToolbarChoice Working_;
  TToolbarChoice Backup_;
  int Category_ = 0;
  int Panel_ = 0;
  int ImageSetIndex_ = 0;
  bool Applied_ = false;
  bool Dirty_ = false;
  std::vector<int32_t> Available_;
  int AvailableSelected_ = -1;
  int PanelSelected_ = -1;
  std::string Description_;
};

// Runs the dialog over Host; true for OK.
bool RunCustomizeToolbarsDialog(ICustomizeToolbarsHost& host);

// How the dialog is shown: the Qt form in the program (installed at start-up), a script in tests.
// None: the dialog counts as cancelled.
using TCustomizeToolbarsView = std::function<bool(TCustomizeToolbarsModel& model)>;
struct TCustomizeToolbarsDialogServices {
  TCustomizeToolbarsView Show;
};
TCustomizeToolbarsDialogServices& CustomizeToolbarsDialogServices();

// The dialog's file choosers' texts.
inline constexpr const char* SaveToolbarSettingsTitle = "Save Toolbar Settings";
inline constexpr const char* SaveToolbarSettingsFilter = "Toolbar Settings (*.qts)|*.qts";
inline constexpr const char* LoadToolbarSettingsTitle = "Load Toolbar Settings ";
inline constexpr const char* LoadToolbarSettingsFilter = "Toolbar Settings (*.qts)|*.qts|All Files (*.*)|*.*";
inline constexpr const char* AddImageSetTitle = "Add Image Set";
inline constexpr const char* AddImageSetFilter = "Image Sets (*.qti)|*.qti|All Files (*.*)|*.*";
