// Drops on the document window read through the clipboard manager, which takes the dropped data
// as if it were the clipboard while one drag message is handled. What a drop does with the data
// is the input controller's (editor/input/drop_target.cpp).
#include "editor/qt/document_form.h"

#include <memory>
#include <string>
#include <vector>

#include "editor/clipboard_manager.h"
#include "editor/command_ids.h"

namespace {

// The data object is the clipboard manager's only while one drag message is handled.
class TDropSource {
 public:
  TDropSource(TClipboardManager& m, const IMimeSource& data) : M_(m) {
    M_.SetDataSource(&data);
    M_.Open();
  }
  ~TDropSource() {
    M_.Close();
    M_.SetDataSource(nullptr);
  }
  TDropSource(const TDropSource&) = delete;
  TDropSource& operator=(const TDropSource&) = delete;

 private:
  TClipboardManager& M_;
};

class TClipboardDropServices : public IDropServices {
 public:
  TClipboardDropServices(IEditorHost& host, TDocument& doc) : Host_(host), Doc_(doc) {}

  bool CanDrop(const IMimeSource& data) override {
    if (!ClipboardManager) return false;
    TDropSource source(*ClipboardManager, data);
    return ClipboardManager->CanPaste() || ClipboardManager->HasFormat(cfHDrop);
  }

  std::optional<TDroppedData> ReadDropped(const IMimeSource& data) override {
    if (!ClipboardManager) return std::nullopt;
    TDropSource source(*ClipboardManager, data);
    TDroppedData read;
    read.Pasteable = ClipboardManager->CanPaste();
    if (!read.Pasteable) read.Files = ClipboardManager->FileList();
    read.Link = read.Pasteable && ClipboardManager->GetPreferredPasteFormat() == cfFileGroupDescriptor;
    return read;
  }

  bool PasteDropped(const IMimeSource& data) override {
    if (!ClipboardManager) return false;
    // The paste command reads the dropped data while the source is set; the manager is closed
    // for the command to open it as it opens the clipboard. It pastes into the window dropped
    // on, which need not be the active one.
    TDropSource source(*ClipboardManager, data);
    ClipboardManager->Close();
    return Host_.ExecuteCommandFor(Doc_, cmd::Paste);
  }

 private:
  IEditorHost& Host_;
  TDocument& Doc_;
};

}  // namespace

std::unique_ptr<IDropServices> MakeClipboardDropServices(IEditorHost& host, TDocument& doc) {
  return std::make_unique<TClipboardDropServices>(host, doc);
}
