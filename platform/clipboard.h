// The system clipboard and the data of a drop, as MIME-typed byte strings: what is on offer (in
// the order the source gives it), the bytes of one type, and putting a set of types at once.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The MIME types the program reads and writes.
namespace mime {
inline constexpr const char* Rtf = "text/rtf";
inline constexpr const char* AppRtf = "application/rtf";
inline constexpr const char* RichText = "text/richtext";
inline constexpr const char* Plain = "text/plain";
inline constexpr const char* PlainUtf8 = "text/plain;charset=utf-8";
inline constexpr const char* Utf8String = "UTF8_STRING";
inline constexpr const char* UriList = "text/uri-list";
inline constexpr const char* Png = "image/png";
inline constexpr const char* Bmp = "image/bmp";
inline constexpr const char* Jpeg = "image/jpeg";
// Our own: enhanced metafile bits for copies between our windows, and the two copy markers.
inline constexpr const char* Emf = "application/x-quillmar-emf";
inline constexpr const char* RectangularMarker = "application/x-quillmar-rectangular-selection";
inline constexpr const char* NotWholeWordsMarker = "application/x-quillmar-not-whole-words";
}  // namespace mime

// Data on offer: the clipboard's or a drop's.
class IMimeSource {
 public:
  virtual ~IMimeSource() = default;
  virtual std::vector<std::string> Formats() const = 0;
  // The bytes of one type; none when it is not offered or cannot be had. Plain text comes as UTF-8.
  virtual std::optional<std::string> Data(const std::string& type) const = 0;
};

struct TMimeItem {
  std::string Type;
  std::string Data;
};

class IClipboardBackend : public IMimeSource {
 public:
  // Replaces the clipboard's content by Items; false when the system did not take it.
  virtual bool Set(const std::vector<TMimeItem>& items) = 0;
  virtual void Clear() = 0;
  // The clipboard still holds what our last Set put there (another program has not replaced it).
  virtual bool HoldsOwnData() const = 0;
  // Called whenever the clipboard's content changes, by us or by another program.
  virtual void SetChangedHandler(std::function<void()> handler) = 0;
};
