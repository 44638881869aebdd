/*
 * Shows message boxes through a replaceable service: the installed one, else the default, else a
 * writer to standard error. ShowMessageBox and ShowKindBox follow one sequence: bring the program
 * forward unless it is ending, fire the box's event, try the glass box while the option is on,
 * then the service's dialog or the caller's function, and at last a system box and the
 * out-of-memory text. Afterwards the main window is hidden again when it was hidden before. The
 * remaining functions compute glass box colours, buttons and layout from the given units and
 * palette.
 */
#include "foundation/message_boxes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "foundation/errors.h"
#include "foundation/events.h"
#include "foundation/options.h"
#include "foundation/text_utils.h"

namespace {

// Without a display: the text on standard error, no answer.
class THeadlessMessageBoxes : public IMessageBoxService {
 public:
  TMsgAnswer Show(const std::string& text, TMsgKind, TMsgButtons) override {
    std::fprintf(stderr, "%s\n", ReplaceLineBreakMarks(text).c_str());
    std::fflush(stderr);
    return TMsgAnswer::None;
  }
};

std::string ApplicationTitle() {
  const auto& s = MessageBoxServices();
  return s.ApplicationTitle ? s.ApplicationTitle() : std::string("Quillmar");
}

bool GlassDlgsOn() {
  const auto& s = MessageBoxServices();
  if (s.GlassDlgs) return s.GlassDlgs();
  // A hook wins; without one the option decides, and it counts as off before the options holder
  // exists.
  return OptionsHolder && OptionsHolder->Options.General.GlassDlgs;
}

TColor PaletteColor(TColorElement e) {
  // Before a colour manager exists, each element takes its default colour.
  if (ColorManager) return ColorManager->GetCurrentPalette()[e];
  return DefaultElementColor(e);
}

// The last two ways: the bare box with the application title, then the out-of-memory box.
TModalResult ShowLastResort(IMessageBoxService& boxes, const std::string& text, TMsgKind kind) {
  bool shown = false;
  // A throwing system box counts as not shown; the result is Cancel either way.
  try {
    shown = boxes.ShowSystemBox(text, ApplicationTitle(), kind);
  } catch (...) {
  }
  if (!shown) ShowOutOfMemoryBox();
  return TModalResult::Cancel;
}

}  // namespace

TMessageBoxServices& MessageBoxServices() {
  static TMessageBoxServices services;
  return services;
}

IMessageBoxService& MessageBoxService() {
  static THeadlessMessageBoxes headless;
  if (IMessageBoxService* installed = MessageBoxServices().Installed) return *installed;
  if (IMessageBoxService* d = MessageBoxServices().Default) return *d;
  return headless;
}

std::string ReplaceLineBreakMarks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Each "||" becomes one newline and a single '|' stays: "a||b|c" gives "a", a newline, then
    // "b|c", and "a|||b" keeps the third '|'.
    if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}


