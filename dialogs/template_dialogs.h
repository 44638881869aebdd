// The template dialogs: the template list (create a document from a template, open one for
// editing, or choose the template of a kind of document) and "Document Formats & Templates",
// which gives each of the three kinds of document its template and picks the default format of
// new documents. The models work on the templates folder through TTemplateFolder; the views are
// dialogs/qt/template_dialogs_form.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/options.h"

// The template list's record: its captions, and the chosen template's file name (no folder).
struct TChooseDocTemplateData {
  std::string Caption;
  std::string OKCaption;
  bool ShowDelete = true;
  std::string CancelCaption;
  std::string FileName;  // out
  int32_t HelpTopic = 0;
};

// The three uses of the list: captions from messages 365-367 (create), 360-362 (edit) and
// 368-370 (choose), with their help topics.
enum class TTemplateListUse { Create, Edit, Choose };
TChooseDocTemplateData TemplateListData(TTemplateListUse use);

// The templates folder as the dialogs see it (the dispatcher's, per user).
struct TTemplateFolder {
  std::string Folder;  // ending in "/"
  // The template names: every file in the folder, with the two built-in ones added when missing.
  std::function<std::vector<std::string>()> ListNames;
  // The file names that are really in the folder (only these may be deleted); unset: ListNames'
  // names that exist as regular files.
  std::function<std::vector<std::string>()> FilesInFolder;
  // Deletes one file; false when it could not be deleted. Unset: the system's.
  std::function<bool(const std::string& path)> DeleteFile;
  // Whether a template file exists; unset: asks the system.
  std::function<bool(const std::string& path)> FileExists;
};

// The built-in templates, which are never deleted: messages 420 and 421.
bool IsBuiltInTemplateName(const std::string& name);

struct TTemplateListItem {
  std::string FileName;  // as in the folder
  std::string Text;      // the name without its extension
  std::string IconKey;   // the extension in capitals: one icon per distinct one
};

class TDocTemplateListModel {
 public:
  TDocTemplateListModel(TChooseDocTemplateData& data, const TTemplateFolder& folder, std::string& lastUsed);

  const TChooseDocTemplateData& Data() const { return Data_; }
  const std::vector<TTemplateListItem>& Items() const { return Items_; }
  // -1: nothing selected.
  int Selected() const { return Selected_; }
  void Select(int index);
  bool OkEnabled() const { return Selected_ >= 0; }
  bool DeleteEnabled() const { return Data_.ShowDelete && Selected_ >= 0; }

  // Delete: asks message 363; on Yes deletes the selected template's file, or refuses with 364 for a
  // built-in template and for a file that cannot be deleted. The list is filled again after a
  // deletion. True when a file was deleted.
  bool DeleteSelected();
  // OK (also a double click on an item): the selected name into the record and LastUsed; false
  // with nothing selected.
  bool Ok();

 private:
  void Fill();
  TChooseDocTemplateData& Data_;
  const TTemplateFolder& Folder_;
  std::string& LastUsed_;
  std::vector<TTemplateListItem> Items_;
  int Selected_ = -1;
};

// One entry of the default-format list.
struct TDocFormatChoice {
  int32_t Format = 0;
  std::string Description;
};
// Every saveable format of the coding manager, in its order.
std::vector<TDocFormatChoice> SaveableDocFormats();

class TDocFmtAssocModel {
 public:
  // Choose: the template list in its third use (the record already filled); true for OK.
  using TChooser = std::function<bool(TChooseDocTemplateData& data)>;
  TDocFmtAssocModel(const TDefaultDocTemplates& templates, const TTemplateFolder& folder, std::string& lastUsed,
                    std::vector<TDocFormatChoice> formats, TChooser choose);

  // The kinds' texts (messages 380-382) and the selected one (the first at the start, whose
  // template is checked then as for any selection).
  static std::vector<std::string> KindTexts();
  int Kind() const { return Kind_; }
  // Selecting a kind shows its template; a template whose file is not in the folder gives
  // message 210 with its full path.
  void SelectKind(int kind);
  const std::string& TemplateText() const;

  // "Change Template...": the list opens on the kind's template; OK stores the chosen name.
  bool ChangeTemplate();

  const std::vector<TDocFormatChoice>& Formats() const { return Formats_; }
  // The list index of DefDocFmt (-1 when it is not a saveable format).
  int FormatIndex() const;
  void SelectFormat(int index);

  const TDefaultDocTemplates& Result() const { return Templates_; }

 private:
  std::string& TemplateOf(int kind);
  void CheckTemplate();
  TDefaultDocTemplates Templates_;
  const TTemplateFolder& Folder_;
  std::string& LastUsed_;
  std::vector<TDocFormatChoice> Formats_;
  TChooser Choose_;
  int Kind_ = 0;
};

// The two dialogs as the program shows them: the Qt views, which the shell installs at start-up,
// or a test's scripts. Each gets the model and answers true for OK; unset: cancelled.
struct TTemplateDialogServices {
  std::function<bool(TDocTemplateListModel&)> ShowTemplateList;
  std::function<bool(TDocFmtAssocModel&)> ShowDocFmtAssoc;
};
TTemplateDialogServices& TemplateDialogServices();

// The entry functions: true for OK, with the record filled then.
bool ChooseDocTemplate(TChooseDocTemplateData& data, const TTemplateFolder& folder, std::string& lastUsed);
bool EditDefaultDocTemplates(TDefaultDocTemplates& templates, const TTemplateFolder& folder, std::string& lastUsed);
