/*
 * Models for three language dialogs, each shown through a hook in the shared
 * LanguageDialogServices object. A missing hook or a false return counts as cancel, and the
 * caller's values stay as they were. ChooseKeyboardLayouts fills its model with the layout
 * manager's language names. ExecuteDefLangDialog builds its model from the standard items and the
 * system LCID and applies the result as one document operation. ChooseLanguage writes back only
 * when the model accepts the choice.
 */
#include "dialogs/language_dialogs.h"

#include <algorithm>

#include "foundation/keyboard_layouts.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/operations.h"

namespace {

constexpr int32_t MsgNoLanguage = msgNone;
constexpr int32_t MsgAnotherLanguage = msgAnotherLanguageId;

// Linear search that returns the first item with that identifier, or -1 when there is none.
int IndexOf(const std::vector<TLanguageItem>& items, int32_t language) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].Language == language) return int(i);
  return -1;
}

// With no hook installed, the system default falls back to SystemLangId.
int32_t SystemDefaultLcid() {
  const auto& hook = LanguageDialogServices().SystemDefaultLanguage;
  return hook ? hook() : int32_t(SystemLangId);
}

}  // namespace

TLanguageDialogServices& LanguageDialogServices() {
  // A function-local static, so every caller shares one instance, created on the first call.
  static TLanguageDialogServices services;
  return services;
}

// The layout pair.

TChooseKeyLayoutModel::TChooseKeyLayoutModel(std::vector<std::string> names, int source, int target)
    : Names_(std::move(names)), Source_(source), Target_(target) {}

// Returns the lowest index other than the one given, or -1 when the list has no other entry (one
// or no names).
int TChooseKeyLayoutModel::FirstOther(int index) const {
  for (int i = 0; i < int(Names_.size()); ++i)
    if (i != index) return i;
  return -1;
}

void TChooseKeyLayoutModel::ClickSource(int index) {
  if (index < 0 || index >= int(Names_.size())) return;
  Source_ = index;
  // For example, with three names, source 0 and target 1, clicking source 1 moves the target to 0,
  // so the two still differ.
  if (Target_ == Source_) Target_ = FirstOther(Source_);
}

void TChooseKeyLayoutModel::ClickTarget(int index) {
  if (index < 0 || index >= int(Names_.size())) return;
  Target_ = index;
  if (Source_ == Target_) Source_ = FirstOther(Target_);
}

bool ChooseKeyboardLayouts(int& source, int& target) {
  if (!LayoutManager) return false;
  std::vector<std::string> names;
  for (int i = 0; i < LayoutManager->GetCount(); ++i) names.push_back(LayoutManager->GetLayout(i).LanguageName);
  TChooseKeyLayoutModel model(std::move(names), source, target);
  const auto& hook = LanguageDialogServices().ShowKeyLayoutDialog;
  if (!hook || !hook(model)) return false;
  source = model.Source();
  target = model.Target();
  return true;
}

// The default language coding.

std::vector<TLanguageItem> TDefLangModel::StandardItems() {
  std::vector<TLanguageItem> items{{LoadMsg(MsgNoLanguage), NoSpecificLanguage}};
  for (const TLanguageItem& item : TChooseLangModel::SystemLanguages()) items.push_back(item);
  return items;
}

TDefLangModel::TDefLangModel(std::vector<TLanguageItem> items, int32_t value, int32_t systemLanguage)
    : Items_(std::move(items)), Value_(value) {
  // The value's entry, or for 0 the system language's, so that the second choice always has a
  // language to take: a language the list lacks is listed as another one.
  const int32_t shown = Value_ != 0 ? Value_ : systemLanguage & 0xFFFF;
  // For example, with value 0 and system LCID 0x00010407, shown is 0x0407; if no item has it, an
  // "another language" entry for it is appended.
  if (shown != 0 && IndexOf(Items_, shown) < 0) Items_.push_back({FormatMsg(MsgAnotherLanguage, {shown}), shown});
  Selected_ = IndexOf(Items_, shown);
  // When shown is 0, nothing matches and the first item is selected.
  if (Selected_ < 0 && !Items_.empty()) Selected_ = 0;
}

// Selected_ is kept, so choosing the language again restores the same entry.
void TDefLangModel::ChooseKeyboard() { Value_ = 0; }

void TDefLangModel::ChooseLanguage() {
  // Selected_ is -1 here only when the item list is empty.
  if (Selected_ >= 0) Value_ = Items_[size_t(Selected_)].Language;
}

void TDefLangModel::SelectLanguage(int index) {
  if (index < 0 || index >= int(Items_.size())) return;
  Selected_ = index;
  Value_ = Items_[size_t(index)].Language;
}

bool ExecuteDefLangDialog(TDocument& doc) {
  TDefLangModel model(TDefLangModel::StandardItems(), doc.DefaultLanguageCoding, SystemDefaultLcid());
  const auto& hook = LanguageDialogServices().ShowDefLangDialog;
  if (!hook || !hook(model)) return false;
  // The chosen value goes to the document as a single operation; a value of 0 means typed text
  // follows the keyboard layout.
  doc.ExecuteOperation(okChangeDefLangCoding, TDefLangParams{model.Value()});
  return true;
}

// The language chooser.

std::vector<TLanguageItem> TChooseLangModel::SystemLanguages() {
  std::vector<TLanguageItem> items;
  // With no language manager the list is empty.
  if (TLanguageManager* languages = GetLanguageManager())
    for (const TLanguageManager::TEntry& entry : languages->GetLanguages()) items.push_back({entry.Name, entry.LangId});
  return items;
}

TChooseLangModel::TChooseLangModel(const std::vector<TLanguageItem>& languages, uint32_t language, uint8_t flags)
    : Given_(language), Flags_(flags) {
  if (flags & clfOfferNone) Items_.push_back({LoadMsg(MsgNoLanguage), NoSpecificLanguage});
  Items_.insert(Items_.end(), languages.begin(), languages.end());
  // LanguageNone is never appended, so with it no item is selected unless the list happens to
  // contain it.
  if (language != LanguageNone && IndexOf(Items_, int32_t(language)) < 0)
    Items_.push_back({FormatMsg(MsgAnotherLanguage, {int32_t(language)}), int32_t(language)});
  Selected_ = IndexOf(Items_, int32_t(language));
}

uint32_t TChooseLangModel::SelectedLanguage() const {
  return Selected_ >= 0 ? uint32_t(Items_[size_t(Selected_)].Language) : LanguageNone;
}

// For example, given language 5 with item 5 still selected and clfOkAlwaysCounts clear, the model
// does not accept.
bool TChooseLangModel::Accepts() const { return SelectedLanguage() != Given_ || (Flags_ & clfOkAlwaysCounts); }

bool ChooseLanguage(uint32_t& language, uint8_t mode, const std::string& caption, int32_t helpContext) {
  TChooseLangModel model(TChooseLangModel::SystemLanguages(), language, mode);
  const auto& hook = LanguageDialogServices().ShowChooseLangDialog;
  if (!hook || !hook(model, caption, helpContext)) return false;
  // OK with an unchanged language returns false and leaves Language as it was.
  if (!model.Accepts()) return false;
  language = model.SelectedLanguage();
  return true;
}
