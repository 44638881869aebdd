// Where the style dialogs find the documents whose styles they borrow: the templates and the open
// documents, listed and loaded through one services record that the shell fills, and the handle
// that says whether a loaded document belongs to the dialog or to an open window.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"

// A document a dialog reads styles from. An owned one (a template loaded for the dialog) is freed
// with the handle; a borrowed one (an open document) is never freed by it.
class TSourceDocument {
 public:
  TSourceDocument() = default;
  static TSourceDocument Owned(std::unique_ptr<TDocument> doc);
  static TSourceDocument Borrowed(TDocument* doc);

  TDocument* Get() const { return Doc_; }
  bool IsOwned() const { return Owned_ != nullptr; }
  explicit operator bool() const { return Doc_ != nullptr; }
  void Reset() { *this = TSourceDocument(); }

 private:
  std::unique_ptr<TDocument> Owned_;
  TDocument* Doc_ = nullptr;
};

// A candidate file: a template or an open document's file.
struct TStyleSourceFile {
  std::string Path;
  bool InTemplatesFolder = false;
};

struct TStyleSources {
  // The templates and the files of the open documents.
  std::function<std::vector<TStyleSourceFile>()> ListFiles;
  // The open document of that file (borrowed), else the file loaded as a template (owned); an
  // empty handle when it cannot be read.
  std::function<TSourceDocument(const std::string& path)> Load;
};
TStyleSources& StyleSources();

// One entry of a dialog's list of documents and templates.
struct TStyleSourceEntry {
  std::string Caption;  // "Template x.rtf" or "Document y.rtf"
  std::string Path;
  bool operator==(const TStyleSourceEntry&) const = default;
};
// Files captioned by their file name and sorted by caption, without the file Exclude (the target
// document's own; paths compare exactly) and without duplicates.
std::vector<TStyleSourceEntry> StyleSourceEntries(const std::vector<TStyleSourceFile>& files,
                                                  const std::string& exclude);
// The list the dialogs show: StyleSources().ListFiles, without Exclude.
std::vector<TStyleSourceEntry> ListStyleSources(const std::string& exclude);
// Windows-1252 texts in the order of a sorted list box: letters without regard to case.
bool TextLessNoCase(const std::string& a, const std::string& b);
