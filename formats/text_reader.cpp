#include "formats/text_reader.h"

#include "formats/load_buffer.h"

void TTextLineSplitter::Feed(const char* p, size_t count) {
  size_t i = 0;
  if (pendingPartner_ && count > 0) {
    if (p[0] == pendingPartner_) i = 1;
    pendingPartner_ = 0;
  }
  size_t runStart = i;
  while (i < count) {
    char c = p[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    current_.append(p + runStart, i - runStart);
    ++ends_;
    if (onParagraph_) onParagraph_(current_);
    current_.clear();
    char partner = c == '\r' ? '\n' : '\r';
    ++i;
    if (i < count) {
      if (p[i] == partner) ++i;
    } else {
      pendingPartner_ = partner;
    }
    runStart = i;
  }
  current_.append(p + runStart, count - runStart);
}

std::vector<std::string> SplitTextIntoParagraphs(std::string_view text) {
  std::vector<std::string> out;
  TTextLineSplitter s([&out](std::string_view par) { out.emplace_back(par); });
  s.Feed(text.data(), text.size());
  out.push_back(s.OpenParagraph());
  return out;
}

bool ReadTextFromBuffer(TLoadBuffer& buffer, TTextLineSplitter& splitter) {
  for (;;) {
    if (!buffer.FillInputBuffer()) return false;
    int left = buffer.Left();
    if (left <= 0) return true;
    splitter.Feed(buffer.Chars() + buffer.Position(), static_cast<size_t>(left));
    buffer.Advance(left);
  }
}
