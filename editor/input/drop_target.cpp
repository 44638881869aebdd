// The document window as a drop target for other programs: text, rich text and pictures are
// pasted at the drop caret by the paste command, which reads the dropped data as if it were the
// clipboard; dropped files are inserted into the document, a shortcut as what it points at. While
// dragging, the window's own text-drag feedback (drop caret, status message, auto-scroll) follows
// the pointer.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "foundation/file_utils.h"
#include "document/document.h"
#include "document/format_ops.h"
#include "document/formats.h"
#include "document/insert_ops.h"
#include "editor/input/document_input.h"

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

}  // namespace

bool TDocumentInput::DragEnter(const TDropInput& d) {
  Droppable_ = false;
  if (!d.Data || !IsLive()) return false;
  Droppable_ = Drops_.CanDrop(*d.Data);
  if (!Droppable_) return false;
  HideTextCaret();
  Flags = (Flags | dffTextDrag | dffDragFromOutside) & ~dffStartDragFired;
  if (!(Flags & dffDropCaretDrawn)) Move(d.X, d.Y, d.Keys);
  return true;
}

bool TDocumentInput::DragOver(const TDropInput& d) {
  Move(d.X, d.Y, d.Keys);
  return Droppable_;
}

void TDocumentInput::DragLeave() {
  Droppable_ = false;
  CancelMode();
  ShowTextCaret();
}

bool TDocumentInput::Drop(const TDropInput& d) {
  // The drop point is the last place the drop caret stood; a drop without a move before it puts it there now.
  if ((Flags & dffTextDrag) && !(Flags & dffDropCaretDrawn)) Move(d.X, d.Y, d.Keys);
  CancelMode();
  Droppable_ = false;
  if (!d.Data) return false;
  TDocument& doc = Doc_;
  bool dropped = false;
  const std::optional<TDroppedData> read = Drops_.ReadDropped(*d.Data);
  if (!read) return false;
  const TDroppedData& contents = *read;
  doc.ClearSelection();
  if (contents.Link) {
    // A web link goes in formatted as a link; what is typed after it takes the caret's format.
    struct TTypingFormatBack {
      TDocument& Doc;
      TCharFormatAttrs Saved;
      ~TTypingFormatBack() { SetTypingFormat(Doc, Saved); }
    } back{doc, doc.CurrentCharFormat};
    SetTypingFormat(doc, LinkCharFormat);
    dropped = Drops_.PasteDropped(*d.Data);
  } else if (contents.Pasteable) {
    dropped = Drops_.PasteDropped(*d.Data);
  } else {
    // Files go into the document as pictures or as documents, never as their names.
    for (const std::string& file : contents.Files)
      if (InsertDroppedFile(doc, file)) dropped = true;
  }
  ShowTextCaret();
  return dropped;
}
