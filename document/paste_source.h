// What pasting reads from the clipboard (or a drop): the formats on offer, the two markers, the
// text's locale and the data itself. The clipboard manager implements it; tests use a fake.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TDocument;
class TDocObject;

// Standard clipboard format numbers the engine names.
enum : int32_t {
  cfText = 1,
  cfBitmap = 2,
  cfMetafilePict = 3,
  cfDib = 8,
  cfUnicodeText = 13,
  cfEnhMetafile = 14,
};

// What a paste would insert.
enum TPasteKind : uint8_t { pkNone = 0, pkText = 1, pkRTF = 2, pkPicture = 3 };

class IPasteSource {
 public:
  virtual ~IPasteSource() = default;
  // Open lists the formats on offer; a clipboard that cannot be opened offers none.
  virtual void Open() = 0;
  virtual void Close() = 0;
  // The registered number of "Rich Text Format".
  virtual int32_t RichTextFormat() const = 0;
  // The format is listed and its data can be had.
  virtual bool IsFormatAvailable(int32_t format) const = 0;
  virtual TPasteKind GetPasteKind() const = 0;
  // The first available CF_TEXT or CF_UNICODETEXT; -1 when none.
  virtual int32_t GetFirstTextFormat() const = 0;
  virtual int32_t GetPreferredPasteFormat() const = 0;
  // The "Rectangular Selection" and "Not Whole Words Selection" markers.
  virtual bool IsRectangular() const = 0;
  virtual bool IsNotWholeWords() const = 0;
  // The LCID in CF_LOCALE; 0 when none.
  virtual uint32_t GetTextLocale() const = 0;
  // A text format's bytes: CF_TEXT in one code page up to its first zero, CF_UNICODETEXT as UTF-8
  // up to its first zero, rich text whole. None when the data cannot be had.
  virtual std::optional<std::string> ReadText(int32_t format) = 0;
  // A picture format as a picture for Doc, sized in twips; null when it cannot be read.
  virtual std::unique_ptr<TDocObject> ReadPicture(TDocument& doc, int32_t format) = 0;
  // The text pasted had characters that no code page holds, which went in as "?": the user is told.
  virtual void ReportReplacedChars() {}
};
