/*
 * Builds the models behind the template list and "Document Formats & Templates", and the entry
 * functions that hand them to views installed in TemplateDialogServices. The list model reads
 * names through TTemplateFolder, adds the built-in templates, sorts them and preselects one; a
 * deletion checks the folder before removing a file, then refills the list. The formats model
 * edits its own copy of the default templates, one kind at a time, and opens the template list
 * through its chooser. ChooseDocTemplate gives the model copies of the record and of the last-used
 * name, and writes them back only on OK.
 */
#include "dialogs/template_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/file_system.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "formats/codings.h"
#include "dialogs/style_source.h"

TChooseDocTemplateData TemplateListData(TTemplateListUse use) {
  struct Row {
    int32_t caption, ok, cancel, help;
  };
  // Indexed by int(use), so the row order follows TTemplateListUse: Edit is index 1, giving
  // messages 360, 361 and 362 and help topic 5000.
  static constexpr Row rows[] = {{365, 366, 367, 2000}, {360, 361, 362, 5000}, {368, 369, 370, 1000}};
  const Row& r = rows[int(use)];
  TChooseDocTemplateData d;
  d.Caption = LoadMsg(r.caption);
  d.OKCaption = LoadMsg(r.ok);
  d.CancelCaption = LoadMsg(r.cancel);
  d.ShowDelete = true;
  d.HelpTopic = r.help;
  return d;
}

bool IsBuiltInTemplateName(const std::string& name) { return name == LoadMsg(msgNormalRtf) || name == LoadMsg(msgPlainRtf); }

