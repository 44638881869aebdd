#include "dialogs/doc_properties.h"

#include "document/document.h"

namespace {

// The fields are text of the system's code page, one byte a character.
std::string Cut(std::string s) {
  // GCC 12 sees an overflow in the std::string code inlined here that cannot happen (a false alarm
  // of its optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  if (s.size() > MaxPropertyLength) s.resize(MaxPropertyLength);
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  return s;
}

}  // namespace

TDocumentProperties GetDocumentProperties(const TDocument& doc) {
  return {doc.Title, doc.Subject, doc.Author, doc.Keywords, doc.Comments};
}

bool SetDocumentProperties(TDocument& doc, const TDocumentProperties& p) {
  if (GetDocumentProperties(doc) == p) return false;
  doc.Title = p.Title;
  doc.Subject = p.Subject;
  doc.Author = p.Author;
  doc.Keywords = p.Keywords;
  doc.Comments = p.Comments;
  doc.SetModified(true);
  return true;
}

TDocumentProperties TrimProperties(TDocumentProperties p) {
  for (std::string* field : {&p.Title, &p.Subject, &p.Author, &p.Keywords, &p.Comments}) *field = Cut(std::move(*field));
  for (std::string* field : {&p.Title, &p.Subject, &p.Author, &p.Keywords, &p.Comments})
    for (char& c : *field)
      if (c == '\r' || c == '\n') c = ' ';
  return p;
}

TDocPropertiesDialogServices& DocPropertiesDialogServices() {
  static TDocPropertiesDialogServices services;
  return services;
}

bool EditDocumentProperties(TDocumentProperties& properties) {
  const auto& show = DocPropertiesDialogServices().Show;
  if (!show) return false;
  TDocumentProperties edited = properties;
  if (!show(edited)) return false;
  properties = TrimProperties(std::move(edited));
  return true;
}
