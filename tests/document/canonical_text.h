// Every paragraph's text and format in one canonical form, for byte-for-byte comparisons of
// documents whose tags may stand in another order: each paragraph's encoded text normalised, the
// attribute tags between two characters sorted by kind (their order means nothing), then its
// 60-byte paragraph format.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"

inline std::string CanonicalEncoded(const TParagraph& source) {
  TParagraph p(nullptr);
  p.SetEncodedText({reinterpret_cast<const char*>(source.Text.Bytes()), size_t(source.Text.GetLength())});
  p.NormalizeTags();
  const std::string t(reinterpret_cast<const char*>(p.Text.Bytes()), size_t(p.Text.GetLength()));
  std::string out;
  std::vector<std::string> group;
  auto flush = [&] {
    std::stable_sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) { return a[1] < b[1]; });
    for (const std::string& g : group) out += g;
    group.clear();
  };
  for (size_t i = 0; i < t.size();) {
    if (t[i] == 0 && i + FormatTagSize <= t.size() && IsAttributeTagKind(uint8_t(t[i + 1]))) {
      group.push_back(t.substr(i, FormatTagSize));
      i += FormatTagSize;
      continue;
    }
    flush();
    const size_t n = t[i] == 0 ? std::min(size_t(FormatTagSize), t.size() - i) : 1;
    out += t.substr(i, n);
    i += n;
  }
  flush();
  return out;
}

inline std::string CanonicalText(const TDocument& doc) {
  std::string s;
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    s += CanonicalEncoded(p);
    s.append(reinterpret_cast<const char*>(p.Format.Get().Values), sizeof p.Format.Get().Values);
    s += '\x1d';
  }
  return s;
}
