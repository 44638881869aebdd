// An in-process spell-check driver for the dialogs' tests: chosen capabilities, lexicons as word
// lists, fixed texts, and a log of every call that changes something.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "editor/spell_driver_api.h"

class TFakeSpellDriver {
 public:
  IQuillmarSpellCheckDriver Intf{&kVtbl};  // first, so that the interface pointer is the object's
  // 0x3F sets bits 0 to 5, so capabilities 0 to 5 are reported and every higher one is not.
  unsigned Capabilities = 0x3F;             // bit i: capability i
  // Keyed by lexicon handle. Opening, creating or making a temporary lexicon adds an empty word
  // list under the next handle.
  std::map<int32_t, std::vector<std::string>> Lexicons;
  // Entries are the call's name and its arguments in order, such as "AddWord 10 2 colour color".
  std::vector<std::string> Log;
  std::string FixedFilter = "*.dic", EditableFilter = "*.udc", Extension = "udc";
  // Handles start at 10 and each open, create or temporary lexicon takes the next one; closing
  // frees none.
  int32_t NextHandle = 10;
  // The buffer size of the last GetLexiconWords call, whatever text was written.
  int32_t LastWordsSize = 0;
  int32_t FailWith = 0;  // non-zero: CreateTempLexicon and AddWord return it

  IQuillmarSpellCheckDriver* Interface() { return &Intf; }
  // The list replaces the whole mask: {0, 2} gives 0b101, and an empty list turns every capability
  // off.
  void SetCapabilities(std::initializer_list<int> caps) {
    Capabilities = 0;
    for (int c : caps) Capabilities |= 1u << c;
  }

