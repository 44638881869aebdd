// The document window as a drop target for other programs: text, rich text and pictures are
// pasted at the drop caret through the clipboard manager, which reads the dropped data as if it
// were the clipboard; dropped files are inserted into the document, a shortcut as what it points
// at. While dragging, the window's own text-drag feedback (drop caret, status message,
// auto-scroll) follows the pointer.
#include "editor/document_form.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/file_system.h"
#include "foundation/file_utils.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "editor/clipboard_manager.h"
#include "editor/command_ids.h"

namespace {

// Inserts one dropped file. A shortcut goes in as what it points at: a local file as that file,
// a web or mail address as its text (through a temporary file, so that it reads as any inserted
// text file does). A shortcut to a program or to nothing puts nothing in: it is never run.
bool InsertDroppedFile(TDocument& doc, const std::string& dropped) {
  const TShortcutTarget shortcut = ReadShortcutFile(dropped);
  std::string file = dropped;
  switch (shortcut.Kind) {
    case TShortcutTarget::TKind::NotShortcut: break;
    case TShortcutTarget::TKind::File: file = shortcut.Target; break;
    case TShortcutTarget::TKind::Refused: return false;
    case TShortcutTarget::TKind::Address: {
      std::string temp;
      const int fd = CreateTempFile(".url", temp);
      if (fd < 0) return false;
      sysfiles::IFileSystem& fs = sysfiles::FileSystem();
      const bool written = sysfiles::WriteAll(fs, fd, shortcut.Target);
      fs.Close(fd);
      if (written) InsertFile(doc, temp, -1);
      fs.Unlink(temp);
      return written;
    }
  }
  if (IsPictureFileName(file)) InsertPictureFile(doc, file, PictureKindByExtension);
  else InsertFile(doc, file, -1);
  return true;
}

// The data object is the clipboard manager's only while one drag message is handled.
class TDropSource {
 public:
  TDropSource(TClipboardManager& m, const IMimeSource& data) : M_(m) { M_.SetDataSource(&data); }
  ~TDropSource() {
    M_.Close();
    M_.SetDataSource(nullptr);
  }

 private:
  TClipboardManager& M_;
};

}  // namespace

bool TDocumentForm::DragEnter(const IMimeSource& data, int32_t x, int32_t y, uint8_t keys) {
  Droppable_ = false;
  if (!ClipboardManager || !IsLive()) return false;
  {
    TDropSource source(*ClipboardManager, data);
    ClipboardManager->Open();
    Droppable_ = ClipboardManager->CanPaste() || ClipboardManager->HasFormat(cfHDrop);
  }
  if (!Droppable_) return false;
  HideTextCaret();
  Flags = (Flags | dffTextDrag | dffDragFromOutside) & ~dffStartDragFired;
  if (!(Flags & dffDropCaretDrawn)) MouseMove(x, y, keys);
  return true;
}

bool TDocumentForm::DragOver(int32_t x, int32_t y, uint8_t keys) {
  MouseMove(x, y, keys);
  return Droppable_;
}

void TDocumentForm::DragLeave() {
  Droppable_ = false;
  CancelMode();
  ShowTextCaret();
}

bool TDocumentForm::Drop(const IMimeSource& data, int32_t x, int32_t y, uint8_t keys) {
  // The drop point is the last place the drop caret stood; a drop without a move before it puts it there now.
  if ((Flags & dffTextDrag) && !(Flags & dffDropCaretDrawn)) MouseMove(x, y, keys);
  CancelMode();
  Droppable_ = false;
  if (!ClipboardManager) return false;
  TDocument& doc = *Document_;
  bool dropped = false;
  {
    TDropSource source(*ClipboardManager, data);
    ClipboardManager->Open();
    const bool pasteable = ClipboardManager->CanPaste();
    const std::vector<std::string> files = pasteable ? std::vector<std::string>() : ClipboardManager->FileList();
    ClipboardManager->Close();
    doc.ClearSelection();
    if (pasteable) {
      // The paste command reads the dropped data while the source is set.
      dropped = Host_.ExecuteCommand(cmd::PASTE);
    } else if (!files.empty()) {
      // Files go into the document as pictures or as documents, never as their names.
      for (const std::string& file : files)
        if (InsertDroppedFile(doc, file)) dropped = true;
    }
  }
  ShowTextCaret();
  return dropped;
}
