/*
 * Holds a document whose styles can be imported, either owned or only borrowed, and builds the
 * sorted list of files offered as style sources through the shared StyleSources hook. Also
 * compares names case-insensitively through code page 1252's fold table.
 */
#include "dialogs/style_source.h"

#include <algorithm>
#include <utility>

#include "foundation/case_folding.h"
#include "foundation/messages.h"

namespace {
constexpr int32_t MsgTemplateEntry = msgTemplate, MsgDocumentEntry = msgDocument;

// Only '/' separates folders; a path without one is returned whole.
std::string StyleFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Doc_ stays valid when the object moves, because moving the unique_ptr does not move the document
// it points at.
TSourceDocument TSourceDocument::Owned(std::unique_ptr<TDocument> doc) {
  TSourceDocument s;
  s.Doc_ = doc.get();
  s.Owned_ = std::move(doc);
  return s;
}

TSourceDocument TSourceDocument::Borrowed(TDocument* doc) {
  TSourceDocument s;
  s.Doc_ = doc;
  return s;
}

TStyleSources& StyleSources() {
  static TStyleSources sources;
  return sources;
}

// Empty paths, the excluded path and repeated paths are skipped, so the first entry for a path
// wins. Captions say whether the file is a template or a document. The stable sort keeps equal
// captions in file order.
std::vector<TStyleSourceEntry> StyleSourceEntries(const std::vector<TStyleSourceFile>& files,
                                                  const std::string& exclude) {
  std::vector<TStyleSourceEntry> out;
  for (const TStyleSourceFile& f : files) {
    if (f.Path.empty() || f.Path == exclude) continue;
    if (std::any_of(out.begin(), out.end(), [&](const TStyleSourceEntry& e) { return e.Path == f.Path; })) continue;
    out.push_back({FormatMsg(f.InTemplatesFolder ? MsgTemplateEntry : MsgDocumentEntry, {StyleFileName(f.Path)}), f.Path});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TStyleSourceEntry& a, const TStyleSourceEntry& b) { return TextLessNoCase(a.Caption, b.Caption); });
  return out;
}

std::vector<TStyleSourceEntry> ListStyleSources(const std::string& exclude) {
  const auto& list = StyleSources().ListFiles;
  // Without a ListFiles hook there are no sources.
  return list ? StyleSourceEntries(list(), exclude) : std::vector<TStyleSourceEntry>{};
}

bool TextLessNoCase(const std::string& a, const std::string& b) {
  const auto& fold = casefolding::CodePageCase(1252).Fold;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    // Each char is cast to unsigned char, so bytes above 127 index the fold table at 128 to 255
    // rather than at negative positions.
    return fold[static_cast<unsigned char>(x)] < fold[static_cast<unsigned char>(y)];
  });
}
