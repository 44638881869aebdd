// The program's one way to the system clipboard and to the data of a drop: which formats are on
// offer, what a paste would insert, a copied range in the formats other programs read (RTF,
// UTF-8 text, PNG), clipboard or dropped data read back for pasting, the Zevara Vido, and the
// questions at exit.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "foundation/message_numbers.h"
#include "document/paste_source.h"
#include "document/text_position.h"

class TDocument;
class TPiggyBank;
struct TPageParams;

// Format numbers beside the standard ones of document/paste_source.h. The registered ones are
// fixed numbers of ours; each stands for one MIME type (or a family of them).
enum : int32_t {
  cfPalette = 9,
  cfHDrop = 15,  // a list of local files (text/uri-list)
  cfLocale = 16,
  cfRichText = 0xC100,
  cfFileGroupDescriptor = 0xC101,  // a dropped web link (one web address in text/uri-list)
  cfFileContents = 0xC102,
  cfRectangularSelection = 0xC103,
  cfNotWholeWords = 0xC104,
};

// The formats the Paste Special dialog and the paste drop-down offer, with their names.
struct TPastableClipboardFormatInfo {
  int32_t Format;
  std::string Name;
};
const std::vector<TPastableClipboardFormatInfo>& PastableClipboardFormats();

// CopyRange's flags.
enum : uint32_t { crfRectangular = 1, crfNotWholeWords = 2 };

// Clipboard data larger than this is not pasted (the reader would take the machine's memory).
inline constexpr int64_t MaxPasteDataBytes = int64_t(256) << 20;
// At exit, more of our own data than this on the clipboard asks whether to leave it there.
inline constexpr int64_t LargeClipboardBytes = 131072;

// Messages of the manager.
inline constexpr int32_t MsgClippyBankNotEmpty = msgZevaraVidoIsNot;
inline constexpr int32_t MsgLargeClipboard = msgQuillmarHasPutLarge;
inline constexpr int32_t MsgEncryptedOnClipboard = msgClipboardContainsPortionsOf;
inline constexpr int32_t MsgPasteTooLarge = msgDataToPasteIs;
inline constexpr int32_t MsgPastePictureUnreadable = msgPictureToPasteCannot;
inline constexpr int32_t MsgPasteCharsReplaced = msgCharactersOfPastedText;

// What the clipboard manager needs of the program around it (see foundation/services.h); the main
// window fills it for its life. Unset: nothing is shown, and the Zevara Vido is not saved.
struct TClipboardServices {
  // The exit questions: showing the Zevara Vido, and saving it (true: saved).
  std::function<void(TPiggyBank&)> ShowClippyBank;
  std::function<bool(TDocument&)> SaveDocument;
  // The main window's status bar, for what a paste has to say in passing.
  std::function<void(const std::string&)> ShowStatusMessage;
  // The page settings of the default template ("Normal.rtf"), which a new Zevara Vido takes;
  // false (or unset) leaves it the document's own.
  std::function<bool(TPageParams&)> TemplatePageParams;
};
TClipboardServices& ClipboardServices();

class TClipboardManager : public IPasteSource {
 public:
  // Its questions are boxes by message number (foundation/dialog_services.h).
  explicit TClipboardManager(IClipboardBackend& backend);
  ~TClipboardManager() override;
  TClipboardManager(const TClipboardManager&) = delete;
  TClipboardManager& operator=(const TClipboardManager&) = delete;

  // Lists the formats on offer: the drop's when a data source is set, else the clipboard's.
  // Open on an open manager does nothing; the first Close closes.
  void Open() override;
  void Close() override;
  bool IsOpen() const { return IsOpen_; }
  // The formats listed by the last Open, in the order the source gave them.
  const std::vector<int32_t>& Formats() const { return Formats_; }
  bool HasFormat(int32_t format) const;
  bool IsFormatAvailable(int32_t format) const override;
  int32_t RichTextFormat() const override { return cfRichText; }
  TPasteKind GetPasteKind() const override;
  bool CanPaste() const { return GetPasteKind() != pkNone; }
  bool HasText() const { return GetPasteKind() == pkText; }
  int32_t GetFirstTextFormat() const override;
  int32_t GetPreferredPasteFormat() const override;
  static bool IsPictureFormat(int32_t format) { return format == cfEnhMetafile || format == cfBitmap; }
  bool IsRectangular() const override { return HasFormat(cfRectangularSelection); }
  bool IsNotWholeWords() const override { return HasFormat(cfNotWholeWords); }
  // Text from other programs is Unicode: the language of the code page that holds most of it
  // (the system's page needs none: 0), which the pasted text starts in.
  uint32_t GetTextLocale() const override;
  // Plain text as UTF-8 (CF_UNICODETEXT) or in that one code page (CF_TEXT), up to its first zero.
  std::optional<std::string> ReadText(int32_t format) override;
  std::unique_ptr<TDocObject> ReadPicture(TDocument& doc, int32_t format) override;
  // A beep and message 468 on the status bar.
  void ReportReplacedChars() override;
  // The local files of a dropped file list, made absolute.
  std::vector<std::string> FileList() const;
  // The one web address of a dropped address list (none: empty), which a drop puts in as a link.
  std::string DroppedWebAddress() const;

  // Puts Range of Doc on the clipboard (RTF, then a picture's PNG or the text as UTF-8, then the
  // markers of Flags). Throws when a writer fails or the clipboard does not take the data.
  void CopyRange(TDocument& doc, const TTextRange& range, uint32_t flags);
  // Text of the system's code page as plain text; nothing for an empty text. False when the
  // clipboard did not take it.
  bool SetText(const std::string& text, bool notWholeWords = false);

  // The data of a drop while it is examined and pasted; null: the system clipboard again.
  void SetDataSource(const IMimeSource* source);
  // Whether a drop's data stands in for the clipboard now.
  bool ExaminingDrop() const { return DataSource_ != nullptr; }

  TPiggyBank& GetClippyBank();
  bool HasClippyBank() const { return ClippyBank_ != nullptr; }

  // The exit questions (which show and save through ClipboardServices()); false: the program does
  // not close.
  bool QueryExit();

  // Data larger than this is not pasted.
  int64_t MaxDataBytes = MaxPasteDataBytes;
  // The document format of the last copy's source.
  int32_t LastCopiedFormat = 0;

 private:
  const IMimeSource& Source() const;
  // The MIME type a listed format is read from.
  const std::string* TypeOf(int32_t format) const;
  void Add(int32_t format, const std::string& type);
  void ReadLocale() const;

  IClipboardBackend& Backend_;
  const IMimeSource* DataSource_ = nullptr;
  std::string WebLink_;  // the dropped web link listed as cfFileGroupDescriptor
  std::unique_ptr<TPiggyBank> ClippyBank_;
  std::vector<int32_t> Formats_;
  std::vector<std::string> Types_;  // parallel to Formats_
  bool IsOpen_ = false;
  // The text's code page and language, found when first asked after an Open.
  mutable bool LocaleRead_ = false;
  mutable int32_t TextCodePage_ = 0;
  mutable uint32_t TextLocale_ = 0;
};

// The program's manager; null before start-up made it and after shut-down.
extern TClipboardManager* ClipboardManager;

// The engine's clipboard hooks over Manager (null: none): pasting, copying a block or a result,
// the pasted text's language, the Zevara Vido's paste and emptiness, and the messages of pasting.
void InstallClipboardHooks(TClipboardManager* manager);
