// The program's message boxes: one routine sounds the box's event and shows it through the
// installed service, the glass box first when the options ask for it. Also the rules the glass box
// is laid out and coloured by, kept apart from its Qt form so that tests can check them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "foundation/colors.h"
#include "foundation/text_utils.h"  // DoubleAmpersands

// What the boxes need from the program around them (see foundation/services.h). The shell fills
// the window fields once the main window exists; until then a box neither raises nor hides it.
struct TMessageBoxServices {
  // The service used while no test or caller installed its own; none: the headless one, which
  // writes the text to standard error and answers None. The Qt application installs the Qt boxes.
  IMessageBoxService* Default = nullptr;
  // The service a test or a caller put in place of the default; not owned.
  IMessageBoxService* Installed = nullptr;
  std::function<bool()> IsTerminating;
  std::function<void()> BringToFront;
  // Whether the main window is on screen (false: the program sits in the tray) and hiding it again.
  std::function<bool()> IsMainWindowVisible;
  std::function<void()> HideMainWindow;
  std::function<std::string()> ApplicationTitle;
  // None: the options holder's GlassDlgs (off without a holder).
  // Left empty by the program: the option is the one read.
  std::function<bool()> GlassDlgs;
  // None: the colour manager's current palette (the element defaults without a manager).
  // Left empty by the program: the colour manager's current palette is what the glass box is coloured by.
  std::function<TColor(TColorElement)> PaletteColor;
  // None: the events manager's FireEvent.
  // Left empty by the program: the events manager is the one that sounds the box.
  std::function<void(int32_t event)> FireEvent;
};
TMessageBoxServices& MessageBoxServices();

// The installed service, else the default. Never null.
IMessageBoxService& MessageBoxService();

// Message 200, the out-of-memory text, is OutOfMemoryText (foundation/errors.h).

// The box's answer. Never fails: each way of showing it that fails falls back to the next.
TModalResult ShowMessageBox(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons);
// A box with one of the program's button sets (a numbered message's), shown as every box is: the
// program brought to the front, its kind's sound event, then the glass box while the option is on,
// else Show, the service's own way of showing it; while the program ends, the bare notice and
// Cancel; a main window that sat in the tray is hidden again. Text is Windows-1252 with "||" as a
// line break.
TMsgAnswer ShowKindBox(const std::string& text, TMsgKind kind, TMsgButtons buttons,
                       const std::function<TMsgAnswer()>& show);
void ShowInformation(const std::string& text);
void ShowWarning(const std::string& text);
void ShowError(const std::string& text);
// A question: the confirmation type with the given buttons.
TModalResult ShowConfirmation(const std::string& text, TMsgDlgButtons buttons = MsgBtn(mbYes) | MsgBtn(mbNo));
// The bare error box, without a caption or an event.
void ShowErrorBox(const std::string& text);
// Raises the out-of-memory error.
[[noreturn]] void RaiseOutOfMemory();
// The out-of-memory text in the bare box; when even that fails, on standard error. Allocates nothing
// itself.
void ShowOutOfMemoryBox() noexcept;

// "||" as LF (the program's boxes break lines at LF; the toolkit needs no CR).
std::string ReplaceLineBreakMarks(const std::string& text);

// The glass box's rules.
struct TGlassColors {
  TColor Background = 0, Text = 0, Border = 0;
};
// The palette elements 13 + 3 x type, 14 + 3 x type and 15 + 3 x type.
TGlassColors GlassBoxColors(TMsgDlgType type, const std::function<TColor(TColorElement)>& palette);

// The buttons of a set in the order they stand in the box.
std::vector<TMsgDlgBtn> GlassBoxButtonOrder(TMsgDlgButtons buttons);
// OK when present, else Yes, else Retry; mbHelp (meaning none) when the set has none of them.
TMsgDlgBtn GlassBoxDefaultButton(TMsgDlgButtons buttons);
// The button Esc and the title bar's close stand for: Cancel when present; mbHelp (none) otherwise,
// so that a box closed without a button never answers No or OK for the user.
TMsgDlgBtn GlassBoxCancelButton(TMsgDlgButtons buttons);

struct TGlassMetrics {
  int32_t HorMargin = 0, VerMargin = 0, VerSpacing = 0;
  int32_t ButtonWidth = 0, ButtonHeight = 0, ButtonSpacing = 0;
};
// From the bold font's average character size.
TGlassMetrics GlassBoxMetrics(int32_t avgCharWidth, int32_t avgCharHeight);
// The width of N buttons side by side.
int32_t GlassButtonGroupWidth(const TGlassMetrics& m, int buttonCount);
// The width the text is broken to: the larger of half the screen and the button group.
int32_t GlassTextWrapWidth(const TGlassMetrics& m, int buttonCount, int32_t screenWidth);

struct TGlassLayout {
  int32_t ClientWidth = 0, ClientHeight = 0;
  // The text rectangle in client coordinates (moved by the margins).
  int32_t TextLeft = 0, TextTop = 0, TextWidth = 0, TextHeight = 0;
  int32_t ButtonsLeft = 0, ButtonsTop = 0;  // the first button's corner; the rest follow at width + spacing
};
// TextWidth and TextHeight as measured at the wrap width; the height is raised to 24.
TGlassLayout GlassBoxLayout(const TGlassMetrics& m, int buttonCount, int32_t textWidth, int32_t textHeight);

// Whether the shade covers the pixel: the glass lets every other pixel of the screen through.
constexpr bool GlassShadePixel(int32_t column, int32_t row) { return ((column + row) & 1) != 0; }
