// The date-and-time dialog: the formats shown on the current date and time, the one to insert,
// and which of them the quick date and quick time commands use.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int32_t HelpDateTime = 8000;

struct TDateTimeChoice {
  int32_t DefDateFmt = 0;
  int32_t DefTimeFmt = 24;
  int32_t LastDateFmt = 0;
  bool operator==(const TDateTimeChoice&) const = default;
};

// The list shows each distinct sample text once, in the table's order, for the first format that
// gives it: the locale can make two formats read alike, and the user should not have to choose
// between twins. The choices stay format numbers, so a stored format whose text is shown by an
// earlier one selects (and marks) that earlier row.
class TDateTimeModel {
 public:
  // Samples: every format applied to the current date and time, in the table's order.
  TDateTimeModel(std::vector<std::string> samples, const TDateTimeChoice& choice);
  const std::vector<std::string>& Samples() const { return Samples_; }
  int32_t RowCount() const { return int32_t(RowFormats_.size()); }
  const std::string& RowText(int32_t row) const { return Samples_[size_t(RowFormats_[size_t(row)])]; }
  // The format a row stands for, and the row that shows a format's text.
  int32_t RowFormat(int32_t row) const { return RowFormats_[size_t(row)]; }
  int32_t RowOf(int32_t format) const { return FormatRows_[size_t(format)]; }

  int32_t Selected() const { return Choice_.LastDateFmt; }
  int32_t SelectedRow() const { return RowOf(Choice_.LastDateFmt); }
  void Select(int32_t format);
  void SelectRow(int32_t row);
  void MakeDefaultDate() { Choice_.DefDateFmt = Choice_.LastDateFmt; }
  void MakeDefaultTime() { Choice_.DefTimeFmt = Choice_.LastDateFmt; }
  bool IsDefaultDate(int32_t format) const { return format == Choice_.DefDateFmt; }
  bool IsDefaultTime(int32_t format) const { return format == Choice_.DefTimeFmt; }
  bool IsDefaultDateRow(int32_t row) const { return RowOf(Choice_.DefDateFmt) == row; }
  bool IsDefaultTimeRow(int32_t row) const { return RowOf(Choice_.DefTimeFmt) == row; }
  const TDateTimeChoice& Choice() const { return Choice_; }

 private:
  std::vector<std::string> Samples_;
  std::vector<int32_t> RowFormats_, FormatRows_;
  TDateTimeChoice Choice_;
};

struct TDateTimeDialogServices {
  std::function<bool(TDateTimeModel&)> Show;
};
TDateTimeDialogServices& DateTimeDialogServices();

// True after OK (or a double click) with Choice holding the three choices.
bool ShowDateTimeDialog(const std::vector<std::string>& samples, TDateTimeChoice& choice);
