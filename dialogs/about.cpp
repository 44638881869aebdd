/*
 * Supplies the about box's texts and click model, and shows the box through a replaceable view
 * that fires the About event first.
 */
#include "dialogs/about.h"

#include "foundation/events.h"
#include "foundation/messages.h"

const char* const MakerNotice = "\xA9 2026 Velmora, Inc. All rights reserved.";

uint32_t CreditsBackground(int32_t depth) { return depth > 8 ? 0x465A78 : 0x4020A0; }

std::string AboutVersionText(const std::string& version) { return FormatMsg(msgVersion, {version}); }

// Credits start shown, so the first click only hides them and returns false; every later click
// closes the box.
bool TAboutModel::Click() {
  if (CreditsShown_) {
    CreditsShown_ = false;
    return false;
  }
  return true;
}

TAboutDialogServices& AboutDialogServices() {
  static TAboutDialogServices services;
  return services;
}

void ShowAboutBox(const std::string& version, const std::function<void(int32_t)>& fireEvent) {
  const TAboutView& view = AboutDialogServices().Show;
  // With no view installed, nothing is shown and no event fires.
  if (!view) return;
  if (fireEvent) fireEvent(evAbout);
  else FireEvent(evAbout);
  view(version);
}
