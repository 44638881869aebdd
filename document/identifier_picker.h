// The hot calculator's identifier picker without its window: the sorted list of function names,
// the search by typed prefix, and inserting the chosen function around the selection.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TDocument;

struct TIdentifierItem {
  std::string Name;
  int32_t Code = 0;  // the function code (1..93)
};

class TIdentifierPickerModel {
 public:
  // The functions sorted by name without regard to case; SelectedFunc's item selected, the first
  // when it is 0 or unknown.
  explicit TIdentifierPickerModel(int32_t selectedFunc);

  const std::vector<TIdentifierItem>& Items() const { return Items_; }
  int Selected() const { return Selected_; }  // -1: none
  void Select(int index) { Selected_ = (index >= 0 && index < int(Items_.size())) ? index : -1; }
  // The code of the selected function; 0 when none is selected.
  int32_t SelectedCode() const { return Selected_ < 0 ? 0 : Items_[size_t(Selected_)].Code; }
  // A typed character (above the blank) extends the prefix; when no name begins with it, the
  // prefix starts again from that character.
  void TypeChar(char c);
  const std::string& TypedPrefix() const { return TypedPrefix_; }

 private:
  int FindPrefix() const;

  std::vector<TIdentifierItem> Items_;
  int Selected_ = -1;
  std::string TypedPrefix_;
};

// Name, "(" and ")" around the selection (its end kept before the paragraph mark) or at the caret
// with the caret between the brackets, as one undoable operation ("insert function").
void InsertCalculatorFunction(TDocument& doc, int32_t code);
