/*
 * Works out the keyboard layouts the user configured, from the environment, a keyboard file or an
 * X server's rule names, and holds the backend that answers layout questions. Every source gives
 * comma-separated layout and variant lists that Combine pairs by position. The backend pointer is
 * atomic, so it can be set and read from different threads without a lock.
 */
#include "platform/keyboard.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace {

std::atomic<IKeyboardLayouts*> Backend{nullptr};

// Splits at every comma and drops spaces and tabs; there is always at least one part, so "" gives
// one empty part and "us,,de" gives "us", "", "de".
std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == ',')
      parts.emplace_back();
    else if (c != ' ' && c != '\t')
      parts.back() += c;
  }
  return parts;
}

// A name from the configuration is used as a file name by the keymap compiler: letters, digits,
// "_" and "-" only.
bool SafeName(const std::string& s) {
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

std::vector<TKeyboardLayoutName> Combine(const std::string& layouts, const std::string& variants) {
  std::vector<TKeyboardLayoutName> result;
  const auto names = SplitCommas(layouts);
  const auto vars = SplitCommas(variants);
  for (size_t i = 0; i < names.size(); ++i) {
    // A layout with no variant at its position gets an empty variant; extra variants are ignored.
    const std::string variant = i < vars.size() ? vars[i] : std::string();
    // An empty layout name or an unsafe name of either kind drops that whole pair.
    if (names[i].empty() || !SafeName(names[i]) || !SafeName(variant)) continue;
    result.push_back({names[i], variant});
  }
  return result;
}

// A shell-style assignment's value: NAME="value" or NAME=value.
std::string Unquote(std::string v) {
  while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
  // Only a matching pair of quotes is removed: "de" in double quotes gives de, while a lone
  // opening quote stays.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

void SetKeyboardLayouts(IKeyboardLayouts* layouts) { Backend.store(layouts); }
IKeyboardLayouts* GetKeyboardLayouts() { return Backend.load(); }

std::vector<TKeyboardLayoutName> ConfiguredKeyboardLayouts(const std::string& keyboardFile) {
  // The environment wins only when it yields at least one usable layout; an empty or wholly
  // invalid value falls through to the file.
  if (const char* env = std::getenv("XKB_DEFAULT_LAYOUT"); env && *env) {
    const char* variant = std::getenv("XKB_DEFAULT_VARIANT");
    auto result = Combine(env, variant ? variant : "");
    if (!result.empty()) return result;
  }
  // A file that cannot be opened reads as no lines and so ends in the "us" fallback.
  std::ifstream in(keyboardFile);
  std::string line, layouts, variants;
  while (std::getline(in, line)) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // A repeated assignment overwrites the earlier one, so the last in the file wins.
    if (line.compare(i, 10, "XKBLAYOUT=") == 0) layouts = Unquote(line.substr(i + 10));
    if (line.compare(i, 11, "XKBVARIANT=") == 0) variants = Unquote(line.substr(i + 11));
  }
  auto result = Combine(layouts, variants);
  if (result.empty()) result.push_back({"us", ""});
  return result;
}

std::vector<TKeyboardLayoutName> LayoutsOfXkbRuleNames(const std::string& ruleNames) {
  std::vector<std::string> fields(1);
  for (char c : ruleNames) {
    if (c == '\0')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  // With fewer than three fields the record ends before its layouts.
  if (fields.size() < 3) return {};
  const std::string& layouts = fields[2];
  const std::string variants = fields.size() > 3 ? fields[3] : std::string();
  std::vector<TKeyboardLayoutName> result = Combine(layouts, variants);
  // Any dropped entry makes the counts differ and refuses the whole list: "us,,ru" splits into
  // three but combines to two.
  if (result.size() != SplitCommas(layouts).size()) return {};
  return result;
}
