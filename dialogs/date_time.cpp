#include "dialogs/date_time.h"

#include <algorithm>

namespace {
int32_t Within(int32_t index, size_t count, int32_t fallback) {
  return index >= 0 && size_t(index) < count ? index : fallback;
}
// The text as the user reads it: blanks at either end are not seen.
std::string AsRead(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}
}  // namespace

TDateTimeModel::TDateTimeModel(std::vector<std::string> samples, const TDateTimeChoice& choice)
    : Samples_(std::move(samples)), Choice_(choice) {
  Choice_.LastDateFmt = Within(Choice_.LastDateFmt, Samples_.size(), 0);
  Choice_.DefDateFmt = Within(Choice_.DefDateFmt, Samples_.size(), 0);
  Choice_.DefTimeFmt = Within(Choice_.DefTimeFmt, Samples_.size(), 0);
  std::vector<std::string> read;
  for (size_t format = 0; format < Samples_.size(); ++format) {
    read.push_back(AsRead(Samples_[format]));
    const auto first = std::find(read.begin(), read.end() - 1, read.back());
    if (first == read.end() - 1) {
      FormatRows_.push_back(RowCount());
      RowFormats_.push_back(int32_t(format));
    } else {
      FormatRows_.push_back(FormatRows_[size_t(first - read.begin())]);
    }
  }
}

void TDateTimeModel::Select(int32_t format) {
  if (format >= 0 && size_t(format) < Samples_.size()) Choice_.LastDateFmt = format;
}

void TDateTimeModel::SelectRow(int32_t row) {
  if (row >= 0 && row < RowCount()) Choice_.LastDateFmt = RowFormat(row);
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
