// Lengths: twips and the user's measurement units, layout eighths and paper sizes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/eighths.h"
#include "foundation/message_numbers.h"

// A numbered message text, empty when the table has no such entry; the program table by default.
using TMessageSource = std::function<std::string(int id)>;

constexpr int TwipsPerInch = 1440;

enum TMeasurementSystem : int { msCentimeters = 0, msInches = 1, msPoints = 2, msPicas = 3 };

// Message numbers of the unit suffixes and the paper-size table.
constexpr int MsgUnitSuffixBase = msgCm;  // + 20 x system
constexpr int MsgPaperSizeCount = msg34;
constexpr int MsgPaperSizeBase = msg12240158401Letter;   // + n

// Twips to hundredths of a unit and back; each result is the nearest integer, ties to even.
int32_t TwipsToCentimeters(int32_t twips);
int32_t TwipsToInches(int32_t twips);
int32_t TwipsToPoints(int32_t twips);
int32_t TwipsToPicas(int32_t twips);
int32_t CentimetersToTwips(int32_t value);
int32_t InchesToTwips(int32_t value);
int32_t PointsToTwips(int32_t value);
int32_t PicasToTwips(int32_t value);


struct TMeasurementsServices {
  // Where the measurement system comes from; none: the options holder's Measurements value, and
  // centimetres before the holder exists.
  // Left empty by the program: the options holder's value is the user's.
  std::function<int()> MeasurementSystem;
};
TMeasurementsServices& MeasurementsServices();

// Applies the measurement system chosen in the options, read anew on every call.
class TMeasurementsManager {
 public:
  static int CurrentSystem();

  explicit TMeasurementsManager(TMessageSource messages = {});

  void GetUnitSuffix(std::string& s) const;
  std::string GetUnitSuffix() const;
  int32_t TwipsToUnits(int32_t twips) const;
  int32_t UnitsToTwips(int32_t value) const;
  // Value / 100 in general form (15 significant digits, no trailing zeros) with the given decimal
  // separator, followed by the suffix. Without a separator the C library locale's is used.
  void FormatTwips(int32_t twips, std::string& s) const;
  std::string FormatTwips(int32_t twips, char decimalSeparator) const;

 private:
  TMessageSource Messages_;
};

extern TMeasurementsManager* MeasurementsManager;

struct TPredefinedPageInfo {
  std::string Name;
  int32_t Width = 0;   // twips
  int32_t Height = 0;  // twips
  int32_t PaperCode = 0;  // the printer's paper code, 0 for custom
};

// The named paper sizes of the message table, in message order; the last one is "custom".
class TPredefinedPageInfos {
 public:
  explicit TPredefinedPageInfos(const TMessageSource& messages = {});

  int GetCount() const { return static_cast<int>(Items_.size()); }
  const TPredefinedPageInfo& GetItem(int index) const { return Items_.at(static_cast<size_t>(index)); }
  // The first entry within 20 twips in both directions, else the last index (-1 for an empty table).
  int FindBySize(int32_t width, int32_t height) const;
  int32_t GetPaperCode(int32_t width, int32_t height) const;

 private:
  std::vector<TPredefinedPageInfo> Items_;
};

// Made on first use; FreePredefinedPageInfos is for the shut-down.
TPredefinedPageInfos* GetPredefinedPageInfos();
void FreePredefinedPageInfos();