 private:
  // The cast is only valid because Intf sits at the start of the object, as its member comment
  // requires.
  static TFakeSpellDriver& Self(IQuillmarSpellCheckDriver* i) { return *reinterpret_cast<TFakeSpellDriver*>(i); }
  // Copies at most size - 1 characters and adds the terminator, so "*.dic" into a buffer of 4
  // becomes "*.d". It returns 0 even when it cuts the text.
  static int32_t Text(const std::string& s, char* buffer, int32_t size) {
    const size_t n = std::min(s.size(), size_t(size) - 1);
    s.copy(buffer, n);
    buffer[n] = '\0';
    return 0;
  }
  static int32_t QueryInterface(IQuillmarSpellCheckDriver*, const void*, void**) { return -1; }
  // No reference counting: the object lives exactly as long as the test keeps it.
  static uint32_t AddRef(IQuillmarSpellCheckDriver*) { return 1; }
  static uint32_t Release(IQuillmarSpellCheckDriver*) { return 1; }
  static int32_t GetVersion(IQuillmarSpellCheckDriver*) { return QM_SPELL_DRIVER_VERSION; }
  static int32_t OpenSession(IQuillmarSpellCheckDriver*) { return 1; }
  static int32_t CloseSession(IQuillmarSpellCheckDriver*, int32_t) { return 0; }
  static int32_t SetOptions(IQuillmarSpellCheckDriver*, int32_t, const TSC_DriverSettings*) { return 0; }
  static int32_t HasCapability(IQuillmarSpellCheckDriver* i, int32_t index) {
    // Indexes outside 0 to 31 report no capability instead of shifting past the mask.
    return index >= 0 && index < 32 && (Self(i).Capabilities >> index & 1u);
  }
  static int32_t OpenLexicon(IQuillmarSpellCheckDriver* i, int32_t, const char* name) {
    TFakeSpellDriver& d = Self(i);
    d.Log.push_back(std::string("OpenLexicon ") + name);
    d.Lexicons[d.NextHandle];
    return d.NextHandle++;
  }
  static int32_t CreateLexicon(IQuillmarSpellCheckDriver* i, int32_t, const char* name) {
    TFakeSpellDriver& d = Self(i);
    d.Log.push_back(std::string("CreateLexicon ") + name);
    d.Lexicons[d.NextHandle];
    return d.NextHandle++;
  }
  // Only logged: the lexicon's words stay in Lexicons under its handle.
  static int32_t CloseLexicon(IQuillmarSpellCheckDriver* i, int32_t, int32_t lexicon) {
    Self(i).Log.push_back("CloseLexicon " + std::to_string(lexicon));
    return 0;
  }
  static int32_t CreateTempLexicon(IQuillmarSpellCheckDriver* i, int32_t) {
    TFakeSpellDriver& d = Self(i);
    // A forced failure returns before the log entry and before taking a handle, so NextHandle
    // stays unchanged.
    if (d.FailWith) return d.FailWith;
    d.Log.push_back("CreateTempLexicon " + std::to_string(d.NextHandle));
    d.Lexicons[d.NextHandle];
    return d.NextHandle++;
  }
  static int32_t Reserved12(IQuillmarSpellCheckDriver*) { return -1; }
  // Read-only, so nothing is logged. Words are joined with a CRLF after each: {"a", "bc"} gives
  // "a\r\nbc\r\n". An unknown handle gets an empty list and empty text.
  static int32_t GetLexiconWords(IQuillmarSpellCheckDriver* i, int32_t, int32_t lexicon, char* buffer, int32_t size) {
    TFakeSpellDriver& d = Self(i);
    d.LastWordsSize = size;
    std::string text;
    for (const std::string& w : d.Lexicons[lexicon]) text += w + "\r\n";
    return Text(text, buffer, size);
  }
  static int32_t AddWord(IQuillmarSpellCheckDriver* i, int32_t, int32_t lexicon, int32_t kind, const char* word,
                         const char* replacement) {
    TFakeSpellDriver& d = Self(i);
    // On a forced failure neither the log nor the lexicon changes. Kind and replacement are only
    // logged; the list stores just the word.
    if (d.FailWith) return d.FailWith;
    d.Log.push_back("AddWord " + std::to_string(lexicon) + " " + std::to_string(kind) + " " + word + " " + replacement);
    d.Lexicons[lexicon].push_back(word);
    return 0;
  }
  // Logged only: the word stays in Lexicons, so GetLexiconWords still lists it.
  static int32_t DeleteWord(IQuillmarSpellCheckDriver* i, int32_t, int32_t lexicon, const char* word) {
    Self(i).Log.push_back("DeleteWord " + std::to_string(lexicon) + " " + word);
    return 0;
  }
  // Every text passes: no suggestion is written and the verdict is always accepted.
  static int32_t CheckText(IQuillmarSpellCheckDriver*, int32_t, uint32_t, const char*, char* buffer, int32_t,
                           uint8_t* verdict) {
    buffer[0] = '\0';
    *verdict = QM_SPELL_VERDICT_ACCEPTED;
    return 0;
  }
  static int32_t GetFixedLexiconFilter(IQuillmarSpellCheckDriver* i, char* b, int32_t n) { return Text(Self(i).FixedFilter, b, n); }
  static int32_t GetEditableLexiconFilter(IQuillmarSpellCheckDriver* i, char* b, int32_t n) {
    return Text(Self(i).EditableFilter, b, n);
  }
  static int32_t GetNewLexiconExtension(IQuillmarSpellCheckDriver* i, char* b, int32_t n) { return Text(Self(i).Extension, b, n); }
  static int32_t GetDriverDescription(IQuillmarSpellCheckDriver*, char* b, int32_t n) { return Text("Fake driver", b, n); }
  static int32_t GetEngineDescription(IQuillmarSpellCheckDriver*, char* b, int32_t n) { return Text("Fake engine", b, n); }

  // Entries must follow the slot order of IQuillmarSpellCheckDriverVtbl. Reserved12 fills slot 12,
  // between CreateTempLexicon and GetLexiconWords, and always returns -1.
  static constexpr IQuillmarSpellCheckDriverVtbl kVtbl = {
      QueryInterface, AddRef,      Release,       GetVersion,      OpenSession,           CloseSession,
      SetOptions,     HasCapability, OpenLexicon, CreateLexicon,   CloseLexicon,          CreateTempLexicon,
      Reserved12,     GetLexiconWords, AddWord,   DeleteWord,      CheckText,             GetFixedLexiconFilter,
      GetEditableLexiconFilter, GetNewLexiconExtension, GetDriverDescription, GetEngineDescription};
};
