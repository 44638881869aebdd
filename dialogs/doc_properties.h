// The document-properties dialog: the descriptive fields a document keeps and RTF stores in its
// information group.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TDocument;

inline constexpr size_t MaxPropertyLength = 2048;
// The dialog's help topic.
inline constexpr int32_t HelpDocProperties = 4500;

struct TDocumentProperties {
  std::string Title, Subject, Author, Keywords, Comments;
  bool operator==(const TDocumentProperties&) const = default;
};

TDocumentProperties GetDocumentProperties(const TDocument& doc);
// Sets the fields that differ; true when one did (the document is then modified).
bool SetDocumentProperties(TDocument& doc, const TDocumentProperties& properties);

// Every field cut to MaxPropertyLength characters and without line ends, which
// neither the edits nor the memo take.
TDocumentProperties TrimProperties(TDocumentProperties properties);

struct TDocPropertiesDialogServices {
  std::function<bool(TDocumentProperties&)> Show;
};
TDocPropertiesDialogServices& DocPropertiesDialogServices();

// True after OK with the record holding what the user entered; Cancel leaves it.
bool EditDocumentProperties(TDocumentProperties& properties);
