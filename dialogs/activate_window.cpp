/*
 * Runs the installed window-list view and hands back a checked choice, or false.
 */
#include "dialogs/activate_window.h"

TActivateWindowDialogServices& ActivateWindowDialogServices() {
  static TActivateWindowDialogServices services;
  return services;
}

bool ActivateWindowDialog(const std::vector<std::string>& captions, int& selected) {
  const auto& show = ActivateWindowDialogServices().Show;
  if (!show || captions.empty()) return false;
  // A starting index outside the list becomes 0; a choice the view leaves outside the list counts
  // as cancel.
  int chosen = selected >= 0 && selected < int(captions.size()) ? selected : 0;
  if (!show(captions, chosen)) return false;
  if (chosen < 0 || chosen >= int(captions.size())) return false;
  selected = chosen;
  return true;
}
