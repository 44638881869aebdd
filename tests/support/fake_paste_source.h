// A clipboard offering what a test or benchmark puts on it: texts by format (RTF under Rtf) and a
// picture made on demand.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "document/doc_objects.h"
#include "document/paste_source.h"

class FakePasteSource : public IPasteSource {
 public:
  // RichTextFormat reports this value, and a text stored under it makes GetPasteKind answer pkRTF.
  static constexpr int32_t Rtf = 0xC100;
  std::map<int32_t, std::string> Texts;
  std::function<std::unique_ptr<TDocObject>(TDocument&)> Picture;
  bool NotWholeWords = false;
  bool Rectangular = false;
  // Each Open and Close call adds one, so a test can check that they come in pairs.
  int Opened = 0, Closed = 0;

  void Open() override { ++Opened; }
  void Close() override { ++Closed; }
  int32_t RichTextFormat() const override { return Rtf; }
  // A stored text makes its own format available; cfBitmap counts as available only while Picture
  // is set.
  bool IsFormatAvailable(int32_t f) const override { return Texts.count(f) || (f == cfBitmap && Picture); }
  // RTF wins over plain text, and plain text over a picture: with texts under both Rtf and cfText
  // the answer is pkRTF.
  TPasteKind GetPasteKind() const override {
    if (Texts.count(Rtf)) return pkRTF;
    if (GetFirstTextFormat() >= 0) return pkText;
    return Picture ? pkPicture : pkNone;
  }
  // cfText is tried before cfUnicodeText, so with both stored cfText is returned; with neither
  // stored the result is -1.
  int32_t GetFirstTextFormat() const override {
    for (int32_t f : {cfText, cfUnicodeText})
      if (Texts.count(f)) return f;
    return -1;
  }
  int32_t GetPreferredPasteFormat() const override {
    switch (GetPasteKind()) {
      case pkText: return GetFirstTextFormat();
      case pkRTF: return Rtf;
      // pkPicture and pkNone both end here.
      default: return cfBitmap;
    }
  }
  bool IsRectangular() const override { return Rectangular; }
  bool IsNotWholeWords() const override { return NotWholeWords; }
  uint32_t GetTextLocale() const override { return 0; }
  std::optional<std::string> ReadText(int32_t f) override {
    auto it = Texts.find(f);
    if (it == Texts.end()) return std::nullopt;
    return it->second;
  }
  // Picture is called again on every read, so each call gets a new object; any other format, or no
  // Picture, gives nullptr.
  std::unique_ptr<TDocObject> ReadPicture(TDocument& doc, int32_t f) override {
    return f == cfBitmap && Picture ? Picture(doc) : nullptr;
  }
};
