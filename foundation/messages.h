// The message table ("StrMsg" of type "ANSISTRINGTABLE") and the formatter its texts are made
// with. Texts are Windows-1252 bytes; "||" in a text stands for a line break.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources.h"
// The messages by name (msgCannotOpenFile), generated from resources/messages.txt.
#include "foundation/message_numbers.h"

// One argument of FormatString, typed as the formatter checks it: %d %u %x take integers,
// %e %f %g %n %m floating point, %s text, %p pointers.
class TFormatArg {
 public:
  enum class TKind { Int32, Int64, Float, Text, Pointer };

  TFormatArg(int v) : Kind(TKind::Int32), I(v) {}
  TFormatArg(unsigned v) : Kind(TKind::Int64), I(v) {}  // its value, as %d shows it
  TFormatArg(long v) : Kind(TKind::Int64), I(v) {}
  TFormatArg(unsigned long v) : Kind(TKind::Int64), I(static_cast<int64_t>(v)) {}
  TFormatArg(long long v) : Kind(TKind::Int64), I(v) {}
  TFormatArg(unsigned long long v) : Kind(TKind::Int64), I(static_cast<int64_t>(v)) {}
  TFormatArg(double v) : Kind(TKind::Float), F(v) {}
  TFormatArg(const char* s) : Kind(TKind::Text), S(s ? s : "") {}
  TFormatArg(std::string_view s) : Kind(TKind::Text), S(s) {}
  TFormatArg(const std::string& s) : Kind(TKind::Text), S(s) {}
  TFormatArg(const void* p) : Kind(TKind::Pointer), P(p) {}

  TKind Kind;
  int64_t I = 0;
  double F = 0;
  std::string_view S;  // the caller's text; arguments live only for the call
  const void* P = nullptr;
};

// The number conventions of %f %n %m (English defaults).
struct TFormatSettings {
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  std::string CurrencyString = "$";
  int CurrencyFormat = 0;     // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int NegCurrFormat = 0;      // 0 "($1)", 1 "-$1", ... as the Windows settings number them
  int CurrencyDecimals = 2;
};

// Text with "%[index:][-][width][.precision]type" placeholders replaced by the arguments; "*" in
// index, width or precision takes an integer argument; "%%" is one "%". A placeholder that is
// malformed, lacks its argument or does not fit its type leaves the whole text as it is.
std::string FormatString(std::string_view format, std::span<const TFormatArg> args,
                         const TFormatSettings& settings = TFormatSettings());
inline std::string FormatString(std::string_view format, std::initializer_list<TFormatArg> args,
                                const TFormatSettings& settings = TFormatSettings()) {
  return FormatString(format, std::span<const TFormatArg>(args.begin(), args.size()), settings);
}

// One message.
struct TResString {
  int32_t Id = 0;
  std::string Text;
};

// Every message of the named tables, sorted by id for binary search.
class TAnsiStrResManager {
 public:
  // Loads every "ANSISTRINGTABLE" resource of these names; a missing one adds nothing.
  explicit TAnsiStrResManager(std::initializer_list<std::string_view> names);
  // From raw table bytes (tests, or tables read elsewhere); a record cut short ends the table.
  explicit TAnsiStrResManager(std::span<const TResourceData> tables);

  int IndexOfId(int32_t id) const;     // -1 when absent
  std::string GetString(int32_t id) const;  // empty when absent
  int Count() const { return static_cast<int>(Items_.size()); }

 private:
  void AddTable(TResourceData table);
  void SortItems();

  std::vector<TResString> Items_;
};

// The program's message table, made at start-up over "StrMsg" and freed at exit. While it is not
// set (before start-up, in tests), the messages come from a table of "StrMsg" made on first use.
extern TAnsiStrResManager* AnsiStrResManager;

// The text of a message; empty for an absent id.
std::string LoadMsg(int32_t id);
// The message's text formatted with the arguments.
std::string FormatMsg(int32_t id, std::span<const TFormatArg> args);
inline std::string FormatMsg(int32_t id, std::initializer_list<TFormatArg> args) {
  return FormatMsg(id, std::span<const TFormatArg>(args.begin(), args.size()));
}
// FormatMsg, then every "||" turned into CR LF.
std::string FormatMsgLines(int32_t id, std::span<const TFormatArg> args);
inline std::string FormatMsgLines(int32_t id, std::initializer_list<TFormatArg> args) {
  return FormatMsgLines(id, std::span<const TFormatArg>(args.begin(), args.size()));
}
