// Program events: numbered moments (start, exit, message boxes, editing actions, typing, mouse
// tools) that the event manager passes to every registered handler, the sound manager being the
// one the program has. Ids are what code and sound-scheme files exchange; names are their text form.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/quick_list.h"

// ---- Event ids ----
constexpr int32_t evStart = 200, evExit = 220, evSwitchToolbarCmdSet = 300, evToolbarDropDownMenuDrop = 400,
                  evToolbarComboBoxListDrop = 410;
constexpr int32_t evWarningMsg = 1000, evErrorMsg = 1001, evInformationMsg = 1002, evConfirmationMsg = 1003;
constexpr int32_t evNewDoc = 2000, evOpenDoc = 2020, evCloseDoc = 2040, evSaveDoc = 2060, evAutoSave = 2065,
                  evAutoSavedDocsFound = 2070, evAutoSavedDocsRestored = 2075, evPrintDoc = 2080,
                  evPrintPreview = 2100, evEmailDoc = 2120, evStatistics = 2160, evMisspelledWord = 2180;
constexpr int32_t evDelete = 2300, evCopy = 2320, evPaste = 2340, evCut = 2360, evClippyBankAppend = 2380,
                  evClippyBankCut = 2385, evClippyBankClear = 2400, evClippyBankPaste = 2420, evDateTime = 2460,
                  evTextFound = 2500, evIns = 2520, evUndo = 2540, evRedo = 2560, evHotCalcFuncList = 2640,
                  evCalculate = 2660, evHideAll = 3020;
constexpr int32_t evLeft = 4000, evCenter = 4001, evRight = 4002, evJustify = 4003, evBullet = 4100,
                  evBold = 4200, evItalic = 4220, evUnderline = 4240;
constexpr int32_t evActivateDoc = 4400, evToSysTray = 4420, evFromSysTray = 4440, evHelp = 8300, evTips = 8500,
                  evAbout = 9000;
constexpr int32_t evStartDrag = 10000, evDragDrop = 10020, evHandCapture = 10040, evHandRelease = 10060,
                  evFormatByTemplate = 10080, evMagnGlassShrink = 10100, evMagnGlassEnlarge = 10120,
                  evClickUrl = 10140;
constexpr int32_t evTabSwitch = 11000, evRulerChangeMargin = 11020, evRulerDragBox = 11040,
                  evRulerPlaceTabStop = 11060, evRulerDragTabStop = 11080;
constexpr int32_t evTypeDefaultKey = 12000;
// Letters A..Z are evTypeKeyA + 0..25, digits 0..9 are evTypeKey0 + 0..9.
constexpr int32_t evTypeKeyA = 12100, evTypeKeyZ = 12125, evTypeKey0 = 12200, evTypeKey9 = 12209;
constexpr int32_t evTypeSpace = 12300, evTypeBreak = 12400, evTypeCapsLock = 12420, evTypeNumLock = 12430,
                  evTypeCapsNumLockWarning = 12470, evTypeEndOfLineWarning = 12500;
constexpr int32_t evMouseClick = 13000, evMouseDoubleClick = 13100;

struct TEventName {
  int32_t Id;
  std::string_view Name;
};

// The whole event table, sorted by Name (ordinal compare) for the name search.
std::span<const TEventName> EventNames();

// The name the sound settings show for an event (Windows-1252); empty for events not offered there.
std::string EventDisplayName(int32_t eventId);

// ---- Handlers and the manager ----

class TEventManager;

// A receiver of events. Constructing one registers it with the program's event manager (when
// that exists), destroying it unregisters it; a handler may instead be added to a manager of its own.
class TEventHandler {
 public:
  TEventHandler();
  virtual ~TEventHandler();
  TEventHandler(const TEventHandler&) = delete;
  TEventHandler& operator=(const TEventHandler&) = delete;

  virtual void HandleEvent(int32_t eventId) = 0;

 private:
  friend class TEventManager;
  TEventManager* Manager_ = nullptr;
};

class TEventManager {
 public:
  TEventManager() = default;
  // Handlers still registered are detached, not destroyed: the manager does not own them.
  ~TEventManager();
  TEventManager(const TEventManager&) = delete;
  TEventManager& operator=(const TEventManager&) = delete;

  // Calls every handler in registration order.
  void FireEvent(int32_t eventId);
  // A handler belongs to at most one manager; adding moves it from its old one.
  void AddHandler(TEventHandler& handler);
  void RemoveHandler(TEventHandler& handler);
  int32_t HandlerCount() const { return Handlers_.GetCount(); }

  // The id of the upper-cased Name, or -1 when the table has no such name.
  static int32_t FindEventId(std::string_view name);
  // The name of an id, empty when the id is not in the table.
  static std::string_view FindEventName(int32_t eventId);

 private:
  TQuickList Handlers_;  // of TEventHandler*, in registration order
};

// The program's manager, made first at start-up and freed last at exit.
void CreateEventManager();
void FreeEventManager();
bool EventManagerExists();
// The program's manager; it must exist.
TEventManager& EventManager();

// Fires through the program's manager; does nothing before it is made or after it is freed.
void FireEvent(int32_t eventId);
