/*
 * Turns the build's dotted version text into the shared VersionInfo record, and folds a dotted
 * version into one 32-bit number for comparison. ParseInt gates every numeric piece;
 * LoadVersionInfo feeds the build text and a message into MakeVersionInfo, which fills the global.
 */
#include "shell/startup/version_info.h"

#include <climits>
#include <cstdlib>

#include "foundation/messages.h"

#ifndef QM_VERSION_TEXT
#define QM_VERSION_TEXT ""
#endif

// Stays default (empty Version, LanguageId 0) until LoadVersionInfo runs.
TVersionInfo VersionInfo;

namespace {

// A decimal number with an optional sign, as the whole text; nothing else counts.
bool ParseInt(std::string_view s, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Stops at 2^31, so the int64 never overflows on a long digit run, yet "-2147483648" still
    // reaches the range check.
    if (v > INT32_MAX + int64_t(1)) return false;
  }
  v = negative ? -v : v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = v;
  return true;
}

}  // namespace

int32_t VersionToNumber(std::string_view text) {
  int64_t sum = 0;
  int64_t factor = 10000000;
  int part = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.size() - start : dot - start);
    int64_t value = 0;
    if (!ParseInt(piece, value)) value = 0;
    sum += value * (part >= 3 ? 1 : factor);
    if (factor > 1000) factor /= 100;
    ++part;
    // Kept inside 32 bits, as callers compare plain integers.
    if (sum > INT32_MAX) sum = INT32_MAX;
    if (sum < INT32_MIN) sum = INT32_MIN;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return int32_t(sum);
}

TVersionInfo MakeVersionInfo(const std::string& version, const std::string& languageText) {
  TVersionInfo info;
  if (version.empty()) return info;
  info.Version = version;
  info.InstanceName = version.substr(0, version.find('.')) + ".x Ember Slate";
  int64_t id = 0;
  // Language text that is not a number falls back to 1033.
  info.LanguageId = ParseInt(languageText, id) ? int32_t(id) : 1033;
  return info;
}

void LoadVersionInfo() { VersionInfo = MakeVersionInfo(QM_VERSION_TEXT, LoadMsg(msg1033)); }
