// How the engine reaches the program around it, and how a test replaces a part of that.
//
// The rule: what the engine needs from the program around it (questions to the user, options,
// folders, progress, the size of an object) is a field of a named services record:
// TFontManagerServices, TColorManagerServices and TMeasurementsServices (foundation/),
// TShellServices (shell/), TDocumentEnvironment and TPaginationHooks (document/),
// TWriterEnvironment and TDocLoadServices (formats/). Each record is reached through its one
// accessor (DocumentEnvironment() ...) and filled in by the shell at start-up: no free hook
// variables, no Set... functions, no callbacks stored in documents or managers. The program-wide
// singletons (FontManager, KerningPairsManager, OptionsHolder ...) are pointers set in the start-up
// order. A test replaces a field, a whole record or a singleton only through TScopedOverride, which
// puts the old value back however the scope is left. A start-up step that fills fields for the
// run keeps their overrides in a TOverrideGroup and restores them at shut-down.
#pragma once
#include <memory>
#include <utility>
#include <vector>

template <class T>
class [[nodiscard]] TScopedOverride {
 public:
  template <class U>
  TScopedOverride(T& target, U&& value) : Target_(target), Saved_(std::move(target)) {
    Target_ = std::forward<U>(value);
  }
  ~TScopedOverride() { Target_ = std::move(Saved_); }
  TScopedOverride(const TScopedOverride&) = delete;
  TScopedOverride& operator=(const TScopedOverride&) = delete;

 private:
  T& Target_;
  T Saved_;
};
template <class T, class U>
TScopedOverride(T&, U&&) -> TScopedOverride<T>;

// Overrides made together and put back together, the last made first back.
class TOverrideGroup {
 public:
  TOverrideGroup() = default;
  TOverrideGroup(const TOverrideGroup&) = delete;
  TOverrideGroup& operator=(const TOverrideGroup&) = delete;
  ~TOverrideGroup() { Restore(); }

  template <class T, class U>
  void Add(T& target, U&& value) {
    Items_.push_back(std::make_shared<TScopedOverride<T>>(target, std::forward<U>(value)));
  }
  void Restore() {
    while (!Items_.empty()) Items_.pop_back();
  }

 private:
  std::vector<std::shared_ptr<void>> Items_;
};
