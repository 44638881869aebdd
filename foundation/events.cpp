/*
 * Maps event names to ids through a fixed sorted table, and delivers events to handlers through
 * one program-wide manager. A handler registers itself with that manager when constructed and
 * unregisters when destroyed; each side holds a pointer to the other. The manager's destructor
 * clears the handlers' pointers, so a handler destroyed later never reaches a freed manager.
 * FireEvent walks the handler list in order and copes with handlers that remove themselves during
 * the call.
 */
#include "foundation/events.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/resources.h"
#include "foundation/resource_tables.h"

namespace {
// Sorted by name with an ordinal compare ('_' after the letters and digits).
constexpr std::array<TEventName, 109> kEventNames = {{
    {evAbout, "ABOUT"}, {evActivateDoc, "ACTIVATEDOC"}, {evAutoSave, "AUTOSAVE"},
    {evAutoSavedDocsFound, "AUTOSAVEDDOCSFOUND"}, {evAutoSavedDocsRestored, "AUTOSAVEDDOCSRESTORED"},
    {evBold, "BOLD"}, {evBullet, "BULLET"}, {evCalculate, "CALCULATE"}, {evCenter, "CENTER"},
    {evClickUrl, "CLICK_URL"}, {evClippyBankAppend, "CLIPPYBANK_APPEND"},
    {evClippyBankClear, "CLIPPYBANK_CLEAR"}, {evClippyBankCut, "CLIPPYBANK_CUT"},
    {evClippyBankPaste, "CLIPPYBANK_PASTE"}, {evCloseDoc, "CLOSEDOC"}, {evConfirmationMsg, "CONFIRMATIONMSG"},
    {evCopy, "COPY"}, {evCut, "CUT"}, {evDateTime, "DATETIME"}, {evDelete, "DELETE"}, {evDragDrop, "DRAGDROP"},
    {evEmailDoc, "EMAILDOC"}, {evErrorMsg, "ERRORMSG"}, {evExit, "EXIT"},
    {evFormatByTemplate, "FORMATBYTEMPLATE"}, {evFromSysTray, "FROMSYSTRAY"}, {evHandCapture, "HANDCAPTURE"},
    {evHandRelease, "HANDRELEASE"}, {evHelp, "HELP"}, {evHideAll, "HIDEALL"},
    {evHotCalcFuncList, "HOTCALC_FUNCLIST"}, {evInformationMsg, "INFORMATIONMSG"}, {evIns, "INS"},
    {evItalic, "ITALIC"}, {evJustify, "JUSTIFY"}, {evLeft, "LEFT"}, {evMagnGlassEnlarge, "MAGNGLASS_ENLARGE"},
    {evMagnGlassShrink, "MAGNGLASS_SHRINK"}, {evMisspelledWord, "MISSPELLEDWORD"},
    {evMouseClick, "MOUSE_CLICK"}, {evMouseDoubleClick, "MOUSE_DOUBLECLICK"}, {evNewDoc, "NEWDOC"},
    {evOpenDoc, "OPENDOC"}, {evPaste, "PASTE"}, {evPrintDoc, "PRINTDOC"}, {evPrintPreview, "PRINTPREVIEW"},
    {evRedo, "REDO"}, {evRight, "RIGHT"}, {evRulerChangeMargin, "RULER_CHANGEMARGIN"},
    {evRulerDragBox, "RULER_DRAGBOX"}, {evRulerDragTabStop, "RULER_DRAGTABSTOP"},
    {evRulerPlaceTabStop, "RULER_PLACETABSTOP"}, {evSaveDoc, "SAVEDOC"}, {evStart, "START"},
    {evStartDrag, "STARTDRAG"}, {evStatistics, "STATISTICS"}, {evSwitchToolbarCmdSet, "SWITCHTOOLBARCMDSET"},
    {evTabSwitch, "TAB_SWITCH"}, {evTextFound, "TEXTFOUND"}, {evTips, "TIPS"},
    {evToolbarComboBoxListDrop, "TOOLBAR_COMBOBOX_LISTDROP"},
    {evToolbarDropDownMenuDrop, "TOOLBAR_DROPDOWNMENU_DROP"}, {evToSysTray, "TOSYSTRAY"},
    {evTypeBreak, "TYPE_BREAK"}, {evTypeCapsLock, "TYPE_CAPSLOCK"},
    {evTypeCapsNumLockWarning, "TYPE_CAPS_NUM_LOCK_WARNING"}, {evTypeDefaultKey, "TYPE_DEFAULTKEY"},
    {evTypeEndOfLineWarning, "TYPE_ENDOFLINE_WARNING"}, {evTypeKey0, "TYPE_KEY_0"},
    {evTypeKey0 + 1, "TYPE_KEY_1"}, {evTypeKey0 + 2, "TYPE_KEY_2"}, {evTypeKey0 + 3, "TYPE_KEY_3"},
    {evTypeKey0 + 4, "TYPE_KEY_4"}, {evTypeKey0 + 5, "TYPE_KEY_5"}, {evTypeKey0 + 6, "TYPE_KEY_6"},
    {evTypeKey0 + 7, "TYPE_KEY_7"}, {evTypeKey0 + 8, "TYPE_KEY_8"}, {evTypeKey0 + 9, "TYPE_KEY_9"},
    {evTypeKeyA, "TYPE_KEY_A"}, {evTypeKeyA + 1, "TYPE_KEY_B"}, {evTypeKeyA + 2, "TYPE_KEY_C"},
    {evTypeKeyA + 3, "TYPE_KEY_D"}, {evTypeKeyA + 4, "TYPE_KEY_E"}, {evTypeKeyA + 5, "TYPE_KEY_F"},
    {evTypeKeyA + 6, "TYPE_KEY_G"}, {evTypeKeyA + 7, "TYPE_KEY_H"}, {evTypeKeyA + 8, "TYPE_KEY_I"},
    {evTypeKeyA + 9, "TYPE_KEY_J"}, {evTypeKeyA + 10, "TYPE_KEY_K"}, {evTypeKeyA + 11, "TYPE_KEY_L"},
    {evTypeKeyA + 12, "TYPE_KEY_M"}, {evTypeKeyA + 13, "TYPE_KEY_N"}, {evTypeKeyA + 14, "TYPE_KEY_O"},
    {evTypeKeyA + 15, "TYPE_KEY_P"}, {evTypeKeyA + 16, "TYPE_KEY_Q"}, {evTypeKeyA + 17, "TYPE_KEY_R"},
    {evTypeKeyA + 18, "TYPE_KEY_S"}, {evTypeKeyA + 19, "TYPE_KEY_T"}, {evTypeKeyA + 20, "TYPE_KEY_U"},
    {evTypeKeyA + 21, "TYPE_KEY_V"}, {evTypeKeyA + 22, "TYPE_KEY_W"}, {evTypeKeyA + 23, "TYPE_KEY_X"},
    {evTypeKeyA + 24, "TYPE_KEY_Y"}, {evTypeKeyA + 25, "TYPE_KEY_Z"}, {evTypeNumLock, "TYPE_NUMLOCK"},
    {evTypeSpace, "TYPE_SPACE"}, {evUnderline, "UNDERLINE"}, {evUndo, "UNDO"}, {evWarningMsg, "WARNINGMSG"},
}};

// This is null before CreateEventManager and after FreeEventManager; the free functions below
// either check it or, in EventManager(), assume it is set.
TEventManager* g_eventManager = nullptr;
}  // namespace

