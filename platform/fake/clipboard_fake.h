// An in-memory clipboard: what the program put there, or what a test offers as another program.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

// Fixed data as a drop or another program would offer it.
class TFakeMimeSource : public IMimeSource {
 public:
  TFakeMimeSource() = default;
  explicit TFakeMimeSource(std::vector<TMimeItem> items) : Items(std::move(items)) {}
  std::vector<std::string> Formats() const override;
  std::optional<std::string> Data(const std::string& type) const override;
  std::vector<TMimeItem> Items;
};

class TFakeClipboard : public IClipboardBackend {
 public:
  std::vector<std::string> Formats() const override { return Content_.Formats(); }
  std::optional<std::string> Data(const std::string& type) const override { return Content_.Data(type); }
  bool Set(const std::vector<TMimeItem>& items) override;
  void Clear() override;
  bool HoldsOwnData() const override { return Own_; }
  void SetChangedHandler(std::function<void()> handler) override { Changed_ = std::move(handler); }

  // Another program puts Items on the clipboard.
  void Offer(std::vector<TMimeItem> items);
  const std::vector<TMimeItem>& Items() const { return Content_.Items; }
  // The next Set fails (the system refused the data).
  bool RefuseNextSet = false;
  int SetCount = 0;

 private:
  void Changed() {
    if (Changed_) Changed_();
  }
  TFakeMimeSource Content_;
  bool Own_ = false;
  std::function<void()> Changed_;
};
