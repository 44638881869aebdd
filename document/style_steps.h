// The undoable step that installs a new style list: the document's list and the one it brings
// are exchanged, and on the first run the paragraphs of deleted or redefined styles are given
// their new style through a nested operation that later runs replay.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/styles.h"
#include "document/undo.h"

// Bytes an Info holds for the undo memory account: itself, its two index lists and the list it
// carries.
int32_t GetStyleListInfoSize(const TFormatStyleListInfo& info);

// What the style step and the style routines need from the program around the document.
struct TStyleServices {
  // The style list changed: the main window's toolbars (the style box) are out of date.
  std::function<void(TDocument&)> ToolbarsStale;
  // An information box with an OK button; none: the text is not shown.
  std::function<void(const std::string& text)> ShowInformation;
};
TStyleServices& StyleServices();

// Where each old style goes in the new list, and whether its paragraphs take the new definition.
struct TStyleMapping {
  std::vector<int32_t> NewIndex;
  std::vector<uint8_t> Restyle;
};
// Kept styles keep their place less the deleted ones before them; a changed style is re-styled;
// a deleted style goes to the style of its display name in NewList, else to its nearest ancestor
// that survives, else to Normal, and is re-styled.
TStyleMapping MapStyles(const TStyleList& oldList, const TStyleList& newList, const std::vector<int32_t>& deleted,
                        const std::vector<int32_t>& changed);

class TFormatStyleListOperation : public TSubOperation {
 public:
  // Info must carry a NewStyleList.
  TFormatStyleListOperation(TDocument& doc, std::shared_ptr<TFormatStyleListInfo> info);
  ~TFormatStyleListOperation() override;

  int32_t GetMemorySize() const override;
  void Undo(TDocUpdateInfo& update) override;
  void Redo(TDocUpdateInfo& update) override;

  const TFormatStyleListInfo& GetInfo() const { return *Info; }
  const TOperation* GetNested() const { return Nested.get(); }

 private:
  void Exchange();
  void FirstRun(TDocUpdateInfo& update);

  std::shared_ptr<TFormatStyleListInfo> Info;
  std::unique_ptr<TOperation> Nested;
  bool Done = false;
};
