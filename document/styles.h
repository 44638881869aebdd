// Styles: named partial formats inherited along a based-on chain, the document's style list and
// the program-wide standard styles (Normal and Heading 1-9).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/formats.h"

class TDocument;
class TStyleList;
class TTabManager;

class TStyle {
 public:
  explicit TStyle(TStyleList* owner);
  TStyle(TStyleList* owner, const TStyle& source) : TStyle(owner) { Assign(source); }
  // Copies everything but FileNumber and the working link fields.
  void Assign(const TStyle& source);

  // The format with the chain's slots merged root first, stopping after the ancestor StopAt
  // (-1: up to the root), over the document defaults.
  void GetEffectiveFormat(TCharFormatAttrs& charFormat, TParFormatAttrs& parFormat, int32_t stopAt = -1) const;
  // The style's slots in words, one phrase per set slot joined by "; ", after the parent's name.
  // Full: a root style describes its effective format, and a line with the hot key follows.
  std::string GetDescription(bool full) const;
  bool IsHeading() const { return StandardIndex >= 1 && StandardIndex <= 9; }

  TStyleList* Owner;
  int32_t FileNumber = -1;
  uint8_t Standard = 0;
  int32_t StandardIndex = -1;
  std::string Name;
  std::string DisplayName;
  int32_t BasedOn = -1;
  int32_t NextStyle = -1;
  uint16_t HotKey = 0;
  TCharFormatAttrs CharFormat{};
  TParFormatAttrs ParFormat{};
  // Working fields of the readers and the style-list dialog.
  int32_t Link1 = 0;
  int32_t Link2 = 0;
};

// What an import does with a style whose name the list already has.
enum class TStyleImportMode : uint8_t {
  KeepExisting,  // the list's own style stays
  Replace,       // replaced by the imported one, after asking
};
// One step of an import: what to import and what it did.
struct TImportStylesInfo {
  explicit TImportStylesInfo(const TStyleList* source) : SourceList(source) {}
  TStyleImportMode Mode = TStyleImportMode::KeepExisting;
  const TStyleList* SourceList;
  std::vector<int32_t> ToImport;
  std::vector<int32_t> Added;
  std::vector<int32_t> Replaced;
};

// The answers of the replace question.
enum class TReplaceAnswer { Yes, No, Cancel, NoToAll, YesToAll };

class TStyleList {
 public:
  TStyleList(TDocument* document, TTabManager* tabManager) : Document_(document), TabManager_(tabManager) {}
  ~TStyleList();
  TStyleList(const TStyleList&) = delete;
  TStyleList& operator=(const TStyleList&) = delete;

  int32_t GetCount() const { return static_cast<int32_t>(Styles_.size()); }
  TStyle* GetStyle(int32_t i) const { return Styles_[static_cast<size_t>(i)].get(); }
  // Appends (taking ownership) and sets the style's paStyle to its index; returns the index.
  int32_t AddStyle(TStyle* style);
  void Assign(const TStyleList& source);
  // Trades styles with Other (the style objects move, each to its new owner); both keep their
  // document and tab manager.
  void Exchange(TStyleList& other);
  void DeleteStyle(int32_t i);
  int32_t FindByName(const std::string& name) const;
  int32_t FindByDisplayName(const std::string& name) const;
  int32_t FindByHotKey(uint16_t key) const;
  bool IsHotKeyUsed(uint16_t key) const { return key != 0 && FindByHotKey(key) >= 0; }
  // The based-on chain of i, parent first (bounded by the style count).
  std::vector<int32_t> GetAncestors(int32_t i) const;
  std::vector<int32_t> GetDescendants(int32_t i, bool recursive) const;
  std::vector<std::pair<std::string, int32_t>> FillStrings() const;
  int64_t GetMemorySize() const;

  // Ask: nullptr imports without asking. Returns false when the user cancelled.
  bool ImportStyles(TImportStylesInfo& info, const std::function<TReplaceAnswer(const std::string&)>* ask);

  // Cuts every based-on cycle and every out-of-range index (a damaged file): a style whose chain
  // comes back to itself loses the link that closes the loop. Returns whether anything changed.
  bool RepairLinks();

  TDocument* GetDocument() const { return Document_; }
  TTabManager* GetTabManager() const { return TabManager_; }

 private:
  void Renumber();
  std::vector<std::unique_ptr<TStyle>> Styles_;
  TDocument* Document_;
  TTabManager* TabManager_;
};

// The parameter of a style-list change (the format-steps issue applies it to a document).
struct TFormatStyleListInfo {
  std::unique_ptr<TStyleList> NewStyleList;  // to install, or none
  std::vector<int32_t> DeletedStyles;        // old indices that disappear
  std::vector<int32_t> ChangedStyles;        // old indices whose definition changed
  int32_t StyleToApply = -1;
  bool RedefineFromSelection = false;
  bool StyleListChanged = false;
};

// Questions of the style box: whether to add a style of the name given (message 2100, Yes/No),
// and a warning by message number.
struct TStyleQuestions {
  std::function<bool(const std::string& name)> Confirm;
  std::function<void(int32_t message)> Warn;
};

class TStyleManager {
 public:
  TStyleManager();
  // The standard list: Normal at 0, Heading 1-9 at 1-9.
  const TStyleList& GetStandardStyles() const { return *Standard_; }
  // Gives each style that has a standard name its standard index and names.
  void MapStandardStyles(TStyleList& list) const;
  // Imports Normal unless the list already has a style of that name.
  void AddNormalStyle(TStyleList& list) const;
  // The style box of the toolbar: finds the style shown as Name, or (after asking) adds a new one
  // from the selection's formats to a copy of the list. False when nothing is to be applied.
  bool FindOrCreateStyle(const TStyleList& list, const std::string& name, TFormatStyleListInfo& info,
                         const TParFormatAttrs& parFormat, const TCharFormatAttrs& charFormat,
                         const TStyleQuestions& questions) const;
  // Font-table index of Arial for Normal's font; set once the font manager knows it.
  void SetNormalFont(int32_t arialIndex);

 private:
  std::unique_ptr<TStyleList> Standard_;
};

// The program-wide standard styles, made on first use.
TStyleManager& StyleManager();

// Case-insensitive comparison of style names (ASCII and Windows-1252 letters).
bool SameStyleName(const std::string& a, const std::string& b);

// The paragraph-format clipboard of the copy and paste paragraph-format commands.
struct TParFormatingStateClipboard {
  bool HasContent = false;
  std::vector<uint32_t> Tabs;  // packed stops of the copied paragraph's table
  TParFormatAttrs ParFormat{};
};
