#include "shell/startup/single_instance.h"

namespace {

bool Qualifies(IInstanceChannel& channel, const TInstanceId& id, TInstanceSearch mode) {
  switch (mode) {
    case TInstanceSearch::isAny:
      return true;
    case TInstanceSearch::isForOpen:
    case TInstanceSearch::isForPrint: {
      const auto a = channel.Query(id, iqCanAcceptDocs, "");
      return a && *a != 0;
    }
    case TInstanceSearch::isPlainStart:
    case TInstanceSearch::isTrayStart: {
      const auto a = channel.Query(id, iqGetState, "");
      return a && *a == InstanceStateInTray;
    }
  }
  return false;
}

}  // namespace

std::optional<TInstanceId> FindRunningInstance(IInstanceChannel& channel, TInstanceSearch mode) {
  for (const TInstanceId& id : channel.ListInstances())
    if (Qualifies(channel, id, mode)) return id;
  return std::nullopt;
}

bool IsTrayInstanceRunning(IInstanceChannel& channel) {
  return FindRunningInstance(channel, TInstanceSearch::isTrayStart).has_value();
}

bool HandOverToRunningInstance(IInstanceChannel& channel, const THandOverRequest& request) {
  const TInstanceSearch mode = request.Mode == smNoFiles     ? TInstanceSearch::isPlainStart
                               : request.Mode == smOpenFiles ? TInstanceSearch::isForOpen
                                                             : TInstanceSearch::isForPrint;
  // Ask every qualifying instance in turn, so that with instances of several sessions running the
  // files reach the one of this run's session whatever the order they are found in.
  std::optional<TInstanceId> target;
  for (const TInstanceId& id : channel.ListInstances()) {
    if (!Qualifies(channel, id, mode)) continue;
    const auto same = channel.Query(id, iqSameSession, request.SessionName);
    if (same && *same != 0) {
      target = id;
      break;
    }
  }
  if (!target) return false;

  const auto state = channel.Query(*target, iqGetState, "");
  if (!state) return false;
  if (!channel.Query(*target, iqRestore, "")) return false;

  switch (request.Mode) {
    case smOpenFiles:
      // A 0 answer means the instance reported its own failure; no answer means it is gone.
      for (const std::string& f : request.Files)
        if (!channel.Query(*target, iqOpenFile, f)) return false;
      break;
    case smPrintFiles:
      for (const std::string& f : request.Files)
        if (!channel.Query(*target, iqPrintFile, f)) return false;
      // Back to the state it had; every file has been printed there already.
      if (*state == InstanceStateMinimized)
        channel.Query(*target, iqMinimize, "");
      else if (*state == InstanceStateInTray)
        channel.Query(*target, iqToTray, "");
      break;
    case smNoFiles:
      if (!request.DontCreateNewDoc && !channel.Query(*target, iqNewDocument, "")) return false;
      break;
  }
  return true;
}

uint8_t HandleInstanceQuery(IInstanceHost& host, uint8_t code, const std::string& text) {
  code &= InstanceQueryMask;
  if (host.IsTerminating() || host.EmergencyCloseRunning() || host.OwnStartMode() == smPrintFiles) return 0;
  switch (code) {
    case iqRestore:
      host.Restore();
      return 0;
    case iqNewDocument:
      host.NewDocumentRequest();
      return 0;
    case iqCanAcceptDocs:
      return host.CanAcceptDocs() ? 1 : 0;
    case iqOpenFile:
    case iqPrintFile: {
      // Names come from another process: only absolute ones, which the sender made them.
      if (text.empty() || text[0] != '/') return 0;
      const TOpenByNameResult r = host.OpenByName(text);
      if (!r.Succeeded()) return 0;
      if (code == iqPrintFile && r.Document) {
        // Print the document of this request, never whatever happens to be active; close it only
        // when this request opened it.
        host.PrintDocument(r.Document);
        if (r.Status == TOpenByNameStatus::Opened) host.CloseDocument(r.Document);
      }
      return 1;
    }
    case iqGetState:
      return host.GetState();
    case iqSameSession:
      return text == host.OwnSessionName() ? 1 : 0;
    case iqMinimize:
      host.Minimize();
      return 0;
    case iqToTray:
      // With another instance in the tray already, quitting here would drop unsaved work without
      // asking; minimising leaves the user's documents alone.
      if (host.IsAnotherTrayInstanceRunning())
        host.Minimize();
      else
        host.MinimizeToTray();
      return 0;
    default:
      return 0;
  }
}

uint8_t HandleInstanceQueryDeferred(IInstanceHost& host, uint8_t code, const std::string& text,
                                    const std::function<void(std::function<void()>)>& post) {
  const uint8_t masked = code & InstanceQueryMask;
  const bool takesFile = masked == iqOpenFile || masked == iqPrintFile;
  // The way back to the taskbar or the tray after printing waits behind the printing.
  const bool goesAway = masked == iqMinimize || masked == iqToTray;
  if (!takesFile && !goesAway) return HandleInstanceQuery(host, code, text);
  if (host.IsTerminating() || host.EmergencyCloseRunning() || host.OwnStartMode() == smPrintFiles) return 0;
  if (takesFile && (text.empty() || text[0] != '/')) return 0;
  IInstanceHost* h = &host;
  post([h, masked, text] { HandleInstanceQuery(*h, masked, text); });
  return takesFile ? 1 : 0;
}
