// Document formats and text code pages ("codings"): the format codes, the coding list read from
// the table file "Codings.qcc", conversion between a coding and the ANSI code page, and detection
// of a text's coding by byte weights.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Format codes; code dfAnsiText + n is text in coding n.
enum TDocFormat : int {
  dfRTF = 0,
  dfWord = 1,
  dfWrite = 2,
  dfEncrypted = 3,
  dfAnsiText = 4,
};

// Word and Write are import-only.
bool IsSaveableFormat(int format);

struct TDocFormatDescription {
  int Index = 0;
  std::string Description;
  std::string Name;
  std::string DefaultExtension;
};

struct TCoding {
  TCoding();
  std::string Name;
  std::string FilterName;
  std::array<uint8_t, 256> ToAnsi;    // code in this coding -> ANSI code
  std::array<uint8_t, 256> FromAnsi;  // ANSI code -> code in this coding
  std::array<uint8_t, 256> Weights;   // detection weight of each code
  std::string OpenSaveFilter;
  // The page the table file's tables translate to, with those tables as written: text read in
  // this coding keeps its letters in that page (under a font of its charset) instead of losing
  // those the ANSI page lacks. For a coding that is itself a page the system converts (the
  // built-in DOS coding) SystemPage is set and the tables are not used.
  int CodePage = 1252;
  bool SystemPage = false;
  std::array<uint8_t, 256> ToPage;    // code in this coding -> code of CodePage
  std::array<uint8_t, 256> FromPage;  // code of CodePage -> code in this coding
};

// How a text file's characters are stored, beyond its coding: a Unicode encoding recognised by
// its byte-order mark or by valid UTF-8, kept by the document so that saving writes it back.
enum TTextEncoding : uint8_t {
  teCoding = 0,  // bytes of the format's coding
  teUtf8 = 1,
  teUtf8Bom = 2,
  teUtf16LE = 3,  // with its byte-order mark
  teUtf16BE = 4,
};
// The line end a text file uses, kept the same way; CR LF for a document that came from no file.
enum TTextLineEnd : uint8_t { tleCrLf = 0, tleLf = 1, tleCr = 2 };

// Translates Count bytes in place through a 256-entry table.
void TranslateBuffer(uint8_t* buf, const std::array<uint8_t, 256>& table, int64_t count);

// Fills the upper entries of Table from a table string: its i-th character (of L, at most 223)
// becomes the entry of code 256 - L + i; characters below 32 leave the entry as it is.
void ApplyTableString(std::array<uint8_t, 256>& table, std::string_view s);
// Weights from a probability sequence: the character at position k of L gets L - k (at most 255);
// a character's first occurrence counts.
void ApplyProbabilitySequence(std::array<uint8_t, 256>& weights, std::string_view s);

class TCodingManager {
 public:
  // Limit on [Header] CodingCount, so a damaged file cannot make us loop for ever.
  static constexpr int MaxCodingCount = 1000;

  // The ANSI and OEM code pages are settings on this platform (1252 and 437 unless the locale
  // says otherwise); they give the built-in DOS coding and the remapping of table files written
  // for another ANSI page.
  explicit TCodingManager(int ansiCodePage = 1252, int oemCodePage = 437);

  // Builds the built-in formats and reads the codings from the first of the candidate files that
  // exists (the user's copy first); without one, or when it adds no coding, the DOS coding is added.
  void LoadCodings(const std::vector<std::string>& candidateFiles);
  // The same from the bytes of a table file (tests, and the reader above).
  void LoadCodingsFromText(std::string_view fileBytes);
  // Only the built-in formats, ANSI and DOS (as without a table file).
  void LoadBuiltInOnly();

  int FormatCount() const { return static_cast<int>(formats_.size()); }
  const TDocFormatDescription& GetFormat(int index) const { return formats_.at(index); }
  int CodingCount() const { return static_cast<int>(codings_.size()); }
  const TCoding& GetCoding(int index) const { return *codings_.at(index); }
  bool CodingFileLoaded() const { return codingFileLoaded_; }
  int DocFormatLast() const { return FormatCount() - 1; }
  // One past the last code: asks for detection.
  int DocFormatAutodetect() const { return FormatCount(); }
  int AnsiCodePage() const { return ansiCodePage_; }
  int OemCodePage() const { return oemCodePage_; }

  static int FormatToCoding(int format) { return format - dfAnsiText; }
  static int CodingToFormat(int coding) { return coding + dfAnsiText; }

  // 1-based index of a format in the save dialog's filter, and back (import-only formats skipped).
  int FormatToFilterIndex(int format) const;
  int FilterIndexToFormat(int filterIndex) const;
  bool IsFormatExtension(std::string_view ext) const;

  uint8_t ConvertChar(uint8_t ch, int fromCoding, int toCoding) const;
  void ConvertBuffer(uint8_t* buf, int64_t count, int toCoding, int fromCoding) const;

  // The coding whose weights sum highest over the bytes; a later coding wins on a tie only when
  // it is Preferred; coding 0 when every score is 0.
  int DetectCoding(const uint8_t* buf, int64_t count, int preferred) const;

  // File-dialog filters: open (built-in formats, codings, all files) and save (without the
  // import-only formats and the all-files entry), entries joined by '|'.
  std::string OpenDialogFilter() const { return openFilter_; }
  std::string SaveDialogFilter() const { return saveFilter_; }

  // A bare trailing dot is removed; a name with an extension is kept; otherwise "." and the
  // lower-case default extension of the filter's format are appended.
  std::string ApplyDefaultExtension(const std::string& fileName, int filterIndex) const;
  // The default template of a format from the three default-template settings: the second for
  // the encrypted format, the third for every text format, the first otherwise.
  static std::string GetTemplateName(int format, const std::array<std::string, 3>& defaultTemplates);

 private:
  void CreateBuiltInFormats();
  void AddCoding(std::unique_ptr<TCoding> coding, const std::string& defaultExtension);
  void AddOemCoding();
  void BuildDialogFilters();
  void Finish();

  int ansiCodePage_;
  int oemCodePage_;
  bool codingFileLoaded_ = false;
  std::vector<TDocFormatDescription> formats_;
  std::vector<std::unique_ptr<TCoding>> codings_;
  std::string openFilter_, saveFilter_;
};

// Where the table file is looked for: the user's copy first ($XDG_DATA_HOME/Quillmar/), then the
// program's data folder (given, ending in "/").
std::vector<std::string> CodingsFileCandidates(const std::string& programDataFolder);

// The program's one coding manager, made at start-up after the main window.
extern TCodingManager* CodingManager;
