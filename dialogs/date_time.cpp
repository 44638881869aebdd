/*
 * Holds a date-and-time choice in a model over the sample list and hands it to the registered Show
 * view, copying the edited choice back only when the view returns true.
 */
#include "dialogs/date_time.h"

namespace {
int32_t Within(int32_t index, size_t count, int32_t fallback) {
  return index >= 0 && size_t(index) < count ? index : fallback;
}
}  // namespace

TDateTimeModel::TDateTimeModel(std::vector<std::string> samples, const TDateTimeChoice& choice)
    : Samples_(std::move(samples)), Choice_(choice) {
  // Stored indexes outside the sample list fall back to 0: a DefTimeFmt of 24 with ten samples
  // becomes 0.
  Choice_.LastDateFmt = Within(Choice_.LastDateFmt, Samples_.size(), 0);
  Choice_.DefDateFmt = Within(Choice_.DefDateFmt, Samples_.size(), 0);
  Choice_.DefTimeFmt = Within(Choice_.DefTimeFmt, Samples_.size(), 0);
}

void TDateTimeModel::Select(int32_t format) {
  if (format >= 0 && size_t(format) < Samples_.size()) Choice_.LastDateFmt = format;
}

TDateTimeDialogServices& DateTimeDialogServices() {
  static TDateTimeDialogServices services;
  return services;
}

bool ShowDateTimeDialog(const std::vector<std::string>& samples, TDateTimeChoice& choice) {
  const auto& show = DateTimeDialogServices().Show;
  if (!show || samples.empty()) return false;
  TDateTimeModel model(samples, choice);
  if (!show(model)) return false;
  choice = model.Choice();
  return true;
}
