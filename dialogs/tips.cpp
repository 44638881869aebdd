/*
 * Shows the tips window through the installed view, and fires the Tips event first only when a
 * view exists.
 */
#include "dialogs/tips.h"

#include "foundation/events.h"

TTipsDialogServices& TipsDialogServices() {
  static TTipsDialogServices services;
  return services;
}

void ShowTips(TTipsParams& params) {
  const TTipsView& view = TipsDialogServices().Show;
  if (!view) return;
  if (params.FireEvent) params.FireEvent(evTips);
  else FireEvent(evTips);
  view(params);
}