namespace {

bool SystemFileExists(const std::string& path) {
  sysfiles::TFileInfo info;
  // A path counts only when the query returns 0 and names a regular file, so a folder with a
  // template's name is not taken for one.
  return sysfiles::FileSystem().Info(path, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
}

bool Exists(const TTemplateFolder& folder, const std::string& path) {
  return folder.FileExists ? folder.FileExists(path) : SystemFileExists(path);
}

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  // The last dot counts, and a dot in first place does not: "a.b.rtf" gives "rtf", ".rtf" gives
  // "".
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A name the folder listing can give: no folder part, not "." or "..".
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

// --- The template list

TDocTemplateListModel::TDocTemplateListModel(TChooseDocTemplateData& data, const TTemplateFolder& folder,
                                             std::string& lastUsed)
    : Data_(data), Folder_(folder), LastUsed_(lastUsed) {
  Fill();
}

void TDocTemplateListModel::Fill() {
  Items_.clear();
  Selected_ = -1;
  std::vector<std::string> names = Folder_.ListNames ? Folder_.ListNames() : std::vector<std::string>();
  // Built-in names are added only when the folder does not list them, so each appears once.
  for (const std::string& n : {LoadMsg(msgNormalRtf), LoadMsg(msgPlainRtf)})
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  for (const std::string& n : names) {
    // Dropping names with a folder part, "." and ".." keeps every item a file directly under
    // Folder.
    if (!IsPlainName(n)) continue;
    Items_.push_back({n, RemoveFileExt(n), Upper(ExtensionOf(n))});
  }
  // As a sorted list box orders them: letters without regard to case.
  std::stable_sort(Items_.begin(), Items_.end(),
                   [](const TTemplateListItem& a, const TTemplateListItem& b) { return TextLessNoCase(a.Text, b.Text); });
  // LastUsed is tried first, then the normal template. An empty LastUsed is skipped, and when
  // neither name is listed the selection stays -1.
  for (const std::string& want : {LastUsed_, LoadMsg(msgNormalRtf)}) {
    for (size_t i = 0; i < Items_.size() && Selected_ < 0; ++i)
      if (!want.empty() && Items_[i].FileName == want) Selected_ = int(i);
    if (Selected_ >= 0) break;
  }
}

// An out-of-range index clears the selection instead of being clamped: Select(5) on three items
// gives -1.
void TDocTemplateListModel::Select(int index) { Selected_ = index >= 0 && index < int(Items_.size()) ? index : -1; }

bool TDocTemplateListModel::DeleteSelected() {
  if (!DeleteEnabled()) return false;
  const std::string name = Items_[size_t(Selected_)].FileName;
  if (ShowMsgBox(msgAreYouSureYouWantTo, {name}, TMsgKind::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::Yes) return false;
  // Only a file the folder itself lists is deleted, and never a built-in template.
  bool listed = false;
  // With FilesInFolder set, the name must be in that list. Otherwise it is enough that the file
  // exists.
  if (Folder_.FilesInFolder) {
    const std::vector<std::string> files = Folder_.FilesInFolder();
    listed = std::find(files.begin(), files.end(), name) != files.end();
  } else {
    listed = Exists(Folder_, Folder_.Folder + name);
  }
  const std::string path = Folder_.Folder + name;
  bool deleted = false;
  // A failed check and a failed deletion end in the same warning, and the list is left as it was.
  if (!IsBuiltInTemplateName(name) && listed && IsPlainName(name) && !Folder_.Folder.empty() &&
      IsFileInFolder(path, Folder_.Folder))
    deleted = Folder_.DeleteFile ? Folder_.DeleteFile(path) : sysfiles::FileSystem().Unlink(path) == 0;
  if (!deleted) {
    ShowMsgBoxLines(msgCannotDeleteDocumentTemplate, {name}, TMsgKind::Warning);
    return false;
  }
  Fill();
  return true;
}

bool TDocTemplateListModel::Ok() {
  if (Selected_ < 0) return false;
  Data_.FileName = Items_[size_t(Selected_)].FileName;
  LastUsed_ = Data_.FileName;
  return true;
}

// --- Document Formats & Templates

std::vector<TDocFormatChoice> SaveableDocFormats() {
  std::vector<TDocFormatChoice> formats;
  if (!CodingManager) return formats;
  for (int i = 0; i < CodingManager->FormatCount(); ++i)
    if (IsSaveableFormat(i)) formats.push_back({i, CodingManager->GetFormat(i).Description});
  return formats;
}

TDocFmtAssocModel::TDocFmtAssocModel(const TDefaultDocTemplates& templates, const TTemplateFolder& folder,
                                     std::string& lastUsed, std::vector<TDocFormatChoice> formats, TChooser choose)
    : Templates_(templates), Folder_(folder), LastUsed_(lastUsed), Formats_(std::move(formats)),
      Choose_(std::move(choose)) {
  // Selecting kind 0 checks its template at once, so a missing file is reported as the dialog
  // opens.
  SelectKind(0);
}

std::vector<std::string> TDocFmtAssocModel::KindTexts() { return {LoadMsg(msgRtfDocuments), LoadMsg(msgEncryptedDocuments), LoadMsg(msgTextDocuments)}; }

std::string& TDocFmtAssocModel::TemplateOf(int kind) {
  // Kind 1 maps to Template1 and kind 2 to Template2; any other kind maps to Template0. SelectKind
  // clamps Kind_ to 0..2.
  return kind == 1 ? Templates_.Template1 : kind == 2 ? Templates_.Template2 : Templates_.Template0;
}

const std::string& TDocFmtAssocModel::TemplateText() const {
  return const_cast<TDocFmtAssocModel*>(this)->TemplateOf(Kind_);
}

void TDocFmtAssocModel::SelectKind(int kind) {
  // SelectKind(5) selects kind 2, and SelectKind(-1) selects kind 0.
  Kind_ = std::clamp(kind, 0, 2);
  CheckTemplate();
}

void TDocFmtAssocModel::CheckTemplate() {
  const std::string path = Folder_.Folder + TemplateOf(Kind_);
  // The message is shown, but the template name is kept.
  if (!Exists(Folder_, path)) ShowMsgBoxUtf8(msgCannotOpenFile, {path}, TMsgKind::Error);
}

bool TDocFmtAssocModel::ChangeTemplate() {
  // LastUsed is set before the list opens so that the list preselects this kind's template. It
  // stays set even when the list is cancelled or returns an empty name, and then the template is
  // unchanged.
  LastUsed_ = TemplateOf(Kind_);
  TChooseDocTemplateData data = TemplateListData(TTemplateListUse::Choose);
  if (!Choose_ || !Choose_(data) || data.FileName.empty()) return false;
  TemplateOf(Kind_) = data.FileName;
  return true;
}

int TDocFmtAssocModel::FormatIndex() const {
  for (size_t i = 0; i < Formats_.size(); ++i)
    if (Formats_[i].Format == Templates_.DefDocFmt) return int(i);
  return -1;
}

void TDocFmtAssocModel::SelectFormat(int index) {
  // An out-of-range index leaves DefDocFmt unchanged.
  if (index >= 0 && index < int(Formats_.size())) Templates_.DefDocFmt = Formats_[size_t(index)].Format;
}

TTemplateDialogServices& TemplateDialogServices() {
  static TTemplateDialogServices services;
  return services;
}

bool ChooseDocTemplate(TChooseDocTemplateData& data, const TTemplateFolder& folder, std::string& lastUsed) {
  const auto& show = TemplateDialogServices().ShowTemplateList;
  if (!show) return false;
  // Ok writes into these copies, so a cancelled view leaves data and lastUsed as they were.
  TChooseDocTemplateData edited = data;
  std::string last = lastUsed;
  TDocTemplateListModel model(edited, folder, last);
  if (!show(model)) return false;
  data = edited;
  lastUsed = last;
  return true;
}

bool EditDefaultDocTemplates(TDefaultDocTemplates& templates, const TTemplateFolder& folder, std::string& lastUsed) {
  const auto& show = TemplateDialogServices().ShowDocFmtAssoc;
  if (!show) return false;
  // The option of the last template chosen follows the list however this dialog ends.
  TDocFmtAssocModel model(templates, folder, lastUsed, SaveableDocFormats(), [&folder, &lastUsed](TChooseDocTemplateData& data) {
    return ChooseDocTemplate(data, folder, lastUsed);
  });
  if (!show(model)) return false;
  // Only on OK do the edited templates replace the caller's. Kind changes and format choices in a
  // cancelled dialog are lost.
  templates = model.Result();
  return true;
}