namespace {
void FireBoxEvent(TMsgDlgType dlgType) {
  // Only the types up to Confirmation have events, numbered from evWarningMsg in type order;
  // Custom fires none.
  if (dlgType > TMsgDlgType::Confirmation) return;
  const int32_t event = evWarningMsg + int32_t(dlgType);
  const TMessageBoxServices& s = MessageBoxServices();
  if (s.FireEvent)
    s.FireEvent(event);
  else
    FireEvent(event);
}

// The glass box while the option is on; none when it is off or fails.
std::optional<TModalResult> ShowGlassIfOn(IMessageBoxService& boxes, const std::string& lines, TMsgDlgType dlgType,
                                          TMsgDlgButtons buttons) {
  if (!GlassDlgsOn()) return std::nullopt;
  const TMessageBoxServices& s = MessageBoxServices();
  TMessageDlgInfo info;
  info.Text = lines;
  info.DlgType = dlgType;
  info.Buttons = buttons;
  // The palette hook, when set, replaces the colour manager's palette.
  const TGlassColors colors = GlassBoxColors(dlgType, s.PaletteColor ? s.PaletteColor : PaletteColor);
  info.BackgroundColor = TColorRef(colors.Background);
  info.TextColor = TColorRef(colors.Text);
  info.BorderColor = TColorRef(colors.Border);
  // Only the custom type is given the application title as its caption.
  if (dlgType == TMsgDlgType::Custom) info.Caption = ApplicationTitle();
  try {
    // A throwing glass box counts as no answer, so the caller goes on to the plain dialog.
    return boxes.ShowGlassBox(info);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

TMsgAnswer ShowKindBox(const std::string& text, TMsgKind kind, TMsgButtons buttons,
                       const std::function<TMsgAnswer()>& show) {
  const TMessageBoxServices& s = MessageBoxServices();
  // Without the hooks the program counts as running and the main window as visible, so it is never
  // hidden afterwards.
  const bool terminating = s.IsTerminating && s.IsTerminating();
  if (!terminating && s.BringToFront) s.BringToFront();
  const bool wasVisible = !s.IsMainWindowVisible || s.IsMainWindowVisible();
  const TMsgDlgType dlgType = MsgDlgTypeOf(kind);
  FireBoxEvent(dlgType);
  IMessageBoxService& boxes = MessageBoxService();
  TMsgAnswer answer = TMsgAnswer::Cancel;
  if (terminating) {
    // As every box while the program ends: a plain notice, and Cancel for an answer.
    ShowLastResort(boxes, ReplaceLineBreakMarks(text), kind);
  } else if (const std::optional<TModalResult> glass =
                 ShowGlassIfOn(boxes, ReplaceLineBreakMarks(text), dlgType, MsgDlgButtonsOf(buttons))) {
    answer = MsgAnswerOf(*glass);
  } else {
    // Unlike ShowMessageBox, an exception thrown by the caller's function is not caught here.
    answer = show();
  }
  // The main window goes back out of sight only when it was hidden before the box.
  if (!wasVisible && s.HideMainWindow) s.HideMainWindow();
  return answer;
}

TModalResult ShowMessageBox(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
  const TMessageBoxServices& s = MessageBoxServices();
  const bool terminating = s.IsTerminating && s.IsTerminating();
  if (!terminating && s.BringToFront) s.BringToFront();
  // The text is converted once and shared by the glass box, the dialog and the last resort.
  const std::string lines = ReplaceLineBreakMarks(text);
  const bool wasVisible = !s.IsMainWindowVisible || s.IsMainWindowVisible();

  FireBoxEvent(dlgType);

  IMessageBoxService& boxes = MessageBoxService();
  TModalResult result = TModalResult::Cancel;
  if (terminating) {
    // While the program ends every box is a plain notice; callers read Cancel as "do nothing".
    ShowLastResort(boxes, lines, MsgKindOf(dlgType));
  } else {
    std::optional<TModalResult> answer = ShowGlassIfOn(boxes, lines, dlgType, buttons);
    if (!answer) {
      try {
        // A throwing dialog counts as no answer and leads to the last resort.
        answer = boxes.ShowDialog(lines, dlgType, buttons);
      } catch (...) {
        answer.reset();
      }
    }
    // The last resort always answers Cancel.
    result = answer ? *answer : ShowLastResort(boxes, lines, MsgKindOf(dlgType));
  }

  if (!wasVisible && s.HideMainWindow) s.HideMainWindow();
  return result;
}

void ShowInformation(const std::string& text) { ShowMessageBox(text, TMsgDlgType::Information, MsgBtn(mbOK)); }
void ShowWarning(const std::string& text) { ShowMessageBox(text, TMsgDlgType::Warning, MsgBtn(mbOK)); }
void ShowError(const std::string& text) { ShowMessageBox(text, TMsgDlgType::Error, MsgBtn(mbOK)); }
TModalResult ShowConfirmation(const std::string& text, TMsgDlgButtons buttons) {
  return ShowMessageBox(text, TMsgDlgType::Confirmation, buttons);
}

void ShowErrorBox(const std::string& text) {
  try {
    // The box has an empty title; when it fails or throws, the out-of-memory box follows.
    if (MessageBoxService().ShowSystemBox(ReplaceLineBreakMarks(text), std::string(), TMsgKind::Error)) return;
  } catch (...) {
  }
  ShowOutOfMemoryBox();
}

void RaiseOutOfMemory() { OutOfMemoryError(); }

void ShowOutOfMemoryBox() noexcept {
  try {
    if (MessageBoxService().ShowSystemBox(OutOfMemoryText, std::string(), TMsgKind::Error)) return;
  } catch (...) {
  }
  // Nothing is left that could allocate: straight to the error stream.
  const char* t = OutOfMemoryText.c_str();
  // Raw writes to the error descriptor, bypassing stdio; their results are ignored.
  ssize_t r = ::write(STDERR_FILENO, t, std::strlen(t));
  r = ::write(STDERR_FILENO, "\n", 1);
  (void)r;
}

TGlassColors GlassBoxColors(TMsgDlgType type, const std::function<TColor(TColorElement)>& palette) {
  // Each dialog type owns three consecutive colour elements, background, text and border, counted
  // from ceWarningDlgBackground; types past Custom take Custom's three. The type with ordinal 1
  // uses base+3 to base+5.
  const int base = ceWarningDlgBackground + 3 * std::min<int>(int(type), int(TMsgDlgType::Custom));
  return {palette(TColorElement(base)), palette(TColorElement(base + 1)), palette(TColorElement(base + 2))};
}

std::vector<TMsgDlgBtn> GlassBoxButtonOrder(TMsgDlgButtons buttons) {
  std::vector<TMsgDlgBtn> order;
  for (int b = 0; b < MsgDlgBtnCount; ++b)
    if (HasMsgBtn(buttons, TMsgDlgBtn(b))) order.push_back(TMsgDlgBtn(b));
  return order;
}

TMsgDlgBtn GlassBoxDefaultButton(TMsgDlgButtons buttons) {
  // OK comes before Yes and Yes before Retry; mbHelp is returned when none of them is present.
  for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
    if (HasMsgBtn(buttons, b)) return b;
  return mbHelp;
}

TMsgDlgBtn GlassBoxCancelButton(TMsgDlgButtons buttons) { return HasMsgBtn(buttons, mbCancel) ? mbCancel : mbHelp; }

TGlassMetrics GlassBoxMetrics(int32_t w, int32_t h) {
  TGlassMetrics m;
  // Margins and sizes are scaled by w per four horizontal units and h per eight vertical ones.
  // With w 8 and h 16: margins 16 and 16, spacing 20, buttons 100 by 28, 8 apart.
  m.HorMargin = 8 * w / 4;
  m.VerMargin = 8 * h / 8;
  m.VerSpacing = 10 * h / 8;
  m.ButtonWidth = 50 * w / 4;
  m.ButtonHeight = 14 * h / 8;
  m.ButtonSpacing = 4 * w / 4;
  return m;
}

int32_t GlassButtonGroupWidth(const TGlassMetrics& m, int n) {
  if (n <= 0) return 0;
  // With those metrics three buttons take 3 * 100 + 2 * 8 = 316.
  return n * m.ButtonWidth + (n - 1) * m.ButtonSpacing;
}

int32_t GlassTextWrapWidth(const TGlassMetrics& m, int n, int32_t screenWidth) {
  // Text wraps at half the screen, or wider when the buttons need it: 512 on a 1024 screen.
  return std::max(screenWidth / 2, GlassButtonGroupWidth(m, n));
}

TGlassLayout GlassBoxLayout(const TGlassMetrics& m, int n, int32_t textWidth, int32_t textHeight) {
  TGlassLayout l;
  const int32_t group = GlassButtonGroupWidth(m, n);
  l.TextWidth = textWidth;
  // The text area is never less than 24 high.
  l.TextHeight = std::max<int32_t>(textHeight, 24);
  l.ClientWidth = std::max(textWidth, group) + 2 * m.HorMargin;
  l.ClientHeight = l.TextHeight + m.ButtonHeight + m.VerSpacing + 2 * m.VerMargin;
  l.TextLeft = m.HorMargin;
  l.TextTop = m.VerMargin;
  // The buttons are centred: text 512, group 316 and margin 16 give client width 544 and buttons
  // at (544 - 316) / 2 = 114.
  l.ButtonsLeft = (l.ClientWidth - group) / 2;
  l.ButtonsTop = m.VerMargin + l.TextHeight + m.VerSpacing;
  return l;
}
