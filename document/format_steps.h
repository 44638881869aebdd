// The undoable steps that change formats rather than text: page setup, the default language,
// paragraph formats, character formats and tab settings. Each run swaps what it holds with the
// document's (or replays a nested operation whose steps swap), so Undo and Redo are one call.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/flexible_string.h"
#include "document/formats.h"
#include "document/page_params.h"
#include "document/text_position.h"
#include "document/undo.h"

class TChangePageParamsOperation : public TSelfInvertingOperation {
 public:
  TChangePageParamsOperation(TDocument& doc, const TPageParams& params)
      : TSelfInvertingOperation(doc), PageParams(params) {}
  int32_t GetMemorySize() const override { return int32_t(sizeof(*this)); }

  TPageParams PageParams;

 protected:
  void Run(TDocUpdateInfo& update) override;
};

class TChangeDefLangOperation : public TSelfInvertingOperation {
 public:
  TChangeDefLangOperation(TDocument& doc, int32_t language) : TSelfInvertingOperation(doc), Language(language) {}
  int32_t GetMemorySize() const override { return int32_t(sizeof(*this)); }

  int32_t Language = 0;  // LCID, 0 none

 protected:
  void Run(TDocUpdateInfo& update) override;
};

// Changed paragraph slots. Each record keeps a whole 32-bit value and paragraph index, so that
// values from files (or ValueNotSet) come back unchanged whatever their size.
struct TParSlotChange {
  int32_t Par = 0;
  int32_t Value = 0;
  TParAttr Slot = paFirstIndent;
};

class TFormatParagraphsOperation : public TSelfInvertingOperation {
 public:
  explicit TFormatParagraphsOperation(TDocument& doc) : TSelfInvertingOperation(doc) {}
  int32_t GetMemorySize() const override;

  // Records are kept in paragraph order; Value is what the next run writes into the paragraph.
  void AddChange(int32_t par, TParAttr slot, int32_t value) { Changes.push_back({par, value, slot}); }
  bool IsEmpty() const { return Changes.empty(); }

  std::vector<TParSlotChange> Changes;

 protected:
  void Run(TDocUpdateInfo& update) override;
};

class TFormatTextOperation : public TSelfInvertingOperation {
 public:
  TFormatTextOperation(TDocument& doc, const TTextRange& range, const TCharFormatAttrs& delta);
  int32_t GetMemorySize() const override;

  int32_t FirstPar = 0, FirstPos = 0, LastPar = 0, LastPos = 0;
  TCharFormatAttrs Delta;      // ValueNotSet: slot untouched
  TCharFormatAttrs EndFormat;  // the format just after the range, before the change
  // Per paragraph that lost tags: int32 index; groups of byte 29, int32 character index and
  // (kind byte, count byte, int32 value) for the tags that stood before that character, the count
  // being how many tags that stay in the text stood before it since the character before; byte 30.
  TFlexibleString SavedTags;
  bool Applied = false;  // the document holds the formatted text

 protected:
  void Run(TDocUpdateInfo& update) override;

 private:
  void Apply();
  void Restore();
  void Relayout(TDocUpdateInfo& update);
};

class TFormatTabsOperation : public TSelfInvertingOperation {
 public:
  TFormatTabsOperation(TDocument& doc, int32_t defaultTabInterval, int32_t tabTable, const TTextRange& range)
      : TSelfInvertingOperation(doc), DefaultTabInterval(defaultTabInterval), TabTable(tabTable), Range(range) {}
  ~TFormatTabsOperation() override;
  int32_t GetMemorySize() const override;

  int32_t DefaultTabInterval = 720;
  int32_t TabTable = 0;  // a tab-manager index or ValueNotSet
  TTextRange Range;
  std::unique_ptr<TOperation> Nested;  // made by the first run
  bool Done = false;

 protected:
  void Run(TDocUpdateInfo& update) override;
};