std::span<const TEventName> EventNames() { return kEventNames; }

std::string EventDisplayName(int32_t eventId) {
  // Negative ids have no entry and return empty. Any other id is looked up, as unsigned, in the
  // resource loaded by name.
  if (eventId < 0) return {};
  return FindIdString(LoadNamedResource("EVENTNAMES", "EVENTNAMES"), static_cast<uint32_t>(eventId));
}

TEventHandler::TEventHandler() {
  // A handler made before the manager exists, or after it is freed, stays unregistered until it is
  // added explicitly.
  if (g_eventManager) g_eventManager->AddHandler(*this);
}

TEventHandler::~TEventHandler() {
  // Only a handler still attached calls back; one already detached by the manager's destructor
  // skips this.
  if (Manager_) Manager_->RemoveHandler(*this);
}

TEventManager::~TEventManager() {
  // The handlers stay alive and only their back pointer is cleared, so their own destructors later
  // do nothing.
  for (int32_t i = 0; i < Handlers_.GetCount(); ++i) Handlers_.Get<TEventHandler>(i)->Manager_ = nullptr;
}

void TEventManager::FireEvent(int32_t eventId) {
  // A handler may remove itself (or add another) while handling: the list is read afresh each round.
  for (int32_t i = 0; i < Handlers_.GetCount();) {
    TEventHandler* handler = Handlers_.Get<TEventHandler>(i);
    handler->HandleEvent(eventId);
    // The index advances only while the same handler still sits at i. If it removed itself,
    // whatever entry moved into slot i is handled next rather than skipped.
    if (i < Handlers_.GetCount() && Handlers_.Get<TEventHandler>(i) == handler) ++i;
  }
}

void TEventManager::AddHandler(TEventHandler& handler) {
  // Adding a handler twice to the same manager does nothing, so no handler is listed twice here.
  if (handler.Manager_ == this) return;
  if (handler.Manager_) handler.Manager_->RemoveHandler(handler);
  Handlers_.Add(&handler);
  handler.Manager_ = this;
}

void TEventManager::RemoveHandler(TEventHandler& handler) {
  // A handler listed under another manager, or under none, is left alone.
  if (handler.Manager_ != this) return;
  Handlers_.Remove(&handler);
  handler.Manager_ = nullptr;
}

int32_t TEventManager::FindEventId(std::string_view name) {
  // Only ASCII letters are upper-cased and the search compares bytes. For example, "type_key_a"
  // becomes "TYPE_KEY_A" and yields evTypeKeyA, 12100.
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto less = [](const TEventName& e, std::string_view n) { return e.Name < n; };
  // lower_bound relies on kEventNames staying in byte order; an entry out of place could make a
  // present name look absent.
  const auto it = std::lower_bound(kEventNames.begin(), kEventNames.end(), std::string_view(upper), less);
  return it != kEventNames.end() && it->Name == upper ? it->Id : -1;
}

std::string_view TEventManager::FindEventName(int32_t eventId) {
  // This is a linear scan, because the table is sorted by name and not by id.
  for (const TEventName& e : kEventNames)
    if (e.Id == eventId) return e.Name;
  return {};
}

void CreateEventManager() {
  // Calling this again keeps the existing manager.
  if (!g_eventManager) g_eventManager = new TEventManager();
}

void FreeEventManager() {
  // Deleting the manager detaches any handlers still registered. Resetting the pointer makes the
  // free FireEvent a no-op from then on.
  delete g_eventManager;
  g_eventManager = nullptr;
}

bool EventManagerExists() { return g_eventManager != nullptr; }

// This dereferences without a check, so the caller must know the manager has been created.
TEventManager& EventManager() { return *g_eventManager; }

void FireEvent(int32_t eventId) {
  if (g_eventManager) g_eventManager->FireEvent(eventId);
}
