// The Import Styles dialog: a template or another open document, and some of its styles. The
// document chosen comes back in a handle that says whether the caller frees it (a template loaded
// for the dialog) or must leave it alone (an open document).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/styles.h"
#include "dialogs/style_source.h"

class TImportStylesModel {
 public:
  // Target: the list the styles go to; its document's own file is not offered.
  explicit TImportStylesModel(const TStyleList& target);

  const std::vector<TStyleSourceEntry>& Entries() const { return Entries_; }
  int32_t SelectedEntry() const { return Selected_; }
  // Loads the entry's document, letting go of the one loaded before; false when it cannot be read.
  bool SelectEntry(int32_t entry);
  TDocument* Source() const { return Source_.Get(); }
  bool SourceIsOwned() const { return Source_.IsOwned(); }

  struct TStyleItem {
    std::string Text;
    int32_t Style = -1;
    bool operator==(const TStyleItem&) const = default;
  };
  // The source's styles by display name, sorted.
  std::vector<TStyleItem> Styles() const;

  // "Import" with these source styles chosen: none gives message 2340 and false.
  bool Import(const std::vector<int32_t>& styles);
  const std::vector<int32_t>& ToImport() const { return ToImport_; }
  // The chosen document, handed over.
  TSourceDocument TakeSource() { return std::move(Source_); }

 private:
  std::vector<TStyleSourceEntry> Entries_;
  int32_t Selected_ = -1;
  TSourceDocument Source_;
  std::vector<int32_t> ToImport_;
};

// True when the user chose Import: Info's source list and styles to import are filled and Source
// holds the source document. False: Source is empty.
bool ShowImportStylesDialog(const TStyleList& target, TImportStylesInfo& info, TSourceDocument& source);
