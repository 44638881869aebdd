// What the document window and the editing tools need from the main window, the command system
// and the document dispatcher, which are built above them. The main window implements it; tests
// use a recording fake.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "foundation/options.h"
#include "document/formats.h"
#include "document/zoom_anchor.h"

class IMimeSource;
class TDocument;

// The mouse tools the main window offers (IEditorHost::MouseTool).
enum TMouseTool : uint8_t {
  mtNone = 0,
  mtEasyHand = 1,
  mtFormatByTemplate = 2,  // the format brush
  mtMagnifyingGlass = 3,
  mtHighlight = 4,
  mtFontColor = 5,
  mtFormatPicker = 6,
};


// Program events the document window fires (sound and macro events).
namespace editor_events {
constexpr int32_t CloseDoc = 2040;  // "Close Document"
}  // namespace editor_events

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;

  // The command system: runs a command (false when it is unknown or disabled), and notes the time
  // of the last command for the idle jobs.
  virtual bool ExecuteCommand(int32_t command) = 0;
  // A command that takes an integer argument (such as the tabs dialog at a given stop).
  virtual bool ExecuteCommandWithArg(int32_t command, int32_t arg) = 0;
  // A command that stands for an event of Doc's own window (a drop, the wheel, a page button or
  // a double click on a window that is not the active one): it runs on Doc, whichever document
  // is active.
  virtual bool ExecuteCommandFor(TDocument& doc, int32_t command) {
    (void)doc;
    return ExecuteCommand(command);
  }
  virtual bool ExecuteCommandWithArgFor(TDocument& doc, int32_t command, int32_t arg) {
    (void)doc;
    return ExecuteCommandWithArg(command, arg);
  }
  // The relative zoom: Step percent in or out, keeping Anchor where it is.
  virtual void ZoomAbout(bool zoomIn, const TZoomAnchor& anchor, int32_t step) {}
  virtual void StampCommandTime() = 0;
  // The hot keys: the command of a hot-key word, 0 for none; whether a key starts a two-stroke chord.
  virtual int32_t FindHotKeyCommand(uint32_t hotKey) = 0;
  virtual bool IsChordPrefix(uint32_t hotKey) = 0;
  // A command's toolbar image at 16 x 16 pixels (empty when it has none) and its hint.
  virtual TImageData CommandImage(int32_t command) = 0;
  virtual std::string CommandHint(int32_t command) = 0;

  // The main window: the mouse tool chosen, the interface refreshed at the next idle moment, the
  // status bar's message mode (a text shown in place of the panels) and its normal mode, and
  // saving and restoring what the status bar shows around a long job.
  virtual uint8_t MouseTool() = 0;
  virtual void InvalidateUI() = 0;
  virtual void ShowStatusMessage(const std::string& text) = 0;
  virtual void StatusBarNormal() = 0;
  virtual void SaveStatusBar() = 0;
  virtual void RestoreStatusBar() = 0;
  // The popup menu of the named menu resources (several: merged in that order) at a screen point.
  virtual void PopupMenu(const std::vector<std::string>& menuNames, TPoint screenPoint) = 0;
  // The program is ending: windows only do the platform's default.
  virtual bool IsTerminating() = 0;

  // The dispatcher: the view flags now in force (and whether everything is hidden), saving a
  // document (true only when it was saved), closing one (and its window, with ReleaseWindow), and
  // firing a program event.
  virtual TViewFlags ViewFlags() = 0;
  virtual bool HideAll() = 0;
  virtual bool SaveDocument(TDocument& doc) = 0;
  virtual void CloseDocument(TDocument& doc, bool releaseWindow) = 0;
  virtual void FireEvent(int32_t event) = 0;

  // The sound settings: whether an event has a sound assigned, and whether the user turned it off.
  virtual bool EventHasSound(int32_t event) { return false; }
  virtual bool IsEventDisabled(int32_t event) { return false; }
  // The format brush's formats (its captured character format and the paragraph-format
  // clipboard); false when it carries none. The format picker hands its pick to the palette.
  virtual bool FormatBrushFormats(TCharFormatAttrs& charFormat, TParFormatAttrs& parFormat) { return false; }
  virtual void PickFormat(const TCharFormatAttrs& format) {}
};

// Data dragged in from another program, as the clipboard manager reads it: the document window's
// input controller asks through this, since the clipboard manager lives with the toolkit.
struct TDroppedData {
  bool Pasteable = false;          // text, rich text or a picture the paste command takes
  std::vector<std::string> Files;  // the files dropped, when it holds nothing to paste
  bool Link = false;               // what it pastes is a web link, which goes in formatted as one
};

class IDropServices {
 public:
  virtual ~IDropServices() = default;
  // Whether the data holds something to paste, or files.
  virtual bool CanDrop(const IMimeSource& data) = 0;
  // None: nothing here reads dropped data.
  virtual std::optional<TDroppedData> ReadDropped(const IMimeSource& data) = 0;
  // Runs the paste command with the data in the clipboard's place; true when it put something in.
  // The data is let go however the paste ends.
  virtual bool PasteDropped(const IMimeSource& data) = 0;
};
