// The program-wide font table, the installed families and the cache of ready fonts with their
// metrics and byte widths.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/font_backend.h"
#include "foundation/enum_flags.h"
#include "foundation/message_numbers.h"

// What the font cache needs of a character format. Font is an index into the font table (the
// entry carries the charset); Size is the format's size, replaced by the device height in the
// keys of cached fonts; the four style slots are tested by their low byte, as format slots may
// hold the "not set" value.
struct TFontFormat {
  int32_t Font = 0;
  int32_t Size = 24;  // half points
  int32_t Bold = 0;
  int32_t Italic = 0;
  int32_t StrikeOut = 0;
  int32_t Underline = 0;
};

// Two cached fonts (or kerning sets) serve the same format at the same height.
bool SameFontKey(const TFontFormat& a, const TFontFormat& b);

struct TFontFamily {
  std::string Name;
  int32_t Charset = 0;
  int32_t PitchAndFamily = 0;
  bool Registered = false;
};

class TFontManager;

// What the font manager needs from the program around it; the shell fills it in.
struct TFontManagerServices {
  // Message 2540 or 2560 with the font name; true = Ignore/OK. None: nothing is asked.
  std::function<bool(int32_t messageNumber, const std::string& fontName)> Warn;
  // After a change of the installed fonts: the documents laid out again.
  std::function<void()> AfterRefresh;
  // Told of every font made for the cache (its address), for the encryption's entropy pool.
  std::function<void(const void* font)> FeedEntropy;
};
TFontManagerServices& FontManagerServices();

struct TRegisteredFont {
  bool HasFamily = false;
  int32_t FamilyIndex = -1;
  int32_t FontNumber = 0;  // shared by the entries of one name under several charsets
  std::string Name;        // as requested, kept for saving
  int32_t Charset = 0;
  int32_t CreateCharset = 0;
  int32_t PitchAndFamily = 0;
  // The family's name (in its own letter case) when linked to one, else Name.
  std::string GetFaceName(const TFontManager& manager) const;
};

struct TSharedFont {
  std::shared_ptr<IFont> Font;
  TFontFormat Key;  // Size holds the device height
  TFontMetrics Metrics;
  int32_t Ascent = 0;
  int32_t Descent = 0;  // descent plus external leading
  int32_t Widths[256] = {};
  int32_t UseCount = 0;
};

// How SelectFont treats the canvas it is given.
enum class TSelectFontFlags : uint8_t {
  None = 0,
  IntoCanvas = 1,  // select the font into the canvas even when it comes from the cache
  ForPrinter = 2,  // a font for paper: a substitution is not recorded for the screen
};
template <>
inline constexpr bool IsFlagEnum<TSelectFontFlags> = true;

class TFontManager {
 public:
  static constexpr size_t MaxSharedFonts = 40;
  static constexpr int32_t FlagEnumerating = 1;  // the start-up registration of the system fonts runs
  static constexpr int32_t FlagForPrinter = 2;   // a font is being made for paper
  static constexpr int32_t ValueNotSet = INT32_MIN;  // a format slot left open
  static constexpr int32_t MessageBlankFontName = msgFontNameCannotBe;
  static constexpr int32_t MessageFontAbsent = msgFontIsAbsentFrom;

  // Loads the families, registers the system fonts and the three defaults. SystemCharset is the
  // charset of the system's default locale.
  TFontManager(IFontBackend& backend, int32_t systemCharset);
  ~TFontManager();
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  int32_t GetFamilyCount() const { return int32_t(Families_.size()); }
  const TFontFamily& GetFamily(int32_t index) const { return Families_.at(size_t(index)); }
  int32_t GetFontCount() const { return int32_t(Fonts_.size()); }
  const TRegisteredFont& GetFont(int32_t index) const { return Fonts_.at(size_t(index)); }
  std::vector<std::string> GetFamilyNames() const;
  int32_t FindFamily(const std::string& name) const;
  int32_t FindFont(const std::string& name) const;

  int32_t RegisterFont(const std::string& name, int32_t charset, int32_t pitchAndFamily, bool tryShorterNames);
  int32_t GetFontWithCharset(int32_t fontNumber, int32_t charset);
  // Asks through the services' Warn (message number, font name; true = Ignore/OK) before registering an
  // unknown name; false when the user cancels or the name is blank.
  bool SetFontByName(int32_t& fontIndex, const std::string& name);

  // The cached font of the format at Height (a logical-font height in device units, negative for a
  // character height), made when it is not cached; it becomes the current shared font. With
  // IntoCanvas and a canvas it is selected into the canvas (a new font always is). The font
  // returned stays valid until a later call makes a new font (the cache may drop old ones) or the
  // fonts are refreshed.
  const TSharedFont& SelectFont(const TFontFormat& format, int32_t height, ICanvas* canvas, TSelectFontFlags flags);
  // The font the last SelectFont chose; none before the first or after RefreshFonts.
  const TSharedFont* GetCurrentSharedFont() const { return CurrentSharedFont_; }
  static int32_t ScriptSize(int32_t size);
  void SortSharedFonts();
  // The answer to a change of the installed fonts; AfterRefresh then re-lays out the documents.
  void RefreshFonts();
  // Whether fonts were installed or removed since the system's fonts were last read (they are
  // then read again); the caller answers with RefreshFonts.
  bool InstalledFontsChanged() { return Backend_.ReloadIfFontsChanged(); }

  std::string GetSubstituteFace(const std::string& name) const;
  // The face the system draws for Name: its family, else the face recorded as standing in for it,
  // else the face the backend stands in with, which is recorded as that name's substitution.
  std::string ResolveFace(const std::string& name);
  TFontDescription BuildLogFont(const TFontFormat& format) const;

  int32_t GetSharedFontCount() const { return int32_t(SharedFonts_.size()); }
  const TSharedFont& GetSharedFont(int32_t index) const { return *SharedFonts_.at(size_t(index)); }
  const std::vector<std::pair<std::string, std::string>>& Substitutions() const { return Substitutions_; }

  int32_t DefaultSansFont = -1;
  int32_t DefaultSerifFont = -1;
  int32_t SymbolFont = -1;
  int32_t SystemCharset = 0;
  bool FontSelected = false;
  int32_t Flags = 0;


 private:
  void LoadFamilies();
  void MatchFontsToFamilies();
  void RegisterSystemFonts();
  int32_t FindFamilyByName(const std::string& name, bool tryShorterNames) const;
  int32_t RegisterFontStep(const std::string& name, int32_t charset, int32_t pitchAndFamily, bool tryShorterNames,
                           bool symbolStepDone);
  std::unique_ptr<TSharedFont> CreateSharedFont(const TFontFormat& key);

  IFontBackend& Backend_;
  std::vector<TFontFamily> Families_;
  std::vector<TRegisteredFont> Fonts_;
  std::vector<std::unique_ptr<TSharedFont>> SharedFonts_;
  std::vector<std::pair<std::string, std::string>> Substitutions_;  // requested face, face used
  int32_t NextFontNumber_ = 0;
  TSharedFont* CurrentSharedFont_ = nullptr;
};

extern TFontManager* FontManager;
