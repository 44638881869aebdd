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

// The list shows every format of the table on the current date and time, one row each and in
// the table's order, even where the locale makes two of them read alike today: each is its own
// choice, and another day may tell them apart.
class TDateTimeModel {
 public:
  // Samples: every format applied to the current date and time, in the table's order.
  TDateTimeModel(std::vector<std::string> samples, const TDateTimeChoice& choice);
  const std::vector<std::string>& Samples() const { return Samples_; }

  int32_t Selected() const { return Choice_.LastDateFmt; }
  void Select(int32_t format);
  void MakeDefaultDate() { Choice_.DefDateFmt = Choice_.LastDateFmt; }
  void MakeDefaultTime() { Choice_.DefTimeFmt = Choice_.LastDateFmt; }
  bool IsDefaultDate(int32_t format) const { return format == Choice_.DefDateFmt; }
  bool IsDefaultTime(int32_t format) const { return format == Choice_.DefTimeFmt; }
  const TDateTimeChoice& Choice() const { return Choice_; }

 private:
  std::vector<std::string> Samples_;
  TDateTimeChoice Choice_;
};

struct TDateTimeDialogServices {
  std::function<bool(TDateTimeModel&)> Show;
};
TDateTimeDialogServices& DateTimeDialogServices();

// True after OK (or a double click) with Choice holding the three choices.
bool ShowDateTimeDialog(const std::vector<std::string>& samples, TDateTimeChoice& choice);
