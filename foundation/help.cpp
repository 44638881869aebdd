/*
 * Maps help context numbers to pages through a topic table read from the program's resources, and
 * shows pages of the help folder through a viewer obtained on demand. Every public show request
 * first runs IsHelpAvailable, which loads the viewer if needed and checks that the folder holds
 * its contents page, reporting either failure in a message box. Only after that does the private
 * Show hand the page to the viewer and fire the help event. One program-wide manager is created
 * lazily by GetHelpManager, which copies its viewer loader from HelpHooks at that moment.
 */
#include "foundation/help.h"

#include <memory>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/resource_tables.h"

namespace {
constexpr int32_t MsgNoHelpViewer = msgUnableToInitializeHtml, MsgNoHelpFiles = msgCannotFindHelpFile;

std::unique_ptr<THelpManager> g_helpManager;

std::string ResourceTable() {
  const TResourceData r = LoadNamedResource("HELPINDEXTABLE", "HELPINDEXTABLE");
  // A missing resource gives an empty table, so every FindTopic lookup then returns empty.
  return r.Data ? std::string(reinterpret_cast<const char*>(r.Data), r.Size) : std::string();
}

std::string ProgramHelpFolder() {
  const std::string program = sysfiles::ProgramDataFolder();
  // Without a program data folder the help folder stays empty, which IsHelpAvailable reports as
  // missing help files.
  return program.empty() ? std::string() : program + "help/";
}
}  // namespace

THelpManager::THelpManager() : THelpManager(ResourceTable(), ProgramHelpFolder()) {}

THelpManager::THelpManager(std::string indexTable, std::string helpFolder)
    : IndexTable_(std::move(indexTable)), HelpFolder_(std::move(helpFolder)) {
  FireEvent = [](int32_t id) { ::FireEvent(id); };
}

std::string THelpManager::FindTopic(int32_t contextId) const {
  if (contextId < 0) return {};
  TResourceData table;
  // The table is a view over IndexTable_'s own bytes, built for this one lookup.
  table.Data = reinterpret_cast<const uint8_t*>(IndexTable_.data());
  table.Size = static_cast<uint32_t>(IndexTable_.size());
  return FindIdString(table, static_cast<uint32_t>(contextId));
}

bool THelpManager::IsHelpAvailable() {
  // A found viewer is kept. A null result leaves Viewer_ null, so the loader is asked again at the
  // next request.
  if (!Viewer_ && LoadViewer) Viewer_ = LoadViewer();
  if (!Viewer_) {
    if (ShowMsgBox(MsgNoHelpViewer, {}, TMsgKind::Warning, TMsgButtons::YesNo) == TMsgAnswer::Yes) {
      // A fixed address of our own, handed to the desktop as a URL.
      if (sysfiles::IUrlOpener* opener = sysfiles::GetUrlOpener()) opener->OpenUrl(LoadMsg(msgHttpsWwwExampleComQuillmarHtmlhelp));
    }
    return false;
  }
  sysfiles::TFileInfo info;
  const std::string contents = HelpFolder_ + HelpContentsPage;
  // A directory or other non-regular entry with the contents page's name counts as missing help.
  if (HelpFolder_.empty() || sysfiles::FileSystem().Info(contents, info, true) != 0 ||
      info.Kind != sysfiles::TFileKind::Regular) {
    ShowMsgBox(MsgNoHelpFiles, {contents}, TMsgKind::Warning);
    return false;
  }
  return true;
}

void THelpManager::Show(const std::string& page) {
  // Viewer_ is not checked here because every caller reaches this only after IsHelpAvailable
  // returned true.
  Viewer_->ShowPage(HelpFolder_, page);
  if (FireEvent) FireEvent(evHelp);
}

void THelpManager::ShowContents() {
  if (IsHelpAvailable()) Show(HelpContentsPage);
}

void THelpManager::ShowIndex() {
  if (IsHelpAvailable()) Show(HelpIndexPage);
}

void THelpManager::ShowTopic(int32_t contextId) {
  // Availability first, as the request would be made: a missing viewer is reported either way.
  if (!IsHelpAvailable()) return;
  const std::string topic = FindTopic(contextId);
  if (!topic.empty()) Show(topic);
}

THelpHooks& HelpHooks() {
  static THelpHooks hooks;
  return hooks;
}

THelpManager& GetHelpManager() {
  if (!g_helpManager) {
    g_helpManager = std::make_unique<THelpManager>();
    // Hooks changed after this point do not reach the existing manager until FreeHelpManager runs
    // and a later call builds a new one.
    g_helpManager->LoadViewer = HelpHooks().LoadViewer;
  }
  return *g_helpManager;
}

void FreeHelpManager() { g_helpManager.reset(); }
